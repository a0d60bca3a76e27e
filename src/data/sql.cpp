#include "data/sql.h"

#include "data/connection.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

namespace data {
namespace {

StatementHook& hook() {
    static StatementHook h;
    return h;
}

[[noreturn]] void fail(const QSqlError& e) {
    QString text = e.text().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("数据库操作失败");
    throw DbError(text, e.nativeErrorCode());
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

QSqlQuery run(const QString& sql, const QVariantList& params, bool forwardOnly) {
    if (hook())
        hook()(sql, params);
    QSqlDatabase db = DbConnection();
    if (!db.isOpen())
        throw DbError(QStringLiteral("数据库连接未打开"));
    QSqlQuery q(db);
    q.setForwardOnly(forwardOnly);
    if (!q.prepare(sql))
        fail(q.lastError());
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params[i]);
    if (!q.exec())
        fail(q.lastError());
    return q;
}

} // namespace

std::vector<QSqlRecord> select(const QString& sql, const QVariantList& params) {
    QSqlQuery q = run(sql, params, true);
    std::vector<QSqlRecord> rows;
    while (q.next())
        rows.push_back(withCleanNames(q.record()));
    if (q.lastError().isValid())
        fail(q.lastError());
    return rows;
}

QVariant Row::value(int column) const { return query_.value(column); }

bool Row::isNull(int column) const { return query_.isNull(column); }

int Row::column(const QString& name) const {
    for (const auto& [n, i] : names_)
        if (n == name)
            return i;
    const int i = withCleanNames(query_.record()).indexOf(name);
    names_.emplace_back(name, i);
    return i;
}

void forEachRow(const QString& sql, const QVariantList& params, const std::function<void(const Row&)>& each) {
    QSqlQuery q = run(sql, params, true);
    const Row row(q);
    while (q.next())
        each(row);
    if (q.lastError().isValid())
        fail(q.lastError());
}

std::optional<QSqlRecord> selectFirst(const QString& sql, const QVariantList& params) {
    QSqlQuery q = run(sql, params, true);
    if (q.next())
        return withCleanNames(q.record());
    if (q.lastError().isValid())
        fail(q.lastError());
    return std::nullopt;
}

int execute(const QString& sql, const QVariantList& params) {
    QSqlQuery q = run(sql, params, true);
    return q.numRowsAffected();
}

QString rowCountText(const QString& what, int expected, int actual) {
    if (actual < expected)
        return QStringLiteral("%1：未能保存，相关记录已被其他操作员修改或删除，请刷新后重试").arg(what);
    return QStringLiteral("%1：未能保存，相关记录比预期的多，为免改错已停止").arg(what);
}

void executeExpect(const QString& sql, const QVariantList& params, int expected, const QString& what) {
    const int n = execute(sql, params);
    if (n != expected)
        throw DbError(rowCountText(what, expected, n));
}

QVariant insertReturningId(const QString& sql, const QVariantList& params) {
    QSqlQuery q = run(sql, params, true);
    QVariant id;
    if (q.driver()->hasFeature(QSqlDriver::LastInsertId))
        id = q.lastInsertId();
    if (!id.isValid()) {
        // A driver that cannot tell (ODBC to SQLite, some ODBC drivers to SQL Server): the engine's own
        // identity of this connection's last insert.
        QSqlQuery idq(DbConnection());
        if (idq.exec(isSqlite() ? QStringLiteral("SELECT last_insert_rowid()") : QStringLiteral("SELECT @@IDENTITY")) &&
            idq.next())
            id = idq.value(0);
    }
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

void setStatementHook(StatementHook h) { hook() = std::move(h); }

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
    QSqlDatabase db = DbConnection();
    if (!db.isOpen())
        throw DbError(QStringLiteral("数据库连接未打开"));
    if (isSqlite()) {
        // A deferred SQLite transaction that has read cannot wait for another connection's write lock:
        // SQLite refuses the upgrade at once with "database is locked". Taking the write lock when the
        // transaction begins waits for it within the busy time-out instead, and no reader ever needs
        // to upgrade. (SQL Server waits for locks by itself.)
        QSqlError e;
        if (!runControl(db, QStringLiteral("BEGIN IMMEDIATE"), &e))
            fail(e);
    } else if (!db.transaction()) {
        fail(db.lastError());
    }
    open_ = true;
}

Transaction::~Transaction() {
    if (!open_)
        return;
    QSqlDatabase db = DbConnection();
    if (isSqlite())
        runControl(db, QStringLiteral("ROLLBACK"));
    else
        db.rollback();
}

void Transaction::commit() {
    if (!open_)
        return;
    QSqlDatabase db = DbConnection();
    QSqlError e;
    bool committed = false;
    if (isSqlite()) {
        committed = runControl(db, QStringLiteral("COMMIT"), &e);
        if (!committed)
            runControl(db, QStringLiteral("ROLLBACK"));
    } else {
        committed = db.commit();
        if (!committed) {
            e = db.lastError();
            db.rollback();
        }
    }
    open_ = false;
    if (!committed)
        fail(e);
}

} // namespace data
