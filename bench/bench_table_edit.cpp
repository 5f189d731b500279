// Editing a table of N rows x 11 columns (TableCells.h) in a focused
// 1,000 x 800 TDocViewEdit on an offscreen form, text in "Liberation Sans"
// 10 pt, a paragraph before the table and one after it.
//
//   BM_TableInsertRow/N  a row inserted in the middle, undone, redone, each
//       laid out (one round); untimed, undone again, so that every round
//       starts from the same table.
//   BM_TableDeleteRow/N  the middle row deleted, undone, redone, the same
//       way. bytes_per_step is what the last round's deletion left held
//       (the grid without the row and the step holding it, laid out; the
//       first round also grows the undo list's own storage, once);
//       row_bytes what a row of the table holds as built.
//   BM_TableMerge/N  a 2 x 2 block in the middle merged, undone, redone.
//   BM_CellTyping/N  a cell editor open at the end of a middle cell: "a"
//       typed, then Backspace, as toolkit key events (items processed
//       counts keys; each key lays the table out as it needs).
//
//   BM_QTextTableInsertRow/N, ...DeleteRow, ...Merge, ...Typing: the toolkit's
//   document holding the same table at the same width and font, the same
//   edits through QTextTable and QTextCursor, undo() and redo(), each
//   followed by documentSize() (it lays out lazily; asking for the size lays
//   out what the edit touched). Its big tables take seconds a round: they
//   run one round.
//
// The summary at the end prints milliseconds per round (microseconds per
// key), ours and the peer's, how many times faster ours is, and how ours
// grows from 250 rows.
#include <benchmark/benchmark.h>

#include "AllocCount.h"
#include "QtPeer.h"
#include "ReportEditor.h"
#include "TableCells.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Forms.h"
#include "platform/ui/UiTesting.h"
#include "richtext/edit/DVEDVData.h"
#include "richtext/edit/DVEdit.h"
#include "richtext/edit/DVTable.h"
#include "richtext/edit/DVTableEdit.h"

namespace {

using namespace richtext;
using benchpeer::Figures;
using benchtable::kCols;

constexpr int kWidth = 1000;
constexpr int kHeight = 800;
constexpr const char* kFont = "Liberation Sans";
// The edited place: the middle row, the sixth column.
constexpr int kEditCol = 5;

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The editor holding the table, laid out and shown.
struct TableEditor : benchdoc::ReportEditor {
    TDVTableItemInfo* table = nullptr;
    int64_t rowBytes = 0;

    explicit TableEditor(int rows) : ReportEditor(0, kFont, kWidth, kHeight) {
        TDocViewEdit& ed = *view;
        ed.AddStyledText("Factores del cuestionario", 0, 0);
        const int64_t before = benchalloc::LiveBytes();
        auto t = TDVTableItemInfo::CreateWithSize(rows, kCols, &D());
        table = t.get();
        benchtable::FillTable(*table);
        rowBytes = (benchalloc::LiveBytes() - before) / std::max(1, rows);
        ed.AddItem("", std::move(t));
        ed.AddStyledText("Fin de la tabla", 0, 0);
        ed.Format();
        D().UndoList().Clear();
        benchdoc::PumpEvents();
    }
    int Height() { return D().DocumentHeight; }
    int Steps() { return D().UndoList().Count(); }
};

// The peer: the toolkit's document holding the same table, laid out, with
// an empty undo history.
struct PeerTable {
    QTextDocument doc;
    QTextTable* table = nullptr;
    QAbstractTextDocumentLayout* layout = nullptr;

    explicit PeerTable(int rows) {
        platform::EnsureGuiApplication();
        QFont font(QString::fromUtf8(kFont));
        font.setPointSize(10);
        table = benchtable::BuildPeerTable(doc, rows, font, kWidth);
        doc.setUndoRedoEnabled(false);
        doc.setUndoRedoEnabled(true);
        layout = doc.documentLayout();
    }
    void LayOut() { benchmark::DoNotOptimize(layout->documentSize()); }
};

void Finish(benchmark::State& state, const char* figure, int rows, double seconds, int64_t perRound) {
    const int64_t done = state.iterations() * perRound;
    state.SetItemsProcessed(done);
    state.SetComplexityN(rows);
    Figures()[figure][rows] = seconds / static_cast<double>(std::max<int64_t>(1, done));
}

// Rounds of one change in our editor: the change, Undo, Redo, each laid out
// as the editor does it, then (untimed) Undo. done tells whether the change
// is in the table. Every step must be one undo step, change the table as it
// should and, for a change of rows, the document's height.
void EngineRounds(benchmark::State& state, const char* figure,
                  const std::function<void(TDVTableItemInfo&, int mid)>& change,
                  const std::function<bool(TDVTableItemInfo&, int rows, int mid)>& done, bool movesHeight,
                  int64_t* heldBytes = nullptr, int64_t* rowBytes = nullptr) {
    const int rows = static_cast<int>(state.range(0));
    const int mid = rows / 2;
    TableEditor e(rows);
    TDocViewEdit& ed = *e.view;
    TDVTableItemInfo& t = *e.table;
    if (rowBytes != nullptr) *rowBytes = e.rowBytes;
    const int height = e.Height();
    const int steps = e.Steps();
    std::string fault;
    const auto expect = [&](bool ok, const char* what) {
        if (!ok && fault.empty()) fault = what;
    };
    double seconds = 0;
    for (auto _ : state) {
        const int64_t before = benchalloc::LiveBytes();
        const auto start = Clock::now();
        change(t, mid);
        const int64_t held = benchalloc::LiveBytes() - before;
        const bool changed = done(t, rows, mid), changedHeight = e.Height() != height, recorded = e.Steps() == steps + 1;
        ed.Undo();
        const bool undone = !done(t, rows, mid) && e.Height() == height;
        ed.Redo();
        seconds += Seconds(Clock::now() - start);
        expect(changed && recorded, "the change is not one undo step changing the table");
        expect(!movesHeight || changedHeight, "the change was not laid out");
        expect(undone, "undo did not give the table and its height back");
        expect(done(t, rows, mid) && (!movesHeight || e.Height() != height), "redo did not change the table again");
        if (heldBytes != nullptr) *heldBytes = held;
        state.PauseTiming();
        ed.Undo();
        expect(!done(t, rows, mid) && e.Height() == height && e.Steps() == steps, "the round did not end as it began");
        state.ResumeTiming();
    }
    if (!fault.empty()) state.SkipWithError(fault.c_str());
    Finish(state, figure, rows, seconds, 1);
}

// The same rounds through the toolkit's table.
void PeerRounds(benchmark::State& state, const char* figure, const std::function<void(QTextTable&, int mid)>& change,
                const std::function<bool(QTextTable&, int rows, int mid)>& done, int64_t* heldBytes = nullptr) {
    const int rows = static_cast<int>(state.range(0));
    const int mid = rows / 2;
    PeerTable p(rows);
    QTextTable& t = *p.table;
    std::string fault;
    const auto expect = [&](bool ok, const char* what) {
        if (!ok && fault.empty()) fault = what;
    };
    double seconds = 0;
    for (auto _ : state) {
        const int64_t before = benchalloc::LiveBytes();
        const auto start = Clock::now();
        change(t, mid);
        p.LayOut();
        const int64_t held = benchalloc::LiveBytes() - before;
        const bool changed = done(t, rows, mid);
        p.doc.undo();
        p.LayOut();
        const bool undone = !done(t, rows, mid);
        p.doc.redo();
        p.LayOut();
        seconds += Seconds(Clock::now() - start);
        expect(changed, "the change did not change the table");
        expect(undone, "undo did not give the table back");
        expect(done(t, rows, mid), "redo did not change the table again");
        if (heldBytes != nullptr) *heldBytes = held;
        state.PauseTiming();
        p.doc.undo();
        p.LayOut();
        expect(!done(t, rows, mid), "the round did not end as it began");
        state.ResumeTiming();
    }
    if (!fault.empty()) state.SkipWithError(fault.c_str());
    Finish(state, figure, rows, seconds, 1);
}

void BM_TableInsertRow(benchmark::State& state) {
    EngineRounds(
        state, "insert", [](TDVTableItemInfo& t, int mid) { t.InsertRows(mid, 1, -1, false); },
        [](TDVTableItemInfo& t, int rows, int) { return t.RowCount() == rows + 1; }, true);
}

void BM_TableDeleteRow(benchmark::State& state) {
    int64_t bytes = 0, rowBytes = 0;
    EngineRounds(
        state, "delete", [](TDVTableItemInfo& t, int mid) { t.DeleteRows(mid, 1, false); },
        [](TDVTableItemInfo& t, int rows, int) { return t.RowCount() == rows - 1; }, true, &bytes, &rowBytes);
    state.counters["bytes_per_step"] = static_cast<double>(bytes);
    state.counters["row_bytes"] = static_cast<double>(rowBytes);
}

void BM_TableMerge(benchmark::State& state) {
    EngineRounds(
        state, "merge", [](TDVTableItemInfo& t, int mid) { t.MergeCells(mid, kEditCol, 2, 2); },
        [](TDVTableItemInfo& t, int, int mid) { return t.GetCell(mid + 1, kEditCol + 1) == nullptr; }, false);
}

void BM_QTextTableInsertRow(benchmark::State& state) {
    PeerRounds(
        state, "insertpeer", [](QTextTable& t, int mid) { t.insertRows(mid, 1); },
        [](QTextTable& t, int rows, int) { return t.rows() == rows + 1; });
}

void BM_QTextTableDeleteRow(benchmark::State& state) {
    int64_t bytes = 0;
    PeerRounds(
        state, "deletepeer", [](QTextTable& t, int mid) { t.removeRows(mid, 1); },
        [](QTextTable& t, int rows, int) { return t.rows() == rows - 1; }, &bytes);
    state.counters["bytes_per_step"] = static_cast<double>(bytes);
}

void BM_QTextTableMerge(benchmark::State& state) {
    PeerRounds(
        state, "mergepeer", [](QTextTable& t, int mid) { t.mergeCells(mid, kEditCol, 2, 2); },
        [](QTextTable& t, int, int mid) { return t.cellAt(mid, kEditCol).rowSpan() == 2; });
}

// The text of a cell's document (the open editor's while it edits).
std::string CellText(TDVTableItemInfo& t, int row, int col) {
    TCustomDVData* d = t.GetCell(row, col)->GetEditingData();
    std::string s;
    for (int i = 0; i < d->ItemListCount(); ++i) s += d->GetItemRawText(i);
    return s;
}

void BM_CellTyping(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const int mid = rows / 2;
    TableEditor e(rows);
    TDVTableItemInfo& t = *e.table;
    TDVTableInplaceEdit* cell = t.EditCell(mid, kEditCol, -2, 0, true);
    if (cell == nullptr) {
        state.SkipWithError("no editor opened on the cell");
        for (auto _ : state) {
        }
        return;
    }
    benchdoc::PumpEvents();
    const std::string text = CellText(t, mid, kEditCol);
    const auto start = Clock::now();
    for (auto _ : state) {
        platform::SendToolkitKey(*cell, 'A', "a", 0);
        platform::SendToolkitKey(*cell, platform::kToolkitKeyBackspace, "\b", 0);
    }
    const double seconds = Seconds(Clock::now() - start);
    if (t.InplaceEditor() != cell || CellText(t, mid, kEditCol) != text)
        state.SkipWithError("the keys did not give the cell back");
    Finish(state, "typing", rows, seconds, 2);
    t.CloseInplaceEditor();
    benchdoc::PumpEvents();  // the closed editor is freed by a posted message
}

void BM_QTextTableTyping(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const int mid = rows / 2;
    PeerTable p(rows);
    QTextCursor cursor = p.table->cellAt(mid, kEditCol).lastCursorPosition();
    const QString text = QString::fromStdString(benchtable::CellText(mid, kEditCol));
    const auto start = Clock::now();
    for (auto _ : state) {
        cursor.insertText(QStringLiteral("a"));
        p.LayOut();
        cursor.deletePreviousChar();
        p.LayOut();
    }
    const double seconds = Seconds(Clock::now() - start);
    QTextCursor content = p.table->cellAt(mid, kEditCol).firstCursorPosition();
    content.setPosition(p.table->cellAt(mid, kEditCol).lastPosition(), QTextCursor::KeepAnchor);
    if (content.selectedText() != text) state.SkipWithError("the keys did not give the cell back");
    Finish(state, "typingpeer", rows, seconds, 2);
}

#define OURS ->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity()
BENCHMARK(BM_TableInsertRow) OURS;
BENCHMARK(BM_TableDeleteRow) OURS;
BENCHMARK(BM_TableMerge) OURS;
BENCHMARK(BM_CellTyping)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond)->Complexity();
// The peer's big tables run one round.
#define PEER(f)                                                   \
    BENCHMARK(f)->Arg(250)->Unit(benchmark::kMillisecond);        \
    BENCHMARK(f)->Arg(1000)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond)
PEER(BM_QTextTableInsertRow);
PEER(BM_QTextTableDeleteRow);
PEER(BM_QTextTableMerge);
PEER(BM_QTextTableTyping);

// One line per size: ours and the peer's, how many times faster ours is,
// and how ours grows from the smallest table.
void PrintSummary() {
    auto& f = Figures();
    auto table = [&](const char* title, const char* ours, const char* peer, double scale) {
        if (f.find(ours) == f.end() || f.find(peer) == f.end()) return;
        std::printf("\n%-22s %12s %12s %12s %10s\n", title, "editor", "QTextTable", "peer/editor", "vs 250");
        const double base = f[ours].count(250) != 0 ? f[ours][250] : 0;
        for (const auto& [n, o] : f[ours]) {
            const auto it = f[peer].find(n);
            if (it == f[peer].end()) continue;
            std::printf("%8d rows          %12.3f %12.3f %11.1fx %9.2fx\n", n, o * scale, it->second * scale,
                        it->second / o, base > 0 ? o / base : 0.0);
        }
    };
    table("ms per row insertion", "insert", "insertpeer", 1e3);
    table("ms per row deletion", "delete", "deletepeer", 1e3);
    table("ms per 2 x 2 merge", "merge", "mergepeer", 1e3);
    table("us per keystroke", "typing", "typingpeer", 1e6);
}

}  // namespace

int main(int argc, char** argv) { return benchpeer::RunThenSummarize(argc, argv, PrintSummary); }
