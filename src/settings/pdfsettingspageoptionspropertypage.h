#pragma once
// The "Page Options" page of the settings sheet. Its values, checks and
// profile keys are added with the page's own work; until then the page has
// its place, caption, section and prefix, holds no values and accepts
// every confirmation.
#include "settings/settingspage.h"

namespace tamvero::settings {

class CPDFSettingsPageOptionsPropertyPage : public SettingsPage {
public:
    explicit CPDFSettingsPageOptionsPropertyPage(platform::ProfileStore& store)
        : SettingsPage(QStringLiteral("Page Options"), QStringLiteral("Page Options"), store)
    {
    }
};

}  // namespace tamvero::settings
