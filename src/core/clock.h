#pragma once

#include <QDate>
#include <QDateTime>

#include <functional>

namespace core {

// "Today" and "now" for every routine that stamps or defaults a date: request serials, refund and issue
// dates, report ranges, the status bar. Tests replace the clock to fix the date; the program never does.
QDateTime now();
QDate today();

using ClockFunction = std::function<QDateTime()>;
// Installs a clock; an empty function restores the system clock.
void setClock(ClockFunction clock);

// Fixes the clock for the lifetime of the object (tests).
class FixedClock {
public:
    explicit FixedClock(const QDateTime& at);
    ~FixedClock();
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
};

} // namespace core
