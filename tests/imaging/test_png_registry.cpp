// After the start-up registration PNG is a picture format like the
// platform's own: by extension, by class name, in the open dialog's filter,
// and in documents (RTF \pngblip pictures).
#include <fstream>
#include <sstream>

#include "PngTestSupport.h"
#include "platform/rtl/SysUtils.h"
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
