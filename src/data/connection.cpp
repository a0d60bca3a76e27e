#include "data/connection.h"

#include "core/ini.h"
#include "data/dialect.h"
#include "data/schema_indexes.h"
#include "data/sql.h"
#include "ui/host.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace data {
namespace {

const QString kConnectionName = QStringLiteral("velmorin");
constexpr int kLoginTimeoutSeconds = 30;
constexpr int kLockTimeoutMs = 30 * 1000;
constexpr int kNoCountOption = 512;  // @@OPTIONS' bit for SET NOCOUNT ON
constexpr int kSqliteCacheKiB = 32 * 1024;

// The kept connection text, the engine and the driver it is meant for. The SQLite engine is reached through
// Qt's SQLite driver, or, for the tests of the ODBC path, through Qt's ODBC driver (then `file` names it).
struct Kept {
    QString text;
    bool sqlite = false;
    bool odbc = true;
    QString file;
    int codePage = 0;  // the SQL Server database's, once the session is checked
    bool lost = false; // see markConnectionLost
};

Kept& kept() {
    static Kept k;
    return k;
}

void dropConnection() {
    if (QSqlDatabase::contains(kConnectionName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(kConnectionName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(kConnectionName);
    }
}

QString sqlitePath(const QString& server) {
    return server.startsWith(QStringLiteral("file:")) ? server.mid(5) : server;
}

// Runs one setting on the connection just opened; on failure closes it again (no statement then runs
// without the setting) and returns why.
QString applySessionSetting(const QString& sql) {
    try {
        executeSessionSetting(sql);
        return {};
    } catch (const DbError& e) {
        DbConnection().close();
        return e.text();
    }
}

// Reads back what the SQL Server session's settings were meant to set, and the database's code page; on a
// setting that did not take, closes the connection (nothing then runs without it) and says which.
QString checkServerSession() {
    QVariantList row;
    try {
        row = executeSessionSetting(serverSessionCheck());
    } catch (const DbError& e) {
        DbConnection().close();
        return e.text();
    }
    const QStringList settings = serverSessionSettings();
    QStringList notTaken;
    if (row.value(1).toInt() != 0)
        notTaken << settings[0] + QStringLiteral("（服务器仍不返回语句影响的行数）");
    if (row.value(0).isNull() || row.value(0).toInt() != kLockTimeoutMs)
        notTaken << settings[1] + QStringLiteral("（服务器报告的锁等候时限为 %1 毫秒）").arg(row.value(0).toString());
    if (!notTaken.isEmpty()) {
        DbConnection().close();
        return QStringLiteral("数据库会话设置未生效：%1。连接已关闭：记录可能无限等候另一操作员，或被误判为已被他人修改。"
                              "请数据库管理员检查服务器和登录账号的设置。")
            .arg(notTaken.join(QStringLiteral("；")));
    }
    // Texts are checked against the code page before they are sent; without one, none could be.
    if (const QString why = dialect::codePageUnknown(row.value(2)); !why.isEmpty()) {
        DbConnection().close();
        return why;
    }
    kept().codePage = row.value(2).toInt();
    return {};
}

// Opens a new connection object from the kept text; returns the driver's description on failure.
QString openFromKept() {
    dropConnection();
    kept().codePage = 0;
    kept().lost = false;  // the new connection's own settings are sent on it
    const Kept& k = kept();
    QSqlDatabase db = QSqlDatabase::addDatabase(k.odbc ? QStringLiteral("QODBC") : QStringLiteral("QSQLITE"),
                                                kConnectionName);
    if (k.sqlite && k.odbc) {
        // The SQLite ODBC driver would create a missing file as well.
        if (!QFileInfo(k.file).isFile())
            return QStringLiteral("找不到数据库文件：%1").arg(k.file);
        db.setDatabaseName(k.text);
    } else if (k.sqlite) {
        // Qt's SQLite driver would create a missing file: a wrong path must fail like a wrong server.
        if (!QFileInfo(k.text).isFile())
            return QStringLiteral("找不到数据库文件：%1").arg(k.text);
        db.setDatabaseName(k.text);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kLoginTimeoutSeconds * 1000));
    } else {
        // FreeTDS's Timeout bounds every request of the connection that gets no answer, its COMMIT and
        // ROLLBACK among them (which no statement's own bound reaches): the request is cancelled on the
        // server and fails. A report's statements set a longer bound of their own (data/sql.cpp).
        db.setDatabaseName(k.text + QStringLiteral(";Timeout=%1").arg(statementBounds().recordingSeconds));
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1")
                                 .arg(kLoginTimeoutSeconds));
    }
    if (!db.open()) {
        const QString why = db.lastError().text();
        return why.isEmpty() ? QStringLiteral("无法连接数据库") : why;
    }
    if (k.sqlite) {
        // A connection that would go on without its foreign keys is not used.
        if (const QString why = applySessionSetting(QStringLiteral("PRAGMA foreign_keys = ON")); !why.isEmpty())
            return why;
        // The engine's own page cache (2 MB by default) is far smaller than what a report over a few years
        // reads, and every page it cannot hold is read from the file again. A negative size is in KiB. A
        // smaller cache only costs time, so a failure here does not stop the connection.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kSqliteCacheKiB));
        addMissingSchemaIndexes(db);
    } else {
        for (const QString& setting : serverSessionSettings())
            if (const QString why = applySessionSetting(setting); !why.isEmpty())
                return why;
        return checkServerSession();
    }
    return {};
}

} // namespace

QSqlDatabase DbConnection() {
    if (!QSqlDatabase::contains(kConnectionName))
        QSqlDatabase::addDatabase(kept().odbc ? QStringLiteral("QODBC") : QStringLiteral("QSQLITE"),
                                  kConnectionName);
    return QSqlDatabase::database(kConnectionName, false);
}

const QString& ConnectionString() { return kept().text; }

bool isSqliteServer(const QString& server) {
    const QString s = server.trimmed().toLower();
    return s.startsWith(QStringLiteral("file:")) || s.endsWith(QStringLiteral(".db")) ||
           s.endsWith(QStringLiteral(".sqlite"));
}

bool isSqlite() { return kept().sqlite; }

QString odbcQuote(const QString& value) {
    static const QString special = QStringLiteral(";{}='");
    bool needs = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    for (QChar c : value)
        needs = needs || special.contains(c);
    if (!needs)
        return value;
    QString v = value;
    v.replace(QStringLiteral("}"), QStringLiteral("}}"));
    return u'{' + v + u'}';
}

QStringList serverSessionSettings() {
    // Row counts are what every checked write compares: a login whose user options include NOCOUNT would
    // report none, and every recording would fail as changed by another operator. A recording waits for
    // another operator's up to 30 seconds and then fails with nothing saved, instead of waiting for ever.
    return {QStringLiteral("SET NOCOUNT OFF"), QStringLiteral("SET LOCK_TIMEOUT %1").arg(kLockTimeoutMs)};
}

QString serverSessionCheck() {
    // The collation's code page is that of the database the login opened (SQL Server 2000 has both functions).
    return QStringLiteral("SELECT @@LOCK_TIMEOUT, @@OPTIONS & %1, CAST(COLLATIONPROPERTY(CAST(DATABASEPROPERTYEX("
                          "DB_NAME(), 'Collation') AS nvarchar(128)), 'CodePage') AS int)")
        .arg(kNoCountOption);
}

int serverCodePage() { return kept().sqlite ? 0 : kept().codePage; }

QString tdsVersionFor(const QString& edition) {
    const int year = edition.trimmed().left(4).toInt();
    if (year >= 2008)
        return QStringLiteral("7.3");
    if (year == 2005)
        return QStringLiteral("7.2");
    return QStringLiteral("7.1");
}

bool freeTdsVersionGiven(const QString& server) {
    if (!qEnvironmentVariableIsEmpty("TDSVER"))
        return true;
    // A section of the FreeTDS configuration named after the server (its host part also), not [global]:
    // an old set-up's global default of 4.2 or 5.0 is what the edition's version replaces.
    const QString host = server.trimmed().section(u'\\', 0, 0).section(u',', 0, 0).toLower();
    const QStringList names{server.trimmed().toLower(), host};
    QStringList files;
    if (!qEnvironmentVariableIsEmpty("FREETDSCONF"))
        files << qEnvironmentVariable("FREETDSCONF");
    else
        files << QDir::homePath() + QStringLiteral("/.freetds.conf") << QStringLiteral("/etc/freetds/freetds.conf")
              << QStringLiteral("/usr/local/etc/freetds.conf");
    for (const QString& path : files)
        for (const QString& name : names)
            if (!core::readIniValue(path, name, QStringLiteral("tds version")).isEmpty())
                return true;
    return false;
}

QString odbcConnectionText(const QString& user, const QString& password, const QString& database,
                           const QString& server, const QString& edition) {
    // Chinese table and column names need TDS 7.x (statements go in UTF-16), whatever protocol an older
    // FreeTDS set-up defaults to.
    const QString tds =
        freeTdsVersionGiven(server) ? QString() : QStringLiteral(";TDS_Version=") + tdsVersionFor(edition);
    return QStringLiteral("DRIVER={FreeTDS};SERVER=%1;DATABASE=%2;UID=%3;PWD=%4;ClientCharset=UTF-8%5")
        .arg(odbcQuote(server), odbcQuote(database), odbcQuote(user), odbcQuote(password), tds);
}

namespace {

// Opens the kept connection; on failure shows the driver's description as a login does.
bool openKept() {
    const QString why = openFromKept();
    if (why.isEmpty())
        return true;
    ui::msgBox(QStringLiteral("错误信息：") + why, ui::Buttons::Ok, ui::Icon::Information, QStringLiteral("信息文本"));
    return false;
}

} // namespace

bool OpenConnection(const QString& user, const QString& password, const QString& database, const QString& server,
                    const QString& edition) {
    Kept& k = kept();
    k.sqlite = isSqliteServer(server);
    k.odbc = !k.sqlite;
    k.file = k.sqlite ? sqlitePath(server.trimmed()) : QString();
    k.text = k.sqlite ? k.file : odbcConnectionText(user, password, database, server, edition);
    return openKept();
}

bool OpenSqliteThroughOdbc(const QString& file) {
    Kept& k = kept();
    k.sqlite = true;
    k.odbc = true;
    k.file = file;
    k.text = QStringLiteral("DRIVER={SQLite3};DATABASE=%1;TIMEOUT=%2").arg(odbcQuote(file)).arg(kLoginTimeoutSeconds * 1000);
    return openKept();
}

namespace {

// Opens the kept connection again; a failure leaves it to be tried again by the next action.
QString reopenFromKept() {
    const QString why = openFromKept();
    kept().lost = !why.isEmpty();
    return why;
}

} // namespace

void ReopenConnection() {
    const QString why = reopenFromKept();
    if (!why.isEmpty())
        ui::msgBox(why);
}

bool ReopenInPlace(QString* why) {
    const QString failed = reopenFromKept();
    if (why)
        *why = failed;
    return failed.isEmpty();
}

void markConnectionLost() { kept().lost = true; }

bool connectionLost() { return kept().lost; }

} // namespace data
