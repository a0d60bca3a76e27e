#include "data/sql.h"

#include "data/connection.h"

#include <QSqlDriver>
#include <QSqlError>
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
        rows.push_back(q.record());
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
    const int i = query_.record().indexOf(name);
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
        return q.record();
    if (q.lastError().isValid())
        fail(q.lastError());
    return std::nullopt;
}

int execute(const QString& sql, const QVariantList& params) {
    QSqlQuery q = run(sql, params, true);
    return q.numRowsAffected();
}

void executeExpect(const QString& sql, const QVariantList& params, int expected, const QString& what) {
    const int n = execute(sql, params);
    if (n != expected)
        throw DbError(QStringLiteral("%1：应更新 %2 行，实际 %3 行").arg(what).arg(expected).arg(n));
}

QVariant insertReturningId(const QString& sql, const QVariantList& params) {
    QSqlQuery q = run(sql, params, true);
    QVariant id = q.lastInsertId();
    if (!id.isValid() && !isSqlite()) {
        // SQL Server through ODBC: the identity of this session's last insert.
        QSqlQuery idq(DbConnection());
        if (idq.exec(QStringLiteral("SELECT @@IDENTITY")) && idq.next())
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

Transaction::Transaction() {
    QSqlDatabase db = DbConnection();
    if (!db.isOpen())
        throw DbError(QStringLiteral("数据库连接未打开"));
    if (!db.transaction())
        fail(db.lastError());
    open_ = true;
}

Transaction::~Transaction() {
    if (open_)
        DbConnection().rollback();
}

void Transaction::commit() {
    if (!open_)
        return;
    QSqlDatabase db = DbConnection();
    if (!db.commit()) {
        const QSqlError e = db.lastError();
        db.rollback();
        open_ = false;
        fail(e);
    }
    open_ = false;
}

} // namespace data
