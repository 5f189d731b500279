// Undo and redo asked of the editor around an open cell editor, as a menu
// asks them (the editor's pop-up menu, the form's Edición menu): over a
// cell editor that a mouse button holds, which cannot close until the
// button is let go, and with keys still queued behind a move to another
// cell, which edit the cell the undo reopened. Whatever history the lists
// hold afterwards undoes and redoes to the same documents.
#include <cctype>
#include <chrono>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BeepCounter.h"
#include "TableEditFixture.h"
#include "platform/ui/Menus.h"
#include "platform/ui/UiTesting.h"
#include "richtext/edit/DVTableEdit.h"

using namespace tableedit;
using editortest::SettleEvents;
using platform::SendToolkitKey;
using platform::SendToolkitMouse;
using platform::TMouseButton;
using platform::TToolkitMouse;

namespace {

// A UI hook that opens pop-up menus as a person would and chooses the
// entry named in choice (none when it names none); beeps are counted.
struct MenuChooser : testsupport::BeepCounter {
    std::string choice;
    int shown = 0;
    void Popup(platform::TPopupMenu& menu, int, int) override {
        ++shown;
        if (platform::TMenuItem* item = menu.Items().Find(choice)) item->Click();
    }
};

// The table editor with a pop-up menu of "Deshacer" and "Rehacer", the
// errors that reach the application's handler, and a clock to wait on.
struct MenuTable : TableEditor {
    platform::TPopupMenu menu;
    MenuChooser ui;
    std::vector<std::string> errors;
    std::function<void(const std::exception&)> savedOnException;

    MenuTable(int rows, int cols) : TableEditor(rows, cols) {
        menu.Items().Add("Deshacer", [this](platform::TComponent*) { ed->Undo(); }, "Deshacer1");
        menu.Items().Add("Rehacer", [this](platform::TComponent*) { ed->Redo(); }, "Rehacer1");
        ed->SetPopupMenu(&menu);
        savedOnException = platform::Application().OnException;
        platform::Application().OnException = [this](const std::exception& x) { errors.push_back(x.what()); };
        ed->SetFocus();
        SettleEvents();
    }
    ~MenuTable() {
        ed->SetPopupMenu(nullptr);
        platform::Application().OnException = savedOnException;
    }

    TDVTableInplaceEdit* Cell() { return t->InplaceEditor(); }
    std::string Text(int r, int c) { return CellText(*t, r, c); }
    // A key as the keyboard sends it: to the control that has the focus.
    void Key(int key, const std::string& text = "", platform::TShiftState shift = 0) {
        SendToolkitKey(*ed, key, text, shift);
    }
    // The menu entry chosen after a right click in the open cell editor.
    void RightClickChoose(const std::string& entry) {
        TDVTableInplaceEdit* cell = Cell();
        ASSERT_NE(cell, nullptr);
        ui.choice = entry;
        SendToolkitMouse(*cell, TToolkitMouse::Press, TMouseButton::mbRight, 4, 4);
        SendToolkitMouse(*cell, TToolkitMouse::Release, TMouseButton::mbRight, 4, 4);
        ui.choice.clear();
    }
    // Lets events arrive until done() holds or three seconds passed.
    bool SettleUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!done() && std::chrono::steady_clock::now() < end) {
            platform::Application().ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    void CloseCell() {
        if (t->InplaceEditor() != nullptr) t->CloseInplaceEditor();
        SettleEvents();
    }

    // The history the lists hold, walked from its first document to its
    // last and back, then to where it was: each Undo and Redo raises
    // nothing and meets the document met at that point before; the lists
    // come back as they were.
    ::testing::AssertionResult HistoryHolds() {
        CloseCell();
        const int undo = Steps(), redo = RedoSteps();
        auto step = [&](bool back) -> std::string {
            try {
                if (back) ed->Undo();
                else ed->Redo();
            } catch (const std::exception& x) {
                return x.what();
            }
            SettleEvents();
            return errors.empty() ? std::string() : errors.front();
        };
        // The documents from the first to the last; current is where the walk began.
        std::vector<std::string> points{Dvf()};
        for (int guard = 0; ed->CanUndo() && guard < 100; ++guard) {
            if (std::string err = step(true); !err.empty()) return ::testing::AssertionFailure() << "undo: " << err;
            points.insert(points.begin(), Dvf());
        }
        const size_t current = points.size() - 1;
        for (size_t at = 1; ed->CanRedo() && at < 100; ++at) {
            if (std::string err = step(false); !err.empty()) return ::testing::AssertionFailure() << "redo: " << err;
            if (at >= points.size()) points.push_back(Dvf());
            else if (Dvf() != points[at]) return ::testing::AssertionFailure() << "redo to " << at << " differs";
        }
        for (size_t at = points.size() - 1; at-- > 0;) {
            if (std::string err = step(true); !err.empty()) return ::testing::AssertionFailure() << "undo: " << err;
            if (Dvf() != points[at]) return ::testing::AssertionFailure() << "undo to " << at << " differs";
        }
        if (ed->CanUndo()) return ::testing::AssertionFailure() << "steps left to undo at the first document";
        for (size_t at = 1; at <= current; ++at) {
            if (std::string err = step(false); !err.empty()) return ::testing::AssertionFailure() << "redo: " << err;
            if (Dvf() != points[at]) return ::testing::AssertionFailure() << "redo to " << at << " differs";
        }
        CloseCell();
        if (Steps() != undo || RedoSteps() != redo)
            return ::testing::AssertionFailure() << "the lists came back as " << Steps() << "/" << RedoSteps()
                                                 << ", not " << undo << "/" << redo;
        return ::testing::AssertionSuccess();
    }
};

}  // namespace

// A right click in a cell holds its editor (the button is down) while the
// pop-up menu is open: its Deshacer waits until the editor is let go, then
// closes it and undoes the step of the editor around; Rehacer the same.
TEST(CellUndoMenu, ThePopUpsUndoOverTheCellItOpenedOnWaitsForTheButton) {
    MenuTable e(2, 2);
    const std::string before = e.Dvf();
    ASSERT_NE(e.t->EditCell(0, 0, -2, 0, true), nullptr);
    SettleEvents();
    e.Key('D', "d");
    e.CloseCell();
    const std::string typed = e.Dvf();
    ASSERT_EQ(e.Steps(), 1);
    ASSERT_NE(e.t->EditCell(1, 1, -2, 0, true), nullptr);
    SettleEvents();

    e.RightClickChoose("Deshacer");
    ASSERT_TRUE(e.SettleUntil([&] { return e.Steps() == 0; }));
    EXPECT_EQ(e.ui.shown, 1);
    EXPECT_EQ(e.errors, std::vector<std::string>{});
    EXPECT_EQ(e.Dvf(), before);
    EXPECT_EQ(e.RedoSteps(), 1);
    EXPECT_TRUE(e.ed->WaitingForInplaceEditor().empty());
    // The undo took the caret back into A1, whose editor is open now.
    ASSERT_NE(e.Cell(), nullptr);
    EXPECT_EQ(std::make_pair(e.Cell()->Row, e.Cell()->Col), std::make_pair(0, 0));

    e.RightClickChoose("Rehacer");
    ASSERT_TRUE(e.SettleUntil([&] { return e.RedoSteps() == 0; }));
    EXPECT_EQ(e.errors, std::vector<std::string>{});
    EXPECT_EQ(e.Dvf(), typed);
    EXPECT_EQ(e.Steps(), 1);
    EXPECT_TRUE(e.HistoryHolds());
}

// A left button held down in the cell: the menu's undos wait (no error,
// nothing undone, the editor open, and one wait each, not one more every
// turn of the message loop), run in order once the button is let go, and
// are dropped with a beep when it is held past the wait.
TEST(CellUndoMenu, UndosWaitForAButtonHeldInTheCellBoundedly) {
    MenuTable e(2, 2);
    const std::string before = e.Dvf();
    for (const char* letters : {"p", "q"}) {
        ASSERT_NE(e.t->EditCell(0, 1, -2, 0, true), nullptr);
        SettleEvents();
        e.Key(std::toupper(letters[0]), letters);
        e.CloseCell();
    }
    const std::string typed = e.Dvf();
    ASSERT_EQ(e.Steps(), 2);
    TDVTableInplaceEdit* cell = e.t->EditCell(1, 0, -2, 0, true);
    ASSERT_NE(cell, nullptr);
    SettleEvents();

    SendToolkitMouse(*cell, TToolkitMouse::Press, TMouseButton::mbLeft, 4, 4);
    ASSERT_TRUE(cell->Busy);
    e.ed->Undo();
    e.ed->Undo();
    const auto waitEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < waitEnd) {
        platform::Application().ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(e.errors, std::vector<std::string>{});
    EXPECT_EQ(e.Cell(), cell);
    EXPECT_EQ(e.Dvf(), typed);
    EXPECT_EQ(e.ed->WaitingForInplaceEditor(), (std::vector<bool>{false, false}));

    SendToolkitMouse(*cell, TToolkitMouse::Release, TMouseButton::mbLeft, 4, 4);
    ASSERT_TRUE(e.SettleUntil([&] { return e.Steps() == 0; }));
    EXPECT_EQ(e.Dvf(), before);
    EXPECT_EQ(e.RedoSteps(), 2);
    EXPECT_TRUE(e.ed->WaitingForInplaceEditor().empty());
    EXPECT_EQ(e.errors, std::vector<std::string>{});

    // Held for longer than the wait: the redo is dropped, the editor stays.
    cell = e.Cell();
    ASSERT_NE(cell, nullptr);
    SendToolkitMouse(*cell, TToolkitMouse::Press, TMouseButton::mbLeft, 4, 4);
    ASSERT_TRUE(cell->Busy);
    const int beeps = e.ui.beeps;
    e.ed->Redo();
    const int waitMs = TCustomDocViewEdit::kInplaceWaitInterval * TCustomDocViewEdit::kInplaceWaitTicks;
    ASSERT_TRUE(e.SettleUntil([&] { return !e.ed->WaitingForInplaceEditor().empty(); }));
    const auto waitStart = std::chrono::steady_clock::now();
    EXPECT_TRUE(e.SettleUntil([&] { return e.ed->WaitingForInplaceEditor().empty(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - waitStart, std::chrono::milliseconds(waitMs / 2));
    EXPECT_EQ(e.ui.beeps, beeps + 1);
    EXPECT_EQ(e.Cell(), cell);
    EXPECT_EQ(e.RedoSteps(), 2);
    SendToolkitMouse(*cell, TToolkitMouse::Release, TMouseButton::mbLeft, 4, 4);
    SettleEvents();
    EXPECT_EQ(e.RedoSteps(), 2) << "a dropped redo stays dropped";
    EXPECT_EQ(e.errors, std::vector<std::string>{});
    EXPECT_TRUE(e.HistoryHolds());

    // A redo waiting for the button, then an undo asked as it goes up,
    // before the redo has run: they run in the order they were asked.
    cell = e.t->EditCell(1, 0, -2, 0, true);
    ASSERT_NE(cell, nullptr);
    SettleEvents();
    SendToolkitMouse(*cell, TToolkitMouse::Press, TMouseButton::mbLeft, 4, 4);
    ASSERT_TRUE(cell->Busy);
    e.ed->Redo();
    ASSERT_TRUE(e.SettleUntil([&] { return !e.ed->WaitingForInplaceEditor().empty(); }));
    SendToolkitMouse(*cell, TToolkitMouse::Release, TMouseButton::mbLeft, 4, 4);
    e.ed->Undo();
    EXPECT_TRUE(e.SettleUntil([&] { return e.ed->WaitingForInplaceEditor().empty(); }));
    SettleEvents();
    EXPECT_EQ(e.Steps(), 0);
    EXPECT_EQ(e.RedoSteps(), 2);
    EXPECT_EQ(e.Dvf(), before);
    EXPECT_EQ(e.errors, std::vector<std::string>{});
    EXPECT_TRUE(e.HistoryHolds());
}

namespace {

// Keys sent after d was typed in A1 and Tab took the caret to B1, with no
// message handled between them: "U" is the menu's Undo, "R" its Redo.
struct QueuedKeys {
    const char* name;
    std::vector<std::pair<int, platform::TShiftState>> script;  // key, shift; 'U' / 'R' the menu
    std::string a1;     // what the keys left after A1's text once everything ran
    int undo, redo;     // the lists then
};

constexpr int kU = -1, kR = -2;

}  // namespace

// The menu's Undo closes B1's editor at once and reopens A1's, d undone;
// keys still queued edit A1 there. Such an edit follows the undo: the d
// can no longer be redone, and the lists hold what the document went
// through, no more.
TEST(CellUndoMenu, KeysQueuedBehindACellMoveEditTheCellTheUndoReopened) {
    using namespace platform;
    const std::pair<int, TShiftState> ctrlEnd{kToolkitKeyEnd, ssCtrl}, right{kToolkitKeyRight, 0},
        ctrlTab{kToolkitKeyTab, ssCtrl}, end{kToolkitKeyEnd, 0}, left{kToolkitKeyLeft, 0}, undo{kU, 0},
        redo{kR, 0}, x{'X', 0};
    const QueuedKeys cases[] = {
        {"a move posted, then undos and Lefts out of the table",
         {ctrlEnd, right, undo, ctrlTab, end, undo, left, undo, left, undo, left, undo, left, undo, left, undo, left},
         "", 0, 1},
        {"Ctrl+Tab between two undos", {undo, ctrlTab, left, undo}, "", 0, 1},
        {"a letter undone and redone", {undo, x, undo, redo}, "x", 1, 0},
        {"one redo too many after the letter", {undo, x, undo, redo, redo}, "x", 1, 0},
    };
    // A1 with text, and empty: there the tab of Ctrl+Tab is an item of its
    // own in the place of the empty text, where no d can be typed again.
    for (const std::string a1 : {"0,0", ""}) {
        for (const QueuedKeys& c : cases) {
            SCOPED_TRACE(c.name + (" in A1 \"" + a1 + "\""));
            MenuTable e(2, 2);
            e.Put(0, 0, a1);
            e.ed->Format();
            ASSERT_NE(e.t->EditCell(0, 0, -2, 0, true), nullptr);
            SettleEvents();
            e.Key('D', "d");
            e.Key(kToolkitKeyTab, "\t");
            SettleEvents();
            ASSERT_NE(e.Cell(), nullptr);
            ASSERT_EQ(std::make_pair(e.Cell()->Row, e.Cell()->Col), std::make_pair(0, 1));
            ASSERT_EQ(e.Steps(), 1);
            for (const auto& [key, shift] : c.script) {
                if (key == kU) e.ed->Undo();
                else if (key == kR) e.ed->Redo();
                else if (key == 'X') e.Key(key, "x", shift);
                else e.Key(key, key == kToolkitKeyTab ? "\t" : "", shift);
            }
            SettleEvents();
            e.CloseCell();
            EXPECT_EQ(e.errors, std::vector<std::string>{});
            EXPECT_EQ(e.Text(0, 0), a1 + c.a1);
            EXPECT_EQ(e.Text(0, 1), "0,1");
            EXPECT_EQ(e.Steps(), c.undo);
            EXPECT_EQ(e.RedoSteps(), c.redo);
            EXPECT_TRUE(e.HistoryHolds());
            // Redone to its end: A1 as the queued keys left it once redone, never the d.
            for (int guard = 0; e.ed->CanRedo() && guard < 10; ++guard) e.ed->Redo();
            e.CloseCell();
            EXPECT_EQ(e.Text(0, 0).find('d'), std::string::npos) << e.Text(0, 0);
        }
    }
}
