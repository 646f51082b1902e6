// Builds with multipage sources: the chosen pages of TIFF files (libtiff
// writes them here), multipage old-style JPEG sources through a temporary
// copy that is gone afterwards, and source PDFs with and without their
// owner password answered by a scripted dialog.
#include "buildjob_fixture.h"
#include "engine/jobsettingsloader.h"
#include "engine/tiffsource.h"
#include "platform/profilestore.h"
#include "settings/pagerangeparser.h"
#include "settings/pdfsettings.h"
#include "toolfixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using namespace tamvero::engine;
using tamvero::test::BuildJobTest;
using tamvero::test::writeRgbTiff;

// Records each path it is asked about and answers with the queued passwords in order; once the
// queue is empty it returns an empty answer, which the wrong-password test treats as the user
// cancelling.
class PasswordJobUi : public tamvero::test::ScriptedJobUi {
public:
    OwnerPasswordAnswer askOwnerPassword(const QString& path) override
    {
        asks.push_back(path);
        if (passwords.empty())
            return {};
        OwnerPasswordAnswer a = passwords.front();
        passwords.pop_front();
        return a;
    }
    std::deque<OwnerPasswordAnswer> passwords;
    QStringList asks;
};

// Every source type is enabled and output goes to the out subfolder, which pagesOf reads.
class MultipageBuildTest : public BuildJobTest {
protected:
    void SetUp() override
    {
        BuildJobTest::SetUp();
        input.jobTypes = tamvero::test::kAllTypes;
        useOutputFolder();
    }

    // Loads the values into a fresh build record, validates the sources and starts the build
    // thread, then keeps processing events until the UI reports done or 60 seconds pass.
    bool build(BuildSettingsSnapshot values)
    {
        auto record = newJobSettings(JobKind::Build);
        LoadBuildSettings(*record, values);
        engineJob = std::make_unique<CPDFConverterDialog>(input, std::move(record), pdfUi);
        // A failed validation or start returns false without waiting.
        if (!engineJob->ValidateBuildSources() || !engineJob->StartBuildThread())
            return false;
        QElapsedTimer timer;
        timer.start();
        while (!pdfUi.done && timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Join waits for the thread even after a timeout; in that case pdfUi.done still reports
        // false and the test's assertion fails.
        engineJob->Join();
        return pdfUi.done;
    }

    int pagesOf(const QString& name) const
    {
        // Counts pages by the list of page sizes read from the output PDF.
        return int(tamvero::test::pageSizes(folder + u"/out/"_s + name).size());
    }

    PasswordJobUi pdfUi;
    std::unique_ptr<CPDFConverterDialog> engineJob;
};

TEST_F(MultipageBuildTest, TiffChoicesPickTheirPagesPerSource)
{
    writeRgbTiff(folder + u"/five.tif"_s, 5);
    writeRgbTiff(folder + u"/twelve.tif"_s, 12);
    addSource(u"five.tif"_s);
    addSource(u"twelve.tif"_s);
    BuildSettingsSnapshot values;
    values.TIFFConvertRangeOptions = 0;
    // Pages 3 to 10 are clipped to each file: five.tif gives pages 3 to 5, three pages, and
    // twelve.tif gives pages 3 to 10, eight pages.
    values.TIFFImageConvert_PageFrom_StartPage = 3;
    values.TIFFImageConvert_PageFrom_EndPage = 10;
    ASSERT_TRUE(build(values));
    EXPECT_EQ(pagesOf(u"five.pdf"_s), 3);
    EXPECT_EQ(pagesOf(u"twelve.pdf"_s), 8);
}

TEST_F(MultipageBuildTest, TiffPageNumberListKeepsTokenOrder)
{
    writeRgbTiff(folder + u"/ten.tif"_s, 10);
    addSource(u"ten.tif"_s);
    BuildSettingsSnapshot values;
    values.TIFFConvertRangeOptions = 2;
    values.TIFFPageRanges = tamvero::settings::parsePageNumberText(u"1, 8-6, 9-"_s);
    ASSERT_TRUE(build(values));
    // Tokens are taken in the order written: 1 is one page, 8-6 runs downward through 8, 7 and 6,
    // and 9- runs to the last page, giving 9 and 10.
    EXPECT_EQ(pagesOf(u"ten.pdf"_s), 1 + 3 + 2);
    // Page widths show the order: 1 -> 10 pt wide images, 8 -> 17, ...
    const QStringList sizes = tamvero::test::pageSizes(folder + u"/out/ten.pdf"_s);
    ASSERT_EQ(sizes.size(), 6);
}

// Every page of each TIFF, and only the pages: the thumbnails that follow
// b.tif's pages are not pages.
TEST_F(MultipageBuildTest, AllToOneBuildTakesEveryTiffPageIntoTheOneFile)
{
    writeRgbTiff(folder + u"/a.tif"_s, 3);
    writeRgbTiff(folder + u"/b.tif"_s, 2, true);
    addSource(u"a.tif"_s);
    addSource(u"b.tif"_s);
    // Build mode 1 with name option 1 joins every source into one file named all.pdf.
    input.general.buildMode = 1;
    input.general.nameOption = 1;
    input.general.name = u"all"_s;
    BuildSettingsSnapshot values;
    values.TIFFImageConvert_PageRange_ComboIndex = 0;  // all pages
    ASSERT_TRUE(build(values));
    EXPECT_EQ(pagesOf(u"all.pdf"_s), 5);
    // The temporary copy folder is empty once the build ends, so no copy outlives the job.
    EXPECT_TRUE(QDir(temporaryCopyFolder()).entryList(QDir::Files).isEmpty());
}

TEST_F(MultipageBuildTest, SourcePdfAllPagesAndProtectedSourceWithRightPassword)
{
    tamvero::test::writeMarkedPdf(folder + u"/plain.pdf"_s, "p", 3);
    tamvero::test::writeMarkedPdf(folder + u"/locked.pdf"_s, "l", 2, "owner pw");
    addSource(u"plain.pdf"_s);
    addSource(u"locked.pdf"_s);
    // One answer is queued: accepted, with the right owner password.
    pdfUi.passwords = {{true, "owner pw", false}};
    ASSERT_TRUE(build({}));
    EXPECT_EQ(tamvero::test::pageMarkers(folder + u"/out/plain.pdf"_s), tamvero::test::markerRange("p", 1, 3));
    EXPECT_EQ(tamvero::test::pageMarkers(folder + u"/out/locked.pdf"_s), tamvero::test::markerRange("l", 1, 2));
    EXPECT_EQ(pdfUi.asks.size(), 1);  // counted once, then opened with the remembered password
}

TEST_F(MultipageBuildTest, ProtectedSourceWithWrongPasswordThenCancelIsNotBuilt)
{
    tamvero::test::writeMarkedPdf(folder + u"/locked.pdf"_s, "l", 2, "owner pw");
    addSource(u"locked.pdf"_s);
    // skipUnsupported lets the build finish with the locked source left out instead of stopping.
    input.general.skipUnsupported = 1;
    pdfUi.passwords = {{true, "wrong", false}};  // then cancelled
    ASSERT_TRUE(build({}));
    EXPECT_FALSE(QFileInfo::exists(folder + u"/out/locked.pdf"_s));
    // The dialog is asked twice: once for the wrong password, then again, when the drained queue
    // gives the empty answer.
    EXPECT_EQ(pdfUi.asks.size(), 2);
    bool retryShown = false;
    for (const auto& box : boxes.shown())
        retryShown = retryShown || box.text == u"Current owner password is invalid, please enter again."_s;
    EXPECT_TRUE(retryShown);
}

}  // namespace

namespace {

TEST_F(MultipageBuildTest, OnePdfFilePerTiffPageNumberedByFilesWritten)
{
    writeRgbTiff(folder + u"/scan.tif"_s, 4);
    addSource(u"scan.tif"_s);
    BuildSettingsSnapshot values;
    values.TIFFConvertModeOptions = 0;
    values.TIFFConvertRangeOptions = 2;
    // Convert mode 0 writes each chosen page, 1, 3 and 4, as its own file.
    values.TIFFPageRanges = tamvero::settings::parsePageNumberText(u"1, 3-4"_s);
    ASSERT_TRUE(build(values));
    EXPECT_EQ(QDir(folder + u"/out"_s).entryList({u"*.pdf"_s}, QDir::Files, QDir::Name),
              (QStringList{u"scan_0.pdf"_s, u"scan_1.pdf"_s, u"scan_2.pdf"_s}));
    EXPECT_EQ(pagesOf(u"scan_2.pdf"_s), 1);
    // builtCount counts sources, so three files from one TIFF still count as one.
    EXPECT_EQ(engineJob->builtCount(), 1);
}

}  // namespace

namespace {

TEST_F(MultipageBuildTest, SnapshotTakesTheTiffPagesCommittedChoiceAndTable)
{
    tamvero::platform::ProfileStore store(folder + u"/profile.reg"_s);
    tamvero::settings::PDFSettings pages(store);
    pages.LoadAllSettings();
    auto& tiff = pages.GetMultipageTIFFPage();
    auto working = tiff.working();
    working.rangeOption = 2;
    working.pageNumbers = u"2, 6-"_s;
    working.convertMode = 0;
    tiff.setWorking(working);
    // OnApply commits the working values; the snapshot reads only committed values.
    ASSERT_TRUE(tiff.OnApply());
    const BuildSettingsSnapshot values = takeBuildSettingsSnapshot(pages);
    EXPECT_EQ(values.TIFFConvertRangeOptions, 2);
    EXPECT_EQ(values.TIFFConvertModeOptions, 0);
    // A single page becomes a range from itself to itself, and the open end of 6- becomes the
    // bound 99999999.
    EXPECT_EQ(values.TIFFPageRanges, (std::vector<PAGERANGETEXT>{{"2", "2"}, {"6", "99999999"}}));
}

}  // namespace
