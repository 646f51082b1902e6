#pragma once
// Job control shared by a job's window (GUI thread) and its worker thread:
// the job state code and a progress snapshot.
//
// The state is one atomic code with the job kind's own numbers. Pause holds
// the worker at its next checkpoint (the head of each source, page or TIFF
// directory) without consuming processor time; Continue and Cancel release
// it. No thread is ever suspended from outside, so a paused worker never
// holds a heap, window or engine lock.
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace tamvero::platform {

// The three state codes of one kind of job.
struct JobStateCodes {
    int running;
    int paused;
    int cancelled;

    friend constexpr bool operator==(const JobStateCodes&, const JobStateCodes&) = default;
};

inline constexpr JobStateCodes kBuildJobStates{1234, 1224, 1254};
inline constexpr JobStateCodes kMergerJobStates{1310, 1312, 1308};
inline constexpr JobStateCodes kSplitterJobStates{1316, 1318, 1314};
inline constexpr JobStateCodes kPageExtractorJobStates{1322, 1324, 1320};
inline constexpr JobStateCodes kPageRemoverJobStates{1328, 1330, 1326};

// Steers one job. pause/resume/cancel come from the GUI thread (or from the
// worker itself, which may cancel its own job); checkpoint is the worker's.
// Cancellation is final: once cancelled, Pause and Continue change nothing,
// so a late click can never revive a job that a failure or the user stopped.
class JobControl {
public:
    explicit JobControl(JobStateCodes codes = kBuildJobStates);
    JobControl(const JobControl&) = delete;
    JobControl& operator=(const JobControl&) = delete;

    const JobStateCodes& codes() const { return m_codes; }

    // The current code (running, paused or cancelled of this job's kind).
    int state() const { return m_state.load(std::memory_order_acquire); }
    bool isRunning() const { return state() == m_codes.running; }
    bool isPaused() const { return state() == m_codes.paused; }
    bool isCancelled() const { return state() == m_codes.cancelled; }

    // Running -> paused: the worker stops at its next checkpoint. Answers
    // whether the state changed.
    bool pause();
    // Continue: paused -> running, releasing a held worker. Answers whether
    // the state changed.
    bool resume();
    // Any state -> cancelled, releasing a held worker; its next checkpoint
    // answers false.
    void cancel();

    // How long ago the job was first cancelled; nullopt while it is not.
    // Any thread.
    std::optional<std::chrono::steady_clock::duration> cancelledFor() const;

    // Worker side, at the head of each unit of work: waits while the job is
    // paused; answers true to go on, false once the job is cancelled.
    bool checkpoint();

    // True while the worker is held in checkpoint (the worker's "paused"
    // flag; the GUI may show it).
    bool isWorkerHeld() const { return m_workerHeld.load(std::memory_order_acquire); }

    // Runs `hook` on the worker at the head of every checkpoint, before the
    // state is read, so that a pause or a cancel can be placed at an exact
    // unit of work rather than at a moment of the clock (tests do). Set
    // before the worker starts.
    void setCheckpointHook(std::function<void()> hook) { m_checkpointHook = std::move(hook); }

private:
    const JobStateCodes m_codes;
    std::atomic<int> m_state;
    // When the job was first cancelled (steady clock ticks); valid once the
    // state is cancelled.
    std::atomic<std::chrono::steady_clock::rep> m_cancelledAt{0};
    std::atomic<bool> m_workerHeld{false};
    std::function<void()> m_checkpointHook;
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

// Marks a job whose worker runs, for as long as this object lives (from
// before the worker starts until after it was joined), so that a request to
// end the program can cancel every running job and wait until all ended.
class ActiveJob {
public:
    explicit ActiveJob(JobControl& control);
    ~ActiveJob();
    ActiveJob(const ActiveJob&) = delete;
    ActiveJob& operator=(const ActiveJob&) = delete;

    // Cancels every job marked now; their workers stop at their next checkpoint.
    static void cancelAll();
    // As cancelAll, and every job marked later starts cancelled (the
    // program ends), until called with false.
    static void cancelAllFromNowOn(bool on = true);
    // How many jobs are marked.
    static int count();

private:
    JobControl& m_control;
};

// Position and range of one progress bar.
struct ProgressBarState {
    int minimum = 0;
    int maximum = 0;
    int value = 0;

    friend bool operator==(const ProgressBarState&, const ProgressBarState&) = default;
};

// What a job's window shows. The worker writes it, the window copies it out
// on a timer (50-100 ms) and shows the copy. The "file" group is the job's
// source progress, the "page" group the pages (or TIFF directories) of the
// current source.
struct JobProgressSnapshot {
    QString fileText;         // current source's name
    QString fileCountText;    // "%d/%d", e.g. built count / working count
    QString filePercentText;  // "%d%%"
    ProgressBarState fileBar;

    QString pageText;  // current source's name or a status ("Analyze ok.")
    QString pageCountText;
    QString pagePercentText;
    ProgressBarState pageBar;

    int sourceCount = 0;   // sources in the job
    int doneCount = 0;     // sources finished (built or skipped)
    int builtCount = 0;    // sources that gave at least one page
    int failedCount = 0;   // sources that failed

    QString trayTip;  // "Building 42%" while the job runs in the background

    // Raised by every write, so a window can skip unchanged snapshots.
    std::uint64_t revision = 0;
};

// The locked snapshot. Writers pass a function that edits the fields; the
// lock is held only for that edit and for the copy out, never while either
// side does anything slow.
class JobProgress {
public:
    template <class Edit>
    void update(Edit&& edit)
    {
        std::optional<JobProgressSnapshot> written;
        {
            std::lock_guard lock(m_mutex);
            edit(m_snapshot);
            ++m_snapshot.revision;
            if (m_observer)
                written = m_snapshot;
        }
        if (written)
            m_observer(*written);
    }
    JobProgressSnapshot snapshot() const;
    std::uint64_t revision() const;

    // Called on the writer's thread after each update with what it wrote,
    // outside the lock: lets a test act at an exact point of a job (cancel
    // at its third page) instead of racing it from a timer. Set it before
    // the job starts.
    void setObserver(std::function<void(const JobProgressSnapshot&)> observer) { m_observer = std::move(observer); }

private:
    mutable std::mutex m_mutex;
    JobProgressSnapshot m_snapshot;
    std::function<void(const JobProgressSnapshot&)> m_observer;
};

// "k/n", the count text of the progress groups.
QString progressCountText(int done, int total);
// "p%", where p is done x 100 / total cut to an integer; "0%" when total is
// 0 or less; never above "100%".
QString progressPercentText(int done, int total);
int progressPercent(int done, int total);

}  // namespace tamvero::platform
