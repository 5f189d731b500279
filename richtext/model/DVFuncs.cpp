/*
 * Converts document text, fonts, colours and sizes to HTML, CSS and RTF fragments, and scales and
 * draws pictures and patterned lines on a canvas. UTF-16 text comes in as a view of bytes, two per
 * unit with the low byte first. The escaping functions are built from the small string routines at
 * the top, and their steps depend on order: the character that starts an escape is treated before
 * any step that adds new escapes. A word of options switches the HTML helpers between HTML and
 * XHTML spelling. The state that lasts between calls is the URL hook and the resolution override;
 * the tables stay constant once built.
 */
#include "richtext/model/DVFuncs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/gfx/Jpeg.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/SysUtils.h"
#include "richtext/model/DVUni.h"

namespace richtext {

using namespace platform;

// A value of 1 or more replaces the screen resolution in GetScreenPixelsPerInchY; 0 or less means
// no override.
int DVScreenPixelsPerInchOverride = 0;

namespace {
// The hook lives inside a function so that it is constructed at first use, even when SetDVUrlHook
// is called while other globals are still being set up.
TDVUrlHook& UrlHook() {
    static TDVUrlHook hook;
    return hook;
}

// i must be below UnitCount. The casts to uint8_t stop a low byte from 0x80 up from spreading its
// sign into the high byte.
char16_t UnitAt(std::string_view utf16, size_t i) {
    return static_cast<char16_t>(static_cast<uint8_t>(utf16[2 * i]) | static_cast<uint8_t>(utf16[2 * i + 1]) << 8);
}
// An odd byte at the end is no unit and is left out.
size_t UnitCount(std::string_view utf16) { return utf16.size() / 2; }

// Changes ASCII letters only, whatever the locale; bytes from 0x80 stay as they are.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

void SetDVUrlHook(TDVUrlHook hook) { UrlHook() = std::move(hook); }

// ---------------------------------------------------------------------------
// Strings and small routines

std::string ReplaceTabs(std::string_view text, int spacesInTab) {
    std::string out;
    out.reserve(text.size());
    // A negative count acts as 0, so the tabs are simply dropped; converted straight to size_t it
    // would ask for a huge string. Each tab gives the same number of blanks, with no regard to tab
    // stops.
    std::string spaces(static_cast<size_t>(std::max(spacesInTab, 0)), ' ');
    for (char c : text) {
        if (c == '\t') out += spaces;
        else out += c;
    }
    return out;
}

std::string ReplaceTabsW(std::string_view utf16, int spacesInTab) {
    std::string out;
    size_t n = UnitCount(utf16);
    out.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        if (UnitAt(utf16, i) == u'\t') {
            // The length must be given, because the second byte of a UTF-16 blank is a NUL, which
            // would otherwise end the literal.
            for (int k = 0; k < spacesInTab; ++k) out += std::string_view(" \0", 2);
        } else {
            out += utf16.substr(2 * i, 2);
        }
    }
    return out;
}

// Answers a position counted from 1, so a match on the first byte gives 1 and 0 means not found.
int64_t FindByteInBuffer(const void* buffer, uint8_t value, int64_t length) {
    if (!buffer || length <= 0) return 0;
    const void* p = std::memchr(buffer, value, static_cast<size_t>(length));
    return p ? static_cast<const uint8_t*>(p) - static_cast<const uint8_t*>(buffer) + 1 : 0;
}

int ReplaceAllRepeated(std::string& text, std::string_view oldText, std::string_view newText) {
    if (oldText.empty()) return 0;
    // A text that does not shrink: a new match must reach past the inserted
    // text, so the bytes left after the search position shrink with every
    // replacement. A shrinking text may form a match that begins up to
    // oldText.size() - 1 bytes before the inserted text; the text itself
    // shrinks with every replacement, so the loop ends either way.
    const bool shrinks = newText.size() < oldText.size();
    // With "  " replaced by "&nbsp; " this is 7 - 2 + 1 = 6, so the search goes on at the blank
    // that ends the inserted text. Three blanks thus become "&nbsp;&nbsp; " in two replacements.
    const size_t skip = shrinks ? 0 : newText.size() - oldText.size() + 1;
    int count = 0;
    size_t from = 0;
    for (;;) {
        size_t at = text.find(oldText, from);
        if (at == std::string::npos) return count;
        text.replace(at, oldText.size(), newText);
        ++count;
        // Replacing "ab" by nothing in "aabb" finds a match at 1 and leaves "ab"; stepping back
        // one byte, but never below 0, finds the match that has just formed.
        from = shrinks ? at - std::min(at, oldText.size() - 1) : at + skip;
    }
}

int ReplaceAll(std::string& text, std::string_view oldText, std::string_view newText) {
    if (oldText.empty()) return 0;
    int count = 0;
    size_t from = 0;
    for (;;) {
        size_t at = text.find(oldText, from);
        if (at == std::string::npos) return count;
        text.replace(at, oldText.size(), newText);
        ++count;
        // The inserted text is not searched again. That lets "&" be replaced by "&amp;", where
        // ReplaceAllRepeated would go round in circles if it looked at the whole insertion.
        from = at + newText.size();
    }
}

namespace {
bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
}  // namespace

// Decodes once, into a second string, so a percent sign that comes out of the decoding starts no
// new escape: "%2541" gives "%41". An incomplete or malformed escape stays as text.
void UrlDecodeInPlace(std::string& text, bool decodeLineBreaks) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must be tested here, since HexDigitValue answers 0 for any other character.
        if (text[i] == '%' && i + 2 < text.size() && IsHexDigit(text[i + 1]) && IsHexDigit(text[i + 2])) {
            int v = HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]);
            // Unless line breaks are wanted, %0A and %0D stay in their escaped form, so the result
            // gains no new line.
            if (decodeLineBreaks || (v != 10 && v != 13)) {
                out += static_cast<char>(v);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    text = std::move(out);
}

void ReplaceCharsInSet(std::string& text, char ch, std::string_view chars) {
    for (char& c : text)
        if (chars.find(c) != std::string_view::npos) c = ch;
}

// Runs over the original characters once, so an inserted ch is not itself prefixed even when it
// belongs to chars. With a backslash and the set \{} the text {a} becomes \{a\}.
void InsertBeforeCharsInSet(std::string& text, char ch, std::string_view chars) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (chars.find(c) != std::string_view::npos) out += ch;
        out += c;
    }
    text = std::move(out);
}

void AppendWithSpace(std::string& text, std::string_view value) {
    if (!text.empty()) text += ' ';
    text += value;
}

bool StartsWithText(std::string_view prefix, std::string_view text) {
    return text.size() > prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// Answers 0 for a character that is no hex digit, so a caller that must notice one has to test it
// first, as UrlDecodeInPlace does.
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

int SignOf(int64_t value) { return (value > 0) - (value < 0); }

// The left and top edges belong to the box, the right and bottom ones don't, so boxes side by side
// never share a point. The sums are 64-bit because left + width can pass the int range.
bool PointInBox(int x, int y, int left, int top, int width, int height) {
    return x >= left && int64_t{x} < int64_t{left} + width && y >= top && int64_t{y} < int64_t{top} + height;
}

bool AreRectsEqual(const TRect& a, const TRect& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

// One up to size 22, then one more for every 15: 23 to 37 give 2, and 38 gives 3.
int LineThicknessForSize(int size) { return size < 23 ? 1 : (size - 23) / 15 + 2; }

// Two steps for every three units of size: 6 gives 4, both 7 and 8 give 5, and 9 gives 6.
int CSSSizeStep(int size) {
    int k = size / 3;
    if (size % 3 != 0) return 2 * (k + 1) - 1;
    return 2 * k;
}

// ---------------------------------------------------------------------------
// Numbering texts

std::string IntToRoman(int value) {
    static const std::pair<int, const char*> kTable[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"},
                                                         {100, "C"},  {90, "XC"},  {50, "L"},  {40, "XL"},
                                                         {10, "X"},   {9, "IX"},   {5, "V"},   {4, "IV"},
                                                         {1, "I"}};
    if (value < 1) return "?";
    std::string out;
    // The table runs from large to small and holds the subtractive pairs as entries of their own,
    // so taking the largest value that fits is enough: 1994 gives M, CM, XC, IV. Above 3999 the M
    // is simply repeated.
    for (const auto& [v, s] : kTable)
        while (value >= v) {
            out += s;
            value -= v;
        }
    return out;
}

// Counts A to Z, then AA, AB and so on. 0 and negative values give an empty text.
std::string IntToLetters(int value) {
    std::string out;
    int64_t v = value;
    while (v > 0) {
        // There is no letter for zero, so 1 is taken off before each division. For 28 that gives
        // 27, whose remainder 1 is B, then 1 becomes 0, which is A: "AB". 26 gives "Z".
        --v;
        out.insert(out.begin(), static_cast<char>('A' + v % 26));
        v /= 26;
    }
    return out;
}

// ---------------------------------------------------------------------------
// HTML

// Control characters that neither HTML nor XML carry: C0 but tab, CR and LF, and DEL.
bool IsHtmlForbiddenControl(unsigned c) { return (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F; }

std::string HtmlEscapeText(std::string_view text, bool specialCode) {
    std::string s(text);
    // Text marked as special code goes out unchanged, so the caller must supply it as finished
    // markup.
    if (specialCode) return s;
    // The ampersand must come first; later it would also hit the ampersands of the entities added
    // by the next lines.
    ReplaceAll(s, "&", "&amp;");
    ReplaceAll(s, ">", "&gt;");
    ReplaceAll(s, "<", "&lt;");
    // Browsers fold a run of blanks into one. All but the last blank of a run become "&nbsp;", and
    // the plain one that remains still allows a line break.
    ReplaceAllRepeated(s, "  ", "&nbsp; ");
    if (std::any_of(s.begin(), s.end(), [](char c) { return IsHtmlForbiddenControl(static_cast<uint8_t>(c)); })) {
        std::string out;
        out.reserve(s.size() + 16);
        for (char c : s) {
            // The cast keeps bytes from 0x80 positive; converted directly to unsigned, a negative
            // char would become a huge number. Forbidden characters are replaced by U+FFFD, not
            // dropped.
            if (IsHtmlForbiddenControl(static_cast<uint8_t>(c))) out += "&#65533;";
            else out += c;
        }
        s = std::move(out);
    }
    return s;
}

void HtmlXHTMLSpaces(std::string& html, uint16_t options) {
    // XML itself doesn't define the name nbsp, so XHTML gets the number of the same character.
    if (options & kHtmlOptXHTML) ReplaceAll(html, "&nbsp;", "&#160;");
}

// Escapes one character of a longer text. prevWasSpace carries the state from call to call: the
// caller sets it before the first character and passes the same variable each time. Starting with
// true makes a leading blank "&nbsp;".
void HtmlEscapeChar(char c, bool& prevWasSpace, bool specialCode, std::string& result, bool isLast) {
    if (specialCode) {
        result += c;
        prevWasSpace = false;
        return;
    }
    switch (c) {
        case '&': result += "&amp;"; break;
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        case ' ':
            // The first blank of a run stays plain and the following ones are hard. A blank at the
            // very end is hard too, because a browser may drop a plain one there.
            result += (!prevWasSpace && !isLast) ? " " : "&nbsp;";
            prevWasSpace = true;
            // Leaves before the reset at the end of the function, which is for characters other
            // than blanks.
            return;
        default:
            if (IsHtmlForbiddenControl(static_cast<uint8_t>(c))) result += "&#65533;";
            else result += c;
            break;
    }
    prevWasSpace = false;
}

namespace {
// Shared by both UTF-16 routines; utf8 selects the form of characters from U+0080.
std::string UnicodeToHtmlImpl(std::string_view utf16, bool specialCode, bool utf8) {
    std::string out;
    size_t n = UnitCount(utf16);
    // Special code in UTF-8 is only converted, with no escaping at all. Special code in the other
    // form goes through the loop, where characters from U+0080 still become character references.
    if (specialCode && utf8) {
        std::u16string u(n, u'\0');
        for (size_t i = 0; i < n; ++i) u[i] = UnitAt(utf16, i);
        return Utf16ToUtf8(u);
    }
    bool prevWasSpace = true;  // a leading blank is "&nbsp;"
    for (size_t i = 0; i < n; ++i) {
        char16_t c = UnitAt(utf16, i);
        if (!specialCode && (IsHtmlForbiddenControl(c) || (c >= 0x80 && c <= 0x9F) || (c >= 0xFDD0 && c <= 0xFDEF) ||
                             c >= 0xFFFE)) {
            // Characters no HTML or XML page may hold.
            out += utf8 ? "\xEF\xBF\xBD" : "&#65533;";
            prevWasSpace = false;
            continue;
        }
        if (c < 128) {
            // i + 1 == n tells it that this is the last unit, so that a trailing blank is kept.
            HtmlEscapeChar(static_cast<char>(c), prevWasSpace, specialCode, out, i + 1 == n);
            continue;
        }
        prevWasSpace = false;
        // Written as an entity in both forms, so that HtmlXHTMLSpaces can find it later.
        if (c == 0xA0) {
            out += "&nbsp;";
            continue;
        }
        char32_t cp = c;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n) {
            char16_t lo = UnitAt(utf16, i + 1);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // Joins a surrogate pair into one character: D83D DE00 gives 0x10000 + 0xF400 +
                // 0x200 = 0x1F600, written as "&#128512;". The low half is then stepped over.
                cp = 0x10000 + ((char32_t{c} - 0xD800) << 10) + (lo - 0xDC00);
                ++i;
            }
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;  // a lone surrogate
        if (utf8) AppendUtf8(out, cp);
        else out += "&#" + std::to_string(cp) + ";";
    }
    return out;
}
}  // namespace

std::string UnicodeToHtml(std::string_view utf16, bool specialCode) {
    return UnicodeToHtmlImpl(utf16, specialCode, false);
}

std::string UnicodeToHtmlUTF8(std::string_view utf16, bool specialCode) {
    return UnicodeToHtmlImpl(utf16, specialCode, true);
}

// An empty answer means that the character needs no entity; AppendSymbol relies on this to write
// it as it is.
std::string HtmlEntityOfChar(char16_t c) {
    switch (c) {
        case u'&': return "&amp;";
        case u'<': return "&lt;";
        case u'>': return "&gt;";
        case 0xA0: return "&nbsp;";
        default: return {};
    }
}

namespace {
// Entries for codes 0x20..0xFE of a Symbol-charset font.
const std::array<std::string, 223>& SymbolTable() {
    // Built once, at the first call. The index is the code minus 0x20. An entry of one character
    // is text to write as it is; a longer one is an entity name or number without its "&" and ";".
    // Empty entries, such as those for 0x7F to 0xA0, produce nothing.
    static const std::array<std::string, 223> table = [] {
        std::array<std::string, 223> t;
        for (int c = 0x20; c <= 0xFE; ++c) {
            if (c <= 0x7E || c == 0xB0) t[c - 0x20] = std::string(1, static_cast<char>(c));
        }
        static const std::pair<int, const char*> kDiff[] = {
            {0x22, "forall"}, {0x24, "exist"}, {0x27, "?"}, {0x40, "cong"}, {0x41, "Alpha"}, {0x42, "Beta"},
            {0x43, "Chi"}, {0x44, "Delta"}, {0x45, "Epsilon"}, {0x46, "Phi"}, {0x47, "Gamma"}, {0x48, "Eta"},
            {0x49, "Iota"}, {0x4A, "#977"}, {0x4B, "Kappa"}, {0x4C, "Lambda"}, {0x4D, "Mu"}, {0x4E, "Nu"},
            {0x4F, "Omicron"}, {0x50, "Pi"}, {0x51, "Theta"}, {0x52, "Rho"}, {0x53, "Sigma"}, {0x54, "Tau"},
            {0x55, "Upsilon"}, {0x56, "sigmaf"}, {0x57, "Omega"}, {0x58, "Xi"}, {0x59, "Psi"}, {0x5A, "Zeta"},
            {0x5C, "there4"}, {0x5E, "perp"}, {0x60, "-"}, {0x61, "alpha"}, {0x62, "beta"}, {0x63, "chi"},
            {0x64, "delta"}, {0x65, "epsilon"}, {0x66, "#981"}, {0x67, "gamma"}, {0x68, "eta"}, {0x69, "iota"},
            {0x6A, "phi"}, {0x6B, "kappa"}, {0x6C, "lambda"}, {0x6D, "mu"}, {0x6E, "nu"}, {0x6F, "omicron"},
            {0x70, "pi"}, {0x71, "theta"}, {0x72, "rho"}, {0x73, "sigma"}, {0x74, "tau"}, {0x75, "upsilon"},
            {0x76, "#982"}, {0x77, "omega"}, {0x78, "xi"}, {0x79, "psi"}, {0x7A, "zeta"}, {0xA1, "#978"},
            {0xA2, "prime"}, {0xA3, "le"}, {0xA4, "frasl"}, {0xA5, "infin"}, {0xA6, "fnof"}, {0xA7, "clubs"},
            {0xA8, "diams"}, {0xA9, "hearts"}, {0xAA, "spades"}, {0xAB, "harr"}, {0xAC, "larr"}, {0xAD, "uarr"},
            {0xAE, "rarr"}, {0xAF, "darr"}, {0xB1, "plusmn"}, {0xB2, "Prime"}, {0xB3, "ge"}, {0xB4, "times"},
            {0xB5, "prop"}, {0xB6, "part"}, {0xB7, "#8226"}, {0xB8, "divide"}, {0xB9, "ne"}, {0xBA, "equiv"},
            {0xBB, "asymp"}, {0xBC, "hellip"}, {0xBD, "|"}, {0xBE, "-"}, {0xBF, "crarr"}, {0xC0, "alefsym"},
            {0xC1, "image"}, {0xC2, "real"}, {0xC3, "weierp"}, {0xC4, "otimes"}, {0xC5, "oplus"}, {0xC6, ""},
            {0xC7, "cap"}, {0xC8, "cup"}, {0xC9, "sup"}, {0xCA, "supe"}, {0xCB, "nsub"}, {0xCC, "sub"},
            {0xCD, "sube"}, {0xCE, "isin"}, {0xCF, "notin"}, {0xD0, "ang"}, {0xD1, "nabla"}, {0xD2, "reg"},
            {0xD3, "copy"}, {0xD4, "trade"}, {0xD5, "prod"}, {0xD6, "radic"}, {0xD7, "sdot"}, {0xD8, "not"},
            {0xD9, "and"}, {0xDA, "or"}, {0xDB, "hArr"}, {0xDC, "lArr"}, {0xDD, "uArr"}, {0xDE, "rArr"},
            {0xDF, "dArr"}, {0xE0, "loz"}, {0xE1, "lang"}, {0xE2, "reg"}, {0xE3, "copy"}, {0xE4, "trade"},
            {0xE5, "sum"}, {0xE6, "/"}, {0xE7, "|"}, {0xE8, "\\"}, {0xE9, "/"}, {0xEA, "|"}, {0xEB, "\\"},
            {0xEC, "/"}, {0xED, "{"}, {0xEE, "\\"}, {0xEF, "|"}, {0xF0, "euro"}, {0xF1, "rang"}, {0xF2, "int"},
            {0xF3, "#8992"}, {0xF4, "|"}, {0xF5, "#8993"}, {0xF6, "\\"}, {0xF7, "|"}, {0xF8, "/"}, {0xF9, "\\"},
            {0xFA, "|"}, {0xFB, "/"}, {0xFC, "\\"}, {0xFD, "}"}, {0xFE, "/"}};
        // Runs after the plain characters are in place, so these entries overwrite them: 0x61
        // starts as "a" and ends as "alpha".
        for (const auto& [code, entry] : kDiff) t[static_cast<size_t>(code - 0x20)] = entry;
        return t;
    }();
    return table;
}

void AppendSymbol(std::string& out, unsigned code) {
    // Keeps the index inside the table; codes outside it, such as tabs and line breaks, add
    // nothing.
    if (code < 0x20 || code > 0xFE) return;
    const std::string& e = SymbolTable()[code - 0x20];
    if (e.size() == 1) {
        // Markup characters stay text.
        std::string entity = HtmlEntityOfChar(static_cast<char16_t>(static_cast<uint8_t>(e[0])));
        out += entity.empty() ? e : entity;
    } else if (!e.empty()) {
        out += '&';
        out += e;
        out += ';';
    }
}
}  // namespace

std::string SymbolToHtml(std::string_view text) {
    std::string out;
    for (char c : text) AppendSymbol(out, static_cast<uint8_t>(c));
    return out;
}

std::string SymbolToHtmlW(std::string_view utf16) {
    std::string out;
    for (size_t i = 0, n = UnitCount(utf16); i < n; ++i) {
        unsigned c = UnitAt(utf16, i);
        // Symbol fonts are often addressed through the private range from U+F000 up: 0xF061
        // becomes 0x61 and gives "&alpha;". What is still above 0xFE after this is dropped by
        // AppendSymbol.
        if (c >= 0xF000) c -= 0xF000;
        AppendSymbol(out, c);
    }
    return out;
}

// Takes a Windows font charset number. An empty answer means that no name is known, which the
// caller has to handle.
std::string CharsetToHtmlName(int charset) {
    switch (charset) {
        case 0: return "Windows-1252";
        case 128: return "shift_jis";
        case 129: return "EUC-KR";
        case 130: return "CP1361";
        case 134: return "gb2312";
        case 136: return "big5";
        case 161: return "Windows-1253";
        case 162: return "Windows-1254";
        case 163: return "Windows-1258";
        case 177: return "Windows-1255";
        case 178: return "Windows-1256";
        case 186: return "Windows-1257";
        case 204: return "Windows-1251";
        case 222: return "Windows-874";
        case 238: return "Windows-1250";
        case 255: return "ascii";
        default: return {};
    }
}

// XHTML needs every element closed, so an empty tag ends as in "<br />".
std::string HtmlEmptyTagEnd(uint16_t options) { return (options & kHtmlOptXHTML) ? " /" : ""; }

std::string HtmlFlagAttr(std::string_view name, uint16_t options) {
    // XML has no attributes without a value, so the name is repeated as the value:
    // nowrap="nowrap".
    if (options & kHtmlOptXHTML) return std::string(name) + "=\"" + std::string(name) + "\"";
    return std::string(name);
}

std::string HtmlIntAttr(int64_t value, uint16_t options) {
    std::string v = std::to_string(value);
    return (options & kHtmlOptXHTML) ? "\"" + v + "\"" : v;
}

namespace {
// A value that HTML allows without quotes and that cannot end the attribute.
bool IsBareAttrValue(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '#' ||
                        c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}
}  // namespace

std::string HtmlStrAttr(std::string_view text, uint16_t options) {
    // The caller may pass a value already in quotes: the outer pair is taken off, the inside
    // escaped, and the pair put back. The length test keeps a single quote character from counting
    // as both ends.
    bool quoted = text.size() >= 2 && text.front() == '"' && text.back() == '"';
    std::string inner(quoted ? text.substr(1, text.size() - 2) : text);
    // Bare values are left to plain HTML and to the few characters that can't end the attribute; a
    // blank or an empty text forces quotes.
    if (!quoted && !(options & kHtmlOptXHTML) && IsBareAttrValue(inner)) return inner;
    ReplaceAll(inner, "&", "&amp;");
    ReplaceAll(inner, "\"", "&quot;");
    ReplaceAll(inner, "<", "&lt;");
    return "\"" + inner + "\"";
}

std::string FormatHintAttribute(int mode, std::string_view hint) {
    if (hint.empty()) return {};
    std::string h(hint);
    // Double quotes become apostrophes, since both quoted forms below use double quotes as their
    // limits.
    ReplaceCharsInSet(h, '\'', "\"");
    switch (mode) {
        case 1: return "title=\"" + h + "\"";
        // RTFEscapeName turns backslashes and braces of the hint into underscores, so they can
        // neither start a control word nor close a group.
        case 2: return "\\o \"" + RTFEscapeName(h) + "\"";
        default: return h;
    }
}

std::string FileNameToHtmlUrl(std::string_view fileName, unsigned codePage, uint16_t options) {
    std::string s(fileName);
    ReplaceCharsInSet(s, '/', "\\");
    if (options & kHtmlOptUTF8) s = ConvertTextToUTF8(codePage, s);
    return s;
}

// Maps points to the seven sizes of the HTML font tag, each limit being the last size of its step:
// 12 gives 3 and 13 gives 4.
int FontSizeToHtmlSize(int points) {
    if (points < 9) return 1;
    if (points <= 10) return 2;
    if (points <= 12) return 3;
    if (points <= 14) return 4;
    if (points <= 18) return 5;
    if (points <= 24) return 6;
    return 7;
}

namespace {
// Compares font names without regard to the case of ASCII letters.
bool SameFace(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

// Unlike HtmlStrAttr it always adds quotes and takes quotes in the value as part of the text. The
// ampersand is replaced first, for the reason given in HtmlEscapeText.
std::string QuotedAttr(const std::string& value) {
    std::string v = value;
    ReplaceAll(v, "&", "&amp;");
    ReplaceAll(v, "\"", "&quot;");
    ReplaceAll(v, "<", "&lt;");
    return "\"" + v + "\"";
}

struct StyleTag {
    TFontStyle style;
    const char* open;
    const char* close;
};
// In opening order.
const StyleTag kStyleTags[] = {{fsBold, "<b>", "</b>"},
                               {fsItalic, "<i>", "</i>"},
                               {fsUnderline, "<u>", "</u>"},
                               {fsStrikeOut, "<s>", "</s>"}};

// Opens the styles that are in have but not in without, so styles common to both texts produce no
// tags.
void OpenStyles(TFontStyles have, TFontStyles without, std::string& out) {
    for (const auto& t : kStyleTags)
        if (have.Contains(t.style) && !without.Contains(t.style)) out += t.open;
}
void CloseStyles(TFontStyles have, TFontStyles without, std::string& out) {
    // Runs backwards so that the tags nest: what was opened last is closed first. The start index
    // 3 is the last entry of kStyleTags and must change with the size of that table.
    for (int i = 3; i >= 0; --i)
        if (have.Contains(kStyleTags[i].style) && !without.Contains(kStyleTags[i].style)) out += kStyleTags[i].close;
}
}  // namespace

// Writes only what differs from base, the font already in force around the text; without a base it
// writes everything. HtmlCloseFontTagsForFont must get the same font, base and includeFace, since
// it works out again from them which tags were opened.
void HtmlOpenFontTagsForFont(const TFont& font, const TFont* base, bool includeFace, std::string& result,
                             uint16_t options) {
    std::string attrs;
    if (!base || base->Size() != font.Size())
        attrs += " size=" + HtmlIntAttr(FontSizeToHtmlSize(font.Size()), options);
    if (!base || base->Color != font.Color) attrs += " color=" + ColorToHtmlCode(font.Color, true);
    if (includeFace && (!base || !SameFace(base->Name, font.Name))) attrs += " face=" + QuotedAttr(font.Name);
    if (!attrs.empty()) result += "<font" + attrs + ">";
    if (base) {
        // Styles of the surroundings that this font lacks are switched off for the length of the
        // text: with a bold base and an italic font of the same size, colour and face, the result
        // is "</b><i>".
        CloseStyles(base->Style, font.Style, result);
        OpenStyles(font.Style, base->Style, result);
    } else {
        OpenStyles(font.Style, TFontStyles(), result);
    }
}

void HtmlCloseFontTagsForFont(const TFont& font, const TFont* base, bool includeFace, std::string& result) {
    if (base) {
        // The mirror image of the opening: the font's own styles end and those of the base come
        // back, before the font tag itself is closed.
        CloseStyles(font.Style, base->Style, result);
        OpenStyles(base->Style, font.Style, result);
    } else {
        CloseStyles(font.Style, TFontStyles(), result);
    }
    // Must test the same conditions as the attributes in HtmlOpenFontTagsForFont; otherwise a
    // closing tag would be missing or left over.
    bool same = base && base->Size() == font.Size() && base->Color == font.Color &&
                (!includeFace || SameFace(base->Name, font.Name));
    if (!same) result += "</font>";
}

std::string FontToCSS(const TFont& font, bool includeFamily) {
    std::string s;
    auto add = [&s](const std::string& decl) { AppendWithSpace(s, decl); };
    if (font.Style.Contains(fsBold)) add("font-weight: bold;");
    if (font.Style.Contains(fsItalic)) add("font-style: italic;");
    // A font with no size of at least one point is given by its height in pixels.
    if (font.Size() < 1) add("font-size: " + std::to_string(font.Height()) + "px;");
    else add("font-size: " + std::to_string(font.Size()) + "pt;");
    if (includeFamily) {
        if (SameFace(font.Name, "Symbol") || SameFace(font.Name, "Wingdings")) {
            add("font-family: 'Arial Unicode MS', 'Lucida Sans Unicode', 'Arial';");
        } else {
            std::string name;
            for (char c : font.Name) {
                // The name stands in apostrophes, so an apostrophe or a backslash inside it gets a
                // backslash in front.
                if (c == '\'' || c == '\\') name += '\\';
                // A double quote is written by its code, so it can't end a style attribute that is
                // itself in double quotes. The blank closes the CSS escape; without it a following
                // hex digit would be read as part of the code.
                if (c == '"') name += "\\22 ";
                else name += c;
            }
            add("font-family: '" + name + "';");
        }
    }
    // Both decorations are gathered into one declaration, because a second text-decoration would
    // replace the first rather than add to it.
    std::string deco;
    if (font.Style.Contains(fsUnderline)) AppendWithSpace(deco, "underline");
    if (font.Style.Contains(fsStrikeOut)) AppendWithSpace(deco, "line-through");
    if (!deco.empty()) add("text-decoration: " + deco + ";");
    add("color: " + ColorToHtmlCode(font.Color, false) + ";");
    return s;
}

std::string ColorToHtmlCode(TColor color, bool quoted) {
    // No colour gives an empty text, without quotes even when quoted is set; callers needing a
    // value must handle clNone themselves, as ColorToCSSColor does.
    if (color == clNone) return {};
    // The window text colour is always written as black, whatever the system's setting; other
    // system colours take their current value.
    TColor rgb = color == clWindowText ? clBlack : ColorToRGB(color);
    static const char kHex[] = "0123456789abcdef";
    std::string s = "#";
    for (int v : {GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)}) {
        s += kHex[v >> 4];
        s += kHex[v & 15];
    }
    return quoted ? "\"" + s + "\"" : s;
}

std::string ColorToCSSColor(TColor color) { return color == clNone ? "transparent" : ColorToHtmlCode(color, false); }

bool IsUrl(std::string_view text) {
    // The hook is asked first and gets the text with its case unchanged. It can only add
    // addresses: when it declines, the prefixes are still tried.
    if (UrlHook() && UrlHook()(std::string(text))) return true;
    static const char* const kPrefixes[] = {"http://", "ftp://",  "file://", "gopher://", "mailto:", "https://",
                                            "news:",   "telnet:", "wais:",   "www.",      "ftp."};
    std::string lower(text);
    for (char& c : lower) c = LowerAscii(c);
    for (const char* p : kPrefixes)
        if (StartsWithText(p, lower)) return true;
    return false;
}

bool IsEmailAddress(std::string_view text) {
    size_t at = text.find('@');
    if (at == std::string_view::npos) return false;
    size_t dot = text.rfind('.');
    return dot != std::string_view::npos && dot > at;
}

// ---------------------------------------------------------------------------
// RTF

std::string RTFHexByte(uint8_t b) {
    static const char kHex[] = "0123456789abcdef";
    // The leading backslash is not included; callers put it in front. The byte 0xE9 gives 'e9.
    return std::string{'\'', kHex[b >> 4], kHex[b & 15]};
}

// Makes text pure ASCII by writing control and high bytes as hex escapes. It adds backslashes of
// its own, so the text's backslashes and braces must be escaped before this call, not after it.
void RTFEscapeHigh(std::string& text, bool typographic) {
    bool any = false;
    for (char c : text) {
        uint8_t b = static_cast<uint8_t>(c);
        if (b < 32 || b >= 128) { any = true; break; }
    }
    // Plain ASCII, the common case, is left as it is without building a copy.
    if (!any) return;
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        uint8_t b = static_cast<uint8_t>(c);
        // The blank ends the control word and is swallowed by the RTF reader, so it is no part of
        // the text. The two codes are the bullet and the hard space of Windows-1252.
        if (typographic && b == 0x95) out += "\\bullet ";
        else if (typographic && b == 0xA0) out += "\\~";
        else if (b < 32 || b >= 128) out += "\\" + RTFHexByte(b);
        else out += c;
    }
    text = std::move(out);
}

std::string RTFEscapeText(std::string_view text, bool specialCode, bool typographic) {
    std::string s(text);
    // Special code keeps its backslashes and braces as working RTF; its high bytes are still
    // turned to hex by the next line.
    if (!specialCode) InsertBeforeCharsInSet(s, '\\', "\\{}");
    RTFEscapeHigh(s, typographic);
    return s;
}

std::string RTFEscapeCodePageText(std::string_view text, unsigned codePage, bool specialCode) {
    if (specialCode || !platform::IsDoubleBytePage(codePage)) return RTFEscapeText(text, specialCode, false);
    std::string out;
    out.reserve(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<uint8_t>(text[i]);
        // In a double-byte page the second byte of a character may equal a backslash or a brace.
        // Writing both bytes as hex keeps them together and stops that byte from being escaped as
        // a character of its own. A lead byte at the very end has no partner and is handled as a
        // single byte below.
        if (platform::IsDoubleByteLeadByte(codePage, b) && i + 1 < text.size()) {
            out += "\\" + RTFHexByte(b) + "\\" + RTFHexByte(static_cast<uint8_t>(text[i + 1]));
            ++i;
        } else if (b < 32 || b >= 128) {
            out += "\\" + RTFHexByte(b);
        } else {
            if (b == '\\' || b == '{' || b == '}') out += '\\';
            out += static_cast<char>(b);
        }
    }
    return out;
}

std::string RTFEscapeFieldText(std::string_view text) {
    std::string s(text);
    // The field instruction's own escape first, then the RTF one, so that a
    // brace can never open or close a group.
    InsertBeforeCharsInSet(s, '\\', "\\");
    // A backslash of the text thus leaves as four, doubled once by each pass, while a brace gets a
    // single backslash.
    InsertBeforeCharsInSet(s, '\\', "\\{}");
    RTFEscapeHigh(s, false);
    return s;
}

// For names that can't carry escaped markup characters: a backslash or brace is replaced by an
// underscore, so different names may become equal.
std::string RTFEscapeName(std::string_view text) {
    std::string s(text);
    ReplaceCharsInSet(s, '_', "\\{}");
    RTFEscapeHigh(s, false);
    return s;
}

namespace {
// Letters and digits of Windows-1252.
bool IsAlphaNumeric1252(uint8_t b) {
    if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) return true;
    // The accented and special letters that lie below 0xC0. From there up everything is a letter
    // but the multiplication sign, 0xD7, and the division sign, 0xF7.
    switch (b) {
        case 0x83: case 0x8A: case 0x8C: case 0x8E: case 0x9A: case 0x9C: case 0x9E: case 0x9F:
        case 0xAA: case 0xB5: case 0xBA:
            return true;
        default:
            return b >= 0xC0 && b != 0xD7 && b != 0xF7;
    }
}
}  // namespace

std::string RTFSafeIdentifier(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (!IsAlphaNumeric1252(static_cast<uint8_t>(c))) c = '_';
    // Runs last, since the backslashes it adds would themselves be turned into underscores. "my
    // style-1" gives "my_style_1", and a letter such as 0xE9 stays as a hex escape.
    RTFEscapeHigh(s, false);
    return s;
}

std::string RTFUnicodeText(std::string_view utf16, unsigned codePage, bool specialCode, bool withAnsi) {
    std::string out;
    for (size_t i = 0, n = UnitCount(utf16); i < n; ++i) {
        char16_t c = UnitAt(utf16, i);
        if (c >= 1 && c <= 127) {
            out += RTFEscapeText(std::string(1, static_cast<char>(c)), specialCode, true);
            continue;
        }
        if (!specialCode) {
            const char* word = nullptr;
            switch (c) {
                case 0x2014: word = "\\emdash "; break;
                case 0x2013: word = "\\endash "; break;
                case 0x2018: word = "\\lquote "; break;
                case 0x2019: word = "\\rquote "; break;
                case 0x201C: word = "\\ldblquote "; break;
                case 0x201D: word = "\\rdblquote "; break;
                case 0x2002: word = "\\enspace "; break;
                case 0x2003: word = "\\emspace "; break;
                case 0x2005: word = "\\qmspace "; break;
                case 0x0095: word = "\\bullet "; break;
                case 0x00A0: word = "\\~"; break;
                case 0x00AD: word = "\\-"; break;
                default: break;
            }
            if (word) {
                out += word;
                continue;
            }
        }
        std::string u = "\\u" + std::to_string(static_cast<int16_t>(c)) + " ";
        if (!withAnsi) {
            out += u;
            continue;
        }
        std::string ansi = ConvertFromUnicodeText(codePage, utf16.substr(2 * i, 2));
        std::string escaped;
        if (ansi.size() > 1 && !specialCode) {
            // Every byte of a multi-byte form as \'hh: its second byte may be
            // a backslash or a brace.
            for (char b : ansi) escaped += "\\" + RTFHexByte(static_cast<uint8_t>(b));
        } else {
            escaped = RTFEscapeText(ansi, specialCode, false);
        }
        if (ansi.size() == 1) {
            out += u + escaped;
        } else {
            out += "\\uc" + std::to_string(ansi.size()) + u + escaped + "\\uc1 ";
        }
    }
    return out;
}

void RTFWriteUnicodeText(TStream& stream, std::string_view utf16, unsigned codePage, bool specialCode,
                         bool withAnsi) {
    stream.WriteString(RTFUnicodeText(utf16, codePage, specialCode, withAnsi));
}

// ---------------------------------------------------------------------------
// Colours

int DVNearest(double x) {
    if (!std::isfinite(x)) return 0;
    if (x >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (x <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(RoundHalfEven(x));
}

int ColorBrightness(TColor color) {
    TColor rgb = ColorToRGB(color);
    // The weights add up to 1, so the result stays within 0 to 255: pure green gives 0.59 x 255 =
    // 150.45, that is 150.
    return DVNearest(0.3 * GetRValue(rgb) + 0.59 * GetGValue(rgb) + 0.11 * GetBValue(rgb));
}

TColor ColorToGray(TColor color) {
    if (color == clNone) return color;
    int g = std::min(ColorBrightness(color), 255);
    return RGB(g, g, g);
}

// Gives the listed system colours fixed values, so that a printout doesn't depend on the colour
// scheme of the screen. Other colours pass through.
TColor PrinterSysColor(TColor color) {
    if (color == clScrollBar || color == clBtnFace) return 0xC0C0C0;
    if (color == clWindow || color == clBtnHighlight) return clWhite;
    if (color == clWindowText) return clBlack;
    if (color == clBtnShadow) return 0x808080;
    return color;
}

TColor ColorForColorMode(TColor color, TDVColorMode mode) {
    if (color == clNone) return color;
    switch (mode) {
        case TDVColorMode::dvcmColor: return color;
        case TDVColorMode::dvcmPrinterColor: return PrinterSysColor(color);
        // The system colours are fixed first, so the grey too is independent of the screen's
        // scheme.
        case TDVColorMode::dvcmGrayScale: return ColorToGray(PrinterSysColor(color));
        case TDVColorMode::dvcmBlackAndWhite:
        // Only a colour equal to clWhite stays white; everything else, however light, turns black.
        case TDVColorMode::dvcmBlackOnWhite: return color == clWhite ? clWhite : clBlack;
    }
    return color;
}

TColor BackColorForColorMode(TColor color, TDVColorMode mode) {
    if (color == clNone) return color;
    // Foregrounds turn black in these modes, so backgrounds all turn white to keep the text
    // readable. clNone has already left above and stays transparent.
    if (mode == TDVColorMode::dvcmBlackAndWhite || mode == TDVColorMode::dvcmBlackOnWhite) return clWhite;
    return ColorForColorMode(color, mode);
}

// ---------------------------------------------------------------------------
// Resolution and scaling

namespace {
int32_t Scale(int32_t value, int32_t num, int32_t den) {
    // Without a usable resolution the value is passed on unscaled rather than divided by zero.
    if (den <= 0) return value;
    int64_t p = int64_t{value} * num;
    // The quotient serves only to test the range in 64 bits. It is cut off while MulDiv rounds, so
    // the limits below leave room for one more step up or down.
    int64_t q = p / den;
    // MulDiv answers -1 when the result does not fit; clamp instead.
    if (q > std::numeric_limits<int32_t>::max() - 1) return std::numeric_limits<int32_t>::max();
    if (q < std::numeric_limits<int32_t>::min() + 1) return std::numeric_limits<int32_t>::min();
    return MulDiv(value, num, den);
}
}  // namespace

// Going from 96 to 600 pixels per inch, 48 becomes 48 x 600 / 96 = 300. The four functions differ
// only in axis and direction.
int32_t ScreenToDeviceX(int32_t value, const TDVResolutionInfo& r) { return Scale(value, r.DeviceX, r.ScreenX); }
int32_t ScreenToDeviceY(int32_t value, const TDVResolutionInfo& r) { return Scale(value, r.DeviceY, r.ScreenY); }
int32_t DeviceToScreenX(int32_t value, const TDVResolutionInfo& r) { return Scale(value, r.ScreenX, r.DeviceX); }
int32_t DeviceToScreenY(int32_t value, const TDVResolutionInfo& r) { return Scale(value, r.ScreenY, r.DeviceY); }

// Scales the edges, not the width and height, so rectangles that share an edge on the device still
// share it on the screen.
void DeviceToScreenRect(TRect& rect, const TDVResolutionInfo& r) {
    rect.Left = DeviceToScreenX(rect.Left, r);
    rect.Right = DeviceToScreenX(rect.Right, r);
    rect.Top = DeviceToScreenY(rect.Top, r);
    rect.Bottom = DeviceToScreenY(rect.Bottom, r);
}

void GetResolutionInfo(TDVResolutionInfo& r, const TCanvas& canvas) {
    // The canvas reports a single resolution, which is used for both axes.
    r.DeviceX = r.DeviceY = canvas.PixelsPerInch();
    r.ScreenX = r.ScreenY = ScreenPixelsPerInch();
}

int GetScreenPixelsPerInchY() {
    return DVScreenPixelsPerInchOverride >= 1 ? DVScreenPixelsPerInchOverride : ScreenPixelsPerInch();
}

// ---------------------------------------------------------------------------
// Pictures and lines

bool IsTransparentGraphic(const TGraphic& graphic) {
    // A bitmap follows its own flag and a JPEG has no transparent parts. Any other class counts as
    // transparent, which tells the caller to expect the background to show through.
    if (dynamic_cast<const TBitmap*>(&graphic)) return graphic.Transparent;
    if (dynamic_cast<const TJPEGImage*>(&graphic)) return false;
    return true;
}

void DrawGraphicToDevice(TCanvas& canvas, int x, int y, bool stretch, const TGraphic& graphic,
                         const TDVResolutionInfo* r, int width, int height) {
    // A negative width or height stands for the picture's own size. This is settled before
    // scaling, so that size too is taken as screen pixels. x and y are not scaled and must already
    // be in device units.
    if (width < 0) width = graphic.Width();
    if (height < 0) height = graphic.Height();
    if (r) {
        width = ScreenToDeviceX(width, *r);
        height = ScreenToDeviceY(height, *r);
    }
    if (stretch) {
        canvas.StretchDraw(Bounds(x, y, width, height), graphic);
    } else if (dynamic_cast<const TBitmap*>(&graphic)) {
        canvas.StretchDraw(Bounds(x, y, width, height), graphic);
    }
}

void DrawLinePattern(TCanvas& canvas, TColor color, int pattern, int unit, int y, int right, int left,
                     int thickness) {
    // Pen and brush are set before any early return and are not restored, so the caller must not
    // count on their earlier values. The pen draws the thin solid line, the brush fills bands and
    // dots.
    canvas.Pen().Color = color;
    canvas.Brush().Color = color;
    canvas.Brush().Style = TBrushStyle::bsSolid;
    const int t = std::max(thickness, 1);
    // y may lie at either end of the int range: the band saturates.
    const int top = platform::SaturateInt(int64_t{y} - t / 2);
    // The band is centred on y, with bottom outside it: y = 10 and a thickness of 3 cover the rows
    // 9 to 11.
    const int bottom = platform::SaturateInt(int64_t{top} + t);
    if (right <= left) return;
    // Numbers outside 1 to 5 mean a solid line.
    if (pattern <= 0 || pattern > 5) {
        // The canvas cuts the line or band to what shows.
        if (t == 1) {
            canvas.Pen().Width = 1;
            canvas.MoveTo(left, y);
            canvas.LineTo(right, y);
        } else {
            canvas.FillRect(Rect(left, top, right, bottom));
        }
        return;
    }
    // unit is given in 96ths of an inch and scaled to the canvas: 8 at 600 pixels per inch is 50.
    // When u is 0 the patterns take their lengths from the thickness instead.
    const int u = unit != 0 ? DVNearest(unit * static_cast<double>(canvas.Font().PixelsPerInch()) / 96.0) : 0;
    auto step = [](int v) { return std::max(v, 1); };  // every step advances
    auto piece = [&](int64_t x, int w) {
        // A piece is at least one pixel wide, so short dots don't vanish, and is cut off at the
        // right end of the line.
        int64_t r = std::min<int64_t>(x + std::max(w, 1), right);
        if (r > x) canvas.FillRect(Rect(static_cast<int>(x), top, static_cast<int>(r), bottom));
    };

    // Pieces of one period: offsets and widths from the period's start.
    struct Piece {
        int offset, width;
    };
    std::vector<Piece> pieces;
    int period = 0;
    bool circles = false;
    switch (pattern) {
        case 1:
            // Dots thicker than 2 are drawn round, one pixel wider than the line: a thickness of 4
            // gives circles 5 wide every 8 pixels.
            circles = t > 2;
            pieces = {{0, circles ? t + 1 : t}};
            period = step(2 * t);
            break;
        case 2:
            // Dash and gap are of equal length.
            if (u == 0) { pieces = {{0, t}}; period = step(2 * t); }
            else { pieces = {{0, DVNearest(u / 2.0)}}; period = step(u); }
            break;
        case 3:
            // Two thirds dash, one third gap.
            if (u == 0) { pieces = {{0, 2 * t}}; period = step(3 * t); }
            else { pieces = {{0, DVNearest(2.0 * u / 3)}}; period = step(u); }
            break;
        case 4:
            if (u == 0) {
                // A dash and a dot: with a thickness of 2 the dash covers 0 to 4, the dot 6 to 8,
                // and the period is 10.
                pieces = {{0, 2 * t}, {step(3 * t), t}};
                period = step(3 * t) + step(2 * t);
            } else {
                // The same in sevenths of u: for 14 the dash is 8 wide, the dot starts at 10 with
                // a width of 2, and the period is 14.
                int dot = step(DVNearest(5.0 * u / 7));
                pieces = {{0, DVNearest(4.0 * u / 7)}, {dot, DVNearest(u / 7.0)}};
                period = dot + step(DVNearest(2.0 * u / 7));
            }
            break;
        case 5:
            if (u == 0) {
                // A dash and two dots: with a thickness of 2 the dash starts at 0 and is 4 wide,
                // the dots start at 6 and 10, and the period is 14.
                int first = step(3 * t), second = first + step(2 * t);
                pieces = {{0, 2 * t}, {first, t}, {second, t}};
                period = second + step(2 * t);
            } else {
                // The same in eighths of u: for 16 the dash is 6 wide, the dots start at 8 and 12
                // with a width of 2, and the period is 16.
                int first = step(DVNearest(u / 2.0)), s = step(DVNearest(u / 4.0)), dot = DVNearest(u / 8.0);
                pieces = {{0, DVNearest(3.0 * u / 8)}, {first, dot}, {first + s, dot}};
                period = first + 2 * s;
            }
            break;
    }

    // Whole periods left of the visible part are skipped, keeping the phase,
    // and the pieces end one period past it.
    const TRect clip = canvas.VisibleRect();
    // Nothing of the band shows, so there is no loop to run. The extra 1 allows for circles, which
    // reach one pixel below the band.
    if (clip.IsEmpty() || top >= clip.Bottom || int64_t{top} + t + 1 <= clip.Top) return;
    int64_t start = left;
    // The integer division steps by whole periods, so the pattern doesn't shift while scrolling:
    // from 0 with a period of 10 and a visible left edge at 95, drawing starts at 90.
    if (clip.Left - int64_t{period} > start) start += (clip.Left - start) / period * period;
    int64_t end = std::min<int64_t>(right, int64_t{clip.Right} + period);
    for (int64_t x = start; x < end; x += period) {
        for (const Piece& p : pieces) {
            int64_t px = x + p.offset;
            // Offsets rise within a period, so the pieces after this one lie past the end as well.
            if (px >= right) break;
            if (circles) {
                if (px + p.width >= right) break;  // the next circle must end before right
                canvas.Ellipse(static_cast<int>(px), top, static_cast<int>(px + p.width),
                               platform::SaturateInt(int64_t{top} + p.width));
            } else {
                piece(px, p.width);
            }
        }
    }
}

}  // namespace richtext
