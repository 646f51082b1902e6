// Files committed together through a CommitGroup (and the CommitQueue
// that commits groups on its own thread): hidden until the commit, complete
// under their names afterwards, and nothing left behind by failures,
// discards and names already taken.

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/scriptedcommitcalls.h"
#include "support/tempdir.h"
#include "sysfile/commitgroup.h"
#include "sysfile/commitqueue.h"
#include "sysfile/unixfile.h"

using namespace tamvero::sysfile;
using namespace tamvero::test;

namespace {

// What a test writes as `target` when it makes it `parts` parts long.
std::string contentOf(const std::string& target, int parts)
{
    std::string bytes;
    for (int i = 0; i < parts; ++i)
        bytes += "part " + std::to_string(i) + " of " + target + "\n";
    return bytes;
}

// Writes the content of `target` (see contentOf) to a hidden temporary file
// beside it and hands the file, still open, to `group`.
void writeInto(CommitGroup& group, const std::string& target, int parts, bool replaceExisting = false)
{
    const std::filesystem::path path(target);
    const std::string temporary = (path.parent_path() / ("." + path.filename().string() + ".part")).string();
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << temporary;
    ASSERT_TRUE(writeAll(fd, contentOf(target, parts)));
    group.add(fd, temporary, target, replaceExisting);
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
            writeInto(group, dir.file(name), 1 + i % 3);
            expected.push_back(name);
        }
        EXPECT_EQ(group.size(), static_cast<size_t>(files));
        EXPECT_TRUE(group.holds(dir.file(expected.front())));
        for (const std::string& entry : dir.entries())
            EXPECT_EQ(entry.front(), '.') << entry;  // nothing under a final name yet

        const CommitGroup::Result result = group.commit();
        EXPECT_EQ(result.dataError, 0);
        const std::vector<CommitGroup::Outcome>& outcomes = result.outcomes;
        ASSERT_EQ(outcomes.size(), static_cast<size_t>(files));
        for (int i = 0; i < files; ++i) {
            const std::string target = dir.file(expected[static_cast<size_t>(i)]);
            EXPECT_TRUE(outcomes[static_cast<size_t>(i)].named);
            EXPECT_EQ(outcomes[static_cast<size_t>(i)].target, target);
            EXPECT_EQ(readFile(target), contentOf(target, 1 + i % 3));
        }
        EXPECT_EQ(dir.entries(), expected);
        EXPECT_TRUE(group.empty());
    }
}

TEST(CommitGroupTest, ANameTakenMeanwhileStaysUnlessReplacingWasAsked)
{
    TempDir dir;
    const std::string kept = dir.file("kept.pdf"), replaced = dir.file("replaced.pdf");
    CommitGroup group;
    writeInto(group, kept, 2, false);
    writeFile(replaced, "old");
    writeInto(group, replaced, 3, true);
    writeFile(kept, "appeared meanwhile");  // another program takes the name before the commit

    const std::vector<CommitGroup::Outcome> outcomes = group.commit().outcomes;
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_FALSE(outcomes[0].named);
    EXPECT_EQ(outcomes[0].error, EEXIST);
    EXPECT_TRUE(outcomes[1].named);
    EXPECT_EQ(readFile(kept), "appeared meanwhile");
    EXPECT_EQ(readFile(replaced), contentOf(replaced, 3));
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
        ScriptedCommitCalls calls;
        calls.failCall(c.step, c.nth, EIO);
        CommitGroup earlier(CommitGroup::Limits{}, calls);
        std::vector<std::string> kept;
        for (int i = 0; i < 5; ++i) {
            kept.push_back("earlier_" + std::to_string(i) + ".pdf");
            writeInto(earlier, dir.file(kept.back()), 1);
        }
        ASSERT_EQ(earlier.commit().dataError, 0);

        writeFile(dir.file("old.pdf"), "old");
        CommitGroup group(CommitGroup::Limits{}, calls);
        std::vector<std::string> targets;
        for (int i = 0; i < c.files; ++i) {
            // The second file replaces old.pdf: its rename is the one that fails.
            targets.push_back(i == 1 ? "old.pdf" : "part_" + std::to_string(i) + ".pdf");
            writeInto(group, dir.file(targets.back()), 1, i == 1);
        }
        const CommitGroup::Result result = group.commit();
        EXPECT_EQ(result.dataError, c.wholeGroup ? EIO : 0);
        ASSERT_EQ(result.outcomes.size(), targets.size());
        std::vector<std::string> expected = kept;
        expected.push_back("old.pdf");
        for (std::size_t i = 0; i < targets.size(); ++i) {
            const bool lost = c.wholeGroup || i == 1;
            EXPECT_EQ(result.outcomes[i].target, dir.file(targets[i]));
            EXPECT_EQ(result.outcomes[i].named, !lost) << targets[i];
            EXPECT_EQ(result.outcomes[i].error, lost ? EIO : 0) << targets[i];
            if (!lost)
                expected.push_back(targets[i]);
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(dir.entries(), expected);  // nothing hidden is left
        EXPECT_EQ(readFile(dir.file("old.pdf")), "old");
        for (const std::string& name : kept)
            EXPECT_EQ(readFile(dir.file(name)), contentOf(dir.file(name), 1)) << name;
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
        group.discard();
        EXPECT_TRUE(group.empty());
        EXPECT_TRUE(group.commit().outcomes.empty());
        writeInto(group, dir.file("b.pdf"), 1);
    }  // destroyed with b.pdf pending
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"old.pdf"});
    EXPECT_EQ(readFile(dir.file("old.pdf")), "old");
}

TEST(CommitQueueTest, CommitsGroupsInOrderOnItsThreadAndReportsEachGroup)
{
    TempDir dir;
    writeFile(dir.file("taken.pdf"), "old");
    CommitQueue queue;
    CommitGroup group;
    std::vector<CommitQueue::Result> results;
    for (int g = 0; g < 5; ++g) {
        for (int i = 0; i < 3; ++i)
            writeInto(group, dir.file("g" + std::to_string(g) + "_" + std::to_string(i) + ".pdf"), 1);
        if (g == 2)
            writeInto(group, dir.file("taken.pdf"), 1, false);
        queue.add(group);
        EXPECT_TRUE(group.empty());
        for (auto& r : queue.take())
            results.push_back(std::move(r));
    }
    queue.add(group);  // empty: ignored
    for (auto& r : queue.finish())
        results.push_back(std::move(r));
    ASSERT_EQ(results.size(), 5u);
    for (size_t g = 0; g < results.size(); ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(results[g].dataError, 0);
        ASSERT_EQ(results[g].outcomes.size(), g == 2 ? 4u : 3u);
        EXPECT_EQ(results[g].outcomes[0].target, dir.file("g" + std::to_string(g) + "_0.pdf"));
        for (size_t i = 0; i < results[g].outcomes.size(); ++i)
            EXPECT_EQ(results[g].outcomes[i].named, i < 3);
    }
    EXPECT_EQ(readFile(dir.file("taken.pdf")), "old");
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
        queue.add(group);
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.pdf"});
    EXPECT_EQ(readFile(dir.file("a.pdf")), contentOf(dir.file("a.pdf"), 2));
}
