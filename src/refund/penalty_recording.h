#pragma once

#include "core/money.h"
#include "refund/tax_items.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace refund {

// --- 确定收款: the checks before a penalty goes on a plain receipt -----------------------------------

struct PlainReceiptChoice {
    QStringList rateTexts;  // the 税率 cell of each penalty line, from grid row 1 down
    bool typeChosen = false;
    bool bookChosen = false;
    bool numberChosen = false;
};

enum class PlainReceiptCheck { NothingToRecord, Declined, RateMissing, NoType, NoBook, NoNumber, Proceed };

struct PlainReceiptVerdict {
    PlainReceiptCheck check = PlainReceiptCheck::NothingToRecord;
    int row = 0;  // RateMissing: the grid row (from 1) of the first line without a rate
};

// Runs the checks in the operator's order: no line (silently), the confirmation question, a line whose
// rate reads as 0, then type, book and number; shows each refusal's message. The caller puts the focus
// or the item chooser where the verdict says.
PlainReceiptVerdict checkPlainReceipt(const PlainReceiptChoice& choice);

// --- recording -----------------------------------------------------------------------------------------

struct PenaltyLine {
    PenaltyLineCells cells;
    // The rate the line's tax was worked out with. The 税率 cell shows only two decimals, so the stored
    // rate comes from here whenever it is known.
    std::optional<core::Money> exactRate;
};

// Everything the penalty receipt and the refund are recorded from, as plain values.
struct PenaltyRecording {
    // The number the penalty goes on (receiptIdentity 0 to 2).
    QString stockInNo;
    QString receiptNo;
    qint64 receiptId = 0;
    // The deposit receipt being refunded.
    QString depositStockInNo;
    QString depositReceiptNo;

    QString deptCode;  // CurrentDeptCode
    QDate issueDate;
    QDate collectionDate;
    QDate refundDate;
    QString issuerName;
    QString collectorName;
    QString paymentMethodName;
    QString buyerName;
    QString buyerTaxId;
    QString buyerAddress;
    QString buyerAccount;
    QString officeCode;
    qint64 householdId = 0;  // 0: none
    QString contractNo;      // empty: none
    // The receipt's 金额 and 税额 are the sums of the lines recorded with it (those with an item), never
    // a totals box that may have been emptied or left behind.
    std::vector<PenaltyLine> lines;
    // The VAT path: the code of the invoice issued on the number (receiptNo is its invoice number). Empty
    // for a plain receipt.
    QString invoiceCode;
};

// Whether the recording holds a line it writes (one with an item): a penalty to record a receipt with.
bool holdsPenaltyLine(const PenaltyRecording& r);

enum class PenaltyOutcome { Recorded, NumberTaken, AlreadyRefunded, Failed, Unknown };

struct PenaltyResult {
    PenaltyOutcome outcome = PenaltyOutcome::Failed;
    QString error;  // Failed: the database's text
    // The commit got no answer, and the outcome was read back on a new connection: Recorded or Failed as
    // found there. Unknown always comes with it: no connection could be had to read it.
    bool commitUnanswered = false;
    // Failed because the connection broke: the same recording goes through once it is back, where a
    // refusal by the database comes again until someone changes the rows or the database.
    bool connectionLost = false;
    // With commitUnanswered: the commit got no answer in time, rather than the connection breaking under it.
    bool commitTimedOut = false;
};

// Writes the penalty receipt on its number, its lines, the deposit records when the deposit receipt has
// none (through `insertMissingDepositRecords`, which runs inside the same transaction), and the refund
// marks, all in one transaction: either everything is stored or nothing is. The number is taken only
// while it is still free; NumberTaken means another operator used it after it was listed, and
// AlreadyRefunded that another operator refunded the deposit receipt after it was loaded. When the
// commit's answer is lost, the penalty receipt and the refund mark are read again to tell which.
PenaltyResult recordPenaltyReceiptAndRefund(const PenaltyRecording& r,
                                            const std::function<void()>& insertMissingDepositRecords);

// Tells the operator why nothing was recorded; returns true when it was (showing nothing, unless the
// commit's answer was lost and the recording was found on a new connection). After
// NumberTaken the caller lists the free numbers again, after AlreadyRefunded the open receipts. On the VAT
// path the message names the invoice and says that it stands on the tax-control server.
bool reportPenaltyResult(const PenaltyResult& result, const PenaltyRecording& r);

// A VAT invoice voided on the server after its paper print failed: its number becomes a used and voided
// receipt carrying the penalty lines (开票日期 and 收款日期 the collection date, 作废日期 the issue date,
// 作废人 the payee), and the deposit stays unrefunded. One transaction; the number is taken only while
// still free.
PenaltyResult recordVoidedPaperInvoice(const PenaltyRecording& r);
// What the operator reads after a voided paper's commit went unanswered, besides what was found: `recorded`
// follows "已保存。", `notSaved` a paper not saved or perhaps not saved. Left empty, they are the words of
// 票据打印, whose next press records the paper first.
struct VoidedPaperNext {
    QString recorded;
    QString notSaved;
};
bool reportVoidedPaperInvoiceResult(const PenaltyResult& result, const PenaltyRecording& r,
                                    const VoidedPaperNext& next = {});

// What the operator is to check when a refund's commit went unanswered and nothing could be read.
QString refundToCheckText(const QString& depositStockInNo, const QString& depositReceiptNo);

// The penalty receipt's 备注: how the deposit reports find a deposit's penalty.
QString penaltyRemark(const QString& depositReceiptNo);

inline const QString kPlainReceiptDone = QStringLiteral("不打印票据收款处理完成，押金退款处理结束！");

} // namespace refund
