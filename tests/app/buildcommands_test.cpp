// The build command and its source list: a build asked while the file
// browser list still lists its folder waits for every row without holding
// up the window, then builds them; many rows are taken in turns.
#include "apptestsupport.h"
#include "support/listingwait.h"
#include "support/scriptedmessageboxes.h"

#include "app/buildcommands.h"
#include "app/buildsourcecollector.h"
#include "app/mainframe.h"
#include "browser/ui/rightfilelistview.h"
#include "engine/ui/buildjobdialog.h"
#include "filelists/listprofile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>

#include <functional>

#include <gtest/gtest.h>

using namespace tamvero;
using namespace tamvero::app;
using browser::CRightFileListView;

namespace {

// Spins the event loop in slices of up to 10 ms until done() holds or ms milliseconds pass, then
// asks done() once more, so a condition met in the last slice still counts.
bool processUntil(const std::function<bool()>& done, int ms = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class BuildCommandsTest : public test::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        CTamveroManagerApp& app = startApp({});
        ASSERT_TRUE(app.InitInstance());
        frame = app.GetMainFrame();
        browser = frame->GetRightFileListView();
        // Waits out the listing of the start folder so each test begins with an idle browser list.
        ASSERT_TRUE(test::waitForListing(*browser));  // the start folder
        commands = std::make_unique<BuildCommands>(*frame);
        commands->install();
        // Samples, at the moment each build dialog appears, whether the browser was still listing
        // and how many rows GetFileIndexList(true) gave.
        commands->setDialogHook([this](engine::ui::BuildJobDialog&) {
            ++dialogs;
            listingWhenBuilt = browser->isListing();
            sourcesWhenBuilt = browser->GetFileIndexList(true).size();
        });
    }
    void TearDown() override
    {
        commands.reset();
        AppTest::TearDown();
    }
    QString imageFolder(const QString& name, int count)
    {
        const QString folder = root() + QLatin1Char('/') + name;
        QDir().mkpath(folder);
        for (int i = 0; i < count; ++i) {
            QImage image(24, 16, QImage::Format_RGB32);
            // Hues step by 10 degrees and wrap at 360; names are zero-padded to two digits, e.g. i
            // = 7 gives 07.png.
            image.fill(QColor::fromHsv(i * 10 % 360, 200, 200));
            image.save(folder + QStringLiteral("/%1.png").arg(i, 2, 10, QLatin1Char('0')));
        }
        return folder;
    }
    void startListing(const QString& folder)
    {
        browser->SetCurrentFolder(folder);
        browser->ListFolder(folder);
    }

    CMainFrame* frame = nullptr;
    CRightFileListView* browser = nullptr;
    std::unique_ptr<BuildCommands> commands;
    int dialogs = 0;
    bool listingWhenBuilt = true;
    std::size_t sourcesWhenBuilt = 0;
};

TEST_F(BuildCommandsTest, ABuildAskedDuringAListingStartsOnceEveryRowIsIn)
{
    test::ScriptedMessageBoxes boxes;
    const QString folder = imageFolder(QStringLiteral("images"), 30);
    // From row 0 on, so even these 30 rows go the turn-by-turn way a large folder takes.
    commands->setSourcesTakenInTurnsFrom(0);  // as for a large folder
    // Holds the rows back long enough that the listing is still open while both build requests are
    // made.
    browser->setListingStreamAfterMs(60000);
    startListing(folder);
    ASSERT_TRUE(browser->isListing());
    // Both requests return at once; the second replaces the first.
    EXPECT_FALSE(frame->BuildFilesToPDF(true));
    EXPECT_FALSE(frame->BuildFilesToPDF(true));
    EXPECT_TRUE(browser->isListing());
    EXPECT_EQ(dialogs, 0);

    // Once the rows are in, the waiting build must start by itself; the hook then sees the listing
    // finished and all 30 rows present.
    ASSERT_TRUE(processUntil([&] { return dialogs > 0 && !frame->IsBuildRunning(); }));
    EXPECT_FALSE(listingWhenBuilt);
    EXPECT_EQ(sourcesWhenBuilt, 30u);
    EXPECT_TRUE(commands->lastBuildProblems().isEmpty()) << commands->lastBuildProblems().join(u'\n').toStdString();
    // One PDF per image lands in the image folder: 30 files.
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), 30);
    // The finished build relists the folder; after that listing and one more event round, a count
    // still at 1 shows the replaced request never ran.
    ASSERT_TRUE(test::waitForListing(*browser));  // the build's refresh
    QApplication::processEvents();
    EXPECT_EQ(dialogs, 1);
}

TEST_F(BuildCommandsTest, ANewListingDropsTheBuildThatWaitedForTheOldOne)
{
    test::ScriptedMessageBoxes boxes;
    const QString folder = imageFolder(QStringLiteral("images"), 5);
    const QString other = imageFolder(QStringLiteral("other"), 0);
    browser->setListingStreamAfterMs(60000);
    startListing(folder);
    EXPECT_FALSE(frame->BuildFilesToPDF(true));
    // An empty folder listed before the first folder's rows arrive must drop the build that waited
    // for them.
    startListing(other);  // the user went elsewhere before the rows came
    ASSERT_TRUE(test::waitForListing(*browser));
    // Two extra event rounds give a dropped build the chance to show its dialog or write a PDF
    // before the checks.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty());
}

// The collector takes the file rows in the order given and hands them over
// in a later turn; records replaced meanwhile drop it.
TEST(BuildSourceCollector, TakesTheFileRowsInTurnsAndIsDroppedWithItsRecords)
{
    filelists::FileListCore list(filelists::buildListProfile());
    filelists::FileListItems records;
    for (const char* name : {"b.png", "a.jpg", "c.pdf"}) {
        auto record = std::make_unique<filelists::FileListItem>();
        record->szFileName = QString::fromLatin1(name);
        record->pszFullPath = QStringLiteral("/data/") + record->szFileName;
        records.push_back(std::move(record));
    }
    // Row 0 (b.png) is marked a directory, so the collector must leave it out.
    records.front()->dwAttributes = filelists::kAttributeDirectory;  // a folder is no source
    list.commitBatch(std::move(records));
    // Row 2 is c.pdf; its rotation must reach its BuildSource.
    list.GetItem(2)->szRotation = QStringLiteral("90");

    BuildSourceCollector collector;
    std::vector<engine::BuildSource> taken;
    bool done = false;
    const std::vector<filelists::FileListItem*>& rows = list.GetItemPointers();
    // The rows go in reversed (c.pdf, a.jpg, b.png); the result keeps that order minus the folder,
    // so taken[0] is c.pdf and taken[1] a.jpg.
    collector.start(list, {rows.rbegin(), rows.rend()}, [&](std::vector<engine::BuildSource> sources) {
        taken = std::move(sources);
        done = true;
    });
    EXPECT_FALSE(done);  // handed over in a later turn
    ASSERT_TRUE(processUntil([&] { return done; }));
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].path, u"/data/c.pdf");
    EXPECT_EQ(taken[0].rotation, u"90");
    EXPECT_EQ(taken[1].path, u"/data/a.jpg");
    EXPECT_FALSE(collector.isRunning());

    done = false;
    collector.start(list, {rows.begin(), rows.end()}, [&](std::vector<engine::BuildSource>) { done = true; });
    // Clearing replaces the records the collector was started on; it must stop without calling its
    // callback, which the extra processEvents round confirms.
    list.OnClearList();  // the records go
    processUntil([&] { return !collector.isRunning(); }, 5000);
    QApplication::processEvents();
    EXPECT_FALSE(collector.isRunning());
    EXPECT_FALSE(done);
}

}  // namespace
