#pragma once
// The sizable rebar of the main window on QMainWindow toolbar rows: every
// band is a bar (a CToolBarEx or any widget bar) with a menu title. Its
// context menu lists the bands (checked while shown, grayed when a band is
// always visible), "Lock the Toolbars" (locked bars lose their grips and
// cannot move) and, over a CToolBarEx, that toolbar's "&Customize...".
// A bar narrower than its buttons shows QToolBar's extension button, whose
// popup holds the buttons that are cut off.
#include <QObject>
#include <QPoint>
#include <QString>

#include <vector>

class QMainWindow;
class QMenu;
class QToolBar;

namespace tamvero::controls {

class CSizableReBar : public QObject {
    Q_OBJECT
public:
    static constexpr int kCmdLock = 32832;

    explicit CSizableReBar(QMainWindow& frame);

    // Adds the bar on the top rows; breakBefore starts a new row.
    void AddBar(QToolBar* bar, int id, const QString& menuTitle, bool alwaysVisible, bool breakBefore);
    // Returns the previous state.
    bool Lock(bool lock);
    bool IsLocked() const { return m_locked; }
    void ShowBand(int id, bool show);
    bool IsBandShown(int id) const;
    QToolBar* band(int id) const;

    // The context menu for a click over `over` (a bar or null); the
    // actions carry their command in data(). Caller owns the menu.
    QMenu* createContextMenu(QToolBar* over) const;
    // Runs a command chosen from that menu.
    void runMenuCommand(int command, QToolBar* over);
    // Shows the menu at a global point and runs the chosen command; `over`
    // is the bar under the pointer (null over the rows' free area).
    void ShowContextMenu(QToolBar* over, const QPoint& globalPos);

private:
    struct Band {
        QToolBar* bar;
        int id;
        QString title;
        bool alwaysVisible;
    };

    QMainWindow& m_frame;
    std::vector<Band> m_bands;
    bool m_locked = false;
};

}  // namespace tamvero::controls
