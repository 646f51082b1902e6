#include "app/tamveromanagerapp.h"

#include "app/mainframetoolbars.h"
#include "app/programidentity.h"
#include "app/startphases.h"
#include "browser/ui/rightfilelistview.h"
#include "controls/historycombo.h"
#include "platform/appidentity.h"
#include "platform/jobcontrol.h"
#include "platform/places.h"
#include "platform/messagebox.h"
#include "platform/questiongate.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTableView>
#include <QTimer>

#include <cstdio>

namespace tamvero::app {
namespace {

CTamveroManagerApp* g_instance = nullptr;

const QString kMainFrameSection = QStringLiteral("Main Frame");
const QString kFoldersToolBarSection = QStringLiteral("Folders Tool Bar");
const QString kProgramName = programName();
// How often a requested end looks whether the cancelled jobs have ended.
constexpr int kTerminationPollMs = 50;

// A path as it may appear inside a one-line report: control characters
// (a newline in a file name) would break the line.
QString printablePath(const QString& path)
{
    QString text = path;
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control)
            c = u'?';
    }
    return text;
}

}  // namespace

CTamveroManagerApp::CTamveroManagerApp(const QStringList& arguments,
                                       platform::ProfileStore& profile, QObject* parent)
    : QObject(parent), m_profile(profile), m_writeBehind(profile)
{
    m_terminationPoll.setInterval(kTerminationPollMs);
    connect(&m_terminationPoll, &QTimer::timeout, this, &CTamveroManagerApp::continueTermination);
    const ParsedCommandLine parsed = parseStartupCommandLine(arguments);
    m_startupMode = parsed.mode;
    m_listPath = parsed.listPath;
    g_instance = this;
}

CTamveroManagerApp::~CTamveroManagerApp()
{
    m_frame.reset();
    m_buildCommands.reset();
    if (m_ending) {
        platform::QuestionGate::setEnding(false);
        platform::ActiveJob::cancelAllFromNowOn(false);
    }
    if (g_instance == this)
        g_instance = nullptr;
}

CTamveroManagerApp* CTamveroManagerApp::instance() { return g_instance; }

void CTamveroManagerApp::SetSettingsSheetFactory(PDFSettingsSheetFactory factory)
{
    m_sheetFactory = std::move(factory);
}

void CTamveroManagerApp::SetBuildRunner(CMainFrame::BuildRunner runner)
{
    m_buildRunner = std::move(runner);
    if (m_frame && m_buildRunner)
        m_frame->SetBuildRunner(m_buildRunner);
}

void CTamveroManagerApp::SetErrorSink(std::function<void(const QString&)> sink)
{
    m_errorSink = std::move(sink);
}

void CTamveroManagerApp::reportError(const QString& line)
{
    if (m_errorSink) {
        m_errorSink(line);
        return;
    }
    const QByteArray bytes = (line + u'\n').toLocal8Bit();
    std::fputs(bytes.constData(), stderr);
    std::fflush(stderr);
}

bool CTamveroManagerApp::InitInstance()
{
    if (m_frame)
        return true;  // started once already
    m_frame = std::make_unique<CMainFrame>(m_startupMode, m_profile, m_router, m_sheetFactory);
    markStartPhase("window");
    // The job engine's build routine, unless one was set in its place.
    m_buildCommands = std::make_unique<BuildCommands>(*m_frame);
    m_buildCommands->install();
    if (m_buildRunner)
        m_frame->SetBuildRunner(m_buildRunner);
    connect(m_frame.get(), &CMainFrame::closed, this, &CTamveroManagerApp::onFrameClosed);
    // A request to end that came before the start takes effect once the
    // start is under way (from the event loop, which a list start's build
    // runs): the list is read and every source it names is reported.
    if (m_terminationWaiting)
        QTimer::singleShot(0, this, &CTamveroManagerApp::RequestTermination);
    ApplyStartupMode(*m_frame);
    return true;
}

void CTamveroManagerApp::ApplyStartupMode(CMainFrame& frame)
{
    switch (m_startupMode) {
    case kStartupSettingsOnly:
        RestoreCompactLayout(frame);
        OpenSettingsOnly(frame);
        break;
    case kStartupListOneToOne:
    case kStartupListAllToOne:
        RestoreCompactLayout(frame);
        OpenShellInvokeList(frame);
        break;
    default:
        RestoreFullLayout(frame);
        StartNormal(frame);
        break;
    }
}

void CTamveroManagerApp::RestoreFullLayout(CMainFrame& frame)
{
    InitAddressBar(frame);
    frame.GetRightFileListView()->GetListCtrl()->setFocus(Qt::OtherFocusReason);
    RestoreViewMode(frame);
    RestoreWindowPlacement(frame);
    RestoreShellIntegrationState(frame);
    ApplyShowFoldersTreeSwitch(
        frame, m_profile.getProfileInt(kFoldersToolBarSection, QStringLiteral("Show Folders Tree"), 1));
    ApplyShowPDFFilesSwitch(
        frame, m_profile.getProfileInt(kFoldersToolBarSection, QStringLiteral("Show PDF Files"), 0));
}

void CTamveroManagerApp::RestoreCompactLayout(CMainFrame& frame)
{
    // Neither the placement (which would show the window) nor the
    // shell-integration state is read, so the close path leaves both as
    // they are in the profile.
    RestoreViewMode(frame);
    ApplyShowFoldersTreeSwitch(
        frame, m_profile.getProfileInt(kFoldersToolBarSection, QStringLiteral("Show Folders Tree"), 1));
    ApplyShowPDFFilesSwitch(
        frame, m_profile.getProfileInt(kFoldersToolBarSection, QStringLiteral("Show PDF Files"), 0));
}

void CTamveroManagerApp::StartNormal(CMainFrame& frame)
{
    frame.update();
    reportProfileProblem();
}

void CTamveroManagerApp::InitAddressBar(CMainFrame& frame)
{
    // The lists open where the address bar's restored entry points: an
    // existing folder, the Computer level, else the desktop folder.
    const controls::CHistoryCombo* combo = frame.GetToolBars().addressBar()->GetHistoryCombo();
    const QString text = combo->currentText().trimmed();
    // A folder only: a file name kept in the history would open the
    // program on an error box.
    if (!text.isEmpty() && QFileInfo(text).isDir())
        frame.NavigateTo(text);
    else if (!text.isEmpty() && combo->IsMyComputer(text))
        frame.NavigateTo(QString());
    else
        frame.NavigateTo(platform::desktopFolder());
}

void CTamveroManagerApp::reportProfileProblem()
{
    const QString problem = m_profile.takeProblem();
    if (problem.isEmpty())
        return;
    // After the window is on screen, so that the box has an owner.
    QTimer::singleShot(0, this, [this, problem] {
        platform::messageBox(problem, platform::applicationTitle(),
                             platform::MB_OK | platform::MB_ICONWARNING, m_frame.get());
    });
}

void CTamveroManagerApp::OpenShellInvokeList(CMainFrame& frame)
{
    QString problem;
    if (!frame.GetRightFileListView()->OpenShellInvokeFileList(m_listPath, &problem)) {
        reportError(kProgramName + QStringLiteral(": cannot read the file list \"")
                    + printablePath(m_listPath) + QStringLiteral("\": ") + problem);
        m_exitCode = kExitFailed;
        frame.close();
        return;
    }
    m_listLoaded = true;
    markStartPhase("list");
    // The build command closes the window when the build ends; the exit
    // code then tells whether a build ran (ExitInstance).
    m_router.sendCommand(CMainFrame::kCmdBuild);
}

void CTamveroManagerApp::reportListBuildOutcome()
{
    // The file manager that started the build sees only the exit code: it
    // is 0 only when every listed source became pages, and every problem
    // gets a line of its own. A damaged source that still became pages gets
    // a warning line, and a document written under another name than its
    // own a note; both leave the exit code alone.
    if (m_buildCommands) {
        for (const QString& warning : m_buildCommands->lastBuildWarnings())
            reportError(kProgramName + QStringLiteral(": warning: ") + printablePath(warning));
        for (const QString& note : m_buildCommands->lastBuildNotes())
            reportError(kProgramName + QStringLiteral(": note: ") + printablePath(note));
    }
    const QStringList problems = m_buildCommands ? m_buildCommands->lastBuildProblems() : QStringList();
    for (const QString& problem : problems)
        reportError(kProgramName + QStringLiteral(": ") + printablePath(problem));
    // A cancelled build may still have left documents whole under their
    // names: each is named as kept, beside the lines that say what was not
    // built, so that no file on disk goes unmentioned.
    if (m_buildCommands) {
        for (const QString& kept : m_buildCommands->lastBuildKeptAtCancel())
            reportError(kProgramName + QStringLiteral(": \"") + printablePath(kept) + QStringLiteral("\" was kept"));
    }
    const bool ran = m_frame && m_frame->lastBuildRan();
    if (!ran && problems.isEmpty())
        reportError(kProgramName + QStringLiteral(": the build did not run"));
    if (!ran || !problems.isEmpty())
        m_exitCode = kExitFailed;
}

void CTamveroManagerApp::OpenSettingsOnly(CMainFrame& frame)
{
    // Where no one sees a window (offscreen, minimal platform) the sheet
    // could never be closed: the start ends at once as Cancel ends it,
    // nothing changed, and says why.
    if (platform::QuestionGate::answerer() == platform::QuestionAnswerer::NoScreen) {
        reportError(kProgramName + QStringLiteral(": the PDF settings need a screen (the \"")
                    + QGuiApplication::platformName()
                    + QStringLiteral("\" platform shows no window); nothing was changed"));
        m_exitCode = kExitFailed;
        frame.close();
        return;
    }
    // The settings command closes the window after the sheet, whatever
    // button closed it.
    m_router.sendCommand(CMainFrame::kCmdPDFSettings);
}

void CTamveroManagerApp::RestoreViewMode(CMainFrame& frame)
{
    CRightFileListView* list = frame.GetRightFileListView();
    int code = 0;
    list->LoadViewMode(kMainFrameSection, QStringLiteral("ViewMode"), &code);
    // Unsigned arithmetic on purpose: codes below the first view code wrap
    // to large indexes, which select details like any index above 3.
    const quint32 index = (quint32(code) - quint32(CRightFileListView::kViewIcons)) / 2u;
    list->SetViewMode(index);
}

void CTamveroManagerApp::RestoreWindowPlacement(CMainFrame& frame)
{
    const WindowPlacement placement =
        frame.LoadWindowPlacement(kMainFrameSection, QStringLiteral("Position"));
    frame.ShowWithPlacement(placement);
}

void CTamveroManagerApp::RestoreShellIntegrationState(CMainFrame& frame)
{
    frame.LoadShellIntegrationState(kMainFrameSection, QStringLiteral("ShellIntegrate"));
}

void CTamveroManagerApp::ApplyShowFoldersTreeSwitch(CMainFrame& frame, int value)
{
    frame.ShowFolderTree(value != 0);
}

void CTamveroManagerApp::ApplyShowPDFFilesSwitch(CMainFrame& frame, int value)
{
    frame.RestoreShowPDFFilesSwitch(value != 0);
}

void CTamveroManagerApp::RequestTermination()
{
    // Every job, also one that starts from now on (a list start's build
    // after a request that came during the start), is cancelled.
    platform::ActiveJob::cancelAllFromNowOn();
    // Questions on screen close with their refusal, which lets a worker
    // waiting for one see its cancel; later ones are not asked.
    if (!m_ending) {
        m_ending = true;
        platform::QuestionGate::setEnding(true);
    }
    if (!m_frame && !m_finished) {
        m_terminationWaiting = true;  // InitInstance acts on it
        return;
    }
    if (!m_terminationPoll.isActive())
        m_terminationPoll.start();
    continueTermination();
}

void CTamveroManagerApp::continueTermination()
{
    if (m_finished) {
        m_terminationPoll.stop();
        return;
    }
    // A job's end (its provisional files removed) comes before the close;
    // a job started meanwhile is cancelled as well.
    if (platform::ActiveJob::count() > 0) {
        platform::ActiveJob::cancelAll();
        return;
    }
    m_terminationPoll.stop();
    if (m_frame) {
        m_frame->close();
        return;
    }
    m_finished = true;
    Q_EMIT finished(ExitInstance());
}

void CTamveroManagerApp::onFrameClosed()
{
    if (m_finished)
        return;
    const int code = ExitInstance();
    m_finished = true;
    Q_EMIT finished(code);
}

int CTamveroManagerApp::ExitInstance()
{
    markStartPhase("job");
    if (m_listLoaded)
        reportListBuildOutcome();
    if (!m_profile.save()) {
        reportError(kProgramName + QStringLiteral(": the settings could not be saved: ")
                    + m_profile.takeProblem());
        if (m_exitCode == kExitOk)
            m_exitCode = kExitFailed;
    }
    return m_exitCode;
}

}  // namespace tamvero::app
