// The built program on a real X server (a private Xvfb): what the desktop
// reads from its windows. Captions stand as the windows give them (nothing
// appended), and the windows' class names the program, which the desktop
// entry's StartupWMClass matches. And a session driven by keyboard and
// window moves (xdotool) that is killed outright: what it changed is there
// at the next start.
#include "privatexserver.h"

#include "app/windowplacement.h"
#include "browser/ui/rightfilelistview.h"
#include "platform/profilestore.h"
#include "support/childprocess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

using tamvero::test::ShownWindow;

class DesktopSessionTest : public tamvero::test::PrivateXServerTest {
protected:
    // The StartupWMClass of the desktop entry the program installs.
    static QString startupWMClass()
    {
        QFile entry(QStringLiteral(TAMVERO_SOURCE_DIR) + QStringLiteral("/resources/desktop/tamveromanager.desktop.in"));
        EXPECT_TRUE(entry.open(QIODevice::ReadOnly));
        for (const QString& line : QString::fromUtf8(entry.readAll()).split(u'\n')) {
            if (line.startsWith(QStringLiteral("StartupWMClass=")))
                return line.mid(15).trimmed();
        }
        ADD_FAILURE() << "the desktop entry has no StartupWMClass";
        return {};
    }
};

TEST_F(DesktopSessionTest, CaptionsStandAsTheWindowsGiveThemAndNameTheProgram)
{
    const struct {
        const char* start;
        QStringList arguments;
        QString caption;
    } rows[] = {
        {"normal start: the main window", {}, QStringLiteral("Tamvero PDF Manager (Professional Edition)")},
        {"settings only: the settings sheet", {QStringLiteral("TamveroExt_ShlInvoke_PDFSettings")},
         QStringLiteral("Settings")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.start);
        startProgram(row.arguments);
        const std::vector<ShownWindow> shown = waitForWindow(row.caption);
        ASSERT_EQ(shown.size(), 1u) << describe(shown);
        const ShownWindow& window = shown.front();
        EXPECT_EQ(window.title, row.caption) << describe(shown);
        // Instance and class: the desktop ties the window to its launcher
        // by the class.
        EXPECT_EQ(window.wmClass, QStringLiteral("\"TamveroManager\", \"%1\"").arg(startupWMClass()))
            << "the desktop entry's StartupWMClass";
        m_program.kill();
        m_program.waitForFinished(10000);
    }
}

// A session killed outright keeps what it changed: each change reaches the
// profile on disk by itself (the in-process profile tests hold it to about a
// second; here the keystrokes of another process may wait longer on a busy
// machine, so the kill waits for the file), and the next start reads it.
TEST_F(DesktopSessionTest, SettingsChangedBeforeAKillAreThereAtTheNextStart)
{
    const QString picked = homeDir() + QStringLiteral("/picked folder");
    ASSERT_TRUE(QDir().mkpath(picked));
    const QString caption = QStringLiteral("Tamvero PDF Manager (Professional Edition)");
    startProgram({});
    const QString window = windowTitled(caption).id;
    ASSERT_FALSE(window.isEmpty());
    // Moved and sized as a window manager would; then, by keyboard only,
    // Tab from the file browser list to the address bar, a folder typed
    // there, and the list view from the View menu.
    const QRect placed(150, 90, 900, 620);
    ASSERT_TRUE(xdotool({QStringLiteral("windowmove"), window, QString::number(placed.x()), QString::number(placed.y())}));
    ASSERT_TRUE(xdotool({QStringLiteral("windowsize"), window, QString::number(placed.width()),
                         QString::number(placed.height())}));
    ASSERT_TRUE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Tab")}));
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), picked}));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+v"), QStringLiteral("l")}));

    const QString profile = configHome()
                            + QStringLiteral("/Norvalde Software/Tamvero PDF Manager (Professional Edition)/profile.reg");
    const QString mainFrame = QStringLiteral("Main Frame");
    const auto written = [&] {
        tamvero::platform::ProfileStore disk(profile);
        return tamvero::app::readWindowPlacement(disk, mainFrame, QStringLiteral("Position")).normalRect() == placed
               && disk.getProfileString(QStringLiteral("Address Bar"), QStringLiteral("MRU List0")) == picked
               && disk.getProfileInt(mainFrame, QStringLiteral("ViewMode_FileListViewMode"), -1)
                      == tamvero::browser::CRightFileListView::kViewList;
    };
    QDeadlineTimer patience(30000);
    while (!written() && !patience.hasExpired())
        QThread::msleep(100);
    ASSERT_TRUE(tamvero::test::signalProcess(m_program.processId(), SIGKILL));
    m_program.waitForFinished(10000);

    tamvero::platform::ProfileStore disk(profile);
    EXPECT_EQ(tamvero::app::readWindowPlacement(disk, mainFrame, QStringLiteral("Position")).normalRect(), placed);
    EXPECT_EQ(disk.getProfileString(QStringLiteral("Address Bar"), QStringLiteral("MRU List0")), picked);
    EXPECT_EQ(disk.getProfileInt(mainFrame, QStringLiteral("ViewMode_FileListViewMode"), -1),
              tamvero::browser::CRightFileListView::kViewList);

    // The next start opens where the window was left.
    startProgram({});
    const QString again = windowTitled(caption).id;
    ASSERT_FALSE(again.isEmpty());
    QDeadlineTimer deadline(10000);
    while (windowGeometry(again) != placed && !deadline.hasExpired())
        QThread::msleep(100);
    EXPECT_EQ(windowGeometry(again), placed);
}

}  // namespace
