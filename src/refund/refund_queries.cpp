/*
 * Reads deposit receipts for a refund and records a refund that carries no penalty.
 * openDepositReceipts lists the receipts with a deposit item that are not refunded, voided or
 * exchanged, for a household in an office or else for a contract. loadDepositReceipt reads one
 * receipt's header and its lines. recordRefundWithoutPenalty backfills deposit records and sets
 * the refund mark in one transaction, reading the mark back when the commit's answer is lost.
 */
#include "refund/refund_queries.h"

#include "data/sql.h"

#include <QSqlRecord>

namespace refund {

std::vector<OpenReceipt> openDepositReceipts(const QStringList& depositItemCodes, qint64 householdId,
                                             const QString& officeCode, const QString& contractNo) {
    // The item codes come first among the parameters, matching the placeholders of the IN list.
    QVariantList params;
    for (const QString& c : depositItemCodes)
        params << c;
    QString sql = QStringLiteral("SELECT ID, 入库单编号, 票据编号, 开票日期 FROM 票据"
                                 " WHERE ID IN (SELECT 票据ID FROM 票据开票数据 WHERE 收费项目代号 IN (%1))"
                                 " AND 退款日期 IS NULL AND 作废日期 IS NULL AND 内换日期 IS NULL")
                      .arg(data::placeholders(int(depositItemCodes.size())));
    if (depositItemCodes.isEmpty())
        params << QVariant(QMetaType::fromType<QString>());  // "IN (?)" with a null matches nothing
    // A household of 0 means none, so the contract number selects instead. Parameters are appended
    // in the same order as their conditions.
    if (householdId != 0) {
        sql += QStringLiteral(" AND ZH_ID = ? AND 管理处 = ?");
        params << qlonglong(householdId) << officeCode;
    } else {
        sql += QStringLiteral(" AND 合同编号 = ?");
        params << contractNo;
    }
    // Oldest first, then by book and number, so the list order is stable for equal dates.
    sql += QStringLiteral(" ORDER BY 开票日期, 入库单编号, 票据编号");
    return data::selectAs<OpenReceipt>(sql, params, [](const QSqlRecord& r) {
        return OpenReceipt{r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toString(),
                           data::dateText(data::dateFromDb(r.value(3)))};
    });
}

DepositReceipt loadDepositReceipt(const QString& stockInNo, const QString& receiptNo) {
    // The inner join gives one row per line, so a receipt with no lines yields no rows and a
    // default DepositReceipt.
    const auto rows = data::select(
        QStringLiteral("SELECT p.入库单编号, p.票据编号, p.开票日期, p.开票人, p.付款人, p.地址, p.备注, p.收款方式,"
                       " p.税号, p.账号, l.ID AS 行ID, l.项目, l.摘要, l.单位, l.数量, l.单价, l.金额, l.科目代号,"
                       " l.应税科目, l.收费项目代号"
                       " FROM 票据 p INNER JOIN 票据开票数据 l ON p.ID = l.票据ID"
                       " WHERE p.入库单编号 = ? AND p.票据编号 = ? ORDER BY l.ID"),
        {stockInNo, receiptNo});
    DepositReceipt out;
    for (const QSqlRecord& r : rows) {
        auto t = [&r](const char* name) { return r.value(QString::fromUtf8(name)).toString(); };
        // Every row carries the same receipt columns, so the header is set again on each row and
        // the last one stays.
        out.header = {t("入库单编号"), t("票据编号"), t("开票人"), t("收款方式"),
                      data::dateText(data::dateFromDb(r.value(QStringLiteral("开票日期")))),
                      t("付款人"), t("税号"), t("地址"), t("账号"), t("备注")};
        DepositReceiptLine line;
        line.id = r.value(QStringLiteral("行ID")).toLongLong();
        line.item = t("项目");
        line.summary = t("摘要");
        line.unit = t("单位");
        // Numbers as stored, read in their plain decimal form.
        const auto number = [&r](const QString& name) { return data::numberText(r.value(name)); };
        // A null quantity becomes "0". Unit price and amount are parsed from the plain decimal
        // text of the stored number.
        line.quantity = r.value(QStringLiteral("数量")).isNull() ? QStringLiteral("0") : number(QStringLiteral("数量"));
        line.unitPrice = core::Money::parse(number(QStringLiteral("单价")));
        line.amount = core::Money::parse(number(QStringLiteral("金额")));
        line.accountCode = t("科目代号");
        line.taxAccountCode = t("应税科目");
        line.chargeItemCode = t("收费项目代号");
        out.lines.push_back(line);
    }
    return out;
}

// Returns nullopt once committed, and an UnansweredRefund with what a new connection found when
// the commit's answer was lost. Other exceptions leave the transaction uncommitted and reach the
// caller.
std::optional<UnansweredRefund> recordRefundWithoutPenalty(const QString& stockInNo, const QString& receiptNo,
                                                           const QDate& refundDate,
                                                           const std::vector<data::DepositRecord>& backfillIfMissing) {
    try {
        data::Transaction tx;
        // Backfill runs only when the receipt has no deposit records, so records are not written
        // twice.
        if (data::depositRecordCount(stockInNo, receiptNo) == 0)
            data::insertDepositRecords(backfillIfMissing);
        data::markDepositReceiptRefunded(stockInNo, receiptNo, refundDate);
        tx.commit();
        return std::nullopt;
    } catch (const data::CommitUnknown& e) {
        return UnansweredRefund{data::findOutCommit([&] { return data::refundMarksStand(stockInNo, receiptNo, refundDate); }),
                                e.timedOut()};
    }
}

} // namespace refund
