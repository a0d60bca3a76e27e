#include "collection/collection_recording.h"

#include "core/money.h"
#include "data/receipt_books.h"
#include "data/records.h"
#include "data/sql.h"

namespace collection {

using core::Money;
using data::nullIfEmpty;

namespace {

QVariant numberOrNull(const QString& cell) {
    return cell.isEmpty() ? data::nullText() : data::amountValue(Money::parse(cell));
}
QVariant numberOrZero(const QString& cell) {
    return data::amountValue(Money::parse(cell));
}

std::vector<data::DepositRecord> depositRecords(const DepositCollection& c) {
    std::vector<data::DepositRecord> records;
    for (const ItemRowCells& row : c.rows) {
        if (row[itemcol::Item].isEmpty())
            continue;
        data::DepositRecord r;
        r.StockInNo = c.stockInNo;
        r.ReceiptNo = c.receiptNo;
        r.HouseholdId = c.householdId;
        r.CollectionMonth = data::monthText(c.collectionDate);
        r.Amount = Money::parse(row[itemcol::Amount]);
        r.ChargeItemCode = row[itemcol::ItemCode];
        r.CollectionDate = c.collectionDate;
        r.UpdateDate = c.recordedOn;
        r.PaymentMethodName = data::emptyIfNull(c.paymentMethodName);
        r.PropertyNatureCode = c.propertyNature;
        r.OfficeCode = c.officeCode;
        r.CollectorName = data::emptyIfNull(c.collectorName);
        r.Remark = data::words::DepositRemark;
        r.Income = r.Amount;
        r.ContractNo = c.contractNo;
        records.push_back(r);
    }
    return records;
}

void insertReceiptLines(const DepositCollection& c) {
    static const QString sql = QStringLiteral(
        "INSERT INTO 票据开票数据 (入库单编号, 票据编号, 票据ID, 项目, 摘要, 单位, 数量, 单价, 金额, 税率, 税额, "
        "不含税单价, 不含税金额, 科目代号, 收费项目代号, 应税科目, 非日常) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, ?, 0)");
    for (const ItemRowCells& row : c.rows) {
        if (row[itemcol::Item].isEmpty())
            continue;
        data::executeExpect(sql,
                            {c.stockInNo, c.receiptNo, qlonglong(c.receiptId), row[itemcol::Item],
                             nullIfEmpty(row[itemcol::Summary]), nullIfEmpty(row[itemcol::Unit]),
                             numberOrNull(row[itemcol::Quantity]), numberOrNull(row[itemcol::UnitPrice]),
                             numberOrNull(row[itemcol::Amount]), numberOrZero(row[itemcol::TaxRate]),
                             numberOrZero(row[itemcol::Tax]), nullIfEmpty(row[itemcol::AccountCode]),
                             nullIfEmpty(row[itemcol::ItemCode]), data::nullText()},
                            1, QStringLiteral("押金收据明细"));
    }
}

// Values as the database gives them back, in one form whatever the engine: texts without the trailing
// blanks a fixed-width column adds (and null as empty), amounts as plain decimals, dates as days.
QString storedText(const QVariant& v) {
    QString t = v.isNull() ? QString() : v.toString();
    while (t.endsWith(u' '))
        t.chop(1);
    return t;
}
QString writtenText(const QString& t) {
    return storedText(t);
}
QString storedNumber(const QVariant& v) {
    return v.isNull() ? QStringLiteral("null") : Money::parse(data::numberText(v)).toPlainText();
}
QString writtenNumber(const QString& cell) {
    return cell.isEmpty() ? QStringLiteral("null") : Money::parse(cell).toPlainText();
}
QString writtenNumberOrZero(const QString& cell) {
    return writtenNumber(cell.isEmpty() ? QStringLiteral("0") : cell);
}
QString storedDate(const QVariant& v) {
    return data::dateFromDb(v).toString(Qt::ISODate);
}
QString storedId(const QVariant& v) {
    return v.isNull() ? QStringLiteral("0") : QString::number(v.toLongLong());
}

// What a collection writes, in the form the database gives it back (see above): the receipt's issue data,
// its lines in the order they are written, and its deposit records, which carry no order of their own, as a
// sorted set.
struct WrittenForm {
    QStringList receipt;
    QList<QStringList> lines;
    QStringList records;
    bool operator==(const WrittenForm &) const = default;
};

WrittenForm writtenForm(const DepositCollection &c) {
    WrittenForm w;
    w.receipt = QStringList{writtenText(c.deptCode),
                            c.issueDate.toString(Qt::ISODate),
                            writtenText(c.payerName),
                            writtenText(c.payerTaxId),
                            writtenText(c.payerAddress),
                            writtenText(c.payerAccount),
                            writtenText(data::depositReceiptRemark(c.remark)),
                            writtenText(c.issuerName),
                            writtenNumberOrZero(c.totalText),
                            writtenText(c.officeCode),
                            QString::number(c.householdId),
                            writtenText(c.contractNo),
                            c.collectionDate.toString(Qt::ISODate),
                            writtenText(c.collectorName),
                            writtenText(c.paymentMethodName)};
    for (const ItemRowCells &row : c.rows) {
        if (row[itemcol::Item].isEmpty())
            continue;
        w.lines.push_back({QString::number(c.receiptId), writtenText(row[itemcol::Item]),
                           writtenText(row[itemcol::Summary]), writtenText(row[itemcol::Unit]),
                           writtenNumber(row[itemcol::Quantity]), writtenNumber(row[itemcol::UnitPrice]),
                           writtenNumber(row[itemcol::Amount]), writtenText(row[itemcol::AccountCode]),
                           writtenText(row[itemcol::ItemCode]), writtenNumberOrZero(row[itemcol::TaxRate]),
                           writtenNumberOrZero(row[itemcol::Tax])});
    }
    for (const data::DepositRecord &r : depositRecords(c))
        w.records.push_back(QStringList{
            writtenText(r.ChargeItemCode), r.Amount.toPlainText(), r.Income.toPlainText(),
            QString::number(r.HouseholdId), writtenText(r.ContractNo), writtenText(r.PropertyNatureCode),
            r.CollectionMonth, r.CollectionDate.toString(Qt::ISODate), r.UpdateDate.toString(Qt::ISODate),
            writtenText(r.PaymentMethodName), writtenText(r.OfficeCode), writtenText(r.CollectorName), r.Remark}
                                .join(u'\x1f'));
    w.records.sort();
    return w;
}

// Whether the number holds everything this collection wrote: the receipt issued with all of its issue
// data, exactly its lines and exactly its deposit records. Another collection of the same payer by the
// same staff, on another day, of another amount or item, or one line more or less, is not this one.
bool collectionStands(const DepositCollection& c) {
    const auto receipt = data::selectFirst(
        QStringLiteral("SELECT 开票部门编号, 开票日期, 付款人, 税号, 地址, 账号, 备注, 开票人, 金额, 管理处, ZH_ID, "
                       "合同编号, 收款日期, 收款人, 收款方式, 作废日期 FROM 票据 WHERE 入库单编号 = ? AND 票据编号 = ?"),
        {c.stockInNo, c.receiptNo});
    if (!receipt || !receipt->value(15).isNull())
        return false;
    WrittenForm stored;
    stored.receipt =
        QStringList{storedText(receipt->value(0)),  storedDate(receipt->value(1)),  storedText(receipt->value(2)),
                    storedText(receipt->value(3)),  storedText(receipt->value(4)),  storedText(receipt->value(5)),
                    storedText(receipt->value(6)),  storedText(receipt->value(7)),  storedNumber(receipt->value(8)),
                    storedText(receipt->value(9)),  storedId(receipt->value(10)),   storedText(receipt->value(11)),
                    storedDate(receipt->value(12)), storedText(receipt->value(13)), storedText(receipt->value(14))};
    // The lines in the order they were written.
    data::forEachRow(
        QStringLiteral("SELECT 票据ID, 项目, 摘要, 单位, 数量, 单价, 金额, 科目代号, 收费项目代号, 税率, 税额 "
                       "FROM 票据开票数据 WHERE 入库单编号 = ? AND 票据编号 = ? ORDER BY ID"),
        {c.stockInNo, c.receiptNo}, [&stored](const data::Row &r) {
            stored.lines.push_back({storedId(r.value(0)), storedText(r.value(1)), storedText(r.value(2)),
                                    storedText(r.value(3)), storedNumber(r.value(4)), storedNumber(r.value(5)),
                                    storedNumber(r.value(6)), storedText(r.value(7)), storedText(r.value(8)),
                                    storedNumber(r.value(9)), storedNumber(r.value(10))});
        });
    data::forEachRow(QStringLiteral("SELECT ZJ_LX, ZJ_JE, 收入, ZH_ID, 合同编号, FWXZ_DH, ZJ_CNY, ZJ_SKRQ, updatedate, "
                                    "收款方式, GYD, 收款人, 备注 FROM WYZJ WHERE 票据入库单编号 = ? AND 发票号码 = ?"),
                     {c.stockInNo, c.receiptNo}, [&stored](const data::Row &r) {
                         stored.records.push_back(
                             QStringList{storedText(r.value(0)), storedNumber(r.value(1)), storedNumber(r.value(2)),
                                         storedId(r.value(3)), storedText(r.value(4)), storedText(r.value(5)),
                                         storedText(r.value(6)), storedDate(r.value(7)), storedDate(r.value(8)),
                                         storedText(r.value(9)), storedText(r.value(10)), storedText(r.value(11)),
                                         storedText(r.value(12))}
                                 .join(u'\x1f'));
                     });
    stored.records.sort();
    return stored == writtenForm(c);
}

// Whether the collection is saved again on the number of the earlier attempt. What the number is read
// against is the attempt itself, which is what was written if anything was: the day of recording may have
// passed since, and the panel may have been touched, but the money on that number is the attempt's.
bool onTheSameNumber(const DepositCollection& a, const DepositCollection& b) {
    return a.stockInNo == b.stockInNo && a.receiptNo == b.receiptNo && a.receiptId == b.receiptId;
}

} // namespace

CollectionResult recordDepositCollection(const DepositCollection& c, const DepositCollection* unansweredBefore) {
    try {
        data::Transaction tx;
        // The number first: a number taken meanwhile stops the recording before anything is written.
        const bool claimed =
            data::claimFreeNumber(c.stockInNo, c.receiptNo,
                                  {
                                      {QStringLiteral("开票部门编号"), data::emptyIfNull(c.deptCode)},
                                      {QStringLiteral("开票日期"), data::dateValue(c.issueDate)},
                                      {QStringLiteral("付款人"), data::emptyIfNull(c.payerName)},
                                      {QStringLiteral("税号"), nullIfEmpty(c.payerTaxId)},
                                      {QStringLiteral("地址"), nullIfEmpty(c.payerAddress)},
                                      {QStringLiteral("账号"), nullIfEmpty(c.payerAccount)},
                                      {QStringLiteral("备注"), data::depositReceiptRemark(c.remark)},
                                      {QStringLiteral("开票人"), data::emptyIfNull(c.issuerName)},
                                      {QStringLiteral("金额"), numberOrZero(c.totalText)},
                                      {QStringLiteral("税额"), 0},
                                      {QStringLiteral("管理处"), data::emptyIfNull(c.officeCode)},
                                      {QStringLiteral("ZH_ID"), data::householdIdValue(c.householdId)},
                                      {QStringLiteral("合同编号"), data::contractNoValue(c.contractNo)},
                                      {QStringLiteral("收款日期"), data::dateValue(c.collectionDate)},
                                      {QStringLiteral("收款人"), data::emptyIfNull(c.collectorName)},
                                      {QStringLiteral("收款方式"), data::emptyIfNull(c.paymentMethodName)},
                                      {QStringLiteral("预开"), 0},
                                  });
        if (!claimed) {
            // The number may hold the earlier attempt on it, saved although its commit went unanswered (or
            // read as unsaved while that commit was still under way).
            if (unansweredBefore && onTheSameNumber(c, *unansweredBefore) && collectionStands(*unansweredBefore)) {
                CollectionResult saved{CollectionOutcome::Recorded, {}};
                saved.savedBefore = true;
                return saved;
            }
            return {CollectionOutcome::NumberTaken, {}};
        }
        data::insertDepositRecords(depositRecords(c), QStringLiteral("押金记录"));
        insertReceiptLines(c);
        tx.commit();
        return {CollectionOutcome::Recorded, {}};
    } catch (const data::CommitUnknown& e) {
        CollectionResult unanswered{CollectionOutcome::Unknown, e.text(), true, e.timedOut()};
        switch (data::findOutCommit([&c] { return collectionStands(c); })) {
        case data::CommitFound::Recorded:
            unanswered.outcome = CollectionOutcome::Recorded;
            break;
        case data::CommitFound::NotRecorded:
            unanswered.outcome = CollectionOutcome::Failed;
            break;
        case data::CommitFound::Unknown:
            break;
        }
        return unanswered;
    } catch (const data::DbError& e) {
        return {CollectionOutcome::Failed, e.text()};
    }
}

data::CommitFound findUnansweredCollection(const DepositCollection &attempt) {
    // A statement after a lost connection opens it again first; no connection, or a read that fails, leaves
    // the outcome as unknown as it was.
    try {
        return collectionStands(attempt) ? data::CommitFound::Recorded : data::CommitFound::NotRecorded;
    } catch (const data::DbError &) {
        return data::CommitFound::Unknown;
    }
}

bool sameEntries(const DepositCollection &a, DepositCollection b) {
    b.stockInNo = a.stockInNo;
    b.receiptNo = a.receiptNo;
    b.receiptId = a.receiptId;
    b.recordedOn = a.recordedOn;
    return writtenForm(a) == writtenForm(b);
}

bool isNumberFree(const QString& stockInNo, const QString& receiptNo) {
    return data::selectFirst(QStringLiteral("SELECT ID FROM 票据 WHERE 入库单编号 = ? AND 票据编号 = ? AND ") +
                                 data::freeNumberCondition(),
                             {stockInNo, receiptNo})
        .has_value();
}

} // namespace collection
