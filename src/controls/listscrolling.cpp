#include "controls/listscrolling.h"

#include <QAbstractItemView>
#include <QScrollBar>
#include <QTimer>

#include <memory>
#include <utility>

namespace tamvero::controls {

void revealRow(QAbstractItemView* view, int row)
{
    if (!view || !view->model() || row < 0 || row >= view->model()->rowCount(view->rootIndex()))
        return;
    const int sideways = view->horizontalScrollBar()->value();
    view->scrollTo(view->model()->index(row, 0, view->rootIndex()));
    view->horizontalScrollBar()->setValue(sideways);
}

void keepSidewaysPositionAcrossResets(QAbstractItemView* view)
{
    QAbstractItemModel* model = view ? view->model() : nullptr;
    if (!model)
        return;
    auto saved = std::make_shared<int>(-1);
    const auto save = [view, saved] { *saved = view->horizontalScrollBar()->value(); };
    const auto restore = [view, saved] {
        const int value = std::exchange(*saved, -1);
        if (value <= 0)
            return;
        // Right after the change the view makes its current row visible,
        // which also scrolls to that index's column, and its scroll range
        // follows only at its next layout: the position is set now and
        // again once those have run.
        view->horizontalScrollBar()->setValue(value);
        QTimer::singleShot(0, view, [view, value] { view->horizontalScrollBar()->setValue(value); });
    };
    QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, view, save);
    QObject::connect(model, &QAbstractItemModel::modelReset, view, restore);
    QObject::connect(model, &QAbstractItemModel::layoutAboutToBeChanged, view, save);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, view, restore);
}

}  // namespace tamvero::controls
