#include "settings/management_offices.h"

#include "data/dialect.h"
#include "data/sql.h"

#include <QSqlRecord>

namespace settings {

namespace {

std::optional<qint64> wholeOrNull(const QVariant& v) {
    if (v.isNull())
        return std::nullopt;
    return v.toLongLong();
}

} // namespace

std::optional<ExportNumbering> officeNumbering(const QString& officeCode) {
    const auto r = data::selectFirst(QStringLiteral("SELECT 编号字, 起始编号 FROM 设置管理处 WHERE GYD_DH = ?"), {officeCode});
    if (!r)
        return std::nullopt;
    return ExportNumbering{wholeOrNull(r->value(0)), wholeOrNull(r->value(1))};
}

bool prefixUsedByOtherOffice(const QString& officeCode, qint64 prefix) {
    return data::selectFirst(
               QStringLiteral("SELECT 编号字, 起始编号 FROM 设置管理处 WHERE GYD_DH <> ? AND 编号字 = ?"),
               {officeCode, qlonglong(prefix)})
        .has_value();
}

void storeNumbering(const QString& officeCode, qint64 prefix, qint64 startNo) {
    data::executeExpect(QStringLiteral("UPDATE 设置管理处 SET 编号字 = ?, 起始编号 = ? WHERE GYD_DH = ?"),
                        {qlonglong(prefix), qlonglong(startNo), officeCode}, 1, QStringLiteral("设置管理处"));
}

QString ExportFileNumber(qint64 prefix, qint64 startNo) {
    return QString::number(prefix) + QString::number(startNo).rightJustified(8, u'0');
}

std::vector<OfficeName> allOfficeNames() {
    return data::selectAs<OfficeName>(
        QStringLiteral("SELECT GYD_DH, GYD_Name FROM 设置管理处 ORDER BY %1, GYD_DH").arg(data::dialect::len(QStringLiteral("GYD_DH"))),
        {}, [](const QSqlRecord& r) { return OfficeName{r.value(0).toString(), r.value(1).toString()}; });
}

} // namespace settings
