/*
 * Starts at core::today() with a popup calendar and year-month-day display.
 */
#include "ui/date_picker.h"

#include "core/clock.h"

namespace ui {

DatePicker::DatePicker(QWidget* parent) : QDateEdit(core::today(), parent) {
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
}

} // namespace ui
