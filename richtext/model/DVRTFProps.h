// What the RTF reader has read: the group state with its character,
// paragraph, section, document, row and cell properties, and the font,
// colour, style-sheet and list tables. Plain records with public fields,
// written by the reader and read by the importer inside the reader's events.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Graphics.h"
#include "richtext/model/DVClasses.h"

namespace richtext {

using platform::TColor;

// Where the text of the current group goes.
enum TDVRTFDestination : uint8_t {
    rtf_dest_Normal, rtf_dest_Skip, rtf_dest_FontTable, rtf_dest_StyleSheet, rtf_dest_ColorTable,
    rtf_dest_StyleSheetEntry, rtf_dest_Picture, rtf_dest_ShpPict, rtf_dest_Object, rtf_dest_ObjData,
    rtf_dest_Bookmark, rtf_dest_Field, rtf_dest_FieldInst, rtf_dest_PN, rtf_dest_PNTextAfter,
    rtf_dest_PNTextBefore, rtf_dest_SectPN, rtf_dest_ListTable, rtf_dest_List, rtf_dest_ListLevel,
    rtf_dest_ListName, rtf_dest_LevelText, rtf_dest_LevelNumbers, rtf_dest_ListOverrideTable,
    rtf_dest_ListOverride, rtf_dest_ListOverrideLevel,
};

enum TDVRTFInternalState : uint8_t { rtf_input_Normal = 0, rtf_input_Binary = 1, rtf_input_Hex = 2 };

// Colour values of the tables: no colour, and the automatic colour of a
// colour-table entry that names no component.
inline constexpr TColor kRTFNoColor = 0x1FFFFFFF;
inline constexpr TColor kRTFDefaultColor = static_cast<TColor>(0xFF000008u);

// Levels of the old-style section numbering ("pnseclvl" 1 to 11).
inline constexpr int kRTFPNLevelCount = 11;

// StyleEx bit of TDVRTFCharProperties.
inline constexpr unsigned kRTFStyleExAllCaps = 1;

// ---------------------------------------------------------------------------
// Property records

// A record that group states share until one of them changes it: copying the
// holder copies a reference, and Edit() copies the record first when another
// holder still refers to it. Reading goes through the const accessors.
template <class T>
class TDVRTFShared {
public:
    explicit operator bool() const { return p_ != nullptr; }
    const T& operator*() const { return *p_; }
    const T* operator->() const { return p_.get(); }
    const T* get() const { return p_.get(); }
    // The record to change: created when there is none, copied when shared.
    T& Edit() {
        if (!p_) p_ = std::make_shared<T>();
        else if (p_.use_count() > 1) p_ = std::make_shared<T>(*p_);
        return *p_;
    }
    // A new record with default values in place of the current one.
    T& Fresh() {
        p_ = std::make_shared<T>();
        return *p_;
    }
    void reset() { p_.reset(); }

private:
    std::shared_ptr<T> p_;
};

// Text that only grows at its end (a field instruction), shared between
// group states: a state holds a buffer and how much of it is its own text.
// Copying a state copies a reference; appending to the shared buffer leaves
// the views of enclosing states (always prefixes of the current one) as they
// were, so that no "{" or "}" copies the text and a group appends in place.
class TDVRTFAppendText {
public:
    std::string_view View() const {
        return buf_ ? std::string_view(*buf_).substr(0, std::min(len_, buf_->size())) : std::string_view();
    }
    std::string Str() const { return std::string(View()); }
    bool Empty() const { return View().empty(); }
    void Append(char c);
    void Clear() {
        buf_.reset();
        len_ = 0;
    }

private:
    std::shared_ptr<std::string> buf_;
    size_t len_ = 0;
};

class TDVRTFCharProperties {
public:
    int Size = 12;  // points
    TColor Color = kRTFDefaultColor;
    TColor BackColor = kRTFNoColor;
    TColor UnderlineColor = kRTFNoColor;
    int FontIndex = 0;
    platform::TFontStyles Style;
    unsigned StyleEx = 0;
    int CharScaleX = 100;
    uint8_t SScriptType = 0;  // 0 normal, 1 subscript, 2 superscript
    int VShift = 0;           // half-points, up positive
    int CharSpacing = 0;      // twips
    bool Hidden = false;
    int Language = 0;
    std::string FontName;  // override used by the SYMBOL field
    int UnderlineType = 0;

    void Reset(int defFontIndex, int defLanguage);
};

struct TDVRTFTab {
    int Position = 0;
    uint8_t Align = 0;   // 0 left, 1 right, 2 centre, 3 decimal
    uint8_t Leader = 0;  // 0 none, 1 dots, 2 middle dots, 3 hyphens, 4 underline, 5 equal signs
    bool ListTab = false;
};

// The last tab is the one being built until the paragraph is finalised.
class TDVRTFTabList : public std::vector<TDVRTFTab> {
public:
    bool Finalized = false;
};

struct TDVRTFBorderSide {
    int BorderType = 0;
    int Width = 0;
    TColor Color = kRTFDefaultColor;
    int Spacing = 0;
};

struct TDVRTFParaBorder {
    std::array<TDVRTFBorderSide, 4> Sides;  // left, top, right, bottom
};

class TDVRTFCustomMarkerProperties {
public:
    virtual ~TDVRTFCustomMarkerProperties() = default;
    int NumberType = 0;  // 1 decimal, 2 lower letter, 3 upper letter, 4 lower roman, 5 upper roman, 6 bullet
    int FontIndex = -1;
    int Indent = 0;
    int Space = 0;
    int StartAt = 0;
    platform::TFontStyles FontStyle;
    TColor Color = kRTFDefaultColor;
    int Alignment = 0;  // 0 left, 1 right, 2 centre
    unsigned FontOverrides = 0;  // 1 font, 2 size, 4 colour, 8 bold, 16 italic, 32 underline, 64 strike-out
    int FontSize = 12;
};

class TDVRTFMarkerProperties : public TDVRTFCustomMarkerProperties {
public:
    int Level = 0;
    bool Hang = false;
    std::string TextAfter, TextBefore;
};

class TDVRTFParaProperties {
public:
    TDVRTFParaProperties() = default;
    TDVRTFParaProperties(const TDVRTFParaProperties& o) { Assign(o); }
    TDVRTFParaProperties& operator=(const TDVRTFParaProperties& o) { Assign(o); return *this; }
    void Assign(const TDVRTFParaProperties& o);
    void Reset();
    // Mixes the shading into the background and takes the unfinished and the
    // list tabs out of the tab list (once per paragraph).
    void Finalize();

    int LeftIndent = 0, RightIndent = 0, FirstIndent = 0;
    int ListTabPos = -1000;
    int SpaceBefore = 0, SpaceAfter = 0;
    int Alignment = 0;  // 0 left, 1 right, 2 centre, 3 justify
    std::unique_ptr<TDVRTFParaBorder> Border;
    std::unique_ptr<TDVRTFMarkerProperties> Marker;
    int CurBorderSide = 0;
    int LineSpacing = 240;
    int LineSpacingMulti = 1;
    TColor Background = kRTFNoColor;
    int NestingLevel = 1;
    bool InTable = false;
    int Shading = 0;  // hundredths of a percent
    TColor ShadingColor = 0;
    int ListOverrideIndex = 0;
    bool InList = false;  // "ls" was given: the paragraph refers to the list table
    int ListLevel = 0;
    bool KeepLines = false, KeepWithNext = false;
    bool NoTableEnd = false;
    TDVRTFShared<TDVRTFTabList> Tabs;  // shared with the enclosing groups until changed
};

class TDVRTFSectionProperties {
public:
    void Reset() { *this = TDVRTFSectionProperties(); }
    int Columns = 1;
    int SectionBreak = 4;
    int PageNumberX = 720, PageNumberY = 720;
    int PageNumberFormat = 0;
    int HeaderY = 720, FooterY = 720;
    // Empty until a "pnseclvl" group; then kRTFPNLevelCount levels.
    std::vector<TDVRTFMarkerProperties> PNLevels;
};

class TDVRTFDocProperties {
public:
    int PaperWidth = 12240, PaperHeight = 15480;
    int LeftMargin = 1800, TopMargin = 1440, RightMargin = 1800, BottomMargin = 1440;
    int PageNumberStart = 1;
    bool FacingPages = false, MirrorMargins = false, Landscape = false;
    int ViewScale = 100;
    int ViewZoomKind = 0;
};

class TDVRTFCellProperties {
public:
    int HMerge = 0;  // 1 first, 2 continued
    int VMerge = 0;
    bool BestWidthPercent = false;
    int BestWidth = 0;
    TColor Color = kRTFNoColor;
    int VAlign = 0;  // 0 top, 1 bottom, 2 centre
    int CurBorderSide = 0;
    std::array<TDVRTFBorderSide, 4> Border;
    int RightBoundary = 0;
    TColor PatternColor = 0;
    int Shading = 0;
    int BestHeight = 0;
    bool PixelWidth = false;  // BestWidth came from the private pixel-width word
    void Finalize();
};

using TDVRTFCellPropsList = std::vector<TDVRTFCellProperties>;

class TDVRTFRowProperties {
public:
    TDVRTFRowProperties() { Cells.emplace_back(); }
    // Back to the state of a new row: one cell being defined.
    void Reset();
    // Drops the cell no "cellx" closed and finalises the others.
    void Finalize();

    bool BestWidthPercent = false;
    bool Heading = false;
    bool LastRow = false;
    int GapH = 0;
    int Left = 0;
    int Height = 0;
    int BestWidth = 0;
    int CurBorderSide = 0;
    std::array<TDVRTFBorderSide, 4> Border;
    TDVRTFCellPropsList Cells;
    bool DVExtra = false;
    bool PixelWidth = false;  // BestWidth came from the private pixel-width word
    int PaddingLeft = 0, PaddingTop = 0, PaddingRight = 0, PaddingBottom = 0;
    int SpacingLeft = 0, SpacingTop = 0, SpacingRight = 0, SpacingBottom = 0;
    bool UsePaddingLeft = false, UsePaddingTop = false, UsePaddingRight = false, UsePaddingBottom = false;
    bool UseSpacingLeft = false, UseSpacingTop = false, UseSpacingRight = false, UseSpacingBottom = false;
    bool Finalized = false;
};

// ---------------------------------------------------------------------------
// Tables

// A list whose entries carry a number (the member Key), with a map from each
// number to the first index that holds it, so that a look-up does not scan
// the list. The map is brought up to date at each look-up; it covers every
// entry but the last, whose number the reader may still be setting and which
// is compared directly. The list's own changes keep it right; after changing
// the number of an entry other than the last, call Reindex().
template <class T, int T::*Key>
class TDVRTFNumberedList : public TDVList<T> {
    using Base = TDVList<T>;

public:
    // The index of the first entry with that number, or -1.
    int IndexOfKey(int key) const {
        const int count = this->Count();
        if (indexed_ >= count) Reindex();
        for (; indexed_ < count - 1; ++indexed_) index_.try_emplace(this->Items(indexed_)->*Key, indexed_);
        if (const auto it = index_.find(key); it != index_.end()) return it->second;
        for (int i = indexed_; i < count; ++i)
            if (this->Items(i)->*Key == key) return i;
        return -1;
    }
    void Reindex() const {
        index_.clear();
        indexed_ = 0;
    }

    void Clear() override {
        Base::Clear();
        Reindex();
    }
    void Insert(int index, std::unique_ptr<T> item) {
        Base::Insert(index, std::move(item));
        Reindex();
    }
    void Put(int index, std::unique_ptr<T> item) {
        Base::Put(index, std::move(item));
        Reindex();
    }
    void Delete(int index) {
        Base::Delete(index);
        Reindex();
    }
    std::unique_ptr<T> DeleteAsPointer(int index) {
        std::unique_ptr<T> item = Base::DeleteAsPointer(index);
        Reindex();
        return item;
    }
    void Move(int from, int to) {
        Base::Move(from, to);
        Reindex();
    }
    void Exchange(int a, int b) {
        Base::Exchange(a, b);
        Reindex();
    }

private:
    // An ordered map: look-ups stay logarithmic whatever numbers the input holds.
    mutable std::map<int, int> index_;
    mutable int indexed_ = 0;  // entries [0, indexed_) are in index_
};

class TDVRTFFont {
public:
    int Number = 0;
    std::string Name;
    int Family = 0;
    uint8_t Charset = 0;
    // Whether the entry names its charset; one that does not takes the
    // document's code page.
    bool CharsetGiven = false;
};

class TDVRTFFontList : public TDVRTFNumberedList<TDVRTFFont, &TDVRTFFont::Number> {
public:
    // The index of the first font with that number; else the index of the
    // default font number; else 0.
    int GetFontIndex(int number, int defFontNumber) const;
    int IndexOfNumber(int number) const { return IndexOfKey(number); }
};

class TDVRTFColorList : public TDVIntegerList {
public:
    // The last entry was opened by ";" and no component has filled it.
    bool LastOpenUnfilled = false;
};

class TDVRTFStyleSheetEntry {
public:
    TDVRTFParaProperties ParaProps;
    TDVRTFCharProperties CharProps;
    bool Additive = false, Hidden = false;
    int Number = 0;
    int StyleType = 1;  // 0 character, 1 paragraph, 2 section
    TDVRTFStyleSheetEntry* BasedOn = nullptr;
    TDVRTFStyleSheetEntry* Next = this;
    std::string Name;
};

class TDVRTFStyleSheet : public TDVRTFNumberedList<TDVRTFStyleSheetEntry, &TDVRTFStyleSheetEntry::Number> {
public:
    TDVRTFStyleSheetEntry* FindByNumber(int number) const;
};

class TDVRTFListLevel97 : public TDVRTFCustomMarkerProperties {
public:
    bool Old = false, Legal = false, NoRestart = false;
    std::string Text;
    std::u16string TextW;  // filled once the level text holds a "\u" character
    std::string Numbers;
    int Follow = 0;
    int LeftIndent = 0;
    int FirstIndent = -1000;
    int TabPos = 0;
    bool FontSizeSet = false;
};

class TDVRTFList97 : public TDVList<TDVRTFListLevel97> {
public:
    int ListID = 0;
    int TemplateID = 0;
    bool Simple = false;
    std::string Name;
};

class TDVRTFListTable97 : public TDVRTFNumberedList<TDVRTFList97, &TDVRTFList97::ListID> {
public:
    int FindListID(int listId) const;
};

class TDVRTFListOverrideLevel97 {
public:
    bool OverrideStart = false;
    int StartAt = 1;
};

class TDVRTFListOverride97 : public TDVList<TDVRTFListOverrideLevel97> {
public:
    int ListIndex = -1;
    int Number = 0;
    int Count = 0;
};

class TDVRTFListOverrideTable97 : public TDVRTFNumberedList<TDVRTFListOverride97, &TDVRTFListOverride97::Number> {
public:
    int FindByNumber(int number) const;
};

// ---------------------------------------------------------------------------
// Group state

class TDVRTFReaderState {
public:
    TDVRTFReaderState() = default;
    TDVRTFReaderState(const TDVRTFReaderState& o) { AssignState(o); }
    TDVRTFReaderState& operator=(const TDVRTFReaderState&) = delete;
    // Takes what a group restores: the property records, DefLanguage,
    // RowProps, Destination, InternalState, BorderTarget, HFType,
    // FieldInstruction, SkipFieldResult, InNote, InFieldInstruction and UCSkip.
    void AssignState(const TDVRTFReaderState& o);
    void Reset();

    int DefLanguage = 0;
    TDVRTFCharProperties CharProps;
    TDVRTFParaProperties ParaProps;
    TDVRTFSectionProperties SectProps;
    TDVRTFDocProperties DocProps;
    TDVRTFShared<TDVRTFRowProperties> RowProps;  // shared with the enclosing groups until changed
    bool InNote = false;
    uint8_t BorderTarget = 1;  // 0 characters, 1 paragraph, 2 row, 3 cell, 4 ignored
    TDVRTFDestination Destination = rtf_dest_Normal;
    TDVRTFInternalState InternalState = rtf_input_Normal;
    TDVRTFAppendText FieldInstruction;
    std::string BookmarkName;
    bool FieldPictureInserted = false;
    bool SkipFieldResult = false;
    // Inside the instruction of a field: a field nested there gives its
    // result to nothing, never to the body text.
    bool InFieldInstruction = false;
    std::unique_ptr<platform::TGraphic> FieldGraphic;
    int DefFont = 0;
    int DefFontIndex = -1;
    uint8_t HFType = 0;
    int UCSkip = 1;  // characters that stand in for each "\u" character

    // The row properties to change: created on first use, copied first when
    // an enclosing group still shares them.
    TDVRTFRowProperties& Row() { return RowProps.Edit(); }
};

}  // namespace richtext
