/*
 * Checks that the place lookups follow the XDG base-directory variables the isolated fixture sets,
 * fall back to the standard folders under home when those are unset, and report the desktop from
 * user-dirs.dirs only once that folder exists, using home otherwise.
 */
#include "platform/places.h"

#include "support/isolatedxdg.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace tp = tamvero::platform;

// The fixture's own configHome, dataHome, cacheHome and homeDir give the values the lookups must
// match.
class PlacesTest : public tamvero::test::IsolatedXdgTest {};

TEST_F(PlacesTest, FollowsTheXdgVariables)
{
    EXPECT_EQ(tp::configHome(), IsolatedXdgTest::configHome());
    EXPECT_EQ(tp::dataHome(), IsolatedXdgTest::dataHome());
    EXPECT_EQ(tp::cacheHome(), IsolatedXdgTest::cacheHome());
    EXPECT_EQ(tp::homeFolder(), homeDir());
    EXPECT_FALSE(tp::tempFolder().isEmpty());
}

TEST_F(PlacesTest, DefaultsLieUnderHomeWhenTheVariablesAreUnset)
{
    // With the variables gone, only the home folder is left to derive the defaults from.
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(tp::configHome(), homeDir() + QStringLiteral("/.config"));
    EXPECT_EQ(tp::dataHome(), homeDir() + QStringLiteral("/.local/share"));
    EXPECT_EQ(tp::cacheHome(), homeDir() + QStringLiteral("/.cache"));
}

TEST_F(PlacesTest, DesktopFallsBackToHomeUntilItExists)
{
    EXPECT_EQ(tp::desktopFolder(), homeDir());
    const QString desktop = homeDir() + QStringLiteral("/Desktop");
    ASSERT_TRUE(QDir().mkpath(desktop));
    EXPECT_EQ(tp::desktopFolder(), desktop);
}

TEST_F(PlacesTest, DesktopFollowsUserDirs)
{
    const QString desktop = homeDir() + QStringLiteral("/Schreibtisch");
    ASSERT_TRUE(QDir().mkpath(desktop));
    // The entry names the folder through $HOME, which must be expanded against the home folder.
    tamvero::test::writeFile(IsolatedXdgTest::configHome() + QStringLiteral("/user-dirs.dirs"),
                             QByteArrayLiteral("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"));
    EXPECT_EQ(tp::desktopFolder(), desktop);
}
