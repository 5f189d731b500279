#include "platform/ui/Printers.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include "platform/gfx/QtBridge.h"
#include "platform/ui/Forms.h"
#include "platform/ui/PrintersPrivate.h"
#include "platform/ui/UiPrivate.h"

namespace platform {

QPrinter& TPrinterPrivate::Device() {
    if (!printer) {
        Application().RequireToolkit();
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setResolution(resolution);
        printer->setFullPage(false);
        ApplyLayout();
    }
    return *printer;
}

void TPrinterPrivate::ApplyLayout() {
    if (!printer) return;
    printer->setPageSize(pageSize);
    printer->setPageOrientation(orientation == TPrinterOrientation::poLandscape ? QPageLayout::Landscape
                                                                               : QPageLayout::Portrait);
}

TPrinter::TPrinter() : d_(std::make_unique<TPrinterPrivate>()) {}

TPrinter::~TPrinter() {
    if (printing_) Abort();
}

TPrinterOrientation TPrinter::Orientation() const { return d_->orientation; }

void TPrinter::SetOrientation(TPrinterOrientation o) {
    d_->orientation = o;
    d_->ApplyLayout();
}

void TPrinter::SetPaperSizeMM(double width, double height) {
    if (width <= 0 || height <= 0) throw Exception("Invalid paper size");
    d_->pageSize = QPageSize(QSizeF(width, height), QPageSize::Millimeter);
    d_->ApplyLayout();
}

int TPrinter::Resolution() const { return d_->Device().resolution(); }

void TPrinter::SetResolution(int dpi) {
    if (dpi < 72 || dpi > 2400) throw Exception("Invalid printer resolution");
    if (printing_) throw Exception("Printing in progress");
    d_->resolution = dpi;
    if (d_->printer) d_->printer->setResolution(dpi);
}

int TPrinter::PageWidth() const { return static_cast<int>(d_->Device().pageRect(QPrinter::DevicePixel).width()); }
int TPrinter::PageHeight() const { return static_cast<int>(d_->Device().pageRect(QPrinter::DevicePixel).height()); }
int TPrinter::PhysicalWidth() const { return static_cast<int>(d_->Device().paperRect(QPrinter::DevicePixel).width()); }
int TPrinter::PhysicalHeight() const { return static_cast<int>(d_->Device().paperRect(QPrinter::DevicePixel).height()); }
int TPrinter::OffsetX() const {
    QPrinter& p = d_->Device();
    return static_cast<int>(p.pageRect(QPrinter::DevicePixel).left() - p.paperRect(QPrinter::DevicePixel).left());
}
int TPrinter::OffsetY() const {
    QPrinter& p = d_->Device();
    return static_cast<int>(p.pageRect(QPrinter::DevicePixel).top() - p.paperRect(QPrinter::DevicePixel).top());
}

std::string TPrinter::PrinterName() const { return StdStr(d_->Device().printerName()); }

void TPrinter::BeginDoc() {
    if (printing_) throw Exception("Printing in progress");
    QPrinter& p = d_->Device();
    if (!fileName_.empty()) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(QStr(fileName_));
    } else {
        p.setOutputFileName(QString());
        p.setOutputFormat(QPrinter::NativeFormat);
    }
    p.setDocName(QStr(title_));
    p.setCopyCount(copies_);
    p.setCollateCopies(collate_);
    d_->ApplyLayout();
    d_->painter = std::make_unique<QPainter>();
    if (!d_->painter->begin(&p)) {
        d_->painter.reset();
        throw Exception(fileName_.empty() ? "There is no default printer currently selected"
                                          : "Cannot print to " + fileName_);
    }
    d_->canvas = std::make_unique<TPainterCanvas>(d_->painter.get(), p.resolution());
    printing_ = true;
    aborted_ = false;
    pageNumber_ = 1;
}

void TPrinter::NewPage() {
    if (!printing_) throw Exception("Printer is not currently printing");
    d_->Device().newPage();
    ++pageNumber_;
}

void TPrinter::EndDoc() {
    if (!printing_) throw Exception("Printer is not currently printing");
    d_->canvas.reset();
    d_->painter->end();
    d_->painter.reset();
    printing_ = false;
    pageNumber_ = 0;
}

void TPrinter::Abort() {
    if (!printing_) return;
    d_->Device().abort();
    d_->canvas.reset();
    if (d_->painter->isActive()) d_->painter->end();
    d_->painter.reset();
    printing_ = false;
    aborted_ = true;
    pageNumber_ = 0;
}

TCanvas& TPrinter::Canvas() {
    if (!printing_ || !d_->canvas) throw Exception("Printer is not currently printing");
    return *d_->canvas;
}

TPrinter& Printer() {
    // Lives until the process ends, like the toolkit it prints through.
    static TPrinter* printer = new TPrinter();
    return *printer;
}

}  // namespace platform
