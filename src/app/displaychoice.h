#pragma once
// Where the program's windows can go, decided before the application object
// is made. Qt picks its platform while the application object is made and,
// when that platform cannot start (no display reachable, no compositor),
// ends the process there (an abort, "could not connect to display"):
// nothing is reported, nothing built, and a hand-off list is never read.
//
// With no display named (DISPLAY and WAYLAND_DISPLAY empty) and no platform
// chosen (QT_QPA_PLATFORM empty, no -platform or --platform argument):
//  - the list modes run on the offscreen platform, which opens no window:
//    every question answers for an absent user (platform/questiongate.h)
//    and every problem of the build is a line on standard error, as on any
//    platform that shows no window;
//  - the normal start and the settings-only start need a person at a screen:
//    they end at once with one line and a failure code.
// With a display named or a platform chosen, the platforms that would serve
// it are asked for with the offscreen platform behind them, which Qt takes
// when none of them starts (a stale DISPLAY of an ended session, a
// WAYLAND_DISPLAY with no compositor or no Wayland plugin, "-platform xcb"
// with no X server): the start then goes on or ends as with no display,
// with one line that names what could not be reached. A chosen platform
// that ends the process or starts without a screen where it cannot start
// (linuxfb, eglfs) is probed first (platformprobe.h); the start then goes
// on or ends in the same way.
// A chosen platform list that has a platform without windows in it already
// (offscreen, minimal) is left to Qt.
#include <QByteArray>
#include <QString>

namespace tamvero::app {

enum class DisplayChoice {
    Platform,               // Qt's own choice, which cannot fail for want of a display
    TriedOrWithoutWindows,  // the platforms for the display or the choice, or offscreen when none starts
    WithoutWindows,         // the offscreen platform
    NoDisplay,              // the start cannot run: noDisplayText(), failure
};

// What the choice reads from the process's start.
struct DisplayEnvironment {
    QByteArray display;         // DISPLAY
    QByteArray waylandDisplay;  // WAYLAND_DISPLAY
    QByteArray qpaPlatform;     // QT_QPA_PLATFORM
    QByteArray sessionType;     // XDG_SESSION_TYPE ("wayland": Wayland before X)
    // The value of a "-platform" or "--platform" argument (Qt reads it in
    // place of QT_QPA_PLATFORM) and its index among the arguments (0: none).
    QByteArray platformArgument;
    int platformArgumentIndex = 0;
};

DisplayEnvironment currentDisplayEnvironment(int argc, const char* const* argv);

// mode: a StartupMode code.
DisplayChoice chooseDisplay(int mode, const DisplayEnvironment& environment);

// The platforms asked for with TriedOrWithoutWindows, in Qt's list form:
// the chosen list, or those of the displays named (Wayland first in a
// Wayland session), then "offscreen".
QByteArray triedPlatforms(const DisplayEnvironment& environment);

// The line of a start that needs a display and has none.
QString noDisplayText();
// The line of a start whose display or chosen platform could not be
// reached: a list mode goes on without windows, any other start ends.
QString unreachableDisplayText(const DisplayEnvironment& environment, bool goesOn);

// Sets up the process for `choice` before the application object is made,
// and back once it is made (after()): the platforms are asked for through
// the environment, which programs started later (the desktop's opener) must
// not inherit, or through the platform argument itself (rewritten in argv,
// which must outlive this object). While the platforms are tried, Qt's own
// messages about a display it cannot reach are held back:
// unreachableDisplayText() says it once.
class DisplaySetup {
public:
    DisplaySetup(DisplayChoice choice, const DisplayEnvironment& environment, char** argv);
    // platformName: the platform Qt took (QGuiApplication::platformName()).
    void after(const QString& platformName);
    // After after(): what was named or chosen could not be reached, and the
    // process runs on the offscreen platform.
    bool displayUnreachable() const { return m_displayUnreachable; }

private:
    DisplayChoice m_choice;
    bool m_platformSet = false;
    bool m_displayUnreachable = false;
    QByteArray m_platformArgument;  // argv's rewritten platform argument points here
    QByteArray m_userPlatforms;     // QT_QPA_PLATFORM as the user set it
};

}  // namespace tamvero::app
