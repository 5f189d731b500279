// Pagination: the page loop of one page (FormatNextPage), the search for a
// page break that keeps lines and paragraphs together, the fit test of a
// data's first block and the page ranges.
#include <algorithm>

#include "richtext/model/DVNote.h"
#include "richtext/view/PtDVData.h"

namespace richtext {

namespace {

int32_t Sat(int64_t v) { return SatCoord(v); }

// Null stands for no style or a paragraph number out of range. Callers then use zero spacing and
// treat every option as off.
TParaInfo* ParaOfItem(TCustomDVData& data, int itemNo) {
    TDVStyle* style = data.GetDVStyle();
    if (style == nullptr) return nullptr;
    const int32_t paraNo = data.GetItem(itemNo)->ParaNo;
    if (paraNo < 0 || paraNo >= style->ParaStyles().Count()) return nullptr;
    return &style->ParaStyles().Items(paraNo);
}

// The enum value is a bit position, not a mask: an option with value 3 is tested as bit 3, which
// is 8.
bool HasOption(const TParaInfo* para, TDVParaOption option) {
    return para != nullptr && ((para->Options >> static_cast<int>(option)) & 1u) != 0;
}

// Keeping with the next paragraph also holds the paragraph itself whole, since BreakSearch moves
// it as one piece.
bool KeepsTogether(const TParaInfo* para) {
    return HasOption(para, TDVParaOption::dvpaoKeepLinesTogether) ||
           HasOption(para, TDVParaOption::dvpaoKeepWithNext);
}

}  // namespace

// The paginator's state: the caller's arguments and the page being filled.
struct TCustomMultiPagePtblDVData::TPaginatorState {
    // The reference members write straight into the caller's variables, which is how one
    // FormatNextPage call hands its position to the next.
    int& Cur;
    int32_t& SpaceAbove;
    int32_t& PageTop;
    // While Splitting is set this is stored without FreeHeight, which SplitContinuedLine adds
    // back, so the height used is that of the page being filled.
    int32_t& Room;
    bool& Splitting;
    int32_t& FreeHeight;
    std::unique_ptr<TDVFootnoteRefList>& Footnotes;
    bool CountFootnotes;
    // One-based number of the page being filled, which is the last in Pages when a pass begins.
    int N = 0;
    // Set once the page's footnotes have been stored, so that the closing step does not store them
    // again.
    bool PageClosed = false;
};

// Scans backwards to the item that opens the line, so it must be given the line's last item to see
// them all. Items with bottoms at 120 and 125 and a space after of 10 give 135. The paragraph
// spacing is added for any line, not just a paragraph's last.
int32_t TCustomMultiPagePtblDVData::LineBottom(int drawItemNo) {
    if (drawItemNo < 0 || drawItemNo >= DrawLines.Count()) return 0;
    int64_t bottom = INT64_MIN;
    for (int k = drawItemNo; k >= 0; --k) {
        const TDVDrawLineInfo* di = DrawLines.At(k);
        bottom = std::max<int64_t>(bottom, int64_t{di->Top} + di->Height + di->SpaceBelow);
        if (di->FromNewLine) break;
    }
    const TParaInfo* para = ParaOfItem(*this, DrawLines.At(drawItemNo)->ItemNo);
    if (para != nullptr) bottom += ScreenToDeviceY(para->SpaceAfter, PrnRes);
    return Sat(bottom);
}

// The counterpart of LineBottom scans forwards, so it must be given the line's first item. Tops at
// 100 and 93 with a space before of 10 give 83.
int32_t TCustomMultiPagePtblDVData::LineTop(int drawItemNo) {
    const int count = DrawLines.Count();
    if (drawItemNo < 0 || drawItemNo >= count) return 0;
    int64_t top = INT64_MAX;
    for (int k = drawItemNo; k < count; ++k) {
        const TDVDrawLineInfo* di = DrawLines.At(k);
        if (k > drawItemNo && di->FromNewLine) break;
        top = std::min<int64_t>(top, int64_t{di->Top} - di->SpaceAbove);
    }
    const TParaInfo* para = ParaOfItem(*this, DrawLines.At(drawItemNo)->ItemNo);
    if (para != nullptr) top -= ScreenToDeviceY(para->SpaceBefore, PrnRes);
    return Sat(top);
}

int32_t TCustomMultiPagePtblDVData::PageTextBottom(int pageNo, int drawItemNo) {
    // A multi-part line alone on its line that began below the page's top
    // and ended on it in one part shows that part, whose height may differ
    // from the line's layout: the page's text ends where the part does, as
    // it was fitted.
    if (drawItemNo >= 0 && drawItemNo < DrawLines.Count() && pageNo >= 1 && pageNo <= Pages.Count() &&
        Pages.Page(pageNo).StartDrawItemNo != drawItemNo) {
        auto* multi = dynamic_cast<TDVMultiDrawItemInfo*>(DrawLines.At(drawItemNo));
        const bool alone = multi != nullptr && multi->FromNewLine &&
                           (drawItemNo + 1 >= DrawLines.Count() || DrawLines.At(drawItemNo + 1)->FromNewLine);
        if (alone && multi->PartCount() == 1 && multi->PartsList[0] != nullptr) {
            const TParaInfo* para = ParaOfItem(*this, multi->ItemNo);
            const int32_t sa = para != nullptr ? ScreenToDeviceY(para->SpaceAfter, PrnRes) : 0;
            // A line at 500 whose single part is 120 high, with 10 after it, ends at 630, even if
            // its own layout height is 150.
            return Sat(int64_t{multi->Top} + multi->PartsList[0]->Height + sa);
        }
    }
    return LineBottom(drawItemNo);
}

void TCustomMultiPagePtblDVData::ClosePage(int pageNo, int32_t bottom) {
    if (pageNo < 1 || pageNo > Pages.Count()) return;
    TDVPageInfo& page = Pages.Page(pageNo);
    // When a page begins with a part, StartY is only a small offset relative to the item, so the
    // height must be measured from StartY2, which lies in layout coordinates. A bottom of 900 and
    // a StartY2 of 650 give 250.
    page.UsedHeight = Sat(int64_t{bottom} - (page.StartPart != 0 ? page.StartY2 : page.StartY));
}

// Does nothing here, so the list stays with the caller.
void TCustomMultiPagePtblDVData::StorePageFootnotes(int, std::unique_ptr<TDVFootnoteRefList>&) {}

// Adds the notes of one line to the page's list and, if CountFootnotes is set, takes their height
// from FreeHeight. A note already in the list is neither added nor charged again.
void TCustomMultiPagePtblDVData::AddLineFootnotes(TPaginatorState& s, int line) {
    TDVDrawLineInfo* d = DrawLines.At(line);
    if (auto* note = dynamic_cast<TDVFootnoteItemInfo*>(GetItem(d->ItemNo))) {
        TDVFootnotePtblDVData* f = GetFootnoteForItem(note);
        if (f != nullptr && (!s.Footnotes || s.Footnotes->Find(note) < 0)) {
            // SetPageNumber follows this binding to write the number into the draw line.
            f->BoundData = this;
            f->BoundDrawItemNo = line;
            if (s.CountFootnotes) s.FreeHeight = Sat(int64_t{s.FreeHeight} - f->NoteHeight());
            if (!s.Footnotes) {
                s.Footnotes = std::make_unique<TDVFootnoteRefList>();
                // The separator is charged once, with the first note of a list. From 1000, a note
                // of 80 and a separator of 15 leave 905; a second note of 40 leaves 865.
                if (s.CountFootnotes) s.FreeHeight = Sat(int64_t{s.FreeHeight} - GetNoteSeparatorHeight());
            }
            s.Footnotes->Add(f);
        }
    }
    if (auto* multi = dynamic_cast<TDVMultiDrawItemInfo*>(d))
        multi->AddAllFootnotes(s.Footnotes, s.FreeHeight, s.CountFootnotes);
}

// Chooses the draw line that starts the next page after the one at s.Cur did not fit, and normally
// closes the page there. The choice may move back to keep lines or paragraphs together, or forward
// so that the page is not left empty. True means that the break is not at the original line. With
// keepItem and an unchanged position the page stays open for the caller to close.
bool TCustomMultiPagePtblDVData::BreakSearch(TPaginatorState& s, bool keepItem, bool skipOwnFootnote) {
    const int count = DrawLines.Count();
    const int orig = s.Cur;
    const int start = Pages.Page(s.N).StartDrawItemNo;
    int j = orig;
    int fallback = -1;
    const TParaInfo* para = ParaOfItem(*this, DrawLines.At(orig)->ItemNo);
    bool settled = false;
    while (!settled) {
        // The start of the line that did not fit, and of its paragraph when
        // the paragraph is to be kept together.
        int lineStart = -1;
        const bool keep = KeepsTogether(para);
        int k = j;
        for (; k >= 0; --k) {
            if (!DrawLines.At(k)->FromNewLine && k > 0) continue;
            if (lineStart == -1) lineStart = k;
            if (!keep || DrawItemStartsParagraph(k)) break;
        }
        j = std::max(k, 0);
        // A positive SpaceAbove lets the search go back to the page's first line, since the page
        // already has something above it.
        if (s.SpaceAbove <= 0 && lineStart != -1 && j <= start) {
            // Moving back would empty the page.
            if (fallback != -1) {
                j = fallback;
                break;
            }
            // A kept paragraph that reaches back to the page's start cannot move whole, so it is
            // broken at the line that did not fit.
            j = lineStart;
        }
        if ((s.SpaceAbove <= 0 && j <= start) || j == 0) break;
        const TParaInfo* prev = ParaOfItem(*this, DrawLines.At(j - 1)->ItemNo);
        if (DrawItemStartsParagraph(j) && HasOption(prev, TDVParaOption::dvpaoKeepWithNext) &&
            !GetItem(DrawLines.At(j)->ItemNo)->GetPageBreakBefore()) {
            // A heading kept with its next paragraph goes along.
            if (fallback == -1) fallback = j;
            j = j - 1;
            para = prev;
            continue;
        }
        settled = true;
    }
    // A page never ends empty: the first line stays, whatever its height.
    if ((s.SpaceAbove <= 0 || !MayLeavePageEmpty()) && j <= start) {
        // Takes in the whole first line, including further items on it, before a break is allowed.
        int next = std::max(j, start) + 1;
        while (next < count && !DrawLines.At(next)->FromNewLine) ++next;
        j = next;
        if (j < orig && !DrawItemStartsParagraph(j)) {
            for (int k = j + 1; k <= orig; ++k) {
                if (DrawItemStartsParagraph(k)) {
                    // The lines before that paragraph did fit: they stay.
                    j = k;
                    break;
                }
            }
        }
    }
    // Never back before the page's own start: pages stay in document order.
    j = std::max(j, start);
    // A line kept on the page although it does not fit takes its notes
    // along, as any line placed on the page does (they overrun with it).
    if (!IsNoteData())
        for (int b = orig; b < j && b < count; ++b) AddLineFootnotes(s, b);
    // What moves to the next page takes its footnotes and parts back.
    if (s.Footnotes && !IsNoteData()) {
        for (int b = orig; b >= j; --b) {
            // FillPage sets this flag when the line failed before its notes were added, so there
            // is nothing of it to take back.
            if (b == orig && skipOwnFootnote) continue;
            TDVDrawLineInfo* di = DrawLines.At(b);
            if (s.Footnotes) {
                const int at = s.Footnotes->Find(GetItem(di->ItemNo));
                if (at >= 0) {
                    s.Footnotes->Delete(at);
                    // An empty list is dropped rather than kept, because AddLineFootnotes charges
                    // the separator only when it creates the list.
                    if (s.Footnotes->Count() == 0) s.Footnotes.reset();
                }
            }
            if (auto* multi = dynamic_cast<TDVMultiDrawItemInfo*>(di)) {
                // A piece placed whole that moves on takes the notes of its
                // content along, also when it is the line that did not fit.
                if (j != orig) multi->ClearParts(s.Footnotes, s.FreeHeight, s.CountFootnotes);
                else if (s.Footnotes) multi->RemoveAllFootnotes(s.Footnotes, s.FreeHeight, s.CountFootnotes);
            }
            // The removed notes' height is not simply given back. FreeHeight is set so that the
            // page's limit lies one unit below this line's top: with PageTop 1000, SpaceAbove 0
            // and Top 1600 it becomes 601. The loop runs upwards, so the topmost line handled
            // decides.
            if (s.CountFootnotes) s.FreeHeight = Sat(int64_t{di->Top} + 1 + s.SpaceAbove - s.PageTop);
        }
    } else if (j != orig) {
        // The line that did not fit may already hold parts, so clearing starts with it. When the
        // break moved forward this loop does not run.
        for (int b = std::min(orig, count - 1); b >= j; --b) {
            if (auto* multi = dynamic_cast<TDVMultiDrawItemInfo*>(DrawLines.At(b)))
                multi->ClearParts(s.Footnotes, s.FreeHeight, s.CountFootnotes);
        }
    }
    // If all lines stay, no further page is added. With keepItem and an unmoved break, FillPage
    // opens the next page itself, since that page must start with a part.
    if (j < count && !(j == orig && keepItem)) {
        s.PageTop = LineTop(j);
        TDVPageInfo& next = Pages.Add();
        next.StartDrawItemNo = j;
        next.StartY = s.PageTop;
        s.PageClosed = true;
        StorePageFootnotes(s.N, s.Footnotes);
        s.SpaceAbove = GetNextPageSpaceAbove();
        ClosePage(s.N, PageTextBottom(s.N, j - 1));
        s.Splitting = false;
        // In this case FillPage reports the page as ended, which skips the closing step of
        // FormatNextPage, so progress is reported here. The item's parts are dropped because it
        // will be reached again on a later page.
        if (keepItem) {
            if (auto* multi = dynamic_cast<TDVMultiDrawItemInfo*>(DrawLines.At(orig)))
                multi->ClearParts(s.Footnotes, s.FreeHeight, s.CountFootnotes);
            DoFormattingProgress(s.N, TDVPrintingStep::dvpsProceeding);
        }
    }
    s.Cur = j;
    return j != orig;
}

// Fills the last page in Pages and, if lines or parts remain, appends the entry of the page that
// follows. The caller passes the same variables to the next call. SplitContinuedLine goes first
// when an item is being split, then FillPage places lines, and MoveOnIfStuck makes sure that the
// call advanced.
void TCustomMultiPagePtblDVData::FormatNextPage(int& drawItemNo, int32_t& spaceAbove, int32_t& pageTop,
                                                int32_t& room, bool& splitting, int32_t& freeHeight,
                                                std::unique_ptr<TDVFootnoteRefList>& footnotes,
                                                bool countFootnotes) {
    TPaginatorState s{drawItemNo, spaceAbove, pageTop, room, splitting, freeHeight, footnotes, countFootnotes};
    const int count = DrawLines.Count();
    FillResolutionInfo(GetCanvas(), PrnRes);
    if (Pages.Count() == 0) {
        TDVPageInfo& first = Pages.Add();
        first.StartY = 0;
        first.StartDrawItemNo = 0;
        s.PageTop = 0;
        s.Cur = 0;
        s.SpaceAbove = GetFirstPageSpaceAbove();
        s.Splitting = false;
    }
    if (s.Cur < 0) s.Cur = 0;
    // What the call started from, to tell whether it moved on.
    const int startCur = s.Cur, startPages = Pages.Count();
    // Kept as a copy, because filling the page may change its StartPart and adding pages may move
    // the entries.
    const TDVPageInfo startPage = [&] {
        TDVPageInfo p;
        p.StartDrawItemNo = Pages.Items(startPages - 1).StartDrawItemNo;
        p.StartPart = Pages.Items(startPages - 1).StartPart;
        return p;
    }();
    // Stays at -1 when the current line is not multi-part, so that MoveOnIfStuck can tell this
    // from a line with no parts yet.
    int startParts = -1;
    if (s.Cur < count) {
        if (auto* m = dynamic_cast<TDVMultiDrawItemInfo*>(DrawLines.At(s.Cur))) startParts = m->PartCount();
    }
    bool ended = false;  // the call ended without the closing step
    // One pass per page start: a multi-part line that begins its first part
    // on this page goes round again with the splitting flag set, so that a
    // page of many small splittable items deepens no stack.
    for (bool again = true; again && !ended;) {
        again = false;
        s.N = Pages.Count();
        s.PageClosed = false;
        if (s.Splitting && s.Cur < count && SplitContinuedLine(s)) {
            ended = true;
            break;
        }
        ended = FillPage(s, again);
    }
    if (!ended) {
        // BreakSearch has already stored the notes if it closed the page.
        if (!s.PageClosed) StorePageFootnotes(s.N, s.Footnotes);
        ClosePage(s.N, PageTextBottom(s.N, s.Cur - 1));
        // Reads the height that ClosePage has just written, so the order of these calls matters.
        RememberUsedHeight(Pages.Page(s.N).UsedHeight);
        AdjustUsedHeight(s.N);
        DoFormattingProgress(s.N, TDVPrintingStep::dvpsProceeding);
    }
    MoveOnIfStuck(s, startCur, startPages, startPage, startParts);
}

// The multi-part line at s.Cur, split before, goes on with its next part:
// true when the part ends the page.
bool TCustomMultiPagePtblDVData::SplitContinuedLine(TPaginatorState& s) {
    auto* d = dynamic_cast<TDVMultiDrawItemInfo*>(DrawLines.At(s.Cur));
    // Without parts there is nothing to continue; FillPage then treats the line from the
    // beginning.
    if (d == nullptr || d->PartCount() == 0) {
        s.Splitting = false;
    } else {
        const TParaInfo* para = ParaOfItem(*this, d->ItemNo);
        const int32_t sb = para != nullptr ? ScreenToDeviceY(para->SpaceBefore, PrnRes) : 0;
        const int32_t sa = para != nullptr ? ScreenToDeviceY(para->SpaceAfter, PrnRes) : 0;
        // Completes the room prepared earlier: -15 with a FreeHeight of 1000 leaves 985 for the
        // part.
        s.Room = Sat(int64_t{s.Room} + s.FreeHeight);
        const bool firstOnPage = Pages.Page(s.N).StartDrawItemNo == s.Cur;
        const int partsBefore = d->PartCount();
        // A successful split that adds a part leaves the remainder as the last part. The part
        // placed on this page is therefore the one before it, and the last part's one-based number
        // becomes the next page's StartPart.
        if (d->SplitAt(s.Room, PrnRes, firstOnPage, s.Footnotes, s.FreeHeight, s.CountFootnotes) &&
            d->PartCount() > partsBefore) {
            TDVPageInfo& next = Pages.Add();
            next.StartDrawItemNo = s.Cur;
            next.StartY = -sb;
            next.StartPart = d->PartCount();
            StorePageFootnotes(s.N, s.Footnotes);
            // The page's text ends where the part placed on it does: the
            // part and its paragraph's spacing, each measured as the room
            // for the part was (the space before lies above d->Top).
            const int32_t h = d->GetPart(d->PartCount() - 2)->Height;
            TDVPageInfo& page = Pages.Page(s.N);
            if (page.StartDrawItemNo == s.Cur) {
                // Places the start so that the part ends at the item's layout bottom. With Top
                // 400, Height 900, a part of 300 and 10 before it, StartY2 is 990, and 990 + 10 +
                // 300 is 1300.
                page.StartY2 = Sat(int64_t{d->Top} + d->Height - h - sb);
                page.UsedHeight = Sat(int64_t{h} + sb + sa);
            } else {
                // Here the item began below other lines, so the part is measured down from the
                // item's own top.
                ClosePage(s.N, Sat(int64_t{d->Top} + h + sa));
            }
            DoFormattingProgress(s.N, TDVPrintingStep::dvpsProceeding);
            s.SpaceAbove = GetNextPageSpaceAbove();
            s.PageTop = 0;
            // FreeHeight is left out on purpose; the next call adds it.
            s.Room = Sat(int64_t{s.PageTop} - s.SpaceAbove + Pages.Page(s.N + 1).StartY - sa);
            return true;
        }
        // The last part fits on this page.
        TDVPageInfo& page = Pages.Page(s.N);
        if (page.StartDrawItemNo == s.Cur) {
            const int32_t last = d->GetPart(d->PartCount() - 1)->Height;
            // Lines after the item keep their layout positions, so the page top is moved to match.
            // With Top 400, Height 900, a last part of 300 and 10 before it, the page top is 990
            // and a line at 1300 falls 310 below it.
            s.PageTop = Sat(int64_t{d->Top} + d->Height - last - sb);
            page.StartY2 = s.PageTop;
        }
        ++s.Cur;
        s.Splitting = false;
    }
    return false;
}

// Places lines on the page from s.Cur until one does not fit: true when the
// page was ended here; again when a multi-part line starts splitting.
bool TCustomMultiPagePtblDVData::FillPage(TPaginatorState& s, bool& again) {
    const int count = DrawLines.Count();
    while (s.Cur < count) {
        TDVDrawLineInfo* d = DrawLines.At(s.Cur);
        TCustomDVItemInfo* item = GetItem(d->ItemNo);
        const TParaInfo* para = ParaOfItem(*this, d->ItemNo);
        const int32_t sb = para != nullptr ? ScreenToDeviceY(para->SpaceBefore, PrnRes) : 0;
        const int32_t sa = para != nullptr ? ScreenToDeviceY(para->SpaceAfter, PrnRes) : 0;
        // A forced break applies only at an item's first draw line, not at the very first line,
        // and not when the page already starts there, as it would otherwise be repeated on each
        // new page.
        const bool breakBefore = s.Cur > 0 && DrawLines.At(s.Cur - 1)->ItemNo != d->ItemNo &&
                                 item->GetPageBreakBefore() && Pages.Page(s.N).StartDrawItemNo != s.Cur;
        auto* multi = dynamic_cast<TDVMultiDrawItemInfo*>(d);
        // A multi-part line that cannot be split falls through and is placed whole like an
        // ordinary line.
        if (multi != nullptr && multi->InitSplit(PrnRes)) {
            const bool begins = Pages.Page(s.N).StartDrawItemNo == s.Cur;
            if (begins) {
                Pages.Page(s.N).StartPart = 1;
                Pages.Page(s.N).StartY = -sb;
            }
            // The height left below the item's top: with PageTop 1000, FreeHeight 900, SpaceAbove
            // 0, Top 1500 and 10 after it, 390 remains.
            s.Room = Sat(int64_t{s.PageTop} + s.FreeHeight - s.SpaceAbove - d->Top - sa);
            if (!breakBefore &&
                (begins || multi->CanSplitFirst(s.Room, PrnRes, false, s.Footnotes != nullptr, s.CountFootnotes))) {
                // An item that opens the page is split without asking whether its first part fits,
                // since moving it on would leave the page without any of it.
                s.Splitting = true;
                s.Room = Sat(int64_t{s.Room} - s.FreeHeight);
                // No page is added here: FormatNextPage goes round again and SplitContinuedLine
                // makes the first part on this same page.
                again = true;
                return false;
            }
            // True means that lines before the item move along and the page is already closed. A
            // forced break skips the search, so it pulls no earlier lines with it.
            if (!breakBefore && BreakSearch(s, true, false)) return true;
            // The item starts the next page with its first part.
            TDVPageInfo& next = Pages.Add();
            next.StartDrawItemNo = s.Cur;
            next.StartY = -sb;
            next.StartPart = 1;
            ClosePage(s.N, PageTextBottom(s.N, s.Cur - 1));
            DoFormattingProgress(s.N, TDVPrintingStep::dvpsProceeding);
            // The page starts inside the item, so its top is counted from zero instead of from the
            // layout.
            s.PageTop = 0;
            s.SpaceAbove = GetNextPageSpaceAbove();
            s.Room = Sat(int64_t{s.PageTop} - s.SpaceAbove + Pages.Page(s.N + 1).StartY - sa);
            s.Splitting = true;
            s.PageClosed = true;
            StorePageFootnotes(s.N, s.Footnotes);
            return true;
        }
        const int64_t bottom = int64_t{d->Top} + d->Height + d->SpaceBelow + sa;
        s.Room = Sat(bottom);
        // Evaluated anew at each use because adding notes lowers FreeHeight. With a limit of 1800
        // a line ending at 1750 fits, but a note of 60 and a separator of 10 lower the limit to
        // 1730 and the line moves on with its note.
        auto limit = [&] { return int64_t{s.PageTop} + s.FreeHeight - s.SpaceAbove; };
        if (limit() < bottom || breakBefore) {
            BreakSearch(s, false, true);
            return false;
        }
        if (IsNoteData()) {
            ++s.Cur;
            continue;
        }
        AddLineFootnotes(s, s.Cur);
        // The line's notes are now in the list, so this search must take them back, unlike the one
        // above.
        if (limit() < bottom) {
            BreakSearch(s, false, false);
            return false;
        }
        ++s.Cur;
    }
    return false;
}

void TCustomMultiPagePtblDVData::MoveOnIfStuck(TPaginatorState& s, int startCur, int startPages,
                                               const TDVPageInfo& startPage, int startParts) {
    const int count = DrawLines.Count();
    // Every call moves on: a call that placed no line, made no part and
    // began no new page places the current line whole and goes on.
    bool moved = s.Cur != startCur;
    // Staying on the same line still counts as progress if the item gained a part and is still
    // being split.
    if (!moved && s.Cur < count) {
        if (auto* m = dynamic_cast<TDVMultiDrawItemInfo*>(DrawLines.At(s.Cur)))
            moved = startParts >= 0 && m->PartCount() > startParts && s.Splitting;
    }
    if (!moved && Pages.Count() > startPages) {
        const TDVPageInfo& last = Pages.Items(Pages.Count() - 1);
        moved = startPages == 1 || last.StartDrawItemNo != startPage.StartDrawItemNo ||
                last.StartPart != startPage.StartPart;
    }
    if (!moved && s.Cur < count) {
        // Drops pages added by this call that start at the same line and part as the starting
        // page, since they would repeat it.
        while (Pages.Count() > startPages) {
            const TDVPageInfo& last = Pages.Items(Pages.Count() - 1);
            if (last.StartDrawItemNo != startPage.StartDrawItemNo || last.StartPart != startPage.StartPart) break;
            Pages.Remove(Pages.Count() - 1);
        }
        TDVPageInfo& page = Pages.Items(Pages.Count() - 1);
        if (auto* m = dynamic_cast<TDVMultiDrawItemInfo*>(DrawLines.At(s.Cur))) {
            m->ClearParts(s.Footnotes, s.FreeHeight, s.CountFootnotes);
            // If the page before starts with the same line, this page continues it and keeps its
            // part number.
            const bool earlierPart =
                Pages.Count() > 1 && Pages.Items(Pages.Count() - 2).StartDrawItemNo == s.Cur;
            if (page.StartDrawItemNo == s.Cur && page.StartPart != 0 && !earlierPart) {
                // The line is now placed whole, so the page start returns to layout coordinates,
                // as ClosePage expects when StartPart is 0.
                page.StartPart = 0;
                page.StartY = LineTop(s.Cur);
            }
        }
        ++s.Cur;
        s.Splitting = false;
        ClosePage(Pages.Count(), LineBottom(s.Cur - 1));
    }
}

// Tells whether the part of the data up to the first allowed page break fits into height. The
// caller's height is reduced by the footnotes met on the way, also when the answer is false.
bool TCustomMultiPagePtblDVData::FitDataToPageHeight(TCustomDVFormattedData& data, int32_t& height,
                                                     bool firstOnPage, const TDVResolutionInfo& r,
                                                     bool separatorCounted, bool countFootnotes) {
    const int count = data.DrawLines.Count();
    if (count == 0) return true;
    // At the top of a page no height is measured: the answer is whether the data has a second
    // line, so that it could be broken at all.
    if (firstOnPage) {
        for (int k = 1; k < count; ++k)
            if (data.DrawLines.At(k)->FromNewLine) return true;
        return false;
    }
    auto* printable = dynamic_cast<TCustomMultiPagePtblDVData*>(&data);
    const bool noteData = printable != nullptr && printable->IsNoteData();
    const TParaInfo* para = ParaOfItem(data, data.DrawLines.At(0)->ItemNo);
    int64_t spaceAfter = para != nullptr ? ScreenToDeviceY(para->SpaceAfter, r) : 0;
    auto probe = [&](int k) {
        auto* multi = dynamic_cast<TDVMultiDrawItemInfo*>(data.DrawLines.At(k));
        if (multi == nullptr || !multi->InitSplit(r)) return false;
        const TDVDrawLineInfo* di = multi;
        const bool fits = multi->CanSplitFirst(Sat(int64_t{height} - (int64_t{di->Top} + di->SpaceBelow + spaceAfter)),
                                               r, false, separatorCounted, countFootnotes);
        // The parts were made only for this test and must not remain in the draw line.
        multi->PartsList.clear();
        return fits;
    };
    auto takeFootnotes = [&](int k) {
        if (noteData) return;
        TDVDrawLineInfo* di = data.DrawLines.At(k);
        TCustomDVItemInfo* item = data.GetItem(di->ItemNo);
        if (auto* note = dynamic_cast<TDVFootnoteItemInfo*>(item)) {
            TDVFootnotePtblDVData* f = printable != nullptr ? printable->GetFootnoteForItem(note) : nullptr;
            if (f != nullptr) {
                int64_t h = int64_t{height} - f->NoteHeight();
                // The separator is charged only with the first note: from 500, a note of 60 and a
                // separator of 10 leave 430, and a further note of 40 leaves 390.
                if (!separatorCounted) h -= printable->GetNoteSeparatorHeight();
                height = Sat(h);
                separatorCounted = true;
            }
        } else if (auto* multi = dynamic_cast<TDVMultiDrawItemInfo*>(di)) {
            // Notes inside an item that can be split are not charged here; the parts made by the
            // test are removed again.
            if (multi->InitSplit(r)) multi->PartsList.clear();
            else multi->DecHeightByFootnotes(height, separatorCounted);
        }
    };
    if (probe(0)) return true;
    const TDVDrawLineInfo* d0 = data.DrawLines.At(0);
    int64_t bottom = int64_t{d0->Top} + d0->Height + d0->SpaceBelow + spaceAfter;
    // A bottom equal to height already counts as not fitting.
    if (bottom >= height) return false;
    if (countFootnotes) {
        takeFootnotes(0);
        if (bottom >= height) return false;
    }
    // Goes on only while no break is allowed. For a paragraph without keep options just its first
    // line has to fit, since the second line already returns true.
    for (int k = 1; k < count; ++k) {
        const TDVDrawLineInfo* di = data.DrawLines.At(k);
        if (di->FromNewLine) {
            if (data.DrawItemStartsParagraph(k)) {
                // At this point para is still the preceding paragraph, whose option decides
                // whether the two may be parted. It is replaced only afterwards, together with its
                // spacing.
                if (!HasOption(para, TDVParaOption::dvpaoKeepWithNext) ||
                    data.GetItem(di->ItemNo)->GetPageBreakBefore())
                    return true;
                para = ParaOfItem(data, di->ItemNo);
                spaceAfter = para != nullptr ? ScreenToDeviceY(para->SpaceAfter, r) : 0;
            } else if (!KeepsTogether(para)) {
                return true;
            }
        }
        if (probe(k)) return true;
        bottom = int64_t{di->Top} + di->Height + di->SpaceBelow + spaceAfter;
        if (bottom >= height) return false;
        if (countFootnotes) {
            takeFootnotes(k);
            if (bottom >= height) return false;
        }
    }
    return true;
}

// Turns the page starts into the draw lines to paint. A page number out of range is left to the
// base class.
void TCustomMultiPagePtblDVData::GetPageDrawRange(int pageNo, int& firstDrawItem, int& firstPart,
                                                  int& lastDrawItem) {
    if (Pages.Count() == 0 || pageNo < 1 || pageNo > Pages.Count()) {
        TCustomPrintableDVData::GetPageDrawRange(pageNo, firstDrawItem, firstPart, lastDrawItem);
        return;
    }
    const TDVPageInfo& page = Pages.Page(pageNo);
    firstDrawItem = page.StartDrawItemNo;
    // Changes the one-based part number to an index; -1 means that the page starts with a whole
    // line.
    firstPart = page.StartPart - 1;
    if (pageNo < Pages.Count()) {
        const TDVPageInfo& next = Pages.Page(pageNo + 1);
        lastDrawItem = next.StartDrawItemNo - 1;
        if (next.StartPart > 1) ++lastDrawItem;
    } else {
        lastDrawItem = DrawLines.Count() - 1;
    }
}

}  // namespace richtext
