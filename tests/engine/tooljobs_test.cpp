// The tool pipelines on real files: merge, split, extract and remove,
// checked page by page through the markers of the fixtures; names,
// existing destinations, protected sources, prompts, pause and cancel.
#include "engine/tooljobs.h"
#include "engine/enginedocument.h"
#include "engine/toolworkers.h"
#include "support/annotatedpdf.h"
#include "support/annotationoracle.h"
#include "support/childprocess.h"
#include "support/damagedcontentpdf.h"
#include "support/costlypdf.h"
#include "support/groupedpdf.h"
#include "support/inflatingpdf.h"
#include "support/stopbound.h"
#include "support/layeredpdf.h"
#include "support/namedpdf.h"
#include "support/sharedpartspdf.h"
#include "support/isolatedxdg.h"
#include "support/keptvaluespdf.h"
#include "support/scriptedmessageboxes.h"
#include "support/watchdog.h"
#include "engine/toolfixtures.h"
#include "support/scriptedcommitcalls.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cerrno>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <unistd.h>

#include "pdfengine/context.h"
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include "settings/pagerangeparser.h"

using namespace Qt::StringLiterals;

using namespace tamvero;
using namespace tamvero::engine;
using tamvero::test::markerRange;
using tamvero::test::markers;
using tamvero::test::pageMarkers;
using tamvero::test::writeMarkedPdf;

namespace {

class FakeToolUi : public ToolJobUi {
public:
    QObject* messageOwner() const override { return nullptr; }
    NewFileNameAnswer askNewFileName(const QString& existingFileName) override
    {
        askedNames.append(existingFileName);
        if (nameAnswers.empty())
            return {};
        NewFileNameAnswer a = nameAnswers.front();
        nameAnswers.pop_front();
        return a;
    }
    OwnerPasswordAnswer askOwnerPassword(const QString& path) override
    {
        askedPasswords.append(path);
        if (passwordAnswers.empty())
            return {};
        OwnerPasswordAnswer a = passwordAnswers.front();
        passwordAnswers.pop_front();
        return a;
    }
    QStringList askedNames;
    QStringList askedPasswords;
    std::deque<NewFileNameAnswer> nameAnswers;
    std::deque<OwnerPasswordAnswer> passwordAnswers;
};

class ToolJobsTest : public ::testing::Test {
protected:
    QString src(const QString& name) const { return m_dir.path() + u"/in/" + name; }
    QString out(const QString& name) const { return m_dir.path() + u"/out/" + name; }
    void SetUp() override
    {
        QDir().mkpath(m_dir.path() + u"/in");
        QDir().mkpath(m_dir.path() + u"/out");
    }
    ToolSource source(const QString& name, const std::string& tag, int pages, const std::string& owner = {})
    {
        writeMarkedPdf(src(name), tag, pages, owner);
        return {src(name), name};
    }
    ToolJobInput input(ToolKind kind, std::vector<ToolSource> sources)
    {
        ToolJobInput in;
        in.kind = kind;
        in.sources = std::move(sources);
        in.folder = m_dir.path() + u"/out";
        in.destinationPath = out(QStringLiteral("merged.pdf"));
        return in;
    }
    ToolJobResult run(const ToolJobInput& in)
    {
        platform::JobControl control(toolJobStates(in.kind));
        platform::JobProgress progress;
        if (m_observer)
            progress.setObserver(m_observer);
        ToolJobEngine engine(in, control, progress, m_ui);
        if (m_commitCalls)
            engine.setCommitCalls(*m_commitCalls, m_commitLimits);
        engine.run();
        m_lastProgress = progress.snapshot();
        return engine.result();
    }
    QStringList outputFiles() const
    {
        return QDir(m_dir.path() + u"/out").entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Runs `kind` on the one source into an empty output folder: a split
    // makes one part of each page; extract and remove take `ranges`.
    ToolJobResult runOnPages(ToolKind kind, const ToolSource& one, const QString& ranges)
    {
        for (const QString& f : outputFiles())
            QFile::remove(out(f));
        auto in = input(kind, {one});
        if (kind == ToolKind::Split)
            in.split = {1, 1, 1, 0, 1, 1};  // one page a part
        if (!ranges.isEmpty()) {
            in.pages.rangeMode = 2;
            in.pages.pageRanges = settings::parsePageNumberText(ranges);
        }
        return run(in);
    }
    // Runs `kind` on `bytes` as the source "<stem>.pdf" (a merge on it and on
    // "copy.pdf", the same bytes) with `options` set, into an empty output
    // folder; answers the files there.
    QStringList runOnCopies(ToolKind kind, const QString& stem, const std::string& bytes,
                            const std::function<void(ToolJobInput&)>& options)
    {
        for (const QString& f : outputFiles())
            QFile::remove(out(f));
        std::vector<ToolSource> sources;
        for (const QString& name : kind == ToolKind::Merge ? QStringList{stem + u".pdf"_s, u"copy.pdf"_s}
                                                           : QStringList{stem + u".pdf"_s}) {
            test::writeFile(src(name), QByteArray::fromStdString(bytes));
            sources.push_back({src(name), name});
        }
        auto in = input(kind, sources);
        options(in);
        run(in);
        return outputFiles();
    }

    QTemporaryDir m_dir;
    FakeToolUi m_ui;
    test::ScriptedMessageBoxes m_boxes;
    platform::JobProgressSnapshot m_lastProgress;
    // Sees every progress update of run()'s job, on its thread.
    std::function<void(const platform::JobProgressSnapshot&)> m_observer;
    // The commit calls and group limits of the next runs (the system's when null).
    test::ScriptedCommitCalls* m_commitCalls = nullptr;
    sysfile::CommitGroup::Limits m_commitLimits;
};

TEST_F(ToolJobsTest, MergeKeepsEverySourcePageInListOrderWithItsSize)
{
    auto in = input(ToolKind::Merge, {source(u"b.pdf"_s, "bb", 3), source(u"a.pdf"_s, "aa", 2),
                                       source(u"c.pdf"_s, "cc", 1)});
    const ToolJobResult r = run(in);
    EXPECT_FALSE(r.cancelled);
    ASSERT_EQ(r.created, QStringList{out(u"merged.pdf"_s)});
    QStringList expected = markerRange("bb", 1, 3) + markerRange("aa", 1, 2) + markers("cc", {1});
    EXPECT_EQ(pageMarkers(out(u"merged.pdf"_s)), expected);
    EXPECT_EQ(test::pageSizes(out(u"merged.pdf"_s)),
              (QStringList{u"595x842"_s, u"612x792"_s, u"595x842"_s, u"595x842"_s, u"612x792"_s,
                           u"595x842"_s}));
    EXPECT_EQ(outputFiles(), QStringList{u"merged.pdf"_s});  // no provisional file left
    EXPECT_EQ(m_boxes.count(), 0u);
    EXPECT_EQ(m_lastProgress.fileCountText, u"3/3"_s);
}

TEST_F(ToolJobsTest, MergeAsksAboutAnUnloadableSourceAndGoesOnWithYes)
{
    auto broken = ToolSource{src(u"broken.pdf"_s), u"broken.pdf"_s};
    test::writeFile(broken.path, "%PDF-1.4 not really");
    auto in = input(ToolKind::Merge, {source(u"a.pdf"_s, "aa", 1), broken, source(u"c.pdf"_s, "cc", 2)});
    m_boxes.answer(platform::IDYES);
    const ToolJobResult r = run(in);
    ASSERT_EQ(m_boxes.count(), 1u);
    // The question names the cause, as the source's line in the result does.
    const QString text = m_boxes.last().text;
    EXPECT_TRUE(text.startsWith(u"Can't load PDF file \"%1\".\nReason: "_s.arg(broken.path))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(u"\nDo you want to continue processing next file?"_s)) << text.toStdString();
    ASSERT_EQ(r.skipped.size(), 1);
    EXPECT_TRUE(r.skipped[0].endsWith(text.section(u'\n', 1, 1).mid(8))) << r.skipped[0].toStdString();
    EXPECT_EQ(m_boxes.last().caption, u"PDF File Merger"_s);
    EXPECT_EQ(m_boxes.last().checkText, u"Always skip merging unsupported PDF files"_s);
    EXPECT_TRUE(m_ui.askedPasswords.isEmpty());  // a damaged file is not asked a password for
    EXPECT_EQ(pageMarkers(out(u"merged.pdf"_s)), markers("aa", {1}) + markerRange("cc", 1, 2));
}

TEST_F(ToolJobsTest, NoToTheSourcePromptCancelsTheMergeAndWritesNothing)
{
    auto broken = ToolSource{src(u"broken.pdf"_s), u"broken.pdf"_s};
    test::writeFile(broken.path, "garbage");
    auto in = input(ToolKind::Merge, {source(u"a.pdf"_s, "aa", 1), broken, source(u"c.pdf"_s, "cc", 2)});
    m_boxes.answer(platform::IDNO);
    const ToolJobResult r = run(in);
    EXPECT_TRUE(r.cancelled);
    EXPECT_TRUE(r.created.isEmpty());
    EXPECT_TRUE(outputFiles().isEmpty());
}

// Each file a tool writes is shown as a phase of its own while it is
// written (its name, a busy page bar), and the source's progress comes back
// after it.
TEST_F(ToolJobsTest, TheWriteOfEveryFileIsShownAsAPhaseOfItsOwn)
{
    struct Case {
        const char* name;
        ToolKind kind;
        QStringList files;
    } cases[] = {
        {"merge", ToolKind::Merge, {u"merged.pdf"_s}},
        {"split", ToolKind::Split, {u"doc_1.pdf"_s, u"doc_2.pdf"_s, u"doc_3.pdf"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& f : outputFiles())
            QFile::remove(out(f));
        auto in = input(c.kind, {source(u"doc.pdf"_s, "dd", 6)});
        in.split = {1, 1, 2, 0, 1, 1};  // two pages a part
        QStringList written;
        bool busyWhileWriting = true;
        QString shownAfterWriting;
        m_observer = [&](const platform::JobProgressSnapshot& p) {
            if (p.fileText.startsWith(u"Writing "_s)) {
                if (written.value(written.size() - 1) != p.fileText)
                    written.append(p.fileText);
                busyWhileWriting = busyWhileWriting && p.pageBar.maximum == 0;
            } else if (!written.isEmpty()) {
                shownAfterWriting = p.fileText;
            }
        };
        const ToolJobResult r = run(in);
        m_observer = nullptr;
        ASSERT_EQ(outputFiles(), c.files);
        QStringList expected;
        for (const QString& f : c.files)
            expected.append(u"Writing "_s + f + u"..."_s);
        EXPECT_EQ(written, expected);
        EXPECT_TRUE(busyWhileWriting);
        EXPECT_EQ(shownAfterWriting, in.sources.front().path);
        EXPECT_EQ(m_lastProgress.fileText, in.sources.front().path);
    }
}

TEST_F(ToolJobsTest, SplitNamesPartsFromOneAndSizesThemByTheOptions)
{
    struct Case {
        int splitMode, partCount, pagesPerPart, rangeMode, first, last;
        int nameMode;
        QStringList files;
        std::vector<QStringList> pages;
    };
    const std::vector<Case> cases = {
        {1, 1, 4, 0, 1, 1, 0, {u"doc_1.pdf"_s, u"doc_2.pdf"_s, u"doc_3.pdf"_s},
         {markerRange("dd", 1, 4), markerRange("dd", 5, 8), markerRange("dd", 9, 10)}},
        {0, 3, 1, 0, 1, 1, 1, {u"pre_doc_1.pdf"_s, u"pre_doc_2.pdf"_s, u"pre_doc_3.pdf"_s},
         {markerRange("dd", 1, 4), markerRange("dd", 5, 8), markerRange("dd", 9, 10)}},
        {1, 1, 25, 1, 8, 2, 0, {u"doc_1.pdf"_s}, {markerRange("dd", 8, 2)}},
        {0, 1, 1, 1, 3, 3, 0, {u"doc_1.pdf"_s}, {markers("dd", {3})}},
        {1, 1, 1, 1, 9, 40, 0, {u"doc_1.pdf"_s, u"doc_2.pdf"_s}, {markers("dd", {9}), markers("dd", {10})}},
    };
    for (const Case& c : cases) {
        for (const QString& f : outputFiles())
            QFile::remove(out(f));
        auto in = input(ToolKind::Split, {source(u"doc.pdf"_s, "dd", 10)});
        in.split = {c.splitMode, c.partCount, c.pagesPerPart, c.rangeMode, c.first, c.last};
        in.nameMode = c.nameMode;
        in.prefix = u"pre"_s;
        const ToolJobResult r = run(in);
        SCOPED_TRACE(c.files.join(u',').toStdString());
        ASSERT_EQ(outputFiles(), c.files);
        for (std::size_t i = 0; i < c.pages.size(); ++i) {
            EXPECT_EQ(pageMarkers(out(c.files[static_cast<qsizetype>(i)])), c.pages[i]);
        }
        EXPECT_EQ(r.created.size(), c.files.size());
    }
}

TEST_F(ToolJobsTest, ExtractTakesTheChosenPagesIntoOneFileOrOneFilePerPage)
{
    struct Case {
        int toOne, rangeMode, from, to, index;
        QString numbers;
        QStringList files;
        std::vector<QStringList> pages;
    };
    const std::vector<Case> cases = {
        {1, 1, 1, 1, 3, {}, {u"x_doc_ExtractedOk.pdf"_s}, {markers("ee", {1, 3, 5, 7})}},
        {1, 1, 1, 1, 4, {}, {u"x_doc_ExtractedOk.pdf"_s}, {markers("ee", {2, 4, 6})}},
        {1, 1, 1, 1, 2, {}, {u"x_doc_ExtractedOk.pdf"_s}, {markers("ee", {7})}},
        {1, 0, 6, 20, 0, {}, {u"x_doc_ExtractedOk.pdf"_s}, {markerRange("ee", 6, 7)}},
        {1, 2, 1, 1, 0, u"5-3, 1, 9"_s, {u"x_doc_ExtractedOk.pdf"_s}, {markers("ee", {5, 4, 3, 1, 7})}},
        {0, 2, 1, 1, 0, u"2, 5"_s, {u"x_doc_1.pdf"_s, u"x_doc_2.pdf"_s}, {markers("ee", {2}), markers("ee", {5})}},
    };
    for (const Case& c : cases) {
        for (const QString& f : outputFiles())
            QFile::remove(out(f));
        auto in = input(ToolKind::Extract, {source(u"doc.pdf"_s, "ee", 7)});
        in.nameMode = 1;
        in.prefix = u"x"_s;
        in.pages.pagesToOneFile = c.toOne;
        in.pages.rangeMode = c.rangeMode;
        in.pages.fromPage = c.from;
        in.pages.toPage = c.to;
        in.pages.rangeIndex = c.index;
        in.pages.pageRanges = settings::parsePageNumberText(c.numbers);
        run(in);
        SCOPED_TRACE(c.numbers.toStdString() + " index " + std::to_string(c.index));
        ASSERT_EQ(outputFiles(), c.files);
        for (std::size_t i = 0; i < c.pages.size(); ++i) {
            EXPECT_EQ(pageMarkers(out(c.files[static_cast<qsizetype>(i)])), c.pages[i]);
        }
    }
}

TEST_F(ToolJobsTest, RemoveKeepsTheOtherPagesInOrder)
{
    struct Case {
        int rangeMode, from, to, index;
        QString numbers;
        QStringList kept;
    };
    const std::vector<Case> cases = {
        {1, 1, 1, 0, {}, markerRange("rr", 2, 5)},
        {1, 1, 1, 1, {}, markerRange("rr", 1, 4)},
        {1, 1, 1, 2, {}, markers("rr", {2, 4})},
        {1, 1, 1, 3, {}, markers("rr", {1, 3, 5})},
        {0, 4, 2, 0, {}, markers("rr", {1, 5})},
        {2, 1, 1, 0, u"-2, 4-"_s, markers("rr", {3})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "range mode " << c.rangeMode << ", from " << c.from << " to " << c.to << ", index " << c.index << ", numbers \"" << c.numbers.toStdString() << '"');
        for (const QString& f : outputFiles())
            QFile::remove(out(f));
        auto in = input(ToolKind::Remove, {source(u"doc.pdf"_s, "rr", 5)});
        in.pages.rangeMode = c.rangeMode;
        in.pages.fromPage = c.from;
        in.pages.toPage = c.to;
        in.pages.rangeIndex = c.index;
        in.pages.pageRanges = settings::parsePageNumberText(c.numbers);
        run(in);
        ASSERT_EQ(outputFiles(), QStringList{u"doc_RemovedOk.pdf"_s});
        EXPECT_EQ(pageMarkers(out(u"doc_RemovedOk.pdf"_s)), c.kept);
    }
}

TEST_F(ToolJobsTest, RemovingEveryPageWritesNothingAndAsksAboutTheSource)
{
    auto in = input(ToolKind::Remove, {source(u"doc.pdf"_s, "rr", 3)});
    in.pages.rangeMode = 0;
    in.pages.fromPage = 1;
    in.pages.toPage = 3;
    m_boxes.answer(platform::IDYES);
    const ToolJobResult r = run(in);
    EXPECT_TRUE(outputFiles().isEmpty());
    EXPECT_TRUE(r.created.isEmpty());
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.last().caption, u"PDF Page Remover"_s);
    EXPECT_EQ(m_boxes.last().checkText, u"Always skip removing unsupported PDF pages"_s);
}

TEST_F(ToolJobsTest, AppliedOwnerPasswordOpensProtectedSourcesWithoutAsking)
{
    auto in = input(ToolKind::Extract, {source(u"p1.pdf"_s, "pa", 2, "owner"),
                                         source(u"p2.pdf"_s, "pb", 3, "owner")});
    in.passwordMode = 1;
    in.ownerPassword = "owner";
    in.pages.rangeMode = 1;
    in.pages.rangeIndex = 0;
    run(in);
    EXPECT_TRUE(m_ui.askedPasswords.isEmpty());
    EXPECT_EQ(pageMarkers(out(u"p1_ExtractedOk.pdf"_s)), markerRange("pa", 1, 2));
    EXPECT_EQ(pageMarkers(out(u"p2_ExtractedOk.pdf"_s)), markerRange("pb", 1, 3));
}

TEST_F(ToolJobsTest, AskingModeRetriesAWrongPasswordAndRemembersTheRightOne)
{
    auto in = input(ToolKind::Split, {source(u"p1.pdf"_s, "pa", 2, "owner"),
                                       source(u"p2.pdf"_s, "pb", 1, "owner")});
    in.split = {1, 1, 5, 0, 1, 1};
    m_ui.passwordAnswers = {{true, "wrong", false}, {true, "owner", false}};
    run(in);
    // Asked twice for the first file (wrong, then right); the second file
    // opens with the remembered password.
    EXPECT_EQ(m_ui.askedPasswords, (QStringList{src(u"p1.pdf"_s), src(u"p1.pdf"_s)}));
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.last().text, u"Current owner password is invalid, please enter again."_s);
    EXPECT_EQ(m_boxes.last().caption, u"Enter PDF Password"_s);
    EXPECT_EQ(pageMarkers(out(u"p1_1.pdf"_s)), markerRange("pa", 1, 2));
    EXPECT_EQ(pageMarkers(out(u"p2_1.pdf"_s)), markers("pb", {1}));
}

TEST_F(ToolJobsTest, MergeAsksAgainForEveryProtectedSourceInAskingMode)
{
    auto in = input(ToolKind::Merge, {source(u"p1.pdf"_s, "pa", 1, "owner"),
                                       source(u"p2.pdf"_s, "pb", 1, "owner")});
    m_ui.passwordAnswers = {{true, "owner", false}, {true, "owner", false}};
    run(in);
    EXPECT_EQ(m_ui.askedPasswords.size(), 2);
    EXPECT_EQ(pageMarkers(out(u"merged.pdf"_s)), markers("pa", {1}) + markers("pb", {1}));
}

TEST_F(ToolJobsTest, TheSkipChoiceSkipsProtectedSourcesWithoutFurtherDialogs)
{
    auto in = input(ToolKind::Remove, {source(u"p1.pdf"_s, "pa", 2, "owner"),
                                        source(u"p2.pdf"_s, "pb", 2, "owner"),
                                        source(u"plain.pdf"_s, "pc", 2)});
    in.pages.rangeMode = 1;
    in.pages.rangeIndex = 0;
    m_ui.passwordAnswers = {{true, "", true}};
    m_boxes.answer(platform::IDYES, /*check=*/true);  // source prompt of p1; always skip
    run(in);
    EXPECT_EQ(m_ui.askedPasswords.size(), 1);
    EXPECT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(outputFiles(), QStringList{u"plain_RemovedOk.pdf"_s});
}

TEST_F(ToolJobsTest, SplitOfManyPartsNamesEveryPartAndNumbersNamesOfEarlierParts)
{
    // More parts than are committed together, and a second source of the
    // same name whose parts meet the first one's names while those may
    // still wait for their commit.
    auto a = source(u"doc.pdf"_s, "aa", 70);
    QDir().mkpath(m_dir.path() + u"/in/other");
    auto b = source(u"other/doc.pdf"_s, "bb", 2);
    b.name = u"doc.pdf"_s;
    auto in = input(ToolKind::Split, {a, b});
    in.split = {1, 1, 1, 0, 1, 1};
    m_ui.nameAnswers = {{true, 0, {}}};  // numbered names, remembered
    const ToolJobResult r = run(in);
    QStringList expected;
    for (int i = 1; i <= 70; ++i)
        expected.append(u"doc_"_s + QString::number(i) + u".pdf"_s);
    expected.append({u"doc_1 (1).pdf"_s, u"doc_2 (1).pdf"_s});
    EXPECT_EQ(r.created.size(), expected.size());
    for (qsizetype i = 0; i < r.created.size() && i < expected.size(); ++i) {
        EXPECT_EQ(r.created[i], out(expected[i]));
    }
    expected.sort();
    EXPECT_EQ(outputFiles(), expected);  // no hidden temporary file is left
    EXPECT_EQ(pageMarkers(out(u"doc_70.pdf"_s)), markers("aa", {70}));
    EXPECT_EQ(pageMarkers(out(u"doc_2 (1).pdf"_s)), markers("bb", {2}));
    EXPECT_EQ(m_ui.askedNames, QStringList{u"doc_1.pdf"_s});
}

TEST_F(ToolJobsTest, ExistingDestinationsFollowTheRememberedChoiceAndNeverReplaceASource)
{
    auto a = source(u"doc.pdf"_s, "aa", 2);
    // The destination exists as a second name of the source.
    ASSERT_EQ(::symlink(QFile::encodeName(a.path).constData(),
                        QFile::encodeName(out(u"doc_ExtractedOk.pdf"_s)).constData()),
              0);
    auto in = input(ToolKind::Extract, {a});
    in.pages.rangeMode = 1;
    in.pages.rangeIndex = 1;
    m_ui.nameAnswers = {{true, 1, {}}};  // "Overwrite the PDF file"
    run(in);
    EXPECT_EQ(m_ui.askedNames, QStringList{u"doc_ExtractedOk.pdf"_s});
    EXPECT_EQ(pageMarkers(a.path), markerRange("aa", 1, 2));  // the source is intact
    EXPECT_EQ(pageMarkers(out(u"doc_ExtractedOk (1).pdf"_s)), markers("aa", {1}));
}

TEST_F(ToolJobsTest, AFileReplacedInAFolderReachedThroughALinkIsReportedAsWritten)
{
    // The destination folder is a symbolic link: the engine replaces the
    // existing file at its own path, and the job must still know the file
    // by the name it gave.
    const QString linked = m_dir.path() + u"/linked"_s;
    ASSERT_EQ(::symlink(QFile::encodeName(m_dir.path() + u"/out"_s).constData(), QFile::encodeName(linked).constData()),
              0);
    test::writeFile(out(u"doc_ExtractedOk.pdf"_s), "old");
    auto in = input(ToolKind::Extract, {source(u"doc.pdf"_s, "aa", 2)});
    in.folder = linked;
    in.pages.rangeMode = 1;
    in.pages.rangeIndex = 1;
    m_ui.nameAnswers = {{true, 1, {}}};  // "Overwrite the PDF file"
    const ToolJobResult r = run(in);
    EXPECT_TRUE(r.notWritten.isEmpty()) << r.notWritten.join(u'\n').toStdString();
    EXPECT_EQ(r.created, QStringList{linked + u"/doc_ExtractedOk.pdf"_s});
    EXPECT_EQ(pageMarkers(out(u"doc_ExtractedOk.pdf"_s)), markers("aa", {1}));
    EXPECT_EQ(outputFiles(), QStringList{u"doc_ExtractedOk.pdf"_s});  // no temporary file left
}

TEST_F(ToolJobsTest, ANewNameAndASkipFromTheNameDialog)
{
    auto a = source(u"doc.pdf"_s, "aa", 3);
    test::writeFile(out(u"doc_1.pdf"_s), "old");
    test::writeFile(out(u"doc_2.pdf"_s), "old");
    auto in = input(ToolKind::Split, {a});
    in.split = {1, 1, 1, 0, 1, 1};
    m_ui.nameAnswers = {{true, 3, u"first"_s}, {true, 3, u"doc_2"_s}, {false, 3, {}}};
    ToolJobResult r = run(in);
    EXPECT_EQ(pageMarkers(out(u"first.pdf"_s)), markers("aa", {1}));
    EXPECT_EQ(test::readFile(out(u"doc_2.pdf"_s)), QByteArray("old"));  // skipped, untouched
    EXPECT_EQ(pageMarkers(out(u"doc_3.pdf"_s)), markers("aa", {3}));
    // The part not written is named; the source gave its other parts.
    EXPECT_EQ(r.notWritten, QStringList{u"no new name was given for \""_s + out(u"doc_2.pdf"_s) + u'"'});
    EXPECT_TRUE(r.skipped.isEmpty());
    // A skip of the only file of a source names both.
    auto remove = input(ToolKind::Remove, {a});
    remove.pages.rangeMode = 2;
    remove.pages.pageRanges = settings::parsePageNumberText(u"1"_s);
    test::writeFile(out(u"doc_RemovedOk.pdf"_s), "old");
    m_ui.nameAnswers = {{true, 2, {}}};
    r = run(remove);
    const QString line = u'"' + out(u"doc_RemovedOk.pdf"_s) +
                         u"\" exists already and was not replaced (skipped, as chosen for existing destination files)"_s;
    EXPECT_EQ(r.notWritten, QStringList{line});
    EXPECT_EQ(r.skipped, QStringList{u'"' + a.path + u"\": no file written: "_s + line});
}

// ---- Worker, pause and cancel ------------------------------------------------------------

bool waitFor(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

TEST_F(ToolJobsTest, PausedJobWaitsAtItsCheckpointUntilContinue)
{
    auto in = input(ToolKind::Merge, {source(u"a.pdf"_s, "aa", 2), source(u"b.pdf"_s, "bb", 2)});
    platform::JobControl control(platform::kMergerJobStates);
    platform::JobProgress progress;
    std::atomic<bool> done{false};
    control.pause();
    EXPECT_EQ(control.state(), 1312);
    auto worker = makeToolJobWorker(in, control, progress, m_ui, [&] { done = true; });
    ASSERT_TRUE(worker->Start());
    ASSERT_TRUE(waitFor([&] { return worker->IsPaused(); }));
    EXPECT_FALSE(done.load());
    EXPECT_TRUE(outputFiles().isEmpty());
    EXPECT_TRUE(control.resume());
    EXPECT_EQ(control.state(), 1310);
    ASSERT_TRUE(waitFor([&] { return done.load(); }));
    worker->Join();
    EXPECT_EQ(m_boxes.last().text, u"Merging source PDF files successful!"_s);
    EXPECT_EQ(m_boxes.last().caption, u"PDF File Merger"_s);
    EXPECT_EQ(pageMarkers(out(u"merged.pdf"_s)), markerRange("aa", 1, 2) + markerRange("bb", 1, 2));
}

TEST_F(ToolJobsTest, CancelWhilePausedEndsTheJobWithTheCancelWarningAndNoFile)
{
    const struct {
        ToolKind kind;
        int cancelled;
        QString text;
        QString caption;
    } cases[] = {
        {ToolKind::Merge, 1308, u"Merging process has been canceled."_s, u"PDF File Merger"_s},
        {ToolKind::Split, 1314, u"Splitting process has been canceled."_s, u"PDF File Splitter"_s},
        {ToolKind::Extract, 1320, u"Extracting process has been canceled."_s, u"PDF Page Extractor"_s},
        {ToolKind::Remove, 1326, u"Removing process has been canceled."_s, u"PDF Page Remover"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        auto in = input(c.kind, {source(u"a.pdf"_s, "aa", 3)});
        platform::JobControl control(toolJobStates(c.kind));
        platform::JobProgress progress;
        std::atomic<bool> done{false};
        control.pause();
        auto worker = makeToolJobWorker(in, control, progress, m_ui, [&] { done = true; });
        ASSERT_TRUE(worker->Start());
        ASSERT_TRUE(waitFor([&] { return worker->IsPaused(); }));
        control.cancel();
        EXPECT_EQ(control.state(), c.cancelled);
        ASSERT_TRUE(waitFor([&] { return done.load(); }));
        worker->Join();
        EXPECT_TRUE(worker->result().cancelled);
        EXPECT_EQ(m_boxes.last().text.section(u'\n', 0, 0), c.text);
        EXPECT_TRUE(m_boxes.last().text.contains(u"\nNothing was kept: no PDF file was written."_s));
        EXPECT_EQ(m_boxes.last().caption, c.caption);
        EXPECT_EQ(m_boxes.last().icon, platform::MessageBoxIcon::Warning);
        EXPECT_TRUE(outputFiles().isEmpty());
    }
}

// A cancel that comes while a source costs tens of seconds to read -- the
// font of its page is kept in an object stream that decodes to 1 GiB --
// ends every tool's job within a second of it, with the box that names
// what was kept (the file of the source before it, where a tool writes one
// a source) and no file beside those, partial or provisional.
TEST_F(ToolJobsTest, ACancelWhileASourceCostsSecondsEndsTheJobWithinASecond)
{
    test::writeFile(src(u"costly.pdf"_s),
                    QByteArray::fromStdString(test::pdfWithInflatingObjectStream(test::kCostlyPartBytes)));
    const ToolSource costly{src(u"costly.pdf"_s), u"costly.pdf"_s};
    const struct {
        ToolKind kind;
        QString kept;  // the box's line
        QStringList files;
    } cases[] = {
        {ToolKind::Merge, u"Nothing was kept: no PDF file was written."_s, {}},
        {ToolKind::Split, u"Nothing was kept: no PDF file was written."_s, {}},
        {ToolKind::Extract, u"Kept: \"a_ExtractedOk.pdf\"."_s, {u"a_ExtractedOk.pdf"_s}},
        {ToolKind::Remove, u"Kept: \"a_RemovedOk.pdf\"."_s, {u"a_RemovedOk.pdf"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toolCaption(c.kind).toStdString());
        for (const QString& f : outputFiles())
            QFile::remove(out(f));
        // A split takes one source.
        auto in = c.kind == ToolKind::Split ? input(c.kind, {costly}) : input(c.kind, {source(u"a.pdf"_s, "aa", 2), costly});
        in.pages.rangeMode = 2;
        in.pages.pageRanges = settings::parsePageNumberText(u"1"_s);
        platform::JobControl control(toolJobStates(c.kind));
        platform::JobProgress progress;
        std::atomic<bool> done{false};
        auto worker = makeToolJobWorker(in, control, progress, m_ui, [&] { done = true; });
        ASSERT_TRUE(worker->Start());
        // Deep in the costly source by then (the first takes milliseconds).
        QThread::msleep(1500);
        ASSERT_FALSE(done.load()) << "the job ended before the cancel";
        QElapsedTimer ending;
        ending.start();
        control.cancel();
        ASSERT_TRUE(waitFor([&] { return done.load(); }));
        const qint64 took = ending.elapsed();
        worker->Join();
        EXPECT_LT(took, test::kStopBound.count()) << "the job ended " << took << " ms after the cancel";
        EXPECT_TRUE(worker->result().cancelled);
        const QStringList lines = m_boxes.last().text.split(u'\n');
        EXPECT_EQ(lines.value(0), toolCancelledText(c.kind));
        EXPECT_TRUE(lines.contains(c.kept)) << m_boxes.last().text.toStdString();
        EXPECT_EQ(outputFiles(), c.files);
    }
}

// A window that puts the password question on the GUI thread, as the tool
// pages do.
class GuiThreadToolUi : public FakeToolUi {
public:
    OwnerPasswordAnswer askOwnerPassword(const QString&) override
    {
        ++asked;
        return platform::callOnGuiThread([this] {
                   answeredOnGuiThread = true;
                   return OwnerPasswordAnswer{true, "owner", false};
               })
            .value_or(OwnerPasswordAnswer{});
    }
    std::atomic<int> asked{0};
    std::atomic<bool> answeredOnGuiThread{false};
};

// The worker asks for a source's password and waits for the GUI thread,
// which is busy destroying the worker instead of running its event loop:
// the question is called off, and so is every later one (the outcome box).
TEST_F(ToolJobsTest, DestroyingAToolWorkerDuringAPendingQuestionCallsItOff)
{
    auto in = input(ToolKind::Merge, {source(u"locked.pdf"_s, "ll", 1, "owner"), source(u"b.pdf"_s, "bb", 1)});
    GuiThreadToolUi ui;
    platform::JobControl control(platform::kMergerJobStates);
    platform::JobProgress progress;
    auto worker = makeToolJobWorker(in, control, progress, ui, {});
    ASSERT_TRUE(worker->Start());
    ASSERT_TRUE(test::waitWithoutEvents([&] { return ui.asked > 0; })) << "the worker never asked";
    {
        const test::Watchdog watchdog(30, "destroying a tool worker while it waits for an answer did not return");
        worker.reset();
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(ui.answeredOnGuiThread);
    EXPECT_EQ(m_boxes.count(), 0u);
    EXPECT_TRUE(control.isCancelled());
    EXPECT_TRUE(outputFiles().isEmpty());
}

// A window whose password question lets the test act while the worker
// waits for the answer; the question is then cancelled.
class ActingToolUi : public FakeToolUi {
public:
    OwnerPasswordAnswer askOwnerPassword(const QString& path) override
    {
        if (whileAsked)
            whileAsked();
        return FakeToolUi::askOwnerPassword(path);
    }
    std::function<void()> whileAsked;
};

// Finished parts wait for their names until their group is committed; a
// file that takes a part's name meanwhile stays, and the box names the part
// that was lost.
TEST_F(ToolJobsTest, ANameTakenMeanwhileIsNamedInTheBox)
{
    auto in = input(ToolKind::Split, {source(u"doc.pdf"_s, "aa", 2), source(u"locked.pdf"_s, "ll", 1, "owner")});
    in.split = {1, 1, 1, 0, 1, 1};
    in.skipUnsupportedFile = 1;
    ActingToolUi ui;
    // By the time locked.pdf asks for its password, doc's parts wait.
    ui.whileAsked = [&] { test::writeFile(out(u"doc_1.pdf"_s), "someone else's"); };
    platform::JobControl control(toolJobStates(in.kind));
    platform::JobProgress progress;
    ToolJobEngine engine(in, control, progress, ui);
    engine.run();
    EXPECT_EQ(engine.result().created, QStringList{out(u"doc_2.pdf"_s)});
    EXPECT_EQ(test::readFile(out(u"doc_1.pdf"_s)), QByteArray("someone else's"));
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_TRUE(m_boxes.last().text.startsWith(createDestinationFailedText())) << m_boxes.last().text.toStdString();
    EXPECT_TRUE(m_boxes.last().text.endsWith(u'\n' + out(u"doc_1.pdf"_s))) << m_boxes.last().text.toStdString();
    EXPECT_EQ(outputFiles(), (QStringList{u"doc_1.pdf"_s, u"doc_2.pdf"_s}));  // no hidden file is left
}

TEST_F(ToolJobsTest, AJobThatWritesNothingSaysSo)
{
    ToolJobResult nothing;
    nothing.sources = 1;
    const engine::JobEndBox none = ToolJobWorker::outcomeBox(ToolKind::Split, nothing);
    EXPECT_EQ(none.text, u"No PDF file has been created.\n0 of 1 source PDF files were split.\n"
                         u"Nothing was kept: no PDF file was written."_s);
    EXPECT_EQ(none.caption, u"PDF File Splitter"_s);
    EXPECT_EQ(none.type & platform::MB_ICONMASK, platform::MB_ICONWARNING);
    ToolJobResult written;
    written.sources = 1;
    written.sourcesWithPages = 1;
    written.created = QStringList{u"x.pdf"_s};
    const engine::JobEndBox done = ToolJobWorker::outcomeBox(ToolKind::Remove, written);
    EXPECT_EQ(done.text, u"Removing PDF pages successful!"_s);
    EXPECT_EQ(done.details, QString());
    EXPECT_EQ(done.type & platform::MB_ICONMASK, platform::MB_ICONINFORMATION);
}

}  // namespace

TEST_F(ToolJobsTest, AJobRemovesTheProvisionalFilesOfEndedProcessesFromItsFolder)
{
    // A process that has ended (and was reaped) left its hidden files here.
    const pid_t ended = test::endedProcessId();
    sysfile::ProvisionalWriter writer = sysfile::ProvisionalWriter::current();
    writer.pid = ended;
    const QStringList stale = {QString::fromStdString(sysfile::provisionalOutputName("merged.pdf", 0x0badf00du, writer)),
                               QString::fromStdString(sysfile::provisionalBuildName(0, writer))};
    const QStringList kept = {u".merged.pdf.0badf00d.part"_s,  // not named by us
                              QString::fromStdString(sysfile::provisionalOutputName("x.pdf", 0x0badf00du))};
    for (ToolKind kind : {ToolKind::Merge, ToolKind::Split}) {
        SCOPED_TRACE(int(kind));
        for (const QString& name : stale + kept)
            test::writeFile(out(name), "left behind");
        auto in = input(kind, {source(u"doc.pdf"_s, "dd", 2)});
        in.split = {1, 1, 1, 0, 1, 1};
        const ToolJobResult r = run(in);
        EXPECT_FALSE(r.created.isEmpty());
        const QStringList files = outputFiles();
        for (const QString& name : stale) {
            EXPECT_FALSE(files.contains(name)) << name.toStdString();
        }
        for (const QString& name : kept) {
            EXPECT_TRUE(files.contains(name)) << name.toStdString();
        }
    }
}

// Pages come out as they went in: every annotation with its appearance,
// fields with their values in the output's form (renamed where two sources'
// names clash), links to pages that are in the output going there and links
// to pages that are not gone; each output checked clean by qpdf, and drawn
// like its source page where nothing had to go.
TEST_F(ToolJobsTest, PagesComeOutWithTheirAnnotationsFieldsAndLinks)
{
    using test::fixtureKinds;
    struct Page {
        std::vector<std::string> kinds;
        int sourcePage;  // 1-based, for the render; 0: not compared (something went)
    };
    struct Case {
        const char* name;
        ToolKind kind;
        std::function<void(ToolJobInput&)> options;
        std::vector<std::pair<QString, std::vector<Page>>> files;
    };
    const std::vector<Case> cases = {
        {"merge of two copies of the form", ToolKind::Merge, [](ToolJobInput&) {},
         {{u"merged.pdf"_s,
           {{fixtureKinds(0, {0, 1}), 1}, {fixtureKinds(1, {0, 1}), 2}, {fixtureKinds(0, {2, 3}, "+1"), 1},
            {fixtureKinds(1, {2, 3}, "+1"), 2}}}}},
        {"split into pages", ToolKind::Split, [](ToolJobInput& in) { in.split = {1, 1, 1, 0, 1, 1}; },
         {{u"form_1.pdf"_s, {{fixtureKinds(0, {0, -1}), 0}}}, {u"form_2.pdf"_s, {{fixtureKinds(1, {-1, 0}), 0}}}}},
        {"extract of the first page", ToolKind::Extract,
         [](ToolJobInput& in) {
             in.pages.rangeMode = 2;
             in.pages.pageRanges = settings::parsePageNumberText(u"1"_s);
         },
         {{u"form_ExtractedOk.pdf"_s, {{fixtureKinds(0, {0, -1}), 0}}}}},
        {"extract of both pages turned round", ToolKind::Extract,
         [](ToolJobInput& in) {
             in.pages.rangeMode = 2;
             in.pages.pageRanges = settings::parsePageNumberText(u"2, 1"_s);
         },
         {{u"form_ExtractedOk.pdf"_s, {{fixtureKinds(1, {1, 0}), 2}, {fixtureKinds(0, {1, 0}), 1}}}}},
        {"remove of the first page", ToolKind::Remove,
         [](ToolJobInput& in) {
             in.pages.rangeMode = 2;
             in.pages.pageRanges = settings::parsePageNumberText(u"1"_s);
         },
         {{u"form_RemovedOk.pdf"_s, {{fixtureKinds(1, {-1, 0}), 0}}}}},
        // The second copy of the page gives fields of their own.
        {"extract of the first page twice", ToolKind::Extract,
         [](ToolJobInput& in) {
             in.pages.rangeMode = 2;
             in.pages.pageRanges = settings::parsePageNumberText(u"1, 1"_s);
         },
         {{u"form_ExtractedOk.pdf"_s, {{fixtureKinds(0, {0, -1}), 1}, {fixtureKinds(0, {0, -1}, "+1"), 1}}}}},
    };
    const std::string form = test::annotatedPdf();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList expectedFiles;
        for (const auto& [file, pages] : c.files)
            expectedFiles.append(file);
        ASSERT_EQ(runOnCopies(c.kind, u"form"_s, form, c.options), expectedFiles);
        for (const auto& [file, pages] : c.files) {
            SCOPED_TRACE(file.toStdString());
            const std::string path = QFile::encodeName(out(file)).toStdString();
            EXPECT_EQ(test::qpdfCheckProblems(path), "");
            const test::SeenDocument seen = test::readAnnotations(path);
            ASSERT_EQ(seen.pages.size(), pages.size());
            for (std::size_t p = 0; p < pages.size(); ++p) {
                SCOPED_TRACE("page " + std::to_string(p + 1));
                EXPECT_EQ(test::annotationKinds(seen.pages[p]), pages[p].kinds);
                for (const test::SeenAnnotation& a : seen.pages[p].annotations)
                    if (a.subtype == "Widget") {
                        EXPECT_TRUE(a.inForm) << a.field << " reachable from /AcroForm";
                    }
                if (pages[p].sourcePage > 0) {
                    EXPECT_LT(test::renderDifference(QFile::encodeName(src(u"form.pdf"_s)).toStdString(),
                                                     pages[p].sourcePage, path, int(p) + 1),
                              0.002);
                }
            }
        }
    }
}

// A form whose pages are transparency groups (as office suites write them),
// merged with itself and extracted: every page draws as in its source
// (hairline frames black, not faint grey; transparency the same) and carries
// the group as the page's own.
TEST_F(ToolJobsTest, GroupedPagesDrawAsTheirSourcesThroughMergeAndExtract)
{
    struct Case {
        const char* name;
        ToolKind kind;
        std::function<void(ToolJobInput&)> options;
        QString file;
        std::vector<int> sourcePages;  // 1-based, one an output page
    };
    const std::vector<Case> cases = {
        {"merge with itself", ToolKind::Merge, [](ToolJobInput&) {}, u"merged.pdf"_s, {1, 2, 1, 2}},
        {"extract of both pages in reverse order", ToolKind::Extract,
         [](ToolJobInput& in) {
             in.pages.rangeMode = 2;
             in.pages.pageRanges = settings::parsePageNumberText(u"2, 1"_s);
         },
         u"form_ExtractedOk.pdf"_s, {2, 1}},
    };
    const std::string form = test::groupedFormPdf(test::kRgbPageGroup);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(runOnCopies(c.kind, u"form"_s, form, c.options), QStringList{c.file});
        const std::string path = QFile::encodeName(out(c.file)).toStdString();
        EXPECT_EQ(test::qpdfCheckProblems(path), "");
        EXPECT_EQ(test::groupHolders(path), std::vector<std::string>(c.sourcePages.size(), "page"));
        for (std::size_t p = 0; p < c.sourcePages.size(); ++p) {
            EXPECT_LT(test::renderDifference(QFile::encodeName(src(u"form.pdf"_s)).toStdString(), c.sourcePages[p],
                                             path, int(p) + 1),
                      0.002)
                << "page " << p + 1;
        }
    }
}

// Every annotated PDF of the corpus through each tool: every output passes
// qpdf --check, and every annotation and field it carries holds its
// source's values (support/annotationoracle.h).
TEST_F(ToolJobsTest, EveryAnnotatedCorpusPdfKeepsItsAnnotationsThroughEveryTool)
{
    std::vector<ToolSource> sources;
    std::vector<int> pageCounts;
    for (const auto& [file, pages] : test::annotatedCorpusFiles()) {
        const QString name = QFileInfo(QString::fromStdString(file)).fileName();
        ASSERT_TRUE(QFile::copy(QString::fromStdString(file), src(name)));
        sources.push_back({src(name), name});
        pageCounts.push_back(pages);
    }
    ASSERT_GE(sources.size(), 30u);
    // Malformed form trees, whose fields must read as libqpdf's form helper
    // reads them in the source.
    const std::string malformed = test::malformedFieldsPdf();
    test::writeFile(src(u"malformed.pdf"_s), QByteArray::fromStdString(malformed));
    sources.push_back({src(u"malformed.pdf"_s), u"malformed.pdf"_s});
    pageCounts.push_back(2);
    struct Case {
        const char* name;
        ToolKind kind;
        std::function<void(ToolJobInput&)> options;
        int firstPage;  // 0-based: the pages of each source from here come out, in order
        int lastPage;   // 0-based; -1: the last
    };
    const Case cases[] = {
        {"merge", ToolKind::Merge, [](ToolJobInput&) {}, 0, -1},
        {"split into pages", ToolKind::Split, [](ToolJobInput& in) { in.split = {1, 1, 1, 0, 1, 1}; }, 0, -1},
        {"extract of the first page", ToolKind::Extract,
         [](ToolJobInput& in) {
             in.pages.rangeMode = 2;
             in.pages.pageRanges = settings::parsePageNumberText(u"1"_s);
         },
         0, 0},
        {"remove of the first page", ToolKind::Remove,
         [](ToolJobInput& in) {
             in.pages.rangeMode = 2;
             in.pages.pageRanges = settings::parsePageNumberText(u"1"_s);
         },
         1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& f : outputFiles())
            QFile::remove(out(f));
        auto in = input(c.kind, sources);
        in.skipUnsupportedFile = 1;
        c.options(in);
        const ToolJobResult r = run(in);
        std::vector<test::PlacedSourcePage> placed;
        for (std::size_t s = 0; s < sources.size(); ++s) {
            const int last = c.lastPage < 0 ? pageCounts[s] - 1 : c.lastPage;
            for (int page = c.firstPage; page <= last; ++page)
                placed.push_back({QFile::encodeName(sources[s].path).toStdString(), page, {}});
        }
        std::vector<std::string> outputs;
        for (const QString& file : r.created) {
            outputs.push_back(QFile::encodeName(file).toStdString());
            EXPECT_EQ(test::qpdfCheckProblems(outputs.back()), "") << outputs.back();
        }
        ASSERT_FALSE(outputs.empty());
        EXPECT_EQ(test::annotationDifferences(outputs, placed), std::vector<std::string>{});
    }
}

// A page whose annotations or layers the engine left out (damaged ones)
// still comes, and the job says so: a line naming the source, the page and
// what was lost, shown below the success text in a warning box.
TEST_F(ToolJobsTest, WhatPagesLoseIsNamedInTheJobsLines)
{
    struct Case {
        const char* name;
        std::string bytes;
        QString line;  // of its first page
    };
    const Case cases[] = {
        {"annotations", test::damagedAnnotationPdf(), u"1 annotation left out: 1 cannot be read"_s},
        {"layers", test::layeredPdf({false, true, true, false}), u"the layers cannot be read: they all show"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(out(u"merged.pdf"_s));
        QFile file(src(u"damaged.pdf"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes.data(), qint64(c.bytes.size()));
        file.close();
        const ToolJobResult r = run(input(ToolKind::Merge, {{src(u"damaged.pdf"_s), u"damaged.pdf"_s}}));
        EXPECT_EQ(r.created, QStringList{out(u"merged.pdf"_s)});
        EXPECT_EQ(r.warnings, QStringList{u"\""_s + src(u"damaged.pdf"_s) + u"\": page 1: "_s + c.line});
        const engine::JobEndBox box = ToolJobWorker::outcomeBox(ToolKind::Merge, r);
        EXPECT_TRUE(box.text.startsWith(toolSuccessText(ToolKind::Merge))) << box.text.toStdString();
        EXPECT_TRUE(r.warnings.isEmpty() || box.text.contains(r.warnings.front())) << box.text.toStdString();
        EXPECT_EQ(box.type, platform::MB_OK | platform::MB_ICONWARNING);
    }
}

// Every tool names what the pages it takes lose, the same way: a line for
// the source whose page tree announces fewer pages than it holds (all of
// them are taken), and one for each page taken whose annotations could not
// all be read; pages not taken have no line. The lines reach the tool's
// outcome box.
TEST_F(ToolJobsTest, EveryToolNamesWhatItsPagesLose)
{
    struct Case {
        const char* name;
        ToolKind kind;
        QString ranges;          // pages to extract or remove
        std::vector<int> pages;  // the source pages each job takes
        int files;
    };
    const Case cases[] = {
        {"merge", ToolKind::Merge, {}, {1, 2, 3}, 1},
        {"split into pages", ToolKind::Split, {}, {1, 2, 3}, 3},
        {"extract of page 2", ToolKind::Extract, u"2"_s, {2}, 1},
        {"remove of page 1", ToolKind::Remove, u"1"_s, {2, 3}, 1},
    };
    const QString path = src(u"damaged.pdf"_s);
    test::writeDamagedPdf(path, "dm", 3, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolJobResult r = runOnPages(c.kind, {path, u"damaged.pdf"_s}, c.ranges);
        EXPECT_EQ(r.created.size(), c.files);
        QStringList expected{u"\""_s + path +
                             u"\": its page tree announces 1 page but holds 3 pages: the 3 it holds are taken"_s};
        for (int page : c.pages)
            expected.append(u"\""_s + path + u"\": page "_s + QString::number(page) +
                            u": 2 annotations left out: 2 cannot be read"_s);
        EXPECT_EQ(r.warnings, expected);
        const engine::JobEndBox box = ToolJobWorker::outcomeBox(c.kind, r);
        EXPECT_TRUE(box.text.startsWith(toolSuccessText(c.kind) + u"\n\nwarning: "_s + expected.front()))
            << box.text.toStdString();
        QStringList details;
        for (const QString& line : expected)
            details.append(u"warning: "_s + line);
        EXPECT_EQ(box.details, details.join(u'\n'));
        EXPECT_EQ(box.type, platform::MB_OK | platform::MB_ICONWARNING);
    }
}

// A page whose content stream's Flate data is damaged comes through every
// tool as stored: each reader draws every page taken as it draws its source,
// qpdf's check of every output finds the damage of the source's pages it
// holds and nothing else, and the page's line names the damage and
// libqpdf's reason.
TEST_F(ToolJobsTest, EveryToolWritesADamagedContentStreamAsStored)
{
    struct Case {
        const char* name;
        ToolKind kind;
        QString ranges;          // pages to extract or remove
        std::vector<int> pages;  // the source pages each job takes, in order
    };
    const Case cases[] = {
        {"merge", ToolKind::Merge, {}, {1, 2}},
        {"split into pages", ToolKind::Split, {}, {1, 2}},
        {"extract of page 2", ToolKind::Extract, u"2"_s, {2}},
        {"remove of page 1", ToolKind::Remove, u"1"_s, {2}},
    };
    const QString path = src(u"damaged.pdf"_s);
    test::writeFile(path, QByteArray::fromStdString(test::damagedContentPdf()));
    const std::string sourcePath = QFile::encodeName(path).toStdString();
    const std::set<std::string> sourceWarnings = test::qpdfCheckWarnings(sourcePath);
    const QString reason = u" (libqpdf: "_s + QString::fromUtf8(test::DamagedContentReason) +
                           u"): drawn as far as it decodes"_s;
    const QString lines[] = {u"the page's content cannot be decoded to the end"_s + reason,
                             u"part 2 of the page's content cannot be decoded to the end"_s + reason};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolJobResult r = runOnPages(c.kind, {path, u"damaged.pdf"_s}, c.ranges);
        QStringList expected;
        for (int page : c.pages)
            expected.append(u"\""_s + path + u"\": page "_s + QString::number(page) + u": "_s + lines[page - 1]);
        EXPECT_EQ(r.warnings, expected);
        std::size_t taken = 0;
        for (const QString& file : r.created) {
            const std::string output = QFile::encodeName(file).toStdString();
            const std::set<std::string> warnings = test::qpdfCheckWarnings(output);
            EXPECT_FALSE(warnings.empty()) << output;
            EXPECT_TRUE(std::includes(sourceWarnings.begin(), sourceWarnings.end(), warnings.begin(), warnings.end()))
                << output;
            QPDF written;
            written.processFile(output.c_str());
            for (int page = 1; page <= int(written.getAllPages().size()); ++page, ++taken) {
                ASSERT_LT(taken, c.pages.size());
                EXPECT_LT(test::renderDifference(sourcePath, c.pages[taken], output, page), 0.002)
                    << output << " page " << page;
            }
        }
        EXPECT_EQ(taken, c.pages.size());
    }
}

// Links to pages a tool does not write into the same file are left out and
// counted in the page's line, the way every other annotation left out is:
// of a 4-page source whose every page links to every page (16 links), what
// each file keeps and what the lines count add up to the 16 links of the
// pages taken; a merge takes every page and keeps every link.
TEST_F(ToolJobsTest, LinksToPagesNotInTheFileAreCountedInThePagesLine)
{
    const QString path = src(u"linked.pdf"_s);
    test::writeLinkedPdf(path, "ln", 4);
    struct Case {
        const char* name;
        ToolKind kind;
        std::function<void(ToolJobInput&)> options;
        std::vector<std::pair<QString, std::vector<int>>> files;  // links kept on each page
        std::vector<std::pair<int, int>> lost;                    // page, links counted
    };
    const auto choose = [](const QString& pages, int oneFile) {
        return [pages, oneFile](ToolJobInput& in) {
            in.pages.rangeMode = 2;
            in.pages.pageRanges = settings::parsePageNumberText(pages);
            in.pages.pagesToOneFile = oneFile;
        };
    };
    const std::vector<Case> cases = {
        {"merge", ToolKind::Merge, [](ToolJobInput&) {}, {{u"merged.pdf"_s, {4, 4, 4, 4}}}, {}},
        {"split into pages", ToolKind::Split, [](ToolJobInput& in) { in.split = {1, 1, 1, 0, 1, 1}; },
         {{u"linked_1.pdf"_s, {1}}, {u"linked_2.pdf"_s, {1}}, {u"linked_3.pdf"_s, {1}}, {u"linked_4.pdf"_s, {1}}},
         {{1, 3}, {2, 3}, {3, 3}, {4, 3}}},
        {"split into parts of 3", ToolKind::Split, [](ToolJobInput& in) { in.split = {1, 1, 3, 0, 1, 1}; },
         {{u"linked_1.pdf"_s, {3, 3, 3}}, {u"linked_2.pdf"_s, {1}}}, {{1, 1}, {2, 1}, {3, 1}, {4, 3}}},
        {"extract into one file", ToolKind::Extract, choose(u"4, 2"_s, 1),
         {{u"linked_ExtractedOk.pdf"_s, {2, 2}}}, {{4, 2}, {2, 2}}},
        {"extract a file per page", ToolKind::Extract, choose(u"4, 2"_s, 0),
         {{u"linked_1.pdf"_s, {1}}, {u"linked_2.pdf"_s, {1}}}, {{4, 3}, {2, 3}}},
        {"remove", ToolKind::Remove, choose(u"1"_s, 1), {{u"linked_RemovedOk.pdf"_s, {3, 3, 3}}},
         {{2, 1}, {3, 1}, {4, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& f : outputFiles())
            QFile::remove(out(f));
        auto in = input(c.kind, {{path, u"linked.pdf"_s}});
        c.options(in);
        const ToolJobResult r = run(in);
        QStringList expectedFiles;
        for (const auto& [file, links] : c.files)
            expectedFiles.append(out(file));
        EXPECT_EQ(r.created, expectedFiles);
        int kept = 0;
        for (const auto& [file, links] : c.files) {
            SCOPED_TRACE(file.toStdString());
            EXPECT_EQ(test::qpdfCheckProblems(QFile::encodeName(out(file)).toStdString()), "");
            EXPECT_EQ(test::linkCounts(out(file)), links);
            for (int n : links)
                kept += n;
        }
        QStringList expected;
        int counted = 0;
        for (const auto& [page, n] : c.lost) {
            expected.append(u"\""_s + path + u"\": page %1: %2 left out: %3 a link to a page not in this file"_s.arg(
                                page).arg(n == 1 ? u"1 annotation"_s : u"%1 annotations"_s.arg(n)).arg(n));
            counted += n;
        }
        EXPECT_EQ(r.warnings, expected);
        // Every link of every page taken is either in a file or counted.
        int pagesTaken = 0;
        for (const auto& [file, links] : c.files)
            pagesTaken += int(links.size());
        EXPECT_EQ(kept + counted, 4 * pagesTaken);
    }
}

// A destination a tool cannot create leaves the job's result naming it with
// the cause in the builds' words (the same text as the failure box, on one
// line), and the source it was for says that no file was written, never that
// it gave no page: a path through a file, a missing folder, a folder that
// refuses new files, a name too long, for every tool.
TEST_F(ToolJobsTest, ADestinationThatCannotBeCreatedIsNamedWithItsCause)
{
    const ToolSource doc = source(u"doc.pdf"_s, "dc", 2);
    test::writeFile(m_dir.path() + u"/plain.txt"_s, "a file, no folder");
    const QString refusing = m_dir.path() + u"/refusing"_s;
    ASSERT_TRUE(QDir().mkpath(refusing));
    QFile::setPermissions(refusing, QFile::ReadOwner | QFile::ExeOwner);
    struct Case {
        const char* name;
        QString folder;
        QString stem;  // the source's name, which names the files
        int error;
    };
    const QString longStem = QString(260, u'n');
    const Case cases[] = {
        {"a path through a file", m_dir.path() + u"/plain.txt/sub"_s, u"doc"_s, ENOTDIR},
        {"a missing folder", m_dir.path() + u"/missing/sub"_s, u"doc"_s, ENOENT},
        {"a folder that refuses new files", refusing, u"doc"_s, EACCES},
        {"a name too long", m_dir.path() + u"/out"_s, longStem, ENAMETOOLONG},
    };
    const bool root = ::geteuid() == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.error == EACCES && root)
            continue;  // permission bits do not bind root; the main test run is unprivileged
        const ToolSource named{doc.path, c.stem + u".pdf"_s};
        for (ToolKind kind : {ToolKind::Merge, ToolKind::Split, ToolKind::Extract, ToolKind::Remove}) {
            SCOPED_TRACE(toolCaption(kind).toStdString());
            auto in = input(kind, {named});
            in.folder = c.folder;
            in.destinationPath = c.folder + u'/' + c.stem + u".pdf"_s;
            in.split = {1, 1, 1, 0, 1, 1};
            in.pages.rangeMode = 2;
            in.pages.pageRanges = settings::parsePageNumberText(u"1"_s);
            in.skipUnsupportedFile = 1;
            const ToolJobResult r = run(in);
            const QString target = kind == ToolKind::Merge   ? in.destinationPath
                                   : kind == ToolKind::Split ? MakeSplitPartPath(in, named, 0)
                                   : kind == ToolKind::Extract ? MakeExtractPath(in, named)
                                                               : MakeRemovePath(in, named);
            EXPECT_TRUE(r.created.isEmpty());
            const QString line = u"\""_s + target + u"\": "_s + printableLine(createDestinationFailedText(c.error));
            EXPECT_EQ(r.notWritten, QStringList{line});
            // The merge ends at its one destination before it takes a source.
            EXPECT_EQ(r.skipped, kind == ToolKind::Merge
                                     ? QStringList{}
                                     : QStringList{u"\"%1\": no file written: \"%2\" could not be created"_s.arg(
                                           doc.path, target)});
            EXPECT_FALSE(r.skipped.join(u'\n').contains(u"gave no page"_s));
            // The failure box said the same.
            EXPECT_EQ(m_boxes.last().text, createDestinationFailedText(c.error));
        }
    }
    QFile::setPermissions(refusing, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A page number past the last page of a source is named in a line; what the
// tools write stays as their page lists make it: split and extract clamp it
// to the last page (extract "2, 1" of a one-page source writes page 1
// twice), remove removes nothing for it.
TEST_F(ToolJobsTest, PageNumbersPastTheEndAreNamed)
{
    struct Case {
        const char* name;
        ToolKind kind;
        int pages;        // of the source
        QString choice;   // the page list; empty: the split's range 3-9
        QStringList markers;
        QStringList lines;  // after the source's name
    };
    const Case cases[] = {
        {"extract 2, 1 of one page", ToolKind::Extract, 1, u"2, 1"_s, markers("pe", {1, 1}),
         {u"page 2 is past the end (the file has 1 page): page 1 is taken in its place"_s}},
        {"extract 3-10 of five pages", ToolKind::Extract, 5, u"3-10"_s, markerRange("pe", 3, 5),
         {u"pages 6-10 are past the end (the file has 5 pages): the range ends at page 5"_s}},
        {"extract 9-7 and 6- of four pages", ToolKind::Extract, 4, u"9-7, 6-, 2-"_s, markers("pe", {4, 4, 2, 3, 4}),
         {u"pages 7-9 are past the end (the file has 4 pages): page 4 is taken in their place"_s,
          u"page 6 is past the end (the file has 4 pages): page 4 is taken in its place"_s}},
        {"remove 7 of four pages", ToolKind::Remove, 4, u"7"_s, markerRange("pe", 1, 4),
         {u"page 7 is past the end (the file has 4 pages): it removes no page"_s}},
        {"remove 3-10 of four pages", ToolKind::Remove, 4, u"3-10"_s, markerRange("pe", 1, 2),
         {u"pages 5-10 are past the end (the file has 4 pages): the range ends at page 4"_s}},
        {"remove 2, 5-6 of four pages", ToolKind::Remove, 4, u"2, 5-6"_s, markers("pe", {1, 3, 4}),
         {u"pages 5-6 are past the end (the file has 4 pages): they remove no page"_s}},
        {"remove the last page of four", ToolKind::Remove, 4, u"4-"_s, markerRange("pe", 1, 3), {}},
        {"split pages 3-9 of four", ToolKind::Split, 4, {}, markerRange("pe", 3, 4),
         {u"pages 5-9 are past the end (the file has 4 pages): the range ends at page 4"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& f : outputFiles())
            QFile::remove(out(f));
        const ToolSource one = source(u"short.pdf"_s, "pe", c.pages);
        auto in = input(c.kind, {one});
        if (c.kind == ToolKind::Split) {
            in.split = {1, 1, 10, 1, 3, 9};  // one part of the range 3-9
        } else {
            in.pages.rangeMode = 2;
            in.pages.pageRanges = settings::parsePageNumberText(c.choice);
        }
        const ToolJobResult r = run(in);
        ASSERT_EQ(r.created.size(), 1);
        EXPECT_EQ(pageMarkers(r.created.front()), c.markers);
        QStringList expected;
        for (const QString& line : c.lines)
            expected.append(u"\""_s + one.path + u"\": "_s + line);
        EXPECT_EQ(r.warnings, expected);
    }
}

// An entry of a source's page tree that is no page (a missing object) is a
// blank page in its place, as readers show it: every tool numbers the pages
// as readers do, takes the blank one like any other, and names the source
// in a line.
TEST_F(ToolJobsTest, EveryToolNumbersPagesAsReadersWithABlankForAnEntryThatIsNoPage)
{
    const auto marked = [](const std::string& marker) {
        const std::string content = "BT /F1 9 Tf (" + marker + ") Tj ET";
        return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
    };
    // Object 9 does not exist: the readers' page 2.
    const std::string bytes = test::rawPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 9 0 R 4 0 R] /Count 3 /MediaBox [0 0 300 400] "
        "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>",
        "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /MediaBox [0 0 200 200] >>",
        marked("bl-p1"),
        marked("bl-p3"),
    });
    const QString path = src(u"blank.pdf"_s);
    test::writeFile(path, QByteArray::fromStdString(bytes));
    struct Case {
        const char* name;
        ToolKind kind;
        QString ranges;          // pages to extract or remove
        QStringList files;
        QStringList markers;     // of every page written, file by file
        QStringList sizes;
    };
    const QString blank = u"300x400"_s;
    const Case cases[] = {
        {"merge", ToolKind::Merge, {}, {u"merged.pdf"_s}, {u"bl-p1"_s, {}, u"bl-p3"_s},
         {blank, blank, u"200x200"_s}},
        {"split into pages", ToolKind::Split, {}, {u"blank_1.pdf"_s, u"blank_2.pdf"_s, u"blank_3.pdf"_s},
         {u"bl-p1"_s, {}, u"bl-p3"_s}, {blank, blank, u"200x200"_s}},
        {"extract of page 3", ToolKind::Extract, u"3"_s, {u"blank_ExtractedOk.pdf"_s}, {u"bl-p3"_s}, {u"200x200"_s}},
        {"extract of the blank page", ToolKind::Extract, u"2"_s, {u"blank_ExtractedOk.pdf"_s}, {QString()}, {blank}},
        {"remove of page 3", ToolKind::Remove, u"3"_s, {u"blank_RemovedOk.pdf"_s}, {u"bl-p1"_s, {}}, {blank, blank}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolJobResult r = runOnPages(c.kind, {path, u"blank.pdf"_s}, c.ranges);
        EXPECT_TRUE(r.skipped.isEmpty()) << r.skipped.join(u'\n').toStdString();
        EXPECT_EQ(r.warnings, QStringList{u"\""_s + path +
                                          u"\": its page tree lists 1 entry that is no page (damaged or missing): "
                                          u"a blank page stands in its place"_s});
        ASSERT_EQ(outputFiles(), c.files);
        QStringList markersWritten, sizesWritten;
        for (const QString& file : c.files) {
            markersWritten += pageMarkers(out(file));
            sizesWritten += test::pageSizes(out(file));
        }
        EXPECT_EQ(markersWritten, c.markers);
        EXPECT_EQ(sizesWritten, c.sizes);
    }
}

// A source that gives no page, where the job goes on past it, is named
// with the engine's reason where it gave one.
TEST_F(ToolJobsTest, SourcesThatGiveNoPageAreNamed)
{
    test::writeFile(src(u"notes.pdf"_s), QByteArray("not a PDF at all"));
    const ToolSource notes{src(u"notes.pdf"_s), u"notes.pdf"_s};
    struct Case {
        const char* name;
        ToolKind kind;
        QString ranges;
        QString reason;  // of the second source
    };
    const Case cases[] = {
        {"merge", ToolKind::Merge, {}, u"The source PDF is damaged beyond repair or is no PDF"_s},
        {"split", ToolKind::Split, {}, u"The source PDF is damaged beyond repair or is no PDF"_s},
        {"remove of every page", ToolKind::Remove, u"1"_s, u"every page of it is removed: no file is written"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& f : outputFiles())
            QFile::remove(out(f));
        const ToolSource second = c.kind == ToolKind::Remove ? source(u"one.pdf"_s, "on", 1) : notes;
        auto in = input(c.kind, {source(u"doc.pdf"_s, "dc", 2), second});
        in.skipUnsupportedFile = 1;
        if (!c.ranges.isEmpty()) {
            in.pages.rangeMode = 2;
            in.pages.pageRanges = settings::parsePageNumberText(c.ranges);
        }
        const ToolJobResult r = run(in);
        EXPECT_FALSE(r.created.isEmpty());
        EXPECT_EQ(r.skipped, QStringList{u'"' + second.path + u"\": "_s + c.reason});
    }
}

// Layers that a source hides stay hidden in what every tool writes: each
// output page draws as the source page does in a reader, each source's
// groups are declared once in every file that holds a page of it, and
// nothing names a group the file does not declare.
TEST_F(ToolJobsTest, PagesComeOutWithTheirLayersHiddenAsInTheSource)
{
    struct Case {
        const char* name;
        ToolKind kind;
        QString ranges;  // pages to extract or remove
        std::vector<std::pair<QString, std::vector<int>>> files;  // the source page of each output page
        int copies;  // of the source's groups in each file
    };
    const Case cases[] = {
        {"merge of two copies", ToolKind::Merge, {}, {{u"merged.pdf"_s, {1, 2, 1, 2}}}, 2},
        {"split into pages", ToolKind::Split, {}, {{u"layers_1.pdf"_s, {1}}, {u"layers_2.pdf"_s, {2}}}, 1},
        {"extract of the second page twice", ToolKind::Extract, u"2, 2"_s, {{u"layers_ExtractedOk.pdf"_s, {2, 2}}}, 1},
        {"remove of the first page", ToolKind::Remove, u"1"_s, {{u"layers_RemovedOk.pdf"_s, {2}}}, 1},
    };
    std::vector<std::pair<Case, bool>> casesTimesLoops;
    for (const bool loops : {false, true})
        for (const Case& c : cases)
            casesTimesLoops.emplace_back(c, loops);
    const std::string shown = QFile::encodeName(src(u"shown.pdf"_s)).toStdString();
    // What a reader shows of each page.
    test::writeFile(src(u"shown.pdf"_s), QByteArray::fromStdString(test::layeredPdf({false, false})));
    // Lists of the configuration that name themselves twice (a hostile
    // file) come out as without the loop.
    const std::string order = "[Shown Hidden [Watermark Note]]";
    for (const auto& entry : casesTimesLoops) {
        const Case& c = entry.first;
        const bool loops = entry.second;
        SCOPED_TRACE(std::string(c.name) + (loops ? ", lists naming themselves" : ""));
        QStringList expectedFiles;
        for (const auto& [file, pages] : c.files)
            expectedFiles.append(file);
        test::LayeredPdfOptions layered;
        layered.listsNameThemselves = loops;
        const QStringList written = runOnCopies(c.kind, u"layers"_s, test::layeredPdf(layered), [&c](ToolJobInput& in) {
            if (c.kind == ToolKind::Split)
                in.split = {1, 1, 1, 0, 1, 1};  // one page a part
            if (!c.ranges.isEmpty()) {
                in.pages.rangeMode = 2;
                in.pages.pageRanges = settings::parsePageNumberText(c.ranges);
            }
        });
        ASSERT_EQ(written, expectedFiles);
        for (const auto& [file, pages] : c.files) {
            SCOPED_TRACE(file.toStdString());
            const std::string path = QFile::encodeName(out(file)).toStdString();
            EXPECT_EQ(test::qpdfCheckProblems(path), "");
            for (std::size_t p = 0; p < pages.size(); ++p) {
                EXPECT_LT(test::renderDifference(shown, pages[p], path, int(p) + 1), 0.002) << "page " << p + 1;
            }
            const test::SeenLayers layers = test::readLayers(path);
            EXPECT_EQ(layers.groups.size(), 4u * std::size_t(c.copies));
            EXPECT_EQ(layers.hidden.size(), 3u * std::size_t(c.copies));
            EXPECT_EQ(layers.order, c.copies == 1 ? order : "[" + order + " " + order + "]");
            EXPECT_EQ(layers.undeclared, 0);
        }
    }
}

// Split, extract and remove into many files make their parts durable in
// groups: the data syncs grow with the groups, not with the parts.
TEST_F(ToolJobsTest, SplitDataSyncsGrowWithTheGroupsNotTheParts)
{
    for (int parts : {10, 100, 2000}) {
        SCOPED_TRACE(parts);
        for (const QString& f : outputFiles())
            QFile::remove(out(f));
        test::ScriptedCommitCalls calls;
        m_commitCalls = &calls;
        m_commitLimits = {64, std::chrono::hours(1), 64};
        auto in = input(ToolKind::Split, {source(u"doc.pdf"_s, "dd", parts)});
        in.split = {1, 1, 1, 0, 1, 1};  // one page a part
        const ToolJobResult r = run(in);
        EXPECT_EQ(r.created.size(), parts);
        EXPECT_TRUE(r.notWritten.isEmpty());
        EXPECT_EQ(outputFiles().size(), parts);
        EXPECT_EQ(calls.dataSyncs(), (parts + 63) / 64);
    }
}

// A step of a group's commit fails in the middle of a split: every part of
// the group that was not named gets a line of its own naming it (a data
// sync, write-back or close failure loses the whole group, a rename
// failure one part), one box says so, no temporary file is left, and the
// parts of the group before stay.
TEST_F(ToolJobsTest, AFailedGroupCommitNamesEveryPartItLost)
{
    using Step = test::ScriptedCommitCalls::Step;
    struct Case {
        const char* what;
        Step step;
        int nth;  // the groups hold 4 parts: the second group's calls
        std::vector<int> lost;
    };
    const Case cases[] = {
        {"data sync", Step::DataSync, 2, {5, 6, 7, 8}},
        {"write-back", Step::WrittenBack, 4 + 4, {5, 6, 7, 8}},
        {"close", Step::Close, 4 + 2, {5, 6, 7, 8}},
        {"rename", Step::Rename, 4 + 3, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& f : outputFiles())
            QFile::remove(out(f));
        m_boxes.clear();
        test::ScriptedCommitCalls calls;
        calls.failCall(c.step, c.nth, EIO);
        m_commitCalls = &calls;
        m_commitLimits = {4, std::chrono::hours(1), 4};
        auto in = input(ToolKind::Split, {source(u"doc.pdf"_s, "dd", 12)});
        in.split = {1, 1, 1, 0, 1, 1};
        const ToolJobResult r = run(in);
        for (int part = 1; part <= 12; ++part) {
            const QString name = u"doc_"_s + QString::number(part) + u".pdf"_s;
            const qsizetype lines = r.notWritten.filter(u'/' + name).size();
            if (std::count(c.lost.begin(), c.lost.end(), part) != 0) {
                EXPECT_EQ(lines, 1) << name.toStdString() << "\n" << r.notWritten.join(u'\n').toStdString();
                EXPECT_FALSE(outputFiles().contains(name)) << name.toStdString();
                EXPECT_FALSE(r.created.contains(out(name))) << name.toStdString();
            } else if (part <= 4) {
                EXPECT_EQ(lines, 0) << name.toStdString();
                EXPECT_EQ(pageMarkers(out(name)), markers("dd", {part}));
                EXPECT_TRUE(r.created.contains(out(name))) << name.toStdString();
            }
        }
        for (const QString& f : outputFiles())
            EXPECT_FALSE(f.startsWith(u'.')) << f.toStdString();
        ASSERT_GE(m_boxes.count(), 1u);
        EXPECT_TRUE(m_boxes.shown().front().text.contains(c.step == Step::Rename ? u"Creating destination"_s
                                                                                  : u"doc_5.pdf"_s))
            << m_boxes.shown().front().text.toStdString();
    }
}

namespace {

// Both pages of `source` placed on A4 sheets as a build places them, into
// `target`; written page by page, or at close where `options` asks for
// linearization or `masterPassword` for security.
void buildOfBothPages(const std::string& source, const std::string& target, const std::string& options,
                      const std::string& masterPassword = {})
{
    pdfengine::Context context;
    if (!masterPassword.empty())
        context.setParameter("masterpassword", masterPassword);
    ASSERT_EQ(context.beginDocument(target, options), 1) << context.errmsg();
    const int document = context.openPdi(source, "");
    ASSERT_GE(document, 0) << context.errmsg();
    for (int number = 1; number <= 2; ++number) {
        const int page = context.openPdiPage(document, number, "");
        ASSERT_GE(page, 0) << context.errmsg();
        context.beginPage(595, 842);
        context.fitPdiPage(page, 0, 0, "boxsize {595 842} fitmethod meet");
        context.closePdiPage(page);
        context.endPage();
    }
    context.closePdi(document);
    context.close();
}

// True when `seen` is `name`, or `name` with the suffix "_<n>" that the
// merge of the forms' resources gives a clashing name.
bool isNameOrRenamed(const std::string& seen, const std::string& name)
{
    if (seen == name)
        return true;
    if (seen.size() < name.size() + 2 || seen.compare(0, name.size() + 1, name + "_") != 0)
        return false;
    return std::all_of(seen.begin() + std::ptrdiff_t(name.size() + 1), seen.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Names holding "#", delimiters, a blank or bytes beyond ASCII, in every role
// a page gives names, through every job: builds written page by page and at
// close (linearized, encrypted) and each tool. Every output passes qpdf
// --check and holds each name as the source's bytes.
TEST_F(ToolJobsTest, NamesComeOutAsTheSourceHoldsThemThroughEveryJob)
{
    struct Name {
        const char* spelling;  // in the source file
        std::string bytes;     // as a reader holds it
    };
    const Name names[] = {
        {"/#23Accepted", "/#Accepted"},
        {"/A#23B", "/A#B"},
        {"/P#28a#29ren", "/P(a)ren"},
        {"/Sl#2Fash", "/Sl/ash"},
        {"/Per#25cent", "/Per%cent"},
        {"/Two#20Words", "/Two Words"},
        {"/Z#C3#B6e#80#FF", "/Z\xC3\xB6" "e\x80\xFF"},
    };
    const auto firstPage = [](ToolJobInput& in) {
        in.pages.rangeMode = 2;
        in.pages.pageRanges = settings::parsePageNumberText(u"1"_s);
    };
    const auto secondPage = [](ToolJobInput& in) {
        in.pages.rangeMode = 2;
        in.pages.pageRanges = settings::parsePageNumberText(u"2"_s);
    };
    for (const Name& name : names) {
        SCOPED_TRACE(name.spelling);
        const std::string bytes = test::namedRolesPdf(name.spelling);
        const std::string source = QFile::encodeName(src(u"names.pdf"_s)).toStdString();
        test::writeFile(src(u"names.pdf"_s), QByteArray::fromStdString(bytes));
        ASSERT_EQ(test::qpdfCheckProblems(source), "") << "the fixture itself";

        // Each job's output, with the password it opens with.
        std::vector<std::pair<std::string, std::string>> outputs;
        const auto built = [&](const char* file, const std::string& options, const std::string& password) {
            const std::string path = QFile::encodeName(m_dir.path() + u"/"_s + QString::fromLatin1(file)).toStdString();
            buildOfBothPages(source, path, options, password);
            outputs.emplace_back(path, password);
        };
        built("page-by-page.pdf", "", "");
        built("linearized.pdf", "linearize=true", "");
        built("encrypted.pdf", "", "master");
        const auto tool = [&](ToolKind kind, const std::function<void(ToolJobInput&)>& options, const QString& file) {
            ASSERT_TRUE(runOnCopies(kind, u"names"_s, bytes, options).contains(file));
            const std::string kept = QFile::encodeName(m_dir.path() + u"/"_s + file).toStdString();
            QFile::remove(m_dir.path() + u"/"_s + file);
            QFile::copy(out(file), m_dir.path() + u"/"_s + file);
            outputs.emplace_back(kept, "");
        };
        tool(ToolKind::Merge, [](ToolJobInput&) {}, u"merged.pdf"_s);
        tool(ToolKind::Split, [](ToolJobInput& in) { in.split = {1, 1, 1, 0, 1, 1}; }, u"names_1.pdf"_s);
        tool(ToolKind::Extract, firstPage, u"names_ExtractedOk.pdf"_s);
        tool(ToolKind::Remove, secondPage, u"names_RemovedOk.pdf"_s);

        for (const auto& [path, password] : outputs) {
            SCOPED_TRACE(path);
            EXPECT_EQ(test::qpdfCheckProblems(path, password), "");
            const test::NamesSeen seen = test::namesSeen(path, password);
            const std::set<std::string> only{name.bytes};
            EXPECT_EQ(seen.values, only);
            EXPECT_EQ(seen.defaults, only);
            EXPECT_EQ(seen.states, only);
            EXPECT_EQ(seen.stateKeys, only);
            EXPECT_EQ(seen.stampNames, only);
            EXPECT_EQ(seen.resourceNames.count(name.bytes), 1u);
            EXPECT_EQ(seen.contentNames.count(name.bytes), 1u);
            for (const std::string& font : seen.contentNames)
                EXPECT_TRUE(seen.resourceNames.count(font)) << font << " drawn, but no resource of that name";
            ASSERT_FALSE(seen.appearanceFonts.empty());
            for (const std::string& font : seen.appearanceFonts) {
                EXPECT_TRUE(isNameOrRenamed(font, name.bytes)) << font;
                EXPECT_TRUE(seen.formFonts.count(font)) << font << " of a /DA, not in the form's resources";
            }
            for (const std::string& font : seen.formFonts)
                EXPECT_TRUE(isNameOrRenamed(font, name.bytes)) << font;
        }
    }
}

// A tool job on a source of four pages: the pages each output file holds.
struct SharedPartJob {
    const char* name;
    ToolKind kind;
    const char* ranges;
    std::vector<std::vector<int>> files;  // the source pages of each output file
};

void PrintTo(const SharedPartJob& job, std::ostream* os) { *os << job.name; }

// One instance a tool, so that they run side by side.
class PagesOfASharedPartThroughATool : public ToolJobsTest, public ::testing::WithParamInterface<SharedPartJob> {};

// Pages of [shared part, own part], whatever state either part leaves, go
// through every tool as their stored streams: each output holds the shared
// part once and costs at most 1.5 times libqpdf's copy of the same pages
// (its QPDFPageDocumentHelper::addPage), and every page draws as its source
// page in poppler and MuPDF.
TEST_P(PagesOfASharedPartThroughATool, CostWhatLibqpdfsCopyCosts)
{
    const SharedPartJob& c = GetParam();
    for (const bool sharedLeavesState : {false, true}) {
        for (const test::ContentVariant& own : test::ownPartVariants()) {
            const std::string bytes = test::sharedPartsPdf(4, test::sharedPartContent(sharedLeavesState), own.content);
            const QString path = src(u"parts.pdf"_s);
            test::writeFile(path, QByteArray::fromStdString(bytes));
            const std::string sourcePath = QFile::encodeName(path).toStdString();
            SCOPED_TRACE(std::string(c.name) + ", own part " + own.name +
                         (sharedLeavesState ? ", shared part leaves state" : ""));
            const ToolJobResult r = runOnPages(c.kind, {path, u"parts.pdf"_s}, QString::fromUtf8(c.ranges));
            EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(u'\n').toStdString();
            ASSERT_EQ(r.created.size(), static_cast<qsizetype>(c.files.size()));
            for (std::size_t f = 0; f < c.files.size(); ++f) {
                const std::string output = QFile::encodeName(r.created[static_cast<qsizetype>(f)]).toStdString();
                const std::size_t oracle = test::qpdfCopySize(bytes, c.files[f]);
                EXPECT_LE(QFileInfo(r.created[static_cast<qsizetype>(f)]).size(),
                          static_cast<qint64>(oracle * 3 / 2 + 4096))
                    << output << ": libqpdf's copy " << oracle;
                EXPECT_EQ(test::qpdfCheckProblems(output), "");
                const std::vector<int>& pages = c.files[f];
                for (std::size_t p = 0; p < pages.size(); p += pages.size() > 1 ? pages.size() - 1 : 1) {
                    EXPECT_LT(test::renderDifference(sourcePath, pages[p], output, int(p) + 1), 0.002)
                        << output << " page " << p + 1;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ToolJobsTest, PagesOfASharedPartThroughATool,
                         ::testing::Values(SharedPartJob{"merge", ToolKind::Merge, "", {{1, 2, 3, 4}}},
                                           SharedPartJob{"split", ToolKind::Split, "", {{1}, {2}, {3}, {4}}},
                                           SharedPartJob{"extract", ToolKind::Extract, "2-3", {{2, 3}}},
                                           SharedPartJob{"remove", ToolKind::Remove, "1", {{2, 3, 4}}}),
                         [](const ::testing::TestParamInfo<SharedPartJob>& param) { return std::string(param.param.name); });

namespace {

// The links of each page of `path` as "<how> -> <marker>": how the link
// names its destination (a string "(second)", a name "/third", "[...]"
// explicit; "goto " before an action's) and the marker of the page where
// libqpdf's reading of the file's names and destinations takes it.
std::vector<std::vector<std::string>> namedLinks(const QString& path)
{
    const QStringList shown = test::pageMarkers(path);
    QPDF q;
    q.processFile(QFile::encodeName(path).constData());
    QPDFOutlineDocumentHelper names(q);
    const std::vector<QPDFObjectHandle> pages = q.getAllPages();
    std::vector<std::vector<std::string>> result;
    for (QPDFObjectHandle page : pages) {
        std::vector<std::string> links;
        QPDFObjectHandle annots = page.getKey("/Annots");
        for (int i = 0; annots.isArray() && i < annots.getArrayNItems(); ++i) {
            QPDFObjectHandle link = annots.getArrayItem(i);
            std::string how = link.hasKey("/Dest") ? "" : "goto ";
            QPDFObjectHandle target = link.hasKey("/Dest") ? link.getKey("/Dest") : link.getKey("/A").getKey("/D");
            if (target.isName() || target.isString()) {
                how += target.unparse();
                target = names.resolveNamedDest(target);
            } else {
                how += "[...]";
            }
            std::string marker = "none";
            for (std::size_t p = 0; target.isArray() && p < pages.size(); ++p)
                if (pages[p].getObjGen() == target.getArrayItem(0).getObjGen())
                    marker = shown.value(qsizetype(p)).toStdString();
            links.push_back(how + " -> " + marker);
        }
        std::sort(links.begin(), links.end());
        result.push_back(links);
    }
    return result;
}

}  // namespace

// Every tool keeps what a page holds as libqpdf's copy of the page keeps
// it: its /UserUnit, on a page of the same size in units (MuPDF draws the
// page at its true size, poppler in units, and each draws the output's
// page as it draws the source's); and links that name their destinations
// keep the names, which the output gives the pages they went to, the
// second copy's of a merge told apart ("+1"), a name whose page the file
// does not hold nowhere (its links counted in the page's line).
TEST_F(ToolJobsTest, EveryToolKeepsTheUserUnitAndTheNamesLinksGoTo)
{
    const std::string units = test::userUnitPdf();
    const auto pagesOf = [](const QString& ranges) {
        return [ranges](ToolJobInput& in) {
            in.pages.rangeMode = 2;
            in.pages.pageRanges = settings::parsePageNumberText(ranges);
        };
    };
    const auto onePageAPart = [](ToolJobInput& in) { in.split = {1, 1, 1, 0, 1, 1}; };
    struct Job {
        const char* name;
        ToolKind kind;
        std::function<void(ToolJobInput&)> options;
        std::vector<std::pair<QString, std::vector<int>>> files;  // each with the source pages it holds
    };
    const std::vector<Job> jobs = {
        {"merge", ToolKind::Merge, [](ToolJobInput&) {}, {{u"merged.pdf"_s, {1, 2, 3, 1, 2, 3}}}},
        {"split", ToolKind::Split, onePageAPart, {{u"units_1.pdf"_s, {1}}, {u"units_2.pdf"_s, {2}}, {u"units_3.pdf"_s, {3}}}},
        {"extract", ToolKind::Extract, pagesOf(u"3, 1"_s), {{u"units_ExtractedOk.pdf"_s, {3, 1}}}},
        {"remove", ToolKind::Remove, pagesOf(u"2"_s), {{u"units_RemovedOk.pdf"_s, {1, 3}}}},
    };
    const std::string sourcePath = QFile::encodeName(src(u"units.pdf"_s)).toStdString();
    for (const Job& job : jobs) {
        SCOPED_TRACE(job.name);
        const QStringList made = runOnCopies(job.kind, u"units"_s, units, job.options);
        QPDF source;
        source.processMemoryFile("units", units.data(), units.size());
        for (const auto& [file, sourcePages] : job.files) {
            SCOPED_TRACE(file.toStdString());
            ASSERT_TRUE(made.contains(file));
            const std::string path = QFile::encodeName(out(file)).toStdString();
            EXPECT_EQ(test::qpdfCheckProblems(path), "");
            QPDF written;
            written.processFile(path.c_str());
            for (std::size_t i = 0; i < sourcePages.size(); ++i) {
                SCOPED_TRACE(i + 1);
                // libqpdf's copy of the source page, and its size in units.
                QPDF copy;
                copy.emptyPDF();
                QPDFPageObjectHelper from(source.getAllPages().at(std::size_t(sourcePages[i] - 1)));
                QPDFPageDocumentHelper(copy).addPage(from, false);
                QPDFPageObjectHelper oracle(copy.getAllPages().at(0));
                QPDFPageObjectHelper page(written.getAllPages().at(i));
                EXPECT_EQ(page.getObjectHandle().getKey("/UserUnit").unparse(),
                          oracle.getObjectHandle().getKey("/UserUnit").unparse());
                const auto size = [](QPDFPageObjectHelper p) {
                    const QPDFObjectHandle::Rectangle box = p.getCropBox(false, true).getArrayAsRectangle();
                    const bool turned = p.getObjectHandle().getKey("/Rotate").isInteger() &&
                                        p.getObjectHandle().getKey("/Rotate").getIntValue() % 180 != 0;
                    const double w = box.urx - box.llx, h = box.ury - box.lly;
                    return std::to_string(std::lround(turned ? h : w)) + "x" + std::to_string(std::lround(turned ? w : h));
                };
                EXPECT_EQ(size(page), size(oracle));
                EXPECT_LE(test::renderDifference(path, int(i + 1), sourcePath, sourcePages[i]), 0.01);
            }
        }
    }

    const std::string named = test::namedDestinationsPdf();
    using Links = std::vector<std::vector<std::string>>;
    const std::vector<std::string> firstPage = {"(first) -> nd-p1", "(second) -> nd-p2", "/third -> nd-p3",
                                                "[...] -> nd-p3", "goto (second) -> nd-p2"};
    const std::string lostOne = "1 annotation left out: 1 a link to a page not in this file";
    // The page of /third is left out of the file, and so is its name.
    const QString nameLost = u"1 named destination left out: its page is not in the output"_s;
    struct NamedJob {
        const char* name;
        ToolKind kind;
        std::function<void(ToolJobInput&)> options;
        std::vector<std::pair<QString, Links>> files;
        QStringList lines;  // without the source's path
    };
    const std::vector<NamedJob> namedJobs = {
        {"merge", ToolKind::Merge, [](ToolJobInput&) {},
         {{u"merged.pdf"_s,
           {firstPage, {"/third -> nd-p3"}, {},
            {"(first+1) -> nd-p1", "(second+1) -> nd-p2", "/third+1 -> nd-p3", "[...] -> nd-p3",
             "goto (second+1) -> nd-p2"},
            {"/third+1 -> nd-p3"}, {}}}},
         {}},
        {"split", ToolKind::Split, onePageAPart,
         {{u"named_1.pdf"_s, {{"(first) -> nd-p1"}}}, {u"named_2.pdf"_s, {{}}}, {u"named_3.pdf"_s, {{}}}},
         {u"page 1: 4 annotations left out: 4 a link to a page not in this file"_s, u"page 2: "_s + QString::fromStdString(lostOne)}},
        {"extract", ToolKind::Extract, pagesOf(u"2, 1"_s),
         {{u"named_ExtractedOk.pdf"_s,
           {{}, {"(first) -> nd-p1", "(second) -> nd-p2", "goto (second) -> nd-p2"}}}},
         {u"page 2: "_s + QString::fromStdString(lostOne),
          u"page 1: 2 annotations left out: 2 a link to a page not in this file"_s, nameLost}},
        {"remove", ToolKind::Remove, pagesOf(u"3"_s),
         {{u"named_RemovedOk.pdf"_s, {{"(first) -> nd-p1", "(second) -> nd-p2", "goto (second) -> nd-p2"}, {}}}},
         {u"page 1: 2 annotations left out: 2 a link to a page not in this file"_s,
          u"page 2: "_s + QString::fromStdString(lostOne), nameLost}},
    };
    for (const NamedJob& job : namedJobs) {
        SCOPED_TRACE(job.name);
        for (const QString& f : outputFiles())
            QFile::remove(out(f));
        test::writeFile(src(u"named.pdf"_s), QByteArray::fromStdString(named));
        std::vector<ToolSource> sources{{src(u"named.pdf"_s), u"named.pdf"_s}};
        if (job.kind == ToolKind::Merge)
            sources.push_back(sources.front());
        auto in = input(job.kind, sources);
        job.options(in);
        const ToolJobResult r = run(in);
        QStringList lines;
        for (const QString& line : job.lines)
            lines.append(u"\""_s + src(u"named.pdf"_s) + u"\": "_s + line);
        EXPECT_EQ(r.warnings, lines);
        for (const auto& [file, links] : job.files) {
            SCOPED_TRACE(file.toStdString());
            EXPECT_EQ(test::qpdfCheckProblems(QFile::encodeName(out(file)).toStdString()), "");
            EXPECT_EQ(namedLinks(out(file)), links);
        }
    }
}

// Every tool keeps every named destination of the pages it keeps, whether a
// link names it or not, in the form the source gives it (/Dests or the name
// tree; an array, a dictionary with /D, an object of its own), a name tree
// that loops read once; a second source's names spelled alike are told
// apart. What a source loses (names whose pages no file of the job holds,
// its outlines) is said once for the source, however many files its pages
// went to.
TEST_F(ToolJobsTest, EveryToolKeepsTheNamedDestinationsOfThePagesItKeeps)
{
    const auto names = [](std::initializer_list<const char*> n) { return std::set<std::string>(n.begin(), n.end()); };
    const auto pagesOf = [](const QString& ranges) {
        return [ranges](ToolJobInput& in) {
            in.pages.rangeMode = 2;
            in.pages.pageRanges = settings::parsePageNumberText(ranges);
        };
    };
    const QString outlinesLost = u"its outlines (bookmarks) are left out"_s;
    struct Job {
        const char* name;
        ToolKind kind;
        std::vector<QString> sources;  // "plain.pdf", "outlined.pdf"
        std::function<void(ToolJobInput&)> options;
        std::vector<std::pair<QString, std::set<std::string>>> files;
        std::vector<std::pair<QString, QString>> lines;  // by source
    };
    const std::vector<Job> jobs = {
        {"merge, the second source's names told apart", ToolKind::Merge, {u"plain.pdf"_s, u"outlined.pdf"_s},
         [](ToolJobInput&) {},
         {{u"merged.pdf"_s,
           names({"(one) 1", "(two) 2", "(three) 3", "(four) 4", "/alpha 1", "/beta 2", "/gamma 3", "(one+1) 5",
                  "(two+1) 6", "(three+1) 7", "(four+1) 8", "/alpha+1 5", "/beta+1 6", "/gamma+1 7"})}},
         {{u"outlined.pdf"_s, outlinesLost}}},
        {"split of pages 1-3, a page a part", ToolKind::Split, {u"outlined.pdf"_s},
         [](ToolJobInput& in) { in.split = {1, 1, 1, 1, 1, 3}; },
         {{u"outlined_1.pdf"_s, names({"(one) 1", "/alpha 1"})},
          {u"outlined_2.pdf"_s, names({"(two) 1", "/beta 1"})},
          {u"outlined_3.pdf"_s, names({"(three) 1", "/gamma 1"})}},
         {{u"outlined.pdf"_s, u"1 named destination left out: its page is not in the output; "_s + outlinesLost}}},
        {"extract", ToolKind::Extract, {u"plain.pdf"_s}, pagesOf(u"3, 1"_s),
         {{u"plain_ExtractedOk.pdf"_s, names({"(three) 1", "/gamma 1", "(one) 2", "/alpha 2"})}},
         {{u"plain.pdf"_s, u"3 named destinations left out: their pages are not in the output"_s}}},
        {"extract, a file a page", ToolKind::Extract, {u"plain.pdf"_s},
         [&pagesOf](ToolJobInput& in) {
             pagesOf(u"4, 2"_s)(in);
             in.pages.pagesToOneFile = 0;
         },
         {{u"plain_1.pdf"_s, names({"(four) 1"})}, {u"plain_2.pdf"_s, names({"(two) 1", "/beta 1"})}},
         {{u"plain.pdf"_s, u"4 named destinations left out: their pages are not in the output"_s}}},
        {"remove", ToolKind::Remove, {u"plain.pdf"_s}, pagesOf(u"2"_s),
         {{u"plain_RemovedOk.pdf"_s, names({"(one) 1", "/alpha 1", "(three) 2", "/gamma 2", "(four) 3"})}},
         {{u"plain.pdf"_s, u"2 named destinations left out: their pages are not in the output"_s}}},
    };
    for (const Job& job : jobs) {
        SCOPED_TRACE(job.name);
        for (const QString& f : outputFiles())
            QFile::remove(out(f));
        std::vector<ToolSource> sources;
        for (const QString& name : job.sources) {
            test::writeFile(src(name), QByteArray::fromStdString(test::unlinkedNamesPdf(name == u"outlined.pdf"_s)));
            sources.push_back({src(name), name});
        }
        auto in = input(job.kind, sources);
        job.options(in);
        const ToolJobResult r = run(in);
        QStringList lines;
        for (const auto& [source, line] : job.lines)
            lines.append(u"\""_s + src(source) + u"\": "_s + line);
        EXPECT_EQ(r.warnings, lines);
        QStringList made;
        for (const auto& [file, expected] : job.files) {
            SCOPED_TRACE(file.toStdString());
            made.append(file);
            EXPECT_EQ(test::qpdfCheckProblems(QFile::encodeName(out(file)).toStdString()), "");
            EXPECT_EQ(test::namedPages(QFile::encodeName(out(file)).toStdString()), expected);
        }
        made.sort();
        EXPECT_EQ(outputFiles(), made);
    }
}
