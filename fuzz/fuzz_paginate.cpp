// Pagination of hostile documents: the input picks the printer's resolution,
// the page size, the margins and printer offsets (margins wider than the
// page included), then builds paragraphs with keep-together and
// keep-with-next options, page breaks, tall pictures that may be cut over
// pages, full-width breaks and tables (heading rows, rows that break the
// page, best heights, spans, a nested table), footnotes and endnotes. The
// document is laid out on the printer's measuring canvas and cut into
// pages; pagination must end (the fuzzer's timeout), pages must start in
// document order, every draw line and every table row must be on some
// page. The first pages are drawn on a small bitmap. A document with
// endnotes also goes through the print component, whose endnote pages must
// hold every line of every endnote.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/gfx/Graphics.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Printers.h"
#include "richtext/edit/DVTable.h"
#include "richtext/edit/DVTablePrint.h"
#include "richtext/model/DVNote.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DocView.h"
#include "richtext/view/PtDVData.h"
#include "richtext/view/PtblDV.h"

#include "FuzzInput.h"

using namespace richtext;

namespace {

constexpr int kMaxItems = 120;

struct Host : TDVPrintHost {
    platform::TPrinter printer;
    TDVPrinterMetrics metrics;
    int32_t mm[4] = {20, 20, 20, 20};
    bool mirror = false;
    TDVFixMarginsMode fix = TDVFixMarginsMode::dvfmmAutoCorrect;
    platform::TCanvas* GetPrinterCanvas() override { return &printer.MeasureCanvas(); }
    TDVPrinterMetrics GetPrinterMetrics() override { return metrics; }
    int32_t LeftMarginMM() override { return mm[0]; }
    int32_t TopMarginMM() override { return mm[1]; }
    int32_t RightMarginMM() override { return mm[2]; }
    int32_t BottomMarginMM() override { return mm[3]; }
    bool MirrorMargins() override { return mirror; }
    TDVFixMarginsMode FixMarginsMode() override { return fix; }

    // The printable footnotes of the document being paginated.
    std::vector<std::unique_ptr<TDVFootnotePtblDVData>> footnotes;
    int32_t separator = 0;
    TDVFootnotePtblDVData* GetFootnoteForItem(const TCustomDVItemInfo* noteItem) override {
        for (auto& f : footnotes)
            if (f->FootnoteItem == noteItem) return f.get();
        return nullptr;
    }
    int32_t GetNoteSeparatorHeight() override { return separator; }
    void PlacePageFootnotes(int /*pageNo*/, TDVFootnoteRefList& list) override {
        int64_t y = metrics.PageHeight;
        for (int i = list.Count() - 1; i >= 0; --i) {
            y -= list.Items(i)->NoteHeight();
            list.Items(i)->Top = SatCoord(y);
        }
    }
};

void MakeSheet(TDVStyle& style) {
    while (style.ParaStyles().Count() > 1) style.ParaStyles().Delete(style.ParaStyles().Count() - 1);
    style.TextStyles().Items(0).FontName = "Arial";
    style.TextStyles().Items(0).Size = 10;
    TFontInfo& big = style.TextStyles().Add();
    big.FontName = "Arial";
    big.Size = 72;
    const uint32_t together = 1u << static_cast<int>(TDVParaOption::dvpaoKeepLinesTogether);
    const uint32_t withNext = 1u << static_cast<int>(TDVParaOption::dvpaoKeepWithNext);
    for (uint32_t options : {together, withNext, together | withNext}) {
        TParaInfo& p = style.ParaStyles().Add();
        p.Options |= options;
        p.SpaceBefore = 6;
        p.SpaceAfter = 4;
    }
}

std::string Words(FuzzInput& in, int most) {
    static const char* const kWords[] = {"factor ", "riesgo ", "psicosocial ", "dimension ", "perfil ", "x "};
    std::string text;
    const int words = in.Byte() % (most + 1);
    for (int w = 0; w < words; ++w) text += kWords[in.Byte() % 6];
    return text.empty() ? std::string("-") : text;
}

// A table from the input: up to 12 x 5, cells of a few words or many,
// best heights up to 3000 pixels, heading rows outside the row count too.
std::unique_ptr<TDVTableItemInfo> MakeTable(TDVDocumentHooks* owner, FuzzInput& in, int depth) {
    const int rows = 1 + in.Byte() % 12, cols = 1 + in.Byte() % 5;
    auto table = TDVTableItemInfo::CreateWithSize(rows, cols, owner);
    table->HeadingRowCount = static_cast<int8_t>(in.Byte()) % 16;
    if (in.Byte() % 4 == 0) table->PrintOptions &= static_cast<TDVTablePrintOptions>(~dvtoRowsSplit);
    for (int r = 0; r < rows; ++r) {
        table->Rows().GetItem(r)->PageBreakBefore = in.Byte() % 6 == 0;
        for (int c = 0; c < cols; ++c) {
            TDVTableCellData* cell = table->GetCell(r, c);
            if (cell == nullptr) continue;
            cell->Clear();
            const int paras = 1 + in.Byte() % 4;
            for (int k = 0; k < paras; ++k) cell->AddTextItem(Words(in, 40), 0, TDVTag{}, 0);
            if (in.Byte() % 5 == 0) cell->BestHeight = (in.Byte() | in.Byte() << 8) % 3000;
        }
    }
    const int spans = in.Byte() % 3;
    for (int k = 0; k < spans; ++k) {
        const int r = in.Byte() % rows, c = in.Byte() % cols;
        const int rs = 1 + in.Byte() % rows, cs = 1 + in.Byte() % cols;
        try {
            table->MergeCells(r, c, std::min(cs, cols - c), std::min(rs, rows - r));
        } catch (const std::exception&) {
        }
    }
    if (depth == 0 && in.Byte() % 4 == 0) {
        TDVTableCellData* cell = table->GetCell(0, 0);
        if (cell != nullptr) cell->AddItem("", MakeTable(cell, in, 1));
    }
    return table;
}

// A note of a few paragraphs, or of many.
template <class T>
void AddNote(TCustomDVData& data, FuzzInput& in, int32_t para) {
    auto note = std::make_unique<T>(&data, 0, 0, false);
    note->ParaNo = para;
    note->SetContinuesPara(in.Byte() % 2 == 0);
    const int paras = in.Byte() % 8 == 0 ? 1 + in.Byte() % 200 : 1 + in.Byte() % 3;
    for (int k = 0; k < paras; ++k) note->Document->AddTextItem(Words(in, 20), 0, TDVTag{}, 0);
    data.InsertItemAt(data.ItemListCount(), "", std::move(note));
}

void Build(TCustomDVData& data, FuzzInput& in) {
    for (int n = 0; n < kMaxItems && in.left > 0; ++n) {
        // The top byte values add notes; the others keep the seeds' meaning.
        const uint8_t pick = in.Byte();
        const uint8_t op = pick < 250 ? pick % 5 : static_cast<uint8_t>(5 + pick % 2);
        const int32_t para = in.Byte() % 4;
        switch (op) {
            case 0:
            case 1:  // a paragraph of words, plain or in the big style
                data.AddTextItem(Words(in, 63), op == 1 ? 1 : 0, TDVTag{}, para);
                break;
            case 2: {  // a picture, tall and possibly cut over pages
                const int w = 1 + in.Byte() % 64;
                const int h = 1 + (in.Byte() | in.Byte() << 8) % 6000;
                data.AddPicture("", std::make_unique<platform::TBitmap>(w, h), para, 0);
                auto* pic = static_cast<TDVGraphicItemInfo*>(data.GetItem(data.ItemListCount() - 1));
                pic->MinHeightOnPage = in.Byte() % 4 == 0 ? 0 : in.Byte() % 200;
                pic->Spacing = in.Byte() % 8;
                break;
            }
            case 3: {
                auto b = std::make_unique<TDVBreakItemInfo>(&data);
                b->ParaNo = para;
                data.AddItem("", std::move(b));
                break;
            }
            case 4: {
                auto t = MakeTable(&data, in, 0);
                t->ParaNo = para;
                data.AddItem("", std::move(t));
                break;
            }
            case 5:
                AddNote<TDVFootnoteItemInfo>(data, in, para);
                break;
            case 6:
                AddNote<TDVEndnoteItemInfo>(data, in, para);
                break;
        }
        if (data.ItemListCount() > 0 && in.Byte() % 5 == 0)
            data.SetPageBreakBefore(data.ItemListCount() - 1, true);
    }
}

void Check(TPrintableDVData& data, int pages) {
    const int lines = data.DrawLines.Count();
    if (pages != data.Pages.Count()) abort();
    if (lines == 0) {
        if (pages != 0) abort();
        return;
    }
    if (pages < 1) abort();
    std::set<int> covered;
    int prev = -1, prevPart = -1;
    for (int p = 1; p <= pages; ++p) {
        const TDVPageInfo& page = data.Pages.Page(p);
        // Pages in document order; a page may begin where the last one did
        // only with a later part of the same item (or once, after an empty
        // first page).
        if (page.StartDrawItemNo < prev) abort();
        if (page.StartDrawItemNo == prev && page.StartPart <= prevPart && p > 2) abort();
        prev = page.StartDrawItemNo;
        prevPart = page.StartPart;
        int first = 0, part = -1, last = 0;
        data.GetPageDrawRange(p, first, part, last);
        for (int i = first; i <= last && i < lines; ++i) covered.insert(i);
    }
    for (int i = 0; i < lines; ++i)
        if (!covered.count(i)) abort();
    // A table cut into slices: each slice after the first begins a page,
    // and every row is in a slice (heading rows are in every one).
    for (int i = 0; i < lines; ++i) {
        auto* table = dynamic_cast<TDVTablePrintInfo*>(data.DrawLines.At(i));
        if (table == nullptr || table->SliceCount() == 0) continue;
        for (int k = 1; k < table->SliceCount(); ++k) {
            bool begins = false;
            for (int p = 1; p <= pages && !begins; ++p)
                begins = data.Pages.Page(p).StartDrawItemNo == i && data.Pages.Page(p).StartPart == k + 1;
            if (!begins) abort();
        }
        const int rows = table->Table->Rows().Count();
        std::vector<bool> printed(static_cast<size_t>(rows), false);
        for (int r = 0; r < std::min(table->HR, rows); ++r) printed[static_cast<size_t>(r)] = true;
        for (int k = 0; k < table->SliceCount(); ++k) {
            const TDVTablePrintPart& part = *table->Slice(k);
            if (part.RowCount() == 0) continue;
            const int last = (*part.RowIndex)[part.RowCount() - 1];
            for (int r = std::max(0, part.FirstRow()); r <= last && r < rows; ++r) printed[static_cast<size_t>(r)] = true;
        }
        for (int r = 0; r < rows; ++r)
            if (!printed[static_cast<size_t>(r)]) abort();
    }
}

// The print component over the same document: the endnote pages follow
// the body pages and hold every line of every endnote.
void CheckEndnotes(platform::TForm& form, TDocView& source, Host& host) {
    TDVPrint print(&form);
    print.SetPrinter(&host.printer);
    print.SetLeftMarginMM(host.mm[0] % 60);
    print.SetTopMarginMM(host.mm[1] % 60);
    print.SetRightMarginMM(host.mm[2] % 60);
    print.SetBottomMarginMM(host.mm[3] % 60);
    print.SetSource(&source);
    const int pages = print.Paginate();
    TCustomPrintableDV& view = *print.PrintableView();
    const int body = view.PrintableData().Pages.Count();
    if (pages != body + view.EndnotePageCount()) abort();
    if (body == 0 || !view.Endnotes) return;
    const TDVEndnoteList& list = *view.Endnotes;
    if (list.Pages.empty()) abort();
    for (int n = 0; n < list.Count(); ++n) {
        TDVEndnotePtblDVData* note = list.Items(n);
        const int lines = note->DrawLines.Count();
        std::set<int> covered;
        for (int p = 1; p <= note->Pages.Count(); ++p) {
            int first = 0, part = -1, last = 0;
            note->GetPageDrawRange(p, first, part, last);
            for (int i = first; i <= last && i < lines; ++i) covered.insert(i);
        }
        for (int i = 0; i < lines; ++i)
            if (!covered.count(i)) abort();
    }
    platform::TBitmap page(64, 64);
    for (int p = std::max(1, body); p <= std::min(pages, body + 2); ++p) view.DrawPage(p, page.Canvas(), false, false);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    platform::Application().RequireToolkit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzInput in{bytes, size};
    static TDVStyle* style = [] {
        auto* s = new TDVStyle;
        MakeSheet(*s);
        return s;
    }();
    static Host* host = new Host;
    static const int kDpi[] = {96, 150, 300, 600};
    const int dpi = kDpi[in.Byte() % 4];
    if (host->printer.Resolution() != dpi) host->printer.SetResolution(dpi);
    TDVPrinterMetrics& m = host->metrics;
    m.ResolutionX = m.ResolutionY = dpi;
    m.PageWidth = 1 + (in.Byte() | in.Byte() << 8) % 8000;
    m.PageHeight = 1 + (in.Byte() | in.Byte() << 8) % 8000;
    m.OffsetX = in.Byte() % 100;
    m.OffsetY = in.Byte() % 100;
    m.PhysicalWidth = m.PageWidth + m.OffsetX + in.Byte() % 100;
    m.PhysicalHeight = m.PageHeight + m.OffsetY + in.Byte() % 100;
    for (int32_t& v : host->mm) v = in.Byte() % 2 == 0 ? in.Byte() % 40 : (in.Byte() | in.Byte() << 8) % 3000;
    const uint8_t flags = in.Byte();
    host->mirror = flags & 1;
    host->fix = flags & 2 ? TDVFixMarginsMode::dvfmmIgnore : TDVFixMarginsMode::dvfmmAutoCorrect;

    platform::TForm form;
    TDocView source(&form);
    source.SetStyle(style);
    TDocView print(&form, [](TCustomDocView* v) { return std::make_unique<TPrintableDVData>(v); });
    print.SetStyle(style);
    print.SetTopMargin(0);
    print.SetBottomMargin(0);
    auto& data = static_cast<TPrintableDVData&>(print.DVData());
    data.SetPrintHost(host);
    data.SourceTopMargin = in.Byte() % 64;
    data.SourceBottomMargin = in.Byte() % 64;
    Build(source.DVData(), in);
    data.ShareItemsFrom(source.DVData());
    data.StartFormatting();
    host->footnotes.clear();
    host->separator = in.Byte() % 40;
    if (data.HasCanvas()) {
        for (TDVFootnoteItemInfo* note = FirstFootnote(&source.DVData()); note != nullptr;
             note = NextFootnote(&source.DVData(), note)) {
            auto f = std::make_unique<TDVFootnotePtblDVData>(&print, &data, note);
            f->Width = std::max<int32_t>(1, data.PrintAreaWidth);
            f->Height = 1;
            f->FormatNote();
            host->footnotes.push_back(std::move(f));
        }
    }
    const int pages = data.FormatPages();
    data.FinishFormatting();
    Check(data, pages);
    if (pages > 0) {
        platform::TBitmap page(64, 64);
        for (int p = 1; p <= std::min(pages, 2); ++p) data.DrawPage(p, page.Canvas(), false, false);
    }
    data.Clear();
    host->footnotes.clear();
    if (FirstEndnote(&source.DVData()) != nullptr) CheckEndnotes(form, source, *host);
    return 0;
}
