#pragma once

#include <QObject>

#include <functional>

class QLineEdit;

namespace ui {

class FlexGrid;

// An edit box laid exactly over one grid cell: placed by the screen's click on an editable column,
// it takes the cell's text and the focus with all its text selected; Enter and the loss of focus go to
// the screen, which stores the text and applies its column's own rule.
class InCellEditor : public QObject {
    Q_OBJECT
public:
    InCellEditor(QLineEdit& box, FlexGrid& grid);

    // Lays the box over the grid's current cell with that cell's text, shows it in front and focuses it;
    // a cell out of view is scrolled into view first.
    void placeOverCurrentCell();
    void hide();
    bool isShown() const;
    QLineEdit& box() const { return box_; }

    std::function<void()> onEnter;      // Enter was pressed in the box
    std::function<void()> onLostFocus;  // the box lost the focus while shown

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit& box_;
    FlexGrid& grid_;
};

} // namespace ui
