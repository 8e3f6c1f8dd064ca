#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>

#include <optional>

// The user's settings: QSettings in its default format, under the program's
// names. Where that format keeps them in a file, the file is checked before
// QSettings opens it: anything at its place but a regular file (a FIFO would
// block the opening for good, a folder or a device holds no settings) leaves
// them unused for the life of the object, neither read nor written.
class UserSettings
{
public:
    UserSettings();
    UserSettings(const UserSettings &) = delete;
    UserSettings &operator=(const UserSettings &) = delete;

    // Whether the settings are read and written.
    bool usable() const { return m_settings.has_value(); }
    QVariant value(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);

private:
    std::optional<QSettings> m_settings;
};

// The file that holds the settings; empty where the system keeps them
// elsewhere (the registry on Windows).
QString userSettingsFile();
// Moves the file into the folder, in the layout QSettings::setPath gives
// (FOLDER/organisation/application.ini), so that tests can keep the
// settings away from the user's own.
void setUserSettingsFolder(const QString &folder);
