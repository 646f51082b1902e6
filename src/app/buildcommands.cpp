/*
 * Runs the build-to-PDF command for the main frame. It picks the list the sources come from, and
 * waits when that list is still being listed or sorted, or is large enough to be collected over
 * several event-loop turns; then it gathers sources and settings into a BuildJobInput and runs the
 * job dialog with a converter. A waiting build restarts through a ticket, so only the newest
 * request runs, and m_sourceOfWaitingBuild and m_collected carry the chosen list and collected
 * rows into that restart. For shell-invoked lists the general settings are changed for the build
 * and restored after it.
 */
#include "app/buildcommands.h"

#include "app/appicons.h"
#include "app/mainframe.h"
#include "browser/ui/rightfilelistview.h"
#include "app/startupmode.h"
#include "engine/jobsettingsloader.h"
#include "engine/pdfconverterdialog.h"
#include "engine/pdfsourceopener.h"
#include "engine/ui/buildjobdialog.h"
#include "filelists/ui/dragdropfilelistview.h"
#include "platform/messagebox.h"
#include "platform/pathutil.h"
#include "settings/pdfsettings.h"
#include "settings/pdfsettingsgeneralpropertypage.h"

#include <QFileInfo>
#include <QTimer>

namespace tamvero::app {

// A row without a rotation gets "0", so the job always receives a rotation string.
engine::BuildSource toBuildSource(const filelists::FileListItem& item)
{
    engine::BuildSource source;
    source.path = item.pszFullPath;
    source.name = item.szFileName;
    source.size = qint64(item.nFileSize);
    source.rotation = item.szRotation.isEmpty() ? QStringLiteral("0") : item.szRotation;
    return source;
}

// ------------------------------------------------------------- the commands

namespace {

// A build of this many rows or more takes its sources in turns of the
// event loop (BuildSourceCollector); fewer are copied at once (a few
// milliseconds).
constexpr std::size_t kSourcesTakenInTurnsFrom = 5000;

}  // namespace

BuildCommands::BuildCommands(CMainFrame& frame) : m_frame(frame), m_sourcesTakenInTurnsFrom(kSourcesTakenInTurnsFrom) {}

BuildCommands::~BuildCommands() = default;

// The runner captures this, so this object has to outlive the frame's use of the runner.
void BuildCommands::install()
{
    m_frame.SetBuildRunner([this](CMainFrame&, bool all) { return BuildFilesToPDF(all); });
}

// Null unless the browser exists and serves the shell-invoke list.
const browser::CShellInvokeDialog* BuildCommands::shellInvokeList() const
{
    const CRightFileListView* list = m_frame.GetRightFileListView();
    return list && list->ServesShellInvokeList() ? &list->GetShellInvokeDialog() : nullptr;
}

settings::PDFSettings* BuildCommands::settingsPages() const
{
    PDFSettingsSheet* sheet = m_frame.GetPDFSettingsPropertySheet();
    return sheet ? sheet->Settings() : nullptr;
}

// Precedence: list mode, then recursive building, then whichever list has the focus, the browser
// first; when neither is focused, the browser list is used.
BuildSourceList BuildCommands::ChooseBuildSource() const
{
    if (isListMode(m_frame.GetStartupMode()))
        return BuildSourceList::ShellInvokeList;
    if (m_frame.IsRecursiveBuildingEnabled())
        return BuildSourceList::RecursiveScan;
    const CRightFileListView* browser = m_frame.GetRightFileListView();
    if (browser && browser->HasFocus())
        return BuildSourceList::FileBrowserList;
    const CDragDropFileListView* buildList = m_frame.GetDragDropFileListView();
    if (buildList && buildList->GetListCtrl()->HasFocus())
        return BuildSourceList::BuildList;
    return BuildSourceList::FileBrowserList;
}

// Only the browser and the build list have a FileListCore; the other two sources get null, which
// makes sourceRows empty and lets waitForSourceList go on at once.
filelists::FileListCore* BuildCommands::sourceListOf(BuildSourceList from) const
{
    if (from == BuildSourceList::FileBrowserList) {
        CRightFileListView* browser = m_frame.GetRightFileListView();
        return browser ? &browser->core() : nullptr;
    }
    if (from == BuildSourceList::BuildList) {
        CDragDropFileListView* buildList = m_frame.GetDragDropFileListView();
        return buildList ? &buildList->core() : nullptr;
    }
    return nullptr;
}

// With all, every row is taken in list order; otherwise only the selected rows, in the order
// selectedRows gives them.
std::vector<const filelists::FileListItem*> BuildCommands::sourceRows(bool all, BuildSourceList from) const
{
    const filelists::FileListCore* list = sourceListOf(from);
    if (!list)
        return {};
    if (all)
        return {list->GetItemPointers().begin(), list->GetItemPointers().end()};
    std::vector<const filelists::FileListItem*> rows;
    for (int row : list->selectedRows())
        rows.push_back(list->GetItem(row));
    return rows;
}

// collected, when present, is used instead of reading the rows again, but only for the browser and
// build lists; the other sources ignore it.
engine::BuildJobInput BuildCommands::takeBuildInput(bool all, BuildSourceList from,
                                                    std::optional<std::vector<engine::BuildSource>> collected) const
{
    engine::BuildJobInput input;
    input.allFiles = all;
    input.recursive = from == BuildSourceList::RecursiveScan;
    input.listMode = from == BuildSourceList::ShellInvokeList;
    CRightFileListView* browser = m_frame.GetRightFileListView();
    const CDragDropFileListView* buildList = m_frame.GetDragDropFileListView();
    input.currentFolder = browser ? browser->GetCurrentFolder() : QString();
    // With no browser, no type filter applies: every supported type is allowed.
    input.jobTypes = browser ? browser->GetEnabledExtensions() : QString(platform::kAllSupportedTypes);

    switch (from) {
    case BuildSourceList::ShellInvokeList:
        // A shell-invoked list is never filtered by the browser's enabled types.
        input.jobTypes = QString(platform::kAllSupportedTypes);
        if (const browser::CShellInvokeDialog* handOff = shellInvokeList()) {
            const browser::CShellInvokeDialog& list = *handOff;
            input.currentFolder = list.GetCurrentFolder();
            for (const QString& path : list.GetFilePaths()) {
                engine::BuildSource source;
                source.path = path;
                source.name = platform::fileNamePart(path);
                const QFileInfo info(path);
                // A path that no longer exists stays in the list, with size 0.
                source.size = info.exists() ? info.size() : 0;
                input.sources.push_back(std::move(source));
            }
        }
        input.sourceCount = int(input.sources.size());
        break;
    case BuildSourceList::RecursiveScan:
        if (browser) {
            const int n = browser->GetRecursiveFileCount();
            for (int i = 0; i < n; ++i)
                if (const filelists::FileListItem* item = browser->GetRecursiveFileListItem(i))
                    input.sources.push_back(toBuildSource(*item));
        }
        input.sourceCount = int(input.sources.size());
        break;
    case BuildSourceList::BuildList:
    case BuildSourceList::FileBrowserList:
        if (from == BuildSourceList::BuildList && buildList)
            input.jobTypes = buildList->GetEnabledExtensions();
        input.sources = collected ? std::move(*collected) : buildSourcesOf(sourceRows(all, from));
        input.sourceCount = int(input.sources.size());
        break;
    }

    // Without a settings sheet the general fields keep the defaults of BuildJobInput.
    if (settings::PDFSettings* pages = settingsPages()) {
        const settings::CPDFSettingsGeneralPropertyPage& general = pages->GetGeneralPage();
        input.general.buildMode = general.GetBuildMode();
        input.general.nameOption = general.GetDestinationFileNameOption();
        input.general.name = general.GetDestinationFileName();
        input.general.pathOption = general.GetDestinationPathOption();
        input.general.folder = general.GetDestinationPath();
        input.general.existingFilePolicy = general.GetWhenDestinationExistsOption();
        input.general.skipUnsupported = general.GetSkipUnsupportedFiles();
        input.general.openAfterBuilding = general.GetOpenPDFAfterBuilding();
        input.general.turnOffWhenFinished = general.GetTurnOffComputerWhenFinished();
    }
    return input;
}

// Each call takes a new ticket and makes it the waiting one; once a later call replaces it, or
// BuildFilesToPDF sets m_waitingBuild to 0, the earlier callback does nothing.
std::function<void()> BuildCommands::startAgainLater(bool all, BuildSourceList from)
{
    const quint64 ticket = ++m_buildTickets;
    m_waitingBuild = ticket;
    return [this, ticket, all, from] {
        // Started from the event loop, not from inside the list that was
        // waited for.
        QTimer::singleShot(0, &m_lifetime, [this, ticket, all, from] {
            if (ticket != m_waitingBuild)
                return;  // a later build replaced this one
            m_waitingBuild = 0;
            // BuildFilesToPDF uses this source instead of choosing again by focus, which may have
            // moved meanwhile; it is cleared as soon as the call returns.
            m_sourceOfWaitingBuild = from;
            m_frame.BuildFilesToPDF(all);
            m_sourceOfWaitingBuild.reset();
        });
    };
}

// True means the build waits and is started again later; false means go on now, which includes
// rows already collected for this source and flag.
bool BuildCommands::waitForSourceList(bool all, BuildSourceList from)
{
    if (m_collected && m_collected->from == from && m_collected->all == all)
        return false;  // taken already
    CRightFileListView* browser = m_frame.GetRightFileListView();
    filelists::FileListCore* list = sourceListOf(from);
    if (!list)
        return false;
    // The browser is not null here, since sourceListOf returned its list for this source.
    if (from == BuildSourceList::FileBrowserList && browser->isListing()) {
        browser->whenListed(&m_lifetime, startAgainLater(all, from));
        return true;
    }
    if (list->isSorting()) {
        list->whenSorted(&m_lifetime, startAgainLater(all, from));
        return true;
    }
    std::vector<const filelists::FileListItem*> rows = sourceRows(all, from);
    // With the default of 5000, a selection of 4999 rows is copied at once, while 5000 rows are
    // collected in turns.
    if (rows.size() < m_sourcesTakenInTurnsFrom)
        return false;
    m_collector.start(*list, std::move(rows),
                      [this, all, from, startAgain = startAgainLater(all, from)](
                          std::vector<engine::BuildSource> sources) {
                          // Kept in m_collected so that the restarted build finds the rows in
                          // runBuildJob, which uses them only if the source and flag still match.
                          m_collected = CollectedSources{from, all, std::move(sources)};
                          startAgain();
                      });
    return true;
}

bool BuildCommands::BuildFilesToPDF(bool all)
{
    // The previous build's results are cleared first, so a build that has to wait reports empty
    // lists in the meantime.
    m_lastProblems.clear();
    m_lastWarnings.clear();
    m_lastNotes.clear();
    m_lastKeptAtCancel.clear();
    const bool startedAgain = m_sourceOfWaitingBuild.has_value();
    const BuildSourceList from = m_sourceOfWaitingBuild.value_or(ChooseBuildSource());
    // A build asked earlier and still waiting is replaced by this one.
    m_collector.cancel();
    m_waitingBuild = 0;
    // On a restart the collected rows are kept, because they were gathered for this same request.
    if (!startedAgain)
        m_collected.reset();
    if (waitForSourceList(all, from))
        return false;
    if (from == BuildSourceList::RecursiveScan) {
        CRightFileListView* browser = m_frame.GetRightFileListView();
        if (!browser || browser->GetCurrentFolder().isEmpty()) {
            platform::messageBox(
                QStringLiteral("Please select source image files or folders you want to convert."),
                QStringLiteral("Building..."), platform::MB_OK | platform::MB_ICONWARNING, &m_frame);
            return false;
        }
        // Whatever the scan found or whether it was cancelled: an empty scan
        // is reported by the build's own source check.
        browser->RunRecursiveReading(all);
    }
    if (const browser::CShellInvokeDialog* handOff = shellInvokeList();
        from == BuildSourceList::ShellInvokeList && handOff)
        ApplyShellInvokeSettings(*handOff, m_frame.GetStartupMode());
    const bool ran = runBuildJob(all, from);
    if (from == BuildSourceList::RecursiveScan) {
        if (CRightFileListView* browser = m_frame.GetRightFileListView())
            browser->FreeRecursiveItems();
    }
    if (from == BuildSourceList::ShellInvokeList)
        RestoreGeneralSettings(m_frame.GetStartupMode());
    return ran;
}

bool BuildCommands::runBuildJob(bool all, BuildSourceList from)
{
    std::optional<std::vector<engine::BuildSource>> collected;
    // Collected rows are used only when they match this source and flag; in every case m_collected
    // is emptied, and unmatched rows are read again.
    if (m_collected && m_collected->from == from && m_collected->all == all)
        collected = std::move(m_collected->sources);
    m_collected.reset();
    engine::BuildJobInput input = takeBuildInput(all, from, std::move(collected));
    auto job = engine::newJobSettings(engine::JobKind::Build);
    if (settings::PDFSettings* pages = settingsPages())
        engine::LoadBuildSettings(*job, engine::takeBuildSettingsSnapshot(*pages));
    else
        engine::LoadBuildSettings(*job, engine::BuildSettingsSnapshot{});

    const bool listMode = from == BuildSourceList::ShellInvokeList;
    // A list-mode build has no parent window.
    engine::ui::BuildJobDialog dialog(listMode ? nullptr : &m_frame);
    dialog.setTrayIcons(buildTrayIcon(), {});
    // The build may have written into the listed folder: it is read again
    // (a list-mode build has no window to show it in).
    if (!listMode) {
        dialog.setRefreshHandler([this] {
            if (CRightFileListView* browser = m_frame.GetRightFileListView())
                browser->OnRefresh();
        });
    }
    // The fallback owner password opens protected PDF sources without a
    // question; it is read now so that a changed setting takes effect.
    const QString fallback = engine::readFallbackOwnerPassword(m_frame.GetProfile());
    dialog.setFallbackOwnerPassword(fallback);
    engine::CPDFConverterDialog converter(std::move(input), std::move(job), dialog);
    converter.setFallbackOwnerPassword(fallback.toStdString());
    // The hook gets the dialog after it is set up and before the job runs.
    if (m_dialogHook)
        m_dialogHook(dialog);
    const bool ran = dialog.runJob(converter);
    // Results are copied whether or not the job ran.
    m_lastProblems = converter.problems();
    m_lastWarnings = converter.warnings();
    m_lastNotes = converter.notes();
    if (const engine::JobOutcome outcome = converter.outcome(); outcome.cancelled)
        m_lastKeptAtCancel = outcome.written;
    return ran;
}

void BuildCommands::ApplyShellInvokeSettings(const browser::CShellInvokeDialog& list, int mode)
{
    settings::PDFSettings* pages = settingsPages();
    if (!pages)
        return;
    settings::CPDFSettingsGeneralPropertyPage& general = pages->GetGeneralPage();
    // The three values that may change are remembered for RestoreGeneralSettings, and
    // m_settingsApplied marks them as valid.
    m_remembered = {general.GetBuildMode(), general.GetDestinationFileNameOption(),
                    general.GetDestinationFileName()};
    m_settingsApplied = true;
    // One-to-one list mode sets build mode 0 and name option 0; any other list mode sets build
    // mode 1.
    if (mode == kStartupListOneToOne) {
        general.SetBuildMode(0);
        general.SetDestinationFileNameOption(0);
    } else {
        general.SetBuildMode(1);
        // A list without a destination name keeps the user's name (the
        // reader refuses a list whose name is unusable).
        if (!list.GetDestinationPDFFile().isEmpty())
            general.SetDestinationFileName(list.GetDestinationPDFFile());
    }
}

void BuildCommands::RestoreGeneralSettings(int mode)
{
    settings::PDFSettings* pages = settingsPages();
    if (!pages || !m_settingsApplied)
        return;
    settings::CPDFSettingsGeneralPropertyPage& general = pages->GetGeneralPage();
    general.SetBuildMode(m_remembered.buildMode);
    // Build mode is restored in both modes; of the other two, only the field this mode may have
    // changed is restored.
    if (mode == kStartupListOneToOne)
        general.SetDestinationFileNameOption(m_remembered.nameOption);
    else
        general.SetDestinationFileName(m_remembered.name);
    // Cleared so that a second restore without a new apply does nothing.
    m_settingsApplied = false;
    m_frame.CommitSettings();
}

}  // namespace tamvero::app
