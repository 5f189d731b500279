/*
 * Shows messages, questions, and file and print dialogs, and hands files to the desktop. Window
 * work goes through the TUiHook in force, and a quiet one that cancels everything stands in when
 * none is set; the toolkit's TUserHook shows messages and questions and chooses files.
 * InstallInteractiveHooks puts the toolkit's hooks in place, but leaves any hook set before it.
 * The dialog classes pass a request or a printer through these calls and change their own state
 * only after the user accepts. Helpers on plain strings prepare file filters, default extensions
 * and the choice of a fallback viewer.
 */
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/MenusPrivate.h"
#include "platform/ui/Printers.h"
#include "platform/ui/PrintersPrivate.h"
#include "platform/ui/UiPrivate.h"

namespace platform {

namespace {

// Without a running application: nothing is shown, every dialog is cancelled.
class TQuietUiHook final : public TUiHook {
public:
    bool PrintDialog(TPrinter&) override { return false; }
    bool ShellOpen(const std::string& path, const std::string& verb) override {
        // The request leaves a trace on the error stream, with an empty verb written as "open".
        std::fprintf(stderr, "shell %s: %s\n", verb.empty() ? "open" : verb.c_str(), path.c_str());
        return false;
    }
    TModalResult ShowModal(TForm&) override { return TModalResult::mrCancel; }
    void Beep() override {}
};

TQuietUiHook& QuietUiHook() {
    static TQuietUiHook hook;
    return hook;
}

// Null means that UiHook answers with the quiet hook. The pointer is not owned, so a hook must
// outlive its time here.
TUiHook* gUiHook = nullptr;

// Null when no window of the program is active; the dialog then opens without a parent.
QWidget* DialogOwner() { return QApplication::activeWindow(); }

QString DialogTitle() { return QStr(Application().Title()); }

// Room that title bars take beside the title: the window's icon and its
// buttons, with some margin.
constexpr int kTitleBarControls = 160;

// A window manager cuts a title wider than the window ("Cliente… VA 3.1"):
// a message box is made wide enough for its whole title, however short its text.
void FitTitle(QMessageBox& box) {
    // The toolkit lays a message box out in a grid. Should that not hold, the box simply keeps its
    // natural width.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    const int needed = TitleTextWidth(box.windowTitle()) + kTitleBarControls;
    // A spacer of no height in a new last row, spanning all columns, forces the width: a title of
    // 300 pixels asks for 460.
    grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  std::max(1, grid->columnCount()));
}

// The folders of the desktop's settings and data, most important first.
std::vector<QString> XdgFolders(const char* homeVar, const QString& homeDefault, const char* dirsVar,
                                const QString& dirsDefault) {
    // A variable that is set replaces its default entirely. With both unset, the settings folders
    // are ".config" under the home folder and then /etc/xdg.
    std::vector<QString> out;
    const QByteArray home = qgetenv(homeVar);
    out.push_back(home.isEmpty() ? QDir::homePath() + homeDefault : QString::fromLocal8Bit(home));
    const QByteArray dirs = qgetenv(dirsVar);
    for (const QString& d : (dirs.isEmpty() ? dirsDefault : QString::fromLocal8Bit(dirs)).split(u':', Qt::SkipEmptyParts))
        out.push_back(d);
    return out;
}

// Whether a "[Section]" of a desktop list names a program for the type:
// a line "type=app.desktop;..." whose programs are not all empty.
bool ListNamesProgram(const QString& file, const QString& section, const QString& type) {
    QFile f(file);
    // A missing or unreadable list counts as naming no program, which is normal for most of the
    // folders tried.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    QString current;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine(64 * 1024)).trimmed();
        if (line.startsWith(u'[')) {
            // The header is kept with its brackets, so the section must be passed in the same
            // form, such as "[MIME Cache]".
            current = line;
            continue;
        }
        if (current != section) continue;
        const qsizetype eq = line.indexOf(u'=');
        // Lines without "=" or with nothing before it are skipped. For text/html, "text/html=;"
        // names no program and the search goes on, while "text/html=a.desktop;" answers true.
        if (eq <= 0 || line.left(eq).trimmed() != type) continue;
        for (const QString& app : line.mid(eq + 1).split(u';', Qt::SkipEmptyParts))
            if (!app.trimmed().isEmpty()) return true;
    }
    return false;
}

// Whether the desktop has a program for the file's type: its lists of
// default and added programs, and the cache of what installed programs open.
bool HasDesktopHandler(const std::string& path) {
    // Only answers whether some program is listed, not which one; the first list that names one
    // ends the search.
    const QMimeDatabase mimes;
    const QMimeType mime = mimes.mimeTypeForFile(QStr(path));
    QStringList types{mime.name()};
    // A list may know the type under another of its names, so the aliases are tried after the main
    // name.
    types += mime.aliases();
    const auto config = XdgFolders("XDG_CONFIG_HOME", QStringLiteral("/.config"), "XDG_CONFIG_DIRS",
                                   QStringLiteral("/etc/xdg"));
    const auto data = XdgFolders("XDG_DATA_HOME", QStringLiteral("/.local/share"), "XDG_DATA_DIRS",
                                 QStringLiteral("/usr/local/share:/usr/share"));
    for (const QString& type : types) {
        for (const QString& dir : config)
            for (const char* section : {"[Default Applications]", "[Added Associations]"})
                if (ListNamesProgram(dir + QStringLiteral("/mimeapps.list"), QString::fromLatin1(section), type))
                    return true;
        for (const QString& dir : data) {
            // The data folders keep their lists in a subfolder, and the cache there has a section
            // of its own.
            const QString apps = dir + QStringLiteral("/applications/");
            for (const char* section : {"[Default Applications]", "[Added Associations]"})
                if (ListNamesProgram(apps + QStringLiteral("mimeapps.list"), QString::fromLatin1(section), type))
                    return true;
            if (ListNamesProgram(apps + QStringLiteral("mimeinfo.cache"), QStringLiteral("[MIME Cache]"), type))
                return true;
        }
    }
    return false;
}

// The toolkit's dialogs.
class TToolkitUiHook final : public TUiHook {
public:
    bool PrintDialog(TPrinter& printer) override {
        // The dialog edits the printer's own device, which shows the
        // printer's settings; the caller takes the choice back from it.
        QPrintDialog dialog(&printer.Private().Device(), DialogOwner());
        // The whole document is printed: no page range, selection or current
        // page. Printing to a PDF file is offered also with no system printer.
        dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintCollateCopies |
                          QAbstractPrintDialog::PrintShowPageSize);
        // Acceptance only leaves the choice in the device; TPrintDialog::Execute then has the
        // printer take it over.
        return dialog.exec() == QDialog::Accepted;
    }
    // The verb plays no part here: whatever it says, the path is opened.
    bool ShellOpen(const std::string& path, const std::string&) override {
        const QString p = QStr(path);
        // Text with "://" is treated as an address and goes straight to the desktop, since the
        // file checks below would reject it.
        if (p.contains(QStringLiteral("://"))) return QDesktopServices::openUrl(QUrl(p));
        // Like the shell, tell the user when nothing can open the file.
        if (!QFileInfo::exists(p)) {
            ShowMessage("No existe el archivo " + path);
            return false;
        }
        // The desktop is asked only if its lists name a program. If they do not, or if the opening
        // fails, the fallback viewer gets its turn.
        if (HasDesktopHandler(path) && QDesktopServices::openUrl(QUrl::fromLocalFile(p))) return true;
        // Without the desktop's word (a bare window manager, say), a known
        // viewer that is installed opens it.
        const std::string viewer = FallbackViewer(path, qEnvironmentVariable("PATH").toStdString());
        // The path is passed as one argument without a shell, so spaces in it need no quoting. The
        // viewer runs on its own and is not waited for.
        if (!viewer.empty() && QProcess::startDetached(QStr(viewer), {p})) return true;
        ShowMessage("No se puede abrir el archivo " + path + ": no hay ningún programa asociado.");
        return false;
    }
    TModalResult ShowModal(TForm& form) override { return RunModalLoop(form); }
    void Beep() override { QApplication::beep(); }
    void Popup(TPopupMenu& menu, int x, int y) override {
        // The position is in screen coordinates, and exec returns only when the menu has closed. A
        // menu without a toolkit menu behind it shows nothing.
        if (QMenu* m = menu.Private().popup.get()) m->exec(QPoint(x, y));
    }
};

class TToolkitUserHook final : public TUserHook {
public:
    void ShowMessage(const std::string& text) override {
        QMessageBox box(QMessageBox::NoIcon, DialogTitle(), QStr(text), QMessageBox::Ok, DialogOwner());
        FitTitle(box);
        box.exec();
    }

    TModalResult Ask(const std::string& text, TMsgDlgType type, const std::vector<TModalResult>& buttons) override {
        // These starting values serve the types that the switch does not list.
        QMessageBox::Icon icon = QMessageBox::Information;
        QString caption = QStringLiteral("Información");
        switch (type) {
        case TMsgDlgType::mtWarning: icon = QMessageBox::Warning; caption = QStringLiteral("Advertencia"); break;
        case TMsgDlgType::mtError: icon = QMessageBox::Critical; caption = QStringLiteral("Error"); break;
        case TMsgDlgType::mtConfirmation: icon = QMessageBox::Question; caption = QStringLiteral("Confirmar"); break;
        case TMsgDlgType::mtCustom: icon = QMessageBox::NoIcon; caption = DialogTitle(); break;
        default: break;
        }
        return RunQuestion(icon, caption, text, buttons);
    }

    TModalResult AskTitled(const std::string& title, const std::string& text,
                           const std::vector<TModalResult>& buttons) override {
        return RunQuestion(QMessageBox::NoIcon, QStr(title), text, buttons);
    }

    // Common end of Ask and AskTitled: builds the box, runs it and turns the clicked button back
    // into a result.
    static TModalResult RunQuestion(QMessageBox::Icon icon, const QString& caption, const std::string& text,
                                    const std::vector<TModalResult>& buttons) {
        QMessageBox box(icon, caption, QStr(text), QMessageBox::NoButton, DialogOwner());
        // Pairs each button with its result in the order asked for. The order matters, as the
        // first one becomes the default button; the box owns the buttons.
        std::vector<std::pair<QAbstractButton*, TModalResult>> map;
        auto add = [&](TModalResult r, const char* label, QMessageBox::ButtonRole role) {
            map.emplace_back(box.addButton(QString::fromUtf8(label), role), r);
        };
        for (TModalResult r : buttons) {
            switch (r) {
            case TModalResult::mrYes: add(r, "&Sí", QMessageBox::YesRole); break;
            case TModalResult::mrNo: add(r, "&No", QMessageBox::NoRole); break;
            case TModalResult::mrOk: add(r, "Aceptar", QMessageBox::AcceptRole); break;
            case TModalResult::mrCancel: add(r, "Cancelar", QMessageBox::RejectRole); break;
            // Results without a label here get no button. If that leaves none at all, the single
            // "Aceptar" below keeps the box answerable.
            default: break;
            }
        }
        if (map.empty()) add(TModalResult::mrOk, "Aceptar", QMessageBox::AcceptRole);
        box.setDefaultButton(static_cast<QPushButton*>(map.front().first));
        // Esc and the close box answer Cancel, else No, else the only button.
        QAbstractButton* escape = nullptr;
        // The outer loop sets the priority: Yes, No, Cancel gives Cancel, and Yes, No gives No,
        // wherever they stand in the list.
        for (TModalResult want : {TModalResult::mrCancel, TModalResult::mrNo}) {
            for (auto& [b, r] : map) {
                if (!escape && r == want) escape = b;
            }
        }
        if (!escape && map.size() == 1) escape = map.front().first;
        box.setEscapeButton(escape);
        FitTitle(box);
        box.exec();
        for (auto& [b, r] : map) {
            if (box.clickedButton() == b) return r;
        }
        // Reached when the box closed without one of the listed buttons being clicked; that counts
        // as Cancel.
        return TModalResult::mrCancel;
    }

    std::optional<std::string> ChooseFile(const TFileDialogRequest& request) override {
        QFileDialog dialog(DialogOwner(), QStr(request.title));
        dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        // The programs ask about overwriting themselves, in their own words.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        QStringList filters;
        for (const std::string& f : FileFilterToNameFilters(request.filter)) filters << QStr(f);
        if (!filters.isEmpty()) dialog.setNameFilters(filters);
        // An empty start folder means the current directory, stated outright so that the dialog
        // does not pick a folder itself.
        dialog.setDirectory(QStr(request.initialDir.empty() ? GetCurrentDir() : request.initialDir));
        if (!request.fileName.empty()) dialog.selectFile(QStr(request.fileName));
        if (!request.defaultExt.empty()) dialog.setDefaultSuffix(QStr(request.defaultExt));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        const std::string chosen = StdStr(dialog.selectedFiles().front());
        // An existing file to be opened keeps its exact name, so "LEEME" does not turn into
        // "LEEME.txt".
        if (!request.save && FileExists(chosen)) return chosen;
        return ApplyDefaultExt(chosen, request.defaultExt);
    }

    [[noreturn]] void Halt(int exitCode) override {
        // At once: no event handlers run any more, no window is torn down.
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
};

}  // namespace

// Width in pixels in the application's font made bold. It is an estimate, since the window manager
// draws the title with a font of its own.
int TitleTextWidth(const QString& title) {
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title);
}

TUiHook& UiHook() { return gUiHook ? *gUiHook : QuietUiHook(); }

// Returns the hook that was in force so that the caller can put it back; null brings the quiet
// hook back.
TUiHook* SetUiHook(TUiHook* hook) {
    TUiHook* previous = gUiHook;
    gUiHook = hook;
    return previous;
}

TUiHook& ToolkitUiHook() {
    static TToolkitUiHook uiHook;
    return uiHook;
}

void InstallInteractiveHooks() {
    // Static because the pointer stays installed after this function returns.
    static TToolkitUserHook userHook;
    // A hook set earlier (by a test, say) wins; only the quiet defaults give way.
    if (TUserHook* previous = SetUserHook(&userHook)) SetUserHook(previous);
    // The toolkit's hook goes in first and an earlier one, if any, is put straight back. A second
    // call finds this same hook and changes nothing.
    if (TUiHook* previous = SetUiHook(&ToolkitUiHook())) SetUiHook(previous);
}

bool ShellOpen(const std::string& path, const std::string& verb) { return UiHook().ShellOpen(path, verb); }

// Returns the full path of the first installed candidate, or an empty string. The order of the
// names decides, not the order of the folders; suffixes other than chm, htm and html have no
// candidates.
std::string FallbackViewer(const std::string& path, const std::string& searchPath) {
    static const char* const kHelpViewers[] = {"xchm", "kchmviewer"};
    static const char* const kBrowsers[] = {"x-www-browser", "firefox-esr", "firefox", "chromium", "epiphany-browser",
                                            "konqueror"};
    // Lower case lets "Ayuda.CHM" match as "chm".
    const QString suffix = QFileInfo(QStr(path)).suffix().toLower();
    std::vector<const char*> candidates;
    if (suffix == u"chm")
        candidates.assign(std::begin(kHelpViewers), std::end(kHelpViewers));
    else if (suffix == u"htm" || suffix == u"html")
        candidates.assign(std::begin(kBrowsers), std::end(kBrowsers));
    const QStringList folders = QStr(searchPath).split(u':', Qt::SkipEmptyParts);
    if (folders.isEmpty()) return {};  // the toolkit would search the process's PATH instead
    for (const char* name : candidates) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name), folders);
        if (!found.isEmpty()) return StdStr(found);
    }
    return {};
}

void Beep() { UiHook().Beep(); }

std::vector<std::string> FileFilterToNameFilters(std::string_view filter) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Equality is allowed so that a bar at the very end still yields its empty last part. An empty
    // filter yields one empty part, which is dropped below.
    while (start <= filter.size()) {
        const size_t bar = filter.find('|', start);
        const size_t end = bar == std::string_view::npos ? filter.size() : bar;
        parts.push_back(Trim(filter.substr(start, end - start)));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    std::vector<std::string> out;
    for (size_t i = 0; i < parts.size(); i += 2) {
        std::string desc = parts[i];
        // With an odd number of parts the last description has no patterns, so it serves as its
        // own pattern.
        std::string patterns = i + 1 < parts.size() ? parts[i + 1] : std::string();
        if (patterns.empty()) patterns = desc;  // "*.rtf" alone
        if (patterns.empty()) continue;
        // Compared before the semicolons are replaced; afterwards "*.rtf;*.doc" would no longer
        // equal its description and would be listed twice.
        const bool selfDescribed = patterns == desc;
        for (char& c : patterns) {
            if (c == ';') c = ' ';
        }
        // "Archivos texto (*.txt)": the description's own pattern list goes.
        if (!desc.empty() && desc.back() == ')') {
            // Only the last bracket is cut, so "Datos (viejos) (*.dat)" keeps "Datos (viejos)". If
            // nothing is left, the patterns stand alone.
            const size_t open = desc.rfind('(');
            if (open != std::string::npos) desc = Trim(desc.substr(0, open));
        }
        out.push_back(desc.empty() || selfDescribed ? patterns : desc + " (" + patterns + ")");
    }
    return out;
}

// Adds the extension only to a name without a dot: "informe" with ".rtf" or "rtf" becomes
// "informe.rtf", while "informe.v2" stays as it is.
std::string ApplyDefaultExt(const std::string& path, const std::string& defaultExt) {
    std::string ext = defaultExt;
    if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
    if (ext.empty() || path.empty()) return path;
    // Only the part after the last slash is examined, so a dot in a folder, as in
    // "/datos/v1.2/informe", does not count. A path ending in a slash has no name and is returned
    // unchanged.
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name.find('.') != std::string::npos) return path;
    return path + "." + ext;
}

// FileName goes in as the suggestion and comes out as the choice; when the dialog is cancelled it
// keeps its old value.
bool TOpenDialog::Execute() {
    TFileDialogRequest request;
    request.save = IsSave();
    request.title = Title;
    request.filter = Filter;
    request.defaultExt = DefaultExt;
    request.initialDir = InitialDir;
    request.fileName = FileName;
    std::optional<std::string> chosen = ChooseFile(request);
    if (!chosen || chosen->empty()) return false;
    // An existing file is taken as chosen; a typed name without extension gets the default one.
    FileName = !IsSave() && FileExists(*chosen) ? *chosen : ApplyDefaultExt(*chosen, DefaultExt);
    return true;
}

bool TPrintDialog::Execute() {
    // Without a printer of its own, the dialog works on the one that Printer() returns.
    TPrinter& printer = printer_ != nullptr ? *printer_ : Printer();
    if (!UiHook().PrintDialog(printer)) return false;
    // Called only after acceptance, since the dialog has edited the printer's device and the
    // printer must take the settings back from it.
    printer.TakeDialogChoice();
    return true;
}

}  // namespace platform
