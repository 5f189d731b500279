// The printer's measuring canvas, copies capability, job title, the
// system-printer road and the print dialog's choices, read back from the PDF
// where it matters.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../support/PdfTools.h"
#include "UiTestHooks.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Printers.h"
#include "platform/ui/UiTesting.h"
#include "TempPath.h"

using namespace platform;

TEST(PrinterMeasure, MeasuresAtTheResolutionWithNoJob) {
    uitest::HookScope hooks;
    TPrinter printer;
    TCanvas& canvas = printer.MeasureCanvas();
    EXPECT_FALSE(printer.Printing());
    EXPECT_EQ(canvas.PixelsPerInch(), 600);
    canvas.Font().Name = "Liberation Serif";
    canvas.Font().SetSize(12);
    const int h600 = canvas.TextHeight("Perfil");
    const int w600 = canvas.TextWidth("Perfil de riesgo");
    // 12 points are 100 pixels at 600 dpi; a line is somewhat taller.
    EXPECT_GE(h600, 100);
    EXPECT_LT(h600, 160);

    printer.SetResolution(300);
    TCanvas& half = printer.MeasureCanvas();
    EXPECT_EQ(half.PixelsPerInch(), 300);
    half.Font().Name = "Liberation Serif";
    half.Font().SetSize(12);
    EXPECT_NEAR(half.TextHeight("Perfil"), h600 / 2, 3);
    EXPECT_NEAR(half.TextWidth("Perfil de riesgo"), w600 / 2, 6);
    // A canvas of the caller's measures the same.
    std::unique_ptr<TCanvas> own = printer.CreateMeasureCanvas();
    EXPECT_EQ(own->PixelsPerInch(), 300);
    own->Font().Name = "Liberation Serif";
    own->Font().SetSize(12);
    EXPECT_EQ(own->TextWidth("Perfil de riesgo"), half.TextWidth("Perfil de riesgo"));
    own.reset();
    // Measuring started no job.
    EXPECT_FALSE(printer.Printing());
    EXPECT_THROW(printer.Canvas(), Exception);
}

TEST(PrinterMeasure, CopiesCapability) {
    uitest::HookScope hooks;
    TPrinter printer;
    printer.SetFileName(testsupport::TempPath("copies.pdf"));
    EXPECT_FALSE(printer.SupportsCopies());  // a PDF file holds one copy
    printer.SetSupportsCopies(true);
    EXPECT_TRUE(printer.SupportsCopies());
    printer.ResetSupportsCopies();
    EXPECT_FALSE(printer.SupportsCopies());
    printer.SetCopies(0);
    EXPECT_EQ(printer.Copies(), 1);
}

TEST(PrinterJob, TitleAndLandscapeReachThePdf) {
    uitest::HookScope hooks;
    const std::string path = testsupport::TempPath("printer_title.pdf");
    std::remove(path.c_str());
    TPrinter printer;
    printer.SetFileName(path);
    printer.SetTitle("Informe QUORVA 3.1");
    printer.SetOrientation(TPrinterOrientation::poLandscape);
    printer.BeginDoc();
    printer.Canvas().Font().SetSize(12);
    printer.Canvas().TextOut(600, 600, "Perfil");
    printer.NewPage();
    printer.Canvas().TextOut(600, 600, "Segunda");
    printer.EndDoc();

    const auto info = testsupport::PdfInfo(path);
    ASSERT_TRUE(info.count("Title"));
    EXPECT_EQ(info.at("Title"), "Informe QUORVA 3.1");
    EXPECT_EQ(info.at("Pages"), "2");
    // "841.89 x 595.276 pts (A4)": wider than tall.
    double w = 0, h = 0;
    ASSERT_EQ(std::sscanf(info.at("Page size").c_str(), "%lf x %lf", &w, &h), 2);
    EXPECT_GT(w, h);
    EXPECT_NE(testsupport::PdfPageText(path, 2).find("Segunda"), std::string::npos);
    std::remove(path.c_str());
}

TEST(PrinterJob, NoSystemPrinterFailsBeginDoc) {
    uitest::HookScope hooks;
    TPrinter printer;
    if (!printer.PrinterName().empty()) GTEST_SKIP() << "a system printer is installed: the job would print";
    try {
        printer.BeginDoc();
        ADD_FAILURE() << "printed with no printer";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "No hay ninguna impresora seleccionada");
    }
    EXPECT_FALSE(printer.Printing());
    // The printer is usable afterwards.
    const std::string path = testsupport::TempPath("printer_after.pdf");
    printer.SetFileName(path);
    printer.BeginDoc();
    printer.EndDoc();
    EXPECT_EQ(testsupport::PdfPageCount(path), 1);
    std::remove(path.c_str());
}

namespace {

// A folder of its own under the test's temporary folder, removed at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name)
        : path_(std::filesystem::path(testsupport::TempPath(name))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::permissions(path_ / "cerrada", std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    std::string Path(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Stands in for the print dialog: puts a choice on the printer's device, as
// the toolkit's dialog does, and answers "Imprimir" or "Cancelar".
class ChoosingUiHook : public uitest::RecordingUiHook {
public:
    TPrintDialogChoice choice;
    bool print = true;
    bool PrintDialog(TPrinter& printer) override {
        ++printDialogs;
        ChooseInPrintDialog(printer, choice);
        return print;
    }
};

class PrintDialogChoiceTest : public ::testing::Test {
protected:
    PrintDialogChoiceTest() { previous_ = SetUiHook(&dialog); }
    ~PrintDialogChoiceTest() override { SetUiHook(previous_); }
    // Opens the dialog over the printer.
    bool Execute() {
        TPrintDialog d;
        d.SetPrinter(&printer);
        return d.Execute();
    }
    // One job of the given pages, with a word on each.
    void PrintPages(int pages) {
        printer.BeginDoc();
        for (int page = 1; page <= pages; ++page) {
            if (page > 1) printer.NewPage();
            printer.Canvas().Font().SetSize(12);
            printer.Canvas().TextOut(600, 600, "Hoja " + std::to_string(page));
        }
        printer.EndDoc();
    }
    static bool Landscape(const std::string& pdf) {
        const auto info = testsupport::PdfInfo(pdf);
        double w = 0, h = 0;
        EXPECT_EQ(std::sscanf(info.at("Page size").c_str(), "%lf x %lf", &w, &h), 2);
        return w > h;
    }
    std::string ExceptionText(const std::function<void()>& fn) {
        try {
            fn();
        } catch (const Exception& e) {
            return e.what();
        }
        return "(sin excepción)";
    }

    uitest::HookScope hooks;  // the toolkit, and quiet messages
    ChoosingUiHook dialog;
    TPrinter printer;
    ScratchFolder folder{"print_dialog"};

private:
    TUiHook* previous_ = nullptr;
};

// What the dialog chose is the printer's: the job goes into the chosen file,
// with the chosen copies and collation kept; orientation set after the
// dialog still applies; a cancelled dialog changes nothing.
TEST_F(PrintDialogChoiceTest, TheJobPrintsWhereTheDialogSaid) {
    struct Case {
        const char* name;
        const char* file;  // in the scratch folder
        int copies;
        bool collate;
        std::optional<TPrinterOrientation> dialogOrientation;
        bool landscapeAfter;  // as the workbench sets it after the dialog
        int pages;
    };
    const Case cases[] = {
        {"archivo elegido", "informe.pdf", 1, false, std::nullopt, true, 2},
        {"copias y intercalar", "copias.pdf", 3, true, std::nullopt, false, 1},
        {"nombre sin extensión", "informe", 2, false, std::nullopt, true, 1},
        {"horizontal en el diálogo", "horizontal.pdf", 1, false, TPrinterOrientation::poLandscape, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = folder.Path(c.file);
        dialog.choice = {};
        dialog.choice.outputFile = pdf;
        dialog.choice.copies = c.copies;
        dialog.choice.collate = c.collate;
        dialog.choice.orientation = c.dialogOrientation;
        printer.SetOrientation(TPrinterOrientation::poPortrait);
        ASSERT_TRUE(Execute());
        EXPECT_EQ(printer.FileName(), pdf);
        EXPECT_EQ(printer.Copies(), c.copies);
        EXPECT_EQ(printer.Collate(), c.collate);
        EXPECT_FALSE(printer.SupportsCopies());  // a PDF file: the caller repeats the pages
        if (c.landscapeAfter) printer.SetOrientation(TPrinterOrientation::poLandscape);
        const bool landscape = c.landscapeAfter || c.dialogOrientation == TPrinterOrientation::poLandscape;
        EXPECT_EQ(printer.Orientation() == TPrinterOrientation::poLandscape, landscape);
        PrintPages(c.pages);
        ASSERT_TRUE(std::filesystem::exists(pdf));
        EXPECT_EQ(testsupport::PdfPageCount(pdf), c.pages);
        EXPECT_EQ(Landscape(pdf), landscape);
        EXPECT_NE(testsupport::PdfPageText(pdf, c.pages).find("Hoja " + std::to_string(c.pages)), std::string::npos);
        // The settings outlive the job.
        EXPECT_EQ(printer.Copies(), c.copies);
        EXPECT_EQ(printer.FileName(), pdf);
    }

    // "Cancelar" after the device was edited: the printer keeps its file.
    const std::string kept = printer.FileName();
    dialog.choice = {};
    dialog.choice.outputFile = folder.Path("cancelado.pdf");
    dialog.choice.copies = 5;
    dialog.print = false;
    EXPECT_FALSE(Execute());
    EXPECT_EQ(printer.FileName(), kept);
    EXPECT_EQ(printer.Copies(), 1);
    PrintPages(1);
    EXPECT_FALSE(std::filesystem::exists(folder.Path("cancelado.pdf")));
    EXPECT_EQ(testsupport::PdfPageCount(kept), 1);
}

// A file the job cannot write fails with the reason in Spanish; the printer
// keeps the dialog's other choices and takes the next job.
TEST_F(PrintDialogChoiceTest, AFileThatCannotBeWrittenSaysWhy) {
    std::filesystem::create_directories(folder.Path("carpeta"));
    std::filesystem::create_directories(folder.Path("cerrada"));
    std::filesystem::permissions(folder.Path("cerrada"), std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_exec);
    // Whoever may write anywhere (the superuser) writes there too.
    const bool closedIsClosed = !std::ofstream(folder.Path("cerrada/prueba")).good();
    struct Case {
        std::string file;
        std::string message;
    };
    std::vector<Case> cases = {
        {folder.Path("no/existe/informe.pdf"),
         "No se puede imprimir en " + folder.Path("no/existe/informe.pdf") + ": no existe la carpeta " +
             folder.Path("no/existe")},
        {folder.Path("carpeta"), "No se puede imprimir en " + folder.Path("carpeta") + ": es una carpeta"},
    };
    if (closedIsClosed)
        cases.push_back({folder.Path("cerrada/informe.pdf"), "No se puede imprimir en " +
                                                                 folder.Path("cerrada/informe.pdf") +
                                                                 ": no se puede escribir en la carpeta " +
                                                                 folder.Path("cerrada")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        dialog.choice = {};
        dialog.choice.outputFile = c.file;
        dialog.choice.copies = 2;
        ASSERT_TRUE(Execute());
        printer.SetOrientation(TPrinterOrientation::poLandscape);
        EXPECT_EQ(ExceptionText([&] { printer.BeginDoc(); }), c.message);
        EXPECT_FALSE(printer.Printing());
        EXPECT_EQ(printer.FileName(), c.file);
        EXPECT_EQ(printer.Copies(), 2);

        // The next job, into a file that can be written, prints.
        const std::string good = folder.Path("siguiente.pdf");
        std::filesystem::remove(good);
        printer.SetFileName(good);
        PrintPages(1);
        EXPECT_EQ(testsupport::PdfPageCount(good), 1);
        EXPECT_TRUE(Landscape(good));
        EXPECT_EQ(printer.Copies(), 2);
    }
}

// The printer's other refusals, in Spanish.
TEST_F(PrintDialogChoiceTest, RefusalsNameTheReason) {
    EXPECT_EQ(ExceptionText([&] { printer.SetPaperSizeMM(0, 297); }), "Tamaño de papel no válido");
    EXPECT_EQ(ExceptionText([&] { printer.SetResolution(10); }), "Resolución de impresora no válida: 10 ppp");
    EXPECT_EQ(ExceptionText([&] { printer.NewPage(); }), "No hay ninguna impresión en curso");
    EXPECT_EQ(ExceptionText([&] { printer.EndDoc(); }), "No hay ninguna impresión en curso");
    EXPECT_EQ(ExceptionText([&] { printer.Canvas(); }), "No hay ninguna impresión en curso");

    printer.SetFileName(folder.Path("ocupada.pdf"));
    printer.BeginDoc();
    EXPECT_EQ(ExceptionText([&] { printer.BeginDoc(); }), "Ya hay una impresión en curso");
    EXPECT_EQ(ExceptionText([&] { printer.SetResolution(300); }), "Ya hay una impresión en curso");
    printer.EndDoc();

    // A system printer that is not there is not replaced by another one.
    printer.SetFileName("");
    printer.SetPrinterName("QuorvaNoExiste");
    EXPECT_EQ(printer.PrinterName(), "QuorvaNoExiste");
    EXPECT_EQ(ExceptionText([&] { printer.BeginDoc(); }), "No se encuentra la impresora QuorvaNoExiste");
    EXPECT_FALSE(printer.Printing());
}

// With no system printer, "Imprimir" to the default printer says so, and
// the dialog's PDF file still prints.
TEST_F(PrintDialogChoiceTest, NoSystemPrinterStillPrintsToAFile) {
    if (!printer.PrinterName().empty()) GTEST_SKIP() << "a system printer is installed: the job would print";
    dialog.choice = {};  // "Imprimir" with no printer and no file
    ASSERT_TRUE(Execute());
    EXPECT_EQ(printer.FileName(), "");
    EXPECT_EQ(ExceptionText([&] { printer.BeginDoc(); }), "No hay ninguna impresora seleccionada");
    EXPECT_FALSE(printer.Printing());

    const std::string pdf = folder.Path("sin_impresoras.pdf");
    dialog.choice.outputFile = pdf;
    ASSERT_TRUE(Execute());
    PrintPages(1);
    EXPECT_EQ(testsupport::PdfPageCount(pdf), 1);
}

// The toolkit's own dialog shows the printer's settings: a file the caller
// set stays chosen through "Imprimir", also on a machine with no printers.
TEST_F(PrintDialogChoiceTest, TheToolkitDialogKeepsTheCallersFile) {
    SetUiHook(&ToolkitUiHook());
    const std::string pdf = folder.Path("desde_el_dialogo.pdf");
    printer.SetFileName(pdf);
    printer.SetCopies(2);
    std::optional<TShownDialog> shown;
    RunFromEventLoop(50, [&] {
        shown = ActiveModalDialog();
        AcceptActiveModalDialog();
    });
    // Whatever else is shown (a warning) is closed, so that the test ends.
    for (int delay : {3000, 3500, 4000}) RunFromEventLoop(delay, [] { RejectActiveModalDialog(); });
    ASSERT_TRUE(Execute());
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(printer.FileName(), pdf);
    EXPECT_EQ(printer.Copies(), 2);
    printer.SetOrientation(TPrinterOrientation::poLandscape);
    PrintPages(2);
    EXPECT_EQ(testsupport::PdfPageCount(pdf), 2);
    EXPECT_TRUE(Landscape(pdf));
    SetUiHook(&dialog);
}

}  // namespace
