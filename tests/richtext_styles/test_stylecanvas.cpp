/*
 * Checks how text styles reach a canvas by drawing into small off-screen bitmaps, then reading
 * back canvas state or counting pixels. A TFontInfo is applied first and its effect read from the
 * canvas font, text alignment and character extra. The justification cases compare the advances a
 * draw call returns with those measured beforehand. Drawing through a whole TDVStyle is judged by
 * colour counts, which depend on a fresh bitmap being white.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>

#include "platform/gfx/Graphics.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"

using namespace richtext;
using platform::TBitmap;
using platform::TCanvas;

namespace {
// Runs EnsureGuiApplication before each test body, so a test that needs a canvas belongs in this
// fixture.
class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override { platform::EnsureGuiApplication(); }
};

// Packs UTF-16 text into the byte string that DrawTextWithAdvances takes when its second argument
// is true.
std::string U16(const std::u16string& s) { return CopyWideStringToBytes(s); }

// Right and Bottom are exclusive, which matches the Width * Height total in CountInk. The
// comparison is exact, so a blended edge pixel does not count as c.
int CountColor(TBitmap& bmp, platform::TColor c, const platform::TRect& r) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) n += bmp.Canvas().Pixels(x, y) == c;
    return n;
}
// Ink is whatever is not pure white, so the bitmap must have a white background for the count to
// mean anything.
int CountInk(TBitmap& bmp, const platform::TRect& r) {
    return r.Width() * r.Height() - CountColor(bmp, 0xFFFFFF, r);
}
}  // namespace

TEST_F(CanvasTest, ApplyToCanvasSelectsFontAndReadingOrder) {
    TBitmap bmp(10, 10);
    TCanvas& c = bmp.Canvas();
    TFontInfo f;
    f.FontName = "Times New Roman";
    f.Size = 12;
    f.Style = platform::fsItalic;
    f.Charset = 204;
    f.CharSpacing = 3;
    f.ApplyToCanvas(c, TDVBiDiMode::dvbdUnspecified, false, 0, false);
    EXPECT_EQ(c.Font().Name, "Times New Roman");
    EXPECT_EQ(c.Font().Size(), 12);
    EXPECT_EQ(c.Font().Style, platform::TFontStyles(platform::fsItalic));
    EXPECT_EQ(c.Font().Charset, 204);
    EXPECT_EQ(c.TextCharacterExtra(), 3);  // character spacing without an explicit reading order

    // An explicit reading order sets the alignment flag and brings the character extra back to 0,
    // although CharSpacing is still 3.
    f.ApplyToCanvas(c, TDVBiDiMode::dvbdRightToLeft, false, 0, false);
    EXPECT_EQ(c.TextAlign(), platform::TA_RTLREADING);
    EXPECT_EQ(c.TextCharacterExtra(), 0);
    // The font's own BiDiMode wins over the argument: left-to-right here beats the right-to-left
    // passed in.
    f.BiDiMode = TDVBiDiMode::dvbdLeftToRight;
    f.ApplyToCanvas(c, TDVBiDiMode::dvbdRightToLeft, false, 0, false);
    EXPECT_EQ(c.TextAlign(), platform::TA_LEFT);
    EXPECT_EQ(c.TextCharacterExtra(), 0);
}

TEST_F(CanvasTest, CharScaleNarrowsTheFontAndNormalScaleResetsIt) {
    TBitmap bmp(10, 10);
    TCanvas& c = bmp.Canvas();
    TFontInfo f;
    f.Size = 20;
    f.ApplyToCanvas(c, TDVBiDiMode::dvbdUnspecified, false, 0, false);
    int natural = c.TextWidth(std::string_view("mmmmmmmmmm"));
    int avg = c.GetTextMetrics().tmAveCharWidth;
    f.CharScale = 50;
    f.ApplyToCanvas(c, TDVBiDiMode::dvbdUnspecified, false, 0, false);
    // Half the average width in whole pixels, at least 1: an average of 11 gives 5.
    EXPECT_EQ(c.Font().Width(), std::max(1, avg / 2));
    // A negative height means character height. At 96 pixels per inch, 20 points is 20 * 96 / 72,
    // about 27 pixels, and scaling the width must not change it.
    EXPECT_EQ(c.Font().Height(), -platform::MulDiv(20, c.Font().PixelsPerInch(), 72));
    EXPECT_LT(c.TextWidth(std::string_view("mmmmmmmmmm")), natural * 3 / 4);
    f.CharScale = 100;
    f.ApplyToCanvas(c, TDVBiDiMode::dvbdUnspecified, false, 0, false);
    EXPECT_EQ(c.Font().Width(), 0);
    EXPECT_EQ(c.TextWidth(std::string_view("mmmmmmmmmm")), natural);
    // No scale at all (0 or less) is the natural width, not a 1-pixel font;
    // a tiny positive scale still narrows it.
    struct Row {
        int32_t scale;
        bool naturalWidth;
    } rows[] = {{0, true}, {-30, true}, {1, false}};
    for (const Row& r : rows) {
        // Each row starts from a narrowed font, so a width of 0 afterwards shows that it was reset
        // and not just left alone.
        f.CharScale = 50;
        f.ApplyToCanvas(c, TDVBiDiMode::dvbdUnspecified, false, 0, false);
        f.CharScale = r.scale;
        f.ApplyToCanvas(c, TDVBiDiMode::dvbdUnspecified, false, 0, false);
        EXPECT_EQ(c.Font().Width() == 0, r.naturalWidth) << r.scale;
        EXPECT_EQ(c.TextWidth(std::string_view("mmmmmmmmmm")) == natural, r.naturalWidth) << r.scale;
        EXPECT_EQ(c.Font().Height(), -platform::MulDiv(20, c.Font().PixelsPerInch(), 72)) << r.scale;
    }
}

TEST_F(CanvasTest, SubAndSuperscriptHeights) {
    TBitmap bmp(10, 10);
    TCanvas& c = bmp.Canvas();
    TFontInfo f;
    f.Size = 24;
    f.ApplyToCanvas(c, TDVBiDiMode::dvbdUnspecified, false, 0, false);
    const int full = std::abs(c.Font().Height());
    // Zero stands for normal text, which has no reduced height.
    EXPECT_EQ(f.GetSubSuperHeight(c), 0);
    for (auto t : {TDVSubSuperScriptType::dvsssSubscript, TDVSubSuperScriptType::dvsssSuperScript}) {
        f.SubSuperScriptType = t;
        int h = f.GetSubSuperHeight(c);
        // The bounds are loose on purpose of font differences: a full height of 32 allows 10 to
        // 31.
        EXPECT_GE(h, full / 3);
        EXPECT_LT(h, full);
    }
    f.ApplyToCanvas(c, TDVBiDiMode::dvbdUnspecified, false, 0, false);
    EXPECT_LT(std::abs(c.Font().Height()), full);
    // A nonzero fourth argument replaces the computed script height: 9 gives -9.
    f.ApplyToCanvas(c, TDVBiDiMode::dvbdUnspecified, false, 9, false);
    EXPECT_EQ(c.Font().Height(), -9);
    // With the third argument true, the superscript type still set on f no longer shrinks the
    // font.
    f.ApplyToCanvas(c, TDVBiDiMode::dvbdUnspecified, true, 0, false);
    EXPECT_EQ(std::abs(c.Font().Height()), full);
}

TEST_F(CanvasTest, JustifiedTextFillsItsWidth) {
    TBitmap bmp(300, 40);
    TCanvas& c = bmp.Canvas();
    TFontInfo f;
    f.ApplyToCanvas(c, TDVBiDiMode::dvbdUnspecified, false, 0, false);
    const std::string text = "ab cd ef";
    const int natural = c.TextExtentAnsi(text).cx;
    // Positions are cumulative right edges, so a character's natural advance is its position minus
    // the one before it.
    std::vector<int> pos = c.CharPositionsAnsi(text);
    // Each advance grows by the whole share of the difference, and at most
    // one pixel more.
    struct Case {
        int extra;
        bool drawn;
        int minGrowth, maxGrowth;
    } cases[] = {{7, true, 0, 1}, {23, true, 2, 3}, {-3, true, -1, 0}, {-17, true, -3, -2}, {0, false, 0, 0}};
    // The text has 8 characters. An extra of 23 is 2 each with 7 left over, so advances grow by 2
    // or 3; -17 is -2 each with -1 left over, giving -3 or -2. With no difference the call returns
    // false.
    for (const Case& k : cases) {
        std::vector<int> adv;
        bool drawn = f.DrawTextWithAdvances(text, false, c, 0, 0, natural + k.extra, nullptr, false, &adv);
        EXPECT_EQ(drawn, k.drawn) << k.extra;
        if (!drawn) continue;
        ASSERT_EQ(adv.size(), text.size());
        EXPECT_EQ(std::accumulate(adv.begin(), adv.end(), 0), natural + k.extra);
        for (size_t i = 0; i < adv.size(); ++i) {
            int growth = adv[i] - (pos[i] - (i ? pos[i - 1] : 0));
            EXPECT_GE(growth, k.minGrowth) << k.extra << " at " << i;
            EXPECT_LE(growth, k.maxGrowth) << k.extra << " at " << i;
        }
    }
    std::vector<int> adv;
    // A single character is refused even though the requested width differs from its own.
    EXPECT_FALSE(f.DrawTextWithAdvances("a", false, c, 0, 0, 100, nullptr, false, &adv));
    // Six bytes hold three characters here, and the advances are counted per character.
    EXPECT_TRUE(f.DrawTextWithAdvances(U16(u"\u00e9t\u00e9"), true, c, 0, 0, 90, nullptr, false, &adv));
    EXPECT_EQ(adv.size(), 3u);
    EXPECT_EQ(std::accumulate(adv.begin(), adv.end(), 0), 90);
}

TEST_F(CanvasTest, PrintingAgainstAReferenceCanvasKeepsTheCharacterExtra) {
    TBitmap printer(300, 40), ref(10, 10);
    TFontInfo f;
    f.CharSpacing = 2;
    f.ApplyToCanvas(printer.Canvas(), TDVBiDiMode::dvbdUnspecified, false, 0, false);
    const std::string text = "abcd";
    std::vector<int> plain = printer.Canvas().CharPositionsAnsi(text);
    std::vector<int> adv;
    // Width 0 asks for no justification; the reference canvas alone makes the call produce
    // advances. ref never had the font applied in this test, so the 2 found on it below comes from
    // this call.
    ASSERT_TRUE(f.DrawTextWithAdvances(text, false, printer.Canvas(), 0, 0, 0, &ref.Canvas(), false, &adv));
    EXPECT_EQ(std::accumulate(adv.begin(), adv.end(), 0), plain.back());
    EXPECT_EQ(printer.Canvas().TextCharacterExtra(), 2);  // restored
    EXPECT_EQ(ref.Canvas().TextCharacterExtra(), 2);
    std::vector<int> glyphAdv;
    ASSERT_TRUE(f.DrawTextWithAdvances(text, false, printer.Canvas(), 0, 0, 0, &ref.Canvas(), true, &glyphAdv));
    EXPECT_EQ(glyphAdv, adv);
}

TEST_F(CanvasTest, DrawStyleTextBackgroundsMarksAndUnderlines) {
    TDVStyle sheet;
    TDVDrawTextParams p;
    p.Rect = platform::TRect(0, 0, 120, 30);
    p.DrawState = dvtsSelected | dvtsControlFocused;
    TBitmap sel(120, 30);
    sheet.DrawStyleText("a  b", sel.Canvas(), 0, p);
    // The strip from x = 100 lies well past the short text, so selection colour there shows that
    // the whole rectangle is filled. ColorToRGB is needed because the pixels read back are RGB
    // values.
    EXPECT_GT(CountColor(sel, platform::ColorToRGB(sheet.SelColor), platform::TRect(100, 0, 120, 30)), 0);

    TBitmap plain(120, 30), marked(120, 30);
    p.DrawState = 0;
    sheet.DrawStyleText("a  b", plain.Canvas(), 0, p);
    p.DrawState = dvtsSpecialCharacters;
    sheet.DrawStyleText("a  b", marked.Canvas(), 0, p);
    EXPECT_GT(CountInk(marked, p.Rect), CountInk(plain, p.Rect));
    // The global mask overrides the draw state: the flag is still set in p, yet no marks appear.
    DVVisibleSpecialCharacters = 0;
    TBitmap hidden(120, 30);
    sheet.DrawStyleText("a  b", hidden.Canvas(), 0, p);
    // All bits are set again before the check, since a mask left at 0 would hide the marks in
    // later drawing too.
    DVVisibleSpecialCharacters = ~0u;
    EXPECT_EQ(CountInk(hidden, p.Rect), CountInk(plain, p.Rect));

    TFontInfo& u = sheet.TextStyles().Items(0);
    u.Style = platform::fsUnderline;
    u.UnderlineType = TDVUnderlineType::dvutThick;
    // The low byte is red. The text itself uses clWindowText, so pure red pixels must come from
    // the underline.
    u.UnderlineColor = 0x0000FF;
    TBitmap line(120, 30);
    p.DrawState = 0;
    sheet.DrawStyleText("abc", line.Canvas(), 0, p);
    EXPECT_GT(CountColor(line, 0x0000FF, p.Rect), 0);

    bool called = false;
    // Clearing doDefault suppresses the built-in drawing completely, so all 3600 pixels stay
    // white.
    sheet.OnDrawStyleText = [&](TDVStyle&, const std::string&, TCanvas&, int, const platform::TRect&, uint32_t,
                                bool& doDefault) {
        called = true;
        doDefault = false;
    };
    TBitmap none(120, 30);
    sheet.DrawStyleText("abc", none.Canvas(), 0, p);
    EXPECT_TRUE(called);
    EXPECT_EQ(CountColor(none, 0xFFFFFF, p.Rect), 120 * 30);
}
