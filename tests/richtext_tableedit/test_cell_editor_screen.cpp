// A cell's editor as the screen shows it: what typing marks for painting,
// the editor's frame and scroll bars, a press on the text around the table
// while the editor is open, and where the caret and the view go after a
// right click, an undo or a redo.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TableEditFixture.h"
#include "platform/ui/ScrollCtrl.h"
#include "platform/ui/UiTesting.h"
#include "richtext/edit/DVTableEdit.h"

using namespace tableedit;
using editortest::SettleEvents;
using platform::SendToolkitKey;
using platform::SendToolkitMouse;
using platform::TMouseButton;
using platform::TRect;
using platform::TToolkitMouse;

namespace {

struct ShownTable : TableEditor {
    explicit ShownTable(int rows = 2, int cols = 3) : TableEditor(rows, cols) {
        ed->SetFocus();
        SettleEvents();
    }
    // The first draw item of an item, in the editor's client coordinates.
    static const TDVDrawLineInfo* LineOf(TDVEditDVData& d, int itemNo) {
        const int k = d.FindFirstDrawItemOfItem(itemNo);
        return k >= 0 ? d.DrawLines.Items(k) : nullptr;
    }
    // A point inside a cell's content, in the editor's client coordinates.
    void CellPoint(int r, int c, int& x, int& y) {
        const TDVDrawLineInfo* ti = LineOf(D(), 1);
        const TDVTableCellData* cell = t->GetCell(r, c);
        x = ti->Left + cell->Left + cell->Width - 6;
        y = ti->Top + cell->Top + cell->Height / 2;
    }
    std::string Text(int r, int c) { return CellText(*t, r, c); }
    void Click(int x, int y) {
        SendToolkitMouse(*ed, TToolkitMouse::Press, TMouseButton::mbLeft, x, y);
        SendToolkitMouse(*ed, TToolkitMouse::Release, TMouseButton::mbLeft, x, y);
        SettleEvents();
    }
};

// Whether some marked rectangle covers the whole of the draw item.
bool Covered(const std::vector<TRect>& rects, const TDVDrawLineInfo& d) {
    for (const TRect& r : rects)
        if (r.Left <= d.Left && r.Top <= d.Top && r.Right >= d.Left + d.Width && r.Bottom >= d.Top + d.Height)
            return true;
    return false;
}

std::string Describe(const std::vector<TRect>& rects) {
    std::string s;
    for (const TRect& r : rects)
        s += " (" + std::to_string(r.Left) + "," + std::to_string(r.Top) + ")-(" + std::to_string(r.Right) + "," +
             std::to_string(r.Bottom) + ")";
    return s.empty() ? " nothing" : s;
}

}  // namespace

// Typing marks the line that took the character for painting, not only the
// caret's old and new places: the window shows the new letters.
TEST(TableCellEditorScreen, ATypedCharacterRepaintsItsLineInTheTextAndInACell) {
    ShownTable e;
    TDVTableInplaceEdit* cell = e.t->EditCell(0, 1, -2);
    ASSERT_NE(cell, nullptr);
    SettleEvents();
    struct Case {
        const char* where;
        TCustomDocViewEdit* editor;
        int itemNo;
    };
    e.D().SetCaretAt(0, e.D().ItemEndOffset(0));
    for (const Case& c : {Case{"in the cell", cell, 0}, Case{"in the text", e.ed.get(), 2}}) {
        SCOPED_TRACE(c.where);
        TDVEditDVData& d = c.editor->EditData();
        d.SetCaretAt(c.itemNo, d.ItemEndOffset(c.itemNo));
        platform::RecordInvalidations(*c.editor, true);
        SendToolkitKey(*c.editor, 'X', "x");
        const std::vector<TRect> marked = platform::TakeInvalidations(*c.editor);
        platform::RecordInvalidations(*c.editor, false);
        const TDVDrawLineInfo* line = ShownTable::LineOf(d, c.itemNo);
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(Covered(marked, *line)) << "marked:" << Describe(marked);
        if (c.editor == cell) e.t->CloseInplaceEditor();
        SettleEvents();
    }
}

// The editor lies over its cell as large as the cell: no frame and no
// scroll bar, one line high or four.
TEST(TableCellEditorScreen, TheEditorHasNoFrameAndNoScrollBars) {
    ShownTable e;
    TDVTableInplaceEdit* cell = e.t->EditCell(0, 1, -2);
    ASSERT_NE(cell, nullptr);
    SettleEvents();
    for (const std::string added : {"", " una fila que crece hasta tener cuatro lineas de alto en la celda"}) {
        SCOPED_TRACE("added \"" + added + "\"");
        if (!added.empty()) {
            ASSERT_TRUE(cell->InsertText(added));
        }
        SettleEvents();
        EXPECT_EQ(cell->ClientWidth(), cell->Width());
        EXPECT_EQ(cell->ClientHeight(), cell->Height());
        EXPECT_FALSE(cell->ScrollBarState(platform::TScrollBarKind::sbVertical).Shown);
        EXPECT_FALSE(cell->ScrollBarState(platform::TScrollBarKind::sbHorizontal).Shown);
    }
    EXPECT_GE(cell->Height(), 2 * e.t->GetCell(1, 0)->Height) << "the row grew to several lines";
    e.t->CloseInplaceEditor();
    SettleEvents();
}

// A press on the text after the table ends the cell's editing: the caret
// goes where the press was and the cell's typing is one step there.
TEST(TableCellEditorScreen, APressOnTheTextOutsideClosesTheCellsEditor) {
    ShownTable e;
    const std::string before = e.Dvf();
    int x = 0, y = 0;
    e.CellPoint(0, 1, x, y);
    e.Click(x, y);
    TDVTableInplaceEdit* cell = e.t->InplaceEditor();
    ASSERT_NE(cell, nullptr) << "a click into the cell opens its editor";
    SendToolkitKey(*cell, 'A', "a");
    SendToolkitKey(*cell, 'B', "b");
    const TDVDrawLineInfo* last = ShownTable::LineOf(e.D(), 2);
    ASSERT_NE(last, nullptr);
    e.Click(last->Left + 10, last->Top + last->Height / 2);
    EXPECT_EQ(e.t->InplaceEditor(), nullptr);
    EXPECT_EQ(e.ed->GetChildEditor(), nullptr);
    EXPECT_EQ(e.D().CaretItemNo(), 2);
    EXPECT_GT(e.D().CaretOffsInItem(), 1);
    EXPECT_EQ(e.Text(0, 1), "0,1ab");
    EXPECT_EQ(e.Steps(), 1);
    e.ed->Undo();
    EXPECT_EQ(e.Dvf(), before);
    ASSERT_NE(e.t->InplaceEditor(), nullptr) << "the undo takes the caret back into the cell";
    EXPECT_EQ(e.t->EditedRow(), 0);
    EXPECT_EQ(e.t->EditedCol(), 1);
    e.t->CloseInplaceEditor();
    SettleEvents();
}

namespace {

// The caret of an editor in the screen's pixels: its top and bottom.
std::pair<int, int> CaretOnScreen(TCustomDocViewEdit& editor) {
    TDVEditDVData& d = editor.EditData();
    const TRect r = d.CaretRectAtStop(d.CaretStop());
    return {editor.ClientToScreen(platform::TPoint(r.Left, r.Top)).Y,
            editor.ClientToScreen(platform::TPoint(r.Left, r.Bottom)).Y};
}

// Whether the caret of editor shows inside the client area of view.
bool CaretShownIn(TCustomDocViewEdit& editor, TCustomDocViewEdit& view) {
    const auto [top, bottom] = CaretOnScreen(editor);
    const int viewTop = view.ClientToScreen(platform::TPoint(0, 0)).Y;
    return top >= viewTop && bottom <= viewTop + view.ClientHeight();
}

}  // namespace

// A key typed where the caret is out of view (the view scrolled away by the
// wheel) brings the view back to the caret: in the text, and in a cell's
// editor through every editor that holds the cell, in nested tables too.
TEST(TableCellEditorScreen, TypingOutOfViewScrollsTheViewToTheCaret) {
    struct Case {
        const char* where;
        int depth;  // -1: the text before the table; 0: a cell; n: a cell of a table nested n deep
    };
    for (const Case& c : {Case{"in the text", -1}, Case{"in a cell", 0}, Case{"in a nested table's cell", 1},
                          Case{"ten tables deep", 10}}) {
        SCOPED_TRACE(c.where);
        ShownTable e;
        // Pages of text after the table, for the view to scroll over.
        for (int i = 0; i < 120; ++i) e.ed->AddStyledText("l\xednea " + std::to_string(i), 0, 0);
        TDVTableItemInfo* table = e.t;
        for (int level = 0; level < c.depth; ++level) {
            TDVTableItemInfo* in = NestTable(*table, 0, level == 0 ? 1 : 0, 1, 1);
            PutCell(*in, 0, 0, "n" + std::to_string(level + 1));
            table = in;
        }
        e.ed->Format();
        SettleEvents();
        TCustomDocViewEdit* editor = e.ed.get();
        if (c.depth < 0) {
            e.D().SetCaretAt(0, e.D().ItemEndOffset(0));
        } else {
            editor = e.t->EditCell(0, 1, -2);
            ASSERT_NE(editor, nullptr);
            for (TDVTableItemInfo* in = e.t; in != table;) {
                // The next table lies in the cell just opened: its last item.
                TDVEditDVData& d = editor->EditData();
                in = dynamic_cast<TDVTableItemInfo*>(d.GetItem(d.ItemListCount() - 1));
                ASSERT_NE(in, nullptr);
                ASSERT_TRUE(in->StartCellEditing(0, 0, true, false, false, true));
                editor = in->InplaceEditor();
                ASSERT_NE(editor, nullptr);
            }
            SettleEvents();
        }
        SendToolkitKey(*editor, 'A', "a");
        SettleEvents();
        ASSERT_TRUE(CaretShownIn(*editor, *e.ed));
        // The wheel takes the view well past the table, and it stays there.
        const int away = e.ed->ClientToScreen({0, 0}).Y - e.ed->ClientHeight() / 2;
        for (int notch = 0; notch < 60 && CaretOnScreen(*editor).second >= away; ++notch) {
            platform::SendToolkitWheel(*e.ed, -120, 50, e.ed->ClientHeight() / 2);
            SettleEvents();
        }
        ASSERT_FALSE(CaretShownIn(*editor, *e.ed)) << "the wheel scrolled the caret out of view";
        const int scrolled = e.ed->VPos();
        SettleEvents();
        EXPECT_EQ(e.ed->VPos(), scrolled) << "the view stays until a key comes";

        SendToolkitKey(*editor, 'B', "b");
        SettleEvents();
        EXPECT_LT(e.ed->VPos(), scrolled);
        EXPECT_TRUE(CaretShownIn(*editor, *e.ed)) << "caret " << CaretOnScreen(*editor).first << ".."
                                                  << CaretOnScreen(*editor).second << ", view at "
                                                  << e.ed->ClientToScreen({0, 0}).Y << " + " << e.ed->ClientHeight();
        TDVEditDVData& d = editor->EditData();
        EXPECT_NE(d.GetItemRawText(d.CaretItemNo()).find("ab"), std::string::npos) << "the letters went in";
        e.t->CloseInplaceEditor();
        SettleEvents();
    }
}

// An undo or redo of a cell's typing once the caret has left the cell puts
// the caret back into that cell, where the typing was, with the view showing
// it: the next letter goes there. The caret left for another cell, for the
// text, or for the text and a cut and a paste there; Ctrl+Z takes every
// step back down to the cell's typing, Ctrl+Y then makes that typing again.
// Also in a table taller than the view, the cell far from the caret.
TEST(TableCellEditorScreen, UndoingACellsTypingPutsTheCaretBackInTheCell) {
    enum class Leave { ForACell, ForTheText, ForACutAndAPaste };
    struct Case {
        const char* what;
        int rows;
        int row;  // the typing goes into cell (row, 1)
        Leave leave;
        bool redo;
    };
    const Case cases[] = {
        {"another cell, undo", 3, 0, Leave::ForACell, false},
        {"another cell, undo and redo", 3, 0, Leave::ForACell, true},
        {"the text, undo", 3, 0, Leave::ForTheText, false},
        {"the text, undo and redo", 3, 0, Leave::ForTheText, true},
        {"a cut and a paste, undo", 3, 0, Leave::ForACutAndAPaste, false},
        {"a cut and a paste, undo and redo", 3, 0, Leave::ForACutAndAPaste, true},
        {"200 rows, another cell far above, undo", 200, 190, Leave::ForACell, false},
        {"200 rows, another cell far above, undo and redo", 200, 190, Leave::ForACell, true},
        {"200 rows, the text far above, undo", 200, 190, Leave::ForTheText, false},
        {"200 rows, a cut and a paste far above, undo and redo", 200, 190, Leave::ForACutAndAPaste, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShownTable e(c.rows, 3);
        const std::string cellBefore = e.t->GetCell(c.row, 1)->GetItemRawText(0);
        const std::string textBefore = e.D().GetItemRawText(0);
        // Keys go where the keyboard's focus is: the innermost editor.
        auto key = [&](int k, const std::string& text, platform::TShiftState shift = 0) {
            TCustomDocViewEdit* inner = e.ed->InplaceEditor();
            SendToolkitKey(*inner, k, text, shift);
            SettleEvents();
        };
        // A click on a point of the document, scrolled into view first.
        auto clickAt = [&](int x, int y) {
            e.D().ShowRectangle(x - 10, y - 10, 20, 20);
            SettleEvents();
            e.Click(x - e.D().GetHorzScrollOffset(), y - e.D().GetVertScrollOffset());
        };
        auto clickCell = [&](int r, int col) {
            const TDVDrawLineInfo* ti = ShownTable::LineOf(e.D(), 1);
            const TDVTableCellData* cell = e.t->GetCell(r, col);
            clickAt(ti->Left + cell->Left + cell->Width - 6, ti->Top + cell->Top + cell->Height / 2);
        };
        // A click at the end of the first line, "antes".
        auto clickText = [&] {
            const TDVDrawLineInfo* di = ShownTable::LineOf(e.D(), 0);
            clickAt(di->Left + di->Width + 8, di->Top + di->Height / 2);
        };

        clickCell(c.row, 1);
        ASSERT_NE(e.t->InplaceEditor(), nullptr);
        key('Z', "Z");
        key('Z', "Z");
        ASSERT_EQ(e.Text(c.row, 1), cellBefore + "ZZ");
        int undos = 2;
        switch (c.leave) {
        case Leave::ForACell:
            clickCell(0, 2);
            ASSERT_EQ(e.t->EditedRow(), 0);
            ASSERT_EQ(e.t->EditedCol(), 2);
            key('Q', "Q");
            ASSERT_EQ(e.Text(0, 2), "0,2Q");
            break;
        case Leave::ForTheText:
            clickText();
            ASSERT_EQ(e.t->InplaceEditor(), nullptr);
            key('Q', "Q");
            ASSERT_EQ(e.D().GetItemRawText(0), textBefore + "Q");
            break;
        case Leave::ForACutAndAPaste:
            clickText();
            ASSERT_EQ(e.t->InplaceEditor(), nullptr);
            key(platform::kToolkitKeyHome, "", platform::ssShift);
            key('X', "\x18", platform::ssCtrl);
            ASSERT_EQ(e.D().GetItemRawText(0), "");
            key('V', "\x16", platform::ssCtrl);
            ASSERT_EQ(e.D().GetItemRawText(0), textBefore);
            undos = 3;
            break;
        }
        for (int i = 0; i < undos; ++i) key('Z', "\x1a", platform::ssCtrl);
        EXPECT_EQ(e.D().GetItemRawText(0), textBefore) << "every step after the cell's typing taken back";
        std::string typedAt = cellBefore;
        if (c.redo) {
            key('Y', "\x19", platform::ssCtrl);
            typedAt += "ZZ";
        }
        ASSERT_NE(e.t->InplaceEditor(), nullptr) << "the caret is back in the cell";
        EXPECT_EQ(e.t->EditedRow(), c.row);
        EXPECT_EQ(e.t->EditedCol(), 1);
        EXPECT_EQ(e.Text(c.row, 1), typedAt);
        TCustomDocViewEdit* inner = e.ed->InplaceEditor();
        EXPECT_EQ(inner, e.t->InplaceEditor());
        EXPECT_TRUE(inner->Focused()) << "the keyboard goes to the cell";
        EXPECT_TRUE(CaretShownIn(*inner, *e.ed))
            << "caret " << CaretOnScreen(*inner).first << ".." << CaretOnScreen(*inner).second << ", view at "
            << e.ed->ClientToScreen({0, 0}).Y << " + " << e.ed->ClientHeight();

        key('R', "R");
        EXPECT_EQ(e.Text(c.row, 1), typedAt + "R") << "the letter lands where the typing was";
        EXPECT_EQ(e.D().GetItemRawText(0), textBefore);
        if (c.leave == Leave::ForACell) {
            EXPECT_EQ(e.Text(0, 2), "0,2");
        }
        e.t->CloseInplaceEditor();
        SettleEvents();
    }
}

// The same for a cell of a table nested in a cell: the undo opens the
// editors down to the nested cell, and the letter goes there.
TEST(TableCellEditorScreen, UndoingANestedCellsTypingPutsTheCaretBackInThatCell) {
    ShownTable e(3, 3);
    TDVTableItemInfo* in = NestTable(*e.t, 0, 1, 2, 2);
    PutCell(*in, 1, 0, "n");
    e.ed->Format();
    SettleEvents();
    const std::string textAfter = e.D().GetItemRawText(2);
    auto key = [&](int k, const std::string& text, platform::TShiftState shift = 0) {
        SendToolkitKey(*e.ed->InplaceEditor(), k, text, shift);
        SettleEvents();
    };
    TDVTableInplaceEdit* outer = e.t->EditCell(0, 1, -2);
    ASSERT_NE(outer, nullptr);
    TDVEditDVData& od = outer->EditData();
    in = dynamic_cast<TDVTableItemInfo*>(od.GetItem(od.ItemListCount() - 1));
    ASSERT_NE(in, nullptr);
    ASSERT_TRUE(in->StartCellEditing(1, 0, true, false, false, true));
    SettleEvents();
    ASSERT_EQ(e.ed->InplaceEditor(), in->InplaceEditor());
    key('Z', "Z");
    key('Z', "Z");
    ASSERT_EQ(CellText(*in, 1, 0), "nZZ");
    const TDVDrawLineInfo* last = ShownTable::LineOf(e.D(), 2);
    ASSERT_NE(last, nullptr);
    e.Click(last->Left + last->Width + 8, last->Top + last->Height / 2);
    ASSERT_EQ(e.t->InplaceEditor(), nullptr);
    key('Q', "Q");
    key('Z', "\x1a", platform::ssCtrl);
    key('Z', "\x1a", platform::ssCtrl);
    EXPECT_EQ(e.D().GetItemRawText(2), textAfter);

    ASSERT_NE(e.t->InplaceEditor(), nullptr) << "the outer cell's editor opens";
    EXPECT_EQ(e.t->EditedRow(), 0);
    EXPECT_EQ(e.t->EditedCol(), 1);
    TDVEditDVData& od2 = e.t->InplaceEditor()->EditData();
    in = dynamic_cast<TDVTableItemInfo*>(od2.GetItem(od2.ItemListCount() - 1));
    ASSERT_NE(in, nullptr);
    ASSERT_NE(in->InplaceEditor(), nullptr) << "and in it the nested cell's";
    EXPECT_EQ(in->EditedRow(), 1);
    EXPECT_EQ(in->EditedCol(), 0);
    EXPECT_EQ(e.ed->InplaceEditor(), in->InplaceEditor());
    EXPECT_TRUE(in->InplaceEditor()->Focused());
    key('R', "R");
    EXPECT_EQ(CellText(*in, 1, 0), "nR");
    e.t->CloseInplaceEditor();
    SettleEvents();
}

namespace {

// Whether the foot of the caret (its bottom, where its line goes on) shows
// inside the client area of view. Beside a table the caret stands at the
// table's foot and may be taller than the view.
bool CaretFootShownIn(TCustomDocViewEdit& editor, TCustomDocViewEdit& view) {
    const int bottom = CaretOnScreen(editor).second;
    const int viewTop = view.ClientToScreen(platform::TPoint(0, 0)).Y;
    return bottom > viewTop && bottom <= viewTop + view.ClientHeight();
}

}  // namespace

// A right click outside the cell being edited moves no caret of its own:
// the cell's editor closes (or the cell clicked opens its editor) and the
// caret stands at the press point, the view where it was, so the next
// letter lands there, not at the document's start. In a table of 200 rows
// scrolled to its end the caret of the editor around was left at the start.
TEST(TableCellEditorScreen, ARightClickOutsideTheEditedCellLeavesTheCaretAtThePressPoint) {
    struct Case {
        const char* what;
        int rows;
        int row;         // the cell (row, 1) is open before the right click
        bool intoACell;  // the right click goes into cell (0, 2), else on the text after the table
    };
    const Case cases[] = {
        {"on the text after the table", 2, 1, false},
        {"into another cell", 2, 1, true},
        {"on the text after a table of 200 rows", 200, 197, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShownTable e(c.rows, 3);
        const std::string after = e.D().GetItemRawText(2);
        const TDVDrawLineInfo* last = ShownTable::LineOf(e.D(), 2);
        ASSERT_NE(last, nullptr);
        e.D().ShowRectangle(last->Left, last->Top, 20, last->Height);
        SettleEvents();
        int x = 0, y = 0;
        e.CellPoint(c.row, 1, x, y);
        e.Click(x - e.D().GetHorzScrollOffset(), y - e.D().GetVertScrollOffset());
        ASSERT_NE(e.t->InplaceEditor(), nullptr);
        ASSERT_EQ(e.D().CaretItemNo(), 0) << "the caret of the editor around stayed at the start";
        const int scrolled = e.ed->VPos();
        // The lines are laid out anew as the editor opens.
        last = ShownTable::LineOf(e.D(), 2);
        ASSERT_NE(last, nullptr);
        if (c.intoACell) {
            e.CellPoint(0, 2, x, y);
        } else {
            x = last->Left + 20;
            y = last->Top + last->Height / 2;
        }
        x -= e.D().GetHorzScrollOffset();
        y -= e.D().GetVertScrollOffset();
        SendToolkitMouse(*e.ed, TToolkitMouse::Press, TMouseButton::mbRight, x, y);
        SendToolkitMouse(*e.ed, TToolkitMouse::Release, TMouseButton::mbRight, x, y);
        SettleEvents();
        EXPECT_EQ(e.ed->VPos(), scrolled) << "the view stays";
        if (c.intoACell) {
            ASSERT_NE(e.t->InplaceEditor(), nullptr);
            EXPECT_EQ(e.t->EditedRow(), 0);
            EXPECT_EQ(e.t->EditedCol(), 2);
        } else {
            EXPECT_EQ(e.t->InplaceEditor(), nullptr);
            EXPECT_EQ(e.D().CaretItemNo(), 2);
        }
        TCustomDocViewEdit* inner = e.ed->InplaceEditor();
        SendToolkitKey(*inner, platform::kToolkitKeyEscape, "\x1b");
        SendToolkitKey(*inner, 'Q', "Q");
        SettleEvents();
        EXPECT_EQ(e.D().GetItemRawText(0), "antes");
        if (c.intoACell) {
            EXPECT_EQ(e.Text(0, 2), "0,2Q") << "the letter lands where the click was";
        } else {
            std::string text = e.D().GetItemRawText(2);
            const size_t q = text.find('Q');
            ASSERT_NE(q, std::string::npos) << text;
            EXPECT_GT(q, 0u) << "at the press point, not the line's start";
            text.erase(q, 1);
            EXPECT_EQ(text, after);
        }
        EXPECT_EQ(e.ed->VPos(), scrolled) << "the letter lands in view";
        e.t->CloseInplaceEditor();
        SettleEvents();
    }
}

// One Ctrl+Y or Ctrl+Z too many in a cell whose typing came back by undo:
// nothing is left to take back there or in the editor around (the cell's
// new letter made the steps undone around it unredoable), so the key beeps
// and nothing else: the editor stays open with its caret after the letter.
TEST(TableCellEditorScreen, OneRedoOrUndoTooManyInACellKeepsItsEditorAndCaret) {
    for (const bool redo : {true, false}) {
        SCOPED_TRACE(redo ? "Ctrl+Y" : "Ctrl+Z");
        ShownTable e;
        auto key = [&](int k, const std::string& text, platform::TShiftState shift = 0) {
            SendToolkitKey(*e.ed->InplaceEditor(), k, text, shift);
            SettleEvents();
        };
        int x = 0, y = 0;
        e.CellPoint(1, 1, x, y);
        e.Click(x, y);
        ASSERT_NE(e.t->InplaceEditor(), nullptr);
        key('Z', "Z");
        const TDVDrawLineInfo* last = ShownTable::LineOf(e.D(), 2);
        ASSERT_NE(last, nullptr);
        e.Click(last->Left + last->Width + 8, last->Top + last->Height / 2);
        ASSERT_EQ(e.t->InplaceEditor(), nullptr);
        key('T', "T");
        key('Z', "\x1a", platform::ssCtrl);
        key('Z', "\x1a", platform::ssCtrl);
        ASSERT_NE(e.t->InplaceEditor(), nullptr) << "the undo took the caret back into the cell";
        ASSERT_EQ(e.Text(1, 1), "1,1");
        key('R', "R");
        ASSERT_EQ(e.Text(1, 1), "1,1R");
        EXPECT_EQ(e.RedoSteps(), 0) << "the steps undone around the cell are past";
        if (redo) {
            key('Y', "\x19", platform::ssCtrl);
        } else {
            key('Z', "\x1a", platform::ssCtrl);
            ASSERT_EQ(e.Text(1, 1), "1,1");
            key('Z', "\x1a", platform::ssCtrl);
        }
        ASSERT_NE(e.t->InplaceEditor(), nullptr) << "the cell's editor stays open";
        EXPECT_EQ(e.t->EditedRow(), 1);
        EXPECT_EQ(e.t->EditedCol(), 1);
        EXPECT_TRUE(e.t->InplaceEditor()->Focused());
        key('S', "S");
        EXPECT_EQ(e.Text(1, 1), redo ? "1,1RS" : "1,1S");
        EXPECT_EQ(e.D().GetItemRawText(0), "antes");
        EXPECT_EQ(e.D().GetItemRawText(2), "después");
        e.t->CloseInplaceEditor();
        SettleEvents();
    }
}

// Two Backspaces at the start of the line after a table of 200 rows delete
// the table; Ctrl+Z brings it back, Ctrl+Y deletes it again, Ctrl+Z once
// more: after each the view shows the caret, standing at the table's foot
// (or on the line in its place), and the next letter goes there.
TEST(TableCellEditorScreen, UndoingATallTablesDeletionShowsTheCaret) {
    ShownTable e(200, 3);
    auto key = [&](int k, const std::string& text, platform::TShiftState shift = 0) {
        SendToolkitKey(*e.ed, k, text, shift);
        SettleEvents();
    };
    auto tables = [&] {
        int n = 0;
        for (int i = 0; i < e.D().ItemListCount(); ++i) n += dynamic_cast<TDVTableItemInfo*>(e.D().GetItem(i)) != nullptr;
        return n;
    };
    e.D().SetCaretAt(2, e.D().ItemStartOffset(2));
    SettleEvents();
    key(platform::kToolkitKeyBackspace, "\b");
    key(platform::kToolkitKeyBackspace, "\b");
    ASSERT_EQ(tables(), 0);
    const char* steps[] = {"undo", "redo", "undo again"};
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        if (step[0] == 'r') key('Y', "\x19", platform::ssCtrl);
        else key('Z', "\x1a", platform::ssCtrl);
        EXPECT_EQ(tables(), step[0] == 'r' ? 0 : 1);
        ASSERT_TRUE(e.D().HasCaret());
        EXPECT_TRUE(e.ed->CaretExists());
        EXPECT_TRUE(CaretFootShownIn(*e.ed, *e.ed))
            << "caret " << CaretOnScreen(*e.ed).first << ".." << CaretOnScreen(*e.ed).second << ", view at "
            << e.ed->ClientToScreen({0, 0}).Y << " + " << e.ed->ClientHeight();
    }
    const int scrolled = e.ed->VPos();
    key('Q', "Q");
    EXPECT_EQ(e.D().GetItemRawText(e.D().CaretItemNo()), "Q");
    EXPECT_EQ(e.D().CaretItemNo(), 2) << "after the table";
    EXPECT_TRUE(CaretShownIn(*e.ed, *e.ed));
    EXPECT_LE(std::abs(e.ed->VPos() - scrolled), 20) << "the caret was in view already";
}
