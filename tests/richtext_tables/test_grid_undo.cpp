// Undo recording of the grid's changes: when the primitives ask for records,
// what they hand over to them, and the inverse primitives that give back the
// same grid, cells, items, styles and spans. A small replay here stands in
// for the table operations' records.
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "GridCheck.h"
#include "TableTestSupport.h"

#include "platform/ui/Forms.h"
#include "richtext/edit/DVEDVData.h"
#include "richtext/edit/DVTableUndo.h"
#include "richtext/view/DocView.h"

using namespace tabletest;

namespace {

// Makes every record asked for and keeps it; off while a replay runs.
class KeepingFactory : public TDVTableUndoFactory {
public:
    bool Recording = true;
    std::vector<std::unique_ptr<TDVUndoTableInfo>> Records;

    TDVUndoTableInfo* MakeRecord(TDVEditDVData&, TDVTableItemInfo&, TDVTableUndoKind kind) override {
        if (!Recording) return nullptr;
        std::unique_ptr<TDVUndoTableInfo> r;
        switch (kind) {
            case TDVTableUndoKind::InsertTableRows: r = std::make_unique<TDVUndoInsertTableRows>(); break;
            case TDVTableUndoKind::InsertTableCell: r = std::make_unique<TDVUndoInsertTableCell>(); break;
            case TDVTableUndoKind::SpreadOverEmptyCells: r = std::make_unique<TDVUndoSpreadOverEmptyCells>(); break;
            case TDVTableUndoKind::Span: r = std::make_unique<TDVUndoSpan>(); break;
            case TDVTableUndoKind::ChangeEmptyCellStyles: r = std::make_unique<TDVUndoChangeEmptyCellStyles>(); break;
            case TDVTableUndoKind::FreeEmptyCell: r = std::make_unique<TDVUndoFreeEmptyCell>(); break;
            case TDVTableUndoKind::InsertEmptyCell: r = std::make_unique<TDVUndoInsertEmptyCell>(); break;
            case TDVTableUndoKind::CellSplitHorz: r = std::make_unique<TDVUndoCellSpitHorz>(); break;
            case TDVTableUndoKind::CellSplitVert: r = std::make_unique<TDVUndoCellSpitVert>(); break;
            case TDVTableUndoKind::DeleteRows: r = std::make_unique<TDVUndoDeleteRows>(); break;
            case TDVTableUndoKind::DeleteCols: r = std::make_unique<TDVUndoDeleteCols>(); break;
            case TDVTableUndoKind::CellsClear: r = std::make_unique<TDVUndoCellsClear>(); break;
            case TDVTableUndoKind::Merge: r = std::make_unique<TDVUndoMerge>(); break;
        }
        Records.push_back(std::move(r));
        return Records.back().get();
    }
};

// Installs a factory for one test and puts the default one back.
struct FactoryScope {
    KeepingFactory* factory;
    FactoryScope() {
        auto f = std::make_unique<KeepingFactory>();
        factory = f.get();
        SetTableUndoFactory(std::move(f));
    }
    ~FactoryScope() { SetTableUndoFactory(nullptr); }
};

// Undoes the records, last first, through the inverse primitives.
void Replay(TDVTableRows& g, KeepingFactory& f) {
    f.Recording = false;
    for (size_t i = f.Records.size(); i-- > 0;) {
        TDVUndoTableInfo& r = *f.Records[i];
        switch (r.Kind) {
            case TDVTableUndoKind::InsertTableRows: {
                auto& x = static_cast<TDVUndoInsertTableRows&>(r);
                g.DeleteRowsAt(x.Index, x.Count);
                break;
            }
            case TDVTableUndoKind::InsertTableCell: {
                auto& x = static_cast<TDVUndoInsertTableCell&>(r);
                g.DeleteSlots(x.Row, x.Col, 1, 1);
                break;
            }
            case TDVTableUndoKind::SpreadOverEmptyCells: {
                auto& x = static_cast<TDVUndoSpreadOverEmptyCells&>(r);
                g.UnspreadCell(x.Row, x.Col, x.ColSpan);
                break;
            }
            case TDVTableUndoKind::Span: {
                auto& x = static_cast<TDVUndoSpan&>(r);
                g.SetSpan(x.Row, x.Col, x.IsColSpan, x.OldValue);
                break;
            }
            case TDVTableUndoKind::ChangeEmptyCellStyles: {
                auto& x = static_cast<TDVUndoChangeEmptyCellStyles&>(r);
                g.ResetEmptyCellStyle(x.ItemNo, x.Row, x.Col, x.OldStyleNo, x.OldParaNo);
                break;
            }
            case TDVTableUndoKind::FreeEmptyCell: {
                auto& x = static_cast<TDVUndoFreeEmptyCell&>(r);
                g.CreateCells(x.Row, x.Col, x.RowCount, x.ColCount);
                break;
            }
            case TDVTableUndoKind::InsertEmptyCell: {
                auto& x = static_cast<TDVUndoInsertEmptyCell&>(r);
                g.DeleteSlots(x.Row, x.Col, x.RowCount, x.ColCount);
                break;
            }
            case TDVTableUndoKind::CellSplitHorz: {
                auto& x = static_cast<TDVUndoCellSpitHorz&>(r);
                g.JoinCellHorz(x.Row, x.Col, x.OldBestHeight, x.NewRow);
                break;
            }
            case TDVTableUndoKind::CellSplitVert: {
                auto& x = static_cast<TDVUndoCellSpitVert&>(r);
                g.JoinCellVert(x.Row, x.Col, x.OldBestWidth, x.NewCol);
                break;
            }
            case TDVTableUndoKind::DeleteRows: {
                auto& x = static_cast<TDVUndoDeleteRows&>(r);
                g.RestoreRows(x.Index, x.Rows);
                break;
            }
            case TDVTableUndoKind::DeleteCols: {
                auto& x = static_cast<TDVUndoDeleteCols&>(r);
                g.RestoreCols(x.Index, x.Count, x.Cells);
                break;
            }
            case TDVTableUndoKind::CellsClear: g.UndoClearCells(static_cast<TDVUndoCellsClear&>(r)); break;
            case TDVTableUndoKind::Merge: g.UndoMerge(static_cast<TDVUndoMerge&>(r)); break;
        }
    }
    f.Records.clear();
    f.Recording = true;
}

// The grid as text: per slot "-" for none, else spans, sizes, colour and
// the items' texts with their text and paragraph styles.
std::string Snapshot(const TDVTableRows& rows) {
    std::string s;
    for (int r = 0; r < rows.Count(); ++r) {
        const TDVTableRow* row = rows.GetItem(r);
        for (int c = 0; c < row->Count(); ++c) {
            const TDVTableCellData* cell = row->GetCell(c);
            if (cell == nullptr) {
                s += "- ";
                continue;
            }
            s += std::to_string(cell->RowSpan) + "x" + std::to_string(cell->ColSpan) + ":" +
                 std::to_string(cell->BestWidth) + "/" + std::to_string(cell->BestHeight) + "/" +
                 std::to_string(cell->Color) + ":";
            for (int i = 0; i < cell->ItemListCount(); ++i)
                s += cell->GetItemRawText(i) + "#" + std::to_string(cell->GetItem(i)->StyleNo) + "." +
                     std::to_string(cell->GetItem(i)->ParaNo) + "|";
            s += " ";
        }
        s += "\n";
    }
    return s;
}

// The cell objects by slot, to see that the same cells come back.
std::map<std::pair<int, int>, const TDVTableCellData*> Cells(const TDVTableRows& rows) {
    std::map<std::pair<int, int>, const TDVTableCellData*> m;
    for (int r = 0; r < rows.Count(); ++r)
        for (int c = 0; c < rows.GetItem(r)->Count(); ++c)
            if (const TDVTableCellData* cell = rows.GetItem(r)->GetCell(c)) m[{r, c}] = cell;
    return m;
}

// An editor holding the document; tables added to it are attached.
struct Editor {
    TDVStyle style;
    platform::TForm form;
    TDocView view{&form, [](TCustomDocView* v) -> std::unique_ptr<TDocViewDVData> {
                      return std::make_unique<TDVEditDVData>(v);
                  }};
    int styleNo = 0, paraNo = 0;
    Editor() {
        style.TextStyles().Add();
        style.ParaStyles().Add();
        styleNo = style.TextStyles().Count() - 1;
        paraNo = style.ParaStyles().Count() - 1;
        view.SetStyle(&style);
    }
    ~Editor() { form.Hide(); }
    TCustomDVData& Data() { return view.DVData(); }
};

void Put(TDVTableItemInfo* t, int r, int c, const std::string& text, int styleNo = 0, int paraNo = 0) {
    t->GetCell(r, c)->AddTextItemRaw(text, styleNo, TDVTag{}, paraNo);
}

void Merge(TDVTableItemInfo* t, int r, int c, int colSpan, int rowSpan) {
    ASSERT_TRUE(t->Rows().MergeCells(r, c, colSpan, rowSpan, false, true, false));
}

TEST(TableGridUndo, RecordsOnlyForAttachedTablesOfAnEditor) {
    FactoryScope scope;
    {
        SCOPED_TRACE("a document that is not an editor");
        Doc doc;
        TDVTableItemInfo* t = AddTable(*doc.data, 3, 3);
        EXPECT_FALSE(t->Rows().RecordsUndo());
        t->InsertRows(1, 1, 0, false);
        t->DeleteCols(0, 1, false);
        EXPECT_TRUE(t->MergeCells(0, 0, 2, 1));
        EXPECT_TRUE(scope.factory->Records.empty());
    }
    {
        SCOPED_TRACE("a table not yet in the editor's document");
        Editor ed;
        auto t = TDVTableItemInfo::CreateWithSize(2, 2, &ed.Data());
        EXPECT_FALSE(t->Rows().RecordsUndo());
        t->InsertCols(1, 1, 0, false);
        EXPECT_TRUE(scope.factory->Records.empty());
    }
    {
        SCOPED_TRACE("a table in the editor's document, and one nested in its cell");
        Editor ed;
        TDVTableItemInfo* t = AddTable(ed.Data(), 2, 2);
        EXPECT_TRUE(t->Rows().RecordsUndo());
        t->DeleteRows(1, 1, false);
        ASSERT_EQ(scope.factory->Records.size(), 1u);
        const TDVUndoTableInfo& r = *scope.factory->Records[0];
        EXPECT_EQ(r.Kind, TDVTableUndoKind::DeleteRows);
        EXPECT_EQ(r.ItemNo, ed.Data().IndexOfItem(t));
        EXPECT_EQ(static_cast<const TDVUndoDeleteRows&>(r).Rows.size(), 1u);
        TDVTableItemInfo* inner = AddTable(*t->GetCell(0, 0), 2, 2);
        EXPECT_TRUE(inner->Rows().RecordsUndo());
    }
}

TEST(TableGridUndo, WithoutRecordsAnEditorStillChangesTheGrid) {
    // The default factory records nothing: deleted rows and merged cells are
    // freed, and the empty-row pass still runs, through the row deletion.
    Editor ed;
    TDVTableItemInfo* t = AddTable(ed.Data(), 4, 2);
    Merge(t, 0, 0, 1, 3);
    Merge(t, 0, 1, 1, 2);
    t->DeleteEmptyRows();
    EXPECT_EQ(GridFault(t->Rows()), "");
    EXPECT_EQ(t->RowCount(), 3);
    EXPECT_EQ(t->GetCell(0, 0)->RowSpan, 2);
    t->DeleteRows(0, 1, false);
    EXPECT_EQ(GridFault(t->Rows()), "");
    EXPECT_EQ(t->RowCount(), 2);
}

// Each change made in an editor, undone through its records, gives back the
// same grid: the same cell objects in the same slots, with their items,
// styles, spans and sizes. (Sizes divided by an insertion are property
// changes that the table operations record, so insertions here divide none.)
TEST(TableGridUndo, RecordedChangesAreUndoneByTheInversePrimitives) {
    struct Case {
        const char* name;
        std::function<void(TDVTableItemInfo*)> change;
        TDVTableUndoKind expectedKind;  // among the records made
        std::function<void(TDVTableItemInfo*)> setup = nullptr;  // unrecorded, before the change
    };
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
             auto* rec =
                 static_cast<TDVUndoCellsClear*>(t->Rows().MakeUndoRecord(-1, TDVTableUndoKind::CellsClear));
             ASSERT_NE(rec, nullptr);
             t->Rows().ClearCells({0, 3, 2}, {1, 3, 0}, rec);
             EXPECT_EQ(rec->Cells.size(), 3u);
         },
         TDVTableUndoKind::CellsClear},
        {"empty rows under a vertical merge", [](TDVTableItemInfo* t) { t->DeleteEmptyRows(); },
         TDVTableUndoKind::DeleteRows,
         [](TDVTableItemInfo* t) {
             // Row 1 is left with no cell of its own.
             t->Rows().MergeCells(0, 0, 1, 2, false, true, false);
             t->Rows().MergeCells(0, 3, 1, 2, false, true, false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FactoryScope scope;
        Editor ed;
        TDVTableItemInfo* t = AddTable(ed.Data(), 4, 4);
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col)
                if ((r + col) % 3 != 0) Put(t, r, col, std::to_string(r) + std::to_string(col), ed.styleNo, ed.paraNo);
        Merge(t, 0, 1, 2, 2);
        Merge(t, 3, 0, 2, 1);
        t->GetCell(0, 1)->BestWidth = 40;
        t->GetCell(0, 1)->BestHeight = 30;
        t->GetCell(0, 1)->Color = platform::clRed;
        t->GetCell(3, 0)->BestHeight = 24;
        if (c.setup) c.setup(t);
        scope.factory->Records.clear();
        ASSERT_EQ(GridFault(t->Rows()), "");
        const std::string before = Snapshot(t->Rows());
        const auto cellsBefore = Cells(t->Rows());

        c.change(t);
        ASSERT_EQ(GridFault(t->Rows()), "") << Snapshot(t->Rows());
        EXPECT_NE(Snapshot(t->Rows()), before);
        bool kindSeen = false;
        for (const auto& r : scope.factory->Records) kindSeen = kindSeen || r->Kind == c.expectedKind;
        EXPECT_TRUE(kindSeen);

        Replay(t->Rows(), *scope.factory);
        EXPECT_EQ(GridFault(t->Rows()), "") << Snapshot(t->Rows());
        EXPECT_EQ(Snapshot(t->Rows()), before);
        EXPECT_EQ(Cells(t->Rows()), cellsBefore);
        for (const auto& [pos, cell] : Cells(t->Rows())) {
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
    const TDVTableCellData* kept = t->GetCell(1, 0);
    t->DeleteRows(1, 1, false);
    ASSERT_EQ(scope.factory->Records.size(), 1u);
    auto& rec = static_cast<TDVUndoDeleteRows&>(*scope.factory->Records[0]);
    ASSERT_EQ(rec.Rows.size(), 1u);
    const TDVTableCellData* held = rec.Rows[0]->GetCell(0);
    EXPECT_EQ(held, kept);
    EXPECT_EQ(held->GetTable(), nullptr);
    EXPECT_EQ(held->UndoOwner(), &ed.Data());
    EXPECT_EQ(held->GetItemRawText(1), "gone");
    EXPECT_EQ(rec.Rows[0]->Rows(), nullptr);
    // Restoring into a grid of another width is refused.
    t->Rows().InsertEmptySlots(0, 0, 2, 1);
    t->Rows().CreateCells(0, 0, 2, 1);
    scope.factory->Records.resize(1);
    ExpectDocViewError([&] { t->Rows().RestoreRows(1, rec.Rows); }, dverr::UndoError);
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
    EXPECT_EQ(t->GetCell(0, 0)->BestWidth, 30);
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

TEST(TableGridUndo, NewCellsTakeTheSourceStylesOnlyInAnEditor) {
    Editor ed;
    TDVTableItemInfo* t = AddTable(ed.Data(), 2, 2);
    TDVTableCellData* source = t->GetCell(0, 1);
    source->Clear();
    source->AddTextItemRaw("tagged", 0, TDVTag::FromInt(3), ed.paraNo);
    source->AddTextItemRaw("x", ed.styleNo, TDVTag{}, ed.paraNo);
    t->InsertCols(2, 1, 1, false);
    t->InsertRows(0, 1, 0, false);
    const TDVTableCellData* col = t->GetCell(1, 2);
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
    EXPECT_EQ(plain->GetCell(0, 1)->GetItem(0)->StyleNo, 0);
    EXPECT_EQ(plain->GetCell(0, 0)->ItemListCount(), 2);
}

}  // namespace
