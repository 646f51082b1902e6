/*
 * Runs one document-info search modally and mirrors its progress on the dialog. runSearch resets
 * the labels and bars, starts a DocInfoFinderSearch that reports through the private Listener, and
 * enters exec. While exec runs, a 100 ms poll timer copies the search's progress snapshot onto the
 * widgets, and a turn timer calls the search's tick, running only while the search asks for it.
 * The Listener's reports reach the dialog's thread as queued calls: result batches go to the
 * caller's sink, and the end of the search shows the completion box, joins the workers and
 * accepts. Pause, Continue and Cancel act only while a search is running and has not yet ended.
 */
#include "tools/ui/docinfofinderprogressdialog.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/messagebox.h"
#include "tools/ui/findercaption.h"

namespace tamvero::tools::ui {

namespace {
// A long path shortened in its middle to fit the label.
void setPathText(QLabel* label, const QString& path)
{
    // The path is never elided to less than 200 pixels, even while the label is narrower than
    // that.
    const int width = std::max(label->width(), 200);
    label->setText(QFontMetrics(label->font()).elidedText(path, Qt::ElideMiddle, width));
    // The tooltip keeps the full path, because the shown text may be elided; pollProgress compares
    // new paths with it to skip unchanged ones.
    label->setToolTip(path);
}
}  // namespace

// Hands the workers' reports to the dialog's thread; never waits.
class CPDFDocInfoFinderProgressDialog::Listener : public DocInfoFinderListener {
public:
    explicit Listener(CPDFDocInfoFinderProgressDialog* dialog) : m_dialog(dialog) {}
    void clearResults() override
    {
        // The call is posted to the dialog's thread, so the worker never touches the sink itself.
        // An empty sink, as left by runSearch once exec has returned, makes a late call do
        // nothing.
        QMetaObject::invokeMethod(m_dialog, [d = m_dialog] {
            if (d->m_sink.clear)
                d->m_sink.clear();
        }, Qt::QueuedConnection);
    }
    void addResults(filelists::FileListItems records) override
    {
        // The batch is wrapped in a shared_ptr so that the queued lambda carries it by pointer;
        // the dialog's thread then moves it out into the sink.
        auto shared = std::make_shared<filelists::FileListItems>(std::move(records));
        QMetaObject::invokeMethod(m_dialog, [d = m_dialog, shared] {
            if (d->m_sink.add)
                d->m_sink.add(std::move(*shared));
        }, Qt::QueuedConnection);
    }
    void searchEnded() override
    {
        // onSearchEnded runs on the dialog's thread, and that is where the workers are joined.
        QMetaObject::invokeMethod(m_dialog, [d = m_dialog] { d->onSearchEnded(); }, Qt::QueuedConnection);
    }

private:
    CPDFDocInfoFinderProgressDialog* m_dialog;
};

// Only widgets and timers are built here; nothing runs until runSearch. The Listener is made once,
// so every search is handed the same dialog-owned object.
CPDFDocInfoFinderProgressDialog::CPDFDocInfoFinderProgressDialog(QWidget* parent)
    : QDialog(parent), m_listener(std::make_unique<Listener>(this))
{
    setWindowTitle(finderCaption());
    setModal(true);

    m_pause = new QPushButton(QStringLiteral("&Pause"), this);
    m_continue = new QPushButton(QStringLiteral("&Continue"), this);
    m_cancel = new QPushButton(QStringLiteral("Ca&ncel"), this);
    // Pause is the default button, so Enter pauses instead of cancelling.
    m_pause->setDefault(true);

    auto* folders = new QGroupBox(QStringLiteral("Analyzing Folders"), this);
    m_folderText = new QLabel(folders);
    m_folderText->setMinimumWidth(360);
    m_folderBar = new QProgressBar(folders);
    m_folderBar->setTextVisible(false);
    auto* folderLayout = new QVBoxLayout(folders);
    folderLayout->addWidget(m_folderText);
    folderLayout->addWidget(m_folderBar);

    auto* files = new QGroupBox(QStringLiteral("Analyzing Files"), this);
    m_fileText = new QLabel(files);
    m_matchBar = new QProgressBar(files);
    m_matchBar->setTextVisible(false);
    m_total = new QLabel(QStringLiteral("0"), files);
    m_found = new QLabel(QStringLiteral("0"), files);
    auto* fileLayout = new QGridLayout(files);
    fileLayout->addWidget(m_fileText, 0, 0, 1, 4);
    fileLayout->addWidget(m_matchBar, 1, 0, 1, 4);
    fileLayout->addWidget(new QLabel(QStringLiteral("Total Files:"), files), 2, 0);
    fileLayout->addWidget(m_total, 2, 1);
    fileLayout->addWidget(new QLabel(QStringLiteral("Found:"), files), 2, 2);
    fileLayout->addWidget(m_found, 2, 3);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pause);
    buttons->addWidget(m_continue);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(folders);
    layout->addWidget(files);
    layout->addLayout(buttons);

    connect(m_pause, &QPushButton::clicked, this, &CPDFDocInfoFinderProgressDialog::OnPause);
    connect(m_continue, &QPushButton::clicked, this, &CPDFDocInfoFinderProgressDialog::OnContinue);
    connect(m_cancel, &QPushButton::clicked, this, &CPDFDocInfoFinderProgressDialog::OnCancelSearch);

    // The turn timer is only configured here; syncTimer starts and stops it.
    m_turnTimer.setInterval(1000);
    connect(&m_turnTimer, &QTimer::timeout, this, &CPDFDocInfoFinderProgressDialog::tick);
    // The poll timer refreshes the widgets ten times a second from the search's snapshot.
    m_pollTimer.setInterval(100);
    connect(&m_pollTimer, &QTimer::timeout, this, &CPDFDocInfoFinderProgressDialog::pollProgress);
}

CPDFDocInfoFinderProgressDialog::~CPDFDocInfoFinderProgressDialog()
{
    // Only reached with a search still running when the dialog is torn down
    // from outside; the search's own destructor winds it down and joins.
    m_search.reset();
}

// Order matters here. The sink is set before the search starts, so the first queued report finds
// it. m_ended is cleared for this run, which enables the buttons. After exec returns, the timers
// stop before the search is destroyed, and the sink is emptied.
int CPDFDocInfoFinderProgressDialog::runSearch(DocInfoFinderQuery query, filelists::PdfInfoReader reader,
                                               ResultSink sink)
{
    m_sink = std::move(sink);
    m_total->setText(QStringLiteral("0"));
    m_found->setText(QStringLiteral("0"));
    m_folderText->clear();
    m_fileText->clear();
    // With no folders the range is 0..1 rather than 0..0, which QProgressBar would show as a busy
    // indicator.
    m_folderBar->setRange(0, std::max<int>(1, static_cast<int>(query.folders.size())));
    m_folderBar->setValue(0);
    m_matchBar->setRange(0, 1);
    m_matchBar->setValue(0);

    // The search holds a reference to the dialog-owned Listener, and m_search is always reset
    // before m_listener goes away.
    m_search = std::make_unique<DocInfoFinderSearch>(std::move(query), *m_listener, std::move(reader));
    m_ended = false;
    m_search->start();
    syncTimer();
    m_pollTimer.start();
    // exec returns only through accept in onSearchEnded, since reject and closeEvent just cancel.
    const int result = exec();
    m_pollTimer.stop();
    m_turnTimer.stop();
    m_search.reset();
    m_sink = {};
    return result;
}

// The turn timer runs only while a search exists, has not ended and reports timerWanted. Calling
// this after start, pause, resume and cancel lets each of them decide whether the timer runs.
void CPDFDocInfoFinderProgressDialog::syncTimer()
{
    const bool wanted = m_search && !m_ended && m_search->timerWanted();
    if (wanted && !m_turnTimer.isActive())
        m_turnTimer.start();
    else if (!wanted && m_turnTimer.isActive())
        m_turnTimer.stop();
}

// Does nothing outside a running search.
void CPDFDocInfoFinderProgressDialog::tick()
{
    if (m_search && !m_ended)
        m_search->tick();
}

// Like Continue and Cancel, this is a no-op once the search has ended or outside runSearch.
void CPDFDocInfoFinderProgressDialog::OnPause()
{
    if (m_search && !m_ended) {
        m_search->pause();
        syncTimer();
    }
}

void CPDFDocInfoFinderProgressDialog::OnContinue()
{
    if (m_search && !m_ended) {
        m_search->resume();
        syncTimer();
    }
}

// Cancel does not close the dialog: the search winds down and reports its end, which then shows
// the completion box and accepts.
void CPDFDocInfoFinderProgressDialog::OnCancelSearch()
{
    if (m_search && !m_ended) {
        m_search->cancel();
        syncTimer();
    }
}

// Esc lands here; skipping QDialog::reject keeps exec from returning before the search has ended.
void CPDFDocInfoFinderProgressDialog::reject() { OnCancelSearch(); }

void CPDFDocInfoFinderProgressDialog::closeEvent(QCloseEvent* event)
{
    OnCancelSearch();
    // Ignoring the event keeps the window open until onSearchEnded accepts.
    event->ignore();
}

// Copies the search's snapshot onto the widgets. Paths are compared with the tooltips, which hold
// the full text, so an unchanged path is not elided again on every poll. Ranges are kept at least
// 1: a matchRange of 0 shows as 0..1 instead of a busy bar.
void CPDFDocInfoFinderProgressDialog::pollProgress()
{
    if (!m_search)
        return;
    const DocInfoFinderProgress p = m_search->progress();
    if (p.folderText != m_folderText->toolTip())
        setPathText(m_folderText, p.folderText);
    if (p.fileText != m_fileText->toolTip())
        setPathText(m_fileText, p.fileText);
    m_folderBar->setRange(0, std::max(1, p.folderCount));
    m_folderBar->setValue(p.folderPos);
    m_matchBar->setRange(0, std::max(1, p.matchRange));
    m_matchBar->setValue(p.matchPos);
    m_total->setText(QString::number(p.totalFiles));
    m_found->setText(QString::number(p.foundFiles));
}

// The m_ended guard makes a second end report do nothing. The turn timer stops, and a last poll
// shows the final counts before the completion box appears. The join comes after the box and
// before accept, so runSearch later resets a search whose workers are already joined.
void CPDFDocInfoFinderProgressDialog::onSearchEnded()
{
    if (m_ended)
        return;
    m_ended = true;
    m_turnTimer.stop();
    pollProgress();
    platform::messageBox(QStringLiteral("Searching PDF Files Ok!"), finderCaption(),
                         platform::MB_OK | platform::MB_ICONINFORMATION, this);
    // Both bodies are done: joining cannot wait for anything of this thread.
    if (m_search)
        m_search->join();
    accept();
}

}  // namespace tamvero::tools::ui
