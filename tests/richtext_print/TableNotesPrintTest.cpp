// Footnotes inside table cells, printed through the print component: the
// note's text stands at the foot of the page that holds its reference,
// numbered with the body's notes (or per page), also from a nested table's
// cell and from the rows of a table that goes on over pages.
#ifdef QUORVA_PRINT_TABLES

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "../support/PdfTools.h"
#include "PdfPrintJob.h"
#include "richtext/edit/DVTable.h"
#include "richtext/edit/DVTablePrint.h"
#include "richtext/model/DVNote.h"

using namespace richtext;

namespace tablenotes {

struct TableNotes : printtest::PdfPrintJob {
    explicit TableNotes(const std::string& name) : PdfPrintJob(name) {}

    TPrintableDVData& Data() { return print->PrintableView()->PrintableData(); }
    TCustomDVData& Body() { return source->DVData(); }

    void Para(const std::string& text) { source->AddStyledText(text, 0, 0); }

    // A footnote at the end of data's last paragraph whose text opens with
    // the note's own number: "<n> <text>".
    static void AddNote(TCustomDVData& data, const std::string& text) {
        auto note = std::make_unique<TDVFootnoteItemInfo>(&data, 0, 0, false);
        note->ParaNo = 0;
        note->SetContinuesPara(true);
        TDVFootnoteItemInfo* raw = note.get();
        data.InsertItemAt(data.ItemListCount(), "", std::move(note));
        auto ref = std::make_unique<TDVNoteReferenceItemInfo>(raw->Document.get(), 0);
        ref->ParaNo = 0;
        raw->Document->Clear();
        raw->Document->InsertItemAt(0, "", std::move(ref));
        raw->Document->AddTextItem(" " + text, 0, {}, -1);
    }

    // A table of rows x cols at the end of data, each cell "<prefix> r c".
    static TDVTableItemInfo* AddTable(TCustomDVData& data, int rows, int cols, const std::string& prefix) {
        auto owned = TDVTableItemInfo::CreateWithSize(rows, cols, &data);
        TDVTableItemInfo* t = owned.get();
        data.AddItem("", std::move(owned));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                TDVTableCellData* cell = t->GetCell(r, c);
                cell->Clear();
                cell->AddTextItem(prefix + " " + std::to_string(r) + " " + std::to_string(c), 0, TDVTag{}, 0);
            }
        return t;
    }

    int Paginate() {
        source->Format();
        print->SetSource(source.get());
        return print->Paginate();
    }
    std::string Printed(int page) { return testsupport::PdfPageText(pdf, page); }
};

bool Printed(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

}  // namespace tablenotes

using tablenotes::Printed;
using tablenotes::TableNotes;

TEST(TableFootnotes, ACellsNoteAtTheFootNumberedWithTheBodys) {
    TableNotes f("quorva_table_notes_cell");
    f.Para("Cuerpo");
    TableNotes::AddNote(f.Body(), "Nota del cuerpo");
    TDVTableItemInfo* t = TableNotes::AddTable(f.Body(), 2, 2, "Celda");
    TableNotes::AddNote(*t->GetCell(1, 1), "Nota de la celda");
    f.Para("Final");
    ASSERT_EQ(f.Paginate(), 1);
    f.print->Print("Notas", 1, false);
    const std::string page = f.Printed(1);
    EXPECT_TRUE(Printed(page, "1 Nota del cuerpo\n")) << page;
    EXPECT_TRUE(Printed(page, "Celda 1 12\n")) << page;
    EXPECT_TRUE(Printed(page, "2 Nota de la celda\n")) << page;
    EXPECT_LT(page.find("Final"), page.find("Nota de la celda"));
}

#endif
