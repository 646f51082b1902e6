// Build job benchmark: small JPEGs (or PDFs) through the whole build job
// (CPDFConverterDialog: source checks, worker thread, page composition,
// destination naming and writing) without a window.
//   bench_buildjob_run make FOLDER COUNT       writes COUNT small JPEGs
//   bench_buildjob_run build MODE FOLDER       builds the JPEGs and PDFs of FOLDER,
//                                              MODE 0 one-to-one, 1 all-to-one ("all.pdf")
#include "engine/pdfconverterdialog.h"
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

int build(int mode, const QString& folder)
{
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
    CPDFConverterDialog job(std::move(input), nullptr, ui);
    if (!job.ValidateBuildSources())
        return 1;
    job.BuildToPDF();  // on this thread: nothing here needs a GUI thread
    std::printf("built %d sources into %lld documents\n", job.builtCount(),
                static_cast<long long>(job.createdFiles().size()));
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
    if (args.size() == 4 && args[1] == u"build")
        return build(args[2].toInt(), args[3]);
    std::fputs("usage: bench_buildjob_run make FOLDER COUNT | build MODE FOLDER\n", stderr);
    return 2;
}
