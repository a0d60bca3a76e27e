#pragma once

class QSqlDatabase;

namespace data {

// Makes, on a SQLite database, the indexes of db/schema.sql (built into the program) that the database
// lacks: a file made before an index was added reads its lists as fast as a new one. An index whose
// table is missing, or that cannot be made (a read-only file, a busy database), is left for the next
// opening; nothing is reported. SQL Server databases keep their own indexes.
void addMissingSchemaIndexes(QSqlDatabase& db);

// Whether a SQLite database's 票据 holds each book and number once, compared byte for byte as the
// receipt lines' own book and number compare with it: a unique index over all its rows on exactly
// (入库单编号, 票据编号) in the binary collation, and the lines' index on those columns in the binary
// collation too; and "=" on the columns of both tables compares as those indexes do: each column of text
// affinity, and neither table declaring a collation (a column declared NOCASE, or a number of integer
// type, makes "=" match what the index keeps apart). db/schema.sql makes all this; a file made
// elsewhere, or before the table had its key, may not. Asked of SQLite only, on the shared connection;
// throws DbError.
bool receiptKeysUnique();

} // namespace data
