// The mouse over a table: which cell or border lies under a point, the
// cursors over edges and borders, dragging a border with a dotted guide
// over the document and applying the new size on release, selecting cells
// by dragging across them and rows or columns along the edges, clicks
// handed to a cell's document, and the start of a cell's editing. All
// positions are relative to the table's top-left corner and come from the
// table's formatting record; sums run in 64 bits.
#include <algorithm>
#include <cstdint>

#include "richtext/edit/DVEDVData.h"
#include "richtext/edit/DVTable.h"
#include "richtext/edit/DVTableEdit.h"
#include "richtext/edit/DVTableLengths.h"

namespace richtext {

using dvtable::kLen;
using dvtable::Len;
using dvtable::Spacing;
using platform::TMouseButton;
using platform::TShiftState;

namespace {

int32_t Sat32(int64_t v) { return SatCoord(v); }

int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

// What the table hands to a cell's document.
enum TCellMouse { kCellDown, kCellMove, kCellUp };

// Selections the mouse extends: cells, whole rows, whole columns.
enum TSelectKind { kSelectCells, kSelectRows, kSelectCols };

// The document whose control paints the overlay and shows the cursor.
TDVOptions OptionsOf(TDVDocumentHooks* data) {
    auto* d = dynamic_cast<TCustomDVData*>(data);
    return d != nullptr ? d->GetOptions() : 0;
}

TCustomDVFormattedData* TopFormatted(TCustomDVData* data) {
    if (data == nullptr) return nullptr;
    auto* top = dynamic_cast<TCustomDVFormattedData*>(data->GetTopData());
    return top != nullptr ? top : dynamic_cast<TCustomDVFormattedData*>(data);
}

}  // namespace

// ---------------------------------------------------------------------------
// Hit tests

bool TDVTableItemInfo::LayoutFitsGrid() const {
    const TDVTableItemFormattingInfo& f = *formatting_;
    const int R = RowCount(), C = ColCount();
    return R > 0 && C > 0 && f.ColStarts.Count() == C && f.ColWidths.Count() == C && f.RowStarts.Count() == R &&
           f.RowHeights.Count() == R;
}

int TDVTableItemInfo::GetColumnBorderAt(int x, int& col, int& borderX) const {
    col = -1;
    borderX = 0;
    if (!LayoutFitsGrid()) return -1;
    const TDVTableItemFormattingInfo& f = *formatting_;
    const int C = ColCount();
    const int64_t w = Len(BorderWidth) + Spacing(BorderHSpacing) + Len(CellBorderWidth);
    const int64_t edgeTol = std::max<int64_t>(w / 2, 2);
    if (Abs64(int64_t{x} - w / 2) <= edgeTol) {
        borderX = Sat32(w / 2);
        return 0;
    }
    const int64_t right = int64_t{f.TableWidth} - w / 2;
    if (Abs64(int64_t{x} - right) <= edgeTol) {
        col = f.ColStarts[C - 1];
        borderX = Sat32(right);
        return C;
    }
    const int64_t g = 2 * Len(CellBorderWidth) + Spacing(CellHSpacing);
    const int64_t tol = std::max<int64_t>(g / 2, 2);
    for (int c = 0; c + 1 < C; ++c) {
        const int64_t next = f.ColStarts[c + 1];
        if (Abs64(int64_t{x} - (next - g / 2)) <= tol) {
            col = f.ColStarts[c];
            borderX = Sat32(next - (g + 1) / 2);
            return c + 1;
        }
    }
    return -1;
}

int TDVTableItemInfo::GetRowBorderAt(int y, int& row, int& borderY) const {
    row = -1;
    borderY = 0;
    if (!LayoutFitsGrid()) return -1;
    const TDVTableItemFormattingInfo& f = *formatting_;
    const int R = RowCount();
    const int64_t w = Len(BorderWidth) + Spacing(BorderVSpacing) + Len(CellBorderWidth);
    const int64_t edgeTol = std::max<int64_t>(w / 2, 2);
    if (Abs64(int64_t{y} - w / 2) <= edgeTol) {
        borderY = Sat32(w / 2);
        return 0;
    }
    const int64_t bottom = int64_t{f.TableHeight} - w / 2;
    if (Abs64(int64_t{y} - bottom) <= edgeTol) {
        row = f.RowStarts[R - 1];
        borderY = Sat32(bottom);
        return R;
    }
    const int64_t g = 2 * Len(CellBorderWidth) + Spacing(CellVSpacing);
    const int64_t tol = std::max<int64_t>(g / 2, 2);
    for (int r = 0; r + 1 < R; ++r) {
        const int64_t next = f.RowStarts[r + 1];
        if (Abs64(int64_t{y} - (next - g / 2)) <= tol) {
            row = f.RowStarts[r];
            borderY = Sat32(next - (g + 1) / 2);
            return r + 1;
        }
    }
    return -1;
}

// A column's box: its content width with the paddings on both sides.
int TDVTableItemInfo::GetColumnAt(int x) const {
    if (!LayoutFitsGrid()) return -1;
    const TDVTableItemFormattingInfo& f = *formatting_;
    const int64_t pad = 2 * Len(CellHPadding);
    for (int c = 0; c < ColCount(); ++c) {
        const int64_t start = f.ColStarts[c];
        if (start <= x && x <= start + f.ColWidths[c] + pad) return c;
    }
    return -1;
}

int TDVTableItemInfo::GetRowAt(int y) const {
    if (!LayoutFitsGrid()) return -1;
    const TDVTableItemFormattingInfo& f = *formatting_;
    const int64_t pad = 2 * Len(CellVPadding);
    for (int r = 0; r < RowCount(); ++r) {
        const int64_t start = f.RowStarts[r];
        if (start <= y && y <= start + f.RowHeights[r] + pad) return r;
    }
    return -1;
}

namespace {

// Inside the cell's box shrunk by one pixel on every side.
bool InsideShrunk(const TDVTableCellData& cell, int x, int y) {
    return x > cell.Left && int64_t{x} < int64_t{cell.Left} + cell.Width - 1 && y > cell.Top &&
           int64_t{y} < int64_t{cell.Top} + cell.Height - 1;
}

}  // namespace

bool TDVTableItemInfo::GetCellAt(int x, int y, int& col, int& row) const {
    col = row = -1;
    if (!LayoutFitsGrid()) return false;
    const TDVTableItemFormattingInfo& f = *formatting_;
    const int64_t left = int64_t{f.ColStarts[0]} + 1, top = int64_t{f.RowStarts[0]} + 1;
    if (x < left || y < top || x >= left + (int64_t{f.TableWidth} - 2 * left + 2) ||
        y >= top + (int64_t{f.TableHeight} - 2 * top + 2))
        return false;
    // The last row (column) whose start is not beyond the point.
    const int r = FindStartIndex(int64_t{y} + 1, f.RowStarts);
    const int c = FindStartIndex(int64_t{x} + 1, f.ColStarts);
    int mr = -1, mc = -1;
    const TDVTableCellData* cell = rows_->GetMainCell(r, c, mr, mc);
    if (cell == nullptr || !InsideShrunk(*cell, x, y)) return false;
    row = mr;
    col = mc;
    return true;
}

bool TDVTableItemInfo::GetCellAtCached(int x, int y, int& col, int& row) {
    if (!LayoutFitsGrid()) {
        HitRow = HitCol = -1;
        col = row = -1;
        return false;
    }
    if (HitRow >= 0 && HitRow < RowCount() && HitCol >= 0 && HitCol < ColCount()) {
        const TDVTableCellData* cell = rows_->GetItem(HitRow)->GetCell(HitCol);
        if (cell != nullptr && InsideShrunk(*cell, x, y)) {
            row = HitRow;
            col = HitCol;
            return true;
        }
    }
    if (!GetCellAt(x, y, col, row)) return false;
    HitRow = row;
    HitCol = col;
    return true;
}

bool TDVTableItemInfo::IsCellSelected(int row, int col) const {
    if ((State & kStateCellsSelected) == 0) return false;
    int top = 0, left = 0, rowCount = 0, colCount = 0;
    if (!GetNormalizedSelectionBounds(top, left, rowCount, colCount)) return false;
    int mr = -1, mc = -1;
    const TDVTableCellData* cell = rows_->GetMainCell(row, col, mr, mc);
    if (cell == nullptr) return false;
    const int64_t bottom = int64_t{mr} + std::max(1, cell->RowSpan) - 1;
    const int64_t right = int64_t{mc} + std::max(1, cell->ColSpan) - 1;
    return mr < int64_t{top} + rowCount && bottom >= top && mc < int64_t{left} + colCount && right >= left;
}

TDVDocumentHooks* TDVTableItemInfo::GetSubDataAt(int x, int y) {
    int col = -1, row = -1;
    if (!GetCellAt(x, y, col, row)) return nullptr;
    return rows_->GetItem(row)->GetCell(col);
}

// ---------------------------------------------------------------------------
// Helpers

TCustomDVFormattedData* TDVTableItemInfo::HoldingFormattedData() const {
    return dynamic_cast<TCustomDVFormattedData*>(HoldingData());
}

bool TDVTableItemInfo::IsEditable() const {
    if ((State & kStateInEditor) == 0) return false;
    auto* editor = dynamic_cast<TDVEditDVData*>(TopFormatted(HoldingData()));
    return editor != nullptr && !editor->ControlReadOnly();
}

// The point (table coordinates) in the cell's own client coordinates,
// which its document turns into document coordinates by its scroll
// offsets; inside: whether it lies in the cell's content area.
void TDVTableItemInfo::ForwardToCell(int kind, TMouseButton button, TShiftState shift, int row, int col, int x,
                                     int y) {
    if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount()) return;
    TDVTableCellData* cell = rows_->GetItem(row)->GetCell(col);
    if (cell == nullptr) return;
    const int64_t dx = int64_t{x} - cell->Left - Len(CellHPadding);
    const int64_t dy = int64_t{y} - cell->Top - Len(CellVPadding) - cell->GetVShift();
    const int cx = Sat32(dx - cell->GetHorzScrollOffset());
    const int cy = Sat32(dy - cell->GetVertScrollOffset());
    switch (kind) {
    case kCellDown: cell->SelectionMouseDown(button, shift, cx, cy); break;
    case kCellMove: cell->SelectionMouseMove(shift, cx, cy); break;
    default: cell->SelectionMouseUp(button, shift, cx, cy); break;
    }
}

namespace {

bool InContentArea(const TDVTableItemInfo& t, const TDVTableCellData& cell, int x, int y) {
    const int64_t hp = Len(t.CellHPadding), vp = Len(t.CellVPadding);
    return x >= cell.Left + hp && x < int64_t{cell.Left} + cell.Width - hp && y >= cell.Top + vp &&
           y < int64_t{cell.Top} + cell.Height - vp;
}

}  // namespace

// ---------------------------------------------------------------------------
// Mouse operations

bool TDVTableItemInfo::MouseMove(TShiftState shift, int x, int y, int itemNo, TDVDocumentHooks* data) {
    if (editorPressed_) {
        // The editor that took the press selects as the mouse moves; a
        // release that never came ends the press here.
        if ((shift & platform::ssLeft) == 0) {
            EndEditorPress(x, y);
            return true;
        }
        TDVTableInplaceEdit* editor = PressedEditor();
        if (editor == nullptr) {
            EndEditorPress(x, y);
            return true;
        }
        if (!MoveLeavesEditedCell(x, y)) {
            static_cast<platform::TControl*>(editor)->MouseMove(shift, EditorX(x), EditorY(y));
            return true;
        }
        // Into another cell: the editor closes and the drag selects cells
        // from the edited one.
        const int row = editor->Row, col = editor->Col;
        EndEditorPress(x, y);
        CloseInplaceEditor();
        SelStartRow = row;
        SelStartCol = col;
        SelRowOffs = SelColOffs = 0;
        selectKind_ = kSelectCells;
        SelectingCells = true;
        CaptureMouse();
    }
    if (rows_->IsEmpty() || MouseIgnoreCount > 0) return false;
    // The guide follows the mouse; the cursor stays what the press showed.
    if (ResizeDrag.Index >= 0) return true;
    auto* holder = HoldingFormattedData();
    const bool leftDown = (shift & platform::ssLeft) != 0;
    if (SelectingCells && leftDown && selectKind_ != kSelectCells) {
        // Along an edge: whole rows or whole columns up to the one under the mouse.
        const int index = selectKind_ == kSelectRows ? GetRowAt(y) : GetColumnAt(x);
        if (index >= 0) {
            const int rowOffs = selectKind_ == kSelectRows ? index - SelStartRow : RowCount() - 1;
            const int colOffs = selectKind_ == kSelectCols ? index - SelStartCol : ColCount() - 1;
            if (rowOffs != SelRowOffs || colOffs != SelColOffs) {
                SelectCells(SelStartRow, SelStartCol, rowOffs, colOffs);
                if (holder != nullptr) holder->Invalidate();
            }
        }
        return true;
    }
    int col = -1, row = -1;
    if (GetCellAtCached(x, y, col, row)) {
        if (SelectingCells && leftDown) {
            const int rowOffs = row - SelStartRow, colOffs = col - SelStartCol;
            if (rowOffs != SelRowOffs || colOffs != SelColOffs) {
                SelRowOffs = rowOffs;
                SelColOffs = colOffs;
                if (rowOffs != 0 || colOffs != 0) State |= kStateCellsSelected;
                else State &= static_cast<uint16_t>(~kStateCellsSelected);
                // The holder's selection is the table's cells now.
                if ((State & kStateCellsSelected) != 0 && holder != nullptr && holder->PartialSelectedItem != this)
                    holder->SetPartialSelectedItem(this);
                if (holder != nullptr) holder->Invalidate();
            }
        }
        if (!SelectingCells || (State & kStateCellsSelected) == 0) {
            const TDVTableCellData* cell = rows_->GetItem(row)->GetCell(col);
            if (cell != nullptr && InContentArea(*this, *cell, x, y))
                ForwardToCell(kCellMove, TMouseButton::mbLeft, shift, row, col, x, y);
        }
        // Over a cell the document shows its own cursor.
        return false;
    }
    if (SelectingCells) return true;
    // The border area.
    const TDVOptions options = OptionsOf(data);
    const bool mayselect = (options & dvoAllowSelection) != 0;
    const bool editable = IsEditable();
    int bc = 0, bx = 0, br = 0, by = 0;
    const int colBorder = GetColumnBorderAt(x, bc, bx);
    const int rowBorder = GetRowBorderAt(y, br, by);
    platform::TCursor cursor = platform::crArrow;
    if (colBorder == 0 && (Options & dvtoRowSelect) != 0 && mayselect) cursor = platform::crSelectRow;
    else if (colBorder > 0 && editable && (Options & dvtoColSizing) != 0) cursor = platform::crHSplit;
    else if (rowBorder == 0 && (Options & dvtoColSelect) != 0 && mayselect) cursor = platform::crSelectCol;
    else if (rowBorder > 0 && editable && (Options & dvtoRowSizing) != 0) cursor = platform::crVSplit;
    if (TCustomDVFormattedData* top = TopFormatted(HoldingData())) top->SetControlCursor(cursor);
    (void)itemNo;
    return true;
}

bool TDVTableItemInfo::CaptureMouse() {
    TCustomDVFormattedData* holder = HoldingFormattedData();
    if (holder == nullptr) return false;
    int left = 0, top = 0;
    if (!holder->SetCapturedItem(this, left, top)) return false;
    int ox = 0, oy = 0;
    holder->GetOrigin(ox, oy);
    ResizeDrag.TableLeft = Sat32(int64_t{ox} + left);
    ResizeDrag.TableTop = Sat32(int64_t{oy} + top);
    captureData_ = holder;
    return true;
}

void TDVTableItemInfo::ReleaseMouse() {
    if (captureData_ != nullptr) captureData_->ReleaseCapturedItem(this);
    captureData_ = nullptr;
}

bool TDVTableItemInfo::MouseDown(TMouseButton button, TShiftState shift, int x, int y, int, TDVDocumentHooks* data) {
    // A release the editor never got: it is not left busy.
    EndEditorPress(x, y);
    if (rows_->IsEmpty() || MouseIgnoreCount > 0) return false;
    TCustomDVFormattedData* holder = HoldingFormattedData();
    const bool editable = IsEditable();
    int col = -1, row = -1;
    const bool overCell = GetCellAtCached(x, y, col, row);
    // A cell of an editable table opens its editor.
    if ((button == TMouseButton::mbLeft || button == TMouseButton::mbRight) && overCell && editable &&
        (Options & dvtoEditing) != 0) {
        // The context menu works on the selected cells.
        if (button == TMouseButton::mbRight && IsCellSelected(row, col)) return true;
        int er = -1, ec = -1;
        if (StartCellEditing(row, col, false) && GetEditedCell(er, ec) && er == row && ec == col) {
            // The right button selects nothing: the caret of the editor
            // opened goes to the press point all the same.
            if (button == TMouseButton::mbRight)
                if (TDVTableInplaceEdit* editor = PressedEditor())
                    editor->EditData().PlaceCaretAtPoint(EditorX(x), EditorY(y));
            PassClickToEditor(button, shift, x, y);
            return true;
        }
        // Refused: the click selects as in a table that is not edited.
    }
    // Borders and edges.
    const TDVTableOptions edgeOptions = dvtoRowSizing | dvtoColSizing | dvtoRowSelect | dvtoColSelect;
    if (button == TMouseButton::mbLeft && !overCell && (Options & edgeOptions) != 0) {
        int bc = 0, bx = 0, br = 0, by = 0;
        const int colBorder = GetColumnBorderAt(x, bc, bx);
        const int rowBorder = GetRowBorderAt(y, br, by);
        const bool sizeCol = colBorder > 0 && editable && (Options & dvtoColSizing) != 0;
        const bool sizeRow = !sizeCol && rowBorder > 0 && editable && (Options & dvtoRowSizing) != 0;
        if (sizeCol || sizeRow) {
            if (!CaptureMouse()) return false;
            ResizeDrag.Index = sizeCol ? colBorder : rowBorder;
            ResizeDrag.StartX = x;
            ResizeDrag.StartY = y;
            ResizeDrag.Offset = sizeCol ? Sat32(int64_t{x} - bx) : Sat32(int64_t{y} - by);
            ResizeDrag.Limit1 = sizeCol ? bc : br;
            ResizeDrag.Limit2 = -1;
            if (sizeCol) {
                State |= kStateResizingColumn;
                if ((shift & platform::ssShift) != 0) State |= kStateResizeShift;
                else State &= static_cast<uint16_t>(~kStateResizeShift);
            } else {
                State &= static_cast<uint16_t>(~kStateResizingColumn);
            }
            if (TCustomDVFormattedData* top = TopFormatted(HoldingData())) {
                guideData_ = top;
                top->AssignXorDrawing(&TDVTableItemInfo::DrawResizeGuide, this);
                top->XorDrawAt(Sat32(int64_t{ResizeDrag.TableLeft} + x - top->GetHorzScrollOffset()),
                               Sat32(int64_t{ResizeDrag.TableTop} + y - top->GetVertScrollOffset()));
            }
            return true;
        }
        const bool selectCol = rowBorder == 0 && (Options & dvtoColSelect) != 0;
        const bool selectRow = !selectCol && colBorder == 0 && (Options & dvtoRowSelect) != 0;
        const int index = selectCol ? GetColumnAt(x) : selectRow ? GetRowAt(y) : -1;
        if (index >= 0) {
            if (selectCol) SelectCells(0, index, RowCount() - 1, 0);
            else SelectCells(index, 0, 0, ColCount() - 1);
            selectKind_ = selectCol ? kSelectCols : kSelectRows;
            SelectingCells = true;
            if (holder != nullptr) {
                if (holder->PartialSelectedItem != this) holder->SetPartialSelectedItem(this);
                holder->Invalidate();
            }
            CaptureMouse();
            return true;
        }
    }
    // Elsewhere: the cell under the mouse takes the click.
    CloseInplaceEditor();
    if (TCustomDVFormattedData* top = TopFormatted(HoldingData())) top->SetControlFocus();
    if (!overCell || button != TMouseButton::mbLeft) return overCell;
    ClickedRow = row;
    ClickedCol = col;
    // A new press drops the cells selected before.
    if ((State & kStateCellsSelected) != 0) {
        DeselectCells();
        if (holder != nullptr) holder->Invalidate();
    }
    const TDVTableCellData* cell = rows_->GetItem(row)->GetCell(col);
    if (cell != nullptr && InContentArea(*this, *cell, x, y)) ForwardToCell(kCellDown, button, shift, row, col, x, y);
    TCustomDVData* outer = HoldingData() != nullptr ? HoldingData()->GetOutermostData() : nullptr;
    const TDVOptions options = outer != nullptr ? outer->GetOptions() : OptionsOf(data);
    if ((options & dvoAllowSelection) != 0 && (Options & dvtoNoCellSelect) == 0) {
        SelStartRow = row;
        SelStartCol = col;
        SelRowOffs = SelColOffs = 0;
        selectKind_ = kSelectCells;
        SelectingCells = true;
        CaptureMouse();
        if (holder != nullptr) holder->Invalidate();
    }
    return true;
}

bool TDVTableItemInfo::MouseUp(TMouseButton button, TShiftState shift, int x, int y, int, TDVDocumentHooks* data) {
    if (editorPressed_) {
        EndEditorPress(x, y, button, shift);
        return true;
    }
    if (rows_->IsEmpty() || MouseIgnoreCount > 0) {
        // A drag begun before still ends with the button: the capture and
        // the guide do not outlive it.
        if (button == TMouseButton::mbLeft && (ResizeDrag.Index >= 0 || SelectingCells)) {
            EndResizeDrag();
            ResizeDrag.Index = -1;
            SelectingCells = false;
            ReleaseMouse();
        }
        return false;
    }
    TCustomDVFormattedData* holder = HoldingFormattedData();
    if (button == TMouseButton::mbLeft && ResizeDrag.Index >= 0) {
        EndResizeDrag();
        const TResizeDrag drag = ResizeDrag;
        ResizeDrag.Index = -1;
        const bool column = (State & kStateResizingColumn) != 0;
        ReleaseMouse();
        // The grid may have lost the border since the press.
        const bool borderThere = drag.Index >= 1 && drag.Index <= (column ? ColCount() : RowCount());
        if (IsEditable() && (x != drag.StartX || y != drag.StartY) && LayoutFitsGrid() && borderThere) {
            // The guide's place: the mouse less the press offset, never
            // before the start of the column (row) being resized.
            int64_t g = int64_t{column ? x : y} - drag.Offset;
            if (drag.Limit1 != -1) g = std::max<int64_t>(g, drag.Limit1);
            if (drag.Limit2 != -1) g = std::max<int64_t>(g, drag.Limit2);
            const int index = drag.Index - 1;
            if (column) {
                ApplyColumnResize(index, Sat32(g - formatting_->ColStarts[index]),
                                  (State & kStateResizeShift) != 0);
            } else {
                const TDVTableItemFormattingInfo& f = *formatting_;
                const int64_t start = f.RowStarts[index];
                ApplyRowResize(index, Sat32(g - start),
                               Sat32(start + f.RowHeights[index] + 2 * Len(CellVPadding)));
            }
        } else if (holder != nullptr) {
            holder->Invalidate();
        }
        return true;
    }
    int col = -1, row = -1;
    const bool overCell = GetCellAtCached(x, y, col, row);
    int er = -1, ec = -1;
    const bool editorOpen = GetEditedCell(er, ec);
    if (button == TMouseButton::mbLeft) {
        const bool wasSelecting = SelectingCells;
        if (!wasSelecting && !editorOpen) {
            if (overCell) {
                const TDVTableCellData* cell = rows_->GetItem(row)->GetCell(col);
                if (cell != nullptr && InContentArea(*this, *cell, x, y))
                    ForwardToCell(kCellUp, button, shift, row, col, x, y);
            }
        } else if (wasSelecting && selectKind_ == kSelectCells) {
            ForwardToCell(kCellUp, button, shift, SelStartRow, SelStartCol, x, y);
        }
        ReleaseMouse();
        SelectingCells = false;
        return wasSelecting || overCell;
    }
    if (!overCell || editorOpen) return false;
    ForwardToCell(kCellUp, button, shift, row, col, x, y);
    const TDVOptions options = OptionsOf(data);
    if (button == TMouseButton::mbRight && (options & dvoRClickDeselects) != 0 && !IsCellSelected(row, col) &&
        (State & kStateCellsSelected) != 0) {
        DeselectCells();
        if (holder != nullptr) holder->Invalidate();
    }
    return true;
}

void TDVTableItemInfo::MouseCaptureLost() {
    captureData_ = nullptr;
    EndResizeDrag();
    ResizeDrag.Index = -1;
    SelectingCells = false;
}

void TDVTableItemInfo::EndResizeDrag() {
    if (guideData_ != nullptr) guideData_->UnassignXorDrawing(&TDVTableItemInfo::DrawResizeGuide, this);
    guideData_ = nullptr;
}

// ---------------------------------------------------------------------------
// The guide

void TDVTableItemInfo::DrawDottedVLine(platform::TCanvas& canvas, int x, int y1, int y2) {
    for (int64_t g = y1; g < y2; g += 8)
        for (int o = 0; o <= 4; o += 2) {
            canvas.MoveTo(x, Sat32(g + o));
            canvas.LineTo(x, Sat32(g + o + 1));
        }
}

void TDVTableItemInfo::DrawDottedHLine(platform::TCanvas& canvas, int x1, int x2, int y) {
    for (int64_t g = x1; g < x2; g += 8)
        for (int o = 0; o <= 4; o += 2) {
            canvas.MoveTo(Sat32(g + o), y);
            canvas.LineTo(Sat32(g + o + 1), y);
        }
}

void TDVTableItemInfo::DrawResizeGuide(void* table, TCustomDVFormattedData* sender, TShiftState, int x, int y,
                                       platform::TCanvas& canvas, const platform::TRect& viewport) {
    auto* t = static_cast<TDVTableItemInfo*>(table);
    if (t == nullptr || sender == nullptr || t->ResizeDrag.Index < 0) return;
    const TResizeDrag& d = t->ResizeDrag;
    platform::TPen& pen = canvas.Pen();
    pen.Mode = platform::TPenMode::pmNot;
    pen.Width = 1;
    pen.Style = platform::TPenStyle::psSolid;
    canvas.Brush().Style = platform::TBrushStyle::bsClear;
    if ((t->State & kStateResizingColumn) != 0) {
        int64_t gx = int64_t{x} - d.Offset;
        if (d.Limit1 != -1 || d.Limit2 != -1) {
            // The table's left on the canvas: in the document, less the
            // scroll offset, moved as the canvas is.
            const int64_t off = int64_t{d.TableLeft} - sender->GetHorzScrollOffset() + viewport.Left;
            if (d.Limit1 != -1) gx = std::max(gx, d.Limit1 + off);
            if (d.Limit2 != -1) gx = std::max(gx, d.Limit2 + off);
        }
        DrawDottedVLine(canvas, Sat32(gx), viewport.Top, viewport.Bottom);
    } else {
        int64_t gy = int64_t{y} - d.Offset;
        if (d.Limit1 != -1 || d.Limit2 != -1) {
            const int64_t off = int64_t{d.TableTop} - sender->GetVertScrollOffset() + viewport.Top;
            if (d.Limit1 != -1) gy = std::max(gy, d.Limit1 + off);
            if (d.Limit2 != -1) gy = std::max(gy, d.Limit2 + off);
        }
        DrawDottedHLine(canvas, viewport.Left, viewport.Right, Sat32(gy));
    }
    pen.Mode = platform::TPenMode::pmCopy;
}

// ---------------------------------------------------------------------------
// Applying sizes

// Sets a cell's wanted size inside the change bracket: a recorded cell
// property change in an editor, stored otherwise.
void TDVTableItemInfo::SetCellSize(int row, int col, bool width, int32_t value) {
    rows_->SetCellIntProperty(row, col, width ? "BestWidth" : "BestHeight", value);
}

namespace {

// Whether a cell of the column's own, or a merged cell ending in it, wants
// a percentage.
bool ColumnHasPercentWidth(const TDVTableRows& rows, int col) {
    for (int r = 0; r < rows.Count(); ++r) {
        int mr = -1, mc = -1;
        const TDVTableCellData* cell = rows.GetMainCell(r, col, mr, mc);
        if (cell == nullptr || cell->BestWidth >= 0) continue;
        if (mc == col && cell->ColSpan <= 1) return true;
        if (int64_t{mc} + std::max(1, cell->ColSpan) - 1 == col) return true;
    }
    return false;
}

}  // namespace

void TDVTableItemInfo::ApplyRowResize(int row, int newY, int /*oldBottom*/) {
    if (row < 0 || row >= RowCount() || !LayoutFitsGrid()) return;
    RunStructuralChange([&] {
        const TDVTableItemFormattingInfo& f = *formatting_;
        const int R = RowCount(), C = ColCount();
        const int64_t cvp = Len(CellVPadding), cbw = Len(CellBorderWidth);
        const int64_t halfGap = row == R - 1 ? (Len(BorderWidth) + Spacing(BorderVSpacing) + cbw + 1) / 2
                                             : Spacing(CellVSpacing) / 2 + cbw;
        const int64_t h = std::clamp<int64_t>(int64_t{newY} - 2 * cvp - halfGap, 0, kLen);
        const int64_t newBottom = int64_t{f.RowStarts[row]} + newY - halfGap;
        bool singleSet = false;
        TDVTableRow* rowObj = rows_->GetItem(row);
        for (int c = 0; c < rowObj->Count(); ++c)
            if (TDVTableCellData* cell = rowObj->GetCell(c); cell != nullptr && cell->RowSpan <= 1) {
                SetCellSize(row, c, false, static_cast<int32_t>(h));
                singleSet = true;
            }
        // Cells from above that end in this row.
        for (int c = 0; c < C; ++c) {
            int mr = -1, mc = -1;
            TDVTableCellData* cell = rows_->GetMainCell(row, c, mr, mc);
            if (cell == nullptr || mr >= row || mc != c || int64_t{mr} + cell->RowSpan - 1 != row) continue;
            const int64_t v = singleSet ? 0 : std::clamp<int64_t>(newBottom - cell->Top - 2 * cvp, 0, kLen);
            SetCellSize(mr, mc, false, static_cast<int32_t>(v));
        }
        StoredWidth = 0;
    });
    ResizeApplied(0, row);
}

void TDVTableItemInfo::ApplyColumnResize(int col, int newX, bool shift) {
    if (col < 0 || col >= ColCount() || !LayoutFitsGrid()) return;
    RunStructuralChange([&] {
        const TDVTableItemFormattingInfo& f = *formatting_;
        const int C = ColCount();
        const int64_t chp = Len(CellHPadding), cbw = Len(CellBorderWidth);
        const int64_t halfGap = col == C - 1 ? (Len(BorderWidth) + Spacing(BorderHSpacing) + cbw + 1) / 2
                                             : cbw + Spacing(CellHSpacing) / 2;
        const int64_t w = std::clamp<int64_t>(int64_t{newX} - 2 * chp - halfGap, 1, kLen);
        if (!ColumnHasPercentWidth(*rows_, col)) {
            const int64_t change = w - f.ColWidths[col];
            // The next column is given from the old layout, before this one changes.
            const bool next = !shift && col + 1 < C && !ColumnHasPercentWidth(*rows_, col + 1);
            const int64_t nextWidth = next ? std::max<int64_t>(int64_t{f.ColWidths[col + 1]} - change, 1) : 0;
            PixelWidthOf(col, static_cast<int>(w));
            if (next) PixelWidthOf(col + 1, static_cast<int>(std::min(nextWidth, kLen)));
        } else {
            PercentWidthOf(col, static_cast<int>(w));
        }
        StoredWidth = 0;
    });
    ResizeApplied(1, col);
}

namespace {

// Visits the cells of the column: fn(cell, row, col, merged) for its own
// single cells first, then for the merged cells ending in it.
template <class F>
void ForColumnCells(TDVTableRows& rows, int col, F&& fn) {
    for (int r = 0; r < rows.Count(); ++r) {
        TDVTableRow* row = rows.GetItem(r);
        if (col >= row->Count()) continue;
        if (TDVTableCellData* cell = row->GetCell(col); cell != nullptr && cell->ColSpan <= 1)
            fn(*cell, r, col, false);
    }
    for (int r = 0; r < rows.Count(); ++r) {
        int mr = -1, mc = -1;
        TDVTableCellData* cell = rows.GetMainCell(r, col, mr, mc);
        if (cell == nullptr || mr != r || mc >= col || int64_t{mc} + cell->ColSpan - 1 != col) continue;
        fn(*cell, mr, mc, true);
    }
}

}  // namespace

void TDVTableItemInfo::SetColumnPixelWidth(int col, int width) {
    if (col < 0 || col >= ColCount() || !LayoutFitsGrid()) return;
    RunStructuralChange([&] {
        PixelWidthOf(col, width);
        StoredWidth = 0;
    });
}

void TDVTableItemInfo::SetColumnPercentWidth(int col, int width) {
    if (col < 0 || col >= ColCount() || !LayoutFitsGrid()) return;
    RunStructuralChange([&] {
        PercentWidthOf(col, width);
        StoredWidth = 0;
    });
}

void TDVTableItemInfo::PixelWidthOf(int col, int width) {
    const int64_t w = std::clamp<int64_t>(width, 1, kLen);
    const int64_t change = w - formatting_->ColWidths[col];
    const int64_t pad = 2 * Len(CellHPadding);
    bool singleSet = false;
    ForColumnCells(*rows_, col, [&](TDVTableCellData& cell, int r, int c, bool merged) {
        if (!merged) {
            SetCellSize(r, c, true, static_cast<int32_t>(w));
            singleSet = true;
            return;
        }
        const int64_t v = singleSet ? 0 : std::clamp<int64_t>(int64_t{cell.Width} - pad + change, 1, kLen);
        SetCellSize(r, c, true, static_cast<int32_t>(v));
    });
}

void TDVTableItemInfo::PercentWidthOf(int col, int width) {
    const int C = ColCount();
    const int64_t w = std::clamp<int64_t>(width, 1, kLen);
    const int64_t change = w - formatting_->ColWidths[col];
    const int64_t pad = 2 * Len(CellHPadding);
    // The inner width as the minimum width counts the frame.
    const int64_t frame = 2 * (Len(BorderWidth) + Spacing(BorderHSpacing)) + (int64_t{C} - 1) * Spacing(CellHSpacing) +
                          int64_t{C} * 2 * Len(CellBorderWidth);
    const int64_t divisor = int64_t{formatting_->TableWidth} - frame;
    auto percent = [divisor](int64_t v) -> int32_t {
        if (divisor <= 0) return -100;
        return static_cast<int32_t>(std::clamp<int64_t>(-(v * 100 / divisor), -100, -1));
    };
    bool singleSet = false;
    ForColumnCells(*rows_, col, [&](TDVTableCellData& cell, int r, int c, bool merged) {
        if (!merged) {
            SetCellSize(r, c, true, percent(w));
            singleSet = true;
            return;
        }
        SetCellSize(r, c, true, singleSet ? 0 : percent(std::max<int64_t>(int64_t{cell.Width} - pad + change, 1)));
    });
}

// After a size change: a new layout, the item laid out again in its
// document, and the editor's OnItemResize.
void TDVTableItemInfo::ResizeApplied(int val1, int val2) {
    StoredWidth = 0;
    Changed();
    TCustomDVData* holder = HoldingData();
    if (holder == nullptr) return;
    const int itemNo = holder->IndexOfItem(this);
    if (itemNo < 0) return;
    if (auto* editor = dynamic_cast<TDVEditDVData*>(holder)) {
        const TDVEditDVData::TEditRange range = editor->BeginEditRange(itemNo, itemNo);
        editor->ReformatAfterEdit(range, false);
        editor->Invalidate();
    } else if (TCustomDVFormattedData* top = TopFormatted(holder)) {
        top->Format();
        top->Invalidate();
    }
    if (auto* editor = dynamic_cast<TDVEditDVData*>(TopFormatted(holder))) editor->TableResized(holder, itemNo, val1, val2);
}

// ---------------------------------------------------------------------------
// Cell editing

bool TDVTableItemInfo::DoCellEditing(int row, int col, bool automatic) {
    bool allow = true;
    if (OnCellEditing) OnCellEditing(this, row, col, automatic, allow);
    return allow;
}

bool TDVTableItemInfo::StartCellEditing(int row, int col, bool automatic, bool selectAll, bool caretAtStart,
                                        bool caretAtEnd, bool readOnly) {
    // Only a table in an editor's own document, which records changes.
    auto* holder = dynamic_cast<TDVEditDVData*>(HoldingData());
    if (holder == nullptr || !rows_->RecordsUndo()) return false;
    if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount() || rows_->GetItem(row)->GetCell(col) == nullptr)
        return false;
    if (!automatic && !DoCellEditing(row, col, automatic)) return false;
    CloseInplaceEditor();
    // The caret goes into the cell: the holder's selection ends, whether it
    // is cells of this table (its partial selection) or items, this table
    // among them. What it had drawn is painted anew.
    const bool drawn = holder->HasSelection(false, true) || (State & kStateCellsSelected) != 0;
    holder->Deselect(nullptr, drawn);
    DeselectCells();
    if (drawn) holder->Invalidate();
    const int caretItemNo = caretAtEnd && !caretAtStart ? -2 : -1;
    TDVTableInplaceEdit* editor = OpenEditor(row, col, caretItemNo, 0, automatic, false);
    if (editor == nullptr) return false;
    // Asked read-only, the cell's editor refuses changes of its own; it is
    // read-only anyway whenever the editor around is (it asks that editor).
    if (readOnly) editor->SetReadOnly(true);
    if (selectAll) editor->EditData().SelectAll();
    ClickedRow = row;
    ClickedCol = col;
    return true;
}

bool TDVTableItemInfo::GetEditedCell(int& row, int& col) const {
    const bool open = inplaceEditor_ != nullptr && !inplaceEditor_->Finished();
    row = open ? inplaceEditor_->Row : -1;
    col = open ? inplaceEditor_->Col : -1;
    return open;
}

// ---------------------------------------------------------------------------
// The press that opened an editor

TDVTableInplaceEdit* TDVTableItemInfo::PressedEditor() const {
    TDVTableInplaceEdit* editor = inplaceEditor_;
    return editor != nullptr && !editor->Finished() && editor->Cell != nullptr ? editor : nullptr;
}

// The editor covers its cell: a table point in the editor's client area.
int TDVTableItemInfo::EditorX(int x) const {
    const TDVTableInplaceEdit* editor = PressedEditor();
    return editor != nullptr ? Sat32(int64_t{x} - editor->Cell->Left) : x;
}

int TDVTableItemInfo::EditorY(int y) const {
    const TDVTableInplaceEdit* editor = PressedEditor();
    return editor != nullptr ? Sat32(int64_t{y} - editor->Cell->Top) : y;
}

// The click that opened the editor places its caret where it came; the
// mouse stays with the table, which hands the editor the moves and the
// release. The opening click is no first half of a double click there.
void TDVTableItemInfo::PassClickToEditor(TMouseButton button, TShiftState shift, int x, int y) {
    TDVTableInplaceEdit* editor = PressedEditor();
    if (editor == nullptr) return;
    const auto opened = editor->ClickTime;
    editor->ClickTime = {};
    static_cast<platform::TControl*>(editor)->MouseDown(button, shift, EditorX(x), EditorY(y));
    editor->ClickTime = opened;
    editorPressed_ = true;
    pressedButton_ = button;
    CaptureMouse();
}

// Whether the mouse, pressed in the edited cell, stands over another cell
// of a table that lets the mouse select cells.
bool TDVTableItemInfo::MoveLeavesEditedCell(int x, int y) {
    const TDVTableInplaceEdit* editor = PressedEditor();
    if (editor == nullptr || (Options & dvtoNoCellSelect) != 0) return false;
    TCustomDVData* outer = HoldingData() != nullptr ? HoldingData()->GetOutermostData() : nullptr;
    if (outer == nullptr || (outer->GetOptions() & dvoAllowSelection) == 0) return false;
    int col = -1, row = -1;
    return GetCellAtCached(x, y, col, row) && (row != editor->Row || col != editor->Col);
}

void TDVTableItemInfo::EndEditorPress(int x, int y) { EndEditorPress(x, y, pressedButton_, 0); }

void TDVTableItemInfo::EndEditorPress(int x, int y, TMouseButton button, TShiftState shift) {
    if (!editorPressed_) return;
    editorPressed_ = false;
    ReleaseMouse();
    if (TDVTableInplaceEdit* editor = PressedEditor()) {
        static_cast<platform::TControl*>(editor)->MouseUp(button, shift, EditorX(x), EditorY(y));
        editor->Busy = false;
    }
}

}  // namespace richtext
