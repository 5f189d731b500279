// The client's windows driven as a respondent would: buttons clicked, options
// chosen, messages answered through the recording hook.
#include <gtest/gtest.h>

#include "ClientTestSupport.h"
#include "client/UAES.h"
#include "client/UArchivo.h"
#include "client/UMain.h"
#include "client/UPresentacion.h"
#include "platform/rtl/CodePage.h"
#include "platform/ui/Forms.h"
#include "platform/ui/UiTesting.h"
#include "workbench/UTodo.h"

namespace quorva {
namespace {

using test::ReadFile;
using test::TRecordingHook;
using test::TScratchDir;
using test::WriteFile;
using test::WriteSettings;

const std::string kStars(40, '*');

// Three questions with 4, 12 and 2 answers, in Windows-1252 as the workbench writes them.
platform::TStringList Header() {
    // The file's bytes are Windows-1252 while captions are compared as UTF-8, so lines with
    // accents are converted here and the expected texts below are not. Twelve answers in the
    // second question are enough to call for two columns and a code in parentheses.
    platform::TStringList h = {platform::Utf8ToCp1252("a. ¿Qué edad tienes?"), ">16-24", ">25-40", ">41-55", platform::Utf8ToCp1252(">56 o más"),
                               platform::Utf8ToCp1252("b. ¿En qué sección trabajas?")};
    for (int i = 1; i <= 12; ++i) h.Add(platform::Utf8ToCp1252(">Sección ") + std::to_string(i));
    h.Add("c. Sexo");
    h.Add(">Hombre");
    h.Add(">Mujer");
    h.Add(kStars);
    return h;
}

// Both windows as the program builds them, with the start-up run.
struct TClient {
    // The two windows refer to each other. main gets the address of presentacion, which is
    // declared first and so already built; the link back can be set just once main exists.
    explicit TClient(const std::string& settings) : main(&presentacion, settings) {
        presentacion.frmMain = &main;
        // Has to be in place before OnCreate runs, since a failed start closes this window from
        // there and ended would otherwise stay false. The handler keeps this, so a TClient must
        // not be copied or moved.
        presentacion.OnClose = [this](platform::TComponent*, platform::TCloseAction&) { ended = true; };
        // Called by hand, after both links are set: this is the step that loads the questionnaire.
        main.OnCreate(&main);
    }
    TfrmPresentacion presentacion;
    TfrmMain main;
    bool ended = false;
};

// A client started on a plain study holding Header(), past its
// instructions, with the messages it shows recorded.
struct TStartedClient {
    // The order of these members is the order of the set-up: directory, file, hook, client. The
    // client reads the file while it is being built, so moving it up would start it without a
    // questionnaire or without a recorder for its messages.
    TScratchDir dir;
    // The comma expression lets the file be written during member initialisation, before c below
    // is built. The value itself is not used.
    bool written = (WriteFile(dir / "r.txt", Header().Text()), true);
    TRecordingHook hook;
    TClient c{WriteSettings(dir, dir / "r.txt")};
    TfrmMain& w = c.main;
    TStartedClient() { c.presentacion.Button1.Press(); }
};

// A user's click: through the button widget's own signal.
void Press(platform::TButton& b) {
    // A hidden button cannot be clicked by a user, so it is not pressed. The ASSERT leaves this
    // function alone, and the calling test goes on with the failure recorded.
    ASSERT_TRUE(b.Visible()) << b.Caption();
    b.Press();
}

// Takes the format settings held by the window itself, so the text has the same form as the one
// the client writes.
std::string Identifier(const TfrmMain& w) { return AnswerIdentifier(w.AnswersFile().formatSettings); }

// Answers the three descriptive questions with 3, 12 and 1 and every item with
// its first option, ending with "Terminar"; returns the identifiers current
// just before and after "Terminar".
std::pair<std::string, std::string> AnswerAll(TClient& c, TRecordingHook& hook) {
    // The checks here are EXPECT and not ASSERT because an ASSERT can be used just in functions
    // that return void.
    TfrmMain& w = c.main;
    Press(c.presentacion.Button1);
    EXPECT_TRUE(w.Visible());
    EXPECT_FALSE(c.presentacion.Visible());

    EXPECT_EQ(w.Label1.Caption(), "a. ¿Qué edad tienes?");
    EXPECT_EQ(w.RadioGroup1.Items(), (std::vector<std::string>{"16-24", "25-40", "41-55", "56 o más"}));
    EXPECT_EQ(w.RadioGroup1.ItemIndex(), -1);
    Press(w.btnSiguiente);  // nothing chosen
    EXPECT_EQ(hook.messages, std::vector<std::string>{"Debe introducir una respuesta"});
    EXPECT_EQ(w.Label1.Caption(), "a. ¿Qué edad tienes?");
    // Emptied so that the check before "Terminar" proves that no further message came up, and so
    // that callers see just what "Terminar" shows.
    hook.messages.clear();

    // Options count from 0: clicks on 2, 11 and 0 become the codes 3, (12) and 1 of the answer
    // line.
    w.RadioGroup1.ClickItem(2);
    Press(w.btnSiguiente);
    EXPECT_EQ(w.Label1.Caption(), "b. ¿En qué sección trabajas?");
    EXPECT_EQ(w.RadioGroup1.Columns(), 2);
    EXPECT_EQ(w.RadioGroup1.Items()[11], "Sección 12");
    w.RadioGroup1.ClickItem(11);
    Press(w.btnSiguiente);
    w.RadioGroup1.ClickItem(0);
    Press(w.btnSiguiente);

    for (int q = 1; q <= 89; ++q) {
        // ItemText is Windows-1252 and the caption UTF-8, so a direct comparison would fail on
        // accented items.
        EXPECT_EQ(w.Label1.Caption(), platform::Cp1252ToUtf8(ItemText(q)));
        EXPECT_EQ(w.RadioGroup1.Columns(), 1);
        EXPECT_EQ(static_cast<int>(w.RadioGroup1.Items().size()), ItemOptionCount(q));
        w.RadioGroup1.ClickItem(0);
        // On item 89 the loop just chooses the option: "Siguiente >" is gone there, and "Terminar"
        // has to be pressed after the identifier is taken.
        if (q < 89) {
            EXPECT_FALSE(w.btnTerminar.Visible());
            Press(w.btnSiguiente);
        }
    }
    EXPECT_FALSE(w.btnSiguiente.Visible());
    EXPECT_TRUE(hook.messages.empty());
    // The identifier holds the time, and the clock may move on while "Terminar" saves. Taking it
    // on both sides gives the two values that the line may carry.
    std::string before = Identifier(w);
    Press(w.btnTerminar);
    return {before, Identifier(w)};
}

// Accepts either identifier, so a second that passes during the save does not fail the test. The
// rest is fixed: the three descriptive codes, then a 1 for each of the 89 items.
void ExpectAnswerLine(const std::string& line, const std::pair<std::string, std::string>& ids) {
    std::string rest = "\",\"3(12)1\",\"" + std::string(89, '1') + "\"";
    EXPECT_TRUE(line == "\"" + ids.first + rest || line == "\"" + ids.second + rest) << line;
}

TEST(ClientWindows, InstructionsWindow) {
    TScratchDir dir;
    WriteFile(dir / "r.txt", Header().Text());
    TRecordingHook hook;
    TClient c(WriteSettings(dir, dir / "r.txt"));
    const TfrmPresentacion& p = c.presentacion;
    EXPECT_EQ(p.Caption(), "Presentación de Velmar 3.1");
    EXPECT_EQ(p.Label1.Caption(), "CUESTIONARIO DE EVALUACIÓN DE RIESGOS PSICOSOCIALES");
    EXPECT_EQ(p.Button1.Caption(), "Continuar");
    platform::TStringList lines = p.Memo1.Lines();
    // An ASSERT, because the lines below index up to 12.
    ASSERT_EQ(lines.Count(), 13);
    EXPECT_EQ(lines[0], "El objetivo de este cuestionario es conocer algunos aspectos");
    EXPECT_EQ(lines[4], "de las respuestas.  Por ello, no es posible dejar un cuestionario ");
    EXPECT_EQ(lines[12], "adecuada, señalando una sola respuesta por cada pregunta.  ");
    EXPECT_EQ(p.Image1.Width(), 353);
    EXPECT_EQ(p.Image1.Height(), 81);
    EXPECT_TRUE(p.Image1.Stretch());
    ASSERT_NE(p.Image1.Picture().Graphic(), nullptr);
    EXPECT_GT(p.Image1.Picture().Width(), 0);

    const TfrmMain& w = c.main;
    // The caption shows the file with its full path, just as the settings name it.
    EXPECT_EQ(w.Caption(), "QUORVA 3.1 Cliente para responder el cuestionario sobre " + (dir / "r.txt"));
    EXPECT_EQ(w.btnAyuda.Caption(), "Ayuda");
    EXPECT_EQ(w.btnAnterior.Caption(), "< Anterior");
    EXPECT_EQ(w.btnSiguiente.Caption(), "Siguiente >");
    EXPECT_EQ(w.btnTerminar.Caption(), "Terminar");
    EXPECT_FALSE(w.btnTerminar.Visible());
    // "Terminar" lies exactly over "Siguiente >", which works because the client shows one of them
    // at a time.
    EXPECT_EQ(w.btnTerminar.Left(), w.btnSiguiente.Left());
    EXPECT_EQ(w.btnTerminar.Top(), w.btnSiguiente.Top());
    EXPECT_TRUE(hook.messages.empty());
    // Each window's title is its caption, nothing appended.
    platform::Application().SetTitle("Cliente de QUORVA 3.1");
    // Checked after an application title is set, since that is the text a toolkit might add to a
    // window's title.
    EXPECT_EQ(platform::ShownWindowTitle(w), w.Caption());
    EXPECT_EQ(platform::ShownWindowTitle(p), p.Caption());
}

TEST(ClientWindows, WholeQuestionnaireOnAPlainFile) {
    TScratchDir dir;
    std::string file = dir / "Respuestas.txt";
    // An answer saved before this run. Its 2s differ from the 1s given here, so the two lines
    // cannot be mistaken for each other.
    const std::string earlier = "\"1/1/2024 8:00:00\",\"111\",\"" + std::string(89, '2') + "\"\r\n";
    WriteFile(file, Header().Text() + earlier);
    TRecordingHook hook;
    TClient c(WriteSettings(dir, file));
    ASSERT_TRUE(c.main.Loaded());
    auto ids = AnswerAll(c, hook);
    EXPECT_EQ(hook.messages, std::vector<std::string>{"Gracias por su colaboración"});
    EXPECT_TRUE(c.ended);

    std::string text = ReadFile(file);
    std::string prefix = Header().Text() + earlier;
    // The header and the earlier answer must still be there byte for byte, with the new line after
    // them. The ASSERTs come first because the substr below relies on both lengths.
    ASSERT_EQ(text.substr(0, prefix.size()), prefix);
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
    // Cuts out what lies between the old content and the final line break, 2 being the length of
    // "\r\n".
    ExpectAnswerLine(text.substr(prefix.size(), text.size() - prefix.size() - 2), ids);
}

TEST(ClientWindows, WholeQuestionnaireOnACipherFile) {
    TScratchDir dir;
    std::string file = dir / "Respuestas.cif";
    ASSERT_TRUE(WriteCipherFile(Header(), file));
    TRecordingHook hook;
    TClient c(WriteSettings(dir, file));
    ASSERT_TRUE(c.main.Loaded());
    auto ids = AnswerAll(c, hook);
    EXPECT_EQ(hook.messages, std::vector<std::string>{"Gracias por su colaboración"});
    EXPECT_TRUE(c.ended);

    platform::TStringList lines;
    lines.SetText(ReadCipherFile(file));
    // Exactly one line more than the header: the answer is added to the deciphered text and the
    // whole is enciphered again, not written after the old cipher.
    ASSERT_EQ(lines.Count(), Header().Count() + 1);
    for (int i = 0; i < Header().Count(); ++i) EXPECT_EQ(lines[i], Header()[i]);
    ExpectAnswerLine(lines[lines.Count() - 1], ids);
}

TEST(ClientWindows, DamagedCipherFileAtTerminarIsLeftAsItWas) {
    TScratchDir dir;
    std::string file = dir / "Respuestas.cif";
    ASSERT_TRUE(WriteCipherFile(Header(), file));
    TRecordingHook hook;
    TClient c(WriteSettings(dir, file));
    ASSERT_TRUE(c.main.Loaded());
    // Another program spoils the file while the respondent answers.
    const std::string damaged = EncryptString("", kKeyText);
    // Written after loading succeeded, so the damage can be noticed just when "Terminar" reads the
    // file again.
    WriteFile(file, damaged);
    AnswerAll(c, hook);
    // AnswerAll cleared the earlier message, so both of these come from "Terminar". The second one
    // reports the failed save.
    ASSERT_EQ(hook.messages.size(), 2u);
    EXPECT_EQ(hook.messages[1],
              "El archivo " + file + " no se puede leer o está dañado. No se ha guardado la respuesta.");
    EXPECT_EQ(ReadFile(file), damaged);
    // The client stays open with "Terminar" still showing, so the answers on screen are not lost
    // with the failed save.
    EXPECT_FALSE(c.ended);
    EXPECT_TRUE(c.main.btnTerminar.Visible());
}

TEST(ClientWindows, VanishedPlainFileIsNotRecreated) {
    TScratchDir dir;
    std::string file = dir / "Respuestas.txt";
    WriteFile(file, Header().Text());
    TRecordingHook hook;
    TClient c(WriteSettings(dir, file));
    ASSERT_TRUE(c.main.Loaded());
    // The client already holds the header in memory. Saving must still not bring the file back
    // from it, as any earlier answers would be missing.
    std::filesystem::remove(file);
    AnswerAll(c, hook);
    ASSERT_EQ(hook.messages.size(), 2u);
    EXPECT_EQ(hook.messages[1], "El archivo " + file + " ya no existe. No se ha guardado la respuesta.");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(c.ended);
}

TEST(ClientWindows, BackAndForthKeepsTheAnswersAndHelpReturns) {
    TStartedClient started;
    TClient& c = started.c;
    TRecordingHook& hook = started.hook;
    TfrmMain& w = started.w;
    for (int answer : {1, 10, 1}) {
        w.RadioGroup1.ClickItem(answer);
        Press(w.btnSiguiente);
    }
    // Chosen but not confirmed with "Siguiente >". "< Anterior" has to keep it all the same:
    // option 3 is selected again when item 1 comes back.
    w.RadioGroup1.ClickItem(3);
    Press(w.btnAnterior);  // from item 1 to the last descriptive question
    EXPECT_EQ(w.Label1.Caption(), "c. Sexo");
    EXPECT_EQ(w.RadioGroup1.ItemIndex(), 1);
    Press(w.btnAnterior);
    EXPECT_EQ(w.RadioGroup1.ItemIndex(), 10);
    EXPECT_EQ(w.RadioGroup1.Columns(), 2);

    // Help swaps the windows, and its button returns to the same question with the same option,
    // not to the start.
    Press(w.btnAyuda);
    EXPECT_TRUE(c.presentacion.Visible());
    EXPECT_FALSE(w.Visible());
    Press(c.presentacion.Button1);
    EXPECT_TRUE(w.Visible());
    EXPECT_EQ(w.RadioGroup1.ItemIndex(), 10);

    // Two steps forward without a click: the stored answers count as chosen, so no message
    // appears.
    Press(w.btnSiguiente);
    Press(w.btnSiguiente);
    EXPECT_EQ(w.Label1.Caption(), platform::Cp1252ToUtf8(ItemText(1)));
    EXPECT_EQ(w.RadioGroup1.ItemIndex(), 3);
    Press(w.btnAnterior);
    Press(w.btnAnterior);
    Press(w.btnAnterior);
    Press(w.btnAnterior);  // first question: stays
    EXPECT_EQ(w.Label1.Caption(), "a. ¿Qué edad tienes?");
    EXPECT_EQ(w.RadioGroup1.ItemIndex(), 1);
    EXPECT_TRUE(hook.messages.empty());
    EXPECT_FALSE(c.ended);
}

// Enter on the options answers as "Siguiente >" does: on with a chosen
// option, the same message without one.
TEST(ClientWindows, EnterOnTheOptionsGoesOn) {
    TStartedClient started;
    TRecordingHook& hook = started.hook;
    TfrmMain& w = started.w;
    w.RadioGroup1.ClickItem(2);
    // Sent straight to the options, so this test does not depend on which control has the focus.
    platform::SendToolkitKey(w.RadioGroup1, platform::kToolkitKeyReturn, "\r");
    EXPECT_EQ(w.Label1.Caption(), "b. ¿En qué sección trabajas?");
    EXPECT_TRUE(hook.messages.empty());
    platform::SendToolkitKey(w.RadioGroup1, platform::kToolkitKeyReturn, "\r");  // nothing chosen yet
    EXPECT_EQ(hook.messages, std::vector<std::string>{"Debe introducir una respuesta"});
    EXPECT_EQ(w.Label1.Caption(), "b. ¿En qué sección trabajas?");
    w.RadioGroup1.ClickItem(11);
    // The arrow does not wrap round to the first option. The index 11 seen after going back shows
    // that the last one was kept and stored.
    platform::SendToolkitKey(w.RadioGroup1, platform::kToolkitKeyDown, "");  // the last option: it stays
    platform::SendToolkitKey(w.RadioGroup1, platform::kToolkitKeyReturn, "\r");
    EXPECT_EQ(w.Label1.Caption(), "c. Sexo");
    Press(w.btnAnterior);
    EXPECT_EQ(w.RadioGroup1.ItemIndex(), 11);
}

// A key as the window system sends it: to the widget of the form that has
// the keyboard focus.
void KeyToFocus(platform::TForm& form, int toolkitKey, const char* text = "") {
    // Lets pending events take effect first, so a window that was just shown has its focus settled
    // before the key arrives.
    platform::Application().ProcessMessages();
    platform::SendToolkitKey(form, toolkitKey, text);
}

std::string ActiveName(const platform::TForm& form) {
    // Without an active control the text "none" makes the comparison fail readably instead of
    // following a null pointer.
    return form.ActiveControl() ? form.ActiveControl()->Name() : "none";
}

// Each screen opens with the keyboard focus in its options: Enter on the
// instructions, then the arrows choose and Enter goes on, screen after
// screen; Tab leaves the options for the buttons, and the screen a button
// brings has the focus in its options again.
TEST(ClientWindows, KeysAloneAnswerScreenAfterScreen) {
    TScratchDir dir;
    WriteFile(dir / "r.txt", Header().Text());
    TRecordingHook hook;
    TClient c(WriteSettings(dir, dir / "r.txt"));
    TfrmMain& w = c.main;
    // Shown explicitly because the keys need a window with the focus; the tests that press buttons
    // directly do without it.
    c.presentacion.Show();
    KeyToFocus(c.presentacion, platform::kToolkitKeyReturn, "\r");
    ASSERT_TRUE(w.Visible());
    EXPECT_FALSE(c.presentacion.Visible());

    using platform::kToolkitKeyDown;
    using platform::kToolkitKeyReturn;
    using platform::kToolkitKeyUp;
    struct Screen {
        std::string label;
        std::vector<int> keys;
        int chosen;
    };
    // With nothing chosen, the first Down picks option 0, so three of them end on 2. In "c. Sexo"
    // an Up comes first, and the two Downs must still end on 1, the last of its two options.
    const std::vector<Screen> screens = {
        {"a. ¿Qué edad tienes?", {kToolkitKeyDown}, 0},
        {"b. ¿En qué sección trabajas?", {kToolkitKeyDown, kToolkitKeyDown, kToolkitKeyDown}, 2},
        {"c. Sexo", {kToolkitKeyUp, kToolkitKeyDown, kToolkitKeyDown}, 1},
        {platform::Cp1252ToUtf8(ItemText(1)), {kToolkitKeyDown}, 0},
    };
    for (const Screen& s : screens) {
        // An ASSERT, since keys sent to the wrong screen would make the later checks meaningless.
        ASSERT_EQ(w.Label1.Caption(), s.label);
        EXPECT_EQ(ActiveName(w), "RadioGroup1") << s.label;
        for (int key : s.keys) KeyToFocus(w, key);
        EXPECT_EQ(w.RadioGroup1.ItemIndex(), s.chosen) << s.label;
        KeyToFocus(w, kToolkitKeyReturn, "\r");
    }
    EXPECT_EQ(w.Label1.Caption(), platform::Cp1252ToUtf8(ItemText(2)));
    EXPECT_TRUE(hook.messages.empty());

    // Tab goes on to the buttons; Space on "< Anterior" goes back, and the
    // arrows go on from the answer given there.
    KeyToFocus(w, platform::kToolkitKeyTab, "\t");
    EXPECT_EQ(ActiveName(w), "btnAyuda");
    KeyToFocus(w, platform::kToolkitKeyTab, "\t");
    EXPECT_EQ(ActiveName(w), "btnAnterior");
    KeyToFocus(w, platform::kToolkitKeySpace, " ");
    EXPECT_EQ(w.Label1.Caption(), platform::Cp1252ToUtf8(ItemText(1)));
    EXPECT_EQ(ActiveName(w), "RadioGroup1");
    // The answer stored for item 1 was option 0, so Down gives 1. Had the focus come back without
    // the selection, it would give 0.
    KeyToFocus(w, kToolkitKeyDown);
    EXPECT_EQ(w.RadioGroup1.ItemIndex(), 1);

    // "Ayuda" and Enter on the instructions: the options again.
    w.btnAyuda.Press();
    KeyToFocus(c.presentacion, kToolkitKeyReturn, "\r");
    ASSERT_TRUE(w.Visible());
    EXPECT_EQ(ActiveName(w), "RadioGroup1");
    // Up from option 1 gives 0, which shows that the choice outlived the visit to the
    // instructions.
    KeyToFocus(w, kToolkitKeyUp);
    EXPECT_EQ(w.RadioGroup1.ItemIndex(), 0);
    EXPECT_TRUE(hook.messages.empty());
}

TEST(ClientWindows, HeaderWithoutQuestionsStartsAtItemOne) {
    TScratchDir dir;
    WriteFile(dir / "r.txt", kStars + "\r\n");
    TRecordingHook hook;
    TClient c(WriteSettings(dir, dir / "r.txt"));
    TfrmMain& w = c.main;
    ASSERT_TRUE(w.Loaded());
    EXPECT_EQ(w.Label1.Caption(), platform::Cp1252ToUtf8(ItemText(1)));
    // Going back from item 1 without descriptive questions leads nowhere, but the option just
    // clicked must stay selected.
    w.RadioGroup1.ClickItem(2);
    Press(w.btnAnterior);
    EXPECT_EQ(w.Label1.Caption(), platform::Cp1252ToUtf8(ItemText(1)));
    EXPECT_EQ(w.RadioGroup1.ItemIndex(), 2);
    EXPECT_TRUE(hook.messages.empty());
}

TEST(ClientWindows, StartUpFailuresCloseTheProgram) {
    TScratchDir dir;
    struct Case {
        const char* what;
        std::optional<std::string> content;
        std::string message;
    };
    std::vector<Case> cases = {
        {"missing file", std::nullopt, "No existe el archivo %s indicado"},
        {"no separator", "a. Edad\r\n>joven\r\n", "Error en archivo %s"},
        {"question without answers", "a. Edad\r\n" + kStars + "\r\n", "Error en archivo %s"},
    };
    for (const Case& k : cases) {
        std::string file = dir / "r.txt";
        // All cases use the same path, so the file left by the one before would hide the "missing
        // file" message if the order changed.
        std::filesystem::remove(file);
        if (k.content) WriteFile(file, *k.content);
        TRecordingHook hook;
        // These failures do not throw: the client is built completely, with Loaded() false and
        // ended set by the close that OnCreate brings about.
        TClient c(WriteSettings(dir, file));
        EXPECT_FALSE(c.main.Loaded()) << k.what;
        EXPECT_TRUE(c.ended) << k.what;
        std::string expected = k.message;
        expected.replace(expected.find("%s"), 2, file);
        EXPECT_EQ(hook.messages, std::vector<std::string>{expected}) << k.what;
        // The caption names the file even though it could not be loaded.
        EXPECT_EQ(c.main.Caption(), "QUORVA 3.1 Cliente para responder el cuestionario sobre " + file);
    }

    // An enciphered file that is not base64 ends the program at once.
    WriteFile(dir / "r.cif", "no es base64");
    TRecordingHook hook;
    // The halt leaves TClient's constructor, so no client remains whose Loaded() or ended could be
    // checked; the recorded message is the evidence.
    EXPECT_THROW(TClient(WriteSettings(dir, dir / "r.cif")), platform::EProgramHalt);
    EXPECT_EQ(hook.messages, std::vector<std::string>{"Error en archivo " + (dir / "r.cif")});
}

}  // namespace
}  // namespace quorva
