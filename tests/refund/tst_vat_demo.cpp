// The demo's VAT path end to end: on the demo database and the simulator's demo starting state, a penalty
// withheld from 张伟's deposit receipt SJ0001/00000001 and put on the VAT ordinary invoice type is issued,
// printed and recorded, and the invoice stands in the simulator's state.

#include "data/login_context.h"
#include "data/sql.h"
#include "invoicing/invoicing_screen.h"
#include "invoicing/invoicing_screen_fixture.h"
#include "refund/refund_screen.h"
#include "refund/refund_screen_drive.h"
#include "support/scripted_host.h"
#include "support/test_db.h"
#include "ui/flex_grid.h"
#include "ui/keyed_tree.h"

#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <memory>

using namespace invoicingscreen;
using testsupport::queryInt;

// Runs one slot that drives the refund screen through the scripted host, then checks both the
// database and the simulator's invoice state.
class tst_vat_demo : public QObject {
    Q_OBJECT

private slots:
    void penaltyOnVatInvoice() {
        testsupport::TestDb db(true);
        testsupport::TaxSim sim;
        QFile demo(QStringLiteral(DEP_SOURCE_DIR "/tools/taxsim/demo-state.json"));
        QVERIFY(demo.open(QIODevice::ReadOnly));
        // Seeds the simulator with the demo starting state before any screen opens, so the invoice
        // code and number it hands out follow from that file.
        sim.write(QJsonDocument::fromJson(demo.readAll()).object());
        testsupport::ScriptedHost host;
        data::login().assign({"demo", "王晓明", "0101", "财务部", "P0102", "开票员"});
        data::ProjectAuditRight() = false;

        frm押金退款处理 s;
        s.show();
        // Selects the office whose text starts with "01 " (the last match wins), then calls the
        // click handler directly, as an operator's click would.
        for (int i = 0; i < s.Combo1->count(); ++i)
            if (s.Combo1->itemText(i).startsWith(QStringLiteral("01 ")))
                s.Combo1->setCurrentIndex(i);
        s.Combo1_Click();
        ui::Node* payer = nullptr;
        // Keeps the last payer node whose key ends in "Z1"; the QVERIFY below stops the test if
        // none matched.
        for (ui::Node* n : s.TreeView1->nodes())
            if (n->Key().endsWith(QStringLiteral("Z1")))
                payer = n;
        QVERIFY(payer);
        s.TreeView1->setSelectedItem(payer);
        s.TreeView1_NodeClick(payer);
        // Makes the row holding receipt 00000001 current before the click; 3 rows means a header
        // plus the two deposit lines entered below.
        for (int r = 1; r < s.MSFlexGrid3->Rows(); ++r)
            if (s.MSFlexGrid3->TextMatrix(r, 2) == QStringLiteral("00000001"))
                s.MSFlexGrid3->setRow(r);
        s.MSFlexGrid3->setCol(1);
        s.MSFlexGrid3_Click();
        QCOMPARE(s.MSFlexGrid1->Rows(), 3);

        // 装修押金 3000: 2800 back, 200 withheld; 门禁卡押金 100 back.
        refunddrive::enter(s, 1, 6, QStringLiteral("2800"));
        refunddrive::enter(s, 1, 7, QStringLiteral("200"));
        refunddrive::enter(s, 2, 6, QStringLiteral("100"));
        // Each answer is queued before the click that asks it, because the question is raised
        // inside Command10_Click.
        host.expect(QStringLiteral("您确定要做押金退款处理吗？\r\n1.无违约金退款：直接做退款处理！\r\n2.有违约金：先开具发票，再做退款处理！"),
                    ui::Answer::Yes);
        s.Command10_Click();

        refunddrive::chooseItem(s, 1, QStringLiteral("X11"));
        for (int i = 0; i < s.Combo2->count(); ++i)
            if (s.Combo2->itemText(i) == QStringLiteral("02 增值税普通发票"))
                s.Combo2->setCurrentIndex(i);
        s.Combo2_Click();
        QVERIFY(s.Command8->isEnabled());

        const QString code = QStringLiteral("031001900104");
        host.expect(QStringLiteral("您确定要打印票据吗？"), ui::Answer::Yes);
        // Queues the expected dialogs in the order they appear: the print confirmation, the issue
        // questions for 10000002, the print check, then the completion notice.
        expectIssueQuestions(host, code, QStringLiteral("10000002"));
        host.expect(kCheckPrint, ui::Answer::Yes);
        host.expect(QStringLiteral("违约金发票打印完成，押金退款处理结束！"));
        // When the invoicing screen opens modally, presses its Command2 and lets the refund flow
        // continue.
        host.onModal(QStringLiteral("frm百旺增值税发票打印"),
                     [](QWidget& w) { dynamic_cast<frm百旺增值税发票打印&>(w).Command2_Click(); });
        s.Command8->click();
        // Fails with the host's report if any queued expectation went unmet.
        QVERIFY2(host.clean(), qPrintable(host.report()));

        // Checks the penalty receipt in book PP0001, the refunded deposit receipt and the
        // request-serial row, each exactly once.
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 入库单编号 = 'PP0001' AND 票据编号 = '10000002' "
                          "AND 开票日期 IS NOT NULL AND 备注 = '押金违约金 00000001'"),
                 1);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 入库单编号 = 'SJ0001' AND 票据编号 = '00000001' "
                          "AND 退款原因 = '押金退款'"),
                 1);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 发票请求流水号 WHERE 发票号码 = '10000002' AND 入库单编号 = 'PP0001'"), 1);
        const QJsonObject inv = sim.invoices().last().toObject();
        QCOMPARE(inv.value("fpdm").toString(), code);
        QCOMPARE(inv.value("fphm").toString(), QStringLiteral("10000002"));
        QCOMPARE(inv.value("status").toString(), QStringLiteral("issued"));
        QCOMPARE(inv.value("prints").toInt(), 1);
        // The amount with tax, 200.00, equals the 200 withheld above.
        QCOMPARE(inv.value("jshj").toString(), QStringLiteral("200.00"));
    }
};

// Q_OBJECT in a .cpp file needs the moc output included here.
QTEST_MAIN(tst_vat_demo)
#include "tst_vat_demo.moc"
