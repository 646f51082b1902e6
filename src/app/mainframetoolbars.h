#pragma once
// The main window's three toolbars on its rebar: the PDF build toolbar, the
// folder toolbar and the Go toolbar, each a CToolBarEx with its button table,
// image strips and the drop-down menus of its split buttons. Their layouts are
// restored as they are made and saved by saveStates (the window runs it soon
// after a layout changes, and in its close path).
#include "controls/addressbar.h"
#include "controls/commandactions.h"
#include "controls/rebar.h"
#include "controls/toolbarex.h"
#include "platform/profilestore.h"

#include <QMainWindow>

#include <memory>
#include <span>
#include <vector>

namespace tamvero::app {

// The file browser list's sort items in column order (name, size, type,
// modified, rotation, PDF pages, security, title, author, subject,
// keywords), checkable: the Sort button's drop-down and the View menu's
// sort items. The window adds them to its actions before the toolbars are
// made.
std::span<const controls::CommandActionSpec> fileBrowserSortActions();
// Their command numbers, in the same order.
const std::vector<int>& fileBrowserSortCommands();

class MainFrameToolBars {
public:
    static constexpr int kPDFBuildToolBarId = 1028;
    static constexpr int kFolderToolBarId = 1006;
    static constexpr int kGoToolBarId = 1058;

    // The toolbar commands' actions are made in `actions`; `frame` owns the
    // bars and menus.
    MainFrameToolBars(QMainWindow& frame, controls::CommandActions& actions,
                      platform::ProfileStore& profile);

    controls::CToolBarEx* pdfBuildToolBar() const { return m_build; }
    controls::CToolBarEx* folderToolBar() const { return m_folder; }
    controls::CToolBarEx* goToolBar() const { return m_go; }
    // The address bar band, between the folder and the Go toolbars.
    controls::CAddressBar* addressBar() const { return m_address; }
    controls::CSizableReBar& rebar() { return *m_rebar; }

    // Writes the three layouts ("PDFBuildToolBarState", "FolderToolBarState",
    // "GoToolBarState").
    void saveStates() const;

private:
    controls::CToolBarEx* makeBar(const QString& title, int id,
                                  const std::vector<controls::ToolBarButtonEntry>& table,
                                  const QString& section);

    QMainWindow& m_frame;
    controls::CommandActions& m_actions;
    platform::ProfileStore& m_profile;
    std::unique_ptr<controls::CSizableReBar> m_rebar;
    controls::CToolBarEx* m_build = nullptr;
    controls::CToolBarEx* m_folder = nullptr;
    controls::CToolBarEx* m_go = nullptr;
    controls::CAddressBar* m_address = nullptr;
};

}  // namespace tamvero::app
