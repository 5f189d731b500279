// Whole-text encryption of answers files: a 4-byte length prefix, AES-256 in
// ECB mode over the zero-padded text, the lot as base64 text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "client/AES.h"

namespace quorva {

// The key buffer of a key text: 32 zero bytes with the text's bytes copied to
// its start (at most 32 of them).
aes::TKeyBuffer MakeKeyBuffer(std::string_view keyText);

// The ".cif" text of a plain text, its final NUL included. Empty only for a
// text too long for the signed 32-bit length field.
std::string EncryptString(std::string_view plain, std::string_view keyText);

// The plain text of a ".cif" text; nullopt when the text is not base64, is
// shorter than the length field, or its length field is negative or larger
// than the deciphered bytes (a damaged file). Bytes past the last whole
// 16-byte block also mark a damaged file.
std::optional<std::string> DecryptString(std::string_view text, std::string_view keyText);

}  // namespace quorva
