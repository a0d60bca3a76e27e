#pragma once

#include <QString>
#include <QStringList>

namespace data {

// Runs every statement of a UTF-8 SQL file on the shared connection. A statement ends with ";" at the
// end of a line; lines starting with "--" are skipped. Throws DbError naming the failing statement.
// Used to create the demo and test databases from db/schema.sql and db/demo.sql.
void runSqlFile(const QString& path);
// The statements of such a file's text, in order, by the same rules.
QStringList sqlStatements(const QString& text);

} // namespace data
