#pragma once

#include "refund/penalty_recording.h"
#include "refund/penalty_tax.h"
#include "refund/tax_items.h"

#include <array>
#include <vector>

class QLineEdit;

namespace ui {
class FlexGrid;
class KeyedTree;
} // namespace ui

namespace refund {

// The penalty-invoice grid's rows as penalty lines, and back.
PenaltyLineCells penaltyLineOf(const ui::FlexGrid& grid, int row);
void setPenaltyLine(ui::FlexGrid& grid, int row, const PenaltyLineCells& cells);

// The lines to record, from row 1 down. A line's exact rate is its item's rate in the catalogue, used
// only when the rate the grid shows is that rate rounded (so an item was chosen from this catalogue).
std::vector<PenaltyLine> penaltyLinesOf(const ui::FlexGrid& grid, const TaxItemCatalog& catalog);

// The 税率 cells from row 1 down, for the checks of 确定收款.
QStringList penaltyRateTexts(const ui::FlexGrid& grid);

// Fills the item tree from the catalogue: categories collapsed, items under them.
void fillTaxItemTree(ui::KeyedTree& tree, const std::vector<TaxItem>& items);

// The totals boxes 金额合计, 收入合计, 税额合计 recomputed over every line.
struct PenaltyTotalBoxes {
    QLineEdit* amount = nullptr;  // Text5(5)
    QLineEdit* income = nullptr;  // Text5(6)
    QLineEdit* tax = nullptr;     // Text5(7)
};
// The totals of the penalty lines: what a recording or an invoice request carries, whatever the boxes show.
PenaltyTotals penaltyTotalsOf(const ui::FlexGrid& grid);
void recomputePenaltyTotals(const ui::FlexGrid& grid, const PenaltyTotalBoxes& boxes);

// What choosing an invoicing item does to a penalty line: rate, tax, amounts without tax, accounts,
// tax-disk code and name, then the totals.
void writeChosenTaxItem(ui::FlexGrid& grid, int row, TaxItemCatalog& catalog, const QString& code,
                        const QString& name, const PenaltyTotalBoxes& boxes);

} // namespace refund
