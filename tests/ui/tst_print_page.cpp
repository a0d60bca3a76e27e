/*
 * Tests the millimetre page model and how it prints. samplePage builds a model, and printToPdf
 * prints it through an A4 high-resolution PDF printer. The position test reads the word boxes back
 * from the PDF and compares each one with the model's position plus the page margins. Other cases
 * render only the lines onto an image at ten pixels per millimetre and count dark rows and
 * columns. They also check that printPage reports a printer that cannot start and leaves it
 * usable, that a PDF printer gets a fixed name, and that PagePreview sizes itself to the page at
 * the screen's logical DPI.
 */
#include "support/pdf_words.h"
#include "ui/print_page.h"

#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

using testsupport::PdfWord;

namespace {

// Largest gap, in millimetres, allowed between where a word is found in the PDF and where the
// model put it; every position check in the PDF test uses it.
constexpr double kTolerance = 0.3;  // mm

// A page with a text of each kind the receipts print: CJK in the screen's font, a bold heading, figures,
// one right-aligned amount, and ruled lines.
ui::PrintPage samplePage() {
    ui::PrintPage page;
    // The page size is in millimetres; the preview test derives its expected widget size from
    // these same 198.70 by 130.00.
    page.size = QSizeF(198.70, 130.00);
    page.addText(QStringLiteral("title"), QStringLiteral("押金收据"), 83.87, 11.11, {QStringLiteral("微软雅黑"), 14.25, true});
    page.addText(QStringLiteral("payer"), QStringLiteral("付款人："), 12.17, 25.66);
    page.addText(QStringLiteral("number"), QStringLiteral("0012345"), 133.09, 20.11);
    // An empty text is added so that the PDF test can check it yields no word: five texts are
    // added but only four words print.
    page.addText(QStringLiteral("empty"), QString(), 50, 50);
    // addText returns a reference into the page, so alignment and box width can be set after
    // adding. Starting at 150 mm with a 40 mm box, the amount must end at 190 mm.
    ui::PageText& amount = page.addText(QStringLiteral("amount"), QStringLiteral("1234.50"), 150, 92.87);
    amount.alignRight = true;
    amount.boxWidth = 40;
    page.addLine(QStringLiteral("across"), 6.88, 32.28, 192.09, 32.28);
    page.addLine(QStringLiteral("down"), 6.61, 32.28, 6.61, 100.54);
    return page;
}

// A failed print is only logged and the path is returned anyway, so the caller has to check what
// it reads back.
QString printToPdf(const ui::PrintPage& page, const QTemporaryDir& dir, const QMarginsF& marginsMm) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(marginsMm, QPageLayout::Millimeter);
    QString error;
    if (!ui::printPage(page, printer, &error))
        qWarning() << error;
    return path;
}

} // namespace

class TestPrintPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void modelFindsByName();
    void pdfTextsStandWhereTheModelPutsThem_data();
    void pdfTextsStandWhereTheModelPutsThem();
    void linesAreDrawnOneDevicePixelWide();
    void printerThatCannotStartIsReported_data();
    void printerThatCannotStartIsReported();
    void pdfPrinterHasAName();
    void previewIsThePageAtScreenSize();
};

// text() and line() return pointers into the page, or null when no element of that kind has the
// name, so looking up a line by a text's name fails. Writing through a pointer changes the stored
// text.
void TestPrintPage::modelFindsByName() {
    ui::PrintPage page = samplePage();
    QVERIFY(page.text(QStringLiteral("title")));
    QCOMPARE(page.text(QStringLiteral("title"))->font.pointSize, 14.25);
    QVERIFY(page.text(QStringLiteral("title"))->font.bold);
    // A text added without a font gets the default-constructed PageFont.
    QCOMPARE(page.text(QStringLiteral("payer"))->font, ui::PageFont{});
    QCOMPARE(page.line(QStringLiteral("down"))->to, QPointF(6.61, 100.54));
    QVERIFY(!page.text(QStringLiteral("nothing")));
    QVERIFY(!page.line(QStringLiteral("title")));
    page.text(QStringLiteral("payer"))->text = QStringLiteral("x");
    QCOMPARE(page.text(QStringLiteral("payer"))->text, QStringLiteral("x"));
}

void TestPrintPage::pdfTextsStandWhereTheModelPutsThem_data() {
    QTest::addColumn<QMarginsF>("margins");
    QTest::newRow("no margins") << QMarginsF(0, 0, 0, 0);
    // The origin is the printable area's corner: the margins move every text with it.
    QTest::newRow("margins") << QMarginsF(12.7, 6.35, 5, 5);
}

void TestPrintPage::pdfTextsStandWhereTheModelPutsThem() {
    QFETCH(QMarginsF, margins);
    const ui::PrintPage page = samplePage();
    QTemporaryDir dir;
    QString error;
    const QVector<PdfWord> words = testsupport::readPdfWords(printToPdf(page, dir, margins), &error);
    QVERIFY2(!words.isEmpty(), qPrintable(error));
    // Each expected position is the margin corner plus the model's top-left; with margins, the
    // title's left edge is 12.7 + 83.87 = 96.57 mm.
    const QPointF origin(margins.left(), margins.top());
    for (const char* name : {"title", "payer", "number"}) {
        const ui::PageText* t = page.text(QLatin1String(name));
        const PdfWord* w = testsupport::findPdfWord(words, t->text);
        QVERIFY2(w, name);
        QVERIFY2(qAbs(w->mm.left() - (origin.x() + t->topLeft.x())) <= kTolerance,
                 qPrintable(QStringLiteral("%1 left %2").arg(QLatin1String(name)).arg(w->mm.left())));
        QVERIFY2(qAbs(w->mm.top() - (origin.y() + t->topLeft.y())) <= kTolerance,
                 qPrintable(QStringLiteral("%1 top %2").arg(QLatin1String(name)).arg(w->mm.top())));
    }
    // The right-aligned amount ends at its box's right edge.
    const PdfWord* amount = testsupport::findPdfWord(words, QStringLiteral("1234.50"));
    QVERIFY(amount);
    // 190 is the box's right edge: 150 + 40 mm.
    QVERIFY2(qAbs(amount->mm.right() - (origin.x() + 190)) <= kTolerance, qPrintable(QString::number(amount->mm.right())));
    QVERIFY(qAbs(amount->mm.top() - (origin.y() + 92.87)) <= kTolerance);
    QCOMPARE(words.size(), 4);  // the empty text prints nothing
}

void TestPrintPage::linesAreDrawnOneDevicePixelWide() {
    // 10 pixels to the millimetre.
    QImage image(2000, 1400, QImage::Format_RGB32);
    // 10000 dots per metre is 10 per millimetre, so the 2000 by 1400 image covers 200 by 140 mm
    // and holds the whole 198.70 by 130 page.
    image.setDotsPerMeterX(10000);
    image.setDotsPerMeterY(10000);
    image.fill(Qt::white);
    ui::PrintPage page = samplePage();
    // The texts are removed so that only the two lines can darken pixels.
    page.texts.clear();
    {
        // The painter is ended by leaving the block, before any pixel is read.
        QPainter p(&image);
        ui::renderPage(page, p);
    }
    const auto black = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    // The line across at 32.28 mm: one pixel row, from 6.88 to 192.09 mm.
    int rows = 0;
    // 32.28 mm falls near pixel row 322 or 323, so rows 310 to 334 bracket it; exactly one dark
    // row means a one-pixel pen.
    for (int y = 310; y < 335; ++y)
        rows += black(1000, y) ? 1 : 0;
    QCOMPARE(rows, 1);
    // The ends: 6.88 mm is near pixel 69, so column 70 lies on the line and column 60 before it;
    // 192.09 mm is near 1921, so 1920 lies on it and 1935 past it.
    QVERIFY(black(70, 323) || black(70, 322));
    QVERIFY(!black(60, 323) && !black(60, 322));
    QVERIFY(black(1920, 323) || black(1920, 322));
    QVERIFY(!black(1935, 323) && !black(1935, 322));
    // The line down at 6.61 mm reaches 100.54 mm and no further.
    int cols = 0;
    // 6.61 mm is near column 66; one dark column between 55 and 79 means the vertical line is one
    // pixel wide.
    for (int x = 55; x < 80; ++x)
        cols += black(x, 600) ? 1 : 0;
    QCOMPARE(cols, 1);
    // Row 1020 is 102 mm, past the line's end at 100.54 mm, so columns 65 to 67 must be white
    // there.
    QVERIFY(!black(66, 1020) && !black(65, 1020) && !black(67, 1020));
}

void TestPrintPage::printerThatCannotStartIsReported_data() {
    QTest::addColumn<QString>("file");
    // What a system without any printer hands out: a PDF printer with no file to write.
    QTest::newRow("no printer") << QString();
    QTest::newRow("a file that cannot be written") << QStringLiteral("/nonexistent-folder/page.pdf");
}

void TestPrintPage::printerThatCannotStartIsReported() {
    QFETCH(QString, file);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    QString error;
    // printPage must return false and fill in the error text.
    QVERIFY(!ui::printPage(samplePage(), printer, &error));
    QVERIFY(!error.isEmpty());
    // A printer whose start failed must not be left in the active state.
    QVERIFY(printer.printerState() != QPrinter::Active);

    // The failure leaves the printer open to another choice, and the next print goes through.
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("again.pdf"));
    // Reading the name back confirms that the printer accepted a new file after the failure.
    printer.setOutputFileName(path);
    QCOMPARE(printer.outputFileName(), path);
    QVERIFY2(ui::printPage(samplePage(), printer, &error), qPrintable(error));
    QVERIFY(QFileInfo(path).size() > 0);
}

void TestPrintPage::pdfPrinterHasAName() {
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    // printerName must give a PDF-format printer this fixed label.
    QCOMPARE(ui::printerName(printer), QStringLiteral("打印到文件(PDF)"));
}

void TestPrintPage::previewIsThePageAtScreenSize() {
    ui::PagePreview preview;
    preview.setPage(samplePage());
    // Millimetres become pixels as mm × logical DPI / 25.4, rounded; at 96 DPI, 198.70 mm gives
    // 750.99, so the width is 751.
    QCOMPARE(preview.width(), qRound(198.70 * preview.logicalDpiX() / 25.4));
    QCOMPARE(preview.height(), qRound(130.00 * preview.logicalDpiY() / 25.4));
    QCOMPARE(preview.page().texts.size(), samplePage().texts.size());
    // The sheet shows its texts: something dark where the title stands.
    const QImage shot = preview.grab().toImage();
    // The box is 60 by 20 pixels, anchored at the title's top-left as converted by the preview's
    // own millimetre helpers. Any pixel with a grey value below 128 counts as ink.
    const QRect title(qRound(ui::mmToPixelsX(83.87, preview)), qRound(ui::mmToPixelsY(11.11, preview)), 60, 20);
    bool ink = false;
    // Both loops stop at the first dark pixel.
    for (int y = title.top(); y <= title.bottom() && !ink; ++y)
        for (int x = title.left(); x <= title.right() && !ink; ++x)
            ink = qGray(shot.pixel(x, y)) < 128;
    QVERIFY(ink);
}

QTEST_MAIN(TestPrintPage)
#include "tst_print_page.moc"
