// Everything the window keeps in the profile reaches the file on disk
// within about a second of its change, while the program runs on: what a
// process killed at that moment leaves for the next start. (The file is
// read with a store of its own, as the next process reads it.)
#include "apptestsupport.h"
#include "support/listingwait.h"

#include "app/mainframe.h"
#include "app/mainframetoolbars.h"
#include "app/windowplacement.h"
#include "browser/ui/rightfilelistview.h"
#include "tools/ui/pdftoolspropertysheet.h"

#include <QCheckBox>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tamvero;
using namespace tamvero::app;

namespace {

class ProfileWriteThroughTest : public test::AppTest {};

TEST_F(ProfileWriteThroughTest, EachKeptSettingIsOnDiskASecondAfterItsChange)
{
    const QString picked = root() + QStringLiteral("/picked folder");
    ASSERT_TRUE(QDir().mkpath(picked));
    CTamveroManagerApp& app = startApp({});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.GetMainFrame();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    frame.SetShellExtensionRunner([](const QStringList&, QString*) { return true; });
    platform::CommandRouter& router = frame.commandRouter();
    QTest::qWait(200);  // the start's own writes are done

    const QRect placed(123, 77, 640, 480);
    const int folderBarOption = frame.GetToolBars().folderToolBar()->GetTextOptions() == 0 ? 1 : 0;
    const struct {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        {"window moved and sized", [&] { frame.setGeometry(placed); }},
        {"a folder listed", [&] { frame.NavigateTo(picked); }},
        {"list view", [&] { router.sendCommand(browser::browsercmd::ViewList); }},
        {"folder tree hidden", [&] { router.sendCommand(CMainFrame::kCmdShowFolders); }},
        {"PDF files only", [&] { router.sendCommand(CMainFrame::kCmdToolBarPDFOnly); }},
        {"file-manager entries off", [&] { router.sendCommand(CMainFrame::kCmdShellIntegrationOff); }},
        {"toolbar text option", [&] { frame.GetToolBars().folderToolBar()->SetTextOptions(folderBarOption); }},
        {"tools window on top", [&] { frame.GetPDFToolsPropertySheet()->alwaysOnTopCheck()->click(); }},
    };
    for (const auto& change : changes)
        change.make();
    ASSERT_TRUE(test::waitForListing(*frame.GetRightFileListView()));
    QTest::qWait(1500);

    // The file as the next process would read it.
    platform::ProfileStore disk(profilePath());
    const QString mainFrame = QStringLiteral("Main Frame");
    const QString folders = QStringLiteral("Folders Tool Bar");
    EXPECT_EQ(readWindowPlacement(disk, mainFrame, QStringLiteral("Position")).normalRect(), placed);
    EXPECT_EQ(disk.getProfileString(QStringLiteral("Address Bar"), QStringLiteral("MRU List0")), picked);
    EXPECT_EQ(disk.getProfileString(QStringLiteral("Address Bar"), QStringLiteral("MRU List")), picked);
    const struct {
        QString section;
        QString value;
        int expected;
    } values[] = {
        {mainFrame, QStringLiteral("ViewMode_FileListViewMode"), browser::CRightFileListView::kViewList},
        {folders, QStringLiteral("Show Folders Tree"), 0},
        {folders, QStringLiteral("Show PDF Files"), 1},
        {QStringLiteral("File Filter"), QStringLiteral("Criteria_FileFiltType"), 1},
        {QStringLiteral("File Filter"), QStringLiteral("Criteria_ShowPDFFile"), 1},
        {mainFrame, QStringLiteral("ShellIntegrate_Enabled"), 0},
        {mainFrame, QStringLiteral("ShellIntegrate_Disabled"), 1},
        {QStringLiteral("PDFTools\\General"), QStringLiteral("General_AlwaysOnTop"), 1},
    };
    for (const auto& row : values)
        EXPECT_EQ(disk.getProfileInt(row.section, row.value, -1), row.expected) << row.value.toStdString();
    // The toolbar's layout as the bar keeps it.
    EXPECT_EQ(disk.getProfileBinary(QStringLiteral("FolderToolBarState"), QStringLiteral("ToolbarStateInfo")),
              std::optional(frame.GetToolBars().folderToolBar()->SaveState()));
    closeApp();
}

}  // namespace
