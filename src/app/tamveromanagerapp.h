#pragma once
// The application object: reads the command line into a start-up mode,
// builds the hidden main window and continues by mode:
//  - normal start: restores the window's layout and placement and shows it;
//  - the two list modes: never shows the window; loads the hand-off list,
//    builds, and ends (a missing or unreadable list ends the process at
//    once with exit code 1 and one line on standard error);
//  - settings only: never shows the window; shows the settings sheet
//    modally and then closes through the window's normal close path.
//
// Start-up runs from the event loop (InitInstance is called by a zero
// timer) and quitting is explicit: when the window's close path has run,
// ExitInstance() writes the profile and finished(exitCode) is emitted; the
// program's main() ends its event loop on it. Changes to the profile reach
// its file within about a second meanwhile (ProfileWriteBehind).
#include "app/buildcommands.h"
#include "app/mainframe.h"
#include "app/settingssheet.h"
#include "app/startupmode.h"
#include "platform/commandrouter.h"
#include "platform/messagebox.h"
#include "platform/profilestore.h"
#include "platform/profilewritebehind.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

namespace tamvero::app {

class CTamveroManagerApp : public QObject {
    Q_OBJECT
public:
    // Exit codes of the process.
    static constexpr int kExitOk = 0;
    static constexpr int kExitFailed = 1;

    // arguments as QCoreApplication::arguments() gives them.
    explicit CTamveroManagerApp(const QStringList& arguments,
                                platform::ProfileStore& profile =
                                    platform::ProfileStore::application(),
                                QObject* parent = nullptr);
    ~CTamveroManagerApp() override;

    // The application object of this process (null before one exists).
    static CTamveroManagerApp* instance();

    // Before InitInstance: the settings sheet the window will hold (the
    // interim sheet when not set) and the job engine's build routine.
    void SetSettingsSheetFactory(PDFSettingsSheetFactory factory);
    void SetBuildRunner(CMainFrame::BuildRunner runner);
    // Where the one-line reports of a failed start go (standard error when
    // not set).
    void SetErrorSink(std::function<void(const QString&)> sink);

    // Builds the window and continues by mode. False when the window could
    // not be built (the process then ends with ExitCode()).
    bool InitInstance();
    // Writes the profile; answers the exit code. Runs once, after the
    // window's close path.
    int ExitInstance();

    int GetStartupMode() const { return m_startupMode; }
    QString GetShellInvokeListPath() const { return m_listPath; }
    // True while the folder tree has not been shown by "Show Folders" yet.
    bool IsFirstFolderTreeShow() const { return !m_folderTreeShown; }
    void SetFolderTreeShown(bool shown) { m_folderTreeShown = shown; }

    CMainFrame* GetMainFrame() const { return m_frame.get(); }
    platform::CommandRouter& GetCommandRouter() { return m_router; }
    platform::ProfileStore& GetProfile() { return m_profile; }

    // A request from outside to end the program (a termination signal):
    // every running job is cancelled, which removes its provisional files,
    // and once none runs any more the window closes as File > Exit closes
    // it, saving the settings. Questions on screen (boxes, the password
    // and new-name dialogs) close with their refusal, and questions asked
    // from then on are not shown (platform/questiongate.h). A request made
    // before InitInstance waits for it and acts once the start is under way.
    void RequestTermination();
    // Whether the program ends on such a request.
    bool IsEnding() const { return m_ending; }

    bool IsFinished() const { return m_finished; }
    int ExitCode() const { return m_exitCode; }

Q_SIGNALS:
    // The process should end with this code.
    void finished(int exitCode);

private:
    void ApplyStartupMode(CMainFrame& frame);
    void RestoreFullLayout(CMainFrame& frame);
    void RestoreCompactLayout(CMainFrame& frame);
    void StartNormal(CMainFrame& frame);
    void InitAddressBar(CMainFrame& frame);
    void OpenShellInvokeList(CMainFrame& frame);
    void OpenSettingsOnly(CMainFrame& frame);
    void RestoreViewMode(CMainFrame& frame);
    void RestoreWindowPlacement(CMainFrame& frame);
    void RestoreShellIntegrationState(CMainFrame& frame);
    void ApplyShowFoldersTreeSwitch(CMainFrame& frame, int value);
    void ApplyShowPDFFilesSwitch(CMainFrame& frame, int value);
    void reportProfileProblem();
    void reportError(const QString& line);
    // List modes: one stderr line per problem of the build, and the exit code.
    void reportListBuildOutcome();
    void onFrameClosed();
    void continueTermination();

    platform::ProfileStore& m_profile;
    platform::ProfileWriteBehind m_writeBehind;
    QTimer m_terminationPoll;
    // The program was asked to end: questions are no longer asked.
    bool m_ending = false;
    // A request to end came before InitInstance.
    bool m_terminationWaiting = false;
    platform::CommandRouter m_router;
    int m_startupMode = kStartupNormal;
    QString m_listPath;
    bool m_folderTreeShown = false;
    PDFSettingsSheetFactory m_sheetFactory;
    CMainFrame::BuildRunner m_buildRunner;
    std::function<void(const QString&)> m_errorSink;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<BuildCommands> m_buildCommands;  // the frame's build routine
    bool m_listLoaded = false;
    bool m_finished = false;
    int m_exitCode = kExitOk;
};

}  // namespace tamvero::app
