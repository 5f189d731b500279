// Pagination of hostile documents: the input picks the printer's resolution,
// the page size, the margins and printer offsets (margins wider than the
// page included), then builds paragraphs with keep-together and
// keep-with-next options, page breaks, tall pictures that may be cut over
// pages, full-width breaks and tables (heading rows, rows that break the
// page, best heights, spans, nested tables), footnotes (in the text and in
// table cells at any depth) and endnotes. The document is laid out on the
// printer's measuring canvas and cut into pages; pagination must end (the
// fuzzer's timeout), pages must start in document order, every draw line
// and every table row must be on some page. The first pages are drawn on a
// small bitmap.
//
// The same document then goes through the print component on a sheet the
// input picks, and every page is drawn while the text drawn is recorded:
// every text item of the body and of every cell prints exactly once (the
// heading rows' at least once, where their table repeats them), every
// footnote prints once, starting on the page that shows its reference,
// below the text and inside the print area (unless the page's first piece
// and that piece's notes cannot fit in the area, or the page shows its
// first piece alone and that piece with its borders and its notes runs past
// the area), and the endnote pages hold every line of every endnote.
#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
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
// Cells of all the tables of one document, nested ones included.
constexpr int kMaxCells = 400;

// Says what went wrong (for the one who reads the crash) and stops.
[[noreturn]] __attribute__((format(printf, 1, 2))) void Fail(const char* format, ...) {
    std::fputs("fuzz_paginate: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    abort();
}

long long ll(int64_t v) { return static_cast<long long>(v); }

int64_t NonSpace(const std::string& text) {
    int64_t n = 0;
    for (char c : text) n += c != ' ' && c != '\0';
    return n;
}

// What the print component drew, page by page.
struct DrawnSpan {
    int32_t top = 0, bottom = 0;
};
struct DrawnText {
    const TCustomDVItemInfo* item;
    DrawnSpan span;
};
struct Trace {
    int page = 0;
    // Characters (other than spaces) drawn for each text item.
    std::map<const TCustomDVItemInfo*, int64_t> chars;
    // The text drawn on each page (not the notes').
    std::map<int, std::vector<DrawnText>> text;
    // The pages on which each footnote's reference is drawn.
    std::map<const TCustomDVItemInfo*, std::set<int>> refPages;
    // Each footnote's text: characters drawn and its lines, page by page.
    struct NoteOnPage {
        int64_t chars = 0;
        std::vector<DrawnSpan> lines;
    };
    std::map<const TCustomDVItemInfo*, std::map<int, NoteOnPage>> notes;
};
Trace* g_trace = nullptr;

void RecordReference(const TCustomDVItemInfo* note, int y, const TDVDrawLineInfo* drawItem) {
    if (g_trace == nullptr) return;
    const int h = drawItem != nullptr ? drawItem->Height : 0;
    g_trace->refPages[note].insert(g_trace->page);
    g_trace->text[g_trace->page].push_back({note, {y, SatCoord(int64_t{y} + h)}});
}

// A footnote whose reference tells the trace where it is drawn: in the
// text (Print) and in a table cell (Paint).
class TracedFootnote : public TDVFootnoteItemInfo {
public:
    using TDVFootnoteItemInfo::TDVFootnoteItemInfo;
    void Paint(int x, int y, TCanvas& canvas, uint32_t state, TDVStyle& style,
               const TDVDrawLineInfo* drawItem) override {
        RecordReference(this, y, drawItem);
        TDVFootnoteItemInfo::Paint(x, y, canvas, state, style, drawItem);
    }
    void Print(TCanvas& canvas, int x, int y, int x2, bool preview, bool correction, const TDVResolutionInfo& r,
               TDVStyle& style, const TDVDrawLineInfo* drawItem, TDVColorMode colorMode,
               TDVDocumentHooks* data) override {
        RecordReference(this, y, drawItem);
        TDVFootnoteItemInfo::Print(canvas, x, y, x2, preview, correction, r, style, drawItem, colorMode, data);
    }
};

// The style's text drawing, seen from the trace: the drawing context names
// the data and the item.
void RecordText(TDVStyle& style, const std::string& text, const platform::TRect& r) {
    if (g_trace == nullptr) return;
    TCustomDVData* data = style.DrawingData;
    if (data == nullptr || style.DrawingItemNo < 0 || style.DrawingItemNo >= data->ItemListCount()) return;
    const TCustomDVItemInfo* item = data->GetItem(style.DrawingItemNo);
    const DrawnSpan span{r.Top, r.Bottom};
    if (auto* note = dynamic_cast<TDVFootnotePtblDVData*>(data)) {
        Trace::NoteOnPage& on = g_trace->notes[note->FootnoteItem][g_trace->page];
        on.chars += NonSpace(text);
        on.lines.push_back(span);
        return;
    }
    if (dynamic_cast<TDVEndnotePtblDVData*>(data) != nullptr) return;
    g_trace->chars[item] += NonSpace(text);
    g_trace->text[g_trace->page].push_back({item, span});
}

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
    style.OnDrawStyleText = [](TDVStyle& st, const std::string& text, TCanvas&, int, const platform::TRect& r,
                               uint32_t, bool&) { RecordText(st, text, r); };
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

// A note of a few paragraphs, or of many, at the end of data.
template <class T>
void AddNote(TCustomDVData& data, FuzzInput& in, int32_t para) {
    auto note = std::make_unique<T>(&data, 0, 0, false);
    note->ParaNo = para;
    note->SetContinuesPara(in.Byte() % 2 == 0);
    const int paras = in.Byte() % 8 == 0 ? 1 + in.Byte() % 200 : 1 + in.Byte() % 3;
    for (int k = 0; k < paras; ++k) note->Document->AddTextItem(Words(in, 20), 0, TDVTag{}, 0);
    data.InsertItemAt(data.ItemListCount(), "", std::move(note));
}

// A table from the input at the end of data: up to 12 x 5, cells of a few
// words or many, some with a footnote, best heights up to 3000 pixels,
// heading rows outside the row count too, and tables nested in cells up to
// three deep while the document's cells last. The table is in the document
// before its cells are filled, as the notes of its cells join the
// document's numbering when they are inserted.
void AddTable(TCustomDVData& data, FuzzInput& in, int32_t para, int depth, int& cellsLeft) {
    const int rows = 1 + in.Byte() % 12, cols = 1 + in.Byte() % 5;
    cellsLeft -= rows * cols;
    auto owned = TDVTableItemInfo::CreateWithSize(rows, cols, &data);
    TDVTableItemInfo* table = owned.get();
    table->ParaNo = para;
    data.AddItem("", std::move(owned));
    table->HeadingRowCount = static_cast<int8_t>(in.Byte()) % 16;
    // The low bits whether rows may be cut, the others the borders, each
    // scaled to the printer's resolution: the table's, the cells' and the
    // spacing around the cells.
    const uint8_t look = in.Byte();
    if (look % 4 == 0) table->PrintOptions &= static_cast<TDVTablePrintOptions>(~dvtoRowsSplit);
    static const int32_t kBorders[] = {0, 1, 2, 7};
    table->BorderWidth = kBorders[look >> 2 & 3];
    table->CellBorderWidth = kBorders[look >> 4 & 3];
    if (look >> 6 != 0) {
        const int32_t spacing = kBorders[look >> 6] - 1;
        table->CellVSpacing = table->CellHSpacing = spacing;
        table->BorderVSpacing = table->BorderHSpacing = spacing;
        table->CellVPadding = table->CellHPadding = kBorders[look >> 6];
    }
    for (int r = 0; r < rows; ++r) {
        table->Rows().GetItem(r)->PageBreakBefore = in.Byte() % 6 == 0;
        for (int c = 0; c < cols; ++c) {
            TDVTableCellData* cell = table->GetCell(r, c);
            if (cell == nullptr) continue;
            cell->Clear();
            // The low bits the paragraphs, the high ones a note and a nested table.
            const uint8_t pick = in.Byte();
            const int paras = 1 + pick % 4;
            for (int k = 0; k < paras; ++k) cell->AddTextItem(Words(in, 40), 0, TDVTag{}, 0);
            if (pick & 0x40) AddNote<TracedFootnote>(*cell, in, 0);
            if ((pick & 0xB0) == 0xB0 && depth < 3 && cellsLeft > 0) AddTable(*cell, in, 0, depth + 1, cellsLeft);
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
    if (depth == 0 && in.Byte() % 4 == 0 && cellsLeft > 0) {
        TDVTableCellData* cell = table->GetCell(0, 0);
        if (cell != nullptr) AddTable(*cell, in, 0, 1, cellsLeft);
    }
}

void Build(TCustomDVData& data, FuzzInput& in) {
    int cellsLeft = kMaxCells;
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
                if (cellsLeft > 0) AddTable(data, in, para, 0, cellsLeft);
                break;
            }
            case 5:
                AddNote<TracedFootnote>(data, in, para);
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
    if (pages != data.Pages.Count()) Fail("the page count is not the pages made");
    if (lines == 0) {
        if (pages != 0) Fail("pages without draw lines");
        return;
    }
    if (pages < 1) Fail("draw lines without pages");
    std::set<int> covered;
    int prev = -1, prevPart = -1;
    for (int p = 1; p <= pages; ++p) {
        const TDVPageInfo& page = data.Pages.Page(p);
        // Pages in document order; a page may begin where the last one did
        // only with a later part of the same item (or once, after an empty
        // first page).
        if (page.StartDrawItemNo < prev) Fail("a page starts before the one above it");
        if (page.StartDrawItemNo == prev && page.StartPart <= prevPart && p > 2) Fail("a page starts where the one above it did");
        prev = page.StartDrawItemNo;
        prevPart = page.StartPart;
        int first = 0, part = -1, last = 0;
        data.GetPageDrawRange(p, first, part, last);
        for (int i = first; i <= last && i < lines; ++i) covered.insert(i);
    }
    for (int i = 0; i < lines; ++i)
        if (!covered.count(i)) Fail("a draw line is on no page");
    // A table cut into slices: each slice after the first begins a page,
    // none is of negative height, and every row is in a slice (heading rows
    // are in every one).
    for (int i = 0; i < lines; ++i) {
        auto* table = dynamic_cast<TDVTablePrintInfo*>(data.DrawLines.At(i));
        if (table == nullptr || table->SliceCount() == 0) continue;
        for (int k = 1; k < table->SliceCount(); ++k) {
            bool begins = false;
            for (int p = 1; p <= pages && !begins; ++p)
                begins = data.Pages.Page(p).StartDrawItemNo == i && data.Pages.Page(p).StartPart == k + 1;
            if (!begins) Fail("a table's slice does not begin a page");
        }
        const int rows = table->Table->Rows().Count();
        std::vector<bool> printed(static_cast<size_t>(rows), false);
        for (int r = 0; r < std::min(table->HR, rows); ++r) printed[static_cast<size_t>(r)] = true;
        for (int k = 0; k < table->SliceCount(); ++k) {
            const TDVTablePrintPart& part = *table->Slice(k);
            if (part.RowCount() == 0) continue;
            if (part.Height < 0) Fail("a table's slice has a negative height (%d, slice %d)", part.Height, k + 1);
            const int last = (*part.RowIndex)[part.RowCount() - 1];
            for (int r = std::max(0, part.FirstRow()); r <= last && r < rows; ++r) printed[static_cast<size_t>(r)] = true;
        }
        for (int r = 0; r < rows; ++r)
            if (!printed[static_cast<size_t>(r)]) Fail("a table row is in no slice");
    }
}

// How a table prints: cut into slices below the heading rows it repeats
// on each page (none when every row is one or a cell of the last one
// reaches below it), or kept whole when it may not be cut (its rows may not
// split and no later row breaks the page) or every row is a heading row.
// Rows it never repeats are body rows, printed once like any text.
struct TablePrinting {
    int repeated = 0;
    bool whole = false;
};
TablePrinting HowPrinted(TDVTableItemInfo& table) {
    const int rows = table.RowCount();
    const int count = std::clamp<int>(table.HeadingRowCount, 0, rows);
    int heading = count;
    for (int c = 0; c < table.ColCount() && heading > 0; ++c) {
        int mr = 0, mc = 0;
        const TDVTableCellData* cell = table.Rows().GetMainCell(count - 1, c, mr, mc);
        if (cell != nullptr && mr + std::max(1, cell->RowSpan) > count) heading = 0;
    }
    bool mayCut = (table.PrintOptions & dvtoRowsSplit) != 0;
    for (int r = count + 1; r < rows && !mayCut; ++r) mayCut = table.Rows().GetItem(r)->PageBreakBefore;
    if (!mayCut || rows <= heading) return {0, true};
    return {heading, false};
}

// The heading rows each table printed in slices repeats. A table whose
// heading rows, on the page its first slice begins, leave no room for the
// first piece of its first body row repeats none: its heading rows then
// print once, as body rows, cut over pages like any row.
using PrintedHeadings = std::map<const TDVTableItemInfo*, int>;
void FindPrintedHeadings(const TDVDrawLines& lines, int depth, PrintedHeadings& out) {
    if (depth > kDVTableMaxNesting) return;
    for (int i = 0; i < lines.Count(); ++i) {
        auto* table = dynamic_cast<const TDVTablePrintInfo*>(lines.At(i));
        if (table == nullptr) continue;
        if (table->SliceCount() > 0) out[table->Table] = table->HR;
        for (const auto& cell : table->CellData)
            if (cell != nullptr) FindPrintedHeadings(cell->DrawLines, depth + 1, out);
    }
}

// What the document holds: the characters of every text item of the body
// and of the cells, and of every footnote's text. Items of the heading rows
// a table repeats print on every page of their table. Each item knows the
// cells it stands in, from the outermost table in: which of them are kept
// whole and which are in rows of a fixed height (which cannot be cut), to
// find a page's first piece.
struct Level {
    const TDVTableItemInfo* table;
    const TCustomDVData* cell;
    int row, lastRow;  // the rows the cell covers
    bool whole, fixed;
};
struct Inventory {
    struct Entry {
        int64_t chars = 0;
        bool heading = false;
        std::vector<Level> path;
    };
    std::map<const TCustomDVItemInfo*, Entry> text, notes;
    const PrintedHeadings* printed = nullptr;

    void Take(TCustomDVData& data, bool heading, const std::vector<Level>& path) {
        for (int i = 0; i < data.ItemListCount(); ++i) {
            TCustomDVItemInfo* item = data.GetItem(i);
            if (item->StyleNo >= 0) {
                text[item] = {NonSpace(data.GetItemTextR(i)), heading, path};
            } else if (auto* note = dynamic_cast<TDVFootnoteItemInfo*>(item)) {
                Entry& e = notes[note];
                e.heading = heading;
                e.path = path;
                TCustomDVData& doc = *note->Document;
                for (int k = 0; k < doc.ItemListCount(); ++k)
                    if (doc.GetItem(k)->StyleNo >= 0) e.chars += NonSpace(doc.GetItemTextR(k));
            } else if (auto* table = dynamic_cast<TDVTableItemInfo*>(item)) {
                auto [repeated, whole] = HowPrinted(*table);
                if (printed != nullptr && !whole)
                    if (auto it = printed->find(table); it != printed->end()) repeated = std::min(repeated, it->second);
                for (int r = 0; r < table->RowCount(); ++r) {
                    bool fixed = false;
                    for (int c = 0; c < table->ColCount(); ++c)
                        if (TDVTableCellData* cell = table->GetCell(r, c)) fixed = fixed || cell->BestHeight > 0;
                    for (int c = 0; c < table->ColCount(); ++c)
                        if (TDVTableCellData* cell = table->GetCell(r, c)) {
                            std::vector<Level> inner = path;
                            const int last = r + std::max(1, cell->RowSpan) - 1;
                            inner.push_back({table, cell, r, last, whole, fixed});
                            Take(*cell, heading || r < repeated, inner);
                        }
                }
            }
        }
    }
};

// The footnotes: each prints once (a heading row's at least once, on
// pages that repeat its reference), from the page that shows its
// reference on.
void CheckFootnotes(const Inventory& inv, const Trace& trace) {
    for (const auto& [note, e] : inv.notes) {
        auto refs = trace.refPages.find(note);
        if (refs == trace.refPages.end() || refs->second.empty()) Fail("a footnote's reference is not printed");
        auto drawn = trace.notes.find(note);
        if (drawn == trace.notes.end() || drawn->second.empty())
            Fail("a footnote is not printed (its reference on page %d)", *refs->second.begin());
        int64_t chars = 0;
        for (const auto& [page, on] : drawn->second) chars += on.chars;
        const int first = drawn->second.begin()->first;
        if (first != *refs->second.begin())
            Fail("a footnote prints on page %d, its reference on page %d", first, *refs->second.begin());
        if (e.heading) {
            if (chars < e.chars) Fail("lines of a heading row's footnote are not printed");
            for (const auto& [page, on] : drawn->second)
                if (!refs->second.count(page)) Fail("a heading row's footnote prints on a page without its reference");
            continue;
        }
        if (refs->second.size() != 1) Fail("a footnote's reference prints more than once");
        if (chars < e.chars) Fail("lines of a footnote are not printed (%lld of %lld characters)", ll(chars), ll(e.chars));
        if (chars > e.chars) Fail("lines of a footnote print twice (%lld of %lld characters)", ll(chars), ll(e.chars));
        // A note too tall for its page may go on over the next ones.
        int expect = first;
        for (const auto& [page, on] : drawn->second)
            if (page != expect++) Fail("a footnote's pieces are not on consecutive pages");
    }
}

// The text of the body and of every cell prints once (heading rows at
// least once).
void CheckText(const Inventory& inv, const Trace& trace) {
    for (const auto& [item, e] : inv.text) {
        auto it = trace.chars.find(item);
        const int64_t chars = it == trace.chars.end() ? 0 : it->second;
        if (chars < e.chars)
            Fail("lines of the %s are not printed (%lld of %lld characters)", e.heading ? "heading rows' text" : "text",
                 ll(chars), ll(e.chars));
        if (chars > e.chars && !e.heading)
            Fail("lines of the text print twice (%lld of %lld characters)", ll(chars), ll(e.chars));
    }
}

// What a page must hold however little room it has: its first piece. In
// the body, the first line; in a table kept whole, the whole table; in a
// table cut into slices, the first piece of each cell of the slice's first
// row (the cells printed on the page that cover the first row printed to
// its end by one of them); a row of a fixed height cannot be cut at all.
struct DrawnEntry {
    const DrawnText* drawn;
    const Inventory::Entry* entry;
};
struct FirstPiece {
    int64_t bottom = INT64_MIN;
    std::set<const TCustomDVItemInfo*> items;
    bool uncut = false;  // a row of a fixed height in it: its height is not seen in its text
};
void FindFirstPiece(const std::vector<DrawnEntry>& drawn, size_t depth, FirstPiece& out) {
    if (drawn.empty()) return;
    const DrawnEntry* top = &drawn.front();
    for (const DrawnEntry& d : drawn)
        if (d.drawn->span.top < top->drawn->span.top) top = &d;
    auto take = [&](const DrawnEntry& d) {
        out.bottom = std::max<int64_t>(out.bottom, d.drawn->span.bottom);
        out.items.insert(d.drawn->item);
    };
    if (top->entry->path.size() == depth) {
        // The container's own first line: what begins above its first run's end.
        for (const DrawnEntry& d : drawn)
            if (d.entry->path.size() == depth && d.drawn->span.top < top->drawn->span.bottom) take(d);
        return;
    }
    const Level& level = top->entry->path[depth];
    if (level.whole || level.fixed) {
        for (const DrawnEntry& d : drawn) {
            if (d.entry->path.size() <= depth || d.entry->path[depth].table != level.table) continue;
            take(d);
            for (size_t k = depth; k < d.entry->path.size(); ++k) out.uncut = out.uncut || d.entry->path[k].fixed;
        }
        return;
    }
    // A slice: the cells of its first row.
    std::map<const TCustomDVData*, std::vector<DrawnEntry>> cells;
    int firstEnd = INT32_MAX;
    for (const DrawnEntry& d : drawn) {
        if (d.entry->path.size() <= depth || d.entry->path[depth].table != level.table) continue;
        cells[d.entry->path[depth].cell].push_back(d);
        firstEnd = std::min(firstEnd, d.entry->path[depth].lastRow);
    }
    for (const auto& [cell, in] : cells) {
        const Level& at = in.front().entry->path[depth];
        if (at.row > firstEnd) continue;
        out.uncut = out.uncut || at.fixed;
        FindFirstPiece(in, depth + 1, out);
    }
}

// What stands after a table on its own line (the rest of its paragraph's
// line, a note's reference) prints with the table's end, and can go to no
// other page than its last piece: when the page's first piece is all that
// the page shows of a table of the body, whole or its last slice, what the
// page shows of that line is part of the piece.
void TakeTableLine(TPrintableDVData& d, const std::vector<DrawnEntry>& body, FirstPiece& first) {
    const TDVTableItemInfo* table = nullptr;
    for (const DrawnEntry& e : body)
        if (!e.entry->path.empty() && first.items.count(e.drawn->item)) {
            table = e.entry->path.front().table;
            break;
        }
    if (table == nullptr) return;
    for (const DrawnEntry& e : body)
        if (!e.entry->path.empty() && e.entry->path.front().table == table && !first.items.count(e.drawn->item))
            return;
    const int lines = d.DrawLines.Count();
    for (int i = 0; i < lines; ++i) {
        if (d.GetItem(d.DrawLines.At(i)->ItemNo) != table) continue;
        for (int k = i + 1; k < lines && !d.DrawLines.At(k)->FromNewLine; ++k) {
            const TCustomDVItemInfo* item = d.GetItem(d.DrawLines.At(k)->ItemNo);
            for (const DrawnEntry& e : body)
                if (e.drawn->item == item) {
                    first.items.insert(item);
                    first.bottom = std::max<int64_t>(first.bottom, e.drawn->span.bottom);
                }
        }
        return;
    }
}

// Whether the page shows its first piece and nothing else, so that no page
// could hold less: every text drawn on it is of that piece, and what the
// page's text takes below it (its used height, which its notes stand
// below) is no more than the borders, padding and spacing around a cut cell
// of each table the piece stands in, and the table's paragraph spacing.
bool FirstPieceAlone(TPrintableDVData& d, const TDVPageInfo& page, const std::vector<DrawnEntry>& body,
                     const FirstPiece& first, TDVStyle& style) {
    auto s = [&](int64_t v) { return int64_t{ScreenToDeviceY(SatCoord(std::max<int64_t>(0, v)), d.PrnRes)} + 1; };
    int64_t below = 0;
    for (const DrawnEntry& e : body) {
        if (!first.items.count(e.drawn->item)) return false;
        const std::vector<Level>& path = e.entry->path;
        if (path.empty()) continue;
        int64_t around = 0;
        const TDVTableItemInfo& outer = *path.front().table;
        if (outer.ParaNo >= 0 && outer.ParaNo < style.ParaStyles().Count())
            around += s(style.ParaStyles().Items(outer.ParaNo).SpaceAfter);
        for (const Level& l : path) {
            const TDVTableItemInfo& t = *l.table;
            around += s(int64_t{t.CellVPadding} + t.CellBorderWidth) + s(t.CellVSpacing) +
                      s(int64_t{t.BorderWidth} + std::max<int32_t>(0, t.BorderVSpacing));
        }
        below = std::max(below, around);
    }
    const int64_t textEnd = int64_t{d.TopOffs} + d.TopMarginPix + page.UsedHeight;
    return textEnd - first.bottom <= below;
}

// The footnotes of a page stand below its text and inside the print area,
// unless the page's first piece and its own notes cannot fit in the area
// (the notes then overrun, as a body note of a line that begins the page
// does), with some slack for a row's borders and padding.
void CheckNotePlacement(TCustomPrintableDV& view, const Inventory& inv, const Trace& trace, int bodyPages,
                        TDVStyle& style) {
    TPrintableDVData& d = view.PrintableData();
    for (int p = 1; p <= bodyPages; ++p) {
        const TDVPageInfo& page = d.Pages.Page(p);
        if (!page.FootnoteRefs || page.FootnoteRefs->Count() == 0) continue;
        const platform::TRect area = d.GetPrintAreaRect(p);
        const int64_t areaHeight = int64_t{area.Bottom} - area.Top;
        auto text = trace.text.find(p);
        if (text == trace.text.end()) continue;
        int64_t textBottom = INT64_MIN;
        std::vector<DrawnEntry> body;
        std::set<const TCustomDVItemInfo*> headingRefs;
        for (const DrawnText& t : text->second) {
            textBottom = std::max<int64_t>(textBottom, t.span.bottom);
            const Inventory::Entry* e = nullptr;
            if (auto it = inv.text.find(t.item); it != inv.text.end()) e = &it->second;
            else if (auto n = inv.notes.find(t.item); n != inv.notes.end()) e = &n->second;
            if (e == nullptr) continue;
            // The repeated heading rows stand above every slice; their notes
            // go with the first one.
            if (e->heading) headingRefs.insert(t.item);
            else body.push_back({&t, e});
        }
        if (body.empty()) continue;
        // A page whose text itself runs below the print area (a piece that
        // cannot be cut, taller than the page, below the first line: a
        // table kept whole in a cell that goes on) has no room for its notes
        // inside the area either.
        if (textBottom > area.Bottom) continue;
        FirstPiece first;
        FindFirstPiece(body, 0, first);
        if (first.uncut) continue;
        TakeTableLine(d, body, first);
        // The notes that must stand on the page: those of its first piece
        // and of the heading rows.
        int64_t ownNotes = view.NoteSeparatorHeight;
        for (int i = 0; i < page.FootnoteRefs->Count(); ++i) {
            const TDVFootnotePtblDVData* f = page.FootnoteRefs->Items(i);
            if (first.items.count(f->FootnoteItem) || headingRefs.count(f->FootnoteItem)) ownNotes += f->NoteHeight();
        }
        const int64_t firstPiece = first.bottom - area.Top;
        if (firstPiece + ownNotes + areaHeight / 16 > areaHeight) continue;
        if (FirstPieceAlone(d, page, body, first, style) &&
            int64_t{d.TopOffs} + d.TopMarginPix + page.UsedHeight + ownNotes > area.Bottom)
            continue;
        for (int i = 0; i < page.FootnoteRefs->Count(); ++i) {
            auto drawn = trace.notes.find(page.FootnoteRefs->Items(i)->FootnoteItem);
            if (drawn == trace.notes.end()) continue;
            auto on = drawn->second.find(p);
            if (on == drawn->second.end()) continue;
            for (const DrawnSpan& line : on->second.lines) {
                if (line.top < area.Top || line.bottom > area.Bottom)
                    Fail("a footnote prints outside the print area (page %d: a line at %d..%d, the area %d..%d)", p,
                         line.top, line.bottom, area.Top, area.Bottom);
                if (line.top < textBottom)
                    Fail("a footnote prints over the text (page %d: a line at %d, the text down to %lld)", p, line.top,
                         ll(textBottom));
            }
        }
    }
}

// The endnote pages follow the body pages and hold every line of every
// endnote.
void CheckEndnotes(TCustomPrintableDV& view, int pages) {
    const int body = view.PrintableData().Pages.Count();
    if (pages != body + view.EndnotePageCount()) Fail("the page count is not the body's and the endnotes'");
    if (body == 0 || !view.Endnotes) return;
    const TDVEndnoteList& list = *view.Endnotes;
    if (list.Pages.empty()) Fail("endnotes without pages");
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
            if (!covered.count(i)) Fail("an endnote line is on no page");
    }
}

// The print component over the same document on a sheet of the input's
// choosing; every page is drawn on a small bitmap and what it draws is
// traced.
void CheckPrint(platform::TForm& form, TDocView& source, Host& host) {
    TDVPrint print(&form);
    print.SetPrinter(&host.printer);
    print.SetLeftMarginMM(host.mm[0] % 60);
    print.SetTopMarginMM(host.mm[1] % 60);
    print.SetRightMarginMM(host.mm[2] % 60);
    print.SetBottomMarginMM(host.mm[3] % 60);
    print.SetSource(&source);
    const int pages = print.Paginate();
    TCustomPrintableDV& view = *print.PrintableView();
    CheckEndnotes(view, pages);
    const int body = view.PrintableData().Pages.Count();
    if (body == 0) return;
    Inventory inv;
    PrintedHeadings printed;
    FindPrintedHeadings(view.PrintableData().DrawLines, 0, printed);
    inv.printed = &printed;
    inv.Take(source.DVData(), false, {});

    Trace trace;
    {
        struct Tracing {
            explicit Tracing(Trace& t) { g_trace = &t; }
            ~Tracing() { g_trace = nullptr; }
        } tracing(trace);
        platform::TBitmap bitmap(64, 64);
        for (int p = 1; p <= pages; ++p) {
            trace.page = p;
            view.DrawPage(p, bitmap.Canvas(), false, false);
        }
    }
    CheckText(inv, trace);
    CheckFootnotes(inv, trace);
    CheckNotePlacement(view, inv, trace, body, *source.Style());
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
    // The higher bits: footnotes numbered through or per page, and the
    // print component's sheet (A4, or narrow to wide and short to tall).
    style->FootnotePageReset = (flags & 4) == 0;
    const int sheet = flags >> 3;
    if (sheet == 0) host->printer.SetPaperSizeMM(210, 297);
    else host->printer.SetPaperSizeMM(70 + sheet % 6 * 40, 80 + sheet / 6 * 70);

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
    CheckPrint(form, source, *host);
    return 0;
}
