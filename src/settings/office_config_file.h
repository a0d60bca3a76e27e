#pragma once

#include <QString>

#include <optional>

namespace settings {

// The four interface-file directories of one management office, in the order of the lines of its
// settings file beside the program.
struct InterfaceDirectories {
    QString ExportDir;
    QString WriteBackDir;
    QString BackupDir;
    QString ManualExportDir;
};

// The office name as the settings file takes it from an office entry ("<code> <name>"): the second
// blank-separated word, so a name with blanks contributes its first word only. Existing files rely on it.
QString OfficeNameOfEntry(const QString& officeEntry);
// "<office name>.Cfg"; empty when the entry holds no name.
QString OfficeConfigFileName(const QString& officeEntry);
// The full path beside the program; empty when the entry holds no name.
QString OfficeConfigFilePath(const QString& officeEntry);

// Reads the file: its lines in order, each trimmed, at most four; missing lines stay empty. Nullopt when
// the file does not exist or cannot be read.
std::optional<InterfaceDirectories> ReadInterfaceDirectories(const QString& officeEntry);

// Replaces the file with the four lines, each ended by CR LF, in code page 936. Returns an empty text on
// success, otherwise what went wrong (a text that GBK cannot hold, a file that cannot be written).
QString WriteInterfaceDirectories(const QString& officeEntry, const InterfaceDirectories& dirs);

} // namespace settings
