#pragma once

#include <QString>
#include <QVariant>

namespace platform {

// The per-user application settings ("VB and VBA Program Settings" / "Velmorin2011"): on Windows the
// same registry key the suite uses, elsewhere an INI file in the user's configuration folder. Setting
// XDG_CONFIG_HOME (or calling setSettingsRoot) points it elsewhere without touching the user's own.
QString getSetting(const QString& section, const QString& key, const QString& defaultValue = {});
void saveSetting(const QString& section, const QString& key, const QString& value);

// Machine-wide values (what the About box reads from the registry), by key path and value name.
// Returns nullopt-like empty QVariant when the key or value is missing.
QVariant machineValue(const QString& keyPath, const QString& valueName);
void setMachineValue(const QString& keyPath, const QString& valueName, const QVariant& value);

// Tests and the demo redirect both stores into a folder of their own.
void setSettingsRoot(const QString& folder);
QString settingsRoot();

} // namespace platform
