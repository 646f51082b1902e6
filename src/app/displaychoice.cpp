#include "app/displaychoice.h"

#include "app/programidentity.h"
#include "app/startupmode.h"

#include <QLoggingCategory>
#include <QtGlobal>

#include <cstring>

namespace tamvero::app {

namespace {

constexpr char kPlatformVariable[] = "QT_QPA_PLATFORM";
constexpr char kOffscreen[] = "offscreen";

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
    if (platformChosen || !environment.waylandDisplay.isEmpty())
        return DisplayChoice::Platform;
    if (displayNamed)
        return DisplayChoice::X11OrWithoutWindows;
    return isListMode(mode) ? DisplayChoice::WithoutWindows : DisplayChoice::NoDisplay;
}

QString noDisplayText()
{
    return programName()
           + QStringLiteral(": there is no display to show the window on (neither DISPLAY nor "
                            "WAYLAND_DISPLAY is set); nothing was done");
}

QString unreachableDisplayText(const QByteArray& display, bool goesOn)
{
    return programName()
           + QStringLiteral(": the display \"%1\" (DISPLAY) cannot be reached; %2")
                 .arg(QString::fromLocal8Bit(display),
                      goesOn ? QStringLiteral("going on without windows") : QStringLiteral("nothing was done"));
}

DisplaySetup::DisplaySetup(DisplayChoice choice) : m_choice(choice)
{
    if (choice == DisplayChoice::WithoutWindows) {
        m_platformSet = qputenv(kPlatformVariable, QByteArray(kOffscreen));
    } else if (choice == DisplayChoice::X11OrWithoutWindows) {
        // Qt tries the platforms of the list in turn.
        m_platformSet = qputenv(kPlatformVariable, QByteArrayLiteral("xcb;") + kOffscreen);
        QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.xcb=false\nqt.qpa.plugin=false"));
    }
}

void DisplaySetup::after(const QString& platformName)
{
    if (m_platformSet)
        qunsetenv(kPlatformVariable);
    m_platformSet = false;
    if (m_choice == DisplayChoice::X11OrWithoutWindows) {
        QLoggingCategory::setFilterRules(QString());
        m_displayUnreachable = platformName == QLatin1StringView(kOffscreen);
    }
}

}  // namespace tamvero::app
