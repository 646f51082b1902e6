/*
 * Checks the folder listing, the PDF column reader, the recursive scanner and the status-text
 * helpers against a small tree that is built again for every test. FolderListingTest::SetUp writes
 * that tree under root()/work. The PDF and recursive-scan fixtures derive from it and reuse the
 * same tree. Listings are compared through names(), which turns rows into their file names in row
 * order. The PdfColumnReader tests connect to its infoReady and finished signals, start jobs, wait
 * for the worker reads, and then run the event loop, because results only arrive as queued
 * signals.
 */
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <numeric>
#include <gtest/gtest.h>

#include <unistd.h>

#include "browser/folderlisting.h"
#include "browser/pdfcolumnreader.h"
#include "browser/recursivefilereadingadmin.h"
#include "browser/statustexts.h"
#include "filelists/pdfinforeader.h"
#include "support/corpus.h"
#include "support/isolatedxdg.h"
#include "support/localescope.h"

namespace tamvero::browser {
namespace {

using filelists::FileListItem;

// Flattens rows into their szFileName values in row order, so a whole listing can be compared with
// a single QStringList.
QStringList names(const filelists::FileListItems& rows)
{
    QStringList out;
    for (const auto& row : rows)
        out << row->szFileName;
    return out;
}

// Fixture with an isolated XDG environment from IsolatedXdgTest and a fixed tree under base: two
// visible files, one hidden file, two visible folders holding one file each, and one hidden
// folder.
class FolderListingTest : public test::IsolatedXdgTest {
protected:
    void SetUp() override
    {
        IsolatedXdgTest::SetUp();
        base = root() + QStringLiteral("/work");
        // The paths name folders that do not exist yet. The listings expect alpha, zeta and .git
        // to appear, so writeFile is relied on to create missing parent folders.
        for (const char* path : {"work/b.pdf", "work/a.txt", "work/.hidden.pdf", "work/zeta/x.jpg",
                                 "work/alpha/y.png", "work/.git/config"})
            test::writeFile(root() + u'/' + QString::fromLatin1(path), "x");
    }
    // Absolute path of the work folder, with no trailing slash. Tests append "/name" to it.
    QString base;
};

TEST_F(FolderListingTest, ParentRowThenFoldersThenFilesWithoutHiddenNames)
{
    // The path is given with a trailing slash. The row paths checked below carry no doubled slash,
    // so the slash is accepted and dropped.
    const FolderListingResult listing = listFolder(base + u'/');
    ASSERT_TRUE(listing.readable);
    // Expected order: the ".." row, then folders by name, then files by name. Hidden .hidden.pdf
    // and .git are absent under the default options.
    EXPECT_EQ(names(listing.rows), (QStringList{QStringLiteral(".."), QStringLiteral("alpha"),
                                                QStringLiteral("zeta"), QStringLiteral("a.txt"),
                                                QStringLiteral("b.pdf")}));
    // The ".." row holds the parent of work, which is root(), and counts as a folder, so opening
    // it climbs one level.
    EXPECT_EQ(listing.rows[0]->pszFullPath, root());
    EXPECT_TRUE(listing.rows[0]->isFolder());
    EXPECT_TRUE(listing.rows[1]->isFolder());
    EXPECT_EQ(listing.rows[3]->pszFullPath, base + QStringLiteral("/a.txt"));
    // Every file in SetUp was written with the single byte "x", so each has size 1.
    EXPECT_EQ(listing.rows[3]->nFileSize, 1u);
    EXPECT_TRUE(listing.rows[4]->szPDFPages.isEmpty());  // PDF columns come later
}

TEST_F(FolderListingTest, NamesFollowALinguisticOrderInTheCLocale)
{
    for (const char* name : {"Zebra.pdf", "apple.pdf", "Banana", "cherry"})
        test::writeFile(base + u'/' + QString::fromLatin1(name), "x");
    // LocaleScope switches to the C locale for its lifetime. ASSERT active() stops the test if the
    // switch failed, instead of checking the order under some other locale.
    const tamvero::test::LocaleScope c("C");
    ASSERT_TRUE(c.active());
    // In byte order, as the C locale collates, "Banana" and "Zebra.pdf" would come before every
    // lower-case name. The expected list instead interleaves cases: a.txt, apple.pdf, b.pdf,
    // Banana, cherry, Zebra.pdf. Files without an extension sort among the other files.
    EXPECT_EQ(names(listFolder(base).rows),
              (QStringList{QStringLiteral(".."), QStringLiteral("alpha"), QStringLiteral("zeta"), QStringLiteral("a.txt"),
                           QStringLiteral("apple.pdf"), QStringLiteral("b.pdf"), QStringLiteral("Banana"),
                           QStringLiteral("cherry"), QStringLiteral("Zebra.pdf")}));
}

TEST_F(FolderListingTest, HiddenEntriesFollowTheSetting)
{
    ListingOptions options;
    // showHidden brings back both the hidden file and the hidden folder that the default listing
    // drops.
    options.showHidden = true;
    const QStringList shown = names(listFolder(base, options).rows);
    EXPECT_TRUE(shown.contains(QStringLiteral(".git")));
    EXPECT_TRUE(shown.contains(QStringLiteral(".hidden.pdf")));
}

TEST_F(FolderListingTest, RootHasNoParentRowAndMissingFolderOnlyParent)
{
    // "/" has no parent, so its first row is a real entry and not a ".." row.
    const FolderListingResult rootListing = listFolder(QStringLiteral("/"));
    ASSERT_FALSE(rootListing.rows.empty());
    EXPECT_FALSE(rootListing.rows[0]->isParentRow());

    // A folder that does not exist is reported unreadable but still gets one ".." row, pointing at
    // its parent base, so the user can climb out.
    const FolderListingResult gone = listFolder(base + QStringLiteral("/nothing"));
    EXPECT_FALSE(gone.readable);
    EXPECT_EQ(names(gone.rows), QStringList{QStringLiteral("..")});
    EXPECT_EQ(gone.rows[0]->pszFullPath, base);
}

TEST_F(FolderListingTest, SpecialFilesAreLeftOut)
{
    // mkfifo makes a named pipe. It is neither a regular file nor a folder, so the listing leaves
    // it out.
    ASSERT_EQ(::mkfifo(QFile::encodeName(base + QStringLiteral("/pipe")).constData(), 0600), 0);
    // A link whose target is missing resolves to nothing and is likewise left out.
    ASSERT_EQ(::symlink("missing-target", QFile::encodeName(base + QStringLiteral("/dangling")).constData()), 0);
    const QStringList shown = names(listFolder(base).rows);
    EXPECT_FALSE(shown.contains(QStringLiteral("pipe")));
    EXPECT_FALSE(shown.contains(QStringLiteral("dangling")));
}

TEST_F(FolderListingTest, AFolderReadInSeveralBlocksListsEveryEntryOnceInOrder)
{
    // More names than one block of the folder reader, stat'ed by several threads.
    const QString many = base + QStringLiteral("/many");
    // The expected rows start with ".." and the only folder, "sub", followed by the 9000 files
    // added in the loop.
    QStringList expected{QStringLiteral(".."), QStringLiteral("sub")};
    test::writeFile(many + QStringLiteral("/sub/x"), "x");
    for (int i = 0; i < 9000; ++i) {
        // The five-digit zero padding (f00000 … f08999) makes name order match the loop order, so
        // expected can be built as the files are made.
        const QString name = QStringLiteral("f%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        // File i holds i % 7 bytes. Sizes therefore differ from row to row, and a row whose size
        // came from the wrong entry shows up.
        test::writeFile(many + u'/' + name, QByteArray(i % 7, 'x'));
        expected << name;
    }
    const FolderListingResult listing = listFolder(many);
    ASSERT_TRUE(listing.readable);
    EXPECT_EQ(names(listing.rows), expected);
    // The last row is f08999.jpg. 8999 = 1285 × 7 + 4, so its size is 4.
    EXPECT_EQ(listing.rows.back()->nFileSize, 8999u % 7);
}

TEST_F(FolderListingTest, NearestExistingFolderClimbs)
{
    // Two missing levels and a trailing slash are climbed until base, the first part that exists.
    EXPECT_EQ(nearestExistingFolder(base + QStringLiteral("/gone/deeper/")), base);
    // An existing folder comes back unchanged.
    EXPECT_EQ(nearestExistingFolder(base + QStringLiteral("/alpha")), base + QStringLiteral("/alpha"));
    // A relative path gives an empty string rather than a folder.
    EXPECT_EQ(nearestExistingFolder(QStringLiteral("relative")), QString());
}

// ---- PDF columns ---------------------------------------------------------------

class PdfColumnReaderTest : public FolderListingTest {};

TEST_F(PdfColumnReaderTest, PlainProtectedDamagedAndNonPdfArriveAsynchronously)
{
    const QString corpus = test::corpusDir();
    ASSERT_FALSE(corpus.isEmpty());
    // Each job pairs a key with a path. Per the test name, keys 0 to 2 are a plain, a protected
    // and a damaged PDF from the corpus, and key 3 is a text file that is no PDF.
    const std::vector<PdfColumnReader::Job> jobs = {
        {0, corpus + QStringLiteral("/pdf/20-pages.pdf")},
        {1, corpus + QStringLiteral("/pdf/enc-R2,V1,U=view,O=master.pdf")},
        {2, corpus + QStringLiteral("/pdf/bad1.pdf")},
        {3, base + QStringLiteral("/a.txt")},
    };
    // This reader uses the engine's real PDF info reader, not a stub.
    PdfColumnReader reader(filelists::enginePdfInfoReader());
    std::map<int, filelists::PdfInfoTexts> results;
    bool finished = false;
    // The first quint64 argument is ignored here. Results are stored under the job key, so their
    // arrival order does not matter.
    QObject::connect(&reader, &PdfColumnReader::infoReady,
                     [&](quint64, int key, const filelists::PdfInfoTexts& texts) { results[key] = texts; });
    QObject::connect(&reader, &PdfColumnReader::finished, [&](quint64) { finished = true; });
    reader.start(jobs);
    EXPECT_TRUE(results.empty());  // nothing is delivered before the event loop runs
    // waitForReads blocks until the worker reads end. Their results sit in queued signals until
    // processEvents on the next line delivers them.
    reader.waitForReads();
    QCoreApplication::processEvents();
    ASSERT_TRUE(finished);
    ASSERT_EQ(results.size(), 4u);
    // The page text for key 0 must equal a direct synchronous readPdfInfoTexts of the same file.
    EXPECT_EQ(results[0].pages, filelists::readPdfInfoTexts(jobs[0].second).pages);
    // A protected file shows "*" pages with the security text "Password protected".
    EXPECT_EQ(results[1].pages, u"*");
    EXPECT_EQ(results[1].security, u"Password protected");
    EXPECT_FALSE(results[2].pages.isEmpty());  // damaged: read or marked, never empty
    // A file that is no PDF shows "-" pages and "Can't Access PDF".
    EXPECT_EQ(results[3].pages, u"-");
    EXPECT_EQ(results[3].security, u"Can't Access PDF");
}

TEST_F(PdfColumnReaderTest, NewGenerationCancelsThePendingReads)
{
    std::atomic<int> reads{0};
    // Stub read: counts each call, sleeps 2 ms and echoes the path as the title, so a delivered
    // result shows which batch it came from.
    PdfColumnReader reader(
        [&](const QString& path) {
            ++reads;
            ::usleep(2000);
            filelists::PdfInfoTexts texts;
            texts.title = path;
            return texts;
        },
        1);
    std::vector<PdfColumnReader::Job> first;
    // 500 old jobs at 2 ms each would take about a second if they all ran, so a read count far
    // below 500 shows they were dropped.
    for (int i = 0; i < 500; ++i)
        first.emplace_back(i, QStringLiteral("/old/%1.pdf").arg(i));
    std::vector<int> delivered;
    QObject::connect(&reader, &PdfColumnReader::infoReady,
                     [&](quint64, int key, const filelists::PdfInfoTexts& texts) {
                         // Every result that is delivered must come from the new batch. A late
                         // result from the old one would fail here.
                         EXPECT_TRUE(texts.title.startsWith(u"/new/"));
                         delivered.push_back(key);
                     });
    reader.start(first);
    // A second start, before the old reads end, replaces the whole pending list with this one job.
    reader.start({{7, QStringLiteral("/new/7.pdf")}});
    reader.waitForReads();
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, std::vector<int>{7});
    // The limit of 10 leaves room for the few old reads that were already running when start
    // replaced the list.
    EXPECT_LT(reads.load(), 10);  // the old folder's reads were dropped, not run
}

TEST_F(PdfColumnReaderTest, BatchesAddedWhileReadsRunAreEachReadOnce)
{
    std::atomic<int> reads{0};
    PdfColumnReader reader(
        [&](const QString& path) {
            ++reads;
            filelists::PdfInfoTexts texts;
            texts.title = path;
            return texts;
        },
        3);
    // batch(from, count) makes keys from … from+count−1 with paths "/f/<key>.pdf". For example,
    // batch(300, 300) gives keys 300–599, so keys never repeat across batches.
    const auto batch = [](int from, int count) {
        std::vector<PdfColumnReader::Job> jobs;
        for (int key = from; key < from + count; ++key)
            jobs.emplace_back(key, QStringLiteral("/f/%1.pdf").arg(key));
        return jobs;
    };
    std::vector<int> delivered;
    bool finished = false;
    QObject::connect(&reader, &PdfColumnReader::infoReady,
                     [&](quint64, int key, const filelists::PdfInfoTexts& texts) {
                         EXPECT_EQ(texts.title, QStringLiteral("/f/%1.pdf").arg(key));
                         delivered.push_back(key);
                     });
    QObject::connect(&reader, &PdfColumnReader::finished, [&](quint64) { finished = true; });
    // The first batch, keys 0–299, starts the workers. Later batches go through add.
    reader.start(batch(0, 300));
    // Each later batch meets the workers at another stage: running,
    // draining the last jobs, or ended.
    for (int round = 1; round <= 3; ++round) {
        // Only round 3 waits first, so its batch arrives after the workers have gone idle.
        if (round == 3)
            reader.waitForReads();
        // Round r adds keys r×300 to r×300+299. Four batches give 1200 keys in all.
        reader.add(batch(round * 300, 300));
        QCoreApplication::processEvents();
    }
    // A batch may end before the next is added: `finished` can come more
    // than once, so the rows are counted instead.
    QDeadlineTimer deadline(30000);
    // Loops until all 1200 results are in, or 30 s have passed, so a lost job fails the check
    // instead of hanging the test.
    while (delivered.size() < 1200 && !deadline.hasExpired()) {
        reader.waitForReads();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(finished);
    std::sort(delivered.begin(), delivered.end());
    std::vector<int> every(1200);
    std::iota(every.begin(), every.end(), 0);
    // Once sorted, the keys must be exactly 0…1199, with no key missing or doubled.
    EXPECT_EQ(delivered, every);
    // Exactly 1200 reads means that no job of an added batch was read twice.
    EXPECT_EQ(reads.load(), 1200);
    EXPECT_EQ(reader.pending(), 0);
}

// ---- Recursive scan ----------------------------------------------------------------

class RecursiveScanTest : public FolderListingTest {};

TEST_F(RecursiveScanTest, FilesOfAFolderComeBeforeItsSubfoldersAndLoopsEnd)
{
    // Adds a deeper level, alpha/deep, to check that a folder's files come before its subfolders
    // at every depth.
    test::writeFile(base + QStringLiteral("/alpha/deep/z.gif"), "x");
    // alpha/loop points back at base. The scan must still end, and it must add nothing through the
    // link.
    ASSERT_EQ(::symlink("..", QFile::encodeName(base + QStringLiteral("/alpha/loop")).constData()), 0);
    CRecursiveFileReadingAdmin scan;
    scan.ScanFolder(base);
    const filelists::FileListItems records = scan.takeRecords();
    QStringList paths;
    for (const auto& record : records)
        paths << record->pszFullPath.mid(base.size() + 1);
    // Expected order: base's own files by name, then alpha's file before alpha/deep, then zeta.
    // Hidden entries, .git among them, are left out.
    EXPECT_EQ(paths, (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.pdf"),
                                  QStringLiteral("alpha/y.png"), QStringLiteral("alpha/deep/z.gif"),
                                  QStringLiteral("zeta/x.jpg")}))
        << paths.join(u',').toStdString();
}

TEST_F(RecursiveScanTest, SelectionSkipsParentKeepsRotationAndScansFolders)
{
    // A hand-built ".." row. Its folder attribute alone does not get it scanned.
    FileListItem parent;
    parent.szFileName = QStringLiteral("..");
    parent.pszFullPath = root();
    parent.dwAttributes = filelists::kAttributeDirectory;
    FileListItem file;
    file.szFileName = QStringLiteral("b.pdf");
    file.pszFullPath = base + QStringLiteral("/b.pdf");
    // A selected file that carries a rotation, which its record must keep.
    file.szRotation = QStringLiteral("90");
    FileListItem folder;
    folder.szFileName = QStringLiteral("zeta");
    folder.pszFullPath = base + QStringLiteral("/zeta");
    folder.dwAttributes = filelists::kAttributeDirectory;
    CRecursiveFileReadingAdmin scan;
    // ScanSelection takes raw pointers. The three items live on the stack until the end of the
    // test.
    scan.ScanSelection({&parent, &file, &folder});
    const filelists::FileListItems records = scan.takeRecords();
    // ".." is skipped, the file is kept, and zeta adds its one file, so there are 2 records.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->szRotation, u"90");
    EXPECT_EQ(records[1]->pszFullPath, base + QStringLiteral("/zeta/x.jpg"));
    // A file found by scanning a selected folder gets rotation "0".
    EXPECT_EQ(records[1]->szRotation, u"0");
}

TEST_F(RecursiveScanTest, CancelStopsBeforeTheNextEntry)
{
    CRecursiveFileReadingAdmin scan;
    // Cancelling before ScanFolder makes the scan stop before its first entry, so nothing is
    // counted and the cancelled flag stays set.
    scan.cancel();
    scan.ScanFolder(base);
    EXPECT_EQ(scan.count(), 0u);
    EXPECT_TRUE(scan.isCancelled());
}

// ---- Status texts --------------------------------------------------------------------

TEST(StatusTexts, SingularBelowTwo)
{
    // A count of 0 or 1 takes "file", and 2 or more takes "files". Zero bytes read "0 bytes".
    EXPECT_EQ(totalFilesText(0, 0), u"Total 0 bytes in 0 file");
    EXPECT_TRUE(totalFilesText(1024, 1).endsWith(u" in 1 file"));
    EXPECT_TRUE(totalFilesText(2048, 2).endsWith(u" in 2 files"));
    EXPECT_EQ(selectedFilesText(0, 0), u"Selected 0 bytes in 0 file");
    EXPECT_TRUE(selectedFilesText(10, 3).startsWith(u"Selected "));
}

}  // namespace
}  // namespace tamvero::browser
