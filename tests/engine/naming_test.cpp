// Destination names and the existing-file policies.
#include "engine/destinationnaming.h"

#include "support/isolatedxdg.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tamvero::engine;

namespace {

// Input whose sources are in /in, with the name "report" and the output folder /out/ written with
// a trailing slash.
BuildJobInput inputFor(int mode, int nameOption, int pathOption)
{
    BuildJobInput in;
    in.currentFolder = QStringLiteral("/in");
    in.general.buildMode = mode;
    in.general.nameOption = nameOption;
    in.general.name = QStringLiteral("report");
    in.general.pathOption = pathOption;
    in.general.folder = QStringLiteral("/out/");
    return in;
}

}  // namespace

TEST(DestinationNaming, PathsFromTheGeneralValues)
{
    // The source lies in a subfolder of the current folder, so the recursive and list cases can
    // tell the top folder from the source's own folder.
    const BuildSource scan{QStringLiteral("/in/sub/scan.tif"), QStringLiteral("scan.tif"), 500};
    struct Case {
        int mode, nameOption, pathOption;
        bool recursive, listMode;
        const char16_t* expected;
    } cases[] = {
        {0, 0, 0, false, false, u"/in/scan.pdf"},
        {0, 1, 0, false, false, u"/in/report_scan.pdf"},
        {1, 0, 0, false, false, u"/in/report.pdf"},
        {1, 0, 0, true, false, u"/in/report.pdf"},     // the top folder
        {0, 0, 0, true, false, u"/in/sub/scan.pdf"},   // beside its source
        {0, 0, 0, false, true, u"/in/sub/scan.pdf"},   // list mode
        {1, 0, 1, false, false, u"/out/report.pdf"},
        {0, 0, 1, false, false, u"/out/scan.pdf"},
    };
    // Mode 0 names each file after its source, name option 1 adds the name and an underscore in
    // front, mode 1 gives one file named report, and path option 1 writes into /out/ without
    // doubling the slash.
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.expected).toStdString());
        BuildJobInput in = inputFor(c.mode, c.nameOption, c.pathOption);
        in.recursive = c.recursive;
        in.listMode = c.listMode;
        EXPECT_EQ(MakeDestinationPath(in, scan, c.mode), QString::fromUtf16(c.expected));
    }
    // Page files append an underscore and the page index to the source's base name.
    EXPECT_EQ(MakePageDestinationPath(inputFor(0, 0, 0), scan, 0, 0), u"/in/scan_0.pdf");
    // The dot in the folder a.b is not an extension; only the file's own suffix is replaced, with
    // the number placed before it.
    EXPECT_EQ(MakeNumberedFileName(QStringLiteral("/in/a.b/scan.pdf"), 2), u"/in/a.b/scan (2).pdf");
    // A name without an extension gets the number and then .pdf.
    EXPECT_EQ(MakeNumberedFileName(QStringLiteral("/in/noext"), 1), u"/in/noext (1).pdf");
}

class ResolverTest : public tamvero::test::IsolatedXdgTest {
protected:
    void SetUp() override
    {
        IsolatedXdgTest::SetUp();
        folder = dir.path();
        in.currentFolder = folder;
    }
    // Writes a one-byte file so that the name exists on disk.
    QString touch(const QString& name)
    {
        const QString p = folder + u'/' + name;
        tamvero::test::writeFile(p, "x");
        return p;
    }
    QTemporaryDir dir;
    QString folder;
    BuildJobInput in;
};

TEST_F(ResolverTest, NumberingRestartsFromTheFirstCandidate)
{
    const QString a = touch(QStringLiteral("a.pdf"));
    touch(QStringLiteral("a (1).pdf"));
    DestinationResolver r(in, {});
    // Numbering starts again at 1 and steps past each existing name, so with a.pdf and a (1).pdf
    // taken the answer is a (2).pdf.
    EXPECT_EQ(r.resolve(a), folder + u"/a (2).pdf");
    // A free name is returned as it is.
    EXPECT_EQ(r.resolve(folder + u"/new.pdf"), folder + u"/new.pdf");
}

TEST_F(ResolverTest, OverwriteNeverHitsASourceOrOwnOutput)
{
    in.general.existingFilePolicy = 1;
    const QString a = touch(QStringLiteral("a.pdf"));
    DestinationResolver r(in, {});
    // Policy 1 overwrites: an existing file that is neither a source nor the job's own output
    // keeps its name.
    EXPECT_EQ(r.resolve(a), a);
    r.noteCreated(a);
    // After noteCreated the file counts as this job's own output, so it is numbered rather than
    // overwritten.
    EXPECT_EQ(r.resolve(a), folder + u"/a (1).pdf");

    // A PDF source with PDF sources enabled: asked, overwrite disabled.
    in.jobTypes = QStringLiteral(".jpg .pdf ");
    in.sources.push_back({a, QStringLiteral("a.pdf"), 10});
    bool disabled = false;
    DestinationResolver asking(in, [&](const QString&, bool overwriteDisabled) {
        disabled = overwriteDisabled;
        return NewFileNameAnswer{true, 1, {}};  // "overwrite" is not honoured
    });
    // The asker's overwrite choice is refused for a path that is also a source, so resolve returns
    // an empty path.
    EXPECT_TRUE(asking.resolve(a).isEmpty());
    EXPECT_TRUE(disabled);
}

// The caller names the document by resolve's answer alone: whether the path
// answered is an existing file to replace comes with it, not from a second
// lookup.
TEST_F(ResolverTest, TheAnswerSaysWhetherItsPathExists)
{
    const QString a = touch(QStringLiteral("a.pdf"));
    struct Case {
        int policy;
        QString candidate;
        QString path;
        bool existing;
    } cases[] = {
        {1, a, a, true},                                          // replaced
        {0, a, folder + u"/a (1).pdf", false},                    // numbered past it
        {1, folder + u"/new.pdf", folder + u"/new.pdf", false},   // free
        {2, a, QString(), false},                                 // skipped
    };
    for (const Case& c : cases) {
        in.general.existingFilePolicy = c.policy;
        DestinationResolver r(in, {});
        // existing starts opposite to the expected value, so each case proves that resolve writes
        // it.
        bool existing = !c.existing;
        EXPECT_EQ(r.resolve(c.candidate, nullptr, &existing), c.path) << c.policy;
        EXPECT_EQ(existing, c.existing) << c.policy << " " << qPrintable(c.candidate);
    }
}

TEST_F(ResolverTest, SkipAndRememberedChoices)
{
    const QString a = touch(QStringLiteral("a.pdf"));
    const QString b = touch(QStringLiteral("b.pdf"));
    in.general.existingFilePolicy = 2;
    DestinationResolver skip(in, {});
    bool skipped = false;
    // Policy 2 skips an existing file: the path is empty and the skipped flag is set.
    EXPECT_TRUE(skip.resolve(a, &skipped).isEmpty());
    EXPECT_TRUE(skipped);

    in.general.existingFilePolicy = 3;
    int asks = 0;
    DestinationResolver ask(in, [&](const QString& name, bool) {
        ++asks;
        // The asker gets only the file name, not the full path.
        EXPECT_EQ(name, u"a.pdf");
        return NewFileNameAnswer{true, 0, {}};
    });
    EXPECT_EQ(ask.resolve(a), folder + u"/a (1).pdf");
    // The first answer is kept for the rest of the job, so b.pdf is numbered without a second
    // question and effectivePolicy reports policy 0.
    EXPECT_EQ(ask.resolve(b), folder + u"/b (1).pdf");  // remembered, not asked again
    EXPECT_EQ(asks, 1);
    EXPECT_EQ(ask.effectivePolicy(), 0);
}
