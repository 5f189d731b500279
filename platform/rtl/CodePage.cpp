/*
 * Converts text between Windows-1252, UTF-8 and UTF-16. The string functions walk their input
 * once, turn each piece into a code point or UTF-16 unit, and write that in the target form.
 * Windows-1252 relies on the kHigh table and on the switch that inverts it, so the two must change
 * together. Malformed or unmappable input raises no error: it becomes '?' in Windows-1252 and
 * U+FFFD in the Unicode forms.
 */
#include "platform/rtl/CodePage.h"

namespace platform {

namespace {

// 0x80..0x9F of Windows-1252; the undefined bytes keep their C1 value.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Lies above 0x10FFFF, so no decoded character can be mistaken for it.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one UTF-8 sequence at s[i]; advances i; kInvalid for a malformed,
// overlong, surrogate or out-of-range sequence (i then moves by one byte).
char32_t NextUtf8(std::string_view s, size_t& i) {
    // The caller must keep i below s.size(), as this read is unchecked. Every path moves i
    // forward, which is what ends the callers' loops.
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; }
    else { ++i; return kInvalid; }
    // A sequence cut off by the end gives up only its first byte; the rest are then tried alone.
    // E2 82 at the end thus yields two invalid results.
    if (i + static_cast<size_t>(len) > s.size()) { ++i; return kInvalid; }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((b & 0xC0) != 0x80) { ++i; return kInvalid; }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Smallest code point that needs each length, indexed by len. C0 80 decodes to 0, below 0x80,
    // and is refused as overlong.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++i; return kInvalid; }
    i += static_cast<size_t>(len);
    return cp;
}

}  // namespace

// Picks one to four bytes by the size of cp: U+20AC falls below 0x10000 and becomes E2 82 AC. The
// value is not checked, so surrogates and values above 0x10FFFF must be filtered out by the
// caller.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

char32_t Cp1252ToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) return kHigh[byte - 0x80];
    return byte;
}

char Cp1252FromUnicode(char32_t cp) {
    // U+0080 to U+009F are left out because those byte values mostly stand for other characters.
    // U+0080 itself ends as '?', since byte 0x80 is the euro sign.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    // The inverse of kHigh.
    switch (cp) {
        case 0x20AC: return '\x80';
        case 0x0081: return '\x81';
        case 0x201A: return '\x82';
        case 0x0192: return '\x83';
        case 0x201E: return '\x84';
        case 0x2026: return '\x85';
        case 0x2020: return '\x86';
        case 0x2021: return '\x87';
        case 0x02C6: return '\x88';
        case 0x2030: return '\x89';
        case 0x0160: return '\x8A';
        case 0x2039: return '\x8B';
        case 0x0152: return '\x8C';
        case 0x008D: return '\x8D';
        case 0x017D: return '\x8E';
        case 0x008F: return '\x8F';
        case 0x0090: return '\x90';
        case 0x2018: return '\x91';
        case 0x2019: return '\x92';
        case 0x201C: return '\x93';
        case 0x201D: return '\x94';
        case 0x2022: return '\x95';
        case 0x2013: return '\x96';
        case 0x2014: return '\x97';
        case 0x02DC: return '\x98';
        case 0x2122: return '\x99';
        case 0x0161: return '\x9A';
        case 0x203A: return '\x9B';
        case 0x0153: return '\x9C';
        case 0x009D: return '\x9D';
        case 0x017E: return '\x9E';
        case 0x0178: return '\x9F';
        default: return '?';
    }
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf8ToCp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const char32_t cp = NextUtf8(utf8, i);
        out.push_back(cp == kInvalid ? '?' : Cp1252FromUnicode(cp));
    }
    return out;
}

std::u16string Cp1252ToUtf16(std::string_view bytes) {
    // Each byte gives exactly one unit, as no mapped value exceeds 0xFFFF, so the size is known
    // beforehand.
    std::u16string out(bytes.size(), u'\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        out[i] = static_cast<char16_t>(Cp1252ToUnicode(static_cast<unsigned char>(bytes[i])));
    return out;
}

std::string Utf16ToCp1252(std::u16string_view text) {
    std::string out(text.size(), '\0');
    // Works unit by unit without joining surrogates, so a character above U+FFFF gives two '?',
    // where Utf8ToCp1252 gives one.
    for (size_t i = 0; i < text.size(); ++i) out[i] = Cp1252FromUnicode(text[i]);
    return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = NextUtf8(utf8, i);
        if (cp == kInvalid) cp = 0xFFFD;
        if (cp >= 0x10000) {
            // Splits the 20 bits left after the subtraction: U+1F600 becomes 0xF600, whose top ten
            // bits give 0xD83D and low ten 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // The length test comes before text[i + 1] is read, so a high surrogate at the very end
        // falls through to the lone case.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // Skips the low half already used; the loop's own step passes the high half.
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // a lone surrogate
        }
        AppendUtf8(out, cp);
    }
    return out;
}

}  // namespace platform
