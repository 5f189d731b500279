/*
 * Numbers items that share a sequence name and saves them as SEQ fields in RTF and as text lines
 * in DVF. TDVSeqList keeps the items in order without owning them. Each item points back at its
 * list and caches its slot, which may go stale and is checked before use. An insert or removal
 * followed by RecalcCounters renumbers the later items of that name and rewrites their text. While
 * the list is held, removals leave null slots and the renumbering is noted; the last Release packs
 * the slots and recounts each noted name once.
 */
#include "richtext/model/DVSeqItem.h"

#include <algorithm>
#include <limits>

#include "richtext/model/DVFMisc.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVMarker.h"

namespace richtext {

namespace {

// Four lines of the item's own, four label lines, the text and the format string, matching indexes
// 0 to 9 in ReadDVFLine. Change the count together with the writer and the reader.
constexpr int kSeqLineCount = 10;
constexpr const char* kDefaultSeqName = "tdocview";

// Folds A to Z only, so the result does not depend on the locale and bytes above ASCII compare
// exactly.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only blanks may follow the number: "12 " passes, "12x" fails.
bool ParseInt(std::string_view text, int32_t& value) {
    std::string_view rest = text;
    return ReadDVFInteger(rest, value) && rest.find_first_not_of(' ') == std::string_view::npos;
}

TDVListType ListTypeOf(TDVSeqType type) {
    switch (type) {
        case TDVSeqType::dvseqDecimal: return TDVListType::dvlstDecimal;
        case TDVSeqType::dvseqLowerAlpha: return TDVListType::dvlstLowerAlpha;
        case TDVSeqType::dvseqUpperAlpha: return TDVListType::dvlstUpperAlpha;
        case TDVSeqType::dvseqLowerRoman: return TDVListType::dvlstLowerRoman;
        case TDVSeqType::dvseqUpperRoman: return TDVListType::dvlstUpperRoman;
    }
    return TDVListType::dvlstBullet;
}

}  // namespace

bool SameSeqName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

// ---------------------------------------------------------------------------
// The list

TDVSeqList::~TDVSeqList() {
    // The items outlive the list, so their back pointers are cleared; otherwise an item's
    // destructor would call Remove on a destroyed list. Null slots are removals made during a
    // hold.
    for (TDVSeqItemInfo* item : items_) {
        if (item == nullptr) continue;
        item->list_ = nullptr;
        item->IndexInList = -1;
    }
}

// Closes the null slots in place, refreshes the cached index of each survivor and moves
// pendingFrom_ along. With slots A, null, B, null, C and pendingFrom_ 3, C lands in slot 2 and
// pendingFrom_ becomes 2.
void TDVSeqList::Pack() const {
    if (holes_ == 0) return;
    size_t w = 0;
    int from = -1;
    for (size_t r = 0; r < items_.size(); ++r) {
        if (static_cast<int>(r) == pendingFrom_) from = static_cast<int>(w);
        if (TDVSeqItemInfo* item = items_[r]) {
            items_[w] = item;
            item->IndexInList = static_cast<int32_t>(w);
            ++w;
        }
    }
    // A pending start at or past the old end becomes the new end, where nothing is left to
    // recount.
    if (pendingFrom_ >= 0 && from < 0) from = static_cast<int>(w);
    items_.resize(w);
    holes_ = 0;
    pendingFrom_ = from;
}

// Trusts the cached index only if that slot really holds the item; otherwise it packs and
// searches. The quick path does not pack, so the result may count null slots before it.
int TDVSeqList::SlotOf(const TDVSeqItemInfo* item) const {
    const int i = item->IndexInList;
    if (i >= 0 && static_cast<size_t>(i) < items_.size() && items_[static_cast<size_t>(i)] == item) return i;
    Pack();
    const auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

int TDVSeqList::IndexOf(const TDVSeqItemInfo* item) const {
    Pack();
    const auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TDVSeqList::InsertAfter(TDVSeqItemInfo* item, TDVSeqItemInfo* prev) {
    // Leaving the old list comes first, since that may be this same list and would shift the
    // position worked out below.
    if (item->list_ != nullptr) item->list_->Remove(item);
    Pack();
    int at = 0;
    if (prev != nullptr) {
        const int p = prev->GetIndexInList(this);
        // No predecessor, or one that is not in this list, puts the item at the front.
        at = p >= 0 ? p + 1 : 0;
    }
    items_.insert(items_.begin() + at, item);
    item->list_ = this;
    item->IndexInList = at;
    // A pending start behind the new item moves with the item it marks; one equal to the insert
    // position stays, so the recount takes in the new item.
    if (pendingFrom_ > at) ++pendingFrom_;
}

void TDVSeqList::Remove(TDVSeqItemInfo* item) {
    if (Held()) {
        const int i = SlotOf(item);
        if (i < 0) return;
        // Nulling the slot instead of erasing it keeps the cached indexes of the other items valid
        // through a run of removals.
        items_[static_cast<size_t>(i)] = nullptr;
        ++holes_;
    } else {
        Pack();
        const int i = SlotOf(item);
        if (i < 0) return;
        items_.erase(items_.begin() + i);
    }
    item->list_ = nullptr;
    item->IndexInList = -1;
}

void TDVSeqList::RemoveAndRenumber(TDVSeqItemInfo* item) {
    const int at = SlotOf(item);
    if (at < 0) return;
    // Copied while the item is still in the list, because the name is needed after the removal to
    // find what to recount.
    const std::string name = item->SeqName;
    if (Held()) {
        Remove(item);
        // Keeps the lowest changed slot. Removing slot 4 and then slot 2 leaves 2, early enough
        // for both.
        if (pendingFrom_ < 0 || at < pendingFrom_) pendingFrom_ = at;
        if (std::none_of(pendingNames_.begin(), pendingNames_.end(),
                         [&](const std::string& n) { return SameSeqName(n, name); }))
            pendingNames_.push_back(name);
        return;
    }
    Remove(item);
    // The rest of the name counts again from where the item was.
    for (int i = std::min(at, Count()); i < Count(); ++i)
        if (SameSeqName(items_[static_cast<size_t>(i)]->SeqName, name)) {
            // One call is enough, as RecalcCounters goes on to the end of the list.
            RecalcCounters(i);
            break;
        }
}

void TDVSeqList::InsertAndRenumber(TDVSeqItemInfo* item, TDVSeqItemInfo* prev) {
    InsertAfter(item, prev);
    if (!Held()) {
        RecalcCounters(item->IndexInList);
        return;
    }
    const int at = item->IndexInList;
    if (pendingFrom_ < 0 || at < pendingFrom_) pendingFrom_ = at;
    if (std::none_of(pendingNames_.begin(), pendingNames_.end(),
                     [&](const std::string& n) { return SameSeqName(n, item->SeqName); }))
        pendingNames_.push_back(item->SeqName);
}

void TDVSeqList::Release() {
    // Nested holds count down, and only the last one does the work; a Release without a hold does
    // nothing.
    if (holds_ == 0 || --holds_ > 0) return;
    Pack();
    const int from = pendingFrom_;
    std::vector<std::string> names = std::move(pendingNames_);
    pendingNames_.clear();
    pendingFrom_ = -1;
    if (from < 0) return;
    for (const std::string& name : names)
        for (int i = from; i < Count(); ++i)
            if (SameSeqName(items_[static_cast<size_t>(i)]->SeqName, name)) {
                RecalcCounters(i);
                break;
            }
}

// Recounts the name of the item at the given slot from there to the end, carrying on from the
// nearest earlier item of that name. Three items, the second with Reset and StartFrom 5, get 1, 5
// and 6.
void TDVSeqList::RecalcCounters(int from) {
    Pack();
    if (from < 0 || from >= Count()) return;
    const std::string key = items_[static_cast<size_t>(from)]->SeqName;
    // The counter of the nearest earlier item of the name.
    int32_t last = 0;
    bool haveLast = false;
    for (int i = from - 1; i >= 0; --i)
        if (SameSeqName(items_[static_cast<size_t>(i)]->SeqName, key)) {
            last = items_[static_cast<size_t>(i)]->Counter;
            haveLast = true;
            break;
        }
    for (int i = from; i < Count(); ++i) {
        TDVSeqItemInfo* item = items_[static_cast<size_t>(i)];
        // Set before the name check, so items of other names also get their index refreshed after
        // an insert or erase has shifted them.
        item->IndexInList = i;
        if (!SameSeqName(item->SeqName, key)) continue;
        if (item->Reset) item->Counter = item->StartFrom;
        else if (!haveLast) item->Counter = 1;
        else item->Counter = last == std::numeric_limits<int32_t>::max() ? last : last + 1;
        last = item->Counter;
        haveLast = true;
        item->SetText(item->GetNumberText(item->Counter));
    }
}

// ---------------------------------------------------------------------------
// The item

TDVSeqItemInfo::TDVSeqItemInfo(TDVDocumentHooks* data) : TDVLabelItemInfo(data) {
    StyleNo = dvsSequence;
    SeqName = kDefaultSeqName;
}

TDVSeqItemInfo::TDVSeqItemInfo(TDVDocumentHooks* data, std::string seqName, TDVSeqType numberingType,
                               int32_t textStyleNo, int32_t startFrom, bool reset)
    : TDVSeqItemInfo(data) {
    SeqName = seqName.empty() ? std::string(kDefaultSeqName) : std::move(seqName);
    NumberingType = numberingType;
    TextStyleNo = textStyleNo;
    StartFrom = startFrom;
    Reset = reset;
}

TDVSeqItemInfo::~TDVSeqItemInfo() {
    // Takes the item out without recounting; callers that want the rest renumbered use
    // RemoveAndRenumber beforehand.
    if (list_ != nullptr) list_->Remove(this);
}

int TDVSeqItemInfo::GetIndexInList(TDVSeqList* list) {
    if (list == nullptr) return -1;
    if (IndexInList >= 0 && IndexInList < list->Count() && list->Items(IndexInList) == this) return IndexInList;
    IndexInList = list->IndexOf(this);
    return IndexInList;
}

std::string TDVSeqItemInfo::GetNumberText(int32_t number) const {
    const std::string text = MarkerNumberText(number, ListTypeOf(ActualNumberingType()));
    if (FormatString.empty()) return text;
    return FormatListString(FormatString, {text});
}

void TDVSeqItemInfo::CopyItemFields(const TCustomDVItemInfo& source) {
    // The list pointer, index and counter are not copied here: a copy joins no list until it is
    // inserted.
    if (auto* s = dynamic_cast<const TDVSeqItemInfo*>(&source)) {
        NumberingType = s->NumberingType;
        StartFrom = s->StartFrom;
        Reset = s->Reset;
        SeqName = s->SeqName;
        FormatString = s->FormatString;
    }
    TDVLabelItemInfo::CopyItemFields(source);
}

void TDVSeqItemInfo::MovingToUndoList(int itemNo, TDVDocumentHooks* data) {
    // Unregistered before the base class moves the item, and registered again after the base class
    // has brought it back, so the two methods mirror each other.
    if (data != nullptr) data->UnregisterSeqItem(this);
    TDVLabelItemInfo::MovingToUndoList(itemNo, data);
}

void TDVSeqItemInfo::MovingFromUndoList(int itemNo, TDVDocumentHooks* data) {
    TDVLabelItemInfo::MovingFromUndoList(itemNo, data);
    if (data != nullptr) data->RegisterSeqItem(itemNo, this);
}

void TDVSeqItemInfo::WriteRTF(TStream& stream, TDVDocumentHooks*, int, const std::string&, TDVRTFSaveInfo&) {
    // A name holding a blank is quoted, so that field syntax keeps it whole.
    std::string name = RTFEscapeFieldText(SeqName);
    if (SeqName.find(' ') != std::string::npos) name = "\"" + name + "\"";
    // The doubled backslashes leave two in the RTF, which is an escaped single backslash, so the
    // field code itself reads \* roman or \r 5. Decimal gets no format switch.
    std::string r = "{\\field{\\*\\fldinst {SEQ " + name;
    switch (NumberingType) {
        case TDVSeqType::dvseqLowerAlpha: r += " \\\\* alphabetic"; break;
        case TDVSeqType::dvseqUpperAlpha: r += " \\\\* ALPHABETIC"; break;
        case TDVSeqType::dvseqLowerRoman: r += " \\\\* roman"; break;
        case TDVSeqType::dvseqUpperRoman: r += " \\\\* ROMAN"; break;
        default: break;
    }
    if (Reset) r += " \\\\r " + std::to_string(StartFrom);
    r += " \\\\* MERGEFORMAT }}{\\fldrslt {" + RTFEscapeText(Text, false, false) + "}}}";
    WriteStreamString(stream, r);
}

void TDVSeqItemInfo::WriteDVFRecord(TStream& stream, TDVDocumentHooks* data, int, int32_t paraNo,
                                    const std::string& text, bool forceContinue) const {
    WriteDVFItemHeader(stream, data, *this, kSeqLineCount + GetDVFExtraPropertyCount(), paraNo, 0, forceContinue);
    WriteStreamLine(stream, EscapeDVFLine(SeqName));
    WriteStreamLine(stream, std::to_string(static_cast<int>(NumberingType)));
    WriteStreamLine(stream, Reset ? "1" : "0");
    WriteStreamLine(stream, std::to_string(StartFrom));
    WriteLabelLines(stream, data);
    WriteStreamLine(stream, EscapeDVFLine(text));
    WriteStreamLine(stream, EscapeDVFLine(FormatString));
    SaveDVFExtraProperties(stream);
}

bool TDVSeqItemInfo::ReadDVFLine(std::string_view line, TDVDocumentHooks* data, int lineIndex, int lineCount) {
    switch (lineIndex) {
        case 0: SeqName = UnescapeDVFLine(line); return true;
        case 1: {
            int32_t t = 0;
            // The range is checked before the cast, so an unknown number fails the line instead of
            // becoming an invalid enum value.
            if (!ParseInt(line, t) || t < 0 || t > static_cast<int>(TDVSeqType::dvseqUpperRoman)) return false;
            NumberingType = static_cast<TDVSeqType>(t);
            return true;
        }
        case 2: Reset = line != "0"; return true;
        case 3: return ParseInt(line, StartFrom);
        case 4: case 5: case 6: case 7: return ReadLabelLine(line, data, lineIndex - 4);
        // The saved text is not taken from this line; the text is built again whenever the counter
        // is recalculated.
        case 8: OwnerData = data; return true;
        case 9: FormatString = UnescapeDVFLine(line); return true;
        default: return TDVLabelItemInfo::ReadDVFLine(line, data, lineIndex, lineCount);
    }
}

}  // namespace richtext
