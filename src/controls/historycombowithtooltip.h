#pragma once
// A tip combo box (controls/tipcombobox.h) with the recent-entry history of
// the address bar's combo (controls/combohistory.h). Settings pages load
// the history when they start and save it when their values are stored;
// unlike the address bar, every entry is stored, and SaveHistory(true)
// first puts a newly typed text at the top and stores it as the current item.
#include "controls/combohistory.h"
#include "controls/tipcombobox.h"

namespace tamvero::controls {

class CHistoryComboWithToolTip : public CTipComboBox {
    Q_OBJECT
public:
    // editable: a drop-down combo (typed texts) rather than a drop-down list.
    explicit CHistoryComboWithToolTip(bool editable = true, bool allowSorting = false,
                                      QWidget* parent = nullptr);

    int AddString(const QString& text);
    QString LoadHistory(const QString& section, const QString& prefix, bool restoreCurrent = true,
                        const QString& currentName = {});
    void SaveHistory(bool addCurrentText);
    void StoreCurrentText(bool ignoreEmpty);

    ComboHistory& history() const { return *m_history; }

private:
    ComboHistory* m_history;
};

}  // namespace tamvero::controls
