// The editor control: its data, the change bracket, undo and redo, the
// key map and the caret movements the keys make.
#include "richtext/edit/DVEdit.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/rtl/CodePage.h"
#include "platform/ui/Dialogs.h"
#include "richtext/edit/DVEDVPrivate.h"
#include "richtext/edit/DVTableEdit.h"
#include "richtext/model/DVUni.h"

namespace richtext {

using platform::TShiftState;
using edv::IsListMarker;
using edv::IsTextItem;

namespace {

TDVDataFactory EditorDataFactory(TDVDataFactory given) {
    if (given) return given;
    return [](TCustomDocView* v) -> std::unique_ptr<TDocViewDVData> { return std::make_unique<TDVEditorDVData>(v); };
}

// Undo group mode for the life of the object.
class TGroupMode {
public:
    explicit TGroupMode(TDVEditDVData& d) : d_(d) { d_.SetUndoGroupMode(true); }
    ~TGroupMode() { d_.SetUndoGroupMode(false); }
    TGroupMode(const TGroupMode&) = delete;
    TGroupMode& operator=(const TGroupMode&) = delete;

private:
    TDVEditDVData& d_;
};

// What the undo list holds, to tell whether an operation recorded something.
struct TUndoMark {
    int Count = 0;
    const TDVUndoInfos* Last = nullptr;
    size_t Records = 0;
    static TUndoMark Of(TDVUndoList& list) {
        TUndoMark m;
        m.Count = list.Count();
        m.Last = list.Last();
        m.Records = m.Last != nullptr ? m.Last->Records.size() : 0;
        return m;
    }
    bool operator==(const TUndoMark&) const = default;
};

// --- Item positions the horizontal keys step through ---

// One character forward: inside the item, else into the next item (where
// the end of an item on the same line is the next item's start, the step
// goes on past the next item's first character). False at the end.
bool StepForward(TDVEditDVData& d, int& i, int& o) {
    const int count = d.ItemListCount();
    for (int guard = 0; guard <= count; ++guard) {
        if (o < d.ItemEndOffset(i)) {
            o = IsTextItem(d.GetItem(i)) ? std::min(d.NextCharOffset(i, o), d.ItemEndOffset(i)) : d.ItemEndOffset(i);
            return true;
        }
        if (i + 1 >= count) return false;
        ++i;
        o = d.ItemStartOffset(i);
        if (d.StartsNewLine(i)) return true;
    }
    return false;
}

// One character back; a list marker is passed over (the caret never stands
// on one). False at the start.
bool StepBackward(TDVEditDVData& d, int& i, int& o) {
    const int count = d.ItemListCount();
    for (int guard = 0; guard <= count; ++guard) {
        if (o > d.ItemStartOffset(i) && !IsListMarker(d.GetItem(i))) {
            o = IsTextItem(d.GetItem(i)) ? std::max(d.PrevCharOffset(i, o), d.ItemStartOffset(i))
                                         : d.ItemStartOffset(i);
            return true;
        }
        if (i == 0) return false;
        const bool newLine = d.StartsNewLine(i);
        --i;
        o = d.ItemEndOffset(i);
        if (IsListMarker(d.GetItem(i))) {
            o = d.ItemStartOffset(i);
            continue;
        }
        if (newLine) return true;
    }
    return false;
}

// The kind of the character after (before) a position on its line: 0 at
// the line's end (start), 1 a word delimiter, 2 a word character (a
// non-text item counts as one).
int ClassAfter(TDVEditDVData& d, int i, int o) {
    const int count = d.ItemListCount();
    for (int guard = 0; guard <= count; ++guard) {
        if (o < d.ItemEndOffset(i)) return IsTextItem(d.GetItem(i)) && d.IsDelimiterAtPos(i, o) ? 1 : 2;
        if (i + 1 >= count || d.StartsNewLine(i + 1)) return 0;
        ++i;
        o = d.ItemStartOffset(i);
    }
    return 0;
}

int ClassBefore(TDVEditDVData& d, int i, int o) {
    for (int guard = 0; guard <= d.ItemListCount(); ++guard) {
        if (IsListMarker(d.GetItem(i))) return 0;
        if (o > d.ItemStartOffset(i))
            return IsTextItem(d.GetItem(i)) && d.IsDelimiterAtPos(i, d.PrevCharOffset(i, o)) ? 1 : 2;
        if (i == 0 || d.StartsNewLine(i)) return 0;
        --i;
        o = d.ItemEndOffset(i);
    }
    return 0;
}

int ClampToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

}  // namespace

// ---------------------------------------------------------------------------
// Life

TCustomDocViewEdit::TCustomDocViewEdit(platform::TWinControl* parent, TDVDataFactory dataClass)
    : TCustomDocView(parent, EditorDataFactory(std::move(dataClass))) {
    SetCursor(platform::crIBeam);
    SetEditorOptions(dvoCtrlJumps | dvoWantTabs);
    SetTabNavigation(TDVTabNavigationType::dvtnNone);
    // Hyperlinks work in jump mode only.
    SetFlags(static_cast<uint16_t>(Flags() & ~0x0001));
    EditData().UndoList().Limit = -1;
    SetLiveSpellingMode(TDVLiveSpellingMode::dvlspOnChange);
    SetInputMethodEnabled(true);
    // Made on a parent whose window exists (a cell's editor always is), the
    // window came with the view's construction, before this editor's
    // CreateWnd could register it for drops.
    if (HandleAllocated()) RegisterDropTarget();
}

TCustomDocViewEdit::~TCustomDocViewEdit() = default;

TCustomDocViewEdit* TCustomDocViewEdit::InplaceEditor() {
    TCustomDocViewEdit* e = this;
    for (int depth = 0; depth < 64; ++depth) {
        auto* child = dynamic_cast<TCustomDocViewEdit*>(e->GetChildEditor());
        if (child == nullptr) break;
        e = child;
    }
    return e;
}

TCustomDocViewEdit* TCustomDocViewEdit::TopLevelEditor() {
    TCustomDocViewEdit* top = this;
    for (platform::TControl* c = Parent(); c != nullptr; c = c->Parent())
        if (auto* e = dynamic_cast<TCustomDocViewEdit*>(c); e != nullptr && e->GetChildEditor() != nullptr) top = e;
    return top;
}

// ---------------------------------------------------------------------------
// Properties

void TCustomDocViewEdit::SetReadOnly(bool value) {
    readOnly_ = value;
    // Input methods compose only for an editor that takes text.
    SetInputMethodEnabled(!value);
    if (value) SetComposition(std::u16string());
    // A read-only editor keeps its hyperlinks active.
    if (value) EditData().EnterJumpMode(true);
    else EditData().LeaveJumpMode();
    TDVEditDVData& d = InplaceEditor()->EditData();
    if (value) d.CancelItemResizing();
    d.UpdateResizer();
    if (d.HasCaret()) d.ShowCaretAtStop(false, false, true);
    Invalidate();
}

void TCustomDocViewEdit::SetTabNavigation(TDVTabNavigationType t) {
    if (t != TDVTabNavigationType::dvtnNone) throw EDocViewError("Not supported in editor");
    TCustomDocView::SetTabNavigation(t);
}

int32_t TCustomDocViewEdit::CurTextStyleNo() { return InplaceEditor()->EditData().CurTextStyleNo; }
int32_t TCustomDocViewEdit::CurParaStyleNo() { return InplaceEditor()->EditData().CurParaStyleNo; }

void TCustomDocViewEdit::SetCurTextStyleNo(int32_t styleNo) {
    TCustomDocViewEdit* e = InplaceEditor();
    if (e->EditData().CurTextStyleNo == styleNo) return;
    e->EditData().CurTextStyleNo = styleNo;
    e->DoCurTextStyleChanged();
}

void TCustomDocViewEdit::SetCurParaStyleNo(int32_t paraNo) {
    TCustomDocViewEdit* e = InplaceEditor();
    if (e->EditData().CurParaStyleNo == paraNo) return;
    e->EditData().CurParaStyleNo = paraNo;
    e->DoCurParaStyleChanged();
}

int TCustomDocViewEdit::GetCurrentItemNo() { return InplaceEditor()->EditData().CaretItemNo(); }

TCustomDVItemInfo* TCustomDocViewEdit::GetCurrentItem() {
    TDVEditDVData& d = InplaceEditor()->EditData();
    const int i = d.CaretItemNo();
    return i >= 0 && i < d.ItemListCount() ? d.GetItem(i) : nullptr;
}

int TCustomDocViewEdit::GetOffsetInCurrentItem() { return InplaceEditor()->EditData().CaretOffsInItem(); }

// ---------------------------------------------------------------------------
// Change notifications

bool TCustomDocViewEdit::CanChangeQuiet() {
    if (Style() == nullptr) return false;
    if (readOnly_ && !(TopLevelEditor()->drop_.Dropping && (TopLevelEditor()->Flags() & 0x0200) != 0)) return false;
    bool can = true;
    if (OnChanging) OnChanging(TopLevelEditor(), can);
    if (!can) return false;
    // Spelling waits while the document changes, and goes on from the
    // caret (typing lets it go on by itself).
    TCustomDocViewEdit* top = TopLevelEditor();
    if (top->LiveSpellingThread() != nullptr && !top->EditData().HasState(dvfsTyping))
        top->LiveSpellingRestartAt(&top->EditData(), top->EditData().CaretItemNo());
    EditData().EnsureItem();
    ClearSoftPageBreaks();
    return true;
}

bool TCustomDocViewEdit::CanChange() {
    if (CanChangeQuiet()) return true;
    EditData().Beep();
    return false;
}

void TCustomDocViewEdit::DoChange(bool clearRedo) {
    EditData().UpdateResizer();
    modified_ = true;
    ClearSoftPageBreaks();
    EditData().LeaveJumpMode();
    if (clearRedo) EditData().RedoList().Clear();
    if (OnChange) OnChange(TopLevelEditor());
    // Spelling follows the change once a step is complete.
    if (Destroying() || EditData().UndoList().GroupModeCount > 0) return;
    TCustomDocViewEdit* top = TopLevelEditor();
    if (top->LiveSpellingThread() != nullptr) top->LiveSpellingRestart();
    else if (top->LiveSpellingMode() == TDVLiveSpellingMode::dvlspOnChange) top->StartLiveSpelling();
}

void TCustomDocViewEdit::DoCurTextStyleChanged() {
    if (Destroying() || Style() == nullptr) return;
    if (OnCurTextStyleChanged) OnCurTextStyleChanged(TopLevelEditor());
}

void TCustomDocViewEdit::DoCurParaStyleChanged() {
    if (Destroying() || Style() == nullptr) return;
    if (OnCurParaStyleChanged) OnCurParaStyleChanged(TopLevelEditor());
}

bool TCustomDocViewEdit::CancelItemResizing() { return InplaceEditor()->EditData().CancelItemResizing(); }

void TCustomDocViewEdit::DoItemResize(TCustomDVData* data, int itemNo, int val1, int val2) {
    if (Destroying()) return;
    TCustomDocViewEdit* top = TopLevelEditor();
    if (top->OnItemResize) top->OnItemResize(top, data, itemNo, val1, val2);
}

void TCustomDocViewEdit::DoCaretMoved() {
    if (Destroying()) return;
    CaretPlaced();
    if (OnCaretMove) OnCaretMove(TopLevelEditor());
}

void TCustomDocViewEdit::RunAndReport(const std::function<void()>& op) {
    TDVUndoList& list = EditData().UndoList();
    const TUndoMark before = TUndoMark::Of(list);
    op();
    if (!(TUndoMark::Of(list) == before)) DoChange(true);
}

// ---------------------------------------------------------------------------
// Editing operations

bool TCustomDocViewEdit::InsertBracket(const std::function<bool()>& insert) {
    TDVEditDVData& d = EditData();
    if (d.HasState(dvfsNoInsertion)) {
        d.Beep();
        return false;
    }
    if (!d.CheckCaret()) return false;
    TDVUndoList& list = d.UndoList();
    const TUndoMark before = TUndoMark::Of(list);
    bool ok = false;
    {
        d.BeginUndoSequence(TDVEditDVData::kUndoKindInsert, true);
        TGroupMode group(d);
        d.SetState(dvfsInserting);
        try {
            // The selection goes in the insertion's step.
            ok = d.DeleteSelection();
            if (ok) {
                const int itemNo = d.CaretItemNo();
                if (itemNo >= 0) d.CurTextStyleNo = d.ValidTextStyleNo(d.CurTextStyleNo, d.GetItem(itemNo)->ParaNo);
                // The step is open: what is inserted joins it.
                d.UndoDest = list.Limit != 0 ? dvudUndo : dvudNowhere;
                ok = insert();
            }
        } catch (...) {
            d.ClearState(dvfsInserting);
            d.UndoDest = dvudNowhere;
            throw;
        }
        d.ClearState(dvfsInserting);
        d.UndoDest = dvudNowhere;
    }
    // Inside an enclosing step (a drop, several pictures) the empty group is
    // that step's: it stays for the insertions after this one.
    list.RemoveEmptyLastUnlessGrouped();
    if (ok || !(TUndoMark::Of(list) == before)) DoChange(true);
    return ok;
}

bool TCustomDocViewEdit::InsertText(const std::string& text, bool caretToStart) {
    if (TCustomDocViewEdit* inner = InplaceEditor(); inner != this) return inner->InsertText(text, caretToStart);
    if (!CanChange()) return false;
    return InsertBracket([&] { return EditData().InsertTextAtCaretA(text, caretToStart); });
}

bool TCustomDocViewEdit::InsertTextW(std::u16string_view text) {
    if (TCustomDocViewEdit* inner = InplaceEditor(); inner != this) return inner->InsertTextW(text);
    if (!CanChange()) return false;
    return InsertBracket([&] { return EditData().InsertTextAtCaretW(CopyWideStringToBytes(text), false); });
}

bool TCustomDocViewEdit::DeleteSelection() {
    if (TCustomDocViewEdit* inner = InplaceEditor(); inner != this) return inner->DeleteSelection();
    TDVEditDVData& d = EditData();
    if (!d.HasSelection()) return true;
    if (!CanChange()) return false;
    bool ok = false;
    RunAndReport([&] { ok = d.DeleteSelection(); });
    return ok;
}


bool TCustomDocViewEdit::ApplyTextStyle(int32_t styleNo) {
    return InplaceEditor()->EditData().ApplyTextStyle(styleNo);
}
bool TCustomDocViewEdit::ApplyParaStyle(int32_t paraNo) { return InplaceEditor()->EditData().ApplyParaStyle(paraNo); }
bool TCustomDocViewEdit::ApplyStyleConversion(int32_t userData) {
    return InplaceEditor()->EditData().ApplyStyleConversion(userData);
}
bool TCustomDocViewEdit::ApplyParaStyleConversion(int32_t userData) {
    return InplaceEditor()->EditData().ApplyParaStyleConversion(userData);
}
bool TCustomDocViewEdit::ApplyTextStyleTemplate(int templateIndex, bool toWholeParagraphs) {
    return InplaceEditor()->EditData().ApplyTextStyleTemplate(templateIndex, toWholeParagraphs);
}
bool TCustomDocViewEdit::ApplyParaStyleTemplate(int templateIndex) {
    return InplaceEditor()->EditData().ApplyParaStyleTemplate(templateIndex);
}

void TCustomDocViewEdit::Undo() { UndoOrRedo(false); }
void TCustomDocViewEdit::Redo() { UndoOrRedo(true); }

void TCustomDocViewEdit::UndoForInner(bool redo) {
    struct TAsking {
        int& n;
        explicit TAsking(int& counter) : n(counter) { ++n; }
        ~TAsking() { --n; }
    } asking(innerAsking_);
    if (redo) Redo();
    else Undo();
}

namespace {

// A mouse operation holds an in-place editor of the chain open in control:
// the chain cannot close now.
bool InplaceEditorHeld(const TDVScroller& control) {
    for (const TDVScroller* e = control.GetChildEditor(); e != nullptr; e = e->GetChildEditor())
        if (const auto* cell = dynamic_cast<const TDVTableInplaceEdit*>(e); cell != nullptr && cell->Busy) return true;
    return false;
}

}  // namespace

void TCustomDocViewEdit::UndoOrRedo(bool redo) {
    TDVEditDVData& d = EditData();
    if (readOnly_) {
        platform::Beep();
        return;
    }
    // Behind undos and redos waiting for an in-place editor (HandleMessage):
    // they run in the order they were asked.
    if (!inplaceWaiting_.empty()) {
        inplaceWaiting_.push_back(redo);
        return;
    }
    auto ownSteps = [redo](TCustomDocViewEdit* e) {
        return redo ? e->EditData().RedoList().Count() > 0 : e->EditData().UndoList().Count() > 0;
    };
    if (auto* child = dynamic_cast<TCustomDocViewEdit*>(GetChildEditor())) {
        // The in-place editor takes back its own steps; this editor's wait
        // until it is closed, which must not happen inside its handlers.
        // Asked from outside it, the in-place editor closes at once.
        if (redo ? child->CanRedo() : child->CanUndo()) {
            if (innerAsking_ > 0) child->UndoForInner(redo);
            else if (redo) child->Redo();
            else child->Undo();
        } else if (ownSteps(this) && (innerAsking_ > 0 || InplaceEditorHeld(*this))) {
            PostMessage(redo ? WM_DVREDOAFTEREDITOR : WM_DVUNDOAFTEREDITOR, 0, 0);
        } else if (ownSteps(this)) {
            DestroyChildEditor();
            if (GetChildEditor() == nullptr) UndoOrRedo(redo);
            return;
        } else {
            d.Beep();
        }
    } else if (ownSteps(this)) {
        if (LiveSpellingThread() != nullptr) LiveSpellingRestart();
        d.ReplayedCellCaret = {};
        if (redo) d.RedoList().Redo(d);
        else d.UndoList().Undo(d);
        DoChange(false);
        if (Visible()) MakeActiveControl();
        // A cell's steps: the caret goes back into that cell.
        EditReplayedCell(d);
        return;
    } else if (TCustomDocViewEdit* top = TopLevelEditor(); top != this) {
        // An in-place editor with nothing of its own: the outermost editor's steps.
        top->UndoForInner(redo);
        return;
    } else {
        d.Beep();
    }
    if (Visible()) MakeActiveControl();
}

void TCustomDocViewEdit::HandleMessage(uint32_t msg, intptr_t wParam, intptr_t lParam) {
    if (msg != WM_DVUNDOAFTEREDITOR && msg != WM_DVREDOAFTEREDITOR) {
        TCustomDocView::HandleMessage(msg, wParam, lParam);
        return;
    }
    if (Destroying()) return;
    const bool redo = msg == WM_DVREDOAFTEREDITOR;
    if (InplaceEditorHeld(*this) || !inplaceWaiting_.empty()) {
        // Not now: again once the mouse lets the editor go, after those
        // already waiting (undos and redos keep the order they were asked in).
        inplaceWaiting_.push_back(redo);
        if (!TimerRunning(kInplaceWaitTimer)) {
            inplaceWaitTicks_ = 0;
            SetTimer(kInplaceWaitTimer, kInplaceWaitInterval);
        }
        return;
    }
    DestroyChildEditor();
    if (redo) Redo();
    else Undo();
}

void TCustomDocViewEdit::InplaceWaitTick() {
    if (!Destroying() && InplaceEditorHeld(*this) && ++inplaceWaitTicks_ < kInplaceWaitTicks) return;
    KillTimer(kInplaceWaitTimer);
    std::vector<bool> waiting;
    waiting.swap(inplaceWaiting_);
    if (Destroying()) return;
    if (InplaceEditorHeld(*this)) {
        if (!waiting.empty()) EditData().Beep();
        return;
    }
    for (const bool redo : waiting) PostMessage(redo ? WM_DVREDOAFTEREDITOR : WM_DVUNDOAFTEREDITOR, 0, 0);
}

bool TCustomDocViewEdit::CanUndo() {
    TCustomDocViewEdit* inner = InplaceEditor();
    return inner->EditData().UndoList().Count() > 0 || EditData().UndoList().Count() > 0;
}

bool TCustomDocViewEdit::CanRedo() {
    TCustomDocViewEdit* inner = InplaceEditor();
    return inner->EditData().RedoList().Count() > 0 || EditData().RedoList().Count() > 0;
}

void TCustomDocViewEdit::ClearUndo() {
    for (TCustomDocViewEdit* e = this;;) {
        e->EditData().UndoList().Clear();
        e->EditData().RedoList().Clear();
        auto* child = dynamic_cast<TCustomDocViewEdit*>(e->GetChildEditor());
        if (child == nullptr || child == e) break;
        e = child;
    }
}

bool TCustomDocViewEdit::CanCut() { return !readOnly_ && HasSelection(); }
bool TCustomDocViewEdit::CanDelete() { return !readOnly_ && HasSelection(); }
bool TCustomDocViewEdit::CanCopy() { return HasSelection(); }
bool TCustomDocViewEdit::CanSelectAll() { return ItemCount() > 0; }

int64_t TCustomDocViewEdit::Perform(uint32_t msg, uint64_t wParam, int64_t lParam) {
    switch (msg) {
        case WM_CUT:
            CutToClipboard();
            return 0;
        case WM_PASTE:
            DoPaste();
            return 0;
        case EM_CANPASTE:
            return CanPasteFormat(static_cast<uint32_t>(wParam));
        case WM_CLEAR:
            DeleteSelection();
            return 0;
        case WM_UNDO:
        case EM_UNDO: {
            const bool can = CanUndo();
            Undo();
            return can ? 1 : 0;
        }
        case EM_CANUNDO:
            return CanUndo() ? 1 : 0;
        case EM_REDO: {
            const bool can = CanRedo();
            Redo();
            return can ? 1 : 0;
        }
        case EM_CANREDO:
            return CanRedo() ? 1 : 0;
        case WM_SYSCHAR:
            // Alt+Backspace undid at key-down: its character is taken.
            if (wParam == 8 && UndoLimit() != 0) return 0;
            // Otherwise as the system answers an Alt character no menu takes.
            platform::Beep();
            return 0;
        default:
            return TCustomDocView::Perform(msg, wParam, lParam);
    }
}

// ---------------------------------------------------------------------------
// Keys

bool TCustomDocViewEdit::WantsDialogKey(uint16_t key) const {
    if (key == platform::VK_RETURN) return !HasEditorOption(dvoDoNotWantReturns);
    if (key == platform::VK_TAB) return HasEditorOption(dvoWantTabs);
    return false;
}

void TCustomDocViewEdit::FocusEntered() {
    TCustomDocView::FocusEntered();
    if (Destroying() || Style() == nullptr) return;
    TDVEditDVData& d = EditData();
    d.EnsureItem();
    if (d.ItemListCount() > 0 && !d.HasState(dvfsNoCaret) && d.HasCaret()) d.ShowCaretAtStop(false, false, true);
}

namespace {

bool IsMovementKey(uint16_t key) {
    using namespace platform;
    return key == VK_PRIOR || key == VK_NEXT || key == VK_END || key == VK_HOME || key == VK_LEFT || key == VK_UP ||
           key == VK_RIGHT || key == VK_DOWN;
}

// Keys that change nothing: modifiers, locks, function, system and media keys.
bool IsInertKey(uint16_t key) {
    using namespace platform;
    if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_ESCAPE) return true;
    if (key == 0x13 || key == 0x14 || key == 0x2C || key == 0x5B || key == 0x5C || key == 0x5D) return true;
    if (key >= 0x70 && key <= 0x87) return true;  // F1 .. F24
    if (key == 0x90 || key == 0x91) return true;  // Num Lock, Scroll Lock
    if (key >= 0xA0 && key <= 0xB7) return true;  // left/right modifiers, browser and media keys
    return key == 0xE5 || key >= 0xF6;
}

}  // namespace

void TCustomDocViewEdit::KeyDown(uint16_t& key, TShiftState shift) {
    using namespace platform;
    if (Destroying()) return;
    TDVEditDVData& d = EditData();
    const bool ctrl = (shift & ssCtrl) != 0, alt = (shift & ssAlt) != 0, shifted = (shift & ssShift) != 0;
    tabTypedByKey_ = false;
    if (Style() != nullptr) d.EnsureItem();
    if (key == VK_RETURN && HasEditorOption(dvoDoNotWantReturns)) return;
    // The view's own key: copy.
    if (ctrl && !alt && (key == 'C' || key == VK_INSERT)) {
        CopyToClipboard();
        return;
    }
    // Undo and redo.
    if ((ctrl && !alt && key == 'Z') || (alt && !ctrl && key == VK_BACK)) {
        if (shifted) Redo();
        else Undo();
        return;
    }
    if (ctrl && !alt && !shifted && key == 'Y') {
        Redo();
        return;
    }
    if (key == VK_ESCAPE && CancelItemResizing()) return;
    if (ctrl && !shifted && (key == VK_UP || key == VK_DOWN)) {
        TopLevelEditor()->VScroll(key == VK_UP ? TScrollCode::scLineUp : TScrollCode::scLineDown, 0);
        return;
    }
    if (key != VK_UP && key != VK_DOWN && key != VK_PRIOR && key != VK_NEXT) verticalX_ = -1;

    if ((key == VK_DELETE || key == VK_BACK) && d.HasSelection()) {
        if (key == VK_DELETE && shifted && !ctrl) Perform(WM_CUT, 0, 0);
        else DeleteSelection();
        return;
    }
    if (IsInertKey(key)) {
        if (key == VK_CONTROL) CtrlPressed();
        return;
    }
    if (IsMovementKey(key)) {
        if (!d.HasCaret()) return;
        LiveSpellingApplyPendingRestart();
        MoveKey(key, shift);
        return;
    }
    if (ctrl && !alt && key == 'X') {
        Perform(WM_CUT, 0, 0);
        return;
    }
    if ((ctrl && !alt && key == 'V') || (shifted && !ctrl && key == VK_INSERT)) {
        Perform(WM_PASTE, 0, 0);
        return;
    }
    switch (key) {
        case VK_BACK:
            if (d.BackspaceAtCaret(ctrl, false, false)) DoChange(true);
            break;
        case VK_DELETE:
            RunAndReport([&] { d.DeleteAtCaret(ctrl); });
            break;
        case VK_RETURN:
            if (!(shifted && HasEditorOption(dvoDoNotWantShiftReturns)) && d.InsertParaBreak(shifted)) DoChange(true);
            break;
        case VK_TAB:
            // Ctrl+Tab types a tab as the character would.
            if (ctrl) {
                TypeKeyText(u"\t");
                tabTypedByKey_ = true;
            }
            break;
        default:
            break;
    }
}

void TCustomDocViewEdit::KeyPress(char& key) {
    std::u16string text(1, static_cast<char16_t>(platform::Cp1252ToUnicode(static_cast<unsigned char>(key))));
    KeyPressW(text);
}

void TCustomDocViewEdit::KeyPressW(std::u16string& text) {
    if (Destroying() || text.empty()) return;
    const char16_t c = text[0];
    if (text.size() == 1 && (c < 32 || c == 127)) {
        if (c == 13 && HasEditorOption(dvoDoNotWantReturns)) EditData().Beep();
        else if (c == 9 && !tabTypedByKey_) TypeKeyText(text);
        tabTypedByKey_ = false;
        return;
    }
    TypeKeyText(text);
}

void TCustomDocViewEdit::TypeKeyText(std::u16string_view text) {
    TDVEditDVData& d = EditData();
    d.SetState(dvfsTyping);
    const bool allowed = CanChange();
    d.ClearState(dvfsTyping);
    if (!allowed) return;
    if (d.HasState(dvfsNoInsertion)) {
        d.Beep();
        return;
    }
    // Over a block of a table's cells: the block is cleared and the text
    // goes into its first cell, whose editor takes the keys that follow.
    if (auto* table = dynamic_cast<TDVTableItemInfo*>(d.PartialSelectedItem);
        table != nullptr && (table->State & TDVTableItemInfo::kStateCellsSelected) != 0) {
        TDVTableInplaceEdit* cell = nullptr;
        RunAndReport([&] { cell = table->ClearSelectedCellsForTyping(); });
        if (cell == nullptr) {
            d.Beep();
            return;
        }
        static_cast<TCustomDocViewEdit*>(cell)->TypeKeyText(text);
        return;
    }
    const bool pair = text.size() == 2 && text[0] >= 0xD800 && text[0] < 0xDC00;
    const bool one = (text.size() == 1 || pair) && text != u"\t";
    if (!one) {
        InsertBracket([&] { return d.InsertTextAtCaretW(CopyWideStringToBytes(text), false); });
        return;
    }
    if (!d.HasSelection()) {
        // A key is a step of its own (or goes on a typing run): a step that
        // an earlier edit left open (a paragraph break, say) takes nothing more.
        d.UndoDest = dvudNowhere;
        if (d.TypeText(text)) DoChange(true);
        return;
    }
    // The selection goes only now that a character remains, in its step.
    InsertBracket([&] { return d.TypeText(text); });
}

// ---------------------------------------------------------------------------
// Caret movement

void TCustomDocViewEdit::MoveKey(uint16_t key, TShiftState shift) {
    using namespace platform;
    TDVEditDVData& d = EditData();
    const bool ctrl = (shift & ssCtrl) != 0, extend = (shift & ssShift) != 0;
    // The selection's fixed end: the anchor of a selection, else the caret.
    int anchorNo = d.CaretStop().DrawItemNo, anchorOffs = d.CaretStop().Offset;
    if (d.HasSelection()) {
        anchorNo = d.FirstDrawItemNo;
        anchorOffs = d.FirstDrawItemOffs;
    }
    bool rtl = BiDiMode() == TDVBiDiMode::dvbdRightToLeft;
    switch (key) {
        case VK_LEFT:
        case VK_RIGHT: {
            const bool forward = (key == VK_RIGHT) != rtl;
            if (!MoveHorizontal(forward, ctrl))
                DoCaretGetOut(forward ? TDVGetOutDirection::dvdRight : TDVGetOutDirection::dvdLeft);
            break;
        }
        case VK_UP:
        case VK_DOWN:
            // An item on the next line may take the caret (a table's cell).
            if (!extend && !ctrl && EnterItemVertically(key == VK_DOWN)) return;
            if (!MoveVertical(key == VK_DOWN))
                DoCaretGetOut(key == VK_DOWN ? TDVGetOutDirection::dvdDown : TDVGetOutDirection::dvdUp);
            break;
        case VK_PRIOR:
        case VK_NEXT:
            MovePage(key == VK_NEXT);
            break;
        case VK_HOME:
        case VK_END:
            MoveLineEdge(key == VK_END, ctrl);
            break;
        default:
            return;
    }
    if (!d.HasCaret()) return;
    const TDVCharPos& stop = d.CaretStop();
    if (extend) {
        d.FirstDrawItemNo = anchorNo;
        d.FirstDrawItemOffs = anchorOffs;
        d.LastDrawItemNo = stop.DrawItemNo;
        d.LastDrawItemOffs = stop.Offset;
        TDVStyle* style = Style();
        if (style != nullptr && style->SelectionMode == TDVSelectionMode::dvsmParagraph && d.SelectionSpansParagraphs())
            d.ExtendSelectionToParagraphs();
    } else {
        d.FirstDrawItemNo = d.LastDrawItemNo = stop.DrawItemNo;
        d.FirstDrawItemOffs = d.LastDrawItemOffs = stop.Offset;
    }
    d.ShowCaretAtStop(true, true, false);
    d.UpdateResizer();
    Invalidate();
    if (extend) d.DoSelect();
    if (key == VK_HOME || key == VK_END) {
        if (ctrl) DoCaretGetOut(key == VK_END ? TDVGetOutDirection::dvdBottom : TDVGetOutDirection::dvdTop);
    }
}

void TCustomDocViewEdit::DoCaretGetOut(TDVGetOutDirection direction) {
    if (OnCaretGetOut) OnCaretGetOut(TopLevelEditor(), direction);
}

void TCustomDocViewEdit::PlaceAtItem(int itemNo, int offs) {
    TDVEditDVData& d = EditData();
    int dn = -1, o = 0;
    d.ItemToNormalDrawItem(itemNo, offs, dn, o);
    if (dn < 0) return;
    d.CaretDrawItemNo = dn;
    d.RebuildCaretLine(o - 2);
}

void TCustomDocViewEdit::PlaceOnLine(int drawItemNo, int x) {
    TDVEditDVData& d = EditData();
    d.CaretDrawItemNo = drawItemNo;
    d.RebuildCaretLine(-1);
    if (d.CharEnds.Count() == 0) return;
    int best = 0;
    int64_t bestDistance = INT64_MAX;
    for (int k = 0; k < d.CharEnds.Count(); ++k) {
        const int64_t dist = std::llabs(int64_t{d.CharEnds[k].X} - x);
        if (dist < bestDistance) {
            bestDistance = dist;
            best = k;
        }
    }
    d.CaretOffs = best;
    d.CaretDrawItemNo = d.CharEnds[best].DrawItemNo;
}

bool TCustomDocViewEdit::MoveHorizontal(bool forward, bool word) {
    TDVEditDVData& d = EditData();
    int i = d.CaretItemNo(), o = d.CaretOffsInItem();
    if (i < 0) return false;
    // Where the caret stands now, to tell a step that lands on the same stop.
    const int fromDrawItem = d.CaretStop().DrawItemNo, fromOffs = d.CaretStop().Offset;
    auto same = [&](int ii, int oo) {
        int dn = -1, on = 0;
        d.ItemToNormalDrawItem(ii, oo, dn, on);
        return dn == fromDrawItem && on == fromOffs;
    };
    bool moved = false;
    if (!word) {
        for (int guard = 0; guard <= d.ItemListCount() + 1; ++guard) {
            if (!(forward ? StepForward(d, i, o) : StepBackward(d, i, o))) break;
            if (!same(i, o)) {
                moved = true;
                break;
            }
        }
    } else if (forward) {
        int c = ClassAfter(d, i, o);
        if (c == 0) {
            moved = StepForward(d, i, o);
        } else {
            while (c == 2 && StepForward(d, i, o)) c = ClassAfter(d, i, o);
            while (c == 1 && StepForward(d, i, o)) c = ClassAfter(d, i, o);
            moved = true;
        }
    } else {
        int c = ClassBefore(d, i, o);
        if (c == 0) {
            moved = StepBackward(d, i, o);
        } else {
            while (c == 1 && StepBackward(d, i, o)) c = ClassBefore(d, i, o);
            while (c == 2 && StepBackward(d, i, o)) c = ClassBefore(d, i, o);
            moved = true;
        }
    }
    if (!moved) return false;
    PlaceAtItem(i, o);
    return true;
}

bool TCustomDocViewEdit::EnterItemVertically(bool down) {
    TDVEditDVData& d = EditData();
    if (!d.HasCaret()) return false;
    int first = 0, last = 0;
    d.GetLineDrawItemRange(d.CaretDrawItemNo, first, last);
    const int target = down ? last + 1 : first - 1;
    if (target < 0 || target >= d.DrawLines.Count()) return false;
    if (verticalX_ < 0) verticalX_ = std::max(0, d.CaretStop().X);
    int lineFirst = 0, lineLast = 0;
    d.GetLineDrawItemRange(target, lineFirst, lineLast);
    // The draw item under the remembered x on that line, else the nearest.
    int best = -1;
    int64_t bestDistance = INT64_MAX;
    for (int k = lineFirst; k <= lineLast; ++k) {
        const TDVDrawLineInfo* di = d.DrawLines.Items(k);
        const int64_t left = di->Left, right = left + di->Width;
        const int64_t dist = verticalX_ < left ? left - verticalX_ : (verticalX_ > right ? verticalX_ - right : 0);
        if (dist < bestDistance) {
            bestDistance = dist;
            best = k;
        }
    }
    if (best < 0) return false;
    const TDVDrawLineInfo* di = d.DrawLines.Items(best);
    if (di->ItemNo < 0 || di->ItemNo >= d.ItemListCount()) return false;
    TCustomDVItemInfo* item = d.GetItem(di->ItemNo);
    if (item->StyleNo >= 0) return false;
    return item->EnterVertically(down, ClampToInt(int64_t{verticalX_} - di->Left));
}

bool TCustomDocViewEdit::MoveVertical(bool down) {
    TDVEditDVData& d = EditData();
    int first = 0, last = 0;
    d.GetLineDrawItemRange(d.CaretDrawItemNo, first, last);
    if (verticalX_ < 0) verticalX_ = std::max(0, d.CaretStop().X);
    // On the first (last) line the view shows the document's top (end).
    if (down) {
        if (last + 1 >= d.DrawLines.Count()) {
            VScroll(platform::TScrollCode::scBottom, 0);
            return false;
        }
        PlaceOnLine(last + 1, verticalX_);
    } else {
        if (first == 0) {
            VScroll(platform::TScrollCode::scTop, 0);
            return false;
        }
        PlaceOnLine(first - 1, verticalX_);
    }
    return true;
}

void TCustomDocViewEdit::MovePage(bool down) {
    TDVEditDVData& d = EditData();
    const int n = d.DrawLines.Count();
    int first = 0, last = 0;
    d.GetLineDrawItemRange(d.CaretDrawItemNo, first, last);
    if (verticalX_ < 0) verticalX_ = std::max(0, d.CaretStop().X);
    const TDVDrawLineInfo* line = d.DrawLines.Items(d.CaretDrawItemNo);
    // A page is the client height; while nothing is found the point comes
    // back half a line at a time. Both move at least a pixel, so the search
    // ends at the caret's line even over lines or a window of no height.
    const int64_t page = std::max(1, ClientHeight());
    const int64_t step = std::max<int64_t>(1, line->Height / 2);
    const int64_t y0 = line->Top;
    int64_t y = down ? y0 + page : y0 - page;
    int found = -1;
    while (down ? y > y0 : y < y0) {
        int dn = -1, offs = -1;
        d.FindDrawItemAtPoint(verticalX_, ClampToInt(y), false, dn, offs);
        if (dn >= 0 && dn < n && (down ? dn > last : dn < first)) {
            found = dn;
            break;
        }
        y += down ? -step : step;
    }
    if (found >= 0) {
        PlaceOnLine(found, verticalX_);
        return;
    }
    // Nothing before (after) the caret's line: the document's edge.
    if (down) PlaceAtItem(d.ItemListCount() - 1, d.ItemEndOffset(d.ItemListCount() - 1));
    else PlaceAtItem(0, d.ItemStartOffset(0));
}

void TCustomDocViewEdit::MoveLineEdge(bool toEnd, bool document) {
    TDVEditDVData& d = EditData();
    if (document) {
        if (toEnd) PlaceAtItem(d.ItemListCount() - 1, d.ItemEndOffset(d.ItemListCount() - 1));
        else PlaceAtItem(0, d.ItemStartOffset(0));
        return;
    }
    int first = 0, last = 0;
    d.GetLineDrawItemRange(d.CaretDrawItemNo, first, last);
    d.CaretDrawItemNo = toEnd ? last : first;
    d.RebuildCaretLine(-1);
    if (d.CharEnds.Count() == 0) return;
    d.CaretOffs = toEnd ? d.CharEnds.Count() - 1 : 0;
    d.CaretDrawItemNo = d.CharEnds[d.CaretOffs].DrawItemNo;
}

}  // namespace richtext
