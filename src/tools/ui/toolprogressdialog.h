#pragma once
// The progress dialog of a PDF tool job ("PDF Merger", "PDF Splitter", ...):
// runs one job modally and steers it with "&Pause", "&Continue" and
// "Ca&ncel".
//
// Threads: the job's worker never touches a widget. It writes its progress
// into the dialog's JobProgress, which a timer here shows; its questions
// come through the page's ToolJobUi and run on the GUI thread. The dialog
// ends only on the worker's done (after the worker's outcome box) and joins
// the worker after that, when it can ask nothing more. Esc and the close
// box act as Cancel; the dialog stays until the worker has ended.
//
// Pause is cooperative: the worker stops at its next checkpoint (the head
// of a source or page); Continue and Cancel release it. A cancel is final.
#include "engine/tooljobs.h"
#include "engine/toolworkers.h"
#include "platform/jobcontrol.h"

#include <QDialog>
#include <QTimer>

#include <cstdint>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tamvero::tools::ui {

class ToolProgressDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kProgressPollMs = 80;

    explicit ToolProgressDialog(engine::ToolKind kind, QWidget* parent = nullptr);
    ~ToolProgressDialog() override;

    engine::ToolKind kind() const { return m_kind; }

    // All sources (true) or the selected ones for the next run.
    void SetAllFiles(bool all) { m_allFiles = all; }
    bool GetAllFiles() const { return m_allFiles; }

    // The job state code of the tool (running, paused, cancelled); the
    // running code before the first run.
    int GetJobState() const;

    // Starts a worker for `input` (the worker of an earlier run has been
    // released), shows the dialog modally until the worker is done, then
    // joins it. False, after a warning box, when no worker could start.
    bool runJob(engine::ToolJobInput input, engine::ToolJobUi& ui);
    // What the last run did.
    engine::ToolJobResult lastResult() const { return m_lastResult; }

    void OnPause();
    void OnContinue();
    void OnCancelJob();
    // Shows the job's latest progress now (the timer does it periodically).
    void pollProgress();

    bool isRunning() const { return m_worker != nullptr && !m_done; }

public Q_SLOTS:
    void reject() override;  // Esc: cancels the job; the dialog stays

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void finishJob();

    engine::ToolKind m_kind;
    bool m_allFiles = true;
    std::unique_ptr<platform::JobControl> m_control;
    platform::JobProgress m_progress;
    std::unique_ptr<engine::ToolJobWorker> m_worker;
    engine::ToolJobResult m_lastResult;
    bool m_done = true;

    QPushButton* m_pause;
    QPushButton* m_continue;
    QPushButton* m_cancel;
    QLabel* m_fileName;
    QProgressBar* m_fileBar;
    QLabel* m_fileCount;
    QLabel* m_filePercent;
    QProgressBar* m_pageBar;
    QLabel* m_pageCount;
    QLabel* m_pagePercent;
    QTimer m_pollTimer;
    std::uint64_t m_shownRevision = 0;
    bool m_haveShown = false;
};

// The dialogs by the names the pages use.
class CPDFMergerProgressDialog : public ToolProgressDialog {
public:
    explicit CPDFMergerProgressDialog(QWidget* parent = nullptr)
        : ToolProgressDialog(engine::ToolKind::Merge, parent) {}
};
class CPDFSplitterProgressDialog : public ToolProgressDialog {
public:
    explicit CPDFSplitterProgressDialog(QWidget* parent = nullptr)
        : ToolProgressDialog(engine::ToolKind::Split, parent) {}
};
class CPDFPageExtractorProgressDialog : public ToolProgressDialog {
public:
    explicit CPDFPageExtractorProgressDialog(QWidget* parent = nullptr)
        : ToolProgressDialog(engine::ToolKind::Extract, parent) {}
};
class CPDFPageRemoverProgressDialog : public ToolProgressDialog {
public:
    explicit CPDFPageRemoverProgressDialog(QWidget* parent = nullptr)
        : ToolProgressDialog(engine::ToolKind::Remove, parent) {}
};

// "PDF Merger", "PDF Splitter", "PDF Page Extractor", "PDF Page Remover".
QString toolPageCaption(engine::ToolKind kind);

}  // namespace tamvero::tools::ui
