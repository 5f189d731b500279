// Drags out of a cell's editor and moves between a cell and the editor
// holding its table: what the drag carries, where it goes in, the steps it
// leaves and what is painted again.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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
using platform::SendToolkitKey;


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

