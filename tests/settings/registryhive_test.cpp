// Settings files are real registry hives: what we write must be readable by
// an independent hive reader, and what we read must survive broken files.
#include "platform/registryhive.h"
#include "support/corpus.h"
#include "support/isolatedxdg.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace Qt::StringLiterals;
using tamvero::platform::readRegistryHive;
using tamvero::platform::RegistryTree;
using tamvero::platform::RegistryType;
using tamvero::platform::RegistryValue;
using tamvero::platform::writeRegistryHive;

// Fixture with a path helper, an optional run of the external reader and a sample tree covering
// the value kinds the tests need.
class RegistryHiveTest : public tamvero::test::IsolatedXdgTest {
protected:
    QString path(const QString& name) const { return root() + u"/"_s + name; }

    // The text hivexget prints for one value, or nullopt when it is not installed.
    std::optional<QString> hivexget(const QString& file, const QString& key, const QString& value)
    {
        const QString program = QStandardPaths::findExecutable(u"hivexget"_s);
        if (program.isEmpty())
            return std::nullopt;
        QProcess process;
        process.start(program, {file, key, value});
        // EXPECT rather than ASSERT, because gtest allows fatal assertions only in functions
        // returning void.
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        // Trimmed to drop the newline the reader prints after the value.
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    // Sample with a root DWORD, a non-ASCII string, an unnamed value, a key name holding '&', a
    // 5000-byte binary, a negative DWORD and an empty subkey; the limits test relies on the blob
    // and on GeneralSettings holding three values.
    static RegistryTree sampleTree()
    {
        RegistryTree tree;
        tree.name = u"Settings"_s;
        tree.values.push_back({u"Version"_s, RegistryValue::fromDword(5)});
        RegistryTree general;
        general.name = u"GeneralSettings"_s;
        general.values.push_back({u"GeneralSettings_BuildMode"_s, RegistryValue::fromDword(1)});
        general.values.push_back({u"GeneralSettings_DestinationPDFFileNameString"_s,
                                  RegistryValue::fromString(u"Bericht \u00fcber \u2713"_s)});
        // The empty name is the key's unnamed default value.
        general.values.push_back({u""_s, RegistryValue::fromString(u"default value"_s)});
        RegistryTree header;
        header.name = u"PDFPageHeader&Footer"_s;
        header.values.push_back({u"PDFPageHeader&Footer_Margin"_s, RegistryValue::fromString(u"12.500"_s)});
        header.values.push_back({u"Blob"_s, RegistryValue::fromBinary(QByteArray(5000, '\x7f'))});
        // A negative DWORD must come back equal after a round trip.
        header.values.push_back({u"Negative"_s, RegistryValue::fromDword(-3)});
        RegistryTree nested;
        nested.name = u"Inner"_s;
        // An empty subkey must survive with no values and no subkeys.
        header.subkeys.push_back(nested);
        tree.subkeys.push_back(general);
        tree.subkeys.push_back(header);
        return tree;
    }
};

TEST_F(RegistryHiveTest, EmptyHiveImageHasValidHeaderChecksumAndOpens)
{
    const QByteArray image = tamvero::platform::emptyHiveImage(u"Settings"_s);
    // The test expects 0x2000 bytes, with a header block and the first hbin beginning at 0x1000.
    ASSERT_EQ(image.size(), 0x2000);
    EXPECT_TRUE(image.startsWith("regf"));
    EXPECT_EQ(image.mid(0x1000, 4), QByteArray("hbin"));
    quint32 checksum = 0;
    // The header checksum is the XOR of the 127 dwords in bytes 0 to 0x1FB, compared below with
    // the dword stored at 0x1FC.
    for (int at = 0; at < 0x1FC; at += 4) {
        quint32 word = 0;
        // memcpy reads each dword without an unaligned pointer access into the byte array.
        std::memcpy(&word, image.constData() + at, 4);
        checksum ^= word;
    }
    quint32 stored = 0;
    std::memcpy(&stored, image.constData() + 0x1FC, 4);
    EXPECT_EQ(checksum, stored);

    tamvero::test::writeFile(path(u"empty.upr"_s), image);
    const auto tree = readRegistryHive(path(u"empty.upr"_s));
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->name, u"Settings"_s);
    EXPECT_TRUE(tree->values.empty());
    EXPECT_TRUE(tree->subkeys.empty());
}

TEST_F(RegistryHiveTest, RoundTripKeepsEveryValueAndAnIndependentReaderAgrees)
{
    const RegistryTree tree = sampleTree();
    QString error;
    // On failure the writer's message lands in error and is printed with the failed assert.
    ASSERT_TRUE(writeRegistryHive(path(u"a.upr"_s), tree, &error)) << error.toStdString();
    const auto read = readRegistryHive(path(u"a.upr"_s), &error);
    ASSERT_TRUE(read) << error.toStdString();
    // Whole-tree equality: names, value order, types and data must all match.
    EXPECT_EQ(*read, tree);

    const auto buildMode = hivexget(path(u"a.upr"_s), u"GeneralSettings"_s,
                                    u"GeneralSettings_BuildMode"_s);
    ASSERT_TRUE(buildMode.has_value()) << "hivexget is missing; scripts/install-deps.sh installs it";
    EXPECT_EQ(*buildMode, u"1"_s);
    // Decoded as UTF-8, the reader's output matches the non-ASCII string, so the stored text is
    // readable outside our own code.
    EXPECT_EQ(*hivexget(path(u"a.upr"_s), u"GeneralSettings"_s,
                        u"GeneralSettings_DestinationPDFFileNameString"_s),
              u"Bericht \u00fcber \u2713"_s);
    EXPECT_EQ(*hivexget(path(u"a.upr"_s), u"PDFPageHeader&Footer"_s,
                        u"PDFPageHeader&Footer_Margin"_s),
              u"12.500"_s);
    // "\\" names the root key for hivexget, where Version sits.
    EXPECT_EQ(*hivexget(path(u"a.upr"_s), u"\\"_s, u"Version"_s), u"5"_s);
}

TEST_F(RegistryHiveTest, AnyValueTypeCodeIsReadAndWrittenAsItIs)
{
    // Codes past the registry's named types, as a crafted or foreign file
    // may hold them: each is kept as raw data of that type.
    const std::vector<std::pair<const char*, quint32>> codes = {
        {"last named", 11}, {"first unnamed", 12}, {"past a small enum", 16},
        {"large", 0x12345678u}, {"sign bit", 0x80000000u}, {"all ones", 0xFFFFFFFFu},
    };
    RegistryTree tree;
    tree.name = u"Settings"_s;
    tree.values.push_back({u"Odd"_s, RegistryValue::fromDword(7)});
    ASSERT_TRUE(writeRegistryHive(path(u"plain.upr"_s), tree));
    // The writer's bytes for a tree holding a single DWORD named "Odd".
    const QByteArray plain = tamvero::test::readFile(path(u"plain.upr"_s));
    // The value's record: "vk", name length, data length, data offset, type
    // code, flags, spare, name.
    const qsizetype record = plain.indexOf(QByteArray("vk\x03\x00", 4));
    ASSERT_GT(record, 0);
    ASSERT_EQ(plain.mid(record + 20, 3), QByteArray("Odd"));

    for (const auto& [name, code] : codes) {
        SCOPED_TRACE(name);
        // Crafted: the type code patched into a file the writer made.
        QByteArray crafted = plain;
        // The code is written low byte first, e.g. 0x12345678 becomes the bytes 78 56 34 12.
        for (int i = 0; i < 4; ++i)
            crafted[record + 12 + i] = char((code >> (8 * i)) & 0xFF);
        tamvero::test::writeFile(path(u"crafted.upr"_s), crafted);
        QString error;
        auto read = readRegistryHive(path(u"crafted.upr"_s), &error);
        ASSERT_TRUE(read) << error.toStdString();
        ASSERT_EQ(read->values.size(), 1u);
        EXPECT_EQ(quint32(read->values.front().value.type), code);
        // The data of 7 comes back as its four raw bytes, whatever the type code.
        EXPECT_EQ(read->values.front().value.data, QByteArray("\x07\x00\x00\x00", 4));

        // Written by us: the same code comes back.
        RegistryTree odd;
        odd.name = u"Settings"_s;
        // fromRaw takes any 32-bit code cast to RegistryType, including ones with no name.
        odd.values.push_back({u"Odd"_s, RegistryValue::fromRaw(RegistryType(code), QByteArray("data"))});
        ASSERT_TRUE(writeRegistryHive(path(u"odd.upr"_s), odd, &error)) << error.toStdString();
        read = readRegistryHive(path(u"odd.upr"_s), &error);
        ASSERT_TRUE(read) << error.toStdString();
        EXPECT_EQ(*read, odd);
    }
}

TEST_F(RegistryHiveTest, BrokenOrForeignFilesAreRefusedWhole)
{
    ASSERT_TRUE(writeRegistryHive(path(u"good.upr"_s), sampleTree()));
    const QByteArray good = tamvero::test::readFile(path(u"good.upr"_s));

    // Each variant changes one thing in a file that reads correctly.
    QByteArray badChecksum = good;
    // Bits are flipped at 0x30, inside the checksummed header, so the stored checksum no longer
    // matches.
    badChecksum[0x30] = char(badChecksum[0x30] ^ 0x55);
    QByteArray badBin = good;
    // Breaks the "hbin" signature at the start of the first bin.
    badBin[0x1000] = 'X';
    QByteArray badRootOffset = good;
    badRootOffset[0x24] = 0x08;
    QByteArray cellSizesZeroed = good;
    // Zeroes bytes 0x1020 to 0x10FF inside the first bin, where the case name says the cell sizes
    // lie.
    for (int at = 0x1020; at < 0x1100; ++at)
        cellSizesZeroed[at] = 0;

    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"empty", QByteArray()},
        {"text", QByteArray("Windows Registry Editor Version 5.00\r\n")},
        {"truncated", good.left(0x1800)},
        {"header only", good.left(0x1000)},
        {"bad checksum", badChecksum},
        {"bad bin", badBin},
        {"root not a key", badRootOffset},
        {"zeroed cells", cellSizesZeroed},
    };
    for (const auto& [name, bytes] : cases) {
        tamvero::test::writeFile(path(u"bad.upr"_s), bytes);
        QString error;
        EXPECT_FALSE(readRegistryHive(path(u"bad.upr"_s), &error)) << name;
        // Each refusal must also come with a message.
        EXPECT_FALSE(error.isEmpty()) << name;
    }

    EXPECT_FALSE(readRegistryHive(path(u"missing.upr"_s)));
    EXPECT_FALSE(readRegistryHive(root()));  // a folder
    const QByteArray fifo = QFile::encodeName(path(u"fifo.upr"_s));
    // mkfifo makes a named pipe; in POSIX, opening one for reading waits for a writer, so the
    // reader must refuse it before that wait.
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    EXPECT_FALSE(readRegistryHive(path(u"fifo.upr"_s)));  // refused without blocking

    // The corpus's PDF and PNG files are not hives, so each must be refused.
    const QString corpus = tamvero::test::corpusDir();
    ASSERT_FALSE(corpus.isEmpty());
    int read = 0;
    for (const QString& folder : {u"/pdf"_s, u"/png"_s}) {
        for (const QFileInfo& file : QDir(corpus + folder).entryInfoList(QDir::Files)) {
            // Files over 4 MiB are skipped.
            if (file.size() <= 4 * 1024 * 1024) {
                EXPECT_FALSE(readRegistryHive(file.filePath())) << file.fileName().toStdString();
                ++read;
            }
        }
    }
    // More than 300 files must have been read, so an empty or missing corpus folder cannot pass
    // quietly.
    EXPECT_GT(read, 300);
}

TEST_F(RegistryHiveTest, LimitsRefuseDeepWideAndLargeHives)
{
    RegistryTree deep;
    deep.name = u"Settings"_s;
    RegistryTree* level = &deep;
    // Ten nested levels below the Settings root, named Level0 to Level9.
    for (int i = 0; i < 10; ++i) {
        level->subkeys.push_back(RegistryTree{u"Level"_s + QString::number(i), {}, {}});
        // Each push goes into the newest child's own vector, so the pointer into its parent's
        // vector stays valid.
        level = &level->subkeys.back();
    }
    ASSERT_TRUE(writeRegistryHive(path(u"deep.upr"_s), deep));
    tamvero::platform::HiveReadLimits limits;
    EXPECT_TRUE(readRegistryHive(path(u"deep.upr"_s), nullptr, limits));
    // A depth limit of 9 is one below the ten nested levels and refuses the file.
    limits.maxDepth = 9;
    EXPECT_FALSE(readRegistryHive(path(u"deep.upr"_s), nullptr, limits));

    // Reset to the defaults before each case so that only one limit differs.
    limits = {};
    // The tree has eleven keys in all, more than five.
    limits.maxKeys = 5;
    EXPECT_FALSE(readRegistryHive(path(u"deep.upr"_s), nullptr, limits));

    const RegistryTree sample = sampleTree();
    ASSERT_TRUE(writeRegistryHive(path(u"sample.upr"_s), sample));
    limits = {};
    limits.maxValueSize = 4000;  // the 5000-byte blob
    EXPECT_FALSE(readRegistryHive(path(u"sample.upr"_s), nullptr, limits));
    limits = {};
    // GeneralSettings holds three values, more than two.
    limits.maxEntriesPerKey = 2;
    EXPECT_FALSE(readRegistryHive(path(u"sample.upr"_s), nullptr, limits));
    limits = {};
    // The sample file is bigger than 0x1000, the header block alone being that size.
    limits.maxFileSize = 0x1000;
    EXPECT_FALSE(readRegistryHive(path(u"sample.upr"_s), nullptr, limits));
}

TEST_F(RegistryHiveTest, FailedWriteLeavesTheExistingFileUntouched)
{
    const QString target = path(u"keep.upr"_s);
    tamvero::test::writeFile(target, "old contents");

    RegistryTree tooLarge;
    tooLarge.name = u"Settings"_s;
    tooLarge.values.push_back({u"Huge"_s, RegistryValue::fromBinary(QByteArray(1040000, 'x'))});
    QString error;
    // The single 1040000-byte value makes the write fail.
    EXPECT_FALSE(writeRegistryHive(target, tooLarge, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(tamvero::test::readFile(target), QByteArray("old contents"));
    // No side file from the failed write is left beside the original.
    EXPECT_EQ(QDir(root()).entryList(QDir::Files), QStringList{u"keep.upr"_s});

    // A folder that does not exist (a regular file stands in its place).
    EXPECT_FALSE(writeRegistryHive(target + u"/inside.upr"_s, sampleTree()));
    EXPECT_EQ(tamvero::test::readFile(target), QByteArray("old contents"));

    // Success replaces it.
    ASSERT_TRUE(writeRegistryHive(target, sampleTree()));
    EXPECT_TRUE(tamvero::test::readFile(target).startsWith("regf"));
}

}  // namespace
