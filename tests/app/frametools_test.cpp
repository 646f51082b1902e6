// The main window's tools window, the fallback owner password the tool jobs
// and builds take, and the user guide command.
#include "apptestsupport.h"
#include "support/fakeopener.h"
#include "support/scriptedmessageboxes.h"

#include "app/dragdropsplitterwnd.h"
#include "app/helpwindow.h"
#include "app/mainframe.h"
#include "app/mainframetoolbars.h"
#include "app/mainsplitterwnd.h"
#include "app/mainstatusbar.h"
#include "browser/ui/rightfilelistview.h"
#include "filelists/ui/dragdropfilelistview.h"
#include "engine/pdfsourceopener.h"
#include "engine/tooljobs.h"
#include "tools/ui/pdfsearchdialog.h"
#include "tools/ui/pdftoolspropertysheet.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QTest>
#include <QTimer>

#include <optional>

#include <gtest/gtest.h>

using namespace tamvero;
using namespace tamvero::app;
using tools::ui::CPDFToolsPropertySheet;
using browser::CRightFileListView;

namespace {

// Fixture whose tests all start the application as a normal start with no arguments.
class FrameToolsTest : public test::AppTest {
protected:
    // `InitInstance` is checked with EXPECT, not ASSERT, because an ASSERT cannot be used in a
    // function that returns a reference; a failed start still hands back the frame.
    CMainFrame& startNormal()
    {
        CTamveroManagerApp& app = startApp({});
        EXPECT_TRUE(app.InitInstance());
        return *app.GetMainFrame();
    }
};

// The tools sheet is one top-level window that each tool command shows, turned to that command's
// page.
TEST_F(FrameToolsTest, EachToolCommandShowsTheSheetOnItsPage)
{
    CMainFrame& frame = startNormal();
    CPDFToolsPropertySheet* sheet = frame.GetPDFToolsPropertySheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->isVisible()) << "made hidden with the window";
    EXPECT_EQ(sheet->parentWidget(), nullptr) << "a window of its own";

    const struct {
        int command;
        int page;
    } rows[] = {
        {CMainFrame::kCmdToolMerger, CPDFToolsPropertySheet::kMergerPage},
        {CMainFrame::kCmdToolSplitter, CPDFToolsPropertySheet::kSplitterPage},
        {CMainFrame::kCmdToolPageExtractor, CPDFToolsPropertySheet::kPageExtractorPage},
        {CMainFrame::kCmdToolPageRemover, CPDFToolsPropertySheet::kPageRemoverPage},
        {CMainFrame::kCmdToolDocInfoFinder, CPDFToolsPropertySheet::kDocInfoFinderPage},
    };
    for (const auto& row : rows) {
        frame.commandRouter().sendCommand(row.command);
        EXPECT_TRUE(sheet->isVisible()) << row.command;
        EXPECT_EQ(sheet->GetActiveIndex(), row.page) << row.command;
        // Sending a command must not create a second sheet; the same pointer is reused for every
        // row.
        EXPECT_EQ(frame.GetPDFToolsPropertySheet(), sheet) << "one sheet for the whole run";
    }
    closeApp();
    // The sheet pointer is still read after `closeApp`, so the sheet is expected to outlive the
    // close and only be hidden.
    EXPECT_FALSE(sheet->isVisible()) << "the tools window goes with the program";
}

TEST_F(FrameToolsTest, ToolsSheetSwitchIsWrittenByTheClosePath)
{
    CMainFrame& frame = startNormal();
    // The switch is turned on, and only closing the app writes it to the profile.
    frame.GetPDFToolsPropertySheet()->alwaysOnTopCheck()->click();
    closeApp();
    // The default of -1 makes a missing value fail the check instead of reading as 0.
    EXPECT_EQ(freshProfile().getProfileInt(QStringLiteral("PDFTools\\General"),
                                           QStringLiteral("General_AlwaysOnTop"), -1),
              1);
}

// `PrepareToolJobInput` reads the profile on each call, so a password written after the start
// reaches the next job.
TEST_F(FrameToolsTest, ToolJobInputTakesTheCurrentFallbackOwnerPassword)
{
    CMainFrame& frame = startNormal();
    engine::ToolJobInput input;
    frame.PrepareToolJobInput(input);
    // With nothing stored, the fallback is an empty string.
    EXPECT_EQ(input.fallbackOwnerPassword, std::string());

    // The non-ASCII "é" shows that the stored text reaches the job as UTF-8 bytes, the same form
    // `toStdString` gives.
    ASSERT_TRUE(engine::writeFallbackOwnerPassword(frame.GetProfile(), QStringLiteral("s3cr\u00e9t")));
    frame.PrepareToolJobInput(input);
    EXPECT_EQ(input.fallbackOwnerPassword, QStringLiteral("s3cr\u00e9t").toStdString())
        << "a password set after the start reaches the next job";
}

// The help command hands the guide to a desktop opener. If the opener fails or cannot be found,
// the guide is shown in the program's own help window; if the guide file is missing, a message box
// is shown and no opener runs.
TEST_F(FrameToolsTest, HelpShowsTheGuideWithTheDesktopsOpenerElseInItsOwnWindow)
{
    test::ScriptedMessageBoxes boxes;
    CMainFrame& frame = startNormal();
    const QString path = CMainFrame::helpFilePath();
    const bool shipped = QFile::exists(path);
    // The command's whole outcome: the opener has ended (or never ran).
    const auto help = [&frame] {
        frame.commandRouter().sendCommand(CMainFrame::kCmdHelpContents);
        // The command starts the opener as a child `QProcess`. Waiting until the frame has no such
        // children, for up to 30 s, means the opener has finished.
        EXPECT_TRUE(QTest::qWaitFor([&frame] { return frame.findChildren<QProcess*>().isEmpty(); }, 30000));
        // Lets the events that follow the opener's end run before the outcome is checked.
        QCoreApplication::processEvents();
    };

    // The test program's folder has a guide only when the build copied one
    // there; it is moved aside for the missing case and put back after.
    const QString aside = path + QStringLiteral(".aside");
    if (shipped) {
        ASSERT_TRUE(QFile::rename(path, aside));
    }
    {
        // Any opener is placed on a folder of its own. The arguments checked below stay empty
        // because the missing guide stops the command before any opener runs.
        test::FakeOpener opener(root() + QStringLiteral("/missing"), 0);
        help();
        EXPECT_TRUE(opener.arguments().isEmpty());
        // The count is asserted, not expected, so `boxes.last()` below is safe to read.
        ASSERT_EQ(boxes.count(), 1u);
        EXPECT_EQ(boxes.last().text, QStringLiteral("Can't find help file."));
    }
    if (shipped) {
        ASSERT_TRUE(QFile::rename(aside, path));
    } else {
        // With no guide in the build output, a minimal HTML file is written so that the rows below
        // have a guide to open.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile guide(path);
        ASSERT_TRUE(guide.open(QIODevice::WriteOnly));
        guide.write("<html></html>");
    }

    // Exit code 0 means the desktop showed the guide. Any other code, or no opener on PATH at all,
    // means the program's own window must show it.
    const struct {
        const char* opener;
        std::optional<int> exitCode;  // nullopt: no opener on PATH
        bool ownWindow;
    } rows[] = {
        {"the desktop shows it", 0, false},
        {"no program for HTML", 3, true},
        {"the browser failed", 4, true},
        {"no opener", std::nullopt, true},
    };
    // Each row gets a new bin folder (bin0, bin1, ...), so no opener is left behind from an
    // earlier row.
    int folder = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.opener);
        // The window from an earlier row is hidden so that its visibility shows only this row's
        // outcome.
        if (frame.GetHelpWindow())
            frame.GetHelpWindow()->hide();
        const QString bin = root() + QStringLiteral("/bin%1").arg(folder++);
        test::FakeOpener opener = row.exitCode ? test::FakeOpener(bin, *row.exitCode) : test::FakeOpener::none(bin);
        help();
        if (row.exitCode) {
            // With an opener present, it gets exactly the guide's path as its one argument.
            EXPECT_EQ(opener.arguments(), QStringList{path});
        }
        const CHelpWindow* window = frame.GetHelpWindow();
        EXPECT_EQ(window && window->isVisible(), row.ownWindow);
        if (row.ownWindow) {
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(window->isWindow());
            // The own window loads the same file, as a local-file URL.
            EXPECT_EQ(window->browser()->source(), QUrl::fromLocalFile(path));
        }
    }
    // Only the missing-guide box from the first part was ever shown.
    EXPECT_EQ(boxes.count(), 1u) << "no error while the guide is there: " << boxes.last().text.toStdString();
    // A guide written by this test is removed so that later runs still see the build's own state.
    if (!shipped)
        QFile::remove(path);
}

}  // namespace

namespace {

// The search command runs the one search dialog. Its Advanced button closes it and turns the tools
// sheet to the finder page.
TEST_F(FrameToolsTest, SearchCommandRunsTheOneSearchDialogAndAdvancedShowsTheFinderPage)
{
    CMainFrame& frame = startNormal();
    tools::ui::CPDFSearchDialog* dialog = frame.GetPDFSearchDialog();
    ASSERT_NE(dialog, nullptr);
    bool shown = false;
    // The command does not return until the dialog ends, so this zero-time timer is queued first
    // and then fires inside the dialog's own event loop.
    QTimer::singleShot(0, dialog, [&] {
        shown = dialog->isVisible();
        dialog->advancedButton()->click();  // asks for the finder page, then closes
        // Closes the dialog if Advanced left it open, so that `sendCommand` can return.
        if (dialog->isVisible())
            dialog->reject();
    });
    frame.commandRouter().sendCommand(CMainFrame::kCmdSearchPDF);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(frame.GetPDFToolsPropertySheet()->isVisible());
    EXPECT_EQ(frame.GetPDFToolsPropertySheet()->GetActiveIndex(),
              CPDFToolsPropertySheet::kDocInfoFinderPage);
    // The same dialog object is kept for the next search.
    EXPECT_EQ(frame.GetPDFSearchDialog(), dialog) << "kept for the next search";
}

}  // namespace

namespace {

TEST_F(FrameToolsTest, RoutingTableCommandsReachTheirParts)
{
    CMainFrame& frame = startNormal();
    // The window must be exposed before visibility and splitter sizes mean anything.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    platform::CommandRouter& router = frame.commandRouter();
    CRightFileListView* browser = frame.GetRightFileListView();

    // Forwarded to the file browser list.
    EXPECT_TRUE(router.sendCommand(browser::browsercmd::ViewList));
    EXPECT_EQ(browser->GetViewMode(), CRightFileListView::kViewList);
    EXPECT_TRUE(router.commandState(browser::browsercmd::ViewList).isChecked());
    EXPECT_FALSE(router.commandState(browser::browsercmd::ViewDetails).isChecked());

    // Folder tree and status bar switches.
    ASSERT_TRUE(frame.IsFolderTreeShown());
    // The folder-tree and status-bar commands each flip their pane, so sending one twice restores
    // it.
    router.sendCommand(CMainFrame::kCmdShowFoldersMenu);
    EXPECT_FALSE(frame.IsFolderTreeShown());
    EXPECT_FALSE(router.commandState(CMainFrame::kCmdShowFoldersMenu).isChecked());
    router.sendCommand(CMainFrame::kCmdShowFoldersMenu);
    EXPECT_TRUE(frame.IsFolderTreeShown());
    router.sendCommand(CMainFrame::kCmdStatusBar);
    EXPECT_TRUE(frame.GetStatusBar()->isHidden());
    router.sendCommand(CMainFrame::kCmdStatusBar);
    EXPECT_FALSE(frame.GetStatusBar()->isHidden());

    // Layout modes.
    QWidget* top = frame.GetMainSplitterWnd();
    QWidget* bottom = frame.GetDragDropFileListView();
    // File-browser-only hides the build list; build-list-only hides the splitter with the browser
    // and clears the browser-only flag.
    router.sendCommand(CMainFrame::kCmdFileBrowserOnly);
    EXPECT_TRUE(frame.IsFileBrowserOnly());
    EXPECT_FALSE(top->isHidden());
    EXPECT_TRUE(bottom->isHidden());
    router.sendCommand(CMainFrame::kCmdBuildListOnly);
    EXPECT_TRUE(frame.IsBuildListOnly());
    EXPECT_FALSE(frame.IsFileBrowserOnly());
    EXPECT_TRUE(top->isHidden());
    EXPECT_FALSE(bottom->isHidden());
    EXPECT_TRUE(router.commandState(CMainFrame::kCmdBuildListOnly).isChecked());
    router.sendCommand(CMainFrame::kCmdFullMode);
    EXPECT_TRUE(frame.IsFullMode());
    EXPECT_FALSE(top->isHidden());
    EXPECT_FALSE(bottom->isHidden());
    // After full mode the top row is restored to between a quarter and three quarters of the two
    // rows' total. The 1-pixel slack covers int rounding: with a total of 400 the top row must be
    // between 99 and 301.
    const QList<int> rows = frame.GetDragDropSplitterWnd()->sizes();
    const int total = rows.value(0) + rows.value(1);
    EXPECT_GE(rows.value(0), int(total * 0.25) - 1) << "the top row comes back within a quarter..";
    EXPECT_LE(rows.value(0), int(total * 0.75) + 1) << "..and three quarters";
}

TEST_F(FrameToolsTest, DeleteFilesIsOfferedOnlyWhileTheFileBrowserListHasTheFocus)
{
    CMainFrame& frame = startNormal();
    // Focus can only be given and checked once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    frame.GetDragDropFileListView()->GetListCtrl()->setFocus();
    // Lets the focus change reach the views before `HasFocus` is read.
    QCoreApplication::processEvents();
    ASSERT_FALSE(frame.GetRightFileListView()->HasFocus());
    // With focus outside the browser list, Delete Files is disabled.
    EXPECT_FALSE(frame.commandRouter().commandState(CMainFrame::kCmdDeleteFiles).isEnabled());
}

}  // namespace

namespace {

// Each toolbar starts with its table's button order, where the 0 entries sit between groups.
// Commands sent by toolbar number reach the frame's own handlers.
TEST_F(FrameToolsTest, ToolBarsShowTheirTablesAndKeepTheirLayout)
{
    CMainFrame& frame = startNormal();
    MainFrameToolBars& bars = frame.GetToolBars();
    const std::vector<int> folderLayout = bars.folderToolBar()->currentLayout();
    EXPECT_EQ(folderLayout, (std::vector<int>{1008, 0, 1010, 1012, 0, 1014, 1016, 0, 1034, 1036,
                                              1038, 1018, 0, 1918, 1928}));
    EXPECT_EQ(bars.pdfBuildToolBar()->currentLayout(),
              (std::vector<int>{3030, 3032, 0, 1042, 1044, 0, 1046}));
    EXPECT_EQ(bars.goToolBar()->currentLayout(), std::vector<int>{1060});
    EXPECT_EQ(bars.pdfBuildToolBar()->GetButtonText(1042), QStringLiteral("Build"));
    EXPECT_EQ(bars.pdfBuildToolBar()->GetTextOptions(), controls::SelectiveTextOnRight);

    // Toolbar commands reach their handlers.
    frame.commandRouter().sendCommand(1928);
    EXPECT_TRUE(frame.IsShowingPDFFilesOnly());
    frame.commandRouter().sendCommand(1010);
    EXPECT_FALSE(frame.IsFolderTreeShown());

    // A changed layout is saved on close and comes back on the next start.
    bars.pdfBuildToolBar()->SetLayout({1042, 1044});
    closeApp();
    platform::ProfileStore& profile = freshProfile();
    EXPECT_EQ(profile.getProfileInt(QStringLiteral("Folders Tool Bar"), QStringLiteral("Show PDF Files"), -1), 1);
    EXPECT_EQ(profile.getProfileInt(QStringLiteral("Folders Tool Bar"), QStringLiteral("Show Folders Tree"), -1), 0);

    CMainFrame& next = startNormal();
    EXPECT_EQ(next.GetToolBars().pdfBuildToolBar()->currentLayout(), (std::vector<int>{1042, 1044}))
        << "the saved layout comes back";
}

}  // namespace

namespace {

// A message box presenter that records every text and gives back the queued answers in turn.
struct AnsweringBoxes : platform::MessageBoxPresenter {
    QStringList texts;
    QList<int> answers;  // taken in turn; IDCANCEL when used up
    platform::MessageBoxResult present(const platform::MessageBoxRequest& request) override
    {
        texts << request.text;
        // Once the queue is empty, every further box is answered with Cancel, so a Retry loop
        // always ends.
        return {answers.isEmpty() ? platform::IDCANCEL : answers.takeFirst(), false};
    }
};

TEST_F(FrameToolsTest, GoAsksRetryOrCancelForAMissingPathAndNavigatesToAnExistingOne)
{
    AnsweringBoxes boxes;
    // The previous presenter is kept so that it can be put back at the end of the test.
    platform::MessageBoxPresenter* previous = platform::installMessageBoxPresenter(&boxes);
    CMainFrame& frame = startNormal();
    controls::CHistoryCombo* combo = frame.GetToolBars().addressBar()->GetHistoryCombo();
    const QString missing = QDir::tempPath() + QStringLiteral("/tamvero-no-such-folder-4711");

    combo->setEditText(missing);
    // One Retry, then the default Cancel: the missing path is asked about exactly twice, and
    // nothing is added to the history.
    boxes.answers = {platform::IDRETRY};
    frame.commandRouter().sendCommand(CMainFrame::kCmdGo);
    ASSERT_EQ(boxes.texts.size(), 2) << "Retry asks again, Cancel ends";
    EXPECT_EQ(boxes.texts[0], QStringLiteral("Path \"%1\" is not accessible").arg(missing));
    EXPECT_EQ(combo->findText(missing), -1) << "a cancelled Go adds nothing to the history";

    const QString existing = QDir::tempPath();
    combo->setEditText(existing);
    // An existing path shows no box. It joins the history, and on close it is saved as the first
    // entry of the MRU list.
    frame.commandRouter().sendCommand(CMainFrame::kCmdGo);
    EXPECT_EQ(boxes.texts.size(), 2);
    EXPECT_NE(combo->findText(existing), -1);
    closeApp();
    EXPECT_EQ(freshProfile().getProfileString(QStringLiteral("Address Bar"), QStringLiteral("MRU List0"), {}),
              existing)
        << "the history is kept for the next start";
    platform::installMessageBoxPresenter(previous);
}

// Go with empty text or only blanks asks the same question as a missing path, with the blanks
// trimmed to "". "Computer" in any letter case lists the Computer level, shown as an empty current
// folder, and asks nothing.
TEST_F(FrameToolsTest, GoWithAnEmptyTextAsksLikeAMissingPathAndComputerByNameLists)
{
    AnsweringBoxes boxes;
    platform::MessageBoxPresenter* previous = platform::installMessageBoxPresenter(&boxes);
    CMainFrame& frame = startNormal();
    controls::CHistoryCombo* combo = frame.GetToolBars().addressBar()->GetHistoryCombo();
    const QString start = QDir::tempPath();
    // Starts from a known folder so that a refused Go can be seen to leave the listing where it
    // was.
    frame.NavigateTo(start);

    const struct {
        const char* name;
        QString typed;
        QStringList boxTexts;  // Cancel answers each
        QString listedFolder;  // "" is the Computer level
    } rows[] = {
        {"empty", QString(), {QStringLiteral("Path \"\" is not accessible")}, start},
        {"blanks only", QStringLiteral("   "), {QStringLiteral("Path \"\" is not accessible")}, start},
        {"Computer in any case", QStringLiteral("cOMPUTER"), {}, QString()},
    };
    for (const auto& row : rows) {
        // Each row starts again from the same folder, so one row's navigation cannot carry over
        // into the next.
        frame.NavigateTo(start);
        boxes.texts.clear();
        combo->setEditText(row.typed);
        frame.commandRouter().sendCommand(CMainFrame::kCmdGo);
        EXPECT_EQ(boxes.texts, row.boxTexts) << row.name;
        EXPECT_EQ(frame.GetRightFileListView()->GetCurrentFolder(), row.listedFolder) << row.name;
    }
    platform::installMessageBoxPresenter(previous);
}

}  // namespace
