#pragma once
// A small settings dialog that the program uses until the full PDF settings
// sheet is plugged in. It keeps the one General setting the main window
// itself reads ("Hide main window when minimized") under the same profile
// section and value name as the full sheet, so nothing is lost when the
// full sheet takes over.
#include "app/settingssheet.h"
#include "platform/profilestore.h"

namespace tamvero::app {

class InterimSettingsSheet : public PDFSettingsSheet {
public:
    explicit InterimSettingsSheet(platform::ProfileStore& profile);

    void LoadAllSettings() override;
    void SaveAllSettings() override;
    int DoModal(QWidget* owner) override;
    bool GetHideMainWindowWhenMinimized() const override { return m_hideWhenMinimized; }

    void SetHideMainWindowWhenMinimized(bool on) { m_hideWhenMinimized = on; }

private:
    platform::ProfileStore& m_profile;
    bool m_loaded = false;
    bool m_hideWhenMinimized = false;
};

}  // namespace tamvero::app
