/*
 * Reads and writes the viewer page's ten values between the profile and the page's committed copy,
 * and supplies the fixed text lists its controls show. readValues builds a fresh WorkingValues
 * from the profile and passes it to takeReadValues. writeValues stores only the committed copy, so
 * edits still in the working copy reach the profile only after they are committed.
 */
#include "settings/pdfsettingspdfvieweroptionspropertypage.h"

#include "settings/storedindex.h"

namespace tamvero::settings {
namespace {

using namespace Qt::StringLiterals;

// Each value uses the same key constant for reading and for writing, so renaming a key here
// changes both sides.
constexpr auto kHideToolBar = u"HideToolBarEnabled";
constexpr auto kHideMenuBar = u"HideMenuBarEnabled";
constexpr auto kHideWindowControls = u"HideWindowControlsEnabled";
constexpr auto kDisplayTitle = u"DisplayPDFFileTitleEnabled";
constexpr auto kPageFit = u"PDFPageFitOptions";
constexpr auto kPageMode = u"OpenPDFDocumentPageMode_ComboIndex";
constexpr auto kPageLayout = u"OpenPDFDocumentPageLayout_ComboIndex";
constexpr auto kEffect = u"PDFPageTransitionEffect_ComboIndex";
constexpr auto kDuration = u"PDFPageTransitionDuration_ComboIndex";
constexpr auto kCustomDuration = u"PDFPageTransitionCustomDurationSeconds";

}  // namespace

using ViewerOptionsPage = CPDFSettingsPDFViewerOptionsPropertyPage;

ViewerOptionsPage::CPDFSettingsPDFViewerOptionsPropertyPage(platform::ProfileStore& store)
    : ValuesPage(u"PDF Viewer Options"_s, u"PDF Viewer Options"_s, store)
{
}

QStringList ViewerOptionsPage::GetTransitionEffectNames()
{
    // A position in this list is the stored effect index, so the order must stay fixed. The struct
    // default 8 selects "Replace", and the count 13 used when reading equals the list's length.
    return {u"Blinds"_s, u"Box"_s,   u"Cover"_s, u"Dissolve"_s, u"Fade"_s,
            u"Fly"_s,    u"Glitter"_s, u"Push"_s, u"Replace"_s,  u"Split"_s,
            u"Uncover"_s, u"Wipe"_s,  u"Random"_s};
}

QStringList ViewerOptionsPage::pageFitTexts()
{
    return {u"Fit width"_s,       u"Fit height"_s,        u"Fit window"_s,
            u"Fit visible"_s,     u"Fit visible width"_s, u"Fit visible height"_s};
}

QStringList ViewerOptionsPage::pageModeComboTexts()
{
    return {u"Default"_s, u"Show bookmarks (if contains)"_s, u"Show thumbnails"_s,
            u"Full screen"_s};
}

QStringList ViewerOptionsPage::pageLayoutComboTexts()
{
    return {u"Default"_s,             u"Single page"_s,         u"One column"_s,
            u"Two columns (left)"_s,  u"Two columns (right)"_s, u"Two pages (left)"_s,
            u"Two pages (right)"_s};
}

QStringList ViewerOptionsPage::durationComboTexts()
{
    // The ninth entry, at index 8, is "Custom". This equals kCustomDurationIndex, the one duration
    // that enables the custom seconds field.
    return {u"1 second"_s,  u"2 seconds"_s,  u"3 seconds"_s,  u"4 seconds"_s, u"5 seconds"_s,
            u"10 seconds"_s, u"15 seconds"_s, u"30 seconds"_s, u"Custom"_s};
}

void ViewerOptionsPage::readValues(const PageProfile& profile)
{
    WorkingValues v;
    v.hideToolBar = readStoredSwitch(profile, kHideToolBar, 0);
    v.hideMenuBar = readStoredSwitch(profile, kHideMenuBar, 0);
    v.hideWindowControls = readStoredSwitch(profile, kHideWindowControls, 0);
    v.displayDocumentTitle = readStoredSwitch(profile, kDisplayTitle, 0);
    // Each index read passes the struct's default as its third argument. The fourth argument is
    // the length of the matching text list: 6 fits, 4 modes, 7 layouts, 13 effects and 9
    // durations.
    v.pageFit = readStoredIndex(profile, kPageFit, 1, 6);
    v.pageMode = readStoredIndex(profile, kPageMode, 0, 4);
    v.pageLayout = readStoredIndex(profile, kPageLayout, 0, 7);
    v.transitionEffect = readStoredIndex(profile, kEffect, 8, 13);
    v.transitionDuration = readStoredIndex(profile, kDuration, 0, 9);
    // Seconds outside 1 to 500 fall back to 1 rather than being clamped: a stored 600 or 0 reads
    // as 1, while a stored 30 stays 30.
    const int seconds = profile.readInt(kCustomDuration, 1);
    v.customDuration = seconds >= kCustomDurationMinimum && seconds <= kCustomDurationMaximum
                           ? seconds
                           : 1;
    takeReadValues(v);
}

void ViewerOptionsPage::writeValues(PageProfile& profile) const
{
    const WorkingValues& v = m_committed;
    profile.writeInt(kHideToolBar, v.hideToolBar);
    profile.writeInt(kHideMenuBar, v.hideMenuBar);
    profile.writeInt(kHideWindowControls, v.hideWindowControls);
    profile.writeInt(kDisplayTitle, v.displayDocumentTitle);
    profile.writeInt(kPageFit, v.pageFit);
    profile.writeInt(kPageMode, v.pageMode);
    profile.writeInt(kPageLayout, v.pageLayout);
    profile.writeInt(kEffect, v.transitionEffect);
    profile.writeInt(kDuration, v.transitionDuration);
    profile.writeInt(kCustomDuration, v.customDuration);
}

}  // namespace tamvero::settings
