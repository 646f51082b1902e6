/*
 * Builds the main window's rebar bands and the actions, drop-down menus and saved layouts behind
 * them. The constructor fills the PDF build band, the folder band, an address bar band and the Go
 * band in that order, each toolbar through makeBar. makeBar gives every button command an action
 * in the shared CommandActions unless one already exists, then restores the band's layout from the
 * profile section it is named after. Split and drop-down buttons then get menus built from command
 * ids, so their commands need actions by then. saveStates writes the three toolbar layouts back
 * under the same section names.
 */
#include "app/mainframetoolbars.h"

#include "app/toolbarbitmaps.h"
#include "controls/commandactions.h"
#include "filelists/listprofile.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

namespace tamvero::app {

using controls::ToolBarButtonEntry;
using Style = controls::ToolBarButtonStyle;

namespace {

// Each section name is both the profile section of its toolbar's layout and that toolbar's object
// name; makeBar and saveStates must use the same one for a layout to round-trip.
const QString kBuildSection = QStringLiteral("PDFBuildToolBarState");
const QString kFolderSection = QStringLiteral("FolderToolBarState");
const QString kGoSection = QStringLiteral("GoToolBarState");

// Command 0 and image -1 mark a separator entry; makeBar skips it when making actions.
ToolBarButtonEntry separator() { return {0, -1, Style::Separator, {}}; }

// The action of a toolbar button: its text is the button text (after the
// newline), its status tip the prompt (before it).
controls::CommandActionSpec buttonAction(const ToolBarButtonEntry& entry)
{
    // For "Build selected files to PDF\nBuild" the prompt is "Build selected files to PDF" and the
    // text is "Build". A string with no newline gives the whole string as prompt and an empty
    // text.
    const QString prompt = entry.strings.section(QLatin1Char('\n'), 0, 0);
    const QString text = entry.strings.section(QLatin1Char('\n'), 1);
    // Only Check-style buttons get a checkable action.
    return {entry.commandId, text, {}, {}, entry.style == Style::Check, text, prompt};
}

}  // namespace

std::span<const controls::CommandActionSpec> fileBrowserSortActions()
{
    namespace c = filelists::cmd;
    // A function-local static array, so the returned span stays valid for the whole run; every
    // item is checkable.
    static const controls::CommandActionSpec items[] = {
        {c::SortByName, QStringLiteral("by &Name"), {}, {}, true},
        {c::SortBySize, QStringLiteral("by &Size"), {}, {}, true},
        {c::SortByType, QStringLiteral("by &Type"), {}, {}, true},
        {c::SortByModified, QStringLiteral("by &Modified time"), {}, {}, true},
        {c::SortByRotation, QStringLiteral("by &Rotation degree"), {}, {}, true},
        {c::SortByPdfPages, QStringLiteral("by PDF &pages"), {}, {}, true},
        {c::SortByPdfSecurity, QStringLiteral("by PDF s&ecurity status"), {}, {}, true},
        {c::SortByPdfTitle, QStringLiteral("by PDF t&itle"), {}, {}, true},
        {c::SortByPdfAuthor, QStringLiteral("by PDF &author"), {}, {}, true},
        {c::SortByPdfSubject, QStringLiteral("by PDF su&bject"), {}, {}, true},
        {c::SortByPdfKeywords, QStringLiteral("by PDF &keywords"), {}, {}, true},
    };
    // The span covers all eleven items.
    return items;
}

const std::vector<int>& fileBrowserSortCommands()
{
    // Built once, on the first call, from fileBrowserSortActions in the same order; later calls
    // return the same vector.
    static const std::vector<int> ids = [] {
        std::vector<int> commands;
        for (const controls::CommandActionSpec& item : fileBrowserSortActions())
            commands.push_back(item.id);
        return commands;
    }();
    return ids;
}

// The rebar is owned here, while the toolbars, the address band and the menus are parented to the
// frame.
MainFrameToolBars::MainFrameToolBars(QMainWindow& frame, controls::CommandActions& actions,
                                     platform::ProfileStore& profile)
    : m_frame(frame), m_actions(actions), m_profile(profile),
      m_rebar(std::make_unique<controls::CSizableReBar>(frame))
{
    m_build = makeBar(QStringLiteral("&PDF Build Toolbar"), kPDFBuildToolBarId,
                      {
                          {3030, 0, Style::Button, QStringLiteral("Load Settings\nLoad Settings")},
                          {3032, 1, Style::Button, QStringLiteral("Save Settings\nSave Settings")},
                          separator(),
                          {1042, 2, Style::Split, QStringLiteral("Build selected files to PDF\nBuild")},
                          {1044, 3, Style::Button, QStringLiteral("Settings\nSettings")},
                          separator(),
                          {1046, 4, Style::Button, QStringLiteral("Help\nHelp")},
                      },
                      kBuildSection);
    m_folder = makeBar(QStringLiteral("&Folder Toolbar"), kFolderToolBarId,
                       {
                           {1008, 0, Style::Button, QStringLiteral("Up one level\nUp")},
                           separator(),
                           {1010, 1, Style::Check, QStringLiteral("Show Folders\nFolders")},
                           {1012, 2, Style::DropDown, QStringLiteral("Views\nViews")},
                           separator(),
                           {1014, 3, Style::Split, QStringLiteral("Sort file\nSort")},
                           {1016, 4, Style::Split, QStringLiteral("File Filter\nFilter")},
                           separator(),
                           {1034, 5, Style::Button, QStringLiteral("Move up selected file\nMove Up")},
                           {1036, 6, Style::Button, QStringLiteral("Move down selected file\nMove Down")},
                           {1038, 7, Style::Button, QStringLiteral("Remove selected file\nRemove")},
                           {1018, 8, Style::Button, QStringLiteral("Refresh\nRefresh")},
                           separator(),
                           {1918, 9, Style::Split, QStringLiteral("PDF Doc Info Finder\nSearch PDF")},
                           {1928, 10, Style::Check, QStringLiteral("Show PDF files only\nShow PDF Only")},
                       },
                       kFolderSection);
    // The address band holds only the address bar widget, so it is made by hand instead of through
    // makeBar and has no saved layout.
    auto* addressBand = new QToolBar(QStringLiteral("&Address Bar"), &m_frame);
    addressBand->setObjectName(QStringLiteral("AddressBarBand"));
    m_address = new controls::CAddressBar(addressBand);
    addressBand->addWidget(m_address);
    // The address band starts a new row; the Go band added next does not, so it shares this row.
    m_rebar->AddBar(addressBand, controls::CAddressBar::kControlId, QStringLiteral("&Address Bar"), false, true);
    m_go = makeBar(QStringLiteral("&Go Button"), kGoToolBarId,
                   {{1060, 0, Style::Split, QStringLiteral("Go\nGo")}}, kGoSection);

    // The drop-down menus of the split buttons.
    m_actions.add({
        {32786, QStringLiteral("&All files to PDF"), {}, {}, true},
        {32788, QStringLiteral("&Selected files to PDF"), {}, {}, true},
    });
    // Ids with no action in m_actions are skipped silently, so a menu only lists commands whose
    // actions exist by this point.
    const auto menuOf = [this](const std::vector<int>& ids) {
        auto* menu = new QMenu(&m_frame);
        for (int id : ids)
            if (QAction* action = m_actions.action(id))
                menu->addAction(action);
        // Each menu is registered with the shared actions through watchMenu.
        m_actions.watchMenu(menu);
        return menu;
    };
    m_build->SetButtonMenu(1042, menuOf({32786, 32788}));
    // The Views drop-down lists only those of 32824, 32828 and 32830 that already have actions.
    m_folder->SetButtonMenu(1012, menuOf({32824, 32828, 32830}));
    // The sort commands have actions only if the window added fileBrowserSortActions before making
    // the toolbars.
    m_folder->SetButtonMenu(1014, menuOf(fileBrowserSortCommands()));
    m_folder->SetButtonMenu(1016, menuOf({1092}));
    // The Search PDF drop-down names the finder by its own text: the Tools
    // menu's item of the same command says "PDF Document Info &Finder".
    QMenu* search = menuOf({});
    // The menu owns this action, and it runs command 3138.
    auto* advanced = new QAction(QStringLiteral("&Advanced..."), search);
    m_actions.bind(advanced, 3138);
    search->addAction(advanced);
    m_folder->SetButtonMenu(1918, search);
}

// Makes one toolbar band from its button table, gives its commands actions, and restores its
// layout from section.
controls::CToolBarEx* MainFrameToolBars::makeBar(const QString& title, int id,
                                                 const std::vector<ToolBarButtonEntry>& table,
                                                 const QString& section)
{
    // Actions are made for every command before the bar is made and filled, so each button finds
    // its action.
    for (const ToolBarButtonEntry& entry : table) {
        if (entry.isSeparator())
            continue;
        // A command that already has its menu action keeps it (the same
        // action serves the menu and the button).
        if (!m_actions.action(entry.commandId))
            m_actions.add(buttonAction(entry));
    }
    // Parented to the frame, which owns the bar.
    auto* bar = new controls::CToolBarEx(title, id, m_actions, &m_frame);
    // For the folder bar the object name becomes "FolderToolBarState".
    bar->setObjectName(section);
    bar->SetButtons(table, controls::SelectiveTextOnRight);
    // The toolbar's own image strip; its images also show beside the menu
    // items of the same commands.
    bar->SetImages(toolBarImages(id));
    // The first three bands each start a row; the Go button sits on the
    // address bar's row.
    m_rebar->AddBar(bar, id, title, false, id != kGoToolBarId);
    // The saved layout is restored only after the bar has its buttons and images and sits on the
    // rebar.
    bar->RestoreToolBarState(m_profile, section);
    return bar;
}

// Writes under the same sections makeBar restored from; the three bars always exist once the
// constructor has run.
void MainFrameToolBars::saveStates() const
{
    m_build->SaveToolBarState(m_profile, kBuildSection);
    m_folder->SaveToolBarState(m_profile, kFolderSection);
    m_go->SaveToolBarState(m_profile, kGoSection);
}

}  // namespace tamvero::app
