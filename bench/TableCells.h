// The tables of the table benchmarks: N rows x 11 columns holding what the
// workbench's descriptive tables hold (a name, a count, then
// "  25  25  25  25" in every other column), with one-pixel borders, and the
// toolkit's document holding a table of the same content, font and width.
#pragma once

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLength>
#include <QTextTable>
#include <QTextTableFormat>

#include <benchmark/benchmark.h>

#include <string>

#include "richtext/edit/DVTable.h"

namespace benchtable {

constexpr int kCols = 11;

inline std::string CellText(int row, int col) {
    if (col == 0) return "Factor " + std::to_string(row % 97);
    if (col == 1) return std::to_string(row * 7 % 1000);
    return "  25  25  25  25";
}

// Every cell's text in text style 0, one-pixel borders.
inline void FillTable(richtext::TDVTableItemInfo& table) {
    table.BorderWidth = 1;
    table.CellBorderWidth = 1;
    for (int r = 0; r < table.RowCount(); ++r)
        for (int c = 0; c < table.ColCount(); ++c)
            if (richtext::TDVTableCellData* cell = table.GetCell(r, c)) cell->AddStyledText(CellText(r, c), 0, -1);
}

// The same table in the toolkit's document: the font, no margin, the whole
// width, laid out.
inline QTextTable* BuildPeerTable(QTextDocument& doc, int rows, const QFont& font, int width) {
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    doc.setTextWidth(width);
    QTextCursor cursor(&doc);
    QTextTableFormat format;
    format.setBorder(1);
    format.setCellPadding(1);
    format.setCellSpacing(2);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    QTextTable* table = cursor.insertTable(rows, kCols, format);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < kCols; ++c)
            table->cellAt(r, c).firstCursorPosition().insertText(QString::fromStdString(CellText(r, c)));
    benchmark::DoNotOptimize(doc.documentLayout()->documentSize());
    return table;
}

}  // namespace benchtable
