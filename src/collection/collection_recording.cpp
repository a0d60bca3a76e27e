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

// Whether the number holds this collection: issued with its payer, issuer and collector, and its lines.
// Only this recording takes the number while it is free, so another operator's receipt on it means that
// this one was not recorded.
bool collectionStands(const DepositCollection& c) {
    const auto row = data::selectFirst(
        QStringLiteral("SELECT ID FROM 票据 WHERE 入库单编号 = ? AND 票据编号 = ? AND 开票日期 IS NOT NULL "
                       "AND 付款人 = ? AND 开票人 = ? AND 收款人 = ?"),
        {c.stockInNo, c.receiptNo, data::emptyIfNull(c.payerName), data::emptyIfNull(c.issuerName),
         data::emptyIfNull(c.collectorName)});
    return row && data::depositRecordCount(c.stockInNo, c.receiptNo) == int(depositRecords(c).size());
}

} // namespace

CollectionResult recordDepositCollection(const DepositCollection& c) {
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
            // The number may hold this very collection, saved by an attempt whose commit went unanswered:
            // told as saved, never as another operator's number, or the same money would be collected again
            // on the next one.
            if (collectionStands(c))
                return {CollectionOutcome::Recorded, {}, false, true};
            return {CollectionOutcome::NumberTaken, {}};
        }
        data::insertDepositRecords(depositRecords(c), QStringLiteral("押金记录"));
        insertReceiptLines(c);
        tx.commit();
        return {CollectionOutcome::Recorded, {}};
    } catch (const data::CommitUnknown& e) {
        switch (data::findOutCommit([&c] { return collectionStands(c); })) {
        case data::CommitFound::Recorded:
            return {CollectionOutcome::Recorded, {}, true};
        case data::CommitFound::NotRecorded:
            return {CollectionOutcome::Failed, e.text(), true};
        case data::CommitFound::Unknown:
            break;
        }
        return {CollectionOutcome::Unknown, e.text(), true};
    } catch (const data::DbError& e) {
        return {CollectionOutcome::Failed, e.text()};
    }
}

bool isNumberFree(const QString& stockInNo, const QString& receiptNo) {
    return data::selectFirst(QStringLiteral("SELECT ID FROM 票据 WHERE 入库单编号 = ? AND 票据编号 = ? AND ") +
                                 data::freeNumberCondition(),
                             {stockInNo, receiptNo})
        .has_value();
}

} // namespace collection
