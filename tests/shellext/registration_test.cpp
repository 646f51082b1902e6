/*
 * Tests the shell extension's registration. registerExtension writes a registration file and a
 * Dolphin service menu, unregisterExtension removes them, and isRegistered, readRegistration and
 * locateMainProgram read the result back. Each fixture test runs in the isolated XDG folders with
 * the fake program and checks files by name, content and permission bits through modeOf. The text
 * tests at the end call quoteExecArgument and dolphinServiceMenuText directly, with no fixture.
 */
#include "shellext/registration.h"

#include "shellextfixture.h"

#include <gtest/gtest.h>

#include <QDir>

#include <sys/stat.h>

namespace tamvero::shellext {
namespace {

using test::folderEntries;
using test::modeOf;
using test::readWholeFile;

class ShellExtRegistration : public test::ShellExtTest {
protected:
    // The helper path holds a space, so every registration writes a path that needs quoting.
    RegistrationRecord record() const { return {fakeProgram(), "/opt/tamvero bin/TamveroQXExt"}; }
};

// A second registration must overwrite the first, not add to it. Exactly one registration.ini and
// one tamveroqxext.desktop remain, and the record reads back unchanged. The registration file is
// limited to its owner (0600), and the service menu keeps the owner's execute bit.
TEST_F(ShellExtRegistration, RegisteringTwiceLeavesOneCopyOfEachFile)
{
    std::string error;
    ASSERT_TRUE(registerExtension(places(), record(), error)) << error;
    ASSERT_TRUE(registerExtension(places(), record(), error)) << error;

    EXPECT_EQ(folderEntries(places().registrationFolder()),
              std::vector<std::string>{"registration.ini"});
    EXPECT_EQ(folderEntries(stdDataHome() + "/kio/servicemenus"),
              std::vector<std::string>{"tamveroqxext.desktop"});
    const auto read = readRegistration(places());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->program, fakeProgram());
    EXPECT_EQ(read->helper, record().helper);
    const std::string text = readWholeFile(places().registrationFile());
    // This is the class identifier registerExtension writes. A file carrying a different Class is
    // not counted as a registration (see AFileOfAnotherClassIsNoRegistration).
    EXPECT_NE(text.find("Class={DDB4D110-A838-4BD9-B25E-C6B30E744DAE}"), std::string::npos);
    EXPECT_EQ(modeOf(places().registrationFile()), 0600);
    EXPECT_TRUE(modeOf(places().dolphinServiceMenuFile()) & S_IXUSR);
}

// Unregistering with nothing registered, and unregistering twice in a row, must both go through
// quietly; modeOf returns -1 once each file is gone.
TEST_F(ShellExtRegistration, UnregisteringRemovesBothFilesAndNeverFails)
{
    unregisterExtension(places());  // nothing registered yet
    std::string error;
    ASSERT_TRUE(registerExtension(places(), record(), error)) << error;
    EXPECT_TRUE(isRegistered(places()));
    unregisterExtension(places());
    unregisterExtension(places());
    EXPECT_FALSE(isRegistered(places()));
    EXPECT_EQ(modeOf(places().registrationFile()), -1);
    EXPECT_EQ(modeOf(places().dolphinServiceMenuFile()), -1);
}

// With nothing else in them, the registration folder, the hand-off folder, the service menu folder
// and both Norvalde Software parents are all removed.
TEST_F(ShellExtRegistration, UnregisteringRemovesOurFoldersOnlyWhenEmpty)
{
    std::string error;
    ASSERT_TRUE(registerExtension(places(), record(), error)) << error;
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(places().handOffFolder())));
    unregisterExtension(places());
    for (const std::string& folder :
         {places().registrationFolder(), places().handOffFolder(), stdDataHome() + "/kio/servicemenus",
          stdConfigHome() + "/Norvalde Software", stdDataHome() + "/Norvalde Software"}) {
        EXPECT_EQ(modeOf(folder), -1) << folder;
    }

    // A list not yet read and the main program's profile keep their folders.
    ASSERT_TRUE(registerExtension(places(), record(), error)) << error;
    // The ASSERT_EQ ties this relative path to handOffFolder(), so the test breaks if places()
    // ever moves that folder.
    const std::string pendingList = makeFile("data/Norvalde Software/TamveroQXExt/tamextshl.out");
    ASSERT_EQ(pendingList, places().handOffFolder() + "/tamextshl.out");
    const std::string profile = makeFile("config/Norvalde Software/profile.reg");
    ASSERT_EQ(profile, stdConfigHome() + "/Norvalde Software/profile.reg");
    unregisterExtension(places());
    EXPECT_NE(modeOf(pendingList), -1);
    EXPECT_NE(modeOf(profile), -1);
    // The registration folder is still removed, because the kept files lie in other folders.
    EXPECT_EQ(modeOf(places().registrationFolder()), -1);
    EXPECT_FALSE(isRegistered(places()));
}

// Four programs are rejected: a file without execute bits, a bare name, a missing path and a
// folder. Each must fail with a message and leave neither a registration nor a service menu.
TEST_F(ShellExtRegistration, RegistrationNeedsAnExecutableProgram)
{
    const std::string notExecutable = makeFile("plain/TamveroManager");
    for (const std::string& program :
         {notExecutable, std::string("TamveroManager"), rootPath("missing"), rootPath("plain")}) {
        std::string error;
        EXPECT_FALSE(registerExtension(places(), {program, "/usr/bin/TamveroQXExt"}, error))
            << program;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(isRegistered(places()));
    EXPECT_EQ(modeOf(places().dolphinServiceMenuFile()), -1);
}

TEST_F(ShellExtRegistration, AFileOfAnotherClassIsNoRegistration)
{
    // The file is written by hand with a Class other than the one registerExtension writes, so
    // isRegistered must say no even though the other keys are present.
    tamvero::test::writeFile(QString::fromStdString(places().registrationFile()),
                             "[TamveroExtShell]\nClass={00000000-0000-0000-0000-000000000000}\n"
                             "Program=/usr/bin/true\n");
    EXPECT_FALSE(isRegistered(places()));
}

TEST_F(ShellExtRegistration, TheMainProgramIsTheRegisteredOneElseTheInstalledOne)
{
    // places() names an installed program that never exists, so with nothing registered there is
    // no program to find.
    EXPECT_EQ(locateMainProgram(places()), std::nullopt);

    const ExtensionPlaces installed(stdConfigHome(), stdDataHome(), fakeProgram());
    EXPECT_EQ(locateMainProgram(installed), fakeProgram());

    std::string error;
    ASSERT_TRUE(registerExtension(places(), record(), error)) << error;
    EXPECT_EQ(locateMainProgram(places()), fakeProgram());

    // A registered program that has gone away is not started.
    ASSERT_EQ(::chmod(fakeProgram().c_str(), 0600), 0);
    EXPECT_EQ(locateMainProgram(places()), std::nullopt);
}

TEST(ShellExtRegistrationText, ExecArgumentsAreQuotedForDesktopEntries)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/TamveroQXExt", "/usr/bin/TamveroQXExt"},
        {"/opt/my apps/TamveroQXExt", "\"/opt/my apps/TamveroQXExt\""},
        {"/opt/100%/x", "/opt/100%%/x"},
        {"/opt/a\"b$c`d\\e/x", "\"/opt/a\\\"b\\$c\\`d\\\\e/x\""},
    };
    for (const auto& [argument, expected] : cases)
        EXPECT_EQ(quoteExecArgument(argument), expected) << argument;
}

TEST(ShellExtRegistrationText, TheServiceMenuRunsTheHelperForFiles)
{
    // The service menu offers both build actions for any file, passing the selection as %F, and a
    // settings action that passes no files.
    const std::string text = dolphinServiceMenuText("/opt/my apps/TamveroQXExt");
    EXPECT_NE(text.find("MimeType=all/allfiles;\n"), std::string::npos);
    EXPECT_NE(text.find("Name=Build to separated PDF with Tamvero PDF Manager\n"),
              std::string::npos);
    EXPECT_NE(text.find("Exec=\"/opt/my apps/TamveroQXExt\" --invoke one-to-one %F\n"),
              std::string::npos);
    EXPECT_NE(text.find("Exec=\"/opt/my apps/TamveroQXExt\" --invoke all-to-one %F\n"),
              std::string::npos);
    EXPECT_NE(text.find("Exec=\"/opt/my apps/TamveroQXExt\" --invoke settings\n"),
              std::string::npos);
    // A backslash of the quoted argument is escaped once more by the key file.
    EXPECT_NE(dolphinServiceMenuText("/opt/a\\b/x").find("Exec=\"/opt/a\\\\\\\\b/x\""),
              std::string::npos);
}

}  // namespace
}  // namespace tamvero::shellext
