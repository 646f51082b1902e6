/*
 * A horizontal header that draws its own sort arrows instead of the view's sort indicator.
 * SetSortArrow keeps each column's image in a map and repaints; initStyleOptionForIndex turns the
 * image into the style's arrow whenever a section is painted.
 */
#include "filelists/ui/sortheaderctrl.h"

#include <QStyleOptionHeader>
#include <QTableView>

namespace tamvero::filelists {

CSortHeaderCtrl::CSortHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setSortIndicatorShown(false);
}

bool CSortHeaderCtrl::SubclassListHeader(QTableView* list)
{
    if (!list)
        return false;
    // Turns off the view's own sorting, so a click on a section does not reorder the view by
    // itself.
    list->setSortingEnabled(false);
    list->setHorizontalHeader(this);
    setSectionsClickable(true);
    return true;
}

bool CSortHeaderCtrl::SetSortArrow(int column, int image)
{
    // Without a model count() is not consulted, so any column from 0 upward is accepted; image -1
    // erases the column's entry, leaving no arrow.
    if (column < 0 || (model() && column >= count()) || image < -1 || image > 1)
        return false;
    if (image < 0)
        m_arrows.erase(column);
    else
        m_arrows[column] = image;
    viewport()->update();
    return true;
}

int CSortHeaderCtrl::sortArrow(int column) const
{
    const auto found = m_arrows.find(column);
    return found == m_arrows.end() ? -1 : found->second;
}

void CSortHeaderCtrl::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const
{
    // The base fills the option first, and only the sort indicator is then overwritten from the
    // map; a column that is not in the map gets None.
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    switch (sortArrow(logicalIndex)) {
    case 0:
        option->sortIndicator = QStyleOptionHeader::SortUp;
        break;
    case 1:
        option->sortIndicator = QStyleOptionHeader::SortDown;
        break;
    default:
        option->sortIndicator = QStyleOptionHeader::None;
        break;
    }
}

}  // namespace tamvero::filelists
