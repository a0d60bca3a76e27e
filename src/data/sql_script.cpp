/*
 * Splits SQL script text into statements and runs each in order through execute. A DbError from
 * any statement is thrown again with that statement's first 300 characters added, so the
 * statements after it are not run.
 */
#include "data/sql_script.h"

#include "data/sql.h"

#include <QFile>

namespace data {

QStringList sqlStatements(const QString& text) {
    QStringList statements;
    QString statement;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const QStringView t = line.trimmed();
        // Blank lines are dropped only before a statement starts, so blank lines inside a
        // statement are kept. A line is skipped as a comment only when its trimmed text starts
        // with "--".
        if (t.startsWith(u"--") || (t.isEmpty() && statement.isEmpty()))
            continue;
        statement += line;
        statement += u'\n';
        if (t.endsWith(u';')) {
            statements << statement;
            statement.clear();
        }
    }
    // Text left over without a closing ";" still counts as a statement, so "SELECT 1" on its own
    // yields one statement.
    if (!statement.trimmed().isEmpty())
        statements << statement;
    return statements;
}

void runSqlFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw DbError(QStringLiteral("cannot read ") + path);
    for (const QString& statement : sqlStatements(QString::fromUtf8(f.readAll()))) {
        try {
            execute(statement);
        } catch (const DbError& e) {
            throw DbError(e.text() + QStringLiteral("\nin: ") + statement.left(300));
        }
    }
}

} // namespace data
