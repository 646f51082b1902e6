#include "platform/terminationrequests.h"

#include <array>
#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace tamvero::platform {

namespace {

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// The pipe's ends; -1 until the handlers are installed. Written by the handler,
// which may only make async-signal-safe calls.
int g_pipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char code = static_cast<unsigned char>(signalNumber);
    if (g_pipe[1] >= 0) {
        const ssize_t written = ::write(g_pipe[1], &code, 1);
        static_cast<void>(written);  // a full pipe holds a request already
    }
    errno = savedErrno;
}

void setAction(int signalNumber, void (*handler)(int), int flags)
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
}

}  // namespace

bool TerminationRequests::installHandlers()
{
    if (g_pipe[0] >= 0)
        return true;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return false;
    }
    // No SA_RESETHAND: a repeated signal is a repeated request.
    for (int signalNumber : kSignals)
        setAction(signalNumber, onTerminationSignal, SA_RESTART);
    return true;
}

TerminationRequests::TerminationRequests(QObject* parent) : QObject(parent)
{
    if (!installHandlers())
        return;
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TerminationRequests::readPipe);
}

// The handlers and the pipe stay: a signal that comes while the process
// ends changes nothing.
TerminationRequests::~TerminationRequests() = default;

void TerminationRequests::readPipe()
{
    if (!m_notifier)
        return;
    unsigned char codes[16];
    ssize_t got = 0;
    while ((got = ::read(g_pipe[0], codes, sizeof codes)) > 0) {
        for (ssize_t i = 0; i < got; ++i)
            Q_EMIT requested(codes[i]);
    }
}

}  // namespace tamvero::platform
