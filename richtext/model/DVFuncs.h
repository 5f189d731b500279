// Small shared routines of the rich-text engine: string editing, numbering
// texts, HTML escaping and attributes, Symbol-font entities, charset names,
// font tags and CSS, URL and e-mail tests, RTF escaping, colour conversion,
// screen/device scaling and line patterns.
//
// "UTF-16 bytes" are the engine's Unicode item texts: code units, low byte
// first, in a std::string (an odd last byte is ignored).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/gfx/Graphics.h"
#include "platform/rtl/Classes.h"

namespace richtext {

using platform::TColor;

// ---------------------------------------------------------------------------
// Global settings

// Screen pixels per inch used in place of the screen's own when 1 or more.
extern int DVScreenPixelsPerInchOverride;
// An extra URL test; IsUrl asks it first when set.
using TDVUrlHook = std::function<bool(const std::string&)>;
void SetDVUrlHook(TDVUrlHook hook);

// ---------------------------------------------------------------------------
// Strings and small routines

std::string ReplaceTabs(std::string_view text, int spacesInTab);
std::string ReplaceTabsW(std::string_view utf16, int spacesInTab);
// Position (from 1) of the first byte equal to value among length bytes; 0
// when absent or the buffer is null.
int64_t FindByteInBuffer(const void* buffer, uint8_t value, int64_t length);
// Replace oldText by newText; an empty oldText changes nothing. Answer the
// number of replacements. ReplaceAll resumes after the inserted text.
// ReplaceAllRepeated also replaces matches that a replacement forms with the
// text around it: when newText is shorter it resumes oldText.size() - 1 bytes
// before the inserted text ("aab", "ab" -> "b" gives "b"); otherwise at the
// first match that reaches past the inserted text, so that a newText holding
// oldText does not loop.
int ReplaceAllRepeated(std::string& text, std::string_view oldText, std::string_view newText);
int ReplaceAll(std::string& text, std::string_view oldText, std::string_view newText);
// "%" and two hexadecimal digits become that byte, left to right once; without
// decodeLineBreaks the values 10 and 13 stay encoded.
void UrlDecodeInPlace(std::string& text, bool decodeLineBreaks);
// Every byte found in chars becomes ch.
void ReplaceCharsInSet(std::string& text, char ch, std::string_view chars);
// Inserts ch before every byte found in chars.
void InsertBeforeCharsInSet(std::string& text, char ch, std::string_view chars);
// text + " " + value, or value when text is empty.
void AppendWithSpace(std::string& text, std::string_view value);
// True when text is longer than prefix and begins with it (case-sensitive).
bool StartsWithText(std::string_view prefix, std::string_view text);
int HexDigitValue(char c);
int SignOf(int64_t value);
bool PointInBox(int x, int y, int left, int top, int width, int height);
bool AreRectsEqual(const platform::TRect& a, const platform::TRect& b);
int LineThicknessForSize(int size);
// The CSS size of sub- and superscript text, about two thirds of size.
int CSSSizeStep(int size);

// ---------------------------------------------------------------------------
// Numbering texts

// Roman numerals in capitals; "?" below 1.
std::string IntToRoman(int value);
// Bijective base 26: 1 "A", 26 "Z", 27 "AA"; empty for 0 and below.
std::string IntToLetters(int value);

// ---------------------------------------------------------------------------
// HTML

// Bits of the HTML save options read here.
inline constexpr uint16_t kHtmlOptXHTML = 0x2000;
inline constexpr uint16_t kHtmlOptUTF8 = 0x4000;

// "&", ">", "<" as entities; each pair of blanks becomes "&nbsp; " so a run
// of n blanks is n-1 "&nbsp;" and one blank. Unchanged with specialCode.
// Control characters HTML cannot carry (C0 but tab, CR and LF; DEL) become
// "&#65533;".
std::string HtmlEscapeText(std::string_view text, bool specialCode);
// Under XHTML "&nbsp;" becomes "&#160;", which an XML reader knows without a DTD.
void HtmlXHTMLSpaces(std::string& html, uint16_t options);
// Appends one character. In a run of blanks the first is plain and each
// following one "&nbsp;"; a blank at the text's end is "&nbsp;".
void HtmlEscapeChar(char c, bool& prevWasSpace, bool specialCode, std::string& result, bool isLast);
// UTF-16 text for an 8-bit page: characters from U+0080 as numeric references
// (a surrogate pair as one), U+00A0 as "&nbsp;"; blanks as HtmlEscapeChar,
// a leading one as "&nbsp;".
std::string UnicodeToHtml(std::string_view utf16, bool specialCode);
// The same for a UTF-8 page: characters from U+0080 UTF-8 encoded.
std::string UnicodeToHtmlUTF8(std::string_view utf16, bool specialCode);
// "&amp;", "&lt;", "&gt;", "&nbsp;" for &, <, >, U+00A0; empty otherwise.
std::string HtmlEntityOfChar(char16_t c);
// Text in a Symbol-charset font through the Symbol entity table.
std::string SymbolToHtml(std::string_view text);
std::string SymbolToHtmlW(std::string_view utf16);
// HTML charset name of a font charset; empty for others.
std::string CharsetToHtmlName(int charset);
std::string HtmlEmptyTagEnd(uint16_t options);
std::string HtmlFlagAttr(std::string_view name, uint16_t options);
std::string HtmlIntAttr(int64_t value, uint16_t options);
// The value in double quotes, with "&" as "&amp;", "<" as "&lt;" and inner
// double quotes as "&quot;" (a value that already begins and ends with a double quote keeps
// only that pair). Without XHTML a non-empty value made only of letters,
// digits, "#", ".", "_" and "-" is written bare.
std::string HtmlStrAttr(std::string_view text, uint16_t options);
// 1: title="hint"; 2: \o "hint" (RTF-safe); other modes the hint; double
// quotes in the hint become apostrophes; an empty hint stays empty. Mode 1
// escapes nothing else: callers give it a hint already escaped as text.
std::string FormatHintAttribute(int mode, std::string_view hint);
// Backslashes become slashes; with the UTF-8 option converted from codePage.
std::string FileNameToHtmlUrl(std::string_view fileName, unsigned codePage, uint16_t options);
int FontSizeToHtmlSize(int points);
// Font tags of a plain font object against a base font (null: none).
void HtmlOpenFontTagsForFont(const platform::TFont& font, const platform::TFont* base, bool includeFace,
                             std::string& result, uint16_t options);
void HtmlCloseFontTagsForFont(const platform::TFont& font, const platform::TFont* base, bool includeFace,
                              std::string& result);
// CSS declarations of a font.
std::string FontToCSS(const platform::TFont& font, bool includeFamily);
// "#rrggbb" (quoted when asked); empty for clNone.
std::string ColorToHtmlCode(TColor color, bool quoted);
// "transparent" for clNone.
std::string ColorToCSSColor(TColor color);
bool IsUrl(std::string_view text);
bool IsEmailAddress(std::string_view text);

// ---------------------------------------------------------------------------
// RTF

// An apostrophe and two lower-case hexadecimal digits.
std::string RTFHexByte(uint8_t b);
// Bytes below 32 and from 128 as \'hh; with typographic 0x95 "\bullet ", 0xA0 "\~".
void RTFEscapeHigh(std::string& text, bool typographic);
std::string RTFEscapeText(std::string_view text, bool specialCode, bool typographic);
// 8-bit text of codePage as RTF: as RTFEscapeText without typographic words,
// and in a double-byte page both bytes of each two-byte character as \'hh,
// so that a second byte 0x5C, 0x7B or 0x7D is never read as "\", "{", "}".
std::string RTFEscapeCodePageText(std::string_view text, unsigned codePage, bool specialCode);
// Text inside a field instruction: "\" doubled, then "\", "{", "}" escaped.
std::string RTFEscapeFieldText(std::string_view text);
std::string RTFEscapeName(std::string_view text);
std::string RTFSafeIdentifier(std::string_view text);
// UTF-16 text as RTF: ASCII escaped, typographic control words, "\u" with
// an optional ANSI form in codePage ("\ucN" around forms not one byte long).
void RTFWriteUnicodeText(platform::TStream& stream, std::string_view utf16, unsigned codePage, bool specialCode,
                         bool withAnsi);
std::string RTFUnicodeText(std::string_view utf16, unsigned codePage, bool specialCode, bool withAnsi);

// ---------------------------------------------------------------------------
// Colours

enum class TDVColorMode { dvcmColor, dvcmPrinterColor, dvcmGrayScale, dvcmBlackAndWhite, dvcmBlackOnWhite };

int ColorBrightness(TColor color);
TColor ColorToGray(TColor color);
TColor PrinterSysColor(TColor color);
TColor ColorForColorMode(TColor color, TDVColorMode mode);
TColor BackColorForColorMode(TColor color, TDVColorMode mode);

// ---------------------------------------------------------------------------
// Resolution and scaling

struct TDVResolutionInfo {
    int32_t ScreenX = 96, ScreenY = 96, DeviceX = 96, DeviceY = 96;
};

// MulDiv through the pair; a resolution of 0 or less leaves the value as it
// is, and a result beyond 32 bits is clamped.
int32_t ScreenToDeviceX(int32_t value, const TDVResolutionInfo& r);
int32_t ScreenToDeviceY(int32_t value, const TDVResolutionInfo& r);
int32_t DeviceToScreenX(int32_t value, const TDVResolutionInfo& r);
int32_t DeviceToScreenY(int32_t value, const TDVResolutionInfo& r);
void DeviceToScreenRect(platform::TRect& rect, const TDVResolutionInfo& r);
// Device values from the canvas, screen values from the screen.
void GetResolutionInfo(TDVResolutionInfo& r, const platform::TCanvas& canvas);
// The override when it is 1 or more, else the screen's.
int GetScreenPixelsPerInchY();

// ---------------------------------------------------------------------------
// Pictures and lines on a canvas

// A bitmap answers its own transparency; a JPEG never; any other counts as transparent.
bool IsTransparentGraphic(const platform::TGraphic& graphic);
// Draws the graphic at (x, y): width or height below 0 means the graphic's
// own, scaled to the device through r when given; stretched when asked,
// else only a bitmap is drawn.
void DrawGraphicToDevice(platform::TCanvas& canvas, int x, int y, bool stretch, const platform::TGraphic& graphic,
                         const TDVResolutionInfo* r, int width, int height);

// One horizontal line of a pattern (0 solid, 1 dotted, 2 dashed, 3 long
// dashed, 4 dash-dotted, 5 dash-dot-dotted) from left to right centred on y.
// A unit other than 0 sets the pattern's period in 96-dpi pixels.
void DrawLinePattern(platform::TCanvas& canvas, TColor color, int pattern, int unit, int y, int right, int left,
                     int thickness);

// Nearest integer, a half going to the even neighbour.
int DVNearest(double x);

}  // namespace richtext
