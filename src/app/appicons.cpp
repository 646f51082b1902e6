#include "app/appicons.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tamvero::app {
namespace {

QPixmap drawPage(int size, const QColor& band)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // The page with a folded corner.
    QPainterPath page;
    page.moveTo(0.18 * s, 0.06 * s);
    page.lineTo(0.62 * s, 0.06 * s);
    page.lineTo(0.84 * s, 0.28 * s);
    page.lineTo(0.84 * s, 0.94 * s);
    page.lineTo(0.18 * s, 0.94 * s);
    page.closeSubpath();
    painter.setPen(QPen(QColor(90, 90, 90), qMax(1.0, s / 32)));
    painter.setBrush(Qt::white);
    painter.drawPath(page);
    painter.setBrush(QColor(215, 215, 215));
    QPainterPath fold;
    fold.moveTo(0.62 * s, 0.06 * s);
    fold.lineTo(0.62 * s, 0.28 * s);
    fold.lineTo(0.84 * s, 0.28 * s);
    fold.closeSubpath();
    painter.drawPath(fold);
    // The band with the letters.
    const QRectF bandRect(0.06 * s, 0.46 * s, 0.72 * s, 0.30 * s);
    painter.setPen(Qt::NoPen);
    painter.setBrush(band);
    painter.drawRoundedRect(bandRect, s / 16, s / 16);
    if (size >= 20) {
        QFont font;
        font.setBold(true);
        font.setPixelSize(qMax(6, int(0.22 * s)));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(bandRect, Qt::AlignCenter, QStringLiteral("PDF"));
    }
    return pixmap;
}

QIcon drawIcon(const QColor& band)
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(drawPage(size, band));
    return icon;
}

}  // namespace

QIcon mainIcon()
{
    static const QIcon icon = drawIcon(QColor(196, 30, 36));
    return icon;
}

QIcon buildTrayIcon()
{
    static const QIcon icon = drawIcon(QColor(32, 110, 190));
    return icon;
}

}  // namespace tamvero::app
