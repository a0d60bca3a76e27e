/*
 * Stages races between helper processes. The test side starts one helper per name and waits until
 * each one prints READY. It then writes one line to all of them and collects their standard output
 * as each one ends. The helper side opens the database, prints READY and blocks on one line of
 * standard input until the test side releases it.
 */
#include "support/racers.h"

#include "invoicing/penalty_business.h"
#include "support/test_db.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <memory>
#include <vector>

namespace testsupport {

QStringList runRacers(const QString& helper, const QString& dbFile, const QStringList& names,
                      const QStringList& further, QString* failure, const QProcessEnvironment& environment,
                      int* crashed) {
    const QString program = QDir(QStringLiteral(DEP_BINARY_DIR "/tests")).filePath(helper);
    const auto fail = [failure](const QString& name, const QString& what) {
        // Keeps only the first failure, so the message names the first helper found failing.
        if (failure && failure->isEmpty())
            *failure = QStringLiteral("%1: %2").arg(name, what);
        return QStringList();
    };
    std::vector<std::unique_ptr<QProcess>> racers;
    for (const QString& name : names) {
        auto p = std::make_unique<QProcess>();
        // Helpers' standard error goes straight to the test's own, which leaves standard output
        // for READY and the reported lines.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setProcessEnvironment(environment);
        p->start(program, QStringList{dbFile, name} + further);
        racers.push_back(std::move(p));
    }
    for (size_t i = 0; i < racers.size(); ++i) {
        QProcess& p = *racers[i];
        if (!p.waitForReadyRead(60000))
            return fail(names[qsizetype(i)], p.errorString());
        const QByteArray first = p.readLine().trimmed();
        if (first != "READY")
            return fail(names[qsizetype(i)], QString::fromUtf8(first));
    }
    // The start goes out only after every helper has said READY, so all of them leave waitForStart
    // within a short span.
    for (auto& p : racers)
        p->write("go\n");
    for (auto& p : racers)
        p->waitForBytesWritten(10000);
    QStringList lines;
    for (size_t i = 0; i < racers.size(); ++i) {
        QProcess& p = *racers[i];
        if (!p.waitForFinished(240000))
            return fail(names[qsizetype(i)], p.errorString());
        const bool normal = p.exitStatus() == QProcess::NormalExit;
        // kCrashExitCode counts as a crash only when `crashed` is given; without it, that code
        // fails like any other non-zero code.
        if (crashed && normal && p.exitCode() == kCrashExitCode)
            ++*crashed;
        else if (!normal || p.exitCode() != 0)
            return fail(names[qsizetype(i)], normal ? QStringLiteral("exit code %1").arg(p.exitCode())
                                                    : QStringLiteral("ended by a signal"));
        // Output is read once the helper has ended, so lines come grouped helper by helper in the
        // order of `names`, not in the order they were written.
        lines += QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }
    return lines;
}

void say(const QString& line) {
    // Qt::endl flushes the stream, so the test side's waitForReadyRead sees the line at once.
    static QTextStream out(stdout);
    out << line << Qt::endl;
}

bool waitForStart(const QString& dbFile) {
    if (!openTestConnection(dbFile)) {
        say(QStringLiteral("FAILED cannot open %1").arg(dbFile));
        return false;
    }
    say(QStringLiteral("READY"));
    // Any line releases the helper; its text is not looked at.
    QTextStream(stdin).readLine();
    return true;
}

QString terminalOf(qint64 pid, bool sameRun) {
    QString start;
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray stat = f.readAll();
        // The command name in /proc/<pid>/stat sits in parentheses and may itself contain spaces
        // or ')', so fields are taken after the last ')'. Index 0 is then the state and index 19
        // the start time. An unreadable file leaves `start` empty.
        start = QString::fromLatin1(stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(19));
    }
    // For example, pid 4321 gives host|4321|<start>, or host|4321|1 without sameRun.
    return invoicing::ThisHost() + u'|' + QString::number(pid) + u'|' + (sameRun ? start : QStringLiteral("1"));
}

} // namespace testsupport
