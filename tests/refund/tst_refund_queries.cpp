/*
 * Tests the refund queries and the refund recording against a fresh test database for each test.
 * The queries list a payer's open deposit receipts by charge-item code, household, office and
 * contract, and load one receipt's header and lines. The recording is a refund without penalty: it
 * marks the receipt and its still open deposit records, and writes the given back-fill records
 * only when the receipt has none of its own. init creates the database with two charge items, Y1
 * in the deposit category and W1 a property fee. The failure tests install data::setStatementHook
 * to throw on a chosen statement and then check that neither table changed.
 */
#include "data/dialect.h"
#include "data/records.h"
#include "data/sql.h"
#include "deposit_samples.h"
#include "refund/refund_queries.h"
#include "support/builders.h"
#include "support/test_db.h"

#include <QSqlRecord>
#include <QtTest>

#include <memory>

using depositsamples::line;
using depositsamples::receipt;
using depositsamples::record;
using testsupport::depositReceipt;
using testsupport::depositRecord;
using testsupport::queryInt;

class RefundQueriesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDb> db;

    // Joins each row's book and number as "B1/0001", so a whole result, order included, compares
    // against one list.
    static QStringList numbers(const std::vector<refund::OpenReceipt>& rows) {
        QStringList out;
        for (const auto& r : rows)
            out << r.stockInNo + u'/' + r.receiptNo;
        return out;
    }

    // The record a refund writes when the receipt has no deposit records. It is for household 7,
    // month 202305, cash, office 2 and issuer 张开票. UnitPrice and Income both equal Amount and
    // Quantity is "1", so amount "100" gives a record of 1 × 100.
    static data::DepositRecord backfill(const QString& book, const QString& number, const QString& code, const QString& amount) {
        data::DepositRecord d;
        d.StockInNo = book;
        d.ReceiptNo = number;
        d.HouseholdId = 7;
        d.CollectionMonth = QStringLiteral("202305");
        d.Amount = core::Money::parse(amount);
        d.Income = d.Amount;
        d.ChargeItemCode = code;
        d.CollectionDate = QDate(2023, 5, 6);
        d.UpdateDate = QDate(2024, 1, 2);
        d.PaymentMethodName = QStringLiteral("现金");
        d.OfficeCode = QStringLiteral("2");
        d.CollectorName = QStringLiteral("张开票");
        d.Remark = data::words::DepositRemark;
        d.UnitPrice = d.Amount;
        d.Quantity = QStringLiteral("1");
        return d;
    }

private slots:
    // Only Y1 is in the deposit category, so any test that lists deposit receipts by the deposit
    // codes finds Y1 lines and never W1 lines.
    void init() {
        db = std::make_unique<testsupport::TestDb>();
        testsupport::chargeItem(
            {.code = QStringLiteral("Y1"), .name = QStringLiteral("项Y1"), .category = QStringLiteral("押金")});
        testsupport::chargeItem(
            {.code = QStringLiteral("W1"), .name = QStringLiteral("项W1"), .category = QStringLiteral("物业费")});
    }
    // The hook is cleared before the database goes, so a hook a test left armed cannot throw into
    // the next test's statements.
    void cleanup() {
        data::setStatementHook({});
        db.reset();
    }

    // Ten receipts, of which only four qualify: household 7, office 2, an item among the codes
    // asked for, and no refund, void or exchange date. The expected list puts book B1 before B2
    // and numbers in ascending order within a book.
    void householdReceiptsLeaveOutClosedAndForeignOnes() {
        const QDate d(2024, 1, 1);
        // Each receipt is one line of 100. tweak gets the spec after household, book and issue
        // date are set, so it can override any of them before the receipt is stored.
        auto add = [&](const QString& book, const QString& no, QDate issued, const QString& code, auto tweak) {
            testsupport::DepositReceiptSpec r = receipt(no, {line(code, QStringLiteral("100"))});
            r.household = 7;
            r.stockInNo = book;
            r.issueDate = issued;
            tweak(r);
            depositReceipt(r);
        };
        auto none = [](testsupport::DepositReceiptSpec&) {};
        add(QStringLiteral("B2"), QStringLiteral("0005"), QDate(2023, 3, 1), QStringLiteral("Y1"), none);
        add(QStringLiteral("B1"), QStringLiteral("0009"), QDate(2023, 3, 1), QStringLiteral("Y1"), none);
        add(QStringLiteral("B1"), QStringLiteral("0002"), QDate(2023, 3, 1), QStringLiteral("Y1"), none);
        add(QStringLiteral("B1"), QStringLiteral("0001"), QDate(2023, 1, 1), QStringLiteral("Y1"), none);
        // Each of the next five receipts is left out for one reason: refunded, voided, exchanged,
        // office 3, or household 8.
        add(QStringLiteral("B1"), QStringLiteral("0010"), d, QStringLiteral("Y1"),
            [&](testsupport::DepositReceiptSpec& r) { r.refundDate = d; });
        add(QStringLiteral("B1"), QStringLiteral("0011"), d, QStringLiteral("Y1"),
            [&](testsupport::DepositReceiptSpec& r) { r.voidDate = d; });
        add(QStringLiteral("B1"), QStringLiteral("0012"), d, QStringLiteral("Y1"),
            [&](testsupport::DepositReceiptSpec& r) { r.exchangeDate = d; });
        add(QStringLiteral("B1"), QStringLiteral("0013"), d, QStringLiteral("Y1"),
            [&](testsupport::DepositReceiptSpec& r) { r.office = QStringLiteral("3"); });
        add(QStringLiteral("B1"), QStringLiteral("0014"), d, QStringLiteral("Y1"),
            [&](testsupport::DepositReceiptSpec& r) { r.household = 8; });
        // Open and of household 7, but its only line is W1, which is not among the codes asked
        // for.
        add(QStringLiteral("B1"), QStringLiteral("0015"), d, QStringLiteral("W1"), none);

        const auto rows = refund::openDepositReceipts({QStringLiteral("Y1")}, 7, QStringLiteral("2"), {});
        QCOMPARE(numbers(rows), QStringList({"B1/0001", "B1/0002", "B1/0009", "B2/0005"}));
        // The issue date comes back as "yyyy-MM-dd" text, not as a QDate.
        QCOMPARE(rows.front().issueDate, QStringLiteral("2023-01-01"));
        // An empty code list matches nothing; it does not stand for "any item".
        QVERIFY(refund::openDepositReceipts({}, 7, QStringLiteral("2"), {}).empty());
    }

    // The receipt is stored under office 9, yet it is found while office 2 is asked for, because a
    // contract number is given and household 0 means no household. HT-2's receipt, with the same
    // office and item, is not listed.
    void contractReceiptsIgnoreTheOffice() {
        testsupport::DepositReceiptSpec s =
            receipt(QStringLiteral("0001"), {line(QStringLiteral("Y1"), QStringLiteral("50"))});
        s.contractNo = QStringLiteral("HT-1");
        s.office = QStringLiteral("9");
        depositReceipt(s);
        s.receiptNo = QStringLiteral("0002");
        s.contractNo = QStringLiteral("HT-2");
        depositReceipt(s);
        QCOMPARE(numbers(refund::openDepositReceipts({QStringLiteral("Y1")}, 0, QStringLiteral("2"), QStringLiteral("HT-1"))),
                 QStringList({"B1/0001"}));
    }

    void itemCodesAreBoundValues() {
        // A code holding a quote must match as a value and never change the statement.
        testsupport::chargeItem(
            {.code = QStringLiteral("Y'2"), .name = QStringLiteral("项Y'2"), .category = QStringLiteral("押金")});
        testsupport::DepositReceiptSpec s =
            receipt(QStringLiteral("0001"), {line(QStringLiteral("Y'2"), QStringLiteral("10"))});
        s.household = 7;
        depositReceipt(s);
        // The quoted code finds its receipt, so the quote reaches the database as part of the
        // value.
        QCOMPARE(numbers(refund::openDepositReceipts({QStringLiteral("Y'2")}, 7, QStringLiteral("2"), {})), QStringList({"B1/0001"}));
        // Text shaped to widen the condition finds nothing, where text pasted into the statement
        // would list every receipt.
        QVERIFY(refund::openDepositReceipts({QStringLiteral("') OR 1=1 --")}, 7, QStringLiteral("2"), {}).empty());
    }

    // Header fields come from the sample builder's defaults. The lines come back in the order they
    // were stored, and 100.5 reads back as a Money shown with two decimals, "100.50".
    void loadsHeaderAndEveryLine() {
        testsupport::DepositReceiptSpec s =
            receipt(QStringLiteral("0001"), {line(QStringLiteral("Y1"), QStringLiteral("100.5")),
                                             line(QStringLiteral("W1"), QStringLiteral("20"))});
        s.household = 7;
        depositReceipt(s);
        const refund::DepositReceipt r = refund::loadDepositReceipt(QStringLiteral("B1"), QStringLiteral("0001"));
        QCOMPARE(r.header.issueDate, QStringLiteral("2023-05-06"));
        QCOMPARE(r.header.issuer, QStringLiteral("张开票"));
        QCOMPARE(r.header.account, QStringLiteral("账号1"));
        QCOMPARE(r.header.remark, QStringLiteral("押金收款"));
        QCOMPARE(int(r.lines.size()), 2);
        QCOMPARE(r.lines[0].amount.toText2(), QStringLiteral("100.50"));
        QCOMPARE(r.lines[1].chargeItemCode, QStringLiteral("W1"));
    }

    // Two records, of 100 (open) and 50 (already refunded 2022-02-02). The refund dates only the
    // open one. The back-fill of 1 is ignored because records exist, so WYZJ still holds 2 rows.
    void refundMarksOnlyOpenRecords() {
        testsupport::DepositReceiptSpec s =
            receipt(QStringLiteral("0001"), {line(QStringLiteral("Y1"), QStringLiteral("100")),
                                             line(QStringLiteral("Y1"), QStringLiteral("50"))});
        s.household = 7;
        depositReceipt(s);
        depositRecord(record(QStringLiteral("0001"), QStringLiteral("Y1"), QStringLiteral("100")));
        testsupport::DepositRecordSpec refunded =
            record(QStringLiteral("0001"), QStringLiteral("Y1"), QStringLiteral("50"));
        refunded.refundDate = QDate(2022, 2, 2);
        depositRecord(refunded);
        refund::recordRefundWithoutPenalty(QStringLiteral("B1"), QStringLiteral("0001"), QDate(2024, 3, 4),
                                           {backfill(QStringLiteral("B1"), QStringLiteral("0001"), QStringLiteral("Y1"), QStringLiteral("1"))});
        QCOMPARE(queryInt(QStringLiteral("SELECT COUNT(*) FROM WYZJ")), 2); // nothing back-filled
        QCOMPARE(queryInt(QStringLiteral(
                     "SELECT COUNT(*) FROM WYZJ WHERE ZJ_TKRQ = '2024-03-04' AND 退款说明 = '押金退款'")),
                 1);
        // The earlier refund keeps its own date, and its explanation stays null; the new refund
        // does not overwrite it.
        QCOMPARE(
            queryInt(QStringLiteral("SELECT COUNT(*) FROM WYZJ WHERE ZJ_TKRQ = '2022-02-02' AND 退款说明 IS NULL")), 1);
        QCOMPARE(queryInt(QStringLiteral(
                     "SELECT COUNT(*) FROM 票据 WHERE 退款日期 = '2024-03-04' AND 退款原因 = '押金退款'")),
                 1);
    }

    // With no deposit records, the single back-fill is written already refunded. Household 7 is
    // stored, while the contract and FWXZ_DH stay null because the record sets neither.
    void refundBackFillsMissingRecords() {
        testsupport::DepositReceiptSpec s =
            receipt(QStringLiteral("0001"), {line(QStringLiteral("Y1"), QStringLiteral("100"))});
        s.household = 7;
        depositReceipt(s);
        refund::recordRefundWithoutPenalty(QStringLiteral("B1"), QStringLiteral("0001"), QDate(2024, 3, 4),
                                           {backfill(QStringLiteral("B1"), QStringLiteral("0001"), QStringLiteral("Y1"), QStringLiteral("100"))});
        const auto rows = data::select(QStringLiteral("SELECT * FROM WYZJ"));
        QCOMPARE(int(rows.size()), 1);
        const QSqlRecord& r = rows[0];
        QCOMPARE(r.value("ZH_ID").toInt(), 7);
        QVERIFY(r.value("合同编号").isNull());
        QVERIFY(r.value("FWXZ_DH").isNull());
        QCOMPARE(r.value("ZJ_CNY").toString(), QStringLiteral("202305"));
        QCOMPARE(r.value("ZJ_SKRQ").toString(), QStringLiteral("2023-05-06"));
        QCOMPARE(r.value("updatedate").toString(), QStringLiteral("2024-01-02"));
        // Dates are bound as dates and read back as such, inside their period.
        QCOMPARE(queryInt(QStringLiteral("SELECT COUNT(*) FROM WYZJ WHERE %1 = ? AND %2 = ?")
                              .arg(data::dialect::ymd(QStringLiteral("ZJ_SKRQ")), data::dialect::ymd(QStringLiteral("updatedate"))),
                          {QStringLiteral("20230506"), QStringLiteral("20240102")}),
                 1);
        QCOMPARE(r.value("ZJ_JE").toString(), QStringLiteral("100"));
        QCOMPARE(r.value("收入").toString(), QStringLiteral("100"));
        QCOMPARE(r.value("备注").toString(), QStringLiteral("押金收款"));
        QCOMPARE(r.value("收款人").toString(), QStringLiteral("张开票"));
        QCOMPARE(r.value("ZJ_TKRQ").toString(), QStringLiteral("2024-03-04"));
        QCOMPARE(r.value("退款说明").toString(), QStringLiteral("押金退款"));
    }

    // Each row names the statement prefix that fails. A "#n" suffix fails the n-th statement with
    // that prefix instead of the first. "INSERT INTO WYZJ#2" lets the first back-fill insert
    // succeed and fails the second.
    void failureMidwayWritesNothing_data() {
        QTest::addColumn<QString>("failOn");
        QTest::newRow("receipt update") << QStringLiteral("UPDATE 票据");
        QTest::newRow("record update") << QStringLiteral("UPDATE WYZJ");
        QTest::newRow("second back-fill") << QStringLiteral("INSERT INTO WYZJ#2");
    }
    void failureMidwayWritesNothing() {
        QFETCH(QString, failOn);
        testsupport::DepositReceiptSpec s =
            receipt(QStringLiteral("0001"), {line(QStringLiteral("Y1"), QStringLiteral("100")),
                                             line(QStringLiteral("Y1"), QStringLiteral("30"))});
        s.household = 7;
        depositReceipt(s);
        // For "INSERT INTO WYZJ#2" the prefix is "INSERT INTO WYZJ" and nth is 2; without '#', nth
        // is 1.
        const QString prefix = failOn.section(u'#', 0, 0);
        const int nth = failOn.contains(u'#') ? failOn.section(u'#', 1).toInt() : 1;
        int seen = 0;
        // seen counts only statements that start with the prefix, because && stops before the
        // increment otherwise. The throw happens on exactly the nth such statement.
        data::setStatementHook([&](const QString& sql, const QVariantList&) {
            if (sql.startsWith(prefix) && ++seen == nth)
                throw data::DbError(QStringLiteral("injected"));
        });
        QVERIFY_THROWS_EXCEPTION(data::DbError,
                                 refund::recordRefundWithoutPenalty(
                                     QStringLiteral("B1"), QStringLiteral("0001"), QDate(2024, 3, 4),
                                     {backfill(QStringLiteral("B1"), QStringLiteral("0001"), QStringLiteral("Y1"), QStringLiteral("100")),
                                      backfill(QStringLiteral("B1"), QStringLiteral("0001"), QStringLiteral("Y1"), QStringLiteral("30"))}));
        // The hook is removed before the checks, so the counting queries run unhooked.
        data::setStatementHook({});
        // Even when the first insert or the receipt update has already run, none of it remains: no
        // WYZJ row, and the receipt still has neither refund date nor reason.
        QCOMPARE(queryInt(QStringLiteral("SELECT COUNT(*) FROM WYZJ")), 0);
        QCOMPARE(queryInt(QStringLiteral("SELECT COUNT(*) FROM 票据 WHERE 退款日期 IS NULL AND 退款原因 IS NULL")), 1);
    }

    // A deposit record whose book B9 has no receipt row. Recording its refund throws, and the
    // record keeps its null refund date.
    void missingReceiptRowIsAFailure() {
        testsupport::DepositRecordSpec orphan =
            record(QStringLiteral("0001"), QStringLiteral("Y1"), QStringLiteral("100"));
        orphan.stockInNo = QStringLiteral("B9");
        depositRecord(orphan);
        QVERIFY_THROWS_EXCEPTION(data::DbError, refund::recordRefundWithoutPenalty(QStringLiteral("B9"), QStringLiteral("0001"),
                                                                                   QDate(2024, 3, 4), {}));
        QCOMPARE(queryInt(QStringLiteral("SELECT COUNT(*) FROM WYZJ WHERE ZJ_TKRQ IS NULL")), 1);
    }

    // Helper conventions the recordings rely on. Household 0 and an empty contract number are
    // stored as null. dateFromDb accepts "yyyy-MM-dd", a trailing time, slashes and unpadded month
    // and day, and gives an invalid date for month 13. dateValue binds a QDate, or null for an
    // invalid date. isFreeNumber is true when both values are null and false once the second holds
    // a date.
    void valueConventions() {
        QCOMPARE(data::depositReceiptRemark({}), QStringLiteral("押金收款"));
        QCOMPARE(data::depositReceiptRemark(QStringLiteral("门卡")), QStringLiteral("押金收款，门卡"));
        QCOMPARE(data::penaltyReceiptRemark(QStringLiteral("0001")), QStringLiteral("押金违约金 0001"));
        QVERIFY(data::householdIdValue(0).isNull());
        QVERIFY(data::contractNoValue({}).isNull());
        QCOMPARE(data::monthText(QDate(2023, 5, 6)), QStringLiteral("202305"));
        QCOMPARE(data::dateText(QDate(2023, 5, 6)), QStringLiteral("2023-05-06"));
        QCOMPARE(data::dateFromDb(QStringLiteral("2023-05-06T10:11:12")), QDate(2023, 5, 6));
        QCOMPARE(data::dateFromDb(QStringLiteral("2024/3/6")), QDate(2024, 3, 6));  // as the platform shows a date
        QCOMPARE(data::dateFromDb(QStringLiteral("2024-3-6")), QDate(2024, 3, 6));
        QVERIFY(!data::dateFromDb(QStringLiteral("2024/13/6")).isValid());
        QCOMPARE(data::dateValue(QDate(2024, 3, 6)).typeId(), QMetaType::QDate);
        QVERIFY(data::dateValue({}).isNull());
        QVERIFY(data::isFreeNumber(QVariant(), QVariant()));
        QVERIFY(!data::isFreeNumber(QVariant(), QDate(2023, 1, 1)));
    }
};

// QTEST_MAIN builds the application object the QtTest runner expects, then runs every private
// slot, with init and cleanup around each one.
QTEST_MAIN(RefundQueriesTest)
#include "tst_refund_queries.moc"
