#include "engine/toolworkers.h"

#include "platform/messagebox.h"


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
    if (m_thread.wasStarted())
        return false;
    m_running = true;
    const bool started = m_thread.start([this] {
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
    std::lock_guard lock(m_resultMutex);
    return m_result;
}

void ToolJobWorker::outcomeBox(ToolKind kind, const ToolJobResult& result, QString* text, QString* caption,
                               unsigned* type)
{
    *caption = toolCaption(kind);
    if (!result.cancelled && !result.created.isEmpty()) {
        *text = toolSuccessText(kind);
        *type = platform::MB_OK | platform::MB_ICONINFORMATION;
        if (!result.warnings.isEmpty()) {
            // Pages came with less than their sources hold: said, never hidden.
            *text += QStringLiteral("\n\n") + result.warnings.join(u'\n');
            *type = platform::MB_OK | platform::MB_ICONWARNING;
        }
    } else {
        *text = result.cancelled ? toolCancelledText(kind) : toolNothingCreatedText();
        *type = platform::MB_OK | platform::MB_ICONWARNING;
    }
}

void ToolJobWorker::Run()
{
    ToolJobResult outcome;
    {
        ToolJobEngine engine(m_input, m_control, m_progress, m_ui);
        engine.run();
        outcome = engine.result();
    }
    {
        std::lock_guard lock(m_resultMutex);
        m_result = outcome;
    }
    QString text, caption;
    unsigned type = 0;
    outcomeBox(m_input.kind, outcome, &text, &caption, &type);
    platform::messageBox(text, caption, type, m_ui.messageOwner());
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
    return nullptr;
}

}  // namespace tamvero::engine
