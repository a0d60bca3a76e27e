// The invoicing-item settings screen: its load for an office handed over by the refund, the account tree,
// the settings placed on their rows, the in-cell editor's walk with its key filters and the name
// proposal, the account chooser, and the two closed writers (save, apply) with a failure injected; two
// screens saving one office.

#include "data/sql.h"
#include "settings/invoicing_item_screen.h"
#include "settings/ledger_accounts.h"
#include "settings/tax_setting_rows.h"
#include "support/builders.h"
#include "support/scripted_host.h"
#include "support/test_db.h"
#include "ui/flex_grid.h"
#include "ui/keyed_tree.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

using taxsettingrows::officeRows;
using testsupport::queryInt;
using Col = frm开票项目设置::Column;

namespace {

// Office 01 东区 with settings for item 11 (an account the item does not have) and for an item that is
// not in use (99); item 12's name has a blank, item 13 has no name, item 14 has ended. Office 02 has a
// setting of its own. The builder gives each item its name as display name too.
void fixture() {
    using namespace testsupport;
    office({.code = "01", .name = "东区"});
    office({.code = "02", .name = "西区"});
    office({.code = "03", .name = "北区"});
    ledgerAccount("2221", "应交税费");
    ledgerAccount("222101", "销项税额", "2221");
    ledgerAccount("222102", "进项税额", "2221");
    ledgerAccount("6001", "收入");
    chargeItem({.code = "11", .name = "违约金", .taxAccount = "222101"});
    chargeItem({.code = "12", .name = "赔偿 金", .taxAccount = "6001"});
    chargeItem({.code = "13", .name = {}});
    chargeItem({.code = "14", .name = "旧项目", .endDate = QDate(2020, 1, 1)});
    taxSetting({.office = "01", .item = "11", .taxItemCode = "301", .taxItemName = "违约", .ratePercent = 6, .taxAccount = "2221"});
    taxSetting({.office = "01", .item = "99", .taxItemCode = "399"});
    taxSetting({.office = "02", .item = "12", .taxItemCode = "402", .taxItemName = "西", .ratePercent = 3});
}

QStringList rowCells(const ui::FlexGrid& g, int r) {
    QStringList cells;
    for (int c = 0; c < g.Cols() - 1; ++c)
        cells << g.TextMatrix(r, c);
    return cells;
}

} // namespace

class tst_invoicing_item_screen : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDb> db;
    std::unique_ptr<testsupport::ScriptedHost> host;

    // The screen as the refund opens it: created, handed the office entry, shown.
    std::unique_ptr<frm开票项目设置> opened(const QString& entry = QStringLiteral("01 东区")) {
        auto s = std::make_unique<frm开票项目设置>();
        s->combo1Tag = entry;
        s->show();
        return s;
    }

    static void click(frm开票项目设置& s, int row, int col) {
        s.MSFlexGrid1->setRow(row);
        s.MSFlexGrid1->setCol(col);
        s.MSFlexGrid1_Click();
    }

private slots:
    void init() {
        db = std::make_unique<testsupport::TestDb>();
        host = std::make_unique<testsupport::ScriptedHost>();
        fixture();
    }
    void cleanup() {
        data::setStatementHook({});
        const bool clean = host->clean();
        const QString report = host->report();
        host.reset();
        db.reset();
        QVERIFY2(clean, qPrintable(report));
    }

    void loadPlacesSettingsOnRows() {
        auto s = opened();
        QCOMPARE(s->Combo1->count(), 1);
        QCOMPARE(s->Combo1->currentText(), QStringLiteral("01 东区"));
        const ui::FlexGrid& g = *s->MSFlexGrid1;
        QCOMPARE(g.Rows(), 4);
        QCOMPARE(g.ColWidth(Col::cId), 0);
        // The office's account replaces the item's own; rows without a setting keep the item's account.
        QCOMPARE(rowCells(g, 1), (QStringList{"1", "11 违约金", "违约金", "2221 应交税费", "301", "违约", "6"}));
        QVERIFY(!g.TextMatrix(1, Col::cId).isEmpty());
        QCOMPARE(rowCells(g, 2), (QStringList{"2", "12 赔偿 金", "赔偿 金", "6001 收入", "", "", ""}));
        QCOMPARE(rowCells(g, 3), (QStringList{"3", "13 ", "", "", "", "", ""}));
        QCOMPARE(g.TextMatrix(2, Col::cId), QString());
        QVERIFY(!s->Label2[0]->isEnabled());
        QVERIFY(s->Label2[1]->isEnabled() && s->Label2[2]->isEnabled());
        // The save is built but out of reach; the apply panel has no other office to offer.
        QVERIFY(s->Command1->isHidden());
        QCOMPARE(s->List1->count(), 0);
        QVERIFY(s->Picture1->isHidden() && s->Picture5->isHidden());
    }

    void accountTreeOrder() {
        using settings::LedgerAccount;
        ui::KeyedTree tree;
        // In chart order: a parent after its children's codes would not matter; an orphan stays on top.
        frm开票项目设置::BuildAccountTree(tree, {LedgerAccount{"2", "二", ""}, LedgerAccount{"10", "十", ""},
                                                 LedgerAccount{"1001", "甲", "10"}, LedgerAccount{"1002", "乙", "10"},
                                                 LedgerAccount{"100201", "乙一", "1002"}, LedgerAccount{"1002", "重复", ""},
                                                 LedgerAccount{"9001", "孤", "90"}, LedgerAccount{"7", "自己", "7"}});
        QStringList top;
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            top << static_cast<ui::Node*>(tree.topLevelItem(i))->Text();
        QCOMPARE(top, (QStringList{"2 二", "10 十", "9001 孤", "7 自己"}));
        ui::Node* ten = tree.node("$10");
        QCOMPARE(ten->Children(), 2);
        QCOMPARE(ten->Child()->Text(), QStringLiteral("1001 甲"));
        QCOMPARE(ten->Child()->Next()->Text(), QStringLiteral("1002 乙"));
        QCOMPARE(tree.node("$100201")->Parent()->Key(), QStringLiteral("$1002"));
        QVERIFY(!ten->Expanded());
        QCOMPARE(tree.node("$100201")->Image(), QStringLiteral("1"));
    }

    void editorWalk() {
        auto s = opened();
        click(*s, 2, Col::cTaxItemCode);
        QVERIFY(s->Text1->isVisible());
        QVERIFY(!s->Text1->isReadOnly());
        QCOMPARE(s->Text1->geometry().topLeft(),
                 s->MSFlexGrid1->pos() + s->MSFlexGrid1->cellRect(2, Col::cTaxItemCode).topLeft());
        // The whole row shows selected while the editor stays on its cell.
        QCOMPARE(s->MSFlexGrid1->ColSel(), s->MSFlexGrid1->Cols() - 1);
        QTest::keyClicks(s->Text1, "3a0-2");
        QCOMPARE(s->Text1->text(), QStringLiteral("302"));
        QTest::keyClick(s->Text1, Qt::Key_Return);
        QCOMPARE(s->MSFlexGrid1->TextMatrix(2, Col::cTaxItemCode), QStringLiteral("302"));
        // Column 5 proposes the item name's first word.
        QCOMPARE(s->editCol(), int(Col::cTaxItemName));
        QCOMPARE(s->Text1->text(), QStringLiteral("赔偿"));
        QTest::keyClicks(s->Text1, "B c");
        QTest::keyClick(s->Text1, Qt::Key_Return);
        QCOMPARE(s->MSFlexGrid1->TextMatrix(2, Col::cTaxItemName), QStringLiteral("B c"));
        QTest::keyClicks(s->Text1, "6.5.x1");
        QCOMPARE(s->Text1->text(), QStringLiteral("6.51"));
        QTest::keyClick(s->Text1, Qt::Key_Backspace);
        QTest::keyClick(s->Text1, Qt::Key_Return);
        QCOMPARE(s->MSFlexGrid1->TextMatrix(2, Col::cTaxRate), QStringLiteral("6.5"));
        QVERIFY(s->Text1->isHidden());
    }

    void proposalOnlyWithAName_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("name") << 1 << "违约";     // the cell's own text is kept
        QTest::newRow("no name") << 3 << "";
    }
    void proposalOnlyWithAName() {
        QFETCH(int, row);
        QFETCH(QString, proposed);
        auto s = opened();
        click(*s, row, Col::cTaxItemCode);
        QTest::keyClick(s->Text1, Qt::Key_Return);
        QCOMPARE(s->Text1->text(), proposed);
    }

    // Scrolled right to the rate, a click there keeps the view: the editor lies over the cell clicked, and
    // the row shows selected.
    void clickOnScrolledGridEditsTheCellClicked() {
        auto s = opened();
        QVERIFY(QTest::qWaitForWindowExposed(s.get()));
        ui::FlexGrid& g = *s->MSFlexGrid1;
        QScrollBar* across = g.horizontalScrollBar();
        QVERIFY(across->maximum() > 0);
        across->setValue(across->maximum());
        const int x = across->value();
        const QRect rate = g.cellRect(2, Col::cTaxRate);
        QVERIFY(g.viewport()->geometry().contains(rate));
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.viewport()->mapFrom(&g, rate.center()));
        QCOMPARE(across->value(), x);
        QCOMPARE(s->editCol(), int(Col::cTaxRate));
        QVERIFY(s->Text1->isVisible());
        QCOMPARE(s->Text1->geometry(), rate.translated(g.pos()));
        QCOMPARE(g.Row(), 2);
        QCOMPARE(g.ColSel(), g.Cols() - 1);
        QTest::keyClicks(s->Text1, "9");
        QTest::keyClick(s->Text1, Qt::Key_Return);
        QCOMPARE(g.TextMatrix(2, Col::cTaxRate), QStringLiteral("9"));
    }

    void scrollDropsTheEntry() {
        auto s = opened();
        click(*s, 1, Col::cTaxItemName);
        QTest::keyClicks(s->Text1, "x");
        s->MSFlexGrid1_Scroll();
        QVERIFY(s->Text1->isHidden());
        QCOMPARE(s->MSFlexGrid1->TextMatrix(1, Col::cTaxItemName), QStringLiteral("违约"));
    }

    void accountChooser() {
        auto s = opened();
        click(*s, 1, Col::cTaxAccount);
        QVERIFY(s->Text1->isReadOnly());
        QVERIFY(s->Command3->isVisible());
        QCOMPARE(s->Command3->geometry().right(), s->Text1->geometry().right());
        s->Command3_Click();
        QVERIFY(s->Picture5->isVisible());
        QCOMPARE(s->Text6->text(), QStringLiteral("2221 应交税费"));
        QCOMPARE(s->TreeView1->SelectedItem()->Key(), QStringLiteral("$2221"));
        // Accounts hang under their parents in the chooser.
        QCOMPARE(s->TreeView1->node("$222102")->Parent()->Key(), QStringLiteral("$2221"));
        s->TreeView1_NodeClick(s->TreeView1->node("$222102"));
        QCOMPARE(s->Text6->text(), QStringLiteral("222102 进项税额"));
        s->Command11_Click();
        QCOMPARE(s->MSFlexGrid1->TextMatrix(1, Col::cTaxAccount), QStringLiteral("222102 进项税额"));
        QCOMPARE(s->editCol(), int(Col::cTaxItemCode));
        QVERIFY(s->Picture5->isHidden());
        QVERIFY(s->Command3->isHidden());
        // Closing the chooser changes nothing.
        click(*s, 2, Col::cTaxAccount);
        s->Command3_Click();
        s->Image5_Click();
        QVERIFY(s->Picture5->isHidden());
        QCOMPARE(s->MSFlexGrid1->TextMatrix(2, Col::cTaxAccount), QStringLiteral("6001 收入"));
    }

    void linkLabelsAndPanels() {
        auto s = opened();
        s->Label2_MouseDown(1);
        QVERIFY(s->Shape1[1]->styleSheet().contains("solid"));
        s->Label2_MouseUp(1);
        QVERIFY(s->Shape1[1]->styleSheet().isEmpty());
        s->Label2_Click(2);
        auto* numbering = s->findChild<QFrame*>("Picture4");
        QVERIFY(numbering->isVisible());
        s->Label2_Click(1);
        QVERIFY(numbering->isHidden());
        QVERIFY(s->findChild<QFrame*>("Picture2")->isVisible());
        // A click in the grid closes the panels.
        click(*s, 1, Col::cTaxItemCode);
        QVERIFY(s->findChild<QFrame*>("Picture2")->isHidden());
        // An Enter in the editor closes the apply link again (it was never opened).
        QTest::keyClick(s->Text1, Qt::Key_Return);
        QVERIFY(!s->Label2[0]->isEnabled());
    }

    void closedSaveChecksRows_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("code only") << 2 << int(Col::cTaxItemCode) << "302" << "第2行，数据不完整，请核对";
        QTest::newRow("rate missing") << 1 << int(Col::cTaxRate) << "" << "第1行，数据不完整，请核对";
        QTest::newRow("rate pasted") << 1 << int(Col::cTaxRate) << "6%" << "第1行，税率不是有效的数字，请核对";
    }
    void closedSaveChecksRows() {
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(QString, text);
        QFETCH(QString, message);
        auto s = opened();
        const QStringList before = officeRows("01");
        s->MSFlexGrid1->setTextMatrix(row, col, text);
        host->expect(message);
        s->Command1_Click();
        QCOMPARE(officeRows("01"), before);
    }

    void closedSaveWritesRows() {
        auto s = opened();
        QVERIFY(s->Command1->isHidden());
        ui::FlexGrid& g = *s->MSFlexGrid1;
        g.setTextMatrix(1, Col::cTaxAccount, QString());
        g.setTextMatrix(1, Col::cTaxRate, "13");
        g.setTextMatrix(2, Col::cTaxItemCode, "302");
        g.setTextMatrix(2, Col::cTaxItemName, "赔偿");
        g.setTextMatrix(2, Col::cTaxRate, "6.5");
        s->Command1_Click();
        QCOMPARE(officeRows("01"), (QStringList{"11|301|违约|13|null", "12|302|赔偿|6.5|6001", "99|399|违约金|6|222101"}));
        // The office load ran again: the new row now carries its ID.
        QVERIFY(!g.TextMatrix(2, Col::cId).isEmpty());
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 税控盘收费项目设置 WHERE 管理处 = '02'"), 1);
    }

    void closedSaveFailureWritesNothing() {
        auto s = opened();
        const QStringList before = officeRows("01");
        ui::FlexGrid& g = *s->MSFlexGrid1;
        g.setTextMatrix(1, Col::cTaxRate, "13");
        g.setTextMatrix(2, Col::cTaxItemCode, "302");
        g.setTextMatrix(2, Col::cTaxItemName, "赔偿");
        g.setTextMatrix(2, Col::cTaxRate, "6");
        data::setStatementHook([](const QString& sql, const QVariantList&) {
            if (sql.startsWith("INSERT"))
                throw data::DbError(QStringLiteral("磁盘已满"));
        });
        host->expect(QStringLiteral("开票项目设置保存失败，未做任何改动！\r\n错误描述：磁盘已满"));
        s->Command1_Click();
        data::setStatementHook({});
        QCOMPARE(officeRows("01"), before);
        QCOMPARE(g.TextMatrix(1, Col::cTaxRate), QStringLiteral("13"));
    }

    // Two operators open the office before either saves: the second save is refused, writes nothing and
    // shows the office as the first left it.
    void secondScreenAddingTheSameItemIsRefused() {
        auto first = opened(), second = opened();
        for (auto* s : {first.get(), second.get()}) {
            s->MSFlexGrid1->setTextMatrix(2, Col::cTaxItemCode, "302");
            s->MSFlexGrid1->setTextMatrix(2, Col::cTaxItemName, "赔偿");
        }
        first->MSFlexGrid1->setTextMatrix(2, Col::cTaxRate, "6");
        second->MSFlexGrid1->setTextMatrix(2, Col::cTaxRate, "9");
        first->Command1_Click();
        host->expect(QStringLiteral("收费项目【12 赔偿 金】在本管理处已有开票设置（由其他操作员保存），一个项目只能有一个设置，"
                                    "本次保存未做任何改动。\r\n已重新读取本管理处的设置，请核对后再保存。"));
        second->Command1_Click();
        QCOMPARE(officeRows("01"), (QStringList{"11|301|违约|6|2221", "12|302|赔偿|6|6001", "99|399|违约金|6|222101"}));
        QCOMPARE(second->MSFlexGrid1->TextMatrix(2, Col::cTaxRate), QStringLiteral("6"));
        QCOMPARE(second->MSFlexGrid1->TextMatrix(2, Col::cId), first->MSFlexGrid1->TextMatrix(2, Col::cId));
        // Reloaded, the second screen saves over the row it now shows.
        second->MSFlexGrid1->setTextMatrix(2, Col::cTaxRate, "9");
        second->Command1_Click();
        QCOMPARE(officeRows("01").at(1), QStringLiteral("12|302|赔偿|9|6001"));
    }

    void secondScreenEditingAChangedRowIsRefused() {
        auto first = opened(), second = opened();
        first->MSFlexGrid1->setTextMatrix(1, Col::cTaxRate, "13");
        first->Command1_Click();
        second->MSFlexGrid1->setTextMatrix(1, Col::cTaxItemName, "改名");
        host->expect(QStringLiteral("收费项目【11 违约金】的开票设置在您打开后已被其他操作员修改或删除，本次保存未做任何改动。\r\n"
                                    "已重新读取本管理处的设置，请核对后再保存。"));
        second->Command1_Click();
        // The rate the first stored stands; the second screen shows it, and its rename is gone.
        QCOMPARE(officeRows("01").at(0), QStringLiteral("11|301|违约|13|2221"));
        QCOMPARE(rowCells(*second->MSFlexGrid1, 1), (QStringList{"1", "11 违约金", "违约金", "2221 应交税费", "301", "违约", "13"}));
    }

    void closedApply() {
        auto s = opened();
        QVERIFY(!s->Label2[0]->isEnabled());
        s->List1->addItems({"02 西区", "03 北区"});
        host->expect(QStringLiteral("您没有选择要应用的项目，请选择项目后再应用"));
        s->Command4_Click();
        QCOMPARE(officeRows("02").size(), 1);

        // Only rows stored for the office travel, with the grid's edits; empty cells go in as null.
        s->MSFlexGrid1->setTextMatrix(1, Col::cTaxItemName, "改");
        s->MSFlexGrid1->setTextMatrix(2, Col::cTaxItemCode, "302");
        s->List1->item(0)->setSelected(true);
        s->List1->item(1)->setSelected(true);
        s->Label2_Click(0);
        QVERIFY(!s->MSFlexGrid1->isEnabled());
        host->expect(QStringLiteral("一旦应用到所选项目，将会覆盖所选项目原有设置\r\n是否要继续应用？"), ui::Answer::No);
        s->Command4_Click();
        QCOMPARE(officeRows("02").size(), 1);
        host->expect(QStringLiteral("一旦应用到所选项目，将会覆盖所选项目原有设置\r\n是否要继续应用？"), ui::Answer::Yes);
        host->expect(QStringLiteral("应用到其他项目完成！"));
        s->Command4_Click();
        QCOMPARE(officeRows("02"), (QStringList{"11|301|改|6|2221"}));
        QCOMPARE(officeRows("03"), (QStringList{"11|301|改|6|2221"}));
        QVERIFY(s->Picture1->isHidden());
        QVERIFY(s->MSFlexGrid1->isEnabled());
    }

    void applyFailureLeavesThatOffice() {
        auto s = opened();
        s->List1->addItems({"02 西区", "03 北区"});
        s->List1->item(0)->setSelected(true);
        s->List1->item(1)->setSelected(true);
        testsupport::taxSetting({.office = "03", .item = "12", .taxItemCode = "403"});
        data::setStatementHook([](const QString& sql, const QVariantList& params) {
            if (sql.startsWith("INSERT") && params.value(0) == QVariant("03"))
                throw data::DbError(QStringLiteral("磁盘已满"));
        });
        host->expect(QStringLiteral("一旦应用到所选项目，将会覆盖所选项目原有设置\r\n是否要继续应用？"), ui::Answer::Yes);
        host->expect(QStringLiteral("应用到项目“03 北区”失败，该项目的设置未做改动！\r\n错误描述：磁盘已满\r\n已应用的项目：02 西区"));
        s->Command4_Click();
        data::setStatementHook({});
        QCOMPARE(officeRows("02"), (QStringList{"11|301|违约|6|2221"}));
        QCOMPARE(officeRows("03"), (QStringList{"12|403|违约金|6|222101"}));
    }

    void applyWithoutStoredRowsTouchesNothing() {
        auto s = opened(QStringLiteral("03 北区"));
        s->List1->addItem("02 西区");
        s->List1->item(0)->setSelected(true);
        host->expect(QStringLiteral("一旦应用到所选项目，将会覆盖所选项目原有设置\r\n是否要继续应用？"), ui::Answer::Yes);
        host->expect(QStringLiteral("应用到其他项目完成！"));
        s->Command4_Click();
        QCOMPARE(officeRows("02").size(), 1);
    }
};

QTEST_MAIN(tst_invoicing_item_screen)
#include "tst_invoicing_item_screen.moc"
