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
    if (!dec.isValid())
        return QString::fromLatin1(bytes);
    return dec.decode(bytes);
}

} // namespace core::gbk
