// Pictures and objects of the RTF reader: the graphic of each picture kind,
// the bitmap a metafile wraps, device-dependent bitmaps, the hexadecimal
// data sweep, the end of a picture group and the pictures that the
// INCLUDEPICTURE and IMPORT fields name.
#include "richtext/model/DVRTFPictures.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <span>

#include "platform/rtl/ByteCursor.h"
#include "platform/rtl/Bytes.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVRTFImpl.h"

namespace richtext {

using namespace dvrtf;

namespace {

using platform::PutLE16;
using platform::PutLE32;
using platform::TByteCursor;

// The header of a Windows metafile: type, header size in 16-bit words,
// version, file size, object count, largest record, parameter count.
constexpr size_t kMetafileHeaderBytes = 18;

// A bitmap file made of a file header and the device-independent bitmap.
std::unique_ptr<platform::TGraphic> LoadDib(std::span<const uint8_t> dib) {
    std::vector<uint8_t> file;
    // The 14 bytes are the bitmap file header: signature 2, file size 4, reserved 4 and pixel
    // offset 4, the last two written as 0.
    file.reserve(dib.size() + 14);
    file.push_back('B');
    file.push_back('M');
    // The size field has 32 bits, so a larger total is capped instead of wrapping round.
    PutLE32(file, static_cast<uint32_t>(std::min<size_t>(dib.size() + 14, UINT32_MAX)));
    PutLE32(file, 0);
    PutLE32(file, 0);
    file.insert(file.end(), dib.begin(), dib.end());
    platform::TMemoryStream ms(std::move(file));
    auto bmp = platform::TPicture::CreateGraphic("TBitmap");
    if (!bmp) return nullptr;
    // May throw on bad data. Both ways into this function run inside a try block of the caller,
    // which turns the exception into a null graphic.
    bmp->LoadFromStream(ms);
    return bmp;
}

// A Windows metafile without a placeable header: kept in memory or on disk
// (type 1 or 2), with the header of 9 words.
bool IsWindowsMetafile(std::span<const uint8_t> wmf) {
    TByteCursor in(wmf);
    uint16_t type = 0, headerWords = 0;
    // The length is tested before the two reads. A header size of 9 words gives 9 * 2 = 18 bytes
    // and passes; any other size fails.
    return in.Has(kMetafileHeaderBytes) && in.ReadLE(type) && in.ReadLE(headerWords) && (type == 1 || type == 2) &&
           size_t{headerWords} * 2 == kMetafileHeaderBytes;
}

// The one bitmap a Windows metafile only wraps, or null when the metafile
// draws anything else, holds two bitmaps or has a record that does not fit.
std::unique_ptr<platform::TGraphic> ExtractMetafileBitmap(std::span<const uint8_t> wmf) {
    // Walks the records against a list of functions known to draw nothing or to draw one bitmap.
    // Null is no error for the caller: CreatePictureGraphic then loads the metafile as a whole.
    TByteCursor in(wmf);
    if (!IsWindowsMetafile(wmf) || !in.Seek(kMetafileHeaderBytes)) return nullptr;
    std::unique_ptr<platform::TGraphic> found;
    // Six bytes are the smallest record. Data that ends without an end record still returns the
    // bitmap found so far.
    while (in.Has(6)) {
        // A record: its size in 16-bit words (these 6 bytes included), its
        // function, its parameters.
        TByteCursor head = in;
        uint32_t words = 0;
        uint16_t fn = 0;
        TByteCursor record;
        // head is a copy, so in still stands at the start of the record and Sub takes it whole.
        // Fewer than 3 words could not hold the record's own head, and comparing with half of what
        // is left keeps the doubling from overflowing.
        if (!head.ReadLE(words) || !head.ReadLE(fn) || words < 3 || words > in.Left() / 2 ||
            !in.Sub(size_t{words} * 2, record))
            return nullptr;
        size_t dibOffset = 0;
        switch (fn) {
        case 0x0000:  // end of file
            return found;
        case 0x020C: case 0x020B: case 0x020E: case 0x020D:  // window and viewport extents and origins
        case 0x0103: case 0x0107: case 0x0209: case 0x0201:  // map mode, stretch mode, text and background colours
        case 0x001E: case 0x0127:                            // save and restore the device context
        case 0x012D: case 0x0234: case 0x0035:               // object and palette selection
        case 0x0626: case 0x012C:                            // comments, clip region
        // states that draw nothing: background mode, raster operation, fill
        // mode, text alignment, creating and deleting pens, brushes and fonts
        case 0x0102: case 0x0104: case 0x0106: case 0x012E:
        case 0x02FA: case 0x02FC: case 0x02FB: case 0x01F0:
            break;
        // Offsets count from the start of the record: 6 bytes of size and function, then the fixed
        // parameters, here 11 words or 22 bytes. The bitmap follows them.
        case 0x0F43: dibOffset = 6 + 22; break;  // StretchDIBits
        case 0x0B41: dibOffset = 6 + 20; break;  // DIBStretchBlt
        case 0x0940: dibOffset = 6 + 16; break;  // DIBBitBlt
        case 0x0D33: dibOffset = 6 + 18; break;  // SetDIBitsToDevice
        // An unknown function may draw something, and taking just the bitmap would lose it.
        default:
            return nullptr;
        }
        if (dibOffset != 0) {
            // the bitmap: more than its 12-byte core header after the parameters
            if (found || !record.Seek(dibOffset) || record.Left() <= 12) return nullptr;
            try {
                found = LoadDib(record.Rest());
            } catch (...) {
                return nullptr;
            }
            if (!found) return nullptr;
        }
    }
    return found;
}

// The metafile bits with a placeable header giving the extent (0.01 mm).
std::vector<uint8_t> PlaceableMetafile(std::span<const uint8_t> wmf, int picW, int picH) {
    std::vector<uint8_t> out;
    out.reserve(wmf.size() + 22);
    // 2540 hundredths of a millimetre make an inch, which is 1440 units here: 5080 becomes 2880.
    // Negative extents count as 0, and 32767 is the limit because the placeable header stores
    // signed 16-bit coordinates.
    const int right = ClampInt(RoundDiv(int64_t{std::max(picW, 0)} * 1440, 2540), 0, 32767);
    const int bottom = ClampInt(RoundDiv(int64_t{std::max(picH, 0)} * 1440, 2540), 0, 32767);
    platform::AppendPlaceableMetafileHeader(out, right, bottom, 1440);
    out.insert(out.end(), wmf.begin(), wmf.end());
    return out;
}

// A device-dependent bitmap as a bitmap file; throws on sizes the data cannot hold.
std::unique_ptr<platform::TGraphic> MakeDeviceBitmap(const TDVRTFPicture& pic, const uint8_t* data, int64_t size) {
    const int w = pic.PicW, h = pic.PicH, bpp = pic.BitsPixel;
    if (pic.Planes != 1 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32))
        throw platform::EInvalidGraphic("Invalid bitmap depth");
    // Tested before any size is computed from them; the product is taken in 64 bits so that it
    // cannot overflow.
    if (w <= 0 || h <= 0 || w > platform::kMaxImageDimension || h > platform::kMaxImageDimension ||
        int64_t{w} * h > platform::kMaxImagePixels)
        throw platform::EInvalidGraphic("Invalid bitmap size");
    // Three row lengths are in play: the bytes that hold pixels, the source row padded to 16 bits,
    // and the output row padded to 32 bits. For 5 pixels of 4 bits they are 3, 4 and 4 bytes. A
    // WidthBytes above 0 replaces the computed source row.
    const int64_t minStride = (int64_t{w} * bpp + 7) / 8;
    const int64_t stride = pic.WidthBytes > 0 ? pic.WidthBytes : (int64_t{w} * bpp + 15) / 16 * 2;
    // Every row read in the copying loop lies inside the data because of this test.
    if (stride < minStride || stride * h > size) throw platform::EInvalidGraphic("Bitmap data too short");
    const int paletteSize = bpp <= 8 ? (1 << bpp) : 0;
    const int64_t outStride = (minStride + 3) / 4 * 4;
    std::vector<uint8_t> dib;
    dib.reserve(static_cast<size_t>(40 + paletteSize * 4 + outStride * h));
    PutLE32(dib, 40);
    PutLE32(dib, static_cast<uint32_t>(w));
    PutLE32(dib, static_cast<uint32_t>(-h));  // top-down, as the device rows come
    PutLE16(dib, 1);
    PutLE16(dib, static_cast<uint32_t>(bpp));
    PutLE32(dib, 0);
    PutLE32(dib, static_cast<uint32_t>(outStride * h));
    PutLE32(dib, 0);
    PutLE32(dib, 0);
    PutLE32(dib, static_cast<uint32_t>(paletteSize));
    PutLE32(dib, 0);
    // A device-dependent bitmap brings no colours of its own, so a palette is supplied: black and
    // white for 1 bit, these 16 colours for 4 bits, a grey ramp for 8 bits, where index 128 gives
    // 0x808080.
    static const uint32_t kVga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                      0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                      0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (int i = 0; i < paletteSize; ++i) {
        uint32_t rgb;
        if (bpp == 1) rgb = i ? 0xFFFFFF : 0;
        else if (bpp == 4) rgb = kVga[i];
        else rgb = static_cast<uint32_t>(i) * 0x010101u;
        PutLE32(dib, rgb);  // blue, green, red, 0
    }
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = data + stride * y;
        // Only the pixel bytes are copied; the padding of the source row is dropped and replaced
        // by zeros up to the output row length.
        dib.insert(dib.end(), row, row + minStride);
        dib.insert(dib.end(), static_cast<size_t>(outStride - minStride), 0);
    }
    return LoadDib(dib);
}

}  // namespace

// Reports through kind as well as the result: 1 with a graphic, 2 when there is picture data but
// loading it failed, 0 when there is nothing to offer. EndPicture calls the handler for 1 and 2,
// so a handler can get a null graphic. The display size and a bad map mode are written back into
// pic.
std::unique_ptr<platform::TGraphic> CreatePictureGraphic(TDVRTFPicture& pic, int pixelsPerInch,
                                                         bool extractMetafileBitmaps, int& kind) {
    kind = 0;
    std::string className;
    switch (pic.PicType) {
    case 0: case 5: className = "TMetafile"; break;
    case 1: className = platform::TPicture::ClassNameForExtension("png"); break;
    case 2: className = "TJPEGImage"; break;
    case 6: case 7: className = "TBitmap"; break;
    default: return nullptr;  // Macintosh and OS/2 pictures have no graphic here
    }
    if (className.empty()) return nullptr;
    // With DibHeaderReserved the first 14 bytes are room for a file header, not bitmap data. They
    // are skipped because LoadDib puts its own header in front.
    const int64_t start = (pic.PicType == 6 && pic.DibHeaderReserved) ? 14 : 0;
    const int64_t size = pic.Data.Size() - start;
    if (size <= 0) return nullptr;
    if (pic.PicType == 6 && size < 1) return nullptr;
    const uint8_t* data = pic.Data.Memory() + start;
    std::unique_ptr<platform::TGraphic> graphic;
    // Set before loading starts, so that an exception leaves 2 behind.
    kind = 2;
    try {
        switch (pic.PicType) {
        case 5: {
            // Windows knows the mapping modes 1 to 8; any other value is treated as 1, one unit
            // per pixel.
            if (pic.MetafileMapMode < 1 || pic.MetafileMapMode > 8) pic.MetafileMapMode = 1;
            if (pic.PicW >= 1 && pic.PicH >= 1) {
                // From 0.01 mm to pixels: 2540 at 96 pixels per inch gives 96.
                pic.ShowWidth = ClampInt(RoundDiv(int64_t{pic.PicW} * pixelsPerInch, 2540), 0, platform::kMaxImageDimension);
                pic.ShowHeight = ClampInt(RoundDiv(int64_t{pic.PicH} * pixelsPerInch, 2540), 0, platform::kMaxImageDimension);
            }
            const std::span<const uint8_t> bits(data, static_cast<size_t>(size));
            if (!IsWindowsMetafile(bits)) return nullptr;
            if (extractMetafileBitmaps) graphic = ExtractMetafileBitmap(bits);
            // Also reached when extraction was asked for but the metafile holds more than one
            // plain bitmap.
            if (!graphic) {
                platform::TMemoryStream ms(PlaceableMetafile(bits, pic.PicW, pic.PicH));
                graphic = platform::TPicture::CreateGraphic(className);
                if (!graphic) return nullptr;
                graphic->LoadFromStream(ms);
            }
            break;
        }
        case 6: {
            if (size < 1) { kind = 0; return nullptr; }
            graphic = LoadDib({data, static_cast<size_t>(size)});
            break;
        }
        case 7:
            graphic = MakeDeviceBitmap(pic, data, size);
            break;
        // Types 0, 1 and 2 are complete files already, so their bytes go to the loader unchanged.
        default: {
            platform::TMemoryStream ms(std::vector<uint8_t>(data, data + size));
            graphic = platform::TPicture::CreateGraphic(className);
            if (!graphic) { kind = 0; return nullptr; }
            graphic->LoadFromStream(ms);
            break;
        }
        }
    } catch (...) {
        return nullptr;
    }
    if (!graphic) return nullptr;
    // A goal size in twips wins over the size taken from the metafile, but only when both sides
    // are given: 1440 at 96 pixels per inch gives 96.
    if (pic.WidthGoal != 0 && pic.HeightGoal != 0) {
        pic.ShowWidth = ClampInt(RoundDiv(int64_t{pic.WidthGoal} * pixelsPerInch, 1440), 0, platform::kMaxImageDimension);
        pic.ShowHeight = ClampInt(RoundDiv(int64_t{pic.HeightGoal} * pixelsPerInch, 1440), 0, platform::kMaxImageDimension);
    }
    kind = 1;
    return graphic;
}

// ---------------------------------------------------------------------------
// The reader's picture data, the end of a picture group, and the pictures
// that fields name

namespace {

// Names whose loading would reach another machine.
bool IsNetworkName(const std::string& name) {
    // Two equal leading slashes of either kind, as in \\server\share or //server/share.
    if (name.size() >= 2 && (name[0] == '\\' || name[0] == '/') && name[1] == name[0]) return true;
    if (IsUrl(name)) return true;
    return name.find("://") != std::string::npos;
}

// "file:///path" as a local path (percent-decoded); other texts unchanged.
std::string UrlToFileName(const std::string& name) {
    // Only the first 8 characters are lowered, for a comparison without case; the path itself
    // keeps its case.
    const std::string lower = [&] {
        std::string l = name.substr(0, 8);
        for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return l;
    }();
    if (lower != "file:///") return name;
    std::string path = name.substr(7);
    if (path.size() >= 3 && path[2] == ':') path.erase(0, 1);  // file:///C:/...
    UrlDecodeInPlace(path, false);
    return path;
}

std::unique_ptr<platform::TGraphic> LoadPictureFile(const std::string& name) {
    std::error_code ec;
    // The overload with an error code reports an unreadable path as false instead of throwing;
    // this call stands outside the try block.
    if (!std::filesystem::is_regular_file(name, ec)) return nullptr;
    try {
        platform::TPicture picture;
        picture.LoadFromFile(name);
        if (!picture.Graphic()) return nullptr;
        // The graphic belongs to the local picture, which dies on return, so the caller gets a
        // copy of its own.
        return picture.Graphic()->Clone();
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

// Takes the character already read as c and goes on until a backslash, a brace or the end of the
// input. The first half of a pair is kept in hexByte and hexHalf, members of the reader, so a pair
// split between two calls still joins: 4, then D, gives 0x4D.
void TDVRTFReader::Impl::HexSweep(int c, TDVMemoryStream& data) {
    hexBlock.clear();
    while (true) {
        const int v = HexValue(c);
        if (v >= 0) {
            if (hexHalf) {
                hexBlock.push_back(static_cast<uint8_t>((hexByte << 4) | v));
                hexHalf = false;
                // Full blocks are written at once, which bounds the memory used here and avoids a
                // stream call per byte.
                if (hexBlock.size() >= kHexBlockSize) {
                    data.WriteBuffer(hexBlock.data(), static_cast<int64_t>(hexBlock.size()));
                    hexBlock.clear();
                }
            } else {
                hexByte = static_cast<uint8_t>(v);
                hexHalf = true;
            }
        } else if (c == '\\' || c == '{' || c == '}') {
            // This character begins a keyword or opens or closes a group, so it goes back for the
            // parser to read again.
            PushBack(c);
            break;
        }  // whitespace and other characters are passed over
        c = GetChar();
        if (c < 0) break;
    }
    if (!hexBlock.empty()) data.WriteBuffer(hexBlock.data(), static_cast<int64_t>(hexBlock.size()));
}

void TDVRTFReader::Impl::EndPicture() {
    TDVRTFReaderState& st = St();
    st.FieldPictureInserted = true;
    if (picture) {
        int kind = 0;
        std::unique_ptr<platform::TGraphic> graphic =
            CreatePictureGraphic(*picture, r.PixelsPerInch, r.ExtractMetafileBitmaps, kind);
        if (kind != 0 && r.OnNewPicture) {
            Para().Finalize();
            // The data was written up to its end; the handler has to find it at the start.
            picture->Data.Seek(0, platform::TSeekOrigin::soBeginning);
            bool inserted = false;
            try {
                r.OnNewPicture(r, picture.get(), graphic, position, std::string(), inserted);
            } catch (...) {
                throw RTFError{rtf_err_EventException};
            }
            if (picture->ShpPict) shpPictInserted = inserted;
            if (inserted) position = rtf_ts_ContinuePara;
            // The handler declined the embedded picture, so the graphic that FieldIncludePicture
            // kept back gets its turn, this time with the field's instruction as its name.
            if (!inserted && st.FieldGraphic) {
                bool fieldInserted = false;
                r.OnNewPicture(r, picture.get(), st.FieldGraphic, position, st.FieldInstruction.Str(), fieldInserted);
                if (fieldInserted) {
                    st.FieldGraphic.reset();
                    position = rtf_ts_ContinuePara;
                }
            }
        }
    } else if (r.OnNewPicture) {
        // A picture group closed without a picture object is an error, but only if a handler is
        // waiting for pictures.
        throw RTFError{rtf_err_InvalidPicture};
    }
    picture.reset();
    st.FieldGraphic.reset();
}

// The import handler has the first say and the file system is the fallback. Network names return
// before either is asked. Only the handler can set invalid.
std::unique_ptr<platform::TGraphic> TDVRTFReader::Impl::LoadFieldPicture(const std::string& name, bool& invalid) {
    std::unique_ptr<platform::TGraphic> graphic;
    if (IsNetworkName(name)) return nullptr;
    if (r.OnImportPicture) r.OnImportPicture(r, name, graphic, invalid);
    if (!graphic) graphic = LoadPictureFile(name);
    return graphic;
}

void TDVRTFReader::Impl::FieldIncludePicture(const TDVRTFAppendText& enclosingInstruction) {
    if (!r.OnNewPicture) return;
    const std::string text = FieldText();
    const std::string upper = UpperAscii(text);
    size_t nameEnd;
    if (upper.rfind("INCLUDEPICTURE", 0) == 0) nameEnd = 14;
    else if (upper.rfind("IMPORT", 0) == 0) nameEnd = 6;
    else return;
    std::string name = GetFieldArgument(text, nameEnd);
    // Field instructions double their backslashes: C:\\pics\\a.png becomes C:\pics\a.png.
    ReplaceAll(name, "\\\\", "\\");
    if (name.empty()) return;
    name = UrlToFileName(name);
    if (IsNetworkName(name)) return;
    const std::string& base = r.BasePath;
    // Avoids a doubled separator when the base path ends with one and the name begins with one.
    if (!base.empty() && (base.back() == '/' || base.back() == '\\') && (name[0] == '/' || name[0] == '\\'))
        name.erase(0, 1);
    // A name with a colon, such as one with a drive letter, stands by itself; others are taken
    // relative to the base path.
    if (name.find(':') == std::string::npos) name = base + name;
    bool invalid = false;
    std::unique_ptr<platform::TGraphic> graphic = LoadFieldPicture(name, invalid);
    if (!graphic || invalid) {
        const std::string second = UrlToFileName(name);
        if (second != name) {
            bool invalid2 = false;
            if (auto g = LoadFieldPicture(second, invalid2)) {
                graphic = std::move(g);
                invalid = invalid2;
            }
        }
    }
    if (!graphic) return;
    TDVRTFReaderState& st = St();
    if (!invalid) {
        Para().Finalize();
        bool inserted = false;
        // While the handler runs, the state shows the instruction of the enclosing field. The
        // field's own instruction is put back on both the normal and the throwing path.
        TDVRTFAppendText instruction = std::move(st.FieldInstruction);
        st.FieldInstruction = enclosingInstruction;
        try {
            r.OnNewPicture(r, nullptr, graphic, position, name, inserted);
        } catch (...) {
            st.FieldInstruction = std::move(instruction);
            throw;
        }
        st.FieldInstruction = std::move(instruction);
        position = rtf_ts_ContinuePara;
        st.SkipFieldResult = true;
    } else {
        // An invalid graphic is not offered now. It waits in the state until EndPicture sees
        // whether the picture in the field's result is accepted.
        st.FieldGraphic = std::move(graphic);
    }
}

}  // namespace richtext
