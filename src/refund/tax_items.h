#pragma once

#include "core/money.h"
#include "settings/tax_settings.h"

#include <QString>

#include <array>
#include <vector>

namespace refund {

// One invoicing item of an office; the settings keep the record and its query.
using TaxItem = settings::TaxItem;

// Every active charge item (any category), with the office's tax settings, ordered by category, then
// code. Throws data::DbError.
std::vector<TaxItem> queryTaxItems(const QString& officeCode);

// One node of the item tree: category nodes ("L" + category, picture "1") at the top, item nodes
// ("X" + code, text "code name", picture "2") under them. Items without a category have no heading to
// hang under and stand at the top level.
struct ItemTreeNode {
    QString parentKey;  // empty: top level
    QString key;
    QString text;
    QString image;
};
std::vector<ItemTreeNode> taxItemTree(const std::vector<TaxItem>& items);

// The invoicing items of the office last loaded, and the item last looked up by 查找当前税率.
class TaxItemCatalog {
public:
    void LoadTaxItems(const QString& officeCode);  // throws data::DbError
    void setItems(std::vector<TaxItem> items) { taxItems = std::move(items); }
    const std::vector<TaxItem>& items() const { return taxItems; }

    // The item with this code (blanks around it ignored); nullptr when there is none.
    const TaxItem* find(const QString& code) const;
    // Looks the code up, makes it the current item and returns its rate as a fraction (0.06 for 6 %);
    // 0, with the current item unchanged, when the code is not an item of the office.
    core::Money 查找当前税率(const QString& code);

    QString currentItemTaxSubject;
    QString currentItemTaxCode;
    QString currentItemTaxName;
    QString currentItemAccount;
    QString currentItemAccountName;
    QString currentItemCode;
    core::Money currentTaxRate;

private:
    std::vector<TaxItem> taxItems;
};

// The sixteen cells of a penalty line in the penalty-invoice grid.
using PenaltyLineCells = std::array<QString, 16>;
namespace penaltycol {
enum : int {
    Item = 0, Summary = 1, Unit = 2, Quantity = 3, UnitPrice = 4, Amount = 5, TaxRate = 6, Tax = 7,
    Account = 9, TaxAccount = 10, ChargeItem = 11, TaxItemCode = 12, TaxItemName = 13, UnitPriceExTax = 14,
    AmountExTax = 15
};
} // namespace penaltycol

// Writes the item chosen in the tree into a penalty line: item name and code, then, from the catalogue's
// current item, rate, tax, the amounts without tax, accounts and tax-disk code and name. Returns the
// exact rate the tax was worked out with.
core::Money applyChosenItem(TaxItemCatalog& catalog, PenaltyLineCells& line, const QString& code, const QString& name);

} // namespace refund
