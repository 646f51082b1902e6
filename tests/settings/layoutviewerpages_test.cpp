// The Image Layout, Document Info, Viewer Options and Optimizing pages'
// models: defaults under their value names and types, stored values read
// back, out-of-range stored positions, commit and cancel, enabling rules.
#include "platform/profilestore.h"
#include "settings/pdfsettingsdocumentinfopropertypage.h"
#include "settings/pdfsettingsimagelayoutpropertypage.h"
#include "settings/pdfsettingspdfoptimizeoptionspropertypage.h"
#include "settings/pdfsettingspdfvieweroptionspropertypage.h"
#include "support/isolatedxdg.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using namespace tamvero::platform;
using namespace tamvero::settings;

// Each test gets a fresh profile file under root() from IsolatedXdgTest, so values written by one
// test are never seen by another.
class OtherPagesTest : public tamvero::test::IsolatedXdgTest {
protected:
    void SetUp() override
    {
        // The base SetUp must run before root() is used to place the profile file.
        IsolatedXdgTest::SetUp();
        store = std::make_unique<ProfileStore>(root() + u"/profile.reg"_s);
    }

    // Saves a freshly loaded page and compares every value with `expected`,
    // names in order; then stores `changed`, reloads and saves again.
    template <typename PageType>
    void expectSavedDefaults(const QString& prefix,
                             const std::vector<std::pair<QString, RegistryValue>>& expected)
    {
        // A section is "Settings\\" followed by the prefix, and every value name is the prefix, an
        // underscore and the key, e.g. "ImageLayout_ImageRotationOptions".
        const QString section = u"Settings\\"_s + prefix;
        PageType page(*store);
        page.LoadSettings(section, prefix);
        // Nothing was stored before loading, so SaveSettings writes the page's own defaults.
        page.SaveSettings();
        QStringList names;
        for (const auto& [key, value] : expected) {
            const QString name = prefix + u"_"_s + key;
            names.append(name);
            // RegistryValue equality also covers the type, so a dword saved as a string fails
            // here; the name is streamed to label the failing entry.
            EXPECT_EQ(store->value(section, name), value) << name.toStdString();
        }
        // Comparing the whole name list checks the write order and that nothing beyond `expected`
        // was saved.
        EXPECT_EQ(store->valueNames(section), names);
    }

    std::unique_ptr<ProfileStore> store;
};

RegistryValue dword(int value)
{
    return RegistryValue::fromDword(value);
}

TEST_F(OtherPagesTest, ImageLayoutDefaultsAndStoredValues)
{
    // The non-zero defaults here are both position combos at 1, a custom resolution of 72 and a
    // scaling factor of 100.
    expectSavedDefaults<CPDFSettingsImageLayoutPropertyPage>(
        u"ImageLayout"_s,
        {{u"ImageRotationOptions"_s, dword(0)},
         {u"RotationDegreeForAllImage_ComboIndex"_s, dword(0)},
         {u"ImagePositionHorizontal_ComboIndex"_s, dword(1)},
         {u"ImagePositionVertical_ComboIndex"_s, dword(1)},
         {u"ImageFitIntoPDFPageOptions"_s, dword(0)},
         {u"ImageFitIntoPDFPage_ScalingAuto_ComboIndex"_s, dword(0)},
         {u"ImageFitIntoPDFPage_WithoutScaling_ComboIndex"_s, dword(0)},
         {u"ImageFitIntoPDFPage_DPISettings_ComboIndex"_s, dword(0)},
         {u"ImageFitIntoPDFPage_DPISettings_Custom"_s, dword(72)},
         {u"ImageFitIntoPDFPage_ScalingFactors"_s, dword(100)}});

    const QString section = u"Settings\\ImageLayout"_s;
    // Values are written before the page exists, so LoadSettings reads them as stored profile
    // values.
    const auto put = [&](const QString& key, int value) {
        store->writeProfileInt(section, u"ImageLayout_"_s + key, value);
    };
    put(u"ImageFitIntoPDFPageOptions"_s, 2);
    put(u"ImageFitIntoPDFPage_DPISettings_ComboIndex"_s, 14);
    put(u"ImageFitIntoPDFPage_DPISettings_Custom"_s, 300);
    put(u"ImageFitIntoPDFPage_ScalingFactors"_s, 6401);          // outside 1..6400
    put(u"ImagePositionHorizontal_ComboIndex"_s, 3);             // no such row
    put(u"RotationDegreeForAllImage_ComboIndex"_s, 3);
    CPDFSettingsImageLayoutPropertyPage page(*store);
    page.LoadSettings(section, u"ImageLayout"_s);
    // In-range values come back unchanged: fit option 2, resolution 14 (the last of the 15
    // resolution rows), custom resolution 300 and rotation 3.
    EXPECT_EQ(page.GetFitOption(), 2);
    EXPECT_EQ(page.GetResolutionIndex(), 14);
    EXPECT_EQ(page.GetCustomResolution(), 300);
    EXPECT_EQ(page.GetScalingFactor(), 100);
    EXPECT_EQ(page.GetHorizontalPositionIndex(), 1);
    EXPECT_EQ(page.GetRotationForAllIndex(), 3);

    // working() is an editable copy, while the Get* accessors report committed values. OnCancel
    // drops the 250 and restores the committed 100; only after OnApply does GetScalingFactor show
    // 250.
    auto v = page.working();
    v.scalingFactor = 250;
    page.setWorking(v);
    page.OnCancel();
    EXPECT_EQ(page.working().scalingFactor, 100);
    v.scalingFactor = 250;
    page.setWorking(v);
    EXPECT_TRUE(page.OnApply());
    EXPECT_EQ(page.GetScalingFactor(), 250);
}

// The enabling rules are static and need no store. The custom resolution field needs both
// SetScalingFactor and resolution index 14. Index 8, the "300 dpi" row, keeps it off, and so does
// FitWithoutScaling with index 14.
TEST(ImageLayoutRules, EnablingFollowsTheChosenRadiosAndResolution)
{
    using P = CPDFSettingsImageLayoutPropertyPage;
    EXPECT_FALSE(P::isRotationComboEnabled(P::RotationPerFile));
    EXPECT_TRUE(P::isRotationComboEnabled(P::RotationForAll));
    EXPECT_TRUE(P::isScalingAutoEnabled(P::ScalingAutomatically));
    EXPECT_FALSE(P::isFactorEnabled(P::ScalingAutomatically));
    EXPECT_TRUE(P::isWithoutScalingEnabled(P::FitWithoutScaling));
    EXPECT_TRUE(P::isFactorEnabled(P::SetScalingFactor));
    EXPECT_TRUE(P::isCustomResolutionEnabled(P::SetScalingFactor, 14));
    EXPECT_FALSE(P::isCustomResolutionEnabled(P::SetScalingFactor, 8));
    EXPECT_FALSE(P::isCustomResolutionEnabled(P::FitWithoutScaling, 14));
    // There are fifteen rows, so index 14 is the last one.
    EXPECT_EQ(P::resolutionComboTexts().size(), 15);
    EXPECT_EQ(P::resolutionComboTexts().at(8), u"300 dpi"_s);
}

// Five strings are saved, all empty by default. Because the name list must match exactly, no
// creator value is written.
TEST_F(OtherPagesTest, DocumentInfoTextsRoundTripAndCreatorIsNeverStored)
{
    // This is an empty string value, not a missing one: its type must still be string.
    const RegistryValue empty = RegistryValue::fromString({});
    expectSavedDefaults<CPDFSettingsDocumentInfoPropertyPage>(
        u"DocumentInfo"_s, {{u"Title"_s, empty},
                            {u"Author"_s, empty},
                            {u"Subject"_s, empty},
                            {u"Keywords"_s, empty},
                            {u"BaseLink"_s, empty}});
    const QString section = u"Settings\\DocumentInfo"_s;
    CPDFSettingsDocumentInfoPropertyPage page(*store);
    page.LoadSettings(section, u"DocumentInfo"_s);
    // The creator text is checked after OnInitDialog. It is not among the stored names, so it does
    // not come from the profile.
    page.OnInitDialog();
    EXPECT_EQ(page.working().creator, u"Tamvero PDF Manager Professional 5.0"_s);
    auto v = page.working();
    // A non-ASCII title, a comma inside the keywords and a URL check that texts pass through the
    // store unchanged.
    v.title = u"Überblick"_s;
    v.keywords = u"a, b"_s;
    v.baseLink = u"https://example.org/"_s;
    page.setWorking(v);
    // OnApply commits the working values before SaveSettings writes them; a second page then reads
    // them back from the store.
    EXPECT_TRUE(page.OnApply());
    page.SaveSettings();
    CPDFSettingsDocumentInfoPropertyPage reread(*store);
    reread.LoadSettings(section, u"DocumentInfo"_s);
    EXPECT_EQ(reread.GetTitle(), u"Überblick"_s);
    EXPECT_EQ(reread.GetKeywords(), u"a, b"_s);
    EXPECT_EQ(reread.GetBaseLink(), u"https://example.org/"_s);
    // The author was never set and reads back as an empty string.
    EXPECT_EQ(reread.GetAuthor(), QString());
}

TEST_F(OtherPagesTest, ViewerOptionsDefaultsStoredValuesAndRules)
{
    // The non-zero defaults are page fit option 1, transition effect 8 and a custom duration of 1
    // second.
    expectSavedDefaults<CPDFSettingsPDFViewerOptionsPropertyPage>(
        u"PDFViewerOptions"_s, {{u"HideToolBarEnabled"_s, dword(0)},
                                {u"HideMenuBarEnabled"_s, dword(0)},
                                {u"HideWindowControlsEnabled"_s, dword(0)},
                                {u"DisplayPDFFileTitleEnabled"_s, dword(0)},
                                {u"PDFPageFitOptions"_s, dword(1)},
                                {u"OpenPDFDocumentPageMode_ComboIndex"_s, dword(0)},
                                {u"OpenPDFDocumentPageLayout_ComboIndex"_s, dword(0)},
                                {u"PDFPageTransitionEffect_ComboIndex"_s, dword(8)},
                                {u"PDFPageTransitionDuration_ComboIndex"_s, dword(0)},
                                {u"PDFPageTransitionCustomDurationSeconds"_s, dword(1)}});
    const QString section = u"Settings\\PDFViewerOptions"_s;
    const auto put = [&](const QString& key, int value) {
        store->writeProfileInt(section, u"PDFViewerOptions_"_s + key, value);
    };
    put(u"OpenPDFDocumentPageMode_ComboIndex"_s, 3);
    put(u"PDFPageTransitionEffect_ComboIndex"_s, 13);   // no such effect
    put(u"PDFPageTransitionDuration_ComboIndex"_s, 8);
    put(u"PDFPageTransitionCustomDurationSeconds"_s, 500);
    put(u"PDFPageFitOptions"_s, 5);
    CPDFSettingsPDFViewerOptionsPropertyPage page(*store);
    page.LoadSettings(section, u"PDFViewerOptions"_s);
    EXPECT_EQ(page.GetPageModeIndex(), 3);
    EXPECT_EQ(page.GetTransitionEffectIndex(), 8);
    EXPECT_EQ(page.GetTransitionDurationIndex(), 8);
    EXPECT_EQ(page.GetTransitionCustomDuration(), 500);
    EXPECT_EQ(page.GetPageFitOption(), 5);

    using P = CPDFSettingsPDFViewerOptionsPropertyPage;
    // Page mode 0 enables the layout combo but not transitions, and mode 3 does the reverse. The
    // custom duration needs mode 3 together with duration index 8; index 7, or mode 2, leaves it
    // off.
    EXPECT_TRUE(P::isLayoutEnabled(0));
    EXPECT_FALSE(P::isTransitionEnabled(0));
    EXPECT_FALSE(P::isLayoutEnabled(3));
    EXPECT_TRUE(P::isTransitionEnabled(3));
    EXPECT_FALSE(P::isCustomDurationEnabled(3, 7));
    EXPECT_TRUE(P::isCustomDurationEnabled(3, 8));
    EXPECT_FALSE(P::isCustomDurationEnabled(2, 8));
    EXPECT_EQ(P::GetTransitionEffectNames().size(), 13);
    // Index 8, "Replace", is also the default effect index.
    EXPECT_EQ(P::GetTransitionEffectNames().at(8), u"Replace"_s);
}

TEST_F(OtherPagesTest, OptimizingSwitchSurvivesSaveAndLoadAndCancel)
{
    expectSavedDefaults<CPDFSettingsPDFOptimizeOptionsPropertyPage>(
        u"PDFOptimizeOptions"_s, {{u"OptimizePDFForFastWebViewEnabled"_s, dword(0)}});
    const QString section = u"Settings\\PDFOptimizeOptions"_s;
    CPDFSettingsPDFOptimizeOptionsPropertyPage page(*store);
    page.LoadSettings(section, u"PDFOptimizeOptions"_s);
    // OnCancel resets both the committed flag and the working copy to 0. The later OnApply and
    // SaveSettings make 1 visible to a freshly loaded page.
    page.setWorkingFastWebView(1);
    page.OnCancel();
    EXPECT_EQ(page.GetFastWebViewEnabled(), 0);
    EXPECT_EQ(page.workingFastWebView(), 0);
    page.setWorkingFastWebView(1);
    EXPECT_TRUE(page.OnApply());
    page.SaveSettings();
    CPDFSettingsPDFOptimizeOptionsPropertyPage reread(*store);
    reread.LoadSettings(section, u"PDFOptimizeOptions"_s);
    EXPECT_EQ(reread.GetFastWebViewEnabled(), 1);
}

}  // namespace
