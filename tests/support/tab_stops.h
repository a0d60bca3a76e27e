#pragma once

// Walking a window with the Tab key as the operator does, and telling a stop that shows nothing.

#include <QList>
#include <QRect>
#include <QString>

class QImage;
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

// The stops that the operator can do nothing at with keys, and the grids, trees and lists that show nothing
// with the focus (the style shows it on the other controls), one line each with the widget's name; empty
// when there is none.
QString blindStops(const QList<TabStop> &stops);

// What tells two pictures of one control apart, taken without and with the focus: the least rectangle that
// holds every pixel that differs, and by how much at most a pixel differs in one of its colours (a faint
// tint is no mark).
struct LookChange {
    QRect changed;
    int strongest = 0;
};
LookChange lookChange(const QImage &without, const QImage &with);

// Moves the focus from `elsewhere` to `w` and tells what is wrong with how `w` shows it: empty when `w`
// took the focus and its pixels changed plainly (by 128 or more in a colour) and only within `where` (in
// `w`'s coordinates).
QString focusMarkFault(QWidget &w, QWidget &elsewhere, const QRect &where);

// The names of the stops, in order, for a message.
QString stopNames(const QList<TabStop> &stops);

} // namespace testsupport
