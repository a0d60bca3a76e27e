#pragma once

class QSqlDatabase;

namespace data {

// Makes, on a SQLite database, the indexes of db/schema.sql (built into the program) that the database
// lacks: a file made before an index was added reads its lists as fast as a new one. An index whose
// table is missing, or that cannot be made (a read-only file, a busy database), is left for the next
// opening; nothing is reported. SQL Server databases keep their own indexes.
void addMissingSchemaIndexes(QSqlDatabase& db);

} // namespace data
