// Series of structural changes on a table, with indexes and counts from the
// input (mostly near the grid, sometimes any 32-bit value): merges in both
// modes, rows and columns inserted and deleted, empty rows dropped, cells
// split and joined back. Only the documented errors may be raised, a refused
// or raising change leaves the grid as it was, and after every step the
// grid's invariants hold. Grids past the bounds must be refused before
// anything is allocated; sizes that the bounds admit but that would slow the
// target down are skipped.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "GridCheck.h"
#include "richtext/edit/DVTable.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DVCanvasData.h"

#include "FuzzInput.h"

using namespace richtext;

namespace {

constexpr int64_t kBuildCells = 4096;

bool Documented(const EDocViewError& e) {
    const std::string m = e.what();
    return m == dverr::InvalidRowCol || m == dverr::NoMemory || m == "Parameters for cell merging are not correct";
}

// An index or count: usually small, now and then any value.
int Arg(FuzzInput& in) {
    if (in.Byte() % 16 == 0) return in.Int();
    return static_cast<int>(in.Byte() % 12) - 1;
}

std::string Shape(const TDVTableRows& rows) {
    std::string s;
    for (int r = 0; r < rows.Count(); ++r) {
        for (int c = 0; c < rows.GetItem(r)->Count(); ++c) {
            const TDVTableCellData* cell = rows.GetItem(r)->GetCell(c);
            s += cell == nullptr ? "-" : std::to_string(cell->RowSpan) + "x" + std::to_string(cell->ColSpan);
            s += ' ';
        }
        s += '\n';
    }
    return s;
}

// Whether growing to rows x cols stays small enough to build here; past the
// bounds the change must raise without building.
bool Affordable(int64_t rows, int64_t cols) {
    const bool refused = rows > kDVTableMaxRows || rows * cols > kDVTableMaxCells;
    return refused || rows * std::max<int64_t>(cols, 1) <= kBuildCells;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    TDVStyle style;
    TDVCanvasFormattedData doc(&style);
    auto owned = TDVTableItemInfo::CreateWithSize(1 + in.Byte() % 6, 1 + in.Byte() % 6, &doc);
    TDVTableItemInfo* t = owned.get();
    doc.AddItem("", std::move(owned));
    TDVTableRows& rows = t->Rows();
    for (int step = 0; step < 64 && in.left > 0; ++step) {
        const std::string before = Shape(rows);
        const int64_t rowCount = rows.Count(), colCount = rowCount > 0 ? rows.GetItem(0)->Count() : 0;
        const int op = in.Byte() % 9;
        const int a = Arg(in), b = Arg(in), c = Arg(in), d = Arg(in);
        bool raised = false, refused = false;
        try {
            switch (op) {
                case 0: refused = !t->MergeCells(a, b, c, d); break;
                case 1: refused = !rows.MergeCells(a, b, c, d, false, true, in.Byte() & 1); break;
                case 2:
                    if (!Affordable(rowCount, colCount + std::max(b, 0))) continue;
                    t->InsertCols(a, b, c, false);
                    break;
                case 3:
                    if (!Affordable(rowCount + std::max(b, 0), colCount)) continue;
                    t->InsertRows(a, b, c, false);
                    break;
                case 4: t->DeleteCols(a, b, in.Byte() & 1); break;
                case 5: t->DeleteRows(a, b, in.Byte() & 1); break;
                case 6: t->DeleteEmptyRows(); break;
                case 7: {
                    // A merged cell split and joined back is as it was.
                    if (a < 0 || a >= rowCount || b < 0 || b >= colCount) continue;
                    TDVTableCellData* cell = rows.GetItem(a)->GetCell(b);
                    if (cell == nullptr || cell->RowSpan < 2) continue;
                    const int at = a + 1 + static_cast<int>(static_cast<uint32_t>(c) % (cell->RowSpan - 1));
                    rows.JoinCellHorz(a, b, rows.SplitCellHorz(a, b, d & 1, at), at);
                    if (Shape(rows) != before) abort();
                    break;
                }
                case 8: {
                    if (a < 0 || a >= rowCount || b < 0 || b >= colCount) continue;
                    TDVTableCellData* cell = rows.GetItem(a)->GetCell(b);
                    if (cell == nullptr || cell->ColSpan < 2) continue;
                    const int at = b + 1 + static_cast<int>(static_cast<uint32_t>(c) % (cell->ColSpan - 1));
                    rows.JoinCellVert(a, b, rows.SplitCellVert(a, b, d & 1, at), at);
                    if (Shape(rows) != before) abort();
                    break;
                }
            }
        } catch (const EDocViewError& e) {
            if (!Documented(e)) abort();
            raised = true;
        }
        if ((raised || refused) && Shape(rows) != before) abort();
        if (!tabletest::GridFault(rows).empty()) abort();
        if (rows.Count() == 0 || rows.GetItem(0)->Count() == 0) break;
    }
    return 0;
}
