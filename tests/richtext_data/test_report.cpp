// A document built the way the workbench's report builds one, with list
// markers inserted in it and in a nested document, then cleared, refilled
// from another document, cut and merged.
#include <gtest/gtest.h>

#include "DataTestDocs.h"

using namespace datatest;

namespace {

// An item holding one nested document (as a table holds its cells).
class THolderItem : public TDVRectItemInfo {
public:
    explicit THolderItem(TDVDocumentHooks* data = nullptr) : TDVRectItemInfo(data) { StyleNo = -70; }
    DV_ITEM_CLASS(THolderItem)
    TCustomDVData* Sub = nullptr;
    TDVDocumentHooks* GetSubData(void*& position, int code) override {
        position = nullptr;
        return code == 0 ? Sub : nullptr;
    }
};

}  // namespace

TEST(Report, BuildNumberClearRefillCutMerge) {
    TDVStyle style;
    SetUpStyle(style);
    TRoot doc;
    doc.Style = &style;

    doc.AddStyledText("Informe QUORVA 3.1", 1, 0);
    doc.AddMultilineText("Factor\r\nCarga mental", 0, 0, 0);
    doc.AddPicture("chart", std::make_unique<platform::TBitmap>(30, 20), -1, 0);
    doc.AddItem("", std::make_unique<TDVBreakItemInfo>(&doc));
    ASSERT_EQ(doc.ItemListCount(), 5);
    EXPECT_EQ(doc.GetItem(3)->StyleNo, dvsPicture);
    EXPECT_TRUE(doc.GetItem(3)->GetContinuesPara());

    // Markers: two in the root around a holder whose nested document has one.
    auto holder = std::make_unique<THolderItem>(&doc);
    THolderItem* h = holder.get();
    doc.InsertItemAt(5, "", std::move(holder));
    TNested cell(&doc, 6);
    h->Sub = &cell;
    auto marker = [](TCustomDVData* data, int32_t level) {
        return std::make_unique<TDVMarkerItemInfo>(data, 0, level, 1, false);
    };
    auto m1 = marker(&doc, 0);
    TDVMarkerItemInfo* first = m1.get();
    doc.InsertItemAt(5, "", std::move(m1));  // before the holder, which moves to 6
    cell.AddStyledText("x", 0, 0);
    EXPECT_EQ(cell.GetTopData(), &doc);
    auto m2 = marker(&cell, 1);
    TDVMarkerItemInfo* inner = m2.get();
    cell.InsertItemAt(0, "", std::move(m2));
    auto m3 = marker(&doc, 0);
    TDVMarkerItemInfo* last = m3.get();
    doc.InsertItemAt(doc.ItemListCount(), "", std::move(m3));

    TDVMarkerList* list = doc.GetMarkerList(false);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(cell.GetMarkerList(false), list);
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(list->Items(0), first);
    EXPECT_EQ(list->Items(1), inner);
    EXPECT_EQ(list->Items(2), last);
    EXPECT_EQ(inner->DisplayString, "1.1.");
    EXPECT_EQ(last->DisplayString, "2.");

    // The nested document leaves first; then clearing empties everything.
    cell.Clear();
    EXPECT_EQ(list->Count(), 2);
    h->Sub = nullptr;
    doc.Clear();
    EXPECT_EQ(doc.ItemListCount(), 0);
    EXPECT_EQ(doc.GetMarkerList(false), nullptr);

    // Refill from another document, cut a range and merge the runs.
    TRoot other;
    other.Style = &style;
    other.AddStyledText("Riesgo ", 0, 0);
    other.AddStyledText("elevado", 0, -1);
    other.AddStyledText(" en", 0, -1);
    other.AddStyledText("Fin", 2, 1);
    doc.AddStyledText("Cabecera", 1, 0);
    doc.TakeItemsFrom(&other);
    EXPECT_EQ(other.ItemListCount(), 0);
    ASSERT_EQ(doc.ItemListCount(), 5);
    doc.DeleteItems(2, 1);
    doc.MergeItemsInRange(0, doc.ItemListCount() - 1);
    ASSERT_EQ(doc.ItemListCount(), 3);
    EXPECT_EQ(doc.GetItemRawText(1), "Riesgo  en");
    EXPECT_EQ(doc.GetItemRawText(2), "Fin");
    EXPECT_TRUE(doc.StartsParagraph(1));
}

// A root marker, a marker in a nested document held by the next item, and a
// root marker after it, all of list 0 at level 0: 1, 2, 3. When the nested
// document gives up its marker, the last one becomes the second, and the
// list never keeps the address of a marker that has gone.
TEST(Report, NestedDocumentGivingUpItsMarkers) {
    TDVStyle style;
    SetUpStyle(style);
    enum class Op { Clear, HandOver, DestroyWithoutClear };
    struct Row {
        const char* name;
        Op op;
        bool renumbers;  // the operation itself counts again
    };
    const Row rows[] = {{"Clear", Op::Clear, true},
                        {"TakeItemsFrom", Op::HandOver, true},
                        {"destroyed", Op::DestroyWithoutClear, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TRoot doc;
        doc.Style = &style;
        auto holder = std::make_unique<THolderItem>(&doc);
        THolderItem* h = holder.get();
        doc.InsertItemAt(0, "", std::move(holder));
        doc.InsertItemAt(0, "", std::make_unique<TDVMarkerItemInfo>(&doc, 0, 0, 1, false));
        auto cell = std::make_unique<TNested>(&doc, 1);
        h->Sub = cell.get();
        cell->InsertItemAt(0, "", std::make_unique<TDVMarkerItemInfo>(cell.get(), 0, 0, 1, false));
        cell->AddStyledText("x", 0, -1);
        auto m3 = std::make_unique<TDVMarkerItemInfo>(&doc, 0, 0, 1, false);
        TDVMarkerItemInfo* last = m3.get();
        doc.InsertItemAt(2, "", std::move(m3));
        TDVMarkerList* list = doc.GetMarkerList(false);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->Count(), 3);
        ASSERT_EQ(last->Counter, 3);

        TRoot other;
        other.Style = &style;
        switch (r.op) {
            case Op::Clear: cell->Clear(); break;
            case Op::HandOver: other.TakeItemsFrom(cell.get()); break;
            case Op::DestroyWithoutClear:
                h->Sub = nullptr;
                cell.reset();
                break;
        }
        ASSERT_EQ(doc.GetMarkerList(false), list);
        ASSERT_EQ(list->Count(), 2);
        EXPECT_EQ(list->Items(1), last);
        // Counting reads every marker left in the list.
        if (!r.renumbers) list->RecalcCounters(0, style);
        EXPECT_EQ(last->Counter, 2);
        EXPECT_EQ(last->DisplayString, "2.");
        // Numbering goes on from there.
        doc.InsertItemAt(doc.ItemListCount(), "", std::make_unique<TDVMarkerItemInfo>(&doc, 0, 0, 1, false));
        EXPECT_EQ(list->Items(2)->Counter, 3);
    }

    // The other way round: the document with the list goes first, and the
    // nested document's marker, destroyed later, does not reach back into it.
    auto root = std::make_unique<TRoot>();
    root->Style = &style;
    root->AddStyledText("t", 0, 0);
    TNested cell(root.get(), 0);
    cell.InsertItemAt(0, "", std::make_unique<TDVMarkerItemInfo>(&cell, 0, 0, 1, false));
    auto* marker = static_cast<TDVMarkerItemInfo*>(cell.GetItem(0));
    ASSERT_EQ(marker->RegisteredList(), root->GetMarkerList(false));
    root.reset();
    EXPECT_EQ(marker->RegisteredList(), nullptr);
}
