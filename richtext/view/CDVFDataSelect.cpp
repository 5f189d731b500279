// The selection of a laid-out document: its bounds in item and draw-item
// coordinates, selecting ranges, text and whole items, extending by
// characters, words, lines and paragraphs, the word under a point and the
// double click, the picture a selection names, where a search starts, the
// drag start a press inside the selection asks for, and the checkpoints that
// scrolling brings into view.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/ui/DragDrop.h"
#include "richtext/model/DVUni.h"
#include "richtext/view/CDVFData.h"

namespace richtext {

namespace {

// A position as a number and an offset within it. Callers fill the number with an item number in
// some places and a draw item number in others, so two values compare correctly only when both use
// the same kind.
struct TPos {
    int no, offs;
};
bool Less(TPos a, TPos b) { return a.no < b.no || (a.no == b.no && a.offs < b.offs); }
bool Same(TPos a, TPos b) { return a.no == b.no && a.offs == b.offs; }

// Never null: self stands in when the outermost data is missing or is not a formatted data.
TCustomDVFormattedData* Outermost(TCustomDVFormattedData* self) {
    auto* o = dynamic_cast<TCustomDVFormattedData*>(self->GetOutermostData());
    return o != nullptr ? o : self;
}

}  // namespace

// --- Bounds ---

void TCustomDVFormattedData::GetSelBounds(int& startItemNo, int& startOffs, int& endItemNo, int& endOffs,
                                          bool normalize) {
    const TDVSelectionRange r = ReadSelectionRange(normalize);
    startItemNo = r.StartItemNo;
    startOffs = r.StartOffs;
    endItemNo = r.EndItemNo;
    endOffs = r.EndOffs;
    // A half-stored selection reads as none.
    if (startItemNo < 0 || endItemNo < 0) {
        // Both numbers are cleared together, so callers need test only the start number to know
        // that there is no selection.
        startItemNo = endItemNo = -1;
        startOffs = endOffs = 0;
    }
}

// Reports the fixed end of the selection, which lies after the other end when the selection runs
// backwards. Both ends must lie in the current layout, or the answer is -1 and 0.
void TCustomDVFormattedData::GetSelectionStart(int& drawItemNo, int& offs) {
    const int n = DrawLines.Count();
    if (FirstDrawItemNo < 0 || FirstDrawItemNo >= n || LastDrawItemNo < 0 || LastDrawItemNo >= n) {
        drawItemNo = -1;
        offs = 0;
        return;
    }
    drawItemNo = FirstDrawItemNo;
    offs = FirstDrawItemOffs;
}

// Compares in item coordinates, where the offset matters only within the same item. With bounds at
// item 2 offset 3 and item 4 offset 1, every offset of item 3 is inside, while item 2 offset 3 is
// inside only when inclusive is set.
bool TCustomDVFormattedData::IsPositionInSelection(int itemNo, int offs, bool inclusive) {
    if (!HasSelection(false, false)) return false;
    int si = -1, so = 0, ei = -1, eo = 0;
    GetSelBounds(si, so, ei, eo, true);
    if (si < 0) return false;
    const TPos p{itemNo, offs}, s{si, so}, e{ei, eo};
    if (Same(p, s) || Same(p, e)) return inclusive;
    return Less(s, p) && Less(p, e);
}

// The position is turned into item coordinates first, because the bounds are compared there. Two
// draw item positions that map to the same item offset therefore get the same answer.
bool TCustomDVFormattedData::IsDrawItemPosInSelection(int drawItemNo, int offs, bool inclusive) {
    if (drawItemNo < 0 || drawItemNo >= DrawLines.Count()) return false;
    int itemNo = -1, itemOffs = 0;
    DrawItemToItem(drawItemNo, offs, itemNo, itemOffs);
    return itemNo >= 0 && IsPositionInSelection(itemNo, itemOffs, inclusive);
}

// Clamps each end to the offsets of its own draw item. A number outside the layout is left alone,
// so -1 stays -1, and the order of the two ends does not change.
void TCustomDVFormattedData::NormalizeSelectionOffsets() {
    const int n = DrawLines.Count();
    if (FirstDrawItemNo >= 0 && FirstDrawItemNo < n)
        FirstDrawItemOffs = std::clamp(FirstDrawItemOffs, DrawItemStartOffset(FirstDrawItemNo),
                                       DrawItemEndOffset(FirstDrawItemNo));
    if (LastDrawItemNo >= 0 && LastDrawItemNo < n)
        LastDrawItemOffs =
            std::clamp(LastDrawItemOffs, DrawItemStartOffset(LastDrawItemNo), DrawItemEndOffset(LastDrawItemNo));
}

// --- Selecting ranges and text ---

void TCustomDVFormattedData::SelectRange(int startItemNo, int startOffs, int endItemNo, int endOffs) {
    UnselectPartialItem(nullptr);
    DoSelectRange(startItemNo, startOffs, endItemNo, endOffs);
}

// The start becomes the fixed end and the end the moving one, in the order given, so a start after
// the end makes a backward selection. A negative number deselects, while one past the last item is
// pulled back to it: with 5 items, an end in item 9 becomes an end in item 4. In an empty document
// the stored selection is left as it is.
void TCustomDVFormattedData::DoSelectRange(int startItemNo, int startOffs, int endItemNo, int endOffs) {
    const int count = ItemListCount();
    if (DrawLines.Count() == 0 || count == 0) return;
    if (startItemNo < 0 || endItemNo < 0) {
        Deselect(nullptr, true);
        Invalidate();
        return;
    }
    startItemNo = std::min(startItemNo, count - 1);
    endItemNo = std::min(endItemNo, count - 1);
    // The item numbers must be in range by now, since the limits of the offsets are read from
    // those items.
    startOffs = std::clamp(startOffs, ItemStartOffset(startItemNo), ItemEndOffset(startItemNo));
    endOffs = std::clamp(endOffs, ItemStartOffset(endItemNo), ItemEndOffset(endItemNo));
    int sd = -1, so = 0, ed = -1, eo = 0;
    ItemToDrawItem(startItemNo, startOffs, sd, so);
    ItemToDrawItem(endItemNo, endOffs, ed, eo);
    // An empty selection stands where the caret does; the ends of a
    // selection that covers something stay in the draw items they cover.
    if (startItemNo == endItemNo && startOffs == endOffs) {
        NormalizeDrawItemPos(sd, so);
        // The end is copied from the adjusted start rather than adjusted on its own, so both stay
        // identical and the selection stays empty.
        ed = sd;
        eo = so;
    }
    // An item the layout does not hold cannot be selected: never half a selection.
    if (sd < 0 || ed < 0) {
        Deselect(nullptr, true);
        Invalidate();
        return;
    }
    FirstDrawItemNo = sd;
    FirstDrawItemOffs = so;
    LastDrawItemNo = ed;
    LastDrawItemOffs = eo;
    NormalizeSelectionOffsets();
    // The notifications come after all four fields are stored and clamped, so whatever runs in
    // them reads the new selection.
    DoOnSelection(true);
    AfterSelectionChange(true);
    Invalidate();
}

// Selects inside one item. Forward puts the fixed end at offs, backward puts the moving end there.
// The length is cut at the end of the item: where offsets run from 1 to 11, offs 8 with length 10
// gives the ends 8 and 11. Unlike DoSelectRange, an item number out of range is ignored, not
// pulled back.
void TCustomDVFormattedData::SelectText(int itemNo, int offs, bool forward, int length) {
    if (itemNo < 0 || itemNo >= ItemListCount() || DrawLines.Count() == 0) return;
    UnselectPartialItem(nullptr);
    const int first = ItemStartOffset(itemNo), last = ItemEndOffset(itemNo);
    offs = std::clamp(offs, first, last);
    length = std::clamp(length, 0, last - offs);
    const int a = forward ? offs : offs + length;
    const int b = forward ? offs + length : offs;
    int sd = -1, so = 0, ed = -1, eo = 0;
    ItemToDrawItem(itemNo, a, sd, so);
    ItemToDrawItem(itemNo, b, ed, eo);
    // Tested before any field is written, so a failed lookup never stores half a range.
    if (sd < 0 || ed < 0) return;
    FirstDrawItemNo = sd;
    FirstDrawItemOffs = so;
    LastDrawItemNo = ed;
    LastDrawItemOffs = eo;
    NormalizeSelectionOffsets();
    // Whichever way the selection runs, the rectangle to show is that of the earlier draw item
    // alone; a text that wraps onto further lines is not measured as a whole.
    const TDVDrawLineInfo* d = DrawLines.Items(std::min(sd, ed));
    ShowRectangle(d->Left, d->Top, d->Width, d->Height);
    Invalidate();
    AfterSelectionChange(true);
    DoSelect();
}

// Without fromStart the search goes on from the edge of the selection that lies in its direction,
// so the selected text itself is passed over. With offsets 3 to 7 selected, a search down starts
// at 7 and a search up at 3. An empty document gives -1 and 0.
void TCustomDVFormattedData::GetSearchStart(bool down, bool fromStart, int& itemNo, int& offs) {
    const int count = ItemListCount();
    itemNo = -1;
    offs = 0;
    if (count == 0) return;
    if (fromStart) {
        itemNo = down ? 0 : count - 1;
        offs = down ? ItemStartOffset(itemNo) : ItemEndOffset(itemNo);
        return;
    }
    int si = -1, so = 0, ei = -1, eo = 0;
    if (FirstDrawItemNo >= 0) GetSelBounds(si, so, ei, eo, true);
    if (si < 0) {
        itemNo = down ? GetFirstVisibleItemNo() : GetLastVisibleItemNo();
        // Keeps the number usable whatever the lookup of the visible items returned.
        itemNo = std::clamp(itemNo, 0, count - 1);
        offs = down ? ItemStartOffset(itemNo) : ItemEndOffset(itemNo);
        return;
    }
    itemNo = down ? ei : si;
    offs = down ? eo : so;
    if (itemNo < 0) {
        itemNo = 0;
        offs = ItemStartOffset(0);
    }
}

// Answers only when the selection covers exactly one item, from its first to its last offset, and
// that item is not text, which a negative StyleNo tells.
const platform::TGraphic* TCustomDVFormattedData::GetSelectedImage() {
    if (!HasSelection(false, false)) return nullptr;
    int si = -1, so = 0, ei = -1, eo = 0;
    GetSelBounds(si, so, ei, eo, true);
    if (si < 0) return nullptr;
    // A bound at the very end of the item before, or at the very start of
    // the item after, is that item's own bound.
    if (si < ei && so == ItemEndOffset(si)) {
        // With a selection from the end of item 2 to the end of item 3, the start moves to the
        // first offset of item 3, and the two bounds then name one item.
        ++si;
        so = ItemStartOffset(si);
    }
    // The order is tested again because the step above may already have brought both bounds into
    // one item; without the test the end could move before the start.
    if (si < ei && eo == ItemStartOffset(ei)) {
        --ei;
        eo = ItemEndOffset(ei);
    }
    if (si != ei || so != ItemStartOffset(si) || eo != ItemEndOffset(si)) return nullptr;
    TCustomDVItemInfo* item = GetItem(si);
    return item->StyleNo < 0 ? item->GetGraphic() : nullptr;
}

// --- Paragraphs and lines ---

bool TCustomDVFormattedData::DrawItemStartsParagraph(int drawItemNo) const {
    // An item that wraps has several draw items in a row with the same ItemNo, and only the first
    // can start a paragraph. If item 4 fills draw items 6 and 7, the answer for 7 is false.
    if (drawItemNo < 0 || drawItemNo >= DrawLines.Count()) return false;
    const TDVDrawLineInfo* d = DrawLines.Items(drawItemNo);
    if (drawItemNo > 0 && DrawLines.Items(drawItemNo - 1)->ItemNo == d->ItemNo) return false;
    return StartsParagraph(d->ItemNo);
}

// True when the next draw item opens a new line but not a new paragraph. The last draw item of the
// document has nothing after it and gives false.
bool TCustomDVFormattedData::IsWrappedLineEnd(int drawItemNo) const {
    if (drawItemNo < 0 || drawItemNo + 1 >= DrawLines.Count()) return false;
    return DrawLines.Items(drawItemNo + 1)->FromNewLine && !DrawItemStartsParagraph(drawItemNo + 1);
}

// Items that are not text carry negative styles as well, so a negative result alone does not show
// that the number was out of range.
int TCustomDVFormattedData::GetDrawItemStyle(int drawItemNo) const {
    if (drawItemNo < 0 || drawItemNo >= DrawLines.Count()) return -1;
    return GetItem(DrawLines.Items(drawItemNo)->ItemNo)->StyleNo;
}

bool TCustomDVFormattedData::SelectionSpansParagraphs() {
    int si = -1, so = 0, ei = -1, eo = 0;
    GetSelBounds(si, so, ei, eo, true);
    if (si < 0) return false;
    // Counting starts after the first item, since a paragraph that begins with the selection's own
    // first item is not a second one.
    for (int i = si + 1; i <= ei; ++i)
        if (StartsParagraph(i)) return true;
    return false;
}

// Moves both ends outwards to whole paragraphs and returns whether a field changed. It neither
// repaints nor notifies, which is left to the caller.
bool TCustomDVFormattedData::ExtendSelectionToParagraphs() {
    const int n = DrawLines.Count();
    if (FirstDrawItemNo < 0 || FirstDrawItemNo >= n || LastDrawItemNo < 0 || LastDrawItemNo >= n) return false;
    const TDVDrawItemSelection old{FirstDrawItemNo, FirstDrawItemOffs, LastDrawItemNo, LastDrawItemOffs};
    auto paraStart = [&](int d) {
        while (d > 0 && !DrawItemStartsParagraph(d)) --d;
        return d;
    };
    auto paraEnd = [&](int d) {
        while (d + 1 < n && !DrawItemStartsParagraph(d + 1)) ++d;
        return d;
    };
    // The references below let the earlier end go to a paragraph start and the later one to a
    // paragraph end without turning the selection round. With paragraphs in draw items 0 to 2 and
    // 3 to 5, a fixed end in 4 and a moving end in 1 become 5 and 0.
    const bool backwards = Less(TPos{LastDrawItemNo, LastDrawItemOffs}, TPos{FirstDrawItemNo, FirstDrawItemOffs});
    int& early = backwards ? LastDrawItemNo : FirstDrawItemNo;
    int& earlyOffs = backwards ? LastDrawItemOffs : FirstDrawItemOffs;
    int& late = backwards ? FirstDrawItemNo : LastDrawItemNo;
    int& lateOffs = backwards ? FirstDrawItemOffs : LastDrawItemOffs;
    early = paraStart(early);
    earlyOffs = DrawItemStartOffset(early);
    late = paraEnd(late);
    lateOffs = DrawItemEndOffset(late);
    return old.StartNo != FirstDrawItemNo || old.StartOffs != FirstDrawItemOffs || old.EndNo != LastDrawItemNo ||
           old.EndOffs != LastDrawItemOffs;
}

// Selects whole lines from the line of the fixed end to the line at the point. The fixed end
// always stays within its own line, so repeated calls during a mouse move keep finding the same
// line to start from.
bool TCustomDVFormattedData::SelectLines(int x, int y) {
    const int n = DrawLines.Count();
    if (FirstDrawItemNo < 0 || FirstDrawItemNo >= n) return false;
    int d = -1, o = 0;
    FindDrawItemAtPoint(x, y, false, d, o);
    if (d < 0) return false;
    const TDVDrawItemSelection old{FirstDrawItemNo, FirstDrawItemOffs, LastDrawItemNo, LastDrawItemOffs};
    int af = 0, al = 0, mf = 0, ml = 0;
    GetLineDrawItemRange(FirstDrawItemNo, af, al);
    GetLineDrawItemRange(d, mf, ml);
    // When the pointer is above, the fixed end switches to the end of its line, so that line stays
    // selected. With the fixed line in draw items 4 to 6, a pointer line of 8 to 9 selects from
    // the start of 4 to the end of 9, and one of 1 to 3 from the end of 6 back to the start of 1.
    if (mf >= af) {
        FirstDrawItemNo = af;
        FirstDrawItemOffs = DrawItemStartOffset(af);
        LastDrawItemNo = ml;
        LastDrawItemOffs = DrawItemEndOffset(ml);
    } else {
        FirstDrawItemNo = al;
        FirstDrawItemOffs = DrawItemEndOffset(al);
        LastDrawItemNo = mf;
        LastDrawItemOffs = DrawItemStartOffset(mf);
    }
    return old.StartNo != FirstDrawItemNo || old.StartOffs != FirstDrawItemOffs || old.EndNo != LastDrawItemNo ||
           old.EndOffs != LastDrawItemOffs;
}

// The word of a text item around caret offset caret: true, with its first
// caret offset s and the offset e after its last character, only when the
// caret lies strictly inside the word.
static bool WordAroundCaret(TCustomDVFormattedData& data, int itemNo, int caret, int& s, int& e) {
    if (data.GetItem(itemNo)->StyleNo < 0) return false;
    const int len = data.ItemLength(itemNo);
    // Caret offset k stands between characters k - 1 and k, so 1 and len + 1 have a character on
    // one side only and cannot lie inside a word.
    if (caret <= 1 || caret > len) return false;
    if (data.IsDelimiterAtPos(itemNo, caret - 1) || data.IsDelimiterAtPos(itemNo, caret)) return false;
    // Both neighbours of the caret belong to the word by now, so the search starts from them. In
    // "to read", with the space a delimiter, caret 5 gives s = 4 and e = 8.
    s = caret - 1;
    while (s > 1 && !data.IsDelimiterAtPos(itemNo, s - 1)) --s;
    e = caret + 1;
    while (e <= len && !data.IsDelimiterAtPos(itemNo, e)) ++e;
    return true;
}

// Moves the free end of the selection to the point, by characters, words or paragraphs as
// SelectingInfo tells, and returns whether a field changed. Without SelectingInfo the fixed end
// stays and the free end follows the pointer by characters.
bool TCustomDVFormattedData::ExtendSelectionTo(int x, int y) {
    const int n = DrawLines.Count();
    if (n == 0 || FirstDrawItemNo < 0 || FirstDrawItemNo >= n) return false;
    int d = -1, o = 0;
    FindDrawItemAtPoint(x, y, false, d, o);
    if (d < 0) return false;
    const TDVDrawItemSelection old{FirstDrawItemNo, FirstDrawItemOffs, LastDrawItemNo, LastDrawItemOffs};
    // An anchor left behind by a layout change ends the word or paragraph rules.
    if (SelectingInfo && (SelectingInfo->DrawItemSNo < 0 || SelectingInfo->DrawItemSNo >= n)) SelectingInfo.reset();
    TDVSelectingInfo* si = SelectingInfo.get();
    if (si == nullptr) {
        LastDrawItemNo = d;
        LastDrawItemOffs = o;
    } else if (si->Mode == 3) {
        // The fixed end is taken afresh from the anchor, because the extension to paragraphs
        // overwrote it on the move before. Without this the selection could not shrink when the
        // pointer comes back.
        FirstDrawItemNo = si->DrawItemSNo;
        FirstDrawItemOffs = si->DrawItemSOffs;
        LastDrawItemNo = d;
        LastDrawItemOffs = o;
        ExtendSelectionToParagraphs();
    } else if (si->IsOnAnchor(d, o)) {
        // Inside the anchor word: characters.
        si->Mode = 0;
        FirstDrawItemNo = si->DrawItemSNo;
        FirstDrawItemOffs = si->DrawItemSOffs;
        LastDrawItemNo = d;
        LastDrawItemOffs = o;
    } else {
        const bool after = si->IsAfterAnchor(d, o);
        si->Mode = after ? 1 : 2;
        FirstDrawItemNo = si->DrawItemSNo;
        // The fixed end depends on the side of the anchor the pointer is on, so it changes over
        // when the pointer crosses the anchor.
        FirstDrawItemOffs = after ? si->DrawItemSWordOffs1 : si->DrawItemSWordOffs2;
        LastDrawItemNo = d;
        LastDrawItemOffs = o;
        // A point inside a word takes the whole word.
        int itemNo = -1, caret = 0, s = 0, e = 0;
        DrawItemToItem(d, o, itemNo, caret);
        if (itemNo >= 0 && WordAroundCaret(*this, itemNo, caret, s, e)) {
            const TDVDrawLineInfo* di = DrawLines.Items(d);
            // The word's edge, kept in the draw item where it can be.
            const int edge = after ? e : s;
            // The edge counts from the start of the item, local from the start of the draw item.
            // With Offs 21 and Length 10, edge 27 gives local 7 and stays here, while edge 35
            // gives 15, beyond the last caret place 11, and is looked up in the layout.
            const int local = edge - di->Offs + 1;
            if (local >= 1 && local <= di->Length + 1) {
                LastDrawItemOffs = local;
            } else {
                ItemToDrawItem(itemNo, edge, LastDrawItemNo, LastDrawItemOffs);
            }
        }
    }
    // Only the draw item number of the anchor was checked above, so its offsets are brought into
    // range here.
    NormalizeSelectionOffsets();
    return old.StartNo != FirstDrawItemNo || old.StartOffs != FirstDrawItemOffs || old.EndNo != LastDrawItemNo ||
           old.EndOffs != LastDrawItemOffs;
}

// --- Words and the double click ---

bool TCustomDVFormattedData::FindWordAtPoint(int x, int y, TDVWordAtPoint& word) {
    // Cleared first, so a miss leaves nothing from an earlier call. A true result does not promise
    // a word: an empty text or a delimiter also gives true, with no word text.
    word = TDVWordAtPoint{};
    TDVStyle* style = GetDVStyle();
    if (style == nullptr || DrawLines.Count() == 0) return false;
    const int d = FindDrawItemAtPointStrict(x, y);
    if (d < 0 || d >= DrawLines.Count()) return false;
    const TDVDrawLineInfo* di = DrawLines.Items(d);
    if (di->ItemNo < 0 || di->ItemNo >= ItemListCount()) return false;
    const int itemNo = di->ItemNo;
    TCustomDVItemInfo* item = GetItem(itemNo);
    word.Data = this;
    word.ItemNo = itemNo;
    word.StyleNo = item->StyleNo;
    if (item->StyleNo < 0) {
        word.Word = ItemTextAnsi(itemNo);
        word.Offs = 0;
        word.Length = 1;
        return true;
    }
    const int len = ItemLength(itemNo);
    word.Offs = 1;
    if (len == 0 || di->Length <= 0) return true;  // an empty text: an empty word
    // The character under x.
    const int32_t ts = item->ResolveStyleNo(*style);
    platform::TCanvas own;
    platform::TCanvas* canvas = GetFormatCanvas();
    if (canvas == nullptr) canvas = &own;
    const TDVBiDiMode mode = GetParaBiDiMode(item->ParaNo);
    // The style must be on the canvas before either way of measuring below, since both measure
    // with it.
    style->ApplyStyle(*canvas, ts, false, 0, false, mode);
    const std::string text = ItemTextCopy(GetItemRawText(itemNo), di->Offs, di->Length, item->ItemOptions);
    // The distance from where the text begins, which is ExtraWidth to the right of the draw item:
    // with Left 100, ExtraWidth 20 and x 150 it is 30.
    const int64_t rel = int64_t{x} - di->Left - di->ExtraWidth;
    int count = 0;
    std::vector<int> pos;
    if (mode != TDVBiDiMode::dvbdUnspecified &&
        GetCharCaretPositions(*canvas, text, pos, di->Width - di->ExtraWidth, item->ItemOptions)) {
        // With mixed directions the positions need not grow with the character index, so the
        // nearest one is searched for. On a tie the lower index wins.
        int64_t best = INT64_MAX;
        for (size_t k = 0; k < pos.size(); ++k) {
            const int64_t dist = std::abs(rel - pos[k]);
            if (dist < best) {
                best = dist;
                count = static_cast<int>(k);
            }
        }
    } else {
        // Each entry is the width of the text up to and including that character, and count
        // becomes the number of characters that end at or before the point. Widths 8, 16 and 24
        // with the point at 17 give 2, the third character. An entry that is not filled stays 0
        // and would be counted as passed, hence the generous width limit of ten times the draw
        // item.
        std::vector<int> ext(static_cast<size_t>(di->Length), 0);
        platform::TSize size;
        int fit = 0;
        GetTextFitBuf(*canvas, text, di->Length, size, item->ItemOptions, ext.data(), fit,
                      SatCoord(int64_t{di->Width} * 10));
        while (count < di->Length && ext[static_cast<size_t>(count)] <= rel) ++count;
    }
    // Turns the count from 0 within the draw item into a character number from 1 within the item:
    // count 2 with Offs 21 is character 23. A point past the last character of the item takes that
    // last character.
    const int p = std::clamp(count + di->Offs, 1, len);
    if (IsDelimiterAtPos(itemNo, p)) {
        // The length 0 makes a double click on a delimiter place an empty selection in front of
        // it.
        word.Offs = p;
        word.Length = 0;
        return true;
    }
    // The search runs over the whole item, not the draw item, so a word broken across two lines is
    // found whole. It does not go on into neighbouring items.
    int s = p, e = p;
    while (s > 1 && !IsDelimiterAtPos(itemNo, s - 1)) --s;
    while (e < len && !IsDelimiterAtPos(itemNo, e + 1)) ++e;
    word.Offs = s;
    word.Length = e - s + 1;
    std::string raw = ItemTextCopy(GetItemRawText(itemNo), s, word.Length, item->ItemOptions);
    word.Word = IsUnicodeItemText(item->ItemOptions) ? ConvertFromUnicodeText(GetStyleCodePage(item->StyleNo), raw)
                                                     : std::move(raw);
    return true;
}

// Either selects the word and then reports it, or only reports it when a handler is set. Only the
// selecting way marks the double click as handled, and a click that hits nothing leaves all states
// as they were.
void TCustomDVFormattedData::DblClickAt(int x, int y) {
    if (GetDVStyle() == nullptr) return;
    // The point comes in client coordinates, while the layout is searched in document coordinates.
    // The sum is made in 64 bits so that it cannot overflow before SatCoord brings it back to an
    // int.
    const int dx = SatCoord(int64_t{x} + GetHorzScrollOffset());
    const int dy = SatCoord(int64_t{y} + GetVertScrollOffset());
    const TDVOptions options = GetOptions();
    TDVWordAtPoint w;
    if ((options & dvoDblClickSelectsWord) && (options & dvoAllowSelection)) {
        if (!FindWordAtPoint(dx, dy, w)) return;
        TCustomDVFormattedData* data = w.Data != nullptr ? w.Data : this;
        if (data->GetItem(w.ItemNo)->StyleNo >= 0)
            data->SelectRange(w.ItemNo, w.Offs, w.ItemNo, w.Offs + w.Length);
        else
            data->SelectRange(w.ItemNo, 0, w.ItemNo, 1);
        // Ends the selecting by mouse both where the word lies and here, so that a further pointer
        // move does not extend from an old anchor. The two may be the same object; clearing twice
        // does no harm.
        for (TCustomDVFormattedData* d : {data, this}) {
            d->ClearState(dvfsMouseSelecting);
            d->ClearState(dvfsLineSelection);
            d->SelectingInfo.reset();
        }
        Invalidate();
        DoDVDblClick(w.Word, w.StyleNo);
        SetState(dvfsDblClickHandled);
    } else if (HasOnDVDblClick()) {
        if (FindWordAtPoint(dx, dy, w)) DoDVDblClick(w.Word, w.StyleNo);
    }
}

// The class's own method, not the platform function of that name: it gives screen coordinates, and
// on failure leaves screen untouched.
bool TCustomDVFormattedData::GetCursorPos(platform::TPoint& screen) {
    int x = 0, y = 0;
    if (!GetPointerPosition(x, y)) return false;
    screen = ClientToScreenPoint(platform::TPoint(x, y));
    return true;
}

void TCustomDVFormattedData::DblClickAtCursor() {
    platform::TPoint p;
    if (!GetCursorPos(p)) return;
    p = ScreenToClientPoint(p);
    DblClickAt(p.X, p.Y);
}

// --- Drag start ---

void TCustomDVFormattedData::PostDragStart() {
    // An inner data only passes the request outwards; when this is already the outermost one,
    // nothing happens here.
    TCustomDVFormattedData* o = Outermost(this);
    if (o != this) o->PostDragStart();
}

void TCustomDVFormattedData::StartOLEDrag() {
    Outermost(this)->ClearState(dvfsDragPending);
    // The two states have different lives. The first lasts until EndSelectionDrag, while the
    // second says that the press may still turn out to be a click, and RunSelectionDrag clears it
    // once the drag really starts.
    SetState(dvfsDragOut1);
    SetState(dvfsDragOut2);
    // The drag waits for the pointer to move far enough with the button
    // held; a button released by now makes the press a click.
    if ((platform::InputState() & platform::ssLeft) != 0 && GetDropSource() != nullptr) {
        Pointer().dragWaiting = true;
        int x = 0, y = 0;
        // The pointer may have moved far enough already, so its present place is tested at once
        // rather than at the next move.
        if (GetPointerPosition(x, y)) DragWaitMouseMove(platform::ssLeft, x, y);
        return;
    }
    EndSelectionDrag(platform::DROPEFFECT_NONE);
}

// Returns true when the wait for the drag has used up the move, so the caller can tell it from an
// ordinary one.
bool TCustomDVFormattedData::DragWaitMouseMove(platform::TShiftState shift, int x, int y) {
    if (!DragWaitsForDistance()) return false;
    if ((shift & platform::ssLeft) == 0) {
        // A release that never arrived.
        EndSelectionDrag(platform::DROPEFFECT_NONE);
        return true;
    }
    const TPointerState& p = *pointer_;
    // The distance is the sum of both directions, not the straight line: 3 across and 2 down count
    // as 5.
    const int64_t distance = std::abs(int64_t{x} - p.dragOriginX) + std::abs(int64_t{y} - p.dragOriginY);
    if (distance >= platform::StartDragDistance()) RunSelectionDrag();
    return true;
}

// The button came up before the drag began. The second drag state is still set, so
// EndSelectionDrag puts the caret at the pointer.
bool TCustomDVFormattedData::DragWaitMouseUp() {
    if (!DragWaitsForDistance()) return false;
    EndSelectionDrag(platform::DROPEFFECT_NONE);
    return true;
}

void TCustomDVFormattedData::RunSelectionDrag() {
    if (pointer_ != nullptr) pointer_->dragWaiting = false;
    // From here on the press is no click, whatever the drop.
    ClearState(dvfsDragOut2);
    const std::optional<int> effect = ExecSelectionDrag();
    if (!effect) return;  // the control is gone, and this data with it
    // The end is told whatever became of the drag: a source that offered a
    // move must hear that nothing was dropped too. What its handlers raise
    // still ends the drag, else the view would take every later press for
    // part of it.
    try {
        SelectionDragEnded(*effect);
    } catch (...) {
        EndSelectionDrag(*effect);
        throw;
    }
    // Stands outside the try block, so an exception from this call does not lead to a second one.
    EndSelectionDrag(*effect);
}

// Every way out of a drag or of the wait for one ends here, except when the control is gone. The
// caret is placed only if no drag ever ran; after a drag that dropped nothing, the second state is
// already clear and the selection stays.
void TCustomDVFormattedData::EndSelectionDrag(int effect) {
    if (pointer_ != nullptr) pointer_->dragWaiting = false;
    // No drop: the press was a click inside the selection after all.
    if (effect == platform::DROPEFFECT_NONE && HasState(dvfsDragOut2)) {
        platform::TPoint p;
        if (GetCursorPos(p)) {
            p = ScreenToClientPoint(p);
            int d = -1, o = 0;
            FindDrawItemAtPoint(SatCoord(int64_t{p.X} + GetHorzScrollOffset()),
                                SatCoord(int64_t{p.Y} + GetVertScrollOffset()), false, d, o);
            if (d >= 0) {
                int itemNo = -1, offs = 0;
                DrawItemToItem(d, o, itemNo, offs);
                if (itemNo >= 0) {
                    // Equal ends replace the old selection by a bare caret at the clicked place.
                    SelectRange(itemNo, offs, itemNo, offs);
                    Invalidate();
                    DoSelect();
                }
            }
        }
    }
    ReleaseDropSource();
    // Cleared last, since the test at the top still needs the second state.
    ClearState(dvfsDragOut1);
    ClearState(dvfsDragOut2);
}

// --- Deleting items ---

void TCustomDVFormattedData::DeleteItems(int firstItemNo, int count) {
    // The selection is dropped while the items and draw items it refers to still exist.
    Deselect(nullptr, true);
    // This pointer is kept only for comparison, so it is forgotten before a checkpoint can go with
    // its item. The next check may then report the same checkpoint again.
    LastReportedCheckpoint = nullptr;
    TCustomDVData::DeleteItems(firstItemNo, count);
}

// --- Checkpoints ---

void TCustomDVFormattedData::CheckCheckpointVisibility() {
    // Walks the checkpoints that raise events and stops at the first one not above the view, which
    // relies on the list being in document order. As section starts, the last checkpoint above the
    // view stands for it when none is visible; otherwise only visible ones count, and null reports
    // that there is none.
    if (!HasOnCheckpointVisible()) return;
    const TCPEventKind kind = GetCPEventKind();
    if (kind == TCPEventKind::cpeNone) return;
    const int64_t top = GetVertScrollOffset();
    const int64_t bottom = top + GetAreaHeight();
    auto report = [&](TDVCPInfo* cp) {
        if (cp == LastReportedCheckpoint) return;
        // Stored before the event is raised, so a check started from the handler does not report
        // the same checkpoint again.
        LastReportedCheckpoint = cp;
        DoCheckpointVisible(cp);
    };
    // The top of the checkpoint's item's first draw item; false when it has none.
    auto yOf = [&](TDVCPInfo* cp, int64_t& y) {
        int itemNo = cp->ItemNo;
        // The stored number is used only while that item is still the checkpoint's own; after
        // items have moved, the item is searched for instead.
        if (itemNo < 0 || itemNo >= ItemListCount() || GetItem(itemNo) != cp->ItemInfo)
            itemNo = cp->ItemInfo != nullptr ? IndexOfItem(cp->ItemInfo) : -1;
        const int d = ItemToFirstDrawItem(itemNo);
        if (d < 0) return false;
        y = DrawLines.Items(d)->Top;
        return true;
    };
    TDVCPInfo* end = NotAddedCP();
    // The closing checkpoint is not tied to an item and counts as visible when the document ends
    // above the bottom of the view. With a scroll offset of 500 and an area of 450 the bottom is
    // 950, so a height of 900 counts and one of 950 does not.
    const bool endCounts = end != nullptr && end->RaiseEvent && int64_t{DocumentHeight} < bottom;
    TDVCPInfo* previous = nullptr;
    for (TDVCPInfo* cp = FirstCP(); cp != nullptr; cp = cp->Next) {
        if (!cp->RaiseEvent) continue;
        int64_t y = 0;
        if (!yOf(cp, y)) return;
        if (y < top) {
            previous = cp;
            continue;
        }
        // With a view from 500 to 950 and checkpoints at 100, 400 and 1200, the walk stops at
        // 1200. As section starts the one at 400 is reported, otherwise null.
        if (kind == TCPEventKind::cpeAsSectionStart) {
            if (y <= bottom) report(cp);
            else if (previous != nullptr) report(previous);
        } else {
            report(y <= bottom ? cp : nullptr);
        }
        return;
    }
    // Reached when each checkpoint that raises events lies above the view, or there is none. The
    // closing checkpoint then goes before the last one passed.
    if (kind == TCPEventKind::cpeAsSectionStart) {
        if (endCounts) report(end);
        else if (previous != nullptr) report(previous);
    } else if (endCounts) {
        report(end);
    }
}

}  // namespace richtext
