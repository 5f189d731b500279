// Forms and controls driven the way the programs' windows are driven in
// their tests: programmatic clicks, keys and selections, events recorded.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UiTestHooks.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

using namespace platform;

namespace {

// A small entry form: a list box, an answer grid and a radio group, with
// every event written to a log.
class EntryForm : public TForm {
public:
    // Members are built in this order, so the panel exists before the controls that name it as
    // their parent, and they are destroyed before it.
    TPanel panel{this};
    TListBox list{&panel};
    TStringGrid grid{&panel};
    TRadioGroup radio{&panel};
    TStatusBar status{this};
    TButton ok{this};
    TButton cancel{this};
    std::vector<std::string> log;

    EntryForm() {
        SetCaption("Entrada");
        SetBounds(0, 0, 400, 300);
        panel.SetAlign(TAlign::alClient);
        list.SetName("list");
        grid.SetName("grid");
        list.OnClick = [this](TComponent*) { log.push_back("list click " + std::to_string(list.ItemIndex())); };
        list.OnDblClick = [this](TComponent*) { log.push_back("list dbl " + std::to_string(list.ItemIndex())); };
        radio.OnClick = [this](TComponent*) { log.push_back("radio " + std::to_string(radio.ItemIndex())); };

        // The counts come before the fixed parts, which have to leave a free cell. With no fixed
        // row and one fixed column the current cell starts at column 1, row 0.
        grid.SetColCount(2);
        grid.SetRowCount(3);
        grid.SetFixedRows(0);
        grid.SetFixedCols(1);
        grid.SetOptions(goEditing | goAlwaysShowEditor);
        // One character per cell: a second one is refused until the first is deleted.
        grid.SetEditorMaxLength(1);
        grid.OnKeyDown = [this](TComponent*, uint16_t& key, TShiftState) {
            log.push_back("down " + std::to_string(key));
            // The key arrives by reference; setting it to 0 tells the grid that it has been dealt
            // with, so the column does not change.
            if (key == VK_RIGHT) key = 0;  // the handler keeps the column
        };
        grid.OnKeyPress = [this](TComponent*, char& key) {
            // Control characters are logged by number, so Backspace reads "press 8" and Enter
            // "press 13".
            log.push_back(std::string("press ") + (key >= 32 ? std::string(1, key) : std::to_string(key)));
            if (key == '0') key = 0;  // refused
            if (key == 'x') key = '9';  // replaced
        };
        grid.OnSelectCell = [this](TComponent*, int c, int r, bool& can) {
            log.push_back("select " + std::to_string(c) + "," + std::to_string(r));
            // Row 2 can be closed by a test through allowLastRow; the other rows are open at any
            // time.
            can = r != 2 || allowLastRow;
        };
        grid.OnEnter = [this](TComponent*) { log.push_back("grid enter"); };
        grid.OnExit = [this](TComponent*) { log.push_back("grid exit"); };
        list.OnEnter = [this](TComponent*) { log.push_back("list enter"); };

        ok.SetName("OKBtn");
        ok.SetCaption("S&í");
        // Default ties the button to Enter, as Cancel below ties the other one to Esc. The modal
        // result is what ShowModal answers once the button is clicked.
        ok.SetDefault(true);
        ok.SetModalResult(TModalResult::mrOk);
        ok.OnClick = [this](TComponent*) { log.push_back("ok"); };
        cancel.SetName("CancelBtn");
        cancel.SetCaption("No");
        cancel.SetCancel(true);
        cancel.SetModalResult(TModalResult::mrCancel);
        cancel.OnClick = [this](TComponent*) { log.push_back("cancel"); };
    }
    bool allowLastRow = true;
};

}  // namespace

TEST(Controls, ListBoxKeepsObjectsAndFiresOnlyForUserChoices) {
    uitest::HookScope hooks;
    EntryForm f;
    // Just the addresses matter: they show which object belongs to which string.
    int a = 1, b = 2, c = 3;
    f.list.Add("uno", &a);
    f.list.Add("dos", &b);
    f.list.Add("tres", &c);

    f.list.SetItemIndex(1);  // from code: no event
    EXPECT_TRUE(f.log.empty());
    f.list.ClickItem(2);
    f.list.DblClick();
    f.list.SendKey(VK_UP);
    f.list.SendKey(VK_HOME);
    f.list.SendKey(VK_HOME);  // already there: nothing
    // Up goes from 2 to 1 and the first Home from 1 to 0. The second Home changes nothing and adds
    // no entry, nor did SetItemIndex above.
    EXPECT_EQ(f.log, (std::vector<std::string>{"list click 2", "list dbl 2", "list click 1", "list click 0"}));

    // Moving a string leaves every position's object where it was.
    f.list.SetItem(0, "");
    EXPECT_EQ(f.list.Items(0), "");
    EXPECT_EQ(f.list.Objects(0), &a);
    f.list.Delete(0);
    // Delete takes the object along with its string, so "dos" moves up to position 0 together with
    // &b.
    EXPECT_EQ(f.list.Objects(0), &b);
    EXPECT_EQ(f.list.ItemIndex(), -1);  // the chosen item went
    EXPECT_EQ(f.list.IndexOf("tres"), 1);
    EXPECT_THROW(f.list.Items(5), Exception);
    EXPECT_EQ(f.FindChildAs<TListBox>("list"), &f.list);
}

TEST(Controls, GridTypesOneCharacterThroughItsKeyEvents) {
    uitest::HookScope hooks;
    EntryForm f;
    ASSERT_EQ(f.grid.Col(), 1);
    ASSERT_EQ(f.grid.Row(), 0);

    f.grid.SendChar('3');
    EXPECT_EQ(f.grid.Cells(1, 0), "3");
    f.grid.SendChar('4');  // the cell is full
    EXPECT_EQ(f.grid.Cells(1, 0), "3");
    // The cell is emptied first; in a full cell the '0' below would be turned away by the length
    // limit and the handler's refusal would go unseen.
    f.grid.SendKey(VK_BACK);
    EXPECT_EQ(f.grid.Cells(1, 0), "");
    f.grid.SendChar('0');  // refused by the handler
    EXPECT_EQ(f.grid.Cells(1, 0), "");
    f.grid.SendChar('x');  // changed by the handler
    EXPECT_EQ(f.grid.Cells(1, 0), "9");

    // Key-down comes before key-press, and both before the grid acts.
    f.log.clear();
    f.grid.SendChar('5');
    // SendChar plays a whole key stroke: key-down with the code of '5', which is 53, and then
    // key-press with the character.
    EXPECT_EQ(f.log, (std::vector<std::string>{"down 53", "press 5"}));
    f.log.clear();
    f.grid.SendKey(VK_BACK);
    EXPECT_EQ(f.log, (std::vector<std::string>{"down 8", "press 8"}));
}

TEST(Controls, GridArrowsMoveThroughSelectCell) {
    uitest::HookScope hooks;
    EntryForm f;
    f.grid.SendKey(VK_DOWN);
    EXPECT_EQ(f.grid.Row(), 1);
    f.allowLastRow = false;
    f.grid.SendKey(VK_DOWN);  // refused by OnSelectCell
    EXPECT_EQ(f.grid.Row(), 1);
    f.allowLastRow = true;
    // The last row has to be open again here, since a refusal by the handler holds for moves from
    // code as well.
    f.grid.SetRow(2);  // from code, also through OnSelectCell
    EXPECT_EQ(f.grid.Row(), 2);
    f.log.clear();
    f.grid.SendKey(VK_DOWN);  // the last row: nothing happens
    f.grid.SendKey(VK_RIGHT);  // zeroed by the key-down handler
    f.grid.SendKey(VK_LEFT);   // the fixed column cannot be entered
    // No "select" entry appears: at the last row and beside the fixed column there is no cell to
    // go to, so OnSelectCell is not asked. The codes 40, 39 and 37 are Down, Right and Left.
    EXPECT_EQ(f.log, (std::vector<std::string>{"down 40", "down 39", "down 37"}));
    EXPECT_EQ(f.grid.Row(), 2);
    EXPECT_EQ(f.grid.Col(), 1);
    EXPECT_EQ(f.log.size(), 3u);
    EXPECT_THROW(f.grid.SetRow(3), EInvalidGridOperation);
    EXPECT_THROW(f.grid.SetCol(0), EInvalidGridOperation);
    // Reading outside the grid gives an empty string, while writing there raises an error.
    EXPECT_EQ(f.grid.Cells(7, 7), "");
    EXPECT_THROW(f.grid.SetCells(2, 0, "x"), EInvalidGridOperation);

    // Shrinking keeps the cells that stay and pulls the current row in.
    f.grid.SetCells(0, 1, "1.(4)");
    f.grid.SetRowCount(2);
    EXPECT_EQ(f.grid.Row(), 1);
    EXPECT_EQ(f.grid.Cells(0, 1), "1.(4)");
    // Two fixed rows out of two would leave no row to stand on.
    EXPECT_THROW(f.grid.SetFixedRows(2), EInvalidGridOperation);
}

TEST(Controls, EnterAndEscAnswerTheDialogButtons) {
    uitest::HookScope hooks;
    EntryForm f;
    f.grid.SetFocus();
    f.SendKeyToActive(VK_RETURN);
    f.SendKeyToActive(VK_ESCAPE);
    // No "down 13" or "down 27" is logged: the form gives Enter and Esc to its buttons before the
    // focused grid sees them.
    EXPECT_EQ(f.log, (std::vector<std::string>{"grid enter", "ok", "cancel"}));

    // Without a default button the grid sees Enter itself.
    f.ok.SetDefault(false);
    f.log.clear();
    f.grid.SendKey(VK_RETURN);
    EXPECT_EQ(f.log, (std::vector<std::string>{"down 13", "press 13"}));
}

TEST(Controls, FocusMovesWithEnterAndExitEvents) {
    uitest::HookScope hooks;
    EntryForm f;
    f.grid.SetFocus();
    f.list.SetFocus();
    f.list.SetFocus();  // no change, no events
    // The old control's exit comes before the new one's enter. The panel and the form around them
    // add no events to the log.
    EXPECT_EQ(f.log, (std::vector<std::string>{"grid enter", "grid exit", "list enter"}));
    EXPECT_TRUE(f.list.Focused());
    EXPECT_FALSE(f.grid.Focused());
    EXPECT_EQ(f.ActiveControl(), &f.list);
}

TEST(Controls, RadioGroupClicksOnEveryChange) {
    uitest::HookScope hooks;
    EntryForm f;
    std::vector<std::string> answers;
    for (int i = 1; i <= 12; ++i) answers.push_back("respuesta " + std::to_string(i));
    // Integer division gives 12 / 10 + 1 = 2 columns, so twelve answers fill six rows.
    f.radio.SetColumns(12 / 10 + 1);
    f.radio.SetItems(answers);
    EXPECT_EQ(f.radio.ItemIndex(), -1);
    // Filled column by column: six rows in each of two columns.
    EXPECT_EQ(f.radio.ItemColumn(5), 0);
    // Item 6 is the first of the second column, as 6 / 6 = 1; item 11 is in its last row, as 11 %
    // 6 = 5.
    EXPECT_EQ(f.radio.ItemColumn(6), 1);
    EXPECT_EQ(f.radio.ItemRow(11), 5);

    // Unlike the list box, a radio group raises OnClick for a choice made from code too, so a
    // handler that sets the index can call itself.
    f.radio.SetItemIndex(10);
    f.radio.SetItemIndex(10);  // unchanged: no click
    f.radio.ClickItem(3);
    f.radio.SetItemIndex(-1);  // cleared: no click
    EXPECT_EQ(f.radio.ItemIndex(), -1);
    // With nothing chosen, Down goes to the first item, which gives the final "radio 0".
    f.radio.SendKey(VK_DOWN);
    EXPECT_EQ(f.log, (std::vector<std::string>{"radio 10", "radio 3", "radio 0"}));

    f.radio.SetItems({"a", "b"});
    // New items clear the choice, even though index 0 would still exist.
    EXPECT_EQ(f.radio.ItemIndex(), -1);
}

TEST(Controls, AlignedControlsShareTheClientArea) {
    uitest::HookScope hooks;
    EntryForm f;
    EXPECT_EQ(f.ClientWidth(), 400);
    EXPECT_EQ(f.ClientHeight(), 300);
    // The status bar takes the bottom edge without being told to, and the client-aligned panel
    // gets what remains above it.
    EXPECT_EQ(f.status.Top(), 300 - f.status.Height());
    EXPECT_EQ(f.status.Width(), 400);
    EXPECT_EQ(f.panel.Top(), 0);
    EXPECT_EQ(f.panel.Height(), 300 - f.status.Height());

    f.status.SetVisible(false);
    // Hiding an aligned control gives its strip to the panel at once; no separate layout call is
    // needed.
    EXPECT_EQ(f.panel.Height(), 300);
    f.SetClientWidth(500);
    EXPECT_EQ(f.panel.Width(), 500);

    f.status.SetSimpleText("Sin archivo de datos");
    EXPECT_EQ(f.status.ShownText(), "Sin archivo de datos");

    // A menu bar takes its strip above the client area.
    TMainMenu menu;
    menu.Items().Add("&Terminar");
    f.SetMenu(&menu);
    EXPECT_LT(f.ClientHeight(), 300);
    EXPECT_EQ(f.panel.Height(), f.ClientHeight());
    // The menu was declared after the form and is destroyed before it, so it is detached first;
    // the form would otherwise hold a pointer to a dead menu.
    f.SetMenu(nullptr);
}

TEST(Controls, ModalFormsAreAnsweredThroughTheHook) {
    uitest::HookScope hooks;
    EntryForm f;
    int closes = 0;
    f.OnClose = [&](TComponent*, TCloseAction&) { ++closes; };

    // Without an answer the dialog counts as cancelled.
    EXPECT_EQ(f.ShowModal(), TModalResult::mrCancel);

    // The callback runs while the form is up as a modal one. It returns the form's own
    // ModalResult, so the test checks what the button's click set and not a value of its own.
    hooks.ui.onModal = [](TForm& form) {
        EXPECT_TRUE(form.Visible());
        EXPECT_TRUE(form.Modal());
        form.FindChildAs<TButton>("OKBtn")->Click();
        return form.ModalResult();
    };
    EXPECT_EQ(f.ShowModal(), TModalResult::mrOk);
    EXPECT_FALSE(f.Visible());
    EXPECT_FALSE(f.Modal());
    // Both ShowModal calls raised OnClose once, the cancelled one included.
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(hooks.ui.modalCaptions, (std::vector<std::string>{"Entrada", "Entrada"}));

    // Esc inside the dialog answers Cancel.
    hooks.ui.onModal = [](TForm& form) {
        // The key goes to the form, which clicks its Cancel button; that button's modal result
        // becomes the answer.
        form.SendKeyToActive(VK_ESCAPE);
        return form.ModalResult();
    };
    EXPECT_EQ(f.ShowModal(), TModalResult::mrCancel);
}

TEST(Controls, CloseAsksTheFormFirst) {
    uitest::HookScope hooks;
    EntryForm f;
    f.Show();
    EXPECT_TRUE(f.Visible());
    bool allow = false;
    // The handler reads allow by reference, so changing the variable later changes the answer
    // without a new handler.
    f.OnCloseQuery = [&](TComponent*, bool& can) { can = allow; };
    f.Close();
    EXPECT_TRUE(f.Visible());
    allow = true;
    // A second way to stay open: the query agrees, but OnClose changes the action to caNone.
    // Without a handler, Close hides the form.
    f.OnClose = [](TComponent*, TCloseAction& a) { a = TCloseAction::caNone; };
    f.Close();
    EXPECT_TRUE(f.Visible());
    f.OnClose = nullptr;
    f.Close();
    EXPECT_FALSE(f.Visible());
}

TEST(Controls, MenuItemsClickByProgram) {
    uitest::HookScope hooks;
    TMainMenu menu;
    std::vector<std::string> log;
    TMenuItem& ayuda = menu.Items().Add("A&yuda");
    ayuda.Add("Manual de uso", [&](TComponent*) { log.push_back("manual"); });
    // The reference is used after another item has been added to the menu, so items have to stay
    // at their address.
    TMenuItem& zek = ayuda.Add("Manejo ZEK", [&](TComponent*) { log.push_back("zek"); });
    menu.Items().Add("&Terminar", [&](TComponent*) { log.push_back("fin"); });

    // Find matches the text without the hotkey mark: "A&yuda" is found as "Ayuda".
    ASSERT_NE(menu.Items().Find("Ayuda"), nullptr);
    menu.Items().Find("Ayuda")->Find("Manual de uso")->Click();
    zek.SetEnabled(false);
    zek.Click();  // disabled: nothing
    menu.Items().Find("Terminar")->Click();
    EXPECT_EQ(log, (std::vector<std::string>{"manual", "fin"}));
    EXPECT_EQ(menu.Items().Count(), 2);
    // A doubled ampersand stands for a real one and is kept once; a single one marks the hotkey
    // and goes.
    EXPECT_EQ(StripHotkey("A&&B &Cd"), "A&B Cd");

    TPopupMenu popup;
    popup.Items().Add("Copiar Imagen", [&](TComponent*) { log.push_back("copiar"); });
    EntryForm f;
    f.panel.SetPopupMenu(&popup);
    EXPECT_EQ(f.panel.PopupMenu(), &popup);
    popup.OnPopup = [&](TComponent*) { log.push_back("popup"); };
    // OnPopup is raised first, where a program would adapt its items; then the hook records the
    // menu instead of showing it. The item is clicked by code below.
    popup.PopupFor(&f.panel, 10, 10);  // through the hook: nothing waits
    EXPECT_EQ(popup.PopupComponent(), &f.panel);
    popup.Items().Items(0).Click();
    EXPECT_EQ(log, (std::vector<std::string>{"manual", "fin", "popup", "copiar"}));
}

TEST(Controls, TextControlsKeepTheirTexts) {
    uitest::HookScope hooks;
    TForm f;
    TMemo memo(&f);
    TStringList lines{"Pregunta 1", ">Sí", ">No"};
    memo.SetLines(lines);
    // The memo's text has no line end after the last line, unlike TStringList::Text(), so the two
    // cannot be compared directly.
    EXPECT_EQ(memo.Text(), "Pregunta 1\r\n>Sí\r\n>No");
    EXPECT_EQ(memo.Lines(), lines);
    memo.Append("Otra");
    EXPECT_EQ(memo.Lines().Count(), 4);

    TEdit edit(&f);
    int changes = 0;
    edit.OnChange = [&](TComponent*) { ++changes; };
    edit.SetMaxLength(3);
    edit.SendChar('a');
    edit.SendChar('b');
    edit.SendChar('c');
    edit.SendChar('d');  // over the limit
    edit.SendKey(VK_BACK);
    EXPECT_EQ(edit.Text(), "ab");
    // Three letters and the Backspace changed the text; the refused 'd' did not, so there are four
    // changes and not five.
    EXPECT_EQ(changes, 4);

    TLabel label(&f);
    label.SetCaption("0 Cuestionarios seleccionados");
    EXPECT_EQ(label.Caption(), "0 Cuestionarios seleccionados");
    const int smallWidth = label.Width();
    EXPECT_GT(smallWidth, 0);  // sized to its caption

    // A form's font reaches the controls that have none of their own.
    TLabel title(&f);
    title.Font().SetSize(12);
    title.Font().Style = fsBold;
    // The font's fields are changed in place, so FontChanged has to be called for the control to
    // take note. It also marks the title as having a font of its own, which the form's font later
    // leaves alone.
    title.FontChanged();
    f.Font().Name = "Courier New";
    f.Font().SetSize(10);
    f.FontChanged();
    EXPECT_EQ(label.Font().Size(), 10);
    EXPECT_EQ(label.Font().Name, "Courier New");
    // Even an inherited font change makes the label measure its caption again.
    EXPECT_GT(label.Width(), smallWidth);  // sized again
    EXPECT_EQ(title.Font().Size(), 12);
    EXPECT_TRUE(title.Font().Style.Contains(fsBold));

    TButton button(&f);
    int clicks = 0;
    button.OnClick = [&](TComponent*) { ++clicks; };
    button.SendKey(VK_SPACE);
    button.SetEnabled(false);
    EXPECT_FALSE(button.CanFocus());
    // The one click came from Space, before the button was disabled.
    EXPECT_EQ(clicks, 1);
}

TEST(Controls, ChildrenMayOutliveTheirParents) {
    uitest::HookScope hooks;
    auto form = std::make_unique<TForm>();
    auto panel = std::make_unique<TPanel>(form.get());
    auto button = std::make_unique<TButton>(panel.get());
    auto grid = std::make_unique<TStringGrid>(panel.get());
    grid->SetFocus();
    panel.reset();  // takes the widgets of the button and the grid with it
    // The button object lives on without a parent and without a widget. Its width reads 0, but
    // calls on it must still work.
    EXPECT_EQ(button->Parent(), nullptr);
    EXPECT_EQ(button->Width(), 0);
    button->SetCaption("sigue");
    // The cells are kept in the grid object and not in the widget, so they can still be written
    // and read after the widget has gone.
    grid->SetCells(1, 1, "2");
    EXPECT_EQ(grid->Cells(1, 1), "2");
    grid.reset();
    // The grid had the focus; the form must not go on pointing at it once it is destroyed.
    EXPECT_EQ(form->ActiveControl(), nullptr);
    form.reset();
    button.reset();
}

TEST(Controls, ImagePaintsItsPictureAndOffersACanvas) {
    uitest::HookScope hooks;
    TForm f;
    TImage image(&f);
    image.SetBounds(0, 0, 756, 494);
    // Asking an empty image for its canvas creates a bitmap of the control's size, which is why
    // the picture measures 756 by 494 below. Set the bounds first.
    TCanvas& c = image.Canvas();
    c.Brush().Color = clRed;
    c.FillRect(TRect(0, 0, 10, 10));
    ASSERT_NE(dynamic_cast<TBitmap*>(image.Picture().Graphic()), nullptr);
    EXPECT_EQ(image.Picture().Width(), 756);
    EXPECT_EQ(image.Picture().Height(), 494);

    // A small picture, stretched and centred, keeping its shape.
    image.Picture().SetGraphic(std::make_unique<TBitmap>(100, 50));
    image.SetBounds(0, 0, 352, 352);
    image.SetStretch(true);
    image.SetProportional(true);
    image.SetCenter(true);
    // The picture is 100 by 50. Width allows a factor of 3.52 and height 7.04; the smaller one
    // wins and gives 352 by 176. Centred, the top is (352 - 176) / 2 = 88 and the bottom 264.
    EXPECT_EQ(image.DestRect(), TRect(0, 88, 352, 264));
    image.SetProportional(false);
    EXPECT_EQ(image.DestRect(), TRect(0, 0, 352, 352));
    image.SetStretch(false);
    // At its natural size the picture is just centred: (352 - 100) / 2 = 126 from the left and
    // (352 - 50) / 2 = 151 from the top.
    EXPECT_EQ(image.DestRect(), TRect(126, 151, 226, 201));

    // What the control shows, drawn on a bitmap.
    TBitmap shot(352, 352);
    image.Paint(shot.Canvas());
    // The first point lies outside the picture and shows the background; the second lies inside
    // it, on a new bitmap that starts out white.
    EXPECT_EQ(shot.Canvas().Pixels(0, 0), clWhite);
    EXPECT_EQ(shot.Canvas().Pixels(130, 160), clWhite);
}

TEST(Controls, CustomControlPaintsAndGetsPostedMessages) {
    uitest::HookScope hooks;
    TForm f;
    // Held by pointer so that the test can destroy the control while a message to it is still
    // waiting.
    auto view = std::make_unique<TCustomControl>(&f);
    view->SetBounds(0, 0, 50, 40);
    view->SetColor(clWhite);
    view->OnPaint = [](TComponent*, TCanvas& c) {
        c.Brush().Color = clBlue;
        c.FillRect(TRect(10, 10, 20, 20));
    };
    TBitmap shot(50, 40);
    // PaintTo fills the control's colour first and then calls OnPaint, so the white around the
    // blue square needs no code in the handler.
    view->PaintTo(shot.Canvas());
    EXPECT_EQ(shot.Canvas().Pixels(15, 15), clBlue);
    EXPECT_EQ(shot.Canvas().Pixels(5, 5), clWhite);

    std::vector<uint32_t> got;
    // Message and first parameter are added into one number, so 0x400 with 1 is recorded as 0x401.
    view->OnMessage = [&](TComponent*, uint32_t msg, intptr_t w, intptr_t) { got.push_back(msg + static_cast<uint32_t>(w)); };
    view->PostMessage(0x400, 1, 0);
    EXPECT_TRUE(got.empty());  // posted, not sent
    Application().ProcessMessages();
    EXPECT_EQ(got, (std::vector<uint32_t>{0x401}));

    view->PostMessage(0x400, 2, 0);
    view.reset();  // gone before the loop runs: the message is dropped
    Application().ProcessMessages();
    EXPECT_EQ(got.size(), 1u);

    std::vector<std::string> keys;
    TCustomControl pad(&f);
    // The shift state is logged as a number: Shift is 1 and Ctrl is 4.
    pad.OnKeyDown = [&](TComponent*, uint16_t& k, TShiftState s) { keys.push_back("down " + std::to_string(k) + "/" + std::to_string(s)); };
    pad.OnKeyPress = [&](TComponent*, char& k) { keys.push_back(std::string("press ") + k); };
    pad.SendKey('A', ssShift);
    pad.SendKey(VK_LEFT, ssCtrl);
    // The letter gives a key-down and a key-press; the arrow has no character and gives a key-down
    // alone.
    EXPECT_EQ(keys, (std::vector<std::string>{"down 65/1", "press A", "down 37/4"}));
}

namespace {

// The log belongs to the test and has to outlive the window, because the destructor still writes
// to it.
class MainWindow : public TForm {
public:
    explicit MainWindow(std::vector<std::string>& log) : log_(log) {
        // This is set in the constructor and yet called, so CreateForm raises OnCreate after the
        // object has been built.
        OnCreate = [this](TComponent*) { log_.push_back("create"); };
        OnShow = [this](TComponent*) { log_.push_back("show"); };
    }
    ~MainWindow() override { log_.push_back("destroyed"); }

private:
    std::vector<std::string>& log_;
};

}  // namespace

TEST(Application, RunEndsWhenTheMainFormClosesAndFreesTheForms) {
    uitest::HookScope hooks;
    TApplication& app = Application();
    std::vector<std::string> log;
    // The first form created becomes the main form. The application owns it and frees it when Run
    // ends, so this pointer must not be used after that.
    MainWindow* main = app.CreateForm<MainWindow>(log);
    EXPECT_EQ(app.MainForm(), main);
    TTimer timer;
    timer.SetInterval(1);
    timer.OnTimer = [&](TComponent*) {
        // The timer is switched off first so that it fires once. It acts from within Run's message
        // loop, which is what lets the test close the window while Run is waiting.
        timer.SetEnabled(false);
        log.push_back("close");
        main->Close();
    };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"create", "show", "close", "destroyed"}));
    EXPECT_EQ(app.MainForm(), nullptr);
    EXPECT_TRUE(app.Forms().empty());
    // Run clears the end mark again, so the shared application object is ready for the tests that
    // follow.
    EXPECT_FALSE(app.Terminated());
}

TEST(Controls, SnapshotShowsTheFormAsDrawn) {
    uitest::HookScope hooks;
    EntryForm f;
    f.list.Add("Hombre");
    f.list.Add("Mujer");
    f.grid.SetCells(0, 0, "1.(4)");
    f.grid.SetCells(1, 0, "3");
    f.grid.SetBounds(150, 10, 110, 80);
    f.list.SetBounds(10, 10, 120, 80);
    f.radio.SetBounds(10, 100, 300, 120);
    f.radio.SetCaption("Opciones");
    f.radio.SetColumns(2);
    f.radio.SetItems({"Siempre", "A veces", "Nunca"});
    f.radio.SetItemIndex(1);
    f.status.SetSimpleText("Sin archivo de datos");
    // The form was not shown; Snapshot draws it all the same, at its client size of 400 by 300.
    const TBitmap shot = f.Snapshot();
    EXPECT_EQ(shot.Width(), 400);
    EXPECT_EQ(shot.Height(), 300);
    // Something other than the background was drawn inside the list box.
    bool drawn = false;
    TBitmap copy = shot;
    // The list box covers 10 to 130 across and 10 to 90 down; starting and stopping two pixels
    // inside keeps its border from counting as drawn. The point (126, 86) in the empty lower right
    // corner gives the background to compare with.
    for (int y = 12; y < 88 && !drawn; ++y)
        for (int x = 12; x < 128 && !drawn; ++x) drawn = ColorToRGB(copy.Canvas().Pixels(x, y)) != ColorToRGB(copy.Canvas().Pixels(126, 86));
    EXPECT_TRUE(drawn);
}

TEST(Application, ToolkitModalLoopEndsWithTheButtonsResult) {
    // The interactive hooks, as a program has them; a timer plays the user.
    Application().RequireToolkit();
    // The former hooks are kept and cleared before the interactive ones go in, and are put back at
    // the end so that later tests are not affected.
    TUserHook* previousUser = SetUserHook(nullptr);
    TUiHook* previousUi = SetUiHook(nullptr);
    InstallInteractiveHooks();
    {
        // The block makes sure the form and the timer are gone before the hooks are changed back.
        EntryForm f;
        TTimer timer;
        timer.SetInterval(5);
        std::vector<std::string> shown;
        // ShowModal does not return until the form is answered, so the click has to come from a
        // timer running inside its loop.
        timer.OnTimer = [&](TComponent*) {
            timer.SetEnabled(false);
            shown.push_back(f.Showing() && f.Modal() ? "modal" : "not shown");
            f.ok.Click();
        };
        EXPECT_EQ(f.ShowModal(), TModalResult::mrOk);
        EXPECT_EQ(shown, (std::vector<std::string>{"modal"}));
        EXPECT_FALSE(f.Showing());

        // The close box (here: Close) cancels.
        timer.OnTimer = [&](TComponent*) {
            timer.SetEnabled(false);
            f.Close();
        };
        // The first handler switched the timer off, so it has to be started again for the second
        // round.
        timer.SetEnabled(true);
        // Close sets no button result, and the dialog answers mrCancel; the mrOk of the first
        // round must not carry over.
        EXPECT_EQ(f.ShowModal(), TModalResult::mrCancel);
    }
    SetUserHook(previousUser);
    SetUiHook(previousUi);
}
