// Windows-1252 (the system's ANSI code page here) to and from Unicode.
#pragma once

#include <string>
#include <string_view>

namespace platform {

constexpr unsigned kAnsiCodePage = 1252;

// Unicode code point of a Windows-1252 byte; the five undefined bytes map to
// the C1 control of the same value.
char32_t Cp1252ToUnicode(unsigned char byte);
// The byte for a code point, or '?' when the page has none.
char Cp1252FromUnicode(char32_t cp);

std::string Cp1252ToUtf8(std::string_view bytes);
// Invalid UTF-8 sequences and characters the page lacks become '?'.
std::string Utf8ToCp1252(std::string_view utf8);
std::u16string Cp1252ToUtf16(std::string_view bytes);
std::string Utf16ToCp1252(std::u16string_view text);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t cp);

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace platform
