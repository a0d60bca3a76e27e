/*
 * Scans the file's raw bytes line by line and decodes from GBK only the section names, the key
 * names and the value it finds. The first matching key inside a matching section is returned, and
 * every new header line resets the match.
 */
#include "core/ini.h"

#include "core/gbk.h"

#include <QFile>

namespace core {
namespace {

// Keeps at most maxBytes of a GBK byte string without splitting a double-byte character.
QByteArray cutGbk(const QByteArray& bytes, int maxBytes) {
    if (bytes.size() <= maxBytes)
        return bytes;
    int i = 0;
    while (i < bytes.size()) {
        // A byte of 0x81 or more starts a two-byte character; a lone final lead byte counts as
        // one. With maxBytes 255 and a double-byte character at bytes 254 and 255, the cut falls
        // at 254.
        const int step = (static_cast<unsigned char>(bytes[i]) >= 0x81 && i + 1 < bytes.size()) ? 2 : 1;
        if (i + step > maxBytes)
            break;
        i += step;
    }
    return bytes.left(i);
}

} // namespace

QString readIniValue(const QString& filePath, const QString& section, const QString& key) {
    QFile f(filePath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    const QString wantSection = section.trimmed();
    const QString wantKey = key.trimmed();
    bool inSection = false;
    for (QByteArray line : all.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QByteArray t = line.trimmed();
        if (t.startsWith('[')) {
            const int end = t.indexOf(']');
            // A header without ']' takes the rest of the line as its name.
            const QString name = gbk::decode(end > 0 ? t.mid(1, end - 1) : t.mid(1)).trimmed();
            inSection = name.compare(wantSection, Qt::CaseInsensitive) == 0;
            continue;
        }
        // Only lines whose first non-blank character is ';' are comments.
        if (!inSection || t.isEmpty() || t.startsWith(';'))
            continue;
        const int eq = t.indexOf('=');
        if (eq < 0)
            continue;
        const QString name = gbk::decode(t.left(eq)).trimmed();
        if (name.compare(wantKey, Qt::CaseInsensitive) != 0)
            continue;
        QByteArray value = t.mid(eq + 1).trimmed();
        // Quotes are stripped before the cut, so the 255-byte limit applies to the inner text.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return gbk::decode(cutGbk(value, kIniValueBufferBytes - 1));
    }
    return {};
}

} // namespace core
