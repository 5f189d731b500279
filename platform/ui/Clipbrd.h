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
// and Close: then the formats set are offered together, from Close on. Close
// publishes them even while an error unwinds the stack (it raises nothing
// then).
class TClipboard {
public:
    void Open();
    void Close();
    void Clear();

    bool IsOpen() const { return openCount_ > 0; }

    // Whether the clipboard offers the format (DragDrop.h's table).
    bool HasFormat(TClipboardFormat format) const;
    // UTF-8 text.
    std::string AsText() const;
    void SetAsText(const std::string& text);
    // Bytes of a format as TDataObject::Bytes gives them; empty when the
    // clipboard has none.
    std::vector<uint8_t> GetAsHandle(TClipboardFormat format) const;
    // Puts the bytes of an engine format as the table of Clipbrd.cpp says
    // (text in the ANSI page or UTF-16LE, a DIB, a metafile's bytes, a
    // DROPFILES block, "HTML Format" as the HTML text, registered formats
    // under their name). Raises Exception for a number that is neither a
    // standard nor a registered format, EInvalidGraphic for a DIB that does
    // not decode. SetAsHandle is the same.
    void SetAsFormat(TClipboardFormat format, const std::vector<uint8_t>& bytes);
    void SetAsHandle(TClipboardFormat format, const std::vector<uint8_t>& bytes);
    // Local files, as a file manager's copy offers them.
    void SetFileNames(const std::vector<std::string>& names);
    // A picture: bitmaps as they are, other graphics drawn into a bitmap.
    void SetBitmap(const TBitmap& bitmap);
    void Assign(const TGraphic& graphic);
    // A graphic in its own format: a metafile as image/x-emf or image/x-wmf
    // with its bytes, other graphics as Assign puts them.
    void SetGraphic(const TGraphic& graphic);
    void Assign(const TPicture& picture);
    // Fills bitmap from the clipboard; false (bitmap untouched) when it holds no picture.
    bool GetBitmap(TBitmap& bitmap) const;

private:
    int openCount_ = 0;
};

TClipboard& Clipboard();

// Opens the clipboard for as long as it lives: the formats put meanwhile are
// published together by Close, or when it ends, also when an error leaves the
// scope. Its end raises nothing: a failure to publish there is dropped, so a
// caller that must hear of one closes it itself.
class TClipboardBatch {
public:
    explicit TClipboardBatch(TClipboard& clipboard = Clipboard()) : clipboard_(clipboard) { clipboard_.Open(); }
    ~TClipboardBatch() {
        if (!open_) return;
        try {
            clipboard_.Close();
        } catch (...) {
        }
    }
    TClipboardBatch(const TClipboardBatch&) = delete;
    TClipboardBatch& operator=(const TClipboardBatch&) = delete;

    // Publishes now (once); raises what publishing raises.
    void Close() {
        if (!open_) return;
        open_ = false;
        clipboard_.Close();
    }

private:
    TClipboard& clipboard_;
    bool open_ = true;
};

}  // namespace platform
