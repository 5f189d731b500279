// Saving: bitmaps come back equal, the filter set decides the filter bytes,
// kept chunks follow the fourth-letter rule and never contradict the header
// written; every written file passes pngcheck.
#include <utility>

#include "PngTestSupport.h"

using namespace imaging;
using namespace pngtest;

namespace {

void Fill(platform::TBitmap& bmp, int kind) {
    uint32_t s = 12345;
    for (int y = 0; y < bmp.Height(); ++y) {
        uint32_t* line = bmp.ScanLine(y);
        for (int x = 0; x < bmp.Width(); ++x) {
            s = s * 1103515245u + 12345u;
            uint32_t r = 0, g = 0, b = 0;
            switch (kind) {
            case 0: r = x * 255 / std::max(1, bmp.Width() - 1); g = y * 255 / std::max(1, bmp.Height() - 1); b = (x + y) & 255; break;
            case 1: r = s >> 24; g = (s >> 16) & 255; b = (s >> 8) & 255; break;
            default: r = x < bmp.Width() / 2 ? 255 : 0; g = 128; b = y % 2 ? 200 : 10; break;
            }
            line[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
}

std::vector<std::string> Types(const std::vector<uint8_t>& file) {
    std::vector<std::string> t;
    for (const RawChunk& c : RawChunks(file)) t.push_back(c.type);
    return t;
}

}  // namespace

TEST(PngRoundTrip, BitmapsComeBackEqual) {
    struct Case {
        int w, h, kind;
    };
    const Case cases[] = {{1, 1, 1}, {1, 37, 0}, {41, 1, 1}, {33, 17, 0}, {33, 17, 1}, {77, 9, 2}, {128, 64, 1}, {5, 300, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " kind " + std::to_string(c.kind));
        TPNGImage img;
        img.SetSize(c.w, c.h);
        Fill(img, c.kind);
        const std::vector<uint8_t> file = SavePNG(img);
        WriteAndCheck("roundtrip_" + std::to_string(c.w) + "x" + std::to_string(c.h) + "_" + std::to_string(c.kind), file);
        EXPECT_EQ(Types(file), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
        const TPNGImage back = LoadPNG(file);
        EXPECT_EQ(RGBOf(back), RGBOf(img));
    }
    // A 32-bit bitmap is written as 24 bits: the fourth byte is lost.
    platform::TBitmap bmp(6, 4, platform::TPixelFormat::pf32bit);
    Fill(bmp, 1);
    bmp.ScanLine(0)[0] = 0x40112233u;
    TPNGImage img;
    img.Assign(bmp);
    const TPNGImage back = LoadPNG(SavePNG(img));
    EXPECT_EQ(back.PixelFormat(), platform::TPixelFormat::pf24bit);
    EXPECT_EQ(back.ScanLine(0)[0], 0xFF112233u);
}

TEST(PngRoundTrip, TheFilterSetDecidesTheFilterBytes) {
    // Rows that repeat the row above: Up would win if it were in the set.
    TPNGImage img;
    img.SetSize(40, 12);
    Fill(img, 1);
    for (int y = 1; y < 12; ++y) std::copy(img.ScanLine(0), img.ScanLine(0) + 40, img.ScanLine(y));
    EXPECT_EQ(img.Filters(), pfNone | pfSub | pfAverage | pfPaeth);
    std::vector<int> bytes = FilterBytes(SavePNG(img), 40, 12);
    ASSERT_EQ(bytes.size(), 12u);
    for (int b : bytes) EXPECT_NE(b, 2);

    img.SetFilters(pfNone);
    bytes = FilterBytes(SavePNG(img), 40, 12);
    EXPECT_EQ(bytes, std::vector<int>(12, 0));

    img.SetFilters(pfSub);
    EXPECT_EQ(img.Filters(), pfSub | pfNone);
    img.SetFilters(pfUp);
    bytes = FilterBytes(SavePNG(img), 40, 12);
    for (size_t y = 1; y < bytes.size(); ++y) EXPECT_EQ(bytes[y], 2);  // identical rows give long runs of 0
    const auto file = SavePNG(img);
    WriteAndCheck("filters_up", file);
    EXPECT_EQ(RGBOf(LoadPNG(file)), RGBOf(img));
}

TEST(PngRoundTrip, KeptChunksFollowTheFourthLetterRule) {
    TPNGImage img = LoadPNG(ReadBytes(DataDir() + "/valid/chunks_text_time_private.png"));
    // tIME has no class of its own: a plain chunk that gives no transparency.
    const int time = [&] {
        for (int i = 0; i < img.Chunks().Count(); ++i)
            if (img.Chunks().Item(i)->TypeName() == "tIME") return i;
        return -1;
    }();
    ASSERT_GE(time, 0);
    EXPECT_EQ(img.Chunks().Item(time)->GetClass(), &TChunk::Class());
    EXPECT_FALSE(img.Transparent);
    const std::vector<uint8_t> file = SavePNG(img);
    WriteAndCheck("kept_chunks", file);
    EXPECT_EQ(Types(file), (std::vector<std::string>{"IHDR", "quVR", "IDAT", "tIME", "IEND"}));
    EXPECT_EQ(RGBOf(LoadPNG(file)), RGBOf(img));
}

TEST(PngRoundTrip, ChunksThatDescribeOtherSamplesAreDropped) {
    // A 16-bit gray image with sBIT, bKGD and tRNS is written as 8-bit RGB:
    // those chunks no longer fit. An 8-bit RGB image keeps its sBIT.
    std::vector<uint8_t> raw = {0, 0x12, 0x34, 0xAB, 0xCD};
    const auto gray = BuildPNG(Header(2, 1, 16, 0), {Chunk("sBIT", {12}), Chunk("bKGD", {0, 5}), Chunk("tRNS", {0, 7})}, raw);
    TPNGImage img = LoadPNG(gray);
    EXPECT_FALSE(img.Transparent);
    std::vector<uint8_t> file = SavePNG(img);
    WriteAndCheck("dropped_sample_chunks", file);
    EXPECT_EQ(Types(file), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));

    raw = {0, 1, 2, 3};
    const auto rgb = BuildPNG(Header(1, 1, 8, 2), {Chunk("sBIT", {8, 8, 8})}, raw);
    file = SavePNG(LoadPNG(rgb));
    WriteAndCheck("kept_sbit", file);
    EXPECT_EQ(Types(file), (std::vector<std::string>{"IHDR", "sBIT", "IDAT", "IEND"}));
}

TEST(PngRoundTrip, Transparency) {
    // RGB: the colour as the pixels show it (the high byte at 16 bits).
    TPNGImage rgb = LoadPNG(ReadBytes(DataDir() + "/valid/trns_t2d16.png"));
    EXPECT_TRUE(rgb.Transparent);
    EXPECT_EQ(rgb.TransparentColor(), platform::RGB(0x12, 0x56, 0x9A));
    rgb = LoadPNG(ReadBytes(DataDir() + "/valid/trns_t2.png"));
    EXPECT_TRUE(rgb.Transparent);
    EXPECT_EQ(rgb.TransparentColor(), platform::RGB(10, 20, 30));
    // Saved again: the colour comes back.
    rgb.SetTransparentColor(platform::RGB(1, 2, 3));
    const std::vector<uint8_t> file = SavePNG(rgb);
    WriteAndCheck("transparent_rgb", file);
    EXPECT_EQ(LoadPNG(file).TransparentColor(), platform::RGB(1, 2, 3));
    rgb.Transparent = false;
    EXPECT_EQ(Types(SavePNG(rgb)), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));

    // Palette and gray images load opaque and keep their chunk; asking the
    // chunk for a colour is refused.
    for (const char* name : {"trns_t3", "trns_t0"}) {
        SCOPED_TRACE(name);
        TPNGImage img = LoadPNG(ReadBytes(DataDir() + "/valid/" + name + ".png"));
        EXPECT_FALSE(img.Transparent);
        auto* trns = static_cast<TChunkTRNS*>(img.Chunks().FirstOfClass(&TChunkTRNS::Class()));
        ASSERT_NE(trns, nullptr);
        try {
            (void)trns->TransparentColor();
            ADD_FAILURE();
        } catch (const EPNGImageException& e) {
            EXPECT_EQ(e.MessageId(), pngNotRGBForTransparency);
        }
    }
    // A tRNS of the wrong length is ignored.
    const auto odd = BuildPNG(Header(1, 1, 8, 2), {Chunk("tRNS", {0, 1, 0, 2})}, {0, 1, 2, 3});
    EXPECT_FALSE(LoadPNG(odd).Transparent);
}

TEST(PngRoundTrip, Gamma) {
    // Pixels loaded through gamma come back the same after a save.
    const TPNGImage img = LoadPNG(ReadBytes(DataDir() + "/valid/gamma100000_rgb.png"));
    auto* gama = static_cast<TChunkGAMA*>(img.Chunks().FirstOfClass(&TChunkGAMA::Class()));
    ASSERT_NE(gama, nullptr);
    ASSERT_TRUE(gama->HasTables());
    std::vector<uint8_t> file = SavePNG(img);
    WriteAndCheck("gamma_again", file);
    EXPECT_EQ(RGBOf(LoadPNG(file)), RGBOf(img));

    // Every shown value has a file value, the nearest one: a colour drawn on
    // the image does not turn black.
    for (int v = 0; v < 256; ++v) {
        const int back = gama->Forward()[gama->Inverse()[v]];
        for (int i = 0; i < 256; ++i) ASSERT_LE(std::abs(back - v), std::abs(gama->Forward()[i] - v)) << v;
    }
    TPNGImage drawn(img);
    drawn.ScanLine(0)[0] = 0xFF0F0F0Fu;  // 15 is no forward value: 0 and 21 are
    const uint32_t got = LoadPNG(SavePNG(drawn)).ScanLine(0)[0] & 0xFF;
    EXPECT_EQ(got, gama->Forward()[gama->Inverse()[15]]);
    EXPECT_GT(got, 0u);

    // Values that cannot be a gamma are ignored.
    const std::vector<uint8_t> raw = {0, 100, 100, 100};
    const auto plain = RGBOf(LoadPNG(BuildPNG(Header(1, 1, 8, 2), {}, raw)));
    for (const std::vector<uint8_t>& g : {std::vector<uint8_t>{0, 0, 0, 0}, std::vector<uint8_t>{0x80, 0, 0, 0},
                                          std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}, std::vector<uint8_t>{0, 1, 0x86}}) {
        const TPNGImage gi = LoadPNG(BuildPNG(Header(1, 1, 8, 2), {Chunk("gAMA", g)}, raw));
        EXPECT_EQ(RGBOf(gi), plain);
    }
    // A gAMA made here holds 100000.
    TChunkList list(nullptr);
    auto* made = static_cast<TChunkGAMA*>(list.AddNew(&TChunkGAMA::Class()));
    EXPECT_EQ(made->TypeName(), "gAMA");
    EXPECT_EQ(made->Value(), 100000u);
}

TEST(PngRoundTrip, AnEmptyImageWritesNothing) {
    TPNGImage img;
    platform::TMemoryStream ms;
    EXPECT_THROW(img.SaveToStream(ms), platform::EInvalidGraphicOperation);
    EXPECT_EQ(ms.Size(), 0);
    // An image whose chunks were all removed still writes IHDR, IDAT and IEND.
    img.SetSize(3, 2);
    img.Chunks().Clear();
    const auto file = SavePNG(img);
    WriteAndCheck("from_no_chunks", file);
    EXPECT_EQ(Types(file), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
}

TEST(PngRoundTrip, CopiesAreWholeAndIndependent) {
    TPNGImage img = LoadPNG(ReadBytes(DataDir() + "/valid/chunks_text_time_private.png"));
    img.SetFilters(pfPaeth);
    std::unique_ptr<platform::TGraphic> clone = img.Clone();
    auto* copy = dynamic_cast<TPNGImage*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ClassName(), "TPNGImage");
    EXPECT_EQ(copy->Filters(), img.Filters());
    EXPECT_EQ(copy->Chunks().Count(), img.Chunks().Count());
    for (int i = 0; i < img.Chunks().Count(); ++i) {
        EXPECT_EQ(copy->Chunks().Item(i)->TypeName(), img.Chunks().Item(i)->TypeName());
        EXPECT_EQ(copy->Chunks().Item(i)->Data().Bytes(), img.Chunks().Item(i)->Data().Bytes());
        EXPECT_EQ(copy->Chunks().Item(i)->Owner(), &copy->Chunks());
    }
    EXPECT_EQ(RGBOf(*copy), RGBOf(img));
    copy->ScanLine(0)[0] = 0xFF000000u;
    EXPECT_NE(RGBOf(*copy), RGBOf(img));
    EXPECT_EQ(SavePNG(img), SavePNG(TPNGImage(img)));
}

TEST(PngRoundTrip, ChunkListOperationsAndTheirErrors) {
    TPNGImage img;
    TChunkList& list = img.Chunks();
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Item(0)->TypeName(), "IHDR");
    EXPECT_EQ(list.Item(1)->TypeName(), "IDAT");
    EXPECT_EQ(list.Item(2)->TypeName(), "IEND");
    auto* ihdr = static_cast<TChunkIHDR*>(list.Item(0));
    EXPECT_EQ(ihdr->BitDepth(), 2);
    EXPECT_EQ(ihdr->ColorType(), 3);
    ihdr->SetHeight(2);
    ihdr->SetWidth(5);
    EXPECT_EQ(img.Width(), 5);
    EXPECT_EQ(img.Height(), 2);

    TChunk* text = list.AddNew(&TChunkTEXT::Class());
    EXPECT_EQ(text->TypeName(), "tEXt");
    EXPECT_EQ(text->DataSize(), 2);
    EXPECT_EQ(text->Index(), 3);
    list.Move(text, 1);
    EXPECT_EQ(list.IndexOf(text), 1);
    EXPECT_EQ(list.IndexOfClass(&TChunkIDAT::Class()), 2);
    EXPECT_EQ(list.IndexOfClass(&TChunkPLTE::Class()), -1);
    EXPECT_EQ(text->IHDR(), ihdr);
    EXPECT_EQ(text->Image(), &img);

    TChunk outsider(nullptr);
    const auto idOf = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const EPNGImageException& e) {
            return e.MessageId();
        }
        return 0;
    };
    EXPECT_EQ(idOf([&] { list.Item(4); }), pngChunkIndexOutOfRange);
    EXPECT_EQ(idOf([&] { list.Item(-1); }), pngChunkIndexOutOfRange);
    EXPECT_EQ(idOf([&] { list.Move(text, 4); }), pngChunkIndexOutOfRange);
    EXPECT_EQ(idOf([&] { list.Move(&outsider, 0); }), pngChunkNotInList);
    EXPECT_EQ(idOf([&] { list.Remove(&outsider); }), pngChunkNotInList);
    EXPECT_EQ(idOf([&] { ChunkClasses().Item(ChunkClasses().Count()); }), pngChunkClassIndexOutOfRange);
    EXPECT_EQ(ChunkClasses().IndexOfType({'t', 'I', 'M', 'E'}), -1);
    EXPECT_EQ(ChunkClasses().Item(ChunkClasses().IndexOfType({'P', 'L', 'T', 'E'})).second, &TChunkPLTE::Class());
    list.Remove(text);
    EXPECT_EQ(list.Count(), 3);
}

TEST(PngRoundTrip, ProgressAndAncillaryLimits) {
    std::vector<int> seen;
    TPNGImage img;
    img.OnProgress = [&](TPNGImage&, int percent) { seen.push_back(percent); };
    platform::TMemoryStream ms(ReadBytes(DataDir() + "/valid/t2d8i0_33x17.png"));
    img.LoadFromStream(ms);
    ASSERT_EQ(seen.size(), 17u);
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 16 * 100 / 17);
    seen.clear();
    platform::TMemoryStream ms2(ReadBytes(DataDir() + "/valid/t2d8i1_33x17.png"));
    img.LoadFromStream(ms2);
    EXPECT_EQ(seen, (std::vector<int>{0, 16, 33, 50, 66, 83, 100}));

    // Past 1000 kept ancillary chunks the rest are checked and dropped.
    std::vector<std::vector<uint8_t>> many(1005, Chunk("quVr", {1, 2, 3}));
    const TPNGImage kept = LoadPNG(BuildPNG(Header(1, 1, 8, 0), many, {0, 9}));
    EXPECT_EQ(kept.Chunks().Count(), 1000 + 3);
    many.back().back() ^= 1;  // a bad CRC is still found
    EXPECT_THROW(LoadPNG(BuildPNG(Header(1, 1, 8, 0), many, {0, 9})), EPNGImageException);
}

// Gray and palette images are held at 8 bits; drawn on a canvas or saved
// they show the colours of the file, and loading over a picture of another
// format or size replaces it whole.
TEST(PngRoundTrip, EightBitImagesDrawAndSaveTheirColours) {
    for (const char* name : {"t0d8i0_33x17", "t3d8i0_33x17", "t0d1i1_33x17", "t3d2i0_33x17", "t0d4i1_3x7",
                             "gamma100000_gray2", "palette_short"}) {
        SCOPED_TRACE(name);
        const fs::path path = DataDir() + "/valid/" + name + ".png";
        const Expected want = ReadExpected(path);
        const TPNGImage img = LoadPNG(ReadBytes(path));
        ASSERT_EQ(img.PixelFormat(), platform::TPixelFormat::pf8bit);
        EXPECT_EQ(RGBOf(img), want.rgb);

        platform::TBitmap canvas(want.width + 2, want.height + 1);
        canvas.Canvas().Draw(2, 1, img);
        std::vector<uint8_t> drawn;
        for (int y = 1; y < canvas.Height(); ++y)
            for (int x = 2; x < canvas.Width(); ++x) {
                const uint32_t p = std::as_const(canvas).ScanLine(y)[x];
                drawn.insert(drawn.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
            }
        EXPECT_EQ(drawn, want.rgb);
        EXPECT_EQ(img.PixelFormat(), platform::TPixelFormat::pf8bit);

        const std::vector<uint8_t> file = SavePNG(img);
        WriteAndCheck(std::string("eight_bit_") + name, file);
        const TPNGImage back = LoadPNG(file);
        EXPECT_EQ(back.PixelFormat(), platform::TPixelFormat::pf24bit);  // written as 8-bit RGB
        EXPECT_EQ(RGBOf(back), want.rgb);
    }

    TPNGImage img;
    for (const char* name : {"t0d8i0_33x17", "t2d8i0_33x17", "t3d8i0_33x17", "t3d4i0_3x7", "t2d8i1_3x7", "t0d2i0_3x7"}) {
        SCOPED_TRACE(name);
        const fs::path path = DataDir() + "/valid/" + name + ".png";
        platform::TMemoryStream ms(ReadBytes(path));
        img.LoadFromStream(ms);
        EXPECT_EQ(RGBOf(img), ReadExpected(path).rgb);
    }
}
