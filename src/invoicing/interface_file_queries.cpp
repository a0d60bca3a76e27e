/*
 * Holds the interface-file screen's database statements, each bound through data::execute, select
 * or selectFirst. The receipt checks all require the row to have no 开票日期, 作废日期 or 核销日期. The
 * start-number advance and the spoiled marking put their guard inside the UPDATE's WHERE clause,
 * so a row changed by someone else meanwhile is skipped and left as it was.
 */
#include "invoicing/interface_file_queries.h"

#include "data/records.h"
#include "data/sql.h"

#include <QSqlRecord>

#include <optional>

namespace invoicing {

StartNoAdvance AdvanceExportStartNo(const QString& officeCode, qint32 noPrefix, qint32 usedStartNo) {
    // The sum is widened to 64 bits so that a used number of 2147483647 gives 2147483648 rather
    // than overflowing.
    const qint64 next = qint64(usedStartNo) + 1;
    // With a stored 41 and a used 41, the number becomes 42. With a stored 45, or a different 编号字,
    // no row matches.
    if (data::execute(QStringLiteral("UPDATE 设置管理处 SET 起始编号 = ? WHERE GYD_DH = ? AND 编号字 = ? "
                                     "AND (起始编号 IS NULL OR 起始编号 < ?)"),
                      {qlonglong(next), officeCode, noPrefix, qlonglong(next)}) == 1)
        return StartNoAdvance::Advanced;
    // Zero updated rows can mean two things, so a second lookup separates an office that exists
    // and is already past from an office that is missing.
    return data::selectFirst(QStringLiteral("SELECT GYD_DH FROM 设置管理处 WHERE GYD_DH = ?"), {officeCode})
               ? StartNoAdvance::AlreadyPast
               : StartNoAdvance::OfficeMissing;
}

QStringList VatReceiptTypeTexts() {
    QStringList texts;
    for (const QSqlRecord& r : data::select(QStringLiteral("SELECT 票据类型代号, 票据类型 FROM 票据类型 "
                                                           "WHERE 票据类型 LIKE ? ORDER BY 票据类型代号"),
                                            {QStringLiteral("%增值税%")}))
        texts << r.value(0).toString() + u' ' + r.value(1).toString();
    return texts;
}

QStringList BooksHoldingFreeNumber(const QString& receiptNo, const QStringList& books) {
    // An empty book list returns at once, so the query is never built with an empty IN ().
    if (books.isEmpty())
        return {};
    // The number is bound first and the books after it, in the same order as the placeholders
    // appear in the statement.
    QVariantList params{receiptNo};
    for (const QString& b : books)
        params << b;
    QStringList found;
    for (const QSqlRecord& r : data::select(
             QStringLiteral("SELECT 入库单编号 FROM 票据 WHERE 票据编号 = ? AND 入库单编号 IN (%1) "
                            "AND 开票日期 IS NULL AND 作废日期 IS NULL AND 核销日期 IS NULL ORDER BY 入库单编号")
                 .arg(data::placeholders(int(books.size()))),
             params))
        found << r.value(0).toString();
    return found;
}

bool IsFreeReceiptRow(qint64 id, const QString& stockInNo, const QString& receiptNo) {
    return data::selectFirst(QStringLiteral("SELECT ID FROM 票据 WHERE ID = ? AND 入库单编号 = ? AND 票据编号 = ? "
                                            "AND 开票日期 IS NULL AND 作废日期 IS NULL AND 核销日期 IS NULL"),
                             {qlonglong(id), stockInNo, receiptNo})
        .has_value();
}

qint64 FreeReceiptRowId(const QString& stockInNo, const QString& receiptNo) {
    const std::optional<QSqlRecord> r =
        data::selectFirst(QStringLiteral("SELECT ID FROM 票据 WHERE 入库单编号 = ? AND 票据编号 = ? "
                                         "AND 开票日期 IS NULL AND 作废日期 IS NULL AND 核销日期 IS NULL"),
                          {stockInNo, receiptNo});
    // Returns 0 when no row matches, and callers treat 0 as "none".
    return r ? r->value(0).toLongLong() : 0;
}

QStringList MarkNumbersSpoiled(const std::vector<SpoiledNumber>& numbers, const QString& userCode,
                               const QDateTime& at) {
    QStringList taken;
    // The commit comes only after every update has run, so a throw from the loop leaves before the
    // commit.
    data::Transaction t;
    for (const SpoiledNumber& n : numbers) {
        const int rows = data::execute(QStringLiteral("UPDATE 票据 SET 作废日期 = ?, 作废原因 = ?, 作废人 = ? "
                                                      "WHERE ID = ? AND 开票日期 IS NULL AND 作废日期 IS NULL"),
                                       {at, data::words::VoidSpoiled, userCode, qlonglong(n.id)});
        // Zero rows means the number was printed or voided after it was listed. More than one row
        // aborts the whole batch before the commit.
        if (rows == 0)
            taken << n.receiptNo;
        else if (rows != 1)
            throw data::DbError(QStringLiteral("票据 %1 不止一行").arg(n.receiptNo));
    }
    t.commit();
    return taken;
}

} // namespace invoicing
