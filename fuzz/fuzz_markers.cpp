// Marker lists from outside data: the first byte picks the form (binary with
// or without its size field, or hexadecimal text), the rest is the data.
// What was read is numbered against a small style sheet, saved again and
// read back, which must give the same records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/rtl/Classes.h"
#include "platform/rtl/UserHooks.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVStyle.h"

using namespace richtext;

namespace {

TDVStyle& Style() {
    static TDVStyle style;
    static const bool filled = [](TDVStyle* s) {
        for (int l = 0; l < 3; ++l) {
            TDVListInfo& list = s->ListStyles().Add();
            for (int v = 0; v < 3; ++v) {
                TDVListLevel& level = list.Levels.Add();
                level.ListType = static_cast<TDVListType>((l * 3 + v) % 10);
                level.FormatString = v == 0 ? "%0:s." : "%0:s.%1:s.%2:s%s%%%9:s";
                level.Options = v == 1 ? dvloLevelReset : dvloLegalStyleNumbering;
            }
        }
        return true;
    }(&style);
    (void)filled;
    return style;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::TSilentUserHook hook;
    static bool installed = (platform::SetUserHook(&hook), true);
    (void)installed;
    if (size == 0) return 0;
    const uint8_t mode = data[0] % 3;
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);

    TDVMarkerList list;
    bool ok = false;
    if (mode == 2) {
        ok = list.LoadFromHex(body, &Style());
    } else {
        platform::TMemoryStream ms;
        if (!body.empty()) ms.WriteBuffer(body.data(), static_cast<int64_t>(body.size()));
        ms.SetPosition(0);
        ok = list.LoadBinary(ms, &Style(), mode == 1);
    }
    if (!ok) {
        if (list.Count() != 0) std::abort();
        return 0;
    }
    list.RecalcCounters(0, Style());
    if (list.Count() > 0) list.RecalcCounters(list.Count() - 1, Style());

    platform::TMemoryStream out;
    list.SaveBinary(out, true);
    out.SetPosition(0);
    TDVMarkerList back;
    if (!back.LoadBinary(out, &Style(), true) || back.Count() != list.Count()) std::abort();
    for (int i = 0; i < list.Count(); ++i) {
        const TDVMarkerItemInfo* a = list[i];
        const TDVMarkerItemInfo* b = back[i];
        if (a->ListNo != b->ListNo || a->Level != b->Level || a->Reset != b->Reset ||
            a->StartFrom != b->StartFrom || a->Counter != b->Counter)
            std::abort();
    }
    return 0;
}
