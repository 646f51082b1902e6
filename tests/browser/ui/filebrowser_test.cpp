/*
 * Drives CRightFileListView, the folder tree and the related dialogs through their commands,
 * signals and hooks, on a tree of two files and one subfolder. The fixture builds the view with a
 * stub PDF info reader so the PDF columns fill without real PDFs. Tests swap in hooks for
 * launches, scans, prompts and confirmations, so no process is started and no dialog is shown.
 * Listing, sorting, PDF reads and tree reading finish on later event-loop turns. Checks that need
 * their results first run waitForListing or processEventsFor. Tests that sort reset the core's
 * sort state at their start and end.
 */
#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

#include "browser/recursivefilereadingadmin.h"
#include "browser/ui/entrypropertiesdialog.h"
#include "browser/ui/leftdirectorytreeview.h"
#include "browser/ui/recursivebuildingdialog.h"
#include "browser/ui/rightfilelistview.h"
#include "controls/shellui.h"
#include "filelists/filelistmodel.h"
#include "filelists/ui/sortheaderctrl.h"
#include "platform/namecollation.h"
#include "platform/places.h"
#include "platform/profilestore.h"
#include "support/headerclick.h"
#include "support/isolatedxdg.h"
#include "support/listingwait.h"
#include "support/scriptedmessageboxes.h"

namespace tamvero::browser {
namespace {

// Runs the event loop in slices of up to 10 ms until ms have passed or done() returns true. With
// no done, it waits the full time. Callers check the outcome afterwards.
void processEventsFor(int ms, const std::function<bool()>& done = {})
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms && !(done && done()))
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

class FileBrowserTest : public test::IsolatedXdgTest {
protected:
    void SetUp() override
    {
        IsolatedXdgTest::SetUp();
        base = root() + QStringLiteral("/work");
        // 16 bytes. The size checks below tell this file apart from two.jpg by its byte count.
        test::writeFile(base + QStringLiteral("/one.pdf"), "not really a pdf");
        // 10 bytes.
        test::writeFile(base + QStringLiteral("/two.jpg"), "1234567890");
        test::writeFile(base + QStringLiteral("/sub/three.png"), "x");
        list = std::make_unique<CRightFileListView>(1424, platform::ProfileStore::application());
        // Stub read: any path reads as 3 pages, unprotected.
        list->setPdfInfoReader([](const QString&) {
            filelists::PdfInfoTexts texts;
            texts.pages = QStringLiteral("3");
            texts.security = QStringLiteral("Unprotected");
            return texts;
        });
    }
    void TearDown() override
    {
        // The view is destroyed before IsolatedXdgTest::TearDown runs.
        list.reset();
        IsolatedXdgTest::TearDown();
    }
    void listBase()
    {
        // Sets the folder and lists it, then waits until every row is in.
        list->SetCurrentFolder(base);
        list->ListFolder(base);
        waitForListing();
    }
    // The folder is listed on a worker thread: runs the event loop until
    // every row is in the list.
    void waitForListing() { ASSERT_TRUE(test::waitForListing(*list)); }
    // Processes the list starts land in `launched` instead of running.
    void recordLaunches()
    {
        list->setLauncher([this](const LaunchCommand& command) {
            launched.push_back(command);
            // Returning true reports the launch as started.
            return true;
        });
    }
    // The names of the rows in display order.
    QStringList names() const
    {
        QStringList out;
        // GetItemPointers gives the rows in display order, so a sort or a move shows in the
        // result.
        for (const filelists::FileListItem* row : list->core().GetItemPointers())
            out << row->szFileName;
        return out;
    }
    // Gives −1 for a name that is not shown.
    int rowOf(const QString& name) const { return int(names().indexOf(name)); }
    void select(const QStringList& rowNames)
    {
        std::vector<int> rows;
        for (const QString& name : rowNames)
            rows.push_back(rowOf(name));
        std::sort(rows.begin(), rows.end());
        // The rows are sorted, and the highest one becomes the focused row. rowNames must not be
        // empty, because rows.back() is taken.
        list->core().setSelectedRows(rows, rows.back());
    }
    QString focusedName() const
    {
        const int row = list->core().firstSelectedFocusedRow();
        // A negative row means nothing is focused, and the result is an empty name.
        return row < 0 ? QString() : list->core().GetItem(row)->szFileName;
    }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        // Keys go straight to the list control, as if that control had focus.
        QApplication::sendEvent(list->GetListCtrl(), &event);
    }
    QString base;
    std::unique_ptr<CRightFileListView> list;
    std::vector<LaunchCommand> launched;  // see recordLaunches
};

TEST_F(FileBrowserTest, ListingShowsNamesFirstAndPdfColumnsFollow)
{
    listBase();
    const auto& rows = list->core().GetItemPointers();
    // ".." and "sub" plus the two files make 4 rows.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(rows[0]->isParentRow());
    EXPECT_EQ(rows[1]->szFileName, u"sub");
    // The two files' relative order is not checked here, so the PDF row is found by its name.
    const filelists::FileListItem* pdf = rows[2]->szFileName == u"one.pdf" ? rows[2] : rows[3];
    EXPECT_TRUE(pdf->szPDFPages.isEmpty());
    // Waits until the queued PDF reads are done, after which the stub's "3" is in place.
    processEventsFor(5000, [&] { return list->pendingPdfReads() == 0; });
    ASSERT_EQ(list->pendingPdfReads(), 0);
    EXPECT_EQ(pdf->szPDFPages, u"3");
}

TEST_F(FileBrowserTest, BuildSourcesAreFilesOnlyNeverParentOrFolders)
{
    listBase();
    // All file rows give 2 indexes: ".." and the folder "sub" are left out.
    const browser::FileIndexList all = list->GetFileIndexList(true);
    ASSERT_EQ(all.size(), 2u);
    for (int index : all) {
        ASSERT_NE(list->GetFileListItem(index), nullptr);
        EXPECT_FALSE(list->GetFileListItem(index)->isFolder());
    }
    EXPECT_EQ(list->GetFileListItem(0), nullptr);  // the ".." row
    // Selects ".." (row 0), "sub" (row 1) and row 3. Only row 3 is a file.
    list->core().setSelectedRows({0, 1, 3}, 3);
    const browser::FileIndexList selected = list->GetFileIndexList(false);
    EXPECT_EQ(selected, browser::FileIndexList{3});
    EXPECT_EQ(list->GetCurrentFolder(), base);
    // The size depends on which file landed in row 3: two.jpg has 10 bytes and one.pdf has 16.
    EXPECT_EQ(list->selectedFilesStatusText(),
              QStringLiteral("Selected %1 in 1 file").arg(list->GetFileListItem(3)->szFileName == u"two.jpg"
                                                              ? QStringLiteral("10 bytes")
                                                              : QStringLiteral("16 bytes")));
    EXPECT_TRUE(list->totalFilesStatusText().endsWith(u" in 2 files"));
}

TEST_F(FileBrowserTest, ChangingFolderCancelsPendingReads)
{
    std::atomic<int> reads{0};
    list->setPdfInfoReader([&](const QString&) {
        ++reads;
        // Stub read that counts calls and gives one page.
        return filelists::PdfInfoTexts{QStringLiteral("1"), {}, {}, {}, {}, {}};
    });
    for (int i = 0; i < 300; ++i)
        test::writeFile(base + QStringLiteral("/many/%1.pdf").arg(i), "x");
    list->SetCurrentFolder(base + QStringLiteral("/many"));
    // 300 PDFs queue reads, but the next listing replaces this one before they are waited for.
    list->ListFolder(base + QStringLiteral("/many"));
    list->SetCurrentFolder(base + QStringLiteral("/sub"));
    list->ListFolder(base + QStringLiteral("/sub"));
    waitForListing();
    // sub holds no PDF, so nothing is left to read once the old reads have been dropped.
    EXPECT_EQ(list->pendingPdfReads(), 0);  // no PDF in the new folder
    EXPECT_EQ(names(), (QStringList{QStringLiteral(".."), QStringLiteral("three.png")}));
    // Leaves 50 ms for any late result from the old folder. None may write a page count into the
    // new rows.
    processEventsFor(50);
    for (const filelists::FileListItem* row : list->core().GetItemPointers())
        EXPECT_TRUE(row->szPDFPages.isEmpty());
}

TEST_F(FileBrowserTest, StreamedRowsTakeTheListingOrderKeepingTheRowPickedMeanwhile)
{
    // 15 files created in a shuffled order.
    for (int i : {17, 3, 29, 8, 11, 25, 1, 20, 14, 6, 27, 9, 22, 4, 15})
        test::writeFile(base + QStringLiteral("/file%1.jpg").arg(i), "x");
    list->setListingStreamAfterMs(0);  // every row shows as soon as it is found
    QString picked;
    QStringList statusWhileListing;
    // Records the status text on every change while listing. The first time more than ".." is
    // shown, it selects the last row, in the order the rows were found.
    QObject::connect(&list->core(), &filelists::FileListCore::rowsChanged, [&] {
        if (!list->isListing())
            return;
        statusWhileListing << list->totalFilesStatusText();
        if (picked.isEmpty() && list->core().rowCount() > 1) {
            const int row = list->core().rowCount() - 1;  // a row in the order found
            picked = list->core().GetItem(row)->szFileName;
            list->core().setSelectedRows({row}, row);
        }
    });
    list->SetCurrentFolder(base);
    list->ListFolder(base);
    EXPECT_TRUE(list->isListing());
    EXPECT_EQ(names(), QStringList{QStringLiteral("..")});  // the parent row shows at once
    waitForListing();
    ASSERT_FALSE(picked.isEmpty());
    QStringList expected;
    // The final order must equal listFolder's order for the same folder.
    for (const auto& row : listFolder(base).rows)
        expected << row->szFileName;
    EXPECT_EQ(names(), expected);
    // The row picked while rows were still streaming stays focused and selected after the rows are
    // put in order.
    EXPECT_EQ(focusedName(), picked);
    EXPECT_EQ(list->core().selectedRows().size(), 1u);
    ASSERT_FALSE(statusWhileListing.isEmpty());
    EXPECT_TRUE(statusWhileListing.front().startsWith(u"Listing... ")) << statusWhileListing.front().toStdString();
    // 15 new files plus one.pdf and two.jpg make 17 files.
    EXPECT_TRUE(list->totalFilesStatusText().endsWith(u" in 17 files"));
}

TEST_F(FileBrowserTest, RowsRemovedWhileTheyStreamStayOutOfTheListingOrder)
{
    for (int i : {17, 3, 29, 8, 11, 25, 1, 20, 14, 6})
        test::writeFile(base + QStringLiteral("/file%1.jpg").arg(i), "x");
    list->setListingStreamAfterMs(0);
    QString removed;
    // As soon as a row beyond ".." arrives, selects the last row and removes it from the list
    // while rows are still streaming.
    QObject::connect(&list->core(), &filelists::FileListCore::rowsChanged, [&] {
        if (!list->isListing() || !removed.isEmpty() || list->core().rowCount() < 2)
            return;
        const int row = list->core().rowCount() - 1;
        removed = list->core().GetItem(row)->szFileName;
        list->core().setSelectedRows({row}, row);
        list->onCommand(browsercmd::RemoveFromList);
    });
    list->SetCurrentFolder(base);
    list->ListFolder(base);
    waitForListing();
    ASSERT_FALSE(removed.isEmpty());
    QStringList expected;
    // The final list is the full listing without the removed name, so putting the rows in order
    // does not bring it back.
    for (const auto& row : listFolder(base).rows) {
        if (row->szFileName != removed)
            expected << row->szFileName;
    }
    EXPECT_EQ(names(), expected);
}

TEST_F(FileBrowserTest, RefreshSelectsTheFocusedRowAgainUnlessAKeyWasPressedMeanwhile)
{
    listBase();
    select({QStringLiteral("two.jpg")});
    // Refresh lists the folder again, and when the rows are in, focus goes back to two.jpg.
    list->onCommand(browsercmd::Refresh);
    EXPECT_TRUE(list->isListing());
    waitForListing();
    EXPECT_EQ(focusedName(), u"two.jpg");

    list->onCommand(browsercmd::Refresh);
    press(Qt::Key_Down);  // the user moved on: the old row is not forced back
    waitForListing();
    // After the key press, focus is somewhere other than two.jpg.
    EXPECT_NE(focusedName(), u"two.jpg");
}

// A build of the folder needs every row in the order shown: what waits for
// the listing runs once the rows are in and have taken a sort the user
// chose meanwhile (on a worker thread), and never for a listing replaced.
TEST_F(FileBrowserTest, WhatWaitsForAListingRunsOnceEveryRowIsInItsOrder)
{
    const QString many = base + QStringLiteral("/many");
    for (int i = 0; i < 50; ++i)
        test::writeFile(many + QStringLiteral("/%1.jpg").arg(i), "x");
    filelists::FileListCore& core = list->core();
    core.sortState().reset();
    // Makes the core sort on a worker from the start. The later checks of isSorting depend on
    // that.
    core.setBackgroundSortFrom(0);
    // Two runs: 0 shows rows as soon as they are found, and 60000 holds them until the listing
    // ends.
    for (int streamAfterMs : {0, 60000}) {
        SCOPED_TRACE(testing::Message() << "stream after " << streamAfterMs << " ms");
        core.sortState().reset();
        list->setListingStreamAfterMs(streamAfterMs);
        // The context object ends the connection and the whenListed callback together with this
        // loop pass.
        QObject context;
        // The user sorts by name, descending, as soon as a row shows.
        bool clicked = false;
        QObject::connect(&core, &filelists::FileListCore::rowsChanged, &context, [&] {
            if (clicked || !list->isListing() || core.rowCount() < 2)
                return;
            clicked = true;
            // Two clicks on column 0 sort by name ascending, then descending.
            core.SortItems(0);
            core.SortItems(0);
        });
        list->SetCurrentFolder(many);
        list->ListFolder(many);
        ASSERT_TRUE(list->isListing());
        bool ran = false;
        bool listingWhenRun = true;
        QStringList seen;
        // whenListed defers its callback until the listing ends and any pending sort is done.
        list->whenListed(&context, [&] {
            ran = true;
            listingWhenRun = list->isListing();
            seen = names();
        });
        // The callback does not run inside whenListed while a listing is under way.
        EXPECT_FALSE(ran);
        processEventsFor(20000, [&] { return ran; });
        ASSERT_TRUE(ran);
        EXPECT_TRUE(clicked);
        EXPECT_FALSE(listingWhenRun);
        EXPECT_FALSE(core.isSorting());
        // ".." plus the 50 files make 51 names.
        ASSERT_EQ(seen.size(), 51);
        EXPECT_EQ(seen.front(), u"..");
        const QCollator collator = platform::nameCollator();
        // From index 2 on, each name must collate after the next one, which means descending by
        // the name collator. The check starts past "..", which stays first.
        for (int i = 2; i < seen.size(); ++i)
            EXPECT_GT(collator.compare(seen[i - 1], seen[i]), 0) << QString(seen[i - 1] + u' ' + seen[i]).toStdString();
        EXPECT_EQ(list->GetFileIndexList(true).size(), 50u);
    }

    // Listing another folder drops what waited for the first listing.
    QObject context;
    int runs = 0;
    // The second ListFolder, of base, replaces this listing before it ends, so the callback
    // registered for it never runs.
    list->ListFolder(many);
    list->whenListed(&context, [&] { ++runs; });
    list->SetCurrentFolder(base);
    list->ListFolder(base);
    waitForListing();
    QApplication::processEvents();
    EXPECT_EQ(runs, 0);
    list->whenListed(&context, [&] { ++runs; });  // no listing runs: at once
    EXPECT_EQ(runs, 1);
    core.sortState().reset();
}

// A header click or sort command before a listing's first rows are in
// (only ".." shows) is for the rows on their way: every row comes sorted by
// it, clicked twice as twice.
TEST_F(FileBrowserTest, AHeaderClickBeforeTheFirstRowsArriveSortsEveryRow)
{
    const QString many = base + QStringLiteral("/many");
    // Files 00–49 with sizes 100+i.
    for (int i = 0; i < 50; ++i)
        test::writeFile(many + QStringLiteral("/%1.jpg").arg(i, 2, 10, QLatin1Char('0')), QByteArray(100 + i, 'x'));
    filelists::FileListCore& core = list->core();
    struct Case {
        const char* name;
        int clicks;  // on the name column
        bool descending;
    };
    for (const Case& c : {Case{"once", 1, false}, Case{"twice", 2, true}}) {
        SCOPED_TRACE(c.name);
        core.sortState().reset();
        // The rows come all at once at the end, as a large folder's first
        // rows come only after a while.
        list->setListingStreamAfterMs(60000);
        list->SetCurrentFolder(many);
        list->ListFolder(many);
        ASSERT_TRUE(list->isListing());
        // Only ".." is shown when the headers are clicked.
        ASSERT_EQ(core.rowCount(), 1);
        // By size, which the listing's own order does not follow, then by name.
        Q_EMIT list->GetSortHeaderCtrl().sectionClicked(1);
        for (int k = 0; k < c.clicks; ++k)
            Q_EMIT list->GetSortHeaderCtrl().sectionClicked(0);
        waitForListing();
        processEventsFor(20000, [&] { return !core.isSorting(); });
        const QStringList shown = names();
        ASSERT_EQ(shown.size(), 51);
        EXPECT_EQ(shown.front(), u"..");
        for (int i = 1; i < shown.size(); ++i) {
            // Row i is expected to be file i−1 when ascending (00…49), or file 50−i when
            // descending (49…00).
            const QString expected = QStringLiteral("%1.jpg").arg(c.descending ? 50 - i : i - 1, 2, 10, QLatin1Char('0'));
            EXPECT_EQ(shown[i], expected);
        }
        EXPECT_EQ(core.sortState().direction(0),
                  c.descending ? filelists::SortState::kDescending : filelists::SortState::kAscending);
    }
    core.sortState().reset();
}

TEST_F(FileBrowserTest, AHeaderClickSortsOnAWorkerKeepingTheParentRowFirstAndTheSelection)
{
    filelists::FileListCore& core = list->core();
    core.sortState().reset();
    listBase();
    // Makes this sort run on a worker, so it is still running right after the click.
    core.setBackgroundSortFrom(0);
    select({QStringLiteral("one.pdf")});
    Q_EMIT list->GetSortHeaderCtrl().sectionClicked(1);  // size, ascending
    EXPECT_TRUE(core.isSorting());
    // The list shows a busy cursor while the sort runs, and drops it once the sort is done.
    EXPECT_EQ(list->GetListCtrl()->viewport()->cursor().shape(), Qt::BusyCursor);
    processEventsFor(20000, [&] { return !core.isSorting(); });
    ASSERT_FALSE(core.isSorting());
    EXPECT_EQ(names(), (QStringList{QStringLiteral(".."), QStringLiteral("sub"), QStringLiteral("two.jpg"),
                                    QStringLiteral("one.pdf")}));  // 10 bytes before 16
    // The selected row follows one.pdf to its new place.
    EXPECT_EQ(focusedName(), u"one.pdf");
    EXPECT_NE(list->GetListCtrl()->viewport()->cursor().shape(), Qt::BusyCursor);
    core.sortState().reset();
}

TEST_F(FileBrowserTest, TheFilterCommandDuringAListingFiltersTheRowsStillToCome)
{
    // The filter choices are set first, and the command during the listing applies them.
    list->core().setFilterChoices(filelists::FilterChoices::pdfOnly());
    list->SetCurrentFolder(base);
    list->ListFolder(base);  // the toolbar's Filter: a refresh, then the filter command
    list->onCommand(browsercmd::ApplyFileFilter);
    waitForListing();
    // The filter keeps ".." and the folder and drops two.jpg, including rows that arrived after
    // the command.
    EXPECT_EQ(names(), (QStringList{QStringLiteral(".."), QStringLiteral("sub"), QStringLiteral("one.pdf")}));
    // The ".." row ends up focused.
    EXPECT_EQ(focusedName(), u"..");
}

TEST_F(FileBrowserTest, RecursiveReadingAllAndSelection)
{
    listBase();
    // The scan runner stub scans directly with CRecursiveFileReadingAdmin, so no progress dialog
    // is shown.
    list->setScanRunner([](CRightFileListView& view, bool all) {
        CRecursiveFileReadingAdmin admin;
        if (all)
            admin.ScanFolder(view.GetCurrentFolder());
        else
            admin.ScanSelection(view.selectedRecords());
        view.setRecursiveItems(admin.takeRecords());
        return true;
    });
    EXPECT_TRUE(list->RunRecursiveReading(true));
    // one.pdf, two.jpg and sub/three.png make 3 files.
    EXPECT_EQ(list->GetRecursiveFileCount(), 3);
    list->core().setSelectedRows({0, 1}, 1);  // ".." and "sub"
    EXPECT_TRUE(list->RunRecursiveReading(false));
    // ".." is skipped, and "sub" contributes its single file.
    ASSERT_EQ(list->GetRecursiveFileCount(), 1);
    EXPECT_EQ(list->GetRecursiveFileListItem(0)->szFileName, u"three.png");
    list->FreeRecursiveItems();
    EXPECT_EQ(list->GetRecursiveFileCount(), 0);
}

TEST_F(FileBrowserTest, ViewModesKeepTheirStoredCodes)
{
    // Indexes 0–3 each get their own stored code. Index 9 is out of range and gets the same code
    // as 3.
    const std::pair<unsigned, int> cases[] = {{0, 32816}, {1, 32818}, {2, 32820}, {3, 32822}, {9, 32822}};
    for (const auto& [index, code] : cases) {
        SCOPED_TRACE(testing::Message() << "view mode " << index);
        list->SetViewMode(index);
        EXPECT_EQ(list->GetViewMode(), code);
    }
}

TEST_F(FileBrowserTest, TreeNavigationListsTheFolderAndUpSelectsTheFolderLeft)
{
    CLeftDirectoryTreeView tree;
    tree.SetFileListView(list.get());
    // Navigating in the tree also sets and lists the folder in the list view.
    ASSERT_NE(tree.NavigateToPath(base + QStringLiteral("/sub")), nullptr);
    EXPECT_EQ(list->GetCurrentFolder(), base + QStringLiteral("/sub"));
    waitForListing();
    // Going up lists base, and the folder just left, "sub", is selected in it.
    list->UpOneLevel();
    EXPECT_EQ(list->GetCurrentFolder(), base);
    waitForListing();
    const int row = list->core().firstSelectedFocusedRow();
    ASSERT_GE(row, 0);
    EXPECT_EQ(list->core().GetItem(row)->szFileName, u"sub");
}

TEST_F(FileBrowserTest, TheDesktopLevelOfTheTreeListsItsFoldersInNameOrder)
{
    // Enough names, made in an order that is neither name order nor its
    // reverse, that the folder's own order (hashed on ext4, newest first on
    // tmpfs) is never name order.
    const QString desktop = platform::desktopFolder();
    QStringList made;
    for (int k = 0; k < 30; ++k) {
        // 11 and 30 share no factor, so k×11 mod 30 visits every number 0–29 once: 0, 11, 22, 3,
        // 14, … This gives folder00–folder29 in a scrambled order.
        const QString name = QStringLiteral("folder%1").arg(k * 11 % 30, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(QDir().mkpath(desktop + u'/' + name));
        made.append(name);
    }
    // Sorted, made is the name order the tree must show.
    made.sort();
    CFolderTreeCtrl tree;
    QTreeWidgetItem* root = tree.topLevelItem(0);
    ASSERT_NE(root, nullptr);
    QStringList shown;
    // Only children of the Folder kind are compared. Children of other kinds are skipped.
    for (int i = 0; i < root->childCount(); ++i) {
        if (CFolderTreeCtrl::itemKind(root->child(i)) == CFolderTreeCtrl::Folder)
            shown.append(root->child(i)->text(0));
    }
    EXPECT_EQ(shown, made);
}

TEST_F(FileBrowserTest, TheTreeItemsShowTheFolderAndComputerIconsWhenDrawn)
{
    // The items' icons are looked up when first drawn; they must still draw
    // the theme's (or the style's) pictures and count as icons, so that the
    // items keep their decoration.
    ASSERT_TRUE(QDir().mkpath(platform::desktopFolder() + QStringLiteral("/sub")));
    CFolderTreeCtrl tree;
    QTreeWidgetItem* root = tree.topLevelItem(0);
    ASSERT_NE(root, nullptr);
    // Renders an icon at 16×16 so that icons can be compared pixel by pixel.
    const auto image = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
    const QImage folder = image(controls::folderIcon());
    const QImage computer = image(controls::volumeIcon(platform::VolumeKind::Root));
    ASSERT_FALSE(folder.isNull());
    int kinds = 0;
    // The root and its first three children. Among them, all four kinds must appear.
    for (QTreeWidgetItem* item : {root, root->child(0), root->child(1), root->child(2)}) {
        ASSERT_NE(item, nullptr);
        const int kind = CFolderTreeCtrl::itemKind(item);
        SCOPED_TRACE(item->text(0).toStdString());
        EXPECT_FALSE(item->icon(0).isNull());
        // Computer items draw the root-volume icon, and all other kinds draw the folder icon.
        EXPECT_EQ(image(item->icon(0)), kind == CFolderTreeCtrl::Computer ? computer : folder);
        // Sets one bit per kind seen, so the check below proves each of the four kinds appeared.
        kinds |= 1 << kind;
    }
    EXPECT_EQ(kinds, (1 << CFolderTreeCtrl::Desktop) | (1 << CFolderTreeCtrl::Home) | (1 << CFolderTreeCtrl::Computer)
                         | (1 << CFolderTreeCtrl::Folder));

    // Measured from its first showing on, the column fits the widest name
    // with its icon, and follows names added later.
    const auto fitting = [&] { return static_cast<QAbstractItemView&>(tree).sizeHintForColumn(0); };
    tree.resize(120, 200);
    tree.show();
    EXPECT_EQ(tree.header()->sectionSize(0), fitting());
    root->child(2)->setText(0, QStringLiteral("a much longer folder name than any other shown"));
    processEventsFor(2000, [&] { return tree.header()->sectionSize(0) == fitting(); });
    EXPECT_EQ(tree.header()->sectionSize(0), fitting());
    // The long name makes the column wider than the 120 px widget.
    EXPECT_GT(tree.header()->sectionSize(0), 120);
}

TEST_F(FileBrowserTest, AFolderOpenedInTheTreeIsReadOffTheGuiThreadWhileLoadingShows)
{
    // Its subfolders: a real one, a link to one, a hidden one; and what is
    // no folder: a file and a dangling link.
    const QString big = base + QStringLiteral("/big");
    ASSERT_TRUE(QDir().mkpath(big + QStringLiteral("/sub")));
    ASSERT_TRUE(QDir().mkpath(big + QStringLiteral("/.hidden")));
    ASSERT_TRUE(QDir().mkpath(root() + QStringLiteral("/elsewhere")));
    test::writeFile(big + QStringLiteral("/file.pdf"), "x");
    ASSERT_TRUE(QFile::link(root() + QStringLiteral("/elsewhere"), big + QStringLiteral("/link")));
    // A link to a missing target resolves to no folder.
    ASSERT_TRUE(QFile::link(root() + QStringLiteral("/missing"), big + QStringLiteral("/dangling")));
    CLeftDirectoryTreeView pane;
    pane.SetFileListView(list.get());
    QTreeWidgetItem* item = pane.NavigateToPath(big);
    ASSERT_NE(item, nullptr);
    const auto children = [item] {
        QStringList names;
        for (int i = 0; i < item->childCount(); ++i)
            names.append(item->child(i)->text(0));
        return names;
    };
    // Opened, but its folder is read on a worker: the names come with a
    // later turn of the event loop.
    EXPECT_TRUE(item->isExpanded());
    // Until the worker read is done, the opened item shows a single placeholder child.
    EXPECT_EQ(children(), QStringList{QStringLiteral("Loading...")});
    processEventsFor(30000, [&] { return children() != QStringList{QStringLiteral("Loading...")}; });
    // Only the real folder and the link to a folder are shown, in name order. The hidden folder,
    // the file and the dangling link are left out.
    EXPECT_EQ(children(), (QStringList{QStringLiteral("link"), QStringLiteral("sub")}));
    // The navigation also started a listing in the list view, which is waited for here.
    waitForListing();
}

TEST_F(FileBrowserTest, DeepAndLongFolderNamesShowInFullAndTheSelectedOneIsScrolledIntoView)
{
    // Eight levels deep: the last name starts far right of a narrow pane.
    QString deep = base;
    for (int level = 1; level <= 8; ++level)
        deep += QStringLiteral("/level %1 folder").arg(level);
    ASSERT_TRUE(QDir().mkpath(deep));
    CLeftDirectoryTreeView pane;
    pane.SetFileListView(list.get());
    // Chosen before the pane is shown, as the start folder is.
    ASSERT_NE(pane.NavigateToPath(deep), nullptr);
    pane.resize(190, 400);
    pane.show();
    CFolderTreeCtrl* tree = pane.GetTreeCtrl();
    // The pane is laid out and scrolled once the events of its showing ran.
    QElapsedTimer shown;
    shown.start();
    // Waits until the pane has scrolled sideways, or 2 s have passed.
    while (tree->horizontalScrollBar()->value() == 0 && shown.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);

    const QModelIndex current = tree->currentIndex();
    ASSERT_EQ(CFolderTreeCtrl::itemPath(tree->currentItem()), deep);
    const QRect row = tree->visualRect(current);
    const int nameWidth = tree->sizeHintForIndex(current).width();
    // The column is as wide as the name needs (nothing cut to "..."), the
    // pane scrolls sideways, and the selected name lies inside the pane.
    EXPECT_GE(row.width(), nameWidth);
    EXPECT_GT(tree->horizontalScrollBar()->maximum(), 0);
    ASSERT_LT(nameWidth, tree->viewport()->width());
    // The selected name's left and right ends both fall inside the viewport.
    EXPECT_GE(row.left(), 0);
    EXPECT_LE(row.left() + nameWidth, tree->viewport()->width());

    // Selecting a shallow item brings its name back into view too.
    QTreeWidgetItem* home = tree->topLevelItem(0)->child(0);
    tree->setCurrentItem(home);
    QApplication::processEvents();
    const QRect homeRow = tree->visualRect(tree->indexFromItem(home));
    EXPECT_GE(homeRow.left(), 0);
    // A shallow item, once selected, also fits inside the viewport.
    EXPECT_LE(homeRow.left() + tree->sizeHintForIndex(tree->indexFromItem(home)).width(), tree->viewport()->width());
}

TEST_F(FileBrowserTest, APaneMadeSmallerKeepsTheSelectedFolderInView)
{
    // 60 folders, so the tree must scroll vertically.
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/folder %1").arg(i, 2, 10, QLatin1Char('0'))));
    const QString chosen = base + QStringLiteral("/folder 40");
    CLeftDirectoryTreeView pane;
    pane.SetFileListView(list.get());
    pane.resize(240, 600);
    pane.show();
    ASSERT_NE(pane.NavigateToPath(chosen), nullptr);
    CFolderTreeCtrl* tree = pane.GetTreeCtrl();
    processEventsFor(200);
    const auto shown = [tree] {
        const QRect row = tree->visualRect(tree->currentIndex());
        // The current row is inside the viewport from its top to its bottom.
        return row.top() >= 0 && row.bottom() < tree->viewport()->height();
    };
    ASSERT_EQ(CFolderTreeCtrl::itemPath(tree->currentItem()), chosen);
    // The selected folder at the pane's foot, as after scrolling up.
    tree->scrollTo(tree->currentIndex(), QAbstractItemView::PositionAtBottom);
    processEventsFor(50);
    ASSERT_TRUE(shown());
    // Smaller step by step, as a window edge dragged up.
    for (const int height : {450, 300, 160}) {
        SCOPED_TRACE(height);
        // Each step moves the pane's foot above the row, and the row must stay visible.
        pane.resize(240, height);
        processEventsFor(50);
        EXPECT_TRUE(shown());
    }
}

TEST_F(FileBrowserTest, AHeaderClickSortsWithoutMovingTheListSideways)
{
    listBase();
    list->SetViewMode(3);  // details: every column
    list->resize(300, 300);
    list->show();
    QApplication::processEvents();
    // The helper clicks a header section while the list is scrolled sideways, and returns the
    // column together with the scroll positions before and after the click.
    const test::SidewaysClick click = test::clickHeaderScrolledSideways(list->GetListCtrl());
    ASSERT_GT(click.column, 0) << "columns wider than the list, one in view past the first";
    EXPECT_NE(list->core().sortState().direction(click.column), filelists::SortState::kNone) << "the click sorted";
    // The sideways position after the click equals the one before it.
    EXPECT_EQ(click.after, click.before);
}

TEST_F(FileBrowserTest, MoveAndRemoveActOnTheRowsShownOnlyAndRefreshBringsThemBack)
{
    test::writeFile(base + QStringLiteral("/four.gif"), "g");
    listBase();
    const QStringList listed = names();
    // ".." plus sub, one.pdf, two.jpg and four.gif make 5 rows.
    ASSERT_EQ(listed.size(), 5);
    ASSERT_EQ(listed[0], u"..");

    // The first row under ".." does not move up, nor ".." itself.
    select({listed[1]});
    // Neither form of the move-up command moves the first row under "..".
    list->onCommand(browsercmd::MoveUp);
    list->onCommand(browsercmd::MoveUpMenu);
    EXPECT_EQ(names(), listed);
    select({listed[0]});
    list->onCommand(browsercmd::MoveDown);
    EXPECT_EQ(names(), listed);

    // A block moves one place per command, from the menu command and the keys alike.
    select({listed[2], listed[3]});
    // The block in rows 2–3 moves up one place, and the old row 1 drops below it.
    list->onCommand(browsercmd::MoveUpMenu);
    EXPECT_EQ(names(), (QStringList{listed[0], listed[2], listed[3], listed[1], listed[4]}));
    // Ctrl+2 moves the block back down one place, to the listed order.
    press(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(names(), listed);
    list->onCommand(browsercmd::MoveDown);
    press(Qt::Key_2, Qt::ControlModifier);  // the block's last row is at the bottom now
    EXPECT_EQ(names(), (QStringList{listed[0], listed[1], listed[4], listed[2], listed[3]}));
    // Ctrl+1 moves the block up one place, restoring the listed order.
    press(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(names(), (QStringList{listed[0], listed[1], listed[2], listed[3], listed[4]}));

    // Removing takes rows out of the list, never files off the disk; ".." stays.
    select({listed[0], listed[4]});
    // Ctrl+R removes the selected rows but keeps "..", so only the last row goes.
    press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(names(), listed.mid(0, 4));
    EXPECT_EQ(focusedName(), listed[3]);  // the removed last row's place: the new last row
    list->core().OnSelectAll();
    // Removing every row leaves only "..".
    list->onCommand(browsercmd::RemoveFromListMenu);
    EXPECT_EQ(names(), QStringList{QStringLiteral("..")});
    select({QStringLiteral("..")});
    list->onCommand(browsercmd::RemoveFromList);
    EXPECT_EQ(names(), QStringList{QStringLiteral("..")});
    EXPECT_TRUE(QFileInfo::exists(base + u'/' + listed[4]));

    // Refresh lists the folder again, so every removed row returns.
    list->onCommand(browsercmd::Refresh);
    waitForListing();
    EXPECT_EQ(names().size(), 5);
    platform::CmdUI ui(browsercmd::MoveUpMenu);
    list->core().setSelectedRows({}, -1);
    ASSERT_TRUE(list->onUpdateCommandUI(ui));
    // With nothing selected, the move-up command is shown disabled.
    EXPECT_FALSE(ui.isEnabled());  // nothing selected
}

TEST_F(FileBrowserTest, TypingSelectsByNameAndRepeatingStepsThroughAnInitial)
{
    test::writeFile(base + QStringLiteral("/Tango.png"), "t");
    listBase();
    list->core().setSelectedRows({0}, 0);
    // A long interval makes every press extend the same typed string until it is reset.
    list->typeAheadSearch().setInterval(60'000);  // the test types slowly
    // "s" finds "sub", the only name starting with s.
    press(Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
    EXPECT_EQ(focusedName(), u"sub");
    list->typeAheadSearch().reset();
    press(Qt::Key_T, Qt::NoModifier, QStringLiteral("t"));
    const QString first = focusedName();
    // Pressing "t" again moves to the other name starting with t. The two can come in either
    // order, but together they must be Tango.png and two.jpg.
    press(Qt::Key_T, Qt::NoModifier, QStringLiteral("t"));
    const QString second = focusedName();
    EXPECT_EQ((QStringList{first, second}.size()), 2);
    EXPECT_NE(first, second);
    EXPECT_TRUE((QStringList{first, second}.contains(u"Tango.png")));
    EXPECT_TRUE((QStringList{first, second}.contains(u"two.jpg")));
    // "tw" typed together finds two.jpg from wherever the selection is.
    list->typeAheadSearch().reset();
    press(Qt::Key_T, Qt::NoModifier, QStringLiteral("t"));
    // "tw" typed together can only match two.jpg, and leaves it as the single selected row.
    press(Qt::Key_W, Qt::NoModifier, QStringLiteral("w"));
    EXPECT_EQ(focusedName(), u"two.jpg");
    EXPECT_EQ(list->core().selectedRows().size(), 1u);
}

TEST_F(FileBrowserTest, OpenWithStartsTheApplicationWithEveryFileAsAnArgument)
{
    listBase();
    recordLaunches();
    DesktopApplication viewer;
    viewer.id = QStringLiteral("viewer.desktop");
    viewer.name = QStringLiteral("Tom & Viewer");
    viewer.exec = QStringLiteral("viewer --open %F");
    viewer.isDefault = true;
    QString askedFor;
    list->setApplicationsProvider([&](const QString& path) {
        askedFor = path;
        return std::vector<DesktopApplication>{viewer};
    });

    list->core().OnSelectAll();  // ".." included: it is never handed over
    // Selects all rows and focuses one.pdf. Its path is the one given to the applications
    // provider.
    list->core().setSelectedRows(list->core().selectedRows(), rowOf(QStringLiteral("one.pdf")));
    QMenu menu;
    list->fillOpenWithMenu(&menu);
    EXPECT_EQ(askedFor, base + QStringLiteral("/one.pdf"));
    ASSERT_EQ(menu.actions().size(), 3);  // the application, a separator, "Other Application..."
    // The "&" in the name is doubled so the menu does not take it as a shortcut marker, and the
    // default application is marked "(default)".
    EXPECT_EQ(menu.actions().front()->text(), u"Tom && Viewer (default)");
    menu.actions().front()->trigger();
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].program, u"viewer");
    // %F expands to every selected row except "..", the folder "sub" included, with each path as
    // its own argument after --open.
    QStringList expected{QStringLiteral("--open")};
    for (const QString& name : names().mid(1))
        expected << base + u'/' + name;
    EXPECT_EQ(launched[0].arguments, expected);

    // One process per file: many files are asked about first.
    for (int i = 0; i < 12; ++i)
        test::writeFile(base + QStringLiteral("/many%1.pdf").arg(i), "x");
    listBase();
    list->core().OnSelectAll();
    // %f takes one file per process: 12 new PDFs plus one.pdf, two.jpg and sub make 15.
    viewer.exec = QStringLiteral("viewer %f");
    test::ScriptedMessageBoxes boxes;
    // The scripted box answers No, so nothing is launched and the question names the 15 files.
    boxes.answer(platform::IDNO);
    launched.clear();
    EXPECT_FALSE(list->OpenSelectionWith(viewer));
    EXPECT_TRUE(launched.empty());
    EXPECT_TRUE(boxes.last().text.contains(u"15 files"));
    boxes.answer(platform::IDYES);
    EXPECT_TRUE(list->OpenSelectionWith(viewer));
    EXPECT_EQ(launched.size(), 15u);

    // An entry that would paste a file name into a script is not run.
    viewer.exec = QStringLiteral("sh -c \"viewer %f\"");
    launched.clear();
    EXPECT_FALSE(list->OpenSelectionWith(viewer));
    EXPECT_TRUE(launched.empty());
    EXPECT_EQ(boxes.last().text, u"Can't start \"Tom & Viewer\".");

    // Nothing to offer for the ".." row.
    select({QStringLiteral("..")});
    list->fillOpenWithMenu(&menu);
    ASSERT_EQ(menu.actions().size(), 3);
    EXPECT_FALSE(menu.actions().front()->isEnabled());
    EXPECT_FALSE(menu.actions().back()->isEnabled());
}

TEST_F(FileBrowserTest, OtherApplicationOpensTheSelectionWithTheOneChosen)
{
    listBase();
    recordLaunches();
    // No applications are offered, so the menu's last action is "Other Application...".
    list->setApplicationsProvider([](const QString&) { return std::vector<DesktopApplication>{}; });
    DesktopApplication editor;
    editor.id = QStringLiteral("editor.desktop");
    editor.name = QStringLiteral("Editor");
    editor.exec = QStringLiteral("editor %F");
    std::optional<DesktopApplication> answer;
    QStringList asked;
    // The chooser stub records the text it is given. An empty answer stands for a cancelled
    // choice.
    list->setApplicationChooser([&](const QString& files) {
        asked << files;
        return answer;
    });

    select({QStringLiteral("one.pdf")});
    QMenu menu;
    list->fillOpenWithMenu(&menu);
    QAction* other = menu.actions().back();
    EXPECT_EQ(other->text(), u"Other &Application...");
    ASSERT_TRUE(other->isEnabled());
    other->trigger();  // cancelled
    EXPECT_TRUE(launched.empty());
    answer = editor;
    select({QStringLiteral("one.pdf"), QStringLiteral("two.jpg")});
    EXPECT_TRUE(list->OpenSelectionWithOtherApplication());
    // The text is the file name for a single file, and "2 files" for two.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("one.pdf"), QStringLiteral("2 files")}));
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].program, u"editor");
    // With %F, both files go as arguments to one launch.
    EXPECT_EQ(launched[0].arguments.size(), 2);
}

TEST_F(FileBrowserTest, DeleteMovesToTheTrashLeavingTheParentRowOut)
{
    listBase();
    QStringList asked;
    bool confirm = false;
    // The confirmation stub records the paths it is asked about and answers with confirm.
    list->setTrashConfirm([&](const QStringList& paths) {
        asked = paths;
        return confirm;
    });
    select({QStringLiteral(".."), QStringLiteral("one.pdf"), QStringLiteral("sub")});
    list->onCommand(browsercmd::DeleteFiles);  // declined: nothing moves, the list stays
    asked.sort();
    // ".." is not among the paths asked about. A folder, "sub", is.
    EXPECT_EQ(asked, (QStringList{base + QStringLiteral("/one.pdf"), base + QStringLiteral("/sub")}));
    EXPECT_EQ(names().size(), 4);
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral("/one.pdf")));

    confirm = true;
    list->onCommand(browsercmd::DeleteFiles);
    // After trashing, the folder is listed again, and only ".." and two.jpg remain.
    waitForListing();
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/one.pdf")));
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/sub")));
    // The trash holds the file and the whole folder under files/, and a .trashinfo record under
    // info/.
    const QString trash = dataHome() + QStringLiteral("/Trash");
    EXPECT_TRUE(QFileInfo::exists(trash + QStringLiteral("/files/one.pdf")));
    EXPECT_TRUE(QFileInfo::exists(trash + QStringLiteral("/files/sub/three.png")));
    EXPECT_TRUE(QFileInfo::exists(trash + QStringLiteral("/info/one.pdf.trashinfo")));
    EXPECT_EQ(names(), (QStringList{QStringLiteral(".."), QStringLiteral("two.jpg")}));
    EXPECT_TRUE(QFileInfo::exists(base));
}

TEST_F(FileBrowserTest, RenameRefusesTakenNamesAndSelectsTheNewName)
{
    listBase();
    test::ScriptedMessageBoxes boxes;
    QString answer;
    list->setRenamePrompt([&](const QString&) { return answer; });
    select({QStringLiteral("one.pdf")});
    // Renaming to a name already taken is refused, and two.jpg keeps its contents.
    answer = QStringLiteral("two.jpg");
    list->onCommand(browsercmd::RenameFile);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Can't rename ") + base + QStringLiteral("/one.pdf"));
    EXPECT_EQ(test::readFile(base + QStringLiteral("/two.jpg")), "1234567890");
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral("/one.pdf")));

    answer = QStringLiteral("renamed.pdf");
    list->onCommand(browsercmd::RenameFile);
    waitForListing();
    // After the rename, the list is refreshed and the new name is focused.
    EXPECT_EQ(focusedName(), u"renamed.pdf");
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/one.pdf")));

    // A renamed folder tells the tree to read the folder again.
    QStringList changed;
    QObject::connect(list.get(), &CRightFileListView::subfoldersChanged,
                     [&](const QString& folder) { changed << folder; });
    select({QStringLiteral("sub")});
    answer = QStringLiteral("folder");
    list->onCommand(browsercmd::RenameFile);
    waitForListing();
    // Renaming a folder emits subfoldersChanged with its parent folder, base.
    EXPECT_EQ(changed, QStringList{base});
    EXPECT_EQ(focusedName(), u"folder");

    // The ".." row never asks for a name.
    select({QStringLiteral("..")});
    bool asked = false;
    // This prompt records whether it was asked. Renaming ".." must not ask for a name.
    list->setRenamePrompt([&](const QString&) {
        asked = true;
        return QStringLiteral("x");
    });
    list->onCommand(browsercmd::RenameFile);
    EXPECT_FALSE(asked);
}

TEST_F(FileBrowserTest, DroppedFileShowsItsFolderAndDroppedFolderItself)
{
    listBase();
    QStringList navigate;
    QObject::connect(list.get(), &CRightFileListView::navigateRequested,
                     [&](const QString& path) { navigate << path; });
    // A dropped file navigates to its folder. Only the first dropped path counts.
    list->OnDropPaths({base + QStringLiteral("/sub/three.png"), base});  // only the first counts
    // A dropped folder navigates to itself, without its trailing slash.
    list->OnDropPaths({base + QStringLiteral("/sub/")});
    // An empty drop emits nothing.
    list->OnDropPaths({});
    EXPECT_EQ(navigate, (QStringList{base + QStringLiteral("/sub"), base + QStringLiteral("/sub")}));
    // After these drops, the item to select is sub.
    EXPECT_EQ(list->GetItemToSelect(), base + QStringLiteral("/sub"));
}

TEST_F(FileBrowserTest, VolumeRowsShowNoDateAndOpenVolumeProperties)
{
    // With no current folder, ListDrives shows volume rows.
    list->SetCurrentFolder(QString());
    list->ListDrives();
    ASSERT_GT(list->core().rowCount(), 0);
    const QAbstractItemModel& model = *list->core().model();
    // Column 3 holds the date, and volume rows leave it empty.
    EXPECT_TRUE(model.data(model.index(0, 3), Qt::DisplayRole).toString().isEmpty());
    bool volume = false;
    // The presenter stub records whether the properties are for a volume.
    list->setPropertiesPresenter([&](const filelists::FileListItem&, bool isVolume) { volume = isVolume; });
    list->core().setSelectedRows({0}, 0);
    list->onCommand(browsercmd::Properties);
    EXPECT_TRUE(volume);

    listBase();  // file rows do show their date, the ".." row none
    // In a folder listing, the ".." row shows no date, while file rows do.
    EXPECT_TRUE(model.data(model.index(0, 3), Qt::DisplayRole).toString().isEmpty());
    EXPECT_FALSE(model.data(model.index(rowOf(QStringLiteral("one.pdf")), 3), Qt::DisplayRole).toString().isEmpty());
}

TEST_F(FileBrowserTest, PropertiesWindowCountsAFolderAndStopsWhenClosed)
{
    const filelists::FileListItemPtr file = filelists::makeFileListItem(base + QStringLiteral("/two.jpg"));
    // A file with no volume info gets file properties, and no count runs for it.
    CEntryPropertiesDialog fileDialog(*file, nullptr);
    EXPECT_EQ(fileDialog.valueOf(QStringLiteral("Size:")), u"10 bytes (10 bytes)");
    EXPECT_FALSE(fileDialog.isCounting());

    const filelists::FileListItemPtr folder = filelists::makeFileListItem(base);
    {
        CEntryPropertiesDialog dialog(*folder, nullptr);
        // A folder's contents are counted while the event loop runs. The loop waits until counting
        // ends, and showCount then fills in the values.
        processEventsFor(5000, [&] { return !dialog.isCounting(); });
        dialog.showCount();
        // one.pdf, two.jpg and sub/three.png make 3 files in 1 folder. Their sizes 16 + 10 + 1
        // give the 27 bytes below.
        EXPECT_EQ(dialog.valueOf(QStringLiteral("Contains:")), u"3 files, 1 folder");
        EXPECT_EQ(dialog.valueOf(QStringLiteral("Size:")), u"27 bytes (27 bytes)");
    }
    // 300 more nested folders make the count run long enough to be stopped partway.
    for (int i = 0; i < 300; ++i)
        test::writeFile(base + QStringLiteral("/deep/%1/x.pdf").arg(i), "x");
    CEntryPropertiesDialog closing(*folder, nullptr);
    // Closing the dialog stops a count that is still running.
    closing.done(QDialog::Rejected);
    processEventsFor(5000, [&] { return !closing.isCounting(); });
    EXPECT_FALSE(closing.isCounting());

    platform::VolumeInfo volume;
    volume.displayName = QStringLiteral("File System");
    volume.rootPath = QStringLiteral("/");
    volume.fileSystemType = "ext4";
    // With volume info given, the file-system type is shown and "Contains:" is left empty.
    CEntryPropertiesDialog volumeDialog(*folder, &volume);
    EXPECT_EQ(volumeDialog.valueOf(QStringLiteral("File system:")), u"ext4");
    EXPECT_TRUE(volumeDialog.valueOf(QStringLiteral("Contains:")).isEmpty());
}

TEST_F(FileBrowserTest, RecursiveBuildingDialogEndsWithTheScanAndKeepsWhatCancelFound)
{
    {
        CRecursiveBuildingDialog dialog;
        // An empty selection together with a folder scans that folder: 3 files. The dialog is
        // hidden once the scan ends.
        EXPECT_TRUE(dialog.RunScan({}, base));
        EXPECT_EQ(dialog.takeRecords().size(), 3u);
        EXPECT_FALSE(dialog.isVisible());
    }
    {
        CRecursiveBuildingDialog dialog;
        dialog.reject();  // Cancel pressed at once: the dialog still ends, with nothing found
        EXPECT_FALSE(dialog.RunScan({}, base));
        EXPECT_TRUE(dialog.takeRecords().empty());
    }
    {
        listBase();
        CRecursiveBuildingDialog dialog;
        EXPECT_TRUE(dialog.RunScan(list->selectedRecords(), QString()));  // row 0 selected: ".." only
        EXPECT_TRUE(dialog.takeRecords().empty());
    }
}

}  // namespace
}  // namespace tamvero::browser
