#pragma once
// The "PDF Viewer Options" page of the settings sheet. Its values, checks and
// profile keys are added with the page's own work; until then the page has
// its place, caption, section and prefix, holds no values and accepts
// every confirmation.
#include "settings/settingspage.h"

namespace tamvero::settings {

class CPDFSettingsPDFViewerOptionsPropertyPage : public SettingsPage {
public:
    explicit CPDFSettingsPDFViewerOptionsPropertyPage(platform::ProfileStore& store)
        : SettingsPage(QStringLiteral("PDF Viewer Options"), QStringLiteral("PDF Viewer Options"), store)
    {
    }
};

}  // namespace tamvero::settings
