// Keystrokes at the caret in an editor's document: the report-like document
// (ReportDoc.h) of N paragraphs in an offscreen view 600 pixels wide, text in
// "Liberation Sans" 10 pt, the caret in the middle paragraph, at most 100
// undo steps. Each keystroke goes the way the editor sends it (the insertion
// bracket around typing: CanChange, an insert step, DeleteSelection, the
// operation, Change) and ends laid out with the caret placed.
//
//   BM_TypeChar/N        a character typed mid-word, then Backspace
//   BM_Enter/N           Enter mid-word, then Backspace (joins again)
//   BM_Undo/N            Enter, then undo
//   BM_Redo/N            Enter and undo, then redo (only the redo is timed;
//       an undo after it gives the document back)
//   BM_TypeCharInList/N  typing and Backspace in a numbered paragraph
//   BM_TypeCharWidest/N  the same in the widest paragraph, which holds a
//       picture wider than the view (it sets the text width)
//   BM_QTextDocumentKeystroke/N  the toolkit's text document, same paragraphs,
//       width and font: at the middle block insertText, deletePreviousChar,
//       insertBlock and undo, each followed by the layout's documentSize()
//   BM_QTextDocumentRedo/N  the toolkit's peer of BM_Redo: insertBlock and
//       undo, then redo timed, each followed by documentSize()
//   BM_ApplyBold/N       a middle word of the middle paragraph selected,
//       ApplyTextStyle bold (split into three items), then undo
//   BM_QTextDocumentBold/N  the toolkit's peer: the same word selected,
//       mergeCharFormat bold and undo(), each followed by documentSize()
//   BM_TypingUndoMemory  what the undo list holds per typed character over
//       a run of 1,000 (undo_bytes_per_char: what clearing the list frees)
//
// Every benchmark counts keystrokes (items processed) and operator new calls
// per keystroke (allocs_per_key). At the end a table gives the time of one
// keystroke of each kind beside the toolkit's at each size, with the ratio.
#include <benchmark/benchmark.h>

#include "AllocCount.h"
#include "QtPeer.h"
#include "ReportDoc.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/ui/Forms.h"
#include "richtext/edit/DVEDVData.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DocView.h"

namespace {

using namespace richtext;

constexpr int kWidth = 600;
constexpr const char* kFont = "Liberation Sans";
constexpr int kUndoLimit = 100;

using benchpeer::Figures;

struct Editor {
    TDVStyle style;
    platform::TForm form;
    std::unique_ptr<TDocView> view;

    // widest: paragraph N/2 + 1 ends with a picture wider than the view.
    explicit Editor(int paragraphs, bool widest = false) {
        platform::Application().RequireToolkit();
        benchdoc::SetUpReportStyles(style, kFont);
        form.SetBounds(0, 0, kWidth, 600);
        form.SetClientWidth(kWidth);
        view = std::make_unique<TDocView>(&form, [](TCustomDocView* v) -> std::unique_ptr<TDocViewDVData> {
            return std::make_unique<TDVEditDVData>(v);
        });
        view->SetAlign(platform::TAlign::alClient);
        view->SetStyle(&style);
        std::function<void(int)> wide;
        if (widest)
            wide = [&](int i) {
                if (i == paragraphs / 2 + 1)
                    D().AddPicture("wide", std::make_unique<platform::TBitmap>(kWidth + 200, 16), -1, 0);
            };
        benchdoc::BuildReport(D(), paragraphs, wide);
        D().UndoList().Limit = kUndoLimit;
        D().Format();
    }
    ~Editor() { form.Hide(); }
    TDVEditDVData& D() { return static_cast<TDVEditDVData&>(view->DVData()); }

    // The middle paragraph's first run of style 0; in a numbered paragraph
    // (after its marker) or in a plain one.
    int MiddleRun(bool numbered) {
        TDVEditDVData& d = D();
        for (int i = d.ItemListCount() / 2; i < d.ItemListCount(); ++i) {
            const TCustomDVItemInfo* it = d.GetItem(i);
            if (it->StyleNo != 0) continue;
            const bool afterMarker = i > 0 && d.GetItem(i - 1)->StyleNo == dvsListMarker;
            if (numbered ? afterMarker : it->StartsParagraph()) return i;
        }
        throw std::runtime_error("no middle paragraph");
    }
    // The caret mid-word ("Resul|tado") in that run.
    void PlaceCaret(bool numbered) {
        D().SetCaretAt(MiddleRun(numbered), 6);
        if (!D().HasCaret()) throw std::runtime_error("no caret");
    }
    // The same in the first run of the wide picture's paragraph.
    void PlaceCaretInWidest() {
        TDVEditDVData& d = D();
        for (int i = 1; i < d.ItemListCount(); ++i)
            if (d.GetItem(i)->StyleNo == dvsPicture && d.GetItemRawText(i) == "wide") {
                d.SetCaretAt(d.GetFirstParaItem(i), 6);
                if (!d.HasCaret() || d.TextWidth <= kWidth) break;
                return;
            }
        throw std::runtime_error("no wide paragraph");
    }

    // The editor's insertion bracket around typing.
    void Type(char16_t c) {
        TDVEditDVData& d = D();
        if (!d.CanChange()) return;
        d.BeginUndoSequence(TDVEditDVData::kUndoKindInsert, true);
        if (d.DeleteSelection()) d.TypeText(std::u16string_view(&c, 1));
        d.Change(true);
    }
    void Backspace() {
        D().BackspaceAtCaret(false, false, false);
        D().Change(true);
    }
    void Enter() {
        D().InsertParaBreak(false);
        D().Change(true);
    }
    void Undo() { D().UndoList().Undo(D()); }
    void Redo() { D().RedoList().Redo(D()); }
};

// Runs the benchmark loop; keys: keystrokes per round.
template <typename Round>
void Keystrokes(benchmark::State& state, const char* name, int keys, Editor& e, Round round) {
    TDVEditDVData& d = e.D();
    const std::string before = d.GetItemRawText(e.D().CaretItemNo());
    const int items = d.ItemListCount();
    int64_t allocations = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const int64_t a = benchalloc::Allocations();
        round();
        allocations += benchalloc::Allocations() - a;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Each round gives the document back.
    if (d.ItemListCount() != items || d.GetItemRawText(d.CaretItemNo()) != before)
        state.SkipWithError("the round did not give the document back");
    const int64_t total = state.iterations() * keys;
    state.SetItemsProcessed(total);
    state.counters["allocs_per_key"] = static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(1, total));
    state.counters["draw_items"] = d.DrawLines.Count();
    Figures()[name][static_cast<int>(state.range(0))] = seconds / static_cast<double>(std::max<int64_t>(1, total));
}

void BM_TypeChar(benchmark::State& state) {
    Editor e(static_cast<int>(state.range(0)));
    e.PlaceCaret(false);
    Keystrokes(state, "type", 2, e, [&] {
        e.Type(u'x');
        e.Backspace();
    });
}

void BM_Enter(benchmark::State& state) {
    Editor e(static_cast<int>(state.range(0)));
    e.PlaceCaret(false);
    Keystrokes(state, "enter", 2, e, [&] {
        e.Enter();
        e.Backspace();
    });
}

void BM_Undo(benchmark::State& state) {
    Editor e(static_cast<int>(state.range(0)));
    e.PlaceCaret(false);
    Keystrokes(state, "undo", 2, e, [&] {
        e.Enter();
        e.Undo();
    });
}

// Only the redo is timed (manual time); Enter and undo before it and the
// undo after it are not.
void BM_Redo(benchmark::State& state) {
    Editor e(static_cast<int>(state.range(0)));
    e.PlaceCaret(false);
    TDVEditDVData& d = e.D();
    const std::string before = d.GetItemRawText(d.CaretItemNo());
    const int items = d.ItemListCount();
    int64_t allocations = 0;
    double seconds = 0;
    for (auto _ : state) {
        e.Enter();
        e.Undo();
        if (d.RedoList().Count() == 0) {
            state.SkipWithError("nothing to redo");
            break;
        }
        const int64_t a = benchalloc::Allocations();
        const auto start = std::chrono::steady_clock::now();
        e.Redo();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocations += benchalloc::Allocations() - a;
        seconds += s;
        state.SetIterationTime(s);
        e.Undo();
    }
    if (d.ItemListCount() != items || d.GetItemRawText(d.CaretItemNo()) != before)
        state.SkipWithError("the round did not give the document back");
    const int64_t total = std::max<int64_t>(1, state.iterations());
    state.SetItemsProcessed(state.iterations());
    state.counters["allocs_per_key"] = static_cast<double>(allocations) / static_cast<double>(total);
    state.counters["draw_items"] = d.DrawLines.Count();
    Figures()["redo"][static_cast<int>(state.range(0))] = seconds / static_cast<double>(total);
}

void BM_TypeCharInList(benchmark::State& state) {
    Editor e(static_cast<int>(state.range(0)));
    e.PlaceCaret(true);
    Keystrokes(state, "list", 2, e, [&] {
        e.Type(u'x');
        e.Backspace();
    });
}

void BM_TypeCharWidest(benchmark::State& state) {
    Editor e(static_cast<int>(state.range(0)), true);
    e.PlaceCaretInWidest();
    Keystrokes(state, "widest", 2, e, [&] {
        e.Type(u'x');
        e.Backspace();
    });
}

QAbstractTextDocumentLayout* SetUpQtPeer(QTextDocument& doc, int paragraphs) {
    return benchpeer::SetUpQtPeer(doc, paragraphs, kFont, kWidth);
}

void BM_QTextDocumentKeystroke(benchmark::State& state) {
    platform::EnsureGuiApplication();
    const int paragraphs = static_cast<int>(state.range(0));
    QTextDocument doc;
    QAbstractTextDocumentLayout* layout = SetUpQtPeer(doc, paragraphs);
    // Mid-word in the middle block, as ours.
    QTextCursor cursor = benchpeer::MiddleCursor(doc, paragraphs);
    const int blocks = doc.blockCount();
    int64_t allocations = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const int64_t a = benchalloc::Allocations();
        benchpeer::KeystrokeRound(doc, cursor, layout);
        allocations += benchalloc::Allocations() - a;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (doc.blockCount() != blocks) state.SkipWithError("the round did not give the document back");
    const int64_t total = state.iterations() * 4;
    state.SetItemsProcessed(total);
    state.counters["allocs_per_key"] = static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(1, total));
    Figures()["peer"][paragraphs] = seconds / static_cast<double>(std::max<int64_t>(1, total));
}

void BM_QTextDocumentRedo(benchmark::State& state) {
    platform::EnsureGuiApplication();
    const int paragraphs = static_cast<int>(state.range(0));
    QTextDocument doc;
    QAbstractTextDocumentLayout* layout = SetUpQtPeer(doc, paragraphs);
    QTextCursor cursor = benchpeer::MiddleCursor(doc, paragraphs);
    const int blocks = doc.blockCount();
    int64_t allocations = 0;
    double seconds = 0;
    for (auto _ : state) {
        cursor.insertBlock();
        benchmark::DoNotOptimize(layout->documentSize());
        doc.undo(&cursor);
        benchmark::DoNotOptimize(layout->documentSize());
        const int64_t a = benchalloc::Allocations();
        const auto start = std::chrono::steady_clock::now();
        doc.redo(&cursor);
        benchmark::DoNotOptimize(layout->documentSize());
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocations += benchalloc::Allocations() - a;
        seconds += s;
        state.SetIterationTime(s);
        doc.undo(&cursor);
        benchmark::DoNotOptimize(layout->documentSize());
    }
    if (doc.blockCount() != blocks) state.SkipWithError("the round did not give the document back");
    const int64_t total = std::max<int64_t>(1, state.iterations());
    state.SetItemsProcessed(state.iterations());
    state.counters["allocs_per_key"] = static_cast<double>(allocations) / static_cast<double>(total);
    Figures()["redopeer"][paragraphs] = seconds / static_cast<double>(total);
}

using benchpeer::MiddleWord;

void BM_ApplyBold(benchmark::State& state) {
    Editor e(static_cast<int>(state.range(0)));
    TDVEditDVData& d = e.D();
    const int item = e.MiddleRun(false);
    const auto [first, last] = MiddleWord(d.GetItemRawText(item));
    const int items = d.ItemListCount();
    int64_t allocations = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const int64_t a = benchalloc::Allocations();
        d.SetCaretAt(item, last + 1);
        d.SelectRange(item, first, item, last + 1);
        if (!d.ApplyTextStyle(1)) state.SkipWithError("bold changed nothing");
        d.UndoList().Undo(d);
        allocations += benchalloc::Allocations() - a;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (d.ItemListCount() != items || d.GetItem(item)->StyleNo != 0)
        state.SkipWithError("the round did not give the document back");
    const int64_t total = state.iterations();
    state.SetItemsProcessed(total);
    state.counters["allocs_per_round"] = static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(1, total));
    Figures()["bold"][static_cast<int>(state.range(0))] = seconds / static_cast<double>(std::max<int64_t>(1, total));
}

void BM_QTextDocumentBold(benchmark::State& state) {
    platform::EnsureGuiApplication();
    const int paragraphs = static_cast<int>(state.range(0));
    QTextDocument doc;
    QAbstractTextDocumentLayout* layout = SetUpQtPeer(doc, paragraphs);
    // The same word of a middle block that starts with the first run.
    const benchpeer::TBoldTarget target = benchpeer::MiddleBoldTarget(doc, paragraphs);
    int64_t allocations = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const int64_t a = benchalloc::Allocations();
        benchpeer::BoldRound(doc, target, layout);
        allocations += benchalloc::Allocations() - a;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (doc.isUndoAvailable()) state.SkipWithError("the round did not give the document back");
    const int64_t total = state.iterations();
    state.SetItemsProcessed(total);
    state.counters["allocs_per_round"] = static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(1, total));
    Figures()["boldpeer"][paragraphs] = seconds / static_cast<double>(std::max<int64_t>(1, total));
}

// The bytes the undo list gains per typed character: the same 1,000
// keystrokes with undo on (no limit, so that nothing is cut) and off.
void BM_TypingUndoMemory(benchmark::State& state) {
    constexpr int kChars = 1000;
    double perChar = 0;
    int groups = 0;
    for (auto _ : state) {
        Editor e(1000);
        e.D().UndoList().Limit = -1;
        e.PlaceCaret(false);
        for (int i = 0; i < kChars; ++i) e.Type(static_cast<char16_t>(u'a' + i % 26));
        groups = e.D().UndoList().Count();
        // What the undo list holds is what clearing it gives back.
        const int64_t before = benchalloc::LiveBytes();
        e.D().UndoList().Clear();
        perChar = static_cast<double>(before - benchalloc::LiveBytes()) / kChars;
    }
    state.counters["undo_bytes_per_char"] = perChar;
    state.counters["undo_steps"] = groups;
}

BENCHMARK(BM_TypeChar)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Enter)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Undo)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Redo)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeCharInList)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeCharWidest)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QTextDocumentKeystroke)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QTextDocumentRedo)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyBold)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QTextDocumentBold)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypingUndoMemory)->Iterations(1);

// One line per size: microseconds per keystroke of each kind and the
// toolkit's, and how many times faster the slowest of ours is.
void PrintSummary() {
    auto& f = Figures();
    if (f.find("peer") == f.end()) return;
    const char* kinds[] = {"type", "enter", "undo", "redo", "list", "widest"};
    std::printf("\nus per keystroke  %10s %10s %10s %10s %10s %10s %10s %14s\n", "type", "enter", "undo", "redo", "list",
                "widest", "peer", "peer/slowest");
    for (const auto& [n, peer] : f["peer"]) {
        std::printf("%8d paras    ", n);
        double slowest = 0;
        for (const char* k : kinds) {
            const auto it = f[k].find(n);
            if (it == f[k].end()) {
                std::printf(" %10s", "-");
                continue;
            }
            slowest = std::max(slowest, it->second);
            std::printf(" %10.2f", it->second * 1e6);
        }
        std::printf(" %10.2f", peer * 1e6);
        if (slowest > 0) std::printf(" %13.1fx", peer / slowest);
        std::printf("\n");
    }
    if (f.find("redo") != f.end() && f.find("redopeer") != f.end()) {
        std::printf("\nus per redo        %10s %10s %14s\n", "ours", "peer", "peer/ours");
        for (const auto& [n, ours] : f["redo"]) {
            const auto it = f["redopeer"].find(n);
            if (it == f["redopeer"].end()) continue;
            std::printf("%8d paras     %10.2f %10.2f %13.1fx\n", n, ours * 1e6, it->second * 1e6, it->second / ours);
        }
    }
    if (f.find("bold") != f.end() && f.find("boldpeer") != f.end()) {
        std::printf("\nus per bold+undo  %10s %10s %14s\n", "ours", "peer", "peer/ours");
        for (const auto& [n, ours] : f["bold"]) {
            const auto it = f["boldpeer"].find(n);
            if (it == f["boldpeer"].end()) continue;
            std::printf("%8d paras     %10.2f %10.2f %13.1fx\n", n, ours * 1e6, it->second * 1e6, it->second / ours);
        }
    }
}

}  // namespace

int main(int argc, char** argv) { return benchpeer::RunThenSummarize(argc, argv, PrintSummary); }
