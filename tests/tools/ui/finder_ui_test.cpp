// The finder page, its folder list and progress dialog, and the "Search
// PDF" dialog, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include "controls/shellui.h"
#include "filelists/filelistcore.h"
#include "support/scriptedmessageboxes.h"
#include "tools/ui/docinfofinderpage.h"
#include "tools/ui/pdfsearchdialog.h"

namespace tamvero::tools::ui {
namespace {

using filelists::FileListItem;
using filelists::PdfInfoTexts;

// The failed-open message includes the path, so a failing fixture shows which file could not be
// written.
void writeFile(const QString& path, const QByteArray& content = {})
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

// An empty or unreadable file gets the "Can't Access PDF" row of dashes; any other file gets page
// count "1", "Unprotected", and its own bytes as the fourth text, so the finder's matches in these
// tests follow the file contents.
PdfInfoTexts contentReader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return {QStringLiteral("-"), QStringLiteral("Can't Access PDF"), QStringLiteral("-"),
                QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")};
    return {QStringLiteral("1"), QStringLiteral("Unprotected"), {}, QString::fromUtf8(file.readAll()), {}, {}};
}

// Lists the szFileName of each row, in the order given.
QStringList names(const std::vector<FileListItem*>& rows)
{
    QStringList out;
    for (const FileListItem* row : rows)
        out.push_back(row->szFileName);
    return out;
}

// Only folders that exist become rows: files and missing paths in a drop are skipped, and a
// trailing separator or "sub/.." resolves to the same folder, so AddFolder returns false for that
// duplicate.
TEST(FinderFolderList, OneRowPerFolderAndOnlyFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("docs")));
    writeFile(dir.path() + QStringLiteral("/a.pdf"));
    CDragDropFileListViewForPDFDocInfoFinderAdvancedFindInFolderList list;
    // An empty volume list means no path is treated as a drive root.
    list.setVolumeSource([] { return std::vector<platform::VolumeInfo>{}; });

    const QString docs = dir.path() + QStringLiteral("/docs");
    // Two files and a folder dropped: one row; the same folder typed with a
    // closing separator is the same row.
    EXPECT_EQ(list.AddDroppedPaths({dir.path() + QStringLiteral("/a.pdf"), docs + QStringLiteral("/"),
                                    dir.path() + QStringLiteral("/missing.pdf")}),
              1);
    EXPECT_FALSE(list.AddFolder(docs + QStringLiteral("/")));
    EXPECT_FALSE(list.AddFolder(docs + QStringLiteral("/sub/..")));
    EXPECT_EQ(list.folderPaths(), QStringList{docs});

    // A removed folder stays listed until the list is cleared; Restore brings it back.
    list.core().OnSelectAll();
    list.onCommand(filelists::cmd::RemoveFromList);
    EXPECT_TRUE(list.folderPaths().isEmpty());
    EXPECT_FALSE(list.AddFolder(docs));
    list.onCommand(filelists::cmd::RestoreFileList);
    EXPECT_EQ(list.folderPaths(), QStringList{docs});
    list.onCommand(filelists::cmd::ClearList);
    EXPECT_TRUE(list.AddFolder(docs));

    // "&Add folders" takes the chosen folder through the entry checks.
    list.setAddFolderChooser([&](QWidget*) -> QString { return QStringLiteral("  ") + dir.path() + QStringLiteral("/ "); });
    list.onCommand(filelists::cmd::AddFolders);
    EXPECT_EQ(list.folderPaths(), (QStringList{docs, dir.path()}));
}

// A folder equal to a volume root from the volume source is stored without its trailing separator
// and gets ftLastWrite 0.
TEST(FinderFolderList, DriveRowsByVolumeList)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CDragDropFileListViewForPDFDocInfoFinderAdvancedFindInFolderList list;
    platform::VolumeInfo volume;
    volume.rootPath = dir.path();
    volume.displayName = QStringLiteral("STICK");
    volume.kind = platform::VolumeKind::Removable;
    list.setVolumeSource([volume] { return std::vector<platform::VolumeInfo>{volume}; });
    EXPECT_TRUE(list.AddFolder(dir.path() + QStringLiteral("/")));
    ASSERT_EQ(list.core().rowCount(), 1);
    EXPECT_EQ(list.GetItem(0)->pszFullPath, dir.path());
    EXPECT_EQ(list.GetItem(0)->ftLastWrite, 0);

    // A drive row shows its volume's icon, a folder row the folder icon.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    EXPECT_TRUE(list.AddFolder(dir.path() + QStringLiteral("/sub")));
    // QIcon has no equality operator, so icons are rendered to 16x16 images and the images are
    // compared.
    const auto iconImage = [](const QVariant& decoration) {
        return decoration.value<QIcon>().pixmap(16, 16).toImage();
    };
    const auto rowIcon = [&](int row) {
        return iconImage(list.core().model()->data(list.core().model()->index(row, 0), Qt::DecorationRole));
    };
    const QImage drive = iconImage(controls::volumeIcon(platform::VolumeKind::Removable));
    const QImage folder = iconImage(controls::folderIcon());
    // The two icons must differ, otherwise the row checks below would pass whichever icon a row
    // showed.
    ASSERT_NE(drive, folder);
    EXPECT_EQ(rowIcon(0), drive);
    EXPECT_EQ(rowIcon(1), folder);
}

// The fixture folder holds a.pdf, b.pdf, c.txt and S/d.pdf; the page's reader and volume source
// are replaced, and the dialog runner counts runs and can act on the open dialog through
// m_onDialog.
class FinderPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        writeFile(path(QStringLiteral("a.pdf")), "Annual Report");
        writeFile(path(QStringLiteral("b.pdf")), "summary");
        writeFile(path(QStringLiteral("c.txt")), "Annual Report");
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("S")));
        writeFile(path(QStringLiteral("S/d.pdf")), "annual");
        m_page.setPdfInfoReader(&contentReader);
        m_page.GetFolderListView()->setVolumeSource([] { return std::vector<platform::VolumeInfo>{}; });
        m_page.setDialogRunner([this](CPDFDocInfoFinderProgressDialog& dialog, DocInfoFinderQuery query,
                                      filelists::PdfInfoReader reader,
                                      CPDFDocInfoFinderProgressDialog::ResultSink sink) {
            dialog.setTickInterval(5);
            ++m_runs;
            if (m_onDialog)
                QTimer::singleShot(0, &dialog, [this, &dialog] { m_onDialog(dialog); });
            dialog.runSearch(std::move(query), std::move(reader), std::move(sink));
        });
    }
    QString path(const QString& relative) const { return m_dir.path() + u'/' + relative; }
    QStringList resultNames() const
    {
        QStringList out = names(m_page.GetFindResultsView()->GetItemPointers());
        out.sort();
        return out;
    }

    QTemporaryDir m_dir;
    // Records each message box with its text, caption and icon instead of showing it, so tests
    // count and inspect them.
    test::ScriptedMessageBoxes m_boxes;
    // Declared after m_dir and m_boxes, so the page is destroyed before them.
    CPDFToolsPDFDocInfoFinderAdvancedPropertyPage m_page{nullptr};
    int m_runs = 0;
    std::function<void(CPDFDocInfoFinderProgressDialog&)> m_onDialog;
};

// A trailing separator in the entry is dropped before the folder is listed.
TEST_F(FinderPageTest, AddFolderChecksTheEntry)
{
    m_page.folderEdit()->setText(m_dir.path() + QStringLiteral("/S/"));
    m_page.OnAddToFolderList();
    EXPECT_EQ(m_page.GetFolderListView()->folderPaths(), QStringList{path(QStringLiteral("S"))});
    EXPECT_EQ(m_boxes.count(), 0u);

    m_page.folderEdit()->setText(m_dir.path() + QStringLiteral("/what?"));
    // A folder that does not exist shows a warning with the entry's text, and the list is left
    // unchanged.
    m_page.OnAddToFolderList();
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.shown()[0].text,
              QStringLiteral("Can't access folder - \n \"%1/what?\".").arg(m_dir.path()));
    EXPECT_EQ(m_boxes.shown()[0].caption, QStringLiteral("PDF Document Info Finder"));
    EXPECT_EQ(m_boxes.shown()[0].icon, platform::MessageBoxIcon::Warning);
    EXPECT_EQ(m_page.GetFolderListView()->folderPaths().size(), 1);
}

// c.txt has the same content as a.pdf but is never found, so only PDF files are searched; a
// message box reports the end of every search that runs.
TEST_F(FinderPageTest, FindFillsResultsAndEndsWithTheMessage)
{
    m_page.GetFolderListView()->AddFolder(m_dir.path());
    m_page.findEdit()->setText(QStringLiteral("annual report"));
    m_page.OnFind();
    EXPECT_EQ(resultNames(), QStringList{QStringLiteral("a.pdf")});
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.shown()[0].text, QStringLiteral("Searching PDF Files Ok!"));
    EXPECT_EQ(m_boxes.shown()[0].icon, platform::MessageBoxIcon::Information);

    // With subfolders on, S/d.pdf is found too, and the progress labels show 2 found out of 4
    // files.
    m_page.subfoldersCheck()->setChecked(true);
    m_page.OnFind();
    EXPECT_EQ(resultNames(), (QStringList{QStringLiteral("a.pdf"), QStringLiteral("d.pdf")}));
    EXPECT_EQ(m_page.progressDialog().foundLabel()->text(), QStringLiteral("2"));
    EXPECT_EQ(m_page.progressDialog().totalFilesLabel()->text(), QStringLiteral("4"));

    // Whole word narrows the same query back to a.pdf.
    m_page.wholeWordCheck()->setChecked(true);
    m_page.OnFind();
    EXPECT_EQ(resultNames(), QStringList{QStringLiteral("a.pdf")});
    EXPECT_EQ(m_runs, 3);

    // Only blanks: the list is emptied, no dialog runs, nothing is shown.
    m_page.findEdit()->setText(QStringLiteral(" \t "));
    m_page.OnFind();
    EXPECT_TRUE(resultNames().isEmpty());
    EXPECT_EQ(m_runs, 3);
    EXPECT_EQ(m_boxes.count(), 3u);
}

// The folder is removed after it is listed, and Find checks the listed folders before running the
// dialog: no run, and the access text names the folder.
TEST_F(FinderPageTest, VanishedListedFolderStopsFind)
{
    const QString gone = path(QStringLiteral("S"));
    m_page.GetFolderListView()->AddFolder(gone);
    ASSERT_TRUE(QDir(gone).removeRecursively());
    m_page.findEdit()->setText(QStringLiteral("annual"));
    m_page.OnFind();
    EXPECT_EQ(m_runs, 0);
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.shown()[0].text,
              QStringLiteral("Can't access folder \n\"%1\",\nplease remove it from folder list.").arg(gone));
}

// Pause stops the turn timer and Continue restarts it; closing acts as Cancel, which marks reading
// cancelled and finding ended while the dialog stays visible.
TEST_F(FinderPageTest, EscAndCloseCancelButTheDialogWaitsForTheEnd)
{
    m_page.GetFolderListView()->AddFolder(m_dir.path());
    m_page.findEdit()->setText(QStringLiteral("annual"));
    m_onDialog = [](CPDFDocInfoFinderProgressDialog& dialog) {
        dialog.OnPause();
        EXPECT_FALSE(dialog.isTurnTimerActive());
        dialog.OnContinue();
        EXPECT_TRUE(dialog.isTurnTimerActive());
        dialog.close();  // acts as Cancel
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.search()->readState(), finderstate::kReadCancelled);
        EXPECT_EQ(dialog.search()->findState(), finderstate::kFindEnded);
    };
    m_page.OnFind();
    EXPECT_EQ(m_runs, 1);
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.shown()[0].text, QStringLiteral("Searching PDF Files Ok!"));
    // After the run, the end message still appears, and the page's dialog no longer holds a
    // search.
    EXPECT_EQ(m_page.progressDialog().search(), nullptr);
}

// ---- "Search PDF (Find in Current Folder)" ------------------------------------------

class PdfSearchDialogTest : public ::testing::Test {
protected:
    // The browser core receives the records and the dialog searches that list.
    void SetUp() override
    {
        m_browser.commitBatch(records());
        m_dialog.setFileBrowserList(&m_browser);
    }
    // "..", the directory "folder.pdf" and notes.txt never appear in any result below, while
    // "CAPS.PDF" does, so the search takes only PDF files and the extension match ignores letter
    // case.
    static filelists::FileListItems records()
    {
        filelists::FileListItems out;
        auto add = [&](const char16_t* name, const char16_t* title, bool folder = false) {
            auto item = std::make_unique<FileListItem>();
            item->szFileName = QString::fromUtf16(name);
            item->pszFullPath = QStringLiteral("/d/") + item->szFileName;
            item->dwAttributes = folder ? filelists::kAttributeDirectory : filelists::kAttributeNormal;
            item->szPDFTitle = QString::fromUtf16(title);
            item->szPDFPages = QStringLiteral("1");
            out.push_back(std::move(item));
        };
        add(u"..", u"Annual Report", true);
        add(u"folder.pdf", u"Annual Report", true);
        add(u"z.pdf", u"Annual Report");
        add(u"CAPS.PDF", u"REPORT");
        add(u"a.pdf", u"Annual summary");
        add(u"notes.txt", u"Annual Report");
        return out;
    }
    QStringList shown() const { return names(m_dialog.resultList()->GetResultItems()); }
    // Every search uses the Title field with the given word and case choices.
    void find(const QString& text, bool wholeWord = false, bool matchCase = false)
    {
        m_dialog.fieldCombo()->setCurrentIndex(tools::kFieldTitle);
        m_dialog.findEdit()->setText(text);
        m_dialog.wholeWordCheck()->setChecked(wholeWord);
        m_dialog.matchCaseCheck()->setChecked(matchCase);
        m_dialog.OnFind();
    }

    filelists::FileListCore m_browser{filelists::buildListProfile()};
    CPDFSearchDialog m_dialog;
};

// Results keep the browser's order (z, CAPS, a), not sorted order; each expectation pins the
// result set for one combination of text, whole word and match case.
TEST_F(PdfSearchDialogTest, ResultsInBrowserOrderOnlyPdfFiles)
{
    find(QStringLiteral("annual report"));
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("z.pdf"), QStringLiteral("CAPS.PDF"), QStringLiteral("a.pdf")}));
    find(QStringLiteral("annual report"), true);
    EXPECT_EQ(shown(), QStringList{QStringLiteral("z.pdf")});
    find(QStringLiteral("Report"), false, true);
    EXPECT_EQ(shown(), QStringList{QStringLiteral("z.pdf")});
    find(QStringLiteral("port"), true);
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("z.pdf"), QStringLiteral("CAPS.PDF")}));
    // A blank text leaves the results; no match empties them.
    find(QStringLiteral("   "));
    EXPECT_EQ(shown().size(), 2);
    find(QStringLiteral("nothing"));
    EXPECT_TRUE(shown().isEmpty());
}

// After the browser frees its records, the result rows still show their names and titles; GetItem
// past the end returns nullptr.
TEST_F(PdfSearchDialogTest, RowsSurviveTheBrowserListFreeingItsRecords)
{
    find(QStringLiteral("annual"));
    ASSERT_EQ(shown().size(), 2);
    m_browser.FreeItems();  // the browser lists another folder
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("z.pdf"), QStringLiteral("a.pdf")}));
    EXPECT_EQ(m_dialog.resultList()->GetItem(1)->szPDFTitle, QStringLiteral("Annual summary"));
    EXPECT_EQ(m_dialog.resultList()->GetItem(7), nullptr);
}

// reject() empties the results; the next show() restores the last searched text and drops text
// typed since then, while match case and the field choice are kept.
TEST_F(PdfSearchDialogTest, ReopeningKeepsChoicesAndStartsEmpty)
{
    find(QStringLiteral("annual"), false, true);
    m_dialog.show();
    m_dialog.reject();
    EXPECT_TRUE(shown().isEmpty());
    m_dialog.findEdit()->setText(QStringLiteral("typed but not searched"));
    m_dialog.show();
    EXPECT_EQ(m_dialog.findEdit()->text(), QStringLiteral("annual"));
    EXPECT_TRUE(m_dialog.matchCaseCheck()->isChecked());
    EXPECT_EQ(m_dialog.fieldCombo()->currentIndex(), tools::kFieldTitle);
    m_dialog.reject();
}

// The Advanced button emits advancedRequested once, then hides the dialog as Rejected and empties
// its results.
TEST_F(PdfSearchDialogTest, AdvancedAsksForTheFinderAndCloses)
{
    QSignalSpy advanced(&m_dialog, &CPDFSearchDialog::advancedRequested);
    m_dialog.show();
    find(QStringLiteral("annual"));
    m_dialog.advancedButton()->click();
    EXPECT_EQ(advanced.count(), 1);
    EXPECT_FALSE(m_dialog.isVisible());
    EXPECT_EQ(m_dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(shown().isEmpty());
}

}  // namespace
}  // namespace tamvero::tools::ui
