// Filling a layout from a deposit collection: a hand-built layout with item boxes for lines 1 to `lines`
// (two 项目 boxes for line 1), one box of every other column per line, and every header field, filled
// from a small source object standing in for the collection screen.

#include "core/chinese_capitals.h"
#include "layout_print/receipt_sources.h"
#include "support/scripted_host.h"

#include <QTest>

using namespace layout_print;
using core::Money;
using testsupport::ScriptedHost;

namespace {

// Stands in for the collection screen. Header values are fixed except receipt type, property kind
// and household, which tests may overwrite. Grid rows are numbered from 1 and read from `rows`.
struct GridSource : DepositReceiptSource {
    QString type = QStringLiteral("01 押金收据");
    QString kind = QStringLiteral("住宅物业");
    QString household = QStringLiteral("H7");
    std::vector<QStringList> rows;  // columns 0 to 11 of the item rows

    QString receiptType() const override { return type; }
    QString paymentMethod() const override { return QStringLiteral("现金"); }
    QDate issueDate() const override { return QDate(2024, 3, 5); }
    QDate collectionDate() const override { return QDate(2024, 3, 6); }
    QString payer() const override { return QStringLiteral("张三"); }
    QString payerAddress() const override { return QStringLiteral("1栋101"); }
    QString remark() const override { return QStringLiteral("备注一"); }
    QString propertyKind() const override { return kind; }
    QString householdId() const override { return household; }
    // Reports five rows although at most two are filled. The first test's four pending lines after
    // entry 0 show the load reads grid rows 1 to 4, so rows 3 and 4 arrive empty.
    int gridRowCount() const override { return 5; }
    QString gridCell(int row, int column) const override {
        // Rows past the filled ones give an empty cell; QStringList::value also gives an empty
        // string for a column past the end of a short row.
        if (row - 1 >= int(rows.size()))
            return QString();
        return rows[size_t(row - 1)].value(column);
    }
};

// Builds boxes so that index line − 1 of each column array holds that line's box. The inner loop
// covers every array from TextXM up to kBoxArrays, so it relies on all column arrays following
// TextXM in BoxArray.
LoadedLayout layoutWithLines(int lines) {
    LoadedLayout l;
    for (int line = 1; line <= lines; ++line) {
        const QString tag = QString::number(line);
        for (int a = int(BoxArray::TextXM); a < kBoxArrays; ++a)
            l.array(BoxArray(a)).push_back(LayoutBox{tag});
    }
    // The extra line-1 项目 box goes at the back of TextXM, after line `lines`. This leaves box()
    // indexing for the other lines unchanged, and the first test reads this box through back().
    l.array(BoxArray::TextXM).push_back(LayoutBox{QStringLiteral("1")});
    // Every header field starts as 原值, so a field the load does not fill keeps that text, as 户名
    // and 开票方式 do in the first test.
    for (const char16_t* k : {u"付款人", u"合计金额", u"大写", u"备注", u"开票日期", u"票据编号", u"开票人", u"地址",
                              u"收款方式", u"户名", u"开票方式"})
        l.array(BoxArray::Text1).push_back(LayoutBox{QString::fromUtf16(k), QStringLiteral("原值")});
    return l;
}

// Returns the first Text1 box whose tag matches exactly. A keyword that is absent aborts the whole
// test run through qFatal rather than failing one test.
const LayoutBox& field(const LoadedLayout& l, const QString& keyword) {
    for (const LayoutBox& b : l.array(BoxArray::Text1))
        if (b.tag == keyword)
            return b;
    qFatal("no field");
}

// Assumes the array holds its line boxes in line order from index 0; a line past the array's size
// is out of range.
QString box(const LoadedLayout& l, BoxArray a, int line) {
    return l.array(a)[size_t(line - 1)].text;
}

// Columns used by the assertions: 0 item, 1 summary, 2 unit, 3 quantity, 4 unit price, 5 amount, 6
// tax rate, 7 tax, 10 account code, 11 charge item code; 8 and 9 stay empty. The amounts add to
// 1500 + 12.50 = 1512.50.
GridSource twoItems() {
    GridSource s;
    s.rows = {
        {"装修押金", "202301,202302", "次", "2", "750", "1500", "0.06", "84.91", "", "", "2241", "01"},
        {"钥匙押金", "", "把", "0", "", "12.50", "0", "", "", "", "2242", "02"},
    };
    return s;
}

} // namespace

class tst_deposit_source : public QObject {
    Q_OBJECT

private slots:
    void fillsBoxesFieldsAndPendingReceipt() {
        ScriptedHost host;
        GridSource source = twoItems();
        LoadedLayout layout = layoutWithLines(4);
        PrintingState state;
        // A preset amount of 99 that the load must replace with the total rather than add to.
        state.receipt.Amount = Money::fromUnits(99);
        QString loadedName;
        bool printEnabled = true;
        // The loader callback records the layout name it is asked for and reports success by
        // returning true.
        LoadDepositReceiptData(source, QStringLiteral("0000123"), QStringLiteral("李会计"), state, layout,
                               [&](const QString& name) { loadedName = name; return true; }, printEnabled);
        // Nothing is scripted through expect(), so a clean host means the load showed no prompt.
        QVERIFY2(host.clean(), qPrintable(host.report()));
        QVERIFY(printEnabled);
        QCOMPARE(loadedName, depositLayoutName());

        QCOMPARE(box(layout, BoxArray::TextXM, 1), QStringLiteral("装修押金"));
        QCOMPARE(layout.array(BoxArray::TextXM).back().text, QStringLiteral("装修押金"));  // the second line-1 box
        QCOMPARE(box(layout, BoxArray::TextZY, 1), QStringLiteral("202301,202302"));
        QCOMPARE(box(layout, BoxArray::TextDW, 1), QStringLiteral("次"));
        QCOMPARE(box(layout, BoxArray::TextSL, 1), QStringLiteral("2"));
        QCOMPARE(box(layout, BoxArray::TextDJ, 1), QStringLiteral("750"));
        QCOMPARE(box(layout, BoxArray::TextJE, 1), QStringLiteral("1500"));
        // The rate box shows the cell times 100 with two decimals: 0.06 gives 6.00%.
        QCOMPARE(box(layout, BoxArray::TextSLV, 1), QStringLiteral("6.00%"));
        QCOMPARE(box(layout, BoxArray::TextSE, 1), QStringLiteral("84.91"));
        // Zero and empty numbers leave their boxes empty; the amount still counts.
        QCOMPARE(box(layout, BoxArray::TextSL, 2), QString());
        QCOMPARE(box(layout, BoxArray::TextDJ, 2), QString());
        // 12.50 shows as 12.5 because column boxes drop trailing zeros, unlike the 合计金额 field.
        QCOMPARE(box(layout, BoxArray::TextJE, 2), QStringLiteral("12.5"));
        QCOMPARE(box(layout, BoxArray::TextSLV, 2), QString());
        QCOMPARE(box(layout, BoxArray::TextXM, 3), QString());

        QCOMPARE(field(layout, QStringLiteral("付款人")).text, QStringLiteral("张三"));
        // The total 1500 + 12.50 keeps two decimals and is right-aligned, while other fields stay
        // left-aligned.
        QCOMPARE(field(layout, QStringLiteral("合计金额")).text, QStringLiteral("1512.50"));
        QVERIFY(field(layout, QStringLiteral("合计金额")).alignRight);
        QVERIFY(!field(layout, QStringLiteral("付款人")).alignRight);
        // Checked against the same conversion applied to the total's text, so the capitals follow
        // 1512.50.
        QCOMPARE(field(layout, QStringLiteral("大写")).text, core::AmountToChineseCapitals(QStringLiteral("1512.50")));
        QCOMPARE(field(layout, QStringLiteral("备注")).text, QStringLiteral("备注一"));
        // Dates are year/month/day without zero padding: 5 March 2024 gives 2024/3/5.
        QCOMPARE(field(layout, QStringLiteral("开票日期")).text, QStringLiteral("2024/3/5"));
        QCOMPARE(field(layout, QStringLiteral("票据编号")).text, QStringLiteral("0000123"));
        QCOMPARE(field(layout, QStringLiteral("开票人")).text, QStringLiteral("李会计"));
        QCOMPARE(field(layout, QStringLiteral("地址")).text, QStringLiteral("1栋101"));
        QCOMPARE(field(layout, QStringLiteral("收款方式")).text, QStringLiteral("现金"));
        QCOMPARE(field(layout, QStringLiteral("户名")).text, QStringLiteral("原值"));
        QCOMPARE(field(layout, QStringLiteral("开票方式")).text, QStringLiteral("原值"));

        // The amount ends at the total 1512.5, not 99 + 1512.5.
        QCOMPARE(state.receipt.Amount, Money::parse(u"1512.5"));
        QCOMPARE(state.receipt.PaymentMethodName, QStringLiteral("现金"));
        QCOMPARE(state.receipt.IssueDate, QStringLiteral("2024/3/5"));
        QCOMPARE(state.receipt.CollectionDate, QStringLiteral("2024/3/6"));
        QCOMPARE(state.receipt.HouseholdId, QStringLiteral("H7"));
        QCOMPARE(state.receipt.PayerAddress, QStringLiteral("1栋101"));
        QCOMPARE(state.receipt.PreIssued, 0);
        QVERIFY(state.receipt.TaxAmount.isZero());
        // Entry 0 holds nothing; the four grid rows follow, empty ones included.
        QCOMPARE(state.PendingLines.size(), size_t(5));
        QVERIFY(state.PendingLines[0].ItemName.isEmpty());
        const data::ReceiptLine& first = state.PendingLines[1];
        QCOMPARE(first.Quantity, QStringLiteral("2"));
        QCOMPARE(first.UnitPrice, Money::fromUnits(750));
        QCOMPARE(first.TaxRate, QStringLiteral("0.06"));
        QCOMPARE(first.TaxAmount, Money::parse(u"84.91"));
        QCOMPARE(first.AccountCode, QStringLiteral("2241"));
        QCOMPARE(first.ChargeItemCode, QStringLiteral("01"));
        QVERIFY(first.TaxAccountCode.isEmpty());
        QVERIFY(!first.NonRoutine);
    }

    // The household is kept only for a residential payer; another payer clears an earlier one.
    void householdOnlyForResidential() {
        ScriptedHost host;
        GridSource source = twoItems();
        // Any kind other than 住宅物业 counts as non-residential.
        source.kind = QStringLiteral("商业物业");
        LoadedLayout layout = layoutWithLines(4);
        PrintingState state;
        state.receipt.HouseholdId = QStringLiteral("OLD");
        bool printEnabled = true;
        LoadDepositReceiptData(source, {}, {}, state, layout, [](const QString&) { return true; }, printEnabled);
        QVERIFY(state.receipt.HouseholdId.isEmpty());
    }

    void noLayoutFound() {
        ScriptedHost host;
        host.expect(QStringLiteral("没有找到自定义票据格式设置！"));
        GridSource source = twoItems();
        LoadedLayout layout;
        PrintingState state;
        bool printEnabled = true;
        // The loader returns false, which stands for no layout found.
        LoadDepositReceiptData(source, {}, {}, state, layout, [](const QString&) { return false; }, printEnabled);
        QVERIFY2(host.clean(), qPrintable(host.report()));
        QCOMPARE(host.last().title, QStringLiteral("系统提示"));
        QCOMPARE(host.last().icon, ui::Icon::Information);
        // Printing stays enabled and the layout untouched. PendingLines keeps only entry 0, so no
        // grid row is read after a failed load.
        QVERIFY(printEnabled);
        QVERIFY(layout.isEmpty());
        QCOMPARE(state.PendingLines.size(), size_t(1));
    }

    // Item boxes for three lines only: row 4 (even without an item) stops the filling and printing.
    void layoutWithTooFewLines() {
        ScriptedHost host;
        host.expect(QStringLiteral("您所选择的自定义票据格式的行数少于应打票据的行数，请重新选择自定义票据格式"));
        GridSource source = twoItems();
        LoadedLayout layout = layoutWithLines(3);
        PrintingState state;
        bool printEnabled = true;
        // The three-line layout meets grid row 4, which has no line boxes.
        LoadDepositReceiptData(source, {}, {}, state, layout, [](const QString&) { return true; }, printEnabled);
        QVERIFY2(host.clean(), qPrintable(host.report()));
        QCOMPARE(host.last().buttons, ui::Buttons::Ok);
        QVERIFY(host.last().title.isEmpty());
        // The only case here that switches printing off.
        QVERIFY(!printEnabled);
        // The header fields are still filled, with the rows read so far.
        QCOMPARE(field(layout, QStringLiteral("合计金额")).text, QStringLiteral("1512.50"));
    }

    void formats_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("rate");
        // Whole numbers show unchanged; the rate is 1500 × 100 = 150000.00%.
        QTest::newRow("whole") << "1500" << "1500" << "150000.00%";
        QTest::newRow("trailing zero") << "12.50" << "12.5" << "1250.00%";
        QTest::newRow("zero") << "0" << "" << "";
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("leading number") << "15abc" << "15" << "1500.00%";
        // Parsing takes the leading number and skips blanks inside it: " 1 5 abc" reads as 15.
        QTest::newRow("blanks inside") << " 1 5 abc" << "15" << "1500.00%";
        QTest::newRow("fraction") << "0.06" << "0.06" << "6.00%";
        // Four decimals are kept and a half rounds up: 0.12345 becomes 0.1235, shown as 12.35%.
        QTest::newRow("rate rounding") << "0.12345" << "0.1235" << "12.35%";
    }
    void formats() {
        QFETCH(QString, cell);
        QFETCH(QString, number);
        QFETCH(QString, rate);
        // Both formatters take the parsed Money; zero or empty input gives an empty box in both.
        QCOMPARE(boxNumber(Money::parse(cell)), number);
        QCOMPARE(boxRate(Money::parse(cell)), rate);
    }
};

QTEST_MAIN(tst_deposit_source)
#include "tst_deposit_source.moc"
