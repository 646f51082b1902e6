#pragma once
// Menu items and toolbar buttons for numbered commands. Actions are made
// from tables, trigger CommandRouter::sendCommand with their number, and
// take their enabled, checked and text state from the router's update
// handlers: a watched menu refreshes its items when it is about to show,
// watched toolbars refresh on an idle timer. A command nobody handles is
// disabled.
#include "platform/commandrouter.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <initializer_list>
#include <map>
#include <span>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QToolBar;

namespace tamvero::controls {

using platform::CommandId;

// One row of an action table; trailing fields may be left out:
//   {1042, u"&Build..."_s, QKeySequence(u"Ctrl+B"_s), u"document-new"_s}
struct CommandActionSpec {
    CommandActionSpec() = default;
    CommandActionSpec(CommandId commandId, QString menuText, QKeySequence keys = {},
                      QString icon = {}, bool isCheckable = false, QString tip = {},
                      QString prompt = {})
        : id(commandId), text(std::move(menuText)), shortcut(std::move(keys)),
          iconName(std::move(icon)), checkable(isCheckable), toolTip(std::move(tip)),
          statusTip(std::move(prompt))
    {
    }

    CommandId id = 0;
    QString text;           // menu text with mnemonic, e.g. "&Build..."
    QKeySequence shortcut;  // empty for none
    // A theme icon name ("document-open") or a resource path (":/icons/x.png");
    // empty for none.
    QString iconName;
    bool checkable = false;
    QString toolTip;    // empty: the text without mnemonic
    QString statusTip;  // the status-bar prompt; empty for none
};

class CommandActions : public QObject {
    Q_OBJECT
public:
    explicit CommandActions(platform::CommandRouter& router, QObject* parent = nullptr);
    ~CommandActions() override;

    // Makes the action of one row (owned by this object). A second row for
    // the same number answers the existing action unchanged.
    QAction* add(const CommandActionSpec& spec);
    void add(std::span<const CommandActionSpec> table);
    void add(std::initializer_list<CommandActionSpec> table);

    // Makes an action created elsewhere (e.g. a drive entry of a drop-down
    // menu) send the command and take its state. Not owned.
    void bind(QAction* action, CommandId id);

    // The table's action for a number; null when none was made.
    QAction* action(CommandId id) const;
    // The number an action sends; 0 for an action that is not bound.
    static CommandId commandIdOf(const QAction* action);

    // Applies the router's state to the action (enabled, checked, text).
    void refresh(QAction* action);
    // Every action of the menu that carries a command number (not its
    // submenus, which refresh when they show).
    void refresh(const QMenu* menu);
    // Every action made or bound here.
    void refreshAll();

    // Refreshes the menu's items whenever it is about to show.
    void watchMenu(QMenu* menu);
    // Refreshes the toolbar's actions on the idle timer while it is visible.
    void watchToolBar(QToolBar* toolBar);
    // Starts (or restarts with a new interval) the idle refresh of watched
    // toolbars; 200 ms by default.
    void startIdleUpdates(int intervalMs = 200);
    void stopIdleUpdates();

private:
    void trigger(QAction* action);
    void refreshToolBars();

    platform::CommandRouter& m_router;
    std::map<CommandId, QAction*> m_actions;  // owned, by number
    std::vector<QPointer<QAction>> m_bound;   // not owned
    std::vector<QPointer<QToolBar>> m_toolBars;
    std::vector<QPointer<QMenu>> m_menus;
    QTimer m_idleTimer;
};

}  // namespace tamvero::controls
