/*
 * Tests the numbered status bar, the date picker and control arrays. StatusPanels is addressed by
 * numbers 1 to count, and numbers outside that range are ignored. Its panels can show text, the
 * current date, or the current time kept fresh by a timer. A panel can also take a fixed width in
 * twips, a spring that takes the room left over, or its own size. Shown bars are checked for
 * visible panels ordered left to right. DatePicker is checked for its default value and format,
 * and makeControlArray for naming each element with its index in parentheses under one parent.
 */
#include "ui/busy.h"
#include "ui/control_array.h"
#include "ui/date_picker.h"
#include "ui/status_panels.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

class TestStatusDate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void panelsAreNumberedFromOne();
    void clockPanels();
    void panelWidths();
    void reshapedPanelLeavesTheOthersShowing_data();
    void reshapedPanelLeavesTheOthersShowing();
    void datePicker();
    void controlArrays();
};

void TestStatusDate::panelsAreNumberedFromOne() {
    // Nine panels, numbered 1 to 9.
    ui::StatusPanels bar(9);
    QCOMPARE(bar.count(), 9);
    bar.setPanelText(1, QStringLiteral("操作员"));
    bar.setPanelText(9, QStringLiteral("last"));
    QCOMPARE(bar.panelText(1), QStringLiteral("操作员"));
    QCOMPARE(bar.panel(1)->text(), QStringLiteral("操作员"));
    QCOMPARE(bar.panelText(9), QStringLiteral("last"));
    QCOMPARE(bar.panelText(2), QString());
    // Panels run left to right in their numbers.
    bar.resize(800, 30);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    for (int i = 1; i < 9; ++i)
        QVERIFY(bar.panel(i)->x() < bar.panel(i + 1)->x());

    // Numbers outside the bar are ignored.
    bar.setPanelText(0, QStringLiteral("x"));
    bar.setPanelText(10, QStringLiteral("x"));
    QCOMPARE(bar.panelText(0), QString());
    QCOMPARE(bar.panelText(10), QString());
    // panel() returns null for a number outside 1 to count.
    QCOMPARE(bar.panel(10), nullptr);
}

void TestStatusDate::clockPanels() {
    ui::StatusPanels bar(9);
    // Reading the date both before and after lets the check pass even when midnight falls between
    // the two calls.
    const QDate before = QDate::currentDate();
    bar.setDatePanel(8);
    bar.setTimePanel(9);
    const QDate after = QDate::currentDate();
    const QString date = bar.panelText(8);
    QVERIFY2(date == before.toString("yyyy-MM-dd") || date == after.toString("yyyy-MM-dd"), qPrintable(date));
    QVERIFY2(QRegularExpression("^\\d{2}:\\d{2}:\\d{2}$").match(bar.panelText(9)).hasMatch(),
             qPrintable(bar.panelText(9)));
    // Panels not made into clock panels stay empty.
    QCOMPARE(bar.panelText(7), QString());

    // The timer keeps the time panel current.
    bar.setPanelText(9, QStringLiteral("stale"));
    // The timer must replace the hand-written text within three seconds, which shows it refreshes
    // at least that often.
    QTRY_VERIFY_WITH_TIMEOUT(bar.panelText(9) != QStringLiteral("stale"), 3000);
}

void TestStatusDate::panelWidths() {
    ui::StatusPanels bar(4);
    bar.setPanelText(1, QStringLiteral("部门"));
    // 1440 is in twips, and twips() converts it to the pixel width the panel must end up with.
    bar.setPanelWidth(2, 1440);
    // The spring's 1440 acts as a floor: the panel is at least that wide and grows into what the
    // 900-pixel bar leaves over.
    bar.setPanelSpring(3, 1440);
    bar.resize(900, 30);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QCOMPARE(bar.panel(2)->width(), ui::twips(1440));
    // The spring panel takes what the others leave.
    QVERIFY(bar.panel(3)->width() > bar.panel(2)->width());
    QVERIFY(bar.panel(3)->width() >= ui::twips(1440));
    QVERIFY(bar.panel(1)->width() < bar.panel(3)->width());
    // A fixed panel keeps its width whatever its text.
    bar.setPanelText(2, QString(60, QLatin1Char('x')));
    QCOMPARE(bar.panel(2)->width(), ui::twips(1440));
}

// Giving a panel a width, its own size or the spring (or taking the spring back) hides no panel: the one
// after it once went hidden, and with it the date or time it shows.
void TestStatusDate::reshapedPanelLeavesTheOthersShowing_data() {
    QTest::addColumn<QString>("steps"); // per step the panel and w (width), a (own size) or s (spring)
    QTest::newRow("a width before the date and time") << "2w";
    QTest::newRow("widths on the first and last panels") << "1w 4w";
    QTest::newRow("own size") << "2a 3a";
    QTest::newRow("the spring") << "3s";
    QTest::newRow("the spring on the last panel") << "4s";
    QTest::newRow("the spring taken back by a width") << "2s 2w";
    QTest::newRow("the spring taken back by its own size") << "1s 1a";
    QTest::newRow("the spring moved on") << "2s 3s";
}

void TestStatusDate::reshapedPanelLeavesTheOthersShowing() {
    QFETCH(QString, steps);
    QWidget screen;
    // The bar is a child of a plain widget that is shown only after all steps, so visibility is
    // judged as it would be on a screen.
    auto* bar = new ui::StatusPanels(4, &screen);
    bar->setGeometry(0, 0, 800, 23);
    // Date and time sit on panels 3 and 4, so the steps reshape the panels just before them and
    // the clock panels themselves.
    bar->setDatePanel(3);
    bar->setTimePanel(4);
    for (const QString& step : steps.split(u' ')) {
        // Each step is a panel digit then a letter: 2w gives panel 2 a width of 1200 twips, 1a
        // gives panel 1 its own size, and any other letter makes it a 600-twip spring.
        const int i = step.left(1).toInt();
        switch (step.back().toLatin1()) {
        case 'w': bar->setPanelWidth(i, 1200); break;
        case 'a': bar->setPanelAutoSize(i); break;
        default: bar->setPanelSpring(i, 600); break;
        }
    }
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    for (int i = 1; i <= bar->count(); ++i)
        QVERIFY2(bar->panel(i)->isVisible(), qPrintable(QStringLiteral("panel %1 hidden").arg(i)));
    for (int i = 1; i < bar->count(); ++i)
        QVERIFY(bar->panel(i)->x() < bar->panel(i + 1)->x());
}

void TestStatusDate::datePicker() {
    ui::DatePicker picker;
    // A new picker starts on today's date.
    QCOMPARE(picker.Value(), QDate::currentDate());
    QCOMPARE(picker.displayFormat(), QStringLiteral("yyyy-MM-dd"));
    QVERIFY(picker.calendarPopup());
    // A leap day checks that setValue keeps a date found only in leap years and that text() shows
    // it as yyyy-MM-dd.
    picker.setValue(QDate(2024, 2, 29));
    QCOMPARE(picker.Value(), QDate(2024, 2, 29));
    QCOMPARE(picker.text(), QStringLiteral("2024-02-29"));
}

void TestStatusDate::controlArrays() {
    QWidget form;
    // The template form builds 14 line edits, each named with its index in parentheses and
    // parented to form, so findChild finds the last one, number 13.
    auto text6 = ui::makeControlArray<QLineEdit, 14>(&form, QStringLiteral("Text6"));
    QCOMPARE(text6[3]->objectName(), QStringLiteral("Text6(3)"));
    QCOMPARE(text6[3]->parent(), &form);
    QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("Text6(13)")), text6[13]);

    // The runtime form takes the count as an argument; here it makes 15 labels, indexed 0 to 14.
    auto labels = ui::makeControlArray<QLabel>(&form, QStringLiteral("Label1"), 15);
    QCOMPARE(labels.size(), 15);
    QCOMPARE(labels[14]->objectName(), QStringLiteral("Label1(14)"));
}

QTEST_MAIN(TestStatusDate)
#include "tst_status_date.moc"
