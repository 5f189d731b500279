// Main menus (the menu bar of a form), pop-up menus and their items.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"

namespace platform {

struct TMenuItemPrivate;
struct TMenuPrivate;
class TMenu;

// The position of a context-menu request made with the keyboard.
constexpr int kKeyboardPopupPos = 0xFFFF;

// One menu entry; entries with sub-items open a sub-menu. A caption of "-"
// is a separator; '&' marks the access key. Items own their sub-items.
class TMenuItem : public TComponent {
public:
    TMenuItem(const TMenuItem&) = delete;
    TMenuItem& operator=(const TMenuItem&) = delete;
    ~TMenuItem() override;

    // Appends a sub-item and returns it.
    TMenuItem& Add(const std::string& caption, TNotifyEvent onClick = {}, const std::string& name = {});
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem& Items(int index) const { return *items_.at(static_cast<size_t>(index)); }
    // The sub-item of that caption, compared without the '&' marks; nullptr when none.
    TMenuItem* Find(const std::string& caption) const;
    TMenuItem* Parent() const { return parent_; }
    TMenu* MenuOf() const { return menu_; }

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    bool Checked() const { return checked_; }
    void SetChecked(bool v);

    // Runs the entry as if the user chose it: OnClick, when the item is enabled.
    void Click();
    TNotifyEvent OnClick;

    TMenuItemPrivate& Private() const { return *d_; }

private:
    friend class TMenu;
    TMenuItem(TMenu* menu, TMenuItem* parent, const std::string& caption);
    TMenu* menu_;
    TMenuItem* parent_;
    std::unique_ptr<TMenuItemPrivate> d_;
    std::vector<std::unique_ptr<TMenuItem>> items_;
    std::string caption_;
    bool visible_ = true;
    bool enabled_ = true;
    bool checked_ = false;
};

class TMenu : public TComponent {
public:
    ~TMenu() override;
    // The invisible root whose sub-items are the menu's entries.
    TMenuItem& Items() { return *root_; }
    TMenuPrivate& Private() const { return *d_; }

protected:
    explicit TMenu(bool popup);

private:
    std::unique_ptr<TMenuPrivate> d_;
    std::unique_ptr<TMenuItem> root_;
};

// The menu bar of a form (TForm::SetMenu).
class TMainMenu : public TMenu {
public:
    TMainMenu() : TMenu(false) {}
};

// A menu that opens on a control's context-menu request (TControl::SetPopupMenu).
class TPopupMenu : public TMenu {
public:
    TPopupMenu() : TMenu(true) {}
    // Opens the menu at screen position (x, y) and waits for a choice,
    // through the user-interface hook (Dialogs.h).
    void Popup(int x, int y);
    // The control that the menu opened on last.
    TControl* PopupComponent() const { return popupComponent_; }
    void SetPopupComponent(TControl* c) { popupComponent_ = c; }
    // Opens the menu on behalf of a control at screen position (x, y); a
    // request from the keyboard (x and y kKeyboardPopupPos) opens it at the
    // control's top-left corner.
    void PopupFor(TControl* control, int x, int y);
    TNotifyEvent OnPopup;

private:
    TControl* popupComponent_ = nullptr;
};

// The caption without its '&' access marks ("&&" stands for "&").
std::string StripHotkey(const std::string& caption);

}  // namespace platform
