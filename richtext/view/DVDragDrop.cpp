// The drag source of a view: the formats a drag of its selection offers,
// each written when first asked for and kept.
#include "richtext/view/DVDragDrop.h"

#include <algorithm>
#include <exception>

#include "richtext/model/DVClasses.h"
#include "richtext/view/DVSelExport.h"
#include "richtext/view/DocView.h"

namespace richtext {

using platform::TClipboardFormat;

// ---------------------------------------------------------------------------
// TDVEnumFormatEtc

std::vector<TClipboardFormat> TDVEnumFormatEtc::FormatsFor(const platform::TGraphic* picture) {
    // These four are offered for every selection, so a selected bitmap gives a list of five with
    // CF_BITMAP last.
    std::vector<TClipboardFormat> formats{DVClipboardFormatDVF(), DVClipboardFormatRTF(), platform::CF_TEXT,
                                          platform::CF_UNICODETEXT};
    // A dynamic_cast of a null pointer gives null, so a selection without a picture fails both
    // tests and keeps the four base formats. A graphic of some other class ends the same way.
    if (dynamic_cast<const platform::TBitmap*>(picture) != nullptr) formats.push_back(platform::CF_BITMAP);
    else if (dynamic_cast<const platform::TMetafile*>(picture) != nullptr) formats.push_back(platform::CF_ENHMETAFILE);
    return formats;
}

// The clamp reads formats_.size(), so formats_ has to stay declared before index_ in the class.
// With four formats an index of 9 becomes 4, the end position, from which Next gives nothing.
TDVEnumFormatEtc::TDVEnumFormatEtc(const platform::TGraphic* picture, int index)
    : formats_(FormatsFor(picture)), index_(std::clamp(index, 0, static_cast<int>(formats_.size()))) {}

// A short read still delivers what was left: with four formats and index_ at 3, Next(2) appends
// one format, sets fetched to 1 and answers S_FALSE.
int TDVEnumFormatEtc::Next(int count, std::vector<TClipboardFormat>& formats, int* fetched) {
    int given = 0;
    while (given < count && index_ < static_cast<int>(formats_.size())) {
        formats.push_back(formats_[static_cast<size_t>(index_++)]);
        ++given;
    }
    if (fetched != nullptr) *fetched = given;
    return given == count ? S_OK : S_FALSE;
}

// A negative count moves nothing and answers S_FALSE, because the clamp turns it into 0, which
// then differs from count.
int TDVEnumFormatEtc::Skip(int count) {
    const int left = static_cast<int>(formats_.size()) - index_;
    const int skipped = std::clamp(count, 0, left);
    index_ += skipped;
    return skipped == count ? S_OK : S_FALSE;
}

// The enumerator does not keep its picture, so the copy starts without one and then has its list
// overwritten. That way the clone of a bitmap's enumerator still lists CF_BITMAP.
std::unique_ptr<TDVEnumFormatEtc> TDVEnumFormatEtc::Clone() const {
    auto copy = std::make_unique<TDVEnumFormatEtc>(nullptr);
    copy->formats_ = formats_;
    copy->index_ = index_;
    return copy;
}

// ---------------------------------------------------------------------------
// TDVDropSource

TDVDropSource::TDVDropSource(TCustomDocView* control) : control_(control) {}

// Defined here because destroying export_ needs the complete TDVSelectionExport, which the header
// only declares.
TDVDropSource::~TDVDropSource() = default;

// The exporter was built on the view's data and background, so it is dropped together with the
// view pointer. kept_ stays, which lets Render go on answering formats written earlier.
void TDVDropSource::Detach() {
    export_.reset();
    control_ = nullptr;
}

void TDVDropSource::ControlDestroyed() {
    Detach();
    controlGone_ = true;
}

// One exporter serves all formats of the drag. Callers must have checked control_ first, since it
// is dereferenced here.
TDVSelectionExport& TDVDropSource::Export() {
    if (!export_) export_ = std::make_unique<TDVSelectionExport>(control_->DVData(), control_->GetColor(),
                                                                 &control_->Background());
    return *export_;
}

// Once detached, the offer shrinks to what kept_ holds bytes for; a nullopt there records a failed
// attempt and is left out. The order is then by format number, the order of the map.
std::vector<TClipboardFormat> TDVDropSource::Formats() const {
    if (control_ == nullptr) {
        std::vector<TClipboardFormat> kept;
        for (const auto& [format, data] : kept_)
            if (data) kept.push_back(format);
        return kept;
    }
    return TDVEnumFormatEtc::FormatsFor(control_->DVData().GetSelectedImage());
}

std::unique_ptr<TDVEnumFormatEtc> TDVDropSource::EnumFormatEtc() const {
    return std::make_unique<TDVEnumFormatEtc>(control_ != nullptr ? control_->DVData().GetSelectedImage() : nullptr);
}

// kept_ is consulted before the view, so earlier results outlive Detach. Failures are kept too: a
// second request returns the stored nullopt without running the writer again.
std::optional<std::vector<uint8_t>> TDVDropSource::Render(TClipboardFormat format) {
    if (auto it = kept_.find(format); it != kept_.end()) return it->second;
    if (control_ == nullptr) return std::nullopt;
    const std::vector<TClipboardFormat> offered = Formats();
    const bool html = format == DVClipboardFormatHTML();
    // HTML needs the exemption because Formats does not list it. Other formats not on offer leave
    // here before anything is stored, so Rendered stays false for them.
    if (!html && std::find(offered.begin(), offered.end(), format) == offered.end()) return std::nullopt;
    std::optional<std::vector<uint8_t>> bytes;
    auto bytesOf = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    // A writer that raises renders nothing: nothing raises out of a drag.
    try {
        TDVSelectionExport& e = Export();
        if (format == DVClipboardFormatDVF()) {
            bytes = e.DVFBlock();
        } else if (format == DVClipboardFormatRTF()) {
            if (auto rtf = e.RTF()) bytes = bytesOf(*rtf);
        } else if (html) {
            if (auto page = e.HTML()) bytes = bytesOf(*page);
        } else if (format == platform::CF_TEXT) {
            if (auto text = e.AnsiText()) {
                bytes = bytesOf(*text);
                bytes->push_back(0);
            }
        } else if (format == platform::CF_UNICODETEXT) {
            if (auto text = e.UnicodeText()) {
                bytes.emplace();
                // Each UTF-16 unit takes two bytes, low byte first, and two zero bytes end the
                // text: "A" becomes 41 00 00 00.
                bytes->reserve(text->size() * 2 + 2);
                for (char16_t c : *text) {
                    bytes->push_back(static_cast<uint8_t>(c & 0xFF));
                    bytes->push_back(static_cast<uint8_t>(c >> 8));
                }
                bytes->insert(bytes->end(), {0, 0});
            }
        }
    } catch (const std::exception&) {
        bytes.reset();
    }
    // CF_BITMAP and CF_ENHMETAFILE have no branch above, so when offered they are kept as nullopt;
    // their data is given by RenderPicture.
    kept_[format] = bytes;
    return bytes;
}

// The picture is passed on as GetSelectedImage gives it, with no entry made in kept_, so unlike
// the byte formats it cannot be had after Detach.
const platform::TGraphic* TDVDropSource::RenderPicture(TClipboardFormat format) {
    if (control_ == nullptr || (format != platform::CF_BITMAP && format != platform::CF_ENHMETAFILE)) return nullptr;
    const platform::TGraphic* picture = control_->DVData().GetSelectedImage();
    const bool fits = format == platform::CF_BITMAP ? dynamic_cast<const platform::TBitmap*>(picture) != nullptr
                                                    : dynamic_cast<const platform::TMetafile*>(picture) != nullptr;
    return fits ? picture : nullptr;
}

void TDVDropSource::DragContinues() {
    if (control_ != nullptr) control_->DVData().ClearState(dvfsDragOut2);
}

// Picture formats are tested through RenderPicture because Render has no bytes for them and would
// report a failure each time.
bool TDVDropSource::TestFormat(TClipboardFormat format) {
    if (format == platform::CF_BITMAP || format == platform::CF_ENHMETAFILE) return RenderPicture(format) == nullptr;
    return !Render(format).has_value();
}

}  // namespace richtext
