#include <QApplication>
#include <QElapsedTimer>
#include <functional>
#include <gtest/gtest.h>

#include "browser/recursivefilereadingadmin.h"
#include "browser/ui/leftdirectorytreeview.h"
#include "browser/ui/rightfilelistview.h"
#include "platform/profilestore.h"
#include "support/isolatedxdg.h"

namespace tamvero::browser {
namespace {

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
        test::writeFile(base + QStringLiteral("/one.pdf"), "not really a pdf");
        test::writeFile(base + QStringLiteral("/two.jpg"), "1234567890");
        test::writeFile(base + QStringLiteral("/sub/three.png"), "x");
        list = std::make_unique<CRightFileListView>(1424, platform::ProfileStore::application());
        list->setPdfInfoReader([](const QString&) {
            filelists::PdfInfoTexts texts;
            texts.pages = QStringLiteral("3");
            texts.security = QStringLiteral("Unprotected");
            return texts;
        });
    }
    void TearDown() override
    {
        list.reset();
        IsolatedXdgTest::TearDown();
    }
    void listBase()
    {
        list->SetCurrentFolder(base);
        list->ListFolder(base);
    }
    QString base;
    std::unique_ptr<CRightFileListView> list;
};

TEST_F(FileBrowserTest, ListingShowsNamesFirstAndPdfColumnsFollow)
{
    listBase();
    const auto& rows = list->core().GetItemPointers();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(rows[0]->isParentRow());
    EXPECT_EQ(rows[1]->szFileName, u"sub");
    const filelists::FileListItem* pdf = rows[2]->szFileName == u"one.pdf" ? rows[2] : rows[3];
    EXPECT_TRUE(pdf->szPDFPages.isEmpty());
    processEventsFor(5000, [&] { return list->pendingPdfReads() == 0; });
    ASSERT_EQ(list->pendingPdfReads(), 0);
    EXPECT_EQ(pdf->szPDFPages, u"3");
}

TEST_F(FileBrowserTest, BuildSourcesAreFilesOnlyNeverParentOrFolders)
{
    listBase();
    const browser::FileIndexList all = list->GetFileIndexList(true);
    ASSERT_EQ(all.size(), 2u);
    for (int index : all) {
        ASSERT_NE(list->GetFileListItem(index), nullptr);
        EXPECT_FALSE(list->GetFileListItem(index)->isFolder());
    }
    EXPECT_EQ(list->GetFileListItem(0), nullptr);  // the ".." row
    list->core().setSelectedRows({0, 1, 3}, 3);
    const browser::FileIndexList selected = list->GetFileIndexList(false);
    EXPECT_EQ(selected, browser::FileIndexList{3});
    EXPECT_EQ(list->GetCurrentFolder(), base);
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
        return filelists::PdfInfoTexts{QStringLiteral("1"), {}, {}, {}, {}, {}};
    });
    for (int i = 0; i < 300; ++i)
        test::writeFile(base + QStringLiteral("/many/%1.pdf").arg(i), "x");
    list->SetCurrentFolder(base + QStringLiteral("/many"));
    list->ListFolder(base + QStringLiteral("/many"));
    list->SetCurrentFolder(base + QStringLiteral("/sub"));
    list->ListFolder(base + QStringLiteral("/sub"));
    EXPECT_EQ(list->pendingPdfReads(), 0);  // no PDF in the new folder
    processEventsFor(50);
    for (const filelists::FileListItem* row : list->core().GetItemPointers())
        EXPECT_TRUE(row->szPDFPages.isEmpty());
}

TEST_F(FileBrowserTest, RecursiveReadingAllAndSelection)
{
    listBase();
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
    EXPECT_EQ(list->GetRecursiveFileCount(), 3);
    list->core().setSelectedRows({0, 1}, 1);  // ".." and "sub"
    EXPECT_TRUE(list->RunRecursiveReading(false));
    ASSERT_EQ(list->GetRecursiveFileCount(), 1);
    EXPECT_EQ(list->GetRecursiveFileListItem(0)->szFileName, u"three.png");
    list->FreeRecursiveItems();
    EXPECT_EQ(list->GetRecursiveFileCount(), 0);
}

TEST_F(FileBrowserTest, ViewModesKeepTheirStoredCodes)
{
    const std::pair<unsigned, int> cases[] = {{0, 32816}, {1, 32818}, {2, 32820}, {3, 32822}, {9, 32822}};
    for (const auto& [index, code] : cases) {
        list->SetViewMode(index);
        EXPECT_EQ(list->GetViewMode(), code);
    }
}

TEST_F(FileBrowserTest, TreeNavigationListsTheFolderAndUpSelectsTheFolderLeft)
{
    CLeftDirectoryTreeView tree;
    tree.SetFileListView(list.get());
    ASSERT_NE(tree.NavigateToPath(base + QStringLiteral("/sub")), nullptr);
    EXPECT_EQ(list->GetCurrentFolder(), base + QStringLiteral("/sub"));
    list->UpOneLevel();
    EXPECT_EQ(list->GetCurrentFolder(), base);
    const int row = list->core().firstSelectedFocusedRow();
    ASSERT_GE(row, 0);
    EXPECT_EQ(list->core().GetItem(row)->szFileName, u"sub");
}

}  // namespace
}  // namespace tamvero::browser
