// Footnotes inside table cells, printed through the print component: the
// note's text stands at the foot of the page that holds its reference,
// below the text, numbered with the body's notes (or per page), also from a
// nested table's cell and from the rows of a table that goes on over pages.
#ifdef QUORVA_PRINT_TABLES

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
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

    // A footnote at the end of data's last paragraph; its text opens with
    // the note's own number: "<n> <word>".
    static void AddNote(TCustomDVData& data, const std::string& word, int lines = 1) {
        auto note = std::make_unique<TDVFootnoteItemInfo>(&data, 0, 0, false);
        note->ParaNo = 0;
        note->SetContinuesPara(true);
        TDVFootnoteItemInfo* raw = note.get();
        data.InsertItemAt(data.ItemListCount(), "", std::move(note));
        auto ref = std::make_unique<TDVNoteReferenceItemInfo>(raw->Document.get(), 0);
        ref->ParaNo = 0;
        raw->Document->Clear();
        raw->Document->InsertItemAt(0, "", std::move(ref));
        raw->Document->AddTextItem(" " + word, 0, {}, -1);
        for (int i = 1; i < lines; ++i) raw->Document->AddTextItem(word + "x" + std::to_string(i), 0, {}, 0);
    }

    // A table of rows x cols at the end of data; each cell holds "F<r>C<c>".
    static TDVTableItemInfo* AddTable(TCustomDVData& data, int rows, int cols) {
        auto owned = TDVTableItemInfo::CreateWithSize(rows, cols, &data);
        TDVTableItemInfo* t = owned.get();
        data.AddItem("", std::move(owned));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) Put(*t->GetCell(r, c), "F" + std::to_string(r) + "C" + std::to_string(c));
        return t;
    }
    static void Put(TDVTableCellData& cell, const std::string& text) {
        cell.Clear();
        cell.AddTextItem(text, 0, TDVTag{}, 0);
    }

    int Paginate() {
        source->Format();
        print->SetSource(source.get());
        return print->Paginate();
    }
    // Prints and reads the words back.
    testsupport::PdfBoxes Print() {
        print->Print("Notas", 1, false);
        return testsupport::PdfWordBoxes(pdf);
    }
    std::string Printed(int page) { return testsupport::PdfPageText(pdf, page); }
    // The foot of the print area (points).
    double Foot(const testsupport::PdfBoxes& b) { return b.pageHeight - print->BottomMarginMM() * 72.0 / 25.4; }
};

bool Printed(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }
bool IsNoteWord(const std::string& w) { return w.rfind("Nota", 0) == 0; }
bool IsNumber(const std::string& w) { return !w.empty() && std::all_of(w.begin(), w.end(), ::isdigit); }

// The pages on which a word is printed.
std::vector<int> PagesOf(const testsupport::PdfBoxes& b, const std::string& word) {
    std::vector<int> pages;
    for (const testsupport::PdfWord& w : b.words)
        if (w.text == word) pages.push_back(w.page);
    return pages;
}

// On every page the notes stand below every word of the text, and nothing
// goes below the print area's foot or beside the page.
void ExpectNotesBelowText(const testsupport::PdfBoxes& b, double foot) {
    std::map<int, double> textBottom, notesTop;
    for (const testsupport::PdfWord& w : b.words) {
        EXPECT_LE(w.yMax, foot + 1) << "page " << w.page << ": " << w.text;
        EXPECT_GE(w.xMin, 0) << w.text;
        EXPECT_LE(w.xMax, b.pageWidth) << w.text;
        if (IsNoteWord(w.text)) {
            auto [it, fresh] = notesTop.emplace(w.page, w.yMin);
            if (!fresh) it->second = std::min(it->second, w.yMin);
        } else if (!IsNumber(w.text)) {
            auto [it, fresh] = textBottom.emplace(w.page, w.yMax);
            if (!fresh) it->second = std::max(it->second, w.yMax);
        }
    }
    for (const auto& [page, top] : notesTop)
        if (textBottom.count(page)) {
            EXPECT_LE(textBottom[page], top) << "page " << page;
        }
}

}  // namespace tablenotes

using namespace tablenotes;

TEST(TableFootnotes, ACellsNoteAtTheFootNumberedWithTheBodys) {
    // The note's reference in a cell of the table, or in a cell of a table
    // nested in a cell; the body has a note before and one after the table.
    for (bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "nested table" : "table");
        TableNotes f("quorva_table_notes_cell");
        f.Para("Cuerpo");
        TableNotes::AddNote(f.Body(), "NotaCuerpo");
        TDVTableItemInfo* t = TableNotes::AddTable(f.Body(), 2, 2);
        TDVTableCellData* cell = t->GetCell(1, 1);
        if (nested) cell = TableNotes::AddTable(*cell, 2, 2)->GetCell(1, 1);
        TableNotes::Put(*cell, "Llamada");
        TableNotes::AddNote(*cell, "NotaCelda");
        f.Para("Final");
        TableNotes::AddNote(f.Body(), "NotaFinal");
        ASSERT_EQ(f.Paginate(), 1);
        const testsupport::PdfBoxes boxes = f.Print();
        const std::string page = f.Printed(1);
        EXPECT_TRUE(Printed(page, "1 NotaCuerpo\n")) << page;
        EXPECT_TRUE(Printed(page, "2 NotaCelda\n")) << page;
        EXPECT_TRUE(Printed(page, "3 NotaFinal\n")) << page;
        EXPECT_EQ(PagesOf(boxes, "Llamada2"), std::vector<int>{1});
        EXPECT_EQ(PagesOf(boxes, "NotaCelda"), std::vector<int>{1});
        EXPECT_LT(page.find("NotaCuerpo"), page.find("NotaCelda"));
        EXPECT_LT(page.find("NotaCelda"), page.find("NotaFinal"));
        ExpectNotesBelowText(boxes, f.Foot(boxes));
    }
}

TEST(TableFootnotes, RowsOverPagesTakeTheirNotesAlong) {
    // A long table with notes in cells of rows on its first and its last
    // page, and in a cell whose text runs on over a page end with a note in
    // each of its pieces; the table alone, or nested in the one cell of
    // another. Each note prints once, on the page of its reference,
    // numbered through the document or afresh on each page.
    const struct {
        bool nested, reset;
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const auto& [nested, reset] : cases) {
        SCOPED_TRACE(reset ? "numbered per page" : "numbered through");
        SCOPED_TRACE(nested ? "nested table" : "table");
        TableNotes f("quorva_table_notes_rows");
        f.style.FootnotePageReset = reset;
        f.Para("Cuerpo");
        TableNotes::AddNote(f.Body(), "NotaCuerpo");
        TCustomDVData& holder = nested ? *TableNotes::AddTable(f.Body(), 1, 1)->GetCell(0, 0) : f.Body();
        TDVTableItemInfo* t = TableNotes::AddTable(holder, 90, 2);
        TableNotes::Put(*t->GetCell(3, 1), "LlamadaA");
        TableNotes::AddNote(*t->GetCell(3, 1), "NotaA");
        // A cell of 80 lines, the first and the last with a note.
        TDVTableCellData& tall = *t->GetCell(20, 1);
        TableNotes::Put(tall, "LlamadaB");
        TableNotes::AddNote(tall, "NotaB");
        for (int i = 0; i < 78; ++i) tall.AddTextItem("renglon" + std::to_string(i), 0, TDVTag{}, 0);
        tall.AddTextItem("LlamadaC", 0, TDVTag{}, 0);
        TableNotes::AddNote(tall, "NotaC");
        TableNotes::Put(*t->GetCell(88, 1), "LlamadaD");
        TableNotes::AddNote(*t->GetCell(88, 1), "NotaD");
        const int pages = f.Paginate();
        ASSERT_GE(pages, 3);
        const testsupport::PdfBoxes boxes = f.Print();
        ExpectNotesBelowText(boxes, f.Foot(boxes));
        // The page of each reference, and the number each note gets there.
        std::map<int, int> onPage;  // notes so far on a page
        int running = 1;            // NotaCuerpo on page 1
        onPage[1] = 1;
        int lastPage = 1;
        for (const char* id : {"A", "B", "C", "D"}) {
            SCOPED_TRACE(id);
            const std::string word = std::string("Nota") + id;
            std::vector<int> at;
            for (int n = 1; n <= 5 && at.empty(); ++n)
                at = PagesOf(boxes, std::string("Llamada") + id + std::to_string(n));
            ASSERT_EQ(at.size(), 1u) << "the reference prints once";
            ASSERT_EQ(PagesOf(boxes, word), at) << "the note prints once, on its reference's page";
            const int page = at[0];
            EXPECT_GE(page, lastPage);
            lastPage = page;
            const int number = reset ? ++onPage[page] : ++running;
            const std::string text = f.Printed(page);
            EXPECT_TRUE(Printed(text, std::string("Llamada") + id + std::to_string(number))) << text;
            EXPECT_TRUE(Printed(text, std::to_string(number) + " " + word + "\n")) << text;
        }
        // The notes of the tall cell stand on different pages, and the
        // last row on a later one still.
        EXPECT_LT(PagesOf(boxes, "NotaB")[0], PagesOf(boxes, "NotaC")[0]);
        EXPECT_EQ(PagesOf(boxes, "NotaD")[0], pages);
    }
}

TEST(TableFootnotes, ARowAtThePageEndLeavesRoomForItsNote) {
    // The reference's row would end page 1 without its note, which is ten
    // lines tall. The row is cut or moved so that the note fits below the
    // table on the page of its reference, at every offset of the table.
    TableNotes probe("quorva_table_notes_probe");
    probe.Para("Cuerpo");
    TableNotes::AddTable(probe.Body(), 80, 2);
    ASSERT_GE(probe.Paginate(), 2);
    TDVTablePrintInfo* info = nullptr;
    for (int i = 0; i < probe.Data().DrawLines.Count() && info == nullptr; ++i)
        info = dynamic_cast<TDVTablePrintInfo*>(probe.Data().DrawLines.Items(i));
    ASSERT_NE(info, nullptr);
    ASSERT_GE(info->SliceCount(), 2);
    const TDVTablePrintPart& first = *info->Slice(0);
    const int atEnd = (*first.RowIndex)[first.RowCount() - 1];
    for (int before = 0; before < 3; ++before) {
        SCOPED_TRACE(testing::Message() << before << " lines before the table");
        TableNotes f("quorva_table_notes_page_end");
        f.Para("Cuerpo");
        for (int i = 0; i < before; ++i) f.Para("Linea" + std::to_string(i));
        TDVTableItemInfo* t = TableNotes::AddTable(f.Body(), 80, 2);
        TableNotes::Put(*t->GetCell(atEnd, 1), "Llamada");
        TableNotes::AddNote(*t->GetCell(atEnd, 1), "NotaLarga", 10);
        ASSERT_GE(f.Paginate(), 2);
        const testsupport::PdfBoxes boxes = f.Print();
        ExpectNotesBelowText(boxes, f.Foot(boxes));
        const std::vector<int> at = PagesOf(boxes, "Llamada1");
        ASSERT_EQ(at.size(), 1u);
        EXPECT_EQ(PagesOf(boxes, "NotaLarga"), at);
        EXPECT_EQ(PagesOf(boxes, "NotaLargax9"), at);
        // Every row prints once.
        for (int r = 0; r < 80; ++r)
            if (r != atEnd) {
                EXPECT_EQ(PagesOf(boxes, "F" + std::to_string(r) + "C1").size(), 1u) << r;
            }
    }
}

TEST(TableFootnotes, AWholeTableMovedOnTakesItsNotes) {
    // A table that is never cut (rows may not split) fits at the end of
    // page 1 only without the note in its cell: it moves to page 2, and its
    // note with it, printed once.
    TableNotes f("quorva_table_notes_whole");
    TDVTableItemInfo* t = nullptr;
    int pageOfTable = 1;
    for (int lines = 0; lines < 200 && pageOfTable == 1; ++lines) {
        f.source->Clear();
        for (int i = 0; i < lines; ++i) f.Para("Linea" + std::to_string(i));
        t = TableNotes::AddTable(f.Body(), 2, 2);
        t->PrintOptions = static_cast<TDVTablePrintOptions>(t->PrintOptions & ~dvtoRowsSplit);
        TableNotes::Put(*t->GetCell(1, 1), "Llamada");
        TableNotes::AddNote(*t->GetCell(1, 1), "NotaTabla", 8);
        ASSERT_GE(f.Paginate(), 1);
        TPrintableDVData& d = f.Data();
        const int line = d.FindFirstDrawItemOfItem(d.ItemListCount() - 1);
        for (int p = 1; p <= d.Pages.Count(); ++p)
            if (d.Pages.Page(p).StartDrawItemNo <= line) pageOfTable = p;
    }
    ASSERT_EQ(pageOfTable, 2);
    EXPECT_EQ(f.Data().Pages.Page(1).FootnoteRefs, nullptr);
    const testsupport::PdfBoxes boxes = f.Print();
    EXPECT_EQ(PagesOf(boxes, "Llamada1"), std::vector<int>{2});
    EXPECT_EQ(PagesOf(boxes, "NotaTabla"), std::vector<int>{2});
    ExpectNotesBelowText(boxes, f.Foot(boxes));
}

TEST(TableFootnotes, ANoteTenTablesDeep) {
    // A note in the innermost cell of tables nested ten deep, every level
    // with rows that may be cut: printed in bounded time, on the page of its
    // reference, with nothing outside the page.
    TableNotes f("quorva_table_notes_deep");
    f.Para("Cuerpo");
    TDVTableItemInfo* t = TableNotes::AddTable(f.Body(), 2, 2);
    for (int level = 1; level < 10; ++level) t = TableNotes::AddTable(*t->GetCell(1, 1), 2, 2);
    TableNotes::Put(*t->GetCell(1, 1), "L");
    TableNotes::AddNote(*t->GetCell(1, 1), "NotaHonda");
    f.Para("Final");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_GE(f.Paginate(), 1);
    const testsupport::PdfBoxes boxes = f.Print();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(PagesOf(boxes, "NotaHonda").size(), 1u);
    ExpectNotesBelowText(boxes, f.Foot(boxes));
}

#endif
