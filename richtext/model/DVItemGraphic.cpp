/*
 * Implements the pictures, clickable pictures and embedded controls that stand inside a rich text
 * document, from measuring and painting to saving. Sizes are kept in screen pixels, widened by
 * Spacing on both sides, and converted to device units for printing. For an item that may be cut
 * over pages, CreatePrintingDrawItem returns a TDVMultiImagePrintInfo; InitSplit must fill it with
 * one whole part before SplitAt cuts that up, and PrintToBitmap then shifts the image by the top
 * of the part it is asked for. RTF and HTML export write a picture's data or address, while a
 * control's text comes from the document hooks. DVF records are written head first, then
 * properties, then an optional body, and ReadDVFLine takes them back by line index, so both sides
 * must agree on the number of lines.
 */
#include "richtext/model/DVItemGraphic.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/gfx/Jpeg.h"
#include "platform/rtl/ByteCursor.h"
#include "richtext/model/DVFMisc.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVNote.h"
#include "richtext/model/DVSeqItem.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"

namespace richtext {

// PrepareAnimation calls this factory when it is set; while it is unset, every formatted item
// loses its animator there.
TDVAnimatorFactory DVAnimatorFactory;

// An animator can die while it is still in a list, for example when PrepareAnimation resets it, so
// it has itself detached first and the list is not left with a dangling pointer.
TDVAnimator::~TDVAnimator() {
    if (List != nullptr) List->DetachAnimator(this);
}
// Names the class that BitmapAsPNG creates and whose pictures WritePictureRTF stores as PNG
// without conversion. Both places test for an empty name first and then take another form.
std::string DVPNGGraphicClass;

namespace {

// These numbers are written into DVF streams, so changing one makes stored documents read wrongly.
// Pictures and controls share the set, though each handles a part of it and passes the rest to the
// base class.
enum : int {
    kPropWidth = 3, kPropHeight = 4, kPropTransparent = 5, kPropTMode = 6, kPropTColor = 7, kPropMinHeight = 8,
    kPropResizable = 10, kPropNoHTMLSize = 12, kPropInterval = 13, kPropVisible = 14
};
// String properties are numbered apart from the integer ones: 3 is the file name here and the
// width above. Which is meant depends on whether the string or the integer methods are called.
enum : int { kPropAlt = 2, kPropFileName = 3 };

// Saturates instead of wrapping. A left edge of 2147483647 plus a width of 10, summed in 64 bits,
// becomes 2147483647 again and not a negative coordinate.
int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A frame whose edges are computed in 64 bits, each bounded to 32 bits.
void FrameRect(TCanvas& canvas, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    canvas.Rectangle(Clamp32(left), Clamp32(top), Clamp32(right), Clamp32(bottom));
}

void WriteText(TStream& s, const std::string& t) {
    if (!t.empty()) s.WriteBuffer(t.data(), static_cast<int64_t>(t.size()));
}

// Writes the data as raw bytes in a \bin group or as hex digits. The count after \bin must be
// exact, because an RTF reader takes that many bytes unparsed, braces and backslashes included;
// the blank after the count ends the keyword and is not data.
void WritePictData(TStream& s, const uint8_t* p, size_t n, uint32_t options) {
    if (options & dvrtfSavePicturesBinary) {
        WriteText(s, "{\\bin" + std::to_string(n) + " ");
        if (n > 0) s.WriteBuffer(p, static_cast<int64_t>(n));
        WriteText(s, "}");
        return;
    }
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        // The high half of the byte goes first, so 0x3F becomes "3f".
        hex += kHex[p[i] >> 4];
        hex += kHex[p[i] & 15];
    }
    WriteText(s, hex);
}

// Returns the graphic in its own file format, headers included; callers cut off what RTF does not
// want. The bytes are copied out because the stream that holds them ends with this function.
std::vector<uint8_t> SavedBytes(const platform::TGraphic& g) {
    platform::TMemoryStream ms;
    g.SaveToStream(ms);
    const auto* p = static_cast<const uint8_t*>(ms.Memory());
    return std::vector<uint8_t>(p, p + ms.Size());
}

// Goes by the exact class name. Null answers false, so an item without a picture counts as no
// metafile.
bool IsMetafile(const platform::TGraphic* g) { return g != nullptr && g->ClassName() == "TMetafile"; }

// A bitmap of the graphic's size filled with color, the graphic drawn over it.
std::unique_ptr<platform::TBitmap> DrawnBitmap(const platform::TGraphic& g, TColor color) {
    // A graphic that reports a width or height of zero still gets a bitmap of at least one pixel
    // each way.
    const int w = std::max(1, g.Width()), h = std::max(1, g.Height());
    auto bmp = std::make_unique<platform::TBitmap>(w, h);
    platform::TCanvas& c = bmp->Canvas();
    c.Brush().Style = platform::TBrushStyle::bsSolid;
    // clNone stands for no colour and cannot fill the background, so white takes its place.
    c.Brush().Color = color == platform::clNone ? platform::clWhite : color;
    c.FillRect(platform::TRect(0, 0, w, h));
    c.Draw(0, 0, g);
    return bmp;
}

// Writes the bitmap as a device-independent bitmap. The goal sizes are in twips at 15 per pixel,
// which is 1440 twips to 96 pixels, so a bitmap 100 pixels wide gets \picwgoal1500.
void WriteBitmapForm(TStream& s, const platform::TBitmap& bmp, uint32_t options) {
    const std::vector<uint8_t> file = SavedBytes(bmp);
    int bitCount = 24;
    platform::TByteCursor in(file.data(), file.size());
    // Offset 28 is the bit count field: 14 bytes of file header plus 14 into the info header. If
    // the file is too short to hold it, 24 stays.
    if (uint16_t bits = 0; in.Seek(28) && in.ReadLE(bits)) bitCount = bits;
    // The distance between two scan lines, also for a bitmap of one row.
    const int64_t rowBytes = ((int64_t{bmp.Width()} * bitCount + 31) / 32) * 4;
    // Scan lines are padded to whole groups of 32 bits. With 10 pixels of 24 bits, (240 + 31) / 32
    // is 8 groups, so a row takes 32 bytes.
    WriteText(s, "\\dibitmap0\\wbmwidthbytes" + std::to_string(rowBytes) + "\\picw" + std::to_string(bmp.Width()) +
                     "\\pich" + std::to_string(bmp.Height()) + "\\picwgoal" +
                     std::to_string(int64_t{bmp.Width()} * 15) + "\\pichgoal" +
                     std::to_string(int64_t{bmp.Height()} * 15) + " ");
    // RTF wants the bitmap without its 14-byte file header. The size test also keeps the unsigned
    // subtraction from wrapping on a shorter file.
    if (file.size() > 14) WritePictData(s, file.data() + 14, file.size() - 14, options);
}

// The bitmap's pixels in a new picture of the PNG class set up in
// DVPNGGraphicClass; nullptr when none is set up or it is no bitmap class.
std::unique_ptr<platform::TGraphic> BitmapAsPNG(const platform::TBitmap& bmp) {
    if (DVPNGGraphicClass.empty()) return nullptr;
    std::unique_ptr<platform::TGraphic> g = platform::TPicture::CreateGraphic(DVPNGGraphicClass);
    // The configured class has to derive from TBitmap, since the pixels are assigned through that
    // base. For any other class the caller gets nullptr and falls back to the plain bitmap form.
    auto* png = dynamic_cast<platform::TBitmap*>(g.get());
    if (png == nullptr) return nullptr;
    *png = bmp;
    return g;
}

// A placeable metafile starts with a header of 22 bytes that opens with its key.
bool HasPlaceableHeader(const std::vector<uint8_t>& b) {
    platform::TByteCursor in(b.data(), b.size());
    uint32_t key = 0;
    // The length is tested together with the key, so after a true answer callers may skip 22 bytes
    // or read the header fields without running past the end.
    return in.Has(22) && in.ReadLE(key) && key == 0x9AC6CDD7u;
}

// Shortens a file name to one relative to the folder of the HTML path. With "/doc/page.html" the
// file "/doc/img/a.png" becomes "img/a.png". The comparison is exact, so a path that differs in
// letter case or in the kind of slash stays whole.
std::string RelativeFileName(const std::string& fileName, const std::string& htmlPath) {
    const size_t slash = htmlPath.find_last_of("/\\");
    // The slash stays part of the folder, so "/doc/" does not match a file in "/docs/". A path
    // without a slash gives an empty folder, and the file name is returned unchanged.
    const std::string folder = slash == std::string::npos ? std::string() : htmlPath.substr(0, slash + 1);
    if (!folder.empty() && fileName.size() > folder.size() && fileName.compare(0, folder.size(), folder) == 0)
        return fileName.substr(folder.size());
    return fileName;
}

// Without a document or a style the code page passed on is 0, unlike HtmlText, which falls back to
// 1252.
std::string HtmlAddress(const std::string& location, TDVDocumentHooks* data, uint16_t options) {
    TDVStyle* style = data != nullptr ? data->GetDVStyle() : nullptr;
    return FileNameToHtmlUrl(location, style != nullptr ? style->DefCodePage : 0, options);
}

// Prepares text for an attribute value. Conversion to UTF-8 comes before escaping, so the escaping
// works on the bytes that are really written; without the UTF-8 option the text keeps its own
// encoding.
std::string HtmlText(const std::string& text, TDVDocumentHooks* data, uint16_t options) {
    std::string t = text;
    if (options & dvsoHtmlUTF8) {
        TDVStyle* style = data != nullptr ? data->GetDVStyle() : nullptr;
        t = ConvertTextToUTF8(style != nullptr ? style->DefCodePage : 1252, t);
    }
    return DVHtmlEscapeAttr(t);
}

}  // namespace

// ---------------------------------------------------------------------------
// Multi-page printing

TDVMultiDrawItemPart* TDVMultiDrawItemInfo::GetPart(int index) const {
    // The part stays owned by PartsList, so the pointer is dead once InitSplit clears the list.
    if (index < 0 || index >= static_cast<int>(PartsList.size())) ListIndexError(index);
    return PartsList[static_cast<size_t>(index)].get();
}

// Points at the item without owning it, so the item must outlive this object. The style may be
// null, which PrintsToBitmap allows for. There are no parts until InitSplit runs.
TDVMultiImagePrintInfo::TDVMultiImagePrintInfo(TDVRectItemInfo* item, TDVStyle* style, const TDVResolutionInfo& r)
    : Item(item), style_(style), res_(r) {}

// Height of the image in screen pixels without Spacing, for a picture or a control. An item of
// another kind, or one with no control, gives 0.
int32_t TDVMultiImagePrintInfo::ImageHeight() const {
    if (auto* g = dynamic_cast<TDVGraphicItemInfo*>(Item)) return g->ImageHeightPx();
    if (auto* c = dynamic_cast<TDVControlItemInfo*>(Item)) return c->Control ? c->Control->Height() : 0;
    return 0;
}

// Asks the item through property code 1 when there is a style. Without one the answer is worked
// out here: pictures other than metafiles, and controls, go through a bitmap.
bool TDVMultiImagePrintInfo::PrintsToBitmap() const {
    if (style_ != nullptr) return Item->GetStyledBoolProperty(1, *style_);
    if (auto* g = dynamic_cast<TDVGraphicItemInfo*>(Item)) return !IsMetafile(g->Image.get());
    return dynamic_cast<TDVControlItemInfo*>(Item) != nullptr;
}

// Starts the list with a single part that covers the whole image; SplitAt later shortens it and
// appends the rest. A MinHeightOnPage of 0 means the item may not be split, and the list is then
// left as it was. The resolution used is the one given to the constructor, not the argument.
bool TDVMultiImagePrintInfo::InitSplit(const TDVResolutionInfo& /*r*/) {
    const int32_t m = Item->MinHeightOnPage;
    if (m == 0) return false;
    PartsList.clear();
    auto part = std::make_unique<TDVImagePrintPart>();
    part->ImgTop = 0;
    part->ImgHeight = ImageHeight();
    // Part heights include Spacing above and below: an image of 200 with a Spacing of 5 is
    // converted as 210 screen pixels.
    part->Height = ScreenToDeviceY(Clamp32(int64_t{2} * Item->Spacing + part->ImgHeight), res_);
    PartsList.push_back(std::move(part));
    return true;
}

// Finds a screen length that still fits the room once converted back to device units. At 96 and
// 600 dots per inch a room of 97 is 15.52 screen pixels; 16 would print as 100, so the answer is
// 15.
int64_t TDVMultiImagePrintInfo::ScreenRoom(int32_t room) const {
    // The nearest screen length may print a pixel or more taller than the
    // room: a part cut at it would end below the page's text.
    int64_t y = DeviceToScreenY(room, res_);
    while (y > 0 && ScreenToDeviceY(Clamp32(y), res_) > room) --y;
    return y;
}

// Tells whether the item can begin on a page with this much device height left. Take a Spacing of
// 5, a minimum of 50 and an image of 200. A room of 100 will do, as it holds 60 and leaves 100 for
// later. A room of 180 will not, as just 20 would be left over. A room of 220 will, as it exceeds
// the whole 210.
bool TDVMultiImagePrintInfo::CanSplitFirst(int32_t height, const TDVResolutionInfo& /*r*/, bool /*firstOnPage*/,
                                           bool /*separatorCounted*/, bool /*countFootnotes*/) {
    const int64_t y = ScreenRoom(height);
    const int64_t s = Item->Spacing, m = Item->MinHeightOnPage, h = ImageHeight();
    if (y < 1 || !PrintsToBitmap() || m < 1 || y < 2 * s + m) return false;
    if (h - y >= m) return true;
    return y > h + 2 * s;
}

// Cuts the last part so that it fits the device height y and appends the remainder as a new part.
// With a Spacing of 5, a minimum of 50, an image of 300 and a room of 110 screen pixels, the last
// part keeps rows 0 to 99 and the new one starts at row 100 with 200 rows. The next call cuts that
// new part in turn. All tests come before the first change, so false leaves the parts as they
// were.
bool TDVMultiImagePrintInfo::SplitAt(int32_t y, const TDVResolutionInfo& /*r*/, bool /*firstOnPage*/,
                                     std::unique_ptr<TDVFootnoteRefList>& /*footnotes*/, int32_t& /*freeHeight*/,
                                     bool /*countFootnotes*/) {
    const int64_t m = Item->MinHeightOnPage, s = Item->Spacing;
    if (m < 1) return false;
    // There is nothing to cut unless InitSplit has made the first part.
    if (PartsList.empty()) throw EDocViewError(dverr::InternalPrintingError);
    auto* last = dynamic_cast<TDVImagePrintPart*>(PartsList.back().get());
    if (last == nullptr) throw EDocViewError(dverr::InternalPrintingError);
    if (m >= last->ImgHeight) return false;
    // Spacing is taken off twice because each piece is printed with its own space above and below.
    const int64_t ys = ScreenRoom(y) - 2 * s;
    // Must be worked out before the last part's height is overwritten below.
    const int64_t rest = int64_t{last->ImgHeight} - ys;
    // Both pieces have to reach the minimum height. As the minimum is at least 1 here, this also
    // turns away a room too small for the spacing, where ys is zero or negative.
    if (m > rest || m > ys) return false;
    last->ImgHeight = Clamp32(ys);
    last->Height = ScreenToDeviceY(Clamp32(2 * s + ys), res_);
    auto part = std::make_unique<TDVImagePrintPart>();
    // Tops count from the top of the whole image, not of the part that was cut, because
    // PrintToBitmap shifts the full image by this value.
    part->ImgTop = Clamp32(int64_t{last->ImgTop} + ys);
    part->ImgHeight = Clamp32(rest);
    part->Height = ScreenToDeviceY(Clamp32(2 * s + rest), res_);
    PartsList.push_back(std::move(part));
    return true;
}

// ---------------------------------------------------------------------------
// TDVGraphicItemInfo

TDVGraphicItemInfo::TDVGraphicItemInfo(TDVDocumentHooks* data) : TDVRectItemInfo(data) { StyleNo = dvsPicture; }

// Takes over the graphic. The delegated constructor runs first and sets StyleNo.
TDVGraphicItemInfo::TDVGraphicItemInfo(TDVDocumentHooks* data, std::unique_ptr<platform::TGraphic> graphic,
                                       uint8_t vAlign)
    : TDVGraphicItemInfo(data) {
    Image = std::move(graphic);
    VAlign = vAlign;
}

TDVGraphicItemInfo::~TDVGraphicItemInfo() = default;

// A width set on the item wins over the picture's own; zero or less means the natural width. A set
// width is returned even without a picture, so callers that must give 0 then test Image
// themselves.
int TDVGraphicItemInfo::ImageWidthPx() const {
    if (ImageWidth > 0) return ImageWidth;
    return Image ? std::max(0, Image->Width()) : 0;
}

int TDVGraphicItemInfo::ImageHeightPx() const {
    if (ImageHeight > 0) return ImageHeight;
    return Image ? std::max(0, Image->Height()) : 0;
}

// Without a picture the item takes no room at all, not even its Spacing.
int TDVGraphicItemInfo::GetWidth(TDVStyle&) const {
    if (!Image) return 0;
    return Clamp32(int64_t{ImageWidthPx()} + 2 * int64_t{Spacing});
}

int TDVGraphicItemInfo::GetHeight(TDVStyle&) const {
    if (!Image) return 0;
    return Clamp32(int64_t{ImageHeightPx()} + 2 * int64_t{Spacing});
}

// A picture cannot be narrowed to fit, so the minimum equals the full width. The result is in
// device units when a resolution is given and in screen pixels when it is null.
int TDVGraphicItemInfo::GetMinWidth(const TDVResolutionInfo* r, TCanvas*, TDVDocumentHooks*) {
    const int w = Image ? Clamp32(int64_t{ImageWidthPx()} + 2 * int64_t{Spacing}) : 0;
    return r != nullptr ? ScreenToDeviceX(w, *r) : w;
}

bool TDVGraphicItemInfo::GetBoolProperty(int code) const {
    switch (code) {
        case 1: return Image != nullptr;
        case 3: return true;
        // Icons are refused here even if Resizable is set.
        case 7: return Image != nullptr && Image->ClassName() != "TIcon" && Resizable;
        case 8: return Animator != nullptr;
        default: return TDVRectItemInfo::GetBoolProperty(code);
    }
}

bool TDVGraphicItemInfo::GetStyledBoolProperty(int code, TDVStyle& style) const {
    if (code == 0) return true;
    // PrintsToBitmap relies on this answer. A missing picture gives true, and PrintToBitmap then
    // succeeds without drawing anything.
    if (code == 1) return !IsMetafile(Image.get());
    return TDVRectItemInfo::GetStyledBoolProperty(code, style);
}

// The pictures are cloned, so source and copy can be changed or destroyed independently. The
// animator is not copied here, since it belongs to one item; UpdateAnimator hands it over. A
// source of another kind supplies just the base fields.
void TDVGraphicItemInfo::CopyItemFields(const TCustomDVItemInfo& source) {
    if (const auto* s = dynamic_cast<const TDVGraphicItemInfo*>(&source)) {
        Alt = s->Alt;
        Resizable = s->Resizable;
        ImageFileName = s->ImageFileName;
        ImageWidth = s->ImageWidth;
        ImageHeight = s->ImageHeight;
        NoHTMLImageSize = s->NoHTMLImageSize;
        Image = s->Image ? s->Image->Clone() : nullptr;
        ImageCopy = s->ImageCopy ? s->ImageCopy->Clone() : nullptr;
    }
    TDVRectItemInfo::CopyItemFields(source);
}

// Moves a running animator from the source to this item, which leaves the source without one. An
// animator already here is kept and the source keeps its own. PrepareAnimation has the last word
// and may still drop what was moved.
void TDVGraphicItemInfo::UpdateAnimator(TCustomDVItemInfo* source, TDVDocumentHooks* data) {
    if (!Animator) {
        if (auto* s = dynamic_cast<TDVGraphicItemInfo*>(source); s != nullptr && s != this && s->Animator) {
            Animator = std::move(s->Animator);
            // The animator has to be told of its new item, or it would go on working for the
            // source.
            Animator->ChangeItem(data, this);
        }
    }
    PrepareAnimation(data);
}

// Does nothing until the document is formatted. With animation on, the factory gets the item's own
// animator slot to work on; with animation off or no factory set, the animator is destroyed and
// Paint shows the still picture.
void TDVGraphicItemInfo::PrepareAnimation(TDVDocumentHooks* data) {
    if (data == nullptr || !data->IsFormattedData()) return;
    if (data->GetAnimationMode() && DVAnimatorFactory)
        DVAnimatorFactory(*this, data, Animator);
    else
        Animator.reset();
}

// Drops what is not needed to bring the item back: the display copy and the animator. Image stays,
// and Paint falls back to it when there is no copy.
void TDVGraphicItemInfo::MovingToUndoList(int itemNo, TDVDocumentHooks* data) {
    ImageCopy.reset();
    Animator.reset();
    TDVRectItemInfo::MovingToUndoList(itemNo, data);
}

bool TDVGraphicItemInfo::WriteIntAttribute(int number, int32_t value) {
    auto* bmp = dynamic_cast<platform::TBitmap*>(Image.get());
    switch (number) {
        case kPropWidth: ImageWidth = value; return true;
        case kPropHeight: ImageHeight = value; return true;
        case kPropTransparent:
            // The three transparency properties exist for bitmaps alone. For any other picture, or
            // none, the answer is false and nothing changes.
            if (bmp == nullptr) return false;
            bmp->Transparent = value != 0;
            return true;
        case kPropTMode:
            if (bmp == nullptr) return false;
            // Mode 0 resets the colour to the default. Any other mode changes nothing by itself,
            // because the fixed colour arrives as a property of its own; the mode therefore has to
            // come before the colour, as it does in SaveDVFExtraProperties.
            if (value == 0) bmp->SetTransparentColor(platform::clDefault);
            return true;
        case kPropTColor:
            if (bmp == nullptr) return false;
            bmp->SetTransparentColor(value);
            return true;
        case kPropMinHeight: MinHeightOnPage = value; return true;
        case kPropResizable: Resizable = value != 0; return true;
        case kPropNoHTMLSize: NoHTMLImageSize = value != 0; return true;
        case kPropInterval: Interval = value; return true;
        default: return TDVRectItemInfo::WriteIntAttribute(number, value);
    }
}

// Mirrors WriteIntAttribute number for number. On false for a transparency property the value is
// left untouched.
bool TDVGraphicItemInfo::ReadIntAttribute(int number, int32_t& value) const {
    auto* bmp = dynamic_cast<platform::TBitmap*>(Image.get());
    switch (number) {
        case kPropWidth: value = ImageWidth; return true;
        case kPropHeight: value = ImageHeight; return true;
        case kPropTransparent:
            if (bmp == nullptr) return false;
            value = bmp->Transparent ? 1 : 0;
            return true;
        case kPropTMode:
            if (bmp == nullptr) return false;
            // The mode is not stored: it follows from whether the colour is still the default.
            value = bmp->TransparentColor() == platform::clDefault ? 0 : 1;
            return true;
        case kPropTColor:
            if (bmp == nullptr) return false;
            value = bmp->TransparentColor();
            return true;
        case kPropMinHeight: value = MinHeightOnPage; return true;
        case kPropResizable: value = Resizable ? 1 : 0; return true;
        case kPropNoHTMLSize: value = NoHTMLImageSize ? 1 : 0; return true;
        case kPropInterval: value = Interval; return true;
        default: return TDVRectItemInfo::ReadIntAttribute(number, value);
    }
}

bool TDVGraphicItemInfo::WriteStrAttribute(int number, const std::string& text) {
    if (number == kPropAlt) Alt = text;
    else if (number == kPropFileName) ImageFileName = text;
    else return TDVRectItemInfo::WriteStrAttribute(number, text);
    return true;
}

bool TDVGraphicItemInfo::ReadStrAttribute(int number, std::string& text) const {
    if (number == kPropAlt) text = Alt;
    else if (number == kPropFileName) text = ImageFileName;
    else return TDVRectItemInfo::ReadStrAttribute(number, text);
    return true;
}

// Has to count exactly what SaveDVFExtraProperties writes, under the same conditions, because the
// number goes into the record header before the properties do. Beyond the base properties, a set
// width, an alternative text and a transparent bitmap with a fixed colour make 1 + 1 + 3 = 5.
int TDVGraphicItemInfo::GetDVFExtraPropertyCount() const {
    int n = TDVRectItemInfo::GetDVFExtraPropertyCount();
    n += !Resizable;
    n += ImageWidth > 0;
    n += ImageHeight > 0;
    n += MinHeightOnPage > 0;
    n += NoHTMLImageSize;
    n += Interval > 0;
    // A transparent bitmap writes its flag and its mode, and the colour as a third property if
    // that is fixed.
    if (auto* bmp = dynamic_cast<const platform::TBitmap*>(Image.get()); bmp != nullptr && bmp->Transparent)
        n += bmp->TransparentColor() == platform::clDefault ? 2 : 3;
    n += !ImageFileName.empty();
    n += !Alt.empty();
    return n;
}

// Writes a property just when it differs from the value assumed on loading. Any condition changed
// here must be changed in GetDVFExtraPropertyCount too, or the line count in the header no longer
// fits the record.
void TDVGraphicItemInfo::SaveDVFExtraProperties(TStream& stream) const {
    TDVRectItemInfo::SaveDVFExtraProperties(stream);
    if (!Resizable) WriteDVFExtraIntProperty(stream, kPropResizable, 0);
    if (ImageWidth > 0) WriteDVFExtraIntProperty(stream, kPropWidth, ImageWidth);
    if (ImageHeight > 0) WriteDVFExtraIntProperty(stream, kPropHeight, ImageHeight);
    if (MinHeightOnPage > 0) WriteDVFExtraIntProperty(stream, kPropMinHeight, MinHeightOnPage);
    if (NoHTMLImageSize) WriteDVFExtraIntProperty(stream, kPropNoHTMLSize, 1);
    if (Interval > 0) WriteDVFExtraIntProperty(stream, kPropInterval, Interval);
    if (auto* bmp = dynamic_cast<const platform::TBitmap*>(Image.get()); bmp != nullptr && bmp->Transparent) {
        // clDefault marks a colour that is not fixed, so it is saved as mode 0 without a colour.
        const bool fixed = bmp->TransparentColor() != platform::clDefault;
        WriteDVFExtraIntProperty(stream, kPropTransparent, 1);
        WriteDVFExtraIntProperty(stream, kPropTMode, fixed ? 1 : 0);
        if (fixed) WriteDVFExtraIntProperty(stream, kPropTColor, bmp->TransparentColor());
    }
    if (!ImageFileName.empty()) WriteDVFExtraStrProperty(stream, kPropFileName, ImageFileName);
    if (!Alt.empty()) WriteDVFExtraStrProperty(stream, kPropAlt, Alt);
}

// Chooses between a plain line info and one that can be split over pages, then fills in the full
// size in device units with Spacing on both sides.
std::unique_ptr<TDVDrawLineInfo> TDVGraphicItemInfo::CreatePrintingDrawItem(TDVDocumentHooks* data,
                                                                            const TDVResolutionInfo& r) {
    TDVStyle* style = data != nullptr ? data->GetDVStyle() : nullptr;
    // Splitting is limited to pictures at their natural height, so that a row counted by the parts
    // is also a row of the picture.
    const bool ownHeight = ImageHeight <= 0 || (Image && ImageHeight == Image->Height());
    std::unique_ptr<TDVDrawLineInfo> info;
    if (Image && !IsMetafile(Image.get()) && MinHeightOnPage != 0 && ownHeight)
        info = std::make_unique<TDVMultiImagePrintInfo>(this, style, r);
    else
        info = std::make_unique<TDVDrawLineInfo>();
    const int64_t s2 = Image ? 2 * int64_t{Spacing} : 0;
    info->Width = ScreenToDeviceX(Clamp32(ImageWidthPx() + s2), r);
    info->Height = ScreenToDeviceY(Clamp32(ImageHeightPx() + s2), r);
    return info;
}

// Here x and y are the outer corner, Spacing included. With x at 10, a Spacing of 2 and a width of
// 100, the picture covers 12 to 112, the selection frame runs from 10 to 114, and the frame of the
// current item lies one pixel further out, from 9 to 115.
void TDVGraphicItemInfo::Paint(int x, int y, TCanvas& canvas, uint32_t state, TDVStyle& style,
                               const TDVDrawLineInfo*) {
    if (!Image) return;
    const int64_t s = Spacing;
    const int64_t left = int64_t{x} + s, top = int64_t{y} + s;
    const int64_t right = left + ImageWidthPx(), bottom = top + ImageHeightPx();
    const platform::TRect r(Clamp32(left), Clamp32(top), Clamp32(right), Clamp32(bottom));
    // From here on x and y mean the corner of the picture itself; the frames below use the 64-bit
    // edges instead.
    x = r.Left;
    y = r.Top;
    if (Animator) {
        Animator->Draw(x, y, canvas);
    } else if (IsMetafile(Image.get())) {
        // Metafiles cannot be played here: the invalid-picture image stands in.
        platform::TPicture& bad = style.InvalidPicture();
        if (bad.Graphic() != nullptr) canvas.StretchDraw(r, *bad.Graphic());
    } else {
        // The display copy is preferred on screen, while saving and export work from Image.
        const platform::TGraphic& g = ImageCopy ? *ImageCopy : *Image;
        // Stretching is needed as soon as one dimension is set; the other then keeps its natural
        // size.
        if (ImageWidth > 0 || ImageHeight > 0)
            canvas.StretchDraw(r, g);
        else
            canvas.Draw(x, y, g);
    }
    // Rectangle fills with the current brush, so without the clear style the frames would cover
    // the picture.
    canvas.Brush().Style = platform::TBrushStyle::bsClear;
    if ((state & dvidsSelected) && style.SelColor != platform::clNone) {
        canvas.Pen().Color = style.SelColor;
        FrameRect(canvas, left - s, top - s, right + s, bottom + s);
    }
    if ((state & dvidsCurrent) && style.CurrentItemColor != platform::clNone) {
        canvas.Pen().Color = style.CurrentItemColor;
        FrameRect(canvas, left - s - 1, top - s - 1, right + s + 1, bottom + s + 1);
    }
    // Leaves the brush solid for the next drawing, whatever style it had on entry.
    canvas.Brush().Style = platform::TBrushStyle::bsSolid;
}

// Draws the picture, or the part asked for, into a bitmap supplied by the caller. A picture at
// natural size is drawn unscaled and one with a set size is stretched to the bitmap, except that a
// whole scaled picture may resize the bitmap instead. In preview the display copy is used if there
// is one. A missing picture also counts as done.
bool TDVGraphicItemInfo::PrintToBitmap(platform::TBitmap& bitmap, bool preview, TDVDocumentHooks*,
                                       const TDVDrawLineInfo* drawItem, int part, TDVColorMode) {
    if (!Image) return true;
    int offset = 0;
    const auto* multi = dynamic_cast<const TDVMultiImagePrintInfo*>(drawItem);
    // The shift is negative: a part that starts at row 100 draws the image at -100, which brings
    // that row to the top of the bitmap. An index outside the list leaves the shift at 0 instead
    // of reaching GetPart.
    if (multi != nullptr && part >= 0 && part < static_cast<int>(multi->PartsList.size()))
        offset = -multi->GetPart(part)->GetImgTop();
    const bool piece = multi != nullptr && part >= 0;
    platform::TCanvas& c = bitmap.Canvas();
    const bool sized = ImageWidth > 0 || ImageHeight > 0;
    if (!sized) {
        c.Draw(0, offset, preview && ImageCopy ? *ImageCopy : *Image);
    } else if (preview && ImageCopy) {
        c.StretchDraw(platform::TRect(0, offset, bitmap.Width(), offset + bitmap.Height()), *ImageCopy);
    } else if (!piece && (ImageWidthPx() != Image->Width() || ImageHeightPx() != Image->Height())) {
        // The background must be saved before SetSize changes the bitmap, as it has to show
        // through a transparent picture. It is stretched to the new size and the picture drawn
        // over it.
        std::unique_ptr<platform::TBitmap> kept;
        if (IsTransparentGraphic(*Image)) kept = std::make_unique<platform::TBitmap>(bitmap);
        // The bitmap takes the picture's own size, so no pixels are lost here and the scaling is
        // left to whoever puts the bitmap on the page.
        bitmap.SetSize(std::max(1, Image->Width()), std::max(1, Image->Height()));
        if (kept) bitmap.Canvas().StretchDraw(platform::TRect(0, 0, bitmap.Width(), bitmap.Height()), *kept);
        bitmap.Canvas().Draw(0, offset, *Image);
    } else {
        c.StretchDraw(platform::TRect(0, offset, bitmap.Width(), offset + bitmap.Height()), *Image);
    }
    return true;
}

// Prints straight to the device canvas. Position, spacing and size are each converted from screen
// pixels, and the sums are made in 64 bits before being bounded. For a metafile the style's
// invalid picture is printed, or nothing if there is none.
void TDVGraphicItemInfo::Print(TCanvas& canvas, int x, int y, int, bool, bool, const TDVResolutionInfo& r,
                               TDVStyle& style, const TDVDrawLineInfo*, TDVColorMode, TDVDocumentHooks*) {
    if (!Image) return;
    const int64_t left = int64_t{x} + ScreenToDeviceX(Spacing, r), top = int64_t{y} + ScreenToDeviceY(Spacing, r);
    const platform::TRect rect(Clamp32(left), Clamp32(top), Clamp32(left + ScreenToDeviceX(ImageWidthPx(), r)),
                               Clamp32(top + ScreenToDeviceY(ImageHeightPx(), r)));
    const platform::TGraphic* g = Image.get();
    if (IsMetafile(g)) g = style.InvalidPicture().Graphic();
    if (g == nullptr) return;
    // The old clipping has to be read before it is replaced. The new area lies inside the old one,
    // so the picture cannot spill out of a region the caller has set; afterwards the old rectangle
    // is put back, or clipping is removed if there was none.
    const bool hadClip = canvas.HasClip();
    const platform::TRect oldClip = canvas.ClipRect();
    canvas.SetClipRect(hadClip ? platform::IntersectRect(oldClip, rect) : rect);
    canvas.StretchDraw(rect, *g);
    if (hadClip) canvas.SetClipRect(oldClip);
    else canvas.ResetClip();
}

void TDVGraphicItemInfo::WriteRTF(TStream& stream, TDVDocumentHooks*, int, const std::string&,
                                  TDVRTFSaveInfo& info) {
    WritePictureRTF(stream, Image.get(), ImageWidth, ImageHeight, Animator.get(), info.RTFOptions,
                    info.TwipsPerPixel);
}

// Writes an image tag in two steps: find the address, then collect the attributes. The hook
// DoHTMLSaveImage may supply the address and clear doDefault; if it leaves doDefault set, the
// address is worked out afresh and the hook's one is dropped.
void TDVGraphicItemInfo::WriteHTML(TStream& stream, TDVDocumentHooks* data, int itemNo, const std::string&,
                                   TDVHTMLSaveInfo& info) {
    const uint16_t opt = info.SaveOptions;
    std::string location;
    // With option bit 4096 a picture that knows its file name is linked to that file, relative to
    // the output path, rather than saved again. The hook sees this address as its starting value.
    if (!ImageFileName.empty() && (opt & 4096)) location = RelativeFileName(ImageFileName, info.Path);
    bool doDefault = true;
    if (data != nullptr) data->DoHTMLSaveImage(itemNo, info, location, doDefault);
    if (doDefault) {
        if (!ImageFileName.empty() && (opt & 4096))
            location = RelativeFileName(ImageFileName, info.Path);
        else if (Image && data != nullptr)
            location = data->SaveImageForHTML(*Image, info.BackColor, info);
        else
            location.clear();
    }
    // With no address there is nothing to show, so no tag is written at all.
    if (location.empty()) return;
    std::string extra;
    auto add = [&extra](const std::string& a) {
        if (!extra.empty()) extra += ' ';
        extra += a;
    };
    if (opt & dvsoHtmlImgBorder0) add("border=" + HtmlIntAttr(0, opt));
    // A size set on the item is written even when the option is off or NoHTMLImageSize is set,
    // since the browser would otherwise show the natural size.
    if (((opt & dvsoHtmlImgSize) && !NoHTMLImageSize) || ImageWidth > 0 || ImageHeight > 0)
        add("width=" + HtmlIntAttr(ImageWidthPx(), opt) + " height=" + HtmlIntAttr(ImageHeightPx(), opt));
    // With CSS output the attribute is written even if the text is empty.
    if (!Alt.empty() || info.CSS) add("alt=\"" + HtmlText(Alt, data, opt) + "\"");
    if (Spacing > 0) add("hspace=" + HtmlIntAttr(Spacing, opt) + " vspace=" + HtmlIntAttr(Spacing, opt));
    if (!Hint.empty()) add(FormatHintAttribute(1, HtmlText(Hint, data, opt)));
    if (info.CSS && data != nullptr && data->GetDVStyle() != nullptr) {
        const std::string css = GetVShiftCSS(*data->GetDVStyle());
        if (!css.empty()) add("style=\"" + css + "\"");
    }
    if (!extra.empty()) extra = " " + extra + " ";
    std::string align;
    static const char* const kAlign[] = {"", "middle", "abstop", "absbottom", "absmiddle"};
    // Entry 0 of the table is a filler for the default alignment, which needs no attribute; the
    // range test keeps other values from indexing past the end.
    if (VAlign >= 1 && VAlign <= 4) {
        align = kAlign[VAlign];
        align = " align=" + ((opt & dvsoHtmlXHTML) ? "\"" + align + "\"" : align);
    }
    WriteText(stream, "<img" + align + extra + "src=\"" + DVHtmlEscapeAttr(HtmlAddress(location, data, opt)) +
                          "\"" + HtmlEmptyTagEnd(opt) + ">");
}

// ---------------------------------------------------------------------------
// TDVHotGraphicItemInfo

TDVHotGraphicItemInfo::TDVHotGraphicItemInfo(TDVDocumentHooks* data) : TDVGraphicItemInfo(data) {
    StyleNo = dvsHotPicture;
}

// The base constructor has already set StyleNo to the plain picture number, so it is replaced
// here.
TDVHotGraphicItemInfo::TDVHotGraphicItemInfo(TDVDocumentHooks* data, std::unique_ptr<platform::TGraphic> graphic,
                                             uint8_t vAlign)
    : TDVGraphicItemInfo(data, std::move(graphic), vAlign) {
    StyleNo = dvsHotPicture;
}

// Codes 2, 3 and 5 are what sets a clickable picture apart from a plain one; the rest is answered
// as for any picture.
bool TDVHotGraphicItemInfo::GetStyledBoolProperty(int code, TDVStyle& style) const {
    if (code == 2 || code == 3 || code == 5) return true;
    return TDVGraphicItemInfo::GetStyledBoolProperty(code, style);
}

// JumpID counts within this document, so the document's first number is added: with 10 as the
// first, JumpID 3 is reported as 13. Before formatting the click is ignored.
void TDVHotGraphicItemInfo::FireJump(TDVDocumentHooks* data) {
    if (data != nullptr && data->IsFormattedData()) data->DoJump(data->GetFirstJumpNo() + JumpID);
}

// ---------------------------------------------------------------------------
// TDVControlItemInfo

TDVControlItemInfo::TDVControlItemInfo(TDVDocumentHooks* data) : TDVRectItemInfo(data) { StyleNo = dvsComponent; }

// Takes over the control. It may be null, and the methods below test for that.
TDVControlItemInfo::TDVControlItemInfo(TDVDocumentHooks* data, std::unique_ptr<platform::TDocControl> control,
                                       uint8_t vAlign)
    : TDVControlItemInfo(data) {
    Control = std::move(control);
    VAlign = vAlign;
}

TDVControlItemInfo::~TDVControlItemInfo() = default;

int TDVControlItemInfo::GetWidth(TDVStyle&) const {
    return Control ? Clamp32(int64_t{Control->Width()} + 2 * int64_t{Spacing}) : 0;
}

int TDVControlItemInfo::GetHeight(TDVStyle&) const {
    return Control ? Clamp32(int64_t{Control->Height()} + 2 * int64_t{Spacing}) : 0;
}

// A control whose width follows the document can shrink, so its minimum is a flat 20 screen
// pixels. Otherwise its present width counts, with Spacing on both sides.
int TDVControlItemInfo::GetMinWidth(const TDVResolutionInfo* r, TCanvas*, TDVDocumentHooks*) {
    int w = 0;
    if (PercentWidth != 0) w = 20;
    else if (Control) w = Clamp32(int64_t{Control->Width()} + 2 * int64_t{Spacing});
    return r != nullptr ? ScreenToDeviceX(w, *r) : w;
}

bool TDVControlItemInfo::GetBoolProperty(int code) const {
    switch (code) {
        case 1: return Control != nullptr;
        case 6: return true;
        // A width given in percent is set by AdjustToDocWidthEx, so resizing by hand is refused
        // then.
        case 7: return Resizable && PercentWidth == 0;
        case 8: return true;
        default: return TDVRectItemInfo::GetBoolProperty(code);
    }
}

bool TDVControlItemInfo::GetStyledBoolProperty(int code, TDVStyle& style) const {
    switch (code) {
        case 0: return true;
        case 3: return Control != nullptr && Control->IsWindowed() && Control->CanFocus();
        case 5: return false;
        case 6: return PercentWidth >= 1 && PercentWidth <= 100;
        default: return TDVRectItemInfo::GetStyledBoolProperty(code, style);
    }
}

// The control itself is not copied here, as the item is its sole owner; this method gives a copy
// the settings and no control.
void TDVControlItemInfo::CopyItemFields(const TCustomDVItemInfo& source) {
    if (const auto* s = dynamic_cast<const TDVControlItemInfo*>(&source)) {
        PercentWidth = s->PercentWidth;
        Resizable = s->Resizable;
        Visible = s->Visible;
    }
    TDVRectItemInfo::CopyItemFields(source);
}

// The left edge is set directly, but the top is stored in the control's Tag and applied by
// UpdateControlTop when redraw is asked for. Tag is thus taken by the layout and must not be used
// for anything else. Visibility comes last, so the control appears at its new place.
void TDVControlItemInfo::MoveTo(int x, int y, bool redraw) {
    if (!Control) return;
    Control->SetLeft(Clamp32(int64_t{x} + Spacing));
    Control->SetTag(static_cast<intptr_t>(int64_t{y} + Spacing));
    if (redraw) platform::UpdateControlTop(*Control);
    Control->SetVisible(Visible);
}

// Fits a control with a percentage to the document width. At 50 percent of 800 with a Spacing of 5
// the item takes 400 and the control gets 390. While printing, the control on screen keeps its
// width and just the draw item changes.
void TDVControlItemInfo::AdjustToDocWidthEx(int docWidth, TDVDrawLineInfo* drawItem, const TDVResolutionInfo* r,
                                            bool printing, int& spacing) {
    if (PercentWidth >= 1 && PercentWidth <= 100 && Control) {
        const int64_t width = int64_t{docWidth} * PercentWidth / 100;
        // A narrow document can leave less than the two spacings, hence the lower limit of 0.
        if (!printing) Control->SetWidth(Clamp32(std::max<int64_t>(0, width - 2 * int64_t{Spacing})));
        if (drawItem != nullptr) {
            drawItem->Width = Clamp32(width);
            // The height is read after SetWidth, because a control may change its height along
            // with its width.
            const int32_t h = Clamp32(int64_t{Control->Height()} + 2 * int64_t{Spacing});
            drawItem->Height = r != nullptr ? ScreenToDeviceY(h, *r) : h;
        }
        spacing = r != nullptr ? ScreenToDeviceX(Spacing, *r) : Spacing;
        return;
    }
    spacing = Spacing;
}

// Passes the work to AdjustToDocWidthEx and drops the spacing it answers. The height given back is
// the control's own, without Spacing.
void TDVControlItemInfo::AdjustToDocWidth(TCanvas&, TDVStyle&, int docWidth, const TDVResolutionInfo* r,
                                          TDVDrawLineInfo* printDrawItem, bool, bool printing, int& descent,
                                          int& height) {
    int spacing = 0;
    AdjustToDocWidthEx(docWidth, printDrawItem, r, printing, spacing);
    descent = 0;
    height = Control ? Control->Height() : 0;
}

// The control is hidden until MoveTo has placed it, or it would show up at a stale position.
// During loading it gets no parent yet.
void TDVControlItemInfo::Inserting(TDVDocumentHooks* data, std::string& text, bool loading) {
    if (Control) {
        Control->SetVisible(false);
        Control->SetParentView(data != nullptr && !loading ? data->GetControl() : nullptr);
    }
    TDVRectItemInfo::Inserting(data, text, loading);
}

// The control leaves the view but stays alive in the item, so undo can bring back the same object.
// MovingFromUndoList goes the opposite way: it notifies first and attaches the control to the view
// afterwards.
void TDVControlItemInfo::MovingToUndoList(int itemNo, TDVDocumentHooks* data) {
    if (Control) Control->SetParentView(nullptr);
    if (data != nullptr) data->NotifyControlAction(TDVControlAction::dvcaMoveToUndoList, itemNo, this);
    TDVRectItemInfo::MovingToUndoList(itemNo, data);
}

void TDVControlItemInfo::MovingFromUndoList(int itemNo, TDVDocumentHooks* data) {
    if (data == nullptr) return;
    data->NotifyControlAction(TDVControlAction::dvcaMoveFromUndoList, itemNo, this);
    if (Control) Control->SetParentView(data->GetControl());
}

void TDVControlItemInfo::FocusItemControl() {
    if (Control && Control->IsWindowed() && Control->CanFocus()) Control->SetFocus();
}

bool TDVControlItemInfo::WriteIntAttribute(int number, int32_t value) {
    switch (number) {
        case kPropMinHeight: MinHeightOnPage = value; return true;
        case kPropResizable: Resizable = value != 0; return true;
        case kPropVisible:
            Visible = value != 0;
            // A control without a parent just has the wish recorded in Visible; MoveTo applies it
            // later.
            if (Control && Control->ParentView() != nullptr) Control->SetVisible(Visible);
            return true;
        default: return TDVRectItemInfo::WriteIntAttribute(number, value);
    }
}

bool TDVControlItemInfo::ReadIntAttribute(int number, int32_t& value) const {
    switch (number) {
        case kPropMinHeight: value = MinHeightOnPage; return true;
        case kPropResizable: value = Resizable ? 1 : 0; return true;
        case kPropVisible: value = Visible ? 1 : 0; return true;
        default: return TDVRectItemInfo::ReadIntAttribute(number, value);
    }
}

// Must match SaveDVFExtraProperties line for line. For a control Resizable is counted when set,
// the reverse of a picture, because a control is taken as not resizable when the property is
// absent.
int TDVControlItemInfo::GetDVFExtraPropertyCount() const {
    return TDVRectItemInfo::GetDVFExtraPropertyCount() + (MinHeightOnPage > 0) + Resizable + !Visible;
}

void TDVControlItemInfo::SaveDVFExtraProperties(TStream& stream) const {
    TDVRectItemInfo::SaveDVFExtraProperties(stream);
    if (MinHeightOnPage > 0) WriteDVFExtraIntProperty(stream, kPropMinHeight, MinHeightOnPage);
    if (Resizable) WriteDVFExtraIntProperty(stream, kPropResizable, 1);
    if (!Visible) WriteDVFExtraIntProperty(stream, kPropVisible, 0);
}

// Allows splitting as soon as MinHeightOnPage is set; there is no test for a natural height, since
// a control has no separate stretched size. Without a control the sizes stay as the line info was
// built.
std::unique_ptr<TDVDrawLineInfo> TDVControlItemInfo::CreatePrintingDrawItem(TDVDocumentHooks* data,
                                                                            const TDVResolutionInfo& r) {
    TDVStyle* style = data != nullptr ? data->GetDVStyle() : nullptr;
    std::unique_ptr<TDVDrawLineInfo> info;
    if (Control && MinHeightOnPage != 0)
        info = std::make_unique<TDVMultiImagePrintInfo>(this, style, r);
    else
        info = std::make_unique<TDVDrawLineInfo>();
    if (Control) {
        info->Width = ScreenToDeviceX(Clamp32(int64_t{Control->Width()} + 2 * int64_t{Spacing}), r);
        info->Height = ScreenToDeviceY(Clamp32(int64_t{Control->Height()} + 2 * int64_t{Spacing}), r);
    }
    return info;
}

// Draws frames and nothing of the control, which appears as an object of its own in the view. The
// selection frame follows the outer edge and the frame of the current item lies one pixel outside
// it.
void TDVControlItemInfo::Paint(int x, int y, TCanvas& canvas, uint32_t state, TDVStyle& style,
                               const TDVDrawLineInfo*) {
    if (!Visible || !Control) return;
    const int w = Clamp32(int64_t{Control->Width()} + 2 * int64_t{Spacing});
    const int h = Clamp32(int64_t{Control->Height()} + 2 * int64_t{Spacing});
    canvas.Brush().Style = platform::TBrushStyle::bsClear;
    if ((state & dvidsCurrent) && style.CurrentItemColor != platform::clNone) {
        canvas.Pen().Color = style.CurrentItemColor;
        FrameRect(canvas, int64_t{x} - 1, int64_t{y} - 1, int64_t{x} + w + 1, int64_t{y} + h + 1);
    }
    if (state & dvidsSelected) {
        // The selection takes the inactive colour unless the state says that the document control
        // has the focus.
        const TColor c = (state & dvidsControlFocused) ? style.SelColor : style.InactiveSelColor;
        if (c != platform::clNone) {
            canvas.Pen().Color = c;
            FrameRect(canvas, x, y, int64_t{x} + w, int64_t{y} + h);
        }
    }
    canvas.Brush().Style = platform::TBrushStyle::bsSolid;
}

// Prints an image that the control draws of itself. A hidden control, or one that yields no image,
// answers false and leaves the bitmap alone.
bool TDVControlItemInfo::PrintToBitmap(platform::TBitmap& bitmap, bool, TDVDocumentHooks*,
                                       const TDVDrawLineInfo* drawItem, int part, TDVColorMode) {
    if (!Visible || !Control) return false;
    std::unique_ptr<platform::TBitmap> image = Control->DrawImage();
    if (!image) return false;
    if (MinHeightOnPage <= 0) {
        // Without splitting, the bitmap is enlarged where it is too small and the image is
        // centred: 80 pixels in a width of 100 start at 10.
        if (bitmap.Width() < image->Width() || bitmap.Height() < image->Height())
            bitmap.SetSize(std::max(bitmap.Width(), image->Width()), std::max(bitmap.Height(), image->Height()));
        bitmap.Canvas().Draw((bitmap.Width() - image->Width()) / 2, (bitmap.Height() - image->Height()) / 2,
                             *image);
    } else {
        // With splitting, centring would upset the row count, so the image starts at the left edge
        // and is shifted up by the top of the part, as for pictures.
        int offset = 0;
        const auto* multi = dynamic_cast<const TDVMultiImagePrintInfo*>(drawItem);
        if (multi != nullptr && part >= 0 && part < static_cast<int>(multi->PartsList.size()))
            offset = -multi->GetPart(part)->GetImgTop();
        bitmap.Canvas().Draw(0, offset, *image);
    }
    return true;
}

// The result of the hook is not tested: whatever it leaves in the cleared text is the answer,
// which may be empty.
void TDVControlItemInfo::GetPlainText(std::string& text, TDVDocumentHooks* data, int, int, bool) const {
    text.clear();
    if (data != nullptr && Control) data->DoSaveComponentToFile(Control.get(), TDVSaveFormat::dvsfText, text);
}

// What the hook supplies goes out unchanged, so it has to be valid RTF already. If the hook
// declines, the control leaves no trace in the output.
void TDVControlItemInfo::WriteRTF(TStream& stream, TDVDocumentHooks* data, int, const std::string&,
                                  TDVRTFSaveInfo&) {
    std::string text;
    if (data != nullptr && Control && data->DoSaveComponentToFile(Control.get(), TDVSaveFormat::dvsfRTF, text))
        WriteText(stream, text);
}

// As with RTF, the text is written without escaping and must be finished HTML.
void TDVControlItemInfo::WriteHTML(TStream& stream, TDVDocumentHooks* data, int, const std::string&,
                                   TDVHTMLSaveInfo&) {
    std::string text;
    if (data != nullptr && Control && data->DoSaveComponentToFile(Control.get(), TDVSaveFormat::dvsfHTML, text))
        WriteText(stream, text);
}

// ---------------------------------------------------------------------------
// Picture RTF

bool MetafileSizeMM100(const platform::TGraphic& metafile, int64_t& width, int64_t& height) {
    // Extents are in hundredths of a millimetre. Both start at 0 and stay so if the header cannot
    // be read; true means that both are positive.
    width = height = 0;
    const auto* mf = dynamic_cast<const platform::TMetafile*>(&metafile);
    if (mf == nullptr) return false;
    const std::vector<uint8_t>& b = mf->Bytes();
    platform::TByteCursor in(b.data(), b.size());
    if (mf->Enhanced()) {
        // EMR_HEADER: rclFrame in hundredths of a millimetre at offset 24.
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        if (!(in.Seek(24) && in.ReadLE(left) && in.ReadLE(top) && in.ReadLE(right) && in.ReadLE(bottom)))
            return false;
        // Widened before subtracting, as the difference of two 32-bit edges may not fit in 32
        // bits.
        width = int64_t{right} - left;
        height = int64_t{bottom} - top;
        return width > 0 && height > 0;
    }
    // The placeable header: the bounding box at offset 6, then units per inch.
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    uint16_t inch = 0;
    if (!HasPlaceableHeader(b) || !(in.Seek(6) && in.ReadLE(left) && in.ReadLE(top) && in.ReadLE(right) &&
                                    in.ReadLE(bottom) && in.ReadLE(inch)))
        return false;
    // Units per inch is the divisor below, so a zero makes the size unknown.
    if (inch == 0) return false;
    // An inch is 2540 hundredths of a millimetre: a box 720 units wide at 1440 units per inch
    // gives 1270.
    width = (int64_t{right} - left) * 2540 / inch;
    height = (int64_t{bottom} - top) * 2540 / inch;
    return width > 0 && height > 0;
}

// Writes one picture group, choosing the form by animation, class and options. An animator's frame
// is exported as a drawing; otherwise bitmaps, metafiles, JPEG and PNG pictures keep or take a
// native form where the options allow it, and anything else is drawn onto a white bitmap. A null
// graphic writes nothing, not even an empty group.
void WritePictureRTF(TStream& stream, const platform::TGraphic* graphic, int imageWidth, int imageHeight,
                     TDVAnimator* animator, uint32_t options, double twipsPerPixel) {
    if (graphic == nullptr) return;
    WriteText(stream, "{\\pict");
    // If the animator supplies its own frame, the class of the still picture no longer decides the
    // form and no scaling is written.
    const bool animated = animator != nullptr && animator->ExportsFrame();
    const bool metafile = IsMetafile(graphic);
    const auto* mf = dynamic_cast<const platform::TMetafile*>(graphic);
    if (!animated) {
        // The natural size of a plain metafile comes from its extents. An
        // enhanced one is always written as it is (it cannot be converted
        // here, whatever dvrtfSaveEMFAsWMF asks), so it is scaled like an
        // enhanced metafile kept in its form: against its pixel size.
        int64_t mmW = 0, mmH = 0;
        const bool useMM = metafile && mf != nullptr && !mf->Enhanced() && MetafileSizeMM100(*graphic, mmW, mmH) &&
                           twipsPerPixel > 0;
        auto natural = [&](int64_t mm, int px) -> int64_t {
            // Hundredths of a millimetre become pixels by way of twips: 1440 / 2540 shortens to 72
            // / 127. So 2540 is 1440 twips, which is 96 pixels at 15 twips each.
            if (useMM) return std::llround(static_cast<double>(mm) * 72.0 / (127.0 * twipsPerPixel));
            return px;
        };
        const int64_t nw = natural(mmW, graphic->Width()), nh = natural(mmH, graphic->Height());
        // Scaling is a percentage of the natural size and is written when a size was set: a width
        // of 150 over a natural 96 gives 156. The tests also keep the division away from zero.
        if (imageWidth > 0 && graphic->Width() > 0 && nw > 0)
            WriteText(stream, "\\picscalex" + std::to_string(Clamp32(std::llround(imageWidth * 100.0 / nw))));
        if (imageHeight > 0 && graphic->Height() > 0 && nh > 0)
            WriteText(stream, "\\picscaley" + std::to_string(Clamp32(std::llround(imageHeight * 100.0 / nh))));
    }
    // The name is compared exactly, so a class derived from TBitmap under another name, such as a
    // PNG class, is not taken for a plain bitmap.
    const std::string cls = graphic->ClassName();
    // A bitmap goes as a PNG picture when asked and a PNG class is set up.
    std::unique_ptr<platform::TGraphic> png;
    if (!animated && cls == "TBitmap" && (options & dvrtfPNGInsteadOfBitmap))
        png = BitmapAsPNG(static_cast<const platform::TBitmap&>(*graphic));
    // No conversion took place if png is still null, and a plain bitmap then goes out through the
    // next branch.
    if (png) {
        const std::vector<uint8_t> data = SavedBytes(*png);
        WriteText(stream, "\\pngblip\\picw" + std::to_string(png->Width()) + "\\pich" +
                              std::to_string(png->Height()) + " ");
        WritePictData(stream, data.data(), data.size(), options);
    } else if (!animated && cls == "TBitmap") {
        WriteBitmapForm(stream, static_cast<const platform::TBitmap&>(*graphic), options);
    } else if (!animated && metafile && mf != nullptr) {
        // Metafiles state their size in hundredths of a millimetre here, where the other forms use
        // pixels.
        int64_t mmW = 0, mmH = 0;
        MetafileSizeMM100(*graphic, mmW, mmH);
        const std::vector<uint8_t>& b = mf->Bytes();
        if (mf->Enhanced()) {
            // An enhanced metafile cannot be converted here; it keeps its form.
            WriteText(stream, "\\emfblip\\picw" + std::to_string(mmW) + "\\pich" + std::to_string(mmH) + " ");
            WritePictData(stream, b.data(), b.size(), options);
        } else {
            // The placeable header is an addition in front of the metafile proper and does not
            // belong in RTF. Data without it is written from the first byte.
            const size_t skip = HasPlaceableHeader(b) ? 22 : 0;
            WriteText(stream, "\\wmetafile8\\picw" + std::to_string(mmW) + "\\pich" + std::to_string(mmH) + " ");
            if (b.size() > skip) WritePictData(stream, b.data() + skip, b.size() - skip, options);
        }
    } else if (!animated && cls == "TJPEGImage" && (options & dvrtfSaveJpegAsJpeg)) {
        const std::vector<uint8_t> data = SavedBytes(*graphic);
        WriteText(stream, "\\jpegblip\\picw" + std::to_string(graphic->Width()) + "\\pich" +
                              std::to_string(graphic->Height()) + " ");
        WritePictData(stream, data.data(), data.size(), options);
    } else if (!animated && !DVPNGGraphicClass.empty() && cls == DVPNGGraphicClass) {
        // A picture already of the PNG class needs no option and no conversion.
        const std::vector<uint8_t> data = SavedBytes(*graphic);
        WriteText(stream, "\\pngblip\\picw" + std::to_string(graphic->Width()) + "\\pich" +
                              std::to_string(graphic->Height()) + " ");
        WritePictData(stream, data.data(), data.size(), options);
    } else {
        std::unique_ptr<platform::TBitmap> bmp;
        if (animated) {
            const int w = std::max(1, animator->ExportWidth()), h = std::max(1, animator->ExportHeight());
            bmp = std::make_unique<platform::TBitmap>(w, h);
            animator->DrawForExport(bmp->Canvas());
        } else {
            bmp = DrawnBitmap(*graphic, platform::clWhite);
        }
        // Plain bitmaps were dealt with above, so "TBitmap" can occur here just for an animated
        // one, which takes the bitmap form like its still picture would.
        if (!(options & dvrtfSaveBitmapDefault) && cls != "TBitmap") {
            // A placeable metafile holding the drawing as one stretched bitmap.
            const std::vector<uint8_t> wmf = MakeBitmapPlaceableWMF(*bmp);
            WriteText(stream, "\\wmetafile1\\picw" + std::to_string(bmp->Width()) + "\\pich" +
                                  std::to_string(bmp->Height()) + " ");
            // The 22 bytes of the placeable header are left out, as for a stored metafile.
            if (wmf.size() > 22) WritePictData(stream, wmf.data() + 22, wmf.size() - 22, options);
        } else {
            WriteBitmapForm(stream, *bmp, options);
        }
    }
    // Every branch comes through here, so the group opened at the top is closed once whatever form
    // was chosen.
    WriteText(stream, "}");
}

// ---------------------------------------------------------------------------

void RegisterStandardItemTypes() {
    // The first three numbers are those the constructors above put in StyleNo, so number and class
    // must be changed together.
    SetBuiltInItemClass(dvsPicture, &TDVGraphicItemInfo::Class());
    SetBuiltInItemClass(dvsHotPicture, &TDVHotGraphicItemInfo::Class());
    SetBuiltInItemClass(dvsComponent, &TDVControlItemInfo::Class());
    SetBuiltInItemClass(dvsListMarker, &TDVMarkerItemInfo::Class());
    RegisterItemType(dvsLabel, TDVLabelItemInfo::Class());
    RegisterItemType(dvsSequence, TDVSeqItemInfo::Class());
    RegisterItemType(dvsEndnote, TDVEndnoteItemInfo::Class());
    RegisterItemType(dvsFootnote, TDVFootnoteItemInfo::Class());
    RegisterItemType(dvsNoteReference, TDVNoteReferenceItemInfo::Class());
}

}  // namespace richtext

// ---------------------------------------------------------------------------
// DVF records of pictures and controls.

namespace richtext {

namespace {

// "VAlign" of a picture or control header; nothing left reads as 0.
bool ReadVAlignTail(std::string_view rest, uint8_t& vAlign) {
    // Accepts nothing, or one integer from 0 to 4 with blanks around it: "" gives 0 and "3 " gives
    // 3, while "5" and "3 x" fail. On failure vAlign keeps its value.
    int32_t v = 0;
    if (rest.find_first_not_of(' ') == std::string_view::npos) {
        vAlign = 0;
        return true;
    }
    if (!ReadDVFInteger(rest, v) || rest.find_first_not_of(' ') != std::string_view::npos) return false;
    if (v < 0 || v > 4) return false;
    vAlign = static_cast<uint8_t>(v);
    return true;
}

// Adds the flag to those already set, so one load can report an unknown picture class (1) and an
// unknown control class (2) together.
void SetLoadFlag(TDVDocumentHooks* data, uint8_t flag) {
    if (data != nullptr) data->SetDVFLoadFlags(static_cast<uint8_t>(data->GetDVFLoadFlags() | flag));
}

// The head of a picture or control record: the item header, the name line
// and, with a body (a class name given), that class name; the extra
// properties follow either way. Answers the save type: 1 without a body,
// else 2 for a binary body and 0 for a hex one.
int WriteObjectRecordHead(TStream& stream, TDVDocumentHooks* data, const TCustomDVItemInfo& item, int32_t paraNo,
                          const std::string& text, bool forceContinue, const std::string* className) {
    const uint16_t options = data != nullptr ? data->GetDVFOptions() : 0;
    const bool body = className != nullptr;
    const int saveType = !body ? 1 : (options & dvfoSaveBinary) != 0 ? 2 : 0;
    WriteDVFItemHeader(stream, data, item, item.GetDVFExtraPropertyCount() + (body ? 3 : 1), paraNo, saveType,
                       forceContinue);
    WriteStreamLine(stream, EscapeDVFLine(text));
    if (body) WriteStreamLine(stream, EscapeDVFLine(*className));
    item.SaveDVFExtraProperties(stream);
    return saveType;
}

}  // namespace

std::string TDVGraphicItemInfo::GetDVFHeaderTail(TDVDocumentHooks*) const { return std::to_string(VAlign); }

bool TDVGraphicItemInfo::ReadDVFHeaderTail(std::string_view rest, TDVDocumentHooks*) {
    return ReadVAlignTail(rest, VAlign);
}

// Stores the picture's data if the option asks for it and there is a picture. Otherwise the record
// ends after the properties, and on loading the document is asked for the picture by name.
void TDVGraphicItemInfo::WriteDVFRecord(TStream& stream, TDVDocumentHooks* data, int, int32_t paraNo,
                                        const std::string& text, bool forceContinue) const {
    const uint16_t options = data != nullptr ? data->GetDVFOptions() : 0;
    const bool body = (options & dvfoSavePicturesBody) != 0 && Image != nullptr;
    const std::string className = body ? Image->ClassName() : std::string();
    const int saveType =
        WriteObjectRecordHead(stream, data, *this, paraNo, text, forceContinue, body ? &className : nullptr);
    if (!body) return;
    if (saveType == 2) DVFSaveGraphicBinary(stream, *Image);
    else WriteStreamLine(stream, GraphicToHex(*Image));
}

// Takes one line of the record by its index: the name, then with a body the class, the properties
// and the body last. False stops the record as unreadable.
bool TDVGraphicItemInfo::ReadDVFLine(std::string_view line, TDVDocumentHooks* data, int lineIndex,
                                     int lineCount) {
    const bool body = dvfSaveType_ != 1;
    if (lineIndex == 0) {
        if (!body) {
            if (data != nullptr) Image = data->DoDVFPictureNeeded(UnescapeDVFLine(line), Tag);
        }
        return true;
    }
    if (body && lineIndex == 1) {
        dvfClassName_ = UnescapeDVFLine(line);
        // The object is created to find out whether the class is known and is thrown away at once.
        // For an unknown class the stored name is cleared, which tells the last line to skip the
        // body; reading goes on if the options allow it and fails otherwise.
        if (!platform::TPicture::CreateGraphic(dvfClassName_)) {
            SetLoadFlag(data, 1);
            dvfClassName_.clear();
            return data != nullptr && (data->GetDVFOptions() & dvfoIgnoreUnknownPicFmt) != 0;
        }
        return true;
    }
    if (body && lineIndex == lineCount - 1) {
        if (dvfClassName_.empty()) return true;  // an unknown class let through
        Image = dvfSaveType_ == 2 ? LoadGraphicFromString(dvfClassName_, line)
                                  : LoadGraphicFromHex(dvfClassName_, line);
        return Image != nullptr;
    }
    const bool hadName = !ImageFileName.empty();
    if (!TDVRectItemInfo::ReadDVFLine(line, data, lineIndex, lineCount)) return false;
    if (!body && Image == nullptr && !hadName && !ImageFileName.empty())
        if (data != nullptr) Image = data->DoDVFPictureNeeded(ImageFileName, Tag);
    return true;
}

std::string TDVControlItemInfo::GetDVFHeaderTail(TDVDocumentHooks*) const { return std::to_string(VAlign); }

bool TDVControlItemInfo::ReadDVFHeaderTail(std::string_view rest, TDVDocumentHooks*) {
    return ReadVAlignTail(rest, VAlign);
}

// A control without a property object is saved without a body, whatever the options say. The head,
// with its count and properties, is out before the first notification, so what a handler changes
// there can affect the body alone.
void TDVControlItemInfo::WriteDVFRecord(TStream& stream, TDVDocumentHooks* data, int itemNo, int32_t paraNo,
                                        const std::string& text, bool forceContinue) const {
    const uint16_t options = data != nullptr ? data->GetDVFOptions() : 0;
    platform::TPropObject* props = Control ? Control->Properties() : nullptr;
    const bool body = (options & dvfoSaveControlsBody) != 0 && props != nullptr;
    const std::string className = body ? Control->ClassName() : std::string();
    const int saveType =
        WriteObjectRecordHead(stream, data, *this, paraNo, text, forceContinue, body ? &className : nullptr);
    if (!body) return;
    // The notifications take a changeable item though saving is const.
    auto* self = const_cast<TDVControlItemInfo*>(this);
    if (data != nullptr) data->NotifyControlAction(TDVControlAction::dvcaBeforeDVFSave, itemNo, self);
    platform::TMemoryStream ms;
    platform::WritePropStream(ms, *props);
    if (data != nullptr) data->NotifyControlAction(TDVControlAction::dvcaAfterDVFSave, itemNo, self);
    if (saveType == 2) WriteDVFBinaryBlock(stream, ms.AsString());
    else WriteStreamLine(stream, StringToHex(ms.AsString()));
}

bool TDVControlItemInfo::ReadDVFLine(std::string_view line, TDVDocumentHooks* data, int lineIndex,
                                     int lineCount) {
    const bool body = dvfSaveType_ != 1;
    if (lineIndex == 0) {
        if (!body)
            if (data != nullptr) {
                Control = data->DoDVFControlNeeded(UnescapeDVFLine(line), Tag);
                if (Control) Control->SetVisible(false);
            }
        return true;
    }
    if (body && lineIndex == 1) {
        // An unknown class sets the load flag and leaves Control null, which makes the body line
        // be skipped if the options let reading go on.
        Control = platform::CreateDocControl(UnescapeDVFLine(line));
        if (!Control) {
            SetLoadFlag(data, 2);
            return data != nullptr && (data->GetDVFOptions() & dvfoIgnoreUnknownCtrls) != 0;
        }
        Control->SetVisible(false);
        if (data != nullptr) Control->SetParentView(data->GetControl());
        return true;
    }
    if (body && lineIndex == lineCount - 1) {
        if (!Control) return true;  // an unknown class let through
        platform::TPropObject* props = Control->Properties();
        if (props == nullptr) return false;
        std::string bytes;
        if (dvfSaveType_ == 2) bytes.assign(line);
        else if (!HexToString(line, bytes)) return false;
        platform::TMemoryStream ms(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        // Kept aside so that reading the body cannot alter what the property lines have set.
        const bool visible = Visible;
        // The component image is read with the view as parent, the outermost
        // document marked as loading meanwhile.
        void* view = data != nullptr ? data->GetControl() : nullptr;
        Control->SetParentView(view);
        TDVDocumentHooks* outer = data != nullptr ? data->GetOutermostData() : nullptr;
        const uint16_t state = outer != nullptr ? outer->GetStateFlags() : 0;
        if (outer != nullptr) outer->SetStateFlags(static_cast<uint16_t>(state | dvstLoading));
        const bool read = platform::ReadPropStream(ms, *props);
        // The loading mark is removed just when it was set here; an outer load still in progress
        // keeps its own. This comes before the result is tested, so a failed read does not leave
        // the document marked.
        if (outer != nullptr && (state & dvstLoading) == 0)
            outer->SetStateFlags(static_cast<uint16_t>(outer->GetStateFlags() & ~dvstLoading));
        if (!read) return false;
        // Attached again after the read, so the view is the parent whatever the stream did to the
        // control.
        Control->SetParentView(view);
        // Shown by the view once placed; the item keeps its own visibility.
        Control->SetVisible(false);
        Visible = visible;
        return true;
    }
    return TDVRectItemInfo::ReadDVFLine(line, data, lineIndex, lineCount);
}

}  // namespace richtext
