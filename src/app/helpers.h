#pragma once

#include "core/chinese_capitals.h"

#include <QString>

class QWidget;

namespace app {

// Places a child window of the main window in the middle of the main window's working area (below the
// banner). A screen larger than that area gets a negative position. Does nothing for a screen that is
// not a child window of the main window.
void CenterInMdiClient(QWidget& screen);

// The error number, a blank and the place (the failing procedure's name); OK only, no icon, the program's
// title. The screen name is accepted for the callers' sake and not shown.
void ShowErrorNumber(int number, const QString& place, const QString& screenName);

// Amounts in Chinese capital money words live in core, where every subsystem reaches them.
using core::AmountToChineseCapitals;

} // namespace app
