/*
 * Routes command ids through a chain of targets. CommandMap keeps exact handlers and id ranges,
 * both for running commands and for updating their UI state. CommandRouter offers a command to
 * each target of its chain in order until one handles it. It asks the same chain for a command's
 * state, and disables the command when no target answers.
 */
#include "platform/commandrouter.h"

#include <QMetaObject>

#include <algorithm>

namespace tamvero::platform {

// ---- CommandMap ------------------------------------------------------------

void CommandMap::on(CommandId id, Handler handler) { m_handlers[id] = std::move(handler); }

void CommandMap::onRange(CommandId first, CommandId last, RangeHandler handler)
{
    // Registering the same bounds again replaces that range and moves it to the end; overlapping
    // ranges with other bounds are kept side by side.
    std::erase_if(m_ranges, [&](const Range& r) { return r.first == first && r.last == last; });
    m_ranges.push_back({first, last, std::move(handler)});
}

void CommandMap::onUpdate(CommandId id, UpdateHandler handler)
{
    m_updateHandlers[id] = std::move(handler);
}

void CommandMap::onUpdateRange(CommandId first, CommandId last, UpdateHandler handler)
{
    std::erase_if(m_updateRanges,
                  [&](const UpdateRange& r) { return r.first == first && r.last == last; });
    m_updateRanges.push_back({first, last, std::move(handler)});
}

const CommandMap::Range* CommandMap::findRange(CommandId id) const
{
    // Linear scan in registration order, so among overlapping ranges the earliest registered wins.
    for (const Range& range : m_ranges) {
        if (id >= range.first && id <= range.last)
            return &range;
    }
    return nullptr;
}

const CommandMap::UpdateRange* CommandMap::findUpdateRange(CommandId id) const
{
    for (const UpdateRange& range : m_updateRanges) {
        if (id >= range.first && id <= range.last)
            return &range;
    }
    return nullptr;
}

bool CommandMap::handles(CommandId id) const
{
    return m_handlers.contains(id) || findRange(id) != nullptr;
}

bool CommandMap::onCommand(CommandId id)
{
    // Copy the handler: it may re-register commands of this map while it runs.
    if (const auto it = m_handlers.find(id); it != m_handlers.end()) {
        const Handler handler = it->second;
        handler();
        return true;
    }
    if (const Range* range = findRange(id)) {
        const RangeHandler handler = range->handler;
        handler(id);
        return true;
    }
    return false;
}

bool CommandMap::onUpdateCommandUI(CmdUI& ui)
{
    const CommandId id = ui.id();
    // Order: exact update handler, then an exact command handler, then an update range, then a
    // command range; the two command cases report handled without touching ui.
    if (const auto it = m_updateHandlers.find(id); it != m_updateHandlers.end()) {
        const UpdateHandler handler = it->second;
        handler(ui);
        return true;
    }
    // A single command handler outranks an update range, as in onCommand.
    if (m_handlers.contains(id))
        return true;
    if (const UpdateRange* range = findUpdateRange(id)) {
        const UpdateHandler handler = range->handler;
        handler(ui);
        return true;
    }
    return findRange(id) != nullptr;
}

// ---- DelegatingCommandTarget -------------------------------------------------

DelegatingCommandTarget::DelegatingCommandTarget(std::function<CommandTarget*()> current)
    : m_current(std::move(current))
{
}

bool DelegatingCommandTarget::onCommand(CommandId id)
{
    // The target is looked up on every call, so this follows whichever target is current; no
    // function or a null target counts as unhandled.
    CommandTarget* target = m_current ? m_current() : nullptr;
    return target && target->onCommand(id);
}

bool DelegatingCommandTarget::onUpdateCommandUI(CmdUI& ui)
{
    CommandTarget* target = m_current ? m_current() : nullptr;
    return target && target->onUpdateCommandUI(ui);
}

// ---- CommandRouter -----------------------------------------------------------

CommandRouter::CommandRouter(QObject* parent) : QObject(parent) {}

CommandRouter::~CommandRouter() = default;

void CommandRouter::addTarget(CommandTarget* target)
{
    // Null and already present targets are ignored, so each target appears at most once.
    if (target && std::find(m_chain.begin(), m_chain.end(), target) == m_chain.end())
        m_chain.push_back(target);
}

void CommandRouter::prependTarget(CommandTarget* target)
{
    if (!target)
        return;
    // An existing entry is removed first, so prepending moves a target to the front rather than
    // adding it twice.
    std::erase(m_chain, target);
    m_chain.insert(m_chain.begin(), target);
}

void CommandRouter::removeTarget(CommandTarget* target) { std::erase(m_chain, target); }

bool CommandRouter::sendCommand(CommandId id)
{
    // A handler may change the chain (open a window that joins it); walk the
    // chain as it was when the command arrived. Only the target that handles
    // the command runs code, so no removed target is called afterwards.
    const std::vector<CommandTarget*> chain = m_chain;
    for (CommandTarget* target : chain) {
        if (std::find(m_chain.begin(), m_chain.end(), target) == m_chain.end())
            continue;  // left the chain meanwhile
        // The first target that handles the command ends the walk; later targets never see it.
        if (target->onCommand(id)) {
            Q_EMIT commandHandled(id);
            return true;
        }
    }
    Q_EMIT commandUnhandled(id);
    return false;
}

void CommandRouter::postCommand(CommandId id)
{
    // Runs later from the event loop with this router as context, so Qt drops the call if the
    // router is gone first; the result is discarded.
    QMetaObject::invokeMethod(this, [this, id] { sendCommand(id); }, Qt::QueuedConnection);
}

bool CommandRouter::updateCommandUI(CmdUI& ui) const
{
    // Unlike sendCommand, this walks the live chain without a copy.
    for (CommandTarget* target : m_chain) {
        if (target->onUpdateCommandUI(ui)) {
            ui.setHandled(true);
            return true;
        }
    }
    // No target answered: the command shows as unhandled and disabled.
    ui.setHandled(false);
    ui.setEnabled(false);
    return false;
}

CmdUI CommandRouter::commandState(CommandId id) const
{
    CmdUI ui(id);
    updateCommandUI(ui);
    return ui;
}

bool CommandRouter::isCommandEnabled(CommandId id) const
{
    const CmdUI ui = commandState(id);
    return ui.isHandled() && ui.isEnabled();
}

}  // namespace tamvero::platform
