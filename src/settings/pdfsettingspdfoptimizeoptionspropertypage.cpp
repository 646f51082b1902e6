#include "settings/pdfsettingspdfoptimizeoptionspropertypage.h"

#include "settings/storedindex.h"

namespace tamvero::settings {
namespace {

using namespace Qt::StringLiterals;

constexpr auto kFastWebView = u"OptimizePDFForFastWebViewEnabled";

}  // namespace

using Page = CPDFSettingsPDFOptimizeOptionsPropertyPage;

Page::CPDFSettingsPDFOptimizeOptionsPropertyPage(platform::ProfileStore& store)
    : ValuesPage(u"PDF Optimizing"_s, u"PDF Optimizing"_s, store)
{
}

void Page::readValues(const PageProfile& profile)
{
    takeReadValues(readStoredSwitch(profile, kFastWebView, 0));
}

void Page::writeValues(PageProfile& profile) const
{
    profile.writeInt(kFastWebView, m_committed);
}

}  // namespace tamvero::settings
