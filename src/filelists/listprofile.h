#pragma once
// What makes one drag-and-drop list different from the others: its columns,
// menu, commands, sort commands and a few switches. The eight lists of the
// program share one list core (FileListCore and the list view widget) and
// differ only by their profile.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

#include "filelists/sortkeys.h"

namespace tamvero::filelists {

// The list commands (the program's command numbers).
namespace cmd {
inline constexpr int OpenFile = 1122;
inline constexpr int PdfSettings = 1114;
inline constexpr int RemoveFromList = 1258;
inline constexpr int ClearList = 1259;
inline constexpr int SortByLocation = 1260;
inline constexpr int MoveUp = 1262;
inline constexpr int MoveDown = 1264;
inline constexpr int AddFiles = 1266;
inline constexpr int AddFolders = 1268;
inline constexpr int OpenFileLocation = 1270;
inline constexpr int FileFilterOptions = 1272;
inline constexpr int InvertSelection = 1239;
inline constexpr int SelectAll = 32784;
inline constexpr int RestoreFileList = 32785;
inline constexpr int BuildAllFiles = 32786;
inline constexpr int BuildSelectedFiles = 32788;
inline constexpr int Rotate0 = 32792;
inline constexpr int Rotate90 = 32794;
inline constexpr int Rotate180 = 32796;
inline constexpr int Rotate270 = 32798;
inline constexpr int SortByName = 32806;
inline constexpr int SortBySize = 32808;
inline constexpr int SortByType = 32810;
inline constexpr int SortByModified = 32812;
inline constexpr int SortByPdfPages = 32813;
inline constexpr int SortByRotation = 32814;
inline constexpr int SortByPdfSecurity = 32815;
inline constexpr int SortByPdfTitle = 32915;
inline constexpr int SortByPdfAuthor = 32918;
inline constexpr int SortByPdfSubject = 32921;
inline constexpr int SortByPdfKeywords = 32925;
}  // namespace cmd

struct ColumnSpec {
    ColumnContent content;
    QString heading;
    int width;
    bool rightAligned = false;
};

// One entry of a context menu: a command, a separator (command 0, no
// children) or a submenu (command 0 with children).
struct MenuEntry {
    int command = 0;
    QString text;
    std::vector<MenuEntry> children;
    bool isSeparator() const { return command == 0 && children.empty(); }
    bool isSubmenu() const { return command == 0 && !children.empty(); }
};

struct SortCommand {
    int command;
    int column;
};

struct ListProfile {
    QString className;  // the list view's class name
    int controlId = 0;
    int menuId = 0;
    std::vector<ColumnSpec> columns;
    std::vector<MenuEntry> menu;
    std::vector<SortCommand> sortCommands;
    // Commands the list handles (menu and keys); others reach nothing.
    std::vector<int> commands;

    bool ownsRecords = true;     // false: rows point at another list's records
    bool acceptsDrops = true;    // files dropped on the list are added
    bool fixedPdfFilter = false; // only ".pdf" files are ever shown
    bool setsRotation = true;    // records carry a rotation the user sets
    bool activatesBuildList = false;  // clicks and keys make it the build source and refresh the status bar
    bool paintsFrame = false;    // the thin frame of the lists inside pages and dialogs

    // The add-files dialog: filter lines ("label (patterns)") and the folder
    // dialog's title.
    QStringList addFilesFilters;
    QString addFolderTitle;

    // The sort directions of the list's class (shared by its instances).
    SortState* sortState = nullptr;

    bool handles(int command) const;
    int columnOfSortCommand(int command) const;  // -1 when none
    int columnCount() const { return static_cast<int>(columns.size()); }
};

// The build list of the main window.
const ListProfile& buildListProfile();
// The source lists of the merger, splitter, page extractor and page remover.
const ListProfile& mergerListProfile();
const ListProfile& splitterListProfile();
const ListProfile& pageExtractorListProfile();
const ListProfile& pageRemoverListProfile();
// The result lists of the current-folder search and of the document-info finder.
const ListProfile& docInfoFinderResultsProfile();
const ListProfile& advancedFindResultsProfile();

// Every profile above, for tests that run over all lists.
std::vector<const ListProfile*> allListProfiles();

// The key table shared by all lists: the command that Ctrl plus the key
// sends ('W', 'R', 'L', 'F', 'D', 'S', 'E', 'I', '1', '2'); 0 for none.
int commandForCtrlKey(int key);

}  // namespace tamvero::filelists
