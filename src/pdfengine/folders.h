#pragma once
// Folders of output files: shared by single commits (OutputFile) and group
// commits (CommitGroup).

#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace pdfengine {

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

}  // namespace pdfengine
