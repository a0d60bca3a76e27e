/*
 * Runs the steps of choosing an item for a grid cell on the screen's own grid, button and tree.
 * gridClick or showButton puts the button over the item cell, buttonClick toggles the tree below
 * it, nodeClick stores the clicked item's text in the tree's tag, and treeDblClick splits that tag
 * into code and name for the current row. The tag is the only state carried between the steps.
 */
#include "ui/cell_item_chooser.h"

#include "ui/flex_grid.h"
#include "ui/keyed_tree.h"

#include <QAbstractButton>

namespace ui {

CellItemChooser::CellItemChooser(FlexGrid& grid, QAbstractButton& button, KeyedTree& tree, Options options)
    : grid_(grid), button_(button), tree_(tree), options_(std::move(options)) {}

// The button is moved in its parent's coordinates; a button without a parent uses its own.
QWidget* CellItemChooser::host() const { return button_.parentWidget() ? button_.parentWidget() : &button_; }

void CellItemChooser::hide() {
    button_.hide();
    tree_.hide();
}

void CellItemChooser::showButton() {
    // A cell made current from code may lie out of view (the grid does not scroll for it).
    grid_.showCell(grid_.Row(), grid_.Col());
    // The grid gives the cell in its own pixels; the button lives in its own parent.
    const QPoint cell = host()->mapFromGlobal(grid_.mapToGlobal(QPoint(grid_.CellLeft(), grid_.CellTop())));
    button_.move(cell.x() + grid_.CellWidth() - button_.width(), cell.y());
    button_.show();
    button_.raise();
    button_.setFocus();
}

void CellItemChooser::gridClick() {
    hide();
    if (grid_.Rows() <= grid_.FixedRows())
        return;
    if (grid_.Col() == options_.itemColumn)
        showButton();
}

void CellItemChooser::buttonClick() {
    // The tree is toggled and the tag cleared either way, so a double-click needs a new node click
    // after opening.
    tree_.setVisible(tree_.isHidden());
    tree_.setTag(QString());
    if (tree_.isHidden())
        return;
    tree_.raise();
    grid_.setCol(options_.itemColumn);
    QWidget* treeHost = tree_.parentWidget() ? tree_.parentWidget() : &tree_;
    const QPoint below = treeHost->mapFromGlobal(button_.mapToGlobal(QPoint(0, button_.height())));
    // Only the cell's x is used: the tree hangs below the button, left-aligned with the cell.
    const QPoint cell = treeHost->mapFromGlobal(grid_.mapToGlobal(QPoint(grid_.CellLeft(), 0)));
    tree_.move(cell.x(), below.y());
    tree_.setFocus();
}

void CellItemChooser::nodeClick(const Node* node) {
    // A missing node or a heading leaves the tag as it was.
    if (!node || node->Key().startsWith(options_.headingKeyPrefix))
        return;
    tree_.setTag(node->Text());
}

void CellItemChooser::treeDblClick() {
    const QString tag = tree_.Tag();
    if (tag.isEmpty())
        return;
    const int row = grid_.Row();
    // Split at the first blank: "A01 Water fee" gives code "A01" and name "Water fee"; a tag
    // without a blank is all code with an empty name.
    const qsizetype blank = tag.indexOf(u' ');
    const QString name = blank < 0 ? QString() : tag.mid(blank + 1);
    const QString code = blank < 0 ? tag : tag.left(blank);
    grid_.setTextMatrix(row, options_.itemColumn, name);
    grid_.setTextMatrix(row, options_.codeColumn, code);
    hide();
    if (options_.chosen)
        options_.chosen(row, code, name);
}

} // namespace ui
