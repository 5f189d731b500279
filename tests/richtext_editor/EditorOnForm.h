// A focused editor on a shown offscreen form, for the editor's tests: the
// form, an edit box above the editor that can take the focus away, the
// editor's style sheet and a count of its change events.
#pragma once

#include <memory>

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "richtext/edit/DVEdit.h"
#include "richtext/model/DVStyle.h"

namespace editortest {

// Lets queued window events (focus, paints, posted messages) arrive.
inline void SettleEvents() {
    for (int i = 0; i < 3; ++i) platform::Application().ProcessMessages();
}

struct EditorOnForm {
    richtext::TDVStyle style;
    platform::TForm form;
    std::unique_ptr<platform::TEdit> other;  // somewhere else for the focus
    std::unique_ptr<richtext::TDocViewEdit> ed;
    int changes = 0;

    EditorOnForm() = default;
    EditorOnForm(const EditorOnForm&) = delete;
    EditorOnForm& operator=(const EditorOnForm&) = delete;
    ~EditorOnForm() { form.Hide(); }

    // Sizes the form and makes the editor over the style sheet as it
    // stands; the caller fills the document, shows the form and focuses.
    void MakeEditor(int width, int height) {
        form.SetBounds(0, 0, width, height);
        other = std::make_unique<platform::TEdit>(&form);
        other->SetBounds(0, 0, 100, 24);
        other->SetAlign(platform::TAlign::alTop);
        ed = std::make_unique<richtext::TDocViewEdit>(&form);
        ed->SetAlign(platform::TAlign::alClient);
        ed->SetStyle(&style);
        ed->OnChange = [this](platform::TComponent*) { ++changes; };
    }
    richtext::TDVEditDVData& D() { return ed->EditData(); }
};

}  // namespace editortest
