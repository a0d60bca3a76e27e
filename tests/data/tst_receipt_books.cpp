// Receipt stock lists: types and stored layouts, the books a department may use (its own, then those of
// departments that share with it), the free numbers of a book, and taking a number that may have been
// taken meanwhile.

#include "data/login_context.h"
#include "data/receipt_books.h"
#include "data/sql.h"
#include "support/scripted_host.h"
#include "support/test_db.h"

#include <QComboBox>
#include <QDate>
#include <QTest>

#include <memory>

namespace {

QStringList itemsOf(const QComboBox& c) {
    QStringList t;
    for (int i = 0; i < c.count(); ++i)
        t << c.itemText(i);
    return t;
}

// Department D1 holds books B1 and B2 of type T1 and several that must not be offered; D2 shares its
// book B7 with D1.
void stockFixture() {
    testsupport::runStatements({
        "INSERT INTO 票据类型 (ID, 票据类型代号, 票据类型, 类别, 定额, 无票据编号, 行数) VALUES (1, 'T1', '收据 甲式', '收据', 0, 0, 5)",
        "INSERT INTO 票据类型 (ID, 票据类型代号, 票据类型, 类别, 定额, 无票据编号, 行数) VALUES (2, 'T2', '增值税普通发票', '发票', 0, NULL, NULL)",
        "INSERT INTO 票据类型 (ID, 票据类型代号, 票据类型, 类别, 定额, 无票据编号, 行数) VALUES (3, 'T3', '定额收据', '收据', 10, 0, 1)",
        "INSERT INTO 票据类型 (ID, 票据类型代号, 票据类型, 类别, 定额, 无票据编号, 行数) VALUES (4, 'T0', '无号收据', '收据', 0, 1, 3)",
        "INSERT INTO 票据自定义格式 (ID, 部门编号, 格式名称, 编号字, 票据管理, 停用日期) VALUES (1, 'D2', '别处格式', 'G2', 1, NULL)",
        "INSERT INTO 票据自定义格式 (ID, 部门编号, 格式名称, 编号字, 票据管理, 停用日期) VALUES (2, 'D1', '自编格式', 'G3', 0, NULL)",
        "INSERT INTO 票据自定义格式 (ID, 部门编号, 格式名称, 编号字, 票据管理, 停用日期) VALUES (3, 'D2', '别处自编', 'G4', 0, NULL)",
        "INSERT INTO 票据自定义格式 (ID, 部门编号, 格式名称, 编号字, 票据管理, 停用日期) VALUES (4, 'D1', '停用格式', 'G5', 1, '2020-01-01')",

        "INSERT INTO 票据入库单 (入库单编号, 票据类型编号) VALUES ('B1', 'T1'), ('B2', 'T1'), ('B3', 'T1'), ('B4', 'T1'), "
        "('B5', 'T1'), ('B6', 'T2'), ('B7', 'T1'), ('B8', 'T1'), ('B9', 'T1')",
        "INSERT INTO 票据领用记录 (票据领用记录编号, 领用部门代号) VALUES ('I1', 'D1'), ('I2', 'D2'), ('I3', 'D3')",
        "INSERT INTO 票据领用清单 (领用记录编号, 入库单编号, 核销日期, 归还日期) VALUES "
        "('I1', 'B2', NULL, NULL), ('I1', 'B1', NULL, NULL), ('I1', 'B3', NULL, NULL), "
        "('I1', 'B4', '2024-01-01', NULL), ('I1', 'B5', NULL, '2024-01-01'), ('I1', 'B6', NULL, NULL), "
        "('I1', 'B8', NULL, NULL), ('I2', 'B7', NULL, NULL), ('I3', 'B9', NULL, NULL)",
        "INSERT INTO 票据共用设置 (领用部门编号, 共用部门编号) VALUES (' D2 ', 'D1')",

        // B1: free numbers 9 and 10, 12 assigned to a department but free, 0008 issued, 11 voided.
        "INSERT INTO 票据 (ID, 入库单编号, 票据编号, 开票日期) VALUES (101, 'B1', '0008', '2024-01-02')",
        "INSERT INTO 票据 (ID, 入库单编号, 票据编号) VALUES (102, 'B1', '9'), (103, 'B1', '10')",
        "INSERT INTO 票据 (ID, 入库单编号, 票据编号, 作废日期) VALUES (104, 'B1', '11', '2024-01-02')",
        "INSERT INTO 票据 (ID, 入库单编号, 票据编号, 开票部门编号) VALUES (105, 'B1', '12', 'D1')",
        "INSERT INTO 票据 (ID, 入库单编号, 票据编号) VALUES (201, 'B2', '0001')",
        // B3: no free number left; B8: its only unissued number is assigned to a department.
        "INSERT INTO 票据 (ID, 入库单编号, 票据编号, 开票日期) VALUES (301, 'B3', '0001', '2024-01-02')",
        "INSERT INTO 票据 (ID, 入库单编号, 票据编号, 作废日期) VALUES (302, 'B3', '0002', '2024-01-02')",
        "INSERT INTO 票据 (ID, 入库单编号, 票据编号, 开票部门编号) VALUES (801, 'B8', '0001', 'D9')",
        "INSERT INTO 票据 (ID, 入库单编号, 票据编号) VALUES (401, 'B4', '0001'), (501, 'B5', '0001'), "
        "(601, 'B6', '0001'), (701, 'B7', '0001'), (901, 'B9', '0001')",
    });
}

// On top of the stock fixture: types F4 (prints 摘要, 项目, 单价 and 数量), F3 (no 数量) and FN
// (单价 unset); stored layouts of type codes ZD and ZW (ZW withdrawn). D1 holds A1, issued to it
// twice, and A2, whose numbers are all issued. D2, which shares with D1, holds S1 (F4), S2 (F3),
// S3 (ZD), S4 (F4, issued to D2 twice), S5 (FN), S6 (ZW) and S7 (F4, written off).
void layoutBookFixture() {
    testsupport::runStatements({
        "INSERT INTO 票据类型 (ID, 票据类型代号, 票据类型, 类别, 定额, 摘要, 项目, 单价, 数量) VALUES "
        "(11, 'F4', '四栏收据', '收据', 0, 1, 1, 1, 1), (12, 'F3', '三栏收据', '收据', 0, 1, 1, 1, 0), "
        "(13, 'FN', '未设收据', '收据', 0, 1, 1, NULL, 1)",
        "INSERT INTO 票据自定义格式 (ID, 部门编号, 格式名称, 编号字, 票据管理, 停用日期) VALUES "
        "(10, 'D2', '套打', 'ZD', 1, NULL), (11, 'D2', '旧套打', 'ZW', 1, '2020-01-01')",
        "INSERT INTO 票据入库单 (入库单编号, 票据类型编号) VALUES ('A1', 'F3'), ('A2', 'F3'), ('S1', 'F4'), "
        "('S2', 'F3'), ('S3', 'ZD'), ('S4', 'F4'), ('S5', 'FN'), ('S6', 'ZW'), ('S7', 'F4')",
        "INSERT INTO 票据领用记录 (票据领用记录编号, 领用部门代号) VALUES ('L1', 'D1'), ('L2', 'D1'), ('L3', 'D2'), ('L4', 'D2')",
        "INSERT INTO 票据领用清单 (领用记录编号, 入库单编号, 核销日期) VALUES ('L1', 'A1', NULL), ('L2', 'A1', NULL), "
        "('L1', 'A2', NULL), ('L3', 'S1', NULL), ('L3', 'S2', NULL), ('L3', 'S3', NULL), ('L3', 'S4', NULL), "
        "('L4', 'S4', NULL), ('L3', 'S5', NULL), ('L3', 'S6', NULL), ('L3', 'S7', '2024-01-01')",
        "INSERT INTO 票据 (入库单编号, 票据编号) VALUES ('A1', '1'), ('S1', '1'), ('S2', '1'), ('S3', '1'), "
        "('S4', '1'), ('S5', '1'), ('S6', '1'), ('S7', '1')",
        "INSERT INTO 票据 (入库单编号, 票据编号, 开票日期) VALUES ('A2', '1', '2024-01-02')",
    });
}

} // namespace

class tst_receipt_books : public QObject {
    Q_OBJECT

private slots:
    void init() {
        db_ = std::make_unique<testsupport::TestDb>();
        data::login().assign({"u1", "张三", "D1", "一部"});
        stockFixture();
    }
    void cleanup() { db_.reset(); }

    void typesThenLayouts();
    void collectionTypeList();
    void typeListFailureKeepsWhatWasAdded();
    void typeTextWords_data();
    void typeTextWords();
    void booksOfTheDepartmentThenShared();
    void bookReachedTwiceIsListedTwice();
    void layoutPrintingBooks_data();
    void layoutPrintingBooks();
    void bookListFillsTheComboWithTheTypeName();
    void collectionChoosesTheFirstBook();
    void numbersInTextOrderFirstChosen();
    void claimOnlyWhileFree();

private:
    std::unique_ptr<testsupport::TestDb> db_;
};

void tst_receipt_books::typesThenLayouts() {
    QComboBox combo;
    combo.addItem(QStringLiteral("old"));
    std::vector<int> lines = {7, 7};
    data::LoadReceiptTypes(combo, lines);
    // Fixed-amount types and retired layouts are never listed; another department's layout only when its
    // numbers come from issued books.
    QCOMPARE(itemsOf(combo), QStringList({"T0 无号收据", "T1 收据 甲式", "T2 增值税普通发票", "G2 别处格式", "G3 自编格式"}));
    QList<int> kinds;
    for (int i = 0; i < combo.count(); ++i)
        kinds << combo.itemData(i).toInt();
    QCOMPARE(kinds, QList<int>({4, 1, 1, 3, 2}));
    QCOMPARE(lines, std::vector<int>({3, 5, 0, 0, 0}));
    QCOMPARE(combo.currentIndex(), -1);
}

void tst_receipt_books::collectionTypeList() {
    testsupport::runStatements({"INSERT INTO 票据类型 (ID, 票据类型代号, 票据类型, 类别, 定额) VALUES (5, '10', '十号', '收据', 0), (6, '9', '九号', '收据', 0)"});
    QComboBox combo;
    std::vector<int> lines;
    data::LoadReceiptTypes(combo, lines, {QStringLiteral("收据"), true, false});
    QCOMPARE(itemsOf(combo), QStringList({"9 九号", "10 十号", "T0 无号收据", "T1 收据 甲式"}));
}

void tst_receipt_books::typeListFailureKeepsWhatWasAdded() {
    testsupport::ScriptedHost host;
    host.expect(QStringLiteral("错误号: 0 错误描述: 断开"));
    data::setStatementHook([](const QString& sql, const QVariantList&) {
        if (sql.contains(QStringLiteral("票据自定义格式")))
            throw data::DbError(QStringLiteral("断开"));
    });
    QComboBox combo;
    std::vector<int> lines;
    data::LoadReceiptTypes(combo, lines);
    data::setStatementHook({});
    QCOMPARE(combo.count(), 3);
    QCOMPARE(host.last().title, QStringLiteral("系统提示"));
    QCOMPARE(host.last().icon, ui::Icon::Information);
    QVERIFY2(host.clean(), qPrintable(host.report()));
}

void tst_receipt_books::typeTextWords_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("vat");
    QTest::newRow("plain") << "T1 收据" << "T1" << "收据" << false;
    QTest::newRow("blank inside the name") << "T1 收据 甲式" << "T1" << "收据" << false;
    QTest::newRow("VAT") << "T2 增值税普通发票" << "T2" << "增值税普通发票" << true;
    QTest::newRow("no name") << "T9" << "T9" << "" << false;
}

void tst_receipt_books::typeTextWords() {
    QFETCH(QString, text);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(bool, vat);
    const data::TypeWords w = data::splitTypeText(text);
    QCOMPARE(w.code, code);
    QCOMPARE(w.name, name);
    QCOMPARE(data::isVatTypeText(text), vat);
}

void tst_receipt_books::booksOfTheDepartmentThenShared() {
    // Own books in book order, then the sharing department's; written-off, returned, used-up and
    // department-assigned books are left out, as are books of other types and unshared departments.
    QCOMPARE(data::usableReceiptBooks("T1", "D1"), QStringList({"B1", "B2", "B7"}));
    QCOMPARE(data::usableReceiptBooks("T2", "D1"), QStringList({"B6"}));
    QCOMPARE(data::usableReceiptBooks("T1", "D2"), QStringList({"B7"}));
    // The collection's variant also requires the type to have no fixed amount.
    testsupport::runStatements({"UPDATE 票据类型 SET 定额 = 5 WHERE 票据类型代号 = 'T2'"});
    QCOMPARE(data::usableReceiptBooks("T2", "D1", {true}), QStringList());
    QCOMPARE(data::usableReceiptBooks("T2", "D1", {false}), QStringList({"B6"}));
}

void tst_receipt_books::bookReachedTwiceIsListedTwice() {
    testsupport::runStatements({"INSERT INTO 票据共用设置 (领用部门编号, 共用部门编号) VALUES ('D2', 'D1'), ('D1', 'D1')"});
    QCOMPARE(data::usableReceiptBooks("T1", "D1"), QStringList({"B1", "B2", "B7", "B7", "B1", "B2"}));
}

void tst_receipt_books::layoutPrintingBooks_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("printing");  // the layout printing screen's list, else the other screens'
    QTest::addColumn<QStringList>("books");
    QTest::newRow("own books per issue line, used up or not") << "F3" << true << QStringList{"A1", "A1", "A2"};
    QTest::newRow("others: own books once, with a free number") << "F3" << false << QStringList{"A1", "S2"};
    QTest::newRow("shared: all four columns, once each") << "F4" << true << QStringList{"S1", "S4"};
    QTest::newRow("others: shared F4") << "F4" << false << QStringList{"S1", "S4"};
    QTest::newRow("shared: a column flag unset") << "FN" << true << QStringList{};
    QTest::newRow("others: shared whatever the flags") << "FN" << false << QStringList{"S5"};
    QTest::newRow("shared: a stored layout's type code") << "ZD" << true << QStringList{"S3"};
    QTest::newRow("others: shared layout type code") << "ZD" << false << QStringList{"S3"};
    QTest::newRow("shared: a withdrawn layout's type code") << "ZW" << true << QStringList{"S6"};
}

void tst_receipt_books::layoutPrintingBooks() {
    QFETCH(QString, type);
    QFETCH(bool, printing);
    QFETCH(QStringList, books);
    layoutBookFixture();
    data::ReceiptBookListOptions options;
    if (printing) {
        options.withFreeNumberOnly = false;
        options.ownBookPerIssueLine = true;
        options.sharedForLayoutsOnly = true;
    }
    QCOMPARE(data::usableReceiptBooks(type, QStringLiteral("D1"), options), books);
}

void tst_receipt_books::bookListFillsTheComboWithTheTypeName() {
    QComboBox books;
    QComboBox numbers;
    numbers.addItem(QStringLiteral("stale"));
    books.addItem(QStringLiteral("stale"));
    int clicks = 0;
    const data::TypeWords w = data::splitTypeText(QStringLiteral("T1 收据 甲式"));
    data::LoadReceiptBooks({&books, &numbers, false, [&] { ++clicks; }, {}}, w.code, w.name);
    QCOMPARE(itemsOf(books), QStringList({"B1 收据", "B2 收据", "B7 收据"}));
    QCOMPARE(books.currentIndex(), -1);
    QCOMPARE(numbers.count(), 0);
    QCOMPARE(clicks, 0);
}

void tst_receipt_books::collectionChoosesTheFirstBook() {
    QComboBox books;
    QComboBox numbers;
    numbers.addItem(QStringLiteral("kept"));
    const auto booksClick = [&] { data::LoadReceiptNumbers(numbers, books.currentText()); };
    data::LoadReceiptBooks({&books, nullptr, true, booksClick, {true}}, QStringLiteral("T1"), QStringLiteral("收据 甲式"));
    QCOMPARE(books.currentText(), QStringLiteral("B1 收据 甲式"));
    // Choosing the first book from code ran the book list's Click, which listed its numbers.
    QCOMPARE(itemsOf(numbers), QStringList({"10", "12", "9"}));

    // No usable book: both lists stay without a choice and the Click does not run.
    numbers.clear();
    data::LoadReceiptBooks({&books, nullptr, true, booksClick, {true}}, QStringLiteral("T3"), QStringLiteral("定额收据"));
    QCOMPARE(books.count(), 0);
    QCOMPARE(numbers.count(), 0);
}

void tst_receipt_books::numbersInTextOrderFirstChosen() {
    QComboBox numbers;
    int clicks = 0;
    // The collection passes the book text with the blank behind the stock-in number.
    data::LoadReceiptNumbers(numbers, QStringLiteral("B1 "), [&] { ++clicks; });
    QCOMPARE(itemsOf(numbers), QStringList({"10", "12", "9"}));
    QCOMPARE(numbers.currentIndex(), 0);
    QCOMPARE(numbers.itemData(0).toLongLong(), 103);
    QCOMPARE(numbers.itemData(2).toLongLong(), 102);
    QCOMPARE(clicks, 1);

    data::LoadReceiptNumbers(numbers, QStringLiteral("B3 收据"), [&] { ++clicks; });
    QCOMPARE(numbers.count(), 0);
    QCOMPARE(numbers.currentIndex(), -1);
    QCOMPARE(clicks, 1);
}

void tst_receipt_books::claimOnlyWhileFree() {
    const std::vector<std::pair<QString, QVariant>> cols = {{"开票部门编号", "D1"}, {"开票日期", QDate(2024, 5, 6)}};
    QVERIFY(data::claimFreeNumber("B1", "9", cols));
    // The same number again: another operator has taken it; nothing is written.
    QVERIFY(!data::claimFreeNumber("B1", "9", {{"开票部门编号", "D2"}, {"开票日期", QDate(2024, 5, 7)}}));
    const auto row = data::selectFirst("SELECT 开票部门编号, 开票日期 FROM 票据 WHERE ID = 102");
    QCOMPARE(row->value(0).toString(), QStringLiteral("D1"));
    QCOMPARE(row->value(1).toString(), QStringLiteral("2024-05-06"));
    QVERIFY(!data::claimFreeNumber("B1", "11", cols));   // voided
    QVERIFY(!data::claimFreeNumber("B1", "404", cols));  // not in the book
    QVERIFY(data::claimFreeNumber("B1", "12", cols));    // assigned to a department but still free
}

QTEST_MAIN(tst_receipt_books)
#include "tst_receipt_books.moc"
