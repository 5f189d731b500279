// Tables on paper, cut into page slices. The paginator asks the table's
// printing draw item for the next slice of rows that fits the room left on
// the page: whole rows first, then the row that does not fit, cut so that
// each of its cells prints the piece that fits and goes on in the next slice.
// The notes whose references a slice shows go to the foot of its page; while
// they do not fit below it, the slice is made again in less room. Lengths are
// device pixels, computed in 64 bits.
#include "richtext/edit/DVTablePrint.h"
#include "richtext/edit/DVTableLengths.h"

#include "richtext/model/DVNote.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace richtext {

namespace {

using dvtable::Len;
using dvtable::Spacing;
int Sat(int64_t v) { return SatCoord(v); }

int Last(const TDVIntegerList& l) { return l[l.Count() - 1]; }
void SetLast(TDVIntegerList& l, int32_t v) { l.Put(l.Count() - 1, v); }
// Keeps positions 0..p.
void CutTo(TDVIntegerList& l, int p) {
    while (l.Count() > p + 1) l.Delete(l.Count() - 1);
}

// The note items of a page's list, to test membership in constant time.
std::unordered_set<const TCustomDVItemInfo*> ItemsOf(const TDVFootnoteRefList* list) {
    std::unordered_set<const TCustomDVItemInfo*> items;
    if (list == nullptr) return items;
    items.reserve(static_cast<size_t>(list->Count()));
    for (const TDVFootnotePtblDVData* f : list->List) items.insert(f->FootnoteItem);
    return items;
}

}  // namespace

// ---------------------------------------------------------------------------
// Footnotes of cells

void TDVCellNotes::AddLine(TCustomDVFormattedData& data, int line) {
    if (Source == nullptr || line < 0 || line >= data.DrawLines.Count()) return;
    TCustomDVItemInfo* any = data.GetItem(data.DrawLines.At(line)->ItemNo);
    // Most lines are text, which is never a note: no cast asked of them.
    if (any == nullptr || any->StyleNo >= 0) return;
    if (const auto* item = dynamic_cast<const TDVFootnoteItemInfo*>(any)) AddNote(data, line, item);
}

void TDVCellNotes::AddNote(TCustomDVFormattedData& data, int line, const TDVFootnoteItemInfo* item) {
    TDVFootnotePtblDVData* note = Source != nullptr ? Source->GetFootnoteForItem(item) : nullptr;
    if (note == nullptr) return;
    // A page's worth of notes is looked through; more go into a set.
    constexpr size_t kScanned = 64;
    if (Found.size() < kScanned) {
        if (!seen_.empty()) seen_.clear();  // left from a moved-from list
        for (const TRef& r : Found)
            if (r.Note == note) return;
    } else {
        if (seen_.size() != Found.size()) {
            // Made when the notes outgrow the scan (or in a copy made since).
            seen_.clear();
            seen_.reserve(2 * Found.size());
            for (const TRef& r : Found) seen_.insert(r.Note);
        }
        if (!seen_.insert(note).second) return;
    }
    Found.push_back(TRef{note, &data, line});
}

std::vector<int64_t> TDVCellNotes::RunningHeights() const {
    std::vector<int64_t> heights;
    heights.reserve(Found.size());
    const auto onList = ItemsOf(List);
    int64_t h = 0;
    bool any = false;
    for (const TRef& r : Found) {
        h += HeightOf(r, onList, any);
        heights.push_back(h);
    }
    return heights;
}

int64_t TDVCellNotes::HeightOf(const TRef& r, const std::unordered_set<const TCustomDVItemInfo*>& onList,
                               bool& any) const {
    if (onList.count(r.Note->FootnoteItem) != 0) return 0;
    int64_t h = std::max(0, r.Note->NoteHeight());
    if (!any && !SeparatorCounted && Source != nullptr) h += std::max(0, Source->GetNoteSeparatorHeight());
    any = true;
    return h;
}

int64_t TDVCellNotes::Height() const {
    const std::vector<int64_t> heights = RunningHeights();
    return heights.empty() ? 0 : heights.back();
}

void TDVCellNotes::AddTo(std::unique_ptr<TDVFootnoteRefList>& list, int32_t& freeHeight, bool countFootnotes) const {
    auto onList = ItemsOf(list.get());
    for (const TRef& r : Found) {
        if (!onList.insert(r.Note->FootnoteItem).second) continue;
        // The reference shows the note's number on its page.
        r.Note->BoundData = r.Data;
        r.Note->BoundDrawItemNo = r.Line;
        int64_t free = freeHeight;
        if (countFootnotes) free -= r.Note->NoteHeight();
        if (list == nullptr) {
            list = std::make_unique<TDVFootnoteRefList>();
            if (countFootnotes && Source != nullptr) free -= Source->GetNoteSeparatorHeight();
        }
        freeHeight = Sat(free);
        list->Add(r.Note);
    }
}

void TDVCellNotes::RemoveFrom(std::unique_ptr<TDVFootnoteRefList>& list) const {
    if (list == nullptr || Found.empty()) return;
    std::unordered_set<const TCustomDVItemInfo*> gone;
    gone.reserve(Found.size());
    for (const TRef& r : Found) gone.insert(r.Note->FootnoteItem);
    auto& v = list->List;
    v.erase(std::remove_if(v.begin(), v.end(),
                           [&](const TDVFootnotePtblDVData* f) { return gone.count(f->FootnoteItem) != 0; }),
            v.end());
    if (list->Count() == 0) list.reset();
}

// ---------------------------------------------------------------------------
// A slice

TDVTablePrintPart::TDVTablePrintPart(TDVTableItemFormattingInfo* layout, int headingHeight)
    : RowTops(std::make_unique<TDVIntegerList>()), RowIndex(std::make_unique<TDVIntegerList>()),
      HeadingHeight(headingHeight), Layout(layout) {}

bool TDVTablePrintPart::IsContinuingRow() const {
    if (StartPages == nullptr) return false;
    for (int i = 0; i < StartPages->Count(); ++i)
        if ((*StartPages)[i] > 1) return true;
    return false;
}

void TDVTablePrintPart::AddSoftPageBreaks(const TDVTablePrintInfo& info) const {
    if (StartPages == nullptr || RowIndex->Count() == 0) return;
    TDVTableItemInfo& table = *info.Table;
    const int row = FirstRow();
    if (row < 0 || row >= table.RowCount()) return;
    for (int c = 0; c < StartPages->Count() && c < table.ColCount(); ++c) {
        const int n = (*StartPages)[c];
        if (n <= 1) continue;
        int mr = 0, mc = 0;
        TDVTableCellData* cell = table.Rows().GetMainCell(row, c, mr, mc);
        TCellPtblDVData* content = cell != nullptr ? info.Content(mr, mc) : nullptr;
        if (content == nullptr) continue;
        int first = 0, last = 0;
        content->GetPageDrawRange(n, first, last);
        if (first < 0) continue;
        const TDVDrawLineInfo* di = content->DrawLines.At(first);
        if (cell->SoftPageBreaks == nullptr) cell->SoftPageBreaks = std::make_unique<TDVSoftPageBreakList>();
        cell->SoftPageBreaks->push_back(TDVSoftPageBreakInfo{di->ItemNo, di->Offs, 0});
    }
}

// ---------------------------------------------------------------------------
// The slicing

template <class Fn>
bool TDVTablePrintInfo::EachMainCell(int row, Fn&& fn) const {
    const int C = Table->ColCount();
    for (int c = 0; c < C;) {
        int mr = 0, mc = 0;
        TDVTableCellData* cell = MainCell(row, c, mr, mc);
        if (cell == nullptr) {
            ++c;
            continue;
        }
        c = mc + std::max(1, std::min(cell->ColSpan, C - mc));
        if (!fn(cell, mr, mc)) return false;
    }
    return true;
}

TDVTablePrintPart* TDVTablePrintInfo::Slice(int index) const {
    if (index < 0 || index >= static_cast<int>(PartsList.size())) return nullptr;
    return static_cast<TDVTablePrintPart*>(PartsList[static_cast<size_t>(index)].get());
}

int TDVTablePrintInfo::SliceCount() const {
    int n = 0;
    for (const auto& p : PartsList)
        if (p != nullptr) ++n;
    return n;
}

int TDVTablePrintInfo::LastSliceIndex() const {
    int i = static_cast<int>(PartsList.size()) - 1;
    while (i >= 0 && PartsList[static_cast<size_t>(i)] == nullptr) --i;
    return i;
}

TDVTablePrintPart* TDVTablePrintInfo::LastSlice() const { return Slice(LastSliceIndex()); }

bool TDVTablePrintInfo::InitSplit(const TDVResolutionInfo&) {
    ClearParts();
    const int R = Table->RowCount(), C = Table->ColCount();
    if (R == 0 || C == 0 || PrintLayout.RowStarts.Count() != R) return false;
    // The heading rows, counted within the grid.
    const int count = std::clamp(Table->HeadingRowCount, 0, R);
    HR = count;
    for (int c = 0; c < C && HR > 0; ++c) {
        int mr = 0, mc = 0;
        TDVTableCellData* cell = MainCell(count - 1, c, mr, mc);
        if (cell != nullptr && int64_t{mr} + std::max(1, cell->RowSpan) > count) HR = 0;
    }
    bool mayCut = (Table->PrintOptions & dvtoRowsSplit) != 0;
    for (int r = count + 1; r < R && !mayCut; ++r) mayCut = Table->Rows().Items(r)->PageBreakBefore;
    if (!mayCut || R <= HR) {
        HR = 0;
        return false;
    }
    PartsList.push_back(nullptr);
    return true;
}

bool TDVTablePrintInfo::CanSplitFirst(int room, bool firstOnPage, TDVCellNotes* notes) {
    if (PartsList.empty()) return false;
    const int R = Table->RowCount(), C = Table->ColCount();
    int F = HR;
    TDVTablePrintPart* prev = LastSlice();
    if (prev != nullptr) {
        F = (*prev->RowIndex)[prev->RowIndex->Count() - 2] + (prev->LastRowComplete ? 1 : 0);
        if (F >= R) return true;
    }
    const int64_t cellOverhead = 2 * S(Len(Table->CellVPadding) + Len(Table->CellBorderWidth));
    const int64_t base = int64_t{room} - S(Len(Table->BorderWidth) + Spacing(Table->BorderVSpacing)) - cellOverhead;
    int64_t r = base - HeadingTaken();
    // Heading rows that leave no room for a body row on a full page are
    // not repeated: every page would carry them and one line.
    if (prev == nullptr && HR > 0 && firstOnPage) {
        const bool fits = r > 0 && EachMainCell(F, [&](TDVTableCellData*, int mr, int mc) {
            TCellPtblDVData* content = Content(mr, mc);
            return content == nullptr || content->Finished() || content->FitDataToPageHeight(Sat(r), false);
        });
        if (!fits) {
            HR = 0;
            r = base - HeadingTaken();
        }
    }
    // The notes found here take their room from what is left of room.
    const int64_t notesAt = notes != nullptr ? notes->Height() : 0;
    auto left = [&] { return notes != nullptr ? r - (notes->Height() - notesAt) : r; };
    if (notes != nullptr && prev == nullptr && !firstOnPage) {
        // The heading rows print their notes with the first slice.
        for (int row = 0; row < HR; ++row)
            for (int c = 0; c < C; ++c)
                if (TCellPtblDVData* content = Content(row, c)) content->CollectNotes(-1, *notes, 0);
    }
    const bool ignore = (Table->Options & dvtoIgnoreContentHeight) != 0;
    return EachMainCell(F, [&](TDVTableCellData* cell, int mr, int mc) {
        if (!firstOnPage && S(Len(cell->BestHeight)) + cellOverhead - 1 > left()) return false;
        if (ignore && cell->BestHeight > 0) return true;
        TCellPtblDVData* content = Content(mr, mc);
        return content == nullptr || content->FitDataToPageHeight(Sat(left()), firstOnPage, notes);
    });
}

int64_t TDVTablePrintInfo::CellHeightOnPage(TDVTableCellData* cell, int mr, int mc, int sp, int64_t rowOverhead,
                                            int p, int64_t h, bool firstOnPage, TDVTablePrintPart* part) {
    int64_t b = S(Len(cell->BestHeight));
    // A fixed height is cut to the room in a row that begins the page.
    if (b + rowOverhead - 1 > h && p == 0 && firstOnPage) b = h - rowOverhead + 1;
    if ((Table->Options & dvtoIgnoreContentHeight) != 0 && cell->BestHeight > 0) return b + rowOverhead - 1;
    TCellPtblDVData* content = Content(mr, mc);
    int64_t c = 0;
    if (content != nullptr) {
        int whole = 0;
        if (sp <= 1 && content->WholeFits(Sat(h), whole)) {
            // What the trial below would find, without making a page.
            c = whole;
        } else if (sp <= 1) {
            // A trial: the content is measured, then starts afresh.
            content->FormatNextPage(Sat(h));
            c = content->Finished() ? content->LastUsedHeight() : h + 100;
            content->TakeBackAllPages();
        } else {
            // A continued cell is formatted for good.
            content->FormatNextPage(Sat(h));
            if (content->Finished()) {
                c = content->LastUsedHeight();
            } else {
                c = h;
                if (part != nullptr) part->LastRowComplete = false;
            }
        }
    }
    return std::max(b, c) + rowOverhead - 1;
}

bool TDVTablePrintInfo::SplitAt(int roomIn, bool firstOnPage, bool decideHeading) {
    const int R = Table->RowCount(), C = Table->ColCount();
    if (PartsList.empty() || PrintLayout.RowStarts.Count() != R) return false;
    // 1. The first row.
    TDVTablePrintPart* prev = LastSlice();
    // Decides whether the heading rows repeat (see CanSplitFirst).
    if (prev == nullptr && HR > 0 && decideHeading) CanSplitFirst(roomIn, firstOnPage);
    int F = HR;
    if (prev != nullptr) {
        F = (*prev->RowIndex)[prev->RowIndex->Count() - 2] + (prev->LastRowComplete ? 1 : 0);
        if (F >= R) return false;
    }
    const int64_t rowOverhead = RowOverhead(), topOverhead = TopOverhead();
    // 3.
    const int64_t room = int64_t{roomIn} - topOverhead;
    // 4. The new slice takes the empty entry's place.
    const int64_t headingTaken = HeadingTaken();
    auto owned = std::make_unique<TDVTablePrintPart>(
        &PrintLayout, Sat(int64_t{PrintLayout.RowStarts[std::min(HR, R - 1)]} - PrintLayout.RowStarts[0]));
    TDVTablePrintPart& part = *owned;
    if (PartsList.back() == nullptr) PartsList.back() = std::move(owned);
    else PartsList.push_back(std::move(owned));
    PartsList.push_back(nullptr);
    TDVIntegerList& tops = *part.RowTops;
    TDVIntegerList& index = *part.RowIndex;
    tops.Add(Sat(headingTaken));
    index.Add(F);
    part.LastRowComplete = true;
    if (prev != nullptr) part.StartPages = std::move(prev->NextStartPages);
    // 5. The rows that fit whole.
    int r = PlaceWholeRows(part, F, room, firstOnPage);
    // 6.
    part.Height = Sat(Last(tops) + topOverhead);
    // 7. Every row placed: the table is finished.
    if (r >= R && part.LastRowComplete) {
        PartsList.pop_back();
        return false;
    }
    // 8. Row r is cut or left for the next slice.
    const bool hasRows = tops.Count() > 1;
    if (hasRows) firstOnPage = false;
    const int64_t rowRoom = room - Last(tops) - rowOverhead;
    bool canCut = !hasRows || CanCutRow(r, rowRoom, firstOnPage);
    if (!canCut) --r;
    part.NextStartPages = std::make_unique<TDVIntegerList>(TDVIntegerList::CreateFilled(C, 0));
    int64_t pieceBottom = 0;
    const int64_t maxBottom = CarryRowOn(part, r, F, room, canCut, pieceBottom);
    // A cut row fills the room, or more when a piece that begins the slice
    // is taller (in a cell that goes on, or in one that ends with it, as a
    // nested table kept whole): the slice's height is what it shows.
    const int64_t cutBottom = std::max({room, pieceBottom, maxBottom});
    // 7 of step 8: row r joins the slice.
    if (canCut) {
        tops.Add(Sat(part.LastRowComplete ? std::max(maxBottom, int64_t{Last(tops)}) : cutBottom));
        index.Add(r);
        part.Height = Sat(Last(tops) + topOverhead);
    }
    if (part.LastRowComplete) {
        part.NextStartPages.reset();
        if (r == R - 1) {
            PartsList.pop_back();
            return false;
        }
    } else {
        SetLast(tops, Sat(cutBottom));
        part.Height = Sat(cutBottom + topOverhead);
    }
    return true;
}

// Step 5 of SplitAt: the rows from F on that fit whole into the slice; the
// row that does not (or the table's row count).
int TDVTablePrintInfo::PlaceWholeRows(TDVTablePrintPart& part, int F, int64_t room, bool firstOnPage) {
    const int R = Table->RowCount(), C = Table->ColCount();
    const int64_t rowOverhead = RowOverhead();
    TDVIntegerList& tops = *part.RowTops;
    TDVIntegerList& index = *part.RowIndex;
    int r = F, p = 0;
    while (r < R) {
        const int64_t rowRoom = room - tops[p] - rowOverhead;
        for (int c = 0; c < C;) {
            int mr = 0, mc = 0, sp = 1;
            TDVTableCellData* cell = nullptr;
            if (p == 0 && part.StartPages != nullptr) {
                cell = MainCell(r, c, mr, mc);
                if (cell != nullptr) sp = (*part.StartPages)[mc];
                if (cell != nullptr && sp <= 0) {
                    c = mc + std::max(1, std::min(cell->ColSpan, C - mc));
                    continue;
                }
            } else {
                TDVTableRow* rowObj = Table->Rows().Items(r);
                cell = c < rowObj->Count() ? rowObj->GetCell(c) : nullptr;
                mr = r;
                mc = c;
            }
            if (cell == nullptr) {
                ++c;
                continue;
            }
            c = mc + std::max(1, std::min(cell->ColSpan, C - mc));
            const int64_t H = CellHeightOnPage(cell, mr, mc, sp, rowOverhead, p, rowRoom, firstOnPage, &part);
            const int span = static_cast<int>(
                std::clamp<int64_t>(int64_t{std::max(1, cell->RowSpan)} - (r - mr), 1, int64_t{R} - r));
            while (tops.Count() <= p + span) {
                tops.Add(Last(tops));
                index.Add(Last(index) + 1);
            }
            tops.Put(p + span, Sat(std::max<int64_t>(tops[p + span], tops[p] + H)));
        }
        if (tops.Count() <= p + 1) {
            tops.Add(tops[p]);
            index.Add(r + 1);
        }
        const bool pageBreakNext = r + 1 < R && Table->Rows().Items(r + 1)->PageBreakBefore;
        if ((!part.LastRowComplete && r == R - 1) || pageBreakNext || tops[p + 1] >= room - 1) {
            CutTo(tops, p);
            CutTo(index, p);
            return r;
        }
        ++r;
        ++p;
    }
    return r;
}

// Whether every cell of row r fits a cut into rowRoom.
bool TDVTablePrintInfo::CanCutRow(int r, int64_t rowRoom, bool firstOnPage) {
    const int C = Table->ColCount();
    const int64_t rowOverhead = RowOverhead();
    const bool ignore = (Table->Options & dvtoIgnoreContentHeight) != 0;
    bool canCut = true;
    TDVTableRow* rowObj = Table->Rows().Items(r);
    for (int c = 0; c < C && c < rowObj->Count() && canCut;) {
        TDVTableCellData* cell = rowObj->GetCell(c);
        if (cell == nullptr) {
            ++c;
            continue;
        }
        if (S(Len(cell->BestHeight)) + rowOverhead - 1 > rowRoom) canCut = false;
        else if (TCellPtblDVData* content = Content(r, c);
                 content != nullptr && !(ignore && cell->BestHeight > 0) &&
                 !content->FitDataToPageHeight(Sat(rowRoom), firstOnPage))
            canCut = false;
        c += std::max(1, std::min(cell->ColSpan, C - c));
    }
    return canCut;
}

// The cells of row r go on in the next slice: each formats its page here
// and notes where it goes on. The bottom of those that end in this slice.
int64_t TDVTablePrintInfo::CarryRowOn(TDVTablePrintPart& part, int r, int F, int64_t room, bool& canCut,
                                      int64_t& pieceBottom) {
    const int C = Table->ColCount();
    const int64_t rowOverhead = RowOverhead();
    const bool ignore = (Table->Options & dvtoIgnoreContentHeight) != 0;
    TDVIntegerList& tops = *part.RowTops;
    TDVIntegerList& index = *part.RowIndex;
    TDVIntegerList& next = *part.NextStartPages;
    int64_t maxBottom = 0;
    // The cells of row r that go on (each once, at its own column).
    struct TCont {
        int Col;
        TCellPtblDVData* Content;
    };
    std::vector<TCont> covering;
    for (int c = C - 1; c >= 0;) {
        int mr = 0, mc = 0;
        TDVTableCellData* cell = MainCell(r, c, mr, mc);
        if (cell == nullptr) {
            --c;
            continue;
        }
        c = mc - 1;
        if (mr < F && part.StartPages == nullptr) continue;  // its content went out with earlier slices
        if (mr <= F && part.StartPages != nullptr && (*part.StartPages)[mc] <= 0) continue;
        next.Put(mc, 1);
        TCellPtblDVData* content = Content(mr, mc);
        if (content == nullptr) continue;
        covering.push_back(TCont{mc, content});
        const int k = std::max(0, tops.Count() - 1 - (r - mr) - (canCut ? 0 : 1));
        const int64_t cellRoom = room - tops[k] - rowOverhead;
        const bool fixed = ignore && cell->BestHeight > 0;
        if (!content->HasPages() && !fixed) content->FormatNextPage(Sat(cellRoom));
        if (content->HasPages() && !content->Finished()) {
            next.Put(mc, content->PagesMade() + 1);
            part.LastRowComplete = false;
            pieceBottom = std::max(pieceBottom, tops[k] + content->LastUsedHeight() + rowOverhead);
        } else {
            const int64_t used = fixed ? S(Len(cell->BestHeight)) : content->LastUsedHeight();
            const int64_t bottom = tops[k] + used + rowOverhead;
            maxBottom = std::max(maxBottom, bottom);
            const bool reachesBelow = int64_t{mr} + std::max(1, cell->RowSpan) > int64_t{r} + 1;
            if (canCut || reachesBelow) next.Put(mc, 0);
            if (!canCut && reachesBelow && bottom > Last(tops)) {
                // A cell spanning into the row that moves on ends below the
                // slice's last row: the rows after would not show the rest,
                // so row r is cut below it as for a cell that goes on.
                part.LastRowComplete = false;
                pieceBottom = std::max(pieceBottom, bottom);
            }
        }
    }
    if (!canCut && !part.LastRowComplete) {
        // Row r keeps a cell that is not finished (or that ends below the
        // slice's rows): the slice ends with row r cut, and the next one goes
        // on with it instead of skipping the rest of that cell.
        for (const TCont& t : covering)
            if (t.Content->HasPages() && t.Content->Finished()) next.Put(t.Col, 0);
        tops.Delete(tops.Count() - 1);
        index.Delete(index.Count() - 1);
        canCut = true;
    }
    return maxBottom;
}

void TDVTablePrintInfo::UndoLastPart() {
    const int i = LastSliceIndex();
    if (i < 0) return;
    TDVTablePrintPart& part = *Slice(i);
    const int C = Table->ColCount();
    const int F = part.FirstRow();
    const int lastRow = part.RowIndex->Count() >= 2 ? (*part.RowIndex)[part.RowIndex->Count() - 2] : F;
    if (part.StartPages != nullptr) {
        // Continued cells give back the page they made here.
        EachMainCell(F, [&](TDVTableCellData*, int mr, int mc) {
            if ((*part.StartPages)[mc] <= 0) return true;
            if (TCellPtblDVData* content = Content(mr, mc)) {
                if ((*part.StartPages)[mc] == 1) content->TakeBackAllPages();
                else content->TakeBackLastPage();
            }
            return true;
        });
    }
    // Cells that began in the slice start afresh; with a fresh first row
    // that row's cells too, or the next try would start them at their
    // second page.
    const int from = part.StartPages != nullptr ? F + 1 : F;
    for (int r = std::max(from, 0); r <= lastRow && r < Table->RowCount(); ++r)
        for (int c = 0; c < C; ++c)
            if (TCellPtblDVData* content = Content(r, c)) content->TakeBackAllPages();
    // The slice before gets back the list it handed over.
    std::unique_ptr<TDVIntegerList> handed = std::move(part.StartPages);
    PartsList.erase(PartsList.begin() + i);
    TDVTablePrintPart* prev = LastSlice();
    if (prev != nullptr && !prev->LastRowComplete) prev->NextStartPages = std::move(handed);
    if (PartsList.empty() || PartsList.back() != nullptr) PartsList.push_back(nullptr);
}

TCustomMultiPagePtblDVData* TDVTablePrintInfo::NotesData() const {
    const TDVTablePrintInfo* t = this;
    for (int depth = 0; t != nullptr && depth <= kDVTableMaxNesting; ++depth) {
        if (auto* cell = dynamic_cast<TCellPtblDVData*>(t->Holder)) {
            t = cell->Table();
            continue;
        }
        // References inside a note's own text are not gathered.
        auto* data = dynamic_cast<TCustomMultiPagePtblDVData*>(t->Holder);
        return data != nullptr && !data->IsNoteData() ? data : nullptr;
    }
    return nullptr;
}

void TDVTablePrintInfo::CollectNotes(int index, TDVCellNotes& notes, int depth) {
    if (notes.Source == nullptr || depth > kDVTableMaxNesting) return;
    TDVTablePrintPart* part = Slice(index);
    const int R = Table->RowCount(), C = Table->ColCount();
    if (part == nullptr) {
        for (const auto& content : CellData)
            if (content != nullptr) content->CollectNotes(-1, notes, depth);
        return;
    }
    // The cells as DrawSlice shows them.
    const int positions = part->RowCount();
    if (positions <= 0 || R == 0 || C == 0) return;
    const int F = part->FirstRow();
    const int lastRow = std::min((*part->RowIndex)[positions - 1], R - 1);
    auto visit = [&](int row, int col) {
        TCellPtblDVData* content = Content(row, col);
        const int page = content != nullptr ? CellPage(*part, row, col) : 0;
        if (page != 0) content->CollectNotes(page, notes, depth);
    };
    // The heading rows repeat on every page; their notes go with the first.
    if (index == 0)
        for (int row = 0; row < std::min(HR, R); ++row)
            for (int c = 0; c < C; ++c) visit(row, c);
    // Cells from above the slice that reach into it.
    if (F >= 0 && F < R) {
        EachMainCell(F, [&](TDVTableCellData*, int mr, int mc) {
            if (mr < F && mr >= HR) visit(mr, mc);
            return true;
        });
    }
    for (int row = std::max({F, HR, 0}); row <= lastRow; ++row) {
        TDVTableRow* rowObj = Table->Rows().Items(row);
        for (int c = 0; c < C && c < rowObj->Count(); ++c)
            if (rowObj->GetCell(c) != nullptr) visit(row, c);
        if (depth == 0) notes.RowEnds.push_back(notes.Found.size());
    }
}

int64_t TDVTablePrintInfo::CollectOwnLineNotes(TDVCellNotes& notes) const {
    // In a cell, the rest of the line is the cell's next run of lines,
    // gathered with the cell's page.
    auto* data = dynamic_cast<TCustomMultiPagePtblDVData*>(Holder);
    if (data == nullptr || data != notes.Source) return 0;
    const int count = data->DrawLines.Count();
    const int at = data->FindFirstDrawItemOfItem(ItemNo);
    if (at < 0 || at + 1 >= count || data->DrawLines.At(at) != this || data->DrawLines.At(at + 1)->FromNewLine)
        return 0;
    // The page's text ends at the line's bottom (Top, Height and SpaceBelow
    // of each piece, as the paginator measures it), below the table's own.
    int64_t bottom = int64_t{Top} + Height + SpaceBelow;
    for (int k = at + 1; k < count && !data->DrawLines.At(k)->FromNewLine; ++k) {
        const TDVDrawLineInfo* di = data->DrawLines.At(k);
        bottom = std::max<int64_t>(bottom, int64_t{di->Top} + di->Height + di->SpaceBelow);
        notes.AddLine(*data, k);
    }
    if (!notes.RowEnds.empty()) notes.RowEnds.back() = notes.Found.size();
    return std::max<int64_t>(0, bottom - (int64_t{Top} + Height));
}

bool TDVTablePrintInfo::CanSplitFirst(int32_t room, const TDVResolutionInfo&, bool firstOnPage,
                                      bool separatorCounted, bool countFootnotes) {
    TDVCellNotes notes;
    notes.Source = countFootnotes ? NotesData() : nullptr;
    if (notes.Source == nullptr) return CanSplitFirst(static_cast<int>(room), firstOnPage);
    notes.SeparatorCounted = separatorCounted;
    return CanSplitFirst(static_cast<int>(room), firstOnPage, &notes);
}

bool TDVTablePrintInfo::SplitAt(int32_t room, const TDVResolutionInfo&, bool firstOnPage,
                                std::unique_ptr<TDVFootnoteRefList>& footnotes, int32_t& freeHeight,
                                bool countFootnotes) {
    TCustomMultiPagePtblDVData* source = NotesData();
    if (source == nullptr) return SplitAt(static_cast<int>(room), firstOnPage);
    // The slice is made in the room; while the notes it references do not
    // fit below it, it is made again in less room, so that it gives up rows
    // or pieces from its end, whose notes go with them. It never holds less
    // than its first piece (each cell of its first row gives at least its
    // first line, or a nested table kept whole that begins it): when that
    // piece's own notes do not fit, they overrun as a body line's do. Where
    // the end lies inside a cell (a nested table's rows, a cell's lines) the
    // room is cut by the notes' overflow, and halved back towards the room
    // that failed while that leaves more to place.
    constexpr int kRounds = 12;
    const int64_t full = room;
    // Rooms closer than this hold the same lines.
    const int64_t nearEnough = std::max<int64_t>(2, S(4));
    int64_t tryRoom = full;
    int64_t fitting = INT64_MIN;  // the largest room whose slice fitted with its notes
    int64_t failing = INT64_MAX;  // the smallest room whose slice did not
    bool rough = false, final = false, leastTried = false;
    // A room in which the slice is its first piece alone.
    constexpr int64_t least = 1;
    if (countFootnotes) {
        TDVCellNotes setup;
        setup.Source = source;
        setup.List = footnotes.get();
        setup.SeparatorCounted = footnotes != nullptr;
        int64_t ahead = full;
        if (RoomAhead(full, firstOnPage, setup, ahead)) {
            // The slice in full would fail: its first round is skipped.
            failing = full;
            tryRoom = ahead;
        }
    }
    for (int round = 1;; ++round) {
        const int before = SliceCount();
        const bool more = SplitAt(Sat(tryRoom), firstOnPage, round == 1);
        if (SliceCount() == before) return more;
        TDVCellNotes notes;
        notes.Source = source;
        notes.List = footnotes.get();
        notes.SeparatorCounted = footnotes != nullptr;
        CollectNotes(LastSliceIndex(), notes, 0);
        // The slice that ends the table shows the rest of its line.
        const int64_t lineBelow = more ? 0 : CollectOwnLineNotes(notes);
        // The room of the slice with what its line adds below it.
        const int64_t fullHere = full - lineBelow;
        const TDVTablePrintPart& part = *LastSlice();
        const bool fits = !countFootnotes || int64_t{part.Height} + notes.Height() <= fullHere;
        // A slice taller than the room it was made in is its first piece
        // (in one cell at least): the rows' ends do not tell where it may end.
        const bool alone = part.Height > tryRoom;
        int64_t next = tryRoom;
        if (final) {
            // Made again in the room that fitted: kept.
        } else if (fits) {
            fitting = tryRoom;
            if (rough && failing != INT64_MAX && failing - fitting > nearEnough && round < kRounds)
                next = fitting + (failing - fitting) / 2;
        } else {
            failing = std::min(failing, tryRoom);
            if (!alone && round < kRounds) {
                next = RoomForNotes(part, notes, fullHere, tryRoom, rough);
            } else if (alone && round < kRounds) {
                // A piece that begins the slice fills it (a nested table kept
                // whole beside shorter cells), yet the other cells may end
                // earlier and take their notes with them. The first piece
                // alone shows whether any slice fits: if it does, the rooms
                // between are halved; if not, it is kept, its notes overrunning.
                if (fitting == INT64_MIN && !leastTried && tryRoom > least) {
                    next = least;
                    leastTried = true;
                    rough = true;
                } else if (fitting != INT64_MIN && failing - fitting > nearEnough) {
                    next = fitting + (failing - fitting) / 2;
                }
            }
            if (next < tryRoom && next <= fitting) {
                // Between what fitted and what did not.
                next = fitting + (failing - fitting) / 2;
                rough = true;
                if (failing - fitting <= nearEnough) next = tryRoom;
            }
            if (next >= tryRoom && fitting != INT64_MIN) {
                // What fitted before is made again.
                next = fitting;
                final = true;
            }
        }
        if (next == tryRoom) {
            notes.AddTo(footnotes, freeHeight, countFootnotes);
            return more;
        }
        UndoLastPart();
        tryRoom = next;
    }
}

int64_t TDVTablePrintInfo::RoomForNotes(const TDVTablePrintPart& part, const TDVCellNotes& notes, int64_t full,
                                        int64_t tryRoom, bool& rough) const {
    rough = true;
    const TDVIntegerList& tops = *part.RowTops;
    const int positions = std::min(part.RowCount(), static_cast<int>(notes.RowEnds.size()));
    const std::vector<int64_t> running = notes.RunningHeights();
    auto notesTo = [&](int p) -> int64_t {
        const size_t n = notes.RowEnds[static_cast<size_t>(p)];
        return n == 0 || running.empty() ? 0 : running[std::min(n, running.size()) - 1];
    };
    const int64_t topOverhead = TopOverhead();
    const int64_t overflow = std::max<int64_t>(1, int64_t{part.Height} + (running.empty() ? 0 : running.back()) - full);
    // The slice ends where it does, which may be well above the room it was
    // made in (the rows after it moved on): the cut by the overflow starts
    // from its end, or the rounds would only come down towards it.
    const int64_t end = std::min<int64_t>(tryRoom, part.Height);
    // The last whole row that fits with the notes of the rows up to it.
    int best = -1;
    for (int p = 0; p < positions; ++p) {
        const bool whole = p + 1 < part.RowCount() || part.LastRowComplete;
        if (!whole || int64_t{tops[p + 1]} + topOverhead + notesTo(p) > full) break;
        best = p;
    }
    // None does: the first row gives up lines of its cells.
    if (best < 0) return end - overflow;
    // The rows up to it, and a piece of the next one in what their notes
    // leave; failing that, a smaller piece; at least the rows up to it.
    const int64_t rowsOnly = int64_t{tops[best + 1]} + topOverhead + 2;
    int64_t next = full - notesTo(best);
    rough = next >= tryRoom;
    if (rough) next = end - overflow;
    next = std::max(next, rowsOnly);
    return next < tryRoom ? next : std::min(rowsOnly, tryRoom);
}

// A page full of rows with a note each would have its slice made in the
// full room, found too tall with its notes, made again in the room
// RoomForNotes gives, and often kept then. That room is found here without
// the first slice: the rows that begin the slice are measured as
// PlaceWholeRows measures them and their notes gathered in CollectNotes's
// order, up to the first row whose notes would not fit with it. The slice
// made in full holds these rows whole, so it would fail, and RoomForNotes
// would answer from these rows alone. Whatever asks for the slice itself
// leaves it to the first round: the heading rows of the first slice, cells
// going on from the slice before or spanning rows, a page break, a row that
// does not fit whole, the first row's own notes.
bool TDVTablePrintInfo::RoomAhead(int64_t full, bool firstOnPage, const TDVCellNotes& setup, int64_t& room) {
    const int R = Table->RowCount(), C = Table->ColCount();
    if (PartsList.empty() || PrintLayout.RowStarts.Count() != R || R == 0 || C == 0) return false;
    const TDVTablePrintPart* prev = LastSlice();
    if (prev == nullptr ? HR > 0 : !prev->LastRowComplete) return false;
    const int F = prev != nullptr ? (*prev->RowIndex)[prev->RowIndex->Count() - 2] + 1 : HR;
    if (F >= R) return false;
    for (int c = 0; c < C; ++c) {
        int mr = 0, mc = 0;
        if (MainCell(F, c, mr, mc) != nullptr && mr < F) return false;
    }
    const int64_t rowOverhead = RowOverhead(), topOverhead = TopOverhead();
    const int64_t slice = full - topOverhead;
    TDVCellNotes notes = setup;
    const auto onList = ItemsOf(notes.List);
    size_t counted = 0;
    int64_t noteHeight = 0, notesBefore = 0;
    bool anyNote = false;
    int64_t top = HeadingTaken();
    for (int r = F, p = 0; r < R; ++r, ++p) {
        PrefetchRow(r + 6, 0);
        PrefetchRow(r + 4, 1);
        PrefetchRow(r + 2, 2);
        const int64_t rowRoom = slice - top - rowOverhead;
        int64_t bottom = top;
        TDVTableRow* rowObj = Table->Rows().Items(r);
        for (int c = 0; c < C;) {
            TDVTableCellData* cell = c < rowObj->Count() ? rowObj->GetCell(c) : nullptr;
            if (cell == nullptr) {
                ++c;
                continue;
            }
            if (cell->RowSpan > 1) return false;
            const int mc = c;
            c = mc + std::max(1, std::min(cell->ColSpan, C - mc));
            const int64_t H = CellHeightOnPage(cell, r, mc, 1, rowOverhead, p, rowRoom, firstOnPage, nullptr);
            bottom = std::max<int64_t>(bottom, Sat(top + H));
        }
        const bool pageBreakNext = r + 1 < R && Table->Rows().Items(r + 1)->PageBreakBefore;
        if (pageBreakNext || bottom >= slice - 1) return false;
        // The row is whole in the slice; its notes as CollectNotes finds them.
        for (int c = 0; c < C && c < rowObj->Count(); ++c) {
            if (rowObj->GetCell(c) == nullptr) continue;
            if (TCellPtblDVData* content = Content(r, c)) content->CollectNotes(content->HasPages() ? 1 : -1, notes, 0);
        }
        notesBefore = noteHeight;
        for (; counted < notes.Found.size(); ++counted) noteHeight += notes.HeightOf(notes.Found[counted], onList, anyNote);
        if (bottom + topOverhead + noteHeight <= full) {
            top = bottom;
            continue;
        }
        // Row p is the first whose notes do not fit: the rows before it, and
        // a piece of it in what their notes leave (as RoomForNotes).
        if (p == 0 || notesBefore <= 0) return false;
        const int64_t rowsOnly = top + topOverhead + 2;
        const int64_t next = std::max(full - notesBefore, rowsOnly);
        room = next < full ? next : std::min(rowsOnly, full);
        return true;
    }
    return false;
}

void TDVTablePrintInfo::ClearParts(std::unique_ptr<TDVFootnoteRefList>& footnotes, int32_t& freeHeight,
                                   bool countFootnotes) {
    RemoveAllFootnotes(footnotes, freeHeight, countFootnotes);
    ClearParts();
}

void TDVTablePrintInfo::UndoLastPart(std::unique_ptr<TDVFootnoteRefList>& footnotes, int32_t&, bool) {
    TDVCellNotes notes;
    notes.Source = footnotes != nullptr ? NotesData() : nullptr;
    if (notes.Source != nullptr) {
        CollectNotes(LastSliceIndex(), notes, 0);
        notes.RemoveFrom(footnotes);
    }
    UndoLastPart();
}

void TDVTablePrintInfo::AddAllFootnotes(std::unique_ptr<TDVFootnoteRefList>& footnotes, int32_t& freeHeight,
                                        bool countFootnotes) {
    TDVCellNotes notes;
    notes.Source = NotesData();
    CollectNotes(-1, notes, 0);
    notes.AddTo(footnotes, freeHeight, countFootnotes);
}

void TDVTablePrintInfo::DecHeightByFootnotes(int32_t& height, bool& separatorCounted) {
    TDVCellNotes notes;
    notes.Source = NotesData();
    notes.SeparatorCounted = separatorCounted;
    CollectNotes(-1, notes, 0);
    if (notes.Found.empty()) return;
    height = Sat(int64_t{height} - notes.Height());
    separatorCounted = true;
}

void TDVTablePrintInfo::RemoveAllFootnotes(std::unique_ptr<TDVFootnoteRefList>& footnotes, int32_t&, bool) {
    TDVCellNotes notes;
    notes.Source = footnotes != nullptr ? NotesData() : nullptr;
    CollectNotes(-1, notes, 0);
    notes.RemoveFrom(footnotes);
}

void TDVTablePrintInfo::ClearParts() {
    if (cellsCut_)
        for (auto& content : CellData)
            if (content != nullptr) content->TakeBackAllPages();
    cellsCut_ = false;
    PartsList.clear();
}

}  // namespace richtext
