#pragma once
// Work a test runs in a process of its own, started fresh.
//
// A test program holds threads (pools, Qt's, those earlier tests left), and
// a child fork()ed from it may inherit a lock another thread held at the
// fork: the allocator's, say, so that its first malloc waits forever. Only
// async-signal-safe calls are sound in such a child before it execs or
// _exits. A test that wants a process of its own (a resource limit of its
// own, say) therefore registers a function here and runs it in a fresh
// process: the test program executes itself anew, and its main runs the
// function instead of the tests. The two share no memory: what the function
// needs goes by its string arguments (paths, numbers), what it gives back by
// its exit status or files it writes.
//
//     TAMVERO_CHILD_FUNCTION(writeUnderLimit)(const std::vector<std::string>& args)
//     {
//         ...
//         return 0;  // the process's exit status
//     }
//     ...
//     EXPECT_EQ(runChild("writeUnderLimit", {dir.file("out.pdf")}), ChildEnd::exited(0));

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tamvero::test {

// A registered function: given the arguments runChild passed, returns the
// child's exit status (0 to 255).
using ChildFunction = int (*)(const std::vector<std::string>& args);

// Registers a function under a name, at static initialisation; a name
// registered twice ends the program at once (the child would be ambiguous).
class ChildRegistration {
public:
    ChildRegistration(const char* name, ChildFunction function);
};

// Defines a function and registers it under its own name.
#define TAMVERO_CHILD_FUNCTION(name)                                                                  \
    static int name(const std::vector<std::string>&);                                                 \
    static const ::tamvero::test::ChildRegistration name##ChildRegistration{#name, &name};             \
    static int name

// How a child ended: its exit status, or the signal that ended it.
struct ChildEnd {
    bool signalled = false;
    int value = 0;  // the exit status, or the signal's number
    std::string failure;  // why the child could not be started or waited for, if so

    static ChildEnd exited(int status) { return {false, status, {}}; }
    static ChildEnd killedBy(int signal) { return {true, signal, {}}; }
    bool operator==(const ChildEnd&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ChildEnd& end);

// Runs the function registered under `name` in a fresh process of this
// program with `args`, waits for it and says how it ended. The child shares
// the test's environment, working folder, resource limits and standard
// output and error.
ChildEnd runChild(const std::string& name, const std::vector<std::string>& args = {});

// The id of a process that has ended and was reaped: an id no process of
// this program holds (until the system hands it out anew). Its child only
// _exits, which is sound in a fork of a threaded process.
pid_t endedProcessId();

// Sends `signal` to process `pid` alone, as kill() does; false where it
// could not. An id of 0 or below sends nothing: kill() would signal the
// test program's whole process group (ctest and the tests it runs beside)
// or every process, and a QProcess that is not running gives 0 as its id.
bool signalProcess(long long pid, int signal);

// For the test programs' main functions, first thing: where the command
// line asks for a child, runs its function and gives the exit status the
// process ends with (a name not registered: 127); otherwise nothing.
std::optional<int> runChildIfAsked(int argc, char** argv);

}  // namespace tamvero::test
