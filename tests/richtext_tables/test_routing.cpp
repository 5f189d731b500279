// Where nested documents find their settings: the flags word of their list,
// the ways up to the holding document, and what a cell answers on its own.
#include "TableTestSupport.h"

using namespace tabletest;

namespace {

// A list whose owner is a given document.
struct OwnedList : TDVDataList {
    TCustomDVData* owner = nullptr;
    TCustomDVData* GetOwnerDVData() override { return owner; }
};

TEST(DataList, FlagsWordIsTheListsAndCannotBeSet) {
    OwnedList list;
    EXPECT_EQ(list.StateFlags, 1042);
    list.Add(std::make_unique<TDVItemFormattedData>(&list));
    TDVItemFormattedData* d = list.Items(0);
    EXPECT_EQ(d->GetStateFlags(), 1042);
    list.StateFlags = 7;
    EXPECT_EQ(d->GetStateFlags(), 7);
    ExpectDocViewError([&] { d->SetStateFlags(1); }, "This method is not supported for TDVItemFormattedData");
    EXPECT_EQ(d->GetStateFlags(), 7);
}

TEST(DataList, NeutralSlotsAndTheOwnersSettings) {
    Doc doc(300);
    doc.data->Options = dvoShowItemHints | dvoClientTextWidth;
    OwnedList list;
    list.owner = doc.data.get();
    list.Add(std::make_unique<TDVItemFormattedData>(&list));
    TDVItemFormattedData* d = list.Items(0);
    EXPECT_EQ(d->GetEnclosingData(), doc.data.get());
    EXPECT_EQ(d->GetOuterEnclosingData(), doc.data.get());
    EXPECT_EQ(d->GetTopData(), doc.data.get());
    EXPECT_EQ(d->GetOutermostData(), doc.data.get());
    EXPECT_EQ(d->GetDVStyle(), &doc.style);
    EXPECT_EQ(d->GetOptions(), doc.data->Options);
    EXPECT_EQ(d->GetVSmallStep(), 0);
    EXPECT_EQ(d->GetHScrollMax(), 0);
    EXPECT_EQ(d->GetLeftMargin(), 0);
    EXPECT_EQ(d->GetBackground(), nullptr);
    EXPECT_FALSE(d->HasOnJump());
    EXPECT_FALSE(d->HasOnDVRightClick());
    d->AddStyledText("a", 0, 0);
    d->AddStyledText("b", 0, 0);
    EXPECT_EQ(d->GetFirstVisibleItemNo(), 0);
    EXPECT_EQ(d->GetLastVisibleItemNo(), 1);
    // Scrolling a nested document is its holder's business.
    d->ScrollToY(50);
    EXPECT_EQ(doc.data->VScrollOffset, 0);
}

TEST(DataList, ShowRectangleGoesToTheTopDataMovedByTheOrigin) {
    struct Top : TDVCanvasFormattedData {
        using TDVCanvasFormattedData::TDVCanvasFormattedData;
        int x = -1, y = -1;
        void ShowRectangle(int ax, int ay, int, int) override {
            x = ax;
            y = ay;
        }
    };
    struct Placed : TDVItemFormattedData {
        using TDVItemFormattedData::TDVItemFormattedData;
        void GetOrigin(int& x, int& y) override {
            x = 30;
            y = 400;
        }
    };
    Doc doc;
    Top top(&doc.style);
    OwnedList list;
    list.owner = &top;
    list.Add(std::make_unique<Placed>(&list));
    list.Items(0)->ShowRectangle(5, 6, 10, 10);
    EXPECT_EQ(top.x, 35);
    EXPECT_EQ(top.y, 406);
}

// Which document answers for a cell of a table in the document, a cell of a
// table nested in such a cell, and a cell of a table made without one.
TEST(DataList, CellsClimbToTheDocumentThatHoldsTheirTable) {
    Doc doc(600);
    doc.data->Options = dvoShowItemHints | dvoClientTextWidth;
    TDVTableItemInfo* outer = AddTable(*doc.data, 2, 2);
    TDVTableCellData* outerCell = outer->GetCell(1, 1);
    TDVTableItemInfo* inner = AddTable(*outerCell, 1, 1);
    TDVTableCellData* innerCell = inner->GetCell(0, 0);
    auto detachedTable = TDVTableItemInfo::CreateWithSize(1, 1, nullptr);
    TDVTableCellData* detached = detachedTable->GetCell(0, 0);

    struct Case {
        const char* name;
        TDVTableCellData* cell;
        TCustomDVData* top;
        TDVStyle* style;
        TDVOptions options;
    };
    const Case cases[] = {
        {"cell", outerCell, doc.data.get(), &doc.style, dvoShowItemHints},
        {"nested cell", innerCell, doc.data.get(), &doc.style, dvoShowItemHints},
        {"detached cell", detached, detached, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.cell->GetTopData(), c.top);
        EXPECT_EQ(c.cell->GetOutermostData(), c.top);
        EXPECT_EQ(c.cell->GetDVStyle(), c.style);
        // The holder's options, without the client text width.
        EXPECT_EQ(c.cell->GetOptions(), c.options);
        EXPECT_EQ(c.cell->GetStateFlags(), 1042);
        EXPECT_FALSE(c.cell->AllowsPageBreaks());
    }
    EXPECT_EQ(innerCell->GetEnclosingData(), outerCell);
    // Text goes into a detached cell without a document to ask.
    detached->AddStyledText("free", 0, 0);
    EXPECT_EQ(detached->ItemListCount(), 2);
    // Its table answers for it; there is no document to place it in.
    EXPECT_EQ(detached->GetColor(), platform::clWindow);
    EXPECT_EQ(detached->GetAreaWidth(), 0);
    int x = -1, y = -1;
    detached->GetOrigin(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST(DataList, CellHintsAndPlacement) {
    struct Hinting : TDVCanvasFormattedData {
        using TDVCanvasFormattedData::TDVCanvasFormattedData;
        std::string answer;
        std::string DoItemHint(TDVDocumentHooks*, int, const std::string& hint) override {
            return answer.empty() ? answer : answer + "/" + hint;
        }
    };
    Doc doc(400);
    Hinting holder(&doc.style);
    holder.AreaWidth = 400;
    holder.AddStyledText("above", 0, 0);
    TDVTableItemInfo* t = AddTable(holder, 2, 2);
    TDVTableCellData* cell = t->GetCell(1, 1);
    cell->SetHint("cell");
    struct Case {
        const char* answer;
        const char* hint;
    };
    for (const Case c : {Case{"", "cell"}, Case{"app", "app/cell"}}) {
        holder.answer = c.answer;
        EXPECT_EQ(cell->DoItemHint(cell, 0, ""), c.hint);
    }
    holder.Format();
    // The cell's document starts at the table's place plus the cell's and
    // the padding; its area is the cell less the paddings.
    int tx = 0, ty = 0;
    ASSERT_TRUE(holder.ItemDocumentPosition(1, tx, ty));
    int x = 0, y = 0;
    cell->GetOrigin(x, y);
    EXPECT_EQ(x, tx + cell->Left + 1);
    EXPECT_EQ(y, ty + cell->Top + 1 + cell->GetVShift());
    EXPECT_EQ(cell->GetAreaWidth(), cell->Width - 2);
    EXPECT_EQ(cell->GetAreaHeight(), cell->Height - 2);
    t->DrawX = 30;
    t->DrawY = 50;
    EXPECT_EQ(cell->GetHorzScrollOffset(), -(30 + 1 + cell->Left));
    EXPECT_EQ(cell->GetVertScrollOffset(), -(50 + 1 + cell->Top + cell->GetVShift()));
    EXPECT_EQ(cell->GetColor(), platform::clWindow);
    cell->Color = 0x00FF00;
    EXPECT_EQ(cell->GetColor(), 0x00FF00);
}

TEST(DataList, CellsInUndoListsAskTheOwnerOfTheList) {
    Doc doc(600);
    doc.data->Options = dvoShowItemHints | dvoClientTextWidth;
    Doc other(600);
    other.data->Options = dvoWantTabs;
    TDVTableItemInfo* t = AddTable(*doc.data, 1, 2);
    std::unique_ptr<TDVTableCellData> cell = t->Rows().Items(0)->TakeCell(1);
    cell->MovingToUndoList(other.data.get());
    EXPECT_EQ(cell->GetTable(), nullptr);
    EXPECT_EQ(cell->UndoOwner(), other.data.get());
    EXPECT_EQ(cell->GetOptions(), dvoWantTabs);
    EXPECT_EQ(cell->GetTopData(), cell.get());
    EXPECT_EQ(cell->GetMarkerList(true), nullptr);
    // Without a table every placement answer is neutral.
    cell->Left = cell->Top = 40;
    cell->Width = cell->Height = 100;
    EXPECT_EQ(cell->GetColor(), platform::clNone);
    EXPECT_EQ(cell->GetAreaWidth(), 0);
    EXPECT_EQ(cell->GetAreaHeight(), 0);
    EXPECT_EQ(cell->GetHorzScrollOffset(), 0);
    EXPECT_EQ(cell->GetVertScrollOffset(), 0);
    int x = -1, y = -1;
    cell->GetOrigin(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    cell->MovingFromUndoList();
    EXPECT_EQ(cell->UndoOwner(), nullptr);
    t->Rows().Items(0)->PutCell(1, std::move(cell));
    EXPECT_EQ(t->GetCell(0, 1)->GetTable(), t);
    EXPECT_EQ(t->GetCell(0, 1)->GetTopData(), doc.data.get());
}

}  // namespace
