/*
 * Loads and stores the page's one fast-web-view switch under a single value name, handing the read
 * value to takeReadValues and writing the committed value back as an int.
 */
#include "settings/pdfsettingspdfoptimizeoptionspropertypage.h"

#include "settings/storedindex.h"

namespace tamvero::settings {
namespace {

using namespace Qt::StringLiterals;

constexpr auto kFastWebView = u"OptimizePDFForFastWebViewEnabled";

}  // namespace

using OptimizeOptionsPage = CPDFSettingsPDFOptimizeOptionsPropertyPage;

OptimizeOptionsPage::CPDFSettingsPDFOptimizeOptionsPropertyPage(platform::ProfileStore& store)
    : ValuesPage(u"PDF Optimizing"_s, u"PDF Optimizing"_s, store)
{
}

void OptimizeOptionsPage::readValues(const PageProfile& profile)
{
    // 0 is the default when nothing is stored.
    takeReadValues(readStoredSwitch(profile, kFastWebView, 0));
}

void OptimizeOptionsPage::writeValues(PageProfile& profile) const
{
    profile.writeInt(kFastWebView, m_committed);
}

}  // namespace tamvero::settings
