/*
 * Runs the main window: its commands load an answers file, let the user pick a sample, compute the
 * profile and show it as a chart or as a report to print or save. The handlers share Data, whose
 * FileLoaded and ProfileComputed flags guard the commands that depend on them. Results flow from
 * the two selection lists through ComputeProfile into the bitmap of Image1 and the document in
 * DVE. The work areas take turns on the form through ShowPanel. Typed and merged answers pass
 * through PendingLines, and closing the form tries to write what is left there.
 */
#include "workbench/UMainP.h"

#include <algorithm>
#include <memory>

#include "imaging/PngImage1.h"
#include "platform/gfx/Jpeg.h"
#include "platform/rtl/CodePage.h"
#include "platform/ui/Clipbrd.h"
#include "platform/ui/Printers.h"
#include "platform/rtl/FileIO.h"
#include "platform/rtl/SysUtils.h"
#include "richtext/edit/DVTable.h"
#include "richtext/model/DVDocParams.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVRTFReaderProps.h"
#include "workbench/UDialog.h"
#include "workbench/UEntrada.h"
#include "workbench/UGrafico.h"
#include "workbench/UInforme.h"
#include "workbench/UPuntuaciones.h"
#include "workbench/UTablas.h"
#include "workbench/UTodo.h"

namespace quorva {

using namespace platform;

// Both folders are empty until FormCreate fills them. They end in a separator, so file names are
// appended to them directly.
std::string ProgramFolder;
std::string DocsFolder;

namespace {

constexpr const char* kWelcomePicture = "bienvenida.jpg";
constexpr int kWelcomeSize = 352;
constexpr const char* kReportTemplate = "Docu.rtf";
constexpr const char* kTextFilesFilter = "Archivos texto (*.txt)|*.txt";

// A UTF-8 text as the report's 8-bit text when every character has a
// Windows-1252 byte; otherwise nothing (the caller adds a Unicode item).
bool FitsCp1252(const std::string& utf8) { return Cp1252ToUtf8(Utf8ToCp1252(utf8)) == utf8; }

// Lays out a document just built in the view and shows it from its top left:
// the layout keeps the scroll position of the document shown before.
void FormatFromTop(richtext::TDocView& view) {
    view.Format();
    view.ScrollToVPos(0);
    view.SetHPos(0);
}

}  // namespace


// Only builds and arranges the controls. Work that needs the tables, the folders or the welcome
// picture waits for FormCreate, which runs through OnCreate. An empty checkTables selects the
// built-in check there.
TfrmMain::TfrmMain(std::function<void()> checkTables)
    : StatusBar1(this), Panel1(this), ImageAcercaDe(&Panel1), btnManual(&Panel1), Panel2(this), LbIz(&Panel2),
      LbDe(&Panel2), Label1(&Panel2), Button1(&Panel2), Button20(&Panel2), Button2(&Panel2), Panel3(this),
      Image1(&Panel3), Panel4(this), Label4(&Panel4), Memo4(&Panel4), Button4(&Panel4), DVE(this), DVPrint1(this),
      checkTables_(std::move(checkTables)) {
    SetName("frmMain");
    SetCaption("QUORVA 3.1 - Cálculo de perfiles psicosociales");
    SetPosition(TPosition::poScreenCenter);
    SetBounds(0, 0, 847, 569);
    Font().Name = "MS Sans Serif";
    Font().SetSize(8);
    FontChanged();
    BuildMenus();
    LayOut();
    OnCreate = [this](TComponent*) { FormCreate(); };
    OnCloseQuery = [this](TComponent*, bool& canClose) { FormCloseQuery(canClose); };
}

TfrmMain::~TfrmMain() {
    // The menu bar belongs to MainMenu1, which goes before the form itself.
    SetMenu(nullptr);
}

// The handlers are lambdas that capture this, so the menus must not outlive the form; as its
// members they don't.
void TfrmMain::BuildMenus() {
    MainMenu1.SetName("MainMenu1");
    TMenuItem& items = MainMenu1.Items();
    items.Add("Nuevo estudio", [this](TComponent*) { Nuevoestudio1Click(); }, "Nuevoestudio1");
    items.Add("Selección Archivo", [this](TComponent*) { SelArchivo1Click(); }, "SelArchivo1");
    items.Add("Selección Muestra", [this](TComponent*) { SelMuestra1Click(); }, "SelMuestra1");
    items.Add("Entrada Manual", [this](TComponent*) { EntradaManual1Click(); }, "EntradaManual1");
    items.Add("Añadir otros datos", [this](TComponent*) { Aadirotrosdatos1Click(); }, "Aadirotrosdatos1");
    items.Add("Perfil", [this](TComponent*) { Perfil1Click(); }, "Perfil1");
    items.Add("Informe", [this](TComponent*) { Informe1Click(); }, "Informe1");
    items.Add("Datos descriptivos", [this](TComponent*) { Informerpido1Click(); }, "Informerpido1");
    TMenuItem& help = items.Add("Ayuda", {}, "Ayuda1");
    help.Add("Manual de uso", [this](TComponent*) { Manualdeuso1Click(); }, "Manualdeuso1");
    help.Add("Manejo ZEK", [this](TComponent*) { ManejoZEK1Click(); }, "ManejoZEK1");
    items.Add("Terminar", [this](TComponent*) { Terminar1Click(); }, "erminar1");
    SetMenu(&MainMenu1);

    PopupMenu1.SetName("PopupMenu1");
    PopupMenu1.Items().Add("Copiar Imagen", [this](TComponent*) { CopiarImagen1Click(); }, "CopiarImagen1");
    // Printing and saving the report come with the report itself.
    PopupMenu2.SetName("PopupMenu2");
    PopupMenu2.Items().Add("Imprimir", [this](TComponent*) { Imprimir1Click(); }, "Imprimir1");
    PopupMenu2.Items().Add("Archivar", [this](TComponent*) { Archivar1Click(); }, "Archivar1");

    OpenDialog1.Filter = "Archivos texto|*.txt";
    OpenDialog1.DefaultExt = "txt";
    // Starting values only: ChooseSaveFile sets filter, extension and title again at each use,
    // while the settings of OpenDialog1 above stay in force for every open.
    SaveDialog1.Filter = kTextFilesFilter;
    SaveDialog1.DefaultExt = "txt";
    SaveDialog1.Title = "Guardar archivo:";
}

void TfrmMain::LayOut() {
    StatusBar1.SetName("StatusBar1");
    StatusBar1.SetSimplePanel(true);

    // Welcome area.
    Panel1.SetName("Panel1");
    Panel1.SetAlign(TAlign::alClient);
    ImageAcercaDe.SetName("ImageAcercaDe");
    ImageAcercaDe.SetBounds(0, 0, kWelcomeSize, kWelcomeSize);
    ImageAcercaDe.SetStretch(true);
    ImageAcercaDe.SetCenter(true);
    ImageAcercaDe.SetPopupMenu(&PopupMenu1);
    btnManual.SetName("btnManual");
    btnManual.SetCaption("Manual de uso");
    btnManual.SetBounds(0, 0, 113, 25);
    btnManual.OnClick = [this](TComponent*) { Manualdeuso1Click(); };
    Panel1.OnResize = [this](TComponent*) { CenterWelcome(); };

    // Sample selection.
    Panel2.SetName("Panel2");
    Panel2.SetBounds(48, 16, 585, 361);
    LbIz.SetName("LbIz");
    LbIz.SetBounds(8, 8, 281, 289);
    LbIz.OnDblClick = [this](TComponent*) { LBIzDblClick(); };
    LbDe.SetName("LbDe");
    LbDe.SetBounds(296, 8, 281, 289);
    LbDe.OnDblClick = [this](TComponent*) { LBDeDblClick(); };
    Label1.SetName("Label1");
    Label1.SetCaption("0 Cuestionarios seleccionados");
    Label1.SetBounds(8, 330, 200, 13);
    Button1.SetName("Button1");
    Button1.SetCaption("Calcular");
    Button1.SetBounds(296, 308, 89, 25);
    Button1.OnClick = [this](TComponent*) { Button1Click(); };
    Button20.SetName("Button20");
    Button20.SetCaption("Guardar Sel");
    Button20.SetBounds(392, 308, 89, 25);
    Button20.OnClick = [this](TComponent*) { Button20Click(); };
    Button2.SetName("Button2");
    Button2.SetCaption("Leer Seleccion");
    Button2.SetBounds(488, 308, 89, 25);
    Button2.OnClick = [this](TComponent*) { Button2Click(); };

    // Chart area: a 756 x 494 picture inside the panel's border.
    Panel3.SetName("Panel3");
    Panel3.SetBounds(0, 0, 758, 496);
    Image1.SetName("Image1");
    Image1.SetBounds(1, 1, kChartWidth, kChartHeight);
    // The picture gets its full-size bitmap here, before any chart exists. DrawChart paints into
    // this bitmap and AddChartPicture copies it, so the report can include a chart that was not
    // shown on screen.
    Image1.Picture().SetGraphic(std::make_unique<TBitmap>(kChartWidth, kChartHeight));
    Image1.PictureChanged();
    Image1.SetPopupMenu(&PopupMenu1);

    // New-study header editor.
    Panel4.SetName("Panel4");
    Panel4.SetAlign(TAlign::alClient);
    Label4.SetName("Label4");
    Label4.SetAutoSize(false);
    Label4.SetWordWrap(true);
    Label4.SetBounds(16, 8, 780, 44);
    Label4.Font().SetSize(12);
    Label4.FontChanged();
    Label4.SetCaption(
        "Para definir variables tenga en cuenta, como en el ejemplo, de indicar con letras cada pregunta. "
        "Las respuestas deben ir precedidas del símbolo >");
    Memo4.SetName("Memo4");
    Memo4.SetBounds(16, 60, 600, 380);
    Memo4.Font().SetSize(10);
    Memo4.FontChanged();
    Memo4.SetWordWrap(false);
    Memo4.SetScrollBars(TScrollStyle::ssVertical);
    // The editor opens with an example header to be typed over; Button4Click writes whatever lines
    // the memo holds by then.
    TStringList example;
    for (const std::string& line : ExampleHeader()) example.Add(line);
    Memo4.SetLines(example);
    Button4.SetName("Button4");
    Button4.SetCaption("Guardar ...");
    Button4.SetBounds(632, 60, 100, 25);
    Button4.OnClick = [this](TComponent*) { Button4Click(); };

    SetUpReportView();

    // ShowPanel hides just the area it showed last, so an area left visible here would stay on the
    // form beside the current one.
    for (TControl* area : {static_cast<TControl*>(&Panel1), static_cast<TControl*>(&Panel2),
                           static_cast<TControl*>(&Panel3), static_cast<TControl*>(&Panel4),
                           static_cast<TControl*>(&DVE)})
        area->Hide();
}

// Centres the picture and the button below it as one block. The 40 covers the gap of 8, the
// button's 25 and 7 spare pixels. A client area of 847 x 500 puts the picture at (247, 54) and the
// button at (367, 414). In a small panel the lower limits keep the top at 8 and the left edge at 0
// instead of going negative.
void TfrmMain::CenterWelcome() {
    const int w = Panel1.ClientWidth(), h = Panel1.ClientHeight();
    const int top = std::max(8, (h - kWelcomeSize - 40) / 2);
    ImageAcercaDe.SetBounds(std::max(0, (w - kWelcomeSize) / 2), top, kWelcomeSize, kWelcomeSize);
    btnManual.SetBounds(std::max(0, (w - btnManual.Width()) / 2), top + kWelcomeSize + 8, btnManual.Width(),
                        btnManual.Height());
}

void TfrmMain::FormCreate() {
    ProgramFolder = ExtractFilePath(ParamStr0());
    // A program name without a folder part gives an empty path; with "./" the documents are then
    // looked for in "./Docus/", relative to the current directory.
    if (ProgramFolder.empty()) ProgramFolder = "./";
    DocsFolder = ProgramFolder + "Docus/";
    Data.FileLoaded = Data.ProfileComputed = Data.ChartDrawn = false;
    SplitItemBank();
    // A check handed to the constructor replaces CheckFactorsOrHalt altogether; the two are not
    // run together.
    if (checkTables_)
        checkTables_();
    else
        CheckFactorsOrHalt();
    Data.AnswersFileName.clear();
    PendingLines = TPendingLines();
    ShowPanel(&Panel1);
    Data.StatusText = TDatosPerfil::kNoFileStatus;
    ShowStatus();

    // The welcome picture, when it is there.
    const std::string picture = DocsFolder + kWelcomePicture;
    if (FileExists(picture)) {
        try {
            // The file is loaded into a separate object first, so an exception in LoadFromFile
            // leaves the control's picture untouched.
            auto jpeg = std::make_unique<TJPEGImage>();
            jpeg->LoadFromFile(picture);
            ImageAcercaDe.Picture().SetGraphic(std::move(jpeg));
            ImageAcercaDe.PictureChanged();
        } catch (const Exception&) {
            // A damaged picture leaves the area empty.
        }
    }
    CenterWelcome();
}

// Swaps the visible work area: hides the one shown before, remembers the new one and shows it.
// Passing the area already on screen hides and shows it again. A null control is a programming
// error that ends the program after a message.
void TfrmMain::ShowPanel(TControl* control) {
    if (ShownPanel) ShownPanel->Hide();
    ShownPanel = control;
    if (!control) {
        ShowMessage("Control nulo");
        Halt(0);
    }
    control->Show();
}

void TfrmMain::ShowStatus() { StatusBar1.SetSimpleText(Data.StatusText); }

// Rebuilds both lists so that row i on the left and row i on the right stand for the same entry;
// the double-click handlers rely on this when they pass a row number straight to Data. A right
// list shorter than the left one is filled up with empty rows.
void TfrmMain::FillSelectionLists() {
    LbIz.Clear();
    LbDe.Clear();
    for (int i = 0; i < Data.LeftList.Count(); ++i) {
        // Each row carries the address of its element in Data.SelectionMsgs, or null when there
        // are fewer messages than rows. Resizing that vector can move its elements, so the lists
        // have to be refilled after such a change.
        void* msg = static_cast<size_t>(i) < Data.SelectionMsgs.size() ? &Data.SelectionMsgs[static_cast<size_t>(i)]
                                                                        : nullptr;
        LbIz.Add(Cp1252ToUtf8(Data.LeftList[i]), msg);
        LbDe.Add(i < Data.RightList.Count() ? Cp1252ToUtf8(Data.RightList[i]) : std::string(), msg);
    }
}

// Rewrites one row in both lists, because moving an entry changes both sides. An index outside
// either list is ignored. The stored texts are Windows-1252 and the list boxes take UTF-8, hence
// the conversion.
void TfrmMain::RefreshSelectionEntry(int index) {
    if (index < 0 || index >= LbIz.Count() || index >= LbDe.Count()) return;
    LbIz.SetItem(index, Cp1252ToUtf8(Data.LeftList[index]));
    LbDe.SetItem(index, Cp1252ToUtf8(Data.RightList[index]));
}

// Paints the current study into the bitmap of Image1, then has the control and the form repainted.
// Both callers test ProfileComputed first, since DrawProfile draws nothing without a profile.
// ChartDrawn tells Informe1Click that the bitmap is already filled.
void TfrmMain::DrawChart() {
    TCanvas& canvas = Image1.Canvas();
    DrawProfile(canvas, TRect(0, 0, Image1.Width(), Image1.Height()), Data.Study, Data.ProfileComputed);
    Image1.PictureChanged();
    Invalidate();
    Data.ChartDrawn = true;
}

// ---------------------------------------------------------------------------
// Menu commands.

void TfrmMain::Nuevoestudio1Click() { ShowPanel(&Panel4); }

// Returns true with the choice in OpenDialog1.FileName. DialogFolder is shared with
// ChooseSaveFile, so either dialog starts in the folder of the last accepted file; cancelling
// leaves it as it was. Before the first choice the current directory is used.
bool TfrmMain::ChooseOpenFile() {
    OpenDialog1.InitialDir = DialogFolder.empty() ? GetCurrentDir() : DialogFolder;
    if (!OpenDialog1.Execute()) return false;
    DialogFolder = ExtractFilePath(OpenDialog1.FileName);
    return true;
}

// One dialog serves selections, headers and reports, so every property that differs between them
// is set on each call; otherwise the "*.rtf" filter of a saved report would reappear when saving a
// selection. It does not ask about existing files: the callers follow it with ConfirmOverwrite.
bool TfrmMain::ChooseSaveFile(const std::string& filter, const std::string& defaultExt, const std::string& proposed) {
    SaveDialog1.Filter = filter;
    SaveDialog1.DefaultExt = defaultExt;
    SaveDialog1.Title = "Guardar archivo:";
    SaveDialog1.FileName = proposed;
    SaveDialog1.InitialDir = DialogFolder.empty() ? GetCurrentDir() : DialogFolder;
    if (!SaveDialog1.Execute()) return false;
    DialogFolder = ExtractFilePath(SaveDialog1.FileName);
    return true;
}

void TfrmMain::SelArchivo1Click() {
    if (!ChooseOpenFile()) return;
    // The lists and the status line are refreshed whatever the outcome of the load, so they show
    // what Data holds now. The visible work area does not change.
    Data.ChooseAnswersFile(OpenDialog1.FileName);
    FillSelectionLists();
    ShowStatus();
}

void TfrmMain::SelMuestra1Click() {
    if (!Data.FileLoaded) {
        ShowMessage("No hay un archivo con datos");
        return;
    }
    ShowPanel(&Panel2);
}

void TfrmMain::EntradaManual1Click() {
    if (!Data.FileLoaded) {
        ShowMessage("No hay archivo");
        return;
    }
    // A question without answers could never be given a valid value.
    for (size_t q = 0; q < Data.Questions.size(); ++q)
        if (Data.Questions[q]->AnswerCount == 0) {
            ShowMessage("La pregunta " + std::to_string(q + 1) +
                        " del estudio no tiene respuestas: no se pueden introducir datos a mano.");
            return;
        }
    // The batch is tied to the current answers file before any line is typed; when it can't begin,
    // the entry form is not opened.
    if (!PendingLines.BeginBatch(Data.AnswersFileName)) return;
    {
        // The inner block destroys the entry form before AppendPendingLines works on the same
        // PendingLines the form was given.
        auto entry = std::make_unique<TfrmEntradas>(Data, PendingLines);
        entry->FillQuestionGrid(Data.QuestionLines);
        entry->ShowModal();
    }
    AppendPendingLines(Data, PendingLines);
    ShowStatus();
}

void TfrmMain::Aadirotrosdatos1Click() {
    // Merged lines need a loaded file to go to.
    if (!Data.FileLoaded) {
        ShowMessage("No hay archivo");
        return;
    }
    if (!ChooseOpenFile()) return;
    // From here on OpenDialog1.FileName names the merged file, not the study's. Code that needs
    // the study's own file has to use Data.AnswersFileName, as AddFileNameLine does.
    MergeAnswersFile(Data, PendingLines, OpenDialog1.FileName);
    ShowStatus();
}

void TfrmMain::Perfil1Click() {
    if (!Data.ProfileComputed) {
        ShowMessage("No hay ningúna selección");
        return;
    }
    ShowPanel(&Panel3);
    // Drawn anew on each visit, without looking at ChartDrawn.
    DrawChart();
}

// Builds the report in DVE in reading order: heading, file name, sample size, the group's entries,
// the chart, and last the filled template. The view is formatted and shown once everything has
// been added.
void TfrmMain::Informe1Click() {
    if (!Data.FileLoaded || !Data.ProfileComputed) {
        ShowMessage("No hay datos para informe");
        return;
    }
    // The report takes a copy of the bitmap, so it must hold the chart even if the user never
    // opened the profile.
    if (!Data.ChartDrawn) DrawChart();
    const int n = Data.Study.SelectedCount();
    DVE.Clear();
    DVE.AddStyledText("Informe:", 1, 1);
    // Each text ends with a line break: a left-aligned paragraph, then an
    // empty centred one.
    auto line = [this](const std::string& text) { DVE.AddMultilineText(text + "\r\n", 0, 0, 1); };
    AddFileNameLine();
    line("Seleccionados " + std::to_string(n) + " cuestionarios");
    line("Colectivo:");
    for (int i = 0; i < Data.RightList.Count(); ++i) {
        const std::string& entry = Data.RightList[i];
        // The empty test must come first, as entry[0] of an empty text is no usable character. The
        // entry goes in unconverted because RightList already holds 8-bit text.
        if (!entry.empty() && entry[0] == '>') line(entry);
    }
    line("");
    AddChartPicture();

    const std::string path = DocsFolder + kReportTemplate;
    std::string text;
    if (!ReadWholeFile(path, text, nullptr, kMaxTemplateBytes)) {
        // The view keeps the headings and the chart, unformatted and not shown.
        ShowMessage("No se puede abrir el modelo de informe " + path);
        return;
    }
    TReportMessages messages;
    // The fields are replaced in the raw RTF text, so this has to come before AppendRTF turns that
    // text into document items.
    FillReportTemplate(text, Data.Study, n, ReportFormatSettings, messages);
    messages.Finish();
    TMemoryStream stream(std::vector<uint8_t>(text.begin(), text.end()));
    stream.Seek(0, TSeekOrigin::soBeginning);
    // Appends behind the headings and the chart added above instead of replacing them. A false
    // result is kept until the view has been formatted.
    const bool whole = DVE.AppendRTF(stream);
    FormatFromTop(DVE);
    // What was read is shown even when the template is damaged.
    if (!whole) ShowMessage("No se ha podido leer entero el modelo de informe " + path);
    ShowPanel(&DVE);
}

void TfrmMain::AddFileNameLine() {
    const std::string text = "Archivo: " + Data.AnswersFileName;
    if (FitsCp1252(text)) {
        DVE.AddMultilineText(Utf8ToCp1252(text) + "\r\n", 0, 0, 1);
        return;
    }
    // A name with characters beyond Windows-1252 goes in as Unicode text.
    const std::u16string wide = Utf8ToUtf16(text);
    // The item's text is stored as UTF-16 code units, low byte first: U+0416 becomes the bytes 16
    // 04, and the letter A becomes 41 00.
    std::string bytes;
    bytes.reserve(wide.size() * 2);
    for (const char16_t c : wide) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    auto item = richtext::GetTextItemClass().Create(&DVE.DVData());
    item->StyleNo = 0;
    item->ParaNo = 0;
    // Marks the bytes as 16-bit text; without the flag they would be taken for two 8-bit
    // characters per unit.
    item->ItemOptions |= richtext::dvioUnicodeText;
    DVE.DVData().AddItem(bytes, std::move(item));
    // Adds the empty centred paragraph that the other branch gets from its line break, so what
    // follows is laid out alike in both cases.
    DVE.AddStyledText("", 0, 1);
}

void TfrmMain::AddChartPicture() {
    // The document gets its own bitmap, so drawing another chart into Image1 later does not alter
    // a report already built.
    auto copy = std::make_unique<TBitmap>(Image1.Picture().Bitmap());
    // Paragraph -1: the picture continues the last (empty, centred) paragraph;
    // vertical alignment 1: its middle on the line's baseline.
    DVE.AddPicture("", std::move(copy), -1, 1);
}

// Prepares the one view used for both the report and the descriptive tables, together with its
// print component. The margins are set on DVPrint1 first because the page settings at the end read
// them back.
void TfrmMain::SetUpReportView() {
    DVPrint1.SetName("DVPrint1");
    DVPrint1.SetLeftMarginMM(20);
    DVPrint1.SetRightMarginMM(20);
    DVPrint1.SetTopMarginMM(20);
    DVPrint1.SetBottomMarginMM(20);
    DVPrint1.PreviewCorrection = true;
    // The report prints on white paper: the view's screen colour (clBtnFace)
    // is no colour of the document, so the pages are not filled with it.
    DVPrint1.SetTransparentBackground(true);
    // Text styles: "Normal text" Arial 9, "Heading", "Subheading",
    // "Keywords", "Jump 1" and "Jump 2"; paragraph styles "Paragraph Style"
    // and "Centered". The sheet's defaults are these, in Arial.
    DVStyle1.TextStyles().Items(0).Size = 9;
    DVE.SetName("DVE");
    DVE.SetAlign(TAlign::alClient);
    DVE.SetColor(clBtnFace);
    DVE.SetPopupMenu(&PopupMenu2);
    DVE.SetStyle(&DVStyle1);
    DVE.RTFReadProperties()->TextStyleMode = richtext::dvrsAddIfNeeded;
    DVE.RTFReadProperties()->ParaStyleMode = richtext::dvrsAddIfNeeded;
    DVE.SetDoInPaletteMode(richtext::TDVPaletteAction::dvpaCreateCopies);
    DVE.SetDVFOptions(richtext::dvfoSavePicturesBody | richtext::dvfoSaveControlsBody | richtext::dvfoSaveBinary |
                      richtext::dvfoSaveTextStyles | richtext::dvfoSaveParaStyles | richtext::dvfoSaveDocProperties |
                      richtext::dvfoLoadDocProperties);
    // The saved report opens as it prints: A4 landscape with the print
    // component's margins, and the chart as a PNG picture, not a bitmap
    // of many times its size.
    imaging::RegisterPNGImage();
    richtext::DVPNGGraphicClass = "TPNGImage";
    DVE.SetRTFOptions(DVE.RTFOptions() | richtext::dvrtfSaveDocParameters | richtext::dvrtfPNGInsteadOfBitmap);
    // With margins of 20 mm on every side, the 297 x 210 page leaves 257 x 170 mm for the text.
    richtext::TDVDocParameters page;
    page.Units = richtext::TDVUnits::dvuMillimeters;
    page.Orientation = richtext::TPrinterOrientation::poLandscape;
    page.PageWidth = 297;
    page.PageHeight = 210;
    page.LeftMargin = DVPrint1.LeftMarginMM();
    page.RightMargin = DVPrint1.RightMarginMM();
    page.TopMargin = DVPrint1.TopMarginMM();
    page.BottomMargin = DVPrint1.BottomMarginMM();
    DVE.SetDocParameters(&page);
}

// Lists the answer counts for all valid questionnaires, not for the chosen sample, so it needs a
// loaded file but no computed profile.
void TfrmMain::Informerpido1Click() {
    if (!Data.FileLoaded) {
        ShowMessage("No hay datos");
        return;
    }
    // This view is shared with Informe1Click, so the earlier document is dropped here, and
    // printing or saving acts on whichever of the two was built last.
    DVE.Clear();
    DVE.AddStyledText("Datos descriptivos", 1, 0);
    // The smaller of both counts bounds the loop: with 12 variables and 10 questions it stops at
    // 10, and Questions[k - 1] stays inside the vector.
    const int questions = std::min<int>(Data.VariableCount, static_cast<int>(Data.Questions.size()));
    const TDescriptiveCounts counts = CountDescriptive(Data.ValidQuestionnaires, Data.Questions);
    DVE.AddItem("Spreadsheet", MakeTotalsTable(counts.All, &DVE.DVData()));
    for (int k = 1; k <= questions; ++k) {
        DVE.AddStyledText(Data.Questions[static_cast<size_t>(k - 1)]->Text, 2, 0);
        // A question without answers gets its subheading only.
        if (auto table = MakeAnswersTable(counts.ByQuestion[static_cast<size_t>(k - 1)], &DVE.DVData()))
            DVE.AddItem("Spreadsheet", std::move(table));
    }
    FormatFromTop(DVE);
    ShowPanel(&DVE);
}

void TfrmMain::Imprimir1Click() {
    if (!PrintDialog1.Execute()) return;
    // Set after the dialog, so the report prints in landscape whatever orientation was chosen
    // there.
    Printer().SetOrientation(TPrinterOrientation::poLandscape);
    // The print component shares the view's items: it lets go of them on
    // every way out, so the next report can free them.
    struct ReleaseGuard {
        // The guard is declared outside the try block, so its destructor runs after a normal print
        // and after a caught exception alike.
        richtext::TDVPrint& print;
        ~ReleaseGuard() { print.Clear(); }
    } release{DVPrint1};
    try {
        // Source, pagination and printing depend on each other in this order: the pages are
        // computed from the view's items, and Print sends those pages.
        DVPrint1.SetSource(&DVE);
        DVPrint1.Paginate();
        // The copies and collation the print dialog chose.
        DVPrint1.Print("Informe QUORVA 3.1", Printer().Copies(), Printer().Collate());
    } catch (const Exception& e) {
        ShowMessage(std::string("No se ha podido imprimir el informe: ") + e.what());
    }
}

void TfrmMain::Archivar1Click() {
    // A report is never proposed under the name of the study it was made from.
    if (!ChooseSaveFile("*.rtf", "rtf", "Informe.rtf") || !ConfirmOverwrite(SaveDialog1.FileName))
        return;
    const std::string path = SaveDialog1.FileName;
    std::string error;
    try {
        // The old file stays as it was unless the whole document is written.
        TAtomicFileStream stream(path);
        // Commit is reached only if WriteRTF reports success. When WriteRTF returns false, error
        // is still empty and the message below names just the path; a failed Commit or an
        // exception can add its reason.
        if (DVE.WriteRTF(stream, false) && stream.Commit(&error)) return;
    } catch (const Exception& e) {
        error = e.what();
    }
    ShowMessage("No se ha podido guardar el informe en " + path + (error.empty() ? "" : ": " + error));
}

void TfrmMain::Manualdeuso1Click() { ShellOpen(DocsFolder + "quorva31.chm", ""); }

void TfrmMain::ManejoZEK1Click() { ShellOpen(DocsFolder + "manejoZEK.htm", "open"); }

void TfrmMain::Terminar1Click() { Close(); }

void TfrmMain::FormCloseQuery(bool& canClose) {
    // Leftover lines get a last attempt at being written. On success canClose keeps the value it
    // came with, and the status line is refreshed. On failure the user's answer decides: agreeing
    // closes the form and loses the lines, refusing keeps it open.
    if (WritePendingLinesBeforeClosing(Data, PendingLines)) {
        ShowStatus();
        return;
    }
    canClose = AskOk("No se han podido grabar " + std::to_string(PendingLines.Count()) +
                         " líneas de respuestas en el archivo " + PendingLines.Target() +
                         ".\r¿Desea salir y perderlas?",
                     "Información");
}

void TfrmMain::CopiarImagen1Click() { Clipboard().Assign(Image1.Picture()); }

// ---------------------------------------------------------------------------
// Work areas.

void TfrmMain::Button1Click() {
    // Only computes and updates the count; the chart is drawn when the profile or the report is
    // asked for.
    Data.ComputeProfile();
    Label1.SetCaption(Data.SelectedCountText());
}

void TfrmMain::Button20Click() {
    if (!ChooseSaveFile(kTextFilesFilter, "txt", "") || !ConfirmOverwrite(SaveDialog1.FileName)) return;
    Data.SaveSelection(SaveDialog1.FileName);
}

void TfrmMain::Button2Click() {
    if (!ChooseOpenFile()) return;
    // Reading a selection moves entries between the sides without changing the number of rows, so
    // each row is rewritten in place. When reading fails the lists stay as they are.
    if (Data.ReadSelection(OpenDialog1.FileName))
        for (int i = 0; i < LbIz.Count(); ++i) RefreshSelectionEntry(i);
}

void TfrmMain::LBIzDblClick() {
    const int i = LbIz.ItemIndex();
    // The index is negative when no row is selected, for instance after a double click in an empty
    // list.
    if (i < 0) return;
    Data.MoveToRight(i);
    RefreshSelectionEntry(i);
}

void TfrmMain::LBDeDblClick() {
    const int i = LbDe.ItemIndex();
    if (i < 0) return;
    // The reverse of LBIzDblClick; the same row number serves because both lists run in parallel.
    Data.MoveToLeft(i);
    RefreshSelectionEntry(i);
}

// Cancelling the file dialog returns to the welcome area, while refusing to overwrite a file
// leaves the editor open for another try. The memo is not cleared on any way out, so its text is
// still there when the editor is opened again.
void TfrmMain::Button4Click() {
    if (!ChooseSaveFile(kTextFilesFilter, "txt", "")) {
        ShowPanel(&Panel1);
        return;
    }
    if (!ConfirmOverwrite(SaveDialog1.FileName)) return;
    // On failure the editor stays, with everything typed in it.
    if (!WriteHeaderFile(SaveDialog1.FileName, Memo4.Lines())) return;
    ShowPanel(&Panel1);
}

}  // namespace quorva
