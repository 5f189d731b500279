// Inside of the item units, shared by the DVItem* sources (never included
// outside them): stream writing, the parsing of DVF header words, the
// renumbering of used styles and the names of the extra properties.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "richtext/model/DVFMisc.h"
#include "richtext/model/DVItem.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"

namespace richtext {

namespace dvitem {

inline void WriteText(TStream& stream, std::string_view s) {
    if (!s.empty()) stream.Write(s.data(), static_cast<int64_t>(s.size()));
}

inline void WriteLine(TStream& stream, std::string_view s) {
    WriteText(stream, s);
    WriteText(stream, "\r\n");
}

inline std::string_view TrimView(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// A whole 32-bit decimal number, optionally signed.
// Takes the next blank-separated word off the front of s.
inline bool NextToken(std::string_view& s, std::string_view& token) {
    s = TrimView(s);
    if (s.empty()) return false;
    size_t end = s.find_first_of(" \t");
    if (end == std::string_view::npos) end = s.size();
    token = s.substr(0, end);
    s.remove_prefix(end);
    return true;
}

inline bool NextInt(std::string_view& s, int32_t& value) {
    std::string_view token;
    return NextToken(s, token) && ParseDVFInt32(token, value);
}

// Whether s holds nothing but minCount to maxCount blank-separated 32-bit
// integers.
inline bool IsIntList(std::string_view s, int minCount, int maxCount) {
    int count = 0;
    for (int32_t v = 0; !TrimView(s).empty(); ++count)
        if (count == maxCount || !NextInt(s, v)) return false;
    return count >= minCount;
}

inline int32_t ClampToInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max()));
}

inline TDVStyle* StyleOf(TDVDocumentHooks* data) { return data != nullptr ? data->GetDVStyle() : nullptr; }

// The text style an item is measured and drawn in: styleNo when the sheet has
// it, else style 0; -1 when the sheet has no text styles at all.
inline int32_t DrawableTextStyleNo(TDVStyle& style, int32_t styleNo) {
    const int count = style.TextStyles().Count();
    if (count <= 0) return -1;
    return styleNo >= 0 && styleNo < count ? styleNo : 0;
}

inline bool InRange(int32_t value, const TDVIntegerList& list) { return value >= 0 && value < list.Count(); }

inline void MarkUsed(int32_t value, TDVIntegerList& list) {
    if (InRange(value, list)) list.Put(value, 1);
}

inline void Renumber(int32_t& value, const TDVIntegerList& list) {
    if (InRange(value, list)) value -= list.Get(value) - 1;
}

// The hint as a title attribute, escaped (UTF-8 under the UTF-8 option).
inline std::string TitleAttr(const std::string& hint, TDVDocumentHooks* data, uint16_t options) {
    if (hint.empty()) return {};
    std::string h;
    for (char c : hint) {
        switch (c) {
            case '&': h += "&amp;"; break;
            case '<': h += "&lt;"; break;
            case '>': h += "&gt;"; break;
            default: h += c;
        }
    }
    if (options & dvsoHtmlUTF8) {
        TDVStyle* style = StyleOf(data);
        h = ConvertTextToUTF8(style != nullptr ? style->DefCodePage : 0, h);
    }
    return FormatHintAttribute(1, h);
}

inline constexpr const char* kIntPropNames[] = {nullptr,       "vshift",      "vshiftabs", "width",   "height",
                                                "transparent", "tmode",       "tcolor",    "minheightonpage",
                                                "spacing",     "resizable",   "unremovable", "nohtmlsize",
                                                "ainterval",   "visible"};
inline constexpr const char* kStrPropNames[] = {nullptr, "hint", "alt", "filename"};

enum : int {
    kPropVShift = 1, kPropVShiftAbs = 2, kPropSpacing = 9, kPropUnremovable = 11, kPropNoHTMLSize = 12
};
enum : int { kPropHint = 1, kPropAlt = 2 };
}  // namespace dvitem

}  // namespace richtext
