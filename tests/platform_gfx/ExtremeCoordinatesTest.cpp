// Coordinates at the ends of the int range, as documents bring them: rectangle
// arithmetic saturates, drawing changes only what shows, and drawing a
// length of billions of pixels visits only the visible ones, with lines,
// dash patterns and pictures looking inside the visible area as they would
// if drawn whole.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <utility>
#include <vector>

#include "platform/gfx/Graphics.h"

using namespace platform;

namespace {

constexpr int kMax = INT_MAX;
constexpr int kMin = INT_MIN;

std::vector<TColor> PixelsOf(TBitmap& bmp) {
    std::vector<TColor> out;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) out.push_back(bmp.Canvas().Pixels(x, y));
    return out;
}

int CountOf(TBitmap& bmp, TColor color) {
    int n = 0;
    for (TColor c : PixelsOf(bmp)) n += c == color;
    return n;
}

TBitmap Solid(int w, int h, TColor color) {
    TBitmap bmp(w, h);
    bmp.Canvas().Brush().Color = color;
    bmp.Canvas().FillRect(Rect(0, 0, w, h));
    return bmp;
}

// Pixels of a one-pixel line as the classic walk sets them: from the start up
// to, not including, the end, the pen's dash pattern running on from pos.
std::set<std::pair<int, int>> WalkLine(int x0, int y0, int x1, int y1, const std::vector<int>& pattern, int& pos) {
    std::set<std::pair<int, int>> out;
    int total = 0;
    for (int n : pattern) total += n;
    auto on = [&](int p) {
        if (total == 0) return true;
        p %= total;
        for (size_t i = 0; i < pattern.size(); ++i) {
            if (p < pattern[i]) return i % 2 == 0;
            p -= pattern[i];
        }
        return true;
    };
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (x0 != x1 || y0 != y1) {
        if (on(pos++)) out.insert({x0, y0});
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    return out;
}

std::set<std::pair<int, int>> Inked(TBitmap& bmp) {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            if (bmp.Canvas().Pixels(x, y) != clWhite) out.insert({x, y});
    return out;
}

struct PenPattern {
    TPenStyle style;
    std::vector<int> runs;  // on, off, ...
};

const PenPattern kPatterns[] = {
    {TPenStyle::psSolid, {}},
    {TPenStyle::psDash, {18, 6}},
    {TPenStyle::psDot, {3, 3}},
    {TPenStyle::psDashDot, {9, 6, 3, 6}},
    {TPenStyle::psDashDotDot, {9, 3, 3, 3, 3, 3}},
};

}  // namespace

TEST(ExtremeCoordinates, RectangleArithmeticSaturates) {
    struct Case {
        TRect got, want;
    } cases[] = {
        {Bounds(10, 20, 30, 40), Rect(10, 20, 40, 60)},
        {Bounds(-10, -20, 5, 5), Rect(-10, -20, -5, -15)},
        {Bounds(kMax, kMax, 6, 6), Rect(kMax, kMax, kMax, kMax)},
        {Bounds(kMax - 3, 0, 6, 6), Rect(kMax - 3, 0, kMax, 6)},
        {Bounds(kMax - 6, 0, 6, 6), Rect(kMax - 6, 0, kMax, 6)},
        {Bounds(0, kMax, kMax, kMax), Rect(0, kMax, kMax, kMax)},
        {Bounds(kMin, kMin, -6, -6), Rect(kMin, kMin, kMin, kMin)},
        {Bounds(kMin, kMin, kMax, kMax), Rect(kMin, kMin, -1, -1)},
        {Bounds(-1, 0, kMin, 0), Rect(-1, 0, kMin, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.want.Left << "," << c.want.Top << "," << c.want.Right << ","
                                        << c.want.Bottom);
        EXPECT_EQ(c.got, c.want);
    }
    static_assert(Bounds(kMax, 0, 6, 6).Right == kMax);
    static_assert(Bounds(kMin, 0, -6, 6).Right == kMin);

    EXPECT_EQ(Rect(kMin, kMin, kMax, kMax).Width(), kMax);
    EXPECT_EQ(Rect(kMin, kMin, kMax, kMax).Height(), kMax);
    EXPECT_EQ(Rect(kMax, 0, kMin, 0).Width(), kMin);
    EXPECT_EQ(Rect(3, 4, 10, 20).Width(), 7);
    EXPECT_EQ(Rect(3, 4, 10, 20).Height(), 16);

    TRect r = Rect(kMax - 2, kMin + 2, kMax - 1, kMin + 3);
    OffsetRect(r, 5, -5);
    EXPECT_EQ(r, Rect(kMax, kMin, kMax, kMin));
    r = Rect(kMin + 1, kMin + 1, kMax - 1, kMax - 1);
    InflateRect(r, 4, 4);
    EXPECT_EQ(r, Rect(kMin, kMin, kMax, kMax));
    r = Rect(0, 0, 10, 10);
    InflateRect(r, -2, 3);
    EXPECT_EQ(r, Rect(2, -3, 8, 13));
}

TEST(ExtremeCoordinates, VisibleRectIsTheSurfaceWithinTheClip) {
    TBitmap bmp(16, 12);
    EXPECT_EQ(bmp.Canvas().VisibleRect(), Rect(0, 0, 16, 12));
    bmp.Canvas().SetClipRect(Rect(-5, 4, 8, kMax));
    EXPECT_EQ(bmp.Canvas().VisibleRect(), Rect(0, 4, 8, 12));
    bmp.Canvas().SetClipRect(Rect(kMin, kMin, kMax, kMax));
    EXPECT_EQ(bmp.Canvas().VisibleRect(), Rect(0, 0, 16, 12));
    bmp.Canvas().Brush().Color = clRed;
    bmp.Canvas().FillRect(Rect(0, 0, 16, 12));  // a clip spanning the int range clips nothing away
    EXPECT_EQ(CountOf(bmp, clRed), 16 * 12);
    bmp.Canvas().SetClipRect(Rect(20, 0, 30, 5));
    EXPECT_TRUE(bmp.Canvas().VisibleRect().IsEmpty());
    TCanvas detached;
    EXPECT_TRUE(detached.VisibleRect().IsEmpty());
}

TEST(ExtremeCoordinates, PicturesOutOfSightDrawNothing) {
    const TBitmap picture = Solid(6, 6, clRed);
    const struct {
        int x, y;
    } places[] = {
        {kMax, 10},     {kMax - 3, kMax - 3}, {10, kMax},     {kMin, 10},     {10, kMin},
        {kMin, kMin},   {kMin + 3, kMax},     {-6, 10},       {10, -6},       {64, 64},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        TBitmap bmp(64, 64);
        bmp.Canvas().Draw(p.x, p.y, picture);
        EXPECT_EQ(CountOf(bmp, clWhite), 64 * 64);
    }
    // A corner of it shows.
    TBitmap bmp(64, 64);
    bmp.Canvas().Draw(-3, 61, picture);
    EXPECT_EQ(CountOf(bmp, clRed), 9);
    EXPECT_EQ(bmp.Canvas().Pixels(0, 63), clRed);
    EXPECT_EQ(bmp.Canvas().Pixels(2, 61), clRed);
}

TEST(ExtremeCoordinates, PictureStretchedOverTheIntRangeShowsItsVisiblePart) {
    // Left pixel red, right pixel blue.
    TBitmap picture = Solid(2, 1, clRed);
    picture.Canvas().SetPixel(1, 0, clBlue);
    struct Case {
        TRect r;
        int seam;  // the first blue column
    } cases[] = {
        {Rect(kMin, kMin, kMax, kMax), 0},               // centred just left of x = 0
        {Rect(-(1 << 30), 0, (1 << 30) + 64, 8), 32},    // centred on x = 32
        {Rect(-(1 << 30) + 20, 0, (1 << 30) + 20, 8), 20},
        {Rect(kMin, 0, 0, 8), 64},                        // all of it left of the surface
        {Rect(0, 0, 64, 8), 32},                          // near: drawn as it always was
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r.Left << ".." << c.r.Right);
        TBitmap bmp(64, 8);
        bmp.Canvas().StretchDraw(c.r, picture);
        for (int x = 0; x < 64; ++x) {
            const TColor want = c.r.Right <= 0 ? clWhite : (x < c.seam ? clRed : clBlue);
            ASSERT_EQ(bmp.Canvas().Pixels(x, 4), want) << x;
        }
    }
}

TEST(ExtremeCoordinates, ShapesAndTextOutOfSightDrawNothing) {
    // Each call at or near the ends of the range, off the 32 x 32 surface.
    const struct {
        const char* what;
        void (*draw)(TCanvas&);
    } calls[] = {
        {"pixel", [](TCanvas& c) { c.SetPixel(kMax, kMin, clRed); }},
        {"fill", [](TCanvas& c) { c.FillRect(Rect(kMax - 5, 0, kMax, 10)); }},
        {"fill below", [](TCanvas& c) { c.FillRect(Rect(0, kMin, 10, kMin + 10)); }},
        {"frame", [](TCanvas& c) { c.FrameRect(Rect(kMin, kMin, kMin + 1, kMax)); }},
        {"rectangle", [](TCanvas& c) { c.Rectangle(kMax - 3, kMax - 3, kMax, kMax); }},
        {"wide rectangle", [](TCanvas& c) {
             c.Pen().Width = 5;
             c.Rectangle(kMin, kMin, kMin + 10, kMax);
         }},
        {"ellipse", [](TCanvas& c) { c.Ellipse(kMax - 6, 10, kMax, 16); }},
        {"line", [](TCanvas& c) {
             c.MoveTo(kMin, kMax);
             c.LineTo(kMax, kMax);
         }},
        {"wide line", [](TCanvas& c) {
             c.Pen().Width = 4;
             c.MoveTo(kMin, -40);
             c.LineTo(kMax, -40);
         }},
        {"text", [](TCanvas& c) { c.TextOut(kMax - 2, 10, "abc"); }},
        {"text below", [](TCanvas& c) { c.TextOut(0, kMax, "abc"); }},
        {"underlined text", [](TCanvas& c) {
             c.Font().Style = fsUnderline | fsStrikeOut;
             c.TextOut(kMin, kMax - 1, "abc");
         }},
        {"spaced text", [](TCanvas& c) {
             c.SetTextCharacterExtra(3);
             c.TextOut(kMax - 20, 0, "abcdef");
         }},
        {"polygon", [](TCanvas& c) { c.Polygon({{kMax, kMax}, {kMax - 5, kMax}, {kMax, kMax - 5}}); }},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.what);
        TBitmap bmp(32, 32);
        bmp.Canvas().Brush().Color = clRed;
        bmp.Canvas().Pen().Color = clBlue;
        call.draw(bmp.Canvas());
        EXPECT_EQ(CountOf(bmp, clWhite), 32 * 32);
    }
    // The pen position of text saturates.
    TBitmap bmp(32, 32);
    bmp.Canvas().TextOut(kMax - 2, 10, "abc");
    EXPECT_EQ(bmp.Canvas().PenPos(), Point(kMax, 10));
}

TEST(ExtremeCoordinates, ShapesAcrossTheIntRangeCoverWhatShows) {
    TBitmap fill(16, 16);
    fill.Canvas().Brush().Color = clRed;
    fill.Canvas().FillRect(Rect(kMin, kMin, kMax, kMax));
    EXPECT_EQ(CountOf(fill, clRed), 16 * 16);

    // Frame and rectangle spanning the width: the top and bottom rows show.
    TBitmap frame(16, 16);
    frame.Canvas().Brush().Color = clRed;
    frame.Canvas().FrameRect(Rect(kMin, 4, kMax, 10));
    EXPECT_EQ(CountOf(frame, clRed), 32);
    EXPECT_EQ(frame.Canvas().Pixels(0, 4), clRed);
    EXPECT_EQ(frame.Canvas().Pixels(15, 9), clRed);

    TBitmap rect(16, 16);
    rect.Canvas().Brush().Color = clRed;
    rect.Canvas().Rectangle(kMin, 4, kMax, 10);
    EXPECT_EQ(CountOf(rect, clBlack), 32);
    EXPECT_EQ(CountOf(rect, clRed), 16 * 4);

    // A wide pen across the range: the same rows as across the surface alone.
    TBitmap wide(16, 16), wideNear(16, 16);
    for (TBitmap* b : {&wide, &wideNear}) {
        b->Canvas().Pen().Width = 3;
        b->Canvas().Brush().Style = TBrushStyle::bsClear;
    }
    wide.Canvas().Rectangle(kMin, 4, kMax, 10);
    wideNear.Canvas().Rectangle(-100, 4, 100, 10);
    EXPECT_GT(CountOf(wide, clBlack), 0);
    EXPECT_EQ(PixelsOf(wide), PixelsOf(wideNear));

    TBitmap line(16, 16), lineNear(16, 16);
    for (TBitmap* b : {&line, &lineNear}) b->Canvas().Pen().Width = 3;
    line.Canvas().MoveTo(kMin, 7);
    line.Canvas().LineTo(kMax, 7);
    lineNear.Canvas().MoveTo(-100, 7);
    lineNear.Canvas().LineTo(100, 7);
    EXPECT_EQ(CountOf(line, clBlack), 16 * 3);
    EXPECT_EQ(PixelsOf(line), PixelsOf(lineNear));

    // A text whose cells start billions of pixels to the left: the ones that
    // reach the surface are drawn where they belong.
    TBitmap text(64, 20), textNear(64, 20);
    std::vector<int> far(200, 1 << 20);
    std::u16string many(200, u'M');
    far.push_back(10);
    far.push_back(10);
    many += u"MM";
    // 200 cells of 2^20 pixels end at 200 * 2^20; the last two cells are
    // then drawn at 4 and 14.
    text.Canvas().TextOutWithAdvances(4 - 200 * (1 << 20), 0, many, far);
    textNear.Canvas().TextOutWithAdvances(4, 0, u"MM", {10, 10});
    EXPECT_GT(CountOf(textNear, clBlack), 0);
    EXPECT_EQ(PixelsOf(text), PixelsOf(textNear));
}

TEST(ExtremeCoordinates, LinesMatchTheWalkInsideTheVisibleArea) {
    // Lines of every slope, in both directions, starting and ending on or off
    // a 40 x 30 surface, with and without a clip rectangle, and a polyline
    // whose pattern runs on from segment to segment: the canvas sets exactly
    // the pixels the walk sets inside the visible area.
    const struct {
        int x0, y0, x1, y1;
    } lines[] = {
        {2, 5, 37, 5},      {37, 5, 2, 5},     {4, 1, 4, 28},      {4, 28, 4, 1},    {0, 0, 29, 29},
        {29, 0, 0, 29},     {1, 1, 38, 11},    {38, 11, 1, 1},     {3, 2, 11, 27},   {11, 27, 3, 2},
        {-500, 7, 900, 22}, {900, 22, -500, 7}, {-77, -300, 31, 400}, {31, 400, -77, -300},
        {-1000, -1000, 1000, 1000}, {-333, 15, 1234, 16}, {17, -999, 18, 999}, {50, 50, 60, 60},
        {-5, 3, 45, 3},     {-8, -3, 100, 40},
    };
    const TRect clips[] = {TRect(), Rect(7, 4, 23, 19), Rect(-100, -100, 5, 5)};
    for (const PenPattern& pp : kPatterns) {
        for (const TRect& clip : clips) {
            for (const auto& l : lines) {
                SCOPED_TRACE(testing::Message() << "style " << static_cast<int>(pp.style) << " clip " << clip.Left
                                                << " line " << l.x0 << "," << l.y0 << " -> " << l.x1 << "," << l.y1);
                TBitmap bmp(40, 30);
                TCanvas& c = bmp.Canvas();
                if (!clip.IsEmpty()) c.SetClipRect(clip);
                c.Pen().Style = pp.style;
                // A short first segment puts the pattern mid-way.
                c.MoveTo(l.x0, l.y0);
                c.LineTo(l.x0, l.y0 + 7);
                c.LineTo(l.x1, l.y1);
                int pos = 0;
                std::set<std::pair<int, int>> want = WalkLine(l.x0, l.y0, l.x0, l.y0 + 7, pp.runs, pos);
                const auto second = WalkLine(l.x0, l.y0 + 7, l.x1, l.y1, pp.runs, pos);
                want.insert(second.begin(), second.end());
                const TRect vis = clip.IsEmpty() ? Rect(0, 0, 40, 30) : IntersectRect(clip, Rect(0, 0, 40, 30));
                std::set<std::pair<int, int>> visible;
                for (const auto& px : want)
                    if (vis.Contains(Point(px.first, px.second))) visible.insert(px);
                ASSERT_EQ(Inked(bmp), visible);
                EXPECT_EQ(c.PenPos(), Point(l.x1, l.y1));
            }
        }
    }
}

TEST(ExtremeCoordinates, LineAcrossTheIntRangeKeepsItsPatternAndEnds) {
    // Billions of steps: drawn in no time, and each visible pixel is on or
    // off by its distance from the start, as the whole walk would set it.
    for (const PenPattern& pp : kPatterns) {
        SCOPED_TRACE(static_cast<int>(pp.style));
        TBitmap bmp(64, 8);
        TCanvas& c = bmp.Canvas();
        c.Pen().Style = pp.style;
        c.MoveTo(kMin, 3);
        c.LineTo(kMax, 3);
        int total = 0, ink = 0;
        for (int n : pp.runs) total += n;
        for (int x = 0; x < 64; ++x) {
            bool on = true;
            if (total > 0) {
                int p = static_cast<int>((int64_t{x} - kMin) % total);
                for (size_t i = 0; i < pp.runs.size(); ++i) {
                    if (p < pp.runs[i]) {
                        on = i % 2 == 0;
                        break;
                    }
                    p -= pp.runs[i];
                }
            }
            ASSERT_EQ(c.Pixels(x, 3), on ? clBlack : clWhite) << x;
            ink += on;
        }
        EXPECT_EQ(CountOf(bmp, clBlack), ink);  // nothing off the line
    }

    // The diagonal through the origin, and a shallow line crossing the
    // surface: one pixel in each column.
    TBitmap diag(16, 16);
    diag.Canvas().MoveTo(kMin, kMin);
    diag.Canvas().LineTo(kMax, kMax);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(diag.Canvas().Pixels(i, i), clBlack);
    EXPECT_EQ(CountOf(diag, clBlack), 16);

    TBitmap shallow(64, 64);
    shallow.Canvas().MoveTo(kMin, 0);
    shallow.Canvas().LineTo(kMax, 64);
    for (int x = 0; x < 64; ++x) {
        int ink = 0;
        for (int y = 0; y < 64; ++y) ink += shallow.Canvas().Pixels(x, y) == clBlack;
        EXPECT_EQ(ink, 1) << x;
    }
    EXPECT_EQ(shallow.Canvas().Pixels(0, 32), clBlack);
}
