/*
 * Tests the charge-item settings functions against a fresh database for each test. The functions
 * covered propose the next numeric item code, list deposit items in five orders, insert, update
 * and delete deposit items, and report which table still uses an item. init builds a new TestDb
 * before every test function and data row, and cleanup drops it, so each case seeds only the rows
 * it reads, through the builders or raw INSERT statements. Results are compared as code lists or
 * as the pipe-joined row text that chargeItemRow returns.
 */
#include "data/sql.h"
#include "settings/charge_items.h"
#include "support/builders.h"
#include "support/test_db.h"

#include <QSqlRecord>
#include <QtTest>

#include <memory>

using settings::ChargeItem;
using settings::DepositItemEntry;
using settings::ItemUse;
using settings::SaveOutcome;
using testsupport::queryInt;

namespace {

// Reduces a listing to its codes in listed order, so an ordering case compares a single string
// list.
QStringList codes(const std::vector<ChargeItem>& items) {
    QStringList out;
    for (const ChargeItem& i : items)
        out << i.ChargeItemCode;
    return out;
}


// Builds a deposit entry with every required field filled and only the code varying, so a test can
// change one field at a time. The rate parsed from "6" reads back as "6" in the stored row.
DepositItemEntry entry(const QString& code) {
    DepositItemEntry e;
    e.ChargeItemCode = code;
    e.ItemName = QStringLiteral("钥匙押金");
    e.DisplayName = QStringLiteral("钥匙");
    e.AccountCode = QStringLiteral("224101");
    e.BillKind = QStringLiteral("收据");
    e.TaxRate = core::Money::parse(u"6");
    return e;
}

} // namespace

class TestChargeItems : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDb> db;

private Q_SLOTS:
    // A new TestDb per test keeps rows written by one case out of the next; cleanup releases it.
    void init() { db = std::make_unique<testsupport::TestDb>(); }
    void cleanup() { db.reset(); }

    void nextCode_data();
    void nextCode();
    void nextCodeOverEveryCategory();
    void listsDepositItems_data();
    void listsDepositItems();
    void nullsReadAsEmpty();
    void insertWritesBothMarks();
    void insertRefusesTakenCode();
    void updateByCode();
    void updateOfMissingItem();
    void use_data();
    void use();
    void deleteOfMissingCode();
};

// Expected code is one above the largest purely numeric code, at least two digits wide. For
// example {"9","10"} compared as numbers gives 10+1 = 11, where a text compare would pick "9".
// Codes like "A1" are skipped, gaps are not filled, leading zeros and trailing blanks still read
// as numbers, and a 20-digit code gains 1 without overflowing.
void TestChargeItems::nextCode_data() {
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("next");
    QTest::newRow("empty table") << QStringList{} << "01";
    QTest::newRow("5 gives 06") << QStringList{"5"} << "06";
    QTest::newRow("09 gives 10") << QStringList{"09"} << "10";
    QTest::newRow("9 and 10: numbers, not texts") << QStringList{"9", "10"} << "11";
    QTest::newRow("99 and 100") << QStringList{"99", "100"} << "101";
    QTest::newRow("A1 alone is passed over") << QStringList{"A1"} << "01";
    QTest::newRow("A1 beside 5") << QStringList{"5", "A1", "B"} << "06";
    QTest::newRow("gaps are not filled") << QStringList{"01", "05"} << "06";
    QTest::newRow("leading zeros") << QStringList{"007", "3"} << "08";
    QTest::newRow("trailing blanks") << QStringList{"12 "} << "13";
    QTest::newRow("longer than a 64-bit number") << QStringList{"99999999999999999999"} << "100000000000000000000";
}

void TestChargeItems::nextCode() {
    QFETCH(QStringList, existing);
    QFETCH(QString, next);
    // The QStringList rows are copied into the std::vector<QString> that this overload takes.
    QCOMPARE(settings::NextItemCode(std::vector<QString>(existing.begin(), existing.end())), next);
}

// Codes of every category count, deposit or not.
void TestChargeItems::nextCodeOverEveryCategory() {
    // With no database rows the proposal is "01". After seeding, the non-numeric "X9" is skipped
    // and the non-deposit "20" yields 21.
    QCOMPARE(settings::NextItemCode(), QStringLiteral("01"));
    testsupport::depositItem(QStringLiteral("02"));
    testsupport::chargeItem({.code = "20", .name = "物业费"});
    testsupport::chargeItem({.code = "X9", .name = "其他"});
    QCOMPARE(settings::NextItemCode(), QStringLiteral("21"));
}

// Expected orders: code sorts by length, then text ("2" < "10" < "A1" < "100"). Account does the
// same on 9, 21, 22, 221. Within category 押金, codes 2 and 10 tie and fall back to code order. Bill
// kind puts the null of 100 first.
void TestChargeItems::listsDepositItems_data() {
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("code: length, then text") << 0 << QStringList{"2", "10", "A1", "100"};
    QTest::newRow("name") << 1 << QStringList{"100", "10", "A1", "2"};
    QTest::newRow("account") << 2 << QStringList{"A1", "2", "10", "100"};
    QTest::newRow("category, ties by code") << 3 << QStringList{"A1", "2", "10", "100"};
    QTest::newRow("bill kind, null first") << 4 << QStringList{"100", "2", "10", "A1"};
}

// Listed by 押金 = 1 alone, whatever the category; the item marked only by category is not listed.
void TestChargeItems::listsDepositItems() {
    QFETCH(int, order);
    QFETCH(QStringList, expected);
    testsupport::runStatements({
        "INSERT INTO SETUPSFXM (DH, XM, 收费类别, 对应科目, 票据类型, 押金) VALUES ('10', 'bb', '押金', '22', '收据', 1)",
        "INSERT INTO SETUPSFXM (DH, XM, 收费类别, 对应科目, 票据类型, 押金) VALUES ('2', 'ccc', '押金', '21', '发票', 1)",
        "INSERT INTO SETUPSFXM (DH, XM, 收费类别, 对应科目, 票据类型, 押金) VALUES ('A1', 'bc', '其它', '9', '收据2', 1)",
        "INSERT INTO SETUPSFXM (DH, XM, 收费类别, 对应科目, 票据类型, 押金) VALUES ('100', 'a', '押金甲', '221', NULL, 1)",
        "INSERT INTO SETUPSFXM (DH, XM, 收费类别, 对应科目, 押金) VALUES ('3', 'a', '押金', '1', 0)",
    });
    QCOMPARE(codes(settings::DepositItems(settings::DepositItemOrder(order))), expected);
}

// Null columns read back as empty values: an empty name and an empty optional rate. 6.5 prints
// with two decimals as "6.50".
void TestChargeItems::nullsReadAsEmpty() {
    testsupport::runStatements({"INSERT INTO SETUPSFXM (DH, 押金) VALUES ('7', 1)",
                                "INSERT INTO SETUPSFXM (DH, XM, 税率, 押金) VALUES ('8', '乙', 6.5, 1)"});
    const auto items = settings::DepositItems();
    QCOMPARE(items.size(), size_t(2));
    QCOMPARE(items[0].ItemName, QString());
    QVERIFY(!items[0].TaxRate);
    QCOMPARE(items[1].TaxRate->toText2(), QStringLiteral("6.50"));
}

// The entry carries neither category nor deposit flag, yet the stored row has category 押金 and flag
// 1. An empty bill kind is stored as null, and the CR LF in the remark is kept.
void TestChargeItems::insertWritesBothMarks() {
    QCOMPARE(settings::InsertDepositItem(entry("05")), SaveOutcome::Saved);
    QCOMPARE(testsupport::chargeItemRow("05"), QStringLiteral("05|钥匙押金|钥匙|押金|224101|收据|6|null|null|1"));

    DepositItemEntry e = entry("06");
    e.BillKind.clear();
    e.TaxAccountCode = QStringLiteral("222101");
    e.Remark = QStringLiteral("一\r\n二");
    e.TaxRate = core::Money::parse(u"0.5");
    QCOMPARE(settings::InsertDepositItem(e), SaveOutcome::Saved);
    QCOMPARE(testsupport::chargeItemRow("06"), QStringLiteral("06|钥匙押金|钥匙|押金|224101|null|0.5|222101|一\r\n二|1"));
}

// The code is looked up over every category, trailing blanks ignored as the server ignores them.
void TestChargeItems::insertRefusesTakenCode() {
    // The stored code "20 " has a trailing blank; "20" still counts as taken, and the table keeps
    // its one row.
    testsupport::chargeItem({.code = "20 ", .name = "物业费"});
    QCOMPARE(settings::InsertDepositItem(entry("20")), SaveOutcome::CodeTaken);
    QCOMPARE(queryInt("SELECT count(*) FROM SETUPSFXM"), 1);
}

// An update gives the row both marks and keeps the bill kind when none is chosen.
void TestChargeItems::updateByCode() {
    // Row 07 starts as category 其它 with bill kind 发票; row 08 is a bystander that must come out
    // unchanged.
    testsupport::runStatements({"INSERT INTO SETUPSFXM (DH, XM, 收费类别, 票据类型, 押金) VALUES ('07', '旧', '其它', '发票', 1)",
                                "INSERT INTO SETUPSFXM (DH, XM, 收费类别, 押金) VALUES ('08', '别的', '押金', 1)"});
    // The entry's own code "ignored" plays no part, because the row to change is named by the
    // first argument.
    DepositItemEntry e = entry("ignored");
    e.BillKind.clear();
    QCOMPARE(settings::UpdateDepositItem("07", e), SaveOutcome::Saved);
    QCOMPARE(testsupport::chargeItemRow("07"), QStringLiteral("07|钥匙押金|钥匙|押金|224101|发票|6|null|null|1"));
    QCOMPARE(testsupport::chargeItemRow("08"), QStringLiteral("08|别的|null|押金|null|null|null|null|null|1"));
}

void TestChargeItems::updateOfMissingItem() {
    // Updating a code that does not exist returns Missing and creates no row, so an update never
    // turns into an insert.
    QCOMPARE(settings::UpdateDepositItem("09", entry("09")), SaveOutcome::Missing);
    QCOMPARE(queryInt("SELECT count(*) FROM SETUPSFXM"), 0);
}

// Each row seeds one kind of use for item "01" and gives the ItemUse expected. A receipt line
// coded "01 " still matches despite the trailing blank, while "010" does not. When a tax setting
// and a deposit record both exist, the deposit record is reported.
void TestChargeItems::use_data() {
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<int>("use");
    QTest::newRow("unused") << QStringList{} << int(ItemUse::None);
    QTest::newRow("deposit record") << QStringList{"INSERT INTO WYZJ (发票号码, ZJ_LX) VALUES ('1', '01')"}
                                    << int(ItemUse::DepositRecords);
    QTest::newRow("receipt line") << QStringList{"INSERT INTO 票据开票数据 (票据ID, 收费项目代号) VALUES (1, '01 ')"}
                                  << int(ItemUse::ReceiptLines);
    QTest::newRow("invoicing setting") << QStringList{"INSERT INTO 税控盘收费项目设置 (管理处, DH) VALUES ('01', '01')"}
                                       << int(ItemUse::TaxSettings);
    QTest::newRow("deposit record named first")
        << QStringList{"INSERT INTO 税控盘收费项目设置 (管理处, DH) VALUES ('01', '01')",
                       "INSERT INTO WYZJ (发票号码, ZJ_LX) VALUES ('1', '01')"}
        << int(ItemUse::DepositRecords);
    QTest::newRow("another item's use") << QStringList{"INSERT INTO WYZJ (发票号码, ZJ_LX) VALUES ('1', '010')"}
                                        << int(ItemUse::None);
}

// The use reported by ChargeItemUse and by DeleteDepositItem must agree, and the row goes only
// when the use is None.
void TestChargeItems::use() {
    QFETCH(QStringList, statements);
    QFETCH(int, use);
    testsupport::depositItem(QStringLiteral("01"));
    testsupport::runStatements(statements);
    QCOMPARE(int(settings::ChargeItemUse("01")), use);
    const settings::DeleteResult result = settings::DeleteDepositItem("01");
    QCOMPARE(int(result.use), use);
    QCOMPARE(result.deleted, use == int(ItemUse::None));
    QCOMPARE(queryInt("SELECT count(*) FROM SETUPSFXM"), use == int(ItemUse::None) ? 0 : 1);
}

// Deleting a code nobody has changes nothing and says so.
void TestChargeItems::deleteOfMissingCode() {
    testsupport::depositItem(QStringLiteral("01"));
    // Deleting code "02" when only "01" exists reports None and not deleted, and the table still
    // holds its one row.
    const settings::DeleteResult result = settings::DeleteDepositItem("02");
    QVERIFY(!result.deleted);
    QCOMPARE(int(result.use), int(ItemUse::None));
    QCOMPARE(queryInt("SELECT count(*) FROM SETUPSFXM"), 1);
}

QTEST_MAIN(TestChargeItems)
#include "tst_charge_items.moc"
