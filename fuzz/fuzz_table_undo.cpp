// Series of structural changes on a table in an editor, each recorded for
// undo: merges, rows and columns inserted and deleted, empty rows dropped,
// cells cleared. Sizes are never divided: those are property changes that
// the table operations record. After every step the grid's invariants hold and a change
// that raises or is refused records nothing; at the end the records are
// undone, last first, through the inverse primitives, which must give back
// the grid as it started: the same cells with their items, styles, spans
// and sizes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "GridCheck.h"
#include "GridUndo.h"
#include "platform/ui/Forms.h"
#include "richtext/edit/DVEDVData.h"
#include "richtext/view/DocView.h"

#include "FuzzInput.h"

using namespace richtext;
using namespace tabletest;

namespace {

bool Documented(const EDocViewError& e) {
    const std::string m = e.what();
    return m == dverr::InvalidRowCol || m == dverr::NoMemory || m == "Parameters for cell merging are not correct";
}

// An index or count near the grid.
int Arg(FuzzInput& in) { return static_cast<int>(in.Byte() % 10) - 1; }

[[noreturn]] void Fail(const char* what, const std::string& now, const std::string& wanted) {
    fprintf(stderr, "%s:\n%s\ninstead of:\n%s\n", what, now.c_str(), wanted.c_str());
    abort();
}

KeepingFactory* g_factory = nullptr;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    TDVStyle style;
    style.TextStyles().Add();
    style.ParaStyles().Add();
    platform::TForm form;
    TDocView view(&form, [](TCustomDocView* v) -> std::unique_ptr<TDocViewDVData> {
        return std::make_unique<TDVEditDVData>(v);
    });
    view.SetStyle(&style);
    auto owned = TDVTableItemInfo::CreateWithSize(1 + in.Byte() % 5, 1 + in.Byte() % 5, &view.DVData());
    TDVTableItemInfo* t = owned.get();
    view.DVData().AddItem("", std::move(owned));
    TDVTableRows& rows = t->Rows();
    if (!rows.RecordsUndo()) abort();
    for (int r = 0; r < rows.Count(); ++r)
        for (int c = 0; c < rows.GetItem(r)->Count(); ++c) {
            const uint8_t b = in.Byte();
            if (b % 3 != 0)
                rows.GetItem(r)->GetCell(c)->AddTextItemRaw(std::to_string(r) + "." + std::to_string(c), b % 2,
                                                           TDVTag{}, (b / 2) % 2);
            rows.GetItem(r)->GetCell(c)->BestWidth = static_cast<int8_t>(in.Byte());
        }
    g_factory->Records.clear();
    const std::string start = Snapshot(rows);
    const auto startCells = Cells(rows);

    for (int step = 0; step < 24 && in.left > 0; ++step) {
        const std::string before = Snapshot(rows);
        const size_t recordsBefore = g_factory->Records.size();
        const int op = in.Byte() % 8;
        const int a = Arg(in), b = Arg(in), c = Arg(in), d = Arg(in);
        bool raised = false, refused = false;
        try {
            switch (op) {
                case 0: refused = !t->MergeCells(a, b, c, d); break;
                case 1: refused = !rows.MergeCells(a, b, c, d, true, true, in.Byte() & 1); break;
                case 2: t->InsertCols(a, b, c, false); break;
                case 3: t->InsertRows(a, b, c, false); break;
                case 4: t->DeleteCols(a, b, false); break;
                case 5: t->DeleteRows(a, b, false); break;
                case 6: t->DeleteEmptyRows(); break;
                case 7: {
                    auto* rec = static_cast<TDVUndoCellsClear*>(rows.MakeUndoRecord(-1, TDVTableUndoKind::CellsClear));
                    rows.ClearCells({a, c}, {b, d}, rec);
                    break;
                }
            }
        } catch (const EDocViewError& e) {
            if (!Documented(e)) abort();
            raised = true;
        }
        if (raised || refused) {
            if (Snapshot(rows) != before) Fail("a refused change changed the grid", Snapshot(rows), before);
            // A refused clearing leaves its empty record behind, as the
            // caller asked for it before the check.
            if (op != 7 && g_factory->Records.size() != recordsBefore) abort();
        }
        if (const std::string fault = GridFault(rows); !fault.empty()) {
            fprintf(stderr, "%s\n", fault.c_str());
            abort();
        }
        if (rows.Count() > 64 || (rows.Count() > 0 && rows.GetItem(0)->Count() > 64)) break;
    }
    Replay(rows, *g_factory);
    if (!GridFault(rows).empty()) abort();
    if (Snapshot(rows) != start) Fail("undoing everything", Snapshot(rows), start);
    if (Cells(rows) != startCells) abort();
    form.Hide();
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    platform::Application().RequireToolkit();
    auto factory = std::make_unique<KeepingFactory>();
    g_factory = factory.get();
    SetTableUndoFactory(std::move(factory));
    RunOnceToWarmUp(256);
    return 0;
}
