#include "data/schema_indexes.h"

#include "data/sql.h"
#include "data/sql_script.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace data {

void addMissingSchemaIndexes(QSqlDatabase& db) {
    QFile schema(QStringLiteral(":/db/schema.sql"));
    if (!schema.open(QIODevice::ReadOnly))
        return;
    // Plain indexes only: a unique one could refuse rows an older database already holds.
    static const QRegularExpression createIndex(QStringLiteral(R"(^\s*CREATE\s+INDEX\s+(?:IF\s+NOT\s+EXISTS\s+)?("?)([^\s"]+)\1\s+ON\s)"),
                                                QRegularExpression::CaseInsensitiveOption);
    QSqlQuery q(db);
    for (const QString& statement : sqlStatements(QString::fromUtf8(schema.readAll()))) {
        const QRegularExpressionMatch m = createIndex.match(statement);
        if (!m.hasMatch())
            continue;
        q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"));
        q.addBindValue(m.captured(2));
        if (!q.exec() || q.next())
            continue;
        q.finish();
        q.exec(statement);
    }
}

bool receiptKeysUnique() {
    // For each table: the indexes whose key is the two columns alone, in the binary collation; both columns
    // of text affinity (the declared type as SQLite reads it: no number is compared as a number); and no
    // collation declared in the table's own statement. "=" between the columns follows the columns'
    // declared collation and type, whatever the index's: a column's collation is read from nowhere but
    // that statement, so a table that names any collation is taken as comparing otherwise.
    const QString comparesAsKey = QStringLiteral(
        "(SELECT COUNT(*) FROM pragma_index_list(?) i WHERE i.partial = 0 AND (? = 0 OR i.\"unique\" = 1)"
        " AND (SELECT COUNT(*) FROM pragma_index_xinfo(i.name) x WHERE x.key = 1) = 2"
        " AND (SELECT COUNT(*) FROM pragma_index_xinfo(i.name) x WHERE x.key = 1"
        " AND x.name IN ('入库单编号', '票据编号') AND x.coll = 'BINARY') = 2) > 0"
        " AND (SELECT COUNT(*) FROM pragma_table_xinfo(?) c WHERE c.name IN ('入库单编号', '票据编号')"
        " AND instr(upper(c.type), 'INT') = 0 AND (instr(upper(c.type), 'CHAR') > 0"
        " OR instr(upper(c.type), 'CLOB') > 0 OR instr(upper(c.type), 'TEXT') > 0)) = 2"
        " AND EXISTS (SELECT 1 FROM sqlite_master m WHERE m.type = 'table' AND m.name = ?"
        " AND instr(upper(m.sql), 'COLLATE') = 0)");
    bool unique = false;
    const QString receipts = QStringLiteral("票据"), lines = QStringLiteral("票据开票数据");
    forEachRow(
        QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE 0 END, CASE WHEN %1 THEN 1 ELSE 0 END").arg(comparesAsKey),
        {receipts, 1, receipts, receipts, lines, 0, lines, lines},
        [&unique](const Row& r) { unique = r.integer(0) > 0 && r.integer(1) > 0; });
    return unique;
}

} // namespace data
