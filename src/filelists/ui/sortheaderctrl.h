#pragma once
// The header of a report list that shows an arrow on the sorted column:
// image 0 an upward arrow (ascending), image 1 a downward arrow
// (descending), -1 none.
#include <QHeaderView>
#include <map>

class QTableView;

namespace tamvero::filelists {

class CSortHeaderCtrl : public QHeaderView {
    Q_OBJECT
public:
    explicit CSortHeaderCtrl(QWidget* parent = nullptr);

    // Becomes the horizontal header of the list (clickable sections, no
    // sort indicator of the view's own). false when there is no list.
    bool SubclassListHeader(QTableView* list);
    // Shows (0, 1) or removes (-1) the arrow of a column; false when the
    // column does not exist or the image is not one of those.
    bool SetSortArrow(int column, int image);
    int sortArrow(int column) const;

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;

private:
    std::map<int, int> m_arrows;
};

}  // namespace tamvero::filelists
