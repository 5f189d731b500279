// The invariants of a table's grid: every row has the same number of slots,
// every slot is covered exactly once (by its own cell or by one merged cell
// reaching it from the left or above), spans are at least 1 and stay inside
// the grid. Used by the tests and the fuzz targets after each change.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "richtext/edit/DVTable.h"

namespace tabletest {

// An empty string when the grid holds; otherwise what is wrong, for a message.
inline std::string GridFault(const richtext::TDVTableRows& rows) {
    const int rowCount = rows.Count();
    if (rowCount == 0) return {};
    const int colCount = rows.GetItem(0)->Count();
    std::vector<uint8_t> covered(static_cast<size_t>(rowCount) * static_cast<size_t>(colCount), 0);
    for (int r = 0; r < rowCount; ++r) {
        const richtext::TDVTableRow* row = rows.GetItem(r);
        if (row->Count() != colCount) return "row " + std::to_string(r) + " has another number of slots";
        for (int c = 0; c < colCount; ++c) {
            const richtext::TDVTableCellData* cell = row->GetCell(c);
            if (cell == nullptr) continue;
            const std::string at = " at (" + std::to_string(r) + ", " + std::to_string(c) + ")";
            if (cell->RowSpan < 1 || cell->ColSpan < 1) return "span below 1" + at;
            if (int64_t{r} + cell->RowSpan > rowCount || int64_t{c} + cell->ColSpan > colCount)
                return "span past the grid" + at;
            for (int rr = r; rr < r + cell->RowSpan; ++rr)
                for (int cc = c; cc < c + cell->ColSpan; ++cc) {
                    uint8_t& slot = covered[static_cast<size_t>(rr) * colCount + cc];
                    if (slot != 0) return "slot (" + std::to_string(rr) + ", " + std::to_string(cc) + ") covered twice";
                    slot = 1;
                    if ((rr != r || cc != c) && rows.GetItem(rr)->GetCell(cc) != nullptr)
                        return "a cell lies under the merged cell" + at;
                }
        }
    }
    for (size_t i = 0; i < covered.size(); ++i)
        if (covered[i] == 0)
            return "slot (" + std::to_string(i / colCount) + ", " + std::to_string(i % colCount) + ") not covered";
    return {};
}

}  // namespace tabletest
