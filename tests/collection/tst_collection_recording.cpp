// Recording a deposit collection: every column of the receipt, its lines and the deposit records with
// their nulls, dates written as texts, rows without an item left out, a number taken by another
// operator meanwhile, and a failure midway that must leave nothing behind.

#include "collection/collection_recording.h"
#include "data/connection.h"
#include "data/records.h"
#include "data/sql.h"
#include "support/builders.h"
#include "support/test_db.h"
#include "support/test_stage.h"

#include <QSqlRecord>
#include <QTest>

#include <memory>

using collection::CollectionOutcome;
using testsupport::queryInt;
namespace col = collection::itemcol;

namespace {

// Book SJ9001 with free numbers 00000001 to 00000003.
testsupport::ReceiptBook fixture() {
    // Seeds the receipt type before the book. The tests use numbers[0] and ids[0] for the
    // collection. receiptColumns and numberTakenMeanwhile rely on numbers[1] and numbers[2]
    // staying free.
    testsupport::receiptType();
    return testsupport::receiptBook({.count = 3});
}

// Builds one grid row from its visible cells. The tax rate and tax cells stay empty, which reads
// as 0 (see linesAndRecords); LineTax fills them where a test needs tax.
collection::ItemRowCells row(const QString& item, const QString& summary, const QString& unit, const QString& quantity,
                             const QString& price, const QString& amount, const QString& code) {
    collection::ItemRowCells r;
    r[col::Item] = item;
    r[col::Summary] = summary;
    r[col::Unit] = unit;
    r[col::Quantity] = quantity;
    r[col::UnitPrice] = price;
    r[col::Amount] = amount;
    // Only rows with an item get the account name and code, so an itemless row looks like one
    // typed before an item was chosen.
    r[col::AccountName] = item.isEmpty() ? QString() : QStringLiteral("其他应付款");
    r[col::AccountCode] = item.isEmpty() ? QString() : QStringLiteral("224102");
    r[col::ItemCode] = code;
    return r;
}

// Builds the collection on the book's first number. Its payer is household 7, so the contract
// stays empty.
collection::DepositCollection sample(const testsupport::ReceiptBook& book) {
    collection::DepositCollection c;
    c.stockInNo = book.stockInNo;
    c.receiptNo = book.numbers[0];
    c.receiptId = book.ids[0];
    c.officeCode = QStringLiteral("01");
    c.deptCode = QStringLiteral("0101");
    // The issue, collection and recording dates are three different days, so each stored date
    // column shows which field it came from. In linesAndRecords, 开票日期 gets 2024-03-06, ZJ_SKRQ
    // gets 2024-03-05 and updatedate gets 2024-04-01.
    c.issueDate = QDate(2024, 3, 6);
    c.collectionDate = QDate(2024, 3, 5);
    c.recordedOn = QDate(2024, 4, 1);
    c.paymentMethodName = QStringLiteral("现金");
    c.issuerName = QStringLiteral("王晓明");
    c.collectorName = QStringLiteral("李丽");
    c.payerName = QStringLiteral("张三");
    c.payerTaxId = QStringLiteral("91310000X");
    c.payerAddress = QStringLiteral("测试小区1号楼101室");
    c.payerAccount = QStringLiteral("6222 0001");
    c.remark = QStringLiteral("已核对");
    // 1500.00 = 1000.00 + 2 × 250.00; the 50.00 on the itemless row is not part of the total.
    c.totalText = QStringLiteral("1500.00");
    // A non-zero household marks a household payer; receiptColumns sets 0 together with a contract
    // number to make a contract payer.
    c.householdId = 7;
    c.propertyNature = QStringLiteral("01");
    c.rows = {row("装修押金", "二期装修", "项", "1", "1000.00", "1000.00", "01"),
              row("门禁卡押金", "", "", "2", "250.00", "500.00", "02"),
              // Typed before an item was chosen: not an item line.
              row("", "", "", "", "", "50.00", ""), row("", "", "", "", "", "", "")};
    return c;
}

// Expects exactly one row. On more rows it warns and returns the first; on none it returns an
// empty record, whose values are invalid and fail the comparisons.
QSqlRecord only(const QString& sql, const QVariantList& params = {}) {
    const auto rows = data::select(sql, params);
    if (rows.size() != 1)
        qWarning() << sql << "gave" << rows.size() << "rows";
    return rows.empty() ? QSqlRecord() : rows.front();
}

// The number is free again, and no line or record exists.
void verifyNothingStored(qint64 receiptId) {
    // The count of 1 means this same receipt row still exists, with its ID, and has its issue
    // fields back at null.
    QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE ID = ? AND 开票日期 IS NULL AND 金额 IS NULL AND 备注 IS NULL",
                      {receiptId}),
             1);
    // These count whole tables, so they rely on each stage starting with no lines and no records.
    QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据开票数据"), 0);
    QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ"), 0);
}

// Ways in which another collection of the same payer, by the same issuer and collector, differs from the
// sample; "none" is the same entries made on a second screen.
enum class Other { None, LineAmounts, LineItems, LineTax, CollectionDate, IssueDate, ContractPayer, ExtraLine };

collection::DepositCollection otherCollection(const testsupport::ReceiptBook& book, Other how) {
    collection::DepositCollection o = sample(book);
    switch (how) {
    case Other::None:
        break;
    case Other::LineAmounts: // the same total, split otherwise
        // Row 0 has quantity 1: 1 × 900.00. Row 1 has quantity 2: 2 × 300.00 = 600.00. The total
        // is again 1500.00.
        o.rows[0][col::Amount] = o.rows[0][col::UnitPrice] = QStringLiteral("900.00");
        o.rows[1][col::Amount] = QStringLiteral("600.00");
        o.rows[1][col::UnitPrice] = QStringLiteral("300.00");
        break;
    case Other::LineItems: // the same amounts on each other's items
        // Only the items and item codes change places; the amounts stay on their rows.
        std::swap(o.rows[0][col::Item], o.rows[1][col::Item]);
        std::swap(o.rows[0][col::ItemCode], o.rows[1][col::ItemCode]);
        break;
    case Other::LineTax: // the same amounts, taxed
        // 56.60 is the tax contained in 1000.00 at 0.06: 1000.00 − 1000.00 / 1.06 = 1000.00 −
        // 943.40.
        o.rows[0][col::TaxRate] = QStringLiteral("0.06");
        o.rows[0][col::Tax] = QStringLiteral("56.60");
        break;
    case Other::CollectionDate:
        o.collectionDate = o.collectionDate.addDays(1);
        break;
    case Other::IssueDate:
        o.issueDate = o.issueDate.addDays(1);
        break;
    case Other::ContractPayer:
        // Household 0 with a contract number turns the payer into a contract holder.
        o.householdId = 0;
        o.contractNo = QStringLiteral("HT0001");
        break;
    case Other::ExtraLine:
        // Replaces the itemless 50.00 row with a real item, so the total grows to 1550.00.
        o.rows[2] = row("保洁押金", "", "", "1", "50.00", "50.00", "03");
        o.totalText = QStringLiteral("1550.00");
        break;
    }
    return o;
}

// `sameEntries`: also the same entries made on a second screen, which no read of the database can tell from
// this collection's own.
void addOtherCollections(bool sameEntries) {
    // The case is passed as int and turned back with Other(other) in each test.
    QTest::addColumn<int>("other");
    if (sameEntries)
        QTest::newRow("the same entries on another screen") << int(Other::None);
    QTest::newRow("other line amounts, the same total") << int(Other::LineAmounts);
    QTest::newRow("the amounts on each other's items") << int(Other::LineItems);
    QTest::newRow("a line taxed") << int(Other::LineTax);
    QTest::newRow("another collection date") << int(Other::CollectionDate);
    QTest::newRow("another issue date") << int(Other::IssueDate);
    QTest::newRow("a contract instead of the household") << int(Other::ContractPayer);
    QTest::newRow("a line more") << int(Other::ExtraLine);
}

// The number holds exactly the other collection, as it was recorded.
void verifyOtherStands(const testsupport::ReceiptBook& book, const collection::DepositCollection& other) {
    // Expected lines as item/amount/rate texts, from item rows only. An empty rate counts as "0",
    // matching the 0 stored for empty tax cells.
    QStringList written;
    for (const collection::ItemRowCells& r : other.rows)
        if (!r[col::Item].isEmpty())
            written << QStringList{r[col::Item], r[col::Amount], r[col::TaxRate].isEmpty() ? "0" : r[col::TaxRate]}.join(u'/');
    QStringList stored;
    // ORDER BY ID gives the order of insertion, which has to follow the order of the grid rows for
    // the lists to compare equal.
    data::forEachRow(QStringLiteral("SELECT 项目, 金额, 税率 FROM 票据开票数据 WHERE 票据编号 = ? ORDER BY ID"), {book.numbers[0]},
                     [&stored](const data::Row& r) {
                         // The stored amount and rate are turned back into text, so 1000 must come
                         // back as the cell's "1000.00".
                         stored << QStringList{r.text(0), core::Money::parse(data::numberText(r.value(1))).toText2(),
                                               core::Money::parse(data::numberText(r.value(2))).toPlainText()}
                                       .join(u'/');
                     });
    QCOMPARE(stored, written);
    // One deposit record per item line of the other collection.
    QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ WHERE 发票号码 = ?", {book.numbers[0]}), int(written.size()));
    // Exactly one receipt in the whole table carries the other collection's two dates, so the
    // refused collection left its dates on no receipt.
    QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 开票日期 = ? AND 收款日期 = ?",
                      {other.issueDate.toString(Qt::ISODate), other.collectionDate.toString(Qt::ISODate)}),
             1);
}

} // namespace

// init opens a database stage for every test function and each data row; cleanup closes it. Each
// test builds its own book through fixture().
class tst_collection_recording : public QObject, testsupport::TestStage {
    Q_OBJECT

private slots:
    void init() { openDbStage(); }
    void cleanup() { closeStage(); }

    // Each _data slot supplies the rows for the slot of the same name that follows it.
    void receiptColumns_data();
    void receiptColumns();
    void linesAndRecords();
    void unchosenTextsAreStoredEmpty();
    void numberTakenMeanwhile_data();
    void numberTakenMeanwhile();
    void failureMidwayLeavesNothing_data();
    void failureMidwayLeavesNothing();
    void commitWithoutAnswer_data();
    void commitWithoutAnswer();
    void anotherCollectionOnTheNumber_data();
    void anotherCollectionOnTheNumber();
    void anotherTakesTheNumberBeforeTheReadBack_data();
    void anotherTakesTheNumberBeforeTheReadBack();
    void sameEntriesOnAnyNumber_data();
    void sameEntriesOnAnyNumber();
    void amountsNotKeptExactlyAreRefused_data();
    void amountsNotKeptExactlyAreRefused();
};

// The expected remark is 押金收款, followed by "，" and the entered remark only when one was entered.
void tst_collection_recording::receiptColumns_data() {
    QTest::addColumn<qint64>("household");
    QTest::addColumn<QString>("contract");
    QTest::addColumn<QString>("nature");
    QTest::addColumn<QString>("remark");
    QTest::addColumn<bool>("payerDetails"); // tax number, address and account filled
    QTest::addColumn<QString>("payer");
    QTest::addColumn<QString>("expectedRemark");

    QTest::newRow("household, remark") << qint64(7) << ""
                                       << "01"
                                       << "已核对" << true << "张三"
                                       << "押金收款，已核对";
    QTest::newRow("contract, no remark") << qint64(0) << "HT0001"
                                         << ""
                                         << "" << true << "测试租户有限公司"
                                         << "押金收款";
    // An empty payer name is stored as an empty text, while an empty tax number, address and
    // account become nulls.
    QTest::newRow("empty details are nulls, an empty payer stays text") << qint64(7) << ""
                                                                        << ""
                                                                        << "" << false << ""
                                                                        << "押金收款";
}

void tst_collection_recording::receiptColumns() {
    QFETCH(qint64, household);
    QFETCH(QString, contract);
    QFETCH(QString, nature);
    QFETCH(QString, remark);
    QFETCH(bool, payerDetails);
    QFETCH(QString, payer);
    QFETCH(QString, expectedRemark);

    const auto book = fixture();
    collection::DepositCollection c = sample(book);
    c.householdId = household;
    c.contractNo = contract;
    c.propertyNature = nature;
    c.remark = remark;
    c.payerName = payer;
    // One case clears all three payer details together, matching the three null checks below.
    if (!payerDetails)
        c.payerTaxId = c.payerAddress = c.payerAccount = QString();
    // Outcomes are compared as ints so that a mismatch prints readable numbers.
    QCOMPARE(int(collection::recordDepositCollection(c).outcome), int(CollectionOutcome::Recorded));

    const QSqlRecord r = only(QStringLiteral("SELECT * FROM 票据 WHERE ID = ?"), {book.ids[0]});
    // Columns are looked up by their UTF-8 names in the SELECT * record.
    const auto v = [&r](const char* column) { return r.value(QString::fromUtf8(column)); };
    QCOMPARE(v("入库单编号").toString(), book.stockInNo);
    QCOMPARE(v("票据编号").toString(), book.numbers[0]);
    QCOMPARE(v("开票部门编号").toString(), QStringLiteral("0101"));
    QCOMPARE(v("开票日期").toString(), QStringLiteral("2024-03-06"));
    QVERIFY(!v("付款人").isNull());
    QCOMPARE(v("付款人").toString(), payer);
    QCOMPARE(v("税号").isNull(), !payerDetails);
    QCOMPARE(v("地址").isNull(), !payerDetails);
    QCOMPARE(v("账号").isNull(), !payerDetails);
    if (payerDetails) {
        QCOMPARE(v("税号").toString(), QStringLiteral("91310000X"));
        QCOMPARE(v("地址").toString(), QStringLiteral("测试小区1号楼101室"));
        QCOMPARE(v("账号").toString(), QStringLiteral("6222 0001"));
    }
    QCOMPARE(v("备注").toString(), expectedRemark);
    QCOMPARE(v("开票人").toString(), QStringLiteral("王晓明"));
    // 1500, not 1550: the itemless 50.00 row adds nothing to the receipt amount.
    QCOMPARE(v("金额").toDouble(), 1500.0);
    QCOMPARE(v("税额").toDouble(), 0.0);
    QCOMPARE(v("管理处").toString(), QStringLiteral("01"));
    // Household 0 leaves ZH_ID null rather than 0.
    QCOMPARE(v("ZH_ID").isNull(), household == 0);
    if (household != 0)
        QCOMPARE(v("ZH_ID").toLongLong(), household);
    QCOMPARE(v("合同编号").isNull(), contract.isEmpty());
    // A null contract number reads back as an empty string, so this holds in both the contract and
    // household cases.
    QCOMPARE(v("合同编号").toString(), contract);
    QCOMPARE(v("收款日期").toString(), QStringLiteral("2024-03-05"));
    QCOMPARE(v("收款人").toString(), QStringLiteral("李丽"));
    QCOMPARE(v("收款方式").toString(), QStringLiteral("现金"));
    QCOMPARE(v("预开").toInt(), 0);
    // The other columns are left as they were.
    QVERIFY(v("作废日期").isNull() && v("退款日期").isNull() && v("发票代码").isNull() && v("内换日期").isNull());

    // The deposit records carry the same payer.
    for (const QSqlRecord& w : data::select(QStringLiteral("SELECT ZH_ID, 合同编号, FWXZ_DH FROM WYZJ"))) {
        QCOMPARE(w.value(0).isNull(), household == 0);
        QCOMPARE(w.value(1).isNull(), contract.isEmpty());
        QCOMPARE(w.value(1).toString(), contract);
        QCOMPARE(w.value(2).isNull(), nature.isEmpty());
        QCOMPARE(w.value(2).toString(), nature);
    }
    // The other free numbers stay free.
    QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据 WHERE 开票日期 IS NULL"), 2);
}

// Lists left without a choice hand over null texts; the receipt and its records keep empty ones.
void tst_collection_recording::unchosenTextsAreStoredEmpty() {
    const auto book = fixture();
    collection::DepositCollection c = sample(book);
    // Null QStrings stand for lists with no current choice.
    c.issuerName = c.collectorName = c.paymentMethodName = c.payerName = QString();
    QCOMPARE(int(collection::recordDepositCollection(c).outcome), int(CollectionOutcome::Recorded));
    const QSqlRecord r =
        only(QStringLiteral("SELECT 开票人, 收款人, 收款方式, 付款人 FROM 票据 WHERE ID = ?"), {book.ids[0]});
    // Each of the four columns must be a non-null empty text.
    for (int i = 0; i < r.count(); ++i) {
        QVERIFY2(!r.value(i).isNull(), qPrintable(r.fieldName(i)));
        QCOMPARE(r.value(i).toString(), QString());
    }
    const auto records = data::select(QStringLiteral("SELECT 收款人, 收款方式 FROM WYZJ"));
    // Two records, one per item row of the sample.
    QCOMPARE(records.size(), size_t(2));
    for (const QSqlRecord& w : records)
        QVERIFY(!w.value(0).isNull() && !w.value(1).isNull() && w.value(0).toString().isEmpty() &&
                w.value(1).toString().isEmpty());
}

void tst_collection_recording::linesAndRecords() {
    const auto book = fixture();
    QCOMPARE(int(collection::recordDepositCollection(sample(book)).outcome), int(CollectionOutcome::Recorded));

    // Two item rows: two records and two lines; the row typed without an item gives neither.
    const auto records = data::select(QStringLiteral("SELECT 票据入库单编号, 发票号码, ZJ_CNY, ZJ_JE, ZJ_LX, ZJ_SKRQ, "
                                                     "updatedate, 收款方式, GYD, 收款人, 备注, 收入, "
                                                     "ZJ_TKRQ, 退款说明 FROM WYZJ ORDER BY ZJ_LX"));
    // Rows are sorted by ZJ_LX, the item code, so record 0 is item 01 with 1000.00 and record 1 is
    // item 02 with 500.00.
    QCOMPARE(int(records.size()), 2);
    const QStringList codes{"01", "02"};
    const QList<double> amounts{1000.0, 500.0};
    for (int i = 0; i < 2; ++i) {
        const QSqlRecord& w = records[i];
        QCOMPARE(w.value(0).toString(), book.stockInNo);
        QCOMPARE(w.value(1).toString(), book.numbers[0]);
        // ZJ_CNY is 202403, the year and month of March 2024, which both the issue and collection
        // dates fall in.
        QCOMPARE(w.value(2).toString(), QStringLiteral("202403"));
        QCOMPARE(w.value(3).toDouble(), amounts[i]);
        QCOMPARE(w.value(4).toString(), codes[i]);
        QCOMPARE(w.value(5).toString(), QStringLiteral("2024-03-05"));
        QCOMPARE(w.value(6).toString(), QStringLiteral("2024-04-01")); // the day of recording
        QCOMPARE(w.value(7).toString(), QStringLiteral("现金"));
        // GYD holds the office code "01".
        QCOMPARE(w.value(8).toString(), QStringLiteral("01"));
        QCOMPARE(w.value(9).toString(), QStringLiteral("李丽"));
        // The record's 备注 is the plain 押金收款, without the entered remark that the receipt's 备注
        // carries.
        QCOMPARE(w.value(10).toString(), QStringLiteral("押金收款"));
        // 收入 repeats the line's amount.
        QCOMPARE(w.value(11).toDouble(), amounts[i]);
        // The refund date and refund note stay null on a new deposit.
        QVERIFY(w.value(12).isNull() && w.value(13).isNull());
    }

    const auto lines = data::select(QStringLiteral(
        "SELECT 入库单编号, 票据编号, 票据ID, 项目, 摘要, 单位, 数量, 单价, 金额, 税率, 税额, 不含税单价, 不含税金额, "
        "科目代号, 收费项目代号, 应税科目, 非日常 FROM 票据开票数据 ORDER BY ID"));
    QCOMPARE(int(lines.size()), 2);
    const QSqlRecord& first = lines[0];
    QCOMPARE(first.value(0).toString(), book.stockInNo);
    QCOMPARE(first.value(1).toString(), book.numbers[0]);
    // 票据ID links the line to the receipt row issued.
    QCOMPARE(first.value(2).toLongLong(), book.ids[0]);
    QCOMPARE(first.value(3).toString(), QStringLiteral("装修押金"));
    QCOMPARE(first.value(4).toString(), QStringLiteral("二期装修"));
    QCOMPARE(first.value(5).toString(), QStringLiteral("项"));
    QCOMPARE(first.value(6).toDouble(), 1.0);
    QCOMPARE(first.value(7).toDouble(), 1000.0);
    QCOMPARE(first.value(8).toDouble(), 1000.0);
    QCOMPARE(first.value(13).toString(), QStringLiteral("224102"));
    QCOMPARE(first.value(14).toString(), QStringLiteral("01"));
    // An empty 摘要 and 单位 are nulls; empty tax cells are 0; no tax account; a collection line is routine.
    const QSqlRecord& second = lines[1];
    QVERIFY(second.value(4).isNull());
    QVERIFY(second.value(5).isNull());
    QCOMPARE(second.value(6).toDouble(), 2.0);
    // Columns 9 to 12 are 税率, 税额, 不含税单价 and 不含税金额. Empty cells are stored as 0, not as null.
    for (int c : {9, 10, 11, 12}) {
        QVERIFY(!second.value(c).isNull());
        QCOMPARE(second.value(c).toDouble(), 0.0);
    }
    // Column 15 is 应税科目 (null); column 16 is 非日常 (0).
    QVERIFY(second.value(15).isNull());
    QCOMPARE(second.value(16).toInt(), 0);
}

void tst_collection_recording::numberTakenMeanwhile_data() {
    QTest::addColumn<QString>("taken");
    // Either an issue date or a void date on the row takes the number. Both statements also set
    // 付款人, so the check below sees that the row was left alone.
    QTest::newRow("issued by another operator")
        << "UPDATE 票据 SET 开票日期 = '2024-03-01', 付款人 = '别人' WHERE ID = ?";
    QTest::newRow("voided meanwhile") << "UPDATE 票据 SET 作废日期 = '2024-03-01', 付款人 = '别人' WHERE ID = ?";
}

void tst_collection_recording::numberTakenMeanwhile() {
    QFETCH(QString, taken);
    const auto book = fixture();
    // The number is taken before the recording starts.
    data::execute(taken, {book.ids[0]});
    const collection::CollectionResult result = collection::recordDepositCollection(sample(book));
    QCOMPARE(int(result.outcome), int(CollectionOutcome::NumberTaken));
    QCOMPARE(queryInt("SELECT COUNT(*) FROM 票据开票数据"), 0);
    QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ"), 0);
    // The other operator's receipt is untouched.
    QCOMPARE(only(QStringLiteral("SELECT 付款人, 金额 FROM 票据 WHERE ID = ?"), {book.ids[0]}).value(0).toString(),
             QStringLiteral("别人"));
    // Only the taken number stops being free; the next one in the book is unaffected.
    QVERIFY(!collection::isNumberFree(book.stockInNo, book.numbers[0]));
    QVERIFY(collection::isNumberFree(book.stockInNo, book.numbers[1]));
}

void tst_collection_recording::failureMidwayLeavesNothing_data() {
    QTest::addColumn<QString>("failingStatement");
    // Each text chooses which statement fails. verifyNothingStored then shows that the whole
    // recording was undone, whichever step failed.
    QTest::newRow("taking the number") << "UPDATE 票据";
    QTest::newRow("the deposit records") << "INSERT INTO WYZJ";
    QTest::newRow("the second receipt line") << "门禁卡押金";
}

void tst_collection_recording::failureMidwayLeavesNothing() {
    QFETCH(QString, failingStatement);
    const auto book = fixture();
    testsupport::failStatementsWith(failingStatement);
    const collection::CollectionResult result = collection::recordDepositCollection(sample(book));
    // The hook is cleared before the checks so their own queries run normally.
    data::setStatementHook({});
    QCOMPARE(int(result.outcome), int(CollectionOutcome::Failed));
    // The result carries the failing statement's message.
    QCOMPARE(result.error, QStringLiteral("磁盘已满"));
    verifyNothingStored(book.ids[0]);
}

// The connection drops at COMMIT: the recording reads on a new connection what the database holds and
// says which, or that it cannot be known when no connection can be had.
void tst_collection_recording::commitWithoutAnswer_data() {
    QTest::addColumn<int>("how");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("stored");
    using L = testsupport::LostCommit;
    // A lost answer is read back on a new connection: Recorded or Failed follows what was
    // committed. When no connection can be had, the outcome is Unknown whatever happened.
    QTest::newRow("committed before the drop") << int(L::Committed) << int(CollectionOutcome::Recorded) << true;
    QTest::newRow("dropped before the commit") << int(L::NotCommitted) << int(CollectionOutcome::Failed) << false;
    QTest::newRow("committed, no connection to read")
        << int(L::CommittedReopenFails) << int(CollectionOutcome::Unknown) << true;
    QTest::newRow("not committed, no connection to read")
        << int(L::NotCommittedReopenFails) << int(CollectionOutcome::Unknown) << false;
}

void tst_collection_recording::commitWithoutAnswer() {
    QFETCH(int, how);
    QFETCH(int, outcome);
    QFETCH(bool, stored);
    const auto book = fixture();
    // The lost answer is arranged before recording, so the COMMIT of this call is the one
    // affected.
    testsupport::loseAnswerAtCommit(testsupport::LostCommit(how));
    const collection::CollectionResult result = collection::recordDepositCollection(sample(book));
    data::setStatementHook({});
    QCOMPARE(int(result.outcome), outcome);
    // Every case reports that the commit went unanswered, whatever the final outcome.
    QVERIFY(result.commitUnanswered);
    // The message given to the operator must not contain the text "Communication link failure".
    QVERIFY2(!result.error.contains(QStringLiteral("Communication link failure")), qPrintable(result.error));
    // What the database holds, read on a connection of the test's own.
    QVERIFY(data::ReopenInPlace());
    if (stored) {
        // Two records means both item rows were committed.
        QCOMPARE(queryInt("SELECT COUNT(*) FROM WYZJ WHERE 发票号码 = ?", {book.numbers[0]}), 2);
        QVERIFY(!collection::isNumberFree(book.stockInNo, book.numbers[0]));
    } else {
        verifyNothingStored(book.ids[0]);
    }
}

// Another collection of the same payer by the same operators already holds the number: this one is told
// the number is taken, never saved, whichever way it differs; nothing of it is written.
void tst_collection_recording::anotherCollectionOnTheNumber_data() {
    addOtherCollections(true);
}

void tst_collection_recording::anotherCollectionOnTheNumber() {
    QFETCH(int, other);
    const auto book = fixture();
    // The other collection takes the number first; then the unchanged sample is recorded on the
    // same number.
    const collection::DepositCollection first = otherCollection(book, Other(other));
    QCOMPARE(int(collection::recordDepositCollection(first).outcome), int(CollectionOutcome::Recorded));
    const collection::CollectionResult result = collection::recordDepositCollection(sample(book));
    QCOMPARE(int(result.outcome), int(CollectionOutcome::NumberTaken));
    // Even identical entries are not taken as this collection's own earlier save, because nothing
    // of it went unanswered.
    QVERIFY(!result.savedBefore);
    verifyOtherStands(book, first);
}

// The commit is lost before it took effect, and another collection of the same payer takes the number before
// the recording reads back what it holds: this one is found unsaved, and the other stays as recorded.
void tst_collection_recording::anotherTakesTheNumberBeforeTheReadBack_data() {
    // No identical-entries case here: a read-back could not tell that other's rows from this
    // collection's own.
    addOtherCollections(false);
}

void tst_collection_recording::anotherTakesTheNumberBeforeTheReadBack() {
    QFETCH(int, other);
    const auto book = fixture();
    const collection::DepositCollection second = otherCollection(book, Other(other));
    bool secondRecorded = false;
    // The callback records the other collection while the commit is lost, before the read-back
    // takes place.
    testsupport::loseAnswerAtCommit(testsupport::LostCommit::NotCommitted, [&] {
        secondRecorded = collection::recordDepositCollection(second).outcome == CollectionOutcome::Recorded;
    });
    // The statement hook stays set while the sample records, so the callback runs during this
    // call.
    const collection::CollectionResult result = collection::recordDepositCollection(sample(book));
    data::setStatementHook({});
    QVERIFY(secondRecorded);
    QVERIFY(result.commitUnanswered);
    // Failed, not Recorded: the read-back finds the number holding the other collection.
    QCOMPARE(int(result.outcome), int(CollectionOutcome::Failed));
    QVERIFY(data::ReopenInPlace());
    // The reopened connection shows the other collection exactly as it was recorded.
    verifyOtherStands(book, second);
}

// A collection is the same one on another book and number, recorded on another day, and only then: any
// way in which another collection of the same payer differs tells it apart.
void tst_collection_recording::sameEntriesOnAnyNumber_data() {
    addOtherCollections(true);
}

void tst_collection_recording::sameEntriesOnAnyNumber() {
    QFETCH(int, other);
    const auto book = fixture();
    const collection::DepositCollection c = sample(book);
    collection::DepositCollection elsewhere = otherCollection(book, Other(other));
    // Another number, receipt row and recording day must not make two collections differ.
    elsewhere.receiptNo = book.numbers[1];
    elsewhere.receiptId = book.ids[1];
    elsewhere.recordedOn = c.recordedOn.addDays(1);
    // Only the unchanged case counts as the same entries.
    QCOMPARE(collection::sameEntries(c, elsewhere), Other(other) == Other::None);
}

// An amount the database would keep as another number is refused with a message naming it, and nothing
// of the collection is kept.
void tst_collection_recording::amountsNotKeptExactlyAreRefused_data() {
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("named");
    // Each of the two lines holds 461168601842738.79, and their sum is 922337203685477.58. The
    // screen test calls that the most an amount holds.
    QTest::newRow("total of two lines") << "461168601842738.79" << "461168601842738.79" << "922337203685477.58"
                                        << "922337203685477.58";
    // The lines total 20, but one line's amount is refused.
    QTest::newRow("a line's amount") << "10" << "90071992547409.93" << "1500.00" << "90071992547409.93";
    // Here the price is the refused figure, while amount and total stay small (10 + 10 = 20).
    QTest::newRow("a line's unit price") << "90071992547409.93" << "10" << "20" << "90071992547409.93";
}

void tst_collection_recording::amountsNotKeptExactlyAreRefused() {
    QFETCH(QString, price);
    QFETCH(QString, amount);
    QFETCH(QString, total);
    QFETCH(QString, named);
    const auto book = fixture();
    collection::DepositCollection c = sample(book);
    // Two identical lines with quantity 1, so the total is twice the amount in the first case.
    c.rows = {row("装修押金", "", "", "1", price, amount, "01"), row("门禁卡押金", "", "", "1", price, amount, "02")};
    c.totalText = total;
    const collection::CollectionResult result = collection::recordDepositCollection(c);
    QCOMPARE(int(result.outcome), int(CollectionOutcome::Failed));
    // The message must name the refused figure.
    QVERIFY2(result.error.contains(named), qPrintable(result.error));
    // A refused amount leaves the number free, like a failure midway.
    verifyNothingStored(book.ids[0]);
}

QTEST_MAIN(tst_collection_recording)
#include "tst_collection_recording.moc"
