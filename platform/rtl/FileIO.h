// Writes that never leave a file the user keeps half-written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Classes.h"

namespace platform {

// Replaces the file's contents as a whole: writes a temporary file beside it,
// flushes it to disk and renames it over the target. On failure the old file
// is left as it was, the temporary file is removed and false is returned with
// a reason in *error (when given).
bool AtomicReplaceFile(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// A stream that replaces a file as a whole. It writes, through a buffer, into
// a temporary file of its own (created exclusively) in the target's folder;
// Commit() flushes it, makes it durable, renames it over the target and makes
// the rename durable. Destroyed without a successful Commit() (the writer
// returned false or raised), it removes the temporary file: the target keeps
// its old bytes, or stays absent, and is never half-written.
// The constructor raises EFCreateError when no temporary file can be made;
// writes raise EWriteError. Only writing and asking the position are offered.
class TAtomicFileStream : public TStream {
public:
    static constexpr size_t kBufferSize = 64 * 1024;

    explicit TAtomicFileStream(std::string path);
    ~TAtomicFileStream() override;
    TAtomicFileStream(const TAtomicFileStream&) = delete;
    TAtomicFileStream& operator=(const TAtomicFileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    // Only the position (offset 0 from the current one, or the end).
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return written_ + static_cast<int64_t>(used_); }

    // Puts the written bytes in place of the target; false with a reason
    // (the target untouched, the temporary file removed) on failure. Once
    // committed, further writes raise.
    bool Commit(std::string* error = nullptr);
    bool Committed() const { return committed_; }
    const std::string& FileName() const { return path_; }
    // The temporary file being written ("" once committed or discarded).
    const std::string& TempFileName() const { return tempPath_; }

private:
    void FlushBuffer();
    void Discard();

    std::string path_;
    std::string tempPath_;
    int fd_ = -1;
    std::vector<char> buffer_;
    size_t used_ = 0;
    int64_t written_ = 0;
    bool committed_ = false;
};

// Appends bytes to the file with one write on a file opened in append mode, so
// that lines written by several processes at once never interleave. A missing
// file is created, unless mustExist is set: then the append fails and nothing
// is created (a file that vanished is not brought back without its header).
// False with a reason on failure.
bool AppendToFile(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                  bool mustExist = false);

// Reads a whole file; false with a reason when it cannot be read or is larger
// than maxBytes.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* error = nullptr,
                   size_t maxBytes = static_cast<size_t>(1) << 31);

}  // namespace platform
