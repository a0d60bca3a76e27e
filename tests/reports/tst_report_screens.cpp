/*
 * Drives the two deposit report screens, frm押金统计 (statistics) and frm押金台账 (ledger), through their
 * handlers as an operator would: pick an office in Combo1, tick TreeView1 nodes, set the
 * DTPicker1/DTPicker2 period, run Command5_Click, then read MSFlexGrid1 back as text rows with
 * reportfixture::dataRows. Each test starts from init's fresh TestDb, ScriptedHost and FixedClock
 * with the fixture seeded and a login made, and cleanup fails it unless the host reports clean.
 * Data-driven cases pick the screen by a ledger flag or a kind number and compare whole rows down
 * to the 合计 row; the rest check MDI opening, ticks, row clicks, widths and resizing.
 */
#include "core/clock.h"
#include "data/login_context.h"
#include "data/sql.h"
#include "report_fixture.h"
#include "reports/report_screen.h"
#include "support/builders.h"
#include "support/scripted_host.h"
#include "support/tab_stops.h"
#include "support/test_db.h"
#include "ui/busy.h"
#include "ui/date_picker.h"
#include "ui/flex_grid.h"
#include "ui/keyed_tree.h"
#include "ui/status_panels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <array>
#include <memory>

using reports::ReportScreen;

namespace {

using Rows = QVector<QStringList>;

// Texts the expected rows repeat: kW5 and kAddr7 are household 7's payer and address, kZ6 and
// kAddr8 household 8's, as depositK and the grids below show them.
const QString kW5 = QStringLiteral("王五"), kZ6 = QStringLiteral("赵六");
const QString kAddr7 = QStringLiteral("一号楼101"), kAddr8 = QStringLiteral("一号楼102");
// kIssuer is the name the statistics grid shows in its 收款人 columns; the ledger rows show a
// different name next to the date, so those rows spell theirs out.
const QString kDeco = QStringLiteral("装修押金"), kIssuer = QStringLiteral("王晓明");

// Returns either screen behind the common ReportScreen interface, so one data-driven test body
// covers both; true gives the ledger.
std::unique_ptr<ReportScreen> make(bool ledger) {
    if (ledger)
        return std::make_unique<frm押金台账>();
    return std::make_unique<frm押金统计>();
}

// Matches on the first space-separated word only, since entries read like "R1 一处". With no match
// the index stays where it was and Combo1_Click still runs; with several matches the last one
// wins.
void chooseOffice(ReportScreen& s, const QString& code) {
    for (int i = 0; i < s.Combo1->count(); ++i)
        if (s.Combo1->itemText(i).section(u' ', 0, 0) == code)
            s.Combo1->setCurrentIndex(i);
    // Setting the index alone is not relied on to run the handler; the test calls it as a click
    // would.
    s.Combo1_Click();
}

// The operator ticks or unticks one node's box.
void tick(ReportScreen& s, const QString& key, bool on = true) {
    // A missing key fails the test here and returns from the helper before the null node is used.
    ui::Node* n = s.TreeView1->node(key);
    QVERIFY2(n, qPrintable(key));
    n->setChecked(on);
    // setChecked changes this node only; NodeCheck is what carries the tick down to the
    // descendants, as ticksReachDescendantsOnly shows.
    s.TreeView1_NodeCheck(n);
}

// K, SJ6/00000001: a deposit of household 7 (600, issued 03-08) under A's number in another book.
void depositK(const QDate& refund = {}) {
    // The default refund is a null QDate, which leaves K open: penaltyCountsOnce expects K's
    // balance 600.00 with it and 0.00 with a refund date.
    testsupport::depositReceipt({.stockInNo = "SJ6", .receiptNo = "00000001", .office = "R1", .household = 7, .payer = "王五",
                                 .address = "一号楼101", .issueDate = QDate(2025, 3, 8),
                                 .lines = {testsupport::DepositLineSpec{.item = "01", .itemName = "装修押金", .summary = "装修押金",
                                                                        .price = core::Money::fromUnits(600)}},
                                 .refundDate = refund});
}

// Keys come in the order nodes() yields them, which the tests compare as the tree's top-to-bottom
// order.
QStringList ticked(const ReportScreen& s) {
    QStringList keys;
    for (const ui::Node* n : s.TreeView1->nodes())
        if (n->Checked())
            keys << n->Key();
    return keys;
}

} // namespace

// Each slot runs between init and cleanup, so no database rows, host expectations or global rights
// carry from one test or data row to the next.
class ReportScreensTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDb> db;
    std::unique_ptr<testsupport::ScriptedHost> host;
    std::unique_ptr<core::FixedClock> clock;

private slots:
    void init() {
        db = std::make_unique<testsupport::TestDb>();
        host = std::make_unique<testsupport::ScriptedHost>();
        // The clock's day feeds the pickers' defaults: loadsAsDesigned expects DTPicker2 on it and
        // DTPicker1 one month earlier, landing on the last day of February because February has no
        // 31st.
        clock = std::make_unique<core::FixedClock>(QDateTime(QDate(2025, 3, 31), QTime(9, 0)));
        reportfixture::seed();
        reportfixture::login();
    }
    void cleanup() {
        // Checked before anything is torn down, so a message box a test did not expect, or one it
        // expected and never got, fails that test with the host's report.
        QVERIFY2(host->clean(), qPrintable(host->report()));
        clock.reset();
        host.reset();
        db.reset();
    }

    void grids_data();
    void grids();
    void loadsAsDesigned_data();
    void loadsAsDesigned();
    void tabStopsShowTheFocus_data();
    void tabStopsShowTheFocus();
    void officeList_data();
    void officeList();
    void officeChoice();
    void activationClosesWithoutDepositItems_data();
    void activationClosesWithoutDepositItems();
    void menuOpensOnceAndBringsToFront();
    void startWithoutUsablePayers_data();
    void startWithoutUsablePayers();
    void startWithoutDepositItems();
    void tickedPayers();
    void ticksReachDescendantsOnly();
    void selectAll();
    void statisticsRowClick();
    void ledgerRowClick();
    void penaltyCountsOnce_data();
    void penaltyCountsOnce();
    void penaltyFollowsTheRecords_data();
    void penaltyFollowsTheRecords();
    void nullAmountShowsEmpty_data();
    void nullAmountShowsEmpty();
    void itemsOfTheReceiptsBookAndNumber_data();
    void itemsOfTheReceiptsBookAndNumber();
    void periodEndingOnTheLastDay_data();
    void periodEndingOnTheLastDay();
    void recordWithoutReceiptTakesItsPenalty_data();
    void recordWithoutReceiptTakesItsPenalty();
    void columnWidths();
    void resizeKeepsDistances();
};

void ReportScreensTest::grids_data() {
    QTest::addColumn<bool>("ledger");
    QTest::addColumn<QString>("office");
    // Keys follow the tree: households end in Z plus their ID (L1S11Z7 is household 7), contracts
    // start with H plus the contract number.
    QTest::addColumn<QStringList>("keys");  // nodes the operator ticks
    QTest::addColumn<QDate>("from");
    QTest::addColumn<bool>("unrefundedOnly");
    // Expected data rows, 合计 last; an empty Rows means neither data rows nor a 合计 row.
    QTest::addColumn<Rows>("rows");

    const QStringList households{"L1S11Z7", "L1S12Z8"};
    const QStringList contract{"HHT1L3"};
    // In the statistics a penalty remark is the penalty receipt's number, a full-width comma, then
    // the amount; A's refund is its 1000 less 200, so 800.00.
    const QString pA = QStringLiteral("00000011，违约金:200.00"), pB = QStringLiteral("00000014，违约金:100.00");
    const QString items3 = QStringLiteral("装修押金,门禁卡押金,物业管理费");

    // Each line shows its own amount; B's penalty comes off once, on its first line. C was issued before
    // the period and refunded in it; D (exchanged) and E (voided) never show; I's number is B's, yet
    // B's penalty belongs to household 7.
    QTest::newRow("statistics, households") << false << "R1" << households << QDate(2025, 3, 1) << false
        << Rows{{"1", "SJ1", "00000003", kAddr7, kW5, "2025-02-01", "500.00", kIssuer, "2025-03-15", "500.00", kIssuer, "", kDeco + " ", "0.00 "},
                {"2", "SJ1", "00000001", kAddr7, kW5, "2025-03-05", "1000.00", kIssuer, "2025-03-20", "800.00", kIssuer, pA, kDeco, "0.00"},
                {"3", "SJ1", "00000002", kAddr7, kW5, "2025-03-10", "600.00", kIssuer, "2025-04-10", "500.00", kIssuer, pB, items3 + " ", "0.00 "},
                {"4", "SJ1", "00000002", kAddr7, kW5, "2025-03-10", "400.00", kIssuer, "2025-04-10", "400.00", kIssuer, "", items3, "0.00"},
                {"5", "SJ1", "00000005", kAddr8, kZ6, "2025-03-15", "200.00", kIssuer, "", "", "", "", kDeco + " ", "200.00 "},
                {"6", "SJ4", "00000009", kAddr8, kZ6, "2025-03-25", "300.00", kIssuer, "", "", "", "", kDeco, "300.00"},
                {"7", "SJ5", "00000002", kAddr8, kZ6, "2025-03-26", "800.00", kIssuer, "", "", "", "", kDeco + " ", "800.00 "},
                {"", "合计", "", "", "", "", "3800.00", "", "", "2200.00", "", "", "", "1300.00"}};
    // The contract's deposit: 2000 received, a 300 penalty, so 1700 refunded and nothing left.
    QTest::newRow("statistics, contracts") << false << "C1" << contract << QDate(2025, 3, 1) << false
        << Rows{{"1", "SJ3", "00000001", "商楼301", "甲公司", "2025-03-06", "2000.00", kIssuer, "2025-03-28", "1700.00", kIssuer,
                 "00000015，违约金:300.00", kDeco + " ", "0.00 "},
                {"", "合计", "", "", "", "", "2000.00", "", "", "1700.00", "", "", "", "0.00"}};
    // A period a year earlier holds nothing, so not even a 合计 row is expected.
    QTest::newRow("statistics, nothing in the period") << false << "R1" << households << QDate(2024, 3, 1) << false << Rows{};

    // Records first (D was exchanged in the end date's month, H in a later one), then F, a receipt
    // without records; I is left out because a record of the period carries its number.
    QTest::newRow("ledger, households") << true << "R1" << households << QDate(2025, 3, 1) << false
        << Rows{{"1", "SJ1", "00000001", kW5, kAddr7, kDeco, "1000.00", "2025-03-05 李丽", "800.00", "2025-03-20", "违约金:200.00", "0.00"},
                {"2", "SJ1", "00000002", kW5, kAddr7, kDeco, "600.00", "2025-03-10 李丽", "", "", "违约金:100.00", "500.00"},
                {"3", "SJ1", "00000002", kW5, kAddr7, "门禁卡押金", "400.00", "2025-03-10 李丽", "", "", "", "400.00"},
                {"4", "SJ1", "00000005", kZ6, kAddr8, kDeco, "200.00", "2025-03-15 李丽", "", "", "", "200.00"},
                {"5", "SJ4", "00000009", kZ6, kAddr8, kDeco, "300.00", "2025-03-25 李丽", "", "", "", "300.00"},
                {"", "合计", "", "", "", "", "2500.00", "", "800.00", "", "", "1400.00"}};
    // Only A was refunded, so dropping it takes 1000 off income and all 800 off expenditure while
    // the 1400 balance stays the same.
    QTest::newRow("ledger, households, only unrefunded") << true << "R1" << households << QDate(2025, 3, 1) << true
        << Rows{{"1", "SJ1", "00000002", kW5, kAddr7, kDeco, "600.00", "2025-03-10 李丽", "", "", "违约金:100.00", "500.00"},
                {"2", "SJ1", "00000002", kW5, kAddr7, "门禁卡押金", "400.00", "2025-03-10 李丽", "", "", "", "400.00"},
                {"3", "SJ1", "00000005", kZ6, kAddr8, kDeco, "200.00", "2025-03-15 李丽", "", "", "", "200.00"},
                {"4", "SJ4", "00000009", kZ6, kAddr8, kDeco, "300.00", "2025-03-25 李丽", "", "", "", "300.00"},
                {"", "合计", "", "", "", "", "1500.00", "", "0.00", "", "", "1400.00"}};
    QTest::newRow("ledger, contracts") << true << "C1" << contract << QDate(2025, 3, 1) << false
        << Rows{{"1", "SJ3", "00000001", "甲公司", "商楼301", kDeco, "2000.00", "2025-03-06 李丽", "1700.00", "2025-03-28", "违约金:300.00", "0.00"},
                {"", "合计", "", "", "", "", "2000.00", "", "1700.00", "", "", "0.00"}};
    QTest::newRow("ledger, nothing in the period") << true << "R1" << households << QDate(2024, 3, 1) << false << Rows{};
    // The period ends on 10 March: B's refund on 10 April is after it.
}

void ReportScreensTest::grids() {
    QFETCH(bool, ledger);
    QFETCH(QString, office);
    QFETCH(QStringList, keys);
    QFETCH(QDate, from);
    QFETCH(bool, unrefundedOnly);
    QFETCH(Rows, rows);
    auto s = make(ledger);
    chooseOffice(*s, office);
    for (const QString& k : keys)
        tick(*s, k);
    s->DTPicker1->setValue(from);
    // The period is the whole month that starts at from: one month on, one day back, so a start on
    // the 1st ends on that month's last day.
    s->DTPicker2->setValue(from.addMonths(1).addDays(-1));
    if (ledger)
        s->Check2->setChecked(unrefundedOnly);
    // Whatever the last run showed goes first.
    s->MSFlexGrid1->setRows(s->MSFlexGrid1->FixedRows() + 3);
    s->Command5_Click();
    // The ledger shows 12 columns and the statistics 14; each has one more, hidden column at index
    // cols.
    const int cols = ledger ? 12 : 14;
    const Rows shown = reportfixture::dataRows(*s->MSFlexGrid1, cols);
    QCOMPARE(shown.size(), rows.size());
    for (int r = 0; r < rows.size(); ++r)
        QCOMPARE(shown[r], rows[r]);
    // The hidden column must stay empty in every row below the header, the 合计 row included.
    for (int r = s->MSFlexGrid1->FixedRows(); r < s->MSFlexGrid1->Rows(); ++r)
        QCOMPARE(s->MSFlexGrid1->TextMatrix(r, cols), QString());  // the hidden last column stays empty
    QVERIFY(s->Picture4->isHidden());
    // The title after a report is the office name (Combo1's text after its first space); the
    // ledger appends 押金台账 to it.
    QCOMPARE(s->Label1[5]->text(), ledger ? s->Combo1->currentText().section(u' ', 1) + "押金台账"
                                          : s->Combo1->currentText().section(u' ', 1));
    // After a fill the current row is the grid's last one, the 合计 row.
    if (!rows.isEmpty())
        QCOMPARE(s->MSFlexGrid1->Row(), s->MSFlexGrid1->Rows() - 1);
}

// Runs once for each screen, with the same two rows as loadsAsDesigned.
void ReportScreensTest::tabStopsShowTheFocus_data() { loadsAsDesigned_data(); }

// Tab stops at the report grid too, where the keys scroll a long report: even before a report fills it,
// it shows that it has the focus.
void ReportScreensTest::tabStopsShowTheFocus() {
    QFETCH(bool, ledger);
    auto s = make(ledger);
    s->show();
    s->activateWindow();
    // The tab chain is walked on a shown, active window, so the focus each stop would show can be
    // checked.
    QVERIFY(QTest::qWaitForWindowActive(s.get()));
    const QList<testsupport::TabStop> stops = testsupport::tabStops(*s->Combo1);
    // blindStops lists the stops that do not show focus; its text goes into the failure message.
    QVERIFY2(testsupport::blindStops(stops).isEmpty(), qPrintable(testsupport::blindStops(stops)));
    // The grid must be among the stops even though it is still empty here.
    QVERIFY2(std::any_of(stops.begin(), stops.end(),
                         [&](const testsupport::TabStop& stop) { return stop.widget == s->MSFlexGrid1; }),
             qPrintable(testsupport::stopNames(stops)));
}

void ReportScreensTest::loadsAsDesigned_data() {
    QTest::addColumn<bool>("ledger");
    QTest::newRow("statistics") << false;
    QTest::newRow("ledger") << true;
}

void ReportScreensTest::loadsAsDesigned() {
    QFETCH(bool, ledger);
    auto s = make(ledger);
    QCOMPARE(s->objectName(), ledger ? QStringLiteral("frm押金台账") : QStringLiteral("frm押金统计"));
    QCOMPARE(s->windowTitle(), ledger ? QStringLiteral("押金台账") : QStringLiteral("押金统计"));
    // Opened on 31 March: a month back is the last day of February.
    QCOMPARE(s->DTPicker1->Value(), QDate(2025, 2, 28));
    QCOMPARE(s->DTPicker2->Value(), QDate(2025, 3, 31));
    QCOMPARE(s->DTPicker1->displayFormat(), QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(s->Combo1->currentIndex(), -1);
    QCOMPARE(s->TreeView1->count(), 0);
    QVERIFY(s->Label2->isHidden());
    QCOMPARE(s->Label2->text(), QStringLiteral("物业性质"));
    // Before any report the statistics title differs from the office-based titles a report writes.
    QCOMPARE(s->Label1[5]->text(), ledger ? QStringLiteral("押金台账") : QStringLiteral("业户押金统计"));
    QCOMPARE(s->Command5->text(), ledger ? QStringLiteral("台账列表") : QStringLiteral("开始统计"));
    QCOMPARE(s->Command2->text(), QStringLiteral("导出Excel"));
    // Only the ledger has Check2, the unrefunded-only box; the statistics screen's pointer is
    // null.
    QCOMPARE(s->Check2 != nullptr, ledger);
    if (ledger)
        QVERIFY(!s->Check2->isChecked());
    // Loaded when the screen is built; startWithoutDepositItems empties this list afterwards to
    // reach the other message.
    QCOMPARE(s->depositItemCodes, (QStringList{"01", "02"}));
    QCOMPARE(s->StatusBar1->panelText(2), QStringLiteral("测试员"));
    QCOMPARE(s->StatusBar1->panelText(4), QStringLiteral("财务部"));
    QCOMPARE(s->StatusBar1->panelText(6), QStringLiteral("收银员"));
    ui::FlexGrid& g = *s->MSFlexGrid1;
    if (ledger) {
        // The ledger starts with its single header row and a hidden 13th column of width 0.
        QCOMPARE(g.Rows(), 1);
        QCOMPARE(g.Cols(), 13);
        QCOMPARE(g.TextMatrix(0, 6), QStringLiteral("收入金额      "));
        QCOMPARE(g.ColWidth(12), 0);
    } else {
        // The statistics header has two fixed rows: row 0 groups the columns and row 1 names them,
        // and columns not under a group repeat their caption in both rows.
        QCOMPARE(g.Rows(), 2);
        QCOMPARE(g.FixedRows(), 2);
        QCOMPARE(g.Cols(), 15);
        const QStringList top{"序", "入库单编号", "票据编号", "地址", "付款人", "收押金", "收押金", "收押金",
                              "退押金", "退押金", "退押金", "退押金", "备注", "结存额", ""};
        const QStringList bottom{"序", "入库单编号", "票据编号", "地址", "付款人", "日期", "金额", "收款人",
                                 "日期", "金额", "收款人", "说明", "备注", "结存额", ""};
        // Widths are in the grid's own units; other tests turn pixel advances into them by
        // multiplying by 15. The last column's 0 hides it.
        const QList<int> widths{500, 1400, 1400, 4000, 1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200, 0};
        for (int c = 0; c < 15; ++c) {
            QCOMPARE(g.TextMatrix(0, c), top[c]);
            QCOMPARE(g.TextMatrix(1, c), bottom[c]);
            QCOMPARE(g.ColWidth(c), widths[c]);
        }
        QCOMPARE(g.RowHeight(0), 500);
        // Merged captions: down over both rows, and across row 0.
        QCOMPARE(g.rowSpan(0, 3), 2);
        QCOMPARE(g.columnSpan(0, 5), 3);
        QCOMPARE(g.columnSpan(0, 8), 4);
        QCOMPARE(g.rowSpan(0, 6), 1);
    }
}

void ReportScreensTest::officeList_data() {
    QTest::addColumn<bool>("ledger");
    QTest::addColumn<bool>("allOffices");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("statistics, own department") << false << false << QStringList{"C1 商业处", "R1 一处"};
    QTest::newRow("ledger, own department") << true << false << QStringList{"C1 商业处", "R1 一处"};
    QTest::newRow("ledger, every office") << true << true << QStringList{"C1 商业处", "R1 一处", "R9 九处"};
}

void ReportScreensTest::officeList() {
    QFETCH(bool, ledger);
    QFETCH(bool, allOffices);
    QFETCH(QStringList, items);
    // The right is set before construction, since the list is built while the screen loads; R9 is
    // listed only with it.
    data::ProjectAuditRight() = allOffices;
    auto s = make(ledger);
    QStringList shown;
    for (int i = 0; i < s->Combo1->count(); ++i)
        shown << s->Combo1->itemText(i);
    QCOMPARE(shown, items);
    // Each entry carries data; the first entry's is checked to be 1.
    QCOMPARE(s->Combo1->itemData(0).toInt(), 1);
    // Opening a report screen leaves the all-offices right as it found it.
    QCOMPARE(data::ProjectAuditRight(), allOffices);
}

void ReportScreensTest::officeChoice() {
    frm押金统计 s;
    chooseOffice(s, "C1");
    // Choosing C1 switches the screen to contracts: Label2 shows the property kind and the prompt
    // asks for contracts.
    QCOMPARE(s.Label2->text(), QStringLiteral("商用物业"));
    QCOMPARE(s.Label1[3]->text(), QStringLiteral("请勾选合同"));
    QVERIFY(!s.Label2->isHidden());
    QVERIFY(s.TreeView1->node("HHT1L3"));
    // Terminated years come with their contracts before the tree is shown; every node has a box.
    QVERIFY(s.TreeView1->CheckBoxes());
    tick(s, "HHT1L3");
    s.Command5_Click();
    // Two header rows, one contract row and the 合计 row.
    QCOMPARE(s.MSFlexGrid1->Rows(), 4);
    const QString title = s.Label1[5]->text();

    // Check1 is the select-all box; it is ticked before the office changes to show that a new
    // office clears it.
    s.Check1->setChecked(true);
    s.Check1_Click();
    chooseOffice(s, "R1");
    QCOMPARE(s.Label2->text(), QStringLiteral("住宅物业"));
    QCOMPARE(s.Label1[3]->text(), QStringLiteral("请勾选业户"));
    QVERIFY(!s.Check1->isChecked());
    // A new office clears the report down to the two header rows, the tree's ticks and the
    // select-all box.
    QCOMPARE(s.MSFlexGrid1->Rows(), 2);
    QCOMPARE(s.Label1[5]->text(), title);  // the title changes only with a report
    QVERIFY(ticked(s).isEmpty());

    // The same office again keeps the tree and its ticks.
    tick(s, "L1S11Z7");
    chooseOffice(s, "R1");
    QCOMPARE(ticked(s), QStringList{"L1S11Z7"});
}

void ReportScreensTest::activationClosesWithoutDepositItems_data() {
    QTest::addColumn<bool>("ledger");
    QTest::newRow("statistics") << false;
    QTest::newRow("ledger") << true;
}

void ReportScreensTest::activationClosesWithoutDepositItems() {
    QFETCH(bool, ledger);
    QMdiArea area;
    area.resize(1200, 800);
    area.show();
    // Open while deposit items exist, then lose them: the next activation closes the screen.
    ReportScreen* s = ledger ? static_cast<ReportScreen*>(ReportScreen::open<frm押金台账>(&area))
                             : ReportScreen::open<frm押金统计>(&area);
    QVERIFY(s);
    QCOMPARE(area.subWindowList().size(), 1);
    // Every item is given a category other than a deposit's, so the screen's next check finds no
    // deposit items.
    data::execute(QStringLiteral("UPDATE SETUPSFXM SET 收费类别 = '物业费'"));
    host->expect(QStringLiteral("系统未设置押金收费项目，请先去设置押金收费项目！"));
    // Opening again activates the window already there; that activation checks the items, shows
    // the message with the expected title and icon, and closes the screen.
    if (ledger)
        ReportScreen::open<frm押金台账>(&area);
    else
        ReportScreen::open<frm押金统计>(&area);
    QCOMPARE(host->last().title, QStringLiteral("系统提示"));
    QCOMPARE(host->last().icon, ui::Icon::Information);
    // QTRY waits, since the sub-window may go away only after control returns to the event loop.
    QTRY_VERIFY(area.subWindowList().isEmpty());

    // Opened afresh without deposit items: the message, and the screen does not stay.
    host->expect(QStringLiteral("系统未设置押金收费项目，请先去设置押金收费项目！"));
    // A screen opened while no deposit items exist shows the same message and does not stay in the
    // area.
    if (ledger)
        ReportScreen::open<frm押金台账>(&area);
    else
        ReportScreen::open<frm押金统计>(&area);
    QTRY_VERIFY(area.subWindowList().isEmpty());
}

void ReportScreensTest::menuOpensOnceAndBringsToFront() {
    QMdiArea area;
    area.resize(1200, 800);
    area.show();
    // Opening the ledger last leaves it the active sub-window.
    auto* statistics = ReportScreen::open<frm押金统计>(&area);
    auto* ledger = ReportScreen::open<frm押金台账>(&area);
    QCOMPARE(area.subWindowList().size(), 2);
    QCOMPARE(area.activeSubWindow()->widget(), ledger);
    chooseOffice(*statistics, "R1");
    // Opening a screen type that is already open returns that same screen, makes it active and
    // maximized, and keeps its state, such as the office chosen above.
    QCOMPARE(ReportScreen::open<frm押金统计>(&area), statistics);
    QCOMPARE(area.subWindowList().size(), 2);
    QCOMPARE(area.activeSubWindow()->widget(), statistics);
    QCOMPARE(statistics->Combo1->currentText(), QStringLiteral("R1 一处"));  // not loaded afresh
    QVERIFY(area.activeSubWindow()->isMaximized());

    // Command1 closes the screen; the next open of its type builds a new one with no office
    // chosen.
    statistics->Command1_Click();
    QTRY_COMPARE(area.subWindowList().size(), 1);
    auto* fresh = ReportScreen::open<frm押金统计>(&area);
    QCOMPARE(fresh->Combo1->currentIndex(), -1);
}

void ReportScreensTest::startWithoutUsablePayers_data() {
    QTest::addColumn<bool>("ledger");
    QTest::addColumn<QString>("office");  // empty: none chosen
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    // No office gives an empty tree, so there is nothing to tick and the households prompt appears
    // on both screens.
    QTest::newRow("statistics, no office") << false << "" << QStringList{} << "请勾选业户！" << "";
    QTest::newRow("ledger, no office") << true << "" << QStringList{} << "请勾选业户！" << "押金台账";
    // L1 is ticked without its descendants and L1S13Z is a room without a household, so neither
    // names a payer.
    QTest::newRow("a building and an empty room") << false << "R1" << QStringList{"L1", "L1S13Z"} << "请勾选业户！" << "一处";
    // On a contracts office the message asks for contracts instead.
    QTest::newRow("buildings and groups, no contract") << true << "C1" << QStringList{"L3 LX"} << "请勾选合同！"
                                                       << "商业处押金台账";
}

void ReportScreensTest::startWithoutUsablePayers() {
    QFETCH(bool, ledger);
    QFETCH(QString, office);
    QFETCH(QStringList, keys);
    QFETCH(QString, message);
    QFETCH(QString, title);
    auto s = make(ledger);
    if (!office.isEmpty())
        chooseOffice(*s, office);
    for (const QString& k : keys) {
        // Ticked alone, without what lies beneath.
        s->TreeView1->node(k)->setChecked(true);
    }
    // Rows before the click; a refused start must leave the grid untouched.
    const int rows = s->MSFlexGrid1->Rows();
    host->expect(message);
    s->Command5_Click();
    QCOMPARE(host->last().title, QStringLiteral("系统提示"));
    QCOMPARE(s->Label1[5]->text(), title);
    QCOMPARE(s->MSFlexGrid1->Rows(), rows);
}

void ReportScreensTest::startWithoutDepositItems() {
    frm押金台账 s;
    chooseOffice(s, "R1");
    tick(s, "L1S11Z7");
    // Emptied after the screen has loaded, so Command5 meets the list empty even though the
    // database still has deposit items.
    s.depositItemCodes.clear();
    host->expect(QStringLiteral("没有定义押金收费项目！"));
    s.Command5_Click();
    // The start is refused before the title is touched.
    QCOMPARE(s.Label1[5]->text(), QStringLiteral("押金台账"));  // nothing changed
}

void ReportScreensTest::tickedPayers() {
    using namespace testsupport;
    // A contract number with the letter L in it, in building 15.
    building({.id = 15, .office = "C1", .address1 = "二号商楼", .address2 = {}, .suffix2 = {}, .buildingNo = "2"});
    // Building 15's contract ZL-07 contains an L, the letter that also ends the contract part of a
    // key, and has no end date.
    room({.id = 151, .building = 15, .roomNo = "1", .suffix = {}});
    contract({.id = 2, .contractNo = "ZL-07", .counterparty = "乙公司", .rooms = {151}, .noEndDate = true});
    frm押金统计 s;
    chooseOffice(s, "C1");
    // Ticked in reverse tree order: the result still comes in tree order, HT1 before ZL-07.
    tick(s, "HZL-07L15");
    tick(s, "HHT1L3");
    QCOMPARE(s.TickedPayers().contractNos, (QStringList{"HT1", "ZL-07"}));  // in the order of the tree
    QVERIFY(s.TickedPayers().contracts);

    chooseOffice(s, "R1");
    // The empty room L1S13Z adds no household; the rest come as IDs in tree order, 7 before 8,
    // though 8 was ticked first.
    tick(s, "L1S12Z8");
    tick(s, "L1S13Z");
    tick(s, "L1S11Z7");
    const reports::PayerSelection p = s.TickedPayers();
    QVERIFY(!p.contracts);
    QCOMPARE(p.households, (std::vector<qint64>{7, 8}));
}

void ReportScreensTest::ticksReachDescendantsOnly() {
    using namespace testsupport;
    // Two contracts terminated in different years on room 31, which the tree files under the
    // terminated node of building 3.
    contract({.id = 3, .contractNo = "HT19", .counterparty = "丙公司", .state = ContractState::Terminated, .rooms = {31},
              .terminationDate = QDate(2019, 5, 1)});
    contract({.id = 4, .contractNo = "HT21", .counterparty = "丁公司", .state = ContractState::Terminated, .rooms = {31},
              .terminationDate = QDate(2021, 5, 1)});
    frm押金统计 s;
    chooseOffice(s, "C1");
    // The years come newest first, each already holding its contracts.
    ui::Node* ended = s.TreeView1->node("Z3 ZZ");
    QCOMPARE(ended->Child()->Key(), QStringLiteral("@2021L3"));
    QCOMPARE(ended->Child()->Child()->Key(), QStringLiteral("HHT21L3"));
    QCOMPARE(ended->Child()->Next()->Child()->Key(), QStringLiteral("HHT19L3"));

    tick(s, "L3");
    // Ticking the building ticks every node the tree holds, terminated years and contracts too.
    QCOMPARE(ticked(s).size(), s.TreeView1->count());
    tick(s, "HHT1L3", false);
    // Unticking a contract leaves the nodes above it ticked, so the payers come from the contract
    // nodes alone: HT21 and HT19, newest year first.
    QVERIFY(s.TreeView1->node("L3 LX")->Checked());  // ancestors keep their ticks
    QVERIFY(s.TreeView1->node("L3")->Checked());
    QCOMPARE(s.TickedPayers().contractNos, (QStringList{"HT21", "HT19"}));

    tick(s, "Z3 ZZ", false);
    // Unticking the terminated node unticks its years and contracts, and HT1 is already off, so
    // only the two group nodes remain.
    QCOMPARE(ticked(s), (QStringList{"L3", "L3 LX"}));
    // Ticking one year ticks that year's contract and nothing outside it.
    tick(s, "@2019L3");
    QCOMPARE(ticked(s), (QStringList{"L3", "L3 LX", "@2019L3", "HHT19L3"}));
    // Select-all is never touched by single ticks.
    QVERIFY(!s.Check1->isChecked());
}

void ReportScreensTest::selectAll() {
    frm押金台账 s;
    s.Check1->setChecked(true);
    s.Check1_Click();  // no office yet: nothing to tick, the box keeps its state
    QVERIFY(s.Check1->isChecked());
    s.Check1->setChecked(false);
    chooseOffice(s, "R1");
    s.Check1->setChecked(true);
    s.Check1_Click();
    QCOMPARE(ticked(s).size(), s.TreeView1->count());
    tick(s, "L1S11Z7", false);
    // The box keeps its tick after a node is unticked by hand.
    QVERIFY(s.Check1->isChecked());  // not kept in step with the nodes
    s.Check1->setChecked(false);
    s.Check1_Click();
    QVERIFY(ticked(s).isEmpty());
}

void ReportScreensTest::statisticsRowClick() {
    frm押金统计 s;
    chooseOffice(s, "R1");
    tick(s, "L1");
    s.DTPicker1->setValue(QDate(2025, 3, 1));
    ui::FlexGrid& g = *s.MSFlexGrid1;
    const QColor grey = ui::vbColor(0xE0E0E0u), window = ui::vbColor(ui::vbWindowBackground);
    s.Command5_Click();
    // Two header rows, seven data rows and the 合计 row, as in grids.
    QCOMPARE(g.Rows(), 10);
    g.setRow(8);
    s.MSFlexGrid1_Click();
    // The click paints the grid's current row and remembers it in highlightedRow.
    QCOMPARE(s.highlightedRow, 8);
    QCOMPARE(g.CellBackColor(8, 1), grey);
    QCOMPARE(g.CellBackColor(8, 14), grey);
    // Painting covers columns 1 through 14, the hidden one included; column 0 has no colour of its
    // own set.
    QVERIFY(!g.CellBackColor(8, 0).isValid());  // column 0 keeps its colour
    g.setRow(3);
    s.MSFlexGrid1_Click();
    // The row painted before goes back to the window colour before the new row is painted.
    QCOMPARE(g.CellBackColor(8, 1), window);
    QCOMPARE(g.CellBackColor(3, 1), grey);

    // A new report forgets the painted row: a shorter one must not be painted where row 8 was.
    s.DTPicker1->setValue(QDate(2025, 3, 20));
    s.Command5_Click();
    // A later start means fewer rows, 2 headers + 3 + 合计 = 6, and highlightedRow back at 0.
    QCOMPARE(s.highlightedRow, 0);
    QCOMPARE(g.Rows(), 6);
    g.setRow(2);
    s.MSFlexGrid1_Click();
    QCOMPARE(g.CellBackColor(2, 1), grey);
    // Row 3 keeps no colour, so nothing from the earlier report's painting is left behind.
    QVERIFY(!g.CellBackColor(3, 1).isValid());

    s.ClearGrid();
    // With only header rows left the click paints nothing and keeps highlightedRow at 0.
    s.MSFlexGrid1_Click();  // header rows only: nothing happens
    QCOMPARE(s.highlightedRow, 0);
}

void ReportScreensTest::ledgerRowClick() {
    frm押金台账 s;
    ui::FlexGrid& g = *s.MSFlexGrid1;
    // A click on the empty ledger (one header row) must do nothing, not even add a row.
    s.MSFlexGrid1_Click();
    QCOMPARE(g.Rows(), 1);
    chooseOffice(s, "R1");
    tick(s, "L1");
    s.DTPicker1->setValue(QDate(2025, 3, 1));
    s.Command5_Click();
    g.setRow(2);
    g.setCol(5);
    s.MSFlexGrid1_Click();
    QCOMPARE(g.Row(), 2);
    // A ledger click selects the whole current row, from column 0 through the hidden column 12,
    // whatever column was clicked.
    QCOMPARE(g.Col(), 0);
    QCOMPARE(g.RowSel(), 2);
    QCOMPARE(g.ColSel(), 12);
}

// Household 7 also holds K, SJ6/00000001 (600, issued 03-08): A's number in another book. A's penalty
// receipt 00000011 names the number only, and it counts against A alone.
void ReportScreensTest::penaltyCountsOnce_data() {
    QTest::addColumn<int>("kind");  // 0 statistics, 1 ledger, 2 the receipt-based ledger
    QTest::addColumn<QDate>("refundK");
    QTest::addColumn<bool>("penaltyNamesNoPayer");
    QTest::addColumn<QStringList>("k");      // K's 退 amount, 说明 and balance
    QTest::addColumn<QStringList>("total");  // the refunds' and the balances' totals

    // K's three cells: open means no refund and the full 600 as balance; refunded means all 600
    // back, since no penalty belongs to it.
    const QStringList open{"", "", "600.00"}, refunded{"600.00", "", "0.00"};
    // Statistics totals for household 7 alone: refunds 2200 as in grids and balances only K's 600;
    // refunding K adds 600 to refunds and takes its balance to 0.
    QTest::newRow("statistics, K open") << 0 << QDate() << false << open << QStringList{"2200.00", "600.00"};
    QTest::newRow("statistics, K open, a penalty without payer") << 0 << QDate() << true << open << QStringList{"2200.00", "600.00"};
    QTest::newRow("statistics, K refunded too") << 0 << QDate(2025, 3, 25) << false << refunded << QStringList{"2800.00", "0.00"};
    // Ledger: only A's 800 is expenditure and the balance is B's 500+400 plus K's 600 = 1500;
    // refunding K moves its 600 from balance to expenditure.
    QTest::newRow("ledger, K open") << 1 << QDate() << false << open << QStringList{"800.00", "1500.00"};
    QTest::newRow("ledger, K open, a penalty without payer") << 1 << QDate() << true << open << QStringList{"800.00", "1500.00"};
    QTest::newRow("ledger, K refunded too") << 1 << QDate(2025, 3, 25) << false << refunded << QStringList{"1400.00", "900.00"};
    // Receipt-based ledger: A's 800 plus B's 950 = 1750 out, D's 700 plus K's 600 = 1300 left.
    QTest::newRow("receipt ledger, K open") << 2 << QDate() << false << open << QStringList{"1750.00", "1300.00"};
    QTest::newRow("receipt ledger, K open, a penalty without payer") << 2 << QDate() << true << open << QStringList{"1750.00", "1300.00"};
    QTest::newRow("receipt ledger, K refunded too") << 2 << QDate(2025, 3, 25) << false << refunded << QStringList{"2350.00", "700.00"};
}

void ReportScreensTest::penaltyCountsOnce() {
    QFETCH(int, kind);
    QFETCH(QDate, refundK);
    QFETCH(bool, penaltyNamesNoPayer);
    QFETCH(QStringList, k);
    QFETCH(QStringList, total);
    depositK(refundK);
    if (penaltyNamesNoPayer)
        data::execute(QStringLiteral("UPDATE 票据 SET ZH_ID = NULL WHERE 入库单编号 = 'SJ2' AND 票据编号 = '00000011'"));
    auto s = make(kind != 0);
    chooseOffice(*s, "R1");
    tick(*s, "L1S11Z7");
    s->DTPicker1->setValue(QDate(2025, 3, 1));
    s->DTPicker2->setValue(QDate(2025, 3, 31));
    // Kind 2 fills the receipt-based ledger directly; FillInvoiceLedger takes household IDs, not
    // ticks.
    if (kind == 2)
        s->FillInvoiceLedger({7});
    else
        s->Command5_Click();
    // Statistics: 退押金 金额, 说明, 结存额; the ledgers: 支出金额, 支出说明, 押金结余.
    const std::array<int, 3> cols = kind == 0 ? std::array<int, 3>{9, 11, 13} : std::array<int, 3>{8, 10, 11};
    const Rows rows = reportfixture::dataRows(*s->MSFlexGrid1, 14);
    auto cellsOf = [&cols](const QStringList& row) {
        QStringList out;
        for (int c : cols)
            out << row[c].trimmed();
        return out;
    };
    QStringList kCells, aRemark;
    for (const QStringList& row : rows) {
        // K and A share the number 00000001 and differ only by book, SJ6 against SJ1.
        if (row[1] == "SJ6" && row[2] == "00000001")
            kCells = cellsOf(row);
        if (row[1] == "SJ1" && row[2] == "00000001")
            aRemark << row[cols[1]];
    }
    // An empty kCells means no K row was found, which the comparison also catches.
    QCOMPARE(kCells, k);
    // A's remark must appear on exactly one row with the penalty once: the statistics remark
    // carries the penalty receipt's number, the ledgers only the amount.
    QCOMPARE(aRemark, QStringList{kind == 0 ? "00000011，违约金:200.00" : "违约金:200.00"});
    QVERIFY(!rows.isEmpty());
    // The last row is the 合计 row; only its refund and balance totals are compared.
    QCOMPARE((QStringList{rows.back()[cols[0]], rows.back()[cols[2]]}), total);
}

// Household 7 also holds two open deposits numbered 00000021, SJ8 issued 03-03 and SJ7 issued 03-18
// (500 each), and one penalty receipt naming that number. No refunded deposit takes it, so it goes to the
// first of them by book, SJ7, whichever of them a report lists and in whichever order it meets them.
void ReportScreensTest::penaltyFollowsTheRecords_data() {
    QTest::addColumn<int>("kind");  // 0 statistics, 1 ledger, 2 the receipt-based ledger
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("shown");  // per listed row of the two: book, refund, remark, balance

    // SJ7's row shows 500 less the 70 penalty, 430, with no refund amount; SJ8 keeps its 500 and
    // no remark.
    const QDate first(2025, 3, 1), last(2025, 3, 31);
    const QStringList sj7Statistics{"SJ7", "", "00000031，违约金:70.00", "430.00"};
    const QStringList sj7Ledger{"SJ7", "", "违约金:70.00", "430.00"};
    const QStringList sj8{"SJ8", "", "", "500.00"};
    // Both listed: SJ8 comes first, as it was issued first, yet the penalty stays on SJ7.
    QTest::newRow("statistics, both listed") << 0 << first << last << (sj8 + sj7Statistics);
    QTest::newRow("statistics, SJ7 alone") << 0 << QDate(2025, 3, 10) << last << sj7Statistics;
    // SJ7 falls outside these periods, so SJ8, listed alone, must not pick up the penalty.
    QTest::newRow("statistics, SJ8 alone") << 0 << first << QDate(2025, 3, 5) << sj8;
    QTest::newRow("ledger, both listed") << 1 << first << last << (sj8 + sj7Ledger);
    QTest::newRow("ledger, SJ7 alone") << 1 << QDate(2025, 3, 10) << last << sj7Ledger;
    QTest::newRow("ledger, SJ8 alone") << 1 << QDate(2025, 3, 3) << QDate(2025, 3, 5) << sj8;
    QTest::newRow("receipt ledger, both listed") << 2 << first << last << (sj8 + sj7Ledger);
    QTest::newRow("receipt ledger, SJ7 alone") << 2 << QDate(2025, 3, 10) << last << sj7Ledger;
    QTest::newRow("receipt ledger, SJ8 alone") << 2 << first << QDate(2025, 3, 5) << sj8;
}

void ReportScreensTest::penaltyFollowsTheRecords() {
    QFETCH(int, kind);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, shown);
    for (const auto& [book, day] : {std::pair{"SJ8", QDate(2025, 3, 3)}, std::pair{"SJ7", QDate(2025, 3, 18)}})
        testsupport::depositReceipt({.stockInNo = book, .receiptNo = "00000021", .office = "R1", .household = 7, .payer = "王五",
                                     .address = "一号楼101", .issueDate = day,
                                     .lines = {testsupport::DepositLineSpec{.item = "01", .itemName = "装修押金", .summary = "装修押金",
                                                                            .price = core::Money::fromUnits(500)}}});
    // The penalty receipt 00000031 names 00000021 in its remark and carries 70 for household 7.
    reportfixture::penalty("00000031", "押金违约金 00000021", "70", 7);
    auto s = make(kind != 0);
    chooseOffice(*s, "R1");
    tick(*s, "L1S11Z7");
    s->DTPicker1->setValue(from);
    s->DTPicker2->setValue(to);
    if (kind == 2)
        s->FillInvoiceLedger({7});
    else
        s->Command5_Click();
    const std::array<int, 3> cols = kind == 0 ? std::array<int, 3>{9, 11, 13} : std::array<int, 3>{8, 10, 11};
    QStringList got;
    for (const QStringList& row : reportfixture::dataRows(*s->MSFlexGrid1, 14))
        if (row[2] == "00000021")
            got << row[1] << row[cols[0]] << row[cols[1]] << row[cols[2]].trimmed();
    QCOMPARE(got, shown);
}

// A deposit without an amount (a record's ZJ_JE, a line's 金额) shows its amount empty and counts it 0.
void ReportScreensTest::nullAmountShowsEmpty_data() {
    QTest::addColumn<bool>("ledger");
    QTest::addColumn<QString>("change");
    QTest::addColumn<Rows>("rows");
    QTest::newRow("ledger, a record") << true
        << "UPDATE WYZJ SET ZJ_JE = NULL WHERE 票据入库单编号 = 'SJ1' AND 发票号码 = '00000005'"
        << Rows{{"1", "SJ1", "00000005", kZ6, kAddr8, kDeco, "", "2025-03-15 李丽", "", "", "", "0.00"},
                {"2", "SJ4", "00000009", kZ6, kAddr8, kDeco, "300.00", "2025-03-25 李丽", "", "", "", "300.00"},
                {"3", "SJ5", "00000002", kZ6, kAddr8, kDeco, "800.00", "2025-03-26 李丽", "", "", "", "800.00"},
                {"", "合计", "", "", "", "", "1100.00", "", "0.00", "", "", "1100.00"}};
    QTest::newRow("statistics, a line") << false
        << "UPDATE 票据开票数据 SET 金额 = NULL WHERE 入库单编号 = 'SJ1' AND 票据编号 = '00000005'"
        << Rows{{"1", "SJ1", "00000005", kAddr8, kZ6, "2025-03-15", "", kIssuer, "", "", "", "", kDeco + " ", "0.00 "},
                {"2", "SJ4", "00000009", kAddr8, kZ6, "2025-03-25", "300.00", kIssuer, "", "", "", "", kDeco, "300.00"},
                {"3", "SJ5", "00000002", kAddr8, kZ6, "2025-03-26", "800.00", kIssuer, "", "", "", "", kDeco + " ", "800.00 "},
                {"", "合计", "", "", "", "", "1100.00", "", "", "0.00", "", "", "", "1100.00"}};
}

void ReportScreensTest::nullAmountShowsEmpty() {
    QFETCH(bool, ledger);
    QFETCH(QString, change);
    QFETCH(Rows, rows);
    data::execute(change);
    auto s = make(ledger);
    chooseOffice(*s, "R1");
    tick(*s, "L1S12Z8");
    s->DTPicker1->setValue(QDate(2025, 3, 1));
    s->DTPicker2->setValue(QDate(2025, 3, 31));
    s->Command5_Click();
    QCOMPARE(reportfixture::dataRows(*s->MSFlexGrid1, ledger ? 12 : 14), rows);
}

// A receipt's items are the names of the lines of its book and number, in the statistics as in the
// receipt-based ledger; its rows in the statistics are the deposit lines of its ID. B (SJ1/00000002)
// has lines 装修押金 600, 门禁卡押金 400 and 物业管理费 50.
void ReportScreensTest::itemsOfTheReceiptsBookAndNumber_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("amounts");  // B's rows in the statistics
    QTest::addColumn<QString>("items");
    QTest::newRow("as written") << QString() << QStringList{"600.00", "400.00"}
                                << QStringLiteral("装修押金,门禁卡押金,物业管理费");
    // The line still belongs to B's ID, so its row stays, but under another book it drops out of
    // the items.
    QTest::newRow("a line of its ID under another book")
        << "UPDATE 票据开票数据 SET 入库单编号 = 'SJ9' WHERE 入库单编号 = 'SJ1' AND 票据编号 = '00000002' AND 项目 = '门禁卡押金'"
        << QStringList{"600.00", "400.00"} << QStringLiteral("装修押金,物业管理费");
    // A line of B's book and number with no ID joins the items but adds no row.
    QTest::newRow("a line of its book and number under no ID")
        << "INSERT INTO 票据开票数据 (票据ID, 入库单编号, 票据编号, 项目, 收费项目代号, 金额)"
           " VALUES (NULL, 'SJ1', '00000002', '钥匙押金', '01', 5)"
        << QStringList{"600.00", "400.00"} << QStringLiteral("装修押金,门禁卡押金,物业管理费,钥匙押金");
    // C's line moved under B's number joins B's items; the rows still follow B's ID.
    QTest::newRow("a line of another receipt's ID under its book and number")
        << "UPDATE 票据开票数据 SET 票据编号 = '00000002', 项目 = '保洁押金' WHERE 入库单编号 = 'SJ1' AND 票据编号 = '00000003'"
        << QStringList{"600.00", "400.00"} << QStringLiteral("装修押金,门禁卡押金,物业管理费,保洁押金");
}

void ReportScreensTest::itemsOfTheReceiptsBookAndNumber() {
    QFETCH(QString, change);
    QFETCH(QStringList, amounts);
    QFETCH(QString, items);
    if (!change.isEmpty())
        data::execute(change);
    auto isB = [](const QStringList& row) { return row[1] == "SJ1" && row[2] == "00000002"; };
    frm押金统计 statistics;
    chooseOffice(statistics, "R1");
    tick(statistics, "L1S11Z7");
    statistics.DTPicker1->setValue(QDate(2025, 3, 1));
    statistics.DTPicker2->setValue(QDate(2025, 3, 31));
    statistics.Command5_Click();
    QStringList shownAmounts, shownItems;
    for (const QStringList& row : reportfixture::dataRows(*statistics.MSFlexGrid1, 14))
        if (isB(row)) {
            shownAmounts << row[6];
            shownItems << row[12].trimmed();
        }
    QCOMPARE(shownAmounts, amounts);
    // Every B row in the statistics repeats the same items text.
    QCOMPARE(shownItems, QStringList(amounts.size(), items));

    frm押金台账 ledger;
    ledger.DTPicker1->setValue(QDate(2025, 3, 1));
    ledger.DTPicker2->setValue(QDate(2025, 3, 31));
    ledger.FillInvoiceLedger({7});
    shownItems.clear();
    for (const QStringList& row : reportfixture::dataRows(*ledger.MSFlexGrid1, 12))
        if (isB(row))
            shownItems << row[5];
    // The receipt-based ledger shows B once, with the same items text.
    QCOMPARE(shownItems, QStringList{items});
}

// The date pickers end with 31 December 9999: a period ending then has no day or month after it, and
// reports what one ending a month earlier does when nothing happened in between. Household 7 also holds
// K, an open deposit.
void ReportScreensTest::periodEndingOnTheLastDay_data() {
    QTest::addColumn<int>("kind");  // 0 statistics, 1 ledger, 2 its unrefunded deposits, 3 the receipt-based
                                    // ledger, 4 the household summary
    QTest::newRow("statistics") << 0;
    QTest::newRow("ledger") << 1;
    QTest::newRow("ledger, only unrefunded") << 2;
    QTest::newRow("receipt-based ledger") << 3;
    QTest::newRow("household summary") << 4;
}

void ReportScreensTest::periodEndingOnTheLastDay() {
    QFETCH(int, kind);
    depositK();
    // Builds a new screen each time so the two periods are compared from the same start.
    auto rowsUpTo = [kind](const QDate& to) {
        auto s = make(kind != 0);
        chooseOffice(*s, "R1");
        tick(*s, "L1");
        s->DTPicker1->setValue(QDate(2025, 3, 1));
        s->DTPicker2->setValue(to);
        // Only the ledger has Check2; kind 2 ticks it.
        if (s->Check2)
            s->Check2->setChecked(kind == 2);
        if (kind == 3)
            s->FillInvoiceLedger({7, 8});
        else if (kind == 4)
            s->FillHouseholdSummary({7, 8});
        else
            s->Command5_Click();
        // Cols() - 1 leaves out each grid's hidden last column.
        return reportfixture::dataRows(*s->MSFlexGrid1, s->MSFlexGrid1->Cols() - 1);
    };
    const QDate last(9999, 12, 31);
    QCOMPARE(make(false)->DTPicker2->maximumDate(), last);
    // Nothing happens in December 9999, so the period ending at the pickers' maximum must give
    // exactly these rows; more than two rows makes sure the comparison is not between two empty
    // reports.
    const Rows monthBefore = rowsUpTo(QDate(9999, 11, 30));
    QVERIFY(monthBefore.size() > 2);
    QCOMPARE(rowsUpTo(last), monthBefore);
}

// The ledger looks a record's penalty up by its number, whether or not its receipt row is there.
void ReportScreensTest::recordWithoutReceiptTakesItsPenalty_data() {
    QTest::addColumn<bool>("contracts");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QString>("receipt");  // book/number of the record looked at
    QTest::addColumn<QStringList>("shown"); // its 支出金额, 支出说明 and 押金结余

    const QString deleteA = QStringLiteral("DELETE FROM 票据 WHERE 入库单编号 = 'SJ1' AND 票据编号 = '00000001'");
    // With A's receipt row deleted, A's record still finds the penalty by number and payer: 1000 -
    // 200 = 800.
    QTest::newRow("a household's, the receipt row gone") << false << QStringList{deleteA} << "SJ1/00000001"
                                                         << QStringList{"800.00", "违约金:200.00", "0.00"};
    // The same for the contract's record: 2000 - 300 = 1700.
    QTest::newRow("a contract's, the receipt row gone")
        << true << QStringList{"DELETE FROM 票据 WHERE 入库单编号 = 'SJ3' AND 票据编号 = '00000001'"} << "SJ3/00000001"
        << QStringList{"1700.00", "违约金:300.00", "0.00"};
    // The penalty of A's number and payer went to A itself; 00000010 is household 99's.
    QTest::newRow("what the receipts took stays theirs")
        << false << QStringList{} << "SJ9/00000001" << QStringList{"1000.00", "", "0.00"};
    // Without a payer on the penalty receipt, the record whose receipt row is gone does not take
    // it, and shows its full 1000.
    QTest::newRow("not a penalty without a payer")
        << false << QStringList{deleteA, "UPDATE 票据 SET ZH_ID = NULL WHERE 入库单编号 = 'SJ2' AND 票据编号 = '00000011'"}
        << "SJ1/00000001" << QStringList{"1000.00", "", "0.00"};
}

void ReportScreensTest::recordWithoutReceiptTakesItsPenalty() {
    QFETCH(bool, contracts);
    QFETCH(QStringList, changes);
    QFETCH(QString, receipt);
    QFETCH(QStringList, shown);
    // A record of household 7 under a book and number no receipt carries, refunded within the period.
    testsupport::depositRecord({.stockInNo = "SJ9", .receiptNo = "00000001", .household = 7, .office = "R1",
                                .collectionDate = QDate(2025, 3, 7), .refundDate = QDate(2025, 3, 22)});
    for (const QString& c : changes)
        data::execute(c);
    frm押金台账 s;
    chooseOffice(s, contracts ? "C1" : "R1");
    tick(s, contracts ? "HHT1L3" : "L1S11Z7");
    s.DTPicker1->setValue(QDate(2025, 3, 1));
    s.DTPicker2->setValue(QDate(2025, 3, 31));
    s.Command5_Click();
    QStringList got;
    for (const QStringList& row : reportfixture::dataRows(*s.MSFlexGrid1, 12))
        if (row[1] + u'/' + row[2] == receipt)
            got << row[8] << row[10] << row[11];
    QCOMPARE(got, shown);
}

void ReportScreensTest::columnWidths() {
    frm押金台账 s;
    s.resize(1600, 900);
    s.show();
    chooseOffice(s, "C1");
    tick(s, "HHT1L3");
    s.DTPicker1->setValue(QDate(2025, 3, 1));
    ui::FlexGrid& g = *s.MSFlexGrid1;
    const QFontMetrics fm(s.font());
    const int before = g.ColWidth(7);
    s.Command5_Click();
    // Column 7 must fit the date-and-name text: its pixel advance times 15, plus 90, unless it was
    // already wider.
    const int dateAndName = fm.horizontalAdvance(QStringLiteral("2025-03-06 李丽")) * 15 + 90;
    QCOMPARE(g.ColWidth(7), std::max(before, dateAndName));
    // The contract ledger's address takes the width the other columns leave.
    int others = 0;
    for (int c = 0; c < 12; ++c)
        if (c != 4)
            others += g.ColWidth(c);
    // The address column takes the grid's width in the same units (pixels times 15) less every
    // other shown column and 480.
    QCOMPARE(g.ColWidth(4), g.width() * 15 - others - 480);

    // Widths never narrow: a second run keeps them.
    const int wide = g.ColWidth(7) + 600;
    g.setColWidth(7, wide);
    s.Command5_Click();
    QCOMPARE(g.ColWidth(7), wide);
}

void ReportScreensTest::resizeKeepsDistances() {
    frm押金统计 s;
    s.resize(1400, 900);
    s.show();
    // Command1's right margin in Picture3 equals Command5's left margin.
    QCOMPARE(s.Command1->x(), s.Picture3->width() - s.Command5->x() - s.Command1->width());
    // The grid keeps a 60-twip left margin and ends 90 twips above Picture2's bottom.
    QCOMPARE(s.MSFlexGrid1->x(), ui::twips(60));
    QCOMPARE(s.MSFlexGrid1->y() + s.MSFlexGrid1->height(), s.Picture2->height() - ui::twips(90));
    // A window smaller than its panels must not leave the grid with a negative width.
    s.resize(100, 80);  // far below the panels' sizes: no error, nothing negative
    QVERIFY(s.MSFlexGrid1->width() >= 0);
    // Growing again restores the same button margins.
    s.resize(1000, 700);
    QCOMPARE(s.Command1->x(), s.Picture3->width() - s.Command5->x() - s.Command1->width());
}

QTEST_MAIN(ReportScreensTest)
#include "tst_report_screens.moc"
