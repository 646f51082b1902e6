// The hand-off list reader: the extension's exact bytes, markers as whole
// lines, unsafe names refused, only regular files of this user read.
#include "browser/shellinvokedialog.h"
#include "support/isolatedxdg.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using tamvero::browser::CShellInvokeDialog;

namespace {

// Builds a hand-off list in the extension's layout. It has two header lines, then each marker on
// its own line followed by its value and a blank line, and finally the files marker with one name
// per line. Every line ends in CRLF.
QByteArray list(const QByteArray& mode, const QByteArray& folder, const QByteArray& dest,
                const QList<QByteArray>& names)
{
    QByteArray b = "TamveroQX Extension v1.0\r\nhand-off\r\n\r\n<Building Mode>\r\n" + mode
                   + "\r\n\r\n<Current Folder>\r\n" + folder + "\r\n\r\n";
    // A null dest leaves the destination block out. A non-null empty one, such as "" below, writes
    // the marker with an empty value, which the reader refuses.
    if (!dest.isNull())
        b += "<Destination PDF File>\r\n" + dest + "\r\n\r\n";
    b += "<Current Selected Files>\r\n";
    for (const QByteArray& n : names)
        b += n + "\r\n";
    return b;
}

}  // namespace

TEST(HandOffReader, ReadsTheExtensionsList)
{
    CShellInvokeDialog reader;
    // Two names relative to the folder, one of them with a space, and one absolute name in another
    // folder.
    reader.ReadShellInvokeText(list("1", "/home/u/in", "scan", {"a.jpg", "b c.png", "/other/x.tif"}));
    EXPECT_EQ(reader.GetBuildingMode(), u"1");
    // The reader adds a trailing slash to the folder it returns.
    EXPECT_EQ(reader.GetCurrentFolder(), u"/home/u/in/");
    EXPECT_EQ(reader.GetDestinationPDFFile(), u"scan");
    // Relative names are joined onto the folder, absolute names are kept as they are, and spaces
    // inside names survive.
    EXPECT_EQ(reader.GetFilePaths(), (QStringList{QStringLiteral("/home/u/in/a.jpg"),
                                                  QStringLiteral("/home/u/in/b c.png"),
                                                  QStringLiteral("/other/x.tif")}));
    // One index per accepted name, in list order.
    EXPECT_EQ(reader.BuildIndexMap(), (std::vector<int>{0, 1, 2}));
    // An index past the last name gives an empty string.
    EXPECT_EQ(reader.GetFilePath(3), QString());

    // The root folder keeps its single "/".
    reader.ReadShellInvokeText(list("0", "/", QByteArray(), {"r.jpg"}));
    EXPECT_EQ(reader.GetFilePaths(), QStringList{QStringLiteral("/r.jpg")});
    EXPECT_TRUE(reader.GetDestinationPDFFile().isEmpty());
}

TEST(HandOffReader, RefusesNamesThatPointElsewhere)
{
    CShellInvokeDialog reader;
    // Refused here: the destination that leaves the folder, "..", ".", a relative name with a
    // folder in it, and an absolute name containing "..". Four names plus the destination give the
    // count of 5.
    reader.ReadShellInvokeText(list("0", "/in", "../../etc/x",
                                    {"ok.jpg", "..", ".", "sub/a.jpg", "/a/../b.jpg", "/abs/ok.png"}));
    EXPECT_TRUE(reader.GetDestinationPDFFile().isEmpty());
    EXPECT_EQ(reader.GetFilePaths(),
              (QStringList{QStringLiteral("/in/ok.jpg"), QStringLiteral("/abs/ok.png")}));
    EXPECT_EQ(reader.GetRefusedCount(), 5);

    // Refused destinations: the folder itself, its parent, one with a slash, and an empty one.
    // Each leaves the destination empty and sets a refusal text.
    for (const char* dest : {".", "..", "a/b", ""}) {
        reader.ReadShellInvokeText(list("1", "/in", dest, {"a.jpg"}));
        EXPECT_TRUE(reader.GetDestinationPDFFile().isEmpty()) << dest;
        EXPECT_FALSE(reader.GetRefusal().isEmpty()) << dest;
    }
    // A good destination on the next read clears the refusal left by the previous one, so refusal
    // state does not carry from read to read.
    reader.ReadShellInvokeText(list("1", "/in", "scan", {"a.jpg"}));
    EXPECT_TRUE(reader.GetRefusal().isEmpty());
    // A relative folder would make every name relative.
    reader.ReadShellInvokeText(list("0", "in", QByteArray(), {"a.jpg"}));
    EXPECT_EQ(reader.GetFileCount(), 0);
}

TEST(HandOffReader, MarkersCountOnlyAsWholeLinesAndValuesStayInTheText)
{
    CShellInvokeDialog reader;
    // A file named like a marker is a name, and the files marker is taken once.
    reader.ReadShellInvokeText(list("0", "/in", QByteArray(),
                                    {"x<Current Folder>", "<Current Selected Files>", "a.jpg"}));
    EXPECT_EQ(reader.GetCurrentFolder(), u"/in/");
    EXPECT_EQ(reader.GetFilePaths(),
              (QStringList{QStringLiteral("/in/x<Current Folder>"),
                           QStringLiteral("/in/<Current Selected Files>"),
                           QStringLiteral("/in/a.jpg")}));

    // A marker on the last line has no value, and the text does not run on.
    reader.ReadShellInvokeText("<Current Folder>\r\n");
    EXPECT_TRUE(reader.GetCurrentFolder().isEmpty());
    // With no line ending at all, the marker still yields no value.
    reader.ReadShellInvokeText(QByteArray("<Current Folder>"));
    EXPECT_TRUE(reader.GetCurrentFolder().isEmpty());
}

TEST(HandOffReader, LinesMustEndInCrLf)
{
    CShellInvokeDialog reader;
    QByteArray text = list("0", "/in", QByteArray(), {"a.jpg"});
    // "b.jpg\nc.jpg\r\n" is one CRLF line that holds a bare LF. That whole line is dropped, so
    // neither b.jpg nor c.jpg is taken.
    reader.ReadShellInvokeText(text + "b.jpg\nc.jpg\r\n");
    EXPECT_EQ(reader.GetFilePaths(), QStringList{QStringLiteral("/in/a.jpg")});
    // A last name with no CRLF after it is not taken.
    reader.ReadShellInvokeText(text + "last.jpg");
    EXPECT_EQ(reader.GetFileCount(), 1);
    // The explicit length of 9 keeps the embedded NUL. The line containing it is dropped.
    reader.ReadShellInvokeText(text + QByteArray("n\0x.jpg\r\n", 9));
    EXPECT_EQ(reader.GetFileCount(), 1);
    // No files marker: nothing is taken as a name.
    reader.ReadShellInvokeText("a.jpg\r\nb.jpg\r\n");
    EXPECT_EQ(reader.GetFileCount(), 0);
}

TEST(HandOffReader, ManyNamesKeepTheirOrder)
{
    QList<QByteArray> names;
    // 20000 names, to check that a long list keeps every name in its place.
    for (int i = 0; i < 20000; ++i)
        names.append("file" + QByteArray::number(i) + ".jpg");
    CShellInvokeDialog reader;
    reader.ReadShellInvokeText(list("0", "/in", QByteArray(), names));
    ASSERT_EQ(reader.GetFileCount(), 20000);
    EXPECT_EQ(reader.GetFilePath(19999), u"/in/file19999.jpg");
    EXPECT_EQ(reader.BuildIndexMap().size(), 20000u);
}

class HandOffFileTest : public tamvero::test::IsolatedXdgTest {};

TEST_F(HandOffFileTest, ReadsOnlyARegularFileOfThisUser)
{
    QTemporaryDir dir;
    // The name follows the extension's tamextshl-*.out pattern.
    const QString path = dir.path() + QStringLiteral("/tamextshl-1.out");
    tamvero::test::writeFile(path, list("0", "/in", QByteArray(), {"a.jpg"}));
    CShellInvokeDialog reader;
    reader.SetFileListPath(path);
    QString problem;
    // LoadShellInvokeFileList reads the path given by SetFileListPath and writes a reason into
    // problem when it fails.
    ASSERT_TRUE(reader.LoadShellInvokeFileList(&problem)) << problem.toStdString();
    EXPECT_EQ(reader.GetFileCount(), 1);

    // A symbolic link, a folder, a FIFO and a missing file are refused.
    const QString link = dir.path() + QStringLiteral("/link.out");
    // A link to the good file is still refused, even though its target is valid.
    ASSERT_TRUE(QFile::link(path, link));
    const QString fifo = dir.path() + QStringLiteral("/fifo.out");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Refused in turn: the link, the folder itself, the pipe and a missing path.
    for (const QString& bad : QStringList{link, dir.path(), fifo, dir.path() + QStringLiteral("/none")}) {
        reader.SetFileListPath(bad);
        EXPECT_FALSE(reader.LoadShellInvokeFileList(&problem)) << bad.toStdString();
    }

    // Too large.
    const QString big = dir.path() + QStringLiteral("/big.out");
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One byte over kMaxShellInvokeListBytes is enough to be refused.
    ASSERT_TRUE(f.resize(tamvero::browser::kMaxShellInvokeListBytes + 1));
    f.close();
    reader.SetFileListPath(big);
    EXPECT_FALSE(reader.LoadShellInvokeFileList(&problem));
}

// A list with a refused line is refused whole: no other destination name
// stands in for a refused one, and no named file is quietly left out.
TEST_F(HandOffFileTest, AListWithARefusedLineIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/tamextshl-2.out");
    struct Case {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"destination leaving the folder", list("1", "/in", "../x", {"a.jpg"})},
        {"empty destination", list("1", "/in", "", {"a.jpg"})},
        {"file name leaving the folder", list("0", "/in", QByteArray(), {"a.jpg", "../b.jpg"})},
        {"relative folder", list("0", "in", QByteArray(), {"a.jpg"})},
    };
    CShellInvokeDialog reader;
    reader.SetFileListPath(path);
    // One reader and one path serve every case. Each case overwrites the file before loading it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tamvero::test::writeFile(path, c.text);
        QString problem;
        EXPECT_FALSE(reader.LoadShellInvokeFileList(&problem));
        // The reason handed back equals GetRefusal, is not empty and fits on a single line.
        EXPECT_EQ(problem, reader.GetRefusal());
        EXPECT_FALSE(problem.isEmpty());
        EXPECT_FALSE(problem.contains(u'\n'));
    }
}

TEST_F(HandOffFileTest, TheExtensionsListIsRemovedOnceReadAndOtherFilesStay)
{
    QTemporaryDir dir;
    struct Row {
        const char* name;
        bool tooLarge;
        bool removed;
    };
    const Row rows[] = {
        {"tamextshl-a1B2c3.out", false, true},   // the extension's list
        {"tamextshl-a1B2c3.out", true, false},   // refused: left to the extension's sweep
        {"tamextshl-.out", false, false},        // not a name the extension makes
        {"my files.out", false, false},          // a list given by hand
        {"tamextshl-a1B2c3.out.txt", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row writes a fresh file under its own name.
        const QString path = dir.path() + u'/' + QString::fromLatin1(row.name);
        tamvero::test::writeFile(path, list("0", "/in", QByteArray(), {"a.jpg"}));
        if (row.tooLarge) {
            // The static QFile::resize makes the list one byte over the limit.
            ASSERT_TRUE(QFile::resize(path, tamvero::browser::kMaxShellInvokeListBytes + 1));
        }
        CShellInvokeDialog reader;
        reader.SetFileListPath(path);
        // Loading succeeds unless the list is too large.
        EXPECT_EQ(reader.LoadShellInvokeFileList(), !row.tooLarge);
        // Only the first row's file disappears: an extension-pattern name that was read
        // successfully.
        EXPECT_EQ(QFile::exists(path), !row.removed);
        if (!row.tooLarge) {
            EXPECT_EQ(reader.GetFileCount(), 1);
        }
        // Removes what is left. Rows 1 and 2 share a name, so the next row must start without the
        // previous file.
        QFile::remove(path);
    }
}
