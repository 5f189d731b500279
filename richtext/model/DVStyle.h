// The style sheet of rich-text documents and the styles it holds: text styles
// (TFontInfo), paragraph styles (TParaInfo) with their borders, backgrounds
// and tab stops, list styles (TDVListInfo) with their levels, style templates
// and the sheet component TDVStyle.
//
// Each style class describes its properties once, in a field table (see
// DVStyleFields.h). Copying, comparison, masked copying, key=value persistence
// and property streaming all walk that table, so they cannot drift apart; the
// places where the comparisons differ on purpose are flags of the table.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Graphics.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/PropStream.h"
#include "richtext/model/DVClasses.h"
#include "richtext/model/DVFuncs.h"

namespace richtext {

using platform::TCanvas;
using platform::TStream;

// ---------------------------------------------------------------------------
// Engine-wide switches.

// When on, style equality also needs equal StyleName (case-sensitive).
extern bool CompareStyleNames;
// When on, styles appended by a merge lose their Standard flag.
extern bool ResetStandardFlagOnMerge;
// When on, list styles do not stream their identifier.
extern bool DoNotStoreListId;

// ---------------------------------------------------------------------------
// Key=value persistence.

// The settings store the styles read and write. Integers are written as
// decimal text, Booleans as "Yes"/"No"; a missing key reads as the default.
class TDVIniFile {
public:
    virtual ~TDVIniFile() = default;
    virtual std::string ReadString(const std::string& section, const std::string& key,
                                   const std::string& def) const = 0;
    virtual void WriteString(const std::string& section, const std::string& key, const std::string& value) = 0;
    // A value that is not a whole 32-bit number reads as the default.
    int32_t ReadInteger(const std::string& section, const std::string& key, int32_t def) const;
    void WriteInteger(const std::string& section, const std::string& key, int32_t value);
    // True when the upper-cased value is "YES"; the default when the key is missing.
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;
    void WriteBool(const std::string& section, const std::string& key, bool value);
};

// Settings kept in memory; Text()/SetText() use the usual "[section]" and
// "key=value" lines (sections and keys found without regard to case, the
// first occurrence wins).
class TDVMemIniFile : public TDVIniFile {
public:
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) const override;
    void WriteString(const std::string& section, const std::string& key, const std::string& value) override;
    std::string Text() const;
    void SetText(std::string_view text);
    void Clear() { sections_.clear(); }
    // Key names of a section in writing order.
    std::vector<std::string> Keys(const std::string& section) const;

private:
    struct Section {
        std::string Name;
        std::vector<std::pair<std::string, std::string>> Values;
    };
    const Section* FindSection(const std::string& name) const;
    std::vector<Section> sections_;
};

// Settings in a file on disk (each write rewrites the file as a whole).
class TDVDiskIniFile : public TDVIniFile {
public:
    explicit TDVDiskIniFile(std::string path) : ini_(std::move(path)) {}
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) const override {
        return ini_.ReadString(section, key, def);
    }
    void WriteString(const std::string& section, const std::string& key, const std::string& value) override {
        ini_.WriteString(section, key, value);
    }

private:
    platform::TIniFile ini_;
};

// The key made from a pattern: its first "%s" replaced, literally, by name
// (a "%%" stays as it is); a pattern without "%s" is the key itself.
std::string DVIniKey(std::string_view pattern, std::string_view name);
// Integer, Boolean and text values written only when they differ from the default.
void DVIniWriteInt(TDVIniFile& ini, const std::string& section, const std::string& key, int32_t value, int32_t def);
void DVIniWriteBool(TDVIniFile& ini, const std::string& section, const std::string& key, bool value, bool def);
// Long texts in pieces of 500 characters under key_0, key_1, ...; read back
// up to the first empty piece (at most kDVIniMaxLongPieces pieces).
inline constexpr int kDVIniMaxLongPieces = 100000;
void DVIniWriteLongString(TDVIniFile& ini, const std::string& section, const std::string& key,
                          const std::string& value);
std::string DVIniReadLongString(const TDVIniFile& ini, const std::string& section, const std::string& key);
// Counts read from settings: negative as 0, above kDVIniMaxCount as kDVIniMaxCount.
inline constexpr int32_t kDVIniMaxCount = 1000;
int32_t DVIniReadCount(const TDVIniFile& ini, const std::string& section, const std::string& key);

// A font as one value "name,height,styles,pitch,colour,charset".
std::string DVFontToString(const platform::TFont& font);
// Raises platform::EConvertError on a malformed number.
void DVStringToFont(const std::string& text, platform::TFont& font);

// ---------------------------------------------------------------------------
// Similarity helpers. Scores are 64-bit.

// (1 - |b|) x w when a is 0, else nearest((1 - |a-b|/|a|) x w).
int64_t DVCompareInts(int64_t a, int64_t b, int64_t weight);
int64_t DVCompareColors(platform::TColor c1, platform::TColor c2, int64_t weight, int64_t bonus);

// ---------------------------------------------------------------------------
// Enumerations and property sets.

enum class TDVBiDiMode : uint8_t { dvbdUnspecified, dvbdLeftToRight, dvbdRightToLeft };
enum class TDVUnderlineType : uint8_t {
    dvutNormal, dvutThick, dvutDouble, dvutDotted, dvutThickDotted, dvutDashed, dvutThickDashed,
    dvutLongDashed, dvutThickLongDashed, dvutDashDotted, dvutThickDashDotted, dvutDashDotDotted,
    dvutThickDashDotDotted
};
enum class TDVSubSuperScriptType : uint8_t { dvsssNormal, dvsssSubscript, dvsssSuperScript };

// Set bits.
enum : uint32_t { dvheUnderline = 1 };
enum : uint32_t { dvfsOverline = 1, dvfsAllCaps = 2 };
enum : uint32_t { dvteoHTMLCode = 1, dvteoRTFCode = 2 };
enum : uint32_t {
    dvprStyleProtect = 1 << 0, dvprStyleSplitProtect = 1 << 1, dvprModifyProtect = 1 << 2,
    dvprDeleteProtect = 1 << 3, dvprConcateProtect = 1 << 4, dvprDVFInsertProtect = 1 << 5,
    dvprDoNotAutoSwitch = 1 << 6, dvprParaStartProtect = 1 << 7, dvprSticking = 1 << 8,
    dvprSticking2 = 1 << 9, dvprSticking3 = 1 << 10, dvprStickToTop = 1 << 11, dvprStickToBottom = 1 << 12
};

enum TDVFontInfoProperty : int {
    dvfiFontName, dvfiSize, dvfiCharset, dvfiUnicode, dvfiBold, dvfiItalic, dvfiUnderline, dvfiStrikeout,
    dvfiOverline, dvfiAllCaps, dvfiSubSuperScriptType, dvfiVShift, dvfiColor, dvfiBackColor, dvfiJump,
    dvfiHoverBackColor, dvfiHoverColor, dvfiHoverUnderline, dvfiJumpCursor, dvfiNextStyleNo, dvfiProtection,
    dvfiCharScale, dvfiBaseStyleNo, dvfiBiDiMode, dvfiCharSpacing, dvfiHTMLCode, dvfiRTFCode,
    dvfiUnderlineType, dvfiUnderlineColor, dvfiHoverUnderlineColor, dvfiCustom
};
// A set of TDVFontInfoProperty: bit i for value i.
using TDVFontInfoProperties = uint32_t;
inline constexpr TDVFontInfoProperties kDVAllFontInfoProperties = (1u << 31) - 1;
constexpr TDVFontInfoProperties FontProp(TDVFontInfoProperty p) { return 1u << p; }

enum TDVParaInfoProperty : int {
    dvpiFirstIndent, dvpiLeftIndent, dvpiRightIndent, dvpiSpaceBefore, dvpiSpaceAfter, dvpiAlignment,
    dvpiNextParaNo, dvpiDefStyleNo, dvpiLineSpacing, dvpiLineSpacingType, dvpiBackground_Color,
    dvpiBackground_BO_Left, dvpiBackground_BO_Top, dvpiBackground_BO_Right, dvpiBackground_BO_Bottom,
    dvpiBorder_Color, dvpiBorder_Style, dvpiBorder_Width, dvpiBorder_InternalWidth, dvpiBorder_BO_Left,
    dvpiBorder_BO_Top, dvpiBorder_BO_Right, dvpiBorder_BO_Bottom, dvpiBorder_Vis_Left, dvpiBorder_Vis_Top,
    dvpiBorder_Vis_Right, dvpiBorder_Vis_Bottom, dvpiNoWrap, dvpiReadOnly, dvpiStyleProtect,
    dvpiDoNotWantReturns, dvpiKeepLinesTogether, dvpiKeepWithNext, dvpiTabs, dvpiBiDiMode, dvpiCustom
};
// The 5-byte set of TDVParaInfoProperty (bits 0..35).
using TDVParaInfoProperties = uint64_t;
inline constexpr TDVParaInfoProperties kDVAllParaInfoProperties = (uint64_t{1} << 36) - 1;
constexpr TDVParaInfoProperties ParaProp(TDVParaInfoProperty p) { return uint64_t{1} << p; }
// dvpiFirstIndent .. dvpiBorder_Vis_Bottom (27 bits) and dvpiNoWrap .. dvpiBiDiMode (8 bits, from bit 0).
using TDVParaInfoProperties1 = uint32_t;
using TDVParaInfoProperties2 = uint16_t;
inline constexpr int kDVParaProps1Count = 27;
inline TDVParaInfoProperties ParaPropsFromParts(TDVParaInfoProperties1 p1, TDVParaInfoProperties2 p2) {
    return (uint64_t{p1} & ((1u << kDVParaProps1Count) - 1)) | (uint64_t{p2} << kDVParaProps1Count);
}
// Names of the two parts' members, as sets are streamed.
const std::vector<std::string>& ParaProperties1Names();
const std::vector<std::string>& ParaProperties2Names();
inline TDVParaInfoProperties1 ParaProps1(TDVParaInfoProperties p) {
    return static_cast<uint32_t>(p & ((1u << kDVParaProps1Count) - 1));
}
inline TDVParaInfoProperties2 ParaProps2(TDVParaInfoProperties p) {
    return static_cast<uint16_t>((p >> kDVParaProps1Count) & 0x1FF);
}

enum class TDVAlignment : uint8_t { dvaLeft, dvaRight, dvaCenter, dvaJustify };
enum class TDVLineSpacingType : uint8_t { dvlsPercent, dvlsSpaceBetween, dvlsLineHeightAtLeast, dvlsLineHeightExact };
enum : uint8_t {
    dvpaoNoWrap = 1, dvpaoReadOnly = 2, dvpaoStyleProtect = 4, dvpaoDoNotWantReturns = 8,
    dvpaoKeepLinesTogether = 16, dvpaoKeepWithNext = 32, dvpaoWidowOrphanControl = 64
};
enum class TDVBorderStyle : uint8_t { dvbNone, dvbSingle, dvbDouble, dvbTriple, dvbThickInside, dvbThickOutside };
enum class TDVTabAlign : uint8_t { dvtaLeft, dvtaRight, dvtaCenter };

// Draw states of a text.
enum : uint32_t {
    dvtsSelected = 1, dvtsHover = 2, dvtsItemStart = 4, dvtsItemEnd = 8, dvtsDrawItemStart = 16,
    dvtsDrawItemEnd = 32, dvtsControlFocused = 64, dvtsSpecialCharacters = 128
};

// Special characters that dvtsSpecialCharacters shows (all on by default).
enum : uint32_t { dvscSpace = 1, dvscNBSP = 2, dvscParagraph = 4, dvscSoftHyphen = 8 };
extern uint32_t DVVisibleSpecialCharacters;
// Engine-wide layout switches: complex scripts (lines never cut inside a
// character cluster; on by default) and word breaking off (lines are cut
// where they stop fitting, not at spaces; off by default).
extern bool DVComplexScripts;
extern bool DVNoWordBreaking;

// What the default drawing of a text needs beside the text and the canvas.
struct TDVDrawTextParams {
    platform::TRect Rect;          // the text's rectangle
    int OffsetX = 0;               // the text starts at Rect.Left + OffsetX
    uint32_t DrawState = 0;        // dvts*
    bool Unicode = false;          // the text is UTF-16 bytes
    int JustifyWidth = 0;          // above 0: the width a justified line must fill
    TDVColorMode ColorMode = TDVColorMode::dvcmColor;
    bool Printing = false;
    TCanvas* RefCanvas = nullptr;  // measures for a printing canvas
    bool UseGlyphPlacement = false;
    TDVBiDiMode DefBiDiMode = TDVBiDiMode::dvbdUnspecified;
    platform::TColor SelColor = platform::clHighlight;
    platform::TColor SelTextColor = platform::clHighlightText;
    platform::TColor HoverColor = platform::clNone;
};

class TCustomDVInfos;
class TDVStyle;
class TDVStyleTemplate;
class TCustomDVData;

// ---------------------------------------------------------------------------
// TCustomDVInfo: the base of every style.

class TCustomDVInfo : public platform::TPropObject {
public:
    explicit TCustomDVInfo(TCustomDVInfos* collection = nullptr);
    ~TCustomDVInfo() override;
    TCustomDVInfo(const TCustomDVInfo&) = delete;
    TCustomDVInfo& operator=(const TCustomDVInfo&) = delete;

    int32_t BaseStyleNo() const { return baseStyleNo_; }
    const std::string& StyleName() const { return styleName_; }
    bool Standard() const { return standard_; }
    int32_t StyleTemplateId() const { return styleTemplateId_; }
    // Template parts refuse these with EDocViewError.
    virtual void SetBaseStyleNo(int32_t v) { baseStyleNo_ = v; }
    virtual void SetStyleName(const std::string& v) { styleName_ = v; }
    virtual void SetStandard(bool v) { standard_ = v; }
    virtual void SetStyleTemplateId(int32_t v) { styleTemplateId_ = v; }

    TCustomDVInfos* Collection() const { return collection_; }
    int Index() const;
    // The owner as the toolkit sees it: a template part reports its template.
    virtual const void* Owner() const;

    virtual void Assign(const TCustomDVInfo& source);
    // A new style of the same class, without a collection.
    virtual std::unique_ptr<TCustomDVInfo> CreateSame() const = 0;
    // Comparisons: the base answers false or 0.
    virtual bool IsEqual(const TCustomDVInfo& value, bool ignoreReferences, bool ignoreId = false) const;
    virtual bool IsEqualWithMapping(const TCustomDVInfo& value, const TDVIntegerList& mapping) const;
    virtual int64_t SimilarityValue(const TCustomDVInfo& value) const;
    virtual void SaveToINI(TDVIniFile& ini, const std::string& section, const std::string& pattern) const;
    virtual void LoadFromINI(const TDVIniFile& ini, const std::string& section, const std::string& pattern);

    const platform::TPropClass& PropClass() const override;
    static const platform::TPropClass& Class();

protected:
    // The default name the INI reader falls back to.
    virtual const char* DefaultStyleName() const = 0;
    friend class TCustomDVInfos;
    TCustomDVInfos* collection_ = nullptr;
    int32_t baseStyleNo_ = -1;
    std::string styleName_;
    bool standard_ = true;
    int32_t styleTemplateId_ = -1;
};

// The collection of styles of one kind, owned by the style sheet.
class TCustomDVInfos {
public:
    using TFactory = std::function<std::unique_ptr<TCustomDVInfo>()>;
    // The owner's operation that names the item class.
    using TOwnerClass = TFactory (TDVStyle::*)() const;
    // Whether an item made by the owner's class belongs in this collection.
    using TFits = bool (*)(const TCustomDVInfo&);
    // The owner is asked for its item class whenever an item is made, never
    // here: while the owner is still being built, a descendant's override
    // is not reachable yet. Without an owner, fallback makes the items.
    TCustomDVInfos(TDVStyle* owner, TOwnerClass ownerClass, TFactory fallback, TFits fits);
    virtual ~TCustomDVInfos();
    TCustomDVInfos(const TCustomDVInfos&) = delete;
    TCustomDVInfos& operator=(const TCustomDVInfos&) = delete;

    TDVStyle* Owner() const { return owner_; }
    int Count() const { return static_cast<int>(items_.size()); }
    // No fallback: an index outside the collection raises EListError.
    TCustomDVInfo& Item(int index) const;
    TCustomDVInfo& AddItem();
    // Appends a copy of source, made by the collection's class.
    TCustomDVInfo& AddCopy(const TCustomDVInfo& source);
    void Delete(int index);
    void Clear();
    int IndexOf(const TCustomDVInfo* item) const;
    // Copies count and items from another collection.
    void Assign(const TCustomDVInfos& source);
    // The pixels per inch of the owner's resolution (0: not set).
    int PixelsPerInch = 0;

    // Merges a read collection into this one and fills mapping with the index
    // here for every source index. Mode 0: by equality (appending what is not
    // found); 1: to the most similar style (nothing added); 2: append all.
    // onAdded is told of every appended style. Afterwards the references of
    // appended styles are renumbered through the mapping (references outside
    // it become -1); a paragraph style's DefStyleNo goes through textMapping
    // when one is given.
    void MergeWith(TCustomDVInfos& source, int mode, const std::function<void(int)>& onAdded,
                   TDVIntegerList& mapping, const TDVIntegerList* textMapping = nullptr);

protected:
    // Mode 1 search order: candidate groups of targets, tried in order.
    virtual int FindMostSimilar(const TCustomDVInfo& value) const;
    // Renumbering of an appended style.
    virtual void RemapAppended(TCustomDVInfo& style, const TDVIntegerList& mapping,
                               const TDVIntegerList* textMapping) const;
    int BestAmong(const TCustomDVInfo& value, const std::function<bool(const TCustomDVInfo&)>& filter) const;
    TCustomDVInfo& Append(std::unique_ptr<TCustomDVInfo> item);
    // A new item of the owner's current class (the fallback without owner).
    std::unique_ptr<TCustomDVInfo> MakeItem() const;
    TDVStyle* owner_;
    TOwnerClass ownerClass_;
    TFactory fallback_;
    TFits fits_;
    std::vector<std::unique_ptr<TCustomDVInfo>> items_;
};

// ---------------------------------------------------------------------------
// Text styles.


class TCustomDVFontInfo : public TCustomDVInfo {
public:
    explicit TCustomDVFontInfo(TCustomDVInfos* collection = nullptr);

    TDVBiDiMode BiDiMode = TDVBiDiMode::dvbdUnspecified;
    bool Jump = false;
    int16_t JumpCursor = 101;
    std::string FontName = "Arial";
    int32_t Size = 10;
    platform::TColor Color = platform::clWindowText;
    platform::TColor BackColor = platform::clNone;
    platform::TColor HoverColor = platform::clNone;
    platform::TColor HoverBackColor = platform::clNone;
    platform::TColor UnderlineColor = platform::clNone;
    platform::TColor HoverUnderlineColor = platform::clNone;
    TDVUnderlineType UnderlineType = TDVUnderlineType::dvutNormal;
    uint32_t HoverEffects = 0;  // dvhe*
    platform::TFontStyles Style;
    uint32_t StyleEx = 0;       // dvfs*
    int32_t VShift = 0;
    uint8_t Charset = 1;
    uint32_t Protection = 0;    // dvpr*
    uint32_t Options = 0;       // dvteo*
    int32_t CharScale = 100;
    int32_t CharSpacing = 0;
    TDVSubSuperScriptType SubSuperScriptType = TDVSubSuperScriptType::dvsssNormal;

    std::unique_ptr<TCustomDVInfo> CreateSame() const override;
    void Assign(const TCustomDVInfo& source) override;
    // From a toolkit font: name, size, colour, style and charset only.
    void AssignFont(const platform::TFont& font);
    void AssignTo(platform::TFont& font) const;
    // ignoreReferences: leave NextStyleNo out (text styles that have it).
    bool IsEqual(const TCustomDVInfo& value, bool ignoreReferences, bool ignoreId = false) const override;
    bool IsEqualInProperties(const TCustomDVFontInfo& value, TDVFontInfoProperties ignore) const;
    void AssignValidProperties(const TCustomDVFontInfo& source, TDVFontInfoProperties props);
    int64_t SimilarityValue(const TCustomDVInfo& value) const override;
    void SaveToINI(TDVIniFile& ini, const std::string& section, const std::string& pattern) const override;
    void LoadFromINI(const TDVIniFile& ini, const std::string& section, const std::string& pattern) override;

    // RTF character formatting (control words only).
    void SaveRTF(TStream& stream, int fontIndex, const TDVColorList& colors, double twipsPerPixel,
                 uint8_t charsetOfStyle0 = 1) const;
    std::string RTFText(int fontIndex, const TDVColorList& colors, double twipsPerPixel,
                        uint8_t charsetOfStyle0 = 1) const;
    // CSS declarations relative to base (null: none), one per line unless compact.
    void SaveCSS(TStream& stream, const TCustomDVFontInfo* base, bool utf8, bool compact,
                 unsigned codePage = 0) const;
    std::string CSSText(const TCustomDVFontInfo* base, bool utf8, bool compact, unsigned codePage = 0) const;
    // The "text-decoration" of the hover state ("underline" or empty).
    std::string HoverDecorationCSS() const;
    // "border-bottom-color: #rrggbb" for the underline colour of the hover state.
    std::string HoverUnderlineColorCSS() const;
    // The CSS family list of a font name.
    static std::string CSSFontFamily(const std::string& fontName);

    // Sub/superscript font height (0 for normal text).
    int GetSubSuperHeight(TCanvas& canvas) const;
    // Selects the style into the canvas (see the sheet's ApplyStyle).
    void ApplyToCanvas(TCanvas& canvas, TDVBiDiMode defBiDiMode, bool ignoreSubSuperScript, int height,
                       bool useCollectionResolution) const;
    // Text and background colours for a draw state.
    void ApplyColor(TCanvas& canvas, uint32_t drawState, TDVColorMode colorMode, bool useColorMode,
                    platform::TColor selColor, platform::TColor selTextColor, platform::TColor hoverColor) const;
    // The default drawing of a text in this style: font and colours for the
    // state, background, the text (with advances for a justified line or
    // against a reference canvas), marks of special characters, underline.
    void DrawStyleText(const std::string& text, TCanvas& canvas, const TDVDrawTextParams& params) const;
    // Draws the text with explicit advances at (x, y); false, drawing
    // nothing, for fewer than 2 characters or a justified line that already
    // has its width. justifyWidth 0: no justification.
    bool DrawTextWithAdvances(const std::string& text, bool unicode, TCanvas& canvas, int x, int y,
                              int justifyWidth, TCanvas* refCanvas, bool useGlyphPlacement,
                              std::vector<int>* usedAdvances = nullptr) const;

    const platform::TPropClass& PropClass() const override;
    static const platform::TPropClass& Class();
    void DefineProperties(platform::TPropDefiner& definer) override;

protected:
    const char* DefaultStyleName() const override { return "Font Style"; }
    bool EqualFields(const TCustomDVFontInfo& value) const;
};

class TFontInfo : public TCustomDVFontInfo {
public:
    explicit TFontInfo(TCustomDVInfos* collection = nullptr);

    bool Unicode = false;
    int32_t NextStyleNo = -1;
    TDVFontInfoProperties ModifiedProperties = 0;

    std::unique_ptr<TCustomDVInfo> CreateSame() const override;
    void Assign(const TCustomDVInfo& source) override;
    bool IsEqual(const TCustomDVInfo& value, bool ignoreNext, bool ignoreId = false) const override;
    bool IsEqualInProperties(const TFontInfo& value, TDVFontInfoProperties ignore) const;
    bool IsEqualWithMapping(const TCustomDVInfo& value, const TDVIntegerList& mapping) const override;
    void AssignValidProperties(const TCustomDVFontInfo& source, TDVFontInfoProperties props);
    void SaveToINI(TDVIniFile& ini, const std::string& section, const std::string& pattern) const override;
    void LoadFromINI(const TDVIniFile& ini, const std::string& section, const std::string& pattern) override;

    const platform::TPropClass& PropClass() const override;
    static const platform::TPropClass& Class();
};

class TFontInfos : public TCustomDVInfos {
public:
    explicit TFontInfos(TDVStyle* owner = nullptr);
    ~TFontInfos() override;
    // The style; outside 0..Count-1 the invalid-style object (white on red).
    TFontInfo& Items(int index);
    TFontInfo& operator[](int index) { return Items(index); }
    TFontInfo& Add();
    int FindEqualStyle(int styleNo, const TFontInfo& sample, TDVFontInfoProperties props) const;
    int FindStyleWithCharset(int styleNo, uint8_t charset) const;

protected:
    int FindMostSimilar(const TCustomDVInfo& value) const override;
    void RemapAppended(TCustomDVInfo& style, const TDVIntegerList& mapping,
                       const TDVIntegerList* textMapping) const override;

private:
    std::unique_ptr<TFontInfo> invalid_;
};

// ---------------------------------------------------------------------------
// Paragraph parts.

// A record of the paragraph style: copy, comparison (whole and by the
// record's own property bits), masked copy and key=value persistence.
class TDVRecord : public platform::TPropObject {
public:
    virtual void AssignRecord(const TDVRecord& source) = 0;
    virtual bool IsEqualRecord(const TDVRecord& value) const = 0;
    // ignore: the record's own bits.
    virtual bool IsEqualEx(const TDVRecord& value, uint64_t ignore) const = 0;
    virtual void AssignValidProperties(const TDVRecord& source, uint64_t props) = 0;
    virtual void SaveToINI(TDVIniFile& ini, const std::string& section, const std::string& pattern) const = 0;
    virtual void LoadFromINI(const TDVIniFile& ini, const std::string& section, const std::string& pattern) = 0;
};

// Sides of offsets; bits Left 0, Top 1, Right 2, Bottom 3.
class TDVRect : public TDVRecord {
public:
    int32_t Left = 0, Right = 0, Top = 0, Bottom = 0;
    void SetAll(int32_t v) { Left = Right = Top = Bottom = v; }
    void InflateRect(platform::TRect& r) const;
    void InflateRectScaled(platform::TRect& r, const TDVResolutionInfo& res) const;
    void AssignToRect(platform::TRect& r) const { r = platform::TRect(Left, Top, Right, Bottom); }
    void AssignToRectIfGreater(platform::TRect& r) const;
    int64_t SimilarityValue(const TDVRect& v, int64_t weight) const;
    void AssignRecord(const TDVRecord& source) override;
    bool IsEqualRecord(const TDVRecord& value) const override;
    bool IsEqualEx(const TDVRecord& value, uint64_t ignore) const override;
    void AssignValidProperties(const TDVRecord& source, uint64_t props) override;
    void SaveToINI(TDVIniFile& ini, const std::string& section, const std::string& pattern) const override;
    void LoadFromINI(const TDVIniFile& ini, const std::string& section, const std::string& pattern) override;
    const platform::TPropClass& PropClass() const override;
};

class TDVBooleanRect : public TDVRecord {
public:
    explicit TDVBooleanRect(bool value = true) { SetAll(value); }
    bool Left = true, Right = true, Top = true, Bottom = true;
    void SetAll(bool v) { Left = Right = Top = Bottom = v; }
    void SetValues(bool left, bool top, bool right, bool bottom);
    bool IsEqualToValues(bool left, bool top, bool right, bool bottom) const;
    bool IsAllEqual(bool v) const { return Left == v && Right == v && Top == v && Bottom == v; }
    void AssignRecord(const TDVRecord& source) override;
    bool IsEqualRecord(const TDVRecord& value) const override;
    bool IsEqualEx(const TDVRecord& value, uint64_t ignore) const override;
    void AssignValidProperties(const TDVRecord& source, uint64_t props) override;
    void SaveToINI(TDVIniFile& ini, const std::string& section, const std::string& pattern) const override;
    void LoadFromINI(const TDVIniFile& ini, const std::string& section, const std::string& pattern) override;
    const platform::TPropClass& PropClass() const override;
};

// Bits: Color 0, Style 1, Width 2, InternalWidth 3, offsets 4..7, visible sides 8..11.
class TDVBorder : public TDVRecord {
public:
    int32_t Width = 1;
    int32_t InternalWidth = 1;
    platform::TColor Color = platform::clWindowText;
    TDVBorderStyle Style = TDVBorderStyle::dvbNone;
    TDVBooleanRect VisibleBorders{true};
    TDVRect BorderOffsets;

    int32_t GetTotalWidth() const;
    void Draw(const platform::TRect& rect, TCanvas& canvas) const;
    void DrawScaled(const platform::TRect& rect, TCanvas& canvas, TDVColorMode mode,
                    const TDVResolutionInfo& res) const;
    int64_t SimilarityValue(const TDVBorder& v) const;
    void AssignRecord(const TDVRecord& source) override;
    bool IsEqualRecord(const TDVRecord& value) const override;
    bool IsEqualEx(const TDVRecord& value, uint64_t ignore) const override;
    void AssignValidProperties(const TDVRecord& source, uint64_t props) override;
    void SaveToINI(TDVIniFile& ini, const std::string& section, const std::string& pattern) const override;
    void LoadFromINI(const TDVIniFile& ini, const std::string& section, const std::string& pattern) override;
    const platform::TPropClass& PropClass() const override;

private:
    void DoDraw(platform::TRect r, TCanvas& canvas, int width, int internalWidth, int onePixel,
                TDVColorMode mode) const;
};

// Bits: Color 0, offsets 1..4.
class TDVBackgroundRect : public TDVRecord {
public:
    platform::TColor Color = platform::clNone;
    TDVRect BorderOffsets;

    void InflateByOffsets(platform::TRect& r) const { BorderOffsets.InflateRect(r); }
    void InflateByOffsetsScaled(platform::TRect& r, const TDVResolutionInfo& res) const {
        BorderOffsets.InflateRectScaled(r, res);
    }
    void Draw(const platform::TRect& rect, TCanvas& canvas, TDVColorMode mode, bool printing) const;
    int64_t SimilarityValue(const TDVBackgroundRect& v) const;
    void AssignRecord(const TDVRecord& source) override;
    bool IsEqualRecord(const TDVRecord& value) const override;
    bool IsEqualEx(const TDVRecord& value, uint64_t ignore) const override;
    void AssignValidProperties(const TDVRecord& source, uint64_t props) override;
    void SaveToINI(TDVIniFile& ini, const std::string& section, const std::string& pattern) const override;
    void LoadFromINI(const TDVIniFile& ini, const std::string& section, const std::string& pattern) override;
    const platform::TPropClass& PropClass() const override;
};

class TDVTabInfos;

class TDVTabInfo : public platform::TPropObject {
public:
    explicit TDVTabInfo(TDVTabInfos* collection = nullptr) : collection_(collection) {}
    TDVTabAlign Align = TDVTabAlign::dvtaLeft;
    int32_t Position() const { return position_; }
    // A new value re-sorts the owning collection.
    void SetPosition(int32_t v);
    std::string Leader;

    void Assign(const TDVTabInfo& source);
    bool IsEqual(const TDVTabInfo& value) const;
    int64_t SimilarityValue(const TDVTabInfo& value) const;
    std::string DisplayName() const;
    void SaveToINI(TDVIniFile& ini, const std::string& section, const std::string& pattern) const;
    void LoadFromINI(const TDVIniFile& ini, const std::string& section, const std::string& pattern);
    const platform::TPropClass& PropClass() const override;

private:
    friend class TDVTabInfos;
    TDVTabInfos* collection_;
    int32_t position_ = 0;
};

// Tab stops kept in ascending Position order. Bit 0: the whole list.
class TDVTabInfos : public TDVRecord {
public:
    explicit TDVTabInfos(const void* owner = nullptr) : owner_(owner) {}
    const void* Owner() const { return owner_; }
    int Count() const { return static_cast<int>(items_.size()); }
    TDVTabInfo& Items(int index) const;
    TDVTabInfo& operator[](int index) const { return Items(index); }
    // A new stop at the end; it moves into order when its Position is set.
    TDVTabInfo& Add();
    void Delete(int index);
    void Clear() { items_.clear(); }
    void SortTabs();
    bool IsEqual(const TDVTabInfos& value) const;
    int64_t SimilarityValue(const TDVTabInfos& value) const;

    void AssignRecord(const TDVRecord& source) override;
    bool IsEqualRecord(const TDVRecord& value) const override;
    bool IsEqualEx(const TDVRecord& value, uint64_t ignore) const override;
    void AssignValidProperties(const TDVRecord& source, uint64_t props) override;
    void SaveToINI(TDVIniFile& ini, const std::string& section, const std::string& pattern) const override;
    void LoadFromINI(const TDVIniFile& ini, const std::string& section, const std::string& pattern) override;
    const platform::TPropClass& PropClass() const override;

private:
    const void* owner_;
    std::vector<std::unique_ptr<TDVTabInfo>> items_;
};

class TCustomDVParaInfo : public TCustomDVInfo {
public:
    explicit TCustomDVParaInfo(TCustomDVInfos* collection = nullptr);

    int32_t FirstIndent = 0;
    int32_t LeftIndent = 0;
    int32_t RightIndent = 0;
    int32_t SpaceBefore = 0;
    int32_t SpaceAfter = 0;
    TDVAlignment Alignment = TDVAlignment::dvaLeft;
    TDVBorder Border;
    TDVBackgroundRect Background;
    int32_t LineSpacing = 100;
    TDVLineSpacingType LineSpacingType = TDVLineSpacingType::dvlsPercent;
    uint8_t Options = 0;  // dvpao*
    TDVBiDiMode BiDiMode = TDVBiDiMode::dvbdUnspecified;
    TDVTabInfos Tabs{this};

    std::unique_ptr<TCustomDVInfo> CreateSame() const override;
    void Assign(const TCustomDVInfo& source) override;
    bool IsEqual(const TCustomDVInfo& value, bool ignoreReferences, bool ignoreId = false) const override;
    bool IsEqualInProperties(const TCustomDVParaInfo& value, TDVParaInfoProperties ignore) const;
    void AssignValidProperties(const TCustomDVParaInfo& source, TDVParaInfoProperties props);
    int64_t SimilarityValue(const TCustomDVInfo& value) const override;
    bool HasLineSpacing() const;
    void SaveToINI(TDVIniFile& ini, const std::string& section, const std::string& pattern) const override;
    void LoadFromINI(const TDVIniFile& ini, const std::string& section, const std::string& pattern) override;
    void SaveCSS(TStream& stream, const TCustomDVParaInfo* base, bool ignoreLeftIndents, bool ignoreDefaults,
                 bool multiline) const;
    std::string CSSText(const TCustomDVParaInfo* base, bool ignoreLeftIndents, bool ignoreDefaults,
                        bool multiline) const;

    const platform::TPropClass& PropClass() const override;
    static const platform::TPropClass& Class();

protected:
    const char* DefaultStyleName() const override { return "Paragraph Style"; }
};

class TParaInfo : public TCustomDVParaInfo {
public:
    explicit TParaInfo(TCustomDVInfos* collection = nullptr);

    int32_t NextParaNo = -1;
    int32_t DefStyleNo = -1;
    TDVParaInfoProperties1 ModifiedProperties1 = 0;
    TDVParaInfoProperties2 ModifiedProperties2 = 0;

    std::unique_ptr<TCustomDVInfo> CreateSame() const override;
    void Assign(const TCustomDVInfo& source) override;
    bool IsEqual(const TCustomDVInfo& value, bool ignoreReferences, bool ignoreId = false) const override;
    bool IsEqualInProperties(const TParaInfo& value, TDVParaInfoProperties ignore) const;
    bool IsEqualWithMapping(const TCustomDVInfo& value, const TDVIntegerList& mapping) const override;
    void AssignValidProperties(const TCustomDVParaInfo& source, TDVParaInfoProperties props);
    void SaveToINI(TDVIniFile& ini, const std::string& section, const std::string& pattern) const override;
    void LoadFromINI(const TDVIniFile& ini, const std::string& section, const std::string& pattern) override;

    const platform::TPropClass& PropClass() const override;
    static const platform::TPropClass& Class();
};

class TParaInfos : public TCustomDVInfos {
public:
    explicit TParaInfos(TDVStyle* owner = nullptr);
    ~TParaInfos() override;
    // The style; outside 0..Count-1 the invalid-style object (red border).
    TParaInfo& Items(int index);
    TParaInfo& operator[](int index) { return Items(index); }
    TParaInfo& Add();
    int FindEqualStyle(int paraNo, const TParaInfo& sample, TDVParaInfoProperties props) const;
    // The style names in index order.
    void AssignTo(platform::TStringList& list) const;

protected:
    void RemapAppended(TCustomDVInfo& style, const TDVIntegerList& mapping,
                       const TDVIntegerList* textMapping) const override;

private:
    std::unique_ptr<TParaInfo> invalid_;
};

// ---------------------------------------------------------------------------
// List styles.

enum class TDVListType : uint8_t {
    dvlstBullet, dvlstPicture, dvlstImageList, dvlstDecimal, dvlstLowerAlpha, dvlstUpperAlpha,
    dvlstLowerRoman, dvlstUpperRoman, dvlstImageListCounter, dvlstUnicodeBullet
};
enum class TDVMarkerAlignment : uint8_t { dvmaLeft, dvmaRight, dvmaCenter };
enum : uint32_t { dvloContinuous = 1, dvloLevelReset = 2, dvloLegalStyleNumbering = 4 };

// The font of a level's marker: "Arial", 8 points.
class TDVMarkerFont : public platform::TFont {
public:
    TDVMarkerFont() { SetSize(8); }
    bool IsDefault() const;
    bool IsEqual(const TDVMarkerFont& f) const;
};

// An image list as the levels see it: a reference they do not own.
struct TDVImageList {
    int32_t Tag = 0;
};

class TDVListInfo;
class TDVListLevelCollection;

class TDVListLevel : public platform::TPropObject {
public:
    explicit TDVListLevel(TDVListLevelCollection* collection = nullptr) : collection_(collection) {}

    TDVListType ListType = TDVListType::dvlstBullet;
    int32_t StartFrom = 1;
    TDVImageList* ImageList = nullptr;
    int32_t ImageIndex = 0;
    std::string FormatString = "\xB7";
    std::u16string FormatStringW;
    int32_t LeftIndent = 0;
    int32_t FirstIndent = 10;
    int32_t MarkerIndent = 0;
    TDVMarkerAlignment MarkerAlignment = TDVMarkerAlignment::dvmaLeft;
    uint32_t Options = dvloContinuous | dvloLevelReset;

    platform::TPicture* Picture() const { return picture_.get(); }
    // A picture with a graphic is copied; null or an empty picture frees ours.
    void SetPicture(const platform::TPicture* picture);
    // The marker font, made on first use.
    TDVMarkerFont& Font();
    const TDVMarkerFont* FontOrNull() const { return font_.get(); }
    void SetFont(const platform::TFont* font);

    bool HasNumbering() const;
    bool HasTextNumbering() const;
    bool UsesFont() const;
    bool HasPicture() const;
    int Index() const;

    void Assign(const TDVListLevel& source);
    bool IsEqual(const TDVListLevel& value) const;
    int64_t SimilarityValue(const TDVListLevel& value) const;
    std::string DisplayName() const;
    std::string GetIndentCSS() const;
    void HTMLOpenTag(TStream& stream, bool useCSS) const;
    void HTMLCloseTag(TStream& stream) const;
    void SaveToINI(TDVIniFile& ini, const std::string& section, const std::string& pattern) const;
    void LoadFromINI(const TDVIniFile& ini, const std::string& section, const std::string& pattern);

    const platform::TPropClass& PropClass() const override;
    void DefineProperties(platform::TPropDefiner& definer) override;

private:
    TDVListLevelCollection* collection_;
    std::unique_ptr<platform::TPicture> picture_;
    std::unique_ptr<TDVMarkerFont> font_;
};

class TDVListLevelCollection {
public:
    explicit TDVListLevelCollection(TDVListInfo* owner = nullptr) : owner_(owner) {}
    TDVListInfo* Owner() const { return owner_; }
    int Count() const { return static_cast<int>(items_.size()); }
    TDVListLevel& Items(int index) const;
    TDVListLevel& operator[](int index) const { return Items(index); }
    TDVListLevel& Add();
    void Clear() { items_.clear(); }
    int IndexOf(const TDVListLevel* level) const;
    void Assign(const TDVListLevelCollection& source);
    bool IsEqual(const TDVListLevelCollection& value) const;

private:
    TDVListInfo* owner_;
    std::vector<std::unique_ptr<TDVListLevel>> items_;
};

class TDVListInfos;

class TDVListInfo : public TCustomDVInfo {
public:
    explicit TDVListInfo(TCustomDVInfos* collection = nullptr);

    TDVListLevelCollection Levels{this};
    bool OneLevelPreview = false;
    // The identifier, made (1 .. 2147483646) on first use.
    int32_t GetListID() const;
    void SetListID(int32_t id) { listID_ = id; }

    std::unique_ptr<TCustomDVInfo> CreateSame() const override;
    void Assign(const TCustomDVInfo& source) override;
    bool IsEqual(const TCustomDVInfo& value, bool ignoreReferences, bool ignoreId = false) const override;
    // As IsEqual with references ignored and the identifiers compared.
    bool IsEqualWithMapping(const TCustomDVInfo& value, const TDVIntegerList& mapping) const override;
    int64_t SimilarityValue(const TCustomDVInfo& value) const override;
    bool HasNumbering() const;
    bool HasTextNumbering() const;
    void SaveToINI(TDVIniFile& ini, const std::string& section, const std::string& pattern) const override;
    void LoadFromINI(const TDVIniFile& ini, const std::string& section, const std::string& pattern) override;
    TDVListInfos* ListInfos() const;

    const platform::TPropClass& PropClass() const override;
    static const platform::TPropClass& Class();
    void DefineProperties(platform::TPropDefiner& definer) override;

protected:
    const char* DefaultStyleName() const override { return "List Style"; }

private:
    mutable int32_t listID_ = 0;
};

// Asks the reading document for the image list of a tag.
using TDVImageListRequest = std::function<TDVImageList*(int32_t tag)>;

class TDVListInfos : public TCustomDVInfos {
public:
    explicit TDVListInfos(TDVStyle* owner = nullptr);
    TDVListInfo& Items(int index) const { return static_cast<TDVListInfo&>(Item(index)); }
    TDVListInfo& operator[](int index) const { return Items(index); }
    TDVListInfo& Add();
    void RemoveImageList(const TDVImageList* imageList);

    // Set by the DVF reader and writer for one operation.
    TDVImageListRequest ReadingDocument;
    bool CopyListIDs = false;
};

// ---------------------------------------------------------------------------
// Style templates.

class TDVStyleTemplateCollection;

// The text, paragraph or list record of a style template: its template is
// its owner, and the properties that only a style of the sheet has (base
// style, name, standard, template id) cannot be set on it.
template <class Base>
class TDVSTInfo : public Base {
public:
    explicit TDVSTInfo(TDVStyleTemplate* owner) : owner_(owner) {}
    const void* Owner() const override { return owner_; }
    void SetBaseStyleNo(int32_t) override { NotValidHere(); }
    void SetStyleName(const std::string&) override { NotValidHere(); }
    void SetStandard(bool) override { NotValidHere(); }
    void SetStyleTemplateId(int32_t) override { NotValidHere(); }
    std::unique_ptr<TCustomDVInfo> CreateSame() const override { return std::make_unique<TDVSTInfo>(owner_); }

private:
    [[noreturn]] static void NotValidHere() { throw EDocViewError(dverr::PropertyNotValidHere); }

    TDVStyleTemplate* owner_;
};

extern template class TDVSTInfo<TCustomDVFontInfo>;
extern template class TDVSTInfo<TCustomDVParaInfo>;
extern template class TDVSTInfo<TDVListInfo>;
using TDVSTFontInfo = TDVSTInfo<TCustomDVFontInfo>;
using TDVSTParaInfo = TDVSTInfo<TCustomDVParaInfo>;
using TDVSTListInfo = TDVSTInfo<TDVListInfo>;

class TDVStyleTemplate : public platform::TPropObject {
public:
    explicit TDVStyleTemplate(TDVStyleTemplateCollection* collection = nullptr);
    ~TDVStyleTemplate() override;

    TDVSTFontInfo TextStyle{this};
    TDVSTParaInfo ParaStyle{this};
    TDVSTListInfo ListStyle{this};
    TDVFontInfoProperties ValidTextProperties = 0;
    TDVParaInfoProperties1 ValidParaProperties1 = 0;
    TDVParaInfoProperties2 ValidParaProperties2 = 0;
    TDVParaInfoProperties ValidParaProperties() const {
        return ParaPropsFromParts(ValidParaProperties1, ValidParaProperties2);
    }

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name);
    // Made on first read (1 .. 2147483646, unique in the collection).
    int32_t Id() const;
    int32_t ParentId() const { return parentId_; }
    // Raises EDocViewError "Circular references are not allowed" (and stays
    // without a parent) when the parent chain would reach this template.
    void SetParentId(int32_t id);
    TDVStyleTemplate* Parent() const { return parent_; }
    const std::vector<TDVStyleTemplate*>& Children() const { return children_; }
    TDVStyleTemplateCollection* Collection() const { return collection_; }
    int Index() const;

    void Assign(const TDVStyleTemplate& source);
    void AssignTo(TCustomDVInfo& dest) const;
    TDVFontInfoProperties ApplyToTextStyle(TCustomDVFontInfo& textStyle, const TCustomDVParaInfo* paraStyle,
                                           bool reset) const;
    TDVParaInfoProperties ApplyToParaStyle(TCustomDVParaInfo& paraStyle, bool reset) const;

    const platform::TPropClass& PropClass() const override;
    void DefineProperties(platform::TPropDefiner& definer) override;

private:
    friend class TDVStyleTemplateCollection;
    TDVFontInfoProperties ApplyTextChain(TCustomDVFontInfo& dest, TDVFontInfoProperties mask) const;
    TDVParaInfoProperties ApplyParaChain(TCustomDVParaInfo& dest, TDVParaInfoProperties mask) const;
    bool ChainReaches(const TDVStyleTemplate* start) const;
    void LeaveParent();
    void LinkParent(bool raise);
    bool Loading() const;

    TDVStyleTemplateCollection* collection_;
    std::string name_;
    mutable int32_t id_ = 0;
    int32_t parentId_ = -1;
    TDVStyleTemplate* parent_ = nullptr;
    std::vector<TDVStyleTemplate*> children_;
};

class TDVStyleTemplateCollection {
public:
    explicit TDVStyleTemplateCollection(TDVStyle* owner = nullptr);
    ~TDVStyleTemplateCollection();
    TDVStyleTemplateCollection(const TDVStyleTemplateCollection&) = delete;
    TDVStyleTemplateCollection& operator=(const TDVStyleTemplateCollection&) = delete;

    TDVStyle* Owner() const { return owner_; }
    int Count() const { return static_cast<int>(items_.size()); }
    TDVStyleTemplate& Items(int index) const;
    TDVStyleTemplate& operator[](int index) const { return Items(index); }
    TDVStyleTemplate& Add();
    void Delete(int index);
    void Clear();
    int IndexOf(const TDVStyleTemplate* t) const;
    int FindById(int32_t id) const;
    int FindByName(const std::string& name) const;
    void Assign(const TDVStyleTemplateCollection& source) { AssignStyleTemplates(source, false); }
    void AssignStyleTemplates(const TDVStyleTemplateCollection& source, bool copyIds);
    void ResetTextStyle(TCustomDVFontInfo& textStyle, const TCustomDVParaInfo* paraStyle) const;
    void ResetParaStyle(TCustomDVParaInfo& paraStyle) const;
    void MakeUniqueName(TDVStyleTemplate& t);
    void UpdateParentReferences();
    TDVStyleTemplate* NormalStyleTemplate() const { return normal_; }

    std::string DefStyleName = "Style %d";
    // True while the sheet reads its stream: no names, no parent links.
    bool Loading() const;

private:
    friend class TDVStyleTemplate;
    TDVStyle* owner_;
    std::vector<std::unique_ptr<TDVStyleTemplate>> items_;
    int32_t nameCounter_ = 0;
    TDVStyleTemplate* normal_ = nullptr;
    bool loading_ = false;
    friend class TDVStyle;
};

// ---------------------------------------------------------------------------
// The style sheet.

enum class TDVSelectionMode : uint8_t { dvsmChar, dvsmWord, dvsmParagraph };
enum class TDVSelectionStyle : uint8_t { dvssItems, dvssLines };
enum class TDVFieldHighlightType : uint8_t { dvfhNever, dvfhCurrent, dvfhAlways };
enum class TDVSeqType : uint8_t { dvseqDecimal, dvseqLowerAlpha, dvseqUpperAlpha, dvseqLowerRoman, dvseqUpperRoman };
enum class TDVPageBreakType : uint8_t { dvpbSoftPageBreak, dvpbPageBreak };
enum : uint32_t {
    dvcssInherit = 1, dvcssNoDefaultAlign = 2, dvcssNoBodyStyle = 4, dvcssUTF8 = 8, dvcssSkipTextStyle0 = 16
};

struct TDVTabStop {
    int32_t Position = 0;
    TDVTabAlign Align = TDVTabAlign::dvtaLeft;
    std::string Leader;
};

// The resolution record of FindNextTabStop: screen and device resolutions
// and the left margin (device pixels).
struct TDVTabResolution {
    TDVResolutionInfo Res;
    int32_t LeftMargin = 0;
};

class TDVStyle : public platform::TPropObject {
public:
    TDVStyle();
    ~TDVStyle() override;
    TDVStyle(const TDVStyle&) = delete;
    TDVStyle& operator=(const TDVStyle&) = delete;

    TFontInfos& TextStyles() { return *textStyles_; }
    TParaInfos& ParaStyles() { return *paraStyles_; }
    TDVListInfos& ListStyles() { return *listStyles_; }
    TDVStyleTemplateCollection& StyleTemplates() { return *styleTemplates_; }
    const TFontInfos& TextStyles() const { return *textStyles_; }
    const TParaInfos& ParaStyles() const { return *paraStyles_; }
    const TDVListInfos& ListStyles() const { return *listStyles_; }
    const TDVStyleTemplateCollection& StyleTemplates() const { return *styleTemplates_; }
    void SetTextStyles(const TFontInfos& v) { textStyles_->Assign(v); }
    void SetParaStyles(const TParaInfos& v) { paraStyles_->Assign(v); }
    void SetListStyles(const TDVListInfos& v) { listStyles_->Assign(v); }
    void SetStyleTemplates(const TDVStyleTemplateCollection& v) { styleTemplates_->Assign(v); }

    int32_t SpacesInTab = 0;
    int32_t DefTabWidth = 48;
    int16_t JumpCursor = 101;
    int16_t LineSelectCursor = 106;
    bool FullRedraw = false;
    bool UseSound = true;
    platform::TColor Color = platform::clWindow;
    platform::TColor HoverColor = platform::clNone;
    platform::TColor CurrentItemColor = platform::clNone;
    platform::TColor SelColor = platform::clHighlight;
    platform::TColor SelTextColor = platform::clHighlightText;
    platform::TColor InactiveSelColor = platform::clHighlight;
    platform::TColor InactiveSelTextColor = platform::clHighlightText;
    platform::TColor CheckpointColor = 0x008000;
    platform::TColor CheckpointEvColor = 0x00FF00;
    platform::TColor PageBreakColor = platform::clBtnShadow;
    platform::TColor SoftPageBreakColor = platform::clBtnFace;
    platform::TColor LiveSpellingColor = 0x0000FF;
    TDVSelectionMode SelectionMode = TDVSelectionMode::dvsmWord;
    TDVSelectionStyle SelectionStyle = TDVSelectionStyle::dvssItems;
    platform::TColor FieldHighlightColor = platform::clBtnFace;
    TDVFieldHighlightType FieldHighlightType = TDVFieldHighlightType::dvfhCurrent;
    TDVSeqType FootnoteNumbering = TDVSeqType::dvseqDecimal;
    TDVSeqType EndnoteNumbering = TDVSeqType::dvseqLowerRoman;
    bool FootnotePageReset = true;
    int32_t DefUnicodeStyle = -1;
    uint32_t DefCodePage = 0;
    // The drawing context: the item and the document being drawn, set by the
    // painter around a paragraph background and a text so that the events
    // can ask about them (-1 and null otherwise).
    int32_t DrawingItemNo = -1;
    TCustomDVData* DrawingData = nullptr;

    // The picture shown for pictures that cannot be drawn, made on first read.
    platform::TPicture& InvalidPicture();
    void SetInvalidPicture(const platform::TPicture* picture);

    // Events: each gets the arguments of its operation and a DoDefault flag.
    std::function<void(TDVStyle&, TCanvas&, int styleNo, bool& doDefault)> OnApplyStyle;
    std::function<void(TDVStyle&, TCanvas&, int styleNo, uint32_t drawState, bool& doDefault)> OnApplyStyleColor;
    std::function<void(TDVStyle&, const std::string& text, TCanvas&, int styleNo, const platform::TRect&,
                       uint32_t drawState, bool& doDefault)> OnDrawStyleText;
    std::function<void(TDVStyle&, int styleNo, bool& sensitive)> OnStyleHoverSensitive;
    std::function<void(TDVStyle&, TCanvas&, int styleNo, const platform::TRect&, uint32_t drawState,
                       bool& doDefault)> OnDrawTextBack;
    std::function<void(TDVStyle&, TCanvas&, int x, int y, int itemNo, int xShift, bool raiseEvent,
                       bool& doDefault)> OnDrawCheckpoint;
    std::function<void(TDVStyle&, TCanvas&, int y, int xShift, TDVPageBreakType, bool& doDefault)> OnDrawPageBreak;
    std::function<void(TDVStyle&, TCanvas&, int paraNo, const platform::TRect&, bool& doDefault)> OnDrawParaBack;

    // The item classes of the collections. The collections ask whenever they
    // make an item or their invalid-style object, so a descendant's classes
    // are used from the descendant's own constructor on. The default styles are
    // made while the base is being built, from the base classes: a descendant
    // that wants its own classes for them calls ResetTextStyles and
    // ResetParaStyles in its constructor.
    virtual std::function<std::unique_ptr<TCustomDVInfo>()> GetTextStyleClass() const;
    virtual std::function<std::unique_ptr<TCustomDVInfo>()> GetParaStyleClass() const;
    virtual std::function<std::unique_ptr<TCustomDVInfo>()> GetListStyleClass() const;

    void ResetTextStyles();
    void ResetParaStyles();
    // After streaming in: relinks every template to its parent.
    void Loaded();
    // Called when an image list goes away.
    void ImageListRemoved(const TDVImageList* imageList) { listStyles_->RemoveImageList(imageList); }
    bool IsLoading() const { return loading_; }
    void SetLoading(bool v) { loading_ = v; }

    void ApplyStyle(TCanvas& canvas, int styleNo, bool ignoreSubSuperScript, int height, bool useOwnerResolution,
                    TDVBiDiMode defBiDiMode);
    void ApplyStyleColor(TCanvas& canvas, int styleNo, uint32_t drawState, bool printing, TDVColorMode colorMode);
    // The sheet's selection and hover colours are filled into params.
    void DrawStyleText(const std::string& text, TCanvas& canvas, int styleNo, TDVDrawTextParams params);
    bool StyleHoverSensitive(int styleNo);
    platform::TColor GetHoverColor(int styleNo);
    void DrawTextBack(TCanvas& canvas, int styleNo, const platform::TRect& r, uint32_t drawState);
    void DrawCheckpoint(TCanvas& canvas, int x, int y, int width, int itemNo, int xShift, bool raiseEvent);
    void DrawPageBreak(TCanvas& canvas, int y, int xShift, TDVPageBreakType type, int clientWidth);
    void DrawParaBack(TCanvas& canvas, int paraNo, const platform::TRect& r, TDVColorMode colorMode, bool printing);

    TDVTabStop FindNextTabStop(int paraNo, int x, int boundA, int boundB, const TDVBiDiMode* biDiOverride,
                               const TDVTabResolution& res);
    void SaveCSSToStream(TStream& stream, uint32_t options);
    std::string CSSText(uint32_t options);

    // Property streaming of the whole sheet (read with ReadPropStream, then Loaded).
    const platform::TPropClass& PropClass() const override;
    static const platform::TPropClass& Class();
    // Reads the sheet from a property stream: loading state around the read,
    // then Loaded. False with a reason on a malformed stream.
    bool LoadFromStream(TStream& stream, std::string* error = nullptr);
    void SaveToStream(TStream& stream);

private:
    std::unique_ptr<TFontInfos> textStyles_;
    std::unique_ptr<TParaInfos> paraStyles_;
    std::unique_ptr<TDVListInfos> listStyles_;
    std::unique_ptr<TDVStyleTemplateCollection> styleTemplates_;
    std::unique_ptr<platform::TPicture> invalidPicture_;
    bool loading_ = false;
};

}  // namespace richtext
