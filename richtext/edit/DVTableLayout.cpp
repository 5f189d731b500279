// Table layout: column widths from minimal, pixel, percentage and automatic
// widths, merged cells spread over their columns, row heights, and every
// cell's place and size. All sums run in 64 bits; lengths read from the
// properties are clamped where they are used.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "richtext/edit/DVTable.h"
#include "richtext/edit/DVTableEdit.h"
#include "richtext/edit/DVTableLengths.h"
#include "richtext/edit/DVTablePrint.h"

namespace richtext {

namespace {

using dvtable::kLen;
using dvtable::Len;
using dvtable::Spacing;
int64_t Percent(int64_t bestWidth) { return std::clamp<int64_t>(-bestWidth, 1, 1000); }
int64_t Sat(int64_t v) { return std::clamp<int64_t>(v, -kDVCoordLimit, kDVCoordLimit); }

// a * b / c rounded to nearest (halves away from zero); 0 for c = 0.
int64_t MulDiv64(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return 0;
    const __int128 p = static_cast<__int128>(a) * b;
    __int128 q = p / c, r = p % c;
    if (r != 0) {
        const __int128 ar = r < 0 ? -r : r, ac = c < 0 ? -static_cast<__int128>(c) : c;
        if (2 * ar >= ac) q += ((p < 0) != (c < 0)) ? -1 : 1;
    }
    return static_cast<int64_t>(std::clamp<__int128>(q, INT64_MIN / 4, INT64_MAX / 4));
}

// d / n rounded to nearest, halves to even (n > 0).
int64_t RoundHalfEven(int64_t d, int64_t n) {
    int64_t q = d / n, r = d % n;
    if (r < 0) {
        r += n;
        --q;
    }
    if (2 * r > n || (2 * r == n && (q & 1) != 0)) ++q;
    return q;
}

thread_local int layoutDepth = 0;

struct DepthGuard {
    bool ok;
    DepthGuard() : ok(++layoutDepth <= kDVTableMaxNesting) {}
    ~DepthGuard() { --layoutDepth; }
};

}  // namespace

// The working state of one layout or minimum-width computation.
struct TDVTableLayouter {
    TDVTableItemInfo& t;
    TDVTableRows& rows;
    TDVResolutionInfo res;
    bool device;
    TDVStyle* style;
    int R, C;
    int64_t bw, bhs, bvs, chs, cvs, chp, cvp, cbw;
    // The covering cell of every slot (index r * C + c of its own slot; -1: none).
    std::vector<int64_t> cover;
    std::vector<int64_t> w;
    std::vector<int> kind;
    int64_t free = 0;
    bool allFixed = false;
    int64_t added = 0;
    // Laying out the printing copy: the cells' contents and places go here.
    TDVTableCellPrinter* print = nullptr;
    std::vector<int64_t> printHeights;
    // Only changes the table reported since the last screen layout: cells
    // whose memo still holds keep their formatting and minimal width.
    bool reuse = false;
    // Per slot, for this computation: the minimal content width (-1: not
    // yet asked) and whether the cell's memo holds (0: not yet known).
    std::vector<int64_t> mins;
    std::vector<char> memoState;
    // Each slot's cell and the fields the layout reads of it, taken once:
    // the passes over the grid read this instead of the cells themselves.
    struct TSlot {
        TDVTableCellData* cell = nullptr;
        int32_t rowSpan = 1, colSpan = 1;
        TDVHTMLLength bestWidth = 0;
        int32_t bestHeight = 0;
    };
    std::vector<TSlot> slots;
    // Each column's minimal width from its one-column cells, found once
    // (empty until then): a cell's minimal width does not change while the
    // layouter lives.
    std::vector<int64_t> colMins;

    TDVTableLayouter(TDVTableItemInfo& table, const TDVResolutionInfo* r)
        : t(table), rows(table.Rows()), res(r != nullptr ? *r : TDVResolutionInfo{}),
          device(r != nullptr && (r->ScreenX != r->DeviceX || r->ScreenY != r->DeviceY)) {
        TCustomDVData* h = t.HoldingData();
        style = h != nullptr ? h->GetDVStyle() : nullptr;
        R = t.RowCount();
        C = t.ColCount();
        bw = Len(t.BorderWidth);
        bhs = Spacing(t.BorderHSpacing);
        bvs = Spacing(t.BorderVSpacing);
        chs = Spacing(t.CellHSpacing);
        cvs = Spacing(t.CellVSpacing);
        chp = Len(t.CellHPadding);
        cvp = Len(t.CellVPadding);
        cbw = Len(t.CellBorderWidth);
        TakeSlots();
        BuildCover();
        mins.assign(cover.size(), -1);
        memoState.assign(cover.size(), 0);
    }

    // The screen layout keeps its findings in the cells' memos; printing
    // and other resolutions neither read nor change them.
    bool Screen() const { return !device && print == nullptr; }
    static size_t Index(int r, int c, int C) { return static_cast<size_t>(int64_t{r} * C + c); }
    // Whether the memo of the cell in slot i may be used; the digest is
    // taken once. A cell whose items changed starts a new memo; an edited
    // cell's content lives in its editor and is never kept.
    bool MemoHolds(size_t i, TDVTableCellData* cell) {
        char& state = memoState[i];
        if (state == 0) {
            bool holds = false;
            TDVTableCellData::TLayoutMemo& memo = cell->LayoutMemo;
            if (cell->GetEditingData() != cell) {
                cell->ForgetLayout();
            } else if (reuse && memo.Digest != 0 && memo.CheckedRound == t.layoutRound_) {
                holds = true;
            } else {
                const uint64_t d = cell->ContentDigest();
                holds = reuse && d != 0 && d == memo.Digest;
                if (!holds) {
                    cell->ForgetLayout();
                    memo.Digest = d;
                }
                memo.CheckedRound = t.layoutRound_;
            }
            state = holds ? 1 : 2;
        }
        return state == 1;
    }

    int64_t SX(int64_t v) const {
        return res.ScreenX > 0 && res.DeviceX > 0 ? MulDiv64(v, res.DeviceX, res.ScreenX) : v;
    }
    int64_t SY(int64_t v) const {
        return res.ScreenY > 0 && res.DeviceY > 0 ? MulDiv64(v, res.DeviceY, res.ScreenY) : v;
    }

    void TakeSlots() {
        slots.assign(static_cast<size_t>(R) * static_cast<size_t>(C), TSlot());
        for (int r = 0; r < R; ++r) {
            if (r + 6 < R) rows.Items(r + 6)->Prefetch(0, C);
            if (r + 4 < R) rows.Items(r + 4)->Prefetch(1, C);
            if (r + 2 < R) rows.Items(r + 2)->Prefetch(2, C);
            TDVTableRow* row = rows.Items(r);
            const int n = std::min(row->Count(), C);
            for (int c = 0; c < n; ++c) {
                TDVTableCellData* cell = row->GetCell(c);
                if (cell == nullptr) continue;
                slots[Index(r, c, C)] = TSlot{cell, cell->RowSpan, cell->ColSpan, cell->BestWidth, cell->BestHeight};
            }
        }
    }
    const TSlot& S(int r, int c) const { return slots[Index(r, c, C)]; }
    // While the cells are walked in order (a large table does not stay in
    // the processor's caches between walks): the cell some slots ahead is
    // loaded, then its item list, then its items, each stage far enough
    // ahead of the walk for the one before to have arrived.
    void PrefetchSlots(size_t i) const {
        if (i + 12 < slots.size())
            if (const TDVTableCellData* c = slots[i + 12].cell) c->Prefetch();
        if (i + 8 < slots.size())
            if (const TDVTableCellData* c = slots[i + 8].cell) c->PrefetchItems(1);
        if (i + 4 < slots.size())
            if (const TDVTableCellData* c = slots[i + 4].cell) c->PrefetchItems(2);
    }
    TDVTableCellData* Slot(int r, int c) const { return S(r, c).cell; }
    int SpanCols(int r, int c) const {
        return static_cast<int>(std::clamp<int64_t>(S(r, c).colSpan, 1, int64_t{C} - c));
    }
    int SpanRows(int r, int c) const {
        return static_cast<int>(std::clamp<int64_t>(S(r, c).rowSpan, 1, int64_t{R} - r));
    }

    void BuildCover() {
        cover.assign(static_cast<size_t>(R) * static_cast<size_t>(C), -1);
        for (int r = 0; r < R; ++r)
            for (int c = 0; c < C; ++c) {
                TDVTableCellData* cell = Slot(r, c);
                if (cell == nullptr) continue;
                const int64_t own = int64_t{r} * C + c;
                const int rs = SpanRows(r, c), cs = SpanCols(r, c);
                cover[static_cast<size_t>(own)] = own;
                // A slot's own cell wins; otherwise the first cell to reach
                // it. A span stops at the first slot that holds a cell or is
                // already covered, so a grid whose spans overlap (a broken
                // file) costs no more than a sound one: every slot is taken
                // once, and every cell stops once per row.
                for (int rr = r; rr < r + rs; ++rr) {
                    if (rr > r && !Free(rr, c)) break;
                    for (int cc = rr == r ? c + 1 : c; cc < c + cs; ++cc) {
                        if (!Free(rr, cc)) break;
                        cover[static_cast<size_t>(int64_t{rr} * C + cc)] = own;
                    }
                }
            }
    }
    // Whether the slot holds no cell and no cell covers it yet.
    bool Free(int r, int c) const {
        return cover[static_cast<size_t>(int64_t{r} * C + c)] < 0 && Slot(r, c) == nullptr;
    }
    TDVTableCellData* Cover(int r, int c, int& mr, int& mc) const {
        const int64_t i = cover[static_cast<size_t>(int64_t{r} * C + c)];
        if (i < 0) {
            mr = mc = -1;
            return nullptr;
        }
        mr = static_cast<int>(i / C);
        mc = static_cast<int>(i % C);
        return Slot(mr, mc);
    }

    // The cells' minimal widths kept from earlier in the same layout at
    // this resolution (see TDVTableItemInfo::printMins_).
    bool SamePrintMins(const TDVTableItemInfo::TPrintMinWidths& k, uint64_t pass) const {
        return pass != 0 && k.Pass == pass && k.Rows == R && k.Cols == C && k.Mins.size() == mins.size() &&
               k.Res.ScreenX == res.ScreenX && k.Res.ScreenY == res.ScreenY && k.Res.DeviceX == res.DeviceX &&
               k.Res.DeviceY == res.DeviceY;
    }
    void TakePrintMins() {
        const uint64_t pass = TCustomDVFormattedData::LayoutPass();
        if (!device || t.printMins_ == nullptr || !SamePrintMins(*t.printMins_, pass)) return;
        mins = t.printMins_->Mins;
    }
    void KeepPrintMins() {
        const uint64_t pass = TCustomDVFormattedData::LayoutPass();
        if (!device || pass == 0) return;
        if (t.printMins_ == nullptr) t.printMins_ = std::make_unique<TDVTableItemInfo::TPrintMinWidths>();
        TDVTableItemInfo::TPrintMinWidths& k = *t.printMins_;
        k.Pass = pass;
        k.Res = res;
        k.Rows = R;
        k.Cols = C;
        k.Mins = mins;
    }

    int64_t CellMin(int r, int c, TDVTableCellData* cell) {
        if (style == nullptr) return 0;
        int64_t& m = mins[Index(r, c, C)];
        if (m >= 0) return m;
        if (Screen() && MemoHolds(Index(r, c, C), cell) && cell->LayoutMemo.MinWidth >= 0) {
            m = cell->LayoutMemo.MinWidth;
            return m;
        }
        m = std::max(0, cell->GetMinContentWidth(*style, device ? &res : nullptr, device));
        if (Screen()) {
            MemoHolds(Index(r, c, C), cell);
            cell->LayoutMemo.MinWidth = SatCoord(m);
        }
        return m;
    }
    bool ColHasPercentWidth(int c) const {
        for (int r = 0; r < R; ++r) {
            if (const TSlot& s = S(r, c); s.cell != nullptr) {
                if (s.colSpan <= 1 && s.bestWidth < 0) return true;
                continue;
            }
            int mr = 0, mc = 0;
            if (Cover(r, c, mr, mc) == nullptr || S(mr, mc).bestWidth >= 0) continue;
            if (mc + SpanCols(mr, mc) - 1 == c) return true;
        }
        return false;
    }
    int64_t ColPercentWidth(int c, int64_t tableWidth) const {
        int64_t m = 0;
        for (int r = 0; r < R; ++r)
            if (const TSlot& s = S(r, c); s.cell != nullptr && s.colSpan <= 1 && s.bestWidth < 0)
                m = std::max(m, Percent(s.bestWidth) * tableWidth / 100);
        return m;
    }
    int64_t ColBestPixelWidth(int c) const {
        int64_t m = 0;
        for (int r = 0; r < R; ++r)
            if (const TSlot& s = S(r, c); s.cell != nullptr && s.colSpan <= 1) {
                if (s.bestWidth < 0) return 0;
                m = std::max<int64_t>(m, Len(s.bestWidth));
            }
        return m;
    }
    bool AllColumnsFixed() const {
        if (R == 0 || C == 0) return false;
        std::vector<char> own(static_cast<size_t>(C), 0), fixed(static_cast<size_t>(C), 0);
        for (int r = 0; r < R; ++r)
            for (int c = 0; c < C; ++c)
                if (Slot(r, c) != nullptr) own[static_cast<size_t>(c)] = 1;
        for (char o : own)
            if (!o) return false;
        for (int r = 0; r < R; ++r)
            for (int c = 0; c < C; ++c) {
                int mr = 0, mc = 0;
                if (Cover(r, c, mr, mc) == nullptr) continue;
                const TDVHTMLLength best = S(mr, mc).bestWidth;
                if (best < 0) return false;
                if (best > 0 && mc + SpanCols(mr, mc) - 1 == c) fixed[static_cast<size_t>(c)] = 1;
            }
        for (char f : fixed)
            if (!f) return false;
        return true;
    }

    int64_t Frame() const {
        return SX(2 * (bw + bhs) + (int64_t{C} - 1) * chs + int64_t{C} * 2 * cbw);
    }
    int64_t Paddings() const { return SX(int64_t{C} * 2 * chp); }
    int64_t SumW() const {
        int64_t s = 0;
        for (int64_t v : w) s += v;
        return s;
    }

    // Spreads the content width x of the merged cell at column c over its n
    // columns. level: 0 minimum mode, else the highest kind that may grow.
    void Spread(int64_t x, int c, int n, int level, int depth) {
        for (; x != 0; ++depth) {
            const bool minMode = level == 0;
            const int64_t pad = SX(2 * chp);
            const int64_t target = x + pad;
            const int64_t g = SX(2 * chp + chs + 2 * cbw);
            int64_t offered = SX(-chs - 2 * cbw);
            for (int j = c; j < c + n; ++j) offered += w[static_cast<size_t>(j)] + g;
            std::vector<int> eligible;
            if (minMode) {
                for (int j = c; j < c + n; ++j) eligible.push_back(j);
            } else {
                for (int k = 0; k <= level && eligible.empty(); ++k)
                    for (int j = c; j < c + n; ++j)
                        if (kind[static_cast<size_t>(j)] <= k) eligible.push_back(j);
            }
            if (offered >= target || eligible.empty()) return;
            const bool proportional = !minMode || depth >= 31;
            int64_t nEl = static_cast<int64_t>(eligible.size()), sum = 0, zeros = 0;
            for (int j : eligible) {
                const int64_t wp = w[static_cast<size_t>(j)] + pad;
                if (wp == 0) ++zeros;
                sum += (proportional && wp == 0) ? 1 : wp;
            }
            int64_t missing = target - offered;
            if (!minMode && !allFixed) {
                missing = std::min(missing, free);
                free -= missing + zeros;
            }
            int64_t share = missing + sum;
            if (proportional) {
                for (int j : eligible) {
                    int64_t& col = w[static_cast<size_t>(j)];
                    const int64_t wp = col + pad == 0 ? 1 : col + pad;
                    const int64_t nw = sum > 0 ? MulDiv64(wp, share, sum) : 0;
                    added += nw - (col + pad);
                    col = nw - pad;
                    sum -= wp;
                    share -= nw;
                }
                return;
            }
            std::vector<char> gone(eligible.size(), 0);
            for (size_t i = 0; i < eligible.size() && nEl > 0 && share > 0; ++i) {
                const int64_t s = RoundHalfEven(share, nEl);
                const int64_t wp = w[static_cast<size_t>(eligible[i])] + pad;
                if (wp >= s) {
                    share -= wp;
                    --nEl;
                    gone[i] = 1;
                }
            }
            for (size_t i = 0; i < eligible.size() && nEl > 0 && share > 0; ++i) {
                if (gone[i]) continue;
                const int64_t s = RoundHalfEven(share, nEl);
                int64_t& col = w[static_cast<size_t>(eligible[i])];
                if (col + pad < s) {
                    added += s - (col + pad);
                    col = s - pad;
                    share -= s;
                    --nEl;
                }
            }
        }
    }

    // Every merged cell, in row order, spreads what want() answers for it.
    template <class Want>
    void SpreadMerged(int level, Want want) {
        for (int r = 0; r < R; ++r)
            for (int c = 0; c < C; ++c) {
                const TSlot& s = S(r, c);
                if (s.cell == nullptr || s.colSpan <= 1) continue;
                const int n = SpanCols(r, c);
                bool use = true;
                const int64_t x = want(r, c, s, use);
                if (!use) continue;
                Spread(x, c, n, level, 0);
                if (level > 0)
                    for (int j = c; j < c + n; ++j)
                        if (kind[static_cast<size_t>(j)] == 0) kind[static_cast<size_t>(j)] = level;
            }
    }

    void MinColumns() {
        w.assign(static_cast<size_t>(C), 0);
        kind.assign(static_cast<size_t>(C), 0);
        if ((t.Options & dvtoIgnoreContentWidth) != 0) return;
        // Measured once, in the order the cells lie in memory.
        if (colMins.empty()) {
            colMins.assign(static_cast<size_t>(C), 0);
            for (size_t i = 0; i < slots.size(); ++i) {
                // The screen's layout mostly finds the widths in the cells' memos.
                if (!Screen()) PrefetchSlots(i);
                const TSlot& s = slots[i];
                if (s.cell == nullptr || s.colSpan > 1) continue;
                const int r = static_cast<int>(i / static_cast<size_t>(C)), c = static_cast<int>(i % static_cast<size_t>(C));
                int64_t& m = colMins[static_cast<size_t>(c)];
                m = std::max(m, CellMin(r, c, s.cell));
            }
        }
        w = colMins;
    }

    int64_t MinWidth(bool withBest) {
        if (R == 0 || C == 0) return Sat(SX(2 * (bw + bhs)));
        const bool ignore = (t.Options & dvtoIgnoreContentWidth) != 0;
        const bool useBest = withBest && t.BestWidth == 0;
        MinColumns();
        if (useBest)
            for (int c = 0; c < C; ++c)
                w[static_cast<size_t>(c)] = std::max(w[static_cast<size_t>(c)], SX(ColBestPixelWidth(c)));
        added = 0;
        SpreadMerged(0, [&](int r, int c, const TSlot& s, bool&) {
            int64_t x = ignore ? 0 : CellMin(r, c, s.cell);
            if (useBest && s.bestWidth > 0) x = std::max(x, SX(Len(s.bestWidth)));
            return x;
        });
        int64_t m = Paddings() + Frame() + SumW();
        if (withBest && t.BestWidth > 0) m = std::max(m, SX(Len(t.BestWidth)));
        return Sat(m);
    }

    int64_t TableWidth(int64_t available) {
        if (t.BestWidth > 0) return Sat(SX(Len(t.BestWidth)));
        if (t.BestWidth < 0) return Sat(Percent(t.BestWidth) * std::max<int64_t>(0, available) / 100);
        if (AllColumnsFixed()) return 0;
        return Sat(std::max(MinWidth(true), available));
    }

    void Columns(int64_t& W) {
        const bool ignore = (t.Options & dvtoIgnoreContentWidth) != 0;
        allFixed = AllColumnsFixed();
        const int64_t minNoBest = MinWidth(false);
        MinColumns();
        const int64_t pad = SX(2 * chp);
        auto minimumSpread = [&] {
            if (!ignore)
                SpreadMerged(0, [&](int r, int c, const TSlot& s, bool&) { return CellMin(r, c, s.cell); });
        };
        if (!allFixed && W <= minNoBest) {
            minimumSpread();
            W = minNoBest;
            return;
        }
        const int64_t wp = W - Frame();
        // a. merged cells' minimums
        minimumSpread();
        free = wp - Paddings() - SumW();
        // b. percentage columns
        if (!allFixed) {
            std::vector<int64_t> p(static_cast<size_t>(C), 0);
            std::vector<char> take(static_cast<size_t>(C), 0), hasPct(static_cast<size_t>(C), 0);
            int64_t P = 0, Cw = 0;
            for (int c = 0; c < C; ++c) {
                hasPct[static_cast<size_t>(c)] = ColHasPercentWidth(c);
                p[static_cast<size_t>(c)] = std::max<int64_t>(0, ColPercentWidth(c, wp) - pad);
                if (p[static_cast<size_t>(c)] > w[static_cast<size_t>(c)]) {
                    take[static_cast<size_t>(c)] = 1;
                    P += p[static_cast<size_t>(c)];
                    Cw += w[static_cast<size_t>(c)];
                }
            }
            free += Cw;
            int64_t divisor = std::max(free, P);
            int64_t restWidths = Cw;
            for (int c = 0; c < C; ++c) {
                const size_t i = static_cast<size_t>(c);
                if (!take[i]) {
                    if (hasPct[i]) kind[i] = 2;
                    continue;
                }
                restWidths -= w[i];
                int64_t share = divisor > 0 ? MulDiv64(p[i], free, divisor) : 0;
                divisor -= p[i];
                if (share > 0) kind[i] = 2;
                share = std::min(share, free - restWidths);
                if (share > w[i]) w[i] = share;
                free -= w[i];
            }
        }
        // c. percentage merged cells
        if (free > 0)
            SpreadMerged(2, [&](int, int, const TSlot& s, bool& use) {
                use = s.bestWidth < 0;
                return use ? MulDiv64(Percent(s.bestWidth), wp, 100) - pad : 0;
            });
        // d. fixed pixel columns
        if (allFixed) {
            for (int c = 0; c < C; ++c) {
                const size_t i = static_cast<size_t>(c);
                const int64_t px = SX(ColBestPixelWidth(c));
                if (kind[i] == 0 && px > 0) {
                    kind[i] = 1;
                    w[i] = std::max(w[i], px);
                }
            }
        } else if (free >= 1) {
            std::vector<int64_t> want(static_cast<size_t>(C), 0);
            int64_t S = 0;
            for (int c = 0; c < C; ++c) {
                const size_t i = static_cast<size_t>(c);
                const int64_t px = SX(ColBestPixelWidth(c));
                if (kind[i] != 0 || px <= 0) continue;
                kind[i] = 1;
                if (px > w[i]) {
                    want[i] = px;
                    S += px;
                    free += w[i];
                }
            }
            int64_t divisor = std::min(S, free);
            for (int c = 0; c < C && S > 0; ++c) {
                const size_t i = static_cast<size_t>(c);
                if (want[i] == 0) continue;
                int64_t give = std::min(MulDiv64(want[i], divisor, S), free);
                give = std::max(give, w[i]);
                w[i] = give;
                free -= give;
                divisor -= give;
                S -= want[i];
            }
        }
        // e. fixed merged cells
        if (allFixed || free > 0)
            SpreadMerged(1, [&](int, int, const TSlot& s, bool& use) {
                use = s.bestWidth > 0;
                return use ? SX(Len(s.bestWidth)) : 0;
            });
        // g. what is left
        if (free > 0) {
            int autos = 0, fixedCols = 0;
            for (int k : kind) {
                if (k == 0) ++autos;
                if (k == 1) ++fixedCols;
            }
            if (autos > 0) {
                for (int c = 0; c < C && free > 0; ++c) {
                    const size_t i = static_cast<size_t>(c);
                    if (kind[i] != 0) continue;
                    const int64_t s = free / autos--;
                    w[i] += s;
                    free -= s;
                }
            } else {
                std::vector<int64_t> weight(static_cast<size_t>(C), 0);
                int64_t sum = 0;
                for (int c = 0; c < C; ++c) {
                    const size_t i = static_cast<size_t>(c);
                    const bool pct = ColHasPercentWidth(c);
                    if (fixedCols > 0 ? pct : !pct) continue;
                    weight[i] = fixedCols > 0 ? std::max<int64_t>(1, SX(ColBestPixelWidth(c)))
                                              : std::max<int64_t>(1, ColPercentWidth(c, wp) - pad);
                    sum += weight[i];
                }
                for (int c = 0; c < C && free > 0 && sum > 0; ++c) {
                    const size_t i = static_cast<size_t>(c);
                    if (weight[i] == 0) continue;
                    const int64_t give = std::min(MulDiv64(free, weight[i], sum), free);
                    w[i] += give;
                    free -= give;
                    sum -= weight[i];
                }
            }
        }
        if (allFixed) W = Frame() + Paddings() + SumW();
    }

    // The height a cell asks of its rows when printed: its printable
    // content's, never less than its BestHeight; only the BestHeight when it
    // has one and content heights are ignored.
    int64_t PrintCellHeight(int r, int c, const TDVTableCellData* cell, bool ignoreHeight) const {
        const int64_t best = SY(Len(cell->BestHeight));
        if (ignoreHeight && best > 0) return best;
        const int64_t content = printHeights[static_cast<size_t>(int64_t{r} * C + c)];
        return std::max(best, content);
    }
    int64_t PrintRowHeight(int r, bool ignoreHeight) const {
        int64_t best = 0;
        for (int c = 0; c < C; ++c)
            if (TDVTableCellData* cell = Slot(r, c); cell != nullptr && cell->RowSpan <= 1)
                best = std::max(best, SY(Len(cell->BestHeight)));
        int64_t h = best;
        if (!(best != 0 && ignoreHeight))
            for (int c = 0; c < C; ++c) {
                TDVTableCellData* cell = Slot(r, c);
                if (cell == nullptr || cell->RowSpan > 1 || (ignoreHeight && cell->BestHeight > 0)) continue;
                h = std::max(h, printHeights[static_cast<size_t>(int64_t{r} * C + c)]);
            }
        return h == 0 ? SY(10) : h;
    }

    // The sums of the sizes before each index, and of all at the end.
    static std::vector<int64_t> Before(const std::vector<int64_t>& sizes) {
        std::vector<int64_t> sums(sizes.size() + 1, 0);
        for (size_t i = 0; i < sizes.size(); ++i) sums[i + 1] = sums[i] + sizes[i];
        return sums;
    }

    void Run(int64_t W, TDVTableItemFormattingInfo& out) {
        out.Clear();
        if (print != nullptr) {
            out.CellRects.assign(static_cast<size_t>(R) * static_cast<size_t>(C), platform::TRect());
            printHeights.assign(static_cast<size_t>(R) * static_cast<size_t>(C), 0);
        }
        const bool ignoreHeight = (t.Options & dvtoIgnoreContentHeight) != 0;
        Columns(W);
        for (int64_t& v : w) v = std::clamp<int64_t>(v, 0, kDVCoordLimit);
        // Column starts; the remainder of the gaps falls to the last columns.
        const int64_t gTotal = SX(int64_t{C} * (2 * (chp + cbw) + chs));
        std::vector<int64_t> starts(static_cast<size_t>(C));
        int64_t start = SX(bw + bhs + cbw), g = gTotal;
        for (int c = 0, n = C; c < C; ++c, --n) {
            starts[static_cast<size_t>(c)] = start;
            const int64_t step = g / n;
            start += w[static_cast<size_t>(c)] + step;
            g -= step;
        }
        const int64_t hpad = SX(2 * chp), vpad = SY(2 * cvp);
        // The widths of the columns before each one, so that a wide span
        // (a broken file's cells may each claim the rest of the row) is
        // summed at once.
        const std::vector<int64_t> before = Before(w);
        for (int r = 0; r < R; ++r)
            for (int c = 0; c < C; ++c) {
                TDVTableCellData* cell = Slot(r, c);
                if (print != nullptr) PrefetchSlots(Index(r, c, C));
                if (cell == nullptr) continue;
                const int n = SpanCols(r, c);
                int64_t width = before[static_cast<size_t>(c) + n] - before[static_cast<size_t>(c)] + hpad;
                width += MulDiv64(gTotal, n - 1, C);
                if (print != nullptr) {
                    out.CellRects[static_cast<size_t>(int64_t{r} * C + c)] =
                        platform::TRect(SatCoord(starts[static_cast<size_t>(c)]), 0,
                                        SatCoord(starts[static_cast<size_t>(c)] + std::max<int64_t>(0, width)), 0);
                    printHeights[static_cast<size_t>(int64_t{r} * C + c)] =
                        print->FormatCell(r, c, SatCoord(std::max<int64_t>(0, width - hpad)), mins[Index(r, c, C)]);
                    continue;
                }
                cell->Left = SatCoord(starts[static_cast<size_t>(c)]);
                cell->Width = SatCoord(std::max<int64_t>(0, width));
                TDVTableCellData::TLayoutMemo& memo = cell->LayoutMemo;
                const int32_t padding = SatCoord(chp);
                if (!Screen()) {
                    cell->Format();
                } else if (!MemoHolds(Index(r, c, C), cell) || memo.Width != cell->Width ||
                           memo.HPadding != padding) {
                    cell->Format();
                    memo.Width = cell->Width;
                    memo.HPadding = padding;
                }
            }
        // Row heights.
        std::vector<int64_t> h(static_cast<size_t>(R));
        int64_t height = SY(2 * (int64_t{R} * cvp + bw + bvs) + (int64_t{R} - 1) * cvs + 2 * int64_t{R} * cbw);
        for (int r = 0; r < R; ++r) {
            h[static_cast<size_t>(r)] =
                print != nullptr ? PrintRowHeight(r, ignoreHeight) : SY(rows.Items(r)->GetHeight(ignoreHeight));
            height += h[static_cast<size_t>(r)];
        }
        // Cells spanning rows make room for themselves.
        const int64_t rowGap = SY(cvs + 2 * cvp + 2 * cbw);
        for (int r = 0; r < R; ++r)
            for (int c = 0; c < C; ++c) {
                if (S(r, c).cell == nullptr || S(r, c).rowSpan <= 1) continue;
                TDVTableCellData* cell = Slot(r, c);
                const int m = SpanRows(r, c);
                if (m <= 1) {
                    // A span reaching past the last row counts up to it: the
                    // cell sits in its one row, which the row measures left
                    // out because of the span.
                    const int64_t need = print != nullptr ? PrintCellHeight(r, c, cell, ignoreHeight)
                                                          : SY(cell->GetHeight(ignoreHeight));
                    if (need > h[static_cast<size_t>(r)]) {
                        height += need - h[static_cast<size_t>(r)];
                        h[static_cast<size_t>(r)] = need;
                    }
                    continue;
                }
                const int64_t need = (print != nullptr ? PrintCellHeight(r, c, cell, ignoreHeight)
                                                       : SY(cell->GetHeight(ignoreHeight))) +
                                     vpad;
                int64_t offer = SY(-cvs - 2 * cbw);
                for (int rr = r; rr < r + m; ++rr) offer += h[static_cast<size_t>(rr)] + rowGap;
                if (offer >= need) continue;
                int64_t d = need - offer;
                height += d;
                std::vector<int> grow;
                for (int rr = r; rr < r + m; ++rr)
                    if (!rows.Items(rr)->HasCellsOutside(rr, r, m)) grow.push_back(rr);
                if (grow.empty())
                    for (int rr = r; rr < r + m; ++rr) grow.push_back(rr);
                int64_t sum = 0;
                for (int rr : grow) sum += h[static_cast<size_t>(rr)];
                int64_t left = static_cast<int64_t>(grow.size());
                for (int rr : grow) {
                    // Rows of no height share evenly.
                    const int64_t give = sum > 0 ? MulDiv64(h[static_cast<size_t>(rr)], d, sum) : d / left;
                    sum -= h[static_cast<size_t>(rr)];
                    --left;
                    h[static_cast<size_t>(rr)] += give;
                    d -= give;
                }
            }
        // Row starts and cell heights.
        const int64_t vTotal = SY(int64_t{R} * (2 * (cvp + cbw) + cvs));
        std::vector<int64_t> rowStarts(static_cast<size_t>(R));
        int64_t top = SY(bw + bvs + cbw), vg = vTotal;
        for (int r = 0, n = R; r < R; ++r, --n) {
            rowStarts[static_cast<size_t>(r)] = top;
            const int64_t step = vg / n;
            top += h[static_cast<size_t>(r)] + step;
            vg -= step;
        }
        const std::vector<int64_t> above = Before(h);
        for (int r = 0; r < R; ++r)
            for (int c = 0; c < C; ++c) {
                TDVTableCellData* cell = Slot(r, c);
                if (cell == nullptr) continue;
                const int m = SpanRows(r, c);
                int64_t ch = above[static_cast<size_t>(r) + m] - above[static_cast<size_t>(r)] + vpad;
                ch += MulDiv64(vTotal, m - 1, R);
                if (print != nullptr) {
                    platform::TRect& box = out.CellRects[static_cast<size_t>(int64_t{r} * C + c)];
                    box.Top = SatCoord(rowStarts[static_cast<size_t>(r)]);
                    box.Bottom = SatCoord(rowStarts[static_cast<size_t>(r)] + std::max<int64_t>(0, ch));
                    continue;
                }
                cell->Top = SatCoord(rowStarts[static_cast<size_t>(r)]);
                cell->Height = SatCoord(std::max<int64_t>(0, ch));
            }
        out.CoverMap.assign(cover.size(), -1);
        for (size_t i = 0; i < cover.size(); ++i) out.CoverMap[i] = static_cast<int32_t>(cover[i]);
        for (int c = 0; c < C; ++c) {
            out.ColWidths.Add(SatCoord(w[static_cast<size_t>(c)]));
            out.ColStarts.Add(SatCoord(starts[static_cast<size_t>(c)]));
        }
        for (int r = 0; r < R; ++r) {
            out.RowHeights.Add(SatCoord(h[static_cast<size_t>(r)]));
            out.RowStarts.Add(SatCoord(rowStarts[static_cast<size_t>(r)]));
        }
        out.TableWidth = std::max(0, SatCoord(W));
        out.TableHeight = std::max(0, SatCoord(height));
        if (Screen()) KeepColumnMinimums(out);
    }

    // What lets a change of one cell be put right in place: each column's
    // largest minimal width among its one-column cells and how many have
    // it, and whether any cell spans rows.
    void KeepColumnMinimums(TDVTableItemFormattingInfo& out) {
        out.ColMinMax.assign(static_cast<size_t>(C), 0);
        out.ColMinCount.assign(static_cast<size_t>(C), 0);
        out.HasRowSpans = false;
        const bool ignore = (t.Options & dvtoIgnoreContentWidth) != 0;
        for (int r = 0; r < R; ++r)
            for (int c = 0; c < C; ++c) {
                const TSlot& s = S(r, c);
                if (s.cell == nullptr) continue;
                if (s.rowSpan > 1) out.HasRowSpans = true;
                if (ignore || s.colSpan > 1) continue;
                const int64_t m = CellMin(r, c, s.cell);
                int64_t& top = out.ColMinMax[static_cast<size_t>(c)];
                int32_t& count = out.ColMinCount[static_cast<size_t>(c)];
                if (m > top) {
                    top = m;
                    count = 1;
                } else if (m == top) {
                    ++count;
                }
            }
    }
};

void TDVTableItemInfo::Layout(int docWidth, bool force, const TDVResolutionInfo* r,
                              TDVTableItemFormattingInfo& target) {
    DepthGuard depth;
    if (!depth.ok) {
        target.Clear();
        target.TableWidth = target.TableHeight = 0;
        return;
    }
    const bool own = &target == formatting_.get();
    // The record was put right in place for this width (RelayoutEditedCell).
    if (layoutCurrent_ && own && !force && r == nullptr && docWidth == target.DocWidth) {
        layoutCurrent_ = false;
        return;
    }
    TDVTableLayouter l(*this, r);
    // Cells change without telling their table (text added through a cell's
    // own document operations), so a table is laid out on every request.
    // After changes the table reported itself, the cells whose width and
    // items stayed keep their formatting; force lays every cell out.
    l.reuse = layoutReported_ && !force;
    if (own && l.Screen()) {
        layoutReported_ = false;
        layoutCurrent_ = false;
    }
    if (l.R == 0 || l.C == 0) {
        target.Clear();
        target.TableWidth = SatCoord(std::max<int64_t>(0, l.SX(2 * (l.bw + l.bhs))));
        target.TableHeight = SatCoord(std::max<int64_t>(0, l.SY(2 * (l.bw + l.bvs))));
        StoredWidth = 0;
        State &= static_cast<uint16_t>(~kStateLayOutAgain);
        return;
    }
    const int64_t W = l.TableWidth(docWidth);
    State &= static_cast<uint16_t>(~kStateLayOutAgain);
    StoredWidth = SatCoord(W);
    l.Run(W, target);
    if (own && l.Screen()) {
        target.DocWidth = docWidth;
        target.MinWidthWithBest = SatCoord(std::max<int64_t>(0, l.MinWidth(true)));
        ++layoutRound_;
    }
}

void TDVTableItemInfo::LayoutForPrint(int docWidth, const TDVResolutionInfo& r, TDVTableItemFormattingInfo& target) {
    DepthGuard depth;
    TDVTableCellPrinter* cells = target.Cells;
    if (!depth.ok) {
        target.Clear();
        target.CellRects.clear();
        target.TableWidth = target.TableHeight = 0;
        return;
    }
    TDVTableLayouter l(*this, &r);
    if (l.R == 0 || l.C == 0 || cells == nullptr) {
        target.Clear();
        target.CellRects.clear();
        target.TableWidth = SatCoord(std::max<int64_t>(0, l.SX(2 * (l.bw + l.bhs))));
        target.TableHeight = SatCoord(std::max<int64_t>(0, l.SY(2 * (l.bw + l.bvs))));
        return;
    }
    // Every request lays the printing copy out: its record is its own, and
    // the screen layout's stored width stays as it was. The minimal widths
    // measured for this layout's paragraph widths are taken, then let go.
    l.print = cells;
    l.TakePrintMins();
    printMins_.reset();
    l.Run(l.TableWidth(docWidth), target);
}

int TDVTableItemInfo::MinWidth(bool withBest, const TDVResolutionInfo* r) {
    DepthGuard depth;
    if (!depth.ok) return 0;
    const bool screen = r == nullptr || (r->ScreenX == r->DeviceX && r->ScreenY == r->DeviceY);
    // Right after a change put right in place the minimum is what it was.
    if (withBest && screen && layoutCurrent_ && formatting_->MinWidthWithBest >= 0)
        return formatting_->MinWidthWithBest;
    TDVTableLayouter l(*this, r);
    l.reuse = layoutReported_;
    l.TakePrintMins();
    const int w = SatCoord(std::max<int64_t>(0, l.MinWidth(withBest)));
    if (withBest && screen) formatting_->MinWidthWithBest = w;
    l.KeepPrintMins();
    return w;
}

bool TDVTableItemInfo::RelayoutEditedCell(bool& heightChanged) {
    heightChanged = false;
    TDVTableInplaceEdit* editor = inplaceEditor_;
    TCustomDVData* holder = HoldingData();
    TDVStyle* style = holder != nullptr ? holder->GetDVStyle() : nullptr;
    if (editor == nullptr || style == nullptr || layoutReported_ || !LayoutFitsGrid()) return false;
    TDVTableItemFormattingInfo& f = *formatting_;
    const int R = RowCount(), C = ColCount(), row = editor->Row, col = editor->Col;
    if (f.HasRowSpans || f.DocWidth < 0 || static_cast<int>(f.ColMinMax.size()) != C ||
        static_cast<int>(f.ColMinCount.size()) != C || row < 0 || row >= R || col < 0 || col >= C)
        return false;
    TDVTableCellData* cell = rows_->Items(row)->Count() > col ? rows_->Items(row)->GetCell(col) : nullptr;
    if (cell == nullptr || cell != editor->Cell || cell->RowSpan > 1 || cell->ColSpan > 1) return false;
    // The column keeps its widths while its largest minimum stays.
    TDVTableCellData::TLayoutMemo& memo = cell->LayoutMemo;
    int32_t count = f.ColMinCount[static_cast<size_t>(col)];
    int32_t newMin = memo.MinWidth;
    if ((Options & dvtoIgnoreContentWidth) == 0) {
        if (memo.MinWidth < 0) return false;
        newMin = SatCoord(std::max(0, cell->GetMinContentWidth(*style, nullptr, false)));
        const int64_t top = f.ColMinMax[static_cast<size_t>(col)];
        if (newMin != memo.MinWidth) {
            if (newMin > top) return false;
            if (memo.MinWidth == top) {
                if (count <= 1) return false;
                --count;
            } else if (newMin == top) {
                ++count;
            }
        }
    }
    // The row's height; the rows below move by what it changed.
    const bool ignoreHeight = (Options & dvtoIgnoreContentHeight) != 0;
    const int64_t oldHeight = f.RowHeights[row];
    const int64_t newHeight = std::clamp<int64_t>(rows_->Items(row)->GetHeight(ignoreHeight), 0, kDVCoordLimit);
    f.ColMinCount[static_cast<size_t>(col)] = count;
    memo.MinWidth = newMin;
    if (newHeight == oldHeight) return true;
    const int64_t delta = newHeight - oldHeight;
    f.RowHeights.Put(row, SatCoord(newHeight));
    for (int r = row + 1; r < R; ++r) f.RowStarts.Put(r, SatCoord(int64_t{f.RowStarts[r]} + delta));
    f.TableHeight = std::max(0, SatCoord(int64_t{f.TableHeight} + delta));
    for (int r = row; r < R; ++r) {
        TDVTableRow* cells = rows_->Items(r);
        for (int c = 0; c < cells->Count(); ++c) {
            TDVTableCellData* other = cells->GetCell(c);
            if (other == nullptr) continue;
            if (r == row) other->Height = SatCoord(std::max<int64_t>(0, int64_t{other->Height} + delta));
            else other->Top = SatCoord(int64_t{other->Top} + delta);
        }
    }
    heightChanged = true;
    layoutCurrent_ = true;
    return true;
}

bool TDVTableItemInfo::AllColumnsFixed() const {
    TDVTableLayouter l(const_cast<TDVTableItemInfo&>(*this), nullptr);
    return l.AllColumnsFixed();
}

int TDVTableItemInfo::GetMinWidth(const TDVResolutionInfo* r, TCanvas*, TDVDocumentHooks*) {
    return MinWidth(true, r);
}

void TDVTableItemInfo::AdjustToDocWidth(TCanvas& canvas, TDVStyle&, int docWidth, const TDVResolutionInfo*,
                                        TDVDrawLineInfo* printDrawItem, bool force, bool printing, int& descent,
                                        int& height) {
    descent = height = 0;
    if (printing) {
        // The printing copy has its own record; the screen layout stays.
        if (auto* info = dynamic_cast<TDVTablePrintInfo*>(printDrawItem)) info->LayOut(canvas, docWidth);
        return;
    }
    Layout(docWidth, force, nullptr, FormattingInfo());
}

int TDVTableItemInfo::BuildJumps(int, int, int jumpNo) {
    TCustomDVData* h = HoldingData();
    auto* outer = h != nullptr ? dynamic_cast<TCustomDVFormattedData*>(h->GetOutermostData()) : nullptr;
    if (outer == nullptr) return jumpNo;
    DepthGuard depth;
    if (!depth.ok) return jumpNo;
    int count = jumpNo;
    for (int r = 0; r < RowCount(); ++r) {
        TDVTableRow* row = Rows().Items(r);
        for (int c = 0; c < row->Count(); ++c)
            if (TDVTableCellData* cell = row->GetCell(c)) cell->BuildJumpList(count, &outer->Jumps);
    }
    return count;
}

bool TDVTableItemInfo::GetBoolProperty(int code) const {
    if (code == 3 || code == 4 || code == 5 || code == 9 || code == 11) return true;
    return TDVFullLineItemInfo::GetBoolProperty(code);
}

}  // namespace richtext
