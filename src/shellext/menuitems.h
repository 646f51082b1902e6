#pragma once
// The context-menu entries that the file-manager modules offer, their texts,
// and the rule that decides for which selections they are offered.
#include <string>
#include <string_view>
#include <vector>

namespace tamvero::shellext {

// The three commands, numbered as their positions in the menu.
enum class MenuCommand { OneToOne = 0, AllToOne = 1, Settings = 2 };

// How a file manager marks the access key of a menu text.
enum class MnemonicStyle {
    Ampersand,   // "&Build ...", a literal '&' doubled (Qt, KDE)
    Underscore,  // "_Build ...", a literal '_' doubled (GTK)
    None,        // plain text
};

struct MenuItem {
    MenuCommand command;
    std::string name;      // stable identifier, unique among all extensions
    std::string label;     // in the requested mnemonic style
    std::string helpText;  // status-bar / tooltip text
    std::string iconName;  // icon theme name
};

// The last component of a path ("/a/b.jpg" -> "b.jpg").
std::string fileNameOfPath(std::string_view path);
// The folder of a path, without a trailing '/' except for the root
// ("/a/b.jpg" -> "/a", "/b.jpg" -> "/").
std::string folderOfPath(std::string_view path);
// A file name without its last extension: "archive.tar.gz" -> "archive.tar",
// "README" -> "README". A leading dot starts a hidden name, not an
// extension, and an extension never contains a blank.
std::string stripFileExtension(std::string_view name);
// The name of the one PDF of the all-into-one command, without ".pdf".
std::string baseNameOf(std::string_view firstPath);

std::string menuLabel(MenuCommand command, std::string_view baseName, MnemonicStyle style);
std::string menuHelpText(MenuCommand command, std::string_view baseName);
// The three items for a selection whose first file is firstPath.
std::vector<MenuItem> menuItemsFor(std::string_view firstPath, MnemonicStyle style);

// A path the hand-off list can carry: absolute, and free of CR and LF (a
// line break would split it into two names for the reader).
bool isAcceptablePath(std::string_view path);

// One selected item as a file manager describes it.
struct SelectedItem {
    std::string localPath;       // empty when the item is not a local file
    bool isRegularFile = false;  // false for folders, devices, mounts, ...
};

// The entries are offered for a non-empty selection of local regular files
// with acceptable paths only.
bool isAcceptableSelection(const std::vector<SelectedItem>& selection);

}  // namespace tamvero::shellext
