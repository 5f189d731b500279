// Random documents and random edits for layout checks: paragraphs of words
// in three text styles of different fonts and sizes plus a hyperlink style,
// pictures (some aligned to the line), breaks, line breaks inside
// paragraphs, paragraph styles with every alignment, indents, every
// line-spacing type and space before and after. An edit changes the items
// the way the editing layer does and tells which items it touched (in the
// numbers from before the edit) and how many items it added, which is what
// the partial reformat is asked with.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/gfx/Graphics.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/DVItem.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVStyle.h"

namespace randomdoc {

using namespace richtext;

// A small deterministic generator (xorshift64*), the same on every platform.
// The builders below take any generator with Below and Chance (a fuzz target
// passes one that reads its input).
struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t Next() {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return static_cast<uint32_t>((s * 0x2545F4914F6CDD1Dull) >> 32);
    }
    int Below(int n) { return n <= 1 ? 0 : static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    bool Chance(int percent) { return Below(100) < percent; }
};

inline constexpr int kTextStyles = 4;  // 0..2 plain, 3 a hyperlink
inline constexpr int kParaStyles = 8;

// Text styles in the Liberation fonts; paragraph styles drawn from rng
// (style 0 stays plain: a break item's paragraph).
template <class R>
inline void SetUpSheet(TDVStyle& style, R& rng) {
    struct Font {
        const char* name;
        int size;
    };
    const Font fonts[kTextStyles] = {
        {"Liberation Sans", 10}, {"Liberation Serif", 14}, {"Liberation Mono", 9}, {"Liberation Sans", 11}};
    while (style.TextStyles().Count() < kTextStyles) style.TextStyles().Add();
    for (int i = 0; i < kTextStyles; ++i) {
        TFontInfo& f = style.TextStyles().Items(i);
        f.FontName = fonts[i].name;
        f.Size = fonts[i].size;
    }
    style.TextStyles().Items(3).Jump = true;
    while (style.ParaStyles().Count() < kParaStyles) style.ParaStyles().Add();
    const TDVAlignment aligns[4] = {TDVAlignment::dvaLeft, TDVAlignment::dvaRight, TDVAlignment::dvaCenter,
                                    TDVAlignment::dvaJustify};
    const TDVLineSpacingType spacings[4] = {TDVLineSpacingType::dvlsPercent, TDVLineSpacingType::dvlsSpaceBetween,
                                            TDVLineSpacingType::dvlsLineHeightAtLeast,
                                            TDVLineSpacingType::dvlsLineHeightExact};
    for (int i = 1; i < kParaStyles; ++i) {
        TParaInfo& p = style.ParaStyles().Items(i);
        p.Alignment = aligns[rng.Below(4)];
        p.FirstIndent = rng.Below(30) - 10;
        p.LeftIndent = rng.Below(40);
        p.RightIndent = rng.Below(30);
        p.SpaceBefore = rng.Below(3) == 0 ? 0 : rng.Below(20);
        p.SpaceAfter = rng.Below(3) == 0 ? 0 : rng.Below(20);
        p.LineSpacingType = spacings[rng.Below(4)];
        switch (p.LineSpacingType) {
            case TDVLineSpacingType::dvlsPercent: p.LineSpacing = 80 + rng.Below(150); break;
            case TDVLineSpacingType::dvlsSpaceBetween: p.LineSpacing = rng.Below(12); break;
            default: p.LineSpacing = 8 + rng.Below(30); break;
        }
    }
}

template <class R>
inline std::string RandomWords(R& rng, int maxWords) {
    static const char* const words[] = {"a",       "de",     "riesgo", "carga",  "mental", "percentil",
                                        "factor",  "grupo",  "ok",     "estudio", "resultado", "por",
                                        "encima",  "x",      "tiempo", "trabajo", "demanda",   "apoyo"};
    std::string s;
    const int n = 1 + rng.Below(maxWords);
    for (int i = 0; i < n; ++i) {
        if (!s.empty() || rng.Chance(10)) s += ' ';
        s += words[rng.Below(static_cast<int>(std::size(words)))];
    }
    if (rng.Chance(30)) s += ' ';
    return s;
}

// A new item (not yet in the document) and its text.
template <class R>
inline std::unique_ptr<TCustomDVItemInfo> RandomItem(TCustomDVData& data, R& rng, int paraNo, std::string& text) {
    text.clear();
    const int kind = rng.Below(100);
    std::unique_ptr<TCustomDVItemInfo> item;
    if (kind < 75) {
        auto t = std::make_unique<TDVTextItemInfo>(&data);
        t->StyleNo = rng.Chance(15) ? 3 : rng.Below(3);
        text = RandomWords(rng, 8);
        item = std::move(t);
    } else if (kind < 90) {
        auto g = std::make_unique<platform::TBitmap>(1 + rng.Below(60), 1 + rng.Below(50));
        auto pic = std::make_unique<TDVGraphicItemInfo>(&data, std::move(g), static_cast<uint8_t>(rng.Below(5)));
        item = std::move(pic);
    } else if (kind < 95) {
        auto b = std::make_unique<TDVBreakItemInfo>(&data);
        b->StyleNo = dvsBreak;
        item = std::move(b);
        paraNo = 0;
    } else {
        auto t = std::make_unique<TDVTextItemInfo>(&data);
        t->StyleNo = rng.Below(3);
        item = std::move(t);  // an empty text
    }
    item->ParaNo = paraNo;
    return item;
}

inline bool IsBreak(const TCustomDVItemInfo* item) { return item->StyleNo == dvsBreak; }

// Sets the item's place in its paragraph: 0 starts a paragraph, 1
// continues it, 2 continues after a line break. Breaks always start one.
inline void SetPlace(TCustomDVData& data, int itemNo, int place) {
    TCustomDVItemInfo* item = data.GetItem(itemNo);
    if (itemNo == 0 || IsBreak(item) || (itemNo > 0 && IsBreak(data.GetItem(itemNo - 1)))) place = 0;
    item->SetContinuesPara(place == 1);
    item->SetLineBreakBefore(place == 2);
    if (place != 0) item->ParaNo = data.GetItem(itemNo - 1)->ParaNo;
}

inline int PlaceOf(const TCustomDVData& data, int itemNo) {
    const TCustomDVItemInfo* item = data.GetItem(itemNo);
    return item->GetContinuesPara() ? 1 : (item->GetLineBreakBefore() ? 2 : 0);
}

template <class R>
inline void BuildDocument(TCustomDVData& data, R& rng, int paragraphs) {
    for (int p = 0; p < paragraphs; ++p) {
        const int paraNo = rng.Below(kParaStyles);
        const int items = 1 + rng.Below(4);
        for (int i = 0; i < items; ++i) {
            std::string text;
            auto item = RandomItem(data, rng, paraNo, text);
            const bool brk = IsBreak(item.get());
            const int at = data.ItemListCount();
            data.InsertItemAt(at, text, std::move(item));
            SetPlace(data, at, i == 0 ? 0 : (rng.Chance(15) ? 2 : 1));
            if (brk) break;
        }
    }
}

// What an edit touched: items first..last (numbers from before the edit)
// and the items it added (negative: deleted).
struct Change {
    int firstItem = 0, lastItem = 0, itemsAdded = 0;
    const char* kind = "";
};

// The paragraph's last item (the item before the next paragraph start).
inline int LastParaItem(const TCustomDVData& data, int itemNo) {
    const int n = data.ItemListCount();
    while (itemNo + 1 < n && !data.GetItem(itemNo + 1)->StartsParagraph()) ++itemNo;
    return itemNo;
}

// Applies one random edit; false when the document offered nothing to do.
template <class R>
inline bool RandomChange(TCustomDVData& data, R& rng, Change& c, int from = 0, int to = -1) {
    const int n = data.ItemListCount();
    // The items an edit may touch: from..to (to < 0: to the end).
    const int lo = std::clamp(from, 0, std::max(0, n - 1));
    const int hi = to < 0 ? n - 1 : std::clamp(to, lo, std::max(0, n - 1));
    const auto pick = [&](int count) { return lo == 0 && hi == count - 1 ? rng.Below(count) : lo + rng.Below(hi - lo + 1); };
    if (n == 0) {
        std::string text;
        data.InsertItemAt(0, "", RandomItem(data, rng, 0, text));
        c = {0, -1, 1, "insert into empty"};
        return true;
    }
    const int i = pick(n);
    TCustomDVItemInfo* item = data.GetItem(i);
    const bool isText = item->StyleNo >= 0;
    switch (rng.Below(10)) {
        case 0:
        case 1: {  // characters typed
            if (!isText) return false;
            std::string s = data.GetItemRawText(i);
            s.insert(static_cast<size_t>(rng.Below(static_cast<int>(s.size()) + 1)), RandomWords(rng, 2));
            data.SetItemRawText(i, s);
            c = {i, i, 0, "insert chars"};
            return true;
        }
        case 2: {  // characters deleted
            if (!isText) return false;
            std::string s = data.GetItemRawText(i);
            if (s.empty()) return false;
            const int at = rng.Below(static_cast<int>(s.size()));
            s.erase(static_cast<size_t>(at), static_cast<size_t>(1 + rng.Below(6)));
            data.SetItemRawText(i, s);
            c = {i, i, 0, "delete chars"};
            return true;
        }
        case 3: {  // an item split in two
            if (!isText) return false;
            const std::string s = data.GetItemRawText(i);
            const size_t at = static_cast<size_t>(rng.Below(static_cast<int>(s.size()) + 1));
            auto t = std::make_unique<TDVTextItemInfo>(&data);
            t->StyleNo = rng.Chance(50) ? item->StyleNo : rng.Below(kTextStyles);
            t->ParaNo = item->ParaNo;
            data.SetItemRawText(i, s.substr(0, at));
            data.InsertItemAt(i + 1, s.substr(at), std::move(t));
            SetPlace(data, i + 1, rng.Chance(70) ? 1 : (rng.Chance(50) ? 0 : 2));
            c = {i, i, 1, "split"};
            return true;
        }
        case 4: {  // two text items joined
            if (!isText || i + 1 >= n) return false;
            TCustomDVItemInfo* next = data.GetItem(i + 1);
            if (next->StyleNo < 0 || !next->GetContinuesPara()) return false;
            data.SetItemRawText(i, data.GetItemRawText(i) + data.GetItemRawText(i + 1));
            data.DeleteItems(i + 1, 1);
            c = {i, i + 1, -1, "join"};
            return true;
        }
        case 5: {  // items inserted
            const int at = lo == 0 && hi == n - 1 ? rng.Below(n + 1) : lo + rng.Below(hi - lo + 2);
            const int m = 1 + rng.Below(3);
            const int paraNo = rng.Below(kParaStyles);
            for (int k = 0; k < m; ++k) {
                std::string text;
                auto added = RandomItem(data, rng, paraNo, text);
                data.InsertItemAt(at + k, text, std::move(added));
                SetPlace(data, at + k, rng.Below(3));
            }
            // What followed may now sit after a break, or start the document.
            if (at + m < data.ItemListCount()) SetPlace(data, at + m, PlaceOf(data, at + m));
            const int touched = std::max(0, at - 1);
            c = {touched, touched, m, "insert items"};
            return true;
        }
        case 6: {  // items deleted
            const int m = 1 + rng.Below(std::min(3, n - i));
            data.DeleteItems(i, m);
            if (i < data.ItemListCount()) SetPlace(data, i, PlaceOf(data, i));
            c = {i, i + m - 1, -m, "delete items"};
            return true;
        }
        case 7: {  // continue-paragraph flag set or cleared
            if (i == 0) return false;
            SetPlace(data, i, item->GetContinuesPara() ? 0 : 1);
            c = {i, i, 0, "continue flag"};
            return true;
        }
        case 8: {  // line-break flag set or cleared
            if (i == 0) return false;
            SetPlace(data, i, item->GetLineBreakBefore() ? 1 : 2);
            c = {i, i, 0, "line break flag"};
            return true;
        }
        default: {  // paragraph style changed
            const int first = data.GetFirstParaItem(i);
            const int last = LastParaItem(data, i);
            if (IsBreak(data.GetItem(first))) return false;
            const int paraNo = rng.Below(kParaStyles);
            for (int k = first; k <= last; ++k) data.GetItem(k)->ParaNo = paraNo;
            c = {first, last, 0, "paragraph style"};
            return true;
        }
    }
}

}  // namespace randomdoc
