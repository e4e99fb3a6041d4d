/*
 * Builds the program's configuration folder path under the user's generic configuration location.
 */
#include "ConfigFolder.h"

#include <QStandardPaths>

QString userConfigFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Tollmark");
}
