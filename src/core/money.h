#pragma once

#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <optional>

namespace core {

// What the leading-number rule found at the start of a text: optional blanks, an optional sign, digits
// with at most one decimal point. `found` is false when the text does not start with a number (the
// value is then 0); `overflow` is true when the number does not fit a Money.
struct LeadingNumber {
    bool found = false;
    bool overflow = false;
    qint64 raw = 0;  // in ten-thousandths, rounded half away from zero
    int length = 0;  // characters consumed, blanks and sign included
};

LeadingNumber readLeadingNumber(QStringView text);

// True when the whole text, blanks around it aside, is one number by the leading-number rule.
bool isWholeNumber(QStringView text);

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

    Money operator+(Money o) const { return Money(raw_ + o.raw_); }
    Money operator-(Money o) const { return Money(raw_ - o.raw_); }
    Money operator-() const { return Money(-raw_); }
    Money& operator+=(Money o) { raw_ += o.raw_; return *this; }
    Money& operator-=(Money o) { raw_ -= o.raw_; return *this; }
    constexpr auto operator<=>(const Money&) const = default;

    Money times(qint64 quantity) const { return Money(raw_ * quantity); }
    // Multiplies by a four-decimal factor (a rate or a fractional quantity).
    Money times(Money factor) const;
    // Divides by a four-decimal divisor; dividing by zero gives 0.
    Money dividedBy(Money divisor) const;
    // Rounds half away from zero to `decimals` places (0 to 4).
    Money rounded(int decimals) const;

    // "0.00" (and "#0.00", which prints the same): two decimals, half away from zero.
    QString toText2() const { return format(2); }
    // Fixed decimals, half away from zero; at most four.
    QString format(int decimals) const;
    // The value as a plain decimal text without trailing zeros ("12.5", "3"), for storage and XML.
    QString toPlainText() const;

private:
    constexpr explicit Money(qint64 raw) : raw_(raw) {}
    qint64 raw_ = 0;
};

// numerator / denominator (any integer scale shared by both) formatted with `decimals` places, rounded
// half away from zero: "0.000000" unit prices are computed this way from four-decimal amounts.
QString formatQuotient(qint64 numerator, qint64 denominator, int decimals);

// "0.00" of a text by the leading-number rule: what the screens write back after sums.
inline QString format2(QStringView text) { return Money::parse(text).toText2(); }

} // namespace core
