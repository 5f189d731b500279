// Printable data drawn inside a rectangle of another page (footnotes, and
// the base of table cells' contents), and the endnote data drawn below the
// body text or on pages of its own.
#include "richtext/model/DVNote.h"
#include "richtext/view/PtDVData.h"

namespace richtext {

using platform::TCanvas;

// ---------------------------------------------------------------------------
// TRectPtblDVData

TRectPtblDVData::TRectPtblDVData(TCustomDocView* owner, TCustomPrintableDVData* parent, TCustomDVData* source)
    : TCustomMultiPagePtblDVData(owner), SourceData(source), Parent(parent) {
    // A null source leaves the data without shared items, which is the case for a footnote data
    // built from a null note.
    if (source != nullptr) ShareItemsFrom(*source);
}

TRectPtblDVData::~TRectPtblDVData() = default;

// Climbs the parent chain until it meets a main data. Callers must expect null, which comes back
// when the chain ends or reaches a parent that is neither a main, a rectangle nor an endnote data.
// The depth limit also makes the walk end if the parents ever form a ring.
TCustomMainPtblDVData* TRectPtblDVData::GetMainData() {
    TCustomPrintableDVData* p = Parent;
    // Rectangles may nest (a cell inside a cell); the chain is short.
    for (int depth = 0; p != nullptr && depth < 1024; ++depth) {
        if (auto* main = dynamic_cast<TCustomMainPtblDVData*>(p)) return main;
        auto* rect = dynamic_cast<TRectPtblDVData*>(p);
        if (rect == nullptr) {
            // An endnote data holds its main data directly, so the walk ends here; that pointer
            // may itself be null.
            if (auto* end = dynamic_cast<TDVEndnotePtblDVData*>(p)) return end->Main;
            return nullptr;
        }
        p = rect->Parent;
    }
    return nullptr;
}

// Shifts the page start by the rectangle's own origin. With Top 300 and DY 20, a page that starts
// at 1000 yields 680, and a data without pages yields -320. The sums run in 64 bits and are
// narrowed only at the end.
int32_t TRectPtblDVData::GetPageStartY(int pageNo) {
    const int64_t origin = int64_t{Top} + DY;
    if (Pages.Count() == 0) return SatCoord(-origin);
    return SatCoord(int64_t{TCustomMultiPagePtblDVData::GetPageStartY(pageNo)} - origin);
}

TDVColorMode TRectPtblDVData::GetColorMode() {
    TCustomMainPtblDVData* main = GetMainData();
    return main != nullptr ? main->GetColorMode() : TDVColorMode::dvcmPrinterColor;
}

// Passes one level up, so a nested rectangle's call climbs through each enclosing one. The number
// stays an index into this data's draw lines, not the parent's.
void TRectPtblDVData::DrawItemHook(TCanvas& canvas, int drawItemNo, int x, int y) {
    if (Parent != nullptr) Parent->DrawItemHook(canvas, drawItemNo, x, y);
}

void TRectPtblDVData::DrawCheckpointHook(TCanvas& canvas, int drawItemNo, int x, int y) {
    if (Parent != nullptr) Parent->DrawCheckpointHook(canvas, drawItemNo, x, y);
}

// A rectangle inside note data counts as note data too, and the paginator then collects no
// footnotes from its lines.
bool TRectPtblDVData::IsNoteData() { return Parent != nullptr && Parent->IsNoteData(); }

TDVPrintHost* TRectPtblDVData::GetPrintHost() {
    TCustomMainPtblDVData* main = GetMainData();
    return main != nullptr ? main->GetPrintHost() : nullptr;
}

TCanvas* TRectPtblDVData::GetCanvas() {
    TCustomMainPtblDVData* main = GetMainData();
    return main != nullptr ? main->GetCanvas() : nullptr;
}

TCanvas* TRectPtblDVData::GetFormatCanvasFor(TCanvas* canvas) {
    TCustomMainPtblDVData* main = GetMainData();
    return main != nullptr ? main->GetFormatCanvasFor(canvas) : canvas;
}

// The canvas is ignored: the resolution comes from the main data, so a rectangle is measured like
// the page around it. Without a main data the present PrnRes stays. FormatNote passes PrnRes
// itself as r, hence the address test.
void TRectPtblDVData::FillResolutionInfo(TCanvas*, TDVResolutionInfo& r) {
    if (TCustomMainPtblDVData* main = GetMainData()) PrnRes = main->PrnRes;
    if (&r != &PrnRes) r = PrnRes;
}

// ---------------------------------------------------------------------------
// TDVFootnotePtblDVData

TDVFootnotePtblDVData::TDVFootnotePtblDVData(TCustomDocView* owner, TCustomPrintableDVData* parent,
                                             TDVFootnoteItemInfo* note)
    : TRectPtblDVData(owner, parent, note != nullptr ? note->Document.get() : nullptr), FootnoteItem(note) {}

// The parent's font cache can be shared only if it was built for the same canvas, style and
// special-drawing state. Null tells both callers below to use a cache of their own.
TDVFontInfoCache* TDVFootnotePtblDVData::ParentFonts(platform::TCanvas* canvas) {
    TDVFontInfoCache* fonts = Parent != nullptr ? Parent->FontInfoCache() : nullptr;
    if (fonts == nullptr || canvas == nullptr || fonts->Canvas != canvas || fonts->Style != GetDVStyle() ||
        fonts->StateFlag != ((GetStateFlags() & kStateSpecialDrawing) != 0))
        return nullptr;
    return fonts;
}

void TDVFootnotePtblDVData::CreateFontInfoCache(platform::TCanvas* canvas) {
    if (ParentFonts(canvas) == nullptr) TRectPtblDVData::CreateFontInfoCache(canvas);
}

// Uses the same test as CreateFontInfoCache; if the two differed, a cache could be asked for that
// was never created.
TDVFontInfoCache* TDVFootnotePtblDVData::GetFontInfoCache(platform::TCanvas* canvas, TCustomDVFormattedData* data) {
    if (TDVFontInfoCache* fonts = ParentFonts(canvas)) return fonts;
    return TRectPtblDVData::GetFontInfoCache(canvas, data);
}

// The resolution is taken over first, so that PrnRes is current when the layout runs.
void TDVFootnotePtblDVData::FormatNote() {
    FillResolutionInfo(nullptr, PrnRes);
    FormatDocument(false, true, true, 0, GetFormatCanvas(), false, false, false);
}

namespace {

bool NumbersPerPage(TCustomDVData& data) {
    TDVStyle* style = data.GetDVStyle();
    return style != nullptr && style->FootnotePageReset;
}

}  // namespace

// Zero means that numbers do not restart on each page. Otherwise a PageNumber of 0 or less gives
// 4, so setting a first number of 2 changes the result from 4 to 2.
int32_t TDVFootnotePtblDVData::GetPrintedNoteNumber() {
    if (!NumbersPerPage(*this)) return 0;
    return PageNumber > 0 ? PageNumber : 4;
}

bool TDVFootnotePtblDVData::ShowsOwnNumber() {
    // Only a reference among the footnote's own items asks this data for
    // the number; one inside a nested table asks its cell.
    for (int i = 0; i < ItemListCount(); ++i)
        if (GetItem(i)->StyleNo == dvsNoteReference) return true;
    return false;
}

void TDVFootnotePtblDVData::SetPageNumber(int32_t number) {
    // Must be read before PageNumber is overwritten, as the comparison below decides whether the
    // layout is affected.
    const int32_t shown = GetPrintedNoteNumber();
    PageNumber = number;
    if (!NumbersPerPage(*this)) return;
    // AddLineFootnotes records this binding while paginating. The index is checked against the
    // present draw lines, and the cast skips a line that carries no note number.
    if (BoundData != nullptr && BoundDrawItemNo >= 0 && BoundDrawItemNo < BoundData->DrawLines.Count())
        if (auto* info = dynamic_cast<TDVNotePrintInfo*>(BoundData->DrawLines.At(BoundDrawItemNo)))
            info->PageNumber = number;
    // The layout depends on the number only through the references in the
    // footnote's text, which measure it; the text drawn asks for it anew.
    // A footnote not laid out yet is laid out once it has a number.
    if (GetPrintedNoteNumber() == shown || GetFormatCanvas() == nullptr) return;
    if (ShowsOwnNumber() || (DrawLines.Count() == 0 && ItemListCount() > 0)) FormatNote();
}

// ---------------------------------------------------------------------------
// TDVEndnotePtblDVData

TDVEndnotePtblDVData::TDVEndnotePtblDVData(TCustomDocView* owner, TCustomMainPtblDVData* main,
                                           TDVEndnoteItemInfo* note)
    : TCustomMultiPagePtblDVData(owner), EndnoteItem(note), Main(main) {
    if (note != nullptr && note->Document) ShareItemsFrom(*note->Document);
}

// The note item keeps ownership of the document; the caller gets a plain pointer.
TCustomDVData* TDVEndnotePtblDVData::GetSourceDataForPrinting() {
    return EndnoteItem != nullptr ? EndnoteItem->Document.get() : nullptr;
}

// Moves the page start up by the main page's top offset and margin and by where the note begins:
// StartY on the first page, NextStartY on later ones. With a base of 0, TopOffs 50, TopMarginPix
// 100 and StartY 400, page 1 gives -550.
int32_t TDVEndnotePtblDVData::GetPageStartY(int pageNo) {
    int64_t y = TCustomMultiPagePtblDVData::GetPageStartY(pageNo);
    if (Main != nullptr) y -= int64_t{Main->TopOffs} + Main->TopMarginPix;
    y -= pageNo <= 1 ? StartY : NextStartY;
    return SatCoord(y);
}

int32_t TDVEndnotePtblDVData::GetPrintAreaLeft(int pageNo) {
    return Main != nullptr ? Main->GetPrintAreaLeft(pageNo) : 0;
}

int32_t TDVEndnotePtblDVData::GetPrintAreaTop() { return Main != nullptr ? Main->GetPrintAreaTop() : 0; }

TDVColorMode TDVEndnotePtblDVData::GetColorMode() {
    return Main != nullptr ? Main->GetColorMode() : TDVColorMode::dvcmPrinterColor;
}

// FormatNextPage calls this right after RememberUsedHeight. It adds the space above the note on
// that page, so a RunningY of 200 with StartY 400 becomes 600.
void TDVEndnotePtblDVData::AdjustUsedHeight(int pageNo) {
    RunningY = SatCoord(int64_t{RunningY} + (pageNo <= 1 ? StartY : NextStartY));
}

TDVPrintHost* TDVEndnotePtblDVData::GetPrintHost() { return Main != nullptr ? Main->GetPrintHost() : nullptr; }
int TDVEndnotePtblDVData::GetAreaWidth() { return Main != nullptr ? Main->GetAreaWidth() : 0; }
int TDVEndnotePtblDVData::GetAreaHeight() { return Main != nullptr ? Main->GetAreaHeight() : 0; }
TCanvas* TDVEndnotePtblDVData::GetCanvas() { return Main != nullptr ? Main->GetCanvas() : nullptr; }

TCanvas* TDVEndnotePtblDVData::GetFormatCanvasFor(TCanvas* canvas) {
    return Main != nullptr ? Main->GetFormatCanvasFor(canvas) : canvas;
}

// Works as in TRectPtblDVData, but reads the main data directly, with no parent chain to climb.
void TDVEndnotePtblDVData::FillResolutionInfo(TCanvas*, TDVResolutionInfo& r) {
    if (Main != nullptr) PrnRes = Main->PrnRes;
    if (&r != &PrnRes) r = PrnRes;
}

void TDVEndnotePtblDVData::FormatNote() {
    FillResolutionInfo(nullptr, PrnRes);
    FormatDocument(false, true, true, 0, GetFormatCanvas(), false, false, false);
}

}  // namespace richtext
