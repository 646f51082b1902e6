#pragma once
// The main window's build routine: chooses the list that supplies the
// sources, takes the build's copy of them and of the settings on the GUI
// thread, and runs the build dialog. In the two list-mode starts it also
// reads the hand-off list, sets the General page's values for the one build
// and puts the user's values back afterwards.
//
// Order of sources: the hand-off list in the list modes; else the recursive
// scan while recursive building is on; else the build list when it held
// the keyboard focus; else the file browser list's files.
//
// A build takes its list's rows in the order shown, so a build of a list
// whose rows are still arriving (the file browser list's listing) or still
// taking a new order (a sort on a worker thread) waits for them without
// holding up the window; many rows are then copied in turns of the event
// loop. The build then starts from the same list whatever has the focus by
// then. A second build asked meanwhile replaces the waiting one; a new
// listing drops it.
#include "app/buildsourcecollector.h"
#include "engine/buildjobinput.h"
#include "filelists/filelistitem.h"
#include "browser/shellinvokedialog.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tamvero::filelists {
class CDragDropFileListView;
}
namespace tamvero::settings {
class PDFSettings;
}
namespace tamvero::engine::ui {
class BuildJobDialog;
}

namespace tamvero::app {

class CMainFrame;

// Where a build's sources come from (ChooseBuildSource).
enum class BuildSourceList { ShellInvokeList, RecursiveScan, BuildList, FileBrowserList };

// The remembered General page values of a list-mode build.
struct RememberedGeneralValues {
    int buildMode = 0;
    int nameOption = 0;
    QString name;
};

class BuildCommands {
public:
    // frame must outlive this object.
    explicit BuildCommands(CMainFrame& frame);
    ~BuildCommands();

    // Installs this object's build routine on the frame (the frame keeps
    // calling it until it is destroyed). The hand-off list is the one the
    // file browser list loaded (CRightFileListView::OpenShellInvokeFileList).
    void install();

    // The build routine (CMainFrame::BuildRunner). True when a build ran;
    // false also when it waits for its list (see above).
    bool BuildFilesToPDF(bool all);
    // What the last build left undone, one line each (the engine's
    // CPDFConverterDialog::problems()); empty when it built every source.
    QStringList lastBuildProblems() const { return m_lastProblems; }
    // The sources of the last build that became pages although damaged
    // (CPDFConverterDialog::warnings()).
    QStringList lastBuildWarnings() const { return m_lastWarnings; }
    // What the user should know although nothing was lost (a document
    // written under another name than its own); see CPDFConverterDialog::notes().
    QStringList lastBuildNotes() const { return m_lastNotes; }
    // The documents the last build left on disk under their names when it
    // was cancelled (none when it was not).
    QStringList lastBuildKeptAtCancel() const { return m_lastKeptAtCancel; }

    // List modes: the General page values for the one build (mode 1426
    // one-to-one, any other all-to-one with the list's destination name),
    // and back to the user's values after it.
    void ApplyShellInvokeSettings(const browser::CShellInvokeDialog& list, int mode);
    void RestoreGeneralSettings(int mode);

    // Which list supplies the sources of the next build.
    BuildSourceList ChooseBuildSource() const;
    // The build's copy of its sources and of the General page's values;
    // `collected`: the sources, taken already (BuildSourceCollector).
    engine::BuildJobInput takeBuildInput(bool all, BuildSourceList from,
                                         std::optional<std::vector<engine::BuildSource>> collected = {}) const;

    // For tests: called with the dialog before it runs a job.
    void setDialogHook(std::function<void(engine::ui::BuildJobDialog&)> hook)
    {
        m_dialogHook = std::move(hook);
    }
    // For tests: builds of this many rows or more take their sources in
    // turns (BuildSourceCollector).
    void setSourcesTakenInTurnsFrom(std::size_t rows) { m_sourcesTakenInTurnsFrom = rows; }
    // The hand-off list of a list-mode start; null in a normal start.
    const browser::CShellInvokeDialog* shellInvokeList() const;

private:
    bool runBuildJob(bool all, BuildSourceList from);
    // True when the source list is not ready, or its many rows are being
    // taken in turns: the build then starts through the frame again once
    // they are.
    bool waitForSourceList(bool all, BuildSourceList from);
    // What starts the build again later; a later build replaces it.
    std::function<void()> startAgainLater(bool all, BuildSourceList from);
    // The list a build of `from` takes its rows from; null for the others.
    filelists::FileListCore* sourceListOf(BuildSourceList from) const;
    // The rows of that list the build takes (all or the selected ones), in
    // the order shown.
    std::vector<const filelists::FileListItem*> sourceRows(bool all, BuildSourceList from) const;
    settings::PDFSettings* settingsPages() const;

    struct CollectedSources {
        BuildSourceList from;
        bool all;
        std::vector<engine::BuildSource> sources;
    };

    CMainFrame& m_frame;
    QObject m_lifetime;  // what waits for a list goes with this object
    BuildSourceCollector m_collector;
    std::optional<CollectedSources> m_collected;  // for the build started again
    std::size_t m_sourcesTakenInTurnsFrom;
    quint64 m_waitingBuild = 0;   // the ticket of the build waiting for its list
    quint64 m_buildTickets = 0;
    std::optional<BuildSourceList> m_sourceOfWaitingBuild;
    RememberedGeneralValues m_remembered;
    bool m_settingsApplied = false;
    QStringList m_lastProblems;
    QStringList m_lastWarnings;
    QStringList m_lastNotes;
    QStringList m_lastKeptAtCancel;
    std::function<void(engine::ui::BuildJobDialog&)> m_dialogHook;
};

// Turns a list's record into a build source.
engine::BuildSource toBuildSource(const filelists::FileListItem& item);

}  // namespace tamvero::app
