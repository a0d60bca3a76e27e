#include "core/money.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace core {
namespace {

using i128 = __int128;

// Rounds num/den to the nearest integer, halves away from zero. den > 0.
i128 divRound(i128 num, i128 den) {
    const bool neg = num < 0;
    const i128 a = neg ? -num : num;
    i128 q = a / den;
    if ((a % den) * 2 >= den)
        ++q;
    return neg ? -q : q;
}

bool fits(i128 v) {
    return v >= std::numeric_limits<qint64>::min() && v <= std::numeric_limits<qint64>::max();
}

// A result that does not fit a Money is refused, never clamped: a clamped amount looks like a real one.
qint64 checked64(i128 v) {
    if (!fits(v))
        throw MoneyOverflow();
    return static_cast<qint64>(v);
}

// 10^(4 - decimals): one unit of the last place kept, in ten-thousandths.
i128 placeStep(int decimals) {
    i128 step = 1;
    for (int i = std::clamp(decimals, 0, 4); i < 4; ++i)
        step *= 10;
    return step;
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// A plain number: nothing but the number, and no blank between its characters.
bool isPlain(QStringView trimmed, const LeadingNumber& n) {
    return n.found && n.length == trimmed.size() && std::none_of(trimmed.begin(), trimmed.end(), isBlank);
}

// value is already scaled by 10^decimals. The characters are written from the last digit backwards,
// ending at the end of `buffer`: reports format hundreds of thousands of amounts.
QStringView writeScaled(i128 value, int decimals, MoneyChars& buffer) {
    decimals = std::clamp(decimals, 0, 40);
    const bool neg = value < 0;
    unsigned __int128 a = neg ? 0 - static_cast<unsigned __int128>(value) : static_cast<unsigned __int128>(value);
    const bool negative = neg && a != 0;  // a value that rounds to zero prints without a sign, as Format does
    // 39 digits at most, a point, up to 40 leading zeros of the fraction, a sign
    static_assert(std::tuple_size_v<MoneyChars> >= 81);
    char16_t* const end = buffer.data() + buffer.size();
    char16_t* at = end;
    int written = 0;
    const auto put = [&](unsigned digit) {
        if (written == decimals && decimals > 0)
            *--at = u'.';
        *--at = char16_t(u'0' + digit);
        ++written;
    };
    // Most amounts fit 64 bits, whose division is far cheaper than 128-bit division.
    while (a > std::numeric_limits<quint64>::max()) {
        put(unsigned(a % 10));
        a /= 10;
    }
    for (quint64 v = quint64(a); v != 0; v /= 10)
        put(unsigned(v % 10));
    // The whole part has at least one digit, the fraction all its places.
    while (written <= decimals)
        put(0);
    if (negative)
        *--at = u'-';
    return QStringView(at, qsizetype(end - at));
}

QString formatScaled(i128 value, int decimals) {
    MoneyChars buffer;
    return writeScaled(value, decimals, buffer).toString();
}

} // namespace

LeadingNumber readLeadingNumber(QStringView text, int decimals) {
    decimals = std::clamp(decimals, 0, 4);
    LeadingNumber r;
    int i = 0;
    const int n = int(text.size());
    // Blanks count for nothing wherever they stand: before the sign, after it and between the digits.
    const auto skipBlanks = [&] {
        while (i < n && isBlank(text[i]))
            ++i;
    };
    skipBlanks();
    bool neg = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        neg = text[i] == u'-';
        ++i;
    }
    i128 whole = 0;
    i128 frac = 0;    // the first decimals + 1 decimals, the last only for rounding
    int fracDigits = 0;
    bool digits = false;
    bool point = false;
    bool overflow = false;
    int end = i; // just after the last character taken
    for (;; ++i, end = i) {
        skipBlanks();
        if (i >= n)
            break;
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            digits = true;
            const int d = c.unicode() - u'0';
            if (!point) {
                if (whole < i128(1) << 100)
                    whole = whole * 10 + d;
                else
                    overflow = true;
            } else if (fracDigits < decimals + 1) {
                frac = frac * 10 + d;
                ++fracDigits;
            }
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits)
        return r; // "", "-", "." and text: no number
    while (fracDigits < decimals + 1) {
        frac *= 10;
        ++fracDigits;
    }
    // frac holds one decimal more than asked for: round on it, halves away from zero (the digits after
    // it cannot change a rounding away from zero).
    i128 kept = frac / 10;
    if (frac % 10 >= 5)
        ++kept;
    i128 unit = 1;
    for (int d = decimals; d < 4; ++d)
        unit *= 10;
    i128 raw = whole * Money::kScale + kept * unit;
    if (neg)
        raw = -raw;
    r.found = true;
    r.length = end;
    if (overflow || !fits(raw)) {
        r.overflow = true;
        return r;
    }
    r.raw = static_cast<qint64>(raw);
    return r;
}

bool isWholeNumber(QStringView text) {
    const QStringView t = text.trimmed();
    const LeadingNumber n = readLeadingNumber(t);
    return isPlain(t, n) && !n.overflow;
}

TypedAmount readTypedAmount(QStringView text, int decimals) {
    TypedAmount a;
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return a;
    const LeadingNumber n = readLeadingNumber(t, decimals);
    if (!isPlain(t, n)) {
        a.kind = TypedAmount::Kind::NotANumber;
        return a;
    }
    if (n.overflow) {
        a.kind = TypedAmount::Kind::OutOfRange;
        return a;
    }
    a.kind = TypedAmount::Kind::Amount;
    a.raw = n.raw;
    return a;
}

Money Money::parse(QStringView text) {
    const LeadingNumber n = readLeadingNumber(text);
    return (n.found && !n.overflow) ? Money(n.raw) : Money();
}

std::optional<Money> Money::tryParse(QStringView text) {
    const LeadingNumber n = readLeadingNumber(text);
    if (!n.found || n.overflow)
        return std::nullopt;
    return Money(n.raw);
}

Money Money::times(Money factor, int decimals) const {
    // The product of two raw values is in ten-thousandths squared, at most 2^126: exact in 128 bits.
    const i128 step = placeStep(decimals);
    return Money(checked64(divRound(i128(raw_) * factor.raw_, i128(kScale) * step) * step));
}

Money Money::dividedBy(Money divisor, int decimals) const {
    if (divisor.raw_ == 0)
        return Money();
    const i128 step = placeStep(decimals);
    i128 num = i128(raw_) * kScale;
    i128 den = i128(divisor.raw_) * step;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    return Money(checked64(divRound(num, den) * step));
}

Money Money::rounded(int decimals) const {
    const i128 step = placeStep(decimals);
    return Money(checked64(divRound(raw_, step) * step));
}

namespace {
i128 scaledTo(qint64 raw, int decimals) {
    i128 step = 1;
    for (int i = decimals; i < 4; ++i)
        step *= 10;
    return divRound(raw, step);
}
} // namespace

QString Money::format(int decimals) const {
    decimals = std::clamp(decimals, 0, 4);
    return formatScaled(scaledTo(raw_, decimals), decimals);
}

QStringView Money::text2Into(MoneyChars& chars) const { return writeScaled(scaledTo(raw_, 2), 2, chars); }

QString Money::toPlainText() const {
    QString s = format(4);
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return s;
}

QString formatQuotient(qint64 numerator, qint64 denominator, int decimals) {
    return formatProductQuotient(numerator, 1, denominator, decimals);
}

QString formatProductQuotient(qint64 a, qint64 b, qint64 denominator, int decimals) {
    decimals = std::clamp(decimals, 0, 6);
    if (denominator == 0)
        return formatScaled(0, decimals);
    i128 num = i128(a) * b;  // at most 2^126 in magnitude
    i128 den = denominator;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const bool neg = num < 0;
    if (neg)
        num = -num;
    i128 pow = 1;
    for (int i = 0; i < decimals; ++i)
        pow *= 10;
    // Whole part and remainder apart, so that scaling by 10^decimals never touches the large product.
    i128 whole = num / den;
    i128 frac = divRound((num % den) * pow, den);
    if (frac == pow) {
        ++whole;
        frac = 0;
    }
    QString out = formatScaled(whole, 0);
    if (decimals > 0) {
        const QString f = formatScaled(frac, 0);
        out += u'.' + QString(decimals - f.size(), u'0') + f;
    }
    if (neg && (whole != 0 || frac != 0))
        out.prepend(u'-');
    return out;
}

} // namespace core
