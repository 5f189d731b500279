// The plain-text writer over a report-like document: paragraphs of three
// runs in three text styles, a list paragraph in ten (the list restarting
// every fifth), a picture every thousand paragraphs and a Unicode paragraph
// (Cyrillic and Greek) in five. Beside it, in the same program, a
// QTextDocument holding the same paragraphs with the same character formats
// gives its toPlainText(). The writer goes to memory in both of its forms,
// into one memory stream kept from iteration to iteration (so that what is
// timed is the writer, not the growing of a fresh block on every run);
// BM_WritePlainTextSize also fits the time against the paragraph count.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <map>
#include <memory>
#include <string>

#include "platform/gfx/Graphics.h"
#include "platform/rtl/Classes.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVStyle.h"

namespace {

using namespace richtext;

constexpr int kParagraphs = 100000;

const char* const kRuns[3] = {"Factor de riesgo: ", "carga mental ", "en situaci\xF3n adecuada, puntuaci\xF3n media."};
const char16_t* const kUnicodeRun = u"Нагрузка — Φόρτος εργασίας, уровень риска средний.";

std::string Utf16Bytes(std::u16string_view text) {
    std::string r;
    for (char16_t c : text) {
        r += static_cast<char>(c & 0xFF);
        r += static_cast<char>(c >> 8);
    }
    return r;
}

// Text styles 0..2 8-bit (regular, bold, italic), 3 Unicode Cyrillic; one
// decimal list.
TDVStyle& Style() {
    static TDVStyle style;
    static const bool filled = [](TDVStyle* s) {
        s->DefCodePage = 1252;
        while (s->TextStyles().Count() < 4) s->TextStyles().Add();
        s->TextStyles().Items(1).Style = platform::fsBold;
        s->TextStyles().Items(2).Style = platform::fsItalic;
        s->TextStyles().Items(3).Unicode = true;
        s->TextStyles().Items(3).Charset = 204;
        TDVListLevel& level = s->ListStyles().Add().Levels.Add();
        level.ListType = TDVListType::dvlstDecimal;
        level.FormatString = "%0:s.";
        return true;
    }(&style);
    (void)filled;
    return style;
}

enum class TKind { Runs, List, Unicode };
TKind KindOf(int p) {
    if (p % 10 == 9) return TKind::List;
    if (p % 5 == 2) return TKind::Unicode;
    return TKind::Runs;
}

std::unique_ptr<TDVRootData> MakeDocument(int paragraphs) {
    auto doc = std::make_unique<TDVRootData>();
    doc->Style = &Style();
    int listParagraphs = 0;
    for (int p = 0; p < paragraphs; ++p) {
        switch (KindOf(p)) {
            case TKind::List: {
                const bool restart = listParagraphs++ % 5 == 0;
                doc->InsertItemAt(doc->ItemListCount(), "",
                                  std::make_unique<TDVMarkerItemInfo>(doc.get(), 0, 0, 1, restart));
                doc->AddStyledText(kRuns[1], 0, -1);
                break;
            }
            case TKind::Unicode: doc->AddTextItemRaw(Utf16Bytes(kUnicodeRun), 3, {}, 0); break;
            case TKind::Runs:
                for (int r = 0; r < 3; ++r) doc->AddStyledText(kRuns[r], r, r == 0 ? 0 : -1);
                break;
        }
        if (p % 1000 == 999) doc->AddPicture("chart", std::make_unique<platform::TBitmap>(16, 16), -1, 0);
    }
    return doc;
}

TDVRootData& Document() {
    static std::unique_ptr<TDVRootData> doc = MakeDocument(kParagraphs);
    return *doc;
}

QTextDocument& QtDocument() {
    static QTextDocument* doc = [] {
        platform::EnsureGuiApplication();
        auto* d = new QTextDocument;
        QTextCursor c(d);
        QTextCharFormat formats[4];
        formats[1].setFontWeight(QFont::Bold);
        formats[2].setFontItalic(true);
        const QString runs[3] = {QString::fromLatin1(kRuns[0]), QString::fromLatin1(kRuns[1]),
                                 QString::fromLatin1(kRuns[2])};
        const QString unicode = QString::fromUtf16(kUnicodeRun);
        for (int p = 0; p < kParagraphs; ++p) {
            if (p > 0) c.insertBlock();
            switch (KindOf(p)) {
                case TKind::List: c.insertText(runs[1], formats[0]); break;
                case TKind::Unicode: c.insertText(unicode, formats[3]); break;
                case TKind::Runs:
                    for (int r = 0; r < 3; ++r) c.insertText(runs[r], formats[r]);
                    break;
            }
        }
        return d;
    }();
    return *doc;
}

void BM_WritePlainText8Bit(benchmark::State& state) {
    TDVRootData& doc = Document();
    int64_t bytes = 0;
    platform::TMemoryStream ms;
    for (auto _ : state) {
        ms.SetPosition(0);
        doc.WritePlainText(ms, false, false, false, 80, "");
        bytes = ms.Position();
        benchmark::DoNotOptimize(ms.Memory());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WritePlainText8Bit)->Unit(benchmark::kMillisecond);

void BM_WritePlainTextUTF16(benchmark::State& state) {
    TDVRootData& doc = Document();
    int64_t bytes = 0;
    platform::TMemoryStream ms;
    for (auto _ : state) {
        ms.SetPosition(0);
        doc.WritePlainText(ms, false, true, true, 80, "");
        bytes = ms.Position();
        benchmark::DoNotOptimize(ms.Memory());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WritePlainTextUTF16)->Unit(benchmark::kMillisecond);

void BM_QTextDocumentToPlainText(benchmark::State& state) {
    QTextDocument& doc = QtDocument();
    int64_t chars = 0;
    for (auto _ : state) {
        QString text = doc.toPlainText();
        chars = text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["bytes"] = static_cast<double>(chars * 2);
}
BENCHMARK(BM_QTextDocumentToPlainText)->Unit(benchmark::kMillisecond);

void BM_WritePlainTextSize(benchmark::State& state) {
    static std::map<int64_t, std::unique_ptr<TDVRootData>> docs;
    std::unique_ptr<TDVRootData>& doc = docs[state.range(0)];
    if (!doc) doc = MakeDocument(static_cast<int>(state.range(0)));
    platform::TMemoryStream ms;
    for (auto _ : state) {
        ms.SetPosition(0);
        doc->WritePlainText(ms, false, false, false, 80, "");
        benchmark::DoNotOptimize(ms.Memory());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WritePlainTextSize)
    ->RangeMultiplier(2)
    ->Range(12500, kParagraphs)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
