#include "settings/office_config_file.h"

#include "core/gbk.h"
#include "platform/program_dir.h"

#include <QFile>
#include <QSaveFile>

namespace settings {

QString OfficeNameOfEntry(const QString& officeEntry) {
    const QStringList words = officeEntry.split(u' ', Qt::SkipEmptyParts);
    return words.size() >= 2 ? words.at(1) : QString();
}

QString OfficeConfigFileName(const QString& officeEntry) {
    const QString name = OfficeNameOfEntry(officeEntry);
    return name.isEmpty() ? QString() : name + QStringLiteral(".Cfg");
}

QString OfficeConfigFilePath(const QString& officeEntry) {
    const QString name = OfficeConfigFileName(officeEntry);
    return name.isEmpty() ? QString() : platform::programFile(name);
}

std::optional<InterfaceDirectories> ReadInterfaceDirectories(const QString& officeEntry) {
    const QString path = OfficeConfigFilePath(officeEntry);
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    QList<QByteArray> lines = bytes.split('\n');
    // A final line end does not start a fifth, empty line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    InterfaceDirectories dirs;
    QString* fields[] = {&dirs.ExportDir, &dirs.WriteBackDir, &dirs.BackupDir, &dirs.ManualExportDir};
    for (int i = 0; i < 4 && i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        *fields[i] = core::gbk::decode(line).trimmed();
    }
    return dirs;
}

QString WriteInterfaceDirectories(const QString& officeEntry, const InterfaceDirectories& dirs) {
    const QString path = OfficeConfigFilePath(officeEntry);
    if (path.isEmpty())
        return QStringLiteral("管理处名称为空");
    QByteArray bytes;
    for (const QString* text : {&dirs.ExportDir, &dirs.WriteBackDir, &dirs.BackupDir, &dirs.ManualExportDir}) {
        const std::optional<QByteArray> encoded = core::gbk::encode(*text);
        if (!encoded)
            return QStringLiteral("目录中含有不能保存的字符：%1").arg(core::gbk::firstUnencodable(*text));
        bytes += *encoded;
        bytes += "\r\n";
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return {};
}

} // namespace settings
