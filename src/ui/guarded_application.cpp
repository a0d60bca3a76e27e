#include "ui/guarded_application.h"

#include "ui/screen_routines.h"

#include <exception>

namespace ui {

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowErrorBox(0, QString::fromStdString(e.what()));
    } catch (...) {
        ShowErrorBox(0, QStringLiteral("未知错误"));
    }
    return false;
}

} // namespace ui
