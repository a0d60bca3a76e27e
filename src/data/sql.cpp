#include "data/sql.h"

#include "data/connection.h"
#include "data/dialect.h"
#include "data/odbc_diagnostics.h"

#include <QLocale>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <algorithm>
#include <memory>

namespace data {
namespace {

using dialect::Engine;

StatementHook& hook() {
    static StatementHook h;
    return h;
}

ServerFormWatch& watch() {
    static ServerFormWatch w;
    return w;
}

StatementBounds& bounds() {
    static StatementBounds b;
    return b;
}
int& longStatementScopes() {
    static int n = 0;
    return n;
}
// The bound of the statements sent now, in seconds.
int currentBound() { return longStatementScopes() > 0 ? bounds().reportSeconds : bounds().recordingSeconds; }

// Transactions begun and not yet ended: a connection lost inside one is not opened again under it, whose
// earlier statements went with the old connection.
int& openTransactions() {
    static int n = 0;
    return n;
}

// SQL Server's error numbers the program words itself. Its messages come in the login's language, and the
// cause comes first, followed by 3621 ("The statement has been terminated"): a failure is known by the
// numbers of all its records.
constexpr int kLockTimeout = 1222;   // the session's lock time-out ran out while another operator's
                                     // recording held the rows; the caller's transaction rolls back
constexpr int kDeadlockVictim = 1205;  // the server rolled this session's transaction back
constexpr int kDuplicateKey = 2627;    // a primary key or unique constraint
constexpr int kDuplicateIndexKey = 2601;  // a unique index
constexpr int kInvalidObjectName = 208;   // a table or view the statement names is not there

// The error numbers in a QSqlError's own code: one, or (newer Qt ODBC drivers) every record's, joined by ";".
std::vector<int> numbersIn(const QString& nativeCode) {
    std::vector<int> out;
    for (const QString& part : nativeCode.split(u';', Qt::SkipEmptyParts))
        if (const int n = part.trimmed().toInt(); n != 0)
            out.push_back(n);
    return out;
}

// A failure as the operator reads it. A connection that broke or went unanswered is marked lost: nothing more
// is sent on it, and the next action opens it again.
// `mayHaveRun`: the statement writes outside any transaction, so that a cancel may have come after the
// server carried it out; inside a transaction the closed session takes it back with the rest.
DbError failure(const QSqlError& e, const std::vector<int>& numbers, OdbcLoss loss, bool mayHaveRun = false) {
    if (loss == OdbcLoss::Sound)
        return dbErrorFrom(e, numbers);
    markConnectionLost();
    if (loss == OdbcLoss::NoAnswer)
        return DbError(noAnswerText(currentBound(), mayHaveRun), e.nativeErrorCode(), numbers,
                       DbError::Cause::NoAnswer);
    return DbError(lostConnectionText(), e.nativeErrorCode(), numbers, DbError::Cause::ConnectionLost);
}

// Whether a statement changes rows (a read, a session's setting or a transaction's own statement does not).
bool writesRows(const QString& sql) {
    const QString head = sql.trimmed().section(u' ', 0, 0).toUpper();
    return head == QLatin1String("INSERT") || head == QLatin1String("UPDATE") || head == QLatin1String("DELETE") ||
           head == QLatin1String("MERGE");
}

[[noreturn]] void fail(const QSqlError& e) { throw dbErrorFrom(e); }
// A statement's failure, with the numbers of every record the driver holds for it.
[[noreturn]] void fail(const QSqlQuery& q) {
    throw failure(q.lastError(), odbcErrorNumbers(q), odbcConnectionLoss(q),
                  openTransactions() == 0 && writesRows(q.lastQuery()));
}

// Some ODBC drivers (the SQLite one among them) give a column name's length in bytes rather than in
// characters, and Qt then reads past the name into whatever follows it: a name ends at its first NUL.
QSqlRecord withCleanNames(QSqlRecord r) {
    for (int i = 0; i < r.count(); ++i) {
        const QString name = r.fieldName(i);
        if (const qsizetype nul = name.indexOf(QChar(0)); nul >= 0) {
            QSqlField f = r.field(i);
            f.setName(name.left(nul));
            r.replace(i, f);
        }
    }
    return r;
}

// A statement that gets no answer from SQL Server is cancelled by the driver once its bound has run out
// (the embedded engine answers by itself, its lock waits bounded by the busy time-out).
void bound(const QSqlQuery& q) {
    if (!isSqlite())
        setOdbcStatementBound(q, currentBound());
}

QSqlQuery runOn(const QSqlDatabase& db, const QString& sql, const QVariantList& params, bool forwardOnly) {
    QSqlQuery q(db);
    q.setForwardOnly(forwardOnly);
    if (!q.prepare(sql))
        fail(q);
    bound(q);
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params[i]);
    if (!q.exec())
        fail(q);
    return q;
}

// Every statement passes here on its way out and leaves in the form the connection's engine reads. The
// watch sees its SQL Server form (`serverSql` where SQL Server is sent another statement than SQLite), the
// hook the statement as it will run.
QString toSend(const QString& sql, const QVariantList& params, const QString& serverSql = {}) {
    const QString& forServer = serverSql.isEmpty() ? sql : serverSql;
    if (watch())
        watch()(dialect::render(forServer, Engine::SqlServer, params));
    const Engine engine = dialect::engine();
    const QString sent = dialect::render(engine == Engine::SqlServer ? forServer : sql, engine, params);
    // A text the database's code page cannot hold would be stored as other characters: it is refused before
    // it is sent, and the caller's transaction rolls back whatever it wrote before.
    if (const int codePage = serverCodePage(); codePage > 0 && engine == Engine::SqlServer)
        if (const QString why = dialect::textNotHeld(forServer, params, codePage); !why.isEmpty())
            throw DbError(why);
    if (hook())
        hook()(sent, params);
    return sent;
}

QSqlDatabase openConnection() {
    if (connectionLost()) {
        // Inside a transaction its earlier statements went with the lost connection: it can only end.
        if (openTransactions() > 0)
            throw DbError(lostConnectionText(), {}, {}, DbError::Cause::ConnectionLost);
        if (QString why; !ReopenInPlace(&why))
            throw DbError(reconnectFailedText(why), {}, {}, DbError::Cause::ConnectionLost);
    }
    QSqlDatabase db = DbConnection();
    if (!db.isOpen())
        throw DbError(QStringLiteral("数据库连接未打开。"));
    return db;
}

QSqlQuery run(const QString& sql, const QVariantList& params, bool forwardOnly) {
    const QString sent = toSend(sql, params);
    return runOn(openConnection(), sent, params, forwardOnly);
}


// --- SQLite lists stepped on the connection's own handle ---------------------------------------------

// The handle of a SQLite connection, when this program's SQLite library is the very one Qt's driver
// uses (the same version and source): only then may the handle be used here.
sqlite3* sqliteHandle(const QSqlDatabase& db) {
    if (db.driverName() != QStringLiteral("QSQLITE"))
        return nullptr;
    const QVariant h = db.driver()->handle();
    if (qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    static const bool sameLibrary = [&db] {
        QSqlQuery q(db);
        return q.exec(QStringLiteral("SELECT sqlite_version(), sqlite_source_id()")) && q.next() &&
               q.value(0).toString() == QLatin1String(sqlite3_libversion()) &&
               q.value(1).toString() == QLatin1String(sqlite3_sourceid());
    }();
    return sameLibrary ? *static_cast<sqlite3* const*>(h.constData()) : nullptr;
}

// As Qt's driver words and numbers a failure: the engine's message, then what failed.
[[noreturn]] void failSqlite(sqlite3* db, int code, const char* what) {
    throw DbError(QString::fromUtf16(static_cast<const char16_t*>(sqlite3_errmsg16(db))) + u' ' + QLatin1String(what),
                  QString::number(code));
}

int bindText(sqlite3_stmt* st, int i, const QString& s) {
    return sqlite3_bind_text16(st, i, s.utf16(), int(s.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
}

// A value bound as Qt's SQLite driver binds it.
int bindValue(sqlite3_stmt* st, int i, const QVariant& v) {
    const bool null = v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isNull()) ||
                      (v.typeId() == QMetaType::QByteArray && v.toByteArray().isNull()) ||
                      (v.typeId() == QMetaType::QDateTime && !v.toDateTime().isValid()) ||
                      (v.typeId() == QMetaType::QDate && !v.toDate().isValid()) ||
                      (v.typeId() == QMetaType::QTime && !v.toTime().isValid());
    if (null)
        return sqlite3_bind_null(st, i);
    switch (v.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(st, i, v.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(st, i, v.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(st, i, v.toLongLong());
    case QMetaType::QDateTime:
        return bindText(st, i, v.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QTime:
        return bindText(st, i, v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
    default:
        return bindText(st, i, v.toString());
    }
}

void stepSqlite(sqlite3* db, const QString& sql, const QVariantList& params, const std::function<void(const Row&)>& each) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare16_v2(db, sql.utf16(), int((sql.size() + 1) * sizeof(char16_t)), &raw, nullptr);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    if (rc != SQLITE_OK)
        failSqlite(db, rc, "Unable to execute statement");
    if (sqlite3_bind_parameter_count(raw) != params.size())
        throw DbError(QStringLiteral("Parameter count mismatch"));
    for (int i = 0; i < params.size(); ++i)
        if ((rc = bindValue(raw, i + 1, params[i])) != SQLITE_OK)
            failSqlite(db, rc, "Unable to bind parameters");
    const Row row(raw);
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
        each(row);
    if (rc != SQLITE_DONE)
        failSqlite(db, rc, "Unable to fetch row");
}

} // namespace

int bindSqlite(sqlite3_stmt* statement, int index, const QVariant& value) { return bindValue(statement, index, value); }

std::vector<QSqlRecord> select(const QString& sql, const QVariantList& params) {
    QSqlQuery q = run(sql, params, true);
    std::vector<QSqlRecord> rows;
    while (q.next())
        rows.push_back(withCleanNames(q.record()));
    if (q.lastError().isValid())
        fail(q);
    return rows;
}

Row::Row(sqlite3_stmt* statement) : statement_(statement), columns_(sqlite3_column_count(statement)) {}

namespace {

// A column of the current row as the engine holds it. Each sqlite3_column_* call checks the statement
// and the connection's state again, and a list of 60,000 rows reads half a million cells: a cell is
// fetched with one such call and then read with the value functions, which check nothing more. The
// value is only read here, before the next step, on the one thread the connection belongs to.
sqlite3_value* cellOf(sqlite3_stmt* st, int column) { return sqlite3_column_value(st, column); }

QString textOf(sqlite3_value* v) {
    const void* p = sqlite3_value_text16(v);
    return p ? QString(static_cast<const QChar*>(p), sqlite3_value_bytes16(v) / int(sizeof(QChar))) : QString();
}

} // namespace

QVariant Row::value(int column) const {
    if (!statement_)
        return query_->value(column);
    if (column < 0 || column >= columns_)
        return {};
    sqlite3_value* v = cellOf(statement_, column);
    // Typed as Qt's driver types them.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    default:
        return textOf(v);
    }
}

QString plainNumberText(double d) { return QString::number(d, 'f', QLocale::FloatingPointShortest); }

QString cellText(const QVariant& v) {
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return plainNumberText(v.toDouble());
    return v.toString();
}

QString Row::text(int column) const {
    if (statement_ && column >= 0 && column < columns_) {
        sqlite3_value* v = cellOf(statement_, column);
        const int type = sqlite3_value_type(v);
        if (type == SQLITE_TEXT)
            return textOf(v);
        if (type == SQLITE_NULL)
            return {};
    }
    return cellText(value(column));
}

void Row::appendText(int column, QString& to) const {
    if (statement_ && column >= 0 && column < columns_) {
        sqlite3_value* v = cellOf(statement_, column);
        const int type = sqlite3_value_type(v);
        if (type == SQLITE_NULL)
            return;
        if (type == SQLITE_TEXT) {
            if (const void* p = sqlite3_value_text16(v))
                to.append(static_cast<const QChar*>(p), sqlite3_value_bytes16(v) / int(sizeof(QChar)));
            return;
        }
        if (type == SQLITE_INTEGER) {
            // As QString::number writes it.
            const qint64 n = sqlite3_value_int64(v);
            quint64 magnitude = n < 0 ? 0 - quint64(n) : quint64(n);
            char16_t digits[21];
            int at = 21;
            do {
                digits[--at] = char16_t(u'0' + magnitude % 10);
                magnitude /= 10;
            } while (magnitude);
            if (n < 0)
                digits[--at] = u'-';
            to.append(reinterpret_cast<const QChar*>(digits + at), 21 - at);
            return;
        }
    }
    to += cellText(value(column));
}

qint64 Row::integer(int column) const {
    if (statement_ && column >= 0 && column < columns_) {
        sqlite3_value* v = cellOf(statement_, column);
        if (sqlite3_value_type(v) == SQLITE_INTEGER)
            return sqlite3_value_int64(v);
    }
    return value(column).toLongLong();
}

bool Row::isNull(int column) const {
    if (!statement_)
        return query_->isNull(column);
    return column < 0 || column >= columns_ || sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

bool Row::holdsText(int column) const {
    if (!statement_)
        return query_->value(column).typeId() == QMetaType::QString && !query_->isNull(column);
    return column >= 0 && column < columns_ && sqlite3_column_type(statement_, column) == SQLITE_TEXT;
}

std::optional<QByteArrayView> Row::engineText(int column) const {
    if (!statement_ || column < 0 || column >= columns_)
        return std::nullopt;
    sqlite3_value* v = cellOf(statement_, column);
    if (sqlite3_value_type(v) != SQLITE_TEXT)
        return std::nullopt;
    const unsigned char* p = sqlite3_value_text(v);
    return p ? std::optional<QByteArrayView>(QByteArrayView(p, sqlite3_value_bytes(v))) : std::nullopt;
}

int Row::column(const QString& name) const {
    for (const auto& [n, i] : names_)
        if (n == name)
            return i;
    int i = -1;
    if (statement_) {
        for (int c = 0, n = sqlite3_column_count(statement_); c < n && i < 0; ++c)
            if (name.compare(QString::fromUtf16(static_cast<const char16_t*>(sqlite3_column_name16(statement_, c))),
                             Qt::CaseInsensitive) == 0)
                i = c;
    } else {
        i = withCleanNames(query_->record()).indexOf(name);
    }
    names_.emplace_back(name, i);
    return i;
}

void forEachRow(const QString& sql, const QVariantList& params, const std::function<void(const Row&)>& each) {
    const QString sent = toSend(sql, params);
    const QSqlDatabase db = openConnection();
    if (sqlite3* handle = sqliteHandle(db)) {
        stepSqlite(handle, sent, params, each);
        return;
    }
    QSqlQuery q = runOn(db, sent, params, true);
    const Row row(q);
    while (q.next())
        each(row);
    if (q.lastError().isValid())
        fail(q);
}

std::optional<QSqlRecord> selectFirst(const QString& sql, const QVariantList& params) {
    QSqlQuery q = run(sql, params, true);
    if (q.next())
        return withCleanNames(q.record());
    if (q.lastError().isValid())
        fail(q);
    return std::nullopt;
}

int execute(const QString& sql, const QVariantList& params) {
    QSqlQuery q = run(sql, params, true);
    return q.numRowsAffected();
}

QString rowCountText(const QString& what, int expected, int actual) {
    if (actual < expected)
        return QStringLiteral("%1：未能保存，相关记录已被其他操作员修改或删除，请刷新后重试。").arg(what);
    return QStringLiteral("%1：未能保存，相关记录比预期的多，为免改错已停止。").arg(what);
}

void executeExpect(const QString& sql, const QVariantList& params, int expected, const QString& what) {
    const int n = execute(sql, params);
    if (n != expected)
        throw DbError(rowCountText(what, expected, n));
}

QVariant insertReturningId(const QString& sql, const QVariantList& params) {
    // SQL Server: SCOPE_IDENTITY() in the insert's own batch, the identity of this statement's row. Neither
    // @@IDENTITY nor Qt's lastInsertId (which asks for @@IDENTITY) will do: they give the last identity made
    // anywhere in the session, an audit trigger's row in another table included, and a separate
    // SCOPE_IDENTITY() after a prepared insert runs outside the insert's scope and gives null.
    const QString serverBatch = sql + QStringLiteral(";\nSELECT CAST(SCOPE_IDENTITY() AS bigint)");
    const QString sent = toSend(sql, params, serverBatch);
    QSqlQuery q = runOn(openConnection(), sent, params, true);
    QVariant id;
    if (!isSqlite()) {
        // The insert's row count comes first, then the identity's one-row result.
        while (!q.isSelect() && q.nextResult()) {
        }
        if (q.isSelect() && q.next())
            id = q.value(0);
        else if (q.lastError().isValid())
            fail(q);
    } else if (q.driver()->hasFeature(QSqlDriver::LastInsertId)) {
        // SQLite's own last_insert_rowid(), which a trigger's inserts leave unchanged once the statement ends.
        id = q.lastInsertId();
    } else {
        // ODBC to SQLite: the engine's own identity of this connection's last insert.
        QSqlQuery idq(DbConnection());
        if (idq.exec(QStringLiteral("SELECT last_insert_rowid()")) && idq.next())
            id = idq.value(0);
    }
    if (id.isNull())
        throw DbError(QStringLiteral("未能读取新记录的编号。"));
    return id;
}

QString placeholders(int n) {
    QStringList q;
    for (int i = 0; i < std::max(n, 1); ++i)
        q << QStringLiteral("?");
    return q.join(u',');
}

QVariant nullText() { return QVariant(QMetaType::fromType<QString>()); }

QVariant nullIfEmpty(const QString& text) { return text.isEmpty() ? nullText() : QVariant(text); }
QString emptyIfNull(const QString& text) { return text.isNull() ? QStringLiteral("") : text; }

void setStatementHook(StatementHook h) { hook() = std::move(h); }

void setServerFormWatch(ServerFormWatch w) { watch() = std::move(w); }

DbError::DbError(const QString& text, const QString& nativeCode, std::vector<int> numbers, Cause cause)
    : std::runtime_error(text.toStdString()), text_(text), nativeCode_(nativeCode),
      numbers_(numbers.empty() ? numbersIn(nativeCode) : std::move(numbers)), cause_(cause) {}

CommitUnknown::CommitUnknown(const DbError& cause)
    : DbError(commitUnknownText(), cause.nativeCode(), cause.numbers(),
              cause.timedOut() ? Cause::NoAnswer : Cause::ConnectionLost) {}

CommitFound findOutCommit(const std::function<bool()>& recorded) {
    // The lost connection is not used again: the read goes on a new one.
    if (!ReopenInPlace())
        return CommitFound::Unknown;
    try {
        return recorded() ? CommitFound::Recorded : CommitFound::NotRecorded;
    } catch (const DbError&) {
        // A lock still held by the old session (the server has not yet noticed it gone) ends the read at
        // the lock time-out: the outcome is then still unknown.
        return CommitFound::Unknown;
    }
}

StatementBounds statementBounds() { return bounds(); }
void setStatementBounds(const StatementBounds& b) { bounds() = b; }
LongStatements::LongStatements() { ++longStatementScopes(); }
LongStatements::~LongStatements() { --longStatementScopes(); }

// The texts below end as the program's other sentences do, since a message may end with any of them.
QString lostConnectionText() {
    return QStringLiteral("与数据库服务器的连接已中断。");
}

QString noAnswerText(int seconds, bool mayHaveRun) {
    if (mayHaveRun)
        return QStringLiteral("数据库服务器 %1 秒内没有应答，已停止等候，不能确定服务器是否已执行本次操作。").arg(seconds);
    return QStringLiteral("数据库服务器 %1 秒内没有应答，本次操作已取消。").arg(seconds);
}

QString commitUnknownText() {
    return QStringLiteral("提交时没有收到数据库服务器的应答，无法确定本次记录是否已保存。");
}

QString unansweredCommitText(CommitFound found, bool timedOut) {
    // A commit that timed out was not cut off: the server did not answer in time.
    const QString what = timedOut ? QStringLiteral("提交时没有收到数据库服务器的应答")
                                  : QStringLiteral("提交时与数据库服务器的连接中断");
    if (found == CommitFound::Unknown)
        return what + QStringLiteral("，重新连接核对没有成功，不能确定是否已保存！\r\n");
    return what + QStringLiteral("；重新连接后核对，");
}

QString reconnectFailedText(const QString& why) {
    // The reason stands in brackets, without the full stop of a reason worded by the program itself.
    const QString reason = why.endsWith(u'。') ? why.chopped(1) : why;
    return QStringLiteral("与数据库服务器的连接已中断，重新连接没有成功（%1）。请退出本系统，待上述问题排除后重新登录。")
        .arg(reason);
}

bool DbError::hasNumber(int n) const { return std::find(numbers_.begin(), numbers_.end(), n) != numbers_.end(); }

DbError dbErrorFrom(const QSqlError& e, const std::vector<int>& numbers) {
    const DbError raw(e.text().trimmed(), e.nativeErrorCode(), numbers);
    QString text = raw.text();
    if (raw.hasNumber(kLockTimeout))
        text = lockWaitText();
    else if (raw.hasNumber(kDeadlockVictim))
        text = deadlockText();
    if (text.isEmpty())
        text = QStringLiteral("数据库操作失败。");
    return DbError(text, e.nativeErrorCode(), raw.numbers());
}

bool isDuplicateKey(const DbError& e) {
    // SQLite's messages are the engine's own, in English whatever the system's language, and the same through
    // either driver; its numbers are not SQL Server's, so they decide nothing here.
    return e.hasNumber(kDuplicateKey) || e.hasNumber(kDuplicateIndexKey) ||
           e.text().contains(QLatin1String("UNIQUE constraint failed"));
}

bool missingOnServer(const DbError& e) { return e.hasNumber(kInvalidObjectName); }

bool tableMissing(const DbError& e, const QString& table) {
    if (missingOnServer(e))
        return e.text().contains(u'\'' + table + u'\'') || e.text().contains(QStringLiteral("'dbo.") + table + u'\'');
    // The engine's message, in English whatever the system's language, through either driver; the name ends
    // where the message does or at the first character a name cannot hold.
    const QString said = QStringLiteral("no such table: ");
    for (qsizetype at = e.text().indexOf(said); at >= 0; at = e.text().indexOf(said, at + 1)) {
        const QStringView name = QStringView(e.text()).mid(at + said.size());
        const QStringView bare = name.startsWith(QLatin1String("main.")) ? name.mid(5) : name;
        if (bare.startsWith(table) && (bare.size() == table.size() || !(bare[table.size()].isLetterOrNumber() ||
                                                                        bare[table.size()] == u'_')))
            return true;
    }
    return false;
}

QVariantList executeSessionSetting(const QString& sql) {
    if (hook())
        hook()(sql, {});
    // Forward-only, so that it goes to the server as a plain batch: a scrollable query is run inside a
    // server cursor's procedure (sp_cursoropen), and a SET made inside a procedure ends with it.
    QSqlQuery q(openConnection());
    q.setForwardOnly(true);
    if (!q.exec(sql))
        fail(q);
    QVariantList row;
    // Read to the end: a result left unread would be cancelled on the wire when the query closes.
    while (q.isSelect() && q.next())
        if (row.isEmpty())
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
    if (q.lastError().isValid())
        fail(q);
    return row;
}

QString lockWaitText() {
    return QStringLiteral("另一操作员的记录仍在进行（已等候 30 秒），本次未保存任何内容，请稍后重试。");
}

QString deadlockText() {
    return QStringLiteral("与另一操作员的记录相互等候，服务器已取消本次操作，未保存任何内容，请重试。");
}

namespace {

// Runs one of the transaction's own statements (BEGIN, COMMIT, ROLLBACK) on the shared connection.
bool runControl(QSqlDatabase& db, const QString& sql, QSqlError* error = nullptr) {
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError();
    return false;
}

} // namespace

Transaction::Transaction() {
    QSqlDatabase db = openConnection();
    if (isSqlite()) {
        // A deferred SQLite transaction that has read cannot wait for another connection's write lock:
        // SQLite refuses the upgrade at once with "database is locked". Taking the write lock when the
        // transaction begins waits for it within the busy time-out instead, and no reader ever needs
        // to upgrade. (SQL Server waits for locks by itself.)
        QSqlError e;
        if (!runControl(db, QStringLiteral("BEGIN IMMEDIATE"), &e))
            fail(e);
    } else if (!db.transaction()) {
        throw failure(db.lastError(), odbcErrorNumbers(db), odbcConnectionLoss(db));
    }
    open_ = true;
    ++openTransactions();
}

Transaction::~Transaction() {
    if (!open_)
        return;
    --openTransactions();
    QSqlDatabase db = DbConnection();
    // Nothing more is sent on a lost connection. It is closed at once: the server rolls back the
    // transaction of a session that ends, and lets go of its locks now rather than at this terminal's next
    // action.
    if (connectionLost()) {
        db.close();
        return;
    }
    if (isSqlite())
        runControl(db, QStringLiteral("ROLLBACK"));
    else
        db.rollback();
}

void Transaction::commit() {
    if (!open_)
        return;
    // The tests fail a commit here as they fail a statement; the transaction then rolls back. A lost
    // connection they report here stands for one lost at the commit itself, which they may have made first.
    try {
        if (hook())
            hook()(QStringLiteral("COMMIT"), {});
    } catch (const DbError& e) {
        if (!e.connectionLost())
            throw;
        open_ = false;
        --openTransactions();
        markConnectionLost();
        throw CommitUnknown(e);
    }
    QSqlDatabase db = DbConnection();
    QSqlError e;
    std::vector<int> numbers;
    OdbcLoss loss = OdbcLoss::Sound;
    bool committed = false;
    if (isSqlite()) {
        committed = runControl(db, QStringLiteral("COMMIT"), &e);
        if (!committed)
            runControl(db, QStringLiteral("ROLLBACK"));
    } else {
        committed = db.commit();
        if (!committed) {
            e = db.lastError();
            numbers = odbcErrorNumbers(db);  // before the rollback replaces the connection's records
            loss = odbcConnectionLoss(db);
            if (loss == OdbcLoss::Sound)
                db.rollback();
        }
    }
    open_ = false;
    --openTransactions();
    if (committed)
        return;
    // A commit refused by the server has been rolled back; one whose answer never came may have been
    // committed or not.
    const DbError error = failure(e, numbers, loss);
    if (error.connectionLost())
        throw CommitUnknown(error);
    throw error;
}

} // namespace data
