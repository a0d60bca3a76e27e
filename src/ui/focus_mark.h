#pragma once

#include <QRect>

class QAbstractItemView;

namespace ui {

// The focus mark of a grid or tree: a frame two pixels wide just inside `mark` (in pixels of the view's
// viewport), in the text colour, or in the highlighted text's colour where it is the view's current item
// and that is selected. The style's own mark is a faint outline inside a highlighted row, and an empty view
// shows none at all. Nothing for an empty `mark`.
void paintFocusMark(QAbstractItemView& view, const QRect& mark);

} // namespace ui
