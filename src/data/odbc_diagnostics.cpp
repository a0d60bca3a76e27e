#include "data/odbc_diagnostics.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>

#include <sql.h>
#include <sqlext.h>

namespace data {
namespace {

// The handle behind Qt's ODBC driver's QVariant (SQLHANDLE by value), or null.
SQLHANDLE handleIn(const QVariant& v) {
    if (v.metaType() != QMetaType::fromType<SQLHANDLE>())
        return nullptr;
    return *static_cast<const SQLHANDLE*>(v.constData());
}

std::vector<int> numbersOf(SQLSMALLINT type, SQLHANDLE handle) {
    std::vector<int> out;
    if (!handle)
        return out;
    // Reading a record leaves it in place: Qt's driver has read them already, and reads them again alike.
    for (SQLSMALLINT i = 1;; ++i) {
        SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
        SQLCHAR text[8] = {};  // the text is not needed: a short buffer only truncates it
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, i, state, &native, text, SQLSMALLINT(sizeof text), &length)))
            break;
        if (native != 0)
            out.push_back(int(native));
    }
    return out;
}

// FreeTDS's own numbers for a connection that failed under a call. At a commit it reports the server's end of
// the connection as a warning (01000) with its number, and no state of class 08.
constexpr SQLINTEGER kTimedOut = 20003;
constexpr SQLINTEGER kReadFailed = 20004;
constexpr SQLINTEGER kWriteFailed = 20006;
constexpr SQLINTEGER kUnexpectedEof = 20017;

OdbcLoss lossIn(SQLSMALLINT type, SQLHANDLE handle) {
    if (!handle)
        return OdbcLoss::Sound;
    OdbcLoss loss = OdbcLoss::Sound;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
        SQLCHAR text[8] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, i, state, &native, text, SQLSMALLINT(sizeof text), &length)))
            return loss;
        // A time-out the driver could not cancel ends in a broken connection as well: broken wins.
        const QByteArray s(reinterpret_cast<const char*>(state));
        if (s.startsWith("08") || native == kUnexpectedEof || native == kReadFailed || native == kWriteFailed)
            return OdbcLoss::Broken;
        if (s == "HYT00" || s == "HYT01" || s == "S1T00" || native == kTimedOut)
            loss = OdbcLoss::NoAnswer;
    }
}

bool isOdbc(const QSqlQuery& query) {
    return query.driver() && query.result() && qstrcmp(query.driver()->metaObject()->className(), "QODBCDriver") == 0;
}

// What the records say, or, where they name no cause (FreeTDS words a connection closed by the server while
// idle as an unknown error), what the driver knows of the connection itself.
OdbcLoss lossOf(SQLSMALLINT type, SQLHANDLE handle, SQLHANDLE connection) {
    const OdbcLoss loss = lossIn(type, handle);
    if (loss != OdbcLoss::Sound || !connection)
        return loss;
    SQLUINTEGER dead = SQL_CD_FALSE;
    if (SQL_SUCCEEDED(SQLGetConnectAttr(connection, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
        dead == SQL_CD_TRUE)
        return OdbcLoss::Broken;
    return OdbcLoss::Sound;
}

} // namespace

std::vector<int> odbcErrorNumbers(const QSqlQuery& query) {
    if (!isOdbc(query))
        return {};
    return numbersOf(SQL_HANDLE_STMT, handleIn(query.result()->handle()));
}

OdbcLoss odbcConnectionLoss(const QSqlQuery& query) {
    if (!isOdbc(query))
        return OdbcLoss::Sound;
    return lossOf(SQL_HANDLE_STMT, handleIn(query.result()->handle()), handleIn(query.driver()->handle()));
}

OdbcLoss odbcConnectionLoss(const QSqlDatabase& db) {
    if (db.driverName() != QLatin1String("QODBC") || !db.driver())
        return OdbcLoss::Sound;
    const SQLHANDLE connection = handleIn(db.driver()->handle());
    return lossOf(SQL_HANDLE_DBC, connection, connection);
}

void setOdbcStatementBound(const QSqlQuery& query, int seconds) {
    if (!isOdbc(query))
        return;
    if (SQLHANDLE h = handleIn(query.result()->handle()))
        SQLSetStmtAttr(h, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(seconds)), 0);
}

std::vector<int> odbcErrorNumbers(const QSqlDatabase& db) {
    if (db.driverName() != QLatin1String("QODBC") || !db.driver())
        return {};
    return numbersOf(SQL_HANDLE_DBC, handleIn(db.driver()->handle()));
}

} // namespace data
