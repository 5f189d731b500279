// Cell editors: opening an editor over a cell, typing there, what writers
// see meanwhile, the steps handed to the editor around it, Tab walking the
// cells, arrow keys going on into the next cell or out of the table at a
// cell's edge (also when they come faster than the moves), closing (also
// while busy) and style changes of selected cells run in the temporary
// editor.
#include <cctype>
#include <chrono>
#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BeepCounter.h"
#include "Sanitized.h"
#include "ScopeGuards.h"
#include "TableEditFixture.h"
#include "TableTestSupport.h"
#include "platform/rtl/CodePage.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/UiTesting.h"
#include "richtext/edit/DVTableEdit.h"
#include "richtext/view/DVDragDrop.h"
#include "richtext/view/LinearPositions.h"

using namespace tableedit;
using editortest::SettleEvents;
using platform::kToolkitKeyTab;
using platform::SendToolkitKey;

namespace {

constexpr int kToolkitKeyBacktab = 0x01000002;

struct FocusedTable : TableEditor {
    FocusedTable(int rows, int cols) : TableEditor(rows, cols) {
        ed->SetFocus();
        SettleEvents();
    }
    TDVTableInplaceEdit* Cell() { return t->InplaceEditor(); }
    std::string Rtf() {
        platform::TMemoryStream ms;
        const int n = D().ItemListCount();
        EXPECT_TRUE(D().WriteRTF(ms, "", 0, D().ItemStartOffset(0), n - 1, D().ItemEndOffset(n - 1), false, 0,
                                 platform::clNone, nullptr));
        return ms.AsString();
    }
    std::string Text(int r, int c) { return CellText(*t, r, c); }
};

}  // namespace

TEST(TableCellEditor, WritersReadTheCellBeingEdited) {
    FocusedTable e(2, 2);
    TDVTableInplaceEdit* cell = e.t->EditCell(1, 0, -2);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(e.t->GetCell(1, 0)->ItemListCount(), 0) << "the items live in the editor";
    ASSERT_TRUE(cell->InsertText(" escrito"));
    EXPECT_EQ(e.Text(1, 0), "1,0 escrito");
    EXPECT_NE(e.Dvf().find("1,0 escrito"), std::string::npos);
    EXPECT_NE(e.Rtf().find("1,0 escrito"), std::string::npos);
    std::string plain;
    e.t->GetPlainText(plain, &e.D(), 1, 80, false);
    EXPECT_NE(plain.find("1,0 escrito"), std::string::npos);

    e.t->CloseInplaceEditor();
    EXPECT_EQ(e.t->InplaceEditor(), nullptr);
    EXPECT_EQ(e.t->GetCell(1, 0)->GetItemRawText(0), "1,0 escrito");
    SettleEvents();  // the closed editor is freed by a posted message
}

// Keys typed in a cell group as they do in the text around the table: one
// typing group, which Ctrl+Z takes back a character at a time in both; once
// the cell's editor closed, its steps are one step of the editor around.
TEST(TableCellEditor, TypingIsOneStepOfTheEditorAround) {
    FocusedTable e(2, 2);
    const std::string before = e.Dvf();
    auto typeInto = [](TCustomDocViewEdit& ed) {
        for (const char c : std::string("abcde")) SendToolkitKey(ed, c, std::string(1, c));
    };
    auto typingRun = [](TCustomDocViewEdit& ed) {
        const TDVUndoList& list = ed.EditData().UndoList();
        const auto* t = list.Count() == 1 ? dynamic_cast<const TDVUndoTypingInfo*>(list.Last()->First()) : nullptr;
        return t != nullptr ? t->Length : -1;
    };
    TDVTableInplaceEdit* cell = e.t->EditCell(0, 1, -2);
    ASSERT_NE(cell, nullptr);
    typeInto(*cell);
    EXPECT_EQ(e.Text(0, 1), "0,1abcde");
    EXPECT_EQ(typingRun(*cell), 5) << "one group";
    const std::string typed = e.Dvf();
    SendToolkitKey(*cell, 'Z', "", platform::ssCtrl);
    const std::string cellUndone = e.Text(0, 1);
    SendToolkitKey(*cell, 'Y', "", platform::ssCtrl);
    EXPECT_EQ(e.Dvf(), typed);
    e.t->CloseInplaceEditor();
    SettleEvents();
    ASSERT_EQ(e.Steps(), 1);
    e.ed->Undo();
    EXPECT_EQ(e.Dvf(), before) << "the whole word";
    e.ed->Redo();
    EXPECT_EQ(e.Dvf(), typed);
    e.ed->Undo();
    EXPECT_EQ(e.Dvf(), before);
    // The undo took the caret back into the cell.
    EXPECT_EQ(e.t->EditedRow(), 0);
    EXPECT_EQ(e.t->EditedCol(), 1);
    e.t->CloseInplaceEditor();
    SettleEvents();

    // The same keys in the text before the table.
    e.D().UndoList().Clear();
    e.D().RedoList().Clear();
    e.D().SetCaretAt(0, e.D().ItemEndOffset(0));
    typeInto(*e.ed);
    EXPECT_EQ(typingRun(*e.ed), 5);
    SendToolkitKey(*e.ed, 'Z', "", platform::ssCtrl);
    EXPECT_EQ(cellUndone, "0,1abcd");
    EXPECT_EQ(e.D().GetItemRawText(0), "antesabcd") << "as in the cell";
}

// After an undo and a redo of typing in a cell, in the cell's editor and
// in the editor around once the cell's steps are one step there, the next
// keys type as before; nothing fails on the way.
TEST(TableCellEditor, TypingGoesOnAfterUndoAndRedo) {
    FocusedTable e(2, 2);
    std::vector<std::string> errors;
    auto saved = platform::Application().OnException;
    platform::Application().OnException = [&](const std::exception& x) { errors.push_back(x.what()); };
    testsupport::AtScopeEnd restore([&] { platform::Application().OnException = saved; });
    auto keys = [](TCustomDocViewEdit& ed, const std::string& s) {
        for (const char c : s) {
            if (c == 'z' || c == 'y') SendToolkitKey(ed, std::toupper(c), "", platform::ssCtrl);
            else SendToolkitKey(ed, std::toupper(c), std::string(1, c));
        }
    };
    TDVTableInplaceEdit* cell = e.t->EditCell(0, 1, -2);
    ASSERT_NE(cell, nullptr);
    keys(*cell, "hola");
    keys(*cell, "z");
    EXPECT_EQ(e.Text(0, 1), "0,1hol");
    keys(*cell, "y");
    keys(*cell, "QWE");
    EXPECT_EQ(e.Text(0, 1), "0,1holaQWE");
    keys(*cell, "zzz");
    EXPECT_EQ(e.Text(0, 1), "0,1hola");
    keys(*cell, "yy");
    EXPECT_EQ(e.Text(0, 1), "0,1holaQW");

    // Once closed: the cell's typing is one step of the editor around.
    e.t->CloseInplaceEditor();
    SettleEvents();
    const std::string typed = e.Dvf();
    keys(*e.ed, "z");
    SettleEvents();
    EXPECT_EQ(e.Text(0, 1), "0,1");
    keys(*e.ed, "y");
    SettleEvents();
    EXPECT_EQ(e.Dvf(), typed);
    cell = e.t->EditCell(0, 1, -2);
    ASSERT_NE(cell, nullptr);
    keys(*cell, "x");
    EXPECT_EQ(e.Text(0, 1), "0,1holaQWx");
    EXPECT_EQ(errors, std::vector<std::string>{});
    e.t->CloseInplaceEditor();
    SettleEvents();
}

TEST(TableCellEditor, UndoWithNothingInTheCellUndoesTheEditorAround) {
    FocusedTable e(2, 2);
    e.t->SetBorderWidth(2);
    ASSERT_EQ(e.Steps(), 1);
    TDVTableInplaceEdit* cell = e.t->EditCell(0, 0);
    ASSERT_NE(cell, nullptr);
    SendToolkitKey(*cell, 'Z', "", platform::ssCtrl);
    SettleEvents();
    EXPECT_EQ(e.t->InplaceEditor(), nullptr) << "the editor closed";
    EXPECT_EQ(e.t->BorderWidth, 0) << "the editor around undid its step";
}

TEST(TableCellEditor, TabWalksTheMainCellsInRowMajorOrder) {
    FocusedTable e(3, 3);
    ASSERT_TRUE(e.t->MergeCells(0, 0, 2, 2));
    e.D().UndoList().Clear();
    const std::string merged = e.Text(0, 0);
    const int mergedItems = e.t->GetCell(0, 0)->ItemListCount();
    const std::vector<std::pair<int, int>> order = {{0, 0}, {0, 2}, {1, 2}, {2, 0}, {2, 1}, {2, 2}};
    ASSERT_NE(e.t->EditCell(0, 0), nullptr);
    for (size_t i = 1; i < order.size(); ++i) {
        SendToolkitKey(*e.Cell(), kToolkitKeyTab, "\t");
        SettleEvents();
        ASSERT_NE(e.Cell(), nullptr);
        EXPECT_EQ(std::make_pair(e.Cell()->Row, e.Cell()->Col), order[i]);
    }
    SendToolkitKey(*e.Cell(), kToolkitKeyTab, "\t");
    SettleEvents();
    EXPECT_EQ(std::make_pair(e.Cell()->Row, e.Cell()->Col), order.back()) << "nothing after the last cell";
    for (size_t i = order.size() - 1; i-- > 0;) {
        SendToolkitKey(*e.Cell(), kToolkitKeyBacktab, "", platform::ssShift);
        SettleEvents();
        ASSERT_NE(e.Cell(), nullptr);
        EXPECT_EQ(std::make_pair(e.Cell()->Row, e.Cell()->Col), order[i]);
    }
    SendToolkitKey(*e.Cell(), kToolkitKeyBacktab, "", platform::ssShift);
    SettleEvents();
    EXPECT_EQ(std::make_pair(e.Cell()->Row, e.Cell()->Col), order.front()) << "nothing before the first cell";
    EXPECT_EQ(e.t->GetCell(0, 0)->GetEditingData()->ItemListCount(), mergedItems) << "no tab typed on the way";
    EXPECT_EQ(e.Text(0, 0), merged);

    SendToolkitKey(*e.Cell(), kToolkitKeyTab, "\t", platform::ssCtrl);
    SettleEvents();
    EXPECT_EQ(std::make_pair(e.Cell()->Row, e.Cell()->Col), order.front());
    EXPECT_GT(e.t->GetCell(0, 0)->GetEditingData()->ItemListCount(), mergedItems) << "Ctrl+Tab types a tab";
}

TEST(TableCellEditor, CellCommandsLeaveTheTableAtItsEdges) {
    struct Case {
        int row, col, code;
        int caretItemNo, caretOffs;  // in the editor around; -1: still editing
    };
    // The table is item 1: before it offset 0, after it 1.
    const Case cases[] = {{0, 0, 0, 1, 0}, {0, 1, 1, 1, 0}, {1, 1, 2, 1, 1}, {1, 0, 3, 1, 1}, {0, 0, 7, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("cell " + std::to_string(c.row) + "," + std::to_string(c.col) + " code " +
                     std::to_string(c.code));
        FocusedTable e(2, 2);
        TDVTableInplaceEdit* cell = e.t->EditCell(c.row, c.col);
        ASSERT_NE(cell, nullptr);
        cell->PostMessage(WM_DVCELLCOMMAND, c.code, 0);
        SettleEvents();
        if (c.caretItemNo < 0) {
            EXPECT_NE(e.t->InplaceEditor(), nullptr);
            continue;
        }
        EXPECT_EQ(e.t->InplaceEditor(), nullptr);
        int itemNo = -1, offs = -1;
        e.D().GetCaretPosition(itemNo, offs);
        EXPECT_EQ(itemNo, c.caretItemNo);
        EXPECT_EQ(offs, c.caretOffs);
    }
}

// Arrow keys in a cell's editor as the toolkit delivers them: inside the
// cell the caret moves; at its edge it goes on in the neighbouring cell
// (at its start going right or down, at its end going left or up), or
// before (left, up) or after (right, down) the table when there is none.
// Shift at the edge does the same: a selection inside one cell ends there.
TEST(TableCellEditor, ArrowKeysAtACellsEdgeGoOnInTheNeighbouringCellOrOutOfTheTable) {
    using platform::kToolkitKeyDown;
    using platform::kToolkitKeyLeft;
    using platform::kToolkitKeyRight;
    using platform::kToolkitKeyUp;
    struct Case {
        const char* name;
        int row, col;
        bool fromEnd;  // the caret at the cell's end (else its start)
        int key;
        platform::TShiftState shift;
        int toRow, toCol;  // the cell edited after the key; -1: none
        bool toEnd;        // its caret at its end
        int rootOffs;      // without a cell: the root's caret on the table (0 before, 1 after)
    };
    const Case cases[] = {
        {"down from B1 to B2", 0, 1, true, kToolkitKeyDown, 0, 1, 1, false, 0},
        {"up from B2 to B1", 1, 1, false, kToolkitKeyUp, 0, 0, 1, true, 0},
        {"right at the end of A1", 0, 0, true, kToolkitKeyRight, 0, 0, 1, false, 0},
        {"left at the start of B1", 0, 1, false, kToolkitKeyLeft, 0, 0, 0, true, 0},
        {"right at the end of a row", 0, 1, true, kToolkitKeyRight, 0, 1, 0, false, 0},
        {"left at the start of a row", 1, 0, false, kToolkitKeyLeft, 0, 0, 1, true, 0},
        {"shift+down", 0, 0, false, kToolkitKeyDown, platform::ssShift, 1, 0, false, 0},
        {"up from the first row", 0, 1, false, kToolkitKeyUp, 0, -1, -1, false, 0},
        {"left at the first cell's start", 0, 0, false, kToolkitKeyLeft, 0, -1, -1, false, 0},
        {"down from the last row", 1, 0, true, kToolkitKeyDown, 0, -1, -1, false, 1},
        {"right at the last cell's end", 1, 1, true, kToolkitKeyRight, 0, -1, -1, false, 1},
        {"shift+right at the last cell's end", 1, 1, true, kToolkitKeyRight, platform::ssShift, -1, -1, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FocusedTable e(2, 2);
        const std::string before = e.Dvf();
        TDVTableInplaceEdit* cell = e.t->EditCell(c.row, c.col, c.fromEnd ? -2 : -1);
        ASSERT_NE(cell, nullptr);
        SettleEvents();
        SendToolkitKey(*cell, c.key, "", c.shift);
        SettleEvents();
        TDVTableInplaceEdit* now = e.Cell();
        if (c.toRow < 0) {
            EXPECT_EQ(now, nullptr) << "left the table";
            int itemNo = -1, offs = -1;
            e.D().GetCaretPosition(itemNo, offs);
            EXPECT_EQ(itemNo, 1);
            EXPECT_EQ(offs, c.rootOffs);
            EXPECT_TRUE(e.ed->Focused());
            EXPECT_FALSE(e.D().HasSelection());
        } else {
            ASSERT_NE(now, nullptr);
            EXPECT_EQ(std::make_pair(now->Row, now->Col), std::make_pair(c.toRow, c.toCol));
            TDVEditDVData& cd = now->EditData();
            int itemNo = -1, offs = -1;
            cd.GetCaretPosition(itemNo, offs);
            const int last = cd.ItemListCount() - 1;
            EXPECT_EQ(itemNo, c.toEnd ? last : 0);
            EXPECT_EQ(offs, c.toEnd ? cd.ItemEndOffset(last) : cd.ItemStartOffset(0));
            EXPECT_TRUE(now->Focused());
            e.t->CloseInplaceEditor();
            SettleEvents();
        }
        EXPECT_EQ(e.Dvf(), before) << "moving changes nothing";
    }
}

// Away from the edges the arrows stay in the cell: along its text, and from
// line to line of a cell of two paragraphs.
TEST(TableCellEditor, ArrowKeysInsideACellStayThere) {
    FocusedTable e(2, 2);
    TDVTableCellData* a1 = e.t->GetCell(0, 0);
    a1->AddTextItemRaw("segunda", 0, TDVTag{}, 0);  // a paragraph of its own
    e.ed->Format();
    TDVTableInplaceEdit* cell = e.t->EditCell(0, 0);
    ASSERT_NE(cell, nullptr);
    SettleEvents();
    auto caret = [&] {
        int itemNo = -1, offs = -1;
        e.Cell()->EditData().GetCaretPosition(itemNo, offs);
        return std::make_pair(itemNo, offs);
    };
    SendToolkitKey(*cell, platform::kToolkitKeyRight, "");
    SettleEvents();
    ASSERT_EQ(e.Cell(), cell);
    EXPECT_EQ(caret(), std::make_pair(0, 2));
    SendToolkitKey(*cell, platform::kToolkitKeyDown, "");
    SettleEvents();
    ASSERT_EQ(e.Cell(), cell) << "the second line is still the cell's";
    EXPECT_EQ(caret().first, 1);
    SendToolkitKey(*cell, platform::kToolkitKeyUp, "");
    SettleEvents();
    ASSERT_EQ(e.Cell(), cell);
    EXPECT_EQ(caret().first, 0);
    SendToolkitKey(*cell, platform::kToolkitKeyDown, "");
    SendToolkitKey(*cell, platform::kToolkitKeyDown, "");
    SettleEvents();
    ASSERT_NE(e.Cell(), nullptr);
    EXPECT_EQ(std::make_pair(e.Cell()->Row, e.Cell()->Col), std::make_pair(1, 0)) << "out of the last line";
}

// Out of the last cell to the right, the letter typed next lands in the
// text after the table, and the cells keep theirs.
TEST(TableCellEditor, TypingAfterLeavingTheTableGoesToTheTextAroundIt) {
    FocusedTable e(2, 2);
    TDVTableInplaceEdit* cell = e.t->EditCell(1, 1, -2);
    ASSERT_NE(cell, nullptr);
    SettleEvents();
    SendToolkitKey(*cell, platform::kToolkitKeyRight, "");
    SettleEvents();
    ASSERT_EQ(e.Cell(), nullptr);
    SendToolkitKey(*e.ed, 'X', "x");
    SettleEvents();
    EXPECT_EQ(e.Cell(), nullptr);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) EXPECT_EQ(e.Text(r, c), std::to_string(r) + "," + std::to_string(c));
    std::string around;
    for (int i = 0; i < e.D().ItemListCount(); ++i)
        if (e.D().GetItem(i)->StyleNo >= 0) around += "[" + e.D().GetItemRawText(i) + "]";
    EXPECT_EQ(around, "[antes][x][después]");
}

// Arrow keys held down come faster than the cells change: every key still
// takes its step, in order, down a column of a thousand rows and back out
// at the bottom, in bounded time.
TEST(TableCellEditor, HeldArrowKeysTakeEveryStepDownALongTable) {
    // Fewer under the sanitizers, where each move costs ten times as much.
    const int kRows = testsupport::kSanitized ? 200 : 1000;
    FocusedTable e(kRows, 2);
    TDVTableInplaceEdit* cell = e.t->EditCell(0, 1);
    ASSERT_NE(cell, nullptr);
    SettleEvents();
    // Queued before any of them is handled, as a key repeating does.
    for (int k = 0; k < kRows / 2; ++k) SendToolkitKey(*cell, platform::kToolkitKeyDown, "");
    SettleEvents();
    ASSERT_NE(e.Cell(), nullptr);
    EXPECT_EQ(std::make_pair(e.Cell()->Row, e.Cell()->Col), std::make_pair(kRows / 2, 1));
    for (int k = 0; k < kRows / 2; ++k) {
        TDVTableInplaceEdit* now = e.Cell();
        ASSERT_NE(now, nullptr);
        SendToolkitKey(*now, platform::kToolkitKeyDown, "");
        SettleEvents();
    }
    EXPECT_EQ(e.Cell(), nullptr) << "out after the last row";
    int itemNo = -1, offs = -1;
    e.D().GetCaretPosition(itemNo, offs);
    EXPECT_EQ(std::make_pair(itemNo, offs), std::make_pair(1, 1));
}

// Keys typed on right after a key that moves to another cell (before the
// move has run) wait for it and go on where it led: letters, a Tab and
// another arrow each land in the right cell, in order.
TEST(TableCellEditor, KeysTypedOnAtOnceFollowTheMoveToAnotherCell) {
    FocusedTable e(3, 3);
    TDVTableInplaceEdit* cell = e.t->EditCell(0, 1, -2);
    ASSERT_NE(cell, nullptr);
    SettleEvents();
    SendToolkitKey(*cell, platform::kToolkitKeyDown, "");  // to B2, at its start
    SendToolkitKey(*cell, 'X', "x");
    SendToolkitKey(*cell, kToolkitKeyTab, "\t");  // to C2
    SendToolkitKey(*cell, 'Y', "y");
    SendToolkitKey(*cell, platform::kToolkitKeyLeft, "");
    SendToolkitKey(*cell, platform::kToolkitKeyLeft, "");  // back to B2, at its end
    SendToolkitKey(*cell, 'Z', "z");
    SettleEvents();
    ASSERT_NE(e.Cell(), nullptr);
    EXPECT_EQ(std::make_pair(e.Cell()->Row, e.Cell()->Col), std::make_pair(1, 1));
    EXPECT_EQ(e.Text(0, 1), "0,1");
    EXPECT_EQ(e.Text(1, 1), "x1,1z");
    EXPECT_EQ(e.Text(1, 2), "y1,2");

    // While a mouse button holds the editor it cannot close: the key stays
    // in the cell, and no error reaches the user.
    std::vector<std::string> errors;
    auto saved = platform::Application().OnException;
    platform::Application().OnException = [&](const std::exception& x) { errors.push_back(x.what()); };
    e.Cell()->Busy = true;
    SendToolkitKey(*e.Cell(), platform::kToolkitKeyRight, "");
    SettleEvents();
    platform::Application().OnException = saved;
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_NE(e.Cell(), nullptr);
    EXPECT_EQ(std::make_pair(e.Cell()->Row, e.Cell()->Col), std::make_pair(1, 1));
    e.Cell()->Busy = false;
}

// Tables nested ten deep, each alone in the first cell of the one around:
// Up keys queued in the innermost cell's editor climb out a table each, to
// the root's caret before the outermost table, with nothing changed.
TEST(TableCellEditor, UpKeysClimbOutOfTablesNestedTenDeep) {
    constexpr int kDepth = 10;
    FocusedTable e(2, 2);
    std::vector<TDVTableItemInfo*> tables = {e.t};
    for (int k = 1; k < kDepth; ++k) {
        tables.back()->GetCell(0, 0)->Clear();
        tables.push_back(NestTable(*tables.back(), 0, 0, 2, 2));
    }
    e.ed->Format();
    const std::string before = e.Dvf();
    TDVTableInplaceEdit* cell = e.t->EditCell(0, 0);
    for (int k = 1; k < kDepth && cell != nullptr; ++k) cell = OpenNested(*tables[k], 0, 0);
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(e.ed->InplaceEditor(), cell);
    SettleEvents();
    for (int k = 0; k < kDepth; ++k) SendToolkitKey(*cell, platform::kToolkitKeyUp, "");
    SettleEvents();
    EXPECT_EQ(e.t->InplaceEditor(), nullptr);
    EXPECT_EQ(e.ed->InplaceEditor(), e.ed.get());
    int itemNo = -1, offs = -1;
    e.D().GetCaretPosition(itemNo, offs);
    EXPECT_EQ(std::make_pair(itemNo, offs), std::make_pair(1, 0));
    EXPECT_TRUE(e.ed->Focused());
    EXPECT_EQ(e.Dvf(), before);
}

TEST(TableCellEditor, ABusyEditorRefusesToClose) {
    FocusedTable e(2, 2);
    TDVTableInplaceEdit* cell = e.t->EditCell(0, 0);
    ASSERT_NE(cell, nullptr);
    cell->Busy = true;
    try {
        e.t->CloseInplaceEditor();
        ADD_FAILURE() << "closed while busy";
    } catch (const EDVTableInplaceError& err) {
        EXPECT_STREQ(err.what(), "Cannot destroy cell inplace editor at this time");
    }
    EXPECT_EQ(e.t->InplaceEditor(), cell);
    cell->Busy = false;
    e.t->CloseInplaceEditor();
    EXPECT_EQ(e.t->InplaceEditor(), nullptr);
}

TEST(TableCellEditor, StructuralChangesCloseTheEditorAndDeletionsReopenIt) {
    FocusedTable e(3, 3);
    int ended = 0;
    e.t->OnCellEndEdit = [&](TDVTableItemInfo*, int, int, bool) {
        ++ended;
        e.t->InsertRows(0, 1, -1, false);  // beeps: a structural change is running
    };
    TDVTableInplaceEdit* cell = e.t->EditCell(2, 1, -2);
    ASSERT_NE(cell, nullptr);
    SendToolkitKey(*cell, 'q', "q");
    e.t->DeleteRows(0, 1, false);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(e.t->RowCount(), 2) << "the nested insertion did nothing";
    ASSERT_NE(e.t->InplaceEditor(), nullptr);
    EXPECT_EQ(e.t->EditedRow(), 1) << "the edited row moved up";
    EXPECT_EQ(e.t->EditedCol(), 1);
    EXPECT_EQ(e.Text(1, 1), "2,1q");
    e.t->OnCellEndEdit = nullptr;
    e.t->CloseInplaceEditor();
    SettleEvents();
    EXPECT_EQ(e.Steps(), 2) << "the typing, then the deletion";
    e.ed->Undo();
    e.ed->Undo();
    EXPECT_EQ(e.t->RowCount(), 3);
    EXPECT_EQ(e.Text(2, 1), "2,1");
    // With no editor open, a deletion opens none.
    e.t->CloseInplaceEditor();
    SettleEvents();
    e.t->DeleteRows(1, 1, false);
    SettleEvents();
    EXPECT_EQ(e.t->InplaceEditor(), nullptr);
}

TEST(TableCellEditor, RestylingSelectedCellsIsOneStep) {
    FocusedTable e(3, 3);
    const int bold = e.style.TextStyles().Count() - 1;
    ASSERT_GT(bold, 0);
    const std::string before = e.Dvf();
    e.t->SelectCells(1, 1, 1, 1);
    ASSERT_TRUE(e.t->ApplyStyleToSelectedCells(1, bold));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(e.t->GetCell(r, c)->GetItem(0)->StyleNo, r >= 1 && c >= 1 ? bold : 0) << r << "," << c;
    const std::string after = e.Dvf();
    ASSERT_EQ(e.Steps(), 1);
    e.ed->Undo();
    EXPECT_EQ(e.Dvf(), before);
    e.ed->Redo();
    EXPECT_EQ(e.Dvf(), after);
}

TEST(TableCellEditor, AHandlerRaisingMidwayLeavesEveryCellItsItems) {
    FocusedTable e(2, 2);
    const int bold = e.style.TextStyles().Count() - 1;
    e.t->SelectCells(0, 0, 1, 1);
    int seen = 0;
    e.t->OnCellEditing = [&](TDVTableItemInfo*, int, int, bool, bool&) {
        if (++seen == 3) throw std::runtime_error("handler");
    };
    EXPECT_THROW(e.t->ApplyStyleToSelectedCells(1, bold), std::runtime_error);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            ASSERT_EQ(e.t->GetCell(r, c)->ItemListCount(), 1);
            EXPECT_EQ(e.t->GetCell(r, c)->GetItemRawText(0), std::to_string(r) + "," + std::to_string(c));
        }
    EXPECT_EQ(e.t->GetCell(0, 1)->GetItem(0)->StyleNo, bold) << "cells done keep the change";
    EXPECT_EQ(e.t->GetCell(1, 0)->GetItem(0)->StyleNo, 0);
    ASSERT_EQ(e.Steps(), 1) << "and it is recorded";
    e.t->OnCellEditing = nullptr;
    e.ed->Undo();
    EXPECT_EQ(e.t->GetCell(0, 1)->GetItem(0)->StyleNo, 0);
}

TEST(TableCellEditor, ANestedTableRecordsThroughItsCellsEditor) {
    FocusedTable e(2, 2);
    TDVTableItemInfo* in = NestTable(*e.t, 0, 0, 2, 2);
    e.ed->Format();
    TDVTableInplaceEdit* cell = e.t->EditCell(0, 0);
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(in->RecordingEditor(), &cell->EditData());
    in->InsertRows(2, 1, 1, false);
    EXPECT_EQ(in->RowCount(), 3);
    EXPECT_EQ(e.Steps(), 0);
    e.t->CloseInplaceEditor();
    SettleEvents();
    ASSERT_EQ(e.Steps(), 1);
    e.ed->Undo();
    EXPECT_EQ(in->RowCount(), 2);
    e.ed->Redo();
    EXPECT_EQ(in->RowCount(), 3);
}

TEST(TableCellEditor, ASecondClickSoonAfterTheOpeningOneSelectsAWord) {
    FocusedTable e(1, 1);
    e.Put(0, 0, "dos palabras");
    e.ed->Format();
    TDVTableInplaceEdit* cell = e.t->EditCell(0, 0, 0, 1);
    ASSERT_NE(cell, nullptr);
    const TDVDrawLineInfo* first = cell->EditData().DrawLines.Items(0);
    const int x = first->Left + 4, y = first->Top + first->Height / 2;
    // The opening click as if it came just now: a loaded machine may take
    // longer than the double-click time to open the editor.
    cell->ClickTime = std::chrono::steady_clock::now();
    platform::SendToolkitMouse(*cell, platform::TToolkitMouse::Press, platform::TMouseButton::mbLeft, x, y);
    platform::SendToolkitMouse(*cell, platform::TToolkitMouse::Release, platform::TMouseButton::mbLeft, x, y);
    int a = -1, ao = 0, b = -1, bo = 0;
    cell->EditData().GetSelBounds(a, ao, b, bo, true);
    EXPECT_EQ(bo - ao, 3) << "the first word selected";

    // Later presses are single clicks again (here in the second word).
    const int x2 = first->Left + first->Width - 4;
    platform::SendToolkitMouse(*cell, platform::TToolkitMouse::Press, platform::TMouseButton::mbLeft, x2, y);
    platform::SendToolkitMouse(*cell, platform::TToolkitMouse::Release, platform::TMouseButton::mbLeft, x2, y);
    EXPECT_FALSE(cell->EditData().HasSelection());
}

TEST(TableCellEditor, HappeningsInsideTheCellReachTheViewsEvents) {
    FocusedTable e(1, 1);
    std::vector<std::string> heard;
    e.ed->OnDVDblClick = [&](TCustomDocView*, const std::string& word, int) { heard.push_back("doble " + word); };
    e.ed->OnDVMouseDown = [&](TCustomDocView*, platform::TMouseButton, platform::TShiftState, int itemNo, int, int) {
        heard.push_back("pulsado " + std::to_string(itemNo));
    };
    TDVTableInplaceEdit* cell = e.t->EditCell(0, 0, -1, 0, true);
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(cell->EditData().HasOnDVMouseDown());
    const TDVDrawLineInfo* first = cell->EditData().DrawLines.Items(0);
    const int x = first->Left + 2, y = first->Top + first->Height / 2;
    platform::SendToolkitMouse(*cell, platform::TToolkitMouse::Press, platform::TMouseButton::mbLeft, x, y);
    platform::SendToolkitMouse(*cell, platform::TToolkitMouse::Release, platform::TMouseButton::mbLeft, x, y);
    platform::SendToolkitMouse(*cell, platform::TToolkitMouse::DblClick, platform::TMouseButton::mbLeft, x, y);
    platform::SendToolkitMouse(*cell, platform::TToolkitMouse::Release, platform::TMouseButton::mbLeft, x, y);
    EXPECT_TRUE(heard.empty()) << "posted, not called inside the cell's handlers";
    SettleEvents();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), "pulsado 1") << "the table's item in the view";
    EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](const std::string& h) { return h.rfind("doble 0", 0) == 0; }));
}

TEST(TableCellEditor, TheEditorsDeleteAndStyleChangesGoToSelectedCells) {
    FocusedTable e(2, 2);
    const int bold = e.style.TextStyles().Count() - 1;
    e.t->SelectCells(0, 0, 0, 1);
    e.D().SetPartialSelectedItem(e.t);
    ASSERT_TRUE(e.D().ApplyTextStyle(bold));
    EXPECT_EQ(e.t->GetCell(0, 1)->GetItem(0)->StyleNo, bold);
    EXPECT_EQ(e.t->GetCell(1, 1)->GetItem(0)->StyleNo, 0);
    ASSERT_TRUE(e.D().DeleteSelection());
    EXPECT_EQ(e.t->GetCell(0, 0)->GetItemRawText(0), "");
    EXPECT_EQ(e.t->GetCell(1, 0)->GetItemRawText(0), "1,0");
    EXPECT_EQ(e.Steps(), 2);
}

TEST(TableCellEditor, AWholeTableInALargerSelectionIsRestyledInThatStep) {
    struct Case {
        const char* name;
        bool text;  // a text style, else a paragraph style
    };
    for (const Case& c : {Case{"text style", true}, Case{"paragraph style", false}}) {
        SCOPED_TRACE(c.name);
        FocusedTable e(2, 2);
        const int32_t value = c.text ? e.style.TextStyles().Count() - 1 : e.style.ParaStyles().Count() - 1;
        ASSERT_GT(value, 0);
        const TDVOptions options = e.ed->Options();
        const std::string before = e.Dvf();
        e.D().SelectAll();
        ASSERT_TRUE(c.text ? e.D().ApplyTextStyle(value) : e.D().ApplyParaStyle(value));
        for (int r = 0; r < 2; ++r)
            for (int col = 0; col < 2; ++col) {
                const TCustomDVItemInfo* item = e.t->GetCell(r, col)->GetItem(0);
                EXPECT_EQ(c.text ? item->StyleNo : item->ParaNo, value) << r << "," << col;
            }
        EXPECT_EQ(e.ed->Options(), options);
        EXPECT_EQ(e.Fault(), "");
        const std::string after = e.Dvf();
        ASSERT_EQ(e.Steps(), 1) << "the cells go with the selection's step";
        e.ed->Undo();
        EXPECT_EQ(e.Dvf(), before);
        EXPECT_EQ(e.t->GetCell(1, 1)->GetItem(0)->StyleNo, 0);
        e.ed->Redo();
        EXPECT_EQ(e.Dvf(), after);
        e.ed->Undo();
        EXPECT_EQ(e.Dvf(), before);
    }
}

TEST(TableCellEditor, UpAndDownFromTheEditorAroundEditTheNearestCell) {
    struct Case {
        const char* name;
        int key;
        int caretItemNo, caretOffs;  // the root's caret before the key
        bool merged;                 // rows 0 and 1 of column 0 merged
        bool readOnly, noEditing;
        int row, col;   // the edited cell; -1: none
        bool atEnd;     // the cell's caret at its end (else its start)
    };
    const Case cases[] = {
        {"down from before", platform::kToolkitKeyDown, 0, 0, false, false, false, 0, 0, false},
        {"up from after", platform::kToolkitKeyUp, 2, 0, false, false, false, 1, 0, true},
        {"up onto a merge", platform::kToolkitKeyUp, 2, 0, true, false, false, 0, 0, true},
        {"read-only", platform::kToolkitKeyDown, 0, 0, false, true, false, -1, -1, false},
        {"no editing option", platform::kToolkitKeyUp, 2, 0, false, false, true, -1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FocusedTable e(2, 2);
        if (c.merged) {
            ASSERT_TRUE(e.t->MergeCells(0, 0, 1, 2));
        }
        if (c.noEditing) e.t->Options &= ~dvtoEditing;
        e.ed->SetReadOnly(c.readOnly);
        e.ed->Format();
        const int steps = e.Steps();
        e.D().SetCaretAt(c.caretItemNo, c.caretOffs);
        SendToolkitKey(*e.ed, c.key, "");
        SettleEvents();
        if (c.row < 0) {
            EXPECT_EQ(e.t->InplaceEditor(), nullptr);
            continue;
        }
        TDVTableInplaceEdit* cell = e.Cell();
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->Row, c.row);
        EXPECT_EQ(cell->Col, c.col);
        int itemNo = -1, offs = -1;
        cell->EditData().GetCaretPosition(itemNo, offs);
        TDVEditDVData& cd = cell->EditData();
        if (c.atEnd) {
            EXPECT_EQ(itemNo, cd.ItemListCount() - 1);
            EXPECT_EQ(offs, cd.ItemEndOffset(cd.ItemListCount() - 1));
        } else {
            EXPECT_EQ(itemNo, 0);
            EXPECT_EQ(offs, cd.ItemStartOffset(0));
        }
        EXPECT_EQ(e.Steps(), steps) << "entering records nothing";
        e.t->CloseInplaceEditor();
        SettleEvents();
    }
}

TEST(TableCellEditor, ADropIntoACellGoesInThroughItsEditorAsOneStep) {
    struct Case {
        const char* name;
        bool typedFirst;  // an editor open on another cell with a typed step
        bool noEditing;
        int steps;        // of the editor around after the drop
    };
    const Case cases[] = {
        {"closed cell", false, false, 1},
        {"after typing in another cell", true, false, 2},
        {"no editing option", false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FocusedTable e(2, 2);
        if (c.noEditing) e.t->Options &= ~dvtoEditing;
        const std::string before = e.Dvf();
        if (c.typedFirst) {
            TDVTableInplaceEdit* open = e.t->EditCell(0, 1, -2);
            ASSERT_NE(open, nullptr);
            SendToolkitKey(*open, 'q', "q");
        }
        const TDVTableCellData* cell = e.t->GetCell(1, 0);
        const TDVDrawLineInfo* di = e.D().DrawLines.Items(e.D().FindFirstDrawItemOfItem(1));
        const int x = di->Left + cell->Left + 1;
        const int y = di->Top + cell->Top + cell->Height / 2 - e.D().GetVertScrollOffset();
        const platform::TToolkitDragData data({{"text/plain", {'x'}}});
        using platform::TToolkitDrag;
        platform::SendToolkitDrag(*e.ed, TToolkitDrag::Enter, data, x, y);
        platform::SendToolkitDrag(*e.ed, TToolkitDrag::Move, data, x, y);
        const int effect = platform::SendToolkitDrag(*e.ed, TToolkitDrag::Drop, data, x, y);
        SettleEvents();
        EXPECT_EQ(e.Steps(), c.steps);
        if (c.noEditing) {
            EXPECT_EQ(effect, platform::DROPEFFECT_NONE);
            EXPECT_EQ(e.Dvf(), before);
            continue;
        }
        EXPECT_NE(effect, platform::DROPEFFECT_NONE);
        ASSERT_NE(e.Cell(), nullptr) << "the cell's editor is open";
        EXPECT_EQ(e.Text(1, 0), "x1,0");
        EXPECT_EQ(e.Text(0, 1), c.typedFirst ? "0,1q" : "0,1");
        const std::string dropped = e.Dvf();
        e.ed->Undo();
        SettleEvents();
        EXPECT_EQ(e.Text(1, 0), "1,0") << "the drop alone undone";
        EXPECT_EQ(e.Text(0, 1), c.typedFirst ? "0,1q" : "0,1");
        e.ed->Redo();
        SettleEvents();
        EXPECT_EQ(e.Dvf(), dropped);
        while (e.Steps() > 0) {
            e.ed->Undo();
            SettleEvents();
        }
        EXPECT_EQ(e.Dvf(), before);
        if (e.t->InplaceEditor() != nullptr) e.t->CloseInplaceEditor();
        SettleEvents();
    }
}

TEST(TableCellEditor, DeletingTheTableHandsTheOpenEditorsStepsOverFirst) {
    enum class By { Selection, DeleteKey, Backspace };
    struct Case {
        const char* name;
        By by;
    };
    for (const Case& c : {Case{"selection", By::Selection}, Case{"delete key", By::DeleteKey},
                          Case{"backspace after it", By::Backspace}}) {
        SCOPED_TRACE(c.name);
        FocusedTable e(2, 2);
        const std::string before = e.Dvf();
        TDVTableInplaceEdit* cell = e.t->EditCell(0, 0, -2);
        ASSERT_NE(cell, nullptr);
        SendToolkitKey(*cell, 'q', "q");
        const std::string typed = e.Dvf();
        switch (c.by) {
        case By::DeleteKey:
            e.D().SetCaretAt(1, 0);
            e.D().DeleteAtCaret(false);
            break;
        case By::Backspace:
            e.D().SetCaretAt(1, 1);
            ASSERT_TRUE(e.D().BackspaceAtCaret(false, true, false));
            break;
        case By::Selection:
            e.D().SelectAll();
            ASSERT_TRUE(e.D().DeleteSelection());
            break;
        }
        SettleEvents();
        EXPECT_EQ(e.D().IndexOfItem(e.t), -1) << "the table went";
        ASSERT_EQ(e.Steps(), 2) << "the cell's typing, then the deletion";
        e.ed->Undo();
        SettleEvents();
        EXPECT_EQ(e.Dvf(), typed);
        e.ed->Undo();
        SettleEvents();
        EXPECT_EQ(e.Dvf(), before);
    }
}

TEST(TableCellEditor, ATableTakenWithItsEditorOpenLeavesNoStaleSteps) {
    // A deletion that did not close the editor first: the cell's items go
    // back, the cell's steps cannot be handed over, so the steps before
    // them go too; the deletion's own step stays and undoes.
    FocusedTable e(2, 2);
    e.D().SetCaretAt(0, 1);
    SendToolkitKey(*e.ed, 'x', "x");
    ASSERT_EQ(e.Steps(), 1);
    TDVTableInplaceEdit* cell = e.t->EditCell(0, 0, -2);
    ASSERT_NE(cell, nullptr);
    SendToolkitKey(*cell, 'q', "q");
    ASSERT_EQ(cell->EditData().UndoList().Count(), 1);
    const std::string typed = e.Dvf();
    e.D().BeginUndoSequence(1, true);
    bool full = false;
    e.D().Do_DeleteItem(1, full);
    e.ed->Format();
    SettleEvents();
    EXPECT_EQ(e.t->InplaceEditor(), nullptr);
    EXPECT_EQ(e.Steps(), 1) << "only the deletion";
    EXPECT_EQ(e.RedoSteps(), 0);
    e.ed->Undo();
    SettleEvents();
    EXPECT_EQ(e.Dvf(), typed) << "the table back with the cell's typing";
    EXPECT_EQ(e.Text(0, 0), "0,0q");
    EXPECT_EQ(e.Steps(), 0);
}

TEST(TableCellEditor, TheControlAroundOwnsTheEditorAndClosingThroughItEndsEditing) {
    FocusedTable e(2, 2);
    TDVTableInplaceEdit* cell = e.t->EditCell(0, 1, -2);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(e.ed->GetChildEditor(), cell);
    EXPECT_EQ(e.ed->InplaceEditedItem(), e.t);
    EXPECT_EQ(e.t->GetCell(0, 1)->GetCellEditor(), cell);
    EXPECT_EQ(e.t->GetCell(0, 0)->GetCellEditor(), nullptr);
    SendToolkitKey(*cell, 'x', "x");

    // Busy (a mouse operation of its own runs): the control may not free it.
    cell->Busy = true;
    EXPECT_THROW(e.ed->DestroyChildEditor(), EDVTableInplaceError);
    EXPECT_EQ(e.ed->GetChildEditor(), cell);
    EXPECT_EQ(e.t->InplaceEditor(), cell);
    EXPECT_EQ(e.Text(0, 1), "0,1x");
    cell->Busy = false;

    e.ed->DestroyChildEditor();
    EXPECT_EQ(e.ed->GetChildEditor(), nullptr);
    EXPECT_EQ(e.t->InplaceEditor(), nullptr);
    EXPECT_EQ(e.t->GetCell(0, 1)->GetItemRawText(0), "0,1x") << "the items went home";
    ASSERT_EQ(e.Steps(), 1) << "the typing was handed over";
    e.ed->Undo();
    EXPECT_EQ(e.Text(0, 1), "0,1");
}

TEST(TableCellEditor, AReadOnlyStartRefusesChangesInTheCell) {
    struct Case {
        bool readOnly;
        const char* text;
    };
    for (const Case c : {Case{false, "1,1x"}, Case{true, "1,1"}}) {
        SCOPED_TRACE(c.readOnly ? "read-only" : "writable");
        FocusedTable e(2, 2);
        testsupport::BeepCounter beeps;
        ASSERT_TRUE(e.t->StartCellEditing(1, 1, true, false, false, true, c.readOnly));
        TDVTableInplaceEdit* cell = e.Cell();
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->ReadOnly(), c.readOnly);
        EXPECT_FALSE(e.ed->ReadOnly()) << "the editor around stays as it was";
        SendToolkitKey(*cell, 'x', "x");
        EXPECT_EQ(e.Text(1, 1), c.text);
        EXPECT_EQ(beeps.beeps > 0, c.readOnly);
        e.t->CloseInplaceEditor();
        SettleEvents();
        EXPECT_EQ(e.Steps(), c.readOnly ? 0 : 1);
    }
}

TEST(TableCellEditor, ANestedCellsEditorLivesInTheOuterOneAndEndsWithIt) {
    FocusedTable e(2, 2);
    TDVTableItemInfo* in = NestTable(*e.t, 0, 0, 1, 2);
    PutCell(*in, 0, 1, "dentro");
    e.ed->Format();
    TDVTableInplaceEdit* outer = e.t->EditCell(0, 0);
    ASSERT_NE(outer, nullptr);
    TDVTableInplaceEdit* nested = OpenNested(*in, 0, 1);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->Parent(), outer) << "a child of the control holding its table";
    EXPECT_EQ(outer->GetChildEditor(), nested);
    EXPECT_EQ(e.ed->InplaceEditor(), nested);
    SendToolkitKey(*nested, 'z', "z");

    // Closing the outer editor ends the nested one first: its typing is
    // handed on, through the outer editor, to the editor around.
    e.t->CloseInplaceEditor();
    SettleEvents();
    EXPECT_EQ(in->InplaceEditor(), nullptr);
    EXPECT_EQ(in->GetCell(0, 1)->GetItemRawText(0), "dentroz");
    ASSERT_EQ(e.Steps(), 1);
    e.ed->Undo();
    EXPECT_EQ(CellText(*in, 0, 1), "dentro");
    EXPECT_EQ(e.ed->InplaceEditor(), in->InplaceEditor()) << "the caret is back in the nested cell";
    e.ed->Redo();
    EXPECT_EQ(CellText(*in, 0, 1), "dentroz");
}

namespace {

// Whether every list nested in the steps of list (the cells' steps of
// nested tables) names data, the document holding them all.
bool NestedStepsName(const TDVUndoList& list, const TDVEditDVData* data) {
    if (list.DVData != data) return false;
    for (int g = 0; g < list.Count(); ++g)
        for (const auto& r : list.Items(g)->Records)
            if (auto* nested = dynamic_cast<const TDVCompositeUndo*>(r.get()); nested != nullptr && nested->UndoList)
                if (!NestedStepsName(*nested->UndoList, data)) return false;
    return true;
}

}  // namespace

// Items deleted in a nested table's cell are kept by steps nested twice
// (the inner cell's in the outer cell's): once handed over, undone and
// redone, those steps belong to the editor around, not to the cell editors
// or the temporary ones that recorded them and are gone.
TEST(TableCellEditor, ANestedCellsStepsOutliveTheEditorsThatMadeThem) {
    FocusedTable e(2, 2);
    TDVTableItemInfo* in = NestTable(*e.t, 0, 0, 1, 2);
    PutCell(*in, 0, 1, "uno");
    in->GetCell(0, 1)->AddTextItemRaw("dos", 1, TDVTag{}, 0);
    e.ed->Format();
    const std::string before = e.Dvf();
    ASSERT_NE(e.t->EditCell(0, 0), nullptr);
    TDVTableInplaceEdit* nested = OpenNested(*in, 0, 1);
    ASSERT_NE(nested, nullptr);
    nested->EditData().SelectAll();
    ASSERT_TRUE(nested->DeleteSelection());
    e.t->CloseInplaceEditor();
    SettleEvents();
    const std::string deleted = e.Dvf();
    ASSERT_EQ(e.Steps(), 1);
    EXPECT_TRUE(NestedStepsName(e.D().UndoList(), &e.D()));
    e.ed->Undo();
    SettleEvents();
    EXPECT_EQ(e.Dvf(), before);
    EXPECT_TRUE(NestedStepsName(e.D().RedoList(), &e.D()));
    e.ed->Redo();
    SettleEvents();
    EXPECT_EQ(e.Dvf(), deleted);
    EXPECT_TRUE(NestedStepsName(e.D().UndoList(), &e.D()));
}

TEST(TableCellEditor, CellEditorsAnswerWithTheSettingsOfTheEditorAround) {
    FocusedTable e(2, 2);
    TDVTableInplaceEdit* cell = e.t->EditCell(0, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->DocParameters(), e.ed->DocParameters());
    EXPECT_EQ(cell->RTFReadProperties(), e.ed->RTFReadProperties());
    EXPECT_EQ(cell->EditData().GetDocParameters(), e.ed->DocParameters());
    EXPECT_EQ(cell->EditData().GetRTFReadProperties(), e.ed->RTFReadProperties());
    // It never scrolls sideways, nor down while its document fits the cell.
    cell->SetHPos(40);
    EXPECT_EQ(cell->HPos(), 0);
    EXPECT_FALSE(cell->VScrollAllowed);
    cell->SetVPos(40, false);
    EXPECT_EQ(cell->VPos(), 0);
    e.t->CloseInplaceEditor();
    SettleEvents();

    // The temporary editor stands inside the editor around and writes as it does.
    e.ed->SetBiDiMode(TDVBiDiMode::dvbdRightToLeft);
    TDVTableTemporalEditor temp(*e.ed);
    EXPECT_EQ(temp.BiDiMode(), TDVBiDiMode::dvbdRightToLeft);
    EXPECT_EQ(temp.EditData().GetOuterEnclosingData(), &e.D());
    EXPECT_EQ(temp.EditData().GetOutermostData(), &e.D());
}

TEST(TableCellEditor, KeyboardFocusWalksTheTargetsInsideTheCells) {
    // 3 x 3 with (1, 1) spanning 2 x 2: the last slot is covered, (2, 0) is
    // the last cell.
    FocusedTable e(3, 3);
    ASSERT_TRUE(e.t->MergeCells(1, 1, 2, 2));
    const int link = e.style.TextStyles().Count();
    e.style.TextStyles().Add();
    e.style.TextStyles().Items(link).Jump = true;
    auto fill = [&](int r, int c, std::vector<bool> links) {
        TDVTableCellData* cell = e.t->GetCell(r, c);
        cell->Clear();
        for (size_t i = 0; i < links.size(); ++i)
            cell->AddTextItemRaw("t" + std::to_string(i), links[i] ? link : 0, TDVTag{}, 0);
    };
    fill(0, 1, {true});
    fill(1, 1, {true, false, true});
    fill(2, 0, {false, true});
    e.ed->Format();

    struct Stop {
        int row, col, itemNo;
    };
    const std::vector<Stop> forward = {{0, 1, 0}, {1, 1, 0}, {1, 1, 2}, {2, 0, 1}};
    for (const bool fw : {true, false}) {
        SCOPED_TRACE(fw ? "forward" : "backward");
        std::vector<Stop> want = forward;
        if (!fw) std::reverse(want.begin(), want.end());
        for (size_t i = 0; i < want.size(); ++i) {
            ASSERT_TRUE(i == 0 ? e.t->TakeFocus(fw) : e.t->MoveFocus(fw)) << "stop " << i;
            EXPECT_EQ(e.t->FocusedRow, want[i].row) << "stop " << i;
            EXPECT_EQ(e.t->FocusedCol, want[i].col) << "stop " << i;
            EXPECT_EQ(e.t->GetCell(want[i].row, want[i].col)->FocusedItemNo, want[i].itemNo) << "stop " << i;
            if (i > 0 && (want[i - 1].row != want[i].row || want[i - 1].col != want[i].col)) {
                EXPECT_EQ(e.t->GetCell(want[i - 1].row, want[i - 1].col)->FocusedItemNo, -1) << "left behind";
            }
        }
        EXPECT_FALSE(e.t->MoveFocus(fw)) << "past the last target";
        EXPECT_EQ(e.t->FocusedRow, -1);
    }
    ASSERT_TRUE(e.t->TakeFocus(true));
    e.t->ClearInnerFocus();
    EXPECT_EQ(e.t->FocusedRow, -1);
    EXPECT_EQ(e.t->GetCell(0, 1)->FocusedItemNo, -1);
}
