// Whole builds on the worker thread with scripted answers: destinations,
// existing-file policies, prompts, cancel, failures that leave nothing
// behind.
#include "buildjob_fixture.h"
#include "support/damagedcontentpdf.h"
#include "support/scriptedcommitcalls.h"

#include "engine/jobsettingsloader.h"
#include "engine/powerservice.h"
#include "platform/messagebox.h"
#include "platform/pathutil.h"
#include "settings/pdfsettingsgeneralpropertypage.h"
#include "support/watchdog.h"

#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tamvero;
using namespace tamvero::test;
using engine::NewFileNameAnswer;

namespace {

class FakePower : public engine::PowerService {
public:
    bool powerOff() override
    {
        ++requests;
        return true;
    }
    int requests = 0;
};

std::vector<QString> texts(const ScriptedMessageBoxes& boxes)
{
    std::vector<QString> out;
    for (const auto& b : boxes.shown())
        out.push_back(b.text);
    return out;
}

}  // namespace

TEST_F(BuildJobTest, OneToOneWritesOnePdfPerSourceBesideThem)
{
    addImage(QStringLiteral("a.bmp"));
    addImage(QStringLiteral("b.bmp"));
    ASSERT_TRUE(runBuild());
    EXPECT_EQ(pdfsInFolder(), (QStringList{QStringLiteral("a.pdf"), QStringLiteral("b.pdf")}));
    EXPECT_TRUE(readFile(folder + u"/a.pdf").startsWith("%PDF-"));
    EXPECT_EQ(job->builtCount(), 2);
    EXPECT_EQ(boxes.last().text, u"Building complete successful.");
    EXPECT_EQ(boxes.last().caption, u"Building...");
    EXPECT_EQ(ui.refreshes, 1);
}

// The settings' header and watermark reach every page the build composes.
TEST_F(BuildJobTest, ComposedPagesCarryTheSettingsDecorations)
{
    engine::BuildSettingsSnapshot values;
    values.Header.TextContent = QStringLiteral("Header of #[FileName]");
    values.Watermark.TextContent = QStringLiteral("CONFIDENTIAL");
    settings = engine::newJobSettings(engine::JobKind::Build);
    engine::LoadBuildSettings(*settings, values);
    addImage(QStringLiteral("scan.bmp"));
    ASSERT_TRUE(runBuild());

    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {folder + u"/scan.pdf", QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    EXPECT_TRUE(text.contains(u"Header of scan.bmp")) << text.toStdString();
    EXPECT_TRUE(text.contains(u"CONFIDENTIAL")) << text.toStdString();
}

// A header of "#[FileName]" on sheets of four images: in page mode once a
// sheet, with the name of the sheet's first image (the half-filled last sheet
// too), never several names drawn over each other; in section mode once in
// every image's cell.
TEST_F(BuildJobTest, SheetHeadersNameTheFirstImageOrEachCell)
{
    struct Case {
        const char* label;
        int fitMode;
        std::vector<std::vector<int>> namedOnSheet;  // the images each sheet names once
    };
    const Case cases[] = {
        {"page mode", 0, {{0}, {4}}},
        {"section mode", 1, {{0, 1, 2, 3}, {4, 5}}},
    };
    input.general.buildMode = 1;
    input.general.name = QStringLiteral("all");
    for (int i = 0; i < 6; ++i)
        addImage(QStringLiteral("p%1.bmp").arg(i));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        engine::BuildSettingsSnapshot values;
        values.BuildMode = 1;
        values.PageSizeStandard_ComboIndex = 5;     // A4
        values.ImagesPerPageImages_ComboIndex = 3;  // 4 images a sheet
        values.Header.TextContent = QStringLiteral("#[FileName]");
        values.Header.FitMode = c.fitMode;
        settings = engine::newJobSettings(engine::JobKind::Build);
        engine::LoadBuildSettings(*settings, values);
        ui.done = false;
        ASSERT_TRUE(runBuild());
        const QString output = folder + u"/all.pdf";
        for (std::size_t sheet = 0; sheet < c.namedOnSheet.size(); ++sheet) {
            const QString page = QString::number(sheet + 1);
            QProcess pdftotext;
            pdftotext.start(QStringLiteral("pdftotext"),
                            {QStringLiteral("-f"), page, QStringLiteral("-l"), page, output, QStringLiteral("-")});
            ASSERT_TRUE(pdftotext.waitForFinished(30000));
            const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
            const std::vector<int>& named = c.namedOnSheet[sheet];
            for (int i = 0; i < 6; ++i) {
                const bool expected = std::find(named.begin(), named.end(), i) != named.end();
                EXPECT_EQ(text.count(QStringLiteral("p%1.bmp").arg(i)), expected ? 1 : 0)
                    << "sheet " << sheet + 1 << ": " << text.toStdString();
            }
        }
        ASSERT_TRUE(QFile::remove(output));
    }
}

TEST_F(BuildJobTest, AllToOneWritesTheSetName)
{
    input.general.buildMode = 1;
    input.general.name = QStringLiteral("all");
    for (int i = 0; i < 3; ++i)
        addImage(QStringLiteral("p%1.bmp").arg(i));
    ASSERT_TRUE(runBuild());
    EXPECT_EQ(pdfsInFolder(), QStringList{QStringLiteral("all.pdf")});
    EXPECT_EQ(job->builtCount(), 3);
}

struct PolicyCase {
    const char* label;
    int policy;
    QStringList expected;  // PDFs after the build
    bool oldKept;          // a.pdf still holds the old bytes
    const char16_t* lastBox;
};

class ExistingPolicyTest : public BuildJobTest, public ::testing::WithParamInterface<PolicyCase> {};

TEST_P(ExistingPolicyTest, ExistingDestination)
{
    const PolicyCase& c = GetParam();
    addImage(QStringLiteral("a.bmp"));
    writeFile(folder + u"/a.pdf", QByteArray("old"));
    writeFile(folder + u"/a (1).pdf", QByteArray("old1"));
    input.general.existingFilePolicy = c.policy;
    ASSERT_TRUE(runBuild());
    EXPECT_EQ(pdfsInFolder(), c.expected);
    EXPECT_EQ(readFile(folder + u"/a.pdf") == "old", c.oldKept);
    EXPECT_EQ(readFile(folder + u"/a (1).pdf"), "old1");
    EXPECT_EQ(boxes.last().text.section(u'\n', 0, 0), QString::fromUtf16(c.lastBox));
}

INSTANTIATE_TEST_SUITE_P(
    Policies, ExistingPolicyTest,
    ::testing::Values(
        PolicyCase{"numbered", settings::kExistingFileAutoRename,
                   {QStringLiteral("a (1).pdf"), QStringLiteral("a (2).pdf"), QStringLiteral("a.pdf")},
                   true, u"Building complete successful."},
        PolicyCase{"overwrite", settings::kExistingFileOverwrite,
                   {QStringLiteral("a (1).pdf"), QStringLiteral("a.pdf")}, false,
                   u"Building complete successful."},
        PolicyCase{"skip", settings::kExistingFileSkip,
                   {QStringLiteral("a (1).pdf"), QStringLiteral("a.pdf")}, true,
                   u"No files has been converted to PDF document."}),
    [](const auto& param) { return std::string(param.param.label); });

TEST_F(BuildJobTest, SkipMessageOnlyWhenADestinationWasSkipped)
{
    input.general.existingFilePolicy = settings::kExistingFileSkip;
    addImage(QStringLiteral("a.bmp"));
    writeFile(folder + u"/a.pdf", QByteArray("old"));
    ASSERT_TRUE(runBuild());
    ASSERT_EQ(boxes.count(), 2u);
    EXPECT_EQ(boxes.shown()[0].text, u"Destination PDF file already exist, skip building it.");

    // A job that built nothing for another reason does not claim a skip.
    ScriptedMessageBoxes other;
    input.general.skipUnsupported = 0;
    input.sources.clear();
    ui.done = false;
    addBroken(QStringLiteral("bad.bmp"));
    other.answer(platform::IDYES);
    ASSERT_TRUE(runBuild());
    for (const QString& t : texts(other))
        EXPECT_NE(t, u"Destination PDF file already exist, skip building it.");
    EXPECT_EQ(other.last().text.section(u'\n', 0, 0), u"No files has been converted to PDF document.");
}

TEST_F(BuildJobTest, AskTakesANewNameAndRemembersAChoice)
{
    input.general.existingFilePolicy = settings::kExistingFileAsk;
    addImage(QStringLiteral("a.bmp"));
    addImage(QStringLiteral("b.bmp"));
    writeFile(folder + u"/a.pdf", QByteArray("old"));
    writeFile(folder + u"/b.pdf", QByteArray("oldb"));
    ui.answers.push_back({true, 3, QStringLiteral("fresh")});
    ui.answers.push_back({true, 0, {}});  // then "Auto rename" for the rest
    ASSERT_TRUE(runBuild());
    ASSERT_EQ(ui.asked.size(), 2u);
    EXPECT_EQ(ui.asked[0].name, u"a.pdf");
    EXPECT_FALSE(ui.asked[0].overwriteDisabled);
    EXPECT_EQ(pdfsInFolder(), (QStringList{QStringLiteral("a.pdf"), QStringLiteral("b (1).pdf"),
                                           QStringLiteral("b.pdf"), QStringLiteral("fresh.pdf")}));
    EXPECT_EQ(readFile(folder + u"/a.pdf"), "old");
}

TEST_F(BuildJobTest, AskCancelledSkipsThatDestination)
{
    input.general.existingFilePolicy = settings::kExistingFileAsk;
    addImage(QStringLiteral("a.bmp"));
    writeFile(folder + u"/a.pdf", QByteArray("old"));
    ui.answers.push_back({false, 3, {}});
    ASSERT_TRUE(runBuild());
    EXPECT_EQ(readFile(folder + u"/a.pdf"), "old");
    EXPECT_EQ(pdfsInFolder(), QStringList{QStringLiteral("a.pdf")});
}

TEST_F(BuildJobTest, AFailedSourceNeverTouchesAnUnrelatedExistingFile)
{
    // The broken source would be named a.pdf; with any policy the existing
    // a.pdf must stay as it is and no one is asked about it.
    for (int policy : {0, 1, 2, 3}) {
        SCOPED_TRACE(policy);
        input.sources.clear();
        ui.done = false;
        ui.asked.clear();
        input.general.existingFilePolicy = policy;
        input.general.skipUnsupported = 0;
        addBroken(QStringLiteral("a.bmp"));
        writeFile(folder + u"/a.pdf", QByteArray("unrelated"));
        ScriptedMessageBoxes local;
        local.answer(platform::IDYES);
        ASSERT_TRUE(runBuild());
        EXPECT_EQ(readFile(folder + u"/a.pdf"), "unrelated");
        EXPECT_TRUE(ui.asked.empty());
        EXPECT_EQ(pdfsInFolder(), QStringList{QStringLiteral("a.pdf")});
    }
}

TEST_F(BuildJobTest, LoadErrorPromptContinuesOrCancels)
{
    input.general.skipUnsupported = 0;
    addBroken(QStringLiteral("bad.bmp"));
    addImage(QStringLiteral("good.bmp"));
    boxes.answer(platform::IDYES, /*check=*/false);
    ASSERT_TRUE(runBuild());
    const auto shown = boxes.shown();
    ASSERT_GE(shown.size(), 2u);
    // The question names the cause, in the words of the source's line.
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("Can't load image file \"bad.bmp\".\nReason: "))) << shown[0].text.toStdString();
    EXPECT_TRUE(shown[0].text.endsWith(QStringLiteral("\nDo you want to continue building next file?")));
    EXPECT_EQ(shown[0].checkText, u"Always skip building unsupported image files");
    EXPECT_EQ(pdfsInFolder(), QStringList{QStringLiteral("good.pdf")});

    ScriptedMessageBoxes second;
    second.answer(platform::IDNO);
    ui.done = false;
    QFile::remove(folder + u"/good.pdf");
    ASSERT_TRUE(runBuild());
    EXPECT_EQ(second.last().text.section(u'\n', 0, 0), u"Building process has been canceled.");
    EXPECT_TRUE(second.last().text.contains(QStringLiteral("\nNothing was kept: no PDF file was written.")));
    EXPECT_TRUE(pdfsInFolder().isEmpty());
}

TEST_F(BuildJobTest, DestroyingTheEngineDuringAPendingQuestionCallsItOff)
{
    // The worker asks whether to go on after a load error and waits for
    // the GUI thread, which is busy destroying the engine instead of
    // running its event loop.
    input.general.skipUnsupported = 0;
    addBroken(QStringLiteral("bad.bmp"));
    addImage(QStringLiteral("good.bmp"));
    job = std::make_unique<engine::CPDFConverterDialog>(input, std::move(settings), ui);
    ASSERT_TRUE(job->ValidateBuildSources());
    ui.questionsAsked = 0;
    ASSERT_TRUE(job->StartBuildThread());
    ASSERT_TRUE(waitWithoutEvents([&] { return ui.questionsAsked > 0; })) << "the worker never asked";

    // Waiting for each other never ends: a watchdog ends the test instead.
    {
        const Watchdog watchdog(30, "destroying the build engine while its worker waits for an answer "
                                    "did not return (the GUI thread and the worker wait for each other)");
        job.reset();
    }

    // The called-off question is never shown, even once the event loop runs
    // again, and the cancelled job left no document behind.
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_TRUE(pdfsInFolder().isEmpty());
}

TEST_F(BuildJobTest, AllToOneDocumentWithoutPagesLeavesNothing)
{
    input.general.buildMode = 1;
    input.general.name = QStringLiteral("all");
    input.general.skipUnsupported = 1;
    addBroken(QStringLiteral("x.bmp"));
    addBroken(QStringLiteral("y.bmp"));
    ASSERT_TRUE(runBuild());
    EXPECT_TRUE(pdfsInFolder().isEmpty());
    EXPECT_EQ(boxes.count(), 1u);  // only the result, no engine error box
    EXPECT_EQ(boxes.last().text.section(u'\n', 0, 0), u"No files has been converted to PDF document.");
}

TEST_F(BuildJobTest, NeverOverwritesItsOwnSourceOrEarlierOutput)
{
    // Two sources whose destinations collide: x.bmp and x.gif both name
    // x.pdf. Overwrite must not replace the file this job just wrote.
    input.general.existingFilePolicy = settings::kExistingFileOverwrite;
    addImage(QStringLiteral("x.bmp"));
    const QString gif = folder + u"/x.BMP";
    writeFile(gif, bmpBytes(8, 8));
    input.sources.push_back({gif, QStringLiteral("x.BMP"), QFileInfo(gif).size()});
    ASSERT_TRUE(runBuild());
    EXPECT_EQ(pdfsInFolder(), (QStringList{QStringLiteral("x (1).pdf"), QStringLiteral("x.pdf")}));
}

TEST_F(BuildJobTest, AllToOneDestinationEqualToAPdfSourceIsRefused)
{
    input.jobTypes = kAllTypes;
    input.general.buildMode = 1;
    input.general.name = QStringLiteral("doc");
    input.general.existingFilePolicy = settings::kExistingFileOverwrite;
    const QString pdf = folder + u"/doc.pdf";
    writeFile(pdf, QByteArray(300, 'p'));
    input.sources.push_back({pdf, QStringLiteral("doc.pdf"), 300});
    EXPECT_FALSE(runBuild());
    EXPECT_TRUE(boxes.last().text.startsWith(u"Current destination PDF file name is same"));
    EXPECT_EQ(readFile(pdf), QByteArray(300, 'p'));
}

TEST_F(BuildJobTest, SourcesUnder100BytesAreLeftOutOutsideListModeAndNamed)
{
    const QString tiny = folder + u"/tiny.bmp";
    writeFile(tiny, bmpBytes(1, 1));  // 58 bytes
    input.sources.push_back({tiny, QStringLiteral("tiny.bmp"), 58});
    EXPECT_FALSE(runBuild());
    // Counted and named as the list modes name a source that gave no page.
    const QString line = u'"' + tiny + u"\" gave no page: the file holds only 58 bytes, and a source needs at least 100";
    const QString text = u"No files has been converted to PDF document.\n0 of 1 sources were built.\n"
                         u"Nothing was kept: no PDF file was written.\n\n" + line;
    EXPECT_EQ(boxes.last().text.toStdString(), text.toStdString());
    EXPECT_EQ(boxes.last().detailedText, line);

    // Selected files with nothing selected.
    input.sources.clear();
    input.allFiles = false;
    ScriptedMessageBoxes second;
    EXPECT_FALSE(runBuild());
    EXPECT_EQ(second.last().text, u"Please select source image files you want to convert.");
}

TEST_F(BuildJobTest, MissingSourceStopsTheBuild)
{
    addImage(QStringLiteral("a.bmp"));
    input.sources.push_back({folder + u"/gone.bmp", QStringLiteral("gone.bmp"), 500});
    EXPECT_FALSE(runBuild());
    EXPECT_EQ(boxes.last().text, u"Can't access source file \n\"" + folder
                                     + u"/gone.bmp\",\nplease remove it from source file list.");
}

// The job is paused before its worker starts, so the worker is held at its
// first source however fast it builds: Continue lets it build every source,
// and Cancel of the paused job stops it there with nothing built.
TEST_F(BuildJobTest, PauseHoldsAndCancelStops)
{
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        startCaseIn(m_dir.path() + (cancel ? u"/cancelled" : u"/continued"));
        ASSERT_TRUE(QDir().mkpath(folder));
        for (int i = 0; i < 40; ++i)
            addImage(QStringLiteral("s%1.bmp").arg(i, 2, 10, QLatin1Char('0')));
        job = std::make_unique<engine::CPDFConverterDialog>(input, std::move(settings), ui);
        ASSERT_TRUE(job->ValidateBuildSources());
        job->OnPause();
        EXPECT_EQ(job->GetJobState(), 1224);
        ASSERT_TRUE(runValidatedBuild([cancel](engine::CPDFConverterDialog& j) {
            QElapsedTimer t;
            t.start();
            while (!j.control().isWorkerHeld() && t.elapsed() < 30000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            ASSERT_TRUE(j.control().isWorkerHeld());
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            EXPECT_EQ(j.progress().snapshot().doneCount, 0);
            if (cancel) {
                j.OnCancelJob();
                EXPECT_EQ(j.GetJobState(), 1254);
            } else {
                j.OnContinue();
                EXPECT_EQ(j.GetJobState(), 1234);
            }
        }));
        EXPECT_EQ(boxes.last().text.section(u'\n', 0, 0), cancel ? QStringLiteral("Building process has been canceled.")
                                                                : QStringLiteral("Building complete successful."));
        EXPECT_EQ(job->builtCount(), cancel ? 0 : 40);
        EXPECT_EQ(pdfsInFolder().size(), cancel ? 0 : 40);
        for (const QString& f : pdfsInFolder())
            EXPECT_FALSE(f.startsWith(u'.')) << f.toStdString();
    }
}

// Finished documents are named together in batches: a cancel in the middle
// of a batch names every document finished so far, complete, and counts
// exactly those; the document being built leaves nothing.
TEST_F(BuildJobTest, CancelInTheMiddleOfABatchNamesTheFinishedDocuments)
{
    for (int i = 0; i < 40; ++i)
        addImage(QStringLiteral("s%1.bmp").arg(i, 2, 10, QLatin1Char('0')), 64, 64);
    ASSERT_TRUE(runBuild([](engine::CPDFConverterDialog& j) {
        QElapsedTimer t;
        t.start();
        while (j.progress().snapshot().doneCount < 3 && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        j.OnCancelJob();
    }));
    const QStringList pdfs = pdfsInFolder();
    EXPECT_GE(pdfs.size(), 3);
    EXPECT_EQ(job->builtCount(), pdfs.size());
    EXPECT_EQ(job->createdFiles().size(), pdfs.size());
    for (const QString& f : pdfs) {
        EXPECT_FALSE(f.startsWith(u'.')) << f.toStdString();
        EXPECT_TRUE(readFile(folder + u'/' + f).trimmed().endsWith("%%EOF")) << f.toStdString();
    }
}

// The job is paused before its worker starts, so the worker is held at its
// first source however fast it is: its nice value is read from a thread that
// is alive.
TEST_F(BuildJobTest, BackgroundLowersTheWorkerPriority)
{
    for (int i = 0; i < 10; ++i)
        addImage(QStringLiteral("s%1.bmp").arg(i));
    job = std::make_unique<engine::CPDFConverterDialog>(input, std::move(settings), ui);
    ASSERT_TRUE(job->ValidateBuildSources());
    job->OnPause();
    ASSERT_TRUE(runValidatedBuild([](engine::CPDFConverterDialog& j) {
        QElapsedTimer t;
        t.start();
        while (!j.control().isWorkerHeld() && t.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_TRUE(j.control().isWorkerHeld());
        EXPECT_TRUE(j.worker()->Priority().has_value());
        j.OnBackground();
        EXPECT_TRUE(j.isBackground());
        EXPECT_GE(j.worker()->Priority().value_or(-100), 10);
        j.OnContinue();
    }));
    EXPECT_EQ(job->builtCount(), 10);
    EXPECT_FALSE(job->worker()->Priority().has_value()) << "an ended worker has no nice value";
    EXPECT_TRUE(ui.restored);
}

TEST_F(BuildJobTest, EndOfSessionCancelsAndPowersOffThroughTheService)
{
    FakePower power;
    engine::installPowerService(&power);
    for (int i = 0; i < 5; ++i)
        addImage(QStringLiteral("s%1.bmp").arg(i));
    ASSERT_TRUE(runBuild([](engine::CPDFConverterDialog& j) { EXPECT_FALSE(j.OnQueryEndSession()); }));
    engine::installPowerService(nullptr);
    EXPECT_EQ(power.requests, 1);
    EXPECT_EQ(job->GetJobState(), 1254);
    EXPECT_TRUE(job->OnQueryEndSession());
}

TEST_F(BuildJobTest, WriteFailureKeepsTheOldFileAndLeavesNothingBehind)
{
    input.general.existingFilePolicy = settings::kExistingFileOverwrite;
    addImage(QStringLiteral("big.bmp"), 200, 200);  // about 120 KB of image data
    writeFile(folder + u"/big.pdf", QByteArray("precious"));
    // A disk that fills up: writes beyond 4 KB fail with EFBIG.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const bool ran = runBuild();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    ASSERT_TRUE(ran);
    EXPECT_EQ(readFile(folder + u"/big.pdf"), "precious");
    EXPECT_EQ(pdfsInFolder(), QStringList{QStringLiteral("big.pdf")});
    // The write fails while the image data is stored or while the document
    // is written; either way the job reports no success.
    for (const auto& box : boxes.shown())
        EXPECT_FALSE(box.text.contains(QStringLiteral("successful"))) << box.text.toStdString();
    EXPECT_EQ(boxes.last().text.section(u'\n', 0, 0), u"No files has been converted to PDF document.");
}

TEST_F(BuildJobTest, ListModeShowsNoResultAndKeepsSmallSources)
{
    input.listMode = true;
    const QString tiny = folder + u"/tiny.bmp";
    writeFile(tiny, bmpBytes(2, 2));
    input.sources.push_back({tiny, QStringLiteral("tiny.bmp"), QFileInfo(tiny).size()});
    ASSERT_TRUE(runBuild());
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(pdfsInFolder(), QStringList{QStringLiteral("tiny.pdf")});
    EXPECT_FALSE(ui.restored);
    EXPECT_EQ(ui.refreshes, 0);
}

// A list start whose sources all gave their pages, but a page with less
// than its source holds, says so in its window: the file-manager user never
// sees the line on standard error.
TEST_F(BuildJobTest, ListModeShowsWhatAPageLost)
{
    input.listMode = true;
    input.jobTypes = kAllTypes;
    input.general.buildMode = 1;
    input.general.name = QStringLiteral("all");
    addImage(QStringLiteral("a.bmp"));
    writeFile(folder + u"/damaged.pdf", QByteArray::fromStdString(tamvero::test::damagedContentPdf()));
    addSource(QStringLiteral("damaged.pdf"));
    ASSERT_TRUE(runBuild());
    EXPECT_EQ(pdfsInFolder(), (QStringList{QStringLiteral("all.pdf"), QStringLiteral("damaged.pdf")}));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_TRUE(boxes.last().text.contains(u"drawn as far as it decodes")) << boxes.last().text.toStdString();
    EXPECT_TRUE(boxes.last().detailedText.contains(u"damaged.pdf")) << boxes.last().detailedText.toStdString();
}

// The set name of an all-to-one build: one the user gave in the settings
// follows the rule of every new name; one a list start takes from a selected
// file only needs to be one plain name, so a file named with a colon still
// becomes its document.
struct SetNameCase {
    const char* label;
    bool listMode;
    const char* name;
    const char* document;  // nullptr: refused
};

class SetNameTest : public BuildJobTest, public ::testing::WithParamInterface<SetNameCase> {};

TEST_P(SetNameTest, SetNamesFollowTheNameRuleAndListNamesOnlyNeedToBePlain)
{
    const SetNameCase& c = GetParam();
    input.listMode = c.listMode;
    input.general.buildMode = 1;
    input.general.name = QString::fromUtf8(c.name);
    addImage(QStringLiteral("a.bmp"));
    const bool ran = runBuild();
    EXPECT_EQ(ran, c.document != nullptr);
    if (c.document) {
        EXPECT_EQ(pdfsInFolder(), QStringList{QString::fromUtf8(c.document)});
    } else {
        EXPECT_TRUE(pdfsInFolder().isEmpty());
        EXPECT_EQ(boxes.last().text, tamvero::platform::refusedNameCharactersText());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, SetNameTest,
    ::testing::Values(SetNameCase{"settings_plain", false, "scan 12.30", "scan 12.30.pdf"},
                      SetNameCase{"settings_colon", false, "scan 12:30", nullptr},
                      SetNameCase{"settings_bar", false, "a|b", nullptr},
                      SetNameCase{"settings_dots", false, "..", nullptr},
                      SetNameCase{"list_colon", true, "scan 12:30", "scan 12:30.pdf"},
                      SetNameCase{"list_bar", true, "a|b", "a|b.pdf"},
                      SetNameCase{"list_other_folder", true, "../up", nullptr},
                      SetNameCase{"list_dots", true, "..", nullptr}),
    [](const auto& param) { return std::string(param.param.label); });

// Sources that went away or were cut short after the build started give no
// page: each is reported with the engine's reason (a list start exits
// non-zero on it and asks nothing), the rest is built.
TEST_F(BuildJobTest, SourcesChangedAfterTheStartAreReportedNotLost)
{
    input.listMode = true;
    input.general.buildMode = 1;
    input.general.name = QStringLiteral("all");
    addImage(QStringLiteral("a.bmp"));
    const QString gone = addImage(QStringLiteral("b.bmp"));
    const QString cut = addImage(QStringLiteral("c.bmp"));
    job = std::make_unique<engine::CPDFConverterDialog>(input, std::move(settings), ui);
    ASSERT_TRUE(job->ValidateBuildSources());
    ASSERT_TRUE(QFile::remove(gone));
    ASSERT_TRUE(QFile::resize(cut, 60));
    ASSERT_TRUE(runValidatedBuild());
    const QStringList problems = job->problems();
    // No question; the one box is the end of a list start that left
    // sources out, with the lines standard error gets.
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().detailedText, problems.join(u'\n'));
    ASSERT_EQ(problems.size(), 2) << problems.join(u'\n').toStdString();
    EXPECT_TRUE(problems[0].startsWith(u'"' + gone + u'"')) << problems[0].toStdString();
    EXPECT_TRUE(problems[1].startsWith(u'"' + cut + u'"')) << problems[1].toStdString();
    // The engine's reason follows the path.
    EXPECT_GT(problems[1].size(), cut.size() + 16) << problems[1].toStdString();
    EXPECT_EQ(pdfsInFolder(), QStringList{QStringLiteral("all.pdf")});
    EXPECT_EQ(job->builtCount(), 1);
}

// A build that asks for security but holds an empty password that is
// switched on (a stored one that no longer decrypts) writes nothing.
TEST_F(BuildJobTest, SecurityWithoutAUsablePasswordWritesNothing)
{
    addImage(QStringLiteral("a.bmp"));
    settings = engine::newJobSettings(engine::JobKind::Build);
    engine::LoadBuildSettings(*settings, engine::BuildSettingsSnapshot{});
    settings->SecurityLevel = 2;
    settings->UserPasswordEnabled = 1;
    settings->OwnerPasswordEnabled = 1;
    settings->OwnerPassword = "owner";
    EXPECT_FALSE(runBuild());
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_TRUE(boxes.last().text.contains(u"passwords could not be read"));
    EXPECT_EQ(job->problems().size(), 1);
    EXPECT_TRUE(pdfsInFolder().isEmpty());
}

// A one-to-one build makes its documents durable in groups: its data syncs
// grow with the groups, not with the documents.
class OneToOneSyncCountTest : public BuildJobTest, public ::testing::WithParamInterface<int> {};

TEST_P(OneToOneSyncCountTest, OneDataSyncForEachGroupOfDocuments)
{
    const int documents = GetParam();
    for (int i = 0; i < documents; ++i)
        addImage(QStringLiteral("s%1.bmp").arg(i, 4, 10, QLatin1Char('0')));
    job = std::make_unique<engine::CPDFConverterDialog>(input, std::move(settings), ui);
    ScriptedCommitCalls calls;
    job->setCommitCalls(calls, {64, std::chrono::hours(1), 64});
    ASSERT_TRUE(job->ValidateBuildSources());
    ASSERT_TRUE(runValidatedBuild());
    EXPECT_EQ(job->createdFiles().size(), documents);
    EXPECT_TRUE(job->problems().isEmpty()) << job->problems().join(u'\n').toStdString();
    EXPECT_EQ(calls.dataSyncs(), (documents + 63) / 64);
    EXPECT_EQ(calls.calls(ScriptedCommitCalls::Step::Rename), documents);
}

INSTANTIATE_TEST_SUITE_P(Documents, OneToOneSyncCountTest, ::testing::Values(10, 100, 2000));

// A step of a group's commit fails in the middle of a one-to-one build:
// every document of the group that was not named gets a line of its own
// naming it (a data sync, write-back or close failure loses the whole
// group, a rename failure one document), one box says so, no temporary
// file is left, and the documents of the group before stay.
TEST_F(BuildJobTest, AFailedGroupCommitNamesEveryDocumentItLost)
{
    using Step = ScriptedCommitCalls::Step;
    struct Case {
        const char* what;
        Step step;
        int nth;  // the groups hold 4 documents: the second group's calls
        std::vector<int> lost;
    };
    const Case cases[] = {
        {"data sync", Step::DataSync, 2, {5, 6, 7, 8}},
        {"write-back", Step::WrittenBack, 4 + 3, {5, 6, 7, 8}},
        {"close", Step::Close, 4 + 1, {5, 6, 7, 8}},
        {"rename", Step::Rename, 4 + 2, {6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        startCaseIn(dir.path());
        for (int i = 1; i <= 12; ++i)
            addImage(QStringLiteral("s%1.bmp").arg(i, 2, 10, QLatin1Char('0')));
        ScriptedCommitCalls calls;
        calls.failCall(c.step, c.nth, EIO);
        ASSERT_TRUE(runBuildCommittingWith(calls, {4, std::chrono::hours(1), 4}));

        const QStringList problems = job->problems();
        for (int i = 1; i <= 12; ++i) {
            const QString name = QStringLiteral("s%1.pdf").arg(i, 2, 10, QLatin1Char('0'));
            const QString path = folder + u'/' + name;
            const qsizetype lines = problems.filter(name).size();
            if (std::count(c.lost.begin(), c.lost.end(), i) != 0) {
                EXPECT_EQ(lines, 1) << name.toStdString() << "\n" << problems.join(u'\n').toStdString();
                EXPECT_FALSE(QFileInfo::exists(path)) << name.toStdString();
                EXPECT_FALSE(job->createdFiles().contains(path)) << name.toStdString();
            } else if (i <= 4) {
                EXPECT_EQ(lines, 0) << name.toStdString();
                EXPECT_TRUE(readFile(path).trimmed().endsWith("%%EOF")) << name.toStdString();
                EXPECT_TRUE(job->createdFiles().contains(path)) << name.toStdString();
            }
        }
        for (const QString& f : pdfsInFolder())
            EXPECT_FALSE(f.startsWith(u'.')) << f.toStdString();
        ASSERT_GE(boxes.count(), 1u);
        EXPECT_TRUE(boxes.shown().front().text.contains(c.step == Step::Rename ? u"Creating destination" : u"s05.pdf"))
            << boxes.shown().front().text.toStdString();
    }
}

// A full disk, a file system turned read-only, a failing disk while the
// documents are made durable: the box and each lost document's line say
// which, from the system's error; only the full disk keeps the advice to
// free space.
TEST_F(BuildJobTest, AFailedCommitSaysWhatTheSystemReported)
{
    struct Case {
        int error;
        const char16_t* reason;
        bool advice;
    };
    const Case cases[] = {{ENOSPC, u"No space left on device", true},
                          {EROFS, u"Read-only file system", false},
                          {EIO, u"Input/output error", false}};
    for (const Case& c : cases) {
        const QString reason = QString::fromUtf16(c.reason);
        SCOPED_TRACE(reason.toStdString());
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        startCaseIn(dir.path());
        addImage(QStringLiteral("a.bmp"));
        addImage(QStringLiteral("b.bmp"));
        ScriptedCommitCalls calls;
        calls.failCall(ScriptedCommitCalls::Step::DataSync, 1, c.error);
        ASSERT_TRUE(runBuildCommittingWith(calls, {64, std::chrono::hours(1), 64}));

        ASSERT_GE(boxes.count(), 1u);
        const QString box = boxes.shown().front().text;
        EXPECT_TRUE(box.startsWith(u"Couldn't write " + folder + u"/a.pdf.\n")) << box.toStdString();
        EXPECT_TRUE(box.contains(u"Reason: " + reason + u'.')) << box.toStdString();
        EXPECT_EQ(box.contains(u"Ensure your free disk space is enough!"), c.advice) << box.toStdString();
        const QStringList problems = job->problems();
        for (const QString& name : {QStringLiteral("a.pdf"), QStringLiteral("b.pdf")}) {
            const QStringList lines = problems.filter(u'"' + folder + u'/' + name + u'"');
            ASSERT_EQ(lines.size(), 1) << problems.join(u'\n').toStdString();
            EXPECT_TRUE(lines[0].contains(reason)) << lines[0].toStdString();
        }
        EXPECT_TRUE(pdfsInFolder().isEmpty());
    }
}

namespace {

// Commit calls that take the write permission of the destination folder
// away once the documents' data is on disk, as a user or another program
// may while a build runs; the renames that follow are the system's.
class FolderTurnsReadOnly : public ScriptedCommitCalls {
public:
    explicit FolderTurnsReadOnly(QString folder) : m_folder(std::move(folder)) {}
    int syncFileData(int fd) override
    {
        ::chmod(QFile::encodeName(m_folder).constData(), 0555);
        return ScriptedCommitCalls::syncFileData(fd);
    }

private:
    QString m_folder;
};

}  // namespace

// A destination folder that became read-only before the finished documents
// got their names: each lost document's line and the box say that the
// permission was refused. (The hidden provisional file cannot be removed
// from a read-only folder either; the next build there sweeps it.)
TEST_F(BuildJobTest, ADestinationThatBecameReadOnlySaysPermissionDenied)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not bind root";
    addImage(QStringLiteral("a.bmp"));
    FolderTurnsReadOnly calls(folder);
    const bool ran = runBuildCommittingWith(calls, {64, std::chrono::hours(1), 64});
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    ASSERT_TRUE(ran);

    const QStringList problems = job->problems();
    const QStringList lines = problems.filter(u'"' + folder + QStringLiteral("/a.pdf\""));
    ASSERT_EQ(lines.size(), 1) << problems.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].contains(u"(Permission denied)")) << lines[0].toStdString();
    ASSERT_GE(boxes.count(), 1u);
    EXPECT_TRUE(boxes.shown().front().text.contains(u"\nReason: Permission denied.\n")) << boxes.shown().front().text.toStdString();
    // What happened, not a guess that a file holds the name.
    EXPECT_TRUE(boxes.shown().front().text.contains(u"The destination folder does not let this user create files"))
        << boxes.shown().front().text.toStdString();
    EXPECT_FALSE(boxes.shown().front().text.contains(u"already exist")) << boxes.shown().front().text.toStdString();
    EXPECT_TRUE(job->createdFiles().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder + u"/a.pdf"));
}

// An existing destination this user may not write to stays as it is, and
// the box says that the permission was refused.
TEST_F(BuildJobTest, AReadOnlyExistingDestinationSaysPermissionDenied)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not bind root";
    input.general.existingFilePolicy = settings::kExistingFileOverwrite;
    addImage(QStringLiteral("a.bmp"));
    const QString existing = folder + QStringLiteral("/a.pdf");
    writeFile(existing, "kept");
    ASSERT_EQ(::chmod(QFile::encodeName(existing).constData(), 0444), 0);
    ASSERT_TRUE(runBuild());
    EXPECT_EQ(readFile(existing), "kept");
    ASSERT_GE(boxes.count(), 1u);
    EXPECT_EQ(boxes.shown().front().text, engine::createDestinationFailedText(EACCES, true));
    EXPECT_TRUE(boxes.shown().front().text.endsWith(u"\nReason: Permission denied."));
}
