// Provisional files: their names carry the writer's machine, boot, process-id
// namespace and process id, and only the ones that no process of this
// system can still be writing are removed, nothing else.

#include <ctime>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/childprocess.h"
#include "support/tempdir.h"
#include "sysfile/provisionalfiles.h"

using namespace tamvero::sysfile;
using namespace tamvero::test;

namespace {

// Writes a one-byte file. When changed is non-zero, it sets both the access and modification times
// to that second. Zero keeps the times the write gave, which are now and so after the boot time
// the sweep test picks.
void touch(const std::string& path, std::time_t changed = 0)
{
    std::ofstream(path) << "x";
    if (changed != 0) {
        const timespec times[2] = {{changed, 0}, {changed, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
}

// lstat looks at the entry itself, so a symbolic link counts as present even when what it names is
// gone. The sweep test needs this to check that a link survives.
bool exists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Copies this process's writer identity and changes only the process id. The name still carries
// this machine, boot and namespace, so given an ended id it marks a file that no process here can
// still be writing.
ProvisionalWriter writerWith(long pid)
{
    ProvisionalWriter writer = ProvisionalWriter::current();
    writer.pid = pid;
    return writer;
}

}  // namespace

TEST(ProvisionalFilesTest, NamesCarryTheWriterAndOnlyOurNamesAreRead)
{
    const ProvisionalWriter self = ProvisionalWriter::current();
    EXPECT_EQ(self.pid, static_cast<long>(::getpid()));
    EXPECT_EQ(ProvisionalWriter::current(), self);  // stable within the process
    // Three shapes are read back: an output name, an output name wrapped around a build name, and
    // a bare build name. Each must yield the current writer, the nested one included.
    for (const std::string& name : {provisionalOutputName("report.pdf", 0xdeadbeefu),
                                    provisionalOutputName(provisionalBuildName(7), 1u), provisionalBuildName(7)}) {
        SCOPED_TRACE(name);
        const ProvisionalName parsed = parseProvisionalName(name);
        EXPECT_TRUE(parsed.ours);
        EXPECT_TRUE(parsed.identified);
        EXPECT_EQ(parsed.writer, self);
    }
    ProvisionalWriter other{0x01234567u, 0x89abcdefu, 0xfedcba98u, 4242};
    // With fixed writer fields the expected name is exact: a leading dot, the target, .tamvero-,
    // the machine, boot and namespace fields as eight lowercase hex digits each run together, the
    // decimal process id, the eight-digit token, then .part.
    EXPECT_EQ(provisionalOutputName("a.pdf", 0x0badf00du, other), ".a.pdf.tamvero-0123456789abcdeffedcba98-4242-0badf00d.part");
    EXPECT_EQ(parseProvisionalName(provisionalBuildName(3, other)).writer, other);

    // owner is what provisionalOwner must return, and zero means the name is not taken as ours.
    // identified tells whether the full writer identity was read or only a process id.
    struct Row {
        const char* name;
        long owner;
        bool identified;
    };
    const Row rows[] = {
        {".a.pdf.tamvero-0123456789abcdeffedcba98-4242-0badf00d.part", 4242, true},
        {".tamvero-build-0123456789abcdeffedcba98-77-12.pdf", 77, true},
        // Names of earlier versions: the process id alone.
        {".a.pdf.tamvero-4242-0badf00d.part", 4242, false},
        {"..tamvero-build-4242-0.pdf.tamvero-4242-0000abcd.part", 4242, false},
        {".tamvero-build-77-12.pdf", 77, false},
        // Look-alikes of other programs and damaged names.
        {".a.pdf.tamvero-0123456789abcdeffedcba9-4242-0badf00d.part", 0, false},  // 23 digits
        {".a.pdf.tamvero-0123456789ABCDEFFEDCBA98-4242-0badf00d.part", 0, false},
        {".a.pdf.tamvero-0123456789abcdeffedcba98--0badf00d.part", 0, false},
        {".a.pdf.tamvero-0123456789abcdeffedcba98-0badf00d.part", 0, false},
        {".a.pdf.0badf00d.part", 0, false},             // no process id
        {"a.pdf.tamvero-4242-0badf00d.part", 0, false},  // not hidden
        {".tamvero-4242-0badf00d.part", 0, false},       // no target name
        {".a.pdf.tamvero-4242-0badf00.part", 0, false},  // seven hex digits
        {".a.pdf.tamvero-4242-0BADF00D.part", 0, false},
        {".a.pdf.tamvero-04242-0badf00d.part", 0, false},
        {".a.pdf.tamvero-0-0badf00d.part", 0, false},
        {".a.pdf.tamvero--0badf00d.part", 0, false},
        {".a.pdf.tamvero-4242-0badf00d.part~", 0, false},
        {".tamvero-build-77-.pdf", 0, false},
        {".tamvero-build-77-1x.pdf", 0, false},
        {".tamvero-build-77.pdf", 0, false},
        {"tamvero-build-77-1.pdf", 0, false},
        {".tamvero-build-99999999999999999999-1.pdf", 0, false},
        {"report.pdf", 0, false},
        {".part", 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ProvisionalName parsed = parseProvisionalName(row.name);
        // In every row ours and a non-zero owner go together, so the two ways of reading a name
        // never disagree.
        EXPECT_EQ(parsed.ours, row.owner != 0);
        EXPECT_EQ(provisionalOwner(row.name), row.owner);
        EXPECT_EQ(parsed.identified, row.identified);
    }
}

// A long target name is cut so that the provisional name stays a valid file
// name: within 255 bytes and never half a UTF-8 character.
TEST(ProvisionalFilesTest, LongTargetNamesAreCutAtAWholeCharacter)
{
    // Zero, one or two leading ASCII bytes shift the two-byte characters. A cut at a fixed byte
    // count then lands on a character start for one offset and inside a character for another, so
    // every parity is tried.
    for (const std::size_t ascii : {0u, 1u, 2u}) {
        SCOPED_TRACE(ascii);
        // The target is 0 to 2 ASCII bytes, then 240 bytes of é, then .pdf, so 244 to 246 bytes.
        // That plus the suffix is over 255, so a cut is forced.
        const std::string target = std::string(ascii, 'a') + [] {
            std::string text;
            for (int i = 0; i < 120; ++i)
                text += "\xc3\xa9";  // é
            return text;
        }() + ".pdf";
        // The largest token and a seven-digit process id make the suffix long, which leaves the
        // target less room.
        const std::string name = provisionalOutputName(target, 0xffffffffu, writerWith(4194304));
        EXPECT_LE(name.size(), 255u);
        // The kept text lies between the leading dot and the first .tamvero-, and it must be a
        // prefix of the target.
        const std::string kept = name.substr(1, name.find(".tamvero-") - 1);
        EXPECT_EQ(target.compare(0, kept.size(), kept), 0);
        // A UTF-8 continuation byte has 10 as its top two bits. If the target byte right after the
        // kept prefix is one, the cut split an é.
        EXPECT_NE(static_cast<unsigned char>(target[kept.size()]) & 0xC0, 0x80) << "cut inside a character";
        // A lower bound on what is kept, so the target is not shortened far beyond what 255 bytes
        // require.
        EXPECT_GE(kept.size(), 178u);
        EXPECT_EQ(provisionalOwner(name), 4194304);
    }
}

TEST(ProvisionalFilesTest, OnlyLocalDiskAndMemoryFileSystemsCountAsLocal)
{
    struct Row {
        const char* name;
        long type;
        bool local;
    } rows[] = {
        {"ext4", 0xEF53, true},          {"xfs", 0x58465342, true},       {"btrfs", 0x9123683E, true},
        {"tmpfs", 0x01021994, true},     {"overlay", 0x794C7630, true},   {"nfs", 0x6969, false},
        {"cifs", 0xFF534D42, false},     {"smb2", 0xFE534D42, false},     {"smb", 0x517B, false},
        {"fuse", 0x65735546, false},     {"9p", 0x01021997, false},       {"ceph", 0x00C36400, false},
        {"afs", 0x5346414F, false},      {"unknown", 0x12345678, false},
    };
    // Only the five disk and memory types map to true. The network types, fuse, 9p and the
    // unlisted value all map to false.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(isLocalFileSystemType(row.type), row.local);
    }
}

// The sweep removes a file only when no process of this system can still be
// writing it: a process of this machine, boot and namespace that has
// ended, or an earlier boot of this machine with the file unchanged since.
// A folder shared with other machines or containers keeps their files even
// when their process ids happen to be free here.
TEST(ProvisionalFilesTest, OnlyFilesNoProcessOfThisSystemCanHoldAreRemoved)
{
    TempDir dir;
    struct statfs fs {};
    ASSERT_EQ(::statfs(dir.path().c_str(), &fs), 0);
    // The test stops at once if the temporary folder is on a type isLocalFileSystemType refuses,
    // because the rows below expect the behaviour of a local folder.
    ASSERT_TRUE(isLocalFileSystemType(static_cast<long>(fs.f_type)))
        << "the test folder must be on a local file system, type " << std::hex << fs.f_type;

    SweepHost host;  // this process, and a boot time of its own choosing
    // The boot is placed an hour back. beforeBoot is then 70 minutes ago and sinceBoot 50 minutes
    // ago, and those file times alone separate the earlier-boot rows.
    host.bootTime = std::time(nullptr) - 3600;
    const std::time_t beforeBoot = host.bootTime - 600;
    const std::time_t sinceBoot = host.bootTime + 600;
    const long ended = endedProcessId();
    const ProvisionalWriter self = host.self;
    // Each variant starts from this system's identity with the ended process id, then flips the
    // lowest bit of one field. So it differs from here in exactly one respect.
    const auto other = [&](auto change) {
        ProvisionalWriter writer = writerWith(ended);
        change(writer);
        return writer;
    };
    const ProvisionalWriter otherMachine = other([](ProvisionalWriter& w) { w.machine ^= 1u; });
    const ProvisionalWriter earlierBoot = other([](ProvisionalWriter& w) { w.boot ^= 1u; });
    const ProvisionalWriter container = other([](ProvisionalWriter& w) { w.pidSpace ^= 1u; });

    struct Row {
        const char* what;
        std::string name;
        std::time_t changed;
        bool removed;
    };
    const std::string endedText = std::to_string(ended);
    // getppid names the test's parent, which is alive while the test runs. The earlier-boot pair
    // and the older-name pair differ only in file time, so within each pair the time alone decides
    // removal.
    const std::vector<Row> rows = {
        {"ended process here", provisionalOutputName("a.pdf", 1u, writerWith(ended)), sinceBoot, true},
        {"ended build here", provisionalBuildName(3, writerWith(ended)), sinceBoot, true},
        {"ended build's temporary here", provisionalOutputName(provisionalBuildName(3, writerWith(ended)), 2u, writerWith(ended)),
         sinceBoot, true},
        {"this process", provisionalOutputName("b.pdf", 3u, self), sinceBoot, false},
        {"a live process", provisionalOutputName("c.pdf", 4u, writerWith(static_cast<long>(::getppid()))), sinceBoot, false},
        {"another machine", provisionalOutputName("d.pdf", 5u, otherMachine), sinceBoot, false},
        {"another machine, old file", provisionalOutputName("e.pdf", 6u, otherMachine), beforeBoot, false},
        {"a container on this kernel", provisionalOutputName("f.pdf", 7u, container), sinceBoot, false},
        {"an earlier boot", provisionalOutputName("g.pdf", 8u, earlierBoot), beforeBoot, true},
        {"an earlier boot, changed since", provisionalOutputName("h.pdf", 9u, earlierBoot), sinceBoot, false},
        {"earlier version, ended process", ".i.pdf.tamvero-" + endedText + "-0badf00d.part", sinceBoot, false},
        {"earlier version, before this boot", ".j.pdf.tamvero-" + endedText + "-0badf00d.part", beforeBoot, true},
        {"earlier version's build, before this boot", ".tamvero-build-" + endedText + "-1.pdf", beforeBoot, true},
        {"not ours", ".k.pdf.0badf00d.part", beforeBoot, false},
        {"a final name", "report.pdf", beforeBoot, false},
    };
    // Times are set after each file is written, since writing gives every file the current time.
    for (const Row& row : rows)
        touch(dir.file(row.name), row.changed);
    // Stale names that are no regular files stay, as does what a link names.
    const std::string folder = provisionalOutputName("l.pdf", 10u, writerWith(ended));
    // A directory and a symbolic link with stale names must both stay. The link names report.pdf,
    // which must stay too.
    ASSERT_EQ(::mkdir(dir.file(folder).c_str(), 0700), 0);
    const std::string link = provisionalOutputName("m.pdf", 11u, writerWith(ended));
    ASSERT_EQ(::symlink(dir.file("report.pdf").c_str(), dir.file(link).c_str()), 0);

    // Only the rows marked removed are counted. The sweep's result is therefore the number of
    // files it deleted, and the folder and the link do not add to it.
    int expected = 0;
    for (const Row& row : rows)
        expected += row.removed ? 1 : 0;
    EXPECT_EQ(removeStaleProvisionalFiles(dir.path().string(), host), expected);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(exists(dir.file(row.name)), !row.removed) << row.name;
    }
    EXPECT_TRUE(exists(dir.file(folder)));
    EXPECT_TRUE(exists(dir.file(link)));
    // A folder that does not exist gives zero rather than an error.
    EXPECT_EQ(removeStaleProvisionalFiles(dir.file("no such folder"), host), 0);
}

TEST(ProvisionalFilesTest, SweepReadsEachFolderOnce)
{
    TempDir dir;
    const std::string stale = dir.file(provisionalOutputName("a.pdf", 1u, writerWith(endedProcessId())));
    // A single sweep object remembers the folders it has read. Its second visit to the same path
    // leaves the file written since, and a new sweep object removes it.
    ProvisionalSweep sweep;
    touch(stale);
    sweep.visit(dir.path().string());
    EXPECT_FALSE(exists(stale));
    // Later files are a matter for the next job.
    touch(stale);
    sweep.visit(dir.path().string());
    EXPECT_TRUE(exists(stale));
    ProvisionalSweep nextJob;
    nextJob.visit(dir.path().string());
    EXPECT_FALSE(exists(stale));
}
