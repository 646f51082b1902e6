// The checks of the tool pages, with their texts and captions.
#include "tools/toolchecks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace tamvero::tools;
using namespace Qt::StringLiterals;

namespace {

// The name and location refusal texts are compared in several table rows below, so each is held
// once here and must match the checker's text exactly, line breaks included.
const QString kBadName = u"Current destination PDF file name is invalid,\nplease enter destination PDF file name again."_s;
const QString kBadLocation =
    u"Current destination PDF file location is invalid,\nplease set location of destination PDF file again."_s;

// Creates or truncates the file and fills it with `bytes` copies of 'x'; because ASSERT_TRUE is
// used in a void helper, a failed open ends only this helper, and the calling test goes on.
void touch(const QString& path, int bytes = 10)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(bytes, 'x'));
}

// A refusal comes back as a ToolCheck that tests true and carries text and caption, and acceptance
// tests false: Merge needs at least two sources, while Split, Extract and Remove need at least
// one.
TEST(ToolChecks, SourceCountPerTool)
{
    EXPECT_EQ(CheckSourceCount(ToolKind::Merge, 1)->text, u"Please select at least 2 source PDF files."_s);
    EXPECT_EQ(CheckSourceCount(ToolKind::Merge, 1)->caption, u"PDF File Merger"_s);
    EXPECT_FALSE(CheckSourceCount(ToolKind::Merge, 2));
    for (ToolKind k : {ToolKind::Split, ToolKind::Extract, ToolKind::Remove}) {
        EXPECT_EQ(CheckSourceCount(k, 0)->text, u"Please select source PDF file."_s);
        EXPECT_FALSE(CheckSourceCount(k, 1));
    }
    // The caption depends on the tool kind: "PDF File Merger" for Merge and "PDF Page Remover" for
    // Remove.
    EXPECT_EQ(CheckSourceCount(ToolKind::Remove, 0)->caption, u"PDF Page Remover"_s);
}

// Each row runs ValidateDestination and either expects a refusal text or expects acceptance with
// the built path, folder + "/" + trimmed name + ".pdf"; for example "  out  " in " folder " gives
// folder/out.pdf.
TEST(ToolChecks, DestinationTable)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    // These folders exist on disk, so the table can show that a location is accepted because it
    // exists, even when its name holds '|', ':' or a trailing dot.
    QDir().mkpath(folder + u"/ends."_s);
    QDir().mkpath(folder + u"/x|y: z"_s);
    struct Case {
        ToolKind kind;
        // For Split, mode 0 does not check the name at all (an empty name yields "/.pdf" and "a?"
        // passes), while mode 1 checks it like a name.
        int nameMode;
        QString name, location;
        QString text;  // empty: accepted
        QString path;
    };
    const std::vector<Case> cases = {
        {ToolKind::Merge, 0, u"  out  "_s, u" "_s + folder + u" "_s, {}, folder + u"/out.pdf"_s},
        {ToolKind::Merge, 0, u""_s, folder, u"Please enter destination PDF file name."_s, {}},
        {ToolKind::Merge, 0, u"out"_s, u"  "_s, u"Please set location of destination PDF file."_s, {}},
        {ToolKind::Merge, 0, u"a?b"_s, folder, kBadName, {}},
        {ToolKind::Merge, 0, u"a/b"_s, folder, kBadName, {}},
        // Names refuse the characters every new-name check refuses.
        {ToolKind::Merge, 0, u"a:b"_s, folder, kBadName, {}},
        {ToolKind::Merge, 0, u"a*b"_s, folder, kBadName, {}},
        {ToolKind::Merge, 0, u"a\\b"_s, folder, kBadName, {}},
        {ToolKind::Merge, 0, u"a.b (2), c"_s, folder, {}, folder + u"/a.b (2), c.pdf"_s},
        // A location is any existing folder, whatever characters its name holds.
        {ToolKind::Merge, 0, u"out"_s, folder + u"/x|y: z"_s, {}, folder + u"/x|y: z/out.pdf"_s},
        {ToolKind::Merge, 0, u"out"_s, folder + u"/x|y"_s, kBadLocation, {}},
        {ToolKind::Merge, 0, u"out"_s, folder + u"/missing"_s, kBadLocation, {}},
        // A folder whose name ends in a dot is that folder: no dots are cut.
        {ToolKind::Merge, 0, u"out"_s, folder + u"/ends."_s, {}, folder + u"/ends./out.pdf"_s},
        {ToolKind::Split, 0, u""_s, folder, {}, folder + u"/.pdf"_s},
        {ToolKind::Split, 0, u"a?"_s, folder, {}, folder + u"/a?.pdf"_s},  // prefix unused in mode 0
        {ToolKind::Split, 1, u""_s, folder, u"Please enter destination PDF file name."_s, {}},
        {ToolKind::Extract, 1, u"a\"b"_s, folder, kBadName, {}},
        {ToolKind::Remove, 1, u"pre"_s, folder, {}, folder + u"/pre.pdf"_s},
    };
    for (const Case& c : cases) {
        // Name and location are copied because ValidateDestination is given them to modify; the
        // check below expects the name back trimmed whether the row is accepted or refused.
        QString name = c.name, location = c.location, path;
        const ToolCheck check = ValidateDestination(c.kind, c.nameMode, name, location, &path);
        // Labels any failure with the row's name and location, since every row runs in one test.
        SCOPED_TRACE(QString(c.name + u" | "_s + c.location).toStdString());
        if (c.text.isEmpty()) {
            EXPECT_FALSE(check);
            EXPECT_EQ(path, c.path);
        } else {
            // ASSERT stops the whole test, not just this row, when an expected refusal is missing,
            // so check-> below is only reached when a refusal is present.
            ASSERT_TRUE(check);
            EXPECT_EQ(check->text, c.text);
            // Every refusal caption must be engine::toolCaption for the row's kind.
            EXPECT_EQ(check->caption, tamvero::engine::toolCaption(c.kind));
        }
        EXPECT_EQ(name, c.name.trimmed());
    }
}

// A symlink, a hard link and a "/./" spelling of the source all count as the source, so the check
// compares file identity rather than path text.
TEST(ToolChecks, DestinationEqualToASourceByPathOrByIdentity)
{
    QTemporaryDir dir;
    const QString a = dir.path() + u"/a.pdf"_s;
    touch(a);
    const QString alias = dir.path() + u"/alias.pdf"_s;
    // POSIX symlink and link need a filesystem that supports both; the test fails at this point if
    // either call returns nonzero.
    ASSERT_EQ(::symlink(QFile::encodeName(a).constData(), QFile::encodeName(alias).constData()), 0);
    const QString hard = dir.path() + u"/hard.pdf"_s;
    ASSERT_EQ(::link(QFile::encodeName(a).constData(), QFile::encodeName(hard).constData()), 0);
    for (const QString& destination : QStringList{a, alias, hard, dir.path() + u"/./a.pdf"_s}) {
        const ToolCheck check = IsDestinationASource(ToolKind::Merge, destination, {a});
        ASSERT_TRUE(check) << destination.toStdString();
        // Only the first line of the refusal is compared; the lines after it are pinned in the
        // page model test.
        EXPECT_TRUE(check->text.startsWith(u"Current destination PDF file name is same with one of source PDF files.\n"_s));
    }
    // A different file name in the same folder is accepted.
    EXPECT_FALSE(IsDestinationASource(ToolKind::Merge, dir.path() + u"/other.pdf"_s, {a}));
    // Letter case makes another file here.
    EXPECT_FALSE(IsDestinationASource(ToolKind::Merge, dir.path() + u"/A.pdf"_s, {a}));
}

// Free space must be strictly greater than the need: 99 bytes needed with 100 free passes, 100
// with 100 is refused; the caption here is "PDF Merger", not the "PDF File Merger" used by the
// count check.
TEST(ToolChecks, FreeSpaceIsStrictAndSkippedWhenUnknown)
{
    // probe(free) builds a probe that always names the volume "/data" and reports `free` bytes, so
    // the refusal text can be predicted.
    auto probe = [](quint64 free) {
        return [free](const QString&, QString* volume) -> std::optional<quint64> {
            *volume = u"/data"_s;
            return free;
        };
    };
    EXPECT_FALSE(CheckDestinationFreeSpace(ToolKind::Merge, u"/data/x"_s, 99, probe(100)));
    const ToolCheck equal = CheckDestinationFreeSpace(ToolKind::Merge, u"/data/x"_s, 100, probe(100));
    ASSERT_TRUE(equal);
    EXPECT_TRUE(equal->text.startsWith(u"Free space on disk /data is not enough, please free at least "_s));
    EXPECT_EQ(equal->caption, u"PDF Merger"_s);
    EXPECT_EQ(CheckDestinationFreeSpace(ToolKind::Extract, u"/d"_s, 5000, probe(0))->caption, u"PDF Page Extractor"_s);
    // When the probe cannot tell the free space, the check is skipped, even for a need of 2^60
    // bytes.
    auto unknown = [](const QString&, QString*) -> std::optional<quint64> { return std::nullopt; };
    EXPECT_FALSE(CheckDestinationFreeSpace(ToolKind::Split, u"/nowhere"_s, 1ull << 60, unknown));
    // Calls the real volumeFreeBytes on an existing folder, which must report a value and name a
    // volume.
    QTemporaryDir dir;
    QString volume;
    EXPECT_TRUE(volumeFreeBytes(dir.path(), &volume).has_value());
    EXPECT_FALSE(volume.isEmpty());
}

// Sources are checked in list order, and only the first one that cannot be accessed is named:
// "gone" comes before the empty path, so it is the one reported, with its full path in the text.
TEST(ToolChecks, MissingSourceIsNamed)
{
    QTemporaryDir dir;
    const QString a = dir.path() + u"/a.pdf"_s, gone = dir.path() + u"/gone.pdf"_s;
    touch(a);
    EXPECT_FALSE(CheckSourcesAccessible(ToolKind::Split, {a}));
    const ToolCheck check = CheckSourcesAccessible(ToolKind::Split, {a, gone, u""_s});
    ASSERT_TRUE(check);
    EXPECT_EQ(check->text, u"Can't access source PDF file \n\"%1\",\nplease remove it from source file list."_s.arg(gone));
    EXPECT_EQ(check->caption, u"PDF File Splitter"_s);
}

// Four entries are accepted and give one table row each: a single page "3", an open end "5-", an
// open start "-18" and a descending "8-2".
TEST(ToolChecks, PageNumbersAndOwnerPasswords)
{
    std::vector<PAGERANGETEXT> table;
    EXPECT_FALSE(ValidatePageNumbers(ToolKind::Extract, u" 3 , 5-, -18, 8-2"_s, &table));
    EXPECT_EQ(table.size(), 4u);
    // The string mixes zero, a double range, a space inside an entry, a lone dash, a letter and a
    // ten-digit number; the result is the extract wording.
    const ToolCheck bad = ValidatePageNumbers(ToolKind::Extract, u"0, 1-2-3, 1 2, -, a, 1234567890"_s, &table);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->text, u"PDF page numbers you want to extract is invalid, please enter again."_s);
    // An empty page list is refused too, with the remove wording.
    EXPECT_EQ(ValidatePageNumbers(ToolKind::Remove, u""_s, &table)->text,
              u"PDF page numbers you want to remove is invalid, please enter again."_s);

    // An empty password gives "Please enter owner password.", and the caption is the tool's
    // Options caption.
    EXPECT_EQ(ValidateOwnerPassword(ToolKind::Merge, u""_s, u""_s)->text, u"Please enter owner password."_s);
    EXPECT_EQ(ValidateOwnerPassword(ToolKind::Merge, u""_s, u""_s)->caption, u"PDF Merger Options"_s);
    // The comparison is case sensitive, so "Secret" and "secret" do not match.
    EXPECT_EQ(ValidateOwnerPassword(ToolKind::Remove, u"Secret"_s, u"secret"_s)->text,
              u"Owner password do not match, please enter again."_s);
    // An empty password with a non-empty confirmation is also refused, and the caption for Remove
    // is "PDF Page Remover Options".
    EXPECT_EQ(ValidateOwnerPassword(ToolKind::Remove, u""_s, u"x"_s)->caption, u"PDF Page Remover Options"_s);
    EXPECT_FALSE(ValidateOwnerPassword(ToolKind::Split, u"pw"_s, u"pw"_s));
}

}  // namespace
