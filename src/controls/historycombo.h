#pragma once
// The address bar's combo box: an editable combo whose list is the most-
// recently-used history of folders (controls/combohistory.h) and whose edit
// field is a CPathEdit. At close only entries that still name an existing
// path or the Computer level are stored, numbered without gaps.
#include "controls/combohistory.h"

#include <QComboBox>

#include <functional>

namespace tamvero::controls {

class CPathEdit;

class CHistoryCombo : public QComboBox {
    Q_OBJECT
public:
    // allowSorting: false keeps the order of the history (the address bar).
    explicit CHistoryCombo(bool allowSorting = false, QWidget* parent = nullptr);

    int AddString(const QString& text);
    QString LoadHistory(const QString& section, const QString& prefix, bool restoreCurrent = true,
                        const QString& currentName = {});
    void SaveHistory();
    void StoreCurrentText(bool ignoreEmpty);

    // An existing file or folder.
    static bool PathExists(const QString& path);
    // True for the Computer level's text (the folder tree answers once it
    // is connected; until then the text "Computer", case ignored).
    bool IsMyComputer(const QString& text) const;
    void setMyComputerTest(std::function<bool(const QString&)> test);

    CPathEdit* pathEdit() const { return m_pathEdit; }
    ComboHistory& history() const { return *m_history; }

private:
    CPathEdit* m_pathEdit;
    ComboHistory* m_history;
    std::function<bool(const QString&)> m_isMyComputer;
};

}  // namespace tamvero::controls
