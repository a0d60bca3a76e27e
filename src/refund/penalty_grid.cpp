/*
 * Links the penalty FlexGrid to the penalty tax logic. Rows are copied out as fixed-size cell
 * arrays, passed to the penalty_tax functions, and written back only where a cell changed. Data
 * rows start after the grid's fixed rows. writeChosenTaxItem chains these steps: read the row,
 * apply the chosen item, write it back, then recompute the totals into the text boxes.
 */
#include "refund/penalty_grid.h"

#include "refund/penalty_tax.h"
#include "ui/flex_grid.h"
#include "ui/keyed_tree.h"

#include <QLineEdit>

namespace refund {

PenaltyLineCells penaltyLineOf(const ui::FlexGrid& grid, int row) {
    PenaltyLineCells cells;
    for (int c = 0; c < int(cells.size()); ++c)
        cells[c] = grid.TextMatrix(row, c);
    return cells;
}

void setPenaltyLine(ui::FlexGrid& grid, int row, const PenaltyLineCells& cells) {
    for (int c = 0; c < int(cells.size()); ++c)
        if (grid.TextMatrix(row, c) != cells[c])
            grid.setTextMatrix(row, c, cells[c]);
}

std::vector<PenaltyLine> penaltyLinesOf(const ui::FlexGrid& grid, const TaxItemCatalog& catalog) {
    std::vector<PenaltyLine> lines;
    for (int r = grid.FixedRows(); r < grid.Rows(); ++r) {
        PenaltyLine l{penaltyLineOf(grid, r), std::nullopt};
        const QString& shown = l.cells[penaltycol::TaxRate];
        // exactRate is set only when the cell still shows the catalog rate exactly as toText2
        // formats it. A rate typed by hand, a charge item missing from the catalog, or an empty
        // rate cell leaves it empty.
        if (const TaxItem* item = catalog.find(l.cells[penaltycol::ChargeItem]); item && !shown.isEmpty()) {
            const core::Money exact = rateFromPercent(item->TaxRate);
            if (exact.toText2() == shown)
                l.exactRate = exact;
        }
        lines.push_back(l);
    }
    return lines;
}

QStringList penaltyRateTexts(const ui::FlexGrid& grid) {
    QStringList rates;
    for (int r = grid.FixedRows(); r < grid.Rows(); ++r)
        rates << grid.TextMatrix(r, penaltycol::TaxRate);
    return rates;
}

void fillTaxItemTree(ui::KeyedTree& tree, const std::vector<TaxItem>& items) {
    // The tree is cleared first and every added node starts collapsed; a null result from add is
    // skipped.
    tree.clear();
    for (const ItemTreeNode& n : taxItemTree(items))
        if (ui::Node* node = tree.add(n.parentKey, n.key, n.text, n.image))
            node->setExpanded(false);
}

PenaltyTotals penaltyTotalsOf(const ui::FlexGrid& grid) {
    std::vector<AmountAndTax> lines;
    for (int r = grid.FixedRows(); r < grid.Rows(); ++r)
        lines.push_back({grid.TextMatrix(r, penaltycol::Amount), grid.TextMatrix(r, penaltycol::Tax)});
    return computeTotals(lines);
}

void recomputePenaltyTotals(const ui::FlexGrid& grid, const PenaltyTotalBoxes& boxes) {
    const PenaltyTotals t = penaltyTotalsOf(grid);
    // Any null box is skipped; the others are still filled.
    if (boxes.amount)
        boxes.amount->setText(t.amount);
    if (boxes.tax)
        boxes.tax->setText(t.tax);
    if (boxes.income)
        boxes.income->setText(t.income);
}

void writeChosenTaxItem(ui::FlexGrid& grid, int row, TaxItemCatalog& catalog, const QString& code,
                        const QString& name, const PenaltyTotalBoxes& boxes) {
    PenaltyLineCells cells = penaltyLineOf(grid, row);
    applyChosenItem(catalog, cells, code, name);
    setPenaltyLine(grid, row, cells);
    // The totals are recomputed from the grid after the write, so they include the row's new
    // cells.
    recomputePenaltyTotals(grid, boxes);
}

} // namespace refund
