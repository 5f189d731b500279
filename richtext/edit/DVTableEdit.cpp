// The cell editors: the in-place editor over one cell, the table's side of
// opening, placing and closing it, the hand-over of its steps to the editor
// around it, and the temporary editor behind the recorded operations on
// cells (style changes of selected cells and the replays of cells' steps).
#include "richtext/edit/DVTableEdit.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

namespace richtext {

namespace {

constexpr uint8_t kCellStepKind = 13;
constexpr int kMaxEditorSide = 10000;
// lParam of a cell command posted for a key (an arrow at the cell's edge,
// Tab): keys typed on before it runs wait for it.
constexpr intptr_t kKeyMoveCommand = 1;

[[noreturn]] void UndoFail() { throw EDocViewError(dverr::UndoError); }

// While a cell's own items move between the cell and an editor's document
// (and while that document is emptied of them), the document that takes
// them does not tell the item handlers: they are not new to the document.
class TItemsHandedOver {
public:
    explicit TItemsHandedOver(TCustomDVData& data) : data_(data), was_((data.Flags & dvdfItemsHandedOver) != 0) {
        data_.Flags |= dvdfItemsHandedOver;
    }
    ~TItemsHandedOver() {
        if (!was_) data_.Flags &= static_cast<uint8_t>(~dvdfItemsHandedOver);
    }
    TItemsHandedOver(const TItemsHandedOver&) = delete;
    TItemsHandedOver& operator=(const TItemsHandedOver&) = delete;

private:
    TCustomDVData& data_;
    bool was_;
};

// The cell's items moved into an editor's document, and back whatever
// happens (a cell never keeps a partial content).
class TCellItemsLent {
public:
    TCellItemsLent(TDVTableCellData& cell, TDVEditDVData& data) : cell_(cell), data_(data) {
        cell_.Deselect(nullptr, false);
        TItemsHandedOver quiet(data_);
        data_.Clear();
        data_.TakeItemsFrom(&cell_);
        cell_.ClearDrawLines();
        lent_ = true;
    }
    ~TCellItemsLent() { GiveBack(); }
    TCellItemsLent(const TCellItemsLent&) = delete;
    TCellItemsLent& operator=(const TCellItemsLent&) = delete;

    void GiveBack() noexcept {
        if (!lent_) return;
        lent_ = false;
        try {
            data_.Deselect(nullptr, false);
            data_.ClearDrawLines();
            cell_.Clear();
            {
                TItemsHandedOver quiet(cell_);
                cell_.TakeItemsFrom(&data_);
            }
            if (cell_.ItemListCount() == 0) cell_.AddTextItemRaw("", 0, TDVTag{}, 0);
            cell_.ForgetLayout();
            // Nothing of the editor may point at the items any more.
            data_.Clear();
        } catch (...) {
        }
    }

private:
    TDVTableCellData& cell_;
    TDVEditDVData& data_;
    bool lent_ = false;
};

TCustomDocViewEdit* ControlOf(TDVEditDVData* data) {
    return data != nullptr ? dynamic_cast<TCustomDocViewEdit*>(data->Control()) : nullptr;
}

TDVTableItemInfo* TableOfStep(TDVEditDVData& data, int itemNo) {
    if (itemNo < 0 || itemNo >= data.ItemListCount()) UndoFail();
    auto* table = dynamic_cast<TDVTableItemInfo*>(data.GetItem(itemNo));
    if (table == nullptr) UndoFail();
    return table;
}

TDVTableCellData* CellOfStep(TDVTableItemInfo& table, int row, int col) {
    if (row < 0 || row >= table.RowCount() || col < 0 || col >= table.ColCount()) UndoFail();
    TDVTableCellData* cell = table.GetCell(row, col);
    if (cell == nullptr) UndoFail();
    return cell;
}

// The table's item laid out again in the holding editor.
void ReformatTableIn(TDVEditDVData& data, TDVTableItemInfo& table, int itemNo) {
    table.Changed();
    if (itemNo >= 0 && data.DrawLines.Count() > 0) data.ItemSizeChanged(itemNo);
    else data.Invalidate();
}

// A temporary editor sized for the cell, formatted over its items.
void FormatOver(TDVTableTemporalEditor& temp, const TDVTableCellData& cell) {
    temp.SetBounds(0, 0, std::clamp(cell.Width, 20, kMaxEditorSide), 100);
    temp.Format();
}

// Steps taken over by the document data: the lists nested in their records
// (a nested table's cell steps) go with them, so that nothing of them names
// the editor whose data they were recorded in once it is gone.
void RehomeSteps(TDVUndoList& list, TDVEditDVData* data) {
    list.DVData = data;
    for (int g = 0; g < list.Count(); ++g)
        for (const std::unique_ptr<TDVUndoInfo>& r : list.Items(g)->Records)
            if (auto* nested = dynamic_cast<TDVCompositeUndo*>(r.get()); nested != nullptr && nested->UndoList)
                RehomeSteps(*nested->UndoList, data);
}

}  // namespace

// ---------------------------------------------------------------------------
// The in-place editor's document

TDVTableInplaceDVData::TDVTableInplaceDVData(TCustomDocView* control) : TDVEditorDVData(control) {}

TDVTableInplaceEdit& TDVTableInplaceDVData::Editor() const { return static_cast<TDVTableInplaceEdit&>(*Control()); }

TCustomDVData* TDVTableInplaceDVData::GetEditedCellData() {
    TDVTableCellData* cell = Editor().Cell;
    if (cell != nullptr) return cell;
    return this;
}

TColor TDVTableInplaceDVData::GetColor() {
    const TDVTableInplaceEdit& e = Editor();
    if (e.Cell != nullptr && e.Cell->Color != platform::clNone) return e.Cell->Color;
    if (e.Table != nullptr) {
        const TColor c = e.Table->GetTableColor(true);
        if (c != platform::clNone) return c;
    }
    return TDVEditorDVData::GetColor();
}

void TDVTableInplaceDVData::FormatDocument(bool keepPosition, bool force, bool noScroll, int depth,
                                           platform::TCanvas* canvas, bool onlyTail, bool noCaching, bool flag2) {
    TDVEditorDVData::FormatDocument(keepPosition, force, noScroll, depth, canvas, onlyTail, noCaching, flag2);
    Reformatted = true;
}

void TDVTableInplaceDVData::ShowRectangle(int x, int y, int width, int height) {
    // The editor's own document first: it scrolls only when taller than the cell.
    TDVEditorDVData::ShowRectangle(x, y, width, height);
    TDVTableInplaceEdit& e = Editor();
    TDVEditDVData* around = e.ParentData;
    if (around == nullptr || e.Finished() || e.Destroying() || around->IsControlDestroying() ||
        around->Control() != e.Parent())
        return;
    // The rectangle in the editor's window, which lies at (Left, Top) of the
    // window around; then in the document there, which goes on to the views
    // around it in turn (a nested table's cell lies in another cell's editor).
    const int64_t ax = int64_t{x} - GetHorzScrollOffset() + e.Left() + around->GetHorzScrollOffset();
    const int64_t ay = int64_t{y} - GetVertScrollOffset() + e.Top() + around->GetVertScrollOffset();
    around->ShowRectangle(SatCoord(ax), SatCoord(ay), width, height);
}

TCustomDocViewEdit* TDVTableInplaceDVData::Around() const { return ControlOf(Editor().ParentData); }

TDVEditDVData* TDVTableInplaceDVData::AroundData() const { return Editor().ParentData; }

void TDVTableInplaceDVData::Post(std::unique_ptr<TDVMessageData> message) {
    if (TCustomDocViewEdit* around = Around(); around != nullptr && !around->Destroying())
        around->PostMessage(WM_DVEVENT, std::move(message));
}

bool TDVTableInplaceDVData::HasOnJump() { return AroundData() != nullptr && AroundData()->HasOnJump(); }
bool TDVTableInplaceDVData::HasOnDVDblClick() { return AroundData() != nullptr && AroundData()->HasOnDVDblClick(); }
bool TDVTableInplaceDVData::HasOnDVMouseUp() { return AroundData() != nullptr && AroundData()->HasOnDVMouseUp(); }
bool TDVTableInplaceDVData::HasOnDVMouseDown() {
    return AroundData() != nullptr && AroundData()->HasOnDVMouseDown();
}

void TDVTableInplaceDVData::DoJump(int32_t jumpNo) {
    auto m = std::make_unique<TDVJumpMessageData>();
    m->ID = jumpNo;
    Post(std::move(m));
}

void TDVTableInplaceDVData::DoDVDblClick(const std::string& clickedWord, int styleNo) {
    auto m = std::make_unique<TDVDblClickMessageData>();
    m->ClickedWord = clickedWord;
    m->StyleNo = styleNo;
    Post(std::move(m));
}

void TDVTableInplaceDVData::PostMouse(int kind, int button, int shift, int itemNo, int x, int y) {
    auto m = std::make_unique<TDVMouseUpDownMessageData>(kind);
    m->Button = static_cast<platform::TMouseButton>(button);
    m->Shift = static_cast<platform::TShiftState>(shift);
    m->ItemNo = Editor().Table != nullptr ? Editor().Table->ItemNoInHolder() : itemNo;
    m->X = x + Editor().Left();
    m->Y = y + Editor().Top();
    Post(std::move(m));
}

void TDVTableInplaceDVData::DoDVMouseUp(int button, int shift, int itemNo, int x, int y) {
    PostMouse(2, button, shift, itemNo, x, y);
}

void TDVTableInplaceDVData::DoDVMouseDown(int button, int shift, int itemNo, int x, int y) {
    PostMouse(3, button, shift, itemNo, x, y);
}

void TDVTableInplaceDVData::DoItemAction(TDVItemAction action, TCustomDVItemInfo* item, std::string& text) {
    if ((Flags & dvdfItemsHandedOver) != 0) return;
    // Items made, changed or removed here are the document's: the cell
    // tells the document holding its table, as it does of its own items.
    TDVTableInplaceEdit& e = Editor();
    if (e.Cell != nullptr && !e.Finished()) e.Cell->DoItemAction(action, item, text);
    else TDVEditorDVData::DoItemAction(action, item, text);
}

int TDVTableInplaceDVData::SelectionDragEffects() {
    TDVTableInplaceEdit& e = Editor();
    e.Busy = false;
    int x = 0, y = 0;
    if (!GetPointerPosition(x, y)) x = y = 0;
    const platform::TShiftState held = platform::InputState();
    int keys = 0;
    if (held & platform::ssLeft) keys |= platform::MK_LBUTTON;
    if (held & platform::ssRight) keys |= platform::MK_RBUTTON;
    if (held & platform::ssMiddle) keys |= platform::MK_MBUTTON;
    if (held & platform::ssShift) keys |= platform::MK_SHIFT;
    if (held & platform::ssCtrl) keys |= platform::MK_CONTROL;
    if (held & platform::ssAlt) keys |= platform::MK_ALT;
    e.PostDrag(8, x, y, keys);
    return TDVEditorDVData::SelectionDragEffects();
}

// ---------------------------------------------------------------------------
// The in-place editor

TDVTableInplaceEdit::TDVTableInplaceEdit(TCustomDocViewEdit& holderControl)
    : TDocViewEdit(&holderControl, [](TCustomDocView* v) -> std::unique_ptr<TDocViewDVData> {
          return std::make_unique<TDVTableInplaceDVData>(v);
      }) {
    SetVisible(false);
    // As large as its cell, and drawn as the cell: no frame and no scroll
    // bars (a taller document scrolls by the caret alone).
    SetBorderStyle(TBorderStyle::bsNone);
    SetVScrollVisible(false);
    SetHScrollVisible(false);
    // A click in the cell is the view's click.
    OnClick = [this](platform::TComponent*) {
        if (auto* around = dynamic_cast<TCustomDocViewEdit*>(Parent()); around != nullptr && !around->Destroying())
            around->PostMessage(WM_DVEVENT, std::make_unique<TDVClickMessageData>());
    };
}

TDVTableInplaceEdit::~TDVTableInplaceEdit() {
    // Editing ends before the editor goes (the table or the control holding
    // it saw to that); an editor never registered, or freed with its holder,
    // still sends the items home here.
    if (finished_) return;
    try {
        auto* holder = dynamic_cast<TCustomDocViewEdit*>(Parent());
        const bool holderGoing = holder == nullptr || holder->Destroying();
        FinishEditing(holderGoing, !holderGoing);
    } catch (...) {
    }
}

void TDVTableInplaceEdit::SetParentData(TDVEditDVData* data) {
    ParentData = data;
    TCustomDocViewEdit* root = ControlOf(data);
    if (root == nullptr) return;
    SetStyle(root->Style());
    SetOptions(root->Options());
    SetUndoLimit(root->UndoLimit());
    SetVSmallStep(1);
}

void TDVTableInplaceEdit::SetCell(int row, int col, TDVTableItemInfo* table, int hPadding, int vPadding) {
    Row = row;
    Col = col;
    Table = table;
    Cell = table != nullptr ? table->GetCell(row, col) : nullptr;
    SetLeftMargin(hPadding);
    SetRightMargin(hPadding);
    SetTopMargin(vPadding);
    SetBottomMargin(vPadding);
}

void TDVTableInplaceEdit::TakeCellItems() {
    if (Cell == nullptr) return;
    TDVEditDVData& d = EditData();
    Cell->Deselect(nullptr, false);
    TItemsHandedOver quiet(d);
    d.Clear();
    d.TakeItemsFrom(Cell);
    Cell->ClearDrawLines();
    if (d.ItemListCount() == 0) d.AddTextItemRaw("", 0, TDVTag{}, 0);
}

void TDVTableInplaceEdit::FinishEditing(bool quiet, bool handOver) {
    if (finished_) return;
    // A cell editor open inside this one (a nested table's) ends first:
    // its steps join this editor's before these are handed over.
    if (auto* inner = dynamic_cast<TDVTableInplaceEdit*>(GetChildEditor()); inner != nullptr && inner->Table != nullptr)
        inner->Table->CloseInplaceEditor(quiet, handOver);
    finished_ = true;
    TDVTableItemInfo* table = Table;
    TDVTableCellData* cell = Cell;
    if (table == nullptr || cell == nullptr) return;
    bool home = false;
    auto goHome = [&]() noexcept {
        if (home) return;
        home = true;
        try {
            TDVEditDVData& d = EditData();
            d.Deselect(nullptr, false);
            d.ClearDrawLines();
            cell->Clear();
            {
                // The items are the cell's own coming back, not new ones: the
                // document's handlers are not told (one raising would lose them).
                TItemsHandedOver back(*cell);
                cell->TakeItemsFrom(&d);
            }
            if (cell->ItemListCount() == 0) cell->AddTextItemRaw("", 0, TDVTag{}, 0);
            cell->ForgetLayout();
            // Nothing of the editor may point at the items any more.
            d.Clear();
        } catch (...) {
        }
        table->InplaceEditorGone(this);
    };
    try {
        if (handOver) table->HandOverEditorUndo();
    } catch (...) {
        goHome();
        throw;
    }
    goHome();
    if (!quiet && ParentData != nullptr) ReformatTableIn(*ParentData, *table, table->ItemNoInHolder());
    if (table->OnCellEndEdit) table->OnCellEndEdit(table, Row, Col, false);
}

bool TDVTableInplaceEdit::CanChange() {
    TCustomDocViewEdit* root = TopLevelEditor();
    if (root != this) {
        // The editor around has the say on its cells' changes too.
        bool can = !root->ReadOnly();
        if (can && root->OnChanging) root->OnChanging(root, can);
        if (!can) {
            EditData().Beep();
            return false;
        }
    }
    return TDocViewEdit::CanChange();
}

void TDVTableInplaceEdit::DoChange(bool clearRedo) {
    TDocViewEdit::DoChange(clearRedo);
    // An edit here comes after whatever the editors around undid (an undo
    // there reopens this cell, and keys still queued land in it): their
    // steps to redo can no longer be redone.
    if (clearRedo) {
        for (auto* around = dynamic_cast<TCustomDocViewEdit*>(Parent()); around != nullptr && !around->Destroying();) {
            around->EditData().RedoList().Clear();
            auto* cell = dynamic_cast<TDVTableInplaceEdit*>(around);
            around = cell != nullptr ? dynamic_cast<TCustomDocViewEdit*>(cell->Parent()) : nullptr;
        }
    }
    if (OnChangeHook && !finished_) OnChangeHook();
}

bool TDVTableInplaceEdit::WantsDialogKey(uint16_t key) const {
    return key == platform::VK_TAB || TDocViewEdit::WantsDialogKey(key);
}

namespace {

// The text of a key held back behind a move to another cell.
struct TKeyText : platform::TMessagePayload {
    std::u16string Text;
};

}  // namespace

void TDVTableInplaceEdit::KeyDown(uint16_t& key, platform::TShiftState shift) {
    if (movePending_) {
        // Keys come faster than the cells change (an arrow held down, or
        // typed on at once): they wait for the move to the next cell and
        // go on from there.
        PostMessage(WM_DVCELLKEY, key, static_cast<intptr_t>(shift));
        key = 0;
        return;
    }
    if (key == platform::VK_TAB && (shift & platform::ssCtrl) == 0) {
        PostKeyMove((shift & platform::ssShift) != 0 ? 7 : 6);
        key = 0;
        return;
    }
    ctrlTab_ = key == platform::VK_TAB;
    TDocViewEdit::KeyDown(key, shift);
}

void TDVTableInplaceEdit::KeyPressW(std::u16string& text) {
    if (movePending_) {
        auto held = std::make_unique<TKeyText>();
        held->Text = text;
        PostMessage(WM_DVCELLTEXT, std::move(held));
        return;
    }
    const bool ctrlTab = ctrlTab_;
    ctrlTab_ = false;
    if (text == u"\t" && !ctrlTab) return;
    TDocViewEdit::KeyPressW(text);
}

void TDVTableInplaceEdit::DoCaretGetOut(TDVGetOutDirection direction) {
    TDocViewEdit::DoCaretGetOut(direction);
    if (direction <= TDVGetOutDirection::dvdDown) PostKeyMove(static_cast<int>(direction));
}

void TDVTableInplaceEdit::PostKeyMove(int code) {
    if (finished_ || movePending_) return;
    // The command runs after the key's handling: it closes this editor.
    movePending_ = true;
    moveCode_ = code;
    PostMessage(WM_DVCELLCOMMAND, code, kKeyMoveCommand);
}

void TDVTableInplaceEdit::RunPendingMove() {
    if (!movePending_) return;
    movePending_ = false;
    // While the mouse holds the editor (a button down in it) it cannot
    // close: the caret stays in the cell.
    if (Busy) return;
    CellCommand(moveCode_);
}

TCustomDocViewEdit* TDVTableInplaceEdit::ForwardTarget() {
    if (Destroying()) return nullptr;
    TCustomDocViewEdit* target = this;
    if (finished_) {
        // The caret is in another cell's editor now, or in the editor
        // holding the table (or further out, when that one's cell was left
        // too).
        auto* holder = dynamic_cast<TCustomDocViewEdit*>(Parent());
        for (auto* cell = dynamic_cast<TDVTableInplaceEdit*>(holder); cell != nullptr && cell->finished_;
             cell = dynamic_cast<TDVTableInplaceEdit*>(holder))
            holder = dynamic_cast<TCustomDocViewEdit*>(cell->Parent());
        if (holder == nullptr || holder->Destroying()) return nullptr;
        target = holder->InplaceEditor();
    }
    if (target == nullptr || target->Destroying() || !target->Visible()) return nullptr;
    return target;
}

void TDVTableInplaceEdit::ForwardKey(uint16_t key, platform::TShiftState shift) {
    using namespace platform;
    refusedText_ = 0;
    TCustomDocViewEdit* target = ForwardTarget();
    if (target == nullptr) return;
    // The key meets what it would meet typed there: Enter and Esc that the
    // editor does not want go to the form's buttons, a Tab it does not want
    // moves the focus on; neither they nor their text reach the editor.
    if (key == VK_RETURN || key == VK_ESCAPE || key == VK_TAB) {
        TForm* form = target->ParentForm();
        const char16_t text = key == VK_TAB ? u'\t' : key == VK_RETURN ? u'\r' : u'\x1b';
        if (key != VK_TAB && !target->WantsDialogKey(key) && form != nullptr && form->DialogKey(key)) {
            refusedText_ = text;
            return;
        }
        if (key == VK_TAB && !target->WantsDialogKey(VK_TAB)) {
            refusedText_ = text;
            uint16_t k = key;
            target->FireKeyDown(k, shift);
            char typed = '\t';
            target->FireKeyPress(typed);
            // A handler that cleared the key or its character keeps the focus.
            if (k != 0 && typed != 0 && (shift & (ssCtrl | ssAlt)) == 0 && form != nullptr &&
                !target->Destroying())
                form->SelectNext(target, (shift & ssShift) == 0);
            return;
        }
    }
    target->DoKeyDown(key, shift);
    // A cell command the key asked for would come after the keys still
    // held back: it runs now (outside the key's handling, as it must).
    if (auto* cell = dynamic_cast<TDVTableInplaceEdit*>(target)) cell->RunPendingMove();
}

void TDVTableInplaceEdit::ForwardText(std::u16string text) {
    // The text of a key the editor did not take goes nowhere either.
    const char16_t refused = refusedText_;
    refusedText_ = 0;
    if (refused != 0 && text.size() == 1 && text[0] == refused) return;
    if (TCustomDocViewEdit* target = ForwardTarget()) target->DoKeyPressW(std::move(text));
}

void TDVTableInplaceEdit::DeliverMessage(platform::TPostedMessage& message) {
    if (message.Msg != WM_DVCELLTEXT) {
        TDocViewEdit::DeliverMessage(message);
        return;
    }
    if (const auto* held = dynamic_cast<const TKeyText*>(message.Payload.get())) ForwardText(held->Text);
}

void TDVTableInplaceEdit::MouseDown(platform::TMouseButton button, platform::TShiftState shift, int x, int y) {
    // A press soon after the click that opened the editor completes a
    // double click begun in the view around.
    const auto opened = ClickTime;
    ClickTime = {};
    if (button == platform::TMouseButton::mbLeft && opened != std::chrono::steady_clock::time_point{} &&
        (shift & platform::ssDouble) == 0 && std::chrono::steady_clock::now() - opened <= platform::DoubleClickInterval()) {
        DblClick();
        return;
    }
    Busy = true;
    try {
        TDocViewEdit::MouseDown(button, shift, x, y);
    } catch (...) {
        Busy = false;
        throw;
    }
}

void TDVTableInplaceEdit::MouseUp(platform::TMouseButton button, platform::TShiftState shift, int x, int y) {
    try {
        TDocViewEdit::MouseUp(button, shift, x, y);
    } catch (...) {
        Busy = false;
        throw;
    }
    Busy = false;
}

void TDVTableInplaceEdit::HandleMessage(uint32_t msg, intptr_t wParam, intptr_t lParam) {
    switch (msg) {
    case WM_DVCELLCOMMAND:
        // A key's command may have run already (see ForwardKey).
        if (lParam == kKeyMoveCommand) RunPendingMove();
        else CellCommand(static_cast<int>(wParam));
        return;
    case WM_DVCELLKEY: ForwardKey(static_cast<uint16_t>(wParam), static_cast<platform::TShiftState>(lParam)); return;
    case WM_DVCELLUNDO:
    case WM_DVCELLREDO: {
        // The editor around takes the step; a read-only one beeps.
        TCustomDocViewEdit* top = TopLevelEditor();
        top->UndoForInner(msg == WM_DVCELLREDO);
        return;
    }
    default: TDocViewEdit::HandleMessage(msg, wParam, lParam);
    }
}

void TDVTableInplaceEdit::CellCommand(int code) {
    TDVTableItemInfo* table = Table;
    if (finished_ || table == nullptr || Destroying()) return;
    TDVEditDVData& d = EditData();
    if (code == 4 || code == 5) {
        if (d.ItemListCount() == 0) return;
        if (code == 4) d.SetCaretAt(0, d.ItemStartOffset(0));
        else d.SetCaretAt(d.ItemListCount() - 1, d.ItemEndOffset(d.ItemListCount() - 1));
        return;
    }
    if (code < 0 || code > 7 || code == 4 || code == 5) return;
    int row = -1, col = -1;
    if (table->FindNeighbourCell(Row, Col, code, row, col) != nullptr) {
        const bool atEnd = code == 0 || code == 1 || code == 7;
        table->EditCell(row, col, atEnd ? -2 : -1, 0, true);
        return;
    }
    if (code > 3) return;
    // Out of the table: the caret before it (left, up) or after it.
    TDVEditDVData* holder = ParentData;
    const int itemNo = table->ItemNoInHolder();
    table->CloseInplaceEditor();
    if (holder == nullptr || itemNo < 0) return;
    holder->SetCaretAt(itemNo, code <= 1 ? 0 : 1);
    if (TCustomDocViewEdit* c = ControlOf(holder); c != nullptr && c->CanFocus()) c->SetFocus();
}

void TDVTableInplaceEdit::OleDragOver(int keyState, int x, int y, int allowedEffects, int& effect) {
    TDocViewEdit::OleDragOver(keyState, x, y, allowedEffects, effect);
    PostDrag(7, x, y, keyState);
}

void TDVTableInplaceEdit::PostDrag(uint8_t kind, int x, int y, int keyState) {
    auto* around = dynamic_cast<TCustomDocViewEdit*>(Parent());
    if (around == nullptr || around->Destroying() || finished_) return;
    auto m = std::make_unique<TDVDNDMessageData>(kind);
    const platform::TPoint p = around->ScreenToClient(ClientToScreen(platform::TPoint(x, y)));
    m->X = p.X;
    m->Y = p.Y;
    m->Obj = this;
    m->KeyState = keyState;
    around->PostMessage(WM_DVEVENT, std::move(m));
}

void TDVTableInplaceEdit::SetVPos(int pos, bool redraw) {
    if (VScrollAllowed) TDocViewEdit::SetVPos(pos, redraw);
}

void TDVTableInplaceEdit::SetHPos(int) {}

void TDVTableInplaceEdit::RefreshChain(bool redraw) {
    if (RefreshAllowed) TDocViewEdit::RefreshChain(redraw);
}

TDVDocParameters* TDVTableInplaceEdit::DocParameters() {
    TCustomDocViewEdit* root = TopLevelEditor();
    return root != this ? root->DocParameters() : TDocViewEdit::DocParameters();
}

TDVRTFReaderProperties* TDVTableInplaceEdit::RTFReadProperties() {
    TCustomDocViewEdit* root = TopLevelEditor();
    return root != this ? root->RTFReadProperties() : TDocViewEdit::RTFReadProperties();
}

// ---------------------------------------------------------------------------
// The temporary editor

TCustomDVData* TDVTableTemporalEditorData::GetOuterEnclosingData() {
    return Root != nullptr ? &Root->EditData() : TDVEditorDVData::GetOuterEnclosingData();
}

TCustomDVData* TDVTableTemporalEditorData::GetOutermostData() {
    return Root != nullptr ? Root->EditData().GetOutermostData() : TDVEditorDVData::GetOutermostData();
}

void TDVTableTemporalEditorData::DoItemAction(TDVItemAction action, TCustomDVItemInfo* item, std::string& text) {
    if ((Flags & dvdfItemsHandedOver) != 0) return;
    if (Root != nullptr && !Root->Destroying()) Root->EditData().DoItemAction(action, item, text);
}

TDVTableTemporalEditor::TDVTableTemporalEditor(TCustomDocViewEdit& root)
    : TCustomDocViewEdit(&root, [](TCustomDocView* v) -> std::unique_ptr<TDocViewDVData> {
          return std::make_unique<TDVTableTemporalEditorData>(v);
      }) {
    static_cast<TDVTableTemporalEditorData&>(EditData()).Root = &root;
    SetVisible(false);
    SetStyle(root.Style());
    // A hidden editor does not follow the keyboard's language.
    SetOptions(root.Options() & ~dvoAutoSwitchLang);
    SetBiDiMode(root.BiDiMode());
    SetUndoLimit(root.UndoLimit() == 0 ? -1 : root.UndoLimit());
}

TDVTableTemporalEditor::TWidenedOptions::TWidenedOptions(TDVTableTemporalEditor& editor)
    : editor_(editor), saved_(editor.Options()) {
    editor_.SetOptions(saved_ | kWidenedOptions);
}

TDVTableTemporalEditor::TWidenedOptions::~TWidenedOptions() { editor_.SetOptions(saved_); }

// ---------------------------------------------------------------------------
// The table's side

int TDVTableItemInfo::EditedRow() const { return inplaceEditor_ != nullptr ? inplaceEditor_->Row : -1; }
int TDVTableItemInfo::EditedCol() const { return inplaceEditor_ != nullptr ? inplaceEditor_->Col : -1; }

TCustomDVData* TDVTableItemInfo::EditedCellContent(const TDVTableCellData* cell) const {
    if (inplaceEditor_ == nullptr || inplaceEditor_->Finished() || inplaceEditor_->Cell != cell) return nullptr;
    return &inplaceEditor_->EditData();
}

void TDVTableItemInfo::InplaceEditorGone(TDVTableInplaceEdit* editor) {
    if (inplaceEditor_ == editor) inplaceEditor_ = nullptr;
    Changed();
}

void TDVTableItemInfo::InplaceEditorClosing(bool viewGoing) {
    TDVTableInplaceEdit* editor = inplaceEditor_;
    if (editor == nullptr || editor->Finished()) return;
    if (editor->Busy && !viewGoing) throw EDVTableInplaceError(dverr::InplaceEditorBusy);
    editor->FinishEditing(viewGoing, !viewGoing);
}

TDVScroller* TDVTableCellData::GetCellEditor() {
    TDVTableItemInfo* table = GetTable();
    TDVTableInplaceEdit* editor = table != nullptr ? table->InplaceEditor() : nullptr;
    return editor != nullptr && !editor->Finished() && editor->Cell == this ? editor : nullptr;
}

TDVTableInplaceEdit* TDVTableItemInfo::EditCell(int row, int col, int caretItemNo, int caretOffs, bool automatic) {
    // Starts by a key or a drop ask no handler.
    return OpenEditor(row, col, caretItemNo, caretOffs, automatic, !automatic);
}

TDVTableInplaceEdit* TDVTableItemInfo::OpenEditor(int row, int col, int caretItemNo, int caretOffs, bool automatic,
                                                  bool askHandler) {
    if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount()) return nullptr;
    TDVTableCellData* cell = rows_->GetItem(row)->GetCell(col);
    if (cell == nullptr || (State & kStateAttached) == 0) return nullptr;
    auto* holder = dynamic_cast<TDVEditDVData*>(HoldingData());
    TCustomDocViewEdit* control = ControlOf(holder);
    if (control == nullptr || control->Destroying()) return nullptr;
    if (inplaceEditor_ == nullptr || inplaceEditor_->Cell != cell) {
        bool allow = true;
        if (askHandler && OnCellEditing) OnCellEditing(this, row, col, automatic, allow);
        if (!allow) return nullptr;
        if (inplaceEditor_ != nullptr) CloseInplaceEditor(true);
        // Cells drawn selected are drawn plain again.
        if ((State & kStateCellsSelected) != 0) holder->Invalidate();
        DeselectCells();
        auto editor = std::make_unique<TDVTableInplaceEdit>(*control);
        editor->SetParentData(holder);
        editor->SetCell(row, col, this, std::clamp(CellHPadding, 0, kDVTableMaxLength),
                        std::clamp(CellVPadding, 0, kDVTableMaxLength));
        editor->TakeCellItems();
        inplaceEditor_ = editor.get();
        editor->OnChangeHook = [this] { InplaceEditorChanged(); };
        if (!automatic) editor->ClickTime = std::chrono::steady_clock::now();
        // The control holding the table owns the editor from now on.
        holder->SetInplaceEditor(cell, this);
        if (control->GetChildEditor() != editor.get()) {
            inplaceEditor_ = nullptr;
            return nullptr;
        }
        editor.release();
        try {
            PlaceInplaceEditor();
        } catch (...) {
            DropInplaceEditor();
            throw;
        }
    }
    TDVTableInplaceEdit* editor = inplaceEditor_;
    TDVEditDVData& d = editor->EditData();
    const int n = d.ItemListCount();
    if (n > 0) {
        if (caretItemNo == -2 || caretItemNo >= n) d.SetCaretAt(n - 1, d.ItemEndOffset(n - 1));
        else if (caretItemNo < 0) d.SetCaretAt(0, d.ItemStartOffset(0));
        else d.SetCaretAt(caretItemNo, caretOffs);
    }
    FocusedRow = row;
    FocusedCol = col;
    editor->Show();
    if (editor->CanFocus()) editor->SetFocus();
    // The cell's height is now its editor's document's.
    InplaceEditorChanged();
    return editor;
}

void TDVTableItemInfo::CloseInplaceEditor(bool quiet, bool handOver) {
    TDVTableInplaceEdit* editor = inplaceEditor_;
    if (editor == nullptr) return;
    if (editor->Busy) throw EDVTableInplaceError(dverr::InplaceEditorBusy);
    const bool hadFocus = editor->HasFocusInChain();
    // Detached now, freed once the messages before the release are handled:
    // the handler running may be the editor's own.
    auto release = [&] {
        auto* holder = dynamic_cast<TDVScroller*>(editor->Parent());
        if (holder == nullptr || holder->GetChildEditor() != editor) return;
        holder->ReleaseChildEditorLater();
        if (hadFocus && holder->CanFocus()) holder->SetFocus();
    };
    try {
        editor->FinishEditing(quiet, handOver);
    } catch (...) {
        // Editing ended all the same (OnCellEndEdit raising comes last): the
        // editor goes, not to take keys for a cell it no longer holds.
        if (editor->Finished()) release();
        throw;
    }
    release();
}

void TDVTableItemInfo::DropInplaceEditor() noexcept {
    TDVTableInplaceEdit* editor = inplaceEditor_;
    if (editor == nullptr) return;
    try {
        editor->Busy = false;
        CloseInplaceEditor(true, false);
    } catch (...) {
    }
    inplaceEditor_ = nullptr;
}

void TDVTableItemInfo::HandOverEditorUndo() {
    TDVTableInplaceEdit* editor = inplaceEditor_;
    if (editor == nullptr || editor->ParentData == nullptr) return;
    TDVEditDVData& holder = *editor->ParentData;
    TDVEditDVData& d = editor->EditData();
    const int itemNo = ItemNoInHolder();
    const uint8_t dest = holder.UndoDest;
    // Steps made in the cell come after any undone in the editor around:
    // those cannot be redone any more.
    if (d.UndoList().Count() > 0) holder.RedoList().Clear();
    for (const bool redo : {false, true}) {
        if ((redo ? d.RedoList().Count() : d.UndoList().Count()) == 0) continue;
        std::unique_ptr<TDVUndoList> list = d.TakeUndoList(redo);
        // The records go with the holding editor now (the cell editor goes first).
        RehomeSteps(*list, &holder);
        if (itemNo < 0) continue;
        if (redo) holder.BeginRedoItem(kCellStepKind, std::string());
        else holder.BeginUndoSequence(kCellStepKind, false);
        TDVUndoList* target = holder.GetUndoList();
        if (target == nullptr) continue;
        auto record = std::make_unique<TDVUndoCellModify>(&holder);
        record->ItemNo = itemNo;
        record->Row = editor->Row;
        record->Col = editor->Col;
        record->IsRedo = redo;
        d.GetCaretPosition(record->CaretItemNo, record->CaretOffs);
        record->UndoList = std::move(list);
        target->AddInfo(std::move(record));
    }
    holder.UndoDest = dest;
}

void TDVTableItemInfo::ContentChanging() { HandOverEditorUndo(); }

void TDVTableItemInfo::PlaceInplaceEditor() {
    TDVTableInplaceEdit* editor = inplaceEditor_;
    if (editor == nullptr || editor->ParentData == nullptr || editor->Cell == nullptr) return;
    TDVEditDVData& holder = *editor->ParentData;
    TCustomDocViewEdit* control = ControlOf(&holder);
    const int itemNo = ItemNoInHolder();
    if (control == nullptr || itemNo < 0) return;
    if (holder.DrawLines.Count() == 0) holder.Format();
    const int k = holder.FindFirstDrawItemOfItem(itemNo);
    if (k < 0) return;
    const TDVDrawLineInfo* di = holder.DrawLines.Items(k);
    const TDVTableCellData& cell = *editor->Cell;
    const int x = SatCoord(int64_t{di->Left} + cell.Left - control->HPos());
    const int y = SatCoord(int64_t{di->Top} + cell.Top - holder.GetVertScrollOffset());
    const int w = std::clamp(cell.Width, 1, kMaxEditorSide), h = std::clamp(cell.Height, 1, kMaxEditorSide);
    bool resized = editor->Width() != w || !static_cast<TDVTableInplaceDVData&>(editor->EditData()).Reformatted;
    editor->SetBounds(x, y, w, h);
    editor->SetTag(y);
    const int hp = std::clamp(CellHPadding, 0, kDVTableMaxLength), vp = std::clamp(CellVPadding, 0, kDVTableMaxLength);
    if (editor->LeftMargin() != hp || editor->TopMargin() != vp) {
        editor->SetCell(editor->Row, editor->Col, this, hp, vp);
        resized = true;
    }
    if (resized) {
        int caretItemNo = -1, caretOffs = 0;
        editor->EditData().GetCaretPosition(caretItemNo, caretOffs);
        editor->Format();
        if (caretItemNo >= 0 && caretItemNo < editor->EditData().ItemListCount())
            editor->EditData().SetCaretAt(caretItemNo, caretOffs);
    }
    editor->VScrollAllowed = editor->EditData().DocumentHeight > h;
}

void TDVTableItemInfo::MoveTo(int x, int y, bool) {
    TDVTableInplaceEdit* editor = inplaceEditor_;
    if (editor == nullptr || editor->Cell == nullptr) return;
    const TDVTableCellData& cell = *editor->Cell;
    const int top = SatCoord(int64_t{y} + cell.Top);
    editor->SetBounds(SatCoord(int64_t{x} + cell.Left), top, editor->Width(), editor->Height());
    editor->SetTag(top);
}

void TDVTableItemInfo::InplaceEditorChanged() {
    TDVTableInplaceEdit* editor = inplaceEditor_;
    if (editor == nullptr || editor->ParentData == nullptr) return;
    // Most keys change neither the column's minimum nor the row's height:
    // the table stays as it is. A row that grew or shrank moves the rows
    // below it in place, and only the holder's lines follow. The editor
    // placed at the new height may format its document again (its scroll
    // bar comes or goes): the table follows that too.
    for (int pass = 0; pass < 3 && inplaceEditor_ == editor; ++pass) {
        const int documentHeight = editor->EditData().DocumentHeight;
        bool heightChanged = false;
        if (RelayoutEditedCell(heightChanged)) {
            const int itemNo = ItemNoInHolder();
            if (heightChanged) {
                if (itemNo >= 0 && editor->ParentData->DrawLines.Count() > 0)
                    editor->ParentData->ItemSizeChanged(itemNo);
                else
                    editor->ParentData->Invalidate();
            }
        } else {
            ReformatTableIn(*editor->ParentData, *this, ItemNoInHolder());
        }
        PlaceInplaceEditor();
        if (inplaceEditor_ != editor || editor->EditData().DocumentHeight == documentHeight) break;
    }
}
bool TDVTableItemInfo::EnterVertically(bool down, int x) {
    if ((Options & dvtoEditing) == 0 || !IsEditable() || RowCount() == 0 || ColCount() == 0) return false;
    int col = 0;
    if (LayoutFitsGrid()) {
        const TDVTableItemFormattingInfo& f = *formatting_;
        const int64_t pad = 2 * int64_t{std::clamp(CellHPadding, 0, kDVTableMaxLength)};
        int64_t bestDistance = INT64_MAX;
        for (int c = 0; c < ColCount(); ++c) {
            const int64_t start = f.ColStarts[c], end = start + f.ColWidths[c] + pad;
            const int64_t dist = x < start ? start - x : (x > end ? x - end : 0);
            if (dist < bestDistance) {
                bestDistance = dist;
                col = c;
            }
        }
    }
    int row = down ? 0 : RowCount() - 1, mainRow = -1, mainCol = -1;
    if (rows_->GetMainCell(row, col, mainRow, mainCol) == nullptr) return false;
    return StartCellEditing(mainRow, mainCol, true, false, down, !down);
}

// ---------------------------------------------------------------------------
// Keyboard focus inside cells

TDVTableCellData* TDVTableItemInfo::SlotCell(int row, int col) const {
    if (rows_ == nullptr || row < 0 || row >= RowCount() || col < 0) return nullptr;
    const TDVTableRow* r = rows_->GetItem(row);
    return col < r->Count() ? r->GetCell(col) : nullptr;
}

void TDVTableItemInfo::ClearInnerFocus() {
    if (TDVTableCellData* cell = SlotCell(FocusedRow, FocusedCol)) {
        cell->ClearFocusInSubItem();
        cell->FocusedItemNo = -1;
    }
    FocusedRow = FocusedCol = -1;
}

bool TDVTableItemInfo::TakeFocus(bool forward) {
    ClearInnerFocus();
    return MoveFocus(forward);
}

bool TDVTableItemInfo::MoveFocus(bool forward) {
    const int rowCount = RowCount(), colCount = ColCount();
    if (rowCount == 0 || colCount == 0) return false;
    int row = FocusedRow, col = FocusedCol, start = -1;
    TDVTableCellData* cell = SlotCell(row, col);
    if (cell != nullptr) {
        start = cell->FocusedItemNo;
    } else {
        // From the first cell going forward, from the last going backward.
        const int64_t slots = int64_t{rowCount} * colCount;
        for (int64_t k = 0; k < slots && cell == nullptr; ++k) {
            const int64_t slot = forward ? k : slots - 1 - k;
            row = static_cast<int>(slot / colCount);
            col = static_cast<int>(slot % colCount);
            cell = SlotCell(row, col);
        }
    }
    while (cell != nullptr) {
        TCustomDVFormattedData* found = nullptr;
        const int itemNo = cell->FindFocusableItem(start, forward, found);
        if (itemNo >= 0) {
            FocusedRow = row;
            FocusedCol = col;
            cell->SetFocusedSubItem(itemNo, found);
            return true;
        }
        cell->ClearFocusInSubItem();
        cell->FocusedItemNo = -1;
        int nextRow = -1, nextCol = -1;
        cell = FindNeighbourCell(row, col, forward ? 6 : 7, nextRow, nextCol);
        row = nextRow;
        col = nextCol;
        start = -1;
    }
    FocusedRow = FocusedCol = -1;
    return false;
}

// ---------------------------------------------------------------------------
// Style operations on selected cells

bool TDVTableItemInfo::ApplyStyleToSelectedCells(int kind, int32_t value) {
    if (kind < 0 || kind > 5 || !CanChangeTable()) return false;
    std::vector<int> rows, cols;
    GetSelectedCells(rows, cols);
    if (rows.empty()) return false;
    if (ControlOf(dynamic_cast<TDVEditDVData*>(HoldingData())) == nullptr) return false;
    bool done = false;
    RunStructuralChange([&] { done = RestyleCells(rows, cols, kind, value, ItemNoInHolder()); });
    return done;
}

bool TDVTableItemInfo::RestyleCells(const std::vector<int>& rows, const std::vector<int>& cols, int kind,
                                    int32_t value, int itemNo) {
    auto* holder = dynamic_cast<TDVEditDVData*>(HoldingData());
    TCustomDocViewEdit* control = ControlOf(holder);
    if (control == nullptr || rows.size() != cols.size()) return false;
    bool done = false;
    TDVTableTemporalEditor temp(*control);
    TDVEditDVData& td = temp.EditData();
    auto record = std::make_unique<TDVUndoMultiCellsModify>(holder);
    record->ItemNo = itemNo;
    // The cells done stay recorded when a handler raises on the way; the
    // record joins the step open in the holding editor.
    auto commit = [&] {
        if (record == nullptr || record->UndoList->Count() == 0 || record->ItemNo < 0) return;
        RehomeSteps(*record->UndoList, holder);
        if (TDVUndoList* list = holder->GetUndoList()) list->AddInfo(std::move(record));
    };
    auto restyle = [&](size_t i) {
        bool allow = true;
        if (OnCellEditing) OnCellEditing(this, rows[i], cols[i], true, allow);
        if (!allow) return;
        TDVTableCellData* cell = rows_->GetItem(rows[i])->GetCell(cols[i]);
        if (cell == nullptr) return;
        TCellItemsLent lent(*cell, td);
        FormatOver(temp, *cell);
        td.SelectAll();
        // The operation runs with the options widened for work on a whole
        // hidden document: no item resizer is built over the selection.
        TDVTableTemporalEditor::TWidenedOptions widened(temp);
        switch (kind) {
        case 0: td.ApplyParaStyle(value); break;
        case 1: td.ApplyTextStyle(value); break;
        case 2: td.ApplyParaStyleConversion(value); break;
        case 3: td.ApplyStyleConversion(value); break;
        case 4: td.ApplyParaStyleTemplate(value); break;
        default: td.ApplyTextStyleTemplate(value, false); break;
        }
        td.UndoList().RemoveEmptyLast();
        if (std::unique_ptr<TDVUndoInfos> group = td.UndoList().TakeLast()) {
            record->UndoList->AddInfos(std::move(group));
            record->Rows.push_back(rows[i]);
            record->Cols.push_back(cols[i]);
        }
        td.UndoList().Clear();
        done = true;
    };
    try {
        for (size_t i = 0; i < rows.size(); ++i) restyle(i);
    } catch (...) {
        commit();
        throw;
    }
    commit();
    return done;
}

bool TDVTableItemInfo::ApplyStyleOperation(TDVDocumentHooks* data, int itemNo, int kind, int32_t value,
                                           bool onlySelected) {
    if (onlySelected) return ApplyStyleToSelectedCells(kind, value);
    // The whole table lies in a larger selection: every main cell takes the
    // operation inside the step the holding editor has open (no step of the
    // table's own). An editor open on a cell holds that cell's items and
    // steps of its own: the table is then left as it is.
    if (kind < 0 || kind > 5 || inplaceEditor_ != nullptr || structureBusy_ > 0) return false;
    if (data == nullptr || static_cast<TDVDocumentHooks*>(HoldingData()) != data) return false;
    std::vector<int> rows, cols;
    for (int r = 0; r < RowCount(); ++r)
        for (int c = 0; c < ColCount(); ++c)
            if (rows_->GetItem(r)->GetCell(c) != nullptr) {
                rows.push_back(r);
                cols.push_back(c);
            }
    if (rows.empty()) return false;
    // A structural call from a handler meanwhile beeps.
    struct TBusy {
        int& n;
        explicit TBusy(int& counter) : n(counter) { ++n; }
        ~TBusy() { --n; }
    } busy(structureBusy_);
    const bool done = RestyleCells(rows, cols, kind, value, itemNo);
    // The holding editor lays the paragraph out again after its conversion.
    if (done) Changed();
    return done;
}

// ---------------------------------------------------------------------------
// Replays in the temporary editor

void TDVUndoCellModify::Undo(TDVEditDVData& data) {
    TDVTableItemInfo* table = TableOfStep(data, ItemNo);
    TDVTableCellData* cell = CellOfStep(*table, Row, Col);
    TCustomDocViewEdit* control = ControlOf(&data);
    if (control == nullptr) UndoFail();
    // An editor open on the table would hand its steps over inside this
    // replay: it closes, its own steps dropped.
    if (table->InplaceEditor() != nullptr) table->CloseInplaceEditor(true, false);
    if (UndoList == nullptr || UndoList->Count() == 0) return;
    TDVTableTemporalEditor temp(*control);
    TDVEditDVData& td = temp.EditData();
    {
        TCellItemsLent lent(*cell, td);
        FormatOver(temp, *cell);
        td.ReplayedCellCaret = {};
        while (UndoList->Count() > 0) {
            if (IsRedo) UndoList->Redo(td);
            else UndoList->Undo(td);
        }
        // The caret goes where the replay left it in the cell, or further
        // down, in a nested table's cell whose steps it replayed.
        TDVEditDVData::TCellCaret at;
        at.Path.push_back({ItemNo, Row, Col});
        if (!td.ReplayedCellCaret.Path.empty()) {
            at.Path.insert(at.Path.end(), td.ReplayedCellCaret.Path.begin(), td.ReplayedCellCaret.Path.end());
            at.CaretItemNo = td.ReplayedCellCaret.CaretItemNo;
            at.CaretOffs = td.ReplayedCellCaret.CaretOffs;
        } else {
            td.GetCaretPosition(at.CaretItemNo, at.CaretOffs);
        }
        data.ReplayedCellCaret = std::move(at);
        std::unique_ptr<TDVUndoList> reverse = td.TakeUndoList(!IsRedo);
        RehomeSteps(*reverse, &data);
        if (TDVUndoList* list = data.GetUndoList(); list != nullptr && reverse->Count() > 0) {
            auto record = std::make_unique<TDVUndoCellModify>(&data);
            record->ItemNo = ItemNo;
            record->Row = Row;
            record->Col = Col;
            record->IsRedo = !IsRedo;
            td.GetCaretPosition(record->CaretItemNo, record->CaretOffs);
            record->UndoList = std::move(reverse);
            list->AddInfo(std::move(record));
        }
    }
    ReformatTableIn(data, *table, ItemNo);
}

void TDVUndoMultiCellsModify::Undo(TDVEditDVData& data) {
    TDVTableItemInfo* table = TableOfStep(data, ItemNo);
    if (UndoList == nullptr || Rows.size() != Cols.size() || static_cast<size_t>(UndoList->Count()) != Rows.size())
        UndoFail();
    for (size_t i = 0; i < Rows.size(); ++i) CellOfStep(*table, Rows[i], Cols[i]);
    TCustomDocViewEdit* control = ControlOf(&data);
    if (control == nullptr) UndoFail();
    if (table->InplaceEditor() != nullptr) table->CloseInplaceEditor(true, false);
    TDVTableTemporalEditor temp(*control);
    TDVEditDVData& td = temp.EditData();
    auto reverse = std::make_unique<TDVUndoMultiCellsModify>(&data);
    reverse->ItemNo = ItemNo;
    reverse->IsRedo = !IsRedo;
    for (size_t i = Rows.size(); i-- > 0;) {
        TDVTableCellData* cell = CellOfStep(*table, Rows[i], Cols[i]);
        {
            TCellItemsLent lent(*cell, td);
            FormatOver(temp, *cell);
            const int before = UndoList->Count();
            while (UndoList->Count() == before) {
                if (IsRedo) UndoList->Redo(td);
                else UndoList->Undo(td);
            }
            TDVUndoList& back = IsRedo ? static_cast<TDVUndoList&>(td.UndoList()) : td.RedoList();
            if (std::unique_ptr<TDVUndoInfos> group = back.TakeLast()) {
                reverse->UndoList->AddInfos(std::move(group));
                reverse->Rows.push_back(Rows[i]);
                reverse->Cols.push_back(Cols[i]);
            }
            td.UndoList().Clear();
            td.RedoList().Clear();
        }
    }
    Rows.clear();
    Cols.clear();
    RehomeSteps(*reverse->UndoList, &data);
    if (TDVUndoList* list = data.GetUndoList(); list != nullptr && reverse->UndoList->Count() > 0)
        list->AddInfo(std::move(reverse));
    ReformatTableIn(data, *table, ItemNo);
}

bool EditReplayedCell(TDVEditDVData& data) {
    TDVEditDVData::TCellCaret at = std::move(data.ReplayedCellCaret);
    data.ReplayedCellCaret = {};
    if (at.Path.empty()) return false;
    TDVEditDVData* in = &data;
    for (size_t i = 0; i < at.Path.size(); ++i) {
        const TDVEditDVData::TCellCaretHop& hop = at.Path[i];
        auto* table = hop.ItemNo >= 0 && hop.ItemNo < in->ItemListCount()
                          ? dynamic_cast<TDVTableItemInfo*>(in->GetItem(hop.ItemNo))
                          : nullptr;
        const bool last = i + 1 == at.Path.size();
        TDVTableInplaceEdit* editor =
            table != nullptr ? table->EditCell(hop.Row, hop.Col, last ? at.CaretItemNo : -1, last ? at.CaretOffs : 0, true)
                             : nullptr;
        if (editor == nullptr) {
            // No editor there (the table takes no editing, say): the caret
            // stands before the table that holds the change.
            if (i == 0 && table != nullptr) data.SetCaretAt(hop.ItemNo, 0);
            break;
        }
        in = &editor->EditData();
    }
    return true;
}

}  // namespace richtext
