// Drag and drop of rich text: the data a drag from a view offers, and the
// drop target an editor uses to take data from the desktop.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/ui/DragDrop.h"

namespace richtext {

class TDVScroller;

// The formats an editor accepts from drops (bits).
enum TDVDragDropFormat : uint8_t {
    dvddDVF = 1 << 0,
    dvddRTF = 1 << 1,
    dvddText = 1 << 2,
    dvddUnicodeText = 1 << 3,
    dvddBitmap = 1 << 4,
    dvddMetafile = 1 << 5,
    dvddURL = 1 << 6,
    dvddFiles = 1 << 7,
};
using TDVDragDropFormats = uint8_t;

// --- Drag source ---

// --- Drop target and reading dropped data ---

// The numbers of the registered formats "DocView Format", "Rich Text
// Format", "HTML Format" and "UniformResourceLocator".
platform::TClipboardFormat DVFClipboardFormat();
platform::TClipboardFormat RTFClipboardFormat();
platform::TClipboardFormat HTMLClipboardFormat();
platform::TClipboardFormat URLClipboardFormat();

// The member of TDVDragDropFormat a clipboard format stands for (0: one no
// editor takes).
TDVDragDropFormats DragDropFormatOf(platform::TClipboardFormat format);

// Reading dropped (or pasted) data in engine formats. Each answers nothing
// when the data lacks the format, cannot give it or gives more than
// platform::MaxTransferBytes().
bool HasFormat(const platform::TDataObject& data, platform::TClipboardFormat format);
// The bytes of a format as stored.
std::optional<std::vector<uint8_t>> GetDataMedium(const platform::TDataObject& data,
                                                  platform::TClipboardFormat format);
// A format as a stream positioned at 0. "DocView Format" gives exactly the N
// bytes its 4-byte length N announces: an empty stream for a block under 4
// bytes, nothing when 4 + N passes the block's end.
std::unique_ptr<platform::TMemoryStream> GetDataAsStream(const platform::TDataObject& data,
                                                         platform::TClipboardFormat format);
// The bytes of a format up to the first zero byte.
std::optional<std::string> GetDataAsString(const platform::TDataObject& data, platform::TClipboardFormat format);
// CF_UNICODETEXT up to its first 16-bit zero; an odd byte at the end is dropped.
std::optional<std::u16string> GetUnicodeText(const platform::TDataObject& data);
// A bitmap: CF_DIB first with useDIB, then CF_BITMAP; nullptr when neither
// gives a picture with pixels.
std::unique_ptr<platform::TBitmap> GetBitmap(const platform::TDataObject& data, bool useDIB);
// CF_ENHMETAFILE (else CF_METAFILEPICT) as a metafile; nullptr otherwise.
std::unique_ptr<platform::TMetafile> GetMetafile(const platform::TDataObject& data);
// CF_HDROP: the file names, whole, in order; nullopt when the data has none.
std::optional<std::vector<std::string>> GetFileNames(const platform::TDataObject& data);

// The drop target of a control (an editor): turns the control's drop events
// into the scroller's Ole* hooks. The control owns it from the time it
// takes drops.
class TDVDropTarget {
public:
    explicit TDVDropTarget(TDVScroller& control);
    ~TDVDropTarget();
    TDVDropTarget(const TDVDropTarget&) = delete;
    TDVDropTarget& operator=(const TDVDropTarget&) = delete;

    // Client coordinates, MK_* key state, the effects the source allows;
    // each answers the effect chosen (DROPEFFECT_NONE refuses).
    int DragEnter(const platform::TDataObject& data, int keyState, int x, int y, int allowedEffects);
    int DragOver(int keyState, int x, int y, int allowedEffects);
    void DragLeave();
    int Drop(const platform::TDataObject& data, int keyState, int x, int y, int allowedEffects);

    // Whether the drag entered with a format the control takes, at a point
    // where it may drop.
    bool Accepted() const { return accepted_; }
    // Move when Ctrl is not held, the source allows a move and the drag
    // began in this control; else copy when allowed, else link.
    static int ChooseEffect(int keyState, int allowedEffects, bool startedHere);

private:
    TDVScroller& control_;
    // The data of the drag over the control (between enter and leave/drop).
    const platform::TDataObject* data_ = nullptr;
    bool accepted_ = false;
    bool startedHere_ = false;
};

}  // namespace richtext
