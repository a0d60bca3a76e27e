#pragma once

#include "ui/busy.h"
#include "ui/control_array.h"
#include "ui/screen_reach.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QString>
#include <QWidget>

// What building a screen of controls placed in twips, and showing it as a child window, takes each time.

namespace ui {

// A caption beside a field; captions have no design name of their own.
inline QLabel* makeCaption(QWidget* parent, const QString& text, int left, int top, int width = 900, int height = 300) {
    auto* l = new QLabel(text, parent);
    placeTwips(l, left, top, width, height);
    fitText(*l);
    return l;
}

// Adds a new screen to the main window's area as a child window and shows it at the front. The window
// deletes itself when closed, keeps the screen's controls in reach, and the screen's Form_Activate runs
// at each activation of it. Such a screen is closed only by its own command (or with the main window): no
// control box, no minimise button.
template <class Screen> QMdiSubWindow* showChildScreen(QMdiArea* area, Screen* screen) {
    const QSize designSize = screen->size();
    QMdiSubWindow* sub = area->addSubWindow(screen, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    keepControlsInReach(*sub, designSize);
    QObject::connect(area, &QMdiArea::subWindowActivated, screen, [screen, sub](QMdiSubWindow* active) {
        if (active == sub)
            screen->Form_Activate();
    });
    sub->show();
    area->setActiveSubWindow(sub);
    return sub;
}

// Shows the screen of this class as a child window of the main window's area, creating it when it is not
// open, and brings it to the front. `activateAtOnce` also runs Form_Activate on a new screen right after
// showing it, for a screen whose activation must have run before its opener goes on.
template <class Screen> Screen* openChildScreen(QMdiArea* area, bool activateAtOnce = false) {
    BusyPointer busy;
    for (QMdiSubWindow* sub : area->subWindowList()) {
        if (auto* screen = dynamic_cast<Screen*>(sub->widget())) {
            area->setActiveSubWindow(sub);
            sub->raise();
            return screen;
        }
    }
    auto* screen = new Screen;
    showChildScreen(area, screen);
    if (activateAtOnce)
        screen->Form_Activate();
    return screen;
}

// Closes a screen: its child window when it has one, else the screen itself.
inline void closeScreen(QWidget& screen) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(screen.parentWidget()))
        sub->close();
    else
        screen.close();
}

} // namespace ui
