#pragma once
// A left click on a list header's section, as the mouse gives it: press and
// release in the middle of the section on the header's viewport; and the
// sideways scroll position of a list around such a click.
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>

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

struct SidewaysClick {
    int column = -1;  // the header clicked: a column in view, past the first
    int before = 0;   // the sideways position before the click
    int after = 0;    // and after it (the events it caused have run)
};

// Scrolls a shown list halfway sideways and clicks the header of the column
// then in the middle of the list. column stays -1 when the list is not
// wider than its columns or no column past the first is in view.
inline SidewaysClick clickHeaderScrolledSideways(QTableView* list)
{
    SidewaysClick click;
    QScrollBar* sideways = list->horizontalScrollBar();
    if (sideways->maximum() <= 0)
        return click;
    sideways->setValue(sideways->maximum() / 2);
    const int column = list->columnAt(list->viewport()->width() / 2);
    if (column <= 0)
        return click;
    click.column = column;
    click.before = sideways->value();
    clickHeaderSection(list->horizontalHeader(), column);
    click.after = sideways->value();
    return click;
}

}  // namespace tamvero::test
