// The property records and tables of the RTF reader.
#include "richtext/model/DVRTFProps.h"

#include <algorithm>
#include <cstdint>

namespace richtext {

namespace {

// Copies, resets and completes the records an RTF reader fills while it parses. Copying a group
// state copies its property records, while tabs, row properties and the field instruction stay
// shared by reference until a holder edits them. The Finalize methods turn raw input into final
// values: shading is mixed into one plain colour, and the unfinished last tab or cell is dropped.
// The tables answer look-ups by number with an index, an entry or a fallback.
constexpr TColor kWhite = 0xFFFFFF;

// The background mixed with the pattern colour by shading (hundredths of a percent).
TColor MixShading(TColor background, TColor pattern, int shading) {
    // The two special colour values are not RGB, so they must be replaced before their bytes are
    // split into channels.
    if (background == kRTFNoColor || background == kRTFDefaultColor) background = kWhite;
    if (pattern == kRTFNoColor || pattern == kRTFDefaultColor) pattern = 0;
    const int64_t s = std::clamp(shading, 0, 10000);
    TColor result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int64_t b = (background >> shift) & 0xFF, p = (pattern >> shift) & 0xFF;
        // White under black at 2500 gives (7500 * 255 + 0) / 10000 = 191 in each channel, so the
        // result is 0xBFBFBF.
        const int64_t v = ((10000 - s) * b + s * p) / 10000;
        result |= static_cast<TColor>(std::clamp<int64_t>(v, 0, 255) << shift);
    }
    return result;
}

}  // namespace

void TDVRTFCharProperties::Reset(int defFontIndex, int defLanguage) {
    *this = TDVRTFCharProperties();
    FontIndex = defFontIndex;
    Language = defLanguage;
}

void TDVRTFParaProperties::Assign(const TDVRTFParaProperties& o) {
    if (this == &o) return;
    LeftIndent = o.LeftIndent; RightIndent = o.RightIndent; FirstIndent = o.FirstIndent;
    ListTabPos = o.ListTabPos;
    SpaceBefore = o.SpaceBefore; SpaceAfter = o.SpaceAfter;
    Alignment = o.Alignment;
    // Border and Marker are owned outright, so they are cloned; a change in an inner group then
    // leaves the enclosing group's record alone.
    Border = o.Border ? std::make_unique<TDVRTFParaBorder>(*o.Border) : nullptr;
    Marker = o.Marker ? std::make_unique<TDVRTFMarkerProperties>(*o.Marker) : nullptr;
    CurBorderSide = o.CurBorderSide;
    LineSpacing = o.LineSpacing; LineSpacingMulti = o.LineSpacingMulti;
    Background = o.Background;
    NestingLevel = o.NestingLevel; InTable = o.InTable;
    Shading = o.Shading; ShadingColor = o.ShadingColor;
    ListOverrideIndex = o.ListOverrideIndex; ListLevel = o.ListLevel; InList = o.InList;
    KeepLines = o.KeepLines; KeepWithNext = o.KeepWithNext;
    NoTableEnd = o.NoTableEnd;
    // Copies a reference; whoever changes the tabs must go through Edit(), which separates them
    // first.
    Tabs = o.Tabs;
}

void TDVRTFParaProperties::Reset() { Assign(TDVRTFParaProperties()); }

void TDVRTFParaProperties::Finalize() {
    // Clearing Shading afterwards keeps a second call from mixing the pattern in again.
    if (Shading != 0) {
        Background = MixShading(Background, ShadingColor, Shading);
        Shading = 0;
    }
    if (Tabs && !Tabs->Finalized) {
        // Edit() detaches a shared list, so the enclosing group's tabs stay unfinalised and keep
        // their tab under construction.
        TDVRTFTabList& tabs = Tabs.Edit();
        tabs.Finalized = true;
        if (!tabs.empty()) tabs.pop_back();
        // Walks backwards so that erasing does not shift the entries still to be visited. With
        // several list tabs, the one earliest in the list sets ListTabPos, as it is met last.
        for (size_t i = tabs.size(); i-- > 0;) {
            if (tabs[i].ListTab) {
                ListTabPos = tabs[i].Position;
                tabs.erase(tabs.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
}

void TDVRTFCellProperties::Finalize() {
    if (Shading > 0) {
        Color = MixShading(Color, PatternColor, Shading);
        Shading = 0;
    }
}

void TDVRTFRowProperties::Reset() {
    *this = TDVRTFRowProperties();
}

void TDVRTFRowProperties::Finalize() {
    if (Finalized) return;
    Finalized = true;
    if (!Cells.empty()) Cells.pop_back();
    for (TDVRTFCellProperties& c : Cells) c.Finalize();
}

// A result of 0 does not prove that a font was found: an empty list gives it too.
int TDVRTFFontList::GetFontIndex(int number, int defFontNumber) const {
    int i = IndexOfNumber(number);
    if (i < 0) i = IndexOfNumber(defFontNumber);
    return i < 0 ? 0 : i;
}

// The entry still belongs to the style sheet; null means the number is unknown.
TDVRTFStyleSheetEntry* TDVRTFStyleSheet::FindByNumber(int number) const {
    const int i = IndexOfKey(number);
    return i < 0 ? nullptr : Items(i);
}

int TDVRTFListTable97::FindListID(int listId) const { return IndexOfKey(listId); }

int TDVRTFListOverrideTable97::FindByNumber(int number) const { return IndexOfKey(number); }

void TDVRTFAppendText::Append(char c) {
    if (!buf_) {
        buf_ = std::make_shared<std::string>();
    } else if (buf_->size() > len_) {
        // A group that ended without passing its text on appended past this
        // view. Every other state holding the buffer encloses this one and
        // sees a prefix of this view, so the tail can go.
        buf_->resize(len_);
    } else if (buf_->size() < len_) {
        // Another holder has cut the buffer below this view's length, so what is left of the view
        // moves to a buffer of its own.
        buf_ = std::make_shared<std::string>(View());
    }
    buf_->push_back(c);
    len_ = buf_->size();
}

// BookmarkName, FieldPictureInserted, FieldGraphic, DefFont and DefFontIndex are not taken over,
// so a copy-constructed state starts with their defaults.
void TDVRTFReaderState::AssignState(const TDVRTFReaderState& o) {
    if (this == &o) return;
    CharProps = o.CharProps;
    ParaProps = o.ParaProps;
    SectProps = o.SectProps;
    DocProps = o.DocProps;
    DefLanguage = o.DefLanguage;
    RowProps = o.RowProps;
    Destination = o.Destination;
    InternalState = o.InternalState;
    BorderTarget = o.BorderTarget;
    HFType = o.HFType;
    FieldInstruction = o.FieldInstruction;
    SkipFieldResult = o.SkipFieldResult;
    InFieldInstruction = o.InFieldInstruction;
    InNote = o.InNote;
    UCSkip = o.UCSkip;
}

void TDVRTFReaderState::Reset() {
    DefLanguage = 0;
    CharProps.Reset(0, 0);
    ParaProps.Reset();
    SectProps.Reset();
    DocProps = TDVRTFDocProperties();
    // Drops the reference only; Row() creates a new record when one is next needed.
    RowProps.reset();
    InNote = false;
    BorderTarget = 1;
    Destination = rtf_dest_Normal;
    InternalState = rtf_input_Normal;
    FieldInstruction.Clear();
    BookmarkName.clear();
    FieldPictureInserted = false;
    SkipFieldResult = false;
    FieldGraphic.reset();
    DefFont = 0;
    DefFontIndex = -1;
    HFType = 0;
    UCSkip = 1;
}

}  // namespace richtext
