#include "core/chinese_capitals.h"

#include <iterator>

namespace core {

namespace {

// The digits of |amount| rounded (half away from zero) to four decimals, without the point, with no
// leading zeros in the whole part: 1234.5 gives "12345000", 0.05 gives "0500", 0 gives "0000". Blanks
// anywhere are skipped; reading stops at the first other character that is not part of the number.
QString amountDigits(const QString& text) {
    QString whole;
    QString frac;
    bool point = false;
    bool first = true;  // a sign may only stand first
    for (const QChar c : text) {
        if (c == u' ' || c == u'\t')
            continue;
        const bool sign = first && (c == u'+' || c == u'-');
        first = false;
        if (sign)
            continue;
        if (c >= u'0' && c <= u'9')
            (point ? frac : whole) += c;
        else if (c == u'.' && !point)
            point = true;
        else
            break;
    }
    const bool roundUp = frac.size() > 4 && frac[4] >= u'5';
    frac = frac.left(4).leftJustified(4, u'0');
    QString digits = whole + frac;
    if (roundUp) {
        int i = int(digits.size()) - 1;
        while (i >= 0 && digits[i] == u'9')
            digits[i--] = u'0';
        if (i >= 0)
            digits[i] = QChar(digits[i].unicode() + 1);
        else
            digits.prepend(u'1');
    }
    // Drop the leading zeros of the whole part; the four decimals always stay.
    int lead = 0;
    while (lead < digits.size() - 4 && digits[lead] == u'0')
        ++lead;
    return digits.mid(lead);
}

} // namespace

QString AmountToChineseCapitals(const QString& amount) {
    static const QString units[] = {
        QStringLiteral("毫"), QStringLiteral("厘"), QStringLiteral("分"), QStringLiteral("角"),
        QStringLiteral("圆"), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟"),
        QStringLiteral("万"), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟"),
        QStringLiteral("亿"), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟"),
        QStringLiteral("万"), QStringLiteral("拾"), QStringLiteral("佰")};
    static const QString words = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    constexpr int kUnits = int(std::size(units));

    const QString digits = amountDigits(amount);
    const int n = int(digits.size());
    // Every digit needs a unit: 10^15 and more (sixteen whole digits) is beyond the table.
    if (n > kUnits)
        return {};

    const QString zero = QStringLiteral("零");
    QString result;
    QString last;
    for (int k = 0; k < n; ++k) {
        const int d = digits[n - 1 - k].unicode() - u'0';
        if (d != 0 || k == 4 || k == 8 || k == 12 || k == 16) {
            result.prepend(units[k]);
            last = units[k];
        }
        if (d != 0) {
            result.prepend(words[d]);
            last = words[d];
        } else if (last != zero && !last.isEmpty() && last != units[4] && last != units[8] && last != units[12]) {
            result.prepend(zero);
            last = zero;
        }
    }
    result.replace(QStringLiteral("亿万"), QStringLiteral("亿"));
    if (result.startsWith(zero))
        result.remove(0, 1);
    if (result.endsWith(units[4]))
        result += QStringLiteral("整");
    return result;
}

} // namespace core
