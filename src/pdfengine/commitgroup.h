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
//   - when the data cannot be made durable, commit() removes every
//     temporary file of the group, names none and throws Error 1014;
//   - discard() and the destructor remove the temporary files still pending.
// A crash before commit() leaves only hidden temporary files.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace pdfengine {

class CommitGroup {
public:
    struct Limits {
        std::size_t files = 64;                        // due at this many pending files
        std::chrono::milliseconds age{1000};           // or when the oldest waited this long
    };
    // The outcome of one pending file, in the order they were added.
    struct Outcome {
        std::string target;
        bool named = false;  // false: the name was taken (see add) or the rename failed
    };

    CommitGroup();
    explicit CommitGroup(Limits limits);
    ~CommitGroup();
    CommitGroup(const CommitGroup&) = delete;
    CommitGroup& operator=(const CommitGroup&) = delete;

    // Takes over a finished temporary file: `fd` (open for writing, all data
    // written; closed by the group) and its path; it is to be renamed to
    // `target` in the same folder. replaceExisting false: when a file holds
    // the name by commit time, that file stays and this one is removed.
    void add(int fd, std::string temporaryPath, std::string target, bool replaceExisting);

    // Moves the pending files of `other` into this group (other ends empty).
    void takeOver(CommitGroup& other);

    bool empty() const { return m_pending.empty(); }
    std::size_t size() const { return m_pending.size(); }
    bool holds(const std::string& target) const;
    // True when the group should be committed now (see Limits).
    bool due() const;

    // Makes the pending files durable and names them. Throws Error 1014 when
    // syncing fails (then nothing is named and no temporary file is left).
    std::vector<Outcome> commit();
    void discard();

private:
    struct Pending {
        int fd = -1;
        std::string temporaryPath;
        std::string target;
        bool replaceExisting = false;
    };
    void syncData();
    Limits m_limits;
    std::vector<Pending> m_pending;
    std::chrono::steady_clock::time_point m_oldest;
};

}  // namespace pdfengine
