/*
 * Describes every kind of file list in the program: its columns, context menu, handled commands,
 * sort commands, add-file filters and flags. Each profile function builds its profile once, into a
 * function-local static, together with its own SortState. The same object is returned on every
 * call, so all lists of one kind share a profile and its sort directions. The four PDF tool lists
 * share one builder, as do the two result lists.
 */
#include "filelists/listprofile.h"

#include <algorithm>

namespace tamvero::filelists {

// A linear search of the handled commands. A command reachable by a Ctrl key but absent from the
// list is not handled by that profile.
bool ListProfile::handles(int command) const
{
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

// Maps a sort command to the column it sorts, the first match in sortCommands winning. For
// example, SortBySize gives 1 in the build list and 2 in the tool lists. It returns -1 for a
// command that sorts nothing.
int ListProfile::columnOfSortCommand(int command) const
{
    for (const SortCommand& s : sortCommands) {
        if (s.command == command)
            return s.column;
    }
    return -1;
}

// Qt's key codes for letters and digits equal their uppercase characters, so Qt::Key_W arrives
// here as 'W'. A key with no command gives 0, which no profile treats as a command.
int commandForCtrlKey(int key)
{
    switch (key) {
    case 'W': return cmd::InvertSelection;
    case 'R': return cmd::RemoveFromList;
    case 'L': return cmd::ClearList;
    case 'F': return cmd::AddFiles;
    case 'D': return cmd::AddFolders;
    case 'S': return cmd::PdfSettings;
    case 'E': return cmd::RestoreFileList;
    case 'I': return cmd::FileFilterOptions;
    case '1': return cmd::MoveUp;
    case '2': return cmd::MoveDown;
    default: return 0;
    }
}

namespace {

// QString::fromUtf16 copies the null-terminated text, so the literal's storage need not outlive
// the result.
QString s(const char16_t* text) { return QString::fromUtf16(text); }

// An entry with a command and text and no children. An empty children vector marks a plain menu
// item.
MenuEntry item(int command, const char16_t* text) { return {command, s(text), {}}; }
// A value-initialized entry (command 0, empty text, no children) stands for a separator.
MenuEntry separator() { return {}; }
// Command 0 with children makes a submenu, whose own entries carry the commands.
MenuEntry submenu(const char16_t* text, std::vector<MenuEntry> children)
{
    return {0, s(text), std::move(children)};
}

const QStringList& buildAddFilters()
{
    // Qt's file dialogs take the matching patterns from the closing parentheses of each filter.
    // The text before them is only what the user sees. The list is built once and shared.
    static const QStringList filters{
        s(u"All supported files (*.pdf, *.jpg, *.jpeg *.jp2, *.jpf, *.tif, *.tiff, *.bmp, *.gif, *.png) "
          u"(*.pdf *.jpg *.jpeg *.jp2 *.jpf *.tif *.tiff *.bmp *.gif *.png)"),
        s(u"PDF files (*.pdf) (*.pdf)"),
        s(u"Jpeg files (*.jpg, *jpeg) (*.jpg *.jpeg)"),
        s(u"Jpeg2000 files (*.jp2, *.jpf) (*.jp2 *.jpf)"),
        s(u"TIFF files (*.tif, *.tiff) (*.tif *.tiff)"),
        s(u"BMP files (*.bmp) (*.bmp)"),
        s(u"GIF files (*.gif) (*.gif)"),
        s(u"PNG files (*.png) (*.png)"),
        s(u"All files (*.*) (*)"),
    };
    return filters;
}

// The columns of the lists that show PDF files first.
std::vector<ColumnSpec> pdfListColumns()
{
    // The sort commands of the tool lists refer to these columns by position, so Name must stay 0,
    // PDF Pages 1, Size 2, Security Status 3, Last Modified 4 and Source File Location 5.
    return {{ColumnContent::Name, s(u"Name"), 160},
            {ColumnContent::PdfPages, s(u"PDF Pages"), 95},
            {ColumnContent::Size, s(u"Size"), 80},
            {ColumnContent::PdfSecurity, s(u"Security Status"), 125},
            {ColumnContent::Modified, s(u"Last Modified"), 130},
            {ColumnContent::Location, s(u"Source File Location"), 350},
            {ColumnContent::PdfTitle, s(u"PDF Title"), 125},
            {ColumnContent::PdfAuthor, s(u"PDF Author"), 125},
            {ColumnContent::PdfSubject, s(u"PDF Subject"), 125},
            {ColumnContent::PdfKeywords, s(u"PDF Keywords"), 125}};
}

std::vector<MenuEntry> openSelectEntries()
{
    // The open and select entries shared by every menu. The build list and tool lists put them
    // after the add entries, and the result lists start with them.
    return {item(cmd::OpenFile, u"&Open file"),
            item(cmd::OpenFileLocation, u"&Open source file location"),
            item(cmd::SelectAll, u"Select &all\tCtrl+A"),
            item(cmd::InvertSelection, u"Invert selection\tCtrl+W")};
}

// The four PDF tool lists differ only in the four arguments. Everything else, from the columns to
// the fixed PDF filter, is identical.
ListProfile toolListProfile(const char16_t* className, int controlId, int menuId, SortState* state)
{
    ListProfile p;
    p.className = s(className);
    p.controlId = controlId;
    p.menuId = menuId;
    p.columns = pdfListColumns();
    p.menu = {item(cmd::AddFiles, u"&Add files\tCtrl+F"), item(cmd::AddFolders, u"&Add folders\tCtrl+D"),
              separator()};
    // The shared entries are built fresh by each call, so moving them into this menu leaves no
    // other menu empty.
    for (MenuEntry& e : openSelectEntries())
        p.menu.push_back(std::move(e));
    p.menu.push_back(separator());
    p.menu.push_back(item(cmd::MoveUp, u"Move &up\tCtrl+1"));
    p.menu.push_back(item(cmd::MoveDown, u"Move &down\tCtrl+2"));
    p.menu.push_back(item(cmd::RemoveFromList, u"&Remove from list\tCtrl+R"));
    p.menu.push_back(item(cmd::RestoreFileList, u"R&estore file list\tF5"));
    p.menu.push_back(separator());
    p.menu.push_back(item(cmd::ClearList, u"C&lear list\tCtrl+L"));
    p.menu.push_back(separator());
    // Only the first six columns can be sorted from this menu. The four PDF text columns have no
    // sort command here.
    p.menu.push_back(submenu(u"&Sort by", {item(cmd::SortByName, u"&Name"),
                                           item(cmd::SortByPdfPages, u"&PDF pages"),
                                           item(cmd::SortBySize, u"&Size"),
                                           item(cmd::SortByPdfSecurity, u"S&ecurity status"),
                                           item(cmd::SortByModified, u"&Modified time"),
                                           item(cmd::SortByLocation, u"&File location")}));
    // Each pair joins a sort command to its position in pdfListColumns. Adding a column or
    // reordering them means updating these numbers.
    p.sortCommands = {{cmd::SortByName, 0},     {cmd::SortByPdfPages, 1},
                      {cmd::SortBySize, 2},     {cmd::SortByPdfSecurity, 3},
                      {cmd::SortByModified, 4}, {cmd::SortByLocation, 5}};
    p.commands = {cmd::AddFiles,       cmd::AddFolders,      cmd::OpenFile,       cmd::OpenFileLocation,
                  cmd::SelectAll,      cmd::InvertSelection, cmd::MoveUp,         cmd::MoveDown,
                  cmd::RemoveFromList, cmd::RestoreFileList, cmd::ClearList,      cmd::FileFilterOptions,
                  cmd::SortByName,     cmd::SortByPdfPages,  cmd::SortBySize,     cmd::SortByPdfSecurity,
                  cmd::SortByModified, cmd::SortByLocation};
    // With this set, setFilterChoices keeps the PDF-only filter whatever the user chooses.
    p.fixedPdfFilter = true;
    p.setsRotation = false;
    p.paintsFrame = true;
    // Adding files to a tool list offers only PDF files, unlike the build list's nine filters.
    p.addFilesFilters = {s(u"PDF files (*.pdf) (*.pdf)")};
    p.addFolderTitle = s(u"Select folder");
    p.sortState = state;
    return p;
}

// The two result lists share this builder. ownsRecords decides whether the list stores its own
// records or only orders rows of another list's records.
ListProfile resultListProfile(const char16_t* className, int controlId, bool ownsRecords, SortState* state)
{
    ListProfile p;
    p.className = s(className);
    p.controlId = controlId;
    p.menuId = 1242;
    p.columns = pdfListColumns();
    p.menu = openSelectEntries();
    p.menu.push_back(separator());
    p.menu.push_back(item(cmd::MoveUp, u"Move &up\tCtrl+1"));
    p.menu.push_back(item(cmd::MoveDown, u"Move &down\tCtrl+2"));
    p.menu.push_back(separator());
    p.menu.push_back(item(cmd::ClearList, u"C&lear list\tCtrl+L"));
    // RemoveFromList and FileFilterOptions are handled through their Ctrl keys even though this
    // menu shows neither. Add, restore, rotation and sort commands are not handled at all.
    p.commands = {cmd::OpenFile,  cmd::OpenFileLocation, cmd::SelectAll,      cmd::InvertSelection,
                  cmd::MoveUp,    cmd::MoveDown,         cmd::ClearList,      cmd::RemoveFromList,
                  cmd::FileFilterOptions};
    p.ownsRecords = ownsRecords;
    // Result lists take no dropped files; their rows come from searches only.
    p.acceptsDrops = false;
    p.fixedPdfFilter = true;
    p.setsRotation = false;
    p.paintsFrame = true;
    p.sortState = state;
    return p;
}

}  // namespace

const ListProfile& buildListProfile()
{
    // Shared by every list built from this profile, so a column's sort direction survives between
    // lists of this kind.
    static SortState state(12);
    // The lambda runs once, on the first call, and C++ makes that initialization thread-safe.
    // Later calls return the same object.
    static const ListProfile profile = [] {
        ListProfile p;
        p.className = s(u"CDragDropFileListView");
        p.controlId = 102;
        p.menuId = 1238;
        p.columns = {{ColumnContent::Name, s(u"Name"), 300},
                     {ColumnContent::Size, s(u"Size"), 80, true},
                     {ColumnContent::Type, s(u"Type"), 180},
                     {ColumnContent::Modified, s(u"Last Modified"), 130},
                     {ColumnContent::Rotation, s(u"Rotation Degree"), 150},
                     {ColumnContent::Location, s(u"Source File Location"), 350},
                     {ColumnContent::PdfPages, s(u"PDF Pages"), 95, true},
                     {ColumnContent::PdfSecurity, s(u"PDF Security Status"), 139},
                     {ColumnContent::PdfTitle, s(u"PDF Title"), 125},
                     {ColumnContent::PdfAuthor, s(u"PDF Author"), 125},
                     {ColumnContent::PdfSubject, s(u"PDF Subject"), 125},
                     {ColumnContent::PdfKeywords, s(u"PDF Keywords"), 125}};
        // Every one of the twelve columns has a sort command, in column order. Column n is sorted
        // by the nth pair.
        p.sortCommands = {{cmd::SortByName, 0},        {cmd::SortBySize, 1},
                          {cmd::SortByType, 2},        {cmd::SortByModified, 3},
                          {cmd::SortByRotation, 4},    {cmd::SortByLocation, 5},
                          {cmd::SortByPdfPages, 6},    {cmd::SortByPdfSecurity, 7},
                          {cmd::SortByPdfTitle, 8},    {cmd::SortByPdfAuthor, 9},
                          {cmd::SortByPdfSubject, 10}, {cmd::SortByPdfKeywords, 11}};
        std::vector<MenuEntry> sortMenu = {
            item(cmd::SortByName, u"&Name"),
            item(cmd::SortBySize, u"&Size"),
            item(cmd::SortByType, u"&Type"),
            item(cmd::SortByModified, u"&Modified time"),
            item(cmd::SortByRotation, u"&Rotation degree"),
            item(cmd::SortByLocation, u"&File location"),
            item(cmd::SortByPdfPages, u"PDF &pages"),
            item(cmd::SortByPdfSecurity, u"PDF &security status"),
            item(cmd::SortByPdfTitle, u"PDF &title"),
            item(cmd::SortByPdfAuthor, u"PDF &author"),
            item(cmd::SortByPdfSubject, u"PDF &subject"),
            item(cmd::SortByPdfKeywords, u"PDF &keywords")};
        // The menu order is: add entries, the shared open and select entries, then PDF settings,
        // building, rotation and filter options, the row commands, clearing, and finally the sort
        // submenu.
        p.menu = {item(cmd::AddFiles, u"&Add files\tCtrl+F"),
                  item(cmd::AddFolders, u"&Add folders\tCtrl+D"),
                  separator()};
        for (MenuEntry& e : openSelectEntries())
            p.menu.push_back(std::move(e));
        p.menu.insert(p.menu.end(),
                      {separator(),
                       item(cmd::PdfSettings, u"PDF &settings...\tCtrl+S"),
                       separator(),
                       item(cmd::BuildAllFiles, u"&Build all files to PDF"),
                       item(cmd::BuildSelectedFiles, u"&Build selected files to PDF"),
                       separator(),
                       submenu(u"Set &rotation degrees",
                               {item(cmd::Rotate0, u"0 (counter-clockwise)"),
                                item(cmd::Rotate90, u"90 (counter-clockwise)"),
                                item(cmd::Rotate180, u"180 (counter-clockwise)"),
                                item(cmd::Rotate270, u"270 (counter-clockwise)")}),
                       item(cmd::FileFilterOptions, u"F&ile filter options...\tCtrl+I"),
                       separator(),
                       item(cmd::MoveUp, u"Move &up\tCtrl+1"),
                       item(cmd::MoveDown, u"Move &down\tCtrl+2"),
                       item(cmd::RemoveFromList, u"&Remove from list\tCtrl+R"),
                       item(cmd::RestoreFileList, u"R&estore file list\tF5"),
                       separator(),
                       item(cmd::ClearList, u"C&lear list\tCtrl+L"),
                       separator(),
                       submenu(u"&Sort by", std::move(sortMenu))});
        p.commands = {cmd::AddFiles,        cmd::AddFolders,        cmd::OpenFile,
                      cmd::OpenFileLocation, cmd::SelectAll,        cmd::InvertSelection,
                      cmd::PdfSettings,     cmd::BuildAllFiles,     cmd::BuildSelectedFiles,
                      cmd::Rotate0,         cmd::Rotate90,          cmd::Rotate180,
                      cmd::Rotate270,       cmd::FileFilterOptions, cmd::MoveUp,
                      cmd::MoveDown,        cmd::RemoveFromList,    cmd::RestoreFileList,
                      cmd::ClearList};
        // The sort commands are appended from sortCommands, not listed twice by hand, so every
        // sortable column's command is handled.
        for (const SortCommand& sc : p.sortCommands)
            p.commands.push_back(sc.command);
        p.activatesBuildList = true;
        // The build list offers every supported image and PDF type, followed by an all-files
        // filter.
        p.addFilesFilters = buildAddFilters();
        p.addFolderTitle = s(u"Add selected folder to drag&drop file list:");
        p.sortState = &state;
        return p;
    }();
    return profile;
}

const ListProfile& mergerListProfile()
{
    // Each tool and result list function keeps its own SortState, so sorting the merger list does
    // not change the splitter list's arrows.
    static SortState state(10);
    static const ListProfile p =
        toolListProfile(u"CDragDropFileListViewForPDFMerger", 103, 1240, &state);
    return p;
}

const ListProfile& splitterListProfile()
{
    static SortState state(10);
    static const ListProfile p =
        toolListProfile(u"CDragDropFileListViewForPDFSplitter", 105, 1244, &state);
    return p;
}

const ListProfile& pageExtractorListProfile()
{
    static SortState state(10);
    static const ListProfile p =
        toolListProfile(u"CDragDropFileListViewForPDFPageExtractor", 106, 1245, &state);
    return p;
}

const ListProfile& pageRemoverListProfile()
{
    static SortState state(10);
    static const ListProfile p =
        toolListProfile(u"CDragDropFileListViewForPDFPageRemover", 107, 1246, &state);
    return p;
}

// This result list borrows its records, holding only rows that point to records another list
// stores.
const ListProfile& docInfoFinderResultsProfile()
{
    static SortState state(10);
    static const ListProfile p =
        resultListProfile(u"CDragDropFileListViewForPDFDocInfoFinder", 110, false, &state);
    return p;
}

// This result list owns the records of its rows.
const ListProfile& advancedFindResultsProfile()
{
    static SortState state(10);
    static const ListProfile p = resultListProfile(
        u"CDragDropFileListViewForPDFDocInfoFinderAdvancedFindResults", 108, true, &state);
    return p;
}

std::vector<const ListProfile*> allListProfiles()
{
    // Calling this builds every profile that has not been built yet. The pointers stay valid until
    // exit because each profile is a function-local static.
    return {&buildListProfile(),         &mergerListProfile(),
            &splitterListProfile(),      &pageExtractorListProfile(),
            &pageRemoverListProfile(),   &docInfoFinderResultsProfile(),
            &advancedFindResultsProfile()};
}

}  // namespace tamvero::filelists
