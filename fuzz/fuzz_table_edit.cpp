// A table built from the input (sizes, merges, properties over the full
// 32-bit range) in a focused editor, then a script of the table's
// operations with arguments in and out of range: rows and columns inserted
// and deleted, merges, empty rows dropped, properties by name, attributes
// copied, selected cells cleared or restyled, typing in cells with Tab
// between them, mouse presses anywhere, undo and redo, and keys queued
// behind a move to another cell with the menu's undo and redo between them
// (no message handled until the last). Only the documented errors may be
// raised; after every step the grid holds; a run without "Undo error",
// redone to its end, then undone whole and redone whole, gives back the
// first and the last bytes of the document, and raises nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <string>

#include "FuzzInput.h"
#include "GridCheck.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/Forms.h"
#include "platform/ui/UiTesting.h"
#include "richtext/edit/DVEdit.h"
#include "richtext/edit/DVTableEdit.h"

using namespace richtext;
using namespace platform;

namespace {

constexpr int kMaxScript = 48;

[[noreturn]] void Fail(const char* what, int step, const std::string& detail = std::string()) {
    fprintf(stderr, "%s at script step %d\n%s\n", what, step, detail.c_str());
    abort();
}

void Pump() {
    for (int i = 0; i < 2; ++i) Application().ProcessMessages();
}

bool Documented(const EDocViewError& e) {
    const std::string m = e.what();
    return m == dverr::InvalidRowCol || m == dverr::NoMemory || m == dverr::UndoError ||
           m == "Parameters for cell merging are not correct";
}

std::string Bytes(TCustomDocViewEdit& ed) {
    TMemoryStream ms;
    ed.WriteDVF(ms, false);
    return ms.AsString();
}

// An index or count near the grid, now and then one far outside it (past
// the grid's bounds, so that a huge count is refused before anything is
// made rather than building a grid too big to lay out in time).
int Arg(FuzzInput& in) {
    if (!in.Chance(5)) return static_cast<int>(in.Byte() % 10) - 1;
    const int32_t v = in.Int();
    return v >= 0 ? static_cast<int>(std::max<int64_t>(v, int64_t{1} << 20)) : v;
}

constexpr const char* kTableProps[] = {"BorderWidth", "CellBorderWidth", "CellHSpacing", "CellVSpacing",
                                       "CellHPadding", "CellVPadding", "BestWidth", "BorderStyle",
                                       "HRuleWidth", "VRuleWidth", "HeadingRowCount", "Color", "Options"};
constexpr const char* kCellProps[] = {"Color", "BestWidth", "BestHeight", "VAlign", "BackgroundStyle"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    TDVStyle style;
    style.TextStyles().Add();
    style.TextStyles().Add();
    style.ParaStyles().Add();
    TForm form;
    form.SetBounds(0, 0, 360, 260);
    TDocViewEdit ed(&form);
    ed.SetAlign(TAlign::alClient);
    ed.SetStyle(&style);
    ed.AddStyledText("antes", 0, 0);
    auto owned = TDVTableItemInfo::CreateWithSize(1 + in.Byte() % 5, 1 + in.Byte() % 5, &ed.EditData());
    TDVTableItemInfo* t = owned.get();
    ed.AddItem("", std::move(owned));
    ed.AddStyledText("después", 0, 0);
    for (int r = 0; r < t->RowCount(); ++r)
        for (int c = 0; c < t->ColCount(); ++c)
            if (in.Byte() % 3 != 0) t->GetCell(r, c)->AddTextItemRaw(std::to_string(r) + "." + std::to_string(c), 0, TDVTag{}, 0);
    try {
        for (int k = in.Byte() % 3; k > 0; --k) t->Rows().MergeCells(Arg(in), Arg(in), Arg(in), Arg(in), false, true, false);
        for (int k = in.Byte() % 4; k > 0; --k) t->WriteIntProperty(kTableProps[in.Below(13)], in.Int());
    } catch (const EDocViewError& e) {
        if (!Documented(e)) abort();
    }
    if (const std::string fault = tabletest::GridFault(t->Rows()); !fault.empty()) Fail(fault.c_str(), -1);
    form.Show();
    ed.Format();
    ed.SetFocus();
    Pump();
    ed.EditData().UndoList().Clear();
    const std::string first = Bytes(ed);
    bool undoFailed = false;

    const bool trace = getenv("QUORVA_FUZZ_TRACE") != nullptr;
    for (int step = 0; step < kMaxScript && in.left > 0; ++step) {
        const int R = t->RowCount(), C = t->ColCount();
        const int op = in.Below(15);
        if (trace)
            fprintf(stderr, "step %d op %d steps %d redo %d size %zu\n", step, op, ed.EditData().UndoList().Count(),
                    ed.EditData().RedoList().Count(), Bytes(ed).size());
        try {
            switch (op) {
                case 0: t->InsertRows(Arg(in), Arg(in), Arg(in), in.Chance(50)); break;
                case 1: t->InsertCols(Arg(in), Arg(in), Arg(in), in.Chance(50)); break;
                case 2: t->DeleteRows(Arg(in), Arg(in), in.Chance(50)); break;
                case 3: t->DeleteCols(Arg(in), Arg(in), in.Chance(50)); break;
                case 4: t->MergeCells(Arg(in), Arg(in), Arg(in), Arg(in)); break;
                case 5: t->DeleteEmptyRows(); break;
                case 6: t->ChangeTableIntProperty(kTableProps[in.Below(13)], in.Int()); break;
                case 7: t->ChangeCellIntProperty(Arg(in), Arg(in), kCellProps[in.Below(5)], in.Int()); break;
                case 8: {
                    int mr = -1, mc = -1;
                    const TDVTableCellData* source = t->Rows().GetMainCell(Arg(in), Arg(in), mr, mc);
                    if (source != nullptr) t->AssignCellAttributes(Arg(in), Arg(in), *source);
                    break;
                }
                case 9:
                    t->SelectCells(Arg(in), Arg(in), Arg(in), Arg(in));
                    if (in.Chance(50)) t->ClearSelectedCells();
                    else t->ApplyStyleToSelectedCells(in.Below(6), in.Below(3) - 1);
                    t->DeselectCells();
                    break;
                case 10: {
                    TDVTableInplaceEdit* cell = t->EditCell(Arg(in), Arg(in), in.Below(3) - 2, 0, in.Chance(50));
                    if (cell == nullptr) break;
                    for (int k = in.Below(4); k > 0; --k) {
                        const char ch = static_cast<char>('a' + in.Below(26));
                        SendToolkitKey(*cell, ch, std::string(1, ch));
                    }
                    if (in.Chance(50)) SendToolkitKey(*cell, kToolkitKeyTab, "\t", in.Chance(30) ? ssShift : 0);
                    Pump();
                    if (t->InplaceEditor() != nullptr && in.Chance(70)) t->CloseInplaceEditor();
                    Pump();
                    break;
                }
                case 11: {
                    const int x = in.Below(400) - 20, y = in.Below(300) - 20;
                    SendToolkitMouse(ed, TToolkitMouse::Press, TMouseButton::mbLeft, x, y);
                    SendToolkitMouse(ed, TToolkitMouse::Release, TMouseButton::mbLeft, x, y);
                    Pump();
                    break;
                }
                case 12:
                    ed.Undo();
                    Pump();
                    break;
                case 14: {
                    // A letter and Tab in a cell, handled; then keys to the
                    // focused editor and the menu's undo and redo, none
                    // handled until the last.
                    TDVTableInplaceEdit* cell = t->EditCell(Arg(in), Arg(in), -2, 0, true);
                    if (cell == nullptr) break;
                    SendToolkitKey(*cell, 'D', "d");
                    SendToolkitKey(*cell, kToolkitKeyTab, "\t");
                    Pump();
                    for (int k = 1 + in.Below(20); k > 0; --k) {
                        const TShiftState ctrl = in.Chance(50) ? ssCtrl : 0;
                        switch (in.Below(8)) {
                            case 0: ed.Undo(); break;
                            case 1: ed.Redo(); break;
                            case 2: SendToolkitKey(ed, kToolkitKeyLeft, ""); break;
                            case 3: SendToolkitKey(ed, kToolkitKeyRight, ""); break;
                            case 4: SendToolkitKey(ed, in.Chance(50) ? kToolkitKeyUp : kToolkitKeyDown, ""); break;
                            case 5: SendToolkitKey(ed, kToolkitKeyEnd, "", ctrl); break;
                            case 6: SendToolkitKey(ed, kToolkitKeyTab, "\t", ctrl); break;
                            default: SendToolkitKey(ed, 'X', "x"); break;
                        }
                    }
                    Pump();
                    break;
                }
                default:
                    ed.Redo();
                    Pump();
                    break;
            }
        } catch (const EDocViewError& e) {
            if (!Documented(e)) Fail(e.what(), step);
            if (std::string(e.what()) == dverr::UndoError) undoFailed = true;
        }
        if (const std::string fault = tabletest::GridFault(t->Rows()); !fault.empty()) Fail(fault.c_str(), step);
        if (R > 40 || C > 40) break;
    }
    if (t->InplaceEditor() != nullptr) t->CloseInplaceEditor();
    Pump();
    if (undoFailed) return 0;
    // The far end first: steps undone by the script are redone.
    TDVEditDVData& d = ed.EditData();
    try {
        while (d.RedoList().Count() > 0) ed.Redo();
        const std::string last = Bytes(ed);
        while (d.UndoList().Count() > 0) ed.Undo();
        if (Bytes(ed) != first) Fail("undoing everything did not give the first document", -1);
        while (d.RedoList().Count() > 0) ed.Redo();
        if (Bytes(ed) != last) Fail("redoing everything did not give the last document", -1);
    } catch (const std::exception& e) {
        Fail("walking the history raised", -1, e.what());
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application().RequireToolkit();
    RunOnceToWarmUp(512);
    // The toolkit's font caches fill on the first use of each path: a run
    // of varied scripts first, so that they are not taken for leaks.
    uint32_t x = 43;
    for (int run = 0; run < 64; ++run) {
        std::string bytes;
        for (int i = 0; i < 400; ++i) {
            x = x * 1103515245u + 12345u;
            bytes += static_cast<char>(x >> 16);
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    return 0;
}
