/*
 * Shows the questionnaire one screen at a time and writes the answer line at the end. The answers
 * live in flow_: the navigation buttons pass it the selected option index, then
 * ShowCurrentQuestion redraws the window from the flow's position. Question texts stay
 * Windows-1252 in the flow and become UTF-8 only for display. FormCreate has to load the file
 * before the flow has its questions, and closing this window also closes the instructions window.
 */
#include "client/UMain.h"

#include "client/UArchivo.h"
#include "client/UPresentacion.h"
#include "platform/rtl/CodePage.h"
#include "workbench/UTodo.h"

namespace quorva {

namespace {
const char kCaption[] = "QUORVA 3.1 Cliente para responder el cuestionario";
const char kNeedAnswer[] = "Debe introducir una respuesta";
}  // namespace

TfrmMain::TfrmMain(TfrmPresentacion* presentacion, std::string settingsPath)
    : presentacion_(presentacion), settingsPath_(std::move(settingsPath)) {
    SetName("frmMain");
    SetCaption(kCaption);
    SetPosition(platform::TPosition::poScreenCenter);
    SetClientWidth(640);
    SetClientHeight(420);

    SetBorderStyle(platform::TFormBorderStyle::bsSingle);

    Panel2.SetName("Panel2");
    Panel2.SetAlign(platform::TAlign::alTop);
    Panel2.SetHeight(84);
    Panel2.SetBevelOuter(platform::TBevelCut::bvNone);

    Label1.SetName("Label1");
    Label1.SetAutoSize(false);
    Label1.SetWordWrap(true);
    Label1.SetBounds(16, 12, 608, 64);
    Label1.Font().SetSize(11);
    Label1.Font().Style = platform::TFontStyles(platform::fsBold);
    Label1.FontChanged();

    Panel1.SetName("Panel1");
    Panel1.SetAlign(platform::TAlign::alBottom);
    Panel1.SetHeight(44);
    Panel1.SetBevelOuter(platform::TBevelCut::bvNone);

    RadioGroup1.SetName("RadioGroup1");
    RadioGroup1.SetAlign(platform::TAlign::alClient);

    struct ButtonSpec {
        platform::TButton& button;
        const char* name;
        const char* caption;
        int left;
    };
    // The last two buttons share one place, since only one of them shows at a time. Their right
    // edge, 536 + 88 = 624, leaves a margin of 16 in the 640-wide window, the same as on the left.
    for (const ButtonSpec& b : {ButtonSpec{btnAyuda, "btnAyuda", "Ayuda", 16},
                                ButtonSpec{btnAnterior, "btnAnterior", "< Anterior", 440},
                                ButtonSpec{btnSiguiente, "btnSiguiente", "Siguiente >", 536},
                                ButtonSpec{btnTerminar, "btnTerminar", "Terminar", 536}}) {
        b.button.SetName(b.name);
        b.button.SetCaption(b.caption);
        b.button.SetBounds(b.left, 9, 88, 27);
    }
    btnTerminar.Hide();
    // Enter on the options goes on, as "Siguiente >" does. "Terminar" writes
    // the answers: it asks for a click.
    btnSiguiente.SetDefault(true);

    btnAyuda.OnClick = [this](platform::TComponent* s) { btnAyudaClick(s); };
    btnAnterior.OnClick = [this](platform::TComponent* s) { btnAnteriorClick(s); };
    btnSiguiente.OnClick = [this](platform::TComponent* s) { btnSiguienteClick(s); };
    btnTerminar.OnClick = [this](platform::TComponent* s) { btnTerminarClick(s); };
    OnCreate = [this](platform::TComponent* s) { FormCreate(s); };
    // The window opens with the keyboard in the options, whichever control
    // had it when "Ayuda" hid the window.
    OnShow = [this](platform::TComponent*) { RadioGroup1.SetFocus(); };
    OnClose = [this](platform::TComponent* s, platform::TCloseAction& a) { FormClose(s, a); };
}

void TfrmMain::FormCreate(platform::TComponent*) {
    // The bank is split before the first screen, which is already an item when the header has no
    // descriptive questions.
    SplitItemBank();
    bool ok = LoadQuestionnaireFile(settingsPath_, file_);
    // The loader sets fileName before its checks, so the caption can name the file even when
    // loading failed.
    SetCaption(std::string(kCaption) + " sobre " + file_.fileName);
    if (!ok) {
        Close();
        return;
    }
    loaded_ = true;
    flow_ = TQuestionFlow(file_.questions);
    ShowCurrentQuestion();
}

void TfrmMain::FormClose(platform::TComponent*, platform::TCloseAction&) {
    // The instructions window is the main window: closing it ends the program.
    if (presentacion_) presentacion_->Close();
}

void TfrmMain::ShowCurrentQuestion() {
    TQuestionScreen screen = flow_.CurrentScreen();
    std::vector<std::string> options;
    for (const std::string& o : screen.options) options.push_back(platform::Cp1252ToUtf8(o));
    RadioGroup1.SetItems(options);
    RadioGroup1.SetColumns(screen.columns);
    // Set after the items it refers to; -1 leaves an unanswered question with no option selected.
    RadioGroup1.SetItemIndex(screen.selected);
    Label1.SetCaption(platform::Cp1252ToUtf8(screen.text));
    UpdateButtons();
    // New options replace the ones that had the keyboard (or a button had it):
    // each screen starts with the arrows choosing and Enter going on.
    RadioGroup1.SetFocus();
}

// OnLastItem holds only on item 89, so exactly one of the two buttons is visible on every screen.
void TfrmMain::UpdateButtons() {
    btnTerminar.SetVisible(flow_.OnLastItem());
    btnSiguiente.SetVisible(!flow_.OnLastItem());
}

void TfrmMain::btnSiguienteClick(platform::TComponent*) {
    if (!flow_.Next(RadioGroup1.ItemIndex())) {
        platform::ShowMessage(kNeedAnswer);
        return;
    }
    ShowCurrentQuestion();
}

void TfrmMain::btnAnteriorClick(platform::TComponent*) {
    // Going back demands no answer: an item without a selection is stored as -1, and Next will ask
    // for it on the way forward.
    flow_.Previous(RadioGroup1.ItemIndex());
    ShowCurrentQuestion();
}

void TfrmMain::btnTerminarClick(platform::TComponent*) {
    if (RadioGroup1.ItemIndex() < 0) {
        platform::ShowMessage(kNeedAnswer);
        return;
    }
    platform::ShowMessage("Gracias por su colaboración");
    // Stored before the line is built, because BuildAnswerLine reads only the flow's answers.
    // Finish moves nothing, so another click after a failed write stores the last item again and
    // builds a line with a new time.
    flow_.Finish(RadioGroup1.ItemIndex());
    std::string line = flow_.BuildAnswerLine(AnswerIdentifier(file_.formatSettings));
    TAppendResult result = AppendAnswerLine(file_.fileName, line);
    if (!result.Ok()) {
        // Nothing was written; the respondent may try again.
        platform::ShowMessage(AppendFailureMessage(file_.fileName, result));
        return;
    }
    Close();
}

// Hides instead of closing, because FormClose would end the program. The flow keeps its position
// and answers meanwhile.
void TfrmMain::btnAyudaClick(platform::TComponent*) {
    if (presentacion_) presentacion_->Show();
    Hide();
}

}  // namespace quorva
