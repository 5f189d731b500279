// TBitmap and the BMP reader and writer.
#include <QPainter>

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

#include "platform/gfx/CanvasImpl.h"
#include "platform/gfx/QtBridge.h"
#include "platform/rtl/ByteCursor.h"
#include "platform/rtl/Bytes.h"

namespace platform {

// ---------------------------------------------------------------------------
// Reading

namespace {

// The compression values ReadDibHeader accepts; any other ends the load. The run-length kinds are
// tied to 8 and 4 bits per pixel, the bit-field kinds to 16 or 32.
constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;
constexpr uint32_t kMaxHeaderSize = 1024;
// Run-length data may skip rows and leave pixels out, but a picture far larger
// than its data is refused before it is allocated: a blank row still costs two
// bytes, a run of one colour two bytes for 255 pixels.
constexpr int64_t kMaxRlePixelsPerByte = 2048;
// Up to 1,048,576 pixels are accepted however little data there is. Beyond that the limit above
// applies: 2000 by 2000 pixels need at least 1954 bytes of run-length data, since 1953 * 2048
// falls just short of 4,000,000.
constexpr int64_t kRlePixelsAlwaysAllowed = int64_t{1} << 20;

[[noreturn]] void Fail(const char* what) { throw EInvalidGraphic(std::string("Invalid bitmap: ") + what); }

// Reads that do not fit end the bitmap with the reason given.
template <class T>
T Le(TByteCursor& in, const char* what) {
    T v{};
    if (!in.ReadLE(v)) Fail(what);
    return v;
}

void Skip(TByteCursor& in, size_t count, const char* what) {
    if (!in.Skip(count)) Fail(what);
}

std::span<const uint8_t> Run(TByteCursor& in, size_t count, const char* what) {
    std::span<const uint8_t> run;
    if (!in.ReadSpan(count, run)) Fail(what);
    return run;
}

// One channel of a bit-field pixel, scaled to 0..255.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint64_t max = 0;
    // A mask splits into the position of its lowest set bit and the largest value left after
    // shifting. 0x03E0 gives shift 5 and max 31. A zero mask stays at max 0, so Get must answer
    // before it divides.
    explicit Channel(uint32_t m = 0) : mask(m) {
        if (m != 0) {
            shift = std::countr_zero(m);
            max = m >> shift;
        }
    }
    uint32_t Get(uint32_t px) const {
        if (mask == 0) return 0;
        // Half of max is added to round to the nearest value. With max 31 a field of 16 gives (16
        // * 255 + 15) / 31 = 132, and 31 gives exactly 255.
        return static_cast<uint32_t>((((px & mask) >> shift) * 255 + max / 2) / max);
    }
};

QImage NewImage(int w, int h, QImage::Format f) {
    QImage img(w, h, f);
    // QImage reports a failed allocation by being null rather than by throwing. An image of zero
    // size is null as well, so DecodeDibAt deals with empty bitmaps before the code gets here.
    if (img.isNull()) throw EInvalidGraphic("Invalid bitmap: not enough memory for the image");
    SetScreenResolution(img);
    return img;
}

// Fills idx with one palette index per pixel, bottom row first. The caller supplies w * h zeroed
// entries, since pixels that the commands skip are never written. The cursor is a copy, so the
// caller's position does not move.
void DecodeRle(TByteCursor in, int w, int h, int bpp, std::vector<uint8_t>& idx) {
    constexpr const char* kTruncated = "compressed data is truncated";
    int x = 0, y = 0;  // y counts from the bottom row
    auto put = [&](int value) {
        // Pixels beyond the right edge are dropped and do not wrap into the next row; x rests at w
        // until an end of line or the end of the data.
        if (x < w && y < h) {
            idx[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = static_cast<uint8_t>(value);
            ++x;
        }
    };
    while (y < h) {
        if (in.AtEnd()) return;  // ends between commands: the rest stays index 0
        const int count = Le<uint8_t>(in, kTruncated), value = Le<uint8_t>(in, kTruncated);
        if (count > 0) {
            // In RLE4 the value byte holds two colours that alternate, high half first: count 5
            // with value 0x12 gives 1, 2, 1, 2, 1.
            for (int i = 0; i < count; ++i)
                put(bpp == 8 ? value : ((i & 1) ? (value & 0x0F) : (value >> 4)));
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of bitmap
            return;
        } else if (value == 2) {  // delta
            const std::span<const uint8_t> delta = Run(in, 2, kTruncated);
            // x is held at the right edge, while y may run past the top row; that ends the loop,
            // and put() checks both before it writes.
            x = std::min(w, x + delta[0]);
            y += delta[1];
        } else {  // absolute run of `value` pixels, padded to a word
            // Five RLE4 pixels take (5 + 1) / 2 = 3 bytes, and Run then reads 4 to reach the word
            // boundary. The padding has to be consumed, or the next command would be read from the
            // wrong byte.
            const size_t bytes = bpp == 8 ? static_cast<size_t>(value) : (static_cast<size_t>(value) + 1) / 2;
            const std::span<const uint8_t> run = Run(in, (bytes + 1) & ~size_t{1}, kTruncated);
            for (int i = 0; i < value; ++i) {
                const uint8_t b = run[bpp == 8 ? static_cast<size_t>(i) : static_cast<size_t>(i) / 2];
                put(bpp == 8 ? b : ((i & 1) ? (b & 0x0F) : (b >> 4)));
            }
        }
    }
}

}  // namespace

// What a bitmap's header says about its pixels.
struct TDibFormat {
    uint32_t hdr = 0;
    // Kept in 64 bits so that negating the lowest 32-bit height and multiplying width by height
    // cannot overflow before the limits are checked.
    int64_t w = 0, h = 0;
    int bpp = 0;
    uint32_t compression = kBiRgb, colorsUsed = 0;
    size_t entrySize = 4;
    bool topDown = false;
    uint32_t rMask = 0, gMask = 0, bMask = 0, aMask = 0;
    bool masks = false;
};

// Reads the header from in (leaving header on what follows its size field)
// and refuses sizes and compressions it cannot decode.
static TDibFormat ReadDibHeader(TByteCursor& in, TByteCursor& header, bool iconMask) {
    constexpr const char* kTruncated = "header is truncated";
    TDibFormat f;
    // Peeks at the size through a copy, because that size counts its own four bytes and Sub must
    // start from the same place. What comes after the header, masks or palette, is then read from
    // in.
    TByteCursor peek = in;
    const uint32_t hdr = Le<uint32_t>(peek, kTruncated);
    if (hdr != 12 && (hdr < 40 || hdr > kMaxHeaderSize)) Fail("unknown header size");
    if (!in.Sub(hdr, header)) Fail(kTruncated);
    Skip(header, 4, kTruncated);
    f.hdr = hdr;

    int64_t& w = f.w;
    int64_t& h = f.h;
    int& bpp = f.bpp;
    uint32_t& compression = f.compression;
    // The 12-byte header has unsigned 16-bit sizes and no compression field. Its images are
    // therefore always bottom-up and uncompressed, with palette entries of 3 bytes instead of 4.
    if (hdr == 12) {
        w = Le<uint16_t>(header, kTruncated);
        h = Le<uint16_t>(header, kTruncated);
        Skip(header, 2, kTruncated);  // planes
        bpp = Le<uint16_t>(header, kTruncated);
        f.entrySize = 3;
    } else {
        w = Le<int32_t>(header, kTruncated);
        h = Le<int32_t>(header, kTruncated);
        Skip(header, 2, kTruncated);  // planes
        bpp = Le<uint16_t>(header, kTruncated);
        compression = Le<uint32_t>(header, kTruncated);
        Skip(header, 12, kTruncated);  // image size, resolution
        f.colorsUsed = Le<uint32_t>(header, kTruncated);
        Skip(header, 4, kTruncated);  // important colours
    }
    // A negative height means that the first stored row is the top one. The sign is remembered
    // here, as the code below works with a positive height.
    const bool topDown = h < 0;
    f.topDown = topDown;
    if (topDown) h = -h;
    // An icon's height counts the colour rows and the mask rows together: a 32 by 32 icon states
    // 64. It is halved before the limits are checked and before the row data is measured.
    if (iconMask) h /= 2;
    // Tested on its own because a negative width would pass the upper limits in the next line.
    if (w < 0) Fail("negative width");
    if (w > kMaxImageDimension || h > kMaxImageDimension || w * h > kMaxImagePixels) Fail("image is too large");

    const bool paletted = bpp == 1 || bpp == 4 || bpp == 8;
    switch (compression) {
        case kBiRgb:
            if (!paletted && bpp != 16 && bpp != 24 && bpp != 32) Fail("unsupported bit count");
            if (hdr == 12 && bpp == 16) Fail("unsupported bit count");
            break;
        case kBiRle8:
            // Run-length data is decoded from the bottom row up, so a top-down image is refused
            // along with a bit count that does not fit.
            if (bpp != 8 || topDown) Fail("bad RLE8 bitmap");
            break;
        case kBiRle4:
            if (bpp != 4 || topDown) Fail("bad RLE4 bitmap");
            break;
        case kBiBitfields:
        case kBiAlphaBitfields:
            if (bpp != 16 && bpp != 32) Fail("bit fields need 16 or 32 bits");
            break;
        default:
            Fail("unsupported compression");
    }
    return f;
}

// Bit masks: inside a V2+ header, or right after a 40-byte one.
static void ReadBitMasks(TDibFormat& f, TByteCursor& header, TByteCursor& in) {
    constexpr const char* kTruncated = "header is truncated";
    const uint32_t hdr = f.hdr, compression = f.compression;
    if (compression == kBiBitfields || compression == kBiAlphaBitfields) {
        f.masks = true;
        // From 52 bytes on the header has room for the masks after its first 40 bytes, where the
        // header cursor now stands. Otherwise they are read from in, which also moves the start of
        // whatever follows them.
        TByteCursor& from = hdr >= 52 ? header : in;
        f.rMask = Le<uint32_t>(from, kTruncated);
        f.gMask = Le<uint32_t>(from, kTruncated);
        f.bMask = Le<uint32_t>(from, kTruncated);
        // The alpha mask is a fourth field that a 52-byte header does not have. After a shorter
        // header it is there just for the compression that names alpha; in the remaining cases
        // aMask stays 0 and the image is opaque.
        if (hdr >= 56 || (hdr < 52 && compression == kBiAlphaBitfields)) f.aMask = Le<uint32_t>(from, kTruncated);
        if (f.rMask == 0 && f.gMask == 0 && f.bMask == 0) Fail("empty bit masks");
    }
}

// Palette.
static std::vector<QRgb> ReadPalette(const TDibFormat& f, TByteCursor& in) {
    const int bpp = f.bpp;
    const uint32_t colorsUsed = f.colorsUsed;
    const size_t entrySize = f.entrySize;
    std::vector<QRgb> palette;
    if (bpp == 1 || bpp == 4 || bpp == 8) {
        const uint32_t maxColors = 1u << bpp;
        // Zero stands for a full palette, and a count above what the bits can address is cut to
        // that number.
        const uint32_t count = (colorsUsed == 0 || colorsUsed > maxColors) ? maxColors : colorsUsed;
        const std::span<const uint8_t> entries = Run(in, static_cast<size_t>(count) * entrySize, "palette is truncated");
        // Sized for every index the bits can express, so the pixel loops need no range check. A
        // 4-bit image that declares 10 colours gets 16 entries, the last 6 black.
        palette.resize(maxColors, qRgb(0, 0, 0));
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* e = entries.data() + static_cast<size_t>(i) * entrySize;
            // Entries are stored blue, green, red; a fourth byte, when entrySize is 4, is not
            // used.
            palette[i] = qRgb(e[2], e[1], e[0]);
        }
    }
    return palette;
}

// Run-length pixels, through the palette, bottom row first.
static QImage DecodeRleImage(TByteCursor& pixels, const TDibFormat& f, const std::vector<QRgb>& palette) {
    const int64_t w = f.w, h = f.h;
    const int width = static_cast<int>(w), height = static_cast<int>(h);
    const int64_t dataBytes = static_cast<int64_t>(pixels.Left());
    // Checked before idx and the image are allocated. The product is in 64 bits and was limited in
    // ReadDibHeader.
    if (w * h > kRlePixelsAlwaysAllowed && w * h > dataBytes * kMaxRlePixelsPerByte)
        Fail("compressed data is too short for the image size");
    std::vector<uint8_t> idx(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    DecodeRle(pixels, width, height, f.bpp, idx);
    QImage img = NewImage(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // Row y of idx counts from the bottom, whereas QImage counts from the top, so the row is
        // mirrored here.
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(height - 1 - y));
        const uint8_t* src = idx.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) line[x] = palette[src[x]];
    }
    return img;
}

// Uncompressed rows: palette indices, 24-bit colours, or 16 and 32-bit
// pixels through their channel masks.
static QImage DecodeRowBits(TByteCursor& pixels, const TDibFormat& f, const std::vector<QRgb>& palette,
                            bool alpha32) {
    const int width = static_cast<int>(f.w), height = static_cast<int>(f.h);
    const int bpp = f.bpp;
    const bool masks = f.masks, topDown = f.topDown;
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // = 4 words, so 16 bytes.
    const size_t stride = ((static_cast<size_t>(width) * static_cast<size_t>(bpp) + 31) / 32) * 4;
    // Takes all rows at once, so the loops below index them without further checks. It also leaves
    // pixels right behind the colour rows, where ApplyIconMask expects the mask.
    const std::span<const uint8_t> bits = Run(pixels, stride * static_cast<size_t>(height), "pixel data is truncated");
    QImage img = NewImage(width, height, alpha32 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // Without masks from the file, 16-bit pixels are read as five bits per colour with the top bit
    // unused, and 32-bit pixels as blue, green, red, alpha in byte order.
    const Channel rc(masks ? f.rMask : (bpp == 16 ? 0x7C00u : 0x00FF0000u));
    const Channel gc(masks ? f.gMask : (bpp == 16 ? 0x03E0u : 0x0000FF00u));
    const Channel bc(masks ? f.bMask : (bpp == 16 ? 0x001Fu : 0x000000FFu));
    const Channel ac(masks ? f.aMask : (bpp == 32 ? 0xFF000000u : 0u));

    for (int row = 0; row < height; ++row) {
        const uint8_t* src = bits.data() + static_cast<size_t>(row) * stride;
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(topDown ? row : height - 1 - row));
        for (int x = 0; x < width; ++x) {
            switch (bpp) {
                // The leftmost pixel is in the highest bit: pixel 0 is shifted right by 7, pixel 7
                // by 0, and pixel 8 starts the next byte. The 4-bit case likewise takes the high
                // half first.
                case 1: line[x] = palette[(src[x >> 3] >> (7 - (x & 7))) & 1]; break;
                case 4: line[x] = palette[(x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4)]; break;
                case 8: line[x] = palette[src[x]]; break;
                case 24: line[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]); break;
                case 16: {
                    const uint32_t px = static_cast<uint32_t>(src[2 * x] | (src[2 * x + 1] << 8));
                    line[x] = qRgba(static_cast<int>(rc.Get(px)), static_cast<int>(gc.Get(px)),
                                    static_cast<int>(bc.Get(px)), 255);
                    break;
                }
                default: {
                    const uint8_t* s = src + 4 * x;
                    // Assembled byte by byte because the file is little-endian and a row pointer
                    // need not be aligned for 32-bit reads.
                    const uint32_t px = static_cast<uint32_t>(s[0]) | (static_cast<uint32_t>(s[1]) << 8) |
                                        (static_cast<uint32_t>(s[2]) << 16) | (static_cast<uint32_t>(s[3]) << 24);
                    line[x] = qRgba(static_cast<int>(rc.Get(px)), static_cast<int>(gc.Get(px)),
                                    static_cast<int>(bc.Get(px)), alpha32 ? static_cast<int>(ac.Get(px)) : 255);
                }
            }
        }
    }
    return img;
}

// Whether any pixel of the image has alpha other than zero.
static bool AnyAlpha(const QImage& img) {
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(line[x]) != 0) return true;
    }
    return false;
}

// The AND mask follows the colour bits; images with alpha of their own ignore it.
static void ApplyIconMask(QImage& img, TByteCursor& pixels, const TDibFormat& f, bool alpha32) {
    const int width = static_cast<int>(f.w), height = static_cast<int>(f.h);
    const bool topDown = f.topDown;
    // A 32-bit icon whose alpha is zero throughout is treated as having none, so it gets the mask
    // like the other depths; otherwise it would be invisible.
    const bool anyAlpha = alpha32 && AnyAlpha(img);
    if (!anyAlpha) {
        // The conversion gives the image an alpha channel, without which the transparent pixels
        // set below could not be stored.
        img = img.convertToFormat(QImage::Format_ARGB32);
        // One bit per pixel, padded to 4 bytes independently of the colour rows: a width of 48
        // takes 6 bytes and is padded to 8.
        const size_t maskStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
        std::span<const uint8_t> mask;
        // A mask that is missing or too short is no error here: src stays null and the whole image
        // becomes opaque. A set mask bit makes its pixel transparent.
        const bool hasMask = pixels.ReadSpan(maskStride * static_cast<size_t>(height), mask);
        for (int row = 0; row < height; ++row) {
            const uint8_t* src = hasMask ? mask.data() + static_cast<size_t>(row) * maskStride : nullptr;
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(topDown ? row : height - 1 - row));
            for (int x = 0; x < width; ++x) {
                const bool clear = src != nullptr && ((src[x >> 3] >> (7 - (x & 7))) & 1);
                line[x] = clear ? qRgba(0, 0, 0, 0) : (line[x] | 0xFF000000u);
            }
        }
    }
}

// A plain 32-bit bitmap whose fourth bytes are all zero is opaque.
static void OpaqueWithoutAlpha(QImage& img) {
    if (!AnyAlpha(img))
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) line[x] |= 0xFF000000u;
        }
}

// dib holds the header and what follows it; the pixels start at
// pixelOffset within it when given, else right after the palette.
static QImage DecodeDibAt(const TByteCursor& dib, size_t pixelOffset, bool hasPixelOffset, bool iconMask) {
    // This cursor walks through header, masks and palette in that order, each step relying on
    // where the one before stopped. The dib itself stays put, so that the pixel offset can be
    // counted from its start.
    TByteCursor in = dib;
    TByteCursor header;
    TDibFormat f = ReadDibHeader(in, header, iconMask);
    ReadBitMasks(f, header, in);
    const std::vector<QRgb> palette = ReadPalette(f, in);

    // An empty bitmap is valid and yields a null image, whereas an empty icon is refused. The
    // header and palette must be readable in both cases.
    if (f.w == 0 || f.h == 0) {
        if (iconMask) Fail("empty icon image");
        return QImage();
    }
    TByteCursor pixels = dib;
    if (!pixels.Seek(hasPixelOffset ? pixelOffset : in.Position())) Fail("pixel data offset is outside the file");

    if (f.compression == kBiRle8 || f.compression == kBiRle4) return DecodeRleImage(pixels, f, palette);

    // Alpha counts for 32-bit pixels when no masks were given or when there is an alpha mask. With
    // masks the alpha is taken as stored; the test for an all-zero fourth byte is for plain
    // bitmaps.
    const bool alpha32 = f.bpp == 32 && (!f.masks || f.aMask != 0);
    QImage img = DecodeRowBits(pixels, f, palette, alpha32);
    if (iconMask)
        ApplyIconMask(img, pixels, f, alpha32);
    else if (alpha32 && !f.masks)
        OpaqueWithoutAlpha(img);
    return img;
}

QImage DecodeDib(const uint8_t* data, size_t size, bool iconMask) {
    return DecodeDibAt(TByteCursor(data, size), 0, false, iconMask);
}

QImage DecodeBmp(const uint8_t* data, size_t size) {
    constexpr const char* kTruncated = "file is truncated";
    TByteCursor file(data, size);
    if (!file.Has(14)) Fail(kTruncated);
    const std::span<const uint8_t> magic = Run(file, 2, kTruncated);
    if (magic[0] != 'B' || magic[1] != 'M') Fail("not a BMP file");
    Skip(file, 8, kTruncated);  // file size, reserved
    const uint32_t offBits = Le<uint32_t>(file, kTruncated);
    // 14 bytes of file header plus the 12 of the smallest bitmap header: pixels cannot start
    // before byte 26. Zero passes and means that no offset was given.
    if (offBits != 0 && offBits < 14 + 12) Fail("pixel data offset is inside the header");
    // The offset in the file counts from the file header, DecodeDibAt counts from the bitmap
    // header: the usual 54 becomes 40.
    return DecodeDibAt(TByteCursor(file.Rest()), offBits == 0 ? 0 : offBits - 14, offBits != 0, false);
}

// ---------------------------------------------------------------------------
// Writing

namespace {


// Writes a 14-byte file header, a 40-byte bitmap header and uncompressed rows, so pixels start at
// byte 54. No palette is written: an 8-bit image goes out in its 24-bit colours.
std::vector<uint8_t> EncodeBmp(const QImage& img, bool alpha) {
    const int w = img.isNull() ? 0 : img.width(), h = img.isNull() ? 0 : img.height();
    const int bpp = alpha ? 32 : 24;
    const size_t stride = ((static_cast<size_t>(w) * static_cast<size_t>(bpp) + 31) / 32) * 4;
    const size_t imageSize = stride * static_cast<size_t>(h);
    std::vector<uint8_t> b;
    b.reserve(54 + imageSize);
    b.push_back('B');
    b.push_back('M');
    PutLE32(b, static_cast<uint32_t>(54 + imageSize));
    PutLE32(b, 0);
    PutLE32(b, 54);
    PutLE32(b, 40);
    PutLE32(b, static_cast<uint32_t>(w));
    PutLE32(b, static_cast<uint32_t>(h));
    PutLE16(b, 1);
    PutLE16(b, static_cast<uint32_t>(bpp));
    PutLE32(b, kBiRgb);
    PutLE32(b, static_cast<uint32_t>(imageSize));
    PutLE32(b, 3780);  // 96 dpi
    PutLE32(b, 3780);
    PutLE32(b, 0);
    PutLE32(b, 0);
    // An empty image ends after the 54 header bytes, which DecodeBmp reads back as a null image.
    if (w == 0 || h == 0) return b;
    const QImage src = img.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The height was written as positive, which means bottom-up, so the last row goes first.
    for (int row = h - 1; row >= 0; --row) {
        const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(row));
        const size_t rowStart = b.size();
        for (int x = 0; x < w; ++x) {
            b.push_back(static_cast<uint8_t>(qBlue(line[x])));
            b.push_back(static_cast<uint8_t>(qGreen(line[x])));
            b.push_back(static_cast<uint8_t>(qRed(line[x])));
            if (alpha) b.push_back(static_cast<uint8_t>(qAlpha(line[x])));
        }
        // Fills the row up to the stride with zeros: 3 pixels of 24 bits are 9 bytes and get 3
        // more.
        b.resize(rowStart + stride, 0);
    }
    return b;
}

}  // namespace

// ---------------------------------------------------------------------------
// TBitmap

struct TBitmap::Impl {
    QImage image;
    TPixelFormat format = TPixelFormat::pf24bit;
    std::unique_ptr<TCanvas> canvas;
    // pf8bit: the colour table, always 256 entries (those past colorCount
    // opaque black), which the image carries as well.
    QList<QRgb> colors;
    int colorCount = 0;

    // The image with any painting finished.
    QImage& Image() {
        if (canvas) canvas->Impl().End();
        return image;
    }
    static QImage::Format QtFormat(TPixelFormat f) {
        switch (f) {
        case TPixelFormat::pf32bit: return QImage::Format_ARGB32;
        case TPixelFormat::pf8bit: return QImage::Format_Indexed8;
        default: return QImage::Format_RGB32;
        }
    }
    void SetColors(const QList<QRgb>& table) {
        // Entries past 256 are dropped and the rest made opaque. colorCount remembers how many
        // were given, so that ColorTable can leave out the black padding, while the padding keeps
        // each possible index byte valid.
        colorCount = static_cast<int>(std::min<qsizetype>(table.size(), 256));
        colors = table.first(colorCount);
        for (QRgb& c : colors) c |= 0xFF000000u;
        colors.resize(256, qRgb(0, 0, 0));
        if (!image.isNull()) image.setColorTable(colors);
    }
    // The index new pixels get: the first white entry, else 0.
    int WhiteIndex() const {
        // Searches the given colours alone; the padding is black and could not match.
        for (int i = 0; i < colorCount; ++i)
            if ((colors[i] & 0xFFFFFFu) == 0xFFFFFFu) return i;
        return 0;
    }
    static QList<QRgb> GrayRamp() {
        QList<QRgb> ramp(256);
        for (int i = 0; i < 256; ++i) ramp[i] = qRgb(i, i, i);
        return ramp;
    }
};

TBitmap::TBitmap() : impl_(std::make_unique<Impl>()) {}

TBitmap::TBitmap(int width, int height, TPixelFormat format) : TBitmap() {
    impl_->format = format;
    SetSize(width, height);
}

TBitmap::TBitmap(const TBitmap& other) : TGraphic(other), impl_(std::make_unique<Impl>()) {
    // Ends painting on the other bitmap, then copies its pixels, so the two share no image data.
    // The canvas is not copied; this bitmap makes its own on demand.
    impl_->image = other.impl_->Image().copy();
    impl_->format = other.impl_->format;
    impl_->colors = other.impl_->colors;
    impl_->colorCount = other.impl_->colorCount;
    transparentColor_ = other.transparentColor_;
}

TBitmap& TBitmap::operator=(const TBitmap& other) {
    if (this != &other) {
        TGraphic::operator=(other);
        QImage copy = other.impl_->Image().copy();
        // Goes through Image() to end painting here before the pixels are replaced. The image
        // field keeps its address, so an existing canvas still points to the right place.
        impl_->Image() = std::move(copy);
        impl_->format = other.impl_->format;
        impl_->colors = other.impl_->colors;
        impl_->colorCount = other.impl_->colorCount;
        transparentColor_ = other.transparentColor_;
    }
    return *this;
}

TBitmap::~TBitmap() {
    // A QPainter has to be ended before the QImage it paints on is destroyed.
    if (impl_->canvas) impl_->canvas->Impl().End();
}

int TBitmap::Width() const { return impl_->image.isNull() ? 0 : impl_->image.width(); }
int TBitmap::Height() const { return impl_->image.isNull() ? 0 : impl_->image.height(); }
TPixelFormat TBitmap::PixelFormat() const { return impl_->format; }

void TBitmap::SetSize(int width, int height) {
    if (width < 0 || height < 0 || width > kMaxImageDimension || height > kMaxImageDimension ||
        int64_t{width} * height > kMaxImagePixels)
        throw EInvalidGraphicOperation("Invalid bitmap size");
    QImage& old = impl_->Image();
    // An unchanged size keeps the pixels as they are. Painting has been ended by then, so a call
    // with the same size still has that effect.
    if (width == Width() && height == Height()) return;
    // Either side being 0 drops the image altogether, so Width and Height both report 0
    // afterwards. Format and colour table remain for the next size.
    if (width == 0 || height == 0) {
        old = QImage();
        return;
    }
    QImage img(width, height, Impl::QtFormat(impl_->format));
    if (img.isNull()) throw EInvalidGraphicOperation("Not enough memory for the bitmap");
    SetScreenResolution(img);
    if (impl_->format == TPixelFormat::pf8bit) {
        // No painter works on indices: the old rows are copied as bytes.
        if (impl_->colors.isEmpty()) impl_->SetColors(Impl::GrayRamp());
        img.setColorTable(impl_->colors);
        img.fill(static_cast<uint>(impl_->WhiteIndex()));
        // Copies the part both sizes share, one byte per pixel. Growing from 4 by 2 to 6 by 3
        // copies 2 rows of 4 bytes, and the rest keeps the fill index.
        const int rows = std::min(height, old.isNull() ? 0 : old.height());
        const size_t bytes = static_cast<size_t>(std::min(width, old.isNull() ? 0 : old.width()));
        for (int y = 0; y < rows; ++y) std::memcpy(img.scanLine(y), old.constScanLine(y), bytes);
        old = std::move(img);
        return;
    }
    img.fill(Qt::white);
    if (!old.isNull()) {
        QPainter p(&img);
        // Source mode copies the old pixels with their alpha. The default mode would blend
        // transparent ones with the white fill.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, old);
    }
    old = std::move(img);
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == impl_->format) return;
    QImage& img = impl_->Image();
    impl_->format = format;
    if (format == TPixelFormat::pf8bit) {
        // Up to 256 colours are kept exactly; more are matched to a table.
        if (!img.isNull())
            img = img.convertToFormat(QImage::Format_RGB32)
                      .convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
        impl_->SetColors(img.isNull() ? Impl::GrayRamp() : img.colorTable());
    } else {
        // The image still carries its own table, so clearing these fields does not disturb the
        // conversion below.
        impl_->colors.clear();
        impl_->colorCount = 0;
        if (!img.isNull()) img = img.convertToFormat(Impl::QtFormat(format));
    }
    if (!img.isNull()) SetScreenResolution(img);
}

std::vector<uint32_t> TBitmap::ColorTable() const {
    if (impl_->format != TPixelFormat::pf8bit) return {};
    // Returns the colours that were set, without the padding up to 256.
    return std::vector<uint32_t>(impl_->colors.begin(), impl_->colors.begin() + impl_->colorCount);
}

void TBitmap::SetColorTable(const std::vector<uint32_t>& colors) {
    if (impl_->format != TPixelFormat::pf8bit || colors.empty() || colors.size() > 256)
        throw EInvalidGraphicOperation("Invalid colour table");
    // Called for its side effect of ending any painting before the table is changed.
    impl_->Image();
    impl_->SetColors(QList<QRgb>(colors.begin(), colors.end()));
}

TCanvas& TBitmap::Canvas() {
    // Painting needs whole colours.
    if (impl_->format == TPixelFormat::pf8bit) SetPixelFormat(TPixelFormat::pf24bit);
    if (!impl_->canvas) {
        impl_->canvas = std::make_unique<TCanvas>();
        impl_->canvas->Impl().image = &impl_->image;
    }
    return *impl_->canvas;
}

void TBitmap::LoadFromStream(TStream& stream) {
    // The reader needs the whole bitmap at hand; it is bounded by the
    // stream's real size, never by a size field.
    const int64_t start = stream.Position();
    const int64_t available = stream.Remaining();
    if (available < 14) Fail("file is truncated");
    if (available > (int64_t{1} << 31)) Fail("file is too large");
    std::vector<uint8_t> bytes(static_cast<size_t>(available));
    stream.ReadBuffer(bytes.data(), available);
    // Decoding finishes before the bitmap is changed, so a damaged file leaves the old picture in
    // place, although the stream has already been read.
    QImage img = DecodeBmp(bytes.data(), bytes.size());

    // Leave the stream after the bitmap when the file header gives its size.
    TByteCursor head(bytes.data(), bytes.size());
    uint32_t fileSize = 0;
    // The size is used just when it lies inside what was read: with 200 bytes from position 100
    // and a stated size of 70, the stream goes back to 170. Otherwise it stays at the end.
    if (head.Skip(2) && head.ReadLE(fileSize) && fileSize >= 14 && fileSize < bytes.size())
        stream.SetPosition(start + fileSize);

    impl_->Image() = std::move(img);
    // The decoder expands palettes to whole colours, so a loaded file is never pf8bit and no
    // colour table is kept.
    impl_->format = impl_->image.format() == QImage::Format_ARGB32 ? TPixelFormat::pf32bit : TPixelFormat::pf24bit;
    impl_->colors.clear();
    impl_->colorCount = 0;
}

void TBitmap::SaveToStream(TStream& stream) const {
    // Alpha is written for pf32bit alone; the other formats become 24-bit files.
    const std::vector<uint8_t> b = EncodeBmp(impl_->Image(), impl_->format == TPixelFormat::pf32bit);
    stream.WriteBuffer(b.data(), static_cast<int64_t>(b.size()));
}

uint32_t* TBitmap::ScanLine(int y) {
    // Turns an 8-bit bitmap into a 24-bit one for good, which also makes row pointers obtained
    // earlier through ScanLine8 useless. The const overload cannot convert and throws instead.
    if (impl_->format == TPixelFormat::pf8bit) SetPixelFormat(TPixelFormat::pf24bit);
    QImage& img = impl_->Image();
    if (img.isNull() || y < 0 || y >= img.height()) throw EInvalidGraphicOperation("Scan line index out of range");
    return reinterpret_cast<uint32_t*>(img.scanLine(y));
}

const uint32_t* TBitmap::ScanLine(int y) const {
    if (impl_->format == TPixelFormat::pf8bit) throw EInvalidGraphicOperation("An 8-bit bitmap has no 32-bit rows");
    const QImage& img = impl_->Image();
    if (img.isNull() || y < 0 || y >= img.height()) throw EInvalidGraphicOperation("Scan line index out of range");
    return reinterpret_cast<const uint32_t*>(img.constScanLine(y));
}

uint8_t* TBitmap::ScanLine8(int y) {
    QImage& img = impl_->Image();
    // Unlike ScanLine, this does not convert: a caller must have set pf8bit first. Rows hold one
    // table index per pixel.
    if (impl_->format != TPixelFormat::pf8bit) throw EInvalidGraphicOperation("Not an 8-bit bitmap");
    if (img.isNull() || y < 0 || y >= img.height()) throw EInvalidGraphicOperation("Scan line index out of range");
    return img.scanLine(y);
}

const uint8_t* TBitmap::ScanLine8(int y) const {
    const QImage& img = impl_->Image();
    if (impl_->format != TPixelFormat::pf8bit) throw EInvalidGraphicOperation("Not an 8-bit bitmap");
    if (img.isNull() || y < 0 || y >= img.height()) throw EInvalidGraphicOperation("Scan line index out of range");
    return img.constScanLine(y);
}

TColor TBitmap::TransparentColor() const {
    // clDefault means that no colour was chosen; the bottom left pixel then decides, so the answer
    // can change with the picture.
    if (transparentColor_ != clDefault) return transparentColor_;
    const QImage& img = impl_->Image();
    if (img.isNull()) return clNone;
    return FromQColor(QColor::fromRgb(img.pixel(0, img.height() - 1)));
}

void TBitmap::Draw(TCanvas& canvas, const TRect& r) const {
    const QImage& img = impl_->Image();
    if (img.isNull() || r.IsEmpty()) return;
    const TRect area = canvas.VisibleRect();
    const TBox box = TBox::Of(r);
    if (!box.Meets(area)) return;
    QImage src = img;
    // Painting onto an image while reading from it needs a separate source, so drawing onto the
    // own canvas works on a copy.
    if (&canvas == impl_->canvas.get()) src = img.copy();  // drawing onto itself
    if (Transparent) {
        // Alpha is left out of the comparison. Matching pixels become fully transparent in src,
        // the bitmap itself is not changed, and SourceOver below then skips them.
        const QRgb key = ToQColor(TransparentColor()).rgb() & 0xFFFFFFu;
        src = src.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < src.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(src.scanLine(y));
            for (int x = 0; x < src.width(); ++x)
                if ((line[x] & 0xFFFFFFu) == key) line[x] = 0;
        }
    }
    QPainter* p = canvas.Impl().Painter();
    if (p == nullptr) return;
    p->setCompositionMode(Transparent || impl_->format == TPixelFormat::pf32bit
                              ? QPainter::CompositionMode_SourceOver
                              : QPainter::CompositionMode_Source);
    if (box.Within(TBox::Of(area).Grown(kNearMargin))) {
        p->drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), src);
        return;
    }
    // Stretched far out of sight: the visible part is sampled here (the
    // image pixel under each target pixel's centre, in 64 bits) and drawn
    // unscaled.
    const QRect part = VisiblePart(box, area);
    if (part.isEmpty()) return;
    // The sampling loop reads whole 32-bit pixels, so indexed images must be expanded first.
    if (src.depth() != 32) src = src.convertToFormat(QImage::Format_ARGB32);
    QImage piece(part.size(), src.format());
    if (piece.isNull()) return;
    const int64_t w = box.r - box.l, h = box.b - box.t;
    // The source column for each target column is worked out once and reused for all rows.
    // Doubling avoids fractions: 10 pixels stretched to 100 give (2 * 0 + 1) * 10 / 200 = 0 for
    // the first column and 199 * 10 / 200 = 9 for the last, so the index stays inside the image.
    std::vector<int> columns(static_cast<size_t>(part.width()));
    for (int i = 0; i < part.width(); ++i)
        columns[static_cast<size_t>(i)] = static_cast<int>((2 * (part.left() + i - box.l) + 1) * src.width() / (2 * w));
    for (int j = 0; j < part.height(); ++j) {
        const int row = static_cast<int>((2 * (part.top() + j - box.t) + 1) * src.height() / (2 * h));
        const auto* in = reinterpret_cast<const uint32_t*>(src.constScanLine(row));
        auto* out = reinterpret_cast<uint32_t*>(piece.scanLine(j));
        for (int i = 0; i < part.width(); ++i) out[i] = in[columns[static_cast<size_t>(i)]];
    }
    p->drawImage(part.topLeft(), piece);
}

// ---------------------------------------------------------------------------
// Qt side

const QImage& BitmapImage(const TBitmap& bitmap) { return bitmap.GetImpl().Image(); }

void SetBitmapImage(TBitmap& bitmap, const QImage& image) {
    TBitmap::Impl& impl = bitmap.GetImpl();
    // Decides between the two 32-bit layouts. An indexed image is expanded as well, so the bitmap
    // never becomes pf8bit here and its table can be cleared.
    const bool alpha = image.hasAlphaChannel();
    impl.format = alpha ? TPixelFormat::pf32bit : TPixelFormat::pf24bit;
    impl.colors.clear();
    impl.colorCount = 0;
    QImage img = image.convertToFormat(TBitmap::Impl::QtFormat(impl.format));
    SetScreenResolution(img);
    // Image() ends the current painting before the old pixels are released.
    impl.Image() = std::move(img);
}

}  // namespace platform
