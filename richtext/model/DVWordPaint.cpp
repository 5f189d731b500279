#include "richtext/model/DVWordPaint.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "richtext/model/DVStyle.h"

namespace richtext {

void TDVWordPainter::Paint(platform::TCanvas&, const platform::TRect&, const TDVStyle&, const TDVDrawLineInfo*) {}

void TDVWordMisspellPainter::Paint(platform::TCanvas& canvas, const platform::TRect& rect, const TDVStyle& style,
                                   const TDVDrawLineInfo*) {
    // The wave's points lie two pixels apart from the left edge, up and down
    // by turns, at most kMaxPoints of them, the last moved to the right edge.
    // Only the points around the visible part are made, the first of them
    // found by arithmetic: a word laid out far wider than the screen costs
    // what shows.
    const int64_t left = rect.Left, right = rect.Right;
    const int64_t count = std::min<int64_t>(kMaxPoints, (right - left + 1) / 2);
    if (count < 2) return;
    const platform::TRect vis = canvas.VisibleRect();
    if (vis.IsEmpty()) return;
    const int64_t first = std::clamp<int64_t>((int64_t{vis.Left} - left) / 2 - 2, 0, count - 2);
    const int64_t last = std::clamp<int64_t>((int64_t{vis.Right} - left) / 2 + 2, 0, count - 1);
    if (last <= first) return;
    const int low = rect.Bottom, high = platform::SaturateInt(int64_t{rect.Bottom} - 2);
    std::vector<platform::TPoint> points;
    points.reserve(static_cast<size_t>(last - first + 1));
    for (int64_t i = first; i <= last; ++i)
        points.emplace_back(static_cast<int>(i == count - 1 ? right : left + 2 * i), i % 2 == 0 ? high : low);
    platform::TPen& pen = canvas.Pen();
    const platform::TPen saved = pen;
    pen.Color = style.LiveSpellingColor;
    pen.Width = 1;
    pen.Style = platform::TPenStyle::psSolid;
    canvas.Polyline(points);
    pen.Style = saved.Style;
    pen.Width = saved.Width;
    pen.Color = saved.Color;
}

}  // namespace richtext
