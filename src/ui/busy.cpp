/*
 * Each instance pushes a wait cursor override and pops it when destroyed.
 */
#include "ui/busy.h"

#include <QApplication>
#include <QCursor>

namespace ui {

BusyPointer::BusyPointer() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
BusyPointer::~BusyPointer() { QApplication::restoreOverrideCursor(); }

} // namespace ui
