/*
 * Builds the build-list pane as a layout with no margins around one table view that takes strong
 * focus, and reports focus from that table.
 */
#include "app/dragdropfilelistview.h"

#include <QTableView>
#include <QVBoxLayout>

namespace tamvero::app {

CDragDropFileListView::CDragDropFileListView(QWidget* parent)
    : QWidget(parent), m_list(new QTableView(this))
{
    setObjectName(QStringLiteral("DragDropFileListView"));
    m_list->setObjectName(QStringLiteral("DragDropFileListCtrl"));
    m_list->setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    // Focus given to the pane passes on to the table, which is what HasFocus checks.
    setFocusProxy(m_list);
}

bool CDragDropFileListView::HasFocus() const { return m_list->hasFocus(); }

}  // namespace tamvero::app
