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

void TPrinterPrivate::ApplyOutput(const std::string& fileName) {
    QPrinter& p = Device();
    if (!fileName.empty()) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(QStr(fileName));
    } else {
        p.setOutputFileName(QString());
        p.setOutputFormat(QPrinter::NativeFormat);
    }
}

void TPrinterPrivate::DropMeasureCanvas() { measureCanvas.reset(); }

TPrinterPrivate::TMeasureDevice& TPrinterPrivate::MeasureDevice() {
    for (auto& dev : measureDevices)
        if (dev->dpi == resolution) return *dev;
    Application().RequireToolkit();
    auto dev = std::make_unique<TMeasureDevice>();
    dev->dpi = resolution;
    dev->image = QImage(1, 1, QImage::Format_RGB32);
    dev->image.fill(Qt::white);
    // Dots per metre; the image answers qRound(dpm * 0.0254) as its dpi.
    const int dpm = static_cast<int>(resolution / 0.0254 + 0.5);
    dev->image.setDotsPerMeterX(dpm);
    dev->image.setDotsPerMeterY(dpm);
    dev->painter = std::make_unique<QPainter>(&dev->image);
    measureDevices.push_back(std::move(dev));
    return *measureDevices.back();
}

TPrinter::TPrinter() : d_(std::make_unique<TPrinterPrivate>()) {}

TPrinter::~TPrinter() {
    if (printing_) Abort();
    d_->measureCanvas.reset();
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
    if (dpi == d_->resolution) return;
    d_->resolution = dpi;
    d_->DropMeasureCanvas();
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

TCanvas& TPrinter::MeasureCanvas() {
    if (!d_->measureCanvas) {
        TPrinterPrivate::TMeasureDevice& dev = d_->MeasureDevice();
        d_->measureCanvas = std::make_unique<TPainterCanvas>(dev.painter.get(), dev.dpi);
    }
    return *d_->measureCanvas;
}

std::unique_ptr<TCanvas> TPrinter::CreateMeasureCanvas() {
    TPrinterPrivate::TMeasureDevice& dev = d_->MeasureDevice();
    auto canvas = std::make_unique<TCanvas>();
    AttachCanvas(*canvas, dev.painter.get(), dev.dpi);
    return canvas;
}

bool TPrinter::SupportsCopies() const {
    if (copiesForced_ >= 0) return copiesForced_ == 1;
    if (printing_) return d_->Device().supportsMultipleCopies();
    d_->ApplyOutput(fileName_);
    return d_->Device().supportsMultipleCopies();
}

std::string TPrinter::PrinterName() const { return StdStr(d_->Device().printerName()); }

void TPrinter::BeginDoc() {
    if (printing_) throw Exception("Printing in progress");
    QPrinter& p = d_->Device();
    d_->ApplyOutput(fileName_);
    p.setDocName(QStr(title_));
    p.setCopyCount(copies_);
    p.setCollateCopies(collate_);
    d_->ApplyLayout();
    d_->painter = std::make_unique<QPainter>();
    if (!d_->painter->begin(&p)) {
        d_->painter.reset();
        // A device that failed to start stays half active and refuses the
        // next job's settings: the next job gets a fresh one.
        d_->printer.reset();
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
