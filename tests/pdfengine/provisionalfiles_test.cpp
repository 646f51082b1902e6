// Provisional files: their names carry the writing process's id, and the
// ones whose process has ended are removed, nothing else.

#include <fstream>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "pdfengine/context.h"
#include "pdfengine/provisionalfiles.h"
#include "pdffixtures.h"

using namespace pdfengine;
using namespace pdfengine::test;

namespace {

// The id of a process that has ended (and been reaped).
long endedProcessId()
{
    // The child exits at once, and waitpid reaps it, so the returned id names no running process
    // of ours.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

void touch(const std::string& path)
{
    // The temporary stream writes one byte and is closed at the end of the statement, before the
    // file is inspected.
    std::ofstream(path) << "x";
}

bool exists(const std::string& path)
{
    struct stat info {};
    // lstat is used so that a symbolic link counts as existing by itself, whatever its target.
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

TEST(ProvisionalFilesTest, OwnerIsReadFromOurNamesOnly)
{
    const long self = static_cast<long>(::getpid());
    // Names made by our own functions carry the calling process's id, whatever the second argument
    // is.
    EXPECT_EQ(provisionalOwner(provisionalOutputName("report.pdf", 0xdeadbeefu)), self);
    EXPECT_EQ(provisionalOwner(provisionalOutputName(provisionalBuildName(7), 1u)), self);
    EXPECT_EQ(provisionalOwner(provisionalBuildName(7)), self);

    struct Row {
        const char* name;
        long owner;
    };
    // A name counts as ours only in its exact form. Each variant below that departs from it must
    // read as owner 0.
    const Row rows[] = {
        {".a.pdf.tamvero-4242-0badf00d.part", 4242},
        {"..tamvero-build-4242-0.pdf.tamvero-4242-0000abcd.part", 4242},
        {".tamvero-build-77-12.pdf", 77},
        // Look-alikes of other programs and damaged names.
        {".a.pdf.0badf00d.part", 0},             // no process id
        {"a.pdf.tamvero-4242-0badf00d.part", 0},  // not hidden
        {".tamvero-4242-0badf00d.part", 0},       // no target name
        {".a.pdf.tamvero-4242-0badf00.part", 0},  // seven hex digits
        {".a.pdf.tamvero-4242-0BADF00D.part", 0},
        {".a.pdf.tamvero-04242-0badf00d.part", 0},
        {".a.pdf.tamvero-0-0badf00d.part", 0},
        {".a.pdf.tamvero--0badf00d.part", 0},
        {".a.pdf.tamvero-4242-0badf00d.part~", 0},
        {".tamvero-build-77-.pdf", 0},
        {".tamvero-build-77-1x.pdf", 0},
        {".tamvero-build-77.pdf", 0},
        {"tamvero-build-77-1.pdf", 0},
        {".tamvero-build-99999999999999999999-1.pdf", 0},
        {"report.pdf", 0},
        {".part", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(provisionalOwner(row.name), row.owner);
    }
}

TEST(ProvisionalFilesTest, OnlyStaleFilesOfOursAreRemoved)
{
    TempDir dir;
    const std::string ended = std::to_string(endedProcessId());
    const std::string self = std::to_string(::getpid());
    const std::string staleOutput = ".a.pdf.tamvero-" + ended + "-0badf00d.part";
    const std::string staleBuild = ".tamvero-build-" + ended + "-3.pdf";
    // A temporary file beside a stale build file carries the ended id twice, so it is stale as
    // well.
    const std::string staleBuildTemporary = "..tamvero-build-" + ended + "-3.pdf.tamvero-" + ended + "-12345678.part";
    for (const std::string& name : {staleOutput, staleBuild, staleBuildTemporary})
        touch(dir.file(name));

    const std::string live = ".b.pdf.tamvero-" + self + "-0badf00d.part";
    const std::string foreign = ".b.pdf.0badf00d.part";
    const std::string finalName = "report.pdf";
    for (const std::string& name : {live, foreign, finalName})
        touch(dir.file(name));
    // Stale names that are no regular files stay, as does what a link names.
    const std::string folder = ".c.pdf.tamvero-" + ended + "-0badf00d.part";
    // A directory with a stale name must survive the sweep.
    ASSERT_EQ(::mkdir(dir.file(folder).c_str(), 0700), 0);
    const std::string link = ".d.pdf.tamvero-" + ended + "-0badf00d.part";
    // The link has a stale name and points at report.pdf. Neither the link nor its target may be
    // removed.
    ASSERT_EQ(::symlink(dir.file(finalName).c_str(), dir.file(link).c_str()), 0);

    // The count of 3 shows that only the three regular stale files were removed.
    EXPECT_EQ(removeStaleProvisionalFiles(dir.path().string()), 3);
    for (const std::string& name : {staleOutput, staleBuild, staleBuildTemporary}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(exists(dir.file(name)));
    }
    for (const std::string& name : {live, foreign, finalName, folder, link}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(exists(dir.file(name)));
    }
    // A folder that does not exist removes nothing and does not fail.
    EXPECT_EQ(removeStaleProvisionalFiles(dir.file("no such folder")), 0);
}

TEST(ProvisionalFilesTest, SweepReadsEachFolderOnce)
{
    TempDir dir;
    const std::string stale = dir.file(".a.pdf.tamvero-" + std::to_string(endedProcessId()) + "-0badf00d.part");
    ProvisionalSweep sweep;
    touch(stale);
    // The first visit removes the stale file.
    sweep.visit(dir.path().string());
    EXPECT_FALSE(exists(stale));
    // Later files are a matter for the next job.
    touch(stale);
    // The same sweep visits each folder once, so this second visit leaves the new file alone.
    sweep.visit(dir.path().string());
    EXPECT_TRUE(exists(stale));
    ProvisionalSweep nextJob;
    // A fresh sweep reads the folder again and removes it.
    nextJob.visit(dir.path().string());
    EXPECT_FALSE(exists(stale));
}

TEST(ProvisionalFilesTest, TemporaryFileOfADocumentCarriesThisProcessId)
{
    TempDir dir;
    Context c;
    ASSERT_EQ(c.beginDocument(dir.file("out.pdf"), ""), 1) << c.errmsg();
    // While the document is open, its only entry is a provisional file owned by this process.
    const std::vector<std::string> during = dir.entries();
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(provisionalOwner(during.front()), static_cast<long>(::getpid())) << during.front();
    c.beginPage(100, 100);
    c.endPage();
    c.close();
    // After close only the final file remains, with no provisional file left behind.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.pdf"});
}
