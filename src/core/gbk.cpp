/*
 * Wraps Qt's GBK converters. encode fails on any conversion error, firstUnencodable probes one
 * character at a time, and holdsAs accepts either a character's own bytes or a private-use round
 * trip.
 */
#include "core/gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace core::gbk {

std::optional<QByteArray> encode(QStringView text) {
    QStringEncoder enc("GBK", QStringConverter::Flag::Stateless);
    if (!enc.isValid())
        return std::nullopt;
    QByteArray out = enc.encode(text);
    if (enc.hasError())
        return std::nullopt;
    return out;
}

bool canEncode(QStringView text) { return encode(text).has_value(); }

QString firstUnencodable(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate is tested together with the following unit, so a supplementary
        // character is checked as a whole.
        qsizetype len = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QStringView ch = text.mid(i, len);
        if (!canEncode(ch))
            return ch.toString();
        i += len - 1;
    }
    return {};
}

QString decode(QByteArrayView bytes) {
    QStringDecoder dec("GBK", QStringConverter::Flag::Stateless);
    // When no GBK converter is available, decoding falls back to Latin-1.
    if (!dec.isValid())
        return QString::fromLatin1(bytes);
    return dec.decode(bytes);
}

bool holdsAs(char32_t c, QByteArrayView code) {
    const QString character = QString::fromUcs4(&c, 1);
    if (const std::optional<QByteArray> own = encode(character))
        return *own == code;
    const QString there = decode(code);
    // The bytes count only when they decode to one private-use character that encodes back to
    // exactly those bytes.
    return there.size() == 1 && there[0].category() == QChar::Other_PrivateUse && encode(there) == code;
}

} // namespace core::gbk
