// A print job into a PDF file: a source view in 12 pt Liberation Sans
// without side margins, a printer at a low resolution so that the tests stay
// quick, and a print component over both. The file is removed on leaving.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/ui/Forms.h"
#include "platform/ui/Printers.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DocView.h"
#include "richtext/view/PtblDV.h"
#include "TempPath.h"

namespace printtest {

struct PdfPrintJob {
    richtext::TDVStyle style;
    platform::TForm form;
    std::unique_ptr<richtext::TDocView> source;
    platform::TPrinter printer;
    std::unique_ptr<richtext::TDVPrint> print;
    std::string pdf;

    explicit PdfPrintJob(const std::string& name) {
        style.TextStyles().Items(0).FontName = "Liberation Sans";
        style.TextStyles().Items(0).Size = 12;
        source = std::make_unique<richtext::TDocView>(&form);
        source->SetStyle(&style);
        source->SetLeftMargin(0);
        source->SetRightMargin(0);
        printer.SetResolution(150);
        pdf = testsupport::TempPath(name + ".pdf");
        std::remove(pdf.c_str());
        printer.SetFileName(pdf);
        print = std::make_unique<richtext::TDVPrint>(&form);
        print->SetPrinter(&printer);
    }
    ~PdfPrintJob() { std::remove(pdf.c_str()); }

    richtext::TPrintableDVData& Data() { return print->PrintableView()->PrintableData(); }
    // Lays the source out and cuts it into pages; the number of pages.
    int Paginate() {
        source->Format();
        print->SetSource(source.get());
        return print->Paginate();
    }
    PdfPrintJob(const PdfPrintJob&) = delete;
    PdfPrintJob& operator=(const PdfPrintJob&) = delete;
};

}  // namespace printtest
