// A document as data: the ordered item list with its texts, the checkpoints,
// the operations that build, read, delete and merge items, and the settings
// and events a document asks of the control that shows it. Nested documents
// (cells, notes, printable copies, in-place editors) keep no settings: each
// asks its top data (settings of the same control) or its outermost data
// (events and document-wide lists); a root answers neutral values.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Graphics.h"
#include "platform/rtl/Classes.h"
#include "richtext/model/DVClasses.h"
#include "richtext/model/DVItem.h"
#include "richtext/model/DVItemList.h"

namespace richtext {

class TDVStyle;
class TDVMarkerList;
class TDVMarkerItemInfo;
class TDVSeqList;
class TDVSeqItemInfo;
class TDVDocParameters;
class TDVRTFReaderProperties;
class TDVListLevel;
enum class TDVBiDiMode : uint8_t;
class TCustomDVInfo;

// What a hyperlink was read from: RTF, or a URL dropped on an editor.
enum class TDVLoadFormat : uint8_t { dvlfRTF, dvlfURL = 4 };

namespace dverr {
inline constexpr const char* TagsTypesMismatch = "Can't assign DocView to DocView - tags types mismatch";
inline constexpr const char* UnicodeOperation = "Can't perform Unicode operation";
inline constexpr const char* ComparePositions = "Error when comparing positions in the document";
}  // namespace dverr

// Options of the control (a set of 28 bits). The model reads the first two;
// the layout's own bits (8 to 12) stand beside its formatted data; the rest
// belong to the view and the editor.
using TDVOptions = uint32_t;
inline constexpr TDVOptions dvoTagsArePChars = 1u << 0;
inline constexpr TDVOptions dvoShowItemHints = 1u << 1;
inline constexpr TDVOptions dvoAllowSelection = 1u << 2;
inline constexpr TDVOptions dvoSingleClick = 1u << 3;
inline constexpr TDVOptions dvoDblClickSelectsWord = 1u << 4;
inline constexpr TDVOptions dvoRClickDeselects = 1u << 5;
inline constexpr TDVOptions dvoDisallowDrag = 1u << 6;
inline constexpr TDVOptions dvoFormatInvalidate = 1u << 7;
// bits 8 to 12: the layout's (special characters, client text width, scroll
// to end, page breaks, checkpoints)
inline constexpr TDVOptions dvoAutoCopyText = 1u << 13;
inline constexpr TDVOptions dvoAutoCopyUnicodeText = 1u << 14;
inline constexpr TDVOptions dvoAutoCopyDVF = 1u << 15;
inline constexpr TDVOptions dvoAutoCopyImage = 1u << 16;
inline constexpr TDVOptions dvoAutoCopyRTF = 1u << 17;
inline constexpr TDVOptions dvoFastFormatting = 1u << 18;
inline constexpr TDVOptions dvoCtrlJumps = 1u << 19;
inline constexpr TDVOptions dvoWantTabs = 1u << 20;
inline constexpr TDVOptions dvoDoNotWantReturns = 1u << 21;
inline constexpr TDVOptions dvoDoNotWantShiftReturns = 1u << 22;
inline constexpr TDVOptions dvoHideReadOnlyCaret = 1u << 23;
inline constexpr TDVOptions dvoNoCaretHighlightJumps = 1u << 24;
inline constexpr TDVOptions dvoNoImageResize = 1u << 25;
inline constexpr TDVOptions dvoAutoSwitchLang = 1u << 26;
inline constexpr TDVOptions dvoClearTagOnStyleApp = 1u << 27;

// Flags of the data itself.
enum : uint8_t {
    dvdfClearing = 1, dvdfReadingDVFBlock = 2, dvdfStartsMidParagraph = 4, dvdfEndsMidParagraph = 8,
    dvdfItemsHandedOver = 16
};

// RTF output: the places where the application may add RTF code of its own,
// and those of an HTML page.
enum class TDVRTFSaveArea { dv_rtfs_TextStyle, dv_rtfs_ParaStyle, dv_rtfs_CellProps, dv_rtfs_RowProps, dv_rtfs_Doc };
enum class TDVHTMLSaveArea { dv_thms_Head, dv_thms_BodyAttribute, dv_thms_Body, dv_thms_End };

// The selection as start and end positions (item, caret offset).
struct TDVSelectionRange {
    int StartItemNo = -1, StartOffs = 0, EndItemNo = -1, EndOffs = 0;
    TCustomDVItemInfo* TableItem = nullptr;
};

// Layout record saved with a document.
struct TDVLayoutInfo {
    bool Loaded = false;
    int32_t LeftMargin = 0, RightMargin = 0, TopMargin = 0, BottomMargin = 0;
    int32_t MinTextWidth = 0, MaxTextWidth = 0;
    uint8_t BiDiMode = 0;
    int32_t EndsMidParagraph = 0, StartsMidParagraph = 0;
    int32_t StartMarkerListNo = -1, StartMarkerLevel = 0;
};

// Read modes of the style sections of DVF (the paragraph mode also governs
// list styles).
enum : int { dvf_sIgnore = 0, dvf_sInsertMap = 1, dvf_sInsertMerge = 2 };
// DVF load flags set by the document reader (the items set others).
enum : uint8_t {
    dvflUnknownPicFmt = 1, dvflUnknownCtrl = 2, dvflStyleOutOfRange = 4, dvflConvertedToUnicode = 16,
    dvflConvertedFromUnicode = 32, dvflStyleSectionError = 128
};
// The document-wide state bit of a document that is the main document of its
// control (style sections are written only from such a document).
inline constexpr uint16_t dvstMainDocument = 0x0100;
// The outermost document's state bit while a control reads its component
// image from DVF.
inline constexpr uint16_t dvstLoading = 0x2000;
// What DVF writes: the whole document, the selection, or a page.
enum : int { dvfsWhole = 0, dvfsSelection = 1, dvfsPage = 2 };
// The deepest nesting of documents inside documents a DVF read accepts.
inline constexpr int kDVFMaxNestingLevel = 128;

// The maps from stored to sheet style numbers built while a DVF stream is
// inserted (an empty list: no map).
struct TDVFStyleMaps {
    std::vector<int> Text, Para, List;
    // Where style names read by items are looked up (see GetDVFNameStyles).
    const TCustomDVInfos* NameText = nullptr;
    const TCustomDVInfos* NamePara = nullptr;
    const TCustomDVInfos* NameList = nullptr;
    // How deep the document being read lies inside the stream's outermost one.
    int Depth = 0;
    // The collections references are checked against (nullptr: the sheet's).
    const TCustomDVInfos* EffText = nullptr;
    const TCustomDVInfos* EffPara = nullptr;
    const TCustomDVInfos* EffList = nullptr;
};


// Plain text and HTML output
class TDVBackground;

// Options of the HTML writers. Bits 0, 5, 6, 12 and 15 belong to the items'
// own HTML (dvsoHtml*) and are handed on to them with the whole set.
using THTMLWriteOptions = uint16_t;
enum : uint16_t {
    dvhtmlOnlyHead = 1 << 1,              // the document start up to the body tag
    dvhtmlOnlyBody = 1 << 2,              // the body contents
    dvhtmlOnlyEnd = 1 << 3,               // the end of the document
    dvhtmlSkipDefaultTextStyle = 1 << 4,  // text style 0 gets no markup of its own
    dvhtmlStyleAttributes = 1 << 7,
    dvhtmlCheckpointNames = 1 << 8,
    dvhtmlListsAsParagraphs = 1 << 9,
    dvhtmlInlineCSS = 1 << 10,            // no style sheet: style attributes in place
    dvhtmlNoDefaultStyles = 1 << 11,      // style 0 as classes, not as body defaults
    dvhtmlXHTML = 1 << 13,
    dvhtmlUTF8 = 1 << 14
};

// Engine-wide switches of the writers (all off unless the host sets them):
// "p" rather than "div" for paragraphs of classic HTML, "div" rather than
// "p" in CSS HTML, a form feed rather than a line end at page breaks of
// plain text.
extern bool HTMLParagraphAsP;
extern bool CSSHTMLParagraphAsDiv;
extern bool TextPageBreakFormFeed;

class TCustomDVData;
// The documents an item holds (a note's, a table's cells), in order,
// without except; at most kMaxSubDocumentsPerItem of them. The bound is the
// largest grid a table may hold, so every cell of a table is walked; an item
// answering more documents is cut short here.
inline constexpr int kMaxSubDocumentsPerItem = 1 << 18;
std::vector<TCustomDVData*> SubDocumentsOf(TCustomDVItemInfo* item, const TCustomDVData* except = nullptr);
// Called for every item of a document and its sub-documents; cont false stops.
using TDVEnumItemsProc =
    std::function<void(TCustomDVData* data, int itemNo, bool& cont, int& userValue1, void* userValue2)>;

// Replaces every occurrence of oldText in text; the search resumes after the
// inserted text, so newText may contain oldText. An empty oldText changes nothing.
void ReplaceAllStr(std::string& text, std::string_view oldText, std::string_view newText);

class TCustomDVData : public TDVDocumentHooks {
public:
    TCustomDVData();
    ~TCustomDVData() override;
    TCustomDVData(const TCustomDVData&) = delete;
    TCustomDVData& operator=(const TCustomDVData&) = delete;

    bool NewItemsStartParagraphs = true;
    uint8_t Flags = 0;
    int32_t StartMarkerListNo = -1;
    int32_t StartMarkerLevel = -1;

    // --- Building (ParaNo -1 continues the last paragraph) ---
    void AddItem(const std::string& text, std::unique_ptr<TCustomDVItemInfo> item);
    void AddItemAsIs(const std::string& text, std::unique_ptr<TCustomDVItemInfo> item);
    void AddTextItemRaw(const std::string& text, int32_t styleNo, const TDVTag& tag, int32_t paraNo);
    void AddTextItem(const std::string& text, int32_t styleNo, const TDVTag& tag, int32_t paraNo);
    void AddTextItemRawA(const std::string& text, int32_t styleNo, const TDVTag& tag, int32_t paraNo);
    void AddTextItemA(const std::string& text, int32_t styleNo, const TDVTag& tag, int32_t paraNo);
    void AddStyledText(const std::string& text, int32_t styleNo, int32_t paraNo);
    void AddMultilineText(const std::string& text, int32_t styleNo, int32_t firstParaNo, int32_t otherParaNo,
                          const TDVTag& tag = {});
    void AddMultilineTextA(const std::string& text, int32_t styleNo, int32_t firstParaNo, int32_t otherParaNo,
                           const TDVTag& tag = {});
    // The item owns the graphic.
    void AddPicture(const std::string& name, std::unique_ptr<platform::TGraphic> graphic, int32_t paraNo,
                    uint8_t vAlign, const TDVTag& tag = {});
    // The pending checkpoint for the next item added; its number.
    int AddCheckpoint(const std::string& name, bool raiseEvent, const TDVTag& tag);
    void TakeItemsFrom(TCustomDVData* source);

    // --- Reading (an index outside the items raises ItemIndexOutOfBounds) ---
    int ItemListCount() const { return static_cast<int>(items_->size()); }
    TCustomDVItemInfo* GetItem(int itemNo) const;
    int IndexOfItem(const TCustomDVItemInfo* item) const;
    int32_t ItemStyleNo(int itemNo) const;
    int32_t ResolveStyleNo(int32_t styleNo, int32_t paraNo) const;
    int32_t ItemParaNo(int itemNo) const { return GetItem(itemNo)->ParaNo; }
    const TDVTag& ItemTagValue(int itemNo) const { return GetItem(itemNo)->Tag; }
    uint8_t GetItemOptions(int itemNo) const { return GetItem(itemNo)->ItemOptions; }
    TDVCPInfo* ItemCheckpoint(int itemNo) const { return GetItem(itemNo)->Checkpoint.get(); }
    const std::string& GetItemRawText(int itemNo) const;
    void SetItemRawText(int itemNo, std::string text);
    std::string ItemTextAnsi(int itemNo) const;
    int ItemLength(int itemNo) const;
    int ItemStartOffset(int itemNo) const;
    int ItemEndOffset(int itemNo) const;
    bool StartsNewLine(int itemNo) const;
    bool StartsParagraph(int itemNo) const;
    bool GetPageBreakBefore(int itemNo) const;
    void SetPageBreakBefore(int itemNo, bool value);
    int GetFirstParaItem(int itemNo) const;
    int GetFirstLineItem(int itemNo) const;
    void ExpandToParagraphs(int& first, int& last) const;
    void ExpandToLines(int& first, int& last) const;
    void ClampItemNo(int& itemNo) const;
    int FindControlItemNo(const void* control) const;
    // Raises WrongItemInfo unless item itemNo is a T (or derived from it).
    template <class T>
    T* CheckItemClass(int itemNo) const {
        T* item = dynamic_cast<T*>(GetItem(itemNo));
        if (item == nullptr) throw EDocViewError(dverr::WrongItemInfo);
        return item;
    }
    unsigned GetStyleCodePage(int32_t styleNo);
    bool ReadItemIntAttribute(int itemNo, int number, int32_t& value) const;
    bool ReadItemStrAttribute(int itemNo, int number, std::string& text) const;
    // Whether the character at pos (from 1) is one of the word delimiters.
    bool IsDelimiterAtPos(int itemNo, int pos);
    // Caret offsets: surrogate pairs and combining marks of Unicode items
    // move as one character, and so do a lead and a trail byte of an 8-bit
    // item whose style uses a double-byte code page (932, 936, 949, 950, 1361).
    int NextCharOffset(int itemNo, int offset) const;
    int PrevCharOffset(int itemNo, int offset) const;
    // The double-byte code page of an 8-bit text item; 0 for any other item.
    unsigned DoubleBytePageOf(int itemNo) const;
    // Every item, sub-documents included; false when stopped.
    bool EnumItems(const TDVEnumItemsProc& proc, int& userValue1, void* userValue2);
    // From fromItemNo on, the item that is, or holds in a sub-document, item.
    int FindItemOrOwner(const TCustomDVItemInfo* item, int fromItemNo);
    void MarkItemsStyles(TDVUsedStyles& used);
    void RenumberItemsStyles(TDVUsedStyles& used);
    // --- Used styles (CDVDataUsedStyles.cpp) ---
    // Marks in used (prepared for the style sheet) every style the items
    // use, then the styles reachable from used ones: next-style chains,
    // base styles, the paragraph styles' default text styles.
    virtual void CollectUsedStyles(TDVUsedStyles& used);
    // After unused styles went and the items were renumbered (used holds
    // the shifts): the data's own style numbers follow. Nothing here.
    virtual void RenumberOwnStyles(TDVUsedStyles& /*used*/) {}
    // Deletes from the style sheet the styles of the kinds asked for that
    // nothing uses (Standard styles and the default Unicode style stay),
    // renumbering the style sheet's own references, the items and the
    // data's own numbers. Whether any style went; nothing without a sheet.
    // The caller lays the document out again.
    bool DeleteUnusedStyles(bool textStyles, bool paraStyles, bool listStyles);
    void SyncParagraphParaNo(int itemNo);
    static void CheckUnicodeLength(const std::string& utf16Bytes);
    // Difference of the two item indexes in the first document both climb
    // to: negative, zero or positive in document order.
    static int CompareDocPositions(TCustomDVData* data1, int itemNo1, TCustomDVData* data2, int itemNo2);

    // --- Changing and removing ---
    // Plain: the item goes in at index as it is. Editing: a document with a
    // caret puts it in at the caret as typing would (index unused), beeping
    // and freeing it when refused; the model inserts plainly either way.
    enum class TInsertMode : uint8_t { Plain, Editing };
    virtual bool InsertItemAt(int index, const std::string& text, std::unique_ptr<TCustomDVItemInfo> item,
                              TInsertMode mode);
    bool InsertItemAt(int index, const std::string& text, std::unique_ptr<TCustomDVItemInfo> item) {
        return InsertItemAt(index, text, std::move(item), TInsertMode::Plain);
    }
    virtual void DeleteItems(int firstItemNo, int count);
    virtual void Clear();
    // Frees one item taken out of the list.
    virtual void FreeItem(std::unique_ptr<TCustomDVItemInfo> item);
    void ShareItemsFrom(TCustomDVData& source);
    // Lets go of a shared item list: the data holds its own (empty) list again.
    void StopSharingItems();
    void AssignItemsList(TCustomDVData& source);
    bool CanMergeItems(int itemNo1, bool ignoreContinues) const;
    void MergeItems(int itemNo1);
    void MergeItemsInRange(int first, int last);
    void MergeItemsInSubData(int first, int last);

    // --- Checkpoints ---
    TDVCPInfo* FirstCP() const { return firstCP_; }
    TDVCPInfo* LastCP() const { return lastCP_; }
    TDVCPInfo* NotAddedCP() const { return notAddedCP_.get(); }
    // The checkpoint at the document's end (after the last item): taken
    // off and counted down, or put there and counted (none must be there).
    std::unique_ptr<TDVCPInfo> TakeEndCheckpoint();
    void SetEndCheckpoint(std::unique_ptr<TDVCPInfo> cp);
    int CPCount() const { return cpCount_; }
    void RenumberCheckpoints();
    TDVCPInfo* FindCheckpointBefore(int itemNo);
    void LinkCheckpoint(TDVCPInfo* cp, int itemNo);
    // Gives item itemNo (which has none) the checkpoint, linked and counted.
    void AddItemCheckpoint(int itemNo, std::unique_ptr<TDVCPInfo> cp);
    void UnlinkCheckpoint(TDVCPInfo* cp, bool decreaseCount);

    void ApplyLayoutInfo(const TDVLayoutInfo& layout);

    // --- DVF ---
    // Writes the whole document or the selection (no colour, background or
    // layout when clNone / nullptr). Nothing at all for an empty document.
    bool WriteDVFDocument(TStream& stream, bool selectionOnly, TColor color, const TDVBackground* background,
                          const TDVLayoutInfo* layout);
    // scope: dvfsWhole, dvfsSelection (the range of ReadSelectionRange) or
    // dvfsPage (the range given by the caller).
    bool WriteDVF(TStream& stream, int scope, TColor color, const TDVBackground* background,
                  const TDVLayoutInfo* layout, const TDVSelectionRange* pageRange = nullptr);
    // The whole editing document as one binary block (count, then DVF)
    // without colour, background or layout; dvfoSaveBack is off meanwhile.
    virtual void WriteDVFBlock(TStream& stream);
    // Reads a DVF stream into the document at index (moved past the items
    // read). On success everything read is applied at once: items spliced in,
    // styles, property lines, document parameters, layout, background and
    // colour; on failure nothing changes and the answer is false. The stream
    // is left right after the last byte read. color, background and layout
    // may be nullptr (not read). With load the read style sections replace
    // the sheet's collections; otherwise they are mapped or merged by the
    // read modes. depth: nesting of documents read inside one another.
    // atCaret: the editor reads into its caret position; items then go
    // through InsertItemAt (undoable in the editing data), items in
    // insert-protected text styles are dropped, read checkpoints are only
    // attached to their items (the editing data links them) and the
    // paragraph numbers at the insertion point are left as they are.
    bool ReadDVF(TStream& stream, int& index, TColor* color, TDVBackground* background, TDVLayoutInfo* layout,
                 bool load, int depth = 0, bool atCaret = false);
    bool InsertDVF(TStream& stream, int index, TColor* color, TDVBackground* background, TDVLayoutInfo* layout,
                   bool load, bool atCaret = false);
    // Replaces the document by the stream's; the document is cleared only
    // when the stream was read whole.
    bool LoadDVF(TStream& stream, TColor* color, TDVBackground* background, TDVLayoutInfo* layout);
    // One block as WriteDVFBlock writes it, loaded with its layout record,
    // whose mid-paragraph fields are applied when one was read.
    bool LoadDVFWithLayout(TStream& stream);
    // Called after every read, also a failed one, with the maps built and
    // whether the read was into the editor's caret position.
    virtual void DoneDVFReading(const TDVFStyleMaps& /*maps*/, bool /*atCaret*/, bool /*success*/) {}
    // The maps of the DVF read in progress (kept by the top data, so that
    // documents read inside it use the same ones); nullptr when none.
    virtual TDVFStyleMaps* GetDVFStyleMaps();
    void SetDVFStyleMaps(TDVFStyleMaps* maps) { dvfStyleMaps_ = maps; }
    const TCustomDVInfos* GetDVFNameStyles(int kind) override;

    // --- Ways up ---
    virtual TCustomDVData* GetEnclosingData() { return nullptr; }
    virtual TCustomDVData* GetOuterEnclosingData() { return nullptr; }
    TCustomDVData* GetTopData() override;
    TCustomDVData* GetOutermostData() override;
    virtual TCustomDVData* GetEditingData() { return this; }
    virtual TCustomDVData* GetEditedCellData() { return this; }
    // The document holding this one and the index of the item holding it.
    virtual void GetParentItemPosition(TCustomDVData*& data, int& itemNo) {
        data = nullptr;
        itemNo = -1;
    }

    // --- Settings (ask the top data; a root answers neutral values) ---
    virtual bool GetWordWrap();
    virtual TDVOptions GetOptions();
    virtual void SetOptions(TDVOptions value);
    uint16_t GetDVFOptions() override;
    virtual void SetDVFOptions(uint16_t value);
    virtual uint32_t GetRTFOptions();
    virtual void SetRTFOptions(uint32_t value);
    uint8_t GetDVFLoadFlags() override;
    void SetDVFLoadFlags(uint8_t value) override;
    virtual int GetDVFTextStylesReadMode();
    virtual int GetDVFParaStylesReadMode();
    uint16_t GetStateFlags() override;
    void SetStateFlags(uint16_t value) override;
    virtual int GetMaxLength();
    TDVStyle* GetDVStyle() override;
    virtual int GetDoInPaletteMode();
    virtual uint8_t GetBiDiMode();
    // The direction of a paragraph style: its own, else the document's.
    TDVBiDiMode GetParaBiDiMode(int32_t paraNo);
    // The direction of an item: its text style's (text items), else its paragraph's.
    TDVBiDiMode GetItemBiDiMode(int itemNo);
    virtual TColor GetColor() { return platform::clNone; }
    virtual const std::u16string* GetDelimiters();
    virtual TDVRTFReaderProperties* GetRTFReadProperties();
    void* GetControl() override;
    virtual TDVDocParameters* GetDocParameters();
    virtual platform::TStringList* GetPropertyLines() { return nullptr; }
    virtual bool AllowsPageBreaks() { return true; }
    virtual bool IsItemListShared() const { return items_ != &ownItems_; }
    // Asks the processor to start loading what reading the items will need,
    // so that a walk over many documents does not wait for each in turn:
    // stage 0 the document's own link to its list, stage 1 (that loaded)
    // the list, stage 2 (the list loaded) the first items and their texts.
    void PrefetchItems(int stage) const;
    bool GetAnimationMode() override;
    bool TagsArePChars() override { return (GetOptions() & dvoTagsArePChars) != 0; }
    bool ShowItemHints() override { return (GetOptions() & dvoShowItemHints) != 0; }
    std::string GetItemTextR(int itemNo) override;

    // --- Selection ---
    virtual TDVSelectionRange ReadSelectionRange();
    virtual TCustomDVData* GetSelectionData() { return nullptr; }
    virtual TCustomDVItemInfo* GetSelectionItem() { return nullptr; }

    // --- Events and document-wide lists (ask the outermost data) ---
    virtual bool DoSaveItemToFile(TDVSaveFormat format, TCustomDVItemInfo* item, std::string& text);
    bool DoSaveComponentToFile(platform::TDocControl* control, TDVSaveFormat format, std::string& text) override;
    virtual void DoControlAction(TDVControlAction action, int itemNo, TCustomDVItemInfo* item,
                                 platform::TDocControl* control);
    // For a control item: the outermost data's DoControlAction with its control.
    void NotifyControlAction(TDVControlAction action, int itemNo, TCustomDVItemInfo* item) override;
    std::unique_ptr<platform::TGraphic> DoDVFPictureNeeded(const std::string& name, const TDVTag& tag) override;
    std::unique_ptr<platform::TDocControl> DoDVFControlNeeded(const std::string& name, const TDVTag& tag) override;
    platform::TCustomImageList* DoDVFImageListNeeded(int32_t tag) override;
    void DoHTMLSaveImage(int itemNo, const TDVHTMLSaveInfo& info, std::string& location, bool& doDefault) override;
    // Lets the application save a graphic for HTML: fileName gets the name.
    virtual void DoSaveImage2(const platform::TGraphic& graphic, TDVHTMLSaveInfo& info, std::string& fileName,
                              bool& doDefault);
    std::string DoItemHint(TDVDocumentHooks* data, int itemNo, const std::string& hint) override;
    virtual bool HasOnProgress();
    virtual void DoProgress(int percent);
    virtual std::string GetNoteText();
    virtual TDVMarkerList* GetMarkerList(bool allowCreate);
    // The markers before a page read with its numbering state (nullptr: none).
    TDVMarkerList* GetNumberingState();
    virtual void DestroyMarkerList();
    // The sequence list of the outermost data, made on demand.
    virtual TDVSeqList* GetSeqList(bool allowCreate);
    virtual void DestroySeqList();
    // Whether files saved beside HTML may overwrite existing ones.
    virtual bool GetOverwriteHTMLImages();

    // Saves a graphic for HTML (JPEG under dvsoHtmlJpeg, else a bitmap) and
    // answers the path written, "" when nothing was written.
    std::string SaveImageForHTML(const platform::TGraphic& graphic, TColor backColor,
                                 TDVHTMLSaveInfo& info) override;
    // The next free image file name, asked of the outermost data: prefix,
    // counter and extension, joined to the HTML file's folder unless the
    // prefix is absolute. Without overwriting the file is created empty
    // (exclusively) to reserve it. "" when no name could be had within the
    // search bound.
    virtual std::string MakeImageFileName(const std::string& path, const std::string& imagesPrefix,
                                          int& imageCounter, const std::string& ext, bool overwrite);

    // Markers: registration of an inserted or removed marker. A marker
    // leaves the list it is registered in, which recomputes its list's
    // counters after it.
    void RegisterMarker(int itemNo, TDVMarkerItemInfo* marker) override;
    void UnregisterMarker(TDVMarkerItemInfo* marker) override;
    // Sequence items: an inserted or restored item joins the list after the
    // sequence item before it in document order (crossing into earlier
    // sub-documents and up to enclosing documents) and its name renumbers;
    // a removed one leaves and the rest renumbers (an emptied list goes).
    void RegisterSeqItem(int itemNo, TDVSeqItemInfo* item) override;
    void UnregisterSeqItem(TDVSeqItemInfo* item) override;
    // The markers and sequence items inside the documents that item itemNo
    // holds (table cells, notes, nested further), placed again in document
    // order: those registered before the item reached its place (built in
    // a cell that was not yet in the document) leave and join again there.
    void RegisterNumberedItems(int itemNo);
    // Takes the markers and sequence items of the documents an item holds
    // (a table's cells, a note's text, and deeper) out of their lists at
    // once, as the item goes to an undo list: the rest are numbered again
    // once, not once per item taken out.
    void ReleaseNumberedIn(TCustomDVItemInfo* item);

    TDVItemList& Items() { return *items_; }
    // Moves whenever items are added to, removed from or cleared out of the
    // list this data owns: a copy that shares the list (printing) records it
    // and knows when its layout no longer matches the items.
    uint32_t GetChangeCount() const { return changeCount_; }
    void NoteItemsChanged() { ++changeCount_; }

    // RTF output
    // Extra RTF code the application adds, written as it comes: area, the
    // object it belongs to (a TCustomDVInfo style, or a table item), the
    // style number or row, the column (-1: none) and whether the code goes
    // into the style sheet. Asks the outermost data; a root adds nothing.
    virtual std::string DoSaveRTFExtra(TDVRTFSaveArea area, const void* object, int index, int column,
                                       bool inStyleSheet);
    // The target of the hyperlink item itemNo of data (jumpNo: its JumpID
    // plus the first jump number) and an extra text for the format: for RTF
    // field switches (text after a character 0 goes after the target), for
    // HTML attributes. Asks the outermost data; a root gives empty texts.
    virtual void WriteHyperlink(int jumpNo, TCustomDVData* data, int itemNo, TDVSaveFormat format,
                                std::string& target, std::string& extra);
    // Writes items startItemNo..endItemNo as RTF; with selectionOnly the first
    // and last items only from startOffs and up to endOffs (clamped to them).
    // Without info this is the outermost call: it collects the tables (with
    // color, the document's background, unless clNone or the window colour),
    // writes the header (with header and footer documents under
    // dvrtfSaveHeaderFooter), the body and the closing brace, through a
    // buffer flushed before it returns or raises. With info it writes a
    // nested document (a cell, a note, a header) at table nesting level into
    // the caller's file: the body only, the caller's running state kept.
    // False, writing nothing, without text or paragraph styles.
    virtual bool WriteRTF(platform::TStream& stream, const std::string& path, int startItemNo, int startOffs,
                          int endItemNo, int endOffs, bool selectionOnly, int level, TColor color,
                          TDVRTFSaveInfo* info, TCustomDVData* header = nullptr, TCustomDVData* footer = nullptr);
    // The colour table and the list overrides: with clear, the fixed colours,
    // the styles' colours and one override per list style first; then what
    // the items of this document and of every document nested in it add.
    // The "\ls" numbers are counted again each time. Only items
    // firstItemNo..lastItemNo of this document (and what is nested in them)
    // are walked: those a body of that range writes.
    void MakeRTFTables(TDVRTFSaveInfo& info, bool clear, int firstItemNo = 0, int lastItemNo = INT32_MAX);
    // The header: "{\rtf1" with the font, colour and style tables, the list
    // tables, page set-up, header and footer documents and the extra code.
    void WriteRTFHeader(platform::TStream& stream, TDVRTFSaveInfo& info, TCustomDVData* header,
                        TCustomDVData* footer);
    // Paragraph words of style paraNo; markerLevel: the level of the marker
    // that begins the paragraph (nullptr: none); in the style sheet without
    // the table nesting words.
    void WriteRTFParaProps(platform::TStream& stream, int32_t paraNo, TDVRTFSaveInfo& info, bool inStyleSheet,
                           const TDVListLevel* markerLevel);

    // Plain text and HTML output
    //
    // The writers go through a write buffer over the stream and flush it
    // before they return or pass on an exception of the stream.
    //
    // The whole document, or the selection, as text: 8-bit (Unicode text in
    // its style's code page) or UTF-16 low byte first (8-bit text from its
    // style's code page), with FF FE first when asked. lineWidth is the width
    // in characters of lines drawn by break items; path is the folder of the
    // output, handed to nobody yet. True when it finishes.
    bool WritePlainText(TStream& stream, bool selectionOnly, bool unicode, bool withByteOrderMark, int lineWidth,
                        const std::string& path);
    // The page as classic HTML: head, body and end, or the part the options
    // select. Path is where pictures are saved beside the page, imageCounter
    // numbers them, background may be null (nested documents pass none) and
    // imageCache null (the body makes one for the time of the write). False,
    // with nothing written, when the document has no style sheet.
    virtual bool WriteHTML(TStream& stream, const std::string& path, const std::string& title,
                           const std::string& imagesPrefix, THTMLWriteOptions options, TColor color,
                           int& imageCounter, int leftMargin, int topMargin, int rightMargin, int bottomMargin,
                           const TDVBackground* background, TDVHTMLImageCache* imageCache);
    // The page as HTML with a CSS style sheet: the sheet inside the page, or
    // a link to externalCSS; extraCSS follows the sheet. checkpointPrefix ""
    // means "DocViewCheckpoint". currentColor is set to color first and kept
    // by the body at the colour behind the current paragraph.
    virtual bool WriteCSSHTML(TStream& stream, const std::string& path, const std::string& title,
                              const std::string& imagesPrefix, const std::string& extraCSS,
                              const std::string& externalCSS, const std::string& checkpointPrefix,
                              THTMLWriteOptions options, TColor color, TColor& currentColor, int& imageCounter,
                              int leftMargin, int topMargin, int rightMargin, int bottomMargin,
                              const TDVBackground* background, TDVHTMLImageCache* imageCache);
    // The bodies of the two pages; they write nothing yet.
    virtual void WriteHTMLBody(TStream& stream, const std::string& path, const std::string& imagesPrefix,
                               THTMLWriteOptions options, TColor color, int& imageCounter,
                               TDVHTMLImageCache*& imageCache);
    virtual void WriteCSSHTMLBody(TStream& stream, const std::string& path, const std::string& imagesPrefix,
                                  const std::string& checkpointPrefix, THTMLWriteOptions options, TColor color,
                                  TColor& currentColor, int& imageCounter, TDVHTMLImageCache*& imageCache);
    // The host's HTML for one area of the page, asked of the outermost data;
    // htmlCode is cleared first and left empty by a root.
    virtual void DoSaveHTMLExtra(TDVHTMLSaveArea area, bool css, std::string& htmlCode);
    // The host's HTML at a paragraph start (paraStart) or end written by a
    // body: item itemNo of data, text cleared first. Asks the outermost data;
    // a root leaves it empty. The text is the host's markup and goes out as it is.
    virtual void GetParagraphHTMLCode(TCustomDVData* data, int itemNo, bool paraStart, bool css, std::string& text);

    // Pieces shared by the two bodies.
    // The anchor of a checkpoint (none: nothing): its name when named and
    // asked for, else prefix and counter; the counter rises either way.
    void HTMLWriteCheckpoint(TStream& stream, const TDVCPInfo* cp, THTMLWriteOptions options, bool lineEndFirst,
                             const std::string& prefix, int32_t& counter);
    // The opening a-tag of the hyperlink item itemNo ("" when the host gives
    // neither target nor attributes); attribute is the caller's.
    void HTMLOpenJump(int itemNo, const std::string& attribute, THTMLWriteOptions options, std::string& result);
    // The content of text item itemNo; symbol: Symbol-font text as entities.
    void HTMLTextOfItem(const std::string& path, int itemNo, std::string& result, THTMLWriteOptions options,
                        bool symbol);
    // The section of the notes of noteClass after the body: a rule, then
    // each note's anchor and document. Nothing for a note's own document,
    // without state bit 0x0100, or without such notes.
    void HTMLWriteNotes(const std::string& path, const std::string& imagesPrefix, const TDVItemClass& noteClass,
                        TDVHTMLImageCache* imageCache, int& imageCounter, TColor color, THTMLWriteOptions options,
                        bool css, TStream& stream);
    // Classic paragraph tags.
    void HTMLParaOpenTag(int32_t paraNo, int itemNo, THTMLWriteOptions options, std::string& result);
    static void HTMLParaCloseTag(std::string& result);
    // CSS paragraph tags and the class or style attributes of styles.
    static void CSSParaTag(std::string& result);
    void CSSTextStyleAttr(int32_t styleNo, THTMLWriteOptions options, std::string& result);
    void CSSParaStyleAttr(int itemNo, THTMLWriteOptions options, bool ignoreLeftIndents, std::string& result);
    void CSSAlignDiv(int itemNo, THTMLWriteOptions options, std::string& result);


    // RTF reading
    // Reads RTF from the stream's position and appends it: 0 on success, 6
    // without RTF read properties, else the import's code. What was appended
    // before an error stays.
    uint8_t AppendRTF(platform::TStream& stream);
    // A hyperlink read from a file: target and extra text of the format; the
    // document may change the text style and set the tag. Asks the outermost
    // data; a root leaves both.
    virtual void DoReadHyperlink(const std::string& target, const std::string& extra, TDVLoadFormat format,
                                 int32_t& styleNo, TDVTag& tag);
    // The graphic of a picture a file links to (nullptr: none). Asks the
    // outermost data; a root gives none.
    virtual std::unique_ptr<platform::TGraphic> DoImportPicture(const std::string& location);
    // A style a reader added to the sheet. Asks the outermost data; a root does nothing.
    virtual void DoAddStyle(TCustomDVInfo* style);

protected:
    // ShareItemsFrom for a document just made, with nothing of its own:
    // nothing is cleared first (a printed table makes one per cell).
    void ShareItemsFromNew(TCustomDVData& source);
    // Destroys one item of the list (action, then FreeItem); the entry stays.
    void DestroyItem(int itemNo);
    void AttachPendingCheckpoint(TCustomDVItemInfo& item);
    // Takes the markers among items out of the lists they are registered in;
    // the lists that keep markers count the affected list numbers again
    // (when there is a style sheet), and this document's list, left empty,
    // is destroyed.
    void ReleaseMarkers(const TDVItemList& items);
    void ReleaseMarkers(const std::vector<TDVMarkerItemInfo*>& markers);
    // The marker that comes before item itemNo in document order, crossing
    // into earlier sub-documents and up to enclosing documents.
    TDVMarkerItemInfo* FindPreviousMarker(int itemNo, int depth);
    static TDVMarkerItemInfo* LastMarkerIn(TCustomDVData* data, int beforeItemNo, int depth);
    // The same for sequence items.
    TDVSeqItemInfo* FindPreviousSeqItem(int itemNo, int depth);
    // Registers the markers and sequence items of the documents an item
    // holds, in document order; those registered already leave first.
    void RegisterNumberedIn(TCustomDVItemInfo* item, int depth);
    void UnregisterNumberedIn(TCustomDVItemInfo* item, int depth);
    static TDVSeqItemInfo* LastSeqItemIn(TCustomDVData* data, int beforeItemNo, int depth);

private:
    void AddTextBlock(const std::string& text, int32_t styleNo, int32_t firstParaNo, int32_t otherParaNo,
                      const TDVTag& tag, bool ansi);
    static bool EnumItemsIn(TCustomDVData* data, const TDVEnumItemsProc& proc, int& userValue1, void* userValue2,
                            int depth);
    std::string AnsiToItemText(const std::string& text, int32_t& styleNo, int32_t paraNo);
    std::string ReplaceTabsForStyle(const std::string& text, int32_t styleNo, int32_t paraNo, bool unicode);
    size_t CheckIndex(int itemNo) const;
    TDVCPInfo* ClearCheckpointList();

    TDVItemList ownItems_;
    TDVItemList* items_ = &ownItems_;
    uint32_t changeCount_ = 0;
    TDVCPInfo* firstCP_ = nullptr;
    TDVCPInfo* lastCP_ = nullptr;
    std::unique_ptr<TDVCPInfo> notAddedCP_;
    int cpCount_ = 0;
    // The numbering state read with a page: the markers before it, which the
    // document's marker list continues (PrevMarkerList). Declared before the
    // marker list, which refers to it.
    std::unique_ptr<TDVMarkerList> numberingState_;
    std::unique_ptr<TDVMarkerList> markerList_;
    std::unique_ptr<TDVSeqList> seqList_;
    TDVFStyleMaps* dvfStyleMaps_ = nullptr;

    friend class TDVFReader;
    friend class TDVFWriter;
};

// While it lives, the sequence items (notes among them) that leave the
// document's sequence list leave holes in it and the items after them are
// numbered again once, when the hold ends: clearing a document or deleting
// a table of many notes costs what the list holds, not that times the
// notes. Holds nest.
class TDVNumberingHold {
public:
    explicit TDVNumberingHold(TCustomDVData& data);
    ~TDVNumberingHold();
    TDVNumberingHold(const TDVNumberingHold&) = delete;
    TDVNumberingHold& operator=(const TDVNumberingHold&) = delete;

private:
    TCustomDVData& data_;
    TDVSeqList* list_;
};

// Tests and simple hosts: a root document answering settings from fields.
class TDVRootData : public TCustomDVData {
public:
    TDVStyle* Style = nullptr;
    TDVOptions Options = 0;
    uint16_t DVFOptions = 0;
    uint32_t RTFOptions = 0;
    uint8_t DVFLoadFlags = 0;
    uint16_t StateFlags = 0;
    bool OverwriteHTMLImages = false;
    TDVRTFReaderProperties* RTFReadProperties = nullptr;  // not owned

    TDVStyle* GetDVStyle() override { return Style; }
    TDVOptions GetOptions() override { return Options; }
    void SetOptions(TDVOptions v) override { Options = v; }
    uint16_t GetDVFOptions() override { return DVFOptions; }
    void SetDVFOptions(uint16_t v) override { DVFOptions = v; }
    uint32_t GetRTFOptions() override { return RTFOptions; }
    void SetRTFOptions(uint32_t v) override { RTFOptions = v; }
    uint8_t GetDVFLoadFlags() override { return DVFLoadFlags; }
    void SetDVFLoadFlags(uint8_t v) override { DVFLoadFlags = v; }
    uint16_t GetStateFlags() override { return StateFlags; }
    void SetStateFlags(uint16_t v) override { StateFlags = v; }
    bool GetOverwriteHTMLImages() override { return OverwriteHTMLImages; }
    TDVRTFReaderProperties* GetRTFReadProperties() override { return RTFReadProperties; }
};

}  // namespace richtext
