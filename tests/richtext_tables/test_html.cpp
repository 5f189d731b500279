// A table as HTML, in the classic and the style-sheet forms, and as plain
// text. Cells are left empty (or their bodies aside) so the table's own
// markup is checked exactly.
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

#include "TableTestSupport.h"

#include "platform/rtl/Classes.h"
#include "richtext/model/CDVData.h"

using namespace tabletest;

namespace {

constexpr uint16_t kXHTML = dvhtmlXHTML;
// With this bit set the tests expect the file names kept in the table and the cell to be written;
// without it the pictures are saved as new files and get new names.
constexpr uint16_t kStoredNames = 0x1000;

// How the table is asked: the options and the explicit CSS flag.
struct Form {
    uint16_t options;
    // Goes to info.CSS, apart from the option bits. The two ways of asking do not give the same
    // text: only the explicit flag adds "border-width: 0px" or a picture's url, for example.
    bool css;
};
constexpr Form kClassic{0, false};
constexpr Form kClassicXHTML{kXHTML, false};
constexpr Form kCSS{0, true};
constexpr Form kCSSXHTML{kXHTML, true};
// The options ask for style attributes without the writer asking for CSS.
constexpr Form kOptionCSS{dvsoHtmlCSS, false};

// Writes one table through a fresh save info, so nothing carries over between calls. The page's
// path matters even though no page is written to it: a picture stored as /out/pics/cell.png comes
// out as pics/cell.png because the page lies in /out.
std::string Html(Doc& doc, TDVTableItemInfo* t, Form form, const std::string& path = "/out/page.html") {
    platform::TMemoryStream out;
    TDVHTMLSaveInfo info;
    info.Path = path;
    info.SaveOptions = form.options;
    info.CSS = form.css;
    t->WriteHTML(out, doc.data.get(), doc.data->IndexOfItem(t), "", info);
    return out.AsString();
}

// The line that starts with prefix (without its line end).
std::string LineOf(const std::string& html, const std::string& prefix) {
    // The first match counts, so in a table of several cells "<td" gives the first cell written. A
    // prefix that is not found gives "(none)", which shows up as a plain mismatch in the test.
    size_t at = html.find(prefix);
    if (at == std::string::npos) return "(none)";
    // Only CR LF ends the line. A bare line feed inside a file name stays part of the result,
    // which the background name test relies on. If no line end follows, the count is huge and
    // substr stops at the end of the text.
    size_t end = html.find("\r\n", at);
    return html.substr(at, end - at);
}

// A table without colours, as the tests' baseline.
TDVTableItemInfo* Plain(Doc& doc, int rows, int cols) {
    TDVTableItemInfo* t = AddTable(*doc.data, rows, cols);
    // Without this the table line could carry a colour attribute that the expected texts do not
    // have. Tests that want a colour set it afterwards.
    t->Color = platform::clNone;
    return t;
}

// A small picture filled from edge to edge. The tests look at the markup and the files it leads
// to, never at its pixels.
platform::TBitmap Picture() {
    platform::TBitmap b(4, 3);
    b.Canvas().Brush().Style = platform::TBrushStyle::bsSolid;
    b.Canvas().Brush().Color = platform::clRed;
    b.Canvas().FillRect(platform::TRect(0, 0, 4, 3));
    return b;
}

TEST(TableHtml, WholeTableInEachForm) {
    struct Case {
        const char* name;
        Form form;
        const char* expected;
    };
    const Case cases[] = {
        {"classic", kClassic,
         "<table border=0 cellpadding=1 cellspacing=2>\r\n<tr valign=top>\r\n<td colspan=2><br>\r\n</td>\r\n</tr>\r\n"
         "<tr valign=top>\r\n<td><br>\r\n</td>\r\n<td><br>\r\n</td>\r\n</tr>\r\n</table>\r\n"},
        {"classic XHTML", kClassicXHTML,
         "<table border=\"0\" cellpadding=\"1\" cellspacing=\"2\">\r\n<tr valign=\"top\">\r\n<td colspan=\"2\"><br />\r\n"
         "</td>\r\n</tr>\r\n<tr valign=\"top\">\r\n<td><br />\r\n</td>\r\n<td><br />\r\n</td>\r\n</tr>\r\n</table>\r\n"},
        {"CSS", kCSS,
         "<table border=0 cellpadding=1 cellspacing=2 style=\"border-width: 0px;\">\r\n<tr valign=top>\r\n"
         "<td colspan=2><br>\r\n</td>\r\n</tr>\r\n<tr valign=top>\r\n<td><br>\r\n</td>\r\n<td><br>\r\n</td>\r\n"
         "</tr>\r\n</table>\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc;
        TDVTableItemInfo* t = Plain(doc, 2, 2);
        // The third argument is the number of columns and the fourth the number of rows: 2, 1
        // gives colspan=2 here, and 1, 2 gives rowspan=2 in the cell attribute test. The covered
        // cell gets no td of its own, so the first row has one td and the second has two.
        ASSERT_TRUE(t->Rows().MergeCells(0, 0, 2, 1, false, true, false));
        EXPECT_EQ(Html(doc, t, c.form), c.expected);
    }
}

TEST(TableHtml, TableLineAttributes) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below cannot capture anything. This is why the
        // case with a picture makes it inside its own body.
        void (*set)(TDVTableItemInfo*);
        Form form;
        const char* expected;
    };
    // A negative width is a percentage, a positive one pixels, and zero writes no attribute.
    // Negating INT_MIN does not fit 32 bits, yet 2147483648% is expected. Spacing is the mean of
    // both directions with halves going to the even number: 2 and 3 give 2.5, so 2; 3 and 4 give
    // 3.5, so 4; -3 and 0 give -1.5, so -2. Twice INT_MAX must be summed in a wider type to give
    // 2147483647. Paddings 7 and 3 give 7, not their mean.
    const Case cases[] = {
        {"percent width", [](TDVTableItemInfo* t) { t->BestWidth = -50; }, kClassic,
         "<table width=\"50%\" border=0 cellpadding=1 cellspacing=2>"},
        {"pixel width", [](TDVTableItemInfo* t) { t->BestWidth = 300; }, kClassic,
         "<table width=300 border=0 cellpadding=1 cellspacing=2>"},
        {"no width", [](TDVTableItemInfo* t) { t->BestWidth = 0; }, kClassic,
         "<table border=0 cellpadding=1 cellspacing=2>"},
        {"the most negative width", [](TDVTableItemInfo* t) { t->BestWidth = INT_MIN; }, kClassic,
         "<table width=\"2147483648%\" border=0 cellpadding=1 cellspacing=2>"},
        {"CSS: cell borders without a table border", [](TDVTableItemInfo* t) { t->CellBorderWidth = 1; }, kCSS,
         "<table border=1 cellpadding=1 cellspacing=2 style=\"border-width: 0px;\">"},
        {"classic: cell borders without a table border", [](TDVTableItemInfo* t) { t->CellBorderWidth = 1; },
         kClassic, "<table border=0 cellpadding=1 cellspacing=2>"},
        {"spacing 2 and 3 rounds to even", [](TDVTableItemInfo* t) { t->CellVSpacing = 2; t->CellHSpacing = 3; },
         kClassic, "<table border=0 cellpadding=1 cellspacing=2>"},
        {"spacing 3 and 4 rounds to even", [](TDVTableItemInfo* t) { t->CellVSpacing = 3; t->CellHSpacing = 4; },
         kClassic, "<table border=0 cellpadding=1 cellspacing=4>"},
        {"negative spacing collapses the borders",
         [](TDVTableItemInfo* t) { t->CellVSpacing = -3; t->CellHSpacing = 0; }, kCSS,
         "<table border=0 cellpadding=1 cellspacing=-2 style=\"border-width: 0px; border-collapse: collapse;\">"},
        {"spacing sums past 32 bits",
         [](TDVTableItemInfo* t) { t->CellVSpacing = INT_MAX; t->CellHSpacing = INT_MAX; }, kClassic,
         "<table border=0 cellpadding=1 cellspacing=2147483647>"},
        {"padding", [](TDVTableItemInfo* t) { t->CellVPadding = 7; t->CellHPadding = 3; }, kClassic,
         "<table border=0 cellpadding=7 cellspacing=2>"},
        {"classic colour", [](TDVTableItemInfo* t) { t->Color = platform::clRed; }, kClassic,
         "<table border=0 cellpadding=1 cellspacing=2 bgcolor=#ff0000>"},
        {"CSS colour, stretched picture style and hidden sides",
         [](TDVTableItemInfo* t) {
             t->Color = platform::clRed;
             t->BorderWidth = 2;
             // The second value is the top side, as the cell case with a hidden top shows. Here
             // the first and third are off, which hides the left and right sides.
             t->VisibleBorders.SetValues(false, true, false, true);
             const platform::TBitmap pic = Picture();
             t->SetBackgroundImage(&pic);
             // A stretched picture has no counterpart in the expected style: it is written as
             // centred and not repeated. The form is the option without the explicit flag, so no
             // url appears.
             t->SetBackgroundStyle(TBackgroundStyle::bsStretched);
         },
         kOptionCSS,
         "<table border=2 cellpadding=1 cellspacing=2 style=\"background-position: center center; "
         "background-repeat: no-repeat; background-color: #ff0000; border-right: none; border-left: none;\">"},
        {"XHTML CSS", [](TDVTableItemInfo* t) { t->BestWidth = -50; }, kCSSXHTML,
         "<table width=\"50%\" border=\"0\" cellpadding=\"1\" cellspacing=\"2\" style=\"border-width: 0px;\">"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc;
        TDVTableItemInfo* t = Plain(doc, 1, 1);
        // Runs after Plain has cleared the colour, so a case can set a colour of its own.
        c.set(t);
        EXPECT_EQ(LineOf(Html(doc, t, c.form), "<table"), c.expected);
    }
}

TEST(TableHtml, EveryBorderStyleInBothForms) {
    using S = TDVTableBorderStyle;
    struct Case {
        S style;
        // Starts before cellspacing because the classic border colours stand between cellpadding
        // and cellspacing. The two style columns below start after cellspacing instead.
        const char* classicTable;  // what follows cellpadding=1
        const char* cssTable;      // the table's style declarations
        // Differs from the explicit form for dvtbColor alone, where the option by itself writes no
        // style at all.
        const char* cssOptionTable;  // the same without explicit CSS
        const char* cssCell;       // a cell's style attribute
    };
    const Case cases[] = {
        {S::dvtbRaised, " cellspacing=2>", "", "", " style=\"border-style: outset;\""},
        {S::dvtbLowered, " cellspacing=2>", " style=\"border-style: inset;\"", " style=\"border-style: inset;\"",
         " style=\"border-style: inset;\""},
        {S::dvtbColor, " bordercolor=#ff0000 cellspacing=2>",
         " style=\"border-color: #ff0000; border-style: solid;\"", "",
         " style=\"border-color: #00ff00; border-style: solid;\""},
        {S::dvtbRaisedColor, " bordercolordark=#ff0000 bordercolorlight=#0000ff cellspacing=2>",
         " style=\"border-color: #0000ff #ff0000 #ff0000 #0000ff; border-style: solid;\"",
         " style=\"border-color: #0000ff #ff0000 #ff0000 #0000ff; border-style: solid;\"",
         " style=\"border-color : #ffff00 #00ff00 #00ff00 #ffff00; border-style: solid;\""},
        {S::dvtbLoweredColor, " bordercolordark=#0000ff bordercolorlight=#ff0000 cellspacing=2>",
         " style=\"border-color: #ff0000 #0000ff #0000ff #ff0000; border-style: solid;\"",
         " style=\"border-color: #ff0000 #0000ff #0000ff #ff0000; border-style: solid;\"",
         " style=\"border-color : #00ff00 #ffff00 #ffff00 #00ff00; border-style: solid;\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        Doc doc;
        TDVTableItemInfo* t = Plain(doc, 1, 1);
        t->BorderWidth = 1;
        t->BorderStyle = c.style;
        // Four different colours, two for the table and two for the cells, show in the output
        // which property each value came from. CSS lists the sides as top, right, bottom, left, so
        // the raised style reads light, dark, dark, light: blue, red, red, blue. The lowered style
        // swaps them.
        t->BorderColor = platform::clRed;
        t->BorderLightColor = platform::clBlue;
        // Equal to the table's border width of 1, so no width is declared and the cell's style
        // holds only colours and line style.
        t->CellBorderWidth = 1;
        t->CellBorderStyle = c.style;
        t->CellBorderColor = platform::clLime;
        t->CellBorderLightColor = platform::clYellow;
        EXPECT_EQ(LineOf(Html(doc, t, kClassic), "<table"),
                  std::string("<table border=1 cellpadding=1") + c.classicTable);
        EXPECT_EQ(LineOf(Html(doc, t, kCSS), "<table"),
                  std::string("<table border=1 cellpadding=1 cellspacing=2") + c.cssTable + ">");
        EXPECT_EQ(LineOf(Html(doc, t, kOptionCSS), "<table"),
                  std::string("<table border=1 cellpadding=1 cellspacing=2") + c.cssOptionTable + ">");
        EXPECT_EQ(LineOf(Html(doc, t, kCSS), "<td"), std::string("<td") + c.cssCell + "><br>");
        // The classic form has nothing to say about a cell's borders, whatever their style and
        // colours.
        EXPECT_EQ(LineOf(Html(doc, t, kClassic), "<td"), "<td><br>");
    }
}

TEST(TableHtml, CellBorderWidthDeclaration) {
    struct Case {
        int border, cellBorder;
        const char* cell;
    };
    // The width is declared only when it differs from what the table's border implies: 1 pixel
    // when the table has a border, 0 when it has none. So 3 with 1 and 0 with 0 declare nothing,
    // while 2 with 2, 0 with 1 and 1 with 0 do. The line style follows only when the cell border
    // is wider than 0.
    const Case cases[] = {
        {2, 2, "<td style=\"border-width : 2px; border-style: inset;\"><br>"},
        {1, 1, "<td style=\"border-style: inset;\"><br>"},
        {0, 1, "<td style=\"border-width : 1px; border-style: inset;\"><br>"},
        {3, 1, "<td style=\"border-style: inset;\"><br>"},
        {1, 0, "<td style=\"border-width : 0px;\"><br>"},
        {0, 0, "<td><br>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.border << " " << c.cellBorder);
        Doc doc;
        TDVTableItemInfo* t = Plain(doc, 1, 1);
        t->BorderWidth = c.border;
        t->CellBorderWidth = c.cellBorder;
        EXPECT_EQ(LineOf(Html(doc, t, kCSS), "<td"), c.cell);
    }
}

TEST(TableHtml, CellAttributes) {
    struct Case {
        const char* name;
        void (*set)(TDVTableItemInfo*);
        Form form;
        const char* expected;
    };
    const Case cases[] = {
        {"spans, sizes and alignment",
         [](TDVTableItemInfo* t) {
             // One column and two rows, which covers the whole table of this test and gives
             // rowspan=2.
             t->Rows().MergeCells(0, 0, 1, 2, false, true, false);
             TDVTableCellData* c = t->GetCell(0, 0);
             c->BestHeight = 20;
             // Negative as for the table: 40 percent, in the attribute and in the style alike.
             c->BestWidth = -40;
             c->VAlign = TDVCellVAlign::dvcBottom;
         },
         kClassic, "<td rowspan=2 height=20 width=\"40%\" valign=bottom><br>"},
        {"XHTML with CSS moves the sizes into the style",
         [](TDVTableItemInfo* t) {
             TDVTableCellData* c = t->GetCell(0, 0);
             c->BestHeight = 20;
             c->BestWidth = -40;
         },
         kCSSXHTML, "<td style=\"width: 40%; height: 20px;\"><br />"},
        {"classic colour of its own, and the table's",
         [](TDVTableItemInfo* t) {
             t->Color = platform::clBlue;
             t->GetCell(0, 0)->Color = platform::clRed;
         },
         kClassic, "<td bgcolor=#ff0000><br>"},
        {"the table's colour is not repeated",
         [](TDVTableItemInfo* t) {
             t->Color = platform::clBlue;
             // Same colour as the table, so no attribute is written. In the case above the cell's
             // red differs from the table's blue and is written.
             t->GetCell(0, 0)->Color = platform::clBlue;
         },
         kClassic, "<td><br>"},
        {"CSS colour of its own and hidden sides",
         [](TDVTableItemInfo* t) {
             t->CellBorderWidth = 1;
             t->BorderWidth = 1;
             t->GetCell(0, 0)->Color = platform::clRed;
             // Hides the top side. Its declaration has to come after border-style, because
             // border-style sets all four sides and would bring the top line back if it came
             // later.
             t->GetCell(0, 0)->VisibleBorders.SetValues(true, false, true, true);
         },
         kCSS, "<td style=\"border-style: inset; border-top: none; background-color: #ff0000;\"><br>"},
        {"own border colours",
         [](TDVTableItemInfo* t) {
             t->CellBorderWidth = 1;
             t->BorderWidth = 1;
             t->CellBorderStyle = TDVTableBorderStyle::dvtbColor;
             // The cell's own colour goes out in place of the table's common cell border colour.
             t->GetCell(0, 0)->BorderColor = platform::clRed;
         },
         kCSS, "<td style=\"border-color: #ff0000; border-style: solid;\"><br>"},
        {"row alignment", [](TDVTableItemInfo* t) { t->Rows().GetItem(0)->VAlign = TDVCellVAlign::dvcVDefault; },
         kClassic, "<tr>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc;
        TDVTableItemInfo* t = Plain(doc, 2, 1);
        c.set(t);
        const std::string html = Html(doc, t, c.form);
        // The first three characters are "<td" or "<tr", so one table of cases can check a cell's
        // line or a row's line. The row case expects a bare "<tr>" because the default alignment
        // drops the valign=top seen in the whole table test.
        const std::string prefix = std::string(c.expected).substr(0, 3);
        EXPECT_EQ(LineOf(html, prefix), c.expected) << html;
    }
}

TEST(TableHtml, BackgroundFileNamesCannotAddMarkup) {
    // Holds the characters that could end a CSS string, a url, an HTML attribute or a tag, and
    // also a backslash and a line feed.
    const std::string hostile = "/out/x'); }<script>alert(1)</script>\"(\\y\n.png";
    const platform::TBitmap pic = Picture();
    Doc doc;
    TDVTableItemInfo* t = Plain(doc, 1, 1);
    t->SetBackgroundImage(&pic);
    t->BackgroundImageFileName = hostile;
    TDVTableCellData* cell = t->GetCell(0, 0);
    cell->SetBackgroundImage(&pic);
    cell->SetBackgroundImageFileName("/out/pics/cell.png");

    // The name is made relative to the page, which drops /out/, and its backslash becomes a slash.
    // Angle brackets and double quotes become entities. The apostrophe and the line feed may stay,
    // since the attribute is enclosed in double quotes.
    const std::string classic = Html(doc, t, Form{kStoredNames, false});
    EXPECT_EQ(LineOf(classic, "<table"),
              "<table border=0 cellpadding=1 cellspacing=2 background=\"x'); }&lt;script&gt;alert(1)&lt;/script&gt;"
              "&quot;(/y\n.png\">");
    EXPECT_EQ(LineOf(classic, "<td"), "<td background=\"pics/cell.png\"><br>");
    EXPECT_EQ(classic.find("<script"), std::string::npos);

    // Two layers of escaping meet here. For CSS the apostrophe and the parentheses get a
    // backslash, and the line feed becomes "\a " with a space that ends the hex escape. For the
    // HTML attribute around it, brackets and double quotes become entities as before.
    const std::string css = Html(doc, t, Form{kStoredNames, true});
    EXPECT_EQ(LineOf(css, "<table"),
              "<table border=0 cellpadding=1 cellspacing=2 style=\"border-width: 0px; background-image: "
              "url('x\\'\\); }&lt;script&gt;alert\\(1\\)&lt;/script&gt;&quot;\\(/y\\a .png');\">");
    EXPECT_EQ(LineOf(css, "<td"), "<td style=\"background-image: url('pics/cell.png');\"><br>");
    EXPECT_EQ(css.find("<script"), std::string::npos);

    // Only explicit CSS writes the picture; a stretched cell picture centres
    // itself, a tiled one under a centred table picture tiles from the corner.
    cell->SetBackgroundStyle(TBackgroundStyle::bsStretched);
    // Both bits are constants, so their sum fits uint16_t inside the braces without a narrowing
    // error. Although the stored names are asked for, none is written in this form.
    EXPECT_EQ(LineOf(Html(doc, t, Form{kStoredNames | dvsoHtmlCSS, false}), "<td"),
              "<td style=\"background-position: center center; background-repeat: no-repeat;\"><br>");
    cell->SetBackgroundStyle(TBackgroundStyle::bsTiled);
    t->SetBackgroundStyle(TBackgroundStyle::bsCentered);
    EXPECT_EQ(LineOf(Html(doc, t, Form{kStoredNames | dvsoHtmlCSS, false}), "<td"),
              "<td style=\"background-position: left top; background-repeat: repeat;\"><br>");
}

TEST(TableHtml, PlainTextJoinsCellsWithTheSeparators) {
    Doc doc;
    TDVTableItemInfo* t = Plain(doc, 2, 2);
    ASSERT_TRUE(t->Rows().MergeCells(0, 0, 2, 1, false, true, false));
    auto fill = [&](int r, int c, const char* text) {
        TDVTableCellData* cell = t->GetCell(r, c);
        // Empties the cell first, so that its text is exactly the one item added next.
        cell->Clear();
        cell->AddTextItemRaw(text, 0, TDVTag{}, 0);
    };
    fill(0, 0, "A");
    fill(1, 0, "B");
    fill(1, 1, "C");
    // The same string serves all three calls. The exact comparisons also show that GetPlainText
    // replaces the old content and does not append to it.
    std::string text;
    t->GetPlainText(text, doc.data.get(), 0, 80, false);
    // With the separators left alone, cells of one row are parted by a line end just as rows are,
    // so B and C stand on lines of their own.
    EXPECT_EQ(text, "A\r\nB\r\nC\r\n");
    t->TextColSeparator = "|";
    t->TextRowSeparator = ";\n";
    t->GetPlainText(text, doc.data.get(), 0, 80, false);
    // The row separator follows the last row too. The merged first row counts as a single cell, so
    // no column separator comes after A.
    EXPECT_EQ(text, "A;\nB|C;\n");
    t->GetPlainText(text, doc.data.get(), 0, 80, true);
    // The last argument switches to two bytes per character, low byte first: 8 characters make 16
    // bytes. The length has to be given, because a string built from the literal alone would end
    // at the first zero byte, after "A".
    EXPECT_EQ(text, std::string("A\0;\0\n\0B\0|\0C\0;\0\n\0", 16));
}

}  // namespace

namespace {

TEST(TableHtml, CellsWithContentGoToTheirDocumentsWriter) {
    // Only an empty cell writes the line break of its own; a cell with text
    // hands its body to its document.
    for (const Form form : {kClassic, kCSS}) {
        Doc doc;
        TDVTableItemInfo* t = Plain(doc, 1, 2);
        t->GetCell(0, 0)->Clear();
        t->GetCell(0, 0)->AddTextItemRaw("A", 0, TDVTag{}, 0);
        const std::string html = Html(doc, t, form);
        size_t breaks = 0;
        // Stepping by one character is enough, as the searched tag cannot overlap itself. One cell
        // has text and one is empty, so exactly one break is expected.
        for (size_t at = html.find("<br>"); at != std::string::npos; at = html.find("<br>", at + 1)) ++breaks;
        EXPECT_EQ(breaks, 1u) << html;
        EXPECT_NE(html.find("<td>"), std::string::npos);
        // The closing tags must still follow in order after the last cell, so the body written by
        // the other writer has not upset the table's own markup.
        EXPECT_NE(html.find("</td>\r\n</tr>\r\n</table>\r\n"), std::string::npos);
    }
}

}  // namespace

namespace {

TEST(TableHtml, BackgroundPicturesAreSavedBesideThePage) {
    // Without the stored names the document's picture saver writes each
    // picture beside the page; the table and the cell name their own files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quorva_table_html_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const platform::TBitmap pic = Picture();
    Doc doc;
    TDVTableItemInfo* t = Plain(doc, 1, 2);
    t->SetBackgroundImage(&pic);
    t->BackgroundImageFileName = "/elsewhere/kept.png";  // not asked for
    // Only the second cell has a picture. The search for "<td background" below therefore passes
    // over the first cell and finds this one.
    t->GetCell(0, 1)->SetBackgroundImage(&pic);
    platform::TMemoryStream out;
    TDVHTMLSaveInfo info;
    info.Path = (dir / "page.html").string();
    info.ImagesPrefix = "img";
    // The save info is kept here, not made inside Html, because its picture counter is read after
    // the call.
    t->WriteHTML(out, doc.data.get(), 0, "", info);
    const std::string html = out.AsString();
    auto locationIn = [](const std::string& line) {
        const size_t at = line.find(" background=\"");
        if (at == std::string::npos) return std::string();
        // 13 is the length of the searched text: a space, the 10 letters of the attribute name,
        // the equals sign and the opening quote. The name then runs to the next quote.
        const size_t from = at + 13;
        return line.substr(from, line.find('"', from) - from);
    };
    const std::string tableFile = locationIn(LineOf(html, "<table"));
    const std::string cellFile = locationIn(LineOf(html, "<td background"));
    // Stops here when a name is missing. An empty name joined to the directory gives the directory
    // itself, which exists, so the check for the file below would pass wrongly.
    ASSERT_FALSE(tableFile.empty()) << html;
    ASSERT_FALSE(cellFile.empty()) << html;
    // Both come from the same bitmap, yet each must get a file of its own.
    EXPECT_NE(tableFile, cellFile);
    EXPECT_EQ(html.find("kept.png"), std::string::npos);
    for (const std::string& f : {tableFile, cellFile}) {
        // A relative name is looked up from the page's directory, as a browser would do, and not
        // from the directory the test runs in.
        const std::filesystem::path p = std::filesystem::path(f).is_absolute() ? std::filesystem::path(f) : dir / f;
        EXPECT_TRUE(std::filesystem::exists(p)) << p;
    }
    // One step for each picture saved, the table's and the cell's.
    EXPECT_EQ(info.ImageCounter, 2);
    std::filesystem::remove_all(dir);
}

}  // namespace
