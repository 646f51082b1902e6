// How long the GUI thread stops answering while the real widgets work: the
// file browser list listing a folder of many files and filling its PDF
// columns, the build list adding the same folder, a build of images and a
// split of a long PDF with their progress dialogs. A zero-interval timer
// ticks on the GUI thread throughout; its worst gap in each phase is the
// longest the window could not repaint or take input. Run offscreen
// (QT_QPA_PLATFORM=offscreen) with a throw-away XDG_CONFIG_HOME.
//
//   bench_gui_stall images <folder> <count> <width> <height>   writes JPEGs
//   bench_gui_stall run <listing folder> <image folder> <long PDF> <split folder>
#include "browser/ui/rightfilelistview.h"
#include "engine/pdfconverterdialog.h"
#include "engine/tooljobs.h"
#include "engine/ui/buildjobdialog.h"
#include "filelists/ui/dragdropfilelistview.h"
#include "platform/messagebox.h"
#include "platform/profilestore.h"
#include "tools/ui/toolprogressdialog.h"
#include "benchdata.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace tamvero;

namespace {

constexpr double kStallGoalMs = 50.0;
constexpr double kWarmListingGoalMs = 1000.0;
constexpr const char* kSetUp = "set-up";
// The two lists live as long as the main window: they are destroyed with a
// hundred thousand records only when the program ends.
constexpr const char* kAtExit = "at exit";

double msSince(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

// The zero-interval timer and the gaps between its ticks, per phase. A gap
// is charged to the phase in force when it ends.
class StallMeter : public QObject {
public:
    struct Phase {
        std::string name;
        double worstMs = 0;
        double worstEndsAtMs = 0;  // from the phase's start: tells a stall at the start from one at the end
        double lengthMs = 0;
        int overGoal = 0;
        long ticks = 0;
    };

    StallMeter()
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_clock.start();
        m_last = m_clock.nsecsElapsed();
        m_timer.start();
    }

    void beginPhase(const std::string& name)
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
        if (m_phases.empty())
            return;
        Phase& phase = m_phases.back();
        ++phase.ticks;
        phase.lengthMs = static_cast<double>(now - m_phaseStart) / 1e6;
        if (gap > phase.worstMs) {
            phase.worstMs = gap;
            phase.worstEndsAtMs = phase.lengthMs;
        }
        if (gap > kStallGoalMs)
            ++phase.overGoal;
    }

private:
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
void settle()
{
    QElapsedTimer timer;
    timer.start();
    waitUntil([&] { return timer.elapsed() >= 300; });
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

int browserListing(StallMeter& meter, const QString& folder)
{
    browser::CRightFileListView list(1424, platform::ProfileStore::application());
    list.resize(1000, 600);
    list.show();
    settle();

    // The first listing of the process; the system's cache may still hold the
    // folder, which the script cannot drop without root. The folder is listed
    // on a worker thread: its rows join the list in batches.
    meter.beginPhase("file browser: first listing + PDF columns");
    QElapsedTimer timer;
    timer.start();
    list.SetCurrentFolder(folder);
    list.ListFolder(folder);
    const double call = msSince(timer);
    if (!waitUntil([&] { return list.core().rowCount() > 1 || !list.isListing(); }))
        return 1;
    const double firstRows = msSince(timer);
    if (!waitUntil([&] { return !list.isListing(); }))
        return 1;
    const double shown = msSince(timer);
    const int rows = list.core().rowCount();
    if (!waitUntil([&] { return list.pendingPdfReads() == 0; }))
        return 1;
    const double filled = msSince(timer);

    std::vector<double> warm;
    meter.beginPhase("file browser: warm listings");
    for (int round = 0; round < 3; ++round) {
        timer.restart();
        list.ListFolder(folder);
        waitUntil([&] { return !list.isListing(); });
        warm.push_back(msSince(timer));
        waitUntil([&] { return list.pendingPdfReads() == 0; });
    }
    std::sort(warm.begin(), warm.end());
    std::printf("file browser list: %d rows\n", rows);
    figure("  first listing: the call itself", call);
    figure("  first listing: first rows shown", firstRows);
    figure("  first listing: every row shown", shown);
    figure("  every PDF column filled", filled);
    figure("  warm listing, every row shown (median of 3)", warm[1], kWarmListingGoalMs);
    meter.beginPhase(kAtExit);
    return 0;
}

int buildListAdding(StallMeter& meter, const QString& folder)
{
    filelists::CDragDropFileListView list;
    list.resize(1000, 400);
    list.show();
    settle();
    meter.beginPhase("build list: adding the folder");
    QElapsedTimer timer;
    timer.start();
    list.addPaths({folder}, filelists::AddMode::Folder);
    if (!waitUntil([&] { return !list.isAdding(); }))
        return 1;
    std::printf("build list: %d rows\n", list.core().rowCount());
    figure("  folder added, PDF information read", msSince(timer));
    meter.beginPhase(kAtExit);
    return 0;
}

int buildWithDialog(StallMeter& meter, const QString& folder)
{
    engine::BuildJobInput input;
    input.currentFolder = folder;
    input.jobTypes = QStringLiteral(".jpg .jpeg ");
    input.general.buildMode = 1;
    input.general.nameOption = 1;
    input.general.name = QStringLiteral("all");
    input.general.existingFilePolicy = 1;
    for (const QFileInfo& info : QDir(folder).entryInfoList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
        input.sources.push_back({info.filePath(), info.fileName(), info.size()});
    input.sourceCount = int(input.sources.size());
    engine::ui::BuildJobDialog dialog;
    dialog.setOpenHandler([](const QString&) {});
    dialog.setRefreshHandler([] {});
    engine::CPDFConverterDialog job(std::move(input), nullptr, dialog);
    meter.beginPhase("build dialog: images into one PDF");
    QElapsedTimer timer;
    timer.start();
    if (!dialog.runJob(job))
        return 1;
    std::printf("build: %d images\n", job.builtCount());
    figure("  build with its dialog", msSince(timer));
    meter.beginPhase("build dialog: dialog and job destroyed");
    return job.builtCount() > 0 ? 0 : 1;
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
    meter.beginPhase(kSetUp);
    int failed = browserListing(meter, listing);
    meter.beginPhase(kSetUp);
    failed |= buildListAdding(meter, listing);
    meter.beginPhase(kSetUp);
    failed |= buildWithDialog(meter, images);
    meter.beginPhase(kSetUp);
    failed |= splitWithDialog(meter, longPdf, splitFolder);
    meter.beginPhase("end");
    platform::installMessageBoxPresenter(nullptr);

    std::printf("longest GUI-thread stall per phase (zero timer's worst gap):\n");
    double worst = 0;
    double setUp = 0;
    double atExit = 0;
    for (const StallMeter::Phase& phase : meter.phases()) {
        if (phase.name == kSetUp)
            setUp = std::max(setUp, phase.worstMs);
        if (phase.name == kAtExit)
            atExit = std::max(atExit, phase.worstMs);
        if (phase.name == "end" || phase.name == kSetUp || phase.name == kAtExit)
            continue;
        std::printf("  %-46s %8.1f ms   goal <= %2.0f ms  %-6s (%d gaps over; the worst ended %.0f ms into "
                    "the phase of %.0f ms)\n",
                    phase.name.c_str(), phase.worstMs, kStallGoalMs, phase.worstMs <= kStallGoalMs ? "ok" : "MISSED",
                    phase.overGoal, phase.worstEndsAtMs, phase.lengthMs);
        worst = std::max(worst, phase.worstMs);
    }
    figure("worst stall overall", worst, kStallGoalMs);
    figure("(the bench making the widgets of a phase)", setUp);
    figure("(a list of 100 000 rows destroyed, at exit)", atExit);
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
