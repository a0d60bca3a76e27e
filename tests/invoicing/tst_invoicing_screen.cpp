// The tax-control invoicing screen on the simulator library (the program's real loading path): the
// activation chain and its stops, issue and print with the request row, the new title and the result,
// reprint, void, a refused issue, another terminal's numbers, a lost issue reply, cancelling after an
// issue, the cell editors, and the printer and margin panel.
//
// Fixture: department 0101 (财务部) with a key row the simulator's key accepts, and receipt book ZP01
// holding the invoice numbers 00000001 to 00000003 of the simulator's 004 roll (code 1100231130).

#include "core/clock.h"
#include "data/login_context.h"
#include "data/records.h"
#include "data/sql.h"
#include "invoicing/invoicing_screen.h"
#include "invoicing_screen_fixture.h"
#include "support/builders.h"
#include "support/scripted_host.h"
#include "support/tab_stops.h"
#include "support/test_db.h"
#include "tax_samples.h"
#include "ui/flex_grid.h"
#include "ui/tag.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

using namespace invoicingscreen;
using testsupport::queryInt;
using testsupport::TaxSim;
using Screen = frm百旺增值税发票打印;

namespace {

// Invoice code of the simulator's roll used by the fixture. resultOf puts it last in every result
// string.
const QString kCode = QStringLiteral("1100231130");
// The request ids the simulator logs while the screen opens. requestsAfterActivation drops this
// many entries so a test sees only what its commands sent. A key mismatch stops after 20001 and
// 20002, while an exhausted roll still sends all four.
const QStringList kActivation{"20001", "20002", "20001", "10004"};
// 发票打印 up to the print: the number asked again, parameters, margins, issue, print.
const QStringList kIssue{"20001", "10004", "20001", "20003", "10008", "20004"};

// A 增值税专用发票 with one penalty line, where 100.00 plus 6.00 makes the 106.00 total. Business {B1,
// 0001} names the deposit receipt of the refund. Later openings match on it, and messages quote it
// as 【B1 0001】. OfficeCode 01 becomes the tag of the seller grid.
invoicing::PenaltyInvoiceRequest request() {
    invoicing::PenaltyInvoiceRequest r;
    r.InvoiceTypeName = QStringLiteral("增值税专用发票");
    r.IssueDate = QStringLiteral("2026-05-08");
    r.CollectorName = QStringLiteral("张三");
    r.IssuerName = QStringLiteral("李四");
    r.Remark = QStringLiteral("押金违约");
    r.TotalWithTax = QStringLiteral("106.00");
    r.BuyerName = QStringLiteral("甲公司");
    r.BuyerTaxId = QStringLiteral("91110105X");
    r.BuyerAddressPhone = QStringLiteral("上海 021-1");
    r.BuyerBankAccount = QStringLiteral("建设银行 1100");
    r.Items = {taxsamples::penaltyLine()};
    r.TotalAmount = QStringLiteral("100.00");
    r.TotalTax = QStringLiteral("6.00");
    r.OfficeCode = QStringLiteral("01");
    r.Business = {QStringLiteral("B1"), QStringLiteral("0001")};
    return r;
}

// The issue sent again under a pending serial came back with the invoice issued under it, 00000001, while
// the screen showed the next number.
QString resentDrift(const QString& serial, const QString& shown = QStringLiteral("00000002"),
                    const QString& actual = QStringLiteral("00000001")) {
    // The defaults cover the common case: the first sending issued 00000001 while the screen has
    // moved on by one to 00000002.
    return QStringLiteral("税控服务器实际开具的发票与画面显示的发票不一致：\r\n画面显示：【代码：1100231130 ， 号码：") + shown +
           QStringLiteral("】\r\n实际开具：【代码：1100231130 ， 号码：") + actual +
           QStringLiteral("】\r\n（以原发票请求流水号【") + serial +
           QStringLiteral("】重新提交，返回的是该流水号开具的发票，没有重复开具）\r\n\r\n请将号码为【") + actual +
           QStringLiteral("】的发票放入打印机！");
}

// What the operator is told when the issue request got no usable reply. The serial is kept for the
// next 发票打印.
QString unknownOutcome(const QString& number, const QString& serial) {
    return QStringLiteral("发票开具报文没有返回可识别的结果：\r\n【没有收到税控服务器的返回报文】\r\n\r\n发票【") + number +
           QStringLiteral("】是否已开具无法确定！\r\n发票请求流水号【") + serial +
           QStringLiteral("】已保留，再次【发票打印】时将以同一流水号重新提交，不会重复开具发票。");
}

// The question 取消打印 asks while a serial with an unknown outcome is pending.
QString leaveWithUnknownOutcome(const QString& serial) {
    return QStringLiteral("发票请求流水号【") + serial +
           QStringLiteral("】的开具结果不明，该发票可能已在税控服务器开具！\r\n再次对该笔押金退款【票据打印】时，将以同一"
                          "流水号向税控服务器确认开具结果，不会重复开具。\r\n\r\n您确定要退出吗？");
}

// Reports Command2, Command3 and Command8, in that fixed order, by object name when enabled. These
// are the issue, reprint and void buttons in these tests, so expected lists must keep that order.
QStringList enabled(const Screen& s) {
    QStringList on;
    for (const QPushButton* b : {s.Command2, s.Command3, s.Command8})
        if (b->isEnabled())
            on << b->objectName();
    return on;
}

} // namespace

// init gives each test a fresh database, simulator, scripted host, clock and result control, and
// cleanup checks that every scripted answer was used.
class tst_invoicing_screen : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDb> db;
    // The simulator logs every request id, holds the issued invoices and their prints, and takes
    // faults added before the request they target.
    std::unique_ptr<TaxSim> sim;
    // Answers message boxes in the order they are expected. An unexpected box or an unused
    // expectation leaves the host not clean, which cleanup reports.
    std::unique_ptr<testsupport::ScriptedHost> host;
    // Fixed at 2026-05-08 09:30, which is why serials carry 2026 and why the clock must exist
    // before any screen opens.
    std::unique_ptr<core::FixedClock> clock;
    std::unique_ptr<QPushButton> resultControl; // stands for the refund screen's 票据打印
    // ZP01 in department 0101 with three receipts. Index 0 to 2 in numbers and ids match invoice
    // numbers 00000001 to 00000003.
    testsupport::ReceiptBook book;

    // The request is written before show(), because showing runs the activation chain and fills
    // the grids from it. The purpose tag decides whether an outcome is written to ResultControl's
    // tag; otherPurposeWritesNoResult relies on this.
    std::unique_ptr<Screen> open(const QString& purpose = invoicing::kPenaltyInvoicePurpose,
                                 const invoicing::PenaltyInvoiceRequest& r = request()) {
        auto s = std::make_unique<Screen>();
        s->WriteRequest(r);
        ui::setTag(*s, purpose);
        s->ResultControl = resultControl.get();
        s->show();
        return s;
    }
    // Opened on the key, the next number shown.
    std::unique_ptr<Screen> openVerified() {
        auto s = open();
        // QCOMPARE inside a lambda returns only from the lambda. A wrong number is recorded as a
        // failure, and the screen is still returned.
        [&] { QCOMPARE(s->Text1[2]->text(), QStringLiteral("00000001")); }();
        return s;
    }
    // The refund side reads the outcome from this tag. It stays empty while nothing is settled.
    QString result() const { return ui::tagOf(*resultControl); }
    // For example, resultOf(0, "打印成功") gives "ZP01,00000001,<first receipt id>,打印成功,1100231130".
    QString resultOf(int bookIndex, const QString& outcome) const {
        return QStringLiteral("ZP01,%1,%2,%3,%4")
            .arg(book.numbers[bookIndex])
            .arg(book.ids[bookIndex])
            .arg(outcome, kCode);
    }
    QStringList requestsAfterActivation() const { return sim->requestIds().mid(kActivation.size()); }
    // Yields an empty record unless the table holds exactly one row, so an extra row makes every
    // value compared from it fail.
    QSqlRecord requestRow() const {
        const auto rows = data::select(QStringLiteral("SELECT * FROM 发票请求流水号"));
        return rows.size() == 1 ? rows.front() : QSqlRecord();
    }
    QSqlRecord requestRowOf(const QString& serial) const {
        return data::selectFirst(QStringLiteral("SELECT * FROM 发票请求流水号 WHERE 发票请求流水号 = ?"), {serial})
            .value_or(QSqlRecord());
    }
    // Issues and prints, leaving the print unconfirmed.
    void issueUnconfirmed(Screen& s) {
        // The paper and confirm questions are answered Yes through the issue. No to the print
        // check leaves the invoice issued, recorded in the request row and unconfirmed, with
        // reprint and void enabled.
        expectIssueQuestions(*host, kCode, QStringLiteral("00000001"));
        host->expect(kCheckPrint, ui::Answer::No);
        s.Command2_Click();
    }

private slots:
    // The login puts the user in department 0101 财务部, whose key row the screen looks up. The
    // receipt book is type 03, matching the special invoice of request().
    void init() {
        db = std::make_unique<testsupport::TestDb>();
        sim = std::make_unique<TaxSim>();
        host = std::make_unique<testsupport::ScriptedHost>();
        clock = std::make_unique<core::FixedClock>(QDateTime(QDate(2026, 5, 8), QTime(9, 30)));
        resultControl = std::make_unique<QPushButton>();
        data::login().assign({"e1", "张开票", "0101", "财务部", "P1", "开票员"});
        book = testsupport::receiptBook({.stockInNo = "ZP01", .typeCode = "03", .dept = "0101", .count = 3});
    }
    // The host's state is read before it is destroyed. The check comes last because a failing
    // QVERIFY2 returns at once, and placed earlier it would skip the resets.
    void cleanup() {
        const bool clean = host->clean();
        const QString report = host->report();
        resultControl.reset();
        clock.reset();
        host.reset();
        sim.reset();
        db.reset();
        QVERIFY2(clean, qPrintable(report));
    }

    // setup selects the case: 0 a plain key row; 1 the same row marked deleted, which is still
    // used; 2 a key row of another department; 3 no bank account; 4 the server reporting another
    // key number; 5 an exhausted roll on 10004. Cases 2 and 3 stop before any request is sent.
    void activation_data() {
        QTest::addColumn<int>("setup");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QString>("shownNo");
        QTest::newRow("verified") << 0 << QString() << kActivation << QStringList{"Command2"} << "00000001";
        QTest::newRow("deleted key row is used") << 1 << QString() << kActivation << QStringList{"Command2"}
                                                 << "00000001";
        QTest::newRow("no key row") << 2
                                    << "开票部门【财务部】\r\n对应的税控钥匙没有设置！\r\n请与系统管理员联系！"
                                    << QStringList() << QStringList() << "";
        QTest::newRow("no address") << 3 << "开票部门的营业地址或开户银行信息没有设置！" << QStringList()
                                    << QStringList() << "";
        QTest::newRow("key mismatch") << 4
                                      << "开票部门【财务部】\r\n设置的税控钥匙SN是【A1B2C3】\r\n查询的税控钥匙SN是【ZZZ】"
                                         "\r\n两个税控钥匙序列号不一致，请检查！"
                                      << QStringList{"20001", "20002"} << QStringList() << "";
        QTest::newRow("no number left") << 5
                                        << "查询当前未开票号报文返回错误信息：\r\n【当前发票卷已用完，请领购发票】"
                                           "\r\n\r\n请关闭发票打印画面，重新调用打印画面！"
                                        << kActivation << QStringList() << "";
    }
    void activation() {
        QFETCH(int, setup);
        QFETCH(QString, message);
        QFETCH(QStringList, requests);
        QFETCH(QStringList, commands);
        QFETCH(QString, shownNo);
        KeyRowSpec key;
        if (setup == 1)
            key.deleted = QDate(2024, 1, 1);
        if (setup == 2)
            key.dept = QStringLiteral("0202");
        if (setup == 3)
            key.bankAccount.clear();
        // The key row is seeded before faults are added and before open(), because activation runs
        // inside open.
        seedTaxControl(key);
        if (setup == 4)
            sim->addFault({{"fault", "keyMismatch"}, {"keyno", "ZZZ"}});
        if (setup == 5)
            sim->addFault({{"fault", "rollExhausted"}, {"request", "10004"}});
        // An empty message means no box is expected. The host would flag any box that does appear.
        if (!message.isEmpty())
            host->expect(message);
        auto s = open();
        QCOMPARE(sim->requestIds(), requests);
        QCOMPARE(enabled(*s), commands);
        QCOMPARE(s->Text1[2]->text(), shownNo);
        QVERIFY(s->isMaximized());
        // The buttons that are always there.
        QVERIFY(s->Command1->isEnabled() && s->Command4->isEnabled() && s->Command5->isEnabled());
        // The seller grid is filled from the key row only when activation got through to it.
        if (setup <= 1) {
            QCOMPARE(s->Text1[1]->text(), kCode);
            QCOMPARE(s->MSFlexGrid3->TextMatrix(0, 2), QStringLiteral("示例物业服务有限公司"));
            QCOMPARE(s->MSFlexGrid3->TextMatrix(2, 2), QStringLiteral("北京市朝阳区 010-12345678"));
        }
        // The request as the caller wrote it.
        QCOMPARE(s->MSFlexGrid1->TextMatrix(1, 2), QStringLiteral("91110105X"));
        QCOMPARE(s->MSFlexGrid2->TextMatrix(1, 0), QStringLiteral("违约金"));
        QCOMPARE(s->MSFlexGrid2->TextMatrix(9, 0), QStringLiteral("合计"));
        // The ninth item column is hidden by giving it zero width.
        QCOMPARE(s->MSFlexGrid2->ColWidth(8), 0);
        QCOMPARE(s->Text1[9]->text(), QStringLiteral("正数票开具"));
        QCOMPARE(ui::tagOf(*s->MSFlexGrid3), QStringLiteral("01"));
    }

    // The whole path: issue, print, confirm. The result is written, the screen hides, one request
    // row holds the invoice, and one new buyer title is added with a null 拼音.
    void issuePrintConfirm() {
        seedTaxControl();
        auto s = openVerified();
        expectIssueQuestions(*host, kCode, QStringLiteral("00000001"));
        host->expect(kCheckPrint, ui::Answer::Yes);
        s->Command2_Click();
        // The print check is the last box shown. An empty title distinguishes it from boxes that
        // carry one.
        QVERIFY2(host->messages().last().title.isEmpty(), "the print check has no title of its own");
        QCOMPARE(requestsAfterActivation(), kIssue);
        QCOMPARE(result(), resultOf(0, QStringLiteral("打印成功")));
        QVERIFY(!s->isVisible());

        const QSqlRecord r = requestRow();
        // Department 0101, then the year 2026 from the fixed clock, then the counter 00000001.
        QCOMPARE(r.value("发票请求流水号").toString(), QStringLiteral("0101202600000001"));
        QCOMPARE(r.value("入库单编号").toString(), QStringLiteral("ZP01"));
        QCOMPARE(r.value("发票代码").toString(), kCode);
        QCOMPARE(r.value("发票号码").toString(), QStringLiteral("00000001"));
        QCOMPARE(r.value("开票类型").toString(), QStringLiteral("正数票开具"));
        QVERIFY(r.value("原发票代码").isNull());
        QCOMPARE(r.value("购方名称").toString(), QStringLiteral("甲公司"));
        QCOMPARE(r.value("购方银行账号").toString(), QStringLiteral("建设银行 1100"));
        QCOMPARE(core::Money::parse(r.value("合计金额").toString()), core::Money::fromUnits(100));
        QCOMPARE(core::Money::parse(r.value("合计税额").toString()), core::Money::fromUnits(6));
        QVERIFY(!r.value("发票请求日期").isNull());
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 发票抬头库 WHERE 纳税人识别号 = '91110105X' AND 纳税人名称 = '甲公司' "
                          "AND 拼音 IS NULL"),
                 1);
        // The screen writes nothing to 票据: the refund records the invoice from the result.
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 开票日期 IS NOT NULL"), 0);
        // The simulator counts prints per invoice. One confirmed print means no reprint went out.
        const QJsonObject inv = sim->invoices().last().toObject();
        QCOMPARE(inv.value("fphm").toString(), QStringLiteral("00000001"));
        QCOMPARE(inv.value("prints").toInt(), 1);
    }

    // An existing title with the same tax number, even under another name, keeps the issue from
    // adding a second one.
    void knownBuyerAddsNoTitle() {
        seedTaxControl();
        testsupport::invoiceTitle({.name = "甲公司旧名", .taxId = "91110105X"});
        auto s = openVerified();
        expectIssueQuestions(*host, kCode, QStringLiteral("00000001"));
        host->expect(kCheckPrint, ui::Answer::Yes);
        s->Command2_Click();
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 发票抬头库"), 1);
    }

    // A buyer without a taxpayer number: the empty cell of the buyer grid is the empty number, stored as
    // the empty text and found again at the next issue, which adds no second title.
    void buyerWithoutNumberAddsOneTitle() {
        seedTaxControl();
        // A plain VAT invoice, which asks for no buyer number, on the simulator's 007 roll.
        const auto plain = testsupport::receiptBook({.stockInNo = "PT01", .typeCode = "04", .dept = "0101", .firstNo = 501, .count = 2});
        // Invoice code of the simulator's 007 roll; the PT01 receipts start at 501.
        const QString code = QStringLiteral("011002300111");
        invoicing::PenaltyInvoiceRequest r = request();
        r.InvoiceTypeName = QStringLiteral("增值税普通发票");
        // A chained assignment empties all three optional buyer fields together.
        r.BuyerTaxId = r.BuyerAddressPhone = r.BuyerBankAccount = QString();
        for (int i = 0; i < 2; ++i) {
            // Two refunds billed to the same buyer: each is an invoice of its own.
            r.Business.depositReceiptNo = QStringLiteral("000%1").arg(i + 1);
            auto s = open(invoicing::kPenaltyInvoicePurpose, r);
            // Each refund shows the next PT01 number: plain.numbers[0], then plain.numbers[1].
            QCOMPARE(s->Text1[2]->text(), plain.numbers[i]);
            expectIssueQuestions(*host, code, plain.numbers[i]);
            host->expect(kCheckPrint, ui::Answer::Yes);
            s->Command2_Click();
            QCOMPARE(result(), QStringLiteral("PT01,%1,%2,打印成功,%3").arg(plain.numbers[i]).arg(plain.ids[i]).arg(code));
        }
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 发票抬头库"), 1);
        // No title row has a null name or number, so the missing tax number was stored as empty
        // text rather than as null.
        QCOMPARE(testsupport::nullColumns("发票抬头库", {"纳税人名称", "纳税人识别号"}, "1 = 1"), QStringList());
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 发票抬头库 WHERE 纳税人识别号 = '' AND 地址电话 IS NULL AND 银行账号 IS NULL"), 1);
    }

    // paperMatches false answers No to the paper question. True answers Yes and then declines the
    // confirm question instead.
    void declinedQuestionsSendNothing_data() {
        QTest::addColumn<bool>("paperMatches");
        QTest::newRow("paper differs") << false;
        QTest::newRow("print declined") << true;
    }
    void declinedQuestionsSendNothing() {
        QFETCH(bool, paperMatches);
        seedTaxControl();
        auto s = openVerified();
        host->expect(kPrinterReady).expect(firstPaperQuestion(kCode, "00000001"), paperMatches ? ui::Answer::Yes : ui::Answer::No);
        if (paperMatches)
            host->expect(kConfirmPrint, ui::Answer::No);
        s->Command2_Click();
        // Only the number query ran again (20001, 10004). No issue was sent and no request row was
        // written.
        QCOMPARE(requestsAfterActivation(), (QStringList{"20001", "10004"}));
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 发票请求流水号"), 0);
        QCOMPARE(enabled(*s), QStringList{"Command2"});
    }

    // An unconfirmed print keeps the screen open with no result. A reprint confirmed Yes then
    // settles it.
    void printNotConfirmedThenReprinted() {
        seedTaxControl();
        auto s = openVerified();
        issueUnconfirmed(*s);
        QVERIFY(s->isVisible());
        QCOMPARE(enabled(*s), (QStringList{"Command3", "Command8"}));
        QCOMPARE(result(), QString());

        host->expect(kReprintQuestion, ui::Answer::Yes).expect(kCheckPrint, ui::Answer::Yes);
        s->Command3_Click();
        // A reprint sends the print request alone.
        QCOMPARE(requestsAfterActivation(), kIssue + QStringList{"20004"});
        QCOMPARE(result(), resultOf(0, QStringLiteral("打印成功")));
        QVERIFY(!s->isVisible());
        // The reprint added a second print of the same invoice rather than a new invoice.
        QCOMPARE(sim->invoices().last().toObject().value("prints").toInt(), 2);
    }

    void printRefusedThenVoid_data() {
        QTest::addColumn<bool>("voidRefused");
        QTest::newRow("void accepted") << false;
        QTest::newRow("void refused") << true;
    }
    // The printer fault makes the print request fail after the issue succeeded, so the invoice
    // already has a request row and reprint or void is offered.
    void printRefusedThenVoid() {
        QFETCH(bool, voidRefused);
        seedTaxControl();
        sim->addFault({{"fault", "printerFailure"}});
        auto s = openVerified();
        expectIssueQuestions(*host, kCode, QStringLiteral("00000001"));
        host->expect(QStringLiteral("发票打印报文返回错误信息：\r\n【打印机未就绪，发票打印失败】\r\n\r\n发票【00000001】"
                                    "打印失败！\r\n请选择【发票重打】或者【发票作废】操作！"));
        s->Command2_Click();
        QCOMPARE(enabled(*s), (QStringList{"Command3", "Command8"}));
        // Issued and recorded before the print.
        QCOMPARE(requestRow().value("发票号码").toString(), QStringLiteral("00000001"));

        if (voidRefused) {
            sim->addFault({{"fault", "voidRefused"}});
            host->expect(kVoidQuestion, ui::Answer::Yes)
                .expect(voidIssuedQuestion(kCode, "00000001"), ui::Answer::Yes)
                .expect(QStringLiteral("发票作废报文返回错误信息：\r\n【该发票已跨月，不能作废】\r\n\r\n当前已开具发票："
                                       "\r\n【代码：1100231130 ， 号码：00000001】作废失败！\r\n请重新操作！"));
            s->Command8_Click();
            // The invoice stands: a later opening may take it up again.
            QVERIFY(data::selectFirst(QStringLiteral("SELECT 作废请求流水号 FROM 押金违约金发票业务"))->value(0).isNull());
            QCOMPARE(enabled(*s), QStringList{"Command8"});
            QVERIFY(s->isVisible());
            QVERIFY(requestRow().value("发票作废日期").isNull());
            QCOMPARE(result(), QString());
            return;
        }
        expectVoid(*host, kCode, QStringLiteral("00000001"));
        s->Command8_Click();
        QCOMPARE(result(), resultOf(0, QStringLiteral("发票作废")));
        QVERIFY(!s->isVisible());
        const QSqlRecord r = requestRow();
        // The voider is the request's IssuerName, 李四, not the logged-in user 张开票.
        QCOMPARE(r.value("作废人").toString(), QStringLiteral("李四"));
        QCOMPARE(r.value("作废原因").toString(), QStringLiteral("纸质发票打印作废"));
        QVERIFY(!r.value("发票作废日期").isNull());
        QCOMPARE(sim->invoices().last().toObject().value("status").toString(), QStringLiteral("voided"));
    }

    // The void goes unconfirmed (a failure that does not say the invoice cannot be voided), and sent again
    // the server says that the invoice cannot be voided: it stands issued, no longer noted as voided, and
    // 取消打印 says what the refund's next 票据打印 then does with it, which takes it up.
    void voidUnconfirmedThenRefused() {
        seedTaxControl();
        auto s = openVerified();
        issueUnconfirmed(*s);
        // The fault targets 10009, the void request, with a failure that leaves the void
        // unconfirmed.
        sim->addFault({{"fault", "fail"}, {"request", "10009"}});
        host->expect(kVoidQuestion, ui::Answer::Yes)
            .expect(voidIssuedQuestion(kCode, QStringLiteral("00000001")), ui::Answer::Yes)
            .expectAny();
        s->Command8_Click();
        QVERIFY(host->last().text.contains(QStringLiteral("该发票是否已作废没有得到确认")));
        sim->addFault({{"fault", "voidRefused"}});
        host->expect(kVoidQuestion, ui::Answer::Yes)
            .expect(voidIssuedQuestion(kCode, QStringLiteral("00000001")), ui::Answer::Yes)
            .expectAny();
        s->Command8_Click();
        QVERIFY(host->last().text.contains(QStringLiteral("【该发票已跨月，不能作废】")));
        QVERIFY(data::selectFirst(QStringLiteral("SELECT 作废请求流水号 FROM 押金违约金发票业务"))->value(0).isNull());
        // The first box, which offers the void, is answered No. The second, which asks whether to
        // leave the invoice unvoided, is answered Yes.
        host->expectAny(ui::Answer::No)
            .expect(
                QStringLiteral("发票【代码：1100231130 ， 号码：00000001】已在税控服务器开具！\r\n不作废而退出，"
                               "本次不记录该发票；再次对该笔押金退款【票据打印】时将使用该发票，不会重复开具。\r\n\r\n"
                               "您确定不作废该发票而直接退出吗？"),
                ui::Answer::Yes);
        s->Command1_Click();
        QVERIFY(!s->isVisible());

        // A new opening for the same refund takes up the issued invoice instead of issuing again.
        // The server still holds one invoice.
        auto t = open();
        host->expectAny(ui::Answer::Yes); // the paper is intact
        t->Command2_Click();
        QVERIFY(host->last().text.contains(QStringLiteral("本次将使用该发票，不会重复开具。")));
        QCOMPARE(result(), resultOf(0, QStringLiteral("打印成功")));
        QCOMPARE(sim->invoices().size(), 1);
    }

    // Declining the second void question sends nothing beyond the issue sequence, and the screen
    // stays open.
    void voidDeclinedSendsNothing() {
        seedTaxControl();
        auto s = openVerified();
        issueUnconfirmed(*s);
        host->expect(kVoidQuestion, ui::Answer::Yes).expect(voidIssuedQuestion(kCode, "00000001"), ui::Answer::No);
        s->Command8_Click();
        QCOMPARE(requestsAfterActivation(), kIssue);
        QVERIFY(s->isVisible());
    }

    // Text1[0] holds the invoice type. Changed to this value, the issue stops with the type
    // message after parameters and margins were sent.
    void typeWithoutInvoiceWord() {
        seedTaxControl();
        auto s = openVerified();
        s->Text1[0]->setText(QStringLiteral("增值税电子发票"));
        expectIssueQuestions(*host, kCode, QStringLiteral("00000001"));
        host->expect(QStringLiteral("发票类型不正确！\r\n程序只支持百旺金赋增值税发票打印!"));
        s->Command2_Click();
        // Parameters and margins go out first; the type stops the issue.
        QCOMPARE(requestsAfterActivation(), (QStringList{"20001", "10004", "20001", "20003"}));
        // Reprint and void stop on the same type check. The request count stays at four, so
        // neither sent anything.
        host->expect(kReprintQuestion, ui::Answer::Yes).expect(QStringLiteral("发票类型不正确！"));
        s->Command3_Click();
        host->expect(kVoidQuestion, ui::Answer::Yes).expect(QStringLiteral("发票类型不正确！"));
        s->Command8_Click();
        QCOMPARE(requestsAfterActivation().size(), 4);
    }

    // A refused issue deletes its request row and leaves only the issue button, so the number
    // shown is still free.
    void issueRefusedDeletesRequestRow() {
        seedTaxControl();
        sim->addFault({{"fault", "fail"}, {"request", "10008"}, {"returnmsg", "购方税号校验失败"}});
        auto s = openVerified();
        expectIssueQuestions(*host, kCode, QStringLiteral("00000001"));
        host->expect(QStringLiteral("发票开具报文返回错误信息：\r\n【购方税号校验失败】\r\n\r\n发票【00000001】开具失败！"));
        s->Command2_Click();
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 发票请求流水号"), 0);
        QCOMPARE(enabled(*s), QStringList{"Command2"});

        // Tried again: a serial is made afresh for the new request row.
        expectIssueQuestions(*host, kCode, QStringLiteral("00000001"));
        host->expect(kCheckPrint, ui::Answer::Yes);
        s->Command2_Click();
        QCOMPARE(requestRow().value("发票号码").toString(), QStringLiteral("00000001"));
        QCOMPARE(result(), resultOf(0, QStringLiteral("打印成功")));
    }

    // Four ways the receipt 00000001 is not free: no row at all, or a row with 开票日期, 作废日期 or 核销日期
    // set.
    void noFreeReceiptRow_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("not stocked in") << "DELETE FROM 票据 WHERE 票据编号 = '00000001'";
        QTest::newRow("used") << "UPDATE 票据 SET 开票日期 = '2026-01-01' WHERE 票据编号 = '00000001'";
        QTest::newRow("voided") << "UPDATE 票据 SET 作废日期 = '2026-01-01' WHERE 票据编号 = '00000001'";
        QTest::newRow("written off") << "UPDATE 票据 SET 核销日期 = '2026-01-01' WHERE 票据编号 = '00000001'";
    }
    // Without a free receipt the command stops before sending anything, and no command stays
    // enabled.
    void noFreeReceiptRow() {
        QFETCH(QString, change);
        seedTaxControl();
        data::execute(change);
        auto s = openVerified();
        // An edit not confirmed with Enter is dropped when the command starts.
        s->MSFlexGrid1->setRow(0);
        s->MSFlexGrid1->setCol(2);
        s->MSFlexGrid1_Click();
        s->Text5->setText(QStringLiteral("未确认的名称"));
        host->expect(QStringLiteral("发票号码【00000001】\r\n未做票据入库及领用处理！\r\n请先进行发票入库及领用操作！"));
        s->Command2_Click();
        // This message box has neither a title nor an icon.
        QCOMPARE(host->messages().last().title, QString());
        QCOMPARE(host->messages().last().icon, ui::Icon::None);
        QVERIFY(s->Text5->isHidden());
        QCOMPARE(s->MSFlexGrid1->TextMatrix(0, 2), QStringLiteral("甲公司"));
        QCOMPARE(enabled(*s), QStringList());
        QCOMPARE(requestsAfterActivation(), QStringList());
    }

    // The same free number in two books: the first row found takes the invoice.
    void sameNumberInTwoBooks() {
        seedTaxControl();
        // ZP01's row for 00000001 is removed, so only the two new books hold that number.
        data::execute("DELETE FROM 票据 WHERE 票据编号 = '00000001'");
        const testsupport::ReceiptBook b2 = testsupport::receiptBook({.stockInNo = "ZP02", .typeCode = "03", .count = 1});
        testsupport::receiptBook({.stockInNo = "ZP03", .typeCode = "03", .issueNo = "LY3", .count = 1});
        auto s = openVerified();
        expectIssueQuestions(*host, kCode, QStringLiteral("00000001"));
        host->expect(kCheckPrint, ui::Answer::Yes);
        s->Command2_Click();
        // The result names ZP02, the book made first, and its receipt id; ZP03, with issue number
        // LY3, is not taken.
        QCOMPARE(result(), QStringLiteral("ZP02,00000001,%1,打印成功,%2").arg(b2.ids[0]).arg(kCode));
    }

    // Another terminal on the same key took the shown number after the screen opened: the operator is
    // asked about the paper of the number the server will issue.
    void numberTakenBeforeTheQuestion() {
        seedTaxControl();
        auto s = openVerified();
        QJsonObject rolls = sim->state().value("rolls").toObject();
        QJsonObject roll = rolls.value("004").toObject();
        roll["next"] = 2;
        rolls["004"] = roll;
        sim->edit("rolls", rolls);
        expectIssueQuestions(*host, kCode, QStringLiteral("00000002"));
        host->expect(kCheckPrint, ui::Answer::Yes);
        s->Command2_Click();
        QCOMPARE(result(), resultOf(1, QStringLiteral("打印成功")));
    }

    // Another terminal issued between the question and the issue: the server's numbers are used from then on.
    void numberDriftAtIssue_data() {
        QTest::addColumn<bool>("issuedNumberStocked");
        QTest::newRow("issued number stocked in") << true;
        QTest::newRow("issued number not stocked in") << false;
    }
    // The otherTerminal fault makes the server issue 00000002 while 00000001 is shown. Deleting
    // every other receipt leaves no row for 00000002.
    void numberDriftAtIssue() {
        QFETCH(bool, issuedNumberStocked);
        seedTaxControl();
        if (!issuedNumberStocked)
            data::execute("DELETE FROM 票据 WHERE 票据编号 <> '00000001'");
        sim->addFault({{"fault", "otherTerminal"}, {"count", 1}});
        auto s = openVerified();
        expectIssueQuestions(*host, kCode, QStringLiteral("00000001"));
        host->expect(QStringLiteral("税控服务器实际开具的发票与画面显示的发票不一致：\r\n画面显示：【代码：1100231130 ， "
                                    "号码：00000001】\r\n实际开具：【代码：1100231130 ， 号码：00000002】\r\n（同一税控钥匙"
                                    "的其他开票终端可能已使用了该号码）\r\n\r\n请将号码为【00000002】的发票放入打印机！"));
        if (issuedNumberStocked) {
            host->expect(kCheckPrint, ui::Answer::Yes);
            s->Command2_Click();
            QCOMPARE(result(), resultOf(1, QStringLiteral("打印成功")));
            QCOMPARE(requestRow().value("发票号码").toString(), QStringLiteral("00000002"));
            // The last request logged, the print, names the number the server issued, not the one
            // first shown.
            QVERIFY(sim->log().last().toObject().value("request").toString().contains("<fphm>00000002</fphm>"));
            return;
        }
        // Issued but not recordable: the screen moves to 00000002, offers only the void, and the
        // request row has no book.
        host->expect(QStringLiteral("发票号码【00000002】\r\n未做票据入库及领用处理！\r\n\r\n该发票已在税控服务器开具，"
                                    "但无法记录到票据中，请使用【发票作废】作废该发票！"));
        s->Command2_Click();
        QCOMPARE(s->Text1[2]->text(), QStringLiteral("00000002"));
        QCOMPARE(enabled(*s), QStringList{"Command8"});
        QCOMPARE(requestsAfterActivation().last(), QStringLiteral("10008"));
        QVERIFY(requestRow().value("入库单编号").isNull());

        expectVoid(*host, kCode, QStringLiteral("00000002"));
        s->Command8_Click();
        // With no receipt, the result has an empty book, the number, receipt id 0, 发票作废 and the
        // code.
        QCOMPARE(result(), QStringLiteral(",00000002,0,发票作废,%1").arg(kCode));
    }

    // The reply to the issue never came: the outcome is unknown, the request row stays, and the next
    // attempt sends the same serial, which the server answers with the invoice it may have issued.
    void lostIssueReply_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("shownAfter");
        QTest::newRow("issued, reply lost") << "issuedReplyLost" << "00000002";
        QTest::newRow("not issued") << "noReply" << "00000001";
    }
    void lostIssueReply() {
        QFETCH(QString, fault);
        QFETCH(QString, shownAfter);
        seedTaxControl();
        sim->addFault({{"fault", fault}, {"request", "10008"}});
        auto s = openVerified();
        expectIssueQuestions(*host, kCode, QStringLiteral("00000001"));
        host->expect(QStringLiteral("发票开具报文没有返回可识别的结果：\r\n【没有收到税控服务器的返回报文】\r\n\r\n发票【"
                                    "00000001】是否已开具无法确定！\r\n发票请求流水号【0101202600000001】已保留，再次【发票打"
                                    "印】时将以同一流水号重新提交，不会重复开具发票。"));
        s->Command2_Click();
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 发票请求流水号"), 1);
        // After the four requests of the failed attempt, the screen sends 10008 and then asks the
        // number again with 20001 and 10004.
        QCOMPARE(requestsAfterActivation().mid(4), (QStringList{"10008", "20001", "10004"}));
        QCOMPARE(s->Text1[2]->text(), shownAfter);
        QCOMPARE(enabled(*s), QStringList{"Command2"});

        expectIssueQuestions(*host, kCode, shownAfter);
        // A drift message appears only when the server had issued, because the resend returns
        // 00000001 while 00000002 is shown.
        if (shownAfter != QStringLiteral("00000001"))
            host->expect(resentDrift(QStringLiteral("0101202600000001")));
        host->expect(kCheckPrint, ui::Answer::Yes);
        s->Command2_Click();
        QCOMPARE(result(), resultOf(0, QStringLiteral("打印成功")));
        QCOMPARE(sim->invoices().size(), 1);
        QCOMPARE(requestRow().value("发票请求流水号").toString(), QStringLiteral("0101202600000001"));
        QCOMPARE(requestRow().value("发票号码").toString(), QStringLiteral("00000001"));
    }

    // An issue whose reply was lost, left with 取消打印: the request stays pending for its refund alone.
    // Another refund, for the same buyer and totals, is issued at once under a new serial; the same refund
    // on a later opening goes out under the pending serial, and the server answers with the invoice it
    // issued then. One invoice per refund on the server, each recorded once.
    void pendingRequestHoldsOnlyItsOwnRefund() {
        seedTaxControl();
        const QString serial = QStringLiteral("0101202600000001");
        // The fault applies to the first 10008 only; the other refund's issue goes through
        // normally.
        sim->addFault({{"fault", "issuedReplyLost"}, {"request", "10008"}});
        {
            auto s = openVerified();
            expectIssueQuestions(*host, kCode, QStringLiteral("00000001"));
            host->expect(unknownOutcome(QStringLiteral("00000001"), serial));
            s->Command2_Click();
            host->expect(leaveWithUnknownOutcome(serial), ui::Answer::Yes);
            s->Command1_Click();
            QVERIFY(!s->isVisible());
        }
        QCOMPARE(result(), QString());

        invoicing::PenaltyInvoiceRequest other = request();
        other.Business.depositReceiptNo = QStringLiteral("0002");
        {
            auto s = open(invoicing::kPenaltyInvoicePurpose, other);
            expectIssueQuestions(*host, kCode, QStringLiteral("00000002"));
            host->expect(kCheckPrint, ui::Answer::Yes);
            s->Command2_Click();
            QCOMPARE(result(), resultOf(1, QStringLiteral("打印成功")));
        }
        // The second 10008 carried a fresh serial. The log's second-to-last entry is that issue,
        // followed by its print.
        QCOMPARE(sim->requestIds().count(QStringLiteral("10008")), 2);
        QVERIFY(sim->log()[sim->log().size() - 2].toObject().value("request").toString().contains(
            QStringLiteral("<fpqqlsh>0101202600000002</fpqqlsh>")));

        // Cleared so the third opening's result can be told apart from the second's.
        ui::setTag(*resultControl, QString());
        auto s = open();
        // The pending serial for refund 0001 is sent again while 00000003 is shown, and the server
        // answers with 00000001.
        expectIssueQuestions(*host, kCode, QStringLiteral("00000003"));
        host->expect(resentDrift(serial, QStringLiteral("00000003")));
        host->expect(kCheckPrint, ui::Answer::Yes);
        s->Command2_Click();
        QCOMPARE(result(), resultOf(0, QStringLiteral("打印成功")));
        QCOMPARE(sim->invoices().size(), 2);
        // The invoice issued under the pending serial is printed once, with no second issue.
        QCOMPARE(sim->invoices()[0].toObject().value("prints").toInt(), 1);
        const QSqlRecord r = requestRowOf(serial);
        QCOMPARE(r.value("发票号码").toString(), QStringLiteral("00000001"));
        QCOMPARE(r.value("入库单编号").toString(), QStringLiteral("ZP01"));
    }

    // The reply to the issue was lost, and the server then refuses the request sent again under the same
    // serial (a fault of the moment, or a key it does not take): the refusal says nothing of the first
    // sending. The serial and its tie to the refund stay; the next 发票打印 gets the invoice issued under it.
    void refusedResendKeepsTheSerial() {
        seedTaxControl();
        const QString serial = QStringLiteral("0101202600000001");
        sim->addFault({{"fault", "issuedReplyLost"}, {"request", "10008"}});
        auto s = openVerified();
        expectIssueQuestions(*host, kCode, QStringLiteral("00000001"));
        host->expect(unknownOutcome(QStringLiteral("00000001"), serial));
        s->Command2_Click();

        // This fault refuses the resend of the same serial. The message cannot say whether the
        // first sending issued anything.
        sim->addFault({{"fault", "fail"}, {"request", "10008"}, {"returnmsg", "税控服务器忙，请稍后再试"}});
        expectIssueQuestions(*host, kCode, QStringLiteral("00000002"));
        host->expect(QStringLiteral("以发票请求流水号【") + serial +
                     QStringLiteral("】重新提交的开票请求被税控服务器拒绝：\r\n【税控服务器忙，请稍后再试】\r\n\r\n此前以"
                                    "该流水号提交的开票请求是否已开具发票仍无法确定！\r\n发票请求流水号【") +
                     serial +
                     QStringLiteral("】已保留，排除上述问题后再次【发票打印】时将以同一流水号重新提交，不会重复开具发票；"
                                    "如果税控服务器一直拒绝，请记下该流水号并与系统管理员联系。"));
        s->Command2_Click();
        QVERIFY(!requestRowOf(serial).isEmpty());
        // The refund keeps its tie to the pending serial, so a later attempt resends it.
        QCOMPARE(data::selectFirst(QStringLiteral("SELECT 发票请求流水号 FROM 押金违约金发票业务"))->value(0).toString(),
                 serial);
        QCOMPARE(enabled(*s), QStringList{"Command2"});

        // The third try resends the serial and gets 00000001 back while 00000002 is shown, so the
        // drift message follows.
        expectIssueQuestions(*host, kCode, QStringLiteral("00000002"));
        host->expect(resentDrift(serial));
        host->expect(kCheckPrint, ui::Answer::Yes);
        s->Command2_Click();
        QCOMPARE(result(), resultOf(0, QStringLiteral("打印成功")));
        QCOMPARE(sim->invoices().size(), 1);
        QCOMPARE(requestRowOf(serial).value("发票号码").toString(), QStringLiteral("00000001"));
    }

    // Request rows that name no refund, as older data holds them (only their creation columns, or a
    // serial never answered), neither block the department nor are resumed: the invoice goes out under
    // the next serial.
    void rowsNamingNoRefundAreLeftAlone() {
        seedTaxControl();
        for (const int n : {41, 42})
            data::execute(QStringLiteral("INSERT INTO 发票请求流水号 (发票请求流水号, 部门代号, 百旺发票类型代码, 流水号, "
                                         "发票请求年度) VALUES (?, '0101', '004', ?, 2024)"),
                          {QStringLiteral("01012024000000%1").arg(n), n});
        auto s = openVerified();
        expectIssueQuestions(*host, kCode, QStringLiteral("00000001"));
        host->expect(kCheckPrint, ui::Answer::Yes);
        s->Command2_Click();
        QCOMPARE(result(), resultOf(0, QStringLiteral("打印成功")));
        // The counter continues past the old rows, which belong to 2024, as 43 under the current
        // year.
        const QString serial = QStringLiteral("0101") + QString::number(core::today().year()) + QStringLiteral("00000043");
        QCOMPARE(requestRowOf(serial).value("发票号码").toString(), QStringLiteral("00000001"));
        // Both old rows stay as they were, unanswered.
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 发票请求流水号 WHERE 发票号码 IS NULL"), 2);
    }

    // Leaving before any issue asks nothing and writes no result.
    void cancelBeforeIssue() {
        seedTaxControl();
        auto s = openVerified();
        s->Command1_Click();
        QVERIFY(!s->isVisible());
        QCOMPARE(result(), QString());
    }

    // An issued invoice neither confirmed nor voided is named on 取消打印, which offers the void and
    // asks twice before leaving it.
    void cancelAfterIssue() {
        seedTaxControl();
        auto s = openVerified();
        issueUnconfirmed(*s);
        const QString warning = QStringLiteral("当前已开具发票：\r\n【代码：1100231130 ， 号码：00000001】\r\n既没有确认打印，"
                                               "也没有作废！\r\n\r\n是否现在作废该发票？");
        const QString second = QStringLiteral("发票【代码：1100231130 ， 号码：00000001】已在税控服务器开具！\r\n不作废而退出，"
                                              "本次不记录该发票；再次对该笔押金退款【票据打印】时将使用该发票，不会重复开具。\r\n\r\n您确定不作废该发票而直接退出吗？");
        // No to both boxes keeps the screen open. No and then Yes leaves the invoice issued with
        // no result, and the request row keeps the number.
        host->expect(warning, ui::Answer::No).expect(second, ui::Answer::No);
        s->Command1_Click();
        QVERIFY(s->isVisible());

        host->expect(warning, ui::Answer::No).expect(second, ui::Answer::Yes);
        s->Command1_Click();
        QVERIFY(!s->isVisible());
        QCOMPARE(result(), QString());
        QCOMPARE(requestRow().value("发票号码").toString(), QStringLiteral("00000001"));
    }

    // An invoice issued for the refund and left without confirming its print: the refund's next opening
    // issues nothing. With the same content the operator is asked whether its paper is intact (Yes records
    // it, No leaves reprint and void); with other content only the void is offered, for the invoice's own
    // total.
    void issuedInvoiceTakenUpOnALaterOpening_data() {
        QTest::addColumn<QString>("later");
        QTest::newRow("paper intact") << "intact";
        QTest::newRow("paper spoiled, printed again") << "reprint";
        QTest::newRow("buyer and totals changed meanwhile") << "changed";
        QTest::newRow("type changed meanwhile") << "type";
        QTest::newRow("drawer and remark changed: the same invoice") << "drawer";
    }
    // The first opening issues and leaves the invoice unconfirmed. The second, with r changed per
    // row, must not issue again.
    void issuedInvoiceTakenUpOnALaterOpening() {
        QFETCH(QString, later);
        seedTaxControl();
        {
            auto s = openVerified();
            issueUnconfirmed(*s);
            host->expectAny(ui::Answer::No).expectAny(ui::Answer::Yes); // not voided, left
            s->Command1_Click();
            QVERIFY(!s->isVisible());
        }
        invoicing::PenaltyInvoiceRequest r = request();
        // Buyer and total changed: the old invoice no longer matches this request.
        if (later == QStringLiteral("changed")) {
            r.BuyerName = QStringLiteral("乙公司");
            r.TotalAmount = QStringLiteral("90.00");
        } else if (later == QStringLiteral("type")) {
            r.InvoiceTypeName = QStringLiteral("增值税普通发票");
        } else if (later == QStringLiteral("drawer")) {
            // Another terminal, with its own drawer, and a remark edited meanwhile.
            r.IssuerName = QStringLiteral("王五");
            r.Remark = QStringLiteral("押金违约（补）");
        }
        auto s = open(invoicing::kPenaltyInvoicePurpose, r);
        // Counted after opening, so the second opening may query but must add no 10008.
        const int issuesBefore = int(sim->requestIds().count(QStringLiteral("10008")));
        if (later == QStringLiteral("changed") || later == QStringLiteral("type")) {
            host->expectAny();
            s->Command2_Click();
            QVERIFY(host->last().text.contains(QStringLiteral("其内容（发票类型、购方、项目或金额）与本次不同")));
            QCOMPARE(enabled(*s), QStringList{"Command8"});
            expectVoid(*host, kCode, QStringLiteral("00000001"));
            s->Command8_Click();
            QCOMPARE(result(), resultOf(0, QStringLiteral("发票作废")));
            // The void goes out for the invoice's own total, 100.00, not the changed request's
            // 90.00.
            QVERIFY(sim->log().last().toObject().value("request").toString().contains("<hjje>100.00</hjje>"));
            QCOMPARE(sim->invoices()[0].toObject().value("status").toString(), QStringLiteral("voided"));
        } else {
            // Yes records the invoice as printed intact. No leaves reprint and void, and the
            // reprint brings prints to 2.
            host->expectAny(later == QStringLiteral("reprint") ? ui::Answer::No : ui::Answer::Yes);
            s->Command2_Click();
            QVERIFY(host->last().text.startsWith(QStringLiteral("押金票据【B1 0001】此前已开具发票【代码：1100231130 ， 号码：00000001】")));
            if (later == QStringLiteral("reprint")) {
                QCOMPARE(enabled(*s), (QStringList{"Command3", "Command8"}));
                host->expect(kReprintQuestion, ui::Answer::Yes).expect(kCheckPrint, ui::Answer::Yes);
                s->Command3_Click();
            }
            QCOMPARE(result(), resultOf(0, QStringLiteral("打印成功")));
            QCOMPARE(sim->invoices()[0].toObject().value("prints").toInt(), later == QStringLiteral("reprint") ? 2 : 1);
        }
        QCOMPARE(int(sim->requestIds().count(QStringLiteral("10008"))), issuesBefore);
        QCOMPARE(sim->invoices().size(), 1);
    }

    // A void the server carried out is never undone by a later opening, whatever went wrong after it: the
    // request row not marked (its paper recorded as voided, or not recorded at all), or the void's reply
    // lost. With the paper recorded the refund is invoiced anew; otherwise only the void is offered, and
    // the server's "发票已作废" settles it.
    void voidedInvoiceNeverTakenUpAgain_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("void marked nowhere, paper recorded as voided") << "markFailsPaperRecorded";
        QTest::newRow("void marked nowhere, paper not recorded") << "markFails";
        QTest::newRow("void's reply lost") << "replyLost";
    }
    // In every row the server voided the invoice, yet the request row stays unmarked. The next
    // opening must not take the invoice up.
    void voidedInvoiceNeverTakenUpAgain() {
        QFETCH(QString, fault);
        seedTaxControl();
        const QString serial = QStringLiteral("0101202600000001");
        {
            auto s = openVerified();
            issueUnconfirmed(*s);
            if (fault == QStringLiteral("replyLost")) {
                sim->addFault({{"fault", "issuedReplyLost"}, {"request", "10009"}});
                host->expect(kVoidQuestion, ui::Answer::Yes)
                    .expect(voidIssuedQuestion(kCode, QStringLiteral("00000001")), ui::Answer::Yes)
                    .expectAny();
                s->Command8_Click();
                QVERIFY(host->last().text.contains(QStringLiteral("作废失败")));
                host->expectAny(ui::Answer::No).expectAny(ui::Answer::Yes); // left without another void
                s->Command1_Click();
                QCOMPARE(result(), QString());
            } else {
                // Throwing on this update lets the void succeed at the server while its mark in
                // the request row fails.
                data::setStatementHook([](const QString& sql, const QVariantList&) {
                    if (sql.startsWith(QStringLiteral("UPDATE 发票请求流水号 SET 发票作废日期")))
                        throw data::DbError(QStringLiteral("injected"));
                });
                expectVoid(*host, kCode, QStringLiteral("00000001"));
                host->expect(QStringLiteral("错误描述：injected"));
                s->Command8_Click();
                // The hook is cleared right after the click, so later statements in the test run
                // normally.
                data::setStatementHook({});
                QCOMPARE(result(), resultOf(0, QStringLiteral("发票作废")));
            }
            QVERIFY(!s->isVisible());
        }
        QCOMPARE(sim->invoices()[0].toObject().value("status").toString(), QStringLiteral("voided"));
        QVERIFY(requestRowOf(serial).value("发票作废日期").isNull());
        // The 票据 row is written as the refund side would record a voided paper for this receipt:
        // issue and void dates, the refund's remark and the code.
        if (fault == QStringLiteral("markFailsPaperRecorded"))
            data::execute(QStringLiteral("UPDATE 票据 SET 开票日期 = '2026-05-08', 作废日期 = '2026-05-08', 备注 = ?, "
                                         "发票代码 = ? WHERE 票据编号 = '00000001'"),
                          {data::penaltyReceiptRemark(QStringLiteral("0001")), kCode});
        ui::setTag(*resultControl, QString());

        auto s = open();
        // The next free number is shown, since 00000001 was issued.
        QCOMPARE(s->Text1[2]->text(), QStringLiteral("00000002"));
        if (fault == QStringLiteral("markFailsPaperRecorded")) {
            expectIssueQuestions(*host, kCode, QStringLiteral("00000002"));
            host->expect(kCheckPrint, ui::Answer::Yes);
            s->Command2_Click();
            QCOMPARE(result(), resultOf(1, QStringLiteral("打印成功")));
            QCOMPARE(sim->invoices().size(), 2);
        } else {
            // With the paper not recorded, the refund must first void again; only void is offered.
            host->expect(QStringLiteral("押金票据【B1 0001】此前已开具发票【代码：1100231130 ， 号码：00000001】（发票请求流水号【") +
                         serial +
                         QStringLiteral("】），并已提交作废，但作废结果没有记录，该发票不能再用于开票。\r\n\r\n请使用【发票"
                                        "作废】作废该发票，然后重新【票据打印】。"));
            s->Command2_Click();
            QCOMPARE(enabled(*s), QStringList{"Command8"});
            host->expect(kVoidQuestion, ui::Answer::Yes)
                .expect(voidIssuedQuestion(kCode, QStringLiteral("00000001")), ui::Answer::Yes)
                .expect(QStringLiteral("当前已开具发票：\r\n【代码：1100231130 ， 号码：00000001】此前已在税控服务器作废！"));
            s->Command8_Click();
            QCOMPARE(result(), resultOf(0, QStringLiteral("发票作废")));
            QCOMPARE(sim->invoices().size(), 1);
        }
        // In every case the void is finally marked in the request row.
        QVERIFY(!requestRowOf(serial).value("发票作废日期").isNull());
    }

    // The void cannot be noted for the refund: it is not sent, and the invoice stays open for another try.
    void voidNotNotedIsNotSent() {
        seedTaxControl();
        auto s = openVerified();
        issueUnconfirmed(*s);
        // The void serial cannot be written for the refund. The void request must then not be
        // sent.
        data::setStatementHook([](const QString& sql, const QVariantList&) {
            if (sql.startsWith(QStringLiteral("UPDATE 押金违约金发票业务 SET 作废请求流水号")))
                throw data::DbError(QStringLiteral("injected"));
        });
        const qsizetype before = sim->log().size();
        host->expect(kVoidQuestion, ui::Answer::Yes)
            .expect(voidIssuedQuestion(kCode, QStringLiteral("00000001")), ui::Answer::Yes)
            .expect(QStringLiteral("错误描述：injected"));
        s->Command8_Click();
        data::setStatementHook({});
        // An unchanged log size means nothing reached the server.
        QCOMPARE(sim->log().size(), before);
        QVERIFY(s->isVisible());
        QCOMPARE(enabled(*s), (QStringList{"Command3", "Command8"}));
        expectVoid(*host, kCode, QStringLiteral("00000001"));
        s->Command8_Click();
        QCOMPARE(result(), resultOf(0, QStringLiteral("发票作废")));
    }

    // An issued invoice counts as this refund's receipt only when its receipt, in the book its request row
    // names, carries the refund's remark and the deposit receipt is refunded with it. A receipt of the same
    // number in another book, recorded for a deposit receipt of the same number in another deposit book,
    // is not this refund's: the invoice is taken up.
    void recordedOnlyForThisRefund_data() {
        // thisRefund records receipt ZP01 00000001 with the refund's remark and marks B1 0001
        // refunded. Otherwise the same numbers are used in ZP02 and B2, and B1 0001 stays
        // unrefunded.
        QTest::addColumn<bool>("thisRefund");
        QTest::newRow("recorded for this refund") << true;
        QTest::newRow("same numbers in other books") << false;
    }
    void recordedOnlyForThisRefund() {
        QFETCH(bool, thisRefund);
        seedTaxControl();
        {
            auto s = openVerified();
            issueUnconfirmed(*s);
            host->expectAny(ui::Answer::No).expectAny(ui::Answer::Yes);
            s->Command1_Click();
        }
        const QString remark = data::penaltyReceiptRemark(QStringLiteral("0001"));
        if (thisRefund) {
            data::execute(QStringLiteral("UPDATE 票据 SET 开票日期 = '2026-05-08', 备注 = ? WHERE 入库单编号 = 'ZP01' AND "
                                         "票据编号 = '00000001'"),
                          {remark});
            data::execute(QStringLiteral("INSERT INTO 票据 (入库单编号, 票据编号, 退款日期) VALUES ('B1', '0001', '2026-05-08')"));
        } else {
            data::execute(QStringLiteral("INSERT INTO 票据 (入库单编号, 票据编号, 开票日期, 备注, 发票代码) VALUES "
                                         "('ZP02', '00000001', '2026-05-08', ?, '9900000000')"),
                          {remark});
            data::execute(QStringLiteral("INSERT INTO 票据 (入库单编号, 票据编号, 退款日期) VALUES ('B2', '0001', '2026-05-08')"));
            data::execute(QStringLiteral("INSERT INTO 票据 (入库单编号, 票据编号) VALUES ('B1', '0001')"));
        }
        auto s = open();
        host->expectAny(ui::Answer::Yes);
        s->Command2_Click();
        if (thisRefund) {
            // Already recorded for this refund: nothing is issued or voided, no command stays
            // enabled and no result is written.
            QCOMPARE(host->last().text, QStringLiteral("发票【代码：1100231130 ， 号码：00000001】已记录为押金票据【B1 0001】的违约金"
                                                       "票据，无需再开具或作废。\r\n请取消打印并刷新该付款人的押金票据。"));
            QCOMPARE(enabled(*s), QStringList());
            QCOMPARE(result(), QString());
        } else {
            QVERIFY(host->last().text.contains(QStringLiteral("该发票的纸质发票是否已打印完好？")));
            QCOMPARE(result(), resultOf(0, QStringLiteral("打印成功")));
        }
        QCOMPARE(sim->invoices().size(), 1);
    }

    // The pending request took the last paper in stock: the server's next number has no receipt row, yet
    // the request is sent again, and the invoice it brings back is recorded on its own paper.
    void resumedOnTheLastPaperInStock() {
        seedTaxControl();
        // The whole state is rewritten with the roll's next number at 3, the last receipt of ZP01,
        // before the screen opens.
        QJsonObject st = sim->state();
        QJsonObject rolls = st.value("rolls").toObject();
        QJsonObject roll = rolls.value("004").toObject();
        roll["next"] = 3;
        rolls["004"] = roll;
        st["rolls"] = rolls;
        sim->write(st);
        const QString serial = QStringLiteral("0101202600000001");
        sim->addFault({{"fault", "issuedReplyLost"}, {"request", "10008"}});
        auto s = open();
        QCOMPARE(s->Text1[2]->text(), QStringLiteral("00000003"));
        expectIssueQuestions(*host, kCode, QStringLiteral("00000003"));
        host->expect(unknownOutcome(QStringLiteral("00000003"), serial));
        s->Command2_Click();
        // After the lost reply the next number, 00000004, has no receipt row, yet the issue stays
        // possible.
        QCOMPARE(s->Text1[2]->text(), QStringLiteral("00000004"));

        expectIssueQuestions(*host, kCode, QStringLiteral("00000004"));
        host->expect(resentDrift(serial, QStringLiteral("00000004"), QStringLiteral("00000003")));
        host->expect(kCheckPrint, ui::Answer::Yes);
        s->Command2_Click();
        // The resend returns 00000003, recorded on the book's third receipt.
        QCOMPARE(result(), resultOf(2, QStringLiteral("打印成功")));
        QCOMPARE(sim->invoices().size(), 1);
    }

    // What the operator is told names what is known: an invoice issued whose recording failed is named on
    // 取消打印 (not an unknown outcome), and a request sent again with other content on an opening that
    // names no refund does not speak of a refund.
    void messagesSayWhatIsKnown_data() {
        QTest::addColumn<QString>("situation");
        QTest::newRow("issue answered, its recording failed") << "recordingFailed";
        QTest::newRow("no refund named, resent with other content") << "noRefundOtherContent";
    }
    void messagesSayWhatIsKnown() {
        QFETCH(QString, situation);
        seedTaxControl();
        const QString serial = QStringLiteral("0101202600000001");
        // The hook makes saving the answered issue fail. 取消打印 then names the issued invoice, not
        // an unknown outcome.
        if (situation == QStringLiteral("recordingFailed")) {
            auto s = openVerified();
            data::setStatementHook([](const QString& sql, const QVariantList&) {
                if (sql.startsWith(QStringLiteral("UPDATE 发票请求流水号 SET 发票请求日期")))
                    throw data::DbError(QStringLiteral("injected"));
            });
            expectIssueQuestions(*host, kCode, QStringLiteral("00000001"));
            host->expectAny();
            s->Command2_Click();
            data::setStatementHook({});
            QVERIFY(host->last().text.contains(QStringLiteral("开票记录保存失败")));
            host->expect(QStringLiteral("发票请求流水号【") + serial +
                             QStringLiteral("】已开具发票【代码：1100231130 ， 号码：00000001】，但开票记录没有保存！\r\n再次对"
                                            "该笔押金退款【票据打印】时，将以同一流水号取回该发票，不会重复开具。\r\n\r\n"
                                            "您确定要退出吗？"),
                         ui::Answer::Yes);
            s->Command1_Click();
            QVERIFY(!s->isVisible());
            return;
        }
        // With Business empty the request names no refund. Editing the buyer after the lost reply
        // makes the resent content differ.
        invoicing::PenaltyInvoiceRequest r = request();
        r.Business = {};
        sim->addFault({{"fault", "issuedReplyLost"}, {"request", "10008"}});
        auto s = open(invoicing::kPenaltyInvoicePurpose, r);
        expectIssueQuestions(*host, kCode, QStringLiteral("00000001"));
        host->expect(unknownOutcome(QStringLiteral("00000001"), serial));
        s->Command2_Click();
        s->MSFlexGrid1->setTextMatrix(0, 2, QStringLiteral("乙公司"));
        expectIssueQuestions(*host, kCode, QStringLiteral("00000002"));
        // This message lists 购方、项目或金额 without 发票类型 and names no refund, unlike the later-opening
        // message.
        host->expect(QStringLiteral("此前以发票请求流水号【") + serial +
                     QStringLiteral("】提交的开票请求，税控服务器已开具发票【代码：1100231130 ， 号码：00000001】，但其内容"
                                    "（购方、项目或金额）与本次不同，不能用于本次开票。\r\n\r\n请使用【发票作废】作废该"
                                    "发票，然后重新【票据打印】。"));
        s->Command2_Click();
        QCOMPARE(enabled(*s), QStringList{"Command8"});
        expectVoid(*host, kCode, QStringLiteral("00000001"));
        s->Command8_Click();
        QCOMPARE(sim->invoices()[0].toObject().value("status").toString(), QStringLiteral("voided"));
    }

    // Yes to the first box on 取消打印 voids at once, and the result records 发票作废.
    void cancelAfterIssueVoids() {
        seedTaxControl();
        auto s = openVerified();
        issueUnconfirmed(*s);
        host->expect(QStringLiteral("当前已开具发票：\r\n【代码：1100231130 ， 号码：00000001】\r\n既没有确认打印，也没有作废！"
                                    "\r\n\r\n是否现在作废该发票？"),
                     ui::Answer::Yes);
        expectVoid(*host, kCode, QStringLiteral("00000001"));
        s->Command1_Click();
        QCOMPARE(result(), resultOf(0, QStringLiteral("发票作废")));
    }

    // Any tag other than kPenaltyInvoicePurpose still issues and prints, but writes nothing to the
    // result control.
    void otherPurposeWritesNoResult() {
        seedTaxControl();
        auto s = open(QStringLiteral("押金收款"));
        expectIssueQuestions(*host, kCode, QStringLiteral("00000001"));
        host->expect(kCheckPrint, ui::Answer::Yes);
        s->Command2_Click();
        QVERIFY(!s->isVisible());
        QCOMPARE(result(), QString());
    }

    void escapeAndWindowCloseDoNotClose() {
        seedTaxControl();
        auto s = openVerified();
        // close() reports refusal by returning false, and Esc is swallowed as well. Only the
        // buttons leave the screen.
        QVERIFY(!s->close());
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(s.get(), &esc);
        QVERIFY(s->isVisible());
        QVERIFY(!(s->windowFlags() & Qt::WindowCloseButtonHint));
    }

    // Column 1 of the buyer grid holds labels and opens no editor. Column 2 opens Text5 with the
    // cell's text.
    void cellEditors() {
        seedTaxControl();
        auto s = openVerified();
        s->MSFlexGrid1->setRow(0);
        s->MSFlexGrid1->setCol(1);
        s->MSFlexGrid1_Click();
        QVERIFY(s->Text5->isHidden());
        s->MSFlexGrid1->setCol(2);
        s->MSFlexGrid1_Click();
        QVERIFY(s->Text5->isVisible());
        QCOMPARE(s->Text5->text(), QStringLiteral("甲公司"));
        s->Text5->setText(QStringLiteral("乙公司"));
        // Enter writes the cell back and moves to the next row, loading its text, here the tax
        // number.
        s->Text5_Enter();
        QCOMPARE(s->MSFlexGrid1->TextMatrix(0, 2), QStringLiteral("乙公司"));
        QCOMPARE(s->MSFlexGrid1->Row(), 1);
        QCOMPARE(s->Text5->text(), QStringLiteral("91110105X"));
        s->MSFlexGrid1->setRow(3);
        s->MSFlexGrid1_Click();
        s->Text5->setText(QStringLiteral("农行 9"));
        // Enter on row 3 writes the bank cell and closes the editor instead of moving on.
        s->Text5_Enter();
        QCOMPARE(s->MSFlexGrid1->TextMatrix(3, 2), QStringLiteral("农行 9"));
        QVERIFY(s->Text5->isHidden());

        // The seller's name and number are not edited; address and bank are, on the screen only.
        s->MSFlexGrid3->setRow(1);
        s->MSFlexGrid3->setCol(2);
        s->MSFlexGrid3_Click();
        QVERIFY(s->Text6->isHidden());
        s->MSFlexGrid3->setRow(2);
        s->MSFlexGrid3_Click();
        QVERIFY(s->Text6->isVisible());
        // Clicking the buyer grid closes the seller grid's editor.
        s->MSFlexGrid1_Click();
        QVERIFY(s->Text6->isHidden());
    }

    // Saved values are integers within 16 bits, signed and trimmed; all-blank values are stored as
    // null. A refused value leaves the stored 3 and 4, and focus goes to the offending field,
    // named Text3(0) or Text3(1).
    void marginPanel_data() {
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("refusedField"); // "" = saved
        QTest::addColumn<QVariant>("storedTop");
        QTest::addColumn<QVariant>("storedLeft");
        const QVariant null;
        QTest::newRow("signed with blanks") << " -12 " << "+7" << "" << QVariant(-12) << QVariant(7);
        QTest::newRow("both blank") << "" << "  " << "" << null << null;
        QTest::newRow("limits") << "32767" << "-32768" << "" << QVariant(32767) << QVariant(-32768);
        QTest::newRow("letter in top") << "1a" << "x" << "Text3(0)" << QVariant(3) << QVariant(4);
        QTest::newRow("fraction") << "1.5" << "0" << "Text3(0)" << QVariant(3) << QVariant(4);
        QTest::newRow("left beyond 16 bits") << "0" << "-32769" << "Text3(1)" << QVariant(3) << QVariant(4);
    }
    void marginPanel() {
        QFETCH(QString, top);
        QFETCH(QString, left);
        QFETCH(QString, refusedField);
        QFETCH(QVariant, storedTop);
        QFETCH(QVariant, storedLeft);
        seedTaxControl({.top = 3, .left = 4});
        // A deleted key row with other margins. The panel must show 3 and 4, from the row that is
        // not deleted.
        addKeyRow({.deleted = QDate(2024, 1, 1), .top = 9, .left = 9});
        auto s = openVerified();
        // Opening the panel disables Picture1 behind it until Command7 closes it.
        s->Command5_Click();
        QVERIFY(s->Picture3->isVisible());
        QVERIFY(!s->Picture1->isEnabled());
        QCOMPARE(s->Text4[0]->text(), QStringLiteral("财务部"));
        QCOMPARE(s->Text4[1]->text(), QStringLiteral("一楼开票室"));
        QCOMPARE(s->Text3[0]->text(), QStringLiteral("3"));
        QCOMPARE(s->Text3[1]->text(), QStringLiteral("4"));
        QCOMPARE(s->Text2->text(), s->GetDeviceName());
        QVERIFY(s->Text2->isReadOnly());
        QVERIFY(s->Command6->isEnabled());

        s->Text3[0]->setText(top);
        s->Text3[1]->setText(left);
        host->expect(refusedField.isEmpty() ? QStringLiteral("打印页边距设置已保存！") : QStringLiteral("必须输入数字！"));
        s->Command6_Click();
        if (!refusedField.isEmpty())
            QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : refusedField, refusedField);
        // Every key row of the department, the deleted one too, or none at all.
        for (const QSqlRecord& r : data::select(QStringLiteral("SELECT 打印上边距, 打印左边距, 删除日期 FROM 开票部门对应税控钥匙设置"))) {
            // On refusal the deleted row keeps its own 9 and 9, so only rows that are not deleted
            // are compared.
            if (refusedField.isEmpty() || r.value(2).isNull()) {
                QCOMPARE(r.value(0).isNull() ? QVariant() : QVariant(r.value(0).toInt()), storedTop);
                QCOMPARE(r.value(1).isNull() ? QVariant() : QVariant(r.value(1).toInt()), storedLeft);
            }
        }
        QVERIFY(s->Picture3->isVisible());
        s->Command7_Click();
        QVERIFY(s->Picture3->isHidden());
        QVERIFY(s->Picture1->isEnabled());
    }

    // Without a key row the panel opens empty with saving disabled, and Image1 closes it.
    void marginPanelWithoutKeyRow() {
        seedTaxControl({.dept = "0202"});
        host->expect(QStringLiteral("开票部门【财务部】\r\n对应的税控钥匙没有设置！\r\n请与系统管理员联系！"));
        auto s = open();
        s->Command5_Click();
        QVERIFY(!s->Command6->isEnabled());
        QCOMPARE(s->Text4[0]->text(), QString());
        s->Image1_Click();
        QVERIFY(s->Picture3->isHidden());
    }

    // The margins saved are sent before the next issue; with only a deleted key row, as after a clean
    // start on it, the issue goes through with margins 0 and 0.
    void marginsReachTheServer_data() {
        QTest::addColumn<bool>("deletedRowOnly");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("left");
        QTest::newRow("saved margins") << false << 5 << -3;
        QTest::newRow("only a deleted key row") << true << 0 << 0;
    }
    // Tab stops only where the operator sees the focus and can type: the fields and the buttons. The
    // buyer, item and seller grids are worked with the mouse and are passed by.
    void tabStopsShowTheFocus() {
        seedTaxControl();
        auto s = openVerified();
        s->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.get()));
        // The chain is walked from Text1[9]. Each stop must show its focus, no grid may be a stop,
        // and Text1[4] must be among them.
        const QList<testsupport::TabStop> stops = testsupport::tabStops(*s->Text1[9]);
        QVERIFY2(testsupport::blindStops(stops).isEmpty(), qPrintable(testsupport::blindStops(stops)));
        bool payee = false;
        for (const testsupport::TabStop& stop : stops) {
            QVERIFY2(!qobject_cast<ui::FlexGrid*>(stop.widget), qPrintable(testsupport::stopNames(stops)));
            payee = payee || stop.widget == s->Text1[4];
        }
        QVERIFY(payee);
    }

    void marginsReachTheServer() {
        QFETCH(bool, deletedRowOnly);
        QFETCH(int, top);
        QFETCH(int, left);
        // A null QVariant leaves the key row not deleted.
        seedTaxControl({.deleted = deletedRowOnly ? QVariant(QDate(2024, 1, 1)) : QVariant()});
        auto s = openVerified();
        s->Command5_Click();
        s->Text3[0]->setText(QString::number(top));
        s->Text3[1]->setText(QString::number(left));
        host->expect(QStringLiteral("打印页边距设置已保存！"));
        s->Command6_Click();
        s->Command7_Click();
        expectIssueQuestions(*host, kCode, QStringLiteral("00000001"));
        host->expect(kCheckPrint, ui::Answer::Yes);
        s->Command2_Click();
        QCOMPARE(result(), resultOf(0, QStringLiteral("打印成功")));
        // The simulator keeps the margins last sent for roll 004. After a save they are the typed
        // values unless only the deleted row exists.
        const QJsonObject m = sim->state().value("margins").toObject().value("004").toObject();
        QCOMPARE(m.value("top").toInt(), deletedRowOnly ? 0 : top);
        QCOMPARE(m.value("left").toInt(), deletedRowOnly ? 0 : left);
    }

    // The PDF printer has no name in the print system: the panel shows the name the set-up lists it under
    // and the margins are stored under that name.
    void pdfPrinterIsNamed() {
        seedTaxControl();
        auto s = openVerified();
        // The queued choice is applied when Command4 runs the printer set-up.
        host->queuePrinterChoice([](QPrinter& p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(QDir::temp().filePath(QStringLiteral("invoice.pdf")));
        });
        s->Command4_Click();
        QCOMPARE(s->GetDeviceName(), QStringLiteral("打印到文件(PDF)"));
        s->Command5_Click();
        QCOMPARE(s->Text2->text(), QStringLiteral("打印到文件(PDF)"));
        host->expect(QStringLiteral("打印页边距设置已保存！"));
        s->Command6_Click();
        // Each key row stores the shown name as its printer.
        for (const QSqlRecord& r : data::select(QStringLiteral("SELECT 打印机名称 FROM 开票部门对应税控钥匙设置")))
            QCOMPARE(r.value(0).toString(), QStringLiteral("打印到文件(PDF)"));
    }

    void printerSetupCancelled() {
        seedTaxControl();
        auto s = openVerified();
        // Cancelling the set-up shows this message. cleanup's host check makes sure nothing else
        // appeared.
        host->queuePrinterSetup(false);
        host->expect(QStringLiteral("取消打印机设置!"));
        s->Command4_Click();
    }
};

// Widgets need a full application object, unlike the GUI-less main of the file tests.
QTEST_MAIN(tst_invoicing_screen)
#include "tst_invoicing_screen.moc"
