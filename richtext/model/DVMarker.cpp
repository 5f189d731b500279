/*
 * Numbers, measures, draws, saves and exports the markers of list paragraphs: bullets, numbers,
 * pictures and images from image lists. A marker holds its list, level and restart settings, while
 * a marker list holds the sequence from which counters are worked out. Recounting walks that
 * sequence forward, sets each Counter and then builds DisplayString from it and from the markers
 * above; measuring, drawing and text export only read these results, so a recount has to come
 * first. A marker and its list point at each other, and the insert, remove and clear methods keep
 * both sides in step. Lists can be chained, which lets a marker find its parent in an earlier
 * list.
 */
#include "richtext/model/DVMarker.h"

#include <unordered_set>

#include "richtext/model/DVFMisc.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>

#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVUni.h"

namespace richtext {

// While this is set, GetLevelInfo finds no level, so markers have no text, take no room and draw
// nothing. Code that calls GetListLevel directly, such as HTMLChangeListLevel, is not affected.
bool DVListStylesOff = false;

namespace {

// This number is written into saved records, so changing it would make existing ones unreadable
// for this property.
constexpr int kPropNoHTMLImageSize = 12;
// Levels that take part in a display text.
constexpr int kMaxDisplayLevels = 256;
// Roman numerals above this are written in decimal digits.
constexpr int32_t kMaxRomanValue = 100000;
// Four 32-bit values and one flag byte: 4 * 4 + 1 = 17.
constexpr size_t kRecordSize = 17;

// Stays at the largest value, because adding one to it would overflow a signed integer, which is
// undefined.
int32_t SaturatingInc(int32_t v) { return v == std::numeric_limits<int32_t>::max() ? v : v + 1; }

// Writes the low byte first whatever the machine's own order: 258 becomes the bytes 2, 1, 0, 0.
// Get32 is the inverse.
void Put32(std::string& out, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

int32_t Get32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) |
                                (uint32_t{p[3]} << 24));
}

// Relies on the numbered types lying next to each other in the enumeration, from decimal to upper
// Roman.
bool IsNumbered(TDVListType t) {
    return t >= TDVListType::dvlstDecimal && t <= TDVListType::dvlstUpperRoman;
}

std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// Unit routines

TDVListLevel* GetListLevel(TDVStyle& style, int32_t listNo, int32_t level) {
    // A bad list number or a negative level gives null, and so does a list without levels.
    if (listNo < 0 || level < 0 || listNo >= style.ListStyles().Count()) return nullptr;
    TDVListInfo& list = style.ListStyles().Items(listNo);
    const int count = list.Levels.Count();
    if (count == 0) return nullptr;
    // A level past the end uses the last one: level 5 of a list with 3 levels gives level 2.
    return &list.Levels.Items(std::min<int32_t>(level, count - 1));
}

// Fills "%s" and "%n:s" and turns "%%" into a percent sign. With arguments "2" and "3",
// "%0:s.%1:s)" gives "2.3)". Anything else after a percent sign is copied as it stands, and so is
// a percent sign at the very end.
std::string FormatListString(std::string_view format, const std::vector<std::string>& args) {
    std::string out;
    size_t next = 0;  // argument of the next "%s"
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        if (format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        if (format[i + 1] == 's' || format[i + 1] == 'S') {
            // A missing argument adds nothing but is still counted, so later placeholders keep
            // their positions.
            if (next < args.size()) out += args[next];
            ++next;
            i += 1;
            continue;
        }
        // "%n:s"
        size_t j = i + 1;
        uint64_t index = 0;
        bool digits = false;
        while (j < format.size() && format[j] >= '0' && format[j] <= '9') {
            // Growth stops once the index has reached a million, so a long run of digits cannot
            // overflow; such an index simply lies past the arguments and adds nothing.
            if (index < 1000000) index = index * 10 + static_cast<uint64_t>(format[j] - '0');
            digits = true;
            ++j;
        }
        if (digits && j + 1 < format.size() && format[j] == ':' && (format[j + 1] == 's' || format[j + 1] == 'S')) {
            if (index < args.size()) out += args[static_cast<size_t>(index)];
            // A plain "%s" goes on from the last explicit index: in "%2:s%s" the second
            // placeholder takes argument 3.
            next = static_cast<size_t>(index) + 1;
            i = j + 1;
            continue;
        }
        out += c;
    }
    return out;
}

// Types without a number give an empty string, so a bullet or picture level leaves its placeholder
// blank in the text of a deeper level.
std::string MarkerNumberText(int32_t value, TDVListType type) {
    switch (type) {
        case TDVListType::dvlstDecimal: return std::to_string(value);
        case TDVListType::dvlstLowerAlpha: return LowerAscii(IntToLetters(value));
        case TDVListType::dvlstUpperAlpha: return IntToLetters(value);
        case TDVListType::dvlstLowerRoman:
        case TDVListType::dvlstUpperRoman: {
            std::string r = value > kMaxRomanValue ? std::to_string(value) : IntToRoman(value);
            return type == TDVListType::dvlstLowerRoman ? LowerAscii(r) : r;
        }
        default: return {};
    }
}

// Gives the decimal Unicode number that WriteHTML puts into a character reference. Single codes
// are looked up first, then ranges; a code found in neither becomes the round bullet, 8226.
int WingdingsCharToUnicode(uint8_t c) {
    switch (c) {
        case 40: return 9742;
        case 69: return 9756;
        case 70: return 9758;
        case 74: return 9786;
        case 82: return 9788;
        case 92: return 2384;
        case 107: return 38;
        case 108: return 9679;
        case 109: case 161: case 162: case 163: case 166: return 9675;
        case 110: return 9632;
        case 111: case 112: case 113: case 114: case 120: case 121: case 122: case 127: case 168: case 253:
        case 254: case 255: return 9633;
        case 115: case 116: case 119: return 9830;
        case 117: case 118: return 9670;
        case 158: return 183;
        case 159: return 8226;
        case 160: case 167: return 9642;
        case 164: case 165: return 9678;
        case 213: case 215: case 219: case 223: case 231: case 239: return 9668;
        case 214: case 216: case 220: case 224: case 232: case 240: return 9658;
        case 217: case 221: case 225: case 233: case 241: return 9650;
        case 218: case 222: case 226: case 234: case 242: return 9660;
        case 249: case 250: return 9643;
        default: break;
    }
    if (c >= 128 && c <= 138) return c - 80;
    if (c >= 139 && c <= 149) return c - 91;
    if (c >= 183 && c <= 194) return 9678;
    if (c >= 169 && c <= 182) return 9733;
    return 8226;
}

// Replaces Symbol font codes with plain characters of similar look. One byte can become up to
// three, as 219 becomes "<=>", so the result may be longer than the input.
std::string SymbolBulletToPlain(std::string_view text) {
    std::string out;
    for (char ch : text) {
        switch (static_cast<uint8_t>(ch)) {
            case 167: case 168: case 169: case 170: case 183: case 215: case 224: out += '*'; break;
            case 219: out += "<=>"; break;
            case 220: out += "<="; break;
            case 222: out += "=>"; break;
            case 171: out += "<->"; break;
            case 172: out += "<-"; break;
            case 174: out += "->"; break;
            default: out += ch;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// TDVMarkerItemInfo

TDVMarkerItemInfo::TDVMarkerItemInfo(TDVDocumentHooks* data) : TDVRectItemInfo(data), data_(data) {
    StyleNo = dvsListMarker;
    ItemOptions &= static_cast<uint8_t>(~dvioSameAsPrev);
}

TDVMarkerItemInfo::TDVMarkerItemInfo(TDVDocumentHooks* data, int32_t listNo, int32_t level, int32_t startFrom,
                                     bool reset)
    : TDVMarkerItemInfo(data) {
    ListNo = listNo;
    Level = level;
    StartFrom = startFrom;
    Reset = reset;
}

// Remove gets no style here, so the markers that follow keep their old counters until the next
// recount.
TDVMarkerItemInfo::~TDVMarkerItemInfo() {
    // A list outliving its marker must not keep its address.
    if (list_ != nullptr) list_->Remove(this, nullptr);
}

TDVListLevel* TDVMarkerItemInfo::GetLevelInfo(TDVStyle& style) const {
    if (DVListStylesOff) return nullptr;
    return GetListLevel(style, ListNo, Level);
}

int TDVMarkerItemInfo::GetIndexInList(TDVMarkerList* list) {
    // A marker is only ever in the list it remembers.
    if (list == nullptr || list != list_) return -1;
    // The remembered index is trusted only if that slot really holds this marker; otherwise a
    // linear search finds the place and stores it for the next call.
    if (IndexInList >= 0 && IndexInList < list->Count() && list->Items(IndexInList) == this) return IndexInList;
    IndexInList = list->IndexOf(this);
    return IndexInList;
}

// Builds the visible text from Counter and the markers above, so all of those counters must be up
// to date. For a level 1 marker with Counter 3 under a level 0 marker with Counter 2, the format
// "%0:s.%1:s" gives "2.3". A marker without a level, or of a picture or Unicode bullet type, is
// left with an empty string.
void TDVMarkerItemInfo::CalcDisplayString(TDVStyle& style, TDVMarkerList& list, int index) {
    DisplayString.clear();
    TDVListLevel* lvl = GetLevelInfo(style);
    if (lvl == nullptr) return;
    if (lvl->ListType == TDVListType::dvlstBullet) {
        // Blank arguments make any placeholder in a bullet's format vanish.
        DisplayString = FormatListString(lvl->FormatString, std::vector<std::string>(20));
        return;
    }
    if (!IsNumbered(lvl->ListType)) return;
    // ListNo can be used without a check because GetLevelInfo has already found a level in that
    // list.
    TDVListInfo& listInfo = style.ListStyles().Items(ListNo);
    const int levelCount = std::min(listInfo.Levels.Count(), kMaxDisplayLevels);
    // Limited in the same way as in GetListLevel, so that Level 12 in a list of 9 levels fills
    // argument 8, the level whose format is used.
    const int own = std::min(std::min<int32_t>(Level, listInfo.Levels.Count() - 1), kMaxDisplayLevels - 1);
    std::vector<std::string> texts(kMaxDisplayLevels);
    std::vector<bool> given(kMaxDisplayLevels, false);
    const bool legal = (lvl->Options & dvloLegalStyleNumbering) != 0;
    texts[own] = MarkerNumberText(Counter, lvl->ListType);
    given[own] = true;
    // Walk the parents; a visited set guards against chained lists that loop.
    const TDVMarkerItemInfo* child = this;
    TDVMarkerList* curList = &list;
    int curIndex = index;
    std::set<std::pair<const TDVMarkerList*, int>> seen;
    for (;;) {
        int parentIndex = -1;
        TDVMarkerList* parentList = nullptr;
        if (!curList->FindParentMarker(curIndex, child, parentIndex, parentList)) break;
        if (!seen.insert({parentList, parentIndex}).second) break;
        TDVMarkerItemInfo* parent = parentList->Items(parentIndex);
        const int pl = std::min(parent->Level, kMaxDisplayLevels - 1);
        // The nearest marker of a level wins. The marker's own slot is already taken, so a parent
        // that falls on the same slot after the limit above cannot replace it.
        if (pl >= 0 && pl < levelCount && !given[pl]) {
            const TDVListType t = listInfo.Levels.Items(pl).ListType;
            // Legal numbering turns parents numbered in letters or Roman numerals into decimal, so
            // "II.3" reads "2.3"; the marker's own number keeps its type.
            const bool asDecimal = legal && t >= TDVListType::dvlstLowerAlpha && t <= TDVListType::dvlstUpperRoman;
            texts[pl] = MarkerNumberText(parent->Counter, asDecimal ? TDVListType::dvlstDecimal : t);
            given[pl] = true;
        }
        child = parent;
        curList = parentList;
        curIndex = parentIndex;
        // Nothing can lie above level 0, so the walk ends here.
        if (pl <= 0) break;
    }
    // Levels without a marker of their own show their start value.
    for (int l = 0; l < own && l < levelCount; ++l) {
        if (given[l]) continue;
        const TDVListLevel& ll = listInfo.Levels.Items(l);
        const TDVListType t = ll.ListType;
        const bool asDecimal = legal && t >= TDVListType::dvlstLowerAlpha && t <= TDVListType::dvlstUpperRoman;
        texts[l] = MarkerNumberText(ll.StartFrom, asDecimal ? TDVListType::dvlstDecimal : t);
    }
    DisplayString = FormatListString(lvl->FormatString, texts);
}

// Counter, DisplayString and the place in a marker list are not copied: the copy gets them when it
// is put into a list and recounted.
void TDVMarkerItemInfo::CopyItemFields(const TCustomDVItemInfo& source) {
    if (const auto* m = dynamic_cast<const TDVMarkerItemInfo*>(&source)) {
        ListNo = m->ListNo;
        Level = m->Level;
        StartFrom = m->StartFrom;
        Reset = m->Reset;
        NoHTMLImageSize = m->NoHTMLImageSize;
    }
    TDVRectItemInfo::CopyItemFields(source);
}

bool TDVMarkerItemInfo::GetBoolProperty(int code) const {
    if (code == 3 || code == 4) return true;
    return TDVRectItemInfo::GetBoolProperty(code);
}

bool TDVMarkerItemInfo::GetStyledBoolProperty(int code, TDVStyle& style) const {
    // For code 1 image list levels answer true, text levels false, and picture levels true only if
    // there is a graphic and it is not a metafile.
    if (code == 1) {
        TDVListLevel* lvl = GetLevelInfo(style);
        if (lvl == nullptr) return false;
        if (lvl->ListType == TDVListType::dvlstImageList || lvl->ListType == TDVListType::dvlstImageListCounter)
            return true;
        if (lvl->ListType == TDVListType::dvlstPicture) {
            const platform::TPicture* p = lvl->Picture();
            return p != nullptr && p->Graphic() != nullptr && p->Graphic()->ClassName() != "TMetafile";
        }
        return false;
    }
    if (code == 6) return true;
    return TDVRectItemInfo::GetStyledBoolProperty(code, style);
}

const platform::TCustomImageList* TDVMarkerItemInfo::LevelImageList(const TDVListLevel& lvl,
                                                                    TDVDocumentHooks* data) const {
    if (lvl.ListType != TDVListType::dvlstImageList && lvl.ListType != TDVListType::dvlstImageListCounter)
        return nullptr;
    // Callers without a document at hand, such as GetImageWidth, pass null and get the one the
    // marker remembers.
    if (data == nullptr) data = data_;
    if (lvl.ImageList == nullptr || data == nullptr) return nullptr;
    // The document is asked for the list by the Tag of the level's own list. The answer may be
    // null, which callers check.
    return data->DoDVFImageListNeeded(lvl.ImageList->Tag);
}

int TDVMarkerItemInfo::LevelImageIndex(const TDVListLevel& lvl) const {
    int64_t index = lvl.ImageIndex;
    // Counter 1 shows the image at ImageIndex itself: with ImageIndex 4, counter 3 gives 4 + 3 - 1
    // = 6. The sum is made in 64 bits, and one that does not fit an int becomes -1.
    if (lvl.ListType == TDVListType::dvlstImageListCounter) index += int64_t{Counter} - 1;
    if (index < std::numeric_limits<int32_t>::min() || index > std::numeric_limits<int32_t>::max()) return -1;
    return static_cast<int>(index);
}

int TDVMarkerItemInfo::GetImageWidth(TDVStyle& style) const {
    TDVListLevel* lvl = GetLevelInfo(style);
    if (lvl == nullptr) return 0;
    if (lvl->ListType == TDVListType::dvlstPicture) return lvl->Picture() != nullptr ? lvl->Picture()->Width() : 0;
    const platform::TCustomImageList* images = LevelImageList(*lvl, nullptr);
    return images != nullptr ? images->Width() : 0;
}

int TDVMarkerItemInfo::GetImageHeight(TDVStyle& style) const {
    TDVListLevel* lvl = GetLevelInfo(style);
    if (lvl == nullptr) return 0;
    if (lvl->ListType == TDVListType::dvlstPicture) return lvl->Picture() != nullptr ? lvl->Picture()->Height() : 0;
    const platform::TCustomImageList* images = LevelImageList(*lvl, nullptr);
    return images != nullptr ? images->Height() : 0;
}

// Works out the marker's size and splits its width around the marker position: Before lies to the
// left of it, After to the right. Pictures and images are scaled from screen units when r is
// given, while text is measured on the canvas itself. A null canvas leaves the text size at zero,
// though the indent still counts.
TDVMarkerItemInfo::TMeasure TDVMarkerItemInfo::Measure(TCanvas* canvas, TDVStyle& style,
                                                        const TDVResolutionInfo* r, TDVDocumentHooks* data) const {
    TMeasure m;
    TDVListLevel* lvl = GetLevelInfo(style);
    if (lvl == nullptr) return m;
    switch (lvl->ListType) {
        case TDVListType::dvlstPicture:
            if (lvl->Picture() != nullptr && lvl->Picture()->Graphic() != nullptr) {
                m.Width = lvl->Picture()->Width();
                m.Height = lvl->Picture()->Height();
                if (r != nullptr) {
                    m.Width = ScreenToDeviceX(m.Width, *r);
                    m.Height = ScreenToDeviceY(m.Height, *r);
                }
            }
            break;
        case TDVListType::dvlstImageList:
        case TDVListType::dvlstImageListCounter:
            if (const platform::TCustomImageList* images = LevelImageList(*lvl, data)) {
                m.Width = images->Width();
                m.Height = images->Height();
                if (r != nullptr) {
                    m.Width = ScreenToDeviceX(m.Width, *r);
                    m.Height = ScreenToDeviceY(m.Height, *r);
                }
            }
            break;
        default:
            if (canvas != nullptr) {
                canvas->Font().Assign(lvl->Font());
                const int res = style.TextStyles().PixelsPerInch;
                // Points become pixels, rounded to the nearest: 10 points at 96 per inch give (960
                // + 36) / 72 = 13. The minus sign asks for character height rather than cell
                // height.
                if (res > 0)
                    canvas->Font().SetHeight(-static_cast<int>((int64_t{lvl->Font().Size()} * res + 36) / 72));
                // Extra spacing or another alignment left on the canvas by earlier text would
                // falsify the extent.
                canvas->SetTextCharacterExtra(0);
                canvas->SetTextAlign(platform::TA_LEFT);
                platform::TSize sz = lvl->ListType == TDVListType::dvlstUnicodeBullet
                                         ? canvas->TextExtent(std::u16string_view(lvl->FormatStringW))
                                         : canvas->TextExtentAnsi(DisplayString);
                m.Width = sz.cx;
                m.Height = sz.cy;
                m.Descent = canvas->GetTextMetrics().tmDescent;
            }
    }
    switch (lvl->MarkerAlignment) {
        case TDVMarkerAlignment::dvmaLeft: m.Before = 0; m.After = m.Width; break;
        case TDVMarkerAlignment::dvmaRight: m.Before = m.Width; m.After = 0; break;
        // After is rounded down and Before takes the rest, so an odd width of 15 splits into 8 and
        // 7 without losing a pixel.
        case TDVMarkerAlignment::dvmaCenter: m.After = m.Width / 2; m.Before = m.Width - m.After; break;
    }
    // The distance from the marker position to the start of the text. After is made at least this
    // large, so a short marker still pushes the text to its indent: with FirstIndent 0, LeftIndent
    // 48 and MarkerIndent 24, a left-aligned marker 10 wide gets After 24.
    int64_t indent = int64_t{lvl->FirstIndent} + lvl->LeftIndent - lvl->MarkerIndent;
    indent = std::clamp<int64_t>(indent, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    int ind = static_cast<int>(indent);
    if (r != nullptr) ind = ScreenToDeviceX(ind, *r);
    m.After = std::max(m.After, ind);
    return m;
}

// Only the part to the right of the marker position counts here; what hangs out to the left is
// left out.
int TDVMarkerItemInfo::GetMinWidth(const TDVResolutionInfo* r, TCanvas* canvas, TDVDocumentHooks* data) {
    TDVStyle* style = data != nullptr ? data->GetDVStyle() : nullptr;
    if (style == nullptr) return 0;
    return Measure(canvas, *style, r, data).After;
}

void TDVMarkerItemInfo::AdjustToDocWidth(TCanvas& canvas, TDVStyle& style, int, const TDVResolutionInfo* r,
                                         TDVDrawLineInfo* printDrawItem, bool, bool printing, int& descent,
                                         int& height) {
    const TMeasure m = Measure(&canvas, style, r);
    const int64_t w = int64_t{m.Before} + m.After;
    const int width = static_cast<int>(std::min<int64_t>(w, std::numeric_limits<int32_t>::max()));
    descent = m.Descent;
    height = m.Height;
    if (printDrawItem != nullptr) {
        printDrawItem->Width = width;
        printDrawItem->Height = m.Height;
    }
    // A print layout leaves the cached screen size alone. The overhang is negative, so adding it
    // to x moves a right-aligned marker 15 wide 15 units to the left.
    if (!printing) {
        MeasuredWidth = width;
        MeasuredHeight = m.Height;
        MeasuredDescent = m.Descent;
        MeasuredOverhang = -m.Before;
    }
}

// A marker in the undo list must not take part in the numbering, so it leaves the document's
// markers here and is registered again by MovingFromUndoList.
void TDVMarkerItemInfo::MovingToUndoList(int itemNo, TDVDocumentHooks* data) {
    TDVRectItemInfo::MovingToUndoList(itemNo, data);
    if (data != nullptr) data->UnregisterMarker(this);
}

void TDVMarkerItemInfo::MovingFromUndoList(int itemNo, TDVDocumentHooks* data) {
    if (data != nullptr) data_ = data;
    if (data != nullptr) data->RegisterMarker(itemNo, this);
}

void TDVMarkerItemInfo::Inserting(TDVDocumentHooks* data, std::string& text, bool safe) {
    if (data != nullptr) data_ = data;
    TDVRectItemInfo::Inserting(data, text, safe);
}

void TDVMarkerItemInfo::MarkUsedStyles(TDVUsedStyles& used) {
    TDVRectItemInfo::MarkUsedStyles(used);
    if (ListNo >= 0 && ListNo < used.ListStyles.Count()) used.ListStyles.Put(ListNo, 1);
}

// As for other style numbers, an entry of 1 keeps ListNo and an entry of 2 turns list 4 into 3.
// Numbers outside the table, such as -1, stay as they are.
void TDVMarkerItemInfo::RenumberStyles(TDVUsedStyles& used) {
    TDVRectItemInfo::RenumberStyles(used);
    if (ListNo >= 0 && ListNo < used.ListStyles.Count()) ListNo -= used.ListStyles.Get(ListNo) - 1;
}

bool TDVMarkerItemInfo::WriteIntAttribute(int number, int32_t value) {
    if (number == kPropNoHTMLImageSize) {
        NoHTMLImageSize = value != 0;
        return true;
    }
    return TDVRectItemInfo::WriteIntAttribute(number, value);
}

bool TDVMarkerItemInfo::ReadIntAttribute(int number, int32_t& value) const {
    if (number == kPropNoHTMLImageSize) {
        value = NoHTMLImageSize ? 1 : 0;
        return true;
    }
    return TDVRectItemInfo::ReadIntAttribute(number, value);
}

// The four fields are list, level, start and reset flag: list 3, level 0, start 1 without a reset
// gives "3 0 1 0". A list name is written only if ListNo is valid; it is put in quotes, by which
// ReadDVFHeaderTail tells it from a number.
std::string TDVMarkerItemInfo::GetDVFHeaderTail(TDVDocumentHooks* data) const {
    std::string list = std::to_string(ListNo);
    TDVStyle* style = data != nullptr ? data->GetDVStyle() : nullptr;
    if (data != nullptr && (data->GetDVFOptions() & dvfoUseStyleNames) != 0 && style != nullptr && ListNo >= 0 &&
        ListNo < style->ListStyles().Count())
        list = MakeDVFQuotedString(EscapeDVFLine(style->ListStyles().Items(ListNo).StyleName()));
    return list + " " + std::to_string(Level) + " " + std::to_string(StartFrom) + " " + (Reset ? "1" : "0");
}

bool TDVMarkerItemInfo::ReadDVFHeaderTail(std::string_view rest, TDVDocumentHooks* data) {
    // All values are read into locals, so a malformed tail leaves the marker as it was.
    int32_t listNo = 0, level = 0, startFrom = 0, reset = 0;
    size_t first = rest.find_first_not_of(' ');
    if (first != std::string_view::npos && rest[first] == '"') {
        std::string name;
        if (!ReadDVFQuotedString(rest, name)) return false;
        name = UnescapeDVFLine(name);
        // A name that matches no list falls back to list 0 and does not fail the read.
        listNo = 0;
        if (const TCustomDVInfos* lists = DVFNameStylesOf(data, 4))
            for (int i = 0; i < lists->Count(); ++i)
                if (lists->Item(i).StyleName() == name) {
                    listNo = i;
                    break;
                }
    } else if (!ReadDVFInteger(rest, listNo)) {
        return false;
    }
    if (!ReadDVFInteger(rest, level) || !ReadDVFInteger(rest, startFrom) || !ReadDVFInteger(rest, reset))
        return false;
    if (rest.find_first_not_of(' ') != std::string_view::npos) return false;
    ListNo = listNo;
    Level = level;
    StartFrom = startFrom;
    Reset = reset != 0;
    return true;
}

// Counts a line exactly when SaveDVFExtraProperties writes one. The two conditions must stay the
// same, or the announced number of lines would not match the record.
int TDVMarkerItemInfo::GetDVFExtraPropertyCount() const {
    return TDVRectItemInfo::GetDVFExtraPropertyCount() + (NoHTMLImageSize ? 1 : 0);
}

void TDVMarkerItemInfo::SaveDVFExtraProperties(TStream& stream) const {
    TDVRectItemInfo::SaveDVFExtraProperties(stream);
    if (NoHTMLImageSize) WriteDVFExtraIntProperty(stream, kPropNoHTMLImageSize, 1);
}

// Pictures and images are drawn and the method returns; what follows is for text. x must already
// include the overhang, which Paint and Print add for a draw item.
void TDVMarkerItemInfo::DrawMarker(TCanvas& canvas, int x, int y, TDVStyle& style, TDVColorMode colorMode,
                                   bool printing, TDVDocumentHooks* data) {
    TDVListLevel* lvl = GetLevelInfo(style);
    if (lvl == nullptr) return;
    switch (lvl->ListType) {
        case TDVListType::dvlstPicture:
            if (lvl->Picture() != nullptr && lvl->Picture()->Graphic() != nullptr)
                canvas.Draw(x, y, *lvl->Picture()->Graphic());
            return;
        case TDVListType::dvlstImageList:
        case TDVListType::dvlstImageListCounter:
            // The list draws nothing for an index it has no image for.
            if (const platform::TCustomImageList* images = LevelImageList(*lvl, data))
                images->Draw(canvas, x, y, LevelImageIndex(*lvl));
            return;
        default: break;
    }
    canvas.Font().Assign(lvl->Font());
    canvas.Font().Color = ColorForColorMode(lvl->Font().Color, colorMode);
    // On paper the font height follows the canvas resolution: 10 points at 600 per inch give (6000
    // + 36) / 72 = 83. On screen the height from the assigned font stays.
    const int res = canvas.PixelsPerInch();
    if (printing && res > 0)
        canvas.Font().SetHeight(-static_cast<int>((int64_t{lvl->Font().Size()} * res + 36) / 72));
    canvas.SetTextCharacterExtra(0);
    canvas.SetTextAlign(platform::TA_LEFT);
    // The marker text is drawn without a background box; the solid style is set again at the end
    // for whatever is drawn next.
    canvas.Brush().Style = platform::TBrushStyle::bsClear;
    if (lvl->ListType == TDVListType::dvlstUnicodeBullet)
        canvas.TextOut(x, y, std::u16string_view(lvl->FormatStringW));
    else
        canvas.TextOutAnsi(x, y, DisplayString);
    canvas.Brush().Style = platform::TBrushStyle::bsSolid;
}

void TDVMarkerItemInfo::Paint(int x, int y, TCanvas& canvas, uint32_t, TDVStyle& style,
                              const TDVDrawLineInfo* drawItem) {
    if (ListNo < 0 || Level < 0) return;
    if (drawItem != nullptr) x += MeasuredOverhang;
    DrawMarker(canvas, x, y, style, TDVColorMode::dvcmColor, false, nullptr);
}

bool TDVMarkerItemInfo::PrintToBitmap(platform::TBitmap& bitmap, bool, TDVDocumentHooks* data,
                                      const TDVDrawLineInfo*, int, TDVColorMode colorMode) {
    TDVStyle* style = data != nullptr ? data->GetDVStyle() : nullptr;
    if (style == nullptr || ListNo < 0 || Level < 0) return true;
    // Drawn at the corner without the overhang, since the coordinates are those of the bitmap and
    // not of the line. The result is true even when there was nothing to draw.
    DrawMarker(bitmap.Canvas(), 0, 0, *style, colorMode, true, data);
    return true;
}

void TDVMarkerItemInfo::Print(TCanvas& canvas, int x, int y, int, bool, bool, const TDVResolutionInfo&,
                              TDVStyle& style, const TDVDrawLineInfo* drawItem, TDVColorMode colorMode,
                              TDVDocumentHooks* data) {
    if (ListNo < 0 || Level < 0) return;
    if (drawItem != nullptr) x += MeasuredOverhang;
    DrawMarker(canvas, x, y, style, colorMode, true, data);
}

// Text stands in for the marker: "* " for pictures and images, otherwise the display text and a
// space. Without a document style or a level the result is empty.
void TDVMarkerItemInfo::GetPlainText(std::string& text, TDVDocumentHooks* data, int, int, bool unicode) const {
    text.clear();
    TDVStyle* style = data != nullptr ? data->GetDVStyle() : nullptr;
    TDVListLevel* lvl = style != nullptr ? GetLevelInfo(*style) : nullptr;
    if (lvl == nullptr) return;
    const unsigned cp = style->DefCodePage;
    switch (lvl->ListType) {
        case TDVListType::dvlstPicture:
        case TDVListType::dvlstImageList:
        case TDVListType::dvlstImageListCounter:
            text = unicode ? ConvertToUnicodeText(cp, "* ") : "* ";
            return;
        case TDVListType::dvlstUnicodeBullet: {
            // The space is added as two bytes, low byte first; the explicit length is needed
            // because the zero byte would otherwise end the literal.
            std::string w = CopyWideStringToBytes(lvl->FormatStringW) + std::string("\x20\x00", 2);
            if (unicode) {
                text = w;
            } else {
                std::string a = ConvertFromUnicodeText(cp, w);
                // A character without an 8-bit form comes back as "?".
                const std::u16string& f = lvl->FormatStringW;
                // Positions in both strings match only if each character became one byte, plus one
                // for the space. Then a "?" that was not in the source marks a failed conversion
                // and is shown as "*"; with any other length the text is left alone.
                if (a.size() == f.size() + 1)
                    for (size_t i = 0; i < f.size(); ++i)
                        if (a[i] == '?' && f[i] != u'?') a[i] = '*';
                text = a;
            }
            return;
        }
        default: {
            std::string s = DisplayString;
            if (lvl->Font().Name == "Symbol") s = SymbolBulletToPlain(s);
            s += ' ';
            text = unicode ? ConvertToUnicodeText(cp, s) : s;
        }
    }
}

// Only a restarted marker with numbering needs an override of its own. Image counters are left out
// because WriteRTF writes them as pictures and not as list text.
bool TDVMarkerItemInfo::NeedsListOverride(TDVStyle& style) const {
    if (!Reset || ListNo < 0 || Level < 0) return false;
    TDVListLevel* lvl = GetLevelInfo(style);
    return lvl != nullptr && lvl->HasNumbering() && lvl->ListType != TDVListType::dvlstImageListCounter;
}

// RTF lists have nine levels, 0 to 8, so deeper ones share the last.
int RTFListLevelIndex(const TDVListLevel& lvl) { return std::clamp(lvl.Index(), 0, 8); }

std::string RTFListLevelFontCodes(const TDVListLevel& lvl, const TDVRTFSaveInfo& info, int charsetOfStyle0) {
    const TDVMarkerFont defaultFont;
    const platform::TFont& font = lvl.FontOrNull() != nullptr ? *lvl.FontOrNull() : defaultFont;
    const auto charset = static_cast<uint8_t>(font.Charset);
    std::string s;
    // A font missing from the table gets no font code, so the reader's default font applies.
    if (const int f = info.FontTable.IndexOf(font.Name, charset); f >= 0) s += "\\f" + std::to_string(f);
    if (font.Style.Contains(platform::fsBold)) s += "\\b";
    if (font.Style.Contains(platform::fsItalic)) s += "\\i";
    if (font.Style.Contains(platform::fsUnderline)) s += "\\ul";
    if (font.Style.Contains(platform::fsStrikeOut)) s += "\\strike";
    // RTF sizes are in half points: 10 points are written as 20. The product is made in 64 bits
    // and then limited to the 32-bit range.
    const int64_t halfPoints = 2 * static_cast<int64_t>(font.Size());
    s += "\\fs" + std::to_string(std::clamp<int64_t>(halfPoints, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    if (font.Charset != platform::DEFAULT_CHARSET && font.Charset != charsetOfStyle0)
        if (const uint16_t lang = CharsetToLanguage(charset); lang != 0) s += "\\lang" + std::to_string(lang);
    // A colour missing from the table gives -1, which is raised to 0, the automatic colour.
    if (font.Color != platform::clWindowText && info.ColorTable != nullptr)
        s += "\\cf" + std::to_string(std::max(0, info.ColorTable->IndexOf(font.Color)));
    return s;
}

// Has to run for a marker before WriteRTF does, because the restart entered here is what
// ListOverrideNo can later find for it. The level can be dereferenced since NeedsListOverride has
// just checked it.
void TDVMarkerItemInfo::FillRTFTables(TDVRTFSaveInfo& info, TDVDocumentHooks* data) {
    TDVStyle* style = data != nullptr ? data->GetDVStyle() : nullptr;
    if (style == nullptr || !NeedsListOverride(*style)) return;
    info.AddListRestart(this, ListNo, RTFListLevelIndex(*GetLevelInfo(*style)), StartFrom);
}

void TDVMarkerItemInfo::WriteRTF(TStream& stream, TDVDocumentHooks* data, int, const std::string&,
                                 TDVRTFSaveInfo& info) {
    TDVStyle* style = data != nullptr ? data->GetDVStyle() : nullptr;
    TDVListLevel* lvl = style != nullptr ? GetLevelInfo(*style) : nullptr;
    if (lvl == nullptr) return;
    switch (lvl->ListType) {
        case TDVListType::dvlstPicture:
            if (lvl->Picture() != nullptr)
                WritePictureRTF(stream, lvl->Picture()->Graphic(), 0, 0, nullptr, info.RTFOptions,
                                info.TwipsPerPixel);
            return;
        case TDVListType::dvlstImageList:
        case TDVListType::dvlstImageListCounter:
            // A missing list or an index outside it writes nothing.
            if (const platform::TCustomImageList* images = LevelImageList(*lvl, data))
                WriteImageListImageRTF(stream, images, LevelImageIndex(*lvl), info.RTFOptions);
            return;
        default: {
            const int32_t overrideNo = info.ListOverrideNo(this, ListNo);
            // Without an override number the text could not be tied to a list, so nothing is
            // written.
            if (overrideNo < 0) return;
            // Without any text style, 1 stands for the default charset.
            const int charset0 = style->TextStyles().Count() > 0 ? style->TextStyles().Items(0).Charset : 1;
            WriteRTFListText(stream, *style, RTFListLevelFontCodes(*lvl, info, charset0), overrideNo,
                             info.RTFOptions);
        }
    }
}

// The listtext group holds the finished marker for readers that ignore list tables; the codes
// after it link the paragraph to its override and level. Override 4 at level 1 ends in \ls4\ilvl1
// and a space, and that space closes the last code so that following text does not run into it.
void TDVMarkerItemInfo::WriteRTFListText(TStream& stream, TDVStyle& style, const std::string& fontCodes,
                                         int overrideNo, uint32_t rtfOptions) const {
    TDVListLevel* lvl = GetLevelInfo(style);
    if (lvl == nullptr) return;
    std::string out = "{\\listtext\\pard\\plain" + fontCodes + " ";
    if (lvl->ListType == TDVListType::dvlstUnicodeBullet)
        out += RTFUnicodeText(CopyWideStringToBytes(lvl->FormatStringW), style.DefCodePage, false,
                              (rtfOptions & dvrtfDuplicateUnicode) != 0);
    else
        out += RTFEscapeText(DisplayString, false, false);
    out += "\\tab}\\ls" + std::to_string(overrideNo) + "\\ilvl" + std::to_string(RTFListLevelIndex(*lvl)) + " ";
    stream.WriteString(out);
}

// The document's handler is asked first and may supply a location or turn the default saving off.
// graphic and images are set in either case because WriteHTML reads the image size from them. data
// is used unchecked, so callers test it before; an empty result means there is no image to refer
// to.
std::string TDVMarkerItemInfo::SaveLevelPictureForHTML(const TDVListLevel& lvl, TDVDocumentHooks* data, int itemNo,
                                                       TDVHTMLSaveInfo& info, const platform::TGraphic*& graphic,
                                                       const platform::TCustomImageList*& images) const {
    graphic = lvl.ListType == TDVListType::dvlstPicture && lvl.Picture() != nullptr ? lvl.Picture()->Graphic() : nullptr;
    images = LevelImageList(lvl, data);
    std::string location;
    bool doDefault = true;
    data->DoHTMLSaveImage(itemNo, info, location, doDefault);
    if (doDefault && graphic != nullptr)
        location = SaveImageListImageForHTML(nullptr, -1, graphic, info.BackColor, data, info);
    else if (doDefault && images != nullptr)
        location = SaveImageListImageForHTML(images, LevelImageIndex(lvl), nullptr, info.BackColor, data, info);
    return location;
}

void TDVMarkerItemInfo::WriteHTML(TStream& stream, TDVDocumentHooks* data, int itemNo, const std::string&,
                                  TDVHTMLSaveInfo& info) {
    // Writes the marker as inline content, and only when lists are saved as paragraphs.
    if (!(info.SaveOptions & dvsoHtmlListsAsParagraphs) || data == nullptr) return;
    TDVStyle* style = data->GetDVStyle();
    TDVListLevel* lvl = style != nullptr ? GetLevelInfo(*style) : nullptr;
    if (lvl == nullptr) return;
    const uint16_t opt = info.SaveOptions;
    // The width is the same marker-to-text distance that Measure uses. It goes into the CSS only
    // if the left indent does not exceed the marker indent.
    const bool narrow = lvl->LeftIndent <= lvl->MarkerIndent;
    const int64_t width = int64_t{lvl->LeftIndent} + lvl->FirstIndent - lvl->MarkerIndent;
    std::string out;
    if (lvl->ListType == TDVListType::dvlstPicture || lvl->ListType == TDVListType::dvlstImageList ||
        lvl->ListType == TDVListType::dvlstImageListCounter) {
        const platform::TGraphic* graphic = nullptr;
        const platform::TCustomImageList* images = nullptr;
        const std::string location = SaveLevelPictureForHTML(*lvl, data, itemNo, info, graphic, images);
        if (location.empty()) return;
        std::string size;
        if (!NoHTMLImageSize && (opt & dvsoHtmlImgSize)) {
            if (graphic != nullptr)
                size = " width=" + HtmlIntAttr(graphic->Width(), opt) + " height=" + HtmlIntAttr(graphic->Height(), opt);
            else if (images != nullptr)
                size = " width=" + HtmlIntAttr(images->Width(), opt) + " height=" + HtmlIntAttr(images->Height(), opt);
        }
        out = "<img" + size + " src=\"" + DVHtmlEscapeAttr(location) + "\"" + HtmlEmptyTagEnd(opt) + ">";
        if (info.CSS && narrow) out = "<span style=\"width:" + std::to_string(width) + "px\">" + out + "</span>";
        stream.WriteString(out);
        return;
    }
    std::string text;
    const platform::TFont& font = lvl->Font();
    if (lvl->ListType == TDVListType::dvlstUnicodeBullet) {
        const std::string w = CopyWideStringToBytes(lvl->FormatStringW);
        text = (opt & dvsoHtmlUTF8) ? UnicodeToHtmlUTF8(w, false) : UnicodeToHtml(w, false);
    } else if (font.Name == "Wingdings") {
        // Each byte becomes a numeric reference to a similar Unicode character, so the marker does
        // not depend on the Wingdings encoding.
        for (char c : DisplayString) text += "&#" + std::to_string(WingdingsCharToUnicode(static_cast<uint8_t>(c))) + ";";
    } else if (font.Name == "Symbol") {
        text = SymbolToHtml(DisplayString);
    } else if (opt & dvsoHtmlUTF8) {
        // The bytes are in the code page of the marker font's charset and must become UTF-8 before
        // they are escaped.
        text = HtmlEscapeText(ConvertTextToUTF8(platform::CharsetCodePage(font.Charset), DisplayString), false);
    } else {
        text = HtmlEscapeText(DisplayString, false);
    }
    if (info.CSS) {
        std::string css = FontToCSS(font, true);
        if (narrow) css += " width: " + std::to_string(width) + "px;";
        out = "<span style=\"" + DVHtmlEscapeAttr(css) + "\">" + text + "</span>";
    } else {
        // The closing call must get the same font and flags as the opening one, so that the same
        // tags are closed as were opened.
        HtmlOpenFontTagsForFont(font, nullptr, true, out, opt);
        out += text;
        HtmlCloseFontTagsForFont(font, nullptr, true, out);
        out += "\r\n";
    }
    HtmlXHTMLSpaces(out, opt);
    stream.WriteString(out);
}

// Level -1 stands for outside the list. Going from 2 to 0 closes levels 2 and 1, deepest first;
// going from -1 to 1 opens 0 and then 1. At most one of the two loops runs, and equal levels write
// nothing.
void TDVMarkerItemInfo::HTMLChangeListLevel(TStream& stream, int32_t from, int32_t to, bool css,
                                            TDVStyle& style) const {
    // Levels past the list's last one share its tag: a level number from a
    // file opens or closes at most one tag per level the list has.
    int32_t last = -1;
    if (ListNo >= 0 && ListNo < style.ListStyles().Count())
        last = style.ListStyles().Items(ListNo).Levels.Count() - 1;
    from = std::clamp<int32_t>(from, -1, std::max<int32_t>(last, -1));
    to = std::clamp<int32_t>(to, -1, std::max<int32_t>(last, -1));
    for (int32_t l = from; l > to; --l)
        if (const TDVListLevel* lvl = GetListLevel(style, ListNo, l)) lvl->HTMLCloseTag(stream);
    for (int32_t l = from + 1; l <= to; ++l)
        if (const TDVListLevel* lvl = GetListLevel(style, ListNo, l)) lvl->HTMLOpenTag(stream, css);
    if (from != to) stream.WriteString("\r\n");
}

// A change of list closes all levels of the old one before the new one opens. The closing goes
// through prev because its ListNo selects the tags. The levels still open after the last marker
// are not closed here.
void TDVMarkerItemInfo::HTMLOpenOrCloseListLevels(TStream& stream, const TDVMarkerItemInfo* prev, bool css,
                                                  TDVStyle& style) const {
    if (prev == nullptr) {
        HTMLChangeListLevel(stream, -1, Level, css, style);
    } else if (prev->ListNo != ListNo) {
        prev->HTMLChangeListLevel(stream, prev->Level, -1, css, style);
        HTMLChangeListLevel(stream, -1, Level, css, style);
    } else {
        prev->HTMLChangeListLevel(stream, prev->Level, Level, css, style);
    }
}

namespace {
// Text inside url('...'): nothing in it may end the string or the function.
std::string CSSUrlText(std::string_view text) {
    std::string r;
    for (char c : text) {
        switch (c) {
            // The space after each code ends the escape; without it a following letter such as "a"
            // would be read as one more hex digit.
            case '\'': r += "\\27 "; break;
            case '"': r += "\\22 "; break;
            case '\\': r += "\\5c "; break;
            case '(': r += "\\28 "; break;
            case ')': r += "\\29 "; break;
            case '\r': r += "\\d "; break;
            case '\n': r += "\\a "; break;
            default: r += c;
        }
    }
    return r;
}
}  // namespace

// Builds the style attribute of a list item, with a leading space so that it can follow a tag name
// directly, or an empty string when nothing needs to be said. For picture levels the call may also
// save an image, so it is not free of side effects.
std::string TDVMarkerItemInfo::HTMLListItemCSS(TDVDocumentHooks* data, int itemNo, TDVHTMLSaveInfo& info) {
    if (data == nullptr) return {};
    TDVStyle* style = data->GetDVStyle();
    TDVListLevel* lvl = style != nullptr ? GetLevelInfo(*style) : nullptr;
    if (lvl == nullptr) return {};
    std::string css;
    auto add = [&css](const std::string& part) {
        if (!css.empty()) css += "; ";
        css += part;
    };
    if (lvl->ListType == TDVListType::dvlstPicture || lvl->ListType == TDVListType::dvlstImageList ||
        lvl->ListType == TDVListType::dvlstImageListCounter) {
        const platform::TGraphic* graphic = nullptr;
        const platform::TCustomImageList* images = nullptr;
        const std::string location = SaveLevelPictureForHTML(*lvl, data, itemNo, info, graphic, images);
        // The location is escaped twice: here for the CSS string, and with the whole style at the
        // end for the HTML attribute.
        if (!location.empty()) add("list-style-image: url('" + CSSUrlText(location) + "')");
    }
    // ParaNo must be a valid paragraph style at this point.
    const TParaInfo& para = style->ParaStyles().Items(ParaNo);
    if (para.LeftIndent != 0) add("margin-left: 0");
    // With MarkerIndent 24 and LeftIndent 48 the first-line indent is used as it is; with 48 and
    // 24 the marker lies further in, and the indent is 48 - 24 = 24. It is written only if it
    // differs from that of the paragraph style.
    const int64_t indent = lvl->MarkerIndent < lvl->LeftIndent ? int64_t{lvl->FirstIndent}
                                                                : int64_t{lvl->MarkerIndent} - lvl->LeftIndent;
    if (indent != para.FirstIndent) add("text-indent: " + std::to_string(indent) + "px");
    if (css.empty()) return {};
    return " style=\"" + DVHtmlEscapeAttr(css) + "\"";
}

// ---------------------------------------------------------------------------
// TDVMarkerList

TDVMarkerItemInfo* TDVMarkerList::Items(int index) const {
    if (index < 0 || index >= Count()) ListIndexError(index);
    return items_[static_cast<size_t>(index)];
}

int TDVMarkerList::IndexOf(const TDVMarkerItemInfo* marker) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == marker) return static_cast<int>(i);
    return -1;
}

TDVMarkerList::~TDVMarkerList() { Clear(); }

// The marker leaves its old list first, so that the index of prev is taken after any shift this
// causes. With no prev, or one that is not in this list, the marker goes to the front.
void TDVMarkerList::InsertAfter(TDVMarkerItemInfo* marker, TDVMarkerItemInfo* prev) {
    if (marker->list_ != nullptr) marker->list_->Remove(marker, nullptr);
    int index = 0;
    if (prev != nullptr) {
        const int p = prev->GetIndexInList(this);
        index = p < 0 ? 0 : p + 1;
    }
    Insert(index, marker);
}

// A marker is in at most one list at a time. The index is limited only after the removal, which
// may have shortened this very list. Counters are not updated; that takes a call to
// RecalcCounters.
void TDVMarkerList::Insert(int index, TDVMarkerItemInfo* marker) {
    if (marker->list_ != nullptr) marker->list_->Remove(marker, nullptr);
    index = std::clamp(index, 0, Count());
    items_.insert(items_.begin() + index, marker);
    marker->list_ = this;
    Reindex(index);
}

void TDVMarkerList::Remove(TDVMarkerItemInfo* marker, TDVStyle* style) {
    const int index = marker->GetIndexInList(this);
    if (index < 0) return;
    items_.erase(items_.begin() + index);
    marker->IndexInList = -1;
    if (marker->list_ == this) marker->list_ = nullptr;
    Reindex(index);
    // The next marker now has this index, so the recount starts there and touches only markers of
    // the same ListNo. Without a style the counters stay as they are.
    if (style != nullptr && index < Count()) RecalcCountersOfList(index, marker->ListNo, *style);
}

// Takes out many markers in one pass instead of shifting the array for each. The array is left
// untouched while indexes are gathered, so these stay valid, and a marker given twice is skipped
// the second time because its list is already cleared. Counters are not recalculated.
void TDVMarkerList::RemoveMany(const std::vector<TDVMarkerItemInfo*>& markers) {
    size_t from = items_.size();
    std::unordered_set<const TDVMarkerItemInfo*> gone;
    for (TDVMarkerItemInfo* m : markers) {
        const int index = m->GetIndexInList(this);
        if (index < 0) continue;
        gone.insert(m);
        from = std::min(from, static_cast<size_t>(index));
        m->IndexInList = -1;
        m->list_ = nullptr;
    }
    if (gone.empty()) return;
    items_.erase(std::remove_if(items_.begin() + static_cast<std::ptrdiff_t>(from), items_.end(),
                                [&](const TDVMarkerItemInfo* m) { return gone.count(m) != 0; }),
                 items_.end());
    Reindex(static_cast<int>(from));
}

void TDVMarkerList::Reindex(int from) {
    for (size_t i = static_cast<size_t>(std::max(from, 0)); i < items_.size(); ++i)
        items_[i]->IndexInList = static_cast<int32_t>(i);
}

// The links back are cut before owned markers are destroyed; otherwise their destructors would
// call Remove on the list being cleared. Markers owned elsewhere survive and simply belong to no
// list.
void TDVMarkerList::Clear() {
    for (TDVMarkerItemInfo* m : items_)
        if (m->list_ == this) {
            m->list_ = nullptr;
            m->IndexInList = -1;
        }
    items_.clear();
    owned_.clear();
}

// Looks backwards for the nearest marker of the same list with a lower level, first here and then
// from the end of each earlier list. With levels 0, 1, 2, 1, the last marker passes over the 2 and
// the 1 and finds index 0. On failure the outputs are -1 and null.
bool TDVMarkerList::FindParentMarker(int index, const TDVMarkerItemInfo* marker, int& parentIndex,
                                     TDVMarkerList*& parentList) const {
    parentIndex = -1;
    parentList = nullptr;
    // Nothing lies above the first level: no need to walk the whole list back.
    if (marker == nullptr || marker->Level <= 0) return false;
    std::set<const TDVMarkerList*> visited;
    const TDVMarkerList* list = this;
    int from = std::min(index, Count()) - 1;
    // The visited set ends the walk if the chain of lists leads back to one already searched.
    while (list != nullptr && visited.insert(list).second) {
        for (int i = from; i >= 0; --i) {
            const TDVMarkerItemInfo* m = list->items_[static_cast<size_t>(i)];
            if (m->ListNo == marker->ListNo && m->Level < marker->Level) {
                parentIndex = i;
                parentList = const_cast<TDVMarkerList*>(list);
                return true;
            }
        }
        list = list->PrevMarkerList;
        if (list != nullptr) from = list->Count() - 1;
    }
    return false;
}

void TDVMarkerList::RecalcCounters(int startIndex, TDVStyle& style) {
    if (startIndex < 0 || startIndex >= Count()) return;
    RecalcCountersOfList(startIndex, items_[static_cast<size_t>(startIndex)]->ListNo, style);
}

// Goes forward from startIndex because each counter and text builds on earlier ones, so the
// markers before it must already be right. Markers with another ListNo are skipped.
void TDVMarkerList::RecalcCountersOfList(int startIndex, int32_t listNo, TDVStyle& style) {
    if (listNo < 0 || startIndex < 0) return;
    for (int i = startIndex; i < Count(); ++i) {
        TDVMarkerItemInfo* m = items_[static_cast<size_t>(i)];
        if (m->ListNo != listNo) continue;
        m->IndexInList = i;
        TDVListLevel* lvl = m->GetLevelInfo(style);
        if (m->Reset) {
            m->Counter = m->StartFrom;
        } else if (lvl == nullptr) {
            m->Counter = 0;
        } else {
            m->Counter = lvl->StartFrom;
            // Searches back for what decides the number: an earlier marker of the same level gives
            // its counter plus one. If there is none, the level's start value applies, subject to
            // the cases below.
            for (int j = i - 1; j >= 0; --j) {
                const TDVMarkerItemInfo* p = items_[static_cast<size_t>(j)];
                if (p->ListNo != listNo) continue;
                if (p->Level == m->Level) {
                    m->Counter = SaturatingInc(p->Counter);
                    break;
                }
                if (p->Level < m->Level) {
                    // With the reset option a higher-ranking marker ends the search and numbering
                    // starts afresh; without it the search goes past. After levels 0, 1, 0, a new
                    // level 1 marker gets the start value with the option, and the earlier level 1
                    // counter plus one without it.
                    if (lvl->Options & dvloLevelReset) break;
                    continue;
                }
                // A deeper marker above counts as if one of this level had come before it,
                // matching CalcDisplayString, which shows the start value for the absent level.
                // With start value 1, a level 0 marker after "1.1" becomes 2, unless an earlier
                // level 0 marker is still found.
                m->Counter = SaturatingInc(lvl->StartFrom);
            }
        }
        // Comes last because the text is built from the Counter just set.
        m->CalcDisplayString(style, *this, i);
    }
}

// Writes an optional size, a zero, the number of records and the records themselves. A negative or
// too large count means all markers. The size does not include its own four bytes: two records
// give 8 + 2 * 17 = 42. DisplayString is not stored.
void TDVMarkerList::SaveBinary(TStream& stream, bool withSize, int count) const {
    std::string out;
    const int64_t n = count < 0 || count > Count() ? Count() : count;
    if (withSize) Put32(out, static_cast<int32_t>(8 + kRecordSize * n));
    Put32(out, 0);
    Put32(out, static_cast<int32_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        const TDVMarkerItemInfo* m = items_[static_cast<size_t>(i)];
        Put32(out, m->ListNo);
        Put32(out, m->Level);
        out.push_back(m->Reset ? 1 : 0);
        Put32(out, m->StartFrom);
        Put32(out, m->Counter);
    }
    stream.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
}

// Replaces the contents with markers that this list owns. Nothing is added until the whole block
// has been read, so a failure leaves the list empty. Counters come from the stream, while display
// texts stay empty until a recount.
bool TDVMarkerList::LoadBinary(TStream& stream, TDVStyle* style, bool withSize) {
    (void)style;
    Clear();
    int64_t left = stream.Size() - stream.Position();
    uint8_t head[4];
    if (withSize) {
        if (left < 4 || stream.Read(head, 4) != 4) return false;
        left -= 4;
        const int32_t size = Get32(head);
        // The stated size must hold at least the two header values and must not go beyond the end
        // of the stream.
        if (size < 8 || size > left) return false;
        left = size;
    }
    uint8_t hdr[8];
    if (left < 8 || stream.Read(hdr, 8) != 8) return false;
    left -= 8;
    const int32_t n = Get32(hdr + 4);
    // The count is checked against the bytes left before memory is reserved for it, so a damaged
    // count cannot ask for more than the stream holds. The product is made in 64 bits to avoid
    // overflow.
    if (Get32(hdr) != 0 || n < 0 || static_cast<int64_t>(n) * static_cast<int64_t>(kRecordSize) > left) return false;
    std::vector<uint8_t> data(static_cast<size_t>(n) * kRecordSize);
    if (!data.empty() && stream.Read(data.data(), static_cast<int64_t>(data.size())) !=
                             static_cast<int64_t>(data.size()))
        return false;
    owned_.reserve(static_cast<size_t>(n));
    items_.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t* p = data.data() + static_cast<size_t>(i) * kRecordSize;
        // A record holds ListNo at 0, Level at 4, the reset byte at 8, StartFrom at 9 and Counter
        // at 13. The constructor takes StartFrom before the flag, so the offsets here are not in
        // rising order.
        auto m = std::make_unique<TDVMarkerItemInfo>(nullptr, Get32(p), Get32(p + 4), Get32(p + 9), p[8] != 0);
        m->Counter = Get32(p + 13);
        m->IndexInList = i;
        m->list_ = this;
        // The plain pointer is taken before the marker is moved into owned_, which leaves m empty.
        items_.push_back(m.get());
        owned_.push_back(std::move(m));
    }
    return true;
}

// Writes the binary form without its size as hex, high digit first, so that it fits in a text
// line; the byte 31 becomes "1F".
std::string TDVMarkerList::SaveToDVF() const {
    platform::TMemoryStream ms;
    SaveBinary(ms, false);
    static const char kHex[] = "0123456789ABCDEF";
    std::string hex;
    const auto* p = static_cast<const uint8_t*>(ms.Memory());
    hex.reserve(static_cast<size_t>(ms.Size()) * 2);
    for (int64_t i = 0; i < ms.Size(); ++i) {
        hex += kHex[p[i] >> 4];
        hex += kHex[p[i] & 15];
    }
    return hex;
}

// The list is emptied first, so an odd length or a character that is not a hex digit returns false
// with nothing loaded. "1F" is read as 1 * 16 + 15 = 31.
bool TDVMarkerList::LoadFromHex(std::string_view hex, TDVStyle* style) {
    Clear();
    if (hex.size() % 2 != 0) return false;
    std::string bytes(hex.size() / 2, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int hi = HexDigitValue(hex[2 * i]), lo = HexDigitValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[i] = static_cast<char>(hi * 16 + lo);
    }
    return LoadFromBinaryString(bytes, style);
}

bool TDVMarkerList::LoadFromBinaryString(std::string_view bytes, TDVStyle* style) {
    platform::TMemoryStream ms;
    if (!bytes.empty()) ms.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Writing leaves the position at the end, where LoadBinary would find nothing left to read.
    ms.SetPosition(0);
    return LoadBinary(ms, style, false);
}

}  // namespace richtext
