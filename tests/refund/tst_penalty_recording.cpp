// Recording a penalty on a plain receipt: the checks of 确定收款 in their order, the receipt and its lines
// with their values and nulls, the back-fill and the refund marks, a number taken by another operator
// meanwhile, and a failure midway that must leave nothing behind.

#include "data/connection.h"
#include "data/receipt_books.h"
#include "data/sql.h"
#include "refund/penalty_recording.h"
#include "support/scripted_host.h"
#include "support/test_db.h"
#include "support/test_stage.h"

#include <QComboBox>
#include <QSqlRecord>
#include <QTest>

#include <memory>

using core::Money;
using refund::PenaltyOutcome;
using refund::PlainReceiptCheck;
using testsupport::ScriptedHost;
using testsupport::queryInt;

namespace {

namespace col = refund::penaltycol;

// Deposit receipt Y1/D0001 with two deposit lines; penalty book P1 with free numbers 0001 and 0002.
void fixture(bool withDepositRecords) {
    // Receipt 1 is the deposit receipt already issued for 300. IDs 11 and 12 are the penalty
    // book's unissued numbers, with every other column null, which verifyNothingStored relies on.
    testsupport::runStatements({
        "INSERT INTO 票据 (ID, 入库单编号, 票据编号, 开票日期, 开票人, 收款方式, 金额) "
        "VALUES (1, 'Y1', 'D0001', '2024-03-01', '李四', '现金', 300)",
        "INSERT INTO 票据 (ID, 入库单编号, 票据编号) VALUES (11, 'P1', '0001'), (12, 'P1', '0002')",
    });
    // Without deposit records WYZJ stays empty, so a recording has to call its back-fill callback
    // before it can mark refunds.
    if (withDepositRecords)
        testsupport::runStatements({"INSERT INTO WYZJ (票据入库单编号, 发票号码, ZJ_JE, ZJ_LX) VALUES ('Y1', 'D0001', 200, '101')",
             // A record refunded earlier keeps its date.
             "INSERT INTO WYZJ (票据入库单编号, 发票号码, ZJ_JE, ZJ_LX, ZJ_TKRQ, 退款说明) "
             "VALUES ('Y1', 'D0001', 100, '102', '2024-01-01', '旧退款')"});
}

// Quantity 1, account 6001 and charge item 501 are fixed. exact is the rate the recording stores,
// apart from the rate cell shown in the grid.
refund::PenaltyLine line(const QString& item, const QString& amount, const QString& rateCell, const QString& tax,
                         const QString& exTaxPrice, const QString& exTax, std::optional<Money> exact) {
    refund::PenaltyLine l;
    l.cells[col::Item] = item;
    l.cells[col::Quantity] = QStringLiteral("1");
    l.cells[col::UnitPrice] = amount;
    l.cells[col::Amount] = amount;
    l.cells[col::TaxRate] = rateCell;
    l.cells[col::Tax] = tax;
    l.cells[col::Account] = QStringLiteral("6001");
    l.cells[col::ChargeItem] = QStringLiteral("501");
    l.cells[col::UnitPriceExTax] = exTaxPrice;
    l.cells[col::AmountExTax] = exTax;
    l.exactRate = exact;
    return l;
}

// Targets penalty number 0001 (ID 11) against the deposit receipt Y1 D0001. The issue, collection
// and refund dates all differ, so each stored date column can be traced to its field.
refund::PenaltyRecording recording() {
    refund::PenaltyRecording r;
    r.stockInNo = QStringLiteral("P1");
    r.receiptNo = QStringLiteral("0001");
    r.receiptId = 11;
    r.depositStockInNo = QStringLiteral("Y1");
    r.depositReceiptNo = QStringLiteral("D0001");
    r.deptCode = QStringLiteral("D1");
    r.issueDate = QDate(2024, 5, 6);
    r.collectionDate = QDate(2024, 5, 7);
    r.refundDate = QDate(2024, 5, 8);
    r.issuerName = QStringLiteral("张三");
    r.collectorName = QStringLiteral("王五");
    r.paymentMethodName = QStringLiteral("现金");
    r.buyerName = QStringLiteral("甲公司");
    r.officeCode = QStringLiteral("01");
    r.householdId = 7;
    // The middle line has no item and is not recorded. The receipt totals come from the other two:
    // amount 40 + 100 = 140, tax 2.26 + 11.70 = 13.96. The third line stores 0.1325, not its cell
    // 0.13.
    r.lines = {line("违约金收入", "40.00", "0.06", "2.26", "37.735849", "37.74", Money::parse(u"0.06")),
               line("", "5.00", "0.06", "0.28", "", "", std::nullopt),
               line("违约金二", "100.00", "0.13", "11.70", "88.300221", "88.30", Money::parse(u"0.1325"))};
    return r;
}

// The screen's back-fill, standing in here: one record per deposit line.
void backFill() {
    testsupport::runStatements({"INSERT INTO WYZJ (票据入库单编号, 发票号码, ZJ_JE, ZJ_LX, 备注) VALUES ('Y1', 'D0001', 200, '101', '押金收款')",
         "INSERT INTO WYZJ (票据入库单编号, 发票号码, ZJ_JE, ZJ_LX, 备注) VALUES ('Y1', 'D0001', 100, '102', '押金收款')"});
}

// Nothing of a recording is stored: the number is free, no lines, the deposit receipt unrefunded.
void verifyNothingStored() {
    // Receipt 11 still has the null date, remark and amount the fixture gave it.
    QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE ID = 11 AND 开票日期 IS NULL AND 备注 IS NULL AND 金额 IS NULL"), 1);
    QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据开票数据"), 0);
    QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE ID = 1 AND 退款日期 IS NULL"), 1);
    QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ WHERE 退款说明 = '押金退款'"), 0);
}

} // namespace

class tst_penalty_recording : public QObject, testsupport::TestStage {
    Q_OBJECT

private slots:
    // Each test starts on a freshly opened database stage, which cleanup closes.
    void init() { openDbStage(); }
    void cleanup() { closeStage(); }

    void checkOrder_data();
    void checkOrder();
    void receiptAndLinesWritten();
    void payerAndBuyerNulls_data();
    void payerAndBuyerNulls();
    void unchosenNamesAreStoredEmpty_data();
    void unchosenNamesAreStoredEmpty();
    void amountsNotKeptExactlyAreRefused_data();
    void amountsNotKeptExactlyAreRefused();
    void backFillOnlyWhenMissing_data();
    void backFillOnlyWhenMissing();
    void numberTakenMeanwhile();
    void failureMidwayLeavesNothing_data();
    void failureMidwayLeavesNothing();
    void commitWithoutAnswer_data();
    void commitWithoutAnswer();
    void anotherPenaltyOnTheNumber_data();
    void anotherPenaltyOnTheNumber();
};

void tst_penalty_recording::checkOrder_data() {
    // Rate cells of the lines. type, book and number tell whether each was chosen; check is the
    // expected verdict; row is the 1-based line of the first missing rate, or 0 when the verdict
    // is not about a rate.
    QTest::addColumn<QStringList>("rates");
    QTest::addColumn<bool>("type");
    QTest::addColumn<bool>("book");
    QTest::addColumn<bool>("number");
    QTest::addColumn<int>("answer");          // to the question; -1: no question expected
    QTest::addColumn<QString>("message");     // after the question; empty: none
    QTest::addColumn<int>("check");
    QTest::addColumn<int>("row");

    const QString rate = QStringLiteral("存在违约金收费项目的税率没有设置！请先完成设置！");
    // With no lines, even the question is skipped.
    QTest::newRow("no line: nothing at all") << QStringList() << false << false << false << -1 << "" << int(PlainReceiptCheck::NothingToRecord) << 0;
    // The question comes first: answering No declines even though a rate is 0.00 and nothing has
    // been chosen.
    QTest::newRow("No ends it before any check") << QStringList({"0.00"}) << false << false << false << int(ui::Answer::No) << ""
                                                 << int(PlainReceiptCheck::Declined) << 0;
    QTest::newRow("rate reported before a missing type") << QStringList({"0.06", "0.00"}) << false << false << false
                                                         << int(ui::Answer::Yes) << rate << int(PlainReceiptCheck::RateMissing) << 2;
    QTest::newRow("empty rate counts as not set") << QStringList({"", "0.06"}) << true << true << true << int(ui::Answer::Yes)
                                                  << rate << int(PlainReceiptCheck::RateMissing) << 1;
    QTest::newRow("type") << QStringList({"0.06"}) << false << false << false << int(ui::Answer::Yes) << "请选择票据类型！"
                          << int(PlainReceiptCheck::NoType) << 0;
    QTest::newRow("book") << QStringList({"0.06"}) << true << false << false << int(ui::Answer::Yes) << "请选择票据簿！"
                          << int(PlainReceiptCheck::NoBook) << 0;
    QTest::newRow("number") << QStringList({"0.13"}) << true << true << false << int(ui::Answer::Yes) << "请选择票据编号！"
                            << int(PlainReceiptCheck::NoNumber) << 0;
    QTest::newRow("all set") << QStringList({"0.06", "0.13"}) << true << true << true << int(ui::Answer::Yes) << ""
                             << int(PlainReceiptCheck::Proceed) << 0;
}

void tst_penalty_recording::checkOrder() {
    QFETCH(QStringList, rates);
    QFETCH(bool, type);
    QFETCH(bool, book);
    QFETCH(bool, number);
    QFETCH(int, answer);
    QFETCH(QString, message);
    QFETCH(int, check);
    QFETCH(int, row);

    ScriptedHost host;
    // The question is scripted first and the message after it, matching the order in which
    // checkPlainReceipt shows them.
    if (answer >= 0)
        host.expect(QStringLiteral("您确定要收款吗？"), ui::Answer(answer));
    if (!message.isEmpty())
        host.expect(message);
    const refund::PlainReceiptVerdict v = refund::checkPlainReceipt({rates, type, book, number});
    QCOMPARE(int(v.check), check);
    QCOMPARE(v.row, row);
    QVERIFY2(host.clean(), qPrintable(host.report()));
    // The question has Yes/No buttons and a question icon, and every message, question included,
    // is titled 系统提示.
    if (answer >= 0) {
        QCOMPARE(host.messages().first().buttons, ui::Buttons::YesNo);
        QCOMPARE(host.messages().first().icon, ui::Icon::Question);
    }
    for (const ui::Message& m : host.messages())
        QCOMPARE(m.title, QStringLiteral("系统提示"));
}

void tst_penalty_recording::receiptAndLinesWritten() {
    fixture(true);
    // Deposit records exist, so the back-fill callback must not run; QFAIL inside it fails the
    // test if it does.
    const refund::PenaltyResult res = refund::recordPenaltyReceiptAndRefund(recording(), [] { QFAIL("records exist"); });
    QCOMPARE(int(res.outcome), int(PenaltyOutcome::Recorded));

    // The remark is "押金违约金 " plus the deposit receipt number. 金额 and 税额 are the totals 140 and
    // 13.96. 合同编号 is null because no contract number is set, and 预开 is 0.
    const QSqlRecord p = *data::selectFirst(
        "SELECT 开票部门编号, 开票日期, 开票人, 付款人, 管理处, 备注, ZH_ID, 合同编号, 金额, 税额, 收款日期, 预开, 收款人, "
        "收款方式, 作废日期, 退款日期 FROM 票据 WHERE ID = 11");
    QCOMPARE(p.value("开票部门编号").toString(), QStringLiteral("D1"));
    QCOMPARE(p.value("开票日期").toString(), QStringLiteral("2024-05-06"));
    QCOMPARE(p.value("开票人").toString(), QStringLiteral("张三"));
    QCOMPARE(p.value("付款人").toString(), QStringLiteral("甲公司"));
    QCOMPARE(p.value("管理处").toString(), QStringLiteral("01"));
    QCOMPARE(p.value("备注").toString(), QStringLiteral("押金违约金 D0001"));
    QCOMPARE(p.value("ZH_ID").toLongLong(), 7);
    QVERIFY(p.value("合同编号").isNull());
    QCOMPARE(Money::parse(p.value("金额").toString()), Money::parse(u"140"));
    QCOMPARE(Money::parse(p.value("税额").toString()), Money::parse(u"13.96"));
    QCOMPARE(p.value("收款日期").toString(), QStringLiteral("2024-05-07"));
    QCOMPARE(p.value("预开").toInt(), 0);
    QCOMPARE(p.value("收款人").toString(), QStringLiteral("王五"));
    QCOMPARE(p.value("收款方式").toString(), QStringLiteral("现金"));
    QVERIFY(p.value("作废日期").isNull());
    QVERIFY(p.value("退款日期").isNull());

    // Lines in grid order, the one without an item left out; the stored rate is the exact one.
    const auto lines = data::select("SELECT 票据ID, 入库单编号, 票据编号, 项目, 摘要, 单位, 数量, 单价, 金额, 税率, 税额, "
                                    "不含税单价, 不含税金额, 科目代号, 应税科目, 收费项目代号, 非日常 "
                                    "FROM 票据开票数据 ORDER BY ID");
    QCOMPARE(lines.size(), size_t(2));
    const QSqlRecord& a = lines[0];
    QCOMPARE(a.value("票据ID").toLongLong(), 11);
    QCOMPARE(a.value("入库单编号").toString(), QStringLiteral("P1"));
    QCOMPARE(a.value("票据编号").toString(), QStringLiteral("0001"));
    QCOMPARE(a.value("项目").toString(), QStringLiteral("违约金收入"));
    QVERIFY(a.value("摘要").isNull());
    QVERIFY(a.value("单位").isNull());
    QCOMPARE(a.value("数量").toInt(), 1);
    QCOMPARE(Money::parse(a.value("金额").toString()), Money::fromUnits(40));
    QCOMPARE(Money::parse(a.value("税率").toString()), Money::parse(u"0.06"));
    QCOMPARE(Money::parse(a.value("税额").toString()), Money::parse(u"2.26"));
    QCOMPARE(a.value("不含税单价").toString(), QStringLiteral("37.735849"));
    QCOMPARE(Money::parse(a.value("不含税金额").toString()), Money::parse(u"37.74"));
    QCOMPARE(a.value("科目代号").toString(), QStringLiteral("6001"));
    // 摘要, 单位 and 应税科目 are stored null, while 非日常 1 marks these as penalty lines.
    QVERIFY(a.value("应税科目").isNull());
    QCOMPARE(a.value("收费项目代号").toString(), QStringLiteral("501"));
    QCOMPARE(a.value("非日常").toInt(), 1);
    // The second stored line is 违约金二, with its exact rate 0.1325 rather than the cell's 0.13.
    QCOMPARE(Money::parse(lines[1].value("税率").toString()), Money::parse(u"0.1325"));

    // Refund marks: the open record and the deposit receipt; the earlier refund keeps its date.
    QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ WHERE ZJ_TKRQ = '2024-05-08' AND 退款说明 = '押金退款' AND ZJ_LX = '101'"), 1);
    QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ WHERE ZJ_TKRQ = '2024-01-01' AND 退款说明 = '旧退款'"), 1);
    QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE ID = 1 AND 退款日期 = '2024-05-08' AND 退款原因 = '押金退款'"), 1);
    // The number is no longer offered.
    QCOMPARE(data::freeReceiptNumbers("P1").front().receiptNo, QStringLiteral("0002"));
}

// 开票人, 收款人 and 收款方式 left without a choice come as null texts; the receipt keeps them as empty
// texts, as it keeps the voided invoice's 作废人 and 付款人. Only the columns recorded as null when empty
// (the buyer's details on a penalty receipt) are null.
void tst_penalty_recording::unchosenNamesAreStoredEmpty_data() {
    QTest::addColumn<bool>("voidedInvoice");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("penalty receipt") << false << QStringList{"开票部门编号", "开票人", "收款人", "收款方式", "备注"};
    QTest::newRow("voided paper invoice")
        << true << QStringList{"开票部门编号", "开票人", "收款人", "收款方式", "作废人", "付款人", "发票代码", "备注"};
}

void tst_penalty_recording::unchosenNamesAreStoredEmpty() {
    QFETCH(bool, voidedInvoice);
    QFETCH(QStringList, texts);
    fixture(true);
    refund::PenaltyRecording r = recording();
    // Every chosen name is cleared. The voided-invoice path also needs an invoice code.
    r.deptCode = r.issuerName = r.collectorName = r.paymentMethodName = r.buyerName = QString();
    if (voidedInvoice)
        r.invoiceCode = QStringLiteral("044001");
    const auto result = voidedInvoice ? refund::recordVoidedPaperInvoice(r) : refund::recordPenaltyReceiptAndRefund(r, {});
    QCOMPARE(int(result.outcome), int(PenaltyOutcome::Recorded));
    // nullColumns returns the listed columns that are null in the matching row, so an empty list
    // means none of them are.
    QCOMPARE(testsupport::nullColumns("票据", texts, "ID = 11"), QStringList());
    QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE ID = 11 AND 开票人 = '' AND 收款人 = '' AND 收款方式 = ''"), 1);
    QCOMPARE(testsupport::nullColumns("票据开票数据", {"入库单编号", "票据编号", "项目"}, "票据ID = 11"), QStringList());
}

// An amount the database would keep as another number: the recording fails naming it, and nothing of
// it is kept.
void tst_penalty_recording::amountsNotKeptExactlyAreRefused_data() {
    QTest::addColumn<bool>("voidedInvoice");
    QTest::addColumn<QStringList>("amounts");  // of the two recorded lines
    QTest::addColumn<QString>("named");
    // The receipt's amount, the sum of its lines, is bound first.
    QTest::newRow("a line of sixteen digits") << false << QStringList{"90071992547409.93", "1.00"} << "90071992547410.93";
    QTest::newRow("lines adding up to sixteen digits") << false << QStringList{"9999999999999.99", "0.02"}
                                                       << "10000000000000.01";
    QTest::newRow("voided invoice") << true << QStringList{"9999999999999.99", "0.02"} << "10000000000000.01";
}

void tst_penalty_recording::amountsNotKeptExactlyAreRefused() {
    QFETCH(bool, voidedInvoice);
    QFETCH(QStringList, amounts);
    QFETCH(QString, named);
    fixture(true);
    refund::PenaltyRecording r = recording();
    // Zero tax and no exact rate, so only the amounts can make the recording fail.
    r.lines = {line("违约金收入", amounts[0], "0.06", "0.00", "", "", std::nullopt),
               line("违约金二", amounts[1], "0.06", "0.00", "", "", std::nullopt)};
    if (voidedInvoice)
        r.invoiceCode = QStringLiteral("044001");
    const auto result = voidedInvoice ? refund::recordVoidedPaperInvoice(r) : refund::recordPenaltyReceiptAndRefund(r, {});
    QCOMPARE(int(result.outcome), int(PenaltyOutcome::Failed));
    QVERIFY2(result.error.contains(named), qPrintable(result.error));
    // The failure leaves receipt 11, the lines, the deposit receipt and the records as they were.
    verifyNothingStored();
}

void tst_penalty_recording::payerAndBuyerNulls_data() {
    QTest::addColumn<qlonglong>("household");
    QTest::addColumn<QString>("contract");
    QTest::addColumn<QStringList>("buyer");
    // Household 7 with no contract and an empty buyer, against household 0 with contract HT-9 and
    // full buyer details.
    QTest::newRow("household, no buyer") << 7LL << "" << QStringList({"", "", "", ""});
    QTest::newRow("contract, full buyer") << 0LL << "HT-9" << QStringList({"乙", "9144", "深圳 123", "银行 456"});
}

void tst_penalty_recording::payerAndBuyerNulls() {
    QFETCH(qlonglong, household);
    QFETCH(QString, contract);
    QFETCH(QStringList, buyer);
    fixture(true);
    refund::PenaltyRecording r = recording();
    r.householdId = household;
    r.contractNo = contract;
    r.buyerName = buyer[0];
    r.buyerTaxId = buyer[1];
    r.buyerAddress = buyer[2];
    r.buyerAccount = buyer[3];
    QCOMPARE(int(refund::recordPenaltyReceiptAndRefund(r, {}).outcome), int(PenaltyOutcome::Recorded));
    const QSqlRecord p = *data::selectFirst("SELECT ZH_ID, 合同编号, 付款人, 税号, 地址, 账号 FROM 票据 WHERE ID = 11");
    // ZH_ID is null exactly when the household is 0. The contract and the four buyer columns are
    // null exactly when empty, unlike the chosen names, which are stored as empty texts.
    QCOMPARE(p.value("ZH_ID").isNull(), household == 0);
    QCOMPARE(p.value("合同编号").isNull(), contract.isEmpty());
    QCOMPARE(p.value("合同编号").toString(), contract);
    const QStringList cols = {"付款人", "税号", "地址", "账号"};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(p.value(cols[i]).isNull(), buyer[i].isEmpty());
        QCOMPARE(p.value(cols[i]).toString(), buyer[i]);
    }
}

void tst_penalty_recording::backFillOnlyWhenMissing_data() {
    QTest::addColumn<bool>("recordsExist");
    QTest::addColumn<int>("backFills");
    QTest::addColumn<int>("markedRecords");
    // With records present, no back-fill runs and only the one open record is marked. Without
    // them, the back-fill runs once and both records it inserts are marked.
    QTest::newRow("records exist") << true << 0 << 1;
    QTest::newRow("records missing: back-filled, then marked") << false << 1 << 2;
}

void tst_penalty_recording::backFillOnlyWhenMissing() {
    QFETCH(bool, recordsExist);
    QFETCH(int, backFills);
    QFETCH(int, markedRecords);
    fixture(recordsExist);
    int calls = 0;
    const auto res = refund::recordPenaltyReceiptAndRefund(recording(), [&] {
        ++calls;
        backFill();
    });
    QCOMPARE(int(res.outcome), int(PenaltyOutcome::Recorded));
    QCOMPARE(calls, backFills);
    QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ WHERE ZJ_TKRQ = '2024-05-08' AND 退款说明 = '押金退款'"), markedRecords);
}

void tst_penalty_recording::numberTakenMeanwhile() {
    fixture(true);
    QComboBox numbers;
    // The list is loaded from the book's free numbers; its current text is the first of them.
    data::LoadReceiptNumbers(numbers, QStringLiteral("P1 收据"));
    QCOMPARE(numbers.currentText(), QStringLiteral("0001"));

    // Another operator issues 0001 between the listing and the recording.
    testsupport::runStatements({"UPDATE 票据 SET 开票日期 = '2024-05-06', 开票部门编号 = 'D2', 备注 = '别人' WHERE ID = 11"});

    ScriptedHost host;
    host.expect(QStringLiteral("票据簿 P1 的票据编号 0001 已被他人使用，请重新选择票据编号！"));
    const refund::PenaltyRecording r = recording();
    // The number is found taken before anything is written, so the back-fill must not run.
    const refund::PenaltyResult res = refund::recordPenaltyReceiptAndRefund(r, [] { QFAIL("nothing may be written"); });
    QCOMPARE(int(res.outcome), int(PenaltyOutcome::NumberTaken));
    // Reporting shows the scripted message naming the book and number, and returns false.
    QVERIFY(!refund::reportPenaltyResult(res, r));
    QVERIFY2(host.clean(), qPrintable(host.report()));

    // The other operator's receipt stands as written, and nothing of ours is stored.
    QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE ID = 11 AND 开票部门编号 = 'D2' AND 备注 = '别人'"), 1);
    QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据开票数据"), 0);
    QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE ID = 1 AND 退款日期 IS NULL"), 1);
    QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ WHERE 退款说明 = '押金退款'"), 0);
    // The reloaded list no longer offers it.
    data::LoadReceiptNumbers(numbers, QStringLiteral("P1 收据"));
    QCOMPARE(numbers.currentText(), QStringLiteral("0002"));
}

void tst_penalty_recording::failureMidwayLeavesNothing_data() {
    QTest::addColumn<QString>("failingStatement");
    QTest::addColumn<bool>("recordsExist");
    // Each row names text from one statement of the recording: the second line's insert, the
    // back-fill insert, the records' refund marks, or the deposit receipt's mark. That statement
    // fails with the error shown below.
    QTest::newRow("second receipt line") << "违约金二" << true;
    QTest::newRow("back-fill") << "INSERT INTO WYZJ" << false;
    QTest::newRow("refund marks of the records") << "UPDATE WYZJ" << true;
    QTest::newRow("refund mark of the deposit receipt") << "退款原因" << true;
}

void tst_penalty_recording::failureMidwayLeavesNothing() {
    QFETCH(QString, failingStatement);
    QFETCH(bool, recordsExist);
    fixture(recordsExist);
    testsupport::failStatementsWith(failingStatement);

    ScriptedHost host;
    // The message says everything was undone and the deposit not refunded, followed by the
    // database's error text.
    host.expect(QStringLiteral("违约金票据（票据簿 P1，票据编号 0001）保存失败，已全部撤销，押金未退款！\r\n错误描述：磁盘已满"));
    const refund::PenaltyRecording r = recording();
    const refund::PenaltyResult res = refund::recordPenaltyReceiptAndRefund(r, backFill);
    QCOMPARE(int(res.outcome), int(PenaltyOutcome::Failed));
    QVERIFY(!refund::reportPenaltyResult(res, r));
    // The hook is removed before the checks, so the verification queries run unaffected.
    data::setStatementHook({});
    QVERIFY2(host.clean(), qPrintable(host.report()));
    // The success text is never shown after a failure.
    QVERIFY(!host.texts().contains(refund::kPlainReceiptDone));

    verifyNothingStored();
    // The fixture's two records remain; a back-fill that was rolled back leaves none.
    QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ"), recordsExist ? 2 : 0);
}

// The connection drops at COMMIT, or the COMMIT gets no answer in time (and is told so): the penalty
// receipt and the refund mark are read on a new connection and the operator is told what the database holds,
// or, with no connection to be had, what to check. On the VAT path every message names the invoice.
void tst_penalty_recording::commitWithoutAnswer_data() {
    // how chooses whether the commit took effect and whether reopening works. timedOut chooses the
    // no-answer wording over the dropped-connection wording. invoiceCode is empty on the plain
    // path and 3100 on the VAT path.
    QTest::addColumn<int>("how");
    QTest::addColumn<bool>("timedOut");
    QTest::addColumn<QString>("invoiceCode");
    QTest::addColumn<bool>("voided");  // the voided paper invoice rather than the penalty and refund
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("reported");  // what reportPenaltyResult returns
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("stored");
    using L = testsupport::LostCommit;
    const QString plain = QStringLiteral("违约金票据（票据簿 P1，票据编号 0001）及押金退款提交时与数据库服务器的连接中断");
    const QString invoice =
        QStringLiteral("增值税发票【代码：3100 ， 号码：0001】已在税控服务器开具，其违约金票据及押金退款提交时与数据库服务器的连接中断");
    const QString unknown = QStringLiteral("，重新连接核对没有成功，不能确定是否已保存！\r\n请在网络或服务器恢复后查看押金票据 Y1 D0001 "
                                           "是否已退款：已退款即已保存，切勿再次退款；未退款才可重新退款。");
    // A commit that took effect is Recorded, and reporting returns true.
    QTest::newRow("committed before the drop")
        << int(L::Committed) << false << "" << false << int(PenaltyOutcome::Recorded) << true
        << plain + "；重新连接后核对，已保存，押金已退款。" << true;
    // Plain path, not committed: the operator is told to press 确定收款 again.
    QTest::newRow("dropped before the commit")
        << int(L::NotCommitted) << false << "" << false << int(PenaltyOutcome::Failed) << false
        << plain + "；重新连接后核对，没有保存，押金未退款！\r\n请再按【确定收款】保存。" << false;
    // Committed, but no connection for the read-back: the outcome is Unknown, yet the data is
    // stored.
    QTest::newRow("no connection to read") << int(L::CommittedReopenFails) << false << "" << false
                                           << int(PenaltyOutcome::Unknown) << false << plain + unknown << true;
    QTest::newRow("invoice, committed before the drop")
        << int(L::Committed) << false << "3100" << false << int(PenaltyOutcome::Recorded) << true
        << invoice + "；重新连接后核对，已保存，押金已退款。" << true;
    // VAT path, not committed: printing again reuses the invoice already issued instead of issuing
    // another.
    QTest::newRow("invoice, dropped before the commit")
        << int(L::NotCommitted) << false << "3100" << false << int(PenaltyOutcome::Failed) << false
        << invoice +
               "；重新连接后核对，没有保存，押金未退款！\r\n请重新【票据打印】：将使用该发票继续记录，不会重复开具。"
        << false;
    // Not committed and unreadable: Unknown, and nothing is stored.
    QTest::newRow("invoice, no connection to read")
        << int(L::NotCommittedReopenFails) << false << "3100" << false << int(PenaltyOutcome::Unknown) << false
        << invoice + unknown << false;
    const QString voidedPaper = QStringLiteral("增值税发票【代码：3100 ， 号码：0001】已在税控服务器作废，其作废票据（票据簿 "
                                               "P1）提交时与数据库服务器的连接中断");
    const QString recordedNext = QStringLiteral("再次对该笔押金退款【票据打印】时将先查明并记录该作废发票，再开具新的发票。");
    // The voided path records no refund, so its messages never mention the deposit being refunded.
    QTest::newRow("voided paper, committed before the drop")
        << int(L::Committed) << false << "3100" << true << int(PenaltyOutcome::Recorded) << true
        << voidedPaper + "；重新连接后核对，已保存。" << true;
    QTest::newRow("voided paper, dropped before the commit")
        << int(L::NotCommitted) << false << "3100" << true << int(PenaltyOutcome::Failed) << false
        << voidedPaper + "；重新连接后核对，没有保存！\r\n" + recordedNext << false;
    QTest::newRow("voided paper, no connection to read")
        << int(L::CommittedReopenFails) << false << "3100" << true << int(PenaltyOutcome::Unknown) << false
        << voidedPaper + "，重新连接核对没有成功，不能确定是否已保存！\r\n" + recordedNext << true;
    const QString noAnswer = QStringLiteral("提交时没有收到数据库服务器的应答");
    // The no-answer rows replace the dropped-connection wording with noAnswer and keep the
    // read-back wording.
    QTest::newRow("no answer in time, committed")
        << int(L::Committed) << true << "" << false << int(PenaltyOutcome::Recorded) << true
        << QStringLiteral("违约金票据（票据簿 P1，票据编号 0001）及押金退款") + noAnswer +
               "；重新连接后核对，已保存，押金已退款。"
        << true;
    QTest::newRow("invoice, no answer in time, no connection to read")
        << int(L::NotCommittedReopenFails) << true << "3100" << false << int(PenaltyOutcome::Unknown) << false
        << QStringLiteral("增值税发票【代码：3100 ， 号码：0001】已在税控服务器开具，其违约金票据及押金退款") +
               noAnswer + unknown
        << false;
    QTest::newRow("voided paper, no answer in time, not committed")
        << int(L::NotCommitted) << true << "3100" << true << int(PenaltyOutcome::Failed) << false
        << QStringLiteral("增值税发票【代码：3100 ， 号码：0001】已在税控服务器作废，其作废票据（票据簿 P1）") +
               noAnswer + "；重新连接后核对，没有保存！\r\n" + recordedNext
        << false;
}

void tst_penalty_recording::commitWithoutAnswer() {
    QFETCH(int, how);
    QFETCH(bool, timedOut);
    QFETCH(QString, invoiceCode);
    QFETCH(bool, voided);
    QFETCH(int, outcome);
    QFETCH(bool, reported);
    QFETCH(QString, message);
    QFETCH(bool, stored);
    fixture(true);
    refund::PenaltyRecording r = recording();
    r.invoiceCode = invoiceCode;
    // No callback runs at the lost commit here; only its outcome and wording vary.
    testsupport::loseAnswerAtCommit(testsupport::LostCommit(how), {}, timedOut);
    ScriptedHost host;
    host.expect(message);
    const refund::PenaltyResult res =
        voided ? refund::recordVoidedPaperInvoice(r) : refund::recordPenaltyReceiptAndRefund(r, backFill);
    data::setStatementHook({});
    QCOMPARE(int(res.outcome), outcome);
    // Every row loses the answer at commit, so commitUnanswered is always set.
    QVERIFY(res.commitUnanswered);
    QCOMPARE(voided ? refund::reportVoidedPaperInvoiceResult(res, r) : refund::reportPenaltyResult(res, r), reported);
    QVERIFY2(host.clean(), qPrintable(host.report()));
    // The connection is reopened before the database is checked.
    QVERIFY(data::ReopenInPlace());
    // A stored voided invoice marks receipt 11 voided with two lines and leaves every receipt
    // unrefunded.
    if (stored && voided) {
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE ID = 11 AND 作废日期 IS NOT NULL"), 1);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据开票数据"), 2);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 退款日期 IS NOT NULL"), 0);
    } else if (stored) {
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE ID = 1 AND 退款日期 IS NOT NULL"), 1);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据开票数据"), 2);
    } else {
        verifyNothingStored();
    }
}

// The commit goes unanswered and is not made; before the read-back another operator issues the number as
// this deposit's penalty too (with this refund's date), differing in one thing: not this recording. Its
// lines are always other than this recording's (two of 违约金 70).
void tst_penalty_recording::anotherPenaltyOnTheNumber_data() {
    QTest::addColumn<QString>("set");
    QTest::addColumn<int>("lines");
    // Each row changes one thing from this recording: the issuer, the amount, the payer, a line
    // fewer, or the same totals (70 + 70 = 140) over other lines than 40 and 100.
    QTest::newRow("another issuer") << "开票人 = '赵六', 金额 = 140, 税额 = 13.96" << 2;
    QTest::newRow("another amount") << "开票人 = '张三', 金额 = 999, 税额 = 13.96" << 2;
    QTest::newRow("another payer") << "开票人 = '张三', 付款人 = '乙公司', 金额 = 140, 税额 = 13.96" << 2;
    QTest::newRow("a line fewer") << "开票人 = '张三', 金额 = 140, 税额 = 13.96" << 1;
    QTest::newRow("the same totals over other lines") << "开票人 = '张三', 金额 = 140, 税额 = 13.96" << 2;
}

void tst_penalty_recording::anotherPenaltyOnTheNumber() {
    QFETCH(QString, set);
    QFETCH(int, lines);
    fixture(true);
    // The callback writes the other operator's receipt, lines and refund marks after the commit is
    // lost and before the read-back.
    testsupport::loseAnswerAtCommit(testsupport::LostCommit::NotCommitted, [&] {
        data::execute(QStringLiteral("UPDATE 票据 SET 开票日期 = '2024-05-06', 付款人 = '甲公司', 备注 = '押金违约金 D0001', ") +
                      set + QStringLiteral(" WHERE ID = 11"));
        for (int i = 0; i < lines; ++i)
            data::execute("INSERT INTO 票据开票数据 (票据ID, 入库单编号, 票据编号, 项目, 金额) VALUES (11, 'P1', '0001', '违约金', 70)");
        data::execute("UPDATE 票据 SET 退款日期 = '2024-05-08', 退款原因 = '押金退款' WHERE ID = 1");
        data::execute("UPDATE WYZJ SET ZJ_TKRQ = '2024-05-08', 退款说明 = '押金退款' WHERE ZJ_TKRQ IS NULL");
    });
    const refund::PenaltyResult res = refund::recordPenaltyReceiptAndRefund(recording(), backFill);
    data::setStatementHook({});
    QVERIFY(res.commitUnanswered);
    // Even with the number issued on this refund's date and the deposit marked refunded, a receipt
    // that differs in any one of these ways gives Failed, not Recorded.
    QCOMPARE(int(res.outcome), int(PenaltyOutcome::Failed));
}

QTEST_MAIN(tst_penalty_recording)
#include "tst_penalty_recording.moc"
