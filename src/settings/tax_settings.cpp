/*
 * Reads and writes the per-office tax-disk settings of the charge items in 税控盘收费项目设置, and lists
 * the active charge items through two read-only joins. officeTaxSettings gives the screen its
 * rows; saveOfficeTaxSettings later reads the same rows again under a lock, through the same
 * storedColumnsOf, and compares them with those the screen loaded, so a save is refused when
 * another station changed, deleted or added a setting in between. Rates pass through taxRateValue:
 * empty text is stored as null and anything that is not a plain decimal is refused.
 * replaceOfficeTaxSettings overwrites a whole office in one transaction.
 */
#include "settings/tax_settings.h"

#include "data/dialect.h"
#include "data/sql.h"

#include <QRegularExpression>
#include <QSqlRecord>

#include <algorithm>

namespace settings {

using core::Money;
using data::nullIfEmpty;

namespace {

// A null column becomes empty text, so null and empty compare equal when stored rows are compared.
QString text(const QSqlRecord& r, const char* field) {
    const QVariant v = r.value(QString::fromUtf8(field));
    return v.isNull() ? QString() : v.toString();
}

// A bad rate becomes a DbError, thrown before the enclosing transaction's commit like a database
// failure.
QVariant rateOrThrow(const QString& rate) {
    const std::optional<QVariant> v = taxRateValue(rate);
    if (!v)
        throw data::DbError(QStringLiteral("税率“%1”不是有效的数字").arg(rate));
    return *v;
}

// Empty account, tax-item code and name are stored as null; the charge item code goes in as given.
// The Id of the entry is not used.
void insertEntry(const QString& officeCode, const TaxSettingEntry& e) {
    static const QString sql = QStringLiteral(
        "INSERT INTO 税控盘收费项目设置 (管理处, DH, 应税科目, SKDH, SKXM, 税率) VALUES (?, ?, ?, ?, ?, ?)");
    data::executeExpect(sql,
                        {officeCode, e.ChargeItemCode, nullIfEmpty(e.TaxAccountCode), nullIfEmpty(e.TaxItemCode),
                         nullIfEmpty(e.TaxItemName), rateOrThrow(e.TaxRate)},
                        1, QStringLiteral("开票项目设置"));
}

// The columns a setting row stores, as both the screen's read and the save's check read them.
ChargeItemTaxSetting storedColumnsOf(const QSqlRecord& r) {
    ChargeItemTaxSetting s;
    s.Id = r.value(QStringLiteral("ID")).toLongLong();
    s.OfficeCode = text(r, "管理处");
    s.ChargeItemCode = text(r, "DH");
    s.TaxItemCode = text(r, "SKDH");
    s.TaxItemName = text(r, "SKXM");
    s.TaxRate = text(r, "税率");
    s.TaxAccountCode = text(r, "应税科目");
    return s;
}

// The office's rows without the account join, read for update inside a save's transaction.
std::vector<ChargeItemTaxSetting> storedOfficeRows(const QString& officeCode) {
    // The lock hint is placed between the table name and WHERE, so the rows are held until the
    // save's commit.
    const QString sql = QStringLiteral("SELECT ID, 管理处, DH, SKDH, SKXM, 税率, 应税科目 FROM 税控盘收费项目设置%1 "
                                       "WHERE 管理处 = ?")
                            .arg(data::dialect::holdLock());
    std::vector<ChargeItemTaxSetting> rows;
    for (const QSqlRecord& r : data::select(sql, {officeCode}))
        rows.push_back(storedColumnsOf(r));
    return rows;
}

// The columns a row stores, read the same way on both sides.
bool sameStoredValues(const ChargeItemTaxSetting& a, const ChargeItemTaxSetting& b) {
    // Id and the joined account columns are left out: only what a row stores is compared.
    return a.OfficeCode == b.OfficeCode && a.ChargeItemCode == b.ChargeItemCode && a.TaxItemCode == b.TaxItemCode &&
           a.TaxItemName == b.TaxItemName && a.TaxRate == b.TaxRate && a.TaxAccountCode == b.TaxAccountCode;
}

} // namespace

std::vector<ChargeItemTaxSetting> officeTaxSettings(const QString& officeCode) {
    static const QString sql = QStringLiteral(
        "SELECT t.ID, t.管理处, t.DH, t.SKDH, t.SKXM, t.税率, t.应税科目, a.科目代号, a.科目名称 "
        "FROM 税控盘收费项目设置 t LEFT JOIN 财务科目 a ON t.应税科目 = a.科目代号 "
        "WHERE t.管理处 = ?");
    std::vector<ChargeItemTaxSetting> rows;
    for (const QSqlRecord& r : data::select(sql, {officeCode})) {
        ChargeItemTaxSetting s = storedColumnsOf(r);
        // Taken from the joined chart code, not from 应税科目: a setting naming an account absent from
        // the chart keeps its 应税科目 text but has accountFound false.
        s.accountFound = !r.value(QStringLiteral("科目代号")).isNull();
        s.AccountCode = text(r, "科目代号");
        s.AccountName = text(r, "科目名称");
        rows.push_back(std::move(s));
    }
    return rows;
}

std::vector<InvoicingChargeItem> activeInvoicingChargeItems() {
    static const QString sql = QStringLiteral(
        "SELECT s.DH, s.XM, s.显示名称, s.终止日期, s.应税科目, a.科目名称, a.科目代号 "
        "FROM SETUPSFXM s LEFT JOIN 财务科目 a ON s.应税科目 = a.科目代号 "
        "WHERE s.终止日期 IS NULL");
    return data::selectAs<InvoicingChargeItem>(sql, {}, [](const QSqlRecord& r) {
        return InvoicingChargeItem{text(r, "DH"), text(r, "XM"), text(r, "显示名称"), text(r, "科目代号"),
                                   text(r, "科目名称")};
    });
}

std::vector<TaxItem> officeInvoicingItems(const QString& officeCode) {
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
        // An item the office has not set up has a null 税率, read as empty text before it is parsed.
        i.TaxRate = Money::parse(text(r, "税率"));
        i.TaxAccountCode = text(r, "应税科目");
        i.TaxItemCode = text(r, "SKDH");
        i.TaxItemName = text(r, "SKXM");
        items.push_back(std::move(i));
    }
    return items;
}

std::optional<QVariant> taxRateValue(const QString& text) {
    if (text.isEmpty())
        return data::nullText();
    // Digits with an optional point and decimals, or a point and digits: "6", "6.", "0.06" and
    // ".5" pass; "-1", "1e2" and " 6" do not. The text itself is returned, not a converted number.
    static const QRegularExpression number(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    return QVariant(text);
}

TaxSettingsSave saveOfficeTaxSettings(const QString& officeCode, const std::vector<TaxSettingEntry>& entries,
                                      const std::vector<ChargeItemTaxSetting>& loaded) {
    static const QString update =
        QStringLiteral("UPDATE 税控盘收费项目设置 SET 应税科目 = ?, SKDH = ?, SKXM = ?, 税率 = ? WHERE ID = ?");
    data::Transaction t;
    // The office's rows as they stand now, held until the commit: nobody can add or change one between
    // this comparison and the writes below.
    const std::vector<ChargeItemTaxSetting> stored = storedOfficeRows(officeCode);
    const auto storedById = [&](qint64 id) -> const ChargeItemTaxSetting* {
        for (const ChargeItemTaxSetting& s : stored)
            if (s.Id == id)
                return &s;
        return nullptr;
    };
    QStringList changed, alreadySet;
    for (const TaxSettingEntry& e : entries) {
        // Id 0 marks a row not yet stored; it is refused when the office now has any setting for
        // that item, such as one saved by another operator meanwhile.
        if (e.Id == 0) {
            if (std::any_of(stored.begin(), stored.end(),
                            [&](const ChargeItemTaxSetting& s) { return s.ChargeItemCode == e.ChargeItemCode; }))
                alreadySet << e.ChargeItemCode;
            continue;
        }
        const auto was =
            std::find_if(loaded.begin(), loaded.end(), [&](const ChargeItemTaxSetting& s) { return s.Id == e.Id; });
        const ChargeItemTaxSetting* now = storedById(e.Id);
        // Counted as changed when the id was not loaded, is no longer stored (deleted), or any
        // stored column differs from what was loaded.
        if (was == loaded.end() || !now || !sameStoredValues(*was, *now))
            changed << e.ChargeItemCode;
    }
    // Rolled back when refused: nothing was written. A changed row is named first: either way the screen
    // has to show the office as it now stands.
    if (!changed.isEmpty())
        return {TaxSettingsSave::Changed, changed};
    if (!alreadySet.isEmpty())
        return {TaxSettingsSave::AlreadySet, alreadySet};
    // The writes start only after every entry passed both checks; a bad rate or an unexpected row
    // count throws before the commit.
    for (const TaxSettingEntry& e : entries) {
        if (e.Id == 0) {
            insertEntry(officeCode, e);
            continue;
        }
        data::executeExpect(update,
                            {nullIfEmpty(e.TaxAccountCode), nullIfEmpty(e.TaxItemCode), nullIfEmpty(e.TaxItemName),
                             rateOrThrow(e.TaxRate), qlonglong(e.Id)},
                            1, QStringLiteral("开票项目设置"));
    }
    t.commit();
    return {};
}

void replaceOfficeTaxSettings(const QString& targetOfficeCode, const std::vector<TaxSettingEntry>& entries) {
    data::Transaction t;
    // The target's rows are all deleted and the entries inserted under the target's code; the
    // source rows' ids are not carried over.
    data::execute(QStringLiteral("DELETE FROM 税控盘收费项目设置 WHERE 管理处 = ?"), {targetOfficeCode});
    for (const TaxSettingEntry& e : entries)
        insertEntry(targetOfficeCode, e);
    t.commit();
}

} // namespace settings
