/*
 * Creates QActions for numbered commands, binds foreign ones, and keeps their enabled, checked and
 * text state in step with the CommandRouter. Each bound action carries its number in a dynamic
 * property, and its triggered signal goes through trigger(), which asks the router before sending.
 * State flows back through refresh(): after each command, when a watched menu is about to show,
 * and on the idle timer for visible watched toolbars. Owned actions live in a map by number;
 * others are held by QPointer and pruned once they are gone.
 */
#include "controls/commandactions.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolBar>
#include <QVariant>

#include <algorithm>

namespace tamvero::controls {
namespace {

// The dynamic property that carries an action's command number.
constexpr const char* kCommandIdProperty = "tamveroCommandId";

QIcon iconFor(const QString& name)
{
    if (name.isEmpty())
        return {};
    // A name starting with ':' or '/' is taken as a resource or file path, anything else as a
    // theme icon name.
    if (name.startsWith(u':') || name.startsWith(u'/'))
        return QIcon(name);
    return QIcon::fromTheme(name);
}

QString withoutMnemonic(const QString& text)
{
    QString plain = text;
    // Escaped "&&" is parked as \x01 while single ampersands are removed, then restored:
    // "R&&&D\tCtrl+R" becomes "R&D".
    plain.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    plain.remove(u'&');
    plain.replace(u'\x01', u'&');
    const qsizetype tab = plain.indexOf(u'\t');
    if (tab >= 0)
        plain.truncate(tab);
    return plain;
}

}  // namespace

CommandActions::CommandActions(platform::CommandRouter& router, QObject* parent)
    : QObject(parent), m_router(router)
{
    // The interval is only stored here; the timer runs once startIdleUpdates() is called.
    m_idleTimer.setInterval(200);
    connect(&m_idleTimer, &QTimer::timeout, this, &CommandActions::refreshToolBars);
}

CommandActions::~CommandActions() = default;

QAction* CommandActions::add(const CommandActionSpec& spec)
{
    // A duplicate number answers the existing action without applying the new row.
    if (QAction* existing = action(spec.id))
        return existing;
    auto* created = new QAction(spec.text, this);
    if (!spec.shortcut.isEmpty())
        created->setShortcut(spec.shortcut);
    if (!spec.iconName.isEmpty())
        created->setIcon(iconFor(spec.iconName));
    created->setCheckable(spec.checkable);
    created->setToolTip(spec.toolTip.isEmpty() ? withoutMnemonic(spec.text) : spec.toolTip);
    if (!spec.statusTip.isEmpty())
        created->setStatusTip(spec.statusTip);
    m_actions.emplace(spec.id, created);
    bind(created, spec.id);
    return created;
}

void CommandActions::add(std::span<const CommandActionSpec> table)
{
    for (const CommandActionSpec& spec : table)
        add(spec);
}

void CommandActions::add(std::initializer_list<CommandActionSpec> table)
{
    add(std::span<const CommandActionSpec>(table.begin(), table.size()));
}

void CommandActions::bind(QAction* action, CommandId id)
{
    if (!action)
        return;
    // Rebinding only changes the number; the triggered connection from the first bind stays, so an
    // action is never connected twice.
    const bool alreadyBound = action->property(kCommandIdProperty).isValid();
    action->setProperty(kCommandIdProperty, id);
    if (alreadyBound)
        return;
    // Owned actions are known by number; others are kept while they live.
    if (action->parent() != this)
        m_bound.emplace_back(action);
    connect(action, &QAction::triggered, this, [this, action] { trigger(action); });
}

QAction* CommandActions::action(CommandId id) const
{
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

CommandId CommandActions::commandIdOf(const QAction* action)
{
    if (!action)
        return 0;
    const QVariant id = action->property(kCommandIdProperty);
    // Number 0 doubles as "not bound", so trigger() and refresh() ignore it.
    return id.isValid() ? id.toInt() : 0;
}

void CommandActions::trigger(QAction* action)
{
    const CommandId id = commandIdOf(action);
    if (id == 0)
        return;
    // A shortcut can fire while the action shows an old state (its menu was
    // not opened for a while): ask the handlers first, as they would be asked
    // before a menu shows, and drop a command that is disabled now. A check
    // button has already toggled itself; a dropped command undoes that, a
    // delivered one lets the handler read the new state.
    if (!m_router.isCommandEnabled(id)) {
        if (action->isCheckable()) {
            // The blocker keeps the undo of the toggle from emitting toggled again.
            const QSignalBlocker blocker(action);
            action->setChecked(!action->isChecked());
        }
        refresh(action);
        return;
    }
    // The handler may close the window that owns the action, or this object.
    const QPointer<CommandActions> self(this);
    const QPointer<QAction> guard(action);
    m_router.sendCommand(id);
    // Refresh only when both this object and the action survived the handler.
    if (self && guard)
        refresh(guard.data());
}

void CommandActions::refresh(QAction* action)
{
    const CommandId id = commandIdOf(action);
    if (id == 0)
        return;
    const platform::CmdUI ui = m_router.commandState(id);
    // A command no handler claims is disabled even if it reports enabled.
    action->setEnabled(ui.isHandled() && ui.isEnabled());
    // The check state is touched only when the router supplies one.
    if (action->isCheckable() && ui.checkState())
        action->setChecked(*ui.checkState());
    if (ui.text() && action->text() != *ui.text())
        action->setText(*ui.text());
}

void CommandActions::refresh(const QMenu* menu)
{
    if (!menu)
        return;
    const QList<QAction*> items = menu->actions();
    for (QAction* item : items) {
        if (!item->isSeparator() && commandIdOf(item) != 0)
            refresh(item);
    }
}

void CommandActions::refreshAll()
{
    for (const auto& [id, owned] : m_actions)
        refresh(owned);
    std::erase_if(m_bound, [](const QPointer<QAction>& bound) { return bound.isNull(); });
    for (const QPointer<QAction>& bound : m_bound)
        refresh(bound.data());
}

void CommandActions::watchMenu(QMenu* menu)
{
    // Each menu is connected once; a repeated call does nothing.
    if (!menu || std::find(m_menus.begin(), m_menus.end(), menu) != m_menus.end())
        return;
    std::erase_if(m_menus, [](const QPointer<QMenu>& watched) { return watched.isNull(); });
    m_menus.emplace_back(menu);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { refresh(menu); });
}

void CommandActions::watchToolBar(QToolBar* toolBar)
{
    if (!toolBar)
        return;
    if (std::find(m_toolBars.begin(), m_toolBars.end(), toolBar) == m_toolBars.end())
        m_toolBars.emplace_back(toolBar);
}

void CommandActions::startIdleUpdates(int intervalMs)
{
    // The interval is clamped to at least 1 ms; start() restarts a running timer with it.
    m_idleTimer.start(std::max(intervalMs, 1));
}

void CommandActions::stopIdleUpdates() { m_idleTimer.stop(); }

void CommandActions::refreshToolBars()
{
    std::erase_if(m_toolBars, [](const QPointer<QToolBar>& bar) { return bar.isNull(); });
    for (const QPointer<QToolBar>& bar : m_toolBars) {
        // Hidden toolbars are skipped but stay watched, so they refresh again once shown.
        if (!bar->isVisible())
            continue;
        const QList<QAction*> items = bar->actions();
        for (QAction* item : items) {
            if (commandIdOf(item) != 0)
                refresh(item);
        }
    }
}

}  // namespace tamvero::controls
