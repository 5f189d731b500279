/*
 * Builds menus as trees of items, each entry backed by a QAction placed on the widget of its
 * parent: the menu bar or pop-up for the root, a QMenu for other items. A choice by the user
 * travels from the action's triggered signal through CallFromToolkit to Click and OnClick. The
 * root has no action, which is why the setters test for one.
 */
#include "platform/ui/Menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/MenusPrivate.h"
#include "platform/ui/UiPrivate.h"

namespace platform {

// "Save && &Exit" gives "Save & Exit"; a single '&' at the very end is dropped.
std::string StripHotkey(const std::string& caption) {
    std::string out;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out;
}

TMenuItem::TMenuItem(TMenu* menu, TMenuItem* parent, const std::string& caption)
    : menu_(menu), parent_(parent), d_(std::make_unique<TMenuItemPrivate>()), caption_(caption) {
    Application().RequireToolkit();
    if (!parent) return;  // the root: the bar or pop-up of the menu holds its entries
    d_->action = std::make_unique<QAction>();
    d_->action->setText(QStr(caption));
    d_->action->setSeparator(caption == "-");
    QObject::connect(d_->action.get(), &QAction::triggered, d_->action.get(),
                     [this] { CallFromToolkit([this] { Click(); }); });
}

TMenuItem::~TMenuItem() {
    items_.clear();  // sub-items leave their container before it goes
    if (d_->submenu) d_->submenu.reset();
}

QWidget* TMenuItemPrivate::Container(TMenuItem& item) {
    if (!item.Parent()) return item.MenuOf()->Private().RootWidget();
    // The QMenu is made on first demand, so an entry without sub-items stays a plain action.
    if (!submenu) {
        submenu = std::make_unique<QMenu>();
        action->setMenu(submenu.get());
    }
    return submenu.get();
}

TMenuItem& TMenuItem::Add(const std::string& caption, TNotifyEvent onClick, const std::string& name) {
    // Plain new, because make_unique cannot reach the private constructor. Items are held by
    // pointer, so the returned reference survives later growth of the vector.
    items_.push_back(std::unique_ptr<TMenuItem>(new TMenuItem(menu_, this, caption)));
    TMenuItem& item = *items_.back();
    item.OnClick = std::move(onClick);
    item.SetName(name);
    // The host is null once a menu bar has been deleted elsewhere; the item then exists in the
    // tree without being shown.
    if (QWidget* host = d_->Container(*this)) host->addAction(item.d_->action.get());
    return item;
}

TMenuItem* TMenuItem::Find(const std::string& caption) const {
    const std::string want = StripHotkey(caption);
    // Looks at direct sub-items, not deeper ones; of equal captions the first wins.
    for (const auto& it : items_) {
        if (StripHotkey(it->caption_) == want) return it.get();
    }
    return nullptr;
}

void TMenuItem::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (d_->action) {
        d_->action->setText(QStr(caption));
        d_->action->setSeparator(caption == "-");
    }
}

void TMenuItem::SetVisible(bool v) {
    visible_ = v;
    if (d_->action) d_->action->setVisible(v);
}

void TMenuItem::SetEnabled(bool v) {
    enabled_ = v;
    if (d_->action) d_->action->setEnabled(v);
}

void TMenuItem::SetChecked(bool v) {
    checked_ = v;
    if (d_->action) {
        // Once checked, an item stays checkable, so clearing the mark does not change its kind;
        // one that was not checkable stays so when v is false.
        d_->action->setCheckable(v || d_->action->isCheckable());
        d_->action->setChecked(v);
    }
}

void TMenuItem::Click() {
    if (enabled_ && OnClick) OnClick(this);
}

// ---------------------------------------------------------------------------

TMenu::TMenu(bool popup) : d_(std::make_unique<TMenuPrivate>()) {
    Application().RequireToolkit();
    if (popup)
        d_->popup = std::make_unique<QMenu>();
    else
        d_->bar = new QMenuBar();  // handed to a form by TForm::SetMenu
    root_ = std::unique_ptr<TMenuItem>(new TMenuItem(this, nullptr, {}));
}

TMenu::~TMenu() {
    // The items go first, so their actions leave the bar or pop-up while it still exists.
    root_.reset();
    // The QPointer is null if the bar was already deleted with its form; deleting it here is then
    // skipped.
    if (QMenuBar* bar = d_->bar.data()) {
        d_->bar.clear();
        std::unique_ptr<QMenuBar> owned(bar);
    }
}

QWidget* TMenuPrivate::RootWidget() const {
    if (popup) return popup.get();
    return bar.data();
}

void TPopupMenu::PopupFor(TControl* control, int x, int y) {
    popupComponent_ = control;
    if (x == kKeyboardPopupPos && y == kKeyboardPopupPos && control) {
        const TPoint origin = control->ClientToScreen(TPoint(0, 0));
        x = origin.X;
        y = origin.Y;
    }
    Popup(x, y);
}

void TPopupMenu::Popup(int x, int y) {
    // Runs before the menu opens, so the handler can still adjust the items and read
    // PopupComponent.
    if (OnPopup) OnPopup(this);
    UiHook().Popup(*this, x, y);
}

}  // namespace platform
