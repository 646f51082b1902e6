// Runs one tool job on the engine, without windows, for the tools
// benchmark (bench/tools.sh):
//   bench_tools_jobs merge <output.pdf> <source.pdf>...
//   bench_tools_jobs split <source.pdf> <output folder>
#include "engine/tooljobs.h"
#include "platform/jobcontrol.h"
#include "platform/pathutil.h"
#include "sysfile/openfilelimit.h"

#include <QString>

#include <cstdio>
#include <cstring>

using namespace tamvero;

namespace {

class SilentUi : public engine::ToolJobUi {
public:
    QObject* messageOwner() const override { return nullptr; }
    engine::NewFileNameAnswer askNewFileName(const QString&) override { return {true, 1, {}}; }
    engine::OwnerPasswordAnswer askOwnerPassword(const QString&) override { return {}; }
};

}  // namespace

int main(int argc, char** argv)
{
    tamvero::sysfile::raiseOpenFileLimit();  // as the program does
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s merge <out> <src>... | split <src> <folder>\n", argv[0]);
        return 2;
    }
    engine::ToolJobInput input;
    if (std::strcmp(argv[1], "merge") == 0) {
        input.kind = engine::ToolKind::Merge;
        input.destinationPath = QString::fromLocal8Bit(argv[2]);
        for (int i = 3; i < argc; ++i)
            input.sources.push_back({QString::fromLocal8Bit(argv[i]), {}});
    } else {
        input.kind = engine::ToolKind::Split;
        input.sources.push_back({QString::fromLocal8Bit(argv[2]), {}});
        input.folder = QString::fromLocal8Bit(argv[3]);
        input.split = {1, 1, 1, 0, 1, 1};  // one page in each part
    }
    input.skipUnsupportedFile = 1;
    platform::JobControl control(engine::toolJobStates(input.kind));
    platform::JobProgress progress;
    SilentUi ui;
    engine::ToolJobEngine job(input, control, progress, ui);
    job.run();
    const engine::ToolJobResult result = job.result();
    std::printf("%lld files written\n", static_cast<long long>(result.created.size()));
    // A run that lost a file measured something else than the job.
    for (const QString& line : result.notWritten)
        std::fprintf(stderr, "%s\n", qPrintable(line));
    return result.created.isEmpty() || !result.notWritten.isEmpty() ? 1 : 0;
}
