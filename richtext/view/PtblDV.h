// The print component and its hidden printable view: a view's document is
// shared (never copied) with the printable view, laid out for the printer
// and cut into pages by Paginate, and sent to the printer page by page by
// Print. The printable view never shows itself; it works headless.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Graphics.h"
#include "richtext/view/DocView.h"
#include "richtext/view/PtDVData.h"

namespace platform {
class TPrinter;
class TControl;
class TWinControl;
}  // namespace platform

namespace richtext {

class TCustomDVPrint;
class TDVPrint;
class TCustomPrintableDV;

using TDVPrintingEvent = std::function<void(TCustomDocView* sender, int pageCompleted, TDVPrintingStep step)>;
using TDVPagePrepaintEvent =
    std::function<void(TDVPrint* sender, int pageNo, platform::TCanvas& canvas, bool preview,
                       const platform::TRect& pageRect, const platform::TRect& printAreaRect)>;
// A control printed through the component: the bitmap handed back is printed
// for it; none handed back, the control is left out.
using TDVPrintComponentEvent = std::function<void(TCustomDVPrint* sender, platform::TControl* printMe,
                                                  std::unique_ptr<platform::TBitmap>& componentImage)>;

// The printable footnotes of the whole document, one per footnote item,
// ordered by the identity of their items for look-ups.
class TDVFootnoteList {
public:
    explicit TDVFootnoteList(TCustomMainPtblDVData* main) : Main(main) {}
    TCustomMainPtblDVData* Main;
    int Count() const { return static_cast<int>(items_.size()); }
    TDVFootnotePtblDVData* Items(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
    void Add(std::unique_ptr<TDVFootnotePtblDVData> footnote) {
        items_.push_back(std::move(footnote));
        keys_.clear();
    }
    // Orders the footnotes by their note items, as Find needs them.
    void SortByItem();
    // The footnote of noteItem; nullptr when absent.
    TDVFootnotePtblDVData* Find(const TCustomDVItemInfo* noteItem) const;

private:
    std::vector<std::unique_ptr<TDVFootnotePtblDVData>> items_;
    // The footnotes' note items in the same order, kept by SortByItem: Find
    // searches them side by side instead of reading every footnote it
    // passes. Empty after an Add.
    std::vector<const void*> keys_;
};

// A printed page that holds endnotes: the first endnote drawn on it (-1:
// none) and the page of that endnote's own pages (1: its first).
struct TDVEndnotePage {
    int Index = -1;
    int Page = -1;
};

// The first entry stands for the last body page, every further one for a
// page after the body.
using TDVEndnotePageList = std::vector<TDVEndnotePage>;

// The printable endnotes in document order, and their pages.
class TDVEndnoteList {
public:
    explicit TDVEndnoteList(TCustomDVPrint* owner) : Owner(owner) {}
    TCustomDVPrint* Owner;
    TDVEndnotePageList Pages;
    int Count() const { return static_cast<int>(items_.size()); }
    TDVEndnotePtblDVData* Items(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
    void Add(std::unique_ptr<TDVEndnotePtblDVData> endnote) { items_.push_back(std::move(endnote)); }
    // Draws endnote page pageNo (1: the last body page).
    void DrawPage(int pageNo, platform::TCanvas& canvas, bool preview, bool correction);

private:
    std::vector<std::unique_ptr<TDVEndnotePtblDVData>> items_;
};

// The hidden view whose data is the printable kind. It answers the
// printable data's questions about the printer, margins and events from
// its print component.
class TCustomPrintableDV : public TCustomDocView, public TDVPrintHost {
public:
    explicit TCustomPrintableDV(platform::TWinControl* parent);
    ~TCustomPrintableDV() override;

    TPrintableDVData& PrintableData() const { return static_cast<TPrintableDVData&>(DVData()); }

    // The component this view belongs to.
    TCustomDVPrint* PrintComponent = nullptr;
    // Notes of the whole document (nullptr: none).
    std::unique_ptr<TDVFootnoteList> Footnotes;
    std::unique_ptr<TDVEndnoteList> Endnotes;
    // The separator above notes: the height of its band and its line width
    // (device pixels).
    int32_t NoteSeparatorHeight = 0;
    int32_t NoteLineWidth = 0;

    // Page margins (millimetres) and mirrored margins on even pages.
    int32_t LeftMarginMM_ = 20, RightMarginMM_ = 20, TopMarginMM_ = 20, BottomMarginMM_ = 20;
    bool MirrorMargins_ = false;

    // Draws page pageNo (body pages, then endnote pages).
    void DrawPage(int pageNo, platform::TCanvas& canvas, bool preview, bool correction);
    // The separator line above notes at y; a third of the width unless fullWidth.
    void DrawNoteSeparatorAbove(int pageNo, int32_t y, platform::TCanvas& canvas, bool fullWidth);
    // The extra slot of the view; 0.
    int GetExtraSlot() const { return 0; }
    void ApplyLayout(const TDVLayoutInfo& layout) override;

    // --- TDVPrintHost ---
    platform::TCanvas* GetPrinterCanvas() override;
    TDVPrinterMetrics GetPrinterMetrics() override;
    int32_t LeftMarginMM() override { return LeftMarginMM_; }
    int32_t RightMarginMM() override { return RightMarginMM_; }
    int32_t TopMarginMM() override { return TopMarginMM_; }
    int32_t BottomMarginMM() override { return BottomMarginMM_; }
    bool MirrorMargins() override { return MirrorMargins_; }
    TDVFixMarginsMode FixMarginsMode() override;
    bool ClipMargins() override;
    int32_t FirstPageOffset() override;
    int32_t EndnoteStart() override;
    void SetEndnoteStart(int32_t value) override;
    int EndnotePageCount() override;
    void DoFormatting(int pageCompleted, TDVPrintingStep step) override;
    void DoPagePrepaint(int pageNo, platform::TCanvas& canvas, bool preview, const platform::TRect& pageRect,
                        const platform::TRect& printAreaRect) override;
    void DoPagePostpaint(int pageNo, platform::TCanvas& canvas, bool preview, const platform::TRect& pageRect,
                         const platform::TRect& printAreaRect) override;
    TDVFootnotePtblDVData* GetFootnoteForItem(const TCustomDVItemInfo* noteItem) override;
    int32_t GetNoteSeparatorHeight() override { return NoteSeparatorHeight; }
    void PlacePageFootnotes(int pageNo, TDVFootnoteRefList& list) override;
    void DrawNoteSeparator(int pageNo, int32_t y, bool fullWidth, platform::TCanvas& canvas) override {
        DrawNoteSeparatorAbove(pageNo, y, canvas, fullWidth);
    }
};

class TPrintableDV : public TCustomPrintableDV {
public:
    explicit TPrintableDV(platform::TWinControl* parent) : TCustomPrintableDV(parent) {}
};

class TCustomDVPrint : public platform::TComponent, public TDVViewFreeNotify {
public:
    // owner, when given, parents the hidden view.
    explicit TCustomDVPrint(platform::TWinControl* owner);
    ~TCustomDVPrint() override;
    TCustomDVPrint(const TCustomDVPrint&) = delete;
    TCustomDVPrint& operator=(const TCustomDVPrint&) = delete;

    bool PreviewCorrection = true;
    TDVPrintComponentEvent OnPrintComponent;

    TCustomPrintableDV* PrintableView() const { return view_.get(); }
    bool Ready() const { return ready_; }
    int FormatCounter() const { return formatCounter_; }
    int32_t FirstPageOffset = 0;
    int32_t EndnoteStart = 0;

    bool TransparentBackground() const;
    void SetTransparentBackground(bool v);
    TDVColorMode ColorMode() const;
    void SetColorMode(TDVColorMode mode);

    // The printer used (nullptr: the program's printer).
    platform::TPrinter& Printer() const;
    void SetPrinter(platform::TPrinter* printer) { printer_ = printer; }

    // The view whose note items are printed: the printable view here.
    virtual TCustomDocView* GetDocumentForNotes() { return view_.get(); }
    // A further test that would leave endnotes out; false.
    virtual bool IgnoreEndnotes() { return false; }

    // Progress and page events, answered by the published component.
    virtual void DoFormatting(int /*pageCompleted*/, TDVPrintingStep /*step*/) {}
    virtual void DoSendingToPrinter(int /*pageCompleted*/, TDVPrintingStep /*step*/) {}
    virtual void DoPagePrepaint(int /*pageNo*/, platform::TCanvas& /*canvas*/, bool /*preview*/,
                                const platform::TRect& /*pageRect*/, const platform::TRect& /*printAreaRect*/) {}
    virtual void DoPagePostpaint(int /*pageNo*/, platform::TCanvas& /*canvas*/, bool /*preview*/,
                                 const platform::TRect& /*pageRect*/, const platform::TRect& /*printAreaRect*/) {}
    virtual bool GetClipMargins() { return false; }
    virtual TDVFixMarginsMode GetFixMarginsMode() { return TDVFixMarginsMode::dvfmmAutoCorrect; }

    // Pages from first to last through the printer: copies, collation,
    // progress. A page that raises aborts the job; the printer's copies are
    // restored in every case.
    void PrintPages(int firstPageNo, int lastPageNo, const std::string& title, int copies, bool collate);
    // Pages of the last pagination (body and endnote pages).
    int PagesCount() const { return pagesCount_; }

protected:
    // Creates the printable view; none in the base class.
    virtual std::unique_ptr<TCustomPrintableDV> CreatePrintableView(platform::TWinControl* parent);
    // Called by the most derived constructor: makes the view.
    void InitPrintableView(platform::TWinControl* owner);
    // Lays the document out for the printer and cuts it into pages.
    int DoPaginate();
    // Forgets the pages and the notes.
    void ResetPages();
    void ViewDestroying(TCustomDocView* view) override;

    std::unique_ptr<TCustomPrintableDV> view_;
    platform::TPrinter* printer_ = nullptr;
    bool ready_ = false;
    int formatCounter_ = 0;
    int pagesCount_ = 0;
    TCustomDocView* source_ = nullptr;
    // The source document's change count when it was paginated.
    uint32_t paginatedChangeCount_ = 0;

private:
    void PrepareView();
    void BuildFootnotes();
    void KeepFootnotesBelowText(int bodyPages);
    int AddEndnotePages(int bodyPages);
    bool ClipMargins_ = false;
    TDVFixMarginsMode fixMarginsMode_ = TDVFixMarginsMode::dvfmmAutoCorrect;
    friend class TDVPrint;
};

class TDVPrint : public TCustomDVPrint {
public:
    explicit TDVPrint(platform::TWinControl* owner);
    ~TDVPrint() override;

    TDVPrintingEvent OnFormatting;
    TDVPrintingEvent OnSendingToPrinter;
    TDVPagePrepaintEvent OnPagePrepaint;
    TDVPagePrepaintEvent OnPagePostpaint;

    bool ClipMargins() const { return ClipMargins_; }
    void SetClipMargins(bool v) { ClipMargins_ = v; }
    TDVFixMarginsMode FixMarginsMode() const { return fixMarginsMode_; }
    void SetFixMarginsMode(TDVFixMarginsMode m) { fixMarginsMode_ = m; }
    bool MirrorMargins() const { return view_->MirrorMargins_; }
    void SetMirrorMargins(bool v) { view_->MirrorMargins_ = v; }
    int32_t LeftMarginMM() const { return view_->LeftMarginMM_; }
    int32_t RightMarginMM() const { return view_->RightMarginMM_; }
    int32_t TopMarginMM() const { return view_->TopMarginMM_; }
    int32_t BottomMarginMM() const { return view_->BottomMarginMM_; }
    void SetLeftMarginMM(int32_t v) { view_->LeftMarginMM_ = v; }
    void SetRightMarginMM(int32_t v) { view_->RightMarginMM_ = v; }
    void SetTopMarginMM(int32_t v) { view_->TopMarginMM_ = v; }
    void SetBottomMarginMM(int32_t v) { view_->BottomMarginMM_ = v; }
    int32_t HeaderYMM() const;
    int32_t FooterYMM() const;
    void SetHeaderYMM(int32_t v);
    void SetFooterYMM(int32_t v);

    TCustomDocView* Source() const { return source_; }
    // Shares the view's items with the printable view and takes its
    // settings; nullptr lets go of everything (as Clear).
    void SetSource(TCustomDocView* source);
    // Lays out and cuts pages; the number of pages.
    int Paginate();
    // Prints the pages of the last Paginate (paginating again when the
    // source document changed since); nothing without pages.
    void Print(const std::string& title, int copies, bool collate);
    // Forgets the document, the pages and the source.
    void Clear();

    TCustomDocView* GetDocumentForNotes() override;
    void DoFormatting(int pageCompleted, TDVPrintingStep step) override;
    void DoSendingToPrinter(int pageCompleted, TDVPrintingStep step) override;
    void DoPagePrepaint(int pageNo, platform::TCanvas& canvas, bool preview, const platform::TRect& pageRect,
                        const platform::TRect& printAreaRect) override;
    void DoPagePostpaint(int pageNo, platform::TCanvas& canvas, bool preview, const platform::TRect& pageRect,
                         const platform::TRect& printAreaRect) override;
    bool GetClipMargins() override { return ClipMargins_; }
    TDVFixMarginsMode GetFixMarginsMode() override { return fixMarginsMode_; }

protected:
    std::unique_ptr<TCustomPrintableDV> CreatePrintableView(platform::TWinControl* parent) override;
};

}  // namespace richtext
