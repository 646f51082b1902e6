#pragma once
// The build's window, "Creating Destination PDF File": runs one build job
// (CPDFConverterDialog) modally and steers it with "&Pause", "&Continue",
// "&Background" and "Ca&ncel".
//
// Threads: the job's worker never touches a widget. It writes its progress
// into the job's JobProgress, which a timer here reads (coalesced: only a
// changed revision is shown); its questions (new name, message boxes) and
// its end-of-job calls come through JobUi and run on the GUI thread. The
// dialog ends only on the worker's jobDone() and joins the worker after
// that, when it can no longer ask anything. Esc and the close box cancel
// the job and the dialog stays until the worker has ended.
//
// In the background the dialog and the main window go into the
// notification area where the desktop has one; otherwise they are only
// minimised, so that they stay reachable. Both come back at the end of the
// job (not in the list-mode starts).
#include "controls/enterpdffilepassworddialog.h"
#include "controls/systemtray.h"
#include "engine/jobui.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;

namespace tamvero::engine {
class CPDFConverterDialog;
}

namespace tamvero::engine::ui {

class CGetNewPDFFileNameDialog;

class BuildJobDialog : public QDialog, public JobUi {
    Q_OBJECT
public:
    // Tray menu commands.
    enum TrayCommand : int {
        kTrayRestore = 22877,
        kTrayMinimise = 22878,
        kTrayPause = 22879,
        kTrayContinue = 22880,
        kTrayCancel = 22881,
    };
    // Poll period of the progress display.
    static constexpr int kProgressPollMs = 80;

    // mainWindow (may be null) goes to the tray with the dialog in the
    // background and comes back at the end.
    explicit BuildJobDialog(QWidget* mainWindow = nullptr, QWidget* parent = nullptr);
    ~BuildJobDialog() override;

    // The icon of the build's tray entry and its animation frames.
    void setTrayIcons(const QIcon& icon, const QList<QIcon>& animation);
    // Called (GUI thread) when the job asks the file browser list to read
    // its folder again.
    void setRefreshHandler(std::function<void()> refresh) { m_refresh = std::move(refresh); }
    // Opens a finished destination; the desktop's PDF viewer by default.
    void setOpenHandler(std::function<void(const QString&)> open) { m_open = std::move(open); }
    // The fallback owner password that the password dialog's skip choice
    // offers for the rest of the job (stored protected in the profile).
    void setFallbackOwnerPassword(const QString& fallback);

    // Checks the job's sources (showing its refusal) and, when they pass,
    // starts its worker and runs the dialog until the worker is done, then
    // joins it. False when the job was refused or no worker could start.
    bool runJob(CPDFConverterDialog& job);

    // ---- JobUi (called by the worker; runs on the GUI thread) ------------
    QObject* messageOwner() const override;
    NewFileNameAnswer askNewFileName(const QString& existingFileName,
                                     bool overwriteDisabled) override;
    void endBackgroundMode(bool restoreWindows) override;
    void refreshFileList() override;
    void openDestination(const QString& path) override;
    void jobDone() override;
    OwnerPasswordAnswer askOwnerPassword(const QString& path) override;

    // ---- the controls (also the tray menu's) -------------------------------
    void OnPause();
    void OnContinue();
    void OnCancelJob();
    void OnBackground();

    bool isInBackground() const { return m_inBackground; }
    controls::CSystemTray& tray() { return m_tray; }
    QMenu* trayMenu() const { return m_trayMenu; }
    CGetNewPDFFileNameDialog& newNameDialog() { return *m_newNameDialog; }
    // Shows the job's latest progress now (the timer does it periodically).
    void pollProgress();

public Q_SLOTS:
    void reject() override;  // Esc: cancels the job, the dialog stays

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createTray();
    void updateTrayMenu();
    void onTrayCommand(int id);
    void startTrayAnimation();
    void stopTrayAnimation();
    void finishJob();

    QPointer<QWidget> m_mainWindow;
    CPDFConverterDialog* m_job = nullptr;
    QPushButton* m_pause;
    QPushButton* m_continue;
    QPushButton* m_background;
    QPushButton* m_cancel;
    QProgressBar* m_fileBar;
    QLabel* m_fileName;
    QLabel* m_fileCount;
    QLabel* m_filePercent;
    QProgressBar* m_pageBar;
    QLabel* m_pageName;
    QLabel* m_pageCount;
    QLabel* m_pagePercent;
    QTimer m_pollTimer;
    std::uint64_t m_shownRevision = 0;
    bool m_haveShown = false;

    controls::CSystemTray m_tray;
    QMenu* m_trayMenu = nullptr;
    QIcon m_trayIcon;
    QList<QIcon> m_animation;
    bool m_inBackground = false;
    bool m_mainWindowWasVisible = false;
    bool m_done = false;

    CGetNewPDFFileNameDialog* m_newNameDialog;
    std::unique_ptr<controls::OwnerPasswordPrompt> m_passwordPrompt;
    std::function<void()> m_refresh;
    std::function<void(const QString&)> m_open;
};

}  // namespace tamvero::engine::ui
