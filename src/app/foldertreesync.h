#pragma once
// What the address bar and the Go command ask of the folder tree beyond
// navigation: whether a text names the "Computer" level, and bringing the
// tree's already-read levels along a path back in line with the disk (a
// folder created, renamed or removed since the level was read).
#include <QString>

namespace tamvero::browser {
class CFolderTreeCtrl;
}

namespace tamvero::app {

// The tree's display name of the Computer level ("Computer").
QString computerDisplayName(const browser::CFolderTreeCtrl& tree);

// True when the text equals, case ignored, the Computer level's name.
bool isMyComputerText(const browser::CFolderTreeCtrl& tree, const QString& text);

// For every level the tree has read on the way to `path` (under Desktop and
// under Computer), whose subfolders no longer match the disk, reads that
// level again. Expanded levels stay expanded; nothing is selected, so the
// file browser list is not relisted. An empty path does nothing.
void syncFolderTreeWithFileSystem(browser::CFolderTreeCtrl& tree, const QString& path);

}  // namespace tamvero::app
