#pragma once

#include "data/records.h"
#include "data/sql.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace refund {

// An open deposit receipt of a payer: a receipt with a deposit line, neither refunded, voided nor exchanged.
struct OpenReceipt {
    qint64 id = 0;
    QString stockInNo;
    QString receiptNo;
    QString issueDate;  // "yyyy-mm-dd"
};

// A household's receipts under the office, or a contract's (any office). Deposit item codes go in as
// bound values; an empty code list matches nothing.
std::vector<OpenReceipt> openDepositReceipts(const QStringList& depositItemCodes, qint64 householdId,
                                             const QString& officeCode, const QString& contractNo);

// The header and every line of one receipt, as the refund panel shows them.
struct DepositReceiptHeader {
    QString stockInNo, receiptNo, issuer, paymentMethod, issueDate, payer, taxId, address, account, remark;
};
struct DepositReceiptLine {
    qint64 id = 0;
    QString item, summary, unit, quantity, accountCode, taxAccountCode, chargeItemCode;
    core::Money unitPrice, amount;
};
struct DepositReceipt {
    DepositReceiptHeader header;
    std::vector<DepositReceiptLine> lines;
};
DepositReceipt loadDepositReceipt(const QString& stockInNo, const QString& receiptNo);

// A refund whose commit went unanswered: what the receipt's refund mark shows on a new connection, and
// whether the commit got no answer in time rather than losing its connection (the operator is told which).
struct UnansweredRefund {
    data::CommitFound found = data::CommitFound::Unknown;
    bool timedOut = false;
};

// Records a refund without penalty in one transaction: back-fills the deposit records when the receipt
// has none, then sets the refund marks. Throws data::DbError, having written nothing. Returns nothing
// when the commit was answered.
std::optional<UnansweredRefund> recordRefundWithoutPenalty(const QString& stockInNo, const QString& receiptNo,
                                                           const QDate& refundDate,
                                                           const std::vector<data::DepositRecord>& backfillIfMissing);

} // namespace refund
