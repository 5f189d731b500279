// The printer: a real one, or a PDF file when FileName is set.
#pragma once

#include <memory>
#include <string>

#include "platform/gfx/Graphics.h"

namespace platform {

enum class TPrinterOrientation { poPortrait, poLandscape };

struct TPrinterPrivate;

// One print job at a time: BeginDoc, drawing on Canvas(), NewPage, EndDoc.
// Sizes are device pixels at the printer's resolution.
class TPrinter {
public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    TPrinterOrientation Orientation() const;
    void SetOrientation(TPrinterOrientation o);
    // The paper size in millimetres (portrait measures; A4 unless set).
    void SetPaperSizeMM(double width, double height);
    // Dots per inch, the same across and down.
    int Resolution() const;
    void SetResolution(int dpi);
    // The printable area and the whole sheet, and the offset of the first
    // from the second, all in the orientation set.
    int PageWidth() const;
    int PageHeight() const;
    int PhysicalWidth() const;
    int PhysicalHeight() const;
    int OffsetX() const;
    int OffsetY() const;

    // A canvas that measures text as the printer does (its resolution),
    // usable at any time, also with no job running: layout for the page is
    // measured here and the job's canvas draws with these advances, so that
    // what was laid out and what is printed agree. Drawing on it does
    // nothing visible. It stays valid until the resolution changes.
    TCanvas& MeasureCanvas();
    // A further canvas of the caller's over the same measuring device, for
    // a layout that keeps its own canvas settings. It must not outlive the
    // printer.
    std::unique_ptr<TCanvas> CreateMeasureCanvas();
    // Whether the device makes the copies itself (a PDF file does not, so
    // the caller repeats the pages). SetSupportsCopies forces the answer
    // (tests); ResetSupportsCopies asks the device again.
    bool SupportsCopies() const;
    void SetSupportsCopies(bool on) { copiesForced_ = on ? 1 : 0; }
    void ResetSupportsCopies() { copiesForced_ = -1; }

    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }
    int Copies() const { return copies_; }
    void SetCopies(int n) { copies_ = n < 1 ? 1 : n; }
    bool Collate() const { return collate_; }
    void SetCollate(bool c) { collate_ = c; }
    // A PDF file to print into; empty: the system's printer.
    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& path) { fileName_ = path; }
    // The printer's name (empty: the default printer).
    std::string PrinterName() const;

    // Raises Exception when a job is running already or the printer cannot
    // start. The title becomes the job's document name (a PDF's Title).
    void BeginDoc();
    void NewPage();
    void EndDoc();
    // Ends the job, discarding what is not printed yet.
    void Abort();
    bool Printing() const { return printing_; }
    bool Aborted() const { return aborted_; }
    // 1 for the first page of the running job.
    int PageNumber() const { return pageNumber_; }
    // The canvas of the current page; only while printing.
    TCanvas& Canvas();

    TPrinterPrivate& Private() const { return *d_; }

private:
    std::unique_ptr<TPrinterPrivate> d_;
    std::string title_;
    std::string fileName_;
    int copies_ = 1;
    int copiesForced_ = -1;  // -1: ask the device
    bool collate_ = false;
    bool printing_ = false;
    bool aborted_ = false;
    int pageNumber_ = 0;
};

// The program's printer.
TPrinter& Printer();

}  // namespace platform
