/*
 * Takes counted runs of bytes from a cursor as a copy, a view, a string or a sub-cursor, moving on
 * only after the bounds check passes.
 */
#include "platform/rtl/ByteCursor.h"

namespace platform {

bool TByteCursor::ReadBytes(void* out, size_t count) {
    if (!Has(count)) return false;
    if (count > 0) std::memcpy(out, data_ + pos_, count);
    pos_ += count;
    return true;
}

bool TByteCursor::ReadSpan(size_t count, std::span<const uint8_t>& out) {
    if (!Has(count)) return false;
    // The view borrows the cursor's bytes and must not outlive them.
    out = {data_ + pos_, count};
    pos_ += count;
    return true;
}

bool TByteCursor::ReadString(size_t count, std::string& out) {
    if (!Has(count)) return false;
    out.assign(reinterpret_cast<const char*>(data_ + pos_), count);
    pos_ += count;
    return true;
}

bool TByteCursor::Sub(size_t count, TByteCursor& sub) {
    if (!Has(count)) return false;
    sub = TByteCursor(data_ + pos_, count);
    pos_ += count;
    return true;
}

}  // namespace platform
