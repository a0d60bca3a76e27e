#pragma once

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

// An amount text in Chinese capital money words, down to 毫, without a sign: "1234.56" gives
// 壹仟贰佰叁拾肆圆伍角陆分. Zero, an empty text or a text without a leading number give an empty text, and
// so does an amount of 10^15 or more, which the unit table cannot write.
QString AmountToChineseCapitals(const QString& amount);

} // namespace app
