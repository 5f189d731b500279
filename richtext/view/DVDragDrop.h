// Drag and drop of rich text: the data a drag from a view offers, and the
// drop target an editor uses to take data from the desktop.
#pragma once

#include <cstdint>
#include <map>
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
