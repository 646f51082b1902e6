#pragma once
// Where the program's windows can go, decided before the application object
// is made. Qt picks its platform while the application object is made and,
// when that platform finds no display, ends the process there (an abort,
// "could not connect to display"): nothing is reported, nothing built, and a
// hand-off list is never read. A start from a cron job or a remote shell has
// no display at all.
//
// With no display named (DISPLAY and WAYLAND_DISPLAY empty) and no platform
// chosen (QT_QPA_PLATFORM empty, no -platform argument):
//  - the list modes run on the offscreen platform, which opens no window:
//    every question answers for an absent user (platform/questiongate.h)
//    and every problem of the build is a line on standard error, as on any
//    platform that shows no window;
//  - the normal start and the settings-only start need a person at a screen:
//    they end at once with one line and a failure code.
// With only an X display named (DISPLAY) and no platform chosen, the X
// platform is asked for with the offscreen platform behind it, which Qt
// takes when the display cannot be reached (a stale DISPLAY of an ended
// session, a server that is down): the start then goes on or ends as with
// no display, with one line that names the display.
// Anything else is left to Qt's own choice.
#include <QByteArray>
#include <QString>

namespace tamvero::app {

enum class DisplayChoice {
    Platform,            // Qt's own choice of platform
    X11OrWithoutWindows,  // the X platform, or offscreen when its display cannot be reached
    WithoutWindows,      // the offscreen platform
    NoDisplay,           // the start cannot run: noDisplayText(), failure
};

// What the choice reads from the process's start.
struct DisplayEnvironment {
    QByteArray display;         // DISPLAY
    QByteArray waylandDisplay;  // WAYLAND_DISPLAY
    QByteArray qpaPlatform;     // QT_QPA_PLATFORM
    bool platformArgument = false;  // "-platform" among the arguments (Qt reads it)
};

DisplayEnvironment currentDisplayEnvironment(int argc, const char* const* argv);

// mode: a StartupMode code.
DisplayChoice chooseDisplay(int mode, const DisplayEnvironment& environment);

// The line of a start that needs a display and has none.
QString noDisplayText();
// The line of a start whose X display cannot be reached: a list mode goes
// on without windows, any other start ends.
QString unreachableDisplayText(const QByteArray& display, bool goesOn);

// Sets up the process for `choice` before the application object is made,
// and back once it is made (after()): the platform is asked for through the
// environment, which programs started later (the desktop's opener) must not
// inherit. While the X platform is tried, Qt's own messages about a display
// it cannot reach are held back: unreachableDisplayText() says it once.
class DisplaySetup {
public:
    explicit DisplaySetup(DisplayChoice choice);
    // platformName: the platform Qt took (QGuiApplication::platformName()).
    void after(const QString& platformName);
    // After after(): the X display was named but could not be reached, and
    // the process runs on the offscreen platform.
    bool displayUnreachable() const { return m_displayUnreachable; }

private:
    DisplayChoice m_choice;
    bool m_platformSet = false;
    bool m_displayUnreachable = false;
};

}  // namespace tamvero::app
