// Partial selection, the item edited in place, the background bracket and
// the event hooks a nested document passes to the document that shows it.
#include "ItemsTestSupport.h"
#include "richtext/model/DVBack.h"

using namespace itemstest;

namespace {

// The outermost document, answering events as a view would.
struct Outer : TDVCanvasFormattedData {
    using TDVCanvasFormattedData::TDVCanvasFormattedData;
    // One counter per event, so a test can see that a call arrived, and how often.
    int selects = 0, rightClicks = 0, dblClicks = 0, copies = 0;
    std::string lastWord;
    // Played by the test to imitate a control that is being destroyed.
    bool destroying = false;
    bool HasOnDVRightClick() override { return true; }
    void DoDVRightClick(const std::string& w, int, int, int) override {
        ++rightClicks;
        lastWord = w;
    }
    bool HasOnDVDblClick() override { return true; }
    void DoDVDblClick(const std::string& w, int) override {
        ++dblClicks;
        lastWord = w;
    }
    void DoSelect() override { ++selects; }
    // The answers differ from those of a document on its own, so a nested document returning them
    // must have asked this one.
    TCPEventKind GetCPEventKind() override { return TCPEventKind::cpeWhenVisible; }
    bool CanStartDrag() override { return true; }
    bool HasOnCopy() override { return true; }
    void DoCopy() override { ++copies; }
    bool IsControlDestroying() override { return destroying; }
};

// A document inside it (a cell's, a note's).
struct Nested : TDVCanvasFormattedData {
    // Keeps a plain pointer without owning it, so the outer document has to outlive the nested
    // one.
    Nested(TDVStyle* style, TCustomDVData* outer) : TDVCanvasFormattedData(style), outer_(outer) {}
    // Naming another document here is what makes the inherited hooks pass their calls on.
    TCustomDVData* GetOutermostData() override { return outer_; }
    TCustomDVData* GetTopData() override { return outer_; }

private:
    TCustomDVData* outer_;
};

TEST(ItemsHooks, NestedDocumentsAskTheOutermost) {
    Doc doc(400);
    Outer outer(&doc.style);
    Nested nested(&doc.style, &outer);
    EXPECT_TRUE(nested.HasOnDVRightClick());
    nested.DoDVRightClick("word", 0, 1, 2);
    EXPECT_EQ(outer.rightClicks, 1);
    EXPECT_EQ(outer.lastWord, "word");
    EXPECT_TRUE(nested.HasOnDVDblClick());
    nested.DoDVDblClick("other", 0);
    EXPECT_EQ(outer.dblClicks, 1);
    EXPECT_EQ(outer.lastWord, "other");
    nested.DoSelect();
    EXPECT_EQ(outer.selects, 1);
    EXPECT_EQ(nested.GetCPEventKind(), TCPEventKind::cpeWhenVisible);
    EXPECT_TRUE(nested.CanStartDrag());
    // Its counterpart CanStartDrag is answered by the outer document, but no drag has been
    // started, so this stays false.
    EXPECT_FALSE(nested.IsDragging());
    EXPECT_TRUE(nested.HasOnCopy());
    nested.DoCopy();
    EXPECT_EQ(outer.copies, 1);
    // The hooks the view answers itself have quiet defaults.
    EXPECT_FALSE(nested.HasOnJump());
    EXPECT_FALSE(nested.HasOnDVMouseUp());
    EXPECT_EQ(nested.GetControlCursor(), 0);
}

// The root has no document above it, so the queries give their neutral answers.
TEST(ItemsHooks, ARootAlonePassesNothingOn) {
    Doc doc(400);
    TDVCanvasFormattedData& root = *doc.data;
    EXPECT_FALSE(root.HasOnDVRightClick());
    EXPECT_FALSE(root.HasOnDVDblClick());
    EXPECT_FALSE(root.HasOnCopy());
    EXPECT_FALSE(root.CanStartDrag());
    EXPECT_EQ(root.GetCPEventKind(), TCPEventKind::cpeNone);
    // These calls have no result to check; the point is that they return with nobody to pass the
    // event to.
    root.DoSelect();
    root.DoCopy();
    root.DoDVRightClick("w", 0, 0, 0);
}

// At most one item holds a partial selection, so choosing another one first clears the old one.
TEST(ItemsHooks, PartialSelectionMovesFromItemToItem) {
    Doc doc(400);
    Outer outer(&doc.style);
    outer.AreaWidth = 400;
    outer.AddTextItem("a", 0, TDVTag{}, 0);
    auto a = std::make_unique<ScriptedItem>(&outer);
    auto b = std::make_unique<ScriptedItem>(&outer);
    // Plain pointers are kept because AddItem takes over ownership of both items.
    ScriptedItem* first = a.get();
    ScriptedItem* second = b.get();
    outer.AddItem("", std::move(a));
    outer.AddItem("", std::move(b));

    outer.SetPartialSelectedItem(first);
    EXPECT_EQ(outer.PartialSelectedItem, first);
    EXPECT_EQ(outer.selects, 2);  // the deselection's redraw, then the new selection
    outer.SetPartialSelectedItem(first);  // the same item: nothing
    EXPECT_EQ(outer.selects, 2);
    EXPECT_EQ(first->clearSelectionCalls, 0);

    outer.SetPartialSelectedItem(second);
    // The item that loses the selection is told once, before the new one takes its place.
    EXPECT_EQ(first->clearSelectionCalls, 1);
    EXPECT_EQ(outer.PartialSelectedItem, second);

    // The argument names the item to spare; nullptr spares none.
    outer.UnselectPartialItem(second);  // kept for the same item
    EXPECT_EQ(outer.PartialSelectedItem, second);
    outer.UnselectPartialItem(nullptr);
    EXPECT_EQ(second->clearSelectionCalls, 1);
    EXPECT_EQ(outer.PartialSelectedItem, nullptr);
}

// Three calls differ in one condition each: the item is the chosen one, the control is going, and
// neither. Just the last sets dvfsChosenReleased.
TEST(ItemsHooks, TheItemEditedInPlaceIsReleasedUnlessTheControlGoes) {
    Doc doc(400);
    Outer outer(&doc.style);
    auto a = std::make_unique<ScriptedItem>(&outer);
    ScriptedItem* cell = a.get();
    outer.AddItem("", std::move(a));
    outer.ChosenItem = cell;
    outer.UnselectPartialItem(cell);
    EXPECT_FALSE(outer.HasState(dvfsChosenReleased));
    outer.destroying = true;
    // The item is not spared here, so it is the destroying flag alone that holds back the release.
    outer.UnselectPartialItem(nullptr);
    EXPECT_FALSE(outer.HasState(dvfsChosenReleased));
    outer.destroying = false;
    outer.UnselectPartialItem(nullptr);
    EXPECT_TRUE(outer.HasState(dvfsChosenReleased));
}

TEST(ItemsHooks, BackgroundUpdateAndFormattingStates) {
    Doc doc(400);
    TDVBackground back;
    doc.data->UpdateBackgroundPalette(&back);
    // The updating flag is set for the duration of the call and must be down again afterwards.
    EXPECT_FALSE(doc.data->IsBackgroundPaletteUpdating());
    doc.data->SetFormattingState();
    EXPECT_TRUE(doc.data->HasState(dvfsFormatting));
    doc.Text("text");
    doc.Format();  // a layout asked for while one runs returns at once
    // The text was added, yet there are no draw items, because the layout did not run.
    EXPECT_EQ(doc.Count(), 0);
    // Without clearing the state each later Format would return early as well; after it the same
    // call lays out the one line.
    doc.data->ClearFormattingState();
    doc.Format();
    EXPECT_EQ(doc.Count(), 1);
}

}  // namespace
