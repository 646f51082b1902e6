#include "sysfile/commitgroup.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sysfile/folders.h"
#include "sysfile/openfilelimit.h"

namespace tamvero::sysfile {

namespace {

// Below this many files, syncing each file costs less than syncing the
// whole file system (which also writes other programs' unsaved data).
constexpr std::size_t FileSystemSyncFrom = 4;

}  // namespace

CommitGroup::CommitGroup() : CommitGroup(Limits{}) {}

CommitGroup::CommitGroup(Limits limits, CommitCalls& calls) : m_limits(limits), m_calls(calls)
{
    if (m_limits.most == 0)
        m_limits.most = openFileBudget();
}

std::size_t CommitGroup::openFileBudget()
{
    // Open files beyond the groups' own: sources, fonts, libraries, the GUI.
    constexpr rlim_t Reserve = 128;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 64;
    const rlim_t open = limit.rlim_cur == RLIM_INFINITY ? kWantedOpenFiles : limit.rlim_cur;
    const rlim_t share = open > Reserve ? (open - Reserve) / 3 : 0;
    return static_cast<std::size_t>(std::clamp<rlim_t>(share, 64, 1024));
}

CommitGroup::~CommitGroup() { discard(); }

void CommitGroup::add(int fd, std::string temporaryPath, std::string target, bool replaceExisting,
                      std::string givenName)
{
    if (m_pending.empty())
        m_oldest = std::chrono::steady_clock::now();
    m_pending.push_back({fd, std::move(temporaryPath), std::move(target), replaceExisting, std::move(givenName)});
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

int CommitGroup::syncData()
{
    if (m_pending.size() < FileSystemSyncFrom) {
        for (const Pending& p : m_pending)
            if (int error = m_calls.syncFileData(p.fd))
                return error;
        return 0;
    }
    // One sync of each file system holding files of the group.
    std::set<dev_t> devices;
    for (const Pending& p : m_pending) {
        struct stat st {};
        if (::fstat(p.fd, &st) != 0)
            return errno;
        if (!devices.insert(st.st_dev).second)
            continue;
        if (int error = m_calls.syncFileSystem(folderOf(p.target)))
            return error;
    }
    // The file system sync reports only errors that nobody has seen yet;
    // each file's own descriptor reports every write-back error of that file
    // since it was created. With the data already written this waits for
    // nothing and flushes no disk cache.
    for (const Pending& p : m_pending)
        if (int error = m_calls.waitWrittenBack(p.fd))
            return error;
    return 0;
}

int CommitGroup::closeFiles()
{
    int firstError = 0;
    for (Pending& p : m_pending) {
        const int error = m_calls.closeFile(p.fd);
        p.fd = -1;
        if (firstError == 0)
            firstError = error;
    }
    return firstError;
}

CommitGroup::Result CommitGroup::failAll(int error)
{
    Result result;
    result.dataError = error;
    result.outcomes.reserve(m_pending.size());
    for (const Pending& p : m_pending)
        result.outcomes.push_back({p.reportedName(), false, error});
    discard();
    return result;
}

CommitGroup::Result CommitGroup::commit()
{
    Result result;
    if (m_pending.empty())
        return result;
    if (int error = syncData())
        return failAll(error);
    // A file whose close fails may have lost data that only the close
    // reports (network file systems): nothing of the group is named.
    if (int error = closeFiles())
        return failAll(error);
    std::set<std::string> folders;
    result.outcomes.reserve(m_pending.size());
    for (Pending& p : m_pending) {
        const int error = m_calls.rename(p.temporaryPath, p.target, p.replaceExisting);
        if (error != 0)
            ::unlink(p.temporaryPath.c_str());
        else
            folders.insert(folderOf(p.target));
        p.temporaryPath.clear();
        result.outcomes.push_back({p.reportedName(), error == 0, error});
    }
    m_pending.clear();
    // Make the new names durable as well: one folder sync for all of them.
    // The files are complete under either name, so a failure here loses no data.
    for (const std::string& folder : folders)
        m_calls.syncFolder(folder);
    return result;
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

}  // namespace tamvero::sysfile
