/*
 * Returns the user's standard folders from QStandardPaths and QDir, computing each one on every
 * call without caching. desktopFolder alone checks that its folder exists.
 */
#include "platform/places.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tamvero::platform {

QString configHome() { return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation); }

QString dataHome() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }

QString cacheHome() { return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation); }

QString homeFolder() { return QDir::homePath(); }

QString desktopFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // The desktop location may be empty or may name no existing folder, and both cases fall back
    // to the home folder.
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir())
        return desktop;
    return homeFolder();
}

QString tempFolder() { return QDir::tempPath(); }

}  // namespace tamvero::platform
