// The report template is a file the user may replace: any bytes are filled
// with fixed figures, appended as RTF to a view with the workbench's styles
// and formatted at the view's width. Nothing may crash, and what the reading
// builds stays in proportion to the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/UserHooks.h"
#include "platform/ui/Forms.h"
#include "richtext/model/DVRTFReaderProps.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DocView.h"
#include "workbench/UInforme.h"
#include "workbench/UArranque.h"
#include "workbench/UMainP.h"
#include "workbench/UTodo.h"

using namespace richtext;

namespace {

// Messages are counted, never shown.
class QuietHook : public platform::TRecordingUserHook {};

struct Fixture {
    QuietHook hook;
    platform::TUserHookScope scope{hook};
    platform::TForm form;
    TDVStyle style;
    std::unique_ptr<TDocView> view;
    quorva::TEstudio study;

    Fixture() {
        style.TextStyles().Items(0).Size = 9;
        form.SetBounds(0, 0, 847, 569);
    }
    void Run(const std::string& templateText) {
        view = std::make_unique<TDocView>(&form);
        view->SetBounds(0, 0, 830, 500);
        view->SetStyle(&style);
        view->RTFReadProperties()->TextStyleMode = dvrsAddIfNeeded;
        view->RTFReadProperties()->ParaStyleMode = dvrsAddIfNeeded;
        view->AddStyledText("Informe:", 1, 1);
        std::string text = templateText;
        quorva::TReportMessages messages;
        quorva::FillReportTemplate(text, study, 3, platform::DefaultFormatSettings(), messages);
        platform::TMemoryStream stream(std::vector<uint8_t>(text.begin(), text.end()));
        view->AppendRTF(stream);
        view->Format();
        hook.messages.clear();
        view.reset();
    }
};

Fixture* fixture = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    platform::Application().RequireToolkit();
    quorva::SplitItemBank();
    quorva::RegisterDocumentClasses();
    fixture = new Fixture();
    // The fonts and caches the toolkit keeps for the whole program are made
    // before inputs are watched for leaks.
    fixture->Run("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\trowd\\cellx1000\\pard\\intbl ######\\cell\\row}");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fixture->Run(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
