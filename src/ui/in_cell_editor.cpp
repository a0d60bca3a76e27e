#include "ui/in_cell_editor.h"

#include "ui/flex_grid.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace ui {

InCellEditor::InCellEditor(QLineEdit& box, FlexGrid& grid) : QObject(&box), box_(box), grid_(grid) {
    box_.setFrame(false);
    box_.hide();
    box_.installEventFilter(this);
}

void InCellEditor::placeOverCurrentCell() {
    // Moving the current cell from code does not scroll: a cell the editor moves on to below the last
    // row in view (or right of the last column) is brought into view before the box is laid over it.
    grid_.showCell(grid_.Row(), grid_.Col());
    const QRect cell = grid_.cellRect(grid_.Row(), grid_.Col());
    if (cell.width() < 0)
        return;
    QWidget* host = box_.parentWidget();
    const QPoint topLeft = host && (host == grid_.parentWidget() || host->isAncestorOf(&grid_))
                               ? grid_.mapTo(host, cell.topLeft())
                               : grid_.pos() + cell.topLeft();
    box_.setGeometry(QRect(topLeft, cell.size()));
    box_.setText(grid_.TextMatrix(grid_.Row(), grid_.Col()));
    box_.show();
    box_.raise();
    box_.setFocus();
    box_.selectAll();
}

void InCellEditor::hide() { box_.hide(); }

bool InCellEditor::isShown() const { return !box_.isHidden(); }

bool InCellEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &box_) {
        switch (event->type()) {
        case QEvent::FocusIn:
            box_.selectAll();
            break;
        case QEvent::FocusOut: {
            // A message box or another window taking the activation is no move out of the cell: the
            // entry stays open and the screen's refusal of it still holds when the box closes.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
                break;
            if (isShown() && onLostFocus)
                onLostFocus();
            break;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (onEnter)
                    onEnter();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ui
