// A process of its own, since its subject is the end of the application
// object: the list work pool's work must have ended when that object is
// gone (before exit() tears down the libraries the work may be inside),
// including work given by work, and work given afterwards runs at once.
// Answers 0 when all holds, 1 with the reasons on stderr otherwise.
#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "filelists/listworkers.h"

namespace {

// Static: a broken pool could still run the work after main() returns.
std::atomic<bool> g_slowWorkEnded{false};
std::atomic<bool> g_givenByWorkEnded{false};

void slowly() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

}  // namespace

int main(int argc, char** argv)
{
    using tamvero::filelists::runListWork;
    {
        QCoreApplication application(argc, argv);
        runListWork([] {
            slowly();
            g_slowWorkEnded.store(true);
        });
        runListWork([] {
            slowly();
            runListWork([] {
                slowly();
                g_givenByWorkEnded.store(true);
            });
        });
    }
    bool ranAtOnce = false;
    runListWork([&ranAtOnce] { ranAtOnce = true; });

    int failures = 0;
    const auto check = [&failures](bool holds, const char* what) {
        if (!holds) {
            std::fprintf(stderr, "FAILED: %s\n", what);
            ++failures;
        }
    };
    check(g_slowWorkEnded.load(), "work given had ended when the application object was gone");
    check(g_givenByWorkEnded.load(), "work given by work had ended when the application object was gone");
    check(ranAtOnce, "work given with no application object ran at once");
    return failures == 0 ? 0 : 1;
}
