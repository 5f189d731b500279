// JPEG: decoding fixtures made here with libjpeg's encoder, saving, and
// hostile input.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

#include "platform/gfx/Jpeg.h"

using namespace platform;

namespace {

using Bytes = std::vector<uint8_t>;

// Encodes width x height pixels given by fn(x, y) -> {r, g, b} (or a grey level).
template <typename Fn>
Bytes MakeJpeg(int width, int height, int components, bool progressive, Fn fn) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    // The error manager goes in before jpeg_create_compress, which already reports its failures
    // through cinfo.err. The standard one ends the process on a fatal error, so no half-made
    // fixture is returned.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer and size 0, libjpeg allocates the memory itself and replaces it
    // as the output grows. Both variables hold their final values only after jpeg_finish_compress,
    // and the caller must free the buffer.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    // Must be set before jpeg_set_defaults, which derives the file's own colour space from it: RGB
    // is stored as YCbCr with chroma at half resolution, while CMYK stays CMYK.
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(width * components));
    // jpeg_write_scanlines advances next_scanline, so it serves as both the loop counter and the y
    // given to fn. Every row has to be written, or jpeg_finish_compress raises an error.
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < width; ++x) {
            const auto px = fn(x, static_cast<int>(cinfo.next_scanline));
            for (int c = 0; c < components; ++c) row[static_cast<size_t>(x * components + c)] = px[c];
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

// Left half red, right half blue, 32 x 16.
Bytes RedBlue(bool progressive = false) {
    return MakeJpeg(32, 16, 3, progressive, [](int x, int) {
        return x < 16 ? std::array<JSAMPLE, 3>{255, 0, 0} : std::array<JSAMPLE, 3>{0, 0, 255};
    });
}

// Compares channel by channel, because JPEG is lossy and even a flat colour may come back a few
// steps off.
void ExpectNear(TColor got, TColor want, int tolerance = 12) {
    EXPECT_NEAR(GetRValue(got), GetRValue(want), tolerance);
    EXPECT_NEAR(GetGValue(got), GetGValue(want), tolerance);
    EXPECT_NEAR(GetBValue(got), GetBValue(want), tolerance);
}

TColor PixelOf(const TJPEGImage& jpg, int x, int y) {
    TBitmap copy(jpg.Bitmap());
    return copy.Canvas().Pixels(x, y);
}

// Decodes into a fresh image and lets any exception through, which the EXPECT_THROW checks on
// broken input rely on.
TJPEGImage Load(const Bytes& bytes) {
    TMemoryStream ms(bytes);
    TJPEGImage jpg;
    jpg.LoadFromStream(ms);
    return jpg;
}

}  // namespace

TEST(Jpeg, DecodesColourAndGreyAndProgressive) {
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive);
        const TJPEGImage jpg = Load(RedBlue(progressive));
        EXPECT_EQ(jpg.Width(), 32);
        EXPECT_EQ(jpg.Height(), 16);
        EXPECT_FALSE(jpg.Grayscale());
        // The samples at x = 2 and x = 29 stay well away from the colour change at x = 16, where
        // half-resolution chroma can blend the two sides.
        ExpectNear(PixelOf(jpg, 2, 8), clRed);
        ExpectNear(PixelOf(jpg, 29, 8), clBlue);
    }
    // CMYK as Adobe stores it (inverted): full cyan ink comes out as 0.
    const Bytes cmyk = MakeJpeg(16, 8, 4, false, [](int x, int) {
        // With inverted values 255 means no ink. {255, 0, 0, 255} is therefore full magenta and
        // yellow without cyan or black, which gives red, and {0, 255, 255, 255} is cyan alone,
        // which gives aqua.
        return x < 8 ? std::array<JSAMPLE, 4>{255, 0, 0, 255} : std::array<JSAMPLE, 4>{0, 255, 255, 255};
    });
    const TJPEGImage k = Load(cmyk);
    ExpectNear(PixelOf(k, 1, 1), clRed);
    ExpectNear(PixelOf(k, 14, 1), clAqua);

    const Bytes grey = MakeJpeg(8, 8, 1, false, [](int x, int) { return std::array<JSAMPLE, 1>{static_cast<JSAMPLE>(x < 4 ? 40 : 200)}; });
    const TJPEGImage g = Load(grey);
    EXPECT_TRUE(g.Grayscale());
    ExpectNear(PixelOf(g, 0, 0), RGB(40, 40, 40));
    ExpectNear(PixelOf(g, 7, 7), RGB(200, 200, 200));
}

TEST(Jpeg, SavesItsOwnBytesAndEncodesAssignedBitmaps) {
    const Bytes file = RedBlue();
    const TJPEGImage jpg = Load(file);
    TMemoryStream out;
    jpg.SaveToStream(out);
    // An image that was loaded and not changed must write back the very bytes it read. Encoding it
    // again would lose quality with every save.
    EXPECT_EQ(out.Bytes(), file);

    TBitmap bmp(20, 10);
    bmp.Canvas().Brush().Color = clGreen;
    bmp.Canvas().FillRect(Rect(0, 0, 10, 10));
    TJPEGImage made;
    // Set before Assign, so the quality is 90 whether the encoding happens there or on saving. The
    // byte comparison with EncodeJpeg(bmp, 90) depends on it.
    made.CompressionQuality = 90;
    made.Assign(bmp);
    TMemoryStream encoded;
    made.SaveToStream(encoded);
    const TJPEGImage back = Load(encoded.Bytes());
    ExpectNear(PixelOf(back, 2, 5), clGreen);
    // The right half was never filled, so this also relies on a new bitmap starting out white.
    ExpectNear(PixelOf(back, 17, 5), clWhite);
    // Same pixels, same quality: same bytes.
    EXPECT_EQ(EncodeJpeg(bmp, 90), encoded.Bytes());
    EXPECT_LT(EncodeJpeg(bmp, 10).size(), EncodeJpeg(bmp, 100).size());

    TJPEGImage empty;
    TMemoryStream none;
    EXPECT_THROW(empty.SaveToStream(none), EInvalidGraphicOperation);
}

TEST(Jpeg, DrawsOnACanvas) {
    const TJPEGImage jpg = Load(RedBlue());
    TBitmap target(40, 20);
    // Source pixel (x, y) lands on (x + 4, y + 2): target 6 shows source 2 and target 33 shows
    // source 29. The image ends before x = 4 + 32 = 36, so 38 keeps the background.
    target.Canvas().Draw(4, 2, jpg);
    ExpectNear(target.Canvas().Pixels(6, 10), clRed);
    ExpectNear(target.Canvas().Pixels(33, 10), clBlue);
    EXPECT_EQ(target.Canvas().Pixels(38, 10), clWhite);
}

TEST(Jpeg, RejectsHostileInput) {
    const Bytes good = RedBlue();
    // Every cut of a good file fails with an error of its own, never a crash.
    for (size_t n = 0; n + 2 < good.size(); n += (n < 700 ? 1 : 37)) {
        SCOPED_TRACE(n);
        EXPECT_THROW(Load(Bytes(good.begin(), good.begin() + static_cast<long>(n))), EInvalidGraphic);
    }
    // A start-of-frame that claims a huge picture.
    Bytes huge = good;
    bool patched = false;
    // After the marker FF C0 (baseline) or FF C2 (progressive) come two length bytes and one
    // precision byte, so height starts at i + 5 and width at i + 7, high byte first. 0x7FF0 is
    // 32752, below libjpeg's own limit of 65500 but over a billion pixels in all.
    for (size_t i = 0; i + 8 < huge.size(); ++i)
        if (huge[i] == 0xFF && (huge[i + 1] == 0xC0 || huge[i + 1] == 0xC2)) {
            huge[i + 5] = 0x7F;  // height
            huge[i + 6] = 0xF0;
            huge[i + 7] = 0x7F;  // width
            huge[i + 8] = 0xF0;
            patched = true;
            break;
        }
    // Without a patched header the image would load normally and the checks below would say
    // nothing about size.
    ASSERT_TRUE(patched);
    try {
        Load(huge);
        FAIL() << "accepted a huge image";
    } catch (const EInvalidGraphic& e) {
        // The message is checked as well as the type, because other kinds of broken input raise
        // EInvalidGraphic too.
        EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
    }
    // A picture of 4000 x 4000 cannot fit in a few hundred bytes of Huffman data.
    Bytes tooShort = huge;
    // The copy still holds the oversized header, so the same search finds it. 0x0FA0 is 4000,
    // small enough to get past the size limit and reach the check against the amount of data.
    for (size_t i = 0; i + 8 < tooShort.size(); ++i)
        if (tooShort[i] == 0xFF && (tooShort[i + 1] == 0xC0 || tooShort[i + 1] == 0xC2)) {
            tooShort[i + 5] = 0x0F;
            tooShort[i + 6] = 0xA0;
            tooShort[i + 7] = 0x0F;
            tooShort[i + 8] = 0xA0;
            break;
        }
    try {
        Load(tooShort);
        FAIL() << "accepted a picture larger than its data";
    } catch (const EInvalidGraphic& e) {
        EXPECT_NE(std::string(e.what()).find("too short"), std::string::npos) << e.what();
    }
    Bytes garbage = good;
    // Overwrites the second half, end marker included, with a fixed pattern, so each run sees the
    // same bytes. An exception of another type would still fail the test.
    for (size_t i = good.size() / 2; i < good.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 37);
    try {
        Load(garbage);  // libjpeg may decode corrupt entropy data as noise: either outcome is fine
    } catch (const EInvalidGraphic&) {
    }
    EXPECT_THROW(Load(Bytes{'B', 'M', 0, 0}), EInvalidGraphic);
    // A start marker followed directly by an end marker: the signature is right, but there is no
    // frame to decode.
    EXPECT_THROW(Load(Bytes{0xFF, 0xD8, 0xFF, 0xD9}), EInvalidGraphic);

    // A failed load keeps the old image.
    TJPEGImage kept = Load(good);
    TMemoryStream bad(Bytes(good.begin(), good.begin() + 100));
    EXPECT_THROW(kept.LoadFromStream(bad), EInvalidGraphic);
    EXPECT_EQ(kept.Width(), 32);
}
