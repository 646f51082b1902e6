/*
 * Tests several browser helpers. TypeAheadSearch chooses a row from typed text and starts over
 * after a pause. renameEntry renames inside one folder and never overwrites. entryProperties and
 * volumeProperties give label and value rows. countFolder and FolderCounter total the files,
 * folders and bytes of a tree. The rename, properties and count tests work on real files under an
 * isolated root.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <unistd.h>

#include "browser/entryproperties.h"
#include "browser/fileoperations.h"
#include "browser/typeahead.h"
#include "filelists/filelistitem.h"
#include "platform/pathutil.h"
#include "support/isolatedxdg.h"

namespace tamvero::browser {
namespace {

// ---- Type-ahead ---------------------------------------------------------------------

TEST(TypeAheadTest, RepeatedInitialStepsAndWrapsPrefixFindsPauseResets)
{
    // Row 0 is the parent row, and the search must skip it when it wraps around.
    const QStringList names{QStringLiteral(".."), QStringLiteral("data"), QStringLiteral("Docs"),
                            QStringLiteral("draft"), QStringLiteral("Zeta")};
    auto nameOf = [&](int row) { return names[row]; };
    // 500 ms is the pause after which typing starts over.
    TypeAheadSearch search(500);
    int row = 0;
    qint64 now = 10'000;
    // "d" four times: data, Docs, draft, and round to data; case never matters.
    for (int expected : {1, 2, 3, 1}) {
        // The same letter steps to the next matching row and wraps past the end, skipping the
        // parent row. From draft (3) it goes to data (1).
        row = search.type(u"D", now += 100, row, int(names.size()), nameOf);
        EXPECT_EQ(row, expected);
    }
    // A prefix typed quickly: the current row counts when it matches.
    search.reset();
    // After a reset, a first letter typed from data (1) moves on to Docs (2). Adding "r" makes the
    // prefix dr, which Docs does not match, so draft (3) is chosen.
    row = search.type(u"d", now += 2000, 1, int(names.size()), nameOf);
    EXPECT_EQ(row, 2);
    row = search.type(u"r", now += 100, row, int(names.size()), nameOf);
    EXPECT_EQ(row, 3);
    // After a pause the typing starts over ("z", not "drz").
    EXPECT_EQ(search.type(u"z", now += 600, row, int(names.size()), nameOf), 4);
    // No match leaves the row where it is.
    EXPECT_EQ(search.type(u"q", now += 600, 4, int(names.size()), nameOf), -1);
    // With zero rows the result is -1.
    EXPECT_EQ(search.type(u"a", now += 600, -1, 0, nameOf), -1);
}

// ---- Renaming -----------------------------------------------------------------------

class RenameTest : public test::IsolatedXdgTest {
protected:
    QString folder() const { return root() + QStringLiteral("/f"); }
    QString at(const QString& name) const { return folder() + u'/' + name; }
};

TEST_F(RenameTest, RenamesWithoutEverReplacing)
{
    test::writeFile(at(QStringLiteral("a.pdf")), "A");
    test::writeFile(at(QStringLiteral("b.pdf")), "B");
    ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("sub"))));

    // newPath is the full path of the renamed entry.
    RenameOutcome outcome = renameEntry(folder(), QStringLiteral("a.pdf"), QStringLiteral("c.pdf"));
    EXPECT_EQ(outcome.result, RenameResult::Renamed);
    EXPECT_EQ(outcome.newPath, at(QStringLiteral("c.pdf")));
    EXPECT_EQ(test::readFile(at(QStringLiteral("c.pdf"))), "A");
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("a.pdf"))));

    // A taken name: nothing changes, whether a file or a folder is in the way.
    EXPECT_EQ(renameEntry(folder(), QStringLiteral("c.pdf"), QStringLiteral("b.pdf")).result, RenameResult::Refused);
    EXPECT_EQ(renameEntry(folder(), QStringLiteral("c.pdf"), QStringLiteral("sub")).result, RenameResult::Refused);
    EXPECT_EQ(test::readFile(at(QStringLiteral("b.pdf"))), "B");
    EXPECT_EQ(test::readFile(at(QStringLiteral("c.pdf"))), "A");

    EXPECT_EQ(renameEntry(folder(), QStringLiteral("sub"), QStringLiteral("renamed")).result, RenameResult::Renamed);
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("renamed"))).isDir());

    // The old entry has gone meanwhile: the folder should be listed anew.
    EXPECT_EQ(renameEntry(folder(), QStringLiteral("gone.pdf"), QStringLiteral("x.pdf")).result,
              RenameResult::NotAccessible);
}

TEST_F(RenameTest, RefusesNamesThatAreNotOneEntry)
{
    test::writeFile(at(QStringLiteral("a.pdf")), "A");
    // Refused: an empty name, . and .., anything with a slash, and a name with an embedded NUL.
    // Each must leave a.pdf where it is.
    const QString badNames[] = {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../a.pdf"),
                                QStringLiteral("x/y.pdf"), QStringLiteral("nul") + QChar(0)};
    for (const QString& name : badNames) {
        SCOPED_TRACE(testing::Message() << "name " << testing::PrintToString(name.toStdString()));
        EXPECT_FALSE(tamvero::platform::isPlainFileName(name));
        EXPECT_EQ(renameEntry(folder(), QStringLiteral("a.pdf"), name).result, RenameResult::Refused);
    }
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("a.pdf"))));
    // Spaces, even at the start or end, do not make a name invalid.
    EXPECT_TRUE(tamvero::platform::isPlainFileName(QStringLiteral(" spaced name .pdf")));
}

// ---- Properties texts ---------------------------------------------------------------

class PropertiesTest : public test::IsolatedXdgTest {};

TEST_F(PropertiesTest, FileRowsAndVolumeRows)
{
    test::writeFile(root() + QStringLiteral("/docs/report.pdf"), QByteArray(1536, 'x'));
    const filelists::FileListItemPtr item = filelists::makeFileListItem(root() + QStringLiteral("/docs/report.pdf"));
    ASSERT_TRUE(item);
    std::map<QString, QString> rows;
    for (const PropertyRow& row : entryProperties(*item))
        rows[row.label] = row.value;
    EXPECT_EQ(rows[QStringLiteral("Name:")], u"report.pdf");
    EXPECT_EQ(rows[QStringLiteral("Location:")], root() + QStringLiteral("/docs"));
    // 1536 bytes is 1536 / 1024 = 1.50 KB, and more text follows in parentheses.
    EXPECT_TRUE(rows[QStringLiteral("Size:")].startsWith(u"1.50 KB (")) << rows[QStringLiteral("Size:")].toStdString();
    EXPECT_FALSE(rows[QStringLiteral("Type:")].isEmpty());
    EXPECT_FALSE(rows[QStringLiteral("Modified:")].isEmpty());

    platform::VolumeInfo volume;
    volume.displayName = QStringLiteral("STICK");
    volume.rootPath = QStringLiteral("/media/ann/STICK");
    volume.typeName = QStringLiteral("Removable Disk");
    volume.fileSystemType = "vfat";
    volume.totalBytes = 4096;
    volume.freeBytes = 1024;
    volume.readOnly = true;
    rows.clear();
    for (const PropertyRow& row : volumeProperties(volume))
        rows[row.label] = row.value;
    EXPECT_EQ(rows[QStringLiteral("File system:")], u"vfat");
    // Used space is the total minus the free space: 4096 - 1024 = 3072 bytes, 3.00 KB.
    EXPECT_TRUE(rows[QStringLiteral("Used space:")].startsWith(u"3.00 KB"));
    EXPECT_TRUE(rows[QStringLiteral("Free space:")].startsWith(u"1.00 KB"));
    EXPECT_EQ(rows[QStringLiteral("Access:")], u"Read-only");
}

TEST_F(PropertiesTest, FolderCountFollowsLinksOnceAndStopsOnCancel)
{
    const QString top = root() + QStringLiteral("/top");
    test::writeFile(top + QStringLiteral("/a.pdf"), "12345");
    test::writeFile(top + QStringLiteral("/sub/b.pdf"), "123");
    test::writeFile(top + QStringLiteral("/sub/deeper/c.txt"), "1");
    // A link back to the top would count everything again, round and round.
    ASSERT_EQ(::symlink(QFile::encodeName(top).constData(), QFile::encodeName(top + QStringLiteral("/sub/loop")).constData()), 0);

    // Files a.pdf, b.pdf and c.txt give 5 + 3 + 1 = 9 bytes. sub and deeper are the two folders.
    // The link back to top adds nothing.
    const FolderCount count = countFolder(top, nullptr);
    EXPECT_EQ(count.files, 3u);
    EXPECT_EQ(count.folders, 2u);
    EXPECT_EQ(count.bytes, 9u);
    EXPECT_FALSE(count.cancelled);
    EXPECT_EQ(folderContentsText(count), u"3 files, 2 folders");
    // Counts of one use the singular words.
    EXPECT_EQ(folderContentsText(FolderCount{1, 1, 0, false}), u"1 file, 1 folder");

    std::atomic<bool> cancel{false};
    int folders = 0;
    // The progress callback sets the flag on its first call. Counting must stop before a second
    // call and before all three files are seen.
    const FolderCount stopped = countFolder(top, &cancel, [&](const FolderCount&) {
        if (++folders == 1)
            cancel = true;
    });
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(folders, 1);
    EXPECT_LT(stopped.files, 3u);

    // The worker form: destroying it while it counts stops and joins.
    for (int i = 0; i < 200; ++i)
        test::writeFile(top + QStringLiteral("/many/%1/x.pdf").arg(i), "x");
    { FolderCounter counter(top); }
    FolderCounter counter(top);
    // Polls until the worker has finished: the 3 earlier files plus one in each of the 200 new
    // folders make 203.
    while (!counter.isDone())
        QThread::msleep(1);
    EXPECT_EQ(counter.snapshot().files, 203u);
}

}  // namespace
}  // namespace tamvero::browser
