// Document data: sub-documents, the RTF font table, construction, reading
// the items, and images saved beside HTML.
#include "richtext/model/CDVData.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <set>

#include "platform/gfx/Jpeg.h"
#include "platform/rtl/CharProps.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/FileIO.h"
#include "platform/rtl/SysUtils.h"
#include "richtext/model/CDVDataImpl.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVRTFReaderProps.h"
#include "richtext/model/DVSeqItem.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"

namespace richtext {

using namespace cdvdata;

// The item is walked through a cursor: GetSubData with 0 starts it, with 1 moves it on. The count
// limit ends the walk even if an item never reports its end. Sub-documents that are not
// TCustomDVData, and the one given as except, are left out; the rest keep the item's order.
std::vector<TCustomDVData*> SubDocumentsOf(TCustomDVItemInfo* item, const TCustomDVData* except) {
    std::vector<TCustomDVData*> subs;
    void* pos = nullptr;
    TDVDocumentHooks* sub = item->GetSubData(pos, 0);
    for (int n = 0; sub != nullptr && n < kMaxSubDocumentsPerItem; ++n) {
        if (auto* d = dynamic_cast<TCustomDVData*>(sub); d != nullptr && d != except) subs.push_back(d);
        // A null cursor means nothing follows, but the sub-document just returned still counts, so
        // this test must come after it is stored.
        if (pos == nullptr) break;
        sub = item->GetSubData(pos, 1);
    }
    return subs;
}

// Gathers the sub-documents until sub is met, then visits them backwards, nearest first: with A,
// B, C and sub = C the visits are B, then A. Returns true as soon as a visit does. If sub is not
// among them, nothing is visited and the result is false.
bool TCustomDVItemInfo::VisitSubDataBefore(const TDVDocumentHooks* sub,
                                           const std::function<bool(TDVDocumentHooks*)>& visit) {
    std::vector<TDVDocumentHooks*> before;
    void* pos = nullptr;
    TDVDocumentHooks* d = GetSubData(pos, 0);
    for (int n = 0; d != nullptr && n < kMaxSubDocumentsPerItem; ++n) {
        if (d == sub) {
            for (auto it = before.rbegin(); it != before.rend(); ++it)
                if (visit(*it)) return true;
            return false;
        }
        before.push_back(d);
        if (pos == nullptr) break;
        d = GetSubData(pos, 1);
    }
    return false;
}

namespace {

// Bound of the search for a free image file name.
constexpr int kMaxImageNameTries = 100000;

}  // namespace

void ReplaceAllStr(std::string& text, std::string_view oldText, std::string_view newText) {
    ReplaceAll(text, oldText, newText);
}

// ---------------------------------------------------------------------------
// RTF font table

int TDVRTFFontTable::IndexOf(std::string_view fontName, uint8_t charset) const {
    // Folds ASCII letters only, whatever the locale; other bytes of a font name must match
    // exactly.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < items_.size(); ++i) {
        const TDVRTFFontTableItem& e = items_[i];
        // The equal sizes are needed below: std::equal takes its length from fontName alone and
        // would read past a shorter entry.
        if (e.Charset != charset || e.FontName.size() != fontName.size()) continue;
        if (std::equal(fontName.begin(), fontName.end(), e.FontName.begin(),
                       [&](char a, char b) { return lower(a) == lower(b); }))
            return static_cast<int>(i);
    }
    return -1;
}

// The same name with another charset is a separate entry. New entries go to the end, so indexes
// handed out earlier stay valid.
int TDVRTFFontTable::Add(std::string_view fontName, uint8_t charset) {
    const int i = IndexOf(fontName, charset);
    if (i >= 0) return i;
    items_.push_back({std::string(fontName), charset});
    return Count() - 1;
}

const TDVRTFFontTableItem& TDVRTFFontTable::Items(int index) const {
    if (index < 0 || index >= Count()) ListIndexError(index);
    return items_[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------------------
// Construction

TCustomDVData::TCustomDVData() = default;

TCustomDVData::~TCustomDVData() {
    // Clear is virtual; the base's runs here, where the ways up no longer
    // reach the derived document. Markers leave the list they are registered
    // in, which needs no way up.
    TCustomDVData::Clear();
}

// Throws for a negative or too large index, and so for any index when the document is empty. The
// result can index the list directly.
size_t TCustomDVData::CheckIndex(int itemNo) const {
    if (itemNo < 0 || itemNo >= ItemListCount()) throw EDocViewError(dverr::ItemIndexOutOfBounds);
    return static_cast<size_t>(itemNo);
}

// ---------------------------------------------------------------------------
// Reading

TCustomDVItemInfo* TCustomDVData::GetItem(int itemNo) const { return (*items_)[CheckIndex(itemNo)].Item.get(); }

// Warms the cache in steps that build on each other: stage 0 the list members of this object,
// stage 1 the first entries, later stages the items and their longer texts. Each stage reads what
// the one before it requested, so they pay off only in that order. They are hints and change no
// data.
void TCustomDVData::PrefetchItems(int stage) const {
    if (stage == 0) {
        __builtin_prefetch(&ownItems_);
        __builtin_prefetch(&items_);
        return;
    }
    const TDVItemList& list = *items_;
    if (list.empty()) return;
    if (stage == 1) {
        // The first entries (two lines hold three of them).
        const char* first = reinterpret_cast<const char*>(&list[0]);
        __builtin_prefetch(first);
        if (list.size() > 1) __builtin_prefetch(first + 64);
        return;
    }
    const size_t n = std::min<size_t>(list.size(), 4);
    for (size_t i = 0; i < n; ++i) {
        const TDVItemEntry& e = list[i];
        __builtin_prefetch(e.Item.get());
        // In libstdc++ a string of up to 15 characters lies inside the entry itself; only a longer
        // one has a separate buffer worth fetching.
        if (e.Text.size() > 15) __builtin_prefetch(e.Text.data());
    }
}

int TCustomDVData::IndexOfItem(const TCustomDVItemInfo* item) const {
    for (size_t i = 0; i < items_->size(); ++i)
        if ((*items_)[i].Item.get() == item) return static_cast<int>(i);
    return -1;
}

// Only dvsDefStyle is replaced, by the default text style of the paragraph style; other numbers,
// negative ones too, pass through unchanged. The fallback is 0 when there is no style object,
// paraNo is out of range or the paragraph style names no default.
int32_t TCustomDVData::ResolveStyleNo(int32_t styleNo, int32_t paraNo) const {
    if (styleNo != dvsDefStyle) return styleNo;
    TDVStyle* style = const_cast<TCustomDVData*>(this)->GetDVStyle();
    if (style == nullptr || paraNo < 0 || paraNo >= style->ParaStyles().Count()) return 0;
    const int32_t def = static_cast<TParaInfo&>(style->ParaStyles().Item(paraNo)).DefStyleNo;
    return def < 0 ? 0 : def;
}

int32_t TCustomDVData::ItemStyleNo(int itemNo) const {
    const TCustomDVItemInfo* item = GetItem(itemNo);
    return ResolveStyleNo(item->StyleNo, item->ParaNo);
}

const std::string& TCustomDVData::GetItemRawText(int itemNo) const { return (*items_)[CheckIndex(itemNo)].Text; }

void TCustomDVData::SetItemRawText(int itemNo, std::string text) { (*items_)[CheckIndex(itemNo)].Text = std::move(text); }

// Unlike GetItemRawText, an index out of range gives an empty string instead of an exception.
std::string TCustomDVData::GetItemTextR(int itemNo) {
    if (itemNo < 0 || itemNo >= ItemListCount()) return {};
    return (*items_)[static_cast<size_t>(itemNo)].Text;
}

// Text without the Unicode flag is returned byte for byte; Unicode text is converted with the code
// page of the item's resolved style.
std::string TCustomDVData::ItemTextAnsi(int itemNo) const {
    const TDVItemEntry& e = (*items_)[CheckIndex(itemNo)];
    if (!(e.Item->ItemOptions & dvioUnicodeText)) return e.Text;
    return ConvertFromUnicodeText(const_cast<TCustomDVData*>(this)->GetStyleCodePage(ItemStyleNo(itemNo)), e.Text);
}

// Counted in caret units: 1 for a non-text item, bytes for plain text, UTF-16 units for Unicode
// text, where 10 stored bytes make a length of 5.
int TCustomDVData::ItemLength(int itemNo) const {
    const TDVItemEntry& e = (*items_)[CheckIndex(itemNo)];
    if (!IsTextItem(e.Item.get())) return 1;
    return (e.Item->ItemOptions & dvioUnicodeText) ? static_cast<int>(e.Text.size() / 2)
                                                    : static_cast<int>(e.Text.size());
}

// Caret offsets in text run from 1 to length + 1, so "abc" has 1 to 4; a non-text item has just 0
// (before it) and 1 (after it).
int TCustomDVData::ItemStartOffset(int itemNo) const { return IsTextItem(GetItem(itemNo)) ? 1 : 0; }

int TCustomDVData::ItemEndOffset(int itemNo) const {
    return IsTextItem(GetItem(itemNo)) ? ItemLength(itemNo) + 1 : 1;
}

bool TCustomDVData::StartsNewLine(int itemNo) const { return itemNo == 0 || !GetItem(itemNo)->GetContinuesPara(); }

bool TCustomDVData::StartsParagraph(int itemNo) const { return itemNo == 0 || GetItem(itemNo)->StartsParagraph(); }

bool TCustomDVData::GetPageBreakBefore(int itemNo) const { return GetItem(itemNo)->GetPageBreakBefore(); }

void TCustomDVData::SetPageBreakBefore(int itemNo, bool value) {
    // Must precede the step back to a marker: in a document of 5 items whose item 4 is a list
    // marker, index 5 would otherwise become 4 and pass as valid.
    CheckIndex(itemNo);
    if (itemNo > 0 && GetItem(itemNo - 1)->StyleNo == dvsListMarker) --itemNo;
    GetItem(itemNo)->SetPageBreakBefore(value);
}

int TCustomDVData::GetFirstParaItem(int itemNo) const {
    CheckIndex(itemNo);
    while (itemNo > 0 && !StartsParagraph(itemNo)) --itemNo;
    return itemNo;
}

int TCustomDVData::GetFirstLineItem(int itemNo) const {
    CheckIndex(itemNo);
    while (itemNo > 0 && !StartsNewLine(itemNo)) --itemNo;
    return itemNo;
}

// Widens both ends to whole paragraphs. With 7 items and paragraphs starting at 0, 3 and 5, the
// range 4..5 becomes 3..6. Ends out of range are clamped first; in an empty document both are left
// as they were.
void TCustomDVData::ExpandToParagraphs(int& first, int& last) const {
    if (ItemListCount() == 0) return;
    ClampItemNo(first);
    ClampItemNo(last);
    first = GetFirstParaItem(first);
    while (last + 1 < ItemListCount() && !StartsParagraph(last + 1)) ++last;
}

void TCustomDVData::ExpandToLines(int& first, int& last) const {
    if (ItemListCount() == 0) return;
    ClampItemNo(first);
    ClampItemNo(last);
    first = GetFirstLineItem(first);
    while (last + 1 < ItemListCount() && !StartsNewLine(last + 1)) ++last;
}

// The order of the tests matters for an empty list: the first gives -1 and the second lifts it to
// 0. That 0 is no valid index, which is why the Expand methods return early when there are no
// items.
void TCustomDVData::ClampItemNo(int& itemNo) const {
    if (itemNo >= ItemListCount()) itemNo = ItemListCount() - 1;
    if (itemNo < 0) itemNo = 0;
}

int TCustomDVData::FindControlItemNo(const void* control) const {
    for (size_t i = 0; i < items_->size(); ++i)
        if ((*items_)[i].Item->OwnsControl(control)) return static_cast<int>(i);
    return -1;
}

// The default code page of the style serves both for a style number out of range and for a font
// with the default charset; 0 is returned only without a style object or if a page itself is 0.
unsigned TCustomDVData::GetStyleCodePage(int32_t styleNo) {
    TDVStyle* style = GetDVStyle();
    if (style == nullptr) return 0;
    if (styleNo < 0 || styleNo >= style->TextStyles().Count()) return style->DefCodePage;
    const auto& font = static_cast<TFontInfo&>(style->TextStyles().Item(styleNo));
    if (font.Charset == platform::DEFAULT_CHARSET) return style->DefCodePage;
    return CharsetToStyleCodePage(static_cast<uint8_t>(font.Charset), style->DefCodePage);
}

// The first item of the paragraph decides: its ParaNo is copied to the items after it up to the
// next paragraph start. itemNo may be any item of the paragraph.
void TCustomDVData::SyncParagraphParaNo(int itemNo) {
    const int first = GetFirstParaItem(itemNo);
    const int32_t paraNo = GetItem(first)->ParaNo;
    for (int i = first + 1; i < ItemListCount() && !StartsParagraph(i); ++i) GetItem(i)->ParaNo = paraNo;
}

void TCustomDVData::CheckUnicodeLength(const std::string& utf16Bytes) {
    if (utf16Bytes.size() % 2 != 0) throw EDocViewError(dverr::UnicodeOperation);
}

// Negative, zero or positive as the first position lies before, at or after the second in their
// nearest common document. If data1 sits in item 4 of the root and data2 is the root at item 6,
// the result is 4 - 6 = -2. Two positions inside the same item of that document compare as 0.
// Documents with no common ancestor raise an error.
int TCustomDVData::CompareDocPositions(TCustomDVData* data1, int itemNo1, TCustomDVData* data2, int itemNo2) {
    // The chain of (document, item) pairs from data1 up to its root.
    std::vector<std::pair<TCustomDVData*, int>> chain;
    for (int n = 0; data1 != nullptr && n < kMaxNesting; ++n) {
        chain.push_back({data1, itemNo1});
        // Starts as null, so the climb ends at a document that reports no parent.
        TCustomDVData* up = nullptr;
        int upItem = -1;
        data1->GetParentItemPosition(up, upItem);
        data1 = up;
        itemNo1 = upItem;
    }
    for (int n = 0; data2 != nullptr && n < kMaxNesting; ++n) {
        for (const auto& [d, i] : chain)
            if (d == data2) return i - itemNo2;
        TCustomDVData* up = nullptr;
        int upItem = -1;
        data2->GetParentItemPosition(up, upItem);
        data2 = up;
        itemNo2 = upItem;
    }
    throw EDocViewError(dverr::ComparePositions);
}

// ---------------------------------------------------------------------------
// Further reading

bool TCustomDVData::ReadItemIntAttribute(int itemNo, int number, int32_t& value) const {
    return GetItem(itemNo)->ReadIntAttribute(number, value);
}

bool TCustomDVData::ReadItemStrAttribute(int itemNo, int number, std::string& text) const {
    return GetItem(itemNo)->ReadStrAttribute(number, text);
}

// pos counts characters from 1; a position outside the text is no delimiter, while a bad itemNo
// throws.
bool TCustomDVData::IsDelimiterAtPos(int itemNo, int pos) {
    const TDVItemEntry& e = (*items_)[CheckIndex(itemNo)];
    if (pos < 1) return false;
    char16_t ch = 0;
    if (e.Item->ItemOptions & dvioUnicodeText) {
        // Units are stored low byte first: pos 3 reads bytes 4 and 5.
        const size_t at = static_cast<size_t>(pos - 1) * 2;
        if (at + 1 >= e.Text.size()) return false;
        ch = static_cast<char16_t>(static_cast<uint8_t>(e.Text[at]) | (static_cast<uint8_t>(e.Text[at + 1]) << 8));
    } else {
        if (static_cast<size_t>(pos) > e.Text.size()) return false;
        ch = static_cast<uint8_t>(e.Text[static_cast<size_t>(pos - 1)]);
    }
    // The document's own set, when there is one, replaces the built-in test rather than adding to
    // it.
    if (const std::u16string* delimiters = GetDelimiters()) return delimiters->find(ch) != std::u16string::npos;
    return IsDelimiter(ch);
}

namespace {

// Up to count UTF-16 units of an item's text from unit index first (from 0).
std::u16string UnitWindow(const std::string& text, int first, int count) {
    std::u16string w;
    w.reserve(static_cast<size_t>(std::max(0, count)));
    for (int i = first; i < first + count; ++i) {
        const size_t at = static_cast<size_t>(i) * 2;
        // A negative first yields an empty window, not a shortened one; an odd byte at the end is
        // ignored.
        if (i < 0 || at + 1 >= text.size()) break;
        w.push_back(static_cast<char16_t>(static_cast<uint8_t>(text[at]) | (static_cast<uint8_t>(text[at + 1]) << 8)));
    }
    return w;
}

// Limits the text examined for one caret step, so moving through a very long item costs no more
// than through a short one.
constexpr int kClusterWindow = 128;

}  // namespace

// Caret offsets stop only at the boundaries of user-perceived characters
// (surrogate pairs, combining marks and joined sequences move as one), the
// same boundaries at which the layout cuts a line.
unsigned TCustomDVData::DoubleBytePageOf(int itemNo) const {
    const TDVItemEntry& e = (*items_)[CheckIndex(itemNo)];
    // Zero makes NextCharOffset and PrevCharOffset treat the item as one byte per character; it is
    // also the answer for Unicode text and for items with a negative style number.
    if (e.Item->StyleNo < 0 || (e.Item->ItemOptions & dvioUnicodeText)) return 0;
    const unsigned page = const_cast<TCustomDVData*>(this)->GetStyleCodePage(e.Item->StyleNo);
    return platform::IsDoubleBytePage(page) ? page : 0;
}

int TCustomDVData::NextCharOffset(int itemNo, int offset) const {
    const TDVItemEntry& e = (*items_)[CheckIndex(itemNo)];
    if (!(e.Item->ItemOptions & dvioUnicodeText)) {
        // A lead and a trail byte of a double-byte page are one character.
        const unsigned page = DoubleBytePageOf(itemNo);
        // Outside the text the step is a plain 1, even beyond the end; callers have to compare the
        // result with ItemEndOffset themselves.
        if (page == 0 || offset < 1 || offset > static_cast<int>(e.Text.size())) return offset + 1;
        return offset + static_cast<int>(platform::CharSequenceLength(page, e.Text, static_cast<size_t>(offset - 1)));
    }
    const int length = static_cast<int>(e.Text.size() / 2);
    if (offset < 1 || offset > length) return offset + 1;
    // Offset 3 in a text of 10 units gives a window that starts at unit 2 and holds the remaining
    // 8.
    const std::u16string w = UnitWindow(e.Text, offset - 1, std::min(kClusterWindow, length - offset + 1));
    // At least one unit is passed, so a caller looping over offsets cannot stall.
    return offset + std::max(1, platform::NextClusterBoundary(w, 0));
}

int TCustomDVData::PrevCharOffset(int itemNo, int offset) const {
    const TDVItemEntry& e = (*items_)[CheckIndex(itemNo)];
    if (!(e.Item->ItemOptions & dvioUnicodeText)) {
        const unsigned page = DoubleBytePageOf(itemNo);
        // Up to offset 2 at most one byte lies before the caret, so there is no pair to look for.
        if (page == 0 || offset <= 2 || offset > static_cast<int>(e.Text.size()) + 1) return offset - 1;
        // Pairs are framed from the start of the text: the start of the
        // character that holds the byte before offset.
        size_t at = 0, start = 0;
        const size_t target = static_cast<size_t>(offset - 1);
        // Scanning backwards would be ambiguous, as a trail byte may have the value of a lead
        // byte. For a lead, a trail and then "a", offset 3 stops with start 0 and returns 1, and
        // offset 4 returns 3.
        while (at < target) {
            start = at;
            at += std::max<size_t>(1, platform::CharSequenceLength(page, e.Text, at));
        }
        return static_cast<int>(start) + 1;
    }
    const int length = static_cast<int>(e.Text.size() / 2);
    if (offset <= 2 || offset > length + 1) return offset - 1;
    // The window ends just before the caret: for offset 200 it covers units 71 to 198. A cluster
    // starting at its index 127 gives 71 + 127 + 1 = 199.
    const int first = std::max(0, offset - 1 - kClusterWindow);
    const std::u16string w = UnitWindow(e.Text, first, offset - 1 - first);
    return first + platform::ClusterStartAtOrBefore(w, static_cast<int>(w.size()) - 1) + 1;
}

bool TCustomDVData::EnumItems(const TDVEnumItemsProc& proc, int& userValue1, void* userValue2) {
    return EnumItemsIn(this, proc, userValue1, userValue2, 0);
}

// Depth first: an item is reported before the contents of its sub-documents. Clearing cont ends
// the enumeration on every level, and the false result tells the caller so. userValue1 is one
// variable shared by all levels.
bool TCustomDVData::EnumItemsIn(TCustomDVData* data, const TDVEnumItemsProc& proc, int& userValue1,
                                void* userValue2, int depth) {
    // Returning true skips what is nested too deeply but lets the enumeration go on with the items
    // that follow.
    if (depth > kMaxNesting) return true;
    for (int i = 0; i < data->ItemListCount(); ++i) {
        bool cont = true;
        proc(data, i, cont, userValue1, userValue2);
        if (!cont) return false;
        // Leaving out data itself keeps an item that reports its own document from causing endless
        // recursion.
        for (TCustomDVData* d : SubDocumentsOf(data->GetItem(i), data))
            if (!EnumItemsIn(d, proc, userValue1, userValue2, depth + 1)) return false;
    }
    return true;
}

// The result is an index in this document: of the item itself, or of the item here that holds it
// at whatever depth. The index found in a nested document only shows that it is there. fromItemNo
// limits this level alone; sub-documents are searched from their start.
int TCustomDVData::FindItemOrOwner(const TCustomDVItemInfo* item, int fromItemNo) {
    for (int i = std::max(0, fromItemNo); i < ItemListCount(); ++i) {
        TCustomDVItemInfo* candidate = GetItem(i);
        if (candidate == item) return i;
        for (TCustomDVData* d : SubDocumentsOf(candidate, this))
            if (d->FindItemOrOwner(item, 0) >= 0) return i;
    }
    return -1;
}

void TCustomDVData::MarkItemsStyles(TDVUsedStyles& used) {
    for (auto& e : *items_) e.Item->MarkUsedStyles(used);
}

void TCustomDVData::RenumberItemsStyles(TDVUsedStyles& used) {
    for (auto& e : *items_) e.Item->RenumberStyles(used);
}

// Takes the pointer and not the entries: afterwards both documents read and change the same list.
void TCustomDVData::AssignItemsList(TCustomDVData& source) { items_ = source.items_; }

// ---------------------------------------------------------------------------
// Images saved beside HTML

std::string TCustomDVData::MakeImageFileName(const std::string& path, const std::string& imagesPrefix,
                                             int& imageCounter, const std::string& ext, bool overwrite) {
    // Nested documents pass the request to the outermost one, so names for the whole tree are
    // chosen in one place.
    if (TCustomDVData* root = GetOutermostData(); root != this)
        return root->MakeImageFileName(path, imagesPrefix, imageCounter, ext, overwrite);
    std::string base = imagesPrefix;
    // A prefix with a colon or a leading slash or backslash is used as it stands; any other is put
    // after the directory of path. Path "out/doc.html", prefix "img", counter 0 and ".bmp" first
    // try "out/img1.bmp".
    const bool absolute = imagesPrefix.find(':') != std::string::npos ||
                          (!imagesPrefix.empty() && (imagesPrefix[0] == '/' || imagesPrefix[0] == '\\'));
    if (!absolute) {
        const size_t slash = path.find_last_of("/\\");
        base = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + imagesPrefix;
    }
    // The test against the maximum keeps the increment below from overflowing. The counter belongs
    // to the caller and keeps its value, so the next image goes on from there.
    for (int tries = 0; tries < kMaxImageNameTries && imageCounter < std::numeric_limits<int>::max(); ++tries) {
        ++imageCounter;
        const std::string name = base + std::to_string(imageCounter) + ext;
        if (overwrite) {
            if (!platform::FileExists(name)) return name;
            // Opening with "r+b" tests that the existing file can be written without emptying it;
            // one that cannot be opened is passed over for the next number.
            if (FILE* f = std::fopen(name.c_str(), "r+b")) {
                std::fclose(f);
                return name;
            }
            continue;
        }
        // Reserved by creating it: another writer cannot take the same name.
        if (FILE* f = std::fopen(name.c_str(), "wbx")) {
            std::fclose(f);
            return name;
        }
    }
    return {};
}

std::string TCustomDVData::SaveImageForHTML(const platform::TGraphic& graphic, TColor backColor,
                                            TDVHTMLSaveInfo& info) {
    std::string fileName;
    bool doDefault = true;
    DoSaveImage2(graphic, info, fileName, doDefault);
    // A handler that clears doDefault has dealt with the image itself; its file name is returned
    // unchanged, even when empty.
    if (!doDefault) return fileName;
    const bool jpeg = (info.SaveOptions & dvsoHtmlJpeg) != 0;
    const std::string name =
        MakeImageFileName(info.Path, info.ImagesPrefix, info.ImageCounter, jpeg ? ".jpg" : ".bmp",
                          GetOverwriteHTMLImages());
    if (name.empty()) return {};
    platform::TMemoryStream ms;
    // A graphic that is already JPEG is stored directly, since decoding and compressing it again
    // would lose quality. It does not get the background colour.
    if (jpeg && graphic.ClassName() == "TJPEGImage") {
        graphic.SaveToStream(ms);
    } else {
        // A graphic without a size still gets a bitmap of 1 by 1.
        const int w = std::max(1, graphic.Width()), h = std::max(1, graphic.Height());
        platform::TBitmap bmp(w, h, platform::TPixelFormat::pf32bit);
        platform::TCanvas& c = bmp.Canvas();
        c.Brush().Style = platform::TBrushStyle::bsSolid;
        c.Brush().Color = backColor == platform::clNone ? platform::clWhite : backColor;
        // Filled before drawing, so that transparent parts of the graphic show the background, or
        // white when none is set.
        c.FillRect(platform::TRect(0, 0, w, h));
        c.Draw(0, 0, graphic);
        if (jpeg) {
            platform::TJPEGImage jpg;
            jpg.Assign(bmp);
            jpg.SaveToStream(ms);
        } else {
            bmp.SaveToStream(ms);
        }
    }
    const std::string_view bytes(reinterpret_cast<const char*>(ms.Memory()), static_cast<size_t>(ms.Size()));
    // The image is encoded completely in memory before the file is touched. An empty result means
    // that no image was saved under the name.
    if (!platform::AtomicReplaceFile(name, bytes)) return {};
    return name;
}

}  // namespace richtext
