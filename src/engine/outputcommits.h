#pragma once
// A job's finished output files on their way to their names.
//
// Making one small file durable and naming it costs two disk cache flushes,
// far more than writing it. A job that writes many files therefore hands
// each finished file to group() (the engine's close with a group) and notes
// it with noteHandedOver(); once the group is due (see
// sysfile::CommitGroup::Limits) queueIfDue() passes it to a commit queue,
// which makes the data of all its files durable at once and names them on
// a thread of its own while the job makes the next files
// (sysfile/commitgroup.h, commitqueue.h).
//
// Every file handed over is answered exactly once, by the commit's outcome
// for its target: named, or lost with one line of text that names it and
// says why. A file or an outcome that finds no partner (a fault of the
// program) is answered as lost with an internal error, never dropped.
// collect() answers the files of the groups committed so far without
// waiting; finish() commits the rest and waits for them. The destructor
// discards the files not yet queued and commits the queued ones (they are
// complete) without answering them.
#include "sysfile/commitcalls.h"
#include "sysfile/commitgroup.h"
#include "sysfile/commitqueue.h"

#include <QString>

#include <deque>
#include <vector>

namespace tamvero::engine {

class OutputCommits {
public:
    // A file handed over: its final name and a count of the caller's (a
    // build counts the sources built into each document).
    struct File {
        QString target;
        int sources = 0;
    };
    // A file that was not written.
    struct Lost {
        File file;
        QString line;          // one line naming the file and the reason
        int errorNumber = 0;   // the engine's error when its group's data could not be made durable
        QString errorMessage;  // (0 and empty when only its own name failed)
        int systemError = 0;   // the errno of the step that failed
    };
    struct Report {
        std::vector<File> named;
        std::vector<Lost> lost;
    };

    explicit OutputCommits(sysfile::CommitGroup::Limits limits = {},
                           sysfile::CommitCalls& calls = sysfile::systemCommitCalls());
    ~OutputCommits();
    OutputCommits(const OutputCommits&) = delete;
    OutputCommits& operator=(const OutputCommits&) = delete;

    // The group that receives the next finished file.
    sysfile::CommitGroup& group() { return m_group; }
    // Notes the file just handed to group().
    void noteHandedOver(File file);
    // Hands the group to the commit queue when it is due and the queue is
    // idle, or when it is full (then waits while the queue is full).
    void queueIfDue();

    Report collect();
    Report finish();
    // Removes the files not yet queued and answers them (they are dropped,
    // not lost: the caller gave up on them).
    std::vector<File> discardWaiting();

private:
    void queueGroup();
    Report answer(std::vector<sysfile::CommitQueue::Result> results);
    // Answers the files of one group by the group's outcomes.
    void answerGroup(std::vector<File> files, const sysfile::CommitQueue::Result& result, Report& report);

    sysfile::CommitGroup m_group;
    std::vector<File> m_inGroup;             // the files of m_group, in order
    std::deque<std::vector<File>> m_queued;  // the files of each queued group
    sysfile::CommitQueue m_queue;            // destroyed first: commits what it holds
};

// The line of a file that was not written: groupError is the engine error
// of its group (0 when only its own rename failed), error the errno of the
// step that failed (EEXIST: another file took the name).
QString notWrittenLine(const QString& target, int groupError, int error);
// The error box for lost files: the engine's text for a group whose data
// could not be made durable, else the box of a destination that cannot be
// created.
QString lostFileBoxText(const OutputCommits::Lost& lost);

}  // namespace tamvero::engine
