#pragma once
// The four PDF tool jobs (merge, split, extract pages, remove pages) on the
// PDF engine. A job's input is copied on the GUI thread into a
// ToolJobInput; the tool's worker (toolworkers.h) runs the pipeline on its
// thread with a ToolJobEngine on its stack. The engine writes progress into
// a JobProgress that the progress dialog polls, reads the job state at the
// head of every source and page (a paused job waits there), and asks its
// questions (continue prompts, new names, owner passwords) through
// ToolJobUi and the message boxes, which hop to the GUI thread.
//
// Every destination is written under a hidden temporary name in its folder
// and renamed to its final name only when complete and on disk; finished
// files are committed in groups (many small parts share one sync), at the
// latest when the job ends, is cancelled or fails. A destination that
// receives no page is never created. A job never overwrites one of its own sources
// (compared by path and by file identity) or a file it wrote earlier: such
// a conflict takes the numbered name.
#include "engine/destinationnaming.h"
#include "engine/enginestop.h"
#include "engine/jobsettingsloader.h"
#include "engine/jobwarnings.h"
#include "engine/outputcommits.h"
#include "engine/pdfjobsettings.h"
#include "engine/pdfsourceopener.h"
#include "engine/toolpagelists.h"
#include "platform/jobcontrol.h"
#include "sysfile/unixfile.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pdfengine/error.h"
#include "sysfile/provisionalfiles.h"

namespace pdfengine {
class Context;
}

namespace tamvero::engine {

enum class ToolKind { Merge, Split, Extract, Remove };

// The tool's texts.
QString toolCaption(ToolKind kind);          // "PDF File Merger", ...
QString toolSuccessText(ToolKind kind);      // "Merging source PDF files successful!", ...
QString toolCancelledText(ToolKind kind);    // "Merging process has been canceled.", ...
QString toolNothingCreatedText();            // "No PDF file has been created."
QString toolFinishedPrefix(ToolKind kind);   // "Merging finished: ", ... (before a count)
QString toolCountFormat(ToolKind kind);      // "%1 of %2 source PDF files were merged.", ...
QString toolSkipCheckText(ToolKind kind);    // check box of the continue prompts
platform::JobStateCodes toolJobStates(ToolKind kind);
JobKind toolJobKind(ToolKind kind);

// One chosen source, in list order.
struct ToolSource {
    QString path;
    QString name;  // file name as listed (the naming uses it without extension)
};

// Everything a tool job reads, copied before the worker starts.
struct ToolJobInput {
    ToolKind kind = ToolKind::Merge;
    std::vector<ToolSource> sources;

    // Merge: the validated destination path.
    QString destinationPath;
    // Split, extract, remove: folder, name mode (0 the source's name, 1 the
    // prefix and "_" before it) and the prefix.
    QString folder;
    int nameMode = 0;
    QString prefix;

    // Owner-password handling: 0 ask for each protected source, 1 apply
    // ownerPassword first. The fallback password is what the dialog's skip
    // choice tries once before skipping a file.
    int passwordMode = 0;
    std::string ownerPassword;
    std::string fallbackOwnerPassword;

    // Split.
    SplitOptions split;
    // Extract (pagesToOneFile) and remove: the page choice.
    ToolPageRangeValues pages;

    // 0 shows the continue prompts of sources and pages that fail.
    int skipUnsupportedFile = 0;
};

// Destination names of the tools (folder from the input, name from the
// source's name without extension, "<prefix>_" before it in name mode 1).
QString MakeSplitPartPath(const ToolJobInput& input, const ToolSource& source, int n);
QString MakeExtractPath(const ToolJobInput& input, const ToolSource& source);
QString MakeExtractPagePath(const ToolJobInput& input, const ToolSource& source, int n);
QString MakeRemovePath(const ToolJobInput& input, const ToolSource& source);

// What a tool job asks of its window (called on the worker thread; the
// window answers on the GUI thread).
class ToolJobUi {
public:
    virtual ~ToolJobUi() = default;
    virtual QObject* messageOwner() const = 0;
    // "Get New PDF File Name" for an existing destination (overwriting is
    // offered).
    virtual NewFileNameAnswer askNewFileName(const QString& existingFileName) = 0;
    // "Enter PDF File Password" for a protected source.
    virtual OwnerPasswordAnswer askOwnerPassword(const QString& path) = 0;
};

// What a finished job did.
struct ToolJobResult {
    bool cancelled = false;
    int sources = 0;  // sources of the job
    int sourcesWithPages = 0;
    QStringList created;  // files written, in order
    // One line for each destination that was not written: it could not be
    // created, written or given its name, or it existed and was skipped (the
    // line names the file and says why, in the builds' words).
    QStringList notWritten;
    // One line for each source or page that came although something of it
    // was left out (annotations, links to pages not in the file written,
    // pages its page tree does not announce, a page that does not load),
    // and for each part of the page choice past a source's last page, as
    // jobwarnings.h words them.
    QStringList warnings;
    // One line for each source that gave no file although the job went on
    // past it: "\"<source>\": <why>" (the engine's reason where it gave one,
    // the destination's failure, every page removed).
    QStringList skipped;
    // One line for each file written under another name than its own (an
    // existing file took its name): renamedDestinationLine().
    QStringList renamed;
};

class ToolJobEngine {
public:
    ToolJobEngine(ToolJobInput input, platform::JobControl& control, platform::JobProgress& progress,
                  ToolJobUi& ui);
    ~ToolJobEngine();
    ToolJobEngine(const ToolJobEngine&) = delete;
    ToolJobEngine& operator=(const ToolJobEngine&) = delete;

    // The pipelines; each runs the whole job on the calling thread.
    void MergePDFFiles();
    void SplitPDFFiles();
    void ExtractPDFPages();
    void RemovePDFPages();
    // The pipeline of the input's kind.
    void run();

    ToolJobResult result() const;

    // How finished files are committed (before run): the system calls and
    // the group limits. Tests count and fail the calls.
    void setCommitCalls(sysfile::CommitCalls& calls, sysfile::CommitGroup::Limits limits = {});

private:
    class Output;

    // Opens `path` in `context` without a password, then with the
    // remembered one, then asking. -1 when it stays closed, with the reason
    // in m_sourceFailure.
    int OpenSourcePDF(pdfengine::Context& context, const QString& path);
    // Resolves an existing destination; empty to skip it (named in a line).
    QString resolveDestination(const QString& candidate, bool* overwrite);
    // The same without the line; *skipped: the policy's or the dialog's
    // skip, not a cancelled dialog or an empty name.
    QString resolveExisting(const QString& candidate, bool* overwrite, bool* skipped);
    bool isSourceOfJob(const QString& path) const;
    // Commits the finished files still waiting (in the group and in the
    // commit queue); those named join the created files. False (after the
    // failure's box) when one of them could not be written or named.
    bool commitPending();
    // Takes the answers of committed files, as commitPending().
    bool takeCommitted(const OutputCommits::Report& report);
    // Notes the file just handed to the commit group.
    void noteHandedOver(const QString& target);

    // Places one page; false when it could not be opened. Engine errors
    // propagate.
    bool AddToolPDFPage(pdfengine::Context& context, int document, int page);
    // The same, noting what the engine left out of the page; a page that
    // does not open asks whether to go on (unless such pages are skipped).
    bool placePage(pdfengine::Context& context, int document, int page, const QString& path);
    // The page loop over `pages` into the open output; answers pages added.
    // Stops at a cancel, at an engine error (shown; *engineFailed set) and
    // on a declined page prompt.
    int addPages(pdfengine::Context& context, int document, const std::vector<int>& pages,
                 const QString& path, bool* engineFailed);

    // How the pages of one source go into files: the pages to take of a
    // source of `count` pages, how many go into each file (0: all into
    // one), and the name of file n (counted from 0) of a source.
    struct SourcePlan {
        std::function<std::vector<int>(int count)> pagesOf;
        std::function<int(int count)> perPartOf;
        std::function<QString(const ToolSource&, int n)> nameOfSource;
        std::function<QString(int n)> nameOf;
    };
    // Writes one source's files; answers the pages written.
    int writeSource(const ToolSource& source, const SourcePlan& plan);
    void runPerSource(const SourcePlan& plan);

    bool checkpoint() { return m_control.checkpoint(); }
    bool cancelled() const { return m_control.isCancelled(); }
    // The engine's error box; its text is kept for the lines of the file
    // and of the source that it ends.
    void showEngineError(const pdfengine::Error& error, const QString& path);
    // A destination that is not written: its line (one of notWritten), and
    // the cause of its source giving no file, unless one is known already
    // (kept until the source is done).
    void noteNotWritten(const QString& line, const QString& sourceCause);
    // A destination that could not be created, or whose writing failed,
    // with its box's text (the builds' line of such a failure).
    enum class DestinationStep { Creating, Writing };
    void noteDestinationFailed(const QString& target, const QString& text, DestinationStep step);
    // A line for each part of the page choice past the last page of a source
    // of `count` pages (split: its range; extract and remove: their choice).
    void notePagesPastTheEnd(const QString& path, int count);
    void showFailure(const QString& text, const QString& caption);
    // The continue prompts; false (and the job cancelled) on No.
    bool askContinueAfterLoadError(const QString& path);
    bool askContinueAfterPageError(int page, const QString& path);
    void noteSourceProgress(int index, const QString& path);
    // A source is done; one that gave no page is noted with the reason its
    // opening left in m_sourceFailure.
    void noteSourceDone(int doneCount, const QString& path, bool gavePages);
    void notePageProgress(int done, int total);
    // Closes `output` into the job's commit group (Output::finish), showing
    // the write as a phase of its own meanwhile: writingPhaseText() in place
    // of the source's name and a busy page bar (the write tells no
    // fraction); the source's progress comes back after it.
    bool finishOutput(Output& output, const QString& target, bool overwrite, int* number, QString* text);

    ToolJobInput m_input;
    platform::JobControl& m_control;
    // Stops the engine's long work once the job is cancelled: the file in
    // hand then goes, as a cancel at a page's head drops it.
    EngineStop m_engineStop{m_control};
    platform::JobProgress& m_progress;
    ToolJobUi& m_ui;
    std::unique_ptr<PDFJobSettings> m_job;

    // Owner passwords of the job's sources, and the opener that asks for
    // them (its always-skip flag for PDF pages is also the page prompt's).
    OwnerPasswordState m_passwords;
    PDFSourceOpener m_opener;
    bool m_skipFiles = false;
    int m_rememberedChoice = -1;
    std::set<sysfile::FileIdentity> m_sourceIds;
    QStringList m_sourcePaths;
    QStringList m_created;
    QStringList m_notWritten;
    JobWarnings m_warnings;
    QStringList m_skipped;
    QString m_sourceFailure;  // why the source in hand gave no file
    QString m_engineFailure;  // the text of the last engine error box
    // Finished files on their way to their names (outputcommits.h);
    // m_pendingTargets holds those not yet answered: they count as files of
    // this job when later names are chosen.
    std::unique_ptr<OutputCommits> m_commits;
    QSet<QString> m_pendingTargets;
    // Each destination given another name than its own -> its own name.
    QHash<QString, QString> m_renamedFrom;
    sysfile::ProvisionalSweep m_sweep;
    int m_sourcesWithPages = 0;
};

}  // namespace tamvero::engine
