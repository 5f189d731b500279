// An editor on an offscreen form holding a paragraph, a table and another
// paragraph, with helpers to read the grid and the whole document back.
#pragma once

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

    // Replaces the cell's text.
    void Put(int r, int c, const std::string& text) {
        TDVTableCellData* cell = t->GetCell(r, c);
        cell->Clear();
        cell->AddTextItemRaw(text, 0, TDVTag{}, 0);
    }

    std::string Dvf() {
        platform::TMemoryStream ms;
        EXPECT_TRUE(ed->WriteDVF(ms, false));
        return ms.AsString();
    }
    int Steps() { return D().UndoList().Count(); }
    int RedoSteps() { return D().RedoList().Count(); }
    std::string Grid() { return tabletest::Snapshot(t->Rows()); }
    std::string Fault() { return tabletest::GridFault(t->Rows()); }
};

}  // namespace tableedit
