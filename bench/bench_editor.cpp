// The editor control: the report-like document (ReportDoc.h) of N
// paragraphs in a focused 800 x 600 TDocViewEdit on an offscreen form, text
// in "Liberation Sans" 10 pt, the caret in the middle paragraph, at most 100
// undo steps.
//
//   BM_EditorKeystroke/N  four toolkit key events a round, as a user types
//       them: "a", Backspace, Enter, Ctrl+Z (items processed counts keys).
//       Nothing is painted in the loop: a key only invalidates; band_px is
//       the mean height a key's partial layout marks for repainting.
//   BM_QTextDocumentKeystroke/N  the toolkit's text document of the same
//       paragraphs, width and font: the same four edits through QTextCursor
//       and QTextDocument::undo, each followed by documentSize().
//   BM_EditorBold/N  a middle word selected, ApplyTextStyle bold, Undo.
//   BM_QTextDocumentBold/N  the peer: mergeCharFormat bold and undo().
//   BM_EditorMemory  the bytes the editor holds per paragraph (the
//       document, its layout and the control) at 10,000 paragraphs.
//
//   BM_LinearPosition/N  the text messages at the caret: EMGetSel and a
//       100-character EMGetTextRange from it (one query each; items
//       processed counts queries). Both walk from the document's start to
//       the caret, so a query costs the position, not the document.
#include <benchmark/benchmark.h>

#include "AllocCount.h"
#include "QtPeer.h"
#include "ReportDoc.h"
#include "ReportEditor.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/gfx/Graphics.h"
#include "platform/ui/Forms.h"
#include "platform/ui/UiTesting.h"
#include "richtext/edit/DVEdit.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DocView.h"

namespace {

using namespace richtext;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr const char* kFont = "Liberation Sans";
constexpr int kUndoLimit = 100;

using benchpeer::Figures;

void Pump() { benchdoc::PumpEvents(); }

struct EditorDoc : benchdoc::ReportEditor {
    explicit EditorDoc(int paragraphs)
        : ReportEditor(paragraphs, kFont, kWidth, kHeight, [](TDocViewEdit& v) { v.SetUndoLimit(kUndoLimit); }) {
        // The caret mid-word ("Resul|tado") in the middle paragraph's first
        // run.
        const int mid = MiddleRun();
        view->SelectRange(mid, 6, mid, 6);
        D().SetCaretAt(mid, 6);
        Pump();
    }
};

void BM_EditorKeystroke(benchmark::State& state) {
    const int paragraphs = static_cast<int>(state.range(0));
    EditorDoc doc(paragraphs);
    TDocViewEdit& ed = *doc.view;
    TDVEditDVData& d = doc.D();
    const int items = d.ItemListCount();
    const int caretItem = d.CaretItemNo(), caretOffs = d.CaretOffsInItem();
    // The height each key invalidates: the band its partial layout marks.
    int64_t band = 0;
    const auto key = [&](int code, const char* text, platform::TShiftState shift) {
        d.ReformatBand = platform::TRect();
        platform::SendToolkitKey(ed, code, text, shift);
        band += std::max(0, d.ReformatBand.Height());
    };
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        key('A', "a", 0);
        key(platform::kToolkitKeyBackspace, "\b", 0);
        key(platform::kToolkitKeyReturn, "\r", 0);
        key('Z', "\x1a", platform::ssCtrl);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (d.ItemListCount() != items || d.CaretItemNo() != caretItem || d.CaretOffsInItem() != caretOffs)
        state.SkipWithError("the round did not give the document and the caret back");
    const int64_t total = state.iterations() * 4;
    state.SetItemsProcessed(total);
    state.counters["band_px"] = static_cast<double>(band) / static_cast<double>(std::max<int64_t>(1, total));
    Figures()["keys"][paragraphs] = seconds / static_cast<double>(std::max<int64_t>(1, total));
    Pump();
}

void BM_QTextDocumentKeystroke(benchmark::State& state) {
    platform::EnsureGuiApplication();
    const int paragraphs = static_cast<int>(state.range(0));
    QTextDocument doc;
    QAbstractTextDocumentLayout* layout = benchpeer::SetUpQtPeer(doc, paragraphs, kFont, kWidth);
    QTextCursor cursor = benchpeer::MiddleCursor(doc, paragraphs);
    const int blocks = doc.blockCount();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchpeer::KeystrokeRound(doc, cursor, layout);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (doc.blockCount() != blocks) state.SkipWithError("the round did not give the document back");
    const int64_t total = state.iterations() * 4;
    state.SetItemsProcessed(total);
    Figures()["peer"][paragraphs] = seconds / static_cast<double>(std::max<int64_t>(1, total));
}

void BM_EditorBold(benchmark::State& state) {
    const int paragraphs = static_cast<int>(state.range(0));
    EditorDoc doc(paragraphs);
    TDocViewEdit& ed = *doc.view;
    TDVEditDVData& d = doc.D();
    const int item = doc.MiddleRun();
    const auto [first, last] = benchpeer::MiddleWord(d.GetItemRawText(item));
    const int items = d.ItemListCount();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ed.SelectRange(item, first, item, last + 1);
        if (!ed.ApplyTextStyle(1)) state.SkipWithError("bold changed nothing");
        ed.Undo();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (d.ItemListCount() != items || d.GetItem(item)->StyleNo != 0)
        state.SkipWithError("the round did not give the document back");
    state.SetItemsProcessed(state.iterations());
    Figures()["bold"][paragraphs] = seconds / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    Pump();
}

void BM_QTextDocumentBold(benchmark::State& state) {
    platform::EnsureGuiApplication();
    const int paragraphs = static_cast<int>(state.range(0));
    QTextDocument doc;
    QAbstractTextDocumentLayout* layout = benchpeer::SetUpQtPeer(doc, paragraphs, kFont, kWidth);
    const benchpeer::TBoldTarget target = benchpeer::MiddleBoldTarget(doc, paragraphs);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchpeer::BoldRound(doc, target, layout);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (doc.isUndoAvailable()) state.SkipWithError("the round did not give the document back");
    state.SetItemsProcessed(state.iterations());
    Figures()["boldpeer"][paragraphs] = seconds / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

// What the editor holds per paragraph: the bytes held with the editor made,
// filled, laid out and shown, less those held with an empty one shown.
void BM_EditorMemory(benchmark::State& state) {
    constexpr int kParagraphs = 10000;
    double perPara = 0;
    for (auto _ : state) {
        int64_t empty = 0, full = 0;
        {
            const int64_t before = benchalloc::LiveBytes();
            EditorDoc doc(0);
            empty = benchalloc::LiveBytes() - before;
        }
        {
            const int64_t before = benchalloc::LiveBytes();
            EditorDoc doc(kParagraphs);
            full = benchalloc::LiveBytes() - before;
        }
        perPara = static_cast<double>(full - empty) / kParagraphs;
    }
    state.counters["bytes_per_para"] = perPara;
}

void BM_LinearPosition(benchmark::State& state) {
    EditorDoc doc(static_cast<int>(state.range(0)));
    TCustomDocView& view = *doc.view;
    int32_t start = 0, end = 0;
    view.EMGetSel(&start, &end);
    if (start <= 0 || start != end) throw std::runtime_error("the caret is not in the middle");
    char16_t buffer[101];
    int64_t copied = 0;
    for (auto _ : state) {
        view.EMGetSel(&start, &end);
        benchmark::DoNotOptimize(start);
        copied = view.EMGetTextRange(start, start + 100, buffer, 101);
        benchmark::DoNotOptimize(buffer);
    }
    if (copied != 100) throw std::runtime_error("the range did not give 100 characters");
    state.SetItemsProcessed(state.iterations() * 2);
    state.counters["caret_pos"] = static_cast<double>(start);
    state.counters["text_length"] = static_cast<double>(view.WMGetTextLength());
}
BENCHMARK(BM_LinearPosition)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorKeystroke)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QTextDocumentKeystroke)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorBold)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QTextDocumentBold)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// One line per size: microseconds per keystroke and per bold round, ours
// and the peer's, and how many times faster ours is.
void PrintSummary() {
    auto& f = Figures();
    auto table = [&](const char* title, const char* ours, const char* peer) {
        if (f.find(ours) == f.end() || f.find(peer) == f.end()) return;
        std::printf("\n%-18s %10s %10s %12s\n", title, "editor", "peer", "peer/editor");
        for (const auto& [n, o] : f[ours]) {
            const auto it = f[peer].find(n);
            if (it == f[peer].end()) continue;
            std::printf("%8d paras      %10.2f %10.2f %11.1fx\n", n, o * 1e6, it->second * 1e6, it->second / o);
        }
    };
    table("us per keystroke", "keys", "peer");
    table("us per bold+undo", "bold", "boldpeer");
}

}  // namespace

int main(int argc, char** argv) { return benchpeer::RunThenSummarize(argc, argv, PrintSummary); }
