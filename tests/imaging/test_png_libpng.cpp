// The valid set against libpng's own reading of it (16 bits to 8 by the high
// byte, palette and gray expanded to RGB, alpha stripped, no gamma), for the
// files without a gAMA chunk.
#ifdef QUORVA_HAVE_LIBPNG
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "PngTestSupport.h"

using namespace imaging;
using namespace pngtest;

namespace {

struct Source {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

void ReadData(png_structp png, png_bytep out, png_size_t n) {
    auto* s = static_cast<Source*>(png_get_io_ptr(png));
    if (s->at + n > s->bytes->size()) png_error(png, "read past the end");
    std::memcpy(out, s->bytes->data() + s->at, n);
    s->at += n;
}

void Quiet(png_structp, png_const_charp) {}

// R, G, B rows as libpng gives them; false when libpng refuses the file.
bool DecodeWithLibpng(const std::vector<uint8_t>& bytes, int& w, int& h, std::vector<uint8_t>& rgb) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, Quiet);
    png_infop info = png_create_info_struct(png);
    Source src{&bytes, 0};
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &src, ReadData);
    png_read_info(png, info);
    w = static_cast<int>(png_get_image_width(png, info));
    h = static_cast<int>(png_get_image_height(png, info));
    png_set_strip_16(png);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_strip_alpha(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    rgb.assign(static_cast<size_t>(w) * h * 3, 0);
    for (int y = 0; y < h; ++y) rows.push_back(rgb.data() + static_cast<size_t>(y) * w * 3);
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

TEST(PngLibpng, PixelsAgreeWithLibpng) {
    int compared = 0;
    for (const fs::path& path : Files(DataDir() + "/valid", ".png")) {
        SCOPED_TRACE(path.filename().string());
        const std::vector<uint8_t> bytes = ReadBytes(path);
        const TPNGImage ours = LoadPNG(bytes);
        if (ours.Chunks().FirstOfClass(&TChunkGAMA::Class())) continue;
        int w = 0, h = 0;
        std::vector<uint8_t> theirs;
        if (!DecodeWithLibpng(bytes, w, h, theirs)) {
            // libpng refuses only indices past a short palette.
            EXPECT_EQ(path.stem(), "palette_short");
            continue;
        }
        ASSERT_EQ(ours.Width(), w);
        ASSERT_EQ(ours.Height(), h);
        EXPECT_EQ(RGBOf(ours), theirs);
        ++compared;
    }
    EXPECT_GT(compared, 90);
}

// What we write, libpng reads back as the same pixels.
TEST(PngLibpng, LibpngReadsWhatWeWrite) {
    for (const char* name : {"t6d16i1_33x17", "t3d4i0_33x17", "trns_t2", "chunks_text_time_private"}) {
        SCOPED_TRACE(name);
        const TPNGImage img = LoadPNG(ReadBytes(DataDir() + "/valid/" + name + ".png"));
        const std::vector<uint8_t> file = SavePNG(img);
        int w = 0, h = 0;
        std::vector<uint8_t> theirs;
        ASSERT_TRUE(DecodeWithLibpng(file, w, h, theirs));
        EXPECT_EQ(theirs, RGBOf(img));
    }
}
#endif
