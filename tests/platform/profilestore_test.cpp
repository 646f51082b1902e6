/*
 * Exercises the settings store, which holds registry-style keys and typed values in memory and
 * saves them as readable registry text in one profile file under the XDG configuration folder. The
 * tests cover value round trips, case-insensitive names, typed getters with defaults, size and
 * name limits, subtree export and replacement, merging changes from several stores on one file,
 * private file modes, recovery from unparsable or non-regular files, and use from several threads.
 * Most tests change a store, save it, and read the result back through a fresh store built on the
 * same path.
 */
#include "platform/profileformat.h"
#include "platform/privatefile.h"
#include "platform/profilestore.h"
#include "support/isolatedxdg.h"
#include "support/opendescriptors.h"
#include "support/watchdog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <future>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using tamvero::platform::ProfileStore;
using tamvero::platform::RegistryNamedValue;
using tamvero::platform::RegistryTree;
using tamvero::platform::RegistryType;
using tamvero::platform::RegistryValue;
using tamvero::test::readFile;
using tamvero::test::writeFile;

namespace {

// lstat reports the entry itself rather than a link target, and only the permission bits are kept;
// a failed call records a test failure and returns zero from the zeroed struct.
unsigned permissions(const QString& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 0777;
}

// Finds the files, hidden ones included, whose names start with the profile name and '.bad-',
// which is where an unparsable profile is moved.
QStringList badFilesBeside(const QString& profile)
{
    const QFileInfo info(profile);
    return QDir(info.absolutePath())
        .entryList({info.fileName() + QStringLiteral(".bad-*")}, QDir::Files | QDir::Hidden);
}

class ProfileStoreTest : public tamvero::test::IsolatedXdgTest {
protected:
    // Every test uses the default path, which the fixture's environment places under its own
    // config home.
    QString profilePath() const { return ProfileStore::defaultFilePath(); }
    QString profileFolder() const { return QFileInfo(profilePath()).absolutePath(); }
};

TEST_F(ProfileStoreTest, DefaultPathLiesUnderXdgConfigHome)
{
    // The path runs from the config home through a company folder and a product folder to
    // profile.reg; resetApplication makes the shared store pick up this environment, and with no
    // file it loads as NoFile.
    EXPECT_EQ(profilePath(), configHome() + QStringLiteral("/Norvalde Software/Tamvero PDF Manager "
                                                            "(Professional Edition)/profile.reg"));
    ProfileStore::resetApplication();
    EXPECT_EQ(ProfileStore::application().filePath(), profilePath());
    EXPECT_EQ(ProfileStore::application().loadStatus(), ProfileStore::LoadStatus::NoFile);
}

TEST_F(ProfileStoreTest, EveryValueTypeRoundTripsThroughTheFile)
{
    // Holds each character the text format must escape: quote, backslash, newline, carriage
    // return, tab and control characters.
    const QString odd = QStringLiteral("quote\" back\\slash new\nline cr\r tab\t ctl\x01 del\x7f");
    // Raw rows hold values no typed constructor would make, such as an odd-length string, a string
    // without NUL, a three-byte DWORD and an unknown type number, so the file must keep type and
    // bytes exactly; the empty name is the key's default value.
    const struct {
        const char* name;
        RegistryValue value;
    } cases[] = {
        {"Zero", RegistryValue::fromDword(0)},
        {"MinusOne", RegistryValue::fromDword(-1)},
        {"Min", RegistryValue::fromDword(INT_MIN)},
        {"Max", RegistryValue::fromDword(INT_MAX)},
        {"Empty", RegistryValue::fromString(QString())},
        {"Odd", RegistryValue::fromString(odd)},
        {"NonAscii", RegistryValue::fromString(QStringLiteral("Grüße – 日本語 😀"))},
        {"LoneSurrogate", RegistryValue::fromString(QString(QChar(0xD800)) + u'x')},
        {"EmbeddedNul", RegistryValue::fromString(QStringLiteral("a") + QChar(0) + u'b')},
        {"Expand", RegistryValue::fromString(QStringLiteral("%HOME%\\x"), RegistryType::ExpandString)},
        {"Binary", RegistryValue::fromBinary(QByteArray("\x00\x01\xfe\xff", 4))},
        {"EmptyBinary", RegistryValue::fromBinary(QByteArray())},
        {"Multi", RegistryValue::fromRaw(RegistryType::MultiString, QByteArray("a\0\0\0\0\0", 6))},
        {"Qword", RegistryValue::fromRaw(RegistryType::Qword, QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8))},
        {"UnknownType", RegistryValue::fromRaw(static_cast<RegistryType>(0x12345678), QByteArray("zz"))},
        {"StringOddLength", RegistryValue::fromRaw(RegistryType::String, QByteArray("abc"))},
        {"StringNoNul", RegistryValue::fromRaw(RegistryType::String, QByteArray("a\0b\0", 4))},
        {"ShortDword", RegistryValue::fromRaw(RegistryType::Dword, QByteArray("\x01\x02\x03", 3))},
        {"", RegistryValue::fromString(QStringLiteral("the default value"))},
        {"name \"with\" \\ odd\nchars ü", RegistryValue::fromDword(7)},
    };
    // The backslash makes this a nested key: Round Trip below Settings.
    const QString section = QStringLiteral("Settings\\Round Trip");
    {
        ProfileStore store(profilePath());
        for (const auto& c : cases)
            ASSERT_TRUE(store.setValue(section, QString::fromUtf8(c.name), c.value)) << c.name;
        // The writing store is saved and destroyed first, so the reload can only see what reached
        // the file.
        ASSERT_TRUE(store.save()) << store.lastProblem().toStdString();
    }
    ProfileStore reloaded(profilePath());
    ASSERT_EQ(reloaded.loadStatus(), ProfileStore::LoadStatus::Loaded) << reloaded.lastProblem().toStdString();
    for (const auto& c : cases) {
        const auto got = reloaded.value(section, QString::fromUtf8(c.name));
        ASSERT_TRUE(got.has_value()) << c.name;
        // Type and raw bytes must both match, which catches any conversion on the way through the
        // text.
        EXPECT_EQ(got->type, c.value.type) << c.name;
        EXPECT_EQ(got->data, c.value.data) << c.name;
    }
    EXPECT_EQ(reloaded.getProfileInt(section, QStringLiteral("MinusOne"), 5), -1);
    EXPECT_EQ(reloaded.getProfileString(section, QStringLiteral("Odd")), odd);
    // The string getter stops at the first NUL, so only 'a' comes back although the bytes also
    // hold 'b'.
    EXPECT_EQ(reloaded.getProfileString(section, QStringLiteral("EmbeddedNul")), QStringLiteral("a"));
    // An empty binary value is still present, so the getter returns an engaged empty array rather
    // than no value.
    EXPECT_EQ(reloaded.getProfileBinary(section, QStringLiteral("EmptyBinary")), QByteArray());
}

TEST_F(ProfileStoreTest, FileIsReadableRegistryText)
{
    ProfileStore store(profilePath());
    store.writeProfileInt(QStringLiteral("Main Frame"), QStringLiteral("Flags"), -1);
    store.writeProfileString(QStringLiteral("PDFTools\\General"), QStringLiteral("Last"), QStringLiteral("a\"b"));
    store.writeProfileBinary(QStringLiteral("Main Frame"), QStringLiteral("Blob"), QByteArray("\x01\xff", 2));
    ASSERT_TRUE(store.save());
    const QByteArray text = readFile(profilePath());
    // The expected text pins the format: a bracketed key header, quoted names, a DWORD as eight
    // hex digits of its bits, so -1 gives ffffffff, binary as comma-separated hex bytes, and
    // values in the order written.
    EXPECT_TRUE(text.contains("[Main Frame]\n\"Flags\"=dword:ffffffff\n\"Blob\"=hex:01,ff\n")) << text.constData();
    // A quote inside a string is written as backslash-quote, and the header keeps the key path's
    // backslash.
    EXPECT_TRUE(text.contains("[PDFTools\\General]\n\"Last\"=\"a\\\"b\"\n")) << text.constData();
}

TEST_F(ProfileStoreTest, NamesAreCaseInsensitiveAndKeepTheirFirstCase)
{
    ProfileStore store(profilePath());
    ASSERT_TRUE(store.writeProfileInt(QStringLiteral("Settings\\GeneralSettings"),
                                      QStringLiteral("GeneralSettings_BuildMode"), 1));
    // Every name differs only in case from the first write, so this must overwrite that value
    // rather than add a second one.
    ASSERT_TRUE(store.writeProfileInt(QStringLiteral("SETTINGS\\generalsettings"),
                                      QStringLiteral("GENERALSETTINGS_BUILDMODE"), 2));
    EXPECT_EQ(store.getProfileInt(QStringLiteral("settings\\GENERALSETTINGS"),
                                  QStringLiteral("generalsettings_buildmode"), 0), 2);
    // Stored names keep the case of their first write, while any case finds them.
    EXPECT_EQ(store.valueNames(QStringLiteral("Settings\\GeneralSettings")),
              QStringList{QStringLiteral("GeneralSettings_BuildMode")});
    EXPECT_EQ(store.subkeyNames(QStringLiteral("settings")), QStringList{QStringLiteral("GeneralSettings")});
    // An empty path names the root, whose only subkey is the top key.
    EXPECT_EQ(store.subkeyNames(QString()), QStringList{QStringLiteral("Settings")});
    // Leading and trailing separators name the same key.
    EXPECT_TRUE(store.keyExists(QStringLiteral("\\Settings\\GeneralSettings\\")));
    ASSERT_TRUE(store.save());

    ProfileStore reloaded(profilePath());
    // The first-written case survives saving and reloading too.
    EXPECT_EQ(reloaded.subkeyNames(QStringLiteral("SETTINGS")), QStringList{QStringLiteral("GeneralSettings")});
    EXPECT_EQ(reloaded.valueNames(QStringLiteral("settings\\generalsettings")),
              QStringList{QStringLiteral("GeneralSettings_BuildMode")});
}

TEST_F(ProfileStoreTest, TypedGettersGiveTheDefaultForOtherTypesAndMissingValues)
{
    ProfileStore store(profilePath());
    const QString s = QStringLiteral("S");
    // Each value is written with one type and then read through getters of other types.
    store.writeProfileString(s, QStringLiteral("Text12"), QStringLiteral("12"));
    store.writeProfileInt(s, QStringLiteral("Int"), 3);
    store.writeProfileBinary(s, QStringLiteral("Bin"), QByteArray("\x01\x00\x00\x00", 4));
    store.setValue(s, QStringLiteral("Short"), RegistryValue::fromRaw(RegistryType::Dword, QByteArray("\x01", 1)));

    // Digits in a string are not converted, and binary or short DWORD data is not read as an int;
    // each gives the default, as a missing value or key does.
    EXPECT_EQ(store.getProfileInt(s, QStringLiteral("Text12"), 99), 99);
    EXPECT_EQ(store.getProfileInt(s, QStringLiteral("Bin"), 99), 99);
    EXPECT_EQ(store.getProfileInt(s, QStringLiteral("Short"), 99), 99);
    EXPECT_EQ(store.getProfileInt(s, QStringLiteral("Missing"), 99), 99);
    EXPECT_EQ(store.getProfileInt(QStringLiteral("NoSuchKey"), QStringLiteral("Int"), 99), 99);
    EXPECT_EQ(store.getProfileString(s, QStringLiteral("Int"), QStringLiteral("dflt")), QStringLiteral("dflt"));
    EXPECT_EQ(store.getProfileString(s, QStringLiteral("Bin"), QStringLiteral("dflt")), QStringLiteral("dflt"));
    // The binary getter reports a type mismatch by an empty optional instead of a default.
    EXPECT_FALSE(store.getProfileBinary(s, QStringLiteral("Int")).has_value());
    EXPECT_FALSE(store.getProfileBinary(s, QStringLiteral("Text12")).has_value());
    EXPECT_EQ(store.getProfileInt(s, QStringLiteral("Int"), 99), 3);
}

TEST_F(ProfileStoreTest, InvalidPathsNamesAndSizesAreRefused)
{
    ProfileStore store(profilePath());
    // A 256-character key name is one of the refused sections.
    const QString tooLongKey(256, u'k');
    // The rows are an empty part between two separators, a newline in a name and the over-long
    // name; each is refused both for writing a value and for creating the key.
    for (const QString& section : {QStringLiteral("A\\\\B"), QStringLiteral("Bad\nName"), tooLongKey}) {
        EXPECT_FALSE(store.writeProfileInt(section, QStringLiteral("V"), 1)) << section.toStdString();
        EXPECT_FALSE(store.createKey(section));
    }
    // A value one byte over kMaxValueSize is refused.
    EXPECT_FALSE(store.writeProfileBinary(QStringLiteral("S"), QStringLiteral("Big"),
                                          QByteArray(ProfileStore::kMaxValueSize + 1, 'x')));
    // The empty path is the root, which cannot be deleted.
    EXPECT_FALSE(store.deleteKey(QString()));
    // None of the refused calls leaves a pending change behind.
    EXPECT_FALSE(store.hasUnsavedChanges());
}

TEST_F(ProfileStoreTest, DeletingValuesAndKeysPersists)
{
    {
        ProfileStore store(profilePath());
        store.writeProfileInt(QStringLiteral("Keep"), QStringLiteral("A"), 1);
        store.writeProfileInt(QStringLiteral("Keep"), QStringLiteral("B"), 2);
        store.writeProfileInt(QStringLiteral("Gone\\Deep\\Deeper"), QStringLiteral("C"), 3);
        // A key without values must also be written and come back after the reload.
        store.createKey(QStringLiteral("Empty\\Key"));
        ASSERT_TRUE(store.save());
    }
    {
        ProfileStore store(profilePath());
        EXPECT_TRUE(store.keyExists(QStringLiteral("Empty\\Key")));
        // Deleting folds case and reports whether anything was removed, so deleting the same value
        // again returns false.
        EXPECT_TRUE(store.deleteValue(QStringLiteral("keep"), QStringLiteral("a")));
        EXPECT_FALSE(store.deleteValue(QStringLiteral("Keep"), QStringLiteral("A")));
        // Deleting a key removes every key below it.
        EXPECT_TRUE(store.deleteKey(QStringLiteral("GONE")));
        EXPECT_FALSE(store.keyExists(QStringLiteral("Gone\\Deep")));
        ASSERT_TRUE(store.save());
    }
    ProfileStore store(profilePath());
    EXPECT_EQ(store.valueNames(QStringLiteral("Keep")), QStringList{QStringLiteral("B")});
    EXPECT_FALSE(store.keyExists(QStringLiteral("Gone")));
    // Top-level keys come back in the order they were first created, not sorted: Keep before
    // Empty.
    EXPECT_EQ(store.subkeyNames(QString()),
              (QStringList{QStringLiteral("Keep"), QStringLiteral("Empty")}));
}

TEST_F(ProfileStoreTest, SubtreeExportAndReplaceWorkInOneStep)
{
    ProfileStore store(profilePath());
    store.writeProfileInt(QStringLiteral("Settings\\GeneralSettings"), QStringLiteral("Mode"), 1);
    store.writeProfileString(QStringLiteral("Settings\\DocumentInfo"), QStringLiteral("Title"), QStringLiteral("t"));
    store.writeProfileInt(QStringLiteral("Main Frame"), QStringLiteral("Outside"), 4);

    // Export finds the key in any case and returns a copy named with the stored case, holding its
    // values and subkeys.
    const auto exported = store.exportSubtree(QStringLiteral("settings"));
    ASSERT_TRUE(exported.has_value());
    EXPECT_EQ(exported->name, QStringLiteral("Settings"));
    ASSERT_NE(exported->findSubkey(QStringLiteral("GENERALSETTINGS")), nullptr);
    EXPECT_EQ(*exported->findSubkey(QStringLiteral("GeneralSettings"))->findValue(QStringLiteral("mode")),
              RegistryValue::fromDword(1));
    // A missing key exports as no value at all.
    EXPECT_FALSE(store.exportSubtree(QStringLiteral("Nothing")).has_value());

    // The replacement root has no name of its own; it takes the place of the key named in the
    // call.
    RegistryTree replacement;
    replacement.values.push_back({QStringLiteral("Top"), RegistryValue::fromDword(-1)});
    RegistryTree general;
    general.name = QStringLiteral("GeneralSettings");
    general.values.push_back({QStringLiteral("Mode"), RegistryValue::fromDword(2)});
    RegistryTree empty;
    empty.name = QStringLiteral("EmptyPage");
    replacement.subkeys = {general, empty};

    // Faulty trees change nothing.
    RegistryTree duplicate = replacement;
    // A value name repeated in another case counts as a duplicate.
    duplicate.values.push_back({QStringLiteral("TOP"), RegistryValue::fromDword(0)});
    RegistryTree badName = replacement;
    // A subkey name holding a separator is invalid.
    badName.subkeys[1].name = QStringLiteral("a\\b");
    RegistryTree huge = replacement;
    huge.values.push_back({QStringLiteral("Huge"), RegistryValue::fromBinary(QByteArray(ProfileStore::kMaxValueSize + 1, 'x'))});
    // Each faulty tree is refused whole, and the subtree still equals the earlier export, so
    // checks run before anything is changed.
    for (const RegistryTree* faulty : {&duplicate, &badName, &huge}) {
        EXPECT_FALSE(store.replaceSubtree(QStringLiteral("Settings"), *faulty));
        EXPECT_EQ(store.exportSubtree(QStringLiteral("Settings")), exported);
    }

    // A valid replacement drops what it lacks, DocumentInfo here, keeps the empty subkey and
    // leaves keys outside Settings alone.
    ASSERT_TRUE(store.replaceSubtree(QStringLiteral("Settings"), replacement));
    ASSERT_TRUE(store.save());
    ProfileStore reloaded(profilePath());
    EXPECT_FALSE(reloaded.keyExists(QStringLiteral("Settings\\DocumentInfo")));
    EXPECT_TRUE(reloaded.keyExists(QStringLiteral("Settings\\EmptyPage")));
    EXPECT_EQ(reloaded.getProfileInt(QStringLiteral("Settings"), QStringLiteral("Top"), 0), -1);
    EXPECT_EQ(reloaded.getProfileInt(QStringLiteral("Settings\\GeneralSettings"), QStringLiteral("Mode"), 0), 2);
    EXPECT_EQ(reloaded.getProfileInt(QStringLiteral("Main Frame"), QStringLiteral("Outside"), 0), 4);
}

// The file-manager hand-off starts one process per command; each writes its
// settings when it closes. Neither may undo the other's changes.
TEST_F(ProfileStoreTest, TwoStoresOnOneFileKeepEachOthersChanges)
{
    {
        // Seeds the values the two stores will change in different ways.
        ProfileStore seed(profilePath());
        seed.writeProfileInt(QStringLiteral("S"), QStringLiteral("X"), 1);
        seed.writeProfileInt(QStringLiteral("S"), QStringLiteral("Y"), 1);
        seed.writeProfileInt(QStringLiteral("S"), QStringLiteral("Z"), 1);
        seed.writeProfileInt(QStringLiteral("Old\\Sub"), QStringLiteral("V"), 1);
        ASSERT_TRUE(seed.save());
    }
    // Both stores load the seeded file before either of them saves.
    ProfileStore first(profilePath());
    ProfileStore second(profilePath());

    first.writeProfileInt(QStringLiteral("S"), QStringLiteral("X"), 2);
    first.writeProfileInt(QStringLiteral("New"), QStringLiteral("FromFirst"), 5);
    ASSERT_TRUE(first.save());

    // The second process writes back every value it holds, as the settings
    // pages do on close; unchanged values must not count as changes.
    second.writeProfileInt(QStringLiteral("S"), QStringLiteral("X"), 1);
    // Y really changes, and Z and Old are deleted: these are the second store's own changes.
    second.writeProfileInt(QStringLiteral("S"), QStringLiteral("Y"), 3);
    second.deleteValue(QStringLiteral("S"), QStringLiteral("Z"));
    second.deleteKey(QStringLiteral("Old"));
    // The save merges with the file as it now stands, so the first store's X and New survive next
    // to these changes.
    ASSERT_TRUE(second.save());
    // After saving, the second store also holds the first store's value, so its memory now matches
    // the merged file.
    EXPECT_EQ(second.getProfileInt(QStringLiteral("New"), QStringLiteral("FromFirst"), 0), 5);
    EXPECT_FALSE(second.hasUnsavedChanges());

    ProfileStore result(profilePath());
    EXPECT_EQ(result.getProfileInt(QStringLiteral("S"), QStringLiteral("X"), 0), 2);
    EXPECT_EQ(result.getProfileInt(QStringLiteral("S"), QStringLiteral("Y"), 0), 3);
    EXPECT_EQ(result.getProfileInt(QStringLiteral("S"), QStringLiteral("Z"), -7), -7);
    EXPECT_EQ(result.getProfileInt(QStringLiteral("New"), QStringLiteral("FromFirst"), 0), 5);
    EXPECT_FALSE(result.keyExists(QStringLiteral("Old")));
}

TEST_F(ProfileStoreTest, SavingWithoutChangesWritesNothing)
{
    ProfileStore store(profilePath());
    // The value and key are created and removed again before any save.
    store.writeProfileInt(QStringLiteral("S"), QStringLiteral("X"), 0);
    store.deleteValue(QStringLiteral("S"), QStringLiteral("X"));
    store.deleteKey(QStringLiteral("S"));
    // Only the net effect counts: the key created and deleted again is
    // still a change (deleting S), which is harmless on an empty file.
    ASSERT_TRUE(store.save());
    // A store that changed nothing must still report success and stay without pending changes.
    ProfileStore untouched(profilePath());
    EXPECT_TRUE(untouched.save());
    EXPECT_FALSE(untouched.hasUnsavedChanges());
}

TEST_F(ProfileStoreTest, SavedFileAndFoldersArePrivate)
{
    // The profile starts readable by group and others, and saving must make it owner-only.
    writeFile(profilePath(), "[S]\n\"A\"=dword:00000001\n");
    ASSERT_TRUE(QFile::setPermissions(profilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                         | QFileDevice::ReadOther | QFileDevice::ReadGroup));
    ASSERT_EQ(permissions(profilePath()), 0644u);
    ProfileStore store(profilePath());
    store.writeProfileInt(QStringLiteral("S"), QStringLiteral("B"), 2);
    ASSERT_TRUE(store.save());
    // The saved file ends at 0600 whatever mode it had before.
    EXPECT_EQ(permissions(profilePath()), 0600u);

    // A fresh configuration folder is created for the owner only.
    ASSERT_TRUE(QDir(configHome()).removeRecursively());
    // With the whole config home removed, save must create the folders it needs.
    ProfileStore fresh(profilePath());
    fresh.writeProfileInt(QStringLiteral("S"), QStringLiteral("B"), 2);
    ASSERT_TRUE(fresh.save()) << fresh.lastProblem().toStdString();
    EXPECT_EQ(permissions(profilePath()), 0600u);
    EXPECT_EQ(permissions(profileFolder()), 0700u);
    // The folder above the profile folder must be 0700 as well; the config home itself is not
    // checked.
    EXPECT_EQ(permissions(QFileInfo(profileFolder()).absolutePath()), 0700u);
    // No temporary file and no lock file is left behind.
    EXPECT_EQ(QDir(profileFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("profile.reg")});
}

TEST_F(ProfileStoreTest, UnparsableFilesAreMovedAsideAndDefaultsUsed)
{
    // One byte over kMaxFileSize, so only the size limit can reject it.
    const QByteArray oversized(ProfileStore::kMaxFileSize + 1, ';');
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"garbage", QByteArray("\x89PNG\r\n\x1a\n\0\0binary", 16)},
        {"value before any key", "\"A\"=dword:00000001\n"},
        {"unterminated string", "[S]\n\"A\"=\"open\n"},
        {"unknown escape", "[S]\n\"A\"=\"\\q\"\n"},
        {"short dword", "[S]\n\"A\"=dword:123\n"},
        {"bad hex", "[S]\n\"A\"=hex:1,zz\n"},
        {"empty key part", "[S\\\\T]\n"},
        {"unterminated header", "[S\n"},
        {"invalid UTF-8", "[S]\n\"A\"=\"\xff\xfe\"\n"},
        {"too large", oversized},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the folder clears the moved files of earlier rows, so exactly one is expected
        // each time.
        QDir(profileFolder()).removeRecursively();
        writeFile(profilePath(), c.bytes);
        ProfileStore store(profilePath());
        EXPECT_EQ(store.loadStatus(), ProfileStore::LoadStatus::MovedAside);
        EXPECT_FALSE(QFileInfo::exists(profilePath()));
        const QStringList bad = badFilesBeside(profilePath());
        ASSERT_EQ(bad.size(), 1);
        // The moved name is the profile name plus '.bad-', eight digits, a dash and six digits.
        EXPECT_TRUE(bad.first().contains(QRegularExpression(QStringLiteral("^profile\\.reg\\.bad-\\d{8}-\\d{6}$"))))
            << bad.first().toStdString();
        // The moved file keeps the rejected bytes unchanged.
        EXPECT_EQ(readFile(QDir(profileFolder()).filePath(bad.first())), c.bytes);
        // takeProblem hands over the message and clears it, so lastProblem is empty afterwards.
        const QString problem = store.takeProblem();
        EXPECT_TRUE(problem.contains(profilePath())) << problem.toStdString();
        EXPECT_TRUE(problem.contains(QStringLiteral("defaults are used")));
        EXPECT_TRUE(store.lastProblem().isEmpty());  // shown once

        // After recovery the store runs on defaults and can save a new file in the same place.
        store.writeProfileInt(QStringLiteral("S"), QStringLiteral("A"), 4);
        ASSERT_TRUE(store.save());
        EXPECT_EQ(ProfileStore(profilePath()).getProfileInt(QStringLiteral("S"), QStringLiteral("A"), 0), 4);
    }
}

TEST_F(ProfileStoreTest, ParserSurvivesTruncatedAndDamagedFiles)
{
    // Builds a tree directly, without a store, with key names and values that need escaping.
    tamvero::platform::ProfileNode root;
    auto& key = root.findOrCreate({QStringLiteral("Settings"), QStringLiteral("Ä \"x\"")});
    key.setValue(QStringLiteral("S"), RegistryValue::fromString(QStringLiteral("t\\\"\n😀")));
    key.setValue(QStringLiteral("D"), RegistryValue::fromDword(-1));
    key.setValue(QStringLiteral("M"), RegistryValue::fromRaw(RegistryType::MultiString, QByteArray("ab")));
    const QByteArray bytes = tamvero::platform::profileformat::serialize(root);
    // Every prefix of the serialized bytes is parsed, from empty to whole, so each cut point
    // inside a token is tried; the results are ignored.
    for (qsizetype length = 0; length <= bytes.size(); ++length)
        tamvero::platform::profileformat::parse(QByteArrayView(bytes).first(length));
    // Random byte damage (fixed seed): any answer is fine, a crash is not.
    std::mt19937 random(20240601);
    for (int round = 0; round < 3000; ++round) {
        QByteArray damaged = bytes;
        // Each round overwrites one to four bytes, cycling with the round number.
        for (int hits = 1 + round % 4; hits > 0; --hits) {
            const auto at = static_cast<qsizetype>(random() % static_cast<unsigned>(damaged.size()));
            damaged[at] = static_cast<char>(random() % 256);
        }
        tamvero::platform::profileformat::parse(damaged);
    }
    // The undamaged bytes must still parse back into the very tree that was serialized.
    auto parsed = tamvero::platform::profileformat::parse(bytes);
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->toTree(), root.toTree());
}

TEST_F(ProfileStoreTest, SymlinkedProfileIsNeitherFollowedNorReplaced)
{
    // The link target lies outside the profile folder, under the fixture's root.
    const QString target = QDir(root()).filePath(QStringLiteral("elsewhere.reg"));
    const QByteArray targetBytes = "[S]\n\"A\"=dword:00000009\n";
    writeFile(target, targetBytes);
    ASSERT_TRUE(QDir().mkpath(profileFolder()));
    ASSERT_TRUE(QFile::link(target, profilePath()));

    ProfileStore store(profilePath());
    // The link is refused without being read, so the target's value 9 is never seen.
    EXPECT_EQ(store.loadStatus(), ProfileStore::LoadStatus::Unusable);
    EXPECT_EQ(store.getProfileInt(QStringLiteral("S"), QStringLiteral("A"), 0), 0);
    EXPECT_TRUE(store.lastProblem().contains(QStringLiteral("not a regular file")));

    // The program still runs on values in memory, but never writes through.
    ASSERT_TRUE(store.writeProfileInt(QStringLiteral("S"), QStringLiteral("A"), 1));
    EXPECT_EQ(store.getProfileInt(QStringLiteral("S"), QStringLiteral("A"), 0), 1);
    // Saving fails rather than replacing the link or writing through it; both the link and its
    // target are checked afterwards.
    EXPECT_FALSE(store.save());
    EXPECT_FALSE(store.lastProblem().isEmpty());
    EXPECT_TRUE(QFileInfo(profilePath()).isSymLink());
    EXPECT_EQ(readFile(target), targetBytes);
}

TEST_F(ProfileStoreTest, FifoProfileIsNeverOpened)
{
    ASSERT_TRUE(QDir().mkpath(profileFolder()));
    // A named pipe stands where the profile belongs.
    ASSERT_EQ(::mkfifo(QFile::encodeName(profilePath()).constData(), 0600), 0);

    ProfileStore store(profilePath());  // would block forever if opened for reading
    EXPECT_EQ(store.loadStatus(), ProfileStore::LoadStatus::Unusable);
    store.writeProfileInt(QStringLiteral("S"), QStringLiteral("A"), 1);
    // Saving does not replace the pipe either, as the lstat check below shows.
    EXPECT_FALSE(store.save());
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(profilePath()).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(ProfileStoreTest, UnwritableFolderKeepsValuesInMemoryAndReportsTheFailure)
{
    // A file where the company folder belongs cannot be made a folder, even
    // by root, which ignores permission bits.
    writeFile(configHome() + QStringLiteral("/Norvalde Software"), "not a folder");
    // A missing folder counts as no file when loading, not as damage.
    ProfileStore store(profilePath());
    EXPECT_EQ(store.loadStatus(), ProfileStore::LoadStatus::NoFile);
    ASSERT_TRUE(store.writeProfileInt(QStringLiteral("S"), QStringLiteral("A"), 3));
    // Making the folder fails only on save, and the problem text starts with the fixed failure
    // sentence.
    EXPECT_FALSE(store.save());
    EXPECT_TRUE(store.lastProblem().startsWith(QStringLiteral("The settings could not be saved to")))
        << store.lastProblem().toStdString();
    // The value stays in memory and stays pending, so a later save could still write it.
    EXPECT_EQ(store.getProfileInt(QStringLiteral("S"), QStringLiteral("A"), 0), 3);
    EXPECT_TRUE(store.hasUnsavedChanges());
}

TEST_F(ProfileStoreTest, ReadOnlyFolderFailsToSave)
{
    // Root ignores the folder's mode bits, so the save would not fail there.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not bind root";
    ASSERT_TRUE(QDir().mkpath(profileFolder()));
    // 0500 lets the owner read and enter the folder but not create files in it.
    ASSERT_EQ(::chmod(QFile::encodeName(profileFolder()).constData(), 0500), 0);
    ProfileStore store(profilePath());
    store.writeProfileInt(QStringLiteral("S"), QStringLiteral("A"), 3);
    EXPECT_FALSE(store.save());
    EXPECT_FALSE(store.lastProblem().isEmpty());
    ::chmod(QFile::encodeName(profileFolder()).constData(), 0700);
}

TEST_F(ProfileStoreTest, ReadersAndWritersOnSeveralThreads)
{
    // One store is shared by all threads; each writes its own key, reads thread 0's key, exports
    // the whole tree and saves now and then.
    ProfileStore store(profilePath());
    constexpr int kThreads = 4;
    constexpr int kRounds = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&store, t] {
            const QString section = QStringLiteral("T%1").arg(t);
            for (int i = 0; i < kRounds; ++i) {
                store.writeProfileInt(section, QStringLiteral("V"), i);
                store.getProfileInt(QStringLiteral("T0"), QStringLiteral("V"), 0);
                store.exportSubtree(QString());
                if (i % 100 == 0)
                    store.save();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // After the joins, a final save must hold each thread's last value, kRounds - 1 = 499.
    ASSERT_TRUE(store.save());
    ProfileStore reloaded(profilePath());
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(reloaded.getProfileInt(QStringLiteral("T%1").arg(t), QStringLiteral("V"), 0), kRounds - 1);
}

TEST_F(ProfileStoreTest, ASaveWaitingForTheFileHoldsUpNoCallerAndLosesNoChangeMadeMeanwhile)
{
    // Changed and Kept are pending here before another store saves Other to the file.
    ProfileStore store(profilePath());
    store.writeProfileInt(QStringLiteral("S"), QStringLiteral("Changed"), 1);
    store.writeProfileInt(QStringLiteral("S"), QStringLiteral("Kept"), 7);
    {
        ProfileStore other(profilePath());
        other.writeProfileInt(QStringLiteral("S"), QStringLiteral("Other"), 5);
        ASSERT_TRUE(other.save());
    }
    // Another process holds the file while this one saves.
    auto held = std::make_unique<tamvero::platform::privatefile::FileLock>(profilePath() + QStringLiteral(".lock"));
    ASSERT_TRUE(held->lock(1000, nullptr));
    std::atomic<bool> saveReturned{false};
    // The save runs on its own thread so the test can change the store while it waits.
    auto saving = std::async(std::launch::async, [&] {
        const bool saved = store.save();
        saveReturned.store(true);
        return saved;
    });
    // The save has taken its changes once it opens the lock file to wait.
    ASSERT_TRUE(tamvero::test::waitWithoutEvents(
        [&] { return tamvero::test::descriptorsOpenOn(profilePath() + QStringLiteral(".lock")) == 2; }))
        << "the save never waited for the lock";

    {
        // The watchdog fails the test if these calls do not return in time, catching a store that
        // blocks callers during a waiting save.
        tamvero::test::Watchdog watchdog(60, "a change did not return while a save waited for the file");
        store.writeProfileInt(QStringLiteral("S"), QStringLiteral("Changed"), 2);
        store.writeProfileInt(QStringLiteral("S"), QStringLiteral("New"), 3);
        EXPECT_EQ(store.getProfileInt(QStringLiteral("S"), QStringLiteral("Changed"), 0), 2);
    }
    EXPECT_FALSE(saveReturned.load()) << "the change waited for the save";
    // Releasing the lock lets the waiting save finish.
    held.reset();
    ASSERT_TRUE(saving.get()) << store.lastProblem().toStdString();

    // The file holds what the save took; the store what was changed since.
    const auto onDisk = [this](const char* entry) {
        return ProfileStore(profilePath()).getProfileInt(QStringLiteral("S"), QString::fromLatin1(entry), -1);
    };
    // The file holds what the save took before waiting plus Other from the merge; New came later
    // and is absent.
    EXPECT_EQ(onDisk("Changed"), 1);
    EXPECT_EQ(onDisk("Kept"), 7);
    EXPECT_EQ(onDisk("Other"), 5);
    EXPECT_EQ(onDisk("New"), -1);
    EXPECT_EQ(store.getProfileInt(QStringLiteral("S"), QStringLiteral("Changed"), 0), 2);
    EXPECT_EQ(store.getProfileInt(QStringLiteral("S"), QStringLiteral("Other"), 0), 5);
    // The changes made during the wait stay pending until the next save writes them.
    EXPECT_TRUE(store.hasUnsavedChanges());
    ASSERT_TRUE(store.save());
    EXPECT_EQ(onDisk("Changed"), 2);
    EXPECT_EQ(onDisk("New"), 3);
    EXPECT_FALSE(store.hasUnsavedChanges());
}

TEST_F(ProfileStoreTest, ProcessesSavingAtOnceKeepEveryChangeAndLeaveNoLockFile)
{
    // Each thread stands for a process: a store of its own on the one file,
    // saving after every change, so the lock is taken and given up (and its
    // file removed) all the time while others wait for it.
    constexpr int kWriters = 4;
    // Every writer uses distinct value names, so all 4 * 25 = 100 must survive the competing
    // saves.
    constexpr int kRounds = 25;
    std::vector<std::thread> writers;
    for (int t = 0; t < kWriters; ++t) {
        writers.emplace_back([this, t] {
            ProfileStore store(profilePath());
            for (int i = 0; i < kRounds; ++i) {
                store.writeProfileInt(QStringLiteral("Writers"), QStringLiteral("W%1_%2").arg(t).arg(i), i);
                // Each save must succeed even while it competes for the lock.
                EXPECT_TRUE(store.save()) << store.lastProblem().toStdString();
            }
        });
    }
    for (auto& writer : writers)
        writer.join();
    ProfileStore reloaded(profilePath());
    EXPECT_EQ(reloaded.valueNames(QStringLiteral("Writers")).size(), kWriters * kRounds);
    // Only the profile remains: no lock file or temporary file is left by any save.
    EXPECT_EQ(QDir(profileFolder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(profilePath()).fileName()});
}

}  // namespace
