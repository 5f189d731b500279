// Access to the answers file: the key text of enciphered (".cif") files,
// reading and writing them whole, and appending one answer line to either kind
// of file safely when several respondents finish at once.
#pragma once

#include <string>

#include "platform/rtl/Classes.h"

namespace quorva {

inline constexpr char kKeyText[] = "KV3PLMQ8ZWTN5XHA";

// True when the file name's extension is ".cif" (compared case-sensitively).
bool IsCipherFileName(const std::string& fileName);

enum class TCipherStatus {
    csOk,       // read and deciphered to a non-empty text
    csMissing,  // no such file
    csDamaged,  // unreadable, not base64, a bad length field, or an empty text
};

struct TCipherText {
    TCipherStatus status = TCipherStatus::csMissing;
    std::string text;  // the plain text when status is csOk
};

TCipherText ReadCipherFileChecked(const std::string& fileName);

// The plain text of a ".cif" file; empty when the file is missing or cannot be used.
std::string ReadCipherFile(const std::string& fileName);

// Enciphers the lines (each followed by CR LF) and replaces the file with the
// result as a whole. False, leaving the file as it was, when the enciphering
// gives nothing or the file cannot be replaced; the reason goes to *error.
bool WriteCipherFile(const platform::TStringList& lines, const std::string& fileName,
                     std::string* error = nullptr);

enum class TAppendStatus { asOk, asMissing, asDamaged, asWriteFailed };

struct TAppendResult {
    TAppendStatus status = TAppendStatus::asOk;
    std::string reason;  // system detail of a failed write
    bool Ok() const { return status == TAppendStatus::asOk; }
};

// Appends one answer line (without its CR LF) to the answers file.
// A plain file must still exist; the line and its CR LF go in one write on the
// file opened for appending. A ".cif" file is read, extended and replaced whole
// under an exclusive lock on the companion file name + ".lock"; a file that is
// missing or can no longer be deciphered is left untouched.
TAppendResult AppendAnswerLine(const std::string& fileName, const std::string& line);

// The Spanish message for a failed append (UTF-8).
std::string AppendFailureMessage(const std::string& fileName, const TAppendResult& result);

}  // namespace quorva
