/*
 * Loads and saves the TIFF page's values and keeps the parsed page-number table in step with the
 * committed text. OnApply checks the working page-number text only when the page-number option is
 * chosen; it then commits and parses again. OnInitDialog and OnSetActive both rerun the
 * convert-mode rule, so the rule sees the build mode the General page shows when this page is
 * shown.
 */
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
    : ValuesPage(u"TIFF Options"_s, u"TIFF Image Options"_s, store)
{
}

void CPDFSettingsMultipageTIFFImagePropertyPage::readValues(const PageProfile& profile)
{
    WorkingValues v;
    v.rangeOption = profile.readInt(kRangeOptionKey, kRangeChoice);
    v.fromPage = profile.readInt(kFromKey, 1);
    v.toPage = profile.readInt(kToKey, 1);
    v.rangeIndex = profile.readInt(kChoiceKey, kFirstPage);
    v.pageNumbers = profile.readText(kNumbersKey);
    v.convertMode = profile.readInt(kConvertModeKey, kAllPagesToOneFile);
    takeReadValues(v);
    // The job engine reads the table, not the text: keep them together.
    m_ranges = parsePageNumberText(m_committed.pageNumbers);
}

void CPDFSettingsMultipageTIFFImagePropertyPage::writeValues(PageProfile& profile) const
{
    profile.writeInt(kRangeOptionKey, m_committed.rangeOption);
    profile.writeInt(kFromKey, m_committed.fromPage);
    profile.writeInt(kToKey, m_committed.toPage);
    profile.writeInt(kChoiceKey, m_committed.rangeIndex);
    profile.writeText(kNumbersKey, m_committed.pageNumbers);
    profile.writeInt(kConvertModeKey, m_committed.convertMode);
}

bool CPDFSettingsMultipageTIFFImagePropertyPage::ValidatePageNumbers()
{
    // The working text is accepted when parsing yields at least one entry. Any text that yields
    // none is refused with a warning.
    if (!parsePageNumberText(m_working.pageNumbers).empty())
        return true;
    showRefusal(u"Tiff page numbers you want to convert is invalid, please enter again."_s,
                platform::MB_OK | platform::MB_ICONWARNING);
    return false;
}

void CPDFSettingsMultipageTIFFImagePropertyPage::applyConvertModeRule()
{
    // An unset build-mode source counts as one to one. It is tested first because calling an empty
    // std::function throws.
    m_allToOneBuild = m_buildMode && m_buildMode() == 1;
    if (m_allToOneBuild)
        m_working.convertMode = kAllPagesToOneFile;
    // Emitted even when nothing changed, because isOnePagePerFileEnabled reads the flag just set.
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
    ValuesPage::OnApply();
    // Parsed after the base commit, so the table reflects the text just committed. With any other
    // range option, the text is committed without this check.
    m_ranges = parsePageNumberText(m_committed.pageNumbers);
    return true;
}

}  // namespace tamvero::settings
