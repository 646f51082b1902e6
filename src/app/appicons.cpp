#include "app/appicons.h"

#include <QColor>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSvgRenderer>

namespace tamvero::app {
namespace {

constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

QPixmap renderMainIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(mainIconResource());
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return pixmap;
}

// The main icon with a blue disc and a white "play" arrow in its lower
// right quarter.
QPixmap renderBuildIcon(int size)
{
    QPixmap pixmap = renderMainIcon(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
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

// An icon whose pictures are drawn when one is first asked for, not when it
// is made: a start that shows no window (a list mode) never draws them, and
// with them never loads the fonts of the icon's text. Every picture, size
// and answer is the one of the QIcon that `made` answers (one for the whole
// process, so that copies of the icon share its pictures).
class DrawnOnDemandIconEngine : public QIconEngine {
public:
    explicit DrawnOnDemandIconEngine(const QIcon& (*made)()) : m_made(made) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        m_made().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_made().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_made().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_made().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new DrawnOnDemandIconEngine(m_made); }

private:
    const QIcon& (*m_made)();
};

const QIcon& drawnMainIcon()
{
    static const QIcon icon = [] {
        QIcon made;
        for (const int size : kIconSizes)
            made.addPixmap(renderMainIcon(size));
        return made;
    }();
    return icon;
}

const QIcon& drawnBuildTrayIcon()
{
    static const QIcon icon = [] {
        QIcon made;
        for (const int size : kIconSizes)
            made.addPixmap(renderBuildIcon(size));
        return made;
    }();
    return icon;
}

}  // namespace

QString mainIconResource() { return QStringLiteral(":/icons/tamveromanager.svg"); }

QIcon mainIcon() { return QIcon(new DrawnOnDemandIconEngine(&drawnMainIcon)); }

QIcon buildTrayIcon() { return QIcon(new DrawnOnDemandIconEngine(&drawnBuildTrayIcon)); }

}  // namespace tamvero::app
