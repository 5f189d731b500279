// Pictures: the registry of graphic classes, loading by extension, icons and
// metafiles.
#include <gtest/gtest.h>

#include "platform/gfx/Jpeg.h"
#include "platform/rtl/Bytes.h"
#include "TempPath.h"

using namespace platform;

namespace {

using Bytes = std::vector<uint8_t>;

// The icon and metafile fields built below are stored low byte first.
void Put16(Bytes& b, uint32_t v) { PutLE16(b, v); }
void Put32(Bytes& b, uint32_t v) { PutLE32(b, v); }

void WriteFile(const std::string& path, const Bytes& bytes) {
    TMemoryStream ms(bytes);
    ms.SaveToFile(path);
}

// A graphic class as a later module registers one.
class TFakeGraphic : public TGraphic {
public:
    // Has to equal the class name given to RegisterFileFormat, since the test compares the two.
    std::string ClassName() const override { return "TFakeGraphic"; }
    // The width is the number of bytes loaded, so a test can tell from it that the file's content
    // arrived.
    int Width() const override { return static_cast<int>(bytes.size()); }
    int Height() const override { return 1; }
    void LoadFromStream(TStream& s) override {
        // Takes whatever is left from the current position, not the whole stream.
        bytes.resize(static_cast<size_t>(s.Remaining()));
        s.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
    void SaveToStream(TStream& s) const override { s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size())); }
    void Draw(TCanvas&, const TRect&) const override {}
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TFakeGraphic>(*this); }
    Bytes bytes;
};

}  // namespace

TEST(Picture, RegistryLooksUpBothWays) {
    struct Case {
        const char* ext;
        // An empty class name marks an extension that nobody registered. The lookup must then
        // answer an empty string and the factory a null pointer, which the loop turns into an
        // empty string for the comparison.
        const char* cls;
    } cases[] = {{"bmp", "TBitmap"}, {".BMP", "TBitmap"}, {"ico", "TIcon"},      {"wmf", "TMetafile"},
                 {"emf", "TMetafile"}, {"jpg", "TJPEGImage"}, {"JPEG", "TJPEGImage"}, {"xyz", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        EXPECT_EQ(TPicture::ClassNameForExtension(c.ext), c.cls);
        auto g = TPicture::CreateGraphicForExtension(c.ext);
        EXPECT_EQ(g ? g->ClassName() : std::string(), c.cls);
    }
    for (const char* cls : {"TBitmap", "TIcon", "TMetafile", "TJPEGImage"}) {
        auto g = TPicture::CreateGraphic(cls);
        ASSERT_TRUE(g) << cls;
        EXPECT_EQ(g->ClassName(), cls);
    }
    EXPECT_EQ(TPicture::CreateGraphic("TNothing"), nullptr);
    // Both jpg and jpeg lead to this class, but the way back gives a single extension.
    EXPECT_EQ(TPicture::ExtensionForClass("TJPEGImage"), "jpg");
    EXPECT_EQ(TPicture::ExtensionForClass("TNothing"), "");
    const std::string filter = TPicture::GraphicFilter();
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(filter.rfind("All (*.bmp;", 0), 0u) << filter;
    EXPECT_NE(filter.find("|Bitmaps (*.bmp)|*.bmp"), std::string::npos) << filter;

    // The registry is reached through static calls and outlives this test, which is why the
    // extension is taken out again below.
    TPicture::RegisterFileFormat("fak", "Fake pictures", "TFakeGraphic", [] { return std::make_unique<TFakeGraphic>(); });
    EXPECT_EQ(TPicture::ClassNameForExtension("FAK"), "TFakeGraphic");
    EXPECT_EQ(TPicture::ExtensionForClass("TFakeGraphic"), "fak");
    const std::string path = testsupport::TempPath("gfx_picture.fak");
    WriteFile(path, {1, 2, 3});
    TPicture pic;
    pic.LoadFromFile(path);
    EXPECT_EQ(pic.Graphic()->ClassName(), "TFakeGraphic");
    EXPECT_EQ(pic.Width(), 3);
    TPicture::UnregisterFileFormat("fak");
    EXPECT_EQ(TPicture::ClassNameForExtension("fak"), "");
    EXPECT_TRUE(TPicture::CreateGraphic("TFakeGraphic"));  // the class stays known by name
}

TEST(Picture, LoadsByExtensionAndKeepsItsGraphicOnFailure) {
    const std::string dir = testsupport::TempPath("");
    TBitmap bmp(6, 4);
    bmp.Canvas().SetPixel(0, 0, clRed);
    bmp.SaveToFile(dir + "gfx_pic.bmp");
    TJPEGImage jpg;
    jpg.Assign(bmp);
    // The upper-case extension is deliberate: loading this file below must find the JPEG class
    // regardless of case.
    jpg.SaveToFile(dir + "gfx_pic.JPG");

    TPicture pic;
    pic.LoadFromFile(dir + "gfx_pic.bmp");
    EXPECT_EQ(pic.Graphic()->ClassName(), "TBitmap");
    EXPECT_EQ(pic.Bitmap().Canvas().Pixels(0, 0), clRed);
    pic.LoadFromFile(dir + "gfx_pic.JPG");
    EXPECT_EQ(pic.Graphic()->ClassName(), "TJPEGImage");
    EXPECT_EQ(pic.Width(), 6);

    // Unknown extension, a file that is not what its name says, a missing file.
    WriteFile(dir + "gfx_bad.bmp", {'n', 'o', 't', ' ', 'a', ' ', 'b', 'm', 'p', '.', '.', '.', '.', '.'});
    try {
        // No such file exists either, so the expected message shows that the extension is checked
        // before the file is opened. Otherwise this would be an EFOpenError.
        pic.LoadFromFile(dir + "gfx_pic.xyz");
        FAIL();
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "Unknown picture file extension (.xyz)");
    }
    EXPECT_THROW(pic.LoadFromFile(dir + "gfx_bad.bmp"), EInvalidGraphic);
    EXPECT_THROW(pic.LoadFromFile(dir + "gfx_missing.bmp"), EFOpenError);
    // After three failures of different kinds, the picture still holds the JPEG loaded before
    // them.
    EXPECT_EQ(pic.Graphic()->ClassName(), "TJPEGImage");

    // Copies own their graphic; Bitmap() replaces any other kind with an empty bitmap.
    TPicture copy(pic);
    EXPECT_NE(copy.Graphic(), pic.Graphic());
    EXPECT_EQ(copy.Width(), 6);
    // Asking the copy for a bitmap discards its JPEG. That pic still has its own afterwards proves
    // the two shared nothing.
    TBitmap& b = copy.Bitmap();
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(pic.Graphic()->ClassName(), "TJPEGImage");

    TPicture empty;
    EXPECT_THROW(empty.SaveToFile(dir + "gfx_none.bmp"), EInvalidGraphicOperation);

    TMemoryStream ms;
    bmp.SaveToStream(ms);
    // Saving leaves the position at the end of the stream, so it must be rewound before reading.
    ms.SetPosition(0);
    // A stream has no file name to take an extension from, so the caller names the class.
    empty.LoadFromStream("TBitmap", ms);
    EXPECT_EQ(empty.Width(), 6);
    ms.SetPosition(0);
    EXPECT_THROW(empty.LoadFromStream("TNothing", ms), EInvalidGraphic);
}

TEST(Icon, ReadsTheFirstImageWithItsMask) {
    // One 2x2 24-bit image: red, blue / white, black; the top-right pixel masked out.
    Bytes dib;
    // A 40-byte bitmap header: its own size, width, height, planes and bits per pixel, then six
    // fields left at zero (12 + 4 + 24 bytes).
    Put32(dib, 40);
    Put32(dib, 2);
    Put32(dib, 4);  // twice the height: colour bits and mask
    Put16(dib, 1);
    Put16(dib, 24);
    for (int i = 0; i < 6; ++i) Put32(dib, 0);
    // Rows run from bottom to top with each pixel as blue, green, red. Two pixels take 6 bytes,
    // padded to 8 because rows end on a multiple of four.
    dib.insert(dib.end(), {255, 255, 255, 0, 0, 0, 0, 0});  // bottom row: white, black
    dib.insert(dib.end(), {0, 0, 255, 255, 0, 0, 0, 0});    // top row: red, blue
    // The mask has one bit per pixel, the highest bit leftmost, and rows also padded to four
    // bytes. 0x40 sets the second bit, which is x = 1 in the top row.
    dib.insert(dib.end(), {0, 0, 0, 0, 0x40, 0, 0, 0});     // mask rows: bottom clear, top right set
    Bytes ico;
    // The 6-byte directory header: reserved, type 1 for an icon, and one image.
    Put16(ico, 0);
    Put16(ico, 1);
    Put16(ico, 1);
    ico.insert(ico.end(), {2, 2, 0, 0});
    Put16(ico, 1);
    Put16(ico, 24);
    Put32(ico, static_cast<uint32_t>(dib.size()));
    // The image data follows the 6-byte header and this 16-byte entry, hence offset 22.
    Put32(ico, 22);
    ico.insert(ico.end(), dib.begin(), dib.end());

    TMemoryStream ms(ico);
    TIcon icon;
    icon.LoadFromStream(ms);
    EXPECT_EQ(icon.Width(), 2);
    EXPECT_EQ(icon.Height(), 2);
    TBitmap under(2, 2);
    // Lime does not occur in the icon, so a lime pixel after drawing can only be one that the mask
    // left alone.
    under.Canvas().Brush().Color = clLime;
    under.Canvas().FillRect(Rect(0, 0, 2, 2));
    under.Canvas().Draw(0, 0, icon);
    EXPECT_EQ(under.Canvas().Pixels(0, 0), clRed);
    EXPECT_EQ(under.Canvas().Pixels(1, 0), clLime);  // masked out
    EXPECT_EQ(under.Canvas().Pixels(0, 1), clWhite);
    EXPECT_EQ(under.Canvas().Pixels(1, 1), clBlack);
    TMemoryStream out;
    icon.SaveToStream(out);
    EXPECT_EQ(out.Bytes(), ico);

    Bytes outside = ico;
    // The offset field sits 12 bytes into the entry. Changing its low byte from 22 to 240 points
    // beyond the file, which has 22 + 40 + 16 + 8 = 86 bytes.
    outside[6 + 12] = 0xF0;  // image offset far past the end
    TMemoryStream bad(outside);
    EXPECT_THROW(icon.LoadFromStream(bad), EInvalidGraphic);
    // Ends before the image count, so not even the directory header is complete.
    TMemoryStream tiny(Bytes{0, 0, 1, 0});
    EXPECT_THROW(icon.LoadFromStream(tiny), EInvalidGraphic);
}

TEST(Metafile, KeepsBytesAndReadsTheSize) {
    Bytes wmf;
    // The 22-byte placeable header: key, handle, the box as left, top, right and bottom, units per
    // inch, a reserved field and a checksum.
    Put32(wmf, 0x9AC6CDD7u);
    Put16(wmf, 0);
    Put16(wmf, 0);
    Put16(wmf, 0);
    Put16(wmf, 1440);  // two inches at 720 units an inch
    Put16(wmf, 720);
    Put16(wmf, 720);
    Put32(wmf, 0);
    Put16(wmf, 0);
    wmf.insert(wmf.end(), {1, 0, 9, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    TMemoryStream ms(wmf);
    TMetafile mf;
    mf.LoadFromStream(ms);
    // Sizes are in pixels at 96 per inch: 1440 / 720 * 96 = 192 wide and 720 / 720 * 96 = 96 high.
    EXPECT_EQ(mf.Width(), 192);
    EXPECT_EQ(mf.Height(), 96);
    EXPECT_FALSE(mf.Enhanced());
    TMemoryStream out;
    mf.SaveToStream(out);
    EXPECT_EQ(out.Bytes(), wmf);

    Bytes emf(88, 0);
    // An enhanced metafile opens with a record of type 1 and carries the signature " EMF" at byte
    // 40. The frame's left and top stay 0, so right and bottom are its size.
    emf[0] = 1;
    emf[32] = 0xEC;  // frame right: 2540 hundredths of a millimetre = one inch
    emf[33] = 0x09;
    emf[36] = 0xF6;  // frame bottom: 1270
    emf[37] = 0x04;
    emf[40] = ' ';
    emf[41] = 'E';
    emf[42] = 'M';
    emf[43] = 'F';
    TMemoryStream es(emf);
    // Loads into the same object, so the type and both sizes must be replaced, not kept from the
    // first file.
    mf.LoadFromStream(es);
    EXPECT_TRUE(mf.Enhanced());
    EXPECT_EQ(mf.Width(), 96);
    // 0x04F6 is 1270, half an inch, and so 48 pixels.
    EXPECT_EQ(mf.Height(), 48);

    TMemoryStream junk(Bytes{'j', 'u', 'n', 'k'});
    EXPECT_THROW(mf.LoadFromStream(junk), EInvalidGraphic);
}
