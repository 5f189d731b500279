// Tables on paper: the printing draw item of a table, cut page by page into
// slices of rows (heading rows repeated above each), and the printable
// content of each cell, a small paginated document of its own so that a tall
// cell goes on over pages.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "richtext/edit/DVTable.h"
#include "richtext/model/DVClasses.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/view/DVDataList.h"
#include "richtext/view/DVFontCache.h"
#include "richtext/view/PtDVData.h"

namespace richtext {

class TDVTablePrintInfo;

// The footnotes whose references the cells of printed tables show on a
// page, each with the document and draw line of its reference, gathered
// through nested tables.
struct TDVCellNotes {
    struct TRef {
        TDVFootnotePtblDVData* Note;
        TCustomDVFormattedData* Data;
        int Line;
    };
    // Answers the printable footnote of a note item.
    TCustomMultiPagePtblDVData* Source = nullptr;
    // The notes the page holds already, and whether the separator above
    // them is taken from its room already.
    const TDVFootnoteRefList* List = nullptr;
    bool SeparatorCounted = false;
    std::vector<TRef> Found;
    // While a slice's notes are gathered: after each of its rows, the
    // number of notes found so far.
    std::vector<size_t> RowEnds;

    // Adds the footnote of the item at draw line `line` of data, if it is one.
    void AddLine(TCustomDVFormattedData& data, int line);
    // Adds the footnote of item, shown at draw line `line` of data.
    void AddNote(TCustomDVFormattedData& data, int line, const TDVFootnoteItemInfo* item);
    // The height the notes found take beyond those on List, with the
    // separator when it is not counted yet.
    int64_t Height() const;
    // Entry i: the height the first i + 1 notes found take (as Height).
    std::vector<int64_t> RunningHeights() const;
    // What note r adds to Height after the notes before it: nothing when
    // its item is in onList (List's note items), else its height, with the
    // separator's when it is the first such note (any: one came before).
    int64_t HeightOf(const TRef& r, const std::unordered_set<const TCustomDVItemInfo*>& onList, bool& any) const;
    // Puts the notes not yet on list there, bound to their references; with
    // countFootnotes freeHeight loses their heights (and the separator's
    // when the list is opened).
    void AddTo(std::unique_ptr<TDVFootnoteRefList>& list, int32_t& freeHeight, bool countFootnotes) const;
    // Takes the notes off list; an emptied list is freed.
    void RemoveFrom(std::unique_ptr<TDVFootnoteRefList>& list) const;

private:
    // The notes found, for AddLine's test once they are too many to look through.
    std::unordered_set<const TDVFootnotePtblDVData*> seen_;
};

// The printable content of one cell: shares the cell's items, laid out at
// the printer's resolution to the cell's printed width, and cut into pages
// on demand. Without pages the whole content is drawn.
class TCellPtblDVData : public TDVItemFormattedData {
public:
    // items: the document that holds the cell's items (the cell, or its
    // open editor).
    TCellPtblDVData(TDVTableCellData* cell, TCustomDVData& items, const TDVResolutionInfo& r,
                    TDVTablePrintInfo* table = nullptr);
    ~TCellPtblDVData() override;

    TDVTableCellData* Cell() const { return cell_; }
    // The printing draw item of the table the cell belongs to.
    TDVTablePrintInfo* Table() const { return table_; }
    TColor BackgroundColor = platform::clNone;
    bool HasBackgroundPicture = false;

    // Lays the content out to width on canvas (at the record's resolution);
    // answers its height. Any pages are dropped first. minWidth: the
    // content's minimal width when the table measured it already (-1: the
    // layout measures it).
    int FormatTo(platform::TCanvas& canvas, int width, int64_t minWidth = -1);
    int ContentHeight() const { return DocumentHeight; }
    // The document's font cache measures on the screen: on the printer's
    // canvas the content measures with the fonts its table keeps for the
    // cells it lays out.
    TDVFontInfoCache* GetFontInfoCache(platform::TCanvas* canvas, TCustomDVFormattedData* data) override;

    // --- Pages ---
    // True when nothing is left to place.
    bool Finished() const;
    bool HasPages() const { return pages_ != nullptr; }
    int PagesMade() const { return pagesMade_; }
    // The height the last page made used.
    int LastUsedHeight() const { return lastUsedHeight_; }
    // Places what fits into height as the next page; false (and nothing
    // done) when finished. A first piece taller than height is placed
    // alone: a page always advances.
    bool FormatNextPage(int height);
    // Whether the next page's first piece fits into height (always when it
    // begins a page); empty lines before it are part of that piece. With
    // notes, the footnotes that piece references take their room from
    // height first (notes->Found gathers them).
    bool FitDataToPageHeight(int height, bool firstOnPage, TDVCellNotes* notes = nullptr);
    // Gathers the footnotes that page n shows (the whole content without
    // pages, as DrawPage draws it); depth counts the tables around.
    void CollectNotes(int page, TDVCellNotes& notes, int depth);
    // Marks the note references of the content (nested tables too) to be
    // printed without their numbers, or with them again.
    void HideNoteNumbers(bool hide, int depth);
    // The height a first page made now into height would use, when it
    // would hold the whole content: the content has no pages yet, no nested
    // table, and its lowest line ends within height. False otherwise (only
    // FormatNextPage answers then).
    bool WholeFits(int height, int& used) const;
    // Gives back every page; the content starts afresh.
    void TakeBackAllPages();
    // Gives back the last page made (all of them when there is one).
    void TakeBackLastPage();
    // Draws page n (from 1; the whole content without pages) with the
    // content's top-left corner at (x, y).
    void DrawPage(platform::TCanvas& canvas, int page, int x, int y, const platform::TRect& clip);
    // The draw lines of page n, [first, last] (-1, -2 for none); the whole
    // content without pages.
    void GetPageDrawRange(int page, int& first, int& last) const;

    // --- The document's settings ---
    uint16_t GetStateFlags() override;
    void SetStateFlags(uint16_t) override {}
    TCustomDVData* GetEnclosingData() override { return cell_; }
    TCustomDVData* GetOuterEnclosingData() override { return cell_; }
    TDVStyle* GetDVStyle() override;
    void FillResolutionInfo(platform::TCanvas* canvas, TDVResolutionInfo& r) override;
    int GetAreaWidth() override { return width_; }
    TColor GetColor() override { return BackgroundColor; }

protected:
    bool KnownMinWidth(int64_t& width) override;

private:
    // One run of draw lines placed on a page, moved down by Shift; a nested
    // table's slice (its index in the parts list in Part) stands alone.
    struct TSegment {
        int First = 0, Last = -1;
        int64_t Shift = 0;
        int Part = -1;
    };
    struct TPage {
        std::vector<TSegment> Segments;
    };
    struct TState {
        int CurLine = 0;
        bool Splitting = false;
        int LastUsedHeight = 0;
        int PagesMade = 0;
    };
    // The footnotes of the draw lines [first, last], nested tables whole.
    void CollectLineNotes(int first, int last, TDVCellNotes& notes, int depth);
    // The draw lines [first, last] of the visual line starting at first.
    int LineEnd(int first) const;
    int64_t LineTop(int first, int last) const;
    int64_t LineBottom(int first, int last) const;
    // Whether the draw lines [first, last] show nothing: empty text only.
    bool BlankLine(int first, int last) const;
    TDVTablePrintInfo* NestedTable(int line) const;
    void Restore(const TState& s);

    TDVTableCellData* cell_;
    TDVTablePrintInfo* table_;
    // What slicing a table reads of every cell, side by side.
    // The bottom of the lowest draw line as FormatTo left them; -1 when a
    // nested table is among them.
    int wholeHeight_ = 0;
    // How many draw lines FormatTo made (-1: none yet); lines made otherwise
    // are walked one by one for their notes.
    int linesMade_ = -1;
    int curLine_ = 0;
    int lastUsedHeight_ = 0;
    int pagesMade_ = 0;
    // Whether a nested table is among the draw lines FormatTo made.
    bool hasNested_ = false;
    bool splitting_ = false;
    // The draw lines FormatTo made that show a footnote's mark, in order,
    // with the note item each shows (read while its lines were at hand).
    struct TNoteMark {
        int32_t Line;
        const TDVFootnoteItemInfo* Item;
    };
    std::vector<TNoteMark> noteMarks_;
    std::unique_ptr<std::vector<TPage>> pages_;

    TDVResolutionInfo res_;
    int width_ = 0;
    // The minimal width FormatTo was given, for the layout it runs (-1: none).
    int64_t knownMin_ = -1;
    // The style sheet while FormatTo lays the content out (else null).
    TDVStyle* layoutStyle_ = nullptr;
    std::vector<TState> saved_;
};

// One slice of a table on a page.
class TDVTablePrintPart : public TDVMultiDrawItemPart {
public:
    explicit TDVTablePrintPart(TDVTableItemFormattingInfo* layout, int headingHeight);

    // Where each cell of the slice's first row goes on, by the cell's own
    // column: 0 nothing left, 1 from its beginning, n > 1 at its page n.
    // Null when the first row begins afresh.
    std::unique_ptr<TDVIntegerList> StartPages;
    // The next slice's StartPages while this one is built.
    std::unique_ptr<TDVIntegerList> NextStartPages;
    // Slice positions: the top of each row in the slice's own coordinates
    // (entry 0 below the repeated heading rows) and the table row there;
    // one entry more than the slice has rows.
    std::unique_ptr<TDVIntegerList> RowTops;
    std::unique_ptr<TDVIntegerList> RowIndex;
    bool LastRowComplete = true;
    int32_t HeadingHeight = 0;
    TDVTableItemFormattingInfo* Layout;

    int FirstRow() const { return RowIndex->Count() > 0 ? (*RowIndex)[0] : 0; }
    // The slice's rows: its first row and the count of its positions.
    int RowCount() const { return std::max(0, RowIndex->Count() - 1); }
    bool IsContinuingRow() const;
    // Records, in each source cell that the slice continues, where its
    // page begins.
    void AddSoftPageBreaks(const TDVTablePrintInfo& info) const;
};

// The printing draw item of a table: its print layout, the printable
// contents of its cells and, while it is cut, its slices.
class TDVTablePrintInfo : public TDVMultiDrawItemInfo, public TDVTableCellPrinter {
public:
    TDVTablePrintInfo(TDVTableItemInfo* table, const TDVResolutionInfo& r);
    ~TDVTablePrintInfo() override;

    TDVResolutionInfo Res;
    TDVTableItemInfo* Table;
    // The number of repeated heading rows (0: not repeated).
    int HR = 0;
    TDVTableItemFormattingInfo PrintLayout{true};
    // The printable content of each cell by its own slot (null where none,
    // and until the print layout reaches the cell).
    std::vector<std::unique_ptr<TCellPtblDVData>> CellData;

    // The slice that Print draws is the base's PrintPart, set by the page drawing.

    // Lays the table out for printing to docWidth on canvas; the draw item
    // takes the printed width and height.
    void LayOut(platform::TCanvas& canvas, int docWidth);
    void SetSize(int32_t, int32_t) override {}
    int PrintWidth() const { return PrintLayout.TableWidth; }
    int PrintHeight() const { return PrintLayout.TableHeight; }

    // --- Cutting into slices ---
    // Whether the table may be cut; when it may, the slice still to be made
    // is added (an empty entry at the end of the parts list).
    bool InitSplit(const TDVResolutionInfo& r) override;
    // Whether the first body row can begin in room. With notes, the
    // footnotes that the first pieces of its cells (and the heading rows
    // above the first slice) reference take their room first.
    bool CanSplitFirst(int room, bool firstOnPage, TDVCellNotes* notes = nullptr);
    // Makes the next slice into room; true while the table needs another
    // page. The first slice decides whether the heading rows repeat unless
    // decideHeading is off (a slice made again in less room keeps that).
    bool SplitAt(int room, bool firstOnPage, bool decideHeading = true);
    // Takes the last slice back, with the pages its cells made.
    void UndoLastPart();
    // Takes every slice back; the cells start afresh.
    void ClearParts();
    // The paginator's seam. The footnotes referenced in the cells go on the
    // page that shows their references: a slice is made again in less room
    // while its notes do not fit below it.
    bool CanSplitFirst(int32_t room, const TDVResolutionInfo& r, bool firstOnPage, bool separatorCounted,
                       bool countFootnotes) override;
    bool SplitAt(int32_t room, const TDVResolutionInfo& r, bool firstOnPage,
                 std::unique_ptr<TDVFootnoteRefList>& footnotes, int32_t& freeHeight, bool countFootnotes) override;
    void ClearParts(std::unique_ptr<TDVFootnoteRefList>& footnotes, int32_t& freeHeight,
                    bool countFootnotes) override;
    void UndoLastPart(std::unique_ptr<TDVFootnoteRefList>& footnotes, int32_t& freeHeight,
                      bool countFootnotes) override;
    void AddAllFootnotes(std::unique_ptr<TDVFootnoteRefList>& footnotes, int32_t& freeHeight,
                         bool countFootnotes) override;
    void DecHeightByFootnotes(int32_t& height, bool& separatorCounted) override;
    void RemoveAllFootnotes(std::unique_ptr<TDVFootnoteRefList>& footnotes, int32_t& freeHeight,
                            bool countFootnotes) override;
    // The printed table's size, from its print layout.
    bool GetPrintSize(int32_t& width, int32_t& height) const override;

    TDVTablePrintPart* Slice(int index) const;
    // The number of slices made (the empty entry not counted).
    int SliceCount() const;

    // Which page of the printable content of the cell whose own slot is
    // (row, col) the slice shows: 0 none, -1 the whole content, else its
    // page from 1.
    int CellPage(const TDVTablePrintPart& part, int row, int col) const;
    // Draws slice index with the table's top-left corner at (x, y); -1 for
    // the whole table.
    void DrawSlice(platform::TCanvas& canvas, int index, int x, int y, const platform::TRect& clip);

    // --- TDVTableCellPrinter ---
    int FormatCell(int row, int col, int width, int64_t minWidth) override;
    // One font cache for all the cells laid out on canvas by LayOut (null
    // outside it): each style is measured once for the table, not per cell.
    TDVFontInfoCache* CellFontCache(platform::TCanvas* canvas, TDVStyle* style);
    void DrawCell(platform::TCanvas& canvas, int row, int col, int x, int y, const platform::TRect& clip) override;
    const TDVResolutionInfo* Resolution() const override { return &Res; }

    // The printable content of the cell whose own slot is (row, col);
    // nullptr before the layout has reached the cell.
    TCellPtblDVData* Content(int row, int col) const;

    // The data whose printable footnotes the cells' notes are (the printed
    // document the table stands in, through the tables around); nullptr
    // when footnotes are not gathered there (note texts, no print job).
    TCustomMultiPagePtblDVData* NotesData() const;
    // Gathers the footnotes of slice index (-1: the whole table); the
    // heading rows' with the first slice only. depth counts the tables
    // around.
    void CollectNotes(int index, TDVCellNotes& notes, int depth);
    // Gathers the footnotes referenced after the table on its own line (the
    // rest of its paragraph's line), when the table stands in the printed
    // document itself: they print on the page of its last slice, which
    // weighs them as its own; they count with the slice's last row. Answers
    // how far that line reaches below the table (0 without such a line).
    int64_t CollectOwnLineNotes(TDVCellNotes& notes) const;
    // The document the draw item was made for (set on creation).
    TDVDocumentHooks* Holder = nullptr;

private:
    int64_t S(int64_t v) const;
    int64_t RowOverhead() const;
    int64_t TopOverhead() const;
    int64_t HeadingTaken() const;
    TDVTableCellData* MainCell(int row, int col, int& mr, int& mc) const;
    // What slicing reads of the table's row starts loading, ahead of the
    // rows being measured: stage 0 the row, 1 (the row loaded) its list of
    // cells, 2 (the list loaded) the cells' spans and heights.
    void PrefetchRow(int row, int stage) const;
    // Content(row, col), made first when the cell has none yet.
    TCellPtblDVData* MakeContent(int row, int col);
    // Calls fn(cell, mr, mc) for each cell covering row, left to right,
    // (mr, mc) its own slot, while fn answers true; false when fn stopped.
    template <class Fn>
    bool EachMainCell(int row, Fn&& fn) const;
    // The index of the last slice made in PartsList; -1 when none is.
    int LastSliceIndex() const;
    TDVTablePrintPart* LastSlice() const;
    // The cell height on the page (see SplitAt), extending the slice's lists;
    // rowOverhead: RowOverhead(), which the caller has at hand.
    // part may be nullptr for a cell that begins in the slice (sp <= 1).
    int64_t CellHeightOnPage(TDVTableCellData* cell, int mr, int mc, int sp, int64_t rowOverhead, int p, int64_t h,
                             bool firstOnPage, TDVTablePrintPart* part);
    // The steps of SplitAt.
    int PlaceWholeRows(TDVTablePrintPart& part, int F, int64_t room, bool firstOnPage);
    bool CanCutRow(int r, int64_t rowRoom, bool firstOnPage);
    // pieceBottom: the bottom of the lowest piece of the cells that go on.
    int64_t CarryRowOn(TDVTablePrintPart& part, int r, int F, int64_t room, bool& canCut, int64_t& pieceBottom);
    // The room to make the last slice again in so that it gives up rows or
    // pieces from its end until the notes it references (notes) fit into
    // full with it; tryRoom, the room it was made in, when it cannot give up
    // more. rough: the room is cut by the notes' overflow (the slice's end
    // lies inside a cell), so that more may fit.
    int64_t RoomForNotes(const TDVTablePrintPart& part, const TDVCellNotes& notes, int64_t full, int64_t tryRoom,
                         bool& rough) const;
    // The room in which the next slice holds its notes, when the slice made
    // in full would not: what RoomForNotes answers after that slice, found
    // without making it (see the definition). false: the slice is to be made
    // in full first.
    bool RoomAhead(int64_t full, bool firstOnPage, const TDVCellNotes& setup, int64_t& room);

    platform::TCanvas* canvas_ = nullptr;
    std::unique_ptr<TDVFontInfoCacheLowResource> cellFonts_;
    // Whether a cell's content has been cut into pages since the cells were
    // last taken back: a table just laid out has none, and ClearParts then
    // leaves its cells alone.
    bool cellsCut_ = false;
    friend class TCellPtblDVData;
    // Which page of each cell (by own slot) the slice being drawn shows.
    std::vector<int> drawPages_;
};

}  // namespace richtext
