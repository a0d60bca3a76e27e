/*
 * Drives the deposit refund screen frm押金退款处理 through its widgets and handlers against a seeded
 * test database. The stage uses a scripted host that checks and answers message boxes in the order
 * they are queued. init opens the stage with post P2 and a clock fixed at kToday 10:30, then seed
 * fills offices, items, staff, payment methods, buildings, rooms, households and a contract. A
 * typical test opens the screen, chooses an office, clicks a payer node and a receipt, enters
 * refund and penalty cells, and presses Command10. It then checks the grids, text boxes, the
 * tables 票据 and WYZJ, and the messages the host saw. Expected messages are queued on host before
 * the action that shows them, and statement hooks injecting database failures are cleared before
 * the tables are checked.
 */
#include "core/clock.h"
#include "data/login_context.h"
#include "data/sql.h"
#include "data/records.h"
#include "refund/deposit_samples.h"
#include "refund/refund_screen.h"
#include "refund/refund_screen_drive.h"
#include "support/builders.h"
#include "support/screen_drive.h"
#include "support/scripted_host.h"
#include "support/test_db.h"
#include "support/test_stage.h"
#include "ui/busy.h"
#include "ui/date_picker.h"
#include "ui/flex_grid.h"
#include "ui/guarded_application.h"
#include "ui/keyed_tree.h"
#include "ui/status_panels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlRecord>
#include <QTabWidget>
#include <QtTest>

#include <memory>

using depositsamples::line;
using depositsamples::receipt;
using depositsamples::record;
using refunddrive::clickReceipt;
using refunddrive::enter;
using testsupport::chooseOffice;
using testsupport::clickNode;
using testsupport::depositReceipt;
using testsupport::depositRecord;
using testsupport::queryInt;

namespace {
// The yes/no question Command10 asks before anything is recorded. Answering Yes on a penalty-free
// entry records at once and then shows kDone.
const QString kConfirm = QStringLiteral("您确定要做押金退款处理吗？\r\n1.无违约金退款：直接做退款处理！\r\n2.有违约金：先开具发票，再做退款处理！");
const QString kDone = QStringLiteral("押金退款处理完毕(无违约金)！");
// The day the tests run on, whatever the machine's date.
const QDate kToday(2026, 3, 9);
} // namespace

// The test class also derives from TestStage, which provides host, openScreenStage and closeStage.
class RefundScreenTest : public QObject, testsupport::TestStage {
    Q_OBJECT

    // Offices 10 (another department), 2 (residential), 3 (commercial), 4 (kind 2), 5 (ended).
    void seed() {
        using namespace testsupport;
        // Office 10 belongs to department D2 and the others to D1. Without the all-offices right,
        // only offices 2, 3 and 4 appear in Combo1: 5 has ended, and 6 (kind 3) is listed in
        // neither case.
        office({.code = "10", .name = "十处", .kind = 0, .dept = "D2"});
        office({.code = "2", .name = "二处", .kind = 0, .dept = "D1"});
        office({.code = "3", .name = "三处", .kind = 1, .dept = "D1"});
        office({.code = "4", .name = "四处", .kind = 2, .dept = "D1"});
        office({.code = "5", .name = "五处", .kind = 0, .dept = "D1", .endDate = QDate(2020, 1, 1)});
        office({.code = "6", .name = "六处", .kind = 3, .dept = "D1"});
        chargeItem({.code = "Y1", .name = "项Y1", .category = "押金"});
        chargeItem({.code = "W1", .name = "项W1", .category = "物业费"});
        // e1 holds post P2, the post the stage opens with, so 张开票 is the operator shown in the
        // status bar and the default collector.
        staff({.userCode = "e1", .name = "张开票", .deptCode = "D1", .posts = {{.code = "P2"}}});
        staff({.userCode = "e2", .name = "李四", .deptCode = "D1", .posts = {{.code = "P1"}}});
        // Post P3 is given to a worker number with no staff row; the collector list leaves it out,
        // so it holds 2 names.
        data::execute("INSERT INTO 岗位信息new (岗位代号, 职能部门代号, 工号) VALUES ('P3', 'D1', 'nobody')");
        for (const char *method : {"转账", "现金", "支票"})
            paymentMethod(method);
        // Household 7 lives in room 11 and household 8 in room 21, both under office 2, while room
        // 12 is empty. Node keys used below, such as L1S11Z7, L2S21Z8 and L1S12Z, combine these
        // building, room and household ids.
        building({.id = 1, .office = "2", .address1 = "一号楼", .address2 = {}, .suffix2 = {}});
        room({.id = 11, .building = 1, .roomNo = "101", .suffix = {}});
        room({.id = 12, .building = 1, .roomNo = "102", .suffix = {}});
        household({.id = 7, .room = 11, .name = "王五"});
        building({.id = 2, .office = "2", .address1 = "二号楼", .address2 = {}, .suffix2 = {}});
        room({.id = 21, .building = 2, .roomNo = "201", .suffix = {}});
        household({.id = 8, .room = 21, .name = "王六"});
        // The only commercial building, under office 3. Contract HT1 covers its room 31.
        building({.id = 3, .office = "3", .address1 = "商楼", .address2 = {}, .suffix2 = {}, .buildingNo = "1"});
        room({.id = 31, .building = 3, .roomNo = "301", .suffix = {}});
        contract({.id = 1, .contractNo = "HT1", .counterparty = "甲公司", .rooms = {31}, .noEndDate = true});
    }

    // The screen is shown so that visibility and focus checks work. The unique_ptr destroys it at
    // the end of the test, before cleanup closes the stage.
    std::unique_ptr<frm押金退款处理> open() {
        auto s = std::make_unique<frm押金退款处理>();
        s->show();
        return s;
    }

    // Household 7 with receipt B1/0001 (lines of 100 and 50) loaded on the panel.
    void loadHouseholdReceipt(frm押金退款处理& s, bool withRecords) {
        // Receipt 0001 of 150 in two lines. withRecords adds an open record of 100 and a record of
        // 50 already refunded 2022-02-02, so a refund has exactly one record to mark. Without
        // records, the refund back-fills them from the lines.
        testsupport::DepositReceiptSpec r = receipt("0001", {line("Y1", "100"), line("Y1", "50")});
        r.household = 7;
        depositReceipt(r);
        if (withRecords) {
            depositRecord(record("0001", "Y1", "100"));
            testsupport::DepositRecordSpec refunded = record("0001", "Y1", "50");
            refunded.refundDate = QDate(2022, 2, 2);
            depositRecord(refunded);
        }
        chooseOffice(s, "2");
        clickNode(s, "L1S11Z7");
        // Two rows: the header row and receipt 0001.
        QCOMPARE(s.MSFlexGrid3->Rows(), 2);
        clickReceipt(s, 1);
    }

private slots:
    // The stage opens first, because seed writes through the database connection the stage sets
    // up.
    void init() {
        openScreenStage(QStringLiteral("P2"), QDateTime(kToday, QTime(10, 30)));
        seed();
    }
    void cleanup() { closeStage(); }

    void startState() {
        auto s = open();
        // The three offices of the operator's department that are neither ended nor of kind 3;
        // none is chosen until the operator picks one.
        QCOMPARE(s->Combo1->count(), 3);
        QCOMPARE(s->Combo1->itemText(0), QStringLiteral("2 二处"));
        QCOMPARE(s->Combo1->currentIndex(), -1);
        QCOMPARE(s->Combo3->currentText(), QStringLiteral("张开票"));
        // The collector combo Combo6 follows the issuer combo Combo3 to the same index.
        QCOMPARE(s->Combo6->currentIndex(), s->Combo3->currentIndex());
        QCOMPARE(s->Combo3->count(), 2);  // the post without an employee is skipped
        QCOMPARE(s->Combo4->currentText(), QStringLiteral("现金"));
        // depositItemCodes holds the codes of the deposit-category items, here only Y1; W1 is left
        // out.
        QCOMPARE(s->depositItemCodes, QStringList({"Y1"}));
        QVERIFY(!s->Picture4->isEnabled());
        QVERIFY(!s->SSTab1->isEnabled());
        QVERIFY(s->Label14->isHidden());
        QVERIFY(s->Text1->isHidden());
        QCOMPARE(s->MSFlexGrid1->Cols(), 13);
        QCOMPARE(s->MSFlexGrid2->Cols(), 16);
        QCOMPARE(s->MSFlexGrid3->Cols(), 5);
        // The last column of each grid has width 0: it is kept as data but not shown.
        QCOMPARE(s->MSFlexGrid1->ColWidth(12), 0);
        QCOMPARE(s->MSFlexGrid2->ColWidth(15), 0);
        QCOMPARE(s->MSFlexGrid3->ColWidth(4), 0);
        QCOMPARE(s->MSFlexGrid3->TextMatrix(0, 1).trimmed(), QStringLiteral("入库单编号"));
        QCOMPARE(s->MSFlexGrid2->CellBackColor(0, 8), ui::vbColor(0x8080FF));
        QCOMPARE(s->StatusBar1->panelText(1), QStringLiteral("操作员"));
        QCOMPARE(s->StatusBar1->panelText(2), QStringLiteral("张开票"));
        QCOMPARE(s->StatusBar1->panelText(6), QStringLiteral("收费员"));
        // Text6 is an indexed control array, and each element carries an object name of the form
        // "Text6(13)".
        QCOMPARE(s->findChild<QLineEdit*>("Text6(13)"), s->Text6[13]);
        // The refund date picker starts on the stage clock's day, not the machine's.
        QCOMPARE(s->DTPicker3->Value(), kToday);
    }

    // In the main window the screen is a maximised child window: the locate box and receipts list sit at
    // the foot of the left panel, the payer tree ends above them, and the receipts list needs no sideways
    // scrolling, however many receipts it holds.
    void leftPanelInTheMainWindow() {
        // A main-window sized area; the screen opens as a child window of it through its static
        // open.
        QMdiArea area;
        area.resize(1280, 683);
        area.show();
        frm押金退款处理* s = frm押金退款处理::open(&area);
        QCoreApplication::processEvents();
        const QRect tree = s->TreeView1->geometry(), foot = s->Picture9->geometry();
        QVERIFY2(tree.bottom() < foot.top(),
                 qPrintable(QStringLiteral("tree ends at %1, foot starts at %2").arg(tree.bottom()).arg(foot.top())));
        // The foot must end inside the left panel Picture1, no more than 150 twips above the
        // panel's bottom.
        QVERIFY2(
            foot.bottom() < s->Picture1->height() && s->Picture1->height() - foot.bottom() <= ui::twips(150),
            qPrintable(QStringLiteral("foot ends at %1, panel %2 high").arg(foot.bottom()).arg(s->Picture1->height())));
        // Neither 1 row nor 40 rows may produce a sideways scroll range in the receipts list.
        for (int rows : {1, 40}) {
            s->MSFlexGrid3->setRows(rows);
            QCoreApplication::processEvents();
            QCOMPARE(s->MSFlexGrid3->horizontalScrollBar()->maximum(), 0);
        }
        QCOMPARE(s->MSFlexGrid3->TextMatrix(0, 2).trimmed(), QStringLiteral("票据编号"));
    }

    // The right adds office 10 of the other department; the expected order lists it after 2, 3 and
    // 4.
    void officesWithTheAllOfficesRight() {
        data::ProjectAuditRight() = true;
        auto s = open();
        QStringList codes;
        for (int i = 0; i < s->Combo1->count(); ++i)
            codes << s->Combo1->itemText(i).section(u' ', 0, 0);
        QCOMPARE(codes, QStringList({"2", "3", "4", "10"}));
    }

    // Dropping the office table makes the office list query fail. expectAny accepts whatever box
    // appears, and the text is then checked for the error-code and description layout under the
    // title 系统提示. The combo stays empty.
    void officeListFailureShowsTheErrorBox() {
        data::execute("DROP TABLE 设置管理处");
        host->expectAny();
        auto s = open();
        QVERIFY(host->messages().front().text.startsWith(QStringLiteral("错误码: ")));
        QVERIFY(host->messages().front().text.contains(QStringLiteral(" 错误描述: ")));
        QCOMPARE(host->messages().front().title, QStringLiteral("系统提示"));
        QCOMPARE(s->Combo1->count(), 0);
    }

    void modeSwitch_data() {
        QTest::addColumn<QString>("office");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("prompt");
        // Kinds 0 and 2 both count as residential and ask to choose a household; kind 1 is
        // commercial and asks to choose a contract.
        QTest::newRow("residential 0") << "2" << "住宅物业" << "选择业户";
        QTest::newRow("commercial 1") << "3" << "商用物业" << "选择合同";
        QTest::newRow("residential 2") << "4" << "住宅物业" << "选择业户";
    }
    void modeSwitch() {
        QFETCH(QString, office);
        QFETCH(QString, kind);
        QFETCH(QString, prompt);
        auto s = open();
        // The invoice payer box gets text first, to show that choosing an office clears it.
        s->Text5[0]->setText("x");
        chooseOffice(*s, office);
        QCOMPARE(s->Label14->text(), kind);
        QCOMPARE(s->Label1[3]->text(), prompt);
        QVERIFY(!s->Label14->isHidden());
        QVERIFY(s->Text5[0]->text().isEmpty());
        // The tree's Tag records the office index the tree was filled for, as text.
        QCOMPARE(s->TreeView1->Tag(), QString::number(s->Combo1->currentIndex()));
    }

    // Three receipts of household 7, with 0003 voided, so two are listed below the header. 0001 is
    // listed first although it was stored after 0002.
    void nodeClickListsTheHouseholdsReceipts() {
        testsupport::DepositReceiptSpec r = receipt("0002", {line("Y1", "10")});
        r.household = 7;
        depositReceipt(r);
        r.receiptNo = "0001";
        r.payer = "付款人0001";
        depositReceipt(r);
        r.receiptNo = "0003";
        r.payer = "付款人0003";
        r.voidDate = QDate(2023, 1, 1);
        depositReceipt(r);
        auto s = open();
        chooseOffice(*s, "2");
        clickNode(*s, "L1S11Z7");
        QCOMPARE(s->selectedHouseholdId, 7);
        QCOMPARE(s->MSFlexGrid3->Rows(), 3);
        // Column 0 numbers the listed rows from 1.
        QCOMPARE(s->MSFlexGrid3->TextMatrix(1, 0), QStringLiteral("1"));
        QCOMPARE(s->MSFlexGrid3->TextMatrix(1, 2), QStringLiteral("0001"));
        QCOMPARE(s->MSFlexGrid3->TextMatrix(2, 3), QStringLiteral("2023-05-06"));
        // The chosen payer node gets the highlight colour, while other nodes keep the window
        // background.
        QCOMPARE(s->TreeView1->node("L1S11Z7")->BackColor(), ui::vbColor(0xC0C000));
        QCOMPARE(s->TreeView1->node("L1")->BackColor(), ui::vbColor(ui::vbWindowBackground));
        // A room without a household and a building choose nobody and list nothing.
        clickNode(*s, "L1S12Z");
        QCOMPARE(s->selectedHouseholdId, 0);
        QCOMPARE(s->MSFlexGrid3->Rows(), 1);
        QVERIFY(!s->Picture4->isEnabled());
    }

    // Row 0 is the header row: a click that leaves the current row there (a header cell, the empty
    // space under the rows) loads no receipt and opens no editor.
    void headerRowClicksDoNothing() {
        // Row 0 is used for both clicks, once in the lines grid and once in the receipts list,
        // after a receipt has been loaded.
        auto s = open();
        loadHouseholdReceipt(*s, true);
        s->MSFlexGrid1->setRow(0);
        s->MSFlexGrid1->setCol(6);
        s->MSFlexGrid1_Click();
        QVERIFY(s->Text1->isHidden());
        clickNode(*s, "L1S11Z7");
        QCOMPARE(s->MSFlexGrid3->Rows(), 2);
        s->MSFlexGrid3->setRow(0);
        s->MSFlexGrid3_Click();
        QVERIFY(!s->Picture4->isEnabled());
        QCOMPARE(s->MSFlexGrid1->Rows(), 1);
        QVERIFY(s->Text6[0]->text().isEmpty());
    }

    // A terminated contract shows under year node @2021L3, filled on the first click of that node.
    // The second click must not add it again. The contract's key "HHT 0L3" keeps the blank inside
    // the number.
    void contractsAndYearNodes() {
        testsupport::contract({.id = 2,
                               .contractNo = "HT 0", // a blank inside the number
                               .counterparty = "乙公司",
                               .state = testsupport::ContractState::Terminated,
                               .rooms = {31},
                               .noEndDate = true,
                               .terminationDate = QDate(2021, 3, 1)});
        testsupport::DepositReceiptSpec r = receipt("0009", {line("Y1", "10")});
        r.contractNo = "HT 0";
        // Office 9 differs from the chosen office 3, but contract receipts are found by contract
        // alone, so the receipt is still listed.
        r.office = "9";
        depositReceipt(r);
        auto s = open();
        chooseOffice(*s, "3");
        clickNode(*s, "@2021L3");
        QVERIFY(s->selectedContractNo.isEmpty());
        QCOMPARE(s->TreeView1->node("@2021L3")->Children(), 1);
        clickNode(*s, "@2021L3");
        QCOMPARE(s->TreeView1->node("@2021L3")->Children(), 1);
        clickNode(*s, "HHT 0L3");
        QCOMPARE(s->selectedContractNo, QStringLiteral("HT 0"));
        QCOMPARE(s->MSFlexGrid3->Rows(), 2);
    }

    // Without any deposit item, choosing a payer shows the message and selects nobody.
    void noDepositItems() {
        data::execute("DELETE FROM SETUPSFXM");
        auto s = open();
        chooseOffice(*s, "2");
        host->expect("没有定义押金收费项目！");
        clickNode(*s, "L1S11Z7");
        QCOMPARE(host->last().title, QStringLiteral("系统提示"));
        QCOMPARE(s->selectedHouseholdId, 0);
    }

    // The locate box trims its text: "  赵 " matches no household. " 王" first finds household 7,
    // the button turns to 下一个, and the next press finds household 8.
    void locateWalksHitsThenEnds() {
        auto s = open();
        chooseOffice(*s, "2");
        s->Text2->setText("  赵 ");
        host->expect("未能定位到您所查询的信息！");
        s->Command4_Click();
        s->Text2->setText(" 王");
        s->Command4_Click();
        QCOMPARE(s->TreeView1->SelectedItem()->Key(), QStringLiteral("L1S11Z7"));
        QCOMPARE(s->Command4->text(), QStringLiteral("下一个"));
        QCOMPARE(s->selectedHouseholdId, 7);
        s->Command4_Click();
        QCOMPARE(s->TreeView1->SelectedItem()->Key(), QStringLiteral("L2S21Z8"));
        // last is the position of household 8's node, checked once the walk has ended.
        const int last = s->locateIndex();
        host->expect("定位结束！");
        // Past the last hit: 定位结束 is shown, the index returns to 0, the button reads 查询 again, and
        // the last node loses both selection and highlight. The next press starts over at
        // household 7.
        s->Command4_Click();
        QCOMPARE(s->locateIndex(), 0);
        QCOMPARE(s->Command4->text(), QStringLiteral("查询"));
        QVERIFY(!s->TreeView1->nodeAt(last)->Selected());
        QCOMPARE(s->TreeView1->nodeAt(last)->BackColor(), ui::vbColor(0xFFFFFF));
        s->Command4_Click();
        QCOMPARE(s->TreeView1->SelectedItem()->Key(), QStringLiteral("L1S11Z7"));
        s->Text2->setText("   ");
        host->expect("请输入定位条件！");
        s->Command4_Click();
    }

    // Changing office restarts the locate walk. Office 3 has no household named 王, so the fresh
    // search finds nothing.
    void locateStartsAfreshInAnotherOffice() {
        data::ProjectAuditRight() = true;
        auto s = open();
        chooseOffice(*s, "2");
        s->Text2->setText("王");
        s->Command4_Click();
        s->Command4_Click();
        chooseOffice(*s, "3");
        QCOMPARE(s->locateIndex(), 0);
        QCOMPARE(s->Command4->text(), QStringLiteral("查询"));
        host->expect("未能定位到您所查询的信息！");
        s->Command4_Click();
    }

    // Text6[10] is the deposit total, Text6[13] the total still to settle, and Text6[11] the
    // refund total, empty until something is entered. The lines grid shows the deposit in column
    // 5, the remainder in column 8 and the item code in column 11.
    void receiptLoadsHeaderLinesAndTotals() {
        auto s = open();
        loadHouseholdReceipt(*s, true);
        QVERIFY(s->Picture4->isEnabled());
        QCOMPARE(s->Text6[0]->text(), QStringLiteral("B1"));
        QCOMPARE(s->Text6[2]->text(), QStringLiteral("张开票"));
        QCOMPARE(s->Text6[4]->text(), QStringLiteral("2023-05-06"));
        QCOMPARE(s->Text6[8]->text(), QStringLiteral("账号1"));
        QCOMPARE(s->MSFlexGrid1->Rows(), 3);
        QCOMPARE(s->MSFlexGrid1->TextMatrix(1, 5), QStringLiteral("100.00"));
        QCOMPARE(s->MSFlexGrid1->TextMatrix(2, 8), QStringLiteral("50.00"));
        QCOMPARE(s->MSFlexGrid1->TextMatrix(1, 11), QStringLiteral("Y1"));
        QCOMPARE(s->MSFlexGrid1->CellForeColor(1, 6), ui::vbColor(0x0000FF));
        QCOMPARE(s->Text6[10]->text(), QStringLiteral("150.00"));
        QCOMPARE(s->Text6[13]->text(), QStringLiteral("150.00"));
        QVERIFY(s->Text6[11]->text().isEmpty());
    }

    // A receipt whose lines each fit an amount but whose deposits add up past what one holds is refused
    // with a message, before the panel is touched: it keeps the receipt shown before, or stays empty.
    void receiptWhoseSumDoesNotFitIsRefused_data() {
        QTest::addColumn<bool>("loadedBefore");
        QTest::newRow("another receipt on the panel") << true;
        QTest::newRow("nothing on the panel") << false;
    }
    // Each line of receipt 0002 is raised to 500000000000000, so the two add up to
    // 1000000000000000. That is past 922337203685477.58, the edge that entryMessages probes.
    void receiptWhoseSumDoesNotFitIsRefused() {
        QFETCH(bool, loadedBefore);
        testsupport::DepositReceiptSpec shown = receipt("0001", {line("Y1", "100"), line("Y1", "50")});
        shown.household = 7;
        depositReceipt(shown);
        testsupport::DepositReceiptSpec huge = receipt("0002", {line("Y1", "1"), line("Y1", "2")});
        huge.household = 7;
        depositReceipt(huge);
        data::execute("UPDATE 票据开票数据 SET 金额 = 500000000000000 WHERE 票据编号 = '0002'");
        auto s = open();
        chooseOffice(*s, "2");
        clickNode(*s, "L1S11Z7");
        QCOMPARE(s->MSFlexGrid3->Rows(), 3);
        // The test does not rely on the list order: it finds the row of 0002 by its number, and
        // the other row is 3 minus it.
        const int hugeRow = s->MSFlexGrid3->TextMatrix(1, 2) == QStringLiteral("0002") ? 1 : 2;
        if (loadedBefore)
            clickReceipt(*s, 3 - hugeRow);
        host->expect("押金票据 B1 0002 的押金合计超出允许的范围，不能在此退款！");
        clickReceipt(*s, hugeRow);
        QCOMPARE(s->Picture4->isEnabled(), loadedBefore);
        QCOMPARE(s->Command10->isEnabled(), loadedBefore);
        QCOMPARE(s->Text6[1]->text(), loadedBefore ? QStringLiteral("0001") : QString());
        QCOMPARE(s->MSFlexGrid1->Rows(), loadedBefore ? 3 : 1);
        QCOMPARE(s->Text6[10]->text(), loadedBefore ? QStringLiteral("150.00") : QString());
    }

    // A penalty of more digits than the database keeps exactly is refused where it is typed, and again by
    // 确定退款 when it was left in its cell: the penalty receipt would record another amount. Nothing is
    // refunded.
    void penaltyNotKeptExactlyIsRefused() {
        // A single line of 100000000000000. A refund of 9928007452590.07 leaves a remainder of
        // 90071992547409.93.
        testsupport::DepositReceiptSpec r = receipt("0001", {line("Y1", "100000000000000")});
        r.household = 7;
        depositReceipt(r);
        auto s = open();
        chooseOffice(*s, "2");
        clickNode(*s, "L1S11Z7");
        clickReceipt(*s, 1);
        enter(*s, 1, 6, "9928007452590.07");
        QCOMPARE(s->MSFlexGrid1->TextMatrix(1, 8), QStringLiteral("90071992547409.93"));
        host->expect("输入的金额超出允许的范围！");
        // In cents that penalty is 9007199254740993, one more than 2^53, so a double cannot hold
        // it exactly. The entry is refused, but it stays in its cell.
        enter(*s, 1, 7, "90071992547409.93");
        QCOMPARE(s->MSFlexGrid1->TextMatrix(1, 7), QStringLiteral("90071992547409.93"));
        QCOMPARE(s->MSFlexGrid1->TextMatrix(1, 8), QStringLiteral("90071992547409.93"));
        host->expect("金额合计超出允许的范围，请检查输入的押金退款金额和违约金！");
        // The refused penalty left in its cell makes Command10 refuse as well: the invoice panel
        // stays disabled and the receipt stays unrefunded.
        s->Command10_Click();
        QVERIFY(!s->SSTab1->isEnabled());
        QCOMPARE(s->MSFlexGrid2->Rows(), 1);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 退款日期 IS NULL"), 1);
    }

    // Small numbers are stored as doubles and read back in their plain form: Qt's text of 0.0005 is
    // "5e-04", which reads as 5.
    void smallNumbersLoadAsStored_data() {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("shownQuantity");
        QTest::addColumn<QString>("shownPrice");
        QTest::newRow("ten-thousandths") << "0.0005" << "0.0006" << "0.0005" << "0.00";
        QTest::newRow("cents") << "2.5" << "0.05" << "2.5" << "0.05";
        QTest::newRow("whole") << "3" << "12" << "3" << "12.00";
    }
    // The quantity is shown as stored, while the price is shown with two decimals, so 0.0006
    // appears as 0.00.
    void smallNumbersLoadAsStored() {
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, shownQuantity);
        QFETCH(QString, shownPrice);
        auto s = open();
        loadHouseholdReceipt(*s, true);
        // The line is rewritten after loading and clicked again, so the grid shows the values read
        // back from the database.
        data::execute("UPDATE 票据开票数据 SET 数量 = ?, 单价 = ? WHERE 票据编号 = '0001'",
                      {data::amountValue(core::Money::parse(quantity)), data::amountValue(core::Money::parse(price))});
        clickReceipt(*s, 1);
        QCOMPARE(s->MSFlexGrid1->TextMatrix(1, 3), shownQuantity);
        QCOMPARE(s->MSFlexGrid1->TextMatrix(1, 4), shownPrice);
    }

    // 60 in row 1's refund cell leaves 40.00 and moves the editor to the penalty cell. 40 there
    // moves it to row 2's refund cell. The empty entry moves on to row 2's penalty cell without
    // entering anything. 50 there closes the editor, giving refund total 60, penalty total 40 + 50
    // = 90, and remainder 150 − 60 − 90 = 0.
    void entryWalk() {
        auto s = open();
        loadHouseholdReceipt(*s, true);
        enter(*s, 1, 6, "60");
        QCOMPARE(s->MSFlexGrid1->Col(), 7);
        QCOMPARE(s->MSFlexGrid1->TextMatrix(1, 6), QStringLiteral("60.00"));
        QCOMPARE(s->MSFlexGrid1->TextMatrix(1, 8), QStringLiteral("40.00"));
        QVERIFY(s->Text1->isVisible());
        s->Text1->setText("40");
        s->Text1_Enter();
        QCOMPARE(s->MSFlexGrid1->Row(), 2);
        QCOMPARE(s->MSFlexGrid1->Col(), 6);
        s->Text1->setText("");
        s->Text1_Enter();  // empty counts as nothing entered
        s->Text1->setText("50");
        s->Text1_Enter();
        QVERIFY(s->Text1->isHidden());
        QCOMPARE(s->Text6[11]->text(), QStringLiteral("60.00"));
        QCOMPARE(s->Text6[12]->text(), QStringLiteral("90.00"));
        QCOMPARE(s->Text6[13]->text(), QStringLiteral("0.00"));
    }

    void entryMessages_data() {
        QTest::addColumn<QString>("refund");
        QTest::addColumn<QString>("penalty");  // entered after the refund; empty: not entered
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("cell");       // text of the last edited cell afterwards
        QTest::addColumn<QString>("remainder");
        // Zero is refused yet shown as 0.00, and the remainder stays 100.00.
        QTest::newRow("zero") << "0" << "" << "请输入西文数字！" << "0.00" << "100.00";
        // Text that is not one plain number is refused, not taken as its leading number; the cell keeps
        // what it showed.
        QTest::newRow("letters") << "abc" << "" << "请输入西文数字！" << "" << "100.00";
        QTest::newRow("thousands separator") << "10,000" << "" << "请输入西文数字！" << "" << "100.00";
        QTest::newRow("letters after digits") << "12abc" << "" << "请输入西文数字！" << "" << "100.00";
        // Rounded once, straight to cents: not 99.995 first and then 100.00.
        QTest::newRow("refund rounded once") << "99.99499" << "" << "" << "99.99" << "0.01";
        QTest::newRow("penalty rounded once") << "50" << "49.99499" << "" << "49.99" << "0.01";
        // 922337203685478 is just past the largest amount a Money holds, 922337203685477.58.
        QTest::newRow("past the money range") << "922337203685478" << "" << "输入的金额超出允许的范围！" << "" << "100.00";
        // Refund and penalty together are past what a Money holds: refused, not wrapped around.
        QTest::newRow("penalty whose sum overflows") << "50" << "922337203685477.58" << "押金收入不能大于押金！"
                                                     << "922337203685477.58" << "50.00";
        QTest::newRow("refund over deposit") << "100.01" << "" << "退款金额不能大押金！" << "100.01" << "100.00";
        QTest::newRow("penalty over rest") << "60" << "50" << "押金收入不能大于押金！" << "50.00" << "40.00";
        QTest::newRow("negative refund") << "-5" << "" << "退押金和违约金不能为负数！" << "" << "100.00";
        QTest::newRow("negative penalty") << "60" << "-5" << "退押金和违约金不能为负数！" << "" << "40.00";
        QTest::newRow("exact deposit") << "100" << "" << "" << "100.00" << "0.00";
    }
    void entryMessages() {
        QFETCH(QString, refund);
        QFETCH(QString, penalty);
        QFETCH(QString, message);
        QFETCH(QString, cell);
        QFETCH(QString, remainder);
        auto s = open();
        loadHouseholdReceipt(*s, true);
        if (!message.isEmpty())
            host->expect(message);
        enter(*s, 1, 6, refund);
        if (!penalty.isEmpty())
            enter(*s, 1, 7, penalty);
        // Without a penalty the refund cell is checked; otherwise the penalty cell, the last one
        // edited.
        QCOMPARE(s->MSFlexGrid1->TextMatrix(1, penalty.isEmpty() ? 6 : 7), cell);
        QCOMPARE(s->MSFlexGrid1->TextMatrix(1, 8), remainder);
        if (!message.isEmpty()) {
            QCOMPARE(host->last().title, QStringLiteral("系统提示"));
            QCOMPARE(host->last().icon, ui::Icon::Information);
        }
    }

    // A refused entry keeps its editor while the message box has the activation; only a real move
    // out of the cell closes it and takes the entry into the totals.
    void editorFocusLoss_data() {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("closes");
        QTest::newRow("message box") << int(Qt::ActiveWindowFocusReason) << false;
        QTest::newRow("popup") << int(Qt::PopupFocusReason) << false;
        QTest::newRow("mouse") << int(Qt::MouseFocusReason) << true;
        QTest::newRow("tab") << int(Qt::TabFocusReason) << true;
    }
    // 100.01 is refused, and the editor is then sent a focus-out with the reason under test. When
    // the editor closes, the refused entry counts in the refund total, but the remainder still
    // reads 100.00.
    void editorFocusLoss() {
        QFETCH(int, reason);
        QFETCH(bool, closes);
        auto s = open();
        loadHouseholdReceipt(*s, true);
        host->expect("退款金额不能大押金！");
        enter(*s, 1, 6, "100.01");
        QFocusEvent out(QEvent::FocusOut, Qt::FocusReason(reason));
        QCoreApplication::sendEvent(s->Text1, &out);
        QCOMPARE(s->Text1->isHidden(), closes);
        QCOMPARE(s->Text6[11]->text(), closes ? QStringLiteral("100.01") : QString());
        QCOMPARE(s->MSFlexGrid1->TextMatrix(1, 8), QStringLiteral("100.00"));
    }

    // The refund date is taken from DTPicker3, here 2024-03-04. Only the open record gets it; the
    // record refunded in 2022 keeps its date.
    void noPenaltyRefundWithExistingRecords() {
        auto s = open();
        loadHouseholdReceipt(*s, true);
        s->DTPicker3->setValue(QDate(2024, 3, 4));
        enter(*s, 1, 6, "100");
        enter(*s, 2, 6, "50");
        host->expect(kConfirm, ui::Answer::Yes).expect(kDone);
        s->Command10_Click();
        // The confirmation is a yes/no question box, checked as the first message the host saw.
        QCOMPARE(host->messages()[0].buttons, ui::Buttons::YesNo);
        QCOMPARE(host->messages()[0].icon, ui::Icon::Question);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ"), 2);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ WHERE ZJ_TKRQ = '2024-03-04'"), 1);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ WHERE ZJ_TKRQ = '2022-02-02'"), 1);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 退款日期 = '2024-03-04' AND 退款原因 = '押金退款'"), 1);
        QCOMPARE(s->MSFlexGrid3->Rows(), 1);  // the refunded receipt left the list
        QCOMPARE(s->MSFlexGrid1->Rows(), 1);
        QVERIFY(!s->SSTab1->isEnabled());
        QVERIFY(!s->Picture4->isEnabled());
    }

    // The refund and penalty entered are the amounts recorded: the cell's two decimals, not a value
    // rounded again.
    void roundedEntryIsWhatIsRecorded() {
        // 99.99499 shows as 99.99 and 0.00501 as 0.01. The prepared penalty invoice line and its
        // total carry that 0.01 unchanged.
        auto s = open();
        loadHouseholdReceipt(*s, true);
        enter(*s, 1, 6, "99.99499");
        enter(*s, 1, 7, "0.00501");
        enter(*s, 2, 6, "50");
        QCOMPARE(s->MSFlexGrid1->TextMatrix(1, 7), QStringLiteral("0.01"));
        QCOMPARE(s->Text6[11]->text(), QStringLiteral("149.99"));
        QCOMPARE(s->Text6[12]->text(), QStringLiteral("0.01"));
        host->expect(kConfirm, ui::Answer::Yes);
        s->Command10_Click();
        QCOMPARE(s->MSFlexGrid2->TextMatrix(1, 5), QStringLiteral("0.01"));
        QCOMPARE(s->Text5[5]->text(), QStringLiteral("0.01"));
    }

    // Refused entries left in their cells can add up past what a Money holds: 确定退款 says so and
    // records nothing.
    void totalsPastTheMoneyRangeAreRefused() {
        // Both penalties of 922337203685477.58 are refused with a message and left in their cells.
        // Their sum passes the Money range, and Command10 refuses, stays enabled and records
        // nothing.
        auto s = open();
        loadHouseholdReceipt(*s, true);
        host->expect("押金收入不能大于押金！").expect("押金收入不能大于押金！");
        enter(*s, 1, 6, "50");
        enter(*s, 1, 7, "922337203685477.58");
        enter(*s, 2, 7, "922337203685477.58");
        host->expect("金额合计超出允许的范围，请检查输入的押金退款金额和违约金！");
        s->Command10_Click();
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 退款日期 IS NULL"), 1);
        QVERIFY(s->Command10->isEnabled());
        QVERIFY(!s->SSTab1->isEnabled());
    }

    // Choosing the office again clears the tree's payer but leaves the receipt on the panel: recording it
    // writes the payer and office it was loaded under.
    void officeChosenAgainKeepsTheReceiptsPayer_data() {
        QTest::addColumn<QString>("office");
        QTest::newRow("same office") << "2";
        QTest::newRow("another office") << "3";
    }
    // Choosing an office again clears selectedHouseholdId, but the receipt stays on the panel.
    // Both back-filled records still carry household 7, office 2 and no contract.
    void officeChosenAgainKeepsTheReceiptsPayer() {
        QFETCH(QString, office);
        auto s = open();
        loadHouseholdReceipt(*s, false);
        chooseOffice(*s, office);
        QCOMPARE(s->selectedHouseholdId, 0);
        QCOMPARE(s->Text6[1]->text(), QStringLiteral("0001"));
        enter(*s, 1, 6, "100");
        enter(*s, 2, 6, "50");
        host->expect(kConfirm, ui::Answer::Yes).expect(kDone);
        s->Command10_Click();
        QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ"), 2);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ WHERE ZH_ID = 7 AND GYD = '2' AND 合同编号 IS NULL"), 2);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 退款日期 IS NOT NULL"), 1);
    }

    // The rows are ordered by amount, so row 0 is the line of 100. updatedate and ZJ_TKRQ are both
    // kToday, the date picker's default from the stage clock.
    void noPenaltyRefundBackFillsRecords() {
        auto s = open();
        loadHouseholdReceipt(*s, false);
        enter(*s, 1, 6, "100");
        enter(*s, 2, 6, "50");
        host->expect(kConfirm, ui::Answer::Yes).expect(kDone);
        s->Command10_Click();
        const auto rows = data::select("SELECT * FROM WYZJ ORDER BY ZJ_JE DESC");
        QCOMPARE(int(rows.size()), 2);
        const QSqlRecord& r = rows[0];
        QCOMPARE(r.value("票据入库单编号").toString(), QStringLiteral("B1"));
        QCOMPARE(r.value("发票号码").toString(), QStringLiteral("0001"));
        QCOMPARE(r.value("ZH_ID").toInt(), 7);
        QVERIFY(r.value("合同编号").isNull());
        QCOMPARE(r.value("ZJ_CNY").toString(), QStringLiteral("202305"));
        QCOMPARE(r.value("ZJ_SKRQ").toString(), QStringLiteral("2023-05-06"));
        QCOMPARE(r.value("updatedate").toString(), kToday.toString("yyyy-MM-dd"));
        QCOMPARE(r.value("ZJ_JE").toInt(), 100);
        QCOMPARE(r.value("收入").toInt(), 100);
        QCOMPARE(r.value("单价").toInt(), 100);
        QCOMPARE(r.value("实耗数").toInt(), 1);
        QCOMPARE(r.value("ZJ_LX").toString(), QStringLiteral("Y1"));
        QCOMPARE(r.value("收款方式").toString(), QStringLiteral("现金"));
        QCOMPARE(r.value("收款人").toString(), QStringLiteral("张开票"));
        QCOMPARE(r.value("GYD").toString(), QStringLiteral("2"));
        QCOMPARE(r.value("备注").toString(), QStringLiteral("押金收款"));
        QVERIFY(r.value("FWXZ_DH").isNull());
        QCOMPARE(r.value("ZJ_TKRQ").toString(), kToday.toString("yyyy-MM-dd"));
        QCOMPARE(r.value("退款说明").toString(), QStringLiteral("押金退款"));
    }

    // A deposit receipt without issuer or payment method: the records the refund writes for it keep empty
    // texts, not nulls, where they store a text.
    void backFillStoresEmptyTextsAsEmpty() {
        // The issuer and payment method are stored as empty texts. nullColumns with the condition
        // "1 = 1" checks every WYZJ row and must name no text column holding a null.
        testsupport::DepositReceiptSpec r = receipt("0001", {line("Y1", "100"), line("Y1", "50")});
        r.household = 7;
        r.issuer = r.paymentMethod = QString();
        depositReceipt(r);
        auto s = open();
        chooseOffice(*s, "2");
        clickNode(*s, "L1S11Z7");
        QCOMPARE(s->MSFlexGrid3->Rows(), 2);
        clickReceipt(*s, 1);
        enter(*s, 1, 6, "100");
        enter(*s, 2, 6, "50");
        host->expect(kConfirm, ui::Answer::Yes).expect(kDone);
        s->Command10_Click();
        QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ"), 2);
        QCOMPARE(testsupport::nullColumns("WYZJ",
                                          {"票据入库单编号", "发票号码", "ZJ_CNY", "ZJ_LX", "收款方式", "GYD", "收款人",
                                           "备注", "退款说明"},
                                          "1 = 1"),
                 QStringList());
    }

    // The receipt update fails after the back-fill inserts have been issued. The message names the
    // receipt and appends the error text, and nothing remains written.
    void failureMidwayLeavesTablesUnchanged() {
        auto s = open();
        loadHouseholdReceipt(*s, false);
        enter(*s, 1, 6, "100");
        enter(*s, 2, 6, "50");
        data::setStatementHook([](const QString& sql, const QVariantList&) {
            if (sql.startsWith("UPDATE 票据"))
                throw data::DbError("injected");
        });
        host->expect(kConfirm, ui::Answer::Yes).expect("押金退款处理失败，票据 B1 0001 未做任何改动！\r\ninjected");
        s->Command10_Click();
        data::setStatementHook({});
        QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ"), 0);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 退款日期 IS NULL"), 1);
        QVERIFY(s->Command10->isEnabled());
        QVERIFY(!s->SSTab1->isEnabled());
        // The entries stay, so the operator can try again.
        QCOMPARE(s->MSFlexGrid1->Rows(), 3);  // the entries stay for another try
    }

    // The connection drops at the refund's COMMIT, or the COMMIT gets no answer in time: the operator is told
    // which, and what a new connection found.
    void commitWithoutAnswer_data() {
        QTest::addColumn<bool>("committed");
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<bool>("othersMeanwhile");  // another operator refunds the receipt on another day
        QTest::addColumn<QString>("message");
        // Shared start of the message for the lost-connection rows; each row adds what the check
        // on the new connection found.
        const QString refund = "押金退款（票据 B1 0001）提交时与数据库服务器的连接中断；重新连接后核对，";
        QTest::newRow("committed before the drop") << true << false << false << refund + "退款已保存。";
        QTest::newRow("dropped before the commit") << false << false << false << refund + "退款没有保存，可重新退款。";
        QTest::newRow("no answer in time, not committed")
            << false << true << false
            << QStringLiteral("押金退款（票据 B1 0001）提交时没有收到数据库服务器的应答；重新连接后核对，"
                              "退款没有保存，可重新退款。");
        // The receipt is refunded, but not by this refund: not told as saved.
        QTest::newRow("not committed, another's refund before the read-back")
            << false << false << true << refund + "退款没有保存，可重新退款。";
    }

    void commitWithoutAnswer() {
        QFETCH(bool, committed);
        QFETCH(bool, timedOut);
        QFETCH(bool, othersMeanwhile);
        QFETCH(QString, message);
        auto s = open();
        loadHouseholdReceipt(*s, true);
        enter(*s, 1, 6, "100");
        enter(*s, 2, 6, "50");
        // Runs, when set, while the answer is lost, standing in for another operator who refunds
        // the receipt on 2024-01-01.
        std::function<void()> meanwhile;
        if (othersMeanwhile)
            meanwhile = [] {
                data::execute("UPDATE 票据 SET 退款日期 = '2024-01-01', 退款原因 = '押金退款' WHERE 票据编号 = '0001'");
                data::execute("UPDATE WYZJ SET ZJ_TKRQ = '2024-01-01', 退款说明 = '押金退款' WHERE 发票号码 = '0001'");
            };
        // The refund's own commit, not that of the refund's claim before it.
        testsupport::loseAnswerAtCommit(committed ? testsupport::LostCommit::Committed
                                                  : testsupport::LostCommit::NotCommitted,
                                        meanwhile, timedOut, QStringLiteral("UPDATE 票据 SET 退款日期"));
        host->expect(kConfirm, ui::Answer::Yes).expect(message);
        // When the commit did go through, the usual completion message follows the lost-connection
        // message.
        if (committed)
            host->expect(kDone);
        s->Command10_Click();
        data::setStatementHook({});
        QVERIFY2(host->clean(), qPrintable(host->report()));
        // The receipt counts as refunded when this refund committed, or when the other operator's
        // update ran.
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 退款日期 IS NOT NULL"), committed || othersMeanwhile ? 1 : 0);
        // The list checks below assume only this refund touched the receipt, so they are skipped
        // when the other operator refunded it.
        if (othersMeanwhile)
            return;
        // A refund found saved leaves the list; one not saved may be tried again.
        QCOMPARE(s->MSFlexGrid3->Rows(), committed ? 1 : 2);
        QCOMPARE(s->Command10->isEnabled(), !committed);
    }

    void receiptRefundedMeanwhileIsRefused() {
        auto s = open();
        loadHouseholdReceipt(*s, true);
        enter(*s, 1, 6, "100");
        enter(*s, 2, 6, "50");
        // Another operator refunds the same receipt after it was loaded here.
        data::execute("UPDATE 票据 SET 退款日期 = '2024-01-01', 退款原因 = '押金退款'");
        host->expect(kConfirm, ui::Answer::Yes)
            .expect("押金票据 B1 0001 已由其他操作员退款，本次退款没有保存任何内容！");
        s->Command10_Click();
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 退款日期 = '2024-01-01'"), 1);
        // Apart from the record refunded in 2022, no WYZJ row carries a refund date: nothing of
        // this refund was kept.
        QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ WHERE ZJ_TKRQ IS NOT NULL AND ZJ_TKRQ <> '2022-02-02'"), 0);
        // The list is read again: the receipt is no longer open.
        QCOMPARE(s->MSFlexGrid3->Rows(), 1);
        QCOMPARE(s->MSFlexGrid1->Rows(), 1);
        QVERIFY(!s->Picture4->isEnabled());
        QVERIFY(!s->SSTab1->isEnabled());
    }

    // The refund is committed; listing the receipts again then fails. The recording stands, the failure
    // is shown in the error box, and the panels no longer offer the recorded receipt.
    void listRefreshFailingAfterTheRecording() {
        // The hook throws only on the receipts-list query, which runs after the refund has been
        // committed. So kDone is shown first, then the error box with code 0.
        auto s = open();
        loadHouseholdReceipt(*s, true);
        enter(*s, 1, 6, "100");
        enter(*s, 2, 6, "50");
        data::setStatementHook([](const QString& sql, const QVariantList&) {
            if (sql.startsWith("SELECT ID, 入库单编号, 票据编号, 开票日期 FROM 票据"))
                throw data::DbError("连接已断开");
        });
        host->expect(kConfirm, ui::Answer::Yes).expect(kDone).expect("错误码: 0 错误描述: 连接已断开");
        s->Command10_Click();
        data::setStatementHook({});
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 退款日期 IS NOT NULL"), 1);
        QCOMPARE(s->MSFlexGrid3->Rows(), 1);
        QCOMPARE(s->MSFlexGrid1->Rows(), 1);
        // The panels are emptied, so the receipt just recorded cannot be refunded again from them.
        QVERIFY(s->Text6[0]->text().isEmpty());
        QVERIFY(!s->Picture4->isEnabled());
        QVERIFY(!s->SSTab1->isEnabled());
        // Choosing the payer again lists the receipts as before.
        clickNode(*s, "L1S11Z7");
        QCOMPARE(s->MSFlexGrid3->Rows(), 1);
    }

    // The Enter walk through the cells ends on 确定退款, and Enter there presses it.
    void enterWalkEndsOnTheRefundCommand() {
        // Leaving row 2's penalty empty with Enter ends the walk on Command10, with nothing left
        // to settle. Return on the button then asks the question, answered No. host->clean()
        // confirms every expected message was shown.
        auto s = open();
        loadHouseholdReceipt(*s, true);
        enter(*s, 1, 6, "100");
        enter(*s, 2, 6, "50");
        enter(*s, 2, 7, "");
        QCOMPARE(s->Text6[13]->text(), QStringLiteral("0.00"));
        host->expect(kConfirm, ui::Answer::No);
        QTest::keyClick(s->Command10, Qt::Key_Return);
        QVERIFY2(host->clean(), qPrintable(host->report()));
    }

    void confirmationRefusals_data() {
        // Each entry reads "row,col,text" and is split on its commas.
        QTest::addColumn<QStringList>("entries");  // row,col,text
        QTest::addColumn<QString>("message");
        // Only row 1 is settled, so 50 of row 2 is left over.
        QTest::newRow("remainder left") << QStringList{"1,6,100"}
                                        << "押金必须一次性清退，不能有余额！\r\n请输入押金退款金额或违约金!";
        // The penalty of 50 is refused in row 1 but left in its cell. The totals become 60 + 50 +
        // 50 = 160, past the 150 deposit.
        QTest::newRow("refused penalty stays") << QStringList{"1,6,60", "1,7,50", "2,6,50"}
                                               << "退款金额合计不能大于押金金额合计！\r\n请检查输入的押金退款金额！";
        QTest::newRow("lines cross-balance") << QStringList{"1,6,100", "2,6,50"}
                                             << "第1行押金退款数据有误：退押金和违约金须为不小于0的西文数字，且两者之和须等于押金！";
    }
    void confirmationRefusals() {
        QFETCH(QStringList, entries);
        QFETCH(QString, message);
        auto s = open();
        loadHouseholdReceipt(*s, true);
        // Entry messages are accepted whatever they say, then reset, so only the refusal from
        // Command10 is checked.
        host->expectAny().expectAny().expectAny();
        for (const QString& e : entries)
            enter(*s, e.section(',', 0, 0).toInt(), e.section(',', 1, 1).toInt(), e.section(',', 2));
        host->reset();
        if (message.startsWith(QStringLiteral("第1行"))) {
            // Line 1 over by 10 and line 2 short by 10 balance in the totals; the over-entry is put in
            // directly, as a refused entry left in its cell would be, with stale remainders beside it.
            s->MSFlexGrid1->setTextMatrix(1, 6, "110.00");
            s->MSFlexGrid1->setTextMatrix(2, 6, "40.00");
        }
        host->expect(message);
        s->Command10_Click();
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 退款日期 IS NULL"), 1);
        QVERIFY(s->Command10->isEnabled());
    }

    // Answering No leaves the receipt open, and the invoice panel stays disabled.
    void answeringNoRecordsNothing() {
        auto s = open();
        loadHouseholdReceipt(*s, true);
        enter(*s, 1, 6, "100");
        enter(*s, 2, 6, "50");
        host->expect(kConfirm, ui::Answer::No);
        s->Command10_Click();
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 退款日期 IS NULL"), 1);
        QVERIFY(!s->SSTab1->isEnabled());
    }

    // With a penalty of 40 the confirmation does not record anything. It prepares one invoice line
    // of quantity 1 and price 40.00 for item Y1, fills the payer and remark from the receipt, and
    // hands on to Command8 while disabling Command10.
    void penaltyPathPreparesTheInvoice() {
        auto s = open();
        loadHouseholdReceipt(*s, true);
        // Another payment method is chosen before entering; after the invoice is prepared Combo4
        // reads 现金 again.
        s->Combo4->setCurrentIndex(0);
        enter(*s, 1, 6, "60");
        enter(*s, 1, 7, "40");
        enter(*s, 2, 6, "50");
        host->expect(kConfirm, ui::Answer::Yes);
        s->Command10_Click();
        QVERIFY(s->SSTab1->isEnabled());
        QVERIFY(!s->Command10->isEnabled());
        QVERIFY(s->Command8->isEnabled());
        QVERIFY(!s->Command2->isEnabled());
        QCOMPARE(s->MSFlexGrid2->Rows(), 2);
        QCOMPARE(s->MSFlexGrid2->TextMatrix(1, 0), QStringLiteral("项目Y1"));
        QCOMPARE(s->MSFlexGrid2->TextMatrix(1, 3), QStringLiteral("1"));
        QCOMPARE(s->MSFlexGrid2->TextMatrix(1, 4), QStringLiteral("40.00"));
        QCOMPARE(s->MSFlexGrid2->TextMatrix(1, 5), QStringLiteral("40.00"));
        QCOMPARE(s->MSFlexGrid2->TextMatrix(1, 11), QStringLiteral("Y1"));
        QCOMPARE(s->MSFlexGrid2->CellBackColor(1, 8), ui::vbColor(0x8080FF));
        QCOMPARE(s->Text5[0]->text(), QStringLiteral("付款人0001"));
        QCOMPARE(s->Text5[4]->text(), QStringLiteral("押金收款"));
        QCOMPARE(s->Text5[5]->text(), QStringLiteral("40.00"));
        QCOMPARE(s->Text5[6]->text(), QStringLiteral("0.00"));
        QVERIFY(s->Text5[7]->text().isEmpty());
        QCOMPARE(s->Combo4->currentText(), QStringLiteral("现金"));
        // Preparing the invoice writes nothing; the receipt is still unrefunded.
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 退款日期 IS NULL"), 1);
        // A click on a penalty cell throws the prepared lines away.
        s->MSFlexGrid1->setRow(1);
        s->MSFlexGrid1->setCol(7);
        s->MSFlexGrid1_Click();
        QCOMPARE(s->MSFlexGrid2->Rows(), 1);
    }

    // After 定位结束 no tree node is selected. Once 0001 is recorded, the list is filled again for the
    // last payer, household 7, and holds only 0002.
    void refreshWithoutSelectedNodeUsesTheLastPayer() {
        auto s = open();
        testsupport::DepositReceiptSpec r = receipt("0001", {line("Y1", "100")});
        r.household = 7;
        depositReceipt(r);
        r = receipt("0002", {line("Y1", "20")});
        r.household = 7;
        depositReceipt(r);
        chooseOffice(*s, "2");
        s->Text2->setText("王五");
        s->Command4_Click();
        host->expect("定位结束！");
        s->Command4_Click();
        QVERIFY(!s->TreeView1->SelectedItem());
        clickReceipt(*s, 1);
        enter(*s, 1, 6, "100");
        host->expect(kConfirm, ui::Answer::Yes).expect(kDone);
        s->Command10_Click();
        QCOMPARE(s->MSFlexGrid3->Rows(), 2);
        QCOMPARE(s->MSFlexGrid3->TextMatrix(1, 2), QStringLiteral("0002"));
    }

    // With no receipt loaded, Command10 shows no message at all.
    void emptyGridDoesNothing() {
        auto s = open();
        s->Command10_Click();
        QVERIFY(host->messages().isEmpty());
    }
};

// The program's own application object: Enter on a command button is its doing.
int main(int argc, char** argv) {
    // The program's own application object, so the keyboard handling the screen relies on is the
    // one tested.
    ui::GuardedApplication app(argc, argv);
    RefundScreenTest t;
    // qExec runs every private slot in declaration order, with init and cleanup around each.
    return QTest::qExec(&t, argc, argv);
}
#include "tst_refund_screen.moc"
