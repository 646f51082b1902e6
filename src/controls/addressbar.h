#pragma once
// The address bar band of the main window: the label "Address" and the
// history combo box in which the user types or picks a folder.
//
// Hook for the main window: connect navigateRequested() to the folder tree
// and the file browser list (the file browser list selects the path as its
// item to select; an empty path is the Computer level), focusNextPaneRequested()
// to the Tab order of the panes, and, once the folder tree exists, give the
// combo its Computer test (GetHistoryCombo()->setMyComputerTest) and the path
// edit its resynchronisation (pathEdit()->setSyncWithFileSystem). Every
// navigation from elsewhere (Go command, folder tree) puts its folder at the
// top of the list through GetHistoryCombo()->AddString().
#include "controls/historycombo.h"

#include <QWidget>

class QLabel;

namespace tamvero::controls {

class CAddressBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kControlId = 59397;

    explicit CAddressBar(QWidget* parent = nullptr);

    // Reads the history from "Address Bar", entries "MRU List0"... and the
    // current item "MRU List"; answers true.
    bool LoadHistory();
    // Writes the history back (only entries that still exist); answers true.
    bool SaveHistory();
    CHistoryCombo* GetHistoryCombo() const { return m_combo; }
    CPathEdit* pathEdit() const;
    // True while the keyboard focus is in the combo's edit field.
    bool IsComboFocused() const;

    static QString historySection();  // "Address Bar"
    static QString historyPrefix();   // "MRU List"

Q_SIGNALS:
    void navigateRequested(const QString& path);
    // A typed path was not accessible and the user gave up on it.
    void navigationCancelled();
    void focusNextPaneRequested();

private:
    QLabel* m_label;
    CHistoryCombo* m_combo;
};

}  // namespace tamvero::controls
