// The ".cif" reader: base64, the length field and the block decipher, then
// the header of the deciphered text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "client/UAES.h"
#include "client/UArchivo.h"
#include "client/UPreguntas.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/UserHooks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::TSilentUserHook hook;
    static bool installed = (platform::SetUserHook(&hook), true);
    (void)installed;

    std::string text(reinterpret_cast<const char*>(data), size);
    std::optional<std::string> plain = quorva::DecryptString(text, quorva::kKeyText);
    if (!plain) return 0;
    // What deciphers must encipher back to a text that deciphers the same.
    std::optional<std::string> again = quorva::DecryptString(quorva::EncryptString(*plain, quorva::kKeyText),
                                                             quorva::kKeyText);
    if (!again || *again != *plain) __builtin_trap();

    std::vector<std::string> lines = platform::SplitLines(*plain);
    std::vector<quorva::TDescriptiveQuestion> questions;
    quorva::ReadHeaderQuestions(lines, questions);
    return 0;
}
