// Style sheets from outside data: settings text read into every style class,
// or a property stream read into a whole sheet, then merged, written as CSS,
// RTF, settings and a stream again, and its templates applied.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/UserHooks.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "richtext/model/DVStyle.h"

using namespace richtext;

namespace {

// Results are discarded: the point is that each operation gets through whatever the sheet holds.
// The limits of 64 keep the cost of a sheet with many styles bounded.
void Exercise(TDVStyle& sheet) {
    (void)sheet.CSSText(0);
    (void)sheet.CSSText(dvcssInherit | dvcssUTF8 | dvcssNoBodyStyle);
    TDVColorList colors;
    for (int i = 0; i < sheet.TextStyles().Count() && i < 64; ++i)
        (void)sheet.TextStyles().Items(i).RTFText(0, colors, 15.0);
    TDVTabResolution res;
    for (int i = 0; i < sheet.ParaStyles().Count() && i < 64; ++i) {
        (void)sheet.FindNextTabStop(i, 100, 0, 500, nullptr, res);
        TDVBiDiMode rtl = TDVBiDiMode::dvbdRightToLeft;
        (void)sheet.FindNextTabStop(i, -7, 30, 2, &rtl, res);
    }
    for (int i = 0; i < sheet.StyleTemplates().Count() && i < 64; ++i) {
        // Fresh targets for each template, so that none is applied on top of what an earlier one
        // set.
        TFontInfo f;
        TParaInfo p;
        sheet.StyleTemplates().Items(i).ApplyToTextStyle(f, &sheet.ParaStyles().Items(0), false);
        sheet.StyleTemplates().Items(i).ApplyToParaStyle(p, true);
    }
    // Each mode merges into a new default sheet. Text styles go first because the paragraph merge
    // is handed textMap.
    for (int mode = 0; mode < 3; ++mode) {
        TDVStyle target;
        TDVIntegerList textMap, paraMap, listMap;
        target.TextStyles().MergeWith(sheet.TextStyles(), mode, nullptr, textMap);
        target.ParaStyles().MergeWith(sheet.ParaStyles(), mode, nullptr, paraMap, &textMap);
        target.ListStyles().MergeWith(sheet.ListStyles(), mode, nullptr, listMap);
    }
    platform::TMemoryStream out;
    sheet.SaveToStream(out);
    // Saving leaves the position at the end, so without this the load would find nothing to read.
    out.Seek(0, platform::TSeekOrigin::soBeginning);
    TDVStyle again;
    (void)again.LoadFromStream(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::TSilentUserHook hook;
    static bool installed = (platform::SetUserHook(&hook), true);
    (void)installed;
    static TDVLinearRandom random;
    // Reseeded for each input so that a result does not depend on the inputs run before it.
    random.SetSeed(1);
    TDVRandomSource* previous = SetDVRandomSource(&random);
    if (size == 0) return 0;
    // Bit 0 of the first byte picks the path and the rest is the payload: 0x03 reads a stream,
    // 0x02 settings text. The size check above keeps size - 1 from wrapping.
    const bool asStream = data[0] & 1;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        TDVStyle sheet;
        if (asStream) {
            platform::TMemoryStream ms(std::vector<uint8_t>(bytes.begin(), bytes.end()));
            (void)sheet.LoadFromStream(ms);
        } else {
            TDVMemIniFile ini;
            ini.SetText(bytes);
            // Relies on a new sheet having at least two text and two paragraph styles, while the
            // list style is added here and then saved as item 0. Saving uses the same section
            // names and patterns as loading.
            sheet.TextStyles().Items(1).LoadFromINI(ini, "Text", "%s");
            sheet.ParaStyles().Items(1).LoadFromINI(ini, "Para", "P%s");
            sheet.ListStyles().Add().LoadFromINI(ini, "List", "L%s");
            TDVMemIniFile out;
            sheet.TextStyles().Items(1).SaveToINI(out, "Text", "%s");
            sheet.ParaStyles().Items(1).SaveToINI(out, "Para", "P%s");
            sheet.ListStyles().Items(0).SaveToINI(out, "List", "L%s");
        }
        // Not reached when reading the settings raises; such an input ends in the handler below.
        Exercise(sheet);
    } catch (const platform::Exception&) {
        // Conversion errors of malformed font texts are reported by raising.
    }
    SetDVRandomSource(previous);
    return 0;
}
