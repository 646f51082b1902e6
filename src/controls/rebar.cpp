/*
 * Keeps the main window's toolbars as an ordered list of bands in the top toolbar area and builds
 * their shared context menu. AddBar registers each bar and routes its right-click to
 * ShowContextMenu. The band list then serves the lock state, show and hide by id, and the menu
 * entries. Menu actions carry their command in data(): a band id toggles that band, kCmdLock flips
 * the lock, and CToolBarEx::kCmdCustomize opens the customizer of the bar under the pointer. The
 * menu is built, run and deleted within one call.
 */
#include "controls/rebar.h"

#include "controls/toolbarex.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>

namespace tamvero::controls {

CSizableReBar::CSizableReBar(QMainWindow& frame) : QObject(&frame), m_frame(frame) {}

void CSizableReBar::AddBar(QToolBar* bar, int id, const QString& menuTitle, bool alwaysVisible, bool breakBefore)
{
    // No break is added before the first band, so breakBefore on it never creates an empty row.
    if (breakBefore && !m_bands.empty())
        m_frame.addToolBarBreak(Qt::TopToolBarArea);
    m_frame.addToolBar(Qt::TopToolBarArea, bar);
    // A bar added while the bars are locked starts out unmovable, so it matches the bands already
    // there.
    bar->setMovable(!m_locked);
    // Bands move between the rows only; they never leave the window.
    bar->setFloatable(false);
    bar->setAllowedAreas(Qt::TopToolBarArea);
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bar, &QWidget::customContextMenuRequested, this,
            [this, bar](const QPoint& pos) { ShowContextMenu(bar, bar->mapToGlobal(pos)); });
    m_bands.push_back({bar, id, menuTitle, alwaysVisible});
}

bool CSizableReBar::Lock(bool lock)
{
    const bool previous = m_locked;
    if (lock == previous)
        return previous;
    m_locked = lock;
    for (const Band& band : m_bands)
        band.bar->setMovable(!lock);
    return previous;
}

void CSizableReBar::ShowBand(int id, bool show)
{
    if (QToolBar* bar = band(id))
        bar->setVisible(show);
}

bool CSizableReBar::IsBandShown(int id) const
{
    const QToolBar* bar = band(id);
    // isHidden rather than isVisible, so a band counts as shown even while the main window itself
    // is not visible.
    return bar && !bar->isHidden();
}

QToolBar* CSizableReBar::band(int id) const
{
    for (const Band& entry : m_bands)
        if (entry.id == id)
            return entry.bar;
    return nullptr;
}

QMenu* CSizableReBar::createContextMenu(QToolBar* over) const
{
    auto* menu = new QMenu(&m_frame);
    for (const Band& entry : m_bands) {
        // A band with an empty title stays out of the menu, though ShowBand can still show or hide
        // it.
        if (entry.title.isEmpty())
            continue;
        QAction* action = menu->addAction(entry.title);
        action->setData(entry.id);
        action->setCheckable(true);
        action->setChecked(!entry.bar->isHidden());
        action->setEnabled(!entry.alwaysVisible);
    }
    menu->addSeparator();
    QAction* lock = menu->addAction(QStringLiteral("Lock the Toolbars"));
    lock->setData(kCmdLock);
    lock->setCheckable(true);
    lock->setChecked(m_locked);
    if (qobject_cast<CToolBarEx*>(over)) {
        QAction* customize = menu->addAction(QStringLiteral("&Customize..."));
        customize->setData(CToolBarEx::kCmdCustomize);
    }
    return menu;
}

void CSizableReBar::runMenuCommand(int command, QToolBar* over)
{
    // Band ids are checked before kCmdLock and kCmdCustomize, so a band whose id equals one of
    // those numbers is toggled instead.
    for (const Band& entry : m_bands) {
        if (entry.id == command) {
            if (!entry.alwaysVisible)
                entry.bar->setVisible(entry.bar->isHidden());
            return;
        }
    }
    if (command == kCmdLock) {
        Lock(!m_locked);
    } else if (command == CToolBarEx::kCmdCustomize) {
        if (auto* toolBar = qobject_cast<CToolBarEx*>(over))
            toolBar->OnCustomize();
    }
}

void CSizableReBar::ShowContextMenu(QToolBar* over, const QPoint& globalPos)
{
    QMenu* menu = createContextMenu(over);
    QAction* chosen = menu->exec(globalPos);
    // 0 means the menu was dismissed. The menu is deleted before the chosen command runs.
    const int command = chosen ? chosen->data().toInt() : 0;
    delete menu;
    if (command != 0)
        runMenuCommand(command, over);
}

}  // namespace tamvero::controls
