#pragma once

#include <QObject>

#include <functional>

class QKeyEvent;
class QWidget;

namespace ui {

// A screen's KeyPress procedure for a box: runs before the box sees a key that types a character (Enter,
// backspace and control characters included, as the original's KeyPress saw them) and discards the key
// by returning true. Keys that type nothing (arrows, Delete) never reach it. Owned by the box.
class KeyPressHook : public QObject {
public:
    KeyPressHook(QWidget& box, std::function<bool(QKeyEvent&)> keyPress);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool(QKeyEvent&)> keyPress_;
};

// The character a key types, as the original's KeyAscii: 13 for Enter, 8 for backspace, 0 for none.
int keyAscii(const QKeyEvent& e);

} // namespace ui
