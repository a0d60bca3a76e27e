#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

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
// The full path beside the program; empty when the entry holds no usable name (see below).
QString OfficeConfigFilePath(const QString& officeEntry);
// Why the entry's office name cannot name a file beside the program: empty, holding a character a file
// name cannot hold (a separator would put the file elsewhere), or a device name. Empty text when usable.
QString OfficeConfigFileNameProblem(const QString& officeEntry);
// Whether a name can name a file or folder on every system the program runs on: not empty, no character
// Windows refuses (separators included), no trailing point, no device name.
bool UsableFileName(const QString& name);
// Whether two file names name one file on this system (Windows ignores case).
bool SameFileName(const QString& a, const QString& b);

// A directory as the settings file stores it: absolute (a relative path is taken from the program's
// folder), native separators, no trailing separator but at a root. Empty stays empty.
QString NormaliseDirectory(const QString& path);
// Whether two non-empty paths name one directory once normalised (case ignored on Windows).
bool SameDirectory(const QString& a, const QString& b);
// The first two of the four directories (0 export … 3 manual export) that name one directory; nullopt
// when every non-empty one is distinct.
std::optional<std::pair<int, int>> FirstSameDirectories(const InterfaceDirectories& dirs);
// Whether a directory text holds a control character (a line break, a tab, …): written into the file it
// would split its line and shift the directories after it into other roles.
bool HoldsControlCharacter(const QString& text);
// The first of the four directories (0 export … 3 manual export) holding a control character; nullopt
// when none does.
std::optional<int> FirstDirectoryWithControlCharacter(const InterfaceDirectories& dirs);
// Creates each non-empty directory that does not exist yet, with its missing parents. Returns the ones
// that could not be created.
QStringList CreateMissingDirectories(const InterfaceDirectories& dirs);

// Reads the file: its lines in order, each trimmed, at most four; missing lines stay empty. Nullopt when
// the file does not exist or cannot be read, or the name is not usable.
std::optional<InterfaceDirectories> ReadInterfaceDirectories(const QString& officeEntry);

// Replaces the file with the four lines, each ended by CR LF, in code page 936. Returns an empty text on
// success, otherwise what went wrong (an unusable name, a directory holding a control character, a text
// that GBK cannot hold, a file that cannot be written); the file is then left as it was.
QString WriteInterfaceDirectories(const QString& officeEntry, const InterfaceDirectories& dirs);

} // namespace settings
