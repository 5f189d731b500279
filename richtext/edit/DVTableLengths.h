// Table lengths as the table code reads them: widths, heights and borders
// clamped to what a table can hold, cell spacing also below zero, so that
// lengths from files stay in range through 64-bit arithmetic.
#pragma once

#include <algorithm>
#include <cstdint>

#include "richtext/edit/DVTable.h"

namespace richtext::dvtable {

inline constexpr int64_t kLen = kDVTableMaxLength;
inline int64_t Len(int64_t v) { return std::clamp<int64_t>(v, 0, kLen); }
inline int64_t Spacing(int64_t v) { return std::clamp<int64_t>(v, -kLen, kLen); }

}  // namespace richtext::dvtable
