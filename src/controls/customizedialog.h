#pragma once
// The Customize Toolbar dialog of a CToolBarEx: the buttons the toolbar
// could show and those it shows, with Add, Remove, Move Up, Move Down and
// Reset, and below them the "Te&xt options:" row. Every change is applied
// to the toolbar at once; Reset brings back the table's buttons and the
// default text option, and the combo box follows. Both lists show each
// button's toolbar image (the hot image on the selected row) and its text.
#include <QDialog>

class QComboBox;
class QListWidget;

namespace tamvero::controls {

class CToolBarEx;

class CCustomizeDialog : public QDialog {
    Q_OBJECT
public:
    // The height of a list row and the width of its image column.
    static constexpr int kButtonCell = 24;

    CCustomizeDialog(CToolBarEx& toolBar, QWidget* parent = nullptr);

    QListWidget* availableList() const { return m_available; }
    QListWidget* currentList() const { return m_current; }
    QComboBox* textOptionsCombo() const { return m_textOptions; }

    // Selects the option in the combo box (inDialog) or applies it to the
    // toolbar.
    void SetTextOptions(int option, bool inDialog);
    bool SelectTextOption(int option);

    void addSelected();
    void removeSelected();
    void moveSelected(int delta);
    void reset();

private:
    void fillLists();
    void applyLayout();

    CToolBarEx& m_toolBar;
    QListWidget* m_available;
    QListWidget* m_current;
    QComboBox* m_textOptions;
};

}  // namespace tamvero::controls
