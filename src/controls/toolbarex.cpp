#include "controls/toolbarex.h"

#include "controls/commandactions.h"
#include "controls/customizedialog.h"

#include <QAction>
#include <QDataStream>
#include <QIODevice>
#include <QEvent>
#include <QMenu>
#include <QToolButton>

#include <set>

namespace tamvero::controls {
namespace {

const QString kStateValue = QStringLiteral("ToolbarStateInfo");
constexpr int kMaxButtons = 256;
constexpr int kButtonWidthLimit = 76;

}  // namespace

QString textOptionName(int option)
{
    switch (option) {
    case ShowTextLabels:
        return QStringLiteral("Show text labels");
    case SelectiveTextOnRight:
        return QStringLiteral("Selective text on right");
    case NoTextLabels:
        return QStringLiteral("No text labels");
    default:
        return {};
    }
}

CToolBarEx::CToolBarEx(const QString& title, int controlId, CommandActions& actions, QWidget* parent)
    : QToolBar(title, parent), m_controlId(controlId), m_actions(actions)
{
    setObjectName(QStringLiteral("ToolBar%1").arg(controlId));
    setIconSize(QSize(16, 16));
    setContextMenuPolicy(Qt::PreventContextMenu);  // the rebar's menu serves
}

const ToolBarButtonEntry* CToolBarEx::entryFor(int commandId) const
{
    for (const ToolBarButtonEntry& entry : m_cache)
        if (!entry.isSeparator() && entry.commandId == commandId)
            return &entry;
    return nullptr;
}

void CToolBarEx::SetButtons(const std::vector<ToolBarButtonEntry>& table, ToolBarTextOption defaultOption)
{
    m_cache = table;
    m_defaultTextOption = defaultOption;
    std::vector<int> ids;
    for (const ToolBarButtonEntry& entry : m_cache)
        if (entry.initiallyVisible)
            ids.push_back(entry.isSeparator() ? 0 : entry.commandId);
    m_textOption = defaultOption;
    applyImages();
    rebuild(ids);
}

void CToolBarEx::SetImages(std::vector<QIcon> images)
{
    m_images = std::move(images);
    applyImages();
}

void CToolBarEx::applyImages()
{
    for (const ToolBarButtonEntry& entry : m_cache) {
        if (entry.isSeparator() || entry.image < 0 || entry.image >= imageCount())
            continue;
        if (QAction* action = m_actions.action(entry.commandId))
            action->setIcon(m_images[std::size_t(entry.image)]);
    }
}

std::vector<int> CToolBarEx::currentLayout() const
{
    std::vector<int> ids;
    for (QAction* action : actions())
        ids.push_back(action->isSeparator() ? 0 : CommandActions::commandIdOf(action));
    return ids;
}

void CToolBarEx::SetLayout(const std::vector<int>& ids) { rebuild(ids); }

void CToolBarEx::ResetLayout() { SetButtons(std::vector<ToolBarButtonEntry>(m_cache), m_defaultTextOption); }

void CToolBarEx::rebuild(const std::vector<int>& ids)
{
    clear();
    for (const int id : ids) {
        if (id == 0) {
            addSeparator();
            continue;
        }
        const ToolBarButtonEntry* entry = entryFor(id);
        if (!entry)
            continue;
        QAction* action = m_actions.action(id);
        if (!action)
            continue;
        if (entry->style == ToolBarButtonStyle::Check)
            action->setCheckable(true);
        if (action->statusTip().isEmpty())
            action->setStatusTip(GetButtonPrompt(id));
        addAction(action);
        if (QToolButton* button = buttonFor(id))
            button->installEventFilter(this);
    }
    for (const auto& [command, menu] : m_menus)
        SetButtonMenu(command, menu);
    applyButtonStyles();
}

void CToolBarEx::SetTextOptions(int option, bool update)
{
    if (option < ShowTextLabels || option > NoTextLabels)
        return;
    m_textOption = option;
    if (update)
        applyButtonStyles();
}

void CToolBarEx::applyButtonStyles()
{
    for (QAction* action : actions()) {
        const int id = CommandActions::commandIdOf(action);
        QToolButton* button = buttonFor(id);
        if (!button)
            continue;
        const QString text = GetButtonText(id);
        button->setText(text);
        switch (m_textOption) {
        case ShowTextLabels:
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            button->setMaximumWidth(kButtonWidthLimit);
            break;
        case SelectiveTextOnRight:
            button->setToolButtonStyle(HasButtonText(id) ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
            button->setMaximumWidth(QWIDGETSIZE_MAX);
            break;
        default:
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
            button->setMaximumWidth(QWIDGETSIZE_MAX);
            break;
        }
    }
}

bool CToolBarEx::HasButtonText(int commandId) const { return entryFor(commandId) != nullptr; }

bool CToolBarEx::HasButtonTip(int commandId) const
{
    switch (m_textOption) {
    case SelectiveTextOnRight:
        return !HasButtonText(commandId);
    case NoTextLabels:
        return true;
    default:
        return false;
    }
}

QString CToolBarEx::GetButtonText(int commandId) const
{
    const ToolBarButtonEntry* entry = entryFor(commandId);
    if (!entry)
        return {};
    const qsizetype feed = entry->strings.indexOf(u'\n');
    if (feed < 0)
        return {};
    return entry->strings.mid(feed + 1).section(u'\n', 0, 0);
}

QString CToolBarEx::GetButtonPrompt(int commandId) const
{
    const ToolBarButtonEntry* entry = entryFor(commandId);
    return entry ? entry->strings.section(u'\n', 0, 0) : QString();
}

QToolButton* CToolBarEx::buttonFor(int commandId) const
{
    for (QAction* action : actions())
        if (!action->isSeparator() && CommandActions::commandIdOf(action) == commandId)
            return qobject_cast<QToolButton*>(widgetForAction(action));
    return nullptr;
}

void CToolBarEx::SetButtonMenu(int commandId, QMenu* menu)
{
    bool known = false;
    for (auto& [command, existing] : m_menus)
        if (command == commandId) {
            existing = menu;
            known = true;
        }
    if (!known)
        m_menus.emplace_back(commandId, menu);
    const ToolBarButtonEntry* entry = entryFor(commandId);
    QToolButton* button = buttonFor(commandId);
    if (!entry || !button)
        return;
    button->setMenu(menu);
    button->setPopupMode(entry->style == ToolBarButtonStyle::DropDown ? QToolButton::InstantPopup
                                                                       : QToolButton::MenuButtonPopup);
}

bool CToolBarEx::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        if (auto* button = qobject_cast<QToolButton*>(watched)) {
            const int id = button->defaultAction() ? CommandActions::commandIdOf(button->defaultAction()) : 0;
            if (!HasButtonTip(id))
                return true;  // no tip while the text is shown
        }
    }
    return QToolBar::eventFilter(watched, event);
}

// ------------------------------------------------------------------- state

QByteArray CToolBarEx::SaveState() const
{
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << qint32(m_textOption) << qint32(GetIconOptions());
    for (const int id : currentLayout())
        out << qint32(id);
    return blob;
}

bool CToolBarEx::RestoreState(const QByteArray& blob)
{
    if (blob.size() < 8 || blob.size() % 4 != 0 || (blob.size() - 8) / 4 > kMaxButtons)
        return false;
    QDataStream in(blob);
    in.setByteOrder(QDataStream::LittleEndian);
    qint32 textOption = 0;
    qint32 iconOption = 0;
    in >> textOption >> iconOption;
    if (textOption < ShowTextLabels || textOption > NoTextLabels)
        return false;
    std::vector<int> ids;
    std::set<int> seen;
    while (!in.atEnd()) {
        qint32 id = 0;
        in >> id;
        if (id != 0 && (!entryFor(id) || !seen.insert(id).second))
            return false;
        ids.push_back(id);
    }
    m_textOption = textOption;
    rebuild(ids);
    return true;
}

void CToolBarEx::SaveToolBarState(platform::ProfileStore& profile, const QString& section) const
{
    profile.writeProfileBinary(section, kStateValue, SaveState());
}

bool CToolBarEx::RestoreToolBarState(platform::ProfileStore& profile, const QString& section)
{
    const std::optional<QByteArray> blob = profile.getProfileBinary(section, kStateValue);
    return blob && RestoreState(*blob);
}

void CToolBarEx::OnCustomize()
{
    CCustomizeDialog dialog(*this, window());
    dialog.exec();
}

}  // namespace tamvero::controls
