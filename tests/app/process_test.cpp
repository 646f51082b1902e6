// The built program itself: how a list-mode start with a bad list ends.
#include "support/isolatedxdg.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

class ProgramProcessTest : public tamvero::test::IsolatedXdgTest {
protected:
    struct Outcome {
        int exitCode = -1;
        QProcess::ExitStatus status = QProcess::CrashExit;
        QByteArray out;
        QByteArray err;
    };

    Outcome run(const QStringList& arguments)
    {
        QProcess process;
        process.setProcessEnvironment(childEnvironment());
        process.start(QString::fromUtf8(TAMVERO_MANAGER_EXE), arguments);
        Outcome outcome;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "the program did not end by itself";
            return outcome;
        }
        outcome.exitCode = process.exitCode();
        outcome.status = process.exitStatus();
        outcome.out = process.readAllStandardOutput();
        outcome.err = process.readAllStandardError();
        return outcome;
    }
};

TEST_F(ProgramProcessTest, ListModeWithAMissingListEndsWithOneErrorLine)
{
    const QString missing = homeDir() + QStringLiteral("/no such list.out");
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("TamveroExt_ShlInvoke_FileList_OneToOne"), missing},
          QStringList{QStringLiteral("TamveroExt_ShlInvoke_FileList_AllToOne")}}) {
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, QProcess::NormalExit);
        EXPECT_NE(outcome.exitCode, 0);
        // Exactly one line, naming the problem.
        const QList<QByteArray> lines = outcome.err.trimmed().split('\n');
        ASSERT_EQ(lines.size(), 1) << outcome.err.toStdString();
        EXPECT_TRUE(lines.front().startsWith("TamveroManager: cannot read the file list"))
            << outcome.err.toStdString();
        EXPECT_TRUE(outcome.out.isEmpty());
    }
}

}  // namespace
