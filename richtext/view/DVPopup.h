// The look and behaviour of the smart popup button a view can show beside an
// item: its image, its colours, the menu it opens, its hint, its shortcut,
// its kind and its corner. No button class exists: Button() stays empty
// unless a host shows a control of its own as the button, which the setters
// then repaint.
#pragma once

#include <string>

#include "platform/gfx/Graphics.h"

namespace platform {
class TControl;
class TCustomImageList;
class TPopupMenu;
}  // namespace platform

namespace richtext {

using platform::TColor;

enum class TDVSmartPopupType { dvsptDropDown, dvsptShowDialog, dvsptSimple };
enum class TDVSmartPopupPosition { dvsppTopLeft, dvsppTopRight, dvsppBottomRight, dvsppBottomLeft };

// Ctrl+Shift+Down.
inline constexpr int kDVSmartPopupDefaultShortCut = 0x6028;

class TDVSmartPopupProperties {
public:
    // owner: the view the properties belong to (opaque here).
    explicit TDVSmartPopupProperties(void* owner = nullptr) : owner_(owner) {}

    // Copies every property (the owner and the shown button stay).
    void Assign(const TDVSmartPopupProperties& source);

    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);
    platform::TCustomImageList* ImageList() const { return imageList_; }
    void SetImageList(platform::TCustomImageList* list);
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    TColor HoverColor() const { return hoverColor_; }
    void SetHoverColor(TColor c);
    TColor LineColor() const { return lineColor_; }
    void SetLineColor(TColor c);
    TColor HoverLineColor() const { return hoverLineColor_; }
    void SetHoverLineColor(TColor c);
    platform::TPopupMenu* Menu() const { return menu_; }
    void SetMenu(platform::TPopupMenu* menu) { menu_ = menu; }
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& hint);
    // Stored only when not empty.
    bool HintStored() const { return !hint_.empty(); }
    int ShortCut() const { return shortCut_; }
    void SetShortCut(int shortCut) { shortCut_ = shortCut; }
    TDVSmartPopupType ButtonType() const { return buttonType_; }
    void SetButtonType(TDVSmartPopupType t) { buttonType_ = t; }
    TDVSmartPopupPosition Position() const { return position_; }
    void SetPosition(TDVSmartPopupPosition p) { position_ = p; }

    void* Owner() const { return owner_; }
    // The button shown now (none while hidden).
    platform::TControl* Button() const { return button_; }
    void SetButton(platform::TControl* button) { button_ = button; }

private:
    void InvalidateButton();

    void* owner_ = nullptr;
    platform::TControl* button_ = nullptr;
    int imageIndex_ = 0;
    platform::TCustomImageList* imageList_ = nullptr;
    TColor color_ = platform::clWindow;
    TColor hoverColor_ = platform::clInfoBk;
    TColor lineColor_ = platform::clHighlight;
    TColor hoverLineColor_ = platform::clInfoText;
    platform::TPopupMenu* menu_ = nullptr;
    std::string hint_;
    int shortCut_ = kDVSmartPopupDefaultShortCut;
    TDVSmartPopupType buttonType_ = TDVSmartPopupType::dvsptDropDown;
    TDVSmartPopupPosition position_ = TDVSmartPopupPosition::dvsppBottomRight;
};

}  // namespace richtext
