// Text on the canvas: font sizes at 96 dpi, extents, caret positions,
// metrics and the brush behind the text. Arial and friends resolve to their
// Liberation twins, so widths are compared with a small tolerance.
#include <gtest/gtest.h>

#include "platform/gfx/Graphics.h"

using namespace platform;

namespace {

class Text : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
};

// Inclusive bounds of pixels that differ from white.
TRect InkBox(TBitmap& bmp) {
    TRect r(1 << 30, 1 << 30, -1, -1);
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            if (bmp.Canvas().Pixels(x, y) != clWhite) {
                r.Left = std::min(r.Left, x);
                r.Top = std::min(r.Top, y);
                r.Right = std::max(r.Right, x);
                r.Bottom = std::max(r.Bottom, y);
            }
    return r;
}

}  // namespace

TEST(Font, SizeAndHeightAt96AndPrinterResolution) {
    TFont f;
    EXPECT_EQ(ScreenPixelsPerInch(), 96);
    EXPECT_EQ(f.Size(), 8);
    f.SetSize(10);
    EXPECT_EQ(f.Height(), -13);
    f.SetSize(12);
    EXPECT_EQ(f.Height(), -16);
    f.SetHeight(-20);
    EXPECT_EQ(f.Size(), 15);
    TFont printer;
    printer.SetPixelsPerInch(600);
    printer.Assign(f);  // keeps the size in points
    EXPECT_EQ(printer.Size(), 15);
    EXPECT_EQ(printer.Height(), -125);
    TFontStyles s = fsBold | fsItalic;
    EXPECT_TRUE(s.Contains(fsBold));
    EXPECT_FALSE(s.Contains(fsUnderline));
    s.Exclude(fsBold);
    EXPECT_EQ(s, TFontStyles(fsItalic));
}

TEST_F(Text, ArialTenPointMatchesItsMetrics) {
    TCanvas c;  // no surface: measures at screen resolution
    c.Font().Name = "Arial";
    c.Font().SetSize(10);
    const TTextMetric tm = c.GetTextMetrics();
    // Arial's cell at 13 pixels: ascent 12, descent 3.
    EXPECT_NEAR(tm.tmAscent, 12, 1);
    EXPECT_NEAR(tm.tmDescent, 3, 1);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 13);
    EXPECT_NEAR(tm.tmAveCharWidth, 6, 1);
    EXPECT_EQ(c.TextHeight("Xy"), tm.tmHeight);
    // "Hello, World" in Arial 13 px is 74 pixels wide.
    EXPECT_NEAR(c.TextWidth("Hello, World"), 74, 4);
    EXPECT_EQ(c.TextWidth(""), 0);

    c.Font().Name = "Courier New";
    const int w = c.TextWidth("iiii");
    EXPECT_EQ(w, c.TextWidth("MMMM"));  // fixed pitch
    EXPECT_NEAR(w, 4 * 8, 4);

    c.Font().Name = "Arial";
    const int regular = c.TextWidth("Bold text");
    c.Font().Style = fsBold;
    EXPECT_GT(c.TextWidth("Bold text"), regular);
    EXPECT_EQ(c.GetTextMetrics().tmWeight, 700);
}

TEST_F(Text, CaretPositionsAddUpToTheExtent) {
    TCanvas c;
    c.Font().Name = "Times New Roman";
    c.Font().SetSize(12);
    const std::u16string text = u"Añadir información";
    const std::vector<int> pos = c.CharPositions(text);
    ASSERT_EQ(pos.size(), text.size());
    for (size_t i = 1; i < pos.size(); ++i) EXPECT_GT(pos[i], pos[i - 1]);
    EXPECT_EQ(pos.back(), c.TextWidth(text));
    EXPECT_EQ(c.TextWidth(text), c.TextWidth("Añadir información"));  // UTF-8 and UTF-16 alike
    EXPECT_EQ(c.TextWidth(text.substr(0, 5)), pos[4]);

    // Windows-1252 bytes: one position per byte, the same as the Unicode text.
    EXPECT_EQ(c.CharPositionsAnsi("A\xF1" "adir informaci\xF3n"), pos);

    // Characters that fit.
    EXPECT_EQ(c.TextFitCount(text, pos[6]), 7);
    EXPECT_EQ(c.TextFitCount(text, pos[6] - 1), 6);
    EXPECT_EQ(c.TextFitCount(text, 0), 0);
    EXPECT_EQ(c.TextFitCount(text, 100000), static_cast<int>(text.size()));
    EXPECT_EQ(c.TextFitCountAnsi("A\xF1" "adir", pos[1]), 2);

    // Both halves of a surrogate pair share the pair's end.
    const std::u16string pair = u"a\U0001D11Eb";
    const std::vector<int> p2 = c.CharPositions(pair);
    ASSERT_EQ(p2.size(), 4u);
    EXPECT_EQ(p2[1], p2[2]);
    EXPECT_GE(p2[3], p2[2]);
}

TEST_F(Text, TextOutPaintsTheBrushBehindTheText) {
    TBitmap bmp(120, 40);
    TCanvas& c = bmp.Canvas();
    c.Font().Name = "Arial";
    c.Font().SetSize(10);
    c.Font().Color = clBlack;
    c.Brush().Color = clYellow;
    const TSize ext = c.TextExtent("Riesgo");
    c.TextOut(10, 5, "Riesgo");
    EXPECT_EQ(c.PenPos(), TPoint(10 + ext.cx, 5));
    // The cell is the brush colour at its corners, and nothing lies outside it.
    EXPECT_EQ(c.Pixels(10, 5), clYellow);
    EXPECT_EQ(c.Pixels(10 + ext.cx - 1, 5 + ext.cy - 1), clYellow);
    const TRect ink = InkBox(bmp);
    EXPECT_EQ(ink, Rect(10, 5, 10 + ext.cx - 1, 5 + ext.cy - 1));
    int dark = 0;
    for (int y = 5; y < 5 + ext.cy; ++y)
        for (int x = 10; x < 10 + ext.cx; ++x)
            if (GetRValue(c.Pixels(x, y)) < 100) ++dark;
    EXPECT_GT(dark, 20);

    // A clear brush leaves the background and draws only the glyphs.
    TBitmap clear(120, 40);
    clear.Canvas().Font().SetSize(10);
    clear.Canvas().Brush().Style = TBrushStyle::bsClear;
    clear.Canvas().TextOut(10, 5, "Riesgo");
    EXPECT_EQ(clear.Canvas().Pixels(10, 5), clWhite);
    const TRect glyphs = InkBox(clear);
    EXPECT_GE(glyphs.Left, 10);
    EXPECT_LT(glyphs.Right, 10 + ext.cx + 1);
    EXPECT_GT(glyphs.Right, glyphs.Left);
}

TEST_F(Text, TextRectIsClipped) {
    TBitmap bmp(120, 40);
    TCanvas& c = bmp.Canvas();
    c.Font().SetSize(14);
    c.Brush().Color = clAqua;
    c.TextRect(Rect(20, 10, 50, 25), 15, 5, u"Muy elevado");
    EXPECT_EQ(InkBox(bmp), Rect(20, 10, 49, 24));
    EXPECT_EQ(c.Pixels(20, 10), clAqua);
    EXPECT_FALSE(c.HasClip());  // the canvas clip is not changed

    TBitmap unicode(60, 30);
    unicode.Canvas().Brush().Style = TBrushStyle::bsClear;
    unicode.Canvas().TextRect(Rect(0, 0, 10, 30), 0, 0, u"WWWWWW");
    EXPECT_LE(InkBox(unicode).Right, 9);
}

TEST_F(Text, UnderlineAndStrikeOutShowInMetricsAndInk) {
    TCanvas c;
    c.Font().Style = fsUnderline | fsStrikeOut;
    const TTextMetric tm = c.GetTextMetrics();
    EXPECT_TRUE(tm.tmUnderlined);
    EXPECT_TRUE(tm.tmStruckOut);
    EXPECT_FALSE(tm.tmItalic);

    TBitmap plain(80, 30), under(80, 30);
    plain.Canvas().Brush().Style = TBrushStyle::bsClear;
    under.Canvas().Brush().Style = TBrushStyle::bsClear;
    under.Canvas().Font().Style = fsUnderline;
    plain.Canvas().TextOut(2, 2, "ace");
    under.Canvas().TextOut(2, 2, "ace");
    EXPECT_GT(InkBox(under).Bottom, InkBox(plain).Bottom);
}
