// A document view driven by a script: each operation is one byte and its
// arguments follow it (add text, a link or a picture; clear; format; resize;
// wheel; Tab; Enter; mouse press, move and release anywhere; margins and
// text widths; vertical alignment; the vertical unit; a layout record; the
// scroll timer). After every step the view must be sound: its position
// inside its range and the focused item none or one of the items.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/rtl/ByteCursor.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/UiTesting.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DocView.h"

using namespace richtext;

namespace {

// Bounds the time of one input, as each step also repaints the view.
constexpr int kMaxSteps = 400;
constexpr int kMaxItems = 300;

// Reads the script's values from the input. A read that fails gives zero or an empty string, so an
// operation cut short at the end of the input still runs with defined arguments.
struct Script {
    platform::TByteCursor in;
    uint8_t U8() {
        uint8_t v = 0;
        if (!in.ReadU8(v)) return 0;
        return v;
    }
    int16_t I16() {
        int16_t v = 0;
        if (!in.ReadLE(v)) return 0;
        return v;
    }
    int32_t I32() {
        int32_t v = 0;
        if (!in.ReadLE(v)) return 0;
        return v;
    }
    std::string Text() {
        // The length byte is reduced to 0..39, so 42 means 2 characters, and then cut to what is
        // left.
        const size_t n = U8() % 40;
        std::string s;
        if (!in.ReadString(std::min(n, in.Left()), s)) return {};
        return s;
    }
};

// Gives the sheet a plain style and a link style, so that clicks, Tab and Enter have something to
// act on.
void MakeSheet(TDVStyle& style) {
    style.TextStyles().Items(0).FontName = "Arial";
    TFontInfo& link = style.TextStyles().Add();
    link.FontName = "Arial";
    link.Jump = true;
}

void Check(TDocView& v) {
    // The upper limit is tested only when there is a scroll range; without one, only a negative
    // position is an error.
    if (v.VPos() < 0 || (v.VScrollMax() > 0 && v.VPos() > v.VScrollMax())) std::abort();
    if (v.HPos() < 0) std::abort();
    const int focused = v.DVData().FocusedItem;
    if (focused < -1 || focused >= v.ItemCount()) std::abort();
}

}  // namespace

// Declared ahead of its definition because the initializer below calls it for the warm-up.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    platform::Application().RequireToolkit();
    // One run through every operation first, so that what the toolkit keeps
    // for the whole program (fonts, cursors, the focus chain's state) is
    // made before inputs are watched for leaks.
    std::string warm;
    // Writes a step in the order the target reads it: x, y, the operation byte, then that
    // operation's arguments. Changing the reading order there means changing it here.
    auto step = [&](uint8_t op, int16_t x, int16_t y, std::string args = {}) {
        warm.append(reinterpret_cast<const char*>(&x), 2);
        warm.append(reinterpret_cast<const char*>(&y), 2);
        warm.push_back(static_cast<char>(op));
        warm += args;
    };
    // The length is given because the arguments contain zero bytes, at which a plain literal would
    // end. Here: length 5, "Text ", style 0, and a zero that selects paragraph -1.
    step(0, 0, 0, std::string("\x05Text \x00\x00", 8));
    step(1, 0, 0, std::string("\x04link\x01", 6));
    step(2, 0, 0, std::string("\x10\x10\x01\x00", 4));
    step(4, 0, 0);
    for (int16_t x : {2, 20, 40, 200}) step(11, x, 10);
    step(10, 30, 10, std::string("\x00", 1));
    step(12, 30, 10, std::string("\x00", 1));
    step(10, 30, 10, std::string("\x01", 1));
    step(12, 30, 10, std::string("\x01", 1));
    step(7, -120, 10);
    step(8, 0, 0, std::string("\x00", 1));
    step(9, 0, 0);
    step(8, 0, 0, std::string("\x01", 1));
    step(6, 200, 150);
    step(19, 0, 0);
    step(3, 0, 0);
    for (int i = 0; i < 2; ++i)
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(warm.data()), warm.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Script s{platform::TByteCursor(data, size)};
    // Declared before the view, which is given its address, so that it is destroyed after it.
    TDVStyle style;
    MakeSheet(style);
    const int textStyles = style.TextStyles().Count();
    platform::TForm form;
    form.SetBounds(0, 0, 300, 200);
    platform::TEdit edit(&form);
    // Held by pointer so that it can be destroyed at a chosen moment below, while the form still
    // exists.
    auto view = std::make_unique<TDocView>(&form);
    view->SetBounds(0, 30, 280, 160);
    view->SetStyle(&style);
    form.Show();
    for (int step = 0; step < kMaxSteps && !s.in.AtEnd(); ++step) {
        TDocView& v = *view;
        // The remainder keeps the sign, so x and y lie in -399..399 and the mouse also acts
        // outside the view.
        const int x = s.I16() % 400;
        const int y = s.I16() % 400;
        switch (s.U8() % 20) {
            case 0: {
                const std::string text = s.Text();
                const int styleNo = s.U8() % textStyles;
                const int paraNo = s.U8() % 3 == 0 ? -1 : 0;
                // The arguments are read before this test, so a full document skips the item but
                // not its bytes, and the following steps keep their meaning.
                if (v.ItemCount() < kMaxItems) v.AddStyledText(text, styleNo, paraNo);
                break;
            }
            case 1: {
                const std::string text = s.Text();
                const int paraNo = s.U8() % 2 == 0 ? -1 : 0;
                if (v.ItemCount() < kMaxItems) v.AddStyledText(text, 1, paraNo);
                break;
            }
            case 2: {
                const int w = 1 + s.U8() % 64;
                const int h = 1 + s.U8() % 64;
                const int paraNo = s.U8() % 2 == 0 ? -1 : 0;
                const uint8_t vAlign = s.U8() % 3;
                if (v.ItemCount() < kMaxItems)
                    v.AddPicture("p", std::make_unique<platform::TBitmap>(w, h), paraNo, vAlign);
                break;
            }
            case 3: v.Clear(); break;
            case 4: v.Format(); break;
            case 5: v.Reformat(); break;
            // Both sizes come out between 1 and 400; zero is never passed.
            case 6: v.SetBounds(0, 30, 1 + std::abs(x) % 600, 1 + std::abs(y) % 400); break;
            case 7: platform::SendToolkitWheel(v, s.I16(), x, y); break;
            case 8: platform::SendToolkitKey(v, 0x01000001, "\t", s.U8() % 2 ? platform::ssShift : 0); break;
            case 9: platform::SendToolkitKey(v, 0x01000004, ""); break;
            case 10:
                platform::SendToolkitMouse(v, platform::TToolkitMouse::Press, platform::TMouseButton(s.U8() % 3), x, y);
                break;
            case 11: platform::SendToolkitMouse(v, platform::TToolkitMouse::Move, platform::TMouseButton::mbLeft, x, y); break;
            case 12:
                platform::SendToolkitMouse(v, platform::TToolkitMouse::Release, platform::TMouseButton(s.U8() % 3), x, y);
                break;
            case 13: {
                // Read into variables because declarators are evaluated from left to right, while
                // the order of call arguments is unspecified. The values are not limited, so
                // negative and huge margins reach the view.
                const int l = s.I32(), r = s.I32(), t = s.I32(), b = s.I32();
                v.SetLeftMargin(l);
                v.SetRightMargin(r);
                v.SetTopMargin(t);
                v.SetBottomMargin(b);
                break;
            }
            case 14: {
                const int lo = s.I32(), hi = s.I32();
                v.SetMinTextWidth(lo);
                v.SetMaxTextWidth(hi);
                break;
            }
            case 15: v.SetVAlign(platform::TTextLayout(s.U8() % 3)); break;
            case 16: v.SetVSmallStep(s.I32()); break;
            case 17: {
                TDVLayoutInfo layout;
                layout.LeftMargin = s.I32();
                layout.RightMargin = s.I32();
                layout.TopMargin = s.I32();
                layout.BottomMargin = s.I32();
                layout.MinTextWidth = s.I32();
                layout.MaxTextWidth = s.I32();
                layout.BiDiMode = s.U8();
                // Sets in one call what operations 13 and 14 set one by one, plus the text
                // direction from a raw byte.
                v.ApplyLayout(layout);
                break;
            }
            case 18:
                // This state is global and stays until operation 18 comes again or the function
                // ends.
                platform::SetSimulatedInputState(s.U8() % 2 ? platform::ssLeft : 0);
                v.MouseMove(platform::InputState(), x, y);
                v.StartScrollTimer(false);
                // The tick is delivered by hand, so scrolling is exercised without waiting for a
                // real timer.
                v.TimerTick(1);
                break;
            case 19: v.SelectAll(); break;
        }
        // Checked before repainting, so a bad position is reported at the step that caused it and
        // not from inside the drawing.
        Check(v);
        v.Repaint();
    }
    // Cleared so that a button held by this script does not carry over into the next input.
    platform::SetSimulatedInputState(0);
    view.reset();
    form.Hide();
    // Lets the toolkit handle what is still queued while the form, the edit and the style are
    // alive.
    platform::Application().ProcessMessages();
    return 0;
}
