// Writing text to document streams: the bytes of a text as they are, alone,
// followed by CR LF, or followed by CR LF on request. A stream that cannot
// take the bytes raises its exception.
#pragma once

#include <string_view>

#include "platform/rtl/Classes.h"

namespace richtext {

void WriteStreamString(platform::TStream& stream, std::string_view text);
void WriteStreamLine(platform::TStream& stream, std::string_view text);
void WriteTextToStream(platform::TStream& stream, std::string_view text, bool addCRLF);

// The names the HTML and text writers use for the first two.
inline void WriteToStream(platform::TStream& stream, std::string_view text) { WriteStreamString(stream, text); }
inline void WriteLnToStream(platform::TStream& stream, std::string_view text) { WriteStreamLine(stream, text); }

}  // namespace richtext
