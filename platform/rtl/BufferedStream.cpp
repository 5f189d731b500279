/*
 * Gathers small writes in one block and passes them to the target together when the next piece no
 * longer fits. Reads, size changes and real seeks empty the block first, so the target sees
 * operations in the order they were issued.
 */
#include "platform/rtl/BufferedStream.h"

#include <algorithm>
#include <cstring>

namespace platform {

TBufferedWriteStream::TBufferedWriteStream(TStream& target, int64_t bufferSize)
    : target_(target), buffer_(static_cast<size_t>(std::max<int64_t>(bufferSize, 1))) {}

TBufferedWriteStream::~TBufferedWriteStream() {
    try {
        Flush();
    } catch (...) {
    }
}

void TBufferedWriteStream::Flush() {
    if (used_ == 0) return;
    const size_t n = used_;
    used_ = 0;  // a target that raises does not get the same bytes again
    target_.WriteBuffer(buffer_.data(), static_cast<int64_t>(n));
}

int64_t TBufferedWriteStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    const auto n = static_cast<size_t>(count);
    // A piece as large as the whole block bypasses it, after a flush that keeps earlier bytes
    // ahead of it.
    if (n >= buffer_.size()) {
        Flush();
        target_.WriteBuffer(buffer, count);
        return count;
    }
    if (used_ + n > buffer_.size()) Flush();
    std::memcpy(buffer_.data() + used_, buffer, n);
    used_ += n;
    return count;
}

int64_t TBufferedWriteStream::Read(void* buffer, int64_t count) {
    Flush();
    return target_.Read(buffer, count);
}

int64_t TBufferedWriteStream::Seek(int64_t offset, TSeekOrigin origin) {
    // Asking the position needs no flush: with the target at 100 and 5 bytes pending, the answer
    // is 105.
    if (offset == 0 && origin == TSeekOrigin::soCurrent)
        return target_.Seek(0, TSeekOrigin::soCurrent) + static_cast<int64_t>(used_);
    Flush();
    return target_.Seek(offset, origin);
}

int64_t TBufferedWriteStream::Size() {
    Flush();
    return target_.Size();
}

void TBufferedWriteStream::SetSize(int64_t newSize) {
    Flush();
    target_.SetSize(newSize);
}

}  // namespace platform
