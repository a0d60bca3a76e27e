#pragma once

#include "core/chinese_capitals.h"
#include "ui/screen_routines.h"

#include <QString>

class QWidget;

namespace app {

// Centring a child window and the numbered error box are shared by every subsystem's screens and live
// with the other screen routines; the names stay reachable here.
using ui::CenterInMdiClient;
using ui::ShowErrorNumber;

// Amounts in Chinese capital money words live in core, where every subsystem reaches them.
using core::AmountToChineseCapitals;

} // namespace app
