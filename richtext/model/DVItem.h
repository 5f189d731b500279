// Document items: the base of every item of a document, the item-type
// registry that creates items by style number, duplication, style
// bookkeeping, extra properties, and the concrete kinds that carry no picture
// or control: text, break, tab, bullet and hotspot.
//
// Items call their document through TDVDocumentHooks; the document data
// derives from it and routes the calls (nested documents ask the top or the
// outermost one). Every hook answers a neutral value here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/gfx/Graphics.h"
#include "platform/gfx/ImgList.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/Controls.h"
#include "richtext/model/DLines.h"
#include "richtext/model/DVClasses.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVWordPaint.h"

namespace platform {
class TDocControl;
}

namespace richtext {

using platform::TCanvas;
using platform::TColor;
using platform::TStream;

class TDVStyle;
class TCustomDVItemInfo;
class TDVMarkerItemInfo;
class TDVSeqItemInfo;
class TCustomDVInfos;

// ---------------------------------------------------------------------------
// Style-number codes of the built-in kinds.

inline constexpr int32_t dvsBreak = -1;
inline constexpr int32_t dvsPicture = -3;
inline constexpr int32_t dvsHotspot = -4;
inline constexpr int32_t dvsComponent = -5;
inline constexpr int32_t dvsBullet = -6;
inline constexpr int32_t dvsHotPicture = -10;
inline constexpr int32_t dvsListMarker = -11;
inline constexpr int32_t dvsTab = -12;
inline constexpr int32_t dvsTable = -60;
// A text item of this style number uses its paragraph's default text style.
inline constexpr int32_t dvsDefStyle = 0x7FFFFFFF;

// Item options (ItemOptions).
enum : uint8_t {
    dvioSameAsPrev = 1, dvioPageBreakBefore = 2, dvioBR = 4, dvioUnicodeText = 8, dvioTableOwn = 64
};
// Only these are stored in DVF.
inline constexpr uint8_t kDVItemOptionsStored = 0x0F;
// Item state (ItemState).
enum : uint8_t { dvisSpellChecked = 1 };

// Draw states handed to Paint by the layout.
enum : uint32_t {
    dvidsSelected = 1, dvidsCurrent = 2, dvidsHover = 4, dvidsControlFocused = 64,
    dvidsPrinting = 128, dvidsPreviewCorrection = 256, dvidsShowSpecialCharacters = 512
};

// DVF options (bit order of the document's DVFOptions).
enum : uint16_t {
    dvfoSavePicturesBody = 1 << 0, dvfoSaveControlsBody = 1 << 1, dvfoIgnoreUnknownPicFmt = 1 << 2,
    dvfoIgnoreUnknownCtrls = 1 << 3, dvfoConvUnknownStylesToZero = 1 << 4, dvfoConvLargeImageIdxToZero = 1 << 5,
    dvfoSaveBinary = 1 << 6, dvfoUseStyleNames = 1 << 7, dvfoSaveBack = 1 << 8, dvfoLoadBack = 1 << 9,
    dvfoSaveTextStyles = 1 << 10, dvfoSaveParaStyles = 1 << 11, dvfoSaveLayout = 1 << 12,
    dvfoLoadLayout = 1 << 13, dvfoSaveDocProperties = 1 << 14, dvfoLoadDocProperties = 1 << 15
};
// DVF load flags: warnings gathered while reading.
enum : uint8_t { dvflImageIndexOutOfRange = 1 << 3 };

// RTF options (bit order of the document's RTFOptions).
enum : uint32_t {
    dvrtfSaveStyleSheet = 1 << 0, dvrtfDuplicateUnicode = 1 << 1, dvrtfSaveEMFAsWMF = 1 << 2,
    dvrtfSaveJpegAsJpeg = 1 << 3, dvrtfSaveBitmapDefault = 1 << 4, dvrtfSaveEMFDefault = 1 << 5,
    dvrtfSavePicturesBinary = 1 << 6, dvrtfPNGInsteadOfBitmap = 1 << 7, dvrtfSaveDocParameters = 1 << 8,
    dvrtfSaveHeaderFooter = 1 << 9
};

// HTML save options read by items.
enum : uint16_t {
    dvsoHtmlJpeg = 1 << 0, dvsoHtmlImgBorder0 = 1 << 5, dvsoHtmlImgSize = 1 << 6, dvsoHtmlCSS = 1 << 7,
    dvsoHtmlXHTML = kHtmlOptXHTML, dvsoHtmlUTF8 = kHtmlOptUTF8
};

enum class TDVItemAction { dviaInserting, dviaInserted, dviaTextModifying, dviaRemoving, dviaMovingToUndoList };

// ---------------------------------------------------------------------------
// Tags: an integer or a string, owned by the item or checkpoint and copied by
// its own kind (an empty string stands for no tag).

class TDVTag {
public:
    TDVTag() = default;
    static TDVTag FromInt(int32_t value) {
        TDVTag t;
        t.int_ = value;
        return t;
    }
    static TDVTag FromString(std::string text) {
        TDVTag t;
        t.isString_ = true;
        t.str_ = std::move(text);
        return t;
    }
    bool IsString() const { return isString_; }
    bool IsEmpty() const { return isString_ ? str_.empty() : int_ == 0; }
    // 0 for a string tag.
    int32_t AsInteger() const { return isString_ ? 0 : int_; }
    // Empty for an integer tag.
    const std::string& AsString() const { return str_; }
    bool operator==(const TDVTag&) const = default;

private:
    bool isString_ = false;
    int32_t int_ = 0;
    std::string str_;
};

// ---------------------------------------------------------------------------
// Checkpoint: a named position before an item. The document keeps the
// checkpoints of its items in a doubly linked list (Next, Prev).

class TDVCPInfo {
public:
    std::string Name;
    TDVCPInfo* Next = nullptr;
    TDVCPInfo* Prev = nullptr;
    bool RaiseEvent = false;
    bool Persistent = false;
    TCustomDVItemInfo* ItemInfo = nullptr;
    int32_t ItemNo = -1;
    TDVTag Tag;

    // Name, the two flags and the tag; links and item stay.
    void Assign(const TDVCPInfo& source);
    std::unique_ptr<TDVCPInfo> MakeCopy() const;
};

// ---------------------------------------------------------------------------
// Style bookkeeping: which styles items use, then by how much their numbers
// move once the unused ones are removed.

struct TDVUsedStyles {
    bool Prepared = false;
    TDVIntegerList TextStyles;
    TDVIntegerList ParaStyles;
    TDVIntegerList ListStyles;
    bool CleanTextStyles = false;
    bool CleanParaStyles = false;
    bool CleanListStyles = false;

    // Once: one entry per style, 0 for the kinds being cleaned, 1 for the
    // others; the default Unicode style (cleared when not a valid index) and
    // every Standard style of a cleaned kind count as used.
    void Prepare(TDVStyle& style);
    // Turns the marks of one list into shifts: each entry becomes the number
    // of unused styles before it plus 1.
    static void MarksToShifts(TDVIntegerList& list);
    // A reference marked as used (nothing outside the list).
    static void Mark(int32_t value, TDVIntegerList& marks);
    // A reference renumbered through shifts (nothing outside the list).
    static void Renumber(int32_t& value, const TDVIntegerList& shifts);
    // Whether the style value named went, after shifts were applied to a
    // collection that now holds remainingCount styles.
    static bool WasRemoved(int32_t value, const TDVIntegerList& shifts, int remainingCount);
};

// ---------------------------------------------------------------------------
// Image list images saved beside an HTML file, shared by one write.

struct TDVHTMLImageCacheEntry {
    const platform::TCustomImageList* ImageList = nullptr;
    int32_t ImageIndex = -1;
    const platform::TGraphic* Graphic = nullptr;
    TColor BackColor = platform::clNone;
    std::string Location;
};
using TDVHTMLImageCache = std::vector<TDVHTMLImageCacheEntry>;

// What the HTML writer hands to items.
struct TDVHTMLSaveInfo {
    std::string Path;          // the HTML file's path
    std::string ImagesPrefix;  // prefix of saved image names
    int ImageCounter = 0;
    uint16_t SaveOptions = 0;  // dvsoHtml*
    bool CSS = false;
    TColor BackColor = platform::clWhite;  // fills the background of saved images
    TDVHTMLImageCache* ImageCache = nullptr;
};

// The fonts of an RTF document being written.
struct TDVRTFFontTableItem {
    std::string FontName;
    uint8_t Charset = 0;
};
class TDVRTFFontTable {
public:
    // The first entry with the name (ignoring ASCII case) and the charset; -1 if none.
    int IndexOf(std::string_view fontName, uint8_t charset) const;
    // That entry, or a new one appended.
    int Add(std::string_view fontName, uint8_t charset);
    int Count() const { return static_cast<int>(items_.size()); }
    const TDVRTFFontTableItem& Items(int index) const;
    void Clear() { items_.clear(); }

private:
    std::vector<TDVRTFFontTableItem> items_;
};

class TDVListLevel;

// The save context of one RTF document: made by the outermost write and
// handed to every nested one (cells, notes, header, footer) and to the items,
// so that one file has one set of tables.
struct TDVRTFSaveInfo {
    TDVColorList* ColorTable = nullptr;
    double TwipsPerPixel = 15.0;
    int Level = 0;             // table nesting
    uint32_t RTFOptions = 0;   // dvrtf*
    // Set by a table for the body of one cell, taken by that body alone:
    // the cell's last paragraph is closed by the "\cell" that follows, not
    // by a "\par" (which other readers take for one more, empty paragraph).
    bool ClosedByCell = false;

    TDVRTFFontTable FontTable;
    // For each text style, its font's index in FontTable.
    TDVIntegerList StyleFonts;
    // The identifiers chosen for each list style, all distinct in one file.
    TDVIntegerList ListIDs;
    TDVIntegerList ListTemplateIDs;
    // Per list style: how many "\ls" numbers it uses (1 plus one per
    // numbering restart), and the first of them.
    TDVIntegerList ListOverrideCounts;
    TDVIntegerList ListOverrideBase;
    // The restarts in document order, each with its own "\ls" number.
    struct TListRestart {
        const TCustomDVItemInfo* Marker = nullptr;
        int32_t ListNo = 0;
        int32_t Level = 0;      // bounded to the list's levels and to 8
        int32_t StartFrom = 1;
        int32_t OverrideNo = 0;
    };
    std::vector<TListRestart> ListRestarts;

    // Running state of the body (-1 / nullptr: none yet).
    int32_t CurTextStyle = -1;
    int32_t CurParaNo = -1;
    const TDVListLevel* CurListLevel = nullptr;
    bool CurListLevelSet = false;
    int CheckpointCount = 0;

    // Restart marker -> its "\ls" number, filled once the restarts are numbered.
    std::unordered_map<const TCustomDVItemInfo*, int32_t> RestartOverrideNo;

    // A marker that restarts numbering asks for an override of its own.
    void AddListRestart(const TCustomDVItemInfo* marker, int32_t listNo, int32_t level, int32_t startFrom);
    // The "\ls" number a marker of listNo writes: its own restart's, else the
    // list's first; -1 when the tables hold no such list.
    int32_t ListOverrideNo(const TCustomDVItemInfo* marker, int32_t listNo) const;
};

// What happens to the control of a control item, and the formats the
// application may write such a control in.
enum class TDVControlAction { dvcaAfterDVFLoad, dvcaMoveToUndoList, dvcaMoveFromUndoList, dvcaBeforeDVFSave,
                              dvcaAfterDVFSave };
enum class TDVSaveFormat { dvsfText, dvsfHTML, dvsfRTF, dvsfDVF };

// ---------------------------------------------------------------------------
// The document as its items see it. The document data derives from this and
// gives the routing; a nested document answers with its root's values.

class TDVDocumentHooks {
public:
    virtual ~TDVDocumentHooks() = default;

    // Settings.
    virtual TDVStyle* GetDVStyle() { return nullptr; }
    // The number a printed note's document shows for its note when notes are
    // numbered per page (0: the note's own number).
    virtual int32_t GetPrintedNoteNumber() { return 0; }
    virtual bool TagsArePChars() { return false; }
    virtual bool ShowItemHints() { return false; }
    virtual uint16_t GetDVFOptions() { return 0; }
    virtual uint8_t GetDVFLoadFlags() { return 0; }
    virtual void SetDVFLoadFlags(uint8_t) {}
    // The document's state flags (dvst...): a control item marks the outermost
    // document as loading while its control's image is read.
    virtual uint16_t GetStateFlags() { return 0; }
    virtual void SetStateFlags(uint16_t) {}
    // The word delimiters of the control (default: a space, .;,:(){}"/\<>!?[],
    // the curly quotes, -+*=, no-break space and the low double quote; 8-bit
    // text passes its bytes, so the 1252 codes of the quotes count too).
    virtual bool IsDelimiter(char16_t ch);

    // The ways up; a root answers itself.
    virtual TDVDocumentHooks* GetTopData() { return this; }
    virtual TDVDocumentHooks* GetOutermostData() { return this; }

    // The item's text as stored in the item list.
    virtual std::string GetItemTextR(int /*itemNo*/) { return {}; }
    virtual void DoItemAction(TDVItemAction, TCustomDVItemInfo*, std::string& /*text*/) {}
    // The hint of an item under the pointer (the item's own by default).
    virtual std::string DoItemHint(TDVDocumentHooks* /*data*/, int /*itemNo*/, const std::string& hint) {
        return hint;
    }

    // The control that shows the document (the view the controls of its
    // items live in); none for a document nobody shows.
    virtual void* GetControl() { return nullptr; }
    // Whether pictures of the document animate.
    virtual bool GetAnimationMode() { return false; }

    // Control items: the application hears of what happens to the item's
    // control, and may write the control as text, RTF or HTML (true when it
    // did).
    virtual void NotifyControlAction(TDVControlAction, int /*itemNo*/, TCustomDVItemInfo* /*item*/) {}
    virtual bool DoSaveComponentToFile(platform::TDocControl* /*control*/, TDVSaveFormat, std::string& /*text*/) {
        return false;
    }

    // List markers: an inserted or restored marker enters the document's
    // marker list, a removed one leaves it.
    virtual void RegisterMarker(int /*itemNo*/, TDVMarkerItemInfo* /*marker*/) {}
    virtual void UnregisterMarker(TDVMarkerItemInfo* /*marker*/) {}
    // While a DVF stream is read: the collection style names of kind (1
    // text, 2 paragraph, 4 list styles) are looked up in, so that a name
    // gives the number the stream itself uses; nullptr: the sheet's.
    virtual const TCustomDVInfos* GetDVFNameStyles(int /*kind*/) { return nullptr; }
    // Sequence items likewise enter and leave the document's sequence list.
    virtual void RegisterSeqItem(int /*itemNo*/, TDVSeqItemInfo* /*item*/) {}
    virtual void UnregisterSeqItem(TDVSeqItemInfo* /*item*/) {}

    // Laid-out documents.
    virtual bool IsFormattedData() { return false; }
    virtual int32_t GetFirstJumpNo() { return 0; }
    virtual void DoJump(int32_t /*jumpNo*/) {}
    virtual void ShowHintText(const std::string& /*hint*/) {}

    // The editor's style conversion of a text style number; a nested
    // document asks the outermost one, which returns its input.
    virtual int32_t DoStyleConversion(int32_t styleNo, int32_t paraNo, int32_t request);

    // Image lists and saved images.
    virtual platform::TCustomImageList* DoDVFImageListNeeded(int32_t /*tag*/) { return nullptr; }
    // While a DVF record is read without its picture or control: the
    // application gives the picture or control of that name (nullptr: none).
    virtual std::unique_ptr<platform::TGraphic> DoDVFPictureNeeded(const std::string& name, const TDVTag& tag);
    virtual std::unique_ptr<platform::TDocControl> DoDVFControlNeeded(const std::string& name, const TDVTag& tag);
    // Lets the application save an item's image itself: location gets the
    // place, doDefault false stops the default saving.
    virtual void DoHTMLSaveImage(int /*itemNo*/, const TDVHTMLSaveInfo&, std::string& /*location*/,
                                 bool& /*doDefault*/) {}
    // Saves a graphic beside an HTML file and answers the file name ("": none).
    virtual std::string SaveImageForHTML(const platform::TGraphic& /*graphic*/, TColor /*backColor*/,
                                         TDVHTMLSaveInfo& /*info*/) {
        return {};
    }
};

// ---------------------------------------------------------------------------
// Item classes: the registry and duplication create items by class.

using TDVItemFactory = std::function<std::unique_ptr<TCustomDVItemInfo>(TDVDocumentHooks*)>;

struct TDVItemClass {
    const char* Name;
    TDVItemFactory Create;
};

// The class object of T, made on first use.
template <class T>
const TDVItemClass& DVItemClassOf(const char* name) {
    static const TDVItemClass cls{name, [](TDVDocumentHooks* data) -> std::unique_ptr<TCustomDVItemInfo> {
                                      return std::make_unique<T>(data);
                                  }};
    return cls;
}

#define DV_ITEM_CLASS(T)                                                                        \
    static const TDVItemClass& Class() { return DVItemClassOf<T>(#T); }                         \
    const TDVItemClass& ItemClass() const override { return Class(); }

// The kinds of style operation on an editor's selection: a fixed paragraph
// or text style, a conversion by the application's handler, a style template.
enum : int {
    dvsopParaStyle = 0, dvsopTextStyle = 1, dvsopParaConversion = 2, dvsopTextConversion = 3,
    dvsopParaTemplate = 4, dvsopTextTemplate = 5
};

// ---------------------------------------------------------------------------
// The item base.

class TCustomDVItemInfo {
public:
    explicit TCustomDVItemInfo(TDVDocumentHooks* data = nullptr);
    virtual ~TCustomDVItemInfo();
    TCustomDVItemInfo(const TCustomDVItemInfo&) = delete;
    TCustomDVItemInfo& operator=(const TCustomDVItemInfo&) = delete;

    static const TDVItemClass& Class() { return DVItemClassOf<TCustomDVItemInfo>("TCustomDVItemInfo"); }
    virtual const TDVItemClass& ItemClass() const { return Class(); }

    int32_t StyleNo = 0;
    int32_t ParaNo = 0;
    uint8_t ItemOptions = 0;
    uint8_t ItemState = 0;
    std::unique_ptr<TDVWordPainterList> WordPainters;
    std::unique_ptr<TDVCPInfo> Checkpoint;
    int32_t JumpID = 0;
    TDVTag Tag;
    int32_t DrawItemNo = -1;
    std::string Hint;

    // --- Virtual operations ---
    virtual int32_t GetAssociatedTextStyleNo() const { return -1; }
    virtual void SetAssociatedTextStyleNo(int32_t) {}
    // The smallest width the item needs (device pixels when r is given). The
    // canvas may be null unless MinWidthMeasures says the item measures on it.
    virtual int GetMinWidth(const TDVResolutionInfo* r, TCanvas* canvas, TDVDocumentHooks* data);
    virtual bool MinWidthMeasures() const { return false; }
    virtual const platform::TGraphic* GetGraphic() const { return nullptr; }
    // Codes: 0 the item fills a whole line; see the kinds for the others.
    virtual bool GetBoolProperty(int code) const;
    virtual bool GetStyledBoolProperty(int code, TDVStyle& style) const;
    virtual void PaintFullWidth(int /*left*/, int /*right*/, int /*top*/, TCanvas&, uint32_t /*state*/, TDVStyle&,
                                const platform::TRect& /*clip*/, const TDVDrawLineInfo* /*drawItem*/) {}
    virtual void Paint(int /*x*/, int /*y*/, TCanvas&, uint32_t /*state*/, TDVStyle&,
                       const TDVDrawLineInfo* /*drawItem*/) {}
    virtual bool PrintToBitmap(platform::TBitmap& /*bitmap*/, bool /*preview*/, TDVDocumentHooks* /*data*/,
                               const TDVDrawLineInfo* /*drawItem*/, int /*part*/, TDVColorMode /*colorMode*/) {
        return false;
    }
    // Draws the item on a printer canvas; x..x2 is the room of a full-line item.
    virtual void Print(TCanvas& /*canvas*/, int /*x*/, int /*y*/, int /*x2*/, bool /*preview*/,
                       bool /*correction*/, const TDVResolutionInfo& /*r*/, TDVStyle& /*style*/,
                       const TDVDrawLineInfo* /*drawItem*/, TDVColorMode /*colorMode*/,
                       TDVDocumentHooks* /*data*/) {}
    virtual int GetImageWidth(TDVStyle&) const { return 0; }
    virtual int GetImageHeight(TDVStyle&) const { return 0; }
    virtual int GetHSpacing() const { return 0; }
    virtual int GetVSpacing() const { return 0; }
    virtual std::unique_ptr<TDVDrawLineInfo> CreatePrintingDrawItem(TDVDocumentHooks* data,
                                                                    const TDVResolutionInfo& r);
    virtual void Inserting(TDVDocumentHooks* data, std::string& text, bool safe);
    virtual void Inserted(TDVDocumentHooks* data, int itemNo);
    // Base: descent 0, height 1 (items that size themselves to the font or
    // the document override it).
    virtual void AdjustToDocWidth(TCanvas& canvas, TDVStyle& style, int docWidth, const TDVResolutionInfo* r,
                                  TDVDrawLineInfo* printDrawItem, bool force, bool printing, int& descent,
                                  int& height);
    virtual void PaintBackground(TCanvas&, const platform::TRect&) {}

    // --- Output, copying and notifications ---
    virtual std::string GetDVFHeaderTail(TDVDocumentHooks* data) const;
    virtual bool ReadDVFHeaderTail(std::string_view rest, TDVDocumentHooks* data);
    virtual int GetDVFExtraPropertyCount() const;
    virtual void SaveDVFExtraProperties(TStream& stream) const;
    // One name=value line after the header; the base parses an extra property.
    virtual bool ReadDVFLine(std::string_view line, TDVDocumentHooks* data, int lineIndex, int lineCount);
    // The item's DVF record: the header, then its lines. The paragraph field
    // is paraNo, or -1 for an item that continues its paragraph unless
    // forceContinue; text is the item's text (the name of non-text items).
    // The base writes the header with the item's tail and its extra
    // properties as lines.
    virtual void WriteDVFRecord(TStream& stream, TDVDocumentHooks* data, int itemNo, int32_t paraNo,
                                const std::string& text, bool forceContinue) const;
    // The save type of the record being read, told before its tail.
    virtual void BeginDVFRead(int /*saveType*/) {}
    // The line of the item's record that holds its name (its text in the
    // item list); -1: none.
    virtual int GetDVFNameLine() const { return -1; }
    virtual void CopyItemFields(const TCustomDVItemInfo& source);
    virtual void UpdateAnimator(TCustomDVItemInfo* /*source*/, TDVDocumentHooks* /*data*/) {}
    virtual bool OwnsControl(const void* /*control*/) const { return false; }
    virtual void WriteHTML(TStream& /*stream*/, TDVDocumentHooks* /*data*/, int /*itemNo*/,
                           const std::string& /*text*/, TDVHTMLSaveInfo& /*info*/) {}
    // text: 8-bit, or UTF-16 bytes when unicode.
    virtual void GetPlainText(std::string& text, TDVDocumentHooks* data, int itemNo, int lineWidthChars,
                              bool unicode) const;
    virtual void UpdatePaletteInfo() {}
    virtual void WriteRTF(TStream& /*stream*/, TDVDocumentHooks* /*data*/, int /*itemNo*/,
                          const std::string& /*text*/, TDVRTFSaveInfo& /*info*/) {}
    // Adds what the item's RTF needs to the tables being collected (colours,
    // list restarts). Items that hold documents need not walk them: the
    // writer walks every nested document itself.
    virtual void FillRTFTables(TDVRTFSaveInfo& /*info*/, TDVDocumentHooks* /*data*/) {}
    virtual void MovingToUndoList(int itemNo, TDVDocumentHooks* data);
    virtual void MovingFromUndoList(int /*itemNo*/, TDVDocumentHooks* /*data*/) {}
    // The mouse over the item: x and y relative to the item's draw item;
    // true when the item handled it (a move: the item set the cursor).
    // The move asks the outermost document for the hint and shows it (with
    // dvoShowItemHints).
    virtual bool MouseMove(platform::TShiftState shift, int x, int y, int itemNo, TDVDocumentHooks* data);
    virtual bool MouseDown(platform::TMouseButton /*button*/, platform::TShiftState /*shift*/, int /*x*/, int /*y*/,
                           int /*itemNo*/, TDVDocumentHooks* /*data*/) {
        return false;
    }
    virtual bool MouseUp(platform::TMouseButton /*button*/, platform::TShiftState /*shift*/, int /*x*/, int /*y*/,
                         int /*itemNo*/, TDVDocumentHooks* /*data*/) {
        return false;
    }
    // The document that gave the item the mouse forgot it (its layout went):
    // no further events come; whatever the item started with them ends.
    virtual void MouseCaptureLost() {}
    virtual void ApplyStyleConversion(TDVDocumentHooks* data, int32_t request);
    // A style change of an editor's selection that reaches an item holding
    // documents of its own (a table's cells): the operation kind (one of
    // dvsop*) and its value; onlySelected: the item holds a partial selection
    // (its selected cells), else it is selected as a whole. Whether anything
    // changed. Items without documents of their own ignore it.
    virtual bool ApplyStyleOperation(TDVDocumentHooks* /*data*/, int /*itemNo*/, int /*kind*/, int32_t /*value*/,
                                     bool /*onlySelected*/) {
        return false;
    }
    virtual int16_t GetHypertextCursor(TDVStyle& style) const;
    virtual void FocusItemControl() {}
    virtual void FireJump(TDVDocumentHooks* /*data*/) {}
    virtual void MarkUsedStyles(TDVUsedStyles& used);
    virtual void RenumberStyles(TDVUsedStyles& used);
    virtual void ClearSoftPageBreaks() {}
    virtual void PrepareAnimation(TDVDocumentHooks* /*data*/) {}

    // Extra properties by number; true when the item has the property.
    virtual bool WriteIntAttribute(int number, int32_t value);
    virtual bool ReadIntAttribute(int number, int32_t& value) const;
    virtual bool WriteStrAttribute(int number, const std::string& text);
    virtual bool ReadStrAttribute(int number, std::string& text) const;
    virtual bool WriteCustomAttribute(const std::string& name, const std::string& value);

    // Hooks of items that hold documents (tables); neutral here.
    virtual void ContentChanging() {}
    virtual void BeforePropertyChange() {}
    virtual void AfterPropertyChange() {}
    virtual void ClearInnerSelection() {}
    virtual bool TakeFocus(bool /*forward*/) { return false; }
    virtual void ClearInnerFocus() {}
    virtual bool MoveFocus(bool /*forward*/) { return false; }
    // The in-place editor over a part of the item is being closed by the
    // control holding it (viewGoing: that control is being destroyed).
    virtual void InplaceEditorClosing(bool /*viewGoing*/) {}
    // The caret of the editor holding the item reaches it by Up (down false)
    // or Down at x (relative to the item's left): true when the item took
    // the caret itself (a table opens the editor of the cell there).
    virtual bool EnterVertically(bool /*down*/, int /*x*/) { return false; }
    virtual int BuildJumps(int /*left*/, int /*top*/, int jumpNo) { return jumpNo; }
    virtual int GetSoftPageBreakDY(int /*part*/) const { return 0; }
    virtual void SubDataSelected(TDVDocumentHooks* /*subData*/) {}
    virtual TDVDocumentHooks* GetSubDataAt(int /*x*/, int /*y*/) { return nullptr; }
    // The first or next nested document; position is the enumeration state.
    virtual TDVDocumentHooks* GetSubData(void*& position, int /*code*/) {
        position = nullptr;
        return nullptr;
    }
    // The nested documents held before sub, the nearest first: visit is
    // called with each until it answers true, and then true is answered.
    // Nothing is visited when sub is not one of them. This walks them from
    // the first; an item holding many finds sub's place directly.
    virtual bool VisitSubDataBefore(const TDVDocumentHooks* sub, const std::function<bool(TDVDocumentHooks*)>& visit);
    virtual bool WriteDVFSelectedCells(TStream& /*stream*/, TDVDocumentHooks* /*data*/, int /*paraNo*/) {
        return false;
    }

    // --- Paragraph flags ---
    bool GetContinuesPara() const { return (ItemOptions & dvioSameAsPrev) != 0; }
    bool GetPageBreakBefore() const { return (ItemOptions & dvioPageBreakBefore) != 0; }
    bool GetLineBreakBefore() const { return (ItemOptions & dvioBR) != 0; }
    bool StartsParagraph() const { return (ItemOptions & (dvioSameAsPrev | dvioBR)) == 0; }
    void SetContinuesPara(bool value);
    void SetPageBreakBefore(bool value);
    void SetLineBreakBefore(bool value);

    // The text style number with the paragraph default resolved.
    int32_t ResolveStyleNo(TDVStyle& style) const;

    // --- Word painters ---
    void AddMisspelling(int32_t start, int32_t length);
    bool IsMisspelled(int32_t offset) const;
    bool GetMisspelling(int32_t offset, int32_t& start, int32_t& length) const;
    void ClearLiveSpellingResult();
    void ClearWordPaintersFrom(int32_t offset);
    // After one character was inserted at offset (ch is that character); true
    // when the item's spelling must be checked again.
    bool AdjustWordPaintersOnInsert(int32_t offset, char16_t ch, char16_t charBefore, TDVDocumentHooks* data);
    // After count characters were deleted at offset.
    bool AdjustWordPaintersOnDelete(int32_t offset, int32_t count);

protected:
    void FreeWordPaintersIfEmpty();
};

// ---------------------------------------------------------------------------
// Registry.

using TDVItemClassRef = const TDVItemClass*;

// styleNo must be -13 or below (the built-in codes and -2 .. -9 are refused);
// registering a code again with the same class changes nothing, with another
// class raises. EDocViewError with dverr::ItemTypeRegistered.
void RegisterItemType(int32_t styleNo, const TDVItemClass& cls);
// Empties the registry (the unit's end; tests).
void ClearItemTypeRegistry();
// The classes of the built-in codes -3, -5, -10 and -11 (picture, control,
// hot picture, list marker), whose units set them when they start; nullptr
// clears. Other codes raise EDocViewError.
void SetBuiltInItemClass(int32_t styleNo, const TDVItemClass* cls);
// The class created for text style numbers (0 or more); replaceable.
const TDVItemClass& GetTextItemClass();
void SetTextItemClass(const TDVItemClass& cls);
// A new item of the kind of styleNo with StyleNo set, or nullptr.
std::unique_ptr<TCustomDVItemInfo> CreateItemByStyleNo(int32_t styleNo, TDVDocumentHooks* data);
// A new item of the source's class with its fields, tag (by its own kind) and,
// when asked, a copy of its checkpoint.
std::unique_ptr<TCustomDVItemInfo> DuplicateItem(const TCustomDVItemInfo& source, TDVDocumentHooks* data,
                                                 bool copyCheckpoint);

// ---------------------------------------------------------------------------
// Extra properties.

// Integer properties 1..14 and string properties 1..3; nullptr outside.
const char* DVExtraIntPropertyName(int number);
const char* DVExtraStrPropertyName(int number);
// "name=value": an integer or string property name (case-sensitive) writes
// the attribute by number, any other name the custom attribute; a line
// without "=" is ignored.
void ParseExtraProperty(TCustomDVItemInfo& item, std::string_view line);
void WriteDVFExtraIntProperty(TStream& stream, int number, int32_t value);
void WriteDVFExtraStrProperty(TStream& stream, int number, const std::string& text);
// The common header of an item record: "StyleNo lineCount paragraph options
// saveType tag tail" (options: the four stored bits; paragraph as described
// at WriteDVFRecord).
// The collection a style name of kind read by an item is looked up in
// (GetDVFNameStyles, else the sheet's); nullptr without either.
const TCustomDVInfos* DVFNameStylesOf(TDVDocumentHooks* data, int kind);
void WriteDVFItemHeader(TStream& stream, TDVDocumentHooks* data, const TCustomDVItemInfo& item, int lineCount,
                        int32_t paraNo, int saveType, bool forceContinue);

// ---------------------------------------------------------------------------
// Kinds.

class TDVTextItemInfo : public TCustomDVItemInfo {
public:
    using TCustomDVItemInfo::TCustomDVItemInfo;
    DV_ITEM_CLASS(TDVTextItemInfo)

    bool GetStyledBoolProperty(int code, TDVStyle& style) const override;
    // A double-quoted hint, inner quotes doubled; nothing left: no hint.
    bool ReadDVFHeaderTail(std::string_view rest, TDVDocumentHooks* data) override;
    void MarkUsedStyles(TDVUsedStyles& used) override;
    void RenumberStyles(TDVUsedStyles& used) override;
    void FireJump(TDVDocumentHooks* data) override;
};

class TDVNonTextItemInfo : public TCustomDVItemInfo {
public:
    using TCustomDVItemInfo::TCustomDVItemInfo;
    DV_ITEM_CLASS(TDVNonTextItemInfo)

    bool Unremovable = false;

    virtual int GetHeight(TDVStyle&) const { return 0; }
    virtual int GetWidth(TDVStyle&) const { return 0; }
    virtual int GetBorderExtra() const { return 0; }
    virtual void MoveTo(int /*x*/, int /*y*/, bool /*redraw*/) {}

    int GetDVFExtraPropertyCount() const override;
    void SaveDVFExtraProperties(TStream& stream) const override;
    void CopyItemFields(const TCustomDVItemInfo& source) override;
    bool WriteIntAttribute(int number, int32_t value) override;
    bool ReadIntAttribute(int number, int32_t& value) const override;
};

class TDVFullLineItemInfo : public TDVNonTextItemInfo {
public:
    using TDVNonTextItemInfo::TDVNonTextItemInfo;
    DV_ITEM_CLASS(TDVFullLineItemInfo)
    bool GetBoolProperty(int code) const override;
};

class TDVRectItemInfo : public TDVNonTextItemInfo {
public:
    explicit TDVRectItemInfo(TDVDocumentHooks* data = nullptr);
    DV_ITEM_CLASS(TDVRectItemInfo)

    int32_t MinHeightOnPage = 0;
    uint8_t VAlign = 0;  // 0 baseline, 1 middle, 2 absolute top, 3 absolute bottom, 4 absolute middle
    int32_t VShift = 0;
    bool VShiftAbs = false;
    int32_t Spacing = 1;

    int GetHSpacing() const override { return Spacing; }
    int GetVSpacing() const override { return Spacing; }
    int GetDVFExtraPropertyCount() const override;
    void SaveDVFExtraProperties(TStream& stream) const override;
    void CopyItemFields(const TCustomDVItemInfo& source) override;
    bool WriteIntAttribute(int number, int32_t value) override;
    bool ReadIntAttribute(int number, int32_t& value) const override;
    // CSS "vertical-align : Npx" for a shifted baseline item ("" otherwise).
    std::string GetVShiftCSS(TDVStyle& style) const;
};

class TDVBreakItemInfo : public TDVFullLineItemInfo {
public:
    using TDVFullLineItemInfo::TDVFullLineItemInfo;
    DV_ITEM_CLASS(TDVBreakItemInfo)

    uint8_t LineWidth = 1;
    uint8_t Style = 0;  // 0 solid, 1 rectangle, 2 3-D, 3 dotted, 4 dashed
    TColor Color = platform::clNone;

    bool GetStyledBoolProperty(int code, TDVStyle& style) const override;
    void CopyItemFields(const TCustomDVItemInfo& source) override;
    void PaintFullWidth(int left, int right, int top, TCanvas& canvas, uint32_t state, TDVStyle& style,
                        const platform::TRect& clip, const TDVDrawLineInfo* drawItem) override;
    void Print(TCanvas& canvas, int x, int y, int x2, bool preview, bool correction, const TDVResolutionInfo& r,
               TDVStyle& style, const TDVDrawLineInfo* drawItem, TDVColorMode colorMode,
               TDVDocumentHooks* data) override;
    void FillRTFTables(TDVRTFSaveInfo& info, TDVDocumentHooks* data) override;
    std::string GetDVFHeaderTail(TDVDocumentHooks* data) const override;
    bool ReadDVFHeaderTail(std::string_view rest, TDVDocumentHooks* data) override;
    void WriteRTF(TStream& stream, TDVDocumentHooks* data, int itemNo, const std::string& text,
                  TDVRTFSaveInfo& info) override;
    void WriteHTML(TStream& stream, TDVDocumentHooks* data, int itemNo, const std::string& text,
                   TDVHTMLSaveInfo& info) override;
    void GetPlainText(std::string& text, TDVDocumentHooks* data, int itemNo, int lineWidthChars,
                      bool unicode) const override;
};

class TDVTabItemInfo : public TDVRectItemInfo {
public:
    using TDVRectItemInfo::TDVRectItemInfo;
    DV_ITEM_CLASS(TDVTabItemInfo)

    int32_t TextStyleNo = 0;
    // The leader of the stop the tab reached when its document laid out its
    // own items (the window's layout; a printed copy never writes it): what
    // the tab exports. Painting and printing draw the leader their own layout
    // kept with the tab's piece (TDVTabDrawLineInfo).
    std::string Leader;

    int32_t GetAssociatedTextStyleNo() const override { return TextStyleNo; }
    void SetAssociatedTextStyleNo(int32_t styleNo) override { TextStyleNo = styleNo; }
    bool GetBoolProperty(int code) const override;
    bool GetStyledBoolProperty(int code, TDVStyle& style) const override;
    void CopyItemFields(const TCustomDVItemInfo& source) override;
    // Selects the text style: descent as the baseline offset, the font height as the height.
    void AdjustToDocWidth(TCanvas& canvas, TDVStyle& style, int docWidth, const TDVResolutionInfo* r,
                          TDVDrawLineInfo* printDrawItem, bool force, bool printing, int& descent,
                          int& height) override;
    void ApplyStyleConversion(TDVDocumentHooks* data, int32_t request) override;
    void MarkUsedStyles(TDVUsedStyles& used) override;
    void RenumberStyles(TDVUsedStyles& used) override;
    std::string GetDVFHeaderTail(TDVDocumentHooks* data) const override;
    bool ReadDVFHeaderTail(std::string_view rest, TDVDocumentHooks* data) override;
    void WriteRTF(TStream& stream, TDVDocumentHooks* data, int itemNo, const std::string& text,
                  TDVRTFSaveInfo& info) override;
    void WriteHTML(TStream& stream, TDVDocumentHooks* data, int itemNo, const std::string& text,
                   TDVHTMLSaveInfo& info) override;
    void GetPlainText(std::string& text, TDVDocumentHooks* data, int itemNo, int lineWidthChars,
                      bool unicode) const override;
    void Paint(int x, int y, TCanvas& canvas, uint32_t state, TDVStyle& style,
               const TDVDrawLineInfo* drawItem) override;
    void Print(TCanvas& canvas, int x, int y, int x2, bool preview, bool correction, const TDVResolutionInfo& r,
               TDVStyle& style, const TDVDrawLineInfo* drawItem, TDVColorMode colorMode,
               TDVDocumentHooks* data) override;

    // TextStyleNo with the paragraph default resolved.
    int32_t ResolvedTextStyleNo(TDVStyle& style) const;

private:
    void DrawTab(TCanvas& canvas, const platform::TRect& r, const std::string& leader, uint32_t state,
                 TDVStyle& style, bool printing, TDVColorMode colorMode);
};

class TDVBulletItemInfo : public TDVRectItemInfo {
public:
    using TDVRectItemInfo::TDVRectItemInfo;
    DV_ITEM_CLASS(TDVBulletItemInfo)

    platform::TCustomImageList* ImageList = nullptr;  // not owned
    int32_t ImageIndex = 0;
    bool NoHTMLImageSize = false;
    std::string Alt;

    virtual int32_t GetImageIndex(bool hot) const { (void)hot; return ImageIndex; }

    int GetImageWidth(TDVStyle&) const override;
    int GetImageHeight(TDVStyle&) const override;
    int GetWidth(TDVStyle& style) const override;
    int GetHeight(TDVStyle& style) const override;
    int GetMinWidth(const TDVResolutionInfo* r, TCanvas* canvas, TDVDocumentHooks* data) override;
    bool GetBoolProperty(int code) const override;
    bool GetStyledBoolProperty(int code, TDVStyle& style) const override;
    void CopyItemFields(const TCustomDVItemInfo& source) override;
    bool WriteIntAttribute(int number, int32_t value) override;
    bool ReadIntAttribute(int number, int32_t& value) const override;
    bool WriteStrAttribute(int number, const std::string& text) override;
    bool ReadStrAttribute(int number, std::string& text) const override;
    int GetDVFExtraPropertyCount() const override;
    void SaveDVFExtraProperties(TStream& stream) const override;
    std::string GetDVFHeaderTail(TDVDocumentHooks* data) const override;
    bool ReadDVFHeaderTail(std::string_view rest, TDVDocumentHooks* data) override;
    // Line 0 is the item's name; the others are extra properties.
    bool ReadDVFLine(std::string_view line, TDVDocumentHooks* data, int lineIndex, int lineCount) override;
    void WriteDVFRecord(TStream& stream, TDVDocumentHooks* data, int itemNo, int32_t paraNo,
                        const std::string& text, bool forceContinue) const override;
    int GetDVFNameLine() const override { return 0; }
    void Paint(int x, int y, TCanvas& canvas, uint32_t state, TDVStyle& style,
               const TDVDrawLineInfo* drawItem) override;
    bool PrintToBitmap(platform::TBitmap& bitmap, bool preview, TDVDocumentHooks* data,
                       const TDVDrawLineInfo* drawItem, int part, TDVColorMode colorMode) override;
    void WriteRTF(TStream& stream, TDVDocumentHooks* data, int itemNo, const std::string& text,
                  TDVRTFSaveInfo& info) override;
    void WriteHTML(TStream& stream, TDVDocumentHooks* data, int itemNo, const std::string& text,
                   TDVHTMLSaveInfo& info) override;

protected:
    // Reads "tag index" from the tail and checks the index; the rest of the
    // tail is left in rest.
    bool ReadBulletTail(std::string_view& rest, TDVDocumentHooks* data);
    // An index the list has no image for: sets the load flag and answers
    // whether it may become 0.
    static bool AcceptLargeIndex(TDVDocumentHooks* data);
};

class TDVHotspotItemInfo : public TDVBulletItemInfo {
public:
    using TDVBulletItemInfo::TDVBulletItemInfo;
    DV_ITEM_CLASS(TDVHotspotItemInfo)

    int32_t HotImageIndex = 0;

    int32_t GetImageIndex(bool hot) const override { return hot ? HotImageIndex : ImageIndex; }
    bool GetStyledBoolProperty(int code, TDVStyle& style) const override;
    void CopyItemFields(const TCustomDVItemInfo& source) override;
    std::string GetDVFHeaderTail(TDVDocumentHooks* data) const override;
    bool ReadDVFHeaderTail(std::string_view rest, TDVDocumentHooks* data) override;
    void FireJump(TDVDocumentHooks* data) override;
};

// ---------------------------------------------------------------------------
// Shared by bullets and list markers.

// "{\pict ...}" of one image of a list; nothing without a list or for an
// index outside it.
void WriteImageListImageRTF(TStream& stream, const platform::TCustomImageList* imageList, int imageIndex,
                            uint32_t rtfOptions);
// The location of an image-list image (or a graphic) saved for HTML, saved
// once per write through the document.
std::string SaveImageListImageForHTML(const platform::TCustomImageList* imageList, int imageIndex,
                                      const platform::TGraphic* graphic, TColor backColor, TDVDocumentHooks* data,
                                      TDVHTMLSaveInfo& info);
// A placeable Windows metafile (22-byte header) that draws the bitmap with
// one stretched-DIB record; its size is the bitmap's.
std::vector<uint8_t> MakeBitmapPlaceableWMF(const platform::TBitmap& bitmap);
// "&", "<", ">" and '"' as entities, for attribute values.
std::string DVHtmlEscapeAttr(std::string_view text);

}  // namespace richtext
