#include "richtext/model/DVWordPaint.h"

#include <vector>

#include "richtext/model/DVStyle.h"

namespace richtext {

void TDVWordPainter::Paint(platform::TCanvas&, const platform::TRect&, const TDVStyle&, const TDVDrawLineInfo*) {}

void TDVWordMisspellPainter::Paint(platform::TCanvas& canvas, const platform::TRect& rect, const TDVStyle& style,
                                   const TDVDrawLineInfo*) {
    std::vector<platform::TPoint> points;
    bool up = true;
    for (int x = rect.Left; x < rect.Right && static_cast<int>(points.size()) < kMaxPoints; x += 2) {
        points.emplace_back(x, up ? rect.Bottom - 2 : rect.Bottom);
        up = !up;
    }
    if (points.size() < 2) return;
    points.back().X = rect.Right;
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
