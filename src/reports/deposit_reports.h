#pragma once

#include "core/money.h"
#include "reports/report_queries.h"
#include "ui/flex_grid.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <array>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace reports {

// A bit per hash of a set of receipt numbers, trailing blanks dropped: answers "perhaps one of them" or
// "surely none of them". A report asks it of every row, and few rows carry a number the penalties name.
class NumberFilter {
public:
    void add(QStringView receiptNo);
    bool mayHold(QStringView receiptNo) const;

private:
    // 128 KB: a few false "perhaps" in a hundred for the tens of thousands of numbers of a large office.
    static constexpr quint32 kBits = 1u << 20;
    std::vector<quint64> bits_;
    static quint32 bitOf(QStringView receiptNo);
};

// The penalties of the deposit receipts, read once for a fill. A penalty receipt's 备注 is exactly
// "押金违约金 " and the deposit receipt's number; a remark naming a longer number that merely contains
// this one, or a voided paper invoice, bills no deposit.
//
// The remark names the number only, and books repeat numbers: a household may hold a refunded deposit and
// an open one with the same number. Which deposit a penalty bills is decided here once, from the records
// alone, so that every report, whatever its period, payers or order of rows, shows it on the same deposit:
// see the constructor.
class PenaltyBook {
public:
    PenaltyBook() = default;
    // `deposits`: every deposit receipt carrying a number some penalty names (penaltyDeposits), and the
    // records of such a number without a receipt row where a report lists them (penaltyRecordsWithoutReceipt).
    PenaltyBook(std::vector<PenaltyReceipt> receipts, std::vector<PenaltyDeposit> deposits);

    struct Penalty {
        core::Money amount;           // 0 when there is none
        QString penaltyInvoiceNo;     // 票据编号 of the penalty receipt; empty when none
    };
    // The penalty billed to the deposit receipt with that stock-in number and receipt number.
    Penalty GetPenaltyAmount(QStringView stockInNo, QStringView receiptNo) const;

private:
    QHash<QString, Penalty> byDeposit_;  // by the deposit's book and number
    NumberFilter numbers_;               // the numbers in byDeposit_: most lookups end there
};

// The penalties of the deposits a report lists, read from the database; `eachNumber` hands every receipt
// number of the report's rows to the function it is given. A penalty only ever bills a deposit carrying
// the number it names, so the deposits of one number decide among themselves: every penalty naming one of
// these numbers and every deposit carrying one is read, whatever the report lists. With
// `withRecordsWithoutReceipt` (a report that lists deposit records), the records whose receipt row is
// missing take what the receipts leave.
using NumberVisitor = std::function<void(QStringView)>;
PenaltyBook readPenaltyBook(const QStringList& depositItemCodes,
                            const std::function<void(const NumberVisitor&)>& eachNumber,
                            bool withRecordsWithoutReceipt = false);

// A row's number as QString::number writes it (n >= 0), into `chars`: a report numbers every row.
QStringView rowNumberText(qint64 n, std::array<char16_t, 20>& chars);

// An amount as its grid cell shows it: the grids hold texts, and sums and differences work on the amounts
// as shown ("0.00", the amount rounded to two places), taken without reading the text back.
inline core::Money shown(const core::Money& m) { return m.rounded(2); }

// The 合计 row: "合计" in column 1, the sums in their columns, every other cell empty.
void totalRow(ui::RowSink& out, int columns, const std::initializer_list<std::pair<int, core::Money>>& sums);

// A date's text as QDate::toString("yyyy-MM-dd") gives it (empty for a null date), with buffers of its
// own: a report writes a date or two on every row.
class Day {
public:
    explicit Day(const QDate& d);
    Day(const Day&) = delete;  // the text may point into the object itself
    Day& operator=(const Day&) = delete;
    QStringView text() const { return text_; }

private:
    std::array<char16_t, 10> chars_{};
    QString spill_;
    QStringView text_;
};

// Texts of a receipt's lines as one text: each non-empty text once, in line order, joined by `separator`;
// a text already contained in what has been built so far (case-sensitive) is not added again.
QString joinDistinct(const QStringList& texts, QChar separator);
// A receipt's item names for the statistics' 备注 and the receipt-based ledger: joined by ",".
inline QString GetInvoiceItems(const QStringList& itemNames) { return joinDistinct(itemNames, u','); }

// How many rows a report wrote before its 合计 row (none at all when it found nothing).
struct RowCounts {
    int dataRows = 0;
    int recordRows = 0;  // ledger: how many leading rows come from deposit records
};

// The statistics grid below its two header rows: 15 columns, one row per deposit line of a receipt's ID
// in `lines` (the lines of its book and number name its items), each with its own amount, empty when
// that is missing. A refunded receipt's penalty is taken off once, on its first row, so that refunds,
// balances and totals agree with the receipts.
// The lines are taken: their texts go as their rows are written.
RowCounts statisticsRows(StatisticsLines&& lines, const QStringList& depositItemCodes,
                         PenaltyBook penalties, ui::RowSink& out);

// The ledger grid below its header row: 12 written columns, the records, then the receipt lines, then
// 合计. A record counts as refunded when its refund date is not after `periodEnd`. The penalty of a
// refunded deposit receipt is taken off once, on the receipt's first refunded row.
// The entries are taken: their texts go as their rows are written.
RowCounts ledgerRows(std::vector<LedgerEntry>&& records, std::vector<LedgerEntry>&& receiptLines,
                     const QDate& periodEnd, PenaltyBook penalties, ui::RowSink& out);

} // namespace reports
