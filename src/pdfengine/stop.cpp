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
    if (scope == nullptr || !scope->m_check || !scope->m_check())
        return;
    if (scope->m_stopped)
        *scope->m_stopped = true;
    throw Stopped{};
}

}  // namespace pdfengine
