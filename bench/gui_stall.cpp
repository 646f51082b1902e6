// How long the GUI thread stops answering while the real widgets work: the
// file browser list listing a folder of many files and filling its PDF
// columns, a click on each of its column headers, a build asked while it
// lists, and its destruction; the build list adding the same folder, its
// header clicks and its destruction; a build of images into one PDF, one
// into a PDF per image while settings change (written behind), and a split
// of a long PDF, with their progress dialogs. A zero-interval timer ticks on the
// GUI thread throughout; its worst gap in each phase is the longest the
// window could not repaint or take input.
//
// An event loop that does nothing has gaps of its own (the scheduler, other
// programs): before each phase the loop idles a while, and the worst gap
// then is the floor printed beside the phase. The goal is on the stall above
// that floor. Run with a throw-away XDG_CONFIG_HOME, on an X server
// (QT_QPA_PLATFORM=xcb: icon themes and fonts as users have them) or
// offscreen.
//
//   bench_gui_stall images <folder> <count> <width> <height>   writes JPEGs
//   bench_gui_stall run <listing folder> <image folder> <long PDF> <split folder>
#include "app/buildsourcecollector.h"
#include "browser/ui/rightfilelistview.h"
#include "engine/pdfconverterdialog.h"
#include "engine/tooljobs.h"
#include "engine/ui/buildjobdialog.h"
#include "filelists/ui/dragdropfilelistview.h"
#include "filelists/ui/sortheaderctrl.h"
#include "platform/messagebox.h"
#include "platform/profilestore.h"
#include "platform/profilewritebehind.h"
#include "tools/ui/toolprogressdialog.h"
#include "benchdata.h"
#include "sortwait.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tamvero;

namespace {

constexpr double kStallGoalMs = 50.0;  // above the idle floor
constexpr double kWarmListingGoalMs = 1000.0;
constexpr const char* kSetUp = "set-up";
constexpr const char* kIdle = "idle";
constexpr int kIdleMs = 500;  // the idle window before each phase
// After its work a phase lets the window paint what changed.
constexpr int kAfterPhaseMs = 150;

double msSince(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

// The zero-interval timer and the gaps between its ticks, per phase. A gap
// is charged to the phase in force when it ends.
class StallMeter : public QObject {
public:
    struct Phase {
        std::string name;
        double floorMs = 0;  // the worst gap of the idle window before it
        double worstMs = 0;
        double worstEndsAtMs = 0;  // from the phase's start: tells a stall at the start from one at the end
        // The most CPU time the GUI thread used between two ticks: on a busy
        // machine a gap is longer than the work in it, this is the work.
        double worstCpuMs = 0;
        double lengthMs = 0;
        int overGoal = 0;
        long ticks = 0;
        bool measured() const { return name != kSetUp && name != kIdle && name != "end"; }
    };

    StallMeter()
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_clock.start();
        m_last = m_clock.nsecsElapsed();
        m_timer.start();
    }

    // The event loop idles for kIdleMs; then the phase begins, with that
    // window's worst gap as its floor.
    void beginPhase(const std::string& name);
    // A phase of the bench's own (making widgets, between phases).
    void beginUnmeasured(const char* name)
    {
        tick();  // the gap before belongs to the phase before
        m_phases.push_back({name});
        m_phaseStart = m_last;
    }
    const std::vector<Phase>& phases() const { return m_phases; }

    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const double gap = static_cast<double>(now - m_last) / 1e6;
        m_last = now;
        const qint64 cpu = threadCpuNs();
        const double gapCpu = static_cast<double>(cpu - m_lastCpu) / 1e6;
        m_lastCpu = cpu;
        if (m_phases.empty())
            return;
        Phase& phase = m_phases.back();
        ++phase.ticks;
        phase.lengthMs = static_cast<double>(now - m_phaseStart) / 1e6;
        if (gap > phase.worstMs) {
            phase.worstMs = gap;
            phase.worstEndsAtMs = phase.lengthMs;
        }
        phase.worstCpuMs = std::max(phase.worstCpuMs, gapCpu);
        if (gap > phase.floorMs + kStallGoalMs)
            ++phase.overGoal;
        if (m_traceFromMs > 0 && (gap >= m_traceFromMs || gapCpu >= m_traceFromMs))
            traceGap(gap, gapCpu, phase.name);
    }

private:
    // With TAMVERO_BENCH_STALL_TRACE=<ms>, every gap of that length or more
    // (or with that much CPU time) is printed with its CLOCK_MONOTONIC end,
    // to be matched with a profiler's samples (perf record -k
    // CLOCK_MONOTONIC).
    static void traceGap(double gapMs, double cpuMs, const std::string& phase)
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::fprintf(stderr, "stall %.1f ms ending at %lld.%09ld s, cpu %.1f ms (%s)\n", gapMs,
                     static_cast<long long>(now.tv_sec), now.tv_nsec, cpuMs, phase.c_str());
    }

    static qint64 threadCpuNs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }

    const double m_traceFromMs = qEnvironmentVariableIntValue("TAMVERO_BENCH_STALL_TRACE");
    qint64 m_lastCpu = threadCpuNs();
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_phaseStart = 0;
    std::vector<Phase> m_phases;
};

// Answers every box with its default button, as a user pressing Enter.
class DefaultAnswers : public platform::MessageBoxPresenter {
public:
    platform::MessageBoxResult present(const platform::MessageBoxRequest& request) override
    {
        return {platform::messageBoxDefaultButton(request.type), request.checked};
    }
};

class SilentToolUi : public engine::ToolJobUi {
public:
    explicit SilentToolUi(QObject* owner) : m_owner(owner) {}
    QObject* messageOwner() const override { return m_owner; }
    engine::NewFileNameAnswer askNewFileName(const QString&) override { return {true, 1, {}}; }
    engine::OwnerPasswordAnswer askOwnerPassword(const QString&) override { return {}; }

private:
    QObject* m_owner;
};

// Runs the event loop until `done` holds (or a minute has passed).
bool waitUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 600000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Lets a window that was just shown paint for the first time (styles,
// fonts and icons load then), which belongs to the set-up, not to a phase.
void settle(int ms = 300)
{
    QElapsedTimer timer;
    timer.start();
    waitUntil([&] { return timer.elapsed() >= ms; });
}

void StallMeter::beginPhase(const std::string& name)
{
    beginUnmeasured(kIdle);
    settle(kIdleMs);
    tick();
    const double floor = m_phases.back().worstMs;
    m_phases.push_back({name, floor});
    m_phaseStart = m_last;
}

void figure(const char* what, double ms, double goalMs)
{
    std::printf("%-44s %9.1f ms   goal <= %4.0f ms  %s\n", what, ms, goalMs, ms <= goalMs ? "ok" : "MISSED");
}

void figure(const char* what, double ms) { std::printf("%-44s %9.1f ms\n", what, ms); }

int writeImages(const QString& folder, int count, int width, int height)
{
    QDir().mkpath(folder);
    QImage image(width, height, QImage::Format_RGB32);
    for (int i = 0; i < count; ++i) {
        image.fill(QColor::fromHsv(i % 360, 160, 220));
        if (!image.save(folder + QStringLiteral("/img%1.jpg").arg(i, 5, 10, QLatin1Char('0')), "JPEG", 85))
            return 1;
    }
    return 0;
}

// A click on each column header in turn (the first sorts ascending), each
// measured from the click until the rows show their new order.
// With TAMVERO_BENCH_STALL_SORT_AT_ONCE=1 every sort runs on the GUI
// thread, as all did before they went to a worker: the figures to compare.
void clickEveryHeader(StallMeter& meter, const std::string& list, QHeaderView& header, filelists::FileListCore& core)
{
    if (qEnvironmentVariableIntValue("TAMVERO_BENCH_STALL_SORT_AT_ONCE") == 1)
        core.setBackgroundSortFrom(std::numeric_limits<std::size_t>::max());
    std::printf("%s: header clicks, until the rows show their new order:\n", list.c_str());
    for (int column = 0; column < core.profile().columnCount(); ++column) {
        const QString heading = core.profile().columns[std::size_t(column)].heading;
        meter.beginPhase(list + ": header click, " + heading.toStdString());
        QElapsedTimer timer;
        timer.start();
        Q_EMIT header.sectionClicked(column);
        bench::waitUntilSorted(core);
        std::printf("  %-42s %9.1f ms\n", heading.toUtf8().constData(), msSince(timer));
        settle(kAfterPhaseMs);
    }
}

int browserListing(StallMeter& meter, const QString& folder)
{
    auto list = std::make_unique<browser::CRightFileListView>(1424, platform::ProfileStore::application());
    list->resize(1000, 600);
    list->show();
    settle();

    // The first listing of the process (the icons, types and collation are
    // set up then); the system's cache may still hold the folder, which the
    // script cannot drop without root. The folder is listed on a worker
    // thread: its rows join the list in batches.
    meter.beginPhase("file browser: first listing + PDF columns");
    QElapsedTimer timer;
    timer.start();
    list->SetCurrentFolder(folder);
    list->ListFolder(folder);
    const double call = msSince(timer);
    if (!waitUntil([&] { return list->core().rowCount() > 1 || !list->isListing(); }))
        return 1;
    const double firstRows = msSince(timer);
    if (!waitUntil([&] { return !list->isListing(); }))
        return 1;
    const double shown = msSince(timer);
    const int rows = list->core().rowCount();
    if (!waitUntil([&] { return list->pendingPdfReads() == 0; }))
        return 1;
    const double filled = msSince(timer);
    settle(kAfterPhaseMs);

    std::vector<double> warm;
    meter.beginPhase("file browser: warm listings");
    for (int round = 0; round < 3; ++round) {
        timer.restart();
        list->ListFolder(folder);
        waitUntil([&] { return !list->isListing(); });
        warm.push_back(msSince(timer));
        waitUntil([&] { return list->pendingPdfReads() == 0; });
    }
    std::sort(warm.begin(), warm.end());
    std::printf("file browser list: %d rows\n", rows);
    figure("  first listing: the call itself", call);
    figure("  first listing: first rows shown", firstRows);
    figure("  first listing: every row shown", shown);
    figure("  every PDF column filled", filled);
    figure("  warm listing, every row shown (median of 3)", warm[1], kWarmListingGoalMs);

    clickEveryHeader(meter, "file browser", list->GetSortHeaderCtrl(), list->core());

    // "Build all" asked as the listing starts: as the build command does, the
    // sources are taken once every row is in, in the order shown, in turns.
    meter.beginPhase("file browser: build asked during a listing");
    timer.restart();
    list->ListFolder(folder);
    std::vector<engine::BuildSource> sources;
    QObject context;
    app::BuildSourceCollector collector;
    list->whenListed(&context, [&] {
        QTimer::singleShot(0, &context, [&] {
            const std::vector<filelists::FileListItem*>& listed = list->core().GetItemPointers();
            collector.start(list->core(), {listed.begin(), listed.end()},
                            [&](std::vector<engine::BuildSource> taken) { sources = std::move(taken); });
        });
    });
    const double asked = msSince(timer);
    if (!waitUntil([&] { return !sources.empty(); }))
        return 1;
    std::printf("build asked during a listing: %zu sources\n", sources.size());
    figure("  the request itself", asked);
    figure("  the sources taken", msSince(timer));
    waitUntil([&] { return list->pendingPdfReads() == 0; });
    settle(kAfterPhaseMs);
    // The build's copy goes when the build ends, which is not measured here.
    meter.beginUnmeasured(kSetUp);
    sources = {};

    meter.beginPhase("file browser: list of " + std::to_string(rows) + " rows destroyed");
    list.reset();
    settle(kAfterPhaseMs);
    return 0;
}

int buildListAdding(StallMeter& meter, const QString& folder)
{
    auto list = std::make_unique<filelists::CDragDropFileListView>();
    list->resize(1000, 400);
    list->show();
    settle();
    meter.beginPhase("build list: adding the folder");
    QElapsedTimer timer;
    timer.start();
    list->addPaths({folder}, filelists::AddMode::Folder);
    if (!waitUntil([&] { return !list->isAdding(); }))
        return 1;
    const int rows = list->core().rowCount();
    std::printf("build list: %d rows\n", rows);
    figure("  folder added, PDF information read", msSince(timer));
    settle(kAfterPhaseMs);

    clickEveryHeader(meter, "build list", list->sortHeader(), list->core());

    meter.beginPhase("build list: list of " + std::to_string(rows) + " rows destroyed");
    list.reset();
    settle(kAfterPhaseMs);
    return 0;
}

// The images of the folder built with the build dialog: all into one PDF
// (buildMode 1) or one PDF per image (0), which commits each PDF with a sync
// of the file system; `rounds` builds in a row, each with its own dialog.
// `started` runs once the phase has begun.
int buildWithDialog(StallMeter& meter, const QString& folder, int buildMode, const std::string& phase,
                    const std::function<void()>& started = {}, int rounds = 1)
{
    engine::BuildJobInput input;
    input.currentFolder = folder;
    input.jobTypes = QStringLiteral(".jpg .jpeg ");
    input.general.buildMode = buildMode;
    input.general.nameOption = buildMode;
    input.general.name = QStringLiteral("all");
    input.general.existingFilePolicy = 1;
    for (const QFileInfo& info : QDir(folder).entryInfoList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
        input.sources.push_back({info.filePath(), info.fileName(), info.size()});
    input.sourceCount = int(input.sources.size());
    auto dialog = std::make_unique<engine::ui::BuildJobDialog>();
    auto job = std::make_unique<engine::CPDFConverterDialog>(input, nullptr, *dialog);
    meter.beginPhase(phase);
    if (started)
        started();
    QElapsedTimer timer;
    timer.start();
    int built = 0;
    for (int round = 0; round < rounds; ++round) {
        if (round > 0) {
            job.reset();
            dialog = std::make_unique<engine::ui::BuildJobDialog>();
            job = std::make_unique<engine::CPDFConverterDialog>(input, nullptr, *dialog);
        }
        dialog->setOpenHandler([](const QString&) {});
        dialog->setRefreshHandler([] {});
        if (!dialog->runJob(*job))
            return 1;
        built += job->builtCount();
    }
    std::printf("%s: %d images\n", phase.c_str(), built);
    figure("  build with its dialog", msSince(timer));
    meter.beginPhase(phase + ": dialog and job destroyed");
    job.reset();
    dialog.reset();
    return built > 0 ? 0 : 1;
}

// Settings changed every 100 ms on the GUI thread through a one-to-one build,
// written behind as the program does: each save takes the profile's lock and
// syncs its file and folder while the build's commits sync the file system.
// With TAMVERO_BENCH_STALL_SAVE_ON_GUI=1 the saves run on the GUI thread
// once a second, as they did before they went to a thread of their own: the
// figures to compare.
int buildChangingSettings(StallMeter& meter, const QString& folder)
{
    platform::ProfileStore& profile = platform::ProfileStore::application();
    const bool savesOnGui = qEnvironmentVariableIntValue("TAMVERO_BENCH_STALL_SAVE_ON_GUI") == 1;
    std::optional<platform::ProfileWriteBehind> writeBehind;
    QTimer saving;
    saving.setInterval(platform::ProfileWriteBehind::kDelayMs);
    QObject::connect(&saving, &QTimer::timeout, [&profile] { profile.save(); });
    if (!savesOnGui)
        writeBehind.emplace(profile);
    int changes = 0;
    QTimer changing;
    changing.setInterval(100);
    QObject::connect(&changing, &QTimer::timeout, [&] {
        profile.writeProfileInt(QStringLiteral("Bench"), QStringLiteral("Changes"), ++changes);
    });
    // Several builds in a row: the saves come once a second.
    constexpr int kRounds = 5;
    const int failed = buildWithDialog(
        meter, folder, 0, "build dialog: one PDF per image, settings changing",
        [&] {
            changing.start();
            if (savesOnGui)
                saving.start();
        },
        kRounds);
    changing.stop();
    saving.stop();
    writeBehind.reset();  // writes what still waits
    profile.save();
    const int saved = platform::ProfileStore(profile.filePath())
                          .getProfileInt(QStringLiteral("Bench"), QStringLiteral("Changes"), -1);
    std::printf("  settings changed %d times (%s), the last one saved: %s\n", changes,
                savesOnGui ? "saved on the GUI thread" : "written behind", saved == changes ? "yes" : "NO");
    return failed | (saved == changes ? 0 : 1);
}

int splitWithDialog(StallMeter& meter, const QString& source, const QString& folder)
{
    QDir().mkpath(folder);
    engine::ToolJobInput input;
    input.kind = engine::ToolKind::Split;
    input.sources.push_back({source, {}});
    input.folder = folder;
    input.split = {1, 1, 1, 0, 1, 1};  // one page in each part
    input.skipUnsupportedFile = 1;
    tools::ui::CPDFSplitterProgressDialog dialog;
    SilentToolUi ui(&dialog);
    meter.beginPhase("split dialog: one PDF into single pages");
    QElapsedTimer timer;
    timer.start();
    if (!dialog.runJob(input, ui))
        return 1;
    std::printf("split: %lld parts\n", static_cast<long long>(dialog.lastResult().created.size()));
    figure("  split with its dialog", msSince(timer));
    meter.beginPhase("split dialog: dialog destroyed");
    return dialog.lastResult().created.isEmpty() ? 1 : 0;
}

int run(const QString& listing, const QString& images, const QString& longPdf, const QString& splitFolder)
{
    DefaultAnswers answers;
    platform::installMessageBoxPresenter(&answers);
    StallMeter meter;
    // The bench's own making of each phase's widgets and job is kept apart.
    meter.beginUnmeasured(kSetUp);
    int failed = browserListing(meter, listing);
    meter.beginUnmeasured(kSetUp);
    failed |= buildListAdding(meter, listing);
    meter.beginUnmeasured(kSetUp);
    failed |= buildWithDialog(meter, images, 1, "build dialog: images into one PDF");
    meter.beginUnmeasured(kSetUp);
    failed |= buildChangingSettings(meter, images);
    meter.beginUnmeasured(kSetUp);
    failed |= splitWithDialog(meter, longPdf, splitFolder);
    meter.beginUnmeasured("end");
    platform::installMessageBoxPresenter(nullptr);

    std::printf("longest GUI-thread stall per phase (zero timer's worst gap), beside the idle loop's own\n"
                "(its worst gap in %d ms just before the phase); goal: at most %.0f ms above it. cpu: the most\n"
                "CPU time the GUI thread used between two ticks (on a loaded machine gaps outgrow the work)\n",
                kIdleMs, kStallGoalMs);
    double worstAbove = 0;
    double setUp = 0;
    for (const StallMeter::Phase& phase : meter.phases()) {
        if (phase.name == kSetUp)
            setUp = std::max(setUp, phase.worstMs);
        if (!phase.measured())
            continue;
        const double above = phase.worstMs - phase.floorMs;
        std::printf("  %-50s %7.1f ms  floor %5.1f ms  above %6.1f ms  %-6s cpu %5.1f ms  (%d gaps over; the worst "
                    "ended %.0f ms into the phase of %.0f ms)\n",
                    phase.name.c_str(), phase.worstMs, phase.floorMs, above, above <= kStallGoalMs ? "ok" : "MISSED",
                    phase.worstCpuMs, phase.overGoal, phase.worstEndsAtMs, phase.lengthMs);
        worstAbove = std::max(worstAbove, above);
    }
    figure("worst stall above the floor, any phase", worstAbove, kStallGoalMs);
    figure("(the bench making the widgets of a phase)", setUp);
    std::printf("%-44s %9.1f MB\n", "peak resident memory", static_cast<double>(bench::peakKb()) / 1024.0);
    return failed;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() == 6 && args[1] == u"images")
        return writeImages(args[2], args[3].toInt(), args[4].toInt(), args[5].toInt());
    if (args.size() == 6 && args[1] == u"run")
        return run(args[2], args[3], args[4], args[5]);
    std::fprintf(stderr,
                 "usage: %s images <folder> <count> <width> <height> | run <listing folder> <image folder> "
                 "<long PDF> <split folder>\n",
                 argv[0]);
    return 2;
}
