/*
 * Records a deposit's penalty receipt together with the deposit refund, or the paper of a VAT
 * invoice voided on the server, each in one database transaction, and turns the outcome into the
 * operator's messages. Both record functions sum the lines that name an item, claim the receipt
 * number only while it is free, and insert those lines; the refund path also backfills deposit
 * records and marks the deposit receipt refunded before committing. When a commit gets no answer,
 * foundOut has a new connection compare the stored rows with the recording through
 * penaltyReceiptStands. The report functions handle an unanswered commit first, then the VAT
 * wording, then the plain-receipt wording.
 */
#include "refund/penalty_recording.h"

#include "data/receipt_books.h"
#include "data/records.h"
#include "data/sql.h"
#include "refund/penalty_tax.h"
#include "ui/host.h"

#include <algorithm>

namespace refund {

using core::Money;
using data::emptyIfNull;
using data::nullIfEmpty;
namespace col = penaltycol;

namespace {

const QString kTitle = QStringLiteral("系统提示");
const QString kTotalsOutOfRange = QStringLiteral("违约金明细的金额合计超出允许的范围");

// An information box with OK only, under the common title.
void inform(const QString& text) { ui::msgBox(text, ui::Buttons::Ok, ui::Icon::Information, kTitle); }

// A cell read as a number by the leading-number rule; null (or 0) when the cell is empty.
QVariant amountOrNull(const QString& cell) {
    return cell.isEmpty() ? data::nullText() : data::amountValue(Money::parse(cell));
}
// Unlike amountOrNull, it never yields null. It is used where the column takes a number even for
// an empty cell: 税额, 不含税金额 and the receipt's totals.
QVariant amountOrZero(const QString& cell) { return data::amountValue(Money::parse(cell)); }

// The unit price without tax carries six decimals, more than a Money holds: its number is kept as written.
QVariant decimalOrZero(const QString& cell) {
    // No number, or one too large, is stored as "0". Otherwise the text up to the end of the
    // number is kept, trimmed, so a value such as 1.234567 keeps all six decimals instead of
    // passing through Money.
    const core::LeadingNumber n = core::readLeadingNumber(cell);
    if (!n.found || n.overflow)
        return QStringLiteral("0");
    return cell.left(n.length).trimmed();
}

// A household of 0 becomes a typed null, so ZH_ID is stored as NULL rather than 0.
QVariant householdValue(qint64 id) { return id == 0 ? QVariant(QMetaType::fromType<qlonglong>()) : QVariant(qlonglong(id)); }

// A line is recorded when it names its item.
bool recorded(const PenaltyLine& l) { return !l.cells[col::Item].isEmpty(); }

// The receipt's 金额 and 税额: the sums of the lines recorded with it.
PenaltyTotals totalsOfLines(const PenaltyRecording& r) {
    // Only lines with an item count, the same rule insertLines and the read-back use, so the
    // receipt's totals always match its stored lines. computeTotals rounds each running sum to two
    // decimals.
    std::vector<AmountAndTax> amounts;
    for (const PenaltyLine& l : r.lines)
        if (recorded(l))
            amounts.push_back({l.cells[col::Amount], l.cells[col::Tax]});
    return computeTotals(amounts);
}

void insertLines(const PenaltyRecording& r) {
    // Built once. 非日常 is fixed to 1 on every line; the other sixteen columns are bound per line.
    static const QString sql = QStringLiteral(
        "INSERT INTO 票据开票数据 (票据编号, 入库单编号, 票据ID, 项目, 摘要, 单位, 数量, 单价, 金额, 税率, 税额, "
        "不含税单价, 不含税金额, 科目代号, 应税科目, 收费项目代号, 非日常) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)");
    for (const PenaltyLine& l : r.lines) {
        const PenaltyLineCells& c = l.cells;
        if (!recorded(l))
            continue;
        // The exact rate wins when known. Without it the two-decimal cell is stored, so a 13.25 %
        // item shown as 0.13 would be stored as 0.13.
        const Money rate = l.exactRate ? *l.exactRate : Money::parse(c[col::TaxRate]);
        // One INSERT per recorded line, inside the caller's transaction. A failure throws out
        // through the caller's catch, so the transaction is never committed and no part of the
        // recording stays.
        data::executeExpect(sql,
                            {r.receiptNo, r.stockInNo, qlonglong(r.receiptId), c[col::Item], nullIfEmpty(c[col::Summary]),
                             nullIfEmpty(c[col::Unit]), amountOrNull(c[col::Quantity]), amountOrNull(c[col::UnitPrice]),
                             amountOrNull(c[col::Amount]), data::amountValue(rate), amountOrZero(c[col::Tax]),
                             decimalOrZero(c[col::UnitPriceExTax]), amountOrZero(c[col::AmountExTax]),
                             nullIfEmpty(c[col::Account]), nullIfEmpty(c[col::TaxAccount]),
                             nullIfEmpty(c[col::ChargeItem])},
                            1, QStringLiteral("违约金票据明细"));
    }
}

// What becomes of a voided invoice whose paper was not recorded: the refund's next 票据打印 looks for it
// before it issues anything.
const QString kVoidRecordedNext = QStringLiteral("再次对该笔押金退款【票据打印】时将先查明并记录该作废发票，再开具新的发票。");

// Whether the number holds what this recording wrote, its date column `marked` set (开票日期 once issued,
// 作废日期 once voided): this deposit's penalty remark, its issuer and payer, its totals and its lines.
// Another penalty of the same deposit on that number is not this one.
bool penaltyReceiptStands(const PenaltyRecording& r, const QString& marked) {
    // `marked` is spliced into the SQL text; it is only ever one of the two literal column names
    // passed in this file. The remark ties the row to this deposit receipt.
    const auto row = data::selectFirst(
        QStringLiteral("SELECT 开票人, 付款人, 金额, 税额 FROM 票据 WHERE 入库单编号 = ? AND 票据编号 = ? AND %1 IS NOT NULL "
                       "AND 备注 = ?")
            .arg(marked),
        {r.stockInNo, r.receiptNo, penaltyRemark(r.depositReceiptNo)});
    // No such receipt row: the recording is not there.
    if (!row)
        return false;
    // Both sides are trimmed, so padding the database adds to a stored text is not taken as a
    // difference.
    const auto sameText = [](const QVariant& stored, const QString& written) {
        return stored.toString().trimmed() == written.trimmed();
    };
    // Compared as Money, so "12.5" stored and "12.50" written are equal.
    const auto sameAmount = [](const QVariant& stored, const QString& written) {
        return Money::parse(data::numberText(stored)) == Money::parse(written);
    };
    const PenaltyTotals totals = totalsOfLines(r);
    if (!sameText(row->value(0), r.issuerName) || !sameText(row->value(1), r.buyerName) ||
        !sameAmount(row->value(2), totals.amount) || !sameAmount(row->value(3), totals.tax))
        return false;
    // Its lines, in the order written: item, amount and tax of each.
    const auto amountText = [](const QVariant& v) {
        // A null amount reads "null", so it stays distinct from a stored 0.
        return v.isNull() ? QStringLiteral("null") : Money::parse(data::numberText(v)).toPlainText();
    };
    QStringList stored, written;
    // ORDER BY ID gives the stored lines in insertion order, which is the order insertLines wrote
    // them.
    data::forEachRow(QStringLiteral("SELECT 项目, 金额, 税额 FROM 票据开票数据 WHERE 入库单编号 = ? AND 票据编号 = ? ORDER BY ID"),
                     {r.stockInNo, r.receiptNo}, [&](const data::Row& row) {
                         // Each stored line becomes "item/amount/tax" for a plain list comparison.
                         stored << QStringList{row.text(0).trimmed(), amountText(row.value(1)), amountText(row.value(2))}
                                       .join(u'/');
                     });
    // The written side goes through the same conversions insertLines used (amountOrNull for 金额,
    // amountOrZero for 税额), so a line that was stored formats identically on both sides.
    for (const PenaltyLine& l : r.lines)
        if (recorded(l))
            written << QStringList{l.cells[col::Item].trimmed(), amountText(amountOrNull(l.cells[col::Amount])),
                                   amountText(amountOrZero(l.cells[col::Tax]))}
                           .join(u'/');
    // Equal only with the same count, order and content: one extra or missing stored line makes
    // the recording not stand.
    return stored == written;
}

// Whether the voided paper stands: the number voided as this deposit's penalty invoice.
bool voidedPaperStands(const PenaltyRecording& r) { return penaltyReceiptStands(r, QStringLiteral("作废日期")); }

// The invoice stands on the tax-control server whatever happened here: every refusal names it, so that
// the operator can find it again.
bool reportInvoiceResult(const PenaltyResult& result, const PenaltyRecording& r, bool voided = false) {
    // Every message on this path starts with the invoice's code and number and with whether it was
    // issued or voided.
    const QString invoice = QStringLiteral("增值税发票【代码：%1 ， 号码：%2】").arg(r.invoiceCode, r.receiptNo) +
                            (voided ? QStringLiteral("已在税控服务器作废") : QStringLiteral("已在税控服务器开具"));
    switch (result.outcome) {
    case PenaltyOutcome::Recorded:
        return true;
    case PenaltyOutcome::NumberTaken:
        ui::msgBox(invoice + QStringLiteral("，但票据簿 %1 中该号码已被他人使用，本次未做任何记录！\r\n"
                                            "请与系统管理员联系。")
                                 .arg(r.stockInNo),
                   ui::Buttons::Ok, ui::Icon::Critical, kTitle);
        return false;
    case PenaltyOutcome::AlreadyRefunded:
        ui::msgBox(invoice + QStringLiteral("，但押金票据 %1 %2 已由其他操作员退款，本次未做任何记录！\r\n"
                                            "请与系统管理员联系。")
                                 .arg(r.depositStockInNo, r.depositReceiptNo),
                   ui::Buttons::Ok, ui::Icon::Critical, kTitle);
        return false;
    case PenaltyOutcome::Failed:
    case PenaltyOutcome::Unknown:  // told by reportUnansweredCommit
        // Both are taken up by the refund's next 票据打印: an issued invoice is recorded as it stands, never
        // issued again; a voided one has its paper recorded before a new invoice is issued.
        ui::msgBox(invoice + QStringLiteral("，但保存失败，已全部撤销，本次未做任何记录！\r\n%1\r\n错误描述：%2")
                                 .arg(voided ? kVoidRecordedNext
                                             : QStringLiteral("请重新【票据打印】：将使用该发票继续记录，不会重复开具。"),
                                      result.error),
                   ui::Buttons::Ok, ui::Icon::Critical, kTitle);
        return false;
    }
    // Reached only for a value outside the enumeration.
    return false;
}

// Whether the penalty receipt and the refund stand: the number issued as this deposit's penalty and the
// deposit receipt marked refunded, both written by the one transaction.
bool penaltyRefundStands(const PenaltyRecording& r) {
    // Both halves must hold: a penalty receipt without the refund mark, or the reverse, is not
    // this recording.
    return penaltyReceiptStands(r, QStringLiteral("开票日期")) &&
           data::refundMarksStand(r.depositStockInNo, r.depositReceiptNo, r.refundDate);
}

// A commit whose answer was lost, told as what a new connection finds: `stands` reads whether the recording
// is there.
PenaltyResult foundOut(const data::CommitUnknown& e, const std::function<bool()>& stands) {
    // The third and fifth fields record that the commit went unanswered and whether it timed out;
    // connectionLost is always false here.
    switch (data::findOutCommit(stands)) {
    case data::CommitFound::Recorded:
        return {PenaltyOutcome::Recorded, {}, true, false, e.timedOut()};
    case data::CommitFound::NotRecorded:
        // Found not there: the outcome is Failed, carrying the text of the lost commit.
        return {PenaltyOutcome::Failed, e.text(), true, false, e.timedOut()};
    case data::CommitFound::Unknown:
        break;
    }
    return {PenaltyOutcome::Unknown, e.text(), true, false, e.timedOut()};
}

// The messages after a commit whose answer was lost; nothing when the commit was answered. The VAT path
// names the invoice, which stands on the tax-control server whatever the database holds.
bool reportUnansweredCommit(const PenaltyResult& result, const PenaltyRecording& r) {
    // Returns false only when the commit was answered, leaving the message to the caller.
    // Otherwise one message is shown and it returns true.
    if (!result.commitUnanswered)
        return false;
    // A non-empty invoice code selects the VAT wording; an invoice already issued on the server
    // must not be issued again.
    const bool invoice = !r.invoiceCode.isEmpty();
    const QString what =
        invoice ? QStringLiteral("增值税发票【代码：%1 ， 号码：%2】已在税控服务器开具，其违约金票据及押金退款")
                      .arg(r.invoiceCode, r.receiptNo)
                : QStringLiteral("违约金票据（票据簿 %1，票据编号 %2）及押金退款").arg(r.stockInNo, r.receiptNo);
    const QString again = invoice ? QStringLiteral("请重新【票据打印】：将使用该发票继续记录，不会重复开具。")
                                  : QStringLiteral("请再按【确定收款】保存。");
    switch (result.outcome) {
    case PenaltyOutcome::Recorded:
        inform(what + data::unansweredCommitText(data::CommitFound::Recorded, result.commitTimedOut) +
               QStringLiteral("已保存，押金已退款。"));
        return true;
    case PenaltyOutcome::Unknown:
        // Nothing could be read back, so the operator is told to check the deposit receipt's
        // refund mark before refunding again.
        ui::msgBox(what + data::unansweredCommitText(data::CommitFound::Unknown, result.commitTimedOut) +
                       refundToCheckText(r.depositStockInNo, r.depositReceiptNo),
                   ui::Buttons::Ok, ui::Icon::Critical, kTitle);
        return true;
    default:
        // Reached for Failed found on the new connection: nothing stands, and the operator is told
        // how to record it again.
        ui::msgBox(what + data::unansweredCommitText(data::CommitFound::NotRecorded, result.commitTimedOut) +
                       QStringLiteral("没有保存，押金未退款！\r\n") + again,
                   ui::Buttons::Ok, ui::Icon::Exclamation, kTitle);
        return true;
    }
}

} // namespace

bool holdsPenaltyLine(const PenaltyRecording& r) {
    // True when at least one line names its item; an empty list gives false.
    return std::any_of(r.lines.begin(), r.lines.end(), recorded);
}

QString refundToCheckText(const QString& depositStockInNo, const QString& depositReceiptNo) {
    return QStringLiteral("请在网络或服务器恢复后查看押金票据 %1 %2 是否已退款：已退款即已保存，切勿再次退款；未退款才可重新退款。")
        .arg(depositStockInNo, depositReceiptNo);
}

QString penaltyRemark(const QString& depositReceiptNo) { return data::penaltyReceiptRemark(depositReceiptNo); }

PlainReceiptVerdict checkPlainReceipt(const PlainReceiptChoice& choice) {
    // No lines at all: refused without a message, before the confirmation question.
    if (choice.rateTexts.isEmpty())
        return {PlainReceiptCheck::NothingToRecord};
    if (ui::msgBox(QStringLiteral("您确定要收款吗？"), ui::Buttons::YesNo, ui::Icon::Question, kTitle) != ui::Answer::Yes)
        return {PlainReceiptCheck::Declined};
    // The first line whose rate reads as zero stops the checks. For example, rates {"0.06",
    // "0.00"} give RateMissing with row 2, since grid rows count from 1.
    for (int i = 0; i < choice.rateTexts.size(); ++i) {
        if (Money::parse(choice.rateTexts[i]).isZero()) {
            inform(QStringLiteral("存在违约金收费项目的税率没有设置！请先完成设置！"));
            return {PlainReceiptCheck::RateMissing, i + 1};
        }
    }
    if (!choice.typeChosen) {
        inform(QStringLiteral("请选择票据类型！"));
        return {PlainReceiptCheck::NoType};
    }
    if (!choice.bookChosen) {
        inform(QStringLiteral("请选择票据簿！"));
        return {PlainReceiptCheck::NoBook};
    }
    if (!choice.numberChosen) {
        inform(QStringLiteral("请选择票据编号！"));
        return {PlainReceiptCheck::NoNumber};
    }
    return {PlainReceiptCheck::Proceed};
}

PenaltyResult recordPenaltyReceiptAndRefund(const PenaltyRecording& r,
                                            const std::function<void()>& insertMissingDepositRecords) {
    try {
        // Totals are worked out before the transaction opens. An overflow there is caught below
        // and becomes Failed with kTotalsOutOfRange, before anything is written.
        const PenaltyTotals totals = totalsOfLines(r);
        data::Transaction tx;
        // The receipt row is written only if the number is still free. On false the function
        // returns before commit, so nothing written in this transaction stays.
        const bool claimed = data::claimFreeNumber(
            r.stockInNo, r.receiptNo,
            {
                {QStringLiteral("开票部门编号"), emptyIfNull(r.deptCode)},
                {QStringLiteral("开票日期"), r.issueDate},
                // A list left without a choice gives a null text; the names are stored as the empty text.
                {QStringLiteral("开票人"), emptyIfNull(r.issuerName)},
                {QStringLiteral("付款人"), nullIfEmpty(r.buyerName)},
                {QStringLiteral("税号"), nullIfEmpty(r.buyerTaxId)},
                {QStringLiteral("地址"), nullIfEmpty(r.buyerAddress)},
                {QStringLiteral("账号"), nullIfEmpty(r.buyerAccount)},
                {QStringLiteral("管理处"), nullIfEmpty(r.officeCode)},
                {QStringLiteral("备注"), penaltyRemark(r.depositReceiptNo)},
                {QStringLiteral("ZH_ID"), householdValue(r.householdId)},
                {QStringLiteral("合同编号"), nullIfEmpty(r.contractNo)},
                {QStringLiteral("金额"), amountOrZero(totals.amount)},
                {QStringLiteral("税额"), amountOrZero(totals.tax)},
                {QStringLiteral("收款日期"), r.collectionDate},
                {QStringLiteral("预开"), 0},
                {QStringLiteral("收款人"), emptyIfNull(r.collectorName)},
                {QStringLiteral("收款方式"), emptyIfNull(r.paymentMethodName)},
            });
        if (!claimed)
            return {PenaltyOutcome::NumberTaken, {}};
        insertLines(r);
        // Deposit records are backfilled only when the deposit receipt has none and a callback was
        // given; the callback runs inside this same transaction.
        if (data::depositRecordCount(r.depositStockInNo, r.depositReceiptNo) == 0 && insertMissingDepositRecords)
            insertMissingDepositRecords();
        data::markDepositReceiptRefunded(r.depositStockInNo, r.depositReceiptNo, r.refundDate);
        // Nothing stands until this commit. Every return or throw before it leaves the transaction
        // uncommitted.
        tx.commit();
        return {PenaltyOutcome::Recorded, {}};
    } catch (const data::CommitUnknown& e) {
        // A lost commit answer is not taken as a failure: the receipt and the refund mark are read
        // back on a new connection.
        return foundOut(e, [&r] { return penaltyRefundStands(r); });
    } catch (const data::AlreadyRefunded& e) {
        // The deposit receipt was refunded by someone else; the exception's text is carried but
        // not shown by reportPenaltyResult.
        return {PenaltyOutcome::AlreadyRefunded, e.text()};
    } catch (const data::DbError& e) {
        return {PenaltyOutcome::Failed, e.text()};
    } catch (const core::MoneyOverflow&) {
        return {PenaltyOutcome::Failed, kTotalsOutOfRange};
    }
}

bool reportPenaltyResult(const PenaltyResult& result, const PenaltyRecording& r) {
    // An unanswered commit has already shown its message; the result then is true only if the
    // recording was found.
    if (reportUnansweredCommit(result, r))
        return result.outcome == PenaltyOutcome::Recorded;
    // The VAT path has its own messages, which name the invoice standing on the tax-control
    // server.
    if (!r.invoiceCode.isEmpty())
        return reportInvoiceResult(result, r);
    switch (result.outcome) {
    case PenaltyOutcome::Recorded:
        return true;
    case PenaltyOutcome::NumberTaken:
        // After this the caller lists the free numbers again.
        inform(QStringLiteral("票据簿 %1 的票据编号 %2 已被他人使用，请重新选择票据编号！").arg(r.stockInNo, r.receiptNo));
        return false;
    case PenaltyOutcome::AlreadyRefunded:
        inform(QStringLiteral("押金票据 %1 %2 已由其他操作员退款，本次的违约金票据和退款都没有保存！")
                   .arg(r.depositStockInNo, r.depositReceiptNo));
        return false;
    case PenaltyOutcome::Failed:
    case PenaltyOutcome::Unknown:  // told by reportUnansweredCommit
        ui::msgBox(QStringLiteral("违约金票据（票据簿 %1，票据编号 %2）保存失败，已全部撤销，押金未退款！\r\n错误描述：%3")
                       .arg(r.stockInNo, r.receiptNo, result.error),
                   ui::Buttons::Ok, ui::Icon::Critical, kTitle);
        return false;
    }
    return false;
}

bool reportVoidedPaperInvoiceResult(const PenaltyResult& result, const PenaltyRecording& r,
                                    const VoidedPaperNext& next) {
    // An answered commit gets the invoice messages with the voided wording.
    if (!result.commitUnanswered)
        return reportInvoiceResult(result, r, true);
    const QString what = QStringLiteral("增值税发票【代码：%1 ， 号码：%2】已在税控服务器作废，其作废票据（票据簿 %3）")
                             .arg(r.invoiceCode, r.receiptNo, r.stockInNo);
    // Without a caller's wording, the operator reads that the next 票据打印 will first record this
    // voided paper.
    const QString notSaved = next.notSaved.isEmpty() ? kVoidRecordedNext : next.notSaved;
    switch (result.outcome) {
    case PenaltyOutcome::Recorded:
        inform(what + data::unansweredCommitText(data::CommitFound::Recorded, result.commitTimedOut) +
               QStringLiteral("已保存。") +
               (next.recorded.isEmpty() ? QString() : QStringLiteral("\r\n") + next.recorded));
        return true;
    case PenaltyOutcome::Unknown:
        ui::msgBox(what + data::unansweredCommitText(data::CommitFound::Unknown, result.commitTimedOut) + notSaved,
                   ui::Buttons::Ok, ui::Icon::Critical, kTitle);
        // Unlike the refund path, which returns whether a message was shown, this returns whether
        // the paper is recorded, so Unknown gives false.
        return false;
    default:
        ui::msgBox(what + data::unansweredCommitText(data::CommitFound::NotRecorded, result.commitTimedOut) +
                       QStringLiteral("没有保存！\r\n") + notSaved,
                   ui::Buttons::Ok, ui::Icon::Exclamation, kTitle);
        return false;
    }
}

// It writes no refund mark and no deposit records. 作废日期 takes the issue date, which
// voidedPaperStands reads back on.
PenaltyResult recordVoidedPaperInvoice(const PenaltyRecording& r) {
    try {
        const PenaltyTotals totals = totalsOfLines(r);
        data::Transaction tx;
        const bool claimed = data::claimFreeNumber(
            r.stockInNo, r.receiptNo,
            {
                {QStringLiteral("开票部门编号"), emptyIfNull(r.deptCode)},
                {QStringLiteral("开票日期"), r.collectionDate},
                // Stored as typed: an empty payer is an empty text here, not null.
                {QStringLiteral("付款人"), emptyIfNull(r.buyerName)},
                {QStringLiteral("税号"), nullIfEmpty(r.buyerTaxId)},
                {QStringLiteral("地址"), nullIfEmpty(r.buyerAddress)},
                {QStringLiteral("账号"), nullIfEmpty(r.buyerAccount)},
                {QStringLiteral("备注"), penaltyRemark(r.depositReceiptNo)},
                {QStringLiteral("ZH_ID"), householdValue(r.householdId)},
                {QStringLiteral("合同编号"), nullIfEmpty(r.contractNo)},
                {QStringLiteral("开票人"), emptyIfNull(r.issuerName)},
                {QStringLiteral("金额"), amountOrZero(totals.amount)},
                {QStringLiteral("税额"), amountOrZero(totals.tax)},
                {QStringLiteral("发票代码"), emptyIfNull(r.invoiceCode)},
                {QStringLiteral("作废日期"), r.issueDate},
                {QStringLiteral("作废原因"), data::words::VoidPaperInvoice},
                {QStringLiteral("作废人"), emptyIfNull(r.collectorName)},
                {QStringLiteral("收款日期"), r.collectionDate},
                {QStringLiteral("收款人"), emptyIfNull(r.collectorName)},
                {QStringLiteral("收款方式"), emptyIfNull(r.paymentMethodName)},
                {QStringLiteral("预开"), 0},
            });
        if (!claimed)
            return {PenaltyOutcome::NumberTaken, {}};
        insertLines(r);
        tx.commit();
        return {PenaltyOutcome::Recorded, {}};
    } catch (const data::CommitUnknown& e) {
        // The read-back requires 作废日期 set, so a receipt stored on the number as an issued penalty
        // does not count.
        return foundOut(e, [&r] { return voidedPaperStands(r); });
    } catch (const data::DbError& e) {
        // This path also reports a broken connection, so the caller can tell that the same
        // recording should go through once it is back.
        return {PenaltyOutcome::Failed, e.text(), false, e.connectionLost()};
    } catch (const core::MoneyOverflow&) {
        return {PenaltyOutcome::Failed, kTotalsOutOfRange};
    }
}

} // namespace refund
