// Printing a loaded layout: the summary compression and wrapping as tables of cases, measured with one
// millimetre a character; the recorded page's order and positions; the page on a PDF read back.

#include "layout_print/receipt_printing.h"
#include "support/pdf_words.h"

#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

using namespace layout_print;

namespace {

// Allowed gap, in millimetres, between where a word is found on the PDF read back and where the
// layout put it; only printsOnPdf uses it.
constexpr double kTolerance = 0.3;  // mm

// One millimetre a character; "W" is five wide.
qreal charWidth(const QString& text) {
    // Text is measured without a font so every wrapping case can be worked by hand: "aWb" measures
    // 1 + 5 + 1 = 7, and "202301-" measures 7.
    qreal w = 0;
    for (QChar c : text)
        w += c == QLatin1Char('W') ? 5 : 1;
    return w;
}

// The 4 matches the step that longSummaryWraps expects between wrapped summary lines: its fourth
// line sits at the box top plus 3 × 4 = 12.
const PageMeasure kMeasure{charWidth, 4};

// A line, a fixed text, a right-aligned total, a payer, and two item lines of every column.
LoadedLayout sampleLayout() {
    LoadedLayout l;
    // The page size is handed through unchanged to the recorded page, as
    // recordedPageOrderAndPositions checks.
    l.pageSize = QSizeF(200, 90);
    l.Line1.push_back({10, 20, 190, 20, 2});
    l.Label1.push_back({QStringLiteral("押金收据"), 80, 5, {QStringLiteral("微软雅黑"), 16, true}});
    // The total's box runs from x 150 to 180 and is flagged right-aligned, so on the PDF its text
    // must end at 180, not start at 150.
    l.array(BoxArray::Text1).push_back({QStringLiteral("合计金额"), QStringLiteral("1512.50"), 150, 70, 30, 5, {}, true});
    l.array(BoxArray::Text1).push_back({QStringLiteral("付款人"), QStringLiteral("张三"), 30, 12, 60, 5});
    for (int line = 1; line <= 2; ++line) {
        const QString tag = QString::number(line);
        const qreal top = 20 + line * 10;
        l.array(BoxArray::TextXM).push_back({tag, QStringLiteral("装修押金"), 10, top, 30, 5});
        // The summary boxes start empty and differ in width (10 and 20), so longSummaryWraps can
        // show that both are cut at the first box's 10.
        l.array(BoxArray::TextZY).push_back({tag, QString(), 45, top, line == 1 ? 10.0 : 20.0, 5});
        l.array(BoxArray::TextDW).push_back({tag, QStringLiteral("次"), 70, top, 10, 5});
        l.array(BoxArray::TextSL).push_back({tag, QStringLiteral("2"), 80, top, 10, 5});
        l.array(BoxArray::TextDJ).push_back({tag, QStringLiteral("750"), 95, top, 20, 5});
        l.array(BoxArray::TextJE).push_back({tag, QStringLiteral("1500"), 120, top, 20, 5});
        // Box 145 + 15 puts the rate's right edge at 160, the figure printsOnPdf reads back.
        l.array(BoxArray::TextSLV).push_back({tag, QStringLiteral("6.00%"), 145, top, 15, 5});
        l.array(BoxArray::TextSE).push_back({tag, QStringLiteral("84.91"), 165, top, 20, 5});
    }
    return l;
}

} // namespace

class tst_receipt_printing : public QObject {
    Q_OBJECT

private slots:
    // Going by the rows, runs are joined only when the list does not end in a word ("run then a
    // word" and "words keep the last" come back unchanged). A lone month among joined runs becomes
    // a one-month range, as in 202301,202303 giving 202301-202301,202303-202303.
    void monthCompression_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rebuilt");
        QTest::newRow("a run to the end") << "202301,202302,202303" << "202301-202303";
        QTest::newRow("across a year end") << "202312,202401" << "202312-202401";
        QTest::newRow("a gap") << "202301,202303" << "202301-202301,202303-202303";
        QTest::newRow("month then a word") << "202301,押金" << "202301,押金";
        QTest::newRow("words keep the last") << "甲,乙,丙" << "甲,乙,丙";
        QTest::newRow("leading comma goes") << ",甲,乙" << "甲,乙";
        QTest::newRow("double comma stays") << "甲,,乙" << "甲,,乙";
        QTest::newRow("run before a trailing comma") << "202301,202302," << "202301-202302,";
        QTest::newRow("run then a word") << "202301,202302,押金" << "202301,202302,押金";
        QTest::newRow("no comma, one month") << "202301" << "202301";
        // Only 01 to 12 count as months, so 202313 starts no run.
        QTest::newRow("month 13 is no month") << "202313,202314" << "202313,202314";
        QTest::newRow("run in the middle") << "押金,202305,202306,202308" << "押金,202305-202306,202308-202308";
    }
    void monthCompression() {
        QFETCH(QString, text);
        QFETCH(QString, rebuilt);
        QCOMPARE(compressMonths(text), rebuilt);
    }

    // 简化处理 returns the run that begins at index and leaves index on the run's last item. At 202302
    // followed by "x" the run is one month and index stays 1; from 202311 across the year end to
    // 202401 it ends at item 3.
    void simplifyMovesIndex() {
        const QStringList items{QStringLiteral("202301"), QStringLiteral("202302"), QStringLiteral("x")};
        int index = 1;
        QCOMPARE(简化处理(index, items), QStringLiteral("202302"));
        QCOMPARE(index, 1);
        const QStringList run{QStringLiteral("a"), QStringLiteral("202311"), QStringLiteral("202312"), QStringLiteral("202401")};
        index = 1;
        QCOMPARE(简化处理(index, run), QStringLiteral("202311-202401"));
        QCOMPARE(index, 3);
    }

    // Widths are in millimetres as charWidth measures them, one per character and five for "W".
    void wrapping_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("fits") << "abcd" << 4.0 << QStringList{"abcd"};
        QTest::newRow("cut between any characters") << "押金收据一张" << 4.0 << QStringList{"押金收据", "一张"};
        // "W" is wider than the 2 mm box, yet it gets a line of its own instead of being dropped
        // or stopping the wrap.
        QTest::newRow("a wide character alone") << "aWb" << 2.0 << QStringList{"a", "W", "b"};
        // The text is compressed to "202301-202303" (13 wide) before cutting at 7, which yields
        // "202301-" and "202303".
        QTest::newRow("compressed first") << "202301,202302,202303" << 7.0 << QStringList{"202301-", "202303"};
        QTest::newRow("separators stay") << "甲,乙" << 2.0 << QStringList{"甲,", "乙"};
    }
    void wrapping() {
        QFETCH(QString, text);
        QFETCH(qreal, width);
        QFETCH(QStringList, lines);
        QCOMPARE(规格型号处理(text, width, charWidth), lines);
    }

    // Every recorded name is the layout array's name with a 1-based index. The order puts the
    // label first, then Text1, then each item column in turn with both of its lines before the
    // next column starts.
    void recordedPageOrderAndPositions() {
        const ui::PrintPage page = receiptPage(sampleLayout(), kMeasure);
        QVERIFY(page.linesFirst);
        QCOMPARE(page.size, QSizeF(200, 90));
        QCOMPARE(page.lines.size(), size_t(1));
        QCOMPARE(page.lines[0].name, QStringLiteral("Line1(1)"));
        QCOMPARE(page.lines[0].width, 2);
        QStringList order;
        for (const ui::PageText& t : page.texts)
            order << t.name;
        QCOMPARE(order, (QStringList{"Label1(1)", "Text1(1)", "Text1(2)", "TextXM(1)", "TextXM(2)", "TextZY(1)",
                                     "TextZY(2)", "TextDW(1)", "TextDW(2)", "TextSL(1)", "TextSL(2)", "TextDJ(1)",
                                     "TextDJ(2)", "TextJE(1)", "TextJE(2)", "TextSLV(1)", "TextSLV(2)", "TextSE(1)",
                                     "TextSE(2)"}));
        // Text1 takes its alignment from its own layout entry: only the total has the flag.
        QVERIFY(page.text(QStringLiteral("Text1(1)"))->alignRight);
        QCOMPARE(page.text(QStringLiteral("Text1(1)"))->boxWidth, 30.0);
        QVERIFY(!page.text(QStringLiteral("Text1(2)"))->alignRight);
        QVERIFY(!page.text(QStringLiteral("TextXM(1)"))->alignRight);
        QVERIFY(!page.text(QStringLiteral("TextDW(2)"))->alignRight);
        // These item columns come out right-aligned although their layout entries set no flag,
        // while TextXM and TextDW stay left-aligned.
        for (const char* right : {"TextSL(1)", "TextDJ(2)", "TextJE(1)", "TextSLV(2)", "TextSE(1)"})
            QVERIFY2(page.text(QLatin1String(right))->alignRight, right);
        // Positions are handed over in layout millimetres with no scaling.
        QCOMPARE(page.text(QStringLiteral("TextJE(2)"))->topLeft, QPointF(120, 40));
        QCOMPARE(page.text(QStringLiteral("Label1(1)"))->font.pointSize, 16.0);
    }

    // A long summary is cut at the first summary box's width, four lines at most, 4 mm apart.
    void longSummaryWraps() {
        // Box 2's text is 52 characters. Cut at 10 per line, it gives five full lines and "甲乙",
        // six lines in all; only /0 to /3 are recorded, each 4 mm below the one before.
        LoadedLayout l = sampleLayout();
        l.array(BoxArray::TextZY)[1].text = QStringLiteral("一二三四五六七八九十").repeated(5) + QStringLiteral("甲乙");
        l.array(BoxArray::TextZY)[0].text = QStringLiteral("202301,202302,202303");
        const ui::PrintPage page = receiptPage(l, kMeasure);
        // Box 2 is 20 wide but cut at box 1's 10: six lines, the first four printed.
        QCOMPARE(page.text(QStringLiteral("TextZY(2)/0"))->text, QStringLiteral("一二三四五六七八九十"));
        QCOMPARE(page.text(QStringLiteral("TextZY(2)/3"))->text, QStringLiteral("一二三四五六七八九十"));
        QCOMPARE(page.text(QStringLiteral("TextZY(2)/3"))->topLeft, QPointF(45, 40 + 12));
        QVERIFY(!page.text(QStringLiteral("TextZY(2)/4")));
        // Once a summary wraps, only the "/n" names exist and the plain name is gone.
        QVERIFY(!page.text(QStringLiteral("TextZY(2)")));
        // "202301,202302,202303" is first compressed to "202301-202303" (13 wide), then cut at 10
        // into "202301-202" and "303".
        QCOMPARE(page.text(QStringLiteral("TextZY(1)/0"))->text, QStringLiteral("202301-202"));
        QCOMPARE(page.text(QStringLiteral("TextZY(1)/1"))->text, QStringLiteral("303"));
        // One that fits is printed whole and uncompressed.
        l.array(BoxArray::TextZY)[1].text = QStringLiteral("2301,2302");
        const ui::PrintPage fits = receiptPage(l, kMeasure);
        QCOMPARE(fits.text(QStringLiteral("TextZY(2)"))->text, QStringLiteral("2301,2302"));
    }

    // Margins are set to zero so that page millimetres on the PDF line up with layout millimetres;
    // any margin would shift every word by its width.
    void printsOnPdf() {
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = dir.filePath(QStringLiteral("receipt.pdf"));
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        QString error;
        // 票据打印 reports success by its result and explains a failure through the error string.
        QVERIFY2(票据打印(sampleLayout(), printer, &error), qPrintable(error));
        const QVector<testsupport::PdfWord> words = testsupport::readPdfWords(pdf, &error);
        QVERIFY2(!words.isEmpty(), qPrintable(error));
        const auto* title = testsupport::findPdfWord(words, QStringLiteral("押金收据"));
        QVERIFY(title);
        // The title's top-left should land on the label's layout point (80, 5).
        QVERIFY(qAbs(title->mm.left() - 80) <= kTolerance);
        QVERIFY(qAbs(title->mm.top() - 5) <= kTolerance);
        const auto* total = testsupport::findPdfWord(words, QStringLiteral("1512.50"));
        QVERIFY(total);
        // Right-aligned texts are checked by their right edge: 150 + 30 for the total and 145 + 15
        // for the rate.
        QVERIFY2(qAbs(total->mm.right() - 180) <= kTolerance, qPrintable(QString::number(total->mm.right())));
        const auto* rate = testsupport::findPdfWord(words, QStringLiteral("6.00%"));
        QVERIFY(rate);
        QVERIFY2(qAbs(rate->mm.right() - 160) <= kTolerance, qPrintable(QString::number(rate->mm.right())));
    }

    // A printer that cannot start is reported, nothing claimed printed.
    void printThatCannotStart() {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The output file lies in a folder that does not exist, so the printer cannot open it and
        // printing cannot begin.
        printer.setOutputFileName(QStringLiteral("/nonexistent-folder/x/receipt.pdf"));
        QString error;
        QVERIFY(!票据打印(sampleLayout(), printer, &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_MAIN(tst_receipt_printing)
#include "tst_receipt_printing.moc"
