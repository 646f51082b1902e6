/*
 * Runs one build job modally and mirrors its progress in two groups, files and pages. runJob
 * checks the sources, starts the worker and starts a timer that calls pollProgress every
 * kProgressPollMs; pollProgress copies a JobProgress snapshot into the widgets only when its
 * revision has changed. The buttons and the tray menu both go through OnPause, OnContinue,
 * OnCancelJob and OnBackground, which forward to the job and switch which buttons are enabled. The
 * worker's JobUi calls are carried over to the GUI thread. Its last call, jobDone, queues
 * finishJob, which ends the modal loop, and runJob then joins the worker and shows the final
 * progress.
 */
#include "engine/ui/buildjobdialog.h"

#include "controls/shellui.h"
#include "engine/pdfconverterdialog.h"
#include "engine/ui/getnewpdffilenamedialog.h"
#include "platform/workerguicalls.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tamvero::engine::ui {

namespace {

QPushButton* makeButton(const QString& text, const char16_t* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromUtf16(name));
    return button;
}

// A progress group: bar, the name or status, the count and the per cent.
struct ProgressGroup {
    QGroupBox* box;
    QProgressBar* bar;
    QLabel* name;
    QLabel* count;
    QLabel* percent;
};

// The prefix gives each widget its object name, such as "FileBar" or "PageCount". A range of 0 to
// 0 shows the bar as a busy indicator until the first poll sets a real range.
ProgressGroup makeGroup(const QString& title, const char16_t* prefix, QWidget* parent)
{
    const QString p = QString::fromUtf16(prefix);
    ProgressGroup g{};
    g.box = new QGroupBox(title, parent);
    g.bar = new QProgressBar(g.box);
    g.bar->setObjectName(p + QStringLiteral("Bar"));
    g.bar->setTextVisible(false);
    g.bar->setRange(0, 0);
    g.bar->setValue(0);
    g.name = new QLabel(g.box);
    g.name->setObjectName(p + QStringLiteral("Name"));
    // Plain text, so a path holding markup characters is shown as written.
    g.name->setTextFormat(Qt::PlainText);
    // This minimum width is also the elide width that setElidedText uses before the layout has
    // sized the label.
    g.name->setMinimumWidth(280);
    g.count = new QLabel(QStringLiteral("0/0"), g.box);
    g.count->setObjectName(p + QStringLiteral("Count"));
    g.percent = new QLabel(QStringLiteral("0%"), g.box);
    g.percent->setObjectName(p + QStringLiteral("Percent"));
    auto* grid = new QGridLayout(g.box);
    grid->addWidget(g.bar, 0, 0, 1, 3);
    grid->addWidget(g.name, 1, 0);
    grid->addWidget(g.count, 1, 1);
    grid->addWidget(g.percent, 1, 2);
    // Only the name column stretches, so the count and per cent stay narrow at the right.
    grid->setColumnStretch(0, 1);
    return g;
}

// Shows a long path or name shortened in the middle to the label's width.
void setElidedText(QLabel* label, const QString& text)
{
    // The tooltip keeps the full text reachable when the label shows it shortened.
    label->setToolTip(text);
    // Before layout the label's width can be smaller than its minimum, so the larger of the two is
    // used; for the group labels that floor is 280.
    const int width = std::max(label->width(), label->minimumWidth());
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, width));
}

}  // namespace

BuildJobDialog::BuildJobDialog(QWidget* mainWindow, QWidget* parent)
    : QDialog(parent), m_mainWindow(mainWindow),
      m_newNameDialog(new CGetNewPDFFileNameDialog(this)),
      m_passwordPrompt(std::make_unique<controls::OwnerPasswordPrompt>(this))
{
    // The new-name dialog is parented to this dialog and is reused for every question of every
    // run.
    setObjectName(QStringLiteral("BuildJobDialog"));
    setWindowTitle(QStringLiteral("Creating Destination PDF File"));
    setModal(true);

    const ProgressGroup files = makeGroup(QStringLiteral("Building..."), u"File", this);
    m_fileBar = files.bar;
    m_fileName = files.name;
    m_fileCount = files.count;
    m_filePercent = files.percent;
    const ProgressGroup pages = makeGroup(QStringLiteral("Multi-page TIFF / PDF File"), u"Page", this);
    m_pageBar = pages.bar;
    m_pageName = pages.name;
    m_pageCount = pages.count;
    m_pagePercent = pages.percent;

    m_pause = makeButton(QStringLiteral("&Pause"), u"PauseButton", this);
    m_continue = makeButton(QStringLiteral("&Continue"), u"ContinueButton", this);
    m_background = makeButton(QStringLiteral("&Background"), u"BackgroundButton", this);
    m_cancel = makeButton(QStringLiteral("Ca&ncel"), u"CancelButton", this);
    // Pause starts as the default button. OnPause and OnContinue move the default between Pause
    // and Continue as they swap which one is enabled.
    m_pause->setDefault(true);
    m_continue->setEnabled(false);
    connect(m_pause, &QPushButton::clicked, this, &BuildJobDialog::OnPause);
    connect(m_continue, &QPushButton::clicked, this, &BuildJobDialog::OnContinue);
    connect(m_background, &QPushButton::clicked, this, &BuildJobDialog::OnBackground);
    connect(m_cancel, &QPushButton::clicked, this, &BuildJobDialog::OnCancelJob);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_pause);
    buttons->addWidget(m_continue);
    buttons->addWidget(m_background);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    auto* groups = new QVBoxLayout;
    groups->addWidget(files.box);
    groups->addWidget(pages.box);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(groups, 1);
    layout->addLayout(buttons);

    // The timer is only configured here; runJob starts it after the worker is running and stops it
    // before the join.
    m_pollTimer.setInterval(kProgressPollMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &BuildJobDialog::pollProgress);
    // This is the default open handler; setOpenHandler replaces it.
    m_open = [](const QString& path) { controls::openWithDefaultApplication(path); };
}

BuildJobDialog::~BuildJobDialog()
{
    // A job still attached here was never run to its end by runJob (which
    // joins); the engine object joins its worker in its own destructor.
    m_pollTimer.stop();
}

void BuildJobDialog::setTrayIcons(const QIcon& icon, const QList<QIcon>& animation)
{
    m_trayIcon = icon;
    m_animation = animation;
}

// ------------------------------------------------------------------ running

bool BuildJobDialog::runJob(CPDFConverterDialog& job)
{
    // These are reset on each run. With m_haveShown false, the first poll draws even when the new
    // job's revision equals the one last shown.
    m_job = &job;
    m_done = false;
    m_haveShown = false;
    // The ActiveJob guard is held until runJob returns, on every return path.
    const platform::ActiveJob active(job.control());
    // The tray exists before the worker starts, so OnBackground and the worker's endBackgroundMode
    // find it. On later runs createTray returns at once.
    createTray();
    // The conditions short-circuit, so a refused job never starts a worker. Either failure removes
    // the tray icon and returns without showing the dialog.
    if (!job.ValidateBuildSources() || !job.StartBuildThread()) {
        m_job = nullptr;
        m_tray.RemoveIcon();
        return false;
    }
    // Drawing once now shows the starting state without waiting for the first timer tick.
    pollProgress();
    m_pollTimer.start();
    // The modal loop ends on jobDone(); the worker can ask nothing more
    // after it, so joining cannot wait on this thread.
    if (!m_done)
        exec();
    m_pollTimer.stop();
    // The timer is stopped before the join, so no poll runs against a job that is being joined.
    // The poll after the join shows the worker's final state.
    job.Join();
    pollProgress();
    m_tray.RemoveIcon();
    // Clearing the job makes later button presses, tray commands and polls do nothing.
    m_job = nullptr;
    return true;
}

void BuildJobDialog::jobDone()
{
    // Called last by the worker: end the modal loop from the event loop, so
    // that the worker returns at once and can be joined.
    QMetaObject::invokeMethod(this, [this] { finishJob(); }, Qt::QueuedConnection);
}

void BuildJobDialog::finishJob()
{
    // m_done is set before done(), so the controls and closeEvent already treat the job as ended
    // while the modal loop unwinds.
    m_done = true;
    if (isVisible() || isMinimized())
        done(QDialog::Accepted);
}

void BuildJobDialog::pollProgress()
{
    if (!m_job)
        return;
    const platform::JobProgress& progress = m_job->progress();
    // Coalescing: when the worker has not written since the last draw, the revision is unchanged
    // and no widget is touched. At 80 ms a tick, a stalled page costs nothing.
    if (m_haveShown && progress.revision() == m_shownRevision)
        return;
    // One snapshot is taken, so the bars, counts and texts all come from the same moment.
    const platform::JobProgressSnapshot p = progress.snapshot();
    m_shownRevision = p.revision;
    m_haveShown = true;
    m_fileBar->setRange(p.fileBar.minimum, p.fileBar.maximum);
    m_fileBar->setValue(p.fileBar.value);
    setElidedText(m_fileName, p.fileText);
    m_fileCount->setText(p.fileCountText);
    m_filePercent->setText(p.filePercentText);
    m_pageBar->setRange(p.pageBar.minimum, p.pageBar.maximum);
    m_pageBar->setValue(p.pageBar.value);
    setElidedText(m_pageName, p.pageText);
    m_pageCount->setText(p.pageCountText);
    m_pagePercent->setText(p.pagePercentText);
    // The tray tip is changed only in the background, and an empty tip keeps the previous text.
    if (m_inBackground && !p.trayTip.isEmpty())
        m_tray.SetTooltipText(p.trayTip);
}

// ----------------------------------------------------------------- controls

void BuildJobDialog::OnPause()
{
    // Once the job has ended, or none is attached, the controls do nothing. This also covers tray
    // commands, which call these methods.
    if (!m_job || m_done)
        return;
    m_job->OnPause();
    m_pause->setEnabled(false);
    m_continue->setEnabled(true);
    m_continue->setDefault(true);
    // A paused job shows a still tray icon; OnContinue starts the animation again.
    if (m_inBackground)
        stopTrayAnimation();
}

void BuildJobDialog::OnContinue()
{
    if (!m_job || m_done)
        return;
    m_job->OnContinue();
    m_pause->setEnabled(true);
    m_continue->setEnabled(false);
    m_pause->setDefault(true);
    if (m_inBackground)
        startTrayAnimation();
}

void BuildJobDialog::OnCancelJob()
{
    if (!m_job || m_done)
        return;
    // Every button is disabled after a cancel. The dialog stays until the worker ends and
    // finishJob closes it.
    m_job->OnCancelJob();
    m_pause->setEnabled(false);
    m_continue->setEnabled(false);
    m_background->setEnabled(false);
    m_cancel->setEnabled(false);
    if (m_inBackground)
        stopTrayAnimation();
}

void BuildJobDialog::OnBackground()
{
    // Background mode is entered once per run, until endBackgroundMode clears m_inBackground.
    if (!m_job || m_done || m_inBackground)
        return;
    m_job->OnBackground();
    m_inBackground = true;
    // Remembered so that endBackgroundMode restores the main window only if it was shown. A
    // destroyed main window reads as null through the QPointer.
    m_mainWindowWasVisible = m_mainWindow && m_mainWindow->isVisible();
    // Without a notification area MinimiseToTray only minimises, so that
    // the windows stay reachable from the task bar. The main window goes
    // first: were it still shown once this dialog is gone, the window
    // manager would give it the focus, and a window that this dialog
    // blocks hands any focus it gets on to the dialog, which brings the
    // dialog back from the task bar at once or at some later focus change.
    if (m_mainWindowWasVisible)
        m_tray.MinimiseToTray(m_mainWindow);
    m_tray.MinimiseToTray(this);
    startTrayAnimation();
    // Restore becomes the tray menu's default item while the dialog is away.
    m_tray.SetMenuDefaultItem(kTrayRestore, false);
}

// Esc cancels the job instead of closing the dialog. The dialog closes later through finishJob.
void BuildJobDialog::reject() { OnCancelJob(); }

void BuildJobDialog::closeEvent(QCloseEvent* event)
{
    // Without a running job the close goes through normally; during a job it turns into a cancel
    // and is ignored.
    if (m_done || !m_job) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    OnCancelJob();
}

// --------------------------------------------------------------------- tray

void BuildJobDialog::createTray()
{
    // The menu is built once per dialog and reused across runs.
    if (m_trayMenu)
        return;
    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("BuildTrayMenu"));
    // The entry with a null text marks where the separator goes.
    const struct {
        int id;
        const char16_t* text;
    } items[] = {
        {kTrayMinimise, u"&Minimise"}, {kTrayRestore, u"&Restore"}, {0, nullptr},
        {kTrayPause, u"&Pause"},       {kTrayContinue, u"&Continue"}, {kTrayCancel, u"&Cancel"},
    };
    for (const auto& item : items) {
        if (!item.text) {
            m_trayMenu->addSeparator();
            continue;
        }
        QAction* action = m_trayMenu->addAction(QString::fromUtf16(item.text));
        // The id stored in the action's data lets updateTrayMenu tell actions apart. Separators
        // carry no data, read as 0, and fall to the default case.
        action->setData(item.id);
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { onTrayCommand(id); });
    }
    connect(m_trayMenu, &QMenu::aboutToShow, this, &BuildJobDialog::updateTrayMenu);
    // Commands that come from the tray icon itself reach the same handler as the menu actions.
    connect(&m_tray, &controls::CSystemTray::commandRequested, this,
            &BuildJobDialog::onTrayCommand);
    // A desktop without a notification area gives no icon; the build runs
    // without one.
    m_tray.Create(nullptr, QStringLiteral("Building..."), m_trayIcon, 22875, true);
    m_tray.SetMenu(m_trayMenu);
}

void BuildJobDialog::updateTrayMenu()
{
    // Without a job the state is 0.
    const int state = m_job ? m_job->GetJobState() : 0;
    const platform::JobStateCodes codes = platform::kBuildJobStates;
    for (QAction* action : m_trayMenu->actions()) {
        const int id = action->data().toInt();
        // Restore is enabled only while the dialog is hidden, and Minimise only while it is shown.
        const bool hidden = isHidden();
        switch (id) {
        case kTrayRestore:
            action->setEnabled(hidden);
            break;
        case kTrayMinimise:
            action->setEnabled(!hidden);
            break;
        case kTrayPause:
        case kTrayContinue:
        case kTrayCancel: {
            // Each job item maps to the state it would set. When the job is already in that state,
            // the item is checked and disabled. For example, while the job is paused, Pause is
            // checked and disabled and Continue is enabled. After the end all three are disabled.
            const int own = id == kTrayPause ? codes.paused
                            : id == kTrayContinue ? codes.running
                                                  : codes.cancelled;
            action->setCheckable(true);
            action->setChecked(state == own);
            action->setEnabled(state != own && !m_done);
            break;
        }
        default:
            break;
        }
    }
}

void BuildJobDialog::onTrayCommand(int id)
{
    switch (id) {
    case kTrayMinimise:
        // Minimise from the tray moves only this dialog; the main window is left where it is.
        m_tray.MinimiseToTray(this);
        m_tray.SetMenuDefaultItem(kTrayRestore, false);
        break;
    case kTrayRestore:
        controls::CSystemTray::RestoreFromTray(this);
        m_tray.SetMenuDefaultItem(kTrayMinimise, false);
        break;
    case kTrayPause:
        OnPause();
        break;
    case kTrayContinue:
        OnContinue();
        break;
    case kTrayCancel:
        OnCancelJob();
        break;
    default:
        break;
    }
}

void BuildJobDialog::startTrayAnimation()
{
    // Without a tray there is nothing to show or animate.
    if (!m_tray.IsEnabled())
        return;
    m_tray.ShowIcon();
    // With no animation frames, the icon set in createTray stays.
    if (!m_animation.isEmpty())
        m_tray.SetIconList(m_animation);
    // A job that is already paused gets the icon but no animation.
    if (m_job && !m_job->control().isPaused())
        m_tray.StartIconAnimation(100, 0);
}

void BuildJobDialog::stopTrayAnimation() { m_tray.StopIconAnimation(); }

// --------------------------------------------------------------------- JobUi

QObject* BuildJobDialog::messageOwner() const
{
    // JobUi asks for a non-const owner from a const method, hence the cast.
    return const_cast<BuildJobDialog*>(this);
}

NewFileNameAnswer BuildJobDialog::askNewFileName(const QString& existingFileName,
                                                 bool overwriteDisabled)
{
    // The answer is empty when the question was called off, and it then falls back to a
    // default-constructed NewFileNameAnswer.
    const auto answer = platform::callOnGuiThread(
        [&] { return m_newNameDialog->ask(existingFileName, overwriteDisabled); });
    return answer.value_or(NewFileNameAnswer{});
}

OwnerPasswordAnswer BuildJobDialog::askOwnerPassword(const QString& path)
{
    // The prompt hops to the GUI thread itself and keeps what was typed
    // between the questions of one job.
    const controls::OwnerPasswordPromptAnswer answer = m_passwordPrompt->ask(path);
    OwnerPasswordAnswer result;
    result.accepted = answer.accepted;
    // toStdString converts the typed password to UTF-8 for the engine.
    result.password = answer.password.toStdString();
    result.skip = answer.skip;
    return result;
}

void BuildJobDialog::setFallbackOwnerPassword(const QString& fallback)
{
    // A fresh prompt replaces the old one, so anything typed into the earlier prompt is dropped
    // along with it.
    m_passwordPrompt = std::make_unique<controls::OwnerPasswordPrompt>(this, fallback);
}

void BuildJobDialog::endBackgroundMode(bool restoreWindows)
{
    platform::runOnGuiThread([this, restoreWindows] {
        // Repeated calls are harmless: after the first one, m_inBackground is false and nothing
        // more happens.
        if (!m_inBackground)
            return;
        m_inBackground = false;
        stopTrayAnimation();
        m_tray.HideIcon();
        // Without a restore the windows stay minimised or in the tray; only the icon goes away.
        if (!restoreWindows)
            return;
        if (m_mainWindowWasVisible && m_mainWindow)
            controls::CSystemTray::RestoreFromTray(m_mainWindow);
        controls::CSystemTray::RestoreFromTray(this);
    });
}

void BuildJobDialog::refreshFileList()
{
    platform::runOnGuiThread([this] {
        // The refresh handler is optional; with none set, the request is ignored.
        if (m_refresh)
            m_refresh();
    });
}

void BuildJobDialog::openDestination(const QString& path)
{
    // The path is copied into the lambda, so it stays valid however runOnGuiThread schedules the
    // call.
    platform::runOnGuiThread([this, path] {
        if (m_open)
            m_open(path);
    });
}

}  // namespace tamvero::engine::ui
