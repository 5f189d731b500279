#include "richtext/view/LinearPositions.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "richtext/model/CDVData.h"
#include "richtext/model/DVUni.h"
#include "richtext/view/CDVFData.h"
#include "richtext/view/DocView.h"

namespace richtext {

int LinearSeparatorLength = 1;
char16_t NonTextItemChar = u' ';

int LinearSeparator() { return LinearSeparatorLength >= 2 ? 2 : 1; }

namespace linear_detail {

// Documents nested deeper than this (tables in cells in tables ...) are not
// walked into: their holder counts as one character, the same way in every
// function, so that positions and text stay consistent.
constexpr int kMaxLinearDepth = 200;
// The in-place editors a view may hold one inside another.
constexpr int kMaxEditorChain = 64;

// Walks touch every item object they pass, and a long document's objects
// do not stay in the cache: the objects a few items ahead are asked for
// while the current one is counted.
constexpr size_t kPrefetchAhead = 64;
inline void PrefetchAhead(const TDVItemList& items, size_t i) {
#if defined(__GNUC__) || defined(__clang__)
    if (i + kPrefetchAhead < items.size()) __builtin_prefetch(items[i + kPrefetchAhead].Item.get());
#else
    (void)items;
    (void)i;
#endif
}

inline bool IsText(const TDVItemEntry& e) { return e.Item->StyleNo >= 0; }

inline int64_t TextUnits(const TDVItemEntry& e) {
    return (e.Item->ItemOptions & dvioUnicodeText) ? static_cast<int64_t>(e.Text.size() / 2)
                                                   : static_cast<int64_t>(e.Text.size());
}

// Whether item i is preceded by a separator inside its document (the first
// item's separator belongs to whoever holds the document).
inline bool HasLead(const TDVItemEntry& e, int i) { return i > 0 && !e.Item->GetContinuesPara(); }

// Calls fn(document) for each formatted document item holds, in its order,
// each one as it is being edited (an in-place editor's data stands for the
// cell it edits); answers how many there were. Text items hold none; a
// note's document is not formatted and does not count.
template <class Fn>
int ForEachSubDocument(const TDVItemEntry& e, int depth, Fn&& fn) {
    if (IsText(e) || depth >= kMaxLinearDepth) return 0;
    TCustomDVItemInfo* item = e.Item.get();
    void* pos = nullptr;
    TDVDocumentHooks* sub = item->GetSubData(pos, 0);
    int n = 0;
    for (int guard = 0; sub != nullptr && guard < kMaxSubDocumentsPerItem; ++guard) {
        if (sub->IsFormattedData()) {
            if (auto* d = dynamic_cast<TCustomDVData*>(sub)) {
                TCustomDVData* editing = d->GetEditingData();
                ++n;
                if (!fn(editing != nullptr ? editing : d)) return n;
            }
        }
        if (pos == nullptr) break;
        sub = item->GetSubData(pos, 1);
    }
    return n;
}

// Whether the item holds formatted documents (a cheap test first: text
// items never do).
inline bool HoldsDocuments(const TDVItemEntry& e, int depth) {
    if (IsText(e) || depth >= kMaxLinearDepth) return false;
    return ForEachSubDocument(e, depth, [](TCustomDVData*) { return false; }) > 0;
}

struct Counter {
    int64_t sep = LinearSeparator();

    // The whole document, without its first item's separator.
    int64_t Document(TCustomDVData& data, int depth) {
        const TDVItemList& items = data.Items();
        int64_t total = 0;
        const int count = static_cast<int>(items.size());
        for (int i = 0; i < count; ++i) {
            PrefetchAhead(items, static_cast<size_t>(i));
            total += Item(items[static_cast<size_t>(i)], i, depth);
        }
        return total;
    }

    // Item i whole, with its separator when it has one.
    int64_t Item(const TDVItemEntry& e, int i, int depth) {
        int64_t n = HasLead(e, i) ? sep : 0;
        if (IsText(e)) return n + TextUnits(e);
        int64_t inner = 0;
        const int subs = ForEachSubDocument(e, depth, [&](TCustomDVData* d) {
            inner += sep + Document(*d, depth + 1);
            return true;
        });
        return n + (subs > 0 ? inner + sep : 1);
    }

    // ItemToLinear's walk: linear grows by everything before (itemNo, offs)
    // of target, or by the whole of data when target is not inside it.
    bool Find(TCustomDVData& data, TCustomDVData* target, int itemNo, int offs, int depth, int64_t& linear) {
        const TDVItemList& items = data.Items();
        const int count = static_cast<int>(items.size());
        if (&data == target) {
            const int last = std::clamp(itemNo, 0, count);
            for (int i = 0; i < last; ++i) {
                PrefetchAhead(items, static_cast<size_t>(i));
                linear += Item(items[static_cast<size_t>(i)], i, depth);
            }
            if (itemNo < 0 || itemNo >= count) return true;
            const TDVItemEntry& e = items[static_cast<size_t>(itemNo)];
            const int64_t lead = HasLead(e, itemNo) ? sep : 0;
            if (IsText(e)) linear += lead + std::clamp<int64_t>(int64_t{offs} - 1, 0, TextUnits(e));
            else linear += offs >= 1 ? Item(e, itemNo, depth) : lead;
            return true;
        }
        for (int i = 0; i < count; ++i) {
            PrefetchAhead(items, static_cast<size_t>(i));
            const TDVItemEntry& e = items[static_cast<size_t>(i)];
            if (!HoldsDocuments(e, depth)) {
                linear += Item(e, i, depth);
                continue;
            }
            if (HasLead(e, i)) linear += sep;
            bool found = false;
            ForEachSubDocument(e, depth, [&](TCustomDVData* d) {
                linear += sep;
                found = Find(*d, target, itemNo, offs, depth + 1, linear);
                return !found;
            });
            if (found) return true;
            linear += sep;
        }
        return false;
    }

    // LinearToItem's walk; linear is used up by the items passed.
    bool Locate(TCustomDVData& data, int64_t& linear, int& offs, int& itemNo, TCustomDVData*& found, int depth) {
        const TDVItemList& items = data.Items();
        const int count = static_cast<int>(items.size());
        for (int i = 0; i < count; ++i) {
            PrefetchAhead(items, static_cast<size_t>(i));
            const TDVItemEntry& e = items[static_cast<size_t>(i)];
            const int64_t lead = HasLead(e, i) ? sep : 0;
            if (HoldsDocuments(e, depth)) {
                // A position inside a separator (of length 2) goes to the
                // next place a caret can stand.
                linear -= lead;
                if (linear <= 0) return Answer(data, i, 0, offs, itemNo, found, linear);
                bool hit = false;
                ForEachSubDocument(e, depth, [&](TCustomDVData* d) {
                    linear = std::max<int64_t>(linear - sep, 0);
                    hit = Locate(*d, linear, offs, itemNo, found, depth + 1);
                    return !hit;
                });
                if (hit) return true;
                linear -= sep;
                if (linear <= 0) return Answer(data, i, 1, offs, itemNo, found, linear);
                continue;
            }
            const int64_t units = IsText(e) ? TextUnits(e) : 1;
            if (lead + units >= linear) {
                const int64_t inItem = std::max<int64_t>(linear - lead, 0);
                if (IsText(e)) return Answer(data, i, static_cast<int>(inItem + 1), offs, itemNo, found, linear);
                return Answer(data, i, static_cast<int>(std::min<int64_t>(inItem, 1)), offs, itemNo, found, linear);
            }
            linear -= lead + units;
        }
        return false;
    }

    static bool Answer(TCustomDVData& data, int i, int at, int& offs, int& itemNo, TCustomDVData*& found,
                       int64_t& linear) {
        linear = 0;
        itemNo = i;
        offs = std::clamp(at, data.ItemStartOffset(i), data.ItemEndOffset(i));
        found = &data;
        return true;
    }
};

// Collects the text of a range in one walk: first skipping, then taking.
struct RangeWalk {
    int64_t sep = LinearSeparator();
    int64_t skip = 0;
    int64_t left = 0;
    std::u16string out;
    char16_t nonText = NonTextItemChar;

    bool Done() const { return left <= 0; }

    // n units of which the part in the range is appended by put(from, take).
    template <class Put>
    void Units(int64_t n, Put&& put) {
        if (skip >= n) {
            skip -= n;
            return;
        }
        const int64_t from = skip;
        skip = 0;
        const int64_t take = std::min(n - from, left);
        put(from, take);
        left -= take;
    }

    void Separator() {
        Units(sep, [&](int64_t from, int64_t take) {
            static const char16_t kCrLf[] = u"\r\n";
            const char16_t* s = sep == 1 ? u"\r" : kCrLf;
            out.append(s + from, static_cast<size_t>(take));
        });
    }

    void Text(TCustomDVData& data, int i, const TDVItemEntry& e) {
        const int64_t n = TextUnits(e);
        if (skip >= n) {
            skip -= n;
            return;
        }
        Units(n, [&](int64_t from, int64_t take) {
            if (take <= 0) return;
            const size_t f = static_cast<size_t>(from), t = static_cast<size_t>(take);
            if (e.Item->ItemOptions & dvioUnicodeText) {
                const size_t at = out.size();
                out.resize(at + t);
                std::memcpy(out.data() + at, e.Text.data() + f * 2, t * 2);
                return;
            }
            // 8-bit text through its style's code page. A double-byte
            // character counts its two bytes, as the item's offsets do: its
            // UTF-16 form is made up to that count with NonTextItemChar.
            const std::u16string wide = CopyBytesToWideString(
                ConvertToUnicodeText(data.GetStyleCodePage(data.ItemStyleNo(i)), std::string_view(e.Text).substr(f, t)));
            out.append(wide, 0, std::min(wide.size(), t));
            if (wide.size() < t) out.append(t - wide.size(), nonText);
        });
    }

    void Other(const TDVItemEntry& e) {
        const char16_t c = e.Item->StyleNo == dvsTab ? u'\t' : nonText;
        Units(1, [&](int64_t, int64_t take) {
            if (take > 0) out.push_back(c);
        });
    }

    void Document(TCustomDVData& data, int depth) {
        const TDVItemList& items = data.Items();
        const int count = static_cast<int>(items.size());
        for (int i = 0; i < count && !Done(); ++i) {
            PrefetchAhead(items, static_cast<size_t>(i));
            const TDVItemEntry& e = items[static_cast<size_t>(i)];
            if (HasLead(e, i)) Separator();
            if (Done()) return;
            if (IsText(e)) {
                Text(data, i, e);
                continue;
            }
            if (!HoldsDocuments(e, depth)) {
                Other(e);
                continue;
            }
            ForEachSubDocument(e, depth, [&](TCustomDVData* d) {
                Separator();
                if (!Done()) Document(*d, depth + 1);
                return !Done();
            });
            if (!Done()) Separator();
        }
    }
};

}  // namespace linear_detail

using linear_detail::Counter;

TCustomDVData* GetInnermostEditingData(TCustomDocView& control) {
    TCustomDocView* view = &control;
    for (int n = 0; n < linear_detail::kMaxEditorChain; ++n) {
        auto* inner = dynamic_cast<TCustomDocView*>(view->GetChildEditor());
        if (inner == nullptr) break;
        view = inner;
    }
    return &view->DVData();
}

int64_t GetLinearTextLength(TCustomDocView& control) {
    TCustomDVData& root = control.DVData();
    if (root.ItemListCount() == 0) return 0;
    // The count without the first separator is the position after the last
    // item less that separator: what plain text holds.
    return Counter{}.Document(root, 0);
}

bool ItemToLinear(TCustomDVData* /*root*/, TCustomDVData* data, TCustomDVData* target, int64_t& linear, int offs,
                  int itemNo) {
    if (data == nullptr || target == nullptr) return false;
    Counter c;
    int64_t at = data->ItemListCount() > 0 ? c.sep : 0;
    if (!c.Find(*data, target, itemNo, offs, 0, at)) return false;
    linear += at;
    return true;
}

bool LinearToItem(TCustomDVData* /*root*/, TCustomDVData* data, int64_t& linear, int& offs, int& itemNo,
                  TCustomDVData*& foundData) {
    offs = 0;
    itemNo = -1;
    foundData = nullptr;
    if (data == nullptr || linear < 0) return false;
    return Counter{}.Locate(*data, linear, offs, itemNo, foundData, 0);
}

void GetLinearSelection(TCustomDocView& control, int64_t& selStart, int64_t& selLength) {
    selStart = selLength = 0;
    TCustomDVData* root = &control.DVData();
    auto* editing = dynamic_cast<TCustomDVFormattedData*>(GetInnermostEditingData(control));
    if (editing == nullptr) return;
    int si = -1, so = 0, ei = -1, eo = 0;
    editing->DoGetSelBounds(si, so, ei, eo, false);
    if (si < 0 || ei < 0) return;
    const int64_t sep = LinearSeparator();
    int64_t start = 0, end = 0;
    if (!ItemToLinear(root, root, editing, start, so, si)) return;
    // A caret is one walk.
    if (si == ei && so == eo) end = start;
    else if (!ItemToLinear(root, root, editing, end, eo, ei)) return;
    selStart = std::max<int64_t>(start - sep, 0);
    selLength = std::max<int64_t>(end - sep, 0) - selStart;
}

bool SetLinearSelection(TCustomDocView& control, int64_t selStart, int64_t selLength) {
    TCustomDVData* root = &control.DVData();
    int64_t a = selStart, b = selStart + selLength;
    int so = 0, si = -1, eo = 0, ei = -1;
    TCustomDVData *sd = nullptr, *ed = nullptr;
    if (!LinearToItem(root, root, a, so, si, sd) || !LinearToItem(root, root, b, eo, ei, ed)) return false;
    if (sd != ed) return false;
    auto* data = dynamic_cast<TCustomDVFormattedData*>(sd);
    if (data == nullptr) return false;
    data->SelectRange(si, so, ei, eo);
    control.Invalidate();
    return true;
}

std::u16string GetLinearTextRange(TCustomDocView& control, int64_t rangeStart, int64_t rangeLength) {
    if (rangeLength == 0) return {};
    linear_detail::RangeWalk w;
    w.skip = std::max<int64_t>(rangeStart, 0);
    w.left = rangeLength < 0 ? std::numeric_limits<int64_t>::max() : rangeLength;
    w.Document(control.DVData(), 0);
    return std::move(w.out);
}

}  // namespace richtext
