#include "ui/screen_routines.h"

#include "ui/host.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

#include <cmath>

namespace ui {
namespace {
const char* const kCentred = "ui.centredInMdiClient";
}

void ShowErrorBox(int number, const QString& description, const QString& prefix) {
    msgBox(prefix + QString::number(number) + QStringLiteral(" 错误描述: ") + description, Buttons::Ok, Icon::Information,
           QStringLiteral("系统提示"));
}

void CenterInMdiClient(QWidget& screen) {
    // The screen is either the sub-window itself or the widget it holds.
    auto* sub = qobject_cast<QMdiSubWindow*>(&screen);
    if (!sub)
        sub = qobject_cast<QMdiSubWindow*>(screen.parentWidget());
    if (!sub || !sub->mdiArea())
        return;
    const QSize inner = sub->mdiArea()->viewport()->size();
    const QSize outer = sub->frameGeometry().size();
    const float left = (float(inner.width()) - float(outer.width())) / 2.0f;
    const float top = (float(inner.height()) - float(outer.height())) / 2.0f;
    sub->move(int(std::lround(left)), int(std::lround(top)));
    sub->setProperty(kCentred, true);
}

bool centredInMdiClient(const QMdiSubWindow& sub) { return sub.property(kCentred).toBool(); }

void ShowErrorNumber(int number, const QString& place, const QString& /*screenName*/) {
    msgBox(QString::number(number) + u' ' + place);
}

void MaximiseOnActivate(QWidget& screen) {
    // Inside the main window the screen lives in a sub-window frame; that frame is what maximises.
    QWidget* frame = qobject_cast<QMdiSubWindow*>(screen.parentWidget()) ? screen.parentWidget() : &screen;
    if (!frame->isMaximized())
        frame->showMaximized();
}

} // namespace ui
