// 8-bit bitmaps: indices and their colour table, kept at 8 bits when drawn,
// copied or saved, turned into 24 bits where 32-bit pixels are needed.
#include <gtest/gtest.h>

#include <functional>

#include "platform/gfx/Graphics.h"

using namespace platform;

namespace {

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;

// Indices row by row.
TBitmap Indexed(int w, int h, const std::vector<uint32_t>& table, const std::vector<uint8_t>& indices) {
    TBitmap bmp;
    bmp.SetPixelFormat(TPixelFormat::pf8bit);
    bmp.SetColorTable(table);
    bmp.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bmp.ScanLine8(y)[x] = indices[static_cast<size_t>(y * w + x)];
    return bmp;
}

std::vector<uint8_t> IndicesOf(const TBitmap& bmp) {
    std::vector<uint8_t> out;
    for (int y = 0; y < bmp.Height(); ++y) out.insert(out.end(), bmp.ScanLine8(y), bmp.ScanLine8(y) + bmp.Width());
    return out;
}

// 0x00RRGGBB of every pixel of a 24- or 32-bit bitmap, read without converting.
std::vector<uint32_t> ColoursOf(const TBitmap& bmp) {
    std::vector<uint32_t> out;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) out.push_back(bmp.ScanLine(y)[x] & 0xFFFFFFu);
    return out;
}

std::vector<uint8_t> SaveBmp(const TBitmap& bmp) {
    TMemoryStream ms;
    bmp.SaveToStream(ms);
    return ms.Bytes();
}

bool Raises(const std::function<void()>& f) {
    try {
        f();
    } catch (const EInvalidGraphicOperation&) {
        return true;
    }
    return false;
}

}  // namespace

TEST(IndexedBitmap, KeepsIndicesAndTheirTable) {
    // A new 8-bit bitmap has a gray ramp; new pixels take its white.
    TBitmap ramp(3, 2, TPixelFormat::pf8bit);
    ASSERT_EQ(ramp.ColorTable().size(), 256u);
    EXPECT_EQ(ramp.ColorTable()[128], 0xFF808080u);
    EXPECT_EQ(IndicesOf(ramp), std::vector<uint8_t>(6, 255));

    // The table comes back opaque, as many entries as were given.
    TBitmap bmp = Indexed(2, 2, {0x00FF0000u, kGreen, kWhite, kBlue}, {0, 1, 2, 3});
    EXPECT_EQ(bmp.PixelFormat(), TPixelFormat::pf8bit);
    EXPECT_EQ(bmp.ColorTable(), (std::vector<uint32_t>{kRed, kGreen, kWhite, kBlue}));

    // Growing keeps the rows and fills with the table's white (index 2).
    bmp.SetSize(3, 3);
    EXPECT_EQ(IndicesOf(bmp), (std::vector<uint8_t>{0, 1, 2, 2, 3, 2, 2, 2, 2}));
    // Without white in the table, new pixels get index 0.
    bmp.SetColorTable({kRed, kGreen});
    bmp.SetSize(4, 3);
    EXPECT_EQ(IndicesOf(bmp)[3], 0);

    // Copies are whole and independent.
    TBitmap copy(bmp);
    EXPECT_EQ(copy.PixelFormat(), TPixelFormat::pf8bit);
    EXPECT_EQ(copy.ColorTable(), bmp.ColorTable());
    EXPECT_EQ(IndicesOf(copy), IndicesOf(bmp));
    copy.ScanLine8(0)[0] = 1;
    EXPECT_EQ(bmp.ScanLine8(0)[0], 0);
    TBitmap assigned;
    assigned = bmp;
    EXPECT_EQ(assigned.ColorTable(), bmp.ColorTable());
    EXPECT_EQ(IndicesOf(assigned), IndicesOf(bmp));

    // What each format does not have is refused.
    const TBitmap& constBmp = bmp;
    TBitmap rgb(2, 2);
    EXPECT_TRUE(Raises([&] { (void)constBmp.ScanLine(0); }));
    EXPECT_TRUE(Raises([&] { (void)rgb.ScanLine8(0); }));
    EXPECT_TRUE(Raises([&] { rgb.SetColorTable({kRed}); }));
    EXPECT_TRUE(Raises([&] { bmp.SetColorTable({}); }));
    EXPECT_TRUE(Raises([&] { bmp.SetColorTable(std::vector<uint32_t>(257, kRed)); }));
    EXPECT_TRUE(Raises([&] { (void)bmp.ScanLine8(3); }));
    EXPECT_TRUE(rgb.ColorTable().empty());
    EXPECT_EQ(bmp.PixelFormat(), TPixelFormat::pf8bit);
}

TEST(IndexedBitmap, DrawsAndSavesTheColoursOfItsTable) {
    // Index 3 lies past the table: black.
    const TBitmap bmp = Indexed(3, 2, {kRed, kGreen, kBlue}, {0, 1, 2, 2, 1, 3});
    const std::vector<uint32_t> shown = {0xFF0000, 0x00FF00, 0x0000FF, 0x0000FF, 0x00FF00, 0x000000};

    TBitmap target(3, 2);
    target.Canvas().Draw(0, 0, bmp);
    EXPECT_EQ(ColoursOf(target), shown);
    TBitmap stretched(6, 4);
    stretched.Canvas().StretchDraw(Rect(0, 0, 6, 4), bmp);
    EXPECT_EQ(ColoursOf(stretched)[0], 0xFF0000u);
    EXPECT_EQ(ColoursOf(stretched)[6 * 3 + 5], 0x000000u);
    EXPECT_EQ(bmp.PixelFormat(), TPixelFormat::pf8bit);
    EXPECT_EQ(bmp.TransparentColor(), RGB(0, 0, 255));  // the bottom-left pixel

    // A transparent 8-bit bitmap leaves its key colour out.
    TBitmap keyed(bmp);
    keyed.Transparent = true;
    keyed.SetTransparentColor(RGB(0, 0, 255));
    TBitmap under(3, 2);
    under.Canvas().Brush().Color = RGB(9, 9, 9);
    under.Canvas().FillRect(Rect(0, 0, 3, 2));
    under.Canvas().Draw(0, 0, keyed);
    EXPECT_EQ(ColoursOf(under), (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x090909, 0x090909, 0x00FF00, 0x000000}));

    // Saved as BMP: the bytes of the same pixels at 24 bits.
    TBitmap wide(bmp);
    wide.SetPixelFormat(TPixelFormat::pf24bit);
    EXPECT_EQ(ColoursOf(wide), shown);
    EXPECT_EQ(SaveBmp(bmp), SaveBmp(wide));
}

TEST(IndexedBitmap, BecomesTwentyFourBitWhereWholeColoursAreNeeded) {
    const std::vector<uint32_t> shown = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    {
        TBitmap bmp = Indexed(2, 2, {kRed, kGreen, kBlue, kWhite}, {0, 1, 2, 3});
        bmp.Canvas().SetPixel(0, 0, RGB(1, 2, 3));
        EXPECT_EQ(bmp.PixelFormat(), TPixelFormat::pf24bit);
        EXPECT_EQ(ColoursOf(bmp), (std::vector<uint32_t>{0x010203, 0x00FF00, 0x0000FF, 0xFFFFFF}));
    }
    {
        TBitmap bmp = Indexed(2, 2, {kRed, kGreen, kBlue, kWhite}, {0, 1, 2, 3});
        EXPECT_EQ(bmp.ScanLine(1)[0], 0xFF0000FFu);
        EXPECT_EQ(bmp.PixelFormat(), TPixelFormat::pf24bit);
        EXPECT_TRUE(bmp.ColorTable().empty());
        EXPECT_EQ(ColoursOf(bmp), shown);

        // Back to 8 bits: four colours are kept exactly.
        bmp.SetPixelFormat(TPixelFormat::pf8bit);
        std::vector<uint32_t> back;
        const std::vector<uint32_t> table = bmp.ColorTable();
        for (uint8_t i : IndicesOf(bmp)) back.push_back(table.at(i) & 0xFFFFFFu);
        EXPECT_EQ(back, shown);
    }
}
