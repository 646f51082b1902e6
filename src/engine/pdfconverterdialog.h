#pragma once
// The build job engine: takes a build's sources and settings (copied on the
// GUI thread), checks them, runs the build pipeline on its worker thread
// and steers it (pause, continue, cancel, background). Its window is any
// JobUi: the build dialog in the program, scripted answers in tests. The
// window polls progress() on a timer and ends on JobUi::jobDone(), then
// calls Join().
//
// Job states: 1234 running, 1224 paused, 1254 cancelled. Pause holds the
// worker at the head of the next source.
#include "engine/buildjobinput.h"
#include "engine/convertimagestopdfadmin.h"
#include "engine/destinationnaming.h"
#include "engine/enginedocument.h"
#include "engine/enginestop.h"
#include "engine/finisheddocuments.h"
#include "engine/jobendreport.h"
#include "engine/jobui.h"
#include "engine/jobwarnings.h"
#include "engine/pagecomposition.h"
#include "engine/pagedecorations.h"
#include "engine/pdfsourceopener.h"
#include "engine/tiffsource.h"
#include "engine/pdfjobsettings.h"
#include "platform/jobcontrol.h"
#include "platform/workerguicalls.h"

#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace tamvero::engine {

inline constexpr qint64 kMinimumSourceSize = 100;

class CPDFConverterDialog {
public:
    // job: the filled job record (a build's defaults when null).
    CPDFConverterDialog(BuildJobInput input, std::unique_ptr<PDFJobSettings> job, JobUi& ui);
    ~CPDFConverterDialog();  // calls off the worker's questions, cancels and joins it
    CPDFConverterDialog(const CPDFConverterDialog&) = delete;
    CPDFConverterDialog& operator=(const CPDFConverterDialog&) = delete;

    // ---- GUI thread ------------------------------------------------------
    // Filters the sources and runs the checks, showing the refusal's box.
    // True when the build may start.
    bool ValidateBuildSources();
    // Starts the worker; false when it could not be created.
    bool StartBuildThread();
    void OnPause();
    void OnContinue();
    void OnCancelJob();
    // Lowers the worker's priority; the window hides itself.
    void OnBackground();
    // End of the session while the job runs: cancels it and turns the
    // computer off when it has ended. Answers whether the session may end
    // now (true once the job has finished).
    bool OnQueryEndSession();
    void Join();

    int GetJobState() const { return m_control.state(); }
    platform::JobControl& control() { return m_control; }
    const platform::JobProgress& progress() const { return m_progress; }
    platform::JobProgress& progress() { return m_progress; }
    bool isBackground() const { return m_background.load(); }
    bool isJobFinished() const { return m_jobFinished.load(); }
    CConvertImagesToPDFAdmin* worker() const { return m_worker.get(); }

    // ---- results, valid after the job ----------------------------------
    const std::vector<BuildSource>& workingSources() const { return m_working; }
    // The sources the user chose: the working ones and those left out before
    // the job (each named by a line of problems()).
    int sourceCount() const { return int(m_working.size()) + m_leftOut; }
    int builtCount() const { return m_builtCount; }
    QStringList createdFiles() const { return m_created; }
    // One line for each thing of the job that did not become pages: the
    // refusal of the build, a source left out or failed (with the engine's
    // reason), a page that failed, a destination that could not be written
    // or was skipped, a cancel (and each source it left unbuilt). Empty
    // exactly when every working source became pages and every document
    // was written. The list modes print it.
    QStringList problems() const { return m_problems; }
    // One line for each source or page that became pages with less than it
    // holds, with what the engine left out or worked around (jobwarnings.h).
    // Not a problem: the list modes print it and still succeed.
    QStringList warnings() const { return m_warnings.lines(); }
    // One line for each document written under another name than its own
    // (an existing file kept its name): renamedDestinationLine(). Neither a
    // problem nor a warning; the list modes print it and still succeed.
    QStringList notes() const;
    // What the job did, as its end box reports it (valid after the job).
    JobOutcome outcome() const;

    // ---- worker thread -----------------------------------------------------
    void BuildToPDF();

    // The folder whose free space the check reads.
    QString GetDestinationFolder() const;

    // The fallback owner password that the password dialog's skip choice
    // tries (GUI thread, before the worker starts).
    void setFallbackOwnerPassword(std::string password) { m_passwords.fallbackOwnerPassword = std::move(password); }

    // How finished documents are committed (before the worker starts): the
    // system calls and the group limits. Tests count and fail the calls.
    void setCommitCalls(sysfile::CommitCalls& calls, sysfile::CommitGroup::Limits limits = {})
    {
        m_commitCalls = &calls;
        m_commitLimits = limits;
    }

private:
    bool CheckSourceCount();
    bool CheckSecurityPasswords();
    bool CheckDestinationName();
    bool CheckFreeDiskSpace();
    bool CheckDestinationAgainstSources();
    bool CheckSourcesAccessible();

    void UpdateJobProgress(int i);
    void UpdateJobProgressAfterSource(int next);
    // The count of sources built, as m_builtCount holds it, on the progress.
    void ShowBuiltCount();
    // The writing of a finished document (its close and commit, seconds for
    // a large one) shown as a phase of its own: "Writing <name>..." in the
    // groups until the next source or the end of the job.
    void ShowWritingPhase(const QString& target);
    void EndWritingPhase();
    // The page group once a single-page source (an image) is placed: 1/1.
    void UpdateSinglePageProgress(const QString& name);
    // reason: why the source gave no page (empty when the engine gave none).
    bool AskContinueAfterLoadError(const BuildSource& source, const QString& reason);
    // Multipage sources (pdfconverterdialog_sources.cpp): the pages of a
    // source PDF or of a counted TIFF into the open document. Answers
    // whether the source was handled that way, with *placed the pages placed.
    // *ownFiles: the source wrote and finished files of its own (one PDF
    // file per TIFF page); the open document then holds nothing of it.
    // *partGiven: when a cancel cut the source short after it gave pages
    // to the open document, which ones ("pages 1-32 of 100"); else empty.
    // A source that wrote files of its own notes itself in m_cutShort.
    bool placeMultipageSource(DestinationDocument& doc, const BuildSource& source, int index, int* placed,
                              bool* ownFiles, QString* partGiven);
    // A PDF file for each of `pages` of the TIFF at loadPath (of pageCount
    // pages); answers the files written.
    int writeTIFFPageFiles(DestinationDocument& doc, const BuildSource& source, int index,
                           const QString& loadPath, const std::vector<int>& pages, int pageCount);
    bool askContinueAfterPageError(int page, const BuildSource& source, const QString& checkText);
    void notePageFailed(DestinationDocument& doc, const BuildSource& source, int page);
    // Removes the temporary TIFF copies of the document just finished.
    void releaseTemporaryCopies() { m_temporaryCopies.clear(); }
    // Writes the open document and hands it to m_finished, which commits
    // it with others while the build goes on; takes the documents committed
    // so far. False after a failure (shown). *documentLost: the failure was
    // this document's own (it was not written), not a commit's.
    bool finishDocument(DestinationDocument& doc, int& pendingBuilt, bool* documentLost = nullptr);
    // Counts the named documents as built and notes a line for each lost
    // one; false (after one box naming them) when a document was lost.
    bool takeFinishedDocuments(const FinishedDocuments::Report& report);
    // Shows a document's failure in its box and notes it; the line names
    // `document` (the destination concerned) when the box text does not.
    void showFailure(const DocumentFailure& failure, const QString& document);
    void showFailureBox(const DocumentFailure& failure);
    void RunAfterJobActions();
    void ShowBuildResult();
    int warningBox(const QString& text, unsigned icon);
    // A refusal of the build: noted and shown.
    bool refuse(const QString& text, unsigned icon);
    void noteProblem(const QString& text);
    // Why the source gave no page, as far as the engine told.
    void noteSourceFailed(const BuildSource& source, const QString& reason);
    // A failure stops the build; `first` is the first source it lost (the
    // earliest one counts when several stop it).
    void stopAtFailure(int first)
    {
        if (m_lostFrom < 0 || first < m_lostFrom)
            m_lostFrom = first;
    }
    // The engine stopped the open document's work after a cancel: the
    // document cannot be finished. Its line (none while it has no target,
    // that is no pages), without a box; the sources it loses (stopAtFailure)
    // are named as not built by the cancel.
    void noteDocumentStopped(const QString& target);
    // Names every working source from `first` on that has no line of its
    // own yet, with `reason`: none of them became a document.
    void noteSourcesNotBuilt(int first, const QString& reason);
    std::size_t indexOf(const BuildSource& source) const { return std::size_t(&source - m_working.data()); }
    void markNamed(std::size_t index)
    {
        if (index < m_sourceNamed.size())
            m_sourceNamed[index] = true;
    }

    BuildJobInput m_input;
    std::unique_ptr<PDFJobSettings> m_job;
    JobUi& m_ui;
    platform::JobControl m_control{platform::kBuildJobStates};
    // Stops the engine's long work once the job is cancelled.
    EngineStop m_engineStop{m_control};
    // The worker's questions to the GUI thread, called off when the engine
    // is destroyed while they may be pending.
    platform::WorkerGuiCalls m_guiCalls;
    platform::JobProgress m_progress;
    std::vector<BuildSource> m_working;
    // Sources left out before the job: under the size floor, or of a type
    // the job does not build in a list start.
    int m_leftOut = 0;
    std::unique_ptr<CConvertImagesToPDFAdmin> m_worker;
    std::unique_ptr<DestinationResolver> m_resolver;
    // Finished documents not yet named (made durable and named together).
    std::unique_ptr<FinishedDocuments> m_finished;
    sysfile::CommitCalls* m_commitCalls = &sysfile::systemCommitCalls();
    sysfile::CommitGroup::Limits m_commitLimits;
    // Page composition of the open destination document (worker thread).
    std::unique_ptr<PageComposer> m_composer;
    // Headers, footers and watermarks drawn on every composed page.
    std::unique_ptr<PageDecorations> m_decorations;
    CompositionState m_composition;
    // Owner passwords of the job's source PDFs (worker thread).
    OwnerPasswordState m_passwords;
    // Temporary TIFF copies whose pages the open document still reads; they
    // live until that document is finished or dropped.
    std::vector<std::unique_ptr<TemporaryTIFFCopy>> m_temporaryCopies;
    bool m_skipTIFFPages = false;

    std::atomic<bool> m_background{false};
    std::atomic<bool> m_turnOffRequest{false};
    std::atomic<bool> m_jobFinished{false};
    int m_builtCount = 0;
    bool m_skipUnsupportedFiles = false;
    bool m_destinationSkipped = false;
    // What the page group showed before the writing phase (worker thread).
    struct PageGroupShown {
        QString text;
        platform::ProgressBarState bar;
    };
    PageGroupShown m_beforeWriting;
    bool m_writing = false;
    // Why the source in hand gave no page, as its problem line says it.
    QString m_sourceFailure;
    QString m_lastDestination;
    QStringList m_created;
    // Written by the checks (GUI thread) before the worker starts and by the
    // worker; read after the worker has been joined.
    QStringList m_problems;
    // Per working source: a line of m_problems names it (worker thread).
    std::vector<bool> m_sourceNamed;
    // The first source lost to a failure that stopped the build; -1 while
    // none did (worker thread).
    int m_lostFrom = -1;
    // The sources from m_lostFrom on were lost to the engine's stop after a
    // cancel, not to a failure (worker thread).
    bool m_lostToCancel = false;
    // A source a cancel cut short after it gave pages: its documents keep
    // them, as a cancel keeps what was built, but the source does not count
    // as built; its line says which pages it gave (worker thread).
    struct CutShortSource {
        QString path;
        QStringList targets;  // the documents that hold its pages
        QString pagesGiven;
        // The document whose name counted the source among the built ones
        // (its first file of its own); empty when none did.
        QString countedWith;
    };
    std::optional<CutShortSource> m_cutShort;
    // After the job's last document: where named documents kept pages of
    // the source a cancel cut short, the line that names it with them; the
    // source is then taken out of the sources built.
    std::optional<QString> takeCutShortSource();
    JobWarnings m_warnings;
};

}  // namespace tamvero::engine
