#pragma once

// What the login and main-window tests share: a test database named in the settings the way the
// program finds its own, a scripted operator, and the program's end observed instead of taken.

#include "app/launcher.h"
#include "app/login_screen.h"
#include "app/main_window.h"
#include "data/login_context.h"
#include "platform/settings_store.h"
#include "support/scripted_host.h"
#include "support/test_db.h"

#include <QLineEdit>

#include <memory>

namespace apptest {

struct Fixture {
    std::unique_ptr<testsupport::TestDb> db;
    std::unique_ptr<testsupport::ScriptedHost> host;
    int ended = 0;                 // times the program was ended
    QStringList activated;         // window titles asked to come to the front
    QStringList started;           // program files started
    QList<QUrl> opened;            // web pages opened

    void start() {
        ended = 0;
        activated.clear();
        started.clear();
        opened.clear();
        db = std::make_unique<testsupport::TestDb>();
        useDatabase(db->path());
        host = std::make_unique<testsupport::ScriptedHost>();
        app::setEndProgramHook([this] { ++ended; });
        app::setWindowActivator([this](const QString& t) {
            activated << t;
            return true;
        });
        app::setProgramStarter([this](const QString& p) {
            started << p;
            return true;
        });
        app::setWebPageOpener([this](const QUrl& u) { opened << u; });
        app::setProgramCommandLine({});
        data::login().assign({});
        data::ProjectAuditRight() = false;
        data::LaunchCommandLine().clear();
    }

    void stop() {
        delete app::mainWindow();
        app::setEndProgramHook({});
        app::setWindowActivator({});
        app::setProgramStarter({});
        app::setWebPageOpener({});
        app::setProgramCommandLine({});
        host.reset();
        db.reset();
    }

    static void useDatabase(const QString& server) {
        platform::saveSetting(QStringLiteral("DBConfig"), QStringLiteral("Svr"), server);
    }

    // Types user name and password into a login screen and presses OK.
    static void typeAndConfirm(frmLogin& f, const QString& user, const QString& password) {
        f.TxtUser->setText(user);
        f.txtPassword->setText(password);
        f.cmdOK_Click();
    }
};

} // namespace apptest
