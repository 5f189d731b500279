#include "platform/ui/UiTesting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>

#include "platform/ui/UiPrivate.h"

namespace platform {

namespace {

QWidget* KeyTarget(TWinControl& control) {
    QWidget* w = WidgetOf(control);
    if (!w) return nullptr;
    if (QWidget* f = QApplication::focusWidget(); f && (f == w || w->isAncestorOf(f))) return f;
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (b->isCheckable() && b->isChecked()) return b;
    return w;
}

std::string WithoutMnemonic(const QString& text) {
    QString t = text;
    t.remove(QLatin1Char('&'));
    return StdStr(t);
}

}  // namespace

void SendToolkitKey(TWinControl& control, int toolkitKey, const std::string& text, TShiftState shift) {
    QWidget* target = KeyTarget(control);
    if (!target) return;
    Qt::KeyboardModifiers mods;
    if (shift & ssShift) mods |= Qt::ShiftModifier;
    if (shift & ssCtrl) mods |= Qt::ControlModifier;
    if (shift & ssAlt) mods |= Qt::AltModifier;
    QKeyEvent press(QEvent::KeyPress, toolkitKey, mods, QStr(text));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, toolkitKey, mods, QStr(text));
    QApplication::sendEvent(target, &release);
}

void SendToolkitWheel(TControl& control, int delta, int x, int y) {
    QWidget* target = control.Private().ClientWidget();
    if (!target) return;
    const QPointF local(x, y);
    QWheelEvent wheel(local, target->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
    RethrowPendingError();
}

void CommitInputMethodText(TWinControl& control, const std::string& text) {
    QWidget* target = KeyTarget(control);
    if (!target) return;
    QInputMethodEvent commit;
    commit.setCommitString(QStr(text));
    QApplication::sendEvent(target, &commit);
}

std::optional<TShownDialog> ActiveModalDialog() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) return std::nullopt;
    TShownDialog shown;
    shown.title = StdStr(w->windowTitle());
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->isVisible()) shown.buttons.push_back(WithoutMnemonic(b->text()));
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().isEmpty()) shown.labels.push_back(WithoutMnemonic(l->text()));
    return shown;
}

void RejectActiveModalDialog() {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
}

std::string ShownWindowTitle(const TWinControl& form) {
    QWidget* w = WidgetOf(form);
    if (!w) return {};
    QString title = w->windowTitle();
    // A display name set by the program differs from the plain application
    // name, and the toolkit appends it to titles that do not end with it.
    const QString display = QGuiApplication::applicationDisplayName();
    if (display != QCoreApplication::applicationName() && !title.endsWith(display))
        title += QStringLiteral(" \u2014 ") + display;
    return StdStr(title);
}

void RunFromEventLoop(int delayMs, std::function<void()> fn) {
    QTimer::singleShot(delayMs, qApp, [fn = std::move(fn)] { CallFromToolkit(fn); });
}

}  // namespace platform
