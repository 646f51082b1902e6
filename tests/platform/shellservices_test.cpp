/*
 * Checks the shell services: moving files and folders to the user's trash, free space of a path
 * that may not exist yet, turning mount records or mount-info text into a short, ordered list of
 * volumes, and type names for files by their extension. Trash and free-space tests run inside the
 * isolated home and data folder that IsolatedXdgTest provides, so paths under dataHome() belong to
 * the test alone. The volume tests build made-up mount tables with mount(), pass them to
 * volumesFromMounts() and compare the kept roots through rootsOf(). Only LiveListStartsAtTheRoot
 * reads the real mounts of the machine it runs on.
 */
#include "platform/shellservices.h"

#include "support/isolatedxdg.h"
#include "support/qstringtext.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <future>
#include <thread>
#include <vector>

using namespace tamvero::platform;
using tamvero::test::str;

namespace {

// Sets only the four fields the tables vary. readOnly, rootIsFolder and valid keep whatever
// MountRecord gives by default, and tests change them after the call where a case needs it. An
// empty label stands for a record without a volume label.
MountRecord mount(const char* root, const char* device, const char* type, const char* label = "")
{
    MountRecord record;
    record.rootPath = QString::fromUtf8(root);
    record.device = device;
    record.fileSystemType = type;
    record.label = QString::fromUtf8(label);
    return record;
}

// Reduces volumes to their root paths as std::string, so a whole list can be compared in one
// EXPECT_EQ and printed readably when it differs.
std::vector<std::string> rootsOf(const std::vector<VolumeInfo>& volumes)
{
    std::vector<std::string> roots;
    for (const VolumeInfo& volume : volumes)
        roots.push_back(str(volume.rootPath));
    return roots;
}
}  // namespace

// ---- Trash -------------------------------------------------------------------

class TrashTest : public tamvero::test::IsolatedXdgTest {};

TEST_F(TrashTest, MovesFilesAndFoldersIntoTheUsersTrash)
{
    // Inside the isolated home, so that the home trash (on the same volume) is used.
    const QString file = homeDir() + QStringLiteral("/Scan 1.pdf");
    tamvero::test::writeFile(file, "%PDF-1.4 test");
    const QString folder = homeDir() + QStringLiteral("/Old scans");
    tamvero::test::writeFile(folder + QStringLiteral("/inner.png"), "png");

    // The same checks hold for a plain file and for a folder with content.
    for (const QString& path : {file, folder}) {
        const TrashOutcome outcome = moveToTrash(path);
        // ASSERT rather than EXPECT: without a moved item, the later checks on pathInTrash would
        // look at a path that was never filled in.
        ASSERT_TRUE(outcome.ok) << str(outcome.errorText);
        EXPECT_FALSE(QFileInfo::exists(path)) << str(path);
        EXPECT_TRUE(outcome.pathInTrash.startsWith(dataHome() + QStringLiteral("/Trash/files/")))
            << str(outcome.pathInTrash);
        EXPECT_TRUE(QFileInfo::exists(outcome.pathInTrash));
    }
    // One info entry per moved item. The count of 2 relies on the isolated data home holding no
    // trash entries from elsewhere.
    EXPECT_EQ(QDir(dataHome() + QStringLiteral("/Trash/info")).entryList(QDir::Files).size(), 2);
    // The file keeps both its bytes and its own name inside the trash.
    EXPECT_EQ(tamvero::test::readFile(dataHome() + QStringLiteral("/Trash/files/Scan 1.pdf")),
              QByteArray("%PDF-1.4 test"));
}

TEST_F(TrashTest, ReportsFailureForAMissingItem)
{
    const TrashOutcome missing = moveToTrash(homeDir() + QStringLiteral("/no such file.pdf"));
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.errorText.isEmpty());
    // An empty path must fail as well, not be taken as some folder.
    EXPECT_FALSE(moveToTrash(QString()).ok);
}

TEST_F(TrashTest, ReportsFailureForAnItemThatCannotMove)
{
    // A file in a folder the user may not change cannot move anywhere.
    const QString folder = homeDir() + QStringLiteral("/locked");
    const QString file = folder + QStringLiteral("/keep.pdf");
    tamvero::test::writeFile(file, "keep");
    // Owner may read and enter the folder but not change it, so the file cannot be unlinked from
    // it and therefore cannot move.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // A process that can write here anyway, as root can, would let the move succeed. Write
    // permission is restored before skipping so that the isolated home can still be removed.
    if (QFileInfo(folder).isWritable()) {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GTEST_SKIP() << "running with privileges that ignore folder permissions";
    }
    const TrashOutcome outcome = moveToTrash(file);
    // Write permission comes back before any check, so a failing EXPECT still leaves a folder that
    // cleanup can delete.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.errorText.isEmpty());
    // A failed move must leave the file in place with its content intact.
    EXPECT_EQ(tamvero::test::readFile(file), QByteArray("keep"));
}

// Items on another volume go to that volume's own trash or nowhere: never
// copied across and deleted, never lost.
TEST_F(TrashTest, AnItemOnAnotherVolumeIsKeptSomewhere)
{
    // /dev/shm only counts as a second volume when it is a writable folder whose mount root
    // differs from the home's. Otherwise the test has nothing to show and skips.
    const QString otherVolume = QStringLiteral("/dev/shm");
    if (!QFileInfo(otherVolume).isDir() || !QFileInfo(otherVolume).isWritable()
        || QStorageInfo(otherVolume).rootPath() == QStorageInfo(homeDir()).rootPath()) {
        GTEST_SKIP() << "no second writable volume";
    }
    // A per-volume trash named after the user id may be created at the top of that volume. Whether
    // it already existed is noted first, so the test removes it only if the move created it.
    const QString topTrash = otherVolume + QStringLiteral("/.Trash-") + QString::number(::getuid());
    const bool hadTopTrash = QFileInfo::exists(topTrash);
    // The XXXXXX template gives a unique folder name, and QTemporaryDir deletes that folder when
    // it goes out of scope.
    QTemporaryDir dir(otherVolume + QStringLiteral("/tamvero-trash-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("page.pdf"));
    tamvero::test::writeFile(file, "content");

    const TrashOutcome outcome = moveToTrash(file);
    // Either outcome passes as long as the bytes survive. If moved, they sit in a trash outside
    // the data home. If not moved, the file is still where it was.
    if (outcome.ok) {
        EXPECT_EQ(tamvero::test::readFile(outcome.pathInTrash), QByteArray("content"));
        EXPECT_FALSE(outcome.pathInTrash.startsWith(dataHome()));  // rename only, no copy
        // The trashed copy lies outside the temporary folder, so it has to be removed here.
        QFile::remove(outcome.pathInTrash);
    } else {
        EXPECT_EQ(tamvero::test::readFile(file), QByteArray("content"));
    }
    if (!hadTopTrash)
        QDir(topTrash).removeRecursively();
}

// ---- Free space ------------------------------------------------------------------

TEST_F(TrashTest, FreeBytesOfAPathThatDoesNotExistYet)
{
    const std::optional<std::uint64_t> here = freeBytes(homeDir());
    ASSERT_TRUE(here.has_value());
    // None of the folders on this path exist yet, yet a figure must still come back. It must match
    // the home's own figure within the drift allowed below.
    const std::optional<std::uint64_t> later = freeBytes(homeDir() + QStringLiteral("/new/sub/out.pdf"));
    ASSERT_TRUE(later.has_value());
    // Same volume; the figures may drift a little while other tests write.
    const std::uint64_t drift = 64ULL << 20;
    // The larger value minus the smaller gives the absolute difference without wrapping the
    // unsigned subtraction.
    EXPECT_LT(*here > *later ? *here - *later : *later - *here, drift);
    EXPECT_FALSE(freeBytes(QString()).has_value());
}

// ---- Volumes ---------------------------------------------------------------------

TEST(Volumes, KeepsRealFileSystemsRootFirst)
{
    // A desktop-like table mixing pseudo file systems, runtime tmpfs folders, fuse mounts, a boot
    // partition, a loop-mounted squashfs and an overlay with real disks. Only five entries must
    // survive.
    std::vector<MountRecord> mounts = {
        mount("/proc", "proc", "proc"),
        mount("/sys", "sysfs", "sysfs"),
        mount("/sys/fs/cgroup", "cgroup2", "cgroup2"),
        mount("/dev", "udev", "devtmpfs"),
        mount("/dev/pts", "devpts", "devpts"),
        mount("/run", "tmpfs", "tmpfs"),
        mount("/run/user/1000", "tmpfs", "tmpfs"),
        mount("/run/user/1000/gvfs", "gvfsd-fuse", "fuse.gvfsd-fuse"),
        mount("/run/user/1000/doc", "portal", "fuse.portal"),
        mount("/media/ann/STICK", "/dev/sdb1", "vfat", "STICK"),
        mount("/home", "/dev/nvme0n1p3", "ext4"),
        mount("/", "/dev/nvme0n1p2", "ext4"),
        mount("/boot/efi", "/dev/nvme0n1p1", "vfat"),
        mount("/snap/core22/1122", "/dev/loop3", "squashfs"),
        mount("/mnt/nas", "nas:/export/scans", "nfs4"),
        mount("/run/media/ann/DVD", "/dev/sr0", "iso9660", "DVD"),
        mount("/var/lib/docker/overlay2/abc/merged", "overlay", "overlay"),
        mount("/tmp", "tmpfs", "tmpfs"),
    };
    // Index 12 is /boot/efi. Marking it writable ensures its absence from the result does not rest
    // on a read-only flag.
    mounts[12].readOnly = false;
    const std::vector<VolumeInfo> volumes = volumesFromMounts(mounts);
    // The root comes first. In this table the other kept roots follow in path order.
    EXPECT_EQ(rootsOf(volumes), (std::vector<std::string>{"/", "/home", "/media/ann/STICK",
                                                          "/mnt/nas", "/run/media/ann/DVD"}));
    ASSERT_EQ(volumes.size(), 5u);
    EXPECT_EQ(volumes[0].kind, VolumeKind::Root);
    // The root gets fixed names. /home is named after its last path component, and the other
    // checks tie type names to removable, network and optical media.
    EXPECT_EQ(str(volumes[0].displayName), "File System");
    EXPECT_EQ(str(volumes[0].typeName), "Local Disk");
    EXPECT_EQ(str(volumes[1].displayName), "home");
    EXPECT_EQ(volumes[1].kind, VolumeKind::Local);
    EXPECT_EQ(str(volumes[2].displayName), "STICK");
    EXPECT_EQ(str(volumes[2].typeName), "Removable Disk");
    EXPECT_EQ(str(volumes[3].typeName), "Network Drive");
    EXPECT_EQ(str(volumes[3].displayName), "nas");
    EXPECT_EQ(str(volumes[4].typeName), "CD Drive");
}

TEST(Volumes, ContainerRootOnOverlayStaysAndFileBindsGo)
{
    std::vector<MountRecord> mounts = {
        mount("/", "overlay", "overlay"),
        mount("/etc/hosts", "/dev/vda1", "ext4"),
        mount("/etc/resolv.conf", "/dev/vda1", "ext4"),
        mount("/work", "/dev/vda2", "ext4"),
        mount("/dev/shm", "shm", "tmpfs"),
    };
    // /etc/hosts and /etc/resolv.conf are file bind mounts. Marking them as non-folders makes them
    // drop, while the overlay root stays even though an overlay elsewhere is dropped.
    mounts[1].rootIsFolder = false;
    mounts[2].rootIsFolder = false;
    EXPECT_EQ(rootsOf(volumesFromMounts(mounts)), (std::vector<std::string>{"/", "/work"}));
}

TEST(Volumes, OneEntryPerDeviceAndPerFolder)
{
    // /dev/sdc1 appears twice and keeps only /srv/data, though the bind mount is listed first.
    // /home shares the root's device and goes. The two /mnt/usb entries differ only by a trailing
    // slash and count as one folder.
    const std::vector<MountRecord> mounts = {
        mount("/srv/data/photos", "/dev/sdc1", "ext4"),  // bind mount listed first
        mount("/srv/data", "/dev/sdc1", "ext4"),
        mount("/", "/dev/sda2", "btrfs"),
        mount("/home", "/dev/sda2", "btrfs"),  // subvolume of the root device
        mount("/mnt/usb/", "/dev/sdd1", "exfat"),
        mount("/mnt/usb", "/dev/sde1", "ext4"),  // mounted over the first
    };
    const std::vector<VolumeInfo> volumes = volumesFromMounts(mounts);
    EXPECT_EQ(rootsOf(volumes), (std::vector<std::string>{"/", "/mnt/usb", "/srv/data"}));
    // volumes[1] is /mnt/usb. Its device is the first listed, /dev/sdd1, not /dev/sde1 mounted
    // over it.
    EXPECT_EQ(volumes[1].device, QByteArray("/dev/sdd1"));
}

TEST(Volumes, ClashingNamesShowTheMountPointAndTheListIsBounded)
{
    const std::vector<VolumeInfo> clash = volumesFromMounts(
        {mount("/mnt/a/data", "/dev/sdb1", "ext4"), mount("/mnt/b/data", "/dev/sdc1", "ext4")});
    ASSERT_EQ(clash.size(), 2u);
    EXPECT_EQ(str(clash[0].displayName), "/mnt/a/data");
    EXPECT_EQ(str(clash[1].displayName), "/mnt/b/data");

    std::vector<MountRecord> many;
    for (int i = 0; i < 300; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray root = "/mnt/d" + n;
        const QByteArray device = "/dev/x" + n;
        many.push_back(mount(root.constData(), device.constData(), "ext4"));
    }
    // The root is listed after 300 other disks, yet it must survive the cap on the list length and
    // still come first.
    many.push_back(mount("/", "/dev/root", "ext4"));
    const std::vector<VolumeInfo> bounded = volumesFromMounts(many);
    EXPECT_EQ(bounded.size(), kMaxVolumes);
    EXPECT_EQ(str(bounded.front().rootPath), "/");

    MountRecord broken = mount("/mnt/gone", "/dev/sdz1", "ext4");
    // A record marked invalid is dropped, even when it is the only one.
    broken.valid = false;
    EXPECT_TRUE(volumesFromMounts({broken}).empty());
}

TEST(Volumes, ParsesMountInfoText)
{
    // Mount-info lines: the mount point is the fifth field and its options the sixth, and after "
    // - " come the file system type and the source. \040 is the escaped space in a mount point.
    // The garbage line and the empty line must be skipped, so nine lines give seven records.
    const QByteArray text =
        "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw,errors=remount-ro\n"
        "23 22 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n"
        "31 22 0:26 / /sys/fs/cgroup rw shared:9 - cgroup2 cgroup2 rw\n"
        "98 22 8:17 / /media/ann/My\\040Stick rw,nosuid shared:50 - vfat /dev/sdb1 rw,uid=1000\n"
        "99 22 11:0 / /media/ann/CD ro,nosuid shared:51 - iso9660 /dev/sr0 ro\n"
        "120 22 7:3 / /snap/core22/1122 ro,nodev,relatime shared:60 - squashfs /dev/loop3 ro\n"
        "garbage line without fields\n"
        "\n"
        "130 22 0:50 / /mnt/nas rw master:3 - nfs4 nas:/export rw,vers=4.2\n";
    const std::vector<MountRecord> records = parseMountInfo(text);
    ASSERT_EQ(records.size(), 7u);
    EXPECT_EQ(str(records[3].rootPath), "/media/ann/My Stick");
    EXPECT_EQ(records[3].device, QByteArray("/dev/sdb1"));
    EXPECT_EQ(records[3].fileSystemType, QByteArray("vfat"));
    // readOnly comes from the per-mount options: "rw,nosuid" here, "ro,nosuid" for the CD.
    EXPECT_FALSE(records[3].readOnly);
    EXPECT_TRUE(records[4].readOnly);

    const std::vector<VolumeInfo> volumes = volumesFromMounts(records);
    // Of the seven records, /proc, the cgroup mount and the squashfs drop. The CD is kept,
    // reported as optical and read-only.
    EXPECT_EQ(rootsOf(volumes),
              (std::vector<std::string>{"/", "/media/ann/CD", "/media/ann/My Stick", "/mnt/nas"}));
    EXPECT_EQ(str(volumes[2].displayName), "My Stick");
    EXPECT_EQ(volumes[1].kind, VolumeKind::Optical);
    EXPECT_TRUE(volumes[1].readOnly);
}

TEST(Volumes, LiveListStartsAtTheRoot)
{
    // Contents vary by machine, so only the invariants are checked: root first, within the cap,
    // names filled in, and each root an existing folder.
    const std::vector<VolumeInfo> volumes = mountedVolumes();
    ASSERT_FALSE(volumes.empty());
    EXPECT_EQ(str(volumes.front().rootPath), "/");
    EXPECT_LE(volumes.size(), kMaxVolumes);
    for (const VolumeInfo& volume : volumes) {
        EXPECT_FALSE(volume.displayName.isEmpty());
        EXPECT_FALSE(volume.typeName.isEmpty());
        EXPECT_TRUE(QFileInfo(volume.rootPath).isDir()) << str(volume.rootPath);
    }
}

// ---- Type names ------------------------------------------------------------------

TEST(FileTypeNames, NamesByExtension)
{
    // Extension case does not matter. An unknown extension gives its upper-case form followed by "
    // File". A name with no extension, or only a leading dot, gives plain "File".
    EXPECT_EQ(str(fileTypeName(u"/x/Photo.JPG")), "JPEG image");
    EXPECT_EQ(str(fileTypeName(u"report.pdf")), "PDF document");
    EXPECT_EQ(fileTypeName(u"a.PNG"), fileTypeName(u"b.png"));
    EXPECT_EQ(str(fileTypeName(u"data.qqzx")), "QQZX File");
    EXPECT_EQ(str(fileTypeName(u"README")), "File");
    EXPECT_EQ(str(fileTypeName(u".bashrc")), "File");
    EXPECT_EQ(str(folderTypeName()), "Folder");
}

TEST(FileTypeNames, SameAnswersFromManyThreads)
{
    const std::vector<QString> names = {QStringLiteral("a.jpg"), QStringLiteral("b.tif"),
                                        QStringLiteral("c.gif"), QStringLiteral("d.bmp"),
                                        QStringLiteral("e.pdf"), QStringLiteral("f.zzz")};
    // Expected names are computed once on this thread, before any concurrent use.
    std::vector<QString> expected;
    for (const QString& name : names)
        expected.push_back(fileTypeName(name));

    std::vector<std::future<bool>> results;
    // 8 threads of 200 rounds each. Index i rotates through the names, offset by t, so threads ask
    // for different names at the same moment.
    for (int t = 0; t < 8; ++t) {
        results.push_back(std::async(std::launch::async, [&names, &expected, t] {
            bool same = true;
            for (int round = 0; round < 200; ++round) {
                const std::size_t i = static_cast<std::size_t>(round + t) % names.size();
                // A fresh extension per thread and round as well, to write to the cache.
                fileTypeName(QStringLiteral("x.t%1r%2").arg(t).arg(round));
                same = same && fileTypeName(names[i]) == expected[i];
            }
            return same;
        }));
    }
    for (auto& result : results)
        EXPECT_TRUE(result.get());
}
