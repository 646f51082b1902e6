#include "app/settingssheethost.h"

#include "settings/pdfsettingsgeneralpropertypage.h"
#include "settings/ui/pdfsettingspropertysheet.h"

namespace tamvero::app {

SettingsSheetHost::SettingsSheetHost(platform::ProfileStore& profile) : m_settings(profile) {}

// The sheet's window goes before the models it shows.
SettingsSheetHost::~SettingsSheetHost() { m_sheet.reset(); }

settings::ui::CPDFSettingsPropertySheet& SettingsSheetHost::sheet()
{
    if (!m_sheet)
        m_sheet = std::make_unique<settings::ui::CPDFSettingsPropertySheet>(m_settings);
    return *m_sheet;
}

void SettingsSheetHost::LoadAllSettings() { m_settings.LoadAllSettings(); }

// A failed profile write is reported by the frame's close path, which reads
// the store's problem text once the whole profile has been saved.
void SettingsSheetHost::SaveAllSettings() { m_settings.SaveAllSettings(); }

int SettingsSheetHost::DoModal(QWidget* owner) { return sheet().DoModal(owner); }

bool SettingsSheetHost::GetHideMainWindowWhenMinimized() const
{
    return m_settings.GetGeneralPage().GetHideMainWindowWhenMinimized();
}

settings::PDFSettings* SettingsSheetHost::Settings() { return &m_settings; }

}  // namespace tamvero::app
