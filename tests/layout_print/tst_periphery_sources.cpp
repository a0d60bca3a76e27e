// The data sources of the suite's other receipt kinds, fed by small source objects: a hand-built layout
// with item boxes for lines 1 to `lines` and one field of every keyword, each field starting as "原值".

#include "core/chinese_capitals.h"
#include "core/clock.h"
#include "layout_print/periphery_sources.h"
#include "support/scripted_host.h"

#include <QTest>

#include <memory>

using namespace layout_print;
using core::Money;
using testsupport::ScriptedHost;

namespace {

const QString kTooFewLines = QStringLiteral("您所选择的自定义票据格式的行数少于应打票据的行数，请重新选择自定义票据格式");

// Builds the layout from scratch, with no database. Every item-box array from TextXM to the last
// gets one box per line, tagged with the line number as text ("1", "2", …) and holding "旧". A test
// that later finds "旧" in a box knows the source under test left that box alone.
LoadedLayout layoutWithLines(int lines) {
    LoadedLayout l;
    for (int line = 1; line <= lines; ++line)
        for (int a = int(BoxArray::TextXM); a < kBoxArrays; ++a)
            l.array(BoxArray(a)).push_back(LayoutBox{QString::number(line), QStringLiteral("旧")});
    // Twelve keyword fields go into Text1, each holding "原值". The expectations use "原值" to mean
    // the source never wrote that keyword.
    for (const char16_t* k : {u"付款人", u"合计金额", u"大写", u"备注", u"开票日期", u"票据编号", u"开票人", u"地址",
                              u"收款方式", u"户名", u"开票方式", u"其他"})
        l.array(BoxArray::Text1).push_back(LayoutBox{QString::fromUtf16(k), QStringLiteral("原值")});
    return l;
}

// Only the first Text1 box with a matching tag is returned. "(none)" comes back for a missing
// keyword, so a comparison against an empty expected value still fails.
QString field(const LoadedLayout& l, const QString& keyword) {
    for (const LayoutBox& b : l.array(BoxArray::Text1))
        if (b.tag == keyword)
            return b.text;
    return QStringLiteral("(none)");
}

QString box(const LoadedLayout& l, BoxArray a, int line) {
    return l.array(a)[size_t(line - 1)].text;
}

// Grid-backed source for the exchange receipt. The column count is taken from row 0, and cells
// come from rows.
struct Exchange : ExchangeReceiptSource {
    std::vector<QStringList> rows;
    int gridColumnCount() const override { return rows.empty() ? 0 : int(rows[0].size()); }
    int gridRowCount() const override { return int(rows.size()); }
    // QStringList::value returns an empty string for a column past the row's end. Short rows
    // therefore read as blank cells.
    QString gridCell(int r, int c) const override { return rows[size_t(r)].value(c); }
    QString payer() const override { return QStringLiteral("换票人"); }
};

// Row 1 of a 41-column grid (four groups) named "调换格式": `filled` groups with amounts 10, 20, 30, …
Exchange exchange(int filled, int columns = 41) {
    // Row 0 stays blank. All grid content sits in row 1, which carries the layout name in column
    // 0.
    Exchange e;
    e.rows.resize(2);
    for (auto& r : e.rows)
        for (int c = 0; c < columns; ++c)
            r << QString();
    e.rows[1][0] = QStringLiteral("调换格式");
    // Groups start at columns 9, 17, 25 and 33. A group is written only if its amount column c+5
    // fits: with 41 columns all four fit (33+5 = 38). With 16 columns only the first fits (9+5 =
    // 14), yet exchangeGroups expects that grid to be read as empty.
    for (int n = 0; n < 4 && 9 + 8 * n + 5 < columns; ++n) {
        if (n >= filled)
            continue;
        const int c = 9 + 8 * n;
        e.rows[1][c] = QStringLiteral("项目%1").arg(n + 1);
        e.rows[1][c + 1] = QStringLiteral("说明");
        e.rows[1][c + 3] = QStringLiteral("1.50");
        // Group n gets amount (n+1)*10, so three filled groups give 10+20+30 = 60.
        e.rows[1][c + 5] = QString::number((n + 1) * 10);
    }
    return e;
}

struct Internal : InternalExchangeReceiptSource {
    // Row 0 is a heading row, so item rows start at row 1.
    std::vector<QStringList> rows{{"", "项目", "摘要", "单位", "数量", "单价", "金额"}};
    QString layoutName() const override { return QStringLiteral("内换格式"); }
    int gridRowCount() const override { return int(rows.size()); }
    QString gridCell(int r, int c) const override { return rows[size_t(r)].value(c); }
    QString payer() const override { return QStringLiteral("内换人"); }
};

struct Charge : ChargeLinesSource {
    int check = 0;
    // Row 0 of rows and data is a heading slot with row data 0. add() keeps the two vectors the
    // same length, so rowData(r) always matches gridCell(r, …).
    std::vector<QStringList> rows{{"heading"}};
    std::vector<int> data{0};
    QString receiptType() const override { return QStringLiteral("05 收费 格式"); }
    QString paymentMethod() const override { return QStringLiteral("转账"); }
    QString issueDate() const override { return QStringLiteral("2024/3/5"); }
    QString collectionDate() const override { return QStringLiteral("2024-03-06"); }
    QString payer() const override { return QStringLiteral("王五"); }
    QString payerAddress() const override { return QStringLiteral("2栋"); }
    QString remark() const override { return QStringLiteral("备"); }
    QString taxTotal() const override { return QStringLiteral("3.5"); }
    QString householdId() const override { return QStringLiteral("88"); }
    // The check value 0, 1 or 2 is returned as the pre-issue state. The charge test expects 1 and
    // 2 to give the same fields.
    int preIssued() const override { return check; }
    int gridRowCount() const override { return int(rows.size()); }
    QString gridCell(int r, int c) const override { return rows[size_t(r)].value(c); }
    int rowData(int r) const override { return data[size_t(r)]; }
    void add(const QStringList& row, int rowData) {
        rows.push_back(row);
        data.push_back(rowData);
    }
};

} // namespace

class tst_periphery_sources : public QObject {
    Q_OBJECT

private slots:
    // The exchange expectations read the issue date from this fixed clock, formatted
    // year/month/day without leading zeros.
    void init() { clock_ = std::make_unique<core::FixedClock>(QDateTime(QDate(2024, 5, 6), QTime(9, 0))); }
    void cleanup() { clock_.reset(); }

    void renovationLoadsOnly() {
        ScriptedHost host;
        PrintingState state;
        state.receipt.Amount = Money::fromUnits(5);
        QString loaded;
        获取装修票据数据(QStringLiteral("装修格式"), state, [&](const QString& n) { loaded = n; return true; });
        QCOMPARE(loaded, QStringLiteral("装修格式"));
        // A leftover amount of 5 is expected to be reset to zero, and the payment method set to
        // cash.
        QVERIFY(state.receipt.Amount.isZero());
        QCOMPARE(state.receipt.PaymentMethodName, QStringLiteral("现金"));
        host.expect(QStringLiteral("没有找到自定义票据格式设置"));
        // When the loader fails, the message is expected with an Ok button and no title.
        获取装修票据数据(QStringLiteral("无"), state, [](const QString&) { return false; });
        QVERIFY2(host.clean(), qPrintable(host.report()));
        QCOMPARE(host.last().buttons, ui::Buttons::Ok);
        QVERIFY(host.last().title.isEmpty());
    }

    void exchangeGroups_data() {
        QTest::addColumn<int>("filled");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("layoutLines");
        QTest::addColumn<QString>("total");
        QTest::addColumn<bool>("tooFew");
        QTest::newRow("three groups") << 3 << 41 << 4 << "60.00" << false;
        QTest::newRow("first group empty") << 0 << 41 << 4 << "0.00" << false;
        // Even though the helper wrote group 1 into columns 9 to 14, this case expects a total of
        // 0.00 and untouched item boxes.
        QTest::newRow("grid of 16 columns") << 1 << 16 << 4 << "0.00" << false;
        // With four groups and two lines, the total is 60.00 rather than 100. Groups 10, 20 and 30
        // count, the group of 40 does not, and printing is switched off.
        QTest::newRow("layout of two lines") << 4 << 41 << 2 << "60.00" << true;
    }
    void exchangeGroups() {
        QFETCH(int, filled);
        QFETCH(int, columns);
        QFETCH(int, layoutLines);
        QFETCH(QString, total);
        QFETCH(bool, tooFew);
        ScriptedHost host;
        if (tooFew)
            host.expect(kTooFewLines);
        LoadedLayout layout = layoutWithLines(layoutLines);
        PrintingState state;
        // printEnabled starts true so the test can see the source clear it.
        bool printEnabled = true;
        QString loaded;
        获取调换票处理数据(exchange(filled, columns), 1, QStringLiteral("李会计"), state, layout,
                           [&](const QString& n) { loaded = n; return true; }, printEnabled);
        QVERIFY2(host.clean(), qPrintable(host.report()));
        QCOMPARE(loaded, QStringLiteral("调换格式"));
        QCOMPARE(printEnabled, !tooFew);
        QCOMPARE(field(layout, QStringLiteral("合计金额")), total);
        QCOMPARE(field(layout, QStringLiteral("大写")), core::AmountToChineseCapitals(total));
        QCOMPARE(field(layout, QStringLiteral("付款人")), QStringLiteral("换票人"));
        QCOMPARE(field(layout, QStringLiteral("备注")), QString());
        QCOMPARE(field(layout, QStringLiteral("票据编号")), QStringLiteral("<打印时自动生成>"));
        QCOMPARE(field(layout, QStringLiteral("开票日期")), QStringLiteral("2024/5/6"));
        QCOMPARE(field(layout, QStringLiteral("开票人")), QStringLiteral("李会计"));
        QCOMPARE(field(layout, QStringLiteral("地址")), QStringLiteral("原值"));
        QCOMPARE(state.receipt.PaymentMethodName, QStringLiteral("现金"));
        if (filled > 0 && columns > 16) {
            QCOMPARE(box(layout, BoxArray::TextXM, 1), QStringLiteral("项目1"));
            QCOMPARE(box(layout, BoxArray::TextSL, 1), QStringLiteral("1.50"));  // as it stands
            QCOMPARE(box(layout, BoxArray::TextSLV, 1), QStringLiteral("旧"));   // rates are not filled
        } else {
            QCOMPARE(box(layout, BoxArray::TextXM, 1), QStringLiteral("旧"));
        }
        if (filled == 3)
            QCOMPARE(box(layout, BoxArray::TextXM, 4), QStringLiteral("旧"));
    }

    void internalExchange() {
        ScriptedHost host;
        Internal source;
        // Amounts of 10 and -30 sum to -20.00, while the capitals are expected for 20.00, the
        // amount without its sign.
        source.rows.push_back({"", "甲", "说明", "个", "2", "5", "10"});
        source.rows.push_back({});
        source.rows.push_back({"", "丙", "", "", "", "", "-30"});
        LoadedLayout layout = layoutWithLines(4);
        PrintingState state;
        bool printEnabled = true;
        获取内换票处理数据(source, QStringLiteral("李会计"), state, layout, [](const QString&) { return true; }, printEnabled);
        QVERIFY2(host.clean(), qPrintable(host.report()));
        QCOMPARE(box(layout, BoxArray::TextXM, 1), QStringLiteral("甲"));
        QCOMPARE(box(layout, BoxArray::TextXM, 2), QString());  // an empty row keeps its line
        QCOMPARE(box(layout, BoxArray::TextXM, 3), QStringLiteral("丙"));
        QCOMPARE(field(layout, QStringLiteral("合计金额")), QStringLiteral("-20.00"));
        QCOMPARE(field(layout, QStringLiteral("大写")), core::AmountToChineseCapitals(QStringLiteral("20.00")));
        QCOMPARE(field(layout, QStringLiteral("付款人")), QStringLiteral("内换人"));
    }

    void charge_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("check");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("mode");
        // Online, the payment method shows and the issuing mode stays empty whatever the check
        // value is.
        QTest::newRow("online") << true << 1 << "转账" << "";
        QTest::newRow("charge, unticked") << false << 0 << "转账" << "";
        // Offline with check 1 or 2, the method is blank and the mode reads "预开". Offline with
        // check 0, it behaves like online.
        QTest::newRow("charge, pre-issued") << false << 1 << "" << "预开";
        QTest::newRow("charge, greyed") << false << 2 << "" << "预开";
    }
    void charge() {
        QFETCH(bool, online);
        QFETCH(int, check);
        QFETCH(QString, method);
        QFETCH(QString, mode);
        ScriptedHost host;
        Charge source;
        source.check = check;
        // Cells in order: item, periods, unit, quantity, price, amount, rate, tax, blank, account
        // code, charge item code, tax account code. Row data 1 marks a routine line.
        source.add({"物业费", "202301,202302", "月", "0", "12.50", "25", "0", "0", "", "6001", "01", "2221"}, 1);
        source.add({"水费", "", "吨", "3", "2", "6", "0.06", "0.34", "", "6002", "02", ""}, 2);
        LoadedLayout layout = layoutWithLines(3);
        PrintingState state;
        state.receipt.HouseholdId = QStringLiteral("旧户");
        bool printEnabled = true;
        QString loaded;
        const auto load = [&](const QString& n) { loaded = n; return true; };
        if (online)
            获取线上收费数据(source, QStringLiteral("李会计"), state, layout, load, printEnabled);
        else
            LoadChargeReceiptData(source, QStringLiteral("李会计"), state, layout, load, printEnabled);
        QVERIFY2(host.clean(), qPrintable(host.report()));
        QCOMPARE(loaded, QStringLiteral("收费"));
        QVERIFY(printEnabled);
        // Zero values show as 0 and 0.00%.
        QCOMPARE(box(layout, BoxArray::TextSL, 1), QStringLiteral("0"));
        // The price "12.50" is expected without its trailing zero, and a rate of 0.06 as "6.00%".
        QCOMPARE(box(layout, BoxArray::TextDJ, 1), QStringLiteral("12.5"));
        QCOMPARE(box(layout, BoxArray::TextSLV, 1), QStringLiteral("0.00%"));
        QCOMPARE(box(layout, BoxArray::TextSE, 1), QStringLiteral("0"));
        QCOMPARE(box(layout, BoxArray::TextSLV, 2), QStringLiteral("6.00%"));
        QCOMPARE(box(layout, BoxArray::TextXM, 3), QStringLiteral("旧"));
        QCOMPARE(field(layout, QStringLiteral("合计金额")), QStringLiteral("31.00"));
        QCOMPARE(field(layout, QStringLiteral("户名")), QStringLiteral("王五"));
        QCOMPARE(field(layout, QStringLiteral("地址")), QStringLiteral("2栋"));
        QCOMPARE(field(layout, QStringLiteral("备注")), QStringLiteral("备"));
        QCOMPARE(field(layout, QStringLiteral("开票日期")), QStringLiteral("2024/3/5"));
        QCOMPARE(field(layout, QStringLiteral("票据编号")), QStringLiteral("<打印完成后自动生成>"));
        QCOMPARE(field(layout, QStringLiteral("收款方式")), method);
        QCOMPARE(field(layout, QStringLiteral("开票方式")), mode);
        QCOMPARE(field(layout, QStringLiteral("其他")), QStringLiteral("原值"));
        // Only the offline path is expected to copy the check value into the receipt. Only the
        // online path takes the household id from the source; offline keeps the earlier "旧户".
        QCOMPARE(state.receipt.PreIssued, online ? 0 : check);
        QCOMPARE(state.receipt.PaymentMethodName, QStringLiteral("转账"));
        QCOMPARE(state.receipt.CollectionDate, QStringLiteral("2024-03-06"));
        QCOMPARE(state.receipt.TaxAmount, Money::parse(u"3.5"));
        QCOMPARE(state.receipt.HouseholdId, online ? QStringLiteral("88") : QStringLiteral("旧户"));
        // PendingLines mirrors the grid, heading slot included, so two items give three entries.
        // The entry for row data 2 is marked non-routine.
        QCOMPARE(state.PendingLines.size(), size_t(3));
        QVERIFY(!state.PendingLines[1].NonRoutine);
        QVERIFY(state.PendingLines[2].NonRoutine);
        QCOMPARE(state.PendingLines[1].AccountCode, QStringLiteral("6001"));
        QCOMPARE(state.PendingLines[1].ChargeItemCode, QStringLiteral("01"));
        QCOMPARE(state.PendingLines[1].TaxAccountCode, QStringLiteral("2221"));
    }

    // A grid of four lines on a layout of three: the message at line 4, whose amount still counts.
    void chargeWithTooFewLines() {
        ScriptedHost host;
        host.expect(kTooFewLines);
        Charge source;
        // Four rows of amount 10 each, on a three-line layout.
        for (int i = 0; i < 4; ++i)
            source.add({QStringLiteral("项%1").arg(i + 1), "", "", "1", "1", "10"}, 1);
        LoadedLayout layout = layoutWithLines(3);
        PrintingState state;
        bool printEnabled = true;
        LoadChargeReceiptData(source, {}, state, layout, [](const QString&) { return true; }, printEnabled);
        QVERIFY2(host.clean(), qPrintable(host.report()));
        QVERIFY(!printEnabled);
        QCOMPARE(field(layout, QStringLiteral("合计金额")), QStringLiteral("40.00"));
        // All four grid rows are kept as pending lines, plus the heading slot, giving five.
        QCOMPARE(state.PendingLines.size(), size_t(5));
    }

    void chargeWithoutLayout() {
        ScriptedHost host;
        host.expect(QStringLiteral("没有找到自定义票据格式设置"));
        Charge source;
        source.add({"物业费"}, 1);
        LoadedLayout layout;
        PrintingState state;
        bool printEnabled = true;
        // The loader fails, so the header is still expected to be read but no grid row becomes a
        // pending line. Only the heading slot remains.
        获取线上收费数据(source, {}, state, layout, [](const QString&) { return false; }, printEnabled);
        QVERIFY2(host.clean(), qPrintable(host.report()));
        QCOMPARE(state.PendingLines.size(), size_t(1));
        QCOMPARE(state.receipt.IssueDate, QStringLiteral("2024/3/5"));
    }

private:
    std::unique_ptr<core::FixedClock> clock_;
};

QTEST_MAIN(tst_periphery_sources)
#include "tst_periphery_sources.moc"
