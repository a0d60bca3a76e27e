#include "ui/text_widths.h"

#include <QChar>
#include <QString>

namespace ui {

namespace {

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

QString twoOf(char16_t a, char16_t b) {
    const char16_t pair[2] = {a, b};
    return QString::fromUtf16(pair, 2);
}

} // namespace

TextWidths::TextWidths(const QFont& font)
    : metrics_(font), exact_(font), beside_(std::make_unique<std::uint8_t[]>(0x10000)) {
    // A digit stands for another when they are drawn equally wide alone and beside every digit: the
    // width of a text is then the same whichever of them it holds. Compared unrounded, so that no
    // difference hides in the rounding of one pair.
    for (int d = 0; d < 10; ++d)
        standIn_[size_t(d)] = char16_t(u'0' + d);
    bool alike = true;
    const qreal one = exact_.horizontalAdvance(QStringLiteral("0"));
    for (int d = 1; d < 10 && alike; ++d)
        alike = exact_.horizontalAdvance(QString(QChar(u'0' + d))) == one;
    const qreal two = exact_.horizontalAdvance(QStringLiteral("00"));
    for (int a = 0; a < 10 && alike; ++a)
        for (int b = 0; b < 10 && alike; ++b)
            alike = exact_.horizontalAdvance(twoOf(char16_t(u'0' + a), char16_t(u'0' + b))) == two;
    digitsAlike_ = alike;
    if (alike)
        standIn_.fill(u'0');
}

TextWidths::~TextWidths() = default;

bool TextWidths::digitsAlikeBeside(char16_t c) {
    std::uint8_t& known = beside_[c];
    if (known == 0) {
        // Surrogates and marks join their neighbours: such a text is measured as it is.
        const QChar ch(c);
        bool alike = !ch.isSurrogate() && !ch.isMark();
        const qreal before = exact_.horizontalAdvance(twoOf(c, u'0'));
        const qreal after = exact_.horizontalAdvance(twoOf(u'0', c));
        for (int d = 1; d < 10 && alike; ++d) {
            alike = exact_.horizontalAdvance(twoOf(c, char16_t(u'0' + d))) == before &&
                    exact_.horizontalAdvance(twoOf(char16_t(u'0' + d), c)) == after;
        }
        known = alike ? 1 : 2;
    }
    return known == 1;
}

int TextWidths::measured() {
    auto it = widths_.find(key_);
    if (it == widths_.end())
        it = widths_.emplace(key_, metrics_.horizontalAdvance(QString::fromUtf16(key_.data(), qsizetype(key_.size()))))
                 .first;
    return it->second;
}

int TextWidths::advance(QStringView text) {
    const qsizetype n = text.size();
    const char16_t* t = text.utf16();
    key_.assign(t, size_t(n));
    if (!digitsAlike_)
        return measured();
    // The text with each digit replaced by its stand-in, unless a digit stands beside a character that
    // spaces the digits differently.
    for (qsizetype i = 0; i < n; ++i) {
        if (!isDigit(t[i]))
            continue;
        if ((i > 0 && !isDigit(t[i - 1]) && !digitsAlikeBeside(t[i - 1])) ||
            (i + 1 < n && !isDigit(t[i + 1]) && !digitsAlikeBeside(t[i + 1]))) {
            key_.assign(t, size_t(n));
            break;
        }
        key_[size_t(i)] = standIn_[size_t(t[i] - u'0')];
    }
    return measured();
}

} // namespace ui
