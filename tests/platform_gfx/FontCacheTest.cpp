// Fonts realised once and shared: a canvas whose text switches between
// styles measures each character as the toolkit does for that character in
// that font, draws what a canvas kept to one style draws, and keeps its font
// when other canvases push it out of the thread's cache.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QString>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Graphics.h"
#include "platform/gfx/QtBridge.h"

using namespace platform;

namespace {

class FontCache : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
};

struct TStyleCase {
    const char* name;
    int height;
    TFontStyles style;
    int width;  // average character width, 0 for the natural one
    TColor color;
};

// Arial regular and bold share everything but the weight and lines; the
// fourth differs from the first in its colour only; Courier is stretched.
const TStyleCase kStyles[] = {
    {"Arial", -13, TFontStyles(), 0, clBlack},
    {"Arial", -13, fsBold | fsUnderline, 0, clBlack},
    {"Times New Roman", -16, TFontStyles(fsItalic), 0, clRed},
    {"Arial", -13, TFontStyles(), 0, clBlue},
    {"Courier New", -12, TFontStyles(), 9, clBlack},
};

void Apply(TCanvas& c, const TStyleCase& s) {
    c.Font().Name = s.name;
    c.Font().SetHeight(s.height);
    c.Font().Style = s.style;
    c.Font().SetWidth(s.width);
    c.Font().Color = s.color;
}

// Plain letters, accented ones, a combining mark, a pair of surrogates, a
// surrogate without its partner, ideographs and nothing at all.
const std::u16string kTexts[] = {
    u"Hello, World", u"evaluaci\u00F3n del a\u00F1o", u"e\u0301t\u00E9", u"x\U0001D400y", u"a\xD835z", u"\u4E2D\u6587", u"",
};

// The toolkit's metrics for the font on a 96-dpi device, where a canvas
// without a surface measures.
QFontMetrics ScreenMetrics(const TFont& font) {
    QImage screen(1, 1, QImage::Format_RGB32);
    screen.setDotsPerMeterX(3780);
    screen.setDotsPerMeterY(3780);
    return QFontMetrics(ToQFont(font), &screen);
}

// The caret positions such a canvas gives the text, worked out directly from
// the toolkit: each character's own advance (a pair's together), plus the
// extra, added up.
std::vector<int> ExpectedPositions(const TFont& font, const std::u16string& text, int extra) {
    const QFontMetrics fm = ScreenMetrics(font);
    const QString s(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
    std::vector<int> pos(text.size());
    int x = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const bool pair = s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate();
        x += (pair ? fm.horizontalAdvance(s.mid(i, 2)) : fm.horizontalAdvance(s[i])) + extra;
        pos[static_cast<size_t>(i)] = x;
        if (pair) pos[static_cast<size_t>(++i)] = x;
    }
    return pos;
}

int ExpectedHeight(const TFont& font) { return ScreenMetrics(font).height(); }

}  // namespace

TEST_F(FontCache, AlternatingStylesMeasureEachCharacterAsTheToolkitDoes) {
    for (const int extra : {0, 2}) {
        SCOPED_TRACE(extra);
        TCanvas c;
        c.SetTextCharacterExtra(extra);
        // Three rounds through the styles: the first realises each font, the
        // others find it again.
        for (int round = 0; round < 3; ++round) {
            for (const TStyleCase& s : kStyles) {
                SCOPED_TRACE(std::string(s.name) + " " + std::to_string(s.style.Bits()));
                Apply(c, s);
                for (const std::u16string& text : kTexts) {
                    const std::vector<int> pos = ExpectedPositions(c.Font(), text, extra);
                    const int width = pos.empty() ? 0 : pos.back();
                    EXPECT_EQ(c.CharPositions(text), pos);
                    EXPECT_EQ(c.TextExtent(text), TSize(width, ExpectedHeight(c.Font())));
                    EXPECT_EQ(c.CharacterPlacement(text, 0).width, width);
                }
                // UTF-8 and 8-bit text go through the same table.
                const std::vector<int> ano = ExpectedPositions(c.Font(), u"a\u00F1o", extra);
                EXPECT_EQ(c.TextExtent(std::string_view("a\xC3\xB1o")).cx, ano.back());
                EXPECT_EQ(c.TextExtentAnsi("a\xF1o").cx, ano.back());
                EXPECT_EQ(c.CharPositionsAnsi("a\xF1o"), ano);
            }
        }
    }
}

namespace {

// Pixels of two bitmaps that differ in the rows top..bottom-1, and whether
// the first has any ink there at all.
int Differences(TBitmap& a, TBitmap& b, int top, int bottom, bool& inked) {
    int n = 0;
    inked = false;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const TColor pa = a.Canvas().Pixels(x, y);
            if (pa != clWhite) inked = true;
            if (pa != b.Canvas().Pixels(x, y)) ++n;
        }
    return n;
}

}  // namespace

TEST_F(FontCache, AlternatingStylesDrawWhatOneStyleCanvasesDraw) {
    constexpr int kRow = 24, kRows = 10, kWidth = 240;
    const std::u16string texts[] = {u"Hello, World", u"evaluaci\u00F3n del a\u00F1o", u"e\u0301t\u00E9 \u4E2D\u6587"};
    constexpr size_t kStyleCount = std::size(kStyles);
    for (const int extra : {0, 1}) {
        SCOPED_TRACE(extra);
        TBitmap mixed(kWidth, kRow * kRows);
        mixed.Canvas().SetTextCharacterExtra(extra);
        // One canvas per style, its font set once.
        std::vector<std::unique_ptr<TBitmap>> single;
        for (const TStyleCase& s : kStyles) {
            single.push_back(std::make_unique<TBitmap>(kWidth, kRow * kRows));
            Apply(single.back()->Canvas(), s);
            single.back()->Canvas().SetTextCharacterExtra(extra);
        }
        for (int i = 0; i < kRows; ++i) {
            SCOPED_TRACE(i);
            const size_t k = static_cast<size_t>(i) % kStyleCount;
            const std::u16string& text = texts[static_cast<size_t>(i) % std::size(texts)];
            TCanvas& m = mixed.Canvas();
            TCanvas& one = single[k]->Canvas();
            Apply(m, kStyles[k]);
            const int y = i * kRow + 2;
            if (i % 2 == 0) {
                m.TextOut(3, y, text);
                one.TextOut(3, y, text);
            } else {
                // By glyph index, the realised font's own glyphs.
                const TCharacterPlacement pm = m.CharacterPlacement(text, 0);
                const TCharacterPlacement po = one.CharacterPlacement(text, 0);
                EXPECT_EQ(pm.glyphs, po.glyphs);
                EXPECT_EQ(pm.advances, po.advances);
                m.GlyphsOut(3, y, pm.glyphs, pm.advances);
                one.GlyphsOut(3, y, po.glyphs, po.advances);
            }
            EXPECT_EQ(m.PenPos(), one.PenPos());
        }
        for (int i = 0; i < kRows; ++i) {
            SCOPED_TRACE(i);
            bool inked = false;
            const size_t k = static_cast<size_t>(i) % kStyleCount;
            EXPECT_EQ(Differences(mixed, *single[k], i * kRow, (i + 1) * kRow, inked), 0);
            EXPECT_TRUE(inked);
        }
    }
}

TEST_F(FontCache, ACanvasKeepsItsFontsWhenOthersPushThemOutOfTheCache) {
    const std::u16string text = u"Hello, World";
    TCanvas keeper;
    Apply(keeper, kStyles[0]);
    const std::vector<int> before = keeper.CharPositions(text);
    EXPECT_EQ(before, ExpectedPositions(keeper.Font(), text, 0));

    // Far more sizes than a thread keeps realised, twice: the second pass
    // realises each again and measures as the first did.
    TCanvas other;
    other.Font().Name = "Arial";
    std::vector<int> first;
    for (int pass = 0; pass < 2; ++pass) {
        for (int h = 5; h < 205; ++h) {
            other.Font().SetHeight(-h);
            const int w = other.TextWidth(text);
            if (pass == 0)
                first.push_back(w);
            else
                EXPECT_EQ(w, first[static_cast<size_t>(h - 5)]) << h;
        }
    }
    EXPECT_EQ(first[13 - 5], before.back());

    // The keeper's font was pushed out long ago; the keeper still measures
    // and draws with it.
    EXPECT_EQ(keeper.CharPositions(text), before);
    TBitmap bmp(120, 20);
    Apply(bmp.Canvas(), kStyles[0]);
    bmp.Canvas().TextOut(0, 0, text);
    EXPECT_EQ(bmp.Canvas().PenPos(), TPoint(before.back(), 0));

    // More fonts in turn than a canvas holds on to, then back again.
    for (int round = 0; round < 2; ++round) {
        for (const int h : {-10, -13, -20, -27, -40, -13}) {
            SCOPED_TRACE(h);
            keeper.Font().SetHeight(h);
            EXPECT_EQ(keeper.CharPositions(text), ExpectedPositions(keeper.Font(), text, 0));
        }
    }
}
