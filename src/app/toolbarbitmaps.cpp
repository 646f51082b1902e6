#include "app/toolbarbitmaps.h"

#include "controls/drawnondemandicon.h"
#include "app/mainframetoolbars.h"
#include "controls/toolbarimages.h"

#include <QPainter>
#include <QSvgRenderer>

#include <memory>

namespace tamvero::app {
namespace {

// The number of cells of a strip read into `renderer`; 0 when it is not a
// row of whole cells (which would shift every image).
int stripCells(const QSvgRenderer& renderer)
{
    const QSize size = renderer.defaultSize();
    if (!renderer.isValid() || size.height() != kToolBarImageSize || size.width() <= 0
        || size.width() % kToolBarImageSize != 0)
        return 0;
    return size.width() / kToolBarImageSize;
}

QImage renderStrip(QSvgRenderer& renderer, int scale)
{
    if (stripCells(renderer) == 0 || scale < 1)
        return {};
    QImage strip(renderer.defaultSize() * scale, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    {
        QPainter painter(&strip);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    return strip.convertToFormat(QImage::Format_ARGB32);
}

// The icons of a strip at single and double density; empty when the strip
// cannot be drawn.
std::vector<QIcon> stripIcons(QSvgRenderer& renderer)
{
    QList<QImage> strips;
    for (const int scale : {1, 2}) {
        QImage strip = renderStrip(renderer, scale);
        if (strip.isNull())
            return {};
        strips.append(std::move(strip));
    }
    return controls::CreateToolBarIcons(strips);
}

// One toolbar's icons, all drawn (and filtered into their hot and disabled
// forms) when the first picture of any of them is asked for. GUI thread.
class ToolBarIconDrawing {
public:
    explicit ToolBarIconDrawing(std::unique_ptr<QSvgRenderer> strip) : m_strip(std::move(strip)) {}

    const QIcon& icon(std::size_t index)
    {
        if (m_strip) {
            m_icons = stripIcons(*m_strip);
            m_strip.reset();
        }
        return index < m_icons.size() ? m_icons[index] : m_none;
    }

private:
    std::unique_ptr<QSvgRenderer> m_strip;  // until drawn
    std::vector<QIcon> m_icons;
    const QIcon m_none;
};

}  // namespace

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
    if (resource.isEmpty())
        return {};
    QSvgRenderer renderer(resource);
    return renderStrip(renderer, scale);
}

std::vector<QIcon> toolBarImages(int toolBarId)
{
    const QString resource = toolBarStripResource(toolBarId);
    if (resource.isEmpty())
        return {};
    // Read now for the number of images; drawn when first shown.
    auto strip = std::make_unique<QSvgRenderer>(resource);
    const int cells = stripCells(*strip);
    if (cells == 0)
        return {};
    auto drawing = std::make_shared<ToolBarIconDrawing>(std::move(strip));
    std::vector<QIcon> icons;
    for (std::size_t index = 0; index < std::size_t(cells); ++index)
        icons.push_back(controls::iconDrawnOnDemand([drawing, index]() -> const QIcon& { return drawing->icon(index); }));
    return icons;
}

}  // namespace tamvero::app
