// The two HTML bodies over a document of many paragraphs in ten styles with
// hyperlinks, a list and a table of 5 x 5 every hundred paragraphs, beside the toolkit's rich-text document writing
// the same content (built through its cursor) as HTML. Sizes double so the
// complexity fit shows whether writing stays linear; output bytes are
// reported for both.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextListFormat>
#include <QTextTable>

#include <memory>
#include <string>

#include "platform/gfx/Graphics.h"
#include "platform/rtl/Classes.h"
#include "richtext/edit/DVTable.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVStyle.h"

namespace {

using namespace richtext;

// Styles 0 to 8 serve ordinary text and the last, 9, is kept for hyperlinks. Both documents index
// their formats this way.
constexpr int kStyles = 10;
// A table of kTableSize x kTableSize after every kTableEvery paragraphs:
// 1,000 tables in 100,000 paragraphs.
constexpr int kTableEvery = 100;
constexpr int kTableSize = 5;

// Shared by both builders so that the cells hold equal text; table 2, row 0, column 4 gives "Cell
// 2.0.4".
std::string CellText(int table, int r, int c) {
    return "Cell " + std::to_string(table) + "." + std::to_string(r) + "." + std::to_string(c);
}

// A root whose hyperlinks all have a target.
class TLinkDoc : public TDVRootData {
public:
    void WriteHyperlink(int jumpNo, TCustomDVData*, int, TDVSaveFormat, std::string& target,
                        std::string& extra) override {
        // The target depends only on the jump number, so no table of links has to be kept.
        // Clearing extra leaves no additional text for the link.
        target = "http://example.org/page" + std::to_string(jumpNo);
        extra.clear();
    }
};

// The ampersand and the angle brackets make each writer escape characters in every paragraph.
std::string ParagraphText(int i) {
    return "Paragraph " + std::to_string(i) + " holds a few words of ordinary text & a <sign> or two.";
}

// Builds the whole test document in its constructor. The style is declared before the document
// that points to it and so outlives it; the object must not be moved or copied, since doc.Style is
// the address of its own member.
struct TDoc {
    TDVStyle style;
    TLinkDoc doc;

    explicit TDoc(int paragraphs) {
        RegisterTableItemType();
        doc.Style = &style;
        // Adds nine entries, starting at 1, and the code below uses s as the index of the entry.
        // This relies on a new style sheet already having entry 0 in both lists.
        for (int s = 1; s < kStyles; ++s) {
            TFontInfo& f = style.TextStyles().Add();
            // Style 3, for example, gets size 11 and, being odd, bold.
            f.Size = 8 + s;
            f.Style = (s % 2) ? platform::TFontStyles{platform::fsBold} : platform::TFontStyles{};
            // True for style 9 alone, the one the link items use.
            f.Jump = s == kStyles - 1;
            TParaInfo& p = style.ParaStyles().Add();
            p.Alignment = static_cast<TDVAlignment>(s % 4);
        }
        TDVListLevel& lvl = style.ListStyles().Add().Levels.Add();
        lvl.ListType = TDVListType::dvlstDecimal;
        lvl.FormatString = "%0:s.";
        const int link = kStyles - 1;
        for (int i = 0; i < paragraphs; ++i) {
            // The remainder by 9 runs from 0 to 8, so body text never takes the link style: i = 8
            // gives 8 and i = 9 gives 0 again.
            const int s = i % (kStyles - 1);
            if (i % 10 == 5) {
                auto marker = std::make_unique<TDVMarkerItemInfo>(&doc, 0, 0, 1, false);
                // Keeps a plain pointer for the registration, because the unique_ptr is empty once
                // the document has taken the marker.
                TDVMarkerItemInfo* m = marker.get();
                doc.AddItem("", std::move(marker));
                // The marker must already be in the list, as it is registered under its item
                // index, which is that of the last item.
                doc.RegisterMarker(doc.ItemListCount() - 1, m);
                // The marker has opened the paragraph, so -1 continues it. In the other branch the
                // text opens its own paragraph with style s.
                doc.AddStyledText(ParagraphText(i), s, -1);
            } else {
                doc.AddStyledText(ParagraphText(i), s, s);
            }
            if (i % 4 == 0) {
                doc.AddStyledText("a link", link, -1);
                // The link text was just appended, so it is the last item.
                doc.GetItem(doc.ItemListCount() - 1)->JumpID = i;
            }
            // Follows paragraphs 99, 199 and so on, numbering the tables from 0: i = 199 gives
            // table 1. A run of 25,000 paragraphs has 250 tables.
            if (i % kTableEvery == kTableEvery - 1) AddTable(i / kTableEvery);
        }
    }

    void AddTable(int n) {
        auto table = TDVTableItemInfo::CreateWithSize(kTableSize, kTableSize, &doc);
        // The document owns the table after AddItem; this pointer is used to fill it in place.
        TDVTableItemInfo* t = table.get();
        doc.AddItem("", std::move(table));
        t->BorderWidth = 1;
        t->CellBorderWidth = 1;
        for (int r = 0; r < kTableSize; ++r) {
            for (int c = 0; c < kTableSize; ++c) {
                TDVTableCellData* cell = t->GetCell(r, c);
                cell->Clear();
                // Row and column reach 4 at most, so the style is at most 8 and no cell becomes a
                // hyperlink. Clear has emptied the cell, which leaves this text as its only item.
                cell->AddTextItemRaw(CellText(n, r, c), (r + c) % kStyles, TDVTag{}, 0);
            }
        }
    }
};

// Writes the body of a document of state.range(0) paragraphs per iteration
// and reports the size written.
template <class WriteBody>
void BodyBench(benchmark::State& state, WriteBody write) {
    // Built once, outside the timing; the write callable is all that differs between the two HTML
    // benchmarks.
    TDoc d(static_cast<int>(state.range(0)));
    int64_t bytes = 0;
    for (auto _ : state) {
        platform::TMemoryStream ms;
        write(d, ms);
        bytes = ms.Size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetComplexityN(state.range(0));
}

void ClassicBody(benchmark::State& state) {
    BodyBench(state, [](TDoc& d, platform::TMemoryStream& ms) {
        // The counter and the cache pointer are local to one write, so no round starts with images
        // or numbers left by the one before.
        int counter = 0;
        TDVHTMLImageCache* cache = nullptr;
        d.doc.WriteHTMLBody(ms, "", "img", 0, platform::clWhite, counter, cache);
    });
}

void CSSBody(benchmark::State& state) {
    BodyBench(state, [](TDoc& d, platform::TMemoryStream& ms) {
        int counter = 0;
        // The current colour starts equal to the background passed beside it.
        TColor current = platform::clWhite;
        TDVHTMLImageCache* cache = nullptr;
        d.doc.WriteCSSHTMLBody(ms, "", "img", "", 0, platform::clWhite, current, counter, cache);
    });
}

// The same paragraphs, styles, links and list in the toolkit's document.
void ToolkitToHtml(benchmark::State& state) {
    // BENCHMARK_MAIN creates no application object, so it is made here before any fonts or text
    // documents are used.
    platform::EnsureGuiApplication();
    const int paragraphs = static_cast<int>(state.range(0));
    QTextDocument qdoc;
    QTextCursor cursor(&qdoc);
    QTextCharFormat formats[kStyles];
    for (int s = 0; s < kStyles; ++s) {
        formats[s].setFontPointSize(8 + s);
        formats[s].setFontWeight((s % 2) ? QFont::Bold : QFont::Normal);
    }
    QTextListFormat listFormat;
    listFormat.setStyle(QTextListFormat::ListDecimal);
    // Created at the first list paragraph, i = 5. Later ones join the same list, so the numbering
    // runs on through the document.
    QTextList* list = nullptr;
    for (int i = 0; i < paragraphs; ++i) {
        const int s = i % (kStyles - 1);
        // A new text document already has one empty block, which the first paragraph uses.
        if (i > 0) cursor.insertBlock();
        QTextBlockFormat block;
        block.setAlignment((s % 4) == 1 ? Qt::AlignRight : (s % 4) == 2 ? Qt::AlignHCenter : Qt::AlignLeft);
        // Replaces the whole format that the new block inherited, including membership of a list.
        // It therefore has to come before the block is put into the list below.
        cursor.setBlockFormat(block);
        if (i % 10 == 5) {
            if (list == nullptr) list = cursor.createList(listFormat);
            else list->add(cursor.block());
        }
        cursor.insertText(QString::fromStdString(ParagraphText(i)), formats[s]);
        if (i % 4 == 0) {
            // A copy, so that the anchor does not stick to the shared format.
            QTextCharFormat link = formats[kStyles - 1];
            link.setAnchor(true);
            link.setAnchorHref(QString::fromStdString("http://example.org/page" + std::to_string(i)));
            cursor.insertText(QStringLiteral("a link"), link);
        }
        if (i % kTableEvery == kTableEvery - 1) {
            cursor.insertBlock();
            QTextTableFormat tableFormat;
            tableFormat.setBorder(1);
            QTextTable* table = cursor.insertTable(kTableSize, kTableSize, tableFormat);
            for (int r = 0; r < kTableSize; ++r) {
                for (int c = 0; c < kTableSize; ++c) {
                    QTextCursor cell = table->cellAt(r, c).firstCursorPosition();
                    cell.insertText(QString::fromStdString(CellText(i / kTableEvery, r, c)), formats[(r + c) % kStyles]);
                }
            }
            // Inserting the table left the cursor in its first cell; without this move the
            // following paragraphs would go inside the table.
            cursor.movePosition(QTextCursor::End);
        }
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        const QString html = qdoc.toHtml();
        // The string holds UTF-16, so it is converted to get a byte count comparable with the
        // stream sizes above. The conversion is part of the timed work.
        bytes = html.toUtf8().size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetComplexityN(state.range(0));
}

}  // namespace

// Fits a straight line only, instead of choosing a curve, so the reported RMS tells how far the
// times stray from linear.
BENCHMARK(ClassicBody)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(CSSBody)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(ToolkitToHtml)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
