// Creates the demo database from the schema and demo data (unless it exists) and points the per-user
// settings at it. scripts/run calls it with XDG_CONFIG_HOME set to the demo folder, so the user's own
// settings are never touched.
#include "data/connection.h"
#include "data/sql.h"
#include "data/sql_script.h"
#include "platform/settings_store.h"
#include "ui/host.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

// Message boxes of the data layer go to the terminal here.
class ConsoleHost : public ui::Host {
public:
    ui::Answer message(const ui::Message& m) override {
        QTextStream(stderr) << m.text << '\n';
        return ui::Answer::Ok;
    }
    void runModal(QWidget&) override {}
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString folder(const QString&, const QString&) override { return {}; }
    bool setupPrinter(QPrinter&) override { return false; }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        QTextStream(stderr) << "usage: velmorin-demo-setup <demo.db> <schema.sql> <demo.sql>\n";
        return 2;
    }
    ConsoleHost host;
    ui::setHost(&host);
    const QString dbPath = QFileInfo(args[1]).absoluteFilePath();
    try {
        if (!QFileInfo::exists(dbPath)) {
            const QString building = dbPath + QStringLiteral(".building.db");
            QFile::remove(building);
            {
                QFile f(building);
                if (!f.open(QIODevice::WriteOnly)) {
                    QTextStream(stderr) << "cannot create " << building << '\n';
                    return 1;
                }
            }
            if (!data::OpenConnection({}, {}, {}, building))
                return 1;
            data::runSqlFile(args[2]);
            data::runSqlFile(args[3]);
            data::DbConnection().close();
            // Only a complete database takes the demo's name.
            if (!QFile::rename(building, dbPath)) {
                QTextStream(stderr) << "cannot rename " << building << '\n';
                return 1;
            }
            QTextStream(stdout) << "demo database created: " << dbPath << '\n';
        }
    } catch (const data::DbError& e) {
        QTextStream(stderr) << "demo database: " << e.text() << '\n';
        return 1;
    }
    platform::saveSetting(QStringLiteral("DBConfig"), QStringLiteral("Svr"), dbPath);
    platform::saveSetting(QStringLiteral("DBConfig"), QStringLiteral("UID"), QString());
    platform::saveSetting(QStringLiteral("DBConfig"), QStringLiteral("PWD"), QString());
    platform::saveSetting(QStringLiteral("DBConfig"), QStringLiteral("DBname"), QString());
    return 0;
}
