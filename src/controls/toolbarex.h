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
#include <QString>
#include <QToolBar>

#include <vector>

class QMenu;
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

    // The menu a split or drop-down button shows.
    void SetButtonMenu(int commandId, QMenu* menu);
    QToolButton* buttonFor(int commandId) const;

    QByteArray SaveState() const;
    bool RestoreState(const QByteArray& blob);
    // In the profile: section, value "ToolbarStateInfo".
    void SaveToolBarState(platform::ProfileStore& profile, const QString& section) const;
    bool RestoreToolBarState(platform::ProfileStore& profile, const QString& section);

    // Opens the Customize dialog (command 32868).
    void OnCustomize();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const ToolBarButtonEntry* entryFor(int commandId) const;
    void rebuild(const std::vector<int>& ids);
    void applyButtonStyles();
    void applyImages();

    int m_controlId;
    CommandActions& m_actions;
    std::vector<ToolBarButtonEntry> m_cache;
    std::vector<QIcon> m_images;
    std::vector<std::pair<int, QMenu*>> m_menus;
    int m_textOption = -1;
    ToolBarTextOption m_defaultTextOption = SelectiveTextOnRight;
};

}  // namespace tamvero::controls
