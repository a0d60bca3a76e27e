// The tax-disk software simulator as a program beside the deposit module (the demo starts it).
//
//   velmorin-taxdisk-sim --export DIR --write-back DIR --backup DIR [options]
//   velmorin-taxdisk-sim --program-dir DIR --office "<code> <name>" [--export ... --manual DIR] [options]
//
// With --office it watches the directories named in that office's settings file beside the program,
// reading the file again every second so that a change made in the invoicing-item settings is followed;
// when the office has no settings file yet, it writes one naming --export, --write-back, --backup and
// --manual. Options: --first-number N, --width N, --code TEXT (the paper roll), --inject NAME (every
// export: none, no-result, count-zero, other-djh, stray-txt, malformed, late), --late-ms N, and
// --watch-pid PID (end when that process has ended).

#include "platform/program_dir.h"
#include "settings/office_config_file.h"
#include "tax_disk_sim.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <thread>

#include <signal.h>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int) { g_stop = 1; }

int usage(const QString& problem) {
    std::fprintf(stderr, "velmorin-taxdisk-sim: %s\n", qPrintable(problem));
    return 2;
}

bool processAlive(qint64 pid) { return ::kill(pid_t(pid), 0) == 0 || errno == EPERM; }

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    taxdisk::Config config;
    QString office;
    QString manualDir;
    qint64 watchPid = 0;
    taxdisk::Injection standing = taxdisk::Injection::None;

    while (!args.isEmpty()) {
        const QString option = args.takeFirst();
        if (args.isEmpty())
            return usage(QStringLiteral("%1 needs a value").arg(option));
        const QString value = args.takeFirst();
        bool ok = true;
        if (option == QLatin1String("--export"))
            config.dirs.exportDir = value;
        else if (option == QLatin1String("--write-back"))
            config.dirs.writeBackDir = value;
        else if (option == QLatin1String("--backup"))
            config.dirs.backupDir = value;
        else if (option == QLatin1String("--manual"))
            manualDir = value;
        else if (option == QLatin1String("--office"))
            office = value;
        else if (option == QLatin1String("--program-dir"))
            platform::setProgramDir(value);
        else if (option == QLatin1String("--first-number"))
            config.nextNumber = value.toLongLong(&ok);
        else if (option == QLatin1String("--width"))
            config.numberWidth = value.toInt(&ok);
        else if (option == QLatin1String("--code"))
            config.invoiceCode = value;
        else if (option == QLatin1String("--late-ms"))
            config.lateDelay = std::chrono::milliseconds(value.toLongLong(&ok));
        else if (option == QLatin1String("--inject"))
            standing = taxdisk::InjectionFromName(value, &ok);
        else if (option == QLatin1String("--watch-pid"))
            watchPid = value.toLongLong(&ok);
        else
            return usage(QStringLiteral("unknown option %1").arg(option));
        if (!ok)
            return usage(QStringLiteral("%1: unusable value %2").arg(option, value));
    }

    const auto officeDirectories = [&]() -> std::optional<taxdisk::Directories> {
        const std::optional<settings::InterfaceDirectories> d = settings::ReadInterfaceDirectories(office);
        if (!d)
            return std::nullopt;
        return taxdisk::Directories{d->ExportDir, d->WriteBackDir, d->BackupDir};
    };
    if (!office.isEmpty() && !officeDirectories()) {
        const settings::InterfaceDirectories dirs{config.dirs.exportDir, config.dirs.writeBackDir,
                                                  config.dirs.backupDir, manualDir};
        for (const QString& d : {dirs.ExportDir, dirs.WriteBackDir, dirs.BackupDir, dirs.ManualExportDir})
            if (!d.isEmpty())
                QDir().mkpath(d);
        const QString error = settings::WriteInterfaceDirectories(office, dirs);
        if (!error.isEmpty())
            return usage(error);
    }
    if (!office.isEmpty())
        if (const auto d = officeDirectories())
            config.dirs = *d;
    if (config.dirs.exportDir.isEmpty() || config.dirs.writeBackDir.isEmpty())
        return usage(QStringLiteral("no export or write-back directory"));

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    taxdisk::Simulator simulator(config);
    simulator.setStandingInjection(standing);
    simulator.start();
    std::fprintf(stderr, "velmorin-taxdisk-sim: watching %s\n", qPrintable(QDir::toNativeSeparators(config.dirs.exportDir)));
    while (!g_stop) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        if (watchPid > 0 && !processAlive(watchPid))
            break;
        if (!office.isEmpty())
            if (const auto d = officeDirectories())
                simulator.setDirectories(*d);
    }
    simulator.stop();
    return 0;
}
