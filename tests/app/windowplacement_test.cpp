/*
 * Tests two parts of window placement. fitOntoScreens leaves a rectangle that still reaches a
 * screen where it is and otherwise moves it onto a screen. WindowPlacement is saved to and loaded
 * from the profile. The screen cases run as one parameterized test over a fixed two-screen layout,
 * each case named by its name field. The profile tests write through a ProfileStore inside an
 * isolated XDG folder, then check both the stored raw values and the placement read back.
 */
#include "app/windowplacement.h"

#include "support/isolatedxdg.h"

#include <gtest/gtest.h>

#include <climits>

using namespace tamvero::app;
using tamvero::platform::ProfileStore;

namespace {

struct FitCase {
    const char* name;
    QRect rect;
    QRect expected;
};

// Two screens side by side: the first covers x 0 to 1919, and the second covers x 1920 to 3199
// with only 1024 rows, so the desktop is not a rectangle.
const QList<QRect> kTwoScreens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};

class FitOntoScreensTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitOntoScreensTest, KeepsReachableRectanglesAndMovesLostOnes)
{
    EXPECT_EQ(fitOntoScreens(GetParam().rect, kTwoScreens), GetParam().expected);
}

// Worked cases: x 3500 is past the right edge at 3200, so the window is pushed left until its
// right edge meets it, 3200 - 800 = 2400. The far-away case ends at the second screen's bottom
// edge, 1024 - 600 = 424. A 100-pixel overlap (-700 + 800) is kept, but a 5-pixel one (-795 + 800)
// is moved to x 0. A window larger than the screen is cut to 1280x1024.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, FitOntoScreensTest,
    ::testing::Values(
        FitCase{"OnFirstScreen", QRect(100, 100, 800, 600), QRect(100, 100, 800, 600)},
        FitCase{"OnSecondScreen", QRect(2000, 50, 800, 600), QRect(2000, 50, 800, 600)},
        FitCase{"AcrossBothScreens", QRect(1500, 100, 800, 600), QRect(1500, 100, 800, 600)},
        FitCase{"MostlyOffButReachable", QRect(-700, 100, 800, 600), QRect(-700, 100, 800, 600)},
        // A screen that was unplugged: right of the second screen.
        FitCase{"RightOfAllScreens", QRect(3500, 200, 800, 600), QRect(2400, 200, 800, 600)},
        FitCase{"AboveAllScreens", QRect(100, -2000, 800, 600), QRect(100, 0, 800, 600)},
        FitCase{"OnlyASliverVisible", QRect(-795, 100, 800, 600), QRect(0, 100, 800, 600)},
        FitCase{"LargerThanNearestScreen", QRect(5000, 0, 3000, 2000), QRect(1920, 0, 1280, 1024)},
        FitCase{"FarAwayValuesFromADamagedFile", QRect(INT_MAX / 4, INT_MAX / 4, 800, 600),
                QRect(2400, 424, 800, 600)}),
    [](const ::testing::TestParamInfo<FitCase>& param) { return std::string(param.param.name); });

// With no screens there is nothing to fit onto, so the rectangle comes back unchanged.
TEST(FitOntoScreens, WithoutScreensLeavesTheRectangle)
{
    EXPECT_EQ(fitOntoScreens(QRect(9000, 9000, 10, 10), {}), QRect(9000, 9000, 10, 10));
}

class WindowPlacementProfileTest : public tamvero::test::IsolatedXdgTest {};

// The nine values are showCmd, x and y of both points, and the four edges. The right edge is
// stored as left plus width, 10 + 300 = 310, and the bottom as 20 + 200 = 220, rather than QRect's
// inclusive 309 and 219.
TEST_F(WindowPlacementProfileTest, WritesNineValuesThatReadBackTheSame)
{
    ProfileStore profile(configHome() + QStringLiteral("/profile.reg"));
    WindowPlacement written;
    written.showCmd = kShowMaximized;
    written.ptMinPosition = QPoint(-1, -1);
    written.ptMaxPosition = QPoint(-4, -4);
    written.setNormalRect(QRect(10, 20, 300, 200));
    writeWindowPlacement(profile, QStringLiteral("Main Frame"), QStringLiteral("Position"), written);

    const QString section = QStringLiteral("Main Frame");
    EXPECT_EQ(profile.valueNames(section).size(), 9);
    EXPECT_EQ(profile.getProfileInt(section, QStringLiteral("Position_rcNormalPosition.right"), 0), 310);
    EXPECT_EQ(profile.getProfileInt(section, QStringLiteral("Position_rcNormalPosition.bottom"), 0), 220);

    const WindowPlacement read = readWindowPlacement(profile, section, QStringLiteral("Position"));
    EXPECT_EQ(read.showCmd, kShowMaximized);
    EXPECT_EQ(read.ptMinPosition, QPoint(-1, -1));
    EXPECT_EQ(read.ptMaxPosition, QPoint(-4, -4));
    EXPECT_EQ(read.normalRect(), QRect(10, 20, 300, 200));
}

// Nothing stored reads back as kShowNormal with no rectangle. A zero width (left equals right) or
// an inverted pair (left greater than right) also counts as no rectangle.
TEST_F(WindowPlacementProfileTest, MissingOrDegenerateRectangleIsNotApplied)
{
    ProfileStore profile(configHome() + QStringLiteral("/profile.reg"));
    const WindowPlacement empty =
        readWindowPlacement(profile, QStringLiteral("Main Frame"), QStringLiteral("Position"));
    EXPECT_EQ(empty.showCmd, kShowNormal);
    EXPECT_FALSE(empty.hasNormalRect());
    EXPECT_TRUE(empty.normalRect().isNull());

    WindowPlacement flat;
    flat.normalLeft = 100;
    flat.normalRight = 100;
    flat.normalTop = 0;
    flat.normalBottom = 500;
    EXPECT_FALSE(flat.hasNormalRect());
    WindowPlacement inverted;
    inverted.normalLeft = 500;
    inverted.normalRight = 100;
    inverted.normalBottom = 500;
    EXPECT_FALSE(inverted.hasNormalRect());
}

TEST(WindowPlacement, ExtremeStoredValuesGiveABoundedRectangle)
{
    WindowPlacement wp;
    wp.normalLeft = INT_MIN;
    wp.normalTop = INT_MIN;
    wp.normalRight = INT_MAX;
    wp.normalBottom = INT_MAX;
    // Edges spanning the whole int range would overflow a width or height computed from them. The
    // result must still be a non-empty rectangle whose edges stay within INT_MAX / 2.
    const QRect rect = wp.normalRect();
    EXPECT_FALSE(rect.isEmpty());
    EXPECT_LE(rect.right(), INT_MAX / 2);  // no overflow in right()/bottom()
    EXPECT_LE(rect.bottom(), INT_MAX / 2);
}

}  // namespace
