// Dialogs and desktop services: open/save and print dialogs, modal forms,
// the shell's "open" and the beep, all through replaceable hooks.
//
// Message boxes, questions, file choices and program exit go through the
// user hook of platform/rtl/SysUtils.h; the rest of what a user would see
// or answer goes through TUiHook below. TApplication::Initialize installs
// interactive implementations of both unless a test has set its own; without
// Initialize the quiet defaults stay (file and print dialogs cancelled,
// modal forms answered mrCancel, shell requests not carried out).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace platform {

class TForm;
class TPrinter;
class TPopupMenu;

class TUiHook {
public:
    virtual ~TUiHook() = default;
    // The print dialog over the given printer; true when the user chose to
    // print. The dialog edits the printer's device (TPrinter::Private), or
    // the printer itself; TPrintDialog then takes the choice as the
    // printer's settings (TPrinter::TakeDialogChoice).
    virtual bool PrintDialog(TPrinter& printer) = 0;
    // Asks the desktop to open a file or address with its default program.
    virtual bool ShellOpen(const std::string& path, const std::string& verb) = 0;
    // Runs a modal form, which is shown already, until it has a result, and
    // returns it. A hook for tests may look at the form, click its buttons
    // and return form.ModalResult(), or return an answer directly.
    virtual TModalResult ShowModal(TForm& form) = 0;
    virtual void Beep() = 0;
    // Opens a pop-up menu at a screen position and waits for the choice (the
    // chosen item runs its OnClick). Hooks of tests need not show anything:
    // they click the items themselves.
    virtual void Popup(TPopupMenu& menu, int x, int y) {
        (void)menu;
        (void)x;
        (void)y;
    }
};

// The installed hook (the quiet default when none was set).
TUiHook& UiHook();
// Installs a hook (nullptr restores the default) and returns the previous one
// (nullptr when the default was installed).
TUiHook* SetUiHook(TUiHook* hook);

// Installs the toolkit's interactive user hook and UI hook where the quiet
// defaults are installed; hooks set by the caller stay. Called by
// TApplication::Initialize.
void InstallInteractiveHooks();
// The toolkit's UI hook that InstallInteractiveHooks installs: real dialogs.
TUiHook& ToolkitUiHook();

// Opens a file (or address) with the desktop's default program; verb "open"
// or empty for the default verb. Reports through UiHook().
bool ShellOpen(const std::string& path, const std::string& verb = "open");
// The program that opens the file when the desktop names none: a viewer of
// compiled help for ".chm", a web browser for ".htm" and ".html", the first
// found in the folders of searchPath (a list like PATH). Empty when none is.
std::string FallbackViewer(const std::string& path, const std::string& searchPath);
void Beep();

// The toolkit's file-dialog filter list of a filter in the form
// "Description|*.ext;*.ext2|Description 2|*.x": one "Description (*.ext *.ext2)"
// per pair. A description that already ends in parentheses loses them; a
// pattern without description (a filter such as "*.rtf") describes itself.
std::vector<std::string> FileFilterToNameFilters(std::string_view filter);
// The path with "." + defaultExt appended when its file name has no extension.
std::string ApplyDefaultExt(const std::string& path, const std::string& defaultExt);

// Open and save dialogs with settings kept between uses.
class TOpenDialog {
public:
    virtual ~TOpenDialog() = default;
    std::string Filter;      // "Archivos texto|*.txt"
    std::string DefaultExt;  // "txt" (without the dot)
    std::string Title;
    std::string InitialDir;
    std::string FileName;    // proposed name before Execute, the choice after it
    // Asks through the user hook; true and FileName set when a file was chosen.
    bool Execute();

protected:
    virtual bool IsSave() const { return false; }
};

class TSaveDialog : public TOpenDialog {
protected:
    bool IsSave() const override { return true; }
};

// The print dialog over the program's printer (platform/ui/Printers.h), or
// the one given. When it is accepted, what it chose (printer or PDF file,
// copies, collation, paper, orientation) is the printer's setting, which
// the next job prints with.
class TPrintDialog {
public:
    bool Execute();
    // nullptr: the program's printer.
    void SetPrinter(TPrinter* printer) { printer_ = printer; }

private:
    TPrinter* printer_ = nullptr;
};

}  // namespace platform
