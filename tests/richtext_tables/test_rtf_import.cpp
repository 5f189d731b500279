// RTF tables brought into a document: the grid made from the rows' cell
// edges and merge marks, the properties taken from the rows, and the bounds
// that keep a hostile file's grid in proportion to its size.
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "GridCheck.h"
#include "ImportTestSupport.h"
#include "TableTestSupport.h"
#include "platform/rtl/Classes.h"
#include "richtext/edit/DVTableImport.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVNote.h"
#include "richtext/model/DVRTFReaderProps.h"

using namespace tabletest;

namespace {

// Joins the text of the document's own items and does not go into tables or notes. The tests use
// it to tell text that left a table from text still in its cells; AllText is the one that
// descends.
std::string Text(TCustomDVData& d) {
    std::string s;
    for (int i = 0; i < d.ItemListCount(); ++i) s += d.Items()[static_cast<size_t>(i)].Text;
    return s;
}

// The grid as text: rows by '|', slots by ','; a covered slot is '.', a
// blank filler '~', a cell its text with [rows x cols] when it spans.
std::string Grid(TDVTableItemInfo& t) {
    std::string s;
    for (int r = 0; r < t.RowCount(); ++r) {
        // The separator goes in before each row but the first, so a table of one row has no '|' in
        // it.
        if (r > 0) s += '|';
        TDVTableRow* row = t.Rows().GetItem(r);
        for (int c = 0; c < row->Count(); ++c) {
            if (c > 0) s += ',';
            TDVTableCellData* cell = row->GetCell(c);
            // A slot without a cell of its own lies under the span of another cell. It still takes
            // a place in the string, so a slot's position in a row is its column number.
            if (cell == nullptr) {
                s += '.';
                continue;
            }
            // A blank filler is told by two things together: none of its four borders is visible
            // and it holds no text. An empty cell that shows a border comes out as an empty string
            // instead of '~'.
            const bool filler = !cell->VisibleBorders.Left && !cell->VisibleBorders.Right &&
                                !cell->VisibleBorders.Top && !cell->VisibleBorders.Bottom && Text(*cell).empty();
            s += filler ? std::string("~") : Text(*cell);
            // The suffix is rows by columns, so "B[1x2],." is a cell B one row high and two
            // columns wide, followed by the slot it covers.
            if (cell->RowSpan > 1 || cell->ColSpan > 1)
                s += "[" + std::to_string(cell->RowSpan) + "x" + std::to_string(cell->ColSpan) + "]";
        }
    }
    return s;
}

// Every table, nested ones too, with its nesting level (1 outermost).
void ForEachTable(TCustomDVData& d, int level, const std::function<void(TDVTableItemInfo&, int)>& fn) {
    for (int i = 0; i < d.ItemListCount(); ++i) {
        // A note adds no level of its own: its tables are visited with the level the note was met
        // at. A note in a cell of an outermost table is met at level 2, so a table in that note
        // counts as level 2.
        if (auto* note = dynamic_cast<TCustomDVNoteItemInfo*>(d.GetItem(i))) {
            if (note->Document) ForEachTable(*note->Document, level, fn);
            continue;
        }
        auto* t = dynamic_cast<TDVTableItemInfo*>(d.GetItem(i));
        if (t == nullptr) continue;
        // The holding table is passed to fn before the tables in its cells, which follow with the
        // level raised by one.
        fn(*t, level);
        for (int r = 0; r < t->RowCount(); ++r)
            for (int c = 0; c < t->ColCount(); ++c)
                if (TDVTableCellData* cell = t->GetCell(r, c)) ForEachTable(*cell, level + 1, fn);
    }
}

// Collects text in reading order: an item's own text, then that of a note's document, then a
// table's cells row by row, to any depth. Nothing is put between the pieces, so the texts of
// neighbouring cells touch, and a search for "r1r2" finds two cells that follow each other.
std::string AllText(TCustomDVData& d) {
    std::string s;
    for (int i = 0; i < d.ItemListCount(); ++i) {
        s += d.Items()[static_cast<size_t>(i)].Text;
        if (auto* note = dynamic_cast<TCustomDVNoteItemInfo*>(d.GetItem(i)))
            if (note->Document) s += AllText(*note->Document);
        if (auto* t = dynamic_cast<TDVTableItemInfo*>(d.GetItem(i)))
            for (int r = 0; r < t->RowCount(); ++r)
                for (int c = 0; c < t->ColCount(); ++c)
                    if (TDVTableCellData* cell = t->GetCell(r, c)) s += AllText(*cell);
    }
    return s;
}

// The conditions an imported grid has to meet whatever the input was. They are checked for nested
// tables and for tables in notes too, not just for the outer ones in im.tables. GridFault answers
// an empty string for a sound grid.
void ExpectSoundGrids(Imported& im) {
    ForEachTable(*im.doc.data, 1, [](TDVTableItemInfo& t, int level) {
        EXPECT_EQ(GridFault(t.Rows()), "");
        EXPECT_LE(level, kDVTableMaxNesting);
        EXPECT_LE(t.ColCount(), kRTFImportMaxColumns);
        // The product is taken in 64 bits, so a grid far too large fails the comparison instead of
        // overflowing int.
        EXPECT_LE(int64_t{t.RowCount()} * t.ColCount(), kDVTableMaxCells);
    });
}

// One complete row of two cells with right edges at 1000 and 2000 twips. The space at the end
// closes the \row word, so whatever a test appends starts cleanly.
const std::string kRow2 = "\\trowd\\cellx1000\\cellx2000\\intbl A\\cell B\\cell\\row ";

// Columns come from the cell edges of the rows taken together, and a cell spans the columns
// between its own edges. With 1000 known, 999 falls on the same edge, but 1001 makes a new one:
// the edges are then 1000, 1001 and 2000, B covers the last two columns and C the first two,
// giving "A,B[1x2],.|C[1x2],.,D". 998 is too far to the left to share, so there A and D are the
// cells that span.
TEST(RtfTableImport, GridsFromEdgesAndMergeMarks) {
    struct Case {
        const char* name;
        // The RTF of the rows alone; the loop below adds the header and a closing paragraph
        // outside the table.
        std::string rows;
        // The expected result in the notation of Grid, for example "A[2x1],B|.,D" for A reaching
        // down over the first slot of the second row.
        const char* grid;
    };
    // Merge marks are followed where they fit and their text is kept: A and B merged sideways give
    // one cell "AB", and X in a slot that continues a vertical merge joins A as "AX". A mark with
    // nothing to continue, in column 0 or in the first row, leaves an ordinary cell. Where a row
    // has fewer cells than columns, one filler spans the rest, as in "D,~[1x2],.". A row whose
    // slots are all covered from above is dropped, so that case ends with the single row "A".
    const std::vector<Case> cases = {
        {"two equal rows", kRow2 + "\\trowd\\cellx1000\\cellx2000\\intbl C\\cell D\\cell\\row ", "A,B|C,D"},
        {"edge 1 twip left shares", kRow2 + "\\trowd\\cellx999\\cellx2000\\intbl C\\cell D\\cell\\row ", "A,B|C,D"},
        {"edge 1 twip right splits", kRow2 + "\\trowd\\cellx1001\\cellx2000\\intbl C\\cell D\\cell\\row ",
         "A,B[1x2],.|C[1x2],.,D"},
        {"edge 2 twips left splits", kRow2 + "\\trowd\\cellx998\\cellx2000\\intbl C\\cell D\\cell\\row ",
         "A[1x2],.,B|C,D[1x2],."},
        {"last column split", kRow2 + "\\trowd\\cellx1000\\cellx1500\\cellx2000\\intbl C\\cell D\\cell E\\cell\\row ",
         "A,B[1x2],.|C,D,E"},
        {"edge beyond all known", kRow2 + "\\trowd\\cellx1000\\cellx3000\\intbl C\\cell D\\cell\\row ",
         "A,B,~|C,D[1x2],."},
        {"left edge before the first", kRow2 + "\\trowd\\trleft-500\\cellx1000\\cellx2000\\intbl C\\cell D\\cell\\row ",
         "~,A,B|C[1x2],.,D"},
        {"left edge inside the table", kRow2 + "\\trowd\\trleft1000\\cellx2000\\intbl C\\cell\\row ", "A,B|~,C"},
        {"fewer cells give one filler",
         "\\trowd\\cellx1000\\cellx2000\\cellx3000\\intbl A\\cell B\\cell C\\cell\\row "
         "\\trowd\\cellx1000\\cellx2000\\cellx3000\\intbl D\\cell\\row ",
         "A,B,C|D,~[1x2],."},
        {"split of a merged cell's last column",
         "\\trowd\\clmgf\\cellx1000\\clmrg\\cellx2000\\intbl A\\cell \\cell\\row "
         "\\trowd\\cellx1500\\cellx2000\\intbl C\\cell D\\cell\\row ",
         "A[1x3],.,.|C[1x2],.,D"},
        {"split under a vertical merge",
         "\\trowd\\clvmgf\\cellx1000\\intbl A\\cell\\row \\trowd\\clvmrg\\cellx1000\\intbl \\cell\\row "
         "\\trowd\\cellx500\\cellx1000\\intbl C\\cell D\\cell\\row ",
         "A[1x2],.|C,D"},
        {"horizontal merge", "\\trowd\\clmgf\\cellx1000\\clmrg\\cellx2000\\intbl A\\cell B\\cell\\row ", "AB[1x2],."},
        {"a merge start as the row's last cell keeps its own edge",
         "\\trowd\\cellx1000\\cellx2000\\cellx3000\\intbl A\\cell B\\cell C\\cell\\row "
         "\\trowd\\cellx1000\\clmgf\\cellx2000\\intbl D\\cell E\\cell\\row ",
         "A,B,C|D,E,~"},
        {"horizontal merge mark at column 0", "\\trowd\\clmrg\\cellx1000\\cellx2000\\intbl A\\cell B\\cell\\row ", "A,B"},
        {"vertical merge",
         "\\trowd\\clvmgf\\cellx1000\\cellx2000\\intbl A\\cell B\\cell\\row "
         "\\trowd\\clvmrg\\cellx1000\\cellx2000\\intbl \\cell D\\cell\\row ",
         "A[2x1],B|.,D"},
        {"vertical merge over a merged pair",
         "\\trowd\\clmgf\\clvmgf\\cellx1000\\clmrg\\cellx2000\\cellx3000\\intbl A\\cell \\cell B\\cell\\row "
         "\\trowd\\clvmrg\\cellx2000\\cellx3000\\intbl \\cell C\\cell\\row ",
         "A[2x2],.,B|.,.,C"},
        {"vertical merge with the horizontal marks repeated",
         "\\trowd\\clmgf\\clvmgf\\cellx1000\\clmrg\\cellx2000\\cellx3000\\intbl A\\cell \\cell B\\cell\\row "
         "\\trowd\\clmgf\\clvmrg\\cellx1000\\clmrg\\cellx2000\\cellx3000\\intbl \\cell \\cell C\\cell\\row "
         "\\trowd\\clmgf\\clvmrg\\cellx1000\\clmrg\\cellx2000\\cellx3000\\intbl X\\cell \\cell D\\cell\\row ",
         "AX[3x2],.,B|.,.,C|.,.,D"},
        {"rows that a vertical merge covers whole go",
         "\\trowd\\clvmgf\\cellx1000\\intbl A\\cell\\row \\trowd\\clvmrg\\cellx1000\\intbl \\cell\\row ", "A"},
        {"misaligned vertical merge stands alone",
         "\\trowd\\cellx2000\\intbl A\\cell\\row \\trowd\\cellx1000\\clvmrg\\cellx2000\\intbl C\\cell D\\cell\\row ",
         "A[1x2],.|C,D"},
        {"vertical merge in the first row", "\\trowd\\clvmrg\\cellx1000\\intbl A\\cell\\row ", "A"},
        {"extra empty cell before the row end", "\\trowd\\cellx1000\\cellx2000\\intbl A\\cell B\\cell \\cell\\row ",
         "A,B"},
        {"text in an extra cell joins the last", "\\trowd\\cellx1000\\cellx2000\\intbl A\\cell B\\cell X\\cell\\row ",
         "A,BX"},
        {"cells without edges", "\\trowd\\intbl A\\cell B\\cell\\row ", "A,B"},
        {"descending edges", "\\trowd\\cellx2000\\cellx1000\\intbl A\\cell B\\cell\\row ", "AB[1x2],."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The closing paragraph after \pard is outside the table, so the last row is followed by
        // ordinary text as in a complete file.
        Imported im("{\\rtf1 " + k.rows + "\\pard after\\par}");
        ASSERT_EQ(im.code, 0);
        // An ASSERT, because the lines below take the first table and would have nothing to read
        // without one.
        ASSERT_EQ(im.tables.size(), 1u);
        EXPECT_EQ(Grid(im.Table()), k.grid);
        ExpectSoundGrids(im);
    }
}

TEST(RtfTableImport, UnfinishedRowsAndLastRows) {
    {
        SCOPED_TRACE("cells ended after the last row end close a row; later text leaves the table");
        // The second row has no \trowd and no \row. It still gets the two columns of the row
        // before: C was ended by \cell and fills the first, and a filler takes the other. D was
        // never ended, so it belongs to no cell and goes to the document.
        Imported im("{\\rtf1 " + kRow2 + "\\intbl C\\cell D}");
        ASSERT_EQ(im.tables.size(), 1u);
        EXPECT_EQ(Grid(im.Table()), "A,B|C,~");
        EXPECT_EQ(Text(*im.doc.data), "D");
        ExpectSoundGrids(im);
    }
    {
        SCOPED_TRACE("text after the last row end goes to the document");
        // Unlike the case above, no \cell follows the last row, so no further row is begun and
        // \intbl alone does not hold the text in the table.
        Imported im("{\\rtf1 " + kRow2 + "\\intbl tail}");
        ASSERT_EQ(im.tables.size(), 1u);
        EXPECT_EQ(Grid(im.Table()), "A,B");
        EXPECT_EQ(Text(*im.doc.data), "tail");
    }
    {
        SCOPED_TRACE("a cell after a last row starts a new table");
        // The two rows have the same edge and no paragraph between them; \lastrow on the first is
        // what separates them. Without that mark rows like these make one table, as the grid cases
        // show.
        Imported im("{\\rtf1 \\trowd\\lastrow\\cellx1000\\intbl A\\cell\\row \\trowd\\cellx1000\\intbl B\\cell\\row \\pard x\\par}");
        ASSERT_EQ(im.tables.size(), 2u);
        EXPECT_EQ(Grid(im.Table(0)), "A");
        EXPECT_EQ(Grid(im.Table(1)), "B");
        EXPECT_EQ(Text(*im.doc.data), "x");
        ExpectSoundGrids(im);
    }
    {
        SCOPED_TRACE("two tables one after the other, the second without a paragraph in between");
        // The first table's only cell is empty, and \pard\itap0 leaves the table without adding a
        // paragraph. The second table sits in a group of its own.
        Imported im("{\\rtf1 \\trowd\\lastrow\\cellx1000\\intbl\\cell\\row \\pard\\itap0 "
                     "{\\trowd\\lastrow\\cellx1000\\pard\\intbl\\itap1 C\\cell\\row}\\pard x\\par}");
        ASSERT_EQ(im.tables.size(), 2u);
        EXPECT_EQ(Grid(im.Table(1)), "C");
        ExpectSoundGrids(im);
    }
    {
        SCOPED_TRACE("a last row in a note's table followed by a cell leaves the outer table alone");
        // The note's table ends with \lastrow, and the Z cell then comes while the outer cell A is
        // still open. The outer table has to keep its own state across the note.
        Imported im("{\\rtf1 \\trowd\\cellx2000\\intbl A{\\super\\chftn}{\\footnote \\pard\\plain\\chftn "
                     "\\trowd\\lastrow\\cellx900\\intbl N\\cell\\row \\intbl Z\\cell}\\cell\\row "
                     "\\trowd\\cellx2000\\intbl B\\cell\\row \\pard x\\par}");
        ASSERT_EQ(im.tables.size(), 1u);
        // Both outer rows must be in the one table. If the note's last-row mark acted on the outer
        // table, B would start a second one.
        EXPECT_EQ(im.Table().RowCount(), 2);
        // N and Z are inside the note, which Text does not enter, so the search needs AllText.
        const std::string all = AllText(*im.doc.data);
        for (const char* text : {"A", "N", "Z", "B"}) EXPECT_NE(all.find(text), std::string::npos) << text;
        ExpectSoundGrids(im);
    }
    {
        SCOPED_TRACE("a parse error finishes the open table");
        // One brace closes the document and the other three are surplus. The import code is not
        // checked here, just that the table open at that point is still delivered.
        Imported im("{\\rtf1 " + kRow2 + "\\intbl C\\cell }}}}");
        ASSERT_GE(im.tables.size(), 1u);
        // Only the finished first row is compared, as its three characters "A,B"; how the
        // unfinished row comes out is left open.
        EXPECT_EQ(Grid(im.Table()).substr(0, 3), "A,B");
        ExpectSoundGrids(im);
    }
}

TEST(RtfTableImport, FootnoteInACell) {
    Imported im("{\\rtf1 \\trowd\\cellx2000\\intbl A{\\super\\chftn}{\\footnote \\pard\\plain\\chftn N}\\cell\\row \\pard x\\par}");
    ASSERT_EQ(im.tables.size(), 1u);
    TDVTableCellData* cell = im.Table().GetCell(0, 0);
    ASSERT_NE(cell, nullptr);
    int notes = 0;
    // Each comparison adds 0 or 1, so this counts the footnote items that lie directly in the
    // cell. A note placed in the document outside the table would leave the count at 0.
    for (int i = 0; i < cell->ItemListCount(); ++i) notes += cell->GetItem(i)->StyleNo == dvsFootnote;
    EXPECT_EQ(notes, 1);
    ExpectSoundGrids(im);
}

TEST(RtfTableImport, NestingIsBoundedAndTextKept) {
    std::string rtf = "{\\rtf1 ";
    const int depth = 70;
    // Written from the innermost level outwards, because the content of a nested table comes in
    // RTF before the end of the cell that holds it: t70 first, t1 last.
    for (int level = depth; level >= 1; --level) {
        rtf += "\\pard\\intbl\\itap" + std::to_string(level) + " t" + std::to_string(level);
        // Levels above 1 end their cell with \nestcell and give the row's properties after it, in
        // \nesttableprops. Level 1 uses the plain \cell and \row.
        rtf += level > 1 ? "\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\nestrow}" : "\\cell\\row ";
    }
    rtf += "\\pard end\\par}";
    Imported im(rtf);
    int deepest = 0;
    ForEachTable(*im.doc.data, 1, [&](TDVTableItemInfo&, int level) { deepest = std::max(deepest, level); });
    // At least two levels must remain, so flattening the whole nest into one table would not pass
    // as keeping within the bound.
    EXPECT_GE(deepest, 2);
    EXPECT_LE(deepest, kDVTableMaxNesting);
    // Tables may be given up beyond the bound, but their text may not: the label of each of the 70
    // levels is looked for.
    const std::string all = AllText(*im.doc.data);
    for (int level = 1; level <= depth; ++level)
        EXPECT_NE(all.find("t" + std::to_string(level)), std::string::npos) << level;
    ExpectSoundGrids(im);
}

TEST(RtfTableImport, NestingIsCountedThroughNotes) {
    // 63 tables deep, then a note in the innermost cell holding three more.
    std::string rtf = "{\\rtf1 \\pard\\intbl\\itap63 outer{\\super\\chftn}{\\footnote \\pard\\plain\\chftn ";
    // The note's own three levels, again from the inside out, so n3 comes first and n1 ends the
    // outermost of them.
    for (int level = 3; level >= 1; --level) {
        rtf += "\\pard\\intbl\\itap" + std::to_string(level) + " n" + std::to_string(level);
        rtf += level > 1 ? "\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\nestrow}" : "\\cell\\row ";
    }
    // Ends the note. The 63 levels around it are still open here and are closed by the loop that
    // follows.
    rtf += "}";
    for (int level = 63; level >= 1; --level)
        rtf += "\\pard\\intbl\\itap" + std::to_string(level) +
               (level > 1 ? "\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\nestrow}" : "\\cell\\row ");
    rtf += "\\pard end\\par}";
    Imported im(rtf);
    int deepest = 0;
    // ForEachTable passes the level on through the note, so the note's tables count from 64.
    // Unbounded, the innermost would be at 63 + 3 = 66.
    ForEachTable(*im.doc.data, 1, [&](TDVTableItemInfo&, int level) { deepest = std::max(deepest, level); });
    // The 63 outer tables must survive in full; the limit may only cost levels inside the note.
    EXPECT_GE(deepest, 63);
    EXPECT_LE(deepest, kDVTableMaxNesting);
    const std::string all = AllText(*im.doc.data);
    for (const char* text : {"outer", "n1", "n2", "n3", "end"}) EXPECT_NE(all.find(text), std::string::npos) << text;
    ExpectSoundGrids(im);
}

TEST(RtfTableImport, FloodsStayWithinTheBounds) {
    {
        SCOPED_TRACE("2,000 cells in one row");
        std::string rtf = "{\\rtf1 \\trowd";
        // The edges are 10 twips apart, too far to share a column, so the row asks for 2,000
        // separate columns.
        for (int i = 1; i <= 2000; ++i) rtf += "\\cellx" + std::to_string(i * 10);
        rtf += "\\intbl ";
        for (int i = 0; i < 2000; ++i) rtf += "c" + std::to_string(i) + "\\cell ";
        rtf += "\\row \\pard x\\par}";
        Imported im(rtf);
        ASSERT_EQ(im.tables.size(), 1u);
        // The first and the last cell's text must both be there, so cells past the column limit
        // may lose their column but not their content.
        const std::string all = AllText(*im.doc.data);
        EXPECT_NE(all.find("c0"), std::string::npos);
        EXPECT_NE(all.find("c1999"), std::string::npos);
        ExpectSoundGrids(im);
    }
    {
        SCOPED_TRACE("one cell per row, each at a new edge");
        std::string rtf = "{\\rtf1 ";
        const int rows = 3000;
        // Each edge is 3 twips right of the last, so each row adds a column to the rows before it.
        // A table of n such rows has n by n slots: 3,000 rows in one table would need 9,000,000,
        // from a file that grows only with the number of rows.
        for (int i = 1; i <= rows; ++i)
            rtf += "\\trowd\\cellx" + std::to_string(i * 3) + "\\intbl r" + std::to_string(i) + "\\cell\\row ";
        rtf += "\\pard x\\par}";
        Imported im(rtf);
        // The bound on cells ends the table; the rows after start a new one.
        ASSERT_GT(im.tables.size(), 1u);
        const std::string all = AllText(*im.doc.data);
        // Found only if the second row's text directly follows the first's, which shows that the
        // order is kept and that the fillers between them hold no text.
        EXPECT_NE(all.find("r1r2"), std::string::npos);
        EXPECT_NE(all.find("r3000"), std::string::npos);
        ExpectSoundGrids(im);
    }
}

TEST(RtfTableImport, RowAndCellProperties) {
    // Pixels per twip, with 1440 twips to the inch: 1/15 on a screen of 96 dpi. Expected sizes are
    // worked out with it so that the test does not depend on the screen.
    const double ppt = GetScreenPixelsPerInchY() / 1440.0;
    {
        SCOPED_TRACE("padding given in one of two rows averages over both");
        Imported im("{\\rtf1 \\trowd\\trpaddl300\\trpaddfl3\\trpaddr300\\trpaddfr3\\cellx1000\\intbl A\\cell\\row "
                     "\\trowd\\cellx1000\\intbl B\\cell\\row \\pard x\\par}");
        ASSERT_EQ(im.tables.size(), 1u);
        // The row without padding words counts as 0, so the average is (300 + 0) / 2 = 150 twips,
        // or 10 pixels at 96 dpi.
        EXPECT_EQ(im.Table().CellHPadding, static_cast<int>(std::lround(150 * ppt)));
    }
    {
        SCOPED_TRACE("percent width of a cell");
        Imported im("{\\rtf1 \\trowd\\clftsWidth2\\clwWidth2500\\cellx1000\\intbl A\\cell\\row \\pard x\\par}");
        ASSERT_EQ(im.tables.size(), 1u);
        // With unit 2 the width is in fiftieths of a percent: 2500 / 50 = 50. BestWidth holds a
        // percentage as a negative number and pixels as a positive one.
        EXPECT_EQ(im.Table().GetCell(0, 0)->BestWidth, -50);
    }
    {
        SCOPED_TRACE("a single row without spacing");
        Imported im("{\\rtf1 \\trowd\\cellx1000\\intbl A\\cell\\row \\pard x\\par}");
        ASSERT_EQ(im.tables.size(), 1u);
        EXPECT_EQ(im.Table().CellVSpacing, -1);
    }
    {
        SCOPED_TRACE("thin borders show one pixel once their average reaches 5 twips");
        // Left and right borders of 3 twips. On their own they cannot bring the average up to 5,
        // so the first import gives width 0.
        const std::string cell3 = "\\clbrdrl\\brdrs\\brdrw3\\clbrdrr\\brdrs\\brdrw3";
        Imported thin("{\\rtf1 \\trowd" + cell3 + "\\cellx1000\\intbl A\\cell\\row \\pard x\\par}");
        ASSERT_EQ(thin.tables.size(), 1u);
        EXPECT_EQ(thin.Table().CellBorderWidth, 0);
        Imported mixed("{\\rtf1 \\trowd" + cell3 + "\\clbrdrt\\brdrs\\brdrw9\\clbrdrb\\brdrs\\brdrw9\\cellx1000\\intbl A\\cell\\row \\pard x\\par}");
        ASSERT_EQ(mixed.tables.size(), 1u);
        // The four borders average (3 + 3 + 9 + 9) / 4 = 6 twips. At 96 dpi that is 0.4 of a pixel
        // and rounds to 0, so the lower limit of 1 decides.
        EXPECT_EQ(mixed.Table().CellBorderWidth, std::max(1, static_cast<int>(std::lround(6 * ppt))));
        // The left border is just 3 twips wide but is shown all the same, since the width is
        // decided for the table and not side by side.
        EXPECT_TRUE(mixed.Table().GetCell(0, 0)->VisibleBorders.Left);
    }
    {
        SCOPED_TRACE("heading row and vertical alignment");
        Imported im("{\\rtf1 \\trowd\\trhdr\\clvertalb\\cellx1000\\intbl A\\cell\\row \\trowd\\clvertalc\\cellx1000\\intbl B\\cell\\row \\pard x\\par}");
        ASSERT_EQ(im.tables.size(), 1u);
        EXPECT_EQ(im.Table().HeadingRowCount, 1);
        EXPECT_EQ(im.Table().GetCell(0, 0)->VAlign, TDVCellVAlign::dvcBottom);
        EXPECT_EQ(im.Table().GetCell(1, 0)->VAlign, TDVCellVAlign::dvcMiddle);
    }
}

TEST(RtfTableImport, TableParagraphStyle) {
    // Style 0 is indented; a table takes it without indents.
    auto indented = [](TDVRTFReaderProperties&, Doc& d) {
        d.style.ParaStyles().Items(0).LeftIndent = 30;
        d.style.ParaStyles().Items(0).FirstIndent = 10;
        // A further text style, so that the last case can ask for one other than 0 in the blank
        // cells.
        d.style.TextStyles().Add();
    };
    // The second row of the first table has a single cell, which leaves slot (1,1) to a filler.
    // The paragraph between the tables makes them two, so reuse of a style can be seen.
    const std::string twoTables = "{\\rtf1 " + kRow2 + "\\trowd\\cellx1000\\cellx2000\\intbl C\\cell\\row \\pard x\\par "
                                  "\\trowd\\cellx1000\\intbl B\\cell\\row \\pard y\\par}";
    {
        SCOPED_TRACE("added once when missing");
        Imported im(twoTables, [&](TDVRTFReaderProperties& p, Doc& d) {
            indented(p, d);
            p.ParaStyleMode = dvrsAddIfNeeded;
        });
        ASSERT_EQ(im.tables.size(), 2u);
        // The number must be above 0, because style 0 has the indents that a table may not take.
        const int no = im.Table(0).ParaNo;
        ASSERT_GT(no, 0);
        // The second table finds the style added for the first instead of adding another.
        EXPECT_EQ(im.Table(1).ParaNo, no);
        const TParaInfo& p = im.doc.style.ParaStyles().Items(no);
        EXPECT_EQ(p.LeftIndent, 0);
        EXPECT_EQ(p.FirstIndent, 0);
        // The blank cell filling the second row takes it too.
        TDVTableCellData* filler = im.Table(0).GetCell(1, 1);
        ASSERT_NE(filler, nullptr);
        ASSERT_EQ(filler->ItemListCount(), 1);
        EXPECT_EQ(filler->GetItem(0)->ParaNo, no);
        EXPECT_EQ(filler->GetItem(0)->StyleNo, 0);
    }
    {
        SCOPED_TRACE("the closest existing one");
        // Filled in by the setup function, which runs while im is being built. It has to be
        // declared first and captured by reference so that the checks below can read it.
        int plain = -1;
        Imported im(twoTables, [&](TDVRTFReaderProperties& p, Doc& d) {
            indented(p, d);
            d.AddPara(plain).LeftIndent = 0;
            d.style.ParaStyles().Items(plain).FirstIndent = 0;
            p.ParaStyleMode = dvrsUseClosest;
        });
        ASSERT_EQ(im.tables.size(), 2u);
        EXPECT_EQ(im.Table(0).ParaNo, plain);
        // The unindented style was the last one added, so a count of plain + 1 means that the
        // import added none.
        EXPECT_EQ(im.doc.style.ParaStyles().Count(), plain + 1);
    }
    {
        SCOPED_TRACE("the specified one, with the specified text style in blank cells");
        int given = -1;
        Imported im(twoTables, [&](TDVRTFReaderProperties& p, Doc& d) {
            indented(p, d);
            d.AddPara(given);
            p.ParaStyleMode = dvrsUseSpecified;
            p.TextStyleMode = dvrsUseSpecified;
            // Both numbers count only together with the two dvrsUseSpecified modes set above.
            p.SetParaStyleNo(given);
            p.SetTextStyleNo(1);
        });
        ASSERT_EQ(im.tables.size(), 2u);
        EXPECT_EQ(im.Table(0).ParaNo, given);
        TDVTableCellData* filler = im.Table(0).GetCell(1, 1);
        ASSERT_NE(filler, nullptr);
        EXPECT_EQ(filler->GetItem(0)->ParaNo, given);
        EXPECT_EQ(filler->GetItem(0)->StyleNo, 1);
    }
}

TEST(RtfTableImport, PageBreaksAroundTables) {
    // Gives the page break flag of the first item whose text is exactly the one asked for. A
    // missing item is reported as a failure, so the checks that expect false cannot pass just
    // because the text was not found.
    auto breakBefore = [](TCustomDVData& d, const std::string& text) {
        for (int i = 0; i < d.ItemListCount(); ++i)
            if (d.Items()[static_cast<size_t>(i)].Text == text) return d.GetItem(i)->GetPageBreakBefore();
        ADD_FAILURE() << "no item " << text;
        return false;
    };
    {
        SCOPED_TRACE("a break before the table is the table's");
        Imported im("{\\rtf1 \\pard x\\par\\page \\trowd\\cellx1000\\intbl A\\cell\\row \\pard y\\par}");
        ASSERT_EQ(im.tables.size(), 1u);
        EXPECT_TRUE(im.Table().GetPageBreakBefore());
        // The table has used up the break; it must not be applied a second time to the paragraph
        // after it.
        EXPECT_FALSE(breakBefore(*im.doc.data, "y"));
    }
    {
        SCOPED_TRACE("a break in a cell goes after the table");
        // The break comes in the middle of a row, with a cell and a whole row still to follow. It
        // is held back past B and C and lands on y, the first paragraph outside the table.
        Imported im("{\\rtf1 \\trowd\\cellx1000\\cellx2000\\intbl A\\page\\cell B\\cell\\row "
                     "\\trowd\\cellx1000\\intbl C\\cell\\row \\pard y\\par}");
        ASSERT_EQ(im.tables.size(), 1u);
        EXPECT_FALSE(im.Table().GetPageBreakBefore());
        EXPECT_FALSE(breakBefore(*im.Table().GetCell(0, 1), "B"));
        EXPECT_FALSE(breakBefore(*im.Table().GetCell(1, 0), "C"));
        EXPECT_TRUE(breakBefore(*im.doc.data, "y"));
    }
    {
        SCOPED_TRACE("a break in a nested cell goes after the outer table");
        Imported im("{\\rtf1 \\pard\\intbl\\itap2 n\\page\\nestcell{\\*\\nesttableprops\\trowd\\cellx900\\nestrow}"
                     "\\pard\\intbl\\itap1 o\\cell\\row \\pard y\\par}");
        ASSERT_EQ(im.tables.size(), 1u);
        // The break has to pass through two ends, that of the nested table and that of the outer
        // one, before it is applied.
        EXPECT_TRUE(breakBefore(*im.doc.data, "y"));
    }
}

TEST(RtfTableImport, WidthsInPixelsAndPercentages) {
    {
        SCOPED_TRACE("our own pixel words: kept as they are, padding not taken off");
        // The standard words and our own disagree on purpose. 3000 twips would be 200 pixels at 96
        // dpi where \docviewtbw says 300, and the first cell has a standard width of 0 beside 120.
        // For the second cell both say 20 percent: 1000 / 50 = 20.
        Imported im("{\\rtf1 \\trowd\\trpaddl150\\trpaddfl3\\trpaddr150\\trpaddfr3\\trwWidth3000\\trftsWidth3\\docviewtbw300"
                     "\\clwWidth0\\docviewcbw120\\cellx1000\\clwWidth1000\\clftsWidth2\\docviewcbw-20\\cellx2000"
                     "\\intbl A\\cell B\\cell\\row \\pard x\\par}");
        ASSERT_EQ(im.tables.size(), 1u);
        // Makes sure there is padding at all; otherwise the exact widths below would not show that
        // none was taken off.
        EXPECT_GT(im.Table().CellHPadding, 0);
        EXPECT_EQ(im.Table().BestWidth, 300);
        EXPECT_EQ(im.Table().GetCell(0, 0)->BestWidth, 120);
        EXPECT_EQ(im.Table().GetCell(0, 1)->BestWidth, -20);
    }
    {
        SCOPED_TRACE("our own percentage for the table");
        // The two words agree here: 2500 fiftieths of a percent are 50 percent, and -50 is the
        // same in our own form.
        Imported im("{\\rtf1 \\trowd\\trwWidth2500\\trftsWidth2\\docviewtbw-50\\cellx1000\\intbl A\\cell\\row \\pard x\\par}");
        ASSERT_EQ(im.tables.size(), 1u);
        EXPECT_EQ(im.Table().BestWidth, -50);
    }
    {
        SCOPED_TRACE("percentages are held to 1..1000");
        // In fiftieths of a percent the table asks for 900000 / 50 = 18000 percent and is held to
        // 1000. The first cell asks for 10 / 50 = 0.2 and is raised to 1, and the second for
        // 40000, held to 1000 again.
        Imported im("{\\rtf1 \\trowd\\trwWidth900000\\trftsWidth2\\clwWidth10\\clftsWidth2\\cellx1000"
                     "\\clwWidth2000000\\clftsWidth2\\cellx2000\\intbl A\\cell B\\cell\\row \\pard x\\par}");
        ASSERT_EQ(im.tables.size(), 1u);
        EXPECT_EQ(im.Table().BestWidth, -1000);
        EXPECT_EQ(im.Table().GetCell(0, 0)->BestWidth, -1);
        EXPECT_EQ(im.Table().GetCell(0, 1)->BestWidth, -1000);
    }
}

TEST(RtfTableImport, ListMarkerInAnEmptyCellTakesTheParagraphIndents) {
    // The list level itself has a left indent of 720 twips, while the paragraph in the cell asks
    // for 2880. The two differ so that the result tells which one was used.
    const std::string lists = "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23\\levelstartat1"
                              "{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}\\fi-360\\li720}\\listid10}}"
                              "{\\*\\listoverridetable{\\listoverride\\listid10\\listoverridecount0\\ls1}}";
    Imported im("{\\rtf1" + lists + "\\trowd\\cellx1000\\cellx2000\\pard\\intbl\\ls1\\ilvl0\\li2880\\fi-360 \\cell "
                "\\pard\\intbl B\\cell\\row \\pard x\\par}",
                [](TDVRTFReaderProperties& p, Doc&) { p.ParaStyleMode = dvrsAddIfNeeded; });
    ASSERT_EQ(im.tables.size(), 1u);
    TDVTableCellData* cell = im.Table().GetCell(0, 0);
    ASSERT_NE(cell, nullptr);
    ASSERT_GE(cell->ItemListCount(), 1);
    // The cell has no text, so the marker has to be made from the paragraph's properties alone and
    // comes as the first item.
    auto* marker = dynamic_cast<TDVMarkerItemInfo*>(cell->GetItem(0));
    ASSERT_NE(marker, nullptr);
    const TDVListLevel& level = im.doc.style.ListStyles().Items(marker->ListNo).Levels.Items(marker->Level);
    // 2880 twips are two inches, 192 pixels at 96 dpi. The list's own 720 would have given 48.
    EXPECT_EQ(level.LeftIndent, static_cast<int>(std::lround(2880 * GetScreenPixelsPerInchY() / 1440.0)));
}

// Stops the read with an error when the text holds "\boom".
class FailingProperties : public TDVRTFReaderProperties {
protected:
    void TranslateKeyword(TDVRTFReader&, const std::string& keyword, int, bool, std::string&, bool&) override {
        // Other keywords go on with their arguments untouched, so the reader works as usual up to
        // the point where the error is thrown.
        if (keyword == "boom") throw std::runtime_error("boom");
    }
};

TEST(RtfTableImport, AParseErrorInsertsTheOpenTables) {
    // This test builds its document directly, because it needs its own reader properties, and so
    // registers the table item type itself before reading.
    RegisterTableItemType();
    Doc doc(600);
    FailingProperties props;
    // When \boom is met, the outer table has one finished row and an open cell, and in that cell
    // the nested table has the finished row n1 and the unended cell n2. Both tables are open at
    // that moment.
    const std::string rtf = "{\\rtf1 " + kRow2 + "\\pard\\intbl\\itap2 n1\\nestcell{\\*\\nesttableprops\\trowd\\cellx900\\nestrow}"
                            "\\pard\\intbl\\itap2 n2\\boom more}";
    platform::TMemoryStream ms(std::vector<uint8_t>(rtf.begin(), rtf.end()));
    // The exception does not leave ReadFromStream; it comes back as an error code, and the
    // document can be examined afterwards.
    const uint8_t code = props.ReadFromStream(ms, doc.data.get());
    EXPECT_TRUE(code == rtf_err_ParseException || code == rtf_err_EventException) << int(code);
    int tables = 0, deepest = 0;
    ForEachTable(*doc.data, 1, [&](TDVTableItemInfo& t, int level) {
        ++tables;
        deepest = std::max(deepest, level);
        EXPECT_EQ(GridFault(t.Rows()), "");
    });
    // Exactly two levels: the nested table was put into its cell and the outer one into the
    // document, in spite of the error.
    EXPECT_EQ(deepest, 2);
    const std::string all = AllText(*doc.data);
    // Text from finished cells has to be there. The fate of n2, whose cell was never ended, is not
    // laid down.
    for (const char* text : {"A", "B", "n1"}) EXPECT_NE(all.find(text), std::string::npos) << text;
}

TEST(RtfTableImport, BorderKindMapping) {
    using S = TDVBorderStyle;
    // Fixed here instead of being asked from the screen, so the expected pixels can be written as
    // plain numbers.
    const double ppt = 1.0 / 15;  // 96 dpi
    struct Case {
        int kind, twips;
        // Set for the right side, as the trace below says; it exchanges the inside and outside
        // forms of an uneven border.
        bool mirrored;
        S style;
        int width, spacing;
    };
    // At 15 twips to the pixel, 30 twips give a width of 2; kind 2 doubles that to 4, and kind 7
    // stays at 1 even for 300 twips. Kinds 12 and 13 swap their thick side when mirrored but keep
    // width and spacing. Kind 99, which has no look of its own, falls back to a single line of 45
    // / 15 = 3.
    const std::vector<Case> cases = {
        {0, 30, false, S::dvbNone, 0, 0},
        {1, 30, false, S::dvbSingle, 2, 0},
        {1, 30, true, S::dvbSingle, 2, 0},
        {2, 30, false, S::dvbSingle, 4, 0},
        {2, 30, true, S::dvbSingle, 4, 0},
        {4, 30, false, S::dvbDouble, 2, 3},
        {4, 30, true, S::dvbDouble, 2, 3},
        {7, 300, false, S::dvbSingle, 1, 0},
        {7, 300, true, S::dvbSingle, 1, 0},
        {12, 60, false, S::dvbThickOutside, 2, 3},
        {12, 60, true, S::dvbThickInside, 2, 3},
        {13, 60, false, S::dvbThickInside, 3, 5},
        {13, 60, true, S::dvbThickOutside, 3, 5},
        {20, 60, false, S::dvbTriple, 1, 4},
        {20, 60, true, S::dvbTriple, 1, 4},
        {99, 45, false, S::dvbSingle, 3, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("kind " + std::to_string(k.kind) + (k.mirrored ? " right" : " left"));
        const TDVRTFBorderLook look = RTFBorderLook(k.kind, k.twips, ppt, k.mirrored);
        EXPECT_EQ(look.Style, k.style);
        EXPECT_EQ(look.Width, k.width);
        EXPECT_EQ(look.Spacing, k.spacing);
    }
}

}  // namespace
