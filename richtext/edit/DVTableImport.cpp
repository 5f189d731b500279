#include "richtext/edit/DVTableImport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "richtext/edit/DVTable.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVItem.h"
#include "richtext/model/DVRTFReaderProps.h"

namespace richtext {

namespace {

int RoundPx(double v) {
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(std::lround(v), -32767L, 32767L));
}

}  // namespace

TDVRTFBorderLook RTFBorderLook(int kind, int widthTwips, double pixelsPerTwip, bool mirrored) {
    using S = TDVBorderStyle;
    const double v = std::clamp<double>(widthTwips, 0, 32767) * pixelsPerTwip;
    const int w = RoundPx(v);
    TDVRTFBorderLook r;
    auto thick = [&](bool insideWhenMirrored) {
        r.Style = (mirrored == insideWhenMirrored) ? S::dvbThickInside : S::dvbThickOutside;
    };
    switch (kind) {
    case 0: return r;
    case 2: r = {S::dvbSingle, RoundPx(2 * v), 0}; break;
    case 7: r = {S::dvbSingle, 1, 0}; break;
    case 4:
    case 22: r = {S::dvbDouble, w, 2 * w - 1}; break;
    case 11: r = {S::dvbTriple, w, 2 * w - 1}; break;
    case 14: r.Style = S::dvbTriple; r.Width = RoundPx(v / 3); r.Spacing = 2 * r.Width - 1; break;
    case 17: r.Style = S::dvbTriple; r.Width = RoundPx(v / 2); r.Spacing = 3 * r.Width - 1; break;
    case 20: r = {S::dvbTriple, 1, w}; break;
    case 12: thick(true); r.Width = RoundPx(v / 2); r.Spacing = r.Width + (r.Width + 1) / 2; break;
    case 13: thick(false); r.Width = RoundPx(3 * v / 8) + 1; r.Spacing = r.Width + (r.Width + 1) / 2; break;
    case 15: thick(true); r.Width = RoundPx(v / 2); r.Spacing = 2 * r.Width + (r.Width + 1) / 2; break;
    case 16: thick(false); r.Width = RoundPx(v / 2); r.Spacing = 2 * r.Width + (r.Width + 1) / 2; break;
    case 18: thick(true); r.Width = 1; r.Spacing = w + 1; break;
    case 19: thick(false); r.Width = 1; r.Spacing = w + 1; break;
    default: r = {S::dvbSingle, w, 0}; break;
    }
    return r;
}

namespace {

bool HasBorder(const TDVRTFBorderSide& s) { return s.BorderType != 0; }

TColor BorderColorOf(const TDVRTFBorderSide& s) {
    if (s.Color == kRTFNoColor) return platform::clNone;
    if (s.Color == kRTFDefaultColor) return platform::clWindowText;
    return s.Color;
}

// Whether a cell document holds nothing but (at most) one empty text item.
bool IsBlank(TCustomDVData* d) {
    const int n = d->ItemListCount();
    if (n == 0) return true;
    if (n > 1) return false;
    return d->GetItem(0)->StyleNo >= 0 && d->Items()[0].Text.empty();
}

// Whether d holds an item other than text.
bool HoldsObjects(TCustomDVData* d) {
    for (int i = 0; i < d->ItemListCount(); ++i)
        if (d->GetItem(i)->StyleNo < 0 && d->GetItem(i)->StyleNo != dvsListMarker) return true;
    return false;
}

// One table under construction.
struct TTableSubDataInfo {
    TCustomDVData* SavedTarget = nullptr;
    std::unique_ptr<TDVTableItemInfo> Table;
    std::vector<int64_t> Edges;  // column edges in twips, ascending
    std::unique_ptr<TDVTableItemInfo> Work;  // one row: the cells of the row being read
    int Column = 0;
    bool RowEnded = false, LastRow = false;
    bool CellGaveWidth = false;
    bool PixelWidths = false;     // a row gave the table's width in pixels
    bool PageBreakAfter = false;  // a page break met in a cell: it goes after the table
    int32_t FillerTextStyle = 0, FillerParaStyle = 0;
    // Cells that continue the vertical merge of the cell above them. They
    // are merged when the table is finished, one rectangle per merged cell:
    // merging row by row would check ever taller rectangles.
    std::unordered_set<const TDVTableCellData*> VCont;
    bool EqualBorderColors = true;
    int64_t PadHSum = 0, PadVSum = 0, PadCount = 0;
    int64_t VSpacingSum = 0, HSpacingSum = 0, OuterVSpacing = 0, PrevBottom = 0;
    bool RowsGiveVSpacing = false, RowsGiveHSpacing = false;
    int64_t TableBorderSum = 0, TableBorderCount = 0, CellBorderSum = 0, CellBorderCount = 0;
    int64_t PreferredWidth = 0;

    TDVTableCellData* WorkCell(int col) const { return Work->Rows().GetItem(0)->GetCell(col); }
};

class TableBuilder final : public TDVRTFTableBuilder {
public:
    void TableEvent(TDVRTFReaderProperties& props, TDVRTFTableEventKind kind, bool& processed) override;
    bool OwnsTarget(const TCustomDVData* data) const override {
        // Items only ever go into the current working cell of an open table.
        for (const auto& rec : stack_)
            if (rec->WorkCell(rec->Column) == data) return true;
        return false;
    }
    void ItemInserted(TCustomDVData*, int) override {}
    bool UnpackingTable() const override { return unpacking_; }
    void Finish(TDVRTFReaderProperties& props) override {
        flattened_ = 0;
        while (!stack_.empty()) EndTable(props, true);
    }

private:
    void StartTable(TDVRTFReaderProperties& props);
    bool EndTable(TDVRTFReaderProperties& props, bool forced);
    void CellEnd(TDVRTFReaderProperties& props);
    // Builds a row from the first cellCount working cells; the working
    // cells up to workCount join its last cell.
    void RowEnd(TDVRTFReaderProperties& props, int cellCount, int workCount);
    // The steps of RowEnd. A cell the row made: its column, its properties
    // index in the row's and whether it continues a horizontal merge.
    struct MadeCell {
        int col;
        size_t props;          // index into the row's cell properties (or none)
        bool hContinues;       // joins the cell before it
    };
    // The right edges the row gives its cells (cellCount may shrink, left
    // may move to the table's left edge).
    std::vector<int64_t> RowRightEdges(TTableSubDataInfo& rec, const TDVRTFRowProperties& rp, int& cellCount,
                                       int64_t& left);
    std::vector<MadeCell> PlaceRowCells(TTableSubDataInfo& rec, TDVTableRow* row, const TDVRTFRowProperties& rp,
                                        const std::vector<int>& rightIdx, int cellCount, int workCount,
                                        int startIdx, int colCount);
    std::vector<MadeCell> MergeRowCellsHorizontally(TTableSubDataInfo& rec, int r, TDVTableRow* row,
                                                    const std::vector<MadeCell>& made);
    // Vertical merges noted, then the properties of the cells no merge covers.
    void ApplyRowCells(TTableSubDataInfo& rec, int r, TDVTableRow* row, const std::vector<MadeCell>& mains,
                       const TDVRTFRowProperties& rp);
    // The row's properties added to the table's sums.
    void SumRowProperties(TTableSubDataInfo& rec, const TDVRTFRowProperties& rp, int r);
    void InsertFinished(TDVRTFReaderProperties& props, TTableSubDataInfo& rec);
    void Restart(TTableSubDataInfo& rec, TDVRTFReaderProperties& props);
    void Target(TDVRTFReaderProperties& props, TTableSubDataInfo& rec, bool clear);
    // The column index of edge x (inserting it, splitting or adding a
    // column as needed); with simulate, only the edge list changes.
    int EdgeIndex(TTableSubDataInfo& rec, std::vector<int64_t>& edges, int64_t x, bool simulate);
    void InsertColumn(TTableSubDataInfo& rec, int at, bool split);
    std::unique_ptr<TDVTableCellData> Filler(const TTableSubDataInfo& rec, TDVTableRow* row) const;
    // The vertical merges noted while reading, through the rows' merge.
    void MergeVertically(TTableSubDataInfo& rec);
    void ApplyCell(TTableSubDataInfo& rec, TDVTableCellData& cell, const TDVRTFCellProperties& cp,
                   const TDVRTFRowProperties& rp, int64_t leftEdge, int64_t rightEdge);
    void FinishProperties(TTableSubDataInfo& rec, TDVRTFReaderProperties& props);

    std::vector<std::unique_ptr<TTableSubDataInfo>> stack_;
    int flattened_ = 0;  // tables too deep to be built, still open
    bool unpacking_ = false;
    double ppt_ = GetScreenPixelsPerInchY() / 1440.0;
};

void TableBuilder::Target(TDVRTFReaderProperties& props, TTableSubDataInfo& rec, bool clear) {
    TDVTableCellData* cell = rec.WorkCell(rec.Column);
    if (clear) cell->Clear();
    props.SetTarget(cell);
}

void TableBuilder::StartTable(TDVRTFReaderProperties& props) {
    auto rec = std::make_unique<TTableSubDataInfo>();
    rec->SavedTarget = props.Target();
    rec->Table = TDVTableItemInfo::CreateWithSize(0, 0, props.MainData());
    TDVTableItemInfo& t = *rec->Table;
    t.Color = platform::clNone;
    t.BorderStyle = TDVTableBorderStyle::dvtbRaisedColor;
    t.CellBorderStyle = TDVTableBorderStyle::dvtbLoweredColor;
    t.CellBorderColor = t.BorderColor = t.BorderLightColor = t.CellBorderLightColor = platform::clWindowText;
    // A page break waiting before the table breaks before it.
    if (props.TakePageBreak(props.Target())) t.SetPageBreakBefore(true);
    rec->FillerTextStyle = props.TextStyleMode == dvrsUseSpecified ? props.TextStyleNo() : 0;
    rec->FillerParaStyle = props.GetTableParaStyleNo();
    rec->Work = TDVTableItemInfo::CreateWithSize(1, 1, props.MainData());
    stack_.push_back(std::move(rec));
    Target(props, *stack_.back(), true);
}

void TableBuilder::Restart(TTableSubDataInfo& rec, TDVRTFReaderProperties& props) {
    // The finished part goes in before the rest, which starts a new table.
    TCustomDVData* keep = props.Target();
    InsertFinished(props, rec);
    props.SetTarget(keep);
    auto fresh = TDVTableItemInfo::CreateWithSize(0, 0, props.MainData());
    TDVTableItemInfo& t = *fresh;
    t.Color = platform::clNone;
    t.BorderStyle = TDVTableBorderStyle::dvtbRaisedColor;
    t.CellBorderStyle = TDVTableBorderStyle::dvtbLoweredColor;
    t.CellBorderColor = t.BorderColor = t.BorderLightColor = t.CellBorderLightColor = platform::clWindowText;
    rec.Table = std::move(fresh);
    rec.Edges.clear();
    rec.CellGaveWidth = false;
    rec.PixelWidths = false;
    rec.VCont.clear();
    rec.EqualBorderColors = true;
    rec.PadHSum = rec.PadVSum = rec.PadCount = 0;
    rec.VSpacingSum = rec.HSpacingSum = rec.OuterVSpacing = rec.PrevBottom = 0;
    rec.RowsGiveVSpacing = rec.RowsGiveHSpacing = false;
    rec.TableBorderSum = rec.TableBorderCount = rec.CellBorderSum = rec.CellBorderCount = 0;
    rec.PreferredWidth = 0;
}

std::unique_ptr<TDVTableCellData> TableBuilder::Filler(const TTableSubDataInfo& rec, TDVTableRow* row) const {
    auto cell = std::make_unique<TDVTableCellData>(row);
    cell->VisibleBorders.SetAll(false);
    cell->Clear();
    cell->AddTextItemRaw("", rec.FillerTextStyle, TDVTag{}, rec.FillerParaStyle);
    return cell;
}

void TableBuilder::InsertColumn(TTableSubDataInfo& rec, int at, bool split) {
    TDVTableRows& rows = rec.Table->Rows();
    const int rowCount = rows.Count();
    if (rowCount == 0) return;
    if (!split) {
        // A new column over all earlier rows: one blank filler spanning them.
        for (int r = 0; r < rowCount; ++r) rows.GetItem(r)->InsertEmpty(at);
        TDVTableRow* row0 = rows.GetItem(0);
        row0->PutCell(at, Filler(rec, row0));
        row0->GetCell(at)->RowSpan = rowCount;
        return;
    }
    // Column at is split: the new slot at comes before it, and every cell
    // covering the old column grows over the new one, keeping its extent.
    // The covering cells are found before the grid changes.
    // In its own row a cell covering the column is the first one met going
    // left from it (cells of a row never overlap); cells reaching the slot
    // from above grow in their own row.
    std::vector<TDVTableCellData*> grow;
    for (int r = 0; r < rowCount; ++r) {
        const TDVTableRow* row = rows.GetItem(r);
        for (int c = at; c >= 0; --c) {
            TDVTableCellData* cell = row->GetCell(c);
            if (cell == nullptr) continue;
            if (int64_t{c} + cell->ColSpan > at) grow.push_back(cell);
            break;
        }
    }
    for (int r = 0; r < rowCount; ++r) {
        TDVTableRow* row = rows.GetItem(r);
        row->InsertEmpty(at);
        // A cell that began at the split column moves into the new slot.
        if (row->GetCell(at + 1) != nullptr) row->PutCell(at, row->TakeCell(at + 1));
    }
    for (TDVTableCellData* cell : grow) cell->ColSpan += 1;
}

int TableBuilder::EdgeIndex(TTableSubDataInfo& rec, std::vector<int64_t>& edges, int64_t x, bool simulate) {
    auto it = std::lower_bound(edges.begin(), edges.end(), x);
    int i = static_cast<int>(it - edges.begin());
    if (it != edges.end() && *it <= x + 1) return i;
    if (static_cast<int>(edges.size()) > kRTFImportMaxColumns) {
        // Past the cap: the nearest known edge.
        if (i >= static_cast<int>(edges.size())) return i - 1;
        if (i > 0 && x - edges[static_cast<size_t>(i - 1)] < edges[static_cast<size_t>(i)] - x) return i - 1;
        return i;
    }
    const int before = static_cast<int>(edges.size());
    edges.insert(edges.begin() + i, x);
    if (simulate || before == 0) return i;
    if (i == 0) InsertColumn(rec, 0, false);
    else if (i == before) InsertColumn(rec, before - 1, false);
    else InsertColumn(rec, i - 1, true);
    return i;
}

void TableBuilder::ApplyCell(TTableSubDataInfo& rec, TDVTableCellData& cell, const TDVRTFCellProperties& cp,
                             const TDVRTFRowProperties& rp, int64_t leftEdge, int64_t rightEdge) {
    cell.Color = cp.Color == kRTFNoColor || cp.Color == kRTFDefaultColor ? platform::clNone : cp.Color;
    if (rp.DVExtra && cp.BestHeight > 0) cell.BestHeight = std::min(cp.BestHeight, int(kDVTableMaxLength));
    else if (rp.Height > 0) cell.BestHeight = std::clamp(RoundPx(rp.Height * ppt_), 0, int(kDVTableMaxLength));
    else if (rp.Height < 0) cell.BestHeight = std::clamp(RoundPx(-int64_t{rp.Height} * ppt_), 0, int(kDVTableMaxLength));
    const auto& b = cp.Border;  // left, top, right, bottom
    for (const auto& side : b)
        if (HasBorder(side)) {
            rec.CellBorderSum += std::clamp(side.Width, 0, 32767);
            ++rec.CellBorderCount;
        }
    cell.VisibleBorders.SetValues(HasBorder(b[0]), HasBorder(b[1]), HasBorder(b[2]), HasBorder(b[3]));
    cell.BorderLightColor = HasBorder(b[0]) ? BorderColorOf(b[0]) : HasBorder(b[1]) ? BorderColorOf(b[1]) : platform::clNone;
    cell.BorderColor = HasBorder(b[2]) ? BorderColorOf(b[2]) : HasBorder(b[3]) ? BorderColorOf(b[3]) : platform::clNone;
    if (cell.BorderLightColor != platform::clNone && cell.BorderColor != platform::clNone &&
        cell.BorderLightColor != cell.BorderColor)
        rec.EqualBorderColors = false;
    if (cp.BestWidth != 0) rec.CellGaveWidth = true;
    if (cp.PixelWidth) {
        // Our own width word: pixels, or a negative percentage.
        cell.BestWidth = static_cast<TDVHTMLLength>(std::clamp(cp.BestWidth, -1000, int(kDVTableMaxLength)));
    } else if (rec.CellGaveWidth) {
        if (cp.BestWidth < 1) {
            // A percentage in fiftieths: 1..1000 %.
            const int64_t pct = std::clamp<int64_t>(-int64_t{cp.BestWidth} / 50, 1, 1000);
            cell.BestWidth = static_cast<TDVHTMLLength>(-pct);
        } else {
            cell.BestWidth = std::clamp(RoundPx(cp.BestWidth * ppt_), 0, int(kDVTableMaxLength));
        }
    } else {
        cell.BestWidth = std::clamp(RoundPx(static_cast<double>(rightEdge - leftEdge) * ppt_), 0, int(kDVTableMaxLength));
    }
    cell.VAlign = cp.VAlign == 1   ? TDVCellVAlign::dvcBottom
                  : cp.VAlign == 2 ? TDVCellVAlign::dvcMiddle
                                   : TDVCellVAlign::dvcTop;
}

void TableBuilder::RowEnd(TDVRTFReaderProperties& props, int cellCount, int workCount) {
    TTableSubDataInfo& rec = *stack_.back();
    TDVRTFRowProperties rp;
    if (const auto* shared = props.Reader()->RTFState.RowProps.get()) rp = *shared;
    if (!rp.Finalized) rp.Finalize();
    const TDVTableRow* workRow = rec.Work->Rows().GetItem(0);
    cellCount = std::clamp(cellCount, 1, workRow->Count());
    int64_t left = rp.Left;
    const std::vector<int64_t> rights = RowRightEdges(rec, rp, cellCount, left);
    // Would this row pass the bound on cells? Then the table ends before it.
    if (rec.Table->RowCount() > 0) {
        std::vector<int64_t> sim = rec.Edges;
        EdgeIndex(rec, sim, left, true);
        for (int64_t x : rights) EdgeIndex(rec, sim, x, true);
        const int64_t cols = std::max<int64_t>(1, static_cast<int64_t>(sim.size()) - 1);
        const int64_t rows = rec.Table->RowCount() + 1;
        if (rows > kDVTableMaxRows || rows * cols > kDVTableMaxCells) Restart(rec, props);
    }
    // All edges go in first; then each is looked up, so that an edge put in
    // after another does not shift the column found for it.
    EdgeIndex(rec, rec.Edges, left, false);
    for (int64_t x : rights) EdgeIndex(rec, rec.Edges, x, false);
    if (rec.Edges.size() < 2) rec.Edges.push_back(rec.Edges.back() + 2);
    const int startIdx = EdgeIndex(rec, rec.Edges, left, false);
    std::vector<int> rightIdx;
    for (int64_t x : rights) rightIdx.push_back(EdgeIndex(rec, rec.Edges, x, false));
    const int colCount = std::max(1, static_cast<int>(rec.Edges.size()) - 1);
    TDVTableRows& rows = rec.Table->Rows();
    while (rows.Count() > 0 && rows.GetItem(0)->Count() < colCount) InsertColumn(rec, rows.GetItem(0)->Count(), false);
    const int r = rows.Count();
    // The row starts with empty slots: cells are made only where one goes.
    TDVTableRow* row = rows.AddRow(0);
    for (int c = 0; c < colCount; ++c) row->InsertEmpty(c);
    const std::vector<MadeCell> made =
        PlaceRowCells(rec, row, rp, rightIdx, cellCount, workCount, startIdx, colCount);
    const std::vector<MadeCell> mains = MergeRowCellsHorizontally(rec, r, row, made);
    ApplyRowCells(rec, r, row, mains, rp);
    SumRowProperties(rec, rp, r);
    rec.Table->Changed();
}

// Right edges of the cells: those the row gave (cells past them join the
// last one); a row without edges takes the table's columns, or one inch
// per cell in a table without any.
std::vector<int64_t> TableBuilder::RowRightEdges(TTableSubDataInfo& rec, const TDVRTFRowProperties& rp, int& cellCount,
                                                int64_t& left) {
    std::vector<int64_t> rights;
    if (!rp.Cells.empty()) {
        cellCount = std::min(cellCount, static_cast<int>(rp.Cells.size()));
        for (int i = 0; i < cellCount; ++i) rights.push_back(rp.Cells[static_cast<size_t>(i)].RightBoundary);
    } else if (rec.Edges.size() >= 2) {
        left = rec.Edges.front();
        cellCount = std::min(cellCount, static_cast<int>(rec.Edges.size()) - 1);
        for (int i = 0; i < cellCount; ++i) rights.push_back(rec.Edges[static_cast<size_t>(i) + 1]);
    } else {
        for (int i = 0; i < cellCount; ++i) rights.push_back(left + int64_t{1440} * (i + 1));
    }
    return rights;
}

// Puts the row's cells into the slots from startIdx on, each with the items
// of its working cell; slots no cell takes are filled.
std::vector<TableBuilder::MadeCell> TableBuilder::PlaceRowCells(TTableSubDataInfo& rec, TDVTableRow* row,
                                                                const TDVRTFRowProperties& rp,
                                                                const std::vector<int>& rightIdx, int cellCount,
                                                                int workCount, int startIdx, int colCount) {
    int prev = std::min(startIdx, colCount - 1);
    if (prev > 0) {
        row->PutCell(0, Filler(rec, row));
        row->GetCell(0)->ColSpan = prev;
    }
    // Each cell of the row first gets its own slots and items; the merge
    // marks are applied afterwards through the rows' merge, which refuses
    // any rectangle that would cut another cell.
    std::vector<MadeCell> made;
    TDVTableCellData* last = nullptr;  // the last cell of this row that took items
    for (int i = 0; i < cellCount; ++i) {
        TDVTableCellData* work = rec.Work->Rows().GetItem(0)->GetCell(i);
        if (prev >= colCount) {
            // No column left: the cell joins the last one.
            if (last != nullptr && !IsBlank(work)) last->TakeItemsFrom(work);
            continue;
        }
        const int c = std::clamp(rightIdx[static_cast<size_t>(i)] - 1, prev, colCount - 1);
        const bool hasProps = i < static_cast<int>(rp.Cells.size());
        // A continued horizontal merge at column 0 has nothing to join.
        const bool hContinues = hasProps && rp.Cells[static_cast<size_t>(i)].HMerge == 2 && last != nullptr;
        row->PutCell(prev, std::make_unique<TDVTableCellData>(row));
        TDVTableCellData* cell = row->GetCell(prev);
        cell->ColSpan = c - prev + 1;
        cell->Clear();
        cell->TakeItemsFrom(work);
        if (cell->ItemListCount() == 0) cell->AddTextItemRaw("", 0, TDVTag{}, 0);
        made.push_back({prev, hasProps ? static_cast<size_t>(i) : SIZE_MAX, hContinues});
        last = cell;
        prev = c + 1;
    }
    // What came after the last ended cell joins the row's last cell.
    for (int i = cellCount; i < std::min(workCount, rec.Work->Rows().GetItem(0)->Count()); ++i) {
        TDVTableCellData* work = rec.Work->Rows().GetItem(0)->GetCell(i);
        if (last != nullptr && !IsBlank(work)) last->TakeItemsFrom(work);
    }
    if (prev < colCount) {
        row->PutCell(prev, Filler(rec, row));
        row->GetCell(prev)->ColSpan = colCount - prev;
    }
    return made;
}

std::vector<TableBuilder::MadeCell> TableBuilder::MergeRowCellsHorizontally(TTableSubDataInfo& rec, int r,
                                                                            TDVTableRow* row,
                                                                            const std::vector<MadeCell>& made) {
    TDVTableRows& rows = rec.Table->Rows();
    // Horizontal merges: each run of continued cells joins the cell that
    // starts it. The cell's own right edge ends the run, the last cell's too.
    std::vector<MadeCell> mains;
    for (size_t k = 0; k < made.size(); ++k) {
        if (made[k].hContinues) continue;  // taken by the run before it
        size_t end = k;
        while (end + 1 < made.size() && made[end + 1].hContinues) ++end;
        if (end > k) {
            const TDVTableCellData* lastOfRun = row->GetCell(made[end].col);
            const int span = made[end].col + lastOfRun->ColSpan - made[k].col;
            if (!rows.MergeCells(r, made[k].col, span, 1, false, true, false)) {
                // Refused: the cells stand alone with their own properties.
                for (size_t j = k; j <= end; ++j) mains.push_back({made[j].col, made[j].props, false});
                continue;
            }
        }
        mains.push_back(made[k]);
    }
    return mains;
}

void TableBuilder::ApplyRowCells(TTableSubDataInfo& rec, int r, TDVTableRow* row, const std::vector<MadeCell>& mains,
                                 const TDVRTFRowProperties& rp) {
    TDVTableRows& rows = rec.Table->Rows();
    // Vertical merges: a continued cell joins the cell above only when that
    // one starts at the same column and spans the same columns; otherwise
    // it stands alone rather than swallowing cells of either row.
    for (const MadeCell& m : mains) {
        if (r == 0 || m.props == SIZE_MAX || rp.Cells[m.props].VMerge != 2) continue;
        const TDVTableCellData* cell = row->GetCell(m.col);
        const TDVTableCellData* above = rows.GetItem(r - 1)->GetCell(m.col);
        if (cell != nullptr && above != nullptr && above->ColSpan == cell->ColSpan) rec.VCont.insert(cell);
    }
    // The cells no merge covers take their properties.
    for (const MadeCell& m : mains) {
        TDVTableCellData* cell = row->GetCell(m.col);
        if (cell == nullptr || rec.VCont.count(cell) != 0) continue;
        const TDVRTFCellProperties cp = m.props != SIZE_MAX ? rp.Cells[m.props] : TDVRTFCellProperties{};
        const int64_t le = rec.Edges[static_cast<size_t>(m.col)];
        const int64_t re = rec.Edges[std::min<size_t>(static_cast<size_t>(m.col) + cell->ColSpan, rec.Edges.size() - 1)];
        ApplyCell(rec, *cell, cp, rp, le, re);
    }
}

void TableBuilder::SumRowProperties(TTableSubDataInfo& rec, const TDVRTFRowProperties& rp, int r) {
    TDVTableRows& rows = rec.Table->Rows();
    // Row properties summed over the rows.
    if (rp.Heading) rec.Table->HeadingRowCount = rows.Count();
    const auto& tb = rp.Border;  // left, top, right, bottom
    for (const auto& side : tb)
        if (HasBorder(side)) {
            rec.TableBorderSum += std::clamp(side.Width, 0, 32767);
            ++rec.TableBorderCount;
        }
    if (r == 0) {
        rec.Table->VisibleBorders.Left = HasBorder(tb[0]);
        rec.Table->VisibleBorders.Top = HasBorder(tb[1]);
        rec.Table->VisibleBorders.Right = HasBorder(tb[2]);
    }
    rec.Table->VisibleBorders.Bottom = HasBorder(tb[3]);
    const TColor light = HasBorder(tb[0]) ? BorderColorOf(tb[0]) : HasBorder(tb[1]) ? BorderColorOf(tb[1]) : platform::clNone;
    const TColor dark = HasBorder(tb[2]) ? BorderColorOf(tb[2]) : HasBorder(tb[3]) ? BorderColorOf(tb[3]) : platform::clNone;
    if (light != platform::clNone) rec.Table->BorderLightColor = light;
    if (dark != platform::clNone) rec.Table->BorderColor = dark;
    auto given = [](bool use, int v) { return use && v >= 0; };
    if (given(rp.UseSpacingTop, rp.SpacingTop)) {
        if (r == 0) rec.OuterVSpacing += rp.SpacingTop;
        else rec.VSpacingSum += rp.SpacingTop;
        if (rp.SpacingTop > 0) rec.RowsGiveVSpacing = true;
    }
    if (r > 0) rec.VSpacingSum += rec.PrevBottom;
    rec.PrevBottom = 0;
    if (given(rp.UseSpacingBottom, rp.SpacingBottom)) {
        rec.PrevBottom = rp.SpacingBottom;
        if (rp.SpacingBottom > 0) rec.RowsGiveVSpacing = true;
    }
    if (given(rp.UseSpacingLeft, rp.SpacingLeft)) {
        rec.HSpacingSum += rp.SpacingLeft;
        if (rp.SpacingLeft > 0) rec.RowsGiveHSpacing = true;
    } else if (rp.UsePaddingLeft) {
        rec.HSpacingSum += int64_t{rp.GapH} - rp.PaddingLeft;
    }
    if (given(rp.UseSpacingRight, rp.SpacingRight)) {
        rec.HSpacingSum += rp.SpacingRight;
        if (rp.SpacingRight > 0) rec.RowsGiveHSpacing = true;
    } else if (rp.UsePaddingRight) {
        rec.HSpacingSum += int64_t{rp.GapH} - rp.PaddingRight;
    }
    if (rp.UsePaddingLeft) rec.PadHSum += rp.PaddingLeft;
    if (rp.UsePaddingRight) rec.PadHSum += rp.PaddingRight;
    if (rp.UsePaddingTop) rec.PadVSum += rp.PaddingTop;
    if (rp.UsePaddingBottom) rec.PadVSum += rp.PaddingBottom;
    rec.PadCount += 2;
    if (rp.PixelWidth) {
        // Our own width word: pixels, or a negative percentage; it wins.
        rec.PixelWidths = true;
        rec.PreferredWidth = rp.BestWidth;
    } else if (!rec.PixelWidths &&
               (rec.PreferredWidth == 0 || (rec.PreferredWidth > 0 && rp.BestWidth > rec.PreferredWidth) ||
                (rec.PreferredWidth < 0 && rp.BestWidth < 0 && rp.BestWidth < rec.PreferredWidth))) {
        rec.PreferredWidth = rp.BestWidth;
    }
}

void TableBuilder::MergeVertically(TTableSubDataInfo& rec) {
    if (rec.VCont.empty()) return;
    TDVTableRows& rows = rec.Table->Rows();
    const int rowCount = rows.Count();
    if (rowCount == 0) return;
    const int colCount = rows.GetItem(0)->Count();
    // top[c]: the first row of the run of cells at column c that ends in
    // the row before; each run becomes one rectangle.
    struct Run {
        int top, col, rows, cols;
    };
    std::vector<Run> runs;
    std::vector<int> top(static_cast<size_t>(colCount), -1), runOf(static_cast<size_t>(colCount), -1);
    for (int r = 0; r < rowCount; ++r) {
        const TDVTableRow* row = rows.GetItem(r);
        for (int c = 0; c < colCount; ++c) {
            const TDVTableCellData* cell = row->GetCell(c);
            int& t = top[static_cast<size_t>(c)];
            int& run = runOf[static_cast<size_t>(c)];
            if (cell == nullptr) {
                // Covered from the left: a run at this column ends.
                t = run = -1;
                continue;
            }
            const TDVTableCellData* above = r > 0 ? rows.GetItem(r - 1)->GetCell(c) : nullptr;
            if (rec.VCont.count(cell) != 0 && above != nullptr && above->ColSpan == cell->ColSpan && t >= 0) {
                if (run < 0) {
                    run = static_cast<int>(runs.size());
                    runs.push_back({t, c, 1, cell->ColSpan});
                }
                runs[static_cast<size_t>(run)].rows = r - t + 1;
            } else {
                t = r;
                run = -1;
            }
        }
    }
    rec.VCont.clear();
    for (const Run& run : runs) rows.MergeCells(run.top, run.col, run.cols, run.rows, false, true, false);
}

void TableBuilder::FinishProperties(TTableSubDataInfo& rec, TDVRTFReaderProperties& props) {
    TDVTableItemInfo& t = *rec.Table;
    auto px = [&](int64_t twips) { return std::clamp(RoundPx(static_cast<double>(twips) * ppt_), -32767, 32767); };
    MergeVertically(rec);
    // Rows that vertical merges covered whole go; the cells spanning them shrink.
    t.DeleteEmptyRows();
    t.HeadingRowCount = std::min(t.HeadingRowCount, t.RowCount());
    if (rec.EqualBorderColors) t.CellBorderStyle = TDVTableBorderStyle::dvtbColor;
    if (t.BorderColor == t.BorderLightColor) t.BorderStyle = TDVTableBorderStyle::dvtbColor;
    if (props.UseSingleCellPadding) {
        t.SetCellPadding(rec.PadCount > 0 ? std::max(0, px((rec.PadHSum + rec.PadVSum) / (2 * rec.PadCount))) : 0);
    } else {
        t.CellHPadding = rec.PadCount > 0 ? std::max(0, px(rec.PadHSum / rec.PadCount)) : 0;
        t.CellVPadding = rec.PadCount > 0 ? std::max(0, px(rec.PadVSum / rec.PadCount)) : 0;
    }
    const int rowCount = t.RowCount();
    for (int r = 0; r < rowCount; ++r) {
        TDVTableRow* row = t.Rows().GetItem(r);
        for (int c = 0; c < row->Count(); ++c) {
            TDVTableCellData* cell = row->GetCell(c);
            if (cell == nullptr) continue;
            if (!rec.PixelWidths && cell->BestWidth > 2 * t.CellHPadding) cell->BestWidth -= 2 * t.CellHPadding;
            if (cell->ItemListCount() == 0) cell->AddTextItemRaw("", 0, TDVTag{}, 0);
        }
    }
    if (rec.RowsGiveVSpacing) {
        t.CellVSpacing = rowCount > 1 ? std::max(0, px(rec.VSpacingSum / (rowCount - 1))) : -1;
        t.BorderVSpacing = std::max(0, px(rec.OuterVSpacing + rec.PrevBottom));
    } else {
        t.CellVSpacing = t.BorderVSpacing = -1;
    }
    t.CellHSpacing = rec.RowsGiveHSpacing && rowCount > 0 ? std::max(0, px(rec.HSpacingSum / rowCount)) : -1;
    t.BorderHSpacing = t.CellHSpacing;
    const int64_t avgTableBorder = rec.TableBorderCount > 0 ? rec.TableBorderSum / rec.TableBorderCount : 0;
    if (rec.PixelWidths)
        t.BestWidth = static_cast<TDVHTMLLength>(std::clamp<int64_t>(rec.PreferredWidth, -1000, kDVTableMaxLength));
    else if (rec.PreferredWidth > 0) t.BestWidth = std::clamp(px(rec.PreferredWidth - avgTableBorder), 0, int(kDVTableMaxLength));
    else if (rec.PreferredWidth < 0)
        t.BestWidth = static_cast<TDVHTMLLength>(-std::clamp<int64_t>(-rec.PreferredWidth / 50, 1, 1000));
    auto avgWidth = [&](int64_t sum, int64_t count) {
        if (count == 0) return 0;
        const int64_t avg = sum / count;
        const int w = std::max(0, px(avg));
        return w == 0 && avg >= 5 ? 1 : w;
    };
    t.CellBorderWidth = avgWidth(rec.CellBorderSum, rec.CellBorderCount);
    t.BorderWidth = avgWidth(rec.TableBorderSum, rec.TableBorderCount);
    if (!rec.RowsGiveVSpacing && !rec.RowsGiveHSpacing && t.BorderWidth == t.CellBorderWidth)
        t.BorderWidth = t.BorderHSpacing = t.BorderVSpacing = 0;
    // A negative outer spacing lays the outer cells' borders over the
    // table's own border. Reaching further out than that border, they
    // would lie outside the table, where nothing of it is drawn: a table
    // without a border of its own (cells bordered on all sides, no row
    // border words) would lose its frame.
    t.BorderHSpacing = std::max(t.BorderHSpacing, -t.BorderWidth);
    t.BorderVSpacing = std::max(t.BorderVSpacing, -t.BorderWidth);
    if (props.AutoHideTableGridLines) t.Options |= dvtoHideGridLines;
}

void TableBuilder::InsertFinished(TDVRTFReaderProperties& props, TTableSubDataInfo& rec) {
    if (rec.Table->RowCount() == 0 || rec.Table->ColCount() == 0) return;
    FinishProperties(rec, props);
    props.SetTarget(rec.SavedTarget);
    rec.Table->ParaNo = props.GetTableParaStyleNo();
    props.InsertItem("", std::move(rec.Table), rtf_ts_NewPara);
}

bool TableBuilder::EndTable(TDVRTFReaderProperties& props, bool forced) {
    TTableSubDataInfo& rec = *stack_.back();
    if (!forced && !rec.RowEnded && rec.Column == 0) return false;
    // Cells ended since the last row end close as a last row. Content after
    // the last ended cell that is more than text (a table, a picture, a note)
    // closes as that row's last cell: moved out as paragraphs it would be lost.
    TDVTableCellData* rest = rec.WorkCell(rec.Column);
    const bool keepRest = HoldsObjects(rest);
    if (rec.Column > 0 || keepRest) RowEnd(props, rec.Column + (keepRest ? 1 : 0), rec.Column + (keepRest ? 1 : 0));
    if (props.TakePageBreak(rest)) rec.PageBreakAfter = true;
    InsertFinished(props, rec);
    props.SetTarget(rec.SavedTarget);
    // A page break met in the table applies to what follows it: in a cell of
    // an enclosing table, to what follows that table.
    if (rec.PageBreakAfter) {
        if (stack_.size() > 1 && stack_[stack_.size() - 2]->WorkCell(stack_[stack_.size() - 2]->Column) == rec.SavedTarget)
            stack_[stack_.size() - 2]->PageBreakAfter = true;
        else
            props.SetPageBreak(rec.SavedTarget);
    }
    if (!IsBlank(rest)) {
        // Content after the last ended cell goes to the enclosing document.
        unpacking_ = true;
        TDVItemList& items = rest->Items();
        for (int i = 0; i < static_cast<int>(items.size()); ++i) {
            TCustomDVItemInfo* item = items[static_cast<size_t>(i)].Item.get();
            if (item == nullptr || item->StyleNo < 0) continue;
            std::unique_ptr<TCustomDVItemInfo> copy = GetTextItemClass().Create(props.Target());
            copy->StyleNo = item->StyleNo;
            copy->ParaNo = item->ParaNo;
            copy->ItemOptions = item->ItemOptions & dvioUnicodeText;
            props.InsertItem(items[static_cast<size_t>(i)].Text, std::move(copy),
                             item->GetContinuesPara() && i > 0 ? rtf_ts_ContinuePara : rtf_ts_NewPara);
        }
        unpacking_ = false;
    }
    stack_.pop_back();
    return true;
}

void TableBuilder::CellEnd(TDVRTFReaderProperties& props) {
    TTableSubDataInfo& rec = *stack_.back();
    TDVTableCellData* cell = rec.WorkCell(rec.Column);
    if (cell->ItemListCount() == 0) {
        std::unique_ptr<TCustomDVItemInfo> item = GetTextItemClass().Create(cell);
        item->StyleNo = props.GetCurrentTextStyleNo(false, false);
        item->ParaNo = props.GetCurrentParaStyleNo();
        props.InsertItem("", std::move(item), rtf_ts_NewPara);
        // The empty paragraph may have a list marker: its level takes the
        // paragraph's indents as at any paragraph end.
        props.UpdateMarker();
    }
    if (props.TakePageBreak(cell)) rec.PageBreakAfter = true;
    TDVTableRow* row = rec.Work->Rows().GetItem(0);
    if (rec.Column + 1 < row->Count()) {
        ++rec.Column;
        Target(props, rec, true);
    } else if (row->Count() < kRTFImportMaxColumns) {
        row->AddCell();
        ++rec.Column;
        Target(props, rec, true);
    }
    // Past the cap the text goes on in the last cell.
    rec.RowEnded = false;
}

void TableBuilder::TableEvent(TDVRTFReaderProperties& props, TDVRTFTableEventKind kind, bool& processed) {
    processed = true;
    // A cell, row or table end belongs to the innermost open table only
    // while the text goes into its current cell (not into a note inside it).
    auto current = [&] { return !stack_.empty() && props.Target() == stack_.back()->WorkCell(stack_.back()->Column); };
    switch (kind) {
    case dvf_tbl_TableStart:
        if (static_cast<int>(stack_.size()) + TDVTableReadNesting::OuterDepth() >= kDVTableMaxNesting || flattened_ > 0)
            ++flattened_;
        else StartTable(props);
        break;
    case dvf_tbl_TableEnd:
    case dvf_tbl_TableForcedEnd:
        if (flattened_ > 0) {
            --flattened_;
            break;
        }
        if (stack_.empty() || (kind == dvf_tbl_TableEnd && !current())) break;
        processed = EndTable(props, kind == dvf_tbl_TableForcedEnd);
        break;
    case dvf_tbl_CellEnd:
        if (flattened_ > 0 || !current()) break;
        if (stack_.back()->LastRow) {
            // A cell after a table's last row begins a table of its own,
            // with what was read into it so far; a page break met in the
            // finished table goes between the two.
            TTableSubDataInfo& rec = *stack_.back();
            rec.LastRow = false;
            const bool breakBetween = rec.PageBreakAfter;
            rec.PageBreakAfter = false;
            Restart(rec, props);
            if (breakBetween) rec.Table->SetPageBreakBefore(true);
        }
        CellEnd(props);
        break;
    case dvf_tbl_RowEnd: {
        if (flattened_ > 0 || !current()) break;
        TTableSubDataInfo& rec = *stack_.back();
        const int ended = rec.Column;
        if (props.TakePageBreak(rec.WorkCell(ended))) rec.PageBreakAfter = true;
        RowEnd(props, ended > 0 ? ended : 1, ended + 1);
        const auto* rp = props.Reader()->RTFState.RowProps.get();
        rec.LastRow = rp != nullptr && rp->LastRow;
        rec.RowEnded = true;
        rec.Work = TDVTableItemInfo::CreateWithSize(1, 1, props.MainData());
        rec.Column = 0;
        Target(props, rec, true);
        break;
    }
    }
}

}  // namespace

void RegisterRTFTableImport() {
    RegisterRTFTableBuilder([] { return std::make_unique<TableBuilder>(); });
}

}  // namespace richtext
