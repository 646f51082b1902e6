/*
 * Reads the display variables and any platform argument, decides how Qt's platform must be set up,
 * and rewrites the environment or argv before the application object exists. chosenPlatforms()
 * lets the argument win over QT_QPA_PLATFORM, and the decision, the tried list and the messages
 * all branch on whether anything was chosen, so the text matches the choice. DisplaySetup's
 * constructor must run before the application object is made and after() once it exists; after()
 * restores QT_QPA_PLATFORM and the log filters and records whether Qt ended up offscreen.
 */
#include "app/displaychoice.h"

#include "app/platformprobe.h"
#include "app/programidentity.h"
#include "app/startupmode.h"

#include <QByteArrayList>
#include <QLoggingCategory>
#include <QStringList>
#include <QtGlobal>

#include <cstring>

namespace tamvero::app {

namespace {

constexpr char kPlatformVariable[] = "QT_QPA_PLATFORM";
constexpr char kOffscreen[] = "offscreen";

// The platform chosen by argument or environment; empty when none.
QByteArray chosenPlatforms(const DisplayEnvironment& environment)
{
    // An argument wins even with an empty value, because only platformArgumentIndex marks that it
    // was given.
    return environment.platformArgumentIndex > 0 ? environment.platformArgument : environment.qpaPlatform;
}

// A platform list with one that starts without any display ("xcb;offscreen").
bool startsWithoutDisplay(const QByteArray& platforms)
{
    for (const QByteArray& entry : platforms.split(';')) {
        const qsizetype options = entry.indexOf(':');  // "xcb:option=value"
        // Only the trimmed name before any colon counts, so "offscreen:opt=1" and " minimal" both
        // match.
        const QByteArray name = (options < 0 ? entry : entry.left(options)).trimmed();
        if (name == kOffscreen || name == "minimal")
            return true;
    }
    return false;
}

}  // namespace

DisplayEnvironment currentDisplayEnvironment(int argc, const char* const* argv)
{
    DisplayEnvironment environment;
    environment.display = qgetenv("DISPLAY");
    environment.waylandDisplay = qgetenv("WAYLAND_DISPLAY");
    environment.qpaPlatform = qgetenv(kPlatformVariable);
    environment.sessionType = qgetenv("XDG_SESSION_TYPE");
    // Qt reads the last one, with one dash or two.
    for (int i = 1; i + 1 < argc; ++i) {
        // The bound i + 1 < argc ignores a trailing -platform that has no value; each later match
        // overwrites the earlier one, so the last one stays.
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) {
            environment.platformArgumentIndex = i + 1;
            environment.platformArgument = argv[i + 1];
        }
    }
    return environment;
}

DisplayChoice chooseDisplay(int mode, const DisplayEnvironment& environment)
{
    const QByteArray chosen = chosenPlatforms(environment);
    // Example: QT_QPA_PLATFORM="xcb;offscreen" gives Platform, since Qt already has a windowless
    // entry; "xcb" alone gives TriedOrWithoutWindows.
    if (environment.platformArgumentIndex > 0 || !chosen.isEmpty())
        return startsWithoutDisplay(chosen) ? DisplayChoice::Platform : DisplayChoice::TriedOrWithoutWindows;
    if (!environment.display.isEmpty() || !environment.waylandDisplay.isEmpty())
        return DisplayChoice::TriedOrWithoutWindows;
    // Nothing is named or chosen, so only a list mode can run, and only offscreen.
    return isListMode(mode) ? DisplayChoice::WithoutWindows : DisplayChoice::NoDisplay;
}

QByteArray triedPlatforms(const DisplayEnvironment& environment)
{
    const QByteArray chosen = chosenPlatforms(environment);
    QByteArrayList platforms;
    if (environment.platformArgumentIndex > 0 || !chosen.isEmpty()) {
        platforms.append(chosen);
    } else {
        const bool wayland = !environment.waylandDisplay.isEmpty();
        // Example: with DISPLAY and WAYLAND_DISPLAY both set, XDG_SESSION_TYPE=x11 gives
        // "xcb;wayland;offscreen" and wayland gives "wayland;xcb;offscreen".
        const bool waylandFirst = wayland && environment.sessionType == "wayland";
        if (waylandFirst)
            platforms.append(QByteArrayLiteral("wayland"));
        if (!environment.display.isEmpty())
            platforms.append(QByteArrayLiteral("xcb"));
        if (wayland && !waylandFirst)
            platforms.append(QByteArrayLiteral("wayland"));
    }
    // offscreen is appended even after a chosen list, so Qt has a platform to fall back to.
    platforms.append(kOffscreen);
    return platforms.join(';');
}

QString noDisplayText()
{
    return programName()
           + QStringLiteral(": there is no display to show the window on (neither DISPLAY nor "
                            "WAYLAND_DISPLAY is set); nothing was done");
}

QString unreachableDisplayText(const DisplayEnvironment& environment, bool goesOn)
{
    const QString outcome = goesOn ? QStringLiteral("going on without windows") : QStringLiteral("nothing was done");
    const QByteArray chosen = chosenPlatforms(environment);
    if (environment.platformArgumentIndex > 0 || !chosen.isEmpty()) {
        return programName()
               + QStringLiteral(": the platform \"%1\" (%2) could not be started; %3")
                     .arg(QString::fromLocal8Bit(chosen),
                          environment.platformArgumentIndex > 0 ? QStringLiteral("-platform")
                                                                : QString::fromLatin1(kPlatformVariable),
                          outcome);
    }
    QStringList named;
    if (!environment.display.isEmpty())
        named.append(QStringLiteral("\"%1\" (DISPLAY)").arg(QString::fromLocal8Bit(environment.display)));
    if (!environment.waylandDisplay.isEmpty())
        named.append(QStringLiteral("\"%1\" (WAYLAND_DISPLAY)").arg(QString::fromLocal8Bit(environment.waylandDisplay)));
    // One named display reads "the display", two read "the displays" joined by "and".
    return programName()
           + (named.size() == 1 ? QStringLiteral(": the display %1 cannot be reached; %2")
                                : QStringLiteral(": the displays %1 cannot be reached; %2"))
                 .arg(named.join(QStringLiteral(" and ")), outcome);
}

DisplaySetup::DisplaySetup(DisplayChoice choice, const DisplayEnvironment& environment, char** argv)
    : m_choice(choice)
{
    if (choice == DisplayChoice::WithoutWindows) {
        m_platformSet = qputenv(kPlatformVariable, QByteArray(kOffscreen));
    } else if (choice == DisplayChoice::TriedOrWithoutWindows) {
        // Qt tries the platforms of the list in turn; an argument overrides
        // the environment, so a chosen argument is rewritten in place. A
        // chosen platform that Qt would not fall back from when it cannot
        // start is tried first in a probe: when it does not start there,
        // the offscreen platform is all that is asked for.
        QByteArray platforms = triedPlatforms(environment);
        const QByteArray chosen = chosenPlatforms(environment);
        // Example: a chosen "eglfs" that does not fall back by itself and fails the probe is
        // replaced by "offscreen" alone.
        if (!chosen.isEmpty() && !fallsBackByItself(chosen) && !platformStartsWithScreen(chosen))
            platforms = kOffscreen;
        if (environment.platformArgumentIndex > 0) {
            // Kept as a member because argv now points into its data, which must stay alive while
            // Qt reads the arguments.
            m_platformArgument = platforms;
            argv[environment.platformArgumentIndex] = m_platformArgument.data();
        } else {
            m_platformSet = qputenv(kPlatformVariable, platforms);
            // Kept so that after() can put the user's value back.
            m_userPlatforms = environment.qpaPlatform;
        }
        // These rules hide Qt's messages about an unreachable display while the list is tried;
        // after() clears them.
        QLoggingCategory::setFilterRules(
            QStringLiteral("qt.qpa.xcb=false\nqt.qpa.wayland=false\nqt.qpa.plugin=false"));
    }
}

void DisplaySetup::after(const QString& platformName)
{
    // Programs started later see the variable as the user set it.
    if (m_platformSet && m_userPlatforms.isEmpty())
        qunsetenv(kPlatformVariable);
    else if (m_platformSet)
        qputenv(kPlatformVariable, m_userPlatforms);
    // Cleared so that a second after() call leaves the environment alone.
    m_platformSet = false;
    if (m_choice == DisplayChoice::TriedOrWithoutWindows) {
        QLoggingCategory::setFilterRules(QString());
        // In this mode, Qt settling on offscreen means none of the requested display platforms
        // started.
        m_displayUnreachable = platformName == QLatin1StringView(kOffscreen);
    }
}

}  // namespace tamvero::app
