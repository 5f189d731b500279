// The list with a one-line footnote on each item that the notes benchmarks
// share: a table of two columns ("Fila N" and a sentence ending with the
// note's reference), one row per item, or the same text and notes as
// paragraphs, in a view (a TDocView or a TDocViewEdit) with its style and
// form.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Forms.h"
#include "richtext/edit/DVTable.h"
#include "richtext/model/DVNote.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DocView.h"

namespace benchnotes {

// A footnote reading "Nota de la fila N" at the end of data.
inline void AddNote(richtext::TCustomDVData& data, int n) {
    auto note = std::make_unique<richtext::TDVFootnoteItemInfo>(&data, 0, 0, false);
    note->ParaNo = 0;
    note->SetContinuesPara(true);
    note->Document->Clear();
    note->Document->AddTextItem("Nota de la fila " + std::to_string(n), 0, richtext::TDVTag{}, 0);
    data.InsertItemAt(data.ItemListCount(), "", std::move(note));
}

inline const char* const kSentence = "Resultado del factor en el departamento";

// An empty view in text style 0 (Liberation Sans, 10 points); AddList puts
// the list at its end, Format is the caller's.
template <class View>
struct NotesView {
    richtext::TDVStyle style;
    platform::TForm form;
    std::unique_ptr<View> view;

    NotesView() {
        platform::Application().RequireToolkit();
        style.TextStyles().Items(0).FontName = "Liberation Sans";
        style.TextStyles().Items(0).Size = 10;
        view = std::make_unique<View>(&form);
        view->SetStyle(&style);
    }

    void AddList(int rows, bool asTable) {
        if (asTable) {
            // In the document before its cells get their notes, which join
            // the document's numbering as they are inserted.
            auto owned = richtext::TDVTableItemInfo::CreateWithSize(rows, 2, &view->DVData());
            richtext::TDVTableItemInfo* t = owned.get();
            view->AddItem("", std::move(owned));
            for (int r = 0; r < rows; ++r) {
                t->GetCell(r, 0)->AddStyledText("Fila " + std::to_string(r + 1), 0, -1);
                richtext::TDVTableCellData& cell = *t->GetCell(r, 1);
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
    }
};

}  // namespace benchnotes
