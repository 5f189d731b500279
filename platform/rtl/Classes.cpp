/*
 * Implements byte streams over memory and POSIX files, and a list of text lines that loads from
 * and saves to them. Read and Write may transfer less than asked and report the count; ReadBuffer
 * and WriteBuffer turn a shortfall into an exception, and copying, loading and saving build on
 * them. Both stream kinds keep a current position that transfers advance and Seek moves, while
 * whole-file loads and saves of memory streams and lists go through the FileIO helpers, whose
 * error text becomes the exception message.
 */
#include "platform/rtl/Classes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/rtl/FileIO.h"

namespace platform {

// ---------------------------------------------------------------- TStream

int64_t TStream::Size() {
    // The size is found by moving to the end, so the old position is noted first and put back
    // afterwards.
    const int64_t pos = Seek(0, TSeekOrigin::soCurrent);
    const int64_t end = Seek(0, TSeekOrigin::soEnd);
    Seek(pos, TSeekOrigin::soBeginning);
    return end;
}

void TStream::SetSize(int64_t) { throw EStreamError("El flujo no admite cambiar su tamaño"); }

int64_t TStream::Remaining() {
    // A position past the end would give a negative difference, which is reported as 0.
    const int64_t left = Size() - Position();
    return left > 0 ? left : 0;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
    if (count < 0) throw EReadError("Lectura de tamaño negativo");
    if (count > 0 && Read(buffer, count) != count) throw EReadError("Error de lectura del flujo");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count < 0) throw EWriteError("Escritura de tamaño negativo");
    if (count > 0 && Write(buffer, count) != count) throw EWriteError("Error de escritura del flujo");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    // A count of 0 means the whole source from its beginning; any other count copies from where
    // the source stands.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    if (count < 0) throw EReadError("Copia de tamaño negativo");
    // Chunks are at most 65536 bytes: a count of 150000 goes as 65536, 65536 and 18928. If the
    // source ends early, ReadBuffer raises, and the chunks already written stay in this stream.
    std::vector<char> buf(static_cast<size_t>(std::min<int64_t>(count, 1 << 16)));
    int64_t done = 0;
    while (done < count) {
        const int64_t n = std::min<int64_t>(count - done, static_cast<int64_t>(buf.size()));
        source.ReadBuffer(buf.data(), n);
        WriteBuffer(buf.data(), n);
        done += n;
    }
    return done;
}

// ---------------------------------------------------------- TMemoryStream

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    if (count <= 0 || pos_ >= Size()) return 0;
    const int64_t n = std::min(count, Size() - pos_);
    std::memcpy(buffer, data_.data() + pos_, static_cast<size_t>(n));
    pos_ += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    // Tested by subtraction, because pos_ + count could itself overflow; Seek can place pos_ far
    // beyond the data.
    if (pos_ > std::numeric_limits<int64_t>::max() - count) throw EWriteError("Flujo demasiado grande");
    const int64_t end = pos_ + count;
    if (end > Size()) SetSize(end);  // zero-fills any gap past the old end
    std::memcpy(data_.data() + pos_, buffer, static_cast<size_t>(count));
    pos_ = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = 0;
    switch (origin) {
        case TSeekOrigin::soBeginning: base = 0; break;
        case TSeekOrigin::soCurrent: base = pos_; break;
        case TSeekOrigin::soEnd: base = Size(); break;
    }
    // The base is never negative, so only a positive offset can overflow. Positions past the end
    // are accepted: a read there returns 0, and a write extends the data.
    if ((offset > 0 && base > std::numeric_limits<int64_t>::max() - offset) || base + offset < 0)
        throw EStreamError("Posición de flujo no válida");
    pos_ = base + offset;
    return pos_;
}

void TMemoryStream::SetSize(int64_t newSize) {
    if (newSize < 0) throw EStreamError("Tamaño de flujo negativo");
    if (static_cast<uint64_t>(newSize) > data_.max_size()) throw EStreamError("Flujo demasiado grande");
    data_.resize(static_cast<size_t>(newSize), 0);
    // Shrinking pulls the position back to the new end; growing leaves it alone.
    if (pos_ > newSize) pos_ = newSize;
}

void TMemoryStream::LoadFromStream(TStream& source) {
    // The source is read whole, whatever its position was. The contents are resized before the
    // read, so a read that raises does not leave the old data intact.
    source.SetPosition(0);
    const int64_t n = source.Size();
    SetSize(n);
    pos_ = 0;
    source.ReadBuffer(data_.data(), n);
}

void TMemoryStream::LoadFromFile(const std::string& path) {
    std::string bytes, error;
    // The bytes arrive in a local string first, so a failed read leaves the stream as it was.
    if (!ReadWholeFile(path, bytes, &error)) throw EFOpenError(error);
    data_.assign(bytes.begin(), bytes.end());
    pos_ = 0;
}

void TMemoryStream::SaveToStream(TStream& target) const {
    // Writes everything from the first byte, regardless of pos_, to wherever the target stands.
    target.WriteBuffer(data_.data(), static_cast<int64_t>(data_.size()));
}

void TMemoryStream::SaveToFile(const std::string& path) const {
    std::string error;
    if (!AtomicReplaceFile(path, std::string_view(reinterpret_cast<const char*>(data_.data()), data_.size()), &error))
        throw EFCreateError(error);
}

// ------------------------------------------------------------ TFileStream

TFileStream::TFileStream(const std::string& path, TFileMode mode) : path_(path) {
    int flags = O_CLOEXEC;
    switch (mode) {
        case TFileMode::fmOpenRead: flags |= O_RDONLY; break;
        case TFileMode::fmOpenReadWrite: flags |= O_RDWR; break;
        // Creating empties an existing file and also allows reading back what was written.
        case TFileMode::fmCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    fd_ = ::open(path.c_str(), flags, 0666);
    if (fd_ < 0) {
        // The error text is taken at once, since building the message could change errno.
        const std::string why = std::strerror(errno);
        if (mode == TFileMode::fmCreate) throw EFCreateError("No se puede crear el archivo " + path + ": " + why);
        throw EFOpenError("No se puede abrir el archivo " + path + ": " + why);
    }
}

TFileStream::~TFileStream() {
    if (fd_ >= 0) ::close(fd_);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
    int64_t done = 0;
    auto* p = static_cast<char*>(buffer);
    while (done < count) {
        // One call may return fewer bytes than asked, so the loop goes on until count is reached.
        // Each request is capped at 1 GiB; 3 GiB takes at least three calls.
        const ssize_t n = ::read(fd_, p + done, static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30)));
        if (n < 0 && errno == EINTR) continue;
        // End of file and real errors both stop here, and the caller sees only a short count.
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    int64_t done = 0;
    const auto* p = static_cast<const char*>(buffer);
    while (done < count) {
        const ssize_t n = ::write(fd_, p + done, static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30)));
        // A signal that interrupts the call before any byte moves is no failure; the same piece is
        // tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    int whence = SEEK_SET;
    if (origin == TSeekOrigin::soCurrent) whence = SEEK_CUR;
    if (origin == TSeekOrigin::soEnd) whence = SEEK_END;
    const off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (r < 0) throw EStreamError("Posición de archivo no válida: " + path_);
    return r;
}

void TFileStream::SetSize(int64_t newSize) {
    // ftruncate does not move the file position, so after shrinking it may lie past the end,
    // unlike in TMemoryStream.
    if (newSize < 0 || ::ftruncate(fd_, static_cast<off_t>(newSize)) != 0)
        throw EStreamError("No se puede cambiar el tamaño de " + path_);
}

// ------------------------------------------------------------ TStringList

std::vector<std::string> SplitLines(std::string_view text) {
    // CR, LF and CR LF each end a line: "a\r\nb\n\nc" gives "a", "b", "" and "c".
    std::vector<std::string> lines;
    size_t start = 0;
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            // Steps onto the LF of a pair, so that it does not produce an extra empty line.
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    // Text after the last break is a line of its own; after a final break nothing is left, so
    // "a\n" gives one line.
    if (start < n) lines.emplace_back(text.substr(start));
    return lines;
}

void TStringList::Insert(int index, std::string s) {
    // An index equal to Count() is valid and appends.
    if (index < 0 || index > Count()) throw Exception("Índice de lista fuera de los límites");
    items_.insert(items_.begin() + index, std::move(s));
}

void TStringList::Delete(int index) {
    if (index < 0 || index >= Count()) throw Exception("Índice de lista fuera de los límites");
    items_.erase(items_.begin() + index);
}

int TStringList::IndexOf(std::string_view s) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == s) return static_cast<int>(i);
    return -1;
}

std::string TStringList::Text() const {
    std::string out;
    size_t total = 0;
    // The 2 is for the CR LF after each line, the last included: "ab" and "c" need 7 bytes.
    for (const auto& s : items_) total += s.size() + 2;
    out.reserve(total);
    for (const auto& s : items_) {
        out += s;
        out += "\r\n";
    }
    return out;
}

// An item that contains a break comes back from Text() as several items.
void TStringList::SetText(std::string_view text) { items_ = SplitLines(text); }

void TStringList::LoadFromStream(TStream& stream) {
    // Loads from the current position on, without rewinding the stream.
    const int64_t n = stream.Remaining();
    std::string bytes(static_cast<size_t>(n), '\0');
    stream.ReadBuffer(bytes.data(), n);
    SetText(bytes);
}

void TStringList::SaveToStream(TStream& stream) const { stream.WriteString(Text()); }

void TStringList::LoadFromFile(const std::string& path) {
    std::string bytes, error;
    if (!ReadWholeFile(path, bytes, &error)) throw EFOpenError(error);
    SetText(bytes);
}

void TStringList::SaveToFile(const std::string& path) const {
    std::string error;
    if (!AtomicReplaceFile(path, Text(), &error)) throw EFCreateError(error);
}

}  // namespace platform
