/*
 * Checks how the program picks its Qt platform from the startup mode and the display environment
 * variables. `chooseDisplay` maps a mode and a `DisplayEnvironment` to a `DisplayChoice`, and
 * `triedPlatforms` gives the ordered platform list, checked only when the choice is
 * `TriedOrWithoutWindows`. `currentDisplayEnvironment` reads a `-platform` or `--platform` value
 * out of argv. `unreachableDisplayText` builds the standard error line that names what could not
 * be reached.
 */
#include "app/displaychoice.h"

#include "app/startupmode.h"

#include <gtest/gtest.h>

using namespace tamvero::app;

namespace {

// One row of the choice table; `name` also becomes the gtest test name.
struct DisplayCase {
    const char* name;
    DisplayEnvironment environment;
    int mode;
    DisplayChoice choice;
    const char* tried;  // the platforms asked for with TriedOrWithoutWindows
};

// Each row of the instantiated table runs the single test below once.
class DisplayChoiceTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayChoiceTest, EveryPlatformThatNeedsADisplayHasTheOffscreenPlatformBehindIt)
{
    // Every row checks the choice; the tried list below is checked only for rows that try
    // platforms, and the empty string of the other rows is never compared.
    EXPECT_EQ(chooseDisplay(GetParam().mode, GetParam().environment), GetParam().choice);
    if (GetParam().choice == DisplayChoice::TriedOrWithoutWindows) {
        EXPECT_EQ(triedPlatforms(GetParam().environment), QByteArray(GetParam().tried));
    }
}

// Fields in the order DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM, session type, platform argument,
// and the argv index of that argument's value, where 0 means there is no argument.
DisplayEnvironment environment(QByteArray display, QByteArray wayland, QByteArray platform = {},
                               QByteArray session = {}, QByteArray argument = {}, int argumentIndex = 0)
{
    return {display, wayland, platform, session, argument, argumentIndex};
}

const DisplayEnvironment kNothing{};
// A remote-style DISPLAY value, so the test does not depend on the default ":0".
const DisplayEnvironment kX11 = environment("localhost:10.0", {});
const DisplayEnvironment kWayland = environment({}, "wayland-1");
const DisplayEnvironment kX11AndWayland = environment(":0", "wayland-0");
// The same two displays as `kX11AndWayland`, but a Wayland session puts "wayland" ahead of "xcb"
// in the tried list.
const DisplayEnvironment kX11AndWaylandSession = environment(":0", "wayland-0", {}, "wayland");
const DisplayEnvironment kX11AndPlatform = environment(":0", {}, "xcb");
const DisplayEnvironment kPlatformVariable = environment({}, {}, "offscreen");
// A variable that already carries a fallback of its own is used as given (`Platform`), not wrapped
// in another tried list.
const DisplayEnvironment kPlatformWithFallback = environment({}, {}, "xcb;minimal");
const DisplayEnvironment kPlatformArgument = environment({}, {}, {}, {}, "xcb", 2);
// Both an argument and a variable are set; the expected list "xcb;offscreen" shows the argument
// winning over the variable's "offscreen".
const DisplayEnvironment kPlatformArgumentOverVariable = environment(":0", {}, "offscreen", {}, "xcb", 3);
const DisplayEnvironment kOffscreenArgument = environment(":0", {}, {}, {}, "offscreen", 2);

// The last lambda names each test after its row's `name`, so every name must be unique and made
// only of letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(
    Starts, DisplayChoiceTest,
    ::testing::Values(
        DisplayCase{"NoDisplayListOneToOne", kNothing, kStartupListOneToOne, DisplayChoice::WithoutWindows, ""},
        DisplayCase{"NoDisplayListAllToOne", kNothing, kStartupListAllToOne, DisplayChoice::WithoutWindows, ""},
        DisplayCase{"NoDisplayNormal", kNothing, kStartupNormal, DisplayChoice::NoDisplay, ""},
        DisplayCase{"NoDisplaySettingsOnly", kNothing, kStartupSettingsOnly, DisplayChoice::NoDisplay, ""},
        DisplayCase{"X11Normal", kX11, kStartupNormal, DisplayChoice::TriedOrWithoutWindows, "xcb;offscreen"},
        DisplayCase{"X11List", kX11, kStartupListOneToOne, DisplayChoice::TriedOrWithoutWindows, "xcb;offscreen"},
        DisplayCase{"X11AndWaylandList", kX11AndWayland, kStartupListOneToOne, DisplayChoice::TriedOrWithoutWindows,
                    "xcb;wayland;offscreen"},
        DisplayCase{"X11AndWaylandInAWaylandSession", kX11AndWaylandSession, kStartupNormal,
                    DisplayChoice::TriedOrWithoutWindows, "wayland;xcb;offscreen"},
        DisplayCase{"X11AndPlatformNormal", kX11AndPlatform, kStartupNormal, DisplayChoice::TriedOrWithoutWindows,
                    "xcb;offscreen"},
        DisplayCase{"WaylandNormal", kWayland, kStartupNormal, DisplayChoice::TriedOrWithoutWindows,
                    "wayland;offscreen"},
        DisplayCase{"WaylandList", kWayland, kStartupListAllToOne, DisplayChoice::TriedOrWithoutWindows,
                    "wayland;offscreen"},
        DisplayCase{"PlatformVariableNormal", kPlatformVariable, kStartupNormal, DisplayChoice::Platform, ""},
        DisplayCase{"PlatformVariableList", kPlatformVariable, kStartupListOneToOne, DisplayChoice::Platform, ""},
        DisplayCase{"PlatformWithAFallbackOfItsOwn", kPlatformWithFallback, kStartupNormal, DisplayChoice::Platform,
                    ""},
        DisplayCase{"PlatformArgumentNormal", kPlatformArgument, kStartupNormal,
                    DisplayChoice::TriedOrWithoutWindows, "xcb;offscreen"},
        DisplayCase{"PlatformArgumentOverTheVariable", kPlatformArgumentOverVariable, kStartupListOneToOne,
                    DisplayChoice::TriedOrWithoutWindows, "xcb;offscreen"},
        DisplayCase{"OffscreenArgument", kOffscreenArgument, kStartupNormal, DisplayChoice::Platform, ""}),
    [](const ::testing::TestParamInfo<DisplayCase>& tested) { return std::string(tested.param.name); });

TEST(DisplayEnvironmentTest, ReadsThePlatformArgumentAnywhereButInPlaceOfTheProgram)
{
    // The value follows "-platform", so the reported index is 3, the index of the value and not of
    // the switch.
    const char* withArgument[] = {"TamveroManager", "x", "-platform", "offscreen"};
    EXPECT_EQ(currentDisplayEnvironment(4, withArgument).platformArgumentIndex, 3);
    EXPECT_EQ(currentDisplayEnvironment(4, withArgument).platformArgument, QByteArray("offscreen"));
    const char* twoDashes[] = {"TamveroManager", "--platform", "xcb", "x"};
    EXPECT_EQ(currentDisplayEnvironment(4, twoDashes).platformArgumentIndex, 2);
    // argv[0] is the program's place and is not read as a switch, even when it is "-platform".
    // "-platformx" is no match either, so the index stays 0.
    const char* programOnly[] = {"-platform", "TamveroExt_ShlInvoke_FileList_OneToOne", "-platformx"};
    EXPECT_EQ(currentDisplayEnvironment(3, programOnly).platformArgumentIndex, 0);
    // A switch with nothing after it counts as no argument.
    const char* noValue[] = {"TamveroManager", "-platform"};
    EXPECT_EQ(currentDisplayEnvironment(2, noValue).platformArgumentIndex, 0);
}

TEST(DisplayEnvironmentTest, TheLineNamesWhatCouldNotBeReached)
{
    // The bool chooses the ending: true gives "going on without windows", false gives "nothing was
    // done".
    EXPECT_EQ(unreachableDisplayText(kX11, true),
              u"TamveroManager: the display \"localhost:10.0\" (DISPLAY) cannot be reached; going on without windows");
    EXPECT_EQ(unreachableDisplayText(kX11AndWayland, false),
              u"TamveroManager: the displays \":0\" (DISPLAY) and \"wayland-0\" (WAYLAND_DISPLAY) cannot be "
              u"reached; nothing was done");
    EXPECT_EQ(unreachableDisplayText(kPlatformArgument, true),
              u"TamveroManager: the platform \"xcb\" (-platform) could not be started; going on without windows");
    // `kX11AndPlatform` also has DISPLAY set, yet the line names only the platform variable.
    EXPECT_EQ(unreachableDisplayText(kX11AndPlatform, false),
              u"TamveroManager: the platform \"xcb\" (QT_QPA_PLATFORM) could not be started; nothing was done");
}

}  // namespace
