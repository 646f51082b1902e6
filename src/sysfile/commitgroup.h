#pragma once
// Finished output files that are made durable and named together.
//
// Committing one file means syncing its data, renaming it and syncing its
// folder: two disk cache flushes. A job that writes thousands of small
// files (one per page) spends nearly all of its time in those flushes. A
// CommitGroup takes finished temporary files (complete, flushed, still
// open) and commit() makes the data of all of them durable at once, then
// renames each to its name and syncs each folder once.
//
// Guarantees, as for a single commit:
//   - a file appears under its name only after all of its data is on disk
//     (never a truncated or empty file under a final name after a crash);
//   - when the data cannot be made durable (a sync or a close fails),
//     commit() removes every temporary file of the group and names none;
//   - discard() and the destructor remove the temporary files still pending.
// A crash before commit() leaves only hidden temporary files. The system
// calls go through a CommitCalls (commitcalls.h).

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "sysfile/commitcalls.h"

namespace tamvero::sysfile {

class CommitGroup {
public:
    struct Limits {
        std::size_t files = 64;               // due at this many pending files
        std::chrono::milliseconds age{1000};  // or when the oldest waited this long
        // Full at this many: a due group may wait for the last one's commit
        // and grow meanwhile, up to this size. 0: as many as the process's
        // limit of open files allows (see openFileBudget).
        std::size_t most = 0;
    };
    // The outcome of one pending file.
    struct Outcome {
        std::string target;  // the file's name as its caller gave it (see add)
        bool named = false;
        // Why it was not named: EEXIST when another file held the name and
        // replacing was not asked (see add), else the errno of the step
        // that failed. 0 when named.
        int error = 0;
    };
    // The outcome of a commit: one Outcome for each file, in the order
    // they were added. dataError is set when the group's data could not be
    // made durable (the errno of the step that failed): then no file of the
    // group is named.
    struct Result {
        std::vector<Outcome> outcomes;
        int dataError = 0;
    };

    CommitGroup();
    explicit CommitGroup(Limits limits, CommitCalls& calls = systemCommitCalls());

    // The most files a group may hold open when three groups are open at
    // once (one committing, one waiting for it, one filling): a share of
    // the process's limit of open files as it stands (raised at start-up,
    // see openfilelimit.h; a group never changes it). Between 64 and 1024.
    static std::size_t openFileBudget();
    ~CommitGroup();
    CommitGroup(const CommitGroup&) = delete;
    CommitGroup& operator=(const CommitGroup&) = delete;

    // Takes over a finished temporary file: `fd` (open for writing, all data
    // written; closed by the group) and its path; it is to be renamed to
    // `target` in the same folder. replaceExisting false: when a file holds
    // the name by commit time, that file stays and this one is removed.
    // `givenName` is how the caller knows the file, and what its Outcome
    // reports: it differs from target where the caller's name reaches the
    // file through a symbolic link or a relative path and target is the
    // file's own path. Empty: target.
    void add(int fd, std::string temporaryPath, std::string target, bool replaceExisting,
             std::string givenName = {});

    // Moves the pending files of `other` into this group (other ends empty).
    void takeOver(CommitGroup& other);

    const Limits& limits() const { return m_limits; }
    CommitCalls& calls() const { return m_calls; }

    bool empty() const { return m_pending.empty(); }
    std::size_t size() const { return m_pending.size(); }
    bool holds(const std::string& target) const;
    // True when the group should be committed now (see Limits).
    bool due() const;
    // True when the group may take no more files before its commit.
    bool full() const { return m_pending.size() >= m_limits.most; }

    // Makes the pending files durable and names them; the group ends empty.
    // A failure leaves no temporary file behind.
    Result commit();
    void discard();

private:
    struct Pending {
        int fd = -1;
        std::string temporaryPath;
        std::string target;
        bool replaceExisting = false;
        std::string givenName;
        const std::string& reportedName() const { return givenName.empty() ? target : givenName; }
    };
    int syncData();
    int closeFiles();
    Result failAll(int error);
    Limits m_limits;
    CommitCalls& m_calls;
    std::vector<Pending> m_pending;
    std::chrono::steady_clock::time_point m_oldest;
};

}  // namespace tamvero::sysfile
