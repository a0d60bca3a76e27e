#include "refund/tax_items.h"

#include "data/sql.h"
#include "refund/penalty_tax.h"

#include <QSqlRecord>

namespace refund {

using core::Money;

namespace {

QString text(const QSqlRecord& r, const char* field) {
    const QVariant v = r.value(QString::fromUtf8(field));
    return v.isNull() ? QString() : v.toString();
}

} // namespace

std::vector<TaxItem> queryTaxItems(const QString& officeCode) {
    // The office condition sits in the join, not in WHERE: an item the office has not set up must still
    // be offered (with rate 0), not dropped.
    static const QString sql = QStringLiteral(
        "SELECT s.DH, s.XM, s.对应科目, s.收费类别, a.科目名称, t.SKDH, t.SKXM, t.税率, t.应税科目 "
        "FROM SETUPSFXM s "
        "LEFT JOIN 财务科目 a ON s.对应科目 = a.科目代号 "
        "LEFT JOIN 税控盘收费项目设置 t ON t.DH = s.DH AND t.管理处 = ? "
        "WHERE s.终止日期 IS NULL "
        "ORDER BY s.收费类别, s.DH");
    std::vector<TaxItem> items;
    for (const QSqlRecord& r : data::select(sql, {officeCode})) {
        TaxItem i;
        i.ChargeItemCode = text(r, "DH");
        i.ItemName = text(r, "XM");
        i.AccountCode = text(r, "对应科目");
        i.AccountName = text(r, "科目名称");
        i.Category = text(r, "收费类别");
        i.TaxRate = Money::parse(text(r, "税率"));
        i.TaxAccountCode = text(r, "应税科目");
        i.TaxItemCode = text(r, "SKDH");
        i.TaxItemName = text(r, "SKXM");
        items.push_back(std::move(i));
    }
    return items;
}

std::vector<ItemTreeNode> taxItemTree(const std::vector<TaxItem>& items) {
    std::vector<ItemTreeNode> nodes;
    QString previous;
    for (const TaxItem& i : items) {
        if (i.Category != previous)
            nodes.push_back({QString(), QStringLiteral("L") + i.Category, i.Category, QStringLiteral("1")});
        previous = i.Category;
        nodes.push_back({i.Category.isEmpty() ? QString() : QStringLiteral("L") + i.Category,
                         QStringLiteral("X") + i.ChargeItemCode, i.ChargeItemCode + u' ' + i.ItemName,
                         QStringLiteral("2")});
    }
    return nodes;
}

void TaxItemCatalog::LoadTaxItems(const QString& officeCode) { taxItems = queryTaxItems(officeCode); }

const TaxItem* TaxItemCatalog::find(const QString& code) const {
    const QString c = code.trimmed();
    for (const TaxItem& i : taxItems)
        if (i.ChargeItemCode == c)
            return &i;
    return nullptr;
}

Money TaxItemCatalog::查找当前税率(const QString& code) {
    const TaxItem* i = find(code);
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
