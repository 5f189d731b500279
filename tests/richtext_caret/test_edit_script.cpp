// An editor's document in a view edited by a script as a user would: a
// paragraph typed, three Enters in a numbered list, a picture in the middle
// of a word, Backspace over a paragraph start and a selection deleted. Each
// edit is one undo step; everything undone gives the starting document and
// everything redone the final one, laid out each time as a full format
// would; the view shows the caret inverted at its rectangle.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "BeepCounter.h"
#include "EditDocs.h"
#include "PngWriter.h"
#include "platform/ui/ExtCtrls.h"

// A namespace of its own: the test sources of this folder build as one.
namespace editscript {

using namespace edittest;

using testsupport::BeepCounter;

// The texts of the items: "|" between items of a line, "/" before a
// paragraph; "#" a list marker, "[]" another item.
std::string Texts(TDVEditDVData& d) {
    std::string s;
    for (int i = 0; i < d.ItemListCount(); ++i) {
        TCustomDVItemInfo* it = d.GetItem(i);
        if (i > 0) s += it->StartsParagraph() ? "/" : "|";
        if (it->StyleNo == dvsListMarker) s += "#";
        else if (it->StyleNo < 0) s += "[]";
        else s += d.GetItemRawText(i);
    }
    return s;
}

// What every moment of the script keeps: the caret on a stop of its line
// and the partial layouts equal to a full one.
void ExpectSound(TDVEditDVData& d) {
    ASSERT_TRUE(d.HasCaret());
    EXPECT_LT(d.CaretOffs, d.CharEnds.Count());
    const std::string layout = Layout(d);
    EXPECT_EQ(layout, FullLayout(d));
}

platform::TColor At(platform::TBitmap& bmp, int x, int y) { return bmp.Canvas().Pixels(x, y); }

TEST(EditScript, TypedListedPicturedJoinedAndDeletedThenUndoneAndRedone) {
    platform::SetCaretFlashTime(0);
    EditDoc doc(360);
    doc.Text("Shopping");
    doc.Marker();
    doc.Text("bread", 0, 0, dvioSameAsPrev);
    doc.Text("Remember the milk");
    doc.form.Show();
    doc.view->SetFocus();
    doc.Format();
    TDVEditDVData& d = doc.D();
    d.SetCaretAt(0, 1);
    BeepCounter sound;
    const std::string start = Dump(d);

    // One edit as the editor runs it: inside the insertion bracket, a
    // selection deleted first; one step per edit.
    auto edit = [&](const std::function<void()>& op) {
        const int before = d.UndoList().Count();
        ASSERT_TRUE(d.CanChange());
        d.BeginUndoSequence(TDVEditDVData::kUndoKindInsert, true);
        d.SetUndoGroupMode(true);
        if (d.DeleteSelection()) op();
        d.SetUndoGroupMode(false);
        d.UndoList().RemoveEmptyLast();
        d.Change(true);
        d.UndoDest = dvudNowhere;  // the step is closed
        EXPECT_EQ(d.UndoList().Count(), before + 1);
        ExpectSound(d);
    };
    std::vector<std::string> dumps{start};

    // A paragraph typed after the last one, key by key: one typing step.
    d.SetCaretAt(3, 18);
    edit([&] { d.InsertParaBreak(false); });
    dumps.push_back(Dump(d));
    for (char16_t c : std::u16string(u"Eggs, a dozen")) ASSERT_TRUE(d.TypeText(std::u16string_view(&c, 1)));
    ExpectSound(d);
    EXPECT_EQ(d.UndoList().Count(), 2) << "typing coalesced";
    dumps.push_back(Dump(d));
    EXPECT_EQ(Texts(d), "Shopping/#|bread/Remember the milk/Eggs, a dozen");

    // Three Enters at the end of the list item: a new item; then on the
    // empty item the marker goes and an empty paragraph follows it; then
    // one empty paragraph more.
    d.SetCaretAt(2, 6);
    const std::vector<std::string> listed = {
        "Shopping/#|bread/#|/Remember the milk/Eggs, a dozen",
        "Shopping/#|bread///Remember the milk/Eggs, a dozen",
        "Shopping/#|bread////Remember the milk/Eggs, a dozen",
    };
    for (const std::string& expected : listed) {
        edit([&] { d.InsertParaBreak(false); });
        EXPECT_EQ(Texts(d), expected);
        dumps.push_back(Dump(d));
    }
    ASSERT_EQ(d.CaretItemNo(), 5);

    // A picture in the middle of "milk".
    const int milk = 6;
    ASSERT_EQ(d.GetItemRawText(milk), "Remember the milk");
    d.SetCaretAt(milk, 16);
    edit([&] {
        auto pic = std::make_unique<TDVGraphicItemInfo>(&d, std::make_unique<platform::TBitmap>(24, 14), 0);
        pic->StyleNo = dvsPicture;
        std::string name = "cart";
        EXPECT_TRUE(d.InsertItemAtCaret(std::move(pic), name, false, false));
    });
    EXPECT_EQ(Texts(d), "Shopping/#|bread////Remember the mi|[]|lk/Eggs, a dozen");
    EXPECT_EQ(d.CaretItemNo(), milk + 1);
    dumps.push_back(Dump(d));

    // Backspace at the start of "Remember": it joins the empty paragraph
    // before it.
    d.SetCaretAt(milk, 1);
    edit([&] { EXPECT_TRUE(d.BackspaceAtCaret(false, false, false)); });
    EXPECT_EQ(Texts(d), "Shopping/#|bread///Remember the mi|[]|lk/Eggs, a dozen");
    EXPECT_EQ(d.CaretItemNo(), milk - 1);
    EXPECT_EQ(d.CaretOffsInItem(), 1);
    dumps.push_back(Dump(d));

    // A selection from inside "Remember" to inside "Eggs" deleted.
    d.SelectRange(5, 4, 8, 5);
    edit([] {});
    EXPECT_EQ(Texts(d), "Shopping/#|bread///Rem, a dozen");
    EXPECT_EQ(d.CaretItemNo(), 5);
    EXPECT_EQ(d.CaretOffsInItem(), 4);
    dumps.push_back(Dump(d));
    const std::string final = Dump(d);
    EXPECT_EQ(sound.beeps, 0);

    // The view shows the caret inverted at its rectangle.
    ASSERT_TRUE(doc.view->CaretShown());
    EXPECT_EQ(doc.view->CaretBounds(), d.CaretRect);
    platform::TBitmap shot = doc.view->ClientSnapshot();
    testsupport::WritePng(shot, testsupport::TestOutputPath("caret_edit.png"));
    doc.view->HideCaret();
    platform::TBitmap plain = doc.view->ClientSnapshot();
    for (int y = d.CaretRect.Top; y < d.CaretRect.Bottom; ++y)
        EXPECT_EQ(At(shot, d.CaretRect.Left, y), At(plain, d.CaretRect.Left, y) ^ 0xFFFFFF) << y;
    EXPECT_EQ(At(shot, d.CaretRect.Right + 2, d.CaretRect.Bottom + 2),
              At(plain, d.CaretRect.Right + 2, d.CaretRect.Bottom + 2));
    doc.view->ShowCaret();

    // Everything undone, step by step back through the dumps (typing goes
    // a character per call, its step when the last one went); then redone.
    const int steps = d.UndoList().Count();
    ASSERT_EQ(steps, static_cast<int>(dumps.size()) - 1);
    auto replay = [&](TDVUndoList& list, bool redo) {
        const int count = list.Count();
        for (int guard = 0; list.Count() == count && guard < 100; ++guard) {
            if (redo) list.Redo(d);
            else list.Undo(d);
        }
    };
    for (int k = steps - 1; k >= 0; --k) {
        replay(d.UndoList(), false);
        EXPECT_EQ(Dump(d), dumps[static_cast<size_t>(k)]) << "undo to " << k;
        ExpectSound(d);
    }
    EXPECT_EQ(Dump(d), start);
    EXPECT_EQ(d.UndoList().Count(), 0);
    EXPECT_EQ(d.RedoList().Count(), steps);
    for (int k = 1; k <= steps; ++k) {
        replay(d.RedoList(), true);
        EXPECT_EQ(Dump(d), dumps[static_cast<size_t>(k)]) << "redo to " << k;
        ExpectSound(d);
    }
    EXPECT_EQ(Dump(d), final);
    EXPECT_EQ(d.UndoList().Count(), steps);
    EXPECT_EQ(d.RedoList().Count(), 0);
    // And undone once more: the redone steps are undo steps again.
    while (d.UndoList().Count() > 0) replay(d.UndoList(), false);
    EXPECT_EQ(Dump(d), start);
    platform::SetCaretFlashTime(-1);
}

}  // namespace editscript
