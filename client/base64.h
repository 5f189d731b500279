// Base64 text of enciphered answers files: standard alphabet with "=" padding,
// lines of 64 characters each ending in CR LF (the last one too), then one NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/Classes.h"

namespace quorva {

// The text for count bytes, its final NUL included; empty when count is 0.
std::string EncodeBase64(const uint8_t* bytes, size_t count);

// Decodes the text (line breaks, blanks and trailing NULs are ignored) and
// appends the bytes to the stream. Returns false, adding nothing, when the
// text is not base64.
bool DecodeBase64(std::string_view text, platform::TStream& stream);
// The same into a string (appended).
bool DecodeBase64(std::string_view text, std::string& out);

}  // namespace quorva
