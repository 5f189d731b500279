// Bitmap files: the BMP reader (and the icon reader, which shares its DIB
// decoder) over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/rtl/UserHooks.h"
#include "platform/gfx/Graphics.h"

// Feeds the same bytes to the bitmap reader and then to the icon reader. A platform::Exception
// counts as a normal refusal; anything else escapes and stops the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::TSilentUserHook hook;
    static bool installed = (platform::SetUserHook(&hook), true);
    (void)installed;
    const std::vector<uint8_t> bytes(data, data + size);
    try {
        platform::TMemoryStream ms(bytes);
        platform::TBitmap bmp;
        bmp.LoadFromStream(ms);
        // The product is taken in 64 bits so that large dimensions cannot overflow, and only
        // images up to 1048576 pixels are drawn on and saved.
        if (!bmp.Empty() && int64_t{bmp.Width()} * bmp.Height() <= (int64_t{1} << 20)) {
            (void)bmp.Canvas().Pixels(bmp.Width() - 1, bmp.Height() - 1);
            platform::TMemoryStream out;
            bmp.SaveToStream(out);
        }
    } catch (const platform::Exception&) {
    }
    // A block of its own, so the icon reader runs even when the bitmap reader threw.
    try {
        platform::TMemoryStream ms(bytes);
        platform::TIcon icon;
        icon.LoadFromStream(ms);
    } catch (const platform::Exception&) {
    }
    return 0;
}
