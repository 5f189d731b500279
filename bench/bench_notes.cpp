// Letting go of many footnotes at once: a document holding a table of N
// rows (two columns, "Fila N" and a sentence ending with a one-line
// footnote) between two paragraphs, the second of which holds one more
// note, numbered after the table's.
//
//   BM_ClearTableNotes/N   the view's Clear (TDocView), the table and
//       its notes going with the rest.
//   BM_DeleteTableNotes/N  in a TDocViewEdit without undo (UndoLimit 0),
//       the table selected as an item and deleted: the table and its notes
//       go, the note after it is numbered 1 again.
//   BM_ClearParagraphNotes/N  the view's Clear of the same notes in N
//       paragraphs, the peer the table's figures are read beside.
//
// Each reports notes per second; the document is built and laid out
// outside the timing. Letting go of the notes should grow linearly: the
// rate at 10,000 notes close to that at 1,000.
#include <benchmark/benchmark.h>

#include "NotesList.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/ui/Forms.h"
#include "richtext/edit/DVEDVData.h"
#include "richtext/edit/DVEdit.h"
#include "richtext/edit/DVTable.h"
#include "richtext/model/DVNote.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DocView.h"

namespace {

using namespace richtext;

// The document in view (a TDocView or a TDocViewEdit): a paragraph, the
// list of rows with a note each (a table, or the same text and notes as
// paragraphs), and a last paragraph with one more note.
template <class View>
struct NotesDoc : benchnotes::NotesView<View> {
    NotesDoc(int rows, bool asTable) {
        auto& view = this->view;
        view->AddStyledText("Tabla de resultados", 0, 0);
        this->AddList(rows, asTable);
        view->AddStyledText("Fin de la tabla", 0, 0);
        benchnotes::AddNote(view->DVData(), rows + 1);
        view->Format();
    }
};

void Rate(benchmark::State& state) {
    state.counters["notes"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

template <class View>
void ClearNotes(benchmark::State& state, bool asTable) {
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<NotesDoc<View>>(rows, asTable);
        state.ResumeTiming();
        doc->view->Clear();
        state.PauseTiming();
        if (doc->view->DVData().ItemListCount() != 0) throw std::runtime_error("not cleared");
        doc.reset();
        state.ResumeTiming();
    }
    Rate(state);
}

void BM_ClearTableNotes(benchmark::State& state) { ClearNotes<TDocView>(state, true); }
void BM_ClearParagraphNotes(benchmark::State& state) { ClearNotes<TDocView>(state, false); }

void BM_DeleteTableNotes(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<NotesDoc<TDocViewEdit>>(rows, true);
        doc->view->SetUndoLimit(0);
        TDVEditDVData& d = doc->view->EditData();
        // Item 1 is the table: selected from its start to its end.
        d.SelectRange(1, 0, 1, 1);
        state.ResumeTiming();
        const bool deleted = doc->view->DeleteSelection();
        state.PauseTiming();
        const auto* last = dynamic_cast<const TDVSeqItemInfo*>(d.GetItem(d.ItemListCount() - 1));
        if (!deleted || last == nullptr || last->Counter != 1) throw std::runtime_error("table not deleted");
        doc.reset();
        state.ResumeTiming();
    }
    Rate(state);
}

BENCHMARK(BM_ClearTableNotes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeleteTableNotes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClearParagraphNotes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
