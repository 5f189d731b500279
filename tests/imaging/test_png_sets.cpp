// The committed PNG sets: every valid file shows the pixels its generator
// computed; every broken file gives its message and leaves the image empty.
#include <sys/resource.h>

#include <sstream>

#include "PngTestSupport.h"

using namespace imaging;
using namespace pngtest;

// A file that fails to load is recorded and the loop goes on, but a wrong size ends the whole test
// at that file, because the ASSERT macros return from the function.
TEST(PngSets, EveryValidFileShowsTheExpectedPixels) {
    const auto files = Files(DataDir() + "/valid", ".png");
    // Without this floor, a missing or empty directory would let the loop run zero times and the
    // test pass.
    ASSERT_GT(files.size(), 90u);
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.filename().string());
        const Expected want = ReadExpected(path);
        ASSERT_GT(want.width, 0);
        TPNGImage img;
        try {
            img = LoadPNG(ReadBytes(path));
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        ASSERT_EQ(img.Width(), want.width);
        ASSERT_EQ(img.Height(), want.height);
        // The cast is unchecked, so it relies on the header chunk being item 0 of every loaded
        // image.
        const auto* ihdr = static_cast<const TChunkIHDR*>(img.Chunks().Item(0));
        EXPECT_EQ(img.PixelFormat(), FormatFor(ihdr->ColorType(), ihdr->BitDepth()));
        const std::vector<uint8_t> got = RGBOf(img);
        ASSERT_EQ(got.size(), want.rgb.size());
        // Three bytes make a pixel, stored row by row. With a width of 3, index 16 is pixel 5,
        // channel 1, reported as (2, 1). Only the first mismatch is reported, so one bad file does
        // not flood the log.
        for (size_t i = 0; i < got.size(); ++i)
            if (got[i] != want.rgb[i]) {
                const size_t px = i / 3;
                ADD_FAILURE() << "pixel (" << px % static_cast<size_t>(want.width) << ", "
                              << px / static_cast<size_t>(want.width) << ") channel " << i % 3 << ": got "
                              << int(got[i]) << ", want " << int(want.rgb[i]);
                break;
            }
    }
}

// Each table line holds a file name without its extension, then the expected message number. Only
// EPNGImageException is caught, so any other exception type fails the test.
TEST(PngSets, EveryBrokenFileGivesItsMessage) {
    std::ifstream table(DataDir() + "/broken/cases.txt");
    ASSERT_TRUE(table.good());
    std::string line;
    int cases = 0;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        std::string name;
        int id = 0;
        ls >> name >> id;
        SCOPED_TRACE(name);
        ++cases;
        TPNGImage img;
        platform::TMemoryStream ms(ReadBytes(DataDir() + "/broken/" + name + ".png"));
        try {
            img.LoadFromStream(ms);
            ADD_FAILURE() << "loaded";
        } catch (const EPNGImageException& e) {
            EXPECT_EQ(e.MessageId(), id);
            EXPECT_EQ(std::string(e.what()),
                      std::string("Portable Network Graphics format handler error\r\n\r\n") + PNGMessageText(id));
        }
        // Nothing half-read is left.
        EXPECT_EQ(img.Width(), 0);
        EXPECT_EQ(img.Height(), 0);
        EXPECT_FALSE(img.Transparent);
    }
    EXPECT_GT(cases, 40);
}

// The good file is 3 pixels wide, so a width of 3 after the failed load shows that the old graphic
// is still there and was not replaced by an empty one.
TEST(PngSets, AFailedLoadLeavesThePreviousPicture) {
    // A picture (not the image) keeps its graphic when the file is bad.
    platform::TPicture pic;
    pic.SetGraphic(std::make_unique<TPNGImage>(LoadPNG(ReadBytes(DataDir() + "/valid/t2d8i0_3x7.png"))));
    platform::TMemoryStream ms(ReadBytes(DataDir() + "/broken/crc_idat.png"));
    EXPECT_THROW(pic.LoadFromStream("TPNGImage", ms), platform::EInvalidGraphic);
    ASSERT_NE(pic.Graphic(), nullptr);
    EXPECT_EQ(pic.Width(), 3);
}

namespace {
// On Linux ru_maxrss is in kilobytes and is a high-water mark that never falls, so the difference
// of two readings shows only growth beyond the earlier peak.
long PeakKilobytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}
}  // namespace

// A 200-byte file that declares 5000 x 5000 pixels (75 MB of bitmap) is
// refused before the bitmap is made: the process's peak does not move by
// anything near the bitmap's size.
TEST(PngSets, ADecompressionBombIsRefusedBeforeTheBitmapExists) {
    for (const char* name : {"ratio_5000x5000", "ratio_10000x10000"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = ReadBytes(DataDir() + "/broken/" + name + ".png");
        EXPECT_LT(bytes.size(), 260u);
        // Read after the file is in memory, so that its buffer is not counted as growth.
        const long before = PeakKilobytes();
        try {
            (void)LoadPNG(bytes);
            ADD_FAILURE() << "loaded";
        } catch (const EPNGImageException& e) {
            EXPECT_EQ(e.MessageId(), pngCorruptedData);
        }
        // The limit is 20480 KB. At three bytes a pixel, 5000 x 5000 takes 75,000,000 bytes, about
        // 73,242 KB, so a bitmap that was really filled would stand out.
        EXPECT_LT(PeakKilobytes() - before, 20 * 1024);
    }
}

TEST(PngSets, HeaderChecksAsATable) {
    struct Case {
        uint32_t w, h;
        uint8_t depth, type, comp, filter, interlace;
        int id;
    };
    // An id of 0 means the header is accepted. Rows come in pairs around each limit: a side of
    // 1000000 passes and 1000001 fails; 16384 x 8192 passes, while one more column adds 8192
    // pixels and fails.
    const Case cases[] = {
        {1, 1, 8, 0, 0, 0, 0, 0},
        {1000000, 1, 16, 6, 0, 0, 1, 0},
        {1000001, 1, 8, 0, 0, 0, 0, pngCorruptedData},
        {1, 1000001, 8, 0, 0, 0, 0, pngCorruptedData},
        {1u << 14, 1u << 13, 8, 0, 0, 0, 0, 0},                 // exactly 2^27 pixels
        {(1u << 14) + 1, 1u << 13, 8, 0, 0, 0, 0, pngCorruptedData},
        {0, 5, 8, 0, 0, 0, 0, pngCorruptedData},
        {5, 0, 8, 0, 0, 0, 0, pngCorruptedData},
        {1, 1, 2, 0, 0, 0, 0, 0},
        {1, 1, 3, 0, 0, 0, 0, pngUnknownColorType},
        {1, 1, 16, 3, 0, 0, 0, pngUnknownColorType},
        {1, 1, 4, 4, 0, 0, 0, pngUnknownColorType},
        {1, 1, 8, 7, 0, 0, 0, pngUnknownColorType},
        {1, 1, 8, 2, 2, 0, 0, pngCorruptedData},
        {1, 1, 8, 2, 0, 1, 0, pngUnknownFilterType},
        {1, 1, 8, 2, 0, 0, 2, pngUnknownInterlace},
    };
    for (const Case& c : cases) {
        // Width and height are big-endian, as PNG stores them: 1000000 is 0x000F4240 and becomes
        // 00 0F 42 40.
        const uint8_t d[13] = {uint8_t(c.w >> 24), uint8_t(c.w >> 16), uint8_t(c.w >> 8), uint8_t(c.w),
                               uint8_t(c.h >> 24), uint8_t(c.h >> 16), uint8_t(c.h >> 8), uint8_t(c.h),
                               c.depth, c.type, c.comp, c.filter, c.interlace};
        EXPECT_EQ(CheckPNGHeader(d, 13), c.id) << c.w << "x" << c.h << " depth " << int(c.depth) << " type "
                                               << int(c.type);
    }
    // The first 13 bytes repeat the accepted 1 x 1 row of the table, so the length alone causes
    // both refusals.
    const uint8_t d[14] = {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0, 0};
    EXPECT_EQ(CheckPNGHeader(d, 12), pngCorruptedData);
    EXPECT_EQ(CheckPNGHeader(d, 14), pngCorruptedData);
}
