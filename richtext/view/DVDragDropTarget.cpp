// The drop target of a control and the reading of dropped data in the
// engine's formats.
#include <algorithm>
#include <cstring>

#include "richtext/view/DVDragDrop.h"
#include "richtext/view/DVScroll.h"

namespace richtext {

using platform::TClipboardFormat;
using platform::TDataObject;

// The static registers the name on the first call and keeps the number for later ones. The three
// functions that follow work the same way.
platform::TClipboardFormat DVFClipboardFormat() {
    static const TClipboardFormat f = platform::RegisterClipboardFormat(platform::kDocViewFormatName);
    return f;
}

platform::TClipboardFormat RTFClipboardFormat() {
    static const TClipboardFormat f = platform::RegisterClipboardFormat(platform::kRichTextFormatName);
    return f;
}

platform::TClipboardFormat HTMLClipboardFormat() {
    static const TClipboardFormat f = platform::RegisterClipboardFormat(platform::kHtmlFormatName);
    return f;
}

platform::TClipboardFormat URLClipboardFormat() {
    static const TClipboardFormat f = platform::RegisterClipboardFormat(platform::kUrlFormatName);
    return f;
}

// Registered formats get their numbers at run time, so they cannot be case labels and are compared
// after the switch. CF_BITMAP and CF_DIB share one bit, so an editor accepts or refuses them
// together.
TDVDragDropFormats DragDropFormatOf(TClipboardFormat format) {
    switch (format) {
        case platform::CF_TEXT:
            return dvddText;
        case platform::CF_BITMAP:
        case platform::CF_DIB:
            return dvddBitmap;
        case platform::CF_UNICODETEXT:
            return dvddUnicodeText;
        case platform::CF_ENHMETAFILE:
            return dvddMetafile;
        case platform::CF_HDROP:
            return dvddFiles;
        default:
            break;
    }
    if (format == DVFClipboardFormat()) return dvddDVF;
    if (format == RTFClipboardFormat()) return dvddRTF;
    if (format == URLClipboardFormat()) return dvddURL;
    return 0;
}

bool HasFormat(const TDataObject& data, TClipboardFormat format) { return data.HasFormat(format); }

// GetDataAsStream, GetDataAsString and GetUnicodeText all read through here, so the size limit is
// applied in one place. A block over the limit counts as absent; it is not cut short.
std::optional<std::vector<uint8_t>> GetDataMedium(const TDataObject& data, TClipboardFormat format) {
    std::optional<std::vector<uint8_t>> bytes = data.Bytes(format);
    if (bytes && bytes->size() > platform::MaxTransferBytes()) return std::nullopt;
    return bytes;
}

std::unique_ptr<platform::TMemoryStream> GetDataAsStream(const TDataObject& data, TClipboardFormat format) {
    std::optional<std::vector<uint8_t>> bytes = GetDataMedium(data, format);
    if (!bytes) return nullptr;
    // Only DVF carries a length to strip; other formats hand their whole block to the stream.
    if (format != DVFClipboardFormat()) return std::make_unique<platform::TMemoryStream>(std::move(*bytes));
    // A 4-byte little-endian length, then that many bytes of DVF.
    if (bytes->size() < 4) return std::make_unique<platform::TMemoryStream>();
    // Each byte is widened to 64 bits before its shift, so a large top byte cannot reach the sign
    // bit of an int. The bytes 00 01 00 00 give 256.
    const uint64_t n = uint64_t{(*bytes)[0]} | uint64_t{(*bytes)[1]} << 8 | uint64_t{(*bytes)[2]} << 16 |
                       uint64_t{(*bytes)[3]} << 24;
    // The subtraction cannot wrap, as shorter blocks have already returned. In a 10-byte block a
    // length of 6 just fits and 7 gives nullptr; with a length of 4 the last two bytes are
    // ignored.
    if (n > bytes->size() - 4) return nullptr;
    std::vector<uint8_t> body(bytes->begin() + 4, bytes->begin() + 4 + static_cast<std::ptrdiff_t>(n));
    return std::make_unique<platform::TMemoryStream>(std::move(body));
}

std::optional<std::string> GetDataAsString(const TDataObject& data, TClipboardFormat format) {
    std::optional<std::vector<uint8_t>> bytes = GetDataMedium(data, format);
    if (!bytes) return std::nullopt;
    // Without a zero byte the search ends at end(), and the whole block becomes the string.
    const auto end = std::find(bytes->begin(), bytes->end(), uint8_t{0});
    return std::string(bytes->begin(), end);
}

std::optional<std::u16string> GetUnicodeText(const TDataObject& data) {
    std::optional<std::vector<uint8_t>> bytes = GetDataMedium(data, platform::CF_UNICODETEXT);
    if (!bytes) return std::nullopt;
    std::u16string text;
    text.reserve(bytes->size() / 2);
    // Testing i + 1 keeps both bytes of a unit inside the block and also copes with an empty one.
    // Five bytes give units at 0 and 2, and the byte at 4 is left out.
    for (size_t i = 0; i + 1 < bytes->size(); i += 2) {
        // Low byte first, the same order in which TDVDropSource::Render writes this format.
        const auto c = static_cast<char16_t>((*bytes)[i] | (*bytes)[i + 1] << 8);
        if (c == 0) break;
        text.push_back(c);
    }
    return text;
}

std::unique_ptr<platform::TBitmap> GetBitmap(const TDataObject& data, bool useDIB) {
    auto take = [&](TClipboardFormat format) -> std::unique_ptr<platform::TBitmap> {
        if (!data.HasFormat(format)) return nullptr;
        std::unique_ptr<platform::TGraphic> g = data.Picture(format);
        auto* bmp = dynamic_cast<platform::TBitmap*>(g.get());
        // A missing graphic, one of another class and a bitmap without extent all count as no
        // bitmap, so an unusable CF_DIB still lets CF_BITMAP be tried. g keeps ownership on this
        // path and frees the graphic.
        if (bmp == nullptr || bmp->Width() <= 0 || bmp->Height() <= 0) return nullptr;
        // Ownership passes from g to the typed pointer; without the release both would delete the
        // bitmap.
        g.release();
        return std::unique_ptr<platform::TBitmap>(bmp);
    };
    if (useDIB) {
        if (auto bmp = take(platform::CF_DIB)) return bmp;
    }
    return take(platform::CF_BITMAP);
}

std::unique_ptr<platform::TMetafile> GetMetafile(const TDataObject& data) {
    // The enhanced format is tried first. A format that is present but yields no TMetafile does
    // not end the search; the loop goes on to the next one.
    for (TClipboardFormat format : {platform::CF_ENHMETAFILE, platform::CF_METAFILEPICT}) {
        if (!data.HasFormat(format)) continue;
        std::unique_ptr<platform::TGraphic> g = data.Picture(format);
        if (auto* mf = dynamic_cast<platform::TMetafile*>(g.get())) {
            g.release();
            return std::unique_ptr<platform::TMetafile>(mf);
        }
    }
    return nullptr;
}

std::optional<std::vector<std::string>> GetFileNames(const TDataObject& data) {
    if (!data.HasFormat(platform::CF_HDROP)) return std::nullopt;
    return data.FileNames();
}

// ---------------------------------------------------------------------------
// The drop target

TDVDropTarget::TDVDropTarget(TDVScroller& control) : control_(control) {}

// The control is told of the end through the stored reference, so it must still be alive when its
// drop target is destroyed.
TDVDropTarget::~TDVDropTarget() { control_.OleDropTargetGone(); }

// With copy and move both allowed and Ctrl up, a drag begun in this control gives move. Holding
// Ctrl, or starting the drag elsewhere, turns that into copy.
int TDVDropTarget::ChooseEffect(int keyState, int allowedEffects, bool startedHere) {
    if ((keyState & platform::MK_CONTROL) == 0 && (allowedEffects & platform::DROPEFFECT_MOVE) != 0 && startedHere)
        return platform::DROPEFFECT_MOVE;
    if ((allowedEffects & platform::DROPEFFECT_COPY) != 0) return platform::DROPEFFECT_COPY;
    return platform::DROPEFFECT_LINK;
}

// startedHere_ is settled here for the whole drag, because DragOver gets no data object to ask
// about. accepted_ stays false until OleDragEnter has returned, so Accepted answers false if the
// control asks during that hook.
int TDVDropTarget::DragEnter(const TDataObject& data, int keyState, int x, int y, int allowedEffects) {
    data_ = &data;
    accepted_ = false;
    startedHere_ = control_.OleDragStartedHere(data);
    bool any = false;
    // One acceptable format is enough to take the drag; the loop does not decide which format a
    // drop will read.
    for (TClipboardFormat format : data.Formats()) {
        if (control_.OleCanAcceptFormat(format)) {
            any = true;
            break;
        }
    }
    int effect = any ? ChooseEffect(keyState, allowedEffects, startedHere_) : platform::DROPEFFECT_NONE;
    // The control hears of the drag even when no format suits it, with DROPEFFECT_NONE as the
    // effect. The value effect has after this call decides accepted_.
    control_.OleDragEnter(data, keyState, x, y, allowedEffects, effect);
    // The control took the drag; a point it cannot drop at refuses only
    // while the pointer stays there.
    accepted_ = effect != platform::DROPEFFECT_NONE;
    if (accepted_ && !control_.OleCanDropAtPos(x, y)) effect = platform::DROPEFFECT_NONE;
    return effect;
}

int TDVDropTarget::DragOver(int keyState, int x, int y, int allowedEffects) {
    // A drag refused on entry returns without asking the control about the position. A refused
    // point skips OleDragOver but leaves accepted_ set, so a later point can succeed.
    if (!accepted_ || !control_.OleCanDropAtPos(x, y)) return platform::DROPEFFECT_NONE;
    // Chosen anew on each call, since Ctrl may be pressed or let go during the drag.
    int effect = ChooseEffect(keyState, allowedEffects, startedHere_);
    control_.OleDragOver(keyState, x, y, allowedEffects, effect);
    return effect;
}

// A non-null data_ marks a drag that has entered, so it is read before being cleared, and a second
// leave does not reach the control. accepted_ would not do as the test: a refused drag also had
// its OleDragEnter and needs the matching leave.
void TDVDropTarget::DragLeave() {
    const bool was = data_ != nullptr;
    data_ = nullptr;
    accepted_ = false;
    if (was) control_.OleDragLeave();
}

// data_ is cleared first, so a DragLeave after the drop calls no hook. A drop of a refused drag
// reaches the control as a leave, which closes the earlier OleDragEnter.
int TDVDropTarget::Drop(const TDataObject& data, int keyState, int x, int y, int allowedEffects) {
    data_ = nullptr;
    if (!accepted_) {
        control_.OleDragLeave();
        return platform::DROPEFFECT_NONE;
    }
    accepted_ = false;
    // This is the condition under which ChooseEffect answers move; the two have to change
    // together, or move and chosen would disagree.
    const bool move = (allowedEffects & platform::DROPEFFECT_MOVE) != 0 && startedHere_ &&
                      (keyState & platform::MK_CONTROL) == 0;
    const int chosen = ChooseEffect(keyState, allowedEffects, startedHere_);
    int effect = control_.OleDrop(data, move, keyState, x, y, allowedEffects, chosen);
    // The source is not told of a copy it did not allow: with move and link allowed, a copy
    // answered by OleDrop is reported as link.
    if (effect == platform::DROPEFFECT_COPY && (allowedEffects & platform::DROPEFFECT_COPY) == 0)
        effect = platform::DROPEFFECT_LINK;
    return effect;
}

}  // namespace richtext
