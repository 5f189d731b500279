// Tables on paper. The printing draw item lays the table out at the
// printer's resolution (its own record; the screen layout is left alone),
// then the paginator asks it page by page for the next slice of rows that
// fits the room left (DVTablePrintSlices.cpp). A row that does not fit is
// cut: each cell's printable content places what fits as one of its pages
// and goes on in the next slice from the page after. Here: the cells'
// printable contents, the layout and the drawing of a slice. Lengths are
// device pixels, computed in 64 bits.
#include "richtext/edit/DVTablePrint.h"
#include "richtext/edit/DVTableLengths.h"

#include "richtext/model/DVNote.h"
#include "richtext/view/DVFontCache.h"

#include <algorithm>
#include <cstdint>

namespace richtext {

using platform::TRect;

namespace {

using dvtable::kLen;
using dvtable::Len;
using dvtable::Spacing;
int Sat(int64_t v) { return SatCoord(v); }

int Last(const TDVIntegerList& l) { return l[l.Count() - 1]; }

TRect Intersect(const TRect& a, const TRect& b) {
    return TRect(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                 std::min(a.Bottom, b.Bottom));
}

bool Empty(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

}  // namespace

// ---------------------------------------------------------------------------
// The printable content of a cell

TCellPtblDVData::TCellPtblDVData(TDVTableCellData* cell, TCustomDVData& items, const TDVResolutionInfo& r,
                                 TDVTablePrintInfo* table)
    : TDVItemFormattedData(nullptr), cell_(cell), table_(table), res_(r) {
    ShareItemsFromNew(items);
}

TCellPtblDVData::~TCellPtblDVData() = default;

uint16_t TCellPtblDVData::GetStateFlags() {
    return static_cast<uint16_t>(TDVDataList::kInitialStateFlags | dvstPrinting);
}

TDVStyle* TCellPtblDVData::GetDVStyle() {
    // While FormatTo lays the content out, the sheet found at its start.
    return layoutStyle_ != nullptr ? layoutStyle_ : cell_->GetDVStyle();
}

void TCellPtblDVData::FillResolutionInfo(platform::TCanvas*, TDVResolutionInfo& r) { r = res_; }

int TCellPtblDVData::FormatTo(platform::TCanvas& canvas, int width, int64_t minWidth) {
    TakeBackAllPages();
    width_ = std::max(0, width);
    noteMarks_.clear();
    // What this layout knows, for its length only: the minimal width, and
    // the sheet, asked for at every step of the layout, found once.
    struct TLayoutScope {
        TCellPtblDVData& d;
        ~TLayoutScope() {
            d.knownMin_ = -1;
            d.layoutStyle_ = nullptr;
        }
    } scope{*this};
    knownMin_ = minWidth;
    layoutStyle_ = cell_->GetDVStyle();
    if (layoutStyle_ == nullptr || ItemListCount() == 0) {
        ClearDrawLines();
        DocumentHeight = 0;
        wholeHeight_ = 0;
        hasNested_ = false;
        linesMade_ = DrawLines.Count();
        return 0;
    }
    FormatDocument(false, true, true, 0, &canvas, false, false, false);
    int64_t bottom = 0;
    hasNested_ = false;
    const int items = ItemListCount();
    for (int i = 0; i < DrawLines.Count(); ++i) {
        const TDVDrawLineInfo* di = DrawLines.At(i);
        bottom = std::max(bottom, int64_t{di->Top} + di->Height);
        // A text line is no table: only the others are asked.
        if (di->ItemNo >= 0 && di->ItemNo < items && GetItem(di->ItemNo)->StyleNo >= 0) continue;
        hasNested_ = hasNested_ || dynamic_cast<const TDVTablePrintInfo*>(di) != nullptr;
        if (di->ItemNo < 0 || di->ItemNo >= items) continue;
        if (const auto* note = dynamic_cast<const TDVFootnoteItemInfo*>(GetItem(di->ItemNo)))
            noteMarks_.push_back(TNoteMark{i, note});
    }
    wholeHeight_ = hasNested_ ? -1 : Sat(bottom);
    linesMade_ = DrawLines.Count();
    return std::max(0, DocumentHeight);
}

bool TCellPtblDVData::WholeFits(int height, int& used) const {
    // A first page of a content without nested tables is one run from the
    // top: it uses the lowest line's bottom when every line fits.
    if (pages_ != nullptr || wholeHeight_ < 0 || wholeHeight_ > height) return false;
    used = wholeHeight_;
    return true;
}

bool TCellPtblDVData::KnownMinWidth(int64_t& width) {
    // The table measured the content for its columns a moment ago: the
    // same items at the same resolution.
    if (knownMin_ < 0) return false;
    width = knownMin_;
    return true;
}

TDVFontInfoCache* TCellPtblDVData::GetFontInfoCache(platform::TCanvas* canvas, TCustomDVFormattedData* data) {
    // The table's cache answers for the canvas it lays out on; another
    // canvas may be the one the outermost document's cache measures on.
    if (table_ != nullptr)
        if (TDVFontInfoCache* own = table_->CellFontCache(canvas, GetDVStyle())) return own;
    TDVFontInfoCache* shared = TDVItemFormattedData::GetFontInfoCache(canvas, data);
    return shared != nullptr && shared->Canvas == canvas ? shared : nullptr;
}

bool TCellPtblDVData::Finished() const { return DrawLines.Count() == 0 || curLine_ >= DrawLines.Count(); }

int TCellPtblDVData::LineEnd(int first) const {
    int j = first + 1;
    while (j < DrawLines.Count() && !DrawLines.At(j)->FromNewLine) ++j;
    return j - 1;
}

int64_t TCellPtblDVData::LineTop(int first, int last) const {
    int64_t t = DrawLines.At(first)->Top;
    for (int i = first + 1; i <= last; ++i) t = std::min<int64_t>(t, DrawLines.At(i)->Top);
    return t;
}

int64_t TCellPtblDVData::LineBottom(int first, int last) const {
    int64_t b = int64_t{DrawLines.At(first)->Top} + DrawLines.At(first)->Height;
    for (int i = first + 1; i <= last; ++i)
        b = std::max<int64_t>(b, int64_t{DrawLines.At(i)->Top} + DrawLines.At(i)->Height);
    return b;
}

bool TCellPtblDVData::BlankLine(int first, int last) const {
    for (int i = first; i <= last; ++i) {
        const TDVDrawLineInfo* di = DrawLines.At(i);
        if (di->Length > 0 || GetItem(di->ItemNo)->StyleNo < 0) return false;
    }
    return true;
}

TDVTablePrintInfo* TCellPtblDVData::NestedTable(int line) const {
    if (!hasNested_ || line < 0 || line >= DrawLines.Count()) return nullptr;
    return dynamic_cast<TDVTablePrintInfo*>(DrawLines.At(line));
}

bool TCellPtblDVData::FormatNextPage(int height) {
    if (Finished()) return false;
    if (pages_ == nullptr) {
        pages_ = std::make_unique<std::vector<TPage>>();
        pagesMade_ = 0;
        if (table_ != nullptr) table_->cellsCut_ = true;
    }
    saved_.push_back(TState{curLine_, splitting_, lastUsedHeight_, pagesMade_});
    const bool contentStart = curLine_ == 0 && !splitting_;
    TPage page;
    TSegment seg;
    bool segOpen = false, first = true;
    int64_t cursor = 0;
    const int n = DrawLines.Count();
    while (curLine_ < n) {
        TDVTablePrintInfo* nested = NestedTable(curLine_);
        if (nested != nullptr && !splitting_) {
            // A nested table that may be cut is cut like the outer one; one
            // that fits where it stands is placed whole.
            const int64_t y = first ? 0 : cursor;
            const bool fits = y + nested->Height <= height;
            if (!fits && nested->InitSplit(res_)) splitting_ = true;
        }
        if (splitting_ && nested != nullptr) {
            if (segOpen) {
                page.Segments.push_back(seg);
                segOpen = false;
            }
            const int64_t y = first ? 0 : cursor;
            const int64_t room = int64_t{height} - y;
            if (!first && !nested->CanSplitFirst(Sat(room), false)) break;
            const bool more = nested->SplitAt(Sat(room), first);
            const int index = nested->SliceCount() - 1;
            if (TDVTablePrintPart* slice = nested->Slice(index); slice != nullptr && index >= 0) {
                TSegment s;
                s.First = s.Last = curLine_;
                s.Shift = y;
                s.Part = index;
                page.Segments.push_back(s);
                cursor = y + slice->Height;
                first = false;
            }
            if (more) break;
            splitting_ = false;
            ++curLine_;
            continue;
        }
        const int last = LineEnd(curLine_);
        const int64_t top = LineTop(curLine_, last), bottom = LineBottom(curLine_, last);
        int64_t shift;
        if (segOpen) shift = seg.Shift;
        else if (first) shift = contentStart ? 0 : -top;
        else shift = cursor - top;
        const int64_t y = bottom + shift;
        // A piece taller than the page is placed alone: every page advances.
        if (!first && y > height) break;
        if (!segOpen) {
            seg = TSegment();
            seg.First = curLine_;
            seg.Shift = shift;
            segOpen = true;
        }
        seg.Last = last;
        cursor = std::max(cursor, y);
        first = false;
        curLine_ = last + 1;
    }
    if (segOpen) page.Segments.push_back(seg);
    pages_->push_back(std::move(page));
    ++pagesMade_;
    lastUsedHeight_ = Sat(std::max<int64_t>(0, cursor));
    return true;
}

bool TCellPtblDVData::FitDataToPageHeight(int height, bool firstOnPage, TDVCellNotes* notes) {
    if (firstOnPage || Finished()) return true;
    TDVTablePrintInfo* nested = NestedTable(curLine_);
    if (splitting_ && nested != nullptr) return nested->CanSplitFirst(height, false, notes);
    int last = LineEnd(curLine_);
    // Empty lines at a page's end would show an empty row there: they go
    // with the first line that shows something.
    while (BlankLine(curLine_, last) && last + 1 < DrawLines.Count() && NestedTable(last + 1) == nullptr)
        last = LineEnd(last + 1);
    const int64_t top = LineTop(curLine_, last), bottom = LineBottom(curLine_, last);
    const int64_t needed = curLine_ == 0 ? bottom : bottom - top;
    if (notes == nullptr) {
        if (needed <= height) return true;
    } else {
        // The notes of the piece stand on the same page.
        TDVCellNotes with = *notes;
        CollectLineNotes(curLine_, last, with, 0);
        if (needed <= int64_t{height} - (with.Height() - notes->Height())) {
            *notes = std::move(with);
            return true;
        }
    }
    // A nested table that may be cut needs only its first row.
    if (nested != nullptr && nested->InitSplit(res_)) {
        const bool fits = nested->CanSplitFirst(height, false, notes);
        nested->ClearParts();
        return fits;
    }
    return false;
}

void TCellPtblDVData::CollectLineNotes(int first, int last, TDVCellNotes& notes, int depth) {
    if (depth > kDVTableMaxNesting) return;
    last = std::min(last, DrawLines.Count() - 1);
    if (!hasNested_ && linesMade_ == DrawLines.Count()) {
        // Only the lines FormatTo found showing a note's mark.
        auto it = std::lower_bound(noteMarks_.begin(), noteMarks_.end(), std::max(first, 0),
                                   [](const TNoteMark& m, int line) { return m.Line < line; });
        for (; it != noteMarks_.end() && it->Line <= last; ++it) notes.AddNote(*this, it->Line, it->Item);
        return;
    }
    for (int i = std::max(first, 0); i <= last; ++i) {
        if (TDVTablePrintInfo* nested = NestedTable(i)) nested->CollectNotes(-1, notes, depth + 1);
        else notes.AddLine(*this, i);
    }
}

void TCellPtblDVData::CollectNotes(int page, TDVCellNotes& notes, int depth) {
    if (DrawLines.Count() == 0 || depth > kDVTableMaxNesting) return;
    if (pages_ == nullptr || page <= 0) {
        CollectLineNotes(0, DrawLines.Count() - 1, notes, depth);
        return;
    }
    if (page > static_cast<int>(pages_->size())) return;
    for (const TSegment& seg : (*pages_)[static_cast<size_t>(page - 1)].Segments) {
        if (seg.Part < 0) {
            CollectLineNotes(seg.First, seg.Last, notes, depth);
        } else if (TDVTablePrintInfo* nested = NestedTable(seg.First)) {
            nested->CollectNotes(seg.Part, notes, depth + 1);
        }
    }
}

void TCellPtblDVData::HideNoteNumbers(bool hide, int depth) {
    if (depth > kDVTableMaxNesting) return;
    for (int i = 0; i < DrawLines.Count(); ++i) {
        if (auto* mark = dynamic_cast<TDVNotePrintInfo*>(DrawLines.At(i))) mark->NumberHidden = hide;
        if (TDVTablePrintInfo* nested = NestedTable(i))
            for (const auto& content : nested->CellData)
                if (content != nullptr) content->HideNoteNumbers(hide, depth + 1);
    }
}

void TCellPtblDVData::TakeBackAllPages() {
    const int upTo = std::min(curLine_, DrawLines.Count() - 1);
    for (int i = 0; i <= upTo; ++i)
        if (TDVTablePrintInfo* nested = NestedTable(i)) nested->ClearParts();
    pages_.reset();
    saved_.clear();
    curLine_ = 0;
    splitting_ = false;
    pagesMade_ = 0;
    lastUsedHeight_ = 0;
}

void TCellPtblDVData::Restore(const TState& s) {
    curLine_ = s.CurLine;
    splitting_ = s.Splitting;
    lastUsedHeight_ = s.LastUsedHeight;
    pagesMade_ = s.PagesMade;
}

void TCellPtblDVData::TakeBackLastPage() {
    if (pages_ == nullptr) return;
    if (pagesMade_ <= 1 || saved_.empty() || pages_->empty()) {
        TakeBackAllPages();
        return;
    }
    const TPage& page = pages_->back();
    for (auto it = page.Segments.rbegin(); it != page.Segments.rend(); ++it)
        if (it->Part >= 0)
            if (TDVTablePrintInfo* nested = NestedTable(it->First)) nested->UndoLastPart();
    // Nested tables placed whole on the page made no slices; one that was
    // finished on it is cut again from where the kept pages left it.
    Restore(saved_.back());
    saved_.pop_back();
    pages_->pop_back();
}

void TCellPtblDVData::GetPageDrawRange(int page, int& first, int& last) const {
    first = -1;
    last = -2;
    if (pages_ == nullptr || page <= 0) {
        if (DrawLines.Count() > 0) {
            first = 0;
            last = DrawLines.Count() - 1;
        }
        return;
    }
    if (page > static_cast<int>(pages_->size())) return;
    for (const TSegment& s : (*pages_)[static_cast<size_t>(page - 1)].Segments) {
        if (first < 0) first = s.First;
        last = s.Last;
    }
}

void TCellPtblDVData::DrawPage(platform::TCanvas& canvas, int page, int x, int y, const TRect& clip) {
    if (DrawLines.Count() == 0 || Empty(clip)) return;
    const TRect saved = canvas.ClipRect();
    const bool hadClip = canvas.HasClip();
    const TRect outer = hadClip ? Intersect(clip, saved) : clip;
    auto paintRun = [&](int first, int last, int64_t shift) {
        const int64_t top = int64_t{y} + shift + LineTop(first, last);
        const int64_t bottom = int64_t{y} + shift + LineBottom(first, last);
        const TRect area = Intersect(outer, TRect(outer.Left, Sat(top), outer.Right, Sat(bottom)));
        if (Empty(area)) return;
        canvas.SetClipRect(area);
        // Only the run's own lines: a line of another page hidden by the
        // clip would still be in the printed file, found by text search.
        PaintDrawLines(canvas, TRect(0, 0, area.Right, area.Bottom), -x, Sat(-(int64_t{y} + shift)), false, false,
                       false, false, first, last);
    };
    if (pages_ == nullptr || page <= 0) {
        paintRun(0, DrawLines.Count() - 1, 0);
    } else if (page <= static_cast<int>(pages_->size())) {
        for (const TSegment& s : (*pages_)[static_cast<size_t>(page - 1)].Segments) {
            if (s.Part >= 0) {
                if (TDVTablePrintInfo* nested = NestedTable(s.First)) {
                    canvas.SetClipRect(outer);
                    nested->DrawSlice(canvas, s.Part, Sat(int64_t{x} + nested->Left), Sat(int64_t{y} + s.Shift),
                                      outer);
                }
                continue;
            }
            paintRun(s.First, s.Last, s.Shift);
        }
    }
    if (hadClip) canvas.SetClipRect(saved);
    else canvas.ResetClip();
}

// ---------------------------------------------------------------------------
// The table's printing draw item

TDVTablePrintInfo::TDVTablePrintInfo(TDVTableItemInfo* table, const TDVResolutionInfo& r) : Res(r), Table(table) {
    // The cells' printable contents are made as the layout reaches them,
    // each beside what its layout makes.
    CellData.resize(static_cast<size_t>(table->RowCount()) * static_cast<size_t>(table->ColCount()));
}

TCellPtblDVData* TDVTablePrintInfo::MakeContent(int row, int col) {
    const size_t i = static_cast<size_t>(int64_t{row} * Table->ColCount() + col);
    if (i >= CellData.size() || row < 0 || row >= Table->RowCount()) return nullptr;
    if (CellData[i] != nullptr) return CellData[i].get();
    TDVTableRow* rowObj = Table->Rows().Items(row);
    TDVTableCellData* cell = col >= 0 && col < rowObj->Count() ? rowObj->GetCell(col) : nullptr;
    if (cell == nullptr) return nullptr;
    // An open cell editor holds the items; the table knows whether one is.
    TCustomDVData& items = Table->InplaceEditor() != nullptr ? *cell->GetEditingData() : *cell;
    auto content = std::make_unique<TCellPtblDVData>(cell, items, Res, this);
    content->BackgroundColor = cell->Color;
    content->HasBackgroundPicture = cell->HasBackgroundObject();
    CellData[i] = std::move(content);
    return CellData[i].get();
}

TDVTablePrintInfo::~TDVTablePrintInfo() {
    // The slices refer to the cells' contents only through the table.
    PartsList.clear();
}

int64_t TDVTablePrintInfo::S(int64_t v) const {
    return ScreenToDeviceY(static_cast<int32_t>(std::clamp<int64_t>(v, -2 * kLen, 2 * kLen)), Res);
}

int64_t TDVTablePrintInfo::RowOverhead() const {
    return 2 * S(Len(Table->CellVPadding) + Len(Table->CellBorderWidth)) + S(Spacing(Table->CellVSpacing));
}

int64_t TDVTablePrintInfo::TopOverhead() const {
    return S(Len(Table->BorderWidth) + Spacing(Table->BorderVSpacing)) - S(Spacing(Table->CellVSpacing));
}

int64_t TDVTablePrintInfo::HeadingTaken() const {
    const TDVIntegerList& starts = PrintLayout.RowStarts;
    if (starts.Count() == 0) return 0;
    return int64_t{starts[std::clamp(HR, 0, starts.Count() - 1)]} - S(Len(Table->CellBorderWidth));
}

TDVTableCellData* TDVTablePrintInfo::MainCell(int row, int col, int& mr, int& mc) const {
    const int C = Table->ColCount();
    const size_t i = static_cast<size_t>(int64_t{row} * C + col);
    if (i < PrintLayout.CoverMap.size()) {
        const int32_t own = PrintLayout.CoverMap[i];
        if (own < 0) {
            mr = mc = -1;
            return nullptr;
        }
        mr = own / C;
        mc = own % C;
        TDVTableRow* rowObj = Table->Rows().Items(mr);
        return mc < rowObj->Count() ? rowObj->GetCell(mc) : nullptr;
    }
    return Table->Rows().GetMainCell(row, col, mr, mc);
}

void TDVTablePrintInfo::PrefetchRow(int row, int stage) const {
    if (row >= 0 && row < Table->RowCount()) Table->Rows().Items(row)->Prefetch(stage, Table->ColCount());
}

TCellPtblDVData* TDVTablePrintInfo::Content(int row, int col) const {
    const size_t i = static_cast<size_t>(int64_t{row} * Table->ColCount() + col);
    return i < CellData.size() ? CellData[i].get() : nullptr;
}

void TDVTablePrintInfo::LayOut(platform::TCanvas& canvas, int docWidth) {
    ClearParts();
    canvas_ = &canvas;
    PrintLayout.Cells = this;
    Table->LayoutForPrint(docWidth, Res, PrintLayout);
    canvas_ = nullptr;
    // The canvas may be gone before the next layout.
    cellFonts_.reset();
    Width = std::max(0, PrintLayout.TableWidth);
    Height = std::max(0, PrintLayout.TableHeight);
}

TDVFontInfoCache* TDVTablePrintInfo::CellFontCache(platform::TCanvas* canvas, TDVStyle* style) {
    // Only the canvas being laid out on is known to live.
    if (canvas == nullptr || canvas != canvas_ || style == nullptr) return nullptr;
    if (cellFonts_ == nullptr || cellFonts_->Style != style)
        cellFonts_ = std::make_unique<TDVFontInfoCacheLowResource>(nullptr, canvas, canvas, style, false);
    // Each cell starts from a canvas whose font it does not know.
    cellFonts_->ForgetSelection();
    return cellFonts_.get();
}

int TDVTablePrintInfo::FormatCell(int row, int col, int width, int64_t minWidth) {
    if (canvas_ == nullptr) return -1;
    TCellPtblDVData* content = MakeContent(row, col);
    if (content == nullptr) return -1;
    return content->FormatTo(*canvas_, width, minWidth);
}

bool TDVTablePrintInfo::GetPrintSize(int32_t& width, int32_t& height) const {
    width = std::max(0, PrintLayout.TableWidth);
    height = std::max(0, PrintLayout.TableHeight);
    return true;
}

void TDVTablePrintInfo::DrawCell(platform::TCanvas& canvas, int row, int col, int x, int y, const TRect& clip) {
    TCellPtblDVData* content = Content(row, col);
    if (content == nullptr) return;
    const size_t i = static_cast<size_t>(int64_t{row} * Table->ColCount() + col);
    const int page = i < drawPages_.size() ? drawPages_[i] : -1;
    if (page == 0) return;
    const int64_t dx = ScreenToDeviceX(static_cast<int32_t>(Len(Table->CellHPadding)), Res);
    const int64_t dy = S(Len(Table->CellVPadding));
    content->DrawPage(canvas, page, Sat(int64_t{x} + dx), Sat(int64_t{y} + dy), clip);
}

int TDVTablePrintInfo::CellPage(const TDVTablePrintPart& part, int row, int col) const {
    TCellPtblDVData* content = Content(row, col);
    if (content == nullptr) return 0;
    if (row < HR) return -1;
    const int F = part.FirstRow();
    const int positions = part.RowCount();
    if (positions <= 0 || row > (*part.RowIndex)[positions - 1]) return 0;
    // A cell above the slice shows in it only when it reaches into it.
    if (row < F) {
        TDVTableRow* rowObj = Table->Rows().Items(row);
        const TDVTableCellData* cell = col < rowObj->Count() ? rowObj->GetCell(col) : nullptr;
        if (cell == nullptr || int64_t{row} + std::max(1, cell->RowSpan) <= F) return 0;
    }
    if (row <= F && part.StartPages != nullptr) return col < part.StartPages->Count() ? (*part.StartPages)[col] : 0;
    if (row < F) return 0;
    return content->HasPages() ? 1 : -1;
}

void TDVTablePrintInfo::DrawSlice(platform::TCanvas& canvas, int sliceIndex, int x, int y, const TRect& clip) {
    const int R = Table->RowCount(), C = Table->ColCount();
    // Drawing on paper leaves the screen's record of where the table was drawn alone.
    struct KeepDrawPos {
        TDVTableItemInfo& t;
        int32_t x, y;
        ~KeepDrawPos() {
            t.DrawX = x;
            t.DrawY = y;
        }
    } keep{*Table, Table->DrawX, Table->DrawY};
    // The cells' pages are needed only while this slice is drawn: kept, every
    // table printed so far would hold a list of its cells until the job ends.
    struct ReleaseDrawPages {
        std::vector<int>& pages;
        ~ReleaseDrawPages() { std::vector<int>().swap(pages); }
    } release{drawPages_};
    TDVTablePrintPart* part = Slice(sliceIndex);
    if (part == nullptr || R == 0 || C == 0 || PrintLayout.RowStarts.Count() != R) {
        drawPages_.assign(CellData.size(), -1);
        PrintLayout.Cells = this;
        Table->PaintTo(canvas, x, y, clip, PrintLayout);
        return;
    }
    const TDVIntegerList& tops = *part->RowTops;
    const TDVIntegerList& index = *part->RowIndex;
    const int positions = part->RowCount();
    if (positions <= 0) return;
    const int F = part->FirstRow();
    const int lastRow = index[positions - 1];
    const int64_t cbw = S(Len(Table->CellBorderWidth)), cvs = S(Spacing(Table->CellVSpacing));
    // The slice's own record: heading rows where the layout has them, the
    // slice's rows at their tops, the rows outside it folded away.
    TDVTableItemFormattingInfo f(true);
    f.ColWidths = PrintLayout.ColWidths;
    f.ColStarts = PrintLayout.ColStarts;
    f.CoverMap = PrintLayout.CoverMap;
    f.TableWidth = PrintLayout.TableWidth;
    f.TableHeight = part->Height;
    f.Cells = this;
    for (int r = 0; r < R; ++r) {
        int64_t start;
        if (r < HR) start = PrintLayout.RowStarts[r];
        else if (r < F) start = int64_t{tops[0]} + cbw;
        else if (r <= lastRow) start = int64_t{tops[r - F]} + cbw;
        else start = int64_t{Last(tops)} + cbw;
        f.RowStarts.Add(Sat(start));
        f.RowHeights.Add(r < R ? PrintLayout.RowHeights[r] : 0);
    }
    f.CellRects = PrintLayout.CellRects;
    drawPages_.assign(CellData.size(), 0);
    // A cell's bottom border stays inside the slice, above the table's own
    // border and spacing, as the last row's does in the layout: without a
    // table border, the cells' bottom lines are the page's frame.
    const int64_t lowestBox = int64_t{part->Height} - S(Len(Table->BorderWidth) + Spacing(Table->BorderVSpacing)) - cbw;
    for (int r = 0; r < R; ++r) {
        TDVTableRow* rowObj = Table->Rows().Items(r);
        for (int c = 0; c < C && c < rowObj->Count(); ++c) {
            TDVTableCellData* cell = rowObj->GetCell(c);
            if (cell == nullptr) continue;
            const size_t i = static_cast<size_t>(int64_t{r} * C + c);
            if (r < HR) {
                drawPages_[i] = -1;
                continue;
            }
            const int64_t end = int64_t{r} + std::max(1, cell->RowSpan);
            if (end <= F || r > lastRow) continue;
            const int k = std::max(0, r - F);
            const int e = static_cast<int>(std::clamp<int64_t>(end - F, k + 1, positions));
            TRect& box = f.CellRects[i];
            box.Top = Sat(int64_t{tops[k]} + cbw);
            box.Bottom = Sat(std::max<int64_t>(box.Top, std::min(int64_t{tops[e]} - cbw - cvs + 1, lowestBox)));
            drawPages_[i] = CellPage(*part, r, c);
        }
    }
    const int64_t bodyTop = HR > 0 ? int64_t{y} + tops[0] : y;
    if (HR > 0) {
        const TRect head = Intersect(clip, TRect(x, y, Sat(int64_t{x} + f.TableWidth), Sat(bodyTop)));
        // The heading's notes print with the first slice; where the heading
        // is repeated, numbers given per page would name other notes there.
        const bool repeated = sliceIndex > 0;
        auto hideNumbers = [&](bool hide) {
            for (int r = 0; r < HR; ++r)
                for (int c = 0; c < C; ++c)
                    if (TCellPtblDVData* content = Content(r, c)) content->HideNoteNumbers(hide, 0);
        };
        if (repeated) hideNumbers(true);
        struct Unhide {
            decltype(hideNumbers)& fn;
            bool on;
            ~Unhide() {
                if (on) fn(false);
            }
        } unhide{hideNumbers, repeated};
        if (!Empty(head)) Table->PaintTo(canvas, x, y, head, f, 0, HR - 1);
    }
    const TRect body =
        Intersect(clip, TRect(x, Sat(bodyTop), Sat(int64_t{x} + f.TableWidth), Sat(int64_t{y} + part->Height)));
    if (!Empty(body)) Table->PaintTo(canvas, x, y, body, f, F, lastRow);
}

// ---------------------------------------------------------------------------
// The table item's printing operations

std::unique_ptr<TDVDrawLineInfo> TDVTableItemInfo::CreatePrintingDrawItem(TDVDocumentHooks* data,
                                                                          const TDVResolutionInfo& r) {
    auto info = std::make_unique<TDVTablePrintInfo>(this, r);
    info->Holder = data;
    return info;
}

void TDVTableItemInfo::Print(TCanvas& canvas, int x, int y, int, bool, bool, const TDVResolutionInfo&, TDVStyle&,
                             const TDVDrawLineInfo* drawItem, TDVColorMode, TDVDocumentHooks*) {
    auto* info = dynamic_cast<const TDVTablePrintInfo*>(drawItem);
    if (info == nullptr) return;
    auto* mutableInfo = const_cast<TDVTablePrintInfo*>(info);
    const TRect all(-kDVCoordLimit, -kDVCoordLimit, kDVCoordLimit, kDVCoordLimit);
    mutableInfo->DrawSlice(canvas, info->PrintPart, x, y, canvas.HasClip() ? canvas.ClipRect() : all);
}

void TDVTableItemInfo::PrintBackground(TCanvas& canvas, const TRect& r, TDVColorMode colorMode) {
    if (background_ != nullptr && background_->HasImage()) {
        background_->DrawItemBackground(canvas, r, r, false, Color, TDVResolutionInfo{});
        return;
    }
    if (Color == platform::clNone) return;
    canvas.Brush().Style = platform::TBrushStyle::bsSolid;
    canvas.Brush().Color = BackColorForColorMode(Color, colorMode);
    canvas.FillRect(r);
}

}  // namespace richtext
