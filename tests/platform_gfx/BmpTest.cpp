// BMP files: round trips with fixed bytes, the formats the reader takes, and
// hostile input.
#include <gtest/gtest.h>

#include <climits>

#include "platform/gfx/Graphics.h"
#include "platform/rtl/Bytes.h"
#include "TempPath.h"

using namespace platform;

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v) { PutLE16(b, v); }
void Put32(Bytes& b, uint32_t v) { PutLE32(b, v); }

// A BMP file: file header, a 40-byte info header, extra (masks, palette), pixels.
Bytes MakeBmp(int32_t w, int32_t h, int bpp, uint32_t compression, const Bytes& extra, const Bytes& pixels,
              uint32_t colorsUsed = 0) {
    // The masks or palette push the pixels back: with the 16 bytes of kPalette the pixel offset
    // becomes 54 + 16 = 70. The offset and file size fields must follow, or the reader would look
    // for pixels in the wrong place.
    Bytes b{'B', 'M'};
    const uint32_t off = 14 + 40 + static_cast<uint32_t>(extra.size());
    Put32(b, off + static_cast<uint32_t>(pixels.size()));
    Put32(b, 0);
    Put32(b, off);
    Put32(b, 40);
    // Signed sizes go in as their 32-bit pattern, so a height of -2 is written as 0xFFFFFFFE,
    // which marks a picture stored top row first.
    Put32(b, static_cast<uint32_t>(w));
    Put32(b, static_cast<uint32_t>(h));
    Put16(b, 1);
    Put16(b, static_cast<uint32_t>(bpp));
    Put32(b, compression);
    Put32(b, static_cast<uint32_t>(pixels.size()));
    Put32(b, 0);
    Put32(b, 0);
    // In a BMP a count of zero means a full palette for the bit depth, such as 256 entries at 8
    // bits. kPalette holds only four, so the cases using it at 4 or 8 bits pass 4.
    Put32(b, colorsUsed);
    Put32(b, 0);
    b.insert(b.end(), extra.begin(), extra.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// An exception from the reader passes straight through to the caller, which the EXPECT_THROW
// checks rely on.
TBitmap Load(const Bytes& bytes) {
    TMemoryStream ms(bytes);
    TBitmap bmp;
    bmp.LoadFromStream(ms);
    return bmp;
}

Bytes Save(const TBitmap& bmp) {
    TMemoryStream ms;
    bmp.SaveToStream(ms);
    return ms.Bytes();
}

// Palette of BGRA entries: black, white, red, blue.
const Bytes kPalette = {0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0, 255, 0, 0, 0};

// Colours are listed row by row from the top, whatever order the file stored its rows in, so the
// expected lists can be written as the picture looks.
std::vector<TColor> Pixels(TBitmap& bmp) {
    std::vector<TColor> out;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) out.push_back(bmp.Canvas().Pixels(x, y));
    return out;
}

}  // namespace

TEST(Bmp, RoundTripGivesTheSameBytes) {
    TBitmap bmp(3, 2);  // 9 bytes a row, padded to 12
    bmp.Canvas().SetPixel(0, 0, clRed);
    bmp.Canvas().SetPixel(2, 1, RGB(1, 2, 3));
    const Bytes saved = Save(bmp);
    // 14 bytes of file header and 40 of info header make 54; two padded rows add 24, for 78 in
    // all.
    ASSERT_EQ(saved.size(), 54u + 12 * 2);
    EXPECT_EQ(saved[0], 'B');
    // Both fields are little-endian and their values fit in one byte, so checking the low byte is
    // enough here.
    EXPECT_EQ(saved[28], 24);  // bits per pixel
    EXPECT_EQ(saved[10], 54);  // pixel offset
    // Bottom-up: the last row comes first, blue green red, zero padding.
    const Bytes firstRow(saved.begin() + 54, saved.begin() + 66);
    EXPECT_EQ(firstRow, (Bytes{255, 255, 255, 255, 255, 255, 3, 2, 1, 0, 0, 0}));

    TBitmap back = Load(saved);
    EXPECT_EQ(back.Width(), 3);
    EXPECT_EQ(back.Height(), 2);
    EXPECT_EQ(back.PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(Pixels(back), Pixels(bmp));
    // Saving the loaded copy must repeat the headers and padding too, which the pixel comparison
    // above can't show.
    EXPECT_EQ(Save(back), saved);
}

TEST(Bmp, ThirtyTwoBitKeepsTheFourthByte) {
    Bytes px;
    for (int i = 0; i < 4; ++i) {
        // The fourth bytes run 0, 60, 120, 180. At least one is not zero, which sets this picture
        // apart from the all-zero one further down.
        px.insert(px.end(), {static_cast<uint8_t>(i * 10), 20, 30, static_cast<uint8_t>(i * 60)});
    }
    const Bytes file = MakeBmp(2, 2, 32, 0, {}, px);
    TBitmap bmp = Load(file);
    EXPECT_EQ(bmp.PixelFormat(), TPixelFormat::pf32bit);
    EXPECT_EQ(bmp.Canvas().Pixels(1, 1), RGB(30, 20, 10));  // second pixel of the bottom row
    const Bytes saved = Save(bmp);
    // Rows of 32-bit pixels need no padding, so the saved pixel data can be compared with px
    // directly.
    EXPECT_EQ(Bytes(saved.begin() + 54, saved.end()), px);

    // All-zero fourth bytes: an ordinary opaque bitmap.
    Bytes opaque(16, 0);
    // One blue byte is set, so the picture is not plain black while its fourth bytes all stay
    // zero.
    opaque[0] = 200;
    TBitmap o = Load(MakeBmp(2, 2, 32, 0, {}, opaque));
    const Bytes again = Save(o);
    EXPECT_EQ(again[54 + 3], 255);
}

TEST(Bmp, ReadsEveryCommonLayout) {
    // Masks stand in the order red, green, blue. The pixel bytes E0 07 read as 0x07E0, which fills
    // the green mask alone and gives clLime.
    const Bytes masks565 = [] {
        Bytes m;
        Put32(m, 0xF800);
        Put32(m, 0x07E0);
        Put32(m, 0x001F);
        return m;
    }();
    // The pixel bytes 00 11 22 33 read as 0x33221100, so these masks pick red 0x11, green 0x22 and
    // blue 0x33.
    const Bytes masks32 = [] {
        Bytes m;
        Put32(m, 0x0000FF00);  // red in the second byte
        Put32(m, 0x00FF0000);
        Put32(m, 0xFF000000);
        return m;
    }();
    // Except for the top-down case, files hold the bottom row first. In "1 bit", 0xA0 (101) is the
    // lower row and 0x40 (010) the upper, so the expected list begins with black, white, black. In
    // "RLE8" the upper row gives three pixels only, and the fourth is expected as palette entry 0,
    // black.
    struct Case {
        const char* name;
        Bytes file;
        std::vector<TColor> expected;  // top row first
    } cases[] = {
        {"1 bit", MakeBmp(3, 2, 1, 0, Bytes(kPalette.begin(), kPalette.begin() + 8), {0xA0, 0, 0, 0, 0x40, 0, 0, 0}),
         {clBlack, clWhite, clBlack, clWhite, clBlack, clWhite}},
        {"4 bit", MakeBmp(3, 1, 4, 0, kPalette, {0x23, 0x10, 0, 0}, 4), {clRed, clBlue, clWhite}},
        {"8 bit top-down", MakeBmp(2, -2, 8, 0, kPalette, {2, 3, 0, 0, 1, 0, 0, 0}, 4),
         {clRed, clBlue, clWhite, clBlack}},
        {"16 bit 555", MakeBmp(2, 1, 16, 0, {}, {0x00, 0x7C, 0x1F, 0x00}), {clRed, clBlue}},
        {"16 bit 565 fields", MakeBmp(2, 1, 16, 3, masks565, {0xE0, 0x07, 0xFF, 0xFF}), {clLime, clWhite}},
        {"24 bit", MakeBmp(1, 2, 24, 0, {}, {255, 0, 0, 0, 0, 0, 255, 0}), {clRed, clBlue}},
        {"32 bit fields", MakeBmp(1, 1, 32, 3, masks32, {0x00, 0x11, 0x22, 0x33}), {RGB(0x11, 0x22, 0x33)}},
        {"RLE8", MakeBmp(4, 2, 8, 1, kPalette, {4, 2, 0, 0, 0, 3, 1, 3, 2, 0, 0, 1}, 4),
         {clWhite, clBlue, clRed, clBlack, clRed, clRed, clRed, clRed}},
        {"RLE4", MakeBmp(4, 1, 4, 2, kPalette, {4, 0x23, 0, 1}, 4), {clRed, clBlue, clRed, clBlue}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap bmp = Load(c.file);
        EXPECT_EQ(Pixels(bmp), c.expected);
    }

    // The old 12-byte header with a palette of three-byte entries.
    Bytes core{'B', 'M'};
    Put32(core, 14 + 12 + 6 + 4);
    Put32(core, 0);
    Put32(core, 14 + 12 + 6);
    Put32(core, 12);
    // Width, height, planes and bit count take 16 bits each in this header. The pixel byte 0x40
    // starts with bits 0 and 1, which pick the red and then the blue entry.
    Put16(core, 2);
    Put16(core, 1);
    Put16(core, 1);
    Put16(core, 1);
    core.insert(core.end(), {0, 0, 255, 255, 0, 0, 0x40, 0, 0, 0});
    TBitmap c = Load(core);
    EXPECT_EQ(Pixels(c), (std::vector<TColor>{clRed, clBlue}));
}

TEST(Bmp, EmptyBitmapRoundTrips) {
    TBitmap empty;
    EXPECT_TRUE(empty.Empty());
    // With no pixels, only the two headers are written: 14 + 40 bytes.
    const Bytes saved = Save(empty);
    EXPECT_EQ(saved.size(), 54u);
    TBitmap back = Load(saved);
    EXPECT_TRUE(back.Empty());
}

TEST(Bmp, LeavesTheStreamAfterTheBitmap) {
    TBitmap bmp(2, 2);
    Bytes bytes = Save(bmp);
    const size_t size = bytes.size();
    bytes.insert(bytes.end(), {'t', 'a', 'i', 'l'});
    TMemoryStream ms(bytes);
    TBitmap back;
    back.LoadFromStream(ms);
    // The bitmap takes 54 + 2 * 8 = 70 bytes of the 74, and reading must stop there so that data
    // stored behind it can be read next.
    EXPECT_EQ(ms.Position(), static_cast<int64_t>(size));
}

TEST(Bmp, RejectsHostileInput) {
    const Bytes good = MakeBmp(4, 4, 24, 0, {}, Bytes(48, 7));
    // Overwrites one little-endian 32-bit field in a copy of the good file. The positions used are
    // 10 pixel offset, 14 header size, 18 width, 22 height and 30 compression.
    auto patched = [&](size_t pos, uint32_t value) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i) b[pos + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
        return b;
    };
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"not BMP", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"huge width", patched(18, 0x7FFFFFFF)},
        {"huge height", patched(22, 0x40000000)},
        {"width times height too large", MakeBmp(30000, 30000, 24, 0, {}, Bytes(48, 0))},
        {"most negative height", patched(22, 0x80000000u)},
        {"negative width", patched(18, static_cast<uint32_t>(-4))},
        {"odd bit count", [&] { Bytes b = good; b[28] = 7; return b; }()},
        {"unknown compression", patched(30, 99)},
        {"RLE top-down", MakeBmp(4, -1, 8, 1, kPalette, {4, 0, 0, 1}, 4)},
        {"pixel offset past the end", patched(10, 0xFFFFFFF0u)},
        {"header size past the end", patched(14, 0x10000)},
        {"odd header size", patched(14, 20)},
        {"palette past the end", MakeBmp(2, 2, 8, 0, {}, {}, 200)},
        {"RLE absolute run cut short", MakeBmp(4, 1, 8, 1, kPalette, {0, 4, 1, 2}, 4)},
        {"RLE delta cut short", MakeBmp(4, 1, 8, 1, kPalette, {0, 2, 1}, 4)},
        {"RLE picture far larger than its data", MakeBmp(1024, 15000, 4, 2, kPalette, {0, 2, 255, 255, 0, 1}, 4)},
        {"empty bit masks", MakeBmp(1, 1, 32, 3, Bytes(12, 0), Bytes(4, 0))},
        {"bit fields on 8 bits", MakeBmp(1, 1, 8, 3, Bytes(12, 1), Bytes(4, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Another kind of exception, such as a failed allocation or a stream error, would fail the
        // check as surely as none at all.
        EXPECT_THROW(Load(c.bytes), EInvalidGraphic);
    }
    // Every cut of a good file is refused cleanly.
    for (size_t n = 0; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        // Rows of 12 bytes have no padding, so even the longest cut, 101 of 102 bytes, lacks real
        // pixel data.
        EXPECT_THROW(Load(Bytes(good.begin(), good.begin() + static_cast<long>(n))), EInvalidGraphic);
    }
    // A failed load leaves the bitmap as it was.
    TBitmap kept(5, 5);
    TMemoryStream bad(patched(18, 0x7FFFFFFF));
    EXPECT_THROW(kept.LoadFromStream(bad), EInvalidGraphic);
    // The old width shows that the size in the bad header was not taken over before the exception.
    EXPECT_EQ(kept.Width(), 5);
}

TEST(Bmp, SaveAndLoadFiles) {
    const std::string path = testsupport::TempPath("gfx_roundtrip.bmp");
    TBitmap bmp(7, 5);
    bmp.Canvas().Brush().Color = clPurple;
    // Fills columns 1 to 5 and rows 1 to 3, leaving a white border, so a shifted or cropped
    // picture would not compare equal.
    bmp.Canvas().FillRect(Rect(1, 1, 6, 4));
    bmp.SaveToFile(path);
    TBitmap back;
    back.LoadFromFile(path);
    EXPECT_EQ(Pixels(back), Pixels(bmp));
    // A file that can't be opened is reported apart from one with bad contents, which raises
    // EInvalidGraphic.
    EXPECT_THROW(back.LoadFromFile(path + ".missing"), EFOpenError);
}
