// The General page's model: defaults, checks with their texts, commit and
// cancel, the twin destination folders and the list-mode setters.
#include "platform/messagebox.h"
#include "platform/profilestore.h"
#include "settings/pdfsettingsgeneralpropertypage.h"
#include "support/isolatedxdg.h"
#include "support/scriptedmessageboxes.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using namespace tamvero::platform;
using tamvero::settings::CPDFSettingsGeneralPropertyPage;
using tamvero::settings::kBuildListId;
using tamvero::settings::kFileBrowserListId;

// Builds a profile in the isolated root, a General page bound to it, and two source callbacks the
// tests steer through activeList and browserFolder.
class GeneralPageTest : public tamvero::test::IsolatedXdgTest {
protected:
    void SetUp() override
    {
        IsolatedXdgTest::SetUp();
        store = std::make_unique<ProfileStore>(root() + u"/profile.reg"_s);
        page = std::make_unique<CPDFSettingsGeneralPropertyPage>(*store);
        // The callbacks read the fixture members when they are called, so a test may change
        // activeList or browserFolder later and the page sees the new value.
        page->setLastActiveFileListSource([this] { return activeList; });
        page->setCurrentFolderSource([this] { return browserFolder; });
        // Loading an empty profile here starts every test from the defaults; the section and
        // prefix are the names the save test looks for.
        page->LoadSettings(u"Settings\\GeneralSettings"_s, u"GeneralSettings"_s);
        // "out" is the existing folder the folder checks accept; one test also puts a file inside
        // it.
        QDir(root()).mkpath(u"out"_s);
    }

    // root() comes from IsolatedXdgTest, so this path is absolute.
    QString outFolder() const { return root() + u"/out"_s; }

    std::unique_ptr<ProfileStore> store;
    std::unique_ptr<CPDFSettingsGeneralPropertyPage> page;
    int activeList = kFileBrowserListId;
    QString browserFolder;
    // Collects the boxes the page shows, so tests can count them and read their text, caption and
    // icon.
    tamvero::test::ScriptedMessageBoxes boxes;
};

TEST_F(GeneralPageTest, FreshProfileGivesDefaultsAndSaveWritesEveryValueWithItsType)
{
    // On a fresh profile every value is 0 except the build-list folder option and skipping
    // unsupported files, which are 1.
    EXPECT_EQ(page->GetBuildMode(), 0);
    EXPECT_EQ(page->GetDestinationFileNameOption(), 0);
    EXPECT_EQ(page->GetDestinationFileName(), QString());
    EXPECT_EQ(page->GetDestinationPathOption(), 0);
    EXPECT_EQ(page->GetDestinationPath(), QString());
    EXPECT_EQ(page->buildListFolderOption(), 1);
    EXPECT_EQ(page->GetWhenDestinationExistsOption(), 0);
    EXPECT_EQ(page->GetHideMainWindowWhenMinimized(), 0);
    EXPECT_EQ(page->GetSkipUnsupportedFiles(), 1);
    EXPECT_EQ(page->GetOpenPDFAfterBuilding(), 0);
    EXPECT_EQ(page->GetTurnOffComputerWhenFinished(), 0);

    // Save writes the defaults even though nothing was edited.
    page->SaveSettings();
    const QString section = u"Settings\\GeneralSettings"_s;
    // Twelve values: options and flags as DWORDs, names and folders as strings even when empty,
    // and the build-list twins under the _ForDragDropFileListInMainFrame names.
    const std::vector<std::pair<QString, RegistryValue>> expected = {
        {u"GeneralSettings_BuildMode"_s, RegistryValue::fromDword(0)},
        {u"GeneralSettings_DestinationPDFFileNameOptions"_s, RegistryValue::fromDword(0)},
        {u"GeneralSettings_DestinationPDFFileNameString"_s, RegistryValue::fromString({})},
        {u"GeneralSettings_DestinationPDFFilePathOptions"_s, RegistryValue::fromDword(0)},
        {u"GeneralSettings_DestinationPDFFilePathOptions_ForDragDropFileListInMainFrame"_s,
         RegistryValue::fromDword(1)},
        {u"GeneralSettings_DestinationPDFFilePathString"_s, RegistryValue::fromString({})},
        {u"GeneralSettings_DestinationPDFFilePathString_ForDragDropFileListInMainFrame"_s,
         RegistryValue::fromString({})},
        {u"GeneralSettings_WhenDestinationPDFFileExistedOptions"_s, RegistryValue::fromDword(0)},
        {u"GeneralSettings_HideMainWindowWhenMinimized"_s, RegistryValue::fromDword(0)},
        {u"GeneralSettings_SkipUnsupportedFile"_s, RegistryValue::fromDword(1)},
        {u"GeneralSettings_OpenPDFFileAutomatically"_s, RegistryValue::fromDword(0)},
        {u"GeneralSettings_TurnPCOffAutomatically"_s, RegistryValue::fromDword(0)},
    };
    QStringList names;
    for (const auto& [name, value] : expected) {
        names.append(name);
        EXPECT_EQ(store->value(section, name), value) << name.toStdString();
    }
    // Comparing the full name list checks that no other value was written and that the write order
    // matches.
    EXPECT_EQ(store->valueNames(section), names);  // nothing else, in this order
}

// A page never loaded, and one loaded with an empty section, both save nothing: the "Settings" key
// is never created.
TEST_F(GeneralPageTest, PageThatWasNeverLoadedWritesNothing)
{
    CPDFSettingsGeneralPropertyPage unloaded(*store);
    unloaded.SaveSettings();
    unloaded.LoadSettings({}, u"GeneralSettings"_s);
    unloaded.SaveSettings();
    EXPECT_FALSE(store->keyExists(u"Settings"_s));
}

// One apply attempt: the values put into the working copy and the expected box text, icon and
// focused field.
struct CheckCase {
    const char* label;
    int buildMode;
    int nameOption;
    QString name;
    int folderOption;
    QString folder;  // "<out>" stands for an existing folder
    QString text;    // empty: accepted
    // For accepted rows the icon is None and the field is 0; neither is checked then.
    MessageBoxIcon icon;
    int field;
};

TEST_F(GeneralPageTest, ChecksRefuseWithTheirTextsAndAcceptGoodValues)
{
    // The texts are compared in full, so any change to the page's wording breaks these rows.
    const QString nameText = u"Please enter destination PDF file name."_s;
    const QString charText = u"File name can't include following characters:\n\\ / : * ? \" < > |"_s;
    const QString folderText = u"Please set destination PDF file path."_s;
    const QString invalidText = u"Destination PDF file path is invalid."_s;
    const int name = CPDFSettingsGeneralPropertyPage::NameField;
    const int folder = CPDFSettingsGeneralPropertyPage::FolderField;
    const auto W = MessageBoxIcon::Warning;
    const auto E = MessageBoxIcon::Error;
    const auto N = MessageBoxIcon::None;
    // The second row keeps nameOption 0 with build mode 1; the page forces the set name, so the
    // empty name is refused. The "name check before folder check" row fails both checks and
    // expects only the name box. A relative path is refused as invalid, as is a trailing slash
    // not.
    const std::vector<CheckCase> cases = {
        {"empty set name", 0, 1, u""_s, 0, u""_s, nameText, W, name},
        {"All to One forces the set name", 1, 0, u""_s, 0, u""_s, nameText, W, name},
        {"asterisk", 0, 1, u"a*b"_s, 0, u""_s, charText, E, name},
        {"less-than", 0, 1, u"a<b"_s, 0, u""_s, charText, E, name},
        {"slash", 0, 1, u"a/b"_s, 0, u""_s, charText, E, name},
        {"backslash", 0, 1, u"a\\b"_s, 0, u""_s, charText, E, name},
        {"pipe", 0, 1, u"a|b"_s, 0, u""_s, charText, E, name},
        {"name check before folder check", 0, 1, u""_s, 1, u""_s, nameText, W, name},
        {"empty set folder", 0, 0, u""_s, 1, u""_s, folderText, W, folder},
        {"missing folder", 0, 0, u""_s, 1, u"/no/such/folder"_s, invalidText, E, folder},
        {"relative folder", 0, 0, u""_s, 1, u"out"_s, invalidText, E, folder},
        {"a file is no folder", 0, 0, u""_s, 1, u"<out>/file.txt"_s, invalidText, E, folder},
        {"name not checked while unused", 0, 0, u"a*b"_s, 0, u""_s, u""_s, N, 0},
        {"letters digits blanks", 0, 1, u"Report 2024"_s, 0, u""_s, u""_s, N, 0},
        {"existing folder", 1, 1, u"All"_s, 1, u"<out>"_s, u""_s, N, 0},
        {"existing folder with slash", 0, 0, u""_s, 1, u"<out>/"_s, u""_s, N, 0},
    };
    // Makes "<out>/file.txt" a path that exists but is not a folder.
    tamvero::test::writeFile(outFolder() + u"/file.txt"_s, "x");

    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Cancel resets the working copy to the committed values, so an accepted row does not leak
        // into the next one.
        page->OnCancel();
        boxes.clear();
        std::vector<int> focused;
        int boxesAtActivation = -1;
        // Records each field the page asks to focus and how many boxes had been shown when it
        // asked to be activated.
        const auto focusConnection = QObject::connect(
            page.get(), &CPDFSettingsGeneralPropertyPage::focusRequested,
            [&](int field) { focused.push_back(field); });
        const auto activationConnection = QObject::connect(
            page.get(), &CPDFSettingsGeneralPropertyPage::activationRequested,
            [&] { boxesAtActivation = int(boxes.count()); });

        // Starting from the working copy keeps every field the row does not set.
        auto values = page->working();
        values.buildMode = c.buildMode;
        values.nameOption = c.nameOption;
        values.name = c.name;
        values.folderOption = c.folderOption;
        // Swaps the placeholder for the absolute "out" folder; QString(...) copies so the row's
        // text is left as is.
        values.folder = QString(c.folder).replace(u"<out>"_s, outFolder());
        page->setWorking(values);
        const bool accepted = page->OnApply();

        QObject::disconnect(focusConnection);
        QObject::disconnect(activationConnection);
        // An accepted row shows no box and commits its values, which the getters then return
        // unchanged.
        if (c.text.isEmpty()) {
            EXPECT_TRUE(accepted);
            EXPECT_EQ(boxes.count(), 0u);
            EXPECT_EQ(page->GetBuildMode(), c.buildMode);
            EXPECT_EQ(page->GetDestinationFileName(), c.name);  // no ".pdf" added
            EXPECT_EQ(page->GetDestinationPath(), values.folder);
            continue;
        }
        EXPECT_FALSE(accepted);
        ASSERT_EQ(boxes.count(), 1u);
        EXPECT_EQ(boxes.last().text, c.text);
        EXPECT_EQ(boxes.last().caption, u"General Settings"_s);
        EXPECT_EQ(boxes.last().icon, c.icon);
        EXPECT_EQ(boxesAtActivation, 0) << "the page becomes active before its box";
        // Exactly one focus request, naming the field the row blames.
        EXPECT_EQ(focused, std::vector<int>{c.field});
    }
}

// Cancel reverts the working copy; OnApply commits to the getters but writes nothing to the
// profile, which only SaveSettings does.
TEST_F(GeneralPageTest, CancelRestoresWorkingValuesAndCommitChangesNoProfileValue)
{
    auto values = page->working();
    values.existingFilePolicy = 3;
    values.turnOffWhenFinished = 1;
    values.nameOption = 1;
    values.name = u"Joined"_s;
    page->setWorking(values);
    page->OnCancel();
    EXPECT_EQ(page->working().existingFilePolicy, 0);
    EXPECT_EQ(page->working().name, QString());

    page->setWorking(values);
    ASSERT_TRUE(page->OnApply());
    EXPECT_EQ(page->GetWhenDestinationExistsOption(), 3);
    EXPECT_EQ(page->GetTurnOffComputerWhenFinished(), 1);
    EXPECT_FALSE(store->keyExists(u"Settings\\GeneralSettings"_s));

    // After a commit, cancel returns to the newly committed 3, not to the old default 0.
    values.existingFilePolicy = 1;
    page->setWorking(values);
    page->OnCancel();
    EXPECT_EQ(page->working().existingFilePolicy, 3);
}

// With no folder set, showing the page proposes the browser's folder with option 0, and cancel
// keeps that proposal as the file-browser values.
TEST_F(GeneralPageTest, FirstShowingProposesTheBrowserFolderWhichStaysAfterCancel)
{
    browserFolder = outFolder();
    page->OnInitDialog();
    EXPECT_EQ(page->working().folder, outFolder());
    EXPECT_EQ(page->working().folderOption, 0);
    page->OnCancel();
    EXPECT_EQ(page->fileBrowserFolder(), outFolder());
    EXPECT_EQ(page->fileBrowserFolderOption(), 0);
}

// The browser list and the build list each keep a folder option and folder; the getters answer for
// the list that activeList names when they are called.
TEST_F(GeneralPageTest, BuildListHasItsOwnFolderAndAlwaysTheSetFolder)
{
    QDir(root()).mkpath(u"lists"_s);
    const QString listFolder = root() + u"/lists"_s;
    auto values = page->working();
    values.folderOption = 0;
    values.folder = QString();
    page->setWorking(values);
    ASSERT_TRUE(page->OnApply());  // the browser list: same folder as the source

    // Showing the page for the build list proposes the browser folder with option 1 and disables
    // the choice of the source folder.
    activeList = kBuildListId;
    browserFolder = outFolder();
    page->OnInitDialog();
    EXPECT_EQ(page->working().folderOption, 1);
    EXPECT_EQ(page->working().folder, outFolder());
    EXPECT_FALSE(page->isFolderSourceChoiceEnabled());
    values = page->working();
    values.folderOption = 0;  // cannot be chosen for the build list
    values.folder = listFolder;
    page->setWorking(values);
    // setWorking forces option 0 back to 1 for the build list.
    EXPECT_EQ(page->working().folderOption, 1);
    ASSERT_TRUE(page->OnApply());

    // The getters now answer for the build list.
    EXPECT_EQ(page->GetDestinationPathOption(), 1);
    EXPECT_EQ(page->GetDestinationPath(), listFolder);
    // The browser list keeps what was applied at the start: option 0 and no folder.
    EXPECT_EQ(page->fileBrowserFolderOption(), 0);
    EXPECT_EQ(page->fileBrowserFolder(), QString());

    // Switching activeList back changes what the getters return without any reload.
    activeList = kFileBrowserListId;
    EXPECT_EQ(page->GetDestinationPathOption(), 0);
    EXPECT_EQ(page->GetDestinationPath(), QString());
    // Cancel restores the working copy from the list now active, so option 0 returns.
    page->OnCancel();
    EXPECT_EQ(page->working().folderOption, 0);
}

// The list-mode setters change committed values only: the working copy keeps its defaults and the
// profile keeps the 0 saved at the start.
TEST_F(GeneralPageTest, ListModeSettersChangeOnlyCommittedValues)
{
    // Saving first puts a BuildMode value in the profile; without it the read below would return
    // its -1 default and prove nothing.
    page->SaveSettings();
    page->SetBuildMode(1);
    page->SetDestinationFileNameOption(1);
    page->SetDestinationFileName(u"Hand-off"_s);
    EXPECT_EQ(page->GetBuildMode(), 1);
    EXPECT_EQ(page->GetDestinationFileNameOption(), 1);
    EXPECT_EQ(page->GetDestinationFileName(), u"Hand-off"_s);
    EXPECT_EQ(page->working().buildMode, 0);
    EXPECT_EQ(page->working().name, QString());
    EXPECT_EQ(store->getProfileInt(u"Settings\\GeneralSettings"_s, u"GeneralSettings_BuildMode"_s, -1), 0);
}

// Build mode 1 forces the set name (option 1) and disables the source-name choice while leaving
// the name edit enabled.
TEST_F(GeneralPageTest, AllToOneDisablesTheSourceNameChoice)
{
    auto values = page->working();
    values.buildMode = 1;
    values.nameOption = 0;
    page->setWorking(values);
    EXPECT_EQ(page->working().nameOption, 1);
    EXPECT_FALSE(page->isNameSourceChoiceEnabled());
    EXPECT_TRUE(page->isNameEditEnabled());
    EXPECT_EQ(page->UpdateBuildModeFromControl(), 1);
}

}  // namespace
