// The golden comparison forgives drift of anti-aliasing and hinting but not
// a moved word or a changed size, and a written picture reads back whole.
#include <gtest/gtest.h>

#include "Golden.h"
#include "PngWriter.h"
#include "platform/gfx/Graphics.h"

using platform::TBitmap;

namespace {

// Writes the 32-bit pixels straight into the scan lines, so no brush or pen state affects the test
// data.
TBitmap Filled(int w, int h, uint32_t colour) {
    TBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.ScanLine(y)[x] = colour;
    return b;
}

// Does no clipping, so the rectangle must lie inside the bitmap; the word moved down by 12, for
// instance, covers rows 32 to 41 of 100.
void Paint(TBitmap& b, int x0, int y0, int w, int h, uint32_t colour) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) b.ScanLine(y)[x] = colour;
}

}  // namespace

TEST(GoldenCompare, ForgivesDriftButNotMoves) {
    const TBitmap golden = [] {
        TBitmap b = Filled(200, 100, 0xFFFFFFFF);
        Paint(b, 20, 20, 40, 10, 0xFF000000);  // a "word"
        return b;
    }();
    // The shades bracket the limit: 0x28 puts each channel 40 above black and must pass, 0x30 puts
    // it 48 above and must fail. Moving by 12 clears the word's height of 10, while moving by 8
    // still shares 32 of its 40 columns and must fail too.
    struct Case {
        const char* what;
        int dx, dy;              // the word moved by
        uint32_t shade;          // the word's colour
        int strayPixels;         // isolated pixels painted black
        bool matches;
    } cases[] = {
        {"same", 0, 0, 0xFF000000, 0, true},
        {"shade within tolerance", 0, 0, 0xFF282828, 0, true},
        {"shade beyond tolerance", 0, 0, 0xFF303030, 0, false},
        {"a few stray pixels", 0, 0, 0xFF000000, 20, true},
        {"moved by a line", 0, 12, 0xFF000000, 0, false},
        {"moved by a character", 8, 0, 0xFF000000, 0, false},
    };
    for (const Case& c : cases) {
        TBitmap picture = Filled(200, 100, 0xFFFFFFFF);
        Paint(picture, 20 + c.dx, 20 + c.dy, 40, 10, c.shade);
        // Each stray pixel gets a row of its own below the word, in columns stepping by 7: i = 12
        // gives (184, 62), i = 13 wraps to (101, 63).
        for (int i = 0; i < c.strayPixels; ++i) picture.ScanLine(50 + i % 40)[100 + (i * 7) % 90] = 0xFF000000;
        EXPECT_EQ(testsupport::ComparePictures(picture, golden).Matches(), c.matches) << c.what;
    }
    EXPECT_FALSE(testsupport::ComparePictures(Filled(200, 99, 0xFFFFFFFF), golden).Matches());
}

TEST(GoldenCompare, WrittenPictureReadsBack) {
    TBitmap picture = Filled(33, 17, 0xFF102030);
    Paint(picture, 3, 4, 5, 6, 0xFFFFEE00);
    const std::string path = testsupport::TestOutputPath("golden_compare_roundtrip.png");
    ASSERT_TRUE(testsupport::WritePng(picture, path));
    TBitmap back;
    ASSERT_TRUE(testsupport::ReadPng(path, back));
    ASSERT_EQ(back.Width(), 33);
    ASSERT_EQ(back.Height(), 17);
    // Only the low 24 bits must survive the round trip; the top byte is left out.
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 33; ++x) ASSERT_EQ(back.ScanLine(y)[x] & 0xFFFFFF, picture.ScanLine(y)[x] & 0xFFFFFF);
    // A failed read must return false and leave the target's width alone.
    TBitmap untouched(2, 2);
    EXPECT_FALSE(testsupport::ReadPng(path + ".missing", untouched));
    EXPECT_EQ(untouched.Width(), 2);
}
