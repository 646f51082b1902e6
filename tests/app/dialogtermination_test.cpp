// The built program on a real X server, asked to end while a question is on
// screen: SIGTERM, SIGINT or SIGHUP with the "Enter PDF File Password"
// dialog of a list-mode build open closes the dialog, cancels the build and
// ends the process without an answer, with its lines and a non-zero exit
// code and without a provisional file.
#include "privatexserver.h"
#include "protectedpdfs.h"
#include "shellext/handofflist.h"
#include "support/childprocess.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

using namespace Qt::StringLiterals;

class DialogTerminationTest : public tamvero::test::PrivateXServerTest {
protected:
    QString folder() const { return homeDir() + u"/in"_s; }

    QStringList hiddenFiles() const
    {
        return QDir(folder()).entryList({u".*"_s}, QDir::Files | QDir::Hidden, QDir::Name);
    }

    // A hand-off list of an image and a protected PDF, in that order.
    QString writeList()
    {
        QDir().mkpath(folder());
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(folder() + u"/page 1.png"_s));
        tamvero::test::writeProtectedPdf(folder() + u"/locked.pdf"_s, tamvero::test::Protection::OwnerOnlyR6);
        const std::vector<std::string> paths = {QFile::encodeName(folder() + u"/page 1.png"_s).toStdString(),
                                                QFile::encodeName(folder() + u"/locked.pdf"_s).toStdString()};
        const QString list = homeDir() + u"/tamextshl-dialog.out"_s;
        QFile::remove(list);
        std::string error;
        EXPECT_TRUE(tamvero::shellext::writeNewPrivateFile(
            QFile::encodeName(list).toStdString(),
            tamvero::shellext::formatHandOffList(tamvero::shellext::BuildMode::AllToOne, paths), error))
            << error;
        return list;
    }
};

// No one answers the dialog: the run ends because the signal closed it,
// not after a wait of the clock (a program that waited for the answer would
// never end).
TEST_F(DialogTerminationTest, ASignalWhileThePasswordDialogIsOpenEndsTheRunWithTheDialogUnanswered)
{
    const struct {
        const char* name;
        int number;
    } signals_[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
    for (const auto& signal : signals_) {
        SCOPED_TRACE(signal.name);
        QDir(folder()).removeRecursively();
        startProgram({u"TamveroExt_ShlInvoke_FileList_AllToOne"_s, writeList()});
        const std::vector<tamvero::test::ShownWindow> shown = waitForWindow(u"Enter PDF File Password"_s);
        bool asked = false;
        for (const auto& window : shown)
            asked = asked || window.title == u"Enter PDF File Password"_s;
        ASSERT_TRUE(asked) << describe(shown) << m_program.readAllStandardError().toStdString();
        // The document of the image is being written meanwhile.
        EXPECT_FALSE(hiddenFiles().isEmpty());

        ASSERT_TRUE(tamvero::test::signalProcess(m_program.processId(), signal.number));
        ASSERT_TRUE(m_program.waitForFinished(60000)) << "the program did not end";
        EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
        EXPECT_NE(m_program.exitCode(), 0);
        const QByteArray err = m_program.readAllStandardError();
        EXPECT_TRUE(err.contains(QByteArray("TamveroManager: \"" + QFile::encodeName(folder()) + "/locked.pdf\"")))
            << err.toStdString();
        EXPECT_TRUE(err.contains("cancelled")) << err.toStdString();
        EXPECT_EQ(hiddenFiles(), QStringList{});
    }
}

}  // namespace
