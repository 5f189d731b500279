// Printable document data: pages, the page records, the chain's
// constructors, preparing the margins and formatting at the printer's
// resolution.
#include "richtext/view/PtDVData.h"

#include <algorithm>

#include "richtext/model/DVNote.h"
#include "richtext/view/DocView.h"

namespace richtext {

using platform::TCanvas;

// ---------------------------------------------------------------------------
// Footnote lists and page records

void TDVFootnoteRefList::SortByNumber() {
    // Entries that are null or have no FootnoteItem sort as number 0, so counters 3, null, 1 come
    // out as null, 1, 3. The sort is stable: entries with equal counters keep the order they were
    // added in.
    std::stable_sort(List.begin(), List.end(), [](TDVFootnotePtblDVData* a, TDVFootnotePtblDVData* b) {
        const int32_t na = a != nullptr && a->FootnoteItem != nullptr ? a->FootnoteItem->Counter : 0;
        const int32_t nb = b != nullptr && b->FootnoteItem != nullptr ? b->FootnoteItem->Counter : 0;
        return na < nb;
    });
}

// Searches from the end, so when an item is listed twice the higher index is returned. Null
// entries are passed over, and -1 means not found.
int TDVFootnoteRefList::Find(const TCustomDVItemInfo* noteItem) const {
    for (int i = Count() - 1; i >= 0; --i) {
        const TDVFootnotePtblDVData* f = List[static_cast<size_t>(i)];
        if (f != nullptr && f->FootnoteItem == noteItem) return i;
    }
    return -1;
}

void TDVPageInfo::Assign(const TDVPageInfo& source) {
    StartY = source.StartY;
    StartDrawItemNo = source.StartDrawItemNo;
    StartPart = source.StartPart;
    StartY2 = source.StartY2;
    UsedHeight = source.UsedHeight;
    FootnoteRefs.reset();
    // Each record owns its list, so the list is duplicated. The footnote documents it points to
    // are shared by both records.
    if (source.FootnoteRefs) FootnoteRefs = std::make_unique<TDVFootnoteRefList>(*source.FootnoteRefs);
}

TDVPageInfo& TDVPageCollection::Add() {
    pages_.emplace_back();
    return pages_.back();
}

// ---------------------------------------------------------------------------
// TCustomPrintableDVData

TCustomPrintableDVData::TCustomPrintableDVData(TCustomDocView* owner) : TDocViewDVData(owner) {
    // The controls of the shared items belong to the source's window.
    SetState(dvfsNoControlPlacement);
}
TCustomPrintableDVData::~TCustomPrintableDVData() = default;

// The two printing bits are added on every call instead of being stored, so changing the stored
// state cannot remove them. The cast is needed because | widens its operands to int.
uint16_t TCustomPrintableDVData::GetStateFlags() {
    return static_cast<uint16_t>(TDocViewDVData::GetStateFlags() | dvstPrinting | dvstPrinterMeasuring);
}

void TCustomPrintableDVData::FillResolutionInfo(TCanvas*, TDVResolutionInfo& r) {
    // The layout's resolution, whatever canvas a page is drawn on.
    if (&r != &PrnRes) r = PrnRes;
}

// Gives the whole document for any page. A firstPart of -1 means the first line is not a part of a
// split item. Without draw lines lastDrawItem is -1, below firstDrawItem, which SavePageAsDVF
// takes as nothing to write.
void TCustomPrintableDVData::GetPageDrawRange(int, int& firstDrawItem, int& firstPart, int& lastDrawItem) {
    firstDrawItem = 0;
    firstPart = -1;
    lastDrawItem = DrawLines.Count() - 1;
}

void TCustomPrintableDVData::PaintMultiPartBackground(TCanvas&, int, int, int, int) {}

// ---------------------------------------------------------------------------
// TCustomMultiPagePtblDVData

TCustomMultiPagePtblDVData::TCustomMultiPagePtblDVData(TCustomDocView* owner) : TCustomPrintableDVData(owner) {}
TCustomMultiPagePtblDVData::~TCustomMultiPagePtblDVData() = default;

// Page numbers start at 1; a number outside the records gives 0, the same value as a page that
// starts at the top.
int32_t TCustomMultiPagePtblDVData::GetPageStartY(int pageNo) {
    if (pageNo < 1 || pageNo > Pages.Count()) return 0;
    return Pages.Page(pageNo).StartY;
}

int32_t TCustomMultiPagePtblDVData::GetPageStartY2(int pageNo) {
    if (pageNo < 1 || pageNo > Pages.Count()) return 0;
    return Pages.Page(pageNo).StartY2;
}

// Before any pages are recorded, page 1 already counts as existing and page 2 does not. With three
// records, page 3 exists and page 4 does not.
bool TCustomMultiPagePtblDVData::PageExists(int pageNo) {
    return pageNo <= Pages.Count() || (Pages.Count() == 0 && pageNo < 2);
}

TDVFootnotePtblDVData* TCustomMultiPagePtblDVData::GetFootnoteForItem(const TCustomDVItemInfo* noteItem) {
    TDVPrintHost* host = GetPrintHost();
    return host != nullptr ? host->GetFootnoteForItem(noteItem) : nullptr;
}

int32_t TCustomMultiPagePtblDVData::GetNoteSeparatorHeight() {
    TDVPrintHost* host = GetPrintHost();
    return host != nullptr ? host->GetNoteSeparatorHeight() : 0;
}

// The host is the owning control itself when it implements TDVPrintHost. For other controls this
// is null, so every use has to test the result.
TDVPrintHost* TCustomMultiPagePtblDVData::GetPrintHost() { return dynamic_cast<TDVPrintHost*>(Control()); }

// ---------------------------------------------------------------------------
// TCustomMainPtblDVData

namespace {

// Millimetres to device pixels at ppi (25.4 mm per inch), saturated.
int32_t MMToPixels(int32_t mm, int32_t ppi) {
    // 5/127 is 1/25.4 in whole numbers. Multiplying first, in 64 bits, keeps the precision until
    // the one division, which drops the fraction: 20 mm at 600 ppi is 60000 / 127 = 472.
    return SatCoord(int64_t{mm} * (int64_t{ppi} * 5) / 127);
}

}  // namespace

TCustomMainPtblDVData::TCustomMainPtblDVData(TCustomDocView* owner) : TCustomMultiPagePtblDVData(owner) {}
TCustomMainPtblDVData::~TCustomMainPtblDVData() = default;

// First of three steps, followed by FormatPages and FinishFormatting. The canvas must be there
// before Prepare, which reads the resolution from it, and Prepare must run before FormatDocument
// so that the layout uses that resolution. The page records are dropped because they refer to draw
// lines about to be replaced.
void TCustomMainPtblDVData::StartFormatting() {
    DoFormattingProgress(0, TDVPrintingStep::dvpsStarting);
    printerCanvas_ = CreatePrintingCanvas();
    Pages.Clear();
    if (printerCanvas_ != nullptr) {
        Prepare();
        FormatDocument(false, true, true, 0, printerCanvas_, false, false, false);
    } else {
        // Without a printer canvas the old lines are removed, so that FormatPages returns 0
        // instead of paging an outdated layout.
        ClearDrawLines();
    }
}

int TCustomMainPtblDVData::FormatPages() {
    Pages.Clear();
    if (DrawLines.Count() == 0) return 0;
    DoFormattingProgress(0, TDVPrintingStep::dvpsProceeding);
    // These values live outside the loop because they carry the state from one page to the next,
    // including an item split across pages. The loop ends once FormatNextPage has moved cur past
    // the last draw line.
    int cur = 0;
    int32_t spaceAbove = 0, pageTop = 0, room = 0;
    bool splitting = false;
    while (cur < DrawLines.Count()) {
        // The footnote list and the free height start afresh for each page: a print area of 6000
        // with margins of 100 and 150 leaves 5750.
        std::unique_ptr<TDVFootnoteRefList> footnotes;
        int32_t freeHeight = SatCoord(int64_t{PrintAreaHeight} - TopMarginPix - BottomMarginPix);
        FormatNextPage(cur, spaceAbove, pageTop, room, splitting, freeHeight, footnotes, true);
    }
    return Pages.Count();
}

// The canvas is released while printerCanvas_ still points to it. Once the pointer is null,
// GetFormatCanvasFor returns the caller's canvas again.
void TCustomMainPtblDVData::FinishFormatting() {
    FreePrintingCanvas();
    printerCanvas_ = nullptr;
    DoFormattingProgress(Pages.Count(), TDVPrintingStep::dvpsFinished);
}

// The order matters: the canvas fills PrnRes, an override of 1 or more then replaces both screen
// resolutions, and the margins are converted last because they depend on the result.
void TCustomMainPtblDVData::Prepare() {
    if (printerCanvas_ != nullptr) GetResolutionInfo(PrnRes, *printerCanvas_);
    if (DVScreenPixelsPerInchOverride >= 1) PrnRes.ScreenX = PrnRes.ScreenY = DVScreenPixelsPerInchOverride;
    TopMarginPix = ScreenToDeviceY(SourceTopMargin, PrnRes);
    BottomMarginPix = ScreenToDeviceY(SourceBottomMargin, PrnRes);
}

bool TCustomMainPtblDVData::SavePageAsDVF(platform::TStream& stream, int pageNo, TColor color,
                                          const TDVBackground* background, const TDVLayoutInfo* layout) {
    // All checks come before the first write, so a refused page leaves the stream untouched.
    if (pageNo < 1 || pageNo > Pages.Count() || DrawLines.Count() == 0) return false;
    int first = 0, firstPart = -1, last = 0;
    GetPageDrawRange(pageNo, first, firstPart, last);
    if (first < 0 || last < first || last >= DrawLines.Count()) return false;
    // The page number goes ahead of the document data as a raw 32-bit integer, so a reader has to
    // take it off first.
    const int32_t no = pageNo;
    stream.WriteBuffer(&no, sizeof(no));
    TDVSelectionRange range;
    const TDVDrawLineInfo* a = DrawLines.At(first);
    const TDVDrawLineInfo* b = DrawLines.At(last);
    range.StartItemNo = a->ItemNo;
    // A part index is written as an offset one higher: part 0 becomes 1 and part 2 becomes 3. With
    // firstPart at -1 the line's own start offset is used.
    range.StartOffs = firstPart >= 0 ? firstPart + 1 : DrawItemStartOffset(first);
    range.EndItemNo = b->ItemNo;
    range.EndOffs = DrawItemEndOffset(last);
    // A multi-part item at either end writes the part its page shows (the
    // item's own record in page mode reads its PrintPart).
    if (auto* m = dynamic_cast<TDVMultiDrawItemInfo*>(DrawLines.At(first)))
        m->PrintPart = firstPart >= 0 ? firstPart : 0;
    const bool ok = WriteDVF(stream, dvfsPage, color, background, layout, &range);
    // PrintPart is needed during the write alone; it goes back to -1 so that this page's part does
    // not affect later use of the item.
    if (auto* m = dynamic_cast<TDVMultiDrawItemInfo*>(DrawLines.At(first))) m->PrintPart = -1;
    return ok;
}

// Moves the stored start up by the space above the text, so a StartY of 5000 with TopOffs 400 and
// TopMarginPix 100 gives 4500. Page 1 also loses the host's first-page space. A page without a
// record starts from 0 and is shifted all the same.
int32_t TCustomMainPtblDVData::GetPageStartY(int pageNo) {
    int64_t y = int64_t{TCustomMultiPagePtblDVData::GetPageStartY(pageNo)} - TopOffs - TopMarginPix;
    if (pageNo == 1) y -= GetFirstPageSpaceAbove();
    return SatCoord(y);
}

// Applies the same shift as GetPageStartY; change both together, or the two starts of a page no
// longer share one origin.
int32_t TCustomMainPtblDVData::GetPageStartY2(int pageNo) {
    int64_t y = int64_t{TCustomMultiPagePtblDVData::GetPageStartY2(pageNo)} - TopOffs - TopMarginPix;
    if (pageNo == 1) y -= GetFirstPageSpaceAbove();
    return SatCoord(y);
}

void TCustomMainPtblDVData::CheckPageNo(int pageNo) {
    // Page numbers run on through the endnote pages after the body.
    TDVPrintHost* host = GetPrintHost();
    // With 3 body pages and 2 endnote pages, 1 to 5 are valid. A negative endnote count is taken
    // as 0.
    const int64_t last = int64_t{Pages.Count()} + (host != nullptr ? std::max(0, host->EndnotePageCount()) : 0);
    if (pageNo < 1 || pageNo > last) throw EDocViewError(dverr::InvalidPageNumber);
}

void TCustomMainPtblDVData::DrawPage(int pageNo, TCanvas& canvas, bool preview, bool correction) {
    if (pageNo > 0) TCustomMultiPagePtblDVData::DrawPage(pageNo, canvas, preview, correction);
}

void TCustomMainPtblDVData::DoPagePostpaint(TCanvas& canvas, int pageNo, bool preview) {
    // Endnote pages are numbered past the body's records and have no footnote list, so they leave
    // here.
    if (pageNo < 1 || pageNo > Pages.Count()) return;
    const TDVFootnoteRefList* list = Pages.Page(pageNo).FootnoteRefs.get();
    if (list == nullptr || list->Count() == 0) return;
    for (TDVFootnotePtblDVData* f : list->List) {
        // Each footnote is a document of its own, drawn as its page 1.
        if (f != nullptr) f->DrawPage(1, canvas, preview, false);
    }
    TDVPrintHost* host = GetPrintHost();
    // The separator is placed by the first footnote's Top, which relies on the list having been
    // sorted in StorePageFootnotes.
    const TDVFootnotePtblDVData* first = list->Items(0);
    if (host != nullptr && first != nullptr) host->DrawNoteSeparator(pageNo, first->Top, false, canvas);
}

TColor TCustomMainPtblDVData::GetColor() {
    return TransparentBackground ? platform::clNone : TCustomMultiPagePtblDVData::GetColor();
}

int32_t TCustomMainPtblDVData::GetFirstPageSpaceAbove() {
    TDVPrintHost* host = GetPrintHost();
    return host != nullptr ? host->FirstPageOffset() : 0;
}

void TCustomMainPtblDVData::RememberUsedHeight(int32_t height) {
    usedHeight_ = height;
    if (TDVPrintHost* host = GetPrintHost()) host->SetEndnoteStart(height);
}

// Must follow RememberUsedHeight, which overwrites the height, and run once per layout, since each
// call for page 1 adds the offset again. A height of 3000 with an offset of 200 makes the host's
// endnote start 3200.
void TCustomMainPtblDVData::AdjustUsedHeight(int pageNo) {
    if (pageNo != 1) return;
    const int32_t offset = GetFirstPageSpaceAbove();
    usedHeight_ = SatCoord(int64_t{usedHeight_} + offset);
    if (TDVPrintHost* host = GetPrintHost()) host->SetEndnoteStart(usedHeight_);
}

// From StartFormatting to FinishFormatting the printer's canvas replaces whatever the caller
// passes, so measuring stays at the printer's resolution.
TCanvas* TCustomMainPtblDVData::GetFormatCanvasFor(TCanvas* canvas) {
    return printerCanvas_ != nullptr ? printerCanvas_ : canvas;
}

// The page record must already exist. On success the list moves into it and the caller's pointer
// is left empty; on an early return the caller keeps the list. Sorting comes before
// PlacePageFootnotes so that the host receives the notes in number order.
void TCustomMainPtblDVData::StorePageFootnotes(int pageNo, std::unique_ptr<TDVFootnoteRefList>& footnotes) {
    if (IsNoteData() || !footnotes || pageNo < 1 || pageNo > Pages.Count()) return;
    TDVPageInfo& page = Pages.Page(pageNo);
    page.FootnoteRefs = std::move(footnotes);
    page.FootnoteRefs->SortByNumber();
    if (TDVPrintHost* host = GetPrintHost()) host->PlacePageFootnotes(pageNo, *page.FootnoteRefs);
}

// ---------------------------------------------------------------------------
// TPrintableDVData

TPrintableDVData::TPrintableDVData(TCustomDocView* owner) : TCustomMainPtblDVData(owner) {}
TPrintableDVData::~TPrintableDVData() = default;

// An explicitly set host takes precedence over the owning control.
TDVPrintHost* TPrintableDVData::GetPrintHost() {
    if (host_ != nullptr) return host_;
    return TCustomMainPtblDVData::GetPrintHost();
}

void TPrintableDVData::Prepare() {
    TCustomMainPtblDVData::Prepare();
    TDVPrintHost* host = GetPrintHost();
    metrics_ = host != nullptr ? host->GetPrinterMetrics() : TDVPrinterMetrics{};
    const int32_t x = metrics_.ResolutionX, y = metrics_.ResolutionY;
    PhysOffsetX = metrics_.OffsetX;
    PhysOffsetY = metrics_.OffsetY;
    // What remains of the paper after the printable width and the left strip: 5100 - 4900 - 100
    // leaves 100 on the right.
    UnprintableRight = SatCoord(int64_t{metrics_.PhysicalWidth} - metrics_.PageWidth - metrics_.OffsetX);
    UnprintableBottom = SatCoord(int64_t{metrics_.PhysicalHeight} - metrics_.PageHeight - metrics_.OffsetY);
    const int32_t lmm = host != nullptr ? host->LeftMarginMM() : 20, rmm = host != nullptr ? host->RightMarginMM() : 20;
    const int32_t tmm = host != nullptr ? host->TopMarginMM() : 20, bmm = host != nullptr ? host->BottomMarginMM() : 20;
    // Margins are measured from the paper's edge but offsets from the printable area, so the
    // unprintable strip is subtracted. At 600 ppi with a strip of 100, a 20 mm margin gives 472 -
    // 100 = 372, and a 3 mm one gives 70 - 100 = -30.
    LeftOffs = SatCoord(int64_t{MMToPixels(lmm, x)} - PhysOffsetX);
    TopOffs = SatCoord(int64_t{MMToPixels(tmm, y)} - PhysOffsetY);
    RightOffs = SatCoord(int64_t{MMToPixels(rmm, x)} - UnprintableRight);
    BottomOffs = SatCoord(int64_t{MMToPixels(bmm, y)} - UnprintableBottom);
    // On mirrored pages the right margin stands on the left, so it is set against the left strip.
    MirrorLeftOffs = SatCoord(int64_t{MMToPixels(rmm, x)} - PhysOffsetX);
    const TDVFixMarginsMode mode = host != nullptr ? host->FixMarginsMode() : TDVFixMarginsMode::dvfmmAutoCorrect;
    if (mode == TDVFixMarginsMode::dvfmmAutoCorrect) {
        // A left offset of -30 becomes 0 and the right offset shrinks by 30, which moves the text
        // area without changing its width. If the right offset falls below 0 it is raised to 0
        // below, and the area gets narrower.
        if (LeftOffs < 0) {
            RightOffs = SatCoord(int64_t{RightOffs} + LeftOffs);
            LeftOffs = 0;
        }
        if (TopOffs < 0) {
            BottomOffs = SatCoord(int64_t{BottomOffs} + TopOffs);
            TopOffs = 0;
        }
        RightOffs = std::max(RightOffs, 0);
        BottomOffs = std::max(BottomOffs, 0);
        MirrorLeftOffs = std::max(MirrorLeftOffs, 0);
    }
    // Header and footer documents are not printed here. Margins wider than
    // the page leave a print area of one pixel rather than a negative one.
    PrintAreaWidth = SatCoord(std::max<int64_t>(1, int64_t{metrics_.PageWidth} - LeftOffs - RightOffs));
    PrintAreaHeight = SatCoord(std::max<int64_t>(1, int64_t{metrics_.PageHeight} - TopOffs - BottomOffs));
}

int32_t TPrintableDVData::GetPrinterPageWidth() { return metrics_.PageWidth; }
int32_t TPrintableDVData::GetPrinterPageHeight() { return metrics_.PageHeight; }

// With mirrored margins even pages use the swapped offset; page 1 keeps LeftOffs. The width of the
// print area is the same on both sides.
int32_t TPrintableDVData::GetPrintAreaLeft(int pageNo) {
    TDVPrintHost* host = GetPrintHost();
    if (host != nullptr && host->MirrorMargins() && pageNo % 2 == 0) return MirrorLeftOffs;
    return LeftOffs;
}

platform::TRect TPrintableDVData::PageRect() { return platform::TRect(0, 0, metrics_.PageWidth, metrics_.PageHeight); }

platform::TRect TPrintableDVData::PrintAreaRect(int pageNo) {
    const int32_t left = GetPrintAreaLeft(pageNo);
    return platform::TRect(left, TopOffs, SatCoord(int64_t{left} + PrintAreaWidth),
                           SatCoord(int64_t{TopOffs} + PrintAreaHeight));
}

void TPrintableDVData::DoPagePrepaint(TCanvas& canvas, int pageNo, bool preview, bool) {
    TDVPrintHost* host = GetPrintHost();
    const platform::TRect page = PageRect(), area = PrintAreaRect(pageNo);
    // The host paints before the clip is saved and narrowed, so its drawing is not cut to the
    // margins. Narrowing intersects with an existing clip so that it never widens the caller's.
    // One clip is remembered, so each call needs its DoPagePostpaint before the next page.
    if (host != nullptr) host->DoPagePrepaint(pageNo, canvas, preview, page, area);
    hadClip_ = canvas.HasClip();
    savedClip_ = canvas.ClipRect();
    if (host != nullptr && host->ClipMargins())
        canvas.SetClipRect(hadClip_ ? platform::IntersectRect(savedClip_, area) : area);
}

void TPrintableDVData::DoPagePostpaint(TCanvas& canvas, int pageNo, bool preview) {
    // The clip is restored first, so that footnotes, the note separator and the host's own
    // painting are not cut to the print area.
    if (hadClip_) canvas.SetClipRect(savedClip_);
    else canvas.ResetClip();
    TCustomMainPtblDVData::DoPagePostpaint(canvas, pageNo, preview);
    hadClip_ = false;
    if (TDVPrintHost* host = GetPrintHost())
        host->DoPagePostpaint(pageNo, canvas, preview, PageRect(), PrintAreaRect(pageNo));
}

TCanvas* TPrintableDVData::CreatePrintingCanvas() {
    TDVPrintHost* host = GetPrintHost();
    return host != nullptr ? host->GetPrinterCanvas() : nullptr;
}

// Nothing to release: CreatePrintingCanvas borrows the host's canvas.
void TPrintableDVData::FreePrintingCanvas() {}

void TPrintableDVData::DoFormattingProgress(int pageCompleted, TDVPrintingStep step) {
    if (TDVPrintHost* host = GetPrintHost()) host->DoFormatting(pageCompleted, step);
}

}  // namespace richtext
