#include "ui/text_widths.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>

using ui::TextWidths;

// Every width is the one QFontMetrics gives for the text itself, whichever texts were measured before
// it: in a font whose digits are alike, in one with kerning, and beside characters of every kind.
class TestTextWidths : public QObject {
    Q_OBJECT
private slots:
    void sameAsTheFont_data();
    void sameAsTheFont();
};

void TestTextWidths::sameAsTheFont_data() {
    QTest::addColumn<QFont>("font");
    QTest::newRow("the program's font") << QFont(QStringLiteral("微软雅黑"), 9);
    QTest::newRow("a Latin sans") << QFont(QStringLiteral("DejaVu Sans"), 10);
    QTest::newRow("a Latin serif, italic") << QFont(QStringLiteral("DejaVu Serif"), 11, -1, true);
    QTest::newRow("the platform default") << QApplication::font();
}

void TestTextWidths::sameAsTheFont() {
    QFETCH(QFont, font);
    const QStringList texts{
        "",           "0",          "7",           "00000001",      "11111111",        "87654321",
        "2025-03-05", "2024-12-31", "1000.00",     "-250.50",       "1.1",             "RK01",
        "RK17",       "T7",         "Y1",          "W4 AV7",        "一号楼101",       "一号楼117室",
        "2025-03-06 李丽", "00000011，违约金:200.00", "装修押金,门禁卡押金 ", "1/2", "e\u03011", "1\u0301",
        QString::fromUcs4(U"\U00020000" "1"), "1\U0001F600",     "1\u20282",        "  12  ",
    };
    TextWidths widths(font);
    const QFontMetrics fm(font);
    for (int round = 0; round < 2; ++round)  // the second round is answered from what the first measured
        for (const QString& t : texts)
            QVERIFY2(widths.advance(t) == fm.horizontalAdvance(t), qPrintable(t));
}

QTEST_MAIN(TestTextWidths)
#include "tst_text_widths.moc"
