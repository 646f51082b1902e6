// The built program itself: how a list-mode start with a bad list ends, and
// how the settings-only start ends where no one sees its windows.
#include "platform/profilestore.h"
#include "support/isolatedxdg.h"

#include <QFile>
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

    // Runs the program on Qt's `platform` (none: no platform chosen and no
    // display named); it must end by itself within timeoutMs.
    Outcome run(const QStringList& arguments, const QString& platform = QStringLiteral("offscreen"),
                int timeoutMs = 60000)
    {
        QProcessEnvironment environment = childEnvironment();
        if (platform.isEmpty()) {
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                environment.remove(QString::fromLatin1(name));
        } else {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        }
        return runIn(environment, arguments, timeoutMs);
    }

    // Runs the program with `environment` as it is.
    Outcome runIn(const QProcessEnvironment& environment, const QStringList& arguments, int timeoutMs = 60000)
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QString::fromUtf8(TAMVERO_MANAGER_EXE), arguments);
        Outcome outcome;
        if (!process.waitForFinished(timeoutMs)) {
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

    // The run failed by itself, with one stderr line that starts with
    // `start` and nothing on stdout.
    static void expectFailureWithOneLine(const Outcome& outcome, const char* start)
    {
        EXPECT_EQ(outcome.status, QProcess::NormalExit);
        EXPECT_NE(outcome.exitCode, 0);
        const QList<QByteArray> lines = outcome.err.trimmed().split('\n');
        ASSERT_EQ(lines.size(), 1) << outcome.err.toStdString();
        EXPECT_TRUE(lines.front().startsWith(start)) << outcome.err.toStdString();
        EXPECT_TRUE(outcome.out.isEmpty());
    }
};

TEST_F(ProgramProcessTest, ListModeWithAMissingListEndsWithOneErrorLine)
{
    const QString missing = homeDir() + QStringLiteral("/no such list.out");
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("TamveroExt_ShlInvoke_FileList_OneToOne"), missing},
          QStringList{QStringLiteral("TamveroExt_ShlInvoke_FileList_AllToOne")}}) {
        expectFailureWithOneLine(run(arguments), "TamveroManager: cannot read the file list");
    }
}

// Where no one sees a window, no one could ever close the settings sheet:
// the settings-only start ends at once as Cancel ends it, with one line and
// a failure code, and leaves the stored settings as they were.
TEST_F(ProgramProcessTest, SettingsOnlyWithNoScreenEndsAtOnceAsCancelWithOneLine)
{
    using tamvero::platform::ProfileStore;
    const QString section = QStringLiteral("Settings\\GeneralSettings");
    const QString name = QStringLiteral("GeneralSettings_SkipUnsupportedFile");
    {
        ProfileStore profile(ProfileStore::defaultFilePath());
        ASSERT_TRUE(profile.writeProfileInt(section, name, 0));  // the default is 1
        ASSERT_TRUE(profile.save()) << profile.lastProblem().toStdString();
    }
    for (const char* platform : {"offscreen", "minimal"}) {
        SCOPED_TRACE(platform);
        expectFailureWithOneLine(
            run({QStringLiteral("TamveroExt_ShlInvoke_PDFSettings")}, QString::fromLatin1(platform), 30000),
            "TamveroManager: the PDF settings need a screen");
        EXPECT_EQ(ProfileStore(ProfileStore::defaultFilePath()).getProfileInt(section, name, -1), 0);
    }
}

// With no display at all (a cron job, a remote shell) the starts that need
// a person at a screen end at once with one line and a failure code, not
// inside the platform's start-up; the stored settings stay as they were.
TEST_F(ProgramProcessTest, WithNoDisplayTheStartsWithWindowsEndWithOneLine)
{
    for (const QStringList& arguments :
         {QStringList{}, QStringList{QStringLiteral("TamveroExt_ShlInvoke_PDFSettings")}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        expectFailureWithOneLine(run(arguments, QString()), "TamveroManager: there is no display");
    }
    EXPECT_FALSE(QFile::exists(tamvero::platform::ProfileStore::defaultFilePath()));
}

// A display that exists in name only (a stale DISPLAY of an ended session,
// a WAYLAND_DISPLAY with no compositor) or a chosen platform that finds no
// display ends those starts the same way, with a line that names what could
// not be reached, not inside the platform's start-up.
TEST_F(ProgramProcessTest, WithAnUnreachableDisplayTheStartsWithWindowsEndWithOneLine)
{
    struct Start {
        const char* name;
        const char* variable;  // DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM
        QString value;
        QStringList platformArguments;
        const char* line;
    };
    const Start starts[] = {
        {"unreachable display", "DISPLAY", tamvero::test::kUnreachableDisplay, {},
         "TamveroManager: the display \":65000\" (DISPLAY) cannot be reached; nothing was done"},
        {"Wayland display without a compositor", "WAYLAND_DISPLAY", QStringLiteral("tamvero-no-compositor"), {},
         "TamveroManager: the display \"tamvero-no-compositor\" (WAYLAND_DISPLAY) cannot be reached; nothing was "
         "done"},
        {"-platform xcb", "DISPLAY", tamvero::test::kUnreachableDisplay,
         {QStringLiteral("-platform"), QStringLiteral("xcb")},
         "TamveroManager: the platform \"xcb\" (-platform) could not be started; nothing was done"},
        {"--platform xcb", "QT_QPA_PLATFORM", QStringLiteral("offscreen"),
         {QStringLiteral("--platform"), QStringLiteral("xcb")},
         "TamveroManager: the platform \"xcb\" (-platform) could not be started; nothing was done"},
        // Platforms that Qt does not fall back from: linuxfb starts without
        // a screen, eglfs ends the process (no DRM device here or in CI).
        {"linuxfb without a framebuffer", "QT_QPA_PLATFORM", QStringLiteral("linuxfb:fb=/nonexistent/fb0"), {},
         "TamveroManager: the platform \"linuxfb:fb=/nonexistent/fb0\" (QT_QPA_PLATFORM) could not be started; "
         "nothing was done"},
        {"eglfs without a device", "QT_QPA_PLATFORM", QStringLiteral("eglfs"), {},
         "TamveroManager: the platform \"eglfs\" (QT_QPA_PLATFORM) could not be started; nothing was done"},
    };
    for (const Start& start : starts) {
        for (const QStringList& arguments :
             {QStringList{}, QStringList{QStringLiteral("TamveroExt_ShlInvoke_PDFSettings")}}) {
            SCOPED_TRACE(start.name + QString(u' ' + arguments.join(u' ')).toStdString());
            QProcessEnvironment environment = childEnvironment();
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                environment.remove(QString::fromLatin1(name));
            environment.insert(QString::fromLatin1(start.variable), start.value);
            expectFailureWithOneLine(runIn(environment, start.platformArguments + arguments), start.line);
        }
    }
    EXPECT_FALSE(QFile::exists(tamvero::platform::ProfileStore::defaultFilePath()));
}

}  // namespace
