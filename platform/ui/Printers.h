// The printer: a system printer, or a PDF file when FileName is set.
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

    // The job's settings. The print dialog edits them (TPrintDialog), and
    // what it chose stays the printer's until changed again.
    const std::string& Title() const;
    void SetTitle(const std::string& title);
    int Copies() const;
    void SetCopies(int n);
    bool Collate() const;
    void SetCollate(bool c);
    // A PDF file to print into; empty: a system printer.
    const std::string& FileName() const;
    void SetFileName(const std::string& path);
    // The system printer a job without a file goes to: the one chosen, else
    // the system's default; empty when the system has none.
    std::string PrinterName() const;
    // Chooses a system printer by name; empty: the system's default.
    void SetPrinterName(const std::string& name);

    // Takes what the print dialog chose on the device it showed (printer or
    // output file, copies, collation, paper and orientation) as this
    // printer's settings. TPrintDialog calls it when the dialog is accepted.
    void TakeDialogChoice();

    // Raises Exception, with the reason in the user's words, when a job is
    // running already or the printer or file cannot start one; the printer
    // keeps its settings and takes the next job. The title becomes the job's
    // document name (a PDF's Title).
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
    int copiesForced_ = -1;  // -1: ask the device
    bool printing_ = false;
    bool aborted_ = false;
    int pageNumber_ = 0;
};

// The program's printer.
TPrinter& Printer();

}  // namespace platform
