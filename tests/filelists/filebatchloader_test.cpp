// Turning added paths into records: folders, drops, PDF reads, cancelling.
#include "filelists/filebatchloader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

#include "filelists/pdfinforeader.h"
#include "support/corpus.h"
#include "support/isolatedxdg.h"

namespace tamvero::filelists {
namespace {

// Gathers each record's file name in order, so one comparison checks both which rows came back and
// their order.
QStringList names(const FileListItems& items)
{
    QStringList out;
    for (const auto& item : items)
        out.append(item->szFileName);
    return out;
}

// Stands in for the PDF reader: every path reads as one page, "Unprotected", with the file name as
// title and the last three texts empty. The checks below for "1", "Unprotected" and a title equal
// to the file name all trace back to these values.
PdfInfoTexts fakeInfo(const QString& path)
{
    return {QStringLiteral("1"), QStringLiteral("Unprotected"), QFileInfo(path).fileName(), {}, {}, {}};
}

// Each test gets a fresh temporary folder, which QTemporaryDir removes when the fixture is
// destroyed.
class BatchLoaderTest : public ::testing::Test {
protected:
    // Writes the file under the fixture's folder and returns its full path. The default single
    // byte "x" is why the rows below report a size of 1.
    QString make(const QString& relative, const QByteArray& bytes = "x")
    {
        const QString path = m_dir.filePath(relative);
        test::writeFile(path, bytes);
        return path;
    }
    // Creates the folder, including any missing parents, and returns its full path.
    QString folder(const QString& relative)
    {
        QDir(m_dir.path()).mkpath(relative);
        return m_dir.filePath(relative);
    }
    QTemporaryDir m_dir;
};

// Only the folder's own files are added. The hidden name and the file inside "sub" are left out,
// and a.jpg comes before b.pdf even though b.pdf was made first.
TEST_F(BatchLoaderTest, FolderAddsItsFilesButNotSubfoldersOrDotNames)
{
    make(QStringLiteral("f/b.pdf"));
    make(QStringLiteral("f/a.jpg"));
    make(QStringLiteral("f/.hidden.pdf"));
    make(QStringLiteral("f/sub/c.pdf"));
    FileListItems items = FileBatchLoader::loadNow({m_dir.filePath(QStringLiteral("f"))}, AddMode::Folder, fakeInfo);
    EXPECT_EQ(names(items), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.pdf")}));
    EXPECT_EQ(items[0]->pszFullPath, m_dir.filePath(QStringLiteral("f/a.jpg")));
    // The reader fills the PDF columns only for PDF names, so the JPEG row keeps empty texts.
    EXPECT_EQ(items[0]->szPDFPages, QString());  // not a PDF
    EXPECT_EQ(items[1]->szPDFPages, u"1");
    EXPECT_EQ(items[1]->szPDFTitle, u"b.pdf");
    EXPECT_EQ(items[1]->iIcon, -1);
    EXPECT_EQ(items[1]->szRotation, u"0");
    // One byte, from make's default content.
    EXPECT_EQ(items[1]->nFileSize, 1u);
}

// A missing path adds nothing, a dropped folder is replaced in place by its files, and a path
// dropped twice gives two rows.
TEST_F(BatchLoaderTest, DropAddsFilesAndFolderFilesInDropOrder)
{
    const QString one = make(QStringLiteral("one.PDF"));
    make(QStringLiteral("d/x.png"));
    const QString two = make(QStringLiteral("two.tif"));
    const QStringList dropped{one, m_dir.filePath(QStringLiteral("d")), m_dir.filePath(QStringLiteral("missing")),
                              two, one};
    FileListItems items = FileBatchLoader::loadNow(dropped, AddMode::Dropped, fakeInfo);
    EXPECT_EQ(names(items), (QStringList{QStringLiteral("one.PDF"), QStringLiteral("x.png"), QStringLiteral("two.tif"),
                                         QStringLiteral("one.PDF")}));
    EXPECT_EQ(items[0]->szPDFSecurity, u"Unprotected");  // upper-case extension is a PDF too
}

// Each segment is 38 characters, so the loop stops after 29 of them at 1102 characters. The file
// is then reached once directly and once through its dropped folder.
TEST_F(BatchLoaderTest, LongPathsAreNeverCut)
{
    QString relative;
    while (relative.size() < 1100)
        relative += QStringLiteral("a_rather_long_folder_name_for_testing/");
    const QString path = make(relative + QStringLiteral("deep.pdf"));
    ASSERT_GT(path.size(), 1100);
    FileListItems items = FileBatchLoader::loadNow({path, m_dir.filePath(relative)}, AddMode::Dropped, fakeInfo);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->pszFullPath, path);
    EXPECT_EQ(items[1]->pszFullPath, path);
}

// "name." and "name" are different folders, so only the dotted folder's file may appear.
TEST_F(BatchLoaderTest, TrailingDotsArePartOfTheName)
{
    make(QStringLiteral("name./in-dotted.pdf"));
    make(QStringLiteral("name/in-plain.pdf"));
    FileListItems items = FileBatchLoader::loadNow({m_dir.filePath(QStringLiteral("name."))}, AddMode::Folder, fakeInfo);
    EXPECT_EQ(names(items), QStringList{QStringLiteral("in-dotted.pdf")});
}

// Clearing every permission should make the folder unlistable. When it stays listable, as it does
// for a user who may list any folder, the rights are put back and the test is skipped.
TEST_F(BatchLoaderTest, UnlistableFolderAddsNothing)
{
    const QString locked = folder(QStringLiteral("locked"));
    make(QStringLiteral("locked/a.pdf"));
    QFile::setPermissions(locked, QFileDevice::Permissions{});
    if (QDir(locked).entryList(QDir::Files).size() > 0) {
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GTEST_SKIP() << "running with rights that list any folder";
    }
    FileListItems dropped = FileBatchLoader::loadNow({locked}, AddMode::Dropped, fakeInfo);
    FileListItems chosen = FileBatchLoader::loadNow({locked}, AddMode::Folder, fakeInfo);
    // The rights are restored before the checks so the temporary folder can still be removed.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(dropped.empty());
    EXPECT_TRUE(chosen.empty());
}

// In Files mode a folder path becomes one folder row instead of being expanded into its contents.
TEST_F(BatchLoaderTest, FilesModeAddsAFolderPathAsAFolderRow)
{
    const QString dir = folder(QStringLiteral("plain"));
    FileListItems items = FileBatchLoader::loadNow({dir}, AddMode::Files, fakeInfo);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0]->isFolder());
    EXPECT_EQ(items[0]->szFileName, u"plain");
}

// Forty files f00..f39, where the odd numbers are PDFs and the even numbers JPEGs.
TEST_F(BatchLoaderTest, CancelKeepsTheRecordsReadSoFar)
{
    for (int i = 0; i < 40; ++i)
        make(QStringLiteral("c/f%1.%2").arg(i, 2, 10, QLatin1Char('0')).arg(i % 2 ? QStringLiteral("pdf") : QStringLiteral("jpg")));
    // The reader cancels the loader from its fifth call. It reaches the loader through self, which
    // is set only once the loader exists, before start().
    std::atomic<int> reads{0};
    FileBatchLoader* self = nullptr;
    FileBatchLoader loader(
        [&](const QString& path) {
            if (++reads == 5)
                self->cancel();
            return fakeInfo(path);
        },
        1);
    self = &loader;
    loader.start({m_dir.filePath(QStringLiteral("c"))}, AddMode::Folder);
    loader.wait();
    ASSERT_TRUE(loader.isFinished());
    FileListItems items = loader.takeRecords();
    // f00..f09 hold five PDFs, all read; f11 is the first unread PDF.
    ASSERT_EQ(items.size(), 11u);
    // Every kept PDF row was actually read, so cancelling drops unread files rather than keeping
    // rows with empty columns.
    for (const auto& item : items) {
        if (isPdfName(item->szFileName)) {
            EXPECT_EQ(item->szPDFPages, u"1") << item->szFileName.toStdString();
        }
    }
}

// A minimal one-page PDF with an Info dictionary titled "Hello", a PDF whose body cannot be
// parsed, and a text file that the reader must leave alone.
TEST_F(BatchLoaderTest, EngineReaderFillsPdfColumns)
{
    const QString plain = make(QStringLiteral("doc.pdf"),
                               "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                               "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                               "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >> endobj\n"
                               "4 0 obj << /Title (Hello) >> endobj\n"
                               "trailer << /Root 1 0 R /Info 4 0 R >>\n%%EOF\n");
    const QString damaged = make(QStringLiteral("damaged.pdf"), "%PDF-1.4\ngarbage");
    const QString text = make(QStringLiteral("readme.txt"), "hello");
    FileListItems items = FileBatchLoader::loadNow({plain, damaged, text}, AddMode::Files, enginePdfInfoReader());
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->szPDFPages, u"1");
    EXPECT_EQ(items[0]->szPDFSecurity, u"Unprotected");
    EXPECT_EQ(items[0]->szPDFTitle, u"Hello");
    EXPECT_EQ(items[1]->szPDFPages, u"-");
    EXPECT_EQ(items[1]->szPDFSecurity, u"Can't Access PDF");
    EXPECT_EQ(items[2]->szPDFPages, QString());
    EXPECT_EQ(items[2]->szPDFSecurity, QString());

    const QString corpus = test::corpusDir();
    ASSERT_FALSE(corpus.isEmpty());
    // An encrypted file from the test corpus: its page count is unknown ("*") and its security
    // column says it needs a password.
    FileListItems prot = FileBatchLoader::loadNow({corpus + QStringLiteral("/pdf/enc-R2,V1,U=view,O=master.pdf")},
                                                  AddMode::Files, enginePdfInfoReader());
    ASSERT_EQ(prot.size(), 1u);
    EXPECT_EQ(prot[0]->szPDFPages, u"*");
    EXPECT_EQ(prot[0]->szPDFSecurity, u"Password protected");
}

}  // namespace
}  // namespace tamvero::filelists
