// The built program under LeakSanitizer: list starts build and end with
// every allocation freed. A sanitized program that leaks ends with
// LeakSanitizer's exit code and its report on standard error, where a list
// start's own lines go: a leak in every process would hide every other one.
#include "shellext/handofflist.h"
#include "support/isolatedxdg.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

class ProgramLeakTest : public tamvero::test::IsolatedXdgTest {};

TEST_F(ProgramLeakTest, ListStartsEndWithNothingLeaked)
{
    const QString folder = homeDir() + u"/photos"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 100, 200, 200));
        const QString path = folder + u"/page %1.png"_s.arg(i);
        ASSERT_TRUE(image.save(path));
        paths.push_back(QFile::encodeName(path).toStdString());
    }
    // A source that gives no page takes the paths of a failure as well.
    const QString damaged = folder + u"/damaged.png"_s;
    tamvero::test::writeFile(damaged, "\x89PNG\r\n\x1a\n not an image");
    paths.push_back(QFile::encodeName(damaged).toStdString());

    QProcessEnvironment environment = childEnvironment();
    environment.insert(u"ASAN_OPTIONS"_s, u"detect_leaks=1"_s);
    environment.insert(u"LSAN_OPTIONS"_s,
                       u"suppressions=%1/tests/lsan.supp:print_suppressions=0"_s.arg(QStringLiteral(TAMVERO_SOURCE_DIR)));
    struct Case {
        tamvero::shellext::BuildMode mode;
        const char* argument;
        QStringList documents;
    };
    const Case cases[] = {
        {tamvero::shellext::BuildMode::OneToOne, "TamveroExt_ShlInvoke_FileList_OneToOne",
         {u"page 0.pdf"_s, u"page 1.pdf"_s, u"page 2.pdf"_s}},
        {tamvero::shellext::BuildMode::AllToOne, "TamveroExt_ShlInvoke_FileList_AllToOne", {u"page 0.pdf"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        for (const QString& name : QDir(folder).entryList({u"*.pdf"_s}, QDir::Files))
            QFile::remove(folder + u'/' + name);
        const QString list = homeDir() + u"/tamextshl-leaks.out"_s;
        std::string error;
        ASSERT_TRUE(tamvero::shellext::writeNewPrivateFile(QFile::encodeName(list).toStdString(),
                                                           tamvero::shellext::formatHandOffList(c.mode, paths), error))
            << error;
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(TAMVERO_MANAGER_EXE), {QString::fromLatin1(c.argument), list});
        ASSERT_TRUE(process.waitForFinished(300000)) << "the program did not end by itself";
        const QByteArray err = process.readAllStandardError();
        EXPECT_FALSE(err.contains("LeakSanitizer")) << err.toStdString();
        EXPECT_FALSE(err.contains("ERROR: AddressSanitizer")) << err.toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        // The damaged source fails the run (exit code 1), not a leak (23).
        EXPECT_EQ(process.exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains("damaged.png")) << err.toStdString();
        EXPECT_EQ(QDir(folder).entryList({u"*.pdf"_s}, QDir::Files, QDir::Name), c.documents);
    }
}

}  // namespace
