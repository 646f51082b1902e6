/*
 * Tests the hand-off list in two parts. The first part checks the list's exact text for each build
 * mode and how the folder, destination and entry names are taken from the selection. The second
 * part checks the rules for writing lists to disk: a new private file refuses a planted symlink,
 * the list folder is narrowed to mode 0700 and refused when it is a link, list names are unique,
 * and stale-list removal touches only day-old list files. The formatting tests are pure, while the
 * file tests run in the ShellExtTest fixture's temporary root and places.
 */
#include "shellext/handofflist.h"

#include "shellextfixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <regex>

namespace tamvero::shellext {
namespace {

using test::folderEntries;
using test::modeOf;
using test::readWholeFile;

// Both paths share one folder, so the expected folder is /home/u/Images and each entry is the bare
// file name.
const std::vector<std::string> kPhotoAndScan{"/home/u/Images/photo.jpg", "/home/u/Images/scan.tif"};

TEST(ShellExtHandOffList, OneToOneListHasTheExactBytes)
{
    // Every line ends in CRLF and a blank line closes each section; OneToOne is written as mode 0
    // and has no destination section.
    EXPECT_EQ(formatHandOffList(BuildMode::OneToOne, kPhotoAndScan),
              "TamveroQX Extension v1.0\r\n"
              "Files handed from the file manager to Tamvero PDF Manager\r\n"
              "\r\n"
              "<Building Mode>\r\n0\r\n\r\n"
              "<Current Folder>\r\n/home/u/Images\r\n\r\n"
              "<Current Selected Files>\r\n"
              "photo.jpg\r\n"
              "scan.tif\r\n");
}

TEST(ShellExtHandOffList, AllToOneListNamesTheDestination)
{
    // AllToOne writes mode 1 and adds a destination section holding the first file's base name,
    // photo.jpg giving photo.
    EXPECT_EQ(formatHandOffList(BuildMode::AllToOne, kPhotoAndScan),
              "TamveroQX Extension v1.0\r\n"
              "Files handed from the file manager to Tamvero PDF Manager\r\n"
              "\r\n"
              "<Building Mode>\r\n1\r\n\r\n"
              "<Current Folder>\r\n/home/u/Images\r\n\r\n"
              "<Destination PDF File>\r\nphoto\r\n\r\n"
              "<Current Selected Files>\r\n"
              "photo.jpg\r\n"
              "scan.tif\r\n");
}

TEST(ShellExtHandOffList, FilesOfOtherFoldersAreNamedByTheirFullPath)
{
    // The folder comes from the first path (/data/a). Entries inside it keep only their name
    // (archive.tar.gz, y.png), the others keep their full path, and the destination drops only the
    // last extension.
    const std::string list = formatHandOffList(
        BuildMode::AllToOne, {"/data/a/archive.tar.gz", "/data/b/x.png", "/data/a/y.png", "/z.png"});
    EXPECT_NE(list.find("<Current Folder>\r\n/data/a\r\n"), std::string::npos);
    EXPECT_NE(list.find("<Destination PDF File>\r\narchive.tar\r\n"), std::string::npos);
    EXPECT_TRUE(list.ends_with("<Current Selected Files>\r\n"
                               "archive.tar.gz\r\n/data/b/x.png\r\ny.png\r\n/z.png\r\n"))
        << list;
}

TEST(ShellExtHandOffList, AFileInTheRootHasTheRootAsFolder)
{
    // The folder of /photo.jpg is "/", so /x/scan.tif lies outside it and keeps its full path.
    const std::string list = formatHandOffList(BuildMode::OneToOne, {"/photo.jpg", "/x/scan.tif"});
    EXPECT_NE(list.find("<Current Folder>\r\n/\r\n\r\n"), std::string::npos);
    EXPECT_TRUE(list.ends_with("photo.jpg\r\n/x/scan.tif\r\n"));
}

class ShellExtHandOffFiles : public test::ShellExtTest {};

// Writing over an existing symlink must fail with an error text, leave the link's target unchanged
// and leave the link itself in place.
TEST_F(ShellExtHandOffFiles, APlantedLinkIsNeitherFollowedNorReplaced)
{
    const std::string target = makeFile("victim.txt");
    const std::string link = rootPath("planted.out");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    std::string error;
    EXPECT_FALSE(writeNewPrivateFile(link, "list", error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readWholeFile(target), "x");
    struct stat info {};
    ASSERT_EQ(::lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

TEST_F(ShellExtHandOffFiles, NewListsAreUniquePrivateAndWhole)
{
    const std::string folderPath = places().handOffFolder();
    const HandOffListFolder folder(folderPath);
    std::string error;
    const auto first = folder.writeNewList("first\r\n", error);
    const auto second = folder.writeNewList("second\r\n", error);
    ASSERT_TRUE(first && second) << error;
    EXPECT_NE(*first, *second);
    // A list name is tamextshl- followed by six letters or digits and .out; two lists written in a
    // row must get different names.
    const std::regex pattern(".*/tamextshl-[A-Za-z0-9]{6}\\.out");
    EXPECT_TRUE(std::regex_match(*first, pattern)) << *first;
    EXPECT_EQ(readWholeFile(*first), "first\r\n");
    EXPECT_EQ(readWholeFile(*second), "second\r\n");
    // The folder is not created by this test, yet after the writes it must have mode 0700, and
    // each list must have mode 0600.
    EXPECT_EQ(modeOf(*first), 0600);
    EXPECT_EQ(modeOf(folderPath), 0700);
}

TEST_F(ShellExtHandOffFiles, AnOpenFolderIsNarrowedToItsOwner)
{
    const std::string folderPath = places().handOffFolder();
    ASSERT_EQ(::mkdir((stdDataHome() + "/Norvalde Software").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(folderPath.c_str(), 0777), 0);
    // mkdir's mode is masked by the umask, so chmod is needed to make the folder really 0777
    // before writeNewList must narrow it.
    ASSERT_EQ(::chmod(folderPath.c_str(), 0777), 0);
    std::string error;
    ASSERT_TRUE(HandOffListFolder(folderPath).writeNewList("x", error)) << error;
    EXPECT_EQ(modeOf(folderPath), 0700);
}

// The hand-off folder is a symlink to another directory; writing must fail with an error and
// create nothing in the link's target.
TEST_F(ShellExtHandOffFiles, AFolderThatIsALinkIsRefused)
{
    const std::string elsewhere = rootPath("elsewhere");
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    const std::string folderPath = places().handOffFolder();
    ASSERT_EQ(::mkdir((stdDataHome() + "/Norvalde Software").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), folderPath.c_str()), 0);
    std::string error;
    EXPECT_FALSE(HandOffListFolder(folderPath).writeNewList("x", error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(folderEntries(elsewhere).empty());
}

// Only *old is both named like a list and a regular file older than a day. notes.txt has the wrong
// name, tamextshl-LINKED.out is a symlink and *fresh is new, so all three must survive.
TEST_F(ShellExtHandOffFiles, StaleListsOfADayAreRemovedAndNothingElse)
{
    const std::string folderPath = places().handOffFolder();
    const HandOffListFolder folder(folderPath);
    std::string error;
    const auto fresh = folder.writeNewList("fresh", error);
    const auto old = folder.writeNewList("old", error);
    ASSERT_TRUE(fresh && old) << error;
    const std::string otherOld = folderPath + "/notes.txt";
    ASSERT_TRUE(writeNewPrivateFile(otherOld, "keep", error)) << error;
    const std::string oldLink = folderPath + "/tamextshl-LINKED.out";
    ASSERT_EQ(::symlink(otherOld.c_str(), oldLink.c_str()), 0);

    // Two days back is beyond the one-day limit; AT_SYMLINK_NOFOLLOW dates the link itself rather
    // than the file it points to.
    const std::time_t twoDaysAgo = std::time(nullptr) - 2 * 24 * 3600;
    const timespec times[2] = {{twoDaysAgo, 0}, {twoDaysAgo, 0}};
    for (const std::string& path : {*old, otherOld, oldLink})
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);

    EXPECT_EQ(folder.removeStaleLists(), 1);
    // modeOf gives -1 for a path that does not exist, so this checks that the list was deleted.
    EXPECT_EQ(modeOf(*old), -1);
    EXPECT_EQ(readWholeFile(*fresh), "fresh");
    EXPECT_EQ(readWholeFile(otherOld), "keep");
    EXPECT_NE(modeOf(oldLink), -1);
}

}  // namespace
}  // namespace tamvero::shellext
