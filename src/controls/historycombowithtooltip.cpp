/*
 * Gives the tip combo box the address bar's recent-entry history through its own ComboHistory,
 * with every method forwarding to it. SaveHistory differs: it checks no path and writes the
 * combo's current text as the current item.
 */
#include "controls/historycombowithtooltip.h"

namespace tamvero::controls {

CHistoryComboWithToolTip::CHistoryComboWithToolTip(bool editable, bool allowSorting,
                                                   QWidget* parent)
    : CTipComboBox(parent)
{
    setEditable(editable);
    watchParts();
    m_history = new ComboHistory(this);
    if (allowSorting)
        model()->sort(0);
}

int CHistoryComboWithToolTip::AddString(const QString& text)
{
    return m_history->addString(text);
}

QString CHistoryComboWithToolTip::LoadHistory(const QString& section, const QString& prefix,
                                              bool restoreCurrent, const QString& currentName)
{
    const QString read = m_history->load(section, prefix, restoreCurrent, currentName);
    return read;
}

void CHistoryComboWithToolTip::SaveHistory(bool addCurrentText)
{
    // Without a section nothing is written.
    if (m_history->section().isEmpty())
        return;
    if (addCurrentText)
        m_history->storeCurrentText(true);
    // Every entry is written, with the combo's current text, after storeCurrentText when
    // addCurrentText is set, as the current item.
    m_history->writeEntries(m_history->entriesToSave(), currentText());
}

void CHistoryComboWithToolTip::StoreCurrentText(bool ignoreEmpty)
{
    m_history->storeCurrentText(ignoreEmpty);
}

}  // namespace tamvero::controls
