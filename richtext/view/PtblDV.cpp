/*
 * Lays a document out for a printer, cuts it into pages and prints them, with its footnotes and
 * endnotes. SetSource shares the source view's items with a hidden view, Paginate computes the
 * pages and Print draws them one by one. Pagination has a fixed order: footnotes are measured, the
 * body is cut into pages, footnotes are moved clear of the text, and endnotes are then laid out
 * from the last body page on. The hidden view passes the layout data's questions and events on to
 * the print component. Notes refer to the layout data and the source's items, so they are dropped
 * before either is let go.
 */
#include "richtext/view/PtblDV.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>

#include "platform/ui/Printers.h"
#include "richtext/model/DVClasses.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVNote.h"

namespace richtext {

using platform::TCanvas;
using platform::TRect;

namespace {

// Positions are computed in 64 bits and narrowed here, so an extreme value stops at the limit
// instead of wrapping to the other sign: 3000000000 becomes 2147483647.
int32_t SaturateToInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

// ---------------------------------------------------------------------------
// Note lists

void TDVFootnoteList::SortByItem() {
    // The items are unrelated objects, and the built-in < on such pointers has no guaranteed
    // order. std::less gives a total one, and Find must search with the same comparison.
    std::sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) {
        return std::less<const void*>()(a->FootnoteItem, b->FootnoteItem);
    });
    // Key i belongs to footnote i. Find uses a position found among the keys directly as an index
    // into the footnotes.
    keys_.resize(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) keys_[i] = items_[i]->FootnoteItem;
}

// Both branches are binary searches, so SortByItem must have run after the last Add. Equal sizes
// mean the keys are current; Add empties them, and the search then reads the footnotes themselves.
// An empty list takes the first branch and gives nullptr.
TDVFootnotePtblDVData* TDVFootnoteList::Find(const TCustomDVItemInfo* noteItem) const {
    const void* key = noteItem;
    if (keys_.size() == items_.size()) {
        const auto k = std::lower_bound(keys_.begin(), keys_.end(), key, std::less<const void*>());
        if (k == keys_.end() || *k != key) return nullptr;
        return items_[static_cast<size_t>(k - keys_.begin())].get();
    }
    auto it = std::lower_bound(items_.begin(), items_.end(), key, [](const auto& a, const void* k) {
        return std::less<const void*>()(a->FootnoteItem, k);
    });
    if (it == items_.end() || static_cast<const void*>((*it)->FootnoteItem) != key) return nullptr;
    return it->get();
}

// AddEndnotePages fills Pages, and this method reads it back: the entry names the first endnote on
// the page, and the endnotes after it are found by walking on. An Index of -1 means that no
// endnote begins on the last body page, so nothing is drawn. A page number out of range is
// ignored.
void TDVEndnoteList::DrawPage(int pageNo, TCanvas& canvas, bool preview, bool correction) {
    if (pageNo < 1 || pageNo > static_cast<int>(Pages.size()) || Owner == nullptr) return;
    const TDVEndnotePage& entry = Pages[static_cast<size_t>(pageNo - 1)];
    if (entry.Index < 0 || entry.Index >= Count()) return;
    TCustomPrintableDV* view = Owner->PrintableView();
    TPrintableDVData& main = view->PrintableData();
    int index = entry.Index;
    TDVEndnotePtblDVData* note = Items(index);
    const bool continuation = entry.Page > 1;
    // StartY and NextStartY count from the top of the text area, so the top offset and margin are
    // added to get a device position.
    if (pageNo == 1 || note->StartsPage) {
        const int32_t y = main.TopOffs + main.TopMarginPix + (continuation ? note->NextStartY : note->StartY);
        view->DrawNoteSeparatorAbove(pageNo, y, canvas, continuation || note->StartsPage);
    }
    if (entry.Page <= note->Pages.Count()) note->DrawPage(entry.Page, canvas, preview, correction);
    // The endnote goes on to a further page, so it fills this one to the end and no other can
    // follow it here.
    if (entry.Page < note->Pages.Count()) return;
    // The following endnotes share the page until one starts a page of its
    // own or runs over more than one.
    for (++index; index < Count(); ++index) {
        note = Items(index);
        if (note->StartsPage) break;
        // An endnote that begins here always shows its first page. If it has more, the next
        // entries of Pages stand for them, and the loop ends because nothing can come below it.
        if (note->Pages.Count() > 0) note->DrawPage(1, canvas, preview, correction);
        if (note->Pages.Count() > 1) break;
    }
}

// ---------------------------------------------------------------------------
// The printable view

TCustomPrintableDV::TCustomPrintableDV(platform::TWinControl* parent)
    : TCustomDocView(parent, [](TCustomDocView* view) -> std::unique_ptr<TDocViewDVData> {
          // PrintableData() casts the view's data to this type without a check, so the factory
          // must create exactly this kind.
          return std::make_unique<TPrintableDVData>(view);
      }) {
    SetVisible(false);
    SetBorderStyle(TBorderStyle::bsNone);
    SetTopMargin(0);
    SetBottomMargin(0);
    // From here on the data can put its questions to the view. PrintComponent is still null until
    // InitPrintableView sets it, which is why the answers below have defaults for that case.
    PrintableData().SetPrintHost(this);
}

TCustomPrintableDV::~TCustomPrintableDV() {
    // The notes refer to the data: they go first.
    Endnotes.reset();
    Footnotes.reset();
}

void TCustomPrintableDV::ApplyLayout(const TDVLayoutInfo& layout) { TCustomDocView::ApplyLayout(layout); }

TCanvas* TCustomPrintableDV::GetPrinterCanvas() {
    if (PrintComponent == nullptr) return nullptr;
    return &PrintComponent->Printer().MeasureCanvas();
}

// The printer reports one resolution, used for both axes. Without a print component the metrics
// keep their default values.
TDVPrinterMetrics TCustomPrintableDV::GetPrinterMetrics() {
    TDVPrinterMetrics m;
    if (PrintComponent == nullptr) return m;
    platform::TPrinter& p = PrintComponent->Printer();
    m.ResolutionX = m.ResolutionY = p.Resolution();
    m.OffsetX = p.OffsetX();
    m.OffsetY = p.OffsetY();
    m.PhysicalWidth = p.PhysicalWidth();
    m.PhysicalHeight = p.PhysicalHeight();
    m.PageWidth = p.PageWidth();
    m.PageHeight = p.PageHeight();
    return m;
}

TDVFixMarginsMode TCustomPrintableDV::FixMarginsMode() {
    return PrintComponent != nullptr ? PrintComponent->GetFixMarginsMode() : TDVFixMarginsMode::dvfmmAutoCorrect;
}

bool TCustomPrintableDV::ClipMargins() { return PrintComponent != nullptr && PrintComponent->GetClipMargins(); }

int32_t TCustomPrintableDV::FirstPageOffset() {
    return PrintComponent != nullptr ? PrintComponent->FirstPageOffset : 0;
}

int32_t TCustomPrintableDV::EndnoteStart() { return PrintComponent != nullptr ? PrintComponent->EndnoteStart : 0; }

void TCustomPrintableDV::SetEndnoteStart(int32_t value) {
    if (PrintComponent != nullptr) PrintComponent->EndnoteStart = value;
}

int TCustomPrintableDV::EndnotePageCount() {
    // The first entry stands for the last body page, which is already counted as a body page:
    // three entries mean two additional pages. The lower limit covers an empty list.
    return Endnotes ? std::max(0, static_cast<int>(Endnotes->Pages.size()) - 1) : 0;
}

void TCustomPrintableDV::DoFormatting(int pageCompleted, TDVPrintingStep step) {
    if (PrintComponent != nullptr) PrintComponent->DoFormatting(pageCompleted, step);
}

void TCustomPrintableDV::DoPagePrepaint(int pageNo, TCanvas& canvas, bool preview, const TRect& pageRect,
                                        const TRect& printAreaRect) {
    if (PrintComponent != nullptr) PrintComponent->DoPagePrepaint(pageNo, canvas, preview, pageRect, printAreaRect);
}

void TCustomPrintableDV::DoPagePostpaint(int pageNo, TCanvas& canvas, bool preview, const TRect& pageRect,
                                         const TRect& printAreaRect) {
    if (PrintComponent != nullptr) PrintComponent->DoPagePostpaint(pageNo, canvas, preview, pageRect, printAreaRect);
}

TDVFootnotePtblDVData* TCustomPrintableDV::GetFootnoteForItem(const TCustomDVItemInfo* noteItem) {
    return Footnotes ? Footnotes->Find(noteItem) : nullptr;
}

// Stacks the footnotes upwards from the bottom margin, last one first, so that item 0 ends up
// highest; KeepFootnotesBelowText and AddEndnotePages rely on that. With a page height of 7000, a
// bottom offset of 500 and notes 100 and 200 high, the second gets Top 6300 and the first 6200.
void TCustomPrintableDV::PlacePageFootnotes(int pageNo, TDVFootnoteRefList& list) {
    TPrintableDVData& d = PrintableData();
    list.SortByNumber();
    // Numbered on the page first: numbered per page, a footnote is laid out
    // again with its number, which may change its height.
    for (int i = 0; i < list.Count(); ++i) list.Items(i)->SetPageNumber(i + 1);
    int64_t y = int64_t{d.GetPrinterPageHeight()} - d.BottomOffs;
    const int64_t left = int64_t{d.GetPrintAreaLeft(pageNo)} + ScreenToDeviceX(LeftMargin(), d.PrnRes);
    for (int i = list.Count() - 1; i >= 0; --i) {
        TDVFootnotePtblDVData* note = list.Items(i);
        y -= note->NoteHeight();
        note->Top = SaturateToInt32(y);
        note->Left = SaturateToInt32(left);
    }
}

// y is the lower edge of the separator's band, and the line runs through the band's middle. The
// line is also inset by half the band's height at each end. With a print area of 4000, margins of
// 100 each and a band of 66, a short line is 3800 / 3 - 66 = 1200 long and starts 33 right of the
// margin.
void TCustomPrintableDV::DrawNoteSeparatorAbove(int pageNo, int32_t y, TCanvas& canvas, bool fullWidth) {
    TPrintableDVData& d = PrintableData();
    const int64_t half = NoteSeparatorHeight / 2;
    const int64_t left = int64_t{d.GetPrintAreaLeft(pageNo)} + ScreenToDeviceX(LeftMargin(), d.PrnRes) + half;
    int64_t width = int64_t{d.PrintAreaWidth} - ScreenToDeviceX(LeftMargin(), d.PrnRes) -
                    ScreenToDeviceX(RightMargin(), d.PrnRes);
    if (!fullWidth) width /= 3;
    width -= NoteSeparatorHeight;
    // Wide margins on a narrow print area can leave no room; the line is then omitted, not drawn
    // backwards.
    if (width <= 0) return;
    canvas.Pen().Width = std::max<int32_t>(1, NoteLineWidth);
    canvas.Pen().Style = platform::TPenStyle::psInsideFrame;
    canvas.Pen().Color = static_cast<platform::TColor>(0x808080);
    const int32_t ly = SaturateToInt32(int64_t{y} - half);
    canvas.MoveTo(SaturateToInt32(left), ly);
    canvas.LineTo(SaturateToInt32(left + width), ly);
}

void TCustomPrintableDV::DrawPage(int pageNo, TCanvas& canvas, bool preview, bool correction) {
    TPrintableDVData& d = PrintableData();
    const int body = d.Pages.Count();
    d.CheckPageNo(pageNo);
    // On an endnote page the body data draws only the page's background
    // and events.
    d.DrawPage(pageNo, canvas, preview, correction);
    // The last body page is drawn by both: first its text, then the endnotes that begin below it.
    // With 5 body pages, page 5 is endnote page 1 and page 7 is endnote page 3.
    if (Endnotes && pageNo >= body) Endnotes->DrawPage(pageNo - body + 1, canvas, preview, correction);
}

// ---------------------------------------------------------------------------
// The print component

TCustomDVPrint::TCustomDVPrint(platform::TWinControl* /*owner*/) {}

TCustomDVPrint::~TCustomDVPrint() {
    // The source may outlive this component and must not notify it after it is gone.
    if (source_ != nullptr) source_->RemoveFreeNotification(this);
    source_ = nullptr;
    if (view_) {
        // The notes hold pointers to the view's data, so they go while that data still exists and
        // before it gives up the shared items.
        view_->Endnotes.reset();
        view_->Footnotes.reset();
        view_->PrintableData().StopSharingItems();
    }
}

std::unique_ptr<TCustomPrintableDV> TCustomDVPrint::CreatePrintableView(platform::TWinControl* /*parent*/) {
    return nullptr;
}

// CreatePrintableView is virtual, and a call made during construction reaches only the class being
// constructed. Called from the base constructor, this would leave the view null.
void TCustomDVPrint::InitPrintableView(platform::TWinControl* owner) {
    view_ = CreatePrintableView(owner);
    if (view_) view_->PrintComponent = this;
}

platform::TPrinter& TCustomDVPrint::Printer() const { return printer_ != nullptr ? *printer_ : platform::Printer(); }

// These four settings live in the view's data, so InitPrintableView must have made a view before
// they are used.
bool TCustomDVPrint::TransparentBackground() const { return view_->PrintableData().TransparentBackground; }
void TCustomDVPrint::SetTransparentBackground(bool v) { view_->PrintableData().TransparentBackground = v; }
TDVColorMode TCustomDVPrint::ColorMode() const { return view_->PrintableData().ColorMode; }
void TCustomDVPrint::SetColorMode(TDVColorMode mode) { view_->PrintableData().ColorMode = mode; }

// The source and the shared items stay, so the document can be paginated again at once. With
// ready_ false, Print does nothing until that has happened.
void TCustomDVPrint::ResetPages() {
    ready_ = false;
    pagesCount_ = 0;
    if (!view_) return;
    view_->Endnotes.reset();
    view_->Footnotes.reset();
}

// StartFormatting is paired with FinishFormatting, which DoPaginate calls on success and on
// failure alike.
void TCustomDVPrint::PrepareView() {
    view_->SetVScrollVisible(false);
    view_->SetHScrollVisible(false);
    view_->Endnotes.reset();
    view_->Footnotes.reset();
    view_->PrintableData().StartFormatting();
}

// Must run before the body is cut into pages, because GetFootnoteForItem finds nothing until this
// list exists and is sorted.
void TCustomDVPrint::BuildFootnotes() {
    TPrintableDVData& d = view_->PrintableData();
    TCanvas* canvas = d.PrinterCanvas();
    if (canvas == nullptr) return;
    // Measured before the exits for a document without footnotes, since endnotes use the same
    // separator height.
    view_->NoteSeparatorHeight = canvas->TextHeight("-");
    view_->NoteLineWidth = ScreenToDeviceY(1, d.PrnRes);
    TCustomDocView* notesView = GetDocumentForNotes();
    if (notesView == nullptr) return;
    TCustomDVData* notesData = &notesView->DVData();
    TDVFootnoteItemInfo* note = FirstFootnote(notesData);
    if (note == nullptr) return;
    view_->Footnotes = std::make_unique<TDVFootnoteList>(&d);
    const int64_t width = int64_t{d.GetPrinterPageWidth()} - d.LeftOffs - d.RightOffs;
    for (; note != nullptr; note = NextFootnote(notesData, note)) {
        auto footnote = std::make_unique<TDVFootnotePtblDVData>(view_.get(), &d, note);
        footnote->BackColor = platform::clNone;
        footnote->Left = d.LeftOffs;
        // Offsets wider than the page would give a negative width; the layout gets at least one
        // pixel.
        footnote->Width = SaturateToInt32(std::max<int64_t>(1, width));
        footnote->Top = 0;
        footnote->Height = 1;
        footnote->FormatNote();
        view_->Footnotes->Add(std::move(footnote));
    }
    // Sorted once after the last Add, which suits the look-ups by item. The order on a page is set
    // separately in PlacePageFootnotes.
    view_->Footnotes->SortByItem();
}

// PlacePageFootnotes works up from the page bottom without looking at the text, so high notes can
// reach into it. Where the first note begins above the end of text and separator, all notes of
// that page move down by the same amount and keep their spacing. With a text end of 6360 and a
// first top of 6200, each moves down 160.
void TCustomDVPrint::KeepFootnotesBelowText(int bodyPages) {
    TPrintableDVData& d = view_->PrintableData();
    for (int pageNo = 1; pageNo <= bodyPages && pageNo <= d.Pages.Count(); ++pageNo) {
        TDVPageInfo& page = d.Pages.Page(pageNo);
        if (!page.FootnoteRefs || page.FootnoteRefs->Count() == 0) continue;
        const int64_t textEnd =
            int64_t{d.TopOffs} + d.TopMarginPix + page.UsedHeight + view_->NoteSeparatorHeight;
        const int64_t firstTop = page.FootnoteRefs->Items(0)->Top;
        if (firstTop >= textEnd) continue;
        const int64_t shift = textEnd - firstTop;
        for (int i = 0; i < page.FootnoteRefs->Count(); ++i) {
            TDVFootnotePtblDVData* note = page.FootnoteRefs->Items(i);
            note->Top = SaturateToInt32(note->Top + shift);
        }
    }
}

// Needs the final footnote positions and, in EndnoteStart, the height at which endnotes may begin
// on the last body page. Builds the endnotes and one Pages entry per printed page, and returns the
// pages added after the body. If the first endnote fits below the text and the second starts there
// but takes three pages, the entries are {0,1}, {1,2} and {1,3}, and the result is 2.
int TCustomDVPrint::AddEndnotePages(int bodyPages) {
    view_->Endnotes.reset();
    if (bodyPages <= 0 || IgnoreEndnotes()) return 0;
    TPrintableDVData& d = view_->PrintableData();
    if (bodyPages > d.Pages.Count() || !d.HasCanvas()) return 0;
    const int32_t separator = view_->NoteSeparatorHeight;
    // Heights in the coordinates of the print area's content: 0 is the
    // first line's top on a page, fullPage the bottom of the text's room.
    const int64_t fullPage = int64_t{d.PrintAreaHeight} - d.TopMarginPix - d.BottomMarginPix;
    const TDVPageInfo& lastPage = d.Pages.Page(bodyPages);
    int64_t lastBottom = fullPage;
    // The last body page may have footnotes, and endnotes must stop above them and their
    // separator. Top is a page position, so the top offset and margin are subtracted to match
    // fullPage.
    if (lastPage.FootnoteRefs && lastPage.FootnoteRefs->Count() > 0)
        lastBottom = int64_t{lastPage.FootnoteRefs->Items(0)->Top} - separator - d.TopOffs - d.TopMarginPix;
    TCustomDocView* notesView = GetDocumentForNotes();
    TCustomDVData* notesData = notesView != nullptr ? &notesView->DVData() : nullptr;
    TDVEndnoteItemInfo* item = notesData != nullptr ? FirstEndnote(notesData) : nullptr;
    if (item == nullptr) {
        if (lastPage.FootnoteRefs && lastPage.FootnoteRefs->Count() > 0) EndnoteStart = SaturateToInt32(lastBottom);
        return 0;
    }
    view_->Endnotes = std::make_unique<TDVEndnoteList>(this);
    TDVEndnoteList& list = *view_->Endnotes;
    // The entry of the last body page waits until the first endnote tells
    // whether it starts there.
    bool pending = true;
    // currentY is where the next endnote begins and pageBottom where its page ends. With
    // EndnoteStart 4000, a separator of 60 and a bottom of 6500, the first endnote has a room of
    // 2440.
    int64_t currentY = int64_t{separator} + EndnoteStart;
    int64_t pageBottom = lastBottom;
    for (; item != nullptr; item = NextEndnote(notesData, item)) {
        auto owned = std::make_unique<TDVEndnotePtblDVData>(view_.get(), &d, item);
        TDVEndnotePtblDVData* note = owned.get();
        const int index = list.Count();
        list.Add(std::move(owned));
        note->FormatNote();
        int32_t room = SaturateToInt32(pageBottom - currentY);
        // Without any room left the fit test is not called at all, and the endnote goes to a new
        // page.
        const bool fits = room > 0 && TCustomMultiPagePtblDVData::FitDataToPageHeight(*note, room, false, d.PrnRes,
                                                                                      true, false);
        if (!fits) {
            note->StartsPage = true;
            currentY = separator;
            pageBottom = fullPage;
            // The last body page still needs its entry even though no endnote begins there, or all
            // later entries would be one page off.
            if (pending) list.Pages.push_back({-1, -1});
            pending = false;
            list.Pages.push_back({index, 1});
        } else if (pending) {
            list.Pages.push_back({index, 1});
            pending = false;
        }
        note->StartY = SaturateToInt32(currentY);
        note->NextStartY = separator;
        // RunningY begins at the endnote's own start and is read after the loop as the place where
        // the next endnote begins.
        note->RunningY = note->StartY;
        int cur = 0;
        int32_t spaceAbove = 0, pageTop = 0, noteRoom = 0;
        bool splitting = false;
        while (cur < note->DrawLines.Count()) {
            std::unique_ptr<TDVFootnoteRefList> footnotes;
            // Up to its first page the endnote shares the room with what is already there; its
            // further pages have the full height to themselves.
            int32_t freeHeight = SaturateToInt32(note->Pages.Count() <= 1 ? pageBottom : fullPage);
            note->FormatNextPage(cur, spaceAbove, pageTop, noteRoom, splitting, freeHeight, footnotes, false);
        }
        for (int p = 2; p <= note->Pages.Count(); ++p) list.Pages.push_back({index, p});
        // The next endnote follows on a page after the body, where no footnotes of the last body
        // page limit the height.
        if (note->Pages.Count() > 1) pageBottom = fullPage;
        currentY = note->RunningY;
    }
    // The value now marks the end of the last endnote, no longer its start below the body text.
    EndnoteStart = SaturateToInt32(currentY);
    return std::max(0, static_cast<int>(list.Pages.size()) - 1);
}

// The order of the steps matters: each uses what the one before it has placed. If a step throws,
// formatting is closed, the partial pages are dropped and the exception goes on, so ready_ stays
// false.
int TCustomDVPrint::DoPaginate() {
    // Runs from 0 to 9999 and starts again: 9999 is followed by 0. A changed value shows that a
    // new pagination has begun.
    formatCounter_ = formatCounter_ + 1 >= 10000 ? 0 : formatCounter_ + 1;
    ResetPages();
    TPrintableDVData& d = view_->PrintableData();
    PrepareView();
    int bodyPages = 0;
    int endnotePages = 0;
    try {
        BuildFootnotes();
        bodyPages = d.HasCanvas() ? d.FormatPages() : 0;
        KeepFootnotesBelowText(bodyPages);
        endnotePages = AddEndnotePages(bodyPages);
    } catch (...) {
        d.FinishFormatting();
        ResetPages();
        throw;
    }
    d.FinishFormatting();
    pagesCount_ = bodyPages + endnotePages;
    ready_ = true;
    return pagesCount_;
}

// An empty range returns before any event is sent or the printer is touched. Progress is reported
// with page 0 at the start and the end, and with the page number after each sheet; after an
// exception the finishing event is not sent.
void TCustomDVPrint::PrintPages(int firstPageNo, int lastPageNo, const std::string& title, int copies,
                                bool collate) {
    if (lastPageNo < firstPageNo) return;
    if (copies < 1) copies = 1;
    FirstPageOffset = 0;
    DoSendingToPrinter(0, TDVPrintingStep::dvpsStarting);
    platform::TPrinter& printer = Printer();
    printer.SetTitle(title);
    const int savedCopies = printer.Copies();
    const bool savedCollate = printer.Collate();
    int ownCopies = copies;
    // Only collated copies are left to the printer, and only if it supports them. Otherwise it is
    // set to one copy and the loops below draw each page as often as needed.
    if (collate && printer.SupportsCopies()) {
        printer.SetCopies(copies);
        printer.SetCollate(true);
        ownCopies = 1;
    } else {
        printer.SetCopies(1);
    }
    auto restore = [&]() {
        printer.SetCopies(savedCopies);
        printer.SetCollate(savedCollate);
    };
    try {
        printer.BeginDoc();
        auto printOne = [&](int pageNo, bool last) {
            view_->DrawPage(pageNo, printer.Canvas(), false, false);
            DoSendingToPrinter(pageNo, TDVPrintingStep::dvpsProceeding);
            // A new page is begun only between sheets; after the last one it would add an empty
            // sheet.
            if (!last) printer.NewPage();
        };
        // For pages 1 to 2 in two copies made here, collated order is 1, 2, 1, 2 and the other is
        // 1, 1, 2, 2. When the printer makes the copies, ownCopies is 1 and the pages are sent
        // once.
        if (collate) {
            for (int copy = 1; copy <= ownCopies; ++copy)
                for (int pageNo = firstPageNo; pageNo <= lastPageNo; ++pageNo)
                    printOne(pageNo, copy == ownCopies && pageNo == lastPageNo);
        } else {
            for (int pageNo = firstPageNo; pageNo <= lastPageNo; ++pageNo)
                for (int copy = 1; copy <= ownCopies; ++copy)
                    printOne(pageNo, copy == ownCopies && pageNo == lastPageNo);
        }
        printer.EndDoc();
    } catch (...) {
        // The job ends here, so that the printer takes the next one.
        printer.Abort();
        restore();
        throw;
    }
    restore();
    DoSendingToPrinter(0, TDVPrintingStep::dvpsFinished);
}

// Unlike Clear, this does not remove the notification, since the view itself is on its way out.
// Notices from a view other than the current source are ignored.
void TCustomDVPrint::ViewDestroying(TCustomDocView* view) {
    if (view != source_) return;
    // The shared items are about to go: let go of them first.
    source_ = nullptr;
    ResetPages();
    if (view_) {
        view_->Clear();
        view_->PrintableData().StopSharingItems();
    }
}

// ---------------------------------------------------------------------------
// TDVPrint

TDVPrint::TDVPrint(platform::TWinControl* owner) : TCustomDVPrint(owner) {
    // Called here so that the override of CreatePrintableView in this class is the one that runs.
    // The margins on the next line need the view it makes.
    InitPrintableView(owner);
    view_->LeftMarginMM_ = view_->RightMarginMM_ = view_->TopMarginMM_ = view_->BottomMarginMM_ = 20;
}

TDVPrint::~TDVPrint() = default;

std::unique_ptr<TCustomPrintableDV> TDVPrint::CreatePrintableView(platform::TWinControl* parent) {
    return std::make_unique<TPrintableDV>(parent);
}

int32_t TDVPrint::HeaderYMM() const { return view_->PrintableData().HeaderYMM; }
int32_t TDVPrint::FooterYMM() const { return view_->PrintableData().FooterYMM; }
void TDVPrint::SetHeaderYMM(int32_t v) { view_->PrintableData().HeaderYMM = v; }
void TDVPrint::SetFooterYMM(int32_t v) { view_->PrintableData().FooterYMM = v; }

// Notes are walked in the source document, not in the hidden view. The result is null without a
// source, and the callers in the pagination check for that.
TCustomDocView* TDVPrint::GetDocumentForNotes() { return source_; }

void TDVPrint::DoFormatting(int pageCompleted, TDVPrintingStep step) {
    // Calling an empty std::function throws, so an event without a handler is skipped; the other
    // events do the same. The progress events pass the hidden view as sender, the page events the
    // component.
    if (OnFormatting) OnFormatting(view_.get(), pageCompleted, step);
}

void TDVPrint::DoSendingToPrinter(int pageCompleted, TDVPrintingStep step) {
    if (OnSendingToPrinter) OnSendingToPrinter(view_.get(), pageCompleted, step);
}

void TDVPrint::DoPagePrepaint(int pageNo, TCanvas& canvas, bool preview, const TRect& pageRect,
                              const TRect& printAreaRect) {
    if (OnPagePrepaint) OnPagePrepaint(this, pageNo, canvas, preview, pageRect, printAreaRect);
}

void TDVPrint::DoPagePostpaint(int pageNo, TCanvas& canvas, bool preview, const TRect& pageRect,
                               const TRect& printAreaRect) {
    if (OnPagePostpaint) OnPagePostpaint(this, pageNo, canvas, preview, pageRect, printAreaRect);
}

// Setting the same source again does not register a second notification, but shares the items and
// takes the settings afresh. The repeated pagination in Print does not come through here, so
// changed settings of the source need another call.
void TDVPrint::SetSource(TCustomDocView* source) {
    if (source == nullptr) {
        Clear();
        return;
    }
    if (source_ != source) {
        if (source_ != nullptr) source_->RemoveFreeNotification(this);
        source->AddFreeNotification(this);
    }
    // The old notes point to items of the previous document, so they go before the view is cleared
    // and takes the new items.
    ResetPages();
    source_ = source;
    TPrintableDVData& d = view_->PrintableData();
    view_->Clear();
    d.ShareItemsFrom(source->DVData());
    view_->SetLeftMargin(source->LeftMargin());
    view_->SetRightMargin(source->RightMargin());
    // The source's vertical margins are handed to the data separately below, so the view's own
    // stay zero.
    view_->SetTopMargin(0);
    view_->SetBottomMargin(0);
    d.SourceTopMargin = source->TopMargin();
    d.SourceBottomMargin = source->BottomMargin();
    view_->SetStyle(source->Style());
    view_->SetDoInPaletteMode(source->DoInPaletteMode());
    view_->SetBackgroundBitmap(source->BackgroundBitmap());
    view_->SetBackgroundStyle(source->BackgroundStyle());
    view_->SetColor(source->Color());
    view_->SetBiDiMode(source->BiDiMode());
}

int TDVPrint::Paginate() {
    if (source_ == nullptr) {
        ResetPages();
        return 0;
    }
    const int pages = DoPaginate();
    // Read after the layout, so that only later changes to the document count as changes. If
    // DoPaginate throws, the old count stays, but ready_ is false and Print returns at once.
    paginatedChangeCount_ = source_->DVData().GetChangeCount();
    return pages;
}

void TDVPrint::Print(const std::string& title, int copies, bool collate) {
    if (!ready_ || source_ == nullptr) return;
    // Pages refer to the items by position: a document changed since its
    // pagination is laid out again before anything is drawn.
    if (source_->DVData().GetChangeCount() != paginatedChangeCount_) Paginate();
    // The new pagination may have produced no pages, so the count is tested only now.
    if (pagesCount_ <= 0) return;
    PrintPages(1, pagesCount_, title, copies, collate);
}

// Also how SetSource handles null. The notification is removed while source_ is still known, and
// the notes go before the items they refer to.
void TDVPrint::Clear() {
    if (source_ != nullptr) source_->RemoveFreeNotification(this);
    source_ = nullptr;
    ResetPages();
    view_->Clear();
    view_->PrintableData().StopSharingItems();
}

}  // namespace richtext
