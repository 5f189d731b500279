// The table's undo records own what the grid primitives handed over to
// them; the default factory records nothing.
#include "richtext/edit/DVTableUndo.h"

#include "richtext/edit/DVEDVData.h"
#include "richtext/edit/DVTable.h"

namespace richtext {

// Defines the special members of the records that own rows or cells, and the factory that makes
// and files grid records. The header only forward-declares the row and cell types, while
// destroying a unique_ptr needs the complete type, so these bodies must stay here.
TDVUndoDeleteRows::TDVUndoDeleteRows() : TDVUndoTableInfo(TDVTableUndoKind::DeleteRows) {}
TDVUndoDeleteRows::~TDVUndoDeleteRows() = default;

TDVUndoDeleteCols::TDVUndoDeleteCols() : TDVUndoTableInfo(TDVTableUndoKind::DeleteCols) {}
TDVUndoDeleteCols::~TDVUndoDeleteCols() = default;

TDVUndoCellsClear::TDVUndoCellsClear() : TDVUndoTableInfo(TDVTableUndoKind::CellsClear) {}
TDVUndoCellsClear::~TDVUndoCellsClear() = default;

TDVUndoMergeItem::TDVUndoMergeItem() = default;
// Declaring the moves leaves the item without copies, so a taken-in cell keeps a single owner when
// a merge's Items vector grows.
TDVUndoMergeItem::TDVUndoMergeItem(TDVUndoMergeItem&&) noexcept = default;
TDVUndoMergeItem& TDVUndoMergeItem::operator=(TDVUndoMergeItem&&) noexcept = default;
TDVUndoMergeItem::~TDVUndoMergeItem() = default;

namespace {

std::unique_ptr<TDVUndoTableInfo> NewRecord(TDVTableUndoKind kind) {
    switch (kind) {
    case TDVTableUndoKind::InsertTableRows: return std::make_unique<TDVUndoInsertTableRows>();
    case TDVTableUndoKind::InsertTableCell: return std::make_unique<TDVUndoInsertTableCell>();
    case TDVTableUndoKind::SpreadOverEmptyCells: return std::make_unique<TDVUndoSpreadOverEmptyCells>();
    case TDVTableUndoKind::Span: return std::make_unique<TDVUndoSpan>();
    case TDVTableUndoKind::ChangeEmptyCellStyles: return std::make_unique<TDVUndoChangeEmptyCellStyles>();
    case TDVTableUndoKind::FreeEmptyCell: return std::make_unique<TDVUndoFreeEmptyCell>();
    case TDVTableUndoKind::InsertEmptyCell: return std::make_unique<TDVUndoInsertEmptyCell>();
    case TDVTableUndoKind::CellSplitHorz: return std::make_unique<TDVUndoCellSpitHorz>();
    case TDVTableUndoKind::CellSplitVert: return std::make_unique<TDVUndoCellSpitVert>();
    case TDVTableUndoKind::DeleteRows: return std::make_unique<TDVUndoDeleteRows>();
    case TDVTableUndoKind::DeleteCols: return std::make_unique<TDVUndoDeleteCols>();
    case TDVTableUndoKind::CellsClear: return std::make_unique<TDVUndoCellsClear>();
    case TDVTableUndoKind::Merge: return std::make_unique<TDVUndoMerge>();
    }
    // Reached only by a value outside the cases above; a new kind needs its own case or its
    // primitive fails here.
    throw EDocViewError(dverr::UndoError);
}

}  // namespace

TDVUndoTableInfo* TDVTableUndoFactory::MakeRecord(TDVEditDVData& editor, TDVTableItemInfo&, TDVTableUndoKind kind) {
    TDVUndoList* list = editor.GetUndoList();
    if (list == nullptr) return nullptr;
    // Throws when no group is open or the last one is pure typing. Primitives ask before changing
    // anything, so the grid is still untouched then.
    list->CheckCanAdd();
    std::unique_ptr<TDVUndoTableInfo> record = NewRecord(kind);
    // Taken before the move empties the unique_ptr; the list owns the record, so the pointer lasts
    // only as long as its group.
    TDVUndoTableInfo* raw = record.get();
    list->AddInfo(std::move(record));
    return raw;
}

namespace {
std::unique_ptr<TDVTableUndoFactory>& FactorySlot() {
    static std::unique_ptr<TDVTableUndoFactory> factory = std::make_unique<TDVTableUndoFactory>();
    return factory;
}
}  // namespace

TDVTableUndoFactory& GetTableUndoFactory() { return *FactorySlot(); }

void SetTableUndoFactory(std::unique_ptr<TDVTableUndoFactory> factory) {
    // The slot is never left null, which GetTableUndoFactory relies on. Assigning destroys the
    // previous factory, so references obtained earlier dangle.
    FactorySlot() = factory != nullptr ? std::move(factory) : std::make_unique<TDVTableUndoFactory>();
}

}  // namespace richtext
