// The document-info finder without windows: matching rules, batch
// hand-overs, and the state sequences of pause, continue and cancel driven by
// manual timer ticks.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "filelists/pdfinforeader.h"
#include "support/costlypdf.h"
#include "support/inflatingpdf.h"
#include "support/stopbound.h"
#include "tools/docinfofinder.h"
#include "tools/docinfofinderfolders.h"

namespace tamvero::tools {
namespace {

using namespace finderstate;
using filelists::FileListItem;
using filelists::FileListItems;
using filelists::PdfInfoTexts;
using std::chrono::milliseconds;

// Builds a record whose author is the given text, with a title derived from it. pages defaults to
// one, and some tests put a dash or star there to mimic an unreadable record.
FileListItem recordWith(const QString& author, const QString& pages = QStringLiteral("1"))
{
    FileListItem item;
    item.szFileName = QStringLiteral("a.pdf");
    item.szPDFAuthor = author;
    item.szPDFTitle = QStringLiteral("Title ") + author;
    item.szPDFPages = pages;
    return item;
}

TEST(FinderMatching, FindWordsSplitAtBlanksOnly)
{
    EXPECT_EQ(BuildFindWords(QStringLiteral("  annual   report "), false),
              (QStringList{QStringLiteral("annual"), QStringLiteral("report")}));
    // With the whole flag set, the trimmed text becomes one word and its inner spaces are kept.
    EXPECT_EQ(BuildFindWords(QStringLiteral(" annual   report "), true),
              QStringList{QStringLiteral("annual   report")});
    // Only spaces separate words, so a tab stays inside a word.
    EXPECT_EQ(BuildFindWords(QStringLiteral("a\tb c"), false),
              (QStringList{QStringLiteral("a\tb"), QStringLiteral("c")}));
    // A text made of spaces and a tab still yields no words at all.
    EXPECT_TRUE(BuildFindWords(QStringLiteral(" \t  "), false).isEmpty());
    EXPECT_TRUE(BuildFindWords(QString(), true).isEmpty());
    // No length limit: a long word is kept whole.
    const QString longWord(2000, u'x');
    EXPECT_EQ(BuildFindWords(longWord, false), QStringList{longWord});
}

TEST(FinderMatching, Table)
{
    struct Case {
        const char16_t* field;
        const char16_t* text;
        bool wholeWord;
        bool matchCase;
        bool expected;
    };
    // Without the whole flag, a record matches if any word occurs anywhere in the field, and case
    // is folded unless matchCase is set. The whole flag keeps the text as one phrase but does not
    // demand word boundaries, so port still matches inside Report.
    const Case cases[] = {
        {u"Annual Report 2023", u"annual report", false, false, true},
        {u"Annual summary", u"annual report", false, false, true},   // either word
        {u"Annual summary", u"annual report", true, false, false},   // whole text only
        {u"The Annual Report", u"annual report", true, false, true},
        {u"REPORT", u"Report", false, false, true},
        {u"REPORT", u"Report", false, true, false},
        {u"Annual Report", u"port", false, false, true},              // substring
        {u"Annual Report", u"port", true, false, true},
        {u"Annual Report", u"Port", false, true, false},
        {u"", u"anything", false, false, false},                      // empty field
        {u"x", u"  ", false, false, false},                           // no words
    };
    for (const Case& c : cases) {
        const FileListItem item = recordWith(QString::fromUtf16(c.field));
        const QStringList words = BuildFindWords(QString::fromUtf16(c.text), c.wholeWord);
        // Every case is checked against the author field only.
        EXPECT_EQ(MatchDocInfo(item, kFieldAuthor, words, c.matchCase), c.expected)
            << QString::fromUtf16(c.field).toStdString() << " / " << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(FinderMatching, FieldChoiceAndUnreadableRecords)
{
    FileListItem item = recordWith(QStringLiteral("Ann"));
    item.szPDFSubject = QStringLiteral("Taxes");
    item.szPDFKeywords = QStringLiteral("money");
    const QStringList words{QStringLiteral("tax")};
    // The same word fails on the author and matches inside Taxes in the subject, so the field
    // argument alone decides the result.
    EXPECT_FALSE(MatchDocInfo(item, kFieldAuthor, words, false));
    EXPECT_TRUE(MatchDocInfo(item, kFieldSubject, words, false));
    EXPECT_TRUE(MatchDocInfo(item, 99, {QStringLiteral("mon")}, false));  // others: keywords
    // Placeholders of unreadable or protected files never match.
    for (const char16_t* pages : {u"-", u"*"}) {
        // The placeholder fills both author and pages and is searched for itself. A failed match
        // can then only come from the pages marker.
        const FileListItem failed = recordWith(QString::fromUtf16(pages), QString::fromUtf16(pages));
        EXPECT_FALSE(MatchDocInfo(failed, kFieldAuthor, {QString::fromUtf16(pages)}, false));
    }
}

TEST(FinderFolders, SameFolderRulesAndEntryChecks)
{
    EXPECT_TRUE(isSameFolder(u"/d/docs/", u"/d/docs"));
    // Doubled slashes, dot and dot-dot parts and trailing slashes are all normalised before
    // comparing.
    EXPECT_TRUE(isSameFolder(u"/d//docs/./", u"/d/docs"));
    EXPECT_TRUE(isSameFolder(u"/d/docs/sub/..", u"/d/docs"));
    EXPECT_FALSE(isSameFolder(u"/d/Docs", u"/d/docs"));  // case-sensitive file system
    // The root keeps its single slash when trailing slashes are dropped.
    EXPECT_EQ(folderKey(u"/"), QStringLiteral("/"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    // Surrounding blanks and the trailing slash are removed, and the cleaned path is what gets
    // returned.
    EXPECT_EQ(CheckFolderEntry(QStringLiteral("  ") + dir.path() + QStringLiteral("/sub/  ")),
              dir.path() + QStringLiteral("/sub"));
    EXPECT_FALSE(CheckFolderEntry(QString()));
    EXPECT_FALSE(CheckFolderEntry(QStringLiteral("   ")));
    // Relative paths, missing folders and names containing any of the five characters below are
    // refused.
    EXPECT_FALSE(CheckFolderEntry(QStringLiteral("relative/sub")));
    EXPECT_FALSE(CheckFolderEntry(dir.path() + QStringLiteral("/missing")));
    for (const char16_t* bad : {u"/sub?", u"/s<b", u"/s>b", u"/s|b", u"/s\"b"})
        EXPECT_FALSE(CheckFolderEntry(dir.path() + QString::fromUtf16(bad)));
}

TEST(FinderFolders, DriveRowsComeFromTheVolumeList)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    platform::VolumeInfo volume;
    volume.rootPath = dir.path();
    volume.displayName = QStringLiteral("STICK");
    const std::vector<platform::VolumeInfo> volumes{volume};

    // A long mount point is a drive row; "/" is not one unless listed.
    auto drive = makeFolderRow(dir.path() + QStringLiteral("/"), volumes);
    ASSERT_TRUE(drive);
    EXPECT_EQ(drive->pszFullPath, dir.path());
    // A drive row has no write time, unlike the folder row below.
    EXPECT_EQ(drive->ftLastWrite, 0);
    EXPECT_TRUE(drive->isFolder());

    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    auto folder = makeFolderRow(dir.path() + QStringLiteral("/sub/"), volumes);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->pszFullPath, dir.path() + QStringLiteral("/sub"));
    // A folder row shows its full path as its name.
    EXPECT_EQ(folder->szFileName, folder->pszFullPath);
    EXPECT_NE(folder->ftLastWrite, 0);
    EXPECT_FALSE(makeFolderRow(dir.path() + QStringLiteral("/missing"), volumes));

    QFile file(dir.path() + QStringLiteral("/f.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A regular file gives no row.
    EXPECT_FALSE(makeFolderRow(file.fileName(), volumes));
    // Gives the index of the first entry that is not a usable folder, here the file at index 1,
    // and -1 for an empty list.
    EXPECT_EQ(firstInaccessibleFolder({dir.path(), file.fileName()}), 1);
    EXPECT_EQ(firstInaccessibleFolder({}), -1);
}

// ---- The search ---------------------------------------------------------------------

// Records what the workers report, as the dialog's queued calls would.
class RecordingListener : public DocInfoFinderListener {
public:
    // The workers may call these from their own threads, so every member works under m_mutex. A
    // clear drops earlier batches and counts how often it happened.
    void clearResults() override
    {
        std::lock_guard lock(m_mutex);
        ++clears;
        batches.clear();
    }
    void addResults(FileListItems records) override
    {
        std::lock_guard lock(m_mutex);
        batches.push_back(std::move(records));
    }
    void searchEnded() override
    {
        std::lock_guard lock(m_mutex);
        ++ended;
    }
    // Flattens all batches, in arrival order, into file names while holding the lock.
    std::vector<QString> resultNames()
    {
        std::lock_guard lock(m_mutex);
        std::vector<QString> names;
        for (const FileListItems& batch : batches)
            for (const auto& record : batch)
                names.push_back(record->szFileName);
        return names;
    }
    std::mutex m_mutex;
    int clears = 0;
    int ended = 0;
    std::vector<FileListItems> batches;
};

// A reader that takes the author from the file's content, so no real PDF
// is needed; an empty file has no readable information.
PdfInfoTexts contentReader(const QString& path)
{
    // A missing or empty file gets dash placeholders with the access message second, which is what
    // the matching tests treat as unreadable. Otherwise the reader returns one page, unprotected,
    // and the whole content as the fourth text, with the rest empty.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return {QStringLiteral("-"), QStringLiteral("Can't Access PDF"), QStringLiteral("-"),
                QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")};
    const QString author = QString::fromUtf8(file.readAll());
    return {QStringLiteral("1"), QStringLiteral("Unprotected"), {}, author, {}, {}};
}

void writeFile(const QString& path, const QByteArray& content = {})
{
    QFile file(path);
    // An ASSERT in a void helper ends only this helper on failure, and the calling test goes on.
    // Empty content leaves an empty file that contentReader treats as unreadable.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

class FinderSearchTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString& relative) const { return m_dir.path() + u'/' + relative; }

    // The query searches only the test's temporary folder and splits the text into separate words,
    // so any one word is enough for a match.
    DocInfoFinderQuery query(const QString& text, bool subfolders = false) const
    {
        DocInfoFinderQuery q;
        q.folders = {m_dir.path()};
        q.subfolders = subfolders;
        q.words = BuildFindWords(text, false);
        return q;
    }

    // Ticks until the search ends; answers the number of ticks.
    static int runToEnd(DocInfoFinderSearch& search)
    {
        int ticks = 0;
        // The 1000-tick cap stops a stuck search from looping forever. Waiting for the workers to
        // settle after each tick means the next isEnded check reads a stable state.
        while (!search.isEnded() && ticks < 1000) {
            search.tick();
            ++ticks;
            EXPECT_TRUE(search.waitUntilSettled(milliseconds(20000)));
        }
        // join is called after the loop whether the search ended or hit the cap.
        search.join();
        return ticks;
    }

    QTemporaryDir m_dir;
};

TEST_F(FinderSearchTest, GathersFilesAndSubfoldersAndMatches)
{
    writeFile(path(QStringLiteral("a.pdf")), "Annual Report");
    writeFile(path(QStringLiteral("b.txt")), "Annual Report");
    writeFile(path(QStringLiteral(".hidden.pdf")), "Annual Report");
    writeFile(path(QStringLiteral("empty.PDF")));
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("S")));
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral(".secret")));
    writeFile(path(QStringLiteral("S/c.PDF")), "annual");
    writeFile(path(QStringLiteral(".secret/d.pdf")), "annual");

    // totalFiles counts every non-hidden regular file whatever its extension. a.pdf, b.txt and
    // empty.PDF make 3, and S/c.PDF raises it to 4, while .hidden.pdf and everything under .secret
    // are never counted. b.txt holds the words but is never listed, and c.PDF matches on only one
    // of the two words.
    for (const bool subfolders : {false, true}) {
        RecordingListener listener;
        DocInfoFinderSearch search(query(QStringLiteral("annual report"), subfolders), listener,
                                   &contentReader);
        search.start();
        runToEnd(search);
        std::vector<QString> names = listener.resultNames();
        std::sort(names.begin(), names.end());
        const std::vector<QString> expected =
            subfolders ? std::vector<QString>{QStringLiteral("a.pdf"), QStringLiteral("c.PDF")}
                       : std::vector<QString>{QStringLiteral("a.pdf")};
        EXPECT_EQ(names, expected);
        EXPECT_EQ(search.progress().totalFiles, subfolders ? 4 : 3);
        EXPECT_EQ(search.progress().foundFiles, subfolders ? 2 : 1);
        EXPECT_EQ(listener.ended, 1);
        EXPECT_EQ(search.findState(), kFindEnded);
    }
}

TEST_F(FinderSearchTest, LinkedFoldersAreNotFollowedAndOnlyRegularFilesCount)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("real")));
    writeFile(path(QStringLiteral("real/x.pdf")), "match");
    // A link back to the top would make the walk endless if followed.
    ASSERT_TRUE(QFile::link(m_dir.path(), path(QStringLiteral("real/loop"))));
    // The link to a file counts as a regular file, found as link.pdf. The dangling link is not
    // counted and the loop link is not walked, which leaves totalFiles at 2.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("real/x.pdf")), path(QStringLiteral("real/link.pdf"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("real/none.pdf")), path(QStringLiteral("real/dangling.pdf"))));

    RecordingListener listener;
    DocInfoFinderSearch search(query(QStringLiteral("match"), true), listener, &contentReader);
    search.start();
    runToEnd(search);
    std::vector<QString> names = listener.resultNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("link.pdf"), QStringLiteral("x.pdf")}));
    EXPECT_EQ(search.progress().totalFiles, 2);
}

// Batches of exactly the batch size and one more: the state after each tick.
TEST_F(FinderSearchTest, BatchHandOvers)
{
    // A batch holds 10000 files, so 10000 files fill one batch. 10001 need a second batch that
    // holds a single file, which is why the count of batches is 1 or 2.
    for (const int files : {10000, 10001}) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        for (int i = 0; i < files - 1; ++i)
            writeFile(dir.path() + QStringLiteral("/f%1.txt").arg(i));
        // Only zz.pdf has content and a .pdf name, so it is the one result. The .txt files are
        // empty and are only counted.
        writeFile(dir.path() + QStringLiteral("/zz.pdf"), "needle");

        RecordingListener listener;
        DocInfoFinderQuery q = query(QStringLiteral("needle"));
        q.folders = {dir.path()};
        DocInfoFinderSearch search(q, listener, &contentReader);
        search.start();
        // After start nothing runs until the first tick: both workers wait, the read worker has
        // the turn, and the timer is wanted.
        EXPECT_EQ(search.readState(), kReadWaiting);
        EXPECT_EQ(search.findState(), kFindWaiting);
        EXPECT_TRUE(search.readWorkerTurn());
        EXPECT_TRUE(search.timerWanted());

        // Every gathered batch costs two ticks (gather, match); the end one more.
        int batches = 0;
        while (!search.isEnded()) {
            search.tick();  // the read worker gathers
            ASSERT_TRUE(search.waitUntilSettled(milliseconds(60000)));
            if (search.isEnded())
                break;
            // After a gather the turn passes to the find worker, and after matching it comes back.
            // The final gather finds nothing and ends the search instead.
            EXPECT_EQ(search.readState(), kReadWaiting);
            EXPECT_FALSE(search.readWorkerTurn());
            ++batches;
            search.tick();  // the find worker matches
            ASSERT_TRUE(search.waitUntilSettled(milliseconds(60000)));
            EXPECT_EQ(search.findState(), kFindWaiting);
            EXPECT_TRUE(search.readWorkerTurn());
        }
        search.join();
        EXPECT_EQ(batches, files == 10000 ? 1 : 2) << files;
        EXPECT_EQ(search.progress().totalFiles, files);
        EXPECT_EQ(listener.resultNames(), std::vector<QString>{QStringLiteral("zz.pdf")});
        // Once the search has ended, the timer is no longer wanted.
        EXPECT_FALSE(search.timerWanted());
    }
}

// Holds the read worker at a chosen entry until the test lets it go on.
class EntryLatch {
public:
    // The stop count is one-based, because m_seen is incremented before the comparison. The
    // default of -1 never equals a count, so an unarmed latch never holds the worker.
    void arm(int entry) { std::lock_guard lock(m_mutex); m_stopAt = entry; }
    // Runs on the read worker for each entry. At the armed count it marks itself held, wakes
    // waitHeld, and blocks until letGo clears the mark.
    void onEntry()
    {
        std::unique_lock lock(m_mutex);
        if (++m_seen == m_stopAt) {
            m_held = true;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return !m_held; });
        }
    }
    void waitHeld()
    {
        // Blocks the test thread until the worker is parked inside onEntry, so the state checks
        // that follow happen mid-walk.
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_held; });
    }
    void letGo()
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_stopAt = -1;
    int m_seen = 0;
    bool m_held = false;
};

TEST_F(FinderSearchTest, PauseContinueWhileGathering)
{
    for (int i = 0; i < 20; ++i)
        writeFile(path(QStringLiteral("f%1.pdf").arg(i)), "hit");
    RecordingListener listener;
    DocInfoFinderSearch search(query(QStringLiteral("hit")), listener, &contentReader);
    EntryLatch latch;
    // The worker is held at its fifth entry, so the pause arrives in the middle of the walk.
    latch.arm(5);
    search.setEntryHook([&] { latch.onEntry(); });
    search.start();

    // Continue without a Pause changes nothing.
    search.resume();
    EXPECT_EQ(search.readState(), kReadWaiting);

    search.tick();
    latch.waitHeld();
    EXPECT_EQ(search.readState(), kReadRunning);
    // pause sets the read state to waiting at once, even while the worker is still held in the
    // hook.
    search.pause();
    EXPECT_EQ(search.readState(), kReadWaiting);
    EXPECT_FALSE(search.timerWanted());
    // Once released, the worker halts at the pause instead of finishing its walk, so fewer than 20
    // files are counted.
    latch.letGo();
    ASSERT_TRUE(search.waitUntilSettled(milliseconds(20000)));
    // Halted by the pause: a tick (were the timer running) does not release it.
    search.tick();
    ASSERT_TRUE(search.waitUntilSettled(milliseconds(20000)));
    EXPECT_EQ(search.readState(), kReadWaiting);
    EXPECT_TRUE(search.readWorkerTurn());
    EXPECT_LT(search.progress().totalFiles, 20);

    search.resume();
    // The released worker may finish its walk at once, so its state is read
    // only once it has settled.
    EXPECT_TRUE(search.timerWanted());
    ASSERT_TRUE(search.waitUntilSettled(milliseconds(20000)));
    EXPECT_FALSE(search.readWorkerTurn());  // walk over, batch handed over
    EXPECT_EQ(search.progress().totalFiles, 20);
    runToEnd(search);
    EXPECT_EQ(listener.resultNames().size(), 20u);
}

TEST_F(FinderSearchTest, CancelWhileGatheringMatchesNothingMore)
{
    for (int i = 0; i < 20; ++i)
        writeFile(path(QStringLiteral("f%1.pdf").arg(i)), "hit");
    RecordingListener listener;
    DocInfoFinderSearch search(query(QStringLiteral("hit")), listener, &contentReader);
    EntryLatch latch;
    latch.arm(3);
    search.setEntryHook([&] { latch.onEntry(); });
    search.start();
    search.tick();
    latch.waitHeld();
    // The worker is held at its third entry. Cancel marks the reader cancelled and the finder
    // ended, yet the timer stays wanted so later ticks can wind the search down.
    search.pause();
    search.cancel();  // also releases a pending pause
    EXPECT_EQ(search.readState(), kReadCancelled);
    EXPECT_EQ(search.findState(), kFindEnded);
    EXPECT_TRUE(search.timerWanted());
    latch.letGo();
    runToEnd(search);
    EXPECT_EQ(listener.ended, 1);
    EXPECT_TRUE(listener.resultNames().empty());
    EXPECT_EQ(listener.clears, 0);  // the find worker never had a turn
    // Cancelled and ended states never change again.
    search.resume();
    EXPECT_EQ(search.readState(), kReadCancelled);
    // After the end the timer is not wanted, and resume does not restart it.
    EXPECT_FALSE(search.timerWanted());
}

// A cancel that comes while a file's information costs tens of seconds to
// read -- it is kept in an object stream that decodes to 1 GiB -- ends the
// search within a second of it, matching nothing.
TEST_F(FinderSearchTest, ACancelWhileAFileCostsSecondsToReadEndsTheSearchWithinASecond)
{
    writeFile(path(QStringLiteral("costly.pdf")),
              QByteArray::fromStdString(tamvero::test::pdfWithInflatingObjectStream(tamvero::test::kCostlyPartBytes,
                                                                                    true)));
    RecordingListener listener;
    DocInfoFinderSearch search(query(QString::fromLatin1(tamvero::test::kInflatingPdfText)), listener,
                               filelists::enginePdfInfoReader());
    search.start();
    search.tick();
    // Failing to settle within 1.5 seconds shows the reader is still busy in the costly file when
    // the cancel arrives.
    ASSERT_FALSE(search.waitUntilSettled(milliseconds(1500))) << "the read ended before the cancel";
    const auto cancelled = std::chrono::steady_clock::now();
    search.cancel();
    ASSERT_TRUE(search.waitUntilSettled(milliseconds(20000)));
    const auto took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - cancelled);
    // Only the time from the cancel to settling is measured against kStopBound.
    EXPECT_LT(took, tamvero::test::kStopBound);
    runToEnd(search);
    EXPECT_TRUE(listener.resultNames().empty());
    EXPECT_EQ(listener.ended, 1);
}

TEST_F(FinderSearchTest, CancelWhileWaitingForTheMatchTurnEnds)
{
    writeFile(path(QStringLiteral("a.pdf")), "hit");
    RecordingListener listener;
    DocInfoFinderSearch search(query(QStringLiteral("hit")), listener, &contentReader);
    search.start();
    search.tick();
    ASSERT_TRUE(search.waitUntilSettled(milliseconds(20000)));
    // One tick gathers the single file and hands the batch over, so the cancel arrives while the
    // find worker's turn is pending.
    ASSERT_FALSE(search.readWorkerTurn());
    search.cancel();
    const int ticks = runToEnd(search);
    // At most three ticks are needed to end, and the batch handed over is never matched.
    EXPECT_LE(ticks, 3);
    EXPECT_TRUE(listener.resultNames().empty());
    EXPECT_EQ(listener.ended, 1);
}

TEST_F(FinderSearchTest, PauseWhileMatchingFinishesTheBatchThenWaits)
{
    writeFile(path(QStringLiteral("a.pdf")), "hit");
    RecordingListener listener;
    DocInfoFinderSearch search(query(QStringLiteral("hit")), listener, &contentReader);
    search.start();
    search.tick();
    ASSERT_TRUE(search.waitUntilSettled(milliseconds(20000)));
    // The pause comes right after the find worker's tick. The batch is still matched, so its one
    // result is listed, and then the turn goes back to the read worker with the timer stopped.
    search.tick();  // the find worker's turn
    search.pause();
    ASSERT_TRUE(search.waitUntilSettled(milliseconds(20000)));
    EXPECT_EQ(listener.resultNames().size(), 1u);
    EXPECT_TRUE(search.readWorkerTurn());
    EXPECT_FALSE(search.timerWanted());
    EXPECT_FALSE(search.isEnded());
    search.resume();
    runToEnd(search);
    EXPECT_EQ(listener.ended, 1);
}

TEST_F(FinderSearchTest, NoFoldersEndsAtTheFirstTickAndDestructorWindsDown)
{
    RecordingListener listener;
    DocInfoFinderQuery q = query(QStringLiteral("x"));
    q.folders.clear();
    {
        DocInfoFinderSearch search(q, listener, &contentReader);
        search.start();
        // With no folders the very first tick ends the search.
        EXPECT_EQ(runToEnd(search), 1);
    }
    EXPECT_EQ(listener.ended, 1);
    // A search dropped before its first tick ends without hanging.
    writeFile(path(QStringLiteral("a.pdf")), "x");
    // listener was declared earlier, so it outlives dropped, whose destructor must stop workers
    // that have had no tick yet.
    DocInfoFinderSearch dropped(query(QStringLiteral("x")), listener, &contentReader);
    dropped.start();
}

TEST_F(FinderSearchTest, VanishedMatchIsCountedButNotListed)
{
    writeFile(path(QStringLiteral("a.pdf")), "hit");
    writeFile(path(QStringLiteral("b.pdf")), "hit");
    RecordingListener listener;
    DocInfoFinderSearch search(query(QStringLiteral("hit")), listener, &contentReader);
    search.start();
    search.tick();
    ASSERT_TRUE(search.waitUntilSettled(milliseconds(20000)));
    // b.pdf was gathered in the first tick and is removed before the match tick. It still adds to
    // foundFiles, but it is not handed to the listener.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("b.pdf"))));
    runToEnd(search);
    EXPECT_EQ(listener.resultNames(), std::vector<QString>{QStringLiteral("a.pdf")});
    EXPECT_EQ(search.progress().foundFiles, 2);
}

}  // namespace
}  // namespace tamvero::tools
