#pragma once
// The worker threads of the four PDF tools. A tool's progress dialog owns
// one worker per run: the worker runs the tool's pipeline with a
// ToolJobEngine on its own stack, reports the outcome in a box owned by the
// dialog, and then calls `done` (the dialog ends on it and joins the
// worker afterwards; see platform/workerguicalls.h for why never before).
//
// The worker's questions (continue prompts, new names, owner passwords, the
// outcome box) go through its own WorkerGuiCalls: destroying the worker
// calls off a question still waiting for the GUI thread and every later
// one (they answer their refusal), cancels the job and then joins, so the
// GUI thread never waits for a worker that waits for it.
//
// The outcome box (jobendreport.h): the tool's success text where every
// source gave its pages and every file was written, with the job's warning
// lines below it when pages came with less than their sources hold and the
// lines of files that took another name than their own; otherwise the
// cancel text, "No PDF file has been created." or a count of the sources
// that went into files ("1 of 2 source PDF files were merged."), what was
// kept, and the lines of the sources and files lost, each with its cause.
// The details hold every line of the result.
#include "engine/jobendreport.h"
#include "engine/tooljobs.h"
#include "platform/jobcontrol.h"
#include "platform/jobthread.h"
#include "platform/workerguicalls.h"

#include <atomic>
#include <functional>
#include <mutex>

namespace tamvero::engine {

class ToolJobWorker {
public:
    ToolJobWorker(ToolJobInput input, platform::JobControl& control, platform::JobProgress& progress,
                  ToolJobUi& ui, std::function<void()> done);
    virtual ~ToolJobWorker();  // calls off its questions, cancels and joins
    ToolJobWorker(const ToolJobWorker&) = delete;
    ToolJobWorker& operator=(const ToolJobWorker&) = delete;

    // Starts the thread; false when it could not be created.
    bool Start();
    // Waits until the job body has returned (see platform::JobThread).
    void Join();
    // The worker's flags: running while its thread works, paused while it
    // waits at a checkpoint of a paused job.
    bool IsRunning() const { return m_running.load(); }
    bool IsPaused() const { return m_control.isWorkerHeld(); }
    // Valid once done has been called.
    ToolJobResult result() const;

    // What a finished job did, and the box that reports it.
    static JobOutcome outcome(ToolKind kind, const ToolJobResult& result);
    static JobEndBox outcomeBox(ToolKind kind, const ToolJobResult& result);

private:
    void Run();

    ToolJobInput m_input;
    platform::JobControl& m_control;
    platform::JobProgress& m_progress;
    ToolJobUi& m_ui;
    std::function<void()> m_done;
    platform::WorkerGuiCalls m_guiCalls;
    platform::JobThread m_thread;
    std::atomic<bool> m_running{false};
    mutable std::mutex m_resultMutex;
    ToolJobResult m_result;
};

// One worker class per tool, as the progress dialogs name them.
class CPDFFileMergerWorker : public ToolJobWorker {
public:
    using ToolJobWorker::ToolJobWorker;
};
class CPDFFileSplitterWorker : public ToolJobWorker {
public:
    using ToolJobWorker::ToolJobWorker;
};
class CPDFPageExtractorWorker : public ToolJobWorker {
public:
    using ToolJobWorker::ToolJobWorker;
};
class CPDFPageRemoverWorker : public ToolJobWorker {
public:
    using ToolJobWorker::ToolJobWorker;
};

// The worker of a tool.
std::unique_ptr<ToolJobWorker> makeToolJobWorker(ToolJobInput input, platform::JobControl& control,
                                                 platform::JobProgress& progress, ToolJobUi& ui,
                                                 std::function<void()> done);

}  // namespace tamvero::engine
