#include "engine/convertimagestopdfadmin.h"

#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tamvero::engine {

namespace {
// Below normal: the desktop stays responsive while the build runs.
constexpr int kBackgroundNice = 10;
}

CConvertImagesToPDFAdmin::CConvertImagesToPDFAdmin(std::function<void()> run) : m_run(std::move(run)) {}

CConvertImagesToPDFAdmin::~CConvertImagesToPDFAdmin() { Join(); }

bool CConvertImagesToPDFAdmin::Start()
{
    if (m_thread.wasStarted())
        return false;
    m_running = true;
    const bool started = m_thread.start([this] {
        m_tid = int(::syscall(SYS_gettid));
        m_run();
        m_running = false;
    });
    if (!started)
        m_running = false;
    return started;
}

bool CConvertImagesToPDFAdmin::LowerPriority()
{
    const int tid = m_tid.load();
    if (!m_running || tid == 0)
        return false;
    // On Linux a nice value belongs to a thread when named by its id.
    return ::setpriority(PRIO_PROCESS, id_t(tid), kBackgroundNice) == 0;
}

std::optional<int> CConvertImagesToPDFAdmin::Priority() const
{
    const int tid = m_tid.load();
    if (!m_running || tid == 0)
        return std::nullopt;
    // -1 is both a nice value and the error answer: errno tells them apart.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, id_t(tid));
    if (nice == -1 && errno != 0)
        return std::nullopt;
    return nice;
}

void CConvertImagesToPDFAdmin::Join() { m_thread.wait(); }

}  // namespace tamvero::engine
