/*
 * Draws the profile chart straight onto a canvas. DrawProfile derives two units from the size of
 * the rectangle, clears the canvas, draws the legend, and then paints one row per factor with its
 * segments, mean dot and texts. Horizontal positions go through ChartX, so legend, bars, dots and
 * mean column share one scale. The brush colour is shared state that each coloured shape changes.
 */
#include "workbench/UGrafico.h"

#include <string>

#include "workbench/UPuntuaciones.h"

namespace quorva {

using platform::TCanvas;
using platform::TColor;
using platform::TRect;

TColor BandColor(int band) {
    const int32_t rgb = Band(band).rgb;  // 0xRRGGBB
    return platform::RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

int ChartX(double v, int xu) {
    return static_cast<int>(platform::RoundHalfEven(v * xu)) + 40;
}

void OutlineRect(TCanvas& canvas, const TRect& r) {
    canvas.MoveTo(r.Left, r.Top);
    canvas.LineTo(r.Right, r.Top);
    canvas.LineTo(r.Right, r.Bottom);
    canvas.LineTo(r.Left, r.Bottom);
    canvas.LineTo(r.Left, r.Top);
}

std::string ChartMeanText(double mean, const platform::TFormatSettings& fs) {
    return platform::FormatFixed(mean, 2, fs);
}

namespace {

void SetFont(TCanvas& canvas, int points, platform::TFontStyles style) {
    canvas.Font().SetSize(points);
    canvas.Font().Style = style;
}

}  // namespace

bool DrawProfile(TCanvas& canvas, const TRect& r, const TEstudio& study, bool profileComputed,
                 const platform::TFormatSettings& fs) {
    if (!profileComputed) return false;

    // Whole-pixel units, with remainders dropped: 756 x 494 gives xu = 54 and yu = 24, so the
    // scale runs from X(1) = 94 to X(11) = 634. Only the size of r counts; positions start at the
    // canvas origin.
    const int xu = (r.Right - r.Left) / 14;
    const int yu = (r.Bottom - r.Top) / 20;
    const int n = study.SelectedCount();
    auto X = [xu](double v) { return ChartX(v, xu); };

    // The background takes the brush's current colour, so a segment colour left in the brush would
    // tint the whole next drawing.
    canvas.FillRect(canvas.ClipRect());
    const TColor saved = canvas.Brush().Color;

    // Legend: a frame with one key box and name per band, then "Media".
    OutlineRect(canvas, TRect(X(1.0), yu, X(11.0), 2 * yu));
    for (int b = 1; b <= kBandCount; ++b) {
        const int x0 = X((b - 1) * 2.5 + 1.0);
        const TRect box(x0, yu + 4, x0 + yu - 6, 2 * yu - 2);
        canvas.Brush().Color = BandColor(b);
        canvas.FillRect(box);
        canvas.Brush().Color = saved;
        OutlineRect(canvas, box);
        SetFont(canvas, 8, {});
        canvas.TextOut(x0 + yu - 4, yu + 4, Band(b).name);
    }
    canvas.TextOut(X(11.5), yu + 4, "Media");

    for (int f = 1; f <= kFactorCount; ++f) {
        const TFactor& factor = Factor(f);
        const int top = 2 * f * yu + 10;
        const int bottom = top + yu + 10;
        double acc = 0.0;
        for (int b = 1; b <= kBandCount; ++b) {
            const int32_t count = study.BandCount(f, b);
            // Skipping empty bands also keeps n = 0 out of the division below.
            if (count <= 0 || n <= 0) continue;
            const double len = 10.0 * count / n;
            canvas.Brush().Color = BandColor(b);
            // Both edges are rounded from the running sum, not from the width, so neighbouring
            // segments share an edge. With 10 of 40 answers in the first band, len is 2.5 and the
            // segment runs from 94 to 229.
            canvas.FillRect(TRect(X(1.0 + acc), top, X(1.0 + acc + len), bottom));
            const double start = 1.0 + acc;
            acc += len;
            SetFont(canvas, 9, platform::fsBold);
            canvas.Font().Color = platform::clBlack;
            canvas.TextOut(X(start), top, std::to_string(study.BandPercent(f, b)) + " %");
        }

        // The dot stays on the scale; the written mean is the true one.
        double m = study.Mean(f);
        if (m > factor.Maximum()) m = factor.Maximum();
        // A mean of half the maximum gives X(6) = 364.
        const int cx = X(10.0 * m / factor.Maximum() + 1.0);
        canvas.Brush().Color = kMeanDotColor;
        canvas.Ellipse(cx - 5, top, cx + 5, top + 10);
        canvas.Brush().Color = saved;

        canvas.Font().SetSize(9);
        canvas.Font().Color = platform::clBlack;
        canvas.TextOut(4, top, std::string(factor.name).substr(0, 3));
        canvas.TextOut(X(11.5), top, ChartMeanText(study.Mean(f), fs));
        canvas.Brush().Color = saved;
    }
    return true;
}

}  // namespace quorva
