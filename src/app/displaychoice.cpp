#include "app/displaychoice.h"

#include "app/programidentity.h"
#include "app/startupmode.h"

#include <QtGlobal>

#include <cstring>

namespace tamvero::app {

namespace {

constexpr char kPlatformVariable[] = "QT_QPA_PLATFORM";

}  // namespace

DisplayEnvironment currentDisplayEnvironment(int argc, const char* const* argv)
{
    DisplayEnvironment environment;
    environment.display = qgetenv("DISPLAY");
    environment.waylandDisplay = qgetenv("WAYLAND_DISPLAY");
    environment.qpaPlatform = qgetenv(kPlatformVariable);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0)
            environment.platformArgument = true;
    }
    return environment;
}

DisplayChoice chooseDisplay(int mode, const DisplayEnvironment& environment)
{
    const bool displayNamed = !environment.display.isEmpty() || !environment.waylandDisplay.isEmpty();
    const bool platformChosen = !environment.qpaPlatform.isEmpty() || environment.platformArgument;
    if (displayNamed || platformChosen)
        return DisplayChoice::Platform;
    return isListMode(mode) ? DisplayChoice::WithoutWindows : DisplayChoice::NoDisplay;
}

QString noDisplayText()
{
    return programName()
           + QStringLiteral(": there is no display to show the window on (neither DISPLAY nor "
                            "WAYLAND_DISPLAY is set); nothing was done");
}

DisplaySetup::DisplaySetup(DisplayChoice choice)
{
    if (choice == DisplayChoice::WithoutWindows)
        m_platformSet = qputenv(kPlatformVariable, QByteArrayLiteral("offscreen"));
}

void DisplaySetup::after()
{
    if (m_platformSet)
        qunsetenv(kPlatformVariable);
    m_platformSet = false;
}

}  // namespace tamvero::app
