#pragma once
// The "TIFF Options" page of the settings sheet. Its values, checks and
// profile keys are added with the page's own work; until then the page has
// its place, caption, section and prefix, holds no values and accepts
// every confirmation.
#include "settings/settingspage.h"

namespace tamvero::settings {

class CPDFSettingsMultipageTIFFImagePropertyPage : public SettingsPage {
public:
    explicit CPDFSettingsMultipageTIFFImagePropertyPage(platform::ProfileStore& store)
        : SettingsPage(QStringLiteral("TIFF Options"), QStringLiteral("TIFF Options"), store)
    {
    }
};

}  // namespace tamvero::settings
