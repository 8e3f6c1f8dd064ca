#include "app/application.h"

#include <QCoreApplication>

void setUpApplication()
{
    // No display name: Qt would append it to every window caption that does
    // not end with it, and the captions are the window's own texts.
    QCoreApplication::setApplicationName(QStringLiteral("Tavrel"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tavrel"));
}
