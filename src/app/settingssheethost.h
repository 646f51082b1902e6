#pragma once
// The main window's settings sheet: the eleven-page property sheet behind the
// interface the frame and the start-up modes use.
#include "app/settingssheet.h"

#include <memory>

namespace tamvero::platform {
class ProfileStore;
}
namespace tamvero::settings::ui {
class CPDFSettingsPropertySheet;
}

namespace tamvero::app {

class SettingsSheetHost : public PDFSettingsSheet {
public:
    explicit SettingsSheetHost(platform::ProfileStore& profile);
    ~SettingsSheetHost() override;

    void LoadAllSettings() override;
    void SaveAllSettings() override;
    int DoModal(QWidget* owner) override;
    bool GetHideMainWindowWhenMinimized() const override;
    settings::PDFSettings* Settings() override;

    settings::ui::CPDFSettingsPropertySheet& sheet() { return *m_sheet; }

private:
    std::unique_ptr<settings::ui::CPDFSettingsPropertySheet> m_sheet;
};

}  // namespace tamvero::app
