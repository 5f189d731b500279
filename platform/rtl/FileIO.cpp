/*
 * Replaces files so that the target path holds either the old contents or the new ones, and also
 * appends to files and reads them whole. Both ways of replacing fill a temporary file beside the
 * target, give it the target's permissions, sync and close it, rename it over the target and then
 * sync the folder. The order matters: renaming before the sync could leave an incomplete target
 * after a crash. The stream class keeps its descriptor, buffer and temporary name until Commit or
 * Discard releases them.
 */
#include "platform/rtl/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace platform {

namespace {

// The error number is a parameter because cleaning up before the call, or building the message,
// could change errno.
void SetError(std::string* error, const std::string& what, const std::string& path, int err) {
    if (error) *error = what + " " + path + ": " + std::strerror(err);
}

// Writes every byte, retrying after interruptions and short writes.
bool WriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        // Only an interruption is retried. After another error some of the bytes may already be in
        // the file, so callers must treat its contents as incomplete.
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write may take fewer bytes than asked: if 4 of 10 are taken, p moves on by 4 and left
        // becomes 6.
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// "a/b.ini" gives "a", "b.ini" gives "." and "/b.ini" gives "/"; without the case for slash 0 the
// root would come out as an empty path, which cannot be opened.
std::string DirectoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The permissions of the file being replaced, or the usual ones for a new file.
void TakeTargetMode(int fd, const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        ::fchmod(fd, st.st_mode & 07777);
    } else {
        // The mask can only be read by setting it, so the old one is put back at once. A mask of
        // 022 gives a new file mode 0644, where the temporary file started with 0600.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
}

// Makes a rename in the folder durable.
void SyncDirectoryOf(const std::string& path) {
    const int dirFd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened or synced is not reported, since the rename has already taken
    // place.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// TAtomicFileStream

TAtomicFileStream::TAtomicFileStream(std::string path) : path_(std::move(path)), buffer_(kBufferSize) {
    // Beside the target, so that the rename stays on one file system.
    std::string tmpl = path_ + ".tmpXXXXXX";
    // mkostemp writes its chosen characters over the six X's, so it needs a writable array ending
    // in a zero byte.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
        const int err = errno;
        throw EFCreateError("No se puede crear un archivo temporal para " + path_ + ": " + std::strerror(err));
    }
    tempPath_ = name.data();
    TakeTargetMode(fd_, path_);
}

// After a successful Commit both fd_ and tempPath_ are already reset, so nothing is removed here.
TAtomicFileStream::~TAtomicFileStream() { Discard(); }

// May run repeatedly, also from a Commit that got halfway: the descriptor and the temporary file
// are released only while their fields still hold them, and each field is reset straight after.
void TAtomicFileStream::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
    used_ = 0;
}

// Moves the count of the buffered bytes from used_ to written_ once they are in the temporary
// file, so Size() is the same before and after.
void TAtomicFileStream::FlushBuffer() {
    if (used_ == 0) return;
    const size_t n = used_;
    used_ = 0;
    if (fd_ < 0 || !WriteAll(fd_, std::string_view(buffer_.data(), n))) {
        const int err = fd_ < 0 ? EBADF : errno;
        throw EWriteError("No se puede escribir " + path_ + ": " + std::strerror(err));
    }
    written_ += static_cast<int64_t>(n);
}

int64_t TAtomicFileStream::Read(void*, int64_t) { return 0; }

int64_t TAtomicFileStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    if (fd_ < 0) throw EWriteError("No se puede escribir " + path_ + ": " + std::strerror(EBADF));
    const auto n = static_cast<size_t>(count);
    // With 60000 bytes buffered, a block of 10000 would pass 65536, so the buffer is emptied first
    // and the block is then copied into it.
    if (used_ + n > buffer_.size()) FlushBuffer();
    // A block as large as the buffer goes straight to the file. The buffer is empty by now,
    // because such a block together with even one waiting byte exceeds the capacity, so the bytes
    // stay in order.
    if (n >= buffer_.size()) {
        if (!WriteAll(fd_, std::string_view(static_cast<const char*>(buffer), n))) {
            const int err = errno;
            throw EWriteError("No se puede escribir " + path_ + ": " + std::strerror(err));
        }
        written_ += count;
        return count;
    }
    std::memcpy(buffer_.data() + used_, buffer, n);
    used_ += n;
    return count;
}

int64_t TAtomicFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    // Writing only moves forward, so the current position and the end are both Size().
    if (offset == 0 && (origin == TSeekOrigin::soCurrent || origin == TSeekOrigin::soEnd)) return Size();
    throw EStreamError("Operación no admitida en " + path_);
}

bool TAtomicFileStream::Commit(std::string* error) {
    // A repeated call after success does nothing, while one after a failed Commit finds fd_ at -1
    // and reports EBADF.
    if (committed_) return true;
    if (fd_ < 0) {
        SetError(error, "No se puede escribir", path_, EBADF);
        return false;
    }
    if (used_ > 0) {
        if (!WriteAll(fd_, std::string_view(buffer_.data(), used_))) {
            // Copied before Discard, whose close and unlink can overwrite errno.
            const int err = errno;
            Discard();
            SetError(error, "No se puede escribir", path_, err);
            return false;
        }
        written_ += static_cast<int64_t>(used_);
        used_ = 0;
    }
    // Both results are collected before either is judged, so the descriptor is closed even when
    // the sync fails, and the rename happens only when both succeeded.
    const bool synced = ::fsync(fd_) == 0;
    const int syncErr = errno;
    const bool closed = ::close(fd_) == 0;
    const int closeErr = errno;
    // The number must not be closed a second time by Discard, since the system may already have
    // given it to another open file.
    fd_ = -1;
    if (!synced || !closed) {
        Discard();
        SetError(error, "No se puede escribir", path_, synced ? closeErr : syncErr);
        return false;
    }
    if (::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        const int err = errno;
        Discard();
        SetError(error, "No se puede reemplazar", path_, err);
        return false;
    }
    // The temporary name is gone after the rename; clearing it keeps the destructor from unlinking
    // that path.
    tempPath_.clear();
    committed_ = true;
    SyncDirectoryOf(path_);
    return true;
}

bool AtomicReplaceFile(const std::string& path, std::string_view bytes, std::string* error) {
    // The temporary file lies in the target's folder, so that the rename stays
    // on one file system and is atomic.
    std::string tmpl = path + ".tmpXXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        SetError(error, "No se puede crear un archivo temporal para", path, errno);
        return false;
    }
    TakeTargetMode(fd, path);
    // The sync is skipped when writing fails, so errno still belongs to the step that failed.
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const int writeErr = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(name.data());
        SetError(error, "No se puede escribir", path, written ? errno : writeErr);
        return false;
    }
    if (::rename(name.data(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(name.data());
        SetError(error, "No se puede reemplazar", path, err);
        return false;
    }
    SyncDirectoryOf(path);
    return true;
}

bool AppendToFile(const std::string& path, std::string_view bytes, std::string* error, bool mustExist) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | (mustExist ? 0 : O_CREAT), 0666);
    if (fd < 0) {
        SetError(error, "No se puede abrir", path, errno);
        return false;
    }
    // One write call: with O_APPEND the kernel places the whole block at the
    // end of the file, so blocks from several processes never interleave.
    bool ok = true;
    int err = 0;
    for (;;) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            err = errno;
        } else if (static_cast<size_t>(n) != bytes.size()) {
            // A short write (disk full): finish it, the file is ours alone for now.
            ok = WriteAll(fd, bytes.substr(static_cast<size_t>(n)));
            err = errno;
        }
        break;
    }
    // A failing close is reported only when the writing went well; otherwise the earlier error is
    // kept.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) SetError(error, "No se puede escribir", path, err);
    return ok;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* error, size_t maxBytes) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetError(error, "No se puede abrir", path, errno);
        return false;
    }
    struct stat st {};
    // Opening a folder for reading succeeds, so it has to be turned away here.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        SetError(error, "No se puede leer", path, EISDIR);
        return false;
    }
    // The size only helps to reserve memory: st stays zero when fstat fails, and a size above
    // maxBytes reserves nothing.
    if (st.st_size > 0 && static_cast<uint64_t>(st.st_size) <= maxBytes)
        bytes.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            SetError(error, "No se puede leer", path, err);
            return false;
        }
        if (n == 0) break;
        // The limit is checked against the bytes really read, because a file can grow meanwhile or
        // report size 0.
        if (bytes.size() + static_cast<size_t>(n) > maxBytes) {
            ::close(fd);
            bytes.clear();
            SetError(error, "Archivo demasiado grande:", path, EFBIG);
            return false;
        }
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

}  // namespace platform
