// Moves of dragged ranges in a focused editor whose text and tables (one
// nested now and then) hold words and label items: inside the text, from
// the text into a cell, out of a cell and from one cell into another (of
// the same table or another), with Ctrl now and then, undo on, off or
// short, and sometimes a handler in the way (OnCellEndEdit raising once or
// always, OnChanging vetoing once the text changed). A move keeps every
// character of the document; a drop that
// answers "no move" leaves the document as it was; with undo on a move is
// one step whose undo gives the document back; with undo off no step is
// left. Now and then the whole document, labels and all, is written as RTF
// and read back by our reader: it reads without error, and with single-byte
// styles the same letters come back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "GridCheck.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Forms.h"
#include "platform/ui/UiTesting.h"
#include "richtext/edit/DVEdit.h"
#include "richtext/edit/DVTable.h"
#include "richtext/edit/DVTableEdit.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVLabelItem.h"
#include "richtext/view/DVDragDrop.h"
#include "richtext/view/LinearPositions.h"

using namespace richtext;
using namespace platform;

namespace {

constexpr int kMaxScript = 10;

[[noreturn]] void Fail(const char* what, int step, const std::string& detail = std::string()) {
    fprintf(stderr, "%s at script step %d\n%s\n", what, step, detail.c_str());
    abort();
}

void Pump() {
    for (int i = 0; i < 2; ++i) Application().ProcessMessages();
}

// What the handlers put in the way raise.
struct THandlerFailure : std::runtime_error {
    THandlerFailure() : std::runtime_error("el manejador falla") {}
};

constexpr const char* kWords[] = {"uno", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho"};
// Label texts: words, and what RTF must escape or convert.
constexpr const char* kLabels[] = {"nota", "{x}", "a\\b", "caf\xE9", "\x83\x5C\x83\x7B", "}{\\", ""};

std::string Word(FuzzInput& in) { return kWords[in.Below(8)]; }

void AddLabel(TCustomDVData& d, FuzzInput& in, int32_t styleNo) {
    auto label = std::make_unique<TDVLabelItemInfo>(&d, kLabels[in.Below(7)], styleNo);
    label->ParaNo = -1;  // on the line of what comes before
    d.AddItem("", std::move(label));
}

// Every table of a document data, nested ones too (their cells as the
// editors open hold them).
void CollectTables(TCustomDVData& d, std::vector<TDVTableItemInfo*>& out) {
    for (int i = 0; i < d.ItemListCount(); ++i)
        if (auto* t = dynamic_cast<TDVTableItemInfo*>(d.GetItem(i))) {
            out.push_back(t);
            for (int r = 0; r < t->RowCount(); ++r)
                for (int c = 0; c < t->ColCount(); ++c)
                    if (TDVTableCellData* cell = t->Rows().GetItem(r)->GetCell(c))
                        CollectTables(*cell->GetEditingData(), out);
        }
}

// The characters of a document: texts and labels, cells included, sorted.
void AddChars(TCustomDVData& d, std::string& out) {
    for (int i = 0; i < d.ItemListCount(); ++i) {
        TCustomDVItemInfo* item = d.GetItem(i);
        if (item->StyleNo >= 0) out += d.GetItemRawText(i);
        else if (auto* label = dynamic_cast<TDVLabelItemInfo*>(item)) out += label->Text;
        else if (auto* t = dynamic_cast<TDVTableItemInfo*>(item))
            for (int r = 0; r < t->RowCount(); ++r)
                for (int c = 0; c < t->ColCount(); ++c)
                    if (TDVTableCellData* cell = t->Rows().GetItem(r)->GetCell(c)) AddChars(*cell->GetEditingData(), out);
    }
}

std::string Text(TCustomDVData& d) {
    std::string s;
    AddChars(d, s);
    return s;
}

std::string Chars(TCustomDVData& d) {
    std::string s;
    AddChars(d, s);
    std::sort(s.begin(), s.end());
    return s;
}

std::string Letters(TCustomDVData& d) {
    std::string s = Chars(d);
    s.erase(std::remove_if(s.begin(), s.end(), [](char ch) { return ch < 'a' || ch > 'z'; }), s.end());
    return s;
}

struct Editor {
    TDVStyle style;
    TForm form;
    std::unique_ptr<TDocViewEdit> ed;
    bool doubleByte = false;

    explicit Editor(FuzzInput& in) {
        while (style.TextStyles().Count() < 2) style.TextStyles().Add();
        while (style.ParaStyles().Count() < 2) style.ParaStyles().Add();
        style.DefCodePage = 1252;
        doubleByte = in.Chance(15);
        if (doubleByte) style.TextStyles().Items(1).Charset = 128;
        form.SetBounds(0, 0, 420, 320);
        ed = std::make_unique<TDocViewEdit>(&form);
        ed->SetAlign(TAlign::alClient);
        ed->SetStyle(&style);
        TDVEditDVData& d = ed->EditData();
        const int paras = 1 + in.Below(5);
        for (int p = 0; p < paras; ++p) {
            // (One read a statement: the input's order is the same for every compiler.)
            std::string words = Word(in);
            words += " " + Word(in);
            const int styleNo = in.Below(2);
            ed->AddStyledText(words, styleNo, in.Below(2));
            for (int k = in.Below(3); k > 0; --k) {
                const bool label = in.Chance(40);
                const int itemStyle = in.Below(2);
                if (label) AddLabel(d, in, itemStyle);
                else d.AddTextItemRaw(" " + Word(in), itemStyle, TDVTag{}, -1);
            }
            if (in.Chance(45)) {
                const int rows = 1 + in.Below(3);
                const int cols = 1 + in.Below(3);
                auto owned = TDVTableItemInfo::CreateWithSize(rows, cols, &d);
                TDVTableItemInfo* t = owned.get();
                ed->AddItem("", std::move(owned));
                for (int r = 0; r < rows; ++r)
                    for (int c = 0; c < cols; ++c) {
                        TDVTableCellData* cell = t->GetCell(r, c);
                        cell->Clear();
                        std::string text = Word(in);
                        text += " " + Word(in);
                        cell->AddTextItemRaw(text, in.Below(2), TDVTag{}, 0);
                        if (in.Chance(25)) AddLabel(*cell, in, in.Below(2));
                        if (in.Chance(5)) {
                            auto inner = TDVTableItemInfo::CreateWithSize(1, 2, cell);
                            for (int k = 0; k < 2; ++k) {
                                inner->GetCell(0, k)->Clear();
                                inner->GetCell(0, k)->AddTextItemRaw(Word(in), 0, TDVTag{}, 0);
                            }
                            cell->AddItem("", std::move(inner));
                        }
                    }
            }
        }
        ed->AddStyledText(Word(in), 0, 0);
        form.Show();
        ed->Format();
        ed->SetFocus();
        Pump();
    }
    ~Editor() {
        CloseEditors();
        form.Hide();
    }
    TDVEditDVData& D() { return ed->EditData(); }
    std::string DVF() {
        TMemoryStream s;
        ed->WriteDVF(s, false);
        return s.AsString();
    }
    std::vector<TDVTableItemInfo*> Tables() {
        std::vector<TDVTableItemInfo*> out;
        CollectTables(D(), out);
        return out;
    }
    // Tables lying in the editor's own document.
    std::vector<TDVTableItemInfo*> TopTables() {
        std::vector<TDVTableItemInfo*> out;
        for (int i = 0; i < D().ItemListCount(); ++i)
            if (auto* t = dynamic_cast<TDVTableItemInfo*>(D().GetItem(i))) out.push_back(t);
        return out;
    }
    void CloseEditors() {
        for (TDVTableItemInfo* t : TopTables()) {
            try {
                if (t->InplaceEditor() != nullptr) t->CloseInplaceEditor();
            } catch (const THandlerFailure&) {
            }
        }
        Pump();
    }
    // A point of the editor inside cell (r, c) of a table of its document.
    bool CellPoint(TDVTableItemInfo& t, int r, int c, FuzzInput& in, int& x, int& y) {
        const int k = D().FindFirstDrawItemOfItem(D().IndexOfItem(&t));
        TDVTableCellData* cell = t.Rows().GetItem(r)->GetCell(c);
        if (k < 0 || cell == nullptr) return false;
        const TDVDrawLineInfo* di = D().DrawLines.Items(k);
        x = di->Left + cell->Left + in.Below(std::max(cell->Width, 1)) - ed->HPos();
        y = di->Top + cell->Top - D().GetVertScrollOffset();
        y += in.Below(std::max(cell->Height, 1));
        return true;
    }
};

// A drag of source's selection dropped on the editor at (x, y).
int Drop(Editor& e, TCustomDocViewEdit& source, int x, int y, bool ctrl) {
    TDragRequest request;
    request.Source = &source;
    request.AllowedEffects = source.EditData().SelectionDragEffects();
    request.Data = std::make_shared<TDVDropSource>(&source);
    const TToolkitDragData data(request);
    const TShiftState shift = ctrl ? (ssLeft | ssCtrl) : ssLeft;
    const int allowed = request.AllowedEffects;
    int effect = DROPEFFECT_NONE;
    if (SendToolkitDrag(*e.ed, TToolkitDrag::Enter, data, x, y, shift, allowed) != DROPEFFECT_NONE) {
        SendToolkitDrag(*e.ed, TToolkitDrag::Move, data, x, y, shift, allowed);
        effect = SendToolkitDrag(*e.ed, TToolkitDrag::Drop, data, x, y, shift, allowed);
    } else {
        SendToolkitDrag(*e.ed, TToolkitDrag::Leave, data);
    }
    // The end of the drag, as the loop reports it to the source.
    if (!source.Destroying()) source.EditData().SelectionDragEnded(effect);
    return effect;
}

// The whole document as RTF, read back by a view of its own.
void RtfRound(Editor& e, int step) {
    TMemoryStream ms;
    if (!e.ed->WriteRTF(ms, false)) Fail("the RTF was not written", step);
    const std::string rtf = ms.AsString();
    TDVStyle style;
    TForm form;
    TDocViewEdit back(&form);
    back.SetStyle(&style);
    TMemoryStream in;
    in.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
    in.SetPosition(0);
    if (!back.AppendRTF(in)) Fail("the RTF written does not read back", step, rtf);
    if (!e.doubleByte && Letters(back.EditData()) != Letters(e.D()))
        Fail("the RTF read back has other letters", step, rtf);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    Editor e(in);
    const bool trace = getenv("QUORVA_FUZZ_TRACE") != nullptr;
    for (int step = 0; step < kMaxScript && in.left > 0; ++step) {
        const int op = in.Below(7);
        if (op == 5) {
            try {
                if (in.Chance(50)) e.ed->Undo();
                else e.ed->Redo();
            } catch (const EDocViewError&) {
            }
            Pump();
            continue;
        }
        if (op == 6) {
            e.CloseEditors();
            RtfRound(e, step);
            continue;
        }
        // A move: 0 inside the text, 1 text to cell, 2 cell to text, 3 and 4
        // cell to cell.
        const std::vector<TDVTableItemInfo*> tables = e.TopTables();
        if (op > 0 && tables.empty()) continue;
        const int limits[] = {-1, 0, 1, 3};
        const int limit = limits[in.Below(4)];
        e.CloseEditors();
        e.ed->SetUndoLimit(limit);
        // The source's selection.
        TCustomDocViewEdit* source = e.ed.get();
        TDVTableItemInfo* from = nullptr;
        if (op >= 2) {
            from = tables[static_cast<size_t>(in.Below(static_cast<int>(tables.size())))];
            TDVTableInplaceEdit* cell = nullptr;
            const int row = in.Below(from->RowCount());
            const int col = in.Below(from->ColCount());
            try {
                cell = from->EditCell(row, col, -1, 0, true);
            } catch (const THandlerFailure&) {
            }
            if (cell == nullptr) continue;
            Pump();
            source = cell;
        }
        // A cell holds a few words: its ranges start near its start.
        const int64_t selFrom = in.Below(op >= 2 ? 12 : 40);
        const int64_t selLen = in.Below(30) - 5;
        SetLinearSelection(*source, selFrom, selLen);
        // The drop point.
        int x = in.Below(440) - 10;
        int y = in.Below(340) - 10;
        if (op == 1 || op >= 3) {
            TDVTableItemInfo* to = op == 3 && from != nullptr
                                       ? from
                                       : tables[static_cast<size_t>(in.Below(static_cast<int>(tables.size())))];
            const int row = in.Below(to->RowCount());
            const int col = in.Below(to->ColCount());
            if (!e.CellPoint(*to, row, col, in, x, y)) continue;
        }
        const bool ctrl = in.Chance(15);
        // What may be in the way: 1 OnCellEndEdit always raising, 2 once,
        // 3 OnChanging vetoing once the text changed. (Not OnItemAction
        // raising: the deletion and the undo of a range stop halfway then,
        // items gone without a record, whoever calls them.)
        const int failure = in.Below(8);
        const bool checkUndo = in.Chance(50);
        const std::string chars = Chars(e.D());
        int raised = 0;
        for (TDVTableItemInfo* t : e.Tables())
            t->OnCellEndEdit = [&, failure](TDVTableItemInfo*, int, int, bool) {
                if (failure == 1 || (failure == 2 && raised++ == 0)) throw THandlerFailure();
            };
        e.ed->OnChanging = [&, failure](TCustomDocViewEdit*, bool& can) {
            if (failure == 3 && Chars(e.D()) != chars) can = false;
        };
        const std::string before = e.DVF();
        const std::string textBefore = Text(e.D());
        const int steps = e.D().UndoList().Count();
        if (trace)
            fprintf(stderr, "step %d op %d limit %d failure %d ctrl %d sel %lld+%lld at %d,%d\n", step, op, limit,
                    failure, ctrl, static_cast<long long>(selFrom), static_cast<long long>(selLen), x, y);
        const int effect = Drop(e, *source, x, y, ctrl);
        Pump();
        const std::string now = Chars(e.D());
        if (effect == DROPEFFECT_MOVE && now != chars)
            Fail("a move changed the document's characters", step, "before\n" + textBefore + "\nafter\n" + Text(e.D()));
        if (effect == DROPEFFECT_NONE && e.DVF() != before)
            Fail("a drop that moved nothing changed the document", step, "before\n" + textBefore + "\nafter\n" + Text(e.D()));
        for (TDVTableItemInfo* t : e.Tables()) {
            if (const std::string fault = tabletest::GridFault(t->Rows()); !fault.empty()) Fail(fault.c_str(), step);
            t->OnCellEndEdit = nullptr;
        }
        e.ed->OnChanging = nullptr;
        // The move's step, once the cells' editors handed theirs over.
        e.CloseEditors();
        const int added = e.D().UndoList().Count() - steps;
        if (limit == 0 && added != 0) Fail("undo is off, yet a step is left", step);
        if (limit < 0 && effect == DROPEFFECT_NONE && added != 0) Fail("a drop that moved nothing left a step", step);
        if (limit < 0 && effect == DROPEFFECT_MOVE && added == 1 && checkUndo) {
            const std::string after = e.DVF();
            e.ed->Undo();
            Pump();
            if (e.DVF() != before) Fail("the move's undo did not give the document back", step);
            e.ed->Redo();
            Pump();
            if (e.DVF() != after) Fail("the move's redo did not give the moved document", step);
        }
    }
    e.CloseEditors();
    if (in.left == 0) RtfRound(e, -1);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application().RequireToolkit();
    // As the programs do when they start: without the label and table item
    // types the moved DVF reads without them.
    RegisterStandardItemTypes();
    RegisterTableItemType();
    Application().OnException = [](const std::exception&) {};
    RunOnceToWarmUp(512);
    // The toolkit's font caches fill on the first use of each path: a run
    // of varied scripts first, so that they are not taken for leaks.
    uint32_t x = 77;
    for (int run = 0; run < 48; ++run) {
        std::string bytes;
        for (int i = 0; i < 300; ++i) {
            x = x * 1103515245u + 12345u;
            bytes += static_cast<char>(x >> 16);
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    return 0;
}
