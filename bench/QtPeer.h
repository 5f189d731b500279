// The toolkit's text document as the peer of the editing benchmarks: the
// report's paragraphs laid out at a width, and the rounds of edits the
// editor's benchmarks are compared with, each edit followed by the layout's
// documentSize() (the peer lays out lazily; asking for the size makes it
// lay out what the edit touched).
#pragma once

#include "ReportDoc.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <map>
#include <string>
#include <utility>

namespace benchpeer {

// Seconds per keystroke or round of each benchmark at each size, for the
// summary a benchmark program prints at the end.
inline std::map<std::string, std::map<int, double>>& Figures() {
    static std::map<std::string, std::map<int, double>> f;
    return f;
}

// A benchmark program's main: runs the benchmarks asked for, then prints the
// summary of their figures.
inline int RunThenSummarize(int argc, char** argv, void (*summary)()) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    summary();
    return 0;
}

// The report in the font at 10 pt at the width, laid out, no undo history.
inline QAbstractTextDocumentLayout* SetUpQtPeer(QTextDocument& doc, int paragraphs, const char* font, int width) {
    benchdoc::SetUpQtReport(doc, paragraphs, font, width);
    doc.setUndoRedoEnabled(false);
    doc.setUndoRedoEnabled(true);
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    benchmark::DoNotOptimize(layout->documentSize());
    return layout;
}

// A cursor mid-word ("Resul|tado") in the middle block.
inline QTextCursor MiddleCursor(QTextDocument& doc, int paragraphs) {
    QTextCursor cursor(doc.findBlockByNumber(paragraphs / 2));
    cursor.setPosition(cursor.block().position() + 5);
    return cursor;
}

// One round of four keystrokes: a character, Backspace, Enter, undo.
inline void KeystrokeRound(QTextDocument& doc, QTextCursor& cursor, QAbstractTextDocumentLayout* layout) {
    cursor.insertText(QStringLiteral("x"));
    benchmark::DoNotOptimize(layout->documentSize());
    cursor.deletePreviousChar();
    benchmark::DoNotOptimize(layout->documentSize());
    cursor.insertBlock();
    benchmark::DoNotOptimize(layout->documentSize());
    doc.undo(&cursor);
    benchmark::DoNotOptimize(layout->documentSize());
}

// The second word of a text: its first and last character (1-based).
inline std::pair<int, int> MiddleWord(const std::string& text) {
    const size_t a = text.find(' ');
    const size_t b = a == std::string::npos ? std::string::npos : text.find(' ', a + 1);
    if (b == std::string::npos) throw std::runtime_error("no second word");
    return {static_cast<int>(a) + 2, static_cast<int>(b)};
}

// The middle block that starts with the report's first run, and the second
// word of that run.
struct TBoldTarget {
    QTextBlock Block;
    int First = 0, Last = 0;
};
inline TBoldTarget MiddleBoldTarget(QTextDocument& doc, int paragraphs) {
    int blockNo = paragraphs / 2;
    while (blockNo % 5 == 4 || blockNo % 1000 == 999) ++blockNo;
    TBoldTarget t;
    t.Block = doc.findBlockByNumber(blockNo);
    std::tie(t.First, t.Last) = MiddleWord(t.Block.text().toStdString());
    return t;
}

// The word selected, mergeCharFormat bold, undo().
inline void BoldRound(QTextDocument& doc, const TBoldTarget& t, QAbstractTextDocumentLayout* layout) {
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCursor cursor(t.Block);
    cursor.setPosition(t.Block.position() + t.First - 1);
    cursor.setPosition(t.Block.position() + t.Last, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(bold);
    benchmark::DoNotOptimize(layout->documentSize());
    doc.undo();
    benchmark::DoNotOptimize(layout->documentSize());
}

}  // namespace benchpeer
