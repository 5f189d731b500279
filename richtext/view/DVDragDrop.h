// Drag and drop of rich text: the data a drag from a view offers, and the
// drop target an editor uses to take data from the desktop.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

}  // namespace richtext
