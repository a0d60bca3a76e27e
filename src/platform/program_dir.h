#pragma once

#include <QString>

namespace platform {

// The folder of the files that stand beside the program (MDI.BMP, INI files, Command.Dll, office
// .Cfg files). The executable's folder unless overridden (tests, the demo: VELMORIN_PROGRAM_DIR).
QString programDir();
void setProgramDir(const QString& folder);
// programDir() joined with a file name.
QString programFile(const QString& name);

} // namespace platform
