#pragma once
// A left click on a list header's section, as the mouse gives it: press and
// release in the middle of the section on the header's viewport.
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>

namespace tamvero::test {

inline void clickHeaderSection(QHeaderView* header, int section)
{
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                    header->height() / 2);
    const QPointF global = header->viewport()->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &release);
    QApplication::processEvents();
}

}  // namespace tamvero::test
