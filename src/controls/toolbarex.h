#pragma once
// The main window's toolbar: a button table (also the buttons the user
// removed stay known), three ways of showing button texts, user
// customisation (CCustomizeDialog), and a saved layout.
//
// Saved layout (SaveState/RestoreState): 32-bit little-endian words: the
// text option, the icon option (always -1), then one command id per button
// on the toolbar in order (0 for a separator). RestoreState refuses a blob
// of the wrong size, with an unknown text option, an unknown or repeated
// command id, and keeps the table's layout then.
#include "platform/profilestore.h"

#include <QByteArray>
#include <QIcon>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QToolBar>

#include <memory>
#include <vector>

class QMenu;
class QMouseEvent;
class QToolButton;

namespace tamvero::controls {

class CommandActions;

enum ToolBarTextOption : int {
    ShowTextLabels = 0,
    SelectiveTextOnRight = 1,
    NoTextLabels = 2,
};

// The option texts as the Customize dialog lists them.
QString textOptionName(int option);

enum class ToolBarButtonStyle { Button, Check, Split, DropDown, Separator };

// The three forms of a toolbar image.
enum class ToolBarImageKind { Normal, Hot, Disabled };

// Where a toolbar button's drop-down menu opens (its top-left corner), all
// rectangles in global coordinates. `button` is the button, `menu` the
// menu's size and `screen` the available area of the button's screen.
// The menu opens below the button with its left edge on the button's
// (never left of the screen); a menu that would reach past the screen's
// right edge is right-aligned with the button instead (never right of the
// screen). One that does not fit below the button opens above it when it
// fits there, else where more of it shows, held within the screen.
QPoint dropDownMenuPosition(const QRect& button, const QSize& menu, const QRect& screen);

// Where the chevron popup of a toolbar opens (its top-left corner), all in
// global coordinates: at the chevron's bottom-left corner, held within the
// screen; when it then covers the chevron it goes above the chevron or
// below it: above when it fits there and below does not, or when both fit
// and above is the shorter move; else below.
QPoint chevronPopupPosition(const QRect& chevron, const QSize& popup, const QRect& screen);

struct ToolBarButtonEntry {
    int commandId = 0;  // 0 for a separator
    int image = -1;
    ToolBarButtonStyle style = ToolBarButtonStyle::Button;
    // "status-bar prompt\nbutton text"
    QString strings;
    bool initiallyVisible = true;
    bool isSeparator() const { return style == ToolBarButtonStyle::Separator; }
};

class CToolBarEx : public QToolBar {
    Q_OBJECT
public:
    static constexpr int kCmdCustomize = 32868;

    // The actions come from `actions` (one per command, shared with the
    // menus); the bar refreshes their state on the actions' idle timer.
    CToolBarEx(const QString& title, int controlId, CommandActions& actions, QWidget* parent = nullptr);

    int controlId() const { return m_controlId; }

    // Replaces the buttons by the table's initially visible ones and keeps
    // the whole table; applies the default text option.
    void SetButtons(const std::vector<ToolBarButtonEntry>& table, ToolBarTextOption defaultOption);
    // The toolbar's own images, by the table's image index; they replace
    // any icon the buttons' actions had, so the buttons look the same on
    // every desktop. Without images the actions keep their own icons.
    void SetImages(std::vector<QIcon> images);
    int imageCount() const { return int(m_images.size()); }
    // One of the toolbar's images (a table image index) in one of its
    // forms, `size` logical pixels square at the given pixel density; a
    // null pixmap for an index outside the images.
    QPixmap GetButtonImage(int image, ToolBarImageKind kind, int size = 16, qreal devicePixelRatio = 1.0) const;
    // The table row of a command (null for an unknown one).
    const ToolBarButtonEntry* GetButtonEntry(int commandId) const { return entryFor(commandId); }
    const std::vector<ToolBarButtonEntry>& buttonTable() const { return m_cache; }
    // The command ids on the toolbar in order (0: separator).
    std::vector<int> currentLayout() const;
    // Puts these buttons (known command ids, 0 for separators) on the bar.
    void SetLayout(const std::vector<int>& ids);
    // Back to the table's visible buttons and the default text option.
    void ResetLayout();

    void SetTextOptions(int option, bool update = true);
    int GetTextOptions() const { return m_textOption; }
    int GetIconOptions() const { return -1; }
    ToolBarTextOption defaultTextOption() const { return m_defaultTextOption; }

    virtual bool HasButtonText(int commandId) const;
    bool HasButtonTip(int commandId) const;
    QString GetButtonText(int commandId) const;
    QString GetButtonPrompt(int commandId) const;
    QString GetButtonTip(int commandId) const { return GetButtonText(commandId); }

    // The menu a split or drop-down button shows; it opens where
    // dropDownMenuPosition places it.
    void SetButtonMenu(int commandId, QMenu* menu);
    QToolButton* buttonFor(int commandId) const;

    QByteArray SaveState() const;
    bool RestoreState(const QByteArray& blob);
    // In the profile: section, value "ToolbarStateInfo".
    void SaveToolBarState(platform::ProfileStore& profile, const QString& section) const;
    bool RestoreToolBarState(platform::ProfileStore& profile, const QString& section);

    // Opens the Customize dialog (command 32868; also a double click on
    // the toolbar's free area).
    void OnCustomize();
    // The chevron: the toolbar's popup with the buttons cut off at its end
    // (CToolBarPopup), below `chevron` (global); returns when it closed.
    void OnBandChevron(const QRect& chevron);
    // The chevron button, shown while buttons are cut off (null when the
    // widget set has none).
    QToolButton* chevronButton() const { return m_chevron; }

Q_SIGNALS:
    // The buttons or the text option changed (what SaveState keeps).
    void layoutChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    const ToolBarButtonEntry* entryFor(int commandId) const;
    void rebuild(const std::vector<int>& ids);
    void applyButtonStyles();
    void applyImages();
    void placeDropDownMenu(QMenu* menu) const;
    // Takes the chevron button's left clicks; true when the event is used.
    bool chevronMouseEvent(QEvent* event);

    int m_controlId;
    CommandActions& m_actions;
    std::vector<ToolBarButtonEntry> m_cache;
    std::vector<QIcon> m_images;
    std::vector<std::pair<int, QMenu*>> m_menus;
    int m_textOption = -1;
    ToolBarTextOption m_defaultTextOption = SelectiveTextOnRight;
    QToolButton* m_chevron = nullptr;
};

// The popup of a toolbar's chevron: the buttons that the bar's width cuts
// off, in order, one per row, with their images and, when the toolbar
// shows texts (ShowTextLabels, SelectiveTextOnRight), their texts, else
// their tips. A drop-down button brings its menu along; choosing a button
// runs its command after the popup has closed; Esc or a click outside
// closes it without a command.
class CToolBarPopup {
public:
    explicit CToolBarPopup(CToolBarEx& toolBar) : m_toolBar(toolBar) {}

    // The command ids of the cut-off buttons, in toolbar order.
    std::vector<int> clippedButtons() const;
    // The popup's menu (null when no button is cut off); every item carries
    // its command id in data().
    std::unique_ptr<QMenu> createMenu() const;
    // Shows the popup placed by chevronPopupPosition and returns when it
    // has closed; false when no button is cut off (nothing is shown).
    bool ShowPopup(const QRect& chevron);

private:
    CToolBarEx& m_toolBar;
};

}  // namespace tamvero::controls
