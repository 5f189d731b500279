// The printer's measuring canvas, copies capability, job title and the
// system-printer road, read back from the PDF where it matters.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../support/PdfTools.h"
#include "UiTestHooks.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Printers.h"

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
    printer.SetFileName(::testing::TempDir() + "quorva_copies.pdf");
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
    const std::string path = ::testing::TempDir() + "quorva_printer_title.pdf";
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
    EXPECT_THROW(printer.BeginDoc(), Exception);
    EXPECT_FALSE(printer.Printing());
    // The printer is usable afterwards.
    const std::string path = ::testing::TempDir() + "quorva_printer_after.pdf";
    printer.SetFileName(path);
    printer.BeginDoc();
    printer.EndDoc();
    EXPECT_EQ(testsupport::PdfPageCount(path), 1);
    std::remove(path.c_str());
}
