#include "platform/questiongate.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace tamvero::platform {

namespace {

std::atomic<bool> g_noScreen{false};
std::atomic<bool> g_ending{false};

// The questions on screen, innermost last (GUI thread only).
std::vector<QuestionGate::OpenQuestion*>& openQuestions()
{
    static std::vector<QuestionGate::OpenQuestion*> questions;
    return questions;
}

}  // namespace

QuestionAnswerer QuestionGate::answerer()
{
    if (g_ending.load(std::memory_order_acquire))
        return QuestionAnswerer::Ending;
    if (g_noScreen.load(std::memory_order_acquire))
        return QuestionAnswerer::NoScreen;
    return QuestionAnswerer::Person;
}

void QuestionGate::setNoScreen(bool noScreen) { g_noScreen.store(noScreen, std::memory_order_release); }

void QuestionGate::setEnding(bool ending)
{
    if (g_ending.exchange(ending, std::memory_order_acq_rel) || !ending)
        return;
    // Innermost first. A closer only asks its question to end (the nested
    // event loop returns once this call has returned), so none of them
    // leaves the list while it is walked; the copy guards against one that
    // does all the same.
    const std::vector<OpenQuestion*> open = openQuestions();
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        std::vector<OpenQuestion*>& still = openQuestions();
        if (std::find(still.begin(), still.end(), *it) == still.end())
            continue;
        std::function<void()> close = std::move((*it)->m_close);
        (*it)->m_close = nullptr;
        if (close)
            close();
    }
}

int QuestionGate::openCount() { return static_cast<int>(openQuestions().size()); }

QuestionGate::OpenQuestion::OpenQuestion(std::function<void()> close) : m_close(std::move(close))
{
    openQuestions().push_back(this);
}

QuestionGate::OpenQuestion::~OpenQuestion()
{
    std::vector<OpenQuestion*>& open = openQuestions();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

}  // namespace tamvero::platform
