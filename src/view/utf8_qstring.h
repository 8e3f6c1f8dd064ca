#pragma once

#include <QString>

#include <string_view>

// The core's UTF-8 text as a QString.
inline QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
