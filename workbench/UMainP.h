// The main window of the profile workbench: the welcome area, the sample
// selection, the chart, the new-study header editor and the report view,
// one shown at a time, with the menus that run the study's commands.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/rtl/SysUtils.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DocView.h"
#include "richtext/view/PtblDV.h"
#include "workbench/UDatos.h"
#include "workbench/UEscritura.h"

namespace quorva {

// The folder of the program file, with its trailing separator, and the
// folder of the report template, help files and welcome picture.
extern std::string ProgramFolder;
extern std::string DocsFolder;

class TfrmMain : public platform::TForm {
public:
    // checkTables compares the factor tables with the item bank at start and
    // ends the program when they disagree (the stored check by default).
    explicit TfrmMain(std::function<void()> checkTables = {});
    ~TfrmMain() override;

    // Start-up: folders, item bank, the tables' check, the welcome area and
    // "Sin archivo de datos". Runs when the application creates the window.
    void FormCreate();
    // Hides the work area shown last and shows control; no control is a
    // programming error that ends the program after "Control nulo".
    void ShowPanel(platform::TControl* control);

    // Menu commands.
    void Nuevoestudio1Click();
    void SelArchivo1Click();
    void SelMuestra1Click();
    void EntradaManual1Click();
    void Aadirotrosdatos1Click();
    void Perfil1Click();
    void Informe1Click();
    void Informerpido1Click();
    void Manualdeuso1Click();
    void ManejoZEK1Click();
    void Terminar1Click();
    // Asks before typed lines that could not be written are lost.
    void FormCloseQuery(bool& canClose);
    void CopiarImagen1Click();
    // The report view's pop-up menu.
    void Imprimir1Click();
    void Archivar1Click();
    // Buttons and lists of the work areas.
    void Button1Click();   // "Calcular"
    void Button20Click();  // "Guardar Sel"
    void Button2Click();   // "Leer Seleccion"
    void LBIzDblClick();
    void LBDeDblClick();
    void Button4Click();   // "Guardar ..."

    platform::TStatusBar StatusBar1;
    platform::TPanel Panel1;
    platform::TImage ImageAcercaDe;
    platform::TButton btnManual;
    platform::TPanel Panel2;
    platform::TListBox LbIz;
    platform::TListBox LbDe;
    platform::TLabel Label1;
    platform::TButton Button1;
    platform::TButton Button20;
    platform::TButton Button2;
    platform::TPanel Panel3;
    platform::TImage Image1;
    platform::TPanel Panel4;
    platform::TLabel Label4;
    platform::TMemo Memo4;
    platform::TButton Button4;
    // The report and the descriptive tables, and their style sheet.
    richtext::TDVStyle DVStyle1;
    richtext::TDocView DVE;
    platform::TMainMenu MainMenu1;
    platform::TPopupMenu PopupMenu1;
    platform::TPopupMenu PopupMenu2;
    platform::TOpenDialog OpenDialog1;
    platform::TSaveDialog SaveDialog1;
    platform::TPrintDialog PrintDialog1;
    // Prints the report view: 20-mm margins on every side.
    richtext::TDVPrint DVPrint1;

    // The loaded study: file, header, questionnaires, selection, flags.
    TDatosPerfil Data;
    // Answer lines typed in or merged, waiting for (or past) their append.
    TPendingLines PendingLines;
    // Decimal separator of the report's figures: the user's locale.
    platform::TFormatSettings ReportFormatSettings = platform::TFormatSettings::FromLocale();
    // The work area shown last; not owned.
    platform::TControl* ShownPanel = nullptr;

    // The folder the file dialogs start in: the current one, then the one
    // of the last file chosen in any of them.
    std::string DialogFolder;

private:
    void BuildMenus();
    void LayOut();
    // The open dialog in the dialogs' folder; true when a file was chosen.
    bool ChooseOpenFile();
    // The save dialog for one use: its own filter, default extension and
    // proposed name, in the dialogs' folder; true when a file was chosen.
    bool ChooseSaveFile(const std::string& filter, const std::string& defaultExt, const std::string& proposed);
    // Shows the file state in the status bar.
    void ShowStatus();
    // Puts the selection lists into the two list boxes.
    void FillSelectionLists();
    void RefreshSelectionEntry(int index);
    // Draws the chart on Image1 and marks it drawn.
    void DrawChart();
    void CenterWelcome();
    // The report view and its style sheet, set up once.
    void SetUpReportView();
    // Appends a copy of the chart to the report view, continuing its last paragraph.
    void AddChartPicture();
    // "Archivo: " and the answers file's name, as a paragraph of the report.
    void AddFileNameLine();

    std::function<void()> checkTables_;
};

}  // namespace quorva
