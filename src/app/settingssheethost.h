#pragma once
// The main window's settings sheet: the eleven-page property sheet behind the
// interface the frame and the start-up modes use. The page models live as
// long as the host; the sheet's window (its tabs, which measure their
// captions and so load the desktop's fonts) is made when first shown, which
// a list start, reading the settings only, never does.
#include "app/settingssheet.h"
#include "settings/pdfsettings.h"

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

    // The sheet's window, made on first use.
    settings::ui::CPDFSettingsPropertySheet& sheet();

private:
    settings::PDFSettings m_settings;
    std::unique_ptr<settings::ui::CPDFSettingsPropertySheet> m_sheet;  // null until first used
};

}  // namespace tamvero::app
