// Inside of the printer: the toolkit printer and the painter of a running job.
#pragma once

#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <memory>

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
    // The measuring canvas: a one-pixel image carrying the printer's
    // resolution, with a painter of its own.
    QImage measureImage;
    std::unique_ptr<QPainter> measurePainter;
    std::unique_ptr<TPainterCanvas> measureCanvas;

    QPrinter& Device();
    void ApplyLayout();
    // Sets the output format and file the job will use.
    void ApplyOutput(const std::string& fileName);
    void DropMeasureCanvas();
};

}  // namespace platform
