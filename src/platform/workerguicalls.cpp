#include "platform/workerguicalls.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <condition_variable>
#include <mutex>

namespace tamvero::platform {

bool hasGuiThread() { return QCoreApplication::instance() != nullptr; }

bool isGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

struct WorkerGuiCallsState {
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
};

namespace {

// The GUI calls of the calling worker thread; null: they cannot be called
// off.
thread_local std::shared_ptr<WorkerGuiCallsState> t_workerCalls;

enum class QuestionStage { Waiting, Running, Answered, CalledOff };

// One question on its way to the GUI thread; shared by the asking worker and
// the call queued on the GUI thread, which may outlive the question when it
// is called off (the worker has gone on by then, so the call must not run).
struct Question {
    std::shared_ptr<WorkerGuiCallsState> calls;
    QuestionStage stage = QuestionStage::Waiting;
};

// Held by the queued call: a call destroyed without having run (the event
// loop dropped it at shutdown) releases its worker.
struct QueuedQuestion {
    std::shared_ptr<Question> question;
    ~QueuedQuestion()
    {
        if (!question)
            return;
        const std::lock_guard lock(question->calls->mutex);
        if (question->stage == QuestionStage::Waiting) {
            question->stage = QuestionStage::CalledOff;
            question->calls->changed.notify_all();
        }
    }
};

bool runUnlessCalledOff(QCoreApplication* app, const std::shared_ptr<WorkerGuiCallsState>& calls,
              const std::function<void()>& fn)
{
    auto question = std::make_shared<Question>();
    question->calls = calls;
    {
        const std::lock_guard lock(calls->mutex);
        if (calls->closed)
            return false;
    }
    auto queued = std::make_shared<QueuedQuestion>();
    queued->question = question;
    // fn is borrowed by reference: it runs only while the worker still waits.
    const bool posted = QMetaObject::invokeMethod(
        app,
        [queued, &fn] {
            Question& q = *queued->question;
            {
                const std::lock_guard lock(q.calls->mutex);
                if (q.stage != QuestionStage::Waiting)
                    return;
                q.stage = QuestionStage::Running;
            }
            fn();
            const std::lock_guard lock(q.calls->mutex);
            q.stage = QuestionStage::Answered;
            q.calls->changed.notify_all();
        },
        Qt::QueuedConnection);
    queued.reset();
    std::unique_lock lock(calls->mutex);
    if (!posted)
        return false;
    calls->changed.wait(lock, [&] {
        return question->stage == QuestionStage::Answered || question->stage == QuestionStage::CalledOff ||
               (calls->closed && question->stage == QuestionStage::Waiting);
    });
    if (question->stage == QuestionStage::Waiting)
        question->stage = QuestionStage::CalledOff;
    return question->stage == QuestionStage::Answered;
}

}  // namespace

WorkerGuiCalls::WorkerGuiCalls() : m_state(std::make_shared<WorkerGuiCallsState>()) {}

WorkerGuiCalls::~WorkerGuiCalls() = default;

void WorkerGuiCalls::close()
{
    const std::lock_guard lock(m_state->mutex);
    m_state->closed = true;
    m_state->changed.notify_all();
}

WorkerGuiCalls::Attachment::Attachment(const WorkerGuiCalls& calls) : m_previous(std::move(t_workerCalls))
{
    t_workerCalls = calls.m_state;
}

WorkerGuiCalls::Attachment::~Attachment() { t_workerCalls = std::move(m_previous); }

bool runOnGuiThread(const std::function<void()>& fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    if (QThread::currentThread() == app->thread()) {
        fn();
        return true;
    }
    if (t_workerCalls)
        return runUnlessCalledOff(app, t_workerCalls, fn);
    // The application object lives on the GUI thread for its whole life, so
    // it is the context of the call; the caller waits until fn has returned.
    // fn is borrowed by reference: it outlives the blocking call.
    return QMetaObject::invokeMethod(app, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

}  // namespace tamvero::platform
