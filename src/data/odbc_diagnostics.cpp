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

} // namespace

std::vector<int> odbcErrorNumbers(const QSqlQuery& query) {
    if (!query.driver() || !query.result() || qstrcmp(query.driver()->metaObject()->className(), "QODBCDriver") != 0)
        return {};
    return numbersOf(SQL_HANDLE_STMT, handleIn(query.result()->handle()));
}

std::vector<int> odbcErrorNumbers(const QSqlDatabase& db) {
    if (db.driverName() != QLatin1String("QODBC") || !db.driver())
        return {};
    return numbersOf(SQL_HANDLE_DBC, handleIn(db.driver()->handle()));
}

} // namespace data
