#pragma once
// The "PDF Optimizing" page of the settings sheet. Its values, checks and
// profile keys are added with the page's own work; until then the page has
// its place, caption, section and prefix, holds no values and accepts
// every confirmation.
#include "settings/settingspage.h"

namespace tamvero::settings {

class CPDFSettingsPDFOptimizeOptionsPropertyPage : public SettingsPage {
public:
    explicit CPDFSettingsPDFOptimizeOptionsPropertyPage(platform::ProfileStore& store)
        : SettingsPage(QStringLiteral("PDF Optimizing"), QStringLiteral("PDF Optimizing"), store)
    {
    }
};

}  // namespace tamvero::settings
