/*
 * Drives the deposit-item settings screen frm押金项目设置 end to end. Each test opens it in a fresh
 * QMdiArea over a new TestDb, with a ScriptedHost that answers the message boxes the screen
 * raises. Expected messages, and the answers to questions, are queued with host->expect before the
 * action, and clean()/report() afterwards compare what was shown with that script. Grid1 lists the
 * deposit items with a trailing blank row for a new item, the editor shows the current row in mode
 * 新增 or 修正, and the account tree TreeView1 is laid over the grid by the two account buttons.
 * Statement hooks make chosen SQL throw DbError to reach the failure paths.
 */
#include "app/main_window.h"
#include "data/sql.h"
#include "settings/deposit_item_screen.h"
#include "support/builders.h"
#include "support/scripted_host.h"
#include "support/test_db.h"
#include "ui/busy.h"
#include "ui/flex_grid.h"
#include "ui/keyed_tree.h"
#include "ui/status_panels.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlRecord>
#include <QToolButton>
#include <QtTest>

#include <memory>

using testsupport::queryInt;

namespace {

// Title expected on the screen's information and question boxes. A failed code proposal during
// load is titled with the application name instead.
const QString kTitle = QStringLiteral("系统提示");


} // namespace

class TestDepositItemScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDb> db;
    // Created in init after the database and released before it in cleanup, so no message can
    // arrive after the host is gone.
    std::unique_ptr<testsupport::ScriptedHost> host;
    // Created only by open(), so tests that build their own window leave it null. cleanup resets
    // it first, which closes the screen before the host and the database go.
    std::unique_ptr<QMdiArea> area;

    // Accounts: 1001 现金; 2241 其他应付款 with 224101 押金 and 224102 装修押金; 2221 应交税费 with
    // 222101 应交增值税. Items: deposit items 01 (receipt, no rate) and 02 (invoice, 6, tax account,
    // remark); 10 is a charge item of another category, so the next code is 11.
    void seed() {
        using testsupport::ledgerAccount;
        ledgerAccount("1001", "现金");
        ledgerAccount("2241", "其他应付款");
        ledgerAccount("224101", "押金", "2241");
        ledgerAccount("224102", "装修押金", "2241");
        ledgerAccount("2221", "应交税费");
        ledgerAccount("222101", "应交增值税", "2221");
        // Item 10 has 押金 = 0, so the grid lists only 01 and 02, yet its code raises the proposal
        // to 11.
        testsupport::runStatements({
            "INSERT INTO SETUPSFXM (DH, XM, 显示名称, 收费类别, 对应科目, 票据类型, 税率, 应税科目, bz, 押金) "
            "VALUES ('01', '装修押金', '装修', '押金', '224102', '收据', NULL, NULL, NULL, 1)",
            "INSERT INTO SETUPSFXM (DH, XM, 显示名称, 收费类别, 对应科目, 票据类型, 税率, 应税科目, bz, 押金) "
            "VALUES ('02', '门禁卡押金', '门禁卡', '押金', '224101', '发票', 6, '222101', '备注甲', 1)",
            "INSERT INTO SETUPSFXM (DH, XM, 收费类别, 对应科目, 押金) VALUES ('10', '物业费', '物业费', '600101', 0)",
        });
    }

    // The area is shown at 1400x900 before the screen opens, so geometry, visibility and focus
    // checks see real widgets. The screen is returned for direct access to its controls.
    frm押金项目设置* open() {
        area = std::make_unique<QMdiArea>();
        area->resize(1400, 900);
        area->show();
        return frm押金项目设置::open(area.get());
    }

    // Sets the current row and emits Click as a mouse click would. setRow alone is the keyboard
    // path exercised in currentRowFillsEditor.
    static void click(frm押金项目设置* s, int row) {
        s->Grid1->setRow(row);
        Q_EMIT s->Grid1->Click();
    }

    // Row 0 is the header, so collection starts at row 1 and ends with the blank row, which is
    // empty except for the arrow in column 0.
    static QStringList column(frm押金项目设置* s, int col) {
        QStringList out;
        for (int r = 1; r < s->Grid1->Rows(); ++r)
            out << s->Grid1->TextMatrix(r, col);
        return out;
    }

    // Fills the editor of a new item with everything required.
    static void fillNew(frm押金项目设置* s, const QString& code) {
        // Text1[0] holds the code, Text1[1] the name, Text3 the display name, and Text2 the
        // account as "code name". Rate, tax account and remark stay empty.
        s->Text1[0]->setText(code);
        s->Text1[1]->setText(QStringLiteral("钥匙押金"));
        s->Text3->setText(QStringLiteral("钥匙"));
        s->Text2->setText(QStringLiteral("224101 押金"));
    }

    bool clean() const { return host->clean(); }

private Q_SLOTS:
    void init() {
        db = std::make_unique<testsupport::TestDb>();
        host = std::make_unique<testsupport::ScriptedHost>();
    }
    // Order matters: the screen in the area goes first, then the host it reports to, then the
    // database.
    void cleanup() {
        area.reset();
        host.reset();
        db.reset();
    }

    void loadListsItems();
    void loadWithoutItems();
    void loadGoesOnPastNullCodeAndName();
    void failures_data();
    void failures();
    void sortOrders_data();
    void sortOrders();
    void currentRowFillsEditor();
    void checks_data();
    void checks();
    void insertNewItem();
    void insertRefusesExistingCode();
    void updateEditedRow();
    void updateOfDeletedItemIsReported();
    void deleteItem_data();
    void deleteItem();
    void deleteOnlyItem();
    void deleteRefusedWhileInUse();
    void committedStepStandsWhenNoCodeFollows_data();
    void committedStepStandsWhenNoCodeFollows();
    void pickerOpensAndCloses();
    void pickAccount_data();
    void pickAccount();
    void pickTaxAccount();
    void pickOnEmptyTree();
    void locateCommands();
    void tabOrder();
    void enterMovesOn();
    void ctrlUnlocksOnlyNewCode();
    void hiddenMenuItemOpensScreen();
    void activation();
};

// Two items plus the blank row give Rows 4 with the blank row at 3. Column 0 numbers the rows and
// shows "→" on the current one. A null rate shows "0", a stored 6 shows "6.00", and a missing tax
// account or remark shows empty. The editor starts in 新增 on the blank row with code 11 locked and
// the 收据 option (Option2[1]) set. The hidden tree holds all six accounts, matching AccountRow.
void TestDepositItemScreen::loadListsItems() {
    seed();
    auto* s = open();
    QCOMPARE(s->Grid1->Cols(), 10);
    QCOMPARE(s->Grid1->TextMatrix(0, 1), QStringLiteral("项目代号"));
    QCOMPARE(s->Grid1->TextMatrix(0, 7), QStringLiteral("税率  "));
    QCOMPARE(s->Grid1->Rows(), 4);
    QCOMPARE(s->blankRow, 3);
    QCOMPARE(column(s, 0), QStringList({"1", "2", "→"}));
    QCOMPARE(column(s, 1), QStringList({"01", "02", ""}));
    QCOMPARE(column(s, 4), QStringList({"押金", "押金", ""}));
    QCOMPARE(column(s, 5), QStringList({"224102", "224101", ""}));
    QCOMPARE(column(s, 6), QStringList({"收据", "发票", ""}));
    QCOMPARE(column(s, 7), QStringList({"0", "6.00", ""}));
    QCOMPARE(column(s, 8), QStringList({"", "222101", ""}));
    QCOMPARE(column(s, 9), QStringList({"", "备注甲", ""}));
    QCOMPARE(s->Grid1->Row(), 3);
    QCOMPARE(s->Mode(), QStringLiteral("新增"));
    QCOMPARE(s->StatusBar1->panelText(1), QStringLiteral("状态"));
    QVERIFY(s->StatusBar1->panel(3)->isVisible() && s->StatusBar1->panel(4)->isVisible());  // date and time
    QCOMPARE(s->Text1[0]->text(), QStringLiteral("11"));
    QVERIFY(s->Text1[0]->isReadOnly());
    QVERIFY(s->Option2[1]->isChecked());
    QVERIFY(s->Option4->isChecked());
    QVERIFY(s->Option3[0]->isChecked());
    QVERIFY(!s->Command2->isEnabled());
    QVERIFY(s->TreeView1->isHidden());
    QCOMPARE(s->TreeView1->count(), 6);
    QCOMPARE(int(s->AccountRow.size()), 6);
    QVERIFY2(clean(), qPrintable(host->report()));
}

// An empty table gives only the header and the blank row, and the proposal restarts at 01.
void TestDepositItemScreen::loadWithoutItems() {
    auto* s = open();
    QCOMPARE(s->Grid1->Rows(), 2);
    QCOMPARE(s->Grid1->TextMatrix(1, 0), QStringLiteral("→"));
    QCOMPARE(s->blankRow, 1);
    QCOMPARE(s->Mode(), QStringLiteral("新增"));
    QCOMPARE(s->Text1[0]->text(), QStringLiteral("01"));
    QVERIFY2(clean(), qPrintable(host->report()));
}

// A null name shows as an empty cell and the load carries on to the following row; the single
// account fills the tree.
void TestDepositItemScreen::loadGoesOnPastNullCodeAndName() {
    testsupport::runStatements({"INSERT INTO SETUPSFXM (DH, XM, 押金) VALUES ('03', NULL, 1)",
                                "INSERT INTO SETUPSFXM (DH, XM, 押金) VALUES ('04', '乙', 1)"});
    testsupport::ledgerAccount("1001", "现金");
    auto* s = open();
    QCOMPARE(column(s, 1), QStringList({"03", "04", ""}));
    QCOMPARE(column(s, 2), QStringList({"", "乙", ""}));
    QCOMPARE(s->TreeView1->count(), 1);
    QVERIFY2(clean(), qPrintable(host->report()));
}

// Each row gives a fragment of the statement made to fail, the expected message, and the row count
// left. A failed item read leaves the header and blank row (2). A failed chart read still shows
// the items (4). A failed code proposal reports number and description, and the load carries on.
void TestDepositItemScreen::failures_data() {
    QTest::addColumn<QString>("failing");  // a fragment of the statement that fails
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("rows");
    QTest::newRow("items unreadable: the load stops") << "WHERE 押金 = 1" << "17 Form_Load" << 2;
    QTest::newRow("chart unreadable: the load stops") << "FROM 财务科目" << "17 Form_Load" << 4;
    QTest::newRow("no code proposed: the box stays open") << "SELECT DH FROM SETUPSFXM" << "17 坏了" << 4;
}

void TestDepositItemScreen::failures() {
    QFETCH(QString, failing);
    QFETCH(QString, message);
    QFETCH(int, rows);
    seed();
    // The hook runs before each statement and throws DbError with description 坏了 and number 17
    // when the fragment matches. It is removed after open so later statements run normally.
    data::setStatementHook([failing](const QString& sql, const QVariantList&) {
        if (sql.contains(failing))
            throw data::DbError(QStringLiteral("坏了"), QStringLiteral("17"));
    });
    host->expect(message);
    // Accepts whatever box the activation after the load shows, so only the first message is
    // checked.
    host->expectAny();  // the activation that follows the load
    auto* s = open();
    data::setStatementHook({});
    QCOMPARE(host->messages().front().text, message);
    QCOMPARE(s->Grid1->Rows(), rows);
    // When only the code proposal fails, the code box is left empty and editable, no bill kind
    // option is set, and the box carries the application name as its title.
    if (failing.startsWith(QStringLiteral("SELECT DH"))) {
        QCOMPARE(s->Text1[0]->text(), QString());
        QVERIFY(!s->Text1[0]->isReadOnly());
        QVERIFY(!s->Option2[0]->isChecked() && !s->Option2[1]->isChecked());
        QCOMPARE(host->messages().front().title, QCoreApplication::applicationName());
    }
}

// Each row gives the Option3 index and the expected code order. Renaming 02 to 门禁 (2 characters)
// against 装修押金 (4) puts 02 first when names sort by length. 224101 sorts before 224102, and 发票
// sorts before 收据.
void TestDepositItemScreen::sortOrders_data() {
    QTest::addColumn<int>("option");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("项目名称: length first") << 1 << QStringList{"02", "01", ""};
    QTest::newRow("对应科目") << 2 << QStringList{"02", "01", ""};
    QTest::newRow("票据类型") << 4 << QStringList{"02", "01", ""};
    QTest::newRow("项目代号") << 0 << QStringList{"01", "02", ""};
}

// A re-sort lists the items again, the blank row last and current, the editor on the blank row.
void TestDepositItemScreen::sortOrders() {
    QFETCH(int, option);
    QFETCH(QStringList, codes);
    seed();
    data::execute("UPDATE SETUPSFXM SET XM = '门禁' WHERE DH = '02'");
    auto* s = open();
    // Entering 修正 first shows that a re-sort drops the editor back to 新增.
    click(s, 1);
    QCOMPARE(s->Mode(), QStringLiteral("修正"));
    s->Option3[option]->click();
    QCOMPARE(column(s, 1), codes);
    QCOMPARE(s->Grid1->Row(), 3);
    QCOMPARE(s->Mode(), QStringLiteral("新增"));
    QCOMPARE(s->Text1[0]->text(), QStringLiteral("11"));
    // The rate column is aligned left-bottom after a re-sort as well as after the load.
    QCOMPARE(s->Grid1->ColAlignment(7), ui::FlexGrid::flexAlignLeftBottom);
    QVERIFY2(clean(), qPrintable(host->report()));
}

void TestDepositItemScreen::currentRowFillsEditor() {
    seed();
    auto* s = open();
    // Clicking row 2 moves the arrow and fills the editor. The account boxes show "code name" from
    // the chart, the rate has two decimals, 发票 selects Option2[0], delete opens, and focus lands
    // on the name because the code stays locked.
    click(s, 2);
    QCOMPARE(s->Mode(), QStringLiteral("修正"));
    QCOMPARE(s->Grid1->TextMatrix(2, 0), QStringLiteral("→"));
    QCOMPARE(s->Grid1->TextMatrix(1, 0), QStringLiteral("1"));
    QCOMPARE(s->Text1[0]->text(), QStringLiteral("02"));
    QVERIFY(s->Text1[0]->isReadOnly());
    QCOMPARE(s->Text1[1]->text(), QStringLiteral("门禁卡押金"));
    QCOMPARE(s->Text3->text(), QStringLiteral("门禁卡"));
    QCOMPARE(s->Text2->text(), QStringLiteral("224101 押金"));
    QCOMPARE(s->Text4->text(), QStringLiteral("222101 应交增值税"));
    QCOMPARE(s->Text1[3]->text(), QStringLiteral("6.00"));
    QCOMPARE(s->Text1_2->toPlainText(), QStringLiteral("备注甲"));
    QVERIFY(s->Option2[0]->isChecked());
    QVERIFY(s->Command2->isEnabled());
    QCOMPARE(s->focusWidget(), s->Text1[1]);

    // A bill kind that matches neither option selects neither; an account without a node shows nothing.
    data::execute("UPDATE SETUPSFXM SET 票据类型 = '其他', 对应科目 = '9999' WHERE DH = '01'");
    // Re-sorting by code reloads the grid, so row 1 shows the values just changed in the table
    // before it is clicked.
    s->Option3[0]->click();
    click(s, 1);
    QVERIFY(!s->Option2[0]->isChecked() && !s->Option2[1]->isChecked());
    QCOMPARE(s->Text2->text(), QString());
    // The null rate of item 01 shows as "0" in the rate box.
    QCOMPARE(s->Text1[3]->text(), QStringLiteral("0"));

    // Moving with the keyboard shows the row too, and leaves the focus in the grid.
    s->Grid1->setFocus();
    // Moving the row without a Click fills the editor the same way.
    s->Grid1->setRow(2);
    QCOMPARE(s->Text1[0]->text(), QStringLiteral("02"));
    QCOMPARE(s->Grid1->TextMatrix(2, 0), QStringLiteral("→"));
    QVERIFY2(clean(), qPrintable(host->report()));
}

// Rows follow the check order code, name, account, display name, rate. The rate must be digits
// with at most one point, not a lone point, and no minus sign. focus names the widget expected to
// hold the focus afterwards; empty means the code case, where focus stays on Command3.
void TestDepositItemScreen::checks_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("code") << "" << "" << "" << "" << "" << "请输入押金项目代号！" << "";
    QTest::newRow("name and account: name first") << "20" << "" << "" << "甲" << "" << "请输入押金项目名称！" << "Text1(1)";
    QTest::newRow("account") << "20" << "甲" << "" << "" << "" << "请输入对应科目！" << "Text2";
    QTest::newRow("display name") << "20" << "甲" << "1001 现金" << "" << "" << "请输入显示名称！" << "Text3";
    QTest::newRow("rate with a letter") << "20" << "甲" << "1001 现金" << "甲" << "6a" << "税率只能输入数字！" << "Text1(3)";
    QTest::newRow("rate with two points") << "20" << "甲" << "1001 现金" << "甲" << "1.2.3" << "税率只能输入数字！"
                                          << "Text1(3)";
    QTest::newRow("rate of a point alone") << "20" << "甲" << "1001 现金" << "甲" << "." << "税率只能输入数字！" << "Text1(3)";
    QTest::newRow("negative rate") << "20" << "甲" << "1001 现金" << "甲" << "-6" << "税率只能输入数字！" << "Text1(3)";
}

// The checks run in the operator's order, each with its own text; nothing is written and the editor
// keeps what was typed.
void TestDepositItemScreen::checks() {
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, account);
    QFETCH(QString, display);
    QFETCH(QString, rate);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    auto* s = open();
    s->Text1[0]->setText(code);
    s->Text1[1]->setText(name);
    s->Text2->setText(account);
    s->Text3->setText(display);
    s->Text1[3]->setText(rate);
    // Focus starts on Command3 so the code-check row can show that the focus was not moved.
    s->Command3->setFocus();
    host->expect(message);
    // Command1 is the save command; every case here must stop before any write.
    s->Command1->click();
    QVERIFY2(clean(), qPrintable(host->report()));
    QCOMPARE(host->last().title, kTitle);
    QCOMPARE(host->last().icon, ui::Icon::Information);
    QCOMPARE(s->focusWidget()->objectName(), focus.isEmpty() ? QStringLiteral("Command3") : focus);
    QCOMPARE(queryInt("SELECT count(*) FROM SETUPSFXM"), 0);
    QCOMPARE(s->Text1[1]->text(), name);
    QCOMPARE(s->Text1[3]->text(), rate);
}

// Return inside the remark adds a line break, which is stored as CR LF. After the save the new
// item takes row 3, the blank row moves to 4, and 12 is proposed, this time editable, with focus
// in the code box.
void TestDepositItemScreen::insertNewItem() {
    seed();
    auto* s = open();
    fillNew(s, QStringLiteral("11"));
    s->Text1[3]->setText(QStringLiteral("6"));
    s->Text4->setText(QStringLiteral("222101 应交增值税"));
    s->Text1_2->insertPlainText(QStringLiteral("甲"));
    QTest::keyClick(s->Text1_2, Qt::Key_Return);
    s->Text1_2->insertPlainText(QStringLiteral("乙"));
    s->Command1->click();
    QVERIFY2(clean(), qPrintable(host->report()));
    QCOMPARE(testsupport::chargeItemRow("11"), QStringLiteral("11|钥匙押金|钥匙|押金|224101|收据|6|222101|甲\r\n乙|1"));
    QCOMPARE(s->Grid1->Rows(), 5);
    QCOMPARE(s->blankRow, 4);
    QCOMPARE(column(s, 0), QStringList({"1", "2", "3", "→"}));
    QCOMPARE(s->Grid1->TextMatrix(3, 1), QStringLiteral("11"));
    QCOMPARE(s->Grid1->TextMatrix(3, 4), QStringLiteral("押金"));
    QCOMPARE(s->Grid1->TextMatrix(3, 5), QStringLiteral("224101"));
    QCOMPARE(s->Grid1->TextMatrix(3, 7), QStringLiteral("6.00"));
    QCOMPARE(s->Grid1->TextMatrix(3, 8), QStringLiteral("222101"));
    QCOMPARE(s->Grid1->Row(), 4);
    QCOMPARE(s->Mode(), QStringLiteral("新增"));
    QCOMPARE(s->Text1[0]->text(), QStringLiteral("12"));
    QVERIFY(!s->Text1[0]->isReadOnly());
    QCOMPARE(s->Text1[1]->text(), QString());
    QVERIFY(!s->Command2->isEnabled());
    QCOMPARE(s->focusWidget(), s->Text1[0]);
    click(s, 4);  // clicking the blank row locks the proposed code again
    QVERIFY(s->Text1[0]->isReadOnly());

    // Without a rate the item stores 0; the bill kind follows the option.
    fillNew(s, QStringLiteral("12"));
    // Option2[0] stores 发票; the cleared rate is stored as 0 and shown as 0.00.
    s->Option2[0]->setChecked(true);
    s->Text1[3]->clear();
    s->Command1->click();
    QCOMPARE(testsupport::chargeItemRow("12"), QStringLiteral("12|钥匙押金|钥匙|押金|224101|发票|0|null|null|1"));
    QCOMPARE(s->Grid1->TextMatrix(4, 7), QStringLiteral("0.00"));
    QVERIFY2(clean(), qPrintable(host->report()));
}

// Code 10 belongs to a non-deposit item. The save is refused with its message, row 10 and the grid
// stay as they were, and the typed code stays in the box.
void TestDepositItemScreen::insertRefusesExistingCode() {
    seed();
    auto* s = open();
    fillNew(s, QStringLiteral("10"));  // a charge item of another category
    host->expect(QStringLiteral("该代号已存在,不能新增！"));
    s->Command1->click();
    QVERIFY2(clean(), qPrintable(host->report()));
    QCOMPARE(testsupport::chargeItemRow("10"), QStringLiteral("10|物业费|null|物业费|600101|null|null|null|null|0"));
    QCOMPARE(s->Grid1->Rows(), 4);
    QCOMPARE(s->Text1[0]->text(), QStringLiteral("10"));
}

// The save changes the row being edited, by its own code, and gives it both deposit marks.
void TestDepositItemScreen::updateEditedRow() {
    seed();
    // Setting the category to 其它 lets the test show that saving resets it to 押金.
    data::execute("UPDATE SETUPSFXM SET 收费类别 = '其它' WHERE DH = '02'");
    auto* s = open();
    click(s, 2);
    s->Text1[1]->setText(QStringLiteral("门禁押金"));
    s->Text1[3]->setText(QStringLiteral("13.5"));
    // Clearing the tax account and remark stores nulls for both. Row 01, with its null rate, must
    // stay untouched.
    s->Text4->clear();
    s->Text1_2->clear();
    s->Command1->click();
    QVERIFY2(clean(), qPrintable(host->report()));
    QCOMPARE(testsupport::chargeItemRow("02"), QStringLiteral("02|门禁押金|门禁卡|押金|224101|发票|13.5|null|null|1"));
    QCOMPARE(testsupport::chargeItemRow("01"), QStringLiteral("01|装修押金|装修|押金|224102|收据|null|null|null|1"));
    QCOMPARE(s->Grid1->TextMatrix(2, 2), QStringLiteral("门禁押金"));
    QCOMPARE(s->Grid1->TextMatrix(2, 4), QStringLiteral("押金"));
    QCOMPARE(s->Grid1->TextMatrix(2, 7), QStringLiteral("13.50"));
    QCOMPARE(s->Grid1->TextMatrix(2, 8), QString());
    QCOMPARE(s->Grid1->Rows(), 4);
    QCOMPARE(s->Grid1->Row(), 3);
    QCOMPARE(s->Mode(), QStringLiteral("新增"));
}

void TestDepositItemScreen::updateOfDeletedItemIsReported() {
    seed();
    auto* s = open();
    click(s, 1);
    data::execute("DELETE FROM SETUPSFXM WHERE DH = '01'");  // another station
    s->Text1[1]->setText(QStringLiteral("改"));
    // The grid is reloaded without 01, and the editor returns to the blank row in 新增.
    host->expect(QStringLiteral("该押金项目已不存在"));
    s->Command1->click();
    QVERIFY2(clean(), qPrintable(host->report()));
    QCOMPARE(testsupport::chargeItemRow("01"), QStringLiteral("missing"));
    QCOMPARE(column(s, 1), QStringList({"02", ""}));
    QCOMPARE(s->Mode(), QStringLiteral("新增"));
}

void TestDepositItemScreen::deleteItem_data() {
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("confirmed") << true;
    QTest::newRow("cancelled") << false;
}

// Command2 asks a Yes/No question that names the code in 【】. Yes removes the row, renumbers the
// grid, puts the blank row at 2 and closes delete. No leaves the table and grid alone and stays in
// 修正.
void TestDepositItemScreen::deleteItem() {
    QFETCH(bool, confirmed);
    seed();
    auto* s = open();
    click(s, 1);
    host->expect(QStringLiteral("您确定要删除【01】押金项目吗？"), confirmed ? ui::Answer::Yes : ui::Answer::No);
    s->Command2->click();
    QVERIFY2(clean(), qPrintable(host->report()));
    QCOMPARE(host->last().buttons, ui::Buttons::YesNo);
    QCOMPARE(host->last().icon, ui::Icon::Question);
    QCOMPARE(host->last().title, kTitle);
    if (confirmed) {
        QCOMPARE(testsupport::chargeItemRow("01"), QStringLiteral("missing"));
        QCOMPARE(column(s, 1), QStringList({"02", ""}));
        QCOMPARE(column(s, 0), QStringList({"1", "→"}));
        QCOMPARE(s->blankRow, 2);
        QCOMPARE(s->Mode(), QStringLiteral("新增"));
        QVERIFY(!s->Command2->isEnabled());
    } else {
        QCOMPARE(queryInt("SELECT count(*) FROM SETUPSFXM WHERE DH = '01'"), 1);
        QCOMPARE(column(s, 1), QStringList({"01", "02", ""}));
        QCOMPARE(s->Mode(), QStringLiteral("修正"));
    }
}

// Removing the last item leaves the header and blank row, and the proposal restarts at 01.
void TestDepositItemScreen::deleteOnlyItem() {
    testsupport::depositItem(QStringLiteral("05"));
    auto* s = open();
    click(s, 1);
    host->expect(QStringLiteral("您确定要删除【05】押金项目吗？"), ui::Answer::Yes);
    s->Command2->click();
    QVERIFY2(clean(), qPrintable(host->report()));
    QCOMPARE(s->Grid1->Rows(), 2);
    QCOMPARE(s->Grid1->TextMatrix(1, 0), QStringLiteral("→"));
    QCOMPARE(s->Mode(), QStringLiteral("新增"));
    QCOMPARE(s->Text1[0]->text(), QStringLiteral("01"));
}

// The operator is told which use keeps the item, before being asked anything.
void TestDepositItemScreen::deleteRefusedWhileInUse() {
    // A tax setting for item 02 blocks the delete with its own message and no question. Once a
    // deposit record also exists, the deposit record message is shown instead.
    seed();
    testsupport::taxSetting({.office = "01", .item = "02"});
    auto* s = open();
    click(s, 2);
    host->expect(QStringLiteral("该押金项目已有税控盘收费项目设置，不能删除！"));
    s->Command2->click();
    QVERIFY2(clean(), qPrintable(host->report()));
    QCOMPARE(queryInt("SELECT count(*) FROM SETUPSFXM WHERE DH = '02'"), 1);
    QCOMPARE(s->Grid1->Rows(), 4);

    data::execute("INSERT INTO WYZJ (发票号码, ZJ_LX) VALUES ('9', '02')");
    host->expect(QStringLiteral("该押金项目已有押金记录，不能删除！"));
    s->Command2->click();
    QVERIFY2(clean(), qPrintable(host->report()));
    QCOMPARE(queryInt("SELECT count(*) FROM SETUPSFXM WHERE DH = '02'"), 1);
}

void TestDepositItemScreen::committedStepStandsWhenNoCodeFollows_data() {
    QTest::addColumn<bool>("deleting");
    QTest::addColumn<QString>("done");
    QTest::newRow("delete") << true << "押金项目【01】已删除";
    QTest::newRow("save of a new item") << false << "押金项目【11】已保存";
}

// The delete or save is committed; the proposal of the next code that follows fails. The operator reads
// that the step stands and what could not be shown, not a bare error that looks like its failure.
void TestDepositItemScreen::committedStepStandsWhenNoCodeFollows() {
    QFETCH(bool, deleting);
    QFETCH(QString, done);
    seed();
    auto* s = open();
    if (deleting) {
        click(s, 1);
        host->expect(QStringLiteral("您确定要删除【01】押金项目吗？"), ui::Answer::Yes);
    } else {
        fillNew(s, QStringLiteral("11"));
    }
    // Only the exact code-proposal statement fails, so the delete or the insert itself runs and
    // commits.
    data::setStatementHook([](const QString& sql, const QVariantList&) {
        if (sql == QStringLiteral("SELECT DH FROM SETUPSFXM"))
            throw data::DbError(QStringLiteral("interrupted Unable to fetch row"), QStringLiteral("9"));
    });
    // The message joins the done text, the advice to type a code, and the error as number then
    // description, each separated by CR LF.
    host->expect(done + QStringLiteral("。\r\n但随后未能读出新项目的建议代号，请自行输入代号。\r\n错误描述：9 interrupted Unable to fetch row"));
    (deleting ? s->Command2 : s->Command1)->click();
    data::setStatementHook({});
    QVERIFY2(clean(), qPrintable(host->report()));
    QCOMPARE(testsupport::chargeItemRow("01") == QStringLiteral("missing"), deleting);
    QCOMPARE(testsupport::chargeItemRow("11") != QStringLiteral("missing"), !deleting);
    QCOMPARE(column(s, 1), deleting ? QStringList({"02", ""}) : QStringList({"01", "02", "11", ""}));
    QCOMPARE(s->Mode(), QStringLiteral("新增"));
    // With no proposal the code box is left empty and editable for a typed code.
    QCOMPARE(s->Text1[0]->text(), QString());
    QVERIFY(!s->Text1[0]->isReadOnly());
}

// Each account button lays the tree over the grid and takes it away again; while it is shown the save
// and the delete are closed.
void TestDepositItemScreen::pickerOpensAndCloses() {
    // Command5 opens the tree for the account and Command4 for the tax account. The tree takes the
    // grid's top-left and width and is 5025 twips high, and Tag records the button that opened it.
    // While it is shown, save and delete are closed.
    seed();
    auto* s = open();
    click(s, 1);
    s->Command5->click();
    QVERIFY(s->TreeView1->isVisible());
    QCOMPARE(s->TreeView1->geometry().topLeft(), s->Grid1->geometry().topLeft());
    QCOMPARE(s->TreeView1->width(), s->Grid1->width());
    QCOMPARE(s->TreeView1->height(), ui::twips(5025));
    QCOMPARE(s->TreeView1->Tag(), QStringLiteral("5"));
    QVERIFY(!s->Command1->isEnabled());
    QVERIFY(!s->Command2->isEnabled());
    // Pressing the other button while the tree is shown hides it and sets Tag to "4".
    s->Command4->click();
    QVERIFY(s->TreeView1->isHidden());
    QCOMPARE(s->TreeView1->Tag(), QStringLiteral("4"));
    QVERIFY(s->Command1->isEnabled());
    QVERIFY(s->Command2->isEnabled());  // 修正

    click(s, 3);
    // On the blank row Command4 opens the tree and a second press closes it; delete then stays
    // closed because the mode is 新增.
    s->Command4->click();
    s->Command4->click();
    QVERIFY(s->Command1->isEnabled());
    QVERIFY(!s->Command2->isEnabled());  // 新增
}

// Keys are "$" followed by the account code. Picking fills Text2 with the node text and fills the
// name only when it is empty. Account 9 has an empty name, so the name stays empty.
void TestDepositItemScreen::pickAccount_data() {
    QTest::addColumn<QString>("typedName");
    QTest::addColumn<QString>("pickedKey");
    QTest::addColumn<QString>("name");
    QTest::newRow("name empty: takes the account's name") << "" << "$224101" << "押金";
    QTest::newRow("name typed: kept") << "钥匙" << "$224101" << "钥匙";
    QTest::newRow("account without a name") << "" << "$9" << "";
}

void TestDepositItemScreen::pickAccount() {
    QFETCH(QString, typedName);
    QFETCH(QString, pickedKey);
    QFETCH(QString, name);
    seed();
    // Account 9 with an empty name is added after seed, so it appears in the tree as well.
    testsupport::ledgerAccount("9", "");
    auto* s = open();
    s->Text1[1]->setText(typedName);
    s->Command5->click();
    ui::Node* n = s->TreeView1->node(pickedKey);
    s->TreeView1->setSelectedItem(n);
    // A double click on the selected node picks it and closes the tree; the tax account box stays
    // empty.
    Q_EMIT s->TreeView1->DblClick();
    QCOMPARE(s->Text1[1]->text(), name);
    QCOMPARE(s->Text2->text(), n->Text());
    QCOMPARE(s->Text4->text(), QString());
    QVERIFY(s->TreeView1->isHidden());
    QVERIFY(s->Command1->isEnabled());
}

// Command4 opened from the blank row fills only Text4; the name and account boxes stay empty.
void TestDepositItemScreen::pickTaxAccount() {
    seed();
    auto* s = open();
    s->Command4->click();
    s->TreeView1->setSelectedItem(s->TreeView1->node("$222101"));
    Q_EMIT s->TreeView1->DblClick();
    QCOMPARE(s->Text4->text(), QStringLiteral("222101 应交增值税"));
    QCOMPARE(s->Text1[1]->text(), QString());
    QCOMPARE(s->Text2->text(), QString());
    QVERIFY(s->TreeView1->isHidden());
}

// With an empty chart nothing can be selected, so the double click picks nothing and the tree
// stays open with save closed.
void TestDepositItemScreen::pickOnEmptyTree() {
    auto* s = open();
    s->Command5->click();
    Q_EMIT s->TreeView1->DblClick();
    QVERIFY(s->TreeView1->isVisible());
    QCOMPARE(s->Text2->text(), QString());
    QVERIFY(!s->Command1->isEnabled());
}

// Opening the tree selects the account the box shows: by its whole text for the account, by the code
// before the blank for the tax account. A box that names no node leaves the selection as it was.
void TestDepositItemScreen::locateCommands() {
    seed();
    auto* s = open();
    click(s, 2);
    s->Command5->click();
    QCOMPARE(s->TreeView1->SelectedItem()->Key(), QStringLiteral("$224101"));
    QVERIFY(s->TreeView1->SelectedItem()->Parent()->Expanded());
    // A second Command5 closes the tree before Command4 opens it for the tax account.
    s->Command5->click();
    s->Command4->click();
    QCOMPARE(s->TreeView1->SelectedItem()->Key(), QStringLiteral("$222101"));
    s->Command4->click();
    // "8888" names no node, so the selection stays on $222101 from before.
    s->Text4->setText(QStringLiteral("8888 无"));
    s->Command4->click();
    QCOMPARE(s->TreeView1->SelectedItem()->Key(), QStringLiteral("$222101"));
}

// Tab passes over the closed delete command, the hidden tree and the options not selected.
void TestDepositItemScreen::tabOrder() {
    // Fifteen Tab presses from the code box end back on it, so the cycle has fifteen stops in the
    // screen's tab order. The disabled Command2, the hidden tree and the unselected options are
    // missing from it.
    auto* s = open();
    // Activates the window so that setFocus and the Tab presses take effect.
    s->activateWindow();
    s->Text1[0]->setFocus();
    QStringList visited;
    for (int i = 0; i < 15; ++i) {
        QTest::keyClick(s->focusWidget(), Qt::Key_Tab);
        visited << s->focusWidget()->objectName();
    }
    QCOMPARE(visited, QStringList({"Text2", "Text1(1)", "Text1(2)", "Command1", "Grid1", "Command5", "Option2(1)",
                                   "Option3(0)", "Command3", "Text3", "Command4", "Text4", "Text1(3)", "Option4",
                                   "Text1(0)"}));
}

// Return and Enter both move on: code, then account, then name, then remark. In the remark, Return
// adds the line and then moves to save, and remarkText turns the "\n" into CR LF. Return in the
// rate moves to Option4.
void TestDepositItemScreen::enterMovesOn() {
    auto* s = open();
    s->activateWindow();
    s->Text1[0]->setFocus();
    QTest::keyClick(s->Text1[0], Qt::Key_Return);
    QCOMPARE(s->focusWidget(), s->Text2);
    QTest::keyClick(s->Text2, Qt::Key_Return);
    QCOMPARE(s->focusWidget(), s->Text1[1]);
    QTest::keyClick(s->Text1[1], Qt::Key_Enter);
    QCOMPARE(s->focusWidget(), s->Text1_2);
    s->Text1_2->setPlainText(QStringLiteral("甲"));
    s->Text1_2->moveCursor(QTextCursor::End);
    QTest::keyClick(s->Text1_2, Qt::Key_Return);
    QCOMPARE(s->Text1_2->toPlainText(), QStringLiteral("甲\n"));
    QCOMPARE(s->remarkText(), QStringLiteral("甲\r\n"));
    QCOMPARE(s->focusWidget(), s->Command1);
    s->Text1[3]->setFocus();
    QTest::keyClick(s->Text1[3], Qt::Key_Return);
    QCOMPARE(s->focusWidget(), s->Option4);
}

// Ctrl unlocks the proposed code only on the blank row in 新增; on an item row the code stays
// locked.
void TestDepositItemScreen::ctrlUnlocksOnlyNewCode() {
    seed();
    auto* s = open();
    QVERIFY(s->Text1[0]->isReadOnly());
    QTest::keyClick(s->Text1[0], Qt::Key_Control);
    QVERIFY(!s->Text1[0]->isReadOnly());
    click(s, 1);
    QVERIFY(s->Text1[0]->isReadOnly());
    QTest::keyClick(s->Text1[0], Qt::Key_Control);
    QVERIFY(s->Text1[0]->isReadOnly());
}

// The menu 基本设置 stays hidden; its item, triggered, opens the screen once.
void TestDepositItemScreen::hiddenMenuItemOpensScreen() {
    seed();
    // Builds the main window directly, outside the test's own area, and checks its own
    // sub-windows.
    MDIForm1 w;
    QVERIFY(!w.基本设置->menuAction()->isVisible());
    w.押金项目设置->trigger();
    w.押金项目设置->trigger();
    int screens = 0;
    for (QMdiSubWindow* sub : w.mdiArea->subWindowList())
        screens += dynamic_cast<frm押金项目设置*>(sub->widget()) ? 1 : 0;
    QCOMPARE(screens, 1);
    auto* s = dynamic_cast<frm押金项目设置*>(w.mdiArea->activeSubWindow()->widget());
    QVERIFY(s);
    QCOMPARE(s->windowTitle(), QStringLiteral("押金收费项目设置"));
    QCOMPARE(s->Grid1->Rows(), 4);
    QVERIFY2(clean(), qPrintable(host->report()));
}

// A message box takes the activation away and gives it back: what was typed stays. Coming back from
// another child window reloads the editor from the current row.
void TestDepositItemScreen::activation() {
    seed();
    auto* s = open();
    auto* sub = qobject_cast<QMdiSubWindow*>(s->parentWidget());
    click(s, 1);
    s->Text1[1]->setText(QStringLiteral("未保存"));
    // A null activation stands for a message box taking the focus; activating the screen again
    // keeps the unsaved name.
    Q_EMIT area->subWindowActivated(nullptr);
    Q_EMIT area->subWindowActivated(sub);
    QCOMPARE(s->Text1[1]->text(), QStringLiteral("未保存"));

    // Returning from a real other child window reloads the editor from row 1 and drops the typed
    // name.
    QMdiSubWindow* other = area->addSubWindow(new QWidget);
    Q_EMIT area->subWindowActivated(other);
    Q_EMIT area->subWindowActivated(sub);
    QCOMPARE(s->Text1[1]->text(), QStringLiteral("装修押金"));
}

QTEST_MAIN(TestDepositItemScreen)
#include "tst_deposit_item_screen.moc"
