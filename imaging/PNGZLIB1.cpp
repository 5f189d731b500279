// Compression streams over zlib.
#include "imaging/PNGZLIB1.h"

#include <algorithm>
#include <climits>

namespace imaging {

namespace {

// Wraps zlib's deflate and inflate as streams over another stream, one class for writing and one
// for reading. Written bytes pass through deflate into the object's buffer, which goes to the
// wrapped stream when it is full; reads refill that buffer from the wrapped stream and inflate
// straight into the caller's memory. The base class remembers where the wrapped stream was left: a
// read or write first goes back there, and a buffer exchange records the new place, so other code
// may move the wrapped stream between calls. Compressed output is complete only after Finish,
// which the destructor runs if nobody else did.
constexpr const char* kInvalidOperation = "Invalid ZStream operation!";

// zlib's texts, indexed by 2 minus the result code.
constexpr const char* kZLibMessages[] = {"need dictionary", "stream end", "",
                                         "file error",      "stream error", "data error",
                                         "insufficient memory", "buffer error", "incompatible version"};

// Negative codes are zlib's errors and raise the exception type the caller names. Z_OK,
// Z_STREAM_END and Z_NEED_DICT are zero or above and are handed back for the caller to tell apart.
template <class E>
int Check(int code) {
    if (code < 0) throw E(ZLibMessage(code));
    return code;
}

// zlib counts in unsigned int: one call gets at most this much.
constexpr int64_t kMaxPiece = INT_MAX;

}  // namespace

int ZLibLevel(TCompressionLevel level) {
    switch (level) {
    case TCompressionLevel::clNone: return 0;
    case TCompressionLevel::clFastest: return 1;
    // -1 is zlib's Z_DEFAULT_COMPRESSION, which leaves the choice of level to the library.
    case TCompressionLevel::clDefault: return -1;
    case TCompressionLevel::clMax: return 9;
    }
    // Reached only by a value outside the enum, which gets zlib's default as well.
    return -1;
}

// The table runs from code 2 down to -6: code 2 gives index 0, "need dictionary", and code -3
// gives index 5, "data error".
const char* ZLibMessage(int code) {
    const int index = 2 - code;
    if (index < 0 || index >= static_cast<int>(std::size(kZLibMessages))) return "";
    return kZLibMessages[index];
}

// ---------------------------------------------------------------------------
// TCustomZStream

TCustomZStream::TCustomZStream(platform::TStream& stream) : strm_(stream), strmPos_(stream.Position()) {}

void TCustomZStream::Progress() {
    if (OnProgress) OnProgress(*this);
}

void TCustomZStream::RestorePosition() {
    // The comparison spares a seek when nobody has moved the wrapped stream.
    if (strm_.Position() != strmPos_) strm_.SetPosition(strmPos_);
}

// ---------------------------------------------------------------------------
// TZCompressionStream

TZCompressionStream::TZCompressionStream(TCompressionLevel level, platform::TStream& dest) : TCustomZStream(dest) {
    zstrm_.next_out = buffer_.data();
    // The whole buffer must be on offer before the first deflate, which could make no progress
    // without output space.
    zstrm_.avail_out = kBufferSize;
    Check<EZCompressionError>(deflateInit(&zstrm_, ZLibLevel(level)));
}

TZCompressionStream::~TZCompressionStream() {
    if (!finished_) {
        try {
            Finish();
        } catch (...) {
            // A destructor must not raise; Finish is the way to hear of it.
        }
    }
    // Frees zlib's state, so it has to come after Finish, which still deflates through it.
    deflateEnd(&zstrm_);
}

void TZCompressionStream::FlushBuffer() {
    // Writes the filled part only: with 65000 bytes still available, 536 go out. The pointers are
    // reset after the write, so bytes are not given up before the wrapped stream has taken them.
    strm_.WriteBuffer(buffer_.data(), static_cast<int64_t>(kBufferSize - zstrm_.avail_out));
    zstrm_.next_out = buffer_.data();
    zstrm_.avail_out = kBufferSize;
    strmPos_ = strm_.Position();
    Progress();
}

int64_t TZCompressionStream::Read(void*, int64_t) { throw EZCompressionError(kInvalidOperation); }

int64_t TZCompressionStream::Write(const void* buffer, int64_t count) {
    // Tested before the count, so that even an empty write raises once the stream is finished.
    if (finished_) throw EZCompressionError(kInvalidOperation);
    if (count <= 0) return 0;
    RestorePosition();
    const auto* in = static_cast<const uint8_t*>(buffer);
    int64_t left = count;
    while (left > 0) {
        // avail_in is an unsigned int, so a long buffer is handed over in parts: 3,000,000,000
        // bytes go as 2,147,483,647 and then 852,516,353.
        const int64_t piece = std::min(left, kMaxPiece);
        zstrm_.next_in = const_cast<Bytef*>(in);
        zstrm_.avail_in = static_cast<uInt>(piece);
        while (zstrm_.avail_in > 0) {
            Check<EZCompressionError>(deflate(&zstrm_, Z_NO_FLUSH));
            // A full buffer is emptied at once, because a further deflate without output space
            // would return Z_BUF_ERROR, which Check raises.
            if (zstrm_.avail_out == 0) FlushBuffer();
        }
        in += piece;
        left -= piece;
    }
    // The caller's buffer is used up here and may be gone by the next call, so no pointer to it is
    // kept.
    zstrm_.next_in = nullptr;
    return count;
}

int64_t TZCompressionStream::Seek(int64_t offset, platform::TSeekOrigin origin) {
    if (offset == 0 && origin == platform::TSeekOrigin::soCurrent) return static_cast<int64_t>(zstrm_.total_in);
    throw EZCompressionError(kInvalidOperation);
}

void TZCompressionStream::Finish() {
    if (finished_) return;
    RestorePosition();
    zstrm_.next_in = nullptr;
    zstrm_.avail_in = 0;
    for (;;) {
        // Z_FINISH has to be repeated until Z_STREAM_END: zlib may hold more pending output than
        // the buffer takes in one go.
        const int code = Check<EZCompressionError>(deflate(&zstrm_, Z_FINISH));
        if (code == Z_STREAM_END) break;
        if (zstrm_.avail_out == 0) FlushBuffer();
        else if (code == Z_BUF_ERROR) throw EZCompressionError(ZLibMessage(Z_BUF_ERROR));
    }
    // avail_out equals kBufferSize only when nothing is waiting, so a buffer that was just emptied
    // is not written again.
    if (zstrm_.avail_out < kBufferSize) FlushBuffer();
    // Set last, so that a failure above leaves the stream unfinished and the destructor tries
    // again.
    finished_ = true;
}

// ---------------------------------------------------------------------------
// TZDecompressionStream

TZDecompressionStream::TZDecompressionStream(platform::TStream& source) : TCustomZStream(source) {
    zstrm_.next_in = buffer_.data();
    // Claiming no input makes the first Read fetch from the source.
    zstrm_.avail_in = 0;
    Check<EZDecompressionError>(inflateInit(&zstrm_));
}

TZDecompressionStream::~TZDecompressionStream() { inflateEnd(&zstrm_); }

int64_t TZDecompressionStream::Read(void* buffer, int64_t count) {
    if (count <= 0 || ended_) return 0;
    RestorePosition();
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t produced = 0;
    while (produced < count && !ended_) {
        if (zstrm_.avail_in == 0) {
            const int64_t got = strm_.Read(buffer_.data(), kBufferSize);
            // A source that runs dry ends the read short without raising; the caller sees a
            // smaller count while StreamEnded stays false.
            if (got <= 0) break;
            zstrm_.next_in = buffer_.data();
            zstrm_.avail_in = static_cast<uInt>(got);
            strmPos_ = strm_.Position();
            Progress();
        }
        const uInt room = static_cast<uInt>(std::min(count - produced, kMaxPiece));
        zstrm_.next_out = out + produced;
        zstrm_.avail_out = room;
        // Remembered to notice a call that neither took input nor made output, which would
        // otherwise repeat for ever.
        const uInt inBefore = zstrm_.avail_in;
        const int code = inflate(&zstrm_, Z_NO_FLUSH);
        const uInt made = room - zstrm_.avail_out;
        // Counted before the result code is looked at, since the call that returns Z_STREAM_END
        // may also deliver the last bytes.
        produced += made;
        if (code == Z_STREAM_END) {
            ended_ = true;
        } else if (code == Z_NEED_DICT) {
            // Z_NEED_DICT is positive, so Check would let it pass; with no way to supply a
            // dictionary here, the data cannot be read on.
            throw EZDecompressionError(ZLibMessage(Z_NEED_DICT));
        } else if (code == Z_BUF_ERROR && made == 0 && zstrm_.avail_in == inBefore) {
            break;  // nothing more can come out of what there is
        } else {
            Check<EZDecompressionError>(code);
            if (made == 0 && zstrm_.avail_in == inBefore) break;
        }
    }
    zstrm_.next_out = nullptr;
    zstrm_.avail_out = 0;
    return produced;
}

int64_t TZDecompressionStream::Write(const void*, int64_t) { throw EZDecompressionError(kInvalidOperation); }

void TZDecompressionStream::Skip(int64_t count) {
    uint8_t piece[4096];
    while (count > 0) {
        // Reads into a scratch piece and drops it: skipping 10000 bytes takes reads of 4096, 4096
        // and 1808.
        const int64_t want = std::min<int64_t>(count, sizeof piece);
        const int64_t got = Read(piece, want);
        if (got <= 0) break;
        count -= got;
    }
}

int64_t TZDecompressionStream::Seek(int64_t offset, platform::TSeekOrigin origin) {
    const int64_t total = static_cast<int64_t>(zstrm_.total_out);
    if (offset == 0 && origin == platform::TSeekOrigin::soBeginning) {
        Check<EZDecompressionError>(inflateReset(&zstrm_));
        zstrm_.next_in = buffer_.data();
        zstrm_.avail_in = 0;
        ended_ = false;
        // Goes to position 0 of the source, not to where the source stood when this stream was
        // made.
        strm_.SetPosition(0);
        strmPos_ = 0;
    } else if (origin == platform::TSeekOrigin::soCurrent && offset >= 0) {
        Skip(offset);
    } else if (origin == platform::TSeekOrigin::soBeginning && offset > total) {
        // After 100 bytes produced, Seek(250, soBeginning) skips the 150 in between.
        Skip(offset - total);
    } else if (!(origin == platform::TSeekOrigin::soBeginning && offset == total)) {
        throw EZDecompressionError(kInvalidOperation);
    }
    // The real position is answered, which falls short of the one asked for if the data ended
    // while skipping.
    return static_cast<int64_t>(zstrm_.total_out);
}

}  // namespace imaging
