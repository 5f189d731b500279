// A form holding one document view with a small style sheet: text style 0
// plain, 1 a hyperlink, 2 a blue bold heading; paragraph style 0. Events the
// tests watch are recorded.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/PlainSheet.h"
#include "platform/ui/Forms.h"
#include "platform/ui/UiTesting.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DocView.h"

namespace docviewtest {

using namespace richtext;
using platform::Application;

// One round can post further messages, such as a repaint after a resize, so three rounds are run
// to let those arrive before a test looks at the result.
inline void Pump() {
    for (int i = 0; i < 3; ++i) Application().ProcessMessages();
}

// The order of the Add calls fixes the style numbers: the plain sheet brings number 0, the link
// becomes 1 and the heading 2, and the tests pass these numbers to AddStyledText.
inline void MakeSheet(TDVStyle& style) {
    testsupport::MakePlainSheet(style);
    TFontInfo& link = style.TextStyles().Add();
    link.FontName = "Arial";
    link.Size = 10;
    link.Jump = true;
    link.Color = 0xFF0000;  // blue
    TFontInfo& heading = style.TextStyles().Add();
    heading.FontName = "Arial";
    heading.Size = 16;
    heading.Color = 0xFF0000;
}

// Members are destroyed in reverse order, so the view goes before the form and the style it points
// to. The event handlers capture this, so the object must stay where it was built.
struct ViewForm {
    TDVStyle style;
    platform::TForm form;
    std::unique_ptr<TDocView> view;
    std::vector<int> jumps, moves;

    explicit ViewForm(int width = 400, int height = 300) {
        MakeSheet(style);
        form.SetBounds(0, 0, width, height);
        view = std::make_unique<TDocView>(&form);
        view->SetName("DocView1");
        view->SetAlign(platform::TAlign::alClient);
        view->SetStyle(&style);
        view->OnJump = [this](TCustomDocView*, int id) { jumps.push_back(id); };
        view->OnDVMouseMove = [this](TCustomDocView*, int id) { moves.push_back(id); };
    }
    // The simulated input state is global and would otherwise carry over into the next test.
    ~ViewForm() {
        platform::SetSimulatedInputState(0);
        form.Hide();
    }
    void Show() {
        form.Show();
        Pump();
    }
    TDocViewDVData& Data() { return view->DVData(); }
    // The client rectangle of jump entry i.
    platform::TRect JumpRect(size_t i) {
        const TDVJumpInfo& j = *Data().Jumps.at(i);
        // Jump entries hold document coordinates: an entry with Top 120 under a vertical scroll
        // offset of 100 gives y = 20.
        const int x = j.Left - Data().GetHorzScrollOffset(), y = j.Top - Data().GetVertScrollOffset();
        return platform::TRect(x, y, x + j.Width, y + j.Height);
    }
    void Mouse(platform::TToolkitMouse kind, int x, int y,
               platform::TMouseButton button = platform::TMouseButton::mbLeft) {
        platform::SendToolkitMouse(*view, kind, button, x, y);
    }
    void Click(int x, int y, platform::TMouseButton button = platform::TMouseButton::mbLeft) {
        Mouse(platform::TToolkitMouse::Press, x, y, button);
        Mouse(platform::TToolkitMouse::Release, x, y, button);
    }
};

}  // namespace docviewtest
