#include "refund/penalty_tax.h"

namespace refund {

using core::Money;

Money rateFromPercent(Money percent) { return percent.dividedBy(Money::fromUnits(100)); }

LineTax computeLineTax(QStringView unitPriceText, QStringView amountText, Money rate) {
    const Money price = Money::parse(unitPriceText);
    const Money amount = Money::parse(amountText);
    const qint64 onePlusRate = Money::kScale + rate.raw();  // 1 + rate, four decimals

    LineTax t;
    t.rateText = rate.toText2();
    // Worked exactly on the scaled integers: amount × rate ÷ (1 + rate), then rounded once for display,
    // so that no intermediate rounding can move the cent. The product of two four-decimal values
    // outgrows 64 bits from a penalty of about 1.5 × 10^12 at 6 %: it is worked in 128 bits.
    const QString tax = core::formatProductQuotient(amount.raw(), rate.raw(), onePlusRate * Money::kScale, 2);
    t.taxText = tax;
    t.unitPriceExTax = core::formatQuotient(price.raw(), onePlusRate, 6);
    t.amountExTax = (amount - Money::parse(tax)).toText2();
    return t;
}

PenaltyTotals computeTotals(const std::vector<AmountAndTax>& lines) {
    Money amount;
    Money tax;
    for (const AmountAndTax& l : lines) {
        amount = (amount + Money::parse(l.amount)).rounded(2);
        tax = (tax + Money::parse(l.tax)).rounded(2);
    }
    return {amount.toText2(), tax.toText2(), (amount - tax).toText2()};
}

} // namespace refund
