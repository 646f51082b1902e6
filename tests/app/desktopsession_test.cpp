// The built program on a real X server (a private Xvfb): what the desktop
// reads from its windows. Captions stand as the windows give them (nothing
// appended), and the windows' class names the program, which the desktop
// entry's StartupWMClass matches.
#include "support/isolatedxdg.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

namespace {

struct ShownWindow {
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
        EXPECT_TRUE(window.wmClass.startsWith(QStringLiteral("\"TamveroManager\", ")))
            << "the desktop entry's StartupWMClass: " << window.wmClass.toStdString();
        m_program.kill();
        m_program.waitForFinished(10000);
    }
}

}  // namespace
