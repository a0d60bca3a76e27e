#include "data/connection.h"
#include "data/schema_indexes.h"
#include "data/sql.h"
#include "report_fixture.h"
#include "reports/deposit_reports.h"
#include "reports/report_queries.h"
#include "reports/report_screen.h"
#include "support/scripted_host.h"
#include "support/test_db.h"
#include "ui/date_picker.h"
#include "ui/flex_grid.h"

#include <QRegularExpression>
#include <QtTest>

#include <functional>
#include <memory>

using reports::PayerSelection;
using reports::PenaltyBook;
using reports::PenaltyDeposit;
using reports::PenaltyReceipt;

namespace {

const reports::Period kMarch{QDate(2025, 3, 1), QDate(2025, 3, 31)};
const QStringList kCodes{"01", "02"};

PenaltyReceipt penalty(qint64 id, const QString& no, const QString& forNo, int amount, qint64 household,
                       const QString& contractNo = {}) {
    return PenaltyReceipt{id, no, forNo, core::Money::fromUnits(amount), household, contractNo};
}

// A deposit receipt that may take a penalty: book, number, payer, refunded.
PenaltyDeposit deposit(qint64 id, const QString& stockInNo, const QString& no, qint64 household, bool refunded,
                       const QString& contractNo = {}) {
    return PenaltyDeposit{id, stockInNo, no, household, contractNo, refunded, false};
}
// Deposit records under a book and number no receipt row carries.
PenaltyDeposit records(const QString& stockInNo, const QString& no, qint64 household, bool refunded,
                       const QString& contractNo = {}) {
    return PenaltyDeposit{0, stockInNo, no, household, contractNo, refunded, true};
}

// Makes `table` afresh from its own statement as `change` rewrites it, keeping its rows; `indexes` are made
// on it before the database is reopened, which brings back the schema's other indexes.
void remakeTable(const QString& table, const std::function<QString(const QString&)>& change,
                 const QStringList& indexes = {}) {
    QString made;
    data::forEachRow(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {table},
                     [&made](const data::Row& r) { made = r.text(0); });
    const QString changed = change(made);
    QVERIFY(changed != made);
    const QString remade = table + QStringLiteral("_新");
    data::execute(
        QString(changed).replace(QStringLiteral("CREATE TABLE ") + table, QStringLiteral("CREATE TABLE ") + remade));
    data::execute(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(remade, table));
    data::execute(QStringLiteral("DROP TABLE %1").arg(table));
    data::execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(remade, table));
    for (const QString& index : indexes)
        data::execute(index);
    QVERIFY(data::ReopenInPlace());
}

// What a routine reads for the payers, one text per record.
using Reading = std::function<QStringList(const PayerSelection&)>;

} // namespace
Q_DECLARE_METATYPE(Reading)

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
    void payerListedTwiceCountsOnce_data();
    void payerListedTwiceCountsOnce();
    void statisticsItemsByBookAndNumber_data();
    void statisticsItemsByBookAndNumber();
    void statisticsItemsWithoutUniqueReceiptKeys();
    void statisticsItemsWhereLinesCompareOtherwise_data();
    void statisticsItemsWhereLinesCompareOtherwise();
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
    // The deposit as the database gives it (the number without its trailing blanks); the report may ask
    // with them.
    PenaltyBook book(std::vector<PenaltyReceipt>(receipts.begin(), receipts.end()),
                     {deposit(1, "SJ1", depositNo.trimmed(), household, true, contractNo)});
    const PenaltyBook::Penalty p = book.GetPenaltyAmount(u"SJ1", depositNo);
    QCOMPARE(p.penaltyInvoiceNo, found);
    QCOMPARE(p.amount, core::Money::fromUnits(amount));
}

void DepositReportsTest::penaltyCountsOnce_data() {
    QTest::addColumn<QList<PenaltyReceipt>>("receipts");
    QTest::addColumn<QList<PenaltyDeposit>>("deposits");
    QTest::addColumn<QStringList>("found");  // what each deposit gets, in the order listed; "" for nothing

    const QList<PenaltyReceipt> own{penalty(5, "P5", "0001", 200, 7)};
    QTest::newRow("the refunded deposit before the open one")
        << own << QList<PenaltyDeposit>{deposit(1, "SJ1", "0001", 7, false), deposit(2, "SJ6", "0001", 7, true)}
        << QStringList{"", "P5"};
    QTest::newRow("an open deposit takes what no refunded one does")
        << own << QList<PenaltyDeposit>{deposit(1, "SJ1", "0001", 7, false), deposit(2, "SJ6", "0001", 8, true)}
        << QStringList{"P5", ""};
    QTest::newRow("of two open deposits, the first by book")
        << own << QList<PenaltyDeposit>{deposit(1, "SJ6", "0001", 7, false), deposit(2, "SJ1", "0001", 7, false)}
        << QStringList{"", "P5"};
    QTest::newRow("two refunded deposits, one penalty: the first by book")
        << own << QList<PenaltyDeposit>{deposit(1, "SJ6", "0001", 7, true), deposit(2, "SJ1", "0001", 7, true)}
        << QStringList{"", "P5"};
    QTest::newRow("two penalties go to two deposits in ID order")
        << QList<PenaltyReceipt>{penalty(8, "P8", "0001", 80, 7), penalty(5, "P5", "0001", 50, 7)}
        << QList<PenaltyDeposit>{deposit(1, "SJ1", "0001", 7, true), deposit(2, "SJ2", "0001", 7, true), deposit(3, "SJ3", "0001", 7, true)}
        << QStringList{"P5", "P8", ""};
    QTest::newRow("one without a payer counts once")
        << QList<PenaltyReceipt>{penalty(3, "P3", "0001", 30, 0)}
        << QList<PenaltyDeposit>{deposit(1, "SJ1", "0001", 7, false), deposit(2, "SJ2", "0001", 7, true), deposit(3, "SJ3", "0001", 8, true)}
        << QStringList{"", "P3", ""};
    QTest::newRow("the payer's own first, then the one without a payer")
        << QList<PenaltyReceipt>{penalty(3, "P3", "0001", 30, 0), penalty(5, "P5", "0001", 50, 7)}
        << QList<PenaltyDeposit>{deposit(1, "SJ1", "0001", 7, true), deposit(2, "SJ2", "0001", 7, true)} << QStringList{"P5", "P3"};
    QTest::newRow("a contract's counts once")
        << QList<PenaltyReceipt>{penalty(2, "P2", "0001", 60, 0, "HT1")}
        << QList<PenaltyDeposit>{deposit(1, "SJ1", "0001", 0, true, "HT1"), deposit(2, "SJ2", "0001", 0, true, "HT1")}
        << QStringList{"P2", ""};
    // Records whose receipt row is missing: only their own payer's penalty, and only what no receipt took.
    QTest::newRow("records without a receipt take their payer's")
        << QList<PenaltyReceipt>{penalty(1, "P1", "0001", 50, 99), penalty(5, "P5", "0001", 200, 7)}
        << QList<PenaltyDeposit>{records("SJ1", "0001", 7, true)} << QStringList{"P5"};
    QTest::newRow("records without a receipt, a contract's")
        << QList<PenaltyReceipt>{penalty(2, "P2", "0001", 60, 0, "HT1")}
        << QList<PenaltyDeposit>{records("SJ1", "0001", 0, true, "HT1")} << QStringList{"P2"};
    QTest::newRow("records without a receipt after an open receipt")
        << own << QList<PenaltyDeposit>{records("SJ1", "0001", 7, true), deposit(2, "SJ6", "0001", 7, false)}
        << QStringList{"", "P5"};
    QTest::newRow("records without a receipt take what the receipts leave")
        << QList<PenaltyReceipt>{penalty(5, "P5", "0001", 50, 7), penalty(8, "P8", "0001", 80, 7)}
        << QList<PenaltyDeposit>{records("SJ1", "0001", 7, false), deposit(2, "SJ6", "0001", 7, true)}
        << QStringList{"P8", "P5"};
    QTest::newRow("records without a receipt, the refunded first")
        << own << QList<PenaltyDeposit>{records("SJ1", "0001", 7, false), records("SJ6", "0001", 7, true)}
        << QStringList{"", "P5"};
    QTest::newRow("records without a receipt, not one without a payer")
        << QList<PenaltyReceipt>{penalty(3, "P3", "0001", 30, 0)}
        << QList<PenaltyDeposit>{records("SJ1", "0001", 7, true)} << QStringList{""};
}

void DepositReportsTest::penaltyCountsOnce() {
    QFETCH(QList<PenaltyReceipt>, receipts);
    QFETCH(QList<PenaltyDeposit>, deposits);
    QFETCH(QStringList, found);
    // The same whatever order the deposits are read or asked in.
    for (const bool reversed : {false, true}) {
        std::vector<PenaltyDeposit> given(deposits.begin(), deposits.end());
        if (reversed)
            std::reverse(given.begin(), given.end());
        PenaltyBook book(std::vector<PenaltyReceipt>(receipts.begin(), receipts.end()), given);
        QStringList got;
        for (const PenaltyDeposit& d : deposits)
            got << book.GetPenaltyAmount(d.stockInNo, d.receiptNo).penaltyInvoiceNo;
        QCOMPARE(got, found);
    }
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

void DepositReportsTest::payerListedTwiceCountsOnce_data() {
    QTest::addColumn<bool>("contracts");
    QTest::addColumn<Reading>("reading");  // what a routine reads, one text per record

    auto ids = [](const PayerSelection& p) { return p.households; };
    auto statistics = [](const PayerSelection& p) {
        QStringList out;
        for (const auto& l : reports::statisticsLines(p, kMarch, kCodes))
            out << l.stockInNo().toString() + u'/' + l.receiptNo().toString() + u'/' + l.amount.toText2();
        return out;
    };
    QTest::newRow("statistics") << false << Reading(statistics);
    QTest::newRow("statistics, contracts") << true << Reading(statistics);
    auto ledger = [](const PayerSelection& p) {
        QStringList out;
        for (const auto& e : reports::ledgerRecords(p, kMarch, kCodes, false))
            out << e.stockInNo().toString() + u'/' + e.receiptNo().toString() + u'/' + e.amount.toText2();
        for (const auto& e : reports::ledgerReceiptLines(p, kMarch, kCodes))
            out << u'L' + e.stockInNo().toString() + u'/' + e.receiptNo().toString() + u'/' + e.amount.toText2();
        return out;
    };
    QTest::newRow("ledger") << false << Reading(ledger);
    QTest::newRow("ledger, contracts") << true << Reading(ledger);
    QTest::newRow("household summary") << false << Reading([ids](const PayerSelection& p) {
        QStringList out;
        for (const auto& h : reports::householdPlaces(ids(p)))
            out << QString::number(h.householdId);
        for (const auto& d : reports::householdDeposits(ids(p), kMarch, kCodes))
            out << QString::number(d.householdId) + u'/' + d.received.value_or(core::Money()).toText2() + u'/' +
                       d.refunded.value_or(core::Money()).toText2();
        return out;
    });
    QTest::newRow("receipt-based ledger") << false << Reading([ids](const PayerSelection& p) {
        QStringList out;
        for (const auto& r : reports::ledgerReceipts(ids(p), kMarch, kCodes))
            out << r.stockInNo + u'/' + r.receiptNo + u'/' + r.items.join(u',');
        return out;
    });
}

// A contract ticked under two buildings is listed twice; whether the copies stand side by side or
// thousands of payers apart, its records count once.
void DepositReportsTest::payerListedTwiceCountsOnce() {
    QFETCH(bool, contracts);
    QFETCH(Reading, reading);
    reportfixture::seed();
    PayerSelection once, twice;
    if (contracts) {
        once = PayerSelection::ofContracts({"HT1"});
        twice = PayerSelection::ofContracts({"HT1"});
        for (int i = 0; i < 2500; ++i)
            twice.contractNos << QStringLiteral("HX%1").arg(i);
        twice.contractNos << "HT1";
    } else {
        once = PayerSelection::ofHouseholds({7, 8});
        twice = PayerSelection::ofHouseholds({7, 8, 7});  // side by side
        PayerSelection apart = PayerSelection::ofHouseholds({7});
        for (int i = 0; i < 2500; ++i)
            apart.households.push_back(1000 + i);
        apart.households.push_back(8);
        apart.households.push_back(7);  // thousands apart
        const QStringList expected = reading(once);
        QVERIFY(!expected.isEmpty());
        QCOMPARE(reading(apart), expected);
    }
    const QStringList expected = reading(once);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(reading(twice), expected);
}

// The statistics show a receipt's rows by its ID and name its items by its book and number, whichever
// statement reads them: a receipt whose lines of the two agree comes whole in the fill's one statement for
// its payers; the other lines of its book and number come in a second statement, only for such receipts.
// B (SJ1/00000002, household 7) has lines 装修押金 600, 门禁卡押金 400 and 物业管理费 50 (no deposit item);
// C (SJ1/00000003, household 7) 装修押金 500; G (SJ3/00000001, contract HT1) 装修押金 2000.
void DepositReportsTest::statisticsItemsByBookAndNumber_data() {
    QTest::addColumn<bool>("contracts");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("receipt");       // book/number of the receipt looked at
    QTest::addColumn<QStringList>("amounts");   // its rows' 收押金 金额
    QTest::addColumn<QString>("items");         // its rows' 备注, blank aside
    QTest::addColumn<bool>("secondStatement");  // the lines of its book and number are read apart

    const QString b = QStringLiteral("SJ1/00000002");
    const QString all = QStringLiteral("装修押金,门禁卡押金,物业管理费");
    QTest::newRow("households, as written") << false << QString() << b << QStringList{"600.00", "400.00"} << all << false;
    QTest::newRow("households, a line of its ID under another book")
        << false << "UPDATE 票据开票数据 SET 入库单编号 = 'SJ9' WHERE 入库单编号 = 'SJ1' AND 票据编号 = '00000002' AND 项目 = '门禁卡押金'"
        << b << QStringList{"600.00", "400.00"} << QStringLiteral("装修押金,物业管理费") << false;
    QTest::newRow("households, a line of its book and number under no ID")
        << false
        << "INSERT INTO 票据开票数据 (票据ID, 入库单编号, 票据编号, 项目, 收费项目代号, 金额)"
           " VALUES (NULL, 'SJ1', '00000002', '钥匙押金', '01', 5)"
        << b << QStringList{"600.00", "400.00"} << all + QStringLiteral(",钥匙押金") << true;
    QTest::newRow("households, a line of another receipt's ID under its book and number")
        << false << "UPDATE 票据开票数据 SET 票据编号 = '00000002', 项目 = '保洁押金' WHERE 入库单编号 = 'SJ1' AND 票据编号 = '00000003'"
        << b << QStringList{"600.00", "400.00"} << all + QStringLiteral(",保洁押金") << true;
    // 门禁卡押金 goes to C's ID: a row of C's now (before C's own, by line), and still named by B, between
    // B's own lines.
    const QString moved = QStringLiteral("UPDATE 票据开票数据 SET 票据ID = (SELECT ID FROM 票据 WHERE 票据编号 = '00000003')"
                                         " WHERE 入库单编号 = 'SJ1' AND 票据编号 = '00000002' AND 项目 = '门禁卡押金'");
    QTest::newRow("households, a line of its book and number amid its own, under another ID")
        << false << moved << b << QStringList{"600.00"} << all << true;
    QTest::newRow("households, the receipt whose ID took that line")
        << false << moved << "SJ1/00000003" << QStringList{"400.00", "500.00"} << "装修押金" << true;
    // The line that names B belongs to a receipt the report does not list (E, voided), or to none at all.
    QTest::newRow("households, a line of an unlisted receipt's ID under its book and number")
        << false << "UPDATE 票据开票数据 SET 票据编号 = '00000002', 项目 = '保洁押金' WHERE 入库单编号 = 'SJ1' AND 票据编号 = '00000006'"
        << b << QStringList{"600.00", "400.00"} << all + QStringLiteral(",保洁押金") << true;
    QTest::newRow("households, a line under no ID naming a receipt the report does not list")
        << false
        << "INSERT INTO 票据开票数据 (票据ID, 入库单编号, 票据编号, 项目, 收费项目代号, 金额)"
           " VALUES (NULL, 'SJ1', '00000006', '钥匙押金', '01', 5)"
        << b << QStringList{"600.00", "400.00"} << all << false;
    QTest::newRow("households, a line of its book and number whose receipt is gone")
        << false
        << "INSERT INTO 票据开票数据 (票据ID, 入库单编号, 票据编号, 项目, 收费项目代号, 金额)"
           " VALUES (99999, 'SJ1', '00000002', '钥匙押金', '01', 5)"
        << b << QStringList{"600.00", "400.00"} << all + QStringLiteral(",钥匙押金") << true;
    // A contract's receipts are read with the lines of their ID and of their book and number in one
    // statement: nothing is read apart.
    const QString g = QStringLiteral("SJ3/00000001");
    QTest::newRow("contracts, as written") << true << QString() << g << QStringList{"2000.00"} << "装修押金" << false;
    QTest::newRow("contracts, a line of its book and number under no ID")
        << true
        << "INSERT INTO 票据开票数据 (票据ID, 入库单编号, 票据编号, 项目, 收费项目代号, 金额)"
           " VALUES (NULL, 'SJ3', '00000001', '车位押金', '01', 5)"
        << g << QStringList{"2000.00"} << QStringLiteral("装修押金,车位押金") << false;
}

void DepositReportsTest::statisticsItemsByBookAndNumber() {
    QFETCH(bool, contracts);
    QFETCH(QString, change);
    QFETCH(QString, receipt);
    QFETCH(QStringList, amounts);
    QFETCH(QString, items);
    QFETCH(bool, secondStatement);
    testsupport::ScriptedHost host;
    reportfixture::seed();
    reportfixture::login();
    if (!change.isEmpty())
        data::execute(change);
    frm押金统计 s;
    s.DTPicker1->setValue(kMarch.from);
    s.DTPicker2->setValue(kMarch.to);
    int statements = 0;
    data::setStatementHook([&statements](const QString& sql, const QVariantList&) {
        if (sql.contains(QStringLiteral("l.票据ID <> p.ID")))
            ++statements;
    });
    if (contracts)
        s.FillContractStatistics({"HT1"});
    else
        s.FillHouseholdStatistics({7});
    data::setStatementHook({});
    QCOMPARE(statements, secondStatement ? 1 : 0);
    QStringList shownAmounts, shownItems;
    for (const QStringList& row : reportfixture::dataRows(*s.MSFlexGrid1, 14))
        if (row[1] + u'/' + row[2] == receipt) {
            shownAmounts << row[6];
            shownItems << row[12].trimmed();
        }
    QCOMPARE(shownAmounts, amounts);
    QCOMPARE(shownItems, QStringList(amounts.size(), items));
    QVERIFY2(host.clean(), qPrintable(host.report()));
    if (contracts)
        return;
    // The households' statement has two ways to find the receipts that differ (the fill takes the
    // engine's): each reads the same lines, which alone make the rows, and reads the other lines apart
    // as the fill did.
    auto linesBy = [](reports::ItemLinesCheck check) {
        QStringList out;
        for (const auto& l : reports::statisticsLines(PayerSelection::ofHouseholds({7}), kMarch, kCodes, check))
            out << QStringLiteral("%1/%2/%3/%4/%5/%6/%7/%8")
                       .arg(l.receiptId)
                       .arg(l.lineId)
                       .arg(l.ofReceiptId)
                       .arg(l.ofReceiptKeys)
                       .arg(l.stockInNo(), l.receiptNo(), l.itemName(), l.amountMissing ? QString() : l.amount.toText2());
        return out;
    };
    QStringList first;
    for (const reports::ItemLinesCheck check : {reports::ItemLinesCheck::Counted, reports::ItemLinesCheck::FromStrayLines}) {
        statements = 0;
        data::setStatementHook([&statements](const QString& sql, const QVariantList&) {
            if (sql.contains(QStringLiteral("l.票据ID <> p.ID")))
                ++statements;
        });
        const QStringList lines = linesBy(check);
        data::setStatementHook({});
        QCOMPARE(statements, secondStatement ? 1 : 0);
        if (first.isEmpty())
            first = lines;
        else
            QCOMPARE(lines, first);
    }
}

// A database file whose 票据 lacks its unique key (made elsewhere, or before the table had it) may hold a
// book and number twice: a receipt's items are then also those of the other receipt's lines.
void DepositReportsTest::statisticsItemsWithoutUniqueReceiptKeys() {
    testsupport::ScriptedHost host;
    reportfixture::seed();
    reportfixture::login();
    QVERIFY(data::receiptKeysUnique());
    remakeTable(QStringLiteral("票据"), [](const QString& table) {
        return QString(table).remove(QRegularExpression(QStringLiteral(",\\s*UNIQUE \\(入库单编号, 票据编号\\)")));
    });
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!data::receiptKeysUnique());
    // A voided receipt under B's book and number, with a line of its own.
    data::execute(QStringLiteral("INSERT INTO 票据 (入库单编号, 票据编号, 开票日期, ZH_ID, 作废日期)"
                                 " VALUES ('SJ1', '00000002', '2025-03-11', 7, '2025-03-11')"));
    data::execute(QStringLiteral("INSERT INTO 票据开票数据 (票据ID, 入库单编号, 票据编号, 项目, 收费项目代号, 金额)"
                                 " SELECT MAX(ID), 'SJ1', '00000002', '钥匙押金', '01', 5 FROM 票据"));
    frm押金统计 s;
    s.DTPicker1->setValue(kMarch.from);
    s.DTPicker2->setValue(kMarch.to);
    s.FillHouseholdStatistics({7});
    QStringList items;
    for (const QStringList& row : reportfixture::dataRows(*s.MSFlexGrid1, 14))
        if (row[1] + u'/' + row[2] == QStringLiteral("SJ1/00000002"))
            items << row[12].trimmed();
    const QString all = QStringLiteral("装修押金,门禁卡押金,物业管理费,钥匙押金");
    QCOMPARE(items, (QStringList{all, all}));
    QVERIFY2(host.clean(), qPrintable(host.report()));
}

// Where the lines' book or number compare otherwise than byte for byte ("=" follows a column's declared
// collation and type, whatever the indexes' collation), a line under 'sj1' is one of SJ1's, and a number
// 00000002 in a column of integer type one of 00000002's: the items shown are what the receipt's book and
// number read back.
void DepositReportsTest::statisticsItemsWhereLinesCompareOtherwise_data() {
    QTest::addColumn<QString>("declared");  // the lines' columns as schema.sql declares them (a pattern)
    QTest::addColumn<QString>("instead");
    QTest::addColumn<QStringList>("indexes");
    QTest::addColumn<QString>("strayBook");  // the book of a line of B's number whose receipt is gone

    QTest::newRow("book and number without case, the index binary")
        << QStringLiteral("(入库单编号|票据编号) TEXT,") << QStringLiteral("\\1 TEXT COLLATE NOCASE,")
        << QStringList{QStringLiteral("CREATE INDEX 票据开票数据_入库单_票据 ON 票据开票数据"
                                      " (入库单编号 COLLATE BINARY, 票据编号 COLLATE BINARY)")}
        << QStringLiteral("sj1");
    QTest::newRow("number of integer type")
        << QStringLiteral("票据编号 TEXT,") << QStringLiteral("票据编号 INTEGER,") << QStringList() << QStringLiteral("SJ1");
}

void DepositReportsTest::statisticsItemsWhereLinesCompareOtherwise() {
    QFETCH(QString, declared);
    QFETCH(QString, instead);
    QFETCH(QStringList, indexes);
    QFETCH(QString, strayBook);
    testsupport::ScriptedHost host;
    reportfixture::seed();
    reportfixture::login();
    remakeTable(
        QStringLiteral("票据开票数据"), [&](const QString& table) { return QString(table).replace(QRegularExpression(declared), instead); },
        indexes);
    if (QTest::currentTestFailed())
        return;
    data::execute(QStringLiteral("INSERT INTO 票据开票数据 (票据ID, 入库单编号, 票据编号, 项目, 收费项目代号, 金额)"
                                 " VALUES (99999, ?, '00000002', '钥匙押金', '01', 5)"),
                  {strayBook});
    frm押金统计 s;
    s.DTPicker1->setValue(kMarch.from);
    s.DTPicker2->setValue(kMarch.to);
    s.FillHouseholdStatistics({7});
    QStringList shown, readBack, itemsOfB;
    for (const QStringList& row : reportfixture::dataRows(*s.MSFlexGrid1, 14)) {
        shown << row[12].trimmed();
        readBack << s.GetInvoiceItems(row[1], row[2]);
        if (row[1] + u'/' + row[2] == QStringLiteral("SJ1/00000002"))
            itemsOfB << row[12].trimmed();
    }
    QCOMPARE(shown, readBack);
    const QString all = QStringLiteral("装修押金,门禁卡押金,物业管理费,钥匙押金");
    QCOMPARE(itemsOfB, (QStringList{all, all}));
    QVERIFY2(host.clean(), qPrintable(host.report()));
}

QTEST_MAIN(DepositReportsTest)
#include "tst_deposit_reports.moc"
