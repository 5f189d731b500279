// An editor on a shown form holding a report-like document (ReportDoc.h), as
// the editing benchmarks use it.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>

#include "ReportDoc.h"
#include "platform/ui/Forms.h"
#include "richtext/edit/DVEdit.h"
#include "richtext/model/DVStyle.h"

namespace benchdoc {

// Lets the toolkit deliver what is pending (paints, posted messages).
inline void PumpEvents() {
    for (int i = 0; i < 3; ++i) platform::Application().ProcessMessages();
}

struct ReportEditor {
    richtext::TDVStyle style;
    platform::TForm form;
    std::unique_ptr<richtext::TDocViewEdit> view;

    // setUp runs on the editor before the document is built and laid out.
    ReportEditor(int paragraphs, const char* font, int width, int height,
                 const std::function<void(richtext::TDocViewEdit&)>& setUp = {}) {
        platform::Application().RequireToolkit();
        SetUpReportStyles(style, font);
        form.SetBounds(0, 0, width, height);
        form.SetClientWidth(width);
        form.SetClientHeight(height);
        view = std::make_unique<richtext::TDocViewEdit>(&form);
        view->SetAlign(platform::TAlign::alClient);
        view->SetStyle(&style);
        if (setUp) setUp(*view);
        BuildReport(view->EditData(), paragraphs);
        view->Format();
        form.Show();
        view->SetFocus();
        PumpEvents();
    }
    ~ReportEditor() { form.Hide(); }
    ReportEditor(const ReportEditor&) = delete;
    ReportEditor& operator=(const ReportEditor&) = delete;

    richtext::TDVEditDVData& D() { return view->EditData(); }
    // The first run ("Resultado del factor ") of the middle paragraph.
    int MiddleRun() {
        richtext::TDVEditDVData& d = D();
        for (int i = d.ItemListCount() / 2; i < d.ItemListCount(); ++i)
            if (d.GetItem(i)->StyleNo == 0 && d.StartsParagraph(i)) return i;
        throw std::runtime_error("no middle paragraph");
    }
};

}  // namespace benchdoc
