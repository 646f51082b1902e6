// The four start-up modes, run in-process against a private profile.
#include "apptestsupport.h"
#include "support/listingwait.h"

#include "app/fontwarmup.h"
#include "app/mainframe.h"
#include "app/mainstatusbar.h"
#include "browser/ui/rightfilelistview.h"
#include "filelists/ui/filefilterdialog.h"
#include "platform/places.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tamvero;
using namespace tamvero::app;

namespace {

// Profile section holding the window placement, both shell-integration keys and the file-list view
// mode.
const QString kMainFrame = QStringLiteral("Main Frame");

class StartupTest : public test::AppTest {
protected:
    // Placement and shell-integration values as a previous normal run left them.
    void storePreviousRun()
    {
        // Writes into the profile the run will start from. Everything must be saved before
        // startApp, or the start would not see it.
        platform::ProfileStore& profile = freshProfile();
        WindowPlacement wp;
        // Checked unchanged by the settings-only and unreadable-list tests, so any start that
        // reads or rewrites the placement fails them.
        wp.setNormalRect(QRect(40, 30, 500, 400));
        writeWindowPlacement(profile, kMainFrame, QStringLiteral("Position"), wp);
        // Opposite to the first-start default, where integration is enabled, so a mode that
        // rewrote these keys would show up.
        profile.writeProfileInt(kMainFrame, QStringLiteral("ShellIntegrate_Enabled"), 0);
        profile.writeProfileInt(kMainFrame, QStringLiteral("ShellIntegrate_Disabled"), 1);
        ASSERT_TRUE(profile.save());
    }

    // Writes a hand-off list with CRLF endings: a banner line, blank lines, a current-folder
    // section naming the home folder and a selected-files section naming a.png. It returns the
    // list's path for the list modes.
    QString writeList()
    {
        const QString path = homeDir() + QStringLiteral("/tamextshl.out");
        test::writeFile(path, "banner\r\n\r\n<Current Folder>\r\n" + QFile::encodeName(homeDir())
                                  + "\r\n\r\n<Current Selected Files>\r\na.png\r\n");
        return path;
    }
};

// The window is shown and the settings are loaded once. Nothing signals the end until closeApp,
// whose close path saves the settings once and ends with kExitOk and no error line.
TEST_F(StartupTest, NormalStartShowsTheWindowAndEndsWhenItCloses)
{
    CTamveroManagerApp& app = startApp({});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(app.GetStartupMode(), kStartupNormal);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(m_sheet->loads, 1);
    EXPECT_EQ(m_finishedCount, 0);

    closeApp();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(m_finishedCount, 1);
    EXPECT_EQ(m_finishedCode, CTamveroManagerApp::kExitOk);
    EXPECT_EQ(m_sheet->saves, 1);
    EXPECT_TRUE(m_errors.isEmpty());
}

// With no stored profile the defaults hold: details view, folder tree shown, all file types
// listed, shell integration enabled.
TEST_F(StartupTest, FirstStartUsesDetailsViewVisibleTreeAndAllFiles)
{
    CTamveroManagerApp& app = startApp({});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.GetMainFrame();
    EXPECT_EQ(frame->GetRightFileListView()->GetViewMode(), CRightFileListView::kViewDetails);
    EXPECT_TRUE(frame->IsFolderTreeShown());
    EXPECT_FALSE(frame->IsShowingPDFFilesOnly());
    EXPECT_TRUE(frame->IsShellIntegrationEnabled());
}

TEST_F(StartupTest, NormalStartListsTheDesktopFolderWithItsFigures)
{
    // One file on the desktop, so the listing has exactly one entry to count.
    test::writeFile(platform::desktopFolder() + QStringLiteral("/one.png"), QByteArrayLiteral("x"));
    CTamveroManagerApp& app = startApp({});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.GetMainFrame();
    CRightFileListView* list = frame->GetRightFileListView();
    EXPECT_EQ(list->GetCurrentFolder(), platform::desktopFolder());
    // Listing finishes later than the start, so the count is read only after waitForListing. The
    // status bar's first pane then carries the total-files text and the second the selected-files
    // text.
    ASSERT_TRUE(test::waitForListing(*list));
    EXPECT_EQ(list->GetFileCount(), 1);
    EXPECT_EQ(frame->GetStatusBar()->GetPaneText(0), list->totalFilesStatusText());
    EXPECT_FALSE(frame->GetStatusBar()->GetPaneText(0).isEmpty());
    EXPECT_EQ(frame->GetStatusBar()->GetPaneText(1), list->selectedFilesStatusText());
}

TEST_F(StartupTest, StoredSwitchesAndViewModeAreRestored)
{
    platform::ProfileStore& profile = freshProfile();
    // Each stored value is the opposite of its first-start default, so a restore that fell back to
    // defaults fails.
    profile.writeProfileInt(QStringLiteral("Folders Tool Bar"), QStringLiteral("Show Folders Tree"), 0);
    profile.writeProfileInt(QStringLiteral("Folders Tool Bar"), QStringLiteral("Show PDF Files"), 1);
    profile.writeProfileInt(kMainFrame, QStringLiteral("ViewMode_FileListViewMode"),
                            CRightFileListView::kViewList);
    ASSERT_TRUE(profile.save());

    CTamveroManagerApp& app = startApp({});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.GetMainFrame();
    EXPECT_FALSE(frame->IsFolderTreeShown());
    EXPECT_TRUE(frame->IsShowingPDFFilesOnly());
    EXPECT_EQ(frame->GetRightFileListView()->GetViewMode(), CRightFileListView::kViewList);

    // The close path writes the switches back. Each read below passes the opposite value as its
    // default, so a missing key fails the check as well.
    closeApp();
    platform::ProfileStore& after = freshProfile();
    EXPECT_EQ(after.getProfileInt(QStringLiteral("Folders Tool Bar"), QStringLiteral("Show Folders Tree"), 1), 0);
    EXPECT_EQ(after.getProfileInt(QStringLiteral("Folders Tool Bar"), QStringLiteral("Show PDF Files"), 0), 1);
    EXPECT_EQ(after.getProfileInt(kMainFrame, QStringLiteral("ViewMode_FileListViewMode"), 0),
              CRightFileListView::kViewList);
}

TEST_F(StartupTest, StoredFileFilterIsInForceFromTheStart)
{
    // The filter kept in the profile decides what the file browser lists and
    // which types a build takes, in every start-up mode, whatever the stored
    // "Show PDF Files" switch; the switch only shows its checked state.
    struct Row {
        const char* name;
        QStringList switches;  // empty: normal start
        int showPdfSwitch;
        bool jpg, pdf;
        QString types;
        int listedFiles;  // normal start only: of one.jpg, two.png, three.pdf
    };
    const QString oneToOne = QStringLiteral("TamveroExt_ShlInvoke_FileList_OneToOne");
    // Desktop holds one.jpg, two.png and three.pdf. With JPEG and PDF on, .jpg and .pdf match and
    // two files are listed; with PDF alone only three.pdf is, giving 1. The list-mode row's -1 is
    // never compared. Each types string ends in a blank, as GetEnabledExtensions is expected to
    // give it.
    const std::vector<Row> rows = {
        {"normal, JPEG and PDF", {}, 0, true, true, QStringLiteral(".jpg .jpeg .pdf "), 2},
        {"normal, PDF with the switch on", {}, 1, false, true, QStringLiteral(".pdf "), 1},
        {"list mode, JPEG", {oneToOne, QString()}, 0, true, false, QStringLiteral(".jpg .jpeg "), -1},
    };
    for (const char* name : {"one.jpg", "two.png", "three.pdf"})
        test::writeFile(platform::desktopFolder() + u'/' + QLatin1String(name), QByteArrayLiteral("x"));
    const QString section = QStringLiteral("File Filter");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        platform::ProfileStore& profile = freshProfile();
        profile.writeProfileInt(QStringLiteral("Folders Tool Bar"), QStringLiteral("Show PDF Files"),
                                row.showPdfSwitch);
        profile.writeProfileInt(section, QStringLiteral("Criteria_FileFiltType"), 1);
        profile.writeProfileInt(section, QStringLiteral("Criteria_ShowJPGFile"), row.jpg);
        profile.writeProfileInt(section, QStringLiteral("Criteria_ShowPDFFile"), row.pdf);
        ASSERT_TRUE(profile.save());

        QStringList switches = row.switches;
        // The list-mode row carries an empty last switch; it is replaced by the path of a freshly
        // written list.
        if (!switches.isEmpty())
            switches.last() = writeList();
        CTamveroManagerApp& app = startApp(switches);
        QString typesAtBuild;
        // Set before InitInstance, so the build the list mode starts goes through this runner. It
        // records the types in force at that moment and reports success.
        app.SetBuildRunner([&typesAtBuild](CMainFrame& frame, bool) {
            typesAtBuild = frame.GetRightFileListView()->GetEnabledExtensions();
            return true;
        });
        ASSERT_TRUE(app.InitInstance());
        CMainFrame* frame = app.GetMainFrame();
        const CRightFileListView* list = frame->GetRightFileListView();
        const filelists::CFileFilterDialog& filter = list->fileFilterDialog();
        EXPECT_FALSE(filter.IsShowAllFiles());
        EXPECT_EQ(filter.GetShowJPGFile(), row.jpg);
        EXPECT_EQ(filter.GetShowPDFFile(), row.pdf);
        EXPECT_FALSE(filter.GetShowPNGFile());
        // The stored "Show PDF Files" switch only sets the check state: in the second row it is on
        // while the filter, not the switch, decides the types.
        EXPECT_EQ(frame->IsShowingPDFFilesOnly(), row.showPdfSwitch != 0);
        if (switches.isEmpty()) {
            EXPECT_EQ(list->GetEnabledExtensions().toStdString(), row.types.toStdString());
            ASSERT_TRUE(test::waitForListing(*list));
            EXPECT_EQ(list->GetFileCount(), row.listedFiles);
            closeApp();
        } else {
            // One pass of the event loop lets the queued build run and the process finish itself,
            // so m_finishedCount becomes 1 without closeApp.
            QApplication::processEvents();
            EXPECT_EQ(typesAtBuild.toStdString(), row.types.toStdString());
            EXPECT_EQ(m_finishedCount, 1);
        }
        // Whichever path the run ended by, the filter's values are still in the profile as written
        // before the start.
        platform::ProfileStore& after = freshProfile();
        EXPECT_EQ(after.getProfileInt(section, QStringLiteral("Criteria_FileFiltType"), 0), 1);
        EXPECT_EQ(after.getProfileInt(section, QStringLiteral("Criteria_ShowJPGFile"), 0), int(row.jpg));
        EXPECT_EQ(after.getProfileInt(section, QStringLiteral("Criteria_ShowPDFFile"), 0), int(row.pdf));
    }
}

TEST_F(StartupTest, ViewModeCodesOutsideTheFourSelectDetails)
{
    // Of these stored values only 32817 is expected to give the icons view. Every other one,
    // small, negative or nearby, falls back to details.
    for (int stored : {0, 1, 32815, 32817, 32824, -5}) {
        platform::ProfileStore& profile = freshProfile();
        profile.writeProfileInt(kMainFrame, QStringLiteral("ViewMode_FileListViewMode"), stored);
        ASSERT_TRUE(profile.save());
        CTamveroManagerApp& app = startApp({});
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(app.GetMainFrame()->GetRightFileListView()->GetViewMode(),
                  stored == 32817 ? CRightFileListView::kViewIcons : CRightFileListView::kViewDetails)
            << stored;
        closeApp();
    }
}

TEST_F(StartupTest, SettingsOnlyShowsOnlyTheSheetAndClosesThroughTheClosePath)
{
    storePreviousRun();
    for (int answer : {platform::IDOK, platform::IDCANCEL}) {
        *m_sheet = {};
        m_sheet->answer = answer;
        CTamveroManagerApp& app = startApp({QStringLiteral("TamveroExt_ShlInvoke_PDFSettings")});
        ASSERT_TRUE(app.InitInstance());
        // The sheet is shown from the event loop, not inside InitInstance, so one pass is needed
        // before the counts are read.
        QApplication::processEvents();

        EXPECT_EQ(m_sheet->modals, 1);
        EXPECT_FALSE(m_sheet->frameVisibleDuringModal);
        // The frame exists but must never have been shown, and must not be visible while the sheet
        // is modal.
        EXPECT_FALSE(app.GetMainFrame()->WasEverShown());
        EXPECT_EQ(m_finishedCount, 1) << "the process ends after the sheet, answer " << answer;
        EXPECT_EQ(m_finishedCode, CTamveroManagerApp::kExitOk);
        // OK writes the confirmed settings through at once; the close path
        // writes them in any case.
        EXPECT_EQ(m_sheet->saves, answer == platform::IDOK ? 2 : 1);

        // The placement and the shell-integration state were never read,
        // so they are left as the previous normal run wrote them.
        platform::ProfileStore& after = freshProfile();
        const WindowPlacement wp = readWindowPlacement(after, kMainFrame, QStringLiteral("Position"));
        EXPECT_EQ(wp.normalRect(), QRect(40, 30, 500, 400));
        EXPECT_EQ(after.getProfileInt(kMainFrame, QStringLiteral("ShellIntegrate_Enabled"), -1), 0);
        EXPECT_EQ(after.getProfileInt(kMainFrame, QStringLiteral("ShellIntegrate_Disabled"), -1), 1);
    }
}

TEST_F(StartupTest, SettingsOnlyOnAnEmptyProfileWritesNoPlacement)
{
    CTamveroManagerApp& app = startApp({QStringLiteral("TamveroExt_ShlInvoke_PDFSettings")});
    ASSERT_TRUE(app.InitInstance());
    platform::ProfileStore& after = freshProfile();
    // A placement write would create Position_showCmd. Its absence, and that of
    // ShellIntegrate_Enabled, shows this mode writes neither, even on a profile with nothing in
    // it.
    EXPECT_FALSE(after.value(kMainFrame, QStringLiteral("Position_showCmd")).has_value());
    EXPECT_FALSE(after.value(kMainFrame, QStringLiteral("ShellIntegrate_Enabled")).has_value());
}

// One way a list start can fail to read its list. The name becomes the test name and picks the
// path below; givePath says whether a path argument follows the switch.
struct BadList {
    const char* name;
    const char* mode;
    bool givePath;
};

// Parameterised over StartupTest, so storePreviousRun and writeList serve every case.
class UnreadableListTest : public StartupTest, public ::testing::WithParamInterface<BadList> {};

TEST_P(UnreadableListTest, EndsWithAnErrorLineAndNeverShowsTheWindow)
{
    storePreviousRun();
    QStringList switches{QString::fromLatin1(GetParam().mode)};
    const QString name = QString::fromLatin1(GetParam().name);
    if (GetParam().givePath) {
        // Never created, which is the Missing case. Folder, Fifo and NoReadPermission replace it
        // below.
        QString path = homeDir() + QStringLiteral("/missing.out");
        if (name == u"Folder") {
            path = homeDir();
        } else if (name == u"Fifo") {
            path = homeDir() + QStringLiteral("/list.fifo");
            // A FIFO that nothing in the test ever writes into.
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (name == u"NoReadPermission") {
            // Permissions do not stop root from reading, so the case cannot fail the read there
            // and is skipped.
            if (::geteuid() == 0)
                GTEST_SKIP() << "root reads every file";
            path = writeList();
            // Only the owner's write bit remains, so opening the list for reading fails.
            QFile::setPermissions(path, QFileDevice::WriteOwner);
        }
        switches << path;
    }
    bool built = false;
    CTamveroManagerApp& app = startApp(switches);
    // The assignment yields true, so a build that wrongly ran would also report success; only the
    // flag tells it apart.
    app.SetBuildRunner([&built](CMainFrame&, bool) { return built = true; });
    ASSERT_TRUE(app.InitInstance());
    QApplication::processEvents();

    EXPECT_FALSE(built);
    EXPECT_FALSE(app.GetMainFrame()->WasEverShown());
    EXPECT_EQ(m_sheet->modals, 0);
    EXPECT_EQ(m_finishedCount, 1);
    EXPECT_EQ(m_finishedCode, CTamveroManagerApp::kExitFailed);
    // Exactly one error line, starting with the program's prefix and holding no newline, however
    // the read failed.
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors.front().startsWith(QStringLiteral("TamveroManager: cannot read the file list")))
        << m_errors.front().toStdString();
    EXPECT_FALSE(m_errors.front().contains(u'\n'));

    // The failed start wrote no placement: the one storePreviousRun left is still there.
    platform::ProfileStore& after = freshProfile();
    EXPECT_EQ(readWindowPlacement(after, kMainFrame, QStringLiteral("Position")).normalRect(),
              QRect(40, 30, 500, 400));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, UnreadableListTest,
    ::testing::Values(BadList{"Missing", "TamveroExt_ShlInvoke_FileList_OneToOne", true},
                      BadList{"NoPath", "TamveroExt_ShlInvoke_FileList_AllToOne", false},
                      BadList{"Folder", "TamveroExt_ShlInvoke_FileList_AllToOne", true},
                      BadList{"Fifo", "TamveroExt_ShlInvoke_FileList_OneToOne", true},
                      BadList{"NoReadPermission", "TamveroExt_ShlInvoke_FileList_OneToOne", true}),
    [](const ::testing::TestParamInfo<BadList>& param) { return std::string(param.param.name); });

TEST_F(StartupTest, ReadableListIsBuiltHiddenAndTheProcessEnds)
{
    for (const char* mode : {"TamveroExt_ShlInvoke_FileList_OneToOne",
                             "TamveroExt_ShlInvoke_FileList_AllToOne"}) {
        int builds = 0;
        bool frameHiddenDuringBuild = false;
        CTamveroManagerApp& app = startApp({QString::fromLatin1(mode), writeList()});
        // For both modes the runner is expected to get true as its second argument. It checks that
        // the frame is hidden and reports a build running while it is inside.
        app.SetBuildRunner([&](CMainFrame& frame, bool all) {
            ++builds;
            frameHiddenDuringBuild = !frame.isVisible();
            EXPECT_TRUE(all);
            EXPECT_TRUE(frame.IsBuildRunning());
            return true;
        });
        ASSERT_TRUE(app.InitInstance());
        QApplication::processEvents();

        EXPECT_EQ(builds, 1) << mode;
        EXPECT_TRUE(frameHiddenDuringBuild);
        EXPECT_TRUE(app.GetMainFrame()->GetRightFileListView()->ServesShellInvokeList());
        EXPECT_FALSE(app.GetMainFrame()->WasEverShown());
        EXPECT_EQ(m_finishedCount, 1);
        EXPECT_EQ(m_finishedCode, CTamveroManagerApp::kExitOk);
        EXPECT_TRUE(m_errors.isEmpty());
    }
}

TEST_F(StartupTest, ReadableListWhoseBuildDoesNotRunEndsWithAFailure)
{
    // The build routine refused the list (no source passed its checks):
    // the process still ends without showing its window, and says so in
    // its exit code.
    CTamveroManagerApp& app = startApp({QStringLiteral("TamveroExt_ShlInvoke_FileList_OneToOne"), writeList()});
    int builds = 0;
    // Returning false is the runner's report that the build did not run.
    app.SetBuildRunner([&builds](CMainFrame&, bool) {
        ++builds;
        return false;
    });
    ASSERT_TRUE(app.InitInstance());
    QApplication::processEvents();
    EXPECT_EQ(builds, 1);
    EXPECT_FALSE(app.GetMainFrame()->WasEverShown());
    EXPECT_EQ(m_finishedCount, 1);
    EXPECT_EQ(m_finishedCode, CTamveroManagerApp::kExitFailed);
}

TEST_F(StartupTest, TheHandOffListIsReadIntoTheFileBrowserList)
{
    const QString path = homeDir() + QStringLiteral("/tamextshl.out");
    // No banner and no blank lines, encoded as UTF-8. The selected a.png is expected to resolve
    // against the current folder to homeDir()/a.png.
    test::writeFile(path, (QStringLiteral("<Current Folder>\r\n") + homeDir()
                           + QStringLiteral("\r\n<Current Selected Files>\r\na.png\r\n"))
                              .toUtf8());
    CTamveroManagerApp& app = startApp({QStringLiteral("TamveroExt_ShlInvoke_FileList_AllToOne"), path});
    app.SetBuildRunner([this](CMainFrame& frame, bool) {
        // Read inside the runner, so the check sees the paths as the build gets them.
        const QStringList paths = frame.GetRightFileListView()->GetShellInvokeDialog().GetFilePaths();
        EXPECT_EQ(paths, QStringList{homeDir() + QStringLiteral("/a.png")});
        return true;
    });
    ASSERT_TRUE(app.InitInstance());
    QApplication::processEvents();
    EXPECT_EQ(m_finishedCode, CTamveroManagerApp::kExitOk);
}

TEST_F(StartupTest, TheFileBrowserListServesTheHandOffListOnlyInListModes)
{
    CTamveroManagerApp& app = startApp({});
    ASSERT_TRUE(app.InitInstance());
    QString problem;
    EXPECT_FALSE(app.GetMainFrame()->GetRightFileListView()->ServesShellInvokeList());
    // A normal start's view refuses even a readable list; problem receives the reason.
    EXPECT_FALSE(app.GetMainFrame()->GetRightFileListView()->OpenShellInvokeFileList(writeList(), &problem));
}

}  // namespace

namespace {

// The warm-up's thread waits for the platform before it touches Qt: every
// way a start can go (ended before the platform came up, waited for before
// or after it came up) must end the thread, never leave it waiting nor
// answer the platform twice.
TEST(FontConfigurationWarmUp, EndsHoweverTheStartGoes)
{
    { FontConfigurationWarmUp endedBeforeThePlatform; }
    {
        FontConfigurationWarmUp waitedFirst;
        // wait() comes before platformReady() and must still return. The later platformReady()
        // must not throw, and the second wait() must return at once.
        waitedFirst.wait();
        EXPECT_NO_THROW(waitedFirst.platformReady());
        waitedFirst.wait();
    }
    {
        FontConfigurationWarmUp full;
        // The second platformReady() must not answer the platform again. wait() then returns once
        // the warm-up thread is done.
        full.platformReady();
        full.platformReady();
        full.wait();
        // The font list it filled serves the GUI thread's measuring.
        EXPECT_FALSE(QFontDatabase::families().isEmpty());
        EXPECT_GT(QFontMetrics(QGuiApplication::font()).height(), 0);
    }
}

}  // namespace
