// The RTF reader over arbitrary bytes, with every event assigned. A first
// byte below 16 is a selector, not RTF: its low three bits choose an event
// whose handler raises (0 none, 1 text, 2 table, 3 picture, 4 note, 5 SEQ,
// 6 object, 7 Unicode text) and bit 3 assigns the Unicode text event.
// The result must be a defined code, and when the parse ends with 0 or 3
// every table start has its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "platform/rtl/UserHooks.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/CodePages.h"
#include "richtext/model/DVRTF.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace richtext;
    static platform::TSilentUserHook hook;
    static bool installed = (platform::SetUserHook(&hook), true);
    (void)installed;

    int raiseOn = 0;
    bool unicode = false;
    if (size > 0 && data[0] < 16) {
        raiseOn = data[0] & 7;
        unicode = (data[0] & 8) != 0;
        ++data;
        --size;
    }
    auto maybeRaise = [&](int kind) {
        if (raiseOn == kind) throw std::runtime_error("handler failure");
    };

    TDVRTFReader reader;
    reader.PixelsPerInch = 96;
    int starts = 0, ends = 0;
    int64_t textBytes = 0;
    reader.OnNewText = [&](TDVRTFReader& r, const std::string& text, TDVRTFPosition) {
        textBytes += static_cast<int64_t>(text.size());
        // Receivers read the bytes in the code page in force.
        if (auto wide = platform::MultiByteToWideChar(r.CurrentCodePage(), 0, text))
            if (wide->size() > text.size()) std::abort();
        maybeRaise(1);
    };
    if (unicode) {
        reader.OnNewUnicodeText = [&](TDVRTFReader&, const std::u16string& text, TDVRTFPosition) {
            textBytes += static_cast<int64_t>(text.size());
            maybeRaise(7);
        };
    }
    reader.OnTable = [&](TDVRTFReader&, TDVRTFTableEventKind kind, bool&) {
        if (kind == dvf_tbl_TableStart) ++starts;
        if (kind == dvf_tbl_TableEnd || kind == dvf_tbl_TableForcedEnd) ++ends;
        maybeRaise(2);
    };
    reader.OnNewPicture = [&](TDVRTFReader&, TDVRTFPicture* picture, std::unique_ptr<platform::TGraphic>& graphic,
                              TDVRTFPosition, const std::string&, bool& inserted) {
        if (picture && picture->Data.Size() < 0) std::abort();
        if (graphic) (void)graphic->Width();
        inserted = graphic != nullptr;
        maybeRaise(3);
    };
    reader.OnNote = [&](TDVRTFReader&, TDVRTFNoteEventType, TDVRTFPosition) { maybeRaise(4); };
    reader.OnNewSeq = [&](TDVRTFReader&, TDVRTFPosition, const std::string&, TDVRTFSeqType, bool, int) { maybeRaise(5); };
    reader.OnNewObject = [&](TDVRTFReader&, TDVRTFObject&, TDVRTFPosition, bool& inserted) {
        inserted = true;
        maybeRaise(6);
    };
    reader.OnHeaderFooter = [](TDVRTFReader&, TDVRTFHeaderFooterType, bool, bool& supported) { supported = true; };
    reader.OnUpdateMarker = [](TDVRTFReader&) {};
    reader.OnBookmarkStart = [](TDVRTFReader&, const std::string&) {};
    reader.OnRequiredPageBreak = [](TDVRTFReader&) {};
    reader.OnEndParsing = [](TDVRTFReader&) {};
    reader.OnProgress = [](TDVRTFReader&, TDVRTFProgressStage, uint8_t percent) {
        if (percent > 100) std::abort();
    };

    platform::TMemoryStream ms(std::vector<uint8_t>(data, data + size));
    const TDVRTFErrorCode code = reader.ReadFromStream(ms);
    switch (code) {
    case rtf_err_OK:
    case rtf_err_UnmatchedBrace:
        if (starts != ends) std::abort();
        break;
    case rtf_err_StackUnderflow:
    case rtf_err_StackOverflow:
    case rtf_err_InvalidHex:
    case rtf_err_BadTable:
    case rtf_err_Assertion:
    case rtf_err_EndOfFile:
    case rtf_err_ParseException:
    case rtf_err_InvalidPicture:
    case rtf_err_EventException:
        break;
    default:
        std::abort();
    }
    if (textBytes > static_cast<int64_t>(size) * 8 + 64) std::abort();  // text never outgrows its input
    return 0;
}
