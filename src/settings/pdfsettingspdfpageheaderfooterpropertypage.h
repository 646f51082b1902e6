#pragma once
// The "Page Header & Footer" page of the settings sheet. Its values, checks and
// profile keys are added with the page's own work; until then the page has
// its place, caption, section and prefix, holds no values and accepts
// every confirmation.
#include "settings/settingspage.h"

namespace tamvero::settings {

class CPDFSettingsPDFPageHeaderFooterPropertyPage : public SettingsPage {
public:
    explicit CPDFSettingsPDFPageHeaderFooterPropertyPage(platform::ProfileStore& store)
        : SettingsPage(QStringLiteral("Page Header && Footer"), QStringLiteral("Page Header & Footer"), store)
    {
    }
};

}  // namespace tamvero::settings
