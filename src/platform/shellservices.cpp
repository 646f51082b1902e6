/*
 * Provides desktop services without widgets: moving items to the trash through QFile, free space
 * through QStorageInfo, the volume list, and file type names from the MIME database. For the
 * volume list, mountedVolumes gathers QStorageInfo records and volumesFromMounts normalises,
 * filters, deduplicates, orders and names them. parseMountInfo builds the same kind of records
 * from mountinfo text. fileTypeName keeps one mutex-guarded cache that all threads share.
 */
#include "platform/shellservices.h"

#include "platform/pathutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QMimeType>
#include <QStorageInfo>

#include <algorithm>
#include <array>
#include <mutex>
#include <set>
#include <tuple>

namespace tamvero::platform {

// ---- Trash ---------------------------------------------------------------------

TrashOutcome moveToTrash(const QString& path)
{
    TrashOutcome outcome;
    const QFileInfo info(path);
    // exists() follows links, so a dangling symlink reports false; the isSymLink check still lets
    // that link itself be trashed.
    if (path.isEmpty() || (!info.exists() && !info.isSymLink())) {
        outcome.errorText = QStringLiteral("The file or folder does not exist.");
        return outcome;
    }
    QFile file(path);
    if (!file.moveToTrash()) {
        outcome.errorText = file.errorString();
        // Some failures leave errorString empty, and the outcome must still carry a reason.
        if (outcome.errorText.isEmpty())
            outcome.errorText = QStringLiteral("The item could not be moved to the Trash.");
        return outcome;
    }
    outcome.ok = true;
    // After the move the file object names the item inside the trash.
    if (file.fileName() != path)
        outcome.pathInTrash = file.fileName();
    return outcome;
}

// ---- Space -----------------------------------------------------------------------

std::optional<std::uint64_t> freeBytes(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    // A destination folder that does not exist yet lies on the volume of its
    // nearest existing parent.
    QString probe = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Climbs toward "/" until something exists. For "/home/ann/new/sub", where only /home/ann
    // exists, the probe ends at /home/ann, so that volume is measured.
    while (!QFileInfo::exists(probe) && probe != QStringView(u"/"))
        probe = parentFolder(probe);
    const QStorageInfo storage(probe);
    // An unqueryable volume answers nullopt instead of 0 bytes, so callers can tell "unknown" from
    // "full".
    if (!storage.isValid() || !storage.isReady())
        return std::nullopt;
    const qint64 available = storage.bytesAvailable();
    // bytesAvailable reports a negative number on error, and that must not be cast to a huge
    // unsigned value.
    if (available < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(available);
}

// ---- Volumes ---------------------------------------------------------------------

namespace {

bool isUnder(QStringView path, QStringView folder)
{
    // A separator must follow the prefix, so "/media2" is not under "/media"; the folder itself
    // counts as under itself.
    return path == folder || (path.startsWith(folder) && path.size() > folder.size()
                              && path[folder.size()] == u'/');
}

bool isRoot(const MountRecord& mount) { return mount.rootPath == QStringView(u"/"); }

// File systems that hold no user files: kernel interfaces, memory-backed
// scratch space, container layers, snap images, desktop helper mounts.
bool isSystemFileSystem(const QByteArray& type)
{
    static const std::set<QByteArray> kTypes = {
        "autofs",    "binfmt_misc", "bpf",        "cgroup",      "cgroup2",    "configfs",
        "debugfs",   "devfs",       "devpts",     "devtmpfs",    "efivarfs",   "fusectl",
        "hugetlbfs", "mqueue",      "nsfs",       "overlay",     "aufs",       "proc",
        "pstore",    "ramfs",       "rootfs",     "rpc_pipefs",  "securityfs", "selinuxfs",
        "squashfs",  "sysfs",       "tmpfs",      "tracefs",     "nfsd",       "fuse.gvfsd-fuse",
        "fuse.portal", "fuse.lxcfs", "fuse.snapfuse", "fuse.xdg-document-portal", "none",
    };
    // A record with no type name is treated as a system mount and dropped.
    return type.isEmpty() || kTypes.count(type) > 0;
}

// Folders whose mounts belong to the system, not to the user's data.
bool isSystemMountPoint(QStringView root)
{
    static constexpr std::array<QStringView, 8> kFolders = {
        u"/proc", u"/sys", u"/dev", u"/boot", u"/efi", u"/snap", u"/var/lib/docker",
        u"/var/lib/containers",
    };
    return std::any_of(kFolders.begin(), kFolders.end(),
                       [root](QStringView folder) { return isUnder(root, folder); });
}

bool isNetworkFileSystem(const QByteArray& type)
{
    static const std::set<QByteArray> kTypes = {
        "nfs",     "nfs4",  "cifs",       "smb3",      "smbfs",     "ncpfs",
        "afs",     "ceph",  "glusterfs",  "lustre",    "9p",        "virtiofs",
        "davfs",   "fuse.sshfs", "fuse.davfs", "fuse.rclone", "fuse.glusterfs", "fuse.cephfs",
    };
    return kTypes.count(type) > 0;
}

bool isOpticalFileSystem(const QByteArray& type) { return type == "iso9660" || type == "udf"; }

bool isRemovableMountPoint(QStringView root)
{
    // Both the older /media layout and the per-user /run/media layout count as removable.
    return isUnder(root, u"/media") || isUnder(root, u"/run/media");
}

VolumeKind kindOf(const MountRecord& mount)
{
    // The order of the checks decides ties: "/" is Root whatever its type, and an nfs mount under
    // /media is Network, not Removable.
    if (isRoot(mount))
        return VolumeKind::Root;
    if (isNetworkFileSystem(mount.fileSystemType))
        return VolumeKind::Network;
    if (isOpticalFileSystem(mount.fileSystemType))
        return VolumeKind::Optical;
    if (isRemovableMountPoint(mount.rootPath))
        return VolumeKind::Removable;
    return VolumeKind::Local;
}

QString typeNameOf(VolumeKind kind)
{
    // Root and Local both fall through to "Local Disk".
    switch (kind) {
    case VolumeKind::Network:
        return QStringLiteral("Network Drive");
    case VolumeKind::Optical:
        return QStringLiteral("CD Drive");
    case VolumeKind::Removable:
        return QStringLiteral("Removable Disk");
    case VolumeKind::Root:
    case VolumeKind::Local:
        break;
    }
    return QStringLiteral("Local Disk");
}

QString displayNameOf(const MountRecord& mount)
{
    if (isRoot(mount))
        return QStringLiteral("File System");
    // A label made only of blanks counts as no label, and the last name of the mount point is used
    // instead.
    if (!mount.label.trimmed().isEmpty())
        return mount.label.trimmed();
    return fileNamePart(mount.rootPath);
}

bool keepsMount(const MountRecord& mount)
{
    // The root skips the type and mount-point filters, so "/" on overlay or tmpfs stays.
    if (isRoot(mount))
        return mount.valid;
    return mount.valid && mount.rootIsFolder && mount.rootPath.startsWith(u'/')
           && !isSystemFileSystem(mount.fileSystemType) && !isSystemMountPoint(mount.rootPath);
}

}  // namespace

std::vector<VolumeInfo> volumesFromMounts(std::vector<MountRecord> mounts)
{
    // Paths are normalised before filtering so that the prefix tests and the duplicate sets
    // compare equal spellings.
    for (MountRecord& mount : mounts)
        mount.rootPath = withoutTrailingSeparator(QDir::cleanPath(mount.rootPath));
    std::erase_if(mounts, [](const MountRecord& mount) { return !keepsMount(mount); });

    // Among mounts of one device the shortest mount point stays: it is the
    // file system itself, the others are views into it.
    std::stable_sort(mounts.begin(), mounts.end(), [](const MountRecord& a, const MountRecord& b) {
        // Sort key: root first, then shorter mount points, then text. Within one device this makes
        // the shortest mount point come first, which is the one the device check below keeps.
        return std::tuple(!isRoot(a), a.rootPath.size(), a.rootPath)
               < std::tuple(!isRoot(b), b.rootPath.size(), b.rootPath);
    });
    std::set<QByteArray> seenDevices;
    std::set<QString> seenRoots;
    // With /dev/sda2 at /home and bound again at /srv/home, /home sorts first and is kept, and
    // /srv/home is dropped. Records with an empty device are never merged by device. For a
    // repeated folder, the stable sort keeps the earliest input record.
    std::erase_if(mounts, [&](const MountRecord& mount) {
        if (!seenRoots.insert(mount.rootPath).second)
            return true;  // mounted over an earlier mount: one entry per folder
        return !mount.device.isEmpty() && !seenDevices.insert(mount.device).second;
    });

    // The final order is "/" first and then by mount point text. The list is cut to kMaxVolumes
    // only after duplicates are gone.
    std::sort(mounts.begin(), mounts.end(), [](const MountRecord& a, const MountRecord& b) {
        return std::tuple(!isRoot(a), a.rootPath) < std::tuple(!isRoot(b), b.rootPath);
    });
    if (mounts.size() > kMaxVolumes)
        mounts.resize(kMaxVolumes);

    std::vector<VolumeInfo> volumes;
    volumes.reserve(mounts.size());
    QHash<QString, int> nameCounts;
    for (const MountRecord& mount : mounts) {
        VolumeInfo volume;
        volume.rootPath = mount.rootPath;
        volume.displayName = displayNameOf(mount);
        volume.kind = kindOf(mount);
        volume.typeName = typeNameOf(volume.kind);
        volume.device = mount.device;
        volume.fileSystemType = mount.fileSystemType;
        volume.totalBytes = mount.totalBytes;
        volume.freeBytes = mount.freeBytes;
        volume.readOnly = mount.readOnly;
        // Names are counted across all kept volumes so that the second pass can detect clashes.
        ++nameCounts[volume.displayName];
        volumes.push_back(std::move(volume));
    }
    // Two volumes must not look alike: clashing names show the mount point.
    for (VolumeInfo& volume : volumes) {
        // Two sticks labelled "USB" both show their mount points instead. The root keeps "File
        // System" even when another volume has the same name.
        if (nameCounts.value(volume.displayName) > 1 && volume.kind != VolumeKind::Root)
            volume.displayName = volume.rootPath;
    }
    return volumes;
}

namespace {

// Mount tables escape blanks, tabs, new lines and backslashes as "\ooo".
QString unescapeMountField(QByteArrayView field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        const auto isOctal = [](char d) { return d >= '0' && d <= '7'; };
        // An escape needs exactly three octal digits within the field; a backslash without them is
        // copied as it is.
        if (c == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2])
            && isOctal(field[i + 3])) {
            // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space; the largest value, "\377", gives 255
            // and still fits in a char.
            const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            bytes.append(static_cast<char>(value));
            i += 3;
            continue;
        }
        bytes.append(c);
    }
    // The bytes are turned into text with the local file name encoding, just as paths from the
    // system are.
    return QFile::decodeName(bytes);
}

bool hasOption(QByteArrayView options, QByteArrayView option)
{
    // Options are compared whole after splitting on commas, so "ro" does not match a longer option
    // that starts with "ro".
    for (const QByteArrayView part : QByteArray(options.toByteArray()).split(','))
        if (part == option)
            return true;
    return false;
}

}  // namespace

std::vector<MountRecord> parseMountInfo(QByteArrayView text)
{
    std::vector<MountRecord> records;
    const QList<QByteArray> lines = text.toByteArray().split('\n');
    for (const QByteArray& line : lines) {
        // simplified() collapses runs of whitespace so that splitting on single spaces gives the
        // fields; blanks inside fields arrive escaped.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const qsizetype dash = fields.indexOf(QByteArray("-"));
        // Six fixed fields come before the optional ones, so the separator sits at index 6 or
        // later, and a type and a source must follow it. In "36 35 98:0 /mnt1 /mnt2 rw,noatime
        // master:1 - ext3 /dev/root rw" the dash is at index 7.
        if (dash < 6 || dash + 2 >= fields.size())
            continue;
        MountRecord record;
        // Field 4 is the mount point; field 3, the path inside the file system, is not used.
        record.rootPath = unescapeMountField(fields[4]);
        record.fileSystemType = fields[dash + 1];
        record.device = unescapeMountField(fields[dash + 2]).toUtf8();
        // The super options may be missing; a missing field simply contributes no "ro".
        const QByteArray superOptions = dash + 3 < fields.size() ? fields[dash + 3] : QByteArray();
        record.readOnly = hasOption(fields[5], "ro") || hasOption(superOptions, "ro");
        // Records whose mount point is not absolute are skipped.
        if (!record.rootPath.startsWith(u'/'))
            continue;
        records.push_back(std::move(record));
    }
    return records;
}

std::vector<VolumeInfo> mountedVolumes()
{
    std::vector<MountRecord> mounts;
    const QList<QStorageInfo> storages = QStorageInfo::mountedVolumes();
    mounts.reserve(static_cast<std::size_t>(storages.size()));
    for (const QStorageInfo& storage : storages) {
        MountRecord record;
        record.rootPath = storage.rootPath();
        record.device = storage.device();
        record.fileSystemType = storage.fileSystemType();
        record.label = storage.name();
        record.valid = storage.isValid();
        record.readOnly = storage.isReadOnly();
        if (storage.isReady()) {
            // Sizes are read only from ready volumes, and negative error values become 0.
            record.totalBytes = static_cast<std::uint64_t>(std::max<qint64>(storage.bytesTotal(), 0));
            record.freeBytes = static_cast<std::uint64_t>(std::max<qint64>(storage.bytesAvailable(), 0));
        }
        // This queries the file system, which is the one place here that touches the disk for each
        // mount.
        record.rootIsFolder = QFileInfo(record.rootPath).isDir();
        mounts.push_back(std::move(record));
    }
    std::vector<VolumeInfo> volumes = volumesFromMounts(std::move(mounts));
    // Checking front() is enough because volumesFromMounts sorts "/" first.
    if (volumes.empty() || volumes.front().rootPath != QStringView(u"/")) {
        // No mount table (or no "/" in it): the root is always there.
        const QStorageInfo root = QStorageInfo::root();
        MountRecord record;
        record.rootPath = QStringLiteral("/");
        record.device = root.device();
        record.fileSystemType = root.fileSystemType();
        if (root.isValid() && root.isReady()) {
            record.totalBytes = static_cast<std::uint64_t>(std::max<qint64>(root.bytesTotal(), 0));
            record.freeBytes = static_cast<std::uint64_t>(std::max<qint64>(root.bytesAvailable(), 0));
        }
        // The fallback record goes through the same filter, so it receives the same naming and
        // kind as any other root.
        std::vector<VolumeInfo> rootOnly = volumesFromMounts({record});
        volumes.insert(volumes.begin(), rootOnly.begin(), rootOnly.end());
        // The inserted root can push the list past the limit by one, and the cut here drops the
        // last entry.
        if (volumes.size() > kMaxVolumes)
            volumes.resize(kMaxVolumes);
    }
    return volumes;
}

// ---- File type names ---------------------------------------------------------------

namespace {

QString typeNameForKey(const QString& key)
{
    if (key.isEmpty())
        return QStringLiteral("File");
    // Drops the first and the last character of the key, so ".jpg " becomes "jpg".
    const QString extension = key.mid(1, key.size() - 2);  // ".ext " -> "ext"
    const QMimeDatabase database;
    const QList<QMimeType> types =
        database.mimeTypesForFileName(QStringLiteral("file.") + extension);
    for (const QMimeType& type : types) {
        // Takes the first type that has a non-empty description and is not the generic default
        // type.
        if (type.isValid() && !type.isDefault() && !type.comment().isEmpty())
            return type.comment();
    }
    // An unknown extension such as "xyz" gives "XYZ File".
    return extension.toUpper() + QStringLiteral(" File");
}

}  // namespace

QString fileTypeName(QStringView fileName)
{
    // Both statics are shared by every call. The cache gains one entry per distinct key and never
    // drops any.
    static std::mutex mutex;
    static QHash<QString, QString> cache;
    const QString key = extensionKey(fileName);
    {
        const std::lock_guard lock(mutex);
        const auto found = cache.constFind(key);
        if (found != cache.constEnd())
            return *found;
    }
    // Looked up outside the lock; two threads may both look a new key up,
    // and both answers are the same.
    QString name = typeNameForKey(key);
    // A second thread may store the same key again; the answer it inserts is equal, so overwriting
    // changes nothing.
    const std::lock_guard lock(mutex);
    cache.insert(key, name);
    return name;
}

QString folderTypeName() { return QStringLiteral("Folder"); }

}  // namespace tamvero::platform
