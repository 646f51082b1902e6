#pragma once
// Commits CommitGroups one after another on a thread of its own, so that
// waiting for the disk overlaps the work of producing the next group's
// files. Results come back in the order the groups were added.
//
// At most two groups are in the queue (one committing, one waiting); add()
// waits for room, which bounds the open files and the work not yet on disk.
// The destructor commits the groups still queued (their files are complete)
// and drops their results; callers that need them call finish() first.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sysfile/commitgroup.h"

namespace tamvero::sysfile {

class CommitQueue {
public:
    // The outcome of one group (see CommitGroup::Result). Should the commit
    // itself fail (out of memory), the result holds only its dataError
    // (ENOMEM) and fewer outcomes than files: the files without one count
    // as not written.
    using Result = CommitGroup::Result;

    CommitQueue() = default;
    ~CommitQueue();
    CommitQueue(const CommitQueue&) = delete;
    CommitQueue& operator=(const CommitQueue&) = delete;

    // Queues the group's files for committing (with the group's calls); an
    // empty group is ignored.
    void add(CommitGroup& group);
    // True when no group is being committed or waiting.
    bool idle();
    // Results of the groups committed so far (not yet taken).
    std::vector<Result> take();
    // Waits until every queued group is committed; answers the results not yet taken.
    std::vector<Result> finish();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<CommitGroup>> m_queue;  // front: committing or next
    std::vector<Result> m_results;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace tamvero::sysfile
