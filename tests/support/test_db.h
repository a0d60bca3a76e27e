#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// Runs every statement of an SQL file on the shared connection (statements end with ";" at the end of
// a line; "--" comments are skipped). Throws data::DbError naming the failing statement.
void runSqlFile(const QString& path);
QString schemaPath();  // db/schema.sql of the source tree
QString demoPath();    // db/demo.sql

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
