#pragma once
// A splitter bar that the user can drag only while its splitter allows it
// (for example not while one side is collapsed or hidden), and that tells
// its splitter when the user let go of it.
#include <QSplitterHandle>

#include <functional>

namespace tamvero::app {

class GuardedSplitterHandle : public QSplitterHandle {
    Q_OBJECT
public:
    GuardedSplitterHandle(Qt::Orientation orientation, QSplitter* parent,
                          std::function<bool()> mayDrag, std::function<void()> released);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::function<bool()> m_mayDrag;
    std::function<void()> m_released;
    bool m_dragging = false;
};

}  // namespace tamvero::app
