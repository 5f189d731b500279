// Printable document data: a document laid out at the printer's
// resolution, cut into pages and drawn a page at a time on any canvas.
// The data never owns items: it shares the item list of the document it
// prints. Pagination lives in PtDVDataPages.cpp, page drawing in
// PtDVDataDraw.cpp, the rectangle and note data in PtDVDataNotes.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/Graphics.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/view/DVDVData.h"

namespace platform {
class TStream;
}

namespace richtext {

class TCustomDocView;
class TCustomDVNoteItemInfo;
class TDVFootnoteItemInfo;
class TDVEndnoteItemInfo;
class TCustomPrintableDVData;
class TCustomMultiPagePtblDVData;
class TCustomMainPtblDVData;
class TDVFootnotePtblDVData;

enum class TDVPrintingStep : uint8_t { dvpsStarting, dvpsProceeding, dvpsFinished };
// Margins that fall into the printer's unprintable border: moved into the
// opposite margin, or kept as they are.
enum class TDVFixMarginsMode : uint8_t { dvfmmAutoCorrect, dvfmmIgnore };

// The footnotes whose references stand on one page (not owned), in the
// order of their note numbers once sorted.
class TDVFootnoteRefList {
public:
    int Count() const { return static_cast<int>(List.size()); }
    TDVFootnotePtblDVData* Items(int index) const { return List.at(static_cast<size_t>(index)); }
    void Add(TDVFootnotePtblDVData* footnote) { List.push_back(footnote); }
    void Delete(int index) { List.erase(List.begin() + index); }
    // Ascending by the note number of the footnote items.
    void SortByNumber();
    // The index of the footnote of noteItem, searched from the end; -1 when absent.
    int Find(const TCustomDVItemInfo* noteItem) const;

    std::vector<TDVFootnotePtblDVData*> List;
};

// One page of a paginated document (coordinates in device pixels).
class TDVPageInfo {
public:
    TDVPageInfo() = default;
    TDVPageInfo(TDVPageInfo&&) = default;
    TDVPageInfo& operator=(TDVPageInfo&&) = default;

    int32_t StartY = 0;           // document y at the page's top
    int32_t StartDrawItemNo = 0;  // first draw line of the page
    int32_t StartPart = 0;        // 1-based part of a multi-part line the page begins with; 0: a whole line
    int32_t StartY2 = 0;          // document y from which the rest is drawn after the continued part
    int32_t UsedHeight = 0;       // content height of the page
    std::unique_ptr<TDVFootnoteRefList> FootnoteRefs;  // nullptr: no footnotes

    // Copies the five numbers and makes a new list of the same footnotes.
    void Assign(const TDVPageInfo& source);
};

// The pages, addressed 1..Count as page numbers.
class TDVPageCollection {
public:
    int Count() const { return static_cast<int>(pages_.size()); }
    TDVPageInfo& Add();
    // Zero-based.
    TDVPageInfo& Items(int index) { return pages_.at(static_cast<size_t>(index)); }
    const TDVPageInfo& Items(int index) const { return pages_.at(static_cast<size_t>(index)); }
    TDVPageInfo& Page(int pageNo) { return Items(pageNo - 1); }
    void Remove(int index) { pages_.erase(pages_.begin() + index); }
    void Clear() { pages_.clear(); }

private:
    std::vector<TDVPageInfo> pages_;
};

// What the printer measures (device pixels).
struct TDVPrinterMetrics {
    int32_t ResolutionX = 600, ResolutionY = 600;
    int32_t OffsetX = 0, OffsetY = 0;
    int32_t PhysicalWidth = 4961, PhysicalHeight = 7016;
    int32_t PageWidth = 4961, PageHeight = 7016;
};

// The printable view and its print component, as the printable data sees
// them: settings, the printer, progress and page events, and the notes of
// the whole document. The printable view implements it; every answer has a
// neutral default so that a bare view prints with defaults.
class TDVPrintHost {
public:
    virtual ~TDVPrintHost() = default;

    // The measuring canvas at the printer's resolution and paper, owned by
    // the host and valid until formatting finishes; nullptr when there is
    // no printer (no formatting, no pages).
    virtual platform::TCanvas* GetPrinterCanvas() { return nullptr; }
    virtual TDVPrinterMetrics GetPrinterMetrics() { return {}; }

    virtual int32_t LeftMarginMM() { return 20; }
    virtual int32_t RightMarginMM() { return 20; }
    virtual int32_t TopMarginMM() { return 20; }
    virtual int32_t BottomMarginMM() { return 20; }
    virtual bool MirrorMargins() { return false; }
    virtual TDVFixMarginsMode FixMarginsMode() { return TDVFixMarginsMode::dvfmmAutoCorrect; }
    virtual bool ClipMargins() { return false; }

    // Height at the top of page 1 that other content takes.
    virtual int32_t FirstPageOffset() { return 0; }
    // Where endnotes begin on the last body page.
    virtual int32_t EndnoteStart() { return 0; }
    virtual void SetEndnoteStart(int32_t /*value*/) {}
    // Pages of endnotes printed after the body pages.
    virtual int EndnotePageCount() { return 0; }

    virtual void DoFormatting(int /*pageCompleted*/, TDVPrintingStep /*step*/) {}
    virtual void DoPagePrepaint(int /*pageNo*/, platform::TCanvas& /*canvas*/, bool /*preview*/,
                                const platform::TRect& /*pageRect*/, const platform::TRect& /*printAreaRect*/) {}
    virtual void DoPagePostpaint(int /*pageNo*/, platform::TCanvas& /*canvas*/, bool /*preview*/,
                                 const platform::TRect& /*pageRect*/, const platform::TRect& /*printAreaRect*/) {}

    // The printable footnote of a note item; nullptr when absent.
    virtual TDVFootnotePtblDVData* GetFootnoteForItem(const TCustomDVItemInfo* /*noteItem*/) { return nullptr; }
    virtual int32_t GetNoteSeparatorHeight() { return 0; }
    // Stacks the page's footnotes at the bottom of its print area.
    virtual void PlacePageFootnotes(int /*pageNo*/, TDVFootnoteRefList& /*list*/) {}
    virtual void DrawNoteSeparator(int /*pageNo*/, int32_t /*y*/, bool /*fullWidth*/, platform::TCanvas& /*canvas*/) {}
};

// ---------------------------------------------------------------------------
// The page-drawing framework with page-independent defaults.

class TCustomPrintableDVData : public TDocViewDVData {
public:
    explicit TCustomPrintableDVData(TCustomDocView* owner);
    ~TCustomPrintableDVData() override;

    // The resolution record (screen and device pixels per inch).
    TDVResolutionInfo PrnRes;
    // The canvas of the page being drawn.
    platform::TCanvas* DrawCanvas = nullptr;

    // --- Slots ---
    virtual int GetPrintableInt() { return 0; }
    virtual int32_t GetPageStartY(int /*pageNo*/) { return 0; }
    virtual int32_t GetPrintAreaTop() { return 0; }
    virtual int32_t GetPageStartY2(int /*pageNo*/) { return 0; }
    virtual void DoPagePrepaint(platform::TCanvas& /*canvas*/, int /*pageNo*/, bool /*preview*/,
                                bool /*correction*/) {}
    virtual void DoPagePostpaint(platform::TCanvas& /*canvas*/, int /*pageNo*/, bool /*preview*/) {}
    virtual void CheckPageNo(int /*pageNo*/) {}
    virtual TDVColorMode GetColorMode() { return TDVColorMode::dvcmPrinterColor; }
    // Called before an item that asks for it is drawn, and for a checkpoint.
    virtual void DrawItemHook(platform::TCanvas& /*canvas*/, int /*drawItemNo*/, int /*x*/, int /*y*/) {}
    virtual void DrawCheckpointHook(platform::TCanvas& /*canvas*/, int /*drawItemNo*/, int /*x*/, int /*y*/) {}
    virtual bool PageExists(int /*pageNo*/) { return true; }
    virtual void GetPageDrawRange(int pageNo, int& firstDrawItem, int& firstPart, int& lastDrawItem);
    virtual int32_t GetPrintAreaLeft(int /*pageNo*/) { return 0; }
    // The print area on the page: from its left and top, the data's width
    // and height.
    virtual platform::TRect GetPrintAreaRect(int pageNo);
    virtual void DrawPage(int pageNo, platform::TCanvas& canvas, bool preview, bool correction);
    // The background slice of a multi-part item (a table) at (x, y).
    virtual void PaintMultiPartBackground(platform::TCanvas& canvas, int drawItemNo, int part, int x, int y);

    // --- Dynamic operations ---
    // The canvas formatting measures on (borrowed; nullptr: none).
    virtual platform::TCanvas* CreatePrintingCanvas() { return nullptr; }
    virtual void FreePrintingCanvas() {}
    // The data whose items are printed.
    virtual TCustomDVData* GetSourceDataForPrinting() { return nullptr; }
    // Footnote and endnote data: references inside are not collected.
    virtual bool IsNoteData() { return false; }

    // --- Layout answers for a printed document ---
    uint16_t GetStateFlags() override;
    void FillResolutionInfo(platform::TCanvas* canvas, TDVResolutionInfo& r) override;
    // The page background (color, picture) drawn into the print area.
    void DrawPageBackground(platform::TCanvas& canvas, const platform::TRect& printArea);

protected:
    // Paragraph backgrounds of the draw lines first..last of pageNo.
    void DrawParaBackgrounds(platform::TCanvas& canvas, int pageNo, int first, int firstPart, int last);
    void DrawOneLine(platform::TCanvas& canvas, int pageNo, int drawItemNo, int part, int32_t originY);
};

// ---------------------------------------------------------------------------
// Adds the pages and the paginator.

class TCustomMultiPagePtblDVData : public TCustomPrintableDVData {
public:
    explicit TCustomMultiPagePtblDVData(TCustomDocView* owner);
    ~TCustomMultiPagePtblDVData() override;

    TDVPageCollection Pages;

    int32_t GetPageStartY(int pageNo) override;
    int32_t GetPageStartY2(int pageNo) override;
    bool PageExists(int pageNo) override;
    void GetPageDrawRange(int pageNo, int& firstDrawItem, int& firstPart, int& lastDrawItem) override;

    // --- Dynamic operations of pagination ---
    virtual void DoFormattingProgress(int /*pageCompleted*/, TDVPrintingStep /*step*/) {}
    // Height at the top of the first page that other content takes.
    virtual int32_t GetFirstPageSpaceAbove() { return 0; }
    // The same on later pages.
    virtual int32_t GetNextPageSpaceAbove() { return 0; }
    // Remembers the used height of the page just finished.
    virtual void RememberUsedHeight(int32_t /*height*/) {}
    // Adjusts the remembered height for page pageNo.
    virtual void AdjustUsedHeight(int /*pageNo*/) {}
    // Whether a page whose top other content takes may end before this
    // data's first line on it.
    virtual bool MayLeavePageEmpty() { return true; }

    // The printable footnote of a note item from the root print view's
    // list; nullptr when absent.
    TDVFootnotePtblDVData* GetFootnoteForItem(const TCustomDVItemInfo* noteItem);
    int32_t GetNoteSeparatorHeight();
    // The print host of the printable view at the root; nullptr when none.
    virtual TDVPrintHost* GetPrintHost();

    // Fills one page. The state arguments belong to the caller and are
    // handed in again for the next page: the current draw line, the space
    // above (height at the top of the page other content takes), the page
    // top (document y where the page's room begins), the room left for a
    // multi-part line, the splitting flag (the next page continues a
    // multi-part line), the page's free height and footnote list. With
    // countFootnotes footnote heights are taken from the free height.
    // Every call either places at least one draw line, adds a page, or
    // finishes the draw lines.
    void FormatNextPage(int& drawItemNo, int32_t& spaceAbove, int32_t& pageTop, int32_t& room, bool& splitting,
                        int32_t& freeHeight, std::unique_ptr<TDVFootnoteRefList>& footnotes, bool countFootnotes);

    // Whether the first unbreakable block of formatted data fits into
    // height device pixels from the data's top (strict: a bottom equal to
    // height does not fit). With countFootnotes height is lowered by the
    // footnotes that block references.
    static bool FitDataToPageHeight(TCustomDVFormattedData& data, int32_t& height, bool firstOnPage,
                                    const TDVResolutionInfo& r, bool separatorCounted, bool countFootnotes);

    // Line measures of the paginator (device pixels).
    int32_t LineBottom(int drawItemNo);
    int32_t LineTop(int drawItemNo);

protected:
    // Stores the footnote list as page pageNo's (main data only).
    virtual void StorePageFootnotes(int pageNo, std::unique_ptr<TDVFootnoteRefList>& footnotes);
    void ClosePage(int pageNo, int32_t bottom);
    // The bottom of page pageNo's text when draw line drawItemNo is its
    // last: LineBottom, or the bottom of the one part a multi-part line
    // shows there.
    int32_t PageTextBottom(int pageNo, int drawItemNo);

private:
    struct TPaginatorState;
    bool BreakSearch(TPaginatorState& s, bool keepItem, bool skipOwnFootnote);
    // Puts the footnotes that draw line `line` references on the page's
    // list (a multi-part line placed whole: those of all its content).
    void AddLineFootnotes(TPaginatorState& s, int line);
    // The steps of FormatNextPage.
    bool SplitContinuedLine(TPaginatorState& s);
    bool FillPage(TPaginatorState& s, bool& again);
    void MoveOnIfStuck(TPaginatorState& s, int startCur, int startPages, const TDVPageInfo& startPage,
                       int startParts);
};

// ---------------------------------------------------------------------------
// The main text of a printed document.

class TCustomMainPtblDVData : public TCustomMultiPagePtblDVData {
public:
    explicit TCustomMainPtblDVData(TCustomDocView* owner);
    ~TCustomMainPtblDVData() override;

    platform::TCanvas* PrinterCanvas() const { return printerCanvas_; }
    bool HasCanvas() const { return printerCanvas_ != nullptr; }

    // Extra space above the first and below the last line: screen pixels
    // as the source view has them, and device pixels once prepared.
    int32_t SourceTopMargin = 0, SourceBottomMargin = 0;
    int32_t TopMarginPix = 0, BottomMarginPix = 0;
    // Offsets of the print area from the printable area's edges.
    int32_t LeftOffs = 0, TopOffs = 0, RightOffs = 0, BottomOffs = 0;
    int32_t PhysOffsetX = 0, PhysOffsetY = 0, UnprintableRight = 0, UnprintableBottom = 0;
    bool TransparentBackground = false;
    TDVColorMode ColorMode = TDVColorMode::dvcmPrinterColor;
    // The width and height of the print area (device pixels), set by prepare.
    int32_t PrintAreaWidth = 0, PrintAreaHeight = 0;
    // The source's change count when the document was laid out.
    uint32_t FormattedChangeCount = 0;

    // Creates the printing canvas, prepares the margins and lays the whole
    // document out on it.
    void StartFormatting();
    // Cuts the laid-out document into pages; the page count.
    int FormatPages();
    // Frees the printing canvas and reports the end.
    void FinishFormatting();
    virtual void Prepare();
    virtual int32_t GetPrinterPageWidth() { return 0; }
    virtual int32_t GetPrinterPageHeight() { return 0; }
    // Writes pageNo, then the document as DVF limited to that page's items.
    bool SavePageAsDVF(platform::TStream& stream, int pageNo, TColor color, const TDVBackground* background,
                       const TDVLayoutInfo* layout);

    int32_t GetPageStartY(int pageNo) override;
    int32_t GetPageStartY2(int pageNo) override;
    int32_t GetPrintAreaTop() override { return TopOffs; }
    int32_t GetPrintAreaLeft(int /*pageNo*/) override { return LeftOffs; }
    void CheckPageNo(int pageNo) override;
    TDVColorMode GetColorMode() override { return ColorMode; }
    void DrawPage(int pageNo, platform::TCanvas& canvas, bool preview, bool correction) override;
    void DoPagePostpaint(platform::TCanvas& canvas, int pageNo, bool preview) override;
    TCustomDVData* GetSourceDataForPrinting() override { return this; }
    TColor GetColor() override;
    int32_t GetFirstPageSpaceAbove() override;
    void RememberUsedHeight(int32_t height) override;
    void AdjustUsedHeight(int pageNo) override;

    // The printable area's size as formatting sees it.
    int GetAreaWidth() override { return PrintAreaWidth; }
    int GetAreaHeight() override { return PrintAreaHeight; }
    int GetTopMargin() override { return 0; }
    int GetBottomMargin() override { return 0; }
    platform::TCanvas* GetCanvas() override { return printerCanvas_; }
    platform::TCanvas* GetFormatCanvasFor(platform::TCanvas* canvas) override;
    void SetDocumentSize(int /*width*/, int /*height*/) override {}
    void UpdateVScrollBar() override {}
    void ScrollToY(int /*y*/) override {}
    void ScrollToX(int /*x*/) override {}

protected:
    void StorePageFootnotes(int pageNo, std::unique_ptr<TDVFootnoteRefList>& footnotes) override;
    platform::TCanvas* printerCanvas_ = nullptr;
    int32_t usedHeight_ = 0;
};

// ---------------------------------------------------------------------------
// The printable data of the print component.

class TPrintableDVData : public TCustomMainPtblDVData {
public:
    explicit TPrintableDVData(TCustomDocView* owner);
    ~TPrintableDVData() override;

    int32_t MirrorLeftOffs = 0;
    int32_t HeaderYMM = 10, FooterYMM = 10;

    // The host answering settings and events; by default the owner view
    // when it implements one.
    void SetPrintHost(TDVPrintHost* host) { host_ = host; }
    TDVPrintHost* GetPrintHost() override;

    void Prepare() override;
    int32_t GetPrinterPageWidth() override;
    int32_t GetPrinterPageHeight() override;
    int32_t GetPrintAreaLeft(int pageNo) override;
    void DoPagePrepaint(platform::TCanvas& canvas, int pageNo, bool preview, bool correction) override;
    void DoPagePostpaint(platform::TCanvas& canvas, int pageNo, bool preview) override;
    platform::TCanvas* CreatePrintingCanvas() override;
    void FreePrintingCanvas() override;
    void DoFormattingProgress(int pageCompleted, TDVPrintingStep step) override;

    // The page and print-area rectangles of a page (device pixels, page coordinates).
    platform::TRect PageRect();
    platform::TRect PrintAreaRect(int pageNo);

private:
    TDVPrintHost* host_ = nullptr;
    TDVPrinterMetrics metrics_;
    bool hadClip_ = false;
    platform::TRect savedClip_;
};

// ---------------------------------------------------------------------------
// Data drawn inside a rectangle of another page (footnotes, table cells).

class TRectPtblDVData : public TCustomMultiPagePtblDVData {
public:
    TRectPtblDVData(TCustomDocView* owner, TCustomPrintableDVData* parent, TCustomDVData* source);
    ~TRectPtblDVData() override;

    TCustomDVData* SourceData;
    TCustomPrintableDVData* Parent;
    int32_t Left = 0, Top = 0, DX = 0, DY = 0, Width = 0, Height = 0;
    TColor BackColor = platform::clNone;

    // The main printable data above (nullptr when none).
    TCustomMainPtblDVData* GetMainData();

    int32_t GetPrintAreaLeft(int /*pageNo*/) override { return Left + DX; }
    int32_t GetPrintAreaTop() override { return Top + DY; }
    int32_t GetPageStartY(int pageNo) override;
    TDVColorMode GetColorMode() override;
    void DrawItemHook(platform::TCanvas& canvas, int drawItemNo, int x, int y) override;
    void DrawCheckpointHook(platform::TCanvas& canvas, int drawItemNo, int x, int y) override;
    TCustomDVData* GetSourceDataForPrinting() override { return SourceData; }
    bool IsNoteData() override;
    TDVPrintHost* GetPrintHost() override;
    TColor GetColor() override { return BackColor; }

    int GetAreaWidth() override { return Width; }
    int GetAreaHeight() override { return Height; }
    int GetLeftMargin() override { return 0; }
    int GetRightMargin() override { return 0; }
    int GetTopMargin() override { return 0; }
    int GetBottomMargin() override { return 0; }
    int GetMinTextWidth() override { return 0; }
    int GetMaxTextWidth() override { return 0; }
    platform::TCanvas* GetCanvas() override;
    platform::TCanvas* GetFormatCanvasFor(platform::TCanvas* canvas) override;
    void FillResolutionInfo(platform::TCanvas* canvas, TDVResolutionInfo& r) override;
    void SetDocumentSize(int /*width*/, int /*height*/) override {}
    void UpdateVScrollBar() override {}
    void ScrollToY(int /*y*/) override {}
    void ScrollToX(int /*x*/) override {}
};

// One footnote's document.
class TDVFootnotePtblDVData : public TRectPtblDVData {
public:
    TDVFootnotePtblDVData(TCustomDocView* owner, TCustomPrintableDVData* parent, TDVFootnoteItemInfo* note);

    TDVFootnoteItemInfo* FootnoteItem;
    // The data and draw line holding the reference (set by pagination): the
    // printed document, or the printable content of a table cell.
    TCustomDVFormattedData* BoundData = nullptr;
    int32_t BoundDrawItemNo = -1;
    // The footnote's number on its page.
    int32_t PageNumber = 0;

    bool IsNoteData() override { return true; }
    // With footnotes numbered per page (the style sheet's FootnotePageReset),
    // the number the note references in the footnote's text show: its page
    // number once placed, 4 while the print layout is made.
    int32_t GetPrintedNoteNumber() override;
    // The laid-out height (device pixels).
    int32_t NoteHeight() const { return DocumentHeight; }
    // Lays the footnote out on its main data's canvas.
    void FormatNote();
    // Gives the footnote its number on its page. Numbered per page, the
    // reference in the body shows it, and when the number shown changes a
    // footnote whose text holds references to it is laid out again, so that
    // they measure it (a wider number may move the line's break).
    void SetPageNumber(int32_t number);

    // A footnote is laid out on its main data's canvas in the same style
    // sheet: it measures with the font cache its parent already holds for
    // that canvas instead of making one of its own (with a canvas per style,
    // kept while the footnote lives), else with its own.
    void CreateFontInfoCache(platform::TCanvas* canvas) override;
    TDVFontInfoCache* GetFontInfoCache(platform::TCanvas* canvas, TCustomDVFormattedData* data) override;

private:
    // Whether the footnote's text holds a reference to its own number.
    bool ShowsOwnNumber();
    // The parent's font cache when it measures on canvas as this data would;
    // nullptr otherwise.
    TDVFontInfoCache* ParentFonts(platform::TCanvas* canvas);
};

// One endnote's document, drawn below the body text or on pages of its own.
class TDVEndnotePtblDVData : public TCustomMultiPagePtblDVData {
public:
    TDVEndnotePtblDVData(TCustomDocView* owner, TCustomMainPtblDVData* main, TDVEndnoteItemInfo* note);

    TDVEndnoteItemInfo* EndnoteItem;
    TCustomMainPtblDVData* Main;
    int32_t StartY = 0;      // on the first page, below the body text or the separator
    int32_t NextStartY = 0;  // on continuation pages
    int32_t RunningY = 0;
    bool StartsPage = false;

    bool IsNoteData() override { return true; }
    TCustomDVData* GetSourceDataForPrinting() override;
    int32_t GetPageStartY(int pageNo) override;
    int32_t GetPrintAreaLeft(int pageNo) override;
    int32_t GetPrintAreaTop() override;
    TDVColorMode GetColorMode() override;
    int32_t GetFirstPageSpaceAbove() override { return StartY; }
    int32_t GetNextPageSpaceAbove() override { return NextStartY; }
    void RememberUsedHeight(int32_t height) override { RunningY = height; }
    void AdjustUsedHeight(int pageNo) override;
    bool MayLeavePageEmpty() override { return false; }
    TDVPrintHost* GetPrintHost() override;

    int GetAreaWidth() override;
    int GetAreaHeight() override;
    int GetTopMargin() override { return 0; }
    int GetBottomMargin() override { return 0; }
    platform::TCanvas* GetCanvas() override;
    platform::TCanvas* GetFormatCanvasFor(platform::TCanvas* canvas) override;
    void FillResolutionInfo(platform::TCanvas* canvas, TDVResolutionInfo& r) override;
    void SetDocumentSize(int /*width*/, int /*height*/) override {}
    void UpdateVScrollBar() override {}
    void ScrollToY(int /*y*/) override {}
    void ScrollToX(int /*x*/) override {}
    // Lays the endnote out on its main data's canvas.
    void FormatNote();
};

}  // namespace richtext
