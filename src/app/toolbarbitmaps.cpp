#include "app/toolbarbitmaps.h"

#include "app/mainframetoolbars.h"
#include "controls/toolbarimages.h"

#include <QPainter>
#include <QSvgRenderer>

namespace tamvero::app {

QString toolBarStripResource(int toolBarId)
{
    switch (toolBarId) {
    case MainFrameToolBars::kPDFBuildToolBarId:
        return QStringLiteral(":/toolbars/pdfbuild.svg");
    case MainFrameToolBars::kFolderToolBarId:
        return QStringLiteral(":/toolbars/folder.svg");
    case MainFrameToolBars::kGoToolBarId:
        return QStringLiteral(":/toolbars/go.svg");
    default:
        return {};
    }
}

QImage renderToolBarStrip(int toolBarId, int scale)
{
    const QString resource = toolBarStripResource(toolBarId);
    if (resource.isEmpty() || scale < 1)
        return {};
    QSvgRenderer renderer(resource);
    const QSize size = renderer.defaultSize();
    // A strip that is not a row of whole cells would shift every image.
    if (!renderer.isValid() || size.height() != kToolBarImageSize || size.width() <= 0
        || size.width() % kToolBarImageSize != 0)
        return {};
    QImage strip(size * scale, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    {
        QPainter painter(&strip);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    return strip.convertToFormat(QImage::Format_ARGB32);
}

std::vector<QIcon> toolBarImages(int toolBarId)
{
    QList<QImage> strips;
    for (const int scale : {1, 2}) {
        QImage strip = renderToolBarStrip(toolBarId, scale);
        if (strip.isNull())
            return {};
        strips.append(std::move(strip));
    }
    return controls::CreateToolBarIcons(strips);
}

}  // namespace tamvero::app
