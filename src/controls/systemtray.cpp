/*
 * Wraps one QSystemTrayIcon behind three flags: m_enabled records whether a tray existed at
 * Create(), m_removed whether the icon is off the notification area, and m_hidden whether it is
 * out of view. Create() must come first; until it finds a tray, the other calls only store values
 * or return early. The icon and tip live in members and are pushed by applyIconAndTip, so changes
 * made while hidden appear on the next show. A QTimer steps through the icon list and puts the
 * saved icon back when the animation ends. A double click resolves the menu's default item to a
 * command and emits it queued.
 */
#include "controls/systemtray.h"

#include "controls/commandactions.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

namespace tamvero::controls {
QString CSystemTray::CutTip(const QString& text)
{
    // Length counts UTF-16 code units. A 63-unit tip passes unchanged, and a 64-unit tip is cut to
    // 63 units, or to 62 when unit 63 is a high surrogate.
    if (text.size() <= CSystemTray::kMaxTipLength)
        return text;
    QString cut = text.left(CSystemTray::kMaxTipLength);
    // Never leave half of a surrogate pair at the end.
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

// m_now defaults to the UTC wall clock; SetClockForTesting replaces it.
CSystemTray::CSystemTray(QObject* parent)
    : QObject(parent), m_now([] { return QDateTime::currentDateTimeUtc(); })
{
    connect(&m_animationTimer, &QTimer::timeout, this, &CSystemTray::OnAnimationTimer);
}

CSystemTray::~CSystemTray()
{
    // The animation is stopped first, so the saved icon is put back before the icon is taken down.
    StopIconAnimation();
    RemoveIcon();
}

bool CSystemTray::Create(QWidget* /*parent*/, const QString& tip, const QIcon& icon, int id,
                         bool hidden, const QString& /*balloonText*/,
                         const QString& /*balloonTitle*/, int /*balloonIcon*/,
                         int /*balloonTimeout*/)
{
    m_enabled = QSystemTrayIcon::isSystemTrayAvailable();
    if (!m_enabled)
        return false;
    m_id = id;
    m_tip = CutTip(tip);
    m_icon = icon;
    // The QSystemTrayIcon is created even when hidden is true, so ShowIcon and AddIcon later only
    // have to show it.
    m_trayIcon = std::make_unique<QSystemTrayIcon>();
    applyIconAndTip();
    // A menu set before Create() is attached here; SetMenu attaches a later menu directly.
    if (m_menu)
        m_trayIcon->setContextMenu(m_menu);
    connect(m_trayIcon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick)
                    OnDoubleClick();
            });
    m_hidden = hidden;
    if (hidden)
        return true;
    const bool added = addToNotificationArea();
    // When showing fails, the icon counts as hidden and removed, and a show is marked pending.
    m_hidden = m_removed = m_showPending = !added;
    return added;
}

bool CSystemTray::addToNotificationArea()
{
    if (!m_trayIcon)
        return false;
    m_trayIcon->show();
    // The visibility is read back because show() alone does not report whether the icon was
    // placed.
    return m_trayIcon->isVisible();
}

bool CSystemTray::AddIcon()
{
    // A shown icon is removed first, so AddIcon on a shown icon hides it and then shows it again.
    if (!m_removed)
        RemoveIcon();
    // m_removed is still true here, so this answers false.
    if (!m_enabled)
        return !m_removed;
    if (addToNotificationArea()) {
        m_hidden = false;
        m_removed = false;
    } else {
        // On failure m_removed stays true, and m_hidden keeps the value RemoveIcon gave it.
        m_showPending = true;
    }
    return !m_removed;
}

bool CSystemTray::RemoveIcon()
{
    // Any pending show is cleared, even when there is nothing to remove.
    m_showPending = false;
    if (!m_enabled || m_removed)
        return true;
    if (m_trayIcon)
        m_trayIcon->hide();
    m_hidden = true;
    m_removed = true;
    return m_removed;
}

bool CSystemTray::HideIcon()
{
    // Hiding and removing are the same operation here; HideIcon only skips the call when the icon
    // is already out of view.
    if (!m_enabled || m_removed || m_hidden)
        return true;
    RemoveIcon();
    return m_hidden;
}

bool CSystemTray::ShowIcon()
{
    // Both HideIcon and a Create() with hidden true leave m_removed set, so showing goes through
    // AddIcon.
    if (m_removed)
        return AddIcon();
    if (!m_hidden)
        return true;
    AddIcon();
    return !m_hidden;
}

void CSystemTray::applyIconAndTip()
{
    if (!m_trayIcon)
        return;
    m_trayIcon->setIcon(m_icon);
    m_trayIcon->setToolTip(m_tip);
}

bool CSystemTray::SetIcon(const QIcon& icon)
{
    if (!m_enabled)
        return false;
    m_icon = icon;
    applyIconAndTip();  // a hidden icon keeps it for the next show
    return true;
}

QIcon CSystemTray::GetIcon() const { return m_enabled ? m_icon : QIcon(); }

bool CSystemTray::SetTooltipText(const QString& text)
{
    if (!m_enabled)
        return false;
    m_tip = CutTip(text);
    applyIconAndTip();
    return true;
}

void CSystemTray::SetMenu(QMenu* menu)
{
    // The old menu's aboutToShow connection is dropped, so that menu stops receiving this tray's
    // default item.
    if (m_menu)
        disconnect(m_menu, &QMenu::aboutToShow, this, &CSystemTray::applyMenuDefault);
    m_menu = menu;
    if (m_menu)
        connect(m_menu, &QMenu::aboutToShow, this, &CSystemTray::applyMenuDefault);
    if (m_trayIcon)
        m_trayIcon->setContextMenu(menu);
}

bool CSystemTray::SetMenuDefaultItem(int item, bool byPosition)
{
    // An unchanged setting answers true even when there is no menu.
    if (item == m_defaultItem && byPosition == m_defaultByPosition)
        return true;
    m_defaultItem = item;
    m_defaultByPosition = byPosition;
    if (!m_menu)
        return false;
    applyMenuDefault();
    return true;
}

void CSystemTray::applyMenuDefault()
{
    if (!m_menu)
        return;
    QAction* chosen = nullptr;
    const QList<QAction*> actions = m_menu->actions();
    if (m_defaultByPosition) {
        if (m_defaultItem >= 0 && m_defaultItem < actions.size())
            chosen = actions.at(m_defaultItem);
    } else {
        for (QAction* action : actions) {
            if (CommandActions::commandIdOf(action) == m_defaultItem) {
                chosen = action;
                break;
            }
        }
    }
    // An out-of-range position, or a command that no action carries, gives a null action, which
    // clears the menu's default.
    m_menu->setDefaultAction(chosen);
}

int CSystemTray::GetMenuDefaultCommand() const
{
    // By command, the stored number is returned as it is, whether or not the menu holds an action
    // for it.
    if (!m_defaultByPosition)
        return m_defaultItem;
    if (!m_menu)
        return 0;
    const QList<QAction*> actions = m_menu->actions();
    if (m_defaultItem < 0 || m_defaultItem >= actions.size())
        return 0;
    return CommandActions::commandIdOf(actions.at(m_defaultItem));
}

void CSystemTray::OnDoubleClick()
{
    const int command = GetMenuDefaultCommand();
    // 0 stands for no default command, so nothing is emitted.
    if (command == 0)
        return;
    // Posted, not sent: the tray's own event handling finishes first.
    QMetaObject::invokeMethod(
        this, [this, command] { Q_EMIT commandRequested(command); }, Qt::QueuedConnection);
}

bool CSystemTray::SetIconList(const QList<QIcon>& icons)
{
    m_iconList = icons;
    return !m_iconList.isEmpty();
}

bool CSystemTray::StartIconAnimation(int delayMs, unsigned periodSeconds)
{
    if (m_iconList.isEmpty())
        return false;
    // A running animation is stopped first, which puts its saved icon back; that original icon is
    // then the one saved below.
    StopIconAnimation();
    m_currentIconIndex = 0;
    m_animationStart = m_now();
    m_animationPeriod = periodSeconds;
    m_savedIcon = m_icon;
    m_hasSavedIcon = true;
    // qMax keeps a zero or negative delay at 1 ms.
    m_animationTimer.start(qMax(1, delayMs));
    return m_animationTimer.isActive();
}

bool CSystemTray::StopIconAnimation()
{
    const bool wasRunning = m_animationTimer.isActive();
    m_animationTimer.stop();
    if (m_hasSavedIcon) {
        m_hasSavedIcon = false;
        if (m_enabled)
            SetIcon(m_savedIcon);
        else
            m_icon = m_savedIcon;
        m_savedIcon = QIcon();
    }
    return wasRunning;
}

void CSystemTray::OnAnimationTimer()
{
    if (m_iconList.isEmpty())
        return;
    // With a 10 s period, a tick 11 s after the start stops the animation and restores the icon.
    // secsTo counts whole seconds, so a tick at 10.9 s still animates.
    if (m_animationPeriod > 0
        && m_animationStart.secsTo(m_now()) > static_cast<qint64>(m_animationPeriod)) {
        StopIconAnimation();
        return;
    }
    // The first tick moves from index 0 to 1, so the first listed icon shows only after the list
    // wraps; with three icons the order is 1, 2, 0, 1.
    m_currentIconIndex = (m_currentIconIndex + 1) % static_cast<int>(m_iconList.size());
    const QIcon next = m_iconList.at(m_currentIconIndex);
    // SetIcon refuses without a tray, so in that case the member is set directly.
    if (m_enabled)
        SetIcon(next);
    else
        m_icon = next;
}

void CSystemTray::SetClockForTesting(std::function<QDateTime()> now) { m_now = std::move(now); }

bool CSystemTray::MinimiseToTray(QWidget* window)
{
    if (!window)
        return false;
    if (!m_enabled || m_removed || m_hidden) {
        // Without a visible tray icon a hidden window could not be found
        // again: minimise it normally instead.
        window->showMinimized();
        return false;
    }
    window->hide();
    return true;
}

void CSystemTray::RestoreFromTray(QWidget* window)
{
    if (!window)
        return;
    if (window->isMaximized() || (window->windowState() & Qt::WindowMaximized))
        window->showMaximized();
    else
        window->showNormal();
    // Raising and activating after the show brings the restored window to the front with the
    // keyboard focus.
    window->raise();
    window->activateWindow();
}

}  // namespace tamvero::controls
