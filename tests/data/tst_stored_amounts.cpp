// Amounts go to their columns as the program binds them and must come back as they went: those the
// database keeps exactly are stored, the others refused before a statement runs. Run through Qt's SQLite
// driver and through ODBC.

#include "core/money.h"
#include "data/records.h"
#include "data/sql.h"
#include "support/test_db.h"

#include <QSqlRecord>
#include <QTest>

#include <memory>

using core::Money;

class tst_stored_amounts : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDb> db_;

    // Stores the value in the deposit record's amount column and reads it back as the program reads
    // numbers (data::numberText), through a record and through a row read by position.
    static std::pair<Money, Money> storedAndRead(const QVariant& value) {
        data::execute(QStringLiteral("DELETE FROM WYZJ"));
        data::execute(QStringLiteral("INSERT INTO WYZJ (票据入库单编号, 发票号码, ZJ_JE) VALUES ('B', '1', ?)"), {value});
        const QSqlRecord r = *data::selectFirst(QStringLiteral("SELECT ZJ_JE FROM WYZJ"));
        Money byRow;
        data::forEachRow(QStringLiteral("SELECT ZJ_JE FROM WYZJ"), {},
                         [&](const data::Row& row) { byRow = Money::parse(data::numberText(row.value(0))); });
        return {Money::parse(data::numberText(r.value(0))), byRow};
    }

private Q_SLOTS:
    void init() { db_ = std::make_unique<testsupport::TestDb>(); }
    void cleanup() { db_.reset(); }

    void storedExactlyOrRefused_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("storable");
        QTest::newRow("cents") << "12.34" << true;
        QTest::newRow("ten-thousandths") << "0.0001" << true;
        QTest::newRow("negative") << "-1512.5" << true;
        QTest::newRow("fifteen digits, four decimals") << "99999999999.9999" << true;
        QTest::newRow("fifteen digits, one decimal") << "92233720368547.7" << true;
        QTest::newRow("largest whole amount") << "922337203685477" << true;
        QTest::newRow("largest whole amount, negative") << "-922337203685477" << true;
        QTest::newRow("zeros between digits count") << "900000000000000.5" << false;
        QTest::newRow("sixteen digits") << "90071992547409.93" << false;
        QTest::newRow("seventeen digits, within the money range") << "922337203685477.58" << false;
        QTest::newRow("seventeen digits, four decimals") << "1234567890123.4567" << false;
        QTest::newRow("sixteen digits, negative") << "-90071992547409.93" << false;
    }
    void storedExactlyOrRefused() {
        QFETCH(QString, amount);
        QFETCH(bool, storable);
        const Money m = Money::parse(amount);
        QCOMPARE(m.toPlainText(), amount);  // the case is the amount it names
        QCOMPARE(data::isStorableAmount(m), storable);
        if (!storable) {
            QVERIFY_THROWS_EXCEPTION(data::AmountNotStorable, data::amountValue(m));
            return;
        }
        const auto [byRecord, byRow] = storedAndRead(data::amountValue(m));
        QCOMPARE(byRecord, m);
        QCOMPARE(byRow, m);
    }

    // What the refusal keeps out: bound as they are, these come back as other amounts.
    void refusedAmountsWouldComeBackOtherwise_data() {
        QTest::addColumn<QString>("amount");
        QTest::newRow("sixteen digits") << "90071992547409.93";
        QTest::newRow("seventeen digits") << "922337203685477.58";
    }
    void refusedAmountsWouldComeBackOtherwise() {
        QFETCH(QString, amount);
        const auto [byRecord, byRow] = storedAndRead(amount);
        QVERIFY(byRecord != Money::parse(amount));
        QVERIFY(byRow != Money::parse(amount));
    }
};

QTEST_GUILESS_MAIN(tst_stored_amounts)
#include "tst_stored_amounts.moc"
