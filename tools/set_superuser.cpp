// Sets the super-user account of the deposit module in the per-user application settings (the same
// store the module reads its database settings from), or clears it.
//
//   velmorin-set-superuser NAME      reads the password from standard input: typed twice without echo
//                                    at a terminal, or the first line of piped input (blanks kept)
//   velmorin-set-superuser --clear   removes the account
//
// Option --settings-root DIR writes into DIR instead of the user's own settings (as the program does
// with XDG_CONFIG_HOME set, which this tool honours as well). The password is stored only as a salted
// PBKDF2-HMAC-SHA256 hash; it is never written, shown or passed on the command line.

#include "app/super_user.h"
#include "platform/settings_store.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <iostream>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace {

int usage() {
    std::fputs("usage: velmorin-set-superuser [--settings-root DIR] NAME   (password on standard input)\n"
               "       velmorin-set-superuser [--settings-root DIR] --clear\n",
               stderr);
    return 2;
}

bool readLine(std::string& line, bool echo) {
    termios old{};
    const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty && !echo) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    const bool ok = bool(std::getline(std::cin, line));
    if (tty && !echo) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
        std::fputs("\n", stderr);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (const qsizetype i = args.indexOf(QStringLiteral("--settings-root")); i >= 0) {
        if (i + 1 >= args.size())
            return usage();
        platform::setSettingsRoot(args[i + 1]);
        args.remove(i, 2);
    }
    if (args.size() != 1 || args[0].isEmpty())
        return usage();
    if (args[0] == QStringLiteral("--clear")) {
        app::clearSuperUser();
        std::fputs("super-user cleared\n", stderr);
        return 0;
    }
    if (args[0].startsWith(u'-'))
        return usage();

    const bool tty = isatty(STDIN_FILENO);
    std::string password;
    if (tty)
        std::fputs("Password: ", stderr);
    if (!readLine(password, false) || password.empty()) {
        std::fputs("velmorin-set-superuser: no password given\n", stderr);
        return 1;
    }
    if (tty) {
        std::string again;
        std::fputs("Again: ", stderr);
        if (!readLine(again, false) || again != password) {
            std::fputs("velmorin-set-superuser: the passwords differ\n", stderr);
            return 1;
        }
    }
    app::setSuperUser(args[0], QString::fromLocal8Bit(password.c_str()));
    std::fputs("super-user set\n", stderr);
    return 0;
}
