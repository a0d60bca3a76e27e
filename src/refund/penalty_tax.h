#pragma once

#include "core/money.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace refund {

// A charge item's 税率 is kept in percent (6 means 6 %); the penalty arithmetic works with the fraction,
// kept to four decimals so that 13.25 % stays 0.1325 and is not cut to the two decimals the grid shows.
core::Money rateFromPercent(core::Money percent);

// What a penalty line shows once its invoicing item is known. The amount includes the tax, so the tax is
// taken out of it: tax = rate × amount ÷ (1 + rate). The amount without tax is the amount less the
// rounded tax, so that the two always add up to the amount on the receipt.
struct LineTax {
    QString rateText;        // "0.00", what the 税率 column shows
    QString taxText;         // "0.00"
    QString unitPriceExTax;  // "0.000000"
    QString amountExTax;     // "0.00"
};
LineTax computeLineTax(QStringView unitPriceText, QStringView amountText, core::Money rate);

// The three totals of the penalty lines, each "0.00": amounts, tax and income (amounts less tax).
struct PenaltyTotals {
    QString amount;
    QString tax;
    QString income;
};
struct AmountAndTax {
    QString amount;  // the 金额 cell
    QString tax;     // the 税额 cell
};
PenaltyTotals computeTotals(const std::vector<AmountAndTax>& lines);

} // namespace refund
