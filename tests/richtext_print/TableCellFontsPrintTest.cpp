// The text of a printed cell after a table nested in it: the nested table is
// laid out on the printer's canvas in its own fonts, and the cell's text
// after it is measured in the text's font again, so that its lines break at
// the cell's width and every word stands inside the cell, read back from the
// PDF.
#ifdef QUORVA_PRINT_TABLES

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../support/PdfTools.h"
#include "PdfPrintJob.h"
#include "richtext/edit/DVTable.h"
#include "richtext/edit/DVTablePrint.h"

using namespace richtext;

namespace cellfonts {

struct CellFonts : printtest::PdfPrintJob {
    explicit CellFonts(const std::string& name) : PdfPrintJob(name) {}

    // A text style of the sheet in size points (made once per size).
    int Style(int size) {
        auto it = styles_.find(size);
        if (it != styles_.end()) return it->second;
        TFontInfo& f = style.TextStyles().Add();
        f.FontName = "Liberation Sans";
        f.Size = size;
        return styles_[size] = style.TextStyles().Count() - 1;
    }
    TDVTablePrintInfo* Table() {
        TPrintableDVData& d = Data();
        for (int i = 0; i < d.DrawLines.Count(); ++i)
            if (auto* info = dynamic_cast<TDVTablePrintInfo*>(d.DrawLines.Items(i))) return info;
        return nullptr;
    }
    // The left and right edges of cell (row, col) on the page, in points
    // (the PDF's origin is the paper's corner).
    std::pair<double, double> CellEdges(TDVTablePrintInfo& info, int row, int col) {
        const platform::TRect& r = info.PrintLayout.CellRects[static_cast<size_t>(row * info.Table->ColCount() + col)];
        const double toPt = 72.0 / Data().PrnRes.DeviceX;
        const double left = print->LeftMarginMM() * 72.0 / 25.4 + info.Left * toPt;
        return {left + r.Left * toPt, left + r.Right * toPt};
    }

private:
    std::map<int, int> styles_;
};

// Paragraphs of words "<prefix><n>" (n counting on from next) in style 0.
void AddWords(TCustomDVData& data, char prefix, int& next, int paras, int perPara) {
    for (int p = 0; p < paras; ++p) {
        std::string text;
        for (int w = 0; w < perPara; ++w) text += (w ? " " : "") + std::string(1, prefix) + std::to_string(next++);
        data.AddTextItem(text, 0, TDVTag{}, 0);
    }
}

// A table of one cell nested at the end of data, holding word in style.
void AddNested(TCustomDVData& data, const std::string& word, int style) {
    auto inner = TDVTableItemInfo::CreateWithSize(1, 1, &data);
    inner->GetCell(0, 0)->Clear();
    inner->GetCell(0, 0)->AddTextItem(word, style, TDVTag{}, 0);
    data.AddItem("", std::move(inner));
}

// The draw lines of a cell's text in style 0 from its item `from` on, as
// (width, characters): the lines its paragraphs break into.
std::vector<std::pair<int, int>> TextLines(TCellPtblDVData& content, int from) {
    std::vector<std::pair<int, int>> lines;
    for (int i = 0; i < content.DrawLines.Count(); ++i) {
        const TDVDrawLineInfo* di = content.DrawLines.At(i);
        if (di->ItemNo >= from && content.GetItem(di->ItemNo)->StyleNo == 0)
            lines.emplace_back(di->Width, di->Length);
    }
    return lines;
}

// Every word of the table printed once, inside the cell it belongs to
// (by its first letter: the column each letter stands in).
void ExpectWordsOnceInTheirCells(const testsupport::PdfBoxes& boxes, const std::map<char, std::pair<double, double>>& cells,
                                 const std::map<std::string, int>& expected) {
    std::map<std::string, int> seen;
    int outside = 0;
    for (const testsupport::PdfWord& w : boxes.words) {
        if (!expected.count(w.text)) continue;
        ++seen[w.text];
        const auto [left, right] = cells.at(w.text[0]);
        if (w.xMin < left - 0.5 || w.xMax > right + 0.5) {
            ++outside;
            ADD_FAILURE() << w.text << " at " << w.xMin << ".." << w.xMax << ", its cell " << left << ".." << right;
            if (outside > 5) return;
        }
    }
    for (const auto& [word, count] : expected) EXPECT_EQ(seen[word], count) << word;
}

}  // namespace cellfonts

using namespace cellfonts;

TEST(PrintTables, TextAfterANestedTableBreaksInItsOwnFont) {
    // Row 0, column 0: a paragraph, then nested tables in the case's fonts,
    // each followed by paragraphs of 12 pt words "a<n>". Row 1, column 0:
    // the same paragraphs ("b<n>", as wide) without nested tables. The
    // text after the nested tables breaks as in the cell without them.
    struct Case {
        const char* name;
        std::vector<int> nested;  // the nested tables' font sizes
        int parasAfter;           // after each nested table
    };
    const Case cases[] = {
        {"8 pt", {8}, 3},      {"12 pt", {12}, 3},      {"40 pt", {40}, 3},
        {"8 and 40 pt", {8, 40}, 2}, {"40 and 8 pt", {40, 8}, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CellFonts job("quorva_cell_fonts");
        job.source->AddStyledText("Informe", 0, 0);
        auto owned = TDVTableItemInfo::CreateWithSize(2, 2, &job.source->DVData());
        TDVTableItemInfo* t = owned.get();
        job.source->AddItem("", std::move(owned));
        std::map<std::string, int> expected;
        int na = 0, nb = 0, nv = 0;
        TDVTableCellData& cell = *t->GetCell(0, 0);
        cell.Clear();
        cell.AddTextItem("Antes", 0, TDVTag{}, 0);
        for (size_t i = 0; i < k.nested.size(); ++i) {
            const std::string word = "n" + std::to_string(k.nested[i]) + "x" + std::to_string(i);
            AddNested(cell, word, job.Style(k.nested[i]));
            AddWords(cell, 'a', na, k.parasAfter, 20);
        }
        TDVTableCellData& reference = *t->GetCell(1, 0);
        reference.Clear();
        AddWords(reference, 'b', nb, k.parasAfter * static_cast<int>(k.nested.size()), 20);
        for (int r = 0; r < 2; ++r) {
            TDVTableCellData& other = *t->GetCell(r, 1);
            other.Clear();
            AddWords(other, 'v', nv, 1, 30);
        }
        for (int i = 0; i < na; ++i) expected["a" + std::to_string(i)] = 1;
        for (int i = 0; i < nb; ++i) expected["b" + std::to_string(i)] = 1;
        for (int i = 0; i < nv; ++i) expected["v" + std::to_string(i)] = 1;
        // Shown on the screen first, as a user does.
        job.source->Format();
        ASSERT_EQ(job.Paginate(), 1);
        TDVTablePrintInfo* info = job.Table();
        ASSERT_NE(info, nullptr);
        TCellPtblDVData* withNested = info->Content(0, 0);
        TCellPtblDVData* plain = info->Content(1, 0);
        ASSERT_NE(withNested, nullptr);
        ASSERT_NE(plain, nullptr);
        const auto after = TextLines(*withNested, 2);
        const auto expectedLines = TextLines(*plain, 0);
        // The paragraphs wrap in the cell.
        EXPECT_GT(expectedLines.size(), k.nested.size() * static_cast<size_t>(k.parasAfter));
        EXPECT_EQ(after, expectedLines);
        job.print->Print("Celdas", 1, false);
        const testsupport::PdfBoxes boxes = testsupport::PdfWordBoxes(job.pdf);
        const auto left = job.CellEdges(*info, 0, 0), right = job.CellEdges(*info, 0, 1);
        ExpectWordsOnceInTheirCells(boxes, {{'a', left}, {'b', left}, {'n', left}, {'v', right}}, expected);
    }
}

TEST(PrintTables, ACellOfTenNestedTablesPrintsEveryWordOnceInside) {
    // Hostile: ten nested tables in one cell in fonts from 8 to 40 pt, each
    // followed by a paragraph; the row goes on over pages.
    CellFonts job("quorva_cell_fonts_ten");
    auto owned = TDVTableItemInfo::CreateWithSize(1, 2, &job.source->DVData());
    TDVTableItemInfo* t = owned.get();
    job.source->AddItem("", std::move(owned));
    std::map<std::string, int> expected;
    TDVTableCellData& cell = *t->GetCell(0, 0);
    cell.Clear();
    int na = 0, nv = 0;
    const int sizes[] = {8, 40, 12, 72, 8, 40, 12, 72, 8, 40};
    for (int i = 0; i < 10; ++i) {
        const std::string word = "n" + std::to_string(i);
        AddNested(cell, word, job.Style(sizes[i]));
        expected[word] = 1;
        AddWords(cell, 'a', na, 1, 25);
    }
    TDVTableCellData& other = *t->GetCell(0, 1);
    other.Clear();
    AddWords(other, 'v', nv, 4, 30);
    for (int i = 0; i < na; ++i) expected["a" + std::to_string(i)] = 1;
    for (int i = 0; i < nv; ++i) expected["v" + std::to_string(i)] = 1;
    ASSERT_GE(job.Paginate(), 1);
    TDVTablePrintInfo* info = job.Table();
    ASSERT_NE(info, nullptr);
    job.print->Print("Celdas", 1, false);
    const testsupport::PdfBoxes boxes = testsupport::PdfWordBoxes(job.pdf);
    const auto left = job.CellEdges(*info, 0, 0), right = job.CellEdges(*info, 0, 1);
    ExpectWordsOnceInTheirCells(boxes, {{'a', left}, {'n', left}, {'v', right}}, expected);
}

#endif
