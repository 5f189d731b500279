// Text services of the canvas with the Liberation fonts that stand in for
// Arial, Times New Roman and Courier New: their tables and hinted advances
// make these figures exact.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/gfx/Graphics.h"

using namespace platform;

namespace {

class TextServices : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
};

// Inclusive bounds of the pixels that differ from the background.
TRect InkBox(TBitmap& bmp, TColor background = clWhite) {
    TRect r(1 << 30, 1 << 30, -1, -1);
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            if (bmp.Canvas().Pixels(x, y) != background) {
                r.Left = std::min(r.Left, x);
                r.Top = std::min(r.Top, y);
                r.Right = std::max(r.Right, x);
                r.Bottom = std::max(r.Bottom, y);
            }
    return r;
}

// Columns holding ink, as a string of '#' and '.'.
std::string InkColumns(TBitmap& bmp) {
    std::string s(static_cast<size_t>(bmp.Width()), '.');
    for (int x = 0; x < bmp.Width(); ++x)
        for (int y = 0; y < bmp.Height(); ++y)
            if (bmp.Canvas().Pixels(x, y) != clWhite) s[static_cast<size_t>(x)] = '#';
    return s;
}

bool SamePixels(TBitmap& a, TBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Canvas().Pixels(x, y) != b.Canvas().Pixels(x, y)) return false;
    return true;
}

void SetFont(TCanvas& c, const char* name, int height) {
    c.Font().Name = name;
    c.Font().SetHeight(height);
    c.Font().Color = clBlack;
}

}  // namespace

TEST_F(TextServices, LiberationMetricsAndAdvancesAreExact) {
    struct Case {
        const char* font;
        int ascent, descent, aveWidth;
        std::u16string text;
        std::vector<int> positions;
    };
    const Case cases[] = {
        {"Arial", 12, 3, 6, u"Hello, World", {9, 16, 19, 22, 29, 33, 37, 49, 56, 60, 63, 70}},
        {"Times New Roman", 12, 3, 5, u"Hello, World", {9, 15, 19, 23, 30, 33, 36, 48, 55, 59, 63, 70}},
        {"Courier New", 11, 4, 8, u"iW .", {8, 16, 24, 32}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.font);
        TCanvas c;
        SetFont(c, k.font, -13);
        const TTextMetric tm = c.GetTextMetrics();
        EXPECT_EQ(tm.tmAscent, k.ascent);
        EXPECT_EQ(tm.tmDescent, k.descent);
        EXPECT_EQ(tm.tmAveCharWidth, k.aveWidth);
        EXPECT_EQ(c.CharPositions(k.text), k.positions);
        EXPECT_EQ(c.TextExtent(k.text), TSize(k.positions.back(), k.ascent + k.descent));
    }
}

TEST_F(TextServices, SubAndSuperscriptSizesComeFromTheFontTables) {
    struct Case {
        const char* font;
        int height;
        TSize subSize;
        TPoint subOffset;
        TSize superSize;
        TPoint superOffset;
    };
    // OS/2 values in units of 2048 per em: sizes 1434 x 1331 for all three;
    // offsets 283/977 (Sans), 293/928 (Serif), 285/865 (Mono).
    const Case cases[] = {
        {"Arial", -100, {70, 65}, {0, 14}, {70, 65}, {0, 48}},
        {"Times New Roman", -100, {70, 65}, {0, 14}, {70, 65}, {0, 45}},
        {"Courier New", -100, {70, 65}, {0, 14}, {70, 65}, {0, 42}},
        {"Arial", -13, {9, 8}, {0, 2}, {9, 8}, {0, 6}},
        {"Courier New", -13, {9, 8}, {0, 2}, {9, 8}, {0, 5}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.font) + " " + std::to_string(k.height));
        TCanvas c;
        SetFont(c, k.font, k.height);
        TOutlineTextMetric otm;
        ASSERT_TRUE(c.GetOutlineTextMetrics(otm));
        EXPECT_EQ(otm.emSquare, 2048);
        EXPECT_EQ(otm.emHeight, -k.height);
        EXPECT_EQ(otm.subscriptSize, k.subSize);
        EXPECT_EQ(otm.subscriptOffset, k.subOffset);
        EXPECT_EQ(otm.superscriptSize, k.superSize);
        EXPECT_EQ(otm.superscriptOffset, k.superOffset);
        EXPECT_EQ(otm.tm.tmAscent, c.GetTextMetrics().tmAscent);
    }
}

TEST_F(TextServices, CharacterExtraWidensMeasuringAndDrawing) {
    TBitmap bmp(200, 30);
    TCanvas& c = bmp.Canvas();
    SetFont(c, "Arial", -13);
    const std::vector<int> plain = c.CharPositions(u"Hello");
    EXPECT_EQ(c.TextCharacterExtra(), 0);
    EXPECT_EQ(c.SetTextCharacterExtra(3), 0);
    EXPECT_EQ(c.SetTextCharacterExtra(2), 3);  // answers the old value
    const std::vector<int> wide = c.CharPositions(u"Hello");
    ASSERT_EQ(wide.size(), plain.size());
    for (size_t i = 0; i < wide.size(); ++i) EXPECT_EQ(wide[i], plain[i] + 2 * static_cast<int>(i + 1));
    EXPECT_EQ(c.TextWidth(u"Hello"), plain.back() + 10);
    EXPECT_EQ(c.TextWidth("Hello"), plain.back() + 10);
    EXPECT_EQ(c.TextExtentAnsi("Hello").cx, plain.back() + 10);
    EXPECT_EQ(c.TextFitCount(u"Hello", plain[2] + 5), 2);
    EXPECT_EQ(c.TextFitCount(u"Hello", plain[2] + 6), 3);

    // Drawn: each "l" of "llll" (3 pixels apart when plain) moves 2 more.
    c.Brush().Style = TBrushStyle::bsClear;
    c.TextOut(10, 5, "llll");
    EXPECT_EQ(c.PenPos(), TPoint(10 + 4 * 3 + 4 * 2, 5));
    TBitmap ref(200, 30);
    SetFont(ref.Canvas(), "Arial", -13);
    ref.Canvas().Brush().Style = TBrushStyle::bsClear;
    ref.Canvas().TextOut(10, 5, "l");
    const TRect one = InkBox(ref);
    const std::string cols = InkColumns(bmp);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cols[static_cast<size_t>(one.Left + 5 * i)], '#') << i;
    EXPECT_EQ(InkBox(bmp).Right, one.Right + 15);

    // Underline and strike-out run unbroken across the widened cells.
    for (TFontStyle style : {fsUnderline, fsStrikeOut}) {
        TBitmap lined(100, 30), bare(100, 30);
        for (TBitmap* b : {&lined, &bare}) {
            SetFont(b->Canvas(), "Arial", -13);
            b->Canvas().Brush().Style = TBrushStyle::bsClear;
            b->Canvas().SetTextCharacterExtra(6);
        }
        lined.Canvas().Font().Style = style;
        lined.Canvas().TextOut(10, 5, "ll");
        bare.Canvas().TextOut(10, 5, "ll");
        const int width = lined.Canvas().TextWidth("ll");
        int fullRows = 0;
        for (int y = 0; y < 30; ++y) {
            bool full = true;
            for (int x = 10; x < 10 + width; ++x) full = full && lined.Canvas().Pixels(x, y) != clWhite;
            if (full) {
                ++fullRows;
                EXPECT_EQ(bare.Canvas().Pixels(10 + width - 1, y), clWhite);
                EXPECT_EQ(lined.Canvas().Pixels(10 + width, y), clWhite);
            }
        }
        EXPECT_GE(fullRows, 1) << style;
    }

    // A reference canvas takes the alignment and the extra of the printing one.
    TCanvas reference;
    c.SetTextAlign(TA_RTLREADING);
    reference.TakeTextSettings(c);
    EXPECT_EQ(reference.TextAlign(), TA_RTLREADING);
    EXPECT_EQ(reference.TextCharacterExtra(), 2);
    SetFont(reference, "Arial", -13);
    EXPECT_EQ(reference.CharPositions(u"Hello"), wide);
}

TEST_F(TextServices, FontWidthScalesTheGlyphsHorizontally) {
    TCanvas c;
    SetFont(c, "Arial", -20);
    const TTextMetric natural = c.GetTextMetrics();
    const int x = c.TextWidth("xxxxxxxxxx");
    c.Font().SetWidth(natural.tmAveCharWidth * 150 / 100);
    EXPECT_NEAR(c.GetTextMetrics().tmAveCharWidth, natural.tmAveCharWidth * 150 / 100, 1);
    EXPECT_NEAR(c.TextWidth("xxxxxxxxxx"), x * 3 / 2, 10);
    EXPECT_EQ(c.GetTextMetrics().tmHeight, natural.tmHeight);  // heights stay
    c.Font().SetWidth(natural.tmAveCharWidth / 2);
    EXPECT_NEAR(c.TextWidth("xxxxxxxxxx"), x / 2, 10);
    c.Font().SetWidth(0);
    EXPECT_EQ(c.TextWidth("xxxxxxxxxx"), x);

    // The width follows the resolution with the size.
    TFont f;
    f.SetSize(10);
    f.SetWidth(6);
    TFont printer;
    printer.SetPixelsPerInch(600);
    printer.Assign(f);
    EXPECT_EQ(printer.Width(), 38);
    printer.SetPixelsPerInch(96);
    EXPECT_EQ(printer.Width(), 6);
    f.SetWidth(-4);
    EXPECT_EQ(f.Width(), 0);
}

TEST_F(TextServices, GlyphsOfAStretchedFontDrawAsTheTextDoes) {
    // Wide glyphs show a stretch clearly: "W" and "m" at twice and half the
    // natural width must give the same ink by glyph index as by text.
    TBitmap plain(200, 30);
    SetFont(plain.Canvas(), "Arial", -20);
    plain.Canvas().Brush().Style = TBrushStyle::bsClear;
    const int natural = plain.Canvas().GetTextMetrics().tmAveCharWidth;
    plain.Canvas().TextOut(4, 2, u"WmW");
    const int naturalInk = InkBox(plain).Width();
    for (int width : {natural * 2, natural / 2}) {
        TBitmap text(200, 30), glyphs(200, 30);
        for (TBitmap* b : {&text, &glyphs}) {
            SetFont(b->Canvas(), "Arial", -20);
            b->Canvas().Font().SetWidth(width);
            b->Canvas().Brush().Style = TBrushStyle::bsClear;
        }
        text.Canvas().TextOut(4, 2, u"WmW");
        const TCharacterPlacement p = glyphs.Canvas().CharacterPlacement(u"WmW", GCP_REORDER);
        glyphs.Canvas().GlyphsOut(4, 2, p.glyphs, p.advances);
        EXPECT_EQ(InkBox(glyphs), InkBox(text)) << width;
        // The shapes themselves are scaled, not only their advances.
        EXPECT_NEAR(InkBox(glyphs).Width() * natural, naturalInk * width, naturalInk * width / 8) << width;
        EXPECT_TRUE(SamePixels(text, glyphs)) << width;
    }
}

TEST_F(TextServices, PlacementGivesGlyphsOrderAndClasses) {
    TCanvas c;
    SetFont(c, "Arial", -13);
    // Liberation keeps the standard glyph order: space 3, "A" 36, "a" 68.
    TCharacterPlacement p = c.CharacterPlacement(u"A a", GCP_REORDER | GCP_GLYPHSHAPE | GCP_DIACRITIC);
    EXPECT_EQ(p.glyphs, (std::vector<uint32_t>{36, 3, 68}));
    EXPECT_EQ(p.order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(p.glyphChars, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(p.classes, (std::vector<uint8_t>{GCPCLASS_LATIN, GCPCLASS_NEUTRAL, GCPCLASS_LATIN}));
    const std::vector<int> pos = c.CharPositions(u"A a");
    EXPECT_EQ(p.advances, (std::vector<int>{pos[0], pos[1] - pos[0], pos[2] - pos[1]}));
    EXPECT_EQ(p.caretPos, (std::vector<int>{0, pos[0], pos[1]}));
    EXPECT_EQ(p.width, pos[2]);
    EXPECT_EQ(p.height, 15);

    // Hebrew inside left-to-right text: the three letters are shown reversed
    // and their caret stands at their right edge.
    const std::u16string mixed = u"ab \u05D0\u05D1\u05D2";
    p = c.CharacterPlacement(mixed, GCP_REORDER);
    EXPECT_EQ(p.order, (std::vector<int>{0, 1, 2, 5, 4, 3}));
    EXPECT_EQ(p.glyphChars, (std::vector<int>{0, 1, 2, 5, 4, 3}));
    EXPECT_EQ(p.classes[3], GCPCLASS_RTL);
    EXPECT_EQ(p.classes[0], GCPCLASS_LATIN);
    int x = 0;
    for (int g = 0; g < 5; ++g) x += p.advances[static_cast<size_t>(g)];
    EXPECT_EQ(p.caretPos[3], x + p.advances[5]);  // the alef is drawn last, at the right
    // Without reordering the order is the logical one.
    EXPECT_EQ(c.CharacterPlacement(mixed, 0).order, (std::vector<int>{0, 1, 2, 3, 4, 5}));

    // Right-to-left reading moves a closing full stop of Latin text to the left.
    c.SetTextAlign(TA_RTLREADING);
    p = c.CharacterPlacement(u"abc.", GCP_REORDER);
    EXPECT_EQ(p.order, (std::vector<int>{1, 2, 3, 0}));
    EXPECT_EQ(p.glyphChars, (std::vector<int>{3, 0, 1, 2}));

    // A surrogate pair is one glyph for both its units. The character extra
    // is left out of the advances (drawing adds it) but counts in the drawn
    // width and the carets, once per glyph.
    c.SetTextAlign(TA_LEFT);
    const TCharacterPlacement bare = c.CharacterPlacement(u"a\U0001D11Eb", GCP_REORDER);
    c.SetTextCharacterExtra(3);
    p = c.CharacterPlacement(u"a\U0001D11Eb", GCP_REORDER);
    EXPECT_EQ(p.glyphs.size(), 3u);
    EXPECT_EQ(p.order, (std::vector<int>{0, 1, 1, 2}));
    EXPECT_EQ(p.advances, bare.advances);
    EXPECT_EQ(p.width, c.TextWidth(u"a\U0001D11Eb"));
    EXPECT_EQ(p.width, bare.width + 9);
    EXPECT_EQ(p.caretPos, (std::vector<int>{0, bare.caretPos[1] + 3, bare.caretPos[2] + 3, bare.caretPos[3] + 6}));
}

TEST_F(TextServices, RightToLeftReadingDrawsInVisualOrder) {
    // "abc." read right to left shows as ".abc".
    TBitmap rtl(80, 20), ltr(80, 20);
    for (TBitmap* b : {&rtl, &ltr}) {
        SetFont(b->Canvas(), "Arial", -13);
        b->Canvas().Brush().Style = TBrushStyle::bsClear;
    }
    rtl.Canvas().SetTextAlign(TA_RTLREADING);
    rtl.Canvas().TextOut(5, 2, u"abc.");
    ltr.Canvas().TextOut(5, 2, u".abc");
    EXPECT_TRUE(SamePixels(rtl, ltr));
    EXPECT_EQ(rtl.Canvas().PenPos(), ltr.Canvas().PenPos());

    // With a character extra the cells are laid out one by one: the letters
    // land where they do in ".abc", and the full stop, a right-to-left
    // character here, keeps to the right of its widened cell.
    TBitmap rtlWide(80, 20), ltrWide(80, 20);
    for (TBitmap* b : {&rtlWide, &ltrWide}) {
        SetFont(b->Canvas(), "Arial", -13);
        b->Canvas().Brush().Style = TBrushStyle::bsClear;
        b->Canvas().SetTextCharacterExtra(2);
    }
    rtlWide.Canvas().SetTextAlign(TA_RTLREADING);
    rtlWide.Canvas().TextOut(5, 2, u"abc.");
    ltrWide.Canvas().TextOut(5, 2, u".abc");
    const int stop = rtlWide.Canvas().TextWidth(u".");
    for (int y = 0; y < 20; ++y)
        for (int x = 5 + stop; x < 80; ++x)
            ASSERT_EQ(rtlWide.Canvas().Pixels(x, y), ltrWide.Canvas().Pixels(x, y)) << x << "," << y;
    EXPECT_EQ(InkBox(rtlWide).Left, InkBox(ltrWide).Left + 2);
}

TEST_F(TextServices, ExplicitAdvancesAndGlyphsPlaceEveryCell) {
    TBitmap bmp(120, 20), glyphs(120, 20);
    for (TBitmap* b : {&bmp, &glyphs}) {
        SetFont(b->Canvas(), "Arial", -13);
        b->Canvas().Brush().Style = TBrushStyle::bsClear;
    }
    TCanvas& c = bmp.Canvas();
    c.TextOutWithAdvances(10, 2, u"llll", {10, 10, 10, 10});
    EXPECT_EQ(c.PenPos(), TPoint(50, 2));
    const std::string cols = InkColumns(bmp);
    const size_t first = cols.find('#');
    ASSERT_NE(first, std::string::npos);
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(cols[first + 10 * i], '#') << i;
    EXPECT_EQ(cols[first + 5], '.');

    // The same cells by glyph index give the same pixels.
    const TCharacterPlacement p = glyphs.Canvas().CharacterPlacement(u"llll", GCP_REORDER);
    glyphs.Canvas().GlyphsOut(10, 2, p.glyphs, {10, 10, 10, 10});
    EXPECT_TRUE(SamePixels(bmp, glyphs));
    EXPECT_EQ(glyphs.Canvas().PenPos(), TPoint(50, 2));

    // A placement drawn by glyph looks like the text drawn with the same extra.
    TBitmap text(120, 20), placed(120, 20);
    for (TBitmap* b : {&text, &placed}) {
        SetFont(b->Canvas(), "Arial", -13);
        b->Canvas().Brush().Style = TBrushStyle::bsClear;
        b->Canvas().SetTextCharacterExtra(2);
    }
    text.Canvas().TextOut(3, 2, u"Riesgo");
    const TCharacterPlacement rp = placed.Canvas().CharacterPlacement(u"Riesgo", GCP_REORDER);
    placed.Canvas().GlyphsOut(3, 2, rp.glyphs, rp.advances);
    EXPECT_TRUE(SamePixels(text, placed));
    EXPECT_EQ(placed.Canvas().PenPos(), TPoint(3 + rp.width, 2));

    // The character extra is added to explicit advances; missing ones count 0.
    TBitmap extra(120, 20);
    SetFont(extra.Canvas(), "Arial", -13);
    extra.Canvas().Brush().Style = TBrushStyle::bsClear;
    extra.Canvas().SetTextCharacterExtra(4);
    extra.Canvas().TextOutWithAdvances(10, 2, u"llll", {6, 6});
    EXPECT_EQ(extra.Canvas().PenPos(), TPoint(10 + 6 + 6 + 4 * 4, 2));
    const std::string extraCols = InkColumns(extra);
    for (size_t at : {first, first + 10, first + 20, first + 24}) EXPECT_EQ(extraCols[at], '#') << at;
    EXPECT_EQ(extraCols[first + 5], '.');

    // An opaque brush fills the cells; a clip rectangle limits the text.
    TBitmap opaque(120, 20);
    SetFont(opaque.Canvas(), "Arial", -13);
    opaque.Canvas().Brush().Color = clYellow;
    opaque.Canvas().TextOutWithAdvances(10, 2, u"ab", {20, 20});
    EXPECT_EQ(InkBox(opaque), Rect(10, 2, 49, 16));
    TBitmap clipped(120, 20);
    SetFont(clipped.Canvas(), "Arial", -13);
    clipped.Canvas().Brush().Style = TBrushStyle::bsClear;
    const TRect clip(0, 0, 25, 20);
    clipped.Canvas().TextOutWithAdvances(10, 2, u"llll", {10, 10, 10, 10}, &clip);
    EXPECT_LE(InkBox(clipped).Right, 24);
}

TEST_F(TextServices, EightBitTextReadsInTheCharsetsCodePage) {
    struct Case {
        int charset;
        unsigned codePage;
    };
    const Case pages[] = {{ANSI_CHARSET, 1252}, {DEFAULT_CHARSET, 1252}, {SYMBOL_CHARSET, 1252}, {128, 932},
                          {161, 1253}, {204, 1251}, {238, 1250}, {222, 874}, {255, 850}, {77, 10000}, {99, 1252}};
    for (const Case& k : pages) EXPECT_EQ(CharsetCodePage(k.charset), k.codePage) << k.charset;

    TCanvas c;
    SetFont(c, "Arial", -13);
    // 0xC1 is "Á" in 1252 and "Б" in 1251.
    EXPECT_EQ(c.CharPositionsAnsi("\xC1x"), c.CharPositions(u"\u00C1x"));
    c.Font().Charset = 204;
    EXPECT_EQ(c.CharPositionsAnsi("\xC1x"), c.CharPositions(u"\u0411x"));
    EXPECT_EQ(c.TextExtentAnsi("\xC1x"), c.TextExtent(u"\u0411x"));
    // A double-byte character: both bytes end where the character ends.
    c.Font().Charset = 128;
    const std::vector<int> jp = c.CharPositionsAnsi("a\x82\xA0" "b");
    const std::vector<int> wide = c.CharPositions(u"a\u3042b");
    EXPECT_EQ(jp, (std::vector<int>{wide[0], wide[1], wide[1], wide[2]}));
    EXPECT_EQ(c.TextFitCountAnsi("a\x82\xA0" "b", wide[1]), 3);
    const TCharacterPlacement p = c.CharacterPlacementAnsi("a\x82\xA0" "b", GCP_REORDER);
    EXPECT_EQ(p.glyphChars, (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(p.order, (std::vector<int>{0, 1, 1, 2}));

    // Drawn 8-bit text looks like the same text in Unicode.
    TBitmap a(60, 20), u(60, 20);
    for (TBitmap* b : {&a, &u}) {
        SetFont(b->Canvas(), "Arial", -13);
        b->Canvas().Font().Charset = 204;
    }
    a.Canvas().TextOutAnsi(2, 2, "\xC1\xE0");
    u.Canvas().TextOut(2, 2, u"\u0411\u0430");
    EXPECT_TRUE(SamePixels(a, u));
}

TEST_F(TextServices, MarksOverAClearBrushKeepTheBackground) {
    TBitmap bmp(40, 20);
    TCanvas& c = bmp.Canvas();
    c.Brush().Color = clAqua;
    c.FillRect(Rect(0, 0, 40, 20));
    SetFont(c, "Arial", -13);
    c.Brush().Style = TBrushStyle::bsClear;
    c.TextOut(5, 2, u"\u00B7");
    const TSize cell = c.TextExtent(u"\u00B7");
    EXPECT_EQ(c.Pixels(5, 2), clAqua);
    EXPECT_EQ(c.Pixels(5 + cell.cx - 1, 2 + cell.cy - 1), clAqua);
    const TRect ink = InkBox(bmp, clAqua);
    EXPECT_GE(ink.Left, 5);
    EXPECT_LT(ink.Right, 5 + cell.cx);
    EXPECT_EQ(c.Brush().Color, clAqua);  // the brush keeps its colour
}

TEST_F(TextServices, ExtremeExtrasAdvancesAndHeightsStayInRange) {
    // Such values come from documents; nothing may overflow or fail.
    TBitmap bmp(40, 20);
    TCanvas& c = bmp.Canvas();
    SetFont(c, "Arial", -13);
    c.SetTextCharacterExtra(INT_MAX);
    const std::vector<int> pos = c.CharPositions(std::u16string(3000, u'a'));
    for (size_t i = 1; i < pos.size(); ++i) ASSERT_GE(pos[i], pos[i - 1]);
    EXPECT_EQ(pos.back(), INT_MAX);
    c.TextOut(0, 0, u"ab");
    c.SetTextCharacterExtra(INT_MIN);
    EXPECT_LT(c.TextWidth(u"abc"), 0);
    const TCharacterPlacement p = c.CharacterPlacement(u"abc", GCP_REORDER);
    EXPECT_EQ(p.width, c.TextWidth(u"abc"));
    c.TextOutWithAdvances(0, 0, u"abc", {INT_MAX, INT_MIN, INT_MAX});
    c.GlyphsOut(0, 0, p.glyphs, {INT_MIN, INT_MAX, INT_MIN});
    c.SetTextCharacterExtra(0);
    for (int height : {INT_MIN, INT_MAX, -100000}) {
        c.Font().SetHeight(height);
        EXPECT_GT(c.TextHeight("x"), 0) << height;
        EXPECT_LE(c.GetTextMetrics().tmHeight, 2 * 16384) << height;
    }
    c.Font().SetHeight(-13);
    c.Font().SetWidth(INT_MAX);
    EXPECT_GT(c.TextWidth("x"), 0);
    c.TextOut(0, 0, "x");
}
