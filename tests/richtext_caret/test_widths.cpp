// The text width of an editor's document as edits at the caret change its
// widest paragraphs: a document wider than its view (a picture wider than
// it, a paragraph that does not wrap) is laid out in full only when the text
// width or wrap width a full format would take changes; otherwise only the
// edited paragraphs are laid out again. Either way the layout is a fresh
// full format's.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EditDocs.h"

namespace {

using namespace edittest;

// An editor's data that counts the layouts of the whole document.
class WdCountingData : public TDVEditDVData {
public:
    using TDVEditDVData::TDVEditDVData;
    int fullFormats = 0;
    void NotifyFormatted(int firstItemNo, int lastItemNo, bool partial) override {
        if (!partial) ++fullFormats;
        TDVEditDVData::NotifyFormatted(firstItemNo, lastItemNo, partial);
    }
};

std::unique_ptr<TDocViewDVData> WdMakeData(TCustomDocView* v) { return std::make_unique<WdCountingData>(v); }

const std::string kWdWord(120, 'W');  // wider than the view in Arial 10
constexpr int kWdNoWrapPara = 3;
constexpr int kWdFillers = 40;
constexpr int kWdPictureWidth = 900;

// Paragraphs: item 0 "short", then the two equally wide ones, then
// fillers. pictures: "a " and a picture wider than the view (a text
// paragraph wraps at any width), the same with "b "; else "a WWW…" and
// "b WWW…" in a paragraph style that does not wrap.
struct WdDoc {
    EditDoc doc{400, WdMakeData};
    explicit WdDoc(bool pictures) {
        TParaInfo& noWrap = doc.style.ParaStyles().Add();
        noWrap.Options |= dvpaoNoWrap;
        doc.Text("short");
        if (pictures) {
            doc.Text("a ");
            doc.Picture(kWdPictureWidth, 20);
            doc.Text("b ");
            doc.Picture(kWdPictureWidth, 20);
        } else {
            doc.Text("a " + kWdWord, 0, kWdNoWrapPara);
            doc.Text("b " + kWdWord, 0, kWdNoWrapPara);
        }
        for (int i = 0; i < kWdFillers; ++i) doc.Text("filler paragraph " + std::to_string(i));
        doc.Format();
    }
    WdCountingData& D() { return static_cast<WdCountingData&>(doc.D()); }
};

// The first or last picture's item.
int WdPicture(TDVEditDVData& d, bool last) {
    int found = -1;
    for (int i = 0; i < d.ItemListCount(); ++i)
        if (d.GetItem(i)->StyleNo == dvsPicture) {
            found = i;
            if (!last) break;
        }
    return found;
}

// The editor's insertion bracket around typing, and the other keys.
void WdType(TDVEditDVData& d, char16_t c) {
    if (!d.CanChange()) return;
    d.BeginUndoSequence(TDVEditDVData::kUndoKindInsert, true);
    if (d.DeleteSelection()) d.TypeText(std::u16string_view(&c, 1));
    d.Change(true);
}
void WdBackspace(TDVEditDVData& d) {
    d.BackspaceAtCaret(false, false, false);
    d.Change(true);
}
void WdEnter(TDVEditDVData& d) {
    d.InsertParaBreak(false);
    d.Change(true);
}

struct WdStep {
    const char* name;
    std::function<void(TDVEditDVData&)> op;
    bool textWidthChanges;  // and so a full format is due
};

// Runs the steps in order, then undoes them all; after each the layout,
// text width and wrap width are those of a fresh full format, the widest
// width the layout keeps is the document's measured one, and a full format
// ran exactly where the text width changed.
void WdRun(bool pictures, const std::vector<WdStep>& steps) {
    WdDoc w(pictures);
    WdCountingData& d = w.D();
    const int startWidth = d.TextWidth;
    ASSERT_GT(startWidth, d.GetAreaWidth() - d.GetLeftMargin() - d.GetRightMargin())
        << "the document is wider than its view";
    ASSERT_TRUE(d.KeepsParaMinWidths());
    const std::string start = Dump(d);
    auto check = [&](const char* name, bool full, int widthBefore) {
        SCOPED_TRACE(name);
        EXPECT_EQ(d.fullFormats, full ? 1 : 0);
        EXPECT_EQ(d.TextWidth != widthBefore, full);
        const std::string layout = Layout(d);
        const int text = d.TextWidth, wrap = d.WrapWidth;
        EXPECT_EQ(d.KeptDocMinWidth(), d.GetDocumentMinWidth(0, nullptr, d.GetFormatCanvas()));
        const int caretItem = d.CaretItemNo(), caretOffs = d.CaretOffsInItem();
        d.Format();
        EXPECT_EQ(layout, Layout(d)) << "the partial layout is a full one";
        EXPECT_EQ(text, d.TextWidth);
        EXPECT_EQ(wrap, d.WrapWidth);
        d.SetCaretAt(caretItem, caretOffs);
    };
    for (const WdStep& s : steps) {
        const int before = d.TextWidth;
        d.fullFormats = 0;
        s.op(d);
        check(s.name, s.textWidthChanges, before);
    }
    // Undone step by step (a Backspace may take back a typed character
    // within its step): each lays out in full exactly when the width changes.
    for (int k = 0; d.UndoList().Count() > 0 && k < 50; ++k) {
        const int before = d.TextWidth;
        d.fullFormats = 0;
        d.UndoList().Undo(d);
        const std::string name = "undo " + std::to_string(k);
        check(name.c_str(), d.TextWidth != before, before);
    }
    EXPECT_EQ(Dump(d), start);
    EXPECT_EQ(d.TextWidth, startWidth);
}

// The caret at an item's end.
void WdAtEnd(TDVEditDVData& d, int itemNo) { d.SetCaretAt(itemNo, d.ItemLength(itemNo) + 1); }

TEST(DocumentWidth, EditsBesideWidePicturesFormatInFullOnlyWhenTheTextWidthChanges) {
    WdRun(true, {
        {"typing in the widest paragraph beside its picture",
         [](TDVEditDVData& d) { d.SetCaretAt(1, 2); WdType(d, u'z'); }, false},
        {"typing in a narrow paragraph", [](TDVEditDVData& d) { WdAtEnd(d, 0); WdType(d, u'q'); }, false},
        {"Enter before a picture: its paragraph is as wide",
         [](TDVEditDVData& d) { d.SetCaretAt(WdPicture(d, false), 0); WdEnter(d); }, false},
        {"Enter in a filler", [](TDVEditDVData& d) { d.SetCaretAt(10, 4); WdEnter(d); }, false},
        {"one of the two pictures goes",
         [](TDVEditDVData& d) { d.SetCaretAt(WdPicture(d, false), 1); WdBackspace(d); }, false},
        {"the other goes", [](TDVEditDVData& d) { d.SetCaretAt(WdPicture(d, true), 1); WdBackspace(d); }, true},
    });
}

TEST(DocumentWidth, EditsInAWideNoWrapDocumentFormatInFullOnlyWhenTheTextWidthChanges) {
    WdRun(false, {
        {"typing in a narrow paragraph", [](TDVEditDVData& d) { WdAtEnd(d, 0); WdType(d, u'q'); }, false},
        {"Enter in a filler", [](TDVEditDVData& d) { d.SetCaretAt(5, 4); WdEnter(d); }, false},
        {"one of the two shrinks", [](TDVEditDVData& d) { WdAtEnd(d, 1); WdBackspace(d); }, false},
        {"typing it back to the other's width", [](TDVEditDVData& d) { WdAtEnd(d, 1); WdType(d, u'W'); }, false},
        {"it grows past", [](TDVEditDVData& d) { d.SetCaretAt(1, 1); WdType(d, u'W'); }, true},
        {"Enter splits it: the other is the widest", [](TDVEditDVData& d) { d.SetCaretAt(1, 30); WdEnter(d); },
         true},
        {"the widest left shrinks", [](TDVEditDVData& d) { WdAtEnd(d, 3); WdBackspace(d); },
         true},
    });
}

}  // namespace
