#include "pdfengine/commitgroup.h"

#include <cerrno>
#include <cstdio>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pdfengine/error.h"
#include "pdfengine/folders.h"

namespace pdfengine {

namespace {

// Below this many files, syncing each file costs less than syncing the
// whole file system (which also writes other programs' unsaved data).
constexpr std::size_t FileSystemSyncFrom = 4;

Error syncFailed() { return Error(errc::WriteFailed, "Writing the output file failed"); }

}  // namespace

CommitGroup::CommitGroup() : CommitGroup(Limits{}) {}

CommitGroup::CommitGroup(Limits limits) : m_limits(limits) {}

CommitGroup::~CommitGroup() { discard(); }

void CommitGroup::add(int fd, std::string temporaryPath, std::string target, bool replaceExisting)
{
    if (m_pending.empty())
        m_oldest = std::chrono::steady_clock::now();
    m_pending.push_back({fd, std::move(temporaryPath), std::move(target), replaceExisting});
}

void CommitGroup::takeOver(CommitGroup& other)
{
    if (&other == this || other.m_pending.empty())
        return;
    if (m_pending.empty())
        m_oldest = other.m_oldest;
    for (Pending& p : other.m_pending)
        m_pending.push_back(std::move(p));
    other.m_pending.clear();
}

bool CommitGroup::holds(const std::string& target) const
{
    for (const Pending& p : m_pending)
        if (p.target == target)
            return true;
    return false;
}

bool CommitGroup::due() const
{
    if (m_pending.empty())
        return false;
    return m_pending.size() >= m_limits.files || std::chrono::steady_clock::now() - m_oldest >= m_limits.age;
}

void CommitGroup::syncData()
{
    if (m_pending.size() < FileSystemSyncFrom) {
        for (const Pending& p : m_pending)
            if (::fdatasync(p.fd) != 0)
                throw syncFailed();
        return;
    }
    // One sync of each file system holding files of the group.
    std::set<dev_t> devices;
    for (const Pending& p : m_pending) {
        struct stat st {};
        if (::fstat(p.fd, &st) != 0)
            throw syncFailed();
        if (!devices.insert(st.st_dev).second)
            continue;
        int folder = ::open(folderOf(p.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            throw syncFailed();
        const bool synced = ::syncfs(folder) == 0;
        ::close(folder);
        if (!synced)
            throw syncFailed();
    }
    // The file system sync reports only errors that nobody has seen yet;
    // each file's own descriptor reports every write-back error of that file
    // since it was created. With the data already written this waits for
    // nothing and flushes no disk cache.
    for (const Pending& p : m_pending) {
        constexpr unsigned flags = SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
        if (::sync_file_range(p.fd, 0, 0, flags) != 0 && ::fdatasync(p.fd) != 0)
            throw syncFailed();
    }
}

std::vector<CommitGroup::Outcome> CommitGroup::commit()
{
    std::vector<Outcome> outcomes;
    if (m_pending.empty())
        return outcomes;
    try {
        syncData();
    } catch (const Error&) {
        discard();
        throw;
    }
    bool closeFailed = false;
    for (Pending& p : m_pending) {
        closeFailed = ::close(p.fd) != 0 || closeFailed;
        p.fd = -1;
    }
    if (closeFailed) {
        discard();
        throw syncFailed();
    }
    std::set<std::string> folders;
    outcomes.reserve(m_pending.size());
    for (Pending& p : m_pending) {
        const bool named = p.replaceExisting ? ::rename(p.temporaryPath.c_str(), p.target.c_str()) == 0
                                             : renameNoReplace(p.temporaryPath, p.target);
        if (!named)
            ::unlink(p.temporaryPath.c_str());
        else
            folders.insert(folderOf(p.target));
        p.temporaryPath.clear();
        outcomes.push_back({p.target, named});
    }
    m_pending.clear();
    // Make the new names durable as well: one folder sync for all of them.
    // The files are complete under either name, so a failure here loses no data.
    for (const std::string& folder : folders)
        syncFolder(folder);
    return outcomes;
}

void CommitGroup::discard()
{
    for (Pending& p : m_pending) {
        if (p.fd >= 0)
            ::close(p.fd);
        if (!p.temporaryPath.empty())
            ::unlink(p.temporaryPath.c_str());
    }
    m_pending.clear();
}

}  // namespace pdfengine
