// Runs one tool job on the engine, without windows: for the tools benchmark
// (bench/tools.sh) and for trying every tool from a shell.
//   bench_tools_jobs merge <output.pdf> <source.pdf>...
//   bench_tools_jobs split <source.pdf> <output folder> [<pages per part>]
//   bench_tools_jobs extract <pages> <output folder> <source.pdf>...
//   bench_tools_jobs extract-each <pages> <output folder> <source.pdf>...
//   bench_tools_jobs remove <pages> <output folder> <source.pdf>...
// <pages> is a page list as the tools' dialogs take it ("1-3, 7"); extract
// writes the pages of a source into one file, extract-each a file per page.
// Standard output gets "<n> files written"; standard error one line for each
// warning ("warning: ...": what pages lost, links to pages not in their file
// among it, and page numbers past a source's end), source that gave no file
// ("skipped: ...", with its cause) and file not written ("not written:
// ...": it could not be created, written or named, with the system's
// reason, or it existed and was skipped). The exit code is 1 when no file
// was written or one was not, 2 for a wrong call.
// With TAMVERO_BENCH_CANCEL_ON_SIGNAL=1 in the environment, SIGTERM,
// SIGINT, SIGHUP and SIGQUIT cancel the job as the program's request to end
// does; a cancelled run prints the text of the box that ends the job in a
// window ("cancelled: ..." lines: what was kept) and exits with 1, so that
// a stop can be timed from the signal to the end. Not by default: the
// thread that takes the signals makes the process one of several threads,
// and libstdc++ then counts every shared pointer's references with atomic
// operations, which a run of one thread skips (twice the time on a page
// of 40 001 parts): the benchmarks' figures would no longer compare with
// those before.
#include "engine/tooljobs.h"
#include "engine/toolworkers.h"
#include "platform/jobcontrol.h"
#include "settings/pagerangeparser.h"
#include "sysfile/openfilelimit.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include <signal.h>

using namespace tamvero;

namespace {

class SilentUi : public engine::ToolJobUi {
public:
    QObject* messageOwner() const override { return nullptr; }
    engine::NewFileNameAnswer askNewFileName(const QString&) override { return {true, 1, {}}; }
    engine::OwnerPasswordAnswer askOwnerPassword(const QString&) override { return {}; }
};

int usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s merge <output.pdf> <source.pdf>...\n"
                 "       %s split <source.pdf> <output folder> [<pages per part>]\n"
                 "       %s extract|extract-each|remove <pages> <output folder> <source.pdf>...\n",
                 program, program, program);
    return 2;
}

QString argument(const char* text) { return QString::fromLocal8Bit(text); }

void addSources(engine::ToolJobInput& input, int first, int argc, char** argv)
{
    for (int i = first; i < argc; ++i)
        input.sources.push_back({argument(argv[i]), {}});
}

// The job's input from the command line; nullopt for a wrong call.
std::optional<engine::ToolJobInput> inputOf(int argc, char** argv)
{
    if (argc < 4)
        return std::nullopt;
    const std::string tool = argv[1];
    engine::ToolJobInput input;
    if (tool == "merge") {
        input.kind = engine::ToolKind::Merge;
        input.destinationPath = argument(argv[2]);
        addSources(input, 3, argc, argv);
    } else if (tool == "split") {
        if (argc > 5)
            return std::nullopt;
        const int perPart = argc == 5 ? std::atoi(argv[4]) : 1;
        if (perPart < 1)
            return std::nullopt;
        input.kind = engine::ToolKind::Split;
        input.sources.push_back({argument(argv[2]), {}});
        input.folder = argument(argv[3]);
        input.split.splitMode = 1;  // `perPart` pages in each part, of all pages
        input.split.pagesPerPart = perPart;
    } else if (tool == "extract" || tool == "extract-each" || tool == "remove") {
        if (argc < 5)
            return std::nullopt;
        input.kind = tool == "remove" ? engine::ToolKind::Remove : engine::ToolKind::Extract;
        input.pages.rangeMode = 2;
        input.pages.pageRanges = settings::parsePageNumberText(argument(argv[2]));
        if (input.pages.pageRanges.empty())
            return std::nullopt;
        input.pages.pagesToOneFile = tool == "extract" ? 1 : 0;
        input.folder = argument(argv[3]);
        addSources(input, 4, argc, argv);
    } else {
        return std::nullopt;
    }
    return input;
}

void printLines(const char* label, const QStringList& lines)
{
    for (const QString& line : lines)
        std::fprintf(stderr, "%s: %s\n", label, line.toLocal8Bit().constData());
}

// Blocks the signals that end programs in this thread and those it starts,
// and cancels the job once one of them comes (taken on a thread of its own
// with sigwait, which the job's threads never see).
class CancelOnSignal {
public:
    explicit CancelOnSignal(platform::JobControl& control) : m_control(control)
    {
        sigemptyset(&m_signals);
        // SIGUSR1 only ends the waiting (see the destructor).
        for (const int number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1})
            sigaddset(&m_signals, number);
        pthread_sigmask(SIG_BLOCK, &m_signals, nullptr);
        m_thread = std::thread([this] {
            int number = 0;
            while (sigwait(&m_signals, &number) == 0 && number != SIGUSR1)
                m_control.cancel();
        });
    }
    ~CancelOnSignal()
    {
        pthread_kill(m_thread.native_handle(), SIGUSR1);
        m_thread.join();
    }
    CancelOnSignal(const CancelOnSignal&) = delete;
    CancelOnSignal& operator=(const CancelOnSignal&) = delete;

private:
    platform::JobControl& m_control;
    sigset_t m_signals;
    std::thread m_thread;
};

}  // namespace

int main(int argc, char** argv)
{
    tamvero::sysfile::raiseOpenFileLimit();  // as the program does
    std::optional<engine::ToolJobInput> input = inputOf(argc, argv);
    if (!input)
        return usage(argv[0]);
    input->skipUnsupportedFile = 1;
    platform::JobControl control(engine::toolJobStates(input->kind));
    platform::JobProgress progress;
    SilentUi ui;
    engine::ToolJobResult result;
    {
        std::optional<CancelOnSignal> cancelOnSignal;
        if (const char* on = std::getenv("TAMVERO_BENCH_CANCEL_ON_SIGNAL"); on && std::strcmp(on, "1") == 0)
            cancelOnSignal.emplace(control);
        engine::ToolJobEngine job(*input, control, progress, ui);
        job.run();
        result = job.result();
    }
    if (result.cancelled) {
        // What the window would say: the job, what it kept.
        const engine::JobEndBox box = engine::ToolJobWorker::outcomeBox(input->kind, result);
        for (const QString& line : box.text.split(u'\n'))
            if (!line.isEmpty())
                std::fprintf(stderr, "cancelled: %s\n", line.toLocal8Bit().constData());
    }
    std::printf("%lld files written\n", static_cast<long long>(result.created.size()));
    printLines("warning", result.warnings);
    printLines("skipped", result.skipped);
    // A run that lost a file measured something else than the job.
    printLines("not written", result.notWritten);
    return result.cancelled || result.created.isEmpty() || !result.notWritten.isEmpty() ? 1 : 0;
}
