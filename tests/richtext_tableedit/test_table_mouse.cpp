// The mouse over a table in a focused editor, events sent as the toolkit
// delivers them: hit tests of borders and cells, the cursors over edges and
// borders, the dotted guide, border drags that resize columns and rows,
// selecting cells, rows and columns by dragging (and a press on the text
// around ending it), and when a click starts a cell's editing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EditorOnForm.h"
#include "platform/ui/UiTesting.h"
#include "richtext/edit/DVEdit.h"
#include "platform/rtl/Classes.h"
#include "richtext/edit/DVTable.h"
#include "richtext/edit/DVTableEdit.h"

namespace table_mouse_test {

using namespace richtext;
using namespace platform;

using editortest::SettleEvents;

// BestWidth takes a positive number as pixels, a negative one as a percentage (-30 is 30 percent)
// and 0 as no width asked for. With 80 the cells ask for a fixed width, so the drag tests can
// expect results to the pixel.
constexpr int kColWidth = 80;

// "antes", a 3 x 3 table whose columns are 80 pixels wide (every cell
// holds its row and column as text) and "después" in a focused 640 x 480
// editor.
struct TableEditor {
    editortest::EditorOnForm e;
    // Borrowed: the document owns the table once it is inserted, so the pointer holds only as long
    // as that item stays in the document of `e`.
    TDVTableItemInfo* t = nullptr;
    int itemNo = -1;
    // One call of the editor's OnItemResize, kept as it came. Dragging column border 1 is expected
    // to give v1 = 1 and v2 = 0, dragging row border 1 gives 0 and 0.
    struct Resize {
        TCustomDVData* data;
        int itemNo, v1, v2;
    };
    // Calls in the order they came. An empty list is how the tests show that a drag was dropped,
    // not merely that the widths came out the same.
    std::vector<Resize> resizes;

    // Builds from the bottom up: styles first, because the items refer to style 0, then the
    // editor, then the three items, and a single Format at the end. Nothing here leaves an undo
    // step, which WidthSettersAreOneStepEach relies on when it counts exactly 2 after two setters.
    explicit TableEditor(int rows = 3, int cols = 3) {
        while (e.style.TextStyles().Count() < 1) e.style.TextStyles().Add();
        e.style.TextStyles().Items(0).FontName = "Arial";
        e.style.TextStyles().Items(0).Size = 10;
        if (e.style.ParaStyles().Count() < 1) e.style.ParaStyles().Add();
        e.MakeEditor(640, 480);
        // The handler captures `this`, so a fixture must stay where it was built; a copied or
        // moved one would still report into the old object's list.
        e.ed->OnItemResize = [this](TCustomDocViewEdit*, TCustomDVData* data, int item, int v1, int v2) {
            resizes.push_back({data, item, v1, v2});
        };
        AddText("antes");
        auto table = TDVTableItemInfo::CreateWithSize(rows, cols, &D());
        // Taken before the move below, which leaves `table` empty; after that this raw pointer is
        // the way to reach the table.
        t = table.get();
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                TDVTableCellData* cell = t->GetCell(r, c);
                // Emptied first so the cell holds exactly one text item. Tests that read item 0,
                // or count on "0,1" being the first of two items, depend on it.
                cell->Clear();
                cell->AddTextItemRaw(std::to_string(r) + "," + std::to_string(c), 0, TDVTag{}, 0);
                cell->BestWidth = kColWidth;
            }
        // The count before the insertion is the index the table gets: 1, with "antes" at 0 and
        // "después" at 2. Tests reach the neighbours as itemNo - 1 and itemNo + 1.
        itemNo = D().ItemListCount();
        D().InsertItemAt(itemNo, "", std::move(table));
        AddText("después");
        // Positions and sizes in FormattingInfo come from this layout, so X, Y, CellX and the
        // border helpers have meaning only after it. The form is shown and focused next, and the
        // events this queues are run before a test sends its own.
        e.ed->Format();
        e.form.Show();
        e.ed->SetFocus();
        SettleEvents();
    }

    TDVEditDVData& D() { return e.D(); }
    const TDVTableItemFormattingInfo& F() { return t->FormattingInfo(); }
    // Appends at the end of the document, so the order of the calls in the constructor is the
    // order of the items.
    void AddText(const std::string& text) {
        auto item = std::make_unique<TDVTextItemInfo>(&D());
        item->StyleNo = 0;
        item->ParaNo = 0;
        D().InsertItemAt(D().ItemListCount(), text, std::move(item));
    }
    // A table point in the editor's client coordinates.
    int X(int x) {
        // The position is asked for anew on every call, since a drag or an edit may move or scroll
        // the table. Table point plus the item's place in the document gives a document point;
        // less the scroll offset it is a client point.
        int left = 0, top = 0;
        D().ItemDocumentPosition(itemNo, left, top);
        return left + x - D().GetHorzScrollOffset();
    }
    int Y(int y) {
        int left = 0, top = 0;
        D().ItemDocumentPosition(itemNo, left, top);
        return top + y - D().GetVertScrollOffset();
    }
    // Takes table coordinates and converts them itself. A point that is already in client
    // coordinates must go through SendToolkitMouse directly, or it would be shifted twice.
    void Mouse(TToolkitMouse kind, int x, int y, TShiftState shift = 0, TMouseButton b = TMouseButton::mbLeft) {
        SendToolkitMouse(*e.ed, kind, b, X(x), Y(y), shift);
    }
    // Press at (x, y), move by (dx, dy) in two steps, release there.
    void Drag(int x, int y, int dx, int dy, TShiftState shift = 0) {
        // The callers' coordinates are worked out before the press, so they belong to the layout
        // the drag starts from. Drag(x, y, 30, 0) moves to x + 15 and then x + 30; with dx and dy
        // 0 it is a plain click with two moves on the spot. ssLeft goes with the moves only, as
        // the button is up again at the release.
        Mouse(TToolkitMouse::Press, x, y, shift);
        Mouse(TToolkitMouse::Move, x + dx / 2, y + dy / 2, shift | ssLeft);
        Mouse(TToolkitMouse::Move, x + dx, y + dy, shift | ssLeft);
        Mouse(TToolkitMouse::Release, x + dx, y + dy, shift);
        SettleEvents();
    }
    // The centre of the border before column c (row r): c (r) >= 1.
    int ColBorder(int c) { return F().ColStarts[c] - 1; }
    int RowBorder(int r) { return F().RowStarts[r] - 1; }
    // The middle of the cell's box.
    int CellX(int c) { return F().ColStarts[c] + F().ColWidths[c] / 2; }
    // Uses the grid slot and not the cell standing there: where a merged cell covers the slot,
    // this is the middle of the covered slot, not of the merged box.
    int CellY(int r) { return F().RowStarts[r] + F().RowHeights[r] / 2; }
    TCursor ShownCursor() { return static_cast<const TControl&>(*e.ed).Cursor(); }
    // The whole document written out as bytes. Comparing two of these strings finds a change to
    // anything stored, not just to the fields a test thinks of, which is what the undo tests need.
    std::string Dvf() {
        TMemoryStream ms;
        EXPECT_TRUE(e.ed->WriteDVF(ms, false));
        return ms.AsString();
    }
    // The cell's text, from the editor while one edits it.
    std::string Text(int r, int c) {
        // Joins the raw text of the items with nothing between them, so a cell with the items
        // "0,1" and "más" reads "0,1más".
        TCustomDVData* d = t->GetCell(r, c)->GetEditingData();
        std::string s;
        for (int i = 0; i < d->ItemListCount(); ++i) s += d->GetItemRawText(i);
        return s;
    }
};

// --- Hit tests ---

TEST(TableMouseHits, ColumnBorderToleranceIsTwoPixelsAtLeast) {
    // CellBorderWidth 0 and CellHSpacing 2: the gap is 2 pixels, half of it
    // 1, yet a border is hit 2 pixels either side of its centre.
    TableEditor f;
    // The tolerance checked below follows from these two defaults, so they are asserted first:
    // were the spacing wider, half the gap could pass 2 pixels and the edge of the range would lie
    // elsewhere.
    ASSERT_EQ(f.t->CellBorderWidth, 0);
    ASSERT_EQ(f.t->CellHSpacing, 2);
    const int centre = f.ColBorder(1);
    for (int d = -3; d <= 3; ++d) {
        SCOPED_TRACE(d);
        int col = 0, bx = 0;
        // Answers the border's index, or -1. On a hit `col` receives the start of the column left
        // of the border and `bx` the border's centre; for border 1 these are ColStarts[0] and
        // ColStarts[1] - 1.
        const int index = f.t->GetColumnBorderAt(centre + d, col, bx);
        if (d >= -2 && d <= 2) {
            EXPECT_EQ(index, 1);
            EXPECT_EQ(col, f.F().ColStarts[0]);
            EXPECT_EQ(bx, f.F().ColStarts[1] - 1);
        } else {
            EXPECT_EQ(index, -1);
        }
    }
    int col = 0, bx = 0;
    // Borders run from 0 to the number of columns. The left edge is border 0 and has no column
    // before it, hence -1 for `col`; the right edge of three columns is border 3, and its column
    // is the last one.
    EXPECT_EQ(f.t->GetColumnBorderAt(1, col, bx), 0);
    EXPECT_EQ(col, -1);
    EXPECT_EQ(f.t->GetColumnBorderAt(f.F().TableWidth - 1, col, bx), 3);
    EXPECT_EQ(col, f.F().ColStarts[2]);
    int row = 0, by = 0;
    EXPECT_EQ(f.t->GetRowBorderAt(f.RowBorder(2) + 2, row, by), 2);
    EXPECT_EQ(row, f.F().RowStarts[1]);
    EXPECT_EQ(f.t->GetRowBorderAt(f.RowBorder(2) + 3, row, by), -1);
}

// MergeCells takes top, left, columns, rows, in that order. Here the cell at (1, 1) comes to cover
// rows 1 and 2 of columns 1 and 2, and the Format after it gives the hit tests the merged box to
// work on.
TEST(TableMouseHits, CellsColumnsRowsAndTheirMergedCovers) {
    TableEditor f;
    ASSERT_TRUE(f.t->MergeCells(1, 1, 2, 2));
    f.e.ed->Format();
    struct Case {
        const char* name;
        int x, y;
        bool hit;
        int row, col;
    };
    const TDVTableCellData* merged = f.t->GetCell(1, 1);
    // A cell's hit box leaves out its outermost pixels: ColStarts[0] misses and ColStarts[0] + 1
    // hits, and the merged cell's bottom row at Top + Height - 1 misses too. A slot under a merged
    // cell answers with the merged cell's own row and column, so (2, 2) is reported as (1, 1).
    const Case cases[] = {
        {"a single cell", f.CellX(0), f.CellY(0), true, 0, 0},
        {"a covered slot answers the merged cell", f.CellX(2), f.CellY(2), true, 1, 1},
        {"the cell's outermost pixel", f.F().ColStarts[0], f.CellY(0), false, -1, -1},
        {"the pixel inside it", f.F().ColStarts[0] + 1, f.CellY(0), true, 0, 0},
        {"the merged cell's last pixel row", merged->Left + 5, merged->Top + merged->Height - 1, false, -1, -1},
        {"the gap between cells", f.ColBorder(1), f.CellY(0), false, -1, -1},
        {"outside the table", f.F().TableWidth + 10, f.CellY(0), false, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both start at -1, so the miss cases hold whether GetCellAt writes -1 or leaves its
        // outputs alone.
        int col = -1, row = -1;
        EXPECT_EQ(f.t->GetCellAt(c.x, c.y, col, row), c.hit);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(col, c.col);
        EXPECT_EQ(f.t->GetSubDataAt(c.x, c.y), c.hit ? f.t->GetCell(c.row, c.col) : nullptr);
    }
    // These two look at the grid alone and take no notice of merging: the point in the middle of
    // column 2 gives 2, although GetCellAt puts the merged cell's column 1 there.
    EXPECT_EQ(f.t->GetColumnAt(f.CellX(2)), 2);
    EXPECT_EQ(f.t->GetRowAt(f.CellY(1)), 1);
    EXPECT_EQ(f.t->GetColumnAt(f.F().TableWidth + 10), -1);
    // A selection of (0, 0) .. (1, 1) reaches the merged cell, so all of it.
    f.t->SelectCells(0, 0, 1, 1);
    // The merged cell is selected whole, so slot (2, 2) counts although the range given ends at
    // (1, 1). The range itself isn't stretched to a larger rectangle: (2, 0) stays out even though
    // the merged cell reaches into its row.
    EXPECT_TRUE(f.t->IsCellSelected(2, 2));
    EXPECT_TRUE(f.t->IsCellSelected(1, 0));
    EXPECT_FALSE(f.t->IsCellSelected(2, 0));
    f.t->DeselectCells();
    EXPECT_FALSE(f.t->IsCellSelected(0, 0));
}

TEST(TableMouseHits, CachedHitIsDroppedWhenTheGridNoLongerFitsTheLayout) {
    TableEditor f;
    // Taken from the three-row layout on purpose; after the deletion y2 lies below what is left of
    // the table.
    const int x0 = f.CellX(0), y0 = f.CellY(0), x2 = f.CellX(2), y2 = f.CellY(2);
    int col = -1, row = -1;
    ASSERT_TRUE(f.t->GetCellAtCached(x2, y2, col, row));
    EXPECT_EQ(f.t->HitRow, 2);
    // Two rows go (the table is laid out again): the cached cell goes with
    // them and the old point finds nothing.
    f.t->DeleteRows(1, 2, false);
    EXPECT_EQ(f.t->HitRow, -1);
    EXPECT_EQ(f.t->HitCol, -1);
    EXPECT_FALSE(f.t->GetCellAtCached(x2, y2, col, row));
    // Rows added below the layout's back: the record holds one row until
    // the next layout, so nothing is hit, not even the cell still there.
    {
        // Going to Rows() directly passes by the table's own InsertRows, so no new layout follows.
        // The grid then has three rows and the layout record one. The braces end the recording
        // guard before the hit tests run.
        TDVTableRecordingOff off(f.t->Rows());
        f.t->Rows().InsertRowsAt(1, 2);
    }
    EXPECT_FALSE(f.t->GetCellAtCached(x0, y0, col, row));
    EXPECT_FALSE(f.t->GetCellAt(x0, y0, col, row));
    int bc = 0, bx = 0;
    // In a table whose layout fits, x = 1 is the left edge and answers border 0. Border hits are
    // refused for a stale layout just as cell hits are.
    EXPECT_EQ(f.t->GetColumnBorderAt(1, bc, bx), -1);
    // Marks the table as changed so that Format brings the layout record back in line with the
    // grid; from then on points are found again, but they have to be computed afresh.
    f.t->Changed();
    f.e.ed->Format();
    EXPECT_TRUE(f.t->GetCellAtCached(f.CellX(2), f.CellY(0), col, row));
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 2);
}

// --- The guide ---

// The rows (columns) whose pixel a line inverted on a white surface.
std::vector<int> InvertedAlong(TBitmap& b, bool vertical, int at) {
    // `at` is the fixed coordinate, x for a vertical line and y for a horizontal one. The other
    // coordinate runs over the whole bitmap, so dots drawn past the end of the line are found too,
    // in rising order.
    std::vector<int> out;
    const int n = vertical ? b.Height() : b.Width();
    for (int i = 0; i < n; ++i)
        if (b.Canvas().Pixels(vertical ? at : i, vertical ? i : at) != clWhite) out.push_back(i);
    return out;
}

TEST(TableGuide, DottedLinesInvertThreeDotsOfEveryEightPixels) {
    struct Case {
        int from, to;
        std::vector<int> dots;
    };
    // A group has dots at 0, 2 and 4 from its start, and the next group starts 8 further on as
    // long as that start is below `to`. From 0 to 10 the groups begin at 0 and 8, so the second
    // ends at 12, beyond `to`. From 3 to 4 one group is drawn: 3, 5, 7. With `to` at or below
    // `from` there is none.
    const Case cases[] = {
        {0, 10, {0, 2, 4, 8, 10, 12}},  // the group begun at 8 is drawn whole
        {5, 5, {}},
        {6, 5, {}},
        {3, 4, {3, 5, 7}},
    };
    for (bool vertical : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(vertical ? "vertical " : "horizontal ") + std::to_string(c.from) + ".." +
                         std::to_string(c.to));
            TBitmap b(20, 20);
            b.Canvas().Brush().Color = clWhite;
            b.Canvas().FillRect(TRect(0, 0, 20, 20));
            // This mode inverts what is already on the surface, whatever the pen's colour. A
            // second pass over the same pixels restores them, and that is how the guide is taken
            // off the screen again without repainting.
            b.Canvas().Pen().Mode = TPenMode::pmNot;
            if (vertical) TDVTableItemInfo::DrawDottedVLine(b.Canvas(), 7, c.from, c.to);
            else TDVTableItemInfo::DrawDottedHLine(b.Canvas(), c.from, c.to, 7);
            EXPECT_EQ(InvertedAlong(b, vertical, 7), c.dots);
            // Drawn again the line is gone.
            if (vertical) TDVTableItemInfo::DrawDottedVLine(b.Canvas(), 7, c.from, c.to);
            else TDVTableItemInfo::DrawDottedHLine(b.Canvas(), c.from, c.to, 7);
            EXPECT_EQ(InvertedAlong(b, vertical, 7), std::vector<int>{});
        }
    }
}

TEST(TableGuide, FollowsTheBorderAndStopsAtTheColumnsStart) {
    TableEditor f;
    const int y = f.CellY(1), border = f.ColBorder(2);
    const int offsetFromBorder = 1;  // the press is a pixel right of the centre
    // Still inside the border's two-pixel tolerance, so the drag begins, but off centre. The
    // distance between mouse and border is remembered and has to be taken off again wherever the
    // guide is drawn.
    f.Mouse(TToolkitMouse::Press, border + offsetFromBorder, y);
    ASSERT_TRUE(f.D().UsesXorDrawing(&TDVTableItemInfo::DrawResizeGuide));
    EXPECT_TRUE(f.D().XorDrawingShown());
    ASSERT_EQ(f.t->ResizeDrag.Index, 2);
    // DrawResizeGuide gets the overlay point; the mouse stands for it here.
    auto guideAt = [&](int tableX) {
        // Draws the guide on a white strip as wide as the editor, so a column of the bitmap is a
        // client x. The first pixel of row 0 that isn't white gives the guide's place, and -1
        // means nothing was drawn. Row 0 is enough because a dotted line puts a dot on its first
        // pixel.
        TBitmap b(640, 20);
        b.Canvas().Brush().Color = clWhite;
        b.Canvas().FillRect(TRect(0, 0, 640, 20));
        TDVTableItemInfo::DrawResizeGuide(f.t, &f.D(), 0, f.X(tableX), 0, b.Canvas(), TRect(0, 0, 640, 20));
        for (int x = 0; x < 640; ++x)
            if (b.Canvas().Pixels(x, 0) != clWhite) return x;
        return -1;
    };
    // The mouse is at border + 1 and the guide at the border: the one-pixel offset of the press is
    // removed. Thirty pixels further on the same offset still holds.
    EXPECT_EQ(guideAt(border + offsetFromBorder), f.X(border));
    EXPECT_EQ(guideAt(border + offsetFromBorder + 30), f.X(border + 30));
    // Leftwards past the start of column 1 the guide stays there.
    f.Mouse(TToolkitMouse::Move, f.F().ColStarts[0] + 3, y, ssLeft);
    // Border 2 can't be pulled left of where column 1 starts, so the guide is held at ColStarts[1]
    // while the mouse goes on to column 0.
    EXPECT_EQ(guideAt(f.F().ColStarts[0] + 3), f.X(f.F().ColStarts[1]));
    EXPECT_TRUE(f.D().XorDrawingShown());
    f.Mouse(TToolkitMouse::Release, f.F().ColStarts[0] + 3, y);
    EXPECT_FALSE(f.D().UsesXorDrawing(&TDVTableItemInfo::DrawResizeGuide));
    EXPECT_EQ(f.t->ResizeDrag.Index, -1);
    EXPECT_EQ(f.D().CapturedItem, nullptr);
    // Released there, column 1 keeps the smallest content width.
    EXPECT_EQ(f.t->GetCell(0, 1)->BestWidth, 1);
}

// The release ends a drag whatever befell the table since the press: the
// capture and the guide go, and a border the grid no longer has is not
// applied.
TEST(TableBorderDrag, ReleaseEndsTheDragAfterTheTableChanged) {
    // `change` runs between press and release. Where the third column or row is deleted the grid
    // keeps borders 0 to 2, so the drag's stored index 3 no longer names a border.
    struct Case {
        const char* what;
        bool column;  // else the bottom edge, a row border
        std::function<void(TableEditor&)> change;
        bool byToolkit;  // else handed to the table as its document does (a
                         // full layout would take the capture away first)
    };
    const Case cases[] = {
        {"the border's column deleted", true,
         [](TableEditor& f) {
             f.t->DeleteCols(2, 1, false);
             f.e.ed->Format();
         },
         false},
        {"the border's row deleted", false,
         [](TableEditor& f) {
             f.t->DeleteRows(2, 1, false);
             f.e.ed->Format();
         },
         false},
        {"the mouse ignored from then on", true, [](TableEditor& f) { f.t->MouseIgnoreCount = 1; }, true},
        {"every row deleted", true, [](TableEditor& f) { f.t->DeleteRows(0, 3, false); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableEditor f;
        // The right or the bottom edge: border 3.
        const int x = c.column ? f.F().TableWidth - 1 : f.CellX(1);
        const int y = c.column ? f.CellY(1) : f.F().TableHeight - 1;
        f.Mouse(TToolkitMouse::Press, x, y);
        ASSERT_EQ(f.D().CapturedItem, f.t);
        ASSERT_EQ(f.t->ResizeDrag.Index, 3);
        ASSERT_TRUE(f.D().UsesXorDrawing(&TDVTableItemInfo::DrawResizeGuide));
        c.change(f);
        // The direct MouseUp gets the same arguments the document would pass, among them the item
        // number and the document itself, and table coordinates instead of client ones.
        if (c.byToolkit)
            EXPECT_NO_THROW(f.Mouse(TToolkitMouse::Release, x - 20, y - 20));
        else
            EXPECT_NO_THROW(f.t->MouseUp(TMouseButton::mbLeft, 0, x - 20, y - 20, f.itemNo, &f.D()));
        // The drag's state has to be reset before or regardless of the check whether the border
        // still exists. Otherwise the document would go on sending the mouse to the table, and the
        // guide would stay on the screen.
        EXPECT_EQ(f.t->ResizeDrag.Index, -1);
        EXPECT_FALSE(f.D().UsesXorDrawing(&TDVTableItemInfo::DrawResizeGuide));
        EXPECT_EQ(f.D().CapturedItem, nullptr);
        // No resize is reported, not even where the border is still there but the mouse is being
        // ignored.
        EXPECT_EQ(f.resizes.size(), 0u);
    }
}

// --- Cursors ---

TEST(TableMouseCursors, EdgesAndBordersWithAndWithoutTheirOptions) {
    struct Case {
        const char* name;
        int x, y;  // table coordinates
        // Option bits taken away for this case; 0 leaves the full set.
        TDVTableOptions cleared;
        bool readOnly;
        TCursor cursor;
    };
    TableEditor f;
    const int cx = f.CellX(1), cy = f.CellY(1);
    // x = 1 lies on the left edge and on border 0 at once. Row selection decides the cursor there,
    // and with that option off the result is the arrow, not the split cursor. The right edge is
    // border 3 and does size its column.
    const Case cases[] = {
        {"left edge", 1, cy, 0, false, crSelectRow},
        {"left edge without row selection", 1, cy, dvtoRowSelect, false, crArrow},
        {"top edge", cx, 1, 0, false, crSelectCol},
        {"top edge without column selection", cx, 1, dvtoColSelect, false, crArrow},
        {"column border", f.ColBorder(1), cy, 0, false, crHSplit},
        {"column border without column sizing", f.ColBorder(1), cy, dvtoColSizing, false, crArrow},
        {"column border, read-only", f.ColBorder(1), cy, 0, true, crArrow},
        {"right edge", f.F().TableWidth - 1, cy, 0, false, crHSplit},
        {"row border", cx, f.RowBorder(2), 0, false, crVSplit},
        {"row border without row sizing", cx, f.RowBorder(2), dvtoRowSizing, false, crArrow},
    };
    // One fixture serves all the cases, so each starts again from this full set. Clearing bits
    // from the current options instead would let one case's loss carry into the next.
    const TDVTableOptions all = f.t->Options;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.t->Options = all & ~c.cleared;
        f.e.ed->SetReadOnly(c.readOnly);
        f.Mouse(TToolkitMouse::Move, c.x, c.y);
        EXPECT_EQ(f.ShownCursor(), c.cursor);
        // Back over a cell the document's own cursor shows.
        f.Mouse(TToolkitMouse::Move, cx, cy);
        // Also proves that the next case begins with another cursor showing, so a move that failed
        // to change the cursor can't pass by luck.
        EXPECT_NE(f.ShownCursor(), c.cursor);
    }
    f.t->Options = all;
    f.e.ed->SetReadOnly(false);
    f.Mouse(TToolkitMouse::Move, f.ColBorder(1), cy);
    EXPECT_EQ(ShownCursorShape(*f.e.ed), TCursorShape::csHSplit);
    f.Mouse(TToolkitMouse::Move, cx, f.RowBorder(1));
    EXPECT_EQ(ShownCursorShape(*f.e.ed), TCursorShape::csVSplit);
}

// --- Border drags ---

TEST(TableBorderDrag, ColumnBorderMovesByTheDragAndTheNextBorderStays) {
    TableEditor f;
    const int y = f.CellY(0);
    // Read before the drag, because the layout record is rewritten by it and the expected values
    // are offsets from the old ones.
    const int start1 = f.F().ColStarts[1], start2 = f.F().ColStarts[2], width = f.F().TableWidth;
    const int w0 = f.F().ColWidths[0];
    f.Drag(f.ColBorder(1), y, 30, 0);
    // The drag was made at row 0 but the width is checked in row 1: the whole column takes it. It
    // is the formatted width plus the distance, so a column laid out at 80 pixels and dragged by
    // 30 asks for 110.
    EXPECT_EQ(f.t->GetCell(1, 0)->BestWidth, w0 + 30);
    EXPECT_EQ(f.F().ColStarts[1], start1 + 30);
    EXPECT_EQ(f.F().ColStarts[2], start2);  // the next column gave its width
    EXPECT_EQ(f.F().TableWidth, width);
    // Two moves came before the release, yet there is one call: moves shift the guide, and the
    // release applies the width.
    ASSERT_EQ(f.resizes.size(), 1u);
    EXPECT_EQ(f.resizes[0].data, &f.D());
    EXPECT_EQ(f.resizes[0].itemNo, f.itemNo);
    EXPECT_EQ(f.resizes[0].v1, 1);
    EXPECT_EQ(f.resizes[0].v2, 0);
    EXPECT_EQ(f.D().CapturedItem, nullptr);
}

TEST(TableBorderDrag, WithShiftTheNextColumnKeepsItsWidth) {
    TableEditor f;
    const int y = f.CellY(2);
    const int start2 = f.F().ColStarts[2], w2 = f.F().ColWidths[2], width = f.F().TableWidth;
    // With Shift the 30 pixels are added to the table's width, and column 2 is pushed along at its
    // old size. In the plain drag the neighbour pays for them and the table keeps its width.
    f.Drag(f.ColBorder(2), y, 30, 0, ssShift);
    EXPECT_EQ(f.F().ColStarts[2], start2 + 30);
    EXPECT_EQ(f.F().ColWidths[2], w2);
    EXPECT_EQ(f.F().TableWidth, width + 30);
}

TEST(TableBorderDrag, NextColumnKeepsAtLeastOnePixel) {
    TableEditor f;
    // Dragged far past the next column's right border.
    f.Drag(f.ColBorder(1), f.CellY(0), kColWidth * 2, 0);
    // The neighbour can give no more than it has and stops at 1 pixel; 0 would mean no width asked
    // for. The dragged column still takes the full distance, so the table grows by the rest.
    EXPECT_EQ(f.t->GetCell(0, 1)->BestWidth, 1);
    EXPECT_GT(f.t->GetCell(0, 0)->BestWidth, kColWidth * 2);
}

// What counts is the distance between press and release, not the path. Going out 20 pixels and
// back gives 0, and then neither the widths nor the handler are touched.
TEST(TableBorderDrag, ReleaseWherePressedChangesNothing) {
    TableEditor f;
    const int y = f.CellY(1);
    f.Mouse(TToolkitMouse::Press, f.ColBorder(1), y);
    f.Mouse(TToolkitMouse::Move, f.ColBorder(1) + 20, y, ssLeft);
    f.Mouse(TToolkitMouse::Move, f.ColBorder(1), y, ssLeft);
    f.Mouse(TToolkitMouse::Release, f.ColBorder(1), y);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(f.t->GetCell(0, c)->BestWidth, kColWidth);
    EXPECT_TRUE(f.resizes.empty());
    EXPECT_FALSE(f.D().UsesXorDrawing(&TDVTableItemInfo::DrawResizeGuide));
    EXPECT_EQ(f.D().CapturedItem, nullptr);
}

// Dropping the layout takes away the positions a drag works with, so it must end the drag at once:
// capture, guide, border index and cell selecting are cleared together. A release that comes later
// then has nothing to act on.
TEST(TableMouse, ALayoutDroppedUnderADragEndsIt) {
    struct Case {
        const char* name;
        bool border;  // a column border dragged, else cells selected
    };
    for (const Case& c : {Case{"border", true}, Case{"cells", false}}) {
        SCOPED_TRACE(c.name);
        TableEditor f;
        // With editing on, the press in a cell would open its editor. Without it the press starts
        // selecting cells, which is the second kind of drag wanted here.
        f.t->Options &= ~dvtoEditing;
        const std::string before = f.Dvf();
        const int x = c.border ? f.ColBorder(1) : f.CellX(0), y = f.CellY(1);
        f.Mouse(TToolkitMouse::Press, x, y);
        f.Mouse(TToolkitMouse::Move, x + 20, y, ssLeft);
        ASSERT_EQ(f.D().CapturedItem, f.t);
        ASSERT_EQ(c.border, f.D().UsesXorDrawing(&TDVTableItemInfo::DrawResizeGuide));
        // Checks the index in the border case only; for cells it compares 1 with 1.
        ASSERT_EQ(c.border ? f.t->ResizeDrag.Index : 1, 1);
        ASSERT_EQ(f.t->SelectingCells, !c.border);
        f.D().ClearDrawLines();
        EXPECT_EQ(f.D().CapturedItem, nullptr);
        EXPECT_FALSE(f.D().UsesXorDrawing(&TDVTableItemInfo::DrawResizeGuide)) << "the guide went";
        EXPECT_EQ(f.t->ResizeDrag.Index, -1);
        EXPECT_FALSE(f.t->SelectingCells);
        // The release below goes through X and Y, which ask for the table's position, so the
        // layout is rebuilt first.
        f.e.ed->Format();
        f.Mouse(TToolkitMouse::Release, x + 20, y);
        EXPECT_TRUE(f.resizes.empty()) << "the release resizes nothing";
        EXPECT_EQ(f.Dvf(), before);
    }
}

TEST(TableBorderDrag, ReadOnlyEditorStartsNoDrag) {
    TableEditor f;
    f.e.ed->SetReadOnly(true);
    f.Drag(f.ColBorder(1), f.CellY(0), 30, 0);
    EXPECT_EQ(f.t->GetCell(0, 0)->BestWidth, kColWidth);
    EXPECT_TRUE(f.resizes.empty());
}

TEST(TableBorderDrag, PercentageColumnStaysAPercentage) {
    TableEditor f;
    // Set in each row so that no pixel width is left in column 0 to compete with the percentage.
    for (int r = 0; r < 3; ++r) f.t->GetCell(r, 0)->BestWidth = -30;
    f.e.ed->Format();
    const int w0 = f.F().ColWidths[0];
    f.Drag(f.ColBorder(1), f.CellY(0), 40, 0);
    // Percentages are stored negative, so a wider column has a smaller number: above 30 percent
    // means below -30, and -100 is the limit.
    const int32_t p = f.t->GetCell(0, 0)->BestWidth;
    EXPECT_LE(p, -1);
    EXPECT_GE(p, -100);
    EXPECT_LT(p, -30);  // wider than before
    EXPECT_GT(f.F().ColWidths[0], w0);
    // The next column, a pixel one, is left alone.
    EXPECT_EQ(f.t->GetCell(0, 1)->BestWidth, kColWidth);
}

TEST(TableBorderDrag, PercentWidthOfATableAllFrameIsAHundred) {
    TableEditor f;
    f.t->BorderWidth = 100;  // the frame alone is wider than the table's record below
    // Written straight into the layout record, with no Format before the setter, so the sum uses
    // these made-up numbers. A frame of 100 on both sides leaves nothing of a 50 pixel table to
    // take a share of, and the setter must settle on 100 percent instead of dividing by zero or
    // less.
    f.t->FormattingInfo().TableWidth = 50;
    // The second argument is a width in pixels; it is what gets stored that is a percentage,
    // negative and kept between -1 and -100.
    f.t->SetColumnPercentWidth(0, 40);
    EXPECT_EQ(f.t->GetCell(0, 0)->BestWidth, -100);
    f.t->BorderWidth = 0;
    f.t->FormattingInfo().TableWidth = 200;
    f.t->SetColumnPercentWidth(1, kDVTableMaxLength);  // far past the table: at most all of it
    EXPECT_EQ(f.t->GetCell(0, 1)->BestWidth, -100);
    f.t->SetColumnPercentWidth(2, 0);  // at least one pixel, one percent
    EXPECT_EQ(f.t->GetCell(0, 2)->BestWidth, -1);
}

TEST(TableBorderDrag, MergedCellEndingInTheColumnFollowsOnlyWithoutSingleCells) {
    TableEditor f(2, 3);
    // Two columns and one row: the cell at (0, 0) now covers columns 0 and 1 and ends in column 1,
    // while row 1 keeps three single cells.
    ASSERT_TRUE(f.t->MergeCells(0, 0, 2, 1));
    for (int c = 0; c < 3; ++c) f.t->GetCell(1, c)->BestWidth = kColWidth;
    // The merged cell starts with no width of its own, so it is plain to see whether the setter
    // wrote to it.
    f.t->GetCell(0, 0)->BestWidth = 0;
    f.e.ed->Format();
    f.t->SetColumnPixelWidth(1, kColWidth + 10);
    EXPECT_EQ(f.t->GetCell(1, 1)->BestWidth, kColWidth + 10);
    EXPECT_EQ(f.t->GetCell(0, 0)->BestWidth, 0);  // a single cell was set
    // Without the second row the merged cell is the column's only cell.
    f.t->DeleteRows(1, 1, false);
    f.e.ed->Format();
    // BestWidth is the width of the content, so the padding on both sides comes off the cell's
    // box. Making column 1 wider by 10 makes the merged cell's content wider by the same 10,
    // though it spans column 0 as well.
    const int merged = f.t->GetCell(0, 0)->Width - 2 * f.t->CellHPadding;
    f.t->SetColumnPixelWidth(1, f.F().ColWidths[1] + 10);
    EXPECT_EQ(f.t->GetCell(0, 0)->BestWidth, merged + 10);
}

TEST(TableBorderDrag, RowBorderSetsTheRowsBestHeight) {
    TableEditor f;
    const int h0 = f.F().RowHeights[0], start1 = f.F().RowStarts[1];
    f.Drag(f.CellX(1), f.RowBorder(1), 0, 20);
    // The height is stored in each cell of the row above the border. The row below is not asked to
    // give anything up: its BestHeight stays 0 and it moves down by the 20 pixels, unlike the
    // neighbour in a column drag.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(f.t->GetCell(0, c)->BestHeight, h0 + 20);
    EXPECT_EQ(f.t->GetCell(1, 0)->BestHeight, 0);
    EXPECT_EQ(f.F().RowHeights[0], h0 + 20);
    EXPECT_EQ(f.F().RowStarts[1], start1 + 20);
    ASSERT_EQ(f.resizes.size(), 1u);
    EXPECT_EQ(f.resizes[0].v1, 0);
    EXPECT_EQ(f.resizes[0].v2, 0);
}

// Each drag is one step of the editor: undone, the document is what it was
// before the drag to the byte; redone, what the drag made.
TEST(TableBorderDrag, EachResizeIsOneUndoStep) {
    struct Case {
        const char* name;
        // Row border 2 is where the merged cell over rows 0 and 1 ends, so the drag has a spanning
        // cell to deal with and undo must bring that one back too.
        bool merged;  // a cell over rows 0 and 1 of column 0
        std::function<void(TableEditor&)> drag;
    };
    const Case cases[] = {
        {"column border", false, [](TableEditor& f) { f.Drag(f.ColBorder(1), f.CellY(0), 30, 0); }},
        {"column border with Shift", false,
         [](TableEditor& f) { f.Drag(f.ColBorder(2), f.CellY(1), 25, 0, ssShift); }},
        {"right edge", false, [](TableEditor& f) { f.Drag(f.F().TableWidth - 1, f.CellY(1), -20, 0); }},
        {"row border", false, [](TableEditor& f) { f.Drag(f.CellX(1), f.RowBorder(1), 0, 20); }},
        {"bottom edge", false, [](TableEditor& f) { f.Drag(f.CellX(0), f.F().TableHeight - 1, 0, 15); }},
        {"row border with a merged cell ending there", true,
         [](TableEditor& f) { f.Drag(f.CellX(1), f.RowBorder(2), 0, 12); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableEditor f;
        if (c.merged) {
            ASSERT_TRUE(f.t->MergeCells(0, 0, 1, 2));
            f.e.ed->Format();
        }
        const std::string before = f.Dvf();
        // Counted here and not taken as 0, since the merge above may have put steps of its own on
        // the list.
        const int steps = f.D().UndoList().Count();
        c.drag(f);
        const std::string after = f.Dvf();
        // A drag that missed its border would leave the bytes as they were, and the undo
        // comparison would then prove nothing.
        ASSERT_NE(after, before);
        ASSERT_EQ(f.D().UndoList().Count(), steps + 1);
        f.e.ed->Undo();
        EXPECT_EQ(f.Dvf(), before);
        f.e.ed->Redo();
        EXPECT_EQ(f.Dvf(), after);
    }
}

TEST(TableBorderDrag, WidthSettersAreOneStepEachAndStoredOutsideAnEditor) {
    TableEditor f;
    const std::string before = f.Dvf();
    f.t->SetColumnPixelWidth(1, kColWidth + 15);
    EXPECT_EQ(f.t->GetCell(2, 1)->BestWidth, kColWidth + 15);
    // 40 is in pixels here too; the cells of column 2 change from 80 pixels to a negative
    // percentage.
    f.t->SetColumnPercentWidth(2, 40);
    EXPECT_LT(f.t->GetCell(2, 2)->BestWidth, 0);
    ASSERT_EQ(f.D().UndoList().Count(), 2);
    // Undo goes backwards: the percentage of column 2 goes first and column 2 is at 80 again,
    // while column 1 keeps its 95 until the second Undo.
    f.e.ed->Undo();
    EXPECT_EQ(f.t->GetCell(2, 2)->BestWidth, kColWidth);
    f.e.ed->Undo();
    EXPECT_EQ(f.Dvf(), before);
    // In a read-only editor nothing records: the widths are stored.
    f.e.ed->SetReadOnly(true);
    f.D().UndoList().Clear();
    f.t->SetColumnPixelWidth(0, kColWidth + 5);
    EXPECT_EQ(f.t->GetCell(0, 0)->BestWidth, kColWidth + 5);
}

// --- Selecting ---

TEST(TableMouseSelect, DraggingAcrossCellsSelectsTheirRectangle) {
    TableEditor f;
    f.t->Options &= ~dvtoEditing;
    f.Drag(f.CellX(1), f.CellY(0), 0, 0);  // a click alone selects no cells
    EXPECT_EQ(f.t->State & TDVTableItemInfo::kStateCellsSelected, 0);
    // The click selects nothing but is still remembered as the clicked cell.
    EXPECT_EQ(f.t->ClickedRow, 0);
    EXPECT_EQ(f.t->ClickedCol, 1);
    f.Mouse(TToolkitMouse::Press, f.CellX(1), f.CellY(0));
    f.Mouse(TToolkitMouse::Move, f.CellX(1), f.CellY(1), ssLeft);
    f.Mouse(TToolkitMouse::Move, f.CellX(0), f.CellY(2), ssLeft);
    f.Mouse(TToolkitMouse::Release, f.CellX(0), f.CellY(2));
    int top = -1, left = -1, rows = 0, cols = 0;
    // The drag began at (0, 1) and ended at (2, 0), so the anchor isn't the top left corner. The
    // bounds are put in order: top 0, left 0, three rows, two columns. That takes in (2, 1), where
    // the mouse never was.
    ASSERT_TRUE(f.t->GetNormalizedSelectionBounds(top, left, rows, cols));
    EXPECT_EQ(top, 0);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(cols, 2);
    EXPECT_TRUE(f.t->IsCellSelected(2, 1));
    EXPECT_FALSE(f.t->IsCellSelected(0, 2));
    EXPECT_FALSE(f.t->SelectingCells);
    EXPECT_EQ(f.D().CapturedItem, nullptr);
    // The document records which item holds a selection inside itself; a press elsewhere uses this
    // to end it.
    EXPECT_EQ(f.D().PartialSelectedItem, f.t);
    // Moving back into the anchor cell leaves one cell: no cell selection.
    f.Mouse(TToolkitMouse::Press, f.CellX(2), f.CellY(2));
    EXPECT_EQ(f.t->State & TDVTableItemInfo::kStateCellsSelected, 0);  // the press dropped it
    f.Mouse(TToolkitMouse::Move, f.CellX(1), f.CellY(2), ssLeft);
    EXPECT_TRUE(f.t->IsCellSelected(2, 1));
    f.Mouse(TToolkitMouse::Move, f.CellX(2), f.CellY(2), ssLeft);
    f.Mouse(TToolkitMouse::Release, f.CellX(2), f.CellY(2));
    EXPECT_EQ(f.t->State & TDVTableItemInfo::kStateCellsSelected, 0);
}

TEST(TableMouseSelect, EdgesSelectWholeRowsAndColumns) {
    struct Case {
        const char* name;
        bool leftEdge;
        int from, to;
        int top, left, rows, cols;
    };
    // A press on an edge selects the whole row or column under it, and dragging extends that to
    // the one under the mouse. Direction makes no difference: columns 2 to 1 give left 1 and two
    // columns.
    const Case cases[] = {
        {"one row", true, 1, 1, 1, 0, 1, 3},
        {"rows dragged along the left edge", true, 0, 1, 0, 0, 2, 3},
        {"one column", false, 2, 2, 0, 2, 3, 1},
        {"columns dragged along the top edge", false, 2, 1, 0, 1, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableEditor f;
        auto at = [&](int i, int& x, int& y) {
            // On the left edge x stays 1 and the index picks the row; on the top edge y stays 1
            // and the index picks the column.
            x = c.leftEdge ? 1 : f.CellX(i);
            y = c.leftEdge ? f.CellY(i) : 1;
        };
        int x = 0, y = 0;
        at(c.from, x, y);
        f.Mouse(TToolkitMouse::Press, x, y);
        at(c.to, x, y);
        f.Mouse(TToolkitMouse::Move, x, y, ssLeft);
        f.Mouse(TToolkitMouse::Release, x, y);
        int top = -1, left = -1, rows = 0, cols = 0;
        ASSERT_TRUE(f.t->GetNormalizedSelectionBounds(top, left, rows, cols));
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(cols, c.cols);
        EXPECT_EQ(f.D().CapturedItem, nullptr);
    }
}

TEST(TableMouseSelect, WithoutTheOptionsEdgesSelectNothing) {
    TableEditor f;
    f.t->Options &= ~(dvtoRowSelect | dvtoColSelect);
    f.Drag(1, f.CellY(1), 0, 0);
    f.Drag(f.CellX(1), 1, 0, 0);
    EXPECT_EQ(f.t->State & TDVTableItemInfo::kStateCellsSelected, 0);
}

// --- Clicks that start a cell's editing ---

TEST(TableCellClicks, EditingStartsOnlyWithItsOptionAndTheHandlersConsent) {
    struct Case {
        const char* name;
        bool editingOption;
        bool allow;  // OnCellEditing's answer
        bool edited;
    };
    const Case cases[] = {
        {"editing", true, true, true},
        {"without dvtoEditing", false, true, false},
        {"refused by OnCellEditing", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableEditor f;
        if (!c.editingOption) f.t->Options &= ~dvtoEditing;
        // Keeps the `automatic` flag of each call, so the list shows both how often the handler
        // was asked and for which kind of start.
        std::vector<bool> asked;
        f.t->OnCellEditing = [&](TDVTableItemInfo* sender, int row, int col, bool automatic, bool& allowEdit) {
            EXPECT_EQ(sender, f.t);
            EXPECT_EQ(row, 1);
            EXPECT_EQ(col, 2);
            asked.push_back(automatic);
            allowEdit = c.allow;
        };
        f.Drag(f.CellX(2), f.CellY(1), 0, 0);
        int row = -1, col = -1;
        EXPECT_EQ(f.t->GetEditedCell(row, col), c.edited);
        if (c.edited) {
            EXPECT_EQ(row, 1);
            EXPECT_EQ(col, 2);
        }
        // With the option on, the click asks once, as a start that is not automatic. With it off
        // the handler isn't asked at all, so the option is looked at first.
        EXPECT_EQ(asked, c.editingOption ? std::vector<bool>{false} : std::vector<bool>{});
        // The clicked cell is remembered whichever way the click went.
        EXPECT_EQ(f.t->ClickedRow, 1);
        EXPECT_EQ(f.t->ClickedCol, 2);
        // A click on a border that neither sizes nor selects closes an open editor.
        f.t->Options &= ~(dvtoColSizing | dvtoRowSizing);
        f.Drag(f.ColBorder(1), f.CellY(0), 0, 0);
        EXPECT_FALSE(f.t->GetEditedCell(row, col));
    }
}

TEST(TableCellClicks, AutomaticStartsAskNoHandlerAndNeedAnEditor) {
    TableEditor f;
    int calls = 0;
    f.t->OnCellEditing = [&](TDVTableItemInfo*, int, int, bool, bool& allowEdit) {
        ++calls;
        allowEdit = false;
    };
    // The handler would refuse, yet the editor opens: an automatic start passes it by, and the
    // count stays 0.
    EXPECT_TRUE(f.t->StartCellEditing(2, 0, true));
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(f.t->StartCellEditing(2, 1, false));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(f.t->DoCellEditing(0, 0, false));
    // A covered slot and one outside the grid open nothing.
    ASSERT_TRUE(f.t->MergeCells(0, 0, 2, 1));
    // Slot (0, 1) is covered by the cell merged at (0, 0), and row 5 is past the last row, 2. Both
    // are turned down by the return value, also for automatic starts.
    EXPECT_FALSE(f.t->StartCellEditing(0, 1, true));
    EXPECT_FALSE(f.t->StartCellEditing(5, 0, true));
    // Outside an editor's document nothing opens.
    auto loose = TDVTableItemInfo::CreateWithSize(1, 1, &f.D());
    // This table was given the editor's document when created but never inserted as an item, so
    // there is no place on the screen for a cell's editor.
    EXPECT_FALSE(loose->StartCellEditing(0, 0, true));
}

TEST(TableCellClicks, RightClickOnASelectedCellKeepsTheSelection) {
    TableEditor f;
    f.t->Options &= ~dvtoEditing;
    f.Mouse(TToolkitMouse::Press, f.CellX(0), f.CellY(0));
    f.Mouse(TToolkitMouse::Move, f.CellX(1), f.CellY(1), ssLeft);
    f.Mouse(TToolkitMouse::Release, f.CellX(1), f.CellY(1));
    ASSERT_TRUE(f.t->IsCellSelected(1, 1));
    // The first pass runs with editing off, the second turns it on and leaves it on; the last part
    // of the test needs it on for the right click to open a cell.
    for (bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "editing" : "not editing");
        if (editing) f.t->Options |= dvtoEditing;
        f.Mouse(TToolkitMouse::Press, f.CellX(1), f.CellY(0), 0, TMouseButton::mbRight);
        f.Mouse(TToolkitMouse::Release, f.CellX(1), f.CellY(0), 0, TMouseButton::mbRight);
        SettleEvents();
        EXPECT_TRUE(f.t->IsCellSelected(0, 0));
        EXPECT_TRUE(f.t->IsCellSelected(1, 1));
        int row = -1, col = -1;
        EXPECT_FALSE(f.t->GetEditedCell(row, col));
    }
    // A right click on a cell outside the selection opens that cell.
    f.Mouse(TToolkitMouse::Press, f.CellX(2), f.CellY(2), 0, TMouseButton::mbRight);
    f.Mouse(TToolkitMouse::Release, f.CellX(2), f.CellY(2), 0, TMouseButton::mbRight);
    int row = -1, col = -1;
    EXPECT_TRUE(f.t->GetEditedCell(row, col));
    EXPECT_EQ(row, 2);
    // Opening the cell at (2, 2) ends the old cell selection; the two are not kept side by side.
    EXPECT_EQ(f.t->State & TDVTableItemInfo::kStateCellsSelected, 0);
}

// The click that opens a cell's editor puts its caret where it came: typing
// lands there, and the editor is free to close once the button is up.
TEST(TableCellClicks, TheOpeningClickPlacesTheCaret) {
    struct Case {
        const char* name;
        bool atEnd;  // else a pixel into the content
        std::string typed;
    };
    const Case cases[] = {
        {"before the text", false, "x1,2"},
        {"after the text", true, "1,2x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableEditor f;
        const TDVTableCellData* cell = f.t->GetCell(1, 2);
        // At the end the point is 2 pixels inside the content's right edge. In an 80 pixel column
        // that is well beyond the short text "1,2", so the caret goes behind its last letter.
        const int x = c.atEnd ? cell->Left + cell->Width - f.t->CellHPadding - 2 : cell->Left + f.t->CellHPadding + 1;
        const int y = cell->Top + cell->Height / 2;
        f.Mouse(TToolkitMouse::Press, x, y);
        // The editor is there after the press alone, before any release or queued event.
        TDVTableInplaceEdit* editor = f.t->InplaceEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->Row, 1);
        EXPECT_EQ(editor->Col, 2);
        EXPECT_TRUE(editor->Busy) << "the press goes on in the editor";
        f.Mouse(TToolkitMouse::Release, x, y);
        SettleEvents();
        // The same object must survive the release; one that was closed and opened anew would have
        // lost the caret placed by the press.
        ASSERT_EQ(f.t->InplaceEditor(), editor);
        EXPECT_FALSE(editor->Busy);
        EXPECT_EQ(f.D().CapturedItem, nullptr);
        // The key goes to the cell's editor itself. The code is the capital letter for the key,
        // the string is the text it produces.
        SendToolkitKey(*editor, 'X', "x");
        EXPECT_EQ(f.Text(1, 2), c.typed);
        EXPECT_NO_THROW(f.t->CloseInplaceEditor());
        SettleEvents();
        // While the editor was open its own data held the text; after closing, the cell's data
        // must have it, still as one item.
        EXPECT_EQ(f.t->GetCell(1, 2)->GetItemRawText(0), c.typed);
    }
}

TEST(TableCellClicks, StartsPlaceTheCaretAsAsked) {
    TableEditor f;
    f.t->GetCell(0, 1)->AddTextItemRaw("más", 0, TDVTag{}, 0);  // two items: "0,1" and "más"
    struct Case {
        const char* name;
        bool selectAll, atStart, atEnd;
        int itemNo;
        bool itemEnd;  // else the item's start
        bool selection;
    };
    // With everything selected the caret stands at the far end, behind the last item, just as for
    // a start at the end; only the selection tells the two apart.
    const Case cases[] = {
        {"start", false, true, false, 0, false, false},
        {"end", false, false, true, 1, true, false},
        {"all selected", true, false, false, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(f.t->StartCellEditing(0, 1, true, c.selectAll, c.atStart, c.atEnd));
        TDVEditDVData& d = f.t->InplaceEditor()->EditData();
        int itemNo = -1, offs = -1;
        d.GetCaretPosition(itemNo, offs);
        EXPECT_EQ(itemNo, c.itemNo);
        // The offsets are asked of the document instead of being counted here, because "más" has
        // more bytes in UTF-8 than letters.
        EXPECT_EQ(offs, c.itemEnd ? d.ItemEndOffset(itemNo) : d.ItemStartOffset(itemNo));
        EXPECT_EQ(d.HasSelection(false, false), c.selection);
        f.t->CloseInplaceEditor();
        SettleEvents();
    }
}

// Cells selected by a drag, then a click off the table: on the text after
// it, on the text before it, on the empty page below, or in the empty space
// beside the table on a row's height. Each click ends the cell selection as
// a click in another cell does, the caret stands where the click put it,
// and a letter typed goes there, not over the cells. With the editing
// option the drag begins in a cell's editor.
TEST(TableMouseSelect, APressOffTheTableEndsTheCellSelection) {
    enum Place { TextAfter, TextBefore, PageBelow, BesideTable };
    const struct {
        const char* name;
        Place place;
    } places[] = {
        {"on the text after", TextAfter},
        {"on the text before", TextBefore},
        {"on the empty page below", PageBelow},
        {"beside the table", BesideTable},
    };
    for (const auto& place : places)
        for (const bool editing : {false, true}) {
            SCOPED_TRACE(std::string(place.name) + (editing ? ", editing" : ", not editing"));
            TableEditor f;
            if (!editing) f.t->Options &= ~dvtoEditing;
            // With editing on, this press opens the editor of (0, 0), and leaving the cell must
            // turn the edit into a cell selection. Both settings have to arrive at the same block,
            // (0, 0) to (1, 1), before the press off the table is tried.
            f.Mouse(TToolkitMouse::Press, f.CellX(0), f.CellY(0));
            f.Mouse(TToolkitMouse::Move, f.CellX(1), f.CellY(0), ssLeft);
            f.Mouse(TToolkitMouse::Move, f.CellX(1), f.CellY(1), ssLeft);
            f.Mouse(TToolkitMouse::Release, f.CellX(1), f.CellY(1));
            SettleEvents();
            ASSERT_TRUE(f.t->IsCellSelected(0, 0));
            ASSERT_TRUE(f.t->IsCellSelected(1, 1));
            ASSERT_EQ(f.D().PartialSelectedItem, f.t);
            // The "|" marks where each cell ends, so text moving from one cell to its neighbour
            // would show up as a difference too.
            auto cells = [&f] {
                std::string s;
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c) s += f.Text(r, c) + "|";
                return s;
            };
            const std::string cellsBefore = cells();

            int x = 0, y = 0;
            // Gives x and y in client coordinates, as do the other places below, which is why the
            // press goes through SendToolkitMouse and not through f.Mouse.
            auto textPoint = [&](int itemNo) {
                int left = 0, top = 0;
                f.D().ItemDocumentPosition(itemNo, left, top);
                x = left + 14 - f.D().GetHorzScrollOffset();  // two characters in
                y = top + 4 - f.D().GetVertScrollOffset();
            };
            switch (place.place) {
                case TextAfter: textPoint(f.itemNo + 1); break;
                case TextBefore: textPoint(f.itemNo - 1); break;
                case PageBelow:
                    x = f.X(f.CellX(1));
                    y = 440;
                    break;
                case BesideTable:
                    x = f.X(f.F().TableWidth + 60);
                    y = f.Y(f.CellY(1));
                    break;
            }
            SendToolkitMouse(*f.e.ed, TToolkitMouse::Press, TMouseButton::mbLeft, x, y);
            SendToolkitMouse(*f.e.ed, TToolkitMouse::Release, TMouseButton::mbLeft, x, y);
            SettleEvents();
            EXPECT_EQ(f.t->State & TDVTableItemInfo::kStateCellsSelected, 0);
            EXPECT_FALSE(f.t->IsCellSelected(0, 0));
            EXPECT_EQ(f.D().PartialSelectedItem, nullptr);
            EXPECT_EQ(f.t->InplaceEditor(), nullptr);
            EXPECT_FALSE(f.D().HasSelection());
            int itemNo = -1, offs = -1;
            f.D().GetCaretPosition(itemNo, offs);
            switch (place.place) {
                case TextAfter:
                case TextBefore: {
                    const int pressed = place.place == TextAfter ? f.itemNo + 1 : f.itemNo - 1;
                    EXPECT_EQ(itemNo, pressed);
                    EXPECT_GT(offs, f.D().ItemStartOffset(pressed)) << "where the press was";
                    break;
                }
                case PageBelow: EXPECT_EQ(itemNo, f.itemNo + 1) << "on the last line"; break;
                case BesideTable:
                    EXPECT_EQ(itemNo, f.itemNo);
                    // An item that isn't text has two caret places, 0 before it and 1 after it.
                    EXPECT_EQ(offs, 1) << "after the table";
                    break;
            }

            SendToolkitKey(*f.e.ed, 'X', "x");
            SettleEvents();
            EXPECT_EQ(cells(), cellsBefore);
            // The letter stands once in the text around the table, where
            // the caret was.
            std::string around;
            int letterItem = -1;
            for (int i = 0; i < f.D().ItemListCount(); ++i) {
                if (f.D().GetItem(i) == f.t) continue;
                const std::string text = f.D().GetItemRawText(i);
                // Neither "antes" nor "después" contains an x, so the first item with one is where
                // the typed letter went.
                if (letterItem < 0 && text.find('x') != std::string::npos) letterItem = i;
                around += text;
            }
            EXPECT_EQ(std::count(around.begin(), around.end(), 'x'), 1) << around;
            ASSERT_GE(letterItem, 0);
            const std::string typed = f.D().GetItemRawText(letterItem);
            if (place.place == BesideTable) {
                EXPECT_EQ(letterItem, f.itemNo + 1) << "right after the table";
                // The table can't take text itself, so with the caret behind it the letter begins
                // the item that follows.
                EXPECT_EQ(typed.find('x'), 0u) << typed;
            } else if (place.place == PageBelow) {
                EXPECT_EQ(letterItem, f.itemNo + 1) << typed;
            } else {
                EXPECT_EQ(letterItem, itemNo);
                // Text offsets start at 1, string positions at 0. A caret behind "an" in "antes"
                // has offset 3, and the x then typed is at position 2. In "después" a press this
                // near the start comes before the "é", so bytes and letters still agree.
                EXPECT_EQ(typed.find('x'), static_cast<size_t>(offs - 1)) << typed;
            }
        }
}

TEST(TableMouse, IgnoredWhileCountedAndWithoutCells) {
    TableEditor f;
    f.t->MouseIgnoreCount = 1;
    f.Drag(f.ColBorder(1), f.CellY(0), 30, 0);
    // From the middle of one cell to the middle of the next, a drag that would select two cells if
    // the table listened.
    f.Drag(f.CellX(0), f.CellY(0), f.CellX(1) - f.CellX(0), 0);
    EXPECT_EQ(f.t->GetCell(0, 0)->BestWidth, kColWidth);
    EXPECT_EQ(f.t->State & TDVTableItemInfo::kStateCellsSelected, 0);
    int row = -1, col = -1;
    EXPECT_FALSE(f.t->GetEditedCell(row, col));
    f.t->MouseIgnoreCount = 0;
    auto empty = TDVTableItemInfo::CreateWithSize(0, 0, &f.D());
    // Called directly, since this table was never put into the document. With no rows and no
    // columns there is nothing to look up, and both calls must answer that they did not take the
    // event.
    EXPECT_FALSE(empty->MouseDown(TMouseButton::mbLeft, ssLeft, 1, 1, 0, &f.D()));
    EXPECT_FALSE(empty->MouseMove(0, 1, 1, 0, &f.D()));
}

}  // namespace table_mouse_test
