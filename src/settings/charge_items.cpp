/*
 * Reads and writes the charge-item table SETUPSFXM for the deposit-item screen: it lists the
 * deposit items, proposes a code for a new one, and inserts, updates and deletes items. Every
 * lookup by code drops trailing blanks on both sides, through codeValue in C++ and the dialect's
 * rtrim on the column. The insert and the delete each run their check and their write inside one
 * data::Transaction, and they return before commit when the check refuses. Code lookups do not
 * filter on 押金, so any category's row with that code is found.
 */
#include "settings/charge_items.h"

#include "data/dialect.h"
#include "data/records.h"
#include "data/sql.h"

#include <QSet>
#include <QSqlRecord>

#include <algorithm>

namespace settings {

using data::dialect::rtrim;

namespace {

// SQL Server's "=" ignores trailing blanks; codes are compared the same way on every engine.
QString codeValue(const QString& code) {
    // Only trailing blanks are dropped, so "01  " gives "01" while " 01" stays as it is.
    qsizetype n = code.size();
    while (n > 0 && code.at(n - 1) == QLatin1Char(' '))
        --n;
    return code.left(n);
}

// Code, and any value without its own case, sorts by DH.
QString orderColumn(DepositItemOrder order) {
    switch (order) {
    case DepositItemOrder::Name:
        return QStringLiteral("XM");
    case DepositItemOrder::Account:
        return QStringLiteral("对应科目");
    case DepositItemOrder::Category:
        return QStringLiteral("收费类别");
    case DepositItemOrder::BillKind:
        return QStringLiteral("票据类型");
    case DepositItemOrder::Code:
        break;
    }
    return QStringLiteral("DH");
}

// An empty string is not all digits, and only ASCII 0 to 9 count as digits.
bool allDigits(const QString& s) {
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Digit strings without their leading zeros ("" for zero), compared by length and then as text: the
// comparison of numbers of any size.
QString significant(const QString& digits) {
    // "007" gives "7" and "000" gives "", which sorts below every other number.
    qsizetype i = 0;
    while (i < digits.size() && digits.at(i) == u'0')
        ++i;
    return digits.mid(i);
}
// Takes significant forms: "99" against "100" is decided by length (2 < 3), and texts of equal
// length compare digit by digit.
bool numberLess(const QString& a, const QString& b) { return a.size() != b.size() ? a.size() < b.size() : a < b; }

// Adds one with carry: "199" gives "200". When the carry runs past the first digit a 1 is put in
// front, so "99" gives "100" and "" gives "1".
QString plusOne(QString digits) {
    qsizetype i = digits.size() - 1;
    for (; i >= 0 && digits.at(i) == u'9'; --i)
        digits[i] = u'0';
    if (i < 0)
        return QLatin1Char('1') + digits;
    digits[i] = QChar(digits.at(i).unicode() + 1);
    return digits;
}

// Format "00": at least two digits.
QString twoDigits(const QString& digits) { return digits.size() < 2 ? digits.rightJustified(2, u'0') : digits; }

// The order must match both the INSERT column list after DH and the UPDATE SET list. The category
// is always the deposit word, whatever the entry holds.
QVariantList columnValues(const DepositItemEntry& e) {
    return {e.ItemName, data::nullIfEmpty(e.Remark), e.AccountCode, e.DisplayName, data::words::DepositCategory,
            e.TaxRate.toPlainText(), data::nullIfEmpty(e.TaxAccountCode)};
}

// Searches every category, so a code used by any charge item counts as taken.
bool codeExists(const QString& code) {
    return data::selectFirst(QStringLiteral("SELECT DH FROM SETUPSFXM WHERE %1 = ?").arg(rtrim(QStringLiteral("DH"))),
                             {codeValue(code)})
        .has_value();
}

} // namespace

// Ordering by length and then by text sorts all-digit codes as numbers, so "9" comes before "10".
std::vector<ChargeItem> DepositItems(DepositItemOrder order) {
    const QString column = orderColumn(order);
    QString sql = QStringLiteral("SELECT DH, XM, 显示名称, 收费类别, 对应科目, 票据类型, 税率, 应税科目, bz "
                                 "FROM SETUPSFXM WHERE 押金 = 1 ORDER BY %1, %2")
                      .arg(data::dialect::len(column), column);
    // Items that agree on the column keep their code order.
    if (order != DepositItemOrder::Code)
        sql += QStringLiteral(", %1, DH").arg(data::dialect::len(QStringLiteral("DH")));
    // Null columns come back as empty strings through toString; only the tax rate keeps null, as
    // nullopt.
    return data::selectAs<ChargeItem>(sql, {}, [](const QSqlRecord& r) {
        ChargeItem item;
        item.ChargeItemCode = r.value(0).toString();
        item.ItemName = r.value(1).toString();
        item.DisplayName = r.value(2).toString();
        item.Category = r.value(3).toString();
        item.AccountCode = r.value(4).toString();
        item.BillKind = r.value(5).toString();
        if (!r.value(6).isNull())
            item.TaxRate = core::Money::parse(r.value(6).toString());
        item.TaxAccountCode = r.value(7).toString();
        item.Remark = r.value(8).toString();
        return item;
    });
}

// Codes are trimmed before use. With {"01", "02", "A1"}, the greatest is "2", plusOne gives "3",
// and twoDigits gives "03".
QString NextItemCode(const std::vector<QString>& existingCodes) {
    QSet<QString> taken;
    QString greatest;  // significant digits of the greatest all-digit code
    for (const QString& raw : existingCodes) {
        const QString code = raw.trimmed();
        taken.insert(code);
        if (allDigits(code) && numberLess(greatest, significant(code)))
            greatest = significant(code);
    }
    QString next = twoDigits(plusOne(greatest.isEmpty() ? QStringLiteral("0") : greatest));
    while (taken.contains(next))
        next = twoDigits(plusOne(next));
    return next;
}

QString NextItemCode() {
    std::vector<QString> codes;
    for (const QSqlRecord& r : data::select(QStringLiteral("SELECT DH FROM SETUPSFXM")))
        codes.push_back(r.value(0).toString());
    return NextItemCode(codes);
}

// The existence check runs inside the same transaction as the insert. CodeTaken returns before
// commit.
SaveOutcome InsertDepositItem(const DepositItemEntry& e) {
    data::Transaction tx;
    if (codeExists(e.ChargeItemCode))
        return SaveOutcome::CodeTaken;
    // DH comes first, then the shared columns. 票据类型 and its placeholder are appended last, only
    // when a kind was chosen, and 押金 is the literal 1 between them.
    QVariantList params{e.ChargeItemCode};
    params << columnValues(e);
    QString sql = QStringLiteral("INSERT INTO SETUPSFXM (DH, XM, bz, 对应科目, 显示名称, 收费类别, 税率, 应税科目, 押金");
    if (!e.BillKind.isEmpty()) {
        sql += QStringLiteral(", 票据类型) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?)");
        params << e.BillKind;
    } else {
        sql += QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)");
    }
    data::executeExpect(sql, params, 1, QStringLiteral("押金项目"));
    tx.commit();
    return SaveOutcome::Saved;
}

// Matches any row with the trimmed code, whatever its category, and sets both deposit marks on it.
SaveOutcome UpdateDepositItem(const QString& code, const DepositItemEntry& e) {
    QVariantList params = columnValues(e);
    QString sql = QStringLiteral("UPDATE SETUPSFXM SET XM = ?, bz = ?, 对应科目 = ?, 显示名称 = ?, 收费类别 = ?, 税率 = ?, "
                                 "应税科目 = ?, 押金 = 1");
    if (!e.BillKind.isEmpty()) {
        sql += QStringLiteral(", 票据类型 = ?");
        params << e.BillKind;
    }
    sql += QStringLiteral(" WHERE %1 = ?").arg(rtrim(QStringLiteral("DH")));
    params << codeValue(code);
    // DH is the table's key: one row at most.
    return data::execute(sql, params) == 0 ? SaveOutcome::Missing : SaveOutcome::Saved;
}

ItemUse ChargeItemUse(const QString& code) {
    struct Check {
        ItemUse use;
        const char* table;
        const char* column;
    };
    // The checks run in this order, and the first hit is the answer, so an item with both deposit
    // records and receipt lines reports DepositRecords.
    static const Check checks[] = {{ItemUse::DepositRecords, "WYZJ", "ZJ_LX"},
                                   {ItemUse::ReceiptLines, "票据开票数据", "收费项目代号"},
                                   {ItemUse::TaxSettings, "税控盘收费项目设置", "DH"}};
    for (const Check& c : checks) {
        const QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?")
                                .arg(QString::fromUtf8(c.table), rtrim(QString::fromUtf8(c.column)));
        if (data::selectFirst(sql, {codeValue(code)}))
            return c.use;
    }
    return ItemUse::None;
}

// When the item is in use, the result carries the use with deleted false, and nothing is
// committed.
DeleteResult DeleteDepositItem(const QString& code) {
    data::Transaction tx;
    DeleteResult result;
    result.use = ChargeItemUse(code);
    if (result.use != ItemUse::None)
        return result;
    result.deleted =
        data::execute(QStringLiteral("DELETE FROM SETUPSFXM WHERE %1 = ?").arg(rtrim(QStringLiteral("DH"))), {codeValue(code)}) > 0;
    tx.commit();
    return result;
}

} // namespace settings
