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
    std::stable_sort(List.begin(), List.end(), [](TDVFootnotePtblDVData* a, TDVFootnotePtblDVData* b) {
        const int32_t na = a != nullptr && a->FootnoteItem != nullptr ? a->FootnoteItem->Counter : 0;
        const int32_t nb = b != nullptr && b->FootnoteItem != nullptr ? b->FootnoteItem->Counter : 0;
        return na < nb;
    });
}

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
    if (source.FootnoteRefs) FootnoteRefs = std::make_unique<TDVFootnoteRefList>(*source.FootnoteRefs);
}

TDVPageInfo& TDVPageCollection::Add() {
    pages_.emplace_back();
    return pages_.back();
}

// ---------------------------------------------------------------------------
// TCustomPrintableDVData

TCustomPrintableDVData::TCustomPrintableDVData(TCustomDocView* owner) : TDocViewDVData(owner) {}
TCustomPrintableDVData::~TCustomPrintableDVData() = default;

uint16_t TCustomPrintableDVData::GetStateFlags() {
    return static_cast<uint16_t>(TDocViewDVData::GetStateFlags() | dvstPrinting | dvstPrinterMeasuring);
}

void TCustomPrintableDVData::FillResolutionInfo(TCanvas* canvas, TDVResolutionInfo& r) {
    TDocViewDVData::FillResolutionInfo(canvas, r);
}

void TCustomPrintableDVData::GetPageDrawRange(int, int& firstDrawItem, int& firstPart, int& lastDrawItem) {
    firstDrawItem = 0;
    firstPart = -1;
    lastDrawItem = DrawLines.Count() - 1;
}

void TCustomPrintableDVData::DrawPage(int, TCanvas&, bool, bool) {}
void TCustomPrintableDVData::PaintMultiPartBackground(TCanvas&, int, int, int, int) {}
void TCustomPrintableDVData::DrawPageBackground(TCanvas&, const platform::TRect&) {}
void TCustomPrintableDVData::DrawParaBackgrounds(TCanvas&, int, int, int, int) {}
void TCustomPrintableDVData::DrawOneLine(TCanvas&, int, int, int, int32_t) {}

// ---------------------------------------------------------------------------
// TCustomMultiPagePtblDVData

TCustomMultiPagePtblDVData::TCustomMultiPagePtblDVData(TCustomDocView* owner) : TCustomPrintableDVData(owner) {}
TCustomMultiPagePtblDVData::~TCustomMultiPagePtblDVData() = default;

int32_t TCustomMultiPagePtblDVData::GetPageStartY(int pageNo) {
    if (pageNo < 1 || pageNo > Pages.Count()) return 0;
    return Pages.Page(pageNo).StartY;
}

int32_t TCustomMultiPagePtblDVData::GetPageStartY2(int pageNo) {
    if (pageNo < 1 || pageNo > Pages.Count()) return 0;
    return Pages.Page(pageNo).StartY2;
}

bool TCustomMultiPagePtblDVData::PageExists(int pageNo) {
    return pageNo <= Pages.Count() || (Pages.Count() == 0 && pageNo < 2);
}

void TCustomMultiPagePtblDVData::GetPageDrawRange(int pageNo, int& firstDrawItem, int& firstPart,
                                                  int& lastDrawItem) {
    TCustomPrintableDVData::GetPageDrawRange(pageNo, firstDrawItem, firstPart, lastDrawItem);
}

TDVFootnotePtblDVData* TCustomMultiPagePtblDVData::GetFootnoteForItem(const TCustomDVItemInfo* noteItem) {
    TDVPrintHost* host = GetPrintHost();
    return host != nullptr ? host->GetFootnoteForItem(noteItem) : nullptr;
}

int32_t TCustomMultiPagePtblDVData::GetNoteSeparatorHeight() {
    TDVPrintHost* host = GetPrintHost();
    return host != nullptr ? host->GetNoteSeparatorHeight() : 0;
}

TDVPrintHost* TCustomMultiPagePtblDVData::GetPrintHost() { return nullptr; }

void TCustomMultiPagePtblDVData::FormatNextPage(int&, int32_t&, int32_t&, int32_t&, bool&, int32_t&,
                                                std::unique_ptr<TDVFootnoteRefList>&, bool) {}

bool TCustomMultiPagePtblDVData::FitDataToPageHeight(TCustomDVFormattedData&, int32_t&, bool,
                                                     const TDVResolutionInfo&, bool, bool) {
    return true;
}

int32_t TCustomMultiPagePtblDVData::LineBottom(int) { return 0; }
int32_t TCustomMultiPagePtblDVData::LineTop(int) { return 0; }
void TCustomMultiPagePtblDVData::StorePageFootnotes(int, std::unique_ptr<TDVFootnoteRefList>&) {}
void TCustomMultiPagePtblDVData::ClosePage(int, int32_t) {}

// ---------------------------------------------------------------------------
// TCustomMainPtblDVData

TCustomMainPtblDVData::TCustomMainPtblDVData(TCustomDocView* owner) : TCustomMultiPagePtblDVData(owner) {}
TCustomMainPtblDVData::~TCustomMainPtblDVData() = default;

void TCustomMainPtblDVData::StartFormatting() {}
int TCustomMainPtblDVData::FormatPages() { return Pages.Count(); }
void TCustomMainPtblDVData::FinishFormatting() {}
void TCustomMainPtblDVData::Prepare() {}
bool TCustomMainPtblDVData::SavePageAsDVF(platform::TStream&, int, TColor, const TDVBackground*,
                                          const TDVLayoutInfo*) {
    return false;
}
int32_t TCustomMainPtblDVData::GetPageStartY(int pageNo) { return TCustomMultiPagePtblDVData::GetPageStartY(pageNo); }
int32_t TCustomMainPtblDVData::GetPageStartY2(int pageNo) {
    return TCustomMultiPagePtblDVData::GetPageStartY2(pageNo);
}
void TCustomMainPtblDVData::CheckPageNo(int pageNo) {
    if (pageNo < 1 || pageNo > Pages.Count()) throw EDocViewError(dverr::InvalidPageNumber);
}
void TCustomMainPtblDVData::DrawPage(int pageNo, TCanvas& canvas, bool preview, bool correction) {
    if (pageNo > 0) TCustomMultiPagePtblDVData::DrawPage(pageNo, canvas, preview, correction);
}
void TCustomMainPtblDVData::DoPagePostpaint(TCanvas&, int, bool) {}
TColor TCustomMainPtblDVData::GetColor() {
    return TransparentBackground ? platform::clNone : TCustomMultiPagePtblDVData::GetColor();
}
int32_t TCustomMainPtblDVData::GetFirstPageSpaceAbove() {
    TDVPrintHost* host = GetPrintHost();
    return host != nullptr ? host->FirstPageOffset() : 0;
}
void TCustomMainPtblDVData::RememberUsedHeight(int32_t height) { usedHeight_ = height; }
void TCustomMainPtblDVData::AdjustUsedHeight(int) {}
TCanvas* TCustomMainPtblDVData::GetFormatCanvasFor(TCanvas* canvas) {
    return printerCanvas_ ? printerCanvas_.get() : canvas;
}
void TCustomMainPtblDVData::StorePageFootnotes(int, std::unique_ptr<TDVFootnoteRefList>&) {}

// ---------------------------------------------------------------------------
// TPrintableDVData

TPrintableDVData::TPrintableDVData(TCustomDocView* owner) : TCustomMainPtblDVData(owner) {}
TPrintableDVData::~TPrintableDVData() = default;

TDVPrintHost* TPrintableDVData::GetPrintHost() {
    if (host_ != nullptr) return host_;
    return dynamic_cast<TDVPrintHost*>(Control());
}
void TPrintableDVData::Prepare() {}
int32_t TPrintableDVData::GetPrinterPageWidth() { return metrics_.PageWidth; }
int32_t TPrintableDVData::GetPrinterPageHeight() { return metrics_.PageHeight; }
int32_t TPrintableDVData::GetPrintAreaLeft(int) { return LeftOffs; }
void TPrintableDVData::DoPagePrepaint(TCanvas&, int, bool, bool) {}
void TPrintableDVData::DoPagePostpaint(TCanvas&, int, bool) {}
std::unique_ptr<TCanvas> TPrintableDVData::CreatePrintingCanvas() { return nullptr; }
void TPrintableDVData::FreePrintingCanvas() {}
void TPrintableDVData::DoFormattingProgress(int, TDVPrintingStep) {}
platform::TRect TPrintableDVData::PageRect() { return {}; }
platform::TRect TPrintableDVData::PrintAreaRect(int) { return {}; }

// ---------------------------------------------------------------------------
// Rectangle and note data

TRectPtblDVData::TRectPtblDVData(TCustomDocView* owner, TCustomPrintableDVData* parent, TCustomDVData* source)
    : TCustomMultiPagePtblDVData(owner), SourceData(source), Parent(parent) {
    if (source != nullptr) ShareItemsFrom(*source);
}
TRectPtblDVData::~TRectPtblDVData() = default;
TCustomMainPtblDVData* TRectPtblDVData::GetMainData() { return nullptr; }
int32_t TRectPtblDVData::GetPageStartY(int pageNo) { return TCustomMultiPagePtblDVData::GetPageStartY(pageNo); }
TDVColorMode TRectPtblDVData::GetColorMode() { return TDVColorMode::dvcmPrinterColor; }
void TRectPtblDVData::DrawItemHook(TCanvas&, int, int, int) {}
void TRectPtblDVData::DrawCheckpointHook(TCanvas&, int, int, int) {}
bool TRectPtblDVData::IsNoteData() { return false; }
TDVPrintHost* TRectPtblDVData::GetPrintHost() { return nullptr; }
TCanvas* TRectPtblDVData::GetCanvas() { return nullptr; }
TCanvas* TRectPtblDVData::GetFormatCanvasFor(TCanvas* canvas) { return canvas; }
void TRectPtblDVData::FillResolutionInfo(TCanvas* canvas, TDVResolutionInfo& r) {
    TCustomMultiPagePtblDVData::FillResolutionInfo(canvas, r);
}

TDVFootnotePtblDVData::TDVFootnotePtblDVData(TCustomDocView* owner, TCustomPrintableDVData* parent,
                                             TDVFootnoteItemInfo* note)
    : TRectPtblDVData(owner, parent, note != nullptr ? note->Document.get() : nullptr), FootnoteItem(note) {}
void TDVFootnotePtblDVData::FormatNote() {}

TDVEndnotePtblDVData::TDVEndnotePtblDVData(TCustomDocView* owner, TCustomMainPtblDVData* main,
                                           TDVEndnoteItemInfo* note)
    : TCustomMultiPagePtblDVData(owner), EndnoteItem(note), Main(main) {
    if (note != nullptr && note->Document) ShareItemsFrom(*note->Document);
}
TCustomDVData* TDVEndnotePtblDVData::GetSourceDataForPrinting() {
    return EndnoteItem != nullptr ? EndnoteItem->Document.get() : nullptr;
}
int32_t TDVEndnotePtblDVData::GetPageStartY(int pageNo) { return TCustomMultiPagePtblDVData::GetPageStartY(pageNo); }
int32_t TDVEndnotePtblDVData::GetPrintAreaLeft(int pageNo) { return Main != nullptr ? Main->GetPrintAreaLeft(pageNo) : 0; }
int32_t TDVEndnotePtblDVData::GetPrintAreaTop() { return Main != nullptr ? Main->GetPrintAreaTop() : 0; }
TDVColorMode TDVEndnotePtblDVData::GetColorMode() {
    return Main != nullptr ? Main->GetColorMode() : TDVColorMode::dvcmPrinterColor;
}
void TDVEndnotePtblDVData::AdjustUsedHeight(int) {}
TDVPrintHost* TDVEndnotePtblDVData::GetPrintHost() { return Main != nullptr ? Main->GetPrintHost() : nullptr; }
int TDVEndnotePtblDVData::GetAreaWidth() { return Main != nullptr ? Main->GetAreaWidth() : 0; }
int TDVEndnotePtblDVData::GetAreaHeight() { return Main != nullptr ? Main->GetAreaHeight() : 0; }
TCanvas* TDVEndnotePtblDVData::GetCanvas() { return Main != nullptr ? Main->GetCanvas() : nullptr; }
TCanvas* TDVEndnotePtblDVData::GetFormatCanvasFor(TCanvas* canvas) {
    return Main != nullptr ? Main->GetFormatCanvasFor(canvas) : canvas;
}
void TDVEndnotePtblDVData::FillResolutionInfo(TCanvas* canvas, TDVResolutionInfo& r) {
    if (Main != nullptr) r = Main->PrnRes;
    else TCustomMultiPagePtblDVData::FillResolutionInfo(canvas, r);
}
void TDVEndnotePtblDVData::FormatNote() {}

}  // namespace richtext
