/*
 * Draws a two-pixel frame just inside a rectangle of a view's viewport. It uses the
 * highlighted-text colour only when the frame covers the selected current item.
 */
#include "ui/focus_mark.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPen>

namespace ui {

void paintFocusMark(QAbstractItemView& view, const QRect& mark) {
    if (mark.isEmpty())
        return;
    const QModelIndex current = view.currentIndex();
    const bool onHighlight = view.selectionModel()->isSelected(current) && mark == view.visualRect(current);
    QPainter p(view.viewport());
    QPen pen(view.palette().color(onHighlight ? QPalette::HighlightedText : QPalette::Text), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The 1.5 inset keeps the 2-pixel stroke, which is centred on the path, within `mark`.
    p.drawRect(QRectF(mark).adjusted(1.5, 1.5, -1.5, -1.5));
}

} // namespace ui
