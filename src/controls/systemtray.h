#pragma once
// One icon in the desktop's notification area (system tray): a popup menu
// for it, the menu's default command on a double click, an animation
// through a list of icons on a timer, and hiding a window into the tray and
// bringing it back.
//
// Where the desktop offers no notification area (some Wayland desktops,
// headless sessions, the offscreen platform) Create() answers false and
// IsEnabled() stays false: every later call does nothing, as documented per
// call. Callers must then never hide a window "into the tray", because
// nothing could bring it back; MinimiseToTray() refuses to in that case.
//
// The menu shown for the icon is handed in by the owner (SetMenu); its
// actions normally send numbered commands through the command router (see
// commandactions.h). The default item and double clicks are reported as a
// command number through commandRequested(), queued like a posted command.
//
// GUI thread only.
#include <QDateTime>
#include <QIcon>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QSystemTrayIcon;
class QWidget;

namespace tamvero::controls {

class CSystemTray : public QObject {
    Q_OBJECT
public:
    // A tip holds at most this many characters; longer tips are cut.
    static constexpr int kMaxTipLength = 63;

    explicit CSystemTray(QObject* parent = nullptr);
    ~CSystemTray() override;

    // Creates the icon with its tip, icon and identifier (which also names
    // its menu). With hidden true nothing shows until ShowIcon(). The
    // balloon arguments are accepted and have no effect. False when the
    // desktop has no notification area.
    bool Create(QWidget* parent, const QString& tip, const QIcon& icon, int id, bool hidden,
                const QString& balloonText = {}, const QString& balloonTitle = {},
                int balloonIcon = 0, int balloonTimeout = 0);

    // True after a Create() that found a notification area.
    bool IsEnabled() const { return m_enabled; }
    // True while the icon is not shown in the notification area.
    bool IsHidden() const { return m_hidden; }
    bool IsRemoved() const { return m_removed; }
    int GetId() const { return m_id; }

    bool ShowIcon();
    bool HideIcon();
    bool AddIcon();
    bool RemoveIcon();

    // A hidden icon remembers new icons and tips and shows them when it is
    // shown again. Both answer false while not enabled.
    bool SetIcon(const QIcon& icon);
    QIcon GetIcon() const;  // a null icon while not enabled
    bool SetTooltipText(const QString& text);
    // The tip as it is shown: at most kMaxTipLength characters, never half
    // of a surrogate pair.
    static QString CutTip(const QString& text);
    QString GetTooltipText() const { return m_tip; }

    // The popup menu of the icon (not owned). Its default item is applied
    // anew each time it shows.
    void SetMenu(QMenu* menu);
    QMenu* GetMenu() const { return m_menu; }
    // The default item, by command number or by position in the menu.
    // False when there is no menu to apply it to.
    bool SetMenuDefaultItem(int item, bool byPosition);
    // The command number of the default item; 0 when there is none.
    int GetMenuDefaultCommand() const;

    // Icons for the animation, shown in order. False for an empty list.
    bool SetIconList(const QList<QIcon>& icons);
    // Starts the animation: a new icon every delayMs milliseconds, for
    // periodSeconds seconds (0: no end). The icon shown before comes back
    // when the animation stops. False when the list is empty.
    bool StartIconAnimation(int delayMs, unsigned periodSeconds);
    // False when no animation ran.
    bool StopIconAnimation();
    bool IsAnimating() const { return m_animationTimer.isActive(); }
    int GetCurrentAnimationIndex() const { return m_currentIconIndex; }

    // Hides the window into the tray (it leaves the taskbar) when this
    // object's notification area exists; otherwise the window is only
    // minimised, so it stays reachable. Answers whether it was hidden.
    bool MinimiseToTray(QWidget* window);
    // Shows the window again, restored, raised and active.
    static void RestoreFromTray(QWidget* window);

    // For tests: the clock the animation period is measured with.
    void SetClockForTesting(std::function<QDateTime()> now);
    // For tests: one tick of the animation timer, as if it fired now.
    void OnAnimationTimer();
    // For tests: as if the icon was double-clicked.
    void OnDoubleClick();

Q_SIGNALS:
    // A command the icon asks its owner to run (double click on the icon).
    // Emitted through the event loop, like a posted command.
    void commandRequested(int id);

private:
    void applyMenuDefault();
    void applyIconAndTip();
    bool addToNotificationArea();

    std::unique_ptr<QSystemTrayIcon> m_trayIcon;
    bool m_enabled = false;
    bool m_hidden = true;
    bool m_removed = true;
    bool m_showPending = false;
    int m_id = 0;
    QString m_tip;
    QIcon m_icon;
    QPointer<QMenu> m_menu;
    int m_defaultItem = 0;
    bool m_defaultByPosition = true;

    QList<QIcon> m_iconList;
    QTimer m_animationTimer;
    int m_currentIconIndex = 0;
    QDateTime m_animationStart;
    unsigned m_animationPeriod = 0;
    QIcon m_savedIcon;
    bool m_hasSavedIcon = false;
    std::function<QDateTime()> m_now;
};

}  // namespace tamvero::controls
