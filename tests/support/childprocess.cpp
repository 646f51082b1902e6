#include "childprocess.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tamvero::test {

namespace {

// The command line's first argument that makes a test program a child:
// "--tamvero-child=<name>", the function's arguments after it.
constexpr std::string_view kChildOption = "--tamvero-child=";

std::map<std::string, ChildFunction>& registry()
{
    static std::map<std::string, ChildFunction> functions;
    return functions;
}

}  // namespace

ChildRegistration::ChildRegistration(const char* name, ChildFunction function)
{
    if (!registry().emplace(name, function).second) {
        std::fprintf(stderr, "child function %s registered twice\n", name);
        std::abort();
    }
}

std::ostream& operator<<(std::ostream& out, const ChildEnd& end)
{
    if (!end.failure.empty())
        return out << "not run: " << end.failure;
    return out << (end.signalled ? "ended by signal " : "exited with status ") << end.value;
}

ChildEnd runChild(const std::string& name, const std::vector<std::string>& args)
{
    if (registry().count(name) == 0)
        return {false, 0, "no child function " + name};
    // /proc/self/exe is this very program even where its file was replaced
    // or removed since it started.
    static const std::string self = "/proc/self/exe";
    const std::string option = std::string(kChildOption) + name;
    std::vector<char*> argv{const_cast<char*>(self.c_str()), const_cast<char*>(option.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // posix_spawn runs nothing of this program between its start and the
    // exec, so the threads of this one hold nothing of the new one.
    pid_t child = 0;
    if (const int error = ::posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), environ); error != 0)
        return {false, 0, std::string("posix_spawn: ") + std::strerror(error)};
    int status = 0;
    pid_t waited = 0;
    while ((waited = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited != child)
        return {false, 0, std::string("waitpid: ") + std::strerror(errno)};
    if (WIFSIGNALED(status))
        return ChildEnd::killedBy(WTERMSIG(status));
    return ChildEnd::exited(WEXITSTATUS(status));
}

pid_t endedProcessId()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return child;
}

bool signalProcess(long long pid, int signal)
{
    if (pid <= 0)
        return false;
    return ::kill(static_cast<pid_t>(pid), signal) == 0;
}

std::optional<int> runChildIfAsked(int argc, char** argv)
{
    if (argc < 2 || std::string_view(argv[1]).rfind(kChildOption, 0) != 0)
        return std::nullopt;
    const std::string name(std::string_view(argv[1]).substr(kChildOption.size()));
    const auto found = registry().find(name);
    if (found == registry().end()) {
        std::fprintf(stderr, "no child function %s in this program\n", name.c_str());
        return 127;
    }
    return found->second(std::vector<std::string>(argv + 2, argv + argc));
}

}  // namespace tamvero::test
