// Writing text to document streams (the bytes of a text as they are, alone,
// followed by CR LF, or followed by CR LF on request), and the pieces of the
// DVF document stream shared by the document and its items: lines, hex
// lines, counted binary blocks, header fields and one-line escaping.
//
// The field readers work on a view of the rest of a header line and take
// their field off its front; they answer false, leaving the view as it was,
// when the field is not there or does not parse. Integers must fit 32 bits.
// A stream that cannot take the bytes raises its exception.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/rtl/Classes.h"

namespace platform {
class TGraphic;
}

namespace richtext {

class TDVTag;
class TDVStyle;
class TCustomDVInfos;

void WriteStreamString(platform::TStream& stream, std::string_view text);
void WriteStreamLine(platform::TStream& stream, std::string_view text);
void WriteTextToStream(platform::TStream& stream, std::string_view text, bool addCRLF);

// The names the HTML and text writers use for the first two.
inline void WriteToStream(platform::TStream& stream, std::string_view text) { WriteStreamString(stream, text); }
inline void WriteLnToStream(platform::TStream& stream, std::string_view text) { WriteStreamLine(stream, text); }

// One text line: the hex of the bytes when isUnicode and asHex, else the
// bytes; CR LF follows, except after a Unicode line not in hex, which ends
// with U+2029 (the bytes 29 20).
void WriteDVFTextLine(platform::TStream& stream, std::string_view text, bool isUnicode, bool asHex);

// Two upper-case hex digits per byte (WideStringToHex: the UTF-16 bytes low
// byte first, four digits per unit).
std::string StringToHex(std::string_view bytes);
std::string WideStringToHex(std::u16string_view text);
std::string StreamToHex(platform::TStream& stream);
// The reverse; either case is accepted. False on an odd length or a
// character that is not a hex digit (out is then unspecified).
bool HexToString(std::string_view hex, std::string& out);
bool HexToWideString(std::string_view hex, std::u16string& out);
bool HexToStream(std::string_view hex, platform::TStream& stream);

// A 32-bit size, then the whole source stream from its start.
void WriteStreamWithSize(platform::TStream& stream, platform::TStream& source);
// A binary block: the 32-bit byte count, then the bytes.
void WriteDVFBinaryBlock(platform::TStream& stream, std::string_view bytes);

// Pictures through their own stream format.
std::string GraphicToString(const platform::TGraphic& graphic);
std::string GraphicToHex(const platform::TGraphic& graphic);
void DVFSaveGraphicBinary(platform::TStream& stream, const platform::TGraphic& graphic);
// A new picture of className loaded from exactly the bytes given (a loader
// never sees what follows); nullptr for an unknown class or bytes the class
// refuses.
std::unique_ptr<platform::TGraphic> LoadGraphicFromString(const std::string& className, std::string_view bytes);
std::unique_ptr<platform::TGraphic> LoadGraphicFromHex(const std::string& className, std::string_view hex);

// One-line fields: CR becomes the byte 1 and LF the byte 2, and back; NUL
// bytes are dropped both ways.
std::string EscapeDVFLine(std::string_view text);
std::string UnescapeDVFLine(std::string_view text);

// A double-quoted string, inner quotes doubled.
std::string MakeDVFQuotedString(std::string_view text);

// Header fields. Each takes one blank-separated field off the front of rest
// (leading blanks skipped) and steps over it.
bool ReadDVFWord(std::string_view& rest, std::string_view& word);
// A whole field as a 32-bit integer (an optional sign, then digits only).
bool ParseDVFInt32(std::string_view s, int32_t& value);
bool ReadDVFInteger(std::string_view& rest, int32_t& value);
bool ReadDVFQuotedString(std::string_view& rest, std::string& value);
// A tag: a quoted string when quotedAllowed, else a word. With string tags
// an unquoted "0" is no tag and any other word the tag's text; with integer
// tags the word is the integer.
bool ReadDVFTag(std::string_view& rest, bool tagsArePChars, bool quotedAllowed, TDVTag& tag);
// A style reference: a number, or a quoted StyleName looked up among the
// text (paragraph) styles of style (-1 when no style has the name, or
// without a sheet). byName tells which form was met.
bool ReadDVFTextStyleRef(std::string_view& rest, TDVStyle* style, int32_t& styleNo, bool& byName);
bool ReadDVFParaStyleRef(std::string_view& rest, TDVStyle* style, int32_t& paraNo, bool& byName);
// The same against a given collection (nullptr: no names known).
bool ReadDVFStyleRef(std::string_view& rest, const TCustomDVInfos* styles, int32_t& no, bool& byName);

std::string MakeDVFTagString(const TDVTag& tag, bool tagsArePChars);
// The style's quoted name when useNames and the number is a style of the
// sheet (0 or more, not 0x7FFFFFFF); else the number.
std::string MakeDVFTextStyleString(int32_t styleNo, TDVStyle* style, bool useNames);
std::string MakeDVFParaStyleString(int32_t paraNo, TDVStyle* style, bool useNames);

}  // namespace richtext
