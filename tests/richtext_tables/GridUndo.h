// A stand-in for the table operations' undo records: a factory that makes
// and keeps every record the grid primitives ask for, and a replay that
// undoes them, last first, through the inverse primitives. With the grid as
// text, shared by the tests and the fuzz targets.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "richtext/edit/DVTable.h"
#include "richtext/edit/DVTableUndo.h"

namespace tabletest {

using namespace richtext;

// Makes every record asked for and keeps it; off while a replay runs.
class KeepingFactory : public TDVTableUndoFactory {
public:
    // While this is false, MakeRecord answers null and stores nothing. Replay switches it off for
    // its run and back on at the end.
    bool Recording = true;
    // Owns the records in the order the grid asked for them, which is the order Replay walks
    // backwards.
    std::vector<std::unique_ptr<TDVUndoTableInfo>> Records;

    // The caller gets a plain pointer to fill in, while Records stays the owner, so the caller
    // must not delete it. Growth of the vector moves only the unique_ptrs, so pointers handed out
    // earlier stay valid until Records is cleared.
    TDVUndoTableInfo* MakeRecord(TDVEditDVData&, TDVTableItemInfo&, TDVTableUndoKind kind) override {
        if (!Recording) return nullptr;
        std::unique_ptr<TDVUndoTableInfo> r;
        // There is no default case: a new kind needs a case here and its inverse in Replay, or a
        // null pointer would be stored and then dereferenced there.
        switch (kind) {
            case TDVTableUndoKind::InsertTableRows: r = std::make_unique<TDVUndoInsertTableRows>(); break;
            case TDVTableUndoKind::InsertTableCell: r = std::make_unique<TDVUndoInsertTableCell>(); break;
            case TDVTableUndoKind::SpreadOverEmptyCells: r = std::make_unique<TDVUndoSpreadOverEmptyCells>(); break;
            case TDVTableUndoKind::Span: r = std::make_unique<TDVUndoSpan>(); break;
            case TDVTableUndoKind::ChangeEmptyCellStyles: r = std::make_unique<TDVUndoChangeEmptyCellStyles>(); break;
            case TDVTableUndoKind::FreeEmptyCell: r = std::make_unique<TDVUndoFreeEmptyCell>(); break;
            case TDVTableUndoKind::InsertEmptyCell: r = std::make_unique<TDVUndoInsertEmptyCell>(); break;
            case TDVTableUndoKind::CellSplitHorz: r = std::make_unique<TDVUndoCellSpitHorz>(); break;
            case TDVTableUndoKind::CellSplitVert: r = std::make_unique<TDVUndoCellSpitVert>(); break;
            case TDVTableUndoKind::DeleteRows: r = std::make_unique<TDVUndoDeleteRows>(); break;
            case TDVTableUndoKind::DeleteCols: r = std::make_unique<TDVUndoDeleteCols>(); break;
            case TDVTableUndoKind::CellsClear: r = std::make_unique<TDVUndoCellsClear>(); break;
            case TDVTableUndoKind::Merge: r = std::make_unique<TDVUndoMerge>(); break;
        }
        Records.push_back(std::move(r));
        return Records.back().get();
    }
};

// Undoes the records, last first, through the inverse primitives.
inline void Replay(TDVTableRows& g, KeepingFactory& f) {
    // A request for a record during the replay now adds nothing, so the list keeps the length the
    // loop below started with.
    f.Recording = false;
    // Positions in a record fit the grid as it stood when that step was made, so later steps must
    // be undone first. The test comes before the decrement: three records give i = 2, 1, 0, and an
    // empty list skips the body without wrapping the unsigned index.
    for (size_t i = f.Records.size(); i-- > 0;) {
        TDVUndoTableInfo& r = *f.Records[i];
        // The static_casts below are unchecked and rely on Kind naming the class MakeRecord
        // created for it.
        switch (r.Kind) {
            case TDVTableUndoKind::InsertTableRows: {
                auto& x = static_cast<TDVUndoInsertTableRows&>(r);
                g.DeleteRowsAt(x.Index, x.Count);
                break;
            }
            case TDVTableUndoKind::InsertTableCell: {
                auto& x = static_cast<TDVUndoInsertTableCell&>(r);
                // This record stands for a single slot, hence the fixed 1, 1; InsertEmptyCell
                // below uses the same primitive with the block size from its record.
                g.DeleteSlots(x.Row, x.Col, 1, 1);
                break;
            }
            case TDVTableUndoKind::SpreadOverEmptyCells: {
                auto& x = static_cast<TDVUndoSpreadOverEmptyCells&>(r);
                g.UnspreadCell(x.Row, x.Col, x.ColSpan);
                break;
            }
            case TDVTableUndoKind::Span: {
                auto& x = static_cast<TDVUndoSpan&>(r);
                // One record kind serves both directions: IsColSpan picks the span that gets
                // OldValue back.
                g.SetSpan(x.Row, x.Col, x.IsColSpan, x.OldValue);
                break;
            }
            case TDVTableUndoKind::ChangeEmptyCellStyles: {
                auto& x = static_cast<TDVUndoChangeEmptyCellStyles&>(r);
                g.ResetEmptyCellStyle(x.ItemNo, x.Row, x.Col, x.OldStyleNo, x.OldParaNo);
                break;
            }
            case TDVTableUndoKind::FreeEmptyCell: {
                auto& x = static_cast<TDVUndoFreeEmptyCell&>(r);
                // Only a position and a size are handed over here, no cells, unlike DeleteRows and
                // DeleteCols, whose records hold what was taken out.
                g.CreateCells(x.Row, x.Col, x.RowCount, x.ColCount);
                break;
            }
            case TDVTableUndoKind::InsertEmptyCell: {
                auto& x = static_cast<TDVUndoInsertEmptyCell&>(r);
                g.DeleteSlots(x.Row, x.Col, x.RowCount, x.ColCount);
                break;
            }
            case TDVTableUndoKind::CellSplitHorz: {
                auto& x = static_cast<TDVUndoCellSpitHorz&>(r);
                g.JoinCellHorz(x.Row, x.Col, x.OldBestHeight, x.NewRow);
                break;
            }
            case TDVTableUndoKind::CellSplitVert: {
                auto& x = static_cast<TDVUndoCellSpitVert&>(r);
                g.JoinCellVert(x.Row, x.Col, x.OldBestWidth, x.NewCol);
                break;
            }
            case TDVTableUndoKind::DeleteRows: {
                auto& x = static_cast<TDVUndoDeleteRows&>(r);
                // Passes the rows kept in the record, so the records must live until the loop is
                // done.
                g.RestoreRows(x.Index, x.Rows);
                break;
            }
            case TDVTableUndoKind::DeleteCols: {
                auto& x = static_cast<TDVUndoDeleteCols&>(r);
                g.RestoreCols(x.Index, x.Count, x.Cells);
                break;
            }
            case TDVTableUndoKind::CellsClear: g.UndoClearCells(static_cast<TDVUndoCellsClear&>(r)); break;
            case TDVTableUndoKind::Merge: g.UndoMerge(static_cast<TDVUndoMerge&>(r)); break;
        }
    }
    // Destroys the records, so pointers obtained from MakeRecord are invalid from here on. The
    // factory then starts afresh for another round of changes.
    f.Records.clear();
    f.Recording = true;
}

// The grid as text: per slot "-" for none, else spans, sizes, colour and
// the items' texts with their text and paragraph styles and stored options
// (paragraph start, line and page breaks).
inline std::string Snapshot(const TDVTableRows& rows) {
    std::string s;
    for (int r = 0; r < rows.Count(); ++r) {
        const TDVTableRow* row = rows.GetItem(r);
        for (int c = 0; c < row->Count(); ++c) {
            const TDVTableCellData* cell = row->GetCell(c);
            // A slot without its own cell still leaves a mark, so a cell spanning two columns is
            // followed by "- " and the column positions stay readable.
            if (cell == nullptr) {
                s += "- ";
                continue;
            }
            // A cell with RowSpan 1, ColSpan 2, best width 100, best height 0 and colour 5 begins
            // "1x2:100/0/5:".
            s += std::to_string(cell->RowSpan) + "x" + std::to_string(cell->ColSpan) + ":" +
                 std::to_string(cell->BestWidth) + "/" + std::to_string(cell->BestHeight) + "/" +
                 std::to_string(cell->Color) + ":";
            // An item "a" with style 0, paragraph style 1 and no stored options adds "a#0.1o0|".
            // The mask drops the other option bits, so a difference in those alone does not make
            // two snapshots unequal.
            for (int i = 0; i < cell->ItemListCount(); ++i)
                s += cell->GetItemRawText(i) + "#" + std::to_string(cell->GetItem(i)->StyleNo) + "." +
                     std::to_string(cell->GetItem(i)->ParaNo) + "o" +
                     std::to_string(cell->GetItem(i)->ItemOptions & kDVItemOptionsStored) + "|";
            s += " ";
        }
        // The line end keeps the shape in the text: a 1 by 4 grid and a 2 by 2 grid of equal cells
        // read differently.
        s += "\n";
    }
    return s;
}

// The cell objects by slot, to see that the same cells come back.
inline std::map<std::pair<int, int>, const TDVTableCellData*> Cells(const TDVTableRows& rows) {
    // Holds addresses without owning the cells. Comparing a map taken before a change with one
    // taken after the replay tells returned cells from equal-looking new ones, which Snapshot
    // cannot. Slots without a cell get no entry.
    std::map<std::pair<int, int>, const TDVTableCellData*> m;
    for (int r = 0; r < rows.Count(); ++r)
        for (int c = 0; c < rows.GetItem(r)->Count(); ++c)
            if (const TDVTableCellData* cell = rows.GetItem(r)->GetCell(c)) m[{r, c}] = cell;
    return m;
}

}  // namespace tabletest
