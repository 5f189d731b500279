// PNG files: the loader over arbitrary bytes; whatever loads is saved,
// loaded again and must show the same pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "imaging/PngImage1.h"
#include "platform/rtl/UserHooks.h"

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
    for (int y = 0; y < img.Height(); ++y) {
        const uint32_t* a = img.ScanLine(y);
        const uint32_t* b = again.ScanLine(y);
        for (int x = 0; x < img.Width(); ++x)
            if (a[x] != b[x]) std::abort();
    }
    return 0;
}
