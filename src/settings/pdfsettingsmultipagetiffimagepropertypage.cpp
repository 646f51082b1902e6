#include "settings/pdfsettingsmultipagetiffimagepropertypage.h"

#include "platform/messagebox.h"
#include "settings/pagerangeparser.h"

namespace tamvero::settings {
namespace {

using namespace Qt::StringLiterals;

constexpr auto kRangeOptionKey = u"TIFFConvertRangeOptions";
constexpr auto kFromKey = u"TIFFImageConvert_PageFrom_StartPage";
constexpr auto kToKey = u"TIFFImageConvert_PageFrom_EndPage";
constexpr auto kChoiceKey = u"TIFFImageConvert_PageRange_ComboIndex";
constexpr auto kNumbersKey = u"TIFFImageConvert_PageNumber";
constexpr auto kConvertModeKey = u"TIFFConvertModeOptions";

}  // namespace

CPDFSettingsMultipageTIFFImagePropertyPage::CPDFSettingsMultipageTIFFImagePropertyPage(
    platform::ProfileStore& store)
    : SettingsPage(u"TIFF Options"_s, u"TIFF Image Options"_s, store)
{
}

void CPDFSettingsMultipageTIFFImagePropertyPage::readValues(const PageProfile& profile)
{
    m_rangeOption = profile.readInt(kRangeOptionKey, kRangeChoice);
    m_fromPage = profile.readInt(kFromKey, 1);
    m_toPage = profile.readInt(kToKey, 1);
    m_rangeIndex = profile.readInt(kChoiceKey, kFirstPage);
    m_pageNumbers = profile.readText(kNumbersKey);
    m_convertMode = profile.readInt(kConvertModeKey, kAllPagesToOneFile);
    // The job engine reads the table, not the text: keep them together.
    m_ranges = parsePageNumberText(m_pageNumbers);
    m_working = {m_rangeOption, m_fromPage, m_toPage, m_rangeIndex, m_pageNumbers, m_convertMode};
}

void CPDFSettingsMultipageTIFFImagePropertyPage::writeValues(PageProfile& profile) const
{
    profile.writeInt(kRangeOptionKey, m_rangeOption);
    profile.writeInt(kFromKey, m_fromPage);
    profile.writeInt(kToKey, m_toPage);
    profile.writeInt(kChoiceKey, m_rangeIndex);
    profile.writeText(kNumbersKey, m_pageNumbers);
    profile.writeInt(kConvertModeKey, m_convertMode);
}

bool CPDFSettingsMultipageTIFFImagePropertyPage::ValidatePageNumbers()
{
    if (!parsePageNumberText(m_working.pageNumbers).empty())
        return true;
    showRefusal(u"Tiff page numbers you want to convert is invalid, please enter again."_s,
                platform::MB_OK | platform::MB_ICONWARNING);
    return false;
}

void CPDFSettingsMultipageTIFFImagePropertyPage::applyConvertModeRule()
{
    m_allToOneBuild = m_buildMode && m_buildMode() == 1;
    if (m_allToOneBuild)
        m_working.convertMode = kAllPagesToOneFile;
    Q_EMIT workingValuesChanged();
}

void CPDFSettingsMultipageTIFFImagePropertyPage::OnInitDialog()
{
    applyConvertModeRule();
}

void CPDFSettingsMultipageTIFFImagePropertyPage::OnSetActive()
{
    applyConvertModeRule();
}

bool CPDFSettingsMultipageTIFFImagePropertyPage::OnApply()
{
    if (m_working.rangeOption == kRangeNumbers && !ValidatePageNumbers())
        return false;
    m_rangeOption = m_working.rangeOption;
    m_fromPage = m_working.fromPage;
    m_toPage = m_working.toPage;
    m_rangeIndex = m_working.rangeIndex;
    m_pageNumbers = m_working.pageNumbers;
    m_convertMode = m_working.convertMode;
    m_ranges = parsePageNumberText(m_pageNumbers);
    return true;
}

void CPDFSettingsMultipageTIFFImagePropertyPage::OnCancel()
{
    m_working = {m_rangeOption, m_fromPage, m_toPage, m_rangeIndex, m_pageNumbers, m_convertMode};
    Q_EMIT workingValuesChanged();
}

}  // namespace tamvero::settings
