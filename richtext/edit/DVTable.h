// Tables: one document item holding a grid of rows; each row holds one slot
// per column, a cell (a complete nested formatted document) or nothing where
// a merged cell to its left or above covers the slot. Cells ask the document
// that holds the table for their settings.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Graphics.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/DVBack.h"
#include "richtext/model/DVClasses.h"
#include "richtext/model/DVItem.h"
#include "richtext/model/DVStyle.h"
#include "richtext/edit/DVEDVData.h"
#include "richtext/view/DVDataList.h"

namespace richtext {

class TDVTableItemInfo;
class TDVTableInplaceEdit;
class TDVTablePrintInfo;
class TDVTableRow;
class TDVTableRows;
class TDVUndoTableInfo;
class TDVUndoDeleteRows;
class TDVUndoDeleteCols;
class TDVUndoCellsClear;
class TDVUndoMerge;
enum class TDVTableUndoKind : uint8_t;

// Grids are bounded before anything is allocated: more rows, or more cells,
// than this raise "No memory". Row and column operations and the readers of
// stored tables apply the same bound.
inline constexpr int64_t kDVTableMaxRows = int64_t{1} << 18;
inline constexpr int64_t kDVTableMaxCells = int64_t{1} << 18;
// The model's walks through nested documents visit every cell of a grid.
static_assert(kDVTableMaxCells <= kMaxSubDocumentsPerItem);
// Throws "Invalid row or column index" for a negative count and "No memory"
// for a grid past the bounds above.
void CheckTableSize(int64_t rowCount, int64_t colCount);

// Lengths read from callers and files are clamped where they are used.
inline constexpr int32_t kDVTableMaxLength = 32767;
// Tables nest at most this deep; deeper tables are neither laid out nor painted.
inline constexpr int kDVTableMaxNesting = 64;
// Tables already around the document a read goes into (a cell editor's
// document lies in one table per level): while the object lives, readers on
// this thread take kDVTableMaxNesting less that many levels from their
// stream (DVF refuses deeper tables, RTF flattens them).
class TDVTableReadNesting {
public:
    explicit TDVTableReadNesting(int outerDepth);
    ~TDVTableReadNesting();
    TDVTableReadNesting(const TDVTableReadNesting&) = delete;
    TDVTableReadNesting& operator=(const TDVTableReadNesting&) = delete;
    // The depth of the tables around the read (0 outside any object).
    static int OuterDepth();

private:
    int saved_;
};

enum TDVTableOption : uint16_t {
    dvtoEditing = 1 << 0,
    dvtoRowSizing = 1 << 1,
    dvtoColSizing = 1 << 2,
    dvtoRowSelect = 1 << 3,
    dvtoColSelect = 1 << 4,
    dvtoNoCellSelect = 1 << 5,
    dvtoRTFSaveCellPixelBestWidth = 1 << 6,
    dvtoRTFAllowAutofit = 1 << 7,
    dvtoHideGridLines = 1 << 8,
    dvtoOverlappingCorners = 1 << 9,
    dvtoCellBelowBorders = 1 << 10,
    dvtoIgnoreContentWidth = 1 << 11,
    dvtoIgnoreContentHeight = 1 << 12
};
using TDVTableOptions = uint16_t;

enum TDVTablePrintOption : uint8_t {
    dvtoHalftoneBorders = 1 << 0,
    dvtoRowsSplit = 1 << 1,
    dvtoWhiteBackground = 1 << 2
};
using TDVTablePrintOptions = uint8_t;

enum class TDVTableBorderStyle : uint8_t { dvtbRaised, dvtbLowered, dvtbColor, dvtbRaisedColor, dvtbLoweredColor };
enum class TDVCellVAlign : uint8_t { dvcTop, dvcMiddle, dvcBottom, dvcVDefault };

// A wanted length: > 0 pixels, < 0 minus a percentage, 0 automatic.
using TDVHTMLLength = int32_t;

using TDVCellEditingEvent =
    std::function<void(TDVTableItemInfo* sender, int row, int col, bool automatic, bool& allowEdit)>;
using TDVCellEndEditEvent = std::function<void(TDVTableItemInfo* sender, int row, int col, bool clearing)>;
using TDVTableDrawBorderEvent = std::function<void(
    TDVTableItemInfo* sender, platform::TCanvas& canvas, int left, int top, int right, int bottom, int width,
    TColor lightColor, TColor color, TColor backgroundColor, TDVTableBorderStyle style, bool printing,
    const TDVBooleanRect& visibleBorders, int row, int col, bool& doDefault)>;

// One cell: a nested formatted document plus the cell's attributes.
class TDVTableCellData : public TDVItemFormattedData, public TDVPropertyObject {
public:
    explicit TDVTableCellData(TDVTableRow* row);
    ~TDVTableCellData() override;

    TColor Color = platform::clNone;
    TColor BorderColor = platform::clNone;
    TColor BorderLightColor = platform::clNone;
    TDVHTMLLength BestWidth = 0;
    int32_t BestHeight = 0;
    TDVBooleanRect VisibleBorders{true};
    TDVCellVAlign VAlign = TDVCellVAlign::dvcVDefault;
    // The file name of the background picture and the default hint of the
    // cell's items; most cells have neither, so they are kept apart.
    const std::string& GetBackgroundImageFileName() const;
    void SetBackgroundImageFileName(const std::string& value);
    const std::string& GetHint() const;
    void SetHint(const std::string& value);
    int32_t RowSpan = 1;
    int32_t ColSpan = 1;
    // Laid out: position relative to the table, and size.
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;

    // What the table's last screen layout knew of the cell, so that a layout
    // after changes the table made itself formats only the cells those
    // changes reached: the width and padding its document was formatted to
    // (-1: to be formatted), its minimal content width (-1: unknown) and a
    // digest of its items when that was taken.
    struct TLayoutMemo {
        int32_t Width = -1, HPadding = -1, MinWidth = -1;
        uint64_t Digest = 0;
        // The table's round of changes in which the digest was last found
        // to hold: within one round it is taken once.
        uint32_t CheckedRound = 0;
    };
    TLayoutMemo LayoutMemo;
    // The content changed in a way the digest cannot see (items back from an
    // editor, out of an undo list): the next layout formats it again.
    void ForgetLayout() { LayoutMemo = TLayoutMemo(); }
    // Asks the processor to start loading what laying the cell out reads of
    // it first: its own fields, its links to its row and editor, and its
    // link to its items (PrefetchItems goes on from there).
    void Prefetch() const;
    // A digest of the cell's own items: their objects, styles and texts.
    // 0 for a cell that holds a table (its layout is the inner table's).
    uint64_t ContentDigest() const;

    // The row that holds the cell (nullptr while it lies in an undo list).
    TDVTableRow* Row() const;
    // The table that holds the cell; nullptr while detached.
    TDVTableItemInfo* GetTable() const;
    // The document that keeps the cell while it lies in an undo list.
    TCustomDVData* UndoOwner() const { return undoOwner_; }

    // Background picture and style; the record is freed again once empty.
    TBackgroundStyle GetBackgroundStyle() const;
    void SetBackgroundStyle(TBackgroundStyle style);
    platform::TGraphic* GetBackgroundImage() const;
    void SetBackgroundImage(const platform::TGraphic* graphic);
    bool HasBackgroundObject() const { return background_ != nullptr; }

    // While an editor is open on the cell its items live in the editor's
    // document: every reader of the cell's content asks for it here.
    TCustomDVData* GetEditingData() override;
    // The table's in-place editor while it edits this cell.
    TDVScroller* GetCellEditor() override;
    int GetHeight(bool useBest);
    int GetMinContentWidth(TDVStyle& style, const TDVResolutionInfo* r, bool device);
    TDVCellVAlign GetEffectiveVAlign() const;
    int GetVShift();
    void AssignAttributes(const TDVTableCellData& source, bool divideSizes, int rowDivisor, int colDivisor);
    void AssignGeometry(const TDVTableCellData& source);
    bool CanDeleteContent();
    // The cell leaves the grid for an undo list (owner: the document that
    // held its table) or comes back; its items hear it either way.
    void MovingToUndoList(TCustomDVData* owner);
    void MovingFromUndoList();
    // Only the items hear it: the cell goes or comes with its whole table.
    void ItemsMovingToUndoList();
    void ItemsMovingFromUndoList();

    // --- Overrides of the nested document ---
    // Lines dropped are lines to be made again by the next layout.
    void ClearDrawLines() override;
    TCustomDVData* GetEnclosingData() override;
    TCustomDVData* GetOuterEnclosingData() override;
    // The document holding the table and the table's index in it (none
    // while the table is not in a document, or the cell in an undo list).
    void GetParentItemPosition(TCustomDVData*& data, int& itemNo) override;
    TDVOptions GetOptions() override;
    void DoItemAction(TDVItemAction action, TCustomDVItemInfo* item, std::string& text) override;
    TColor GetColor() override;
    void GetOrigin(int& x, int& y) override;
    void GetOutermostOrigin(int& x, int& y) override;
    int GetAreaWidth() override;
    int GetAreaHeight() override;
    int GetHorzScrollOffset() override;
    int GetVertScrollOffset() override;
    TDVBackground* GetBackground() override { return background_.get(); }
    // Behind an item that draws itself transparently: the cell's own
    // background, else (with no colour of its own) the table's picture
    // placed relative to the table. The buffer covers the asked rectangle
    // only, never the whole cell.
    void PaintToBuffer(int itemNo, platform::TRect& r, bool& useBitmap, std::unique_ptr<platform::TBitmap>& bitmap,
                       TColor& color, bool computeRect) override;
    std::string DoItemHint(TDVDocumentHooks* data, int itemNo, const std::string& hint) override;
    TDVMarkerList* GetMarkerList(bool allowCreate) override;
    TDVSeqList* GetSeqList(bool allowCreate) override;
    void DoControlAction(TDVControlAction action, int itemNo, TCustomDVItemInfo* item,
                         platform::TDocControl* control) override;
    bool AllowsPageBreaks() override { return false; }

    // ===== Properties by name (DVTableOps.cpp) =====
    // Integers: "Color", "BorderColor", "BorderLightColor", "VAlign",
    // "BackgroundStyle", "BestWidth", "BestHeight"; texts:
    // "BackgroundImageFileName", "Hint".
    bool ReadIntProperty(const std::string& name, int32_t& value) const override;
    bool WriteIntProperty(const std::string& name, int32_t value) override;
    bool ReadStrProperty(const std::string& name, std::string& value) const override;
    bool WriteStrProperty(const std::string& name, const std::string& value) override;

private:
    // The document holding the cell's content now (see GetEditingData).
    TCustomDVFormattedData& Content();
    // The document that holds the table (the undo owner while detached).
    TCustomDVData* Holder() const;
    int CellHPadding() const;
    int CellVPadding() const;

    struct TTexts {
        std::string BackgroundImageFileName, Hint;
    };
    std::unique_ptr<TTexts> texts_;
    std::unique_ptr<TDVBackground> background_;
    TCustomDVData* undoOwner_ = nullptr;
};

// Switches the primitives' recording off for its lifetime, whatever way the
// scope is left.
class TDVTableRecordingOff {
public:
    explicit TDVTableRecordingOff(TDVTableRows& rows);
    ~TDVTableRecordingOff();
    TDVTableRecordingOff(const TDVTableRecordingOff&) = delete;
    TDVTableRecordingOff& operator=(const TDVTableRecordingOff&) = delete;

private:
    TDVTableRows& rows_;
};

// One row: the column slots.
class TDVTableRow : public TDVDataList {
public:
    TDVTableRow(int colCount, TDVTableRows* rows);
    ~TDVTableRow() override;

    TDVCellVAlign VAlign = TDVCellVAlign::dvcTop;
    bool PageBreakBefore = false;
    TDVTableRows* Rows() const { return rows_; }
    void SetRows(TDVTableRows* rows) { rows_ = rows; }

    TCustomDVData* GetOwnerDVData() override;

    TDVTableCellData* GetCell(int index) const { return static_cast<TDVTableCellData*>(Items(index)); }
    // Asks the processor to start loading what a walk over the rows reads,
    // ahead of it: stage 0 the row, 1 (the row loaded) its list of cells,
    // 2 (the list loaded) the spans and sizes of its first `cols` cells.
    void Prefetch(int stage, int cols) const;
    TDVTableCellData* AddCell();
    TDVTableCellData* InsertCell(int index);
    void InsertEmpty(int index);
    void InsertCellObject(int index, std::unique_ptr<TDVTableCellData> cell);
    void PutCell(int index, std::unique_ptr<TDVTableCellData> cell);
    // Takes the cell out of its slot, leaving nil there.
    std::unique_ptr<TDVTableCellData> TakeCell(int index);

    // The largest BestHeight of the cells not spanning rows (0: none).
    int GetBestHeight() const;
    // The largest height of those cells; 10 when that is 0.
    int GetHeight(bool useBest) const;
    bool HasCellsOutside(int rowIndex, int firstRow, int rowCount) const;

private:
    // Raises "No memory" when one more slot would pass the bound on cells.
    void CheckRoom() const;

    TDVTableRows* rows_;
};

// The rows of one table.
class TDVTableRows : public TDVList<TDVTableRow> {
public:
    TDVTableRows(int rowCount, int colCount, TCustomDVData* data, TDVTableItemInfo* table);
    ~TDVTableRows() override;

    TCustomDVData* DVData = nullptr;
    TDVTableItemInfo* Table = nullptr;

    void Reset(int rowCount, int colCount);
    bool IsEmpty() const;
    TDVTableRow* AddRow(int colCount);
    TDVTableRow* InsertRow(int index, int colCount);
    void InsertRowObject(int index, std::unique_ptr<TDVTableRow> row);
    TDVTableRow* GetItem(int index) const { return Items(index); }
    // Per row, the sum of the positive BestWidth values of the cells in the
    // column range, or of the negative ones once one appears; over the rows
    // the most negative sum when one is negative, else the largest.
    int64_t GetRangeBestWidth(int firstRow, int firstCol, int rowCount, int colCount) const;
    // The cell covering (row, col): its own or the merged cell whose spans
    // reach it from the left or above; nullptr (-1, -1) when none does.
    TDVTableCellData* GetMainCell(int row, int col, int& mainRow, int& mainCol) const;

    // --- Structure: merging, splitting, rows and columns (DVTableMerge.cpp) ---
    // Primitives, each with its inverse. Blocks are (row, col, rowCount,
    // colCount); every primitive that adds slots checks the grid's bounds
    // before allocating, and raises "Invalid row or column index" for a
    // range outside the grid.
    void InsertRowsAt(int index, int count);
    void DeleteRowsAt(int index, int count);
    void SetSpan(int row, int col, bool isColSpan, int value);
    void SpreadOverEmptyCells(int row, int col, int colSpan);
    void UnspreadCell(int row, int col, int colSpan);
    void FreeCells(int row, int col, int rowCount, int colCount);
    void CreateCells(int row, int col, int rowCount, int colCount);
    void InsertEmptySlots(int row, int col, int rowCount, int colCount);
    void DeleteSlots(int row, int col, int rowCount, int colCount);
    // Splits the cell at (row, col) at newRow (newCol); answers the old
    // BestHeight (BestWidth), which the join takes back.
    int32_t SplitCellHorz(int row, int col, bool divideHeight, int newRow);
    void JoinCellHorz(int row, int col, int32_t bestHeight, int newRow);
    int32_t SplitCellVert(int row, int col, bool divideWidth, int newCol);
    void JoinCellVert(int row, int col, int32_t bestWidth, int newCol);
    // Cuts the spans to the grid; answers whether a merge is needed (false
    // for a top-left corner outside the grid). A span below 1 raises
    // "Parameters for cell merging are not correct".
    bool NormalizeMergeSpans(int topRow, int leftCol, int& rowSpan, int& colSpan) const;
    bool CanMerge(int topRow, int leftCol, bool lenient, int rowSpan, int colSpan) const;
    // Merges the rectangle into its top-left cell; answers whether it did.
    // An impossible rectangle (or one outside the grid) is refused with a
    // beep and nothing changes.
    bool MergeCells(int topRow, int leftCol, int colSpan, int rowSpan, bool allowUndo, bool lenient,
                    bool setBestWidth);
    void DoMerge(int topRow, int leftCol, int rowSpan, int colSpan, bool setBestWidth);
    // Merged cells are kept whole: a cell covering the place widens or
    // shrinks, one cut by a deletion is split first.
    void InsertColumns(int index, int count, int copyIndex, bool divideWidths);
    void InsertRows(int index, int count, bool divideHeights, int copyIndex);
    void DeleteRows(int index, int count, bool divideHeights);
    void DeleteColumns(int index, int count, bool divideWidths);
    // Empties the listed cells (rows[i], cols[i]), leaving one empty text
    // item in the style of each cell's first untagged text item and the
    // paragraph style of its first item (0 where there is none). With a
    // record the cells themselves go to it and new empty cells with the
    // same attributes, geometry and spans take their slots.
    void ClearCells(const std::vector<int>& rows, const std::vector<int>& cols,
                    TDVUndoCellsClear* record = nullptr);

    // --- Undo (DVTableMerge.cpp) ---
    // Whether the primitives record: the table is attached to its document,
    // that document is itself editing data (a table in a cell records only
    // through the editor open on that cell) and no replay runs.
    bool RecordsUndo() const;
    // Above 0 while the primitives record nothing (see TDVTableRecordingOff).
    int NoRecording = 0;
    // A cell's integer property set by a structural change: recorded as a
    // cell property change when the primitives record, else stored.
    void SetCellIntProperty(int row, int col, const char* name, int32_t value);
    // The merge made again by a redo: as DoMerge, the top-left cell then
    // taking bestWidth; record (may be nullptr) receives what a merge keeps.
    void RedoMerge(int topRow, int leftCol, int rowSpan, int colSpan, int32_t bestWidth, TDVUndoMerge* record);
    // A record of the kind from the table undo factory when the primitives
    // record (itemNo -1: the table's own number is looked up); nullptr when
    // nothing is recorded.
    TDVUndoTableInfo* MakeUndoRecord(int itemNo, TDVTableUndoKind kind);
    // In an editor: the cell's document becomes one empty text item in
    // styleNo and paraNo (the old styles recorded first). Elsewhere the
    // cell keeps its default empty item.
    void ResetEmptyCellStyle(int itemNo, int row, int col, int32_t styleNo, int32_t paraNo);
    // With a record, the rows go to it, their cells to the undo list;
    // without one they are freed.
    void MoveRowsToUndo(int itemNo, int index, TDVUndoDeleteRows* record, int count);
    // Puts the rows back at index, in list order, their cells owned again.
    void RestoreRows(int index, std::vector<std::unique_ptr<TDVTableRow>>& list);
    // The same for the slots of a column range in every row.
    void MoveColsToUndo(int itemNo, int index, TDVUndoDeleteCols* record, int count);
    void RestoreCols(int index, int count, std::vector<std::unique_ptr<TDVTableCellData>>& list);
    // The cells of the block are owned by their rows again and leave the
    // undo list.
    void RestoreCellsFromUndo(int row, int col, int rowCount, int colCount);
    // Puts the cleared cells of the record back, freeing those that
    // replaced them.
    void UndoClearCells(TDVUndoCellsClear& record);
    // Gives every merged cell of the record back its slot and its items,
    // and the top-left cell its old spans and BestWidth.
    void UndoMerge(TDVUndoMerge& record);

private:
    void DoMergeRecorded(int topRow, int leftCol, int rowSpan, int colSpan, bool setBestWidth,
                         TDVUndoMerge* record);
};

// The printable contents of a table's cells, asked by the layout of a
// printing copy (which leaves the cells' own geometry alone) and by the
// painting of a printed slice.
class TDVTableCellPrinter {
public:
    virtual ~TDVTableCellPrinter() = default;
    // Formats the printable content of the cell whose own slot is (row, col)
    // to the content width; answers its height (-1: the cell has none).
    // minWidth: the content's minimal width as the table measured it at this
    // resolution, -1 when the table did not measure it.
    virtual int FormatCell(int row, int col, int width, int64_t minWidth) = 0;
    // Draws the content of that cell whose box (padding included) has its
    // top-left corner at (x, y) on canvas, inside clip.
    virtual void DrawCell(platform::TCanvas& canvas, int row, int col, int x, int y, const platform::TRect& clip) = 0;
    // The device the cells are drawn for: the table's lengths (border
    // widths, spacings, rules) are scaled to it when a slice is painted.
    virtual const TDVResolutionInfo* Resolution() const { return nullptr; }
};

// The result of laying the table out, in device units.
class TDVTableItemFormattingInfo {
public:
    explicit TDVTableItemFormattingInfo(bool withPageList = false);

    TDVIntegerList ColWidths, ColStarts, RowHeights, RowStarts;
    int32_t TableWidth = 0, TableHeight = 0;
    // The covering cell of every slot, as row * ColCount + column of the
    // cell's own slot (-1: none), made by each layout so that painting finds
    // the cells reaching into a row without walking the grid.
    std::vector<int32_t> CoverMap;
    // Only the printing copy of the record keeps pages.
    bool WithPageList = false;
    // The printing copy: each cell's box (relative to the table) by its own
    // slot, row * ColCount + column, and the contents that draw the cells.
    std::vector<platform::TRect> CellRects;
    TDVTableCellPrinter* Cells = nullptr;
    // The screen layout's column minimums: the largest minimal content width
    // of the column's one-column cells and how many cells have it; whether a
    // cell spans rows; the minimal width with the table's BestWidth; the
    // width the layout was given.
    std::vector<int64_t> ColMinMax;
    std::vector<int32_t> ColMinCount;
    bool HasRowSpans = false;
    int32_t MinWidthWithBest = -1;
    int32_t DocWidth = -1;

    void Clear();
    void ResetCounts();
};

class TDVTableItemInfo : public TDVFullLineItemInfo, public TDVPropertyObject {
public:
    // The registry's constructor: one row of one cell.
    explicit TDVTableItemInfo(TDVDocumentHooks* data = nullptr);
    TDVTableItemInfo(int rowCount, int colCount, TDVDocumentHooks* data);
    ~TDVTableItemInfo() override;
    DV_ITEM_CLASS(TDVTableItemInfo)

    // A table of the given size for data (checked against the bounds first).
    static std::unique_ptr<TDVTableItemInfo> CreateWithSize(int rowCount, int colCount, TDVDocumentHooks* data);

    // State bits.
    static constexpr uint16_t kStateAttached = 1 << 0;
    static constexpr uint16_t kStateInEditor = 1 << 1;
    static constexpr uint16_t kStateLayOutAgain = 1 << 2;
    static constexpr uint16_t kStateResizingColumn = 1 << 4;
    static constexpr uint16_t kStateResizeShift = 1 << 5;
    static constexpr uint16_t kStateCellsSelected = 1 << 8;

    // --- Published properties ---
    TDVTableOptions Options = dvtoEditing | dvtoRowSizing | dvtoColSizing | dvtoRowSelect | dvtoColSelect;
    TDVTablePrintOptions PrintOptions = dvtoHalftoneBorders | dvtoRowsSplit;
    TDVHTMLLength BestWidth = 0;
    TColor Color = platform::clWindow;
    int32_t HeadingRowCount = 0;
    std::string TextRowSeparator = "\r\n";
    std::string TextColSeparator = "\r\n";
    int32_t BorderWidth = 0;
    TColor BorderColor = platform::clWindowText;
    TColor BorderLightColor = platform::clBtnHighlight;
    TDVTableBorderStyle BorderStyle = TDVTableBorderStyle::dvtbRaised;
    int32_t BorderHSpacing = 2, BorderVSpacing = 2;
    TDVBooleanRect VisibleBorders{true};
    int32_t CellBorderWidth = 0;
    TColor CellBorderColor = platform::clWindowText;
    TColor CellBorderLightColor = platform::clBtnHighlight;
    TDVTableBorderStyle CellBorderStyle = TDVTableBorderStyle::dvtbLowered;
    int32_t CellHSpacing = 2, CellVSpacing = 2;
    int32_t CellHPadding = 1, CellVPadding = 1;
    int32_t HRuleWidth = 0, VRuleWidth = 0;
    TColor HRuleColor = platform::clWindowText, VRuleColor = platform::clWindowText;
    bool HOutermostRule = false, VOutermostRule = false;
    TDVCellEditingEvent OnCellEditing;
    TDVCellEndEditEvent OnCellEndEdit;
    TDVTableDrawBorderEvent OnDrawBorder;

    int GetCellPadding() const { return CellHPadding; }
    TBackgroundStyle GetBackgroundStyle() const;
    void SetBackgroundStyle(TBackgroundStyle style);
    platform::TGraphic* GetBackgroundImage() const;
    void SetBackgroundImage(const platform::TGraphic* graphic);
    TDVBackground* Background() const { return background_.get(); }

    // --- Grid ---
    TDVTableRows& Rows() { return *rows_; }
    const TDVTableRows& Rows() const { return *rows_; }
    TDVTableItemFormattingInfo& FormattingInfo() { return *formatting_; }
    // The slot as it stands (nullptr when covered); outside the grid raises
    // "Invalid row or column index".
    TDVTableCellData* GetCell(int row, int col) const;
    int ColCount() const;
    int RowCount() const;
    // The cell selection: the anchor cell and the extent as row and column
    // offsets from it; it holds while kStateCellsSelected is set.
    int SelStartRow = -1, SelStartCol = -1, SelRowOffs = 0, SelColOffs = 0;
    void SelectCells(int startRow, int startCol, int rowOffs, int colOffs);
    void DeselectCells();
    // The selection's rectangle cut to the grid; false without a selection.
    bool GetNormalizedSelectionBounds(int& topRow, int& leftCol, int& rowCount, int& colCount) const;
    // The document holding the table (the constructor's until inserted).
    TCustomDVData* HoldingData() const { return rows_->DVData; }

    uint16_t State = 0;
    // The position where the table was last drawn (cells' scroll offsets).
    int32_t DrawX = 0, DrawY = 0;

    // A change of content, properties or structure: the next layout runs
    // whatever the width. A change the table reports itself leaves the
    // cells it did not reach as they were: the next screen layout formats
    // only cells whose width or items changed.
    void Changed() {
        State |= kStateLayOutAgain;
        layoutReported_ = true;
        layoutCurrent_ = false;
        ++layoutRound_;
    }
    // The table's background colour: Color, else its paragraph's
    // background, else (when asked) the holding document's colour.
    TColor GetTableColor(bool useDocumentColor);

    // --- Layout (DVTableLayout.cpp) ---
    // Lays the table out for the available width docWidth into target (the
    // table's own record on the screen), formatting every cell to its width.
    void Layout(int docWidth, bool force, const TDVResolutionInfo* r, TDVTableItemFormattingInfo& target);
    // Lays the printing copy out into target at the resolution r: the cells'
    // places go into target.CellRects and their printable contents are
    // formatted through target.Cells; the cells and StoredWidth keep the
    // screen layout's values.
    void LayoutForPrint(int docWidth, const TDVResolutionInfo& r, TDVTableItemFormattingInfo& target);
    // The smallest width, with or without the table's own BestWidth.
    int MinWidth(bool withBest, const TDVResolutionInfo* r);
    // The open editor's cell changed: its row and the table's size are put
    // right in place when its column keeps its minimum and no cell spans
    // rows. False when the table must be laid out again instead.
    bool RelayoutEditedCell(bool& heightChanged);
    // Whether every column gets a pixel width from its cells.
    bool AllColumnsFixed() const;
    int GetMinWidth(const TDVResolutionInfo* r, TCanvas* canvas, TDVDocumentHooks* data) override;
    void AdjustToDocWidth(TCanvas& canvas, TDVStyle& style, int docWidth, const TDVResolutionInfo* r,
                          TDVDrawLineInfo* printDrawItem, bool force, bool printing, int& descent,
                          int& height) override;
    bool GetBoolProperty(int code) const override;
    // The width the last layout was made for (0: none).
    int32_t StoredWidth = 0;

    // --- Painting (DVTablePaint.cpp) ---
    // Paints rows firstRow..lastRow of the layout f with the table's top-left
    // corner at (x, y) on canvas, inside clip (canvas coordinates). lastRow
    // -1: the last row. selected: the table lies in its document's
    // selection, and every cell is drawn selected (not when printing).
    void PaintTo(platform::TCanvas& canvas, int x, int y, const platform::TRect& clip,
                 const TDVTableItemFormattingInfo& f, int firstRow = 0, int lastRow = -1, bool selected = false);
    void PaintFullWidth(int left, int right, int top, TCanvas& canvas, uint32_t state, TDVStyle& style,
                        const platform::TRect& clip, const TDVDrawLineInfo* drawItem) override;
    void PaintTableBackground(platform::TCanvas& canvas, const platform::TRect& r);
    // The step of PaintTo that paints one cell, with what it needs of the
    // table's painting.
    struct TCellPaint;
    void PaintCell(const TCellPaint& p, int row, int col, TDVTableCellData* cell);

    // --- Printing (DVTablePrint.cpp) ---
    std::unique_ptr<TDVDrawLineInfo> CreatePrintingDrawItem(TDVDocumentHooks* data,
                                                            const TDVResolutionInfo& r) override;
    // Draws the slice of drawItem whose index in its parts list is given by
    // the draw item's PrintPart (set by the page drawing), x..x2 the room.
    void Print(TCanvas& canvas, int x, int y, int x2, bool preview, bool correction, const TDVResolutionInfo& r,
               TDVStyle& style, const TDVDrawLineInfo* drawItem, TDVColorMode colorMode,
               TDVDocumentHooks* data) override;
    // Fills r with the table's picture, or its colour for the colour mode.
    void PrintBackground(TCanvas& canvas, const platform::TRect& r, TDVColorMode colorMode);
    // One border (the table's with row and column -1, or a cell's); width is
    // the property value. Rings stop at the rectangle's middle and lines are
    // cut to the clip, so any width ends.
    void DrawBorder(platform::TCanvas& canvas, int left, int top, int right, int bottom, int width,
                    TColor lightColor, TColor color, TColor backgroundColor, TDVTableBorderStyle style,
                    bool showGrid, bool editing, bool printing, const platform::TRect& clip,
                    const TDVBooleanRect* visibleBorders, int row, int col);
    // A rule of width lines, the first at x - width div 2 (y likewise).
    void DrawVRule(platform::TCanvas& canvas, int x, int top, int bottom, int width, const platform::TRect& clip);
    void DrawHRule(platform::TCanvas& canvas, int y, int left, int right, int width, const platform::TRect& clip);
    static int GetAlignOffset(int a, int b, int alignment);
    // Whether the grid line of a hidden side (0 top, 1 bottom, 2 left,
    // 3 right) of the cell at (row, col) is left to a neighbour's border.
    bool SkipGridSide(int row, int col, int side);
    // The last index whose start is below value (0 for lists shorter than 2).
    static int FindStartIndex(int64_t value, const TDVIntegerList& starts);

    // --- Item operations ---
    int GetHeight(TDVStyle&) const override { return formatting_->TableHeight; }
    int GetWidth(TDVStyle&) const override { return formatting_->TableWidth; }
    void Inserted(TDVDocumentHooks* data, int itemNo) override;
    void MovingToUndoList(int itemNo, TDVDocumentHooks* data) override;
    void MovingFromUndoList(int itemNo, TDVDocumentHooks* data) override;
    TDVDocumentHooks* GetSubData(void*& position, int code) override;
    bool VisitSubDataBefore(const TDVDocumentHooks* sub, const std::function<bool(TDVDocumentHooks*)>& visit) override;
    // The table's paragraph style, then the items of every cell.
    void MarkUsedStyles(TDVUsedStyles& used) override;
    void RenumberStyles(TDVUsedStyles& used) override;
    // The hyperlinks of the cells join the outermost document's list, in
    // row order, numbered on from jumpNo.
    int BuildJumps(int left, int top, int jumpNo) override;
    // The holding editor is about to record a change while the selection is
    // inside the table: an open cell editor's lists are handed over first.
    void ContentChanging() override;

    // --- RTF output (DVTableRTF.cpp) ---
    // The colours of the table's borders, rules and cells, added to the
    // file's colour table; the cells' documents are walked by the writer.
    void FillRTFTables(TDVRTFSaveInfo& info, TDVDocumentHooks* data) override;
    // The rows at table level info.Level + 1; the cells' documents written
    // one level deeper. A layout that does not match the grid is made again
    // before the cell edges are written.
    void WriteRTF(TStream& stream, TDVDocumentHooks* data, int itemNo, const std::string& text,
                  TDVRTFSaveInfo& info) override;

private:
    // The steps of WriteRTF: the row's alignment word, the row's words, its
    // cells' definitions and the cells' bodies. A slot's covering cell:
    struct TRTFCellCover;
    std::string RTFRowAlignment(TCustomDVData* holder) const;
    std::string RTFRowWords(int r, const std::string& align, const std::string& itap, TCustomDVData* holder,
                            const TDVRTFSaveInfo& info);
    std::string RTFCellDefinitions(int r, const std::vector<TRTFCellCover>& rowMains, bool haveLists,
                                   TCustomDVData* holder, const TDVRTFSaveInfo& info);
    void WriteRTFCellBodies(TStream& stream, int r, const std::vector<TRTFCellCover>& rowMains, const char* cellWord,
                            const std::string& itap, TDVRTFSaveInfo& info);

public:

    // --- HTML and plain text (DVTableHTML.cpp) ---
    // The table as HTML: the classic form, or the style-sheet form when CSS
    // is asked for (info.CSS) or the options hold dvsoHtmlCSS; the cells'
    // documents are written by their own writers.
    void WriteHTML(TStream& stream, TDVDocumentHooks* data, int itemNo, const std::string& text,
                   TDVHTMLSaveInfo& info) override;

private:
    // The steps of WriteHTML: a cell's border declarations, the table's
    // opening tag and one cell written whole. How the table is written:
    struct THTMLTableForm;
    std::string HTMLCellBorder(const TDVTableCellData* c) const;
    std::string HTMLTableLine(const THTMLTableForm& form, TDVDocumentHooks* data, int itemNo, TDVHTMLSaveInfo& info);
    void WriteHTMLCell(TStream& stream, const THTMLTableForm& form, TDVTableCellData* cell, TDVDocumentHooks* data,
                       int itemNo, TDVHTMLSaveInfo& info, THTMLWriteOptions cellOpt);

public:
    // The cells' texts, TextColSeparator between the cells of a row and
    // TextRowSeparator after each row.
    void GetPlainText(std::string& text, TDVDocumentHooks* data, int itemNo, int lineWidthChars,
                      bool unicode) const override;

    // --- Rows and columns (DVTableMerge.cpp) ---
    // Bad indexes raise "Invalid row or column index"; each change lays the
    // table out again and marks the holding document changed.
    void InsertCols(int index, int count, int copyIndex, bool select);
    void InsertRows(int index, int count, int copyIndex, bool select);
    void DeleteCols(int index, int count, bool divideWidths);
    void DeleteRows(int index, int count, bool divideHeights);
    // Deletes every row in which no column holds a cell of its own, from
    // the last row to the first; cells spanning into them shrink.
    void DeleteEmptyRows();
    // Strict merge of the rectangle into its top-left cell; a top-left
    // corner outside the grid raises "Invalid row or column index".
    bool MergeCells(int topRow, int leftCol, int colSpan, int rowSpan);

    // --- Mouse handling (DVTableMouse.cpp) ---
    // Table coordinates: relative to the table's top-left corner. The
    // border hit tests answer the border's index (-1: none), the start of
    // the column (row) before it and the border's centre line.
    int GetColumnBorderAt(int x, int& col, int& borderX) const;
    int GetRowBorderAt(int y, int& row, int& borderY) const;
    // The first column (row) whose box holds x (y); -1 when none.
    int GetColumnAt(int x) const;
    int GetRowAt(int y) const;
    // The cell whose box, shrunk by one pixel, holds the point (its own
    // slot in col and row); false when none or without a layout that fits
    // the grid.
    bool GetCellAt(int x, int y, int& col, int& row) const;
    // The same, trying the last cell found first; every hit is kept.
    bool GetCellAtCached(int x, int y, int& col, int& row);
    // Whether the cell covering (row, col) overlaps the cell selection.
    bool IsCellSelected(int row, int col) const;
    bool MouseMove(platform::TShiftState shift, int x, int y, int itemNo, TDVDocumentHooks* data) override;
    bool MouseDown(platform::TMouseButton button, platform::TShiftState shift, int x, int y, int itemNo,
                   TDVDocumentHooks* data) override;
    bool MouseUp(platform::TMouseButton button, platform::TShiftState shift, int x, int y, int itemNo,
                 TDVDocumentHooks* data) override;
    // The holding document forgot the table as its mouse holder: a resize
    // ends without a change, its guide taken away; a cell selection by
    // dragging ends where it is.
    void MouseCaptureLost() override;
    // The cell under the point (table coordinates); nullptr when none.
    TDVDocumentHooks* GetSubDataAt(int x, int y) override;
    // The overlay that shows where a dragged border would go (table is the
    // table being resized).
    static void DrawResizeGuide(void* table, TCustomDVFormattedData* sender, platform::TShiftState shift, int x, int y,
                                platform::TCanvas& canvas, const platform::TRect& viewport);
    // Dotted lines of one-pixel dots, on, off, on, off, on, then three off,
    // from y1 (x1); every group begun before y2 (x2) is drawn whole.
    static void DrawDottedVLine(platform::TCanvas& canvas, int x, int y1, int y2);
    static void DrawDottedHLine(platform::TCanvas& canvas, int x1, int x2, int y);
    // A row border dragged to newY (from the row's start); a column border
    // to newX (from the column's start), with shift the next column keeping
    // its width rather than its right border. oldBottom is kept for callers.
    void ApplyRowResize(int row, int newY, int oldBottom);
    void ApplyColumnResize(int col, int newX, bool shift);
    // Gives the column the content width (pixels, or the percentage of the
    // table's inner width that it makes).
    void SetColumnPixelWidth(int col, int width);
    void SetColumnPercentWidth(int col, int width);
    // Opens the in-place editor over the cell at (row, col) (a table in an
    // editor that records changes); unless automatic, OnCellEditing may
    // refuse. Whether an editor is open on the cell afterwards.
    bool StartCellEditing(int row, int col, bool automatic, bool selectAll = false, bool caretAtStart = false,
                          bool caretAtEnd = false, bool readOnly = false);
    // OnCellEditing's answer (true without a handler).
    bool DoCellEditing(int row, int col, bool automatic);
    // The cell an editor is open on; false when none is.
    bool GetEditedCell(int& row, int& col) const;
    // The last cell found under the mouse, the cell last clicked (or whose
    // editing started); -1 when none.
    int HitRow = -1, HitCol = -1;
    int ClickedRow = -1, ClickedCol = -1;
    // Above 0 the table ignores the mouse.
    int MouseIgnoreCount = 0;
    // Set while the mouse extends a cell selection.
    bool SelectingCells = false;
    // A border being dragged: its index (-1: none), the mouse where the drag
    // began, the mouse's offset from the border, the limits the guide may
    // not pass (-1: none) and the table's place in its document.
    struct TResizeDrag {
        int Index = -1;
        int StartX = 0, StartY = 0;
        int Offset = 0;
        int Limit1 = -1, Limit2 = -1;
        int TableLeft = 0, TableTop = 0;
    };
    TResizeDrag ResizeDrag;

private:
    // The document holding the table from now on; the editor bit follows it.
    void AttachTo(TCustomDVData& data);
    // Every cell's items told that they move to (or from) the undo list.
    void CellItemsMoving(bool toUndoList);
    // The mouse handling's helpers (DVTableMouse.cpp).
    TCustomDVFormattedData* HoldingFormattedData() const;
    bool IsEditable() const;
    bool LayoutFitsGrid() const;
    void ForwardToCell(int kind, platform::TMouseButton button, platform::TShiftState shift, int row, int col, int x,
                       int y);
    // Capture in the holding document (the table's place kept in
    // ResizeDrag), and its release; the guide's overlay taken away.
    bool CaptureMouse();
    void ReleaseMouse();
    void EndResizeDrag();
    void ResizeApplied(int val1, int val2);
    void SetCellSize(int row, int col, bool width, int32_t value);
    // The column widths without the change bracket (their callers hold it).
    void PixelWidthOf(int col, int width);
    void PercentWidthOf(int col, int width);
    // The press that opened a cell's editor goes on in that editor until
    // the release: the moves and the release are handed to it.
    void PassClickToEditor(platform::TMouseButton button, platform::TShiftState shift, int x, int y);
    void EndEditorPress(int x, int y);
    void EndEditorPress(int x, int y, platform::TMouseButton button, platform::TShiftState shift);
    TDVTableInplaceEdit* PressedEditor() const;
    bool MoveLeavesEditedCell(int x, int y);
    int EditorX(int x) const;
    int EditorY(int y) const;
    bool editorPressed_ = false;
    platform::TMouseButton pressedButton_ = platform::TMouseButton::mbLeft;
    // What the mouse extends while SelectingCells: cells, rows or columns.
    int selectKind_ = 0;
    // The documents holding the capture and showing the guide (nullptr: none).
    TCustomDVFormattedData* captureData_ = nullptr;
    TCustomDVFormattedData* guideData_ = nullptr;
    // The device of the printed slice being painted (nullptr: the screen);
    // DrawBorder scales the widths it is given to it.
    const TDVResolutionInfo* paintRes_ = nullptr;

public:
    // --- Stored form (DVTableDVF.cpp) ---
    // The file name of the background picture (string attribute 3, the
    // extra property "filename").
    std::string BackgroundImageFileName;
    int GetDVFExtraPropertyCount() const override;
    void SaveDVFExtraProperties(TStream& stream) const override;
    bool ReadStrAttribute(int number, std::string& text) const override;
    bool WriteStrAttribute(int number, const std::string& text) override;
    void WriteDVFRecord(TStream& stream, TDVDocumentHooks* data, int itemNo, int32_t paraNo,
                        const std::string& text, bool forceContinue) const override;
    // The record of the cells of the rectangle only (a copied selection);
    // the rectangle is cut to the grid.
    void WriteDVFCellRange(TStream& stream, TDVDocumentHooks* data, int32_t paraNo, const std::string& text,
                           int firstRow, int firstCol, int rowCount, int colCount, bool forceContinue) const;
    // The record of the selected cells (the clipboard's copy of a selection
    // inside the table); false, writing nothing, without a cell selection.
    bool WriteDVFSelectedCells(TStream& stream, TDVDocumentHooks* data, int paraNo) override;
    // The record of one printed slice (its index in info's parts list): the
    // repeated heading rows, then the slice's rows, each cell with only the
    // page of its printable content that the slice shows.
    void WriteDVFPrintedPart(TStream& stream, TDVDocumentHooks* data, int32_t paraNo, const std::string& text,
                             const TDVTablePrintInfo& info, int slice, bool forceContinue) const;
    void BeginDVFRead(int saveType) override { dvfSaveType_ = saveType; }
    int GetDVFNameLine() const override { return 0; }
    bool ReadDVFLine(std::string_view line, TDVDocumentHooks* data, int lineIndex, int lineCount) override;

    // ===== Operations with undo (DVTableOps.cpp) =====
    // The editing data that records the table's changes: the document
    // holding the table, when it is editing data, the table is attached and
    // no replay runs; nullptr otherwise (the changes are then stored).
    TDVEditDVData* RecordingEditor() const;
    // The table's item number in its holding document (-1: not in it);
    // the number found last is tried first.
    int ItemNoInHolder() const;
    // Whether the table may be changed now (the holding editor allows it).
    bool CanChangeTable();
    // Every structural change and replay ends here: the layout is due, a
    // selection not wholly inside the grid goes, other cell coordinates
    // outside it become -1.
    void GridChanged();
    // Whether a structural operation is running (another one beeps).
    bool StructureBusy() const { return structureBusy_ > 0; }

    // Property setters: in an editor through ChangeTableIntProperty (one
    // undo step), else stored.
    void SetBestWidth(TDVHTMLLength value);
    void SetBorderColor(TColor value);
    void SetBorderHSpacing(int32_t value);
    void SetBorderLightColor(TColor value);
    void SetBorderVSpacing(int32_t value);
    void SetBorderWidth(int32_t value);
    void SetCellBorderColor(TColor value);
    void SetCellBorderLightColor(TColor value);
    void SetCellBorderWidth(int32_t value);
    void SetCellHSpacing(int32_t value);
    void SetCellVSpacing(int32_t value);
    void SetHeadingRowCount(int32_t value);
    void SetHRuleColor(TColor value);
    void SetHRuleWidth(int32_t value);
    void SetVRuleColor(TColor value);
    void SetVRuleWidth(int32_t value);
    void SetBorderStyle(TDVTableBorderStyle value);
    void SetCellBorderStyle(TDVTableBorderStyle value);
    void SetHOutermostRule(bool value);
    void SetVOutermostRule(bool value);
    void SetCellHPadding(int32_t value);
    void SetCellVPadding(int32_t value);
    // Both paddings: in an editor one undo step of two changes.
    void SetCellPadding(int32_t value);
    // Recorded without a new layout; the view is repainted.
    void SetColor(TColor value);
    // Recorded with their own records; sides equal to the current ones
    // record nothing.
    void SetVisibleBorders(bool left, bool top, bool right, bool bottom);
    void SetCellVisibleBorders(int row, int col, bool left, bool top, bool right, bool bottom);
    void SetTableBackgroundImage(const platform::TGraphic* graphic);
    void SetCellBackgroundImage(int row, int col, const platform::TGraphic* graphic);

    // The change of a property by name (see ReadIntProperty for the names):
    // in an editor one undo step (the open cell editor's lists handed over
    // first), else stored. affectsWidth and requiresReformat go to the
    // record and decide the layout when it is replayed. False, changing
    // nothing, for an unknown name.
    bool ChangeTableIntProperty(const std::string& name, int32_t value, bool affectsWidth = true,
                                bool requiresReformat = true);
    bool ChangeTableStrProperty(const std::string& name, const std::string& value);
    // The same for the cell at (row, col) (its own slot; a covered or
    // outside slot raises "Invalid row or column index").
    bool ChangeCellIntProperty(int row, int col, const std::string& name, int32_t value, bool affectsWidth = true,
                               bool requiresReformat = true);
    bool ChangeCellStrProperty(int row, int col, const std::string& name, const std::string& value);
    // Every attribute of source (sizes included) copied onto the cell at
    // (row, col): in an editor one undo step.
    void AssignCellAttributes(int row, int col, const TDVTableCellData& source);

    // The selected cells by their own slots, as IsCellSelected has them:
    // those starting inside the selection and merged cells reaching into
    // it, in the order the selection's slots meet them.
    void GetSelectedCells(std::vector<int>& rows, std::vector<int>& cols) const;
    // Empties every selected cell whose content may be deleted, in one
    // recorded change; false when there was nothing to clear.
    bool ClearSelectedCells();
    // Typing over the selected cells: they are cleared, in one recorded
    // change, and the editor opens at the start of the first of them (the
    // cell covering the selection's top left slot), where the typing goes
    // on. nullptr, with nothing changed, when the cells cannot be edited in
    // place or may not be changed.
    TDVTableInplaceEdit* ClearSelectedCellsForTyping();

    // The main cell next to the cell at (row, col) (its own slot) in the
    // direction: 0 left, 1 up, 2 right, 3 down, 6 next, 7 previous (4 and 5
    // find nothing). Left and right are the previous and the next cell in
    // reading order (row-major, by the slot where each cell begins), as 7
    // and 6 are; up and down the cell above the slot or below the span.
    // nullptr (-1, -1) when there is none.
    TDVTableCellData* FindNeighbourCell(int row, int col, int direction, int& newRow, int& newCol) const;
    // The row and column of the slot holding cell; false (-1, -1) when the
    // table does not hold it.
    bool GetCellPosition(const TDVTableCellData* cell, int& row, int& col) const;

    // The cell that holds the inner keyboard focus (-1: none).
    int FocusedRow = -1, FocusedCol = -1;
    void ClearInnerFocus() override;
    // The keyboard focus enters the table at its first focus target
    // (forward) or its last; MoveFocus goes on from the focused cell's
    // target to the next (previous) one, in that cell's document, then in
    // the cells that follow (precede) it. False when there is none.
    bool TakeFocus(bool forward) override;
    bool MoveFocus(bool forward) override;
    // The cell in the slot (row, col); nullptr for a covered or missing slot.
    TDVTableCellData* SlotCell(int row, int col) const;
    void ClearInnerSelection() override;
    void AfterPropertyChange() override { Changed(); }

    // --- Properties by name (DVTableOps.cpp) ---
    // Integers: "BestWidth", "BorderColor", "BorderHSpacing",
    // "BorderLightColor", "BorderVSpacing", "BorderWidth", "CellBorderColor",
    // "CellBorderLightColor", "CellBorderWidth", "CellHSpacing",
    // "CellVSpacing", "HeadingRowCount", "HRuleColor", "HRuleWidth",
    // "VRuleColor", "VRuleWidth", "BorderStyle", "CellBorderStyle",
    // "HOutermostRule", "VOutermostRule", "CellHPadding", "CellVPadding",
    // "Color", "Options", "PrintOptions", "BackgroundStyle"; texts:
    // "TextRowSeparator", "TextColSeparator", "BackgroundImageFileName".
    bool ReadIntProperty(const std::string& name, int32_t& value) const override;
    bool WriteIntProperty(const std::string& name, int32_t value) override;
    bool ReadStrProperty(const std::string& name, std::string& value) const override;
    bool WriteStrProperty(const std::string& name, const std::string& value) override;

private:
    // The change bracket of the structural operations: the cell editor
    // closed, one undo step in group mode around op (none left when op
    // recorded nothing), the item laid out again, the grid's upkeep.
    // Running already, it beeps and does nothing.
    void RunStructuralChange(const std::function<void()>& op);
    // One recorded step around op in the recording editor, or op alone.
    void RunRecordedStep(const std::function<void(TDVEditDVData* editor, int itemNo)>& op);
    int structureBusy_ = 0;
    mutable int itemNoCache_ = -1;

    // ===== Cell editing (DVTableEdit.cpp) =====
public:
    // The editor open on one of the cells (owned by the control of the
    // holding document), nullptr when none; the cell it edits.
    TDVTableInplaceEdit* InplaceEditor() const { return inplaceEditor_; }
    int EditedRow() const;
    int EditedCol() const;
    // Opens an editor on the cell whose own slot is (row, col), the caret at
    // (caretItemNo, caretOffs) in the cell's document (caretItemNo -1: its
    // start, -2: its end); automatic: opened by a key or a drop rather than
    // by a click (only a click asks OnCellEditing). An editor open on
    // another cell closes first. nullptr when the table is not in an editor
    // control, OnCellEditing refuses, or the slot holds no cell of its own.
    TDVTableInplaceEdit* EditCell(int row, int col, int caretItemNo = -1, int caretOffs = 0, bool automatic = false);
    // Closes the open editor: its lists handed to the holding editor, the
    // items back in the cell, the holding document laid out again (unless
    // quiet), OnCellEndEdit. The editor itself is freed once the messages
    // before it are handled, never inside its own handler. A busy editor
    // raises EDVTableInplaceError.
    void CloseInplaceEditor(bool quiet = false, bool handOver = true);
    // Hands the open editor's undo list, then its redo list, to the holding
    // editor, each as one step holding a TDVUndoCellModify.
    void HandOverEditorUndo();
    // Places the open editor over its cell (sides at most 10,000 pixels).
    void PlaceInplaceEditor();
    // The table drawn at (x, y) in the holding view's client area: an open
    // editor moves with it.
    void MoveTo(int x, int y, bool redraw) override;
    // The editor's change hook: the table laid out again, the editor placed.
    void InplaceEditorChanged();
    // The editor tells the table that it is going.
    void InplaceEditorGone(TDVTableInplaceEdit* editor);
    // The control holding the editor closes it: editing ends (the steps
    // handed over and the table laid out again unless that control is going).
    void InplaceEditorClosing(bool viewGoing) override;
    // Style operations on the selected cells: kind 0 paragraph style, 1 text
    // style, 2 paragraph style conversion, 3 text style conversion, 4
    // paragraph style template, 5 text style template, with its value; one
    // recorded step. False when nothing was done.
    bool ApplyStyleToSelectedCells(int kind, int32_t value);
    // The holding editor's style change of a selection inside the table.
    bool ApplyStyleOperation(TDVDocumentHooks* data, int itemNo, int kind, int32_t value, bool onlySelected) override;

    // The open editor's document when it edits cell, else nullptr.
    TCustomDVData* EditedCellContent(const TDVTableCellData* cell) const;

    // Up or Down from the editor around: the cell in the first row (Down)
    // or the last (Up) under x (table coordinates; the nearest column when
    // x lies between or beside them) is edited, the caret at its start
    // (Down) or end (Up). False when the table is not editable here.
    bool EnterVertically(bool down, int x) override;

private:
    // The style operation run over the given cells in a temporary editor,
    // one TDVUndoMultiCellsModify (for the table's item itemNo) added to the
    // holding editor's open step. True when a cell was done.
    bool RestyleCells(const std::vector<int>& rows, const std::vector<int>& cols, int kind, int32_t value,
                      int itemNo);
    // EditCell's work; askHandler: whether OnCellEditing is asked before a
    // new editor opens.
    TDVTableInplaceEdit* OpenEditor(int row, int col, int caretItemNo, int caretOffs, bool automatic,
                                    bool askHandler);
    // Closes an open editor at once, without handing its lists over.
    void DropInplaceEditor() noexcept;
    TDVTableInplaceEdit* inplaceEditor_ = nullptr;

    // ===== end of operations with undo =====

private:
    void InitTable(int rowCount, int colCount, TDVDocumentHooks* data);
    int dvfSaveType_ = 0;
    // Only changes the table reported since the last screen layout.
    bool layoutReported_ = false;
    // The record is already right for its width (RelayoutEditedCell): the
    // next screen layout at that width keeps it.
    bool layoutCurrent_ = false;
    // Counts changes and screen layouts: a cell's digest found to hold in
    // one round (the minimal width asked, then the layout) holds for it.
    uint32_t layoutRound_ = 1;
    // The cells' minimal widths at a printer's resolution, measured for the
    // table's minimal width in the layout under way (its LayoutPass): the
    // printing layout that follows within the same layout takes them
    // instead of measuring every cell again. Slot r * ColCount + c; -1: not
    // measured.
    struct TPrintMinWidths {
        uint64_t Pass = 0;
        TDVResolutionInfo Res;
        int Rows = 0, Cols = 0;
        std::vector<int64_t> Mins;
    };
    std::unique_ptr<TPrintMinWidths> printMins_;
    friend struct TDVTableLayouter;

    std::unique_ptr<TDVTableItemFormattingInfo> formatting_;
    std::unique_ptr<TDVTableRows> rows_;
    std::unique_ptr<TDVBackground> background_;
};

// Registers the table kind with the item registry (beside the standard kinds).
void RegisterTableItemType();

}  // namespace richtext
