// One operator's program in the two-process race of tst_refund_race: opens the database file given, and
// until no deposit receipt of book B1 is left open, refunds the first open one, every other time with a
// penalty on the first free number of book P1. Each outcome is one line on standard output:
//   REFUNDED <deposit no>                    recorded without penalty
//   PENALTY <deposit no> <penalty no>        recorded with a penalty receipt
//   ALREADY <deposit no>                     refused: the other program refunded it first
//   TAKEN <penalty no>                       refused: the other program issued the number first
//   FAILED <text>                            anything else (a lock not waited for, above all)
// It says READY once connected and starts at the first line on standard input.
// Usage: refund_racer <database file> <name>

#include "data/receipt_books.h"
#include "data/records.h"
#include "data/sql.h"
#include "refund/penalty_recording.h"
#include "refund/refund_queries.h"
#include "support/racers.h"
#include "support/scripted_host.h"

#include <QCoreApplication>
#include <QSqlRecord>
#include <QTextStream>

namespace {

using testsupport::say;

// The back-fill the screen would write for a receipt without deposit records.
std::vector<data::DepositRecord> backfill(const QString& depositNo) {
    data::DepositRecord d;
    d.StockInNo = QStringLiteral("B1");
    d.ReceiptNo = depositNo;
    d.HouseholdId = 7;
    d.Amount = core::Money::fromUnits(100);
    d.Income = d.Amount;
    d.OfficeCode = QStringLiteral("01");
    return {d};
}

void refundWithoutPenalty(const QString& depositNo) {
    try {
        refund::recordRefundWithoutPenalty(QStringLiteral("B1"), depositNo, QDate(2025, 6, 1), backfill(depositNo));
        say(QStringLiteral("REFUNDED %1").arg(depositNo));
    } catch (const data::AlreadyRefunded&) {
        say(QStringLiteral("ALREADY %1").arg(depositNo));
    } catch (const data::DbError& e) {
        say(QStringLiteral("FAILED %1").arg(e.text()));
    }
}

void refundWithPenalty(const QString& depositNo, const QString& name) {
    const std::vector<data::FreeNumber> free = data::freeReceiptNumbers(QStringLiteral("P1"));
    if (free.empty()) {
        refundWithoutPenalty(depositNo);
        return;
    }
    refund::PenaltyRecording r;
    r.stockInNo = QStringLiteral("P1");
    r.receiptNo = free.front().receiptNo;
    r.receiptId = free.front().id;
    r.depositStockInNo = QStringLiteral("B1");
    r.depositReceiptNo = depositNo;
    r.deptCode = name;
    r.issueDate = r.collectionDate = r.refundDate = QDate(2025, 6, 1);
    r.issuerName = name;
    r.householdId = 7;
    r.officeCode = QStringLiteral("01");
    const auto lines = backfill(depositNo);
    const refund::PenaltyResult res =
        refund::recordPenaltyReceiptAndRefund(r, [&lines] { data::insertDepositRecords(lines); });
    switch (res.outcome) {
    case refund::PenaltyOutcome::Recorded: say(QStringLiteral("PENALTY %1 %2").arg(depositNo, r.receiptNo)); break;
    case refund::PenaltyOutcome::AlreadyRefunded: say(QStringLiteral("ALREADY %1").arg(depositNo)); break;
    case refund::PenaltyOutcome::NumberTaken: say(QStringLiteral("TAKEN %1").arg(r.receiptNo)); break;
    case refund::PenaltyOutcome::Failed: say(QStringLiteral("FAILED %1").arg(res.error)); break;
    case refund::PenaltyOutcome::Unknown: say(QStringLiteral("UNKNOWN %1").arg(res.error)); break;
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        QTextStream(stderr) << "usage: refund_racer <database file> <name>" << Qt::endl;
        return 2;
    }
    testsupport::ScriptedHost host;  // nothing here waits for an operator
    if (!testsupport::waitForStart(args[1]))
        return 1;
    const QString name = args[2];
    for (int turn = 0; turn < 1000; ++turn) {
        try {
            const auto open = data::select(QStringLiteral("SELECT 票据编号 FROM 票据 WHERE 入库单编号 = 'B1' AND 退款日期 IS NULL "
                                                          "ORDER BY 票据编号"));
            if (open.empty())
                break;
            const QString depositNo = open.front().value(0).toString();
            if (turn % 2 == 0)
                refundWithoutPenalty(depositNo);
            else
                refundWithPenalty(depositNo, name);
        } catch (const data::DbError& e) {
            say(QStringLiteral("FAILED %1").arg(e.text()));
        }
    }
    if (!host.clean())
        say(QStringLiteral("FAILED %1").arg(host.report()));
    return 0;
}
