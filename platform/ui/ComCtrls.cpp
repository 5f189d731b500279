/*
 * Keeps a status bar's text and panels and paints them through a small toolkit frame. The control
 * owns the data as strings; its setters store a value and then call Update, which rebuilds the
 * frame's list of parts from scratch and asks for a repaint. The frame paints from converted
 * copies alone, so a change that skips Update stays invisible.
 */
#include "platform/ui/ComCtrls.h"

#include <QFrame>
#include <QPainter>

#include "platform/ui/UiPrivate.h"

namespace platform {

namespace {

class TStatusWidget : public QFrame {
public:
    struct Part {
        int width;  // -1: the rest
        QString text;
    };
    std::vector<Part> parts;

protected:
    void paintEvent(QPaintEvent* e) override {
        QFrame::paintEvent(e);
        QPainter p(this);
        int x = 2;
        for (size_t i = 0; i < parts.size(); ++i) {
            // The last part takes what is left whatever its own width: in a bar 200 wide, panels
            // of 50 and 80 start at 2 and 52, and the second gets 148.
            const int w = parts[i].width < 0 || i + 1 == parts.size() ? width() - x : parts[i].width;
            // The clamp keeps the rectangle from turning negative once the panels before it fill
            // the bar.
            const QRect r(x, 0, std::max(0, w - 4), height());
            p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft, parts[i].text);
            x += w;
            if (i + 1 < parts.size()) p.drawLine(x - 2, 2, x - 2, height() - 3);
        }
    }
};

}  // namespace

TStatusBar::TStatusBar(TWinControl* parent) : TWinControl(parent) {
    auto* w = new TStatusWidget();
    w->setFrameShape(QFrame::StyledPanel);
    w->setFrameShadow(QFrame::Sunken);
    d_->Attach(w);
    SetTabStop(false);
    // The height must be set before SetAlign, whose realignment reads it to reserve the strip.
    w->resize(w->width(), 19);
    SetAlign(TAlign::alBottom);
    Update();
}

void TStatusBar::SetSimpleText(const std::string& text) {
    simpleText_ = text;
    Update();
}

void TStatusBar::SetSimplePanel(bool s) {
    simplePanel_ = s;
    Update();
}

int TStatusBar::AddPanel(int width, const std::string& text) {
    // Negative widths become 0, since the frame reads a negative width as "the rest".
    panels_.push_back(Panel{std::max(0, width), text});
    Update();
    return PanelCount() - 1;
}

const std::string& TStatusBar::PanelText(int index) const {
    if (index < 0 || index >= PanelCount()) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    return panels_[static_cast<size_t>(index)].text;
}

void TStatusBar::SetPanelText(int index, const std::string& text) {
    if (index < 0 || index >= PanelCount()) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    panels_[static_cast<size_t>(index)].text = text;
    Update();
}

int TStatusBar::PanelWidth(int index) const {
    if (index < 0 || index >= PanelCount()) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    return panels_[static_cast<size_t>(index)].width;
}

std::string TStatusBar::ShownText() const {
    if (simplePanel_ || panels_.empty()) return simpleText_;
    std::string out;
    for (size_t i = 0; i < panels_.size(); ++i) {
        if (i) out += " | ";
        out += panels_[i].text;
    }
    return out;
}

void TStatusBar::Update() {
    auto* w = d_->As<TStatusWidget>();
    if (!w) return;
    w->parts.clear();
    if (simplePanel_ || panels_.empty()) {
        w->parts.push_back({-1, QStr(simpleText_)});
    } else {
        for (const Panel& p : panels_) w->parts.push_back({p.width, QStr(p.text)});
    }
    w->update();
}

}  // namespace platform
