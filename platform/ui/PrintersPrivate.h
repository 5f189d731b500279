// Inside of the printer: the toolkit printer and the painter of a running job.
#pragma once

#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/QtBridge.h"
#include "platform/ui/Printers.h"

namespace platform {

struct TPrinterPrivate {
    std::unique_ptr<QPrinter> printer;  // made on first use
    std::unique_ptr<QPainter> painter;  // while a job runs
    std::unique_ptr<TPainterCanvas> canvas;
    // The job's settings. They are the printer's own: a new device takes
    // them all, every change reaches the device at once, and what the print
    // dialog changed on the device is read back (TakeFromDevice).
    QPageSize pageSize{QPageSize::A4};
    TPrinterOrientation orientation = TPrinterOrientation::poPortrait;
    int resolution = 600;
    std::string title;
    std::string fileName;     // PDF output; empty: a system printer
    std::string printerName;  // empty: the system's default
    int copies = 1;
    bool collate = false;
    // The measuring device: a one-pixel image carrying the printer's
    // resolution, with a painter of its own. Devices of earlier resolutions
    // stay while the printer lives, for the canvases made over them.
    struct TMeasureDevice {
        int dpi = 0;
        QImage image;
        std::unique_ptr<QPainter> painter;
        ~TMeasureDevice() {
            if (painter && painter->isActive()) painter->end();
        }
    };
    std::vector<std::unique_ptr<TMeasureDevice>> measureDevices;
    std::unique_ptr<TPainterCanvas> measureCanvas;
    // The device for the present resolution.
    TMeasureDevice& MeasureDevice();

    // The device, made with the settings on first use.
    QPrinter& Device();
    // Puts the settings on the device, when it exists.
    void ApplyLayout();
    void ApplyOutput();
    void ApplyJob();
    void ApplyAll();
    // Makes the device's printer, output, copies, collation, paper and
    // orientation the settings.
    void TakeFromDevice();
    // Replaces the device by a new one with the settings (after a failed start).
    void RenewDevice();
    void DropMeasureCanvas();
};

}  // namespace platform
