#include "engine/convertimagestopdfadmin.h"

#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <system_error>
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
    if (m_thread.joinable())
        return false;
    m_running = true;
    try {
        m_thread = std::thread([this] {
            m_tid = int(::syscall(SYS_gettid));
            m_run();
            m_running = false;
        });
    } catch (const std::system_error&) {
        m_running = false;
        return false;
    }
    return true;
}

bool CConvertImagesToPDFAdmin::LowerPriority()
{
    const int tid = m_tid.load();
    if (!m_running || tid == 0)
        return false;
    // On Linux a nice value belongs to a thread when named by its id.
    return ::setpriority(PRIO_PROCESS, id_t(tid), kBackgroundNice) == 0;
}

int CConvertImagesToPDFAdmin::Priority() const
{
    const int tid = m_tid.load();
    if (tid == 0)
        return 0;
    errno = 0;
    return ::getpriority(PRIO_PROCESS, id_t(tid));
}

void CConvertImagesToPDFAdmin::Join()
{
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

}  // namespace tamvero::engine
