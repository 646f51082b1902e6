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
// Anything else is left to Qt's own choice.
#include <QByteArray>
#include <QString>

namespace tamvero::app {

enum class DisplayChoice {
    Platform,        // Qt's own choice of platform
    WithoutWindows,  // the offscreen platform
    NoDisplay,       // the start cannot run: noDisplayText(), failure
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

// Sets up the process for `choice` before the application object is made,
// and back once it is made (after()): the offscreen platform is asked for
// through the environment, which programs started later (the desktop's
// opener) must not inherit.
class DisplaySetup {
public:
    explicit DisplaySetup(DisplayChoice choice);
    void after();

private:
    bool m_platformSet = false;
};

}  // namespace tamvero::app
