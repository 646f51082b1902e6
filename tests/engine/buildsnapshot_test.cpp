// The build's snapshot of the settings pages carries the committed values of
// the Page Options, Document Info, Image Layout, Security, Viewer Options and
// Optimizing pages, read from the profile and applied through the pages.
#include "engine/jobsettingsloader.h"
#include "platform/dataprotection.h"
#include "platform/profilestore.h"
#include "settings/pdfsettings.h"
#include "support/isolatedxdg.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using namespace tamvero;

// Tests of this fixture use root() as the base path for the key file and the profile they write.
class BuildSnapshotTest : public test::IsolatedXdgTest {};

TEST_F(BuildSnapshotTest, SnapshotCarriesThePagesCommittedValues)
{
    // Data protection uses a key file under root() for this test; the closing resetUser() without
    // a path undoes this before the test ends.
    platform::DataProtection::resetUser(root() + u"/protect.key"_s);
    platform::ProfileStore store(root() + u"/profile.reg"_s);
    // Writes an integer under section "Settings\<page>" with value name "<page>_<key>"; for
    // example PDFSecurity and SecurityLevel go to Settings\PDFSecurity, PDFSecurity_SecurityLevel.
    const auto put = [&](const QString& page, const QString& key, int value) {
        store.writeProfileInt(u"Settings\\"_s + page, page + u"_"_s + key, value);
    };
    // Same layout for strings; lengths are stored as text such as "100.500" and the snapshot is
    // expected to hold them as doubles (100.5).
    const auto putText = [&](const QString& page, const QString& key, const QString& value) {
        store.writeProfileString(u"Settings\\"_s + page, page + u"_"_s + key, value);
    };
    put(u"PDFPageOptions"_s, u"PageSizeOptions"_s, 1);
    put(u"PDFPageOptions"_s, u"PageSizeUnits_ComboIndex"_s, 0);
    putText(u"PDFPageOptions"_s, u"PageSizeCustomWidth"_s, u"100.500"_s);
    putText(u"PDFPageOptions"_s, u"PageSizeMarginLeft"_s, u"5.000"_s);
    put(u"PDFPageOptions"_s, u"ImagesPerPageImages_ComboIndex"_s, 3);
    putText(u"DocumentInfo"_s, u"Title"_s, u"Album"_s);
    put(u"ImageLayout"_s, u"ImageFitIntoPDFPageOptions"_s, 2);
    put(u"ImageLayout"_s, u"ImageFitIntoPDFPage_ScalingFactors"_s, 150);
    put(u"PDFSecurity"_s, u"SecurityLevel"_s, 4);
    put(u"PDFSecurity"_s, u"OwnerPasswordEnabled"_s, 1);
    // The password is stored protected, under its own value name; the snapshot is expected to
    // carry the plain "owner" again.
    putText(u"PDFSecurity"_s, u"OwnerPassword"_s,
            platform::DataProtection::user().protect(u"owner"_s, u"PDFSecurity_OwnerPassword"_s));
    put(u"PDFSecurity"_s, u"DisableAssemblePermission"_s, 1);
    put(u"PDFViewerOptions"_s, u"OpenPDFDocumentPageMode_ComboIndex"_s, 3);
    put(u"PDFViewerOptions"_s, u"PDFPageTransitionEffect_ComboIndex"_s, 12);
    put(u"PDFOptimizeOptions"_s, u"OptimizePDFForFastWebViewEnabled"_s, 1);

    // The pages read their committed values from this store; anything never written keeps the
    // page's default.
    settings::PDFSettings pages(store);
    pages.LoadAllSettings();
    // A working edit that was never applied does not reach the build.
    auto info = pages.GetDocumentInfoPage().working();
    info.author = u"not applied"_s;
    pages.GetDocumentInfoPage().setWorking(info);

    const engine::BuildSettingsSnapshot values = engine::takeBuildSettingsSnapshot(pages);
    EXPECT_EQ(values.PageSizeOptions, 1);
    EXPECT_EQ(values.PageSizeUnits_ComboIndex, 0);
    EXPECT_DOUBLE_EQ(values.PageSizeCustomWidth, 100.5);
    // Never written, so these checks (custom height 2.0, horizontal position 1, print permission
    // 0) see the pages' defaults.
    EXPECT_DOUBLE_EQ(values.PageSizeCustomHeight, 2.0);
    EXPECT_DOUBLE_EQ(values.PageSizeMarginLeft, 5.0);
    EXPECT_EQ(values.ImagesPerPageImages_ComboIndex, 3);
    EXPECT_EQ(values.Title, u"Album"_s);
    EXPECT_EQ(values.Author, QString());
    EXPECT_EQ(values.ImageFitIntoPDFPageOptions, 2);
    EXPECT_EQ(values.ImageFitIntoPDFPage_ScalingFactors, 150);
    EXPECT_EQ(values.ImagePositionHorizontal_ComboIndex, 1);
    EXPECT_EQ(values.SecurityLevel, 4);
    EXPECT_EQ(values.OwnerPasswordEnabled, 1);
    EXPECT_EQ(values.OwnerPassword, u"owner"_s);
    EXPECT_EQ(values.DisableAssemblePermission, 1);
    EXPECT_EQ(values.DisablePrintPermission, 0);
    EXPECT_EQ(values.OpenPDFDocumentPageMode_ComboIndex, 3);
    EXPECT_EQ(values.PDFPageTransitionEffect_ComboIndex, 12);
    // Thirteen names, so transition index 12 is the last entry.
    EXPECT_EQ(values.TransitionNames.size(), 13);
    EXPECT_EQ(values.OptimizePDFForFastWebViewEnabled, 1);

    // The job is reset, then filled from the snapshot: the fast-web-view flag of 1 must turn into
    // Linearize 1 and a " linearize=true " entry in the document option list.
    engine::PDFJobSettings job;
    engine::ResetJobSettings(job);
    engine::LoadBuildSettings(job, values);
    EXPECT_EQ(job.Linearize, 1);
    EXPECT_NE(job.DocumentOptionList.find(" linearize=true "), std::string::npos);
    platform::DataProtection::resetUser();
}

}  // namespace
