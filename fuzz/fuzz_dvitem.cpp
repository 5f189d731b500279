// Item records from outside data: the first byte picks the item kind, the
// first line is the header tail, every further line a record line (name or
// name=value extra property). The item then writes its tail, its extra
// properties, RTF, HTML and plain text again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Graphics.h"
#include "platform/gfx/ImgList.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/UserHooks.h"
#include "richtext/model/DVItem.h"
#include "richtext/model/DVStyle.h"

using namespace richtext;

namespace {

// Stands in for a document so that a single item can be read and written without one. An item is
// created from a style number, takes its header tail and property lines, and is then passed
// through every writer, the style renumbering and duplication in turn. The style and image list
// are borrowed pointers, so they have to outlive this object.
class FuzzDoc : public TDVDocumentHooks {
public:
    FuzzDoc(TDVStyle* style, platform::TCustomImageList* list, uint16_t dvfOptions)
        : style_(style), list_(list), dvfOptions_(dvfOptions) {}
    TDVStyle* GetDVStyle() override { return style_; }
    uint16_t GetDVFOptions() override { return dvfOptions_; }
    uint8_t GetDVFLoadFlags() override { return flags_; }
    void SetDVFLoadFlags(uint8_t f) override { flags_ = f; }
    // Only tag 1 yields a list, matching the Tag set on the static list; other tags exercise the
    // null answer.
    platform::TCustomImageList* DoDVFImageListNeeded(int32_t tag) override { return tag == 1 ? list_ : nullptr; }

private:
    TDVStyle* style_;
    platform::TCustomImageList* list_;
    uint16_t dvfOptions_;
    uint8_t flags_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::TSilentUserHook hook;
    static bool init = [] {
        platform::SetUserHook(&hook);
        platform::EnsureGuiApplication();
        return true;
    }();
    (void)init;
    if (size < 2) return 0;
    static const int32_t kCodes[] = {0, 5, dvsDefStyle, -1, -4, -6, -12, -2, -60};
    // The remainder keeps the index inside the table: a first byte of 12 gives 12 % 9 = 3, which
    // picks -1.
    const int32_t code = kCodes[data[0] % (sizeof(kCodes) / sizeof(kCodes[0]))];
    // The second byte is reused by later steps for RTF, HTML and plain text settings, so these
    // choices are not independent of each other.
    const uint16_t dvfOptions = (data[1] & 1) ? dvfoConvLargeImageIdxToZero | dvfoUseStyleNames : 0;
    std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);
    if (input.size() > 4096) input = input.substr(0, 4096);

    static TDVStyle style;
    static platform::TCustomImageList list(4, 4);
    static bool filled = [] {
        platform::TBitmap bmp(4, 4);
        list.Add(bmp);
        list.Add(bmp);
        list.Tag = 1;
        return true;
    }();
    (void)filled;
    FuzzDoc doc(&style, &list, dvfOptions);
    auto item = CreateItemByStyleNo(code, &doc);
    if (!item) return 0;

    std::vector<std::string_view> lines;
    size_t start = 0;
    // The test is <= so that empty input still yields one empty line and lines[0] exists. "a\n"
    // gives "a" and "", and text past the 64th line is dropped.
    while (start <= input.size() && lines.size() < 64) {
        size_t end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        lines.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    if (!item->ReadDVFHeaderTail(lines[0], &doc)) return 0;
    for (size_t i = 1; i < lines.size(); ++i)
        item->ReadDVFLine(lines[i], &doc, static_cast<int>(i - 1), static_cast<int>(lines.size() - 1));

    platform::TMemoryStream out;
    (void)item->GetDVFHeaderTail(&doc);
    (void)item->GetDVFExtraPropertyCount();
    item->SaveDVFExtraProperties(out);
    TDVColorList colors;
    TDVRTFSaveInfo rtf;
    rtf.ColorTable = &colors;
    item->FillRTFTables(rtf, &doc);
    // The top two bits give a level from 0 to 3; 0xC1 gives 3.
    rtf.Level = data[1] >> 6;
    rtf.RTFOptions = (data[1] & 2) ? dvrtfSaveBitmapDefault : 0;
    item->WriteRTF(out, &doc, 0, "", rtf);
    TDVHTMLSaveInfo html;
    html.SaveOptions = static_cast<uint16_t>(data[1] << 5);
    html.CSS = (data[1] & 4) != 0;
    item->WriteHTML(out, &doc, 0, "", html);
    std::string text;
    item->GetPlainText(text, &doc, 0, data[1] & 0x3F, (data[1] & 8) != 0);
    TDVUsedStyles used;
    used.CleanTextStyles = used.CleanParaStyles = true;
    // The clean flags are set before Prepare, and marking comes before renumbering, which relies
    // on the marks.
    used.Prepare(style);
    item->MarkUsedStyles(used);
    item->RenumberStyles(used);
    // Copies the item after renumbering, so duplication sees its final style numbers.
    auto copy = DuplicateItem(*item, &doc, true);
    (void)copy;
    return 0;
}
