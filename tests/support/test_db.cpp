/*
 * Builds and drives the test database. TestDb points the program and settings folders at a
 * temporary directory, creates an empty file, opens it and loads the schema and, optionally, demo
 * data. Every statement passes a watch that throws for SQL the server could not read, except
 * inside a SqliteFixtureStatements scope. Statement hooks let a test fail chosen statements or
 * lose the answer to a COMMIT.
 */
#include "support/test_db.h"

#include "data/connection.h"
#include "data/dialect.h"
#include "data/sql.h"
#include "data/sql_script.h"
#include "platform/program_dir.h"
#include "platform/settings_store.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

namespace testsupport {

QString schemaPath() { return QStringLiteral(DEP_SOURCE_DIR "/db/schema.sql"); }
QString demoPath() { return QStringLiteral(DEP_SOURCE_DIR "/db/demo.sql"); }

namespace {

// A function-local static, so every SqliteFixtureStatements shares one depth, and nested scopes
// keep the watch off until the outermost one ends.
int& fixtureDepth() {
    static int depth = 0;
    return depth;
}

void checkServerForm(const QString& serverSql) {
    if (fixtureDepth() > 0)
        return;
    const QStringList faults = data::dialect::serverFormFaults(serverSql);
    if (faults.isEmpty())
        return;
    const QString text = QStringLiteral("SQL Server could not read (%1): %2").arg(faults.join(QStringLiteral(", ")), serverSql);
    // Warns before throwing, so the offending SQL reaches the log even when a caller catches the
    // error.
    qWarning("%s", qPrintable(text));
    throw data::DbError(text);
}

} // namespace

SqliteFixtureStatements::SqliteFixtureStatements() { ++fixtureDepth(); }
SqliteFixtureStatements::~SqliteFixtureStatements() { --fixtureDepth(); }

void runSqlFile(const QString& path) {
    SqliteFixtureStatements fixture;
    data::runSqlFile(path);
}

void runStatements(const QStringList &statements) {
    SqliteFixtureStatements fixture;
    for (const QString& s : statements)
        data::execute(s);
}

int queryInt(const QString& sql, const QVariantList &params) {
    const auto row = data::selectFirst(sql, params);
    // Returns -1 when the query gives no row.
    return row ? row->value(0).toInt() : -1;
}

QStringList nullColumns(const QString& table, const QStringList& columns, const QString& condition,
                        const QVariantList& params) {
    QStringList found;
    for (const QString& column : columns)
        if (queryInt(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE (%2) AND %3 IS NULL").arg(table, condition, column), params) != 0)
            found << column;
    return found;
}

void failStatementsWith(const QString& fragment, const QString& error) {
    data::setStatementHook([fragment, error](const QString& sql, const QVariantList& params) {
        // Fires when the statement text contains the fragment or one of its parameters equals it.
        if (sql.contains(fragment) || params.contains(QVariant(fragment)))
            throw data::DbError(error);
    });
}

void loseAnswerAtCommit(LostCommit how, const std::function<void()>& meanwhile, bool timedOut, const QString& after) {
    const bool committed = how == LostCommit::Committed || how == LostCommit::CommittedReopenFails;
    const bool reopenFails = how == LostCommit::CommittedReopenFails || how == LostCommit::NotCommittedReopenFails;
    // These flags are shared by copies of the hook. `lost` makes only the first armed COMMIT lose
    // its answer, and `armed` starts false when `after` is given, turning true at the first
    // statement that begins with it.
    auto lost = std::make_shared<bool>(false);
    auto armed = std::make_shared<bool>(after.isEmpty());
    data::setStatementHook([=](const QString& sql, const QVariantList&) {
        if (*lost && reopenFails && sql.startsWith(QStringLiteral("PRAGMA foreign_keys")))
            throw data::DbError(QStringLiteral("Unable to connect"));
        if (!after.isEmpty() && sql.startsWith(after))
            *armed = true;
        if (sql != QStringLiteral("COMMIT") || *lost || !*armed)
            return;
        *lost = true;
        // A plain QSqlQuery does not re-enter this hook. In the committed modes the data is really
        // saved, while the caller is still told the commit failed.
        if (committed)
            QSqlQuery(data::DbConnection()).exec(QStringLiteral("COMMIT"));
        if (meanwhile) {
            // Rolls back before `meanwhile` runs, so it sees the database without this
            // transaction's changes.
            if (!committed)
                QSqlQuery(data::DbConnection()).exec(QStringLiteral("ROLLBACK"));
            meanwhile();
        }
        // Both throws carry what a timeout (HYT00) or a broken link (08S01) would report.
        if (timedOut)
            throw data::DbError(data::noAnswerText(data::statementBounds().recordingSeconds), QStringLiteral("HYT00"), {},
                                data::DbError::Cause::NoAnswer);
        throw data::DbError(QStringLiteral("[FreeTDS][SQL Server]Communication link failure"), QStringLiteral("08S01"),
                            {}, data::DbError::Cause::ConnectionLost);
    });
}

bool testsRunThroughOdbc() { return qEnvironmentVariableIsSet("DEP_TEST_ODBC"); }

bool openTestConnection(const QString& file) {
    data::setServerFormWatch(checkServerForm);
    return testsRunThroughOdbc() ? data::OpenSqliteThroughOdbc(file) : data::OpenConnection({}, {}, {}, file);
}

TempProgramDir::TempProgramDir() {
    platform::setProgramDir(dir_.path());
    platform::setSettingsRoot(dir_.path() + QStringLiteral("/settings"));
}

TempProgramDir::~TempProgramDir() {
    platform::setProgramDir({});
    platform::setSettingsRoot({});
}

TestDb::TestDb(bool withDemo) : dir_(std::make_unique<QTemporaryDir>()) {
    platform::setProgramDir(dir_->path());
    platform::setSettingsRoot(dir_->path() + QStringLiteral("/settings"));
    const QString file = path();
    {
        QFile touch(file);
        touch.open(QIODevice::WriteOnly);
    }
    if (!openTestConnection(file))
        throw data::DbError(QStringLiteral("cannot open test database"));
    runSqlFile(schemaPath());
    if (withDemo)
        runSqlFile(demoPath());
}

TestDb::~TestDb() {
    // dir_ is destroyed only after this body, so the database file is closed before its folder is
    // removed.
    data::DbConnection().close();
    platform::setProgramDir({});
    platform::setSettingsRoot({});
}

QString TestDb::path() const { return dir_->filePath(QStringLiteral("test.db")); }
QString TestDb::folder() const { return dir_->path(); }

} // namespace testsupport
