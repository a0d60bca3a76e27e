/*
 * Holds one process-wide clock function; now() calls it when set and falls back to system time
 * otherwise.
 */
#include "core/clock.h"

namespace core {

namespace {
ClockFunction& clockFunction() {
    static ClockFunction clock;
    return clock;
}
} // namespace

QDateTime now() {
    const ClockFunction& clock = clockFunction();
    return clock ? clock() : QDateTime::currentDateTime();
}

QDate today() { return now().date(); }

void setClock(ClockFunction clock) { clockFunction() = std::move(clock); }

FixedClock::FixedClock(const QDateTime& at) {
    setClock([at] { return at; });
}

// Empties the clock instead of restoring the previous one, so nested FixedClocks end on system
// time.
FixedClock::~FixedClock() { setClock({}); }

} // namespace core
