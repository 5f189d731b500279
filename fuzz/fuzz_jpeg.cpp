// JPEG files: the libjpeg-based reader over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/rtl/UserHooks.h"
#include "platform/gfx/Jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::TSilentUserHook hook;
    // The comma yields true after installing the hook, once per process; the hook is static so its
    // address stays valid.
    static bool installed = (platform::SetUserHook(&hook), true);
    (void)installed;
    // Platform exceptions count as rejected input; any other type escapes and ends the run.
    try {
        platform::TMemoryStream ms(std::vector<uint8_t>(data, data + size));
        platform::TJPEGImage jpg;
        jpg.LoadFromStream(ms);
        (void)jpg.Width();
    } catch (const platform::Exception&) {
    }
    return 0;
}
