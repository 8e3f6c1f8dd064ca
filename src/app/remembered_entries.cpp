#include "app/remembered_entries.h"

#include <QSettings>

namespace {

QString key(Remembered entry)
{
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

// QSettings in its default format, so that tests can move the settings away
// from the user's own.
QString remembered(Remembered entry)
{
    return QSettings().value(key(entry)).toString();
}

void remember(Remembered entry, const QString &value)
{
    QSettings().setValue(key(entry), value);
}
