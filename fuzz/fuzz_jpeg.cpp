// JPEG files: the libjpeg-based reader over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/gfx/Jpeg.h"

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
    try {
        platform::TMemoryStream ms(std::vector<uint8_t>(data, data + size));
        platform::TJPEGImage jpg;
        jpg.LoadFromStream(ms);
        (void)jpg.Width();
    } catch (const platform::Exception&) {
    }
    return 0;
}
