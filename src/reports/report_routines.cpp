// Routines of the report screens that no command runs: the household summary, the receipt-based
// ledger, and the receipt, address and exchange lookups.

#include "reports/report_screen.h"

#include "core/money.h"
#include "reports/deposit_reports.h"
#include "reports/report_queries.h"
#include "ui/date_picker.h"
#include "ui/flex_grid.h"

#include <QHash>

namespace reports {

using core::Money;

namespace {

// Header texts of the summary; the ninth column, hidden, holds ZH_ID. Column 5 stays empty (its total
// is 0.00).
const QString kSummaryFormat = QStringLiteral("^序|<姓名|<地址|>收押金|>退押金|>|>结存额|^明细|");
// Rows are built this wide so every index from 0 to 8 exists: sequence, name, address, received,
// refunded, the empty fifth, balance, the detail link and the hidden ZH_ID.
constexpr int kSummaryColumns = 9;
// Written in the grid's BBGGRR order, so FF in the top byte is pure blue.
constexpr quint32 kBlue = 0xFF0000u;  // &HBBGGRR

// A missing sum shows as an empty cell, which totalsRow counts as 0; a present sum, zero included,
// shows its toText2 text.
QString amountText(const std::optional<Money>& m) { return m ? m->toText2() : QString(); }

// Texts read from a database column may carry CR LF pairs from the office's data entry; a lone CR or LF
// stays.
QString withoutLineBreaks(QString s) { return s.remove(QStringLiteral("\r\n")); }

// The totals of a grid's data rows: the sum of the numbers shown in the given columns, an empty cell
// counting 0.
QStringList totalsRow(const QVector<QStringList>& rows, int columns, std::initializer_list<int> summed) {
    // Every cell starts empty, so columns that are not summed stay blank; the label sits in column
    // 1, beside the number column.
    QStringList total(columns);
    total[1] = QStringLiteral("合计");
    for (int c : summed) {
        // The sum is taken from the texts shown, so each total agrees with the column it sits
        // under.
        Money sum;
        for (const QStringList& row : rows)
            sum += Money::parse(row[c]);
        total[c] = sum.toText2();
    }
    return total;
}

} // namespace

// Records that the grid now has the summary layout, so ClearGrid knows to rebuild the report's
// header and the next summary only needs to empty the rows.
void ReportScreen::SetupSummaryGrid() {
    setupOneHeaderGrid(kSummaryFormat);
    summaryGrid_ = true;
}

// Both reads run before recordFill and before the grid is touched, so a failing statement leaves
// the grid as it was.
void ReportScreen::FillHouseholdSummary(const std::vector<qint64>& householdIds) {
    const Period p = period();
    const std::vector<HouseholdPlace> places = householdPlaces(householdIds);
    const std::vector<HouseholdDeposits> deposits = householdDeposits(householdIds, p, depositItemCodes);
    recordFill();

    // The pointers stay valid because deposits is not changed after this.
    QHash<qint64, std::vector<const HouseholdDeposits*>> byHousehold;
    for (const HouseholdDeposits& d : deposits)
        byHousehold[d.householdId].push_back(&d);
    QVector<QStringList> rows;
    // Rows follow the order of householdPlaces, by address and then by room, and within a
    // household the payer and address order of householdDeposits. A household without a room gets
    // no row, even if it has deposits.
    for (const HouseholdPlace& h : places) {
        for (const HouseholdDeposits* d : byHousehold.value(h.householdId)) {
            if (!d->received && !d->refunded)
                continue;
            QStringList row(kSummaryColumns);
            row[0] = QString::number(rows.size() + 1);
            row[1] = h.name;
            row[2] = h.buildingAddress + h.roomNo;
            row[3] = amountText(d->received);
            // Refunds show as negative amounts, while the balance is received minus refunded:
            // 500.00 received and 200.00 refunded show 500.00, -200.00 and 300.00.
            row[4] = d->refunded ? (Money() - *d->refunded).toText2() : QString();
            row[6] = (d->received.value_or(Money()) - d->refunded.value_or(Money())).toText2();
            row[7] = QStringLiteral("明细");
            row[8] = QString::number(h.householdId);
            rows << row;
        }
    }
    const int dataRows = int(rows.size());
    // Column 5 is always empty, so its total is 0.00.
    rows << totalsRow(rows, kSummaryColumns, {3, 4, 5, 6});

    ui::FlexGrid* g = MSFlexGrid1;
    // A grid already in summary layout is only emptied down to its header, with redraw off;
    // otherwise the header is rebuilt.
    if (summaryGrid_) {
        g->setRedraw(false);
        g->setRows(g->FixedRows());
    } else {
        SetupSummaryGrid();
    }
    // The painted row went with the old rows.
    highlightedRow = 0;
    g->AddRows(rows);
    // Only the data rows' 明细 cells turn blue; the totals row has no link.
    for (int r = 0; r < dataRows; ++r)
        g->setCellForeColor(g->FixedRows() + r, 7, kBlue);
    QList<int> widened;
    for (int c = 0; c < kSummaryColumns - 1; ++c)
        widened << c;
    // Every column except the hidden ZH_ID widens, and here the totals row counts toward the
    // widths too.
    widenColumns(0, int(rows.size()), widened);
    g->setRedraw(true);
}

void ReportScreen::FillInvoiceLedger(const std::vector<qint64>& householdIds) {
    const std::vector<LedgerReceipt> receipts = ledgerReceipts(householdIds, period(), depositItemCodes);
    // With no receipts the penalty book is never read, and the grid is only emptied.
    if (receipts.empty()) {
        recordFill();
        ClearGrid();
        return;
    }
    // Everything is read before the grid changes: a failed statement leaves the grid as it was.
    const PenaltyBook penalties = readPenaltyBook(depositItemCodes, [&receipts](const NumberVisitor& visit) {
        for (const LedgerReceipt& e : receipts)
            visit(e.receiptNo);
    });

    // What the export states of this grid changes with the grid, not before.
    recordFill();
    ClearGrid();
    ui::FlexGrid* g = MSFlexGrid1;
    g->setRedraw(false);
    // Counted inside the sink, so that the widening afterwards can leave out the totals row.
    int dataRows = 0;
    g->appendRows([&](ui::RowSink& out) {
        Money received, paid, balances;
        QString items, issued, remark;
        // The number and amount texts of each row are written into these buffers, which are reused
        // from one row to the next.
        std::array<char16_t, 20> numberChars{};
        core::MoneyChars amountChars, paymentChars, balanceChars;
        for (const LedgerReceipt& e : receipts) {
            const Money penalty = penalties.GetPenaltyAmount(e.stockInNo, e.receiptNo).amount;
            const QStringView number = rowNumberText(++dataRows, numberChars);
            items = reports::GetInvoiceItems(e.items);
            const QStringView amount = e.amount ? e.amount->text2Into(amountChars) : QStringView();
            issued.resize(0);
            issued += Day(e.issued).text();
            issued += u' ';
            issued += e.issuer;
            const Money amountShown = e.amount ? shown(*e.amount) : Money();
            // Only refunded receipts have a payment, the amount less the penalty, while the
            // penalty comes off the balance either way. An amount of 1000.00 with a 150.00 penalty
            // pays 850.00 and leaves 0.00 once refunded, or leaves 850.00 while it is not.
            const Money paymentShown = e.refundDate.isValid() ? shown(amountShown - penalty) : Money();
            const QStringView payment = e.refundDate.isValid() ? paymentShown.text2Into(paymentChars) : QStringView();
            remark = penalty.isZero() ? QString() : QStringLiteral("违约金:") + penalty.toText2();
            const Money left = amountShown - penalty - paymentShown;
            const QStringView balance = left.text2Into(balanceChars);
            const Day refundDay(e.refundDate);
            // Twelve cells; the totals row below matches that count.
            out.add({number, e.stockInNo, e.receiptNo, e.payer, e.address, items, amount, issued, payment,
                     refundDay.text(), remark, balance});
            received += amountShown;
            paid += paymentShown;
            balances += shown(left);
        }
        // The totals go under the amount, payment and balance columns, at 6, 8 and 11.
        totalRow(out, 12, {{6, received}, {8, paid}, {11, balances}});
    });
    QList<int> widened;
    for (int c = 0; c < g->Cols() - 1; ++c)
        widened << c;
    // The totals row does not widen the columns.
    widenColumns(0, dataRows, widened);
    g->setRedraw(true);
}

QString ReportScreen::GetInvoiceItems(const QString& stockInNo, const QString& receiptNo) const {
    return reports::GetInvoiceItems(receiptLineTexts(stockInNo, receiptNo).items);
}

QString ReportScreen::GetInvoiceSummaries(const QString& stockInNo, const QString& receiptNo) const {
    // The summaries are joined by joinDistinct with a full-width comma; the lines are read again
    // on every call.
    return joinDistinct(receiptLineTexts(stockInNo, receiptNo).summaries, u'，');
}

// lookupPayerName is cleared first, so an unknown contract leaves no name from an earlier lookup;
// when the lookup succeeds it holds the counterparty.
QString ReportScreen::GetContractAddress(const QString& contractNo) {
    lookupPayerName.clear();
    const std::optional<ContractPlace> place = contractPlace(contractNo);
    if (!place)
        return {};
    lookupPayerName = withoutLineBreaks(place->counterparty);
    return withoutLineBreaks(place->buildingAddress) + place->roomNo;
}

// Works like GetContractAddress, using the household's 姓名 as the payer name and its first place.
QString ReportScreen::GetHouseholdAddress(qint32 householdId) {
    lookupPayerName.clear();
    const std::vector<HouseholdPlace> places = householdPlaces({householdId});
    if (places.empty())
        return {};
    lookupPayerName = withoutLineBreaks(places.front().name);
    return withoutLineBreaks(places.front().buildingAddress) + places.front().roomNo;
}

// Compares the first six characters, year and month, as text against the end date's yyyyMM, so an
// exchange in the end month itself counts. Only the last row in ID order decides, and an empty day
// there gives false.
bool ReportScreen::IsExchangedByPeriodEnd(const QString& stockInNo, const QString& receiptNo) const {
    const QString endMonth = DTPicker2->Value().toString(QStringLiteral("yyyyMM"));
    bool exchanged = false;
    for (const QString& day : exchangeDays(stockInNo, receiptNo))
        exchanged = !day.isEmpty() && day.left(6) <= endMonth;
    return exchanged;
}

} // namespace reports
