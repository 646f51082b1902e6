#pragma once
// The "PDF / Image Layout" page of the settings sheet. Its values, checks and
// profile keys are added with the page's own work; until then the page has
// its place, caption, section and prefix, holds no values and accepts
// every confirmation.
#include "settings/settingspage.h"

namespace tamvero::settings {

class CPDFSettingsImageLayoutPropertyPage : public SettingsPage {
public:
    explicit CPDFSettingsImageLayoutPropertyPage(platform::ProfileStore& store)
        : SettingsPage(QStringLiteral("PDF / Image Layout"), QStringLiteral("PDF / Image Layout"), store)
    {
    }
};

}  // namespace tamvero::settings
