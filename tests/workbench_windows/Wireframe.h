// Draws a form as its controls lay it out (panels, labels, buttons, lists,
// grids, memos, pictures, menu bar and status bar) on a bitmap, from the
// controls' own properties, so that a person can look at a window's layout
// in a PNG file without a screen.
#pragma once

#include "platform/gfx/Graphics.h"
#include "platform/ui/Forms.h"

namespace wbtest {

// A bitmap of the form's client area with a menu bar strip above it.
platform::TBitmap RenderWireframe(platform::TForm& form);

}  // namespace wbtest
