// The refund screen's VAT path: 票据打印 with its checks in their order, the invoicing screen shown
// modally on the simulator library and driven as the operator would, and what each outcome records.
//
// Fixture: household 7 of office 2 with deposit receipt B1/0001 (100.00 and 50.00), refunded with a
// penalty of 40.00 on its first line, invoiced as 违约金 at 6 %; department D1 with a key row the
// simulator accepts, and receipt book PP1 holding the invoice numbers 00000501 to 00000503 of the
// simulator's 007 roll (code 011002300111).

#include "core/clock.h"
#include "data/login_context.h"
#include "data/sql.h"
#include "invoicing/invoicing_screen.h"
#include "invoicing/invoicing_screen_fixture.h"
#include "invoicing/request_serial.h"
#include "refund/penalty_recording.h"
#include "refund/refund_screen.h"
#include "refund/refund_screen_drive.h"
#include "support/builders.h"
#include "support/racers.h"
#include "support/scripted_host.h"
#include "support/test_db.h"
#include "support/test_stage.h"
#include "ui/date_picker.h"
#include "ui/flex_grid.h"
#include "ui/keyed_tree.h"
#include "ui/tag.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlRecord>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

#include <unistd.h>

using namespace invoicingscreen;
using refunddrive::chooseType;
using testsupport::queryInt;
using InvoicingScreen = frm百旺增值税发票打印;

namespace {
const QString kCode = QStringLiteral("011002300111");
const QString kConfirmPrintReceipt = QStringLiteral("您确定要打印票据吗？");
const QString kPrintedDone = QStringLiteral("违约金发票打印完成，押金退款处理结束！");
const QString kVoidedAgain = QStringLiteral("本次票据打印失败，请重新做【票据打印】操作！");
const QString kCancelled = QStringLiteral("您取消了增值税发票打印操作！");
// 确定收款 sent the noted void of 00000501 again and it was not confirmed: the head of what the operator
// reads, up to the reason in 【】, and the end of the way on after the command to press again.
const QString kVoidUnconfirmedAtCollection =
    QStringLiteral("押金票据【B1 0001】此前开具的增值税发票【代码：011002300111 ， 号码：00000501】已提交作废，但作废"
                   "结果没有记录，向税控服务器核对也没有得到确认，本次押金退款没有保存！\r\n【");
const QString kCheckVoidThenCollect =
    QStringLiteral("【确定收款】：将先核对该发票的作废并记录其作废票据，再记录押金退款。");
// What the refusal for an invoice issued and recorded nowhere says of a penalty entered otherwise.
const QString kOnlyAsIssued =
    QStringLiteral("；内容与该发票不同时，开票画面只能先【发票作废】该发票，再开具新的发票；\r\n");

// A program ending at a statement, as a killed one would: nothing after it runs.
struct ProgramEnded {};

} // namespace

class tst_vat_penalty : public QObject, testsupport::TestStage {
    Q_OBJECT
    std::unique_ptr<testsupport::TaxSim> sim;
    testsupport::ReceiptBook vatBook;

    void seed() {
        using namespace testsupport;
        refunddrive::seedPenaltyParties();
        receiptType({.code = "T3", .name = "增值税专用发票"});
        vatBook = receiptBook({.stockInNo = "PP1", .typeCode = "T2", .dept = "D1", .issueNo = "I2", .firstNo = 501, .count = 3});
        refunddrive::seedPenaltyReceipt();
        seedTaxControl({.dept = "D1"});
    }

    // B1/0001 confirmed with a penalty of 40 on its first line; with `ready`, the item chosen and the VAT
    // type T2 chosen, so that 票据打印 is enabled.
    std::unique_ptr<frm押金退款处理> penaltyPrepared(bool ready = true) {
        auto s = refunddrive::confirmedWithPenalty(*host);
        if (ready) {
            refunddrive::chooseItem(*s, 1, QStringLiteral("XW9"));
            chooseType(*s, "T2");
        }
        return s;
    }

    // The invoicing screen as the operator drives it once it is shown.
    void onInvoicing(const std::function<void(InvoicingScreen&)>& drive) {
        host->onModal(QStringLiteral("frm百旺增值税发票打印"),
                      [drive](QWidget& w) { drive(dynamic_cast<InvoicingScreen&>(w)); });
    }
    void issueAndConfirm(const QString& number) {
        expectIssueQuestions(*host, kCode, number);
        host->expect(kCheckPrint, ui::Answer::Yes);
        onInvoicing([](InvoicingScreen& s) { s.Command2_Click(); });
    }
    void issueAndVoid(const QString& number) {
        expectIssueQuestions(*host, kCode, number);
        host->expect(kCheckPrint, ui::Answer::No);
        expectVoid(*host, kCode, number);
        onInvoicing([](InvoicingScreen& s) {
            s.Command2_Click();
            s.Command8_Click();
        });
    }
    // The refund's invoice issued as 00000501 and printed, and its recording failed: it stands issued,
    // recorded nowhere.
    void issuedAndRecordingFailed(frm押金退款处理& s) {
        host->expect(kConfirmPrintReceipt, ui::Answer::Yes);
        issueAndConfirm(QStringLiteral("00000501"));
        data::setStatementHook([](const QString& sql, const QVariantList&) {
            if (sql.startsWith(QStringLiteral("INSERT INTO 票据开票数据")))
                throw data::DbError(QStringLiteral("injected"));
        });
        host->expectAny();
        s.Command8_Click();
        data::setStatementHook({});
        // The message sends the operator to 票据打印, which is offered at once.
        QVERIFY(s.Command8->isEnabled());
    }
    // The server voided 00000501, but neither the invoicing screen nor the refund screen could mark its
    // request row, and its paper was not recorded: only the note that a void was sent stands.
    void voidNotedOnly() {
        auto s = penaltyPrepared();
        host->expect(kConfirmPrintReceipt, ui::Answer::Yes);
        issueAndVoid(QStringLiteral("00000501"));
        host->expectAny(); // the mark failed
        host->expect(kVoidedAgain);
        host->expectAny(); // the recording failed
        data::setStatementHook([](const QString &sql, const QVariantList &) {
            if (sql.startsWith(QStringLiteral("UPDATE 发票请求流水号 SET 发票作废日期")) ||
                sql.startsWith(QStringLiteral("UPDATE 票据 SET 开票部门编号")))
                throw data::DbError(QStringLiteral("injected"));
        });
        s->Command8_Click();
        data::setStatementHook({});
    }
    // The penalty of B1/0001 on a new refund screen, set for a plain receipt, in a program started anew:
    // the library knows no server parameters until they are sent again.
    std::unique_ptr<frm押金退款处理> plainReceiptOnNewScreen() {
        auto t = penaltyPrepared(false);
        refunddrive::chooseItem(*t, 1, QStringLiteral("XW9"));
        readyForPlainReceipt(*t);
        sim->control("reset-session");
        return t;
    }
    bool voidNoted() const {
        return queryInt("SELECT COUNT(*) FROM 押金违约金发票业务 WHERE 作废请求流水号 IS NOT NULL") == 1;
    }
    bool issuedAsPenaltyReceipt(const QString &number) const {
        return queryInt("SELECT COUNT(*) FROM 票据 WHERE 票据编号 = ? AND 开票日期 IS NOT NULL AND 作废日期 IS NULL",
                        {number}) == 1;
    }

    // The refund's invoice issued as 00000501 and printed, and the program ended as its recording began.
    void issuedAndProgramEnded() {
        auto s = penaltyPrepared();
        host->expect(kConfirmPrintReceipt, ui::Answer::Yes);
        issueAndConfirm(QStringLiteral("00000501"));
        data::setStatementHook([](const QString& sql, const QVariantList&) {
            if (sql.startsWith(QStringLiteral("UPDATE 票据 SET 开票部门编号")))
                throw ProgramEnded{};
        });
        try {
            s->Command8_Click();
        } catch (const ProgramEnded&) {
        }
        data::setStatementHook({});
    }
    // The server issued 00000501, its reply was lost, and the operator left the invoicing screen: the
    // refund's request stands sent without an answer.
    void issueReplyLostAndLeft(frm押金退款处理& s) {
        sim->addFault({{"fault", "issuedReplyLost"}, {"request", "10008"}});
        host->expect(kConfirmPrintReceipt, ui::Answer::Yes);
        expectIssueQuestions(*host, kCode, QStringLiteral("00000501"));
        host->expectAny();                // the outcome is unknown
        host->expectAny(ui::Answer::Yes); // and the operator leaves
        host->expect(kCancelled);
        onInvoicing([](InvoicingScreen& i) {
            i.Command2_Click();
            i.Command1_Click();
        });
        s.Command8_Click();
    }
    // The penalty panel set for a plain receipt: type T1 and the first book of plain receipts P1, whose
    // first number the recording takes.
    void readyForPlainReceipt(frm押金退款处理& s) {
        if (queryInt("SELECT COUNT(*) FROM 票据 WHERE 入库单编号 = 'P1'") == 0)
            testsupport::receiptBook(
                {.stockInNo = "P1", .typeCode = "T1", .dept = "D1", .issueNo = "I1", .count = 2, .digits = 4});
        chooseType(s, "T1");
        s.Combo5->setCurrentIndex(0);
        s.Combo5_Click();
    }
    int plainReceiptsUsed() const {
        return queryInt("SELECT COUNT(*) FROM 票据 WHERE 入库单编号 = 'P1' AND 开票日期 IS NOT NULL");
    }
    // The next recording's commit goes unanswered (with `timedOut`, no answer in time rather than a broken
    // connection), and nothing of it was stored.
    void loseCommitOfNextRecording(bool timedOut = false) {
        testsupport::loseAnswerAtCommit(testsupport::LostCommit::NotCommitted, {}, timedOut,
                                        QStringLiteral("UPDATE 票据 SET 开票部门编号"));
    }
    // The voided paper of 00000501 as recorded: payer, amount and tax of the receipt, and its one line's
    // amount without tax and tax.
    QStringList voidedPaperOf501() const {
        const auto p =
            data::selectFirst("SELECT 付款人, 金额, 税额, 作废原因, 发票代码, ID FROM 票据 WHERE 入库单编号 = 'PP1' "
                              "AND 票据编号 = '00000501' AND 作废日期 IS NOT NULL");
        if (!p)
            return {};
        const auto l = data::select("SELECT 不含税金额, 税额 FROM 票据开票数据 WHERE 票据ID = ?", {p->value(5)});
        QStringList out{p->value(0).toString(), core::format2(p->value(1).toString()),
                        core::format2(p->value(2).toString()), p->value(3).toString(), p->value(4).toString()};
        for (const QSqlRecord& r : l)
            out << core::format2(r.value(0).toString()) + u'/' + core::format2(r.value(1).toString());
        return out;
    }
    bool depositRefunded() const {
        return queryInt("SELECT COUNT(*) FROM 票据 WHERE 入库单编号 = 'B1' AND 退款日期 IS NOT NULL") == 1;
    }
    int linesOn(const QString& number) const {
        return queryInt("SELECT COUNT(*) FROM 票据开票数据 WHERE 入库单编号 = 'PP1' AND 票据编号 = ?", {number});
    }
    bool numberFree(const QString& number) const {
        return queryInt("SELECT COUNT(*) FROM 票据 WHERE 入库单编号 = 'PP1' AND 票据编号 = ? AND 开票日期 IS NULL "
                        "AND 作废日期 IS NULL",
                        {number}) == 1;
    }

private slots:
    void init() {
        openScreenStage(QStringLiteral("P1"));
        sim = std::make_unique<testsupport::TaxSim>();
        seed();
    }
    void cleanup() {
        sim.reset();
        closeStage();
    }

    // The checks in their order; none of them opens the invoicing screen.
    void checks_data() {
        QTest::addColumn<int>("setup");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("no penalty line") << 0 << QStringList();
        QTest::newRow("rate not set") << 1 << QStringList{"存在违约金收费项目的税率没有设置！请先完成设置！"};
        QTest::newRow("tax total zero") << 2 << QStringList{"发票增值税额不能为零！"};
        QTest::newRow("no type") << 3 << QStringList{"请选择打印票据类型！"};
        QTest::newRow("declined") << 4 << QStringList{kConfirmPrintReceipt};
        QTest::newRow("not a VAT type") << 5
                                        << QStringList{kConfirmPrintReceipt,
                                                       "票据打印仅提供增值税发票打印！\r\n\r\n您选择的不是增值税类型的票据！"};
        QTest::newRow("ordinary invoice without buyer name")
            << 6 << QStringList{kConfirmPrintReceipt, "增值税普通发票必须填写购货人名称！"};
        QTest::newRow("special invoice without taxpayer number")
            << 7 << QStringList{kConfirmPrintReceipt, "增值税专用发票必须填写购货人纳税识别号！"};
        QTest::newRow("more than eight lines") << 8 << QStringList{kConfirmPrintReceipt, "增值税发票最多开具8行项目！"};
    }
    void checks() {
        QFETCH(int, setup);
        QFETCH(QStringList, messages);
        auto s = penaltyPrepared(setup != 1);
        if (setup == 1)
            chooseType(*s, "T2");
        switch (setup) {
        case 0: s->MSFlexGrid2->setRows(1); break;
        case 2: s->Text5[7]->setText(QStringLiteral("0.00")); break;
        case 3: s->Combo2->setCurrentIndex(-1); break;
        case 5: chooseType(*s, "T1"); break;
        case 6: s->Text5[0]->setText(QStringLiteral("  ")); break;
        case 7:
            chooseType(*s, "T3");
            s->Text5[1]->clear();
            break;
        case 8:
            s->MSFlexGrid2->setRows(10);
            for (int r = 2; r < 10; ++r)
                for (int c = 0; c < s->MSFlexGrid2->Cols(); ++c)
                    s->MSFlexGrid2->setTextMatrix(r, c, s->MSFlexGrid2->TextMatrix(1, c));
            break;
        default: break;
        }
        for (const QString& m : messages)
            host->expect(m, m == kConfirmPrintReceipt && setup != 4 ? ui::Answer::Yes : ui::Answer::No);
        s->Command8_Click();
        QVERIFY(host->modalScreens().isEmpty());
        if (setup == 1)
            QVERIFY(s->Command12->isVisible());
        if (setup == 7)
            QCOMPARE(QApplication::focusWidget(), s->Text5[1]);
        QVERIFY(sim->log().isEmpty());
    }

    void printedRecordsPenaltyAndRefund() {
        auto s = penaltyPrepared();
        s->Text5[4]->setText(QStringLiteral("打印在发票上"));
        host->expect(kConfirmPrintReceipt, ui::Answer::Yes);
        issueAndConfirm(QStringLiteral("00000501"));
        host->expect(kPrintedDone);
        s->Command8_Click();

        QCOMPARE(s->receiptIdentity,
                 (QStringList{"PP1", "00000501", QString::number(vatBook.ids[0]), "打印成功", kCode}));
        QVERIFY(!s->SSTab1->isEnabled());
        QCOMPARE(s->MSFlexGrid3->Rows(), 1); // the refunded receipt left the payer's list
        const QSqlRecord p = *data::selectFirst("SELECT 开票日期, 付款人, 备注, ZH_ID, 金额, 税额 FROM 票据 WHERE "
                                                "入库单编号 = 'PP1' AND 票据编号 = '00000501'");
        QVERIFY(!p.value(0).isNull());
        QCOMPARE(p.value(1).toString(), QStringLiteral("付款人0001"));
        QCOMPARE(p.value(2).toString(), QStringLiteral("押金违约金 0001"));
        QCOMPARE(p.value(3).toLongLong(), 7);
        QCOMPARE(core::Money::parse(p.value(4).toString()), core::Money::fromUnits(40));
        QCOMPARE(linesOn("00000501"), 1);
        QVERIFY(depositRefunded());

        // What the server was asked to issue: the item under its tax-disk name and code, amounts without tax.
        const QString issue = sim->log()[sim->log().size() - 2].toObject().value("request").toString();
        QVERIFY(issue.contains("<spmc>违约金</spmc>"));
        QVERIFY(issue.contains("<spbm>3040</spbm>"));
        QVERIFY(issue.contains("<je>37.74</je>"));
        QVERIFY(issue.contains("<jshj>40.00</jshj>"));
        QVERIFY(issue.contains("<bz>打印在发票上</bz>"));
        QCOMPARE(sim->invoices().last().toObject().value("prints").toInt(), 1);
    }

    // The office chosen again before 票据打印: the buyer and the totals stay with the receipt, the server
    // is asked for the lines' totals, and the receipt records the payer and the sums of its lines.
    void officeChosenAgainBeforePrinting() {
        auto s = penaltyPrepared();
        s->Combo1_Click();
        host->expect(kConfirmPrintReceipt, ui::Answer::Yes);
        issueAndConfirm(QStringLiteral("00000501"));
        host->expect(kPrintedDone);
        s->Command8_Click();
        QCOMPARE(sim->invoices().size(), 1);
        const QString issue = sim->log()[sim->log().size() - 2].toObject().value("request").toString();
        QVERIFY(issue.contains("<ghdwmc>付款人0001</ghdwmc>"));
        QVERIFY(issue.contains("<hjje>37.74</hjje>"));
        QVERIFY(issue.contains("<hjse>2.26</hjse>"));
        QVERIFY(issue.contains("<jshj>40.00</jshj>"));
        const QSqlRecord p = *data::selectFirst("SELECT 付款人, 金额, 税额 FROM 票据 WHERE 入库单编号 = 'PP1' AND "
                                                "票据编号 = '00000501'");
        QCOMPARE(p.value(0).toString(), QStringLiteral("付款人0001"));
        QCOMPARE(core::Money::parse(p.value(1).toString()), core::Money::fromUnits(40));
        QCOMPARE(core::Money::parse(p.value(2).toString()), core::Money::parse(u"2.26"));
    }

    // The request's totals are its lines', whatever the totals boxes hold.
    void requestTotalsAreTheLines() {
        auto s = penaltyPrepared();
        for (int i = 5; i <= 7; ++i)
            s->Text5[i]->clear();
        const invoicing::PenaltyInvoiceRequest r = s->PenaltyInvoiceRequestOfPanel();
        QCOMPARE(r.TotalWithTax, QStringLiteral("40.00"));
        QCOMPARE(r.TotalAmount, QStringLiteral("37.74"));
        QCOMPARE(r.TotalTax, QStringLiteral("2.26"));
    }

    // The reply to the issue was lost and the operator left the invoicing screen: 票据打印 again sends the
    // pending request's serial, and the server answers with what it issued under it (or issues it now,
    // when it never had it). One invoice on the server, and that one recorded with the refund.
    void unknownOutcomeResolvedOnTheNextOpening_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("shownAgain");
        QTest::newRow("issued, reply lost") << "issuedReplyLost" << "00000502";
        QTest::newRow("never reached the server") << "noReply" << "00000501";
    }
    void unknownOutcomeResolvedOnTheNextOpening() {
        QFETCH(QString, fault);
        QFETCH(QString, shownAgain);
        const QString serial = invoicing::RequestSerialText(QStringLiteral("D1"), core::today().year(), 1);
        auto s = penaltyPrepared();
        sim->addFault({{"fault", fault}, {"request", "10008"}});
        host->expect(kConfirmPrintReceipt, ui::Answer::Yes);
        expectIssueQuestions(*host, kCode, QStringLiteral("00000501"));
        host->expect(QStringLiteral("发票开具报文没有返回可识别的结果：\r\n【没有收到税控服务器的返回报文】\r\n\r\n发票【"
                                    "00000501】是否已开具无法确定！\r\n发票请求流水号【") +
                     serial + QStringLiteral("】已保留，再次【发票打印】时将以同一流水号重新提交，不会重复开具发票。"));
        host->expectAny(ui::Answer::Yes); // leave with the outcome unknown
        host->expect(QStringLiteral("您取消了增值税发票打印操作！"));
        onInvoicing([](InvoicingScreen& i) {
            i.Command2_Click();
            i.Command1_Click();
        });
        s->Command8_Click();
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 发票请求流水号 WHERE 发票号码 IS NULL"), 1);

        chooseType(*s, "T2");
        host->expect(kConfirmPrintReceipt, ui::Answer::Yes);
        expectIssueQuestions(*host, kCode, shownAgain);
        if (shownAgain != QStringLiteral("00000501"))
            host->expectAny();  // the server's number is not the one shown: put 00000501 in the printer
        host->expect(kCheckPrint, ui::Answer::Yes);
        onInvoicing([](InvoicingScreen& i) { i.Command2_Click(); });
        host->expect(kPrintedDone);
        s->Command8_Click();

        QCOMPARE(sim->invoices().size(), 1);
        QCOMPARE(sim->invoices()[0].toObject().value("fphm").toString(), QStringLiteral("00000501"));
        QCOMPARE(s->receiptIdentity.value(1), QStringLiteral("00000501"));
        QCOMPARE(linesOn("00000501"), 1);
        QVERIFY(numberFree("00000502"));
        QVERIFY(depositRefunded());
        const QSqlRecord r = *data::selectFirst("SELECT 发票请求流水号, 发票号码 FROM 发票请求流水号");
        QCOMPARE(r.value(0).toString(), serial);
        QCOMPARE(r.value(1).toString(), QStringLiteral("00000501"));
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 发票请求流水号"), 1);
    }


    // The deposit's penalty invoice as it stands: how many invoices the server issued and voided, and
    // whether the refund and the receipt of the invoice were recorded, each whole or not at all.
    void checkWholeOrNothing(const QString& when) {
        const bool refunded = depositRefunded();
        const int used = queryInt("SELECT COUNT(*) FROM 票据 WHERE 入库单编号 = 'PP1' AND 开票日期 IS NOT NULL");
        const int lines = queryInt("SELECT COUNT(*) FROM 票据开票数据 WHERE 入库单编号 = 'PP1'");
        QVERIFY2(refunded ? used == 1 && lines == 1 : used == 0 && lines == 0, qPrintable(when));
        for (const QJsonValue& v : sim->invoices())
            QVERIFY2(v.toObject().value("status").toString() == QStringLiteral("issued"), qPrintable(when));
    }

    // A database fault at each statement and commit of 票据打印, from the refund's claim to the refresh
    // after the recording: nothing is left half written, and 票据打印 again ends with one invoice on the
    // server, that one recorded with the refund, and nothing voided.
    void faultAtEveryStatementThenRetry() {
        int firing = 0;
        for (int fault = 1;; ++fault) {
            if (fault > 1) {
                host->reset();
                cleanup();
                init();
            }
            auto s = penaltyPrepared();
            refunddrive::GoingOnOperator op;
            ui::setHost(&op);
            int seen = 0;
            bool fired = false;
            data::setStatementHook([&](const QString& sql, const QVariantList&) {
                if (++seen == fault && !fired) {
                    fired = true;
                    throw data::DbError(QStringLiteral("injected at %1: %2").arg(fault).arg(sql.left(60)));
                }
            });
            try {
                s->Command8_Click();
            } catch (const data::DbError&) {
                // An error escaping the command: the program's guard shows it.
            }
            data::setStatementHook({});
            const QString when = QStringLiteral("fault at statement %1").arg(fault);
            checkWholeOrNothing(when);
            if (!fired) {
                ui::setHost(host.get());
                QVERIFY(firing > 20);
                QVERIFY(depositRefunded());
                return;
            }
            ++firing;
            if (!depositRefunded()) {
                chooseType(*s, "T2");
                s->Command8_Click();
            }
            ui::setHost(host.get());
            checkWholeOrNothing(when + QStringLiteral(", then again"));
            QVERIFY2(depositRefunded(), qPrintable(when + u'\n' + op.texts.join(u'\n')));
            QVERIFY2(sim->invoices().size() == 1, qPrintable(when));
            const QString number = sim->invoices()[0].toObject().value("fphm").toString();
            QVERIFY2(linesOn(number) == 1, qPrintable(when));
            QVERIFY2(queryInt("SELECT COUNT(*) FROM 发票请求流水号 WHERE 发票号码 = ?", {number}) == 1, qPrintable(when));
        }
    }

    // The recording failed after the invoice was printed: 票据打印 again takes up that invoice, asks whether
    // its paper came out right, and records it. No second invoice.
    void failedRecordingTakenUpAgain() {
        auto s = penaltyPrepared();
        issuedAndRecordingFailed(*s);
        QVERIFY(!depositRefunded());

        host->expect(kConfirmPrintReceipt, ui::Answer::Yes);
        host->expect(QStringLiteral("押金票据【B1 0001】此前已开具发票【代码：011002300111 ， 号码：00000501】（发票请求流水号【") +
                         invoicing::RequestSerialText(QStringLiteral("D1"), core::today().year(), 1) +
                         QStringLiteral("】），但尚未记录到票据中。\r\n本次将使用该发票，不会重复开具。\r\n\r\n该发票的纸质发票"
                                        "是否已打印完好？\r\n是：直接记录该发票；\r\n否：请选择【发票重打】或者【发票作废】操作！"),
                     ui::Answer::Yes);
        onInvoicing([](InvoicingScreen& i) { i.Command2_Click(); });
        host->expect(kPrintedDone);
        s->Command8_Click();
        QVERIFY(depositRefunded());
        QCOMPARE(linesOn("00000501"), 1);
        QCOMPARE(sim->invoices().size(), 1);
        QCOMPARE(sim->requestIds().count(QStringLiteral("10008")), 1);
    }

    // After a resend the read of the returned invoice's receipt row fails once: the operator is told the
    // read failed, nothing is printed or voided, and the next 票据打印 takes the same invoice up and records it.
    void failedReadAfterResend() {
        auto s = penaltyPrepared();
        issueReplyLostAndLeft(*s);

        chooseType(*s, "T2");
        host->expect(kConfirmPrintReceipt, ui::Answer::Yes);
        expectIssueQuestions(*host, kCode, QStringLiteral("00000502"));
        host->expectAny(); // the server returns 00000501, issued under the serial sent again
        host->expect(QStringLiteral(
            "发票【代码：011002300111 ， 号码：00000501】已在税控服务器开具，但读取该号码的票据记录失败，"
            "该发票没有打印，也没有作废。\r\n错误描述：injected\r\n\r\n请稍后再次对该笔押金退款"
            "【票据打印】：将使用该发票继续处理，不会重复开具。"));
        host->expect(kCancelled);
        auto failed = std::make_shared<bool>(false);
        data::setStatementHook([failed](const QString& sql, const QVariantList &) {
            if (!*failed && sql.startsWith(QStringLiteral("SELECT ID, 入库单编号 FROM 票据 WHERE 票据编号"))) {
                *failed = true;
                throw data::DbError(QStringLiteral("injected"));
            }
        });
        onInvoicing([](InvoicingScreen& i) {
            i.Command2_Click();
            QVERIFY(!i.Command8->isEnabled());
            i.Command1_Click();
        });
        s->Command8_Click();
        data::setStatementHook({});
        QVERIFY(*failed);
        QVERIFY(numberFree("00000501"));

        // The paper was never printed: the operator says so and prints it again.
        chooseType(*s, "T2");
        host->expect(kConfirmPrintReceipt, ui::Answer::Yes);
        host->expectAny(ui::Answer::No); // has the paper of the invoice taken up come out right?
        host->expect(kReprintQuestion, ui::Answer::Yes).expect(kCheckPrint, ui::Answer::Yes);
        onInvoicing([](InvoicingScreen& i) {
            i.Command2_Click();
            i.Command3_Click();
        });
        host->expect(kPrintedDone);
        s->Command8_Click();
        for (const ui::Message& m : host->messages())
            QVERIFY2(!m.text.contains(QStringLiteral("请使用【发票作废】")), qPrintable(m.text));
        QCOMPARE(sim->invoices().size(), 1);
        QCOMPARE(sim->invoices()[0].toObject().value("status").toString(), QStringLiteral("issued"));
        QCOMPARE(linesOn("00000501"), 1);
        QVERIFY(depositRefunded());
    }

    // The server voided the invoice and its request row was marked, but its paper was not recorded: the
    // program ended there, or the recording failed. The refund opened again (here on a fresh screen, as on
    // another terminal, whose panel names another buyer) records the voided paper with the invoice's own
    // content before it issues the next invoice, and says so.
    void voidedPaperRecordedOnTheNextOpening_data() {
        QTest::addColumn<bool>("ended");
        QTest::addColumn<int>("next"); // the next opening: 0 票据打印, 1 the same with its recording's commit
                                       // unanswered, 2 the refund recorded on a plain receipt instead, 3 票据打印
                                       // after the void's first mark failed too; on a plain receipt: 4 the
                                       // voided paper's commit unanswered, 5 its issue request unreadable,
                                       // 6 its paper refused by the database, 7 the voided paper's
                                       // commit without an answer in time; 8 a refund without penalty
                                       // whose issue request is unreadable
        QTest::newRow("program ended") << true << 0;
        QTest::newRow("database fault") << false << 0;
        QTest::newRow("database fault, then the commit of its recording unanswered") << false << 1;
        QTest::newRow("database fault, then a plain receipt") << false << 2;
        QTest::newRow("database faults at the void's mark and at the recording") << false << 3;
        QTest::newRow("database fault, then a plain receipt whose voided paper's commit goes unanswered") << false << 4;
        QTest::newRow("database fault, then a plain receipt without the issue request") << false << 5;
        QTest::newRow("database fault, then a plain receipt whose voided paper is refused") << false << 6;
        QTest::newRow("database fault, then a plain receipt whose voided paper's commit times out") << false << 7;
        QTest::newRow("database fault, then a refund without penalty without the issue request") << false << 8;
    }
    void voidedPaperRecordedOnTheNextOpening() {
        QFETCH(bool, ended);
        QFETCH(int, next);
        const bool lostAtCommit = next == 1;
        const bool markFails = next == 3; // once, on the invoicing screen, as the server's void came back
        {
            auto s = penaltyPrepared();
            host->expect(kConfirmPrintReceipt, ui::Answer::Yes);
            issueAndVoid(QStringLiteral("00000501"));
            if (markFails)
                host->expectAny(); // the mark failed
            host->expect(kVoidedAgain);
            if (!ended)
                host->expectAny(); // the recording failed
            auto marks = std::make_shared<int>(0);
            data::setStatementHook([ended, markFails, marks](const QString& sql, const QVariantList&) {
                if (markFails && sql.startsWith(QStringLiteral("UPDATE 发票请求流水号 SET 发票作废日期")) &&
                    (*marks)++ == 0)
                    throw data::DbError(QStringLiteral("injected"));
                if (sql.startsWith(QStringLiteral("UPDATE 票据 SET 开票部门编号"))) {
                    if (ended)
                        throw ProgramEnded{};
                    throw data::DbError(QStringLiteral("injected"));
                }
            });
            try {
                s->Command8_Click();
                QVERIFY(!ended);
            } catch (const ProgramEnded &) {
                QVERIFY(ended);
            }
            data::setStatementHook({});
            QVERIFY(numberFree("00000501"));
        }

        const QString earlier = QStringLiteral("押金票据【B1 0001】此前开具的增值税发票【代码：011002300111 ， "
                                               "号码：00000501】已在税控服务器作废，但");
        if (next == 8) {
            // Nothing on the panel can stand for the unreadable request: no paper without lines is recorded.
            data::execute(QStringLiteral("UPDATE 押金违约金发票业务 SET 请求报文 = 'unreadable'"));
            frm押金退款处理 t;
            t.show();
            host->expect(refunddrive::kRefundQuestion, ui::Answer::Yes)
                .expect(earlier + QStringLiteral(
                                      "该发票开具时的内容无法读取，本画面也没有违约金内容可代替，无法记录为作废票据，"
                                      "本次押金退款没有保存！\r\n\r\n违约金照收：请按该发票开具时的内容输入违约金并"
                                      "【确定退款】，再按【票据打印】或【确定收款】：将先按本画面的违约金内容记录该作废"
                                      "发票；\r\n不收违约金：请系统管理员检查该笔押金退款的开票请求报文，能够读取后再"
                                      "按【确定退款】：将先按该发票开具时的内容记录该作废发票。"));
            QVERIFY(refunddrive::confirmWithPenalty(t, QStringLiteral("0001"), 0));
            QVERIFY(t.Command10->isEnabled());
            QVERIFY(numberFree("00000501"));
            QCOMPARE(linesOn("00000501"), 0);
            QVERIFY(!depositRefunded());
            return;
        }
        auto t = penaltyPrepared();
        t->Text5[0]->setText(QStringLiteral("另一付款人"));
        if (next == 2 || next >= 4) {
            readyForPlainReceipt(*t);
            host->expect(QStringLiteral("您确定要收款吗？"), ui::Answer::Yes);
            if (next == 4 || next == 7) {
                // A commit that only got no answer in time is not told as a broken connection.
                loseCommitOfNextRecording(next == 7);
                host->expect(
                    QStringLiteral(
                        "增值税发票【代码：011002300111 ， 号码：00000501】已在税控服务器作废，其作废票据（票据簿 "
                        "PP1）") +
                    (next == 7 ? QStringLiteral("提交时没有收到数据库服务器的应答")
                               : QStringLiteral("提交时与数据库服务器的连接中断")) +
                    QStringLiteral("；重新连接后核对，没有保存！\r\n本次押金退款没有保存！\r\n"
                                   "再按【确定收款】时将先查明并记录该作废发票，再记录押金退款。"));
            } else if (next == 6) {
                testsupport::failStatementsWith(QStringLiteral("UPDATE 票据 SET 开票部门编号"),
                                                QStringLiteral("injected"));
                host->expect(earlier + QStringLiteral("作废票据没有能够记录，本次押金退款没有保存！\r\n错误描述："
                                                      "injected\r\n\r\n再次操作仍会被拒绝：请记下"
                                                      "该发票号码，请系统管理员按上述错误描述检查票据簿 PP1 中号码 "
                                                      "00000501 的票据记录及其明细能否写入"
                                                      "（列的长度与约束、触发器、权限），排除后再按【确定收款】。"));
            } else {
                if (next == 5)
                    data::execute(QStringLiteral("UPDATE 押金违约金发票业务 SET 请求报文 = 'unreadable'"));
                host->expect(earlier + QStringLiteral("作废发票没有记录到票据中，现已") +
                             (next == 5 ? QStringLiteral("按本画面的违约金内容（该发票开具时的内容无法读取，请核对）")
                                        : QStringLiteral("按该发票开具时的内容")) +
                             QStringLiteral("记录为作废票据（票据簿 PP1）。\r\n接着记录本次押金退款。"));
                host->expect(refund::kPlainReceiptDone);
            }
            t->Command2_Click();
            data::setStatementHook({});
            QCOMPARE(sim->invoices().size(), 1);
            if (next == 4 || next == 6 || next == 7) {
                QVERIFY(numberFree("00000501"));
                QVERIFY(!depositRefunded());
                QCOMPARE(plainReceiptsUsed(), 0);
                return;
            }
            QCOMPARE(voidedPaperOf501(), (QStringList{next == 5 ? "另一付款人" : "付款人0001", "40.00", "2.26",
                                                      "纸质发票打印作废", kCode, "37.74/2.26"}));
            QVERIFY(depositRefunded());
            return;
        }
        host->expect(kConfirmPrintReceipt, ui::Answer::Yes);
        if (lostAtCommit) {
            // Its commit goes unanswered and a new connection finds nothing: no new invoice is issued.
            loseCommitOfNextRecording();
            host->expect(QStringLiteral(
                "增值税发票【代码：011002300111 ， 号码：00000501】已在税控服务器作废，其作废票据（票据簿 PP1）"
                "提交时与数据库服务器的连接中断；重新连接后核对，没有保存！\r\n"
                "再次对该笔押金退款【票据打印】时将先查明并记录该作废发票，再开具新的发票。"));
            t->Command8_Click();
            data::setStatementHook({});
            QVERIFY(numberFree("00000501"));
            QCOMPARE(sim->invoices().size(), 1);
            QVERIFY(!depositRefunded());
            return;
        }
        host->expect(QStringLiteral(
            "押金票据【B1 0001】此前开具的增值税发票【代码：011002300111 ， 号码：00000501】已在税控服务器"
            "作废，但作废发票没有记录到票据中，现已按该发票开具时的内容记录为作废票据（票据簿 PP1）。\r\n"
            "接着为本次押金退款开具新的发票。"));
        issueAndConfirm(QStringLiteral("00000502"));
        host->expect(kPrintedDone);
        t->Command8_Click();
        QCOMPARE(voidedPaperOf501(),
                 (QStringList{"付款人0001", "40.00", "2.26", "纸质发票打印作废", kCode, "37.74/2.26"}));
        QCOMPARE(
            queryInt(
                "SELECT COUNT(*) FROM 票据 WHERE 票据编号 = '00000502' AND 付款人 = '另一付款人' AND 作废日期 IS NULL"),
            1);
        QCOMPARE(linesOn("00000502"), 1);
        QVERIFY(depositRefunded());
        QCOMPARE(sim->invoices().size(), 2);
        QCOMPARE(sim->invoices()[0].toObject().value("status").toString(), QStringLiteral("voided"));
        QCOMPARE(sim->invoices()[1].toObject().value("status").toString(), QStringLiteral("issued"));
    }

    // The refund's invoice stands issued (or perhaps issued: its reply was lost) and no receipt records it.
    // Neither 确定收款 on the same screen nor, after the program ended, 确定收款 or a refund without penalty
    // on another screen refunds the deposit past it: the operator is told the invoice and the way on.
    void issuedInvoiceHoldsUpRefundsWithoutIt_data() {
        QTest::addColumn<QString>("before"); // failed: its recording failed; ended: the program ended
                                             // before it; lost: the issue's reply was lost
        QTest::addColumn<bool>("plain");     // 确定收款, else 确定退款 without penalty on another screen
        QTest::newRow("recording failed, then 确定收款 on the same screen") << "failed" << true;
        QTest::newRow("program ended, then 确定收款 on another screen") << "ended" << true;
        QTest::newRow("program ended, then a refund without penalty on another screen") << "ended" << false;
        QTest::newRow("issue's reply lost, then 确定收款 on another screen") << "lost" << true;
    }
    void issuedInvoiceHoldsUpRefundsWithoutIt() {
        QFETCH(QString, before);
        QFETCH(bool, plain);
        std::unique_ptr<frm押金退款处理> s;
        if (before == QStringLiteral("ended")) {
            issuedAndProgramEnded();
        } else {
            s = penaltyPrepared();
            if (before == QStringLiteral("failed"))
                issuedAndRecordingFailed(*s);
            else
                issueReplyLostAndLeft(*s);
        }
        const bool lost = before == QStringLiteral("lost");
        const QString serial = invoicing::RequestSerialText(QStringLiteral("D1"), core::today().year(), 1);
        const QString takeUp = lost ? QStringLiteral("将以同一流水号向税控服务器取回该发票，不会重复开具")
                                    : QStringLiteral("将使用该发票记录违约金和退款，不会重复开具");
        const QString refusal =
            (lost ? QStringLiteral("押金票据【B1 0001】此前以发票请求流水号【") + serial +
                        QStringLiteral("】提交的开票请求没有得到税控服务器的答复，税控服务器可能已开具发票，")
                  : QStringLiteral("押金票据【B1 0001】此前开具的增值税发票【代码：011002300111 ， 号码：00000501】"
                                   "已在税控服务器开具，尚未记录到票据中，")) +
            QStringLiteral("本次押金退款没有保存！\r\n\r\n") +
            (plain
                 ? QStringLiteral("违约金照开增值税发票：请将票据类型改选为增值税发票，按该发票开具时的内容（发票类型、"
                                  "购方、项目和金额）输入违约金，再按【票据打印】，") +
                       takeUp + kOnlyAsIssued +
                       QStringLiteral("违约金不应开具发票：同样按【票据打印】，在开票画面中先【发票作废】该发票，"
                                      "再改选普通票据【确定收款】。")
                 : QStringLiteral("违约金照收：请按该发票开具时的内容（发票类型、购方、项目和金额）重新输入违约金并"
                                  "【确定退款】，再按【票据打印】，") +
                       takeUp + kOnlyAsIssued +
                       QStringLiteral("不收违约金：同样输入违约金后按【票据打印】，在开票画面中先【发票作废】"
                                      "该发票，再做无违约金退款。"));
        if (plain) {
            std::unique_ptr<frm押金退款处理> t =
                before == QStringLiteral("failed") ? std::move(s) : penaltyPrepared(false);
            refunddrive::chooseItem(*t, 1, QStringLiteral("XW9"));
            readyForPlainReceipt(*t);
            host->expect(QStringLiteral("您确定要收款吗？"), ui::Answer::Yes).expect(refusal);
            t->Command2_Click();
            QVERIFY(t->SSTab1->isEnabled());
        } else {
            frm押金退款处理 t;
            t.show();
            host->expect(refunddrive::kRefundQuestion, ui::Answer::Yes).expect(refusal);
            QVERIFY(refunddrive::confirmWithPenalty(t, QStringLiteral("0001"), 0));
            QVERIFY(t.Command10->isEnabled());
        }
        QVERIFY(!depositRefunded());
        QCOMPARE(plainReceiptsUsed(), 0);
        QVERIFY(numberFree("00000501"));
        QCOMPARE(sim->invoices().size(), 1);
    }

    // 甲's 票据打印 holds the refund's claim while the server issues 00000501; meanwhile 乙 presses 确定收款 on
    // the same refund. 乙 is refused, and the penalty is billed on 甲's invoice alone.
    void plainReceiptWhileAnotherTerminalInvoices() {
        auto a = penaltyPrepared();
        auto b = penaltyPrepared(false);
        refunddrive::chooseItem(*b, 1, QStringLiteral("XW9"));
        readyForPlainReceipt(*b);
        host->expect(kConfirmPrintReceipt, ui::Answer::Yes);
        host->expect(QStringLiteral("您确定要收款吗？"), ui::Answer::Yes).expectAny(); // who holds the refund
        expectIssueQuestions(*host, kCode, QStringLiteral("00000501"));
        host->expect(kCheckPrint, ui::Answer::Yes);
        host->expect(kPrintedDone);
        frm押金退款处理 *other = b.get();
        onInvoicing([other](InvoicingScreen& i) {
            // 甲 as a program of its own, which still runs (this test's parent stands in for it).
            data::execute(QStringLiteral("UPDATE 押金违约金发票业务 SET 开票终端 = ?"),
                          {testsupport::terminalOf(getppid(), true)});
            other->Command2_Click();
            i.Command2_Click();
        });
        a->Command8_Click();
        const QString told = host->messages()[4].text;
        QVERIFY2(told.startsWith(QStringLiteral("押金票据【B1 0001】的退款正由终端【")), qPrintable(told));
        QVERIFY2(told.endsWith(QStringLiteral("起）。\r\n同一笔押金退款不能在两处同时处理，本次押金退款没有保存；"
                                              "请待该终端完成后刷新该付款人的押金票据，再视需要操作。")),
                 qPrintable(told));
        QVERIFY(depositRefunded());
        QCOMPARE(plainReceiptsUsed(), 0);
        QCOMPARE(linesOn("00000501"), 1);
        QCOMPARE(sim->invoices().size(), 1);
    }

    // The server voided 00000501, but neither the invoicing screen nor the refund screen could mark its
    // request row, and its paper was not recorded: only the note that a void was sent stands. 确定收款 asks
    // the server by the same void: found voided, the paper is recorded before the refund; with no answer,
    // nothing is recorded and the invoice is named. A void that never reached the server and is refused
    // when sent again leaves the invoice issued: the refund is refused as for any issued invoice.
    void voidSentWhoseMarkWasLost_data() {
        QTest::addColumn<bool>("serverAnswers");
        QTest::addColumn<bool>("refused");
        QTest::newRow("the server answers") << true << false;
        QTest::newRow("no answer from the server") << false << false;
        QTest::newRow("the void never arrived, and is refused when sent again") << true << true;
    }
    void voidSentWhoseMarkWasLost() {
        QFETCH(bool, serverAnswers);
        QFETCH(bool, refused);
        if (refused) {
            auto s = penaltyPrepared();
            sim->addFault({{"fault", "noReply"}, {"request", "10009"}});
            host->expect(kConfirmPrintReceipt, ui::Answer::Yes);
            expectIssueQuestions(*host, kCode, QStringLiteral("00000501"));
            host->expect(kCheckPrint, ui::Answer::No);
            host->expect(kVoidQuestion, ui::Answer::Yes)
                .expect(voidIssuedQuestion(kCode, QStringLiteral("00000501")), ui::Answer::Yes);
            host->expectAny();                // no answer to the void
            host->expectAny(ui::Answer::No);  // void it now?
            host->expectAny(ui::Answer::Yes); // leave without voiding
            host->expect(kCancelled);
            onInvoicing([](InvoicingScreen& i) {
                i.Command2_Click();
                i.Command8_Click();
                i.Command1_Click();
            });
            s->Command8_Click();
            QCOMPARE(sim->invoices()[0].toObject().value("status").toString(), QStringLiteral("issued"));
            sim->addFault({{"fault", "voidRefused"}, {"request", "10009"}});
        } else {
            voidNotedOnly();
        }
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 发票请求流水号 WHERE 发票作废日期 IS NOT NULL"), 0);
        QVERIFY(numberFree("00000501"));

        auto t = plainReceiptOnNewScreen();
        if (!serverAnswers)
            sim->addFault({{"fault", "noReply"}, {"request", "10009"}});
        host->expect(QStringLiteral("您确定要收款吗？"), ui::Answer::Yes);
        if (refused) {
            host->expect(QStringLiteral(
                "押金票据【B1 0001】此前开具的增值税发票【代码：011002300111 ， 号码：00000501】已在税控服务器开具，"
                "尚未记录到票据中，本次押金退款没有保存！\r\n该发票的作废请求被税控服务器拒绝：【该发票已跨月，不能作废"
                "】"
                "\r\n\r\n违约金照开增值税发票：请将票据类型改选为增值税发票，按该发票开具时的内容（发票类型、购方、"
                "项目和金额）输入违约金，再按【票据打印】，将使用该发票记录违约金和退款，不会重复开具；内容与该发票不同"
                "时，"
                "开票画面只能先【发票作废】该发票，再开具新的发票；\r\n违约金不应开具发票：同样按【票据打印】，"
                "在开票画面中先【发票作废】该发票，再改选普通票据【确定收款】。"));
            t->Command2_Click();
            QCOMPARE(sim->invoices()[0].toObject().value("status").toString(), QStringLiteral("issued"));
            // No longer noted as voided: the next 票据打印 takes the invoice up as issued.
            QCOMPARE(queryInt("SELECT COUNT(*) FROM 押金违约金发票业务 WHERE 作废请求流水号 IS NOT NULL"), 0);
            QVERIFY(numberFree("00000501"));
            QVERIFY(!depositRefunded());
            QCOMPARE(plainReceiptsUsed(), 0);
            return;
        }
        if (serverAnswers) {
            host->expect(QStringLiteral(
                "押金票据【B1 0001】此前开具的增值税发票【代码：011002300111 ， 号码：00000501】已在税控服务器"
                "作废，但作废发票没有记录到票据中，现已按该发票开具时的内容记录为作废票据（票据簿 PP1）。\r\n"
                "接着记录本次押金退款。"));
            host->expect(refund::kPlainReceiptDone);
        } else {
            host->expectAny();
        }
        t->Command2_Click();
        QCOMPARE(sim->invoices()[0].toObject().value("status").toString(), QStringLiteral("voided"));
        if (serverAnswers) {
            QCOMPARE(voidedPaperOf501(),
                     (QStringList{"付款人0001", "40.00", "2.26", "纸质发票打印作废", kCode, "37.74/2.26"}));
            QCOMPARE(queryInt("SELECT COUNT(*) FROM 发票请求流水号 WHERE 发票作废日期 IS NOT NULL"), 1);
            QVERIFY(depositRefunded());
            QCOMPARE(plainReceiptsUsed(), 1);
            return;
        }
        const QString told = host->last().text;
        QVERIFY2(told.startsWith(kVoidUnconfirmedAtCollection), qPrintable(told));
        QVERIFY2(told.endsWith(QStringLiteral("】\r\n\r\n请在税控服务器恢复后再按") + kCheckVoidThenCollect),
                 qPrintable(told));
        QVERIFY(numberFree("00000501"));
        QVERIFY(!depositRefunded());
        QCOMPARE(plainReceiptsUsed(), 0);
    }

    // Only the void is noted (see voidNotedOnly), and the void sent again fails with an answer that does not
    // say the invoice cannot be voided: at 确定收款, or on the invoicing screen of 票据打印. The note stays and
    // the operator reads that the void is not confirmed. Then the way named: 确定收款 again, or 票据打印,
    // whose invoicing screen offers only the void. 00000501 ends as a voided paper, never as the issued
    // penalty receipt.
    void voidNotConfirmedKeepsTheNote_data() {
        QTest::addColumn<bool>("atTheGate"); // the void sent again by 确定收款, else by 发票作废
        QTest::addColumn<bool>("thenPlain"); // then 确定收款 again, else 票据打印
        QTest::newRow("at 确定收款, then 确定收款 again") << true << true;
        QTest::newRow("at 确定收款, then 票据打印") << true << false;
        QTest::newRow("at 发票作废, then 票据打印") << false << false;
    }
    void voidNotConfirmedKeepsTheNote() {
        QFETCH(bool, atTheGate);
        QFETCH(bool, thenPlain);
        voidNotedOnly();
        auto t = plainReceiptOnNewScreen();
        sim->addFault({{"fault", "fail"}, {"request", "10009"}});
        const QString invoice = shown(kCode, QStringLiteral("00000501"));
        // 票据打印 on the refund's noted invoice: the invoicing screen offers only its void, which is sent.
        const auto voidOnInvoicingScreen = [this, &t, &invoice](bool confirmed) {
            chooseType(*t, "T2");
            host->expect(kConfirmPrintReceipt, ui::Answer::Yes);
            host->expectAny(); // only the void is offered
            host->expect(kVoidQuestion, ui::Answer::Yes)
                .expect(voidIssuedQuestion(kCode, QStringLiteral("00000501")), ui::Answer::Yes);
            if (confirmed) {
                host->expect(QStringLiteral("当前已开具发票：\r\n") + invoice +
                             QStringLiteral("此前已在税控服务器作废！"));
                host->expect(kVoidedAgain);
            } else {
                host->expect(
                    QStringLiteral("发票作废报文返回错误信息：\r\n【税控服务器处理失败】\r\n\r\n当前已开具发票：\r\n") +
                    invoice +
                    QStringLiteral("作废失败！\r\n请重新操作！\r\n\r\n税控服务器没有说明该发票不能作废，该发票是否"
                                   "已作废没有得到确认；在作废得到确认之前，该发票不会用于记录违约金。"));
                host->expectAny(ui::Answer::No);  // void it now?
                host->expectAny(ui::Answer::Yes); // leave without voiding
                host->expect(kCancelled);
            }
            onInvoicing([confirmed](InvoicingScreen &i) {
                i.Command2_Click();
                i.Command8_Click();
                if (!confirmed)
                    i.Command1_Click();
            });
            t->Command8_Click();
        };
        if (atTheGate) {
            host->expect(QStringLiteral("您确定要收款吗？"), ui::Answer::Yes);
            host->expect(kVoidUnconfirmedAtCollection +
                         QStringLiteral("税控服务器处理失败】\r\n\r\n请在税控服务器恢复后再按") +
                         kCheckVoidThenCollect);
            t->Command2_Click();
        } else {
            voidOnInvoicingScreen(false);
            QVERIFY(host->messages()[host->messages().size() - 2].text.contains(
                QStringLiteral("该发票已提交过作废，再次对该笔押金退款【票据打印】时仍须先作废该发票")));
        }
        QVERIFY(voidNoted());
        QVERIFY(numberFree("00000501"));
        QVERIFY(!depositRefunded());
        QCOMPARE(sim->invoices()[0].toObject().value("status").toString(), QStringLiteral("voided"));

        if (thenPlain) {
            host->expect(QStringLiteral("您确定要收款吗？"), ui::Answer::Yes);
            host->expectAny(); // the voided paper recorded first
            host->expect(refund::kPlainReceiptDone);
            t->Command2_Click();
            QVERIFY(depositRefunded());
            QCOMPARE(plainReceiptsUsed(), 1);
        } else {
            voidOnInvoicingScreen(true);
            QVERIFY(!depositRefunded());
        }
        QVERIFY(!issuedAsPenaltyReceipt(QStringLiteral("00000501")));
        QCOMPARE(voidedPaperOf501(),
                 (QStringList{"付款人0001", "40.00", "2.26", "纸质发票打印作废", kCode, "37.74/2.26"}));
        QCOMPARE(sim->invoices().size(), 1);
    }

    // Only the void is noted, and sending it again at 确定收款 fails for a cause that comes back at every
    // press: the operator is told what the administrator must put right, not to wait for the server.
    void voidCheckBlockedByALastingCause_data() {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("toFix");
        QTest::newRow("request text unreadable") << "request"
                                                 << "检查该笔押金退款在【押金违约金发票业务】表中保存的开票请求报文";
        QTest::newRow("no tax key") << "key"
                                    << "为开票部门【一部】设置税控钥匙";
        QTest::newRow("key of another serial")
            << "serial"
            << "核对开票部门【一部】设置的税控钥匙序列号与本机所用的税控钥匙是否一致";
    }
    void voidCheckBlockedByALastingCause() {
        QFETCH(QString, cause);
        QFETCH(QString, toFix);
        voidNotedOnly();
        auto t = plainReceiptOnNewScreen();
        if (cause == QStringLiteral("request"))
            data::execute(QStringLiteral("UPDATE 押金违约金发票业务 SET 请求报文 = '<business'"));
        else if (cause == QStringLiteral("key"))
            data::execute(QStringLiteral("DELETE FROM 开票部门对应税控钥匙设置"));
        else
            sim->addFault({{"fault", "keyMismatch"}, {"request", "20002"}});
        host->expect(QStringLiteral("您确定要收款吗？"), ui::Answer::Yes).expectAny();
        t->Command2_Click();
        const QString told = host->last().text;
        QVERIFY2(told.startsWith(kVoidUnconfirmedAtCollection), qPrintable(told));
        QVERIFY2(told.endsWith(QStringLiteral("】\r\n\r\n该问题不会自行消除，再次操作仍会失败：请系统管理员") + toFix +
                               QStringLiteral("，排除后再按") + kCheckVoidThenCollect),
                 qPrintable(told));
        QVERIFY(voidNoted());
        QVERIFY(!depositRefunded());
        QCOMPARE(plainReceiptsUsed(), 0);
    }

    // Only the void is noted, and the tax key cannot be read from the database to send it again at 确定收款:
    // the operator is told to wait for the database, not for the tax-control server.
    void voidCheckWhileTheDatabaseFails() {
        voidNotedOnly();
        auto t = plainReceiptOnNewScreen();
        const qsizetype sent = sim->log().size();
        testsupport::failStatementsWith(QStringLiteral("FROM 开票部门对应税控钥匙设置"));
        host->expect(QStringLiteral("您确定要收款吗？"), ui::Answer::Yes)
            .expect(kVoidUnconfirmedAtCollection +
                    QStringLiteral("错误描述：磁盘已满】\r\n\r\n请待网络或数据库服务器恢复后再按") +
                    kCheckVoidThenCollect);
        t->Command2_Click();
        data::setStatementHook({});
        QCOMPARE(sim->log().size(), sent);
        QVERIFY(voidNoted());
        QVERIFY(!depositRefunded());
        QCOMPARE(plainReceiptsUsed(), 0);
    }

    // 甲's panel still shows B1/0001 with its penalty ready for a VAT invoice, while 乙 refunds the same
    // receipt first, by 确定收款 on a plain receipt or by 确定退款 without penalty, and lets the refund go;
    // with `waited`, 甲 pressed 票据打印 while 乙 held the refund and was told to wait. 甲's 票据打印 then
    // sends nothing: no invoice on the server, the operator told, the receipt gone from 甲's list.
    void staleScreenAfterAnotherTerminalsRefund_data() {
        QTest::addColumn<bool>("plain");
        QTest::addColumn<bool>("waited");
        QTest::newRow("after 确定收款") << true << false;
        QTest::newRow("after 确定退款 without penalty") << false << false;
        QTest::newRow("told to wait while 乙 collects") << true << true;
    }
    void staleScreenAfterAnotherTerminalsRefund() {
        QFETCH(bool, plain);
        QFETCH(bool, waited);
        auto a = penaltyPrepared();
        if (waited) {
            // 乙 as a program of its own, which still runs (this test's parent stands in for it).
            data::execute(
                QStringLiteral("INSERT INTO 押金违约金发票业务 (押金入库单编号, 押金票据编号, 部门代号, 开票终端, "
                               "占用时间) VALUES ('B1', '0001', 'D1', ?, ?)"),
                {testsupport::terminalOf(getppid(), true), QDateTime(QDate(2026, 5, 8), QTime(9, 30))});
            host->expect(kConfirmPrintReceipt, ui::Answer::Yes).expectAny();
            a->Command8_Click();
            const QString told = host->last().text;
            QVERIFY2(told.startsWith(QStringLiteral("押金票据【B1 0001】的退款正由终端【")), qPrintable(told));
            QVERIFY2(told.endsWith(QStringLiteral("】处理（自2026-05-08 09:30:00起）。\r\n同一笔押金退款不能在两处"
                                                  "同时处理，本次没有开具发票；请待该终端完成后再操作。")),
                     qPrintable(told));
            // 乙 records its refund and lets it go.
            data::execute(QStringLiteral("UPDATE 押金违约金发票业务 SET 开票终端 = NULL"));
        }
        if (plain) {
            auto b = penaltyPrepared(false);
            refunddrive::chooseItem(*b, 1, QStringLiteral("XW9"));
            readyForPlainReceipt(*b);
            host->expect(QStringLiteral("您确定要收款吗？"), ui::Answer::Yes).expect(refund::kPlainReceiptDone);
            b->Command2_Click();
        } else {
            frm押金退款处理 b;
            b.show();
            host->expect(refunddrive::kRefundQuestion, ui::Answer::Yes)
                .expect(QStringLiteral("押金退款处理完毕(无违约金)！"));
            QVERIFY(refunddrive::confirmWithPenalty(b, QStringLiteral("0001"), 0));
        }
        QVERIFY(depositRefunded());

        host->expect(kConfirmPrintReceipt, ui::Answer::Yes)
            .expect(QStringLiteral("押金票据 B1 0001 已由其他操作员退款，本次没有开具发票，也没有保存任何内容！"));
        a->Command8_Click();
        QVERIFY(host->modalScreens().isEmpty());
        QVERIFY(sim->log().isEmpty());
        QVERIFY(sim->invoices().isEmpty());
        QVERIFY(numberFree("00000501"));
        QVERIFY(!a->SSTab1->isEnabled());
        QCOMPARE(a->MSFlexGrid3->Rows(), 1);
    }

    // After the void the connection cannot be opened again: the operator reads the program's own words
    // about the voided invoice, not the driver's text alone, and 票据打印 is offered again.
    void voidedThenReconnectFails() {
        auto s = penaltyPrepared();
        host->expect(kConfirmPrintReceipt, ui::Answer::Yes);
        issueAndVoid(QStringLiteral("00000501"));
        host->expect(kVoidedAgain);
        host->expectAny(); // the voided paper not recorded
        auto closed = std::make_shared<bool>(false);
        onInvoicing([closed](InvoicingScreen& i) {
            i.Command2_Click();
            i.Command8_Click();
            *closed = true;
        });
        data::setStatementHook([closed](const QString& sql, const QVariantList&) {
            if (*closed && sql.startsWith(QStringLiteral("PRAGMA foreign_keys")))
                throw data::DbError(QStringLiteral("Unable to connect"));
        });
        s->Command8_Click();
        data::setStatementHook({});
        const QString told = host->last().text;
        QVERIFY2(told.startsWith(QStringLiteral("增值税发票【代码：011002300111 ， 号码：00000501】已在税控服务器作废，"
                                                "但读取记录作废票据所需的资料失败，本次未做任何记录！\r\n")),
                 qPrintable(told));
        QVERIFY(s->Command8->isEnabled());
        QVERIFY(numberFree("00000501"));
    }

    // The refund's kept invoice was issued to 付款人0001; the panel now names another buyer, so the invoice
    // may only be voided. Voided, its paper holds the buyer and amounts it was issued with; left unvoided,
    // 取消打印 says that the next 票据打印 asks for the void again, as it does.
    void keptInvoiceOfOtherContent_data() {
        QTest::addColumn<bool>("voidIt");
        QTest::newRow("voided") << true;
        QTest::newRow("left unvoided") << false;
    }
    void keptInvoiceOfOtherContent() {
        QFETCH(bool, voidIt);
        auto s = penaltyPrepared();
        issuedAndRecordingFailed(*s);
        s->Text5[0]->setText(QStringLiteral("另一付款人"));
        host->expect(kConfirmPrintReceipt, ui::Answer::Yes);
        host->expectAny(); // only a void
        if (voidIt) {
            expectVoid(*host, kCode, QStringLiteral("00000501"));
            host->expect(kVoidedAgain);
            onInvoicing([](InvoicingScreen& i) {
                i.Command2_Click();
                i.Command8_Click();
            });
            s->Command8_Click();
            QCOMPARE(voidedPaperOf501(),
                     (QStringList{"付款人0001", "40.00", "2.26", "纸质发票打印作废", kCode, "37.74/2.26"}));
            QVERIFY(!depositRefunded());
            return;
        }
        const QString onlyVoid =
            QStringLiteral("发票【代码：011002300111 ， 号码：00000501】已在税控服务器开具！\r\n不作废而退出，"
                           "本次不记录该发票；再次对该笔押金退款【票据打印】时，只要发票内容仍与该发票不同，"
                           "仍须先作废该发票，才能开具新发票。\r\n\r\n您确定不作废该发票而直接退出吗？");
        host->expectAny(ui::Answer::No).expect(onlyVoid, ui::Answer::Yes).expect(kCancelled);
        onInvoicing([](InvoicingScreen& i) {
            i.Command2_Click();
            i.Command1_Click();
        });
        s->Command8_Click();
        const QString firstOffer = host->messages()[host->messages().size() - 4].text;
        QVERIFY2(firstOffer.contains(QStringLiteral("与本次不同")), qPrintable(firstOffer));

        chooseType(*s, "T2");
        host->expect(kConfirmPrintReceipt, ui::Answer::Yes).expect(firstOffer);
        host->expectAny(ui::Answer::No).expect(onlyVoid, ui::Answer::Yes).expect(kCancelled);
        onInvoicing([](InvoicingScreen& i) {
            i.Command2_Click();
            QVERIFY(!i.Command2->isEnabled() && !i.Command3->isEnabled() && i.Command8->isEnabled());
            i.Command1_Click();
        });
        s->Command8_Click();
        QCOMPARE(sim->invoices().size(), 1);
        QVERIFY(numberFree("00000501"));
    }

    // The module's own table was never created: 票据打印 names it and the script that creates it, on SQLite
    // and as SQL Server reports it (error 208), and nothing goes to the server; a plain receipt and a refund
    // without penalty, which no invoice can hold up there, are recorded as ever.
    void moduleTableMissing_data() {
        QTest::addColumn<bool>("server");
        QTest::addColumn<int>("route"); // 0 票据打印, 1 确定收款, 2 确定退款 without penalty
        QTest::newRow("SQLite") << false << 0;
        QTest::newRow("SQL Server") << true << 0;
        QTest::newRow("SQLite, plain receipt") << false << 1;
        QTest::newRow("SQL Server, plain receipt") << true << 1;
        QTest::newRow("SQL Server, refund without penalty") << true << 2;
    }
    void moduleTableMissing() {
        QFETCH(bool, server);
        QFETCH(int, route);
        std::unique_ptr<frm押金退款处理> s;
        if (route != 2)
            s = penaltyPrepared();
        if (route == 1)
            readyForPlainReceipt(*s);
        if (server) {
            data::setServerFormWatch([](const QString& sql) {
                if (sql.contains(QStringLiteral("押金违约金发票业务")))
                    throw data::dbErrorFrom(
                        QSqlError(QStringLiteral("[FreeTDS][SQL Server]对象名 '押金违约金发票业务' 无效。"),
                                  QStringLiteral("QODBC: Unable to execute statement"), QSqlError::StatementError,
                                  QStringLiteral("208")),
                        {208});
            });
        } else {
            testsupport::runStatements({QStringLiteral("DROP TABLE 押金违约金发票业务")});
        }
        if (route == 1) {
            host->expect(QStringLiteral("您确定要收款吗？"), ui::Answer::Yes).expect(refund::kPlainReceiptDone);
            s->Command2_Click();
        } else if (route == 2) {
            frm押金退款处理 t;
            t.show();
            host->expect(refunddrive::kRefundQuestion, ui::Answer::Yes)
                .expect(QStringLiteral("押金退款处理完毕(无违约金)！"));
            QVERIFY(refunddrive::confirmWithPenalty(t, QStringLiteral("0001"), 0));
        }
        if (route != 0) {
            data::setServerFormWatch({});
            QVERIFY(depositRefunded());
            return;
        }
        host->expect(kConfirmPrintReceipt, ui::Answer::Yes);
        host->expect(QStringLiteral(
                         "不能登记本笔押金退款的开票业务，本次没有开具发票。\r\n数据库中没有本模块的开票业务表【押金违约金发票业务】"
                         "，增值税发票不能开具。\r\n") +
                     (server ? QStringLiteral("请系统管理员用 db/sqlserver/押金违约金发票业务.sql 在数据库中创建该表"
                                              "（只需一次），并给本模块的登录用户该表的 SELECT、INSERT 和 UPDATE 权限。")
                             : QStringLiteral("请系统管理员按 db/schema.sql 在数据库中创建该表（只需一次）。")));
        s->Command8_Click();
        data::setServerFormWatch({});
        QVERIFY(host->modalScreens().isEmpty());
        QVERIFY(sim->log().isEmpty());
        QVERIFY(s->Command8->isEnabled());
    }

    // A voided invoice is recorded on its number without the refund; printing again takes the next number.
    void voidedThenPrintedAgain() {
        auto s = penaltyPrepared();
        s->DTPicker1->setValue(QDate(2026, 5, 7));
        s->DTPicker2->setValue(QDate(2026, 5, 8));
        host->expect(kConfirmPrintReceipt, ui::Answer::Yes);
        issueAndVoid(QStringLiteral("00000501"));
        host->expect(kVoidedAgain);
        s->Command8_Click();

        QVERIFY(s->Command8->isEnabled());
        QVERIFY(s->SSTab1->isEnabled());
        QVERIFY(!depositRefunded());
        const QSqlRecord v = *data::selectFirst("SELECT 开票日期, 作废日期, 作废原因, 作废人, 收款人, 发票代码, 付款人, 管理处 "
                                                "FROM 票据 WHERE 入库单编号 = 'PP1' AND 票据编号 = '00000501'");
        QCOMPARE(data::dateFromDb(v.value(0).toString()), QDate(2026, 5, 8));
        QCOMPARE(data::dateFromDb(v.value(1).toString()), QDate(2026, 5, 7));
        QCOMPARE(v.value(2).toString(), QStringLiteral("纸质发票打印作废"));
        QCOMPARE(v.value(3).toString(), QStringLiteral("张开票"));
        QCOMPARE(v.value(5).toString(), kCode);
        QCOMPARE(v.value(6).toString(), QStringLiteral("付款人0001"));
        QVERIFY(v.value(7).isNull());
        QCOMPARE(linesOn("00000501"), 1);

        host->expect(kConfirmPrintReceipt, ui::Answer::Yes);
        issueAndConfirm(QStringLiteral("00000502"));
        host->expect(kPrintedDone);
        s->Command8_Click();
        QVERIFY(depositRefunded());
        QCOMPARE(linesOn("00000502"), 1);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 票据编号 = '00000501' AND 作废原因 = '纸质发票打印作废'"), 1);
    }

    // An empty payer stays an empty text on the voided paper invoice.
    void voidedWithEmptyPayer() {
        auto s = penaltyPrepared();
        chooseType(*s, "T1");
        chooseType(*s, "T2");
        s->Text5[0]->clear();
        s->receiptIdentity = {"PP1", "00000501", QString::number(vatBook.ids[0]), "发票作废", kCode};
        QVERIFY(s->SaveVoidedPaperInvoice());
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 票据编号 = '00000501' AND 付款人 = ''"), 1);
    }

    void cancelled() {
        auto s = penaltyPrepared();
        host->expect(kConfirmPrintReceipt, ui::Answer::Yes);
        host->expect(QStringLiteral("您取消了增值税发票打印操作！"));
        onInvoicing([](InvoicingScreen& i) { i.Command1_Click(); });
        s->Command8_Click();
        QVERIFY(!s->Command8->isEnabled());
        QCOMPARE(s->Combo5->count(), 0);
        QVERIFY(s->receiptIdentity.isEmpty());
        QVERIFY(s->SSTab1->isEnabled());
        QCOMPARE(s->MSFlexGrid2->Rows(), 2);
        QVERIFY(numberFree("00000501"));
        QVERIFY(!depositRefunded());
    }

    // Results that cannot be recorded: nothing is written, the panel stays, and the operator is told
    // which invoice it was.
    void resultNotRecorded_data() {
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("printAgain");
        QTest::newRow("no receipt row")
            << ",00000509,0,发票作废," + kCode
            << "增值税发票【代码：011002300111 ， 号码：00000509】（发票作废）没有对应的票据入库记录，本次押金退款未做任何"
               "记录！\r\n请先进行发票入库及领用操作，并与系统管理员联系。"
            << true;
        QTest::newRow("unknown outcome word")
            << "PP1,00000501,1,已打印," + kCode
            << "增值税发票【代码：011002300111 ， 号码：00000501】的处理结果【已打印】无法识别，本次押金退款未做任何记录！"
            << false;
    }
    void resultNotRecorded() {
        QFETCH(QString, result);
        QFETCH(QString, message);
        QFETCH(bool, printAgain);
        auto s = penaltyPrepared();
        host->expect(kConfirmPrintReceipt, ui::Answer::Yes).expect(message);
        onInvoicing([result](InvoicingScreen& i) {
            ui::setTag(*i.ResultControl, result);
            i.Command1_Click();
        });
        s->Command8_Click();
        QCOMPARE(s->Command8->isEnabled(), printAgain);
        QVERIFY(s->SSTab1->isEnabled());
        QCOMPARE(s->MSFlexGrid2->Rows(), 2);
        QVERIFY(numberFree("00000501"));
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据开票数据 WHERE 入库单编号 = 'PP1'"), 0);
        QVERIFY(!depositRefunded());
    }

    // A recording that fails leaves nothing behind and names the invoice, which stands on the server.
    void recordingFails_data() {
        QTest::addColumn<bool>("voided");
        QTest::addColumn<QString>("message");
        QTest::newRow("printed, statement fails")
            << false
            << "增值税发票【代码：011002300111 ， 号码：00000501】已在税控服务器开具，但保存失败，已全部撤销，本次未做任何"
               "记录！\r\n请重新【票据打印】：将使用该发票继续记录，不会重复开具。\r\n错误描述：injected";
        QTest::newRow("voided, number taken meanwhile")
            << true
            << "增值税发票【代码：011002300111 ， 号码：00000501】已在税控服务器作废，但票据簿 PP1 中该号码已被他人使用，"
               "本次未做任何记录！\r\n请与系统管理员联系。";
    }
    void recordingFails() {
        QFETCH(bool, voided);
        QFETCH(QString, message);
        auto s = penaltyPrepared();
        host->expect(kConfirmPrintReceipt, ui::Answer::Yes);
        if (voided) {
            issueAndVoid(QStringLiteral("00000501"));
            host->expect(kVoidedAgain);
            auto taken = std::make_shared<bool>(false);
            data::setStatementHook([taken](const QString& sql, const QVariantList&) {
                // Another operator takes the number just before the recording.
                if (!*taken && sql.startsWith(QStringLiteral("UPDATE 票据 SET 开票部门编号"))) {
                    *taken = true;
                    data::execute(QStringLiteral("UPDATE 票据 SET 开票日期 = '2026-01-01' WHERE 票据编号 = '00000501'"));
                }
            });
        } else {
            issueAndConfirm(QStringLiteral("00000501"));
            data::setStatementHook([](const QString& sql, const QVariantList&) {
                if (sql.startsWith(QStringLiteral("INSERT INTO 票据开票数据")))
                    throw data::DbError(QStringLiteral("injected"));
            });
        }
        host->expect(message);
        s->Command8_Click();
        QCOMPARE(host->messages().last().icon, ui::Icon::Critical);
        QVERIFY(s->SSTab1->isEnabled());
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据开票数据 WHERE 入库单编号 = 'PP1'"), 0);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 票据编号 = '00000501' AND 作废日期 IS NOT NULL"), 0);
        QVERIFY(!depositRefunded());
    }

    // Another operator refunded the deposit receipt while the invoice was being issued.
    void depositRefundedMeanwhile() {
        auto s = penaltyPrepared();
        host->expect(kConfirmPrintReceipt, ui::Answer::Yes);
        issueAndConfirm(QStringLiteral("00000501"));
        auto refunded = std::make_shared<bool>(false);
        data::setStatementHook([refunded](const QString& sql, const QVariantList&) {
            if (!*refunded && sql.startsWith(QStringLiteral("UPDATE 票据 SET 开票部门编号"))) {
                *refunded = true;
                data::execute(QStringLiteral("UPDATE 票据 SET 退款日期 = '2026-01-01', 退款原因 = '押金退款' "
                                             "WHERE 入库单编号 = 'B1' AND 票据编号 = '0001'"));
            }
        });
        host->expect(QStringLiteral("增值税发票【代码：011002300111 ， 号码：00000501】已在税控服务器开具，但押金票据 B1 0001 "
                                    "已由其他操作员退款，本次未做任何记录！\r\n请与系统管理员联系。"));
        s->Command8_Click();
        QVERIFY(numberFree("00000501"));
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据开票数据 WHERE 入库单编号 = 'PP1'"), 0);
    }
};

QTEST_MAIN(tst_vat_penalty)
#include "tst_vat_penalty.moc"
