/*
 * Asks, in a forked child, whether a Qt platform list gives an application object with a screen,
 * unless the list only names platforms that fail cleanly or need no display.
 */
#include "app/platformprobe.h"

#include "app/programidentity.h"

#include <QByteArrayList>
#include <QGuiApplication>

#include <cerrno>
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tamvero::app {

namespace {

constexpr int kProbeSeconds = 20;

// The child: the application object on `platforms`, then its answer as the
// exit code (0: a screen), without running anything of the program's end.
[[noreturn]] void probeInChild(const QByteArray& platforms)
{
    // A request to end reaches the program, not its probe: the program's
    // handlers would write into the program's pipe.
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        std::signal(signalNumber, SIG_DFL);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // Every standard stream goes to /dev/null; if the open fails, the child keeps the inherited
    // streams.
    const int nowhere = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nowhere >= 0) {
        for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            ::dup2(nowhere, stream);
    }
    qputenv("QT_QPA_PLATFORM", platforms);
    QByteArray name = programName().toLocal8Bit();
    int argc = 1;
    char* argv[] = {name.data(), nullptr};
    // argc and argv live in this frame, which never returns, so they outlive the application
    // object as Qt requires.
    QGuiApplication application(argc, argv);
    ::_exit(QGuiApplication::primaryScreen() != nullptr ? 0 : 1);
}

}  // namespace

bool fallsBackByItself(const QByteArray& platforms)
{
    // "xcb:opt=1;wayland-egl" gives names xcb and wayland-egl and yields true; "eglfs" yields
    // false, and so does an empty list, whose only entry has an empty name.
    for (const QByteArray& entry : platforms.split(';')) {
        const qsizetype options = entry.indexOf(':');  // "xcb:option=value"
        const QByteArray name = (options < 0 ? entry : entry.left(options)).trimmed();
        if (name != "xcb" && !name.startsWith("wayland") && name != "offscreen" && name != "minimal")
            return false;
    }
    return true;
}

bool platformStartsWithScreen(const QByteArray& platforms)
{
    const pid_t child = ::fork();
    // A failed fork answers no screen.
    if (child < 0)
        return false;
    if (child == 0)
        probeInChild(platforms);
    int status = 0;
    // Polls every 10 ms; kProbeSeconds * 100 polls make about 20 s.
    const timespec step{0, 10'000'000};
    for (int waited = 0;; ++waited) {
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child)
            break;
        if (ended < 0 && errno != EINTR)
            return false;
        if (waited >= kProbeSeconds * 100) {
            ::kill(child, SIGKILL);
            // The killed child is waited for so it does not stay behind as a zombie.
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return false;
        }
        ::nanosleep(&step, nullptr);
    }
    // Only a normal exit with code 0, meaning a primary screen existed, counts; a crash or abort
    // in the child counts as no.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace tamvero::app
