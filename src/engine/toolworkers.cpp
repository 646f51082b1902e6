/*
 * Runs one tool job on a worker thread: Run builds a ToolJobEngine, runs its pipeline, stores the
 * result under a mutex, then shows the end box composed from it and calls the done callback. The
 * destructor cancels a job still running and closes its GUI calls before joining, so a pending
 * question cannot deadlock the join. makeToolJobWorker picks the worker class from the input's
 * kind.
 */
#include "engine/toolworkers.h"

#include "platform/messagebox.h"

#include <algorithm>

namespace tamvero::engine {

ToolJobWorker::ToolJobWorker(ToolJobInput input, platform::JobControl& control,
                             platform::JobProgress& progress, ToolJobUi& ui, std::function<void()> done)
    : m_input(std::move(input)), m_control(control), m_progress(progress), m_ui(ui), m_done(std::move(done))
{
}

ToolJobWorker::~ToolJobWorker()
{
    // This may run on the GUI thread while the worker waits for its answer
    // to a question: the question is called off before the join, or the
    // two would wait for each other. A worker that has ended is untouched.
    if (m_running) {
        m_control.cancel();
        m_guiCalls.close();
    }
    Join();
}

bool ToolJobWorker::Start()
{
    // A worker starts once; a second call answers false, even after the first thread has ended.
    if (m_thread.wasStarted())
        return false;
    // Set before the thread starts so it cannot overwrite the false that Run stores at its end;
    // cleared again if the start fails.
    m_running = true;
    const bool started = m_thread.start([this] {
        // The attachment lasts for the whole of Run, so the destructor's close can call off a
        // question still waiting.
        const platform::WorkerGuiCalls::Attachment guiCalls(m_guiCalls);
        Run();
    });
    if (!started)
        m_running = false;
    return started;
}

void ToolJobWorker::Join() { m_thread.wait(); }

ToolJobResult ToolJobWorker::result() const
{
    // Run may write the result on the worker thread while another thread reads it.
    std::lock_guard lock(m_resultMutex);
    return m_result;
}

JobOutcome ToolJobWorker::outcome(ToolKind kind, const ToolJobResult& result)
{
    JobOutcome o;
    o.caption = toolCaption(kind);
    o.successText = toolSuccessText(kind);
    o.cancelledText = toolCancelledText(kind);
    o.nothingText = toolNothingCreatedText();
    o.countFormat = toolCountFormat(kind);
    o.finishedPrefix = toolFinishedPrefix(kind);
    o.sources = result.sources;
    o.sourcesDone = result.sourcesWithPages;
    o.cancelled = result.cancelled;
    o.written = result.created;
    o.problems = result.skipped;
    // A file whose source's line already names it (the source's only file
    // skipped or lost) is not said twice.
    for (const QString& line : result.notWritten) {
        // A skipped line ending in ": no file written: " followed by this line already names the
        // file, so this line is not added to problems.
        const QString asCause = QStringLiteral(": no file written: ") + line;
        if (std::none_of(result.skipped.begin(), result.skipped.end(),
                         [&](const QString& s) { return s.endsWith(asCause); }))
            o.problems.append(line);
    }
    o.warnings = result.warnings;
    o.notes = result.renamed;
    return o;
}

JobEndBox ToolJobWorker::outcomeBox(ToolKind kind, const ToolJobResult& result)
{
    return JobEndReport::compose(outcome(kind, result));
}

void ToolJobWorker::Run()
{
    ToolJobResult outcome;
    {
        // Scoped so the engine is destroyed before its result is published and the end box is
        // shown.
        ToolJobEngine engine(m_input, m_control, m_progress, m_ui);
        engine.run();
        outcome = engine.result();
    }
    {
        std::lock_guard lock(m_resultMutex);
        m_result = outcome;
    }
    const JobEndBox box = outcomeBox(m_input.kind, outcome);
    platform::messageBoxWithDetails(box.text, box.details, box.caption, box.type, m_ui.messageOwner());
    // Cleared only after the end box is answered, so a destructor running during the box still
    // cancels and closes the GUI calls.
    m_running = false;
    if (m_done)
        m_done();
}

std::unique_ptr<ToolJobWorker> makeToolJobWorker(ToolJobInput input, platform::JobControl& control,
                                                 platform::JobProgress& progress, ToolJobUi& ui,
                                                 std::function<void()> done)
{
    switch (input.kind) {
    case ToolKind::Merge:
        return std::make_unique<CPDFFileMergerWorker>(std::move(input), control, progress, ui, std::move(done));
    case ToolKind::Split:
        return std::make_unique<CPDFFileSplitterWorker>(std::move(input), control, progress, ui, std::move(done));
    case ToolKind::Extract:
        return std::make_unique<CPDFPageExtractorWorker>(std::move(input), control, progress, ui, std::move(done));
    case ToolKind::Remove:
        return std::make_unique<CPDFPageRemoverWorker>(std::move(input), control, progress, ui, std::move(done));
    }
    // Reached only with a kind outside the four enumerators.
    return nullptr;
}

}  // namespace tamvero::engine
