/*
 * Converts deposit and penalty values to database values and back, writes deposit records, and
 * marks deposit receipts refunded. Every amount passes through amountValue, which throws
 * AmountNotStorable when the amount has more significant digits than kStoredAmountDigits. Dates
 * are written as QDate or typed nulls and read back through dateFromDb, which accepts several text
 * forms. markDepositReceiptRefunded marks the 票据 row first and then the receipt's open WYZJ rows;
 * refundMarksStand checks that both marks are there for a given date.
 */
#include "data/records.h"

#include "data/sql.h"

#include <QDateTime>
#include <QLocale>

namespace data {

// An empty operator remark leaves the standard text alone; otherwise the remark follows it after a
// full-width comma.
QString depositReceiptRemark(const QString& operatorRemark) {
    return operatorRemark.isEmpty() ? words::DepositRemark : words::DepositRemark + QStringLiteral("，") + operatorRemark;
}

QString penaltyReceiptRemark(const QString& depositReceiptNo) {
    return words::PenaltyRemark + u' ' + depositReceiptNo;
}

// Alias "p" gives "p.开票日期 IS NULL AND p.作废日期 IS NULL"; an empty alias gives bare column names.
QString freeNumberCondition(const QString& alias) {
    const QString p = alias.isEmpty() ? QString() : alias + u'.';
    return QStringLiteral("%1开票日期 IS NULL AND %1作废日期 IS NULL").arg(p);
}

bool isFreeNumber(const QVariant& issueDate, const QVariant& voidDate) { return issueDate.isNull() && voidDate.isNull(); }

// Household 0 means none and is stored as a typed null.
QVariant householdIdValue(qint64 householdId) {
    return householdId == 0 ? QVariant(QMetaType::fromType<qlonglong>()) : QVariant(qlonglong(householdId));
}

QVariant contractNoValue(const QString& contractNo) { return nullIfEmpty(contractNo); }

bool isStorableAmount(core::Money amount) {
    // Significant digits: those of the value in ten-thousandths, less its trailing zeros.
    qint64 raw = amount.raw();
    // Zero has no significant digits and is always storable. It would also never leave the
    // zero-stripping loop below.
    if (raw == 0)
        return true;
    // The magnitude is taken in unsigned arithmetic, so negating the most negative raw value
    // cannot overflow. For example, raw 1234500 strips to 12345, which is 5 digits.
    quint64 digits = raw < 0 ? quint64(0) - quint64(raw) : quint64(raw);
    while (digits % 10 == 0)
        digits /= 10;
    int count = 0;
    for (; digits != 0; digits /= 10)
        ++count;
    return count <= kStoredAmountDigits;
}

QString amountNotStorableText(core::Money amount) {
    return QStringLiteral("金额 %1 的有效数字超过 %2 位，数据库不能准确保存，未保存任何数据")
        .arg(amount.toPlainText())
        .arg(kStoredAmountDigits);
}

AmountNotStorable::AmountNotStorable(core::Money amount) : DbError(amountNotStorableText(amount)) {}

QString numberText(const QVariant& stored) { return cellText(stored); }

// The amount is bound as its plain text, and only after the digit check passes.
QVariant amountValue(core::Money amount) {
    if (!isStorableAmount(amount))
        throw AmountNotStorable(amount);
    return amount.toPlainText();
}

QString monthText(const QDate& d) { return d.toString(QStringLiteral("yyyyMM")); }
QString dateText(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// An invalid date is bound as a null of type QDate.
QVariant dateValue(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(QMetaType::fromType<QDate>()); }

// A null gives an invalid date. Text is tried in order: its first ten characters as yyyy-MM-dd;
// then the part before a blank or 'T' as yyyy/M/d, then as yyyy-M-d; then the first eight
// characters as yyyyMMdd. If none matches, the result is an invalid QDate.
QDate dateFromDb(const QVariant& v) {
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    const QString t = v.toString().trimmed();
    QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    const QString day = t.section(u' ', 0, 0).section(u'T', 0, 0);
    if (!d.isValid())
        d = QDate::fromString(day, QStringLiteral("yyyy/M/d"));
    if (!d.isValid())
        d = QDate::fromString(day, QStringLiteral("yyyy-M-d"));
    if (!d.isValid())
        d = QDate::fromString(t.left(8), QStringLiteral("yyyyMMdd"));
    return d;
}

void insertDepositRecords(const std::vector<DepositRecord>& records, const QString& what) {
    // The statement text is built once and shared by every call.
    static const QString sql = QStringLiteral(
        "INSERT INTO WYZJ (票据入库单编号, 发票号码, ZH_ID, ZJ_CNY, ZJ_JE, ZJ_LX, ZJ_SKRQ, updatedate, 收款方式, "
        "FWXZ_DH, GYD, 收款人, 备注, 收入, 单价, 实耗数, 合同编号) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const DepositRecord& r : records) {
        // A record without a unit price binds a null of type QString; a present one still goes
        // through the digit check.
        const QVariant unitPrice = r.UnitPrice ? amountValue(*r.UnitPrice) : QVariant(QMetaType::fromType<QString>());
        // Only the columns a record leaves null when empty take nulls; every other text, even an empty
        // one read from a list without a choice, is stored as a text.
        const auto text = emptyIfNull;
        // Each record must insert exactly one row, labelled by `what` and the receipt. A failing
        // record throws, so the records after it are not written; amountValue may throw before the
        // insert is even run.
        executeExpect(sql,
                      {text(r.StockInNo), text(r.ReceiptNo), householdIdValue(r.HouseholdId), text(r.CollectionMonth),
                       amountValue(r.Amount), text(r.ChargeItemCode), dateValue(r.CollectionDate), dateValue(r.UpdateDate),
                       text(r.PaymentMethodName), nullIfEmpty(r.PropertyNatureCode), text(r.OfficeCode), text(r.CollectorName),
                       text(r.Remark), amountValue(r.Income), unitPrice, nullIfEmpty(r.Quantity), contractNoValue(r.ContractNo)},
                      1, QStringLiteral("%1 %2 %3").arg(what, r.StockInNo, r.ReceiptNo));
    }
}

int depositRecordCount(const QString& stockInNo, const QString& receiptNo) {
    const auto row = selectFirst(QStringLiteral("SELECT COUNT(*) FROM WYZJ WHERE 票据入库单编号 = ? AND 发票号码 = ?"),
                                 {stockInNo, receiptNo});
    // A missing row counts as 0.
    return row ? row->value(0).toInt() : 0;
}

bool depositReceiptRefunded(const QString& stockInNo, const QString& receiptNo) {
    return selectFirst(QStringLiteral("SELECT ID FROM 票据 WHERE 入库单编号 = ? AND 票据编号 = ? AND 退款日期 IS NOT NULL"),
                       {stockInNo, receiptNo})
        .has_value();
}

namespace {
// The receipt's deposit records not refunded yet.
int openDepositRecords(const QString& stockInNo, const QString& receiptNo) {
    const auto open = selectFirst(
        QStringLiteral("SELECT COUNT(*) FROM WYZJ WHERE 票据入库单编号 = ? AND 发票号码 = ? AND ZJ_TKRQ IS NULL"),
        {stockInNo, receiptNo});
    return open ? open->value(0).toInt() : 0;
}
} // namespace

// True only when the 票据 row exists, carries exactly this refund date and the standard refund
// reason (trimmed), and the receipt has no WYZJ row still without ZJ_TKRQ.
bool refundMarksStand(const QString& stockInNo, const QString& receiptNo, const QDate& refundDate) {
    const auto receipt = selectFirst(QStringLiteral("SELECT 退款日期, 退款原因 FROM 票据 WHERE 入库单编号 = ? AND 票据编号 = ?"),
                                     {stockInNo, receiptNo});
    if (!receipt || dateFromDb(receipt->value(0)) != refundDate ||
        receipt->value(1).toString().trimmed() != words::RefundReason)
        return false;
    return openDepositRecords(stockInNo, receiptNo) == 0;
}

void markDepositReceiptRefunded(const QString& stockInNo, const QString& receiptNo, const QDate& refundDate) {
    const QString what = QStringLiteral("押金退款 %1 %2").arg(stockInNo, receiptNo);
    // Still unrefunded: of two operators refunding the same receipt, the second is refused instead of
    // writing over the first one's refund.
    const int marked = execute(QStringLiteral("UPDATE 票据 SET 退款日期 = ?, 退款原因 = ? "
                                              "WHERE 入库单编号 = ? AND 票据编号 = ? AND 退款日期 IS NULL"),
                               {refundDate, words::RefundReason, stockInNo, receiptNo});
    // When nothing was marked, an existing refund date means another refund came first, which is
    // reported as AlreadyRefunded. Any other count is a row-count error.
    if (marked == 0 && depositReceiptRefunded(stockInNo, receiptNo))
        throw AlreadyRefunded(stockInNo, receiptNo);
    if (marked != 1)
        throw DbError(rowCountText(what, 1, marked));
    // The open rows are counted before the update, so executeExpect can require that exactly those
    // rows are marked. With no open rows it expects zero.
    const int openRecords = openDepositRecords(stockInNo, receiptNo);
    executeExpect(QStringLiteral("UPDATE WYZJ SET ZJ_TKRQ = ?, 退款说明 = ? "
                                 "WHERE 票据入库单编号 = ? AND 发票号码 = ? AND ZJ_TKRQ IS NULL"),
                  {refundDate, words::RefundReason, stockInNo, receiptNo}, openRecords, what);
}

} // namespace data
