#include "support/test_db.h"

#include "data/connection.h"
#include "data/sql.h"
#include "data/sql_script.h"
#include "platform/program_dir.h"
#include "platform/settings_store.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace testsupport {

QString schemaPath() { return QStringLiteral(DEP_SOURCE_DIR "/db/schema.sql"); }
QString demoPath() { return QStringLiteral(DEP_SOURCE_DIR "/db/demo.sql"); }

void runSqlFile(const QString& path) { data::runSqlFile(path); }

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
    if (!data::OpenConnection({}, {}, {}, file))
        throw data::DbError(QStringLiteral("cannot open test database"));
    runSqlFile(schemaPath());
    if (withDemo)
        runSqlFile(demoPath());
}

TestDb::~TestDb() {
    data::DbConnection().close();
    platform::setProgramDir({});
    platform::setSettingsRoot({});
}

QString TestDb::path() const { return dir_->filePath(QStringLiteral("test.db")); }
QString TestDb::folder() const { return dir_->path(); }

} // namespace testsupport
