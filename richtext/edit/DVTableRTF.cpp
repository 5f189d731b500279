// RTF output of tables: the colours a table needs in the colour table, and
// the table written row by row, each cell's document written by the
// document writer one nesting level deeper. Rows of a table inside a cell
// take the nested form: the cells' bodies each ended by "\nestcell", then
// the row words in a "\*\nesttableprops" group ended by "\nestrow".
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "richtext/edit/DVTable.h"
#include "richtext/model/DVFMisc.h"
#include "richtext/model/DVFuncs.h"

namespace richtext {

namespace {

std::string Num(int64_t v) { return std::to_string(v); }

// N(x): a length in pixels (any size) times the factor, rounded half to
// even and clamped to 32 bits.
int32_t N(double pixels, double factor) { return DVNearest(pixels * factor); }
int32_t N(int64_t pixels, double factor) { return N(static_cast<double>(pixels), factor); }

// A stored percentage (-P) as fiftieths of a percent, clamped.
int64_t Fiftieths(int32_t stored) { return std::min<int64_t>(-int64_t{stored} * 50, INT32_MAX); }

// The colour's index in the file's colour table; -1 when it is not there.
int ColorIndexOf(const TDVRTFSaveInfo& info, TColor color) {
    return info.ColorTable != nullptr ? info.ColorTable->IndexOf(color) : -1;
}

void AddBorderColors(TDVColorList& colors, TDVTableBorderStyle style, TColor color, TColor light) {
    switch (style) {
        case TDVTableBorderStyle::dvtbRaised:
        case TDVTableBorderStyle::dvtbLowered:
            colors.AddUnique(platform::clBtnHighlight);
            colors.AddUnique(platform::clBtnShadow);
            colors.AddUnique(platform::clBtnFace);
            break;
        case TDVTableBorderStyle::dvtbColor: colors.AddUnique(color); break;
        case TDVTableBorderStyle::dvtbRaisedColor:
        case TDVTableBorderStyle::dvtbLoweredColor:
            colors.AddUnique(color);
            colors.AddUnique(light);
            break;
    }
}

// The border words of one level (prefix "tr" or "cl"). A colour missing
// from the colour table writes no colour word.
std::string BorderWords(const char* prefix, TDVTableBorderStyle style, int32_t width, TColor color, TColor light,
                        const TDVBooleanRect* visible, const TDVRTFSaveInfo& info) {
    std::string s;
    if (width <= 0) return s;
    const int32_t wt = N(int64_t{width}, info.TwipsPerPixel);
    static const char* const kSides[4] = {"brdrl", "brdrt", "brdrr", "brdrb"};
    for (int side = 0; side < 4; ++side) {
        if (visible != nullptr) {
            const bool shown = side == 0 ? visible->Left : side == 1 ? visible->Top : side == 2 ? visible->Right
                                                                                                : visible->Bottom;
            if (!shown) continue;
        }
        const bool leftTop = side < 2;
        s += std::string("\\") + prefix + kSides[side];
        TColor used = platform::clNone;
        bool colored = true;
        switch (style) {
            case TDVTableBorderStyle::dvtbRaised:
                s += "\\brdroutset\\brdrw" + Num(wt);
                colored = false;
                break;
            case TDVTableBorderStyle::dvtbLowered:
                s += "\\brdrinset\\brdrw" + Num(wt);
                colored = false;
                break;
            case TDVTableBorderStyle::dvtbColor: used = color; break;
            case TDVTableBorderStyle::dvtbRaisedColor: used = leftTop ? light : color; break;
            case TDVTableBorderStyle::dvtbLoweredColor: used = leftTop ? color : light; break;
        }
        if (colored) {
            s += "\\brdrs\\brdrw" + Num(wt);
            const int index = ColorIndexOf(info, used);
            if (index >= 0) s += "\\brdrcf" + Num(index);
        }
    }
    return s;
}

}  // namespace

void TDVTableItemInfo::FillRTFTables(TDVRTFSaveInfo& info, TDVDocumentHooks*) {
    if (info.ColorTable == nullptr) return;
    TDVColorList& colors = *info.ColorTable;
    colors.AddUnique(Color);
    AddBorderColors(colors, BorderStyle, BorderColor, BorderLightColor);
    AddBorderColors(colors, CellBorderStyle, CellBorderColor, CellBorderLightColor);
    if (VRuleWidth > 0) colors.AddUnique(VRuleColor);
    if (HRuleWidth > 0) colors.AddUnique(HRuleColor);
    // The cells' own documents are walked by the document writer.
    for (int r = 0; r < RowCount(); ++r) {
        const TDVTableRow* row = rows_->Items(r);
        for (int c = 0; c < row->Count(); ++c) {
            const TDVTableCellData* cell = row->GetCell(c);
            if (cell == nullptr) continue;
            colors.AddUnique(cell->Color);
            colors.AddUnique(cell->BorderColor);
            colors.AddUnique(cell->BorderLightColor);
        }
    }
}

// The covering cell of a slot of the current row.
struct TDVTableItemInfo::TRTFCellCover {
    TDVTableCellData* cell = nullptr;
    int row = -1, col = -1;
};

namespace {

// The words a handler adds to the row's or a cell's properties.
std::string SaveRTFExtra(TCustomDVData* holder, TDVRTFSaveArea area, TDVTableItemInfo* table, int row, int col) {
    return holder != nullptr ? holder->DoSaveRTFExtra(area, table, row, col, false) : std::string();
}

}  // namespace

void TDVTableItemInfo::WriteRTF(TStream& stream, TDVDocumentHooks* data, int, const std::string&,
                                TDVRTFSaveInfo& info) {
    auto* holder = dynamic_cast<TCustomDVData*>(data);
    const int rowCount = RowCount();
    const int colCount = ColCount();
    const int level = info.Level;
    const bool nested = level > 0;
    const std::string itap = Num(int64_t{level} + 1);

    // The column lists must describe the grid as it stands: a table never
    // laid out, or changed in structure since, is laid out again.
    TDVTableItemFormattingInfo& fi = FormattingInfo();
    auto listsMatch = [&] { return fi.ColStarts.Count() == colCount && fi.ColWidths.Count() == colCount; };
    if (!listsMatch()) Layout(StoredWidth > 0 ? StoredWidth : 600, true, nullptr, fi);
    const bool haveLists = listsMatch();

    const std::string align = RTFRowAlignment(holder);

    // The covering cell of each slot of the current row, found from the
    // row's own cells and the row above, so that a cell spanning many rows
    // is not looked for again from every slot it covers.
    using TMain = TRTFCellCover;
    std::vector<TMain> above(static_cast<size_t>(std::max(colCount, 0))), mains(above.size());
    auto findMains = [&](int r) {
        const TDVTableRow* row = rows_->Items(r);
        int left = -1;
        for (int c = 0; c < colCount; ++c) {
            TMain m;
            TDVTableCellData* own = c < row->Count() ? row->GetCell(c) : nullptr;
            if (own != nullptr) left = c;
            if (own != nullptr) m = {own, r, c};
            else if (left >= 0 && row->GetCell(left)->RowSpan >= 1 &&
                     int64_t{left} + row->GetCell(left)->ColSpan > c)
                m = {row->GetCell(left), r, left};
            else if (const TMain& a = above[static_cast<size_t>(c)];
                     a.cell != nullptr && int64_t{a.row} + a.cell->RowSpan > r)
                m = a;
            mains[static_cast<size_t>(c)] = m;
        }
        above.swap(mains);
        return std::cref(above);
    };

    for (int r = 0; r < rowCount; ++r) {
        const std::vector<TMain>& rowMains = findMains(r);
        // The row's words and its cells' definitions.
        std::string props = RTFRowWords(r, align, itap, holder, info);
        props += RTFCellDefinitions(r, rowMains, haveLists, holder, info);
        if (!nested) {
            WriteStreamString(stream, "{" + props);
            WriteRTFCellBodies(stream, r, rowMains, "cell", itap, info);
            WriteStreamString(stream, "\\pard\\intbl\\itap" + itap + "\\row}");
        } else {
            WriteRTFCellBodies(stream, r, rowMains, "nestcell", itap, info);
            WriteStreamString(stream, "{\\*\\nesttableprops" + props + "\\nestrow}{\\nonesttables\\par}");
        }
    }
    // A nested table leaves the paragraph state of its cells behind: the
    // document around it continues at its own level.
    if (nested && rowCount > 0) WriteStreamString(stream, "\\pard\\intbl\\itap" + Num(level));
    // The document's own words follow the table again.
    info.CurTextStyle = -1;
    info.CurParaNo = -1;
    info.CurListLevel = nullptr;
}

// The alignment word from the table's paragraph.
std::string TDVTableItemInfo::RTFRowAlignment(TCustomDVData* holder) const {
    std::string align;
    if (TDVStyle* style = holder != nullptr ? holder->GetDVStyle() : nullptr) {
        const int paraCount = style->ParaStyles().Count();
        if (paraCount > 0) {
            const int32_t p = ParaNo >= 0 && ParaNo < paraCount ? ParaNo : 0;
            const TDVAlignment a = style->ParaStyles().Items(p).Alignment;
            if (a == TDVAlignment::dvaRight) align = "\\trqr";
            else if (a == TDVAlignment::dvaCenter) align = "\\trqc";
        }
    }
    return align;
}

// The row's words: its paddings, spacings, width, keeping and borders.
std::string TDVTableItemInfo::RTFRowWords(int r, const std::string& align, const std::string& itap,
                                          TCustomDVData* holder, const TDVRTFSaveInfo& info) {
    const int rowCount = RowCount();
    const double f = info.TwipsPerPixel;
    TDVTableRow* row = rows_->Items(r);
    const int32_t padL = N(int64_t{CellHPadding}, f);
    const int32_t padT = N(int64_t{CellVPadding}, f);
    const int32_t gap = N(static_cast<double>((int64_t{CellHPadding} + CellBorderWidth) * 2 + CellHSpacing) / 2, f);
    const int32_t hspace = N(static_cast<double>(CellHSpacing) / 2, f);

    std::string props = "\\trowd" + align + "\\trgaph" + Num(gap) + "\\trleft0\\itap" + itap;
    if (r < HeadingRowCount) props += "\\trhdr";
    const int bestHeight = row->GetBestHeight();
    if (bestHeight > 0) props += "\\trrh" + Num(N(int64_t{bestHeight}, f));
    props += "\\trpaddl" + Num(padL) + "\\trpaddt" + Num(padT) + "\\trpaddr" + Num(padL) + "\\trpaddb" +
             Num(padT) + "\\trpaddfl3\\trpaddft3\\trpaddfr3\\trpaddfb3";
    props += "\\trspdl" + Num(hspace) + "\\trspdr" + Num(hspace) + "\\trspdfl3\\trspdfr3";
    const int32_t top = r == 0 ? BorderVSpacing : CellVSpacing;
    const int32_t bottom = r == rowCount - 1 ? BorderVSpacing : CellVSpacing;
    props += "\\trspdt" + Num(N(static_cast<double>(top) / 2, f)) + "\\trspdft3";
    props += "\\trspdb" + Num(N(static_cast<double>(bottom) / 2, f)) + "\\trspdfb3";
    if (BestWidth > 0)
        props += "\\trwWidth" + Num(N(int64_t{BestWidth} + 2 * int64_t{BorderWidth}, f)) + "\\trftsWidth3";
    else if (BestWidth < 0)
        props += "\\trwWidth" + Num(Fiftieths(BestWidth)) + "\\trftsWidth2";
    else {
        props += "\\trftsWidth1";
        if (Options & dvtoRTFAllowAutofit) props += "\\trautofit1";
    }
    if (!(PrintOptions & dvtoRowsSplit)) props += "\\trkeep\\trkeepfollow";
    if (r == rowCount - 1) props += "\\lastrow";
    props += "\\docviewtbw" + Num(BestWidth);
    props += BorderWords("tr", BorderStyle, BorderWidth, BorderColor, BorderLightColor, &VisibleBorders, info);
    props += SaveRTFExtra(holder, TDVRTFSaveArea::dv_rtfs_RowProps, this, r, -1);
    return props;
}

// The definitions of the row's cells: merge marks, widths, borders, shading,
// vertical alignment and right edges.
std::string TDVTableItemInfo::RTFCellDefinitions(int r, const std::vector<TRTFCellCover>& rowMains, bool haveLists,
                                                 TCustomDVData* holder, const TDVRTFSaveInfo& info) {
    const int colCount = ColCount();
    const double f = info.TwipsPerPixel;
    const TDVTableItemFormattingInfo& fi = FormattingInfo();
    TDVTableRow* row = rows_->Items(r);
    std::string props;
    for (int c = 0; c < colCount; ++c) {
        const TRTFCellCover& m = rowMains[static_cast<size_t>(c)];
        TDVTableCellData* main = m.cell;
        const int mc = m.col;
        if (main == nullptr || c > mc) continue;
        TDVTableCellData* own = c < row->Count() ? row->GetCell(c) : nullptr;
        if (own == nullptr) props += "\\clvmrg";
        else {
            if (own->RowSpan > 1) props += "\\clvmgf";
            if (own->BestWidth > 0) {
                if (Options & dvtoRTFSaveCellPixelBestWidth)
                    props += "\\clwWidth" + Num(N(int64_t{own->BestWidth}, f)) + "\\clftsWidth3";
                else
                    props += "\\clwWidth0";
            } else if (own->BestWidth < 0) {
                props += "\\clwWidth" + Num(Fiftieths(own->BestWidth)) + "\\clftsWidth2";
            } else {
                props += "\\clftsWidth1";
            }
            props += "\\docviewcbw" + Num(own->BestWidth) + "\\docviewcbh" + Num(own->BestHeight);
        }
        props += BorderWords("cl", CellBorderStyle, CellBorderWidth,
                             main->BorderColor != platform::clNone ? main->BorderColor : CellBorderColor,
                             main->BorderLightColor != platform::clNone ? main->BorderLightColor
                                                                        : CellBorderLightColor,
                             &main->VisibleBorders, info);
        const TColor back = main->Color != platform::clNone ? main->Color : Color;
        if (back != platform::clNone) {
            const int index = ColorIndexOf(info, back);
            if (index >= 0) props += "\\clcbpat" + Num(index);
        }
        const TDVCellVAlign va = main->GetEffectiveVAlign();
        if (va == TDVCellVAlign::dvcMiddle) props += "\\clvertalc";
        else if (va == TDVCellVAlign::dvcBottom) props += "\\clvertalb";
        props += SaveRTFExtra(holder, TDVRTFSaveArea::dv_rtfs_CellProps, this, r, c);
        const int64_t last = std::min<int64_t>(int64_t{mc} + std::max(1, main->ColSpan) - 1, colCount - 1);
        int64_t right = 0;
        if (haveLists) right = int64_t{fi.ColStarts[static_cast<int>(last)]} + fi.ColWidths[static_cast<int>(last)];
        props += "\\cellx" + Num(N(static_cast<double>(right) * f + static_cast<double>(CellHSpacing) * f / 2, 1.0));
    }
    return props;
}

// The cells' bodies, each ended by cellWord.
void TDVTableItemInfo::WriteRTFCellBodies(TStream& stream, int r, const std::vector<TRTFCellCover>& rowMains,
                                          const char* cellWord, const std::string& itap, TDVRTFSaveInfo& info) {
    const int colCount = ColCount();
    const int level = info.Level;
    TDVTableRow* row = rows_->Items(r);
    WriteStreamString(stream, "\\pard\\intbl\\itap" + itap + "{");
    for (int c = 0; c < colCount; ++c) {
        const TRTFCellCover& m = rowMains[static_cast<size_t>(c)];
        if (m.cell == nullptr || c > m.col) continue;
        WriteStreamString(stream, "{");
        TDVTableCellData* cell = c < row->Count() ? row->GetCell(c) : nullptr;
        // An open cell editor holds the items.
        TCustomDVData* own = cell != nullptr ? cell->GetEditingData() : nullptr;
        if (own != nullptr) {
            const int n = own->ItemListCount();
            if (n > 0) {
                // The cell word closes the cell's last paragraph.
                info.ClosedByCell = true;
                own->WriteRTF(stream, "", 0, own->ItemStartOffset(0), n - 1, own->ItemEndOffset(n - 1), false,
                              level + 1, platform::clNone, &info);
                info.ClosedByCell = false;
            }
        }
        WriteStreamString(stream, std::string("\\") + cellWord + "}");
    }
    WriteStreamString(stream, "}");
}

}  // namespace richtext
