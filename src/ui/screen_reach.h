#pragma once

#include <QMargins>
#include <QSize>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace ui {

// How far the screen's visible controls lie beyond its edges, in pixels per side (0 where none does). A
// control counts as far as its containers show it, and as cut only where more than its frame is lost;
// what a list, grid or box holds inside itself does not count. A list, grid or tree that its screen's
// resize rules leave too low to show one line (below a grid's header rows) is cut too: the height it
// lacks counts at the bottom.
QMargins controlsOverflow(const QWidget& screen);

// Keeps every control of the screen in this child window within the operator's reach. Placed in twips for
// the design font, a screen's controls can end beyond its edges when the main window's area is smaller
// than the design (1024 × 768) or the font wider: the child window then takes the least size at which none
// is cut off, never more than the screen's design size, and the area's scroll bars reach the rest. A
// screen that fits is left as it is. The least size is found again whenever the window is maximised or
// put back to its normal size, since a frame and a title bar take room that a maximised window does not
// give them.
void keepControlsInReach(QMdiSubWindow& sub, QSize designSize);

// Keeps the operator's place in view in the main window's area:
// - wherever the focus goes in a screen of the area (the next cell's editor, a button, another panel),
//   and wherever the focused control moves to, the area scrolls as little as brings it into view with its
//   caption, and on to the screen's edge where it would stop just short of it;
// - the focus is shown as the style shows a focus reached by keyboard, on buttons and trees too: on this
//   desk Enter moves it as often as Tab does;
// - when the area changes size, the screens open in it are fitted again by the rule they opened with: a
//   maximised one fills the area down to its least size (keepControlsInReach), a centred one is centred
//   again (CenterInMdiClient);
// - a screen back in front after another one left it (closed, or sent behind) has the focus on the
//   control the operator left it on, and the area scrolled as it was, at the scroll bars' ends too: the
//   place is taken up once the screen has found its least size again.
void keepScreensInView(QMdiArea& area);

// Shows a frame of a screen in the main window's area whole, its caption included, as a screen that starts
// over does (cleared for its next task): where the screen's top or left edge lies within one view of the
// frame, the view goes on to that edge, so that the screen's title shows above the frame. Nothing happens
// to a screen outside an area.
void showFromScreenEdges(const QWidget& frame);

} // namespace ui
