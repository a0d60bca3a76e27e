/*
 * Passes a box's key presses to a callback, which can swallow any key that types a character.
 * keyAscii reduces each key to one character code.
 */
#include "ui/key_press_hook.h"

#include <QKeyEvent>
#include <QWidget>

namespace ui {

KeyPressHook::KeyPressHook(QWidget& box, std::function<bool(QKeyEvent&)> keyPress)
    : QObject(&box), keyPress_(std::move(keyPress)) {
    box.installEventFilter(this);
}

bool KeyPressHook::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto& key = static_cast<QKeyEvent&>(*event);
        if (keyAscii(key) != 0 && keyPress_ && keyPress_(key))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

int keyAscii(const QKeyEvent& e) {
    if (e.key() == Qt::Key_Return || e.key() == Qt::Key_Enter)
        return 13;
    if (e.key() == Qt::Key_Backspace)
        return 8;
    const QString t = e.text();
    // Only the first UTF-16 unit counts. Keys with empty text, such as arrows, give 0 and go
    // straight to the box.
    return t.isEmpty() ? 0 : t.at(0).unicode();
}

} // namespace ui
