#pragma once
// Command routing: the numbered commands of menus, toolbars, tray menus and
// other windows reach the first object of a chain that handles them, and
// menus and toolbars ask the same chain whether a command is enabled,
// checked or renamed. Command numbers are the program's own (1042 build,
// 1044 PDF settings, 3138 document-info finder, ...), so every part of the
// program can name a command without knowing who handles it.
//
// Threading: the router and its targets live on the GUI thread. Only
// CommandRouter::postCommand may be called from any thread.
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tamvero::platform {

using CommandId = int;

// The visible state of one command, filled by update handlers. A command
// whose handler exists starts enabled, with its own text and its check mark
// left as the item shows it; an update handler changes only what it sets.
class CmdUI {
public:
    explicit CmdUI(CommandId id) : m_id(id) {}

    CommandId id() const { return m_id; }

    void setEnabled(bool enabled) { m_enabled = enabled; }
    void setChecked(bool checked) { m_checked = checked; }
    // Replaces the command's text (menu item text, button label).
    void setText(const QString& text) { m_text = text; }

    bool isEnabled() const { return m_enabled; }
    bool isChecked() const { return m_checked.value_or(false); }
    // The check state an update handler set; empty optional when none did
    // (a check button then keeps its own state).
    const std::optional<bool>& checkState() const { return m_checked; }
    // The text an update handler set; empty optional when none did.
    const std::optional<QString>& text() const { return m_text; }

    // True once some target claimed the command during an update.
    bool isHandled() const { return m_handled; }
    void setHandled(bool handled) { m_handled = handled; }

private:
    CommandId m_id;
    bool m_enabled = true;
    std::optional<bool> m_checked;
    bool m_handled = false;
    std::optional<QString> m_text;
};

// One link of a command chain (a window, a list, a sheet).
class CommandTarget {
public:
    virtual ~CommandTarget() = default;

    // Runs the command when this target handles it; answers whether it did.
    // Answering false passes the command on to the next target.
    virtual bool onCommand(CommandId id) = 0;

    // Fills the command's state when this target handles the command (or has
    // an update handler for it) and answers true; answers false, leaving ui
    // untouched, to let the next target decide. A target that handles the
    // command but has no update handler answers true without changes, which
    // leaves the command enabled.
    virtual bool onUpdateCommandUI(CmdUI& ui) = 0;
};

// A command target made of handler tables, the usual way for a window to
// declare what it handles:
//   map.on(1044, [this] { showSettings(); });
//   map.onUpdate(22886, [this](CmdUI& ui) { ui.setEnabled(!m_building); });
//   map.onRange(3000, 3128, [this](CommandId id) { goToDrive(id - 3000); });
// A later registration for the same number replaces the earlier one.
class CommandMap : public CommandTarget {
public:
    using Handler = std::function<void()>;
    using RangeHandler = std::function<void(CommandId)>;
    using UpdateHandler = std::function<void(CmdUI&)>;

    void on(CommandId id, Handler handler);
    // Handles every command in [first, last]; single commands win over ranges.
    void onRange(CommandId first, CommandId last, RangeHandler handler);
    void onUpdate(CommandId id, UpdateHandler handler);
    void onUpdateRange(CommandId first, CommandId last, UpdateHandler handler);

    bool handles(CommandId id) const;

    bool onCommand(CommandId id) override;
    bool onUpdateCommandUI(CmdUI& ui) override;

private:
    struct Range {
        CommandId first;
        CommandId last;
        RangeHandler handler;
    };
    struct UpdateRange {
        CommandId first;
        CommandId last;
        UpdateHandler handler;
    };
    const Range* findRange(CommandId id) const;
    const UpdateRange* findUpdateRange(CommandId id) const;

    std::map<CommandId, Handler> m_handlers;
    std::vector<Range> m_ranges;
    std::map<CommandId, UpdateHandler> m_updateHandlers;
    std::vector<UpdateRange> m_updateRanges;
};

// A link whose target changes at run time (for example the file list that
// was last active): each call goes to whatever the function answers then;
// a null answer handles nothing.
class DelegatingCommandTarget : public CommandTarget {
public:
    explicit DelegatingCommandTarget(std::function<CommandTarget*()> current);

    bool onCommand(CommandId id) override;
    bool onUpdateCommandUI(CmdUI& ui) override;

private:
    std::function<CommandTarget*()> m_current;
};

// Delivers commands to the first target of its chain that handles them.
// Targets are not owned; a target removes itself (removeTarget) before it
// is destroyed. The chain is read at delivery time, so a posted command
// goes to the targets present when it is delivered.
class CommandRouter : public QObject {
    Q_OBJECT
public:
    explicit CommandRouter(QObject* parent = nullptr);
    ~CommandRouter() override;

    // Appends a target to the end of the chain (asked last). Adding a target
    // that is already in the chain does nothing.
    void addTarget(CommandTarget* target);
    // Puts a target at the head of the chain (asked first).
    void prependTarget(CommandTarget* target);
    void removeTarget(CommandTarget* target);
    std::vector<CommandTarget*> targets() const { return m_chain; }

    // Delivers the command now, on the calling (GUI) thread; answers whether
    // a target handled it. An unhandled command emits commandUnhandled.
    bool sendCommand(CommandId id);

    // Queues the command through the event loop; it is delivered by
    // sendCommand once control returns to the loop. Callable from any thread.
    void postCommand(CommandId id);

    // Asks the chain for the command's state. A command that no target
    // claims comes back disabled (and not handled).
    CmdUI commandState(CommandId id) const;
    // Same, filling a caller's CmdUI; answers whether a target claimed it.
    bool updateCommandUI(CmdUI& ui) const;
    // True when the chain claims the command and leaves it enabled.
    bool isCommandEnabled(CommandId id) const;

Q_SIGNALS:
    // A command reached the end of the chain without a handler.
    void commandUnhandled(int id);
    // A command has been handled (after its handler returned).
    void commandHandled(int id);

private:
    std::vector<CommandTarget*> m_chain;
};

}  // namespace tamvero::platform
