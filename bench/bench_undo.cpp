// Undo and redo in an editor's document of N paragraphs: 10,000 steps of one
// primitive each (insert two characters, delete two characters, change a
// paragraph's style), each laid out, then everything undone and redone with
// the layout after each call. The toolkit's text document does the same
// insertions, deletions and block-format changes through its cursor in
// separate edit blocks, then undo() and redo() with its layout. Steps per run
// come from QUORVA_UNDO_STEPS when set (default 10,000).
//
// BM_UndoMemory/<step> reports the bytes one undo step holds
// (bytes_per_step): the same steps with undo on and off, the difference over
// the number of steps.
#include <benchmark/benchmark.h>

#include "AllocCount.h"
#include "BenchText.h"

#include <QFont>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/ui/Forms.h"
#include "richtext/edit/DVEDVData.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DocView.h"

namespace {

using namespace richtext;
using namespace benchtext;

// An unset, zero, negative or non-numeric value gives atoi's result 0 or less and so falls back to
// 10,000; "250" gives 250. Both undo/redo benchmarks read it, so they run the same number of
// steps.
int Steps() {
    const char* s = std::getenv("QUORVA_UNDO_STEPS");
    const int n = s != nullptr ? std::atoi(s) : 0;
    return n > 0 ? n : 10000;
}

// The view is built on &form and is handed &style, so both are declared before it: members are
// destroyed in reverse order and the view goes first. The constructor adds the paragraphs but does
// not lay them out; a caller that needs a layout calls Format() itself.
struct EditFixture {
    TDVStyle style;
    platform::TForm form;
    std::unique_ptr<TDocView> view;

    explicit EditFixture(int paragraphs) {
        Setup(style);
        while (style.ParaStyles().Count() < 2) style.ParaStyles().Add();
        // Two paragraph styles must exist because the style step switches between 0 and 1. The
        // indent makes them differ in layout and equals the 20 used as left margin in the
        // toolkit's version.
        style.ParaStyles().Items(1).LeftIndent = 20;
        form.SetClientWidth(kWidth + 40);
        form.SetClientHeight(600);
        // The factory makes the view's data a TDVEditDVData, which is what the static_cast in D()
        // relies on.
        view = std::make_unique<TDocView>(&form, [](TCustomDocView* v) -> std::unique_ptr<TDocViewDVData> {
            return std::make_unique<TDVEditDVData>(v);
        });
        view->SetAlign(platform::TAlign::alClient);
        view->SetStyle(&style);
        for (int i = 0; i < paragraphs; ++i) D().AddTextItem(kHead + kTail, i % 3 == 0 ? 1 : 0, TDVTag{}, 0);
    }
    TDVEditDVData& D() { return static_cast<TDVEditDVData&>(view->DVData()); }

    // Step i: its item and what it does (0 insert, 1 delete, 2 paragraph style).
    static int ItemOf(int i, int count) { return static_cast<int>((int64_t{i} * 7919) % count); }
    void DoStep(int i, bool layout) {
        TDVEditDVData& d = D();
        // The multiplier spreads successive steps over the document: with 1,000 items, steps 0, 1
        // and 2 land on items 0, 919 and 838. It shares no factor with 1,000 or 50,000, so no item
        // repeats until all were visited. The product is 64-bit because an int would overflow past
        // step 271,181. The count must not be 0.
        const int item = ItemOf(i, d.ItemListCount());
        d.BeginUndoSequence(1, true);
        bool fr = false;
        switch (i % 3) {
            case 0: d.Do_InsertSubstring(item, 1, "ab"); break;
            case 1: d.Do_DeleteSubstring(item, 1, 2); break;
            // 1 - ParaNo turns 0 into 1 and 1 into 0, so each style step is a real change; it
            // holds only while the paragraphs use styles 0 and 1.
            default: d.Do_Para(item, item, fr, 1 - d.GetItem(item)->ParaNo); break;
        }
        if (layout) {
            // Only the draw items of the touched item are handed over for layout, not the whole
            // document.
            const int first = d.FindFirstDrawItemOfItem(item);
            d.ReformatTouched(first, d.ItemToLastDrawItem(item), 0);
        }
    }
};

void BM_UndoRedo(benchmark::State& state) {
    platform::Application().RequireToolkit();
    const int paragraphs = static_cast<int>(state.range(0));
    const int steps = Steps();
    for (auto _ : state) {
        // Building the document and its first full layout stay outside the measured time.
        state.PauseTiming();
        EditFixture f(paragraphs);
        f.D().Format();
        state.ResumeTiming();
        for (int i = 0; i < steps; ++i) f.DoStep(i, true);
        while (f.D().UndoList().Count() > 0) f.D().UndoList().Undo(f.D());
        while (f.D().RedoList().Count() > 0) f.D().RedoList().Redo(f.D());
        benchmark::DoNotOptimize(f.D().DocumentHeight);
    }
    state.counters["steps"] = steps;
    // The factor 3 counts each step as done, undone and redone. The inverted rate is a time per
    // step in seconds: 10,000 steps taking 3 s in one iteration give 3 / 30,000 = 0.0001 s.
    state.counters["ns_per_step"] = benchmark::Counter(3.0 * steps * state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UndoRedo)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_QTextDocumentUndoRedo(benchmark::State& state) {
    platform::EnsureGuiApplication();
    const int paragraphs = static_cast<int>(state.range(0));
    const int steps = Steps();
    QString text;
    for (int i = 0; i < paragraphs; ++i) {
        // The newline goes between paragraphs only; one at the end would add an empty block, and
        // block numbers would no longer match ItemOf's range.
        if (i > 0) text += QChar('\n');
        text += QString::fromStdString(kHead + kTail);
    }
    QFont font("Arial");
    font.setPointSize(10);
    for (auto _ : state) {
        state.PauseTiming();
        QTextDocument doc;
        doc.setDefaultFont(font);
        doc.setDocumentMargin(0);
        doc.setPlainText(text);
        doc.setTextWidth(kWidth);
        // Switching undo off clears the history, so the undo loop below ends at the freshly built
        // text.
        doc.setUndoRedoEnabled(false);
        doc.setUndoRedoEnabled(true);
        // Asking for the size forces the layout, which would otherwise fall into the first timed
        // step.
        benchmark::DoNotOptimize(doc.size());
        state.ResumeTiming();
        for (int i = 0; i < steps; ++i) {
            QTextCursor c(doc.findBlockByNumber(EditFixture::ItemOf(i, paragraphs)));
            // The edit block makes the two deleteChar calls one undo step, so one undo() reverts
            // one step.
            c.beginEditBlock();
            switch (i % 3) {
                case 0: c.insertText("ab"); break;
                case 1:
                    c.deleteChar();
                    c.deleteChar();
                    break;
                default: {
                    QTextBlockFormat fmt = c.blockFormat();
                    fmt.setLeftMargin(fmt.leftMargin() > 0 ? 0 : 20);
                    c.setBlockFormat(fmt);
                    break;
                }
            }
            c.endEditBlock();
            benchmark::DoNotOptimize(doc.size());
        }
        while (doc.isUndoAvailable()) {
            doc.undo();
            benchmark::DoNotOptimize(doc.size());
        }
        while (doc.isRedoAvailable()) {
            doc.redo();
            benchmark::DoNotOptimize(doc.size());
        }
    }
    state.counters["steps"] = steps;
    state.counters["ns_per_step"] = benchmark::Counter(3.0 * steps * state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_QTextDocumentUndoRedo)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);

// What the undo list holds per step: the same steps with undo on and off.
template <int Kind>
void BM_UndoMemory(benchmark::State& state) {
    platform::Application().RequireToolkit();
    // Fewer steps than paragraphs: the item-deleting kind removes one per step and still leaves
    // 1,000, so ItemOf never divides by 0.
    constexpr int kSteps = 2000;
    constexpr int kParagraphs = 3000;
    double perStep = 0, itemBytes = 0;
    for (auto _ : state) {
        int64_t held[2] = {0, 0};
        for (int on = 0; on < 2; ++on) {
            // Each pass gets a fresh document, so both start from the same state.
            EditFixture f(kParagraphs);
            TDVEditDVData& d = f.D();
            d.UndoList().Limit = on ? -1 : 0;
            // Read after the document is built, so only what the steps add or free is counted.
            // Nothing is laid out here, which keeps layout memory out of the figure.
            const int64_t before = benchalloc::LiveBytes();
            for (int i = 0; i < kSteps; ++i) {
                d.BeginUndoSequence(1, false);
                bool fr = false;
                const int item = EditFixture::ItemOf(i, d.ItemListCount());
                switch (Kind) {
                    case 0: d.Do_InsertSubstring(item, 1, "a"); break;
                    case 1: d.Do_DeleteSubstring(item, 1, 2); break;
                    case 2: d.Do_DeleteItem(d.ItemListCount() - 1, fr); break;
                    default: d.Do_Para(item, item, fr, 1 - d.GetItem(item)->ParaNo); break;
                }
            }
            held[on] = benchalloc::LiveBytes() - before;
        }
        // Subtracting the pass without undo cancels what the edits do to the document itself:
        // 220,000 bytes against 20,000 over 2,000 steps is 100 per step.
        perStep = static_cast<double>(held[1] - held[0]) / kSteps;
        // A deleted item's own size: what deleting it without undo gives back.
        itemBytes = Kind == 2 ? static_cast<double>(-held[0]) / kSteps : 0;
    }
    state.counters["bytes_per_step"] = perStep;
    if (Kind == 2) state.counters["item_bytes"] = itemBytes;
}
BENCHMARK_TEMPLATE(BM_UndoMemory, 0)->Name("BM_UndoMemory/InsertChar")->Iterations(1);
BENCHMARK_TEMPLATE(BM_UndoMemory, 1)->Name("BM_UndoMemory/DeleteChars")->Iterations(1);
BENCHMARK_TEMPLATE(BM_UndoMemory, 2)->Name("BM_UndoMemory/DeleteItem")->Iterations(1);
BENCHMARK_TEMPLATE(BM_UndoMemory, 3)->Name("BM_UndoMemory/ParaStyle")->Iterations(1);

}  // namespace

// This defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
