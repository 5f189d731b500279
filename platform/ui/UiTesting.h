// Input and dialogs as the toolkit delivers and shows them, for tests that
// must go through the same roads as a person at the keyboard: key events
// with the key number and text the window system gives, text committed by an
// input method, and a look at the modal dialog on screen.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Printers.h"

namespace platform {

// Sends a key press and release to the control's widget, or to its child
// that has the focus or is checked (a radio group's option). toolkitKey is
// the toolkit's key number (a Latin-1 key is its code point, upper case for
// letters); text is what the key types, UTF-8.
void SendToolkitKey(TWinControl& control, int toolkitKey, const std::string& text, TShiftState shift = 0);

// The press or the release of a key alone (Ctrl held down while the mouse
// works, say), to the same widget SendToolkitKey would send it to.
void SendToolkitKeyPress(TWinControl& control, int toolkitKey, const std::string& text, TShiftState shift = 0);
void SendToolkitKeyRelease(TWinControl& control, int toolkitKey, const std::string& text, TShiftState shift = 0);

// The toolkit's key numbers of the keys that have no character.
constexpr int kToolkitKeyUp = 0x01000013;
constexpr int kToolkitKeyDown = 0x01000015;
constexpr int kToolkitKeySpace = 0x20;
constexpr int kToolkitKeyReturn = 0x01000004;
constexpr int kToolkitKeyEscape = 0x01000000;
constexpr int kToolkitKeyTab = 0x01000001;
constexpr int kToolkitKeyBackspace = 0x01000003;
constexpr int kToolkitKeyInsert = 0x01000006;
constexpr int kToolkitKeyDelete = 0x01000007;
constexpr int kToolkitKeyHome = 0x01000010;
constexpr int kToolkitKeyEnd = 0x01000011;
constexpr int kToolkitKeyLeft = 0x01000012;
constexpr int kToolkitKeyRight = 0x01000014;
constexpr int kToolkitKeyPageUp = 0x01000016;
constexpr int kToolkitKeyPageDown = 0x01000017;
constexpr int kToolkitKeyControl = 0x01000021;
constexpr int kToolkitKeyF1 = 0x01000030;  // F2 .. F12 follow
// A dead key (acute accent): no character until the next key.
constexpr int kToolkitKeyDeadAcute = 0x01001251;

// Mouse events as the toolkit delivers them to the control's widget, at
// client position (x, y). A press adds the button to the simulated input
// state (below) and a release takes it away, as the desktop's state would.
enum class TToolkitMouse { Press, Release, Move, DblClick };
void SendToolkitMouse(TControl& control, TToolkitMouse kind, TMouseButton button, int x, int y, TShiftState shift = 0);
// A wheel turn of delta (120 a notch, positive away from the user) at (x, y).
void SendToolkitWheel(TControl& control, int delta, int x, int y, TShiftState shift = 0);
// The pointer leaves the control's client area.
void SendToolkitLeave(TControl& control);
// A context-menu request: by the mouse at client position (x, y), or by the keyboard.
void SendToolkitContextMenu(TControl& control, bool byKeyboard, int x = 0, int y = 0);
// The data a simulated drag carries from its entering to its drop: MIME
// entries as another program offers them, or the data of a drag begun in
// this process (what ExecDrag hands the toolkit for the request), so that a
// drag a control started can be dropped back on it.
class TToolkitDragData {
public:
    explicit TToolkitDragData(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries);
    explicit TToolkitDragData(const TDragRequest& request);
    ~TToolkitDragData();
    TToolkitDragData(const TToolkitDragData&) = delete;
    TToolkitDragData& operator=(const TToolkitDragData&) = delete;

    // The bytes a program the data is dropped on reads under a MIME type;
    // nullopt when it is not offered.
    std::optional<std::vector<uint8_t>> Read(const std::string& mime) const;
    // One step of the drag loop with the button held, as ExecDrag's loop
    // makes it for a drag begun here.
    void Step() const;

    struct Impl;
    Impl& Private() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// A drag event as the toolkit delivers it to the widget that takes the
// control's drops, at client position (x, y), with the buttons and keys of
// shift and the DROPEFFECT_* bits the source allows. Answers the effect the
// control accepted (DROPEFFECT_NONE when it refused, for a leave, or when
// the control does not take drops: then no event is sent).
enum class TToolkitDrag { Enter, Move, Leave, Drop };
int SendToolkitDrag(TWinControl& control, TToolkitDrag kind, const TToolkitDragData& data, int x = 0, int y = 0,
                    TShiftState shift = ssLeft,
                    int allowedEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);

// Keys and buttons that InputState() reports as held besides the desktop's
// own (which synthetic events do not change).
void SetSimulatedInputState(TShiftState state);
TShiftState SimulatedInput();

// Recording of what a control marks for painting: from RecordInvalidations
// on, every rectangle it invalidates (client coordinates; its whole client
// area for Invalidate) is kept; TakeInvalidations answers those kept since
// the last call and forgets them.
void RecordInvalidations(TControl& control, bool on);
std::vector<TRect> TakeInvalidations(TControl& control);

// The cursor the control's widget shows now.
TCursorShape ShownCursorShape(const TControl& control);
// The text of the hint bubble shown now; empty when none is shown.
std::string ShownHintText();

// Sends text committed by an input method (a dead key and a letter, say).
void CommitInputMethodText(TWinControl& control, const std::string& text);
// Sends what an input method hands the focused widget while composing: the
// text being composed (preedit, underlined with the cursor at its end), the
// text committed, and the part of the surrounding text the commit replaces
// (start relative to the cursor, UTF-16 units). UTF-8 texts.
void SendInputMethodEvent(TWinControl& control, const std::string& preedit, const std::string& commit,
                          int replacementStart = 0, int replacementLength = 0);

// The input method's language becomes localeName ("ru_RU"): the control
// hears of it as it would from the toolkit, when it has the focus and takes
// input methods.
void SendInputLanguageChange(TWinControl& control, const std::string& localeName);

// What the widget answers an input method that asks about its text.
struct TInputMethodAnswer {
    bool Enabled = false;
    TRect CursorRect;             // client coordinates (the viewport of a scrolling control)
    std::string FontName;
    int FontPixelSize = 0;        // -1 when the font is set in points
    double FontPointSize = 0;     // -1 when the font is set in pixels
    bool Bold = false;
    bool Italic = false;
    std::string SurroundingText;  // UTF-8
    int CursorPosition = 0;       // UTF-16 units, as the toolkit counts
    int AnchorPosition = 0;
    bool MultiLine = false;
};
TInputMethodAnswer QueryInputMethod(TWinControl& control);

// The modal dialog the toolkit shows now, if any.
struct TShownDialog {
    std::string title;
    std::vector<std::string> buttons;  // the texts of its push buttons, mnemonics removed
    std::vector<std::string> labels;   // the texts of its labels
    int width = 0;                     // of its window, without the desktop's frame
};
// The width of a title's text as title bars draw it.
int ShownTitleTextWidth(const std::string& title);
std::optional<TShownDialog> ActiveModalDialog();
// Closes the modal dialog shown now as its Cancel would.
void RejectActiveModalDialog();
// Closes it as its default button would ("Imprimir", "Aceptar"), with the
// checks the dialog makes then.
void AcceptActiveModalDialog();

// What a person chooses in the toolkit's print dialog.
struct TPrintDialogChoice {
    std::string outputFile;   // "Imprimir a archivo (PDF)" into this file; empty: a system printer
    std::string printerName;  // the system printer, when there is no file
    int copies = 1;
    bool collate = false;
    std::optional<TPrinterOrientation> orientation;  // from the dialog's properties
};
// Puts the choice on the printer's device as the toolkit's print dialog
// does when it is accepted; the printer's settings stay as they were until
// TPrintDialog takes the choice. For a UI hook that stands in for the dialog.
void ChooseInPrintDialog(TPrinter& printer, const TPrintDialogChoice& choice);
// The title the desktop shows for a form's window: its own title, and what
// the toolkit adds to every title when the application has a display name.
std::string ShownWindowTitle(const TWinControl& form);
// Runs fn from the toolkit's event loop after delayMs (inside a modal dialog's loop, say).
void RunFromEventLoop(int delayMs, std::function<void()> fn);

// What the toolkit's own rich text editor makes of the clipboard when it
// pastes into an empty document (as a person's Ctrl+V there would): its
// plain text and HTML, and its text in runs of one character format in
// document order, a run "\n" closing each paragraph (table cells included).
struct TToolkitTextRun {
    std::string Text;  // UTF-8
    bool Bold = false;
    bool Italic = false;
    TColor Color = clNone;  // clNone: no colour of its own
};
struct TToolkitTextPaste {
    std::string PlainText;  // UTF-8
    std::string Html;
    std::vector<TToolkitTextRun> Runs;
};
TToolkitTextPaste PasteIntoToolkitTextEdit();

}  // namespace platform
