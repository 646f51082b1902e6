#include "app/displaychoice.h"

#include "app/startupmode.h"

#include <gtest/gtest.h>

using namespace tamvero::app;

namespace {

struct DisplayCase {
    const char* name;
    DisplayEnvironment environment;
    int mode;
    DisplayChoice choice;
};

class DisplayChoiceTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayChoiceTest, OnlyAStartWithNoPlatformChosenAndNoWaylandDisplayIsDecidedByUs)
{
    EXPECT_EQ(chooseDisplay(GetParam().mode, GetParam().environment), GetParam().choice);
}

const DisplayEnvironment kNothing{};
const DisplayEnvironment kX11{"localhost:10.0", {}, {}, false};
const DisplayEnvironment kWayland{{}, "wayland-1", {}, false};
const DisplayEnvironment kX11AndWayland{":0", "wayland-0", {}, false};
const DisplayEnvironment kX11AndPlatform{":0", {}, "xcb", false};
const DisplayEnvironment kPlatformVariable{{}, {}, "offscreen", false};
const DisplayEnvironment kPlatformArgument{{}, {}, {}, true};

INSTANTIATE_TEST_SUITE_P(
    Starts, DisplayChoiceTest,
    ::testing::Values(
        DisplayCase{"NoDisplayListOneToOne", kNothing, kStartupListOneToOne, DisplayChoice::WithoutWindows},
        DisplayCase{"NoDisplayListAllToOne", kNothing, kStartupListAllToOne, DisplayChoice::WithoutWindows},
        DisplayCase{"NoDisplayNormal", kNothing, kStartupNormal, DisplayChoice::NoDisplay},
        DisplayCase{"NoDisplaySettingsOnly", kNothing, kStartupSettingsOnly, DisplayChoice::NoDisplay},
        DisplayCase{"X11Normal", kX11, kStartupNormal, DisplayChoice::X11OrWithoutWindows},
        DisplayCase{"X11List", kX11, kStartupListOneToOne, DisplayChoice::X11OrWithoutWindows},
        DisplayCase{"X11AndWaylandList", kX11AndWayland, kStartupListOneToOne, DisplayChoice::Platform},
        DisplayCase{"X11AndPlatformNormal", kX11AndPlatform, kStartupNormal, DisplayChoice::Platform},
        DisplayCase{"WaylandNormal", kWayland, kStartupNormal, DisplayChoice::Platform},
        DisplayCase{"WaylandList", kWayland, kStartupListAllToOne, DisplayChoice::Platform},
        DisplayCase{"PlatformVariableNormal", kPlatformVariable, kStartupNormal, DisplayChoice::Platform},
        DisplayCase{"PlatformVariableList", kPlatformVariable, kStartupListOneToOne, DisplayChoice::Platform},
        DisplayCase{"PlatformArgumentNormal", kPlatformArgument, kStartupNormal, DisplayChoice::Platform}),
    [](const ::testing::TestParamInfo<DisplayCase>& tested) { return std::string(tested.param.name); });

TEST(DisplayEnvironmentTest, ReadsThePlatformArgumentAnywhereButInPlaceOfTheProgram)
{
    const char* withArgument[] = {"TamveroManager", "x", "-platform", "offscreen"};
    EXPECT_TRUE(currentDisplayEnvironment(4, withArgument).platformArgument);
    const char* programOnly[] = {"-platform", "TamveroExt_ShlInvoke_FileList_OneToOne", "-platformx"};
    EXPECT_FALSE(currentDisplayEnvironment(3, programOnly).platformArgument);
}

}  // namespace
