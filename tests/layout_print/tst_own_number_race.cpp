// Two printing screens' programs on one database file at the same time, both giving receipts of the same
// self-numbering layout (type code ZD) its next own number, round after round, so that they read the
// same highest number as often as they can (tests/helpers/own_number_racer.cpp). The file already holds
// ZD numbers 00000003 and 00000004 without 流水号, which both must skip, and a receipt of another type
// code with a higher 流水号, which must not count. At the end every number was given once, each to the
// row of the program that reported it, no program met a lock it did not wait for, and none ran out.
// Run through Qt's SQLite driver and through the ODBC driver the program speaks to SQL Server with.

#include "data/sql.h"
#include "support/racers.h"
#include "support/test_db.h"

#include <QSet>
#include <QtTest>

#include <algorithm>

using testsupport::queryInt;

namespace {

constexpr int kRounds = 150;

} // namespace

class tst_own_number_race : public QObject {
    Q_OBJECT

private slots:
    void twoScreensNumberAtOnce_data() {
        QTest::addColumn<bool>("odbc");
        QTest::newRow("Qt SQLite driver") << false;
        QTest::newRow("ODBC driver") << true;
    }

    void twoScreensNumberAtOnce() {
        QFETCH(bool, odbc);
        testsupport::TestDb db;
        testsupport::runStatements({
            "INSERT INTO 票据 (入库单编号, 票据编号, 流水号) VALUES ('ZD', '00000003', NULL), ('ZD', '00000004', NULL), "
            "('ZX', '00000900', 900)",
        });
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (odbc)
            env.insert(QStringLiteral("DEP_TEST_ODBC"), QStringLiteral("1"));
        else
            env.remove(QStringLiteral("DEP_TEST_ODBC"));

        QString failure;
        const QStringList racers{QStringLiteral("甲"), QStringLiteral("乙")};
        const QStringList lines = testsupport::runRacers(QStringLiteral("own_number_racer"), db.path(), racers,
                                                         {QString::number(kRounds)}, &failure, env);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        QStringList wrong;
        QSet<QString> numbers;
        QList<int> serials;
        for (const QString& line : lines) {
            const QStringList w = line.split(u' ');
            if (w[0] != QLatin1String("NUMBER") || w.size() != 3) {
                wrong << line;
                continue;
            }
            if (numbers.contains(w[1]))
                wrong << QStringLiteral("given twice: ") + line;
            numbers << w[1];
            serials << w[1].toInt();
            // The row the program was given is the one it created, under that number and serial.
            if (queryInt("SELECT COUNT(*) FROM 票据 WHERE ID = ? AND 入库单编号 = 'ZD' AND 票据编号 = ? AND 流水号 = ?",
                         {w[2].toLongLong(), w[1], w[1].toInt()}) != 1)
                wrong << QStringLiteral("not as reported: ") + line;
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));

        // Every round of both gave a number, the skipped 3 and 4 aside in one unbroken run.
        QCOMPARE(int(numbers.size()), 2 * kRounds);
        std::sort(serials.begin(), serials.end());
        QList<int> expected{1, 2};
        for (int n = 5; n <= 2 * kRounds + 2; ++n)
            expected << n;
        QCOMPARE(serials, expected);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 入库单编号 = 'ZD'"), 2 * kRounds + 2);
        for (const QString& name : racers)
            QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 入库单编号 = 'ZD' AND 付款人 = ?", {name}), kRounds);

        // How often the turn passed between the two, in the order the rows were made: a figure, not a check.
        int turns = 0;
        QString last;
        for (const QSqlRecord& r : data::select(QStringLiteral("SELECT 付款人 FROM 票据 WHERE 入库单编号 = 'ZD' "
                                                               "AND 付款人 IS NOT NULL ORDER BY ID"))) {
            turns += !last.isEmpty() && r.value(0).toString() != last;
            last = r.value(0).toString();
        }
        qInfo("%d numbers, the turn passed %d times", int(numbers.size()), turns);
    }
};

QTEST_GUILESS_MAIN(tst_own_number_race)
#include "tst_own_number_race.moc"
