// The routines of the report screens that no command runs, on the deposits of report_fixture.h (March
// 2025). The household summary also sees, for household 7, a penalty receipt whose line carries the
// deposit item's code (150) and, for household 8, a refunded receipt written to another payer text
// (赵小六, 500).

#include "core/clock.h"
#include "data/sql.h"
#include "report_fixture.h"
#include "reports/report_queries.h"
#include "reports/report_screen.h"
#include "support/builders.h"
#include "support/scripted_host.h"
#include "support/test_db.h"
#include "ui/date_picker.h"
#include "ui/flex_grid.h"

#include <QtTest>

#include <memory>

using reports::ReportScreen;
using Rows = QVector<QStringList>;

Q_DECLARE_METATYPE(std::vector<qint64>)

namespace {

constexpr QRgb kBlue = 0x0000FF;

void summaryExtras() {
    using namespace testsupport;
    auto line = [](const char* summary, int amount) {
        return DepositLineSpec{.item = "01", .itemName = "违约金", .summary = summary, .price = core::Money::fromUnits(amount)};
    };
    depositReceipt({.stockInNo = "WY1", .receiptNo = "00000001", .office = "R1", .household = 7, .payer = "王五",
                    .address = "一号楼101", .issueDate = QDate(2025, 3, 21), .remark = "押金违约金 00000001",
                    .lines = {line("违约金", 150)}, .withRecords = false});
    depositReceipt({.stockInNo = "SJ6", .receiptNo = "00000001", .office = "R1", .household = 8, .payer = "赵小六",
                    .address = "一号楼102", .issueDate = QDate(2025, 3, 27),
                    .lines = {DepositLineSpec{.price = core::Money::fromUnits(500)}}, .refundDate = QDate(2025, 3, 29)});
    household({.id = 9, .room = 13, .name = "孙七"});
    depositReceipt({.stockInNo = "SJ6", .receiptNo = "00000002", .office = "R1", .household = 9, .payer = "孙七",
                    .address = "一号楼103", .issueDate = QDate(2025, 1, 20)});
}

} // namespace

class ReportRoutinesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDb> db;
    std::unique_ptr<testsupport::ScriptedHost> host;
    std::unique_ptr<core::FixedClock> clock;

    template <class Screen>
    std::unique_ptr<ReportScreen> screen() {
        std::unique_ptr<ReportScreen> s = std::make_unique<Screen>();
        s->DTPicker1->setValue(QDate(2025, 3, 1));
        s->DTPicker2->setValue(QDate(2025, 3, 31));
        return s;
    }

private slots:
    void init() {
        db = std::make_unique<testsupport::TestDb>();
        host = std::make_unique<testsupport::ScriptedHost>();
        clock = std::make_unique<core::FixedClock>(QDateTime(QDate(2025, 4, 2), QTime(9, 0)));
        reportfixture::seed();
        reportfixture::login();
    }
    void cleanup() {
        data::setStatementHook({});
        QVERIFY2(host->clean(), qPrintable(host->report()));
        clock.reset();
        host.reset();
        db.reset();
    }

    void householdSummary_data();
    void householdSummary();
    void summaryLayoutGivesWayToTheReport();
    void invoiceLedger_data();
    void invoiceLedger();
    void failedStatementLeavesTheGrid();
    void invoiceLedgerStatementsDoNotGrowWithRows();
    void lineTexts_data();
    void lineTexts();
    void contractAddress_data();
    void contractAddress();
    void householdAddress_data();
    void householdAddress();
    void exchangedByPeriodEnd_data();
    void exchangedByPeriodEnd();
};

void ReportRoutinesTest::householdSummary_data() {
    QTest::addColumn<bool>("ledger");
    QTest::addColumn<std::vector<qint64>>("households");
    QTest::addColumn<Rows>("rows");  // columns 0 to 8, the 合计 row last

    const QStringList total{"", "合计", "", "4500.00", "-2500.00", "0.00", "2000.00", "", ""};
    // Household 7: A 1000 and B's deposit lines 600 + 400, all refunded, and D 700 (exchanged, not
    // refunded); the voided E and the penalty receipt count nowhere. Household 8: H, F and I under 赵六,
    // and the refunded receipt under 赵小六 in a row of its own.
    const Rows both{{"1", "王五", "一号楼101", "2700.00", "-2000.00", "", "700.00", "明细", "7"},
                    {"2", "赵六", "一号楼102", "1300.00", "", "", "1300.00", "明细", "8"},
                    {"3", "赵六", "一号楼102", "500.00", "-500.00", "", "0.00", "明细", "8"},
                    total};
    QTest::newRow("statistics screen") << false << std::vector<qint64>{8, 7} << both;
    QTest::newRow("ledger screen") << true << std::vector<qint64>{7, 8} << both;
    // Household 9 received its only deposit in January; 9999 does not exist.
    QTest::newRow("with a household without deposits in the period") << false << std::vector<qint64>{9, 8, 7, 9999} << both;
    const Rows none{{"", "合计", "", "0.00", "0.00", "0.00", "0.00", "", ""}};
    QTest::newRow("no deposits in the period") << true << std::vector<qint64>{9} << none;
    QTest::newRow("no household found") << false << std::vector<qint64>{9999} << none;
}

void ReportRoutinesTest::householdSummary() {
    QFETCH(bool, ledger);
    QFETCH(std::vector<qint64>, households);
    QFETCH(Rows, rows);
    summaryExtras();
    auto s = ledger ? screen<frm押金台账>() : screen<frm押金统计>();
    s->FillHouseholdSummary(households);
    const ui::FlexGrid& g = *s->MSFlexGrid1;
    QCOMPARE(g.FixedRows(), 1);
    QCOMPARE(g.Cols(), 9);
    QCOMPARE(g.ColWidth(8), 0);
    QVERIFY(g.Redraw());
    QCOMPARE(reportfixture::dataRows(g, 9), rows);
    for (int r = 1; r < g.Rows() - 1; ++r)
        QCOMPARE(g.CellForeColor(r, 7).rgb() & 0xFFFFFF, kBlue);
    QVERIFY(!g.CellForeColor(g.Rows() - 1, 7).isValid());
    // Columns are wide enough for their texts.
    for (int c = 0; c < 8; ++c)
        for (int r = 0; r < g.Rows(); ++r)
            QVERIFY2(g.ColWidth(c) >= s->fontMetrics().horizontalAdvance(g.TextMatrix(r, c)) * 15, qPrintable(g.TextMatrix(r, c)));
}

// The summary lays its own header over the grid; the report's own fill, or a new office, puts the
// report's layout back.
void ReportRoutinesTest::summaryLayoutGivesWayToTheReport() {
    auto s = screen<frm押金统计>();
    const ui::FlexGrid& g = *s->MSFlexGrid1;
    s->FillHouseholdSummary({7});
    QVERIFY(s->holdsSummary());
    QCOMPARE(g.TextMatrix(0, 3), QStringLiteral("收押金"));
    s->FillHouseholdSummary({8});  // again: the summary's layout stays
    QCOMPARE(g.FixedRows(), 1);
    QCOMPARE(g.TextMatrix(1, 1), QStringLiteral("赵六"));
    s->FillHouseholdStatistics({7, 8});
    QVERIFY(!s->holdsSummary());
    QCOMPARE(g.FixedRows(), 2);
    QCOMPARE(g.Cols(), 15);
    QCOMPARE(g.TextMatrix(1, 6), QStringLiteral("金额"));
    QCOMPARE(g.TextMatrix(g.Rows() - 1, 1), QStringLiteral("合计"));

    auto ledger = screen<frm押金台账>();
    ledger->FillHouseholdSummary({7});
    ledger->ClearGrid();
    QCOMPARE(ledger->MSFlexGrid1->Cols(), 13);
    QCOMPARE(ledger->MSFlexGrid1->Rows(), 1);
    QCOMPARE(ledger->MSFlexGrid1->TextMatrix(0, 11).trimmed(), QStringLiteral("押金结余"));
}

void ReportRoutinesTest::invoiceLedger_data() {
    QTest::addColumn<std::vector<qint64>>("households");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<Rows>("rows");  // columns 0 to 11, the 合计 row last; empty: the header row only

    // A: 1000 refunded with a penalty of 200 (the other receipts naming 00000001 belong to other payers,
    // are voided or name a longer number). B: the receipt's 1050 with its three items, penalty 100. D, H,
    // F and I: not refunded. E is voided; C and J fall before the period; G is a contract's.
    const Rows march{
        {"1", "SJ1", "00000001", "王五", "一号楼101", "装修押金", "1000.00", "2025-03-05 王晓明", "800.00", "2025-03-20",
         "违约金:200.00", "0.00"},
        {"2", "SJ1", "00000002", "王五", "一号楼101", "装修押金,门禁卡押金,物业管理费", "1050.00", "2025-03-10 王晓明", "950.00",
         "2025-04-10", "违约金:100.00", "0.00"},
        {"3", "SJ1", "00000004", "王五", "一号楼101", "装修押金", "700.00", "2025-03-12 王晓明", "", "", "", "700.00"},
        {"4", "SJ1", "00000005", "赵六", "一号楼102", "装修押金", "200.00", "2025-03-15 王晓明", "", "", "", "200.00"},
        {"5", "SJ4", "00000009", "赵六", "一号楼102", "装修押金", "300.00", "2025-03-25 王晓明", "", "", "", "300.00"},
        {"6", "SJ5", "00000002", "赵六", "一号楼102", "装修押金", "800.00", "2025-03-26 王晓明", "", "", "", "800.00"},
        {"", "合计", "", "", "", "", "4050.00", "", "1750.00", "", "", "2000.00"}};
    QTest::newRow("both households") << std::vector<qint64>{8, 7} << QDate(2025, 3, 1) << march;
    QTest::newRow("one household, from February")
        << std::vector<qint64>{7} << QDate(2025, 2, 1)
        << Rows{{"1", "SJ1", "00000003", "王五", "一号楼101", "装修押金", "500.00", "2025-02-01 王晓明", "500.00", "2025-03-15", "",
                 "0.00"},
                march[0],
                march[1],
                march[2],
                {"", "合计", "", "", "", "", "3250.00", "", "2250.00", "", "", "700.00"}};
    QTest::newRow("no receipt") << std::vector<qint64>{9999} << QDate(2025, 3, 1) << Rows{};
}

void ReportRoutinesTest::invoiceLedger() {
    QFETCH(std::vector<qint64>, households);
    QFETCH(QDate, from);
    QFETCH(Rows, rows);
    auto s = screen<frm押金台账>();
    // Whatever the grid held before is replaced.
    s->FillInvoiceLedger({7, 8});
    s->DTPicker1->setValue(from);
    s->FillInvoiceLedger(households);
    const ui::FlexGrid& g = *s->MSFlexGrid1;
    Rows numbered = rows;  // rows taken from another case are numbered anew
    for (int r = 1; r < numbered.size() - 1; ++r)
        numbered[r][0] = QString::number(r + 1);
    QCOMPARE(reportfixture::dataRows(g, 12), numbered);
    QCOMPARE(g.Cols(), 13);
    QVERIFY(g.Redraw());
    if (rows.isEmpty())
        return;
    // Each column is at least as wide as its data texts; the 合计 row widens nothing.
    const int total = g.Rows() - 1;
    for (int c = 0; c < 12; ++c) {
        int widest = 0;
        for (int r = 1; r < total; ++r)
            widest = std::max(widest, s->fontMetrics().horizontalAdvance(g.TextMatrix(r, c)) * 15 + 90);
        QVERIFY2(g.ColWidth(c) >= widest, qPrintable(QString::number(c)));
    }
}

// The receipts' lines are read with the receipts, not one statement per row.
void ReportRoutinesTest::invoiceLedgerStatementsDoNotGrowWithRows() {
    auto s = screen<frm押金台账>();
    auto statementsFor = [&s](const std::vector<qint64>& households) {
        int n = 0;
        data::setStatementHook([&n](const QString&, const QVariantList&) { ++n; });
        s->FillInvoiceLedger(households);
        data::setStatementHook({});
        return n;
    };
    statementsFor({7, 8});  // each count below follows a fill for other payers
    const int one = statementsFor({7});
    QCOMPARE(s->MSFlexGrid1->Rows(), 1 + 3 + 1);
    QCOMPARE(statementsFor({7, 8}), one);
    QCOMPARE(s->MSFlexGrid1->Rows(), 1 + 6 + 1);
}

// A statement failing midway (the penalties, after the receipts) leaves the grid as it was, drawn.
void ReportRoutinesTest::failedStatementLeavesTheGrid() {
    auto s = screen<frm押金台账>();
    s->FillInvoiceLedger({7, 8});
    const Rows before = reportfixture::dataRows(*s->MSFlexGrid1, 12);
    // Fails the n-th statement that starts with `start`.
    auto failAt = [](const QString& start, int n) {
        data::setStatementHook([start, n, seen = 0](const QString& sql, const QVariantList&) mutable {
            if (sql.startsWith(start) && ++seen == n)
                throw data::DbError(QStringLiteral("connection lost"), QStringLiteral("7"));
        });
    };
    // The export states the range of the fill that made the grid, not of one that failed.
    s->DTPicker1->setValue(QDate(2025, 2, 1));
    failAt(QStringLiteral("SELECT ID, 票据编号, 备注"), 1);  // the penalties, after the receipts
    QVERIFY_THROWS_EXCEPTION(data::DbError, s->FillInvoiceLedger({7}));
    failAt(QStringLiteral("SELECT p.ZH_ID"), 1);  // the sums, after the households were read
    QVERIFY_THROWS_EXCEPTION(data::DbError, s->FillHouseholdSummary({7}));
    QCOMPARE(reportfixture::dataRows(*s->MSFlexGrid1, 12), before);
    QCOMPARE(s->filledPeriod.from, QDate(2025, 3, 1));
    QVERIFY(s->MSFlexGrid1->Redraw());
    QVERIFY(!s->holdsSummary());
}

void ReportRoutinesTest::lineTexts_data() {
    QTest::addColumn<QStringList>("texts");      // 项目 and 摘要 of the lines alike; no line when empty
    QTest::addColumn<QString>("items");          // joined by ","
    QTest::addColumn<QString>("summaries");      // joined by "，"
    QTest::newRow("contained in an earlier one") << QStringList{"房屋押金", "押金"} << "房屋押金" << "房屋押金";
    QTest::newRow("longer after shorter") << QStringList{"押金", "房屋押金"} << "押金,房屋押金" << "押金，房屋押金";
    QTest::newRow("repeated") << QStringList{"门禁卡押金", "装修押金", "门禁卡押金"} << "门禁卡押金,装修押金"
                              << "门禁卡押金，装修押金";
    QTest::newRow("empty texts add nothing") << QStringList{"", "押金", ""} << "押金" << "押金";
    QTest::newRow("case counts") << QStringList{"Key", "key"} << "Key,key" << "Key，key";
    QTest::newRow("no line") << QStringList{} << "" << "";
}

void ReportRoutinesTest::lineTexts() {
    QFETCH(QStringList, texts);
    QFETCH(QString, items);
    QFETCH(QString, summaries);
    QList<testsupport::DepositLineSpec> lines;
    for (const QString& t : texts)
        lines << testsupport::DepositLineSpec{.itemName = t, .summary = t};
    if (!lines.isEmpty())
        testsupport::depositReceipt({.stockInNo = "SJ8", .receiptNo = "00000001", .office = "R1", .household = 7, .lines = lines});
    // A receipt of the same number in another book lends nothing.
    testsupport::depositReceipt({.stockInNo = "SJ9", .receiptNo = "00000001", .office = "R1", .household = 7,
                                 .lines = {testsupport::DepositLineSpec{.itemName = "别的", .summary = "别的"}}});
    const std::unique_ptr<ReportScreen> screens[] = {screen<frm押金台账>(), screen<frm押金统计>()};
    for (const auto& s : screens) {
        QCOMPARE(s->GetInvoiceItems(QStringLiteral("SJ8"), QStringLiteral("00000001")), items);
        QCOMPARE(s->GetInvoiceSummaries(QStringLiteral("SJ8"), QStringLiteral("00000001")), summaries);
    }
}

void ReportRoutinesTest::contractAddress_data() {
    QTest::addColumn<QString>("contractNo");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("payer");
    // HT1 of the fixture: 商楼 room 301.
    QTest::newRow("one unit") << "HT1" << "商楼301" << "甲公司";
    QTest::newRow("several units: the first") << "HT2" << "二号楼\n东区501" << "乙公司";
    QTest::newRow("no unit") << "HT3" << "" << "";
    QTest::newRow("unknown contract") << "HT9" << "" << "";
}

void ReportRoutinesTest::contractAddress() {
    QFETCH(QString, contractNo);
    QFETCH(QString, address);
    QFETCH(QString, payer);
    using namespace testsupport;
    // Line breaks typed into the address and the counterparty: CR LF pairs go, a lone LF stays.
    building({.id = 5, .office = "C1", .address1 = "二号楼\r\n", .suffix1 = {}, .address2 = "\n东区", .suffix2 = {}});
    room({.id = 51, .building = 5, .roomNo = "501", .suffix = {}});
    room({.id = 52, .building = 5, .roomNo = "502", .suffix = {}});
    contract({.id = 2, .contractNo = "HT2", .counterparty = "乙\r\n公司", .rooms = {51, 52}});
    contract({.id = 3, .contractNo = "HT3", .counterparty = "丙公司", .rooms = {}});
    const std::unique_ptr<ReportScreen> screens[] = {screen<frm押金台账>(), screen<frm押金统计>()};
    for (const auto& s : screens) {
        s->lookupPayerName = QStringLiteral("上一次");
        QCOMPARE(s->GetContractAddress(contractNo), address);
        QCOMPARE(s->lookupPayerName, payer);
    }
}

void ReportRoutinesTest::householdAddress_data() {
    QTest::addColumn<int>("household");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    QTest::newRow("found") << 7 << "一号楼101" << "王五";
    QTest::newRow("line breaks") << 20 << "二号楼东区601" << "钱八";
    QTest::newRow("no room") << 21 << "" << "";
    QTest::newRow("unknown household") << 9999 << "" << "";
}

void ReportRoutinesTest::householdAddress() {
    QFETCH(int, household);
    QFETCH(QString, address);
    QFETCH(QString, name);
    using namespace testsupport;
    building({.id = 6, .office = "R1", .address1 = "二号楼\r\n", .suffix1 = {}, .address2 = "东区", .suffix2 = {}});
    room({.id = 61, .building = 6, .roomNo = "601", .suffix = {}});
    testsupport::household({.id = 20, .room = 61, .name = "钱八\r\n"});
    testsupport::household({.id = 21, .room = 999, .name = "无房"});
    auto s = screen<frm押金台账>();
    s->lookupPayerName = QStringLiteral("上一次");
    QCOMPARE(s->GetHouseholdAddress(household), address);
    QCOMPARE(s->lookupPayerName, name);
}

void ReportRoutinesTest::exchangedByPeriodEnd_data() {
    QTest::addColumn<QString>("stockInNo");
    QTest::addColumn<QString>("receiptNo");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<bool>("exchanged");
    // D was exchanged on 2025-03-20, H on 2025-04-02; A never.
    QTest::newRow("in the end month") << "SJ1" << "00000004" << QDate(2025, 3, 31) << true;
    QTest::newRow("on the end month's first day") << "SJ1" << "00000004" << QDate(2025, 3, 1) << true;
    QTest::newRow("in the month after") << "SJ1" << "00000005" << QDate(2025, 3, 31) << false;
    QTest::newRow("in an earlier month") << "SJ1" << "00000004" << QDate(2025, 5, 1) << true;
    QTest::newRow("never exchanged") << "SJ1" << "00000001" << QDate(2025, 3, 31) << false;
    QTest::newRow("the number in another book") << "SJ4" << "00000004" << QDate(2025, 3, 31) << false;
    QTest::newRow("no such receipt") << "SJ1" << "99999999" << QDate(2025, 3, 31) << false;
}

void ReportRoutinesTest::exchangedByPeriodEnd() {
    QFETCH(QString, stockInNo);
    QFETCH(QString, receiptNo);
    QFETCH(QDate, end);
    QFETCH(bool, exchanged);
    auto s = screen<frm押金台账>();
    s->DTPicker2->setValue(end);
    QCOMPARE(s->IsExchangedByPeriodEnd(stockInNo, receiptNo), exchanged);
}

QTEST_MAIN(ReportRoutinesTest)
#include "tst_report_routines.moc"
