// The TamveroQXExt helper as a file manager or the main program runs it.
#include "shellext/handofflist.h"
#include "shellext/registration.h"
#include "shellext/shellcommand.h"
#include "shellextfixture.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <sys/stat.h>

namespace tamvero::shellext {
namespace {

using test::folderEntries;
using test::modeOf;
using test::readWholeFile;

// Runs the real helper binary as a child process inside the fixture's temporary places.
class ShellExtHelper : public test::ShellExtTest {
protected:
    // Runs the helper in workingFolder and returns its exit code.
    int runHelper(const QStringList& arguments, const std::string& workingFolder = {})
    {
        QProcess helper;
        helper.setProgram(QStringLiteral(TAMVERO_QXEXT_HELPER));
        helper.setArguments(arguments);
        if (!workingFolder.empty())
            helper.setWorkingDirectory(QString::fromStdString(workingFolder));
        helper.start();
        // Waits at most 30 seconds. A hang and a crash both give -1, an exit code no test expects;
        // on a hang m_lastError keeps the previous run's text.
        if (!helper.waitForFinished(30000))
            return -1;
        m_lastError = helper.readAllStandardError().toStdString();
        return helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1;
    }
    QString fake() const { return QString::fromStdString(fakeProgram()); }

    std::string m_lastError;
};

// Registering and unregistering must be repeatable. Two registrations leave one record and only
// registration.ini in its folder, the service menu's Exec line calls the helper with --invoke
// one-to-one %F, and two unregistrations succeed and remove the service menu.
TEST_F(ShellExtHelper, RegisterTwiceThenUnregisterTwice)
{
    const QStringList registerArgs{QStringLiteral("--register"), QStringLiteral("--program"), fake()};
    ASSERT_EQ(runHelper(registerArgs), 0) << m_lastError;
    ASSERT_EQ(runHelper(registerArgs), 0) << m_lastError;
    const auto record = readRegistration(places());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->program, fakeProgram());
    EXPECT_EQ(record->helper, TAMVERO_QXEXT_HELPER);
    EXPECT_EQ(folderEntries(places().registrationFolder()),
              std::vector<std::string>{"registration.ini"});
    EXPECT_NE(readWholeFile(places().dolphinServiceMenuFile())
                  .find(std::string("Exec=") + TAMVERO_QXEXT_HELPER + " --invoke one-to-one %F"),
              std::string::npos);

    EXPECT_EQ(runHelper({QStringLiteral("--unregister")}), 0);
    EXPECT_EQ(runHelper({QStringLiteral("--unregister")}), 0);
    EXPECT_FALSE(isRegistered(places()));
    EXPECT_EQ(modeOf(places().dolphinServiceMenuFile()), -1);
}

TEST_F(ShellExtHelper, RegisteringAMissingProgramFailsAndWritesNothing)
{
    // A program path that does not exist must give exit code 1, a message on stderr and no
    // registration file.
    EXPECT_EQ(runHelper({QStringLiteral("--register"), QStringLiteral("--program"),
                         QString::fromStdString(rootPath("nowhere/TamveroManager"))}),
              1);
    EXPECT_FALSE(m_lastError.empty());
    EXPECT_EQ(modeOf(places().registrationFile()), -1);
}

TEST_F(ShellExtHelper, InvokeStartsTheRegisteredProgramWithAList)
{
    ASSERT_EQ(runHelper({QStringLiteral("--register"), QStringLiteral("--program"), fake()}), 0)
        << m_lastError;
    const std::string photo = makeFile("Images/photo.jpg");
    const std::string scan = makeFile("Images/scan.tif");
    // Relative names are taken from the helper's working folder.
    ASSERT_EQ(runHelper({QStringLiteral("--invoke"), QStringLiteral("all-to-one"),
                         QStringLiteral("photo.jpg"), QStringLiteral("scan.tif")},
                        rootPath("Images")),
              0)
        << m_lastError;
    const auto arguments = waitForRecordedArguments();
    ASSERT_TRUE(arguments);
    // The fake program records its arguments: the all-to-one switch, then the path of the list it
    // was handed.
    ASSERT_EQ(arguments->size(), 2u);
    EXPECT_EQ((*arguments)[0], kSwitchAllToOne);
    EXPECT_EQ(readWholeFile((*arguments)[1]), formatHandOffList(BuildMode::AllToOne, {photo, scan}));

    // Clearing first makes the next wait see only the settings call, which passes the settings
    // switch and no list.
    clearCalls();
    ASSERT_EQ(runHelper({QStringLiteral("--invoke"), QStringLiteral("settings")}), 0) << m_lastError;
    EXPECT_EQ(waitForRecordedArguments(), std::vector<std::string>{std::string(kSwitchPDFSettings)});
}

TEST_F(ShellExtHelper, InvokeRefusesWhatTheMenuWouldNotOffer)
{
    ASSERT_EQ(runHelper({QStringLiteral("--register"), QStringLiteral("--program"), fake()}), 0)
        << m_lastError;
    const std::string photo = makeFile("Images/photo.jpg");
    // Exit code 1 is expected for selections the menu would refuse: no files at all, a folder
    // among the files, and a missing file.
    const QStringList refused[] = {
        {QStringLiteral("--invoke"), QStringLiteral("one-to-one")},
        {QStringLiteral("--invoke"), QStringLiteral("one-to-one"), QString::fromStdString(photo),
         QString::fromStdString(rootPath("Images"))},
        {QStringLiteral("--invoke"), QStringLiteral("one-to-one"),
         QString::fromStdString(rootPath("Images/missing.jpg"))},
    };
    for (const QStringList& arguments : refused)
        EXPECT_EQ(runHelper(arguments), 1) << arguments.join(u' ').toStdString();
    // Exit code 2 is expected for usage errors: an unknown build mode or an unknown option.
    EXPECT_EQ(runHelper({QStringLiteral("--invoke"), QStringLiteral("two-to-one"),
                         QString::fromStdString(photo)}),
              2);
    EXPECT_EQ(runHelper({QStringLiteral("--frobnicate")}), 2);
    // No refused call may write a list or start the program.
    EXPECT_TRUE(folderEntries(places().handOffFolder()).empty());
    EXPECT_TRUE(recordedCalls().empty());
}

}  // namespace
}  // namespace tamvero::shellext
