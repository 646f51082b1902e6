#pragma once
// The "Font Embedding" page of the settings sheet. Its values, checks and
// profile keys are added with the page's own work; until then the page has
// its place, caption, section and prefix, holds no values and accepts
// every confirmation.
#include "settings/settingspage.h"

namespace tamvero::settings {

class CPDFSettingsFontOptionsPropertyPage : public SettingsPage {
public:
    explicit CPDFSettingsFontOptionsPropertyPage(platform::ProfileStore& store)
        : SettingsPage(QStringLiteral("Font Embedding"), QStringLiteral("Font Embedding"), store)
    {
    }
};

}  // namespace tamvero::settings
