// Hostile bytes through every code page both ways, and the line-break search
// and display text over the UTF-16 that comes out.
#include "platform/rtl/CodePages.h"
#include "richtext/model/DVUni.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
constexpr unsigned kPages[] = {0, 1, 2, 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258,
                               932, 936, 949, 950, 1361, 850, 10000, 12345};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const unsigned page = kPages[data[0] % std::size(kPages)];
    const unsigned flags = data[1];
    const int pos = static_cast<int8_t>(data[2]);
    const std::string bytes(reinterpret_cast<const char*>(data + 3), size - 3);

    const std::string unicode = richtext::ConvertToUnicodeText(page, bytes);
    const std::string back = richtext::ConvertFromUnicodeText(page, unicode);
    if (!bytes.empty() && unicode.size() < 2) std::abort();

    // Raw bytes taken as UTF-16 (lone surrogates, marks without a base ...).
    const std::u16string wide = richtext::CopyBytesToWideString(bytes);
    if (auto r = platform::WideCharToMultiByte(page, flags << 4, wide)) {
        if (r->empty() != wide.empty()) std::abort();
    }
    if (auto r = platform::MultiByteToWideChar(page, flags & 5, bytes)) {
        if (r->empty() != bytes.empty()) std::abort();
        // At most one code unit per byte: nothing is made up, nothing read past the end.
        if (r->size() > bytes.size()) std::abort();
    }
    const int length = static_cast<int>(wide.size());
    if (const char16_t* p = richtext::FindUnicodeLineBreak(wide.data(), length, pos, flags & 1)) {
        if (p < wide.data() || p >= wide.data() + length) std::abort();
    }
    std::string shown;
    richtext::PrepareDisplayText(bytes, richtext::dvioUnicode, flags & 2, page, flags & 4, shown, flags & 8,
                                 flags & 16);
    richtext::PrepareDisplayText(bytes, 0, true, page, false, shown, false, false);
    if (shown.size() != bytes.size()) std::abort();
    std::string text = bytes;
    richtext::ItemTextDelete(text, pos, static_cast<int>(flags), flags & 8);
    richtext::ItemTextInsert(back, text, pos, flags & 8);
    (void)richtext::ItemTextCopy(text, pos, static_cast<int>(flags) - 100, flags & 8);
    return 0;
}
