/*
 * Keeps one boolean in memory between the profile and a small modal dialog. LoadAllSettings reads
 * it from the profile and SaveAllSettings writes it back, but only after a load. DoModal changes
 * the value only when the user confirms with OK. The main window reads the value through
 * GetHideMainWindowWhenMinimized.
 */
#include "app/interimsettingssheet.h"

#include "platform/messagebox.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tamvero::app {
namespace {

// The section and value name under which the profile stores the switch, as 1 or 0.
const QString kSection = QStringLiteral("Settings\\GeneralSettings");
const QString kHideValue = QStringLiteral("GeneralSettings_HideMainWindowWhenMinimized");

}  // namespace

InterimSettingsSheet::InterimSettingsSheet(platform::ProfileStore& profile) : m_profile(profile) {}

void InterimSettingsSheet::LoadAllSettings()
{
    // A value absent from the profile reads as 0, so the switch starts off.
    m_hideWhenMinimized = m_profile.getProfileInt(kSection, kHideValue, 0) != 0;
    m_loaded = true;
}

void InterimSettingsSheet::SaveAllSettings()
{
    // A save before any load writes nothing, so the in-memory default never overwrites a stored
    // value.
    if (!m_loaded)
        return;
    m_profile.writeProfileInt(kSection, kHideValue, m_hideWhenMinimized ? 1 : 0);
}

int InterimSettingsSheet::DoModal(QWidget* owner)
{
    // The dialog lives on the stack, and its widgets are its children. The check box is therefore
    // read after exec returns and before the dialog goes out of scope.
    QDialog sheet(owner);
    sheet.setWindowTitle(QStringLiteral("Settings"));
    auto* layout = new QVBoxLayout(&sheet);
    auto* tabs = new QTabWidget(&sheet);
    auto* general = new QWidget(tabs);
    auto* pageLayout = new QVBoxLayout(general);
    auto* miscellaneous = new QGroupBox(QStringLiteral("Miscellaneous"), general);
    auto* groupLayout = new QVBoxLayout(miscellaneous);
    auto* hide = new QCheckBox(QStringLiteral("Hide main window when minimized"), miscellaneous);
    hide->setChecked(m_hideWhenMinimized);
    groupLayout->addWidget(hide);
    pageLayout->addWidget(miscellaneous);
    pageLayout->addStretch(1);
    tabs->addTab(general, QStringLiteral("General"));
    layout->addWidget(tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &sheet);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &sheet, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &sheet, &QDialog::reject);
    layout->addWidget(buttons);
    // Cancel, or closing the dialog, leaves the value as it was.
    if (sheet.exec() != QDialog::Accepted)
        return platform::IDCANCEL;
    // Confirming changes the committed value only; the profile is written
    // when the main window closes.
    m_hideWhenMinimized = hide->isChecked();
    return platform::IDOK;
}

}  // namespace tamvero::app
