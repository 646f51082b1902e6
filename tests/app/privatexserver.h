#pragma once
// A fixture for tests of the built program on a real X server: a private
// Xvfb (1366x768) that picks a free display itself, the program started on
// it with the test's own home and XDG folders, and what the desktop reads
// from the program's windows (xwininfo, xprop). The server is required:
// the test fails, not skips, when it cannot start (CI installs it).
#include "support/isolatedxdg.h"

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace tamvero::test {

struct ShownWindow {
    QString id;     // the X window, "0x..."
    QString title;  // _NET_WM_NAME, as the desktop shows it
    QString wmClass;
};

class PrivateXServerTest : public IsolatedXdgTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the built program on the private display.
    void startProgram(const QStringList& arguments);
    // The output of an X client run against the private display.
    QString x11Query(const QString& tool, const QStringList& arguments);
    // The program's top-level windows that are on screen now.
    std::vector<ShownWindow> shownWindows();
    // Waits (30 s at most) until the program shows a window with this
    // caption; every window it shows meanwhile is returned.
    std::vector<ShownWindow> waitForWindow(const QString& title);
    // The shown window with this caption; an empty id when there is none
    // within 30 s.
    ShownWindow windowTitled(const QString& title);
    // The window's position and size on the screen, as the X server has it.
    QRect windowGeometry(const QString& id);
    // Runs xdotool against the private display as a user's keyboard and
    // mouse would act; true when it succeeded.
    bool xdotool(const QStringList& arguments);
    static std::string describe(const std::vector<ShownWindow>& windows);

    QProcess m_server;
    QProcess m_program;
    QString m_display;
};

}  // namespace tamvero::test
