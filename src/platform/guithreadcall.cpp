#include "platform/guithreadcall.h"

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

struct GuiQuestionGateState {
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
};

namespace {

// The gate of the calling worker thread; null: its questions cannot be
// called off.
thread_local std::shared_ptr<GuiQuestionGateState> t_gate;

enum class QuestionStage { Waiting, Running, Answered, CalledOff };

// One question on its way to the GUI thread; shared by the asking worker and
// the call queued on the GUI thread, which may outlive the question when it
// is called off (the worker has gone on by then, so the call must not run).
struct Question {
    std::shared_ptr<GuiQuestionGateState> gate;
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
        const std::lock_guard lock(question->gate->mutex);
        if (question->stage == QuestionStage::Waiting) {
            question->stage = QuestionStage::CalledOff;
            question->gate->changed.notify_all();
        }
    }
};

bool runGated(QCoreApplication* app, const std::shared_ptr<GuiQuestionGateState>& gate,
              const std::function<void()>& fn)
{
    auto question = std::make_shared<Question>();
    question->gate = gate;
    {
        const std::lock_guard lock(gate->mutex);
        if (gate->closed)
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
                const std::lock_guard lock(q.gate->mutex);
                if (q.stage != QuestionStage::Waiting)
                    return;
                q.stage = QuestionStage::Running;
            }
            fn();
            const std::lock_guard lock(q.gate->mutex);
            q.stage = QuestionStage::Answered;
            q.gate->changed.notify_all();
        },
        Qt::QueuedConnection);
    queued.reset();
    std::unique_lock lock(gate->mutex);
    if (!posted)
        return false;
    gate->changed.wait(lock, [&] {
        return question->stage == QuestionStage::Answered || question->stage == QuestionStage::CalledOff ||
               (gate->closed && question->stage == QuestionStage::Waiting);
    });
    if (question->stage == QuestionStage::Waiting)
        question->stage = QuestionStage::CalledOff;
    return question->stage == QuestionStage::Answered;
}

}  // namespace

GuiQuestionGate::GuiQuestionGate() : m_state(std::make_shared<GuiQuestionGateState>()) {}

GuiQuestionGate::~GuiQuestionGate() = default;

void GuiQuestionGate::close()
{
    const std::lock_guard lock(m_state->mutex);
    m_state->closed = true;
    m_state->changed.notify_all();
}

GuiQuestionGate::Attachment::Attachment(const GuiQuestionGate& gate) : m_previous(std::move(t_gate))
{
    t_gate = gate.m_state;
}

GuiQuestionGate::Attachment::~Attachment() { t_gate = std::move(m_previous); }

bool runOnGuiThread(const std::function<void()>& fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    if (QThread::currentThread() == app->thread()) {
        fn();
        return true;
    }
    if (t_gate)
        return runGated(app, t_gate, fn);
    // The application object lives on the GUI thread for its whole life, so
    // it is the context of the call; the caller waits until fn has returned.
    // fn is borrowed by reference: it outlives the blocking call.
    return QMetaObject::invokeMethod(app, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

}  // namespace tamvero::platform
