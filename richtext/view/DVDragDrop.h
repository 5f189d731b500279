// Drag and drop of rich text: the data a drag from a view offers, and the
// drop target an editor uses to take data from the desktop.
#pragma once

#include <cstdint>
#include <map>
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

class TCustomDocView;
class TDVSelectionExport;
class TDVEnumFormatEtc;

// What a drag of a view's selection offers: "DocView Format", "Rich Text
// Format", CF_TEXT and CF_UNICODETEXT, and for a selection that is exactly
// one picture CF_BITMAP (a bitmap) or CF_ENHMETAFILE (a metafile); "HTML
// Format" is rendered too when asked for. Nothing is written before a
// format is asked for; each format is written once and kept, so a request
// gets the data of its own format only. The view's data makes it when a drag
// may start and forgets it when the drag ends; the view may go first (see
// Detach).
class TDVDropSource : public platform::TDataSource {
public:
    explicit TDVDropSource(TCustomDocView* control);
    ~TDVDropSource() override;
    TDVDropSource(const TDVDropSource&) = delete;
    TDVDropSource& operator=(const TDVDropSource&) = delete;

    // The view (nullptr once detached).
    TCustomDocView* Control() const { return control_; }
    // The drag ended: nothing more is rendered; what was rendered stays.
    void Detach();
    // The view is being destroyed: Detach, and remember it.
    void ControlDestroyed();
    bool ControlGone() const { return controlGone_; }

    std::vector<platform::TClipboardFormat> Formats() const override;
    // The bytes of a format (as platform::TDataObject::Bytes describes them);
    // nullopt for a format not offered or not rendered.
    std::optional<std::vector<uint8_t>> Render(platform::TClipboardFormat format) override;
    const platform::TGraphic* RenderPicture(platform::TClipboardFormat format) override;
    // The left button is still down in the drag loop: the press that began
    // the drag is no click any more.
    void DragContinues() override;

    // Renders a format into the kept data; true when that FAILED (the
    // format is not offered or its writer gave nothing).
    bool TestFormat(platform::TClipboardFormat format);
    // Whether a format was rendered (and how many were).
    bool Rendered(platform::TClipboardFormat format) const { return kept_.count(format) != 0; }
    size_t RenderedCount() const { return kept_.size(); }
    // An enumerator of the offered formats from the first.
    std::unique_ptr<TDVEnumFormatEtc> EnumFormatEtc() const;

private:
    TDVSelectionExport& Export();
    TCustomDocView* control_;
    std::unique_ptr<TDVSelectionExport> export_;
    std::map<platform::TClipboardFormat, std::optional<std::vector<uint8_t>>> kept_;
    bool controlGone_ = false;
};

// The formats a drag of a selection offers, in order: "DocView Format",
// "Rich Text Format", CF_TEXT, CF_UNICODETEXT, then CF_BITMAP or
// CF_ENHMETAFILE for a selected bitmap or metafile.
class TDVEnumFormatEtc {
public:
    static constexpr int S_OK = 0;
    static constexpr int S_FALSE = 1;
    // The selected picture (nullptr: none) and the index of the next format.
    explicit TDVEnumFormatEtc(const platform::TGraphic* picture, int index = 0);
    // Appends up to count formats from the current one; fetched (when
    // given) gets how many. S_OK when count were given, else S_FALSE.
    int Next(int count, std::vector<platform::TClipboardFormat>& formats, int* fetched = nullptr);
    // Passes over count formats; S_FALSE when fewer were left.
    int Skip(int count);
    void Reset() { index_ = 0; }
    // A new enumerator at the same place.
    std::unique_ptr<TDVEnumFormatEtc> Clone() const;
    // All formats of a selection with this picture, in order.
    static std::vector<platform::TClipboardFormat> FormatsFor(const platform::TGraphic* picture);

private:
    std::vector<platform::TClipboardFormat> formats_;
    int index_;
};

// --- Drop target and reading dropped data ---

}  // namespace richtext
