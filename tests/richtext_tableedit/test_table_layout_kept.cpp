// A table keeps what its last layout found of the cells it was not told
// about: after its own changes it formats only the cells whose width or
// items changed, and a key in a cell's editor puts the row right in place.
// Whatever the path, the layout is the one a layout from scratch gives.
#include <functional>
#include <string>
#include <vector>

#include "TableEditFixture.h"
#include "platform/ui/UiTesting.h"
#include "richtext/edit/DVTableEdit.h"

using namespace tableedit;

namespace {

struct Case {
    const char* name;
    std::function<void(TableEditor&)> change;
};

}  // namespace

TEST(TableLayoutKept, ChangesTheTableWasNotToldOfAreStillLaidOut) {
    // A cell's text changed through its own document, then a change the
    // table makes and lays out itself: the cell is laid out anew all the same
    // (a whole document format lays every cell out in any case).
    const std::string longText = "una celda con un texto bastante largo que ocupa varias líneas";
    const std::vector<Case> cases = {
        {"longer text, then a property change",
         [&](TableEditor& e) {
             e.Put(1, 1, longText);
             e.t->SetBorderWidth(3);
         }},
        {"text of the same length, then a row inserted",
         [](TableEditor& e) {
             e.Put(1, 1, "9,9");
             e.t->InsertRows(0, 1, -1, false);
         }},
        {"a cell emptied, then a column deleted",
         [](TableEditor& e) {
             e.t->GetCell(2, 1)->Clear();
             e.t->GetCell(2, 1)->AddTextItemRaw("", 0, TDVTag{}, 0);
             e.t->DeleteCols(2, 1, false);
         }},
        {"longer text, then a merge",
         [&](TableEditor& e) {
             e.Put(3, 0, longText);
             e.t->MergeCells(0, 0, 2, 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableEditor e(4, 3, 400, 300);
        c.change(e);
        editortest::SettleEvents();
        EXPECT_EQ(e.LayoutFault(), "");
    }
}

TEST(TableLayoutKept, KeysInACellMoveTheRowsBelowAndTheDocument) {
    TableEditor e(5, 3, 400, 300);
    const std::string before = TableEditor::LayoutOf(*e.t);
    const int documentHeight = e.D().DocumentHeight;
    TDVTableInplaceEdit* cell = e.t->EditCell(1, 1, -2);
    ASSERT_NE(cell, nullptr);
    editortest::SettleEvents();
    const int rowTwo = e.t->GetCell(2, 0)->Top, rowOne = e.t->FormattingInfo().RowHeights[1];

    platform::SendToolkitKey(*cell, platform::kToolkitKeyReturn, "\r");
    platform::SendToolkitKey(*cell, 'x', "x");
    EXPECT_GT(e.t->FormattingInfo().RowHeights[1], rowOne) << "the row grows by a line";
    EXPECT_GT(e.t->GetCell(2, 0)->Top, rowTwo) << "the rows below move down";
    EXPECT_GT(e.D().DocumentHeight, documentHeight) << "the text after the table follows";
    EXPECT_EQ(e.LayoutFault(), "");

    platform::SendToolkitKey(*cell, platform::kToolkitKeyBackspace, "\b");
    platform::SendToolkitKey(*cell, platform::kToolkitKeyBackspace, "\b");
    EXPECT_EQ(e.LayoutFault(), "");
    e.t->CloseInplaceEditor();
    editortest::SettleEvents();
    EXPECT_EQ(TableEditor::LayoutOf(*e.t), before) << "the cell as it was gives the layout it had";
    EXPECT_EQ(e.D().DocumentHeight, documentHeight);
}

TEST(TableLayoutKept, ALineWiderThanItsColumnWidensIt) {
    // A paragraph that may not wrap is as wide as its text at the least.
    TableEditor e(3, 3, 400, 300);
    e.style.ParaStyles().Items(1).Options |= dvpaoNoWrap;
    e.t->GetCell(0, 2)->Clear();
    e.t->GetCell(0, 2)->AddTextItemRaw("0,2", 0, TDVTag{}, 1);
    e.ed->Format();
    TDVTableInplaceEdit* cell = e.t->EditCell(0, 2, -2);
    ASSERT_NE(cell, nullptr);
    editortest::SettleEvents();
    const int width = e.t->FormattingInfo().ColWidths[2];
    for (int i = 0; i < 40; ++i) platform::SendToolkitKey(*cell, 'W', "W");
    EXPECT_GT(e.t->FormattingInfo().ColWidths[2], width);
    EXPECT_EQ(e.LayoutFault(), "");
    for (int i = 0; i < 40; ++i) platform::SendToolkitKey(*cell, platform::kToolkitKeyBackspace, "\b");
    EXPECT_EQ(e.t->FormattingInfo().ColWidths[2], width) << "the column narrows again";
    EXPECT_EQ(e.LayoutFault(), "");
    e.t->CloseInplaceEditor();
    editortest::SettleEvents();
}
