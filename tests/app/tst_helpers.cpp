/*
 * Tests three free helpers directly: the conversion of an amount string into Chinese
 * capital-figure words, the error box that shows a number with a procedure name, and the centring
 * of an MDI sub-window in its area's viewport. A scripted host stands in for the message box, so
 * its text, buttons, icon and title can be checked.
 */
#include "app/helpers.h"
#include "support/scripted_host.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

class TestHelpers : public QObject {
    Q_OBJECT
private slots:
    void capitals_data();
    void capitals();
    void errorNumberBox();
    void centreInWorkingArea_data();
    void centreInWorkingArea();
};

void TestHelpers::capitals_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("words");
    // The worked examples.
    QTest::newRow("1234.56") << "1234.56" << "壹仟贰佰叁拾肆圆伍角陆分";
    QTest::newRow("10203.04") << "10203.04" << "壹万零贰佰零叁圆零肆分";
    QTest::newRow("100000000") << "100000000" << "壹亿圆整";
    QTest::newRow("1001") << "1001" << "壹仟零壹圆整";
    QTest::newRow("12") << "12" << "壹拾贰圆整";
    QTest::newRow("10.5") << "10.5" << "壹拾圆伍角";
    QTest::newRow("0.05") << "0.05" << "伍分";
    QTest::newRow("-20") << "-20" << "贰拾圆整";
    QTest::newRow("zero") << "0" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("no number") << "abc" << "";
    // Edges.
    QTest::newRow("below one") << "0.5" << "伍角";
    // The fourth decimal is written as 毫, and the zero 角, 分 and 厘 between 圆 and it collapse to a
    // single 零.
    QTest::newRow("down to 毫") << "305.0006" << "叁佰零伍圆零陆毫";
    QTest::newRow("万 group of zeros after 亿") << "1000000000000" << "壹万亿圆整";
    // Reading stops at the first comma, so only the leading 1 counts.
    QTest::newRow("stops at comma") << "1,234.00" << "壹圆整";
    QTest::newRow("zeros inside 万 group") << "100010" << "壹拾万零壹拾圆整";
    QTest::newRow("万 over zero digits") << "1000000" << "壹佰万圆整";
    QTest::newRow("blanks ignored") << " 1 2.5 " << "壹拾贰圆伍角";
    // Four decimals are kept: 0.99995 rounds up to 1.0000, which has no fraction and so ends in 整.
    QTest::newRow("fifth decimal rounds") << "0.99995" << "壹圆整";
    QTest::newRow("zero after rounding") << "0.00004" << "";
    // The first sign is taken and the second stops the reading before any digit, so the amount is
    // zero and the words empty.
    QTest::newRow("second sign ends the number") << "-+5" << "";
    // Fifteen integer digits and four decimals are the most the units reach.
    QTest::newRow("largest writable") << "999999999999999.9999"
                                       << "玖佰玖拾玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖圆玖角玖分玖厘玖毫";
    // Beyond the unit table the result is empty rather than words read past its end.
    QTest::newRow("10^15") << "1000000000000000" << "";
    QTest::newRow("rounds up to 10^15") << "999999999999999.99995" << "";
    QTest::newRow("10^20") << "100000000000000000000" << "";
}

void TestHelpers::capitals() {
    QFETCH(QString, amount);
    QFETCH(QString, words);
    QCOMPARE(app::AmountToChineseCapitals(amount), words);
}

void TestHelpers::errorNumberBox() {
    testsupport::ScriptedHost host;
    host.expect(QStringLiteral("91 LoadDepositItems"));
    app::ShowErrorNumber(91, QStringLiteral("LoadDepositItems"), QStringLiteral("frm押金项目设置"));
    QVERIFY2(host.clean(), qPrintable(host.report()));
    QCOMPARE(host.last().buttons, ui::Buttons::Ok);
    QCOMPARE(host.last().icon, ui::Icon::None);
    QVERIFY(host.last().title.isEmpty()); // the program's own title
}

void TestHelpers::centreInWorkingArea_data() {
    QTest::addColumn<QSize>("screen");
    QTest::newRow("smaller") << QSize(200, 100);
    QTest::newRow("larger than the area") << QSize(900, 700);
}

void TestHelpers::centreInWorkingArea() {
    QFETCH(QSize, screen);
    QMdiArea area;
    area.resize(640, 480);
    area.show();
    auto* label = new QLabel(QStringLiteral("x"));
    QMdiSubWindow* sub = area.addSubWindow(label);
    sub->resize(screen);
    sub->show();
    app::CenterInMdiClient(*label);
    const QSize inner = area.viewport()->size();
    const QSize outer = sub->frameGeometry().size();
    // The expected corner is half the spare room, rounded, using the frame's full outer size
    // against the viewport. With a viewport near 640 wide, a 900-wide frame lands near x = -130,
    // off the left edge.
    QCOMPARE(sub->pos(), QPoint(qRound((inner.width() - outer.width()) / 2.0),
                                qRound((inner.height() - outer.height()) / 2.0)));
    if (outer.width() > inner.width())
        QVERIFY(sub->x() < 0);
}

QTEST_MAIN(TestHelpers)
#include "tst_helpers.moc"
