/*
 * Tests runMenuCommand, which turns a menu choice and a selection into a started main program. The
 * build commands write a hand-off list into the hand-off folder and pass its path after the
 * command's switch; the settings command passes its switch alone. The fixture's fake program
 * records each start as a file of arguments. Because it runs detached, tests register it first and
 * then wait for those files.
 */
#include "shellext/shellcommand.h"

#include "shellext/handofflist.h"
#include "shellext/registration.h"
#include "shellextfixture.h"

#include <gtest/gtest.h>

#include <QFile>

namespace tamvero::shellext {
namespace {

using test::folderEntries;
using test::readWholeFile;

class ShellExtCommand : public test::ShellExtTest {
protected:
    // Makes the fake script the registered program; without it runMenuCommand has no program to
    // start (see WithoutAProgramNothingIsWrittenOrStarted).
    void registerFake()
    {
        std::string error;
        ASSERT_TRUE(registerExtension(places(), {fakeProgram(), "/usr/bin/TamveroQXExt"}, error))
            << error;
    }
    std::vector<std::string> twoFiles() const
    {
        return {makeFile("Images/photo.jpg"), makeFile("Images/scan.tif")};
    }
};

// For both build commands there must be one start, with the switch followed by the list path. The
// list must lie in the hand-off folder and hold exactly what formatHandOffList gives for the
// matching BuildMode.
TEST_F(ShellExtCommand, BuildCommandsWriteTheListAndPassItsPath)
{
    registerFake();
    const std::vector<std::string> files = twoFiles();
    const std::pair<MenuCommand, std::string_view> cases[] = {
        {MenuCommand::OneToOne, kSwitchOneToOne},
        {MenuCommand::AllToOne, kSwitchAllToOne},
    };
    for (const auto& [command, switchWord] : cases) {
        SCOPED_TRACE(switchWord);
        // Clearing the earlier recordings ensures waitForRecordedArguments sees this command's run
        // and not the one from the previous pass.
        clearCalls();
        const CommandOutcome outcome = runMenuCommand(command, files, places());
        ASSERT_TRUE(outcome.started) << outcome.error;
        const auto arguments = waitForRecordedArguments();
        ASSERT_TRUE(arguments);
        EXPECT_EQ(*arguments, (std::vector<std::string>{std::string(switchWord), outcome.listPath}));
        EXPECT_EQ(folderOfPath(outcome.listPath), places().handOffFolder());
        const BuildMode mode =
            command == MenuCommand::AllToOne ? BuildMode::AllToOne : BuildMode::OneToOne;
        EXPECT_EQ(readWholeFile(outcome.listPath), formatHandOffList(mode, files));
    }
}

// Even with files selected, listPath stays empty and no file appears in the hand-off folder.
TEST_F(ShellExtCommand, TheSettingsCommandPassesItsSwitchAloneAndWritesNoList)
{
    registerFake();
    const CommandOutcome outcome = runMenuCommand(MenuCommand::Settings, twoFiles(), places());
    ASSERT_TRUE(outcome.started) << outcome.error;
    EXPECT_TRUE(outcome.listPath.empty());
    const auto arguments = waitForRecordedArguments();
    ASSERT_TRUE(arguments);
    EXPECT_EQ(*arguments, std::vector<std::string>{std::string(kSwitchPDFSettings)});
    EXPECT_TRUE(folderEntries(places().handOffFolder()).empty());
}

TEST_F(ShellExtCommand, EachCommandKeepsItsOwnList)
{
    // With one fixed list file the second command would rewrite the list
    // before the first started program has read it.
    registerFake();
    const std::string a = makeFile("a.jpg");
    const std::string b = makeFile("b.jpg");
    const CommandOutcome first = runMenuCommand(MenuCommand::OneToOne, {a}, places());
    const CommandOutcome second = runMenuCommand(MenuCommand::OneToOne, {b}, places());
    ASSERT_TRUE(first.started && second.started);
    EXPECT_NE(first.listPath, second.listPath);
    EXPECT_EQ(readWholeFile(first.listPath), formatHandOffList(BuildMode::OneToOne, {a}));
    EXPECT_EQ(readWholeFile(second.listPath), formatHandOffList(BuildMode::OneToOne, {b}));
    // Both starts must be recorded, each in its own argument file.
    EXPECT_EQ(waitForCalls(2).size(), 2u);
}

// There is no registerFake call here, and places() names an installed program that never exists.
// So every command must fail with a message before writing or starting anything.
TEST_F(ShellExtCommand, WithoutAProgramNothingIsWrittenOrStarted)
{
    for (const MenuCommand command :
         {MenuCommand::OneToOne, MenuCommand::AllToOne, MenuCommand::Settings}) {
        const CommandOutcome outcome = runMenuCommand(command, twoFiles(), places());
        EXPECT_FALSE(outcome.started);
        EXPECT_FALSE(outcome.error.empty());
    }
    EXPECT_TRUE(folderEntries(places().handOffFolder()).empty());
    EXPECT_TRUE(recordedCalls().empty());
}

TEST_F(ShellExtCommand, ASelectionTheListCannotCarryStartsNothing)
{
    registerFake();
    // The rejected selections are an empty one, one with a newline in a name (even next to a good
    // file), one with a carriage return, and a relative path. None of them may write a list or
    // start the program.
    const std::vector<std::vector<std::string>> selections = {
        {},
        {makeFile("ok.jpg"), rootPath("bad\nname.jpg")},
        {rootPath("bad\rname.jpg")},
        {"relative.jpg"},
    };
    for (const auto& selection : selections) {
        SCOPED_TRACE(testing::Message() << "selection " << testing::PrintToString(selection));
        const CommandOutcome outcome = runMenuCommand(MenuCommand::AllToOne, selection, places());
        EXPECT_FALSE(outcome.started);
    }
    EXPECT_TRUE(folderEntries(places().handOffFolder()).empty());
    EXPECT_TRUE(recordedCalls().empty());
}

}  // namespace
}  // namespace tamvero::shellext
