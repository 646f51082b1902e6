/*
 * Renders the program's icons from the compiled-in SVG. Each icon is drawn at eight square sizes
 * on its first use and kept in a function-local static, and the public functions hand the drawing
 * functions to iconDrawnOnDemand. The build icon starts from the main icon's rendering and paints
 * a badge over it.
 */
#include "app/appicons.h"

#include "controls/drawnondemandicon.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSvgRenderer>

namespace tamvero::app {
namespace {

// Each size becomes its own pixmap in the QIcon, so Qt can pick the nearest one instead of scaling
// a single picture.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// renderer: the main icon's, read once for every size.
QPixmap renderMainIcon(QSvgRenderer& renderer, int size)
{
    QPixmap pixmap(size, size);
    // A new QPixmap's contents are undefined, and the SVG need not cover every pixel, so it is
    // cleared to transparent first.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return pixmap;
}

// The main icon with a blue disc and a white "play" arrow in its lower
// right quarter.
QPixmap renderBuildIcon(QSvgRenderer& renderer, int size)
{
    QPixmap pixmap = renderMainIcon(renderer, size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // The badge is half the icon wide and stops 2% short of the right and bottom edges: at 32
    // pixels it spans 15.36 to 31.36, and its white outline is 32/32 = 1 pixel wide.
    const QRectF badge(0.48 * s, 0.48 * s, 0.50 * s, 0.50 * s);
    painter.setPen(QPen(Qt::white, qMax(1.0, s / 32)));
    painter.setBrush(QColor(32, 110, 190));
    painter.drawEllipse(badge);
    QPainterPath arrow;
    arrow.moveTo(badge.left() + 0.38 * badge.width(), badge.top() + 0.26 * badge.height());
    arrow.lineTo(badge.left() + 0.76 * badge.width(), badge.center().y());
    arrow.lineTo(badge.left() + 0.38 * badge.width(), badge.top() + 0.74 * badge.height());
    arrow.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(arrow);
    return pixmap;
}

const QIcon& drawnMainIcon()
{
    // Built on the first call only; a single renderer reads the SVG once for all eight sizes.
    static const QIcon icon = [] {
        QIcon made;
        QSvgRenderer renderer(mainIconResource());
        for (const int size : kIconSizes)
            made.addPixmap(renderMainIcon(renderer, size));
        return made;
    }();
    return icon;
}

const QIcon& drawnBuildTrayIcon()
{
    static const QIcon icon = [] {
        QIcon made;
        QSvgRenderer renderer(mainIconResource());
        for (const int size : kIconSizes)
            made.addPixmap(renderBuildIcon(renderer, size));
        return made;
    }();
    return icon;
}

}  // namespace

QString mainIconResource() { return QStringLiteral(":/icons/tamveromanager.svg"); }

QIcon mainIcon() { return controls::iconDrawnOnDemand(&drawnMainIcon); }

QIcon buildTrayIcon() { return controls::iconDrawnOnDemand(&drawnBuildTrayIcon); }

}  // namespace tamvero::app
