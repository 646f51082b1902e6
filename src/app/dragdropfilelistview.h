#pragma once
// The drag-and-drop build list pane of the main window (row 1 of the outer
// splitter). It hosts the list control; records, dropping and ordering
// arrive with the drag-and-drop lists.
#include <QWidget>

class QTableView;

namespace tamvero::app {

class CDragDropFileListView : public QWidget {
    Q_OBJECT
public:
    explicit CDragDropFileListView(QWidget* parent = nullptr);

    // The hosted list control (owned by the view).
    QTableView* GetListCtrl() const { return m_list; }
    // True while the list control has the keyboard focus.
    bool HasFocus() const;

private:
    QTableView* m_list;
};

}  // namespace tamvero::app
