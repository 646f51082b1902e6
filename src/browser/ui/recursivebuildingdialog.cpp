/*
 * Runs the recursive scan on a worker thread behind a modal dialog, which a 50 ms timer refreshes
 * from the admin's progress. RunScan starts the thread and the timer and then runs the dialog's
 * event loop. The timer closes the dialog once the worker sets m_done, and RunScan joins the
 * thread after exec returns. Cancel only asks the admin to stop, so the dialog keeps polling until
 * the worker has finished. The destructor also cancels and joins, for a dialog whose thread is
 * still running.
 */
#include "browser/ui/recursivebuildingdialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tamvero::browser {

CRecursiveBuildingDialog::CRecursiveBuildingDialog(QWidget* parent)
    : QDialog(parent), m_currentFile(new QLabel), m_totalFiles(new QLabel(QStringLiteral("0")))
{
    setWindowTitle(QStringLiteral("Recursive Building"));
    setObjectName(QStringLiteral("RecursiveBuildingDialog"));
    setModal(true);
    auto* group = new QGroupBox(QStringLiteral("Analyzing Files"));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(new QLabel(QStringLiteral("Current file:")));
    m_currentFile->setMinimumWidth(360);
    m_currentFile->setObjectName(QStringLiteral("CurrentFile"));
    groupLayout->addWidget(m_currentFile);
    groupLayout->addWidget(new QLabel(QStringLiteral("Total files:")));
    m_totalFiles->setObjectName(QStringLiteral("TotalFiles"));
    groupLayout->addWidget(m_totalFiles);
    auto* buttons = new QDialogButtonBox;
    QPushButton* cancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    cancel->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &CRecursiveBuildingDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);

    // Every 50 ms the labels show the admin's latest figures, so the worker never touches the
    // widgets.
    m_poll.setInterval(50);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        showProgress();
        if (m_done.load()) {
            m_poll.stop();
            // The base accept is called here because reject is overridden to only cancel; the
            // finished worker is what closes the dialog.
            QDialog::accept();
        }
    });
}

CRecursiveBuildingDialog::~CRecursiveBuildingDialog()
{
    m_admin.cancel();
    if (m_thread.joinable())
        m_thread.join();
}

void CRecursiveBuildingDialog::showProgress()
{
    const CRecursiveFileReadingAdmin::Progress progress = m_admin.progress();
    m_currentFile->setText(
        m_currentFile->fontMetrics().elidedText(progress.currentFile, Qt::ElideMiddle, m_currentFile->width()));
    m_totalFiles->setText(QString::number(progress.totalFiles));
}

void CRecursiveBuildingDialog::reject()
{
    // Cancel only asks the scan to stop; the dialog ends when it has.
    m_admin.cancel();
}

bool CRecursiveBuildingDialog::RunScan(const std::vector<const filelists::FileListItem*>& selection,
                                       const QString& folder)
{
    // Reset first, so a second RunScan on the same dialog waits for its own worker rather than the
    // last one.
    m_done.store(false);
    // The selection's records are read on the worker while this dialog is
    // modal: nothing can change the list meanwhile.
    m_thread = std::thread([this, selection, folder] {
        if (!folder.isEmpty())
            m_admin.ScanFolder(folder);
        else
            m_admin.ScanSelection(selection);
        m_done.store(true);
    });
    m_poll.start();
    exec();
    // exec returns only after m_done was seen, so this join waits at most for the thread to exit.
    m_thread.join();
    // A last update shows the final figures, which the last poll may have missed.
    showProgress();
    return !m_admin.isCancelled();
}

}  // namespace tamvero::browser
