/*
 * Tests the pure menu-building helpers without files or fixtures. The cases cover item labels in
 * each mnemonic style, help texts and item names, the base, folder and file name of a path, and
 * which selections get menu entries at all. The expected texts here are the same ones the module
 * suite in menumoduletest.h checks through a real file manager module.
 */
#include "shellext/menuitems.h"

#include <gtest/gtest.h>

#include <set>

namespace tamvero::shellext {
namespace {

TEST(ShellExtMenuItems, ItemsCarryTheirTextsInEachMnemonicStyle)
{
    struct Case {
        MnemonicStyle style;
        const char* firstPath;
        // Labels are listed in MenuCommand order, so labels[i] belongs to command i.
        std::array<const char*, 3> labels;
    };
    // Ampersand style puts & in front and doubles any & in the file name (R&D gives R&&D).
    // Underscore style does the same with _ (my_scan gives my__scan). None adds no marker and
    // leaves both characters alone. Only the second label carries the first file's base name plus
    // .pdf.
    const Case cases[] = {
        {MnemonicStyle::Ampersand, "/home/u/Images/photo.jpg",
         {"&Build to separated PDF with Tamvero PDF Manager",
          "&Build to \"photo.pdf\" with Tamvero PDF Manager", "&Tamvero PDF Manager settings"}},
        {MnemonicStyle::Ampersand, "/home/u/R&D.png",
         {"&Build to separated PDF with Tamvero PDF Manager",
          "&Build to \"R&&D.pdf\" with Tamvero PDF Manager", "&Tamvero PDF Manager settings"}},
        {MnemonicStyle::Underscore, "/home/u/my_scan.tif",
         {"_Build to separated PDF with Tamvero PDF Manager",
          "_Build to \"my__scan.pdf\" with Tamvero PDF Manager", "_Tamvero PDF Manager settings"}},
        {MnemonicStyle::None, "/home/u/my_scan&x.tif",
         {"Build to separated PDF with Tamvero PDF Manager",
          "Build to \"my_scan&x.pdf\" with Tamvero PDF Manager", "Tamvero PDF Manager settings"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstPath);
        const auto items = menuItemsFor(c.firstPath, c.style);
        ASSERT_EQ(items.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            // Items must come in enum order, so index i is cast to the command it must hold.
            EXPECT_EQ(items[i].command, static_cast<MenuCommand>(i));
            EXPECT_EQ(items[i].label, c.labels[i]) << c.firstPath;
        }
    }
}

TEST(ShellExtMenuItems, HelpTextsNameTheDestinationWithoutMnemonics)
{
    // Help texts are not escaped even in Underscore style: my_photo keeps its single underscore.
    const auto items = menuItemsFor("/home/u/Images/my_photo.jpg", MnemonicStyle::Underscore);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].helpText, "Convert selected files to separated PDF");
    EXPECT_EQ(items[1].helpText, "Convert selected files to \"my_photo.pdf\"");
    EXPECT_EQ(items[2].helpText, "Set PDF converting options");
    // The three internal names must be distinct, which the set checks by keeping size 3.
    const std::set<std::string> names{items[0].name, items[1].name, items[2].name};
    EXPECT_EQ(names.size(), 3u);
}

TEST(ShellExtMenuItems, BaseNameDropsOnlyTheLastExtension)
{
    // The extension is the text after the last dot of the file name only. A name that starts with
    // its only dot has none, a trailing dot is dropped, text with a blank after the dot is no
    // extension, and a dot in the folder part is ignored.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/photo.jpg", "photo"},
        {"/a/archive.tar.gz", "archive.tar"},
        {"/a/README", "README"},
        {"/a/.bashrc", ".bashrc"},        // a hidden name, not an extension
        {"/a/.hidden.png", ".hidden"},
        {"/a/name.", "name"},
        {"/a/scan.v2 final", "scan.v2 final"},  // an extension has no blank
        {"/a.d/noext", "noext"},               // a dot in the folder is no extension
        {"/photo.jpg", "photo"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(baseNameOf(path), expected) << path;
}

TEST(ShellExtMenuItems, FolderAndFileNameOfAPath)
{
    EXPECT_EQ(folderOfPath("/home/u/Images/photo.jpg"), "/home/u/Images");
    EXPECT_EQ(folderOfPath("/photo.jpg"), "/");
    EXPECT_EQ(fileNameOfPath("/home/u/Images/photo.jpg"), "photo.jpg");
    EXPECT_EQ(fileNameOfPath("/photo.jpg"), "photo.jpg");
}

TEST(ShellExtMenuItems, OnlyLocalRegularFilesWithoutLineBreaksGetTheEntries)
{
    const SelectedItem file{"/home/u/a.jpg", true};
    struct Case {
        const char* what;
        std::vector<SelectedItem> selection;
        bool accepted;
    };
    // A selection is accepted only when it is non-empty and every item is a file with a non-empty
    // absolute path (a remote item has an empty path) and no CR or LF anywhere in the path. One
    // bad item rejects the whole selection wherever it stands; blanks are allowed.
    const Case cases[] = {
        {"files", {file, {"/home/u/b c.png", true}}, true},
        {"nothing", {}, false},
        {"a folder among the files", {file, {"/home/u/dir", false}}, false},
        {"a remote file", {file, {"", true}}, false},
        {"a relative path", {{"a.jpg", true}}, false},
        {"a CR in a name", {file, {"/home/u/bad\r.jpg", true}}, false},
        {"a LF in a name", {{"/home/u/bad\n.jpg", true}, file}, false},
        {"a LF in a folder", {{"/home/u/x\ny/a.jpg", true}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isAcceptableSelection(c.selection), c.accepted) << c.what;
}

}  // namespace
}  // namespace tamvero::shellext
