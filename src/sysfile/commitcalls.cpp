#include "sysfile/commitcalls.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "sysfile/folders.h"

namespace tamvero::sysfile {

namespace {

int errorOf(bool ok) { return ok ? 0 : (errno != 0 ? errno : EIO); }

// Opens `folder` and answers the error of `sync` on it (fsync: its names;
// syncfs: its whole file system).
int syncOpenFolder(const std::string& folder, int (*sync)(int))
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errorOf(false);
    const int error = errorOf(sync(fd) == 0);
    ::close(fd);
    return error;
}

class SystemCommitCalls final : public CommitCalls {
public:
    int syncFileData(int fd) override { return errorOf(::fdatasync(fd) == 0); }

    int syncFileSystem(const std::string& folder) override { return syncOpenFolder(folder, ::syncfs); }

    int waitWrittenBack(int fd) override
    {
        constexpr unsigned flags = SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
        const int error = errorOf(::sync_file_range(fd, 0, 0, flags) == 0);
        // Only a file system without this call falls back to a data sync: a
        // write-back error, once answered here, would not be answered again.
        if (error == EINVAL || error == ENOSYS || error == ESPIPE)
            return syncFileData(fd);
        return error;
    }

    // Linux releases the descriptor even when close reports an error; it is
    // never closed a second time.
    int closeFile(int fd) override { return errorOf(::close(fd) == 0); }

    int rename(const std::string& from, const std::string& to, bool replaceExisting) override
    {
        return errorOf(replaceExisting ? ::rename(from.c_str(), to.c_str()) == 0 : renameNoReplace(from, to));
    }

    int syncFolder(const std::string& folder) override { return syncOpenFolder(folder, ::fsync); }
};

}  // namespace

CommitCalls& systemCommitCalls()
{
    static SystemCommitCalls calls;
    return calls;
}

}  // namespace tamvero::sysfile
