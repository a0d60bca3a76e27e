#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace core {

// What the leading-number rule found at the start of a text: blanks are passed over wherever they stand
// ("1 5" reads as 15, "- 5" as -5), then an optional sign, digits with at most one decimal point, taken
// as far as they go. `found` is false when the text does not start with a number (the value is then 0);
// `overflow` is true when the number does not fit a Money.
struct LeadingNumber {
    bool found = false;
    bool overflow = false;
    qint64 raw = 0;  // in ten-thousandths, rounded half away from zero
    int length = 0;  // characters up to the last one taken, blanks and sign included
};

// `decimals` (0 to 4) is where the number is rounded: the digits typed are rounded once, straight to
// that many places, so that "99.99499" read to cents is 99.99 and not 99.995 rounded again to 100.00.
LeadingNumber readLeadingNumber(QStringView text, int decimals = 4);

// True when the whole text, blanks around it aside, is one plain number: no blank inside it, nothing
// after it.
bool isWholeNumber(QStringView text);

// Arithmetic on Money whose result does not fit a Money. Sums and differences never wrap around: a
// wrong amount that looks right is worse than an operation refused.
class MoneyOverflow : public std::overflow_error {
public:
    MoneyOverflow() : std::overflow_error("金额超出允许的范围") {}
};

class Money;

// Room for an amount's text written without a string of its own (Money::text2Into).
using MoneyChars = std::array<char16_t, 96>;

// An amount the operator typed, read as a whole: empty, one plain decimal number (blanks around it
// allowed), or something else (thousands separators, letters, a second point, a blank between digits),
// which is not taken as its leading number. OutOfRange: a plain number too large for a Money.
struct TypedAmount {
    enum class Kind { Empty, Amount, NotANumber, OutOfRange };
    Kind kind = Kind::Empty;
    qint64 raw = 0;  // Amount: the value in ten-thousandths, rounded once to the decimals asked for
};
TypedAmount readTypedAmount(QStringView text, int decimals);

// A currency amount: 64-bit with four decimals, like the platform's currency type. Arithmetic is exact;
// multiplication and division round half away from zero to four decimals.
class Money {
public:
    static constexpr qint64 kScale = 10000;

    constexpr Money() = default;
    static constexpr Money fromRaw(qint64 raw) { return Money(raw); }
    static constexpr Money fromUnits(qint64 units) { return Money(units * kScale); }
    // Leading-number rule; 0 when the text holds no number or one too large for a Money.
    static Money parse(QStringView text);
    // As parse, but nullopt when the text does not start with a number or the number does not fit.
    static std::optional<Money> tryParse(QStringView text);

    constexpr qint64 raw() const { return raw_; }
    constexpr bool isZero() const { return raw_ == 0; }

    // Checked: throw MoneyOverflow instead of wrapping around.
    Money operator+(Money o) const {
        qint64 r = 0;
        const bool overflowed = __builtin_add_overflow(raw_, o.raw_, &r);
        return Money(checked(overflowed, r));
    }
    Money operator-(Money o) const {
        qint64 r = 0;
        const bool overflowed = __builtin_sub_overflow(raw_, o.raw_, &r);
        return Money(checked(overflowed, r));
    }
    Money operator-() const { return Money() - *this; }
    Money& operator+=(Money o) { return *this = *this + o; }
    Money& operator-=(Money o) { return *this = *this - o; }
    constexpr auto operator<=>(const Money&) const = default;

    Money times(qint64 quantity) const {
        qint64 r = 0;
        const bool overflowed = __builtin_mul_overflow(raw_, quantity, &r);
        return Money(checked(overflowed, r));
    }
    // Multiplies by a four-decimal factor (a rate, a price or a fractional quantity). The exact product is
    // rounded once, half away from zero, to `decimals` places (0 to 4). Checked: throws MoneyOverflow.
    Money times(Money factor, int decimals = 4) const;
    // Divides by a four-decimal divisor, rounding the exact quotient once to `decimals` places (0 to 4);
    // dividing by zero gives 0. Checked: throws MoneyOverflow.
    Money dividedBy(Money divisor, int decimals = 4) const;
    // Rounds half away from zero to `decimals` places (0 to 4). Checked: throws MoneyOverflow.
    Money rounded(int decimals) const;

    // "0.00" (and "#0.00", which prints the same): two decimals, half away from zero.
    QString toText2() const { return format(2); }
    // The same text written into `chars`: reports write several amounts on each of many rows.
    QStringView text2Into(MoneyChars& chars) const;
    // Fixed decimals, half away from zero; at most four.
    QString format(int decimals) const;
    // The value as a plain decimal text without trailing zeros ("12.5", "3"), for storage and XML.
    QString toPlainText() const;

private:
    constexpr explicit Money(qint64 raw) : raw_(raw) {}
    static qint64 checked(bool overflowed, qint64 value) {
        if (overflowed)
            throw MoneyOverflow();
        return value;
    }
    qint64 raw_ = 0;
};

// numerator / denominator (any integer scale shared by both) formatted with `decimals` places, rounded
// half away from zero: "0.000000" unit prices are computed this way from four-decimal amounts.
QString formatQuotient(qint64 numerator, qint64 denominator, int decimals);
// a × b / denominator, formatted as formatQuotient does; the product is worked in 128 bits, so that it
// cannot overflow for any two Money values.
QString formatProductQuotient(qint64 a, qint64 b, qint64 denominator, int decimals);

// "0.00" of a text by the leading-number rule: what the screens write back after sums.
inline QString format2(QStringView text) { return Money::parse(text).toText2(); }

} // namespace core
