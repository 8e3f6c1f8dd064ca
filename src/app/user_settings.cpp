#include "app/user_settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString &settingsFolder()
{
    static QString folder;
    return folder;
}

// Nothing there, or a regular file: QSettings opens it without blocking.
bool openable(const QString &file)
{
    const QFileInfo info(file);
    return info.isFile() || !info.exists();
}

} // namespace

void setUserSettingsFolder(const QString &folder)
{
    settingsFolder() = folder;
}

QString userSettingsFile()
{
    const QSettings::Format format = QSettings::defaultFormat();
#ifdef _WIN32
    // Platform-specific: Windows keeps native settings in the registry.
    if (format == QSettings::NativeFormat)
        return {};
#endif
    // Where QSettings keeps them by default: the user's configuration folder.
    const QString folder = settingsFolder().isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                               : settingsFolder();
    return folder + u'/' + QCoreApplication::organizationName() + u'/' + QCoreApplication::applicationName()
           + (format == QSettings::IniFormat ? QStringLiteral(".ini") : QStringLiteral(".conf"));
}

UserSettings::UserSettings()
{
    const QString file = userSettingsFile();
    if (file.isEmpty())
        m_settings.emplace();
    // The lock file beside it is opened for writing.
    else if (openable(file) && openable(file + QStringLiteral(".lock")))
        m_settings.emplace(file, QSettings::IniFormat);
}

QVariant UserSettings::value(const QString &key) const
{
    return m_settings ? m_settings->value(key) : QVariant();
}

void UserSettings::setValue(const QString &key, const QVariant &value)
{
    if (m_settings)
        m_settings->setValue(key, value);
}
