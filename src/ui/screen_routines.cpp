#include "ui/screen_routines.h"

#include "ui/host.h"

#include <QMdiSubWindow>
#include <QWidget>

namespace ui {

void ShowErrorBox(int number, const QString& description, const QString& prefix) {
    msgBox(prefix + QString::number(number) + QStringLiteral(" 错误描述: ") + description, Buttons::Ok, Icon::Information,
           QStringLiteral("系统提示"));
}

void MaximiseOnActivate(QWidget& screen) {
    // Inside the main window the screen lives in a sub-window frame; that frame is what maximises.
    QWidget* frame = qobject_cast<QMdiSubWindow*>(screen.parentWidget()) ? screen.parentWidget() : &screen;
    if (!frame->isMaximized())
        frame->showMaximized();
}

} // namespace ui
