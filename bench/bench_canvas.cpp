// Measuring text runs on a canvas: 100,000 runs in one style, and the same
// runs alternating between three styles (as the items of a formatted
// paragraph do); either way the style is set before every run, as a
// formatter sets each item's. Beside them, the toolkit's own metrics call on
// the same strings, the floor that the canvas's measuring is held against.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QFontMetrics>
#include <QString>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "platform/gfx/Graphics.h"

namespace {

constexpr size_t kRuns = 100000;

struct TStyle {
    std::string name;
    int pixels;  // em height
    platform::TFontStyles style;
};

const std::array<TStyle, 3> kStyles = {{
    {"Arial", 13, platform::TFontStyles()},
    {"Arial", 13, platform::TFontStyles(platform::fsBold)},
    {"Times New Roman", 16, platform::TFontStyles(platform::fsItalic)},
}};

// Runs of one to six words of questionnaire text, accented letters and
// punctuation included.
const std::vector<std::u16string>& Runs() {
    static const std::vector<std::u16string> runs = [] {
        const std::u16string words[] = {u"de",         u"la",        u"evaluaci\u00F3n", u"riesgo",  u"psicosocial",
                                        u"a\u00F1o",   u"trabajo,",  u"m\u00E1s",        u"12,50",   u"\u00BFqu\u00E9?",
                                        u"situaci\u00F3n", u"adecuada.", u"Espa\u00F1a",  u"\u2013", u"\u00FAltimo",
                                        u"Siempre",    u"Nunca",     u"A veces",         u"(n=143)", u"\u201Ccarga\u201D"};
        std::mt19937 rng(3107);
        std::vector<std::u16string> out;
        out.reserve(kRuns);
        for (size_t i = 0; i < kRuns; ++i) {
            std::u16string run;
            const unsigned n = 1 + rng() % 6;
            for (unsigned k = 0; k < n; ++k) {
                if (k > 0) run += u' ';
                run += words[rng() % std::size(words)];
            }
            out.push_back(std::move(run));
        }
        return out;
    }();
    return runs;
}

const std::vector<QString>& QRuns() {
    static const std::vector<QString> runs = [] {
        std::vector<QString> out;
        out.reserve(kRuns);
        for (const std::u16string& r : Runs())
            out.push_back(QString(reinterpret_cast<const QChar*>(r.data()), static_cast<qsizetype>(r.size())));
        return out;
    }();
    return runs;
}

void SetStyle(platform::TCanvas& c, const TStyle& s) {
    c.Font().Name = s.name;
    c.Font().SetHeight(-s.pixels);
    c.Font().Style = s.style;
}

// The toolkit font of a style, set up as the canvas sets up its own.
QFont ToolkitFont(const TStyle& s) {
    QFont f(QString::fromStdString(s.name));
    f.setPixelSize(s.pixels);
    f.setBold(s.style.Contains(platform::fsBold));
    f.setItalic(s.style.Contains(platform::fsItalic));
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

void Setup() {
    platform::EnsureGuiApplication();
    Runs();
    QRuns();
}

void BM_Canvas_MeasureOneStyle(benchmark::State& state) {
    Setup();
    platform::TCanvas c;
    for (auto _ : state) {
        int64_t total = 0;
        for (const std::u16string& r : Runs()) {
            // Set before every run, as a formatter applies each item's style.
            SetStyle(c, kStyles[0]);
            total += c.TextExtent(std::u16string_view(r)).cx;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRuns));
}

void BM_Canvas_MeasureThreeStylesAlternating(benchmark::State& state) {
    Setup();
    platform::TCanvas c;
    for (auto _ : state) {
        int64_t total = 0;
        size_t i = 0;
        for (const std::u16string& r : Runs()) {
            SetStyle(c, kStyles[i++ % kStyles.size()]);
            total += c.TextExtent(std::u16string_view(r)).cx;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRuns));
}

void BM_Toolkit_HorizontalAdvanceOneStyle(benchmark::State& state) {
    Setup();
    const QFontMetrics fm(ToolkitFont(kStyles[0]));
    for (auto _ : state) {
        int64_t total = 0;
        for (const QString& r : QRuns()) total += fm.horizontalAdvance(r);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRuns));
}

void BM_Toolkit_HorizontalAdvanceThreeStylesAlternating(benchmark::State& state) {
    Setup();
    const std::array<QFontMetrics, 3> fm = {QFontMetrics(ToolkitFont(kStyles[0])),
                                            QFontMetrics(ToolkitFont(kStyles[1])),
                                            QFontMetrics(ToolkitFont(kStyles[2]))};
    for (auto _ : state) {
        int64_t total = 0;
        size_t i = 0;
        for (const QString& r : QRuns()) total += fm[i++ % fm.size()].horizontalAdvance(r);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRuns));
}

}  // namespace

BENCHMARK(BM_Canvas_MeasureOneStyle)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Canvas_MeasureThreeStylesAlternating)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Toolkit_HorizontalAdvanceOneStyle)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Toolkit_HorizontalAdvanceThreeStylesAlternating)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
