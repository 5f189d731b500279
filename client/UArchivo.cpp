#include "client/UArchivo.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "client/UAES.h"
#include "platform/rtl/FileIO.h"
#include "platform/rtl/SysUtils.h"

namespace quorva {

namespace {

// An exclusive lock on a companion file, held for the object's life. The
// answers file itself is replaced by a rename, so a lock on it would not
// cover the next reader.
class TFileLock {
public:
    explicit TFileLock(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        // Another respondent's account may have created the lock file without
        // write permission for this one; a read-only descriptor still locks.
        if (fd_ < 0 && errno == EACCES) fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            error_ = std::strerror(errno);
            return;
        }
        int rc;
        do {
            rc = ::flock(fd_, LOCK_EX);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            error_ = std::strerror(errno);
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~TFileLock() {
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_UN);
            ::close(fd_);
        }
    }
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    bool Held() const { return fd_ >= 0; }
    const std::string& Error() const { return error_; }

private:
    int fd_ = -1;
    std::string error_;
};

std::string JoinLines(const platform::TStringList& lines) {
    std::string text;
    for (const auto& l : lines) {
        text += l;
        text += "\r\n";
    }
    return text;
}

// True when the text is empty or its lines all end in CR LF, the last one
// included: then splitting it into lines and joining them again changes nothing.
bool EndsEveryLineWithCrLf(std::string_view text) {
    if (text.empty()) return true;
    if (text.size() < 2 || text.substr(text.size() - 2) != "\r\n") return false;
    for (size_t i = text.find_first_of("\r\n"); i != std::string_view::npos; i = text.find_first_of("\r\n", i + 2)) {
        if (text[i] != '\r' || i + 1 >= text.size() || text[i + 1] != '\n') return false;
    }
    return true;
}

bool WriteCipherText(std::string_view text, const std::string& fileName, std::string* error) {
    std::string cipher = EncryptString(text, kKeyText);
    if (cipher.empty()) {
        if (error) *error = "empty cipher text";
        return false;
    }
    return platform::AtomicReplaceFile(fileName, cipher, error);
}

}  // namespace

bool IsCipherFileName(const std::string& fileName) {
    size_t p = fileName.find_last_of("./\\");
    return p != std::string::npos && fileName[p] == '.' && fileName.compare(p, std::string::npos, ".cif") == 0;
}

TCipherText ReadCipherFileChecked(const std::string& fileName) {
    TCipherText result;
    if (!platform::FileExists(fileName)) return result;
    result.status = TCipherStatus::csDamaged;
    std::string bytes;
    if (!platform::ReadWholeFile(fileName, bytes)) return result;
    std::optional<std::string> plain = DecryptString(bytes, kKeyText);
    if (!plain || plain->empty()) return result;
    result.status = TCipherStatus::csOk;
    result.text = std::move(*plain);
    return result;
}

std::string ReadCipherFile(const std::string& fileName) {
    return ReadCipherFileChecked(fileName).text;
}

bool WriteCipherFile(const platform::TStringList& lines, const std::string& fileName, std::string* error) {
    return WriteCipherText(JoinLines(lines), fileName, error);
}

TAppendResult AppendAnswerLine(const std::string& fileName, const std::string& line) {
    TAppendResult result;
    if (!IsCipherFileName(fileName)) {
        // A vanished file is not created anew without its header.
        if (!platform::FileExists(fileName)) {
            result.status = TAppendStatus::asMissing;
            return result;
        }
        // The file must still be there when it is opened, not only when it
        // was looked for: it may vanish in between.
        if (!platform::AppendToFile(fileName, line + "\r\n", &result.reason, true))
            result.status = platform::FileExists(fileName) ? TAppendStatus::asWriteFailed : TAppendStatus::asMissing;
        return result;
    }

    TFileLock lock(fileName + ".lock");
    if (!lock.Held()) {
        result.status = TAppendStatus::asWriteFailed;
        result.reason = lock.Error();
        return result;
    }
    TCipherText current = ReadCipherFileChecked(fileName);
    if (current.status == TCipherStatus::csMissing) {
        result.status = TAppendStatus::asMissing;
        return result;
    }
    if (current.status != TCipherStatus::csOk) {
        result.status = TAppendStatus::asDamaged;
        return result;
    }
    // The text as lines, each followed by CR LF, with the new line last.
    std::string text;
    if (EndsEveryLineWithCrLf(current.text)) {
        text = std::move(current.text);
    } else {
        platform::TStringList lines;
        lines.SetText(current.text);
        text = JoinLines(lines);
    }
    text += line;
    text += "\r\n";
    if (!WriteCipherText(text, fileName, &result.reason)) result.status = TAppendStatus::asWriteFailed;
    return result;
}

std::string AppendFailureMessage(const std::string& fileName, const TAppendResult& result) {
    switch (result.status) {
    case TAppendStatus::asOk:
        return {};
    case TAppendStatus::asMissing:
        return "El archivo " + fileName + " ya no existe. No se ha guardado la respuesta.";
    case TAppendStatus::asDamaged:
        return "El archivo " + fileName + " no se puede leer o está dañado. No se ha guardado la respuesta.";
    case TAppendStatus::asWriteFailed:
        break;
    }
    return "No se ha podido escribir en el archivo " + fileName + ". No se ha guardado la respuesta.";
}

}  // namespace quorva
