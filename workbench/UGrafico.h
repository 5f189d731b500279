// The profile chart: one bar per factor split into the four risk bands, the
// band shares written on the segments, a dot for the factor's mean on a scale
// from 0 to the factor's maximum and the mean as a number. Drawn on any
// canvas, so that it can be drawn and checked without a window.
#pragma once

#include "platform/gfx/Graphics.h"
#include "platform/rtl/SysUtils.h"
#include "workbench/UEstudio.h"

namespace quorva {

// Size of the chart picture of the main window.
constexpr int kChartWidth = 756;
constexpr int kChartHeight = 494;

// Colours of the chart (0x00BBGGRR).
platform::TColor BandColor(int band);  // band 1..4
constexpr platform::TColor kMeanDotColor = 0x00FF0000;

// Horizontal position of scale value v for the unit xu: v * xu rounded to
// the nearest integer (halves to the even neighbour), plus 40. The scale
// runs from 1 (a share of 0, a mean of 0) to 11 (the whole sample, the
// factor's maximum); 11.5 is the column of the mean texts.
int ChartX(double v, int xu);

// The four sides of r with the canvas's pen, corners included.
void OutlineRect(platform::TCanvas& canvas, const platform::TRect& r);

// The mean as the chart writes it: two decimals, the locale's separator.
std::string ChartMeanText(double mean, const platform::TFormatSettings& fs = platform::DefaultFormatSettings());

// Draws the whole chart of the study on canvas, scaled to r, and returns
// true; does nothing and returns false when no profile is computed. The
// canvas keeps its brush colour and is left with a 9-point black font, bold
// when any segment was drawn. The caller repaints the window that shows it.
bool DrawProfile(platform::TCanvas& canvas, const platform::TRect& r, const TEstudio& study, bool profileComputed,
                 const platform::TFormatSettings& fs = platform::DefaultFormatSettings());

}  // namespace quorva
