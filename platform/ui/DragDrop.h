// Data exchanged with other programs through the clipboard and drag and drop,
// in the engine's clipboard formats.
//
// One table maps engine formats to the toolkit's MIME types, in both
// directions (see Clipbrd.cpp): registered formats travel in the toolkit's
// Windows-MIME form, text as one text/plain, pictures as image data, file
// lists as text/uri-list. Every read of outside data is bounded by
// MaxTransferBytes().
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Clipbrd.h"
#include "platform/ui/Controls.h"

namespace platform {

class TGraphic;

// The most bytes any one read of outside data takes (256 MiB); larger
// blocks count as absent. Tests lower it.
inline constexpr size_t kMaxTransferBytes = size_t{256} << 20;
size_t MaxTransferBytes();
void SetMaxTransferBytes(size_t limit);

// Drop effects (bits).
inline constexpr int DROPEFFECT_NONE = 0;
inline constexpr int DROPEFFECT_COPY = 1;
inline constexpr int DROPEFFECT_MOVE = 2;
inline constexpr int DROPEFFECT_LINK = 4;

// Key state bits of drag messages.
inline constexpr int MK_LBUTTON = 0x0001;
inline constexpr int MK_RBUTTON = 0x0002;
inline constexpr int MK_SHIFT = 0x0004;
inline constexpr int MK_CONTROL = 0x0008;
inline constexpr int MK_MBUTTON = 0x0010;
inline constexpr int MK_ALT = 0x0020;

// The names of the formats registered for data exchange.
inline constexpr const char* kDocViewFormatName = "DocView Format";
inline constexpr const char* kRichTextFormatName = "Rich Text Format";
inline constexpr const char* kHtmlFormatName = "HTML Format";
inline constexpr const char* kUrlFormatName = "UniformResourceLocator";
inline constexpr const char* kFileGroupDescriptorName = "FileGroupDescriptor";
inline constexpr const char* kFileGroupDescriptorWName = "FileGroupDescriptorW";

class TDataSource;

// Data offered by the clipboard or by a drag, read in engine formats.
class TDataObject {
public:
    virtual ~TDataObject() = default;
    // The engine formats it can give, without reading their data: in this
    // order, those present of "DocView Format", "Rich Text Format",
    // CF_TEXT, CF_UNICODETEXT, CF_BITMAP, CF_DIB, CF_ENHMETAFILE,
    // CF_METAFILEPICT, CF_HDROP, "UniformResourceLocator", "HTML Format",
    // "FileGroupDescriptorW", "FileGroupDescriptor".
    virtual std::vector<TClipboardFormat> Formats() const = 0;
    bool HasFormat(TClipboardFormat format) const;
    // The bytes of a format as a program of the engine's own platform would
    // hand them over:
    //  - CF_TEXT: the text in the ANSI code page, then one zero byte;
    //  - CF_UNICODETEXT: UTF-16LE, then a 16-bit zero;
    //  - "DocView Format": the block as stored (4-byte LE length + DVF);
    //  - "Rich Text Format", "HTML Format": the bytes as stored;
    //  - "UniformResourceLocator": the URL, 8-bit, then a zero byte;
    //  - "FileGroupDescriptorW"/"FileGroupDescriptor": a descriptor block
    //    as stored or built from the URL's title;
    //  - CF_DIB: a BITMAPINFOHEADER, its colour table and the bits;
    //  - CF_ENHMETAFILE, CF_METAFILEPICT: the metafile's bytes.
    // nullopt when absent, unreadable or over MaxTransferBytes().
    virtual std::optional<std::vector<uint8_t>> Bytes(TClipboardFormat format) const = 0;
    // A picture: CF_BITMAP/CF_DIB decoded into a TBitmap (from image data, or
    // image/bmp, /jpeg, /png read by the engine's graphic classes, bounded),
    // CF_ENHMETAFILE/CF_METAFILEPICT as a TMetafile. nullptr when absent or
    // unreadable.
    virtual std::unique_ptr<TGraphic> Picture(TClipboardFormat format) const = 0;
    // CF_HDROP: the local file names offered, whole (never cut), in order.
    virtual std::vector<std::string> FileNames() const = 0;
    // The source of a drag begun in this process (nullptr otherwise): lets a
    // control tell a drag started in itself.
    virtual TDataSource* OwnSource() const { return nullptr; }
};

// What a drag begun here offers: rendered on the first request for each
// format and kept (the caller's cache; the adaptor asks once per format).
class TDataSource {
public:
    virtual ~TDataSource() = default;
    // Engine formats offered, in order of preference.
    virtual std::vector<TClipboardFormat> Formats() const = 0;
    // The bytes of a stream format (as TDataObject::Bytes describes them);
    // nullopt when it cannot be rendered.
    virtual std::optional<std::vector<uint8_t>> Render(TClipboardFormat format) = 0;
    // The picture of CF_BITMAP/CF_ENHMETAFILE; nullptr when none.
    virtual const TGraphic* RenderPicture(TClipboardFormat format) {
        (void)format;
        return nullptr;
    }
    // Called on every step of the drag loop while the left button is down.
    virtual void DragContinues() {}
};

// The clipboard's current data; nullptr when it holds nothing.
std::unique_ptr<TDataObject> ClipboardData();

// Puts the data of a source on the clipboard, rendering every format now.
void SetClipboardData(TDataSource& source);

// --- Drag out ---

struct TDragRequest {
    TWinControl* Source = nullptr;
    std::shared_ptr<TDataSource> Data;
    int AllowedEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE;
};

// Runs a drag loop and answers the effect performed (DROPEFFECT_NONE when
// cancelled with Escape or dropped nowhere). The default loop is the
// toolkit's; SetDragLoopHook replaces it (tests), an empty function restores
// the default.
int ExecDrag(const TDragRequest& request);
using TDragLoopHook = std::function<int(const TDragRequest&)>;
void SetDragLoopHook(TDragLoopHook hook);

// The distance in pixels the pointer moves with the button held before a
// drag begins.
int StartDragDistance();

// --- Drop in ---

// A control receives drops once it sets AcceptDrops(true) on itself
// (TWinControl::SetAcceptDrops). Its hooks (TWinControl's virtual
// DragEnter/DragOver/DragLeave/Drop) get client coordinates, the MK_* key
// state and the effects the source allows, and answer the effect chosen.

// A TDataObject over data given by a test (MIME type -> bytes), as a drop
// from another program would carry it.
std::unique_ptr<TDataObject> MimeDataObject(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries);

}  // namespace platform
