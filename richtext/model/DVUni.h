// Character sets in the engine: item text in its two forms (8-bit bytes in a
// code page, or UTF-16 code units packed low byte first into the same 8-bit
// string when the item is Unicode), lengths and positions in characters,
// conversions by code page, charsets, code pages and languages, the
// line-break opportunity search, the drawn form of text, and measuring and
// placing text on a canvas.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class TCanvas;
struct TSize;
}  // namespace platform

namespace richtext {

// The item-option bit that marks an item's text as UTF-16.
constexpr unsigned dvioUnicode = 8;

inline bool IsUnicodeItemText(unsigned options) { return (options & dvioUnicode) != 0; }

// ---------------------------------------------------------------------------
// Item text. Positions count from 1, in characters (two bytes each for
// Unicode text). Indexes and counts outside the text are clamped to it.

int ItemTextLength(std::string_view text, unsigned options);
std::string ItemTextCopy(std::string_view text, int index, int count, unsigned options);
void ItemTextDelete(std::string& text, int index, int count, unsigned options);
// Inserts sub before character index (after the last one when index is past the end).
void ItemTextInsert(std::string_view sub, std::string& text, int index, unsigned options);
// Whether character index is a space; false outside the text.
bool IsItemTextSpaceAt(std::string_view text, int index, unsigned options);
// The first of count code units equal to ch, or nullptr.
const char16_t* FindWideChar(const char16_t* text, char16_t ch, int count);

// ---------------------------------------------------------------------------
// Conversions. "UTF-16 bytes" are code units low byte first in a std::string.
// They never fail: an unsupported code page falls back to the ANSI page, and
// a character a page lacks becomes "?".

std::string ConvertToUnicodeText(unsigned codePage, std::string_view text);
std::string ConvertFromUnicodeText(unsigned codePage, std::string_view unicodeBytes);
std::string ConvertTextToUTF8(unsigned codePage, std::string_view text);
std::u16string CopyBytesToWideString(std::string_view unicodeBytes);
// The same into out (its capacity reused).
void CopyBytesToWideString(std::string_view unicodeBytes, std::u16string& out);
std::string CopyWideStringToBytes(std::u16string_view text);
void SwapByteOrder(char16_t* text, int count);
// Skips a leading U+FFFE/U+FEFF byte-order code: text and count move past it;
// after a byte-reversed one (U+FFFE) the code units left are swapped in place.
void SkipUnicodeBOM(char16_t*& text, int& count);
std::string ConvertKeyboardTextToUnicode(std::string_view text);
// Always false: callers keep such text as UTF-16.
bool CanConvertUnicodeToCodePage(unsigned codePage, std::string_view unicodeBytes);

// ---------------------------------------------------------------------------
// Charsets, code pages and languages.

// The code page of a font charset; 0 (the ANSI page) for DEFAULT, SYMBOL and
// charsets not listed; 1 and 2 stand for the OEM and Macintosh pages.
unsigned CharsetToCodePage(std::uint8_t charset);
// The code page that goes with a text style of this charset: the style
// sheet's default code page when the charset gives 0 (DEFAULT, SYMBOL and
// charsets not listed).
unsigned CharsetToStyleCodePage(std::uint8_t charset, unsigned defCodePage);
std::uint16_t CharsetToLanguage(std::uint8_t charset);
// The charset whose language (CharsetToLanguage) is language, else the
// one of the same primary language; ANSI (0) when none has it.
std::uint8_t LanguageToCharset(std::uint16_t language);
std::uint16_t MakeLanguageId(std::uint16_t primary, std::uint16_t sub);
std::uint32_t MakeLocaleId(std::uint16_t language, std::uint16_t sort);
std::uint32_t LanguageToLocale(std::uint16_t language);
unsigned GetKeyboardCodePage();
std::uint16_t GetKeyboardLanguageId();

// ---------------------------------------------------------------------------
// Line breaking.

enum TDVLineBreakClass : std::uint8_t {
    lbOP, lbCL, lbQU, lbGL, lbNS, lbEX, lbSY, lbIS, lbPR, lbPO,
    lbNU, lbAL, lbID, lbIN, lbHY, lbBA, lbBB, lbB2, lbZW, lbCM,
};

// Break actions of the pair table.
enum TDVBreakAction : std::uint8_t {
    dvbaDirect = 0,    // a break is allowed between the two
    dvbaIndirect = 1,  // only when spaces stand between them
    dvbaProhibited = 2,
};

TDVLineBreakClass GetLineBreakClass(char16_t ch);
TDVBreakAction GetLineBreakAction(TDVLineBreakClass before, TDVLineBreakClass after);

// The character after which a line of text[0..length) may end, when
// text[pos] is the first character that is to go to the next line;
// lastChar tells that pos is the text's last character. nullptr when there is
// no opportunity or pos lies outside the text.
const char16_t* FindUnicodeLineBreak(const char16_t* text, int length, int pos, bool lastChar);

// ---------------------------------------------------------------------------
// The drawn form of text.

// The engine-wide display setting that lets soft hyphens be shown (on by default).
extern bool DVAllowSoftHyphenDisplay;

// The text of an item as it is drawn: all capitals when allCaps (8-bit text
// by codePage, the code page of the item's text style), and for Unicode text
// soft hyphens shown as U+00AC or hidden as U+200B (one that ends a line and
// is hidden stays U+00AD) and, when removeZeroWidth, U+200B, U+200D and U+2060
// taken out.
void PrepareDisplayText(std::string_view text, unsigned options, bool allCaps, unsigned codePage,
                        bool atLineEnd, std::string& result, bool removeZeroWidth, bool showSoftHyphens);

// ---------------------------------------------------------------------------
// Measuring and drawing on a canvas whose font is selected. 8-bit text is read
// in the code page of the canvas font's charset.

int GetZWSPWidth(platform::TCanvas& canvas);
int GetZWJWidth(platform::TCanvas& canvas);
int GetWJWidth(platform::TCanvas& canvas);
// The extent of the text less the widths of U+200B, U+200D and U+2060 in it.
void GetWideTextExtent(platform::TCanvas& canvas, const char16_t* text, int count, platform::TSize& size);
int GetItemTextWidth(std::string_view text, platform::TCanvas& canvas, unsigned options);
// How many of count characters of text (bytes, or UTF-16 bytes for Unicode)
// fit in maxWidth; size gets the extent of the count characters and extents,
// when given, the x after each of them (count integers).
bool GetTextFitBuf(platform::TCanvas& canvas, std::string_view text, int count, platform::TSize& size,
                   unsigned options, int* extents, int& fit, int maxWidth);
void GetItemTextFit(platform::TCanvas& canvas, std::string_view text, int maxWidth, unsigned options,
                    int* extents, int& fit);
// The x of the caret at every character boundary (length+1 values); false,
// with every value -1, when the placed width differs from expectedWidth by 2
// or more or the placed height is 0.
bool GetCharCaretPositions(platform::TCanvas& canvas, std::string_view text, std::vector<int>& positions,
                           int expectedWidth, unsigned options);
// Left and right x of the characters offset .. offset+count-1 (offset counted
// from 0); false when the placement is unusable or the range lies outside the text.
bool GetTextRangeXBounds(platform::TCanvas& canvas, std::string_view text, int offset, int& right, int& left,
                         int width, unsigned options, int count);
// Places the text like GetCharCaretPositions and gives the number of glyphs.
bool GetCharPlacementInfo(platform::TCanvas& canvas, std::string_view text, int& glyphCount,
                          int expectedWidth, unsigned options);
// When use is set, draws the text placed at (x, y) and returns true; otherwise
// draws nothing and returns false.
bool DrawTextWithPlacement(platform::TCanvas& canvas, int x, int y, std::string_view text, bool use,
                           unsigned options);

}  // namespace richtext
