// Recording while another connection holds the database's write lock: a lock held briefly is waited
// for and the recording goes through; a lock held past the busy time-out fails the recording cleanly,
// with nothing of it written. Both recording paths read before they write, which is what a transaction
// that does not take the write lock when it begins cannot survive.

#include "data/records.h"
#include "data/sql.h"
#include "refund/penalty_recording.h"
#include "refund/refund_queries.h"
#include "support/builders.h"
#include "support/test_db.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <memory>

using testsupport::queryInt;

namespace {

// Another operator's program: its own connection to the same file, holding a write transaction (an
// insert not yet committed) for a while.
class LockHolder : public QThread {
public:
    LockHolder(QString file, int holdMs) : file_(std::move(file)), holdMs_(holdMs) {}
    QSemaphore held;
    bool failed = false;

protected:
    void run() override {
        const QString name = QStringLiteral("lock-holder");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file_);
            QSqlQuery q(db);
            failed = !db.open() || !q.exec(QStringLiteral("BEGIN IMMEDIATE")) ||
                     !q.exec(QStringLiteral("INSERT INTO 收款方式列表 (收款方式) VALUES ('别人的')"));
            held.release();
            if (!failed) {
                msleep(holdMs_);
                failed = !q.exec(QStringLiteral("COMMIT"));
            }
        }
        QSqlDatabase::removeDatabase(name);
    }

private:
    QString file_;
    int holdMs_;
};

// Deposit receipt B1/00000001 of household 7 (one line of 100, no deposit records yet) and penalty
// book P1 with free numbers.
void fixture() {
    testsupport::depositReceipt({.stockInNo = "B1", .receiptNo = "00000001", .household = 7, .withRecords = false});
    testsupport::receiptBook({.stockInNo = "P1", .count = 2});
}

data::DepositRecord backfill() {
    data::DepositRecord d;
    d.StockInNo = QStringLiteral("B1");
    d.ReceiptNo = QStringLiteral("00000001");
    d.HouseholdId = 7;
    d.Amount = core::Money::fromUnits(100);
    d.Income = d.Amount;
    d.OfficeCode = QStringLiteral("01");
    return d;
}

void record(const QString& path) {
    if (path == QLatin1String("refund")) {
        refund::recordRefundWithoutPenalty("B1", "00000001", QDate(2024, 5, 8), {backfill()});
        return;
    }
    refund::PenaltyRecording r;
    r.stockInNo = QStringLiteral("P1");
    r.receiptNo = QStringLiteral("00000001");
    r.depositStockInNo = QStringLiteral("B1");
    r.depositReceiptNo = QStringLiteral("00000001");
    r.issueDate = r.collectionDate = r.refundDate = QDate(2024, 5, 8);
    r.householdId = 7;
    const refund::PenaltyResult res =
        refund::recordPenaltyReceiptAndRefund(r, [] { data::insertDepositRecords({backfill()}); });
    if (res.outcome != refund::PenaltyOutcome::Recorded)
        throw data::DbError(res.error.isEmpty() ? QStringLiteral("not recorded") : res.error);
}

} // namespace

class tst_refund_locking : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDb> db_;

private slots:
    void init() {
        db_ = std::make_unique<testsupport::TestDb>();
        fixture();
    }
    void cleanup() { db_.reset(); }

    void recordingWaitsForABriefLock_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("refund without penalty") << "refund";
        QTest::newRow("penalty receipt and refund") << "penalty";
    }
    void recordingWaitsForABriefLock() {
        QFETCH(QString, path);
        LockHolder other(db_->path(), 700);
        other.start();
        other.held.acquire();
        QElapsedTimer waited;
        waited.start();
        try {
            record(path);
        } catch (const data::DbError& e) {
            other.wait();
            QFAIL(qPrintable(QStringLiteral("failed after %1 ms: %2").arg(waited.elapsed()).arg(e.text())));
        }
        other.wait();
        QVERIFY(!other.failed);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 入库单编号 = 'B1' AND 退款日期 = '2024-05-08'"), 1);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ WHERE ZJ_TKRQ = '2024-05-08'"), 1);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 收款方式列表 WHERE 收款方式 = '别人的'"), 1);
    }

    void lockHeldPastTheTimeoutFailsCleanly_data() { recordingWaitsForABriefLock_data(); }
    void lockHeldPastTheTimeoutFailsCleanly() {
        QFETCH(QString, path);
        if (testsupport::testsRunThroughOdbc())
            QSKIP("the SQLite ODBC driver keeps the busy time-out it was connected with");
        testsupport::runStatements({QStringLiteral("PRAGMA busy_timeout = 200")});
        LockHolder other(db_->path(), 1500);
        other.start();
        other.held.acquire();
        QVERIFY_THROWS_EXCEPTION(data::DbError, record(path));
        other.wait();
        QVERIFY(!other.failed);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 退款日期 IS NOT NULL OR 开票日期 = '2024-05-08'"), 0);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ"), 0);
        // The shared connection is usable again at once.
        record(path);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 入库单编号 = 'B1' AND 退款日期 = '2024-05-08'"), 1);
    }
};

QTEST_GUILESS_MAIN(tst_refund_locking)
#include "tst_refund_locking.moc"
