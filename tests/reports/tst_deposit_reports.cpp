#include "data/sql.h"
#include "report_fixture.h"
#include "reports/deposit_reports.h"
#include "reports/report_queries.h"
#include "support/test_db.h"

#include <QtTest>

#include <memory>

using reports::PayerSelection;
using reports::PenaltyBook;
using reports::PenaltyReceipt;

namespace {

const reports::Period kMarch{QDate(2025, 3, 1), QDate(2025, 3, 31)};
const QStringList kCodes{"01", "02"};

PenaltyReceipt penalty(qint64 id, const QString& no, const QString& forNo, int amount, qint64 household,
                       const QString& contractNo = {}) {
    return PenaltyReceipt{id, no, forNo, core::Money::fromUnits(amount), household, contractNo};
}

// A deposit receipt asking the book for its penalty.
struct Ask {
    QString depositNo;
    qint64 household = 0;
    QString contractNo;
    bool refunded = false;
};

} // namespace

class DepositReportsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDb> db;

private slots:
    void init() { db = std::make_unique<testsupport::TestDb>(); }
    void cleanup() {
        data::setStatementHook({});
        db.reset();
    }

    void penaltyChoice_data();
    void penaltyChoice();
    void penaltyCountsOnce_data();
    void penaltyCountsOnce();
    void penaltiesReadOnceNotVoided();
    void invoiceItems_data();
    void invoiceItems();
    void manyPayersStayUnderTheValueLimit_data();
    void manyPayersStayUnderTheValueLimit();
};

void DepositReportsTest::penaltyChoice_data() {
    QTest::addColumn<QList<PenaltyReceipt>>("receipts");
    QTest::addColumn<QString>("depositNo");
    QTest::addColumn<qint64>("household");
    QTest::addColumn<QString>("contractNo");
    QTest::addColumn<QString>("found");  // the penalty receipt's number, empty for none
    QTest::addColumn<int>("amount");

    QTest::newRow("none") << QList<PenaltyReceipt>{} << "0001" << qint64(7) << "" << "" << 0;
    QTest::newRow("the payer's own") << QList<PenaltyReceipt>{penalty(5, "P5", "0001", 200, 7)} << "0001" << qint64(7) << "" << "P5"
                                     << 200;
    QTest::newRow("the payer's before a lower ID of another payer")
        << QList<PenaltyReceipt>{penalty(1, "P1", "0001", 50, 99), penalty(5, "P5", "0001", 200, 7)} << "0001" << qint64(7) << ""
        << "P5" << 200;
    QTest::newRow("of several of the payer's, the lowest ID")
        << QList<PenaltyReceipt>{penalty(9, "P9", "0001", 90, 7), penalty(4, "P4", "0001", 40, 7)} << "0001" << qint64(7) << ""
        << "P4" << 40;
    QTest::newRow("another payer's is no penalty of this deposit")
        << QList<PenaltyReceipt>{penalty(1, "P1", "0001", 50, 99)} << "0001" << qint64(7) << "" << "" << 0;
    QTest::newRow("one without a payer serves")
        << QList<PenaltyReceipt>{penalty(1, "P1", "0001", 50, 99), penalty(3, "P3", "0001", 30, 0)} << "0001" << qint64(7) << ""
        << "P3" << 30;
    QTest::newRow("a contract's") << QList<PenaltyReceipt>{penalty(1, "P1", "0001", 50, 7), penalty(2, "P2", "0001", 60, 0, "HT1")}
                                  << "0001" << qint64(0) << "HT1" << "P2" << 60;
    QTest::newRow("a longer number is another receipt")
        << QList<PenaltyReceipt>{penalty(1, "P1", "10001", 50, 7), penalty(2, "P2", "001", 60, 7)} << "0001" << qint64(7) << ""
        << "" << 0;
    QTest::newRow("trailing blanks of the number") << QList<PenaltyReceipt>{penalty(5, "P5", "0001", 200, 7)} << "0001  "
                                                   << qint64(7) << "" << "P5" << 200;
}

void DepositReportsTest::penaltyChoice() {
    QFETCH(QList<PenaltyReceipt>, receipts);
    QFETCH(QString, depositNo);
    QFETCH(qint64, household);
    QFETCH(QString, contractNo);
    QFETCH(QString, found);
    QFETCH(int, amount);
    PenaltyBook book(std::vector<PenaltyReceipt>(receipts.begin(), receipts.end()));
    const PenaltyBook::Penalty p = book.GetPenaltyAmount(depositNo, household, contractNo, true);
    QCOMPARE(p.penaltyInvoiceNo, found);
    QCOMPARE(p.amount, core::Money::fromUnits(amount));
}

void DepositReportsTest::penaltyCountsOnce_data() {
    QTest::addColumn<QList<PenaltyReceipt>>("receipts");
    QTest::addColumn<QList<Ask>>("asks");  // deposit receipts asking in turn
    QTest::addColumn<QStringList>("found");  // what each one gets, "" for nothing

    const QList<PenaltyReceipt> own{penalty(5, "P5", "0001", 200, 7)};
    QTest::newRow("an unrefunded deposit takes none")
        << own << QList<Ask>{{"0001", 7, "", false}, {"0001", 7, "", true}} << QStringList{"", "P5"};
    QTest::newRow("two refunded deposits, one penalty")
        << own << QList<Ask>{{"0001", 7, "", true}, {"0001", 7, "", true}} << QStringList{"P5", ""};
    QTest::newRow("two penalties go to two deposits in ID order")
        << QList<PenaltyReceipt>{penalty(8, "P8", "0001", 80, 7), penalty(5, "P5", "0001", 50, 7)}
        << QList<Ask>{{"0001", 7, "", true}, {"0001", 7, "", true}, {"0001", 7, "", true}} << QStringList{"P5", "P8", ""};
    QTest::newRow("one without a payer counts once")
        << QList<PenaltyReceipt>{penalty(3, "P3", "0001", 30, 0)}
        << QList<Ask>{{"0001", 7, "", false}, {"0001", 7, "", true}, {"0001", 8, "", true}} << QStringList{"", "P3", ""};
    QTest::newRow("the payer's own first, then the one without a payer")
        << QList<PenaltyReceipt>{penalty(3, "P3", "0001", 30, 0), penalty(5, "P5", "0001", 50, 7)}
        << QList<Ask>{{"0001", 7, "", true}, {"0001", 7, "", true}} << QStringList{"P5", "P3"};
    QTest::newRow("a contract's counts once")
        << QList<PenaltyReceipt>{penalty(2, "P2", "0001", 60, 0, "HT1")}
        << QList<Ask>{{"0001", 0, "HT1", true}, {"0001", 0, "HT1", true}} << QStringList{"P2", ""};
}

void DepositReportsTest::penaltyCountsOnce() {
    QFETCH(QList<PenaltyReceipt>, receipts);
    QFETCH(QList<Ask>, asks);
    QFETCH(QStringList, found);
    PenaltyBook book(std::vector<PenaltyReceipt>(receipts.begin(), receipts.end()));
    QStringList got;
    for (const Ask& a : asks)
        got << book.GetPenaltyAmount(a.depositNo, a.household, a.contractNo, a.refunded).penaltyInvoiceNo;
    QCOMPARE(got, found);
}

void DepositReportsTest::penaltiesReadOnceNotVoided() {
    reportfixture::seed();
    int statements = 0;
    data::setStatementHook([&statements](const QString&, const QVariantList&) { ++statements; });
    const std::vector<PenaltyReceipt> all = reports::penaltyReceipts();
    QCOMPARE(statements, 1);
    QStringList numbers;
    for (const PenaltyReceipt& r : all)
        numbers << r.receiptNo + u'>' + r.depositReceiptNo;
    numbers.sort();
    // The voided paper invoice 00000012 is not among them.
    QCOMPARE(numbers, (QStringList{"00000010>00000001", "00000011>00000001", "00000013>100000001", "00000014>00000002",
                                   "00000015>00000001"}));
    // Read for contracts' deposits, the households' penalties are left out.
    numbers.clear();
    for (const PenaltyReceipt& r : reports::penaltyReceipts(true))
        numbers << r.receiptNo + u'>' + r.depositReceiptNo;
    QCOMPARE(numbers, QStringList{"00000015>00000001"});
}

void DepositReportsTest::invoiceItems_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("items");
    QTest::newRow("repeated and contained names") << QStringList{"装修押金", "装修押金", "押金"} << "装修押金";
    QTest::newRow("two names") << QStringList{"门禁卡押金", "装修押金"} << "门禁卡押金,装修押金";
    QTest::newRow("empty names are skipped") << QStringList{"", "装修押金", ""} << "装修押金";
    QTest::newRow("none") << QStringList{} << "";
}

void DepositReportsTest::invoiceItems() {
    QFETCH(QStringList, names);
    QFETCH(QString, items);
    QCOMPARE(reports::GetInvoiceItems(names), items);
}

void DepositReportsTest::manyPayersStayUnderTheValueLimit_data() {
    QTest::addColumn<int>("others");  // households ticked besides 7 and 8
    QTest::newRow("two") << 0;
    QTest::newRow("thousands") << 4500;
}

void DepositReportsTest::manyPayersStayUnderTheValueLimit() {
    QFETCH(int, others);
    reportfixture::seed();
    PayerSelection payers;
    // 8 comes last, past the first chunk when there are several.
    payers.households.push_back(7);
    for (int i = 0; i < others; ++i)
        payers.households.push_back(1000 + i);
    payers.households.push_back(8);
    int most = 0;
    data::setStatementHook([&most](const QString&, const QVariantList& params) { most = std::max(most, int(params.size())); });
    const auto lines = reports::statisticsLines(payers, kMarch, kCodes);
    const auto records = reports::ledgerRecords(payers, kMarch, kCodes, false);
    const auto receiptLines = reports::ledgerReceiptLines(payers, kMarch, kCodes);
    QVERIFY2(most <= 2000, qPrintable(QString::number(most)));

    // Ticking more payers changes nothing, and the rows come in the order of one statement.
    QStringList numbers;
    for (const auto& l : lines)
        numbers << l.receiptNo().toString();
    QCOMPARE(numbers, (QStringList{"00000003", "00000001", "00000002", "00000002", "00000002", "00000005", "00000009", "00000002"}));
    numbers.clear();
    for (const auto& r : records)
        numbers << r.stockInNo().toString() + u'/' + r.receiptNo().toString();
    QCOMPARE(numbers, (QStringList{"SJ1/00000001", "SJ1/00000002", "SJ1/00000002", "SJ1/00000005"}));
    QCOMPARE(receiptLines.size(), size_t(1));
    QCOMPARE(receiptLines.front().receiptNo().toString(), QStringLiteral("00000009"));
}

QTEST_MAIN(DepositReportsTest)
#include "tst_deposit_reports.moc"
