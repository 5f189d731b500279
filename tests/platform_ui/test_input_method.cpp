// Input methods as the toolkit delivers them to custom controls: commits
// typed one character at a time through the key-press road, or the whole
// event (preedit, commit, replacement) for a control that composes itself;
// the answers to an input method's questions in the widget's coordinates;
// the input method turned on and off per control.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/rtl/CodePage.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ScrollCtrl.h"
#include "platform/ui/UiTesting.h"

using namespace platform;

namespace imetest_platform {
namespace {

// A scrolling control that composes itself and answers from fixed values.
class Composer : public TScrollingControl {
public:
    using TScrollingControl::TScrollingControl;
    std::vector<TInputMethodInput> inputs;
    TInputMethodState answer;
    bool answers = true;
    int keyPresses = 0;

    bool TakesInputMethodInput() const override { return true; }
    void InputMethodInput(const TInputMethodInput& input) override { inputs.push_back(input); }
    bool InputMethodState(TInputMethodState& state) override {
        if (!answers) return false;
        state = answer;
        return true;
    }

protected:
    void KeyPress(char&) override { ++keyPresses; }
};

// A plain custom control: it types characters only.
class Typist : public TPaintBox {
public:
    using TPaintBox::TPaintBox;
    std::string typed;

protected:
    void KeyPress(char& key) override { typed += key; }
};

void Settle() {
    for (int i = 0; i < 3; ++i) Application().ProcessMessages();
}

TEST(InputMethod, ControlsThatTypeGetCommitsOneCharacterAtATime) {
    TForm form;
    form.SetBounds(0, 0, 300, 200);
    Typist box(&form);
    box.SetBounds(0, 0, 100, 100);
    std::vector<char> heard;
    box.OnKeyPress = [&](TComponent*, char& c) {
        heard.push_back(c);
        if (c == 'x') c = 0;  // dropped by the program
    };
    form.Show();
    box.SetFocus();
    Settle();
    SendInputMethodEvent(box, "´", "áxb中");
    // The Windows-1252 bytes, one by one; the dropped one and the one the
    // page lacks are not typed; the preedit is nothing to such a control.
    EXPECT_EQ(box.typed, "\xE1" "b");
    EXPECT_EQ(heard, (std::vector<char>{'\xE1', 'x', 'b'}));
    form.Hide();
}

TEST(InputMethod, ComposingControlsGetTheWholeEvent) {
    TForm form;
    form.SetBounds(0, 0, 300, 200);
    Composer c(&form);
    c.SetBounds(0, 0, 200, 150);
    form.Show();
    c.SetFocus();
    Settle();
    SendInputMethodEvent(c, "ni", "");
    SendInputMethodEvent(c, "", "你", -2, 2);
    SendInputMethodEvent(c, "´", "é");
    ASSERT_EQ(c.inputs.size(), 3u);
    EXPECT_EQ(c.inputs[0].Preedit, u"ni");
    EXPECT_EQ(c.inputs[0].Commit, u"");
    EXPECT_EQ(c.inputs[1].Preedit, u"");
    EXPECT_EQ(c.inputs[1].Commit, u"你");
    EXPECT_EQ(c.inputs[1].ReplacementStart, -2);
    EXPECT_EQ(c.inputs[1].ReplacementLength, 2);
    EXPECT_EQ(c.inputs[2].Preedit, u"´");
    EXPECT_EQ(c.inputs[2].Commit, u"é");
    // Nothing went the key-press road as well.
    EXPECT_EQ(c.keyPresses, 0);
    form.Hide();
}

TEST(InputMethod, AnswersComeInClientCoordinatesAndTheControlsTerms) {
    TForm form;
    form.SetBounds(0, 0, 300, 200);
    Composer c(&form);
    c.SetBounds(0, 0, 200, 150);
    // A frame puts the viewport inside the widget: the toolkit hears the
    // widget's coordinates, the control speaks of its client area.
    c.SetFrame(TScrollFrame::sfClientEdge);
    form.Show();
    c.SetFocus();
    Settle();
    c.answer.CursorRect = TRect(40, 12, 41, 30);
    c.answer.Font.Name = "Arial";
    c.answer.Font.SetSize(12);
    c.answer.Font.Style = TFontStyles{fsBold};
    c.answer.SurroundingText = u"año nuevo";
    c.answer.CursorPosition = 3;
    c.answer.AnchorPosition = 1;
    c.answer.MultiLine = true;

    c.SetInputMethodEnabled(true);
    TInputMethodAnswer a = QueryInputMethod(c);
    EXPECT_TRUE(a.Enabled);
    EXPECT_EQ(a.CursorRect, TRect(40, 12, 41, 30));
    EXPECT_EQ(a.FontName, "Arial");
    EXPECT_EQ(a.FontPixelSize, std::abs(c.answer.Font.Height()));
    EXPECT_TRUE(a.Bold);
    EXPECT_EQ(a.SurroundingText, "año nuevo");
    EXPECT_EQ(a.CursorPosition, 3);
    EXPECT_EQ(a.AnchorPosition, 1);
    EXPECT_TRUE(a.MultiLine);
    EXPECT_GT(c.FrameWidth(), 0);

    c.answer.MultiLine = false;
    EXPECT_FALSE(QueryInputMethod(c).MultiLine);

    c.SetInputMethodEnabled(false);
    EXPECT_FALSE(c.InputMethodEnabled());
    EXPECT_FALSE(QueryInputMethod(c).Enabled);
    c.SetInputMethodEnabled(true);
    EXPECT_TRUE(c.InputMethodEnabled());

    // A control that does not answer leaves the widget's answers.
    c.answers = false;
    a = QueryInputMethod(c);
    EXPECT_EQ(a.SurroundingText, "");
    EXPECT_NE(a.CursorRect, TRect(40, 12, 41, 30));
    form.Hide();
}

}  // namespace
}  // namespace imetest_platform
