/*
 * Drives a Qt toolbar from a button table. SetButtons keeps the table and builds the bar from a
 * list of command ids, with 0 for a separator; each id is looked up in the table and mapped to the
 * shared action from CommandActions. rebuild() refills the bar for SetButtons, SetLayout and
 * RestoreState; it reattaches remembered menus, applies the text option's button styles and emits
 * layoutChanged. The event filter serves three kinds of watched object: the chevron, whose left
 * clicks open a CToolBarPopup, the drop-down menus, placed as they show, and the buttons, whose
 * tips depend on the text option.
 */
#include "controls/toolbarex.h"

#include "controls/commandactions.h"
#include "controls/customizedialog.h"

#include <QAction>
#include <QDataStream>
#include <QIODevice>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>

#include <algorithm>
#include <set>

namespace tamvero::controls {
namespace {

const QString kStateValue = QStringLiteral("ToolbarStateInfo");
// Bounds a restored layout to 256 ids, so a valid blob is at most 8 + 256 * 4 = 1032 bytes.
constexpr int kMaxButtons = 256;
// Pixel cap on a button's width while its text sits under its icon, so a long text cannot widen
// the button without bound.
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
        // An option outside 0..2 gives an empty string.
        return {};
    }
}

QPoint dropDownMenuPosition(const QRect& button, const QSize& menu, const QRect& screen)
{
    // Horizontal: left-aligned with the button while the menu ends inside
    // the screen, else right-aligned with it.
    int x = 0;
    // screen.right() + 1 is the first column past the screen, since QRect's right() is the last
    // one inside it. Example: screen columns 0..1919, button 1800..1823, menu 200 wide: 1800 + 200
    // = 2000 > 1920, so x = min(1920, 1824) - 200 = 1624, right-aligned with the button.
    if (button.left() + menu.width() <= screen.right() + 1)
        x = button.left();
    else
        x = std::min(screen.right() + 1, button.right() + 1) - menu.width();
    // A menu wider than the screen would get an x left of the screen; this pins its left edge to
    // the screen.
    x = std::max(x, screen.left());

    // Vertical: below the button, else above it, else the side with more
    // room, moved up or down just enough to stay on the screen.
    const int below = button.bottom() + 1;
    const int above = button.top() - menu.height();
    const int roomBelow = screen.bottom() + 1 - below;
    const int roomAbove = button.top() - screen.top();
    int y = below;
    // Example: screen rows 0..1079, button rows 1046..1069, menu 300 high: roomBelow = 1080 - 1070
    // = 10 and roomAbove = 1046, so y = 1046 - 300 = 746, which the clamp keeps.
    if (menu.height() > roomBelow) {
        if (menu.height() <= roomAbove || roomAbove > roomBelow)
            y = above;
        // The upper bound is never below screen.top(), so a menu taller than the screen starts at
        // the screen's top.
        y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - menu.height()));
    }
    return {x, y};
}

QPoint chevronPopupPosition(const QRect& chevron, const QSize& popup, const QRect& screen)
{
    const int screenRight = screen.right() + 1;
    const int screenBottom = screen.bottom() + 1;
    QRect rect(QPoint(chevron.left(), chevron.bottom() + 1), popup);
    // Held within the screen: first off the right and bottom edges, then
    // off the left and top ones.
    rect.moveLeft(rect.left() - std::max(0, rect.right() + 1 - screenRight));
    rect.moveTop(rect.top() - std::max(0, rect.bottom() + 1 - screenBottom));
    // These run after the right and bottom shifts, so a popup larger than the screen ends at the
    // screen's left or top edge.
    rect.moveLeft(std::max(rect.left(), screen.left()));
    rect.moveTop(std::max(rect.top(), screen.top()));

    // In the example, rows 780..1079 cover the chevron's rows 1050..1069. upperTop = 750 fits,
    // while lowerTop = 1070 leaves 10 rows for 300, so the popup opens at y 750.
    if (!chevron.isEmpty() && rect.intersects(chevron)) {
        const int upperTop = chevron.top() - popup.height();
        const int lowerTop = chevron.bottom() + 1;
        const int shiftUp = rect.top() - upperTop;
        const int shiftDown = lowerTop - rect.top();
        const bool upperFits = upperTop >= screen.top();
        const bool lowerFits = lowerTop + popup.height() <= screenBottom;
        // When neither side fits, or both fit and the moves are equal, the popup goes below.
        const bool upper = upperFits && (!lowerFits || shiftUp < shiftDown);
        rect.moveTop(upper ? upperTop : lowerTop);
    }
    return rect.topLeft();
}

CToolBarEx::CToolBarEx(const QString& title, int controlId, CommandActions& actions, QWidget* parent)
    : QToolBar(title, parent), m_controlId(controlId), m_actions(actions)
{
    // The name is made from the control id; for example, id 5 gives "ToolBar5".
    setObjectName(QStringLiteral("ToolBar%1").arg(controlId));
    setIconSize(QSize(16, 16));
    setContextMenuPolicy(Qt::PreventContextMenu);  // the rebar's menu serves
    // The buttons show their commands' enabled and checked states.
    m_actions.watchToolBar(this);

    // The widget set's extension button becomes the chevron: its clicks
    // open the toolbar's popup in place of unfolding the bar over the
    // window or showing the widget set's own menu.
    m_chevron = findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly);
    // Without the extension button, chevronButton() returns null and no clicks are redirected.
    if (m_chevron)
        m_chevron->installEventFilter(this);
}

const ToolBarButtonEntry* CToolBarEx::entryFor(int commandId) const
{
    // Linear search over the whole table, including entries not on the bar. Separators are
    // skipped, so id 0 never matches, and the first row of a repeated id wins.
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
    // Separator rows become 0, the same code rebuild() reads and SaveState() writes.
    for (const ToolBarButtonEntry& entry : m_cache)
        if (entry.initiallyVisible)
            ids.push_back(entry.isSeparator() ? 0 : entry.commandId);
    m_textOption = defaultOption;
    // Icons go onto the actions before rebuild adds them, so the new buttons show the toolbar's
    // images at once.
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
        // Rows without an image (-1), or with an index past the loaded images, leave the action's
        // icon alone.
        if (entry.isSeparator() || entry.image < 0 || entry.image >= imageCount())
            continue;
        if (QAction* action = m_actions.action(entry.commandId))
            action->setIcon(m_images[std::size_t(entry.image)]);
    }
}

QPixmap CToolBarEx::GetButtonImage(int image, ToolBarImageKind kind, int size, qreal devicePixelRatio) const
{
    if (image < 0 || image >= imageCount())
        return {};
    // Hot maps to the Active mode, the mode ToolBarImageLists::addTo fills with the hot image;
    // every other kind uses Normal unless it is Disabled.
    const QIcon::Mode mode = kind == ToolBarImageKind::Hot        ? QIcon::Active
                             : kind == ToolBarImageKind::Disabled ? QIcon::Disabled
                                                                  : QIcon::Normal;
    return m_images[std::size_t(image)].pixmap(QSize(size, size), devicePixelRatio, mode);
}

std::vector<int> CToolBarEx::currentLayout() const
{
    std::vector<int> ids;
    for (QAction* action : actions())
        ids.push_back(action->isSeparator() ? 0 : CommandActions::commandIdOf(action));
    return ids;
}

void CToolBarEx::SetLayout(const std::vector<int>& ids) { rebuild(ids); }

// Runs SetButtons again on a copy of the kept table, which also reapplies the images.
void CToolBarEx::ResetLayout() { SetButtons(std::vector<ToolBarButtonEntry>(m_cache), m_defaultTextOption); }

void CToolBarEx::rebuild(const std::vector<int>& ids)
{
    // The bar is emptied and refilled, so the buttons are new widgets; this is why menus, event
    // filters and styles are set up again below.
    clear();
    for (const int id : ids) {
        if (id == 0) {
            addSeparator();
            continue;
        }
        const ToolBarButtonEntry* entry = entryFor(id);
        // Ids unknown to the table, or without an action in CommandActions, are dropped without
        // error.
        if (!entry)
            continue;
        QAction* action = m_actions.action(id);
        if (!action)
            continue;
        // This only ever turns checking on; an action made checkable elsewhere stays checkable.
        if (entry->style == ToolBarButtonStyle::Check)
            action->setCheckable(true);
        // A status tip already set on the shared action is kept; only an empty one takes the
        // table's prompt.
        if (action->statusTip().isEmpty())
            action->setStatusTip(GetButtonPrompt(id));
        addAction(action);
        // Each new button is watched so that its ToolTip events reach eventFilter.
        if (QToolButton* button = buttonFor(id))
            button->installEventFilter(this);
    }
    // Menus are kept by command id across rebuilds, so a button that returns to the bar gets its
    // menu back.
    for (const auto& [command, menu] : m_menus)
        SetButtonMenu(command, menu);
    applyButtonStyles();
    Q_EMIT layoutChanged();
}

void CToolBarEx::SetTextOptions(int option, bool update)
{
    // An option outside 0..2 is ignored and emits no signal.
    if (option < ShowTextLabels || option > NoTextLabels)
        return;
    m_textOption = option;
    // With update false, the buttons keep their styles until the next rebuild, though the new
    // option is stored and signalled.
    if (update)
        applyButtonStyles();
    Q_EMIT layoutChanged();
}

void CToolBarEx::applyButtonStyles()
{
    for (QAction* action : actions()) {
        const int id = CommandActions::commandIdOf(action);
        QToolButton* button = buttonFor(id);
        // Actions without a tool button, such as separators, are skipped.
        if (!button)
            continue;
        const QString text = GetButtonText(id);
        button->setText(text);
        switch (m_textOption) {
        case ShowTextLabels:
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            // Text under the icon can make a button wide; the cap holds it at 76 pixels.
            button->setMaximumWidth(kButtonWidthLimit);
            break;
        case SelectiveTextOnRight:
            // In this class HasButtonText is true for every command in the table, so every button
            // on the bar shows its text beside its icon.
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
    // Tips are for buttons whose text is hidden: never under ShowTextLabels, always under
    // NoTextLabels, and under SelectiveTextOnRight only where HasButtonText is false.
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
    // Example: "Open an existing file\nOpen" gives "Open". With a third line, only the second is
    // taken; with no newline the button has no text.
    const qsizetype feed = entry->strings.indexOf(u'\n');
    if (feed < 0)
        return {};
    return entry->strings.mid(feed + 1).section(u'\n', 0, 0);
}

QString CToolBarEx::GetButtonPrompt(int commandId) const
{
    const ToolBarButtonEntry* entry = entryFor(commandId);
    // The prompt is the text before the first newline, or the whole string when there is no
    // newline.
    return entry ? entry->strings.section(u'\n', 0, 0) : QString();
}

QToolButton* CToolBarEx::buttonFor(int commandId) const
{
    // The first non-separator action with the id wins; the cast gives null when the action's
    // widget is not a tool button.
    for (QAction* action : actions())
        if (!action->isSeparator() && CommandActions::commandIdOf(action) == commandId)
            return qobject_cast<QToolButton*>(widgetForAction(action));
    return nullptr;
}

void CToolBarEx::SetButtonMenu(int commandId, QMenu* menu)
{
    bool known = false;
    // An earlier entry for the command is replaced, so each command keeps one menu. A null menu is
    // stored too, and it takes the menu off the button below.
    for (auto& [command, existing] : m_menus)
        if (command == commandId) {
            existing = menu;
            known = true;
        }
    if (!known)
        m_menus.emplace_back(commandId, menu);
    if (menu)
        menu->installEventFilter(this);  // placed as it shows
    const ToolBarButtonEntry* entry = entryFor(commandId);
    QToolButton* button = buttonFor(commandId);
    // For a command not in the table or not on the bar, the menu is only remembered; rebuild()
    // attaches it once the button exists.
    if (!entry || !button)
        return;
    button->setMenu(menu);
    // A drop-down button opens its menu on any click; every other style gets a split button whose
    // arrow opens the menu.
    button->setPopupMode(entry->style == ToolBarButtonStyle::DropDown ? QToolButton::InstantPopup
                                                                       : QToolButton::MenuButtonPopup);
}

bool CToolBarEx::chevronMouseEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Left presses and double clicks are swallowed so that the extension button's own handling
        // never starts; other mouse buttons pass through.
        return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // As with an ordinary button, a release outside the chevron opens nothing; the release is
        // swallowed either way.
        if (m_chevron->rect().contains(mouse->position().toPoint())) {
            // The button is released before the popup opens, since OnBandChevron does not return
            // until the popup has closed.
            m_chevron->setDown(false);
            OnBandChevron(QRect(m_chevron->mapToGlobal(QPoint(0, 0)), m_chevron->size()));
        }
        return true;
    }
    default:
        return false;
    }
}

void CToolBarEx::placeDropDownMenu(QMenu* menu) const
{
    // Only menus registered through SetButtonMenu are placed; any other menu keeps Qt's placement.
    for (const auto& [command, owned] : m_menus) {
        if (owned != menu)
            continue;
        const QToolButton* button = buttonFor(command);
        if (!button || !button->isVisible())
            return;  // opened from elsewhere: its own placement stands
        const QRect global(button->mapToGlobal(QPoint(0, 0)), button->size());
        QScreen* screen = button->screen();
        const QRect area = screen ? screen->availableGeometry() : QRect();
        // Without a usable screen area, the menu keeps Qt's position.
        if (area.isEmpty())
            return;
        // The menu has its final size when it shows.
        const QSize size = menu->size().isEmpty() ? menu->sizeHint() : menu->size();
        menu->move(dropDownMenuPosition(global, size, area));
        return;
    }
}

bool CToolBarEx::eventFilter(QObject* watched, QEvent* event)
{
    // Chevron events that chevronMouseEvent does not take fall through to the checks below.
    if (watched == m_chevron && chevronMouseEvent(event))
        return true;
    // A drop-down menu is moved to its place just before it appears, after
    // it has been filled (some menus are filled as they open).
    if (event->type() == QEvent::Show) {
        if (auto* menu = qobject_cast<QMenu*>(watched))
            placeDropDownMenu(menu);
    }
    if (event->type() == QEvent::ToolTip) {
        if (auto* button = qobject_cast<QToolButton*>(watched)) {
            // A button without a default action counts as id 0, which has no table row.
            const int id = button->defaultAction() ? CommandActions::commandIdOf(button->defaultAction()) : 0;
            // Returning true swallows the ToolTip event, so no tip appears.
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
    // Example: text option 1 and a bar with command 100, a separator and command 101 give the
    // words 1, -1, 100, 0, 101, which is 20 bytes.
    out << qint32(m_textOption) << qint32(GetIconOptions());
    for (const int id : currentLayout())
        out << qint32(id);
    return blob;
}

bool CToolBarEx::RestoreState(const QByteArray& blob)
{
    // The size check runs before any reading, so more than 256 ids, or a length that is not a
    // multiple of 4, is refused outright.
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
        // Separators may repeat; any other id must be in the table and appear once. Everything is
        // checked before the bar changes, so a refused blob leaves the bar and text option as they
        // were.
        if (id != 0 && (!entryFor(id) || !seen.insert(id).second))
            return false;
        ids.push_back(id);
    }
    // The option is only stored here, because rebuild() styles the new buttons with it.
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
    // A missing value and a refused blob both give false.
    return blob && RestoreState(*blob);
}

void CToolBarEx::OnCustomize()
{
    // The dialog is modal and works on this toolbar; exec returns when it closes.
    CCustomizeDialog dialog(*this, window());
    dialog.exec();
}

void CToolBarEx::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Only the free area reaches here; the buttons take their own clicks.
    if (event->button() == Qt::LeftButton) {
        // Accepted so that the double click goes no further up the widget tree.
        event->accept();
        OnCustomize();
        return;
    }
    QToolBar::mouseDoubleClickEvent(event);
}

void CToolBarEx::OnBandChevron(const QRect& chevron)
{
    // The popup lives only for this call, and ShowPopup blocks until its menu closes.
    CToolBarPopup popup(*this);
    popup.ShowPopup(chevron);
}

// ------------------------------------------------------------------- popup

std::vector<int> CToolBarPopup::clippedButtons() const
{
    std::vector<int> ids;
    for (QAction* action : m_toolBar.actions()) {
        // Actions hidden on purpose are not offered; only buttons the bar's width cuts off are.
        if (action->isSeparator() || !action->isVisible())
            continue;
        const QWidget* button = m_toolBar.widgetForAction(action);
        // The bar hides the buttons that its width cuts off.
        if (button && button->isHidden())
            ids.push_back(CommandActions::commandIdOf(action));
    }
    return ids;
}

std::unique_ptr<QMenu> CToolBarPopup::createMenu() const
{
    const std::vector<int> ids = clippedButtons();
    if (ids.empty())
        return nullptr;
    auto menu = std::make_unique<QMenu>(&m_toolBar);
    menu->setObjectName(QStringLiteral("ToolBarPopup"));
    const int option = m_toolBar.GetTextOptions();
    // Under ShowTextLabels and SelectiveTextOnRight, items show texts and no tips. Under
    // NoTextLabels, items show images only, and their tips carry the texts.
    const bool labels = option == ShowTextLabels || option == SelectiveTextOnRight;
    menu->setToolTipsVisible(!labels);
    for (const int id : ids) {
        QToolButton* button = m_toolBar.buttonFor(id);
        const QAction* original = button ? button->defaultAction() : nullptr;
        QAction* item = menu->addAction(original ? original->icon() : QIcon(),
                                        labels ? m_toolBar.GetButtonText(id) : QString());
        item->setData(id);
        item->setToolTip(m_toolBar.GetButtonTip(id));
        item->setStatusTip(m_toolBar.GetButtonPrompt(id));
        // Enabled and checked states are copied once, when the popup is built.
        if (original) {
            item->setEnabled(original->isEnabled());
            item->setCheckable(original->isCheckable());
            item->setChecked(original->isChecked());
        }
        const ToolBarButtonEntry* entry = m_toolBar.GetButtonEntry(id);
        // Only a drop-down button's menu becomes a submenu; a split button's item just runs its
        // command.
        if (entry && entry->style == ToolBarButtonStyle::DropDown && button && button->menu())
            item->setMenu(button->menu());
    }
    return menu;
}

bool CToolBarPopup::ShowPopup(const QRect& chevron)
{
    std::unique_ptr<QMenu> menu = createMenu();
    if (!menu)
        return false;
    QScreen* screen = m_toolBar.screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QSize size = menu->sizeHint();
    // Without a usable screen area, the popup opens one pixel below the chevron's bottom-left
    // corner.
    const QPoint at = area.isEmpty() ? chevron.bottomLeft() + QPoint(0, 1) : chevronPopupPosition(chevron, size, area);
    const QAction* chosen = menu->exec(at);
    // Only the popup's own items stand for buttons; an item of a drop-down
    // button's menu has run its own command already.
    const int id = chosen && chosen->parent() == menu.get() ? chosen->data().toInt() : 0;
    // The menu is destroyed before the command runs, so the popup is gone by the time the command
    // acts.
    menu.reset();
    if (id == 0)
        return true;
    // The command runs through the button's own action, just as a click on the visible button
    // would.
    if (QToolButton* button = m_toolBar.buttonFor(id))
        if (QAction* action = button->defaultAction())
            action->trigger();
    return true;
}

}  // namespace tamvero::controls
