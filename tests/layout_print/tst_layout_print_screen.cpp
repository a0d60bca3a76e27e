// The printing screen opened for a deposit collection: a stand-in collection screen carrying the
// controls the screen reads by name, a stored layout "自定义格式" with item boxes for lines 1 to 4, and
// receipt type 01 with book SJ9001 (numbers 00000001 to 00000003) issued to department 0101. The printer
// writes a PDF into the test's folder.

#include "data/login_context.h"
#include "data/sql.h"
#include "layout_print/layout_print_screen.h"
#include "support/builders.h"
#include "support/scripted_host.h"
#include "support/test_db.h"
#include "ui/busy.h"
#include "ui/flex_grid.h"
#include "ui/print_page.h"
#include "ui/status_panels.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <memory>

using testsupport::queryInt;
using testsupport::ScriptedHost;

namespace {

const QString kAskPrinted = QStringLiteral("押金收据打印正确吗？");

// The controls of the collection screen that the printing screen reads, under their names.
std::unique_ptr<QWidget> collectionStandIn() {
    auto w = std::make_unique<QWidget>();
    const auto named = [&](QWidget* c, const QString& name) {
        c->setObjectName(name);
        return c;
    };
    auto* type = new QComboBox(w.get());
    type->addItem(QStringLiteral("01 收据"));
    named(type, QStringLiteral("Combo3"));
    auto* pay = new QComboBox(w.get());
    pay->addItem(QStringLiteral("现金"));
    named(pay, QStringLiteral("Combo2"));
    named(new QDateEdit(QDate(2024, 3, 5), w.get()), QStringLiteral("DTPicker1"));
    named(new QDateEdit(QDate(2024, 3, 6), w.get()), QStringLiteral("DTPicker2"));
    for (int i = 0; i < 5; ++i)
        named(new QLineEdit(QStringLiteral("值%1").arg(i), w.get()), QStringLiteral("Text5(%1)").arg(i));
    named(new QLabel(QStringLiteral("住宅物业"), w.get()), QStringLiteral("Label12"));
    named(new QWidget(w.get()), QStringLiteral("Picture4"))->setProperty("Tag", QStringLiteral("12"));
    auto* grid = new ui::FlexGrid(w.get());
    named(grid, QStringLiteral("MSFlexGrid2"));
    grid->setCols(12);
    grid->setRows(5);
    grid->setTextMatrix(1, 0, QStringLiteral("装修押金"));
    grid->setTextMatrix(1, 5, QStringLiteral("1500"));
    auto* confirm = new QPushButton(w.get());
    named(confirm, QStringLiteral("Command4"));
    confirm->setProperty("Tag", QStringLiteral("未写"));
    return w;
}

void layoutFixture() {
    testsupport::runStatements({
        "INSERT INTO 票据自定义格式 (ID, 部门编号, 格式名称, 高, 宽, 编号字, 票据管理) "
        "VALUES (1, '0101', '自定义格式', 93, 210, 'ZD', 1)",
        "INSERT INTO 票据自定义格式文字 VALUES (1, '押金收据', 80, 5, '宋体', 16, 1)",
        "INSERT INTO 票据自定义格式内容 VALUES (1, '付款人', 30, 12, 60, '', '宋体', 10, 0), "
        "(1, '票据编号', 150, 12, 40, '', '宋体', 10, 0), "
        "(1, '项目', 10, 22, 40, '1', '宋体', 9, 0), (1, '项目', 10, 27, 40, '2', '宋体', 9, 0), "
        "(1, '项目', 10, 32, 40, '3', '宋体', 9, 0), (1, '项目', 10, 37, 40, '4', '宋体', 9, 0), "
        "(1, '金额', 150, 22, 30, '1', '宋体', 9, 0)",
    });
}

frm自定义票据打印& screenOf(QWidget& w) {
    return static_cast<frm自定义票据打印&>(w);
}

QString resultOf(const QWidget& opener) {
    return opener.findChild<QPushButton*>(QStringLiteral("Command4"))->property("Tag").toString();
}

} // namespace

class tst_layout_print_screen : public QObject {
    Q_OBJECT

private slots:
    void init() {
        db_ = std::make_unique<testsupport::TestDb>();
        data::login().CurrentDeptCode = QStringLiteral("0101");
        data::login().CurrentUserName = QStringLiteral("李会计");
        data::login().CurrentUserCode = QStringLiteral("U1");
        testsupport::receiptType({.code = QStringLiteral("01"), .name = QStringLiteral("收据")});
        book_ = testsupport::receiptBook({.count = 3});
        layoutFixture();
        QPrinter& printer = ui::currentPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(db_->folder() + QStringLiteral("/receipt.pdf"));
    }
    void cleanup() {
        data::setStatementHook({});
        db_.reset();
    }

    // Printed and confirmed: the number sent comes back; the page was filled from the collection screen.
    void handOff_data() {
        QTest::addColumn<QList<int>>("answers");  // to "printed correctly?", in turn; empty: leave at once
        QTest::addColumn<QString>("result");
        QTest::newRow("printed") << QList<int>{int(ui::Answer::Yes)} << "0000123";
        QTest::newRow("left") << QList<int>{} << "";
        QTest::newRow("printed again after a No") << QList<int>{int(ui::Answer::No), int(ui::Answer::Yes)} << "0000123";
        QTest::newRow("a No, then left") << QList<int>{int(ui::Answer::No)} << "";
    }
    void handOff() {
        QFETCH(QList<int>, answers);
        QFETCH(QString, result);
        auto opener = collectionStandIn();
        ScriptedHost host;
        for (int a : answers)
            host.expect(kAskPrinted, ui::Answer(a));
        bool checked = false;
        host.onModal(QStringLiteral("frm自定义票据打印"), [&](QWidget& w) {
            frm自定义票据打印& s = screenOf(w);
            QCOMPARE(s.StatusBar1->panelText(6), QStringLiteral("01 收据"));
            QCOMPARE(s.Combo1->currentText(), QStringLiteral("SJ9001 收据"));
            QCOMPARE(s.Combo2->count(), 3);
            QVERIFY(s.Label2->text().startsWith(QStringLiteral("所选打印机：")));
            QVERIFY(s.Command1->isEnabled());
            QVERIFY(s.Picture4->isHidden());
            QVERIFY(s.Command4->isHidden());
            const auto& fields = s.layout.array(layout_print::BoxArray::Text1);
            QCOMPARE(fields[0].text, QStringLiteral("值0"));
            QCOMPARE(fields[1].text, QStringLiteral("0000123"));
            QCOMPARE(s.layout.array(layout_print::BoxArray::TextJE)[0].text, QStringLiteral("1500"));
            QCOMPARE(frm自定义票据打印::state().receipt.HouseholdId, QStringLiteral("12"));
            for (int a : answers) {
                s.Command1->click();
                if (a == int(ui::Answer::No)) {
                    QVERIFY(s.isVisible());
                    QVERIFY(s.Command1->isEnabled());
                    QCOMPARE(resultOf(*opener), QStringLiteral("未写"));
                }
            }
            if (s.isVisible())
                s.Command2->click();
            QVERIFY(!s.isVisible());
            checked = true;
        });
        layout_print::openDepositPrinting(*opener, QStringLiteral("01 收据"), QStringLiteral("0000123"));
        QVERIFY(checked);
        QVERIFY2(host.clean(), qPrintable(host.report()));
        QCOMPARE(resultOf(*opener), result);
    }

    // A print that cannot start is told; nothing is asked and nothing handed back.
    void printThatCannotStart() {
        ui::currentPrinter().setOutputFileName(QStringLiteral("/nonexistent-folder/x/receipt.pdf"));
        auto opener = collectionStandIn();
        ScriptedHost host;
        host.onModal(QStringLiteral("frm自定义票据打印"), [&](QWidget& w) {
            host.expectAny();
            screenOf(w).Command1->click();
            QVERIFY(w.isVisible());
            screenOf(w).Command2->click();
        });
        layout_print::openDepositPrinting(*opener, QStringLiteral("01 收据"), QStringLiteral("0000123"));
        QVERIFY2(host.clean(), qPrintable(host.report()));
        QVERIFY(!host.texts().contains(kAskPrinted));
        QVERIFY(host.texts().constFirst().startsWith(QStringLiteral("票据打印失败")));
        QCOMPARE(resultOf(*opener), QString());
    }

    // Opened by another receipt purpose, a confirmed print neither closes the screen nor hands anything
    // back, and leaving hands back nothing either.
    void otherPurposeHandsNothingBack() {
        auto opener = collectionStandIn();
        ScriptedHost host;
        host.expect(kAskPrinted, ui::Answer::Yes);
        frm自定义票据打印 s;
        s.resultControl = opener->findChild<QObject*>(QStringLiteral("Command4"));
        s.Tag = QStringLiteral("装修收款");
        s.StatusBar1->setPanelText(6, QStringLiteral("01 收据"));
        s.Command1->setEnabled(true);
        host.onModal(QStringLiteral("frm自定义票据打印"), [&](QWidget& w) {
            QCOMPARE(screenOf(w).Combo1->currentText(), QStringLiteral("SJ9001 收据"));
            QVERIFY(screenOf(w).layout.isEmpty());  // only the deposit purpose fills the page
            screenOf(w).Command1->click();
            QVERIFY(w.isVisible());
            QCOMPARE(resultOf(*opener), QStringLiteral("未写"));
            screenOf(w).Command2->click();
            QVERIFY(!w.isVisible());
        });
        ui::host().runModal(s);
        QVERIFY2(host.clean(), qPrintable(host.report()));
        QCOMPARE(resultOf(*opener), QStringLiteral("未写"));
    }

    // Without a receipt type no book is listed, and printing is allowed at activation even after the
    // deposit source refused it for a layout with too few item lines.
    void noReceiptTypeAllowsPrinting() {
        testsupport::runStatements({"DELETE FROM 票据自定义格式内容 WHERE 内容 = '项目' AND 行 = '4'"});
        auto opener = collectionStandIn();
        ScriptedHost host;
        host.expect(QStringLiteral("您所选择的自定义票据格式的行数少于应打票据的行数，请重新选择自定义票据格式"));
        host.onModal(QStringLiteral("frm自定义票据打印"), [&](QWidget& w) {
            QCOMPARE(screenOf(w).Combo1->count(), 0);
            QVERIFY(!screenOf(w).layout.isEmpty());  // the operator's department's layout
            QVERIFY(screenOf(w).Command1->isEnabled());
            screenOf(w).Command2->click();
        });
        layout_print::openDepositPrinting(*opener, QString(), QStringLiteral("0000123"), false);
        QVERIFY2(host.clean(), qPrintable(host.report()));
        QCOMPARE(resultOf(*opener), QString());
    }

    void printerChoice_data() {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void printerChoice() {
        QFETCH(bool, accepted);
        ScriptedHost host;
        host.queuePrinterSetup(accepted);
        frm自定义票据打印 s;
        // The printer of these tests is the PDF printer, which the label names as the set-up lists it.
        QCOMPARE(s.Label2->text(), QStringLiteral("所选打印机：打印到文件(PDF)"));
        s.Command3_Click();
        QVERIFY2(host.clean(), qPrintable(host.report()));
        QVERIFY(host.messages().isEmpty());
        QCOMPARE(s.Label2->text(), QStringLiteral("选择打印机：打印到文件(PDF)"));
    }

    // The screen opens maximised over the whole available screen, not at its design size.
    void opensMaximised() {
        frm自定义票据打印 s;
        // Nothing after the state was set may take it back: a window manager would show the window at
        // whatever size the widget has when it is shown.
        QVERIFY(s.windowState().testFlag(Qt::WindowMaximized));
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        QVERIFY(s.isMaximized());
        const QRect available = s.screen()->availableGeometry();
        QTRY_COMPARE(s.frameGeometry().size(), available.size());
        // Restored, it takes the design size.
        s.showNormal();
        QTRY_COMPARE(s.size(), QSize(ui::twips(12000), ui::twips(8000)));
    }

    void noLayoutFound() {
        testsupport::runStatements({"DELETE FROM 票据自定义格式"});
        auto opener = collectionStandIn();
        ScriptedHost host;
        host.expect(QStringLiteral("没有找到自定义票据格式设置！"));
        host.onModal(QStringLiteral("frm自定义票据打印"), [&](QWidget& w) {
            QVERIFY(screenOf(w).Command1->isEnabled());
            QVERIFY(screenOf(w).layout.isEmpty());
            screenOf(w).Command2->click();
        });
        layout_print::openDepositPrinting(*opener, QStringLiteral("01 收据"), QStringLiteral("0000123"));
        QVERIFY2(host.clean(), qPrintable(host.report()));
    }

    void okWithoutNumber() {
        ScriptedHost host;
        frm自定义票据打印 s;
        host.expect(QStringLiteral("请确定票据编号"));
        s.Command4_Click();
        s.Command5_Click();
        QVERIFY(s.Picture4->isVisibleTo(&s));
        QVERIFY2(host.clean(), qPrintable(host.report()));
    }

    // Voiding: a free number is voided; one taken meanwhile is told and the numbers listed again; a lost
    // connection is retried without a word, and the third loss ends the program after two notices.
    void voiding_data() {
        QTest::addColumn<QString>("situation");
        QTest::newRow("free") << "free";
        QTest::newRow("taken meanwhile") << "taken";
        QTest::newRow("connection lost once") << "lost once";
        QTest::newRow("connection lost three times") << "lost thrice";
    }
    void voiding() {
        QFETCH(QString, situation);
        ScriptedHost host;
        frm自定义票据打印 s;
        s.StatusBar1->setPanelText(6, QStringLiteral("01 收据"));
        s.票据簿列表();
        QCOMPARE(s.Combo2->currentText(), QStringLiteral("00000001"));
        QVERIFY(s.Command6->isEnabled());
        const qint64 first = book_.ids.first();
        host.expect(QStringLiteral("确认要作废00000001 这张单据"), ui::Answer::Yes);
        int losses = 0;
        bool ended = false;
        layout_print::programEnd() = [&] { ended = true; };
        if (situation == QLatin1String("taken")) {
            testsupport::runStatements({QStringLiteral("UPDATE 票据 SET 开票日期 = '2024-03-01' WHERE ID = %1").arg(first)});
            host.expect(QStringLiteral("票据编号00000001已被使用或已作废，未作废，请重新选择票据编号"));
        } else if (situation.startsWith(QLatin1String("lost"))) {
            const int times = situation == QLatin1String("lost once") ? 1 : 3;
            data::setStatementHook([&, times](const QString& sql, const QVariantList&) {
                if (sql.startsWith(u"UPDATE 票据 SET 作废日期") && losses < times) {
                    ++losses;
                    throw data::DbError(QStringLiteral("连接已断开"), QStringLiteral("-2147467259"));
                }
            });
            if (times == 3) {
                host.expect(QStringLiteral("由于无法登录服务器，收款数据将不能保存。\r\n"
                                           "请记住本票据的编号，等本系统恢复运行后作废该票据，切记！"));
                host.expect(QStringLiteral("【提醒】本系统将自动退出！等服务器或网络正常后再使用本系统。"));
            }
        }
        s.Command6_Click();
        data::setStatementHook({});
        layout_print::programEnd() = {};
        QVERIFY2(host.clean(), qPrintable(host.report()));
        const bool voided = situation == QLatin1String("free") || situation == QLatin1String("lost once");
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE ID = ? AND 作废日期 IS NOT NULL", {first}), voided ? 1 : 0);
        if (voided) {
            QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE ID = ? AND 作废原因 = '打印错误' AND 作废人 = 'U1'", {first}), 1);
        }
        QCOMPARE(ended, situation == QLatin1String("lost thrice"));
        // The numbers are listed again: what is still free.
        QCOMPARE(s.Combo2->count(), situation == QLatin1String("lost thrice") ? 3 : 2);
    }

    void voidingTheLastNumberDisablesVoiding() {
        ScriptedHost host;
        frm自定义票据打印 s;
        s.StatusBar1->setPanelText(6, QStringLiteral("01 收据"));
        s.票据簿列表();
        for (int i = 0; i < 3; ++i) {
            host.expectAny(ui::Answer::Yes);
            s.Command6_Click();
        }
        QCOMPARE(s.Combo2->count(), 0);
        QVERIFY(!s.Command6->isEnabled());
    }

    // The writers record on the book panel's choice for a book-managed layout and on the layout's own
    // numbering (type code ZD) otherwise. The panel shows book SJ9001 with its second number chosen
    // while SelectedReceiptNo still holds the first.
    void receiptWritersFollowTheLayoutNumbering_data() {
        QTest::addColumn<bool>("bookManaged");
        QTest::addColumn<QString>("receiptNo");
        QTest::addColumn<QString>("stockInNo");
        QTest::newRow("book-managed") << true << "00000002" << "SJ9001";
        QTest::newRow("own numbering") << false << "00000001" << "ZD";
    }
    void receiptWritersFollowTheLayoutNumbering() {
        QFETCH(bool, bookManaged);
        QFETCH(QString, receiptNo);
        QFETCH(QString, stockInNo);
        testsupport::runStatements({QStringLiteral("UPDATE 票据自定义格式 SET 票据管理 = %1").arg(bookManaged ? 1 : 0)});
        ScriptedHost host;
        frm自定义票据打印 s;
        s.StatusBar1->setPanelText(6, QStringLiteral("01 收据"));
        QVERIFY(s.初始化(QStringLiteral("自定义格式")));
        s.票据簿列表();
        s.Combo2->setCurrentIndex(1);
        layout_print::PrintingState& st = frm自定义票据打印::state();
        QCOMPARE(st.SelectedReceiptNo, QStringLiteral("00000001"));
        st.receipt = {};
        st.receipt.IssueDate = QStringLiteral("2024/3/5");
        st.receipt.PaymentMethodName = QStringLiteral("现金");
        st.PendingLines.assign(2, data::ReceiptLine{});
        st.PendingLines[1].ItemName = QStringLiteral("装修押金");

        qint64 id = 0;
        if (bookManaged) {
            id = book_.ids.at(1);
            QVERIFY(s.更新票据信息());
        } else {
            id = s.获取编号().toLongLong();
            QVERIFY(id > 0);
        }
        // An ID that names no receipt (the empty one of used-up numbers) files no lines anywhere.
        const int linesBefore = queryInt("SELECT COUNT(*) FROM 票据开票数据", {});
        for (const QString& none : {QString(), QStringLiteral("0"), QStringLiteral("x1")})
            QVERIFY(!s.保存票据数据(none));
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据开票数据", {}), linesBefore);
        QVERIFY(s.保存票据数据(QString::number(id)));
        QVERIFY2(host.clean(), qPrintable(host.report()));
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE ID = ? AND 入库单编号 = ? AND 票据编号 = ? AND 开票日期 IS NOT NULL",
                          {id, stockInNo, receiptNo}),
                 1);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据开票数据 WHERE 票据ID = ? AND 入库单编号 = ? AND 票据编号 = ? "
                          "AND 项目 = '装修押金'",
                          {id, stockInNo, receiptNo}),
                 1);
        // Without a chosen number nothing is recorded on the book.
        s.Combo2->setCurrentIndex(-1);
        QVERIFY(!s.更新票据信息());
    }

private:
    std::unique_ptr<testsupport::TestDb> db_;
    testsupport::ReceiptBook book_;
};

QTEST_MAIN(tst_layout_print_screen)
#include "tst_layout_print_screen.moc"
