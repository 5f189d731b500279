// The profile chart drawn on a bitmap of the main window's picture size:
// coordinates, colours, fonts and texts checked pixel by pixel.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PngWriter.h"
#include "platform/gfx/Graphics.h"
#include "workbench/UGrafico.h"
#include "workbench/UPuntuaciones.h"

using namespace platform;
using namespace quorva;

namespace {

using Scores = std::array<int32_t, kFactorCount>;

// A study over questionnaires with the given factor scores, computed with an
// empty filter (every questionnaire selected).
struct Sample {
    TCuestionarioList records;
    TEstudio study;

    explicit Sample(const std::vector<Scores>& scores) {
        const std::string items(kItemCount, '1');
        for (const Scores& s : scores)
            records.push_back(std::make_unique<TCuestionario>("id", "", items, std::span<const int32_t>(), s));
        study.SetFilter({}, 0);
        for (const auto& r : records) study.Add(*r);
        EXPECT_TRUE(study.ComputeStatistics());
    }
};

struct Chart {
    TBitmap bmp{kChartWidth, kChartHeight};
    bool drew = false;

    Chart(const TEstudio& study, bool computed, const TFormatSettings& fs) {
        drew = DrawProfile(bmp.Canvas(), TRect(0, 0, kChartWidth, kChartHeight), study, computed, fs);
    }
    TColor At(int x, int y) { return ColorToRGB(bmp.Canvas().Pixels(x, y)); }
};

// The settings of a Spanish user's locale.
TFormatSettings Spanish() { return TFormatSettings::FromLocale("es_ES"); }

// A white bitmap with only one text drawn as the chart draws its texts.
std::unique_ptr<TBitmap> ReferenceText(int x, int y, const std::string& text, bool bold) {
    auto bmp = std::make_unique<TBitmap>(kChartWidth, kChartHeight);
    TCanvas& c = bmp->Canvas();
    c.Font().SetSize(9);
    c.Font().Color = clBlack;
    c.Font().Style = bold ? TFontStyles(fsBold) : TFontStyles();
    c.TextOut(x, y, text);
    return bmp;
}

// True when both bitmaps hold the same pixels in r.
bool SameRegion(TBitmap& a, TBitmap& b, const TRect& r) {
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            if (ColorToRGB(a.Canvas().Pixels(x, y)) != ColorToRGB(b.Canvas().Pixels(x, y))) return false;
    return true;
}

int RowTop(int f) { return 2 * f * 24 + 10; }

const TColor kGreen = RGB(0, 160, 0), kYellow = RGB(255, 255, 0), kOrange = RGB(255, 128, 0),
             kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);

void SaveForViewing(TBitmap& bmp, const std::string& name) {
    std::filesystem::create_directories("chart_images");
    testsupport::WritePng(bmp, "chart_images/" + name + ".png");
}

class ChartTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
};

}  // namespace

TEST(ChartX, RoundsHalvesToEvenAndAddsTheMargin) {
    struct Case { double v; int xu; int x; };
    const Case cases[] = {
        {1.0, 54, 94},   {11.0, 54, 634}, {11.5, 54, 661}, {3.5, 54, 229}, {6.0, 54, 364},
        {8.5, 54, 499},  {1.25, 54, 108}, // 67.5 -> 68
        {1.75, 54, 134},                  // 94.5 -> 94
        {0.5, 1, 40},    {1.5, 1, 42},    {2.5, 1, 42},
    };
    for (const Case& c : cases) EXPECT_EQ(ChartX(c.v, c.xu), c.x) << c.v << " * " << c.xu;
}

TEST(ChartColors, BandsAndDot) {
    EXPECT_EQ(BandColor(1), 0x0000A000);
    EXPECT_EQ(BandColor(2), 0x0000FFFF);
    EXPECT_EQ(BandColor(3), 0x000080FF);
    EXPECT_EQ(BandColor(4), 0x000000FF);
    EXPECT_EQ(kMeanDotColor, 0x00FF0000);
    EXPECT_EQ(ChartMeanText(21.5, Spanish()), "21,50");
    EXPECT_EQ(ChartMeanText(0.0, TFormatSettings{}), "0.00");
}

TEST_F(ChartTest, LegendFrameKeyBoxesAndRows) {
    // Factor 1: 20 (band 1) and 23 (band 2); factor 3 above its maximum (band 4);
    // every other factor 0 (band 1).
    Scores a{}, b{};
    a[0] = 20; b[0] = 23;
    a[2] = b[2] = 200;
    Sample s({a, b});
    Chart chart(s.study, true, Spanish());
    ASSERT_TRUE(chart.drew);
    SaveForViewing(chart.bmp, "two_questionnaires");

    // The legend frame includes its corners.
    for (auto [x, y] : std::vector<std::pair<int, int>>{{94, 24}, {634, 24}, {634, 48}, {94, 48}, {300, 24}, {300, 48}, {634, 36}})
        EXPECT_EQ(chart.At(x, y), clBlack) << x << "," << y;
    EXPECT_EQ(chart.At(93, 24), clWhite);
    EXPECT_EQ(chart.At(635, 36), clWhite);

    // Key boxes: filled inside, framed on (x0, 28)-(x0 + 18, 46).
    const int x0s[] = {94, 229, 364, 499};
    const TColor colors[] = {kGreen, kYellow, kOrange, kRed};
    for (int i = 0; i < 4; ++i) {
        const int x0 = x0s[i];
        EXPECT_EQ(chart.At(x0, 28), clBlack) << x0;
        EXPECT_EQ(chart.At(x0 + 18, 46), clBlack) << x0;
        EXPECT_EQ(chart.At(x0 + 1, 29), colors[i]) << x0;
        EXPECT_EQ(chart.At(x0 + 17, 45), colors[i]) << x0;
        EXPECT_EQ(chart.At(x0 - 1, 45), clWhite) << x0;
        EXPECT_EQ(chart.At(x0 + 19, 45), clWhite) << x0;
    }

    // Row 1: two segments, 94..363 green and 364..633 yellow, y 58..91.
    EXPECT_EQ(chart.At(93, 91), clWhite);
    EXPECT_EQ(chart.At(94, 91), kGreen);
    EXPECT_EQ(chart.At(363, 91), kGreen);
    EXPECT_EQ(chart.At(364, 91), kYellow);
    EXPECT_EQ(chart.At(633, 91), kYellow);
    EXPECT_EQ(chart.At(634, 91), clWhite);
    EXPECT_EQ(chart.At(200, 92), clWhite);
    EXPECT_EQ(chart.At(200, 57), clWhite);
    // Mean 21.5 of 37: the dot centred at X(10 * 21.5 / 37 + 1) = 408.
    EXPECT_EQ(chart.At(408, 63), kBlue);

    // Row 2: one band over pixels 94..633, the dot at X(1) for a mean of 0.
    const int top2 = RowTop(2);
    EXPECT_EQ(top2, 106);
    EXPECT_EQ(chart.At(93, top2 + 33), clWhite);
    EXPECT_EQ(chart.At(94, top2 + 33), kGreen);
    EXPECT_EQ(chart.At(633, top2 + 33), kGreen);
    EXPECT_EQ(chart.At(634, top2 + 33), clWhite);
    EXPECT_EQ(chart.At(94, top2 + 5), kBlue);
    EXPECT_EQ(chart.At(87, top2 + 5), clWhite);

    // Row 3: red bar, the mean above the maximum puts the dot at X(11)...
    const int top3 = RowTop(3);
    EXPECT_EQ(chart.At(300, top3 + 33), kRed);
    EXPECT_EQ(chart.At(634, top3 + 5), kBlue);
    EXPECT_EQ(chart.At(641, top3 + 5), clWhite);
    // ...but writes the true mean.
    auto mean3 = ReferenceText(661, top3, "200,00", true);
    EXPECT_TRUE(SameRegion(chart.bmp, *mean3, TRect(641, top3, kChartWidth, top3 + 34)));

    // Row 9 spans y 442..475.
    EXPECT_EQ(RowTop(9), 442);
    EXPECT_EQ(chart.At(300, 442), kGreen);
    EXPECT_EQ(chart.At(300, 475), kGreen);
    EXPECT_EQ(chart.At(300, 476), clWhite);
    EXPECT_EQ(chart.At(300, 441), clWhite);
}

TEST_F(ChartTest, TextsMeansLabelsAndPercentages) {
    Scores a{}, b{};
    a[0] = 20; b[0] = 23;
    Sample s({a, b});
    Chart chart(s.study, true, Spanish());

    // Mean of factor 1 with the Spanish separator, bold like the label.
    auto mean = ReferenceText(661, 58, "21,50", true);
    EXPECT_TRUE(SameRegion(chart.bmp, *mean, TRect(641, 58, kChartWidth, 92)));
    auto plain = ReferenceText(661, 58, "21,50", false);
    EXPECT_FALSE(SameRegion(chart.bmp, *plain, TRect(641, 58, kChartWidth, 92)));
    auto dotted = ReferenceText(661, 58, "21.50", true);
    EXPECT_FALSE(SameRegion(chart.bmp, *dotted, TRect(641, 58, kChartWidth, 92)));

    // Factor labels: the first three characters of the name, bold once a
    // segment was drawn.
    const char* labels[] = {"TT ", "AU ", "CT ", "DP ", "VC ", "PS ", "ITC", "DR ", "RAS"};
    for (int f = 1; f <= kFactorCount; ++f) {
        auto ref = ReferenceText(4, RowTop(f), labels[f - 1], true);
        EXPECT_TRUE(SameRegion(chart.bmp, *ref, TRect(0, RowTop(f), 88, RowTop(f) + 34))) << f;
    }

    // The percentage is written on the band colour: no white pixel under
    // "50 %" at the start of each segment, and some black.
    for (auto [x, color] : std::vector<std::pair<int, TColor>>{{100, kGreen}, {370, kYellow}}) {
        int white = 0, black = 0;
        for (int y = 58; y < 72; ++y)
            for (int xx = x; xx < x + 20; ++xx) {
                const TColor c = chart.At(xx, y);
                white += c == clWhite;
                black += c == clBlack;
            }
        EXPECT_EQ(white, 0) << x;
        EXPECT_GT(black, 0) << x;
    }

    // What the canvas is left with.
    TCanvas& c = chart.bmp.Canvas();
    EXPECT_EQ(c.Brush().Color, clWhite);
    EXPECT_EQ(c.Font().Size(), 9);
    EXPECT_EQ(c.Font().Color, clBlack);
    EXPECT_TRUE(c.Font().Style.Contains(fsBold));
}

TEST_F(ChartTest, SavedBrushColourIsTheTextBackground) {
    Scores a{};
    Sample s({a});
    TBitmap bmp(kChartWidth, kChartHeight);
    bmp.Canvas().Brush().Color = clSilver;
    ASSERT_TRUE(DrawProfile(bmp.Canvas(), TRect(0, 0, kChartWidth, kChartHeight), s.study, true, Spanish()));
    EXPECT_EQ(bmp.Canvas().Brush().Color, clSilver);
    // The whole picture is cleared with the brush.
    EXPECT_EQ(ColorToRGB(bmp.Canvas().Pixels(0, 0)), clSilver);
    EXPECT_EQ(ColorToRGB(bmp.Canvas().Pixels(755, 493)), clSilver);
    EXPECT_EQ(ColorToRGB(bmp.Canvas().Pixels(300, 442)), kGreen);
}

TEST_F(ChartTest, EmptySampleShowsLegendDotsAndZeroMeans) {
    Sample s({});
    Chart chart(s.study, true, Spanish());
    ASSERT_TRUE(chart.drew);
    SaveForViewing(chart.bmp, "empty_sample");
    EXPECT_EQ(chart.At(94, 24), clBlack);
    EXPECT_EQ(chart.At(100, 30), kGreen);
    for (int f = 1; f <= kFactorCount; ++f) {
        const int top = RowTop(f);
        EXPECT_EQ(chart.At(94, top + 5), kBlue) << f;
        for (int x : {120, 300, 500, 633}) EXPECT_EQ(chart.At(x, top + 20), clWhite) << f << " " << x;
        auto mean = ReferenceText(661, top, "0,00", false);
        EXPECT_TRUE(SameRegion(chart.bmp, *mean, TRect(641, top, kChartWidth, top + 34))) << f;
    }
    auto label = ReferenceText(4, RowTop(1), "TT ", false);
    EXPECT_TRUE(SameRegion(chart.bmp, *label, TRect(0, RowTop(1), 88, RowTop(1) + 34)));
    EXPECT_FALSE(chart.bmp.Canvas().Font().Style.Contains(fsBold));
    EXPECT_EQ(chart.bmp.Canvas().Font().Size(), 9);
}

TEST_F(ChartTest, NothingDrawnWithoutAComputedProfile) {
    Scores a{};
    Sample s({a});
    TBitmap bmp(kChartWidth, kChartHeight);
    bmp.Canvas().Brush().Color = clTeal;
    bmp.Canvas().FillRect(TRect(0, 0, kChartWidth, kChartHeight));
    bmp.Canvas().Brush().Color = clWhite;
    EXPECT_FALSE(DrawProfile(bmp.Canvas(), TRect(0, 0, kChartWidth, kChartHeight), s.study, false, Spanish()));
    for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {94, 24}, {300, 58}, {94, 63}, {755, 493}})
        EXPECT_EQ(ColorToRGB(bmp.Canvas().Pixels(x, y)), clTeal);
}
