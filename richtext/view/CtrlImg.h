// Pictures of window controls, for documents holding controls that are
// printed: each control is drawn as the toolkit shows it on screen.
#pragma once

#include <memory>

#include "platform/gfx/Graphics.h"

namespace platform {
class TControl;
class TDocControl;
}  // namespace platform

namespace richtext {

// A new bitmap of the control's size with the control drawn at 0, 0; nullptr
// when the control has nothing to draw (no size).
std::unique_ptr<platform::TBitmap> DrawControlImage(const platform::TDocControl& control);

// Draws the control with every control inside it onto the canvas with its
// top-left corner at x, y. A control without a size draws nothing.
void DrawControl(const platform::TControl& control, platform::TCanvas& canvas, int x, int y);

}  // namespace richtext
