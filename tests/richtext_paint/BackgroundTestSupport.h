// What the background tests paint onto: a bitmap filled with a colour no
// background uses, so that every pixel left alone shows as such.
#pragma once

#include "platform/gfx/Graphics.h"

namespace backtest {

inline constexpr platform::TColor kUntouched = platform::RGB(1, 2, 3);

// A w x h bitmap filled with kUntouched.
inline platform::TBitmap Untouched(int w, int h) {
    platform::TBitmap b(w, h);
    b.Canvas().Brush().Color = kUntouched;
    b.Canvas().FillRect(platform::Rect(0, 0, w, h));
    return b;
}

}  // namespace backtest
