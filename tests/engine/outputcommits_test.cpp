// A job's finished files answered by their commit: each file by the outcome
// for its own target, whatever order the job noted them in, and a file or an
// outcome without a partner answered as lost with an internal error that
// names it, never dropped.
#include "engine/outputcommits.h"

#include "pdfengine/error.h"
#include "platform/pathutil.h"
#include "sysfile/unixfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace tamvero;
using namespace tamvero::engine;

namespace {

// Writes a small file for `target` under a hidden name beside it and hands
// it to the group of `commits`, as a job's close does.
void handOver(OutputCommits& commits, const QString& target)
{
    const std::string path = platform::nativePath(target);
    const std::string temporary = path + ".part";  // the folder is the test's own
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sysfile::writeAll(fd, path));
    commits.group().add(fd, temporary, path, false);
}

}  // namespace

TEST(OutputCommitsTest, EachFileIsAnsweredByTheOutcomeForItsOwnTarget)
{
    struct Case {
        const char* what;
        QStringList handed;  // given to the group, in this order
        QStringList noted;   // noted by the job, in this order
        QStringList taken;   // names another file holds by the commit
        QStringList named;   // answered as named
        QStringList unmatched;
    };
    const Case cases[] = {
        {"noted in another order", {u"a.pdf"_s, u"b.pdf"_s, u"c.pdf"_s}, {u"c.pdf"_s, u"a.pdf"_s, u"b.pdf"_s},
         {u"b.pdf"_s}, {u"a.pdf"_s, u"c.pdf"_s}, {}},
        {"handed over but never noted", {u"a.pdf"_s, u"b.pdf"_s}, {u"b.pdf"_s}, {}, {u"b.pdf"_s}, {u"a.pdf"_s}},
        {"noted but never handed over", {u"a.pdf"_s}, {u"a.pdf"_s, u"ghost.pdf"_s}, {}, {u"a.pdf"_s},
         {u"ghost.pdf"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QDir folder(dir.path());
        OutputCommits commits({64, std::chrono::hours(1), 64});
        for (const QString& name : c.handed)
            handOver(commits, folder.filePath(name));
        int sources = 0;
        for (const QString& name : c.noted)
            commits.noteHandedOver({folder.filePath(name), ++sources});
        for (const QString& name : c.taken) {
            QFile other(folder.filePath(name));
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        }

        const OutputCommits::Report report = commits.finish();
        QStringList named;
        for (const OutputCommits::File& file : report.named) {
            named.append(folder.relativeFilePath(file.target));
            // The caller's count travels with its own file.
            EXPECT_EQ(file.sources, int(c.noted.indexOf(named.back())) + 1) << file.target.toStdString();
        }
        named.sort();
        EXPECT_EQ(named.join(u' ').toStdString(), c.named.join(u' ').toStdString());
        QStringList lostTaken, unmatched;
        for (const OutputCommits::Lost& lost : report.lost) {
            const QString name = folder.relativeFilePath(lost.file.target);
            if (c.taken.contains(name)) {  // its own outcome: the name was taken
                lostTaken.append(name);
                EXPECT_EQ(lost.line, notWrittenLine(lost.file.target, 0, EEXIST));
                continue;
            }
            unmatched.append(name);
            EXPECT_EQ(lost.errorNumber, pdfengine::errc::Internal);
            EXPECT_TRUE(lost.line.contains(lost.file.target)) << lost.line.toStdString();
            EXPECT_TRUE(lost.line.contains(u"internal error"_s)) << lost.line.toStdString();
            EXPECT_FALSE(lost.errorMessage.isEmpty());
            EXPECT_EQ(lostFileBoxText(lost), lost.errorMessage);
        }
        EXPECT_EQ(lostTaken.join(u' ').toStdString(), c.taken.join(u' ').toStdString());
        EXPECT_EQ(unmatched.join(u' ').toStdString(), c.unmatched.join(u' ').toStdString());
    }
}
