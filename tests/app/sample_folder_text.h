#pragma once

#include <QString>

// The grey sample the folder box shows until the first entry.
inline QString sampleFolderText()
{
#ifdef _WIN32
    return QStringLiteral(" C:\\...........\\my_hm7_project\\");
#else
    return QStringLiteral(" /home/.../my_hm7_project/");
#endif
}
