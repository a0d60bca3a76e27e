/*
 * Checks core::Money, a fixed-point amount whose raw qint64 counts ten-thousandths: the largest
 * raw value formats as 922337203685477.5807. It also checks the text readers around Money.
 * readLeadingNumber takes the number at the start of a text, while isWholeNumber and
 * readTypedAmount want the whole text to be a number. formatQuotient and formatProductQuotient
 * format exact fractions of raw values. Rounding is half away from zero throughout. Results
 * outside the qint64 range throw MoneyOverflow instead of being clamped.
 */
#include "core/money.h"

#include <QtTest>

#include <limits>

using core::Money;

class TestMoney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void leadingNumber_data();
    void leadingNumber();
    void wholeNumber_data();
    void wholeNumber();
    void format_data();
    void format();
    void arithmetic();
    void arithmeticOverflowIsRefused();
    void typedAmount_data();
    void typedAmount();
    void quotient_data();
    void quotient();
    void productQuotient_data();
    void productQuotient();
};

// Blanks and tabs are skipped anywhere in the number, even between the sign and the digits: "- 5"
// reads as -5. Reading stops at the first other character, such as a comma, a letter or a second
// point. found is false when no digit was read. The value is kept to four decimals, and the fifth
// rounds half away from zero.
void TestMoney::leadingNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value"); // "0.0000" form, empty when overflow

    QTest::newRow("empty") << "" << false << "0.0000";
    QTest::newRow("blanks") << "   " << false << "0.0000";
    QTest::newRow("plain") << "12.34" << true << "12.3400";
    QTest::newRow("leading blanks") << "  7" << true << "7.0000";
    QTest::newRow("plus sign") << "+5.5" << true << "5.5000";
    QTest::newRow("minus sign") << "-5.5" << true << "-5.5000";
    QTest::newRow("sign only") << "-" << false << "0.0000";
    QTest::newRow("point only") << "." << false << "0.0000";
    QTest::newRow("thousands separator stops") << "1,234.00" << true << "1.0000";
    QTest::newRow("trailing text") << "12abc" << true << "12.0000";
    QTest::newRow("text first") << "abc12" << false << "0.0000";
    QTest::newRow("no whole part") << ".5" << true << "0.5000";
    QTest::newRow("second point stops") << "1.2.3" << true << "1.2000";
    QTest::newRow("blank after the sign") << "- 5" << true << "-5.0000";
    QTest::newRow("blank between digits") << "1 5" << true << "15.0000";
    QTest::newRow("blanks and tabs all through") << " 1 2\t. 5 0 " << true << "12.5000";
    QTest::newRow("blank before text after the number") << "12 abc" << true << "12.0000";
    QTest::newRow("blank before a second point") << "1.2 .3" << true << "1.2000";
    QTest::newRow("fifth decimal rounds up") << "0.00005" << true << "0.0001";
    QTest::newRow("fifth decimal below half") << "0.00004" << true << "0.0000";
    QTest::newRow("negative half away from zero") << "-0.00005" << true << "-0.0001";
    QTest::newRow("largest amount") << "922337203685477.5807" << true << "922337203685477.5807";
    // Twenty digits pass the raw range. found is still true but overflow is set, and the empty
    // value column tells leadingNumber() to expect that.
    QTest::newRow("huge overflows") << "99999999999999999999" << true << "";
    // Only ASCII digits count; full-width digits are other text.
    QTest::newRow("full-width digits are text") << "１２" << false << "0.0000";
}

// readLeadingNumber and Money::parse must agree. On overflow, parse gives a zero Money and
// tryParse gives no value.
void TestMoney::leadingNumber() {
    QFETCH(QString, text);
    QFETCH(bool, found);
    QFETCH(QString, value);
    const core::LeadingNumber n = core::readLeadingNumber(text);
    QCOMPARE(n.found, found);
    if (value.isEmpty()) {
        QVERIFY(n.overflow);
        QCOMPARE(Money::parse(text), Money());
        QVERIFY(!Money::tryParse(text).has_value());
    } else {
        QVERIFY(!n.overflow);
        QCOMPARE(Money::fromRaw(n.raw).format(4), value);
        QCOMPARE(Money::parse(text).format(4), value);
    }
}

// The whole text must be the number, with blanks only around it. The largest whole amount is
// 922337203685477, so 922337203685478 is refused.
void TestMoney::wholeNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whole");
    QTest::newRow("number") << "12.50" << true;
    QTest::newRow("blanks around") << " 3 " << true;
    QTest::newRow("negative") << "-1" << true;
    QTest::newRow("trailing text") << "12abc" << false;
    QTest::newRow("comma") << "1,000" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("sign only") << "+" << false;
    QTest::newRow("blank between digits") << "1 5" << false;
    QTest::newRow("blank after the sign") << "- 5" << false;
    QTest::newRow("past the largest amount") << "922337203685478" << false;
}

void TestMoney::wholeNumber() {
    QFETCH(QString, text);
    QFETCH(bool, whole);
    QCOMPARE(core::isWholeNumber(text), whole);
}

// Rows cover rounding at the half, a carry into the whole part (9.995 becomes 10.00) and a
// negative that rounds to zero and prints with no sign. The smallest raw value, which cannot be
// negated within qint64, still formats, and at two places it rounds to -…477.58.
void TestMoney::format_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two decimals") << "12.3" << 2 << "12.30";
    QTest::newRow("half rounds away from zero") << "2.345" << 2 << "2.35";
    QTest::newRow("negative half away from zero") << "-2.345" << 2 << "-2.35";
    QTest::newRow("below half") << "2.3449" << 2 << "2.34";
    QTest::newRow("negative rounding to zero has no sign") << "-0.004" << 2 << "0.00";
    QTest::newRow("zero") << "0" << 2 << "0.00";
    QTest::newRow("whole") << "2.5" << 0 << "3";
    QTest::newRow("carry") << "9.995" << 2 << "10.00";
    QTest::newRow("large") << "123456789012.345" << 2 << "123456789012.35";
    QTest::newRow("zeros inside the fraction") << "7.0005" << 4 << "7.0005";
    QTest::newRow("below one") << "0.05" << 2 << "0.05";
    QTest::newRow("below one negative") << "-0.0007" << 4 << "-0.0007";
    QTest::newRow("whole zero") << "0.4" << 0 << "0";
    QTest::newRow("largest amount") << "922337203685477.5807" << 4 << "922337203685477.5807";
    QTest::newRow("smallest amount") << "-922337203685477.5808" << 4 << "-922337203685477.5808";
    QTest::newRow("smallest amount, two places") << "-922337203685477.5808" << 2 << "-922337203685477.58";
}

void TestMoney::format() {
    QFETCH(QString, text);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(Money::parse(text).format(decimals), expected);
    // The two-place text the reports write into a buffer of their own, whatever it held before, is the
    // one toText2 gives.
    core::MoneyChars chars;
    // Filling the buffer with '9' first means any character text2Into leaves unwritten would show
    // up as a 9 in the compared text.
    chars.fill(u'9');
    QCOMPARE(Money::parse(text).text2Into(chars).toString(), Money::parse(text).toText2());
}

void TestMoney::arithmetic() {
    const Money a = Money::parse(u"10.25");
    const Money b = Money::parse(u"0.75");
    QCOMPARE((a + b).toText2(), QStringLiteral("11.00"));
    QCOMPARE((a - b).toText2(), QStringLiteral("9.50"));
    QCOMPARE((b - a).toText2(), QStringLiteral("-9.50"));
    // times with an int is exact. times and dividedBy with a Money round to four decimals: 0.0001
    // × 0.5 = 0.00005 becomes 0.0001, and 2.4 ÷ 1.06 = 2.26415… becomes 2.2642. Division by a zero
    // Money gives zero.
    QCOMPARE(a.times(3).toText2(), QStringLiteral("30.75"));
    // rate multiplication rounds to four decimals
    QCOMPARE(Money::parse(u"40").times(Money::parse(u"0.06")).format(4), QStringLiteral("2.4000"));
    QCOMPARE(Money::parse(u"0.0001").times(Money::parse(u"0.5")).format(4), QStringLiteral("0.0001"));
    QCOMPARE(Money::parse(u"2.4").dividedBy(Money::parse(u"1.06")).format(4), QStringLiteral("2.2642"));
    QCOMPARE(Money::parse(u"1").dividedBy(Money()), Money());
    QVERIFY(a > b);
    QVERIFY(Money::parse(u"1.00") == Money::fromUnits(1));
    // toPlainText drops trailing zeros and a bare point, so 3.000 reads as "3". rounded(2) changes
    // the value but keeps the four-decimal storage.
    QCOMPARE(Money::parse(u"2.5").toPlainText(), QStringLiteral("2.5"));
    QCOMPARE(Money::parse(u"3.000").toPlainText(), QStringLiteral("3"));
    QCOMPARE(Money::parse(u"2.345").rounded(2).format(4), QStringLiteral("2.3500"));
    // A price times a quantity rounded once, straight to cents: 0.0099 × 0.5 is 0.00495, which is 0.00
    // and not 0.0050 rounded again to 0.01.
    QCOMPARE(Money::parse(u"0.0099").times(Money::parse(u"0.5"), 2).format(4), QStringLiteral("0.0000"));
    QCOMPARE(Money::parse(u"0.0099").times(Money::parse(u"0.5")).format(4), QStringLiteral("0.0050"));
    // Passing a place count rounds the result straight to it: 1 ÷ 8 = 0.125 becomes 0.13, and 100
    // ÷ -3 = -33.333… becomes -33.33.
    QCOMPARE(Money::parse(u"-15.5").times(Money::parse(u"2"), 2).format(4), QStringLiteral("-31.0000"));
    QCOMPARE(Money::parse(u"1").dividedBy(Money::parse(u"8"), 2).format(4), QStringLiteral("0.1300"));
    QCOMPARE(Money::parse(u"100").dividedBy(Money::parse(u"-3"), 2).format(4), QStringLiteral("-33.3300"));
}

void TestMoney::arithmeticOverflowIsRefused() {
    // top and bottom are the raw limits, 922337203685477.5807 and -922337203685477.5808.
    const Money top = Money::fromRaw(std::numeric_limits<qint64>::max());
    const Money bottom = Money::fromRaw(std::numeric_limits<qint64>::min());
    const Money cent = Money::parse(u"0.01");
    QVERIFY_THROWS_EXCEPTION(core::MoneyOverflow, top + cent);
    QVERIFY_THROWS_EXCEPTION(core::MoneyOverflow, bottom - cent);
    // bottom's magnitude is one ten-thousandth more than top's, so it cannot be negated.
    QVERIFY_THROWS_EXCEPTION(core::MoneyOverflow, -bottom);
    QVERIFY_THROWS_EXCEPTION(core::MoneyOverflow, top.times(2));
    // Products, quotients and roundings past the range are refused too, never clamped to its end.
    const Money price = Money::parse(u"100000000000"), quantity = Money::parse(u"1000000");
    // 100000000000 × 1000000 = 10^17, far past the largest amount, which is about 9.2 × 10^14.
    QVERIFY_THROWS_EXCEPTION(core::MoneyOverflow, price.times(quantity));
    QVERIFY_THROWS_EXCEPTION(core::MoneyOverflow, price.times(quantity, 2));
    QVERIFY_THROWS_EXCEPTION(core::MoneyOverflow, bottom.times(Money::parse(u"-1")));
    QVERIFY_THROWS_EXCEPTION(core::MoneyOverflow, top.dividedBy(Money::parse(u"0.5")));
    QVERIFY_THROWS_EXCEPTION(core::MoneyOverflow, top.rounded(0));
    QCOMPARE(top.times(Money::parse(u"1")), top);
    // Rounding top to cents goes down from …5807 to …5800 and stays in range. rounded(0) would go
    // up to 922337203685478, which is past the range, and so it throws.
    QCOMPARE(top.rounded(2), Money::fromRaw(std::numeric_limits<qint64>::max() / 100 * 100));
    Money sum = Money::parse(u"50");
    // 50 + 922337203685477.58 is past 922337203685477.5807.
    QVERIFY_THROWS_EXCEPTION(core::MoneyOverflow, sum += Money::parse(u"922337203685477.58"));
    QCOMPARE(sum, Money::parse(u"50"));  // unchanged by the refused addition
    // Going down a cent and back up gives top again, so no intermediate step is clamped.
    QCOMPARE(top - cent + cent, top);
    // Zero minus top fits, because the range reaches one step below -top.
    QCOMPARE(Money() - top, -top);
}

// readTypedAmount classifies the whole text as Empty (blanks only), NotANumber, OutOfRange or
// Amount. An Amount is rounded once, straight from the typed digits to the asked places. Every
// other kind gives raw zero.
void TestMoney::typedAmount_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("value");  // "0.0000"
    using K = core::TypedAmount::Kind;
    QTest::newRow("empty") << "" << 2 << int(K::Empty) << "0.0000";
    QTest::newRow("blanks") << "  " << 2 << int(K::Empty) << "0.0000";
    QTest::newRow("plain") << " 12.5 " << 2 << int(K::Amount) << "12.5000";
    QTest::newRow("rounded once to cents, not 100.00") << "99.99499" << 2 << int(K::Amount) << "99.9900";
    QTest::newRow("penalty rounded once") << "49.99499" << 2 << int(K::Amount) << "49.9900";
    QTest::newRow("half a cent away from zero") << "0.005" << 2 << int(K::Amount) << "0.0100";
    QTest::newRow("negative half away from zero") << "-0.005" << 2 << int(K::Amount) << "-0.0100";
    QTest::newRow("four decimals") << "99.99499" << 4 << int(K::Amount) << "99.9950";
    QTest::newRow("thousands separator") << "10,000" << 2 << int(K::NotANumber) << "0.0000";
    QTest::newRow("letters after digits") << "12abc" << 2 << int(K::NotANumber) << "0.0000";
    QTest::newRow("second point") << "1.2.3" << 2 << int(K::NotANumber) << "0.0000";
    QTest::newRow("letters") << "abc" << 2 << int(K::NotANumber) << "0.0000";
    QTest::newRow("full-width digits") << "１２" << 2 << int(K::NotANumber) << "0.0000";
    QTest::newRow("blank between digits") << "1 5" << 2 << int(K::NotANumber) << "0.0000";
    // This fits, because the largest amount is …477.5807.
    QTest::newRow("largest amount") << "922337203685477.58" << 2 << int(K::Amount) << "922337203685477.5800";
    QTest::newRow("past the largest amount") << "922337203685478" << 2 << int(K::OutOfRange) << "0.0000";
}

void TestMoney::typedAmount() {
    QFETCH(QString, text);
    QFETCH(int, decimals);
    QFETCH(int, kind);
    QFETCH(QString, value);
    const core::TypedAmount a = core::readTypedAmount(text, decimals);
    QCOMPARE(int(a.kind), kind);
    QCOMPARE(Money::fromRaw(a.raw).format(4), value);
}

// num ÷ den is written with the asked decimals, half away from zero. A negative sign on either
// side gives a negative result, and a zero den gives zero. For example, 400000 ÷ 10600 =
// 37.7358490… becomes 37.735849.
void TestMoney::quotient_data() {
    QTest::addColumn<qint64>("num");
    QTest::addColumn<qint64>("den");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unit price without tax") << qint64(400000) << qint64(10600) << 6 << "37.735849";
    QTest::newRow("exact") << qint64(1) << qint64(4) << 2 << "0.25";
    QTest::newRow("half away") << qint64(1) << qint64(8) << 2 << "0.13";
    QTest::newRow("negative half away") << qint64(-1) << qint64(8) << 2 << "-0.13";
    QTest::newRow("negative denominator") << qint64(1) << qint64(-8) << 2 << "-0.13";
    QTest::newRow("zero denominator") << qint64(5) << qint64(0) << 2 << "0.00";
}

// a × b ÷ den is worked out past 64 bits. In the first row 20000000000000000 × 600 = 1.2 × 10^19,
// which is more than the qint64 limit of about 9.2 × 10^18, and ÷ 106000000 gives
// 113207547169.811… printed as 113207547169.81. The whole part itself may pass 64 bits, as the
// 38-digit row shows.
void TestMoney::productQuotient_data() {
    QTest::addColumn<qint64>("a");
    QTest::addColumn<qint64>("b");
    QTest::addColumn<qint64>("den");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    // 2 000 000 000 000.00 × 0.06 ÷ 1.06 in ten-thousandths: the product is past 64 bits.
    QTest::newRow("product past 64 bits") << qint64(20000000000000000) << qint64(600) << qint64(106000000) << 2
                                          << "113207547169.81";
    QTest::newRow("largest times largest") << std::numeric_limits<qint64>::max() << std::numeric_limits<qint64>::max()
                                           << std::numeric_limits<qint64>::max() << 2 << "9223372036854775807.00";
    QTest::newRow("whole part past 64 bits") << std::numeric_limits<qint64>::max() << std::numeric_limits<qint64>::max()
                                             << qint64(1) << 0 << "85070591730234615847396907784232501249";
    QTest::newRow("negative") << qint64(-1) << qint64(1) << qint64(8) << 2 << "-0.13";
    QTest::newRow("carry into the whole part") << qint64(999) << qint64(1) << qint64(1000) << 2 << "1.00";
    QTest::newRow("six decimals") << qint64(400000) << qint64(1) << qint64(10600) << 6 << "37.735849";
}

void TestMoney::productQuotient() {
    QFETCH(qint64, a);
    QFETCH(qint64, b);
    QFETCH(qint64, den);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(core::formatProductQuotient(a, b, den, decimals), expected);
}

void TestMoney::quotient() {
    QFETCH(qint64, num);
    QFETCH(qint64, den);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(core::formatQuotient(num, den, decimals), expected);
}

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
