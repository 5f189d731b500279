/*
 * Turns text, numbers, tags, style references, pictures and whole streams into the bytes of a
 * document stream, and reads header fields and hex data back. Pictures pass through one byte
 * string, GraphicToString, which then goes out as hex or as a counted block; loading runs the same
 * way in reverse. The header field readers work on a local copy of the view and assign rest as
 * their last step, so a caller can try another reading after a failure. Nothing is kept between
 * calls except the position of the streams handed in.
 */
#include "richtext/model/DVFMisc.h"

#include <cstring>

#include "platform/rtl/SysUtils.h"
#include <limits>

#include "platform/gfx/Graphics.h"
#include "richtext/model/DVItem.h"
#include "richtext/model/DVStyle.h"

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

void WriteDVFTextLine(platform::TStream& stream, std::string_view text, bool isUnicode, bool asHex) {
    if (isUnicode && asHex) {
        WriteStreamLine(stream, StringToHex(text));
    } else if (isUnicode) {
        stream.WriteString(text);
        // CR LF as two single bytes would read as one unit, U+0A0D, in UTF-16 text, so the line
        // ends with a whole unit, low byte first.
        stream.WriteString(std::string_view("\x29\x20", 2));
    } else {
        WriteStreamLine(stream, text);
    }
}

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Answers -1 for a character that is no hex digit, so that HexToString can tell it from the digit
// 0.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string_view SkipBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

}  // namespace

// Leaves value untouched on failure. An empty text, a sign alone and any character but a digit
// after the sign are refused.
bool ParseDVFInt32(std::string_view s, int32_t& value) {
    if (s.empty()) return false;
    bool negative = false;
    size_t i = 0;
    if (s[0] == '-' || s[0] == '+') {
        negative = s[0] == '-';
        i = 1;
    }
    if (i == s.size()) return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
        // Checked at every digit, so v can't overflow however long the text is. The limit is one
        // above the largest int32_t so that "-2147483648" gets through; the range check below then
        // refuses the same digits without the minus.
        if (v > int64_t{std::numeric_limits<int32_t>::max()} + 1) return false;
    }
    if (negative) v = -v;
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
    value = static_cast<int32_t>(v);
    return true;
}

std::string StringToHex(std::string_view bytes) {
    std::string r;
    r.resize(bytes.size() * 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Without the cast a byte from 0x80 could be negative and index in front of kHexDigits.
        // The byte 0xAF gives "AF".
        const auto b = static_cast<uint8_t>(bytes[i]);
        r[2 * i] = kHexDigits[b >> 4];
        r[2 * i + 1] = kHexDigits[b & 15];
    }
    return r;
}

std::string WideStringToHex(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text) {
        // Taking the unit apart by hand fixes the byte order on any machine: U+0041 becomes the
        // bytes 41 00 and so "4100".
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return StringToHex(bytes);
}

std::string StreamToHex(platform::TStream& stream) {
    // The whole stream is taken wherever it stood, and its earlier position is not restored.
    stream.SetPosition(0);
    std::string bytes(static_cast<size_t>(stream.Size()), '\0');
    if (!bytes.empty()) stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    return StringToHex(bytes);
}

// out is cleared before hex is read, so hex must not be a view of out's own buffer.
bool HexToString(std::string_view hex, std::string& out) {
    out.clear();
    if (hex.size() % 2 != 0) return false;
    out.resize(hex.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        const int hi = HexValue(hex[2 * i]), lo = HexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = static_cast<char>(hi * 16 + lo);
    }
    return true;
}

bool HexToWideString(std::string_view hex, std::u16string& out) {
    out.clear();
    std::string bytes;
    // Four digits make one unit; the test ensures that bytes has an even length, so the loop reads
    // complete pairs.
    if (hex.size() % 4 != 0 || !HexToString(hex, bytes)) return false;
    out.resize(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                       (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    return true;
}

bool HexToStream(std::string_view hex, platform::TStream& stream) {
    std::string bytes;
    // Everything is decoded before the first write, so bad hex leaves the stream as it was.
    if (!HexToString(hex, bytes)) return false;
    stream.WriteString(bytes);
    return true;
}

namespace {
// Writes low byte first by shifting, independent of the machine's own byte order.
void WriteInt32LE(platform::TStream& stream, uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    stream.WriteBuffer(b, 4);
}
}  // namespace

void WriteStreamWithSize(platform::TStream& stream, platform::TStream& source) {
    const int64_t size = source.Size();
    // The size is checked before anything is written, so a source too long for the 32-bit count
    // adds no bytes to the stream.
    if (size > std::numeric_limits<int32_t>::max()) throw platform::EWriteError("Stream write error");
    WriteInt32LE(stream, static_cast<uint32_t>(size));
    source.SetPosition(0);
    if (size > 0) stream.CopyFrom(source, size);
}

// Same layout and limit as WriteStreamWithSize, for bytes already in memory.
void WriteDVFBinaryBlock(platform::TStream& stream, std::string_view bytes) {
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw platform::EWriteError("Stream write error");
    WriteInt32LE(stream, static_cast<uint32_t>(bytes.size()));
    stream.WriteString(bytes);
}

std::string GraphicToString(const platform::TGraphic& graphic) {
    platform::TMemoryStream ms;
    graphic.SaveToStream(ms);
    return ms.AsString();
}

std::string GraphicToHex(const platform::TGraphic& graphic) { return StringToHex(GraphicToString(graphic)); }

void DVFSaveGraphicBinary(platform::TStream& stream, const platform::TGraphic& graphic) {
    WriteDVFBinaryBlock(stream, GraphicToString(graphic));
}

std::unique_ptr<platform::TGraphic> LoadGraphicFromString(const std::string& className, std::string_view bytes) {
    std::unique_ptr<platform::TGraphic> g = platform::TPicture::CreateGraphic(className);
    if (!g) return nullptr;
    platform::TMemoryStream ms(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    // A loader reports bad data by throwing. The half-loaded picture is freed with g, and the
    // caller sees the same nullptr as for an unknown class.
    try {
        g->LoadFromStream(ms);
    } catch (const std::exception&) {
        return nullptr;
    }
    return g;
}

std::unique_ptr<platform::TGraphic> LoadGraphicFromHex(const std::string& className, std::string_view hex) {
    std::string bytes;
    if (!HexToString(hex, bytes)) return nullptr;
    return LoadGraphicFromString(className, bytes);
}

// The result holds no CR or LF, so it fits in one header line. UnescapeDVFLine restores the text
// exactly if it has none of the bytes 0, 1 and 2.
std::string EscapeDVFLine(std::string_view text) {
    std::string r;
    r.reserve(text.size());
    for (char c : text) {
        if (c == '\r') r += '\x01';
        else if (c == '\n') r += '\x02';
        else if (c != '\0') r += c;
    }
    return r;
}

std::string UnescapeDVFLine(std::string_view text) {
    std::string r;
    r.reserve(text.size());
    for (char c : text) {
        if (c == '\x01') r += '\r';
        else if (c == '\x02') r += '\n';
        else if (c != '\0') r += c;
    }
    return r;
}

std::string MakeDVFQuotedString(std::string_view text) {
    std::string r = "\"";
    for (char c : text) {
        // The extra quote goes in front of the one copied below: a"b becomes "a""b".
        if (c == '"') r += '"';
        r += c;
    }
    r += '"';
    return r;
}

// Only the space character separates fields, not a tab. word is a view into the same buffer as
// rest, so it lives no longer than that buffer.
bool ReadDVFWord(std::string_view& rest, std::string_view& word) {
    std::string_view s = SkipBlanks(rest);
    if (s.empty()) return false;
    size_t end = s.find(' ');
    if (end == std::string_view::npos) end = s.size();
    word = s.substr(0, end);
    s.remove_prefix(end);
    // Takes one separating blank; further ones stay for the next reader, which skips them itself.
    if (!s.empty()) s.remove_prefix(1);
    rest = s;
    return true;
}

bool ReadDVFInteger(std::string_view& rest, int32_t& value) {
    std::string_view s = rest, word;
    // A word that is no integer fails here with rest still in front of it.
    if (!ReadDVFWord(s, word) || !ParseDVFInt32(word, value)) return false;
    rest = s;
    return true;
}

bool ReadDVFQuotedString(std::string_view& rest, std::string& value) {
    std::string_view s = SkipBlanks(rest);
    if (s.empty() || s.front() != '"') return false;
    std::string r;
    size_t i = 1;
    for (;;) {
        // The text ended before a closing quote was found.
        if (i >= s.size()) return false;
        if (s[i] == '"') {
            // Two quotes in a row stand for one quote of the text; a quote followed by anything
            // else, or by the end, closes the string.
            if (i + 1 < s.size() && s[i + 1] == '"') {
                r += '"';
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        r += s[i++];
    }
    s.remove_prefix(i);
    if (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    value = std::move(r);
    rest = s;
    return true;
}

bool ReadDVFTag(std::string_view& rest, bool tagsArePChars, bool quotedAllowed, TDVTag& tag) {
    std::string_view s = SkipBlanks(rest);
    if (quotedAllowed && !s.empty() && s.front() == '"') {
        std::string text;
        if (!ReadDVFQuotedString(s, text)) return false;
        // With integer tags the quoted text is still read, so that rest moves past it, but the tag
        // is left empty.
        tag = tagsArePChars ? TDVTag::FromString(UnescapeDVFLine(text)) : TDVTag{};
        rest = s;
        return true;
    }
    std::string_view word;
    if (!ReadDVFWord(s, word)) return false;
    if (tagsArePChars) {
        tag = word == "0" ? TDVTag::FromString({}) : TDVTag::FromString(std::string(word));
    } else {
        int32_t v = 0;
        if (!ParseDVFInt32(word, v)) return false;
        tag = TDVTag::FromInt(v);
    }
    rest = s;
    return true;
}

namespace {
// A name is unescaped before it is compared, as StyleRefString escapes it on writing. The
// comparison is exact, and among styles of the same name the first wins. An unknown name still
// counts as a field read, with no set to -1. A number is passed on without a check against the
// collection, so the caller must check its range.
bool ReadStyleRef(std::string_view& rest, const TCustomDVInfos* styles, int32_t& no, bool& byName) {
    std::string_view s = SkipBlanks(rest);
    if (!s.empty() && s.front() == '"') {
        std::string name;
        if (!ReadDVFQuotedString(s, name)) return false;
        name = UnescapeDVFLine(name);
        no = -1;
        if (styles != nullptr)
            for (int i = 0; i < styles->Count(); ++i)
                if (styles->Item(i).StyleName() == name) {
                    no = i;
                    break;
                }
        byName = true;
        rest = s;
        return true;
    }
    if (!ReadDVFInteger(s, no)) return false;
    byName = false;
    rest = s;
    return true;
}

// A number that is no index of the collection is written as it is, so special and negative numbers
// survive a save with names.
std::string StyleRefString(int32_t no, const TCustomDVInfos* styles, bool useNames) {
    if (useNames && styles != nullptr && no >= 0 && no != 0x7FFFFFFF && no < styles->Count())
        return MakeDVFQuotedString(EscapeDVFLine(styles->Item(no).StyleName()));
    return std::to_string(no);
}
}  // namespace

bool ReadDVFStyleRef(std::string_view& rest, const TCustomDVInfos* styles, int32_t& no, bool& byName) {
    return ReadStyleRef(rest, styles, no, byName);
}

bool ReadDVFTextStyleRef(std::string_view& rest, TDVStyle* style, int32_t& styleNo, bool& byName) {
    return ReadStyleRef(rest, style != nullptr ? &style->TextStyles() : nullptr, styleNo, byName);
}

bool ReadDVFParaStyleRef(std::string_view& rest, TDVStyle* style, int32_t& paraNo, bool& byName) {
    return ReadStyleRef(rest, style != nullptr ? &style->ParaStyles() : nullptr, paraNo, byName);
}

std::string MakeDVFTagString(const TDVTag& tag, bool tagsArePChars) {
    if (!tagsArePChars) return std::to_string(tag.AsInteger());
    // ReadDVFTag takes an unquoted 0 as an empty tag. A tag whose text is really "0" goes out in
    // quotes below, which keeps the two apart.
    if (tag.AsString().empty()) return "0";
    return MakeDVFQuotedString(EscapeDVFLine(tag.AsString()));
}

std::string MakeDVFTextStyleString(int32_t styleNo, TDVStyle* style, bool useNames) {
    return StyleRefString(styleNo, style != nullptr ? &style->TextStyles() : nullptr, useNames);
}

std::string MakeDVFParaStyleString(int32_t paraNo, TDVStyle* style, bool useNames) {
    return StyleRefString(paraNo, style != nullptr ? &style->ParaStyles() : nullptr, useNames);
}

}  // namespace richtext
