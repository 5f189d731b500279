// Document items: base operations, registry, extra properties, the text,
// non-text and rect kinds, and the RTF save context.
#include "richtext/model/DVItem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/rtl/Bytes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/DocControls.h"
#include "richtext/model/DVItemImpl.h"

namespace richtext {

using namespace dvitem;

// ---------------------------------------------------------------------------
// Tags and checkpoints

void TDVCPInfo::Assign(const TDVCPInfo& source) {
    // Next, Prev, ItemInfo and ItemNo say where the target itself sits, so they are left out: a
    // copied link would point the target at the source's neighbours.
    Name = source.Name;
    RaiseEvent = source.RaiseEvent;
    Persistent = source.Persistent;
    Tag = source.Tag;
}

// The copy starts unlinked, with null links and ItemNo -1. Whoever takes it has to enter it in a
// checkpoint list.
std::unique_ptr<TDVCPInfo> TDVCPInfo::MakeCopy() const {
    auto copy = std::make_unique<TDVCPInfo>();
    copy->Assign(*this);
    return copy;
}

// ---------------------------------------------------------------------------
// Used styles

void TDVUsedStyles::Prepare(TDVStyle& style) {
    // Later calls return here, so marks gathered since the first call survive. The Clean flags
    // must therefore be set before that first call.
    if (Prepared) return;
    Prepared = true;
    // A kind that is not being cleaned is filled with 1. MarksToShifts then turns it into shifts
    // of 1 throughout, which stand for no move.
    TextStyles = TDVIntegerList::CreateFilled(style.TextStyles().Count(), CleanTextStyles ? 0 : 1);
    ParaStyles = TDVIntegerList::CreateFilled(style.ParaStyles().Count(), CleanParaStyles ? 0 : 1);
    ListStyles = TDVIntegerList::CreateFilled(style.ListStyles().Count(), CleanListStyles ? 0 : 1);
    // A negative DefUnicodeStyle means there is none. An index past the end is reset to -1 in the
    // style object itself, so this call can change the caller's style sheet.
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

// The namespace qualifier is required: the member hides the free function of the same name and
// signature, so an unqualified call would recurse without end.
void TDVUsedStyles::Renumber(int32_t& value, const TDVIntegerList& shifts) { richtext::Renumber(value, shifts); }

// Expects shifts, not marks. Marks 1,0,1 give shifts 1,1,2: style 1 went, since entry 2 differs
// from entry 1, and style 0 stayed, since entries 0 and 1 are equal.
bool TDVUsedStyles::WasRemoved(int32_t value, const TDVIntegerList& shifts, int remainingCount) {
    if (!InRange(value, shifts)) return false;
    // A style that went shares its shift with the style after it; the last
    // one renumbers past the end of what remains.
    if (value + 1 < shifts.Count()) return shifts.Get(value + 1) != shifts.Get(value);
    // For the last style, shifts 1,1 with one style left give 1 - 0 = 1, which is past the end, so
    // it went. Shifts 1,2 give 1 - 1 = 0, so it stayed.
    return value - (shifts.Get(value) - 1) >= remainingCount;
}

// Works in place and may run once per list: every shift is at least 1, so a second run would read
// them all as used and flatten them to 1.
void TDVUsedStyles::MarksToShifts(TDVIntegerList& list) {
    int removed = 0;
    for (int i = 0; i < list.Count(); ++i) {
        // The mark has to be read before the next line overwrites it with the shift. An unused
        // style raises the count for the entries after it, not for itself.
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
    // The array includes the literal's terminating zero. Without the test for 0, a zero character
    // would count as a delimiter.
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
    // The outermost document answers itself here, and the comparison with this ends the
    // forwarding. Without it the call would repeat on the same object forever.
    TDVDocumentHooks* outer = GetOutermostData();
    if (outer != nullptr && outer != this) return outer->DoStyleConversion(styleNo, paraNo, request);
    return styleNo;
}

// ---------------------------------------------------------------------------
// TCustomDVItemInfo

TCustomDVItemInfo::TCustomDVItemInfo(TDVDocumentHooks*) {}

TCustomDVItemInfo::~TCustomDVItemInfo() = default;

// The minimum of 20 is in screen pixels and is scaled to the device when a resolution is given.
// Canvas and document are not used, so both may be null.
int TCustomDVItemInfo::GetMinWidth(const TDVResolutionInfo* r, TCanvas*, TDVDocumentHooks*) {
    return r != nullptr ? ScreenToDeviceX(20, *r) : 20;
}

// Codes 0 and 3 to 11 answer false, and codes from 12 up answer true. A kind that handles some
// codes itself and passes the rest here inherits those answers.
bool TCustomDVItemInfo::GetBoolProperty(int code) const {
    return code == 1 || code == 2 || code >= 12;
}

bool TCustomDVItemInfo::GetStyledBoolProperty(int code, TDVStyle&) const { return code == 1; }

std::unique_ptr<TDVDrawLineInfo> TCustomDVItemInfo::CreatePrintingDrawItem(TDVDocumentHooks*,
                                                                           const TDVResolutionInfo&) {
    return std::make_unique<TDVDrawLineInfo>();
}

// text is passed on by reference, so a handler of the action can change it for the caller.
void TCustomDVItemInfo::Inserting(TDVDocumentHooks* data, std::string& text, bool) {
    if (data != nullptr) data->DoItemAction(TDVItemAction::dviaInserting, this, text);
}

// Animation is prepared before the notification, so a handler sees the item ready. The string
// handed over is a local, and anything written to it is dropped.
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

// Has to equal the number of lines SaveDVFExtraProperties writes, because WriteDVFRecord puts it
// in the header as the line count. A kind that adds a property must extend both methods under the
// same condition.
int TCustomDVItemInfo::GetDVFExtraPropertyCount() const { return Hint.empty() ? 0 : 1; }

void TCustomDVItemInfo::SaveDVFExtraProperties(TStream& stream) const {
    if (!Hint.empty()) WriteDVFExtraStrProperty(stream, kPropHint, Hint);
}

const TCustomDVInfos* DVFNameStylesOf(TDVDocumentHooks* data, int kind) {
    if (data == nullptr) return nullptr;
    // Styles belonging to the stream being read come before the sheet's, because their names must
    // resolve to the numbers that stream uses.
    if (const TCustomDVInfos* read = data->GetDVFNameStyles(kind)) return read;
    TDVStyle* style = data->GetDVStyle();
    if (style == nullptr) return nullptr;
    if (kind == 1) return &style->TextStyles();
    if (kind == 2) return &style->ParaStyles();
    // Reached by kind 4, and also by every other value that is not 1 or 2.
    return &style->ListStyles();
}

// For style 0, no lines, save type 0, options 65 and a continued paragraph, the line begins "0 0
// -1 1 0": 65 & 0x0F leaves 1, so dvioTableOwn is not stored. A kind with an empty tail leaves the
// line ending in a space.
void WriteDVFItemHeader(TStream& stream, TDVDocumentHooks* data, const TCustomDVItemInfo& item, int lineCount,
                        int32_t paraNo, int saveType, bool forceContinue) {
    TDVStyle* style = StyleOf(data);
    const bool names = data != nullptr && (data->GetDVFOptions() & dvfoUseStyleNames) != 0;
    const bool pchars = data != nullptr && data->TagsArePChars();
    // forceContinue puts the real paragraph number in place of -1. The dvioSameAsPrev bit still
    // goes out in the options field either way.
    const int32_t para = item.GetContinuesPara() && !forceContinue ? -1 : paraNo;
    std::string line = std::to_string(item.StyleNo) + " " + std::to_string(lineCount) + " " +
                       (para < 0 ? std::string("-1") : MakeDVFParaStyleString(para, style, names)) + " " +
                       std::to_string(item.ItemOptions & kDVItemOptionsStored) + " " + std::to_string(saveType) +
                       " " + MakeDVFTagString(item.Tag, pchars) + " " + item.GetDVFHeaderTail(data);
    WriteLine(stream, line);
}

// The item number and the text are ignored here, so a kind whose record holds its name has to
// override this, as bullets do.
void TCustomDVItemInfo::WriteDVFRecord(TStream& stream, TDVDocumentHooks* data, int, int32_t paraNo,
                                       const std::string&, bool forceContinue) const {
    WriteDVFItemHeader(stream, data, *this, GetDVFExtraPropertyCount(), paraNo, 0, forceContinue);
    SaveDVFExtraProperties(stream);
}

// Answers true whatever the line holds, so an unknown or malformed property does not fail the
// reading of the record.
bool TCustomDVItemInfo::ReadDVFLine(std::string_view line, TDVDocumentHooks*, int, int) {
    ParseExtraProperty(*this, line);
    return true;
}

// Tag and Checkpoint are left to DuplicateItem, and JumpID and DrawItemNo stay the target's own.
void TCustomDVItemInfo::CopyItemFields(const TCustomDVItemInfo& source) {
    ParaNo = source.ParaNo;
    ItemOptions = source.ItemOptions;
    ItemState = source.ItemState;
    Hint = source.Hint;
    // There is one class object per kind, so comparing addresses compares kinds. A target of
    // another kind keeps its own StyleNo, since for non-text items that number is the code of the
    // kind.
    if (&source.ItemClass() == &ItemClass()) StyleNo = source.StyleNo;
}

void TCustomDVItemInfo::GetPlainText(std::string& text, TDVDocumentHooks*, int, int, bool) const { text.clear(); }

// The handler gets a local copy of the text, so changes to it are not stored back. The word
// painters are freed even when there is no document.
void TCustomDVItemInfo::MovingToUndoList(int itemNo, TDVDocumentHooks* data) {
    if (data != nullptr) {
        std::string text = data->GetItemTextR(itemNo);
        data->DoItemAction(TDVItemAction::dviaMovingToUndoList, this, text);
    }
    WordPainters.reset();
}

// The outermost document chooses the hint, told which document and item it is for, but the item's
// own document shows it. The answer is false even after showing one, because no cursor was set.
bool TCustomDVItemInfo::MouseMove(platform::TShiftState, int, int, int itemNo, TDVDocumentHooks* data) {
    if (data == nullptr || !data->ShowItemHints()) return false;
    TDVDocumentHooks* outer = data->GetOutermostData();
    if (outer == nullptr) outer = data;
    data->ShowHintText(outer->DoItemHint(data, itemNo, Hint));
    return false;
}

void TCustomDVItemInfo::ApplyStyleConversion(TDVDocumentHooks*, int32_t) {}

int16_t TCustomDVItemInfo::GetHypertextCursor(TDVStyle& style) const { return style.JumpCursor; }

// MarkUsedStyles and RenumberStyles must cover the same references. One that is renumbered without
// having been marked could belong to a style that was removed. Between the two passes the marks
// have to go through MarksToShifts.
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

// Continuing a paragraph excludes a page break or line break before the item, so setting it clears
// both. Options 14 become 9: bit 1 is added, 2 and 4 go, and dvioUnicodeText (8) stays. Clearing
// it restores neither break.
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

// An item that fills a whole line (code 0) cannot take the flag: a request to set it clears it
// instead, and dvioSameAsPrev is then left alone.
void TCustomDVItemInfo::SetLineBreakBefore(bool value) {
    if (value && !GetBoolProperty(0))
        ItemOptions = static_cast<uint8_t>((ItemOptions | dvioBR) & ~dvioSameAsPrev);
    else
        ItemOptions = static_cast<uint8_t>(ItemOptions & ~dvioBR);
}

// A StyleNo other than dvsDefStyle comes back unchanged and ParaNo is not looked at. Otherwise
// ParaNo must name a paragraph style of the sheet, and one without a default text style (negative)
// gives 0.
int32_t TCustomDVItemInfo::ResolveStyleNo(TDVStyle& style) const {
    if (StyleNo != dvsDefStyle) return StyleNo;
    const int32_t def = style.ParaStyles().Items(ParaNo).DefStyleNo;
    return def < 0 ? 0 : def;
}

// --- Word painters ---

void TCustomDVItemInfo::FreeWordPaintersIfEmpty() {
    // Keeps the rule that an item without painters has a null list, not an empty one. Methods here
    // that delete single painters call it last.
    if (WordPainters && WordPainters->Count() == 0) WordPainters.reset();
}

void TCustomDVItemInfo::AddMisspelling(int32_t start, int32_t length) {
    if (!WordPainters) WordPainters = std::make_unique<TDVWordPainterList>();
    WordPainters->Add(std::make_unique<TDVWordMisspellPainter>(start, length));
}

// The end is exclusive: a mark at 5 with length 3 covers 5 to 7. GetMisspelling also accepts 8,
// the position just after the word, so the two can disagree there.
bool TCustomDVItemInfo::IsMisspelled(int32_t offset) const {
    if (!WordPainters) return false;
    for (const auto& p : *WordPainters)
        if (p->IsMisspelling() && p->StartOffs <= offset && offset < p->StartOffs + p->Length) return true;
    return false;
}

// Searches from the end, so when two marks meet at offset the later one in the list wins. start
// and length are left untouched when the answer is false.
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
    // Goes backwards so that a deletion does not move the entries still to be visited. Painters of
    // other kinds stay.
    for (int i = WordPainters->Count() - 1; i >= 0; --i)
        if (WordPainters->GetItem(i)->IsMisspelling()) WordPainters->Delete(i);
    FreeWordPaintersIfEmpty();
}

void TCustomDVItemInfo::ClearWordPaintersFrom(int32_t offset) {
    ItemState = static_cast<uint8_t>(ItemState & ~dvisSpellChecked);
    if (!WordPainters) return;
    // With offset 5, a painter at 2 of length 3 stays (5 > 5 fails) and one of length 4 goes (6 >
    // 5). An offset of 1 or less drops the whole list. The sum is widened to 64 bits so that it
    // cannot overflow.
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

// Take a mark at 5 of length 3. A space at 5 moves it to 6 and a space at 8 leaves it alone,
// because the word is unchanged. A letter at 5 or 8 extends the word, so the mark is deleted and
// true is returned.
bool TCustomDVItemInfo::AdjustWordPaintersOnInsert(int32_t offset, char16_t ch, char16_t charBefore,
                                                   TDVDocumentHooks* data) {
    // Without a document, a temporary base object supplies the default delimiters.
    const bool delimiter = data != nullptr ? data->IsDelimiter(ch) : TDVDocumentHooks().IsDelimiter(ch);
    int window = 0;
    if (!delimiter) {
        window = 1;
        // 39, 146 and 0x2019 are forms of the apostrophe, which joins a letter to the word before
        // it. With a mark on 5 to 7 and an apostrophe at 8, a letter at 9 passes 9 < 5 + 3 + 2,
        // and the mark goes.
        if (offset > 1 && (charBefore == 39 || charBefore == 146 || charBefore == 0x2019)) window = 2;
    }
    if (!WordPainters) return false;
    bool result = false;
    // A letter directly before a word becomes part of it, so a mark must start at least one past
    // offset to be merely shifted. A delimiter there only pushes the word along.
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

// Deleting 3 characters at 10 removes 10 to 12. A mark starting at 14 moves to 11, one starting at
// 13 or ending at 9 is dropped because its word may now join other text, and one ending at 8 stays
// as it is.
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

// Class is not owned, so the class object must outlive the entry. Those made by DVItemClassOf are
// static and do.
struct TDocViewItemTypeInfo {
    int32_t StyleNo;
    const TDVItemClass* Class;
};

// A local static is built on first use, so a type can be registered during another unit's static
// initialization.
std::vector<TDocViewItemTypeInfo>& Registry() {
    static std::vector<TDocViewItemTypeInfo> registry;
    return registry;
}

// Classes of the built-in codes that live in units above this one
// (pictures, controls, list markers), set by those units at start.
const TDVItemClass*& BuiltInSlot(int32_t styleNo) {
    // The default branch serves dvsListMarker but would also catch any other code, so callers must
    // first make sure the code is one of the four. The result is a reference, which lets
    // SetBuiltInItemClass assign through it.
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

// Null means that no replacement was set, and GetTextItemClass then falls back to TDVTextItemInfo.
const TDVItemClass*& TextItemClassSlot() {
    static const TDVItemClass* cls = nullptr;
    return cls;
}

}  // namespace

void RegisterItemType(int32_t styleNo, const TDVItemClass& cls) {
    // CreateItemByStyleNo handles the codes from -12 up before it looks in the registry, so an
    // entry for one of them could not be reached. dvsTable (-60) passes, and its items can be
    // created only once it is registered.
    if (styleNo > dvsTab - 1) throw EDocViewError(dverr::ItemTypeRegistered);
    for (const auto& e : Registry()) {
        if (e.StyleNo != styleNo) continue;
        if (e.Class == &cls) return;
        throw EDocViewError(dverr::ItemTypeRegistered);
    }
    Registry().push_back({styleNo, &cls});
}

// The built-in slots and the replaced text class are separate and keep their values.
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
    // dvsDefStyle is a large positive number, so it also creates a text item.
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
    // Reached with null for a built-in slot nobody has set, for -2 and -7 to -9, and for an
    // unregistered code. Callers have to expect nullptr.
    if (cls == nullptr) return nullptr;
    std::unique_ptr<TCustomDVItemInfo> item = cls->Create(data);
    // Set after construction, so an item's constructor still sees StyleNo as 0 and cannot depend
    // on it.
    if (item) item->StyleNo = styleNo;
    return item;
}

std::unique_ptr<TCustomDVItemInfo> DuplicateItem(const TCustomDVItemInfo& source, TDVDocumentHooks* data,
                                                 bool copyCheckpoint) {
    // Goes by the source's own class object, not by its style number, so the copy has the same
    // kind even if the registry or the text class has changed since.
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
    // The name table is indexed by the property number itself, from 1. ParseExtraProperty loops to
    // the same limit, so a new property means raising both.
    if (number < 1 || number > 14) return nullptr;
    return kIntPropNames[number];
}

const char* DVExtraStrPropertyName(int number) {
    if (number < 1 || number > 3) return nullptr;
    return kStrPropNames[number];
}

void ParseExtraProperty(TCustomDVItemInfo& item, std::string_view line) {
    // The line is split at the first "=", so a value may hold more of them: "a=b=c" gives the name
    // "a" and the value "b=c".
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return;
    const std::string_view name = line.substr(0, eq), value = line.substr(eq + 1);
    for (int i = 1; i <= 14; ++i)
        if (name == kIntPropNames[i]) {
            int32_t v = 0;
            // A value that is not a number is written as 0, not skipped. The result of the write
            // is ignored, so a property this kind lacks is dropped silently.
            if (!ParseDVFInt32(TrimView(value), v)) v = 0;
            item.WriteIntAttribute(i, v);
            return;
        }
    for (int i = 1; i <= 3; ++i)
        if (name == kStrPropNames[i]) {
            item.WriteStrAttribute(i, UnescapeDVFLine(value));
            return;
        }
    // Unlike the known string properties, a custom value is passed on as it stands in the line,
    // without unescaping.
    item.WriteCustomAttribute(std::string(name), std::string(value));
}

void WriteDVFExtraIntProperty(TStream& stream, int number, int32_t value) {
    const char* name = DVExtraIntPropertyName(number);
    if (name == nullptr) return;
    WriteLine(stream, std::string(name) + "=" + std::to_string(value));
}

// Escaping here pairs with the unescaping in ParseExtraProperty. An unknown number writes no line,
// so it must not be counted in the header either.
void WriteDVFExtraStrProperty(TStream& stream, int number, const std::string& text) {
    const char* name = DVExtraStrPropertyName(number);
    if (name == nullptr) return;
    WriteLine(stream, std::string(name) + "=" + EscapeDVFLine(text));
}

// ---------------------------------------------------------------------------
// Text item

bool TDVTextItemInfo::GetStyledBoolProperty(int code, TDVStyle& style) const {
    // The paragraph default is resolved first, and then the style actually drawn is looked up. A
    // negative result means there is none, and the answer is false. Code 4 also requires the style
    // to react to hovering.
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
    // ReadDVFQuotedString takes its part off rest, so anything left after the closing quote makes
    // the tail invalid. Hint is then not touched.
    if (!ReadDVFQuotedString(rest, hint) || !TrimView(rest).empty()) return false;
    Hint = UnescapeDVFLine(hint);
    return true;
}

void TDVTextItemInfo::MarkUsedStyles(TDVUsedStyles& used) {
    TCustomDVItemInfo::MarkUsedStyles(used);
    // dvsDefStyle stands for the paragraph's default and is not an index, so it is neither marked
    // here nor moved in RenumberStyles.
    if (StyleNo != dvsDefStyle) MarkUsed(StyleNo, used.TextStyles);
}

void TDVTextItemInfo::RenumberStyles(TDVUsedStyles& used) {
    TCustomDVItemInfo::RenumberStyles(used);
    if (StyleNo != dvsDefStyle) Renumber(StyleNo, used.TextStyles);
}

// JumpID counts within this document, and the first jump number makes it global: 10 and 2 give
// jump 12. Nothing fires unless the document is laid out and the text style is a jump.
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
    // The source may be of another kind. Its Unremovable is taken if it has one, otherwise the
    // target's stays, and the base copies the common fields either way.
    if (auto* s = dynamic_cast<const TDVNonTextItemInfo*>(&source)) Unremovable = s->Unremovable;
    TCustomDVItemInfo::CopyItemFields(source);
}

// Numbers this kind does not know go up the class chain, and the base answers false for those
// nobody takes.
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

// Values equal to the defaults in the class (0, false and 1) are neither counted nor saved.
// Changing a default would therefore change what existing records mean.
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
        // Negative spacing becomes 0. Since the default is 1, a spacing of 0 is saved as a line of
        // its own.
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
    // Without a height nothing is written, even for an absolute shift that does not need it.
    if (VShift == 0 || height == 0 || VAlign != 0) return {};
    // A relative shift is a percentage of the height: height 40 and VShift 25 give 10px, while an
    // absolute 25 gives 25px.
    const int32_t px = VShiftAbs ? VShift : platform::MulDiv(height, VShift, 100);
    return "vertical-align : " + std::to_string(px) + "px";
}

// ---------------------------------------------------------------------------
// RTF save context

void TDVRTFSaveInfo::AddListRestart(const TCustomDVItemInfo* marker, int32_t listNo, int32_t level,
                                    int32_t startFrom) {
    // ListOverrideCounts must already hold an entry per list style, otherwise the restart is
    // ignored.
    if (listNo < 0 || listNo >= ListOverrideCounts.Count()) return;
    ListOverrideCounts.Put(listNo, ListOverrideCounts[listNo] + 1);
    // The level is held to 0 to 8, so 12 becomes 8. The last field, OverrideNo, is 0 until the
    // restarts are numbered.
    ListRestarts.push_back({marker, listNo, std::clamp(level, 0, 8), startFrom, 0});
}

int32_t TDVRTFSaveInfo::ListOverrideNo(const TCustomDVItemInfo* marker, int32_t listNo) const {
    // The range check comes first, so even a marker with its own restart gets -1 while
    // ListOverrideBase is not filled.
    if (listNo < 0 || listNo >= ListOverrideBase.Count()) return -1;
    if (marker != nullptr) {
        // Until RestartOverrideNo is filled, a restarting marker falls through to its list's first
        // number like any other.
        auto it = RestartOverrideNo.find(marker);
        if (it != RestartOverrideNo.end()) return it->second;
    }
    return ListOverrideBase[listNo];
}

}  // namespace richtext
