/*
 * Builds drag data as file URLs plus the program's private marker, reads back the local paths of
 * dropped data and recognises that marker.
 */
#include "filelists/dragdata.h"

#include <QList>
#include <QUrl>

#include "platform/appidentity.h"

namespace tamvero::filelists {

std::unique_ptr<QMimeData> makeDragMimeData(const QStringList& paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    urls.reserve(paths.size());
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    // The marker holds a single zero byte; isOwnDrag only tests that the format is present, never
    // its content.
    data->setData(platform::privateDragMimeType(), QByteArray(1, '\0'));
    return data;
}

QStringList droppedPaths(const QMimeData& data)
{
    QStringList paths;
    const QList<QUrl> urls = data.urls();
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

bool isOwnDrag(const QMimeData& data) { return data.hasFormat(platform::privateDragMimeType()); }

}  // namespace tamvero::filelists
