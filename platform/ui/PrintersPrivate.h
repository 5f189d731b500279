// Inside of the printer: the toolkit printer and the painter of a running job.
#pragma once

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

    QPrinter& Device();
    void ApplyLayout();
};

}  // namespace platform
