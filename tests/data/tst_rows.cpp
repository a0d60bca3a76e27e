// Lists read by column position must read what the driver's records read: the same values of the same
// types, bound values matching the same rows, the same failures.

#include "data/sql.h"
#include "support/test_db.h"

#include <QDate>
#include <QSqlRecord>
#include <QTest>

#include <memory>

class tst_rows : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDb> db_;

private Q_SLOTS:
    void init() {
        db_ = std::make_unique<testsupport::TestDb>();
        testsupport::runStatements({
            QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER, r REAL, s TEXT, d DATE, b BLOB, x)"),
            QStringLiteral("INSERT INTO t VALUES (1, 42, 1.5, '甲乙', '2024-03-05', x'00ff', 'text')"),
            QStringLiteral("INSERT INTO t VALUES (2, NULL, NULL, NULL, NULL, NULL, 7)"),
            QStringLiteral("INSERT INTO t VALUES (3, -9000000000, 0.1, '', '2024-03-05T08:09:10.000', x'', 2.25)"),
        });
    }
    void cleanup() { db_.reset(); }

    void valuesAsTheDriverReadsThem_data();
    void valuesAsTheDriverReadsThem();
    void namesAndReaders();
    void storedNumbersReadAsPlainDecimals_data();
    void storedNumbersReadAsPlainDecimals();
    void failures();
};

void tst_rows::valuesAsTheDriverReadsThem_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QVariantList>("params");
    QTest::addColumn<int>("rows");
    QTest::newRow("all") << "" << QVariantList{} << 3;
    QTest::newRow("int") << "WHERE n = ?" << QVariantList{42} << 1;
    QTest::newRow("long long") << "WHERE n = ?" << QVariantList{qlonglong(-9000000000LL)} << 1;
    QTest::newRow("text") << "WHERE s = ?" << QVariantList{QStringLiteral("甲乙")} << 1;
    QTest::newRow("null text matches nothing") << "WHERE s = ? OR s IS NULL AND ? IS NULL"
                                               << QVariantList{QVariant(QMetaType::fromType<QString>()), QString()} << 1;
    QTest::newRow("date") << "WHERE d = ?" << QVariantList{QDate(2024, 3, 5)} << 1;
    QTest::newRow("date and time") << "WHERE d = ?" << QVariantList{QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10))} << 1;
    QTest::newRow("real") << "WHERE r = ?" << QVariantList{1.5} << 1;
    QTest::newRow("bool") << "WHERE id = ?" << QVariantList{true} << 1;
    QTest::newRow("blob") << "WHERE b = ?" << QVariantList{QByteArray("\x00\xff", 2)} << 1;
}

void tst_rows::valuesAsTheDriverReadsThem() {
    QFETCH(QString, where);
    QFETCH(QVariantList, params);
    QFETCH(int, rows);
    // The row stores a date and time in the form Qt's SQLite driver binds one; through ODBC the bound value
    // takes the ODBC driver's form, which no stored text matches.
    if (testsupport::testsRunThroughOdbc() && QByteArray(QTest::currentDataTag()) == "date and time")
        QSKIP("stored in the SQLite driver's date-time form");
    const QString sql = QStringLiteral("SELECT id, n, r, s, d, b, x FROM t %1 ORDER BY id").arg(where);
    const std::vector<QSqlRecord> records = data::select(sql, params);
    QCOMPARE(int(records.size()), rows);
    int i = 0;
    data::forEachRow(sql, params, [&](const data::Row& r) {
        const QSqlRecord& expected = records.at(size_t(i++));
        for (int c = 0; c < expected.count(); ++c) {
            const QVariant want = expected.value(c);
            const QVariant got = r.value(c);
            QCOMPARE(got.typeId(), want.typeId());
            QCOMPARE(got.isNull(), want.isNull());
            QCOMPARE(got, want);
            QCOMPARE(r.isNull(c), want.isNull());
            QCOMPARE(r.text(c), data::cellText(want));
            QString appended = QStringLiteral("前");  // appended to what is there
            r.appendText(c, appended);
            QCOMPARE(appended, QStringLiteral("前") + data::cellText(want));
            QCOMPARE(r.integer(c), want.toLongLong());
            // A text, and (SQLite's own driver) the engine's own bytes of it, which read as the same text.
            const bool isText = want.typeId() == QMetaType::QString && !want.isNull();
            QCOMPARE(r.holdsText(c), isText);
            const std::optional<QByteArrayView> held = r.engineText(c);
            QCOMPARE(held.has_value(), isText && !testsupport::testsRunThroughOdbc());
            if (held)
                QCOMPARE(QString::fromUtf8(*held), want.toString());
        }
    });
    QCOMPARE(i, rows);
}

void tst_rows::storedNumbersReadAsPlainDecimals_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("read");
    QTest::newRow("a tenth of a thousandth") << "0.0005" << "0.0005";
    QTest::newRow("negative, small") << "-0.0001" << "-0.0001";
    QTest::newRow("fifteen digits, whole") << "100000000000000" << "100000000000000";
    QTest::newRow("fifteen digits, four decimals") << "12345678901.2345" << "12345678901.2345";
    QTest::newRow("two decimals") << "1234.5" << "1234.5";
}

// An amount column keeps its value as a double; read as a text it must be the plain decimal that the
// leading-number rule reads back as the same amount, never the exponent form Qt writes for a double.
void tst_rows::storedNumbersReadAsPlainDecimals() {
    QFETCH(QString, stored);
    QFETCH(QString, read);
    testsupport::runStatements({QStringLiteral("CREATE TABLE m (a MONEY)")});
    data::execute(QStringLiteral("INSERT INTO m (a) VALUES (?)"), {stored});
    int rows = 0;
    data::forEachRow(QStringLiteral("SELECT a FROM m"), {}, [&](const data::Row& r) {
        ++rows;
        QCOMPARE(r.text(0), read);
        QString appended;
        r.appendText(0, appended);
        QCOMPARE(appended, read);
    });
    QCOMPARE(rows, 1);
}

void tst_rows::namesAndReaders() {
    struct Pair {
        qint64 id;
        QString s;
    };
    const auto byName = data::selectAs<Pair>(QStringLiteral("SELECT id AS Ident, s FROM t WHERE id < 3 ORDER BY id"), {},
                                             [](const data::Row& r) {
                                                 return Pair{r.value(QStringLiteral("ident")).toLongLong(), r.text(r.column(QStringLiteral("S")))};
                                             });
    QCOMPARE(byName.size(), size_t(2));
    QCOMPARE(byName[0].id, 1);
    QCOMPARE(byName[0].s, QStringLiteral("甲乙"));
    QCOMPARE(byName[1].s, QString());
    // A reader written for records is still served.
    const auto byRecord = data::selectAs<qint64>(QStringLiteral("SELECT id FROM t ORDER BY id DESC"), {},
                                                 [](const QSqlRecord& r) { return r.value(0).toLongLong(); });
    QCOMPARE(byRecord, (std::vector<qint64>{3, 2, 1}));
    data::forEachRow(QStringLiteral("SELECT id FROM t WHERE id = 1"), {}, [](const data::Row& r) {
        QCOMPARE(r.column(QStringLiteral("nope")), -1);
        QVERIFY(!r.value(7).isValid());
    });
}

void tst_rows::failures() {
    const auto fails = [](const QString& sql, const QVariantList& params) {
        try {
            data::forEachRow(sql, params, [](const data::Row&) {});
        } catch (const data::DbError& e) {
            return e.text();
        }
        return QString();
    };
    QVERIFY(fails(QStringLiteral("SELECT nope FROM t"), {}).contains(QStringLiteral("no such column")));
    QVERIFY(!fails(QStringLiteral("SELECT id FROM t WHERE id = ?"), {}).isEmpty());
    // What the statement hook refuses is not run.
    data::setStatementHook([](const QString&, const QVariantList&) { throw data::DbError(QStringLiteral("injected")); });
    QCOMPARE(fails(QStringLiteral("SELECT id FROM t"), {}), QStringLiteral("injected"));
    data::setStatementHook({});
}

QTEST_GUILESS_MAIN(tst_rows)
#include "tst_rows.moc"
