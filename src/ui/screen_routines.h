#pragma once

#include <QString>

class QMdiSubWindow;
class QWidget;

namespace ui {

// The run-time error box of the list loaders: "错误码: " number " 错误描述: " description, information
// icon, title "系统提示". The receipt-type loaders pass "错误号: " as the prefix.
void ShowErrorBox(int number, const QString& description, const QString& prefix = QStringLiteral("错误码: "));

// Places a child window of the main window in the middle of the main window's working area (below the
// banner). A screen larger than that area gets a negative position. Does nothing for a screen that is
// not a child window of the main window. The child window remembers it was centred, so that the area
// centres it again when it changes size.
void CenterInMdiClient(QWidget& screen);
bool centredInMdiClient(const QMdiSubWindow& sub);

// The error number, a blank and the place (the failing procedure's name); OK only, no icon, the program's
// title. The screen name is accepted for the callers' sake and not shown.
void ShowErrorNumber(int number, const QString& place, const QString& screenName = {});

// Maximises a child screen; screens call it each time they become the active child window.
void MaximiseOnActivate(QWidget& screen);

} // namespace ui
