// The clipboard and drags: the report-like document (ReportDoc.h) of N
// paragraphs in a focused 800 x 600 TDocViewEdit on an offscreen form, text
// in "Liberation Sans" 10 pt. Each copy is followed by fetching every format
// the clipboard then offers (as a program pasting would), so that data made
// only when asked for is counted too.
//
//   BM_CopyWord/N  a middle word ("Resultado") selected, Ctrl+C's copy in
//       every format (DVF, text, RTF, HTML).
//   BM_QTextEditCopyWord/N  the toolkit's QTextEdit holding the same
//       paragraphs: the same word selected, copy().
//   BM_CopyAll  all of 10,000 paragraphs copied; bytes_per_para is what the
//       clipboard holds per paragraph.
//   BM_QTextEditCopyAll  the peer: selectAll(), copy().
//   BM_DragStart  all of 10,000 paragraphs selected, after a press inside
//       the selection (untimed, with its repaint): the posted drag start and
//       a move past the drag distance, up to the drag loop (the tests' hook,
//       which drops nothing). Nothing is rendered before a target asks.
//
//   BM_PasteWord/N  a middle word as our copy puts it ("DocView Format"
//       and text) pasted in the middle of the report, then undone.
//   BM_QTextEditPasteWord/N  the peer: the same word as its copy puts it,
//       through insertFromMimeData, then undo.
//   BM_PasteDVF, BM_PasteRTF  a whole 1,000-paragraph report pasted into an
//       empty editor from one format, laid out.
//   BM_QTextEditPasteHtml  the peer: the same report as its HTML, pasted
//       into an empty QTextEdit and laid out.
// Each paste reports the peak bytes it held beyond what was there before.
#include <benchmark/benchmark.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "AllocCount.h"
#include "QtPeer.h"
#include "ReportDoc.h"
#include "ReportEditor.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Forms.h"
#include "platform/ui/UiTesting.h"
#include "richtext/edit/DVEdit.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DVDragDrop.h"

namespace {

using namespace richtext;
using benchpeer::Figures;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr const char* kFont = "Liberation Sans";
constexpr int kAllParagraphs = 10000;
constexpr int kWholeParagraphs = 1000;

void Pump() { benchdoc::PumpEvents(); }

// Every format on the clipboard, fetched; the bytes they hold.
size_t FetchClipboard() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr) return 0;
    size_t bytes = 0;
    for (const QString& format : data->formats()) bytes += static_cast<size_t>(data->data(format).size());
    return bytes;
}

struct EditorDoc : benchdoc::ReportEditor {
    explicit EditorDoc(int paragraphs)
        : ReportEditor(paragraphs, kFont, kWidth, kHeight, [](TDocViewEdit& v) {
              v.SetOptions(v.Options() | dvoAutoCopyText | dvoAutoCopyUnicodeText | dvoAutoCopyDVF |
                           dvoAutoCopyImage | dvoAutoCopyRTF);
          }) {}
    std::string DVF(bool selection) {
        platform::TMemoryStream s;
        view->WriteDVF(s, selection);
        return s.AsString();
    }
    std::string RTF() {
        platform::TMemoryStream s;
        view->WriteRTF(s, false);
        return s.AsString();
    }
};

// QTextEdit's paste is protected: the peer reaches it.
class PeerEdit : public QTextEdit {
public:
    void Paste(const QMimeData* source) { insertFromMimeData(source); }
};

// The peer: a QTextEdit over the same paragraphs, laid out at the width
// (with its undo only where a benchmark undoes).
struct QtEditDoc {
    std::unique_ptr<PeerEdit> edit;
    explicit QtEditDoc(int paragraphs, bool undo = false) {
        platform::Application().RequireToolkit();
        edit = std::make_unique<PeerEdit>();
        edit->resize(kWidth, kHeight);
        benchdoc::SetUpQtReport(*edit->document(), paragraphs, kFont, kWidth);
        edit->document()->setUndoRedoEnabled(undo);
        edit->show();
        benchmark::DoNotOptimize(edit->document()->size());
        QCoreApplication::processEvents();
    }
};

void BM_CopyWord(benchmark::State& state) {
    const int paragraphs = static_cast<int>(state.range(0));
    EditorDoc doc(paragraphs);
    const int item = doc.MiddleRun();
    doc.view->SelectRange(item, 1, item, 10);  // "Resultado"
    size_t bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!doc.view->CopyToClipboard()) state.SkipWithError("nothing copied");
        bytes = FetchClipboard();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["bytes"] = static_cast<double>(bytes);
    Figures()["word"][paragraphs] = seconds / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

void BM_QTextEditCopyWord(benchmark::State& state) {
    const int paragraphs = static_cast<int>(state.range(0));
    QtEditDoc doc(paragraphs);
    QTextCursor cursor(doc.edit->document()->findBlockByNumber(paragraphs / 2));
    cursor.setPosition(cursor.block().position() + 9, QTextCursor::KeepAnchor);  // "Resultado"
    doc.edit->setTextCursor(cursor);
    size_t bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        doc.edit->copy();
        bytes = FetchClipboard();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["bytes"] = static_cast<double>(bytes);
    Figures()["wordpeer"][paragraphs] = seconds / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

void BM_CopyAll(benchmark::State& state) {
    EditorDoc doc(kAllParagraphs);
    doc.view->SelectAll();
    size_t bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!doc.view->CopyToClipboard()) state.SkipWithError("nothing copied");
        bytes = FetchClipboard();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["bytes_per_para"] = static_cast<double>(bytes) / kAllParagraphs;
    Figures()["all"][kAllParagraphs] = seconds / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

void BM_QTextEditCopyAll(benchmark::State& state) {
    QtEditDoc doc(kAllParagraphs);
    size_t bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        doc.edit->selectAll();
        doc.edit->copy();
        bytes = FetchClipboard();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["bytes_per_para"] = static_cast<double>(bytes) / kAllParagraphs;
    Figures()["allpeer"][kAllParagraphs] = seconds / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

void BM_DragStart(benchmark::State& state) {
    EditorDoc doc(kAllParagraphs);
    TDocViewEdit& view = *doc.view;
    view.SelectAll();
    TDVEditDVData& d = view.EditData();
    const TDVDrawLineInfo& first = *d.DrawLines.Items(0);
    const int x = first.Left + first.Width / 2, y = first.Top + first.Height / 2 - d.GetVertScrollOffset();
    const int far = platform::StartDragDistance() + 1;
    size_t rendered = 0;
    int drags = 0;
    platform::SetDragLoopHook([&](const platform::TDragRequest& r) {
        ++drags;
        if (auto* s = dynamic_cast<TDVDropSource*>(r.Data.get())) rendered += s->RenderedCount();
        return platform::DROPEFFECT_NONE;
    });
    for (auto _ : state) {
        // The press and the repaint it asks for are the selection's, not the drag's.
        state.PauseTiming();
        platform::SendToolkitMouse(view, platform::TToolkitMouse::Press, platform::TMouseButton::mbLeft, x, y);
        view.UpdateClient();
        state.ResumeTiming();
        platform::Application().ProcessMessages();  // the posted drag start
        platform::SendToolkitMouse(view, platform::TToolkitMouse::Move, platform::TMouseButton::mbLeft, x + far, y);
        state.PauseTiming();
        platform::SendToolkitMouse(view, platform::TToolkitMouse::Release, platform::TMouseButton::mbLeft, x + far, y);
        view.UpdateClient();
        state.ResumeTiming();
    }
    platform::SetDragLoopHook(nullptr);
    if (drags != state.iterations()) state.SkipWithError("not every press became a drag");
    if (rendered != 0) state.SkipWithError("something was rendered before a target asked");
    if (!view.HasSelection()) state.SkipWithError("the selection went");
}

// Replaces what the clipboard holds, as another program would.
void SetClipboard(const std::vector<std::pair<QString, QByteArray>>& entries) {
    auto* mime = new QMimeData;
    for (const auto& [type, bytes] : entries) mime->setData(type, bytes);
    QGuiApplication::clipboard()->setMimeData(mime);
    Pump();
}

QByteArray ToBytes(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

// A "DocView Format" block: the 4-byte length, then the DVF.
QByteArray DVFBlock(const std::string& dvf) {
    const auto n = static_cast<uint32_t>(dvf.size());
    QByteArray block;
    for (int i = 0; i < 4; ++i) block.append(static_cast<char>((n >> (8 * i)) & 0xFF));
    block.append(ToBytes(dvf));
    return block;
}

const QString kDVFMime = QStringLiteral("application/x-qt-windows-mime;value=\"DocView Format\"");

void BM_PasteWord(benchmark::State& state) {
    const int paragraphs = static_cast<int>(state.range(0));
    EditorDoc doc(paragraphs);
    TDVEditDVData& d = doc.view->EditData();
    const int item = doc.MiddleRun();
    d.SelectRange(item, 1, item, 10);  // "Resultado", as our copy puts it
    SetClipboard({{kDVFMime, DVFBlock(doc.DVF(true))}, {QStringLiteral("text/plain"), QByteArray("Resultado")}});
    int64_t peak = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        d.SetCaretAt(item, 5);
        benchalloc::ResetPeak();
        const int64_t before = benchalloc::LiveBytes();
        if (!doc.view->DoPaste()) state.SkipWithError("nothing pasted");
        peak = std::max(peak, benchalloc::PeakBytes() - before);
        doc.view->Undo();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["paste_peak_bytes"] = static_cast<double>(peak);
    Figures()["paste"][paragraphs] = seconds / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

void BM_QTextEditPasteWord(benchmark::State& state) {
    const int paragraphs = static_cast<int>(state.range(0));
    QtEditDoc doc(paragraphs, true);
    QTextDocument& text = *doc.edit->document();
    const int at = text.findBlockByNumber(paragraphs / 2).position();
    QTextCursor cursor(&text);
    cursor.setPosition(at);
    cursor.setPosition(at + 9, QTextCursor::KeepAnchor);  // "Resultado"
    doc.edit->setTextCursor(cursor);
    auto mime = std::make_unique<QMimeData>();
    {
        // The formats its copy gives, fetched.
        doc.edit->copy();
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        for (const QString& type : copied->formats()) mime->setData(type, copied->data(type));
    }
    int64_t peak = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        cursor.setPosition(at + 4);
        doc.edit->setTextCursor(cursor);
        benchalloc::ResetPeak();
        const int64_t before = benchalloc::LiveBytes();
        doc.edit->Paste(mime.get());
        peak = std::max(peak, benchalloc::PeakBytes() - before);
        doc.edit->undo();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["paste_peak_bytes"] = static_cast<double>(peak);
    Figures()["pastepeer"][paragraphs] = seconds / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

// A whole report pasted into an empty editor from one format.
void PasteWhole(benchmark::State& state, bool rtf) {
    std::string bytes;
    {
        EditorDoc source(kWholeParagraphs);
        bytes = rtf ? source.RTF() : source.DVF(false);
    }
    if (rtf) SetClipboard({{QStringLiteral("text/rtf"), ToBytes(bytes)}});
    else SetClipboard({{kDVFMime, DVFBlock(bytes)}});
    EditorDoc doc(0);
    int64_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        doc.view->Clear();
        doc.view->Format();
        state.ResumeTiming();
        benchalloc::ResetPeak();
        const int64_t before = benchalloc::LiveBytes();
        if (!doc.view->DoPaste()) state.SkipWithError("nothing pasted");
        peak = std::max(peak, benchalloc::PeakBytes() - before);
    }
    state.counters["paste_peak_bytes"] = static_cast<double>(peak);
    state.counters["block_bytes"] = static_cast<double>(bytes.size());
}

void BM_PasteDVF(benchmark::State& state) { PasteWhole(state, false); }
void BM_PasteRTF(benchmark::State& state) { PasteWhole(state, true); }

void BM_QTextEditPasteHtml(benchmark::State& state) {
    QByteArray html;
    {
        QtEditDoc source(kWholeParagraphs);
        html = source.edit->document()->toHtml().toUtf8();
    }
    auto mime = std::make_unique<QMimeData>();
    mime->setData(QStringLiteral("text/html"), html);
    QtEditDoc doc(0);
    int64_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        doc.edit->clear();
        state.ResumeTiming();
        benchalloc::ResetPeak();
        const int64_t before = benchalloc::LiveBytes();
        doc.edit->Paste(mime.get());
        benchmark::DoNotOptimize(doc.edit->document()->size());  // laid out, as the editor's paste is
        peak = std::max(peak, benchalloc::PeakBytes() - before);
    }
    state.counters["paste_peak_bytes"] = static_cast<double>(peak);
    state.counters["block_bytes"] = static_cast<double>(html.size());
}

BENCHMARK(BM_CopyWord)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QTextEditCopyWord)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QTextEditCopyAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragStart)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasteWord)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QTextEditPasteWord)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasteDVF)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteRTF)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QTextEditPasteHtml)->Unit(benchmark::kMillisecond);

// One line per size: microseconds per copy or paste, ours and the peer's.
void PrintSummary() {
    auto& f = Figures();
    auto table = [&](const char* title, const char* ours, const char* peer) {
        if (f.find(ours) == f.end() || f.find(peer) == f.end()) return;
        std::printf("\n%-18s %12s %12s %12s\n", title, "editor", "QTextEdit", "editor/peer");
        for (const auto& [n, o] : f[ours]) {
            const auto it = f[peer].find(n);
            if (it == f[peer].end()) continue;
            std::printf("%8d paras      %12.1f %12.1f %11.2fx\n", n, o * 1e6, it->second * 1e6, o / it->second);
        }
    };
    table("us per word copy", "word", "wordpeer");
    table("us per copy-all", "all", "allpeer");
    table("us per word paste", "paste", "pastepeer");
}

}  // namespace

int main(int argc, char** argv) { return benchpeer::RunThenSummarize(argc, argv, PrintSummary); }
