// Bitmap files: the BMP reader (and the icon reader, which shares its DIB
// decoder) over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/gfx/Graphics.h"

namespace {

class SilentHook : public platform::TUserHook {
public:
    void ShowMessage(const std::string&) override {}
    platform::TModalResult Ask(const std::string&, platform::TMsgDlgType,
                               const std::vector<platform::TModalResult>&) override {
        return platform::TModalResult::mrCancel;
    }
    std::optional<std::string> ChooseFile(const platform::TFileDialogRequest&) override { return std::nullopt; }
    [[noreturn]] void Halt(int) override { std::abort(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SilentHook hook;
    static bool installed = (platform::SetUserHook(&hook), true);
    (void)installed;
    const std::vector<uint8_t> bytes(data, data + size);
    try {
        platform::TMemoryStream ms(bytes);
        platform::TBitmap bmp;
        bmp.LoadFromStream(ms);
        if (!bmp.Empty() && int64_t{bmp.Width()} * bmp.Height() <= (int64_t{1} << 20)) {
            (void)bmp.Canvas().Pixels(bmp.Width() - 1, bmp.Height() - 1);
            platform::TMemoryStream out;
            bmp.SaveToStream(out);
        }
    } catch (const platform::Exception&) {
    }
    try {
        platform::TMemoryStream ms(bytes);
        platform::TIcon icon;
        icon.LoadFromStream(ms);
    } catch (const platform::Exception&) {
    }
    return 0;
}
