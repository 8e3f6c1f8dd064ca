#pragma once

#include <QString>

// What the window remembers between runs, in the user's settings.
enum class Remembered {
    ProjectFolder, // the folder box text of the last GO
    ProjectFile,   // the file last chosen with CHOOSE ...
    SaveFolder,    // where the page was last saved
};

// Empty when nothing is remembered.
QString remembered(Remembered entry);
void remember(Remembered entry, const QString &value);
