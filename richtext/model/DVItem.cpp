// Document items: base operations, registry, extra properties and the text,
// break, tab, bullet and hotspot kinds.
#include "richtext/model/DVItem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/rtl/Bytes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/DocControls.h"
#include "richtext/model/DVFMisc.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"

namespace richtext {

using platform::TRect;

namespace {

void WriteText(TStream& stream, std::string_view s) {
    if (!s.empty()) stream.Write(s.data(), static_cast<int64_t>(s.size()));
}

void WriteLine(TStream& stream, std::string_view s) {
    WriteText(stream, s);
    WriteText(stream, "\r\n");
}

std::string_view TrimView(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// A whole 32-bit decimal number, optionally signed.
// Takes the next blank-separated word off the front of s.
bool NextToken(std::string_view& s, std::string_view& token) {
    s = TrimView(s);
    if (s.empty()) return false;
    size_t end = s.find_first_of(" \t");
    if (end == std::string_view::npos) end = s.size();
    token = s.substr(0, end);
    s.remove_prefix(end);
    return true;
}

bool NextInt(std::string_view& s, int32_t& value) {
    std::string_view token;
    return NextToken(s, token) && ParseDVFInt32(token, value);
}

// Whether s holds nothing but minCount to maxCount blank-separated 32-bit
// integers.
bool IsIntList(std::string_view s, int minCount, int maxCount) {
    int count = 0;
    for (int32_t v = 0; !TrimView(s).empty(); ++count)
        if (count == maxCount || !NextInt(s, v)) return false;
    return count >= minCount;
}

int32_t ClampToInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max()));
}

TDVStyle* StyleOf(TDVDocumentHooks* data) { return data != nullptr ? data->GetDVStyle() : nullptr; }

// The text style an item is measured and drawn in: styleNo when the sheet has
// it, else style 0; -1 when the sheet has no text styles at all.
int32_t DrawableTextStyleNo(TDVStyle& style, int32_t styleNo) {
    const int count = style.TextStyles().Count();
    if (count <= 0) return -1;
    return styleNo >= 0 && styleNo < count ? styleNo : 0;
}

bool InRange(int32_t value, const TDVIntegerList& list) { return value >= 0 && value < list.Count(); }

void MarkUsed(int32_t value, TDVIntegerList& list) {
    if (InRange(value, list)) list.Put(value, 1);
}

void Renumber(int32_t& value, const TDVIntegerList& list) {
    if (InRange(value, list)) value -= list.Get(value) - 1;
}

// The hint as a title attribute, escaped (UTF-8 under the UTF-8 option).
std::string TitleAttr(const std::string& hint, TDVDocumentHooks* data, uint16_t options) {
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

constexpr const char* kIntPropNames[] = {nullptr,       "vshift",      "vshiftabs", "width",   "height",
                                         "transparent", "tmode",       "tcolor",    "minheightonpage",
                                         "spacing",     "resizable",   "unremovable", "nohtmlsize",
                                         "ainterval",   "visible"};
constexpr const char* kStrPropNames[] = {nullptr, "hint", "alt", "filename"};

enum : int {
    kPropVShift = 1, kPropVShiftAbs = 2, kPropSpacing = 9, kPropUnremovable = 11, kPropNoHTMLSize = 12
};
enum : int { kPropHint = 1, kPropAlt = 2 };

}  // namespace

// ---------------------------------------------------------------------------
// Tags and checkpoints

void TDVCPInfo::Assign(const TDVCPInfo& source) {
    Name = source.Name;
    RaiseEvent = source.RaiseEvent;
    Persistent = source.Persistent;
    Tag = source.Tag;
}

std::unique_ptr<TDVCPInfo> TDVCPInfo::MakeCopy() const {
    auto copy = std::make_unique<TDVCPInfo>();
    copy->Assign(*this);
    return copy;
}

// ---------------------------------------------------------------------------
// Used styles

void TDVUsedStyles::Prepare(TDVStyle& style) {
    if (Prepared) return;
    Prepared = true;
    TextStyles = TDVIntegerList::CreateFilled(style.TextStyles().Count(), CleanTextStyles ? 0 : 1);
    ParaStyles = TDVIntegerList::CreateFilled(style.ParaStyles().Count(), CleanParaStyles ? 0 : 1);
    ListStyles = TDVIntegerList::CreateFilled(style.ListStyles().Count(), CleanListStyles ? 0 : 1);
    if (CleanTextStyles && style.DefUnicodeStyle >= 0) {
        if (style.DefUnicodeStyle < TextStyles.Count())
            TextStyles.Put(style.DefUnicodeStyle, 1);
        else
            style.DefUnicodeStyle = -1;
    }
    auto markStandard = [](TCustomDVInfos& infos, TDVIntegerList& list) {
        for (int i = 0; i < infos.Count() && i < list.Count(); ++i)
            if (infos.Item(i).Standard()) list.Put(i, 1);
    };
    if (CleanTextStyles) markStandard(style.TextStyles(), TextStyles);
    if (CleanParaStyles) markStandard(style.ParaStyles(), ParaStyles);
    if (CleanListStyles) markStandard(style.ListStyles(), ListStyles);
}

void TDVUsedStyles::Mark(int32_t value, TDVIntegerList& marks) { MarkUsed(value, marks); }

void TDVUsedStyles::Renumber(int32_t& value, const TDVIntegerList& shifts) { richtext::Renumber(value, shifts); }

bool TDVUsedStyles::WasRemoved(int32_t value, const TDVIntegerList& shifts, int remainingCount) {
    if (!InRange(value, shifts)) return false;
    // A style that went shares its shift with the style after it; the last
    // one renumbers past the end of what remains.
    if (value + 1 < shifts.Count()) return shifts.Get(value + 1) != shifts.Get(value);
    return value - (shifts.Get(value) - 1) >= remainingCount;
}

void TDVUsedStyles::MarksToShifts(TDVIntegerList& list) {
    int removed = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const bool used = list.Get(i) != 0;
        list.Put(i, removed + 1);
        if (!used) ++removed;
    }
}

// ---------------------------------------------------------------------------
// Document hooks

bool TDVDocumentHooks::IsDelimiter(char16_t ch) {
    // The curly quotes and the low double quote both as characters and as
    // the Windows-1252 bytes of 8-bit item text.
    static constexpr char16_t kDelimiters[] =
        u" .;,:(){}\"/\\<>!?[]\u2018\u2019\u201C\u201D-+*=\u00A0\u201E\u0091\u0092\u0093\u0094\u0084";
    for (char16_t d : kDelimiters)
        if (d != 0 && d == ch) return true;
    return false;
}

std::unique_ptr<platform::TGraphic> TDVDocumentHooks::DoDVFPictureNeeded(const std::string&, const TDVTag&) {
    return nullptr;
}

std::unique_ptr<platform::TDocControl> TDVDocumentHooks::DoDVFControlNeeded(const std::string&, const TDVTag&) {
    return nullptr;
}

int32_t TDVDocumentHooks::DoStyleConversion(int32_t styleNo, int32_t paraNo, int32_t request) {
    TDVDocumentHooks* outer = GetOutermostData();
    if (outer != nullptr && outer != this) return outer->DoStyleConversion(styleNo, paraNo, request);
    return styleNo;
}

// ---------------------------------------------------------------------------
// TCustomDVItemInfo

TCustomDVItemInfo::TCustomDVItemInfo(TDVDocumentHooks*) {}

TCustomDVItemInfo::~TCustomDVItemInfo() = default;

int TCustomDVItemInfo::GetMinWidth(const TDVResolutionInfo* r, TCanvas*, TDVDocumentHooks*) {
    return r != nullptr ? ScreenToDeviceX(20, *r) : 20;
}

bool TCustomDVItemInfo::GetBoolProperty(int code) const {
    return code == 1 || code == 2 || code >= 12;
}

bool TCustomDVItemInfo::GetStyledBoolProperty(int code, TDVStyle&) const { return code == 1; }

std::unique_ptr<TDVDrawLineInfo> TCustomDVItemInfo::CreatePrintingDrawItem(TDVDocumentHooks*,
                                                                           const TDVResolutionInfo&) {
    return std::make_unique<TDVDrawLineInfo>();
}

void TCustomDVItemInfo::Inserting(TDVDocumentHooks* data, std::string& text, bool) {
    if (data != nullptr) data->DoItemAction(TDVItemAction::dviaInserting, this, text);
}

void TCustomDVItemInfo::Inserted(TDVDocumentHooks* data, int) {
    if (data == nullptr) return;
    PrepareAnimation(data);
    std::string empty;
    data->DoItemAction(TDVItemAction::dviaInserted, this, empty);
}

void TCustomDVItemInfo::AdjustToDocWidth(TCanvas&, TDVStyle&, int, const TDVResolutionInfo*, TDVDrawLineInfo*, bool, bool,
                                         int& descent, int& height) {
    descent = 0;
    height = 1;
}

std::string TCustomDVItemInfo::GetDVFHeaderTail(TDVDocumentHooks*) const { return {}; }

bool TCustomDVItemInfo::ReadDVFHeaderTail(std::string_view, TDVDocumentHooks*) { return true; }

int TCustomDVItemInfo::GetDVFExtraPropertyCount() const { return Hint.empty() ? 0 : 1; }

void TCustomDVItemInfo::SaveDVFExtraProperties(TStream& stream) const {
    if (!Hint.empty()) WriteDVFExtraStrProperty(stream, kPropHint, Hint);
}

const TCustomDVInfos* DVFNameStylesOf(TDVDocumentHooks* data, int kind) {
    if (data == nullptr) return nullptr;
    if (const TCustomDVInfos* read = data->GetDVFNameStyles(kind)) return read;
    TDVStyle* style = data->GetDVStyle();
    if (style == nullptr) return nullptr;
    if (kind == 1) return &style->TextStyles();
    if (kind == 2) return &style->ParaStyles();
    return &style->ListStyles();
}

void WriteDVFItemHeader(TStream& stream, TDVDocumentHooks* data, const TCustomDVItemInfo& item, int lineCount,
                        int32_t paraNo, int saveType, bool forceContinue) {
    TDVStyle* style = StyleOf(data);
    const bool names = data != nullptr && (data->GetDVFOptions() & dvfoUseStyleNames) != 0;
    const bool pchars = data != nullptr && data->TagsArePChars();
    const int32_t para = item.GetContinuesPara() && !forceContinue ? -1 : paraNo;
    std::string line = std::to_string(item.StyleNo) + " " + std::to_string(lineCount) + " " +
                       (para < 0 ? std::string("-1") : MakeDVFParaStyleString(para, style, names)) + " " +
                       std::to_string(item.ItemOptions & kDVItemOptionsStored) + " " + std::to_string(saveType) +
                       " " + MakeDVFTagString(item.Tag, pchars) + " " + item.GetDVFHeaderTail(data);
    WriteLine(stream, line);
}

void TCustomDVItemInfo::WriteDVFRecord(TStream& stream, TDVDocumentHooks* data, int, int32_t paraNo,
                                       const std::string&, bool forceContinue) const {
    WriteDVFItemHeader(stream, data, *this, GetDVFExtraPropertyCount(), paraNo, 0, forceContinue);
    SaveDVFExtraProperties(stream);
}

bool TCustomDVItemInfo::ReadDVFLine(std::string_view line, TDVDocumentHooks*, int, int) {
    ParseExtraProperty(*this, line);
    return true;
}

void TCustomDVItemInfo::CopyItemFields(const TCustomDVItemInfo& source) {
    ParaNo = source.ParaNo;
    ItemOptions = source.ItemOptions;
    ItemState = source.ItemState;
    Hint = source.Hint;
    if (&source.ItemClass() == &ItemClass()) StyleNo = source.StyleNo;
}

void TCustomDVItemInfo::GetPlainText(std::string& text, TDVDocumentHooks*, int, int, bool) const { text.clear(); }

void TCustomDVItemInfo::MovingToUndoList(int itemNo, TDVDocumentHooks* data) {
    if (data != nullptr) {
        std::string text = data->GetItemTextR(itemNo);
        data->DoItemAction(TDVItemAction::dviaMovingToUndoList, this, text);
    }
    WordPainters.reset();
}

bool TCustomDVItemInfo::MouseMove(platform::TShiftState, int, int, int itemNo, TDVDocumentHooks* data) {
    if (data == nullptr || !data->ShowItemHints()) return false;
    TDVDocumentHooks* outer = data->GetOutermostData();
    if (outer == nullptr) outer = data;
    data->ShowHintText(outer->DoItemHint(data, itemNo, Hint));
    return false;
}

void TCustomDVItemInfo::ApplyStyleConversion(TDVDocumentHooks*, int32_t) {}

int16_t TCustomDVItemInfo::GetHypertextCursor(TDVStyle& style) const { return style.JumpCursor; }

void TCustomDVItemInfo::MarkUsedStyles(TDVUsedStyles& used) { MarkUsed(ParaNo, used.ParaStyles); }

void TCustomDVItemInfo::RenumberStyles(TDVUsedStyles& used) { Renumber(ParaNo, used.ParaStyles); }

bool TCustomDVItemInfo::WriteIntAttribute(int, int32_t) { return false; }
bool TCustomDVItemInfo::ReadIntAttribute(int, int32_t&) const { return false; }

bool TCustomDVItemInfo::WriteStrAttribute(int number, const std::string& text) {
    if (number != kPropHint) return false;
    Hint = text;
    return true;
}

bool TCustomDVItemInfo::ReadStrAttribute(int number, std::string& text) const {
    if (number != kPropHint) return false;
    text = Hint;
    return true;
}

bool TCustomDVItemInfo::WriteCustomAttribute(const std::string&, const std::string&) { return false; }

void TCustomDVItemInfo::SetContinuesPara(bool value) {
    if (value)
        ItemOptions = static_cast<uint8_t>((ItemOptions | dvioSameAsPrev) & ~(dvioPageBreakBefore | dvioBR));
    else
        ItemOptions = static_cast<uint8_t>(ItemOptions & ~dvioSameAsPrev);
}

void TCustomDVItemInfo::SetPageBreakBefore(bool value) {
    if (value)
        ItemOptions = static_cast<uint8_t>((ItemOptions | dvioPageBreakBefore) & ~(dvioSameAsPrev | dvioBR));
    else
        ItemOptions = static_cast<uint8_t>(ItemOptions & ~dvioPageBreakBefore);
}

void TCustomDVItemInfo::SetLineBreakBefore(bool value) {
    if (value && !GetBoolProperty(0))
        ItemOptions = static_cast<uint8_t>((ItemOptions | dvioBR) & ~dvioSameAsPrev);
    else
        ItemOptions = static_cast<uint8_t>(ItemOptions & ~dvioBR);
}

int32_t TCustomDVItemInfo::ResolveStyleNo(TDVStyle& style) const {
    if (StyleNo != dvsDefStyle) return StyleNo;
    const int32_t def = style.ParaStyles().Items(ParaNo).DefStyleNo;
    return def < 0 ? 0 : def;
}

// --- Word painters ---

void TCustomDVItemInfo::FreeWordPaintersIfEmpty() {
    if (WordPainters && WordPainters->Count() == 0) WordPainters.reset();
}

void TCustomDVItemInfo::AddMisspelling(int32_t start, int32_t length) {
    if (!WordPainters) WordPainters = std::make_unique<TDVWordPainterList>();
    WordPainters->Add(std::make_unique<TDVWordMisspellPainter>(start, length));
}

bool TCustomDVItemInfo::IsMisspelled(int32_t offset) const {
    if (!WordPainters) return false;
    for (const auto& p : *WordPainters)
        if (p->IsMisspelling() && p->StartOffs <= offset && offset < p->StartOffs + p->Length) return true;
    return false;
}

bool TCustomDVItemInfo::GetMisspelling(int32_t offset, int32_t& start, int32_t& length) const {
    if (!WordPainters) return false;
    for (int i = WordPainters->Count() - 1; i >= 0; --i) {
        const TDVWordPainter* p = WordPainters->GetItem(i);
        if (p->IsMisspelling() && p->StartOffs <= offset && offset <= p->StartOffs + p->Length) {
            start = p->StartOffs;
            length = p->Length;
            return true;
        }
    }
    return false;
}

void TCustomDVItemInfo::ClearLiveSpellingResult() {
    ItemState = static_cast<uint8_t>(ItemState & ~dvisSpellChecked);
    if (!WordPainters) return;
    for (int i = WordPainters->Count() - 1; i >= 0; --i)
        if (WordPainters->GetItem(i)->IsMisspelling()) WordPainters->Delete(i);
    FreeWordPaintersIfEmpty();
}

void TCustomDVItemInfo::ClearWordPaintersFrom(int32_t offset) {
    ItemState = static_cast<uint8_t>(ItemState & ~dvisSpellChecked);
    if (!WordPainters) return;
    if (offset > 1) {
        for (int i = WordPainters->Count() - 1; i >= 0; --i) {
            const TDVWordPainter* p = WordPainters->GetItem(i);
            if (static_cast<int64_t>(p->StartOffs) + p->Length > offset) WordPainters->Delete(i);
        }
        FreeWordPaintersIfEmpty();
    } else {
        WordPainters.reset();
    }
}

bool TCustomDVItemInfo::AdjustWordPaintersOnInsert(int32_t offset, char16_t ch, char16_t charBefore,
                                                   TDVDocumentHooks* data) {
    const bool delimiter = data != nullptr ? data->IsDelimiter(ch) : TDVDocumentHooks().IsDelimiter(ch);
    int window = 0;
    if (!delimiter) {
        window = 1;
        if (offset > 1 && (charBefore == 39 || charBefore == 146 || charBefore == 0x2019)) window = 2;
    }
    if (!WordPainters) return false;
    bool result = false;
    const int64_t shiftFrom = static_cast<int64_t>(offset) + (delimiter ? 0 : 1);
    for (int i = WordPainters->Count() - 1; i >= 0; --i) {
        TDVWordPainter* p = WordPainters->GetItem(i);
        if (offset < static_cast<int64_t>(p->StartOffs) + p->Length + window) {
            if (p->StartOffs >= shiftFrom) {
                ++p->StartOffs;
            } else {
                WordPainters->Delete(i);
                result = true;
            }
        }
    }
    FreeWordPaintersIfEmpty();
    return result;
}

bool TCustomDVItemInfo::AdjustWordPaintersOnDelete(int32_t offset, int32_t count) {
    if (!WordPainters || count <= 0) return false;
    bool result = false;
    const int64_t first = offset, last = static_cast<int64_t>(offset) + count - 1;
    for (int i = WordPainters->Count() - 1; i >= 0; --i) {
        TDVWordPainter* p = WordPainters->GetItem(i);
        const int64_t start = p->StartOffs, end = start + p->Length - 1;
        if (start > last + 1) {
            // Wholly after the deleted range and not touching it.
            p->StartOffs -= count;
        } else if (end >= first - 1) {
            // Touches or overlaps the deleted range: the word changed.
            WordPainters->Delete(i);
            result = true;
        }
    }
    FreeWordPaintersIfEmpty();
    return result;
}

// ---------------------------------------------------------------------------
// Registry

namespace {

struct TDocViewItemTypeInfo {
    int32_t StyleNo;
    const TDVItemClass* Class;
};

std::vector<TDocViewItemTypeInfo>& Registry() {
    static std::vector<TDocViewItemTypeInfo> registry;
    return registry;
}

// Classes of the built-in codes that live in units above this one
// (pictures, controls, list markers), set by those units at start.
const TDVItemClass*& BuiltInSlot(int32_t styleNo) {
    static const TDVItemClass* slots[4] = {};
    switch (styleNo) {
        case dvsPicture: return slots[0];
        case dvsComponent: return slots[1];
        case dvsHotPicture: return slots[2];
        default: return slots[3];
    }
}

bool IsBuiltInSlotCode(int32_t styleNo) {
    return styleNo == dvsPicture || styleNo == dvsComponent || styleNo == dvsHotPicture || styleNo == dvsListMarker;
}

const TDVItemClass*& TextItemClassSlot() {
    static const TDVItemClass* cls = nullptr;
    return cls;
}

}  // namespace

void RegisterItemType(int32_t styleNo, const TDVItemClass& cls) {
    if (styleNo > dvsTab - 1) throw EDocViewError(dverr::ItemTypeRegistered);
    for (const auto& e : Registry()) {
        if (e.StyleNo != styleNo) continue;
        if (e.Class == &cls) return;
        throw EDocViewError(dverr::ItemTypeRegistered);
    }
    Registry().push_back({styleNo, &cls});
}

void ClearItemTypeRegistry() { Registry().clear(); }

void SetBuiltInItemClass(int32_t styleNo, const TDVItemClass* cls) {
    if (!IsBuiltInSlotCode(styleNo)) throw EDocViewError(dverr::ItemTypeRegistered);
    BuiltInSlot(styleNo) = cls;
}

const TDVItemClass& GetTextItemClass() {
    const TDVItemClass* cls = TextItemClassSlot();
    return cls != nullptr ? *cls : TDVTextItemInfo::Class();
}

void SetTextItemClass(const TDVItemClass& cls) { TextItemClassSlot() = &cls; }

std::unique_ptr<TCustomDVItemInfo> CreateItemByStyleNo(int32_t styleNo, TDVDocumentHooks* data) {
    const TDVItemClass* cls = nullptr;
    if (styleNo >= 0) {
        cls = &GetTextItemClass();
    } else {
        switch (styleNo) {
            case dvsBreak: cls = &TDVBreakItemInfo::Class(); break;
            case dvsHotspot: cls = &TDVHotspotItemInfo::Class(); break;
            case dvsBullet: cls = &TDVBulletItemInfo::Class(); break;
            case dvsTab: cls = &TDVTabItemInfo::Class(); break;
            case dvsPicture:
            case dvsComponent:
            case dvsHotPicture:
            case dvsListMarker: cls = BuiltInSlot(styleNo); break;
            case -2:
            case -7:
            case -8:
            case -9: break;
            default:
                for (const auto& e : Registry())
                    if (e.StyleNo == styleNo) {
                        cls = e.Class;
                        break;
                    }
        }
    }
    if (cls == nullptr) return nullptr;
    std::unique_ptr<TCustomDVItemInfo> item = cls->Create(data);
    if (item) item->StyleNo = styleNo;
    return item;
}

std::unique_ptr<TCustomDVItemInfo> DuplicateItem(const TCustomDVItemInfo& source, TDVDocumentHooks* data,
                                                 bool copyCheckpoint) {
    std::unique_ptr<TCustomDVItemInfo> item = source.ItemClass().Create(data);
    item->StyleNo = source.StyleNo;
    item->CopyItemFields(source);
    if (copyCheckpoint && source.Checkpoint) item->Checkpoint = source.Checkpoint->MakeCopy();
    item->Tag = source.Tag;
    return item;
}

// ---------------------------------------------------------------------------
// Extra properties

const char* DVExtraIntPropertyName(int number) {
    if (number < 1 || number > 14) return nullptr;
    return kIntPropNames[number];
}

const char* DVExtraStrPropertyName(int number) {
    if (number < 1 || number > 3) return nullptr;
    return kStrPropNames[number];
}

void ParseExtraProperty(TCustomDVItemInfo& item, std::string_view line) {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return;
    const std::string_view name = line.substr(0, eq), value = line.substr(eq + 1);
    for (int i = 1; i <= 14; ++i)
        if (name == kIntPropNames[i]) {
            int32_t v = 0;
            if (!ParseDVFInt32(TrimView(value), v)) v = 0;
            item.WriteIntAttribute(i, v);
            return;
        }
    for (int i = 1; i <= 3; ++i)
        if (name == kStrPropNames[i]) {
            item.WriteStrAttribute(i, UnescapeDVFLine(value));
            return;
        }
    item.WriteCustomAttribute(std::string(name), std::string(value));
}

void WriteDVFExtraIntProperty(TStream& stream, int number, int32_t value) {
    const char* name = DVExtraIntPropertyName(number);
    if (name == nullptr) return;
    WriteLine(stream, std::string(name) + "=" + std::to_string(value));
}

void WriteDVFExtraStrProperty(TStream& stream, int number, const std::string& text) {
    const char* name = DVExtraStrPropertyName(number);
    if (name == nullptr) return;
    WriteLine(stream, std::string(name) + "=" + EscapeDVFLine(text));
}

// ---------------------------------------------------------------------------
// Text item

bool TDVTextItemInfo::GetStyledBoolProperty(int code, TDVStyle& style) const {
    switch (code) {
        case 2:
        case 3:
        case 5: {
            const int32_t s = DrawableTextStyleNo(style, ResolveStyleNo(style));
            return s >= 0 && style.TextStyles().Items(s).Jump;
        }
        case 4: {
            const int32_t s = DrawableTextStyleNo(style, ResolveStyleNo(style));
            return s >= 0 && style.TextStyles().Items(s).Jump && style.StyleHoverSensitive(s);
        }
        default: return TCustomDVItemInfo::GetStyledBoolProperty(code, style);
    }
}

bool TDVTextItemInfo::ReadDVFHeaderTail(std::string_view rest, TDVDocumentHooks*) {
    rest = TrimView(rest);
    if (rest.empty()) return true;
    std::string hint;
    if (!ReadDVFQuotedString(rest, hint) || !TrimView(rest).empty()) return false;
    Hint = UnescapeDVFLine(hint);
    return true;
}

void TDVTextItemInfo::MarkUsedStyles(TDVUsedStyles& used) {
    TCustomDVItemInfo::MarkUsedStyles(used);
    if (StyleNo != dvsDefStyle) MarkUsed(StyleNo, used.TextStyles);
}

void TDVTextItemInfo::RenumberStyles(TDVUsedStyles& used) {
    TCustomDVItemInfo::RenumberStyles(used);
    if (StyleNo != dvsDefStyle) Renumber(StyleNo, used.TextStyles);
}

void TDVTextItemInfo::FireJump(TDVDocumentHooks* data) {
    if (data == nullptr || !data->IsFormattedData()) return;
    TDVStyle* style = data->GetDVStyle();
    if (style == nullptr || !GetStyledBoolProperty(2, *style)) return;
    data->DoJump(data->GetFirstJumpNo() + JumpID);
}

// ---------------------------------------------------------------------------
// Non-text, full-line and rect items

int TDVNonTextItemInfo::GetDVFExtraPropertyCount() const {
    return TCustomDVItemInfo::GetDVFExtraPropertyCount() + (Unremovable ? 1 : 0);
}

void TDVNonTextItemInfo::SaveDVFExtraProperties(TStream& stream) const {
    TCustomDVItemInfo::SaveDVFExtraProperties(stream);
    if (Unremovable) WriteDVFExtraIntProperty(stream, kPropUnremovable, 1);
}

void TDVNonTextItemInfo::CopyItemFields(const TCustomDVItemInfo& source) {
    if (auto* s = dynamic_cast<const TDVNonTextItemInfo*>(&source)) Unremovable = s->Unremovable;
    TCustomDVItemInfo::CopyItemFields(source);
}

bool TDVNonTextItemInfo::WriteIntAttribute(int number, int32_t value) {
    if (number != kPropUnremovable) return TCustomDVItemInfo::WriteIntAttribute(number, value);
    Unremovable = value != 0;
    return true;
}

bool TDVNonTextItemInfo::ReadIntAttribute(int number, int32_t& value) const {
    if (number != kPropUnremovable) return TCustomDVItemInfo::ReadIntAttribute(number, value);
    value = Unremovable ? 1 : 0;
    return true;
}

bool TDVFullLineItemInfo::GetBoolProperty(int code) const {
    return code == 0 ? true : TDVNonTextItemInfo::GetBoolProperty(code);
}

TDVRectItemInfo::TDVRectItemInfo(TDVDocumentHooks* data) : TDVNonTextItemInfo(data) {}

int TDVRectItemInfo::GetDVFExtraPropertyCount() const {
    return TDVNonTextItemInfo::GetDVFExtraPropertyCount() + (VShift != 0 ? 1 : 0) + (VShiftAbs ? 1 : 0) +
           (Spacing != 1 ? 1 : 0);
}

void TDVRectItemInfo::SaveDVFExtraProperties(TStream& stream) const {
    TDVNonTextItemInfo::SaveDVFExtraProperties(stream);
    if (VShift != 0) WriteDVFExtraIntProperty(stream, kPropVShift, VShift);
    if (VShiftAbs) WriteDVFExtraIntProperty(stream, kPropVShiftAbs, 1);
    if (Spacing != 1) WriteDVFExtraIntProperty(stream, kPropSpacing, Spacing);
}

void TDVRectItemInfo::CopyItemFields(const TCustomDVItemInfo& source) {
    if (auto* s = dynamic_cast<const TDVRectItemInfo*>(&source)) {
        MinHeightOnPage = s->MinHeightOnPage;
        VAlign = s->VAlign;
        VShift = s->VShift;
        VShiftAbs = s->VShiftAbs;
        Spacing = s->Spacing;
    }
    TDVNonTextItemInfo::CopyItemFields(source);
}

bool TDVRectItemInfo::WriteIntAttribute(int number, int32_t value) {
    switch (number) {
        case kPropVShift: VShift = value; return true;
        case kPropVShiftAbs: VShiftAbs = value != 0; return true;
        case kPropSpacing: Spacing = value < 0 ? 0 : value; return true;
        default: return TDVNonTextItemInfo::WriteIntAttribute(number, value);
    }
}

bool TDVRectItemInfo::ReadIntAttribute(int number, int32_t& value) const {
    switch (number) {
        case kPropVShift: value = VShift; return true;
        case kPropVShiftAbs: value = VShiftAbs ? 1 : 0; return true;
        case kPropSpacing: value = Spacing; return true;
        default: return TDVNonTextItemInfo::ReadIntAttribute(number, value);
    }
}

std::string TDVRectItemInfo::GetVShiftCSS(TDVStyle& style) const {
    const int height = GetHeight(style);
    if (VShift == 0 || height == 0 || VAlign != 0) return {};
    const int32_t px = VShiftAbs ? VShift : platform::MulDiv(height, VShift, 100);
    return "vertical-align : " + std::to_string(px) + "px";
}

// ---------------------------------------------------------------------------
// Break item

namespace {

struct TBreakDrawing {
    int left, right, top, height;  // the item's room
    int lineWidth;                 // at least 1
    int style;                     // 0..4
    TColor color, dark, light;
    int bevel;                     // thickness of a 3-D edge
};

void DrawBreakLine(TCanvas& canvas, const TBreakDrawing& d) {
    const int lw = std::max(1, d.lineWidth);
    const int yc = d.top + d.height / 2;
    const int y0 = yc - lw / 2, y1 = y0 + lw;
    platform::TBrush& brush = canvas.Brush();
    const platform::TBrush savedBrush = brush;
    brush.Style = platform::TBrushStyle::bsSolid;
    switch (d.style) {
        case 1:
            brush.Color = d.color;
            canvas.FrameRect(TRect(d.left, y0, d.right, y1));
            break;
        case 2: {
            const int b = std::max(1, d.bevel);
            brush.Color = d.light;
            canvas.FillRect(TRect(d.left, y1 - b, d.right, y1));
            canvas.FillRect(TRect(d.right - b, y0, d.right, y1));
            brush.Color = d.dark;
            canvas.FillRect(TRect(d.left, y0, d.right, std::min(y0 + b, y1)));
            canvas.FillRect(TRect(d.left, y0, std::min(d.left + b, d.right), y1));
            break;
        }
        case 3:
        case 4:
            DrawLinePattern(canvas, d.color, d.style == 3 ? 1 : 2, 0, yc, d.right, d.left, lw);
            break;
        default:
            brush.Color = d.color;
            canvas.FillRect(TRect(d.left, y0, d.right, y1));
            break;
    }
    brush = savedBrush;
}

}  // namespace

bool TDVBreakItemInfo::GetStyledBoolProperty(int code, TDVStyle& style) const {
    return code == 1 ? false : TDVFullLineItemInfo::GetStyledBoolProperty(code, style);
}

void TDVBreakItemInfo::CopyItemFields(const TCustomDVItemInfo& source) {
    if (auto* s = dynamic_cast<const TDVBreakItemInfo*>(&source)) {
        LineWidth = s->LineWidth;
        Color = s->Color;
        Style = s->Style;
    }
    TDVFullLineItemInfo::CopyItemFields(source);
}

void TDVBreakItemInfo::PaintFullWidth(int left, int right, int top, TCanvas& canvas, uint32_t state,
                                      TDVStyle& style, const TRect&, const TDVDrawLineInfo* drawItem) {
    TBreakDrawing d{};
    d.left = left + 5;
    d.right = right - 5;
    d.top = top;
    d.height = drawItem != nullptr ? drawItem->Height : 0;
    d.lineWidth = LineWidth;
    d.style = Style <= 4 ? Style : 0;
    d.color = Color != platform::clNone ? Color : style.TextStyles().Items(0).Color;
    d.dark = platform::clBtnShadow;
    d.light = platform::clBtnFace;
    d.bevel = 1;
    DrawBreakLine(canvas, d);
    if (state & dvidsSelected) {
        const TColor sel = (state & dvidsControlFocused) ? style.SelColor : style.InactiveSelColor;
        if (sel != platform::clNone) {
            const int lw = std::max(1, d.lineWidth);
            const int y0 = d.top + d.height / 2 - lw / 2;
            platform::TBrush& brush = canvas.Brush();
            const platform::TBrush saved = brush;
            brush.Style = platform::TBrushStyle::bsSolid;
            brush.Color = sel;
            canvas.FrameRect(TRect(d.left - 2, y0 - 2, d.right + 2, y0 + lw + 2));
            brush = saved;
        }
    }
}

void TDVBreakItemInfo::Print(TCanvas& canvas, int x, int y, int x2, bool, bool, const TDVResolutionInfo& r,
                             TDVStyle& style, const TDVDrawLineInfo* drawItem, TDVColorMode colorMode,
                             TDVDocumentHooks*) {
    const int margin = ScreenToDeviceX(5, r);
    TBreakDrawing d{};
    d.left = x + margin;
    d.right = x2 - margin;
    d.top = y;
    d.height = drawItem != nullptr ? drawItem->Height : 0;
    d.lineWidth = std::max(1, ScreenToDeviceY(std::max<int>(1, LineWidth), r));
    d.style = Style <= 4 ? Style : 0;
    const TColor c = Color != platform::clNone ? Color : style.TextStyles().Items(0).Color;
    d.color = ColorForColorMode(c, colorMode);
    d.dark = ColorForColorMode(platform::clBtnShadow, colorMode);
    d.light = ColorForColorMode(platform::clBtnHighlight, colorMode);
    d.bevel = (r.ScreenY > 0 && r.DeviceY > 0) ? std::max(1, DVNearest(static_cast<double>(r.DeviceY) / r.ScreenY))
                                               : 1;
    DrawBreakLine(canvas, d);
}

void TDVBreakItemInfo::FillRTFTables(TDVRTFSaveInfo& info, TDVDocumentHooks*) {
    if (info.ColorTable != nullptr) info.ColorTable->AddUnique(Color);
}

std::string TDVBreakItemInfo::GetDVFHeaderTail(TDVDocumentHooks*) const {
    return std::to_string(Color) + " " + std::to_string(Style) + " " + std::to_string(LineWidth);
}

bool TDVBreakItemInfo::ReadDVFHeaderTail(std::string_view rest, TDVDocumentHooks*) {
    if (TrimView(rest).empty()) {
        Color = platform::clNone;
        Style = 0;
        LineWidth = 1;
        return true;
    }
    if (!IsIntList(rest, 3, 3)) return false;
    int32_t color = 0, style = 0, width = 0;
    if (!NextInt(rest, color) || !NextInt(rest, style) || !NextInt(rest, width)) return false;
    if (style < 0 || style > 255 || width < 0 || width > 255) return false;
    Color = color;
    Style = static_cast<uint8_t>(style);
    LineWidth = static_cast<uint8_t>(width);
    return true;
}

namespace {

// Every nesting level above 0 is a table paragraph: readers that see "\itapN"
// without "\intbl" take it out of its table.
std::string NestingText(int level) {
    if (level <= 0) return {};
    return "\\intbl\\itap" + std::to_string(level);
}

}  // namespace

void TDVBreakItemInfo::WriteRTF(TStream& stream, TDVDocumentHooks*, int, const std::string&, TDVRTFSaveInfo& info) {
    const std::string nesting = NestingText(info.Level);
    const long width = std::lround(LineWidth * info.TwipsPerPixel);
    int colorIndex = 0;
    if (Color != platform::clNone && info.ColorTable != nullptr)
        colorIndex = std::max(0, info.ColorTable->IndexOf(Color));
    WriteText(stream, "\\pard" + nesting + "\\plain\\fs6\\brdrb\\brdrs\\brdrw" + std::to_string(width) +
                          "\\brdrcf" + std::to_string(colorIndex) + "\\par\\pard" + nesting);
}

void TDVBreakItemInfo::WriteHTML(TStream& stream, TDVDocumentHooks* data, int, const std::string&,
                                 TDVHTMLSaveInfo& info) {
    const uint16_t opt = info.SaveOptions;
    std::string title = TitleAttr(Hint, data, opt);
    if (!title.empty()) title += " ";
    const bool css = info.CSS || (opt & dvsoHtmlCSS) != 0;
    std::string cssText;
    if (css) {
        if (Color != platform::clNone) cssText = "color : " + ColorToHtmlCode(Color, false);
        const char* border = Style == 3 ? "border-style: dotted" : Style == 4 ? "border-style: dashed" : nullptr;
        if (border != nullptr) {
            if (!cssText.empty()) cssText += "; ";
            cssText += border;
        }
    }
    const std::string noshade = HtmlFlagAttr("noshade", opt);
    const std::string size = HtmlIntAttr(LineWidth, opt);
    const std::string end = HtmlEmptyTagEnd(opt);
    std::string out;
    if (css && !cssText.empty())
        out = "<hr " + noshade + " size=" + size + " " + title + "style=\"" + cssText + "\"" + end + ">";
    else if (Color != platform::clNone)
        out = "<hr " + noshade + " size=" + size + " " + title + "color=" +
              HtmlStrAttr(ColorToHtmlCode(Color, false), opt) + end + ">";
    else
        out = "<hr " + noshade + " " + title + "size=" + size + end + ">";
    WriteText(stream, out);
}

void TDVBreakItemInfo::GetPlainText(std::string& text, TDVDocumentHooks*, int, int lineWidthChars,
                                    bool unicode) const {
    const int n = std::max(1, lineWidthChars);
    const char c = LineWidth < 2 ? '-' : '=';
    text.clear();
    if (unicode) {
        text.reserve(static_cast<size_t>(n) * 2);
        for (int i = 0; i < n; ++i) {
            text += c;
            text += '\0';
        }
    } else {
        text.assign(static_cast<size_t>(n), c);
    }
}

// ---------------------------------------------------------------------------
// Tab item

int32_t TDVTabItemInfo::ResolvedTextStyleNo(TDVStyle& style) const {
    if (TextStyleNo != dvsDefStyle) return TextStyleNo;
    const int32_t def = style.ParaStyles().Items(ParaNo).DefStyleNo;
    return def < 0 ? 0 : def;
}

bool TDVTabItemInfo::GetBoolProperty(int code) const {
    if (code == 3 || code == 5 || code == 12) return true;
    return TDVRectItemInfo::GetBoolProperty(code);
}

bool TDVTabItemInfo::GetStyledBoolProperty(int code, TDVStyle& style) const {
    if (code == 1) return false;
    if (code == 6) return true;
    return TDVRectItemInfo::GetStyledBoolProperty(code, style);
}

void TDVTabItemInfo::CopyItemFields(const TCustomDVItemInfo& source) {
    if (auto* s = dynamic_cast<const TDVTabItemInfo*>(&source)) {
        TextStyleNo = s->TextStyleNo;
        Leader = s->Leader;
    }
    TDVRectItemInfo::CopyItemFields(source);
}

void TDVTabItemInfo::AdjustToDocWidth(TCanvas& canvas, TDVStyle& style, int, const TDVResolutionInfo*,
                                      TDVDrawLineInfo* printDrawItem, bool, bool, int& descent, int& height) {
    const int32_t ts = DrawableTextStyleNo(style, ResolvedTextStyleNo(style));
    descent = 0;
    height = 0;
    if (ts >= 0) {
        style.ApplyStyle(canvas, ts, false, 0, false, TDVBiDiMode::dvbdUnspecified);
        const platform::TTextMetric tm = canvas.GetTextMetrics();
        descent = tm.tmDescent;
        height = tm.tmHeight;
    }
    if (printDrawItem != nullptr) {
        printDrawItem->Width = 0;
        printDrawItem->Height = height;
    }
}

void TDVTabItemInfo::ApplyStyleConversion(TDVDocumentHooks* data, int32_t request) {
    if (data == nullptr) return;
    TDVStyle* style = data->GetDVStyle();
    const int32_t resolved = style != nullptr ? ResolvedTextStyleNo(*style) : TextStyleNo;
    TextStyleNo = data->DoStyleConversion(resolved, ParaNo, request);
}

void TDVTabItemInfo::MarkUsedStyles(TDVUsedStyles& used) {
    TDVRectItemInfo::MarkUsedStyles(used);
    if (TextStyleNo != dvsDefStyle) MarkUsed(TextStyleNo, used.TextStyles);
}

void TDVTabItemInfo::RenumberStyles(TDVUsedStyles& used) {
    TDVRectItemInfo::RenumberStyles(used);
    if (TextStyleNo != dvsDefStyle) Renumber(TextStyleNo, used.TextStyles);
}

std::string TDVTabItemInfo::GetDVFHeaderTail(TDVDocumentHooks* data) const {
    TDVStyle* style = StyleOf(data);
    if (data != nullptr && (data->GetDVFOptions() & dvfoUseStyleNames) && style != nullptr && TextStyleNo >= 0 &&
        TextStyleNo != dvsDefStyle && TextStyleNo < style->TextStyles().Count())
        return MakeDVFQuotedString(EscapeDVFLine(style->TextStyles().Items(TextStyleNo).StyleName()));
    return std::to_string(TextStyleNo);
}

bool TDVTabItemInfo::ReadDVFHeaderTail(std::string_view rest, TDVDocumentHooks* data) {
    rest = TrimView(rest);
    if (rest.empty()) return true;
    if (rest.front() == '"') {
        std::string name;
        if (!ReadDVFQuotedString(rest, name) || !TrimView(rest).empty()) return false;
        name = UnescapeDVFLine(name);
        // A name no style has gives -1, which the reader treats as out of range.
        TextStyleNo = -1;
        const TCustomDVInfos* styles = DVFNameStylesOf(data, 1);
        if (styles == nullptr) return true;
        for (int i = 0; i < styles->Count(); ++i)
            if (styles->Item(i).StyleName() == name) {
                TextStyleNo = i;
                break;
            }
        return true;
    }
    int32_t v = 0;
    if (!IsIntList(rest, 1, 1) || !NextInt(rest, v)) return false;
    TextStyleNo = v;
    return true;
}

void TDVTabItemInfo::WriteRTF(TStream& stream, TDVDocumentHooks*, int, const std::string&, TDVRTFSaveInfo&) {
    WriteText(stream, "\\tab ");
}

void TDVTabItemInfo::WriteHTML(TStream& stream, TDVDocumentHooks* data, int, const std::string&,
                               TDVHTMLSaveInfo& info) {
    std::string piece;
    int length;
    if (Leader.empty()) {
        piece = " &nbsp;";
        length = 2;
    } else {
        piece = HtmlEscapeText(Leader, false);
        length = static_cast<int>(Leader.size());
    }
    TDVStyle* style = StyleOf(data);
    int spaces = style != nullptr ? style->SpacesInTab : 0;
    if (spaces < 1) spaces = 8;
    const int count = (spaces + length - 1) / length;
    HtmlXHTMLSpaces(piece, info.SaveOptions);
    for (int i = 0; i < count; ++i) WriteText(stream, piece);
}

void TDVTabItemInfo::GetPlainText(std::string& text, TDVDocumentHooks*, int, int, bool unicode) const {
    text = unicode ? std::string("\t\0", 2) : std::string("\t");
}

void TDVTabItemInfo::DrawTab(TCanvas& canvas, const TRect& r, uint32_t state, TDVStyle& style, bool printing,
                             TDVColorMode colorMode) {
    // Any style number may come from a document; without text styles there is
    // nothing to draw the tab with.
    const int32_t ts = DrawableTextStyleNo(style, ResolvedTextStyleNo(style));
    if (ts < 0) return;
    uint32_t textState = 0;
    if (state & dvidsSelected) textState |= dvtsSelected;
    if (state & dvidsHover) textState |= dvtsHover;
    if (state & dvidsControlFocused) textState |= dvtsControlFocused;
    if (state & dvidsShowSpecialCharacters) textState |= dvtsSpecialCharacters;
    style.ApplyStyle(canvas, ts, false, 0, false, TDVBiDiMode::dvbdUnspecified);
    style.ApplyStyleColor(canvas, ts, textState, printing, colorMode);
    const TFontInfo& fi = style.TextStyles().Items(ts);
    if (canvas.Brush().Style != platform::TBrushStyle::bsClear) canvas.FillRect(r);

    const platform::TTextMetric tm = canvas.GetTextMetrics();
    const TColor textColor = canvas.Font().Color;
    const int thickness = std::max(1, tm.tmHeight / 15);
    if (canvas.Font().Style.Contains(platform::fsUnderline)) {
        TColor uc = (state & dvidsHover) && fi.HoverUnderlineColor != platform::clNone ? fi.HoverUnderlineColor
                    : fi.UnderlineColor != platform::clNone                              ? fi.UnderlineColor
                                                                                         : textColor;
        if (printing) uc = ColorForColorMode(uc, colorMode);
        int pattern = 0;
        bool thick = false, dbl = false;
        switch (fi.UnderlineType) {
            case TDVUnderlineType::dvutThick: thick = true; break;
            case TDVUnderlineType::dvutDouble: dbl = true; break;
            case TDVUnderlineType::dvutDotted: pattern = 1; break;
            case TDVUnderlineType::dvutThickDotted: pattern = 1; thick = true; break;
            case TDVUnderlineType::dvutDashed: pattern = 2; break;
            case TDVUnderlineType::dvutThickDashed: pattern = 2; thick = true; break;
            case TDVUnderlineType::dvutLongDashed: pattern = 3; break;
            case TDVUnderlineType::dvutThickLongDashed: pattern = 3; thick = true; break;
            case TDVUnderlineType::dvutDashDotted: pattern = 4; break;
            case TDVUnderlineType::dvutThickDashDotted: pattern = 4; thick = true; break;
            case TDVUnderlineType::dvutDashDotDotted: pattern = 5; break;
            case TDVUnderlineType::dvutThickDashDotDotted: pattern = 5; thick = true; break;
            default: break;
        }
        const int t = thick ? thickness * 2 : thickness;
        const int y = platform::SaturateInt(int64_t{r.Top} + tm.tmAscent + std::max(1, tm.tmDescent / 2));
        DrawLinePattern(canvas, uc, pattern, 0, y, r.Right, r.Left, t);
        if (dbl) DrawLinePattern(canvas, uc, 0, 0, platform::SaturateInt(int64_t{y} + 2 * t), r.Right, r.Left, t);
    }
    if (fi.StyleEx & dvfsOverline) DrawLinePattern(canvas, textColor, 0, 0, r.Top, r.Right, r.Left, thickness);
    if (canvas.Font().Style.Contains(platform::fsStrikeOut))
        DrawLinePattern(canvas, textColor, 0, 0, platform::SaturateInt(int64_t{r.Top} + tm.tmAscent - tm.tmAscent / 3),
                        r.Right, r.Left, thickness);

    if (!Leader.empty()) {
        const int lw = canvas.TextExtentAnsi(Leader).cx;
        const TRect vis = canvas.VisibleRect();
        if (lw >= 1 && !vis.IsEmpty()) {  // a leader narrower than a pixel would never advance
            const platform::TBrushStyle savedBrush = canvas.Brush().Style;
            canvas.Brush().Style = platform::TBrushStyle::bsClear;
            // Copies every lw pixels from one leader width in, while one more
            // width is left before the right edge; only those that can show
            // (glyphs may overhang their cells by up to a line's height) are
            // drawn, the first of them found by arithmetic.
            const int64_t reach = int64_t{lw} + std::max(0, tm.tmHeight);
            const int64_t last = int64_t{r.Right} - 2 * int64_t{lw};
            int64_t x = int64_t{r.Left} + lw;
            if (vis.Left - reach > x) x += (vis.Left - reach - x) / lw * lw;
            const int64_t end = std::min(last, int64_t{vis.Right} + reach);
            for (; x <= end; x += lw) canvas.TextOutAnsi(static_cast<int>(x), r.Top, Leader);
            canvas.Brush().Style = savedBrush;
        }
    }

    if ((state & dvidsShowSpecialCharacters) && !printing) {
        const int len = std::clamp(r.Width(), 5, 10);
        const int yc = static_cast<int>(int64_t{r.Top} + r.Height() / 2);
        const int xs = static_cast<int>(int64_t{r.Left} + (int64_t{r.Width()} - len) / 2), xe = xs + len;
        const bool rtl = fi.BiDiMode == TDVBiDiMode::dvbdRightToLeft;
        platform::TPen& pen = canvas.Pen();
        const platform::TPen savedPen = pen;
        pen.Color = textColor;
        pen.Width = 1;
        pen.Style = platform::TPenStyle::psSolid;
        pen.Mode = platform::TPenMode::pmCopy;
        canvas.MoveTo(xs, yc);
        canvas.LineTo(xe, yc);
        for (int i = 0; i < 3; ++i) {
            const int x = rtl ? xs + 1 + i : xe - 2 - i;
            canvas.MoveTo(x, platform::SaturateInt(int64_t{yc} - 1 - i));
            canvas.LineTo(x, platform::SaturateInt(int64_t{yc} + 2 + i));
        }
        pen = savedPen;
    }
}

void TDVTabItemInfo::Paint(int x, int y, TCanvas& canvas, uint32_t state, TDVStyle& style,
                           const TDVDrawLineInfo* drawItem) {
    if (drawItem == nullptr) return;
    DrawTab(canvas, platform::Bounds(x, y, drawItem->Width, drawItem->Height), state, style, false,
            TDVColorMode::dvcmColor);
}

void TDVTabItemInfo::Print(TCanvas& canvas, int x, int y, int, bool, bool, const TDVResolutionInfo&,
                           TDVStyle& style, const TDVDrawLineInfo* drawItem, TDVColorMode colorMode,
                           TDVDocumentHooks*) {
    if (drawItem == nullptr) return;
    DrawTab(canvas, platform::Bounds(x, y, drawItem->Width, drawItem->Height), 0, style, true, colorMode);
}

// ---------------------------------------------------------------------------
// Bullet item

int TDVBulletItemInfo::GetImageWidth(TDVStyle&) const { return ImageList != nullptr ? ImageList->Width() : 0; }
int TDVBulletItemInfo::GetImageHeight(TDVStyle&) const { return ImageList != nullptr ? ImageList->Height() : 0; }
// Sizes with the spacing, which a document may give any value: in 64 bits,
// bounded to 32.
int TDVBulletItemInfo::GetWidth(TDVStyle& style) const {
    return ClampToInt32(int64_t{GetImageWidth(style)} + 2 * int64_t{Spacing});
}
int TDVBulletItemInfo::GetHeight(TDVStyle& style) const {
    return ClampToInt32(int64_t{GetImageHeight(style)} + 2 * int64_t{Spacing});
}

int TDVBulletItemInfo::GetMinWidth(const TDVResolutionInfo* r, TCanvas*, TDVDocumentHooks*) {
    const int w = ClampToInt32(int64_t{ImageList != nullptr ? ImageList->Width() : 0} + 2 * int64_t{Spacing});
    return r != nullptr ? ScreenToDeviceX(w, *r) : w;
}

bool TDVBulletItemInfo::GetBoolProperty(int code) const {
    return code == 1 ? ImageList != nullptr : TDVRectItemInfo::GetBoolProperty(code);
}

bool TDVBulletItemInfo::GetStyledBoolProperty(int code, TDVStyle& style) const {
    return code == 0 ? true : TDVRectItemInfo::GetStyledBoolProperty(code, style);
}

void TDVBulletItemInfo::CopyItemFields(const TCustomDVItemInfo& source) {
    if (auto* s = dynamic_cast<const TDVBulletItemInfo*>(&source)) {
        ImageList = s->ImageList;
        ImageIndex = s->ImageIndex;
        NoHTMLImageSize = s->NoHTMLImageSize;
        Alt = s->Alt;
    }
    TDVRectItemInfo::CopyItemFields(source);
}

bool TDVBulletItemInfo::WriteIntAttribute(int number, int32_t value) {
    if (number != kPropNoHTMLSize) return TDVRectItemInfo::WriteIntAttribute(number, value);
    NoHTMLImageSize = value != 0;
    return true;
}

bool TDVBulletItemInfo::ReadIntAttribute(int number, int32_t& value) const {
    if (number != kPropNoHTMLSize) return TDVRectItemInfo::ReadIntAttribute(number, value);
    value = NoHTMLImageSize ? 1 : 0;
    return true;
}

bool TDVBulletItemInfo::WriteStrAttribute(int number, const std::string& text) {
    if (number != kPropAlt) return TDVRectItemInfo::WriteStrAttribute(number, text);
    Alt = text;
    return true;
}

bool TDVBulletItemInfo::ReadStrAttribute(int number, std::string& text) const {
    if (number != kPropAlt) return TDVRectItemInfo::ReadStrAttribute(number, text);
    text = Alt;
    return true;
}

int TDVBulletItemInfo::GetDVFExtraPropertyCount() const {
    return TDVRectItemInfo::GetDVFExtraPropertyCount() + (NoHTMLImageSize ? 1 : 0) + (Alt.empty() ? 0 : 1);
}

void TDVBulletItemInfo::SaveDVFExtraProperties(TStream& stream) const {
    TDVRectItemInfo::SaveDVFExtraProperties(stream);
    if (NoHTMLImageSize) WriteDVFExtraIntProperty(stream, kPropNoHTMLSize, 1);
    if (!Alt.empty()) WriteDVFExtraStrProperty(stream, kPropAlt, Alt);
}

std::string TDVBulletItemInfo::GetDVFHeaderTail(TDVDocumentHooks*) const {
    return std::to_string(ImageList != nullptr ? ImageList->Tag : 0) + " " + std::to_string(ImageIndex);
}

bool TDVBulletItemInfo::AcceptLargeIndex(TDVDocumentHooks* data) {
    if (data == nullptr) return false;
    data->SetDVFLoadFlags(static_cast<uint8_t>(data->GetDVFLoadFlags() | dvflImageIndexOutOfRange));
    return (data->GetDVFOptions() & dvfoConvLargeImageIdxToZero) != 0;
}

bool TDVBulletItemInfo::ReadBulletTail(std::string_view& rest, TDVDocumentHooks* data) {
    int32_t tag = 0, index = 0;
    if (!NextInt(rest, tag) || !NextInt(rest, index)) return false;
    ImageList = data != nullptr ? data->DoDVFImageListNeeded(tag) : nullptr;
    ImageIndex = index;
    if (ImageList != nullptr && (index < 0 || index >= ImageList->Count())) {
        if (!AcceptLargeIndex(data)) return false;
        ImageIndex = 0;
    }
    return true;
}

bool TDVBulletItemInfo::ReadDVFHeaderTail(std::string_view rest, TDVDocumentHooks* data) {
    return IsIntList(rest, 2, 2) && ReadBulletTail(rest, data);
}

void TDVBulletItemInfo::WriteDVFRecord(TStream& stream, TDVDocumentHooks* data, int, int32_t paraNo,
                                       const std::string& text, bool forceContinue) const {
    WriteDVFItemHeader(stream, data, *this, GetDVFExtraPropertyCount() + 1, paraNo, 0, forceContinue);
    WriteLine(stream, EscapeDVFLine(text));
    SaveDVFExtraProperties(stream);
}

bool TDVBulletItemInfo::ReadDVFLine(std::string_view line, TDVDocumentHooks* data, int lineIndex, int lineCount) {
    if (lineIndex == 0) return true;  // the name: kept by the reader as the item's text
    return TDVRectItemInfo::ReadDVFLine(line, data, lineIndex, lineCount);
}

void TDVBulletItemInfo::Paint(int x, int y, TCanvas& canvas, uint32_t state, TDVStyle& style,
                              const TDVDrawLineInfo*) {
    if (ImageList == nullptr) return;
    const int index = GetImageIndex((state & dvidsHover) != 0);
    TColor blend = platform::clNone;
    if (state & dvidsSelected) blend = (state & dvidsControlFocused) ? style.SelColor : style.InactiveSelColor;
    ImageList->DrawBlended(canvas, ClampToInt32(int64_t{x} + Spacing), ClampToInt32(int64_t{y} + Spacing), index,
                           blend);
    if ((state & dvidsCurrent) && style.CurrentItemColor != platform::clNone) {
        platform::TBrush& brush = canvas.Brush();
        const platform::TBrush saved = brush;
        brush.Style = platform::TBrushStyle::bsSolid;
        brush.Color = style.CurrentItemColor;
        canvas.FrameRect(TRect(x, y, ClampToInt32(int64_t{x} + GetWidth(style)),
                               ClampToInt32(int64_t{y} + GetHeight(style))));
        brush = saved;
    }
}

bool TDVBulletItemInfo::PrintToBitmap(platform::TBitmap& bitmap, bool, TDVDocumentHooks*, const TDVDrawLineInfo*,
                                      int, TDVColorMode) {
    if (ImageList == nullptr) return false;
    ImageList->Draw(bitmap.Canvas(), 0, 0, ImageIndex);
    return true;
}

void TDVBulletItemInfo::WriteRTF(TStream& stream, TDVDocumentHooks*, int, const std::string&, TDVRTFSaveInfo& info) {
    WriteImageListImageRTF(stream, ImageList, ImageIndex, info.RTFOptions);
}

void TDVBulletItemInfo::WriteHTML(TStream& stream, TDVDocumentHooks* data, int itemNo, const std::string&,
                                  TDVHTMLSaveInfo& info) {
    const uint16_t opt = info.SaveOptions;
    std::string location;
    bool doDefault = true;
    if (data != nullptr) data->DoHTMLSaveImage(itemNo, info, location, doDefault);
    if (doDefault) location = SaveImageListImageForHTML(ImageList, ImageIndex, nullptr, info.BackColor, data, info);
    // No image list, an index it has no image for, or no file saved: an image
    // with no source is left out, as in RTF.
    if (location.empty()) return;
    TDVStyle* style = StyleOf(data);
    std::string size = (opt & dvsoHtmlImgBorder0) ? " border=0 " : " ";
    if ((opt & dvsoHtmlImgSize) && !NoHTMLImageSize && ImageList != nullptr)
        size += "width=" + std::to_string(ImageList->Width()) + " height=" + std::to_string(ImageList->Height()) + " ";
    const bool css = info.CSS || (opt & dvsoHtmlCSS) != 0;
    std::vector<std::string> extras;
    if (css && style != nullptr) {
        const std::string va = GetVShiftCSS(*style);
        if (!va.empty()) extras.push_back("style=\"" + va + "\"");
    }
    if (!Alt.empty() || css) {
        std::string alt = DVHtmlEscapeAttr(Alt);
        if (opt & dvsoHtmlUTF8) alt = ConvertTextToUTF8(style != nullptr ? style->DefCodePage : 0, alt);
        extras.push_back("alt=\"" + alt + "\"");
    }
    const std::string title = TitleAttr(Hint, data, opt);
    if (!title.empty()) extras.push_back(title);
    if (Spacing > 0)
        extras.push_back("hspace=" + HtmlIntAttr(Spacing, opt) + " vspace=" + HtmlIntAttr(Spacing, opt));
    std::string extra;
    for (const auto& e : extras) extra += e + " ";
    WriteText(stream, "<img" + size + extra + "src=\"" + DVHtmlEscapeAttr(location) + "\"" + HtmlEmptyTagEnd(opt) +
                          ">");
}

// ---------------------------------------------------------------------------
// Hotspot item

bool TDVHotspotItemInfo::GetStyledBoolProperty(int code, TDVStyle& style) const {
    switch (code) {
        case 2:
        case 3:
        case 5: return true;
        case 4: return HotImageIndex != ImageIndex;
        default: return TDVBulletItemInfo::GetStyledBoolProperty(code, style);
    }
}

void TDVHotspotItemInfo::CopyItemFields(const TCustomDVItemInfo& source) {
    if (auto* s = dynamic_cast<const TDVHotspotItemInfo*>(&source)) HotImageIndex = s->HotImageIndex;
    TDVBulletItemInfo::CopyItemFields(source);
}

std::string TDVHotspotItemInfo::GetDVFHeaderTail(TDVDocumentHooks* data) const {
    return TDVBulletItemInfo::GetDVFHeaderTail(data) + " " + std::to_string(HotImageIndex);
}

bool TDVHotspotItemInfo::ReadDVFHeaderTail(std::string_view rest, TDVDocumentHooks* data) {
    if (!IsIntList(rest, 2, 3) || !ReadBulletTail(rest, data)) return false;
    if (TrimView(rest).empty()) {
        HotImageIndex = ImageIndex;
        return true;
    }
    int32_t hot = 0;
    if (!NextInt(rest, hot)) return false;
    HotImageIndex = hot;
    if (ImageList != nullptr && (hot < 0 || hot >= ImageList->Count())) {
        if (!AcceptLargeIndex(data)) return false;
        HotImageIndex = 0;
    }
    return true;
}

void TDVHotspotItemInfo::FireJump(TDVDocumentHooks* data) {
    if (data != nullptr && data->IsFormattedData()) data->DoJump(data->GetFirstJumpNo() + JumpID);
}

// ---------------------------------------------------------------------------
// Image-list images in RTF and HTML

namespace {

using platform::PutLE16;
using platform::PutLE32;

std::vector<uint8_t> BitmapFileBytes(const platform::TBitmap& bitmap) {
    platform::TMemoryStream ms;
    bitmap.SaveToStream(ms);
    std::vector<uint8_t> bytes(static_cast<size_t>(ms.Size()));
    ms.SetPosition(0);
    if (!bytes.empty()) ms.Read(bytes.data(), static_cast<int64_t>(bytes.size()));
    return bytes;
}

void WriteHex(TStream& stream, const uint8_t* data, size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        hex += kDigits[data[i] >> 4];
        hex += kDigits[data[i] & 15];
    }
    WriteText(stream, hex);
}

// The image on an opaque bitmap of its size (transparent parts white).
platform::TBitmap ImageBitmap(const platform::TCustomImageList& list, int index) {
    platform::TBitmap bmp(list.Width(), list.Height(), platform::TPixelFormat::pf24bit);
    platform::TCanvas& c = bmp.Canvas();
    c.Brush().Style = platform::TBrushStyle::bsSolid;
    c.Brush().Color = platform::clWhite;
    c.FillRect(TRect(0, 0, list.Width(), list.Height()));
    list.Draw(c, 0, 0, index);
    return bmp;
}

}  // namespace

std::vector<uint8_t> MakeBitmapPlaceableWMF(const platform::TBitmap& bitmap) {
    const int w = std::clamp(bitmap.Width(), 0, 32767), h = std::clamp(bitmap.Height(), 0, 32767);
    std::vector<uint8_t> bmpFile = BitmapFileBytes(bitmap);
    std::vector<uint8_t> dib;
    if (bmpFile.size() > 14) dib.assign(bmpFile.begin() + 14, bmpFile.end());
    if (dib.size() % 2) dib.push_back(0);

    std::vector<uint8_t> out;
    platform::AppendPlaceableMetafileHeader(out, w, h, 96);

    const uint32_t stretchWords = static_cast<uint32_t>((28 + dib.size()) / 2);
    const uint32_t totalWords = 9 + 5 + 5 + stretchWords + 3;
    // Metafile header.
    PutLE16(out, 1);
    PutLE16(out, 9);
    PutLE16(out, 0x0300);
    PutLE32(out, totalWords);
    PutLE16(out, 0);
    PutLE32(out, stretchWords);
    PutLE16(out, 0);
    // SetWindowOrg(0, 0), SetWindowExt(w, h).
    PutLE32(out, 5);
    PutLE16(out, 0x020B);
    PutLE16(out, 0);
    PutLE16(out, 0);
    PutLE32(out, 5);
    PutLE16(out, 0x020C);
    PutLE16(out, h);
    PutLE16(out, w);
    // StretchDIB over the whole window.
    PutLE32(out, stretchWords);
    PutLE16(out, 0x0F43);
    PutLE32(out, 0x00CC0020u);  // SRCCOPY
    PutLE16(out, 0);            // DIB_RGB_COLORS
    PutLE16(out, h);
    PutLE16(out, w);
    PutLE16(out, 0);
    PutLE16(out, 0);
    PutLE16(out, h);
    PutLE16(out, w);
    PutLE16(out, 0);
    PutLE16(out, 0);
    out.insert(out.end(), dib.begin(), dib.end());
    // End of file.
    PutLE32(out, 3);
    PutLE16(out, 0);
    return out;
}

void WriteImageListImageRTF(TStream& stream, const platform::TCustomImageList* imageList, int imageIndex,
                            uint32_t rtfOptions) {
    if (imageList == nullptr || imageIndex < 0 || imageIndex >= imageList->Count()) return;
    const platform::TBitmap bmp = ImageBitmap(*imageList, imageIndex);
    WriteText(stream, "{\\pict");
    if (rtfOptions & dvrtfSaveBitmapDefault) {
        const std::vector<uint8_t> file = BitmapFileBytes(bmp);
        int bitCount = 24;
        if (file.size() >= 30) bitCount = file[28] | (file[29] << 8);
        const int64_t rowBytes = ((int64_t{bmp.Width()} * bitCount + 31) / 32) * 4;
        WriteText(stream, "\\dibitmap0\\wbmwidthbytes" + std::to_string(rowBytes) + "\\picw" +
                              std::to_string(bmp.Width()) + "\\pich" + std::to_string(bmp.Height()) + "\\picwgoal" +
                              std::to_string(int64_t{bmp.Width()} * 15) + "\\pichgoal" +
                              std::to_string(int64_t{bmp.Height()} * 15) + " ");
        if (file.size() > 14) WriteHex(stream, file.data() + 14, file.size() - 14);
    } else {
        const std::vector<uint8_t> wmf = MakeBitmapPlaceableWMF(bmp);
        WriteText(stream, "\\wmetafile1\\picw" + std::to_string(bmp.Width()) + "\\pich" +
                              std::to_string(bmp.Height()) + " ");
        if (wmf.size() > 22) WriteHex(stream, wmf.data() + 22, wmf.size() - 22);
    }
    WriteText(stream, "}");
}

std::string SaveImageListImageForHTML(const platform::TCustomImageList* imageList, int imageIndex,
                                      const platform::TGraphic* graphic, TColor backColor, TDVDocumentHooks* data,
                                      TDVHTMLSaveInfo& info) {
    if (info.ImageCache != nullptr)
        for (const auto& e : *info.ImageCache)
            if (e.ImageList == imageList && e.ImageIndex == imageIndex && e.Graphic == graphic &&
                e.BackColor == backColor)
                return e.Location;
    int w = 0, h = 0;
    if (graphic != nullptr) {
        w = graphic->Width();
        h = graphic->Height();
    } else if (imageList != nullptr && imageIndex >= 0 && imageIndex < imageList->Count()) {
        w = imageList->Width();
        h = imageList->Height();
    }
    if (w <= 0 || h <= 0 || data == nullptr) return {};
    platform::TBitmap bmp(w, h, platform::TPixelFormat::pf24bit);
    platform::TCanvas& c = bmp.Canvas();
    c.Brush().Style = platform::TBrushStyle::bsSolid;
    c.Brush().Color = backColor == platform::clNone ? platform::clWhite : backColor;
    c.FillRect(TRect(0, 0, w, h));
    if (graphic != nullptr)
        c.Draw(0, 0, *graphic);
    else
        imageList->Draw(c, 0, 0, imageIndex);
    const std::string fileName = data->SaveImageForHTML(bmp, backColor, info);
    if (fileName.empty()) return {};
    TDVStyle* style = data->GetDVStyle();
    const std::string location = FileNameToHtmlUrl(fileName, style != nullptr ? style->DefCodePage : 0,
                                                   info.SaveOptions);
    if (info.ImageCache != nullptr)
        info.ImageCache->push_back({imageList, imageIndex, graphic, backColor, location});
    return location;
}

std::string DVHtmlEscapeAttr(std::string_view text) {
    std::string r;
    r.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': r += "&amp;"; break;
            case '<': r += "&lt;"; break;
            case '>': r += "&gt;"; break;
            case '"': r += "&quot;"; break;
            default: r += c;
        }
    }
    return r;
}

// ---------------------------------------------------------------------------
// RTF save context

void TDVRTFSaveInfo::AddListRestart(const TCustomDVItemInfo* marker, int32_t listNo, int32_t level,
                                    int32_t startFrom) {
    if (listNo < 0 || listNo >= ListOverrideCounts.Count()) return;
    ListOverrideCounts.Put(listNo, ListOverrideCounts[listNo] + 1);
    ListRestarts.push_back({marker, listNo, std::clamp(level, 0, 8), startFrom, 0});
}

int32_t TDVRTFSaveInfo::ListOverrideNo(const TCustomDVItemInfo* marker, int32_t listNo) const {
    if (listNo < 0 || listNo >= ListOverrideBase.Count()) return -1;
    if (marker != nullptr) {
        auto it = RestartOverrideNo.find(marker);
        if (it != RestartOverrideNo.end()) return it->second;
    }
    return ListOverrideBase[listNo];
}

}  // namespace richtext
