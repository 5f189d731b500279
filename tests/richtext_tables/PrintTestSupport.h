// Tables laid out for a printer: a printing document over the items of a
// screen document, and the table's slices cut to a page height.
#pragma once

#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "LayoutTestSupport.h"
#include "richtext/edit/DVTablePrint.h"

namespace tabletest {

using namespace richtext;

// A document laid out for a printer: it shares the items of the screen
// document and formats them with printing draw items at its resolution.
struct PrintDoc : TDVCanvasFormattedData {
    TDVResolutionInfo Res;
    PrintDoc(TDVStyle* style, TCustomDVData& source, int dpi, int width) : TDVCanvasFormattedData(style) {
        ShareItemsFrom(source);
        StateFlags |= dvstPrinting;
        Res.DeviceX = Res.DeviceY = dpi;
        AreaWidth = width;
        AreaHeight = 1000;
    }
    void FillResolutionInfo(platform::TCanvas*, TDVResolutionInfo& r) override { r = Res; }
};

// Lays the document out for the screen and then for a printer (kept in
// print); answers the draw item of its first table.
inline TDVTablePrintInfo& FormatForPrinter(layouttest::Doc& doc, std::unique_ptr<PrintDoc>& print, int dpi,
                                           int width) {
    doc.Format();
    print = std::make_unique<PrintDoc>(&doc.style, *doc.data, dpi, width);
    print->Format();
    for (int i = 0; i < print->DrawLines.Count(); ++i)
        if (auto* info = dynamic_cast<TDVTablePrintInfo*>(print->DrawLines.Items(i))) return *info;
    throw std::runtime_error("no printed table");
}

// Cuts the table into slices, each on a fresh page of the given height.
// Empty when the table is placed whole.
inline int Paginate(TDVTablePrintInfo& info, int pageHeight) {
    if (!info.InitSplit(info.Res)) return 0;
    int guard = 0;
    while (info.SplitAt(pageHeight, true) && ++guard < 1000) {
    }
    EXPECT_LT(guard, 1000) << "pagination does not end";
    return info.SliceCount();
}

}  // namespace tabletest
