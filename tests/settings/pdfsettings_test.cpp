// Persistence of all pages: the profile's "Settings" key, settings files
// (save, load that replaces, failures that change nothing) and the stored
// forms of values (decimals in the C locale, colours, lists, passwords).
#include "platform/messagebox.h"
#include "platform/profilestore.h"
#include "platform/registryhive.h"
#include "settings/fieldcheck.h"
#include "settings/pageprofile.h"
#include "settings/pdfsettings.h"
#include "settings/settingsfilecommands.h"
#include "support/isolatedxdg.h"
#include "support/localescope.h"

#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale>

namespace {

using namespace Qt::StringLiterals;
using namespace tamvero::platform;
using namespace tamvero::settings;

// Fixture giving each test its own profile file under the isolated root, a store over that file
// and a PDFSettings loaded from the store, so no two tests share profile state.
class PDFSettingsTest : public tamvero::test::IsolatedXdgTest {
protected:
    void SetUp() override
    {
        // The base setup runs before root() is used to build the profile path.
        IsolatedXdgTest::SetUp();
        profilePath = root() + u"/profile.reg"_s;
        store = std::make_unique<ProfileStore>(profilePath);
        // The settings object is built over *store; being declared after store, it is destroyed
        // first, so the store outlives it.
        settings = std::make_unique<PDFSettings>(*store);
        // Loading at once gives every test pages already filled from the profile, so working() and
        // the getters have values before anything is committed.
        settings->LoadAllSettings();
    }

    // Builds a file name inside the isolated root, e.g. path("mine.upr") gives root() +
    // "/mine.upr".
    QString path(const QString& name) const { return root() + u"/"_s + name; }

    // Commits a General page change as the sheet would.
    void commitName(const QString& name)
    {
        auto values = settings->GetGeneralPage().working();
        // A committed name goes with option 1; the restart test reads that option back as 1 next
        // to the name.
        values.nameOption = 1;
        values.name = name;
        settings->GetGeneralPage().setWorking(values);
        // A refusal fails the test, but ASSERT inside a helper returns only from the helper, so
        // the calling test carries on after it.
        ASSERT_TRUE(settings->GetGeneralPage().OnApply());
    }

    QString profileName() const
    {
        // Reads the name straight from the store, not through a page, so a test can tell what
        // reached the profile from what a page holds in memory.
        return store->getProfileString(u"Settings\\GeneralSettings"_s,
                                       u"GeneralSettings_DestinationPDFFileNameString"_s);
    }

    QString profilePath;
    // Held by pointer so SetUp can create them once root() is ready.
    std::unique_ptr<ProfileStore> store;
    std::unique_ptr<PDFSettings> settings;
};

TEST_F(PDFSettingsTest, PagesHaveTheirTabOrderCaptionsSectionsAndPrefixes)
{
    // The doubled ampersand is how a literal & is written in a Qt caption, so the page is expected
    // to return the escaped form.
    const QStringList captions = {u"General"_s, u"Page Options"_s, u"Page Header && Footer"_s,
                                  u"PDF Document Info"_s, u"PDF Security"_s, u"PDF / Image Layout"_s,
                                  u"TIFF Options"_s, u"PDF Viewer Options"_s, u"Watermarks"_s,
                                  u"Font Embedding"_s, u"PDF Optimizing"_s};
    // Each prefix is also the last part of its page's section, so the loop checks section() as
    // "Settings\\" plus the prefix, e.g. "Settings\\PDFSecurity".
    const QStringList prefixes = {u"GeneralSettings"_s, u"PDFPageOptions"_s, u"PDFPageHeader&Footer"_s,
                                  u"DocumentInfo"_s, u"PDFSecurity"_s, u"ImageLayout"_s,
                                  u"MultipageTiffImageOptions"_s, u"PDFViewerOptions"_s,
                                  u"Watermarks"_s, u"PDFFontEmbedOptions"_s, u"PDFOptimizeOptions"_s};
    const auto& pages = settings->pagesInTabOrder();
    // ASSERT rather than EXPECT: with more than eleven pages, captions.at() in the loop would be
    // indexed past its end.
    ASSERT_EQ(pages.size(), 11u);
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i]->tabCaption(), captions.at(qsizetype(i)));
        EXPECT_EQ(pages[i]->prefix(), prefixes.at(qsizetype(i)));
        EXPECT_EQ(pages[i]->section(), u"Settings\\"_s + prefixes.at(qsizetype(i)));
    }
    // Compared by address: the tab list must hold the very objects the named getters return, not
    // copies of them.
    EXPECT_EQ(pages[0], &settings->GetGeneralPage());
    EXPECT_EQ(pages[3], &settings->GetDocumentInfoPage());
    EXPECT_EQ(pages[10], &settings->GetOptimizeOptionsPage());
}

TEST_F(PDFSettingsTest, SaveAllWritesTheProfileFileAndANewStartReadsIt)
{
    commitName(u"Scans"_s);
    ASSERT_TRUE(settings->SaveAllSettings());

    // A second store and settings on the same file act as a fresh start of the program, so they
    // see only what SaveAllSettings wrote to the file.
    ProfileStore again(profilePath);
    PDFSettings reread(again);
    reread.LoadAllSettings();
    EXPECT_EQ(reread.GetGeneralPage().GetDestinationFileName(), u"Scans"_s);
    EXPECT_EQ(reread.GetGeneralPage().GetDestinationFileNameOption(), 1);
}

TEST_F(PDFSettingsTest, SettingsFileRoundTripIsReadableByAnIndependentReader)
{
    commitName(u"Monthly report"_s);
    // The outcome carries the message box's text, caption and type instead of showing a box, so
    // the test checks what the user would be told.
    const SettingsFileOutcome saved = saveSettingsFile(*settings, path(u"mine.upr"_s));
    EXPECT_TRUE(saved.ok);
    EXPECT_EQ(saved.text, u"PDF settings save to file successful."_s);
    EXPECT_EQ(saved.caption, u"Save Settings"_s);
    EXPECT_EQ(saved.type, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(profileName(), u"Monthly report"_s);  // written to the profile first

    // A different name is committed after the save so the load has something to overwrite; the
    // checks below show that the file's value replaced it.
    commitName(u"Something else"_s);
    const SettingsFileOutcome loaded = loadSettingsFile(*settings, path(u"mine.upr"_s));
    EXPECT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.text, u"PDF settings load from file successful."_s);
    EXPECT_EQ(loaded.caption, u"Load Settings"_s);
    EXPECT_EQ(loaded.type, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(settings->GetGeneralPage().GetDestinationFileName(), u"Monthly report"_s);
    // The working copy is checked as well as the committed getter, so a load must refresh the
    // page's editable values too.
    EXPECT_EQ(settings->GetGeneralPage().working().name, u"Monthly report"_s);

    // hivexget is an external hive reader looked up on PATH; the test fails rather than skipping
    // when it is absent.
    const QString hivexget = QStandardPaths::findExecutable(u"hivexget"_s);
    ASSERT_FALSE(hivexget.isEmpty()) << "hivexget is missing; scripts/install-deps.sh installs it";
    QProcess process;
    // Arguments are file, key and value name; the key has no "Settings\\" part because the file's
    // root key is the Settings key itself.
    process.start(hivexget, {path(u"mine.upr"_s), u"GeneralSettings"_s,
                             u"GeneralSettings_DestinationPDFFileNameString"_s});
    // A 30-second limit turns a hanging reader into a failed assert instead of a stalled suite.
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()).trimmed(), u"Monthly report"_s);
    // This value was never set by the test, so the "1" it prints is the page's default, written
    // out together with the changed values.
    process.start(hivexget, {path(u"mine.upr"_s), u"GeneralSettings"_s,
                             u"GeneralSettings_SkipUnsupportedFile"_s});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()).trimmed(), u"1"_s);
}

TEST_F(PDFSettingsTest, LoadReplacesTheWholeSettingsKeyInsteadOfMerging)
{
    // A file from an older version: one General value only.
    RegistryTree file;
    file.name = u"Settings"_s;
    RegistryTree general;
    general.name = u"GeneralSettings"_s;
    // The file's only value; every other General value is missing from it.
    general.values.push_back({u"GeneralSettings_BuildMode"_s, RegistryValue::fromDword(1)});
    file.subkeys.push_back(general);
    ASSERT_TRUE(writeRegistryHive(path(u"old.upr"_s), file));

    // The profile gets a name and an extra key that the file lacks, so the test can see both of
    // them disappear.
    commitName(u"Kept only in the profile"_s);
    settings->SaveAllSettings();
    store->writeProfileInt(u"Settings\\Obsolete"_s, u"Obsolete_Value"_s, 7);

    // Called directly, without the outcome wrapper used by loadSettingsFile.
    ASSERT_TRUE(settings->LoadSettingsFromFile(path(u"old.upr"_s)));
    const CPDFSettingsGeneralPropertyPage& page = settings->GetGeneralPage();
    EXPECT_EQ(page.GetBuildMode(), 1);
    EXPECT_EQ(page.GetDestinationFileName(), QString());  // back to its default
    EXPECT_EQ(page.GetDestinationFileNameOption(), 0);
    // Absent from the file, so it takes its default of 1.
    EXPECT_EQ(page.GetSkipUnsupportedFiles(), 1);
    // A key the file does not hold is removed from the profile: the load replaces the subtree, it
    // does not merge into it.
    EXPECT_FALSE(store->keyExists(u"Settings\\Obsolete"_s));
    // Only the file's value is left in the section, so loading does not write defaults back for
    // the values the file lacks.
    EXPECT_EQ(store->valueNames(u"Settings\\GeneralSettings"_s),
              QStringList{u"GeneralSettings_BuildMode"_s});
}

TEST_F(PDFSettingsTest, FailedLoadChangesNeitherProfileNorConfirmedSettings)
{
    // The first name is saved to the profile, the second only confirmed on the page, so the test
    // can tell the profile's state from the page's.
    commitName(u"Saved"_s);
    settings->SaveAllSettings();
    commitName(u"Confirmed, not yet saved"_s);
    // Snapshot of the whole Settings subtree, compared after each failed load.
    const auto before = store->exportSubtree(u"Settings"_s);

    RegistryTree invalidNames;  // a hive the profile cannot take
    invalidNames.name = u"Settings"_s;
    invalidNames.subkeys.push_back(RegistryTree{u"Bad\\Name"_s, {}, {}});
    // The writer accepts this tree, as the ASSERT requires; only bringing it into the profile has
    // to fail.
    ASSERT_TRUE(writeRegistryHive(path(u"invalid.upr"_s), invalidNames));
    tamvero::test::writeFile(path(u"text.upr"_s), "not a hive at all");

    // Three kinds of failure: not a hive at all, a well-formed hive with an unusable key name, and
    // no file; each must give the same warning.
    for (const QString& name : {u"text.upr"_s, u"invalid.upr"_s, u"missing.upr"_s}) {
        SCOPED_TRACE(name.toStdString());
        const SettingsFileOutcome outcome = loadSettingsFile(*settings, path(name));
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.text, u"Can't load PDF settings."_s);
        EXPECT_EQ(outcome.caption, u"Load Settings"_s);
        EXPECT_EQ(outcome.type, MB_OK | MB_ICONWARNING);
        // The subtree must equal the snapshot after every attempt, so no partial import may
        // survive a failure.
        EXPECT_EQ(store->exportSubtree(u"Settings"_s), before);
        // The confirmed but unsaved name survives, so a failed load does not reload the page from
        // the profile either.
        EXPECT_EQ(settings->GetGeneralPage().GetDestinationFileName(), u"Confirmed, not yet saved"_s);
    }
}

TEST_F(PDFSettingsTest, FailedSaveLeavesAnExistingFileUntouched)
{
    // A file already sits at the target so the test can check that it survives a failed save byte
    // for byte.
    tamvero::test::writeFile(path(u"existing.upr"_s), "previous file");
    // A value too large for a hive cell makes the writer fail midway.
    store->writeProfileBinary(u"Settings\\Extra"_s, u"Blob"_s, QByteArray(1040000, 'b'));

    // The oversized value placed in the profile is what makes this save fail.
    const SettingsFileOutcome outcome = saveSettingsFile(*settings, path(u"existing.upr"_s));
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.text, u"Can't save PDF settings."_s);
    EXPECT_EQ(outcome.caption, u"Save Settings"_s);
    EXPECT_EQ(outcome.type, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(tamvero::test::readFile(path(u"existing.upr"_s)), QByteArray("previous file"));
    // The pattern also matches names with more text after .upr, so no side file from the failed
    // write may be left next to the original.
    EXPECT_EQ(QDir(root()).entryList({u"*.upr*"_s}, QDir::Files), QStringList{u"existing.upr"_s});

    // Removing the oversized value makes the profile savable again, which the last check relies
    // on.
    store->deleteKey(u"Settings\\Extra"_s);
    // A target inside a folder that does not exist must fail.
    EXPECT_FALSE(saveSettingsFile(*settings, path(u"no-folder/x.upr"_s)).ok);
    EXPECT_TRUE(saveSettingsFile(*settings, path(u"existing.upr"_s)).ok);  // over an existing file
}

TEST(PageProfileTest, StoredFormsOfDecimalsColoursListsAndPasswords)
{
    // This test has no fixture, so it uses a temporary folder that is removed when dir goes out of
    // scope.
    QTemporaryDir dir;
    ProfileStore store(dir.filePath(u"p.reg"_s));
    // valueName joins the prefix and the name with "_", as the first check shows.
    PageProfile profile(store, u"Settings\\Watermarks"_s, u"Watermarks"_s);

    EXPECT_EQ(profile.valueName(u"TextWatermarkColor"), u"Watermarks_TextWatermarkColor"_s);
    // 12.3456 is stored as text rounded to three decimals, "12.346", as the check below shows.
    profile.writeDecimal(u"Size", 12.3456);
    EXPECT_EQ(store.value(u"Settings\\Watermarks"_s, u"Watermarks_Size"_s),
              RegistryValue::fromString(u"12.346"_s));
    // Reading parses the stored text, so the value read back is the rounded 12.346, not the
    // original.
    EXPECT_FLOAT_EQ(profile.readDecimal(u"Size"), 12.346f);
    EXPECT_FLOAT_EQ(profile.readDecimal(u"Missing", 2.5f), 2.5f);
    profile.writeText(u"Junk", u"abc"_s);
    // Text that does not parse falls back to the given default, here 1.0, like a missing value
    // does.
    EXPECT_FLOAT_EQ(profile.readDecimal(u"Junk", 1.0f), 1.0f);

    // A colour is kept as separate component values named after it with a suffix; green 20 is
    // found under "_TextWatermarkColor_G".
    profile.writeColor(u"TextWatermarkColor", rgbColor(10, 20, 30));
    EXPECT_EQ(store.getProfileInt(u"Settings\\Watermarks"_s, u"Watermarks_TextWatermarkColor_G"_s, -1), 20);
    EXPECT_EQ(profile.readColor(u"TextWatermarkColor", 0), rgbColor(10, 20, 30));
    // An absent colour returns the given default unchanged.
    EXPECT_EQ(profile.readColor(u"Absent", 255), 255u);

    // A list is stored as a count value plus one value per item named from the item prefix and an
    // index; "Times", the second item, sits under "Font1", so indices start at 0.
    profile.writeTextList(u"FontCount", u"Font", {u"Arial"_s, u"Times"_s});
    EXPECT_EQ(profile.readTextList(u"FontCount", u"Font"), (QStringList{u"Arial"_s, u"Times"_s}));
    EXPECT_EQ(store.getProfileString(u"Settings\\Watermarks"_s, u"Watermarks_Font1"_s), u"Times"_s);
}

TEST_F(PDFSettingsTest, KeptPasswordsAreStoredProtectedAndPlainOnesStillRead)
{
    PageProfile profile(*store, u"Settings\\PDFSecurity"_s, u"PDFSecurity"_s);
    ASSERT_TRUE(profile.writeProtectedText(u"UserPassword", u"s3cret"_s));
    // readText returns the stored form as it is, so the test can look at what was actually
    // written.
    const QString stored = profile.readText(u"UserPassword");
    EXPECT_TRUE(stored.startsWith(u"tvp1:"_s));
    EXPECT_FALSE(stored.contains(u"s3cret"_s));
    EXPECT_EQ(profile.readProtectedText(u"UserPassword"), u"s3cret"_s);
    profile.writeText(u"OwnerPassword", u"legacy"_s);
    // A value without the marker is returned unchanged, so plain passwords written earlier still
    // load.
    EXPECT_EQ(profile.readProtectedText(u"OwnerPassword"), u"legacy"_s);
}

// A fixture of its own, so this test gets the isolated folders without the PDFSettings setup.
class StoredDecimalsLocaleTest : public tamvero::test::IsolatedXdgTest {};

TEST_F(StoredDecimalsLocaleTest, GermanLocaleDoesNotChangeStoredDecimals)
{
    // LocaleScope switches to de_DE.UTF-8; active() tells whether the switch took effect, and
    // without it the test could not prove anything.
    const tamvero::test::LocaleScope german("de_DE.UTF-8");
    ASSERT_TRUE(german.active());
    char probe[32];
    // printf's %.1f follows the C locale's decimal separator, so "1,5" shows the German locale
    // really is in force.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5");  // the locale is really in force

    ProfileStore store(root() + u"/p.reg"_s);
    PageProfile profile(store, u"Settings\\PDFPageOptions"_s, u"PDFPageOptions"_s);
    profile.writeDecimal(u"MarginTop", 1.5);
    // Every value is read before the checks, all while the German locale is active.
    const QString stored = store.getProfileString(u"Settings\\PDFPageOptions"_s, u"PDFPageOptions_MarginTop"_s);
    profile.writeText(u"CustomWidth", u"210.250"_s);
    const float width = profile.readDecimal(u"CustomWidth");
    // Called without range arguments, so only the parse is tested here.
    const FieldValue<double> typed = readNumberField(u"2.5");
    EXPECT_EQ(stored, u"1.500"_s);
    EXPECT_FLOAT_EQ(width, 210.25f);
    ASSERT_TRUE(typed.ok());
    EXPECT_DOUBLE_EQ(*typed.value, 2.5);
}

TEST(FieldCheckTest, FrameworkTextsAndRanges)
{
    EXPECT_EQ(integerFieldText(), u"Please enter an integer."_s);
    EXPECT_EQ(numberFieldText(), u"Please enter a number."_s);
    // One case: input text, expected value (empty when refused) and expected message (empty when
    // accepted).
    struct IntCase {
        const char16_t* text;
        std::optional<int> value;
        QString problem;
    };
    const QString range = u"Please enter an integer between 1 and 100."_s;
    // Bounds 1 and 100 are inclusive: 1 and 100 pass, 0, 101 and -5 get the range text; " 7 "
    // shows surrounding spaces are trimmed; text that is not a whole integer, or one beyond int
    // such as 99999999999, gets the plain integer text instead of the range text.
    const std::vector<IntCase> cases = {
        {u"42", 42, {}},          {u" 7 ", 7, {}},           {u"1", 1, {}},
        {u"100", 100, {}},        {u"0", {}, range},         {u"101", {}, range},
        {u"-5", {}, range},       {u"", {}, integerFieldText()},
        {u"4x", {}, integerFieldText()}, {u"2.5", {}, integerFieldText()},
        {u"99999999999", {}, integerFieldText()},
    };
    for (const IntCase& c : cases) {
        const FieldValue<int> read = readIntegerField(QStringView(c.text), 1, 100);
        EXPECT_EQ(read.value, c.value) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(read.problem, c.problem) << QString::fromUtf16(c.text).toStdString();
    }
    EXPECT_EQ(readNumberField(u"12.75", 0.0, 100.0).value, 12.75);
    // A comma decimal is refused: the field reads only the dot form.
    EXPECT_EQ(readNumberField(u"12,75", 0.0, 100.0).problem, numberFieldText());
    // "nan" is refused even with no bounds given.
    EXPECT_EQ(readNumberField(u"nan").problem, numberFieldText());
    // The range message prints both bounds as given, e.g. 999.5.
    EXPECT_EQ(readNumberField(u"-1", 0.0, 999.5).problem,
              u"Please enter a number between 0 and 999.5."_s);
}

TEST(FieldCheckTest, UpDownRule)
{
    // Arguments are value, click and lower limit: only -1 adds one; 1 and 0 both subtract one.
    EXPECT_EQ(upDownStep(5, -1, 1), 6);   // upper arrow: adds, no upper limit
    EXPECT_EQ(upDownStep(5, 1, 1), 4);
    EXPECT_EQ(upDownStep(1, 1, 1), 1);    // never below the page's lower limit
    EXPECT_EQ(upDownStep(0, 1, 0), 0);
    EXPECT_EQ(upDownStep(5, 0, 1), 4);    // any other click subtracts
    // Adding at INT_MAX stays at INT_MAX instead of wrapping round.
    EXPECT_EQ(upDownStep(INT_MAX, -1, 0), INT_MAX);
}

}  // namespace
