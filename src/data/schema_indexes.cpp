#include "data/schema_indexes.h"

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

} // namespace data
