#pragma once

#include <QString>

namespace core {

// Reads one value of a GBK-encoded INI file the way the Windows profile functions do: section and key
// names compare without regard to case and surrounding blanks; a missing file, section or key gives an
// empty text; the value is cut to 255 bytes (the 256-byte buffer less its terminator), never inside a
// double-byte character; one pair of surrounding double quotes is removed.
QString readIniValue(const QString& filePath, const QString& section, const QString& key);

constexpr int kIniValueBufferBytes = 256;

} // namespace core
