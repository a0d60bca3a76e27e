/*
 * Backs the settings API with QSettings, using a user store and a machine store. Each is the
 * platform's native store unless setSettingsRoot has given a folder, in which case it is an INI
 * file under that folder: user/VB and VBA Program Settings/Velmorin2011.ini or
 * machine/registry.ini. A new QSettings object is opened on every call, so a changed root applies
 * to the next read or write. Section, key and value names are joined with '/', which QSettings
 * reads as group nesting.
 */
#include "platform/settings_store.h"

#include <QSettings>

namespace platform {
namespace {

QString& root() {
    static QString r;
    return r;
}

QSettings userSettings() {
    if (!root().isEmpty())
        return QSettings(root() + QStringLiteral("/user/VB and VBA Program Settings/Velmorin2011.ini"),
                         QSettings::IniFormat);
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("VB and VBA Program Settings"),
                     QStringLiteral("Velmorin2011"));
}

QSettings machineSettings() {
    if (!root().isEmpty())
        return QSettings(root() + QStringLiteral("/machine/registry.ini"), QSettings::IniFormat);
    return QSettings(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("Velmorin"),
                     QStringLiteral("Machine"));
}

QString machineKey(const QString& keyPath, const QString& valueName) {
    QString k = keyPath;
    // Registry-style paths are accepted; for example "Software\Velmorin\" with value "Version"
    // becomes "Software/Velmorin/Version".
    k.replace(u'\\', u'/');
    while (k.endsWith(u'/'))
        k.chop(1);
    return k + u'/' + valueName;
}

} // namespace

void setSettingsRoot(const QString& folder) { root() = folder; }
QString settingsRoot() { return root(); }

QString getSetting(const QString& section, const QString& key, const QString& defaultValue) {
    QSettings s = userSettings();
    return s.value(section + u'/' + key, defaultValue).toString();
}

void saveSetting(const QString& section, const QString& key, const QString& value) {
    QSettings s = userSettings();
    s.setValue(section + u'/' + key, value);
    // Flushed at once, so a reader that opens its own QSettings sees the new value.
    s.sync();
}

QVariant machineValue(const QString& keyPath, const QString& valueName) {
    QSettings s = machineSettings();
    return s.value(machineKey(keyPath, valueName));
}

void setMachineValue(const QString& keyPath, const QString& valueName, const QVariant& value) {
    QSettings s = machineSettings();
    s.setValue(machineKey(keyPath, valueName), value);
    s.sync();
}

} // namespace platform
