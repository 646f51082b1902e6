/*
 * Table-driven checks of the path helpers: extracting an extension and turning it into a
 * lowercased lookup key ending in a blank, testing a key against blank-separated type lists,
 * adding and removing trailing separators, splitting a path into name, folder and parent, and
 * joining and comparing paths. Each loop feeds one input through several helpers and streams a
 * label into the failure message, so a failing row can be told apart from the others.
 */
#include "platform/pathutil.h"

#include "support/qstringtext.h"

#include <gtest/gtest.h>

using namespace tamvero::platform;
using tamvero::test::str;

TEST(PathUtil, ExtensionKeys)
{
    // One row holds the input, the extension extensionOf must return in its written case, and the
    // key extensionKey must return: a dot, the lowercased extension and a blank, or empty when
    // there is no extension.
    struct Case {
        const char16_t* name;
        const char* extension;
        const char* key;
    };
    // Only text after the last dot of the last component counts, a lone leading dot marks a hidden
    // name, and lowercasing goes beyond ASCII, as 'ÄÖÜ' becomes '.äöü '.
    const Case cases[] = {
        {u"Photo.JPG", "JPG", ".jpg "},
        {u"archive.tar.GZ", "GZ", ".gz "},
        {u"/home/ann/scan.tiff", "tiff", ".tiff "},
        {u"Résumé.PDF", "PDF", ".pdf "},
        {u"README", "", ""},
        {u".bashrc", "", ""},              // hidden file: no extension
        {u"/data/.config", "", ""},
        {u"..pdf", "pdf", ".pdf "},
        {u"report.", "", ""},               // a trailing dot is no extension
        {u"notes.my file", "", ""},         // blanks separate keys, never inside one
        {u"my file.png", "png", ".png "},
        {u"/folder.d/name", "", ""},        // a dot in a folder name does not count
        {u"/folder.d/", "", ""},
        {u"", "", ""},
        {u"ÉTÉ.ÄÖÜ", "ÄÖÜ", ".äöü "},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(str(extensionOf(name)), c.extension) << str(name);
        EXPECT_EQ(str(extensionKey(name)), c.key) << str(name);
    }
}

TEST(PathUtil, AcceptedSourceTypes)
{
    // Accepted types are given in mixed case, so the lookup must fold case before matching.
    for (const char16_t* name : {u"a.jpg", u"a.JPEG", u"a.jp2", u"a.Jpf", u"a.tif", u"a.TIFF",
                                 u"a.bmp", u"a.png", u"a.gif", u"a.PDF"}) {
        EXPECT_TRUE(isAcceptedSourceFile(QString::fromUtf16(name))) << str(QString::fromUtf16(name));
    }
    // Near misses that a plain substring search of ".jpg .jpeg ..." would let through.
    for (const char16_t* name : {u"a.jp", u"a.pg", u"a.tiffx", u"a.f", u"a.df", u"a", u".png",
                                 u"a.pdf.bak", u"a.svg", u"a.jpg."}) {
        EXPECT_FALSE(isAcceptedSourceFile(QString::fromUtf16(name))) << str(QString::fromUtf16(name));
    }
    // isAcceptedSourceKey takes a key directly; it accepts one without its blank and in any case,
    // but refuses an empty key, a lone blank and a key holding two types.
    EXPECT_TRUE(isAcceptedSourceKey(u".JPG "));
    EXPECT_TRUE(isAcceptedSourceKey(u".jpg"));  // a key without its blank still names the type
    EXPECT_FALSE(isAcceptedSourceKey(u""));
    EXPECT_FALSE(isAcceptedSourceKey(u" "));
    EXPECT_FALSE(isAcceptedSourceKey(u".jpg .png "));

    // A real '.pdf' extension is needed, so a file merely named pdf is not a PDF.
    EXPECT_TRUE(isPdfFile(u"/x/Y.Pdf"));
    EXPECT_FALSE(isPdfFile(u"/x/pdf"));
    // Matching folds case and only whole list entries count, so '.gi ' misses '.gif '.
    EXPECT_TRUE(isKeyInTypeList(u".tif ", kTiffTypes));
    EXPECT_FALSE(isKeyInTypeList(u".tif ", kJpegTypes));
    EXPECT_TRUE(isKeyInTypeList(QStringView(u".GIF "), QStringView(u".png .gif ")));
    EXPECT_FALSE(isKeyInTypeList(QStringView(u".gi "), QStringView(u".png .gif ")));
}

TEST(PathUtil, TrailingSeparators)
{
    struct Case {
        const char16_t* path;
        const char* with;
        const char* without;
    };
    // Adding keeps existing separators as they are, while removing strips them all but never
    // shrinks a run of slashes below a single '/'.
    const Case cases[] = {
        {u"/data", "/data/", "/data"},
        {u"/data/", "/data/", "/data"},
        {u"/data//", "/data//", "/data"},
        {u"/", "/", "/"},
        {u"///", "///", "/"},
        {u"", "", ""},
        {u"rel/dir", "rel/dir/", "rel/dir"},
    };
    for (const Case& c : cases) {
        const QString path = QString::fromUtf16(c.path);
        // These messages stream the expected value, not the input path.
        EXPECT_EQ(str(withTrailingSeparator(path)), c.with) << c.with;
        EXPECT_EQ(str(withoutTrailingSeparator(path)), c.without) << c.without;
    }
}

TEST(PathUtil, NamesFoldersAndParents)
{
    struct Case {
        const char16_t* path;
        const char* name;
        const char* folder;
        const char* parent;
    };
    // Folder and parent differ only for a path ending in a separator: '/data/scans/' has folder
    // '/data/scans' but parent '/data'; a bare name has neither, and the root is its own.
    const Case cases[] = {
        {u"/data/scans/a.pdf", "a.pdf", "/data/scans", "/data/scans"},
        {u"/data/scans/", "", "/data/scans", "/data"},
        {u"/data", "data", "/", "/"},
        {u"/a.pdf", "a.pdf", "/", "/"},
        {u"/", "", "/", "/"},
        {u"a.pdf", "a.pdf", "", ""},
        {u"", "", "", ""},
        {u"/Data/Name With Blank.PDF", "Name With Blank.PDF", "/Data", "/Data"},
    };
    for (const Case& c : cases) {
        const QString path = QString::fromUtf16(c.path);
        EXPECT_EQ(str(fileNamePart(path)), c.name) << str(path);
        EXPECT_EQ(str(folderPart(path)), c.folder) << str(path);
        EXPECT_EQ(str(parentFolder(path)), c.parent) << str(path);
    }
}

TEST(PathUtil, JoinAndCompare)
{
    // Exactly one separator ends up between the parts whatever either side brings; an empty folder
    // yields the name alone.
    EXPECT_EQ(joinPath(u"/data", u"a.pdf"), QStringLiteral("/data/a.pdf"));
    EXPECT_EQ(joinPath(u"/data/", u"a.pdf"), QStringLiteral("/data/a.pdf"));
    EXPECT_EQ(joinPath(u"/data/", u"/a.pdf"), QStringLiteral("/data/a.pdf"));
    EXPECT_EQ(joinPath(u"/", u"a.pdf"), QStringLiteral("/a.pdf"));
    EXPECT_EQ(joinPath(u"", u"a.pdf"), QStringLiteral("a.pdf"));

    // Trailing separators are ignored, so '/' matches '//', while case matters.
    EXPECT_TRUE(isSamePath(u"/data/", u"/data"));
    EXPECT_TRUE(isSamePath(u"/", u"//"));
    EXPECT_FALSE(isSamePath(u"/Data", u"/data"));  // case matters on Linux
    EXPECT_FALSE(isSamePath(u"/data.", u"/data"));  // a trailing dot is part of the name
}
