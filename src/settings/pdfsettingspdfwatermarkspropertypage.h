#pragma once
// The "Watermarks" page of the settings sheet. Its values, checks and
// profile keys are added with the page's own work; until then the page has
// its place, caption, section and prefix, holds no values and accepts
// every confirmation.
#include "settings/settingspage.h"

namespace tamvero::settings {

class CPDFSettingsPDFWatermarksPropertyPage : public SettingsPage {
public:
    explicit CPDFSettingsPDFWatermarksPropertyPage(platform::ProfileStore& store)
        : SettingsPage(QStringLiteral("Watermarks"), QStringLiteral("Watermarks"), store)
    {
    }
};

}  // namespace tamvero::settings
