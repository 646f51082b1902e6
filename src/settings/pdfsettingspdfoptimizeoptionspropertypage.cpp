#include "settings/pdfsettingspdfoptimizeoptionspropertypage.h"

#include "settings/storedindex.h"

namespace tamvero::settings {
namespace {

using namespace Qt::StringLiterals;

constexpr auto kFastWebView = u"OptimizePDFForFastWebViewEnabled";

}  // namespace

using Page = CPDFSettingsPDFOptimizeOptionsPropertyPage;

Page::CPDFSettingsPDFOptimizeOptionsPropertyPage(platform::ProfileStore& store)
    : SettingsPage(u"PDF Optimizing"_s, u"PDF Optimizing"_s, store)
{
}

bool Page::OnApply()
{
    m_fastWebView = m_workingFastWebView;
    return true;
}

void Page::OnCancel()
{
    m_workingFastWebView = m_fastWebView;
    Q_EMIT workingValuesChanged();
}

void Page::readValues(const PageProfile& profile)
{
    m_fastWebView = readStoredSwitch(profile, kFastWebView, 0);
    m_workingFastWebView = m_fastWebView;
}

void Page::writeValues(PageProfile& profile) const
{
    profile.writeInt(kFastWebView, m_fastWebView);
}

}  // namespace tamvero::settings
