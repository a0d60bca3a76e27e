/*
 * Ties an office entry to a settings file beside the program and reads and writes the office's
 * four interface directories in it, with helpers that check a file name and compare, normalise and
 * create directories. The path is built step by step, entry to name to file name to full path, and
 * OfficeConfigFilePath returns empty whenever OfficeConfigFileNameProblem finds a problem, so
 * neither the reader nor the writer opens a path built from an unusable name. The file holds one
 * GBK line per directory, in the order of InterfaceDirectories.
 */
#include "settings/office_config_file.h"

#include "core/gbk.h"
#include "platform/program_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace settings {

QString OfficeNameOfEntry(const QString& officeEntry) {
    // SkipEmptyParts makes runs of blanks count as one: "7  North Hill" gives the words "7",
    // "North", "Hill", and the name "North".
    const QStringList words = officeEntry.split(u' ', Qt::SkipEmptyParts);
    return words.size() >= 2 ? words.at(1) : QString();
}

QString OfficeConfigFileName(const QString& officeEntry) {
    const QString name = OfficeNameOfEntry(officeEntry);
    return name.isEmpty() ? QString() : name + QStringLiteral(".Cfg");
}

QString OfficeConfigFilePath(const QString& officeEntry) {
    if (!OfficeConfigFileNameProblem(officeEntry).isEmpty())
        return {};
    return platform::programFile(OfficeConfigFileName(officeEntry));
}

bool UsableFileName(const QString& name) {
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    // A trailing point is refused because Windows drops it, so "a." and "a" would name one file.
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..") || name.endsWith(u'.'))
        return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || forbidden.contains(c))
            return false;
    // The device names are refused with or without an extension: "NUL", "nul.txt" and "COM1.cfg"
    // all match.
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return !device.match(name).hasMatch();
}

QString OfficeConfigFileNameProblem(const QString& officeEntry) {
    const QString name = OfficeNameOfEntry(officeEntry);
    if (name.isEmpty())
        return QStringLiteral("管理处名称为空，无法保存接口文件目录设置");
    // The file goes beside the program on Windows too: what Windows refuses in a file name is refused
    // everywhere, and a separator or ".." would put the file somewhere else.
    if (!UsableFileName(name)) {
        // This narrower pattern only picks the message: a bare device name gets the "cannot be
        // used" text, while "NUL.x", refused above through its extension, gets the message about
        // characters.
        static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])$"),
                                               QRegularExpression::CaseInsensitiveOption);
        if (device.match(name).hasMatch())
            return QStringLiteral("管理处名称“%1”不能用作文件名，无法保存接口文件目录设置").arg(name);
        return QStringLiteral("管理处名称“%1”含有文件名不能使用的字符，无法保存接口文件目录设置").arg(name);
    }
    return {};
}

namespace {

Qt::CaseSensitivity fileNameCase() {
#ifdef Q_OS_WIN
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

} // namespace

bool SameFileName(const QString& a, const QString& b) { return a.compare(b, fileNameCase()) == 0; }

QString NormaliseDirectory(const QString& path) {
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        return {};
    // A relative path is taken from the program's folder, not from the current directory.
    const QString absolute = QDir::isAbsolutePath(trimmed) ? trimmed : QDir(platform::programDir()).filePath(trimmed);
    // cleanPath drops "." and ".." steps and trailing separators: "out/../exp/" under the program
    // folder becomes that folder's "exp", in native separators.
    return QDir::toNativeSeparators(QDir::cleanPath(absolute));
}

bool SameDirectory(const QString& a, const QString& b) {
    const QString na = NormaliseDirectory(a), nb = NormaliseDirectory(b);
    // An empty first path never matches, so two blank directories are not reported as one.
    return !na.isEmpty() && SameFileName(na, nb);
}

std::optional<std::pair<int, int>> FirstSameDirectories(const InterfaceDirectories& dirs) {
    const QString all[] = {dirs.ExportDir, dirs.WriteBackDir, dirs.BackupDir, dirs.ManualExportDir};
    // Pairs are tried as (0,1), (0,2), (0,3), (1,2) and on; the first match found is returned.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (SameDirectory(all[i], all[j]))
                return std::pair{i, j};
    return std::nullopt;
}

bool HoldsControlCharacter(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        // Line and paragraph separators are not in the Other_Control category, so they are named
        // on their own.
        return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
}

std::optional<int> FirstDirectoryWithControlCharacter(const InterfaceDirectories& dirs) {
    const QString* all[] = {&dirs.ExportDir, &dirs.WriteBackDir, &dirs.BackupDir, &dirs.ManualExportDir};
    for (int i = 0; i < 4; ++i)
        if (HoldsControlCharacter(*all[i]))
            return i;
    return std::nullopt;
}

QStringList CreateMissingDirectories(const InterfaceDirectories& dirs) {
    QStringList failed;
    for (const QString& d : {dirs.ExportDir, dirs.WriteBackDir, dirs.BackupDir, dirs.ManualExportDir}) {
        // Blank entries and paths that already exist, as a file or a folder, are skipped; mkpath
        // also makes the missing parents.
        if (d.trimmed().isEmpty() || QFileInfo::exists(d))
            continue;
        if (!QDir().mkpath(d))
            failed << d;
    }
    return failed;
}

std::optional<InterfaceDirectories> ReadInterfaceDirectories(const QString& officeEntry) {
    const QString path = OfficeConfigFilePath(officeEntry);
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // Split on LF only; a CR left at a line's end is removed below, so files with CR LF or bare LF
    // lines both read.
    QList<QByteArray> lines = bytes.split('\n');
    // A final line end does not start a fifth, empty line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    InterfaceDirectories dirs;
    QString* fields[] = {&dirs.ExportDir, &dirs.WriteBackDir, &dirs.BackupDir, &dirs.ManualExportDir};
    // Lines past the fourth are ignored; with fewer lines the remaining directories stay empty.
    for (int i = 0; i < 4 && i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        *fields[i] = core::gbk::decode(line).trimmed();
    }
    return dirs;
}

QString WriteInterfaceDirectories(const QString& officeEntry, const InterfaceDirectories& dirs) {
    if (const QString problem = OfficeConfigFileNameProblem(officeEntry); !problem.isEmpty())
        return problem;
    // Checked before encoding, so a line break inside a directory never reaches the file and
    // shifts the lines after it.
    if (FirstDirectoryWithControlCharacter(dirs))
        return QStringLiteral("目录中含有换行等控制字符");
    const QString path = OfficeConfigFilePath(officeEntry);
    QByteArray bytes;
    for (const QString* text : {&dirs.ExportDir, &dirs.WriteBackDir, &dirs.BackupDir, &dirs.ManualExportDir}) {
        const std::optional<QByteArray> encoded = core::gbk::encode(*text);
        if (!encoded)
            return QStringLiteral("目录中含有不能保存的字符：%1").arg(core::gbk::firstUnencodable(*text));
        bytes += *encoded;
        bytes += "\r\n";
    }
    // QSaveFile writes to a temporary file and replaces the target only at commit, so a failed
    // open, write or commit leaves the old file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return {};
}

} // namespace settings
