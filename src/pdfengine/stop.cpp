#include "pdfengine/stop.h"

namespace pdfengine {

namespace {

// The innermost scope of this thread: the Context call in progress.
thread_local StopScope* t_scope = nullptr;

}  // namespace

StopScope::StopScope(const StopCheck& check, bool* stopped) : m_check(check), m_stopped(stopped), m_enclosing(t_scope)
{
    t_scope = this;
}

StopScope::~StopScope() { t_scope = m_enclosing; }

void pollStop()
{
    StopScope* scope = t_scope;
    while (scope != nullptr && !scope->m_check)
        scope = scope->m_enclosing;
    if (scope == nullptr || !scope->m_check())
        return;
    // Every call the stop leaves, from the innermost out to the one whose
    // check it was, is left incomplete.
    for (StopScope* left = t_scope; left != scope->m_enclosing; left = left->m_enclosing)
        if (left->m_stopped)
            *left->m_stopped = true;
    throw Stopped{};
}

}  // namespace pdfengine
