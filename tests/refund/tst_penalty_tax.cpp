// Penalty tax: the rate kept as a four-decimal fraction, tax taken out of an amount that includes it,
// the invoicing items of an office with their tax settings, and the item tree.

#include "data/sql.h"
#include "refund/penalty_tax.h"
#include "refund/tax_items.h"
#include "support/test_db.h"

#include <QTest>

#include <memory>

using core::Money;
using refund::TaxItem;

// Tests the refund tax helpers. Some cases need only in-memory values, and others build a test
// database through openDb, which cleanup then drops.
class tst_penalty_tax : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test. Resetting the pointer discards any database a test opened, so the
    // next test starts with none. It does nothing when the test never called openDb.
    void cleanup() { db_.reset(); }

    void lineTax_data();
    void lineTax();
    void totalsOverSeveralLines();
    void chosenItemFillsTheLine();
    void itemQueryTakesTheOfficeSettingsInTheJoin();
    void itemTreeGroupsByCategory();
    void lookupOfAnUnknownCodeKeepsTheCurrentItem();

private:
    // Builds a new test database and replaces any one already held. Tests that insert rows call
    // this first, before any query runs.
    void openDb() { db_ = std::make_unique<testsupport::TestDb>(); }
    std::unique_ptr<testsupport::TestDb> db_;
};

// Each row gives the percent as typed, the line's price and amount, and the expected results.
// These are the rate as a four-decimal fraction, the rate shown with two decimals, the tax, the
// unit price without tax (six decimals) and the amount without tax (two decimals).
void tst_penalty_tax::lineTax_data() {
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("rateFraction");
    QTest::addColumn<QString>("rateText");
    QTest::addColumn<QString>("tax");
    QTest::addColumn<QString>("priceExTax");
    QTest::addColumn<QString>("amountExTax");

    // Tax is taken out of an amount that already includes it. For example, 40.00 × 0.06 / 1.06 =
    // 2.264… gives 2.26. The unit price is 40.00 / 1.06 = 37.735849, and the amount without tax is
    // 40.00 − 2.26 = 37.74.
    QTest::newRow("6 % of 40.00") << "6" << "40.00" << "40.00" << "0.0600" << "0.06" << "2.26" << "37.735849" << "37.74";
    QTest::newRow("6 % of 100.00") << "6" << "100.00" << "100.00" << "0.0600" << "0.06" << "5.66" << "94.339623"
                                   << "94.34";
    QTest::newRow("13 % of 200.00") << "13" << "200.00" << "200.00" << "0.1300" << "0.13" << "23.01" << "176.991150"
                                    << "176.99";
    // The fraction 0.0150 is shown as 0.02, yet the tax uses 0.015: 100.00 × 0.015 / 1.015 =
    // 1.477… gives 1.48.
    QTest::newRow("1.5 % of 100.00") << "1.5" << "100.00" << "100.00" << "0.0150" << "0.02" << "1.48" << "98.522167"
                                     << "98.52";
    QTest::newRow("0 % keeps the amount") << "0" << "40.00" << "40.00" << "0.0000" << "0.00" << "0.00" << "40.000000"
                                          << "40.00";
    // The grid shows two decimals of the rate; the tax must still use all four.
    QTest::newRow("13.25 % shown 0.13") << "13.25" << "100.00" << "100.00" << "0.1325" << "0.13" << "11.70"
                                        << "88.300221" << "88.30";
    // Empty price and amount cells are read as zero, so every result is a formatted zero rather
    // than an error or an empty text.
    QTest::newRow("empty cells count as 0") << "6" << "" << "" << "0.0600" << "0.06" << "0.00" << "0.000000" << "0.00";
    // The tax and amount without tax come from the amount: 21.20 × 0.06 / 1.06 = 1.20, leaving
    // 20.00. The unit price without tax comes from the price instead: 10.00 / 1.06 = 9.433962.
    QTest::newRow("quantity 1, price differs from amount") << "6" << "10.00" << "21.20" << "0.0600" << "0.06" << "1.20"
                                                           << "9.433962" << "20.00";
    // Amount times rate outgrows 64 bits here; the tax must not come out negative or wrong.
    QTest::newRow("6 % of two million million") << "6" << "2000000000000.00" << "2000000000000.00" << "0.0600" << "0.06"
                                                << "113207547169.81" << "1886792452830.188679" << "1886792452830.19";
    // Here the tax is 13/113 of the amount, rounded to cents. The row checks that the computation
    // keeps its precision even at this size.
    QTest::newRow("13 % of the largest amount") << "13" << "922337203685477.58" << "922337203685477.58" << "0.1300"
                                                << "0.13" << "106109589804523.97" << "816227613880953.610619"
                                                << "816227613880953.61";
}

// The last comparison requires that the amount without tax plus the tax gives back the amount
// exactly (37.74 + 2.26 = 40.00). Any rounding of the tax is therefore absorbed by the amount
// without tax.
void tst_penalty_tax::lineTax() {
    QFETCH(QString, percent);
    QFETCH(QString, price);
    QFETCH(QString, amount);
    QFETCH(QString, rateFraction);
    QFETCH(QString, rateText);
    QFETCH(QString, tax);
    QFETCH(QString, priceExTax);
    QFETCH(QString, amountExTax);

    // The percent is turned into a fraction, so 6 becomes 0.0600. That fraction is what
    // computeLineTax and the catalog work with.
    const Money rate = refund::rateFromPercent(Money::parse(percent));
    QCOMPARE(rate.format(4), rateFraction);
    const refund::LineTax t = refund::computeLineTax(price, amount, rate);
    QCOMPARE(t.rateText, rateText);
    QCOMPARE(t.taxText, tax);
    QCOMPARE(t.unitPriceExTax, priceExTax);
    QCOMPARE(t.amountExTax, amountExTax);
    QCOMPARE((Money::parse(t.amountExTax) + Money::parse(t.taxText)), Money::parse(amount));
}

void tst_penalty_tax::totalsOverSeveralLines() {
    // Each pair is an amount and its tax, and an empty pair counts as zero. The income is the
    // amount minus the tax: 150.00 − 8.49 = 141.51.
    const refund::PenaltyTotals t = refund::computeTotals({{"100.00", "5.66"}, {"50.00", "2.83"}, {"", ""}});
    QCOMPARE(t.amount, QStringLiteral("150.00"));
    QCOMPARE(t.tax, QStringLiteral("8.49"));
    QCOMPARE(t.income, QStringLiteral("141.51"));
    // With no lines at all, the totals are still formatted zeros.
    const refund::PenaltyTotals none = refund::computeTotals({});
    QCOMPARE(none.amount, QStringLiteral("0.00"));
    QCOMPARE(none.income, QStringLiteral("0.00"));
}

void tst_penalty_tax::chosenItemFillsTheLine() {
    refund::TaxItemCatalog catalog;
    // The fields are, in order: charge item code, name, account code, account name, category, rate
    // in percent, tax account, tax item code and tax item name. Item 502 has a zero rate and empty
    // tax fields.
    catalog.setItems({TaxItem{"501", "违约金收入", "6001", "其他业务收入", "其他", Money::parse(u"6"), "222101", "3040",
                              "违约金"},
                      TaxItem{"502", "无税项目", "6002", "收入二", "其他", Money(), "", "", ""}});

    refund::PenaltyLineCells line;
    line[refund::penaltycol::Item] = QStringLiteral("押金");
    line[refund::penaltycol::Quantity] = QStringLiteral("1");
    line[refund::penaltycol::UnitPrice] = QStringLiteral("40.00");
    line[refund::penaltycol::Amount] = QStringLiteral("40.00");
    line[refund::penaltycol::ChargeItem] = QStringLiteral("101");  // the deposit item, until an item is chosen

    // The returned rate is the fraction, 6 % becoming 0.06. The call also records the chosen item
    // as the catalog's current one, which the comparisons below read back.
    const Money rate = refund::applyChosenItem(catalog, line, QStringLiteral("501"), QStringLiteral("违约金收入"));
    QCOMPARE(rate, Money::parse(u"0.06"));
    const QStringList expected = {"违约金收入", "", "", "1", "40.00", "40.00", "0.06", "2.26", "", "6001", "222101",
                                  "501", "3040", "违约金", "37.735849", "37.74"};
    // The item name replaces the deposit name, and the quantity, price and amount stay. The
    // columns left empty stay empty. The charge item 101 gives way to 501, and the tax fields are
    // filled from the catalog.
    QCOMPARE(QStringList(line.begin(), line.end()), expected);
    QCOMPARE(catalog.currentTaxRate, rate);
    QCOMPARE(catalog.currentItemAccountName, QStringLiteral("其他业务收入"));

    // An item without a rate is accepted: no tax, the amounts without tax equal the amounts.
    refund::applyChosenItem(catalog, line, QStringLiteral("502"), QStringLiteral("无税项目"));
    // Choosing an item with no rate clears the previous item's tax account and tax code, instead
    // of keeping the 222101 and 3040 written before.
    QCOMPARE(line[refund::penaltycol::TaxRate], QStringLiteral("0.00"));
    QCOMPARE(line[refund::penaltycol::Tax], QStringLiteral("0.00"));
    QCOMPARE(line[refund::penaltycol::UnitPriceExTax], QStringLiteral("40.000000"));
    QCOMPARE(line[refund::penaltycol::AmountExTax], QStringLiteral("40.00"));
    QCOMPARE(line[refund::penaltycol::TaxAccount], QString());
    QCOMPARE(line[refund::penaltycol::TaxItemCode], QString());
}

void tst_penalty_tax::itemQueryTakesTheOfficeSettingsInTheJoin() {
    openDb();
    for (const char* sql : {
             "INSERT INTO 财务科目 (科目代号, 科目名称) VALUES ('6001', '其他业务收入')",
             "INSERT INTO SETUPSFXM (DH, XM, 收费类别, 对应科目) VALUES ('101', '装修押金', '押金', '2241')",
             "INSERT INTO SETUPSFXM (DH, XM, 收费类别, 对应科目) VALUES ('501', '违约金收入', '其他', '6001')",
             "INSERT INTO SETUPSFXM (DH, XM, 收费类别, 对应科目) VALUES ('301', '物业费', '物业', '6001')",
             "INSERT INTO SETUPSFXM (DH, XM, 收费类别, 终止日期) VALUES ('302', '停用项目', '物业', '2020-01-01')",
             // Settings of this office and of another one for the same item.
             "INSERT INTO 税控盘收费项目设置 (管理处, DH, SKDH, SKXM, 税率, 应税科目) "
             "VALUES ('01', '501', '3040', '违约金', 6, '222101')",
             "INSERT INTO 税控盘收费项目设置 (管理处, DH, SKDH, SKXM, 税率, 应税科目) "
             "VALUES ('02', '501', '9999', '别处', 13, '222199')",
             "INSERT INTO 税控盘收费项目设置 (管理处, DH, SKDH, SKXM, 税率, 应税科目) "
             "VALUES ('02', '301', '3010', '物业', 6, '222102')",
         })
        data::execute(QString::fromUtf8(sql));

    // Office 01 has a setting only for 501. Item 301 has a setting only under office 02, and item
    // 302 has an end date.
    const std::vector<TaxItem> items = refund::queryTaxItems(QStringLiteral("01"));
    QStringList codes;
    for (const TaxItem& i : items)
        codes << i.ChargeItemCode;
    // Every active item of every category, by category then code; the retired one is left out.
    QCOMPARE(codes, QStringList({"501", "101", "301"}));
    // Finds the queried item with the given charge item code.
    const auto byCode = [&](const QString& c) { return *std::find_if(items.begin(), items.end(), [&](const TaxItem& i) {
        return i.ChargeItemCode == c;
    }); };
    const TaxItem penalty = byCode("501");
    // The query keeps the rate in percent, as stored in the settings table. Only the catalog's
    // lookups turn it into a fraction.
    QCOMPARE(penalty.TaxRate, Money::fromUnits(6));
    QCOMPARE(penalty.TaxItemCode, QStringLiteral("3040"));
    QCOMPARE(penalty.TaxAccountCode, QStringLiteral("222101"));
    QCOMPARE(penalty.AccountName, QStringLiteral("其他业务收入"));
    // The other office's setting of 301 does not leak into this office, and the item is still offered.
    const TaxItem fee = byCode("301");
    QCOMPARE(fee.TaxRate, Money());
    QCOMPARE(fee.TaxItemCode, QString());
    // An account that is not in the chart leaves the name empty.
    QCOMPARE(byCode("101").AccountName, QString());

    // No settings at all for an office: every item has rate 0.
    for (const TaxItem& i : refund::queryTaxItems(QStringLiteral("09")))
        QCOMPARE(i.TaxRate, Money());
}

void tst_penalty_tax::itemTreeGroupsByCategory() {
    openDb();
    for (const char* sql : {
             "INSERT INTO SETUPSFXM (DH, XM, 收费类别) VALUES ('12', '乙', '押金')",
             "INSERT INTO SETUPSFXM (DH, XM, 收费类别) VALUES ('11', '甲', '押金')",
             "INSERT INTO SETUPSFXM (DH, XM, 收费类别) VALUES ('01', '丙', 'B类')",
             "INSERT INTO SETUPSFXM (DH, XM, 收费类别) VALUES ('05', '无类别', NULL)",
         })
        data::execute(QString::fromUtf8(sql));

    QStringList shape;
    // Each node is written as parent key > key : text : image. Categories have the key L plus the
    // category name and image 1. Items have the key X plus their code, the text "code name" and
    // image 2. An empty parent key marks the top level.
    for (const refund::ItemTreeNode& n : refund::taxItemTree(refund::queryTaxItems(QStringLiteral("01"))))
        shape << QStringLiteral("%1>%2:%3:%4").arg(n.parentKey, n.key, n.text, n.image);
    // Categories in category order, items in code order within theirs; an item without a category
    // stands at the top level instead of failing the load.
    QCOMPARE(shape, QStringList({">X05:05 无类别:2", ">LB类:B类:1", "LB类>X01:01 丙:2", ">L押金:押金:1",
                                 "L押金>X11:11 甲:2", "L押金>X12:12 乙:2"}));
}

// 查找当前税率 trims the spaces around the code and returns the fraction (13.25 % gives 0.1325). An
// unknown code returns zero and leaves the current item fields as the last match set them.
void tst_penalty_tax::lookupOfAnUnknownCodeKeepsTheCurrentItem() {
    refund::TaxItemCatalog catalog;
    catalog.setItems({TaxItem{"501", "违约金收入", "6001", "收入", "其他", Money::parse(u"13.25"), "2221", "3040", "违约金"}});
    QCOMPARE(catalog.查找当前税率(QStringLiteral(" 501 ")), Money::parse(u"0.1325"));
    QCOMPARE(catalog.查找当前税率(QStringLiteral("999")), Money());
    QCOMPARE(catalog.currentItemCode, QStringLiteral("501"));
    QCOMPARE(catalog.currentItemTaxCode, QStringLiteral("3040"));
}

// QTEST_MAIN supplies main, which runs every private slot. The moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(tst_penalty_tax)
#include "tst_penalty_tax.moc"
