/*
 * Wires the address bar's combo: a CPathEdit as its edit field and a ComboHistory to which
 * loading, adding and storing are forwarded. SaveHistory filters the entries before writing them.
 * IsMyComputer answers through an installed test, or until one is set by a case-blind compare with
 * "Computer".
 */
#include "controls/historycombo.h"

#include "controls/pathedit.h"

#include <QFileInfo>

namespace tamvero::controls {

using namespace Qt::StringLiterals;

CHistoryCombo::CHistoryCombo(bool allowSorting, QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    m_pathEdit = new CPathEdit(this, this);
    setLineEdit(m_pathEdit);
    m_history = new ComboHistory(this);
    // Sorts the model's first column once here; with allowSorting false the history keeps its own
    // order.
    if (allowSorting)
        model()->sort(0);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(20);
    setMaxVisibleItems(20);
}

int CHistoryCombo::AddString(const QString& text)
{
    return m_history->addString(text);
}

QString CHistoryCombo::LoadHistory(const QString& section, const QString& prefix,
                                   bool restoreCurrent, const QString& currentName)
{
    return m_history->load(section, prefix, restoreCurrent, currentName);
}

void CHistoryCombo::SaveHistory()
{
    QStringList surviving;
    // Entries that neither exist on disk nor name the Computer level are dropped before writing.
    for (const QString& entry : m_history->entriesToSave())
        if (PathExists(entry) || IsMyComputer(entry))
            surviving.append(entry);
    // The first surviving entry becomes the current one; value(0) gives an empty string when none
    // survive.
    m_history->writeEntries(surviving, surviving.value(0));
}

void CHistoryCombo::StoreCurrentText(bool ignoreEmpty)
{
    m_history->storeCurrentText(ignoreEmpty);
}

bool CHistoryCombo::PathExists(const QString& path)
{
    // An empty path is refused before the file system is asked.
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool CHistoryCombo::IsMyComputer(const QString& text) const
{
    if (m_isMyComputer)
        return m_isMyComputer(text);
    return text.compare(u"Computer"_s, Qt::CaseInsensitive) == 0;
}

void CHistoryCombo::setMyComputerTest(std::function<bool(const QString&)> test)
{
    m_isMyComputer = std::move(test);
}

}  // namespace tamvero::controls
