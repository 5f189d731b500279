// Writes a bitmap as a PNG file for a person to look at (stored deflate
// blocks, no compression needed).
#pragma once

#include <string>

#include "platform/gfx/Graphics.h"

namespace testpng {

// Writes bmp to path as an 8-bit RGB PNG; false when it cannot be written.
bool SavePng(const platform::TBitmap& bmp, const std::string& path);

}  // namespace testpng
