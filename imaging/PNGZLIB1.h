// Compression streams over zlib: TZCompressionStream deflates what is written
// to it into another stream, TZDecompressionStream inflates another stream as
// it is read. Both keep their 64 KB exchange buffer inside the object, so a
// write or a read allocates nothing, and touch the wrapped stream once per
// full buffer.
#pragma once

#include <zlib.h>

#include <array>
#include <cstdint>
#include <functional>

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace imaging {

class EZLibError : public platform::Exception { using platform::Exception::Exception; };
class EZCompressionError : public EZLibError { using EZLibError::EZLibError; };
class EZDecompressionError : public EZLibError { using EZLibError::EZLibError; };

// Level index given to the compression stream: store, fastest, zlib's
// default, best.
enum class TCompressionLevel { clNone = 0, clFastest = 1, clDefault = 2, clMax = 3 };
// The zlib level of an index: 0, 1, -1, 9.
int ZLibLevel(TCompressionLevel level);
// zlib's text for a result code ("need dictionary" ... "incompatible
// version"); "" for codes outside the table.
const char* ZLibMessage(int code);

class TCustomZStream : public platform::TStream {
public:
    TCustomZStream(const TCustomZStream&) = delete;
    TCustomZStream& operator=(const TCustomZStream&) = delete;

    // Fired each time a buffer is exchanged with the wrapped stream.
    std::function<void(TCustomZStream& sender)> OnProgress;

protected:
    static constexpr size_t kBufferSize = 65536;

    explicit TCustomZStream(platform::TStream& stream);
    void Progress();
    // Puts the wrapped stream back where this stream last left it.
    void RestorePosition();

    platform::TStream& strm_;
    int64_t strmPos_;
    z_stream zstrm_{};
    std::array<uint8_t, kBufferSize> buffer_;
};

// Write-only: deflates into Dest from its position on.
class TZCompressionStream : public TCustomZStream {
public:
    TZCompressionStream(TCompressionLevel level, platform::TStream& dest);
    // Finishes the stream if Finish was not called, without raising: a
    // failure there is lost, so callers that care call Finish.
    ~TZCompressionStream() override;

    int64_t Read(void* buffer, int64_t count) override;  // raises
    int64_t Write(const void* buffer, int64_t count) override;
    // Only Seek(0, soCurrent), which answers the bytes taken in so far.
    int64_t Seek(int64_t offset, platform::TSeekOrigin origin) override;

    // Flushes what deflate holds and writes the stream's end; raises
    // EZCompressionError. Later writes raise.
    void Finish();
    bool Finished() const { return finished_; }

private:
    void FlushBuffer();
    bool finished_ = false;
};

// Read-only: inflates Source from its position on. A read ends early at the
// end of the compressed stream (bytes after it are left alone), when Source
// has no more bytes, or when zlib can make no progress.
class TZDecompressionStream : public TCustomZStream {
public:
    explicit TZDecompressionStream(platform::TStream& source);
    ~TZDecompressionStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;  // raises
    // Seek(0, soBeginning) starts again from Source's start; forward seeks
    // (from the current position, or from the beginning beyond what was
    // read) skip by reading; anything else raises. Answers the bytes
    // produced so far.
    int64_t Seek(int64_t offset, platform::TSeekOrigin origin) override;

    // True once the end of the compressed stream has been read.
    bool StreamEnded() const { return ended_; }

private:
    void Skip(int64_t count);
    bool ended_ = false;
};

}  // namespace imaging
