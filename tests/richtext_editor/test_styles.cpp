// Style changes of the selection on an editor's document: text styles split
// the selected characters off and join them with their neighbours, paragraph
// styles take whole paragraphs, conversions and templates answer per style;
// each change is one undo step that undo and redo give back, and the layout
// after it is what a full format gives.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BeepCounter.h"
#include "EditDocs.h"
#include "richtext/model/DVLabelItem.h"

namespace {

using namespace edittest;
using testsupport::BeepCounter;

// An editing document whose control answers the conversion handlers.
class TConvData : public TDVEditDVData {
public:
    using TDVEditDVData::TDVEditDVData;
    // Both take the old style, the caller's value and whether text is being converted, and return
    // the new style. An empty function counts as having no handler.
    std::function<int32_t(int32_t, int32_t, bool)> OnText, OnPara;
    int TextAsked = 0, ParaAsked = 0, Changes = 0, CurTextChanges = 0;
    bool HasOnStyleConversion() override { return static_cast<bool>(OnText); }
    void DoOnStyleConversion(int32_t styleNo, int32_t userData, bool appliedToText, int32_t& newStyleNo) override {
        ++TextAsked;
        // Turns the handler's return value into the reference the base class expects; the answer
        // is passed on unchecked, so range checks are left to the caller.
        newStyleNo = OnText(styleNo, userData, appliedToText);
    }
    bool HasOnParaStyleConversion() override { return static_cast<bool>(OnPara); }
    void DoOnParaStyleConversion(int32_t styleNo, int32_t userData, bool appliedToText, int32_t& newStyleNo) override {
        ++ParaAsked;
        newStyleNo = OnPara(styleNo, userData, appliedToText);
    }
    void ControlChange(bool clearRedo) override {
        // Counts the report and then lets the base class do its normal work, so the document
        // behaves as it would without the counter.
        ++Changes;
        TDVEditDVData::ControlChange(clearRedo);
    }
    // Counts the announcement and does nothing else; the base version is not called.
    void CurTextStyleChanged() override { ++CurTextChanges; }
};

struct StyleDoc : EditDoc {
    StyleDoc()
        : EditDoc(400, [](TCustomDocView* v) -> std::unique_ptr<TDocViewDVData> {
              return std::make_unique<TConvData>(v);
          }) {
        // Styles 2 and 3 are the Unicode twins of 0 and 1.
        for (int i = 2; i < 4; ++i) {
            // Leaves 2 and 3 different from 0 and 1 in the Unicode flag alone. The cases below
            // rely on it: text that style 1 cannot hold goes to style 3.
            style.TextStyles().Items(i).Assign(style.TextStyles().Items(i - 2));
            style.TextStyles().Items(i).Unicode = true;
        }
    }
    // The cast holds because the constructor's factory makes this type of data.
    TConvData& C() { return static_cast<TConvData&>(D()); }
    TCustomDVItemInfo* Tab(int textStyleNo) {
        auto item = CreateItemByStyleNo(dvsTab, &D());
        item->StyleNo = dvsTab;
        // The tab continues the paragraph before it, so a document should already have an item
        // when this is called.
        item->ItemOptions = dvioSameAsPrev;
        item->SetAssociatedTextStyleNo(textStyleNo);
        // The plain pointer is taken before the move, because the document owns the item
        // afterwards and item is empty.
        TCustomDVItemInfo* raw = item.get();
        D().InsertItemAt(D().ItemListCount(), "", std::move(item));
        return raw;
    }
    TDVLabelItemInfo* Label(int textStyleNo, bool protect) {
        auto item = std::make_unique<TDVLabelItemInfo>(&D(), "L", textStyleNo);
        item->StyleNo = dvsLabel;
        item->ItemOptions = dvioSameAsPrev;
        // A protected label is expected to keep its text style when the selection around it is
        // restyled.
        item->ProtectTextStyleNo = protect;
        TDVLabelItemInfo* raw = item.get();
        D().InsertItemAt(D().ItemListCount(), "", std::move(item));
        return raw;
    }
};

// The items: "/" before a paragraph start, "|" between items of a line;
// each text with ":" and its style (UTF-16 beyond ASCII as {code}, 8-bit as
// \hex); non-text items as <style>.
std::string Runs(TDVEditDVData& d) {
    std::string r;
    for (int i = 0; i < d.ItemListCount(); ++i) {
        const TCustomDVItemInfo* it = d.GetItem(i);
        // The first item starts a paragraph too but gets no mark, so a text does not begin with a
        // slash.
        if (i > 0) r += it->StartsParagraph() ? "/" : "|";
        // Negative style numbers mark items that are not text and so have no characters to show.
        if (it->StyleNo < 0) {
            r += "<" + std::to_string(it->StyleNo) + ">";
            continue;
        }
        r += ShownText(d, i);
        r += ":" + std::to_string(it->StyleNo);
    }
    return r;
}

// Selects as the editor does: the caret at the end away from the anchor.
void Select(TDVEditDVData& d, int a, int ao, int b, int bo) {
    d.SetCaretAt(b, bo);
    // The range is set after the caret so that the selection asked for is what stays. Given a end
    // before its anchor, it keeps that direction.
    d.SelectRange(a, ao, b, bo);
}

// A full format puts the caret at the document's start: it goes back.
std::string FullLayout(TDVEditDVData& d) {
    int itemNo = -1, offs = 0;
    d.GetCaretPosition(itemNo, offs);
    d.Format();
    // Read before the caret is put back. The document itself stays freshly formatted, so a caller
    // that wants the layout left by an edit must read it before calling this.
    std::string r = Layout(d);
    d.SetCaretAt(itemNo, offs, false);
    return r;
}

// One operation that changed the document: one step; the layout is a full
// format's; undo gives back the start, redo the end.
void ExpectOneStep(StyleDoc& doc, const std::string& start, const std::function<bool()>& op) {
    // Needs an empty undo list on entry, since it expects a count of exactly 1 after the
    // operation. It leaves the document in the redone state, so a caller can go on checking the
    // result of the change.
    TDVEditDVData& d = doc.D();
    // Building the document may have reported changes already, so the difference is tested and not
    // the total.
    const int changes = doc.C().Changes;
    ASSERT_TRUE(op());
    EXPECT_EQ(doc.C().Changes, changes + 1) << "Change reported once";
    EXPECT_EQ(doc.Undo().Count(), 1);
    EXPECT_TRUE(d.HasCaret());
    // The layout the edit left behind is saved before FullLayout formats again; otherwise a
    // mistake in the partial update would be wiped out before the comparison.
    const std::string end = Dump(d), layout = Layout(d);
    EXPECT_EQ(layout, FullLayout(d));
    doc.Undo().Undo(d);
    EXPECT_EQ(Dump(d), start);
    EXPECT_EQ(Layout(d), FullLayout(d));
    doc.Redo().Redo(d);
    EXPECT_EQ(Dump(d), end);
    EXPECT_EQ(Layout(d), FullLayout(d));
}

struct TextCase {
    const char* what;
    std::function<void(StyleDoc&)> build;
    // Text offsets count from 1, the place before the first character: 3 to 6 in "abcdefg" takes
    // "cde", and the end of a four-letter item is 5.
    int a, ao, b, bo;  // the selection (anchor, then the caret's end)
    int32_t styleNo;
    std::string expected;
};

TEST(TextStyles, SelectionsOfOneAndSeveralItems) {
    // Returns a builder rather than a document, because the texts have to go into a new StyleDoc
    // made for the case.
    auto plain = [](const char* s, int styleNo) { return [=](StyleDoc& doc) { doc.Text(s, styleNo); }; };
    // Expected texts follow from two steps: split at the selection's ends, then join neighbours
    // that have become alike. In "abc" and "déf" the selection takes "bc" and "dé"; the page has
    // é, so both fit 8-bit style 1 and join as one item, leaving "a" and "f" alone. A character
    // the page lacks moves its whole piece to the twin, so "a" goes to style 3 with U+4E2D, which
    // Runs shows as {20013}. Across paragraphs the pieces join within a line but not over the
    // paragraph start.
    const TextCase cases[] = {
        {"middle of an item: three items", plain("abcdefg", 0), 0, 3, 0, 6, 1, "ab:0|cde:1|fg:0"},
        {"head of an item", plain("abcd", 0), 0, 1, 0, 3, 1, "ab:1|cd:0"},
        {"tail of an item", plain("abcd", 0), 0, 3, 0, 5, 1, "ab:0|cd:1"},
        {"backwards selection", plain("abcdefg", 0), 0, 6, 0, 3, 1, "ab:0|cde:1|fg:0"},
        {"whole item joins its neighbour",
         [](StyleDoc& doc) {
             doc.Text("ab", 0);
             doc.Text("cd", 1, 0, dvioSameAsPrev);
         },
         0, 1, 0, 3, 1, "abcd:1"},
        {"several items, split at both ends, 8-bit and Unicode",
         [](StyleDoc& doc) {
             doc.Text("abc", 0);
             doc.UText(u"d\u00e9f", 2, 0, dvioSameAsPrev);
         },
         0, 2, 1, 3, 1, "a:0|bcd\\e9:1|f:2"},
        {"Unicode to 8-bit keeps the characters the page has", [](StyleDoc& doc) { doc.UText(u"\u00f1\u00e1", 2); },
         0, 1, 0, 3, 0, "\\f1\\e1:0"},
        {"8-bit to Unicode", plain("\xf1x", 0), 0, 1, 0, 3, 3, "{241}x:3"},
        {"Unicode the page lacks: the 8-bit style's twin", [](StyleDoc& doc) { doc.UText(u"a\u4e2d", 2); }, 0, 1,
         0, 3, 1, "a{20013}:3"},
        {"across paragraphs, ends joined with neighbours",
         [](StyleDoc& doc) {
             doc.Text("ab", 0);
             doc.Text("cd", 1, 0, dvioSameAsPrev);
             doc.Text("ef", 0);
         },
         0, 2, 2, 2, 1, "a:0|bcd:1/e:1|f:0"},
        {"an end at a paragraph's start takes nothing of it",
         [](StyleDoc& doc) {
             doc.Text("ab", 0);
             doc.Text("cd", 0);
         },
         0, 1, 1, 1, 1, "ab:1/cd:0"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        StyleDoc doc;
        c.build(doc);
        doc.Format();
        TDVEditDVData& d = doc.D();
        Select(d, c.a, c.ao, c.b, c.bo);
        const std::string start = Dump(d);
        ExpectOneStep(doc, start, [&] {
            const bool changed = d.ApplyTextStyle(c.styleNo);
            // Checked inside the operation, before ExpectOneStep undoes it, and once more after
            // the redo.
            EXPECT_EQ(Runs(d), c.expected);
            // Holds for the twin case too: the text ends up in style 3 while the current style is
            // 1, the one asked for.
            EXPECT_EQ(d.CurTextStyleNo, c.styleNo) << "the current style is the one applied";
            return changed;
        });
        EXPECT_EQ(Runs(d), c.expected);
    }
}

TEST(TextStyles, SelectionStaysOverTheSameCharactersWithItsAnchor) {
    StyleDoc doc;
    doc.Text("abcdefg", 0);
    doc.Format();
    TDVEditDVData& d = doc.D();
    Select(d, 0, 6, 0, 3);
    ASSERT_TRUE(d.ApplyTextStyle(1));
    int a = -1, ao = 0, b = -1, bo = 0;
    // With false the bounds come back as anchor and caret, not sorted by position, which is what
    // lets a backwards selection be recognised.
    d.GetSelBounds(a, ao, b, bo, false);
    // "cde" is item 1 now; the anchor stays at its end.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(ao, 4);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(bo, 1);
}

TEST(TextStyles, CheckpointTagsAndProtection) {
    // A middle part of an item with a checkpoint: it stays on the first part.
    {
        StyleDoc doc;
        doc.Text("abcdef", 0);
        auto cp = std::make_unique<TDVCPInfo>();
        cp->Name = "here";
        doc.D().AddItemCheckpoint(0, std::move(cp));
        doc.Format();
        TDVEditDVData& d = doc.D();
        // Takes "cd" out of the middle. The checkpoint belongs to the start of the item, so
        // neither split-off part may carry a copy of it.
        Select(d, 0, 3, 0, 5);
        const std::string start = Dump(d);
        ExpectOneStep(doc, start, [&] { return d.ApplyTextStyle(1); });
        EXPECT_EQ(Runs(d), "ab:0|cd:1|ef:0");
        ASSERT_NE(d.GetItem(0)->Checkpoint, nullptr);
        EXPECT_EQ(d.GetItem(0)->Checkpoint->Name, "here");
        EXPECT_EQ(d.GetItem(1)->Checkpoint, nullptr);
        EXPECT_EQ(d.GetItem(2)->Checkpoint, nullptr);
    }
    // Tags: cleared with dvoClearTagOnStyleApp, kept without.
    for (bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "clear tags" : "keep tags");
        StyleDoc doc;
        // The option is set or removed explicitly, so the outcome does not depend on the view's
        // default.
        doc.view->SetOptions(clear ? doc.view->Options() | dvoClearTagOnStyleApp
                                   : doc.view->Options() & ~dvoClearTagOnStyleApp);
        doc.Text("abcd", 0)->Tag = TDVTag::FromString("t");
        doc.Text("ef", 0, 0, dvioSameAsPrev)->Tag = TDVTag::FromInt(5);
        doc.Format();
        TDVEditDVData& d = doc.D();
        Select(d, 0, 3, 1, 3);
        const std::string start = Dump(d);
        ExpectOneStep(doc, start, [&] { return d.ApplyTextStyle(1); });
        // Once cleared, "cd" and "ef" have the same style and the same empty tag and join. With
        // the tags kept, "t" and 5 differ and hold them apart although the style is the same.
        EXPECT_EQ(Runs(d), clear ? "ab:0|cdef:1" : "ab:0|cd:1|ef:1");
        EXPECT_EQ(d.GetItem(0)->Tag, TDVTag::FromString("t"));
        // The part split off "abcd" inherits the tag "t"; the unselected "ab" keeps it in both
        // runs.
        EXPECT_EQ(d.GetItem(1)->Tag, clear ? TDVTag() : TDVTag::FromString("t"));
    }
    // A style-protected item keeps its style; the current style changes and
    // nothing is recorded.
    {
        StyleDoc doc;
        doc.style.TextStyles().Items(1).Protection |= dvprStyleProtect;
        doc.Text("ab", 1);
        doc.Format();
        TDVEditDVData& d = doc.D();
        Select(d, 0, 1, 0, 3);
        const std::string start = Dump(d);
        // False means that the document did not change, even though the current style did.
        EXPECT_FALSE(d.ApplyTextStyle(0));
        EXPECT_EQ(Dump(d), start);
        EXPECT_EQ(d.CurTextStyleNo, 0);
        EXPECT_EQ(doc.Undo().Count(), 0);
        EXPECT_EQ(doc.C().Changes, 0);
    }
    // A split-protected item converts whole.
    {
        StyleDoc doc;
        doc.style.TextStyles().Items(0).Protection |= dvprStyleSplitProtect;
        doc.Text("abcd", 0);
        doc.Format();
        TDVEditDVData& d = doc.D();
        // Selects just "b", yet the conversion must spread to the four letters because the item
        // may not be split.
        Select(d, 0, 2, 0, 3);
        const std::string start = Dump(d);
        ExpectOneStep(doc, start, [&] { return d.ApplyTextStyle(1); });
        EXPECT_EQ(Runs(d), "abcd:1");
    }
}

TEST(TextStyles, CaretOnly) {
    // In a non-empty item only the current style changes: no step spent.
    {
        StyleDoc doc;
        doc.Text("abcd", 0);
        doc.Format();
        TDVEditDVData& d = doc.D();
        d.SetCaretAt(0, 3);
        // Put at a known value after the caret is placed, so that the announcement counted below
        // comes from ApplyTextStyle.
        d.CurTextStyleNo = 0;
        const std::string start = Dump(d);
        const int announced = doc.C().CurTextChanges;
        EXPECT_FALSE(d.ApplyTextStyle(1));
        EXPECT_EQ(d.CurTextStyleNo, 1);
        EXPECT_EQ(doc.C().CurTextChanges, announced + 1);
        EXPECT_EQ(Dump(d), start);
        EXPECT_EQ(doc.Undo().Count(), 0);
        EXPECT_EQ(doc.C().Changes, 0);
    }
    // An empty paragraph shows the new style at once, as one step.
    {
        StyleDoc doc;
        doc.Text("ab", 0);
        doc.Text("", 0);
        doc.Format();
        TDVEditDVData& d = doc.D();
        // Offset 1 is the one place an empty text has. There are no characters to convert, so the
        // item itself takes the style.
        d.SetCaretAt(1, 1);
        const std::string start = Dump(d);
        ExpectOneStep(doc, start, [&] { return d.ApplyTextStyle(3); });
        EXPECT_EQ(Runs(d), "ab:0/:3");
        EXPECT_EQ(d.CurTextStyleNo, 3);
    }
}

TEST(TextStyles, NumbersOutsideTheSheetBeepAndChangeNothing) {
    StyleDoc doc;
    doc.Text("abcd", 0);
    doc.Text("ef", 0);
    doc.Format();
    TDVEditDVData& d = doc.D();
    Select(d, 0, 1, 1, 2);
    // Both current styles are set after the selection, so that a refused call that touched them
    // would show.
    d.CurTextStyleNo = 0;
    d.CurParaStyleNo = 0;
    const std::string start = Dump(d);
    // Made after the setup, so the count starts with the calls under test.
    BeepCounter beeps;
    int expected = 0;
    const int texts = doc.style.TextStyles().Count(), paras = doc.style.ParaStyles().Count();
    for (int32_t n : {-1, 1, 1000000}) {
        SCOPED_TRACE(n);
        // The 1 in the list stands for the first number past the sheet, which is its count and is
        // put in here.
        EXPECT_FALSE(d.ApplyTextStyle(n == 1 ? texts : n));
        EXPECT_EQ(beeps.beeps, ++expected);
        EXPECT_FALSE(d.ApplyParaStyle(n == 1 ? paras : n));
        EXPECT_EQ(beeps.beeps, ++expected);
        // The sheet has no templates, so 0, 1 and 1000000 are out of range alike.
        EXPECT_FALSE(d.ApplyTextStyleTemplate(n == -1 ? 0 : n, false)) << "no templates";
        EXPECT_EQ(beeps.beeps, ++expected);
    }
    EXPECT_EQ(Dump(d), start);
    EXPECT_EQ(d.CurTextStyleNo, 0);
    EXPECT_EQ(d.CurParaStyleNo, 0);
    EXPECT_EQ(doc.Undo().Count(), 0);
    EXPECT_EQ(doc.C().Changes, 0);
}

TEST(TextStyles, HandlerAnswersAndTheirRange) {
    StyleDoc doc;
    doc.Text("ab", 0);
    doc.Text("cd", 1, 0, dvioSameAsPrev);
    doc.UText(u"ef", 2, 0, dvioSameAsPrev);
    doc.Format();
    TConvData& d = doc.C();
    // 0 -> 1, 1 -> outside the sheet (kept), 2 -> -5 (kept); the user value comes through.
    std::vector<int32_t> values;
    d.OnText = [&](int32_t styleNo, int32_t userData, bool) {
        values.push_back(userData);
        // "ab" goes from 0 to 1 and joins "cd", whose answer 99 is ignored so that it stays in 1.
        // "ef" keeps 2, because -5 is no style either.
        return styleNo == 0 ? 1 : styleNo == 1 ? 99 : -5;
    };
    Select(d, 0, 1, 2, 3);
    const std::string start = Dump(d);
    ExpectOneStep(doc, start, [&] { return d.ApplyStyleConversion(42); });
    EXPECT_EQ(Runs(d), "abcd:1|ef:2");
    for (int32_t v : values) EXPECT_EQ(v, 42);

    // Answers that keep every style: no step, no change reported.
    doc.Undo().Clear();
    doc.Redo().Clear();
    const int changes = d.Changes;
    d.OnText = [](int32_t styleNo, int32_t, bool) { return styleNo; };
    const std::string before = Dump(d);
    EXPECT_FALSE(d.ApplyStyleConversion(0));
    EXPECT_EQ(Dump(d), before);
    EXPECT_EQ(doc.Undo().Count(), 0);
    EXPECT_EQ(d.Changes, changes);

    // Without a handler nothing runs.
    d.OnText = nullptr;
    EXPECT_FALSE(d.ApplyStyleConversion(0));
    EXPECT_EQ(doc.Undo().Count(), 0);
}

TEST(TextStyles, TabsAndLabelsConvertUndoably) {
    StyleDoc doc;
    doc.Text("ab", 0);
    doc.Tab(0);
    TDVLabelItemInfo* label = doc.Label(0, false);
    TDVLabelItemInfo* kept = doc.Label(0, true);
    doc.Text("cd", 0, 0, dvioSameAsPrev);
    doc.Format();
    TDVEditDVData& d = doc.D();
    // Items 1 to 3 are the tab and the two labels; the selection runs from before "ab" to after
    // "cd" and so covers them whole.
    Select(d, 0, 1, 4, 3);
    const std::string start = Dump(d);
    ExpectOneStep(doc, start, [&] { return d.ApplyTextStyle(1); });
    EXPECT_EQ(d.GetItem(1)->GetAssociatedTextStyleNo(), 1);
    EXPECT_EQ(label->TextStyleNo, 1);
    EXPECT_EQ(kept->TextStyleNo, 0) << "a protected label keeps its style";
    // The helper ended on the redo, so this undo goes back to the start and lets the styles be
    // read from the items themselves.
    doc.Undo().Undo(d);
    EXPECT_EQ(d.GetItem(1)->GetAssociatedTextStyleNo(), 0);
    EXPECT_EQ(label->TextStyleNo, 0);
}

TEST(TextStyles, TwinStyleFoundOrAppendedAndAnnounced) {
    StyleDoc doc;
    // Style 1's twin (style 3) differs in size: none is equal but for Unicode.
    doc.style.TextStyles().Items(3).Size = 12;
    std::vector<TCustomDVInfo*> announced;
    doc.view->OnAddStyle = [&](TCustomDocView*, TCustomDVInfo* s) { announced.push_back(s); };
    doc.UText(u"\u4e2d\u6587", 2);
    doc.Format();
    TDVEditDVData& d = doc.D();
    Select(d, 0, 1, 0, 3);
    const std::string start = Dump(d);
    ExpectOneStep(doc, start, [&] { return d.ApplyTextStyle(1); });
    // An appended style takes the last place, so its number is the count less one.
    const int made = doc.style.TextStyles().Count() - 1;
    ASSERT_EQ(made, 6);
    const TFontInfo& twin = doc.style.TextStyles().Items(made);
    EXPECT_TRUE(twin.Unicode);
    EXPECT_FALSE(twin.Standard());
    // The new twin copies style 1, whose size is 16, and not style 3, which was given 12 above.
    EXPECT_EQ(twin.Size, 16);
    // One announcement in total, although the change was undone and redone in between: the redo
    // does not make the style a second time.
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0], &twin);
    EXPECT_EQ(Runs(d), "{20013}{25991}:6");
    // The next time the twin is found.
    EXPECT_EQ(d.UnicodeTwinStyle(1), made);
    EXPECT_EQ(announced.size(), 1u);
}

TEST(Typing, CharactersTheCodePageLacksGoInTheTwin) {
    StyleDoc doc;
    doc.Text("ab", 0);
    doc.Format();
    TDVEditDVData& d = doc.D();
    d.SetCaretAt(0, 3);
    d.CurTextStyleNo = 0;
    ASSERT_TRUE(d.TypeText(u"\u00e9"));  // the page has it: into the item
    EXPECT_EQ(Runs(d), "ab\\e9:0");
    // The page lacks U+4E2D, so the character starts a new item in style 2, the twin of 0.
    ASSERT_TRUE(d.TypeText(u"\u4e2d"));
    EXPECT_EQ(Runs(d), "ab\\e9:0|{20013}:2");
    // The current style follows into the twin, so typing would go on in that item.
    EXPECT_EQ(d.CurTextStyleNo, 2);
    // Text inserted by a program converts the same way.
    d.SetCaretAt(0, 1);
    d.CurTextStyleNo = 1;
    ASSERT_TRUE(d.InsertTextAtCaretW(Wide(u"\u0416x"), false));
    // The inserted text stays together: "x" would fit the 8-bit style 1, but it goes with U+0416
    // into the twin 3.
    EXPECT_EQ(Runs(d), "{1046}x:3|ab\\e9:0|{20013}:2");
    EXPECT_EQ(Layout(d), FullLayout(d));
}

TEST(ParaStyles, CaretSelectionAndOutOfRange) {
    auto build = [](StyleDoc& doc) {
        doc.Text("ab", 0, 0);
        doc.Text("cd", 0, 0);
        doc.Text("e", 0, 0);
        // "f" continues the paragraph of "e", so items 2 and 3 have to change their paragraph
        // style together.
        doc.Text("f", 1, 0, dvioSameAsPrev);
        doc.Text("gh", 0, 0);
        doc.Format();
    };
    auto paras = [](TDVEditDVData& d) {
        std::string r;
        // One digit for an item, readable because the paragraph styles used here have numbers
        // below 10.
        for (int i = 0; i < d.ItemListCount(); ++i) r += std::to_string(d.GetItem(i)->ParaNo);
        return r;
    };
    {
        SCOPED_TRACE("the caret's paragraph only");
        StyleDoc doc;
        build(doc);
        TDVEditDVData& d = doc.D();
        d.SetCaretAt(3, 1);
        const std::string start = Dump(d);
        ExpectOneStep(doc, start, [&] { return d.ApplyParaStyle(1); });
        EXPECT_EQ(paras(d), "00110");
        EXPECT_EQ(d.CurParaStyleNo, 1);
    }
    {
        SCOPED_TRACE("a selection ending at a paragraph's very start takes it too");
        StyleDoc doc;
        build(doc);
        TDVEditDVData& d = doc.D();
        // The same kind of end takes nothing of the paragraph when a text style is applied; for a
        // paragraph style it counts as part of the selection.
        Select(d, 0, 2, 1, 1);
        const std::string start = Dump(d);
        ExpectOneStep(doc, start, [&] {
            const bool changed = d.ApplyParaStyle(1);
            // The selection stays as it was.
            int a = -1, ao = 0, b = -1, bo = 0;
            d.GetSelBounds(a, ao, b, bo, false);
            EXPECT_EQ(a, 0);
            EXPECT_EQ(ao, 2);
            EXPECT_EQ(b, 1);
            EXPECT_EQ(bo, 1);
            return changed;
        });
        EXPECT_EQ(paras(d), "11000");
    }
    {
        SCOPED_TRACE("the style it has already: nothing recorded");
        StyleDoc doc;
        build(doc);
        TDVEditDVData& d = doc.D();
        d.SetCaretAt(0, 1);
        EXPECT_FALSE(d.ApplyParaStyle(0));
        EXPECT_EQ(doc.Undo().Count(), 0);
        EXPECT_EQ(doc.C().Changes, 0);
    }
    {
        SCOPED_TRACE("a style-protected paragraph keeps its style");
        StyleDoc doc;
        doc.Text("ab", 2, 2);
        doc.Format();
        TDVEditDVData& d = doc.D();
        d.SetCaretAt(0, 1);
        EXPECT_FALSE(d.ApplyParaStyle(0));
        EXPECT_EQ(doc.Undo().Count(), 0);
    }
}

TEST(ParaStyles, ConversionAskedOncePerParagraph) {
    StyleDoc doc;
    doc.Text("ab", 0, 0);
    doc.Text("cd", 0, 0, dvioSameAsPrev);
    doc.Text("ef", 0, 1);
    // A line break inside the paragraph of "ef", not a new paragraph, so the handler must not be
    // asked about it separately.
    doc.Text("gh", 0, 1, dvioBR);
    doc.Text("ij", 0, 0);
    doc.Format();
    TConvData& d = doc.C();
    // A handler that answers each question differently: a paragraph still
    // gets one style; an answer outside the sheet keeps the old one.
    int asked = 0;
    d.OnPara = [&](int32_t paraNo, int32_t userData, bool appliedToText) {
        EXPECT_EQ(userData, 7);
        EXPECT_FALSE(appliedToText);
        ++asked;
        if (asked == 3) return 50;
        // First question: style 0 gives 1 + 1 % 2 = 2 for "ab" and "cd". Second: style 1 gives 0
        // for "ef" and "gh". The third is answered 50 above, which is outside the sheet, so "ij"
        // keeps 0 and the result is "22000".
        return paraNo == 0 ? 1 + (asked % 2) : 0;
    };
    Select(d, 0, 2, 4, 2);
    const std::string start = Dump(d);
    ExpectOneStep(doc, start, [&] { return d.ApplyParaStyleConversion(7); });
    // Counted after the undo and redo as well, so these put the styles back without asking the
    // handler again.
    EXPECT_EQ(d.ParaAsked, 3);
    std::string r;
    for (int i = 0; i < d.ItemListCount(); ++i) r += std::to_string(d.GetItem(i)->ParaNo);
    EXPECT_EQ(r, "22000");
}

TEST(Templates, ReuseAnEqualStyleOrAppendOne) {
    StyleDoc doc;
    TDVStyleTemplate& big = doc.style.StyleTemplates().Add();
    big.TextStyle.Size = 20;
    // Marks the size as the one property the template sets; the rest of the new style comes from
    // the text's own style.
    big.ValidTextProperties = FontProp(dvfiSize);
    TDVStyleTemplate& indent = doc.style.StyleTemplates().Add();
    indent.ParaStyle.LeftIndent = 40;
    indent.ValidParaProperties1 = ParaProps1(ParaProp(dvpiLeftIndent));
    doc.Text("abcd", 0, 0);
    doc.Text("efgh", 0, 0);
    doc.Format();
    TDVEditDVData& d = doc.D();
    const int texts = doc.style.TextStyles().Count(), paraCount = doc.style.ParaStyles().Count();

    Select(d, 0, 1, 0, 3);
    std::string start = Dump(d);
    ExpectOneStep(doc, start, [&] { return d.ApplyTextStyleTemplate(0, false); });
    ASSERT_EQ(doc.style.TextStyles().Count(), texts + 1) << "appended";
    // The appended style gets the number that was the count before.
    const int32_t made = texts;
    EXPECT_EQ(doc.style.TextStyles().Items(made).Size, 20);
    EXPECT_FALSE(doc.style.TextStyles().Items(made).Standard());
    EXPECT_EQ(Runs(d), "ab:" + std::to_string(made) + "|cd:0/efgh:0");

    // The same template on other text of style 0 finds that style.
    doc.Undo().Clear();
    doc.Redo().Clear();
    // The split of "abcd" into two items has moved "efgh" from item 1 to item 2.
    Select(d, 2, 1, 2, 5);
    start = Dump(d);
    ExpectOneStep(doc, start, [&] { return d.ApplyTextStyleTemplate(0, false); });
    EXPECT_EQ(doc.style.TextStyles().Count(), texts + 1) << "reused";
    EXPECT_EQ(d.GetItem(2)->StyleNo, made);

    // The paragraph template: appended once, then found.
    doc.Undo().Clear();
    doc.Redo().Clear();
    d.SetCaretAt(0, 1);
    start = Dump(d);
    ExpectOneStep(doc, start, [&] { return d.ApplyParaStyleTemplate(1); });
    ASSERT_EQ(doc.style.ParaStyles().Count(), paraCount + 1);
    EXPECT_EQ(doc.style.ParaStyles().Items(paraCount).LeftIndent, 40);
    // The first paragraph was split into "ab" and "cd" earlier; its first item shows the new
    // paragraph style.
    EXPECT_EQ(d.GetItem(0)->ParaNo, paraCount);
    doc.Undo().Clear();
    doc.Redo().Clear();
    d.SetCaretAt(2, 1);
    ASSERT_TRUE(d.ApplyParaStyleTemplate(1));
    // The second paragraph had the same style as the first, so the same template leads to an equal
    // style, which is reused and not appended again.
    EXPECT_EQ(doc.style.ParaStyles().Count(), paraCount + 1);
    EXPECT_EQ(d.GetItem(2)->ParaNo, paraCount);
}

}  // namespace
