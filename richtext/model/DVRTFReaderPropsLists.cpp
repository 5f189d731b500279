// RTF import: list styles for the RTF list table and for old-style paragraph
// numbering, and the adjustment of the last marker once its paragraph is known.
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "richtext/model/CDVData.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVItem.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVRTFReaderProps.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"

namespace richtext {

namespace {

// Turns RTF list definitions into list styles of the document's sheet, taking an equal style that
// is already there before adding one. ListStyleForOverride makes the styles of all list overrides
// at its first call and afterwards reads overrideMap_, while OldStyleListNo handles one old-style
// numbering level at a time through oldStyleMap_. Both compare lists by text keys and share the
// addedList_ limit and firstCreatedList_. DoUpdateMarker later uses firstCreatedList_ to tell
// styles it may change from those that were there before, so it needs a marker already inserted
// and the paragraph's properties already read.
TDVListType ListTypeOf(int rtfType) {
    switch (rtfType) {
    case 2: return TDVListType::dvlstLowerAlpha;
    case 3: return TDVListType::dvlstUpperAlpha;
    case 4: return TDVListType::dvlstLowerRoman;
    case 5: return TDVListType::dvlstUpperRoman;
    case 6: return TDVListType::dvlstBullet;
    default: return TDVListType::dvlstDecimal;
    }
}

TDVMarkerAlignment AlignOf(int a) {
    return a == 1 ? TDVMarkerAlignment::dvmaRight : a == 2 ? TDVMarkerAlignment::dvmaCenter : TDVMarkerAlignment::dvmaLeft;
}

// Level text without its length character: placeholders (codes below 10)
// become "%n:s", a literal "%" becomes "%%".
std::string FormatFromLevelText(const std::string& text) {
    // Starts at 1 to pass over the length character: the codes 2, 0 and "." give "%0:s.", and an
    // empty text gives an empty format.
    std::string out;
    for (size_t i = 1; i < text.size(); ++i) {
        // Where char is signed, a byte above 127 would be negative without this cast and pass for
        // a placeholder.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 10) out += "%" + std::to_string(c) + ":s";
        else if (c == '%') out += "%%";
        else out += static_cast<char>(c);
    }
    return out;
}

std::string ToLower(std::string s) {
    // tolower is undefined for negative values other than EOF, hence the cast to unsigned char
    // first.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// What FindListStyle compares of a level.
std::string LevelKey(const TDVListLevel& l) {
    // Numbers end in a comma and strings in \x01, so neighbouring fields cannot run together: 1
    // and 23 differ from 12 and 3.
    std::string k;
    auto add = [&](int64_t v) { k += std::to_string(v) + ","; };
    add(static_cast<int>(l.ListType));
    add(l.StartFrom);
    add(static_cast<int>(l.MarkerAlignment));
    add(l.MarkerIndent);
    add(l.LeftIndent);
    add(l.FirstIndent);
    // Only these two options take part. A style that differs in dvloContinuous alone still
    // matches.
    add(l.Options & (dvloLegalStyleNumbering | dvloLevelReset));
    if (const TDVMarkerFont* f = l.FontOrNull()) {
        add(f->Style.Bits());
        add(static_cast<int64_t>(f->Color));
        add(f->Size());
        k += ToLower(f->Name) + "\x01";
    } else {
        k += "default\x01";
    }
    k += l.FormatString + "\x01";
    for (char16_t c : l.FormatStringW) add(c);
    return k + "|";
}

// The level count leads the key, and the levels follow in order, so a list never matches one that
// merely begins with the same levels.
std::string ListKey(const TDVListInfo& list) {
    std::string k = std::to_string(list.Levels.Count()) + ":";
    for (int i = 0; i < list.Levels.Count(); ++i) k += LevelKey(list.Levels.Items(i));
    return k;
}

}  // namespace

// Fills a list style from an RTF list.
static void FillListFromRTF(TDVListInfo& info, const TDVRTFList97& list, const TDVRTFReader& reader,
                            const std::function<int(int64_t)>& px) {
    for (int i = 0; i < list.Count(); ++i) {
        const TDVRTFListLevel97& rl = *list.Items(i);
        TDVListLevel& l = info.Levels.Add();
        l.ListType = ListTypeOf(rl.NumberType);
        l.StartFrom = rl.StartAt;
        l.MarkerAlignment = AlignOf(rl.Alignment);
        // A first indent of -1000 counts as 0 here, not as a distance.
        const int64_t first = rl.FirstIndent == -1000 ? 0 : rl.FirstIndent;
        l.LeftIndent = px(rl.LeftIndent);
        // The marker stands at the first line's position, the text at the left indent. With 1440
        // twips to 96 pixels, a left indent of 720 and a first indent of -360 give 48 for the text
        // and 24 for the marker. A sum below zero is held at 0.
        l.MarkerIndent = px(std::max<int64_t>(0, rl.LeftIndent + first));
        l.FirstIndent = 0;
        l.Options = dvloContinuous | dvloLevelReset;
        if (rl.NoRestart) l.Options &= ~static_cast<uint32_t>(dvloLevelReset);
        if (rl.Legal) l.Options |= dvloLegalStyleNumbering;
        // An index outside the font table gives no font; the level's own font settings are then
        // left alone.
        const TDVRTFFont* font = rl.FontIndex >= 0 && rl.FontIndex < reader.FontTable.Count()
                                     ? reader.FontTable.Items(rl.FontIndex)
                                     : nullptr;
        if (l.ListType == TDVListType::dvlstBullet) {
            const std::string name = font ? font->Name : std::string();
            // Two characters mean the length character and a single bullet character.
            if (rl.TextW.size() == 2) {
                const char16_t ch = rl.TextW[1];
                // Symbol fonts keep their glyphs at 0xF000 plus the byte code, so 0xF0B7 in Symbol
                // becomes the one-byte format 0xB7. A character outside these ranges, or in
                // another font, is kept whole as a Unicode bullet.
                if ((name == "Symbol" && ch >= 0xF0A1 && ch <= 0xF0FE) ||
                    (name == "Wingdings" && ch >= 0xF021 && ch <= 0xF0FF)) {
                    l.FormatString = std::string(1, static_cast<char>(ch - 0xF000));
                } else {
                    l.ListType = TDVListType::dvlstUnicodeBullet;
                    l.FormatStringW = std::u16string(1, ch);
                    l.FormatString.clear();
                }
            } else {
                // Bullet text of another length is used as it is after the length character; with
                // nothing after it, a middle dot stands in.
                l.FormatString = rl.Text.size() > 1 ? rl.Text.substr(1) : std::string("\xB7");
            }
        } else {
            l.FormatString = FormatFromLevelText(rl.Text);
        }
        if (font != nullptr) {
            TDVMarkerFont& f = l.Font();
            f.Name = font->Name;
            f.Charset = font->Charset;
            if (rl.FontSizeSet) f.SetSize(std::clamp(rl.FontSize, 1, 1638));
        }
    }
}

int TDVRTFReaderProperties::FindListStyle(const TDVRTFList97& list, const std::vector<int>& taken) {
    // The probe is filled by the same function and pixel conversion as a style AddListStyle makes,
    // so rounding cannot keep an equal list from being found.
    TDVListInfo probe;
    FillListFromRTF(probe, list, *reader_, [this](int64_t t) { return Px(t); });
    const std::string key = ListKey(probe);
    TDVListInfos& lists = style_->ListStyles();
    // The keys of the sheet's list styles, made once per read.
    for (int i = static_cast<int>(listKeys_.size()); i < lists.Count(); ++i) listKeys_.push_back(ListKey(lists.Items(i)));
    for (int i = 0; i < lists.Count(); ++i) {
        if (listKeys_[static_cast<size_t>(i)] != key) continue;
        // A style already given to another override is passed over, and the search goes on to the
        // next equal one.
        if (std::find(taken.begin(), taken.end(), i) != taken.end()) continue;
        return i;
    }
    return -1;
}

int TDVRTFReaderProperties::AddListStyle(const TDVRTFList97& list) {
    // At the limit the caller gets -1 and must do without a list style.
    if (addedList_ >= kRTFImportMaxNewListStyles) return -1;
    TDVListInfo& info = style_->ListStyles().Add();
    info.SetStandard(false);
    FillListFromRTF(info, list, *reader_, [this](int64_t t) { return Px(t); });
    ++addedList_;
    const int index = style_->ListStyles().Count() - 1;
    // Keeps the lowest index this read has added; new styles go to the end, so the ones from here
    // on are not older styles.
    if (firstCreatedList_ < 0 || index < firstCreatedList_) firstCreatedList_ = index;
    // Called after the levels are filled, so that whoever is told sees the finished style.
    NotifyAddStyle(info);
    return index;
}

void TDVRTFReaderProperties::MakeOverrideStyles() {
    overridesMade_ = true;
    const TDVRTFListOverrideTable97& overrides = reader_->ListOverrideTable;
    // Entries start as -1 and stay so for an override whose list index is out of range or whose
    // list has no levels.
    overrideMap_.assign(static_cast<size_t>(overrides.Count()), -1);
    std::vector<int> taken;
    // Many overrides of equal lists: the key of each RTF list is looked up once.
    std::unordered_map<int, int> madeForList;
    for (int i = 0; i < overrides.Count(); ++i) {
        const int listIndex = overrides.Items(i)->ListIndex;
        if (listIndex < 0 || listIndex >= reader_->ListTable.Count()) continue;
        const TDVRTFList97& list = *reader_->ListTable.Items(listIndex);
        if (list.Count() == 0) continue;
        int found = -1;
        // Once every list style is given away, none is left to find.
        if (static_cast<int>(taken.size()) < style_->ListStyles().Count()) found = FindListStyle(list, taken);
        if (found < 0) {
            // Below the limit, each override without a free equal style gets one of its own. At
            // the limit it shares the last style made for the same RTF list: if list 4 got style
            // 20 earlier, a later override of list 4 gets 20 too, and one of a list with no style
            // made gets -1.
            if (addedList_ >= kRTFImportMaxNewListStyles) {
                if (auto it = madeForList.find(listIndex); it != madeForList.end()) found = it->second;
            } else {
                found = AddListStyle(list);
                madeForList[listIndex] = found;
            }
        }
        if (found >= 0) taken.push_back(found);
        overrideMap_[static_cast<size_t>(i)] = found;
    }
}

int TDVRTFReaderProperties::ListStyleForOverride(int overrideIndex) {
    if (!overridesMade_) MakeOverrideStyles();
    if (overrideIndex < 0 || overrideIndex >= static_cast<int>(overrideMap_.size())) return -1;
    const int listNo = overrideMap_[static_cast<size_t>(overrideIndex)];
    // The count is checked again at each call, because the sheet may have become shorter since the
    // map was made; a stored -1 passes through.
    return listNo < style_->ListStyles().Count() ? listNo : -1;
}

int TDVRTFReaderProperties::OldStyleListNo(const TDVRTFMarkerProperties& m) {
    const int level = m.Level;
    // The first style found for a level serves all later markers of that level, whatever their
    // other properties. Map entries must be negative until filled, since 0 is a valid list style.
    if (level >= 0 && level < 11 && oldStyleMap_[static_cast<size_t>(level)] >= 0 &&
        oldStyleMap_[static_cast<size_t>(level)] < style_->ListStyles().Count())
        return oldStyleMap_[static_cast<size_t>(level)];
    TDVListInfo probe;
    TDVListLevel& l = probe.Levels.Add();
    l.ListType = ListTypeOf(m.NumberType);
    // Level 11 is a bullet whatever its number type. It lies outside the 11 entries of the map, so
    // its style is searched for at each call.
    const bool bullet = m.NumberType == 6 || level == 11;
    if (bullet) {
        l.ListType = TDVListType::dvlstBullet;
        l.FormatString = m.TextBefore.empty() ? std::string("\xB7") : m.TextBefore;
    } else {
        std::string before = m.TextBefore, after = m.TextAfter;
        // In a format "%" opens a placeholder, so literal ones are doubled. "(" before and ")"
        // after give "(%0:s)".
        ReplaceAll(before, "%", "%%");
        ReplaceAll(after, "%", "%%");
        l.FormatString = before + "%0:s" + after;
    }
    l.MarkerAlignment = bullet ? TDVMarkerAlignment::dvmaLeft : AlignOf(m.Alignment);
    l.MarkerIndent = 0;
    l.LeftIndent = Px(m.Indent);
    l.FirstIndent = 0;
    l.StartFrom = std::max(m.StartAt, 0);
    if (m.FontIndex >= 0 && m.FontIndex < reader_->FontTable.Count()) {
        TDVMarkerFont& f = l.Font();
        f.Name = reader_->FontTable.Items(m.FontIndex)->Name;
        f.Charset = reader_->FontTable.Items(m.FontIndex)->Charset;
    }
    const std::string key = ListKey(probe);
    int found = -1;
    TDVListInfos& lists = style_->ListStyles();
    // Keys are made afresh here instead of taken from listKeys_, as DoUpdateMarker may have
    // changed a style since those were stored.
    for (int i = 0; i < lists.Count() && found < 0; ++i)
        if (lists.Items(i).Levels.Count() == 1 && ListKey(lists.Items(i)) == key) found = i;
    if (found < 0) {
        if (addedList_ >= kRTFImportMaxNewListStyles) return -1;
        TDVListInfo& info = lists.Add();
        info.SetStandard(false);
        info.Levels.Add().Assign(l);
        ++addedList_;
        found = lists.Count() - 1;
        if (firstCreatedList_ < 0 || found < firstCreatedList_) firstCreatedList_ = found;
        NotifyAddStyle(info);
    }
    if (level >= 0 && level < 11) oldStyleMap_[static_cast<size_t>(level)] = found;
    return found;
}

void TDVRTFReaderProperties::DoUpdateMarker() {
    // Nothing is done when the target has moved to another document since the marker went in, as
    // lastMarkerIndex_ counts in lastMarkerData_.
    if (reader_ == nullptr || lastMarkerData_ == nullptr || lastMarkerData_ != target_ || style_ == nullptr) return;
    auto* marker = dynamic_cast<TDVMarkerItemInfo*>(TargetItem(lastMarkerIndex_));
    if (marker == nullptr || marker->StyleNo != dvsListMarker) return;
    // Only list styles this read made: found ones are other text's too.
    if (firstCreatedList_ < 0 || marker->ListNo < firstCreatedList_ ||
        marker->ListNo >= style_->ListStyles().Count() || !lastMarkerFromTable_)
        return;
    TDVListInfo& list = style_->ListStyles().Items(marker->ListNo);
    if (marker->Level < 0 || marker->Level >= list.Levels.Count()) return;
    // List and level packed into one number: list 12, level 3 gives 12003. Each pair is handled
    // once per entry in the set, so the first paragraph decides and later ones with other indents
    // leave the level as it is.
    const int64_t met = int64_t{marker->ListNo} * 1000 + marker->Level;
    if (std::find(lastMarkerLevelsSet_.begin(), lastMarkerLevelsSet_.end(), met) != lastMarkerLevelsSet_.end()) return;
    lastMarkerLevelsSet_.push_back(static_cast<int>(std::clamp<int64_t>(met, INT_MIN, INT_MAX)));
    const TDVRTFParaProperties& pp = reader_->RTFState.ParaProps;
    TDVListLevel& l = list.Levels.Items(marker->Level);
    l.LeftIndent = Px(pp.LeftIndent);
    // The same rule as in FillListFromRTF, now with the paragraph's own indents in place of those
    // of the list table.
    l.MarkerIndent = Px(std::max<int64_t>(0, int64_t{pp.LeftIndent} + pp.FirstIndent));
    l.FirstIndent = 0;
    const TDVRTFCharProperties& cp = reader_->RTFState.CharProps;
    TDVMarkerFont& f = l.Font();
    // The marker takes size, style and color from the character properties in force at this
    // moment, so the call must come before the reader moves on to other formatting.
    f.SetSize(std::clamp(cp.Size, 1, 1638));
    f.Style = cp.Style;
    f.Color = cp.Color == kRTFDefaultColor ? platform::clWindowText : cp.Color;
}

}  // namespace richtext
