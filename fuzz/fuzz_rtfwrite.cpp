// Documents made from outside data written as RTF: the input gives a style
// sheet (a property stream), item texts (8-bit and UTF-16 with braces,
// backslashes, NULs and lone surrogates), list numbers and levels,
// checkpoint names and link targets. Whatever they hold, the RTF written
// must be read back by our own reader with result 0, and a document of
// plain ASCII texts must give its text back in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/rtl/Classes.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVRTF.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"

using namespace richtext;

namespace {

// Link targets and extras reach the writer through this override. The target is the item's own
// tag, but Extra is one field shared by the whole document, so its last value is what each link is
// written with.
class TFuzzDoc : public TDVRootData {
public:
    void WriteHyperlink(int, TCustomDVData* data, int itemNo, TDVSaveFormat, std::string& target,
                        std::string& extra) override {
        target = data->GetItem(itemNo)->Tag.AsString();
        extra = Extra;
    }
    std::string Extra;
};

class TInput {
public:
    TInput(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    bool Empty() const { return p_ >= end_; }
    // Past the end this gives 0 rather than failing, so a truncated input still decodes into a
    // complete operation with zeros for the missing bytes.
    uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
    int32_t Int() {
        uint32_t v = 0;
        // Lowest byte first: 01 02 00 00 gives 513 and FF FF FF FF gives -1, so negative values
        // are reachable.
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
        return static_cast<int32_t>(v);
    }
    std::string Bytes(size_t n) {
        // A length beyond the remaining input is cut to what is left, which keeps p_ from passing
        // end_.
        n = std::min<size_t>(n, static_cast<size_t>(end_ - p_));
        std::string s(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return s;
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

// For unicode the bytes are taken in pairs, low byte first, and the high one must be 0. The two
// bounds also reject bytes of 128 and above whether char is signed (negative, below 32) or
// unsigned (above 126).
bool PlainAscii(const std::string& s, bool unicode) {
    if (unicode) {
        for (size_t i = 0; i + 1 < s.size(); i += 2)
            if (s[i + 1] != 0 || s[i] < 32 || s[i] > 126) return false;
        return true;
    }
    for (char c : s)
        if (c < 32 || c > 126) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TInput in(data, size);
    TDVStyle style;
    const size_t sheetSize = in.Byte() | (static_cast<size_t>(in.Byte()) << 8);
    if (sheetSize > 0) {
        const std::string sheet = in.Bytes(sheetSize);
        platform::TMemoryStream ms(std::vector<uint8_t>(sheet.begin(), sheet.end()));
        TDVStyle loaded;
        // The sheet is read into a separate object and copied only when it loads and has at least
        // one text and one paragraph style; otherwise the document keeps the default style.
        if (loaded.LoadFromStream(ms) && loaded.TextStyles().Count() > 0 && loaded.ParaStyles().Count() > 0) {
            style.SetTextStyles(loaded.TextStyles());
            style.SetParaStyles(loaded.ParaStyles());
            style.SetListStyles(loaded.ListStyles());
            style.DefCodePage = loaded.DefCodePage;
        }
    }
    DVScreenPixelsPerInchOverride = 96;
    TFuzzDoc doc;
    doc.Style = &style;
    doc.RTFOptions = in.Byte() & (dvrtfSaveStyleSheet | dvrtfDuplicateUnicode | dvrtfSaveDocParameters);
    bool ascii = true;
    std::string expected;
    const int textStyles = style.TextStyles().Count();
    for (int n = 0; !in.Empty() && n < 200; ++n) {
        const uint8_t op = in.Byte();
        const int32_t styleNo = in.Byte() % (textStyles + 1);  // textStyles: out of range
        // Bit 7 of op gives -1 and consumes no byte. The other values run from 0 to 3 without
        // regard to how many paragraph styles the sheet has.
        const int32_t paraNo = (op & 0x80) ? -1 : in.Byte() % 4;
        switch (op & 7) {
            case 0:
            case 1: {
                std::string text = in.Bytes(in.Byte());
                const bool unicode = (op & 7) == 1;
                // An odd last byte is dropped so that the text holds whole UTF-16 units.
                if (unicode && text.size() % 2) text.pop_back();
                auto item = std::make_unique<TDVTextItemInfo>(&doc);
                item->StyleNo = styleNo;
                item->ParaNo = paraNo;
                if (unicode) item->ItemOptions |= dvioUnicodeText;
                // Once cleared, ascii stays false for the rest of the input and the final text
                // comparison is skipped. That is why taking only the low bytes below is enough.
                if (!PlainAscii(text, unicode)) ascii = false;
                if (unicode) {
                    for (size_t i = 0; i + 1 < text.size(); i += 2) expected += text[i];
                } else {
                    expected += text;
                }
                doc.AddItem(text, std::move(item));
                break;
            }
            case 2: {
                const int32_t listNo = in.Byte() % 4;
                // The level is any 32-bit value, negative ones included. The marker adds nothing
                // to expected, so marker text reported in the normal destination would fail the
                // comparison.
                const int32_t level = in.Int();
                const bool reset = in.Byte() & 1;
                auto m = std::make_unique<TDVMarkerItemInfo>(&doc, listNo, level, in.Int(), reset);
                m->ParaNo = paraNo < 0 ? 0 : paraNo;
                doc.InsertItemAt(doc.ItemListCount(), "", std::move(m));
                break;
            }
            case 3:
                doc.AddCheckpoint(in.Bytes(in.Byte() % 32), false, {});
                break;
            case 4: {
                const std::string target = in.Bytes(in.Byte() % 64);
                const std::string text = in.Bytes(in.Byte() % 16);
                // Only the visible text decides ascii; the target may hold any bytes and must
                // still not disturb the text read back.
                if (!PlainAscii(text, false)) ascii = false;
                expected += text;
                doc.AddTextItem(text, styleNo, TDVTag::FromString(target), paraNo);
                if (doc.ItemListCount() > 0) doc.Extra = in.Bytes(in.Byte() % 8);
                break;
            }
            case 5:
                doc.AddItem("", CreateItemByStyleNo(dvsBreak, &doc));
                break;
            default: {
                auto tab = CreateItemByStyleNo(dvsTab, &doc);
                doc.AddItem("", std::move(tab));
                ascii = false;  // a tab is text to the reader
                break;
            }
        }
    }

    const int count = doc.ItemListCount();
    platform::TMemoryStream out;
    // An empty document is written with last item -1 and both offsets 0. A refused write ends the
    // run without a check.
    if (!doc.WriteRTF(out, "", 0, count > 0 ? doc.ItemStartOffset(0) : 0, count - 1,
                      count > 0 ? doc.ItemEndOffset(count - 1) : 0, false, 0, platform::clNone, nullptr))
        return 0;
    // A selection through the middle too.
    if (count > 2) {
        platform::TMemoryStream sel;
        // Runs from item 1, offset 2, to the last item but one, offset 1: with five items, from
        // item 1 to item 3. The offsets are fixed, not fitted to the items' lengths.
        doc.WriteRTF(sel, "", 1, 2, count - 2, 1, true, 0, platform::clNone, nullptr);
        TDVRTFReader r;
        sel.SetPosition(0);
        if (r.ReadFromStream(sel) != rtf_err_OK) std::abort();
    }

    TDVRTFReader reader;
    std::string read;
    // Both text events append to the same string, so order is kept across 8-bit and Unicode runs.
    // Text outside the normal destination is left out, since expected holds item texts only.
    reader.OnNewText = [&](TDVRTFReader& r, const std::string& text, TDVRTFPosition) {
        if (r.RTFState.Destination == rtf_dest_Normal) read += text;
    };
    reader.OnNewUnicodeText = [&](TDVRTFReader& r, const std::u16string& text, TDVRTFPosition) {
        if (r.RTFState.Destination == rtf_dest_Normal)
            for (char16_t c : text) read += static_cast<char>(c < 128 ? c : '?');
    };
    out.SetPosition(0);
    if (reader.ReadFromStream(out) != rtf_err_OK) std::abort();
    if (ascii && read != expected) std::abort();
    return 0;
}
