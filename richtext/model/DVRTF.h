// The RTF reader: the keyword table, the group state with the character,
// paragraph, section, document, row and cell properties, the font, colour,
// style-sheet, numbering and list tables, and the event-driven parser that
// reports text, pictures, objects, fields, notes and table structure. The
// reader builds nothing itself; the importer reads its tables and state
// inside the events. Malformed input ends the parse with a small error code.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Graphics.h"
#include "platform/rtl/Classes.h"
#include "richtext/model/DVClasses.h"

namespace richtext {

using platform::TColor;

// ---------------------------------------------------------------------------
// Keyword table

enum TDVRTFKeywordKind : uint8_t {
    rtf_kind_Char = 0,         // outputs the character Action
    rtf_kind_TypoChar = 1,     // outputs the code page 1252 byte Action
    rtf_kind_Destination = 2,  // changes the destination to Action
    rtf_kind_Property = 3,     // applies property action Action
    rtf_kind_Special = 4,      // "bin", "'", "*"
};

enum TDVRTFPropGroup : int32_t { rtf_group_Other = 0, rtf_group_Char = 1, rtf_group_Para = 2 };

struct TDVRTFKeywordInfo {
    std::string_view Keyword;
    int32_t DefaultParam;
    bool UseDefault;  // the default replaces any written parameter
    TDVRTFKeywordKind Kind;
    int32_t Action;
    TDVRTFPropGroup PropGroup;
};

inline constexpr int kRTFKeywordCount = 374;
// Sorted by the bytes of Keyword.
extern const TDVRTFKeywordInfo RTFKeywords[kRTFKeywordCount];
// The index of the keyword (exact, case-sensitive), or -1.
int FindRTFKeyword(std::string_view keyword);
// The parameter a property keyword passes on.
inline int32_t RTFKeywordParam(const TDVRTFKeywordInfo& info, bool hasParam, int32_t param) {
    return (info.UseDefault || !hasParam) ? info.DefaultParam : param;
}

// Destination identifiers of kind rtf_kind_Destination (and 22 from "pnseclvl").
enum TDVRTFDestinationId : int32_t {
    rtf_di_shppict = 1, rtf_di_nonshppict = 2, rtf_di_pict = 3, rtf_di_skip = 4, rtf_di_fonttbl = 5,
    rtf_di_stylesheet = 6, rtf_di_colortbl = 7, rtf_di_bkmkstart = 11, rtf_di_field = 12, rtf_di_fldinst = 13,
    rtf_di_fldrslt = 14, rtf_di_nesttableprops = 15, rtf_di_header = 16, rtf_di_footer = 17, rtf_di_footnote = 18,
    rtf_di_pntxta = 19, rtf_di_pntxtb = 20, rtf_di_pn = 21, rtf_di_pnseclvl = 22, rtf_di_listtable = 23,
    rtf_di_list = 24, rtf_di_listname = 25, rtf_di_listlevel = 26, rtf_di_leveltext = 27, rtf_di_levelnumbers = 28,
    rtf_di_listoverridetable = 29, rtf_di_listoverride = 30, rtf_di_lfolevel = 31, rtf_di_object = 32,
    rtf_di_objdata = 33, rtf_di_result = 34,
};

// Property actions, named after the first keyword that uses each.
enum TDVRTFPropAction : int32_t {
    rtf_pa_b = 0,
    rtf_pa_i = 1,
    rtf_pa_strike = 2,
    rtf_pa_ul = 3,
    rtf_pa_uld = 4,
    rtf_pa_ulc = 5,
    rtf_pa_charscalex = 6,
    rtf_pa_expndtw = 7,
    rtf_pa_sub = 8,
    rtf_pa_up = 9,
    rtf_pa_dn = 10,
    rtf_pa_caps = 11,
    rtf_pa_fs = 12,
    rtf_pa_cf = 13,
    rtf_pa_chcbpat = 14,
    rtf_pa_highlight = 15,
    rtf_pa_lang = 16,
    rtf_pa_deflang = 17,
    rtf_pa_sl = 18,
    rtf_pa_slmult = 19,
    rtf_pa_li = 20,
    rtf_pa_ri = 21,
    rtf_pa_fi = 22,
    rtf_pa_cols = 23,
    rtf_pa_pgnx = 24,
    rtf_pa_pgny = 25,
    rtf_pa_headery = 26,
    rtf_pa_footery = 27,
    rtf_pa_paperw = 28,
    rtf_pa_paperh = 29,
    rtf_pa_margl = 30,
    rtf_pa_margr = 31,
    rtf_pa_margt = 32,
    rtf_pa_margb = 33,
    rtf_pa_pgnstart = 34,
    rtf_pa_sbknone = 35,
    rtf_pa_pgndec = 36,
    rtf_pa_facingp = 37,
    rtf_pa_margmirror = 38,
    rtf_pa_landscape = 39,
    rtf_pa_viewscale = 40,
    rtf_pa_viewzk = 41,
    rtf_pa_qc = 42,
    rtf_pa_pard = 43,
    rtf_pa_plain = 44,
    rtf_pa_sectd = 45,
    rtf_pa_f = 46,
    rtf_pa_af = 47,
    rtf_pa_deff = 48,
    rtf_pa_sb = 49,
    rtf_pa_sa = 50,
    rtf_pa_chbrdr = 51,
    rtf_pa_brdrnone = 52,
    rtf_pa_brdrl = 53,
    rtf_pa_brdrw = 54,
    rtf_pa_brdrcf = 55,
    rtf_pa_brsp = 56,
    rtf_pa_cbpat = 57,
    rtf_pa_cfpat = 58,
    rtf_pa_shading = 59,
    rtf_pa_ansicpg = 60,
    rtf_pa_u = 61,
    rtf_pa_uc = 62,
    rtf_pa_page = 63,
    rtf_pa_v = 67,
    rtf_pa_keep = 68,
    rtf_pa_keepn = 69,
    rtf_pa_tx = 70,
    rtf_pa_tqr = 71,
    rtf_pa_tldot = 72,
    rtf_pa_jclisttab = 73,
    rtf_pa_red = 74,
    rtf_pa_green = 75,
    rtf_pa_blue = 76,
    rtf_pa_fnil = 77,
    rtf_pa_fcharset = 78,
    rtf_pa_s = 79,
    rtf_pa_cs = 80,
    rtf_pa_ds = 81,
    rtf_pa_sbasedon = 82,
    rtf_pa_snext = 83,
    rtf_pa_additive = 84,
    rtf_pa_shidden = 85,
    rtf_pa_picw = 86,
    rtf_pa_pich = 87,
    rtf_pa_picscalex = 88,
    rtf_pa_picscaley = 89,
    rtf_pa_picwgoal = 90,
    rtf_pa_pichgoal = 91,
    rtf_pa_wbmwidthbytes = 92,
    rtf_pa_wbmbitspixel = 93,
    rtf_pa_wbmplanes = 94,
    rtf_pa_emfblip = 95,
    rtf_pa_wmetafile = 96,
    rtf_pa_picbmp = 97,
    rtf_pa_objemb = 98,
    rtf_pa_objw = 99,
    rtf_pa_objh = 100,
    rtf_pa_pnlvl = 101,
    rtf_pa_pnhang = 102,
    rtf_pa_pndec = 103,
    rtf_pa_pnb = 104,
    rtf_pa_pni = 105,
    rtf_pa_pnuldash = 106,
    rtf_pa_pnstrike = 107,
    rtf_pa_pncf = 108,
    rtf_pa_pnf = 109,
    rtf_pa_pnfs = 110,
    rtf_pa_pnindent = 111,
    rtf_pa_pnsp = 112,
    rtf_pa_pnqc = 113,
    rtf_pa_pnstart = 114,
    rtf_pa_pnseclvl = 115,
    rtf_pa_listid = 116,
    rtf_pa_listsimple = 118,
    rtf_pa_levelstartat = 120,
    rtf_pa_levelnfc = 121,
    rtf_pa_leveljc = 122,
    rtf_pa_levelold = 123,
    rtf_pa_levelindent = 124,
    rtf_pa_levelspace = 125,
    rtf_pa_levelfollow = 126,
    rtf_pa_levellegal = 127,
    rtf_pa_levelnorestart = 128,
    rtf_pa_listoverridecount = 129,
    rtf_pa_ls = 130,
    rtf_pa_listoverridestartat = 131,
    rtf_pa_ilvl = 132,
    rtf_pa_ftnalt = 133,
    rtf_pa_chftn = 134,
    rtf_pa_row = 135,
    rtf_pa_cell = 136,
    rtf_pa_intbl = 137,
    rtf_pa_itap = 138,
    rtf_pa_lastrow = 139,
    rtf_pa_trowd = 140,
    rtf_pa_trql = 141,
    rtf_pa_trgaph = 142,
    rtf_pa_trleft = 143,
    rtf_pa_trrh = 144,
    rtf_pa_trhdr = 145,
    rtf_pa_trpaddl = 146,
    rtf_pa_trpaddr = 147,
    rtf_pa_trpaddt = 148,
    rtf_pa_trpaddb = 149,
    rtf_pa_trpaddfl = 150,
    rtf_pa_trpaddfr = 151,
    rtf_pa_trpaddft = 152,
    rtf_pa_trpaddfb = 153,
    rtf_pa_trspdl = 154,
    rtf_pa_trspdr = 155,
    rtf_pa_trspdt = 156,
    rtf_pa_trspdb = 157,
    rtf_pa_trspdfl = 158,
    rtf_pa_trspdfr = 159,
    rtf_pa_trspdft = 160,
    rtf_pa_trspdfb = 161,
    rtf_pa_trwWidth = 162,
    rtf_pa_trftsWidth = 163,
    rtf_pa_clvmrg = 164,
    rtf_pa_clmrg = 165,
    rtf_pa_clwWidth = 166,
    rtf_pa_clftsWidth = 167,
    rtf_pa_clcbpat = 168,
    rtf_pa_clcfpat = 169,
    rtf_pa_clshdng = 170,
    rtf_pa_clvertalt = 171,
    rtf_pa_cellx = 172,
    rtf_pa_trbrdrl = 173,
    rtf_pa_trbrdrh = 174,
    rtf_pa_clbrdrl = 175,
    rtf_pa_absnoovrlp = 176,
    rtf_pa_docviewcbw = 178,
    rtf_pa_docviewcbh = 179,
    rtf_pa_docviewtbw = 180,
};

// ---------------------------------------------------------------------------
// Enumerations of the reader

enum TDVRTFPosition : uint8_t { rtf_ts_ContinuePara = 0, rtf_ts_NewLine = 1, rtf_ts_NewPara = 2 };

enum TDVRTFErrorCode : uint8_t {
    rtf_err_OK = 0,
    rtf_err_StackUnderflow = 1,
    rtf_err_StackOverflow = 2,
    rtf_err_UnmatchedBrace = 3,
    rtf_err_InvalidHex = 4,
    rtf_err_BadTable = 5,
    rtf_err_Assertion = 6,
    rtf_err_EndOfFile = 7,
    rtf_err_ParseException = 9,
    rtf_err_InvalidPicture = 10,
    rtf_err_EventException = 11,
};

enum TDVRTFDestination : uint8_t {
    rtf_dest_Normal, rtf_dest_Skip, rtf_dest_FontTable, rtf_dest_StyleSheet, rtf_dest_ColorTable,
    rtf_dest_StyleSheetEntry, rtf_dest_Picture, rtf_dest_ShpPict, rtf_dest_Object, rtf_dest_ObjData,
    rtf_dest_Bookmark, rtf_dest_Field, rtf_dest_FieldInst, rtf_dest_PN, rtf_dest_PNTextAfter,
    rtf_dest_PNTextBefore, rtf_dest_SectPN, rtf_dest_ListTable, rtf_dest_List, rtf_dest_ListLevel,
    rtf_dest_ListName, rtf_dest_LevelText, rtf_dest_LevelNumbers, rtf_dest_ListOverrideTable,
    rtf_dest_ListOverride, rtf_dest_ListOverrideLevel,
};

enum TDVRTFInternalState : uint8_t { rtf_input_Normal = 0, rtf_input_Binary = 1, rtf_input_Hex = 2 };

enum TDVRTFHighlightConvert : uint8_t { rtf_hl_Ignore, rtf_hl_FixedColors, rtf_hl_ColorTable };

enum TDVRTFTableEventKind : uint8_t {
    dvf_tbl_TableStart, dvf_tbl_TableEnd, dvf_tbl_TableForcedEnd, dvf_tbl_RowEnd, dvf_tbl_CellEnd,
};

enum TDVRTFNoteEventType : uint8_t { rtf_ne_Character = 0, rtf_ne_Start = 1, rtf_ne_EndNote = 2, rtf_ne_End = 3 };

enum TDVRTFSeqType : uint8_t {
    rtf_seqDecimal, rtf_seqLowerAlpha, rtf_seqUpperAlpha, rtf_seqLowerRoman, rtf_seqUpperRoman,
};

enum TDVRTFHeaderFooterType : uint8_t { rtf_hf_MainText, rtf_hf_Header, rtf_hf_Footer };

enum TDVRTFProgressStage : uint8_t { dvprtfprStarting, dvprtfprRunning, dvprtfprEnding };

// Colour values of the tables: no colour, and the automatic colour of a
// colour-table entry that names no component.
inline constexpr TColor kRTFNoColor = 0x1FFFFFFF;
inline constexpr TColor kRTFDefaultColor = static_cast<TColor>(0xFF000008u);

// Limits against hostile input.
inline constexpr int kRTFMaxGroupDepth = 1000;
inline constexpr int kRTFMaxCellsPerRow = 256;
inline constexpr int kRTFMaxTabsPerPara = 256;
inline constexpr int kRTFMaxNestingLevel = 64;
inline constexpr int kRTFMaxKeywordLetters = 32;
inline constexpr int kRTFMaxKeywordDigits = 10;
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
// Pictures and objects

class TDVRTFPicture {
public:
    int PicType = 0;  // 0 EMF, 1 PNG, 2 JPEG, 3 Macintosh, 4 OS/2, 5 WMF, 6 DIB, 7 DDB
    int MetafileMapMode = 1;
    int PicW = 0, PicH = 0;
    int WidthGoal = 0, HeightGoal = 0;
    int ScaleX = 100, ScaleY = 100;
    int WidthBytes = 0;
    int BitsPixel = 1, Planes = 1;
    bool IsBitmap = false;
    bool ShpPict = false;
    bool DibHeaderReserved = false;  // "dibitmap" left 14 bytes for the file header
    TDVMemoryStream Data;
    int ShowWidth = 0, ShowHeight = 0;  // pixels, 0 when not computed
};

class TDVRTFObject {
public:
    int ObjType = 0;
    int Width = 0, Height = 0;
    TDVMemoryStream Data;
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

// ---------------------------------------------------------------------------
// The reader

class TDVRTFReader;

using TDVRTFNewTextEvent = std::function<void(TDVRTFReader& sender, const std::string& text, TDVRTFPosition position)>;
using TDVRTFNewUnicodeTextEvent =
    std::function<void(TDVRTFReader& sender, const std::u16string& text, TDVRTFPosition position)>;
// The handler may take the graphic over (move it out); what it leaves is
// freed by the reader. graphic may be null for a picture whose data could not
// be read, and picture is null for a picture loaded by a field.
using TDVRTFNewPictureEvent =
    std::function<void(TDVRTFReader& sender, TDVRTFPicture* picture, std::unique_ptr<platform::TGraphic>& graphic,
                       TDVRTFPosition position, const std::string& fileName, bool& inserted)>;
using TDVRTFNewObjectEvent =
    std::function<void(TDVRTFReader& sender, TDVRTFObject& object, TDVRTFPosition position, bool& inserted)>;
using TDVRTFNewSeqEvent = std::function<void(TDVRTFReader& sender, TDVRTFPosition position, const std::string& seqName,
                                             TDVRTFSeqType numberingType, bool reset, int startFrom)>;
using TDVRTFTableEvent = std::function<void(TDVRTFReader& sender, TDVRTFTableEventKind whatHappens, bool& processed)>;
using TDVRTFHeaderFooterEvent =
    std::function<void(TDVRTFReader& sender, TDVRTFHeaderFooterType hfType, bool starting, bool& supported)>;
using TDVRTFNoteEvent = std::function<void(TDVRTFReader& sender, TDVRTFNoteEventType what, TDVRTFPosition position)>;
// The handler may set graphic (the reader takes it over) and invalid.
using TDVRTFImportPictureEvent = std::function<void(TDVRTFReader& sender, const std::string& location,
                                                    std::unique_ptr<platform::TGraphic>& graphic, bool& invalid)>;
using TDVRTFTranslateKeywordEvent = std::function<void(TDVRTFReader& sender, const std::string& keyword, int param,
                                                       bool fParam, std::string& text, bool& doDefault)>;
using TDVBookmarkEvent = std::function<void(TDVRTFReader& sender, const std::string& bookmarkName)>;
using TDVRTFNotifyEvent = std::function<void(TDVRTFReader& sender)>;
using TDVRTFProgressEvent = std::function<void(TDVRTFReader& sender, TDVRTFProgressStage stage, uint8_t percentDone)>;

class TDVRTFReader {
public:
    TDVRTFReader();
    ~TDVRTFReader();
    TDVRTFReader(const TDVRTFReader&) = delete;
    TDVRTFReader& operator=(const TDVRTFReader&) = delete;

    // Parses the stream from its position to its end.
    TDVRTFErrorCode ReadFromStream(platform::TStream& stream);

    // Published properties
    int DefCodePage = 0;
    TDVRTFHighlightConvert ConvertHighlight = rtf_hl_FixedColors;
    bool ExtractMetafileBitmaps = true;
    int PixelsPerInch = 0;

    // Events
    TDVRTFNewTextEvent OnNewText;
    TDVRTFNewUnicodeTextEvent OnNewUnicodeText;
    TDVRTFNewPictureEvent OnNewPicture;
    TDVRTFNewObjectEvent OnNewObject;
    TDVRTFNewSeqEvent OnNewSeq;
    TDVRTFTableEvent OnTable;
    TDVRTFHeaderFooterEvent OnHeaderFooter;
    TDVRTFNoteEvent OnNote;
    TDVRTFImportPictureEvent OnImportPicture;
    TDVRTFTranslateKeywordEvent OnTranslateKeyword;
    TDVBookmarkEvent OnBookmarkStart;
    TDVRTFNotifyEvent OnUpdateMarker;
    TDVRTFNotifyEvent OnRequiredPageBreak;
    TDVRTFNotifyEvent OnEndParsing;
    TDVRTFProgressEvent OnProgress;

    // Tables and state read by the importer
    TDVRTFStyleSheet StyleSheet;
    TDVRTFFontList FontTable;
    TDVRTFColorList ColorTable;
    TDVRTFListTable97 ListTable;
    TDVRTFListOverrideTable97 ListOverrideTable;
    TDVRTFReaderState RTFState;
    int CodePage = 0;
    std::string BasePath;
    bool TabAsSeparateChar = false;

    // Row alignment of "trql"/"trqr"/"trqc" and whether a row set it since
    // the last table start.
    int RowAlignment = 0;
    bool RowAlignmentSet = false;
    // The current table nesting level.
    int TableLevel() const { return tableLevel_; }
    // The code page of the current font's charset, else the document's.
    unsigned CurrentCodePage() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int tableLevel_ = 0;
    friend struct Impl;
};

// The graphic for a picture's kind and data. Sets kind to 0 when the picture
// is dropped (a kind with no graphic class, or no data), 1 when a graphic was
// built, 2 when the data could not be turned into a graphic (nullptr).
std::unique_ptr<platform::TGraphic> CreatePictureGraphic(TDVRTFPicture& picture, int pixelsPerInch,
                                                         bool extractMetafileBitmaps, int& kind);

// The first argument of a field instruction after its name: spaces and
// switches are skipped; a quoted argument loses its quotes.
std::string GetFieldArgument(std::string_view instruction, size_t start);

}  // namespace richtext
