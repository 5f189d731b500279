// PNG files: the loader over arbitrary bytes; whatever loads is saved,
// loaded again and must show the same pixels. 8-bit images (gray and
// palette) are read through their colour table, left at 8 bits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "imaging/PngImage1.h"
#include "platform/rtl/UserHooks.h"

namespace {

// The colour (0xRRGGBB) of every pixel of row y.
void Row(const platform::TBitmap& bmp, int y, std::vector<uint32_t>& out) {
    out.resize(static_cast<size_t>(bmp.Width()));
    if (bmp.PixelFormat() == platform::TPixelFormat::pf8bit) {
        std::vector<uint32_t> table = bmp.ColorTable();
        table.resize(256, 0);
        const uint8_t* line = bmp.ScanLine8(y);
        for (size_t x = 0; x < out.size(); ++x) out[x] = table[line[x]] & 0xFFFFFFu;
    } else {
        const uint32_t* line = bmp.ScanLine(y);
        for (size_t x = 0; x < out.size(); ++x) out[x] = line[x] & 0xFFFFFFu;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::TSilentUserHook hook;
    static bool installed = (platform::SetUserHook(&hook), true);
    (void)installed;
    imaging::TPNGImage img;
    try {
        platform::TMemoryStream ms(std::vector<uint8_t>(data, data + size));
        img.LoadFromStream(ms);
    } catch (const platform::EInvalidGraphic&) {
        return 0;
    }
    platform::TMemoryStream saved;
    img.SaveToStream(saved);
    saved.SetPosition(0);
    imaging::TPNGImage again;
    again.LoadFromStream(saved);
    if (again.Width() != img.Width() || again.Height() != img.Height()) std::abort();
    const imaging::TPNGImage& shown = img;
    std::vector<uint32_t> a, b;
    for (int y = 0; y < img.Height(); ++y) {
        Row(shown, y, a);
        Row(again, y, b);
        if (a != b) std::abort();
    }
    return 0;
}
