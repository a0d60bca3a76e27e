#include "reports/deposit_reports.h"

#include <QSet>

#include <algorithm>

namespace reports {

using core::Money;

namespace {

QString dateText(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString(); }
QString dateText(const QDateTime& t) { return t.isValid() ? dateText(t.date()) : QString(); }

// The grids hold texts; sums and differences work on the amounts as shown.
Money shown(const QString& cell) { return Money::parse(cell); }

// The 合计 row: "合计" in column 1, the sums in their columns, every other cell empty.
QStringList totalRow(int columns, const std::initializer_list<std::pair<int, Money>>& sums) {
    QStringList row(columns);
    row[1] = QStringLiteral("合计");
    for (const auto& [column, sum] : sums)
        row[column] = sum.toText2();
    return row;
}

QString receiptKey(const QString& stockInNo, const QString& receiptNo) { return stockInNo + QChar(0) + receiptNo; }

} // namespace

PenaltyBook::PenaltyBook(std::vector<PenaltyReceipt> receipts) {
    std::sort(receipts.begin(), receipts.end(), [](const PenaltyReceipt& a, const PenaltyReceipt& b) { return a.id < b.id; });
    for (PenaltyReceipt& r : receipts) {
        const QString no = r.depositReceiptNo;
        byDeposit_[no].push_back(Entry{std::move(r), false});
    }
}

PenaltyBook::Penalty PenaltyBook::GetPenaltyAmount(const QString& depositReceiptNo, qint64 householdId,
                                                   const QString& contractNo, bool refunded) {
    if (!refunded)
        return {};
    QString no = depositReceiptNo;
    while (!no.isEmpty() && no.back() == u' ')
        no.chop(1);
    const auto it = byDeposit_.find(no);
    if (it == byDeposit_.end())
        return {};
    // The refund writes the deposit's payer on its penalty receipt: one that names another payer bills
    // another deposit that happens to carry the same number (in another book).
    Entry* withoutPayer = nullptr;
    Entry* chosen = nullptr;
    for (Entry& e : *it) {
        if (e.taken)
            continue;
        const PenaltyReceipt& r = e.receipt;
        const bool samePayer = contractNo.isEmpty() ? householdId != 0 && r.householdId == householdId
                                                    : r.contractNo == contractNo;
        if (samePayer) {
            chosen = &e;
            break;
        }
        if (!withoutPayer && r.householdId == 0 && r.contractNo.isEmpty())
            withoutPayer = &e;
    }
    if (!chosen)
        chosen = withoutPayer;
    if (!chosen)
        return {};
    chosen->taken = true;
    return {chosen->receipt.amount, chosen->receipt.receiptNo};
}

QString joinDistinct(const QStringList& texts, QChar separator) {
    QString out;
    for (const QString& t : texts) {
        if (t.isEmpty() || out.contains(t))
            continue;
        if (!out.isEmpty())
            out += separator;
        out += t;
    }
    return out;
}

ReportRows statisticsRows(const std::vector<StatisticsLine>& lines, const QStringList& depositItemCodes,
                          PenaltyBook penalties) {
    ReportRows out;
    const QSet<QString> deposit(depositItemCodes.begin(), depositItemCodes.end());
    Money received, refunded, balanceSum;
    qint64 n = 0;
    for (size_t first = 0; first < lines.size();) {
        // The lines of one receipt come together.
        size_t end = first + 1;
        while (end < lines.size() && lines[end].receiptId == lines[first].receiptId)
            ++end;
        QStringList names;
        for (size_t i = first; i < end; ++i)
            names << lines[i].itemName;
        const QString items = GetInvoiceItems(names);
        const StatisticsLine& receipt = lines[first];
        const PenaltyBook::Penalty penalty = penalties.GetPenaltyAmount(
            receipt.receiptNo, receipt.householdId, receipt.contractNo, receipt.refundDate.isValid());
        bool penaltyTaken = false;
        for (size_t i = first; i < end; ++i) {
            const StatisticsLine& l = lines[i];
            if (!deposit.contains(l.chargeItemCode))
                continue;
            ++n;
            const Money rowPenalty = penaltyTaken ? Money() : penalty.amount;
            penaltyTaken = true;
            QStringList row;
            row.reserve(15);
            const QString amount = l.amount.toText2();
            const bool refundedRow = l.refundDate.isValid();
            const QString refund = refundedRow ? (shown(amount) - rowPenalty).toText2() : QString();
            const QString blank = n % 2 == 1 ? QStringLiteral(" ") : QString();
            const Money balance = shown(amount) - rowPenalty - shown(refund);
            row << QString::number(n) << l.stockInNo << l.receiptNo << l.address << l.payer << dateText(l.issued) << amount
                << l.issuer << dateText(l.refundDate) << refund << (refundedRow ? l.issuer : QString())
                << (rowPenalty.isZero() ? QString()
                                        : penalty.penaltyInvoiceNo + QStringLiteral("，违约金:") + rowPenalty.toText2())
                << items + blank << balance.toText2() + blank << QString();
            received += shown(row[6]);
            refunded += shown(row[9]);
            balanceSum += shown(row[13]);
            out.rows << row;
        }
        first = end;
    }
    if (out.rows.isEmpty())
        return out;
    out.rows << totalRow(15, {{6, received}, {9, refunded}, {13, balanceSum}});
    return out;
}

ReportRows ledgerRows(const std::vector<LedgerEntry>& records, const std::vector<LedgerEntry>& receiptLines,
                      const QDate& periodEnd, PenaltyBook penalties) {
    ReportRows out;
    if (records.empty())
        return out;
    QSet<QString> charged;  // refunded deposit receipts whose penalty has been taken off
    Money received, paid, balanceSum;
    qint64 n = 0;
    auto add = [&](const LedgerEntry& e) {
        ++n;
        const QString key = receiptKey(e.stockInNo, e.receiptNo);
        Money penalty;
        // A refund after the period still withheld its penalty: the balance shows it.
        if (e.refundDate.isValid() && !charged.contains(key)) {
            charged.insert(key);
            penalty = penalties.GetPenaltyAmount(e.receiptNo, e.householdId, e.contractNo, true).amount;
        }
        const QString amount = e.amount.toText2();
        const bool refunded = e.refundDate.isValid() && e.refundDate <= periodEnd;
        const QString payment = refunded ? (shown(amount) - penalty).toText2() : QString();
        QStringList row;
        row.reserve(12);
        row << QString::number(n) << e.stockInNo << e.receiptNo << e.payer << e.address << e.itemName << amount
            << dateText(e.received) + u' ' + e.collector << payment << (refunded ? dateText(e.refundDate) : QString())
            << (penalty.isZero() ? QString() : QStringLiteral("违约金:") + penalty.toText2())
            << (shown(amount) - penalty - shown(payment)).toText2();
        received += shown(row[6]);
        paid += shown(row[8]);
        balanceSum += shown(row[11]);
        out.rows << row;
    };
    for (const LedgerEntry& e : records)
        add(e);
    out.recordRows = int(out.rows.size());
    for (const LedgerEntry& e : receiptLines)
        add(e);
    out.rows << totalRow(12, {{6, received}, {8, paid}, {11, balanceSum}});
    return out;
}

} // namespace reports
