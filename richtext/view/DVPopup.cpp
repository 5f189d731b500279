/*
 * Keeps the look of a smart popup button and passes visible changes on to the control shown as the
 * button, if one is set. Colour and image changes repaint it, while a new hint is handed over as
 * text.
 */
#include "richtext/view/DVPopup.h"

#include "platform/ui/Controls.h"

namespace richtext {

// The fields are copied directly so that the button repaints once at the end, not once per
// property. The hint goes through its setter because the button holds its own copy. Image list and
// menu are copied as pointers, so both objects then refer to the same ones.
void TDVSmartPopupProperties::Assign(const TDVSmartPopupProperties& source) {
    if (&source == this) return;
    imageIndex_ = source.imageIndex_;
    imageList_ = source.imageList_;
    color_ = source.color_;
    hoverColor_ = source.hoverColor_;
    lineColor_ = source.lineColor_;
    hoverLineColor_ = source.hoverLineColor_;
    shortCut_ = source.shortCut_;
    buttonType_ = source.buttonType_;
    SetHint(source.hint_);
    menu_ = source.menu_;
    position_ = source.position_;
    InvalidateButton();
}

void TDVSmartPopupProperties::InvalidateButton() {
    if (button_) button_->Invalidate();
}

void TDVSmartPopupProperties::SetImageIndex(int index) {
    imageIndex_ = index;
    InvalidateButton();
}

void TDVSmartPopupProperties::SetImageList(platform::TCustomImageList* list) {
    imageList_ = list;
    InvalidateButton();
}

void TDVSmartPopupProperties::SetColor(TColor c) {
    color_ = c;
    InvalidateButton();
}

void TDVSmartPopupProperties::SetHoverColor(TColor c) {
    hoverColor_ = c;
    InvalidateButton();
}

void TDVSmartPopupProperties::SetLineColor(TColor c) {
    lineColor_ = c;
    InvalidateButton();
}

void TDVSmartPopupProperties::SetHoverLineColor(TColor c) {
    hoverLineColor_ = c;
    InvalidateButton();
}

void TDVSmartPopupProperties::SetHint(const std::string& hint) {
    hint_ = hint;
    if (button_) button_->SetHint(hint);
}

}  // namespace richtext
