/*
 * Lists one folder's entries with their stat data and turns them into list records. forEachEntry
 * reads names in blocks and stats each block at once before calling its visitor for each folder
 * and regular file. forEachSubfolder reads only names and stats just the entries the file system
 * gives no usable type for. fileIdentity and the device and inode of each entry let a recursive
 * walk recognise a folder it has already seen, and makeEntryRecord maps an entry to the attribute
 * flags of a list record.
 */
#include "browser/direntries.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/parallelranges.h"
#include "platform/pathutil.h"

namespace tamvero::browser::detail {

namespace {

// Names read from the folder before they are stat'ed together.
constexpr std::size_t kNamesPerBlock = 4096;
// A block this large is stat'ed by several threads: for a big folder the
// kernel's lookups of the names are most of a listing's time.
constexpr std::size_t kParallelStatFrom = 1024;

// Per name of a block: ok is false when fstatat failed, and st is then left zeroed.
struct NameStat {
    bool ok = false;
    struct stat st {};
};

// Fills `out` with one result per name, in the same order; the names are looked up relative to the
// folder's descriptor `fd`.
void statNames(int fd, const std::vector<QByteArray>& names, std::vector<NameStat>& out)
{
    // Resets every slot first, so no result of the previous block survives into this one.
    out.assign(names.size(), {});
    // Hands index ranges of the block to forParallelRanges; each range writes only its own slots
    // of `out`, so the ranges share no element.
    platform::forParallelRanges(names.size(), kParallelStatFrom, [&](std::size_t begin, std::size_t end) {
        // Flag 0 follows links, so a link stands for its target and a dangling link fails here.
        for (std::size_t i = begin; i < end; ++i)
            out[i].ok = ::fstatat(fd, names[i].constData(), &out[i].st, 0) == 0;
    });
}

// The folder opened for reading; "" is the root. Null when it cannot be.
DIR* openFolder(const QString& folder)
{
    // Empty paths are mapped to "/" and passed in the file system's encoding via
    // QFile::encodeName.
    return ::opendir(QFile::encodeName(folder.isEmpty() ? QStringLiteral("/") : folder).constData());
}

bool isSelfOrParent(const char* name)
{
    // Matches exactly "." and ".."; names such as ".hidden" or "..x" pass.
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

bool forEachEntry(const QString& folder, const std::function<bool(const DirEntry&)>& visit,
                  const std::atomic<bool>* cancel)
{
    // The DIR stays open across every block and is closed at the end on each path past this point.
    DIR* dir = openFolder(folder);
    if (!dir)
        return false;
    const int fd = ::dirfd(dir);
    std::vector<QByteArray> names;
    std::vector<NameStat> stats;
    // `more` turns false once readdir is exhausted; `stopped` turns true when the visitor answers
    // false or a cancel is seen mid-block.
    bool more = true;
    bool stopped = false;
    while (more && !stopped) {
        names.clear();
        // Collects up to kNamesPerBlock names before any stat, so a large folder is stat'ed in
        // blocks of 4096.
        while (names.size() < kNamesPerBlock) {
            const dirent* raw = ::readdir(dir);
            if (!raw) {
                more = false;
                break;
            }
            const char* name = raw->d_name;
            if (isSelfOrParent(name))
                continue;
            names.emplace_back(name);
        }
        // A cancel seen after reading a block skips its stat calls; the function still answers
        // true.
        if (cancel && cancel->load(std::memory_order_relaxed))
            break;
        statNames(fd, names, stats);
        for (std::size_t i = 0; i < names.size() && !stopped; ++i) {
            if (cancel && cancel->load(std::memory_order_relaxed)) {
                stopped = true;
                break;
            }
            const struct stat& st = stats[i].st;
            if (!stats[i].ok)
                continue;  // vanished, no access or a dangling link
            // Sockets, pipes, devices and links that lead to such entries are skipped.
            if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode))
                continue;
            DirEntry entry;
            // Decoding happens only for kept entries; the raw bytes were what fstatat needed.
            entry.name = QFile::decodeName(names[i]);
            entry.folder = S_ISDIR(st.st_mode);
            entry.size = entry.folder ? 0 : static_cast<quint64>(st.st_size);
            // Milliseconds since the epoch, e.g. tv_sec 10 and tv_nsec 2,500,000 give 10000 + 2 =
            // 10002.
            entry.modifiedMs = static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
            // Taken from the owner's write bit of the mode alone.
            entry.writable = (st.st_mode & S_IWUSR) != 0;
            entry.device = st.st_dev;
            entry.inode = st.st_ino;
            if (!visit(entry))
                stopped = true;
        }
    }
    ::closedir(dir);
    // true whenever the folder opened, whether the walk ended, was stopped by the visitor or was
    // cancelled.
    return true;
}

bool forEachSubfolder(const QString& folder, const std::function<void(const QString&)>& visit,
                      const std::atomic<bool>* cancel)
{
    DIR* dir = openFolder(folder);
    if (!dir)
        return false;
    const int fd = ::dirfd(dir);
    while (const dirent* raw = ::readdir(dir)) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            break;
        const char* name = raw->d_name;
        if (isSelfOrParent(name))
            continue;
        // A DT_DIR entry is taken as a folder without a stat call.
        bool isFolder = raw->d_type == DT_DIR;
        if (raw->d_type == DT_LNK || raw->d_type == DT_UNKNOWN) {
            struct stat st {};
            // Links and untyped entries are stat'ed with links followed, so a link to a folder
            // counts as a folder and a dangling one does not.
            isFolder = ::fstatat(fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (isFolder)
            visit(QFile::decodeName(name));
    }
    ::closedir(dir);
    return true;
}

// `device` and `inode` are written only when the call answers true.
bool fileIdentity(const QString& path, dev_t* device, ino_t* inode)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    *device = st.st_dev;
    *inode = st.st_ino;
    return true;
}

filelists::FileListItemPtr makeEntryRecord(const QString& folder, const DirEntry& entry)
{
    using namespace filelists;
    auto item = std::make_unique<FileListItem>();
    item->pszFullPath = platform::joinPath(folder, entry.name);
    item->szFileName = entry.name;
    item->nFileSize = entry.size;
    quint32 attributes = 0;
    if (entry.folder)
        attributes |= kAttributeDirectory;
    if (entry.name.startsWith(u'.'))
        attributes |= kAttributeHidden;
    if (!entry.writable)
        attributes |= kAttributeReadOnly;
    // kAttributeNormal only when no other flag applies, e.g. a writable file whose name lacks a
    // leading dot.
    item->dwAttributes = attributes != 0 ? attributes : kAttributeNormal;
    item->ftLastWrite = entry.modifiedMs;
    if (entry.folder)
        item->szRotation.clear();  // folders carry no rotation
    return item;
}

}  // namespace tamvero::browser::detail
