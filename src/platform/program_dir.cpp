/*
 * Resolves the folder of the files beside the program: a folder set by setProgramDir wins, then
 * VELMORIN_PROGRAM_DIR, then the executable's folder; programFile joins a name onto it.
 */
#include "platform/program_dir.h"

#include <QCoreApplication>
#include <QDir>

namespace platform {
namespace {
QString& overrideDir() {
    static QString d;
    return d;
}
} // namespace

void setProgramDir(const QString& folder) { overrideDir() = folder; }

QString programDir() {
    if (!overrideDir().isEmpty())
        return overrideDir();
    const QString env = qEnvironmentVariable("VELMORIN_PROGRAM_DIR");
    if (!env.isEmpty())
        return env;
    return QCoreApplication::applicationDirPath();
}

QString programFile(const QString& name) { return QDir(programDir()).filePath(name); }

} // namespace platform
