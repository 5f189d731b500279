// The undo records of a table's grid changes and the factory that makes
// them. The grid primitives (DVTableMerge.cpp) ask the factory for a record
// before they change anything, fill its fields and, where the change removes
// rows or cells, hand those over to it; the inverse primitives take them
// back. The default factory places each record in the editor's current list.
//
// Every grid record replays both ways (DVTableReplay.cpp): a record made by
// a change undoes it, its reverse (Redo set) makes the change again. A
// replay finds its table by item number, checks the grid against what it
// is about to do (raising "Undo error" and changing nothing when the grid
// does not fit), asks the factory for its reverse, then changes the grid
// with the primitives' own recording off.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/Graphics.h"
#include "richtext/edit/DVUndo.h"

namespace richtext {

class TDVEditDVData;
class TDVTableItemInfo;
class TDVTableRow;
class TDVTableRows;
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
    // false: the record takes its change back; true: it makes it again.
    bool Redo = false;

    void Undo(TDVEditDVData& data) override;
    void SetItemsRange(int& startItemNo, int& endItemNo, TDVEditDVData&) override {
        startItemNo = endItemNo = ItemNo;
    }

    // The grid checks of the replay (throws "Undo error") and the replay
    // itself; reverse is the factory's record of the same kind (nullptr:
    // none is kept). Used by Undo, and by tests replaying on a bare grid.
    virtual void CheckReplay(const TDVTableRows& rows) const = 0;
    virtual void Replay(TDVTableRows& rows, TDVUndoTableInfo* reverse) = 0;
};

class TDVUndoInsertTableRows : public TDVUndoTableInfo {
public:
    TDVUndoInsertTableRows() : TDVUndoTableInfo(TDVTableUndoKind::InsertTableRows) {}
    int Index = 0, Count = 0;
    // The rows taken out by undoing the insertion, put back by the redo.
    std::vector<std::unique_ptr<TDVTableRow>> Rows;
    TDVUndoInsertTableRows(const TDVUndoInsertTableRows&) = delete;
    ~TDVUndoInsertTableRows() override;
    void CheckReplay(const TDVTableRows& rows) const override;
    void Replay(TDVTableRows& rows, TDVUndoTableInfo* reverse) override;
};

class TDVUndoInsertTableCell : public TDVUndoTableInfo {
public:
    TDVUndoInsertTableCell() : TDVUndoTableInfo(TDVTableUndoKind::InsertTableCell) {}
    int Row = 0, Col = 0;
    // The cell taken out by undoing the insertion, put back by the redo.
    std::unique_ptr<TDVTableCellData> Cell;
    ~TDVUndoInsertTableCell() override;
    void CheckReplay(const TDVTableRows& rows) const override;
    void Replay(TDVTableRows& rows, TDVUndoTableInfo* reverse) override;
};

class TDVUndoSpreadOverEmptyCells : public TDVUndoTableInfo {
public:
    TDVUndoSpreadOverEmptyCells() : TDVUndoTableInfo(TDVTableUndoKind::SpreadOverEmptyCells) {}
    int Row = 0, Col = 0, ColSpan = 1;
    void CheckReplay(const TDVTableRows& rows) const override;
    void Replay(TDVTableRows& rows, TDVUndoTableInfo* reverse) override;
};

class TDVUndoSpan : public TDVUndoTableInfo {
public:
    TDVUndoSpan() : TDVUndoTableInfo(TDVTableUndoKind::Span) {}
    int Row = 0, Col = 0;
    bool IsColSpan = false;
    int32_t OldValue = 1;
    void CheckReplay(const TDVTableRows& rows) const override;
    void Replay(TDVTableRows& rows, TDVUndoTableInfo* reverse) override;
};

class TDVUndoChangeEmptyCellStyles : public TDVUndoTableInfo {
public:
    TDVUndoChangeEmptyCellStyles() : TDVUndoTableInfo(TDVTableUndoKind::ChangeEmptyCellStyles) {}
    int Row = 0, Col = 0;
    int32_t OldStyleNo = 0, OldParaNo = 0;
    void CheckReplay(const TDVTableRows& rows) const override;
    void Replay(TDVTableRows& rows, TDVUndoTableInfo* reverse) override;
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
    void CheckReplay(const TDVTableRows& rows) const override;
    void Replay(TDVTableRows& rows, TDVUndoTableInfo* reverse) override;
};

class TDVUndoInsertEmptyCell : public TDVUndoTableBlock {
public:
    TDVUndoInsertEmptyCell() : TDVUndoTableBlock(TDVTableUndoKind::InsertEmptyCell) {}
    void CheckReplay(const TDVTableRows& rows) const override;
    void Replay(TDVTableRows& rows, TDVUndoTableInfo* reverse) override;
};

// A merged cell split at NewRow (NewCol): the old size comes back on join.
class TDVUndoCellSpitHorz : public TDVUndoTableInfo {
public:
    TDVUndoCellSpitHorz() : TDVUndoTableInfo(TDVTableUndoKind::CellSplitHorz) {}
    int Row = 0, Col = 0, NewRow = 0;
    bool DivideHeight = false;
    int32_t OldBestHeight = 0;
    void CheckReplay(const TDVTableRows& rows) const override;
    void Replay(TDVTableRows& rows, TDVUndoTableInfo* reverse) override;
};

class TDVUndoCellSpitVert : public TDVUndoTableInfo {
public:
    TDVUndoCellSpitVert() : TDVUndoTableInfo(TDVTableUndoKind::CellSplitVert) {}
    int Row = 0, Col = 0, NewCol = 0;
    bool DivideWidth = false;
    int32_t OldBestWidth = 0;
    void CheckReplay(const TDVTableRows& rows) const override;
    void Replay(TDVTableRows& rows, TDVUndoTableInfo* reverse) override;
};

// Removed rows, in order; their cells lie in the undo list.
class TDVUndoDeleteRows : public TDVUndoTableInfo {
public:
    TDVUndoDeleteRows();
    ~TDVUndoDeleteRows() override;
    int Index = 0, Count = 0;
    std::vector<std::unique_ptr<TDVTableRow>> Rows;
    void CheckReplay(const TDVTableRows& rows) const override;
    void Replay(TDVTableRows& rows, TDVUndoTableInfo* reverse) override;
};

// Removed slots, row by row, each row's from the last column of the range
// to the first; covered slots are kept as nullptr.
class TDVUndoDeleteCols : public TDVUndoTableInfo {
public:
    TDVUndoDeleteCols();
    ~TDVUndoDeleteCols() override;
    int Index = 0, Count = 0;
    std::vector<std::unique_ptr<TDVTableCellData>> Cells;
    void CheckReplay(const TDVTableRows& rows) const override;
    void Replay(TDVTableRows& rows, TDVUndoTableInfo* reverse) override;
};

// Cleared cells: their positions and the cells themselves, in list order.
class TDVUndoCellsClear : public TDVUndoTableInfo {
public:
    TDVUndoCellsClear();
    ~TDVUndoCellsClear() override;
    std::vector<int> Rows, Cols;
    std::vector<std::unique_ptr<TDVTableCellData>> Cells;
    void CheckReplay(const TDVTableRows& rows) const override;
    void Replay(TDVTableRows& rows, TDVUndoTableInfo* reverse) override;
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
    // The top-left cell's BestWidth after the merge (made again by a redo).
    int32_t NewBestWidth = 0;
    void CheckReplay(const TDVTableRows& rows) const override;
    void Replay(TDVTableRows& rows, TDVUndoTableInfo* reverse) override;
};

// Property changes of one cell, by name, through the cell's property
// object; the record finds the cell again by its row and column in the
// table at ItemNo (a slot that no longer holds a cell: "Undo error").
class TDVUndoModifyCellIntProperty : public TDVUndoModifyItemIntProperty {
public:
    int Row = 0, Col = 0;
    std::unique_ptr<TDVUndoModifyItemProps> GetOppositeClass() const override {
        return std::make_unique<TDVUndoModifyCellIntProperty>();
    }
    void SetOppositeUndoInfoProps(TDVUndoModifyItemProps* opposite) override;
    void Undo(TDVEditDVData& data) override;
};

class TDVUndoModifyCellStrProperty : public TDVUndoModifyItemStrProperty {
public:
    int Row = 0, Col = 0;
    std::unique_ptr<TDVUndoModifyItemProps> GetOppositeClass() const override {
        return std::make_unique<TDVUndoModifyCellStrProperty>();
    }
    void SetOppositeUndoInfoProps(TDVUndoModifyItemProps* opposite) override;
    void Undo(TDVEditDVData& data) override;
};

class TDVUndoModifyCellIntProperties : public TDVUndoModifyItemIntProperties {
public:
    int Row = 0, Col = 0;
    std::unique_ptr<TDVUndoModifyItemProps> GetOppositeClass() const override {
        return std::make_unique<TDVUndoModifyCellIntProperties>();
    }
    void SetOppositeUndoInfoProps(TDVUndoModifyItemProps* opposite) override;
    void Undo(TDVEditDVData& data) override;
};

// The visible sides of the table (Row and Col -1) or of a cell.
class TDVUndoModifyVisibleBorders : public TDVUndoItemNoInfo {
public:
    TDVUndoModifyVisibleBorders() : TDVUndoItemNoInfo(dvuaModify) {}
    // A record that gives the sides back as they are now.
    template <class Sides>
    static std::unique_ptr<TDVUndoModifyVisibleBorders> Keeping(int itemNo, int row, int col, const Sides& sides) {
        auto r = std::make_unique<TDVUndoModifyVisibleBorders>();
        r->ItemNo = itemNo;
        r->Row = row;
        r->Col = col;
        r->Left = sides.Left;
        r->Top = sides.Top;
        r->Right = sides.Right;
        r->Bottom = sides.Bottom;
        return r;
    }
    int Row = -1, Col = -1;
    bool Left = true, Top = true, Right = true, Bottom = true;
    void Undo(TDVEditDVData& data) override;
};

// The background picture of the table (Row and Col -1) or of a cell; the
// record owns the old picture (nullptr: none).
class TDVUndoModifyBackgroundImage : public TDVUndoItemNoInfo {
public:
    TDVUndoModifyBackgroundImage();
    ~TDVUndoModifyBackgroundImage() override;
    int Row = -1, Col = -1;
    std::unique_ptr<platform::TGraphic> Picture;
    void Undo(TDVEditDVData& data) override;
};

// Makes the grid's undo records. A record it answers is already placed in
// the editor's current undo list (which owns it); nullptr: none. The
// primitive then sets the record's ItemNo and fills its fields.
class TDVTableUndoFactory {
public:
    virtual ~TDVTableUndoFactory() = default;
    virtual TDVUndoTableInfo* MakeRecord(TDVEditDVData& editor, TDVTableItemInfo& table, TDVTableUndoKind kind);
};

// The factory in use; the default one places each record in the editor's
// current list (none while the editor records nowhere).
TDVTableUndoFactory& GetTableUndoFactory();
// Replaces the factory (nullptr: the default one again).
void SetTableUndoFactory(std::unique_ptr<TDVTableUndoFactory> factory);

}  // namespace richtext
