#pragma once

#include "scan/utf8_text.h"

#include <QString>

#include <string_view>

// The core's UTF-8 text as a QString.
inline QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The text with letter case folded by the core's rule, so that the window
// ignores case as the checks and the jump do.
inline QString caseFolded(const QString &text)
{
    return fromUtf8(tavrel::fold_case(text.toStdString()));
}
