#pragma once
// The progress dialog of the document-info finder, "PDF Document Info
// Finder": runs one search modally, passes the turns of its two workers on a
// one-second timer, shows what they report, and ends with "Searching PDF
// Files Ok!" (also after Cancel). Esc and the close box act as Cancel; the
// dialog closes only when the search has ended.
//
// The workers report through queued calls and a progress snapshot polled
// here; this thread never waits for a worker that may still report (it
// joins them only once the search has ended).
#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>

#include "tools/docinfofinder.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tamvero::tools::ui {

class CPDFDocInfoFinderProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit CPDFDocInfoFinderProgressDialog(QWidget* parent = nullptr);
    ~CPDFDocInfoFinderProgressDialog() override;

    // Where the results go, on this dialog's thread.
    struct ResultSink {
        std::function<void()> clear;
        std::function<void(filelists::FileListItems)> add;
    };
    // Runs one search modally with a fresh pair of workers; answers the
    // dialog's result (Accepted at the end of every search).
    int runSearch(DocInfoFinderQuery query, filelists::PdfInfoReader reader, ResultSink sink);

    void OnPause();
    void OnContinue();
    void OnCancelSearch();
    // One tick of the turn timer (the timer calls it every second).
    void tick();

    // The running search (null outside runSearch); for tests.
    DocInfoFinderSearch* search() const { return m_search.get(); }
    // The turn timer's period (tests shorten it).
    void setTickInterval(int milliseconds) { m_turnTimer.setInterval(milliseconds); }
    bool isTurnTimerActive() const { return m_turnTimer.isActive(); }

    QPushButton* pauseButton() const { return m_pause; }
    QPushButton* continueButton() const { return m_continue; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* totalFilesLabel() const { return m_total; }
    QLabel* foundLabel() const { return m_found; }

protected:
    void reject() override;  // Esc: Cancel, the dialog stays
    void closeEvent(QCloseEvent* event) override;

private:
    class Listener;
    void syncTimer();
    void pollProgress();
    void onSearchEnded();

    std::unique_ptr<Listener> m_listener;
    std::unique_ptr<DocInfoFinderSearch> m_search;
    ResultSink m_sink;
    QTimer m_turnTimer;
    QTimer m_pollTimer;
    bool m_ended = true;

    QPushButton* m_pause;
    QPushButton* m_continue;
    QPushButton* m_cancel;
    QLabel* m_folderText;
    QProgressBar* m_folderBar;
    QLabel* m_fileText;
    QProgressBar* m_matchBar;
    QLabel* m_total;
    QLabel* m_found;
};

}  // namespace tamvero::tools::ui
