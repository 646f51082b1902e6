#include "app/settingssheethost.h"

#include "settings/pdfsettingsgeneralpropertypage.h"
#include "settings/ui/pdfsettingspropertysheet.h"

namespace tamvero::app {

SettingsSheetHost::SettingsSheetHost(platform::ProfileStore& profile)
    : m_sheet(std::make_unique<settings::ui::CPDFSettingsPropertySheet>(profile))
{
}

SettingsSheetHost::~SettingsSheetHost() = default;

void SettingsSheetHost::LoadAllSettings() { m_sheet->LoadAllSettings(); }

// A failed profile write is reported by the frame's close path, which reads
// the store's problem text once the whole profile has been saved.
void SettingsSheetHost::SaveAllSettings() { m_sheet->SaveAllSettings(); }

int SettingsSheetHost::DoModal(QWidget* owner) { return m_sheet->DoModal(owner); }

bool SettingsSheetHost::GetHideMainWindowWhenMinimized() const
{
    return m_sheet->settings().GetGeneralPage().GetHideMainWindowWhenMinimized();
}

settings::PDFSettings* SettingsSheetHost::Settings() { return &m_sheet->settings(); }

}  // namespace tamvero::app
