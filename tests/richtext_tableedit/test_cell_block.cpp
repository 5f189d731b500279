// Blocks of selected cells in a focused editor, events sent as the toolkit
// delivers them: letters typed over a block go into its first cell (a
// dragged block, one left after a press on a border line, one whose first
// slot a merged cell covers), a merged cell reaching into a block is
// selected, drawn, copied and cleared with it, and a block over a long
// table with merged cells typed over with keys held down.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TableEditFixture.h"
#include "platform/ui/UiTesting.h"
#include "richtext/edit/DVTableEdit.h"

using namespace tableedit;
using editortest::SettleEvents;
using platform::SendToolkitKey;
using platform::SendToolkitMouse;
using platform::TColor;
using platform::TMouseButton;
using platform::TToolkitMouse;

namespace {

constexpr TColor kSel = 0x3C8CF0;  // an orange no other part of the picture has

struct BlockEditor : TableEditor {
    BlockEditor(int rows, int cols, int width = 500, int height = 400) : TableEditor(rows, cols, width, height) {
        style.SelColor = style.InactiveSelColor = kSel;
        ed->SetFocus();
        SettleEvents();
    }
    int TableItem() { return D().IndexOfItem(t); }
    // A table point in the editor's client coordinates.
    int X(int x) {
        int left = 0, top = 0;
        D().ItemDocumentPosition(TableItem(), left, top);
        return left + x - D().GetHorzScrollOffset();
    }
    int Y(int y) {
        int left = 0, top = 0;
        D().ItemDocumentPosition(TableItem(), left, top);
        return top + y - D().GetVertScrollOffset();
    }
    void Mouse(TToolkitMouse kind, int x, int y, platform::TShiftState shift = 0) {
        SendToolkitMouse(*ed, kind, TMouseButton::mbLeft, X(x), Y(y), shift);
    }
    // The middle of the box of the cell at (r, c) (its own slot).
    int CellX(int r, int c) { return t->GetCell(r, c)->Left + t->GetCell(r, c)->Width / 2; }
    int CellY(int r, int c) { return t->GetCell(r, c)->Top + t->GetCell(r, c)->Height / 2; }
    // The button pressed in cell `from` and released in cell `to`.
    void DragCells(int r1, int c1, int r2, int c2) {
        Mouse(TToolkitMouse::Press, CellX(r1, c1), CellY(r1, c1));
        Mouse(TToolkitMouse::Move, (CellX(r1, c1) + CellX(r2, c2)) / 2, (CellY(r1, c1) + CellY(r2, c2)) / 2,
              platform::ssLeft);
        Mouse(TToolkitMouse::Move, CellX(r2, c2), CellY(r2, c2), platform::ssLeft);
        Mouse(TToolkitMouse::Release, CellX(r2, c2), CellY(r2, c2));
        SettleEvents();
    }
    void Type(const std::string& text) {
        for (char ch : text) SendToolkitKey(*ed, std::toupper(static_cast<unsigned char>(ch)), std::string(1, ch));
        SettleEvents();
    }
    std::string Block() {
        int top = -1, left = -1, rows = 0, cols = 0;
        if ((t->State & TDVTableItemInfo::kStateCellsSelected) == 0 ||
            !t->GetNormalizedSelectionBounds(top, left, rows, cols))
            return "none";
        return std::to_string(top) + "," + std::to_string(left) + "-" + std::to_string(top + rows - 1) + "," +
               std::to_string(left + cols - 1);
    }
    // Every cell's text, row by row ("|" after each cell, "/" after each row).
    std::string Cells() {
        std::string s;
        for (int r = 0; r < t->RowCount(); ++r) {
            for (int c = 0; c < t->ColCount(); ++c)
                if (t->GetCell(r, c) != nullptr) s += CellText(*t, r, c) + "|";
            s += "/";
        }
        return s;
    }
    std::string EditedCell() {
        int r = -1, c = -1;
        if (!t->GetEditedCell(r, c)) return "closed";
        return std::to_string(r) + "," + std::to_string(c);
    }
};

}  // namespace

TEST(CellBlockTyping, LettersTypedOverABlockGoIntoItsFirstCell) {
    enum Before { Nothing, BorderPress, BorderDrag };
    const struct {
        const char* name;
        int r1, c1, r2, c2;
        Before before;
    } cases[] = {
        {"dragged down and right", 0, 0, 1, 1, Nothing},
        {"dragged up and left", 1, 1, 0, 0, Nothing},
        {"dragged from the right", 0, 2, 1, 1, Nothing},
        {"after a press on a border line", 0, 0, 1, 1, BorderPress},
        {"after a border dragged to where it was", 0, 0, 1, 1, BorderDrag},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        BlockEditor f(3, 3);
        f.DragCells(k.r1, k.c1, k.r2, k.c2);
        const int top = std::min(k.r1, k.r2), left = std::min(k.c1, k.c2);
        const std::string block = std::to_string(top) + "," + std::to_string(left) + "-" +
                                  std::to_string(std::max(k.r1, k.r2)) + "," + std::to_string(std::max(k.c1, k.c2));
        ASSERT_EQ(f.Block(), block);
        if (k.before != Nothing) {
            // The border line between columns 1 and 2, in row 2.
            const int x = f.t->FormattingInfo().ColStarts[2] - 1, y = f.CellY(2, 0);
            f.Mouse(TToolkitMouse::Press, x, y);
            ASSERT_EQ(f.t->ResizeDrag.Index, 2) << "the press starts a resize";
            if (k.before == BorderDrag) {
                f.Mouse(TToolkitMouse::Move, x + 20, y, platform::ssLeft);
                f.Mouse(TToolkitMouse::Move, x, y, platform::ssLeft);
            }
            f.Mouse(TToolkitMouse::Release, x, y);
            SettleEvents();
            ASSERT_EQ(f.Block(), block) << "a press on a border keeps the block";
        }
        const int steps = f.Steps();
        f.Type("W");
        EXPECT_EQ(f.EditedCell(), std::to_string(top) + "," + std::to_string(left));
        EXPECT_EQ(f.Block(), "none");
        EXPECT_EQ(f.D().PartialSelectedItem, nullptr);
        f.Type("hola");
        std::string want;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                const bool inBlock = r >= top && r <= std::max(k.r1, k.r2) && c >= left && c <= std::max(k.c1, k.c2);
                if (r == top && c == left) want += "Whola|";
                else want += inBlock ? "|" : std::to_string(r) + "," + std::to_string(c) + "|";
            }
            want += "/";
        }
        EXPECT_EQ(f.Cells(), want);
        EXPECT_EQ(f.Steps(), steps + 1) << "the clearing is one step of the editor around";
        // The letters are the cell's to take back, a letter a step; then
        // the clearing goes.
        for (int i = 0; i < 5; ++i) f.ed->Undo();
        SettleEvents();
        EXPECT_EQ(CellText(*f.t, top, left), "");
        EXPECT_EQ(CellText(*f.t, 1, 1), "");
        f.ed->Undo();
        SettleEvents();
        EXPECT_EQ(f.Steps(), steps);
        EXPECT_EQ(CellText(*f.t, 1, 1), "1,1");
        EXPECT_EQ(CellText(*f.t, top, left), std::to_string(top) + "," + std::to_string(left));
    }
}

// B1:C2 of a 4 x 4 table merged, blocks that the merged cell reaches into
// from the left or from above, or whose first slot it covers.
TEST(CellBlockTyping, AMergedCellReachingIntoABlockIsSelectedDrawnCopiedAndCleared) {
    const struct {
        const char* name;
        int r1, c1, r2, c2;  // the block as SelectCells takes it
        bool mergedIn;
        int firstRow, firstCol;
    } cases[] = {
        {"C1..D2: the merged cell reaches in from the left", 0, 2, 1, 3, true, 0, 2},
        {"A3..C4: from above", 2, 0, 3, 2, true, 2, 0},
        {"C3..D4: it covers the first slot", 2, 2, 3, 3, true, 1, 1},
        {"A1..A4: beside it", 0, 0, 3, 0, false, 0, 0},
        {"D1..D4: beside it on the right", 0, 3, 3, 3, false, 0, 3},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        BlockEditor f(4, 4);
        f.t->Options |= dvtoEditing;
        ASSERT_TRUE(f.t->MergeCells(1, 1, 2, 2));
        f.Put(1, 1, "merged");
        f.ed->Format();
        SettleEvents();
        f.t->SelectCells(k.r1, k.c1, k.r2 - k.r1, k.c2 - k.c1);
        f.D().SetPartialSelectedItem(f.t);
        f.ed->Invalidate();
        // Every slot the merged cell covers answers the same.
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 2; ++c) EXPECT_EQ(f.t->IsCellSelected(r, c), k.mergedIn) << r << "," << c;
        std::vector<int> rows, cols;
        f.t->GetSelectedCells(rows, cols);
        int merged = 0;
        for (size_t i = 0; i < rows.size(); ++i) merged += rows[i] == 1 && cols[i] == 1 ? 1 : 0;
        EXPECT_EQ(merged, k.mergedIn ? 1 : 0) << "taken once";
        // Drawn: a point of the merged cell outside the block.
        SettleEvents();
        platform::TBitmap shot = f.ed->ClientSnapshot();
        const int px = f.X(f.t->GetCell(1, 1)->Left + 3), py = f.Y(f.t->GetCell(1, 1)->Top + 2);
        EXPECT_EQ(ColourNear(shot.Canvas().Pixels(px, py), kSel), k.mergedIn);
        // Copied.
        platform::TMemoryStream ms;
        ASSERT_TRUE(f.t->WriteDVFSelectedCells(ms, &f.D(), 0));
        EXPECT_EQ(ms.AsString().find("merged") != std::string::npos, k.mergedIn);
        // Typed over: cleared, and the letter in the block's first cell.
        f.Type("x");
        EXPECT_EQ(f.EditedCell(), std::to_string(k.firstRow) + "," + std::to_string(k.firstCol));
        EXPECT_EQ(CellText(*f.t, k.firstRow, k.firstCol), "x");
        if (k.firstRow != 1 || k.firstCol != 1) {
            EXPECT_EQ(CellText(*f.t, 1, 1), k.mergedIn ? "" : "merged");
        }
        EXPECT_EQ(f.Fault(), "");
    }
}

// A table of 2,000 rows, every tenth row's first two cells merged with the
// row below, the block over its first two columns from top to bottom; the
// letters come as a held key's repeats, all before any of them is handled.
TEST(CellBlockTyping, ALongBlockWithMergedCellsTypedOverWithAKeyHeldDown) {
    constexpr int kRows = 2000;
    BlockEditor f(kRows, 3);
    for (int r = 0; r + 1 < kRows; r += 10) ASSERT_TRUE(f.t->MergeCells(r, 0, 2, 2));
    f.ed->Format();
    SettleEvents();
    f.t->SelectCells(kRows - 1, 1, -(kRows - 1), -1);
    f.D().SetPartialSelectedItem(f.t);
    const auto start = std::chrono::steady_clock::now();
    constexpr int kRepeats = 12;
    for (int i = 0; i < kRepeats; ++i) platform::SendToolkitKeyPress(*f.ed, 'K', "k");
    platform::SendToolkitKeyRelease(*f.ed, 'K', "k");
    SettleEvents();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(f.EditedCell(), "0,0");
    EXPECT_EQ(CellText(*f.t, 0, 0), std::string(kRepeats, 'k')) << "no letter lost";
    int left = 0;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < 3; ++c)
            if (f.t->GetCell(r, c) != nullptr && (r > 0 || c > 0) && !CellText(*f.t, r, c).empty()) ++left;
    EXPECT_EQ(left, kRows) << "the third column keeps its text, the block is empty";
    EXPECT_LT(seconds, 30.0);
    EXPECT_EQ(f.Fault(), "");
}
