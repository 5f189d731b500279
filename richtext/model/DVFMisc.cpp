#include "richtext/model/DVFMisc.h"

namespace richtext {

void WriteStreamString(platform::TStream& stream, std::string_view text) { stream.WriteString(text); }

void WriteStreamLine(platform::TStream& stream, std::string_view text) {
    stream.WriteString(text);
    stream.WriteString("\r\n");
}

void WriteTextToStream(platform::TStream& stream, std::string_view text, bool addCRLF) {
    if (addCRLF) WriteStreamLine(stream, text);
    else WriteStreamString(stream, text);
}

}  // namespace richtext
