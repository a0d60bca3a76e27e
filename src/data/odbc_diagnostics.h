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

} // namespace data
