// Document items: the bullet and the hotspot (images of an image list), and
// image-list images written in RTF and HTML.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "platform/rtl/Bytes.h"
#include "platform/rtl/SysUtils.h"
#include "richtext/model/DVItemImpl.h"

namespace richtext {

using namespace dvitem;
using platform::TRect;

// ---------------------------------------------------------------------------
// Bullet item

int TDVBulletItemInfo::GetImageWidth(TDVStyle&) const { return ImageList != nullptr ? ImageList->Width() : 0; }
int TDVBulletItemInfo::GetImageHeight(TDVStyle&) const { return ImageList != nullptr ? ImageList->Height() : 0; }
// Sizes with the spacing, which a document may give any value: in 64 bits,
// bounded to 32.
int TDVBulletItemInfo::GetWidth(TDVStyle& style) const {
    // The spacing counts on both sides: an image 16 wide with a spacing of 2 gives 20.
    return ClampToInt32(int64_t{GetImageWidth(style)} + 2 * int64_t{Spacing});
}
int TDVBulletItemInfo::GetHeight(TDVStyle& style) const {
    return ClampToInt32(int64_t{GetImageHeight(style)} + 2 * int64_t{Spacing});
}

int TDVBulletItemInfo::GetMinWidth(const TDVResolutionInfo* r, TCanvas*, TDVDocumentHooks*) {
    // The same sum as GetWidth, made directly because no style is at hand here. It is scaled only
    // if a resolution is passed.
    const int w = ClampToInt32(int64_t{ImageList != nullptr ? ImageList->Width() : 0} + 2 * int64_t{Spacing});
    return r != nullptr ? ScreenToDeviceX(w, *r) : w;
}

bool TDVBulletItemInfo::GetBoolProperty(int code) const {
    // Property 1 depends on the image list: without one, Paint draws nothing and PrintToBitmap
    // returns false.
    return code == 1 ? ImageList != nullptr : TDVRectItemInfo::GetBoolProperty(code);
}

bool TDVBulletItemInfo::GetStyledBoolProperty(int code, TDVStyle& style) const {
    return code == 0 ? true : TDVRectItemInfo::GetStyledBoolProperty(code, style);
}

void TDVBulletItemInfo::CopyItemFields(const TCustomDVItemInfo& source) {
    if (auto* s = dynamic_cast<const TDVBulletItemInfo*>(&source)) {
        // Only the pointer is copied, so both items then refer to the same image list.
        ImageList = s->ImageList;
        ImageIndex = s->ImageIndex;
        NoHTMLImageSize = s->NoHTMLImageSize;
        Alt = s->Alt;
    }
    TDVRectItemInfo::CopyItemFields(source);
}

// Handles the item's own property number and leaves the others to the base class, as the three
// methods below do. Any value other than 0 sets the flag.
bool TDVBulletItemInfo::WriteIntAttribute(int number, int32_t value) {
    if (number != kPropNoHTMLSize) return TDVRectItemInfo::WriteIntAttribute(number, value);
    NoHTMLImageSize = value != 0;
    return true;
}

bool TDVBulletItemInfo::ReadIntAttribute(int number, int32_t& value) const {
    if (number != kPropNoHTMLSize) return TDVRectItemInfo::ReadIntAttribute(number, value);
    value = NoHTMLImageSize ? 1 : 0;
    return true;
}

bool TDVBulletItemInfo::WriteStrAttribute(int number, const std::string& text) {
    if (number != kPropAlt) return TDVRectItemInfo::WriteStrAttribute(number, text);
    Alt = text;
    return true;
}

bool TDVBulletItemInfo::ReadStrAttribute(int number, std::string& text) const {
    if (number != kPropAlt) return TDVRectItemInfo::ReadStrAttribute(number, text);
    text = Alt;
    return true;
}

// Has to count exactly what SaveDVFExtraProperties writes, under the same conditions, because
// WriteDVFRecord puts this number into the record header. With the flag set and Alt filled in, it
// is the base count plus 2.
int TDVBulletItemInfo::GetDVFExtraPropertyCount() const {
    return TDVRectItemInfo::GetDVFExtraPropertyCount() + (NoHTMLImageSize ? 1 : 0) + (Alt.empty() ? 0 : 1);
}

void TDVBulletItemInfo::SaveDVFExtraProperties(TStream& stream) const {
    TDVRectItemInfo::SaveDVFExtraProperties(stream);
    if (NoHTMLImageSize) WriteDVFExtraIntProperty(stream, kPropNoHTMLSize, 1);
    if (!Alt.empty()) WriteDVFExtraStrProperty(stream, kPropAlt, Alt);
}

std::string TDVBulletItemInfo::GetDVFHeaderTail(TDVDocumentHooks*) const {
    // A pointer cannot be stored, so the list is identified by its Tag, or 0 if there is none.
    // ReadBulletTail hands the tag to the document to get a list back.
    return std::to_string(ImageList != nullptr ? ImageList->Tag : 0) + " " + std::to_string(ImageIndex);
}

// Decides what happens to an image index outside the list. The load flag is set in either case, so
// the problem is reported even if the index is then accepted; the result says whether the caller
// may use 0 instead. Without a document the index is refused.
bool TDVBulletItemInfo::AcceptLargeIndex(TDVDocumentHooks* data) {
    if (data == nullptr) return false;
    data->SetDVFLoadFlags(static_cast<uint8_t>(data->GetDVFLoadFlags() | dvflImageIndexOutOfRange));
    return (data->GetDVFOptions() & dvfoConvLargeImageIdxToZero) != 0;
}

// Reads the two numbers that bullet and hotspot share. It takes the tail by reference and moves
// past what it has read, which lets the hotspot go on with its third number.
bool TDVBulletItemInfo::ReadBulletTail(std::string_view& rest, TDVDocumentHooks* data) {
    int32_t tag = 0, index = 0;
    if (!NextInt(rest, tag) || !NextInt(rest, index)) return false;
    ImageList = data != nullptr ? data->DoDVFImageListNeeded(tag) : nullptr;
    ImageIndex = index;
    // The index can be checked only against a list; without one it is kept as read. In a list of 4
    // images, index 4 is out of range: it becomes 0 if the option allows that, otherwise the read
    // fails.
    if (ImageList != nullptr && (index < 0 || index >= ImageList->Count())) {
        if (!AcceptLargeIndex(data)) return false;
        ImageIndex = 0;
    }
    return true;
}

bool TDVBulletItemInfo::ReadDVFHeaderTail(std::string_view rest, TDVDocumentHooks* data) {
    return IsIntList(rest, 2, 2) && ReadBulletTail(rest, data);
}

void TDVBulletItemInfo::WriteDVFRecord(TStream& stream, TDVDocumentHooks* data, int, int32_t paraNo,
                                       const std::string& text, bool forceContinue) const {
    WriteDVFItemHeader(stream, data, *this, GetDVFExtraPropertyCount() + 1, paraNo, 0, forceContinue);
    WriteLine(stream, EscapeDVFLine(text));
    SaveDVFExtraProperties(stream);
}

bool TDVBulletItemInfo::ReadDVFLine(std::string_view line, TDVDocumentHooks* data, int lineIndex, int lineCount) {
    if (lineIndex == 0) return true;  // the name: kept by the reader as the item's text
    return TDVRectItemInfo::ReadDVFLine(line, data, lineIndex, lineCount);
}

// Draws the image inside its spacing. A selected item is blended with the selection colour, which
// depends on the focus; otherwise clNone is passed as the blend.
void TDVBulletItemInfo::Paint(int x, int y, TCanvas& canvas, uint32_t state, TDVStyle& style,
                              const TDVDrawLineInfo*) {
    if (ImageList == nullptr) return;
    const int index = GetImageIndex((state & dvidsHover) != 0);
    TColor blend = platform::clNone;
    if (state & dvidsSelected) blend = (state & dvidsControlFocused) ? style.SelColor : style.InactiveSelColor;
    // Spacing comes from the document, so the positions are summed in 64 bits and bounded, like
    // the sizes.
    ImageList->DrawBlended(canvas, ClampToInt32(int64_t{x} + Spacing), ClampToInt32(int64_t{y} + Spacing), index,
                           blend);
    if ((state & dvidsCurrent) && style.CurrentItemColor != platform::clNone) {
        platform::TBrush& brush = canvas.Brush();
        const platform::TBrush saved = brush;
        brush.Style = platform::TBrushStyle::bsSolid;
        brush.Color = style.CurrentItemColor;
        // The frame of the current item takes in the spacing, not just the image.
        canvas.FrameRect(TRect(x, y, ClampToInt32(int64_t{x} + GetWidth(style)),
                               ClampToInt32(int64_t{y} + GetHeight(style))));
        brush = saved;
    }
}

// Draws the normal image at the corner of the bitmap, without the spacing. The result false tells
// the caller that there was no list and the bitmap is untouched.
bool TDVBulletItemInfo::PrintToBitmap(platform::TBitmap& bitmap, bool, TDVDocumentHooks*, const TDVDrawLineInfo*,
                                      int, TDVColorMode) {
    if (ImageList == nullptr) return false;
    ImageList->Draw(bitmap.Canvas(), 0, 0, ImageIndex);
    return true;
}

void TDVBulletItemInfo::WriteRTF(TStream& stream, TDVDocumentHooks*, int, const std::string&, TDVRTFSaveInfo& info) {
    WriteImageListImageRTF(stream, ImageList, ImageIndex, info.RTFOptions);
}

void TDVBulletItemInfo::WriteHTML(TStream& stream, TDVDocumentHooks* data, int itemNo, const std::string&,
                                  TDVHTMLSaveInfo& info) {
    const uint16_t opt = info.SaveOptions;
    std::string location;
    bool doDefault = true;
    // The document may supply the location itself and clear doDefault. If it leaves the flag set,
    // the image is saved here and any location it gave is replaced.
    if (data != nullptr) data->DoHTMLSaveImage(itemNo, info, location, doDefault);
    if (doDefault) location = SaveImageListImageForHTML(ImageList, ImageIndex, nullptr, info.BackColor, data, info);
    // No image list, an index it has no image for, or no file saved: an image
    // with no source is left out, as in RTF.
    if (location.empty()) return;
    TDVStyle* style = StyleOf(data);
    // Begins and ends with a space, because the tag name stands right before it and the other
    // attributes right after.
    std::string size = (opt & dvsoHtmlImgBorder0) ? " border=0 " : " ";
    if ((opt & dvsoHtmlImgSize) && !NoHTMLImageSize && ImageList != nullptr)
        size += "width=" + std::to_string(ImageList->Width()) + " height=" + std::to_string(ImageList->Height()) + " ";
    const bool css = info.CSS || (opt & dvsoHtmlCSS) != 0;
    std::vector<std::string> extras;
    if (css && style != nullptr) {
        const std::string va = GetVShiftCSS(*style);
        if (!va.empty()) extras.push_back("style=\"" + va + "\"");
    }
    // With CSS on, the alt attribute is written even if it is empty.
    if (!Alt.empty() || css) {
        std::string alt = DVHtmlEscapeAttr(Alt);
        if (opt & dvsoHtmlUTF8) alt = ConvertTextToUTF8(style != nullptr ? style->DefCodePage : 0, alt);
        extras.push_back("alt=\"" + alt + "\"");
    }
    const std::string title = TitleAttr(Hint, data, opt);
    if (!title.empty()) extras.push_back(title);
    // A spacing of 0 or less gets no attributes.
    if (Spacing > 0)
        extras.push_back("hspace=" + HtmlIntAttr(Spacing, opt) + " vspace=" + HtmlIntAttr(Spacing, opt));
    std::string extra;
    // Each extra is followed by a space, so src can be appended directly.
    for (const auto& e : extras) extra += e + " ";
    WriteText(stream, "<img" + size + extra + "src=\"" + DVHtmlEscapeAttr(location) + "\"" + HtmlEmptyTagEnd(opt) +
                          ">");
}

// ---------------------------------------------------------------------------
// Hotspot item

bool TDVHotspotItemInfo::GetStyledBoolProperty(int code, TDVStyle& style) const {
    switch (code) {
        case 2:
        case 3:
        case 5: return true;
        // Property 4 holds only if hovering would show a different image.
        case 4: return HotImageIndex != ImageIndex;
        default: return TDVBulletItemInfo::GetStyledBoolProperty(code, style);
    }
}

void TDVHotspotItemInfo::CopyItemFields(const TCustomDVItemInfo& source) {
    if (auto* s = dynamic_cast<const TDVHotspotItemInfo*>(&source)) HotImageIndex = s->HotImageIndex;
    TDVBulletItemInfo::CopyItemFields(source);
}

std::string TDVHotspotItemInfo::GetDVFHeaderTail(TDVDocumentHooks* data) const {
    // Adds the hot index as a third number after the bullet's two.
    return TDVBulletItemInfo::GetDVFHeaderTail(data) + " " + std::to_string(HotImageIndex);
}

bool TDVHotspotItemInfo::ReadDVFHeaderTail(std::string_view rest, TDVDocumentHooks* data) {
    // The third number is optional, hence two or three integers. ReadBulletTail has to run first,
    // because the checks below use the list it finds.
    if (!IsIntList(rest, 2, 3) || !ReadBulletTail(rest, data)) return false;
    if (TrimView(rest).empty()) {
        // Without a hot index the hotspot shows the same image when hovered. ImageIndex is taken
        // after its own range check, so if that turned it into 0, the hot index is 0 as well.
        HotImageIndex = ImageIndex;
        return true;
    }
    int32_t hot = 0;
    if (!NextInt(rest, hot)) return false;
    HotImageIndex = hot;
    // The same rule as for the normal index: 0 if the document allows it, otherwise the whole tail
    // is rejected.
    if (ImageList != nullptr && (hot < 0 || hot >= ImageList->Count())) {
        if (!AcceptLargeIndex(data)) return false;
        HotImageIndex = 0;
    }
    return true;
}

void TDVHotspotItemInfo::FireJump(TDVDocumentHooks* data) {
    // JumpID is relative to the document's first jump number. Jumps are reported only for a
    // formatted document.
    if (data != nullptr && data->IsFormattedData()) data->DoJump(data->GetFirstJumpNo() + JumpID);
}

// ---------------------------------------------------------------------------
// Image-list images in RTF and HTML

namespace {

using platform::PutLE16;
using platform::PutLE32;

// Gives the bitmap as the bytes of a BMP file. The callers cut off the 14-byte file header where
// they need the bare DIB.
std::vector<uint8_t> BitmapFileBytes(const platform::TBitmap& bitmap) {
    platform::TMemoryStream ms;
    bitmap.SaveToStream(ms);
    std::vector<uint8_t> bytes(static_cast<size_t>(ms.Size()));
    // Saving leaves the stream at its end, so it has to be rewound before reading.
    ms.SetPosition(0);
    if (!bytes.empty()) ms.Read(bytes.data(), static_cast<int64_t>(bytes.size()));
    return bytes;
}

void WriteHex(TStream& stream, const uint8_t* data, size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        // The high half of the byte comes first: 0x4D is written as "4d".
        hex += kDigits[data[i] >> 4];
        hex += kDigits[data[i] & 15];
    }
    WriteText(stream, hex);
}

// The image on an opaque bitmap of its size (transparent parts white).
platform::TBitmap ImageBitmap(const platform::TCustomImageList& list, int index) {
    platform::TBitmap bmp(list.Width(), list.Height(), platform::TPixelFormat::pf24bit);
    platform::TCanvas& c = bmp.Canvas();
    c.Brush().Style = platform::TBrushStyle::bsSolid;
    c.Brush().Color = platform::clWhite;
    // The fill has to come before the image is drawn, as it is what shows through the transparent
    // parts.
    c.FillRect(TRect(0, 0, list.Width(), list.Height()));
    list.Draw(c, 0, 0, index);
    return bmp;
}

}  // namespace

// Wraps the bitmap in a metafile that holds one StretchDIB record, preceded by a placeable header.
// The sizes are worked out before anything is written, so adding or changing a record means
// changing the sums too.
std::vector<uint8_t> MakeBitmapPlaceableWMF(const platform::TBitmap& bitmap) {
    // Widths and heights go into signed 16-bit fields, which end at 32767.
    const int w = std::clamp(bitmap.Width(), 0, 32767), h = std::clamp(bitmap.Height(), 0, 32767);
    std::vector<uint8_t> bmpFile = BitmapFileBytes(bitmap);
    std::vector<uint8_t> dib;
    // Skips the BMP file header; the record holds the DIB from its info header on.
    if (bmpFile.size() > 14) dib.assign(bmpFile.begin() + 14, bmpFile.end());
    // Metafile sizes are counted in 16-bit words, so an odd number of bytes is padded.
    if (dib.size() % 2) dib.push_back(0);

    std::vector<uint8_t> out;
    platform::AppendPlaceableMetafileHeader(out, w, h, 96);

    // The 28 bytes are the record's fixed part: size 4, function 2, raster operation 4, colour
    // usage 2 and eight 16-bit coordinates. A DIB of 808 bytes gives 836 / 2 = 418 words.
    const uint32_t stretchWords = static_cast<uint32_t>((28 + dib.size()) / 2);
    // The header takes 9 words, the two window records 5 each and the end record 3. With a stretch
    // record of 418 words the total is 440. The placeable header is not counted.
    const uint32_t totalWords = 9 + 5 + 5 + stretchWords + 3;
    // Metafile header.
    PutLE16(out, 1);
    PutLE16(out, 9);
    PutLE16(out, 0x0300);
    PutLE32(out, totalWords);
    PutLE16(out, 0);
    // This field is the size of the largest record. The stretch record is at least 14 words, more
    // than any of the others.
    PutLE32(out, stretchWords);
    PutLE16(out, 0);
    // SetWindowOrg(0, 0), SetWindowExt(w, h).
    PutLE32(out, 5);
    PutLE16(out, 0x020B);
    PutLE16(out, 0);
    PutLE16(out, 0);
    PutLE32(out, 5);
    PutLE16(out, 0x020C);
    // Metafile records store their parameters in reverse, so the height comes before the width.
    PutLE16(out, h);
    PutLE16(out, w);
    // StretchDIB over the whole window.
    PutLE32(out, stretchWords);
    PutLE16(out, 0x0F43);
    PutLE32(out, 0x00CC0020u);  // SRCCOPY
    PutLE16(out, 0);            // DIB_RGB_COLORS
    // The source size and origin come first, then the destination's. Both sizes are equal, so the
    // image fills the window unscaled.
    PutLE16(out, h);
    PutLE16(out, w);
    PutLE16(out, 0);
    PutLE16(out, 0);
    PutLE16(out, h);
    PutLE16(out, w);
    PutLE16(out, 0);
    PutLE16(out, 0);
    out.insert(out.end(), dib.begin(), dib.end());
    // End of file.
    PutLE32(out, 3);
    PutLE16(out, 0);
    return out;
}

void WriteImageListImageRTF(TStream& stream, const platform::TCustomImageList* imageList, int imageIndex,
                            uint32_t rtfOptions) {
    // Nothing at all is written without a valid image, not even an empty picture group.
    if (imageList == nullptr || imageIndex < 0 || imageIndex >= imageList->Count()) return;
    const platform::TBitmap bmp = ImageBitmap(*imageList, imageIndex);
    WriteText(stream, "{\\pict");
    if (rtfOptions & dvrtfSaveBitmapDefault) {
        const std::vector<uint8_t> file = BitmapFileBytes(bmp);
        int bitCount = 24;
        // The bit count is at offset 28 of the file: 14 bytes of file header and 14 into the info
        // header, low byte first. For a file too short to hold it, 24 is assumed, the format
        // ImageBitmap creates.
        if (file.size() >= 30) bitCount = file[28] | (file[29] << 8);
        // DIB rows are padded to 4 bytes: 17 pixels of 24 bits are 408 bits, (408 + 31) / 32 = 13
        // words of 4 bytes, so 52.
        const int64_t rowBytes = ((int64_t{bmp.Width()} * bitCount + 31) / 32) * 4;
        // The goal sizes are in twips, 15 to a pixel at 96 dpi: 16 pixels become 240.
        WriteText(stream, "\\dibitmap0\\wbmwidthbytes" + std::to_string(rowBytes) + "\\picw" +
                              std::to_string(bmp.Width()) + "\\pich" + std::to_string(bmp.Height()) + "\\picwgoal" +
                              std::to_string(int64_t{bmp.Width()} * 15) + "\\pichgoal" +
                              std::to_string(int64_t{bmp.Height()} * 15) + " ");
        if (file.size() > 14) WriteHex(stream, file.data() + 14, file.size() - 14);
    } else {
        const std::vector<uint8_t> wmf = MakeBitmapPlaceableWMF(bmp);
        WriteText(stream, "\\wmetafile1\\picw" + std::to_string(bmp.Width()) + "\\pich" +
                              std::to_string(bmp.Height()) + " ");
        // The placeable header takes 22 bytes and is dropped, since RTF expects the metafile
        // without it.
        if (wmf.size() > 22) WriteHex(stream, wmf.data() + 22, wmf.size() - 22);
    }
    WriteText(stream, "}");
}

std::string SaveImageListImageForHTML(const platform::TCustomImageList* imageList, int imageIndex,
                                      const platform::TGraphic* graphic, TColor backColor, TDVDocumentHooks* data,
                                      TDVHTMLSaveInfo& info) {
    // An image already saved with the same list, index, graphic and background is reused. The
    // background is part of the key because it is painted into the file.
    if (info.ImageCache != nullptr)
        for (const auto& e : *info.ImageCache)
            if (e.ImageList == imageList && e.ImageIndex == imageIndex && e.Graphic == graphic &&
                e.BackColor == backColor)
                return e.Location;
    int w = 0, h = 0;
    // A graphic takes precedence over the image list. If neither gives an image, the size stays 0
    // and the function returns empty below, so the list is drawn from only after its index has
    // been checked.
    if (graphic != nullptr) {
        w = graphic->Width();
        h = graphic->Height();
    } else if (imageList != nullptr && imageIndex >= 0 && imageIndex < imageList->Count()) {
        w = imageList->Width();
        h = imageList->Height();
    }
    if (w <= 0 || h <= 0 || data == nullptr) return {};
    platform::TBitmap bmp(w, h, platform::TPixelFormat::pf24bit);
    platform::TCanvas& c = bmp.Canvas();
    c.Brush().Style = platform::TBrushStyle::bsSolid;
    c.Brush().Color = backColor == platform::clNone ? platform::clWhite : backColor;
    c.FillRect(TRect(0, 0, w, h));
    if (graphic != nullptr)
        c.Draw(0, 0, *graphic);
    else
        imageList->Draw(c, 0, 0, imageIndex);
    const std::string fileName = data->SaveImageForHTML(bmp, backColor, info);
    // A failed save is not cached, so the next request for the same image tries again.
    if (fileName.empty()) return {};
    TDVStyle* style = data->GetDVStyle();
    const std::string location = FileNameToHtmlUrl(fileName, style != nullptr ? style->DefCodePage : 0,
                                                   info.SaveOptions);
    // The finished URL is stored, not the file name, so a hit needs no further conversion.
    if (info.ImageCache != nullptr)
        info.ImageCache->push_back({imageList, imageIndex, graphic, backColor, location});
    return location;
}

// Works in one pass over the input, so the "&" of an entity it has just written is not escaped
// again: a&"b gives a&amp;&quot;b. Text that is already escaped would be escaped a second time, so
// it has to be passed in raw.
std::string DVHtmlEscapeAttr(std::string_view text) {
    std::string r;
    r.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': r += "&amp;"; break;
            case '<': r += "&lt;"; break;
            case '>': r += "&gt;"; break;
            case '"': r += "&quot;"; break;
            default: r += c;
        }
    }
    return r;
}

}  // namespace richtext
