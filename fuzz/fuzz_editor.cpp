// A focused editor on an offscreen form (paragraphs of 8-bit and Unicode
// text, a tab, a resizable picture) driven by a script drawn from the input:
// toolkit key events (any key, modifiers and text), mouse presses, moves,
// releases and drags (on the picture's handles too), Escape during a drag,
// text and paragraph styles and conversions with any numbers (the handlers
// answer from the input), read-only toggles, the text messages EMSetSel,
// EMGetTextRange, WMGetText and WMSetText with any values, undo and redo.
// After each step the text length the messages report equals the text they
// give; at the end everything undone gives the document as it was after the
// last WMSetText (or as built).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "EditDocs.h"
#include "FuzzInput.h"
#include "platform/ui/Forms.h"
#include "platform/ui/UiTesting.h"
#include "richtext/edit/DVEdit.h"
#include "richtext/edit/DVResize.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVUni.h"

using namespace richtext;
using namespace platform;

namespace {

// Runs an editor through a bounded script and checks its text messages and its undo list. One
// FuzzInput feeds the document builder, the script and the event handlers in turn, so adding or
// moving a draw changes the meaning of all bytes after it. Each step decodes an operation, sends
// it, pumps the message queue and compares the text lengths. A dump taken before the script, and
// again after each successful WMSetText, is what undoing everything has to restore.
constexpr int kMaxScript = 64;
constexpr int kWidth = 320;
constexpr int kHeight = 200;

// Aborting makes the fuzzer keep the input. Step -1 marks the check made after the script has
// ended.
[[noreturn]] void Fail(const char* what, int step, const std::string& detail = std::string()) {
    fprintf(stderr, "%s at script step %d\n%s\n", what, step, detail.c_str());
    abort();
}

// Handles queued events, so that checks and dumps see the state after an operation has settled.
void Pump() { Application().ProcessMessages(); }

// Toolkit keys the key map knows, and some it does not.
constexpr int kKeys[] = {
    kToolkitKeyEscape, kToolkitKeyTab,      kToolkitKeyBackspace, kToolkitKeyReturn, kToolkitKeyInsert,
    kToolkitKeyDelete, kToolkitKeyHome,     kToolkitKeyEnd,       kToolkitKeyLeft,   0x01000013 /* up */,
    kToolkitKeyRight,  0x01000015 /* down */, kToolkitKeyPageUp,  kToolkitKeyPageDown, kToolkitKeyControl,
    kToolkitKeyF1 + 4, kToolkitKeyDeadAcute, 'A',                 'C',               'V',
    'X',               'Y',                 'Z',                  '1',               ' ',
    0x01000005 /* enter */, 0x01000002 /* backtab */, 0,
};

// The text need not fit the key: a quarter of the draws give none, a quarter give up to five
// arbitrary bytes, and the rest give what a keyboard would plausibly send.
std::string KeyText(FuzzInput& in, int key, TShiftState shift) {
    switch (in.Below(4)) {
        case 0: return std::string();
        case 1: return in.Bytes(static_cast<size_t>(in.Below(6)));  // any bytes
        default: break;
    }
    if (key == kToolkitKeyBackspace) return "\b";
    if (key == kToolkitKeyReturn || key == 0x01000005) return "\r";
    if (key == kToolkitKeyTab) return "\t";
    if (key == kToolkitKeyEscape) return "\x1b";
    if (key >= 'A' && key <= 'Z') {
        // Ctrl with a letter gives its control character, so C becomes 67 - 65 + 1 = 3. This test
        // comes first, so Ctrl wins over Shift.
        if (shift & ssCtrl) return std::string(1, static_cast<char>(key - 'A' + 1));
        return std::string(1, static_cast<char>((shift & ssShift) ? key : key + 32));
    }
    if (key == ' ' || (key >= '0' && key <= '9')) return std::string(1, static_cast<char>(key));
    return std::string();
}

// Takes one byte whatever the result; a value of 5 gives Shift and Alt.
TShiftState Modifiers(FuzzInput& in) {
    const uint8_t b = in.Byte();
    TShiftState s = 0;
    if (b & 1) s |= ssShift;
    if (b & 2) s |= ssCtrl;
    if (b & 4) s |= ssAlt;
    return s;
}

// A style number: mostly one of the sheet's, sometimes any.
int32_t StyleNumber(FuzzInput& in) {
    // Gives -1 to 4: the sheet has at least four text and three paragraph styles, so most draws
    // hit a real style while -1 lies just below the first.
    if (in.Chance(75)) return in.Below(6) - 1;
    return in.Int();
}

int32_t Position(FuzzInput& in) {
    // Gives -2 to 117, so positions before the start and past the end of a short text come up
    // often.
    if (in.Chance(80)) return in.Below(120) - 2;
    return in.Int();
}

// The member order matters: the editor is declared last of the three objects and so is destroyed
// before the form and style it points to. The handlers capture this, so an Editor has to stay at
// one address.
struct Editor {
    TDVStyle style;
    TForm form;
    std::unique_ptr<TDocViewEdit> ed;
    // Borrowed, and read by the handlers whenever the editor calls them, so the input has to
    // outlive the Editor.
    FuzzInput* in = nullptr;

    explicit Editor(FuzzInput& input) : in(&input) {
        while (style.TextStyles().Count() < 4) style.TextStyles().Add();
        for (int i = 0; i < 4; ++i) {
            TFontInfo& f = style.TextStyles().Items(i);
            f.FontName = "Arial";
            // Sizes alternate 10, 12, 10, 12, so neighbouring styles differ in line height as well
            // as in look.
            f.Size = 10 + 2 * (i % 2);
        }
        style.TextStyles().Items(1).Style = fsBold;
        style.TextStyles().Items(3).Unicode = true;
        while (style.ParaStyles().Count() < 3) style.ParaStyles().Add();
        style.ParaStyles().Items(1).FirstIndent = 20;
        style.ParaStyles().Items(2).Alignment = TDVAlignment::dvaRight;
        form.SetBounds(0, 0, kWidth, kHeight);
        ed = std::make_unique<TDocViewEdit>(&form);
        ed->SetAlign(TAlign::alClient);
        ed->SetStyle(&style);
        ed->SetFlags(ed->Flags() | 0x0800);
        // The closing check undoes back to the reference, so a limit that dropped old entries
        // would make it fail.
        ed->SetUndoLimit(-1);
        ed->OnStyleConversion = [this](TCustomDocViewEdit*, int32_t, int32_t, bool, int32_t& n) {
            // In the remaining draws n keeps the value the editor passed in, which covers a
            // handler that leaves the style alone.
            if (in->Chance(70)) n = StyleNumber(*in);
        };
        ed->OnParaStyleConversion = [this](TCustomDocViewEdit*, int32_t, int32_t, bool, int32_t& n) {
            if (in->Chance(70)) n = StyleNumber(*in);
        };
        ed->OnChanging = [this](TCustomDocViewEdit*, bool& canEdit) {
            // The test of left comes first so that no draw is made once the input is used up; from
            // then on edits are no longer refused here.
            if (in->left > 0 && in->Chance(3)) canEdit = false;
        };
    }
    // Hides the form while the editor and style still exist, since members are destroyed after
    // this body.
    ~Editor() { form.Hide(); }
    TDVEditDVData& D() { return ed->EditData(); }

    // The style number has to exist in the sheet, and the bytes have to suit it: a Unicode style
    // expects the two-byte form made by CopyWideStringToBytes.
    void AddText(const std::string& text, int styleNo, int paraNo, bool newPara) {
        auto item = std::make_unique<TDVTextItemInfo>(&D());
        item->StyleNo = styleNo;
        item->ParaNo = paraNo;
        // A plain assignment, so it has to come before the Unicode bit is added on the next line,
        // or it would wipe that bit.
        if (!newPara) item->ItemOptions = dvioSameAsPrev;
        if (style.TextStyles().Items(styleNo).Unicode) item->ItemOptions |= dvioUnicodeText;
        D().InsertItemAt(D().ItemListCount(), text, std::move(item));
    }
    void Build(FuzzInput& input) {
        const int paras = 1 + input.Below(4);
        for (int p = 0; p < paras; ++p) {
            const int paraNo = input.Below(3);
            // The literal is split because "a" is a hexadecimal digit and would otherwise be taken
            // into the \xF1 escape.
            AddText("El ni\xF1o come pi\xF1" "a", 0, paraNo, true);
            if (input.Chance(50)) AddText(" en el jard\xEDn", 1, paraNo, false);
            if (input.Chance(30)) AddText(CopyWideStringToBytes(u"\u4E2D\u6587"), 3, paraNo, false);
            if (input.Chance(40)) {
                // Gives pictures of 4 to 83 by 4 to 63 pixels, small enough to fit the form with
                // their handles.
                const int w = 4 + input.Below(80), h = 4 + input.Below(60);
                auto pic = std::make_unique<TDVGraphicItemInfo>(&D(), std::make_unique<TBitmap>(w, h), 0);
                pic->StyleNo = dvsPicture;
                pic->ParaNo = paraNo;
                pic->ItemOptions = dvioSameAsPrev;
                pic->Spacing = input.Below(6);
                D().InsertItemAt(D().ItemListCount(), "picture", std::move(pic));
                // Puts text after the picture, so the caret and selections can pass it on both
                // sides.
                AddText("fin", 0, paraNo, false);
            }
        }
    }

    // A point: on a handle of the resizer when there is one (and the input
    // says so), else anywhere around the client area.
    TPoint Point(FuzzInput& input) {
        TDVItemResizer* r = D().ItemResizer.get();
        if (r != nullptr && input.Chance(60)) {
            const TDVDrawLineInfo* di = r->DrawItem();
            if (di != nullptr) {
                const int h = input.Below(8);
                // Widened to 64 bits so that adding positions, sizes and scroll offsets cannot
                // overflow before the clamp.
                const int64_t w = di->Width, ht = di->Height;
                // The two tables are read as pairs: 0 to 3 are the corners clockwise from the top
                // left, 4 to 7 the middles of the top, right, bottom and left edges. For an 80 by
                // 60 picture, h = 5 gives (80, 30).
                const int64_t kx[8] = {0, w, w, 0, w / 2, w, w / 2, 0};
                const int64_t ky[8] = {0, 0, ht, ht, 0, ht / 2, ht, ht / 2};
                // Subtracting the scroll offset turns document coordinates into client ones; the
                // last terms shift the point by -4 to 4 pixels, so presses also land on and just
                // beyond a handle's edge.
                const int64_t x = int64_t{di->Left} + kx[h] - D().GetHorzScrollOffset() + input.Below(9) - 4;
                const int64_t y = int64_t{di->Top} + ky[h] - D().GetVertScrollOffset() + input.Below(9) - 4;
                return TPoint(static_cast<int>(std::clamp<int64_t>(x, -50, 5000)),
                              static_cast<int>(std::clamp<int64_t>(y, -50, 5000)));
            }
        }
        // Reaches 20 pixels beyond the client area on each side: x from -20 to 339, y from -20 to
        // 219.
        return TPoint(input.Below(kWidth + 40) - 20, input.Below(kHeight + 40) - 20);
    }
};

void CheckLength(Editor& e, int step) {
    TCustomDocView& v = *e.ed;
    const int64_t len = v.WMGetTextLength();
    // Has to come before the buffer is made, since a negative or huge length would turn into an
    // enormous allocation.
    if (len < 0 || len > 100000000) Fail("WMGetTextLength out of range", step, std::to_string(len));
    // One unit is for the terminating zero and one is spare, so a text longer than reported is not
    // cut down to the expected length. With len 5 the buffer holds 7 units, and an answer of 6 is
    // seen as wrong. The 0xFFFF filling proves that a zero found later was really written.
    std::vector<char16_t> buf(static_cast<size_t>(len) + 2, u'\xFFFF');
    const int64_t got = v.WMGetText(buf.data(), static_cast<int32_t>(buf.size()));
    if (got != len)
        Fail("WMGetTextLength differs from WMGetText's length", step,
             std::to_string(len) + " != " + std::to_string(got));
    if (buf[static_cast<size_t>(got)] != 0) Fail("WMGetText wrote no terminating zero", step);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Declared before the Editor, whose handlers keep a pointer to it, so it is destroyed after
    // it.
    FuzzInput in{data, size};
    Editor e(in);
    e.Build(in);
    e.ed->Format();
    e.form.Show();
    e.ed->SetFocus();
    Pump();
    e.D().SetCaretAt(0, 1);
    std::string reference = edittest::Dump(e.D());
    bool mouseDown = false;
    const bool trace = getenv("FUZZ_EDITOR_TRACE") != nullptr;
    for (int step = 0; step < kMaxScript && in.left > 0; ++step) {
        TDocViewEdit& ed = *e.ed;
        // Three of the sixteen values are keys, so typing comes up three times as often as other
        // single operations.
        const int op = in.Byte() % 16;
        if (trace) fprintf(stderr, "step %d op %d undo %d\n%s", step, op, e.D().UndoList().Count(), edittest::Dump(e.D()).c_str());
        switch (op) {
            case 0:
            case 1:
            case 2: {  // a key
                int key = kKeys[in.Below(static_cast<int>(sizeof(kKeys) / sizeof(kKeys[0])))];
                // The closing 0 of the key table stands for a drawn letter from A to Z.
                if (key == 0) key = 'A' + in.Below(26);
                // Kept in a variable because the text and the key event have to be given the same
                // modifiers.
                const TShiftState shift = Modifiers(in);
                SendToolkitKey(ed, key, KeyText(in, key, shift), shift);
                break;
            }
            case 3: {  // a click or a press
                const TPoint p = e.Point(in);
                SendToolkitMouse(ed, TToolkitMouse::Press, TMouseButton::mbLeft, p.X, p.Y, Modifiers(in));
                // Half of the presses stay down into later steps, which lets other operations run
                // with the button held. This flag tells those steps, and the end of the script,
                // that a release is still owed.
                mouseDown = true;
                if (in.Chance(50)) {
                    SendToolkitMouse(ed, TToolkitMouse::Release, TMouseButton::mbLeft, p.X, p.Y);
                    mouseDown = false;
                }
                break;
            }
            case 4: {  // a drag
                const TPoint p = e.Point(in);
                SendToolkitMouse(ed, TToolkitMouse::Press, TMouseButton::mbLeft, p.X, p.Y);
                const int moves = 1 + in.Below(3);
                TPoint q = p;
                for (int i = 0; i < moves; ++i) {
                    // Each move is measured from the press point, not from the previous move, so a
                    // drag stays within 150 pixels of its start on either axis.
                    q = TPoint(p.X + in.Below(301) - 150, p.Y + in.Below(301) - 150);
                    SendToolkitMouse(ed, TToolkitMouse::Move, TMouseButton::mbLeft, q.X, q.Y, ssLeft | Modifiers(in));
                }
                // The release below is sent even after Escape, as a user would still let go of the
                // button after cancelling.
                if (in.Chance(20)) SendToolkitKey(ed, kToolkitKeyEscape, "\x1b", 0);
                SendToolkitMouse(ed, TToolkitMouse::Release, TMouseButton::mbLeft, q.X, q.Y);
                mouseDown = false;
                break;
            }
            case 5: {  // a move, a release
                const TPoint p = e.Point(in);
                SendToolkitMouse(ed, TToolkitMouse::Move, TMouseButton::mbLeft, p.X, p.Y,
                                 mouseDown ? TShiftState(ssLeft) : TShiftState(0));
                if (mouseDown && in.Chance(50)) {
                    SendToolkitMouse(ed, TToolkitMouse::Release, TMouseButton::mbLeft, p.X, p.Y);
                    mouseDown = false;
                }
                break;
            }
            case 6: ed.ApplyTextStyle(StyleNumber(in)); break;
            case 7: ed.ApplyParaStyle(StyleNumber(in)); break;
            case 8:
                // The number is passed on to the conversion handlers, which choose the resulting
                // style themselves.
                if (in.Chance(50)) ed.ApplyStyleConversion(in.Int());
                else ed.ApplyParaStyleConversion(in.Int());
                break;
            case 9: ed.SetReadOnly(!ed.ReadOnly()); break;
            case 10: ed.EMSetSel(Position(in), Position(in)); break;
            case 11: {
                const int32_t a = Position(in), b = Position(in);
                const int32_t n = in.Below(40);
                std::vector<char16_t> buf(static_cast<size_t>(n) + 1, u'\xFFFF');
                // A size of zero goes with a null buffer and has to answer 0. Otherwise at most n
                // - 1 units fit beside the terminating zero: for n = 8, got is at most 7 and
                // buf[got] has to be 0.
                const int64_t got = ed.EMGetTextRange(a, b, n > 0 ? buf.data() : nullptr, n);
                if (got < 0 || (n > 0 && got > n - 1) || (n == 0 && got != 0))
                    Fail("EMGetTextRange answered more than its buffer", step, std::to_string(got));
                if (n > 0 && buf[static_cast<size_t>(got)] != 0) Fail("EMGetTextRange wrote no zero", step);
                break;
            }
            case 12: {
                // An even count of up to 46 bytes, joined in pairs with the low byte first, so 2D
                // 4E becomes U+4E2D. The loop ignores an odd last byte, and the units may include
                // zeros and lone surrogates.
                const std::string bytes = in.Bytes(static_cast<size_t>(in.Below(24)) * 2);
                std::u16string text;
                for (size_t i = 0; i + 1 < bytes.size(); i += 2)
                    text += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                                  static_cast<uint8_t>(bytes[i + 1]) << 8);
                // Ends a held press first, so that no drag is still under way when the text is
                // replaced.
                if (mouseDown) {
                    SendToolkitMouse(ed, TToolkitMouse::Release, TMouseButton::mbLeft, 0, 0);
                    mouseDown = false;
                }
                // A nonzero answer means the text was replaced, which sets a new baseline for
                // undo. On zero the earlier reference still holds.
                if (ed.WMSetText(text) != 0) {
                    Pump();
                    reference = edittest::Dump(e.D());
                }
                break;
            }
            case 13: ed.Undo(); break;
            case 14: ed.Redo(); break;
            case 15: ed.SelectRange(in.Below(8), in.Below(12), in.Below(8), in.Below(12)); break;
        }
        Pump();
        CheckLength(e, step);
    }
    if (mouseDown) SendToolkitMouse(*e.ed, TToolkitMouse::Release, TMouseButton::mbLeft, 0, 0);
    Pump();
    // Everything undone.
    e.ed->SetReadOnly(false);
    // A refusal from this handler could stop an undo, and input may remain after 64 steps, so the
    // handler is removed and read-only mode is switched off first.
    e.ed->OnChanging = nullptr;
    // The guard of 4 * 64 = 256 allows several undo entries per step and still ends the loop if
    // CanUndo never turns false; the comparison then decides.
    for (int guard = 0; e.ed->CanUndo() && guard < 4 * kMaxScript; ++guard) e.ed->Undo();
    const std::string after = edittest::Dump(e.D());
    if (after != reference) Fail("undoing everything did not give the document back", -1, reference + "\n---\n" + after);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Set before the toolkit starts, which reads it at startup; the last argument replaces a value
    // already in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application().RequireToolkit();
    RunOnceToWarmUp(512);
    return 0;
}
