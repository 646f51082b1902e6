/*
 * Runs one tool job modally while showing its progress. runJob gives each run a fresh JobControl,
 * clears the shared JobProgress and hands both to a worker from engine::makeToolJobWorker. While
 * exec() blocks, an 80 ms timer redraws the widgets from the progress snapshot, redrawing only
 * when its revision changes. The worker's completion callback queues finishJob onto this dialog's
 * thread, which ends exec(); runJob then stops the timer, joins the worker and keeps its result.
 * Pause, Continue and Cancel forward to the JobControl only while isRunning() holds, and Esc and
 * the close box are turned into Cancel.
 */
#include "tools/ui/toolprogressdialog.h"

#include "platform/messagebox.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tamvero::tools::ui {

namespace {

QPushButton* makeButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

// Plain text so that a file name is never read as rich text markup.
QLabel* makeLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The range starts at 0..1 with value 0, so the bar starts empty; equal bounds would make
// QProgressBar animate as busy. The text is hidden because the percent labels beside the bar carry
// it.
QProgressBar* makeBar(const QString& name, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setTextVisible(false);
    bar->setRange(0, 1);
    bar->setValue(0);
    return bar;
}

// Examples: min 0, max 0, value 5 gives range 0..1 and value 0 (empty bar); min 0, max 10, value
// 12 gives range 0..10 and value 10.
void showBar(QProgressBar* bar, const platform::ProgressBarState& state)
{
    // An empty range would make the bar busy-animate; show it empty instead.
    bar->setRange(state.minimum, std::max(state.maximum, state.minimum + 1));
    // The upper clamp bound is max(maximum, minimum) so that std::clamp always gets lo <= hi; for
    // min 5, max 3 the range becomes 5..6 and the value 5.
    bar->setValue(std::clamp(state.value, state.minimum, std::max(state.maximum, state.minimum)));
}

}  // namespace

// Any value outside the four cases gives an empty caption.
QString toolPageCaption(engine::ToolKind kind)
{
    switch (kind) {
    case engine::ToolKind::Merge: return QStringLiteral("PDF Merger");
    case engine::ToolKind::Split: return QStringLiteral("PDF Splitter");
    case engine::ToolKind::Extract: return QStringLiteral("PDF Page Extractor");
    case engine::ToolKind::Remove: return QStringLiteral("PDF Page Remover");
    }
    return {};
}

ToolProgressDialog::ToolProgressDialog(engine::ToolKind kind, QWidget* parent)
    : QDialog(parent), m_kind(kind)
{
    setObjectName(QStringLiteral("ToolProgressDialog"));
    setWindowTitle(toolPageCaption(kind));
    setModal(true);

    auto* files = new QGroupBox(QStringLiteral("All PDF Files"), this);
    m_fileName = makeLabel(QString(), QStringLiteral("FileName"), files);
    m_fileName->setMinimumWidth(300);
    m_fileBar = makeBar(QStringLiteral("FileBar"), files);
    m_fileCount = makeLabel(QStringLiteral("0/0"), QStringLiteral("FileCount"), files);
    m_filePercent = makeLabel(QStringLiteral("0%"), QStringLiteral("FilePercent"), files);
    m_filePercent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* fileGrid = new QGridLayout(files);
    fileGrid->addWidget(m_fileName, 0, 0, 1, 2);
    fileGrid->addWidget(m_fileBar, 1, 0, 1, 2);
    fileGrid->addWidget(m_fileCount, 2, 0);
    fileGrid->addWidget(m_filePercent, 2, 1);

    auto* pages = new QGroupBox(QStringLiteral("Current PDF Pages"), this);
    m_pageBar = makeBar(QStringLiteral("PageBar"), pages);
    m_pageCount = makeLabel(QStringLiteral("0/0"), QStringLiteral("PageCount"), pages);
    m_pagePercent = makeLabel(QStringLiteral("0%"), QStringLiteral("PagePercent"), pages);
    m_pagePercent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* pageGrid = new QGridLayout(pages);
    pageGrid->addWidget(m_pageBar, 0, 0, 1, 2);
    pageGrid->addWidget(m_pageCount, 1, 0);
    pageGrid->addWidget(m_pagePercent, 1, 1);

    m_pause = makeButton(QStringLiteral("&Pause"), QStringLiteral("PauseButton"), this);
    m_continue = makeButton(QStringLiteral("&Continue"), QStringLiteral("ContinueButton"), this);
    m_cancel = makeButton(QStringLiteral("Ca&ncel"), QStringLiteral("CancelButton"), this);
    // Pause starts as the default button so Enter pauses; OnPause and OnContinue move the default
    // between the two.
    m_pause->setDefault(true);
    connect(m_pause, &QPushButton::clicked, this, &ToolProgressDialog::OnPause);
    connect(m_continue, &QPushButton::clicked, this, &ToolProgressDialog::OnContinue);
    connect(m_cancel, &QPushButton::clicked, this, &ToolProgressDialog::OnCancelJob);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pause);
    buttons->addWidget(m_continue);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(files);
    layout->addWidget(pages);
    layout->addLayout(buttons);

    // The timer is only started by runJob; here it just gets its interval and target.
    m_pollTimer.setInterval(kProgressPollMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &ToolProgressDialog::pollProgress);
}

ToolProgressDialog::~ToolProgressDialog()
{
    // runJob always joins before it returns; a worker left here never
    // started a thread.
    m_pollTimer.stop();
}

// m_control survives the end of a run until the next runJob, so after a run this reports that
// run's final state.
int ToolProgressDialog::GetJobState() const
{
    return m_control ? m_control->state() : engine::toolJobStates(m_kind).running;
}

bool ToolProgressDialog::runJob(engine::ToolJobInput input, engine::ToolJobUi& ui)
{
    // The worker of the previous run has ended (it was joined); release it
    // before the job control it refers to is replaced.
    m_worker.reset();
    // A new control per run, so a cancel or pause from the previous run does not carry over.
    m_control = std::make_unique<platform::JobControl>(engine::toolJobStates(m_kind));
    // Held for the whole of runJob, through exec() and Join().
    const platform::ActiveJob active(*m_control);
    m_progress.update([](platform::JobProgressSnapshot& p) { p = platform::JobProgressSnapshot{}; });
    // Clearing m_haveShown forces the next pollProgress to redraw even if the reset progress has
    // the revision last shown.
    m_haveShown = false;
    // With m_done false, isRunning() becomes true once m_worker is set.
    m_done = false;
    m_lastResult = {};
    // The callback runs on the worker's thread; invokeMethod with a queued connection moves
    // finishJob onto this dialog's thread, where calling done() is allowed.
    m_worker = engine::makeToolJobWorker(std::move(input), *m_control, m_progress, ui,
                                         [this] { QMetaObject::invokeMethod(this, [this] { finishJob(); },
                                                                            Qt::QueuedConnection); });
    // A null worker and a failed Start are handled alike: no worker kept, m_done true so the
    // buttons do nothing, and the dialog is never shown.
    if (!m_worker || !m_worker->Start()) {
        m_worker.reset();
        m_done = true;
        platform::messageBox(QStringLiteral("The job could not be started: the system has no resources "
                                            "left for another thread."),
                             engine::toolCaption(m_kind), platform::MB_OK | platform::MB_ICONERROR, parent());
        return false;
    }
    // Shows the starting state at once instead of after the first 80 ms tick.
    pollProgress();
    m_pollTimer.start();
    exec();
    // The timer stops and the worker is joined only after exec() returns; the result is read only
    // after the join.
    m_pollTimer.stop();
    m_worker->Join();
    m_lastResult = m_worker->result();
    // Picks up whatever the worker wrote after the last tick, so the labels hold the final state.
    pollProgress();
    return true;
}

void ToolProgressDialog::finishJob()
{
    // Set before done() so that Pause, Cancel, Esc and the close box are inert from here on.
    m_done = true;
    done(QDialog::Accepted);
}

void ToolProgressDialog::pollProgress()
{
    // Only the revision is compared; a full snapshot is taken only when it has changed.
    if (m_haveShown && m_progress.revision() == m_shownRevision)
        return;
    const platform::JobProgressSnapshot p = m_progress.snapshot();
    m_shownRevision = p.revision;
    m_haveShown = true;
    m_fileName->setToolTip(p.fileText);
    m_fileName->setText(m_fileName->fontMetrics().elidedText(
        p.fileText, Qt::ElideMiddle, std::max(m_fileName->width(), m_fileName->minimumWidth())));
    showBar(m_fileBar, p.fileBar);
    m_fileCount->setText(p.fileCountText.isEmpty() ? QStringLiteral("0/0") : p.fileCountText);
    m_filePercent->setText(p.filePercentText.isEmpty() ? QStringLiteral("0%") : p.filePercentText);
    showBar(m_pageBar, p.pageBar);
    m_pageCount->setText(p.pageCountText.isEmpty() ? QStringLiteral("0/0") : p.pageCountText);
    m_pagePercent->setText(p.pagePercentText.isEmpty() ? QStringLiteral("0%") : p.pagePercentText);
}

void ToolProgressDialog::OnPause()
{
    if (!isRunning())
        return;
    m_control->pause();
    // Enter now resumes instead of pausing again.
    m_continue->setDefault(true);
}

void ToolProgressDialog::OnContinue()
{
    if (!isRunning())
        return;
    m_control->resume();
    m_pause->setDefault(true);
}

void ToolProgressDialog::OnCancelJob()
{
    if (!isRunning())
        return;
    m_control->cancel();
}

// QDialog::reject would close the dialog; here Esc only cancels, and the dialog ends when the
// worker finishes.
void ToolProgressDialog::reject() { OnCancelJob(); }

void ToolProgressDialog::closeEvent(QCloseEvent* event)
{
    if (!isRunning()) {
        QDialog::closeEvent(event);
        return;
    }
    // Ignoring the event keeps the dialog open while the job winds down.
    event->ignore();
    OnCancelJob();
}

}  // namespace tamvero::tools::ui
