// Footnotes inside table cells, printed through the print component: the
// note's text stands at the foot of the page that holds its reference,
// below the text, numbered with the body's notes (or per page), also from a
// nested table's cell and from the rows of a table that goes on over pages.
#ifdef QUORVA_PRINT_TABLES

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../support/PdfTools.h"
#include "../support/Sanitized.h"
#include "PdfPrintJob.h"
#include "richtext/edit/DVTable.h"
#include "richtext/edit/DVTablePrint.h"
#include "richtext/model/DVNote.h"

using namespace richtext;

namespace tablenotes {

struct TableNotes : printtest::PdfPrintJob {
    explicit TableNotes(const std::string& name) : PdfPrintJob(name) {}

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

TEST(TableFootnotes, ATableKeptWholeTallerThanThePageKeepsItsNotes) {
    // A table that is not cut into slices (rows may not split, or every
    // row repeats as a heading) and is taller than a page stands alone on
    // its page and overruns it; the note of a cell in its first row, or of
    // a table nested there, is that page's all the same (placed below the
    // text, it overruns with it).
    const struct {
        const char* name;
        bool headings;  // every row a heading row (else rows may not split)
        bool nested;
    } cases[] = {
        {"rows may not split", false, false},
        {"rows may not split, nested", false, true},
        {"every row a heading", true, false},
        {"every row a heading, nested", true, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TableNotes f("quorva_table_notes_kept_whole");
        f.Para("Cuerpo");
        const int rows = 150;
        TDVTableItemInfo* t = TableNotes::AddTable(f.Body(), rows, 2);
        if (k.headings) t->HeadingRowCount = rows;
        else t->PrintOptions = static_cast<TDVTablePrintOptions>(t->PrintOptions & ~dvtoRowsSplit);
        TDVTableCellData* cell = t->GetCell(0, 1);
        if (k.nested) cell = TableNotes::AddTable(*cell, 1, 1)->GetCell(0, 0);
        TableNotes::Put(*cell, "Llamada");
        TableNotes::AddNote(*cell, "NotaTabla", 3);
        const TCustomDVItemInfo* note = cell->GetItem(cell->ItemListCount() - 1);
        f.Para("Final");
        const int pages = f.Paginate();
        ASSERT_GE(pages, 2);
        TPrintableDVData& d = f.Data();
        const int line = d.FindFirstDrawItemOfItem(1);
        for (int p = 1; p <= pages; ++p) {
            SCOPED_TRACE(testing::Message() << "page " << p);
            int first = 0, part = -1, last = 0;
            d.GetPageDrawRange(p, first, part, last);
            const TDVFootnoteRefList* list = d.Pages.Page(p).FootnoteRefs.get();
            const bool listed = list != nullptr && list->Find(note) >= 0;
            EXPECT_EQ(listed, first <= line && line <= last);
        }
    }
}

TEST(TableFootnotes, ACellSpanningIntoARowThatMovesOnPrintsWhole) {
    // The second cell of the first row spans the table's three rows; the
    // third row cannot be cut (its fixed height is taller than a page), so
    // the first slice ends after row two. The spanning cell's lines, which
    // reach below row two, go on in the first slice (or in the next where
    // they run past the page): each prints once.
    for (int lines : {40, 150}) {
        SCOPED_TRACE(testing::Message() << lines << " lines in the spanning cell");
        TableNotes f("quorva_table_notes_span");
        f.Para("Cuerpo");
        TDVTableItemInfo* t = TableNotes::AddTable(f.Body(), 3, 2);
        ASSERT_TRUE(t->MergeCells(0, 1, 1, 3));
        TDVTableCellData& span = *t->GetCell(0, 1);
        TableNotes::Put(span, "Largo0");
        for (int i = 1; i < lines; ++i) span.AddTextItem("Largo" + std::to_string(i), 0, TDVTag{}, 0);
        t->GetCell(2, 0)->BestHeight = 3000;
        f.Para("Final");
        ASSERT_GE(f.Paginate(), 2);
        const testsupport::PdfBoxes boxes = f.Print();
        for (int i = 0; i < lines; ++i) EXPECT_EQ(PagesOf(boxes, "Largo" + std::to_string(i)).size(), 1u) << i;
        for (const char* word : {"F0C0", "F1C0", "F2C0", "Final"}) EXPECT_EQ(PagesOf(boxes, word).size(), 1u) << word;
    }
}

TEST(TableFootnotes, ATableKeptWholeInACutRowOverrunsWithItsRow) {
    // The first cell of a row cut over pages holds a line and a nested table
    // kept whole (rows may not split, or every row a heading row) taller
    // than the print area but not than the paper (a deep bottom margin).
    // The second cell goes on over three pages. The nested table moves to
    // the second page, where it begins its cell's page alone and ends
    // there: it overruns the print area as a body line does, and the row
    // cut on that page reaches down to it, so none of its lines is lost.
    const struct {
        const char* name;
        bool headings;
    } cases[] = {
        {"rows may not split", false},
        {"every row a heading", true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TableNotes f("quorva_table_kept_whole_in_cut_row");
        f.print->SetBottomMarginMM(120);
        f.Para("Cuerpo");
        TDVTableItemInfo* t = TableNotes::AddTable(f.Body(), 1, 2);
        TableNotes::Put(*t->GetCell(0, 0), "Antes");
        const int nestedRows = 40;
        TDVTableItemInfo* nested = TableNotes::AddTable(*t->GetCell(0, 0), nestedRows, 1);
        for (int r = 0; r < nestedRows; ++r) TableNotes::Put(*nested->GetCell(r, 0), "Anidada" + std::to_string(r));
        if (k.headings) nested->HeadingRowCount = nestedRows;
        else nested->PrintOptions = static_cast<TDVTablePrintOptions>(nested->PrintOptions & ~dvtoRowsSplit);
        TDVTableCellData& tall = *t->GetCell(0, 1);
        TableNotes::Put(tall, "Largo0");
        const int lines = 100;
        for (int i = 1; i < lines; ++i) tall.AddTextItem("Largo" + std::to_string(i), 0, TDVTag{}, 0);
        f.Para("Final");
        ASSERT_GE(f.Paginate(), 3);
        const testsupport::PdfBoxes boxes = f.Print();
        double lowest = 0;
        for (int r = 0; r < nestedRows; ++r) {
            const std::string word = "Anidada" + std::to_string(r);
            const std::vector<int> pages = PagesOf(boxes, word);
            EXPECT_EQ(pages, std::vector<int>{2}) << word;
            for (const testsupport::PdfWord& w : boxes.words)
                if (w.text == word) lowest = std::max(lowest, w.yMax);
        }
        // The case holds: the nested table does overrun the print area.
        EXPECT_GT(lowest, f.Foot(boxes));
        for (int i = 0; i < lines; ++i) EXPECT_EQ(PagesOf(boxes, "Largo" + std::to_string(i)).size(), 1u) << i;
        for (const char* word : {"Cuerpo", "Antes", "Final"}) EXPECT_EQ(PagesOf(boxes, word).size(), 1u) << word;
    }
}

TEST(TableFootnotes, ANestedTableKeptWholeBesideACellLeavesItsLinesForTheNote) {
    // A row that breaks the page begins page 2 below the repeated heading
    // row: its first cell begins with a nested table of heading rows only,
    // printed whole, most of a page tall; the cell beside it goes on over
    // pages and one of its early lines references a note of a third of a
    // page. The slice cannot end above the nested table, but the cell beside
    // it can end before the reference: the reference and its note move on
    // together, and no note runs out of the print area. With the reference
    // on the cell's first line nothing can move: the note stays with it and
    // overruns.
    for (int refLine : {12, 0}) {
        SCOPED_TRACE(testing::Message() << "the reference on line " << refLine);
        TableNotes f("quorva_table_notes_whole_nested");
        f.Para("Cuerpo");
        TDVTableItemInfo* t = TableNotes::AddTable(f.Body(), 4, 2);
        t->HeadingRowCount = 1;
        t->Rows().GetItem(2)->PageBreakBefore = true;
        TDVTableCellData& first = *t->GetCell(2, 0);
        first.Clear();
        const int nestedLines = 34;
        TDVTableItemInfo* nested = TableNotes::AddTable(first, 1, 1);
        nested->HeadingRowCount = 1;
        TDVTableCellData& inner = *nested->GetCell(0, 0);
        TableNotes::Put(inner, "Anidada0");
        for (int i = 1; i < nestedLines; ++i) inner.AddTextItem("Anidada" + std::to_string(i), 0, TDVTag{}, 0);
        first.AddTextItem("Despues", 0, TDVTag{}, 0);
        TDVTableCellData& beside = *t->GetCell(2, 1);
        beside.Clear();
        const int lines = 80;
        for (int i = 0; i < lines; ++i) {
            beside.AddTextItem("Linea" + std::to_string(i), 0, TDVTag{}, 0);
            if (i == refLine) TableNotes::AddNote(beside, "NotaLarga", 18);
        }
        f.Para("Final");
        ASSERT_GE(f.Paginate(), 3);
        const testsupport::PdfBoxes boxes = f.Print();
        // The line with the reference ends with the note's number.
        auto word = [&](int i) { return "Linea" + std::to_string(i) + (i == refLine ? "1" : ""); };
        const std::vector<int> ref = PagesOf(boxes, word(refLine));
        ASSERT_EQ(ref.size(), 1u);
        EXPECT_EQ(PagesOf(boxes, "NotaLarga"), ref);
        EXPECT_EQ(PagesOf(boxes, "Anidada0"), std::vector<int>{2});
        for (int i = 0; i < nestedLines; ++i) EXPECT_EQ(PagesOf(boxes, "Anidada" + std::to_string(i)).size(), 1u) << i;
        for (int i = 0; i < lines; ++i) EXPECT_EQ(PagesOf(boxes, word(i)).size(), 1u) << i;
        // The heading row repeats above the row on page 2.
        const std::vector<int> heading = PagesOf(boxes, "F0C0");
        EXPECT_NE(std::find(heading.begin(), heading.end(), 2), heading.end());
        if (refLine > 0) {
            EXPECT_EQ(ref, std::vector<int>{3});
            ExpectNotesBelowText(boxes, f.Foot(boxes));
        } else {
            // Nothing else shares the page with the note's overrun.
            EXPECT_EQ(ref, std::vector<int>{2});
            EXPECT_EQ(PagesOf(boxes, "Linea1"), std::vector<int>{3});
        }
    }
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
    ASSERT_GE(f.Paginate(), 1);
    const testsupport::PdfBoxes boxes = f.Print();
    EXPECT_EQ(PagesOf(boxes, "NotaHonda").size(), 1u);
    ExpectNotesBelowText(boxes, f.Foot(boxes));
}

namespace tablenotes {

// A table of notes as users make them: a list with a note on its rows. The
// same text and notes laid out as paragraphs tell how many pages the table
// should take.
struct NotesCase {
    const char* name;
    int rows;
    int cellLines;      // lines of the second cell: row r has 1 + r % cellLines
    int noteLines;      // lines of each note: 0 none; -1 row r's note has 1 + r % 8
    int noteEvery;      // a note on every n-th row
    int heading;        // heading rows (their cells hold "Cab<h>C<c>")
    bool reset;         // notes numbered afresh on every page
    bool nested;        // the table stands in the one cell of another
    int tallNoteRow;    // a row whose note is taller than half the page; -1 none
    bool bordered = false;  // borders, padding and spacing around the cells
    int tallLines = 30;     // the lines of that note (a page holds about 55)
};

int NoteLinesOf(const NotesCase& k, int r) {
    if (r == k.tallNoteRow) return k.tallLines;
    if (k.noteLines == 0 || r % k.noteEvery != 0) return 0;
    return k.noteLines > 0 ? k.noteLines : 1 + r % 8;
}
int CellLinesOf(const NotesCase& k, int r) { return 1 + r % k.cellLines; }
// The words of row r: "F<r>C0" in its first cell, "F<r>L<i>z" on the lines
// of its second; the note's reference stands after the last one.
std::string LineWord(int r, int i) { return "F" + std::to_string(r) + "L" + std::to_string(i) + "z"; }

// Builds the case as a table in f, or as paragraphs (one for each line of a
// row, the first with the row's first cell).
void BuildNotesCase(TableNotes& f, const NotesCase& k, bool asTable) {
    f.style.FootnotePageReset = k.reset;
    TCustomDVData& body = f.Body();
    if (!asTable) {
        std::string head;
        for (int h = 0; h < k.heading; ++h)
            for (int c = 0; c < 2; ++c) head += (head.empty() ? "" : " ") + ("Cab" + std::to_string(h) + "C" + std::to_string(c));
        if (!head.empty()) f.Para(head);
        for (int r = k.heading; r < k.rows; ++r) {
            const int lines = CellLinesOf(k, r);
            for (int i = 0; i < lines; ++i)
                f.Para(i == 0 ? "F" + std::to_string(r) + "C0 " + LineWord(r, 0) : LineWord(r, i));
            if (const int n = NoteLinesOf(k, r)) TableNotes::AddNote(body, "Nota" + std::to_string(r), n);
        }
        return;
    }
    TDVTableCellData* outer = k.nested ? TableNotes::AddTable(body, 1, 1)->GetCell(0, 0) : nullptr;
    if (outer != nullptr) TableNotes::Put(*outer, "Exterior");
    TDVTableItemInfo* t = TableNotes::AddTable(outer != nullptr ? *outer : body, k.rows, 2);
    if (k.bordered) {
        // What the table draws around its rows is part of each slice's height.
        t->BorderWidth = 2;
        t->CellBorderWidth = 1;
        t->CellVPadding = 3;
    } else {
        // No room of the table's own between rows: the page counts compare
        // the pagination alone.
        t->CellVPadding = 0;
        t->CellVSpacing = 0;
        t->BorderVSpacing = 0;
    }
    t->HeadingRowCount = k.heading;
    for (int r = 0; r < k.rows; ++r) {
        if (r < k.heading) {
            for (int c = 0; c < 2; ++c) TableNotes::Put(*t->GetCell(r, c), "Cab" + std::to_string(r) + "C" + std::to_string(c));
            continue;
        }
        TDVTableCellData& cell = *t->GetCell(r, 1);
        TableNotes::Put(cell, LineWord(r, 0));
        for (int i = 1; i < CellLinesOf(k, r); ++i) cell.AddTextItem(LineWord(r, i), 0, TDVTag{}, 0);
        if (const int n = NoteLinesOf(k, r)) TableNotes::AddNote(cell, "Nota" + std::to_string(r), n);
    }
}

// The pages of the words that are word followed by nothing but digits (a
// note's reference number).
std::vector<int> PagesOfReference(const testsupport::PdfBoxes& b, const std::string& word) {
    std::vector<int> pages;
    for (const testsupport::PdfWord& w : b.words)
        if (w.text.rfind(word, 0) == 0 && IsNumber(w.text.substr(word.size()) + "0")) pages.push_back(w.page);
    return pages;
}

// The page records: a page that begins with a slice the table goes on
// from counts the slice's own height as its text, and that text with the
// page's notes and their separator fits the page's room.
void ExpectSlicesAndNotesInTheRoom(TableNotes& f) {
    TPrintableDVData& d = f.Data();
    const int64_t room = int64_t{d.PrintAreaHeight} - d.TopMarginPix - d.BottomMarginPix;
    const int64_t separator = f.print->PrintableView()->NoteSeparatorHeight;
    for (int p = 1; p <= d.Pages.Count(); ++p) {
        SCOPED_TRACE(testing::Message() << "page " << p);
        const TDVPageInfo& page = d.Pages.Page(p);
        if (page.StartPart > 0 && p < d.Pages.Count() && d.Pages.Page(p + 1).StartPart > 0 &&
            d.Pages.Page(p + 1).StartDrawItemNo == page.StartDrawItemNo) {
            auto* info = dynamic_cast<TDVTablePrintInfo*>(d.DrawLines.Items(page.StartDrawItemNo));
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(page.UsedHeight, info->Slice(page.StartPart - 1)->Height);
        }
        int64_t used = page.UsedHeight;
        if (const TDVFootnoteRefList* notes = page.FootnoteRefs.get()) {
            used += separator;
            for (int i = 0; i < notes->Count(); ++i) used += notes->Items(i)->NoteHeight();
        }
        EXPECT_LE(used, room);
    }
}

void CheckNotesCase(const NotesCase& k) {
    TableNotes paras("quorva_table_notes_paras");
    BuildNotesCase(paras, k, false);
    const int paraPages = paras.Paginate();
    TableNotes f("quorva_table_notes_case");
    BuildNotesCase(f, k, true);
    const int pages = f.Paginate();
    ASSERT_GE(pages, 1);
    ExpectSlicesAndNotesInTheRoom(f);
    const testsupport::PdfBoxes boxes = f.Print();
    ExpectNotesBelowText(boxes, f.Foot(boxes));
    int firstPage = INT32_MAX, lastPage = 0;
    for (int r = k.heading; r < k.rows; ++r) {
        SCOPED_TRACE(testing::Message() << "row " << r);
        const std::vector<int> at = PagesOf(boxes, "F" + std::to_string(r) + "C0");
        ASSERT_EQ(at.size(), 1u) << "the row's first cell prints once";
        firstPage = std::min(firstPage, at[0]);
        lastPage = std::max(lastPage, at[0]);
        const int lines = CellLinesOf(k, r);
        for (int i = 0; i + 1 < lines; ++i) EXPECT_EQ(PagesOf(boxes, LineWord(r, i)).size(), 1u) << i;
        const std::vector<int> ref = PagesOfReference(boxes, LineWord(r, lines - 1));
        ASSERT_EQ(ref.size(), 1u) << "the cell's last line prints once";
        lastPage = std::max(lastPage, ref[0]);
        if (const int n = NoteLinesOf(k, r)) {
            const std::string note = "Nota" + std::to_string(r);
            EXPECT_EQ(PagesOf(boxes, note), ref) << "the note prints once, on its reference's page";
            if (n > 1) {
                EXPECT_EQ(PagesOf(boxes, note + "x" + std::to_string(n - 1)), ref) << "the note's last line";
            }
        }
    }
    for (int h = 0; h < k.heading; ++h)
        for (int c = 0; c < 2; ++c) {
            std::vector<int> want;
            for (int p = firstPage; p <= lastPage; ++p) want.push_back(p);
            EXPECT_EQ(PagesOfReference(boxes, "Cab" + std::to_string(h) + "C" + std::to_string(c)), want)
                << "the heading rows stand on every page of the table";
        }
    // As many pages as the paragraphs take, give or take a fifth.
    EXPECT_LE(std::abs(pages - paraPages), std::max(1, (paraPages + 4) / 5)) << pages << " pages, as paragraphs " << paraPages;
}

}  // namespace tablenotes

TEST(TableFootnotes, RowsWithNotesFillPagesAsParagraphsDo) {
    const NotesCase cases[] = {
        // name                              rows lines note every head reset nested tall
        {"one-line note on every row",        250, 1,  1,  1,   0,   false, false, -1},
        {"six-line notes, three-line cells",   40, 3,  6,  1,   0,   false, false, -1},
        {"notes of 1-8 lines, cells of 1-3",  120, 3, -1,  1,   1,   false, false, -1},
        {"notes on some rows, per page",      150, 2,  3,  4,   1,   true,  false, -1},
        {"a note of half a page, heading",     60, 2,  0,  1,   1,   false, false,  1},
        {"a note of half a page mid-table",    90, 1,  2,  7,   0,   true,  false, 45},
        {"nested, every row",                  80, 2,  2,  1,   0,   false, true,  -1},
        {"nested, heading, per page",          80, 3, -1,  3,   2,   true,  true,  -1},
        {"heading, most of a page of note",    60, 2,  0,  1,   1,   false, false,  1, false, 45},
        {"bordered, notes of 1-8 lines",       90, 3, -1,  2,   1,   false, false, -1, true},
        {"bordered, nested, per page",         70, 3,  4,  1,   0,   true,  true,  -1, true},
    };
    for (const NotesCase& k : cases) {
        SCOPED_TRACE(k.name);
        CheckNotesCase(k);
    }
}

TEST(TableFootnotes, ASliceEndingFarAboveItsRoomGivesUpLinesForItsNotes) {
    // The heading row's note goes with the first slice, which ends after
    // row 1 (row 2 breaks the page) far above the page's foot. While that
    // slice and the note overrun the page by a line or two, the slice gives
    // up lines of row 1 from its end, however far its end lies above the
    // room it was made in: at every length of the note, the page's text and
    // notes fit its room.
    for (int noteLines = 20; noteLines <= 44; noteLines += 2) {
        SCOPED_TRACE(testing::Message() << noteLines << " lines of note");
        TableNotes f("quorva_table_notes_far_end");
        TDVTableItemInfo* t = TableNotes::AddTable(f.Body(), 3, 2);
        t->HeadingRowCount = 1;
        TableNotes::Put(*t->GetCell(0, 1), "Cabeza");
        TableNotes::AddNote(*t->GetCell(0, 1), "NotaCabeza", noteLines);
        TDVTableCellData& tall = *t->GetCell(1, 1);
        for (int i = 0; i < 25; ++i) tall.AddTextItem("Renglon" + std::to_string(i), 0, TDVTag{}, 0);
        t->Rows().GetItem(2)->PageBreakBefore = true;
        ASSERT_GE(f.Paginate(), 2);
        ExpectSlicesAndNotesInTheRoom(f);
    }
}

TEST(TableFootnotes, ARepeatedHeadingsNoteNumberNamesNoOtherNote) {
    // A heading row whose cell references a note, repeated over pages whose
    // rows have notes too. The note prints once, with the table's first
    // page. Numbered through the document its number names it wherever the
    // heading stands; numbered per page, a repeated heading prints no
    // number, which there would name another note.
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "numbered per page" : "numbered through");
        TableNotes f("quorva_table_notes_heading");
        f.style.FootnotePageReset = reset;
        TDVTableItemInfo* t = TableNotes::AddTable(f.Body(), 150, 2);
        t->HeadingRowCount = 1;
        TableNotes::Put(*t->GetCell(0, 1), "Cabeza");
        TableNotes::AddNote(*t->GetCell(0, 1), "NotaCabeza");
        for (int r = 5; r < 150; r += 10) {
            TableNotes::Put(*t->GetCell(r, 1), "Fila" + std::to_string(r) + "z");
            TableNotes::AddNote(*t->GetCell(r, 1), "Nota" + std::to_string(r));
        }
        const int pages = f.Paginate();
        ASSERT_GE(pages, 3);
        const testsupport::PdfBoxes boxes = f.Print();
        ExpectNotesBelowText(boxes, f.Foot(boxes));
        EXPECT_EQ(PagesOf(boxes, "NotaCabeza"), std::vector<int>{1});
        EXPECT_TRUE(Printed(f.Printed(1), "Cabeza1")) << f.Printed(1);
        EXPECT_TRUE(Printed(f.Printed(1), "1 NotaCabeza\n")) << f.Printed(1);
        for (int page = 2; page <= pages; ++page) {
            SCOPED_TRACE(testing::Message() << "page " << page);
            std::vector<std::string> heads;
            for (const testsupport::PdfWord& w : boxes.words)
                if (w.page == page && w.text.rfind("Cabeza", 0) == 0) heads.push_back(w.text);
            EXPECT_EQ(heads, std::vector<std::string>{reset ? "Cabeza" : "Cabeza1"});
        }
    }
}

TEST(TableFootnotes, ANoteOnATablesOwnLineGoesWithItsLastSlice) {
    // A narrow table of a page and more of rows, and the reference of a
    // ten-line note right after it in its paragraph, on the table's own
    // line: the note stands on the page of the table's last slice. At every
    // length of the table that slice, with the note, fits the page: it gives
    // up rows (or lines of a row) to the next page while the note does not
    // fit below it, as it would for a note in its cells.
    const struct {
        const char* name;
        int lastLines;  // lines of the last row's second cell
        bool framed;    // borders and padding, a repeated heading row, and a
                        // note in the last row's cell too
    } kinds[] = {
        {"rows of one line", 1, false},
        {"a last row of four lines", 4, false},
        {"framed, heading row, a note in the last row", 2, true},
    };
    auto frame = [](TDVTableItemInfo& t) {
        t.BorderWidth = 2;
        t.CellBorderWidth = 1;
        t.CellVPadding = 3;
        t.HeadingRowCount = 1;
    };
    for (const auto& [name, lastLines, framed] : kinds) {
        SCOPED_TRACE(name);
        // The rows a page holds.
        TableNotes probe("quorva_table_notes_line_probe");
        TDVTableItemInfo* long_ = TableNotes::AddTable(probe.Body(), 200, 2);
        if (framed) frame(*long_);
        ASSERT_GE(probe.Paginate(), 2);
        auto* info = dynamic_cast<TDVTablePrintInfo*>(probe.Data().DrawLines.Items(0));
        ASSERT_NE(info, nullptr);
        ASSERT_GE(info->SliceCount(), 2);
        const int perPage = info->Slice(0)->RowCount();
        ASSERT_GT(perPage, 12);
        // Tables whose last slice ends from about ten lines above the page's
        // foot down to it.
        for (int rows = 2 * perPage - 13; rows <= 2 * perPage; rows += 3) {
            SCOPED_TRACE(testing::Message() << rows << " rows");
            TableNotes f("quorva_table_notes_own_line");
            TDVTableItemInfo* t = TableNotes::AddTable(f.Body(), rows, 2);
            TDVTableCellData& lastCell = *t->GetCell(rows - 1, 1);
            for (int i = 1; i < lastLines; ++i) lastCell.AddTextItem("Ultima" + std::to_string(i), 0, TDVTag{}, 0);
            if (framed) {
                frame(*t);
                TableNotes::AddNote(lastCell, "NotaCelda", 3);
            }
            TableNotes::AddNote(f.Body(), "NotaLinea", 10);
            f.Para("Final");
            const int pages = f.Paginate();
            ASSERT_GE(pages, 2);
            // The reference stands on the table's line.
            TPrintableDVData& d = f.Data();
            const int line = d.FindFirstDrawItemOfItem(d.ItemListCount() - 2);
            ASSERT_GT(line, 0);
            ASSERT_NE(dynamic_cast<TDVTablePrintInfo*>(d.DrawLines.Items(line - 1)), nullptr);
            ASSERT_FALSE(d.DrawLines.Items(line)->FromNewLine);
            ExpectSlicesAndNotesInTheRoom(f);
            const testsupport::PdfBoxes boxes = f.Print();
            ExpectNotesBelowText(boxes, f.Foot(boxes));
            // The note on the page of the table's last line, below it (in
            // the framed table that line's word carries its cell's note
            // number).
            const std::string lastWord =
                lastLines > 1 ? "Ultima" + std::to_string(lastLines - 1) : "F" + std::to_string(rows - 1) + "C1";
            const std::vector<int> last = framed ? PagesOfReference(boxes, lastWord) : PagesOf(boxes, lastWord);
            ASSERT_EQ(last.size(), 1u);
            EXPECT_EQ(PagesOf(boxes, "NotaLinea"), last);
            EXPECT_EQ(PagesOf(boxes, "NotaLineax9"), last);
            if (framed) {
                EXPECT_EQ(PagesOf(boxes, "NotaCelda"), last);
            }
            for (int r = framed ? 1 : 0; r < rows; ++r)
                EXPECT_EQ(PagesOf(boxes, "F" + std::to_string(r) + "C0").size(), 1u) << r;
            for (int i = 1; i < lastLines; ++i)
                EXPECT_EQ(PagesOfReference(boxes, "Ultima" + std::to_string(i)).size(), 1u) << i;
        }
    }
}

TEST(TableFootnotes, HostileTablesWithNotesPrintWholeInBoundedTime) {
    {
        // Ten thousand rows, a note on each (each note put into a cell is
        // numbered after the nearest note of the cells before it, found
        // without a walk over the whole table); fewer under the sanitizers.
        SCOPED_TRACE("thousands of rows, a note on each");
        TableNotes f("quorva_table_notes_many");
        const int rows = testsupport::kSanitized ? 2000 : 10000;
        TDVTableItemInfo* t = TableNotes::AddTable(f.Body(), rows, 1);
        for (int r = 0; r < rows; ++r) TableNotes::AddNote(*t->GetCell(r, 0), "Nota" + std::to_string(r));
        const int pages = f.Paginate();
        ASSERT_GE(pages, 20);
        // Every row in exactly one slice, every note on exactly one page.
        TDVTablePrintInfo* info = dynamic_cast<TDVTablePrintInfo*>(f.Data().DrawLines.Items(0));
        ASSERT_NE(info, nullptr);
        std::vector<int> seen(rows, 0);
        for (int s = 0; s < info->SliceCount(); ++s) {
            const TDVTablePrintPart& part = *info->Slice(s);
            ASSERT_GT(part.Height, 0) << "slice " << s;
            for (int p = 0; p < part.RowCount(); ++p) ++seen[(*part.RowIndex)[p]];
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), rows);
        int notes = 0;
        for (int p = 1; p <= f.Data().Pages.Count(); ++p)
            if (const TDVFootnoteRefList* l = f.Data().Pages.Page(p).FootnoteRefs.get()) notes += l->Count();
        EXPECT_EQ(notes, rows);
    }
    {
        SCOPED_TRACE("a note of thousands of lines in a cell");
        TableNotes f("quorva_table_notes_long_note");
        TDVTableItemInfo* t = TableNotes::AddTable(f.Body(), 120, 2);
        TableNotes::Put(*t->GetCell(40, 1), "Llamada");
        TableNotes::AddNote(*t->GetCell(40, 1), "NotaLarga", 2000);
        ASSERT_GE(f.Paginate(), 2);
        const testsupport::PdfBoxes boxes = f.Print();
        for (int r = 0; r < 120; ++r)
            for (int c = 0; c < 2; ++c) {
                if (r == 40 && c == 1) continue;
                EXPECT_EQ(PagesOf(boxes, "F" + std::to_string(r) + "C" + std::to_string(c)).size(), 1u) << r;
            }
        const std::vector<int> at = PagesOf(boxes, "Llamada1");
        ASSERT_EQ(at.size(), 1u);
        EXPECT_EQ(PagesOf(boxes, "NotaLarga"), at);
        for (const testsupport::PdfWord& w : boxes.words) {
            EXPECT_GE(w.yMin, 0) << w.text;
            EXPECT_LE(w.yMax, boxes.pageHeight) << w.text;
        }
    }
    {
        SCOPED_TRACE("notes in tables nested ten deep");
        TableNotes f("quorva_table_notes_deep_rows");
        // One column, so that ten levels keep room for the words.
        TDVTableItemInfo* t = TableNotes::AddTable(f.Body(), 30, 1);
        for (int level = 1; level < 10; ++level) {
            for (int r = 0; r < t->RowCount(); r += 3)
                TableNotes::AddNote(*t->GetCell(r, 0), "Nota" + std::to_string(level) + "r" + std::to_string(r), 2);
            t = TableNotes::AddTable(*t->GetCell(t->RowCount() - 1, 0), 30, 1);
        }
        ASSERT_GE(f.Paginate(), 2);
        const testsupport::PdfBoxes boxes = f.Print();
        ExpectNotesBelowText(boxes, f.Foot(boxes));
        for (int level = 1; level < 10; ++level)
            for (int r = 0; r < 30; r += 3) {
                const std::string note = "Nota" + std::to_string(level) + "r" + std::to_string(r);
                EXPECT_EQ(PagesOf(boxes, note).size(), 1u) << note;
                EXPECT_EQ(PagesOf(boxes, note + "x1").size(), 1u) << note;
            }
        // The innermost table's rows, each once.
        for (int r = 0; r < 30; ++r)
            EXPECT_EQ(PagesOfReference(boxes, "F" + std::to_string(r) + "C0").size(), 10u) << r;
    }
}

#endif
