// Conversions between 8-bit text and UTF-16 by code-page number, the system's
// code pages, upper-casing of UTF-16 text and the keyboard's locale.
//
// Single-byte pages (874, 1250-1258) are tables compiled into the program;
// the double-byte pages (932, 936, 949, 950, 1361), the OEM page (850) and the
// Macintosh page (10000) go through the C library's iconv.
//
// A conversion never fails for a page that is supported: a byte or sequence
// that the page does not define is replaced where it stands, and a character
// that the page lacks becomes the default character. Only an unsupported page
// number makes a conversion fail (std::nullopt), so that callers can fall
// back to another page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Code-page numbers that stand for a page of the system.
constexpr unsigned CP_ACP = 0;         // the ANSI page
constexpr unsigned CP_OEMCP = 1;       // the OEM page
constexpr unsigned CP_MACCP = 2;       // the Macintosh page
constexpr unsigned CP_THREAD_ACP = 3;  // the ANSI page of the thread (the same here)

constexpr unsigned kOemCodePage = 850;
constexpr unsigned kMacCodePage = 10000;

// Flags of MultiByteToWideChar.
constexpr unsigned MB_PRECOMPOSED = 0x01;    // precomposed characters (always the case here)
constexpr unsigned MB_USEGLYPHCHARS = 0x04;  // control bytes of the OEM page as their glyphs

// Flags of WideCharToMultiByte.
constexpr unsigned WC_DISCARDNS = 0x10;        // with WC_COMPOSITECHECK: drop a mark that does not compose
constexpr unsigned WC_SEPCHARS = 0x20;         // with WC_COMPOSITECHECK: convert such a mark on its own
constexpr unsigned WC_DEFAULTCHAR = 0x40;      // with WC_COMPOSITECHECK: such a mark becomes the default character
constexpr unsigned WC_COMPOSITECHECK = 0x200;  // a base character and a following non-spacing mark
                                               // become the precomposed character when the page has it

// The system's ANSI code page (1252), OEM page (850) and Macintosh page (10000).
unsigned GetACP();
unsigned GetOEMCP();
unsigned GetMacCP();

// The page a number stands for: CP_ACP and CP_THREAD_ACP give GetACP(),
// CP_OEMCP GetOEMCP(), CP_MACCP GetMacCP(); any other number is itself.
unsigned ResolveCodePage(unsigned codePage);

// Whether conversions by this page number work (after ResolveCodePage).
bool IsValidCodePage(unsigned codePage);

// 8-bit text to UTF-16. Undefined bytes of a single-byte page become the C1
// control of the same value when they lie in 0x80-0x9F, else U+FFFD; a byte
// that does not start a valid sequence of a multi-byte page becomes U+FFFD and
// the conversion goes on with the next byte. nullopt only for an unsupported page.
std::optional<std::u16string> MultiByteToWideChar(unsigned codePage, unsigned flags,
                                                  std::string_view bytes);
// The same into out (its capacity reused); false (out emptied) only for an
// unsupported page.
bool MultiByteToWideChar(unsigned codePage, unsigned flags, std::string_view bytes, std::u16string& out);

// UTF-16 to 8-bit text. A code unit that the page lacks (a lone or paired
// surrogate included) becomes defaultChar, one per code unit; no best-fit
// substitutes are made. nullopt only for an unsupported page.
std::optional<std::string> WideCharToMultiByte(unsigned codePage, unsigned flags,
                                               std::u16string_view text, char defaultChar = '?');

// Whether the page frames characters of two bytes (932, 936, 949, 950, 1361).
bool IsDoubleBytePage(unsigned codePage);
// Whether the byte opens a two-byte character in the page (after
// ResolveCodePage); never in a single-byte page.
bool IsDoubleByteLeadByte(unsigned codePage, unsigned char b);
// Bytes of the character that starts at bytes[pos] in the page: 2 for a lead
// byte with a valid trail byte after it, else 1 (0 at or past the end).
std::size_t CharSequenceLength(unsigned codePage, std::string_view bytes, std::size_t pos);

// Upper-cases each code unit in place by the simple Unicode mapping (one code
// unit for one); surrogates and units without a single-unit capital stay.
void CharUpperBuffW(char16_t* text, std::size_t count);

// Locale values asked by GetLocaleInfoA.
constexpr unsigned LOCALE_ILANGUAGE = 0x0001;             // language id as 4 hexadecimal digits
constexpr unsigned LOCALE_IDEFAULTANSICODEPAGE = 0x1004;  // ANSI code page in decimal

// The keyboard's input locale; its low word is a language identifier. The
// programs run with a Spanish (Spain) keyboard here.
std::uint32_t GetKeyboardLayout();

// The locale value lcType of the locale whose low word is a language id;
// empty when it is not known.
std::string GetLocaleInfoA(std::uint32_t locale, unsigned lcType);

namespace detail {
// A generated single-byte table: 256 code units, 0xFFFF for undefined bytes.
struct TSingleBytePage {
    unsigned codePage;
    const char16_t* table;
};
extern const TSingleBytePage kSingleBytePages[];
extern const int kSingleBytePageCount;
}  // namespace detail

}  // namespace platform
