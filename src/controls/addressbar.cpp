/*
 * Builds the address band from a label and a history combo, and passes the path edit's navigate,
 * cancel and next-pane signals on as its own signals, so the main window only needs to connect to
 * this widget. Loading and saving the history are left to the combo, under fixed section and
 * prefix names.
 */
#include "controls/addressbar.h"

#include "controls/pathedit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>

namespace tamvero::controls {

using namespace Qt::StringLiterals;

QString CAddressBar::historySection()
{
    return u"Address Bar"_s;
}

QString CAddressBar::historyPrefix()
{
    return u"MRU List"_s;
}

CAddressBar::CAddressBar(QWidget* parent)
    : QWidget(parent),
      m_label(new QLabel(u"Address"_s, this)),
      m_combo(new CHistoryCombo(false, this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->addWidget(m_label);
    layout->addSpacing(10);
    layout->addWidget(m_combo, 1);
    m_label->setBuddy(m_combo);
    connect(pathEdit(), &CPathEdit::navigateRequested, this, &CAddressBar::navigateRequested);
    connect(pathEdit(), &CPathEdit::navigationCancelled, this, &CAddressBar::navigationCancelled);
    connect(pathEdit(), &CPathEdit::focusNextPaneRequested, this,
            &CAddressBar::focusNextPaneRequested);
}

CPathEdit* CAddressBar::pathEdit() const
{
    return m_combo->pathEdit();
}

bool CAddressBar::LoadHistory()
{
    m_combo->LoadHistory(historySection(), historyPrefix(), true);
    return true;
}

bool CAddressBar::SaveHistory()
{
    m_combo->SaveHistory();
    return true;
}

bool CAddressBar::IsComboFocused() const
{
    const QWidget* focus = QApplication::focusWidget();
    // The edit field is a child of the combo, so a focus widget whose parent is the combo also
    // counts as focused.
    return focus && (focus == m_combo || focus->parentWidget() == m_combo);
}

}  // namespace tamvero::controls
