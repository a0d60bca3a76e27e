#pragma once

// Walking a window with the Tab key as the operator does, and telling a stop that shows nothing.

#include <QList>
#include <QString>

class QWidget;

namespace testsupport {

// One stop of the Tab key: the widget that took the focus, and whether it looked any different with it
// (a frame, a caret, a marked cell) than after the focus went on.
struct TabStop {
    QWidget *widget = nullptr;
    bool showsFocus = false;
};

// The stops that Tab makes, one after another: `first` (which takes the focus), then each next one until
// the focus comes back to `first` or `limit` stops were made. The window must be active.
QList<TabStop> tabStops(QWidget &first, int limit = 100);

// The stops that the operator can do nothing at with keys, and the grids that show nothing with the focus
// (the style shows it on the other controls), one line each with the widget's name; empty when there is
// none.
QString blindStops(const QList<TabStop> &stops);

// The names of the stops, in order, for a message.
QString stopNames(const QList<TabStop> &stops);

} // namespace testsupport
