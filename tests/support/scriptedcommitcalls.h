#pragma once
// Commit calls for tests (see sysfile/commitcalls.h): counts every call
// and makes a chosen one fail.
//
//   tamvero::test::ScriptedCommitCalls calls;
//   calls.failCall(ScriptedCommitCalls::Step::Close, 70, EIO);  // the 70th close fails
//   job.setCommitCalls(calls, {64, std::chrono::hours(1), 64});
//   ... EXPECT_EQ(calls.dataSyncs(), 2);
//
// Data and folder syncs are counted, not made: no test can observe what a
// sync keeps through a crash, and real ones would make a test's time depend
// on whatever else the machine writes. Write-back waits, closes and renames
// are the system's. The calls arrive on the commit thread.
#include "sysfile/commitcalls.h"

#include <array>
#include <mutex>
#include <string>

namespace tamvero::test {

class ScriptedCommitCalls : public tamvero::sysfile::CommitCalls {
public:
    // The steps that can be made to fail. DataSync covers both kinds of
    // data sync (one file, one file system).
    enum class Step { DataSync, WrittenBack, Close, Rename, FolderSync, Count };

    // The nth call (counted from 1 over the whole run) of `step` fails with `error`.
    void failCall(Step step, int nth, int error)
    {
        std::lock_guard lock(m_mutex);
        m_failStep = step;
        m_failAt = nth;
        m_failError = error;
    }

    int calls(Step step) const
    {
        std::lock_guard lock(m_mutex);
        return m_calls[static_cast<std::size_t>(step)];
    }
    int dataSyncs() const { return calls(Step::DataSync); }

    int syncFileData(int) override { return next(Step::DataSync); }
    int syncFileSystem(const std::string&) override { return next(Step::DataSync); }
    int waitWrittenBack(int fd) override
    {
        const int error = next(Step::WrittenBack);
        return error != 0 ? error : tamvero::sysfile::systemCommitCalls().waitWrittenBack(fd);
    }
    int closeFile(int fd) override
    {
        // The descriptor is released either way, as the kernel does.
        const int real = tamvero::sysfile::systemCommitCalls().closeFile(fd);
        const int error = next(Step::Close);
        return error != 0 ? error : real;
    }
    int rename(const std::string& from, const std::string& to, bool replaceExisting) override
    {
        const int error = next(Step::Rename);
        return error != 0 ? error : tamvero::sysfile::systemCommitCalls().rename(from, to, replaceExisting);
    }
    int syncFolder(const std::string&) override { return next(Step::FolderSync); }

private:
    // Counts a call of `step`; its scripted error or 0.
    int next(Step step)
    {
        std::lock_guard lock(m_mutex);
        const int n = ++m_calls[static_cast<std::size_t>(step)];
        return step == m_failStep && n == m_failAt ? m_failError : 0;
    }

    mutable std::mutex m_mutex;
    std::array<int, static_cast<std::size_t>(Step::Count)> m_calls{};
    Step m_failStep = Step::Count;
    int m_failAt = 0;
    int m_failError = 0;
};

}  // namespace tamvero::test
