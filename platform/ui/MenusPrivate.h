// Inside of menus: the toolkit actions, sub-menus and menu bar behind them.
#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <memory>

#include "platform/ui/Menus.h"

namespace platform {

struct TMenuItemPrivate {
    std::unique_ptr<QAction> action;  // none for the root
    std::unique_ptr<QMenu> submenu;   // made when the first sub-item is added
    // The widget that shows the item's sub-items.
    QWidget* Container(TMenuItem& item);
};

struct TMenuPrivate {
    QPointer<QMenuBar> bar;        // main menus: placed on a form, deleted with the menu
    std::unique_ptr<QMenu> popup;  // pop-up menus
    QWidget* RootWidget() const;
};

}  // namespace platform
