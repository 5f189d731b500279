// The status bar.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Controls.h"

namespace platform {

// A strip at the bottom of its parent (alBottom, 19 pixels high) showing
// either one text (SimpleText, when SimplePanel is set or there are no
// panels) or a row of panels of given widths (the last one takes the rest).
class TStatusBar : public TWinControl {
public:
    explicit TStatusBar(TWinControl* parent);
    const std::string& SimpleText() const { return simpleText_; }
    void SetSimpleText(const std::string& text);
    bool SimplePanel() const { return simplePanel_; }
    void SetSimplePanel(bool s);

    int PanelCount() const { return static_cast<int>(panels_.size()); }
    int AddPanel(int width, const std::string& text = {});
    const std::string& PanelText(int index) const;
    void SetPanelText(int index, const std::string& text);
    int PanelWidth(int index) const;

    // What the bar shows now, panels separated by " | ".
    std::string ShownText() const;

private:
    struct Panel {
        int width = 50;
        std::string text;
    };
    void Update();
    std::string simpleText_;
    bool simplePanel_ = false;
    std::vector<Panel> panels_;
};

}  // namespace platform
