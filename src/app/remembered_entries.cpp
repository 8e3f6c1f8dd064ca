/*
 * Each call turns the entry into a fixed settings key and reads or writes its text through a
 * UserSettings made for that call alone.
 */
#include "app/remembered_entries.h"

#include "app/user_settings.h"

namespace {

QString key(Remembered entry)
{
    // These strings are the stored names: after changing one, what earlier runs wrote is no longer
    // found.
    switch (entry) {
    case Remembered::ProjectFolder:
        return QStringLiteral("projectFolder");
    case Remembered::ProjectFile:
        return QStringLiteral("projectFile");
    case Remembered::SaveFolder:
        return QStringLiteral("saveFolder");
    }
    return {};
}

} // namespace

QString remembered(Remembered entry)
{
    return UserSettings().value(key(entry)).toString();
}

void remember(Remembered entry, const QString &value)
{
    UserSettings().setValue(key(entry), value);
}
