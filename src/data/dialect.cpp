#include "data/dialect.h"

#include "data/connection.h"

namespace data::dialect {

QString len(const QString& expr) {
    return isSqlite() ? QStringLiteral("length(rtrim(%1))").arg(expr) : QStringLiteral("len(%1)").arg(expr);
}

QString ymd(const QString& expr) {
    return isSqlite() ? QStringLiteral("strftime('%Y%m%d', %1)").arg(expr)
                      : QStringLiteral("convert(char(8), %1, 112)").arg(expr);
}

QString rtrim(const QString& expr) { return QStringLiteral("rtrim(%1)").arg(expr); }

QString concat(const QString& a, const QString& b) {
    return isSqlite() ? QStringLiteral("(%1 || %2)").arg(a, b) : QStringLiteral("(%1 + %2)").arg(a, b);
}

QString holdForUpdate() { return isSqlite() ? QString() : QStringLiteral(" WITH (UPDLOCK, HOLDLOCK)"); }

} // namespace data::dialect
