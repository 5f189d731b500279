// The logo of the instructions window: a JPEG picture compiled into the program.
#pragma once

#include <cstddef>

namespace quorva {

extern const unsigned char kLogoJpeg[];
extern const std::size_t kLogoJpegSize;

}  // namespace quorva
