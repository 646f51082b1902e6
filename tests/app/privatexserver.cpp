/*
 * Runs a private Xvfb per test, starts the built program on it, and reads the program's windows
 * through xwininfo and xprop or drives input with xdotool. SetUp starts the server and takes the
 * display number it reports into m_display, which startProgram and every X query depend on.
 * shownWindows lists the root's viewable children with their title and class. waitForWindow polls
 * that list while the program runs, and windowTitled picks one entry from it. TearDown kills the
 * program and then stops the server.
 */
#include "privatexserver.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

namespace tamvero::test {

namespace {

// Finds a line such as "NAME(TYPE) = value" in xprop output and returns the trimmed text after " =
// ", with any quotes kept. It returns empty when the property is absent. The property name is
// escaped so it matches literally.
QString quotedValue(const QString& xprop, const QString& property)
{
    const QRegularExpression line(QRegularExpression::escape(property)
                                  + QStringLiteral("\\([A-Z0-9_]+\\) = (.*)$"),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(xprop);
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

// Strips one pair of surrounding double quotes only when the value both starts and ends with one;
// other values pass through unchanged.
QString unquoted(const QString& value)
{
    return value.startsWith(u'"') && value.endsWith(u'"') ? value.mid(1, value.size() - 2) : value;
}

}  // namespace

void PrivateXServerTest::SetUp()
{
    IsolatedXdgTest::SetUp();
    // The server picks a free display itself and tells it on its output. It
    // must not reset when its last client leaves: a program started next
    // (or an xwininfo) would meet a server that refuses connections while
    // it resets.
    m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                            QStringLiteral("-screen"), QStringLiteral("0"),
                                            QStringLiteral("1366x768x24"), QStringLiteral("-nolisten"),
                                            QStringLiteral("tcp"), QStringLiteral("-noreset")});
    ASSERT_TRUE(m_server.waitForStarted(10000)) << "Xvfb is needed (scripts/install-deps.sh)";
    // -displayfd 1 makes Xvfb write its display number to standard output. Reading waits up to 15
    // s in 200 ms steps for that line.
    QDeadlineTimer deadline(15000);
    while (!m_server.canReadLine() && !deadline.hasExpired())
        m_server.waitForReadyRead(200);
    const QByteArray number = m_server.readLine().trimmed();
    ASSERT_FALSE(number.isEmpty()) << "the X server did not start";
    // A line reading 99 becomes ":99".
    m_display = QStringLiteral(":") + QString::fromLatin1(number);
}

// The program is killed first. The server then gets a terminate, and a kill only if it has not
// exited within 10 s.
void PrivateXServerTest::TearDown()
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

// Inherits the environment, points DISPLAY at the private server, and forces the xcb platform with
// WAYLAND_DISPLAY removed, so Qt connects to the X server rather than a Wayland session.
void PrivateXServerTest::startProgram(const QStringList& arguments)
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

// Passes -display before the caller's arguments. A run longer than 10 s is killed and yields an
// empty string. A crash is recorded as a non-fatal failure, but its output is still returned.
QString PrivateXServerTest::x11Query(const QString& tool, const QStringList& arguments)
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

// Each root child costs one xwininfo call for its map state, and each viewable one an xprop call.
// The title is unquoted while the class keeps xprop's quoting.
std::vector<ShownWindow> PrivateXServerTest::shownWindows()
{
    std::vector<ShownWindow> shown;
    const QString tree = x11Query(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    // Matches the indented lines of xwininfo's child list and captures the leading hex window id.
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

// Polls every 200 ms for up to 30 s while the program runs. It returns the first snapshot that
// contains the title, else the last snapshot, which is empty if the program was not running on
// entry.
std::vector<ShownWindow> PrivateXServerTest::waitForWindow(const QString& title)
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

// A default ShownWindow, with an empty id, when no window with that title appears.
ShownWindow PrivateXServerTest::windowTitled(const QString& title)
{
    for (const ShownWindow& window : waitForWindow(title))
        if (window.title == title)
            return window;
    return {};
}

// Each field is the integer after its label; a label missing from the output gives 0.
QRect PrivateXServerTest::windowGeometry(const QString& id)
{
    const QString info = x11Query(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    const auto number = [&info](const char* label) {
        const QRegularExpression line(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(label)));
        return line.match(info).captured(1).toInt();
    };
    return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                 number("Height"));
}

// DISPLAY is set through the environment, since xdotool is given no display argument here. A run
// over 30 s is killed. A nonzero exit is reported with its stderr and yields false.
bool PrivateXServerTest::xdotool(const QStringList& arguments)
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

// One "[title | class] " entry per window, for failure messages.
std::string PrivateXServerTest::describe(const std::vector<ShownWindow>& windows)
{
    std::string text;
    for (const ShownWindow& window : windows)
        text += "[" + window.title.toStdString() + " | " + window.wmClass.toStdString() + "] ";
    return text;
}

}  // namespace tamvero::test
