// Two operators' programs on one database file at the same time, both refunding the same receipts, with
// and without penalty receipts from the same book, each always going for the first open receipt and the
// first free number so that they collide as often as they can (tests/helpers/refund_racer.cpp). At the
// end no number was issued twice, no receipt was refunded twice, every refusal was one a person can read,
// and no recording failed on a lock the other program held only for a moment.

#include "data/sql.h"
#include "support/builders.h"
#include "support/racers.h"
#include "support/test_db.h"

#include <QSet>
#include <QSqlRecord>
#include <QtTest>

using testsupport::queryInt;

namespace {

constexpr int kReceipts = 60;

} // namespace

class tst_refund_race : public QObject {
    Q_OBJECT

private slots:
    void twoProgramsOnOneFile() {
        testsupport::TestDb db;
        // Deposit receipts B1 00000001 to 00000060 of household 7, every other one without deposit records
        // (the refund back-fills them); penalty book P1 with as many free numbers.
        testsupport::receiptBook({.stockInNo = "B1", .count = kReceipts});
        for (int i = 1; i <= kReceipts; ++i)
            testsupport::depositReceipt({.stockInNo = "B1", .household = 7, .withRecords = i % 2 == 0});
        testsupport::receiptBook({.stockInNo = "P1", .count = kReceipts});

        QString failure;
        const QStringList lines = testsupport::runRacers(QStringLiteral("refund_racer"), db.path(),
                                                         {QStringLiteral("甲"), QStringLiteral("乙")}, {}, &failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        QStringList failures;
        QSet<QString> refunded, issued;
        QStringList twice;
        for (const QString& line : lines) {
            const QStringList w = line.split(u' ');
            if (w[0] == QLatin1String("FAILED"))
                failures << line;
            if (w[0] == QLatin1String("REFUNDED") || w[0] == QLatin1String("PENALTY")) {
                if (refunded.contains(w[1]))
                    twice << line;
                refunded << w[1];
            }
            if (w[0] == QLatin1String("PENALTY")) {
                if (issued.contains(w[2]))
                    twice << line;
                issued << w[2];
            }
        }
        int refusals = 0;
        for (const QString& line : lines)
            refusals += line.startsWith(QLatin1String("ALREADY")) || line.startsWith(QLatin1String("TAKEN"));
        qInfo("%d recordings, %d refused because the other program was first", int(refunded.size()), refusals);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
        QVERIFY2(twice.isEmpty(), qPrintable(twice.join(u'\n')));

        // Every receipt was refunded, once, by the program that says so; its records carry the refund.
        QCOMPARE(refunded.size(), kReceipts);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 入库单编号 = 'B1' AND 退款日期 IS NULL"), 0);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ WHERE ZJ_TKRQ IS NULL"), 0);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ"), kReceipts);
        // Each penalty number issued once, on the receipt of the program that issued it.
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 入库单编号 = 'P1' AND 开票日期 IS NOT NULL"), int(issued.size()));
        for (const QString& line : lines) {
            const QStringList w = line.split(u' ');
            if (w[0] != QLatin1String("PENALTY"))
                continue;
            QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 入库单编号 = 'P1' AND 票据编号 = ? AND 备注 = ?",
                              {w[2], QStringLiteral("押金违约金 ") + w[1]}),
                     1);
        }
        QVERIFY2(!issued.isEmpty(), "no penalty was recorded at all");
    }
};

QTEST_GUILESS_MAIN(tst_refund_race)
#include "tst_refund_race.moc"
