// DVF streams from outside: the first bytes choose text or binary options,
// style names, the conversion options, string tags, the read modes of the
// style sections and whether the stream is loaded or inserted (and where)
// into a small document with markers and sequence items; the rest is the
// stream. A refused stream must leave the document and its style sheet as
// they were; an accepted one must save, load and save again to the same
// bytes, and its RTF must read back without error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gfx/Graphics.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/PropStream.h"
#include "platform/rtl/UserHooks.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVRTF.h"
#include "richtext/model/DVSeqItem.h"
#include "richtext/model/DVStyle.h"

using namespace richtext;

namespace {

// Loading asks the document for its read modes and property lines through these overrides, so
// plain fields set by the harness steer each run. A filled document is saved as a baseline, then
// takes the stream by load or insert. A refusal is judged against that baseline; an accepted
// result goes through a second document with its own style sheet, and then through the RTF writer
// and reader.
class TFuzzDoc : public TDVRootData {
public:
    int TextMode = 0, ParaMode = 0;
    platform::TStringList Props;
    int GetDVFTextStylesReadMode() override { return TextMode; }
    int GetDVFParaStylesReadMode() override { return ParaMode; }
    platform::TStringList* GetPropertyLines() override { return &Props; }
};

void SetUpSheet(TDVStyle& style) {
    style.TextStyles().Items(1).SetStyleName("Heading");
    style.TextStyles().Items(2).Unicode = true;
    while (style.ParaStyles().Count() < 2) style.ParaStyles().Add();
    style.ParaStyles().Items(1).SetStyleName("Quote");
    TDVListInfo& list = style.ListStyles().Add();
    list.SetStyleName("Numbers");
    TDVListLevel& level = list.Levels.Add();
    level.ListType = TDVListType::dvlstDecimal;
    level.FormatString = "%0:s.";
}

// Each insertion index is the current item count, so the items land in reading order. The pointers
// are moved into the document, so an item's fields have to be set before its InsertItemAt call.
void Fill(TFuzzDoc& doc) {
    doc.AddTextItem("first", 0, {}, 0);
    auto m = std::make_unique<TDVMarkerItemInfo>(&doc, 0, 0, 1, false);
    m->StyleNo = dvsListMarker;
    doc.InsertItemAt(doc.ItemListCount(), "", std::move(m));
    doc.AddTextItem("item", 0, {}, -1);
    auto s = std::make_unique<TDVSeqItemInfo>(&doc, "fig", TDVSeqType::dvseqDecimal, 0, 0, false);
    s->ParaNo = 0;
    doc.InsertItemAt(doc.ItemListCount(), "", std::move(s));
    doc.AddTextItem("last", 1, {}, 0);
}

// The bytes depend on the document's own DVFOptions, so two saves can be compared only while those
// options agree.
std::string Save(TCustomDVData& doc) {
    platform::TMemoryStream ms;
    doc.WriteDVF(ms, dvfsWhole, platform::clNone, nullptr, nullptr);
    return ms.AsString();
}

// Covers the sheet apart from the document, so a style left behind by a refused stream shows up
// even when no item uses it.
std::string SheetBytes(TDVStyle& style) {
    platform::TMemoryStream ms;
    platform::WritePropStream(ms, style);
    return ms.AsString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::TSilentUserHook hook;
    // The comma expression runs once per process. The hook is static because its address is handed
    // over and has to outlive this call.
    static bool installed = (platform::SetUserHook(&hook), RegisterStandardItemTypes(), true);
    (void)installed;
    if (size < 4) return 0;
    const uint8_t flags = data[0];
    TDVStyle style;
    SetUpSheet(style);
    TFuzzDoc doc;
    doc.Style = &style;
    doc.StateFlags = dvstMainDocument;
    doc.Options = (flags & 8) ? dvoTagsArePChars : 0;
    doc.DVFOptions = dvfoSavePicturesBody | dvfoSaveTextStyles | dvfoSaveParaStyles | dvfoSaveDocProperties |
                     dvfoLoadDocProperties | ((flags & 1) ? dvfoSaveBinary : 0) |
                     ((flags & 2) ? dvfoUseStyleNames : 0) | ((flags & 4) ? dvfoConvUnknownStylesToZero : 0) |
                     ((flags & 32) ? dvfoIgnoreUnknownPicFmt | dvfoIgnoreUnknownCtrls : 0) |
                     ((flags & 64) ? dvfoConvLargeImageIdxToZero : 0);
    doc.TextMode = data[1] % 3;
    doc.ParaMode = data[2] % 3;
    Fill(doc);
    const bool load = (flags & 16) != 0;
    // The added 1 lets the index name the place after the last item: with five items, a byte of 17
    // gives 17 % 6 = 5, the end.
    const int index = data[3] % (doc.ItemListCount() + 1);
    const std::string before = Save(doc), sheetBefore = SheetBytes(style);
    platform::TMemoryStream in(std::vector<uint8_t>(data + 4, data + size));
    const bool ok = load ? doc.LoadDVF(in, nullptr, nullptr, nullptr)
                         : doc.InsertDVF(in, index, nullptr, nullptr, nullptr, false);
    if (!ok) {
        if (Save(doc) != before || SheetBytes(style) != sheetBefore) std::abort();
        return 0;
    }
    // The reference is the document's own output rather than the input, which may spell the same
    // content differently.
    const std::string first = Save(doc);
    TDVStyle style2;
    TFuzzDoc again;
    again.Style = &style2;
    again.StateFlags = dvstMainDocument;
    again.Options = doc.Options;
    // With unknown styles mapped to zero, a style number the saved stream fails to define could
    // pass unnoticed in the second load.
    again.DVFOptions = doc.DVFOptions & ~dvfoConvUnknownStylesToZero;
    platform::TMemoryStream ms(std::vector<uint8_t>(first.begin(), first.end()));
    if (!again.LoadDVF(ms, nullptr, nullptr, nullptr)) std::abort();
    if (Save(again) != first) std::abort();

    platform::TMemoryStream rtf;
    const int n = doc.ItemListCount();
    // Items 0 and n - 1 exist only when n is above zero, so an empty document skips the RTF pass.
    if (n > 0 && doc.WriteRTF(rtf, "", 0, doc.ItemStartOffset(0), n - 1, doc.ItemEndOffset(n - 1), false, 0,
                              platform::clNone, nullptr)) {
        // Writing leaves the position at the end, where the reader would find nothing.
        rtf.SetPosition(0);
        TDVRTFReader reader;
        if (reader.ReadFromStream(rtf) != 0) std::abort();
    }
    return 0;
}
