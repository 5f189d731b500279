// A write buffer in front of another stream, so that writers that emit many
// small pieces make few calls on a file. Reads and seeks other than asking
// the position write the buffer out first.
#pragma once

#include "platform/rtl/Classes.h"

#include <cstdint>
#include <vector>

namespace platform {

class TBufferedWriteStream : public TStream {
public:
    static constexpr int64_t kDefaultBufferSize = 64 * 1024;

    explicit TBufferedWriteStream(TStream& target, int64_t bufferSize = kDefaultBufferSize);
    // Writes out what is left; a failure here is swallowed, so callers that
    // care call Flush() themselves before the stream goes.
    ~TBufferedWriteStream() override;
    TBufferedWriteStream(const TBufferedWriteStream&) = delete;
    TBufferedWriteStream& operator=(const TBufferedWriteStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    void SetSize(int64_t newSize) override;

    // Hands the buffered bytes to the target; raises what the target raises.
    void Flush();
    TStream& Target() { return target_; }

private:
    TStream& target_;
    std::vector<uint8_t> buffer_;
    size_t used_ = 0;
};

// Runs write(stream) over a write buffer in front of stream (or over stream
// itself when it is a buffer already, as in nested writes) and flushes the
// buffer before returning or passing on what write raised.
template <class F>
bool WriteThroughBuffer(TStream& stream, F&& write) {
    if (auto* buffered = dynamic_cast<TBufferedWriteStream*>(&stream)) return write(*buffered);
    TBufferedWriteStream buffer(stream);
    bool result = false;
    try {
        result = write(buffer);
    } catch (...) {
        try {
            buffer.Flush();
        } catch (...) {
        }
        throw;
    }
    buffer.Flush();
    return result;
}

}  // namespace platform
