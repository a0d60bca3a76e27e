#pragma once

#include <QString>

#include <functional>

class QAbstractButton;
class QWidget;

namespace ui {

class FlexGrid;
class KeyedTree;
class Node;

// Choosing an item for a grid row: a click in the item column puts a small drop-down button at the
// right end of the cell; the button opens or closes the item tree just below itself, left-aligned with
// the cell; a click on an item node remembers it in the tree's tag; a double-click writes the
// remembered item into the row. Each screen keeps its own grid, button and tree, connects their events
// to its event procedures and calls the matching steps here; what else a choice fills in is the
// screen's own.
class CellItemChooser {
public:
    struct Options {
        QString headingKeyPrefix = QStringLiteral("L");  // nodes whose key starts so are headings, not items
        int itemColumn = 0;   // the cell with the button; receives the item's name
        int codeColumn = 11;  // receives the item's code
        // Runs after the name and code are written and the tree and button are hidden: the screen's own
        // columns of the row.
        std::function<void(int row, const QString& code, const QString& name)> chosen;
    };

    CellItemChooser(FlexGrid& grid, QAbstractButton& button, KeyedTree& tree, Options options);

    // Hides button and tree.
    void hide();
    // Puts the button at the right end of the grid's current cell, in front, with the focus.
    void showButton();

    // Click of the grid: hides button and tree; with data rows and the item column current, shows the
    // button there. Screens whose grid click does more call hide() and showButton() themselves.
    void gridClick();
    // Click of the button: opens or closes the tree and forgets the item clicked last.
    void buttonClick();
    // Node click of the tree.
    void nodeClick(const Node* node);
    // Double-click of the tree: writes the item clicked last into the current row.
    void treeDblClick();

private:
    QWidget* host() const;

    FlexGrid& grid_;
    QAbstractButton& button_;
    KeyedTree& tree_;
    Options options_;
};

} // namespace ui
