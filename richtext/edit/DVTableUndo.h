// The undo records of a table's grid changes and the factory that makes
// them. The grid primitives (DVTableMerge.cpp) ask the factory for a record
// before they change anything, fill its fields and, where the change removes
// rows or cells, hand those over to it; the inverse primitives take them
// back. Replaying a record (its Undo) belongs to the table operations; the
// default factory makes no record, so nothing is recorded.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "richtext/edit/DVUndo.h"

namespace richtext {

class TDVEditDVData;
class TDVTableItemInfo;
class TDVTableRow;
class TDVTableCellData;

// The kinds of record the grid primitives ask for.
enum class TDVTableUndoKind : uint8_t {
    InsertTableRows, InsertTableCell, SpreadOverEmptyCells, Span, ChangeEmptyCellStyles, FreeEmptyCell,
    InsertEmptyCell, CellSplitHorz, CellSplitVert, DeleteRows, DeleteCols, CellsClear, Merge
};

// Every table record names its table by item number in the holding document.
class TDVUndoTableInfo : public TDVUndoInfo {
public:
    explicit TDVUndoTableInfo(TDVTableUndoKind kind) : TDVUndoInfo(dvuaModify), Kind(kind) {}
    const TDVTableUndoKind Kind;
    int ItemNo = -1;
};

class TDVUndoInsertTableRows : public TDVUndoTableInfo {
public:
    TDVUndoInsertTableRows() : TDVUndoTableInfo(TDVTableUndoKind::InsertTableRows) {}
    int Index = 0, Count = 0;
};

class TDVUndoInsertTableCell : public TDVUndoTableInfo {
public:
    TDVUndoInsertTableCell() : TDVUndoTableInfo(TDVTableUndoKind::InsertTableCell) {}
    int Row = 0, Col = 0;
};

class TDVUndoSpreadOverEmptyCells : public TDVUndoTableInfo {
public:
    TDVUndoSpreadOverEmptyCells() : TDVUndoTableInfo(TDVTableUndoKind::SpreadOverEmptyCells) {}
    int Row = 0, Col = 0, ColSpan = 1;
};

class TDVUndoSpan : public TDVUndoTableInfo {
public:
    TDVUndoSpan() : TDVUndoTableInfo(TDVTableUndoKind::Span) {}
    int Row = 0, Col = 0;
    bool IsColSpan = false;
    int32_t OldValue = 1;
};

class TDVUndoChangeEmptyCellStyles : public TDVUndoTableInfo {
public:
    TDVUndoChangeEmptyCellStyles() : TDVUndoTableInfo(TDVTableUndoKind::ChangeEmptyCellStyles) {}
    int Row = 0, Col = 0;
    int32_t OldStyleNo = 0, OldParaNo = 0;
};

// A block of slots: freed cells, or inserted empty slots.
class TDVUndoTableBlock : public TDVUndoTableInfo {
public:
    using TDVUndoTableInfo::TDVUndoTableInfo;
    int Row = 0, Col = 0, RowCount = 0, ColCount = 0;
};

class TDVUndoFreeEmptyCell : public TDVUndoTableBlock {
public:
    TDVUndoFreeEmptyCell() : TDVUndoTableBlock(TDVTableUndoKind::FreeEmptyCell) {}
};

class TDVUndoInsertEmptyCell : public TDVUndoTableBlock {
public:
    TDVUndoInsertEmptyCell() : TDVUndoTableBlock(TDVTableUndoKind::InsertEmptyCell) {}
};

// A merged cell split at NewRow (NewCol): the old size comes back on join.
class TDVUndoCellSpitHorz : public TDVUndoTableInfo {
public:
    TDVUndoCellSpitHorz() : TDVUndoTableInfo(TDVTableUndoKind::CellSplitHorz) {}
    int Row = 0, Col = 0, NewRow = 0;
    bool DivideHeight = false;
    int32_t OldBestHeight = 0;
};

class TDVUndoCellSpitVert : public TDVUndoTableInfo {
public:
    TDVUndoCellSpitVert() : TDVUndoTableInfo(TDVTableUndoKind::CellSplitVert) {}
    int Row = 0, Col = 0, NewCol = 0;
    bool DivideWidth = false;
    int32_t OldBestWidth = 0;
};

// Removed rows, in order; their cells lie in the undo list.
class TDVUndoDeleteRows : public TDVUndoTableInfo {
public:
    TDVUndoDeleteRows();
    ~TDVUndoDeleteRows() override;
    int Index = 0, Count = 0;
    std::vector<std::unique_ptr<TDVTableRow>> Rows;
};

// Removed slots, row by row, each row's from the last column of the range
// to the first; covered slots are kept as nullptr.
class TDVUndoDeleteCols : public TDVUndoTableInfo {
public:
    TDVUndoDeleteCols();
    ~TDVUndoDeleteCols() override;
    int Index = 0, Count = 0;
    std::vector<std::unique_ptr<TDVTableCellData>> Cells;
};

// Cleared cells: their positions and the cells themselves, in list order.
class TDVUndoCellsClear : public TDVUndoTableInfo {
public:
    TDVUndoCellsClear();
    ~TDVUndoCellsClear() override;
    std::vector<int> Rows, Cols;
    std::vector<std::unique_ptr<TDVTableCellData>> Cells;
};

// One cell taken in by a merge: its position, the cell and how many items
// it gave to the top-left cell.
struct TDVUndoMergeItem {
    TDVUndoMergeItem();
    TDVUndoMergeItem(TDVUndoMergeItem&&) noexcept;
    TDVUndoMergeItem& operator=(TDVUndoMergeItem&&) noexcept;
    ~TDVUndoMergeItem();
    int Row = 0, Col = 0, ItemCount = 0;
    std::unique_ptr<TDVTableCellData> Cell;
};

class TDVUndoMerge : public TDVUndoTableInfo {
public:
    TDVUndoMerge() : TDVUndoTableInfo(TDVTableUndoKind::Merge) {}
    int Row = 0, Col = 0;
    int32_t OldColSpan = 1, OldRowSpan = 1, OldBestWidth = 0;
    int32_t NewColSpan = 1, NewRowSpan = 1;
    // The top-left cell's item count before the merge.
    int OldItemCount = 0;
    std::vector<TDVUndoMergeItem> Items;
};

// Makes the grid's undo records. A record it answers is already placed in
// the editor's current undo list (which owns it); nullptr: none. The
// primitive then sets the record's ItemNo and fills its fields.
class TDVTableUndoFactory {
public:
    virtual ~TDVTableUndoFactory() = default;
    virtual TDVUndoTableInfo* MakeRecord(TDVEditDVData& editor, TDVTableItemInfo& table, TDVTableUndoKind kind);
};

// The factory in use; the default one makes no records.
TDVTableUndoFactory& GetTableUndoFactory();
// Replaces the factory (nullptr: the default one again).
void SetTableUndoFactory(std::unique_ptr<TDVTableUndoFactory> factory);

}  // namespace richtext
