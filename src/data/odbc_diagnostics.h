#pragma once

#include <vector>

class QSqlDatabase;
class QSqlQuery;

namespace data {

// The native error numbers of every diagnostic record the ODBC driver holds for the statement's last
// failure (or, for the connection, for its last failed call: a commit, a transaction's start), in the
// driver's order. Qt's error keeps one code of them; SQL Server reports the cause first (1222, a lock
// time-out) and then "the statement has been terminated" (3621). Empty for any other driver.
std::vector<int> odbcErrorNumbers(const QSqlQuery& query);
std::vector<int> odbcErrorNumbers(const QSqlDatabase& db);

// What the ODBC driver's records for that last failure say of the connection: gone (SQLSTATE class 08), or
// the call got no answer in time (HYT00, HYT01). Either way what the server did with the request is unknown
// and nothing more may be sent on the connection. Sound for any other driver.
enum class OdbcLoss { Sound, Broken, NoAnswer };
OdbcLoss odbcConnectionLoss(const QSqlQuery& query);
OdbcLoss odbcConnectionLoss(const QSqlDatabase& db);

// Bounds the statement prepared on `query` to `seconds` (0: no bound): the ODBC driver cancels it on the
// server when no answer has come by then, and the call fails with HYT00. Does nothing for another driver.
void setOdbcStatementBound(const QSqlQuery& query, int seconds);

} // namespace data
