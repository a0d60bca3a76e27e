#include "ui/guarded_application.h"

#include "ui/screen_routines.h"

#include <QKeyEvent>
#include <QPushButton>

#include <exception>

namespace ui {
namespace {

// Enter (either key) pressed on a command button: key presses reach the widget with the focus. A held
// key does not press it again.
QPushButton* buttonPressedByEnter(QObject* receiver, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return nullptr;
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->isAutoRepeat() ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return nullptr;
    auto* button = qobject_cast<QPushButton*>(receiver);
    if (!button || !button->isEnabled())
        return nullptr;
    return button;
}

} // namespace

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        if (QPushButton* button = buttonPressedByEnter(receiver, event)) {
            button->click();
            return true;
        }
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowErrorBox(0, QString::fromStdString(e.what()));
    } catch (...) {
        ShowErrorBox(0, QStringLiteral("未知错误"));
    }
    return false;
}

} // namespace ui
