#pragma once
// The "PDF Security" page of the settings sheet. Its values, checks and
// profile keys are added with the page's own work; until then the page has
// its place, caption, section and prefix, holds no values and accepts
// every confirmation.
#include "settings/settingspage.h"

namespace tamvero::settings {

class CPDFSettingsPDFSecurityPropertyPage : public SettingsPage {
public:
    explicit CPDFSettingsPDFSecurityPropertyPage(platform::ProfileStore& store)
        : SettingsPage(QStringLiteral("PDF Security"), QStringLiteral("PDF Security"), store)
    {
    }
};

}  // namespace tamvero::settings
