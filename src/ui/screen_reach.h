#pragma once

#include <QMargins>
#include <QSize>

class QMdiSubWindow;
class QWidget;

namespace ui {

// How far the screen's visible controls lie beyond its edges, in pixels per side (0 where none does). A
// control counts as far as its containers show it, and as cut only where more than its frame is lost;
// what a list, grid or box holds inside itself does not count.
QMargins controlsOverflow(const QWidget& screen);

// Keeps every control of the screen in this child window within the operator's reach. Placed in twips for
// the design font, a screen's controls can end beyond its edges when the main window's area is smaller
// than the design (1024 × 768) or the font wider: the child window then takes the least size at which none
// is cut off, never more than the screen's design size, and the area's scroll bars reach the rest. A
// screen that fits is left as it is.
void keepControlsInReach(QMdiSubWindow& sub, QSize designSize);

} // namespace ui
