// After the start-up registration PNG is a picture format like the
// platform's own: by extension, by class name, in the open dialog's filter,
// and in documents (RTF \pngblip pictures).
#include <cctype>
#include <fstream>
#include <sstream>

#include "PngTestSupport.h"
#include "platform/rtl/SysUtils.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVRTF.h"

using namespace imaging;
using namespace pngtest;

namespace {

class Registered : public ::testing::Test {
protected:
    void SetUp() override { RegisterPNGImage(); }
    void TearDown() override { UnregisterPNGImage(); }
};

}  // namespace

TEST_F(Registered, PicturesLoadByExtensionAndClassName) {
    // Registering twice registers once; one undo leaves it registered.
    RegisterPNGImage();
    UnregisterPNGImage();
    EXPECT_EQ(platform::TPicture::ClassNameForExtension("png"), "TPNGImage");
    EXPECT_EQ(platform::TPicture::ExtensionForClass("TPNGImage"), "png");
    EXPECT_NE(platform::TPicture::GraphicFilter().find("|Portable Network Graphics (*.png)|*.png"), std::string::npos);

    const fs::path upper = WrittenDir() / "PICTURE.PNG";
    fs::copy_file(DataDir() + "/valid/t3d8i1_33x17.png", upper, fs::copy_options::overwrite_existing);
    platform::TPicture pic;
    pic.LoadFromFile(upper.string());
    ASSERT_NE(dynamic_cast<TPNGImage*>(pic.Graphic()), nullptr);
    EXPECT_EQ(pic.Width(), 33);
    EXPECT_EQ(pic.Height(), 17);
    // The picture saves as PNG again.
    const fs::path again = WrittenDir() / "picture_again.png";
    pic.SaveToFile(again.string());
    WriteAndCheck("picture_again", ReadBytes(again));

    // A document stream names the class.
    platform::TMemoryStream ms(ReadBytes(DataDir() + "/valid/t0d16i0_33x17.png"));
    pic.LoadFromStream("TPNGImage", ms);
    EXPECT_EQ(pic.Graphic()->ClassName(), "TPNGImage");
    // A bad PNG is refused as any bad picture is.
    platform::TMemoryStream bad(ReadBytes(DataDir() + "/broken/zlib_data_error.png"));
    EXPECT_THROW(pic.LoadFromStream("TPNGImage", bad), platform::EInvalidGraphic);
}

TEST(PngRegistry, UnregisteringTakesTheFormatAway) {
    RegisterPNGImage();
    UnregisterPNGImage();
    EXPECT_EQ(platform::TPicture::ClassNameForExtension("png"), "");
    EXPECT_EQ(platform::TPicture::GraphicFilter().find("Portable Network Graphics"), std::string::npos);
}

// The \pngblip pictures of three word processors' files become 24 x 16 PNG
// images; LibreOffice's metafile fallback is no longer needed.
TEST_F(Registered, RtfPngPicturesBecomePNGImages) {
    for (const char* name : {"lo_doc", "pandoc_doc", "abi_doc"}) {
        SCOPED_TRACE(name);
        std::ifstream f(std::string(QUORVA_TEST_DATA) + "/rtf/" + name + ".rtf", std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        const std::string rtf = ss.str();
        ASSERT_FALSE(rtf.empty());
        richtext::TDVRTFReader reader;
        int png = 0, bitmaps = 0;
        reader.OnNewPicture = [&](richtext::TDVRTFReader&, richtext::TDVRTFPicture*,
                                  std::unique_ptr<platform::TGraphic>& g, richtext::TDVRTFPosition, const std::string&,
                                  bool& inserted) {
            inserted = g != nullptr;
            if (!g) return;
            if (g->ClassName() == "TPNGImage" && g->Width() == 24 && g->Height() == 16) ++png;
            if (g->ClassName() == "TBitmap") ++bitmaps;
        };
        platform::TMemoryStream ms(std::vector<uint8_t>(rtf.begin(), rtf.end()));
        EXPECT_EQ(reader.ReadFromStream(ms), richtext::rtf_err_OK);
        EXPECT_EQ(png, 1);
        EXPECT_EQ(bitmaps, 0);
    }
}

// A bitmap is written as a PNG picture only when asked and a PNG class is
// set up; the picture's data then decodes to the bitmap's pixels.
TEST_F(Registered, BitmapsAreWrittenAsPNGWhenAsked) {
    platform::TBitmap bmp(30, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            bmp.Canvas().SetPixel(x, y, static_cast<platform::TColor>((x * 8) | ((y * 12) << 8) | (0x40 << 16)));
    struct KeepClass {
        std::string saved = richtext::DVPNGGraphicClass;
        ~KeepClass() { richtext::DVPNGGraphicClass = saved; }
    } keep;
    const struct {
        const char* pngClass;
        uint32_t options;
        bool png;
    } cases[] = {
        {"TPNGImage", richtext::dvrtfPNGInsteadOfBitmap, true},
        {"TPNGImage", 0, false},
        {"", richtext::dvrtfPNGInsteadOfBitmap, false},
        {"TNoSuchImage", richtext::dvrtfPNGInsteadOfBitmap, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "class \"" << c.pngClass << "\", options " << c.options);
        richtext::DVPNGGraphicClass = c.pngClass;
        platform::TMemoryStream ms;
        richtext::WritePictureRTF(ms, &bmp, 0, 0, nullptr, c.options, 15.0);
        const std::string rtf = ms.AsString();
        if (!c.png) {
            EXPECT_EQ(rtf.rfind("{\\pict\\dibitmap0", 0), 0u) << rtf.substr(0, 40);
            continue;
        }
        const std::string head = "{\\pict\\pngblip\\picw30\\pich20 ";
        ASSERT_EQ(rtf.rfind(head, 0), 0u) << rtf.substr(0, 40);
        std::vector<uint8_t> bytes;
        for (size_t i = head.size(); i + 1 < rtf.size() && rtf[i] != '}'; ++i) {
            if (!std::isxdigit(static_cast<unsigned char>(rtf[i]))) continue;
            bytes.push_back(static_cast<uint8_t>(std::stoi(rtf.substr(i, 2), nullptr, 16)));
            ++i;
        }
        const TPNGImage png = LoadPNG(bytes);
        EXPECT_EQ(RGBOf(png), RGBOf(bmp));
    }
}
