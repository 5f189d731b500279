// Partial reformat: after a change to a few items only their paragraphs are
// laid out again, into a hole of the draw-item list; what follows moves by
// the change in height. Every paragraph begins from one number, the y its
// pieces keep in ParaStartY, so the formatter restarts at a paragraph as if
// it had come there from the document's start, and the paragraphs after the
// range are what a full format gives them, moved.
#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <vector>

#include "richtext/model/DVItemGraphic.h"
#include "richtext/view/CDVFData.h"
#include "richtext/view/CDVFDataImpl.h"
#include "richtext/view/DVFontCache.h"

namespace richtext {

namespace {

// Thrown when the range grows the layout towards the coordinate bound.
struct TooTall {};

// The item of a draw item, nullptr when the number names none.
TCustomDVItemInfo* ItemOrNull(const TCustomDVData& data, int64_t itemNo) {
    if (itemNo < 0 || itemNo >= data.ItemListCount()) return nullptr;
    return const_cast<TCustomDVData&>(data).GetItem(static_cast<int>(itemNo));
}

bool IsJumpItem(TCustomDVItemInfo* item, TDVStyle& style) {
    return item->JumpID >= 0 && item->GetStyledBoolProperty(2, style);
}

}  // namespace

bool TCustomDVFormattedData::IsParaStartDrawItem(int drawItemNo, int itemsAdded) const {
    if (drawItemNo <= 0) return true;
    const TDVDrawLineInfo* d = DrawLines.Items(drawItemNo);
    const TDVDrawLineInfo* p = DrawLines.Items(drawItemNo - 1);
    // A paragraph of the layout as it stands (its pieces share ParaStartY;
    // two paragraphs with one value are taken as one, which is only wider)
    // that still starts one among the items as they are now.
    if (d->ItemNo == p->ItemNo || d->ParaStartY == p->ParaStartY) return false;
    TCustomDVItemInfo* item = ItemOrNull(*this, int64_t{d->ItemNo} + itemsAdded);
    return item != nullptr && item->StartsParagraph();
}

void TCustomDVFormattedData::ExpandToParaDrawItems(int firstDrawItemNo, int lastDrawItemNo, int& first, int& last) {
    const int n = DrawLines.Count();
    if (n == 0) {
        first = last = -1;
        return;
    }
    first = std::clamp(firstDrawItemNo, 0, n - 1);
    last = std::clamp(lastDrawItemNo, first, n - 1);
    // Back to the start of the paragraph, then over the one before.
    while (first > 0 && !IsParaStartDrawItem(first, 0)) --first;
    if (first > 0) {
        --first;
        while (first > 0 && !IsParaStartDrawItem(first, 0)) --first;
    }
    // Forward to the paragraph's end, then over the one after; the walk
    // stops at the last draw item.
    auto toParaEnd = [&](int j) {
        const int itemNo = DrawLines.Items(j)->ItemNo;
        while (j + 1 < n && DrawLines.Items(j + 1)->ItemNo == itemNo) ++j;
        while (j + 1 < n && !IsParaStartDrawItem(j + 1, 0)) ++j;
        return j;
    };
    last = toParaEnd(last);
    if (last + 1 < n) last = toParaEnd(last + 1);
}

void TCustomDVFormattedData::ReformatParaOfDrawItem(int firstDrawItemNo, int lastDrawItemNo, bool redraw,
                                                    int itemsAdded) {
    // The range is widened to whole paragraphs where the layout is written.
    ReformatParagraphs(firstDrawItemNo, lastDrawItemNo, redraw, false, itemsAdded);
}

void TCustomDVFormattedData::ReformatParagraphs(int firstDrawItemNo, int lastDrawItemNo, bool redraw,
                                                bool /*reserved*/, int itemsAdded) {
    auto* outer = dynamic_cast<TCustomDVFormattedData*>(GetOutermostData());
    if (outer == nullptr) outer = this;
    outer->SetState(dvfsParaReformatting);
    try {
        FormatParagraphRange(firstDrawItemNo, lastDrawItemNo, itemsAdded);
    } catch (...) {
        outer->ClearState(dvfsParaReformatting);
        throw;
    }
    outer->ClearState(dvfsParaReformatting);
    if (redraw) InvalidateRect(ReformatBand);
}

// The partial reformat's range and what its steps hand on to each other.
struct TCustomDVFormattedData::TParaRangeFormat {
    TDVStyle* style = nullptr;
    int itemsAdded = 0;
    int count = 0;
    int oldDrawCount = 0;
    int areaW = 0, areaH = 0;
    platform::TRect whole;
    // The range's draw items (old layout) and items (as they are now).
    int first = 0, last = 0;
    bool toEnd = false;
    int firstItem = 0, lastItem = 0;
    int oldLastItem = 0;
    TParaWidths paraWidths;
    bool keptWidths = false;
    // The margins in layout units, the scroll offset and the height before.
    int64_t lm = 0, rm = 0, tmg = 0, bmg = 0;
    int vs = 0;
    int oldHeight = 0;
    int64_t startY = 0, oldNextStart = 0;
    int selItems[2] = {-1, -1}, selOffs[2] = {0, 0};
    // The hyperlink areas and numbers around the range.
    bool collect = false, lazyJumps = false;
    int startId = 0, oldEndId = 0;
    size_t firstNewJump = 0;
    int oldJumpCount = 0;
    // What the range's new layout changed: the next draw item, the change in
    // draw items, in height and in hyperlink numbers, and the last line's extra.
    int next = 0, drawDelta = 0, idDelta = 0;
    int64_t delta = 0, extra = 0;
    size_t laterJump = 0;
};

void TCustomDVFormattedData::FormatParagraphRange(int firstDrawItemNo, int lastDrawItemNo, int itemsAdded) {
    TDVStyle* style = GetDVStyle();
    if (style == nullptr || HasState(dvfsFormatting)) return;
    TParaRangeFormat s;
    s.style = style;
    s.itemsAdded = itemsAdded;
    if (!FindParaRange(s, firstDrawItemNo, lastDrawItemNo)) return;

    std::unique_ptr<platform::TCanvas> ownCanvas;
    platform::TCanvas* canvas = GetFormatCanvas();
    if (canvas == nullptr) {
        ownCanvas = std::make_unique<platform::TCanvas>();
        canvas = ownCanvas.get();
    }
    TDVFormatter f(*this, *style, *canvas);
    FillResolutionInfo(canvas, f.res);
    const int64_t lm = s.lm = f.ConvX(GetLeftMargin());
    s.rm = f.ConvX(GetRightMargin());
    s.tmg = f.ConvY(GetTopMargin());
    s.bmg = f.ConvY(GetBottomMargin());
    f.leftMargin = lm;
    s.vs = GetVertScrollOffset();
    s.oldHeight = DocumentHeight;

    // The member buffer lends its memory for the call; a nested layout of
    // this document (none is expected) would start from an empty one.
    TParaWidths& kept = ReformatBuffers().measuredWidths;
    s.paraWidths.swap(kept);
    struct TGiveBack {
        TParaWidths& from;
        TParaWidths& to;
        ~TGiveBack() {
            if (to.capacity() < from.capacity()) to.swap(from);
        }
    } giveBack{s.paraWidths, kept};
    if (!KeepParaRangeWidths(s, f, canvas)) return;

    TakeParaRangeStart(s, f);
    TakeParaRangeJumps(s);
    SetState(dvfsFormatting);
    try {
        std::unique_ptr<TDVFontInfoCache> ownCache = AcquireFontInfoCache(canvas, style, f.cache);
        LayOutParaRange(s, f);
        MoveAfterParaRange(s);
        SetParaRangeBand(s, f);
    } catch (const TooTall&) {
        // Near the coordinate bound positions saturate: laid out in full.
        ReformatBuffers().laterJumps.clear();
        DrawLines.Clear();
        DropParaWidths();
        Jumps.clear();
        ClearState(dvfsFormatting);
        FormatDocument(false, true, false, 0, GetFormatCanvas(), false, false, false);
        DrawItemUnderMouse = -1;
        PressedDrawItem = -1;
        ReformatBand = s.whole;
        return;
    } catch (...) {
        // Nothing half-made is claimed: the layout is dropped.
        ReformatBuffers().laterJumps.clear();
        DrawLines.Clear();
        DropParaWidths();
        Jumps.clear();
        LastFormattedItemNo = -1;
        DocumentHeight = SatCoord(int64_t{GetTopMargin()} + GetBottomMargin());
        ClearState(dvfsFormatting);
        FormattingGuard = false;
        throw;
    }
    ClearState(dvfsFormatting);
    FinishParaRange(s);
}

bool TCustomDVFormattedData::FindParaRange(TParaRangeFormat& s, int firstDrawItemNo, int lastDrawItemNo) {
    const int itemsAdded = s.itemsAdded;
    const int count = s.count = ItemListCount();
    const int oldDrawCount = s.oldDrawCount = DrawLines.Count();
    const int areaW = s.areaW = GetAreaWidth(), areaH = s.areaH = GetAreaHeight();
    const platform::TRect whole = s.whole = platform::TRect(0, 0, areaW, areaH);
    // What cannot restart at a paragraph is laid out in full: no layout yet,
    // no items left, draw items that do not end on the last item (a wrong
    // count), a length limit (counted from the document's start), a layout
    // near the coordinate bound, a list shared with another document.
    const bool full = oldDrawCount == 0 || count == 0 || DrawLines.HoleCount > 0 || GetMaxLength() > 0 ||
                      IsItemListShared() ||
                      int64_t{DrawLines.ItemNoOf(oldDrawCount - 1)} + itemsAdded != count - 1 ||
                      DocumentHeight > kDVCoordLimit / 4;
    if (full) {
        FormatDocument(false, true, false, 0, GetFormatCanvas(), false, false, false);
        DrawItemUnderMouse = -1;
        PressedDrawItem = -1;
        ReformatBand = whole;
        return false;
    }
    // Whole paragraphs, in the layout as it stands and in the items as they are.
    int& first = s.first;
    int& last = s.last;
    first = std::clamp(firstDrawItemNo, 0, oldDrawCount - 1);
    last = std::clamp(lastDrawItemNo, first, oldDrawCount - 1);
    while (first > 0 && !IsParaStartDrawItem(first, 0)) --first;
    {
        const int itemNo = DrawLines.Items(last)->ItemNo;
        while (last + 1 < oldDrawCount && DrawLines.Items(last + 1)->ItemNo == itemNo) ++last;
        while (last + 1 < oldDrawCount && !IsParaStartDrawItem(last + 1, itemsAdded)) ++last;
    }
    const bool toEnd = s.toEnd = last == oldDrawCount - 1;
    const int firstItem = s.firstItem = DrawLines.Items(first)->ItemNo;
    // Empty when the change deleted the range's items.
    s.lastItem = toEnd ? count - 1 : DrawLines.Items(last + 1)->ItemNo + itemsAdded - 1;
    if (firstItem < 0 || firstItem > count || (first == 0 && firstItem != 0)) {
        FormatDocument(false, true, false, 0, GetFormatCanvas(), false, false, false);
        ReformatBand = whole;
        return false;
    }
    return true;
}

bool TCustomDVFormattedData::KeepParaRangeWidths(TParaRangeFormat& s, TDVFormatter& f, platform::TCanvas* canvas) {
    // The paragraphs' minimal widths: the range's old ones leave the count,
    // the new ones are measured; when the widest paragraph of the document
    // then asks for another text width or wrap width, every line may change
    // and the document is laid out in full.
    TParaWidths& paraWidths = s.paraWidths;
    const int first = s.first, last = s.last, firstItem = s.firstItem, lastItem = s.lastItem;
    const bool keptWidths = s.keptWidths = KeepsParaMinWidths();
    if (keptWidths) {
        const int64_t rangeWidth = lastItem >= firstItem
                                       ? MeasureParaWidths(firstItem, lastItem, f.res, canvas, paraWidths)
                                       : 0;
        for (int i = first; i <= last; ++i) ForgetParaWidth(DrawLines.At(i));
        int32_t text = 0, wrap = 0;
        LayoutWidthsFor(std::max<int64_t>(KeptDocMinWidth(), rangeWidth), f.res, text, wrap);
        if (text != TextWidth || wrap != WrapWidth) {
            FormatDocument(false, true, false, 0, GetFormatCanvas(), false, false, false);
            DrawItemUnderMouse = -1;
            PressedDrawItem = -1;
            ReformatBand = s.whole;
            return false;
        }
    }
    return true;
}

void TCustomDVFormattedData::TakeParaRangeStart(TParaRangeFormat& s, TDVFormatter& f) {
    const int first = s.first, last = s.last, firstItem = s.firstItem, count = s.count;
    const int oldDrawCount = s.oldDrawCount, itemsAdded = s.itemsAdded;
    const bool toEnd = s.toEnd;
    const int64_t tmg = s.tmg;
    // Where the range begins: the paragraph's start as the layout holds it
    // (the space after of the paragraph before is added again when the
    // first line starts).
    int64_t startY = tmg;
    if (first > 0) {
        startY = DrawLines.Items(first)->ParaStartY;
        if (firstItem > 0) startY -= f.ConvY(f.ParaOf(firstItem - 1).SpaceAfter);
    }
    s.startY = startY;
    s.oldNextStart = toEnd ? 0 : DrawLines.Items(last + 1)->ParaStartY;

    // The selection, in items, to be put back on the new draw items.
    int (&selItems)[2] = s.selItems;
    int (&selOffs)[2] = s.selOffs;
    s.oldLastItem = toEnd ? count - 1 - itemsAdded : DrawLines.Items(last + 1)->ItemNo - 1;
    // Draw items of the edited range may still name items that an edit
    // removed: such a selection is not carried over (the caret placed after
    // the edit sets it again).
    const auto names = [&](int d) {
        return d >= 0 && d < oldDrawCount && DrawLines.Items(d)->ItemNo >= 0 && DrawLines.Items(d)->ItemNo < count;
    };
    if (names(FirstDrawItemNo) && names(LastDrawItemNo)) {
        DrawItemToItem(FirstDrawItemNo, FirstDrawItemOffs, selItems[0], selOffs[0]);
        DrawItemToItem(LastDrawItemNo, LastDrawItemOffs, selItems[1], selOffs[1]);
    }
}

void TCustomDVFormattedData::TakeParaRangeJumps(TParaRangeFormat& s) {
    const int first = s.first, last = s.last, firstItem = s.firstItem, lastItem = s.lastItem, count = s.count;
    TDVStyle* style = s.style;
    // The hyperlink areas: those before stay, the range's go, the later
    // ones wait to be moved. Areas of documents inside this one (a table's
    // cells) number draw items of their own, so such a list is split by
    // looking at every area; else the areas follow their draw items and
    // the range's are found by a search, the later ones moved lazily.
    const bool collect = s.collect = (GetStateFlags() & dvstCollectJumps) != 0;
    const bool lazyJumps = s.lazyJumps = collect && Jumps.NestedCount() == 0;
    ReformatBuffers().laterJumps.clear();
    int startId = 0;
    int oldEndId = JumpCount;
    size_t firstNewJump = 0;
    if (lazyJumps) {
        const auto firstAtOrAfter = [&](int drawItemNo) {
            size_t lo = 0, hi = Jumps.size();
            while (lo < hi) {
                const size_t mid = lo + (hi - lo) / 2;
                if (Jumps.DrawItemNoOf(mid) < drawItemNo) lo = mid + 1;
                else hi = mid;
            }
            return lo;
        };
        const size_t a = firstAtOrAfter(first), b = firstAtOrAfter(last + 1);
        // The numbers only grow along the list.
        if (a > 0) startId = std::max(0, Jumps.IdOf(a - 1) + 1);
        if (b < Jumps.size()) oldEndId = std::min(oldEndId, Jumps.IdOf(b));
        Jumps.Erase(a, b);
        Jumps.OpenInsertion(a);
        firstNewJump = a;
    } else {
        std::vector<TDVJumpList::Ptr> all;
        all.reserve(Jumps.size());
        for (auto& j : Jumps) all.push_back(std::move(j));
        Jumps.clear();
        for (auto& j : all) {
            if (j->DrawItemNo < first) {
                startId = std::max(startId, j->Id + 1);
                Jumps.push_back(std::move(j));
            } else if (j->DrawItemNo > last) {
                ReformatBuffers().laterJumps.push_back(std::move(j));
            }
        }
        firstNewJump = Jumps.size();
    }
    if (collect) {
        for (auto& j : ReformatBuffers().laterJumps) oldEndId = std::min(oldEndId, j->Id);
    } else if (JumpCount > 0) {
        // Without areas the numbers are read from the items around the range
        // (a layout that numbered no hyperlink has none to read).
        for (int i = firstItem - 1; i >= 0; --i)
            if (TCustomDVItemInfo* it = GetItem(i); IsJumpItem(it, *style)) {
                startId = it->JumpID + 1;
                break;
            }
        for (int i = lastItem + 1; i < count; ++i)
            if (TCustomDVItemInfo* it = GetItem(i); IsJumpItem(it, *style)) {
                oldEndId = it->JumpID;
                break;
            }
    }
    s.startId = startId;
    s.oldEndId = oldEndId;
    s.firstNewJump = firstNewJump;
    s.oldJumpCount = JumpCount;
}

// Lays out the range's items into the hole of the draw-item list; the
// fonts are measured with the cache the caller acquired.
void TCustomDVFormattedData::LayOutParaRange(TParaRangeFormat& s, TDVFormatter& f) {
    const int first = s.first, last = s.last, firstItem = s.firstItem, lastItem = s.lastItem, count = s.count;
    const int64_t startY = s.startY;
    const int64_t tmg = s.tmg, bmg = s.bmg;
    f.baseline = startY;
    f.paraStartY = startY;
    f.drawItemNo = first;
    f.lineStart = first - 1;
    f.maxLength = 0;
    f.wordWrap = GetWordWrap();
    f.stateFlags = GetStateFlags();
    f.collectJumps = s.collect;
    JumpCount = s.startId;
    DrawLines.OpenHole(first, last);
    for (int i = firstItem; i <= lastItem; ++i) f.FormatItem(i);
    TDVFontInfoCache* released = f.cache;
    ReleaseFontInfoCache(released);
    // The range's last line ends as the next paragraph (or the document's
    // end) would end it.
    f.FinishTab();
    const int64_t extra = s.extra = f.FinishLine(true);
    DrawLines.CloseHole();
    s.laterJump = Jumps.InsertionPoint();
    Jumps.CloseInsertion();
    const int next = s.next = f.drawItemNo;
    s.drawDelta = next - 1 - last;
    int64_t delta = 0;
    if (s.toEnd) {
        int64_t h = f.baseline + f.lineDescent + extra + bmg;
        h += f.ConvY(f.ParaOf(count - 1).SpaceAfter);
        if (h > kDVCoordLimit / 4) throw TooTall();
        DocumentHeight = SatCoord(h);
    } else {
        int64_t nextStart = f.baseline + f.lineDescent + extra;
        if (lastItem >= 0) nextStart += f.ConvY(f.ParaOf(lastItem).SpaceAfter);
        if (next == 0) nextStart = tmg;  // the paragraph that follows is now the document's first
        delta = nextStart - s.oldNextStart;
        if (int64_t{DocumentHeight} + delta > kDVCoordLimit / 4 || std::abs(delta) > kDVCoordLimit / 4)
            throw TooTall();
        DocumentHeight = SatCoord(int64_t{DocumentHeight} + delta);
    }
    s.delta = delta;
    const int idDelta = s.idDelta = JumpCount - s.oldEndId;
    JumpCount = SatCoord(int64_t{s.oldJumpCount} + idDelta);
}

void TCustomDVFormattedData::MoveAfterParaRange(TParaRangeFormat& s) {
    const int first = s.first, lastItem = s.lastItem, count = s.count, itemsAdded = s.itemsAdded;
    const int next = s.next, drawDelta = s.drawDelta, idDelta = s.idDelta;
    const int64_t delta = s.delta;
    const bool collect = s.collect, lazyJumps = s.lazyJumps;
    const size_t laterJump = s.laterJump;
    TDVStyle* style = s.style;
    // What follows moves, lazily: the draw items' tops and numbers and
    // the items' first draw items (the layout is far from the coordinate
    // bound, checked above and below, so nothing saturates).
    const int n = DrawLines.Count();
    DrawLines.ShiftFrom(next, static_cast<int32_t>(delta), itemsAdded);
    if (drawDelta != 0 && next < n) Items().ShiftDrawItemNos(lastItem + 1, drawDelta);
    // The range's paragraphs keep their widths (the draw items carry
    // the items' numbers now).
    if (s.keptWidths && !s.paraWidths.empty()) StoreParaWidths(s.paraWidths, first);
    // The range's new areas get their rectangles; the later ones move.
    int ox = 0, oy = 0;
    GetOrigin(ox, oy);
    const int vshift = GetVAlignShift();
    const size_t newJumpsEnd = lazyJumps ? laterJump : Jumps.size();
    for (size_t k = s.firstNewJump; k < newJumpsEnd; ++k) {
        TDVJumpInfo& j = *Jumps[k];
        if (j.DrawItemNo < 0 || j.DrawItemNo >= n) continue;
        const TDVDrawLineInfo* di = DrawLines.Items(j.DrawItemNo);
        int jx = 0, jy = 0;
        if (j.DVData != nullptr) j.DVData->GetOrigin(jx, jy);
        j.Left = SatCoord(int64_t{di->Left} + jx);
        j.Top = SatCoord(int64_t{di->Top} + jy - vshift);
        j.Width = di->Width;
        j.Height = di->Height;
    }
    // A link gained or lost renumbers the later links' items.
    const auto renumber = [&](const TDVJumpInfo& j) {
        if (idDelta != 0 && j.DrawItemNo >= 0 && j.DrawItemNo < n)
            GetItem(DrawLines.ItemNoOf(j.DrawItemNo))->JumpID = j.Id;
    };
    if (lazyJumps) {
        Jumps.ShiftFrom(laterJump, drawDelta, delta, idDelta);
        if (idDelta != 0)
            for (size_t k = laterJump; k < Jumps.size(); ++k) renumber(*Jumps[k]);
    } else {
        for (auto& j : ReformatBuffers().laterJumps) {
            j->DrawItemNo += drawDelta;
            j->Top = SatCoord(int64_t{j->Top} + delta);
            j->Id += idDelta;
            renumber(*j);
            Jumps.push_back(std::move(j));
        }
    }
    ReformatBuffers().laterJumps.clear();
    if (!collect && idDelta != 0)
        for (int i = lastItem + 1; i < count; ++i)
            if (TCustomDVItemInfo* it = GetItem(i); IsJumpItem(it, *style)) it->JumpID += idDelta;
}

void TCustomDVFormattedData::SetParaRangeBand(TParaRangeFormat& s, TDVFormatter& f) {
    const int areaW = s.areaW, areaH = s.areaH, itemsAdded = s.itemsAdded;
    const int drawDelta = s.drawDelta, oldHeight = s.oldHeight, vs = s.vs;
    const int64_t delta = s.delta, extra = s.extra, startY = s.startY;
    const int64_t lm = s.lm, rm = s.rm, bmg = s.bmg;
    // The band to repaint: from the range's first line down to its new
    // bottom; when lines moved or went, down to the lower of the document's
    // old and new bottoms, so that nothing stays painted where a line or an
    // item no longer stands. A range that reaches the document's end has no
    // line after it to measure the move by: its old lines may have stood
    // lower than its new ones (a table replaced by an empty line, the same
    // count of items and draw items), so it always takes the old bottom in.
    const int64_t bandTop = startY - 10 - vs;
    int64_t bandBottom = f.baseline + f.lineDescent + extra + 10 - vs;
    if (s.toEnd || delta != 0 || drawDelta != 0 || itemsAdded != 0)
        bandBottom = std::min<int64_t>(
            std::max({bandBottom, int64_t{DocumentHeight} - bmg - vs + 10, int64_t{oldHeight} - bmg - vs + 10}),
            areaH);
    ReformatBand = platform::TRect(0, SatCoord(bandTop), areaW, SatCoord(bandBottom));
    if (DocumentHeight != oldHeight) {
        UpdateVScrollBar();
        FormattingGuard = true;
        SetDocumentSize(SatCoord(int64_t{TextWidth} + lm + rm), DocumentHeight);
        FormattingGuard = false;
        if (GetVertScrollOffset() != vs) ReformatBand = s.whole;
    }
}

void TCustomDVFormattedData::FinishParaRange(TParaRangeFormat& s) {
    const int lastItem = s.lastItem, oldLastItem = s.oldLastItem, count = s.count, itemsAdded = s.itemsAdded;
    int (&selItems)[2] = s.selItems;
    int (&selOffs)[2] = s.selOffs;
    // Remembered draw items may now name other pieces or none.
    DrawItemUnderMouse = -1;
    PressedDrawItem = -1;
    CapturedDrawItemNo = -1;
    if (selItems[0] >= 0 && selItems[1] >= 0) {
        auto moveSel = [&](int& itemNo, int& offs) {
            if (itemNo > oldLastItem) itemNo += itemsAdded;
            else if (itemNo > lastItem) itemNo = std::max(lastItem, 0);
            itemNo = std::clamp(itemNo, 0, count - 1);
            const bool text = GetItem(itemNo)->StyleNo >= 0;
            offs = std::clamp(offs, text ? 1 : 0, text ? ItemLength(itemNo) + 1 : 1);
        };
        moveSel(selItems[0], selOffs[0]);
        moveSel(selItems[1], selOffs[1]);
        StoreSelectionBounds(selItems[0], selOffs[0], selItems[1], selOffs[1]);
    } else {
        FirstDrawItemNo = LastDrawItemNo = -1;
    }
    AdjustChildControls();
    if (LastFormattedItemNo > oldLastItem) LastFormattedItemNo += itemsAdded;
    else LastFormattedItemNo = std::max(LastFormattedItemNo, lastItem);
    LastFormattedItemNo = std::min(LastFormattedItemNo, count - 1);
    NotifyFormatted(s.firstItem, lastItem, true);
}

}  // namespace richtext
