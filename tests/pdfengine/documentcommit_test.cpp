// A document closed into a CommitGroup: its temporary file carries its
// writer, a failed write leaves nothing while the group's other files stay,
// and a discarded document leaves nothing and the context reusable.

#include <cstdint>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

#include "pdfengine/context.h"
#include "pdffixtures.h"
#include "support/childprocess.h"
#include "sysfile/commitgroup.h"
#include "sysfile/provisionalfiles.h"

using namespace pdfengine;
using namespace pdfengine::test;
using tamvero::sysfile::CommitGroup;

namespace {

size_t committedPageCount(const std::string& path)
{
    QPDF q;
    q.processFile(path.c_str());
    return q.getAllPages().size();
}

}  // namespace

TEST(DocumentCommitTest, TemporaryFileOfADocumentCarriesItsWriter)
{
    using tamvero::sysfile::ProvisionalWriter;
    TempDir dir;
    Context c;
    ASSERT_EQ(c.beginDocument(dir.file("out.pdf"), ""), 1) << c.errmsg();
    const std::vector<std::string> during = dir.entries();
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(tamvero::sysfile::parseProvisionalName(during.front()).writer, ProvisionalWriter::current())
        << during.front();
    c.beginPage(100, 100);
    c.endPage();
    c.close();
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.pdf"});
}

// In a child, under a file size limit: closes a small document and one
// over the limit into one group in the folder given and commits it; 0
// where the big one failed with the write error and the small one alone
// was named.
TAMVERO_CHILD_FUNCTION(commitGroupOverFileSizeLimit)(const std::vector<std::string>& args)
{
    if (args.size() != 1 || !limitFileSize(8192))
        return 6;
    const std::filesystem::path dir = args[0];
    CommitGroup group;
    Context small;
    if (small.beginDocument((dir / "small.pdf").string(), "") != 1)
        return 2;
    small.close(group, false);
    Context big;
    if (big.beginDocument((dir / "big.pdf").string(), "") != 1)
        return 2;
    // Letters that no compression brings under the limit.
    std::string title;
    std::uint32_t bits = 1;
    for (int i = 0; i < 30'000; ++i) {
        bits = bits * 1664525u + 1013904223u;
        title += static_cast<char>('a' + (bits >> 24) % 26);
    }
    for (int i = 0; i < 50; ++i) {
        big.beginPage(595, 842);
        big.setInfo("Title", title);
        big.endPage();
    }
    try {
        big.close(group, false);
        return 4;
    } catch (const Error& e) {
        if (e.number() != errc::WriteFailed)
            return 3;
    }
    auto outcomes = group.commit().outcomes;
    return outcomes.size() == 1 && outcomes[0].named ? 0 : 5;
}

TEST(DocumentCommitTest, AFailedWriteLeavesNoFileWhileTheOthersOfTheGroupAreKept)
{
    TempDir dir;
    EXPECT_EQ(tamvero::test::runChild("commitGroupOverFileSizeLimit", {dir.path().string()}),
              tamvero::test::ChildEnd::exited(0));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"small.pdf"});
    EXPECT_EQ(committedPageCount(dir.file("small.pdf")), 1u);
}

TEST(DocumentCommitTest, DiscardingADocumentLeavesNothingAndTheContextReusable)
{
    TempDir dir;
    writeFile(dir.file("keep.pdf"), "old");
    Context c;
    ASSERT_EQ(c.beginDocument(dir.file("keep.pdf"), ""), 1);
    c.beginPage(100, 100);
    c.discardDocument();
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"keep.pdf"});
    EXPECT_EQ(readFile(dir.file("keep.pdf")), "old");
    EXPECT_THROW(c.discardDocument(), Error);  // no open document

    CommitGroup group;
    ASSERT_EQ(c.beginDocument(dir.file("next.pdf"), ""), 1);
    c.beginPage(100, 100);
    c.close(group, false);
    ASSERT_EQ(group.commit().outcomes.size(), 1u);
    EXPECT_EQ(committedPageCount(dir.file("next.pdf")), 1u);
}

// A build document's provisional name of this process is written as it
// stands: a link another process left under it is replaced, and the file
// it links to keeps its bytes. Any other target that is a link keeps
// naming the file it names.
TEST(DocumentCommitTest, ABuildsOwnProvisionalNameIsReplacedNeverFollowed)
{
    TempDir dir;
    TempDir elsewhere;
    const std::string linked = elsewhere.file("kept.pdf");
    writeFile(linked, "kept");
    const std::string provisional = dir.file(tamvero::sysfile::provisionalBuildName(7));
    ASSERT_EQ(::symlink(linked.c_str(), provisional.c_str()), 0);
    Context c;
    ASSERT_EQ(c.beginDocument(provisional, ""), 1) << c.errmsg();
    c.beginPage(100, 100);
    c.endPage();
    c.close();
    EXPECT_EQ(readFile(linked), "kept");
    EXPECT_EQ(elsewhere.entries(), std::vector<std::string>{"kept.pdf"});
    struct stat st {};
    ASSERT_EQ(::lstat(provisional.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(committedPageCount(provisional), 1u);

    // Another process's build name is looked up as any target is.
    tamvero::sysfile::ProvisionalWriter other = tamvero::sysfile::ProvisionalWriter::current();
    other.pid += 1;
    const std::string othersName = dir.file(tamvero::sysfile::provisionalBuildName(7, other));
    ASSERT_EQ(::symlink(linked.c_str(), othersName.c_str()), 0);
    ASSERT_EQ(c.beginDocument(othersName, ""), 1) << c.errmsg();
    c.beginPage(100, 100);
    c.endPage();
    c.close();
    ASSERT_EQ(::lstat(othersName.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(committedPageCount(linked), 1u);
}
