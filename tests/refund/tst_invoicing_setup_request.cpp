// 开票项目设置 on the refund screen: nothing while the penalty invoice totals 0; otherwise the office's
// invoicing-item settings open modally with the refund screen's office entry, and nothing comes back.

#include "data/login_context.h"
#include "refund/refund_screen.h"
#include "settings/invoicing_item_screen.h"
#include "support/builders.h"
#include "support/scripted_host.h"
#include "support/test_db.h"
#include "support/test_stage.h"
#include "ui/flex_grid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

class tst_invoicing_setup_request : public QObject, testsupport::TestStage {
    Q_OBJECT

private slots:
    // Seeds office 2 二处, charge item W9 and a tax setting that maps it to tax item 3040, so the
    // modal's first grid row can be checked against known values.
    void init() {
        openScreenStage(QStringLiteral("P1"));
        testsupport::office({.code = "2", .name = "二处", .dept = "D1"});
        testsupport::chargeItem({.code = "W9", .name = "违约金收入", .category = "其他"});
        testsupport::taxSetting({.office = "2", .item = "W9", .taxItemCode = "3040", .taxItemName = "违约金"});
    }
    void cleanup() { closeStage(); }

    void opensWithTheOfficeEntry_data() {
        QTest::addColumn<QString>("total");
        QTest::addColumn<bool>("opens");
        // An empty total and "0.00" are both treated as nothing to invoice, so neither opens the
        // modal; only "40.00" does.
        QTest::newRow("empty total") << QString() << false;
        QTest::newRow("zero total") << "0.00" << false;
        QTest::newRow("a penalty to invoice") << "40.00" << true;
    }
    void opensWithTheOfficeEntry() {
        QFETCH(QString, total);
        QFETCH(bool, opens);
        frm押金退款处理 refund;
        // Selecting index 0 and calling Combo1_Click by hand gives the refund screen the office
        // entry that the modal should receive, before the button is pressed.
        refund.Combo1->setCurrentIndex(0);
        refund.Combo1_Click();
        refund.Text5[5]->setText(total);

        QStringList seen;
        // Records the modal's tag, its selected office, row 1's item and row 1's tax item code,
        // then presses Command2 to close it; seen stays empty if the modal never opens.
        host->onModal(QStringLiteral("frm开票项目设置"), [&](QWidget& w) {
            auto& s = dynamic_cast<frm开票项目设置&>(w);
            seen << s.combo1Tag << s.Combo1->currentText() << s.MSFlexGrid1->TextMatrix(1, 1)
                 << s.MSFlexGrid1->TextMatrix(1, 4);
            s.Command2->click();
        });
        refund.Command9_Click();
        // modalScreens counts the modals that were opened, so 0 proves the button did nothing for
        // an empty or zero total.
        QCOMPARE(host->modalScreens().size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(seen, (QStringList{"2 二处", "2 二处", "W9 违约金收入", "3040"}));
    }
};

QTEST_MAIN(tst_invoicing_setup_request)
#include "tst_invoicing_setup_request.moc"
