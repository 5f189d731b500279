// The undoable primitives: what each changes, what its undo restores, and
// the checks that keep a record from reaching outside the document.
#include <functional>

#include "EditTestSupport.h"
#include "platform/ui/DocControls.h"
#include "platform/ui/StdCtrls.h"
#include "richtext/edit/DVTable.h"
#include "richtext/model/DVLabelItem.h"

namespace edittest {
namespace {

// Runs change as one step, then checks that undo gives back the start and
// redo the end.
void RoundTrip(EditDoc& doc, const std::function<void()>& change) {
    // The start is taken from a document already laid out, so the undo and redo below work on a
    // formatted document, as they do in the tests that format by hand.
    doc.Format();
    const std::string start = Dump(doc.D());
    // Opens the step that the primitives called by change record into. A change made of several
    // calls is therefore taken back by the single Undo below.
    doc.Step();
    change();
    const std::string end = Dump(doc.D());
    // Guards the comparisons that follow: with start and end equal, an undo and a redo that did
    // nothing at all would pass them too.
    EXPECT_NE(start, end) << "the change changed nothing";
    doc.Undo().Undo(doc.D());
    EXPECT_EQ(Dump(doc.D()), start);
    doc.Redo().Redo(doc.D());
    EXPECT_EQ(Dump(doc.D()), end);
    // This undo runs after a redo, so it shows that redoing leaves a record that can be undone
    // again. It also leaves the document at its start, which lets a test call RoundTrip again on
    // the same document or look at the restored items afterwards.
    doc.Undo().Undo(doc.D());
    EXPECT_EQ(Dump(doc.D()), start);
}

TEST(UndoPrimitives, DeleteSubstring) {
    struct Case {
        // Offsets count from 1, and a length of -1 means up to the end of the text.
        int offs, len;
        const char* left;
    };
    // Worked on "abcdef": {3, -1} removes from "c" on and leaves "ab", {1, 2} removes "ab", and
    // {6, 1} takes just the last character. {1, -1} empties the text but keeps the item, since its
    // text can still be read as "".
    const Case cases[] = {{3, -1, "ab"}, {1, 2, "cdef"}, {6, 1, "abcde"}, {1, -1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offs) + "," + std::to_string(c.len));
        EditDoc doc;
        doc.Text("abcdef");
        RoundTrip(doc, [&] {
            doc.D().Do_DeleteSubstring(0, c.offs, c.len);
            // Checked inside the change because RoundTrip ends with an undo; after it the item
            // would hold "abcdef" again.
            EXPECT_EQ(doc.RawText(0), c.left);
        });
    }
    // Offsets and lengths count characters and not bytes in a UTF-16 item: taking two characters
    // from the first one on leaves the third, "c".
    EditDoc doc;
    doc.UText(u"\u0416bc");
    RoundTrip(doc, [&] {
        doc.D().Do_DeleteSubstring(0, 1, 2);
        EXPECT_EQ(doc.RawText(0), Wide(u"c"));
    });
}

// Joining normally needs both texts in one encoding. An empty first item is the exception: it has
// no characters to convert, so it gives way to the second item, which must then take over the
// first one's place at the start of the paragraph or line.
TEST(UndoPrimitives, ConcateOfAnEmptyItemAndAnItemOfTheOtherEncoding) {
    struct Case {
        const char* name;
        uint8_t firstOptions;
        // 1 when the empty item starts a paragraph of its own, 0 when it follows a line break and
        // so stays in the paragraph of "head".
        int firstPara;
        uint8_t expectedOptions;
    };
    const Case cases[] = {
        {"the first starts a paragraph", 0, 1, 0},
        {"the first follows a line break", dvioBR, 0, dvioBR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditDoc doc;
        doc.Text("head");
        doc.Text("", 0, c.firstPara, c.firstOptions);
        doc.UText(u"uni", 2, c.firstPara, dvioSameAsPrev);
        doc.Text("tail", 0, c.firstPara, dvioSameAsPrev);
        RoundTrip(doc, [&] {
            // Items are "head", "", "uni", "tail"; joining at 1 leaves three, with "uni" at index
            // 1 and "tail" at 2.
            doc.D().Do_Concate(1);
            ASSERT_EQ(doc.D().ItemListCount(), 3);
            TCustomDVItemInfo* u = doc.D().GetItem(1);
            EXPECT_EQ(doc.RawText(1), Wide(u"uni"));
            EXPECT_TRUE(u->ItemOptions & dvioUnicodeText);
            // "uni" was added with dvioSameAsPrev. Had it kept that flag, it would run on in the
            // line of "head"; it has to end with the empty item's start flags instead, 0 or
            // dvioBR.
            EXPECT_EQ(u->ItemOptions & (dvioSameAsPrev | dvioBR), c.expectedOptions);
            EXPECT_EQ(u->ParaNo, c.firstPara);
            EXPECT_EQ(doc.D().GetItem(2)->ParaNo, c.firstPara);
        });
    }
}

// Which item's style and tag survive depends on whether the first has text. A first item with text
// keeps its own and the second's are dropped, so the undo has to bring back an item with style 1
// and tag 5. An empty first item takes over both from the second.
TEST(UndoPrimitives, ConcateJoinsTextsAndTakesTheSecondsStyleIntoAnEmptyFirst) {
    EditDoc doc;
    doc.Text("ab");
    doc.Text("cd", 1, 0, dvioSameAsPrev)->Tag = TDVTag::FromInt(5);
    RoundTrip(doc, [&] {
        doc.D().Do_Concate(0);
        ASSERT_EQ(doc.D().ItemListCount(), 1);
        EXPECT_EQ(doc.RawText(0), "abcd");
        // "ab" has style 0 and "cd" style 1; the joined text stays in style 0.
        EXPECT_EQ(doc.D().GetItem(0)->StyleNo, 0);
    });
    EditDoc empty;
    empty.Text("");
    empty.Text("cd", 1, 0, dvioSameAsPrev)->Tag = TDVTag::FromInt(5);
    RoundTrip(empty, [&] {
        empty.D().Do_Concate(0);
        ASSERT_EQ(empty.D().ItemListCount(), 1);
        EXPECT_EQ(empty.RawText(0), "cd");
        // With nothing in the first item to keep a style for, the joined item looks as "cd" did:
        // style 1 and tag 5.
        EXPECT_EQ(empty.D().GetItem(0)->StyleNo, 1);
        EXPECT_EQ(empty.D().GetItem(0)->Tag.AsInteger(), 5);
    });
}

// An item that starts a paragraph splits the one it lands in, and the items after it up to the
// next paragraph start now belong to the new paragraph and take its style. The undo must give each
// of them its old style back.
TEST(UndoPrimitives, InsertingAParagraphStartMovesTheRestOfTheParagraph) {
    EditDoc doc;
    doc.Text("aa");
    doc.Text("bb", 0, 0, dvioSameAsPrev);
    doc.Text("cc", 0, 0, dvioBR);
    doc.Text("dd");
    RoundTrip(doc, [&] {
        auto item = std::make_unique<TDVTextItemInfo>(&doc.D());
        item->ParaNo = 1;
        std::string s = "new";
        bool fr = false;
        doc.D().Do_InsertItem(1, s, std::move(item), false, fr);
        // The order is now "aa", "new", "bb", "cc", "dd". "bb" and "cc" go from 0 to 1 because
        // they continue the paragraph, "cc" across a line break; "dd" starts its own paragraph and
        // stays at 0.
        const int expected[] = {0, 1, 1, 1, 0};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(doc.D().GetItem(i)->ParaNo, expected[i]) << i;
    });
}

// A data that counts the layouts of the whole document.
class TFullCountData : public TDVEditDVData {
public:
    using TDVEditDVData::TDVEditDVData;
    // Reset by the test before each action it measures, as a plain Format counts here too.
    int fullFormats = 0;
    void NotifyFormatted(int first, int last, bool partial) override {
        if (!partial) ++fullFormats;
        TDVEditDVData::NotifyFormatted(first, last, partial);
    }
};

// Only content that set the layout's text width (wider than the view)
// lays the document out in full when it goes: narrower content, the widest
// of the document or not, changes no line but its own paragraph's. The
// layout decides (the records ask for nothing) when it lays the range out
// again, and undoing decides the same way.
// Items back from the undo list find the styles they left: the paragraph
// they split again keeps its items' styles, also where those disagree.
TEST(UndoPrimitives, DeletedItemsComeBackWithoutRestylingTheirParagraph) {
    // Each case removes a different part of one paragraph whose items carry the paragraph styles
    // 0, 1, 2 and 0, so a restore that gave the whole paragraph one style would be seen.
    struct Case {
        const char* what;
        std::function<void(TDVEditDVData&, bool&)> remove;
    };
    const Case cases[] = {
        {"the paragraph's first item", [](TDVEditDVData& d, bool& fr) { d.Do_DeleteItem(1, fr); }},
        {"the paragraph's first items", [](TDVEditDVData& d, bool& fr) { d.Do_DeleteItems(1, 2, fr); }},
        {"items inside the paragraph", [](TDVEditDVData& d, bool& fr) { d.Do_DeleteItems(2, 2, fr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditDoc doc;
        doc.Text("head");
        doc.Text("aa", 0, 0);
        doc.Text("bb", 0, 1, dvioSameAsPrev);
        doc.Text("cc", 0, 2, dvioSameAsPrev);
        doc.Text("dd", 0, 0, dvioSameAsPrev);
        RoundTrip(doc, [&] {
            bool fr = false;
            c.remove(doc.D(), fr);
        });
        // Read after RoundTrip's last undo. The first 0 is "head", a paragraph of its own; the
        // other four are the items of the mixed paragraph, each with the style it was added with.
        const int expected[] = {0, 0, 1, 2, 0};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(doc.D().GetItem(i)->ParaNo, expected[i]) << i;
    }
}

// The test follows one deletion by hand instead of through RoundTrip, because it has to see how
// many full layouts the deletion and the undo cause, apart from the Format calls used for
// comparison.
TEST(UndoPrimitives, DeletingTheWidestContentFormatsInFull) {
    struct Case {
        const char* name;
        int itemNo;
        int pictureWidth;
        bool full;
    };
    // In a view made with 400, the 3000 wide picture sets the text width, so removing it changes
    // the width for the whole document. The 100 wide one does not, and in the third case the wide
    // picture stays and a short text goes.
    const Case cases[] = {{"the widest picture, wider than the view", 1, 3000, true},
                          {"the widest picture, narrower than the view", 1, 100, false},
                          {"a short text", 0, 3000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The document is built with the counting data in place of the default one, which is what
        // makes the cast below valid.
        EditDoc doc(400, [](TCustomDocView* v) -> std::unique_ptr<TDocViewDVData> {
            return std::make_unique<TFullCountData>(v);
        });
        auto& d = static_cast<TFullCountData&>(doc.D());
        doc.Text("a b");
        doc.Picture(c.pictureWidth, 20, 0);
        doc.Format();
        const int startWidth = d.TextWidth;
        const std::string start = Layout(d);
        doc.Step();
        // Starts as true so that the check after the call proves the primitive wrote false into
        // it.
        bool fr = true;
        // Draw-item numbers are looked up before the deletion, while the item still exists to be
        // found.
        const int first = d.FindFirstDrawItemOfItem(c.itemNo), last = d.ItemToLastDrawItem(c.itemNo);
        d.Do_DeleteItem(c.itemNo, fr);
        EXPECT_FALSE(fr) << "the layout keeps the widths and decides";
        d.fullFormats = 0;
        // The last argument is the change in the number of items: one was deleted, so -1. The
        // range is the one the item had in the old layout.
        d.ReformatTouched(first, last, -1);
        EXPECT_EQ(d.fullFormats, c.full ? 1 : 0);
        EXPECT_EQ(d.TextWidth != startWidth, c.full);
        // The layout left by the partial path is compared with one made from scratch, so skipping
        // the full format is shown to lose nothing.
        const std::string after = Layout(d);
        d.Format();
        EXPECT_EQ(after, Layout(d));
        // The Format just above counted as a full one; without the reset the undo would appear to
        // have laid out everything.
        d.fullFormats = 0;
        doc.Undo().Undo(d);
        // Undoing in the first case brings the 3000 wide picture back, the text width grows again,
        // and one full layout is needed; the other two cases need none.
        EXPECT_EQ(d.fullFormats, c.full ? 1 : 0);
        EXPECT_EQ(d.TextWidth, startWidth);
        EXPECT_EQ(Layout(d), start);
    }
}

TEST(UndoPrimitives, PageBreakGoesOnTheItemOrTheMarkerBeforeIt) {
    struct Case {
        const char* name;
        bool marker;
        int itemNo;
        // The item expected to hold the flag, which can differ from the one passed in.
        int flagged;
    };
    // A list marker starts its paragraph and the text follows it on the same line. A break asked
    // for at item 1 therefore belongs on item 0, the marker; in a plain paragraph it stays on item
    // 1 itself.
    const Case cases[] = {{"item 0 carries its own flag", false, 0, 0},
                          {"after a list marker", true, 1, 0},
                          {"a plain paragraph", false, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditDoc doc;
        if (c.marker) {
            doc.Marker();
            doc.Text("item", 0, 0, dvioSameAsPrev);
        } else {
            doc.Text("first");
            doc.Text("second");
        }
        RoundTrip(doc, [&] {
            doc.D().Do_PageBreak(c.itemNo, true);
            EXPECT_TRUE(doc.D().GetItem(c.flagged)->GetPageBreakBefore());
        });
    }
}

// The page break and the line break are bits of the same options byte, so changing one has to
// leave the other alone, both in the change and in its undo.
TEST(UndoPrimitives, PageBreakBesideALineBreakComesBack) {
    struct Case {
        const char* name;
        uint8_t options;
        bool pageBreak;
        uint8_t expected;
    };
    const Case cases[] = {
        {"cleared on an item that also follows a line break", dvioBR | dvioPageBreakBefore, false, dvioBR},
        {"set on an item that follows a line break", dvioBR, true, dvioBR | dvioPageBreakBefore},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditDoc doc;
        doc.Text("first");
        doc.Text("second", 0, 0, c.options);
        RoundTrip(doc, [&] {
            doc.D().Do_PageBreak(1, c.pageBreak);
            // The mask limits the comparison to the stored options, so bits outside it cannot fail
            // the check.
            EXPECT_EQ(doc.D().GetItem(1)->ItemOptions & kDVItemOptionsStored, c.expected);
        });
    }
}

// Do_NewLine's line-break form joins an item to the paragraph before it: the
// item's own line and page breaks go, and undoing gives back every flag and
// paragraph style it had, whatever carries the page break of the paragraph
// it joins.
TEST(UndoPrimitives, JoiningAnItemToThePreviousParagraphGivesBackItsBreaks) {
    constexpr uint8_t PB = dvioPageBreakBefore, BR = dvioBR;
    struct Case {
        const char* name;
        std::function<void(EditDoc&)> build;
        int itemNo;
        uint8_t beforeOptions;  // of the item before the joined one, after the join
    };
    // Appends a table of one row and two columns, with text in its first cell, as the last item.
    // It gives the join a predecessor that is not a text.
    auto table = [](EditDoc& doc) {
        auto t = TDVTableItemInfo::CreateWithSize(1, 2, &doc.D());
        t->GetCell(0, 0)->AddTextItemRaw("cell", 0, TDVTag{}, 0);
        doc.D().InsertItemAt(doc.D().ItemListCount(), "", std::move(t));
    };
    // The cases vary what stands before the joined item and which breaks the item carries.
    // Paragraph, line and page starts all have to end as dvioSameAsPrev, while the item before
    // must keep its own options: the marker with PB still has PB, the one without gets none from
    // the item that joined it.
    const Case cases[] = {
        {"a paragraph that starts with a page break",
         [](EditDoc& doc) {
             doc.Text("first");
             doc.Text("second", 0, 0, PB);
         },
         1, 0},
        {"a line that starts with a page break",
         [](EditDoc& doc) {
             doc.Text("first");
             doc.Text("second", 0, 0, BR | PB);
         },
         1, 0},
        {"a page-break paragraph after a list marker alone",
         [](EditDoc& doc) {
             doc.Marker();
             doc.Text("second", 0, 0, PB);
         },
         1, 0},
        {"a page-break line after a list marker",
         [](EditDoc& doc) {
             doc.Marker();
             doc.Text("second", 0, 0, BR | PB);
         },
         1, 0},
        {"a page-break paragraph after a list marker with a page break of its own",
         [](EditDoc& doc) {
             doc.Marker()->ItemOptions = PB;
             doc.Text("second", 0, 0, PB);
         },
         1, PB},
        {"the first item, with a page break",
         [](EditDoc& doc) {
             // Item 0 has no paragraph before it, yet it is treated alike: its page break goes and
             // it ends with dvioSameAsPrev, and the undo must make it a paragraph start with a
             // page break again.
             doc.Text("first", 0, 0, PB);
             doc.Text("next", 0, 0, dvioSameAsPrev);
         },
         0, 0},
        {"the first item, whose line keeps a paragraph style of its own",
         [](EditDoc& doc) {
             // The second line has paragraph style 1 inside a paragraph of style 0. The undo may
             // not even the two out when it restores the first item.
             doc.Text("first", 0, 0, PB);
             doc.Text("line", 0, 1, BR);
         },
         0, 0},
        {"a page-break paragraph after a table",
         [&](EditDoc& doc) {
             table(doc);
             doc.Text("after", 0, 1, PB);
         },
         1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditDoc doc;
        c.build(doc);
        RoundTrip(doc, [&] {
            bool fr = false;
            // Passing true selects the line-break form, the one that joins.
            doc.D().Do_NewLine(c.itemNo, true, fr, -1);
            EXPECT_EQ(doc.D().GetItem(c.itemNo)->ItemOptions & kDVItemOptionsStored, dvioSameAsPrev);
            // For item 0 there is no item before to look at.
            if (c.itemNo > 0) {
                EXPECT_EQ(doc.D().GetItem(c.itemNo - 1)->ItemOptions & kDVItemOptionsStored, c.beforeOptions);
            }
        });
    }
}

// Each call asks for the state already there or for an empty range. Such a call must add no
// record, as otherwise an undo step could exist that visibly does nothing.
TEST(UndoPrimitives, ChangesThatChangeNothingRecordNothing) {
    EditDoc doc;
    doc.Text("abc");
    doc.Text("def", 0, 0, dvioSameAsPrev);
    doc.Prop();
    // Put there without an undo record, so that moving the checkpoint of item 0 onto item 0 has
    // something to move.
    doc.D().AddItemCheckpoint(0, std::make_unique<TDVCPInfo>());
    doc.Format();
    const std::string start = Dump(doc.D());
    doc.Step();
    // 30 and 10 are the values the item already has, and "box" is its caption. A null result tells
    // the caller that no record was made.
    EXPECT_EQ(doc.D().Do_ModifyItemIntProperties(2, nullptr, nullptr, true, true, {{"Width", 30}, {"Height", 10}}),
              nullptr);
    EXPECT_EQ(doc.D().Do_ModifyItemIntProperty(2, nullptr, nullptr, true, true, 30, "Width"), nullptr);
    EXPECT_EQ(doc.D().Do_ModifyItemStrProperty(2, nullptr, nullptr, "box", "Caption"), nullptr);
    doc.D().Do_MoveCP(0, 0);
    doc.D().Do_StyleNo(0, 0);
    doc.D().Do_Tag(0, TDVTag(), false);
    doc.D().Do_ChangeText(0, "abc");
    doc.D().Do_DeleteSubstring(0, 2, 0);
    doc.D().Do_InsertSubstring(0, 2, "");
    // Set to true beforehand: even when there is nothing to delete, the call must still write
    // false to it.
    bool fr = true;
    doc.D().Do_DeleteItems(1, 0, fr);
    EXPECT_FALSE(fr);
    doc.D().Do_Para(1, 0, fr, 1);
    doc.D().Do_BR(0, false, fr);
    doc.D().Do_PageBreak(0, false);
    EXPECT_EQ(Dump(doc.D()), start);
    // Looks at the step itself as well as at the document, since a record that writes back an
    // equal value would leave the dump unchanged.
    EXPECT_EQ(doc.Undo().Last()->Count(), 0);
}

TEST(UndoPrimitives, PropertiesByName) {
    EditDoc doc;
    doc.Text("abc");
    TPropItem* p = doc.Prop();
    RoundTrip(doc, [&] {
        TDVUndoModifyItemProps* r =
            doc.D().Do_ModifyItemIntProperties(1, nullptr, nullptr, true, true, {{"Width", 50}, {"Height", 12}});
        // Asserted and not just expected, because the result is dereferenced next.
        ASSERT_NE(r, nullptr);
        // One record holds both properties, so they are undone together.
        EXPECT_EQ(static_cast<TDVUndoModifyItemIntProperties*>(r)->PropList.size(), 2u);
        // The item's two counters must agree: each notice that a change begins is matched by one
        // that it has ended.
        EXPECT_EQ(p->Changing, p->Changed);
    });
    // Two properties of different kinds changed in one step. The terminators, true before and
    // false after, bracket them as one modification of item 1, and are themselves part of what is
    // undone and redone.
    RoundTrip(doc, [&] {
        doc.D().Do_ModifyItemTerminator(1, true);
        doc.D().Do_ModifyItemIntProperty(1, nullptr, nullptr, true, true, 400, "Width");
        doc.D().Do_ModifyItemStrProperty(1, nullptr, nullptr, "wide", "Caption");
        doc.D().Do_ModifyItemTerminator(1, false);
        EXPECT_EQ(p->Width, 400);
    });
    RoundTrip(doc, [&] { doc.D().Do_ExtraStrProperty(1, 1, "x"); });
}

// Text and style are changed by separate primitives, and the Unicode option has to fit both. Done
// in one step, they are undone together, so no undo stops at a text whose encoding its style does
// not match.
TEST(UndoPrimitives, EncodingChangePairsTheTextAndTheStyle) {
    EditDoc doc;
    doc.Text("abc");
    RoundTrip(doc, [&] {
        doc.D().Do_ChangeText(0, Wide(u"abc"));
        doc.D().Do_StyleNo(0, 2);
        EXPECT_TRUE(doc.D().GetItem(0)->ItemOptions & dvioUnicodeText);
    });
}

// The default style (the paragraph's own) is a style to change from and
// back to; the Unicode option follows the style it stands for.
TEST(UndoPrimitives, StyleToAndFromTheParagraphsDefault) {
    struct Case {
        const char* what;
        int32_t from, to;
        int32_t paraDefault;  // the default text style of paragraph style 1
        bool unicode;         // the item's encoding, before and after
    };
    // In the last two cases the paragraph's default is style 2, a Unicode one, so dvsDefStyle
    // stands for a Unicode style and the option stays set both ways. With -1 the default is not
    // Unicode and the option stays clear.
    const Case cases[] = {
        {"from the default", dvsDefStyle, 1, -1, false},
        {"to the default", 1, dvsDefStyle, -1, false},
        {"from a Unicode default", dvsDefStyle, 3, 2, true},
        {"to a Unicode default", 3, dvsDefStyle, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditDoc doc;
        // Set before the item is added, so that dvsDefStyle already has its meaning when the style
        // is changed.
        doc.style.ParaStyles().Items(1).DefStyleNo = c.paraDefault;
        TCustomDVItemInfo* item = doc.Text(c.unicode ? Wide(u"abc") : "abc", 0, 1, c.unicode ? dvioUnicodeText : 0);
        // Written straight to the item, so the starting style is not part of any undo step.
        item->StyleNo = c.from;
        RoundTrip(doc, [&] {
            doc.D().Do_StyleNo(0, c.to);
            EXPECT_EQ(item->StyleNo, c.to);
            EXPECT_EQ((item->ItemOptions & dvioUnicodeText) != 0, c.unicode);
        });
        // The pointer is still good here because a style change works on the item in place and
        // does not replace it.
        EXPECT_EQ(item->StyleNo, c.from);
    }
}

// A label is not a text item, so its text style is reached through its own primitive; Do_StyleNo
// refuses items that are not text.
TEST(UndoPrimitives, AssociatedTextStyleOfALabel) {
    EditDoc doc;
    doc.Text("abc");
    auto label = std::make_unique<TDVLabelItemInfo>(&doc.D(), "label", 0);
    label->ItemOptions = dvioSameAsPrev;
    doc.D().InsertItemAt(1, "", std::move(label));
    RoundTrip(doc, [&] {
        doc.D().Do_AssociatedTextStyleNo(1, 1);
        EXPECT_EQ(doc.D().GetItem(1)->GetAssociatedTextStyleNo(), 1);
    });
}

// The size is read from the control itself, so the test sees that undo and redo resize the live
// control and do not merely restore a stored number.
TEST(UndoPrimitives, ResizeOfAControl) {
    EditDoc doc;
    doc.Text("abc");
    TDVControlItemInfo* ctl = doc.EditBox();
    doc.Format();
    auto size = [&] { return std::make_pair(ctl->Control->Width(), ctl->Control->Height()); };
    doc.Step();
    doc.D().Do_Resize(1, 120, false, 40);
    EXPECT_EQ(size(), std::make_pair(120, 40));
    doc.Undo().Undo(doc.D());
    // 80 by 22 is the size the control was created with.
    EXPECT_EQ(size(), std::make_pair(80, 22));
    doc.Redo().Redo(doc.D());
    EXPECT_EQ(size(), std::make_pair(120, 40));
    // A new step, so the count below covers just the second resize, which asks for the 120 by 40
    // the control already has.
    doc.Step();
    doc.D().Do_Resize(1, 120, false, 40);
    EXPECT_EQ(doc.Undo().Last()->Count(), 0) << "the same size records nothing";
}

TEST(UndoPrimitives, Checkpoints) {
    EditDoc doc;
    doc.Text("abc");
    doc.Text("def");
    RoundTrip(doc, [&] {
        auto cp = std::make_unique<TDVCPInfo>();
        cp->Name = "here";
        doc.D().Do_AddCP(1, std::move(cp));
        auto end = std::make_unique<TDVCPInfo>();
        end->Name = "end";
        end->Persistent = true;
        // Item number -1 stands for the end of the document, which can hold a checkpoint of its
        // own; the one on item 1 and this one make two.
        doc.D().Do_AddCP(-1, std::move(end));
        EXPECT_EQ(doc.D().CPCount(), 2);
    });
    // The first round trip ended with an undo, so both of its checkpoints are gone and item 0 gets
    // a fresh one to move.
    doc.D().AddItemCheckpoint(0, std::make_unique<TDVCPInfo>());
    doc.D().GetItem(0)->Checkpoint->Name = "moving";
    RoundTrip(doc, [&] {
        doc.D().Do_MoveCP(0, 1);
        ASSERT_NE(doc.D().ItemCheckpoint(1), nullptr);
        EXPECT_EQ(doc.D().ItemCheckpoint(1)->Name, "moving");
        // Moving leaves nothing behind on the item it came from.
        EXPECT_EQ(doc.D().ItemCheckpoint(0), nullptr);
    });
    doc.Step();
    // After the second undo "moving" is back on item 0, and neither item 1 nor the end has a
    // checkpoint. So adding to item 0 fails because it has one already, and both deletions fail
    // because there is none to delete.
    ExpectThrows([&] { doc.D().Do_AddCP(0, std::make_unique<TDVCPInfo>()); }, "Checkpoint error");
    ExpectThrows([&] { doc.D().Do_DeleteCP(1); }, "Checkpoint error");
    ExpectThrows([&] { doc.D().Do_DeleteCP(-1); }, "Checkpoint error");
}

// All calls share one document and one open step. Each must check its arguments before it touches
// anything, so the document is compared with the start after every call and the step must still be
// empty at the end.
TEST(UndoPrimitives, MismatchedArgumentsRaiseUndoErrorAndChangeNothing) {
    EditDoc doc;
    doc.Text("abc");                          // 0
    doc.Picture();                            // 1
    doc.UText(u"xy", 2, 0, dvioSameAsPrev);   // 2
    doc.Text("de", 0, 0, dvioSameAsPrev);     // 3
    doc.Format();
    doc.Step();
    const std::string start = Dump(doc.D());
    bool fr = false;
    // Three styles applied from item 2 would reach items 2, 3 and 4, but the last item is 3.
    TDVIntegerList three;
    for (int i = 0; i < 3; ++i) three.Add(0);
    TDVItemList one;
    one.push_back(TDVItemEntry{"x", std::make_unique<TDVTextItemInfo>(&doc.D())});
    // Valid items are 0 to 3. In "abc", offset 0 lies before the text because offsets start at 1,
    // and {2, 3} asks for three characters where two are left. The half character is a one-byte
    // string offered to the UTF-16 item 2. Joining at 3 has no second item, at 0 it meets the
    // picture, and at 2 two encodings.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"delete substring before the text", [&] { doc.D().Do_DeleteSubstring(0, 0, 1); }},
        {"delete substring after the end", [&] { doc.D().Do_DeleteSubstring(0, 5, -1); }},
        {"delete substring too long", [&] { doc.D().Do_DeleteSubstring(0, 2, 3); }},
        {"delete substring of a picture", [&] { doc.D().Do_DeleteSubstring(1, 1, 1); }},
        {"delete substring past the list", [&] { doc.D().Do_DeleteSubstring(4, 1, 1); }},
        {"insert substring into a picture", [&] { doc.D().Do_InsertSubstring(1, 1, "x"); }},
        {"insert substring past the text", [&] { doc.D().Do_InsertSubstring(0, 5, "x"); }},
        {"insert half a character", [&] { doc.D().Do_InsertSubstring(2, 1, "x"); }},
        {"insert substring at -1", [&] { doc.D().Do_InsertSubstring(-1, 1, "x"); }},
        {"change text of a picture", [&] { doc.D().Do_ChangeText(1, "x"); }},
        {"delete item past the list", [&] { doc.D().Do_DeleteItem(4, fr); }},
        {"delete items past the list", [&] { doc.D().Do_DeleteItems(2, 4, fr); }},
        {"delete items before the list", [&] { doc.D().Do_DeleteItems(-1, 1, fr); }},
        {"insert item past the list", [&] {
             std::string s;
             // With four items, 4 is the position that appends, so 5 is the first one past the
             // list.
             doc.D().Do_InsertItem(5, s, std::make_unique<TDVTextItemInfo>(&doc.D()), false, fr);
         }},
        {"insert items past the list", [&] { doc.D().Do_InsertItems(5, one, fr, false); }},
        {"paragraph range past the list", [&] { doc.D().Do_Para(2, 4, fr, 1); }},
        {"paragraph list past the list", [&] { doc.D().Do_ParaList(2, three, fr); }},
        {"style of a picture", [&] { doc.D().Do_StyleNo(1, 1); }},
        {"style out of the sheet", [&] { doc.D().Do_StyleNo(0, 99); }},
        {"new line past the list", [&] { doc.D().Do_NewLine(4, false, fr, 0); }},
        {"line break before the list", [&] { doc.D().Do_BR(-1, true, fr); }},
        {"page break past the list", [&] { doc.D().Do_PageBreak(4, true); }},
        {"tag past the list", [&] { doc.D().Do_Tag(4, TDVTag::FromInt(1), false); }},
        {"checkpoint at -2", [&] { doc.D().Do_AddCP(-2, std::make_unique<TDVCPInfo>()); }},
        {"move checkpoint past the list", [&] { doc.D().Do_MoveCP(0, 4); }},
        {"concate the last item", [&] { doc.D().Do_Concate(3); }},
        {"concate with a picture", [&] { doc.D().Do_Concate(0); }},
        {"concate two texts of different encodings", [&] { doc.D().Do_Concate(2); }},
        {"property of an item without properties", [&] {
             doc.D().Do_ModifyItemIntProperty(0, nullptr, nullptr, false, false, 1, "Width");
         }},
        {"resize a text item", [&] { doc.D().Do_Resize(0, 10, false, 10); }},
        {"associated style of a text", [&] { doc.D().Do_AssociatedTextStyleNo(0, 1); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        ExpectThrows(call, "Undo error");
        // Compared inside the loop so that a call that changes something before it raises is
        // reported under its own name.
        EXPECT_EQ(Dump(doc.D()), start);
    }
    EXPECT_EQ(doc.Undo().Last()->Count(), 0);
    // A failed insert must not take the items over: the list still holds its entry.
    EXPECT_EQ(one.size(), 1u);
}

TEST(UndoPrimitives, UnknownPropertyNameRaisesBeforeRecording) {
    EditDoc doc;
    doc.Text("abc");
    TPropItem* p = doc.Prop();
    doc.Step();
    ExpectThrows([&] { doc.D().Do_ModifyItemIntProperty(1, nullptr, nullptr, true, true, 1, "Depth"); },
                 "Undo error");
    // "Width" is valid and comes first, "Depth" is unknown. The names have to be checked as a
    // whole before any value is set, or the width would already be 99 when the error is raised.
    ExpectThrows([&] { doc.D().Do_ModifyItemIntProperties(1, nullptr, nullptr, true, true, {{"Width", 99}, {"Depth", 1}}); },
                 "Undo error");
    EXPECT_EQ(p->Width, 30);
    // The item was not even told that a change was about to begin, so there is nothing left open
    // after the error.
    EXPECT_EQ(p->Changing, 0);
    EXPECT_EQ(doc.Undo().Last()->Count(), 0);
}

// A data that notes the draw-item range each undo lays out again.
class TRangeData : public TDVEditDVData {
public:
    using TDVEditDVData::TDVEditDVData;
    struct Call {
        int first, last, added;
    };
    std::vector<Call> calls;
    // Notes the arguments and then lets the base class do the layout, so the dumps in the test
    // still compare real results.
    void ReformatTouched(int first, int last, int added) override {
        calls.push_back({first, last, added});
        TDVEditDVData::ReformatTouched(first, last, added);
    }
};

// Three records of one step touch items at different places. Undoing them has to merge their
// ranges and lay the result out once, instead of once for each record.
TEST(UndoPrimitives, UndoLaysOutTheRangeOfTheGroupWithTheItemsAdded) {
    EditDoc doc(400, [](TCustomDocView* v) -> std::unique_ptr<TDocViewDVData> {
        return std::make_unique<TRangeData>(v);
    });
    for (int i = 0; i < 6; ++i) doc.Text("para " + std::to_string(i));
    doc.Format();
    auto& d = static_cast<TRangeData&>(doc.D());
    const std::string start = Dump(d);
    doc.Step();
    bool fr = false;
    // Traced: deleting item 4 leaves paragraphs 0, 1, 2, 3, 5; inserting at 1 gives 0, x, 1, 2, 3,
    // 5; the substring then goes into item 2, which is now "para 1".
    d.Do_DeleteItem(4, fr);  // items 0-4
    std::string s = "x";
    auto item = std::make_unique<TDVTextItemInfo>(&d);
    d.Do_InsertItem(1, s, std::move(item), false, fr);
    d.Do_InsertSubstring(2, 1, "ab");
    const std::string end = Dump(d);
    doc.Undo().Undo(d);
    EXPECT_EQ(Dump(d), start);
    // Counted since the document was made, so it also shows that the primitives themselves asked
    // for no layout while recording.
    ASSERT_EQ(d.calls.size(), 1u);
    // Undoing takes the inserted item out (-1) and puts the deleted one back (+1).
    EXPECT_EQ(d.calls[0].added, 0);
    // The range is checked against the document after the undo: it begins at item 1, where the
    // insertion was, and not at item 0, which no record touched.
    EXPECT_EQ(d.calls[0].first, d.FindFirstDrawItemOfItem(1));
    EXPECT_GE(d.calls[0].last, d.ItemToLastDrawItem(4) - 1);
    doc.Redo().Redo(d);
    EXPECT_EQ(Dump(d), end);
    ASSERT_EQ(d.calls.size(), 2u);
    // Redo deletes one item and inserts one, so the count comes to 0 here as well.
    EXPECT_EQ(d.calls[1].added, 0);
}

// Undo has to cope with a document that has no items left to lay out, and redo with one that has
// no layout to start from.
TEST(UndoPrimitives, UndoingTheOnlyItemsLeavesAnEmptyFormattedDocument) {
    // Not formatted while empty: a format would give it an item.
    EditDoc doc;
    doc.Step();
    std::string s = "only";
    bool fr = false;
    // Position 0 equals the item count of an empty document, so this is an append.
    doc.D().Do_InsertItem(0, s, std::make_unique<TDVTextItemInfo>(&doc.D()), false, fr);
    // Gives the document draw lines, so that the undo has some to clear.
    doc.Format();
    doc.Undo().Undo(doc.D());
    EXPECT_EQ(doc.D().ItemListCount(), 0);
    EXPECT_EQ(doc.D().DrawLines.Count(), 0);
    doc.Redo().Redo(doc.D());
    EXPECT_EQ(doc.D().ItemListCount(), 1);
    // Redo lays out the returned item itself; the test calls no Format after it.
    EXPECT_GT(doc.D().DrawLines.Count(), 0);
}

}  // namespace
}  // namespace edittest
