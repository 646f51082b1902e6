// Documents committed together through a CommitGroup (and the CommitQueue
// that commits groups on its own thread): hidden until the commit, complete
// under their names afterwards, and nothing left behind by failures,
// discards and names already taken.

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

#include "pdfengine/commitgroup.h"
#include "pdfengine/commitqueue.h"
#include "pdfengine/context.h"
#include "pdffixtures.h"
#include "support/scriptedcommitcalls.h"

using namespace pdfengine;
using namespace pdfengine::test;

namespace {

// Begins `target`, adds `pages` pages and closes the document into `group`.
void writeInto(CommitGroup& group, const std::string& target, int pages, bool replaceExisting = false)
{
    // A failed ASSERT here returns from this helper only, so the calling test goes on with one
    // document fewer in the group and fails later on its counts or names.
    Context c;
    ASSERT_EQ(c.beginDocument(target, ""), 1) << c.errmsg();
    for (int i = 0; i < pages; ++i) {
        // Each page gets its own width (100, 101, ... points) on a height of 200.
        c.beginPage(100 + i, 200);
        c.endPage();
    }
    // The closed document goes into the group rather than under its name; the group names it at
    // its commit, replacing a file already there only when `replaceExisting` is set.
    c.close(group, replaceExisting);
}

// Counts pages as libqpdf reads them; the tests use it to tell that a named file is a complete PDF
// and which written document it is.
size_t pageCount(const std::string& path)
{
    QPDF q;
    q.processFile(path.c_str());
    return q.getAllPages().size();
}

}  // namespace

TEST(CommitGroupTest, FilesGetTheirNamesOnlyAtTheCommitAndComplete)
{
    // Sizes on both sides of the switch from per-file syncs to one file system sync.
    for (int files : {1, 3, 4, 70}) {
        SCOPED_TRACE(files);
        TempDir dir;
        CommitGroup group;
        std::vector<std::string> expected;
        for (int i = 0; i < files; ++i) {
            std::string name = "part_" + std::to_string(1000 + i) + ".pdf";
            // Page counts cycle 1, 2, 3 (file 4 has 2 pages), so a file named from the wrong
            // document shows a wrong count; the 1000 offset keeps every name four digits long, so
            // alphabetical order (part_1009 before part_1010) matches the order written.
            writeInto(group, dir.file(name), 1 + i % 3);
            expected.push_back(name);
        }
        EXPECT_EQ(group.size(), static_cast<size_t>(files));
        EXPECT_TRUE(group.holds(dir.file(expected.front())));
        for (const std::string& entry : dir.entries())
            EXPECT_EQ(entry.front(), '.') << entry;  // nothing under a final name yet

        // Outcomes come back in the order the documents were closed into the group, which the
        // index checks below rely on.
        const CommitGroup::Result result = group.commit();
        EXPECT_EQ(result.errorNumber, 0);
        const std::vector<CommitGroup::Outcome>& outcomes = result.outcomes;
        ASSERT_EQ(outcomes.size(), static_cast<size_t>(files));
        for (int i = 0; i < files; ++i) {
            EXPECT_TRUE(outcomes[static_cast<size_t>(i)].named);
            EXPECT_EQ(outcomes[static_cast<size_t>(i)].target, dir.file(expected[static_cast<size_t>(i)]));
            EXPECT_EQ(pageCount(dir.file(expected[static_cast<size_t>(i)])), static_cast<size_t>(1 + i % 3));
        }
        EXPECT_EQ(dir.entries(), expected);
        // A commit leaves the group empty.
        EXPECT_TRUE(group.empty());
    }
}

TEST(CommitGroupTest, ANameTakenMeanwhileStaysUnlessReplacingWasAsked)
{
    TempDir dir;
    const std::string kept = dir.file("kept.pdf"), replaced = dir.file("replaced.pdf");
    CommitGroup group;
    // kept.pdf does not exist yet and is not to be replaced; replaced.pdf exists beforehand and
    // replacing it is asked.
    writeInto(group, kept, 2, false);
    writeFile(replaced, "old");
    writeInto(group, replaced, 3, true);
    writeFile(kept, "appeared meanwhile");  // another program takes the name before the commit

    const std::vector<CommitGroup::Outcome> outcomes = group.commit().outcomes;
    ASSERT_EQ(outcomes.size(), 2u);
    // Outcomes follow the order of closing: index 0 is kept.pdf and index 1 is replaced.pdf.
    EXPECT_FALSE(outcomes[0].named);
    EXPECT_EQ(outcomes[0].error, EEXIST);
    EXPECT_TRUE(outcomes[1].named);
    EXPECT_EQ(readFile(kept), "appeared meanwhile");
    EXPECT_EQ(pageCount(replaced), 3u);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"kept.pdf", "replaced.pdf"}));
}

// A step of a group's commit fails: after a data sync, a write-back wait or
// a close fails, no file of the group is named (none can be vouched for);
// after a rename fails, only that file is not. Either way no temporary
// file is left, the file the failing one would have replaced keeps its
// content, and the files of an earlier group stay.
TEST(CommitGroupTest, AFailedStepNamesNoFileItCannotVouchFor)
{
    using tamvero::test::ScriptedCommitCalls;
    using Step = ScriptedCommitCalls::Step;
    struct Case {
        const char* what;
        Step step;
        // The earlier group commits through the same scripted calls, so its calls count first; 5 +
        // 2 is read as that group's five calls of the step, one per file, and then this group's
        // second.
        int nth;  // counted over the run: the earlier group of 5 files makes the first calls
        int files;
        bool wholeGroup;
    };
    const Case cases[] = {
        {"file system sync", Step::DataSync, 2, 6, true},
        {"sync of a file of a small group", Step::DataSync, 3, 3, true},
        {"write-back wait", Step::WrittenBack, 5 + 2, 6, true},
        {"close", Step::Close, 5 + 2, 6, true},
        {"rename", Step::Rename, 5 + 2, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // Fails the chosen step's nth call with EIO; both groups take the same scripted calls, so
        // the count runs over both commits.
        ScriptedCommitCalls calls;
        calls.failCall(c.step, c.nth, EIO);
        CommitGroup earlier(CommitGroup::Limits{}, calls);
        std::vector<std::string> kept;
        for (int i = 0; i < 5; ++i) {
            kept.push_back("earlier_" + std::to_string(i) + ".pdf");
            writeInto(earlier, dir.file(kept.back()), 1);
        }
        // The earlier group must commit cleanly, so the scripted failure falls on the later group.
        ASSERT_EQ(earlier.commit().errorNumber, 0);

        writeFile(dir.file("old.pdf"), "old");
        CommitGroup group(CommitGroup::Limits{}, calls);
        std::vector<std::string> targets;
        for (int i = 0; i < c.files; ++i) {
            // The second file replaces old.pdf: its rename is the one that fails.
            targets.push_back(i == 1 ? "old.pdf" : "part_" + std::to_string(i) + ".pdf");
            // Only index 1 is written with replacing asked; in the rename case its rename is the
            // failing one.
            writeInto(group, dir.file(targets.back()), 1, i == 1);
        }
        const CommitGroup::Result result = group.commit();
        // A failure that stops the whole group is reported as WriteFailed on the result; a failed
        // rename leaves the result's error at 0 and shows only in that file's outcome.
        EXPECT_EQ(result.errorNumber, c.wholeGroup ? errc::WriteFailed : 0);
        ASSERT_EQ(result.outcomes.size(), targets.size());
        std::vector<std::string> expected = kept;
        expected.push_back("old.pdf");
        for (std::size_t i = 0; i < targets.size(); ++i) {
            // A file is lost when the whole group fails, or when it is the file at index 1 whose
            // rename failed.
            const bool lost = c.wholeGroup || i == 1;
            EXPECT_EQ(result.outcomes[i].target, dir.file(targets[i]));
            EXPECT_EQ(result.outcomes[i].named, !lost) << targets[i];
            EXPECT_EQ(result.outcomes[i].error, lost ? EIO : 0) << targets[i];
            if (!lost)
                expected.push_back(targets[i]);
        }
        // Sorted because entries() is compared in alphabetical order.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(dir.entries(), expected);  // nothing hidden is left
        EXPECT_EQ(readFile(dir.file("old.pdf")), "old");
        for (const std::string& name : kept)
            EXPECT_EQ(pageCount(dir.file(name)), 1u) << name;
        EXPECT_TRUE(group.empty());
    }
}

TEST(CommitGroupTest, DiscardAndDestructionRemoveThePendingFilesAndNameNone)
{
    TempDir dir;
    writeFile(dir.file("old.pdf"), "old");
    {
        CommitGroup group;
        writeInto(group, dir.file("a.pdf"), 1);
        writeInto(group, dir.file("old.pdf"), 1, true);
        // Discard drops both pending files, including the one meant to replace old.pdf; afterwards
        // a commit has nothing to report and the group takes new documents.
        group.discard();
        EXPECT_TRUE(group.empty());
        EXPECT_TRUE(group.commit().outcomes.empty());
        writeInto(group, dir.file("b.pdf"), 1);
    }  // destroyed with b.pdf pending
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"old.pdf"});
    EXPECT_EQ(readFile(dir.file("old.pdf")), "old");
}

TEST(CommitGroupTest, AFailedWriteLeavesNoFileWhileTheOthersOfTheGroupAreKept)
{
    TempDir dir;
    // The file size limit is set in a forked child, so only the child is restricted; the exit code
    // tells the parent which check failed: 2 begin failed, 4 no exception, 3 wrong error, 5 wrong
    // commit.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // 8192 bytes is meant to let the empty small document be written while the 50 pages with a
        // 1000-character title go past the limit.
        rlimit limit{8192, 8192};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        CommitGroup group;
        Context small;
        if (small.beginDocument(dir.file("small.pdf"), "") != 1)
            _exit(2);
        small.close(group, false);
        Context big;
        if (big.beginDocument(dir.file("big.pdf"), "") != 1)
            _exit(2);
        for (int i = 0; i < 50; ++i) {
            big.beginPage(595, 842);
            big.setInfo("Title", std::string(1000, 'x'));
            big.endPage();
        }
        try {
            big.close(group, false);
            _exit(4);
        } catch (const Error& e) {
            if (e.number() != errc::WriteFailed)
                _exit(3);
        }
        auto outcomes = group.commit().outcomes;
        // _exit ends the child without running exit handlers on the copied state of the test
        // runner.
        _exit(outcomes.size() == 1 && outcomes[0].named ? 0 : 5);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The failed big document leaves no file, hidden or named, while small.pdf from the same group
    // is committed.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"small.pdf"});
    EXPECT_EQ(pageCount(dir.file("small.pdf")), 1u);
}

TEST(CommitGroupTest, DiscardingADocumentLeavesNothingAndTheContextReusable)
{
    TempDir dir;
    writeFile(dir.file("keep.pdf"), "old");
    Context c;
    ASSERT_EQ(c.beginDocument(dir.file("keep.pdf"), ""), 1);
    c.beginPage(100, 100);
    // Discarding a document begun over an existing file leaves that file's old content untouched.
    c.discardDocument();
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"keep.pdf"});
    EXPECT_EQ(readFile(dir.file("keep.pdf")), "old");
    EXPECT_THROW(c.discardDocument(), Error);  // no open document

    CommitGroup group;
    ASSERT_EQ(c.beginDocument(dir.file("next.pdf"), ""), 1);
    c.beginPage(100, 100);
    c.close(group, false);
    ASSERT_EQ(group.commit().outcomes.size(), 1u);
    EXPECT_EQ(pageCount(dir.file("next.pdf")), 1u);
}

TEST(CommitQueueTest, CommitsGroupsInOrderOnItsThreadAndReportsEachGroup)
{
    TempDir dir;
    writeFile(dir.file("taken.pdf"), "old");
    CommitQueue queue;
    CommitGroup group;
    // Two groups take a name already present and not to be replaced, so its outcome is the fourth
    // and not named, while the other three are.
    std::vector<CommitQueue::Result> results;
    for (int g = 0; g < 5; ++g) {
        for (int i = 0; i < 3; ++i)
            writeInto(group, dir.file("g" + std::to_string(g) + "_" + std::to_string(i) + ".pdf"), 1);
        if (g == 2)
            writeInto(group, dir.file("taken.pdf"), 1, false);
        // Adding hands the group's documents to the queue and empties the group, so the same group
        // object is refilled on the next round.
        queue.add(group);
        EXPECT_TRUE(group.empty());
        // take() answers the results finished so far, which may be none; finish() below waits for
        // the rest, so the total is 5 either way.
        for (auto& r : queue.take())
            results.push_back(std::move(r));
    }
    // An empty group makes no result, so the count stays at 5.
    queue.add(group);  // empty: ignored
    for (auto& r : queue.finish())
        results.push_back(std::move(r));
    ASSERT_EQ(results.size(), 5u);
    for (size_t g = 0; g < results.size(); ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(results[g].errorNumber, 0);
        ASSERT_EQ(results[g].outcomes.size(), g == 2 ? 4u : 3u);
        EXPECT_EQ(results[g].outcomes[0].target, dir.file("g" + std::to_string(g) + "_0.pdf"));
        for (size_t i = 0; i < results[g].outcomes.size(); ++i)
            EXPECT_EQ(results[g].outcomes[i].named, i < 3);
    }
    EXPECT_EQ(readFile(dir.file("taken.pdf")), "old");
    // Nothing with a leading dot may remain: every hidden file was named or removed.
    EXPECT_EQ(dir.entries().size(), 16u);  // 15 parts and the file that kept its name
    for (const std::string& entry : dir.entries())
        EXPECT_NE(entry.front(), '.') << entry;
}

TEST(CommitQueueTest, DestructionStillCommitsTheQueuedCompleteFiles)
{
    TempDir dir;
    {
        CommitQueue queue;
        CommitGroup group;
        writeInto(group, dir.file("a.pdf"), 2);
        // The queue is destroyed right after the add; the committed file proves destruction
        // finishes queued groups instead of dropping them.
        queue.add(group);
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.pdf"});
    EXPECT_EQ(pageCount(dir.file("a.pdf")), 2u);
}
