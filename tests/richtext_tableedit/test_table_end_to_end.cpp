// A person editing a table with the mouse and the keyboard, the events sent
// as the toolkit delivers them: typing a row with Tab between the cells,
// dragging a column border, selecting a block by dragging and merging it,
// a new row selected and coloured. Every step undoes back to the first
// bytes. With QUORVA_TEST_OUT set the result is written as a picture, RTF
// and DVF.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "PngWriter.h"
#include "TableEditFixture.h"
#include "platform/ui/UiTesting.h"
#include "richtext/edit/DVTableEdit.h"

namespace {

using namespace richtext;
using namespace platform;
using editortest::SettleEvents;

constexpr int kColWidth = 100;

struct TableOnScreen : tableedit::TableEditor {
    TableOnScreen() : TableEditor(4, 4, 640, 480) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                Put(r, c, "");
                t->GetCell(r, c)->BestWidth = kColWidth;
            }
        ed->Format();
        ed->SetFocus();
        SettleEvents();
    }
    const TDVTableItemFormattingInfo& F() { return t->FormattingInfo(); }
    // A table point in the editor's client coordinates.
    int X(int x) {
        int left = 0, top = 0;
        D().ItemDocumentPosition(D().IndexOfItem(t), left, top);
        return left + x - D().GetHorzScrollOffset();
    }
    int Y(int y) {
        int left = 0, top = 0;
        D().ItemDocumentPosition(D().IndexOfItem(t), left, top);
        return top + y - D().GetVertScrollOffset();
    }
    void Mouse(TToolkitMouse kind, int x, int y, TShiftState shift = 0) {
        SendToolkitMouse(*ed, kind, TMouseButton::mbLeft, X(x), Y(y), shift);
    }
    int CellX(int c) { return F().ColStarts[c] + F().ColWidths[c] / 2; }
    int CellY(int r) { return F().RowStarts[r] + F().RowHeights[r] / 2; }
    // Keys go to the widget with the focus: the cell's editor while one is open.
    void Type(const std::string& word) {
        for (char ch : word)
            SendToolkitKey(*ed, std::toupper(static_cast<unsigned char>(ch)), std::string(1, ch));
    }
    void Tab() {
        SendToolkitKey(*ed, kToolkitKeyTab, "\t");
        SettleEvents();
    }
    std::string Text(int r, int c) { return tableedit::CellText(*t, r, c); }
    std::string Rtf() {
        TMemoryStream ms;
        EXPECT_TRUE(ed->WriteRTF(ms, false));
        return ms.AsString();
    }
};

void WriteFile(const std::string& name, const std::string& bytes) {
    TFileStream out(testsupport::TestOutputPath(name), TFileMode::fmCreate);
    out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

}  // namespace

TEST(TableEditEndToEnd, TypingResizingMergingInsertingAndUndoingAll) {
    TableOnScreen e;
    const std::string first = e.Dvf();

    // A click in the first cell opens its editor; Tab walks the row.
    e.Mouse(TToolkitMouse::Press, e.CellX(0), e.CellY(0));
    e.Mouse(TToolkitMouse::Release, e.CellX(0), e.CellY(0));
    SettleEvents();
    ASSERT_NE(e.t->InplaceEditor(), nullptr);
    const std::vector<std::string> words = {"uno", "dos", "tres", "cuatro"};
    for (size_t c = 0; c < words.size(); ++c) {
        if (c > 0) e.Tab();
        ASSERT_NE(e.t->InplaceEditor(), nullptr);
        ASSERT_EQ(e.t->InplaceEditor()->Col, static_cast<int>(c));
        e.Type(words[c]);
    }
    for (size_t c = 0; c < words.size(); ++c) EXPECT_EQ(e.Text(0, static_cast<int>(c)), words[c]);
    EXPECT_NE(e.Dvf().find("cuatro"), std::string::npos) << "written while the last cell is edited";

    // The border between the first two columns dragged 40 pixels right.
    const int start1 = e.F().ColStarts[1], start2 = e.F().ColStarts[2];
    const int border = start1 - 1, y = e.CellY(2);
    e.Mouse(TToolkitMouse::Press, border, y);
    e.Mouse(TToolkitMouse::Move, border + 20, y, ssLeft);
    e.Mouse(TToolkitMouse::Move, border + 40, y, ssLeft);
    e.Mouse(TToolkitMouse::Release, border + 40, y);
    SettleEvents();
    EXPECT_EQ(e.t->InplaceEditor(), nullptr) << "the resize closed the editor";
    EXPECT_EQ(e.F().ColStarts[1], start1 + 40);
    EXPECT_EQ(e.F().ColStarts[2], start2) << "the next column gave the width";
    EXPECT_EQ(e.Text(0, 3), "cuatro");

    // Dragged from (1, 1) to (2, 2): the block is selected, then merged.
    e.Mouse(TToolkitMouse::Press, e.CellX(1), e.CellY(1));
    e.Mouse(TToolkitMouse::Move, e.CellX(1) + 3, e.CellY(1), ssLeft);
    e.Mouse(TToolkitMouse::Move, e.CellX(2), e.CellY(2), ssLeft);
    e.Mouse(TToolkitMouse::Release, e.CellX(2), e.CellY(2));
    SettleEvents();
    EXPECT_EQ(e.t->InplaceEditor(), nullptr);
    int top = -1, left = -1, rows = 0, cols = 0;
    ASSERT_TRUE(e.t->GetNormalizedSelectionBounds(top, left, rows, cols));
    EXPECT_EQ(std::vector<int>({top, left, rows, cols}), std::vector<int>({1, 1, 2, 2}));
    ASSERT_TRUE(e.t->MergeCells(top, left, cols, rows));
    EXPECT_EQ(e.t->GetCell(1, 1)->RowSpan, 2);
    EXPECT_EQ(e.t->GetCell(1, 1)->ColSpan, 2);
    EXPECT_EQ(e.Fault(), "");

    // A row appended like the last one, selected, its cells coloured.
    e.t->InsertRows(4, 1, 3, true);
    ASSERT_EQ(e.t->RowCount(), 5);
    std::vector<int> selRows, selCols;
    e.t->GetSelectedCells(selRows, selCols);
    ASSERT_EQ(selRows, std::vector<int>(4, 4));
    for (size_t i = 0; i < selRows.size(); ++i)
        ASSERT_TRUE(e.t->ChangeCellIntProperty(selRows[i], selCols[i], "Color", clYellow));
    e.ed->Format();
    EXPECT_EQ(e.Fault(), "");
    for (int c = 0; c < 4; ++c) EXPECT_EQ(e.t->GetCell(4, c)->Color, clYellow);

    const std::string last = e.Dvf();
    if (std::getenv("QUORVA_TEST_OUT") != nullptr) {
        // The coloured row shows without the selection over it.
        e.t->DeselectCells();
        e.D().Invalidate();
        SettleEvents();
        TBitmap shot = e.ed->ClientSnapshot();
        EXPECT_TRUE(testsupport::WritePng(shot, testsupport::TestOutputPath("table_edit.png")));
        WriteFile("table_edit.rtf", e.Rtf());
        WriteFile("table_edit.dvf", last);
    }

    // Back to the start, step by step, and forward again.
    ASSERT_GT(e.Steps(), 0);
    while (e.Steps() > 0) {
        e.ed->Undo();
        ASSERT_EQ(e.Fault(), "");
    }
    EXPECT_EQ(e.Dvf(), first);
    while (e.RedoSteps() > 0) e.ed->Redo();
    EXPECT_EQ(e.Dvf(), last);
}
