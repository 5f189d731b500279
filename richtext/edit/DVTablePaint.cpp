// Table painting: the table's background, rules, border, and each cell's
// background, document and border, in that order. Loops over widths are
// bounded by the rectangle and the clip, so lengths from files cannot make
// them run for ever or paint outside the table.
#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "richtext/edit/DVTable.h"
#include "richtext/view/DocView.h"
#include "richtext/edit/DVTableLengths.h"
#include "richtext/edit/DVTablePrint.h"

namespace richtext {

using platform::TRect;

namespace {

using dvtable::DeviceX;
using dvtable::DeviceY;
using dvtable::kLen;
using dvtable::Len;
using dvtable::Spacing;
int Sat(int64_t v) { return SatCoord(v); }

thread_local int paintDepth = 0;

// The borders of a printed table's cells, gathered by colour and filled
// once for each after a row of cells. Only for cells whose borders cannot
// meet another cell: the order they are drawn in then changes no pixel, but
// a printer's file no longer records a colour for every cell. A border's
// colours keep their order (its second colour is drawn over its first).
class TBorderBatch {
public:
    void Add(TColor color, int order, const std::vector<TRect>& rects) {
        auto group = std::find_if(groups_.begin(), groups_.end(),
                                  [&](const TGroup& g) { return g.color == color && g.order == order; });
        if (group == groups_.end()) group = groups_.insert(groups_.end(), TGroup{color, order, {}});
        group->rects.insert(group->rects.end(), rects.begin(), rects.end());
    }
    // Fills what was gathered; the groups keep their room for the next row.
    void Fill(platform::TCanvas& canvas) {
        for (int order = 0; order < 2; ++order)
            for (TGroup& g : groups_) {
                if (g.order != order || g.rects.empty()) continue;
                canvas.Brush().Style = platform::TBrushStyle::bsSolid;
                canvas.Brush().Color = g.color;
                canvas.FillRects(g.rects);
                g.rects.clear();
            }
    }

private:
    struct TGroup {
        TColor color;
        int order;
        std::vector<TRect> rects;
    };
    std::vector<TGroup> groups_;
};

// The batch the cells of the table being painted add their borders to, if any.
thread_local TBorderBatch* borderBatch = nullptr;

// The rectangles of one colour of a border, filled in one call at the end.
class TBand {
public:
    TBand() { rects_.clear(); }
    TBand(const TBand&) = delete;
    TBand& operator=(const TBand&) = delete;
    // A solid one-pixel line with both end pixels.
    void H(int64_t x1, int64_t x2, int64_t y) {
        if (x2 >= x1) rects_.emplace_back(Sat(x1), Sat(y), Sat(x2 + 1), Sat(y + 1));
    }
    void V(int64_t x, int64_t y1, int64_t y2) {
        if (y2 >= y1) rects_.emplace_back(Sat(x), Sat(y1), Sat(x + 1), Sat(y2 + 1));
    }
    // The pixels l..r, t..b.
    void Box(int64_t l, int64_t t, int64_t r, int64_t b) {
        if (r >= l && b >= t) rects_.emplace_back(Sat(l), Sat(t), Sat(r + 1), Sat(b + 1));
    }
    void Fill(platform::TCanvas& c, TColor color) {
        if (rects_.empty()) return;
        if (borderBatch != nullptr) {
            borderBatch->Add(color, std::min(fills_++, 1), rects_);
            rects_.clear();
            return;
        }
        c.Brush().Style = platform::TBrushStyle::bsSolid;
        c.Brush().Color = color;
        c.FillRects(rects_);
        rects_.clear();
    }

private:
    // One buffer for the thread: a border is drawn without drawing another.
    static thread_local std::vector<TRect> rects_;
    int fills_ = 0;
};
thread_local std::vector<TRect> TBand::rects_;

// Whether a border's lengths lie well inside the coordinates' range, where
// bands and lines saturate alike.
bool Unsaturated(int64_t l, int64_t t, int64_t r, int64_t b) {
    constexpr int64_t kFar = int64_t{1} << 30;
    return l > -kFar && t > -kFar && r < kFar && b < kFar;
}

bool SameRGB(TColor a, TColor b) { return platform::ColorToRGB(a) == platform::ColorToRGB(b); }

// Whether the borders (cbw wide around each cell's rectangle) of the cells
// in rows first..last of a printed layout stay apart: no cell's border
// meets its neighbour's to the right or below, so the order borders are
// drawn in changes no pixel. Spacing alone does not tell: lengths scaled
// to the printer round, and a gap may come out a pixel short.
bool BordersApart(const TDVTableItemFormattingInfo& f, int C, int first, int last, int64_t cbw) {
    auto at = [&](int r, int c) { return f.CoverMap[static_cast<size_t>(int64_t{r} * C + c)]; };
    for (int r = first; r <= last; ++r)
        for (int c = 0; c < C; ++c) {
            const int32_t own = at(r, c);
            if (own < 0) continue;
            const TRect& box = f.CellRects[static_cast<size_t>(own)];
            const int32_t right = c + 1 < C ? at(r, c + 1) : -1;
            if (right >= 0 && right != own && box.Right + 2 * cbw > f.CellRects[static_cast<size_t>(right)].Left)
                return false;
            const int32_t below = r < last ? at(r + 1, c) : -1;
            if (below >= 0 && below != own && box.Bottom + 2 * cbw > f.CellRects[static_cast<size_t>(below)].Top)
                return false;
        }
    return true;
}

// Rows of a vertical line cut to the clip's rows widened by one pixel.
void CutRows(int64_t& y1, int64_t& y2, const TRect& clip) {
    y1 = std::max<int64_t>(y1, int64_t{clip.Top} - 1);
    y2 = std::min<int64_t>(y2, int64_t{clip.Bottom});
}

}  // namespace

int TDVTableItemInfo::GetAlignOffset(int a, int b, int alignment) {
    if (alignment == 1) return Sat((int64_t{b} - a) / 2);
    if (alignment == 2) return Sat(int64_t{b} - a);
    return 0;
}

int TDVTableItemInfo::FindStartIndex(int64_t value, const TDVIntegerList& starts) {
    const int n = starts.Count();
    if (n < 2) return 0;
    int lo = 0, hi = n - 1, found = 0;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        if (starts[mid] < value) {
            found = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return found;
}

void TDVTableItemInfo::DrawVRule(platform::TCanvas& canvas, int x, int top, int bottom, int width, const TRect& clip) {
    if (width <= 0) return;
    int64_t y1 = top, y2 = int64_t{bottom} - 1;
    if (y1 < int64_t{clip.Top} - 1) y1 = int64_t{clip.Top} - 1;
    if (y2 > clip.Bottom) y2 = clip.Bottom;
    const int64_t first = int64_t{x} - width / 2;
    // Only the lines inside the clip's columns.
    const int64_t from = std::max<int64_t>(first, clip.Left), to = std::min<int64_t>(first + width - 1, clip.Right - 1);
    // The rule's lines as one band.
    if (to >= from && y2 >= y1) {
        canvas.Brush().Style = platform::TBrushStyle::bsSolid;
        canvas.Brush().Color = VRuleColor;
        canvas.FillRect(TRect(Sat(from), Sat(y1), Sat(to + 1), Sat(y2 + 1)));
    }
}

void TDVTableItemInfo::DrawHRule(platform::TCanvas& canvas, int y, int left, int right, int width, const TRect& clip) {
    if (width <= 0) return;
    const int64_t first = int64_t{y} - width / 2;
    const int64_t from = std::max<int64_t>(first, clip.Top), to = std::min<int64_t>(first + width - 1, clip.Bottom - 1);
    const int64_t x1 = std::max<int64_t>(left, int64_t{clip.Left} - 1);
    const int64_t x2 = std::min<int64_t>(int64_t{right} - 1, clip.Right);
    if (to >= from && x2 >= x1) {
        canvas.Brush().Style = platform::TBrushStyle::bsSolid;
        canvas.Brush().Color = HRuleColor;
        canvas.FillRect(TRect(Sat(x1), Sat(from), Sat(x2 + 1), Sat(to + 1)));
    }
}

void TDVTableItemInfo::DrawBorder(platform::TCanvas& canvas, int left, int top, int right, int bottom, int width,
                                  TColor lightColor, TColor color, TColor backgroundColor,
                                  TDVTableBorderStyle style, bool showGrid, bool editing, bool printing,
                                  const TRect& clip, const TDVBooleanRect* visibleBorders, int row, int col) {
    if (clip.Left > right || clip.Right < left || clip.Top > bottom || clip.Bottom < top) return;
    if (OnDrawBorder) {
        bool doDefault = true;
        const TDVBooleanRect all(true);
        OnDrawBorder(this, canvas, left, top, right, bottom, width, lightColor, color, backgroundColor, style,
                     printing, visibleBorders != nullptr ? *visibleBorders : all, row, col, doDefault);
        if (!doDefault) return;
    }
    const auto visible = [&](bool TDVBooleanRect::*side) { return visibleBorders == nullptr || visibleBorders->*side; };
    const int64_t w = DeviceY(Len(width), paintRes_);
    // Grid lines in place of hidden borders.
    if (showGrid && !printing && editing) {
        auto& pen = canvas.Pen();
        pen.Width = 1;
        pen.Style = platform::TPenStyle::psDot;
        pen.Color = platform::clBtnFace;
        pen.Mode = platform::TPenMode::pmCopy;
        canvas.Brush().Style = platform::TBrushStyle::bsClear;
        if (w == 0) {
            canvas.Rectangle(left, top, right, bottom);
        } else if (visibleBorders != nullptr && !visibleBorders->IsAllEqual(true)) {
            auto skip = [&](int side) { return row >= 0 && SkipGridSide(row, col, side); };
            if (!visibleBorders->Top && !skip(0)) {
                canvas.MoveTo(left, top);
                canvas.LineTo(right, top);
            }
            if (!visibleBorders->Bottom && !skip(1)) {
                canvas.MoveTo(left, bottom);
                canvas.LineTo(right, bottom);
            }
            int64_t y1 = top, y2 = bottom;
            CutRows(y1, y2, clip);
            if (!visibleBorders->Left && !skip(2)) {
                canvas.MoveTo(left, Sat(y1));
                canvas.LineTo(left, Sat(y2));
            }
            if (!visibleBorders->Right && !skip(3)) {
                canvas.MoveTo(right, Sat(y1));
                canvas.LineTo(right, Sat(y2));
            }
        }
        pen.Style = platform::TPenStyle::psSolid;
    }
    if (w == 0) return;
    const int64_t L = left, T = top, R1 = int64_t{right} - 1, B1 = int64_t{bottom} - 1;
    // Rings past the middle of the rectangle would be reversed lines.
    const int64_t rings = std::min<int64_t>(w, std::max<int64_t>(0, std::min(R1 - L, B1 - T) / 2 + 1));
    // A border wider than a pixel (any border printed at a finer
    // resolution than the screen's) is filled as bands where that covers
    // the same pixels as its lines, each colour in one call.
    TBand band;
    if (style == TDVTableBorderStyle::dvtbColor) {
        if (color == platform::clNone) return;
        if (visibleBorders == nullptr || visibleBorders->IsAllEqual(true)) {
            const int64_t pw = std::min<int64_t>(w, std::max<int64_t>(0, std::min(R1 - L, B1 - T) + 1));
            band.Box(L, T, int64_t{right} - 1, T + pw - 1);
            band.Box(L, B1 - pw + 1, int64_t{right} - 1, int64_t{bottom} - 1);
            band.Box(L, T, L + pw - 1, int64_t{bottom} - 1);
            band.Box(R1 - pw + 1, T, int64_t{right} - 1, int64_t{bottom} - 1);
            band.Fill(canvas, color);
            return;
        }
        const bool overlapping = (Options & dvtoOverlappingCorners) != 0;
        for (int64_t i = 0; i < rings; ++i) {
            const int64_t l = overlapping ? L : L + i, t = overlapping ? T : T + i;
            const int64_t r = overlapping ? R1 : R1 - i, b = overlapping ? B1 : B1 - i;
            int64_t y1 = t, y2 = b;
            CutRows(y1, y2, clip);
            if (visible(&TDVBooleanRect::Left)) band.V(L + i, y1, y2);
            if (visible(&TDVBooleanRect::Right)) band.V(R1 - i, y1, y2);
            if (visible(&TDVBooleanRect::Top)) band.H(l, r, T + i);
            if (visible(&TDVBooleanRect::Bottom)) band.H(l, r, B1 - i);
        }
        band.Fill(canvas, color);
        return;
    }
    TColor topLeft = color, bottomRight = lightColor;
    const TColor highlight = SameRGB(backgroundColor, platform::clBtnHighlight) ? platform::clBtnFace
                                                                                 : platform::clBtnHighlight;
    switch (style) {
    case TDVTableBorderStyle::dvtbRaised: topLeft = highlight; bottomRight = platform::clBtnShadow; break;
    case TDVTableBorderStyle::dvtbLowered: topLeft = platform::clBtnShadow; bottomRight = highlight; break;
    case TDVTableBorderStyle::dvtbRaisedColor: topLeft = lightColor; bottomRight = color; break;
    default: topLeft = color; bottomRight = lightColor; break;
    }
    // Every side shown and no row cut by the clip: the left-and-top colour
    // fills the top band (both upper corners) and the left band below it;
    // the right-and-bottom colour then covers the right side's columns down
    // to the bottom band and the bottom side's rows out to the right edge,
    // which leaves the corners split on their diagonals as the lines do.
    const bool allSides = visibleBorders == nullptr || visibleBorders->IsAllEqual(true);
    if (allSides && rings > 0 && T >= int64_t{clip.Top} - 1 && B1 <= clip.Bottom && Unsaturated(L, T, R1, B1)) {
        band.Box(L, T, R1, T + rings - 1);
        band.Box(L, T + rings, L + rings - 1, B1);
        band.Fill(canvas, topLeft);
        for (int64_t j = 0; j < rings; ++j) band.V(R1 - j, T + j, B1 - rings);
        for (int64_t i = 0; i < rings; ++i) band.H(L + i, R1, B1 - i);
        band.Fill(canvas, bottomRight);
        return;
    }
    for (int64_t i = 0; i < rings; ++i) {
        if (visible(&TDVBooleanRect::Top)) band.H(L + i, R1 - i, T + i);
        int64_t y1 = T + i, y2 = B1 - i;
        CutRows(y1, y2, clip);
        if (visible(&TDVBooleanRect::Left)) band.V(L + i, y1, y2);
    }
    band.Fill(canvas, topLeft);
    for (int64_t i = 0; i < rings; ++i) {
        if (visible(&TDVBooleanRect::Bottom)) band.H(L + i, R1 - i, B1 - i);
        int64_t y1 = T + i, y2 = B1 - i;
        CutRows(y1, y2, clip);
        if (visible(&TDVBooleanRect::Right)) band.V(R1 - i, y1, y2);
    }
    band.Fill(canvas, bottomRight);
}

bool TDVTableItemInfo::SkipGridSide(int row, int col, int side) {
    const TDVTableItemFormattingInfo& f = FormattingInfo();
    const int R = RowCount(), C = ColCount();
    TDVTableCellData* cell = GetCell(row, col);
    if (cell == nullptr) return false;
    const int m = static_cast<int>(std::clamp<int64_t>(cell->RowSpan, 1, int64_t{R} - row));
    const int n = static_cast<int>(std::clamp<int64_t>(cell->ColSpan, 1, int64_t{C} - col));
    auto covering = [&](int r, int c) -> TDVTableCellData* {
        if (r < 0 || c < 0 || r >= R || c >= C) return nullptr;
        const size_t i = static_cast<size_t>(int64_t{r} * C + c);
        if (i >= f.CoverMap.size() || f.CoverMap[i] < 0) return nullptr;
        return GetCell(f.CoverMap[i] / C, f.CoverMap[i] % C);
    };
    const bool outer = BorderWidth >= 1;
    switch (side) {
    case 0:
        if (row == 0) return BorderVSpacing < 0 && outer && VisibleBorders.Top;
        if (auto* o = covering(row - 1, col)) return CellVSpacing < 0 && o->VisibleBorders.Bottom;
        return false;
    case 1:
        if (row + m - 1 == R - 1) return BorderVSpacing < 0 && outer && VisibleBorders.Bottom;
        if (auto* o = covering(row + m, col)) return CellVSpacing < 0 && o->VisibleBorders.Top;
        return false;
    case 2:
        if (col == 0) return BorderHSpacing < 0 && outer && VisibleBorders.Left;
        if (auto* o = covering(row, col - 1)) return CellHSpacing < 0 && o->VisibleBorders.Right;
        return false;
    default:
        if (col + n - 1 == C - 1) return BorderHSpacing < 0 && outer && VisibleBorders.Right;
        if (auto* o = covering(row, col + n)) return CellHSpacing < 0 && o->VisibleBorders.Left;
        return false;
    }
}

void TDVTableItemInfo::PaintTableBackground(platform::TCanvas& canvas, const TRect& r) {
    if (background_ != nullptr && background_->HasImage()) {
        background_->DrawItemBackground(canvas, r, canvas.ClipRect(), false, Color, TDVResolutionInfo{});
    } else if (Color != platform::clNone) {
        canvas.Brush().Style = platform::TBrushStyle::bsSolid;
        canvas.Brush().Color = Color;
        canvas.FillRect(r);
    }
}

// What painting one cell needs of the table's painting.
struct TDVTableItemInfo::TCellPaint {
    platform::TCanvas& canvas;
    const TDVTableItemFormattingInfo& f;
    TRect area;
    int64_t X, Y;
    int C;
    int64_t cbw;
    bool showGrid, editing, printed;
    int selTop, selLeft, selRows, selCols;
    TColor selColor;
    // The document's selection covers the whole table: every cell is drawn
    // selected, its text too.
    bool wholeSelected;
};

void TDVTableItemInfo::PaintTo(platform::TCanvas& canvas, int x, int y, const TRect& clip,
                               const TDVTableItemFormattingInfo& f, int firstRow, int lastRow, bool selected) {
    if (++paintDepth > kDVTableMaxNesting) {
        --paintDepth;
        return;
    }
    struct Leave {
        ~Leave() { --paintDepth; }
    } leave;
    // The borders of this table's cells may be gathered (below); anything
    // else this table draws, its own border included, is drawn in its turn,
    // also when the table stands in a cell of a table gathering its own.
    TBorderBatch batch;
    struct UseBatch {
        TBorderBatch* saved = borderBatch;
        UseBatch() { borderBatch = nullptr; }
        ~UseBatch() { borderBatch = saved; }
    } useBatch;
    const int R = RowCount(), C = ColCount();
    const int64_t X = x, Y = y;
    const int64_t right = X + std::max(0, f.TableWidth), bottom = Y + std::max(0, f.TableHeight);
    const TRect tableRect(x, y, Sat(right), Sat(bottom));
    // Nothing of the table may land outside its rectangle.
    const TRect saved = canvas.ClipRect();
    const bool hadClip = canvas.HasClip();
    TRect area(std::max(clip.Left, tableRect.Left), std::max(clip.Top, tableRect.Top),
               std::min(clip.Right, tableRect.Right), std::min(clip.Bottom, tableRect.Bottom));
    if (hadClip)
        area = TRect(std::max(area.Left, saved.Left), std::max(area.Top, saved.Top), std::min(area.Right, saved.Right),
                     std::min(area.Bottom, saved.Bottom));
    if (area.Right <= area.Left || area.Bottom <= area.Top) return;
    canvas.SetClipRect(area);
    struct RestoreClip {
        platform::TCanvas& c;
        TRect r;
        bool had;
        ~RestoreClip() {
            if (had) c.SetClipRect(r);
            else c.ResetClip();
        }
    } restore{canvas, saved, hadClip};
    DrawX = x;
    DrawY = y;
    // A printed slice is laid out at the printer's resolution: the table's
    // own lengths are scaled to it as well, so that borders cover the room
    // the layout gave them.
    const bool printed = R > 0 && C > 0 && f.CellRects.size() == static_cast<size_t>(R) * C;
    const TDVResolutionInfo* res = printed && f.Cells != nullptr ? f.Cells->Resolution() : nullptr;
    struct RestoreRes {
        const TDVResolutionInfo*& r;
        const TDVResolutionInfo* saved;
        ~RestoreRes() { r = saved; }
    } restoreRes{paintRes_, paintRes_};
    paintRes_ = res;

    const int64_t bw = DeviceY(Len(BorderWidth), res), bhs = DeviceX(Spacing(BorderHSpacing), res);
    const int64_t bvs = DeviceY(Spacing(BorderVSpacing), res);
    const int64_t chs = DeviceX(Spacing(CellHSpacing), res), cvs = DeviceY(Spacing(CellVSpacing), res);
    const int64_t cbw = DeviceY(Len(CellBorderWidth), res);
    const bool showGrid = (Options & dvtoHideGridLines) == 0;
    const bool editing = (State & kStateInEditor) != 0;
    TCustomDVData* holder = HoldingData();
    const TColor docColor = holder != nullptr ? holder->GetColor() : platform::clNone;

    // 2. Background.
    PaintTableBackground(canvas, tableRect);
    // 3. Vertical rules.
    const int64_t vw = DeviceX(Len(VRuleWidth), res), hw = DeviceY(Len(HRuleWidth), res);
    const bool vRules = vw != 0 && VRuleColor != platform::clNone;
    const bool hRules = hw != 0 && HRuleColor != platform::clNone;
    if (vRules && C > 0 && f.ColStarts.Count() == C) {
        const int64_t h = (chs + 2 * cbw + 1) / 2;
        const int64_t e = hRules && HOutermostRule ? bw + bhs / 2 : 0;
        const int top = Sat(Y + e), bot = Sat(bottom - e);
        const int first = FindStartIndex(int64_t{area.Left} - X - (bw + chs + bhs), f.ColStarts);
        if (VOutermostRule && first == 0) DrawVRule(canvas, Sat(X + bw + bhs / 2), top, bot, Sat(vw), area);
        for (int c = first; c <= C - 2; ++c) {
            const int64_t pos = X + f.ColStarts[c + 1] - h;
            if (pos - vw > area.Right) break;
            DrawVRule(canvas, Sat(pos), top, bot, Sat(vw), area);
        }
        if (VOutermostRule)
            DrawVRule(canvas, Sat(right - (bw + bhs / 2) - 1 + (vw % 2 == 0 ? 1 : 0)), top, bot, Sat(vw), area);
    }
    // 4. Horizontal rules.
    if (hRules && R > 0 && f.RowStarts.Count() == R) {
        const int64_t h = (cvs + 2 * cbw + 1) / 2;
        const int64_t e = vRules && VOutermostRule ? bw + bhs / 2 : 0;
        const int l = Sat(X + e), r = Sat(right - e);
        const int first = FindStartIndex(int64_t{area.Top} - Y - bw, f.RowStarts);
        if (HOutermostRule && first <= 1) DrawHRule(canvas, Sat(Y + bw + bvs / 2), l, r, Sat(hw), area);
        for (int row = first; row <= R - 2; ++row) {
            const int64_t pos = Y + f.RowStarts[row + 1] - h;
            if (pos - hw > area.Bottom) break;
            DrawHRule(canvas, Sat(pos), l, r, Sat(hw), area);
        }
        if (HOutermostRule)
            DrawHRule(canvas, Sat(bottom - (bw + bvs / 2) - 1 + (hw % 2 == 0 ? 1 : 0)), l, r, Sat(hw), area);
    }
    // 5. The table border.
    DrawBorder(canvas, x, y, Sat(right), Sat(bottom), BorderWidth, BorderLightColor, BorderColor, docColor,
               BorderStyle, showGrid, editing, printed, area, &VisibleBorders, -1, -1);
    // 6. The cells.
    if (R == 0 || C == 0 || f.RowStarts.Count() != R || f.CoverMap.size() != static_cast<size_t>(R) * C) return;
    if (lastRow < 0 || lastRow >= R) lastRow = R - 1;
    firstRow = std::max(firstRow, FindStartIndex(int64_t{area.Top} - Y, f.RowStarts));
    // A range past the grid paints no cells.
    if (firstRow > lastRow) return;
    // Selected cells are filled with the selection colour (the inactive one
    // while the view around has not the focus). A table inside the
    // document's selection has all its cells selected.
    int selTop = 0, selLeft = 0, selRows = 0, selCols = 0;
    const bool wholeSelected = selected && !printed;
    if (wholeSelected) {
        selRows = R;
        selCols = C;
    }
    const bool selection = wholeSelected || (!printed && GetNormalizedSelectionBounds(selTop, selLeft, selRows, selCols));
    TColor selColor = platform::clNone;
    if (selection)
        if (TDVStyle* style = HoldingData() != nullptr ? HoldingData()->GetDVStyle() : nullptr) {
            auto* view = dynamic_cast<TDocViewDVData*>(HoldingData()->GetOutermostData());
            const bool focused = view != nullptr && view->Control() != nullptr && view->Control()->HasFocusInChain();
            selColor = focused ? style->SelColor : style->InactiveSelColor;
        }
    const TCellPaint p{canvas, f, area, X, Y, C, cbw, showGrid, editing, printed,
                       selTop, selLeft, selRows, selCols, selColor, wholeSelected};
    // A printed table whose cells' borders all stay apart has them filled
    // after each row of cells, a colour at a time. A nested table's cells
    // gather their own.
    bool batched = printed && !OnDrawBorder;
    if (batched) {
        int lastPainted = firstRow;
        while (lastPainted < lastRow && Y + f.RowStarts[lastPainted + 1] - cbw <= area.Bottom) ++lastPainted;
        batched = BordersApart(f, C, firstRow, lastPainted, cbw);
    }
    if (batched) borderBatch = &batch;
    // Cells reaching into the first painted row from above, each once.
    if (firstRow > 0) {
        std::unordered_set<int32_t> painted;
        for (int c = 0; c < C; ++c) {
            const int32_t own = f.CoverMap[static_cast<size_t>(int64_t{firstRow} * C + c)];
            if (own < 0 || own / C >= firstRow || !painted.insert(own).second) continue;
            TDVTableRow* rowObj = Rows().Items(own / C);
            if (own % C >= rowObj->Count()) continue;
            if (TDVTableCellData* cell = rowObj->GetCell(own % C)) PaintCell(p, own / C, own % C, cell);
        }
    }
    for (int row = firstRow; row <= lastRow; ++row) {
        if (Y + f.RowStarts[row] - cbw > area.Bottom) break;
        TDVTableRow* rowObj = Rows().Items(row);
        for (int c = 0; c < C && c < rowObj->Count(); ++c)
            if (TDVTableCellData* cell = rowObj->GetCell(c)) PaintCell(p, row, c, cell);
        if (batched) batch.Fill(canvas);
    }
    if (batched) batch.Fill(canvas);
}

// One cell: a. its background (and the selection's fill), b. its content,
// inside the cell, c. its border.
void TDVTableItemInfo::PaintCell(const TCellPaint& p, int row, int col, TDVTableCellData* cell) {
    platform::TCanvas& canvas = p.canvas;
    const TDVTableItemFormattingInfo& f = p.f;
    const TRect& area = p.area;
    const int64_t X = p.X, Y = p.Y, cbw = p.cbw;
    const int C = p.C;
    const bool printed = p.printed;
    const TColor selColor = p.selColor;
    const int selTop = p.selTop, selLeft = p.selLeft, selRows = p.selRows, selCols = p.selCols;
    const bool showGrid = p.showGrid, editing = p.editing;
    int64_t cl = X + cell->Left, ct = Y + cell->Top;
    int64_t cr = cl + cell->Width, cb = ct + cell->Height;
    if (printed) {
        const TRect& box = f.CellRects[static_cast<size_t>(int64_t{row} * C + col)];
        cl = X + box.Left;
        ct = Y + box.Top;
        cr = X + box.Right;
        cb = Y + box.Bottom;
    }
    // a. background
    if (cell->Color != platform::clNone || cell->HasBackgroundObject()) {
        TRect r(Sat(cl), Sat(ct), Sat(cr), Sat(cb));
        if (Options & dvtoCellBelowBorders)
            r = TRect(Sat(cl - cbw), Sat(ct - cbw), Sat(cr + cbw), Sat(cb + cbw));
        if (TDVBackground* b = cell->GetBackground(); b != nullptr && b->HasImage()) {
            b->DrawItemBackground(canvas, r, area, false, cell->Color, TDVResolutionInfo{});
        } else if (cell->Color != platform::clNone) {
            canvas.Brush().Style = platform::TBrushStyle::bsSolid;
            canvas.Brush().Color = cell->Color;
            canvas.FillRect(r);
        }
    }
    // A merged cell reaching into the selection is drawn selected whole.
    if (selColor != platform::clNone && row < int64_t{selTop} + selRows &&
        int64_t{row} + std::max(1, cell->RowSpan) > selTop && col < int64_t{selLeft} + selCols &&
        int64_t{col} + std::max(1, cell->ColSpan) > selLeft) {
        canvas.Brush().Style = platform::TBrushStyle::bsSolid;
        canvas.Brush().Color = selColor;
        canvas.FillRect(TRect(Sat(cl), Sat(ct), Sat(cr), Sat(cb)));
    }
    // b. content, inside the cell
    const TRect cellClip(std::max<int>(area.Left, Sat(cl)), std::max<int>(area.Top, Sat(ct)),
                         std::min<int>(area.Right, Sat(cr)), std::min<int>(area.Bottom, Sat(cb)));
    if (cellClip.Right > cellClip.Left && cellClip.Bottom > cellClip.Top) {
        canvas.SetClipRect(cellClip);
        if (printed) {
            if (f.Cells != nullptr)
                f.Cells->DrawCell(canvas, row, col, Sat(cl), Sat(ct), cellClip);
        } else {
            // A cell of a selected table is a document selected as a whole
            // while it is drawn.
            const bool wasWhole = cell->HasState(TCustomDVFormattedData::kSelectedAsWhole);
            if (p.wholeSelected) cell->SetState(TCustomDVFormattedData::kSelectedAsWhole);
            struct Restore {
                TDVTableCellData* c;
                bool was;
                ~Restore() {
                    if (!was) c->ClearState(TCustomDVFormattedData::kSelectedAsWhole);
                }
            } restoreWhole{cell, wasWhole};
            cell->PaintDrawLines(canvas, TRect(0, 0, cellClip.Right, cellClip.Bottom), 0, 0, false, false, false,
                                 false);
        }
        canvas.SetClipRect(area);
    }
    // c. border
    DrawBorder(canvas, Sat(cl - cbw), Sat(ct - cbw), Sat(cr + cbw), Sat(cb + cbw), CellBorderWidth,
               cell->BorderLightColor != platform::clNone ? cell->BorderLightColor : CellBorderLightColor,
               cell->BorderColor != platform::clNone ? cell->BorderColor : CellBorderColor, Color,
               CellBorderStyle, showGrid, editing, printed, area, &cell->VisibleBorders, row, col);
}

void TDVTableItemInfo::PaintFullWidth(int left, int, int top, TCanvas& canvas, uint32_t state, TDVStyle&,
                                      const TRect& clip, const TDVDrawLineInfo* drawItem) {
    int64_t x = left;
    if (drawItem != nullptr) {
        auto* h = dynamic_cast<TCustomDVFormattedData*>(HoldingData());
        x += int64_t{drawItem->Left} - (h != nullptr ? h->GetLeftMargin() : 0);
        // A printed document draws the printing copy.
        if (auto* info = dynamic_cast<const TDVTablePrintInfo*>(drawItem)) {
            const_cast<TDVTablePrintInfo*>(info)->DrawSlice(canvas, info->PrintPart, Sat(x), top, clip);
            return;
        }
    }
    PaintTo(canvas, Sat(x), top, clip, FormattingInfo(), 0, -1, (state & dvidsSelected) != 0);
}

}  // namespace richtext
