// Inside of the printer: the toolkit printer and the painter of a running job.
#pragma once

#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <memory>
#include <vector>

#include "platform/gfx/QtBridge.h"
#include "platform/ui/Printers.h"

namespace platform {

struct TPrinterPrivate {
    std::unique_ptr<QPrinter> printer;  // made on first use
    std::unique_ptr<QPainter> painter;  // while a job runs
    std::unique_ptr<TPainterCanvas> canvas;
    QPageSize pageSize{QPageSize::A4};
    TPrinterOrientation orientation = TPrinterOrientation::poPortrait;
    int resolution = 600;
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

    QPrinter& Device();
    void ApplyLayout();
    // Sets the output format and file the job will use.
    void ApplyOutput(const std::string& fileName);
    void DropMeasureCanvas();
};

}  // namespace platform
