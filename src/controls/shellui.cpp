/*
 * Maps files, folders and volumes to icons and opens paths with the desktop's default handler.
 * Each icon lookup tries theme icon names in order and falls back to a QStyle standard pixmap,
 * which is an empty icon when there is no style. File icons are keyed by platform::extensionKey
 * and resolved through QMimeDatabase on a made-up file name. The results are cached in a
 * function-local table for the life of the process.
 */
#include "controls/shellui.h"

#include "platform/pathutil.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QMimeType>
#include <QStyle>
#include <QUrl>

namespace tamvero::controls {
namespace {

QIcon styleIcon(QStyle::StandardPixmap pixmap)
{
    QStyle* style = QApplication::style();
    return style ? style->standardIcon(pixmap) : QIcon();
}

// The first theme icon of the names that exists, else the style's icon.
QIcon themeIcon(std::initializer_list<QString> names, QStyle::StandardPixmap fallback)
{
    for (const QString& name : names) {
        if (!name.isEmpty() && QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    return styleIcon(fallback);
}

QIcon iconForKey(const QString& key)
{
    if (key.isEmpty())
        return themeIcon({QStringLiteral("text-x-generic")}, QStyle::SP_FileIcon);
    const QString extension = key.mid(1, key.size() - 2);  // ".ext " -> "ext"
    const QMimeDatabase database;
    // The extension is put after "file." so that QMimeDatabase matches it by file-name pattern
    // alone; no file on disk is read.
    const QList<QMimeType> types = database.mimeTypesForFileName(QStringLiteral("file.") + extension);
    // isDefault() marks the catch-all application/octet-stream type that is returned for unknown
    // extensions; it gets the generic text icon here.
    if (types.isEmpty() || types.front().isDefault())
        return themeIcon({QStringLiteral("text-x-generic")}, QStyle::SP_FileIcon);
    const QMimeType& type = types.front();
    return themeIcon({type.iconName(), type.genericIconName()}, QStyle::SP_FileIcon);
}

}  // namespace

bool openWithDefaultApplication(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    // Making the path absolute gives QUrl::fromLocalFile a full file URL even when a relative path
    // was passed in.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

QIcon fileTypeIcon(QStringView fileName)
{
    // Icons are built on the GUI thread only, so the cache needs no lock.
    static QHash<QString, QIcon> cache;
    const QString key = platform::extensionKey(fileName);
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    const QIcon icon = iconForKey(key);
    // Misses are cached too, so an extension with no MIME type is resolved only once.
    cache.insert(key, icon);
    return icon;
}

QIcon folderIcon(bool open)
{
    // Both icons are built on the first call, and a later theme change does not update them.
    static const QIcon closedIcon = themeIcon({QStringLiteral("folder")}, QStyle::SP_DirIcon);
    static const QIcon openIcon =
        themeIcon({QStringLiteral("folder-open"), QStringLiteral("folder")}, QStyle::SP_DirOpenIcon);
    return open ? openIcon : closedIcon;
}

QIcon volumeIcon(platform::VolumeKind kind)
{
    switch (kind) {
    case platform::VolumeKind::Removable:
        return themeIcon({QStringLiteral("drive-removable-media"), QStringLiteral("drive-harddisk")},
                         QStyle::SP_DriveFDIcon);
    case platform::VolumeKind::Optical:
        return themeIcon({QStringLiteral("media-optical"), QStringLiteral("drive-optical")},
                         QStyle::SP_DriveCDIcon);
    case platform::VolumeKind::Network:
        return themeIcon({QStringLiteral("folder-remote"), QStringLiteral("network-server")},
                         QStyle::SP_DriveNetIcon);
    // Root and Local use the hard-disk icon below, as does any kind that no case of the switch
    // names.
    case platform::VolumeKind::Root:
    case platform::VolumeKind::Local:
        break;
    }
    return themeIcon({QStringLiteral("drive-harddisk")}, QStyle::SP_DriveHDIcon);
}

}  // namespace tamvero::controls
