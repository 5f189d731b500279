// Pasting into an editor on an offscreen form, from the real clipboard, each
// beside QTextEdit doing the same in one run:
//   BM_PasteWord/N          a word of our own copy (DocView Format) pasted in
//                           the middle of an N-paragraph report, then undone;
//   BM_QTextEditPasteWord/N the same word as QTextEdit copies it, through
//                           insertFromMimeData, then undo;
//   BM_PasteDVF, BM_PasteRTF a whole 1,000-paragraph report pasted into an
//                           empty editor and laid out;
//   BM_QTextEditPasteHtml   the same report as QTextEdit's HTML, pasted into
//                           an empty QTextEdit.
// Each reports the peak bytes one paste held beyond what was there before.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <memory>
#include <string>

#include "AllocCount.h"
#include "ReportDoc.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/Forms.h"
#include "richtext/edit/DVEdit.h"
#include "richtext/model/DVItemGraphic.h"

using namespace richtext;

namespace {

constexpr int kWholeParagraphs = 1000;

void Pump() { platform::Application().ProcessMessages(); }

QByteArray ToBytes(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

// Puts entries on the clipboard as another program would.
void SetClipboard(const std::vector<std::pair<QString, QByteArray>>& entries) {
    auto* mime = new QMimeData;
    for (const auto& [type, bytes] : entries) mime->setData(type, bytes);
    QApplication::clipboard()->setMimeData(mime);
    QCoreApplication::processEvents();
}

QByteArray DVFBlock(const std::string& dvf) {
    const auto n = static_cast<uint32_t>(dvf.size());
    QByteArray block;
    for (int i = 0; i < 4; ++i) block.append(static_cast<char>((n >> (8 * i)) & 0xFF));
    block.append(ToBytes(dvf));
    return block;
}

const QString kDVFMime = QStringLiteral("application/x-qt-windows-mime;value=\"DocView Format\"");

struct EditorFixture {
    TDVStyle style;
    platform::TForm form;
    std::unique_ptr<TDocViewEdit> ed;

    explicit EditorFixture(int paragraphs) {
        platform::Application().RequireToolkit();
        RegisterStandardItemTypes();
        benchdoc::SetUpReportStyles(style, "Arial");
        form.SetClientWidth(800);
        form.SetClientHeight(600);
        ed = std::make_unique<TDocViewEdit>(&form);
        ed->SetAlign(platform::TAlign::alClient);
        ed->SetStyle(&style);
        ed->SetUndoLimit(-1);
        if (paragraphs > 0) benchdoc::BuildReport(ed->EditData(), paragraphs);
        form.Show();
        ed->Format();
        ed->SetFocus();
        Pump();
    }
    ~EditorFixture() { form.Hide(); }
    std::string DVF(bool selection) {
        platform::TMemoryStream s;
        ed->WriteDVF(s, selection);
        return s.AsString();
    }
    std::string RTF() {
        platform::TMemoryStream s;
        ed->WriteRTF(s, false);
        return s.AsString();
    }
};

// The first item of the middle paragraph.
int MiddleItem(TDVEditDVData& d) {
    int i = d.ItemListCount() / 2;
    while (i > 0 && !d.GetItem(i)->StartsParagraph()) --i;
    return i;
}

// QTextEdit's paste is protected: the peer reaches it.
class PeerEdit : public QTextEdit {
public:
    void Paste(const QMimeData* source) { insertFromMimeData(source); }
};

std::unique_ptr<PeerEdit> MakePeer(int paragraphs) {
    platform::Application().RequireToolkit();
    auto edit = std::make_unique<PeerEdit>();
    edit->resize(800, 600);
    QFont f("Arial");
    f.setPointSize(10);
    edit->document()->setDefaultFont(f);
    if (paragraphs > 0) benchdoc::BuildQtReport(*edit->document(), paragraphs);
    edit->show();
    edit->document()->size();
    QCoreApplication::processEvents();
    return edit;
}

void BM_PasteWord(benchmark::State& state) {
    EditorFixture f(static_cast<int>(state.range(0)));
    TDVEditDVData& d = f.ed->EditData();
    const int mid = MiddleItem(d);
    // A word of the middle paragraph, copied as our copy puts it.
    d.SelectRange(mid, 1, mid, 10);
    SetClipboard({{kDVFMime, DVFBlock(f.DVF(true))}, {QStringLiteral("text/plain"), QByteArray("Resultado")}});
    int64_t peak = 0;
    for (auto _ : state) {
        d.SetCaretAt(mid, 5);
        benchalloc::ResetPeak();
        const int64_t before = benchalloc::LiveBytes();
        if (!f.ed->DoPaste()) state.SkipWithError("nothing pasted");
        peak = std::max(peak, benchalloc::PeakBytes() - before);
        f.ed->Undo();
    }
    state.counters["paste_peak_bytes"] = static_cast<double>(peak);
}
BENCHMARK(BM_PasteWord)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_QTextEditPasteWord(benchmark::State& state) {
    auto edit = MakePeer(static_cast<int>(state.range(0)));
    QTextDocument& doc = *edit->document();
    const int mid = doc.blockCount() / 2;
    const int at = doc.findBlockByNumber(mid).position();
    QTextCursor c(&doc);
    c.setPosition(at);
    c.setPosition(at + 9, QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
    std::unique_ptr<QMimeData> mime(new QMimeData);
    {
        // The formats QTextEdit's copy gives, fetched.
        edit->copy();
        const QMimeData* copied = QApplication::clipboard()->mimeData();
        for (const QString& type : copied->formats()) mime->setData(type, copied->data(type));
    }
    int64_t peak = 0;
    for (auto _ : state) {
        c.setPosition(at + 4);
        edit->setTextCursor(c);
        benchalloc::ResetPeak();
        const int64_t before = benchalloc::LiveBytes();
        edit->Paste(mime.get());
        peak = std::max(peak, benchalloc::PeakBytes() - before);
        edit->undo();
    }
    state.counters["paste_peak_bytes"] = static_cast<double>(peak);
}
BENCHMARK(BM_QTextEditPasteWord)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A whole report pasted into an empty editor from one format.
void PasteWhole(benchmark::State& state, bool rtf) {
    std::string bytes;
    {
        EditorFixture source(kWholeParagraphs);
        bytes = rtf ? source.RTF() : source.DVF(false);
    }
    if (rtf) SetClipboard({{QStringLiteral("text/rtf"), ToBytes(bytes)}});
    else SetClipboard({{kDVFMime, DVFBlock(bytes)}});
    EditorFixture f(0);
    int64_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.ed->Clear();
        f.ed->Format();
        state.ResumeTiming();
        benchalloc::ResetPeak();
        const int64_t before = benchalloc::LiveBytes();
        if (!f.ed->DoPaste()) state.SkipWithError("nothing pasted");
        peak = std::max(peak, benchalloc::PeakBytes() - before);
    }
    state.counters["paste_peak_bytes"] = static_cast<double>(peak);
    state.counters["block_bytes"] = static_cast<double>(bytes.size());
}

void BM_PasteDVF(benchmark::State& state) { PasteWhole(state, false); }
BENCHMARK(BM_PasteDVF)->Unit(benchmark::kMillisecond);

void BM_PasteRTF(benchmark::State& state) { PasteWhole(state, true); }
BENCHMARK(BM_PasteRTF)->Unit(benchmark::kMillisecond);

void BM_QTextEditPasteHtml(benchmark::State& state) {
    QByteArray html;
    {
        auto source = MakePeer(kWholeParagraphs);
        html = source->document()->toHtml().toUtf8();
    }
    std::unique_ptr<QMimeData> mime(new QMimeData);
    mime->setData(QStringLiteral("text/html"), html);
    auto edit = MakePeer(0);
    int64_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        edit->clear();
        state.ResumeTiming();
        benchalloc::ResetPeak();
        const int64_t before = benchalloc::LiveBytes();
        edit->Paste(mime.get());
        edit->document()->size();  // laid out, as the editor's paste is
        peak = std::max(peak, benchalloc::PeakBytes() - before);
    }
    state.counters["paste_peak_bytes"] = static_cast<double>(peak);
    state.counters["block_bytes"] = static_cast<double>(html.size());
}
BENCHMARK(BM_QTextEditPasteHtml)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
