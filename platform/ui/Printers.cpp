/*
 * Holds the print settings in its own fields and passes them to a QPrinter that is made when first
 * needed. A job runs from BeginDoc through Canvas and NewPage to EndDoc or Abort, with printing_
 * marking it as open; titles, copies and output chosen meanwhile are stored and reach the device
 * at the next BeginDoc. Text is measured apart from the job, on tiny images that carry the wanted
 * resolution.
 */
#include "platform/ui/Printers.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/gfx/QtBridge.h"
#include "platform/ui/Forms.h"
#include "platform/ui/PrintersPrivate.h"
#include "platform/ui/UiPrivate.h"

namespace platform {

namespace {

constexpr const char* kBusy = "Ya hay una impresión en curso";
constexpr const char* kIdle = "No hay ninguna impresión en curso";

// Why a PDF file cannot be written, in the user's words; empty when nothing
// on the disk explains it.
std::string FileFailureReason(const std::string& path) {
    const QFileInfo file(QStr(path));
    // The checks go from the target to its folder, since the later ones make sense only when the
    // earlier ones found nothing. An existing file must itself be writable; a new one needs a
    // writable folder.
    if (file.isDir()) return "es una carpeta";
    const QString folder = file.absolutePath();
    const QFileInfo dir(folder);
    if (!dir.exists()) return "no existe la carpeta " + StdStr(QDir::toNativeSeparators(folder));
    if (!dir.isDir()) return StdStr(QDir::toNativeSeparators(folder)) + " no es una carpeta";
    if (file.exists() && !file.isWritable()) return "el archivo es de solo lectura";
    if (!file.exists() && !dir.isWritable())
        return "no se puede escribir en la carpeta " + StdStr(QDir::toNativeSeparators(folder));
    return {};
}

}  // namespace

QPrinter& TPrinterPrivate::Device() {
    // Until this point the setters merely store values, because the Apply methods return without a
    // device. ApplyAll then hands over everything gathered so far.
    if (!printer) {
        Application().RequireToolkit();
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        ApplyAll();
    }
    return *printer;
}

void TPrinterPrivate::ApplyLayout() {
    if (!printer) return;
    printer->setPageSize(pageSize);
    printer->setPageOrientation(orientation == TPrinterOrientation::poLandscape ? QPageLayout::Landscape
                                                                               : QPageLayout::Portrait);
}

void TPrinterPrivate::ApplyOutput() {
    if (!printer) return;
    QPrinter& p = *printer;
    if (!fileName.empty()) {
        // Set explicitly so that the output is PDF whatever extension the file name has.
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(QStr(fileName));
        return;
    }
    // No file: the chosen system printer, else the default one. Without
    // system printers the device stays a PDF device with no file.
    p.setOutputFileName(QString());
    p.setOutputFormat(QPrinter::NativeFormat);
    if (!printerName.empty() && p.outputFormat() == QPrinter::NativeFormat) p.setPrinterName(QStr(printerName));
}

void TPrinterPrivate::ApplyJob() {
    if (!printer) return;
    printer->setDocName(QStr(title));
    printer->setCopyCount(copies);
    printer->setCollateCopies(collate);
}

void TPrinterPrivate::ApplyAll() {
    if (!printer) return;
    // The output comes first: it settles which format and printer the resolution, layout and job
    // settings are then applied to.
    ApplyOutput();
    printer->setResolution(resolution);
    printer->setFullPage(false);
    ApplyLayout();
    ApplyJob();
}

void TPrinterPrivate::TakeFromDevice() {
    if (!printer) return;
    const QPrinter& p = *printer;
    // A PDF device leaves printerName as it was, while a system printer clears fileName, because a
    // non-empty fileName means PDF in ApplyOutput.
    if (p.outputFormat() == QPrinter::PdfFormat) {
        fileName = StdStr(p.outputFileName());
    } else {
        fileName.clear();
        printerName = StdStr(p.printerName());
    }
    copies = p.copyCount() < 1 ? 1 : p.copyCount();
    collate = p.collateCopies();
    const QPageLayout layout = p.pageLayout();
    // An invalid size from the device leaves the previous page size in place.
    if (layout.pageSize().isValid()) pageSize = layout.pageSize();
    orientation = layout.orientation() == QPageLayout::Landscape ? TPrinterOrientation::poLandscape
                                                                  : TPrinterOrientation::poPortrait;
}

void TPrinterPrivate::RenewDevice() {
    // Destroys the QPrinter, so references obtained from Device before this call must not be used
    // afterwards.
    printer.reset();
    Device();
}

void TPrinterPrivate::DropMeasureCanvas() { measureCanvas.reset(); }

TPrinterPrivate::TMeasureDevice& TPrinterPrivate::MeasureDevice() {
    // One device is kept per resolution and reused. Older ones stay after a change of resolution,
    // because canvases from CreateMeasureCanvas may still use their painters.
    for (auto& dev : measureDevices)
        if (dev->dpi == resolution) return *dev;
    Application().RequireToolkit();
    auto dev = std::make_unique<TMeasureDevice>();
    dev->dpi = resolution;
    dev->image = QImage(1, 1, QImage::Format_RGB32);
    dev->image.fill(Qt::white);
    // Dots per metre; the image answers qRound(dpm * 0.0254) as its dpi.
    const int dpm = static_cast<int>(resolution / 0.0254 + 0.5);
    // At 600 dpi, 600 / 0.0254 + 0.5 is cut to 23622 dots per metre, and 23622 * 0.0254 = 599.9988
    // rounds back to 600.
    dev->image.setDotsPerMeterX(dpm);
    dev->image.setDotsPerMeterY(dpm);
    // Opened last, when the image already has its density, so that the painter works at the wanted
    // resolution.
    dev->painter = std::make_unique<QPainter>(&dev->image);
    measureDevices.push_back(std::move(dev));
    return *measureDevices.back();
}

TPrinter::TPrinter() : d_(std::make_unique<TPrinterPrivate>()) {}

TPrinter::~TPrinter() {
    if (printing_) Abort();
    // The canvas uses a painter owned by measureDevices, so it is released before them.
    d_->measureCanvas.reset();
}

TPrinterOrientation TPrinter::Orientation() const { return d_->orientation; }

void TPrinter::SetOrientation(TPrinterOrientation o) {
    d_->orientation = o;
    d_->ApplyLayout();
}

void TPrinter::SetPaperSizeMM(double width, double height) {
    // Written as a negated test so that NaN is refused along with zero and negative sizes.
    if (!(width > 0 && height > 0)) throw Exception("Tamaño de papel no válido");
    d_->pageSize = QPageSize(QSizeF(width, height), QPageSize::Millimeter);
    d_->ApplyLayout();
}

int TPrinter::Resolution() const { return d_->Device().resolution(); }

void TPrinter::SetResolution(int dpi) {
    if (dpi < 72 || dpi > 2400) throw Exception("Resolución de impresora no válida: " + std::to_string(dpi) + " ppp");
    if (printing_) throw Exception(kBusy);
    // An unchanged value returns early and keeps the current measuring canvas, along with
    // references to it.
    if (dpi == d_->resolution) return;
    d_->resolution = dpi;
    // The cached canvas was built for the old resolution. Dropping it makes MeasureCanvas build a
    // new one, and references it returned earlier become invalid.
    d_->DropMeasureCanvas();
    if (d_->printer) d_->printer->setResolution(dpi);
}

// The page sizes cover the printable area and the physical ones the whole sheet, both in device
// pixels with fractions cut off. Asking for them creates the device if there is none.
int TPrinter::PageWidth() const { return static_cast<int>(d_->Device().pageRect(QPrinter::DevicePixel).width()); }
int TPrinter::PageHeight() const { return static_cast<int>(d_->Device().pageRect(QPrinter::DevicePixel).height()); }
int TPrinter::PhysicalWidth() const { return static_cast<int>(d_->Device().paperRect(QPrinter::DevicePixel).width()); }
int TPrinter::PhysicalHeight() const { return static_cast<int>(d_->Device().paperRect(QPrinter::DevicePixel).height()); }
int TPrinter::OffsetX() const {
    QPrinter& p = d_->Device();
    // Distance from the sheet's edge to the printable area: if the sheet starts at 0 and the area
    // at 100, the result is 100.
    return static_cast<int>(p.pageRect(QPrinter::DevicePixel).left() - p.paperRect(QPrinter::DevicePixel).left());
}
int TPrinter::OffsetY() const {
    QPrinter& p = d_->Device();
    return static_cast<int>(p.pageRect(QPrinter::DevicePixel).top() - p.paperRect(QPrinter::DevicePixel).top());
}

TCanvas& TPrinter::MeasureCanvas() {
    // This canvas is shared and lasts until the resolution changes.
    if (!d_->measureCanvas) {
        TPrinterPrivate::TMeasureDevice& dev = d_->MeasureDevice();
        d_->measureCanvas = std::make_unique<TPainterCanvas>(dev.painter.get(), dev.dpi);
    }
    return *d_->measureCanvas;
}

std::unique_ptr<TCanvas> TPrinter::CreateMeasureCanvas() {
    TPrinterPrivate::TMeasureDevice& dev = d_->MeasureDevice();
    // The caller owns this canvas and may keep it across a change of resolution, but its painter
    // belongs to the printer, so it must not be used after the printer is gone.
    auto canvas = std::make_unique<TCanvas>();
    AttachCanvas(*canvas, dev.painter.get(), dev.dpi);
    return canvas;
}

bool TPrinter::SupportsCopies() const {
    // A negative copiesForced_ leaves the answer to the device; 1 forces yes, and other values
    // from 0 up force no.
    if (copiesForced_ >= 0) return copiesForced_ == 1;
    return d_->Device().supportsMultipleCopies();
}

const std::string& TPrinter::Title() const { return d_->title; }

void TPrinter::SetTitle(const std::string& title) {
    d_->title = title;
    // During a job the title is just stored; the ApplyAll in BeginDoc passes it on for the next
    // one.
    if (!printing_) d_->ApplyJob();
}

int TPrinter::Copies() const { return d_->copies; }

void TPrinter::SetCopies(int n) {
    // Zero and negative counts become one copy.
    d_->copies = n < 1 ? 1 : n;
    if (!printing_) d_->ApplyJob();
}

bool TPrinter::Collate() const { return d_->collate; }

void TPrinter::SetCollate(bool c) {
    d_->collate = c;
    if (!printing_) d_->ApplyJob();
}

const std::string& TPrinter::FileName() const { return d_->fileName; }

void TPrinter::SetFileName(const std::string& path) {
    d_->fileName = path;
    if (!printing_) d_->ApplyOutput();
}

std::string TPrinter::PrinterName() const {
    if (!d_->printerName.empty()) return d_->printerName;
    Application().RequireToolkit();
    return StdStr(QPrinterInfo::defaultPrinterName());
}

void TPrinter::SetPrinterName(const std::string& name) {
    d_->printerName = name;
    if (!printing_) d_->ApplyOutput();
}

void TPrinter::TakeDialogChoice() {
    if (printing_) return;
    d_->TakeFromDevice();
    // Settings the device could not take (a printer it does not know) stay
    // as chosen; the device shows the rest.
    d_->ApplyAll();
}

void TPrinter::BeginDoc() {
    if (printing_) throw Exception(kBusy);
    QPrinter& p = d_->Device();
    // Brings the device up to date with settings that were changed while an earlier job was open.
    d_->ApplyAll();
    const std::string& file = d_->fileName;
    if (file.empty()) {
        const std::string& name = d_->printerName;
        // Checked by name because the device ignores a printer it does not know, and the job could
        // otherwise go to a different one.
        if (!name.empty() && QPrinterInfo::printerInfo(QStr(name)).isNull())
            throw Exception("No se encuentra la impresora " + name);
        // Without system printers the device is left writing PDF, with no file.
        if (p.outputFormat() != QPrinter::NativeFormat || p.printerName().isEmpty())
            throw Exception("No hay ninguna impresora seleccionada");
    }
    d_->painter = std::make_unique<QPainter>();
    if (!d_->painter->begin(&p)) {
        d_->painter.reset();
        // Copied now, because RenewDevice destroys the device that p refers to. The reference file
        // stays valid, as it points into the settings.
        const std::string printerName = StdStr(p.printerName());
        // A device that failed to start stays half active and refuses the
        // next job's settings: the next job gets a fresh one, with the same
        // settings.
        d_->RenewDevice();
        if (file.empty()) throw Exception("La impresora " + printerName + " no acepta el trabajo");
        const std::string reason = FileFailureReason(file);
        throw Exception("No se puede imprimir en " + file + ": " +
                        (reason.empty() ? std::string("no se ha podido crear el archivo") : reason));
    }
    d_->canvas = std::make_unique<TPainterCanvas>(d_->painter.get(), p.resolution());
    // Set after everything that can fail, so a start that throws leaves no job open.
    printing_ = true;
    aborted_ = false;
    pageNumber_ = 1;
}

void TPrinter::NewPage() {
    if (!printing_) throw Exception(kIdle);
    if (!d_->Device().newPage()) throw Exception("La impresora no acepta una página nueva");
    // Counted after the device has accepted the page; a refusal leaves the number unchanged and
    // the job open.
    ++pageNumber_;
}

void TPrinter::EndDoc() {
    if (!printing_) throw Exception(kIdle);
    // The canvas goes before the painter it draws with. The result of end is kept and reported
    // last, so that even a failed job is closed and BeginDoc can be called again.
    d_->canvas.reset();
    const bool finished = d_->painter->end();
    d_->painter.reset();
    printing_ = false;
    pageNumber_ = 0;
    if (!finished)
        throw Exception(d_->fileName.empty() ? std::string("La impresora no ha podido terminar el trabajo")
                                             : "No se ha podido terminar de escribir " + d_->fileName);
}

void TPrinter::Abort() {
    if (!printing_) return;
    // The device is told to abort before the painter ends, since ending the painter first would
    // complete the job normally.
    d_->Device().abort();
    d_->canvas.reset();
    if (d_->painter->isActive()) d_->painter->end();
    d_->painter.reset();
    printing_ = false;
    aborted_ = true;
    pageNumber_ = 0;
}

TCanvas& TPrinter::Canvas() {
    // The canvas is made anew for each job, so a reference to it is good until EndDoc or Abort.
    if (!printing_ || !d_->canvas) throw Exception(kIdle);
    return *d_->canvas;
}

// Made on the first call and shared by all callers, who therefore see the same settings and the
// same open job.
TPrinter& Printer() {
    // Lives until the process ends, like the toolkit it prints through.
    static TPrinter* printer = new TPrinter();
    return *printer;
}

}  // namespace platform
