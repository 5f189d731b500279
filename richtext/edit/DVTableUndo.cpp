// The table's undo records own what the grid primitives handed over to
// them; the default factory records nothing.
#include "richtext/edit/DVTableUndo.h"

#include "richtext/edit/DVTable.h"

namespace richtext {

TDVUndoDeleteRows::TDVUndoDeleteRows() : TDVUndoTableInfo(TDVTableUndoKind::DeleteRows) {}
TDVUndoDeleteRows::~TDVUndoDeleteRows() = default;

TDVUndoDeleteCols::TDVUndoDeleteCols() : TDVUndoTableInfo(TDVTableUndoKind::DeleteCols) {}
TDVUndoDeleteCols::~TDVUndoDeleteCols() = default;

TDVUndoCellsClear::TDVUndoCellsClear() : TDVUndoTableInfo(TDVTableUndoKind::CellsClear) {}
TDVUndoCellsClear::~TDVUndoCellsClear() = default;

TDVUndoMergeItem::TDVUndoMergeItem() = default;
TDVUndoMergeItem::TDVUndoMergeItem(TDVUndoMergeItem&&) noexcept = default;
TDVUndoMergeItem& TDVUndoMergeItem::operator=(TDVUndoMergeItem&&) noexcept = default;
TDVUndoMergeItem::~TDVUndoMergeItem() = default;

TDVUndoTableInfo* TDVTableUndoFactory::MakeRecord(TDVEditDVData&, TDVTableItemInfo&, TDVTableUndoKind) {
    return nullptr;
}

namespace {
std::unique_ptr<TDVTableUndoFactory>& FactorySlot() {
    static std::unique_ptr<TDVTableUndoFactory> factory = std::make_unique<TDVTableUndoFactory>();
    return factory;
}
}  // namespace

TDVTableUndoFactory& GetTableUndoFactory() { return *FactorySlot(); }

void SetTableUndoFactory(std::unique_ptr<TDVTableUndoFactory> factory) {
    FactorySlot() = factory != nullptr ? std::move(factory) : std::make_unique<TDVTableUndoFactory>();
}

}  // namespace richtext
