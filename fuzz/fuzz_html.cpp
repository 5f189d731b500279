// HTML output of documents made from arbitrary RTF (tables, notes, lists,
// pictures): written as classic HTML, as CSS XHTML in UTF-8 and as plain
// text. Nothing may crash or recurse without bound, and the output stays
// within a bound set by the size of the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/UserHooks.h"
#include "richtext/edit/DVTable.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVRTFReaderProps.h"
#include "richtext/model/DVStyle.h"

namespace {

using namespace richtext;

// Pictures are "saved" under one name; nothing goes to disk.
class TFuzzDoc : public TDVRootData {
public:
    void DoSaveImage2(const platform::TGraphic&, TDVHTMLSaveInfo&, std::string& fileName, bool& doDefault) override {
        fileName = "p.png";
        doDefault = false;
    }
};

void CheckBound(size_t written, size_t inputSize, const char* what) {
    // Every input byte makes at most a few items, each of which writes at
    // most a few hundred bytes of tags around its text.
    const size_t bound = 65536 + inputSize * 4096;
    if (written <= bound) return;
    std::fprintf(stderr, "%s: %zu bytes from %zu input bytes\n", what, written, inputSize);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::TSilentUserHook hook;
    static bool installed = (platform::SetUserHook(&hook), RegisterTableItemType(), true);
    (void)installed;
    DVScreenPixelsPerInchOverride = 96;

    TDVStyle style;
    TDVRTFReaderProperties props;
    TFuzzDoc doc;
    doc.Style = &style;
    doc.RTFReadProperties = &props;
    doc.StateFlags = dvstMainDocument;  // notes sections too
    props.UnicodeMode = dvruMixed;
    props.TextStyleMode = dvrsAddIfNeeded;
    props.ParaStyleMode = dvrsAddIfNeeded;
    platform::TMemoryStream in(std::vector<uint8_t>(data, data + size));
    (void)doc.AppendRTF(in);

    int counter = 0;
    {
        platform::TMemoryStream out;
        doc.WriteHTML(out, "", "T", "img", dvhtmlCheckpointNames, platform::clWhite, counter, 0, 0, 0, 0, nullptr,
                      nullptr);
        CheckBound(static_cast<size_t>(out.Size()), size, "classic");
    }
    {
        platform::TMemoryStream out;
        TColor current = platform::clNone;
        doc.WriteCSSHTML(out, "", "T", "img", "", "", "", dvhtmlXHTML | dvhtmlUTF8, platform::clWhite, current,
                         counter, 0, 0, 0, 0, nullptr, nullptr);
        CheckBound(static_cast<size_t>(out.Size()), size, "css");
    }
    {
        platform::TMemoryStream out;
        doc.WritePlainText(out, false, true, false, 80, "");
        CheckBound(static_cast<size_t>(out.Size()), size, "text");
    }
    return 0;
}
