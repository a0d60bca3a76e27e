/*
 * Loads an office's invoicing items, turns them into a two-level category/item tree, and fills a
 * penalty line from the item chosen there. 查找当前税率 stores the found item in the catalogue's
 * current-item fields, and applyChosenItem reads those fields right after calling it.
 */
#include "refund/tax_items.h"

#include "refund/penalty_tax.h"

namespace refund {

using core::Money;

std::vector<TaxItem> queryTaxItems(const QString& officeCode) { return settings::officeInvoicingItems(officeCode); }

std::vector<ItemTreeNode> taxItemTree(const std::vector<TaxItem>& items) {
    std::vector<ItemTreeNode> nodes;
    QString previous;
    for (const TaxItem& i : items) {
        // A heading is pushed only when the category differs from the previous item's, so the
        // items must arrive grouped by category.
        if (i.Category != previous)
            nodes.push_back({QString(), QStringLiteral("L") + i.Category, i.Category, QStringLiteral("1")});
        previous = i.Category;
        // Items with an empty category get an empty parent key and stand at the top level.
        nodes.push_back({i.Category.isEmpty() ? QString() : QStringLiteral("L") + i.Category,
                         QStringLiteral("X") + i.ChargeItemCode, i.ChargeItemCode + u' ' + i.ItemName,
                         QStringLiteral("2")});
    }
    return nodes;
}

void TaxItemCatalog::LoadTaxItems(const QString& officeCode) { taxItems = queryTaxItems(officeCode); }

const TaxItem* TaxItemCatalog::find(const QString& code) const {
    // Trimmed first, so " 101 " matches the item coded "101".
    const QString c = code.trimmed();
    for (const TaxItem& i : taxItems)
        if (i.ChargeItemCode == c)
            return &i;
    return nullptr;
}

Money TaxItemCatalog::查找当前税率(const QString& code) {
    const TaxItem* i = find(code);
    // An unknown code gives zero Money and leaves the current-item fields as the last successful
    // lookup set them.
    if (!i)
        return Money();
    currentItemTaxSubject = i->TaxAccountCode;
    currentItemTaxCode = i->TaxItemCode;
    currentItemTaxName = i->TaxItemName;
    currentItemAccount = i->AccountCode;
    currentItemAccountName = i->AccountName;
    currentItemCode = i->ChargeItemCode;
    return rateFromPercent(i->TaxRate);
}

Money applyChosenItem(TaxItemCatalog& catalog, PenaltyLineCells& line, const QString& code, const QString& name) {
    using namespace penaltycol;
    line[Item] = name;
    line[ChargeItem] = code;

    catalog.currentTaxRate = catalog.查找当前税率(line[ChargeItem]);
    // Works from the rate just looked up, so the lookup must come before this.
    const LineTax t = computeLineTax(line[UnitPrice], line[Amount], catalog.currentTaxRate);
    line[TaxRate] = t.rateText;
    line[Tax] = t.taxText;
    line[UnitPriceExTax] = t.unitPriceExTax;
    line[AmountExTax] = t.amountExTax;
    line[Account] = catalog.currentItemAccount;
    line[TaxAccount] = catalog.currentItemTaxSubject;
    line[ChargeItem] = catalog.currentItemCode;
    line[TaxItemCode] = catalog.currentItemTaxCode;
    line[TaxItemName] = catalog.currentItemTaxName;
    return catalog.currentTaxRate;
}

} // namespace refund
