// Build job benchmark: small JPEGs (or PDFs) through the whole build job
// (CPDFConverterDialog: source checks, worker thread, page composition,
// destination naming and writing) without a window.
//   bench_buildjob_run make FOLDER COUNT       writes COUNT small JPEGs
//   bench_buildjob_run build MODE FOLDER [PER_SHEET [linearize]]
//                                              builds the JPEGs and PDFs of FOLDER,
//                                              MODE 0 one-to-one, 1 all-to-one ("all.pdf"),
//                                              PER_SHEET pages a sheet (1, 2, 4, ...; all-to-one),
//                                              "linearize": written at close, optimised
//                                              for fast web view
//   bench_buildjob_run sheets N OUTPUT SOURCE...
//       builds the SOURCEs (images or PDFs) all into OUTPUT (a .pdf,
//       overwritten), N (1-4) pages a sheet of the default page size, each
//       cell with a page header ("Page #[PageNumber]") and the sheet with a
//       text watermark, as the settings pages give them; prints the
//       warning lines and problems, and fails when one source was not built
#include "engine/jobsettingsloader.h"
#include "engine/pdfconverterdialog.h"
#include "engine/placementgeometry.h"
#include "sysfile/openfilelimit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace tamvero::engine;

// Answers every question of the job without a window.
class HeadlessJobUi : public JobUi {
public:
    QObject* messageOwner() const override { return nullptr; }
    NewFileNameAnswer askNewFileName(const QString&, bool) override { return {true, 0, {}}; }
    void endBackgroundMode(bool) override {}
    void refreshFileList() override {}
    void openDestination(const QString&) override {}
    void jobDone() override {}
};

int make(const QString& folder, int count)
{
    QDir().mkpath(folder);
    QImage image(320, 240, QImage::Format_RGB32);
    for (int i = 0; i < count; ++i) {
        image.fill(QColor::fromHsv(i % 360, 180, 220));
        if (!image.save(folder + QStringLiteral("/img%1.jpg").arg(i, 5, 10, QLatin1Char('0')),
                        "JPEG", 80))
            return 1;
    }
    return 0;
}

int build(int mode, const QString& folder, int perSheet, bool linearize)
{
    // The settings pages' choices, as a user makes them.
    BuildSettingsSnapshot settings;
    constexpr int Choices = 64;  // far more than the page offers
    int& choice = settings.ImagesPerPageImages_ComboIndex;
    for (choice = 0; choice < Choices && imagesPerPageFromIndex(choice) != perSheet; ++choice) {
    }
    if (choice == Choices) {
        std::fprintf(stderr, "no choice of %d pages a sheet\n", perSheet);
        return 2;
    }
    settings.BuildMode = mode;
    settings.OptimizePDFForFastWebViewEnabled = linearize ? 1 : 0;
    auto job = newJobSettings(JobKind::Build);
    LoadBuildSettings(*job, settings);
    BuildJobInput input;
    input.currentFolder = folder;
    input.jobTypes = QStringLiteral(".jpg .jpeg .pdf ");
    input.general.buildMode = mode;
    input.general.nameOption = mode;
    input.general.name = QStringLiteral("all");
    for (const QFileInfo& info : QDir(folder).entryInfoList({QStringLiteral("*.jpg"), QStringLiteral("*.pdf")}, QDir::Files,
                                                            QDir::Name))
        input.sources.push_back({info.filePath(), info.fileName(), info.size()});
    input.sourceCount = int(input.sources.size());
    HeadlessJobUi ui;
    CPDFConverterDialog converter(std::move(input), std::move(job), ui);
    if (!converter.ValidateBuildSources())
        return 1;
    converter.BuildToPDF();  // on this thread: nothing here needs a GUI thread
    for (const QStringList& lines : {converter.problems(), converter.warnings()})
        for (const QString& line : lines)
            std::fprintf(stderr, "%s\n", qPrintable(line));
    std::printf("built %d sources into %lld documents\n", converter.builtCount(),
                static_cast<long long>(converter.createdFiles().size()));
    return converter.builtCount() == int(converter.workingSources().size()) ? 0 : 1;
}

void printLines(const char* label, const QStringList& lines)
{
    for (const QString& line : lines)
        std::fprintf(stderr, "%s: %s\n", label, line.toLocal8Bit().constData());
}

int buildSheets(int perSheet, const QString& output, const QStringList& sources)
{
    const QFileInfo destination(output);
    BuildSettingsSnapshot values;
    values.BuildMode = 1;
    values.ImagesPerPageImages_ComboIndex = perSheet - 1;  // 1, 2, 3, 4 ... a sheet
    values.Header.TextContent = QStringLiteral("Page #[PageNumber]");
    values.Header.FitMode = 1;  // each cell its own header when the sheet is shared
    values.Watermark.TextContent = QStringLiteral("DRAFT");
    std::unique_ptr<PDFJobSettings> settings = newJobSettings(JobKind::Build);
    LoadBuildSettings(*settings, values);

    BuildJobInput input;
    input.currentFolder = destination.absolutePath();
    input.jobTypes = QStringLiteral(".jpg .jpeg .png .tif .tiff .bmp .gif .jp2 .pdf ");
    input.general.buildMode = 1;
    input.general.nameOption = 1;
    input.general.name = destination.completeBaseName();
    input.general.pathOption = 1;
    input.general.folder = destination.absolutePath();
    input.general.existingFilePolicy = 1;  // overwrite
    for (const QString& source : sources) {
        const QFileInfo info(source);
        input.sources.push_back({info.absoluteFilePath(), info.fileName(), info.size()});
    }
    input.sourceCount = int(input.sources.size());
    HeadlessJobUi ui;
    CPDFConverterDialog job(std::move(input), std::move(settings), ui);
    if (!job.ValidateBuildSources()) {
        printLines("problem", job.problems());
        return 1;
    }
    job.BuildToPDF();
    std::printf("built %d sources into %lld documents\n", job.builtCount(),
                static_cast<long long>(job.createdFiles().size()));
    printLines("warning", job.warnings());
    printLines("problem", job.problems());
    return job.builtCount() == int(job.workingSources().size()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    tamvero::sysfile::raiseOpenFileLimit();  // as the program does
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args[1] == u"make")
        return make(args[2], args[3].toInt());
    if (args.size() >= 4 && args.size() <= 6 && args[1] == u"build" && (args.size() < 6 || args[5] == u"linearize"))
        return build(args[2].toInt(), args[3], args.size() > 4 ? args[4].toInt() : 1, args.size() == 6);
    if (args.size() >= 5 && args[1] == u"sheets" && args[2].toInt() >= 1 && args[2].toInt() <= 4)
        return buildSheets(args[2].toInt(), args[3], args.mid(4));
    std::fputs("usage: bench_buildjob_run make FOLDER COUNT | build MODE FOLDER [PER_SHEET [linearize]]"
               " | sheets N OUTPUT SOURCE...\n",
               stderr);
    return 2;
}
