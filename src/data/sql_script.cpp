#include "data/sql_script.h"

#include "data/sql.h"

#include <QFile>
#include <QTextStream>

namespace data {

void runSqlFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw DbError(QStringLiteral("cannot read ") + path);
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    QString statement;
    auto flush = [&] {
        try {
            execute(statement);
        } catch (const DbError& e) {
            throw DbError(e.text() + QStringLiteral("\nin: ") + statement.left(300));
        }
        statement.clear();
    };
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const QString t = line.trimmed();
        if (t.startsWith(QStringLiteral("--")) || (t.isEmpty() && statement.isEmpty()))
            continue;
        statement += line + u'\n';
        if (t.endsWith(u';'))
            flush();
    }
    if (!statement.trimmed().isEmpty())
        flush();
}

} // namespace data
