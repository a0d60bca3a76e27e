// The plain-receipt path on the refund screen: the receipt type switching between plain receipt and VAT
// invoice, books and numbers, choosing the invoicing item on the penalty grid, 确定收款 with its checks,
// a number taken by another operator, and the invoice-title library opened from the panel.

#include "data/login_context.h"
#include "data/sql.h"
#include "refund/invoice_title_library.h"
#include "refund/refund_screen.h"
#include "refund/refund_screen_drive.h"
#include "support/builders.h"
#include "support/scripted_host.h"
#include "support/tab_stops.h"
#include "support/test_db.h"
#include "support/test_stage.h"
#include "ui/busy.h"
#include "ui/flex_grid.h"
#include "ui/keyed_tree.h"
#include "ui/status_panels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlRecord>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

using refunddrive::chooseItem;
using refunddrive::chooseType;
using testsupport::queryInt;

namespace {
const QString kConfirmCollect = QStringLiteral("您确定要收款吗？");
const QString kNoRate = QStringLiteral("存在违约金收费项目的税率没有设置！请先完成设置！");
const QString kDone = QStringLiteral("不打印票据收款处理完成，押金退款处理结束！");

QStringList itemsOf(const QComboBox& c) {
    QStringList t;
    for (int i = 0; i < c.count(); ++i)
        t << c.itemText(i);
    return t;
}
} // namespace

class tst_penalty_screen : public QObject, testsupport::TestStage {
    Q_OBJECT

    // The penalty case with the plain-receipt book P1 (numbers 0001 and 0002 of type T1).
    void seed() {
        refunddrive::seedPenaltyParties();
        testsupport::receiptBook(
            {.stockInNo = "P1", .typeCode = "T1", .dept = "D1", .issueNo = "I1", .count = 2, .digits = 4});
        refunddrive::seedPenaltyReceipt();
    }

    // The deposit receipt B1/0001 of household 7 confirmed with a penalty of 40 on its first line.
    std::unique_ptr<frm押金退款处理> penaltyPrepared() { return refunddrive::confirmedWithPenalty(*host); }

    static void chooseBook(frm押金退款处理& s) {
        s.Combo5->setCurrentIndex(0);
        s.Combo5_Click();
    }

private slots:
    void init() {
        openScreenStage(QStringLiteral("P1"));
        seed();
    }
    void cleanup() { closeStage(); }

    // Tab stops only where the operator sees the focus and can type, from the office list round to it
    // again, whatever part of the screen is open: the receipts, the refund lines and the penalty lines
    // are worked with the mouse and are passed by.
    void tabStopsShowTheFocus_data() {
        QTest::addColumn<int>("stage");
        QTest::newRow("opened") << 0;
        QTest::newRow("a receipt loaded") << 1;
        QTest::newRow("a penalty to invoice") << 2;
    }
    void tabStopsShowTheFocus() {
        QFETCH(int, stage);
        std::unique_ptr<frm押金退款处理> s;
        if (stage == 2) {
            s = penaltyPrepared();
            QVERIFY(s->SSTab1->isEnabled());
        } else {
            s = std::make_unique<frm押金退款处理>();
            s->show();
        }
        if (stage == 1) {
            s->Combo1->setCurrentIndex(0);
            s->Combo1_Click();
            ui::Node* n = s->TreeView1->node("L1S11Z7");
            s->TreeView1->setSelectedItem(n);
            s->TreeView1_NodeClick(n);
            refunddrive::clickReceipt(*s, 1);
            QVERIFY(s->Picture4->isEnabled());
        }
        s->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.get()));
        const QList<testsupport::TabStop> stops = testsupport::tabStops(*s->Combo1);
        QVERIFY2(testsupport::blindStops(stops).isEmpty(), qPrintable(testsupport::blindStops(stops)));
        bool exit = false;
        for (const testsupport::TabStop& stop : stops) {
            QVERIFY2(!qobject_cast<ui::FlexGrid*>(stop.widget), qPrintable(testsupport::stopNames(stops)));
            exit = exit || stop.widget == s->Command1;
        }
        QVERIFY2(exit, qPrintable(testsupport::stopNames(stops)));
    }

    void typeSwitchesThePath() {
        auto s = penaltyPrepared();
        QCOMPARE(itemsOf(*s->Combo2), QStringList({"T1 收据", "T2 增值税普通发票"}));
        chooseType(*s, "T1");
        QVERIFY(s->Check1->isChecked());
        QVERIFY(s->Command2->isEnabled());
        QVERIFY(!s->Command8->isEnabled());
        QCOMPARE(itemsOf(*s->Combo5), QStringList({"P1 收据"}));
        QCOMPARE(s->Combo5->currentIndex(), -1);
        QCOMPARE(s->Combo8->count(), 0);
        chooseBook(*s);
        QCOMPARE(s->Combo8->currentText(), QStringLiteral("0001"));

        // The VAT type keeps the lists but disables them.
        chooseType(*s, "T2");
        QVERIFY(!s->Check1->isChecked());
        QVERIFY(!s->Command2->isEnabled());
        QVERIFY(s->Command8->isEnabled());
        QVERIFY(!s->Combo5->isEnabled());
        QVERIFY(!s->Combo8->isEnabled());
        QCOMPARE(s->Combo5->count(), 1);
    }

    void plainReceiptRecordsPenaltyAndRefund() {
        auto s = penaltyPrepared();
        chooseType(*s, "T1");

        // No rate yet: the rate is reported before the missing book, and the chooser waits on the line.
        host->expect(kConfirmCollect, ui::Answer::Yes).expect(kNoRate);
        s->Command2_Click();
        QVERIFY(s->Command12->isVisible());
        QCOMPARE(s->MSFlexGrid2->Row(), 1);

        chooseItem(*s, 1, "XW9");
        QCOMPARE(s->MSFlexGrid2->TextMatrix(1, 0), QStringLiteral("违约金收入"));
        QCOMPARE(s->MSFlexGrid2->TextMatrix(1, 7), QStringLiteral("2.26"));
        QCOMPARE(s->Text5[5]->text(), QStringLiteral("40.00"));
        QCOMPARE(s->Text5[6]->text(), QStringLiteral("37.74"));
        QCOMPARE(s->Text5[7]->text(), QStringLiteral("2.26"));

        host->expect(kConfirmCollect, ui::Answer::Yes).expect(QStringLiteral("请选择票据簿！"));
        s->Command2_Click();
        chooseBook(*s);

        host->expect(kConfirmCollect, ui::Answer::Yes).expect(kDone);
        s->Command2_Click();
        QCOMPARE(s->receiptIdentity.mid(0, 2), QStringList({"P1", "0001"}));
        QVERIFY(!s->SSTab1->isEnabled());
        QCOMPARE(s->MSFlexGrid3->Rows(), 1);  // the refunded receipt left the payer's list

        const QSqlRecord p = *data::selectFirst("SELECT 备注, 管理处, ZH_ID, 金额, 税额, 付款人 FROM 票据 "
                                                "WHERE 入库单编号 = 'P1' AND 票据编号 = '0001'");
        QCOMPARE(p.value(0).toString(), QStringLiteral("押金违约金 0001"));
        QCOMPARE(p.value(1).toString(), QStringLiteral("2"));
        QCOMPARE(p.value(2).toLongLong(), 7);
        QCOMPARE(core::Money::parse(p.value(3).toString()), core::Money::fromUnits(40));
        QCOMPARE(core::Money::parse(p.value(4).toString()), core::Money::parse(u"2.26"));
        QCOMPARE(p.value(5).toString(), QStringLiteral("付款人0001"));
        QCOMPARE(
            queryInt(
                "SELECT COUNT(*) FROM 票据开票数据 WHERE 入库单编号 = 'P1' AND 非日常 = 1 AND 收费项目代号 = 'W9'"),
            1);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 入库单编号 = 'B1' AND 退款原因 = '押金退款'"), 1);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ WHERE ZJ_TKRQ IS NOT NULL"), 1);
    }

    // 开票人, 收款人 and 收款方式 left without a choice and the buyer fields emptied: the receipt keeps
    // empty texts for the names and nulls for the buyer, as recorded for an empty buyer field.
    void unchosenListsRecordEmptyTexts() {
        auto s = penaltyPrepared();
        for (QComboBox* c : {s->Combo3, s->Combo6, s->Combo4})
            c->setCurrentIndex(-1);
        for (int i = 0; i <= 3; ++i)
            s->Text5[i]->clear();
        chooseType(*s, "T1");
        chooseItem(*s, 1, "XW9");
        chooseBook(*s);
        host->expect(kConfirmCollect, ui::Answer::Yes).expect(kDone);
        s->Command2_Click();
        const QString penalty = QStringLiteral("入库单编号 = 'P1' AND 票据编号 = '0001'");
        QCOMPARE(testsupport::nullColumns("票据", {"开票部门编号", "开票人", "收款人", "收款方式", "备注"}, penalty),
                 QStringList());
        QCOMPARE(testsupport::nullColumns("票据", {"付款人", "税号", "地址", "账号"}, penalty),
                 QStringList({"付款人", "税号", "地址", "账号"}));
        QCOMPARE(testsupport::nullColumns("票据开票数据", {"入库单编号", "票据编号", "项目"}, penalty), QStringList());
    }

    void numberTakenByAnotherOperator() {
        auto s = penaltyPrepared();
        chooseType(*s, "T1");
        chooseItem(*s, 1, "XW9");
        chooseBook(*s);
        QCOMPARE(s->Combo8->currentText(), QStringLiteral("0001"));
        data::execute("UPDATE 票据 SET 开票日期 = '2024-01-01' WHERE 入库单编号 = 'P1' AND 票据编号 = '0001'");

        host->expect(kConfirmCollect, ui::Answer::Yes)
            .expect(QStringLiteral("票据簿 P1 的票据编号 0001 已被他人使用，请重新选择票据编号！"));
        s->Command2_Click();
        QVERIFY(s->SSTab1->isEnabled());
        QCOMPARE(itemsOf(*s->Combo8), QStringList({"0002"}));
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据开票数据 WHERE 入库单编号 = 'P1'"), 0);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 入库单编号 = 'B1' AND 退款日期 IS NULL"), 1);

        host->expect(kConfirmCollect, ui::Answer::Yes).expect(kDone);
        s->Command2_Click();
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 票据编号 = '0002' AND 备注 = '押金违约金 0001'"), 1);
    }

    // Another operator refunds the deposit receipt while the penalty is being prepared here: nothing of
    // the penalty receipt or the refund is stored, the number stays free, and the receipt leaves the list.
    void receiptRefundedByAnotherOperator() {
        auto s = penaltyPrepared();
        chooseType(*s, "T1");
        chooseItem(*s, 1, "XW9");
        chooseBook(*s);
        data::execute("UPDATE 票据 SET 退款日期 = '2024-01-01', 退款原因 = '押金退款' WHERE 入库单编号 = 'B1'");
        host->expect(kConfirmCollect, ui::Answer::Yes)
            .expect(QStringLiteral("押金票据 B1 0001 已由其他操作员退款，本次的违约金票据和退款都没有保存！"));
        s->Command2_Click();
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 入库单编号 = 'P1' AND 开票日期 IS NULL"), 2);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据开票数据 WHERE 入库单编号 = 'P1'"), 0);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ WHERE ZJ_TKRQ IS NOT NULL"), 0);
        QCOMPARE(s->MSFlexGrid3->Rows(), 1);
        QCOMPARE(s->MSFlexGrid1->Rows(), 1);
        QVERIFY(!s->SSTab1->isEnabled());
    }

    // The office chosen again while the penalty is being prepared: the penalty receipt and the back-filled
    // deposit records still name the payer and office the receipt was loaded under.
    void officeChosenAgainKeepsThePayer() {
        data::execute("DELETE FROM WYZJ");
        auto s = penaltyPrepared();
        s->Combo1_Click();
        QCOMPARE(s->selectedHouseholdId, 0);
        chooseType(*s, "T1");
        chooseItem(*s, 1, "XW9");
        chooseBook(*s);
        host->expect(kConfirmCollect, ui::Answer::Yes).expect(kDone);
        s->Command2_Click();
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 入库单编号 = 'P1' AND ZH_ID = 7 AND 管理处 = '2'"), 1);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ WHERE ZH_ID = 7 AND GYD = '2'"), 2);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ"), 2);
    }

    // The office chosen again once the item is chosen: the buyer and the totals stay with the receipt on
    // the panel, and the penalty receipt is recorded with the payer it was prepared for and the sums of
    // its lines.
    void officeChosenAgainAfterTheItem() {
        auto s = penaltyPrepared();
        chooseType(*s, "T1");
        chooseItem(*s, 1, "XW9");
        s->Combo1_Click();
        QCOMPARE(s->Text5[0]->text(), QStringLiteral("付款人0001"));
        QCOMPARE(s->Text5[5]->text(), QStringLiteral("40.00"));
        QCOMPARE(s->Text5[7]->text(), QStringLiteral("2.26"));
        chooseBook(*s);
        host->expect(kConfirmCollect, ui::Answer::Yes).expect(kDone);
        s->Command2_Click();
        const QSqlRecord p = *data::selectFirst(
            "SELECT 付款人, 金额, 税额 FROM 票据 WHERE 入库单编号 = 'P1' AND 票据编号 = '0001'");
        QCOMPARE(p.value(0).toString(), QStringLiteral("付款人0001"));
        QCOMPARE(core::Money::parse(p.value(1).toString()), core::Money::fromUnits(40));
        QCOMPARE(core::Money::parse(p.value(2).toString()), core::Money::parse(u"2.26"));
    }

    // The totals, dates and recording commands sit at the foot of the penalty panel, below the lines, from
    // the first showing on (not only after a later resize).
    void penaltyCommandsInsideThePanelWhenShown() {
        frm押金退款处理 s;
        s.show();
        const QWidget* page = s.SSTab1->widget(0);
        QVERIFY2(s.Picture12->geometry().bottom() < page->height(),
                 qPrintable(QStringLiteral("commands at %1, panel %2 high").arg(s.Picture12->y()).arg(page->height())));
        QCOMPARE(s.MSFlexGrid2->geometry().bottom() + 1, s.Picture12->y());
    }

    // Every control of the refund totals row and of the penalty commands lies inside its row, and each row
    // inside its panel: at the screen's own size (a 1280-pixel-wide main window) and on a wider screen.
    void rowsKeepEveryControlInView_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QSize>("size");
        const QSize design(ui::twips(19200), ui::twips(11400)), wide(1920, 1050);
        QTest::newRow("refund totals, own size") << "Picture14" << design;
        QTest::newRow("penalty commands, own size") << "Picture12" << design;
        QTest::newRow("refund totals, wide") << "Picture14" << wide;
        QTest::newRow("penalty commands, wide") << "Picture12" << wide;
    }
    void rowsKeepEveryControlInView() {
        QFETCH(QString, row);
        QFETCH(QSize, size);
        frm押金退款处理 s;
        s.show();
        s.resize(size);
        QCoreApplication::processEvents();
        auto* r = s.findChild<QWidget*>(row);
        QVERIFY(r);
        QVERIFY2(r->parentWidget()->rect().contains(r->geometry()),
                 qPrintable(QStringLiteral("row right edge %1, panel %2 wide")
                                .arg(r->geometry().right())
                                .arg(r->parentWidget()->width())));
        for (QWidget* c : r->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QRect g = c->geometry();
            QVERIFY2(r->rect().contains(g),
                     qPrintable(QStringLiteral("%1 (%2) ends at %3, row %4 wide")
                                    .arg(c->objectName(), QString::fromLatin1(c->metaObject()->className()))
                                    .arg(g.right())
                                    .arg(r->width())));
        }
    }

    // The item chooser opens wholly in view, above the status bar, even where the lines leave it no room
    // below its cell; it goes away with the panel.
    void itemChooserOpensWhollyInView() {
        auto s = penaltyPrepared();
        s->MSFlexGrid2->setRow(1);
        s->MSFlexGrid2->setCol(0);
        s->MSFlexGrid2_Click();
        s->Command12_Click();
        QVERIFY(s->TreeView2->isVisible());
        QVERIFY(s->TreeView2->parentWidget()->rect().contains(s->TreeView2->geometry()));
        const QRect onScreen(s->TreeView2->mapTo(s.get(), QPoint(0, 0)), s->TreeView2->size());
        QVERIFY2(onScreen.top() >= 0 && onScreen.bottom() < s->StatusBar1->y() && onScreen.right() < s->width(),
                 qPrintable(QStringLiteral("chooser %1..%2, status bar at %3")
                                .arg(onScreen.top())
                                .arg(onScreen.bottom())
                                .arg(s->StatusBar1->y())));

        s->SSTab1->setEnabled(false);
        QVERIFY(s->TreeView2->isHidden());
        s->SSTab1->setEnabled(true);
        s->Command12_Click();
        QVERIFY(s->TreeView2->isVisible());
        s->Picture2->setEnabled(false);  // the title library is open
        QVERIFY(s->TreeView2->isHidden());
        s->Picture2->setEnabled(true);
        s->Command12_Click();
        QVERIFY(s->TreeView2->isVisible());
        s->TreeView1_NodeClick(s->TreeView1->node("L1S11Z7"));  // the payer chosen again
        QVERIFY(s->TreeView2->isHidden());
    }

    void titleLibraryFillsTheBuyer() {
        testsupport::invoiceTitle({.name = "甲公司", .taxId = "9144", .bankAccount = "工行 1"});
        auto s = penaltyPrepared();
        s->Command3->click();
        QVERIFY(s->Picture8->isVisible());
        QVERIFY(!s->Picture2->isEnabled());
        s->Picture8->Command28_Click();
        QVERIFY(s->Picture2->isEnabled());
        QCOMPARE(s->Text5[0]->text(), QStringLiteral("甲公司"));
        QCOMPARE(s->Text5[2]->text(), QString());  // the deposit receipt's address does not stay
        QCOMPARE(s->Text5[3]->text(), QStringLiteral("工行 1"));
    }
};

QTEST_MAIN(tst_penalty_screen)
#include "tst_penalty_screen.moc"
