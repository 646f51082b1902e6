#pragma once
// The "PDF Document Info" page of the settings sheet. Its values, checks and
// profile keys are added with the page's own work; until then the page has
// its place, caption, section and prefix, holds no values and accepts
// every confirmation.
#include "settings/settingspage.h"

namespace tamvero::settings {

class CPDFSettingsDocumentInfoPropertyPage : public SettingsPage {
public:
    explicit CPDFSettingsDocumentInfoPropertyPage(platform::ProfileStore& store)
        : SettingsPage(QStringLiteral("PDF Document Info"), QStringLiteral("PDF Document Info"), store)
    {
    }
};

}  // namespace tamvero::settings
