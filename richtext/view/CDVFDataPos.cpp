// Positions: item and draw-item coordinates, the draw item under a point,
// line ranges, the selection in both coordinates and minimal widths.
#include <algorithm>
#include <optional>
#include <cstdint>
#include <numeric>
#include <vector>

#include "richtext/model/DVMarker.h"
#include "richtext/model/DVUni.h"
#include "richtext/view/CDVFData.h"
#include "richtext/view/CDVFDataImpl.h"

namespace richtext {

// Copies the stored selection ends, which may run backwards through the document. With normalize
// the earlier end comes first: the draw item number decides, and the offset only inside one draw
// item, so (5, 2)-(3, 7) becomes (3, 7)-(5, 2). Number and offset are swapped together, since an
// offset means nothing without its draw item.
TDVDrawItemSelection TCustomDVFormattedData::GetDrawItemSelectionBounds(bool normalize) const {
    TDVDrawItemSelection s{FirstDrawItemNo, FirstDrawItemOffs, LastDrawItemNo, LastDrawItemOffs};
    if (normalize) {
        if (s.StartNo > s.EndNo) {
            std::swap(s.StartNo, s.EndNo);
            std::swap(s.StartOffs, s.EndOffs);
        } else if (s.StartNo == s.EndNo && s.StartOffs > s.EndOffs) {
            std::swap(s.StartOffs, s.EndOffs);
        }
    }
    return s;
}

// The writers' question: the bounds, and the item selected in part (a table
// with a cell selection writes those cells only).
TDVSelectionRange TCustomDVFormattedData::ReadSelectionRange() {
    TDVSelectionRange r = ReadSelectionRange(true);
    r.TableItem = PartialSelectedItem;
    return r;
}

// Orders the ends while they are still draw item positions, then converts each one separately. An
// end that names no draw item comes out as item -1, offset 0. TableItem is not set here; the
// overload without arguments adds it.
TDVSelectionRange TCustomDVFormattedData::ReadSelectionRange(bool normalize) {
    const TDVDrawItemSelection s = GetDrawItemSelectionBounds(normalize);
    TDVSelectionRange r;
    DrawItemToItem(s.StartNo, s.StartOffs, r.StartItemNo, r.StartOffs);
    DrawItemToItem(s.EndNo, s.EndOffs, r.EndItemNo, r.EndOffs);
    return r;
}

// The reverse of ReadSelectionRange: both ends are converted and kept in the order given, so a
// backward selection stays backward. An end whose item has no usable draw item is stored as -1
// with offset 0.
void TCustomDVFormattedData::StoreSelectionBounds(int startItemNo, int startItemOffs, int endItemNo, int endItemOffs) {
    ItemToDrawItem(startItemNo, startItemOffs, FirstDrawItemNo, FirstDrawItemOffs);
    ItemToDrawItem(endItemNo, endItemOffs, LastDrawItemNo, LastDrawItemOffs);
}

void TCustomDVFormattedData::DrawItemToItem(int drawItemNo, int drawItemOffs, int& itemNo, int& itemOffs) const {
    if (drawItemNo < 0 || drawItemNo >= DrawLines.Count() || DrawLines.Items(drawItemNo) == nullptr) {
        itemNo = -1;
        itemOffs = 0;
        return;
    }
    const TDVDrawLineInfo* d = DrawLines.Items(drawItemNo);
    itemNo = d->ItemNo;
    // Text offsets count from 1 in the piece and in the item, hence the -1: offset 3 in a piece
    // with Offs 11 is item offset 13. Items with a negative StyleNo are not split into text
    // pieces, so their offset passes through unchanged.
    itemOffs = GetItem(d->ItemNo)->StyleNo >= 0 ? drawItemOffs + d->Offs - 1 : drawItemOffs;
}

// Returns the item's recorded draw item, or -1 when the number is out of range or the record is
// out of date. Unlike FindFirstDrawItemOfItem it does not search for another one.
int TCustomDVFormattedData::ItemToFirstDrawItem(int itemNo) {
    if (itemNo < 0 || itemNo >= ItemListCount()) return -1;
    const int d = GetItem(itemNo)->DrawItemNo;
    // A record is trusted only when it still names a draw item of this item.
    if (d < 0 || d >= DrawLines.Count() || DrawLines.Items(d) == nullptr || DrawLines.Items(d)->ItemNo != itemNo)
        return -1;
    return d;
}

// Finds the piece that holds an item offset by walking on from the item's first piece. The offset
// is clamped into the item first; an item with no valid record gives -1 and 0.
void TCustomDVFormattedData::ItemToDrawItem(int itemNo, int itemOffs, int& drawItemNo, int& drawItemOffs) {
    drawItemNo = -1;
    drawItemOffs = 0;
    const int d = ItemToFirstDrawItem(itemNo);
    if (d < 0) return;
    TCustomDVItemInfo* item = GetItem(itemNo);
    itemOffs = std::clamp(itemOffs, ItemStartOffset(itemNo), ItemEndOffset(itemNo));
    if (item->StyleNo < 0) {
        drawItemNo = d;
        drawItemOffs = itemOffs;
        return;
    }
    int result = DrawLines.Count() - 1;
    for (int i = d + 1; i < DrawLines.Count(); ++i) {
        const TDVDrawLineInfo* cur = DrawLines.Items(i);
        const TDVDrawLineInfo* prev = DrawLines.Items(i - 1);
        // An offset on the boundary of two pieces belongs to the end of the earlier one. With
        // pieces at Offs 1, Length 10 and Offs 11, item offset 11 stops here and gives offset 11
        // of the first piece, while 12 goes on to offset 2 of the second. The second test matters
        // when there is a gap between pieces: an offset past the end of prev must not stay there.
        if (cur->ItemNo != itemNo || (cur->Offs >= itemOffs && itemOffs <= prev->Offs + prev->Length)) {
            result = i - 1;
            break;
        }
    }
    drawItemNo = result;
    // The inverse of DrawItemToItem for text: item offset 13 in a piece with Offs 11 becomes 3.
    drawItemOffs = itemOffs - DrawLines.Items(result)->Offs + 1;
}

// Picks one form for a place that two neighbouring draw items could both name. A number out of
// range, such as the -1 of a failed ItemToDrawItem, is left as it is; otherwise the offset is
// first clamped into the piece.
void TCustomDVFormattedData::NormalizeDrawItemPos(int& drawItemNo, int& drawItemOffs) const {
    const int n = DrawLines.Count();
    if (drawItemNo < 0 || drawItemNo >= n) return;
    const TDVDrawLineInfo* d = DrawLines.Items(drawItemNo);
    drawItemOffs = std::clamp(drawItemOffs, DrawItemStartOffset(drawItemNo), DrawItemEndOffset(drawItemNo));
    // The end of a piece whose item goes on at the start of the next line.
    if (drawItemOffs == DrawItemEndOffset(drawItemNo) && drawItemNo + 1 < n) {
        const TDVDrawLineInfo* next = DrawLines.Items(drawItemNo + 1);
        // Moves on only when no character lies between the pieces. After Offs 1, Length 10, a new
        // line at Offs 11 turns offset 11 into the start of that line; a new line at Offs 12
        // leaves the caret at the end of the old one, because the two places differ in the item.
        if (next->ItemNo == d->ItemNo && next->FromNewLine && GetItem(d->ItemNo)->StyleNo >= 0 &&
            next->Offs == d->Offs + d->Length) {
            ++drawItemNo;
            drawItemOffs = DrawItemStartOffset(drawItemNo);
            return;
        }
    }
    // The start of a piece inside a line.
    if (drawItemOffs == DrawItemStartOffset(drawItemNo) && !d->FromNewLine && drawItemNo > 0 &&
        GetItem(DrawLines.Items(drawItemNo - 1)->ItemNo)->StyleNo != dvsListMarker) {
        --drawItemNo;
        drawItemOffs = DrawItemEndOffset(drawItemNo);
    }
}

void TCustomDVFormattedData::ItemToNormalDrawItem(int itemNo, int itemOffs, int& drawItemNo, int& drawItemOffs) {
    ItemToDrawItem(itemNo, itemOffs, drawItemNo, drawItemOffs);
    NormalizeDrawItemPos(drawItemNo, drawItemOffs);
}

// Relies on ItemToDrawItem to carry the item's end offset to its last piece. Returns -1 for a
// number out of range or an item without a valid draw item record.
int TCustomDVFormattedData::ItemToLastDrawItem(int itemNo) {
    if (itemNo < 0 || itemNo >= ItemListCount()) return -1;
    int d = -1, o = 0;
    ItemToDrawItem(itemNo, ItemEndOffset(itemNo), d, o);
    return d;
}

int TCustomDVFormattedData::FindFirstDrawItemOfItem(int itemNo) const {
    if (itemNo < 0) return -1;
    // The item's own record, when it still names the item's first piece;
    // the search only for a record that the layout has not caught up with.
    if (itemNo < ItemListCount()) {
        const int d = GetItem(itemNo)->DrawItemNo;
        if (d >= 0 && d < DrawLines.Count() && DrawLines.Items(d)->ItemNo == itemNo &&
            (d == 0 || DrawLines.Items(d - 1)->ItemNo != itemNo))
            return d;
    }
    const int n = DrawLines.Count();
    // Halving needs an item number at every index it probes, which an open hole cannot give, so
    // the document is walked from the start instead.
    if (DrawLines.HoleCount > 0) {
        // An open hole holds no pieces: the walk steps over it.
        for (int i = 0; i < n; ++i)
            if (const TDVDrawLineInfo* di = DrawLines.At(i); di != nullptr && di->ItemNo == itemNo) return i;
        return -1;
    }
    // The pieces follow their items' order: the first one whose item is not
    // before itemNo (a search, not a walk through a long document).
    int lo = 0, hi = n;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (DrawLines.ItemNoOf(mid) < itemNo) lo = mid + 1;
        else hi = mid;
    }
    // The search stops at the first piece whose item is not before itemNo, which may belong to a
    // later item. With pieces of items 0, 0, 1, 3, looking for 2 stops at index 3, finds item 3
    // there and returns -1.
    return lo < n && DrawLines.ItemNoOf(lo) == itemNo ? lo : -1;
}

// Widens a draw item to its whole line: back to the nearest piece marked FromNewLine, or to index
// 0, and forward to just before the next such piece. The number is clamped, and an empty layout
// yields 0 and 0, so callers must check for emptiness before they use the range.
void TCustomDVFormattedData::GetLineDrawItemRange(int drawItemNo, int& first, int& last) const {
    const int n = DrawLines.Count();
    drawItemNo = std::clamp(drawItemNo, 0, std::max(0, n - 1));
    first = drawItemNo;
    while (first > 0 && !DrawLines.Items(first)->FromNewLine) --first;
    last = drawItemNo;
    while (last + 1 < n && !DrawLines.Items(last + 1)->FromNewLine) ++last;
}

// Finds the draw item near a height, with mode choosing how ties and edges are settled. An empty
// layout gives 0 rather than -1, so callers test Count() before using the result.
int TCustomDVFormattedData::FindDrawItemAtY(int y, int mode) const {
    const int n = DrawLines.Count();
    if (n == 0 || y <= DrawLines.Items(0)->Top) return 0;
    if (n == 1) return 0;
    // The halving below ends at n - 1 both when that piece qualifies and when none does. This mode
    // settles the second case early.
    if (mode == 3 && y > DrawLines.TopOf(n - 1)) return n - 1;
    // The first draw item whose top is at least y.
    int lo = 1, hi = n - 1;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (DrawLines.TopOf(mid) < y) lo = mid + 1;
        else hi = mid;
    }
    int i = lo;
    if (mode == 1) {
        // Back to the start of the line above the one found.
        int starts = 0;
        while (i > 0) {
            // The first line start met belongs to the line of the piece found, the second to the
            // line above. With lines starting at 0, 3 and 6 and piece 7 found, the walk passes 6
            // and returns 3. The step back is needed because the piece found has its top at or
            // below y, so the line above may still reach across y.
            if (DrawLines.Items(i)->FromNewLine && ++starts == 2) break;
            --i;
        }
        return i;
    }
    while (i + 1 < n && DrawLines.Items(i + 1)->Top < y) ++i;
    return i;
}

int TCustomDVFormattedData::GetFirstVisibleItemNo() {
    if (DrawLines.Count() == 0) return -1;
    const int i = std::min(FindDrawItemAtY(GetVertScrollOffset(), 1), DrawLines.Count() - 1);
    return DrawLines.Items(i)->ItemNo;
}

int TCustomDVFormattedData::GetLastVisibleItemNo() {
    if (DrawLines.Count() == 0) return -1;
    // The sum is formed in 64 bits and then limited, so a large scroll offset plus the area height
    // cannot wrap round to a negative height.
    const int y = SatCoord(int64_t{GetVertScrollOffset()} + GetAreaHeight());
    const int i = std::min(FindDrawItemAtY(y, 3), DrawLines.Count() - 1);
    return DrawLines.Items(i)->ItemNo;
}

// Returns the piece whose box contains the point, or -1 in a gap, a margin or an empty layout. The
// box takes in the space above the piece but not the space below, whereas the strict mode of
// FindDrawItemAtPoint counts both.
int TCustomDVFormattedData::FindDrawItemAtPointStrict(int x, int y) const {
    const int n = DrawLines.Count();
    if (n == 0) return -1;
    // Lines go down the document: the last piece starting at or above y is
    // found by halving, then its line and the lines next to it are searched
    // (a piece reaches above its line by its space above, and a line may
    // overlap its neighbours).
    auto startOf = [&](int i) { return int64_t{DrawLines.Items(i)->Top} - DrawLines.Items(i)->SpaceAbove; };
    int lo = 0, hi = n - 1;
    while (lo < hi) {
        // Rounds up because lo = mid must make progress: with lo 4 and hi 5, rounding down would
        // probe 4 forever.
        const int mid = lo + (hi - lo + 1) / 2;
        if (startOf(mid) <= y) lo = mid;
        else hi = mid - 1;
    }
    int first = 0, last = 0, other = 0;
    GetLineDrawItemRange(lo, first, last);
    // Each pass moves first to the start of the line above, so up to two lines above and one below
    // are searched along with the line found.
    for (int k = 0; k < 2 && first > 0; ++k) GetLineDrawItemRange(first - 1, first, other);
    if (last + 1 < n) GetLineDrawItemRange(last + 1, other, last);
    for (int i = first; i <= last; ++i) {
        const TDVDrawLineInfo* d = DrawLines.Items(i);
        if (int64_t{y} >= int64_t{d->Top} - d->SpaceAbove && int64_t{y} < int64_t{d->Top} + d->Height &&
            x >= d->Left && int64_t{x} < int64_t{d->Left} + d->Width)
            return i;
    }
    return -1;
}

// Turns a point into a draw item and a caret offset. It finds the line by height, then the piece
// by x in visual order, then the nearest caret stop inside it. With strict a point outside the
// pieces gives -1 and -1; without it the closest line and piece are used, and only an empty layout
// gives -1.
void TCustomDVFormattedData::FindDrawItemAtPoint(int x, int y, bool strict, int& drawItemNo, int& offs) {
    drawItemNo = -1;
    offs = -1;
    const int n = DrawLines.Count();
    if (n == 0) return;
    // A line starts at its highest piece: the pieces of one line stand at
    // different heights (a marker, a picture, a tab), so the lines' tops,
    // not the pieces', rise with the index.
    auto lineTop = [&](int i, int& first, int& last) {
        GetLineDrawItemRange(i, first, last);
        int64_t top = INT64_MAX;
        for (int k = first; k <= last; ++k)
            top = std::min(top, int64_t{DrawLines.Items(k)->Top} - DrawLines.Items(k)->SpaceAbove);
        return top;
    };
    int found = 0;
    const TDVDrawLineInfo* d0 = DrawLines.Items(0);
    if (int64_t{y} >= int64_t{d0->Top} + d0->Height) {
        int lo = 0, hi = n - 1;  // the last draw item whose line starts at or above y
        while (lo < hi) {
            const int mid = lo + (hi - lo + 1) / 2;
            int f = 0, l = 0;
            if (lineTop(mid, f, l) <= y) lo = std::max(mid, l);
            else hi = f - 1;
            if (hi < lo) hi = lo;
        }
        found = lo;
    }
    int first = 0, last = 0;
    GetLineDrawItemRange(found, first, last);
    if (last + 1 < n) {
        int f = 0, l = 0;
        // The next line wins when it too starts at or above y. This matters when the search was
        // skipped because y lies within the height of the first draw item, although its line may
        // be shorter or overlapped.
        if (lineTop(last + 1, f, l) <= y) GetLineDrawItemRange(last + 1, first, last);
    }
    // Visual order of the line's pieces.
    std::vector<int> order(static_cast<size_t>(last - first + 1));
    std::iota(order.begin(), order.end(), first);
    TDVStyle* style = GetDVStyle();
    const TDVBiDiMode mode = GetParaBiDiMode(GetItem(DrawLines.Items(first)->ItemNo)->ParaNo);
    // In a paragraph with a set direction the index order need not match the order on screen, so
    // the pieces are sorted by Left. The sort is stable: pieces with the same Left keep their
    // index order.
    if (mode != TDVBiDiMode::dvbdUnspecified)
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return DrawLines.Items(a)->Left < DrawLines.Items(b)->Left; });
    const bool rtl = mode == TDVBiDiMode::dvbdRightToLeft;
    int hit = -1;
    if (strict) {
        for (int i : order) {
            const TDVDrawLineInfo* d = DrawLines.Items(i);
            if (x >= d->Left && int64_t{x} < int64_t{d->Left} + d->Width && int64_t{y} >= int64_t{d->Top} - d->SpaceAbove &&
                int64_t{y} < int64_t{d->Top} + d->Height + d->SpaceBelow) {
                hit = i;
                break;
            }
        }
        if (hit < 0) return;
    } else {
        if (x < DrawLines.Items(order.front())->Left) hit = order.front();
        else {
            // The last piece is the default for any x beyond the final Left. A gap between pieces
            // goes to the piece on its left: with Lefts 10, 60 and 90, x 70 picks the second.
            hit = order.back();
            for (size_t k = 0; k + 1 < order.size(); ++k)
                if (DrawLines.Items(order[k])->Left <= x && DrawLines.Items(order[k + 1])->Left > x) {
                    hit = order[k];
                    break;
                }
        }
    }
    const TDVDrawLineInfo* d = DrawLines.Items(hit);
    TCustomDVItemInfo* item = GetItem(d->ItemNo);
    drawItemNo = hit;
    if (item->StyleNo < 0) {
        // Both sides are doubled so an odd width needs no rounding. For Left 100 and Width 31, x
        // 115 gives 230 against 231 and is the left half; 116 is the right half. Offset 0 is
        // before the item and 1 after it, and in a right-to-left paragraph the halves trade
        // places.
        const bool rightHalf = int64_t{x} * 2 >= int64_t{d->Left} * 2 + d->Width;
        offs = (rightHalf != rtl) ? 1 : 0;
    } else if (d->Length <= 0 || style == nullptr) {
        offs = 1;
    } else {
        const int32_t ts = item->ResolveStyleNo(*style);
        platform::TCanvas own;
        platform::TCanvas* canvas = GetFormatCanvas();
        if (canvas == nullptr) canvas = &own;
        style->ApplyStyle(*canvas, ts, false, 0, false, GetParaBiDiMode(item->ParaNo));
        const std::string text = ItemTextCopy(GetItemRawText(d->ItemNo), d->Offs, d->Length, item->ItemOptions);
        std::vector<int> pos;  // caret x at every boundary
        if (mode != TDVBiDiMode::dvbdUnspecified &&
            GetCharCaretPositions(*canvas, text, pos, d->Width - d->ExtraWidth, item->ItemOptions)) {
        } else {
            std::vector<int> ext(static_cast<size_t>(d->Length), 0);
            platform::TSize size;
            int fit = 0;
            GetTextFitBuf(*canvas, text, d->Length, size, item->ItemOptions, ext.data(), fit,
                          SatCoord(int64_t{d->Width} * 10));
            // The extents tell where each character ends, so a leading 0 is added for the boundary
            // before the first one. Then pos[k] is the caret after k characters, and there are
            // Length + 1 entries.
            pos.assign(1, 0);
            pos.insert(pos.end(), ext.begin(), ext.end());
        }
        // Caret positions count from the start of the text, which stands ExtraWidth to the right
        // of Left.
        const int64_t rel = int64_t{x} - d->Left - d->ExtraWidth;
        // Only the boundaries between whole characters are candidates (the
        // caret's stops): one inside a combined character may stand nearer
        // to x and, moved to its character's start, give the wrong stop
        // where runs of both directions meet.
        const bool combined = (item->ItemOptions & dvioUnicodeText) || DoubleBytePageOf(d->ItemNo) != 0;
        int best = 0;
        int64_t bestDist = INT64_MAX;
        auto consider = [&](int k) {
            const int64_t dist = std::abs(rel - pos[static_cast<size_t>(k)]);
            // On a tie the boundary already passed in reading direction wins. With left-to-right
            // boundaries at 0 and 10 and rel 5, both are 5 away and 0 is kept.
            const bool readingSide = rtl ? pos[static_cast<size_t>(k)] >= rel : pos[static_cast<size_t>(k)] <= rel;
            if (dist < bestDist || (dist == bestDist && readingSide)) {
                bestDist = dist;
                best = k;
            }
        };
        const int last = static_cast<int>(pos.size()) - 1;
        if (!combined) {
            for (int k = 0; k <= last; ++k) consider(k);
        } else {
            for (int o = d->Offs; o - d->Offs <= last;) {
                consider(o - d->Offs);
                const int next = NextCharOffset(d->ItemNo, o);
                // Without this stop an offset that does not advance would keep the loop running
                // forever.
                if (next <= o) break;
                o = next;
            }
        }
        const int itemOffs = d->Offs + best;
        offs = std::clamp(itemOffs - d->Offs + 1, 1, d->Length + 1);
    }
    // A marker gives the place after it; alone on its line, its end.
    if (!strict && item->StyleNo == dvsListMarker) {
        if (hit + 1 < n && !DrawLines.Items(hit + 1)->FromNewLine) {
            drawItemNo = hit + 1;
            offs = DrawItemStartOffset(hit + 1);
        } else {
            offs = 1;
        }
    }
}

// --- Minimal widths ---

int TCustomDVFormattedData::ParaMinWidth(int first, int last, bool wholeFirst, bool wholeLast,
                                         const TDVResolutionInfo* r, platform::TCanvas* canvas,
                                         TParaWidths* perPara) {
    TDVStyle* style = GetDVStyle();
    if (style == nullptr || first > last) return 0;
    // A canvas of its own only when something measures on one: most items
    // answer their minimum without (a table's cells are measured by the
    // thousand).
    std::optional<platform::TCanvas> own;
    auto measuring = [&]() -> platform::TCanvas* {
        // The new canvas is stored in the canvas parameter too, so later measurements reuse it
        // instead of making another.
        if (canvas == nullptr) canvas = &own.emplace();
        return canvas;
    };
    auto minOf = [&](TCustomDVItemInfo* it) -> int64_t {
        return it->GetMinWidth(r, it->MinWidthMeasures() ? measuring() : canvas, this);
    };
    // Converts screen units to those of the target device: 20 at ScreenX 96 and DeviceX 600
    // becomes 125. Without a resolution the value is unchanged.
    auto cx = [&](int64_t v) { return r != nullptr && r->ScreenX > 0 ? v * r->DeviceX / r->ScreenX : v; };
    int64_t result = 0;
    int p = GetFirstParaItem(first);
    const int count = ItemListCount();
    while (p <= last && p < count) {
        int end = p;
        while (end + 1 < count && !StartsParagraph(end + 1)) ++end;
        TCustomDVItemInfo* firstItem = GetItem(p);
        TParaInfo& para = style->ParaStyles().Items(firstItem->ParaNo);
        const bool wrap = GetWordWrap() && !(para.Options & dvpaoNoWrap);
        const bool rtl = GetParaBiDiMode(firstItem->ParaNo) == TDVBiDiMode::dvbdRightToLeft;
        const TDVListLevel* level = nullptr;
        if (firstItem->StyleNo == dvsListMarker) level = static_cast<TDVMarkerItemInfo*>(firstItem)->GetLevelInfo(*style);
        auto indents = [&](TCustomDVItemInfo* it) -> int64_t {
            int64_t w;
            if (level != nullptr) {
                // In a list the level supplies the leading indents, and the paragraph only the one
                // on the opposite side, which is its left indent when the text runs right to left.
                // A negative first indent does not reduce the width.
                w = int64_t{level->LeftIndent} + std::max(0, level->FirstIndent) + (rtl ? para.LeftIndent : para.RightIndent);
            } else {
                w = int64_t{para.LeftIndent} + para.RightIndent;
                if (para.FirstIndent > 0 && !it->GetBoolProperty(0)) w += para.FirstIndent;
            }
            return cx(w);
        };
        int from = p, to = end;
        if (wrap) {
            if (!wholeFirst) from = std::max(from, first);
            if (!wholeLast) to = std::min(to, last);
        }
        int64_t paraMin = 0;
        if (wrap) {
            // Wrapped text can break between items, so the paragraph needs only its widest item
            // plus the indents of that line. With indents of 20 left, 10 right and 15 first, an
            // item of minimum 80 asks for 125.
            int64_t ind = indents(GetItem(from));
            for (int i = from; i <= to; ++i) {
                TCustomDVItemInfo* it = GetItem(i);
                if (StartsNewLine(i)) ind = indents(it);
                int64_t w = minOf(it);
                // A marker shares the line with the item after it, so the two widths add up. The
                // test is against p, not from, so a marker just before a cut range still counts.
                if (i > p && GetItem(i - 1)->StyleNo == dvsListMarker) w += minOf(GetItem(i - 1));
                paraMin = std::max(paraMin, w + ind);
            }
        } else {
            // Without wrapping everything stands side by side, so the widths are added: indents of
            // 30 and items of 100 and 50 need 180.
            int64_t sum = indents(firstItem);
            for (int i = from; i <= to; ++i) {
                TCustomDVItemInfo* it = GetItem(i);
                if (it->StyleNo < 0) {
                    sum += minOf(it);
                } else {
                    platform::TCanvas& c = *measuring();
                    style->ApplyStyle(c, it->ResolveStyleNo(*style), false, 0, false, TDVBiDiMode::dvbdUnspecified);
                    sum += GetItemTextWidth(GetItemRawText(i), c, it->ItemOptions);
                }
            }
            paraMin = sum;
        }
        result = std::max(result, paraMin);
        // The key is the paragraph's first item number, and keys rise through the list.
        // StoreParaWidths depends on both.
        if (perPara != nullptr) perPara->emplace_back(p, SatCoord(paraMin));
        p = end + 1;
    }
    return SatCoord(result);
}

// Measures whole paragraphs even when first or last lies inside one, unlike GetItemRangeMinWidth,
// which cuts wrapped paragraphs at the range.
int TCustomDVFormattedData::GetItemsMinWidth(int first, int last) {
    if (ItemListCount() == 0) return 0;
    first = std::clamp(first, 0, ItemListCount() - 1);
    last = std::clamp(last, 0, ItemListCount() - 1);
    return ParaMinWidth(first, last, true, true, nullptr, GetFormatCanvas());
}

int TCustomDVFormattedData::GetItemRangeMinWidth(int first, int last) {
    // The order is tested before clamping, because afterwards a reversed range could shrink to one
    // valid item: in a list of three, 7 and 5 both become 2.
    if (last < first || ItemListCount() == 0) return 0;
    first = std::clamp(first, 0, ItemListCount() - 1);
    last = std::clamp(last, 0, ItemListCount() - 1);
    return ParaMinWidth(first, last, false, false, nullptr, GetFormatCanvas());
}

// Measures the whole paragraph around itemNo, on a canvas made only if needed. CalcParaMinWidth
// gives the same kind of answer but uses the format canvas.
int TCustomDVFormattedData::GetParaMinWidth(int itemNo) {
    if (itemNo < 0 || itemNo >= ItemListCount()) return 0;
    return ParaMinWidth(itemNo, itemNo, true, true, nullptr, nullptr);
}

int TCustomDVFormattedData::CalcParaMinWidth(int itemNo) {
    if (itemNo < 0 || itemNo >= ItemListCount()) return 0;
    return ParaMinWidth(itemNo, itemNo, true, true, nullptr, GetFormatCanvas());
}

// Measures from the paragraph containing firstItemNo to the end of the document. When both
// resolutions match, r becomes null and the indents skip the conversion.
int TCustomDVFormattedData::GetDocumentMinWidth(int firstItemNo, const TDVResolutionInfo* r,
                                                platform::TCanvas* canvas) {
    const int count = ItemListCount();
    if (count == 0 || firstItemNo >= count) return 0;
    if (r != nullptr && r->ScreenX == r->DeviceX && r->ScreenY == r->DeviceY) r = nullptr;
    return ParaMinWidth(std::max(0, firstItemNo), count - 1, true, true, r, canvas);
}

// Returns the widest minimum and fills out with one entry per paragraph. The list is cleared
// before the range checks, so a 0 for an empty range does not leave old entries behind.
int64_t TCustomDVFormattedData::MeasureParaWidths(int first, int last, const TDVResolutionInfo& r,
                                                  platform::TCanvas* canvas, TParaWidths& out) {
    out.clear();
    // A partial layout measures a few paragraphs: room for them at once.
    if (out.capacity() < 8) out.reserve(8);
    const int count = ItemListCount();
    if (count == 0 || first >= count || last < first) return 0;
    // As GetDocumentMinWidth: a resolution that converts nothing is none.
    const TDVResolutionInfo* rr = &r;
    if (r.ScreenX == r.DeviceX && r.ScreenY == r.DeviceY) rr = nullptr;
    return ParaMinWidth(std::max(0, first), std::min(last, count - 1), true, true, rr, canvas, &out);
}

// Gives the width the text occupies and the width at which lines break. minWidth is used as it
// comes; margins and text width limits are converted first. With area 600, minWidth 800, no
// minimum and a maximum of 700, textWidth is 800 and wrapWidth is 700, or 600 under
// dvoClientTextWidth, which ignores minWidth and the maximum.
void TCustomDVFormattedData::LayoutWidthsFor(int64_t minWidth, const TDVResolutionInfo& r, int32_t& textWidth,
                                             int32_t& wrapWidth) {
    const auto convX = [&r](int64_t v) { return r.ScreenX > 0 && r.DeviceX > 0 ? v * r.DeviceX / r.ScreenX : v; };
    const int64_t area = int64_t{GetAreaWidth()} - convX(GetLeftMargin()) - convX(GetRightMargin());
    textWidth = SatCoord(std::max<int64_t>({area, minWidth, convX(GetMinTextWidth())}));
    if (GetOptions() & dvoClientTextWidth) {
        wrapWidth = SatCoord(std::max<int64_t>(area, convX(GetMinTextWidth())));
    } else {
        int64_t w = textWidth;
        if (GetMaxTextWidth() >= 1) w = std::min<int64_t>(w, convX(GetMaxTextWidth()));
        wrapWidth = SatCoord(w);
    }
}

// paraWidths_ counts how many draw items carry each width, and -1 marks one that carries none.
// Lowering the count and resetting the mark must go together, or a second call would count the
// same paragraph off twice. An entry is erased at zero, so no width stays listed without a holder.
void TCustomDVFormattedData::ForgetParaWidth(TDVDrawLineInfo* di) {
    if (di == nullptr || di->ParaMinWidth < 0) return;
    const auto it = paraWidths_.find(di->ParaMinWidth);
    if (it != paraWidths_.end() && --it->second == 0) paraWidths_.erase(it);
    di->ParaMinWidth = -1;
}

void TCustomDVFormattedData::DropParaWidths() {
    paraWidths_.clear();
    paraWidthsKept_ = false;
}

// Puts each paragraph's width on its first draw item and counts it. Both lists are walked forward
// once, so widths must be in item order and fromDrawItemNo must not lie past the first paragraph's
// first draw item.
void TCustomDVFormattedData::StoreParaWidths(const TParaWidths& widths, int fromDrawItemNo) {
    const int n = DrawLines.Count();
    int d = std::max(fromDrawItemNo, 0);
    for (size_t k = 0; k < widths.size(); ++k) {
        const int item = widths[k].first;
        const int next = k + 1 < widths.size() ? widths[k + 1].first : ItemListCount();
        while (d < n && DrawLines.At(d)->ItemNo < item) ++d;
        if (d >= n || DrawLines.At(d)->ItemNo >= next) {
            // A paragraph the layout shows nowhere: the widest is not known.
            paraWidthsKept_ = false;
            continue;
        }
        TDVDrawLineInfo* di = DrawLines.At(d);
        // Takes the old width out of the count first; otherwise a paragraph measured again would
        // be counted under both its old and new width.
        ForgetParaWidth(di);
        // Negative widths are raised to 0 because a negative mark means that no width is stored.
        di->ParaMinWidth = std::max(widths[k].second, 0);
        ++paraWidths_[di->ParaMinWidth];
    }
}

// Repaints a draw item's box widened by margin on every side, moved from document to window
// coordinates. The draw item number must be valid, as it is not checked here. Each edge is
// computed in 64 bits and limited only at the end.
void TCustomDVFormattedData::InvalidateDrawItem(int drawItemNo, int margin) {
    ChildChanged();
    const TDVDrawLineInfo* d = DrawLines.Items(drawItemNo);
    const int64_t dx = GetHorzScrollOffset(), dy = GetVertScrollOffset();
    InvalidateRect(platform::TRect(SatCoord(int64_t{d->Left} - margin - dx), SatCoord(int64_t{d->Top} - margin - dy),
                                   SatCoord(int64_t{d->Left} + d->Width + margin - dx),
                                   SatCoord(int64_t{d->Top} + d->Height + margin - dy)));
}

void TCustomDVFormattedData::AdjustChildControls() {
    if (HasState(dvfsNoControlPlacement) || GetControl() == nullptr) return;
    if (ControlItemCount == 0) {  // nothing to place: the document is not walked
        UpdateSmartPopup(this);
        return;
    }
    // Controls stand where their draw items show in the window: document
    // coordinates less the scroll offsets (which hold the alignment shift).
    // Only the draw items the layout marked as holding one are visited.
    const int64_t hs = GetHorzScrollOffset(), vs = GetVertScrollOffset();
    for (const int i : DrawLines.ControlDrawItems()) {
        // Read without settling the draw items between the last edit and the control.
        if (auto* it = dynamic_cast<TDVNonTextItemInfo*>(GetItem(DrawLines.ItemNoOf(i))))
            it->MoveTo(SatCoord(int64_t{DrawLines.LeftOf(i)} - hs), SatCoord(int64_t{DrawLines.TopOf(i)} - vs),
                       false);
    }
    UpdateSmartPopup(this);
}

}  // namespace richtext
