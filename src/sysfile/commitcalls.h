#pragma once
// The system calls with which a CommitGroup makes finished files durable
// and gives them their names, behind an interface of our own: the program
// uses systemCommitCalls(), which calls the kernel; tests put a set of
// their own in its place to count the data syncs or make one step fail.
//
// Each call answers 0 on success or the errno of its failure.

#include <string>

namespace tamvero::sysfile {

class CommitCalls {
public:
    virtual ~CommitCalls() = default;

    // ---- Data syncs: each ends with the disk's cache flushed ----------------
    // The data (and size) of one file.
    virtual int syncFileData(int fd) = 0;
    // Everything written on the file system that holds `folder`: one flush
    // for any number of files.
    virtual int syncFileSystem(const std::string& folder) = 0;

    // Waits until one file's data is written to the disk (neither commits
    // nor flushes the disk's cache), and answers any write-back error of
    // the file since it was opened.
    virtual int waitWrittenBack(int fd) = 0;

    virtual int closeFile(int fd) = 0;
    // Renames `from` to `to`; an existing `to` is replaced only with
    // replaceExisting (EEXIST otherwise).
    virtual int rename(const std::string& from, const std::string& to, bool replaceExisting) = 0;
    // Makes the names given in `folder` durable.
    virtual int syncFolder(const std::string& folder) = 0;
};

// The calls of the running system.
CommitCalls& systemCommitCalls();

}  // namespace tamvero::sysfile
