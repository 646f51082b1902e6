#pragma once
// Desktop shell services that need no widgets: the trash, free space,
// the list of volumes shown at the "Computer" level, and file type names.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace tamvero::platform {

// ---- Trash ---------------------------------------------------------------------

struct TrashOutcome {
    bool ok = false;
    // Where the item went inside the trash (empty when unknown or failed).
    QString pathInTrash;
    // A short reason for the user when ok is false.
    QString errorText;
};

// Moves a file or a folder (with its contents) to the user's trash
// (FreeDesktop trash). Nothing is deleted when the move fails; a path that
// does not exist is a failure.
TrashOutcome moveToTrash(const QString& path);

// ---- Space -----------------------------------------------------------------------

// Bytes available to the user on the volume that holds `path`. A path that
// does not exist yet is measured at its nearest existing parent folder.
// nullopt when the volume cannot be queried (callers that need a number use
// value_or(0): an unknown amount never counts as enough).
std::optional<std::uint64_t> freeBytes(const QString& path);

// ---- Volumes ---------------------------------------------------------------------

enum class VolumeKind { Root, Local, Removable, Optical, Network };

// One entry of the volume list.
struct VolumeInfo {
    QString rootPath;     // the mount point, such as "/" or "/media/ann/STICK"
    QString displayName;  // what the list shows: "File System" for "/", else
                          // the label, else the mount point's last name (the
                          // mount point itself when names would clash)
    QString typeName;     // "Local Disk", "Removable Disk", "CD Drive", "Network Drive"
    VolumeKind kind = VolumeKind::Local;
    QByteArray device;          // e.g. "/dev/sda1", "server:/export"
    QByteArray fileSystemType;  // e.g. "ext4", "vfat", "nfs4"
    std::uint64_t totalBytes = 0;
    std::uint64_t freeBytes = 0;  // available to the user
    bool readOnly = false;
};

// One mounted file system as the system reports it (QStorageInfo-like); the
// input of the volume filter.
struct MountRecord {
    QString rootPath;
    QByteArray device;
    QByteArray fileSystemType;
    QString label;  // the volume's own name, may be empty
    std::uint64_t totalBytes = 0;
    std::uint64_t freeBytes = 0;
    bool readOnly = false;
    bool valid = true;         // the record could be read at all
    bool rootIsFolder = true;  // false for bind mounts of single files
};

// The most entries the volume list holds.
inline constexpr std::size_t kMaxVolumes = 128;

// The volume list made from the mount table, without touching the system:
// - keeps real file systems: drops invalid records, roots that are not folders,
//   mounts under /proc, /sys and /dev, kernel and virtual file systems (proc,
//   sysfs, cgroup, tmpfs, devtmpfs, overlay, squashfs as used by snaps, fuse
//   helpers of the desktop such as gvfs and the document portal, ...);
//   "/" is always kept, whatever its type (containers run on overlay);
// - drops a mount whose device was already listed (bind mounts, btrfs
//   subvolumes), keeping the shortest mount point;
// - orders "/" first, then by mount point; at most kMaxVolumes entries.
std::vector<VolumeInfo> volumesFromMounts(std::vector<MountRecord> mounts);

// Parses mount-table text in the /proc/self/mountinfo format into records
// (root, device, type, read-only flag; sizes stay 0, label empty). Octal
// escapes such as "\040" are decoded. Malformed lines are skipped.
std::vector<MountRecord> parseMountInfo(QByteArrayView text);

// The live volume list: QStorageInfo's mounted volumes through
// volumesFromMounts; never empty (falls back to "/" alone).
std::vector<VolumeInfo> mountedVolumes();

// ---- File type names ---------------------------------------------------------------

// The type name of a file by its extension, as file managers show it:
// "JPEG image", "PDF document"; "<EXT> File" for an extension the MIME
// database does not know, "File" for a name without an extension. Answers are
// cached per extension key; safe to call from any thread.
QString fileTypeName(QStringView fileName);
// The type name of a folder ("Folder").
QString folderTypeName();

}  // namespace tamvero::platform
