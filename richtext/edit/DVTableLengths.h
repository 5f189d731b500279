// Table lengths as the table code reads them: widths, heights and borders
// clamped to what a table can hold, cell spacing also below zero, so that
// lengths from files stay in range through 64-bit arithmetic.
#pragma once

#include <algorithm>
#include <cstdint>

#include "richtext/edit/DVTable.h"
#include "richtext/model/DVFuncs.h"

namespace richtext::dvtable {

inline constexpr int64_t kLen = kDVTableMaxLength;
inline int64_t Len(int64_t v) { return std::clamp<int64_t>(v, 0, kLen); }
inline int64_t Spacing(int64_t v) { return std::clamp<int64_t>(v, -kLen, kLen); }
// A length (of the ranges above) on the device r, horizontally and
// vertically; r nullptr: the screen, unscaled.
inline int64_t DeviceX(int64_t v, const TDVResolutionInfo* r) {
    return r != nullptr ? ScreenToDeviceX(static_cast<int32_t>(std::clamp<int64_t>(v, -2 * kLen, 2 * kLen)), *r) : v;
}
inline int64_t DeviceY(int64_t v, const TDVResolutionInfo* r) {
    return r != nullptr ? ScreenToDeviceY(static_cast<int32_t>(std::clamp<int64_t>(v, -2 * kLen, 2 * kLen)), *r) : v;
}

}  // namespace richtext::dvtable
