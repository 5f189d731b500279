// The clipboard: text, bitmaps and registered formats carrying bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/Graphics.h"

namespace platform {

using TClipboardFormat = uint32_t;
constexpr TClipboardFormat CF_TEXT = 1;
constexpr TClipboardFormat CF_BITMAP = 2;
constexpr TClipboardFormat CF_METAFILEPICT = 3;
constexpr TClipboardFormat CF_DIB = 8;
constexpr TClipboardFormat CF_UNICODETEXT = 13;
constexpr TClipboardFormat CF_ENHMETAFILE = 14;
constexpr TClipboardFormat CF_HDROP = 15;

// The format of that name, the same number for the same name (compared
// without regard to case); registered formats count from 0xC000. The numbers
// are those of the process-wide registry of platform/rtl/ClipFormats.h.
TClipboardFormat RegisterClipboardFormat(const std::string& name);
// The name of a registered format; "" for standard or unknown ones.
std::string ClipboardFormatName(TClipboardFormat format);

// Every setter replaces what the clipboard held, unless called between Open
// and Close: then the formats set are offered together, from Close on.
class TClipboard {
public:
    void Open();
    void Close();
    void Clear();

    bool HasFormat(TClipboardFormat format) const;
    // UTF-8 text.
    std::string AsText() const;
    void SetAsText(const std::string& text);
    // Bytes of a registered format; empty when the clipboard has none.
    std::vector<uint8_t> GetAsHandle(TClipboardFormat format) const;
    void SetAsHandle(TClipboardFormat format, const std::vector<uint8_t>& bytes);
    // A picture: bitmaps as they are, other graphics drawn into a bitmap.
    void SetBitmap(const TBitmap& bitmap);
    void Assign(const TGraphic& graphic);
    void Assign(const TPicture& picture);
    // Fills bitmap from the clipboard; false (bitmap untouched) when it holds no picture.
    bool GetBitmap(TBitmap& bitmap) const;

private:
    int openCount_ = 0;
};

TClipboard& Clipboard();

}  // namespace platform
