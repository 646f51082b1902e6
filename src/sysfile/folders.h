#pragma once
// File-system steps of committing output files: shared by single commits
// (OutputFile), group commits (CommitGroup) and the build job's documents.

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace tamvero::sysfile {

// The folder part of `path`: "." for a bare name, "/" for a file in the root.
inline std::string folderOf(const std::string& path)
{
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the names given in `folder` durable. Best effort: it runs after the
// files' data is on disk, so a failure here loses no data.
inline void syncFolder(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Renames `from` to `to` without replacing an existing file; false when the
// name is taken or the rename fails. On a file system without no-replace
// renames a hard link stands in: it fails on an existing name just the same.
inline bool renameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

}  // namespace tamvero::sysfile
