// Undo recording of the grid's changes: when the primitives ask for records,
// what they hand over to them, and the inverse primitives that give back the
// same grid, cells, items, styles and spans. A small replay here stands in
// for the table operations' records.
#include <functional>
#include <memory>
#include <vector>

#include "GridCheck.h"
#include "GridUndo.h"
#include "TableTestSupport.h"

#include "platform/ui/Forms.h"
#include "richtext/edit/DVEDVData.h"
#include "richtext/view/DocView.h"

using namespace tabletest;

namespace {

// Installs a factory for one test and puts the default one back.
struct FactoryScope {
    // Not owned: SetTableUndoFactory takes the factory over, and this pointer is good only until
    // the destructor replaces it.
    KeepingFactory* factory;
    FactoryScope() {
        auto f = std::make_unique<KeepingFactory>();
        factory = f.get();
        SetTableUndoFactory(std::move(f));
    }
    // Being a destructor, this also runs when an ASSERT leaves the test early, so later tests do
    // not meet this factory.
    ~FactoryScope() { SetTableUndoFactory(nullptr); }
};

// An editor holding the document; tables added to it are attached.
struct Editor {
    // The style and the form are declared before the view because the view is given pointers to
    // both; members are destroyed in reverse order, so the view goes first.
    TDVStyle style;
    platform::TForm form;
    // The view asks this function for its document, and getting a TDVEditDVData is what makes the
    // tables in it count as an editor's.
    TDocView view{&form, [](TCustomDocView* v) -> std::unique_ptr<TDocViewDVData> {
                      return std::make_unique<TDVEditDVData>(v);
                  }};
    int styleNo = 0, paraNo = 0;
    Editor() {
        style.TextStyles().Add();
        style.ParaStyles().Add();
        // The styles just added are the last ones, so Count() - 1 finds them whatever number the
        // collections start with.
        styleNo = style.TextStyles().Count() - 1;
        paraNo = style.ParaStyles().Count() - 1;
        view.SetStyle(&style);
    }
    ~Editor() { form.Hide(); }
    TCustomDVData& Data() { return view.DVData(); }
};

// The text goes after the items the cell already has. A new cell holds one empty item, so the
// first text put into it is item 1, not item 0.
void Put(TDVTableItemInfo* t, int r, int c, const std::string& text, int styleNo = 0, int paraNo = 0) {
    t->GetCell(r, c)->AddTextItemRaw(text, styleNo, TDVTag{}, paraNo);
}

// The position is given row first but the spans column first: (0, 0, 1, 3) merges one column over
// three rows. A failed ASSERT leaves only this helper, and the calling test goes on.
void Merge(TDVTableItemInfo* t, int r, int c, int colSpan, int rowSpan) {
    ASSERT_TRUE(t->Rows().MergeCells(r, c, colSpan, rowSpan, false, true, false));
}

TEST(TableGridUndo, RecordsOnlyForAttachedTablesOfAnEditor) {
    FactoryScope scope;
    {
        SCOPED_TRACE("a document that is not an editor");
        Doc doc;
        TDVTableItemInfo* t = AddTable(*doc.data, 3, 3);
        // The factory is installed here, so a record made by one of the three changes below would
        // be seen; the list staying empty shows that none was asked for.
        EXPECT_FALSE(t->Rows().RecordsUndo());
        t->InsertRows(1, 1, 0, false);
        t->DeleteCols(0, 1, false);
        EXPECT_TRUE(t->MergeCells(0, 0, 2, 1));
        EXPECT_TRUE(scope.factory->Records.empty());
    }
    {
        SCOPED_TRACE("a table not yet in the editor's document");
        Editor ed;
        // Naming the editor's document at creation is not enough; the table has to be added to it
        // before its changes are recorded.
        auto t = TDVTableItemInfo::CreateWithSize(2, 2, &ed.Data());
        EXPECT_FALSE(t->Rows().RecordsUndo());
        t->InsertCols(1, 1, 0, false);
        EXPECT_TRUE(scope.factory->Records.empty());
    }
    {
        SCOPED_TRACE("a table in the editor's document, but not one nested in its cell");
        Editor ed;
        TDVTableItemInfo* t = AddTable(ed.Data(), 2, 2);
        EXPECT_TRUE(t->Rows().RecordsUndo());
        t->DeleteRows(1, 1, false);
        // The one factory serves all three blocks, so a count of one also relies on the blocks
        // above having left the list empty.
        ASSERT_EQ(scope.factory->Records.size(), 1u);
        const TDVUndoTableInfo& r = *scope.factory->Records[0];
        EXPECT_EQ(r.Kind, TDVTableUndoKind::DeleteRows);
        EXPECT_EQ(r.ItemNo, ed.Data().IndexOfItem(t));
        // The cast is valid only for a DeleteRows record, which the kind checked above identifies.
        EXPECT_EQ(static_cast<const TDVUndoDeleteRows&>(r).Rows.size(), 1u);
        // Only an editor open on the cell records the nested table's changes.
        TDVTableItemInfo* inner = AddTable(*t->GetCell(0, 0), 2, 2);
        EXPECT_FALSE(inner->Rows().RecordsUndo());
    }
}

TEST(TableGridUndo, WithoutRecordsAnEditorStillChangesTheGrid) {
    // Deleted rows and merged cells are freed when no record takes them, and
    // the empty-row pass still runs, through the row deletion.
    Editor ed;
    TDVTableItemInfo* t = AddTable(ed.Data(), 4, 2);
    // These merges cover rows 0 to 2 of column 0 and rows 0 to 1 of column 1, so row 1 has no cell
    // of its own while row 2 still has one in column 1.
    Merge(t, 0, 0, 1, 3);
    Merge(t, 0, 1, 1, 2);
    t->DeleteEmptyRows();
    EXPECT_EQ(GridFault(t->Rows()), "");
    // Only row 1 goes, taking the table from four rows to three and the first merge from a span of
    // three to two.
    EXPECT_EQ(t->RowCount(), 3);
    EXPECT_EQ(t->GetCell(0, 0)->RowSpan, 2);
    // This deletes the row in which the remaining merge starts, so the grid check shows whether
    // the row below was left with proper cells.
    t->DeleteRows(0, 1, false);
    EXPECT_EQ(GridFault(t->Rows()), "");
    EXPECT_EQ(t->RowCount(), 2);
}

// Each change made in an editor, undone through its records, gives back the
// same grid: the same cell objects in the same slots, with their items,
// styles, spans and sizes. (Sizes divided by an insertion are property
// changes that the table operations record, so insertions here divide none.)
TEST(TableGridUndo, RecordedChangesAreUndoneByTheInversePrimitives) {
    // One change to run and the kind of record it must leave. A change may make several records of
    // different kinds; only one has to match. The setup is optional.
    struct Case {
        const char* name;
        std::function<void(TDVTableItemInfo*)> change;
        TDVTableUndoKind expectedKind;  // among the records made
        std::function<void(TDVTableItemInfo*)> setup = nullptr;  // unrecorded, before the change
    };
    // Indices refer to the 4 by 4 grid built in the loop below, where one merge covers rows 0-1 of
    // columns 1-2 and another covers columns 0-1 of row 3. Inserting at column 2 therefore falls
    // inside the first merge, and deleting columns 2 and 3 cuts off its right half.
    const Case cases[] = {
        {"rows inserted inside a merge, copying a spread row",
         [](TDVTableItemInfo* t) { t->Rows().InsertRows(1, 2, false, 3); }, TDVTableUndoKind::InsertTableRows},
        {"rows inserted copying a merged row",
         [](TDVTableItemInfo* t) { t->Rows().InsertRows(4, 1, false, 3); }, TDVTableUndoKind::SpreadOverEmptyCells},
        {"columns inserted inside a merge", [](TDVTableItemInfo* t) { t->Rows().InsertColumns(2, 2, 0, false); },
         TDVTableUndoKind::InsertEmptyCell},
        {"columns inserted copying a column", [](TDVTableItemInfo* t) { t->InsertCols(4, 1, 3, false); },
         TDVTableUndoKind::ChangeEmptyCellStyles},
        {"rows deleted through a merge's first row", [](TDVTableItemInfo* t) { t->DeleteRows(0, 1, true); },
         TDVTableUndoKind::CellSplitHorz},
        {"rows deleted from the middle to the end", [](TDVTableItemInfo* t) { t->DeleteRows(1, 3, false); },
         TDVTableUndoKind::DeleteRows},
        {"columns deleted through a merge's first column", [](TDVTableItemInfo* t) { t->DeleteCols(1, 1, true); },
         TDVTableUndoKind::CellSplitVert},
        {"columns deleted across a merge's end", [](TDVTableItemInfo* t) { t->DeleteCols(2, 2, false); },
         TDVTableUndoKind::DeleteCols},
        {"a strict merge of a block holding a merged cell", [](TDVTableItemInfo* t) { t->MergeCells(0, 1, 3, 3); },
         TDVTableUndoKind::Merge},
        {"a lenient merge of the whole table",
         [](TDVTableItemInfo* t) { t->Rows().MergeCells(0, 0, 4, 4, true, true, true); }, TDVTableUndoKind::Merge},
        {"cells cleared, a merged one among them",
         [](TDVTableItemInfo* t) {
             // The record stays with the factory; this pointer only lets ClearCells fill it.
             auto* rec =
                 static_cast<TDVUndoCellsClear*>(t->Rows().MakeUndoRecord(-1, TDVTableUndoKind::CellsClear));
             ASSERT_NE(rec, nullptr);
             // Rows and columns are parallel lists, so these are cells (0, 1), (3, 3) and (2, 0),
             // the first being the 2 by 2 merge.
             t->Rows().ClearCells({0, 3, 2}, {1, 3, 0}, rec);
             EXPECT_EQ(rec->Cells.size(), 3u);
         },
         TDVTableUndoKind::CellsClear},
        {"empty rows under a vertical merge", [](TDVTableItemInfo* t) { t->DeleteEmptyRows(); },
         TDVTableUndoKind::DeleteRows,
         [](TDVTableItemInfo* t) {
             // Row 1 is left with no cell of its own.
             t->Rows().MergeCells(0, 0, 1, 2, false, true, false);
             // With the 2 by 2 merge in columns 1 and 2, these merges in columns 0 and 3 cover all
             // of row 1.
             t->Rows().MergeCells(0, 3, 1, 2, false, true, false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FactoryScope scope;
        Editor ed;
        TDVTableItemInfo* t = AddTable(ed.Data(), 4, 4);
        // Texts go in before the merges, while each slot still has its own cell. Cells whose row
        // and column add up to a multiple of 3, such as (0, 0) and (1, 2), keep only their empty
        // item, so both filled and empty cells take part.
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col)
                if ((r + col) % 3 != 0) Put(t, r, col, std::to_string(r) + std::to_string(col), ed.styleNo, ed.paraNo);
        Merge(t, 0, 1, 2, 2);
        Merge(t, 3, 0, 2, 1);
        // Sizes and a colour are set on the merged cells so that the undo has values other than
        // the defaults to give back.
        t->GetCell(0, 1)->BestWidth = 40;
        t->GetCell(0, 1)->BestHeight = 30;
        t->GetCell(0, 1)->Color = platform::clRed;
        t->GetCell(3, 0)->BestHeight = 24;
        if (c.setup) c.setup(t);
        // Records made while building the grid are dropped; replaying them too would undo the
        // merges and miss the state captured below.
        scope.factory->Records.clear();
        ASSERT_EQ(GridFault(t->Rows()), "");
        const std::string before = Snapshot(t->Rows());
        // The snapshot compares contents, this compares the cell objects themselves. A cell
        // rebuilt with equal contents would pass the first check and fail the second.
        const auto cellsBefore = Cells(t->Rows());

        c.change(t);
        ASSERT_EQ(GridFault(t->Rows()), "") << Snapshot(t->Rows());
        // A change that did nothing would make the undo checks below pass without proving
        // anything.
        EXPECT_NE(Snapshot(t->Rows()), before);
        bool kindSeen = false;
        for (const auto& r : scope.factory->Records) kindSeen = kindSeen || r->Kind == c.expectedKind;
        EXPECT_TRUE(kindSeen);

        Replay(t->Rows(), *scope.factory);
        EXPECT_EQ(GridFault(t->Rows()), "") << Snapshot(t->Rows());
        EXPECT_EQ(Snapshot(t->Rows()), before);
        EXPECT_EQ(Cells(t->Rows()), cellsBefore);
        for (const auto& [pos, cell] : Cells(t->Rows())) {
            // Back in the grid, a cell must belong to the table again and no longer be marked as
            // held for undo.
            EXPECT_EQ(cell->GetTable(), t);
            EXPECT_EQ(cell->UndoOwner(), nullptr);
        }
    }
}

TEST(TableGridUndo, CellsHandedToRecordsLeaveTheTable) {
    FactoryScope scope;
    Editor ed;
    TDVTableItemInfo* t = AddTable(ed.Data(), 3, 2);
    Put(t, 1, 0, "gone");
    // Comparing this address later shows that the record holds the very cell that was deleted, not
    // a copy.
    const TDVTableCellData* kept = t->GetCell(1, 0);
    t->DeleteRows(1, 1, false);
    ASSERT_EQ(scope.factory->Records.size(), 1u);
    auto& rec = static_cast<TDVUndoDeleteRows&>(*scope.factory->Records[0]);
    ASSERT_EQ(rec.Rows.size(), 1u);
    const TDVTableCellData* held = rec.Rows[0]->GetCell(0);
    EXPECT_EQ(held, kept);
    // While a record holds it, the cell has no table and reaches the document through its undo
    // owner instead.
    EXPECT_EQ(held->GetTable(), nullptr);
    EXPECT_EQ(held->UndoOwner(), &ed.Data());
    EXPECT_EQ(held->GetItemRawText(1), "gone");
    EXPECT_EQ(rec.Rows[0]->Rows(), nullptr);
    // Restoring into a grid of another width is refused.
    t->Rows().InsertEmptySlots(0, 0, 2, 1);
    t->Rows().CreateCells(0, 0, 2, 1);
    // Later records are dropped and the first is kept. The reference rec stays valid, because it
    // refers to the record itself and not to the vector's element.
    scope.factory->Records.resize(1);
    ExpectDocViewError([&] { t->Rows().RestoreRows(1, rec.Rows); }, dverr::UndoError);
    // The refused restore must not leave a row half inserted.
    EXPECT_EQ(t->RowCount(), 2);
}

TEST(TableGridUndo, MergeRecordKeepsWhatEachCellGave) {
    FactoryScope scope;
    Editor ed;
    TDVTableItemInfo* t = AddTable(ed.Data(), 2, 2);
    Put(t, 0, 0, "a");
    Put(t, 0, 1, "b");
    Put(t, 0, 1, "c");
    // (1, 0) keeps its one empty item and gives nothing.
    Put(t, 1, 1, "d");
    t->GetCell(0, 0)->BestWidth = 10;
    t->GetCell(0, 1)->BestWidth = 20;
    // The first cell has two items, its empty one and "a". The other cells are recorded in the
    // order (0, 1), (1, 0), (1, 1) and give 3, 0 and 2 items.
    ASSERT_TRUE(t->Rows().MergeCells(0, 0, 2, 2, true, true, true));
    ASSERT_EQ(scope.factory->Records.size(), 1u);
    auto& rec = static_cast<TDVUndoMerge&>(*scope.factory->Records[0]);
    EXPECT_EQ(rec.OldItemCount, 2);
    EXPECT_EQ(rec.OldBestWidth, 10);
    EXPECT_EQ(rec.NewColSpan, 2);
    EXPECT_EQ(rec.NewRowSpan, 2);
    ASSERT_EQ(rec.Items.size(), 3u);
    EXPECT_EQ(rec.Items[0].ItemCount, 3);
    EXPECT_EQ(rec.Items[1].ItemCount, 0);
    EXPECT_EQ(rec.Items[2].ItemCount, 2);
    // The widths of the merged columns add up: 10 + 20 = 30. The record keeps the 10 so that the
    // undo can put it back.
    EXPECT_EQ(t->GetCell(0, 0)->BestWidth, 30);
    // The recorded counts tell which items return to which cell: the first keeps its original two,
    // and "b" and "c" go back to (0, 1) behind its empty item.
    t->Rows().UndoMerge(rec);
    EXPECT_EQ(GridFault(t->Rows()), "");
    const TDVTableCellData* main = t->GetCell(0, 0);
    EXPECT_EQ(main->ItemListCount(), 2);
    EXPECT_EQ(main->GetItemRawText(1), "a");
    EXPECT_EQ(main->BestWidth, 10);
    EXPECT_EQ(t->GetCell(0, 1)->GetItemRawText(2), "c");
    EXPECT_EQ(t->GetCell(1, 0)->ItemListCount(), 1);
    EXPECT_EQ(t->GetCell(1, 1)->GetItemRawText(1), "d");
}

// A cell's items keep their paragraph starts, line breaks and page breaks
// through a change of the grid and its undo, also where merging joins them
// to the items of another cell.
TEST(TableGridUndo, ItemsComeBackWithTheirBreaks) {
    struct Case {
        const char* name;
        std::function<void(TDVTableItemInfo*)> change;
    };
    const Case cases[] = {
        {"cells merged into the first", [](TDVTableItemInfo* t) { t->Rows().MergeCells(0, 0, 2, 2, true, true, true); }},
        {"the row of the breaks deleted", [](TDVTableItemInfo* t) { t->DeleteRows(0, 1, false); }},
        {"the column of the breaks deleted", [](TDVTableItemInfo* t) { t->DeleteCols(1, 1, false); }},
    };
    // Sets the options directly on the item, so a test can state exactly which breaks each one
    // starts with.
    auto add = [](TDVTableCellData* cell, const char* text, uint8_t options, int paraNo) {
        auto item = std::make_unique<TDVTextItemInfo>(cell);
        item->ParaNo = paraNo;
        item->ItemOptions = options;
        cell->InsertItemAt(cell->ItemListCount(), text, std::move(item));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FactoryScope scope;
        Editor ed;
        // Together with the one the editor adds, this makes sure that paragraph style 1, used
        // below, exists.
        ed.style.ParaStyles().Add();
        TDVTableItemInfo* t = AddTable(ed.Data(), 2, 2);
        TDVTableCellData* first = t->GetCell(0, 0);
        // Clearing first removes the cell's initial empty item, so "head" becomes item 0.
        first->Clear();
        add(first, "head", 0, 0);
        add(first, "line", dvioBR | dvioPageBreakBefore, 0);
        // A cell that starts with a page break, with a page-break paragraph
        // and a line with a page break after it.
        TDVTableCellData* second = t->GetCell(0, 1);
        second->Clear();
        add(second, "starts", dvioPageBreakBefore, 1);
        // This item continues the paragraph of "starts", so it carries the same paragraph number.
        add(second, "goes on", dvioSameAsPrev, 1);
        add(second, "para", dvioPageBreakBefore, 0);
        add(second, "line", dvioBR | dvioPageBreakBefore, 0);
        add(second, "line", dvioBR, 0);
        Put(t, 1, 1, "below", 0, 1);
        scope.factory->Records.clear();
        const std::string before = Snapshot(t->Rows());

        c.change(t);
        EXPECT_NE(Snapshot(t->Rows()), before);
        Replay(t->Rows(), *scope.factory);
        EXPECT_EQ(GridFault(t->Rows()), "");
        EXPECT_EQ(Snapshot(t->Rows()), before);
    }
}

TEST(TableGridUndo, NewCellsTakeTheSourceStylesOnlyInAnEditor) {
    Editor ed;
    TDVTableItemInfo* t = AddTable(ed.Data(), 2, 2);
    TDVTableCellData* source = t->GetCell(0, 1);
    source->Clear();
    // The two items differ in style, so the checks below can tell which one a new cell follows:
    // the second, not the tagged one in style 0.
    source->AddTextItemRaw("tagged", 0, TDVTag::FromInt(3), ed.paraNo);
    source->AddTextItemRaw("x", ed.styleNo, TDVTag{}, ed.paraNo);
    t->InsertCols(2, 1, 1, false);
    // The new row goes in at the top and pushes the column's cell down from (0, 2) to (1, 2),
    // which is where it is read below.
    t->InsertRows(0, 1, 0, false);
    const TDVTableCellData* col = t->GetCell(1, 2);
    // A single item shows that only the styles were taken over, not the source's two texts.
    ASSERT_EQ(col->ItemListCount(), 1);
    EXPECT_EQ(col->GetItem(0)->StyleNo, ed.styleNo);
    EXPECT_EQ(col->GetItem(0)->ParaNo, ed.paraNo);
    const TDVTableCellData* row = t->GetCell(0, 1);
    ASSERT_EQ(row->ItemListCount(), 1);
    EXPECT_EQ(row->GetItem(0)->StyleNo, ed.styleNo);

    Doc doc;
    int paraNo = 0;
    doc.AddPara(paraNo);
    const int styleNo = doc.AddTextStyle();
    TDVTableItemInfo* plain = AddTable(*doc.data, 1, 1);
    plain->GetCell(0, 0)->AddTextItemRaw("x", styleNo, TDVTag{}, paraNo);
    plain->InsertCols(1, 1, 0, false);
    plain->Rows().ResetEmptyCellStyle(-1, 0, 0, styleNo, paraNo);
    // Outside an editor the new cell stays in style 0, although its source holds text in another
    // style.
    EXPECT_EQ(plain->GetCell(0, 1)->GetItem(0)->StyleNo, 0);
    // The empty item and "x" are both still there after the call to reset the style.
    EXPECT_EQ(plain->GetCell(0, 0)->ItemListCount(), 2);
}

}  // namespace
