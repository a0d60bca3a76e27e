#include "app/login_screen.h"
#include "app/main_window.h"
#include "ui/guarded_application.h"
#include "ui/host.h"
#include "ui/qt_host.h"

#include <QApplication>
#include <QFont>
#include <QPointer>

int main(int argc, char** argv) {
    ui::GuardedApplication app(argc, argv);
    ui::installChineseTranslation();
    QApplication::setFont(QFont(QStringLiteral("微软雅黑"), 9));
    ui::setProgramTitle(QStringLiteral("押金管理"));

    // The launcher passes the login context as one text; the shell may have split it at blanks inside
    // the fields, so the pieces are joined again.
    app::setProgramCommandLine(QCoreApplication::arguments().mid(1).join(u' '));

    QPointer<frmLogin> login = new frmLogin;
    login->setAttribute(Qt::WA_DeleteOnClose);
    login->Form_Load();
    if (!app::mainWindow() && login)
        login->show();
    return app.exec();
}
