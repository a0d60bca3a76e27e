// The collection screen driven as an operator drives it: the start state, the lists, the payer trees
// with their clicks and the locate bar, the item grid's Enter rules, the checks of 确定收款 in their
// order, its three paths with the rows they write, a number taken meanwhile, a failure midway, a commit
// without an answer and what the next save, print or closing makes of it, a print that cannot start, and
// the hand-off to the stored-layout printing.

#include "collection/collection_screen.h"
#include "core/clock.h"
#include "data/login_context.h"
#include "data/sql.h"
#include "support/builders.h"
#include "support/pdf_words.h"
#include "support/screen_drive.h"
#include "support/scripted_host.h"
#include "support/test_db.h"
#include "support/test_stage.h"
#include "ui/date_picker.h"
#include "ui/flex_grid.h"
#include "ui/keyed_tree.h"
#include "ui/status_panels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

using testsupport::chooseOffice;
using testsupport::clickNode;
using testsupport::queryInt;
using ui::Answer;
namespace col = collection::itemcol;

namespace {

const QString kNoPrint = QStringLiteral("您确定不需要打印押金收据吗？");
const QString kPrint = QStringLiteral("您确定要打印押金收据吗？");
const QString kDone = QStringLiteral("押金收据处理完成！");
const QString kPaper = QStringLiteral("请在打印机中调整好纸张！\r\n您确定要打印押金收据吗？");
const QString kPrinted = QStringLiteral("押金收据打印是否成功？\r\n如果不成功，可重新打印！");
const QString kPrintDone = QStringLiteral("押金收据打印完成！");
const QString kNoItem = QStringLiteral("请先选择押金收费项目！");
// What the number of the collection of readyCollection holds, as the operator is told it.
const QString kSavedBefore =
    QStringLiteral("押金收款（票据簿 B1，票据编号 00000001）此前提交时已经保存：付款人 王五，金额 1050.00。");
const QString kNotPrinted = QStringLiteral("押金收据没有打印。");

} // namespace

class CollectionScreenTest : public QObject, testsupport::TestStage {
    Q_OBJECT
    QTemporaryDir printDir;

    // Offices 2 (residential), 3 (commercial), 4 (kind 2), 10 (another department); deposit items 01
    // (with an account) and 02 (account unknown); receipt types 9, 10 and 101 of category 收据, and two
    // that are never offered; book B1 of type 9 with three numbers, book S1 of type 9 shared by D2.
    void seed() {
        using namespace testsupport;
        office({.code = "10", .name = "十处", .kind = 0, .dept = "D2"});
        office({.code = "2", .name = "二处", .kind = 0, .dept = "D1"});
        office({.code = "3", .name = "三处", .kind = 1, .dept = "D1"});
        office({.code = "4", .name = "四处", .kind = 2, .dept = "D1"});
        depositItem("01", "装修押金", "224102");
        depositItem("02", "门禁卡押金", "999999");
        ledgerAccount("224102", "其他应付款");
        staff({.userCode = "e1", .name = "张开票", .deptCode = "D1", .posts = {{.code = "P2"}}});
        staff({.userCode = "e2", .name = "李四", .deptCode = "D1", .posts = {{.code = "P1"}}});
        for (const char* method : {"转账", "现金", "支票"})
            paymentMethod(method);
        building({.id = 1, .office = "2", .address1 = "一号楼", .address2 = {}, .suffix2 = {}});
        room({.id = 11, .building = 1, .roomNo = "101", .suffix = {}, .propertyNature = "01"});
        room({.id = 12, .building = 1, .roomNo = "102", .suffix = {}});
        household({.id = 7, .room = 11, .name = "王五"});
        household({.id = 9, .room = 12, .name = "赵九", .movedOut = true});
        building({.id = 4, .office = "4", .address1 = "四号楼", .address2 = {}, .suffix2 = {}});
        room({.id = 41, .building = 4, .roomNo = "401", .suffix = {}});
        household({.id = 10, .room = 41, .name = "钱十", .movedOut = true});
        building({.id = 3, .office = "3", .address1 = "商楼", .address2 = {}, .suffix2 = {}, .buildingNo = "1"});
        room({.id = 31, .building = 3, .roomNo = "301", .suffix = {}});
        room({.id = 32, .building = 3, .roomNo = "302", .suffix = {}});
        contract({.id = 1,
                  .contractNo = "HT1",
                  .counterparty = "甲公司",
                  .rooms = {31, 32},
                  .noEndDate = true,
                  .location = "商楼301",
                  .customerNo = "K1"});
        contract({.id = 2, .contractNo = "HT2", .counterparty = "乙公司", .rooms = {31}, .endDate = QDate(2024, 3, 5)});
        contract({.id = 3,
                  .contractNo = "HT3",
                  .counterparty = "丙公司",
                  .state = ContractState::Terminated,
                  .rooms = {32}});
        data::execute("INSERT INTO 客户信息 (客户编号, 税号, 账号) VALUES ('K1', '9131X', '6222 01')");
        receiptType({.code = "101", .name = "收据三"});
        receiptType({.code = "10", .name = "收据二"});
        receiptType({.code = "9", .name = "押金收据"});
        receiptType({.code = "8", .name = "普通发票", .category = "发票"});
        receiptType({.code = "7", .name = "定额收据", .fixedAmount = 10});
        receiptBook({.stockInNo = "B1", .typeCode = "9", .dept = "D1", .count = 3});
        receiptBook({.stockInNo = "S1", .typeCode = "9", .dept = "D2", .count = 2});
        data::execute("INSERT INTO 票据共用设置 (领用部门编号, 共用部门编号) VALUES ('D2  ', 'D1')");
    }

    std::unique_ptr<frm押金收款处理> open() {
        auto s = std::make_unique<frm押金收款处理>();
        s->openStoredLayoutPrinting = {};
        s->show();
        return s;
    }

    void chooseType(frm押金收款处理& s, const QString& code) {
        for (int i = 0; i < s.Combo3->count(); ++i)
            if (s.Combo3->itemText(i).section(u' ', 0, 0) == code)
                s.Combo3->setCurrentIndex(i);
        s.Combo3_Click();
    }

    void clickCell(frm押金收款处理& s, int row, int column) {
        s.MSFlexGrid2->setRow(row);
        s.MSFlexGrid2->setCol(column);
        s.MSFlexGrid2_Click();
    }

    void chooseItem(frm押金收款处理& s, int row, const QString& code) {
        clickCell(s, row, col::Item);
        s.Command2_Click();
        s.TreeView2_NodeClick(s.TreeView2->node(u'D' + code));
        s.TreeView2_DblClick();
    }

    void type(frm押金收款处理& s, const QString& text) {
        s.Text3->setText(text);
        s.Text3_Enter();
    }

    // Household 7 chosen, type 9 with book B1 and its first number, items 装修押金 1000 and 门禁卡押金 2 × 25.
    void readyCollection(frm押金收款处理& s) {
        chooseOffice(s, "2");
        clickNode(s, "L1S11Z7");
        chooseType(s, "9");
        chooseItem(s, 1, "01");
        clickCell(s, 1, col::Amount);
        type(s, "1000");
        chooseItem(s, 2, "02");
        clickCell(s, 2, col::Quantity);
        type(s, "2");
        type(s, "25");
        s.Text5[4]->setText(QStringLiteral("已核对"));
    }

    QString cell(frm押金收款处理& s, int row, int column) { return s.MSFlexGrid2->TextMatrix(row, column); }

    // The current printer writes a PDF into the test's folder.
    QString printToPdf() {
        const QString path = printDir.filePath(QStringLiteral("receipt.pdf"));
        QFile::remove(path);
        ui::currentPrinter().setOutputFormat(QPrinter::PdfFormat);
        ui::currentPrinter().setOutputFileName(path);
        return path;
    }

    void verifyNothingRecorded() {
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 开票日期 IS NOT NULL"), 0);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据开票数据"), 0);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ"), 0);
    }

    void verifyRecorded(const QString& receiptNo) {
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 开票日期 IS NOT NULL"), 1);
        QCOMPARE(
            queryInt("SELECT COUNT(*) FROM 票据 WHERE 入库单编号 = 'B1' AND 票据编号 = ? AND 金额 = 1050 AND ZH_ID = 7 "
                     "AND 备注 = '押金收款，已核对' AND 开票日期 = '2024-03-05' AND 付款人 = '王五'",
                     {receiptNo}),
            1);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据开票数据 WHERE 票据编号 = ?", {receiptNo}), 2);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ WHERE 发票号码 = ? AND ZH_ID = 7 AND FWXZ_DH = '01' AND GYD = '2' "
                          "AND updatedate = '2024-03-05'",
                          {receiptNo}),
                 2);
    }

    // After a recording: the type stays, book and numbers and the grid are empty, the payer stays.
    void verifyClearedForTheNext(frm押金收款处理& s) {
        QCOMPARE(s.Combo3->currentText(), QStringLiteral("9 押金收据"));
        QCOMPARE(s.Combo5->currentIndex(), -1);
        QVERIFY(s.Combo5->count() > 0);
        QCOMPARE(s.Combo8->count(), 0);
        QCOMPARE(s.Text1[1]->text(), QString());
        for (int r = 1; r <= 4; ++r)
            for (int c = 0; c < s.MSFlexGrid2->Cols(); ++c)
                QCOMPARE(cell(s, r, c), QString());
        QCOMPARE(s.Text5[0]->text(), QStringLiteral("王五"));
        QCOMPARE(s.Text5[4]->text(), QStringLiteral("已核对"));
        QCOMPARE(s.CurrentHouseholdId, qint64(7));
    }

    // The collection is saved, printed first or not, and its commit gets no answer, which no new
    // connection can read (`how`: whether the server made it): the operator is told the outcome is not
    // known. With `serverBack` the server answers again afterwards.
    void unansweredAttempt(frm押金收款处理 &s, testsupport::LostCommit how, bool printed, bool serverBack = true) {
        if (printed) {
            s.Check6->setChecked(false);
            host->expect(kPrint, Answer::Yes);
            s.Command4_Click();
            testsupport::loseAnswerAtCommit(how);
            host->expect(kPaper, Answer::Yes).expect(kPrinted, Answer::Yes).expectAny();
            s.Command6_Click();
            QVERIFY(!s.Picture6->isHidden());
        } else {
            s.Check6->setChecked(true);
            testsupport::loseAnswerAtCommit(how);
            host->expect(kNoPrint, Answer::Yes).expectAny();
            s.Command4_Click();
        }
        if (serverBack)
            data::setStatementHook({});
        QVERIFY2(host->clean(), qPrintable(host->report()));
        QVERIFY(host->last().text.contains(QStringLiteral("不能确定是否已保存")));
    }

    // How the operator goes on with the collection on the panel.
    enum class Way { NoPrint, FixedLayout, StoredLayout };
    static void addWays() {
        QTest::addColumn<int>("way");
        QTest::newRow("saved without printing") << int(Way::NoPrint);
        QTest::newRow("printed on the fixed layout") << int(Way::FixedLayout);
        QTest::newRow("printed on a stored layout") << int(Way::StoredLayout);
    }

    // The operator confirms the collection that way and answers Yes up to the paper; the action ends at
    // `told`, with no paper and no stored-layout printing screen.
    void refusedWithoutPaper(frm押金收款处理 &s, Way way, const QString &told) {
        const QString pdf = printToPdf();
        int layoutOpened = 0;
        s.Check6->setChecked(way == Way::NoPrint);
        s.Option3->setEnabled(way == Way::StoredLayout);
        (way == Way::StoredLayout ? s.Option3 : s.Option1)->setChecked(true);
        s.openStoredLayoutPrinting = [&layoutOpened](QWidget &, const collection::DepositReceiptPrintRequest &) {
            ++layoutOpened;
        };
        if (way == Way::FixedLayout) {
            host->expect(kPrint, Answer::Yes);
            s.Command4_Click();
            host->expect(kPaper, Answer::Yes).expect(told);
            s.Command6_Click();
        } else {
            host->expect(way == Way::NoPrint ? kNoPrint : kPrint, Answer::Yes).expect(told);
            s.Command4_Click();
        }
        s.openStoredLayoutPrinting = {};
        QVERIFY2(host->clean(), qPrintable(host->report()));
        QVERIFY(!QFile::exists(pdf));
        QCOMPARE(layoutOpened, 0);
    }

private slots:
    void init() {
        openScreenStage(QStringLiteral("P2"), QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
        seed();
        printToPdf();
    }
    void cleanup() { closeStage(); }

    void startState();
    void activationWithoutDepositItemsCloses();
    void lists();
    void sharedAndUnusableBooks();
    void residentialTree();
    void movedOutSwitch();
    void commercialTree();
    void locate();
    void officeChoiceClearsThePayer();
    void gridEnterRules_data();
    void gridEnterRules();
    void chooserFillsFromTheTop();
    void totalCountsItemRowsOnly();
    void confirmationChecks_data();
    void confirmationChecks();
    void answeringNoChangesNothing_data();
    void answeringNoChangesNothing();
    void noPrintPathRecords();
    void fixedPathPrintsThenRecords();
    void fixedPathNoAfterPrintingRecordsNothing();
    void numberTakenBeforePrinting();
    void numberTakenOnTheNoPrintPath();
    void failureMidway_data();
    void failureMidway();
    void commitWithoutAnswer_data();
    void commitWithoutAnswer();
    void anotherScreenTookTheNumber_data();
    void anotherScreenTookTheNumber();
    void printAgainAfterAnUnansweredCommit_data();
    void printAgainAfterAnUnansweredCommit();
    void editedAfterAnUnansweredCommit_data();
    void editedAfterAnUnansweredCommit();
    void numberIssuedElsewhereAfterAnUnansweredCommit_data();
    void numberIssuedElsewhereAfterAnUnansweredCommit();
    void anotherNumberAfterAnUnansweredCommit_data();
    void anotherNumberAfterAnUnansweredCommit();
    void outcomeStillUnknown_data();
    void outcomeStillUnknown();
    void closingNamesTheUnsettledNumber_data();
    void closingNamesTheUnsettledNumber();
    void printThatCannotStart_data();
    void printThatCannotStart();
    void printThatCannotStartAfterTheAttemptIsFoundSaved();
    void storedLayoutHandOff_data();
    void storedLayoutHandOff();
    void contractNumberWithABlank();
    void numbersPastTheRangeAreRefused_data();
    void numbersPastTheRangeAreRefused();
    void rowPastTheRangeIsNotRecorded();
    void unchosenListsRecordEmptyTexts();
};

void CollectionScreenTest::startState() {
    auto s = open();
    QCOMPARE(s->windowTitle(), QStringLiteral("押金收款处理"));
    QCOMPARE(s->Label1[9]->text(), QStringLiteral("押金收款处理"));
    QCOMPARE(s->StatusBar1->count(), 8);
    QCOMPARE(s->StatusBar1->panelText(1), QStringLiteral("操作员"));
    QCOMPARE(s->StatusBar1->panelText(2), QStringLiteral("张开票"));
    QCOMPARE(s->StatusBar1->panelText(4), QStringLiteral("一部"));
    QCOMPARE(s->StatusBar1->panelText(6), QStringLiteral("收费员"));
    QCOMPARE(s->StatusBar1->panelText(7), QStringLiteral("2024-03-05"));
    QCOMPARE(s->StatusBar1->panelText(8), QStringLiteral("09:30:00"));
    QCOMPARE(s->DTPicker1->Value(), QDate(2024, 3, 5));
    QCOMPARE(s->DTPicker2->Value(), QDate(2024, 3, 5));
    QVERIFY(s->Option1->isChecked());
    QVERIFY(s->Option1->isHidden() && s->Option3->isHidden() && !s->Option3->isEnabled());
    QVERIFY(!s->Picture4->isEnabled());
    QVERIFY(s->Label12->isHidden());
    QVERIFY(s->Picture6->isHidden());
    QCOMPARE(s->Combo1->count(), 3); // the department's offices, 2 before 3 before 4
    QCOMPARE(s->Combo1->itemText(0), QStringLiteral("2 二处"));
    QCOMPARE(s->Combo1->currentIndex(), -1);
    QCOMPARE(s->Combo2->currentText(), QStringLiteral("现金"));
    QCOMPARE(s->Combo6->currentText(), QStringLiteral("张开票"));
    QCOMPARE(s->Combo7->currentText(), QStringLiteral("张开票"));
    // The grid: a header and four item rows, account code and item code hidden.
    QCOMPARE(s->MSFlexGrid2->Rows(), 5);
    QCOMPARE(s->MSFlexGrid2->Cols(), 12);
    QCOMPARE(s->MSFlexGrid2->TextMatrix(0, 0).trimmed(), QStringLiteral("押金项目"));
    QCOMPARE(s->MSFlexGrid2->TextMatrix(0, 5).trimmed(), QStringLiteral("押金"));
    QCOMPARE(s->MSFlexGrid2->TextMatrix(0, 9).trimmed(), QStringLiteral("对应科目"));
    QCOMPARE(s->MSFlexGrid2->ColWidth(10), 0);
    QCOMPARE(s->MSFlexGrid2->ColWidth(11), 0);
    QCOMPARE(s->Text1[1]->text(), QStringLiteral("0.00"));
    QVERIFY(s->Text1[2]->isHidden() && s->Text1[3]->isHidden());
    // The item list: the root and one node per deposit item.
    QCOMPARE(s->TreeView2->count(), 3);
    QCOMPARE(s->TreeView2->node(QStringLiteral("R押金"))->Text(), QStringLiteral("押金项目"));
    QCOMPARE(s->TreeView2->node(QStringLiteral("D01"))->Text(), QStringLiteral("01 装修押金"));
    QVERIFY(s->TreeView2->isHidden() && s->Command2->isHidden() && s->Text3->isHidden());
}

void CollectionScreenTest::activationWithoutDepositItemsCloses() {
    data::execute("DELETE FROM SETUPSFXM");
    auto s = open();
    host->expect(QStringLiteral("系统未设置押金收费项目，请先去设置押金收费项目！"));
    s->Form_Activate();
    QVERIFY(s->isVisible()); // closed once the activation is over
    QTRY_VERIFY(!s->isVisible());
    QCOMPARE(host->last().title, QStringLiteral("系统提示"));
    QCOMPARE(int(host->last().icon), int(ui::Icon::Information));
}

void CollectionScreenTest::lists() {
    auto s = open();
    // Category 收据 and 定额 0 only, codes by length first.
    QStringList types;
    for (int i = 0; i < s->Combo3->count(); ++i)
        types << s->Combo3->itemText(i);
    QCOMPARE(types, QStringList({"9 押金收据", "10 收据二", "101 收据三"}));
    QCOMPARE(s->Combo3->currentIndex(), -1);
    // A type chosen: its books (own, then shared), the first chosen, its numbers listed, the first chosen.
    chooseType(*s, "9");
    QCOMPARE(s->Combo5->count(), 2);
    QCOMPARE(s->Combo5->itemText(0), QStringLiteral("B1 押金收据"));
    QCOMPARE(s->Combo5->itemText(1), QStringLiteral("S1 押金收据"));
    QCOMPARE(s->Combo5->currentIndex(), 0);
    QCOMPARE(s->Combo8->count(), 3);
    QCOMPARE(s->Combo8->currentText(), QStringLiteral("00000001"));
    QCOMPARE(s->Combo8->currentData().toLongLong(),
             qint64(queryInt("SELECT ID FROM 票据 WHERE 入库单编号 = 'B1' AND 票据编号 = '00000001'")));
    // Numbers in text order: "10" before "9".
    data::execute("INSERT INTO 票据 (入库单编号, 票据编号) VALUES ('B1', '9'), ('B1', '10')");
    s->Combo5->setCurrentIndex(0);
    s->Combo5_Click();
    QStringList numbers;
    for (int i = 0; i < s->Combo8->count(); ++i)
        numbers << s->Combo8->itemText(i);
    QCOMPARE(numbers, QStringList({"00000001", "00000002", "00000003", "10", "9"}));
    // Another book: its numbers replace the list.
    s->Combo5->setCurrentIndex(1);
    s->Combo5_Click();
    QCOMPARE(s->Combo8->count(), 2);
    // A type without a usable book leaves both lists empty.
    chooseType(*s, "10");
    QCOMPARE(s->Combo5->count(), 0);
    QCOMPARE(s->Combo8->count(), 0);
    // The book loader without a type says so.
    s->Combo3->setCurrentIndex(-1);
    host->expect(QStringLiteral("请选择票据类型！"));
    s->LoadReceiptBooks(QStringLiteral("9"));
}

void CollectionScreenTest::sharedAndUnusableBooks() {
    using namespace testsupport;
    receiptBook({.stockInNo = "W1", .typeCode = "9", .dept = "D1", .count = 1, .writeOffDate = QDate(2024, 1, 1)});
    receiptBook({.stockInNo = "U1", .typeCode = "9", .dept = "D1", .count = 1});
    data::execute("UPDATE 票据 SET 开票部门编号 = 'D1' WHERE 入库单编号 = 'U1'");
    receiptBook({.stockInNo = "X1", .typeCode = "9", .dept = "D3", .count = 1});
    auto s = open();
    chooseType(*s, "9");
    QStringList books;
    for (int i = 0; i < s->Combo5->count(); ++i)
        books << s->Combo5->itemText(i).section(u' ', 0, 0);
    // Written off, fully used and another department's unshared books are not listed.
    QCOMPARE(books, QStringList({"B1", "S1"}));
}

void CollectionScreenTest::residentialTree() {
    auto s = open();
    chooseOffice(*s, "2");
    QCOMPARE(s->Label12->text(), QStringLiteral("住宅物业"));
    QVERIFY(!s->Label12->isHidden());
    QCOMPARE(s->Label1[3]->text(), QStringLiteral("选择业户"));
    QCOMPARE(s->Label13->text(), QStringLiteral("业户定位"));
    QCOMPARE(s->TreeView1->node(QStringLiteral("L1S11Z7"))->Text(), QStringLiteral("101 王五"));
    // The moved-out household is not listed: its room shows empty.
    QCOMPARE(s->TreeView1->node(QStringLiteral("L1S12Z"))->Text(), QStringLiteral("102 "));

    clickNode(*s, "L1S11Z7");
    QCOMPARE(s->CurrentHouseholdId, qint64(7));
    QCOMPARE(s->CurrentPropertyNature, QStringLiteral("01"));
    QCOMPARE(s->CurrentContractNo, QString());
    QCOMPARE(s->Text5[0]->text(), QStringLiteral("王五"));
    QCOMPARE(s->Text5[2]->text(), QStringLiteral("一号楼101"));
    QCOMPARE(s->Picture4->property("Tag").toString(), QStringLiteral("7"));
    QVERIFY(s->Picture4->isEnabled());
    QCOMPARE(s->TreeView1->node(QStringLiteral("L1S11Z7"))->BackColor(), ui::vbColor(0xC0C000));

    // An empty room: no payer, the panel locked, no household handed on.
    clickNode(*s, "L1S12Z");
    QVERIFY(!s->Picture4->isEnabled());
    QCOMPARE(s->Picture4->property("Tag").toString(), QString());
    QCOMPARE(s->CurrentHouseholdId, qint64(0));
    QCOMPARE(s->TreeView1->node(QStringLiteral("L1S12Z"))->BackColor(), ui::vbColor(0xC0C000));

    // A building clears the payer and locks the panel too; the highlight stays where it was.
    clickNode(*s, "L1S11Z7");
    chooseItem(*s, 1, "01");
    clickNode(*s, "L1");
    QVERIFY(!s->Picture4->isEnabled());
    QCOMPARE(s->Picture4->property("Tag").toString(), QString());
    QCOMPARE(s->CurrentHouseholdId, qint64(0));
    QCOMPARE(s->Text5[0]->text(), QString());
    QCOMPARE(cell(*s, 1, col::Item), QString());
    QCOMPARE(s->TreeView1->node(QStringLiteral("L1S11Z7"))->BackColor(), ui::vbColor(0xC0C000));
}

void CollectionScreenTest::movedOutSwitch() {
    auto s = open();
    chooseOffice(*s, "2");
    clickNode(*s, "L1S11Z7");
    // The switch clears the payer at once; the tree shown stays.
    s->Check1->setChecked(true);
    s->Check1_Click();
    QVERIFY(!s->Picture4->isEnabled());
    QCOMPARE(s->CurrentHouseholdId, qint64(0));
    QCOMPARE(s->Text5[0]->text(), QString());
    QVERIFY(s->TreeView1->node(QStringLiteral("L1S11Z7")));
    // The next office's tree lists moved-out households.
    chooseOffice(*s, "4");
    QCOMPARE(s->Label12->text(), QStringLiteral("住宅物业"));
    QCOMPARE(s->TreeView1->node(QStringLiteral("L4S41Z10"))->Text(), QStringLiteral("401 钱十(迁出)"));
    clickNode(*s, "L4S41Z10");
    QCOMPARE(s->Text5[0]->text(), QStringLiteral("钱十(迁出)"));
    QCOMPARE(s->CurrentHouseholdId, qint64(10));
}

void CollectionScreenTest::commercialTree() {
    auto s = open();
    chooseOffice(*s, "3");
    QCOMPARE(s->Label12->text(), QStringLiteral("商用物业"));
    QCOMPARE(s->Label1[3]->text(), QStringLiteral("选择合同"));
    QCOMPARE(s->Label13->text(), QStringLiteral("合同定位"));
    // Running contracts only, once per building; no terminated group.
    QStringList keys;
    for (ui::Node* n : s->TreeView1->nodes())
        keys << n->Key();
    QCOMPARE(keys, QStringList({"L3", "L3 LX", "HHT1L3", "HHT2L3"}));
    QCOMPARE(s->TreeView1->node(QStringLiteral("HHT2L3"))->Text(), QStringLiteral("HT2 乙公司 [已超期]"));

    clickNode(*s, "HHT1L3");
    QCOMPARE(s->CurrentContractNo, QStringLiteral("HT1"));
    QCOMPARE(s->CurrentHouseholdId, qint64(0));
    QCOMPARE(s->Text5[0]->text(), QStringLiteral("甲公司"));
    QCOMPARE(s->Text5[2]->text(), QStringLiteral("商楼301"));
    QCOMPARE(s->Text5[1]->text(), QStringLiteral("9131X"));
    QCOMPARE(s->Text5[3]->text(), QStringLiteral("6222 01"));
    QVERIFY(s->Picture4->isEnabled());
    QCOMPARE(s->Picture4->property("Tag").toString(), QString());

    // The overdue marker is no part of the payer; no customer row leaves its details empty.
    clickNode(*s, "HHT2L3");
    QCOMPARE(s->Text5[0]->text(), QStringLiteral("乙公司"));
    QCOMPARE(s->Text5[1]->text(), QString());
    QCOMPARE(s->Text5[3]->text(), QString());
    QCOMPARE(s->Text5[2]->text(), QStringLiteral("测试大厦101"));

    clickNode(*s, "L3 LX");
    QVERIFY(!s->Picture4->isEnabled());
    QCOMPARE(s->CurrentContractNo, QString());
    QCOMPARE(s->TreeView1->node(QStringLiteral("L3 LX"))->BackColor(), ui::vbColor(0xC0C000));
    QCOMPARE(s->TreeView1->node(QStringLiteral("HHT2L3"))->BackColor(), ui::vbColor(ui::vbWindowBackground));
}

void CollectionScreenTest::locate() {
    auto s = open();
    chooseOffice(*s, "3");
    s->Text2->setText(QStringLiteral("   "));
    host->expect(QStringLiteral("请输入定位条件！"));
    s->Command8->click();
    // Two contracts hold "公司": the search finds them in turn, then ends.
    s->Text2->setText(QStringLiteral(" 公司 "));
    s->Command8->click();
    QCOMPARE(s->CurrentContractNo, QStringLiteral("HT1"));
    QCOMPARE(s->Command8->text(), QStringLiteral("下一个"));
    s->Command8->click();
    QCOMPARE(s->CurrentContractNo, QStringLiteral("HT2"));
    host->expect(QStringLiteral("定位结束！"));
    s->Command8->click();
    QCOMPARE(s->Command8->text(), QStringLiteral("查询"));
    QCOMPARE(s->locateIndex(), 0);
    QCOMPARE(s->CurrentContractNo, QStringLiteral("HT2")); // the last payer stays
    s->Command8->click();
    QCOMPARE(s->CurrentContractNo, QStringLiteral("HT1"));
    s->Text2->setText(QStringLiteral("丁"));
    host->expect(QStringLiteral("定位结束！"));
    s->Command8->click(); // still going on from HT1: nothing further
    host->expect(QStringLiteral("未能定位到您所查询的信息！"));
    s->Command8->click();
    // A building found runs the node click for it.
    s->Text2->setText(QStringLiteral("商楼"));
    s->Command8->click();
    QCOMPARE(s->TreeView1->SelectedItem()->Key(), QStringLiteral("L3"));
    QVERIFY(!s->Picture4->isEnabled());
}

void CollectionScreenTest::officeChoiceClearsThePayer() {
    auto s = open();
    readyCollection(*s);
    QVERIFY(s->Picture4->isEnabled());
    chooseOffice(*s, "2"); // the same office: the tree stays, the payer goes
    QVERIFY(!s->Picture4->isEnabled());
    QCOMPARE(s->Picture4->property("Tag").toString(), QString());
    QCOMPARE(s->CurrentHouseholdId, qint64(0));
    for (QLineEdit* e : s->Text5)
        QCOMPARE(e->text(), QString());
    QCOMPARE(s->Text1[1]->text(), QString());
    QCOMPARE(s->Combo5->currentIndex(), -1);
    QCOMPARE(s->Combo8->currentIndex(), -1);
    QVERIFY(s->TreeView1->node(QStringLiteral("L1S11Z7")));
}

void CollectionScreenTest::gridEnterRules_data() {
    QTest::addColumn<bool>("withItem");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("before"); // 数量, 单价, 押金 of the row before the entry
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("after"); // 数量, 单价, 押金 afterwards
    QTest::addColumn<QString>("total");     // empty: not recomputed since the payer click emptied it
    QTest::addColumn<int>("nextRow");
    QTest::addColumn<int>("nextColumn"); // -1: the editor is closed
    QTest::addColumn<bool>("missingItem");

    const QStringList empty{"", "", ""};
    QTest::newRow("quantity × price") << true << 1 << QStringList({"", "15.5", ""}) << 3 << "2"
                                      << QStringList({"2", "15.5", "31.00"}) << "31.00" << 1 << 4 << false;
    QTest::newRow("quantity without price")
        << true << 1 << empty << 3 << "2" << QStringList({"2", "", ""}) << "" << 1 << 4 << false;
    QTest::newRow("quantity 0 keeps the amount") << true << 1 << QStringList({"", "15", "7.00"}) << 3 << "0"
                                                 << QStringList({"0", "15", "7.00"}) << "" << 1 << 4 << false;
    QTest::newRow("price formatted, amount computed")
        << true << 1 << QStringList({"2", "", ""}) << 4 << "12.5" << QStringList({"2", "12.50", "25.00"}) << "25.00"
        << 1 << 5 << false;
    QTest::newRow("price without quantity")
        << true << 1 << empty << 4 << "abc" << QStringList({"", "0.00", "0.00"}) << "0.00" << 1 << 5 << false;
    QTest::newRow("amount sets quantity 1 and price")
        << true << 1 << empty << 5 << "100" << QStringList({"1", "100.00", "100.00"}) << "100.00" << 2 << 1 << false;
    QTest::newRow("amount over quantity 3") << true << 2 << QStringList({"3", "", ""}) << 5 << "100"
                                            << QStringList({"3", "33.33", "100.00"}) << "100.00" << 3 << 1 << false;
    QTest::newRow("negative amount") << true << 1 << empty << 5 << "-20.555" << QStringList({"1", "-20.56", "-20.56"})
                                     << "-20.56" << 2 << 1 << false;
    QTest::newRow("amount on the last row closes the editor")
        << true << 4 << empty << 5 << "8" << QStringList({"1", "8.00", "8.00"}) << "8.00" << 4 << -1 << false;
    QTest::newRow("blanks inside the quantity") << true << 1 << QStringList({"", "2", ""}) << 3 << "1 5"
                                                << QStringList({"1 5", "2", "30.00"}) << "30.00" << 1 << 4 << false;
    QTest::newRow("blanks inside the price") << true << 1 << QStringList({"2", "", ""}) << 4 << " 1 2. 5"
                                             << QStringList({"2", "12.50", "25.00"}) << "25.00" << 1 << 5 << false;
    QTest::newRow("blanks inside the amount") << true << 1 << QStringList({"4", "", ""}) << 5 << "1 00"
                                              << QStringList({"4", "25.00", "100.00"}) << "100.00" << 2 << 1 << false;
    QTest::newRow("quantity without item")
        << false << 1 << empty << 3 << "2" << QStringList({"2", "", ""}) << "" << 1 << 0 << true;
    QTest::newRow("price without item") << false << 1 << empty << 4 << "9" << QStringList({"", "9", ""}) << "" << 1 << 0
                                        << true;
    QTest::newRow("amount without item") << false << 3 << empty << 5 << "50" << QStringList({"", "", "50"}) << "" << 3
                                         << 0 << true;
}

void CollectionScreenTest::gridEnterRules() {
    QFETCH(bool, withItem);
    QFETCH(int, row);
    QFETCH(QStringList, before);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QStringList, after);
    QFETCH(QString, total);
    QFETCH(int, nextRow);
    QFETCH(int, nextColumn);
    QFETCH(bool, missingItem);

    auto s = open();
    chooseOffice(*s, "2");
    clickNode(*s, "L1S11Z7");
    if (withItem) {
        for (int r = 1; r <= row; ++r)
            chooseItem(*s, r, "01");
    }
    for (int i = 0; i < 3; ++i)
        s->MSFlexGrid2->setTextMatrix(row, col::Quantity + i, before[i]);
    clickCell(*s, row, column);
    QVERIFY(!s->Text3->isHidden());
    if (missingItem)
        host->expect(kNoItem);
    type(*s, typed);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(cell(*s, row, col::Quantity + i), after[i]);
    QCOMPARE(s->Text1[1]->text(), total);
    QCOMPARE(s->MSFlexGrid2->Row(), nextRow);
    if (nextColumn < 0) {
        QVERIFY(s->Text3->isHidden());
        return;
    }
    QCOMPARE(s->MSFlexGrid2->Col(), nextColumn);
    if (missingItem) {
        QVERIFY(s->Text3->isHidden());
        QVERIFY(!s->Command2->isHidden());
    } else {
        QVERIFY(!s->Text3->isHidden());
        QCOMPARE(s->Text3->text(), cell(*s, nextRow, nextColumn));
    }
}

void CollectionScreenTest::chooserFillsFromTheTop() {
    auto s = open();
    chooseOffice(*s, "2");
    clickNode(*s, "L1S11Z7");
    chooseItem(*s, 1, "01");
    // Column 0 of row 3 while row 2 has no item: row 2 takes the item.
    chooseItem(*s, 3, "02");
    QCOMPARE(cell(*s, 2, col::Item), QStringLiteral("门禁卡押金"));
    QCOMPARE(cell(*s, 3, col::Item), QString());
    QCOMPARE(cell(*s, 2, col::ItemCode), QStringLiteral("02"));
    // An account unknown leaves its columns empty; a known one fills both.
    QCOMPARE(cell(*s, 2, col::AccountName), QString());
    QCOMPARE(cell(*s, 2, col::AccountCode), QString());
    QCOMPARE(cell(*s, 1, col::AccountName), QStringLiteral("其他应付款"));
    QCOMPARE(cell(*s, 1, col::AccountCode), QStringLiteral("224102"));
    // The editor opens on the row's 摘要.
    QCOMPARE(s->MSFlexGrid2->Col(), col::Summary);
    QVERIFY(!s->Text3->isHidden() && s->TreeView2->isHidden() && s->Command2->isHidden());
    // Enter in 摘要 and 单位 moves right; the tax columns open nothing.
    type(*s, QStringLiteral("两张"));
    QCOMPARE(s->MSFlexGrid2->Col(), col::Unit);
    clickCell(*s, 2, col::TaxRate);
    QVERIFY(s->Text3->isHidden() && s->Command2->isHidden());
    // Replacing the item of row 2 keeps its other cells and the total.
    s->MSFlexGrid2->setTextMatrix(2, col::Amount, QStringLiteral("40.00"));
    chooseItem(*s, 2, "01");
    QCOMPARE(cell(*s, 2, col::Item), QStringLiteral("装修押金"));
    QCOMPARE(cell(*s, 2, col::Summary), QStringLiteral("两张"));
    QCOMPARE(cell(*s, 2, col::Amount), QStringLiteral("40.00"));
    QCOMPARE(s->Text1[1]->text(), QString()); // emptied by the payer click, not recomputed by a choice
    // The root, or no item clicked since the list opened, changes nothing.
    clickCell(*s, 3, col::Item);
    s->Command2_Click();
    s->TreeView2_NodeClick(s->TreeView2->node(QStringLiteral("R押金")));
    s->TreeView2_DblClick();
    QCOMPARE(cell(*s, 3, col::Item), QString());
}

void CollectionScreenTest::totalCountsItemRowsOnly() {
    auto s = open();
    chooseOffice(*s, "2");
    clickNode(*s, "L1S11Z7");
    chooseItem(*s, 1, "01");
    clickCell(*s, 1, col::Amount);
    type(*s, "10");
    // Row 3 holds an amount typed before any item was chosen.
    s->MSFlexGrid2->setTextMatrix(3, col::Amount, QStringLiteral("50"));
    chooseItem(*s, 2, "02");
    clickCell(*s, 2, col::Amount);
    type(*s, "5.5");
    QCOMPARE(s->Text1[1]->text(), QStringLiteral("15.50"));
}

void CollectionScreenTest::confirmationChecks_data() {
    QTest::addColumn<bool>("type");
    QTest::addColumn<bool>("book");
    QTest::addColumn<bool>("number");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus"); // the list that gets the focus; empty: none

    QTest::newRow("type before everything") << false << false << false << "-5"
                                            << "请选择票据类型！"
                                            << "Combo3";
    QTest::newRow("book before the number") << true << false << false << "0"
                                            << "请选择票据簿！"
                                            << "Combo5";
    QTest::newRow("number before the amount") << true << true << false << "0"
                                              << "请选择票据编号！"
                                              << "Combo8";
    QTest::newRow("no amount") << true << true << true << "0.00"
                               << "请添加押金项目！"
                               << "";
    QTest::newRow("empty total") << true << true << true << ""
                                 << "请添加押金项目！"
                                 << "";
    QTest::newRow("negative total") << true << true << true << "-0.01"
                                    << "押金收款金额不能小于零！请重新输入押金数据！"
                                    << "";
}

void CollectionScreenTest::confirmationChecks() {
    QFETCH(bool, type);
    QFETCH(bool, book);
    QFETCH(bool, number);
    QFETCH(QString, total);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    auto s = open();
    s->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(s.get()));
    chooseOffice(*s, "2");
    clickNode(*s, "L1S11Z7");
    chooseType(*s, "9");
    if (!type)
        s->Combo3->setCurrentIndex(-1);
    if (!book)
        s->Combo5->setCurrentIndex(-1);
    if (!number)
        s->Combo8->setCurrentIndex(-1);
    s->Text1[1]->setText(total);
    s->Command1->setFocus();
    host->expect(message);
    s->Command4_Click();
    QCOMPARE(host->last().title, QStringLiteral("系统提示"));
    QCOMPARE(int(host->last().icon), int(ui::Icon::Information));
    if (!focus.isEmpty())
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    else
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(s->Command1));
    verifyNothingRecorded();
}

void CollectionScreenTest::answeringNoChangesNothing_data() {
    QTest::addColumn<bool>("noPrint");
    QTest::newRow("no print") << true;
    QTest::newRow("print") << false;
}

void CollectionScreenTest::answeringNoChangesNothing() {
    QFETCH(bool, noPrint);
    auto s = open();
    readyCollection(*s);
    s->Check6->setChecked(noPrint);
    host->expect(noPrint ? kNoPrint : kPrint, Answer::No);
    s->Command4_Click();
    QCOMPARE(int(host->last().icon), int(ui::Icon::Question));
    QCOMPARE(int(host->last().buttons), int(ui::Buttons::YesNo));
    QVERIFY(s->Picture6->isHidden());
    QCOMPARE(s->Combo8->currentText(), QStringLiteral("00000001"));
    QCOMPARE(s->Text1[1]->text(), QStringLiteral("1050.00"));
    QCOMPARE(cell(*s, 2, col::Amount), QStringLiteral("50.00"));
    verifyNothingRecorded();
}

void CollectionScreenTest::noPrintPathRecords() {
    auto s = open();
    readyCollection(*s);
    s->Check6->setChecked(true);
    host->expect(kNoPrint, Answer::Yes).expect(kDone);
    s->Command4_Click();
    verifyRecorded(QStringLiteral("00000001"));
    verifyClearedForTheNext(*s);
    QVERIFY(s->Picture4->isEnabled());
    QVERIFY(s->Check6->isChecked());
    // Choosing the book again offers the next number.
    s->Combo5->setCurrentIndex(0);
    s->Combo5_Click();
    QCOMPARE(s->Combo8->currentText(), QStringLiteral("00000002"));
}

void CollectionScreenTest::fixedPathPrintsThenRecords() {
    const QString pdf = printToPdf();
    auto s = open();
    readyCollection(*s);
    host->expect(kPrint, Answer::Yes);
    s->Command4_Click();
    QVERIFY(!s->Picture6->isHidden());
    const ui::PrintPage& page = s->receiptPage();
    QCOMPARE(page.text(QStringLiteral("Label3(0)"))->text, QStringLiteral("00000001"));
    QCOMPARE(page.text(QStringLiteral("Label3(1)"))->text, QStringLiteral("王五"));
    QCOMPARE(page.text(QStringLiteral("Label3(2)"))->text, QStringLiteral("一号楼101"));
    QCOMPARE(page.text(QStringLiteral("Label3(3)"))->text, QStringLiteral("张开票"));
    QCOMPARE(page.text(QStringLiteral("Label3(4)"))->text, QStringLiteral("现金"));
    QCOMPARE(page.text(QStringLiteral("Label3(5)"))->text, QStringLiteral("2024-03-05"));
    QCOMPARE(page.text(QStringLiteral("Label3(6)"))->text, QStringLiteral("二处"));
    QCOMPARE(page.text(QStringLiteral("Label5(3)"))->text, QStringLiteral("2"));
    QCOMPARE(page.text(QStringLiteral("Label5(4)"))->text, QStringLiteral("25.00"));
    QCOMPARE(page.text(QStringLiteral("Label11"))->text, QStringLiteral("1050.00"));
    QCOMPARE(page.text(QStringLiteral("Label10"))->text, QStringLiteral("壹仟零伍拾圆整"));
    QCOMPARE(s->Picture7->page().texts.size(), page.texts.size());
    // The page stays centred in the backdrop.
    s->resize(1500, 900);
    QCOMPARE(s->Picture7->x(), (s->Picture6->width() - s->Picture7->width()) / 2);
    QCOMPARE(s->Picture7->y(), (s->Picture6->height() - s->Picture7->height()) / 2);
    verifyNothingRecorded();

    host->expect(kPaper, Answer::Yes).expect(kPrinted, Answer::Yes).expect(kPrintDone);
    s->Command6_Click();
    QVERIFY(QFile::exists(pdf));
    QString error;
    const auto words = testsupport::readPdfWords(pdf, &error);
    QVERIFY2(testsupport::findPdfWord(words, QStringLiteral("00000001")), qPrintable(error));
    QVERIFY(testsupport::findPdfWord(words, QStringLiteral("门禁卡押金")));
    verifyRecorded(QStringLiteral("00000001"));
    verifyClearedForTheNext(*s);
    QVERIFY(s->Picture6->isHidden());
    QVERIFY(!s->Picture4->isEnabled());
}

void CollectionScreenTest::fixedPathNoAfterPrintingRecordsNothing() {
    const QString pdf = printToPdf();
    auto s = open();
    readyCollection(*s);
    host->expect(kPrint, Answer::Yes);
    s->Command4_Click();
    host->expect(kPaper, Answer::No);
    s->Command6_Click();
    QVERIFY(!QFile::exists(pdf));
    host->expect(kPaper, Answer::Yes).expect(kPrinted, Answer::No);
    s->Command6_Click();
    QVERIFY(QFile::exists(pdf));
    QVERIFY(!s->Picture6->isHidden());
    verifyNothingRecorded();
    // Printing again prints the same receipt; closing records nothing either.
    QFile::remove(pdf);
    host->expect(kPaper, Answer::Yes).expect(kPrinted, Answer::No);
    s->Command6_Click();
    QVERIFY(QFile::exists(pdf));
    s->Command3_Click();
    QVERIFY(s->Picture6->isHidden());
    QVERIFY(s->Picture4->isEnabled());
    QCOMPARE(s->Combo8->currentText(), QStringLiteral("00000001"));
    verifyNothingRecorded();
    // Printer set-up cancelled: said so, nothing else.
    host->queuePrinterSetup(false);
    host->expect(QStringLiteral("取消打印机设置!"));
    s->Command7_Click();
}

void CollectionScreenTest::numberTakenBeforePrinting() {
    const QString pdf = printToPdf();
    auto s = open();
    readyCollection(*s);
    host->expect(kPrint, Answer::Yes);
    s->Command4_Click();
    // Another operator issues the number while the preview is open.
    data::execute(
        "UPDATE 票据 SET 开票日期 = '2024-03-05', 付款人 = '别人' WHERE 入库单编号 = 'B1' AND 票据编号 = '00000001'");
    host->expect(kPaper, Answer::Yes)
        .expect(QStringLiteral("票据簿 B1 的票据编号 00000001 已被他人使用，请重新选择票据编号！"));
    s->Command6_Click();
    QVERIFY(!QFile::exists(pdf));
    QVERIFY(s->Picture6->isHidden());
    QCOMPARE(s->Combo8->currentText(), QStringLiteral("00000002"));
    QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 开票日期 IS NOT NULL"), 1);
    QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ"), 0);
    QCOMPARE(s->Text1[1]->text(), QStringLiteral("1050.00"));
}

void CollectionScreenTest::numberTakenOnTheNoPrintPath() {
    auto s = open();
    readyCollection(*s);
    s->Check6->setChecked(true);
    data::execute("UPDATE 票据 SET 作废日期 = '2024-03-05' WHERE 入库单编号 = 'B1' AND 票据编号 = '00000001'");
    host->expect(kNoPrint, Answer::Yes)
        .expect(QStringLiteral("票据簿 B1 的票据编号 00000001 已被他人使用，请重新选择票据编号！"));
    s->Command4_Click();
    QVERIFY(!host->texts().contains(kDone));
    QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ"), 0);
    QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据开票数据"), 0);
    QCOMPARE(s->Combo8->currentText(), QStringLiteral("00000002"));
    QCOMPARE(cell(*s, 1, col::Amount), QStringLiteral("1000.00"));
    // On the number offered now the collection goes through.
    host->expect(kNoPrint, Answer::Yes).expect(kDone);
    s->Command4_Click();
    QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ WHERE 发票号码 = '00000002'"), 2);
}

void CollectionScreenTest::failureMidway_data() {
    QTest::addColumn<bool>("printed");
    QTest::newRow("no print") << false;
    QTest::newRow("after a confirmed print") << true;
}

void CollectionScreenTest::failureMidway() {
    QFETCH(bool, printed);
    printToPdf();
    auto s = open();
    readyCollection(*s);
    s->Check6->setChecked(!printed);
    data::setStatementHook([](const QString& sql, const QVariantList&) {
        if (sql.contains(QStringLiteral("INSERT INTO 票据开票数据")))
            throw data::DbError(QStringLiteral("磁盘已满"));
    });
    const QString failed =
        QStringLiteral("押金收款（票据簿 B1，票据编号 00000001）保存失败，已全部撤销！\r\n错误描述：磁盘已满");
    if (printed) {
        host->expect(kPrint, Answer::Yes);
        s->Command4_Click();
        host->expect(kPaper, Answer::Yes).expect(kPrinted, Answer::Yes).expect(failed);
        s->Command6_Click();
        QVERIFY(!host->texts().contains(kPrintDone));
        QVERIFY(!s->Picture6->isHidden());
        QVERIFY(s->Picture4->isEnabled());
    } else {
        host->expect(kNoPrint, Answer::Yes).expect(failed);
        s->Command4_Click();
        QVERIFY(!host->texts().contains(kDone));
    }
    QCOMPARE(int(host->last().icon), int(ui::Icon::Critical));
    data::setStatementHook({});
    verifyNothingRecorded();
    // The screen is as it was: the same number, the items and the total.
    QCOMPARE(s->Combo5->currentText(), QStringLiteral("B1 押金收据"));
    QCOMPARE(s->Combo8->currentText(), QStringLiteral("00000001"));
    QCOMPARE(s->Text1[1]->text(), QStringLiteral("1050.00"));
    QCOMPARE(cell(*s, 2, col::Item), QStringLiteral("门禁卡押金"));
}

// The connection drops at COMMIT: the operator is told what a new connection found. A collection found
// recorded leaves the screen as a recorded one does, so that the same money is not collected again.
void CollectionScreenTest::commitWithoutAnswer_data() {
    QTest::addColumn<bool>("committed");
    QTest::addColumn<bool>("readable"); // a new connection can be had to read the outcome
    QTest::addColumn<bool>("timedOut"); // the commit got no answer in time, the connection did not break
    QTest::addColumn<QString>("message");
    const QString receipt = QStringLiteral("押金收款（票据簿 B1，票据编号 00000001）提交时与数据库服务器的连接中断");
    QTest::newRow("committed before the drop") << true << true << false << receipt + "；重新连接后核对，该笔收款已保存。";
    QTest::newRow("dropped before the commit")
        << false << true << false << receipt + "；重新连接后核对，该笔收款没有保存，可再次保存。";
    QTest::newRow("committed, nothing to read it on")
        << true << false << false
        << receipt + "，重新连接核对没有成功，不能确定是否已保存！\r\n请在网络或服务器恢复后查看票据簿 B1 的票据编号 00000001 "
                     "是否已开票：已开票即已保存，切勿再次收款；未开票才可重新收款。";
    // Not a broken connection: the commit's answer did not come in time.
    const QString unanswered = QStringLiteral("押金收款（票据簿 B1，票据编号 00000001）提交时没有收到数据库服务器的应答");
    QTest::newRow("committed, the answer not in time")
        << true << true << true << unanswered + "；重新连接后核对，该笔收款已保存。";
    QTest::newRow("not committed, the answer not in time")
        << false << true << true << unanswered + "；重新连接后核对，该笔收款没有保存，可再次保存。";
}

void CollectionScreenTest::commitWithoutAnswer() {
    QFETCH(bool, committed);
    QFETCH(bool, readable);
    QFETCH(bool, timedOut);
    QFETCH(QString, message);
    auto s = open();
    readyCollection(*s);
    s->Check6->setChecked(true);
    using L = testsupport::LostCommit;
    testsupport::loseAnswerAtCommit(readable ? (committed ? L::Committed : L::NotCommitted) : L::CommittedReopenFails,
                                    {}, timedOut);
    host->expect(kNoPrint, Answer::Yes).expect(message);
    if (committed && readable)
        host->expect(kDone);
    s->Command4_Click();
    data::setStatementHook({});
    QVERIFY2(host->clean(), qPrintable(host->report()));
    if (!readable) {
        // Saved again once the server is back: the number holds this collection already, and the same
        // money goes on no second number.
        QCOMPARE(s->Text1[1]->text(), QStringLiteral("1050.00"));
        host->expect(kNoPrint, Answer::Yes)
            .expect(kSavedBefore + QStringLiteral("\r\n本次没有重复保存。"))
            .expect(kDone);
        s->Command4_Click();
        QVERIFY2(host->clean(), qPrintable(host->report()));
        verifyRecorded(QStringLiteral("00000001"));
        verifyClearedForTheNext(*s);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 开票日期 IS NOT NULL"), 1);
        return;
    }
    if (committed) {
        verifyRecorded(QStringLiteral("00000001"));
        verifyClearedForTheNext(*s);
        return;
    }
    verifyNothingRecorded();
    QCOMPARE(s->Combo8->currentText(), QStringLiteral("00000001"));
    QCOMPARE(s->Text1[1]->text(), QStringLiteral("1050.00"));
    // Saved again, on the same number, on the connection opened anew.
    host->expect(kNoPrint, Answer::Yes).expect(kDone);
    s->Command4_Click();
    verifyRecorded(QStringLiteral("00000001"));
}

// Two screens under one login collect two deposits of the same payer on the number both were offered: the
// second is told the number is taken, whichever path it takes, and keeps its money on its panel.
void CollectionScreenTest::anotherScreenTookTheNumber_data() {
    QTest::addColumn<bool>("printed");
    QTest::newRow("no print") << false;
    QTest::newRow("print") << true;
}

void CollectionScreenTest::anotherScreenTookTheNumber() {
    QFETCH(bool, printed);
    const QString pdf = printToPdf();
    auto first = open();
    readyCollection(*first);
    auto second = open();
    readyCollection(*second);
    clickCell(*second, 1, col::Amount);
    type(*second, "1950");
    QCOMPARE(second->Text1[1]->text(), QStringLiteral("2000.00"));

    first->Check6->setChecked(true);
    host->expect(kNoPrint, Answer::Yes).expect(kDone);
    first->Command4_Click();
    verifyRecorded(QStringLiteral("00000001"));
    QFile::remove(pdf);

    const QString taken = QStringLiteral("票据簿 B1 的票据编号 00000001 已被他人使用，请重新选择票据编号！");
    second->Check6->setChecked(!printed);
    if (printed) {
        host->expect(kPrint, Answer::Yes);
        second->Command4_Click();
        host->expect(kPaper, Answer::Yes).expect(taken);
        second->Command6_Click();
        QVERIFY(!QFile::exists(pdf));
    } else {
        host->expect(kNoPrint, Answer::Yes).expect(taken);
        second->Command4_Click();
    }
    QVERIFY2(host->clean(), qPrintable(host->report()));
    verifyRecorded(QStringLiteral("00000001"));
    QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ"), 2);
    QCOMPARE(second->Combo8->currentText(), QStringLiteral("00000002"));
    QCOMPARE(second->Text1[1]->text(), QStringLiteral("2000.00"));
    QCOMPARE(cell(*second, 1, col::Amount), QStringLiteral("1950.00"));
}

// A collection whose commit got no answer and whose outcome could not be read, printed or saved without
// printing: printing it again once the server is back, on either layout, finds the number holding this very
// collection. It is told as saved, with nothing recorded twice and no second number; a receipt already on
// paper is not printed again, one never printed is printed now; a commit that did not happen is printed and
// recorded on the same number.
void CollectionScreenTest::printAgainAfterAnUnansweredCommit_data() {
    QTest::addColumn<bool>("committed");
    QTest::addColumn<bool>("firstPrinted");  // the first attempt printed its receipt (else: saved without)
    QTest::addColumn<bool>("storedLayout");  // the second goes through the stored layout's printing
    for (const bool committed : {true, false})
        for (const bool firstPrinted : {true, false})
            for (const bool storedLayout : {false, true})
                QTest::addRow("%s, first %s, again on the %s layout", committed ? "committed" : "not committed",
                              firstPrinted ? "printed" : "not printed", storedLayout ? "stored" : "fixed")
                    << committed << firstPrinted << storedLayout;
}

void CollectionScreenTest::printAgainAfterAnUnansweredCommit() {
    QFETCH(bool, committed);
    QFETCH(bool, firstPrinted);
    QFETCH(bool, storedLayout);
    const QString pdf = printToPdf();
    auto s = open();
    readyCollection(*s);
    using L = testsupport::LostCommit;
    unansweredAttempt(*s, committed ? L::CommittedReopenFails : L::NotCommittedReopenFails, firstPrinted);
    QCOMPARE(QFile::exists(pdf), firstPrinted);
    QFile::remove(pdf);

    // Printed again.
    const bool printsNow = !committed || !firstPrinted;
    const QString savedBefore = kSavedBefore + QStringLiteral("\r\n本次没有重复保存。");
    s->Check6->setChecked(false);
    int layoutOpened = 0;
    if (storedLayout) {
        s->Option3->setEnabled(true);
        s->Option3->setChecked(true);
        s->openStoredLayoutPrinting = [&](QWidget& opener, const collection::DepositReceiptPrintRequest&) {
            ++layoutOpened;
            opener.findChild<QPushButton*>(QStringLiteral("Command4"))->setProperty("Tag", QStringLiteral("00000001"));
        };
        host->expect(kPrint, Answer::Yes);
        if (committed)
            host->expect(savedBefore);
        s->Command4_Click();
        QCOMPARE(layoutOpened, printsNow ? 1 : 0);
    } else {
        host->expect(kPrint, Answer::Yes);
        s->Command4_Click();
        host->expect(kPaper, Answer::Yes);
        if (printsNow)
            host->expect(kPrinted, Answer::Yes);
        if (committed)
            host->expect(savedBefore);
        host->expect(kPrintDone);
        s->Command6_Click();
        QCOMPARE(QFile::exists(pdf), printsNow);
        QVERIFY(s->Picture6->isHidden());
        QVERIFY(!s->Picture4->isEnabled());
    }
    QVERIFY2(host->clean(), qPrintable(host->report()));
    verifyRecorded(QStringLiteral("00000001"));
    QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ"), 2);
    verifyClearedForTheNext(*s);
}

// The collection on 00000001 was made although its commit got no answer; the payer then hands over another
// amount and the operator changes the first item before saving or printing again. The number holds what was
// saved: the operator is told so and that the change was not saved; no paper shows what the number does not
// hold, and the panel keeps the change, to be collected on the next number.
void CollectionScreenTest::editedAfterAnUnansweredCommit_data() {
    addWays();
}

void CollectionScreenTest::editedAfterAnUnansweredCommit() {
    QFETCH(int, way);
    auto s = open();
    readyCollection(*s);
    unansweredAttempt(*s, testsupport::LostCommit::CommittedReopenFails, false);
    clickCell(*s, 1, col::Amount);
    type(*s, "1950");
    QCOMPARE(s->Text1[1]->text(), QStringLiteral("2000.00"));

    refusedWithoutPaper(*s, Way(way),
                        kSavedBefore + QStringLiteral("\r\n此后在界面上所做的修改没有保存。") +
                            (Way(way) == Way::NoPrint ? QString() : kNotPrinted));
    verifyRecorded(QStringLiteral("00000001"));
    QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ"), 2);
    QVERIFY(s->Picture6->isHidden());
    QVERIFY(s->Picture4->isEnabled());
    QCOMPARE(s->Text1[1]->text(), QStringLiteral("2000.00"));
    QCOMPARE(cell(*s, 1, col::Amount), QStringLiteral("1950.00"));
    QCOMPARE(s->Combo8->currentText(), QStringLiteral("00000002"));

    // Saved again, the change goes on the number offered now.
    s->Check6->setChecked(true);
    host->expect(kNoPrint, Answer::Yes).expect(kDone);
    s->Command4_Click();
    QVERIFY2(host->clean(), qPrintable(host->report()));
    QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 票据编号 = '00000002' AND 金额 = 2000"), 1);
    QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ WHERE 发票号码 = '00000002'"), 2);
    QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 票据编号 = '00000001' AND 金额 = 1050"), 1);
}

// The commit on 00000001 got no answer and was not made; another terminal then issues 00000001. However the
// operator goes on, the number is told as taken before any paper.
void CollectionScreenTest::numberIssuedElsewhereAfterAnUnansweredCommit_data() {
    addWays();
}

void CollectionScreenTest::numberIssuedElsewhereAfterAnUnansweredCommit() {
    QFETCH(int, way);
    auto s = open();
    readyCollection(*s);
    unansweredAttempt(*s, testsupport::LostCommit::NotCommittedReopenFails, false);
    data::execute(
        "UPDATE 票据 SET 开票日期 = '2024-03-05', 付款人 = '别人' WHERE 入库单编号 = 'B1' AND 票据编号 = '00000001'");

    refusedWithoutPaper(*s, Way(way),
                        QStringLiteral("票据簿 B1 的票据编号 00000001 已被他人使用，请重新选择票据编号！"));
    QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ"), 0);
    QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据开票数据"), 0);
    QCOMPARE(s->Combo8->currentText(), QStringLiteral("00000002"));
    QCOMPARE(s->Text1[1]->text(), QStringLiteral("1050.00"));
}

// The commit on 00000001 got no answer but was made; the operator chooses the book again, which now offers
// 00000002, and saves or prints the same collection there. It is told as saved on 00000001, and is not
// recorded a second time.
void CollectionScreenTest::anotherNumberAfterAnUnansweredCommit_data() {
    addWays();
}

void CollectionScreenTest::anotherNumberAfterAnUnansweredCommit() {
    QFETCH(int, way);
    auto s = open();
    readyCollection(*s);
    unansweredAttempt(*s, testsupport::LostCommit::CommittedReopenFails, false);
    s->Combo5->setCurrentIndex(0);
    s->Combo5_Click();
    QCOMPARE(s->Combo8->currentText(), QStringLiteral("00000002"));

    refusedWithoutPaper(*s, Way(way),
                        kSavedBefore + QStringLiteral("\r\n本次没有重复保存，票据编号 00000002 没有使用。") +
                            (Way(way) == Way::NoPrint ? QString() : kNotPrinted));
    verifyRecorded(QStringLiteral("00000001"));
    QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ"), 2);
    QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据开票数据"), 2);
    QVERIFY(s->Picture6->isHidden());
    verifyClearedForTheNext(*s);
}

// The server is still away when the operator saves or prints again, on the same number or another: nothing
// is recorded or printed, and the number to check is named.
void CollectionScreenTest::outcomeStillUnknown_data() {
    QTest::addColumn<int>("way");
    QTest::addColumn<bool>("anotherNumber");
    for (const Way w : {Way::NoPrint, Way::FixedLayout, Way::StoredLayout})
        for (const bool another : {false, true})
            QTest::addRow("%s, %s",
                          w == Way::NoPrint       ? "saved"
                          : w == Way::FixedLayout ? "fixed"
                                                  : "stored",
                          another ? "another number" : "the same number")
                << int(w) << another;
}

void CollectionScreenTest::outcomeStillUnknown() {
    QFETCH(int, way);
    QFETCH(bool, anotherNumber);
    auto s = open();
    readyCollection(*s);
    if (anotherNumber) // the attempt on 00000002, and 00000001 chosen after it
        s->Combo8->setCurrentIndex(1);
    unansweredAttempt(*s, testsupport::LostCommit::CommittedReopenFails, false, false);
    const QString number = s->Combo8->currentText();
    if (anotherNumber)
        s->Combo8->setCurrentIndex(0);

    refusedWithoutPaper(
        *s, Way(way),
        QStringLiteral(
            "押金收款（票据簿 B1，票据编号 %1）此前提交时没有收到数据库服务器的应答，至今仍不能确定是否已保存，"
            "本次没有保存%2！\r\n请在网络或服务器恢复后查看票据簿 B1 的票据编号 %1 是否已开票：已开票即已保存，"
            "切勿再次收款；未开票才可重新收款。")
            .arg(number, Way(way) == Way::NoPrint ? QString() : QStringLiteral("，也没有打印")));
    data::setStatementHook({});
    QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 开票日期 IS NOT NULL"), 1);
    QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ"), 2);
    QCOMPARE(s->Text1[1]->text(), QStringLiteral("1050.00"));
}

// Closing the screen while a collection's outcome is unsettled reads its number once more: still unknown,
// the number to check is named; found saved, what it holds is told; found not saved, nothing is said.
void CollectionScreenTest::closingNamesTheUnsettledNumber_data() {
    QTest::addColumn<int>("how");
    QTest::addColumn<bool>("serverBack");
    QTest::addColumn<QString>("told");
    using L = testsupport::LostCommit;
    QTest::newRow("still unknown")
        << int(L::CommittedReopenFails) << false
        << QStringLiteral(
               "押金收款（票据簿 B1，票据编号 00000001）此前提交时没有收到数据库服务器的应答，至今仍不能确定是否"
               "已保存！\r\n请在网络或服务器恢复后查看票据簿 B1 的票据编号 00000001 是否已开票：已开票即已保存，"
               "切勿再次收款；未开票才可重新收款。");
    QTest::newRow("saved") << int(L::CommittedReopenFails) << true << kSavedBefore;
    QTest::newRow("not saved") << int(L::NotCommittedReopenFails) << true << QString();
}

void CollectionScreenTest::closingNamesTheUnsettledNumber() {
    QFETCH(int, how);
    QFETCH(bool, serverBack);
    QFETCH(QString, told);
    auto s = open();
    readyCollection(*s);
    unansweredAttempt(*s, testsupport::LostCommit(how), false, serverBack);
    if (!told.isEmpty())
        host->expect(told);
    s->Command1_Click();
    data::setStatementHook({});
    QVERIFY2(host->clean(), qPrintable(host->report()));
    QVERIFY(!s->isVisible());
}

void CollectionScreenTest::printThatCannotStart_data() {
    QTest::addColumn<QString>("file");
    // A system without any printer offers a PDF printer with no file to write.
    QTest::newRow("no printer") << QString();
    QTest::newRow("a file that cannot be written") << QStringLiteral("/nonexistent-folder/receipt.pdf");
}

void CollectionScreenTest::printThatCannotStart() {
    QFETCH(QString, file);
    ui::currentPrinter().setOutputFileName(file);
    auto s = open();
    readyCollection(*s);
    host->expect(kPrint, Answer::Yes);
    s->Command4_Click();
    host->expect(kPaper, Answer::Yes).expectAny();
    s->Command6_Click();
    QVERIFY(host->last().text.startsWith(QStringLiteral("押金收据未能打印：")));
    QVERIFY(!host->texts().contains(kPrinted));
    QVERIFY(!s->Picture6->isHidden());
    verifyNothingRecorded();

    // A printer chosen in the set-up afterwards prints.
    const QString pdf = printDir.filePath(QStringLiteral("chosen.pdf"));
    host->queuePrinterChoice([&pdf](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
    });
    s->Command7_Click();
    host->expect(kPaper, Answer::Yes).expect(kPrinted, Answer::No);
    s->Command6_Click();
    QVERIFY(QFile::exists(pdf));
    verifyNothingRecorded();
}

// The collection saved without printing got no answer at its commit but was made; its receipt is then
// printed on the fixed layout, and the printer fails. The operator is told that it is saved on its number,
// not that it was not saved, and it is not recorded again.
void CollectionScreenTest::printThatCannotStartAfterTheAttemptIsFoundSaved() {
    auto s = open();
    readyCollection(*s);
    unansweredAttempt(*s, testsupport::LostCommit::CommittedReopenFails, false);
    ui::currentPrinter().setOutputFileName(QStringLiteral("/nonexistent-folder/receipt.pdf"));
    s->Check6->setChecked(false);
    host->expect(kPrint, Answer::Yes);
    s->Command4_Click();
    host->expect(kPaper, Answer::Yes).expectAny();
    s->Command6_Click();
    QVERIFY2(host->clean(), qPrintable(host->report()));
    const QString told = host->last().text;
    QVERIFY(told.startsWith(QStringLiteral("押金收据未能打印：")));
    QVERIFY2(!told.contains(QStringLiteral("未保存")), qPrintable(told));
    QVERIFY2(told.endsWith(QStringLiteral("请检查打印机后重新打印。\r\n") + kSavedBefore), qPrintable(told));
    QVERIFY(!s->Picture6->isHidden());
    verifyRecorded(QStringLiteral("00000001"));

    // Printed once the printer works: the number's receipt goes to paper, and nothing is recorded again.
    const QString pdf = printToPdf();
    host->expect(kPaper, Answer::Yes)
        .expect(kPrinted, Answer::Yes)
        .expect(kSavedBefore + QStringLiteral("\r\n本次没有重复保存。"))
        .expect(kPrintDone);
    s->Command6_Click();
    QVERIFY2(host->clean(), qPrintable(host->report()));
    QVERIFY(QFile::exists(pdf));
    verifyRecorded(QStringLiteral("00000001"));
    verifyClearedForTheNext(*s);
}

void CollectionScreenTest::storedLayoutHandOff_data() {
    QTest::addColumn<QString>("result");
    QTest::newRow("printed") << "00000099";
    QTest::newRow("left without printing") << "";
}

void CollectionScreenTest::storedLayoutHandOff() {
    QFETCH(QString, result);
    auto s = open();
    readyCollection(*s);
    s->Option3->setEnabled(true);
    s->Option3->setChecked(true);
    QVERIFY(!s->Option1->isChecked());
    s->Command4->setProperty("Tag", QStringLiteral("left over"));
    int calls = 0;
    collection::DepositReceiptPrintRequest seen;
    QString tagWhenOpened;
    s->openStoredLayoutPrinting = [&](QWidget& opener, const collection::DepositReceiptPrintRequest& request) {
        ++calls;
        seen = request;
        auto* command = opener.findChild<QPushButton*>(QStringLiteral("Command4"));
        tagWhenOpened = command->property("Tag").toString();
        // The printing screen reads the entries by name and writes its result into the tag.
        QCOMPARE(opener.findChild<QComboBox*>(QStringLiteral("Combo8"))->currentText(), QStringLiteral("00000001"));
        command->setProperty("Tag", result);
    };
    host->expect(kPrint, Answer::Yes);
    s->Command4_Click();
    QCOMPARE(calls, 1);
    QCOMPARE(seen.purposeWord, QStringLiteral("押金收款"));
    QCOMPARE(seen.receiptType, QStringLiteral("9 押金收据"));
    QCOMPARE(seen.receiptNo, QStringLiteral("00000001"));
    QVERIFY(seen.printingAllowed);
    QCOMPARE(tagWhenOpened, QString());
    QVERIFY(s->Picture6->isHidden());
    if (result.isEmpty()) {
        verifyNothingRecorded();
        QCOMPARE(s->Combo8->currentText(), QStringLiteral("00000001"));
    } else {
        // Recorded on the number chosen here, whatever the result says.
        verifyRecorded(QStringLiteral("00000001"));
        verifyClearedForTheNext(*s);
    }
}

void CollectionScreenTest::contractNumberWithABlank() {
    testsupport::contract({.id = 4,
                           .contractNo = "HT 002",
                           .counterparty = "某商行",
                           .rooms = {32},
                           .noEndDate = true,
                           .location = "商楼302",
                           .customerNo = "K2"});
    data::execute("INSERT INTO 客户信息 (客户编号, 税号, 账号) VALUES ('K2', '9132Y', '6228 02')");
    auto s = open();
    chooseOffice(*s, "3");
    clickNode(*s, "HHT 002L3");
    QCOMPARE(s->CurrentContractNo, QStringLiteral("HT 002"));
    QCOMPARE(s->Text5[0]->text(), QStringLiteral("某商行"));
    QCOMPARE(s->Text5[1]->text(), QStringLiteral("9132Y"));
    QCOMPARE(s->Text5[3]->text(), QStringLiteral("6228 02"));
    chooseType(*s, "9");
    chooseItem(*s, 1, "01");
    clickCell(*s, 1, col::Amount);
    type(*s, "500");
    s->Check6->setChecked(true);
    host->expect(kNoPrint, Answer::Yes).expect(kDone);
    s->Command4_Click();
    QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 开票日期 IS NOT NULL AND 合同编号 = 'HT 002' "
                      "AND 付款人 = '某商行' AND 税号 = '9132Y' AND ZH_ID IS NULL"),
             1);
    QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ WHERE 合同编号 = 'HT 002'"), 1);
}

void CollectionScreenTest::numbersPastTheRangeAreRefused_data() {
    QTest::addColumn<QStringList>("before"); // 数量, 单价, 押金 of row 2 before the entry
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");

    const QString product = QStringLiteral("数量乘以单价超出允许的金额范围，请检查输入的数量和单价！");
    const QString number = QStringLiteral("输入的数字超出允许的范围！");
    const QString total = QStringLiteral("押金合计超出允许的金额范围，请检查输入的押金！");
    QTest::newRow("price × quantity") << QStringList({"1000000", "", ""}) << int(col::UnitPrice) << "100000000000"
                                      << product;
    QTest::newRow("quantity × price") << QStringList({"", "100000000000.00", ""}) << int(col::Quantity) << "1000000"
                                      << product;
    QTest::newRow("a quantity past the range")
        << QStringList({"", "", ""}) << int(col::Quantity) << "99999999999999999999" << number;
    QTest::newRow("a price past the range")
        << QStringList({"2", "", ""}) << int(col::UnitPrice) << "1000000000000000" << number;
    QTest::newRow("an amount past the range")
        << QStringList({"", "", ""}) << int(col::Amount) << "922337203685478" << number;
    const QString unitPrice = QStringLiteral("押金除以数量得出的单价超出允许的范围，请检查输入的押金和数量！");
    QTest::newRow("amount ÷ quantity") << QStringList({"0.0001", "", ""}) << int(col::Amount) << "100000000000"
                                       << unitPrice;
    QTest::newRow("the total by an amount")
        << QStringList({"", "", ""}) << int(col::Amount) << "100000000000000" << total;
    QTest::newRow("the total by a product")
        << QStringList({"2", "", "1.00"}) << int(col::UnitPrice) << "50000000000000" << total;
    // Within the range, but of more digits than the database keeps exactly: stored, they would be read
    // back as other amounts.
    QTest::newRow("an amount not kept exactly")
        << QStringList({"", "", ""}) << int(col::Amount) << "90071992547409.93" << number;
    QTest::newRow("a price not kept exactly")
        << QStringList({"1", "", ""}) << int(col::UnitPrice) << "90071992547409.93" << number;
    QTest::newRow("a product not kept exactly")
        << QStringList({"11", "", ""}) << int(col::UnitPrice) << "9999999999999.99" << product;
    QTest::newRow("a unit price not kept exactly")
        << QStringList({"0.3", "", ""}) << int(col::Amount) << "3000000000000.01" << unitPrice;
    QTest::newRow("a total not kept exactly") << QStringList({"", "", ""}) << int(col::Amount) << "0.01" << total;
}

// Row 1 holds 900000000000000.00 of the at most 922337203685477.58 an amount holds; row 2 gets the
// entry. A refused entry changes no number and no total, and stays open for correcting.
void CollectionScreenTest::numbersPastTheRangeAreRefused() {
    QFETCH(QStringList, before);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    auto s = open();
    chooseOffice(*s, "2");
    clickNode(*s, "L1S11Z7");
    chooseItem(*s, 1, "01");
    clickCell(*s, 1, col::Amount);
    type(*s, "900000000000000");
    QCOMPARE(s->Text1[1]->text(), QStringLiteral("900000000000000.00"));
    chooseItem(*s, 2, "02");
    for (int i = 0; i < 3; ++i)
        s->MSFlexGrid2->setTextMatrix(2, col::Quantity + i, before[i]);
    clickCell(*s, 2, column);
    host->expect(message);
    type(*s, typed);
    QCOMPARE(host->last().title, QStringLiteral("系统提示"));
    QCOMPARE(int(host->last().icon), int(ui::Icon::Information));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(cell(*s, 2, col::Quantity + i), before[i]);
    QCOMPARE(cell(*s, 1, col::Amount), QStringLiteral("900000000000000.00"));
    QCOMPARE(s->Text1[1]->text(), QStringLiteral("900000000000000.00"));
    QCOMPARE(s->MSFlexGrid2->Row(), 2);
    QCOMPARE(s->MSFlexGrid2->Col(), column);
    QVERIFY(!s->Text3->isHidden());
    QCOMPARE(s->Text3->text(), typed);
    // Corrected, the entry is taken.
    type(*s, QStringLiteral("3"));
    QCOMPARE(cell(*s, 2, column), column == col::Quantity ? QStringLiteral("3") : QStringLiteral("3.00"));
}

// A number typed before the row had an item stays in its cell; once the row has one, the collection is
// refused rather than recorded with that number read as 0.
void CollectionScreenTest::rowPastTheRangeIsNotRecorded() {
    auto s = open();
    chooseOffice(*s, "2");
    clickNode(*s, "L1S11Z7");
    chooseType(*s, "9");
    chooseItem(*s, 1, "01");
    clickCell(*s, 1, col::Amount);
    type(*s, "100");
    clickCell(*s, 2, col::Amount);
    host->expect(kNoItem);
    type(*s, "99999999999999999999");
    chooseItem(*s, 2, "02");
    s->Check6->setChecked(true);
    host->expect(QStringLiteral("第2行押金项目的数量、单价或押金超出允许的范围，请重新输入！"));
    s->Command4_Click();
    verifyNothingRecorded();
}

// The operator is not among the department's staff and no method is called 现金: 开票人, 收款人 and
// 收款方式 stay unchosen and are recorded as empty texts.
void CollectionScreenTest::unchosenListsRecordEmptyTexts() {
    data::execute("DELETE FROM 岗位信息new WHERE 工号 = 'e1'");
    data::execute("DELETE FROM 收款方式列表 WHERE 收款方式 = '现金'");
    auto s = open();
    QCOMPARE(s->Combo2->currentIndex(), -1);
    QCOMPARE(s->Combo6->currentIndex(), -1);
    QCOMPARE(s->Combo7->currentIndex(), -1);
    readyCollection(*s);
    s->Check6->setChecked(true);
    host->expect(kNoPrint, Answer::Yes).expect(kDone);
    s->Command4_Click();
    QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 开票日期 IS NOT NULL AND 开票人 = '' AND 收款人 = '' "
                      "AND 收款方式 = ''"),
             1);
    QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ WHERE 收款人 = '' AND 收款方式 = ''"), 2);
}

QTEST_MAIN(CollectionScreenTest)
#include "tst_collection_screen.moc"
