// Plain text and HTML page frames of a document built from outside data:
// the input gives item kinds, texts (8-bit and UTF-16, with NULs, odd
// lengths and lone surrogates), styles and paragraph numbers in and out of
// range, item flags, list numbers and levels, checkpoint names, the
// selection, the title, the CSS file name, the background's name and style
// and the writers' options. The writers must not fail, UTF-16 output must
// stay whole characters, the page parts must join to the whole page and
// every name must stay inside the place it is written to.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gfx/Graphics.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/UserHooks.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/DVBack.h"
#include "richtext/model/DVItem.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVStyle.h"

using namespace richtext;

namespace {

constexpr int kMaxItems = 300;

// Reads the input front to back; past its end every read gives 0 or "".
class TInput {
public:
    explicit TInput(std::string_view data) : data_(data) {}
    bool Empty() const { return data_.empty(); }
    uint8_t Byte() {
        if (data_.empty()) return 0;
        const auto b = static_cast<uint8_t>(data_[0]);
        data_.remove_prefix(1);
        return b;
    }
    int32_t Int() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
        return static_cast<int32_t>(v);
    }
    // A length byte, then up to that many bytes: only as many as are left
    // after the length byte (read first, on its own: in one expression the
    // size could be taken before the byte is).
    std::string Text() {
        const size_t wanted = Byte();
        const size_t n = std::min(wanted, data_.size());
        std::string t(data_.substr(0, n));
        data_.remove_prefix(n);
        return t;
    }

private:
    std::string_view data_;
};

// Text styles: 0 ANSI, 1 Unicode, 2 Unicode Cyrillic, 3 Cyrillic, 4
// Shift-JIS; lists: two levels, and one without levels.
TDVStyle& Style() {
    static TDVStyle style;
    static const bool filled = [](TDVStyle* s) {
        s->DefCodePage = 1252;
        while (s->TextStyles().Count() < 5) s->TextStyles().Add();
        s->TextStyles().Items(0).Charset = 0;
        s->TextStyles().Items(1).Unicode = true;
        s->TextStyles().Items(2).Unicode = true;
        s->TextStyles().Items(2).Charset = 204;
        s->TextStyles().Items(3).Charset = 204;
        s->TextStyles().Items(4).Charset = 128;
        TDVListInfo& list = s->ListStyles().Add();
        for (int v = 0; v < 2; ++v) {
            TDVListLevel& level = list.Levels.Add();
            level.ListType = v == 0 ? TDVListType::dvlstDecimal : TDVListType::dvlstUnicodeBullet;
            level.FormatString = "%0:s.";
            level.FormatStringW = u"\u2022";
        }
        s->ListStyles().Add();
        return true;
    }(&style);
    (void)filled;
    return style;
}

class TFuzzDoc : public TDVRootData {
public:
    TDVSelectionRange Selection;
    std::string ImageLocation;
    std::string ItemText;
    bool SupplyItemText = false;

    TDVSelectionRange ReadSelectionRange() override { return Selection; }
    bool DoSaveItemToFile(TDVSaveFormat, TCustomDVItemInfo* item, std::string& text) override {
        if (!SupplyItemText || item->StyleNo >= 0) return false;
        text = ItemText;
        return true;
    }
    // Never the default saving: no files.
    void DoHTMLSaveImage(int, const TDVHTMLSaveInfo&, std::string& location, bool& doDefault) override {
        location = ImageLocation;
        doDefault = false;
    }
};

void Build(TFuzzDoc& doc, TInput& in) {
    static const int32_t kStyles[] = {0, 1, 2, 3, 4, 99, dvsDefStyle, 0x7FFFFFFE};
    static const int32_t kParas[] = {0, -1, 0, 7, -1};
    while (!in.Empty() && doc.ItemListCount() < kMaxItems) {
        const uint8_t op = in.Byte();
        const uint8_t flags = in.Byte();
        std::unique_ptr<TCustomDVItemInfo> item;
        std::string text;
        switch (op % 6) {
            case 0:
            case 1: {
                item = std::make_unique<TDVTextItemInfo>(&doc);
                item->StyleNo = kStyles[in.Byte() % 8];
                text = in.Text();
                break;
            }
            case 2: {
                auto br = std::make_unique<TDVBreakItemInfo>(&doc);
                br->StyleNo = dvsBreak;
                br->LineWidth = in.Byte();
                item = std::move(br);
                break;
            }
            case 3: {
                auto tab = std::make_unique<TDVTabItemInfo>(&doc);
                tab->StyleNo = dvsTab;
                tab->TextStyleNo = kStyles[in.Byte() % 8];
                item = std::move(tab);
                break;
            }
            case 4: {
                const int32_t listNo = static_cast<int8_t>(in.Byte()) % 4;
                const int32_t level = (flags & 0x80) ? in.Int() : in.Byte() % 4;
                auto marker = std::make_unique<TDVMarkerItemInfo>(&doc, listNo, level, in.Byte(), (flags & 1) != 0);
                marker->StyleNo = dvsListMarker;
                marker->ParaNo = in.Byte() % 8 == 7 ? 7 : 0;
                marker->ItemOptions = flags & dvioPageBreakBefore;
                doc.InsertItemAt(doc.ItemListCount(), "", std::move(marker));
                continue;
            }
            default: {
                doc.AddCheckpoint(in.Text(), (flags & 1) != 0, {});
                continue;
            }
        }
        item->ParaNo = kParas[in.Byte() % 5];
        // Any flags a stored document may carry.
        item->ItemOptions = flags & kDVItemOptionsStored;
        if (item->ParaNo < 0) item->ParaNo = 0;
        doc.AddItemAsIs(text, std::move(item));
    }
}

// The text between open (searched from pos) and the next close.
std::string Between(const std::string& text, const std::string& open, const std::string& close, size_t pos = 0) {
    const size_t a = text.find(open, pos);
    if (a == std::string::npos) return {};
    const size_t b = text.find(close, a + open.size());
    if (b == std::string::npos) std::abort();
    return text.substr(a + open.size(), b - a - open.size());
}

// The body rule's background image, a CSS string from its opening quote:
// the first quote that no backslash escapes must close it, and no line end
// may stand inside. Only that rule is looked at: other places (the linked
// sheet's name, say) may hold the same letters.
void CheckCSSString(const std::string& page) {
    static const std::string kImage = "\n  background-image: url(\"";
    const size_t body = page.find("\nbody {", page.find("</title>"));
    size_t p = page.find(kImage, body);
    if (p == std::string::npos || p > page.find("\n}", body)) return;
    for (p += kImage.size(); p < page.size(); ++p) {
        const char c = page[p];
        if (c == '\\') {
            ++p;
            continue;
        }
        if (c == '\r' || c == '\n' || c == '<' || c == '&') std::abort();
        if (c == '"') {
            if (page.compare(p, 5, "\");\r\n") != 0) std::abort();
            return;
        }
    }
    std::abort();
}

// The start tag that begins with start (searched from pos), through the
// first ">" after it: "" when there is none. Values in the writer's tags
// escape ">", so that is where the tag ends.
std::string StartTag(const std::string& text, const std::string& start, size_t pos = 0) {
    const size_t a = text.find(start, pos);
    if (a == std::string::npos) return {};
    const size_t b = text.find('>', a);
    if (b == std::string::npos) std::abort();
    return text.substr(a, b + 1 - a);
}

// The attributes of a start tag ("<name a=\"v\" b=w c>" or "... />"), by
// name in order. A value in double quotes runs to the next quote (so its
// letters may read like another attribute); one without quotes, to the next
// blank. A quote or "<" anywhere else, or a tag that does not end where its
// attributes do, is a broken tag.
std::vector<std::pair<std::string, std::string>> Attributes(const std::string& tag) {
    std::vector<std::pair<std::string, std::string>> result;
    const auto at = [&](size_t i) { return i < tag.size() ? tag[i] : '\0'; };
    size_t p = tag.find_first_of(" />");
    for (;;) {
        while (at(p) == ' ') ++p;
        if (tag.compare(p, std::string::npos, ">") == 0 || tag.compare(p, std::string::npos, "/>") == 0) break;
        if (p >= tag.size()) std::abort();
        const size_t nameEnd = std::min(tag.find_first_of(" =>", p), tag.size());
        std::string name = tag.substr(p, nameEnd - p);
        if (name.empty() || name.find_first_of("\"<") != std::string::npos) std::abort();
        p = nameEnd;
        std::string value;
        if (at(p) == '=') {
            ++p;
            if (at(p) == '"') {
                const size_t close = tag.find('"', p + 1);
                if (close == std::string::npos) std::abort();
                value = tag.substr(p + 1, close - p - 1);
                p = close + 1;
                if (at(p) != ' ' && at(p) != '>' && at(p) != '/') std::abort();
            } else {
                const size_t end = std::min(tag.find_first_of(" >", p), tag.size());
                value = tag.substr(p, end - p);
                if (value.find_first_of("\"<") != std::string::npos) std::abort();
                p = end;
            }
        }
        result.emplace_back(std::move(name), std::move(value));
    }
    return result;
}

// An attribute of a start tag, if there, stands once and its value holds
// no "<" (nor a quote or ">": the tag would not read).
void CheckAttribute(const std::string& tag, const std::string& name) {
    if (tag.empty()) return;
    int count = 0;
    for (const auto& [n, value] : Attributes(tag)) {
        if (n != name) continue;
        if (++count > 1 || value.find('<') != std::string::npos) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::TSilentUserHook hook;
    static bool installed = (platform::SetUserHook(&hook), true);
    (void)installed;
    TInput in(std::string_view(reinterpret_cast<const char*>(data), size));

    const int lineWidth = in.Byte();
    const auto options = static_cast<THTMLWriteOptions>(
        ((in.Byte() << 8) | in.Byte()) & ~(dvhtmlOnlyHead | dvhtmlOnlyBody | dvhtmlOnlyEnd));
    const auto backStyle = static_cast<TBackgroundStyle>(in.Byte() % 9);
    const std::string title = in.Text();
    const std::string css = in.Text();

    TFuzzDoc doc;
    doc.Style = &Style();
    doc.ImageLocation = in.Text();
    doc.ItemText = in.Text();
    doc.SupplyItemText = (in.Byte() & 1) != 0;
    doc.Selection.StartItemNo = static_cast<int8_t>(in.Byte());
    doc.Selection.StartOffs = static_cast<int8_t>(in.Byte());
    doc.Selection.EndItemNo = static_cast<int8_t>(in.Byte());
    doc.Selection.EndOffs = static_cast<int8_t>(in.Byte());
    Build(doc, in);

    // Plain text, both forms, whole and selected.
    for (int form = 0; form < 4; ++form) {
        const bool unicode = (form & 1) != 0;
        platform::TMemoryStream ms;
        if (!doc.WritePlainText(ms, (form & 2) != 0, unicode, true, lineWidth, "")) std::abort();
        if (unicode && ms.Size() > 0) {
            if (ms.Size() % 2 != 0) std::abort();
            if (ms.Memory()[0] != 0xFF || ms.Memory()[1] != 0xFE) std::abort();
        }
    }

    // Page frames: the parts join to the whole, names stay in their places.
    TDVBackground background;
    background.Style = backStyle;
    background.AssignImage(std::make_unique<platform::TBitmap>(2, 2));
    for (int writer = 0; writer < 2; ++writer) {
        std::string parts[4];
        static const THTMLWriteOptions kOnly[] = {0, dvhtmlOnlyHead, dvhtmlOnlyBody, dvhtmlOnlyEnd};
        for (int i = 0; i < 4; ++i) {
            platform::TMemoryStream ms;
            int counter = 0;
            TColor current = platform::clNone;
            const THTMLWriteOptions o = options | kOnly[i];
            const bool ok =
                writer == 0
                    ? doc.WriteHTML(ms, "page.html", title, "img", o, platform::clRed, counter, 1, 2, 3, 4,
                                    &background, nullptr)
                    : doc.WriteCSSHTML(ms, "page.html", title, "img", "", css, "", o, platform::clRed, current,
                                       counter, 1, 2, 3, 4, &background, nullptr);
            if (!ok) std::abort();
            parts[i] = ms.AsString();
        }
        if (parts[1] + parts[2] + parts[3] != parts[0]) std::abort();
        // The head part, through the body start tag, is all the writer's
        // (the fuzz document adds no HTML of its own there); the body may
        // hold any letters the document's text has, and the host's item
        // text goes in as it is.
        const std::string& head = parts[1];
        if (Between(head, "<title>", "</title>").find_first_of("<>") != std::string::npos) std::abort();
        const size_t headEnd = head.find("</head>\r\n<body");
        if (headEnd == std::string::npos) std::abort();
        // The body start tag ends the head's last line: a ">" inside one of
        // its values would end it sooner.
        const std::string body = StartTag(head, "<body", headEnd);
        if (head.compare(head.size() - body.size() - 2, std::string::npos, body + "\r\n") != 0) std::abort();
        if (writer == 0) {
            CheckAttribute(body, "background");
        } else {
            CheckCSSString(head);
            // The style element closes once, where the writer closes it.
            const size_t close = head.find("</style");
            if (close == std::string::npos || head.find("</style", close + 1) != std::string::npos) std::abort();
            CheckAttribute(StartTag(head.substr(0, headEnd), "<link", close), "href");
            // Nothing of the document's own reopens or closes it either; the
            // host's text may hold anything.
            const bool hostText = doc.SupplyItemText && !doc.ItemText.empty();
            if (!hostText && parts[0].find("</style", head.size()) != std::string::npos) std::abort();
        }
    }
    return 0;
}
