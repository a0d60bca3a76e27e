#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace data {

// The one shared connection. Created, unopened, on first use.
QSqlDatabase DbConnection();

// The text the connection was last opened with, kept for reopening. It holds the password: it is never
// shown, logged or written anywhere.
const QString& ConnectionString();

// Replaces the connection by a new one opened from user, password, database and server (in that order).
// A server that names a file (ends in .db or .sqlite, or starts with "file:") opens that SQLite file;
// anything else is SQL Server through ODBC and FreeTDS, spoken in the TDS version of `edition` (the
// DBConfig value "Edition"). On failure shows "错误信息：" and the driver's description (information icon,
// title "信息文本") and returns false.
bool OpenConnection(const QString& user, const QString& password, const QString& database, const QString& server,
                    const QString& edition = QStringLiteral("2000"));

// As OpenConnection for a SQLite file, but through Qt's ODBC driver and the SQLite ODBC driver: the driver
// the program speaks to SQL Server with (binding, dates, row counts, transactions) on the embedded engine.
// The tests run the data and recording tests this way as well, where no SQL Server is at hand.
bool OpenSqliteThroughOdbc(const QString& file);

// Replaces the connection by a new one opened from ConnectionString(). On failure shows the driver's
// description alone; the next statement then tries again (see markConnectionLost).
void ReopenConnection();

// What several screens do instead of ReopenConnection: close the connection and open it again from the
// kept text. Returns false on failure, showing nothing and giving the reason in `why`; the next statement
// then tries again.
bool ReopenInPlace(QString* why = nullptr);

// The connection broke, a statement on it went unanswered, or opening it again failed: nothing more is sent
// on it, and the next action outside a transaction opens it again first (data/sql.cpp). Cleared by every
// successful open.
void markConnectionLost();
bool connectionLost();

// Builds the ODBC connection text for SQL Server through FreeTDS, every value escaped by ODBC rules, with
// the TDS version of the edition unless FreeTDS is given one for this server (TDSVER, or the server's own
// section of freetds.conf).
QString odbcConnectionText(const QString& user, const QString& password, const QString& database,
                           const QString& server, const QString& edition = QStringLiteral("2000"));
// The TDS version an edition of SQL Server speaks: 7.1 for 2000, 7.2 for 2005, 7.3 for 2008 and later.
QString tdsVersionFor(const QString& edition);
// True when FreeTDS's own configuration names the TDS version for this server.
bool freeTdsVersionGiven(const QString& server);

// What a new SQL Server session is set to before its first statement, in this order. They are sent as plain
// batches and then read back (serverSessionCheck): a connection on which one did not take is closed again,
// with a message naming it.
QStringList serverSessionSettings();
// The query that reads the settings back: @@LOCK_TIMEOUT, the NOCOUNT bit of @@OPTIONS (0 when row counts
// are returned), and the code page of the database's collation.
QString serverSessionCheck();
// The code page texts reach the SQL Server database in (see dialect::textNotHeld); 0 on SQLite, or while
// no checked session is open.
int serverCodePage();
// One ODBC attribute value: wrapped in braces, with "}" doubled, when it holds anything the
// attribute syntax would otherwise read (";", "{", "}", "=", "'", blanks at either end).
QString odbcQuote(const QString& value);

bool isSqliteServer(const QString& server);

// True when the shared connection's engine is SQLite (tests, the demo) rather than SQL Server, whichever
// driver reaches it.
bool isSqlite();

} // namespace data
