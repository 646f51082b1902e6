// What a build reports when documents are lost: every source that did not
// become a document and every document that did not get its name has a
// line of its own (a list start prints them and exits non-zero); and with
// no one to answer its questions a build goes on with the next file.
#include "buildjob_fixture.h"
#include "engine/jobsettingsloader.h"
#include "engine/multipagesources.h"
#include "platform/messagebox.h"
#include "platform/questiongate.h"
#include "platform/terminationrequests.h"
#include "settings/pdfsettingsgeneralpropertypage.h"
#include "support/annotatedpdf.h"
#include "support/costlypdf.h"
#include "support/pdfpages.h"
#include "toolfixtures.h"

#include <gtest/gtest.h>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <signal.h>
#include <unistd.h>

namespace {

using namespace Qt::StringLiterals;
using namespace tamvero;
using tamvero::test::BuildJobTest;

// The lines of `problems` that name `path` (quoted, as every line does).
int linesNaming(const QStringList& problems, const QString& path)
{
    int count = 0;
    for (const QString& line : problems)
        count += line.contains(u'"' + path + u'"') ? 1 : 0;
    return count;
}

std::string joined(const QStringList& lines) { return lines.join(u'\n').toStdString(); }

}  // namespace

// A destination folder that cannot be used (a plain file stands where it
// should be, which holds for root too) stops a one-to-one build at its
// first source: every source is named, not only the first, beside the
// failure itself, which names the destination.
TEST_F(BuildJobTest, AnUnusableDestinationNamesEverySourceNotBuilt)
{
    input.listMode = true;
    const QStringList sources = {addImage(u"a.bmp"_s), addImage(u"b.bmp"_s), addImage(u"c.bmp"_s)};
    input.general.pathOption = 1;
    input.general.folder = folder + u"/not a folder"_s;
    test::writeFile(input.general.folder, "x");
    ASSERT_TRUE(runBuild());
    const QStringList problems = job->problems();
    ASSERT_EQ(problems.size(), 4) << joined(problems);
    EXPECT_TRUE(problems[0].contains(u"Creating destination PDF file failed"_s)) << joined(problems);
    // What happened, not a guess that a file holds the name.
    EXPECT_TRUE(problems[0].contains(u"A file stands where a folder of the destination path should be. "
                                     u"Reason: Not a directory."_s))
        << joined(problems);
    EXPECT_FALSE(problems[0].contains(u"already exist"_s)) << joined(problems);
    EXPECT_EQ(linesNaming(problems, input.general.folder + u"/a.pdf"_s), 1) << joined(problems);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(problems[i + 1].startsWith(u'"' + sources[i] + u'"')) << joined(problems);
        EXPECT_TRUE(problems[i + 1].contains(u"not built"_s)) << joined(problems);
    }
    EXPECT_EQ(pdfsInFolder(), QStringList{});
}

// A failure in the middle of a one-to-one build keeps what was written
// and names the source whose document failed and every source after it.
TEST_F(BuildJobTest, AFailureNamesTheSourcesTheBuildStoppedBefore)
{
    input.listMode = true;
    input.general.existingFilePolicy = settings::kExistingFileOverwrite;
    addImage(u"a.bmp"_s);
    const QString b = addImage(u"b.bmp"_s);
    const QString c = addImage(u"c.bmp"_s);
    // b's destination is a folder: it cannot be replaced.
    ASSERT_TRUE(QDir(folder).mkdir(u"b.pdf"_s));
    ASSERT_TRUE(runBuild());
    const QStringList problems = job->problems();
    ASSERT_EQ(problems.size(), 3) << joined(problems);
    EXPECT_TRUE(problems[0].startsWith(u"\""_s + folder + u"/b.pdf\""_s)) << joined(problems);
    EXPECT_TRUE(problems[0].contains(u"A folder of that name is in the way of the PDF file. Reason: Is a directory."_s))
        << joined(problems);
    EXPECT_FALSE(problems[0].contains(u"already exist"_s)) << joined(problems);
    EXPECT_EQ(linesNaming(problems, b), 1) << joined(problems);
    EXPECT_EQ(linesNaming(problems, c), 1) << joined(problems);
    EXPECT_EQ(linesNaming(problems, folder + u"/a.bmp"_s), 0) << joined(problems);
    EXPECT_EQ(job->createdFiles(), QStringList{folder + u"/a.pdf"_s});
}

// A cancel (here the answer No to the continue prompt; a termination
// signal cancels the same way) names each source it left unbuilt, as a
// failure does, besides the count of the built ones.
TEST_F(BuildJobTest, ACancelNamesEverySourceItLeftUnbuilt)
{
    input.listMode = true;
    input.general.skipUnsupported = 0;
    const QString a = addImage(u"a.bmp"_s);
    const QString bad = addBroken(u"bad.bmp"_s);
    const QStringList notBegun = {addImage(u"c.bmp"_s), addImage(u"d.bmp"_s)};
    boxes.answer(platform::IDNO);
    ASSERT_TRUE(runBuild());
    ASSERT_TRUE(job->control().isCancelled());
    const QStringList problems = job->problems();
    ASSERT_EQ(problems.size(), 4) << joined(problems);
    EXPECT_TRUE(problems[0].startsWith(u'"' + bad + u"\" gave no page"_s)) << joined(problems);
    EXPECT_EQ(problems[1], u"the build was cancelled: 1 of 4 sources were built"_s);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(problems[i + 2], u'"' + notBegun[i] + u"\" was not built: the build was cancelled"_s);
    EXPECT_EQ(linesNaming(problems, a), 0) << joined(problems);
    EXPECT_EQ(pdfsInFolder(), QStringList{u"a.pdf"_s});
}

namespace {

// A window whose owner-password question lets the test act while the
// worker waits for it; the question is then cancelled.
class ActingJobUi : public test::ScriptedJobUi {
public:
    engine::OwnerPasswordAnswer askOwnerPassword(const QString&) override
    {
        if (whileAsked)
            whileAsked();
        return {};
    }
    std::function<void()> whileAsked;
};

}  // namespace

// A finished document waits for its name until its batch is committed; a
// file that takes the name meanwhile stays, and the lost document is named.
TEST_F(BuildJobTest, ANameTakenMeanwhileNamesTheDocument)
{
    input.listMode = true;
    input.jobTypes = test::kAllTypes;
    addImage(u"a.bmp"_s);
    test::writeMarkedPdf(folder + u"/locked.pdf"_s, "l", 1, "owner");
    addSource(u"locked.pdf"_s);
    addImage(u"c.bmp"_s);
    const QString taken = folder + u"/a.pdf"_s;
    ActingJobUi acting;
    // By the time locked.pdf asks for its password, a.pdf's document is
    // finished and waits in its batch.
    acting.whileAsked = [&] { test::writeFile(taken, "someone else's"); };
    job = std::make_unique<engine::CPDFConverterDialog>(input, std::move(settings), acting);
    ASSERT_TRUE(job->ValidateBuildSources());
    ASSERT_TRUE(job->StartBuildThread());
    QElapsedTimer timer;
    timer.start();
    while (!acting.done && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    job->Join();
    ASSERT_TRUE(acting.done);

    const QStringList problems = job->problems();
    EXPECT_EQ(test::readFile(taken), "someone else's");
    EXPECT_EQ(linesNaming(problems, taken), 1) << joined(problems);
    EXPECT_TRUE(problems.filter(u'"' + taken + u'"').value(0).contains(u"took its name meanwhile"_s)) << joined(problems);
    EXPECT_EQ(linesNaming(problems, folder + u"/locked.pdf"_s), 1) << joined(problems);
    EXPECT_FALSE(job->createdFiles().contains(taken));
    // No hidden file of the lost document is left.
    for (const QString& name : pdfsInFolder())
        EXPECT_FALSE(name.startsWith(u'.')) << name.toStdString();
}

// With no one to answer, a continue prompt goes on with the next file
// instead of cancelling the build; the failed source is still reported.
TEST_F(BuildJobTest, WithNoScreenThePromptsLetTheBuildGoOn)
{
    input.general.skipUnsupported = 0;
    addImage(u"a.bmp"_s);
    const QString bad = addBroken(u"bad.bmp"_s);
    addImage(u"c.bmp"_s);
    platform::QuestionGate::setNoScreen(true);
    const bool ran = runBuild();
    platform::QuestionGate::setNoScreen(false);
    ASSERT_TRUE(ran);
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_FALSE(job->control().isCancelled());
    EXPECT_EQ(pdfsInFolder(), (QStringList{u"a.pdf"_s, u"c.pdf"_s}));
    const QStringList problems = job->problems();
    ASSERT_EQ(problems.size(), 1) << joined(problems);
    EXPECT_TRUE(problems[0].startsWith(u'"' + bad + u'"')) << joined(problems);
}

// A cancel in the middle of a multipage source keeps the pages built so
// far, as a cancel keeps what was built, but the source does not count as
// built: its line names the pages it gave. So in one document with the
// other sources or a document of its own, and so where each page of a TIFF
// became a file of its own.
TEST_F(BuildJobTest, ASourceACancelCutShortIsNamedWithThePagesItGave)
{
    struct Case {
        const char* name;
        int mode;
        QString source;
    } cases[] = {
        {"a PDF into a document of its own", 0, u"long.pdf"_s},
        {"a PDF into the one document", 1, u"long.pdf"_s},
        {"a TIFF whose every page becomes a file", 0, u"long.tif"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startCaseIn(m_dir.path() + u"/"_s + QString::fromUtf8(c.name).replace(u' ', u'_'));
        ASSERT_TRUE(QDir().mkpath(folder));
        input.listMode = true;
        input.jobTypes = test::kAllTypes;
        input.general.buildMode = c.mode;
        input.general.name = u"all"_s;
        const QString out = useOutputFolder();
        constexpr int kPages = 1000;
        const bool tiff = c.source.endsWith(u".tif"_s);
        if (tiff)
            test::writeRgbTiff(folder + u'/' + c.source, kPages);
        else
            test::writeMarkedPdf(folder + u'/' + c.source, "l", kPages);
        const QString source = addSource(c.source);
        const QString later = addImage(u"later.bmp"_s);
        engine::BuildSettingsSnapshot values;
        values.TIFFConvertModeOptions = 0;  // a file for each page, in a build of a document for each source
        values.TIFFImageConvert_PageRange_ComboIndex = 0;  // every page
        settings = engine::newJobSettings(engine::JobKind::Build);
        engine::LoadBuildSettings(*settings, values);
        // The cancel comes at the worker's checkpoint after some pages were
        // placed (beyond the analysis of a TIFF), whatever the load.
        job = std::make_unique<engine::CPDFConverterDialog>(input, std::move(settings), ui);
        engine::CPDFConverterDialog& j = *job;
        j.control().setCheckpointHook([&j] {
            const platform::JobProgressSnapshot p = j.progress().snapshot();
            if (p.pageBar.value >= 3 && p.pageBar.value < p.pageBar.maximum && !p.pageText.startsWith(u"Analyzing"_s))
                j.OnCancelJob();
        });
        ASSERT_TRUE(j.ValidateBuildSources());
        ASSERT_TRUE(runValidatedBuild());
        // The documents hold the pages; no provisional file is left.
        const QStringList pdfs = QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        int given = 0;
        if (tiff) {
            given = int(pdfs.size());
            QStringList files;
            for (int n = 0; n < given; ++n)
                files.append(u"long_%1.pdf"_s.arg(n));
            std::sort(files.begin(), files.end());  // as the folder lists them
            ASSERT_EQ(pdfs, files);
        } else {
            ASSERT_EQ(pdfs, QStringList{c.mode == 0 ? u"long.pdf"_s : u"all.pdf"_s});
            given = test::pdfPageCount(out + u'/' + pdfs[0]);
        }
        ASSERT_GE(given, 3);
        ASSERT_LT(given, kPages);
        EXPECT_EQ(job->builtCount(), 0);
        EXPECT_EQ(job->problems(),
                  (QStringList{u"the build was cancelled: 0 of 2 sources were built, 1 in part"_s,
                               u"\"%1\" was built in part: pages 1-%2 of %3 (the build was cancelled)"_s.arg(source)
                                   .arg(given)
                                   .arg(kPages),
                               u"\"%1\" was not built: the build was cancelled"_s.arg(later)}))
            << joined(job->problems());
    }
}

// The pages a cancel let a source give, as its line names them.
TEST(PageNumbersText, RunsOfPagesBecomeRanges)
{
    EXPECT_EQ(engine::pageNumbersText({1, 2, 3}), u"1-3"_s);
    EXPECT_EQ(engine::pageNumbersText({2, 3, 5, 8, 9}), u"2-3, 5, 8-9"_s);
    EXPECT_EQ(engine::pageNumbersText({7}), u"7"_s);
    EXPECT_EQ(engine::pageNumbersText({3, 2, 1}), u"3, 2, 1"_s);
}

namespace {

// The count of "the build was cancelled: N of M sources were built"; -1
// when no line says so.
int cancelledCount(const QStringList& problems)
{
    static const QString opening = u"the build was cancelled: "_s;
    for (const QString& line : problems)
        if (line.startsWith(opening))
            return line.mid(opening.size()).section(u' ', 0, 0).toInt();
    return -1;
}

}  // namespace

// A request to end (each signal the program takes as one) cancels a build
// in a chosen phase: during its first page, between pages, while its
// document is written. The signal is raised on the worker at that point of
// the job, which goes on only once the request has cancelled it, so the
// phase does not depend on the clock. Whatever the cancel lands on, the
// document holds exactly the pages the count line says were built (no
// document where none was), it is named among the files kept, and no
// provisional file is left. A page of a source PDF that costs seconds to
// place (two a sheet, its shared part decoding to gigabytes) is the third
// source, after a sheet of two images: the request comes once its page
// is begun, so the stop lands inside it, and the page is left out while
// the sheet before it is kept.
TEST_F(BuildJobTest, ARequestToEndKeepsEveryPageBuiltInEveryPhase)
{
    platform::TerminationRequests requests;
    ASSERT_TRUE(requests.isInstalled());
    enum class Phase { FirstPage, BetweenPages, FinalWrite, SlowSourcePage };
    struct Case {
        const char* name;
        int signalNumber;
        Phase phase;
    };
    const Case cases[] = {
        {"SIGTERM during the first page", SIGTERM, Phase::FirstPage},
        {"SIGINT during the first page", SIGINT, Phase::FirstPage},
        {"SIGQUIT between pages", SIGQUIT, Phase::BetweenPages},
        {"SIGHUP between pages", SIGHUP, Phase::BetweenPages},
        {"SIGINT while the document is written", SIGINT, Phase::FinalWrite},
        {"SIGTERM while the document is written", SIGTERM, Phase::FinalWrite},
        {"SIGTERM inside a source PDF's page slow to place", SIGTERM, Phase::SlowSourcePage},
        {"SIGINT inside a source PDF's page slow to place", SIGINT, Phase::SlowSourcePage},
        {"SIGQUIT inside a source PDF's page slow to place", SIGQUIT, Phase::SlowSourcePage},
    };
    const std::string slowPdf = test::costlyPartPdf(1, 4 * test::kCostlyPartBytes);
    constexpr int kSources = 5;
    constexpr int kBuiltBeforeTheCancel = 2;  // between pages
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startCaseIn(m_dir.path() + u'/' + QString::fromUtf8(c.name).replace(u' ', u'_'));
        ASSERT_TRUE(QDir().mkpath(folder));
        input.listMode = true;
        input.general.buildMode = 1;
        input.general.name = u"all"_s;
        const QString out = useOutputFolder();
        const bool slowPage = c.phase == Phase::SlowSourcePage;
        if (slowPage)
            input.jobTypes = test::kAllTypes;
        const QString slowName = u"slow.pdf"_s;
        for (int i = 0; i < kSources; ++i) {
            if (slowPage && i == kBuiltBeforeTheCancel) {
                test::writeFile(folder + u'/' + slowName, QByteArray::fromStdString(slowPdf));
                addSource(slowName);
            } else {
                addImage(u"p%1.bmp"_s.arg(i), 64, 48);
            }
        }
        // The slow page goes two a sheet, the first on its sheet.
        const int perSheet = slowPage ? 2 : 1;
        if (slowPage) {
            engine::BuildSettingsSnapshot values;
            values.BuildMode = 1;
            values.PageSizeStandard_ComboIndex = 5;     // A4
            values.ImagesPerPageImages_ComboIndex = 1;  // 2 images a sheet
            settings = engine::newJobSettings(engine::JobKind::Build);
            engine::LoadBuildSettings(*settings, values);
        }
        job = std::make_unique<engine::CPDFConverterDialog>(input, std::move(settings), ui);
        engine::CPDFConverterDialog& j = *job;
        const QMetaObject::Connection onRequest =
            QObject::connect(&requests, &platform::TerminationRequests::requested, [&j] { j.OnCancelJob(); });
        std::atomic<bool> raised{false};
        const auto raiseOnWorker = [&] {
            if (QThread::currentThread() == QCoreApplication::instance()->thread() || raised.exchange(true))
                return;
            ASSERT_EQ(::raise(c.signalNumber), 0);
            QElapsedTimer waited;
            waited.start();
            while (!j.control().isCancelled() && waited.elapsed() < 30000)
                QThread::msleep(1);
        };
        int checkpoints = 0;
        // The slow page: raised from beside the worker a moment after the
        // checkpoint before the page, which the page outlasts by seconds.
        std::atomic<bool> slowShown{false};
        std::thread raiser;
        if (slowPage) {
            j.progress().setObserver([&, slowName](const platform::JobProgressSnapshot& p) {
                if (p.pageText == slowName)
                    slowShown = true;
            });
            j.control().setCheckpointHook([&] {
                if (!slowShown.load() || raised.exchange(true))
                    return;
                raiser = std::thread([&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    ::kill(::getpid(), c.signalNumber);
                });
            });
        } else if (c.phase == Phase::BetweenPages) {
            j.control().setCheckpointHook([&] {
                if (++checkpoints == kBuiltBeforeTheCancel + 1)
                    raiseOnWorker();
            });
        } else {
            const QString first = input.sources.front().name;
            j.progress().setObserver([&, first](const platform::JobProgressSnapshot& p) {
                if (c.phase == Phase::FirstPage ? p.fileText == first : p.pageText.startsWith(u"Writing "_s))
                    raiseOnWorker();
            });
        }
        ASSERT_TRUE(j.ValidateBuildSources());
        const bool ran = runValidatedBuild();
        if (raiser.joinable())
            raiser.join();
        ASSERT_TRUE(ran);
        QObject::disconnect(onRequest);
        ASSERT_TRUE(raised.load());
        ASSERT_TRUE(j.control().isCancelled());

        const QStringList problems = j.problems();
        const int built = cancelledCount(problems);
        ASSERT_GE(built, 0) << joined(problems);
        EXPECT_TRUE(problems.contains(u"the build was cancelled: %1 of %2 sources were built"_s.arg(built).arg(kSources)))
            << joined(problems);
        const QStringList files = QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        if (built == 0) {
            EXPECT_EQ(files, QStringList{});
            EXPECT_EQ(j.outcome().written, QStringList{});
        } else {
            ASSERT_EQ(files, QStringList{u"all.pdf"_s});
            EXPECT_EQ(test::pdfPageCount(out + u"/all.pdf"_s), (built + perSheet - 1) / perSheet);
            EXPECT_EQ(j.outcome().written, QStringList{out + u"/all.pdf"_s});
        }
        switch (c.phase) {
        case Phase::FirstPage: EXPECT_LE(built, 1); break;
        case Phase::BetweenPages: EXPECT_EQ(built, kBuiltBeforeTheCancel); break;
        case Phase::FinalWrite: EXPECT_EQ(built, kSources); break;
        case Phase::SlowSourcePage:
            EXPECT_EQ(built, kBuiltBeforeTheCancel);
            EXPECT_EQ(test::qpdfCheckProblems(QString(out + u"/all.pdf"_s).toStdString()), "");
            break;
        }
        // Each source not built has its line; none that was built has one.
        int notBuilt = 0;
        for (const QString& line : problems)
            notBuilt += line.endsWith(u"\" was not built: the build was cancelled"_s) ? 1 : 0;
        EXPECT_EQ(notBuilt, kSources - built) << joined(problems);
    }
}
