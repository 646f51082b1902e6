/*
 * Reads and writes the image-layout values in the profile and supplies the texts of the page's
 * combo boxes. readValues checks each combo index against the row count of the combo it drives,
 * and each typed number against the page's minimum and maximum. A stored value outside its range
 * falls back to the default. writeValues stores the committed values, so only applied settings
 * reach the profile. The order of each static text list fixes what every stored index means.
 */
#include "settings/pdfsettingsimagelayoutpropertypage.h"

#include "settings/storedindex.h"

namespace tamvero::settings {
namespace {

using namespace Qt::StringLiterals;

// Profile key names. readValues and writeValues use the same ten, so renaming one leaves the old
// stored value unread and puts the default in its place.
constexpr auto kRotationOption = u"ImageRotationOptions";
constexpr auto kRotationIndex = u"RotationDegreeForAllImage_ComboIndex";
constexpr auto kHorizontal = u"ImagePositionHorizontal_ComboIndex";
constexpr auto kVertical = u"ImagePositionVertical_ComboIndex";
constexpr auto kFitOption = u"ImageFitIntoPDFPageOptions";
constexpr auto kScalingAuto = u"ImageFitIntoPDFPage_ScalingAuto_ComboIndex";
constexpr auto kWithoutScaling = u"ImageFitIntoPDFPage_WithoutScaling_ComboIndex";
constexpr auto kResolutionIndex = u"ImageFitIntoPDFPage_DPISettings_ComboIndex";
constexpr auto kCustomResolution = u"ImageFitIntoPDFPage_DPISettings_Custom";
constexpr auto kScalingFactor = u"ImageFitIntoPDFPage_ScalingFactors";

// A stored whole number inside the field's range, else the default.
int readRanged(const PageProfile& profile, QStringView key, int defaultValue, int minimum,
               int maximum)
{
    // Out-of-range values take the default, not the nearest limit. Example: a stored scaling
    // factor of 0, with the range 1 to 6400, gives 100 rather than 1.
    const int stored = profile.readInt(key, defaultValue);
    return stored >= minimum && stored <= maximum ? stored : defaultValue;
}

}  // namespace

using ImageLayoutPage = CPDFSettingsImageLayoutPropertyPage;

ImageLayoutPage::CPDFSettingsImageLayoutPropertyPage(platform::ProfileStore& store)
    : ValuesPage(u"PDF / Image Layout"_s, u"PDF / Image Layout"_s, store)
{
}

QStringList ImageLayoutPage::rotationComboTexts()
{
    return {u"0 degree"_s, u"90 degrees"_s, u"180 degrees"_s, u"270 degrees"_s};
}

QStringList ImageLayoutPage::horizontalComboTexts()
{
    return {u"Left"_s, u"Center"_s, u"Right"_s};
}

QStringList ImageLayoutPage::verticalComboTexts()
{
    return {u"Top"_s, u"Center"_s, u"Bottom"_s};
}

QStringList ImageLayoutPage::scalingAutoComboTexts()
{
    return {u"Fit into the destination PDF page while preserving aspect ratio"_s,
            u"Stretch to the destination PDF page in horizontal and vertical direction"_s,
            u"Stretch to the destination PDF page in horizontal or vertical direction"_s};
}

QStringList ImageLayoutPage::withoutScalingComboTexts()
{
    return {u"Only position source PDF page or image without scaling and clipping"_s,
            u"Place and clipping source PDF page or image if it exceeds the destination PDF page"_s};
}

QStringList ImageLayoutPage::resolutionComboTexts()
{
    // Fifteen entries: Default at index 0, thirteen fixed resolutions at 1 to 13, and Custom at
    // 14. Index 14 is kCustomResolutionIndex, which enables the custom field. readValues passes 15
    // as this combo's count.
    QStringList texts{u"Default"_s};
    for (int dpi : {72, 96, 100, 144, 150, 200, 288, 300, 400, 600, 1200, 2400, 2540})
        texts.append(QString::number(dpi) + u" dpi"_s);
    texts.append(u"Custom"_s);
    return texts;
}

void ImageLayoutPage::readValues(const PageProfile& profile)
{
    WorkingValues v;
    // Each count equals its number of choices: 2 rotation options, 4 rotation texts, 3 positions,
    // 3 fit options, and 3 and 2 scaling texts. The position default 1 is Center in both position
    // lists.
    v.rotationOption = readStoredIndex(profile, kRotationOption, RotationPerFile, 2);
    v.rotationIndex = readStoredIndex(profile, kRotationIndex, 0, 4);
    v.horizontalPosition = readStoredIndex(profile, kHorizontal, 1, 3);
    v.verticalPosition = readStoredIndex(profile, kVertical, 1, 3);
    v.fitOption = readStoredIndex(profile, kFitOption, ScalingAutomatically, 3);
    v.scalingAutoIndex = readStoredIndex(profile, kScalingAuto, 0, 3);
    v.withoutScalingIndex = readStoredIndex(profile, kWithoutScaling, 0, 2);
    v.resolutionIndex = readStoredIndex(profile, kResolutionIndex, 0, 15);
    v.customResolution = readRanged(profile, kCustomResolution, 72, kCustomResolutionMinimum,
                                    kCustomResolutionMaximum);
    v.scalingFactor = readRanged(profile, kScalingFactor, 100, kScalingFactorMinimum,
                                 kScalingFactorMaximum);
    takeReadValues(v);
}

void ImageLayoutPage::writeValues(PageProfile& profile) const
{
    const WorkingValues& v = m_committed;
    profile.writeInt(kRotationOption, v.rotationOption);
    profile.writeInt(kRotationIndex, v.rotationIndex);
    profile.writeInt(kHorizontal, v.horizontalPosition);
    profile.writeInt(kVertical, v.verticalPosition);
    profile.writeInt(kFitOption, v.fitOption);
    profile.writeInt(kScalingAuto, v.scalingAutoIndex);
    profile.writeInt(kWithoutScaling, v.withoutScalingIndex);
    profile.writeInt(kResolutionIndex, v.resolutionIndex);
    profile.writeInt(kCustomResolution, v.customResolution);
    profile.writeInt(kScalingFactor, v.scalingFactor);
}

}  // namespace tamvero::settings
