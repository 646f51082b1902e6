/*
 * Wraps a callback in a QIconEngine, so an icon can be handed out before any of its pictures
 * exist. Each paint, pixmap, size query and size list is forwarded to whatever QIcon the callback
 * returns at that moment. The engine holds only the callback, so clones made for copies of the
 * QIcon share whatever the callback keeps.
 */
#include "controls/drawnondemandicon.h"

#include <QIconEngine>
#include <QPainter>

#include <utility>

namespace tamvero::controls {
namespace {

class DrawnOnDemandIconEngine : public QIconEngine {
public:
    explicit DrawnOnDemandIconEngine(std::function<const QIcon&()> drawn) : m_drawn(std::move(drawn)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Qt::AlignCenter places a picture smaller than rect in its middle.
        m_drawn().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_drawn().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_drawn().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_drawn().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new DrawnOnDemandIconEngine(m_drawn); }

private:
    std::function<const QIcon&()> m_drawn;
};

}  // namespace

QIcon iconDrawnOnDemand(std::function<const QIcon&()> drawn)
{
    return QIcon(new DrawnOnDemandIconEngine(std::move(drawn)));
}

}  // namespace tamvero::controls
