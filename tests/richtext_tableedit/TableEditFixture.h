// An editor on an offscreen form holding a paragraph, a table and another
// paragraph, with helpers to read the grid and the whole document back.
#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "EditorOnForm.h"
#include "GridCheck.h"
#include "GridUndo.h"
#include "platform/rtl/Classes.h"
#include "richtext/edit/DVEDVData.h"
#include "richtext/edit/DVEdit.h"
#include "richtext/edit/DVTable.h"

namespace tableedit {

using namespace richtext;

// Replaces a cell's text.
inline void PutCell(TDVTableItemInfo& t, int r, int c, const std::string& text) {
    TDVTableCellData* cell = t.GetCell(r, c);
    cell->Clear();
    cell->AddTextItemRaw(text, 0, TDVTag{}, 0);
}

// The text of cell (r, c) of t, from the cell's editor while one edits it.
inline std::string CellText(TDVTableItemInfo& t, int r, int c) {
    TCustomDVData* d = t.GetCell(r, c)->GetEditingData();
    std::string s;
    for (int i = 0; i < d->ItemListCount(); ++i) s += d->GetItemRawText(i);
    return s;
}

// Whether two colours agree within tolerance on each of their channels.
inline bool ColourNear(platform::TColor a, platform::TColor b, int tolerance = 12) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// Opens the editor of cell (r, c) of a table nested in a cell whose editor
// is open; nullptr when it does not open.
inline TDVTableInplaceEdit* OpenNested(TDVTableItemInfo& in, int r, int c) {
    return in.StartCellEditing(r, c, true, false, false, true) ? in.InplaceEditor() : nullptr;
}

// Adds a rows x cols table after the items of cell (r, c) of t; returns it.
inline TDVTableItemInfo* NestTable(TDVTableItemInfo& t, int r, int c, int rows, int cols) {
    auto inner = TDVTableItemInfo::CreateWithSize(rows, cols, t.GetCell(r, c));
    TDVTableItemInfo* in = inner.get();
    t.GetCell(r, c)->AddItem("", std::move(inner));
    return in;
}

// The editor's whole document as DVF.
template <class TEditor>
std::string DvfOf(TEditor& ed) {
    platform::TMemoryStream ms;
    EXPECT_TRUE(ed.WriteDVF(ms, false));
    return ms.AsString();
}

struct TableEditor : editortest::EditorOnForm {
    TDVTableItemInfo* t = nullptr;

    TableEditor(int rows, int cols, int width = 500, int height = 400) {
        style.TextStyles().Add();
        style.ParaStyles().Add();
        if (style.TextStyles().Count() < 2) style.TextStyles().Add();
        MakeEditor(width, height);
        ed->AddStyledText("antes", 0, 0);
        auto table = TDVTableItemInfo::CreateWithSize(rows, cols, &D());
        t = table.get();
        ed->AddItem("", std::move(table));
        ed->AddStyledText("después", 0, 0);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) Put(r, c, std::to_string(r) + "," + std::to_string(c));
        form.Show();
        ed->Format();
    }

    void Put(int r, int c, const std::string& text) { PutCell(*t, r, c, text); }
    std::string Dvf() { return DvfOf(*ed); }
    int Steps() { return D().UndoList().Count(); }
    int RedoSteps() { return D().RedoList().Count(); }
    std::string Grid() { return tabletest::Snapshot(t->Rows()); }
    std::string Fault() { return tabletest::GridFault(t->Rows()); }

    // The table's layout as the record and the cells hold it: sizes, places
    // and every cell's formatted lines.
    static std::string LayoutOf(TDVTableItemInfo& table) {
        const TDVTableItemFormattingInfo& f = table.FormattingInfo();
        std::string s = "table " + std::to_string(f.TableWidth) + "x" + std::to_string(f.TableHeight) + "\ncols";
        for (int c = 0; c < f.ColWidths.Count(); ++c)
            s += " " + std::to_string(f.ColStarts[c]) + "+" + std::to_string(f.ColWidths[c]);
        s += "\nrows";
        for (int r = 0; r < f.RowHeights.Count(); ++r)
            s += " " + std::to_string(f.RowStarts[r]) + "+" + std::to_string(f.RowHeights[r]);
        for (int r = 0; r < table.RowCount(); ++r)
            for (int c = 0; c < table.Rows().Items(r)->Count(); ++c) {
                TDVTableCellData* cell = table.Rows().Items(r)->GetCell(c);
                if (cell == nullptr) continue;
                s += "\ncell " + std::to_string(r) + "," + std::to_string(c) + " at " + std::to_string(cell->Left) +
                     "," + std::to_string(cell->Top) + " " + std::to_string(cell->Width) + "x" +
                     std::to_string(cell->Height) + " doc " + std::to_string(cell->DocumentHeight) + ":";
                for (int i = 0; i < cell->DrawLines.Count(); ++i) {
                    const TDVDrawLineInfo* d = cell->DrawLines[i];
                    s += " " + std::to_string(d->ItemNo) + "@" + std::to_string(d->Left) + "," + std::to_string(d->Top) +
                         "/" + std::to_string(d->Width);
                }
            }
        return s;
    }
    // Empty when the table's layout is the one a layout of every cell from
    // scratch gives at the same width.
    std::string LayoutFault() {
        TDVTableItemFormattingInfo& f = t->FormattingInfo();
        if (f.DocWidth < 0) return "";
        const std::string kept = LayoutOf(*t);
        t->Layout(f.DocWidth, true, nullptr, f);
        const std::string fresh = LayoutOf(*t);
        return kept == fresh ? "" : "kept layout:\n" + kept + "\nfresh layout:\n" + fresh;
    }
};

}  // namespace tableedit
