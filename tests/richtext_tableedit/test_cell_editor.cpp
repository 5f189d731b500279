// Cell editors: opening an editor over a cell, typing there, what writers
// see meanwhile, the steps handed to the editor around it, Tab walking the
// cells, arrow keys going on into the next cell or out of the table at a
// cell's edge (also when they come faster than the moves), closing (also while busy) and style changes of selected cells run
// in the temporary editor, and drags out of a cell's editor and between a
// cell and the editor holding its table.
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

// Opens the editor of cell (r, c) of a table nested in a cell whose editor
// is open; nullptr when it does not open.
TDVTableInplaceEdit* OpenNested(TDVTableItemInfo& in, int r, int c) {
    return in.StartCellEditing(r, c, true, false, false, true) ? in.InplaceEditor() : nullptr;
}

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

// ---------------------------------------------------------------------------
// Drags out of a cell's editor and moves between a cell and its host

namespace {

using platform::DROPEFFECT_COPY;
using platform::DROPEFFECT_MOVE;
using platform::DROPEFFECT_NONE;
using platform::TDragRequest;
using platform::TToolkitDrag;
using platform::TToolkitDragData;

// The host editor, recording the drag notifications its cell editors post.
class RecordingEdit : public TDocViewEdit {
public:
    using TDocViewEdit::TDocViewEdit;
    struct Note {
        int kind;
        void* obj;
        int x, y, keys;
    };
    std::vector<Note> notes;
    void DragOverFromEditor(void* target, int x, int y, int keyState) override {
        notes.push_back({7, target, x, y, keyState});
    }
    void DragDropFromEditor(void* source, int x, int y, int keyState) override {
        notes.push_back({8, source, x, y, keyState});
    }
};

// "antes", a 2 x 2 table whose cell (0, 0) holds "uno dos", "después" in a
// focused host on a form that records its cell editors' drag notifications;
// with secondTable, another 2 x 2 table ("t2 r,c") and "fin" follow. Drags
// go to the hook, which records them and answers `answer`.
struct CellDrag : editortest::EditorOnForm {
    TDVTableItemInfo* t = nullptr;
    TDVTableItemInfo* t2 = nullptr;
    RecordingEdit* host = nullptr;
    std::vector<TDragRequest> drags;
    int answer = DROPEFFECT_NONE;

    explicit CellDrag(bool secondTable = false) {
        style.TextStyles().Add();
        style.ParaStyles().Add();
        form.SetBounds(0, 0, 500, 400);
        auto recording = std::make_unique<RecordingEdit>(&form);
        host = recording.get();
        ed = std::move(recording);
        ed->SetAlign(platform::TAlign::alClient);
        ed->SetStyle(&style);
        ed->AddStyledText("antes", 0, 0);
        auto table = TDVTableItemInfo::CreateWithSize(2, 2, &D());
        t = table.get();
        ed->AddItem("", std::move(table));
        ed->AddStyledText("después", 0, 0);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) Put(r, c, std::to_string(r) + "," + std::to_string(c));
        Put(0, 0, "uno dos");
        if (secondTable) {
            auto other = TDVTableItemInfo::CreateWithSize(2, 2, &D());
            t2 = other.get();
            ed->AddItem("", std::move(other));
            ed->AddStyledText("fin", 0, 0);
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 2; ++c) PutCell(*t2, r, c, "t2 " + std::to_string(r) + "," + std::to_string(c));
        }
        form.Show();
        ed->Format();
        ed->SetFocus();
        SettleEvents();
        platform::SetDragLoopHook([this](const TDragRequest& r) {
            drags.push_back(r);
            return answer;
        });
    }
    void Put(int r, int c, const std::string& text) { PutCell(*t, r, c, text); }
    std::string Dvf() { return DvfOf(*ed); }
    int Steps() { return D().UndoList().Count(); }
    std::string Fault() { return tabletest::GridFault(t->Rows()); }
    // Whether the host holds one step, which undone gives back before (the
    // whole drop taken back) and redone the document as it is now.
    ::testing::AssertionResult OneStepUndoneAndRedone(const std::string& before) {
        const std::string after = Dvf();
        if (Steps() != 1) return ::testing::AssertionFailure() << Steps() << " steps of the host, not one";
        ed->Undo();
        SettleEvents();
        if (const std::string undone = Dvf(); undone != before)
            return ::testing::AssertionFailure() << "the undo left\n" << undone << "\nnot\n" << before;
        ed->Redo();
        SettleEvents();
        if (const std::string redone = Dvf(); redone != after)
            return ::testing::AssertionFailure() << "the redo left\n" << redone << "\nnot\n" << after;
        return ::testing::AssertionSuccess();
    }
    ~CellDrag() {
        platform::SetDragLoopHook(nullptr);
        platform::SetSimulatedInputState(0);
    }
    TDVTableInplaceEdit* Open(int r, int c) {
        TDVTableInplaceEdit* cell = t->EditCell(r, c, -2);
        EXPECT_NE(cell, nullptr);
        SettleEvents();
        if (cell != nullptr) cell->ClickTime = {};  // no double click with the next press
        return cell;
    }
    std::string Text(int r, int c) { return CellText(*t, r, c); }
    // The host's text, a table as "|".
    std::string HostText() {
        std::string s;
        for (int i = 0; i < D().ItemListCount(); ++i)
            s += D().GetItem(i)->StyleNo < 0 ? std::string("|") : D().GetItemRawText(i);
        return s;
    }
    // The host's text and every cell's, as the editors open hold them.
    std::string AllText() {
        std::string s = HostText();
        for (TDVTableItemInfo* table : {t, t2})
            for (int r = 0; table != nullptr && r < 2; ++r)
                for (int c = 0; c < 2; ++c) s += "|" + CellText(*table, r, c);
        return s;
    }
    // The client point in the middle of a draw item of an editor.
    static platform::TPoint Middle(TCustomDocViewEdit& e, int drawItemNo) {
        const TDVDrawLineInfo* di = e.EditData().DrawLines.Items(drawItemNo);
        return platform::TPoint(di->Left + di->Width / 2 - e.EditData().GetHorzScrollOffset(),
                                di->Top + di->Height / 2 - e.EditData().GetVertScrollOffset());
    }
    // A point in the host's client area past the end of "antes".
    platform::TPoint AfterAntes() {
        const TDVDrawLineInfo* di = D().DrawLines.Items(D().FindFirstDrawItemOfItem(0));
        return platform::TPoint(ed->ClientWidth() - 5, di->Top + di->Height / 2 - D().GetVertScrollOffset());
    }
    // The host's point in the middle of a cell (of t unless told).
    platform::TPoint InCell(int r, int c, TDVTableItemInfo* table = nullptr) {
        if (table == nullptr) table = t;
        const TDVDrawLineInfo* di = D().DrawLines.Items(D().FindFirstDrawItemOfItem(D().IndexOfItem(table)));
        const TDVTableCellData* cell = table->GetCell(r, c);
        return platform::TPoint(di->Left + cell->Left + cell->Width / 2,
                                di->Top + cell->Top + cell->Height / 2 - D().GetVertScrollOffset());
    }
    // The text selected in an editor.
    static std::string Selected(TCustomDocViewEdit& e) {
        int64_t start = 0, length = 0;
        GetLinearSelection(e, start, length);
        if (length < 0) {
            start += length;
            length = -length;
        }
        return platform::Utf16ToUtf8(GetLinearTextRange(e, start, length));
    }
    // The drag a selection of e starts, as its data hands it to the drag loop.
    static TDragRequest DragOf(TCustomDocViewEdit& e) {
        TDragRequest request;
        request.Source = &e;
        request.AllowedEffects = e.EditData().SelectionDragEffects();
        request.Data = std::make_shared<TDVDropSource>(&e);
        return request;
    }
    // Enter, move and drop at one point of a control.
    static int DropAt(TCustomDocViewEdit& target, const TToolkitDragData& data, platform::TPoint p,
                      platform::TShiftState shift = platform::ssLeft) {
        const int allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        platform::SendToolkitDrag(target, TToolkitDrag::Enter, data, p.X, p.Y, shift, allowed);
        platform::SendToolkitDrag(target, TToolkitDrag::Move, data, p.X, p.Y, shift, allowed);
        return platform::SendToolkitDrag(target, TToolkitDrag::Drop, data, p.X, p.Y, shift, allowed);
    }
};

}  // namespace

// A press inside a cell editor's selection and a move with the button held
// start a drag of the cell's text; the drag loop takes the release, so the
// editor is no longer busy once the drag ends, and a move to another
// program deletes the text in the cell as one step of the host.
TEST(TableCellDrag, SelectedTextDragsOutOfTheCell) {
    struct Case {
        const char* what;
        int effect;
        std::string cell;  // the cell's text after the drag
        int steps;         // of the host once the editor closed
    };
    const std::vector<Case> cases = {
        {"cancelled", DROPEFFECT_NONE, "uno dos", 0},
        {"copied elsewhere", DROPEFFECT_COPY, "uno dos", 0},
        {"moved elsewhere", DROPEFFECT_MOVE, "uno ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CellDrag e;
        const std::string before = e.Dvf();
        TDVTableInplaceEdit* cell = e.Open(0, 0);
        ASSERT_NE(cell, nullptr);
        cell->SelectRange(0, 5, 0, 8);  // "dos"
        e.answer = c.effect;
        std::string dragged;
        int allowed = 0;
        e.host->notes.clear();
        platform::SetDragLoopHook([&](const TDragRequest& r) {
            allowed = r.AllowedEffects;
            auto* source = dynamic_cast<TDVDropSource*>(r.Data.get());
            EXPECT_EQ(r.Source, cell);
            if (source != nullptr) {
                EXPECT_EQ(source->Control(), cell);
                const std::optional<std::vector<uint8_t>> text = source->Render(platform::CF_TEXT);
                if (text) dragged.assign(text->begin(), std::find(text->begin(), text->end(), uint8_t{0}));
            }
            return c.effect;
        });
        const platform::TPoint p = CellDrag::Middle(*cell, 0);
        platform::SendToolkitMouse(*cell, platform::TToolkitMouse::Press, platform::TMouseButton::mbLeft, p.X + 8, p.Y);
        SettleEvents();
        EXPECT_TRUE(cell->Busy);
        const platform::TPoint moved(p.X + 8 + 2 * platform::StartDragDistance(), p.Y);
        platform::SendToolkitMouse(*cell, platform::TToolkitMouse::Move, platform::TMouseButton::mbLeft, moved.X,
                                   moved.Y, platform::ssLeft);
        EXPECT_EQ(dragged, "dos");
        EXPECT_EQ(allowed, DROPEFFECT_COPY | DROPEFFECT_MOVE);
        EXPECT_FALSE(cell->Busy) << "the drag loop took the release";
        EXPECT_FALSE(cell->EditData().IsDragging());
        EXPECT_EQ(e.Text(0, 0), c.cell);
        SettleEvents();
        // The host heard of the drag's start, at the pointer in its own coordinates.
        ASSERT_EQ(e.host->notes.size(), 1u);
        EXPECT_EQ(e.host->notes[0].kind, 8);
        EXPECT_EQ(e.host->notes[0].obj, cell);
        const platform::TPoint at = e.ed->ScreenToClient(cell->ClientToScreen(moved));
        EXPECT_EQ(e.host->notes[0].x, at.X);
        EXPECT_EQ(e.host->notes[0].y, at.Y);
        EXPECT_NE(e.host->notes[0].keys & platform::MK_LBUTTON, 0);

        platform::SetSimulatedInputState(0);
        ASSERT_NO_THROW(e.t->CloseInplaceEditor());
        SettleEvents();
        EXPECT_EQ(e.Steps(), c.steps);
        if (c.steps > 0) {
            e.ed->Undo();
            EXPECT_EQ(e.Dvf(), before);
        }
    }
}

// A range moved between a cell's editor and its host, either way, is one
// step of the host; Ctrl copies; a host range taking in the table is not
// moved into one of its cells.
TEST(TableCellDrag, MovesBetweenACellAndItsHost) {
    enum From { kCell, kHost };
    enum To { kHostText, kClosedCell, kOpenCell };
    struct Case {
        const char* what;
        From from;
        To to;
        platform::TShiftState shift;
        int effect;
        std::string host;  // "antes|después" after the drop
        std::string cell;  // the text of the target or source cell
    };
    const std::vector<Case> cases = {
        {"cell to host", kCell, kHostText, platform::ssLeft, DROPEFFECT_MOVE, "antesdos|después", "uno "},
        {"cell to host, Ctrl", kCell, kHostText, platform::ssLeft | platform::ssCtrl, DROPEFFECT_COPY,
         "antesdos|después", "uno dos"},
        {"host into a cell", kHost, kClosedCell, platform::ssLeft, DROPEFFECT_MOVE, "antes|des", "1,1pués"},
        {"host into the open cell", kHost, kOpenCell, platform::ssLeft, DROPEFFECT_MOVE, "antes|des", "1,1pués"},
        {"host into the open cell, Ctrl", kHost, kOpenCell, platform::ssLeft | platform::ssCtrl, DROPEFFECT_COPY,
         "antes|después", "1,1pués"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CellDrag e;
        const std::string before = e.Dvf();
        TCustomDocViewEdit* source = nullptr;
        if (c.from == kCell) {
            TDVTableInplaceEdit* cell = e.Open(0, 0);
            ASSERT_NE(cell, nullptr);
            cell->SelectRange(0, 5, 0, 8);  // "dos"
            source = cell;
        } else {
            e.ed->SelectRange(2, 4, 2, e.D().ItemEndOffset(2));  // "pués"
            source = e.ed.get();
        }
        const TToolkitDragData data(CellDrag::DragOf(*source));
        int effect = DROPEFFECT_NONE;
        if (c.to == kHostText) {
            effect = CellDrag::DropAt(*e.ed, data, e.AfterAntes(), c.shift);
        } else if (c.to == kClosedCell) {
            effect = CellDrag::DropAt(*e.ed, data, e.InCell(1, 1), c.shift);
        } else {
            TDVTableInplaceEdit* target = e.Open(1, 1);
            ASSERT_NE(target, nullptr);
            e.ed->SelectRange(2, 4, 2, e.D().ItemEndOffset(2));  // opening the editor took the host's selection
            ASSERT_TRUE(e.t->InplaceEditor() == target);
            effect = CellDrag::DropAt(*target, data, platform::TPoint(target->ClientWidth() - 3, 5), c.shift);
        }
        if (!source->Destroying()) source->EditData().SelectionDragEnded(effect);
        EXPECT_EQ(effect, c.effect);
        EXPECT_EQ(e.HostText(), c.host);
        EXPECT_EQ(e.Text(c.from == kCell ? 0 : 1, c.from == kCell ? 0 : 1), c.cell);
        if (e.t->InplaceEditor() != nullptr) e.t->CloseInplaceEditor();
        SettleEvents();
        EXPECT_EQ(e.Fault(), "");
        ASSERT_TRUE(e.OneStepUndoneAndRedone(before));
    }
}

// A word dragged out of a cell's editor (press in the selection, a move
// with the button held) and dropped on another cell, the drop arriving
// while the source's drag loop runs: a move takes it out of its cell and
// into the other, one step of the host; Ctrl copies it.
TEST(TableCellDrag, FromOneCellIntoAnother) {
    struct Case {
        const char* what;
        platform::TShiftState keys;  // held at the drop
        int effect;
        const char* source;  // the text of cell (0, 0) afterwards
    };
    const Case cases[] = {
        {"move", platform::ssLeft, DROPEFFECT_MOVE, "uno "},
        {"Ctrl copies", platform::ssLeft | platform::ssCtrl, DROPEFFECT_COPY, "uno dos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CellDrag e;
        const std::string before = e.Dvf();
        TDVTableInplaceEdit* cell = e.Open(0, 0);
        ASSERT_NE(cell, nullptr);
        cell->SelectRange(0, 5, 0, 8);  // "dos"
        const platform::TPoint target = e.InCell(1, 1);
        int effect = -1;
        platform::SetDragLoopHook([&](const TDragRequest& r) {
            effect = CellDrag::DropAt(*e.ed, TToolkitDragData(r), target, c.keys);
            return effect;
        });
        const platform::TPoint p = CellDrag::Middle(*cell, 0);
        platform::SendToolkitMouse(*cell, platform::TToolkitMouse::Press, platform::TMouseButton::mbLeft, p.X + 8, p.Y);
        SettleEvents();
        platform::SendToolkitMouse(*cell, platform::TToolkitMouse::Move, platform::TMouseButton::mbLeft,
                                   p.X + 8 + 2 * platform::StartDragDistance(), p.Y, platform::ssLeft);
        platform::SetSimulatedInputState(0);
        EXPECT_EQ(effect, c.effect);
        EXPECT_EQ(e.Text(0, 0), c.source);
        EXPECT_EQ(e.Text(1, 1), "1,1dos");
        ASSERT_NE(e.t->InplaceEditor(), nullptr);
        EXPECT_EQ(e.t->InplaceEditor()->Row, 1) << "the target cell's editor is open";
        EXPECT_EQ(e.t->InplaceEditor()->Col, 1);
        e.t->CloseInplaceEditor();
        SettleEvents();
        EXPECT_EQ(e.Fault(), "");
        ASSERT_TRUE(e.OneStepUndoneAndRedone(before));
        EXPECT_EQ(e.Text(0, 0), c.source);
        EXPECT_EQ(e.Text(1, 1), "1,1dos");
    }
}

// A move between cells, or between a cell and the text around, that fails
// after its first part loses nothing: the document is as it was, with no
// step to undo or redo, also with undo off or with no room for another
// step, and the dragged word is selected again where it was. The failures: OnCellEndEdit raising as the
// source's editor closes, the part after the first refused (OnChanging
// vetoing once the text changed) or the first, a handler raising as the
// word arrives.
TEST(TableCellDrag, AMoveThatFailsLosesNothing) {
    enum Move { kCellToCell, kCellToOtherTable, kCellToText, kTextToCell };
    enum Failure { kEndEditRaises, kNextPartRefused, kEverythingRefused, kArrivalRaises };
    struct Case {
        const char* what;
        Move move;
        Failure failure;
    };
    const Case cases[] = {
        {"cell to cell, OnCellEndEdit raises", kCellToCell, kEndEditRaises},
        {"cell to cell, insertion refused", kCellToCell, kNextPartRefused},
        {"into another table, OnCellEndEdit raises", kCellToOtherTable, kEndEditRaises},
        {"into another table, insertion refused", kCellToOtherTable, kNextPartRefused},
        {"cell to text, OnCellEndEdit raises", kCellToText, kEndEditRaises},
        {"cell to text, insertion refused", kCellToText, kNextPartRefused},
        {"cell to text, the word's arrival raises", kCellToText, kArrivalRaises},
        {"text to cell, deletion refused", kTextToCell, kNextPartRefused},
        {"text to cell, insertion refused", kTextToCell, kEverythingRefused},
    };
    auto savedHandler = platform::Application().OnException;
    platform::Application().OnException = [](const std::exception&) {};
    for (const Case& c : cases)
        for (const int limit : {-1, 0, 1}) {
            SCOPED_TRACE(std::string(c.what) +
                         (limit == 0 ? ", undo off" : limit == 1 ? ", room for one step, taken" : ", undo on"));
            CellDrag e(c.move == kCellToOtherTable);
            e.ed->SetUndoLimit(limit);
            if (limit == 1) {
                // The step before goes to make room for the move's.
                e.ed->SelectRange(0, 1, 0, 1);
                ASSERT_TRUE(e.ed->InsertText("x"));
                ASSERT_EQ(e.Steps(), 1);
            }
            const std::string before = e.Dvf();
            const std::string text = e.AllText();
            TCustomDocViewEdit* source = e.ed.get();
            if (c.move == kTextToCell) {
                e.ed->SelectRange(2, 4, 2, e.D().ItemEndOffset(2));  // "pués"
            } else {
                TDVTableInplaceEdit* cell = e.Open(0, 0);
                ASSERT_NE(cell, nullptr);
                cell->SelectRange(0, 5, 0, 8);  // "dos"
                source = cell;
            }
            const std::string dragged = CellDrag::Selected(*source);
            int failures = 0;
            auto raiseOnce = [&] {
                if (failures++ == 0) throw std::runtime_error("el manejador falla");
            };
            if (c.failure == kEndEditRaises) {
                e.t->OnCellEndEdit = [&](TDVTableItemInfo*, int, int, bool) { raiseOnce(); };
            } else if (c.failure == kNextPartRefused || c.failure == kEverythingRefused) {
                e.ed->OnChanging = [&](TCustomDocViewEdit*, bool& can) {
                    if (c.failure == kEverythingRefused || e.AllText() != text) {
                        can = false;
                        ++failures;
                    }
                };
            } else {
                e.ed->OnItemAction = [&](TCustomDocView*, TDVItemAction action, TCustomDVItemInfo*, std::string& s) {
                    if (action != TDVItemAction::dviaRemoving && action != TDVItemAction::dviaMovingToUndoList &&
                        s == "dos")
                        raiseOnce();
                };
            }
            const platform::TPoint target = c.move == kCellToText         ? e.AfterAntes()
                                            : c.move == kCellToOtherTable ? e.InCell(1, 1, e.t2)
                                                                          : e.InCell(1, 1);
            const int effect = CellDrag::DropAt(*e.ed, TToolkitDragData(CellDrag::DragOf(*source)), target);
            if (!source->Destroying()) source->EditData().SelectionDragEnded(effect);
            EXPECT_EQ(effect, DROPEFFECT_NONE);
            EXPECT_GE(failures, 1) << "the move did fail";
            EXPECT_EQ(e.AllText(), text);
            if (c.move == kTextToCell) {
                EXPECT_EQ(CellDrag::Selected(*e.ed), dragged);
            } else {
                TDVTableInplaceEdit* again = e.t->InplaceEditor();
                ASSERT_NE(again, nullptr) << "the source's editor is open again";
                EXPECT_EQ(again->Row * 10 + again->Col, 0);
                EXPECT_EQ(CellDrag::Selected(*again), dragged);
            }
            e.t->OnCellEndEdit = nullptr;
            e.ed->OnChanging = nullptr;
            e.ed->OnItemAction = nullptr;
            for (TDVTableItemInfo* table : {e.t, e.t2})
                if (table != nullptr && table->InplaceEditor() != nullptr) table->CloseInplaceEditor();
            SettleEvents();
            EXPECT_EQ(e.Dvf(), before);
            // No step of the move's; the one before stays unless it made room.
            EXPECT_LE(e.Steps(), limit == 1 ? 1 : 0);
            EXPECT_EQ(e.D().RedoList().Count(), 0);
            EXPECT_EQ(e.Fault(), "");
        }
    platform::Application().OnException = savedHandler;
}

// A word moved into a cell of another table: the source's table is laid out
// again at once, so that the next paint shows what is left of the source
// cell (its editor went without a layout of its own). With undo off the
// move leaves no step and the target's editor records nothing afterwards.
TEST(TableCellDrag, AMoveIntoAnotherTableRepaintsTheSourceCell) {
    for (const int limit : {-1, 0}) {
        SCOPED_TRACE(limit == 0 ? "undo off" : "undo on");
        CellDrag e(true);
        e.ed->SetUndoLimit(limit);
        e.Put(0, 0, "uno dos tres cuatro cinco seis");
        e.ed->Format();
        const std::string before = e.Dvf();
        TDVTableInplaceEdit* cell = e.Open(0, 0);
        ASSERT_NE(cell, nullptr);
        cell->SelectRange(0, 5, 0, 8);  // "dos"
        const int effect =
            CellDrag::DropAt(*e.ed, TToolkitDragData(CellDrag::DragOf(*cell)), e.InCell(1, 1, e.t2));
        if (!cell->Destroying()) cell->EditData().SelectionDragEnded(effect);
        EXPECT_EQ(effect, DROPEFFECT_MOVE);
        EXPECT_EQ(CellText(*e.t, 0, 0), "uno  tres cuatro cinco seis");
        EXPECT_EQ(CellText(*e.t2, 1, 1), "t2 1,1dos");
        ASSERT_NE(e.t2->InplaceEditor(), nullptr);
        SettleEvents();
        const TDVTableCellData* source = e.t->GetCell(0, 0);
        EXPECT_GT(source->DrawLines.Count(), 0) << "the source cell is laid out";
        // Dark pixels inside the source cell on the host's next paint.
        const TDVDrawLineInfo* di = e.D().DrawLines.Items(e.D().FindFirstDrawItemOfItem(e.D().IndexOfItem(e.t)));
        platform::TBitmap shot = e.ed->ClientSnapshot();
        const int left = di->Left + source->Left, top = di->Top + source->Top - e.D().GetVertScrollOffset();
        int dark = 0;
        for (int y = std::max(top, 0); y < std::min(top + source->Height, shot.Height()); ++y)
            for (int x = std::max(left, 0); x < std::min(left + source->Width, shot.Width()); ++x) {
                const platform::TColor px = shot.Canvas().Pixels(x, y);
                if ((px & 0xFF) < 0x80 && ((px >> 8) & 0xFF) < 0x80 && ((px >> 16) & 0xFF) < 0x80) ++dark;
            }
        EXPECT_GT(dark, 20) << "the source cell's text is painted";
        if (limit == 0) {
            EXPECT_EQ(e.Steps(), 0);
            EXPECT_EQ(e.t2->InplaceEditor()->UndoLimit(), 0);
            // Typing over the moved word, which is selected.
            SendToolkitKey(*e.t2->InplaceEditor(), 'x', "x");
            e.t2->CloseInplaceEditor();
            SettleEvents();
            EXPECT_EQ(e.Steps(), 0);
            EXPECT_EQ(CellText(*e.t2, 1, 1), "t2 1,1x");
        } else {
            e.t2->CloseInplaceEditor();
            SettleEvents();
            EXPECT_TRUE(e.OneStepUndoneAndRedone(before));
        }
        EXPECT_EQ(e.Fault(), "");
    }
}

// A word copied out of a cell's editor into a cell of another table: the
// source's editor, which runs the drag, is given up before the target's
// opens and outlives the drop; the word arrives and its cell keeps it.
TEST(TableCellDrag, ACopyIntoAnotherTableKeepsTheEditorRunningTheDrag) {
    CellDrag e(true);
    TDVTableInplaceEdit* cell = e.Open(0, 0);
    ASSERT_NE(cell, nullptr);
    cell->SelectRange(0, 5, 0, 8);  // "dos"
    const TDragRequest request = CellDrag::DragOf(*cell);
    const auto* source = dynamic_cast<const TDVDropSource*>(request.Data.get());
    ASSERT_NE(source, nullptr);
    const int effect = CellDrag::DropAt(*e.ed, TToolkitDragData(request), e.InCell(1, 1, e.t2),
                                        platform::ssLeft | platform::ssCtrl);
    EXPECT_EQ(source->Control(), cell) << "the editor running the drag is still there";
    if (source->Control() != nullptr) cell->EditData().SelectionDragEnded(effect);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    EXPECT_EQ(CellText(*e.t, 0, 0), "uno dos");
    EXPECT_EQ(CellText(*e.t2, 1, 1), "t2 1,1dos");
    e.t2->CloseInplaceEditor();
    SettleEvents();
    EXPECT_EQ(CellText(*e.t, 0, 0), "uno dos");
    EXPECT_EQ(e.Steps(), 1);
}

// The items of a cell going back from its editor as it closes are the
// cell's own: the document's item handlers are not told of them, so that
// one raising (it would for an item arriving) loses nothing.
TEST(TableCellEditor, ItemsGoingBackToTheirCellAreNotNews) {
    CellDrag e;
    int told = 0;
    e.ed->OnItemAction = [&](TCustomDocView*, TDVItemAction, TCustomDVItemInfo*, std::string&) {
        ++told;
        throw std::runtime_error("el manejador falla");
    };
    TDVTableInplaceEdit* cell = e.Open(0, 0);
    ASSERT_NE(cell, nullptr);
    e.t->CloseInplaceEditor();
    SettleEvents();
    EXPECT_EQ(told, 0);
    EXPECT_EQ(CellText(*e.t, 0, 0), "uno dos");
    e.ed->OnItemAction = nullptr;
}

// The same between two cells of a table nested in a cell: the drop goes to
// the editor of the outer cell, whose step the host takes when it closes.
TEST(TableCellDrag, FromOneCellIntoAnotherOfANestedTable) {
    CellDrag e;
    TDVTableItemInfo* in = NestTable(*e.t, 0, 1, 1, 2);
    PutCell(*in, 0, 0, "tres cuatro");
    PutCell(*in, 0, 1, "fuera");
    e.ed->Format();
    const std::string before = e.Dvf();
    TDVTableInplaceEdit* outer = e.Open(0, 1);
    ASSERT_NE(outer, nullptr);
    TDVTableInplaceEdit* cell = OpenNested(*in, 0, 0);
    ASSERT_NE(cell, nullptr);
    cell->SelectRange(0, 6, 0, 12);  // "cuatro"
    // The point of the outer editor in the middle of the inner cell (0, 1).
    TDVEditDVData& od = outer->EditData();
    const TDVDrawLineInfo* di = od.DrawLines.Items(od.FindFirstDrawItemOfItem(od.IndexOfItem(in)));
    const TDVTableCellData* to = in->GetCell(0, 1);
    const platform::TPoint target(di->Left + to->Left + to->Width / 2,
                                  di->Top + to->Top + to->Height / 2 - od.GetVertScrollOffset());
    const int effect = CellDrag::DropAt(*outer, TToolkitDragData(CellDrag::DragOf(*cell)), target);
    if (!cell->Destroying()) cell->EditData().SelectionDragEnded(effect);
    EXPECT_EQ(effect, DROPEFFECT_MOVE);
    EXPECT_EQ(CellText(*in, 0, 0), "tres ");
    EXPECT_EQ(CellText(*in, 0, 1), "fueracuatro");
    e.t->CloseInplaceEditor();
    SettleEvents();
    EXPECT_TRUE(e.OneStepUndoneAndRedone(before));
}

TEST(TableCellDrag, AHostRangeHoldingTheTableStaysOutOfItsCells) {
    CellDrag e;
    const std::string before = e.Dvf();
    e.ed->SelectRange(0, 2, 2, 3);  // "tes", the table, "des"
    const TToolkitDragData data(CellDrag::DragOf(*e.ed));
    const int effect = CellDrag::DropAt(*e.ed, data, e.InCell(1, 1));
    e.D().SelectionDragEnded(effect);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    if (e.t->InplaceEditor() != nullptr) e.t->CloseInplaceEditor();
    SettleEvents();
    EXPECT_EQ(e.Dvf(), before);
    EXPECT_EQ(e.Steps(), 0);
}

// A drag passing over an open cell editor is told to the host, in the
// host's coordinates, with the keys held.
TEST(TableCellDrag, ADragOverTheCellIsToldToTheHost) {
    CellDrag e;
    TDVTableInplaceEdit* cell = e.Open(1, 0);
    ASSERT_NE(cell, nullptr);
    e.host->notes.clear();
    const TToolkitDragData data({{"text/plain", {'x'}}});
    EXPECT_EQ(platform::SendToolkitDrag(*cell, TToolkitDrag::Enter, data, 4, 5, platform::ssLeft | platform::ssShift),
              DROPEFFECT_COPY)
        << "a cell's editor takes drops";
    platform::SendToolkitDrag(*cell, TToolkitDrag::Move, data, 6, 7, platform::ssLeft | platform::ssShift);
    platform::SendToolkitDrag(*cell, TToolkitDrag::Leave, data);
    SettleEvents();
    ASSERT_FALSE(e.host->notes.empty());
    const RecordingEdit::Note& n = e.host->notes.back();
    EXPECT_EQ(n.kind, 7);
    EXPECT_EQ(n.obj, cell);
    const platform::TPoint at = e.ed->ScreenToClient(cell->ClientToScreen(platform::TPoint(6, 7)));
    EXPECT_EQ(n.x, at.X);
    EXPECT_EQ(n.y, at.Y);
    EXPECT_EQ(n.keys & (platform::MK_LBUTTON | platform::MK_SHIFT), platform::MK_LBUTTON | platform::MK_SHIFT);
    EXPECT_EQ(e.t->GetCell(1, 0)->GetEditingData()->GetItemRawText(0), "1,0") << "nothing dropped";
}

