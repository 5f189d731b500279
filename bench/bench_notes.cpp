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

void AddNote(TCustomDVData& data, int n) {
    auto note = std::make_unique<TDVFootnoteItemInfo>(&data, 0, 0, false);
    note->ParaNo = 0;
    note->SetContinuesPara(true);
    note->Document->Clear();
    note->Document->AddTextItem("Nota de la fila " + std::to_string(n), 0, TDVTag{}, 0);
    data.InsertItemAt(data.ItemListCount(), "", std::move(note));
}

const char* const kSentence = "Resultado del factor en el departamento";

// The document in view (a TDocView or a TDocViewEdit): the table of rows
// with a note each, or the same text and notes as paragraphs.
template <class View>
struct NotesDoc {
    TDVStyle style;
    platform::TForm form;
    std::unique_ptr<View> view;

    NotesDoc(int rows, bool asTable) {
        platform::Application().RequireToolkit();
        style.TextStyles().Items(0).FontName = "Liberation Sans";
        style.TextStyles().Items(0).Size = 10;
        view = std::make_unique<View>(&form);
        view->SetStyle(&style);
        view->AddStyledText("Tabla de resultados", 0, 0);
        if (asTable) {
            // In the document before its cells get their notes, which join
            // the document's numbering as they are inserted.
            auto owned = TDVTableItemInfo::CreateWithSize(rows, 2, &view->DVData());
            TDVTableItemInfo* t = owned.get();
            view->AddItem("", std::move(owned));
            for (int r = 0; r < rows; ++r) {
                t->GetCell(r, 0)->AddStyledText("Fila " + std::to_string(r + 1), 0, -1);
                TDVTableCellData& cell = *t->GetCell(r, 1);
                cell.AddStyledText(kSentence, 0, -1);
                AddNote(cell, r + 1);
            }
            t->BorderWidth = 1;
            t->CellBorderWidth = 1;
        } else {
            for (int r = 0; r < rows; ++r) {
                view->AddStyledText("Fila " + std::to_string(r + 1) + " " + kSentence, 0, 0);
                AddNote(view->DVData(), r + 1);
            }
        }
        view->AddStyledText("Fin de la tabla", 0, 0);
        AddNote(view->DVData(), rows + 1);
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
