#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <functional>
#include <memory>

namespace testsupport {

// data::runSqlFile, kept here for tests that load extra fixtures.
void runSqlFile(const QString& path);
QString schemaPath();  // db/schema.sql of the source tree
QString demoPath();    // db/demo.sql

// Runs each statement in turn on the shared connection.
void runStatements(const QStringList &statements);
// The first column of the first row of a query (a count, a maximum) as an int; -1 when it gives no row.
int queryInt(const QString& sql, const QVariantList &params = {});
// The columns among `columns` that hold NULL in a row of `table` meeting `condition`: a recording that
// stores a text, even an empty one, leaves none.
QStringList nullColumns(const QString& table, const QStringList& columns, const QString& condition,
                        const QVariantList& params = {});

// Makes every statement whose text or bound values contain `fragment` fail with `error`, until the hook is
// cleared (data::setStatementHook({})): a failure injected midway through a recording.
void failStatementsWith(const QString& fragment, const QString& error = QStringLiteral("磁盘已满"));

// Makes the next COMMIT lose its answer, as when the connection drops at COMMIT: with `committed` the
// database commits first (the server committed before its answer was lost), else the transaction is left
// to end with the connection. With `reopenFails` the connection cannot be opened again afterwards. Until
// the hook is cleared.
// `meanwhile` runs once the answer is lost, before the recording hears of it: another terminal's work done
// before the recording reads back what the database holds. A transaction that did not commit has then
// been rolled back, as the server does once it finds the session gone. With `timedOut` the COMMIT gets no
// answer in time rather than losing its connection. With `after`, the COMMIT lost is the first one after a
// statement beginning with it: that of one recording, where the action commits something else before it.
enum class LostCommit { Committed, NotCommitted, CommittedReopenFails, NotCommittedReopenFails };
void loseAnswerAtCommit(LostCommit how, const std::function<void()>& meanwhile = {}, bool timedOut = false,
                        const QString& after = {});
inline void loseAnswerAtCommit(LostCommit how, const QString& after) { loseAnswerAtCommit(how, {}, false, after); }

// Opens a test database file as the shared connection, through Qt's SQLite driver; or, when the
// environment names DEP_TEST_ODBC (the ODBC runs of the data and recording tests), through Qt's ODBC
// driver and the SQLite ODBC driver, the driver the program speaks to SQL Server with.
//
// Every statement the program then sends is also built in its SQL Server form and checked
// (data::dialect::serverFormFaults): one that SQL Server could not read fails as the server would refuse
// it, naming what it holds, so that no test passes on a statement only SQLite reads.
bool openTestConnection(const QString& file);

// While it lives, statements are the test's own SQLite fixtures (the schema, extra tables, PRAGMAs), not
// the program's: their SQL Server form is not checked.
class SqliteFixtureStatements {
public:
    SqliteFixtureStatements();
    ~SqliteFixtureStatements();
    SqliteFixtureStatements(const SqliteFixtureStatements&) = delete;
    SqliteFixtureStatements& operator=(const SqliteFixtureStatements&) = delete;
};
bool testsRunThroughOdbc();

// A temporary folder standing in for the program's folder (and the settings store) while it lives.
class TempProgramDir {
public:
    TempProgramDir();
    ~TempProgramDir();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// A fresh SQLite file database loaded from the schema, opened as the shared connection through
// OpenConnection, in a temporary folder that also serves as the program folder and settings root.
// One per test function: create it in init(), drop it in cleanup().
class TestDb {
public:
    explicit TestDb(bool withDemo = false);
    ~TestDb();
    QString path() const;
    QString folder() const;

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

} // namespace testsupport
