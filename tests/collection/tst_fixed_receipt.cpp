// The fixed deposit receipt: every text, position, font and line of the page model, how the entries fill
// it, and the page printed to a PDF whose text positions, read back with pdftotext, match the model.

#include "collection/fixed_receipt.h"
#include "support/pdf_words.h"
#include "ui/print_page.h"

#include <QPageLayout>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr double kTolerance = 0.3; // mm

collection::FixedReceiptValues sample() {
    collection::FixedReceiptValues v;
    v.officeItem = QStringLiteral("01 阳光花园管理处");
    v.receiptNo = QStringLiteral("00000007");
    v.payer = QStringLiteral("张三");
    v.address = QStringLiteral("阳光花园1号楼101室");
    v.collector = QStringLiteral("李丽");
    v.paymentMethod = QStringLiteral("现金");
    v.collectionDate = QStringLiteral("2024-03-05");
    v.rows[0] = {QStringLiteral("装修押金"), QStringLiteral("二期装修"), QStringLiteral("项"),
                 QStringLiteral("1"),        QStringLiteral("1000"),     QStringLiteral("1000")};
    v.rows[1] = {QStringLiteral("门禁卡押金"), QStringLiteral("两张"),   QStringLiteral("张"),
                 QStringLiteral("2"),          QStringLiteral("117.25"), QStringLiteral("234.5")};
    v.total = QStringLiteral("1234.50");
    return v;
}

} // namespace

class tst_fixed_receipt : public QObject {
    Q_OBJECT

private slots:
    void page();
    void texts_data();
    void texts();
    void lines_data();
    void lines();
    void printOrder();
    void itemRows();
    void officeAndTotal_data();
    void officeAndTotal();
    void pdfMatchesTheModel();
};

void tst_fixed_receipt::page() {
    const ui::PrintPage p = collection::fixedReceiptPage(sample());
    QCOMPARE(p.size, QSizeF(198.70, 130.00));
    QVERIFY(!p.linesFirst);
    QCOMPARE(int(p.texts.size()), 15 + 7 + 24 + 2);
    QCOMPARE(int(p.lines.size()), 15);
}

void tst_fixed_receipt::texts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("size");
    QTest::addColumn<bool>("bold");
    const auto row = [](const char* name, const char* text, double left, double top, double size = 9,
                        bool bold = false) {
        QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(text) << left << top << size << bold;
    };
    row("Label2(0)", "押 金 收 据", 83.87, 11.11, 14.25, true);
    row("Label2(14)", "小   区：", 12.44, 20.11);
    row("Label2(1)", "编号：", 123.30, 20.11);
    row("Label2(2)", "付款人：", 12.17, 25.66);
    row("Label2(3)", "地址：", 123.30, 25.66);
    row("Label2(4)", "押金项目", 25.14, 35.98);
    row("Label2(5)", "摘要", 75.67, 35.98);
    row("Label2(6)", "单位", 117.21, 35.98);
    row("Label2(7)", "数量", 132.56, 35.98);
    row("Label2(8)", "单价", 151.87, 35.98);
    row("Label2(9)", "金额", 175.95, 35.98);
    row("Label2(10)", "合计大写", 14.29, 92.87);
    row("Label2(11)", "收款人：", 12.70, 102.66);
    row("Label2(12)", "收款方式：", 80.70, 102.66);
    row("Label2(13)", "收款日期：", 154.78, 102.66);
    row("Label3(6)", "阳光花园管理处", 25.14, 20.37);
    row("Label3(0)", "00000007", 133.09, 20.11);
    row("Label3(1)", "张三", 25.14, 25.93);
    row("Label3(2)", "阳光花园1号楼101室", 133.35, 25.66);
    row("Label3(3)", "李丽", 26.19, 102.66);
    row("Label3(4)", "现金", 97.63, 102.92);
    row("Label3(5)", "2024-03-05", 170.39, 102.92);
    row("Label10", "壹仟贰佰叁拾肆圆伍角", 36.25, 92.60);
    row("Label11", "1234.50", 177.27, 92.87);
    // The first item row (its unit a little lower), then the second; price and amount with two decimals.
    row("Label4(0)", "装修押金", 8.73, 47.36);
    row("Label4(1)", "二期装修", 55.03, 47.36);
    row("Label4(2)", "项", 113.24, 47.62);
    row("Label4(3)", "1", 132.56, 47.36);
    row("Label4(4)", "1000.00", 155.31, 47.36);
    row("Label4(5)", "1000.00", 181.50, 47.36);
    row("Label5(0)", "门禁卡押金", 8.73, 58.74);
    row("Label5(2)", "张", 113.24, 58.74);
    row("Label5(4)", "117.25", 155.31, 58.74);
    row("Label5(5)", "234.50", 181.50, 58.74);
    row("Label8(0)", "", 8.73, 70.11);
    row("Label9(5)", "", 181.50, 81.49);
}

void tst_fixed_receipt::texts() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(double, left);
    QFETCH(double, top);
    QFETCH(double, size);
    QFETCH(bool, bold);
    const ui::PrintPage p = collection::fixedReceiptPage(sample());
    const ui::PageText* t = p.text(name);
    QVERIFY(t);
    QCOMPARE(t->text, text);
    QCOMPARE(t->topLeft, QPointF(left, top));
    QCOMPARE(t->font.family, QStringLiteral("微软雅黑"));
    QCOMPARE(t->font.pointSize, size);
    QCOMPARE(t->font.bold, bold);
    QVERIFY(!t->alignRight);
}

void tst_fixed_receipt::lines_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    const auto line = [](const char* name, double x1, double y1, double x2, double y2) {
        QTest::newRow(name) << QString::fromUtf8(name) << QPointF(x1, y1) << QPointF(x2, y2);
    };
    line("Line1(0)", 6.88, 32.28, 192.09, 32.28);
    line("Line1(1)", 6.88, 43.66, 192.09, 43.66);
    line("Line1(2)", 6.61, 55.03, 192.09, 55.03);
    line("Line1(3)", 6.61, 66.41, 192.09, 66.41);
    line("Line1(4)", 6.61, 77.79, 192.09, 77.79);
    line("Line1(5)", 6.61, 89.16, 192.09, 89.16);
    line("Line1(6)", 6.61, 100.54, 192.09, 100.54);
    line("Line2(0)", 6.61, 32.28, 6.61, 100.54);
    line("Line2(1)", 192.09, 32.28, 192.09, 100.54);
    line("Line2(2)", 166.16, 32.54, 166.16, 100.81);
    line("Line2(3)", 142.61, 32.28, 142.61, 89.16);
    line("Line2(4)", 126.47, 32.54, 126.47, 89.16);
    line("Line2(5)", 111.12, 32.28, 111.12, 89.16);
    line("Line2(6)", 53.18, 32.54, 53.18, 89.16);
    line("Line2(7)", 34.13, 89.16, 34.13, 100.54);
}

void tst_fixed_receipt::lines() {
    QFETCH(QString, name);
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    const ui::PageLine* l = collection::fixedReceiptPage(sample()).line(name);
    QVERIFY(l);
    QCOMPARE(l->from, from);
    QCOMPARE(l->to, to);
    QCOMPARE(l->width, 1);
}

void tst_fixed_receipt::printOrder() {
    const ui::PrintPage p = collection::fixedReceiptPage(sample());
    QStringList expected;
    for (int i = 0; i <= 14; ++i)
        expected << QStringLiteral("Label2(%1)").arg(i);
    for (int i = 0; i <= 6; ++i)
        expected << QStringLiteral("Label3(%1)").arg(i);
    for (const char* array : {"Label4", "Label5", "Label8", "Label9"})
        for (int i = 0; i <= 5; ++i)
            expected << QStringLiteral("%1(%2)").arg(QLatin1String(array)).arg(i);
    expected << QStringLiteral("Label10") << QStringLiteral("Label11");
    QStringList names;
    for (const ui::PageText& t : p.texts)
        names << t.name;
    QCOMPARE(names, expected);
    QStringList lineNames;
    for (const ui::PageLine& l : p.lines)
        lineNames << l.name;
    QCOMPARE(lineNames.first(), QStringLiteral("Line1(0)"));
    QCOMPARE(lineNames.at(7), QStringLiteral("Line2(0)"));
    QCOMPARE(lineNames.last(), QStringLiteral("Line2(7)"));
}

void tst_fixed_receipt::itemRows() {
    collection::FixedReceiptValues v = sample();
    // A price that is no number is shown as typed; a row after an empty item is not shown.
    v.rows[1][4] = QStringLiteral("面议");
    v.rows[3] = {QStringLiteral("车位押金"), {}, {}, QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("5")};
    const ui::PrintPage p = collection::fixedReceiptPage(v);
    QCOMPARE(p.text(QStringLiteral("Label5(4)"))->text, QStringLiteral("面议"));
    QCOMPARE(p.text(QStringLiteral("Label5(3)"))->text, QStringLiteral("2"));
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(p.text(collection::itemTextName(2, i))->text, QString());
        QCOMPARE(p.text(collection::itemTextName(3, i))->text, QString());
    }
}

void tst_fixed_receipt::officeAndTotal_data() {
    QTest::addColumn<QString>("office");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("officeShown");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("figures");
    QTest::newRow("code and name") << "01 阳光花园"
                                   << "1234.5"
                                   << "阳光花园"
                                   << "壹仟贰佰叁拾肆圆伍角"
                                   << "1234.50";
    QTest::newRow("no blank: shown whole") << "阳光花园"
                                           << "100"
                                           << "阳光花园"
                                           << "壹佰圆整"
                                           << "100.00";
    QTest::newRow("empty total") << "01 A B"
                                 << ""
                                 << "A B"
                                 << ""
                                 << "0.00";
}

void tst_fixed_receipt::officeAndTotal() {
    QFETCH(QString, office);
    QFETCH(QString, total);
    QFETCH(QString, officeShown);
    QFETCH(QString, words);
    QFETCH(QString, figures);
    collection::FixedReceiptValues v = sample();
    v.officeItem = office;
    v.total = total;
    const ui::PrintPage p = collection::fixedReceiptPage(v);
    QCOMPARE(p.text(QStringLiteral("Label3(6)"))->text, officeShown);
    QCOMPARE(p.text(QStringLiteral("Label10"))->text, words);
    QCOMPARE(p.text(QStringLiteral("Label11"))->text, figures);
}

void tst_fixed_receipt::pdfMatchesTheModel() {
    const ui::PrintPage p = collection::fixedReceiptPage(sample());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("receipt.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QString error;
    QVERIFY2(ui::printPage(p, printer, &error), qPrintable(error));
    const QVector<testsupport::PdfWord> words = testsupport::readPdfWords(pdf, &error);
    QVERIFY2(!words.isEmpty(), qPrintable(error));

    int expectedWords = 0;
    for (const ui::PageText& t : p.texts) {
        const QStringList parts = t.text.split(u' ', Qt::SkipEmptyParts);
        expectedWords += int(parts.size());
        if (parts.isEmpty())
            continue;
        // The text's first word stands at the text's top-left corner.
        const QString first = testsupport::canonicalPdfText(parts.first());
        bool found = false;
        QString seen;
        for (const testsupport::PdfWord& w : words) {
            if (w.text != first)
                continue;
            seen += QStringLiteral(" (%1, %2)").arg(w.mm.left()).arg(w.mm.top());
            found = found ||
                    (qAbs(w.mm.left() - t.topLeft.x()) <= kTolerance && qAbs(w.mm.top() - t.topLeft.y()) <= kTolerance);
        }
        QVERIFY2(found, qPrintable(QStringLiteral("%1 \"%2\" not at (%3, %4); seen at%5")
                                       .arg(t.name, t.text)
                                       .arg(t.topLeft.x())
                                       .arg(t.topLeft.y())
                                       .arg(seen.isEmpty() ? QStringLiteral(" nowhere") : seen)));
    }
    // Empty item texts print nothing.
    QCOMPARE(int(words.size()), expectedWords);
}

QTEST_MAIN(tst_fixed_receipt)
#include "tst_fixed_receipt.moc"
