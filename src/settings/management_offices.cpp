/*
 * Reads and writes the export-file numbering of the office table, checks a prefix against the
 * other offices, builds the export-file number and lists every office. The two private readers
 * take a text that goes right after the table name: empty for the plain public reads, and
 * data::dialect::holdLock() inside storeNumbering's transaction, so the rows read stay held until
 * the commit. storeNumbering checks the prefix, then the office's stored numbering, then writes
 * with the same conditions repeated in the UPDATE.
 */
#include "settings/management_offices.h"

#include "data/dialect.h"
#include "data/sql.h"

#include <QSqlRecord>

namespace settings {

namespace {

// A null column stays nullopt rather than becoming 0, so a caller can tell a serial never set from
// a stored one.
std::optional<qint64> wholeOrNull(const QVariant& v) {
    if (v.isNull())
        return std::nullopt;
    return v.toLongLong();
}

// Nullopt when no row has the code; the hint is placed between the table name and WHERE.
std::optional<ExportNumbering> officeNumberingRead(const QString& officeCode, const QString& hint) {
    const auto r = data::selectFirst(QStringLiteral("SELECT 编号字, 起始编号 FROM 设置管理处%1 WHERE GYD_DH = ?").arg(hint),
                                     {officeCode});
    if (!r)
        return std::nullopt;
    return ExportNumbering{wholeOrNull(r->value(0)), wholeOrNull(r->value(1))};
}

// Only whether any other office's row exists is used, not what it holds.
bool prefixUsed(const QString& officeCode, qint64 prefix, const QString& hint) {
    return data::selectFirst(
               QStringLiteral("SELECT 编号字, 起始编号 FROM 设置管理处%1 WHERE GYD_DH <> ? AND 编号字 = ?").arg(hint),
               {officeCode, qlonglong(prefix)})
        .has_value();
}

} // namespace

std::optional<ExportNumbering> officeNumbering(const QString& officeCode) {
    return officeNumberingRead(officeCode, QString());
}

bool prefixUsedByOtherOffice(const QString& officeCode, qint64 prefix) { return prefixUsed(officeCode, prefix, QString()); }

NumberingStore storeNumbering(const QString& officeCode, qint64 prefix, qint64 startNo) {
    data::Transaction t;
    // Both reads hold what they read until the commit.
    const QString hold = data::dialect::holdLock();
    if (prefixUsed(officeCode, prefix, hold))
        return {NumberingStore::PrefixTaken};
    const std::optional<ExportNumbering> stored = officeNumberingRead(officeCode, hold);
    if (!stored)
        return {NumberingStore::OfficeMissing};
    // Only an office keeping its prefix is bound to its serial: with 5 and 120 stored, storing 5
    // with 100 is refused with least 120, while 6 with 1 passes. A null stored serial counts as 1.
    if (stored->NoPrefix == prefix && startNo < stored->StartNo.value_or(1))
        return {NumberingStore::StartTooLow, stored->StartNo.value_or(1)};
    // The same rules once more in the write: it changes nothing unless they still hold.
    const int rows = data::execute(
        QStringLiteral("UPDATE 设置管理处 SET 编号字 = ?, 起始编号 = ? WHERE GYD_DH = ? "
                       "AND NOT EXISTS (SELECT 1 FROM 设置管理处 o WHERE o.GYD_DH <> ? AND o.编号字 = ?) "
                       "AND (编号字 IS NULL OR 编号字 <> ? OR 起始编号 IS NULL OR 起始编号 <= ?)"),
        {qlonglong(prefix), qlonglong(startNo), officeCode, officeCode, qlonglong(prefix), qlonglong(prefix),
         qlonglong(startNo)});
    // The throw comes before t.commit(), so the commit is never reached when the guarded UPDATE
    // matched no row.
    if (rows != 1)
        throw data::DbError(data::rowCountText(QStringLiteral("设置管理处"), 1, rows));
    t.commit();
    return {};
}

// Prefix 12 and serial 345 give "12" followed by "00000345"; a serial longer than eight digits is
// written whole.
QString ExportFileNumber(qint64 prefix, qint64 startNo) {
    return QString::number(prefix) + QString::number(startNo).rightJustified(8, u'0');
}

// Ordered by code length first, so code "2" comes before "10".
std::vector<OfficeName> allOfficeNames() {
    return data::selectAs<OfficeName>(
        QStringLiteral("SELECT GYD_DH, GYD_Name FROM 设置管理处 ORDER BY %1, GYD_DH").arg(data::dialect::len(QStringLiteral("GYD_DH"))),
        {}, [](const QSqlRecord& r) { return OfficeName{r.value(0).toString(), r.value(1).toString()}; });
}

} // namespace settings
