#pragma once

#include "ui/screen_routines.h"

#include <QString>

class QWidget;

namespace app {

// Centring a child window and the numbered error box are shared by every subsystem's screens and live
// with the other screen routines; the names stay reachable here.
using ui::CenterInMdiClient;
using ui::ShowErrorNumber;

// An amount text in Chinese capital money words, down to 毫, without a sign: "1234.56" gives
// 壹仟贰佰叁拾肆圆伍角陆分. Zero, an empty text or a text without a leading number give an empty text, and
// so does an amount of 10^15 or more, which the unit table cannot write.
QString AmountToChineseCapitals(const QString& amount);

} // namespace app
