// The built program on a real X server (a private Xvfb): what the desktop
// reads from its windows. Captions stand as the windows give them (nothing
// appended), and the windows' class names the program, which the desktop
// entry's StartupWMClass matches. And a session driven by keyboard and
// window moves (xdotool) that is killed outright: what it changed a second
// before is there at the next start.
#include "support/isolatedxdg.h"

#include "app/windowplacement.h"
#include "browser/ui/rightfilelistview.h"
#include "platform/profilestore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

struct ShownWindow {
    QString id;     // the X window, "0x..."
    QString title;  // _NET_WM_NAME, as the desktop shows it
    QString wmClass;
};

class DesktopSessionTest : public tamvero::test::IsolatedXdgTest {
protected:
    void SetUp() override
    {
        IsolatedXdgTest::SetUp();
        // The server picks a free display itself and tells it on its output.
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("1366x768x24"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp")});
        ASSERT_TRUE(m_server.waitForStarted(10000)) << "Xvfb is needed (scripts/install-deps.sh)";
        QDeadlineTimer deadline(15000);
        while (!m_server.canReadLine() && !deadline.hasExpired())
            m_server.waitForReadyRead(200);
        const QByteArray number = m_server.readLine().trimmed();
        ASSERT_FALSE(number.isEmpty()) << "the X server did not start";
        m_display = QStringLiteral(":") + QString::fromLatin1(number);
    }

    void TearDown() override
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(10000);
        }
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(10000)) {
                m_server.kill();
                m_server.waitForFinished(10000);
            }
        }
        IsolatedXdgTest::TearDown();
    }

    void startProgram(const QStringList& arguments)
    {
        // The test's own home and XDG folders are in this process's
        // environment already.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_program.setProcessEnvironment(env);
        m_program.start(QString::fromUtf8(TAMVERO_MANAGER_EXE), arguments);
        ASSERT_TRUE(m_program.waitForStarted(10000));
    }

    // The output of an X client run against the private display.
    QString x11Query(const QString& tool, const QStringList& arguments)
    {
        QProcess process;
        process.start(tool, QStringList{QStringLiteral("-display"), m_display} + arguments);
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << tool.toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    static QString quotedValue(const QString& xprop, const QString& property)
    {
        const QRegularExpression line(QRegularExpression::escape(property)
                                      + QStringLiteral("\\([A-Z0-9_]+\\) = (.*)$"),
                                      QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = line.match(xprop);
        return match.hasMatch() ? match.captured(1).trimmed() : QString();
    }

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

    static QString unquoted(const QString& value)
    {
        return value.startsWith(u'"') && value.endsWith(u'"') ? value.mid(1, value.size() - 2) : value;
    }

    // The program's top-level windows that are on screen now.
    std::vector<ShownWindow> shownWindows()
    {
        std::vector<ShownWindow> shown;
        const QString tree = x11Query(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
        static const QRegularExpression child(QStringLiteral("^\\s+(0x[0-9a-f]+) "), QRegularExpression::MultilineOption);
        for (auto it = child.globalMatch(tree); it.hasNext();) {
            const QString id = it.next().captured(1);
            const QString state = x11Query(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
            if (!state.contains(QStringLiteral("Map State: IsViewable")))
                continue;
            const QString props = x11Query(QStringLiteral("xprop"),
                                           {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_NAME"),
                                            QStringLiteral("WM_CLASS")});
            ShownWindow window;
            window.id = id;
            window.title = unquoted(quotedValue(props, QStringLiteral("_NET_WM_NAME")));
            window.wmClass = quotedValue(props, QStringLiteral("WM_CLASS"));
            shown.push_back(window);
        }
        return shown;
    }

    // Waits until the program shows a window with this caption; every
    // window it shows meanwhile is returned.
    std::vector<ShownWindow> waitForWindow(const QString& title)
    {
        QDeadlineTimer deadline(30000);
        std::vector<ShownWindow> shown;
        while (!deadline.hasExpired() && m_program.state() == QProcess::Running) {
            shown = shownWindows();
            for (const ShownWindow& window : shown)
                if (window.title == title)
                    return shown;
            QThread::msleep(200);
        }
        return shown;
    }

    // The shown window with this caption; an empty id when there is none.
    ShownWindow windowTitled(const QString& title)
    {
        for (const ShownWindow& window : waitForWindow(title))
            if (window.title == title)
                return window;
        return {};
    }

    // Runs xdotool against the private display as a user's keyboard and
    // mouse would act; true when it succeeded.
    bool xdotool(const QStringList& arguments)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("xdotool"), arguments);
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
            return false;
        }
        EXPECT_EQ(process.exitCode(), 0) << "xdotool " << arguments.join(u' ').toStdString() << ": "
                                         << process.readAllStandardError().toStdString();
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    // The window's position and size on the screen, as the X server has it.
    QRect windowGeometry(const QString& id)
    {
        const QString info = x11Query(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
        const auto number = [&info](const char* label) {
            const QRegularExpression line(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(label)));
            return line.match(info).captured(1).toInt();
        };
        return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                     number("Height"));
    }

    static std::string describe(const std::vector<ShownWindow>& windows)
    {
        std::string text;
        for (const ShownWindow& window : windows)
            text += "[" + window.title.toStdString() + " | " + window.wmClass.toStdString() + "] ";
        return text;
    }

    QProcess m_server;
    QProcess m_program;
    QString m_display;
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

TEST_F(DesktopSessionTest, SettingsChangedASecondBeforeAKillAreThereAtTheNextStart)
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
    QThread::msleep(1500);
    ASSERT_EQ(::kill(pid_t(m_program.processId()), SIGKILL), 0);
    m_program.waitForFinished(10000);

    tamvero::platform::ProfileStore disk(configHome()
                                         + QStringLiteral("/Norvalde Software/Tamvero PDF Manager (Professional "
                                                          "Edition)/profile.reg"));
    const QString mainFrame = QStringLiteral("Main Frame");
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
