/*
 * Runs the four page tools (merge, split, extract, remove) over a list of PDF sources, and
 * supplies each tool's texts and destination names. MergePDFFiles opens one context and one Output
 * for all sources. The other three tools build a SourcePlan (page list, pages per file, names) and
 * pass it to runPerSource, which calls writeSource once per source; there the source stays open
 * while each destination is begun, filled and finished. Every destination goes through
 * resolveDestination before it is begun. A finished document is handed to the commit group as a
 * pending target, and takeCommitted later moves it to m_created or to m_notWritten.
 * m_sourceFailure keeps the first cause a source gave and is cleared when that source is done.
 */
#include "engine/tooljobs.h"

#include "engine/enginedocument.h"
#include "engine/pagelists.h"
#include "platform/messagebox.h"
#include "platform/pathutil.h"
#include "platform/textconvert.h"
#include "pdfengine/context.h"
#include "pdfengine/error.h"
#include "sysfile/folders.h"


#include <algorithm>

namespace tamvero::engine {

namespace {

// The extension is cut at the last dot, and only when that dot is not the first character:
// "a.b.pdf" gives "a.b", while ".pdf" and "notes" stay whole.
QString baseNameOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > 0 ? fileName.left(dot) : fileName;
}

// Uses the source's display name when it has one, otherwise the file name of its path. With
// nameMode 1 the prefix and an underscore come first, then the suffix and ".pdf" are added inside
// input.folder. Example: source "report.pdf", prefix "X", suffix "_2" gives
// "<folder>/X_report_2.pdf".
QString toolName(const ToolJobInput& input, const ToolSource& source, const QString& suffix)
{
    QString name = baseNameOf(source.name.isEmpty() ? platform::fileNamePart(source.path) : source.name);
    if (input.nameMode == 1)
        name = input.prefix + u'_' + name;
    return platform::joinPath(input.folder, QString(name + suffix + u".pdf"));
}

// A part of the page choice past the last page of a source of n pages, and
// what became of it: clamped to the last page (split and extract), or
// removing nothing (remove).
QString pagesPastTheEndText(const PagesPastTheEnd& part, int n, bool removal)
{
    // A part counts as one page when last is 0 or equals first. Example: {first 5, last 0} with n
    // = 3 reads "page 5 is past the end (the file has 3 pages)".
    const bool one = part.last == 0 || part.last == part.first;
    const QString pages = one ? QStringLiteral("page %1 is").arg(part.first)
                              : QStringLiteral("pages %1-%2 are").arg(part.first).arg(part.last);
    QString text = QStringLiteral("%1 past the end (the file has %2 %3)")
                       .arg(pages)
                       .arg(n)
                       .arg(n == 1 ? QStringLiteral("page") : QStringLiteral("pages"));
    // When part.whole is false, the text only says that the range stops at the source's last page.
    if (!part.whole)
        return text + QStringLiteral(": the range ends at page %1").arg(n);
    if (removal)
        return text + (one ? QStringLiteral(": it removes no page") : QStringLiteral(": they remove no page"));
    // In split and extract the last page stands in for the pages past the end, so the text says
    // page n is taken in their place.
    return text + QStringLiteral(": page %1 is taken in %2 place").arg(n).arg(one ? u"its" : u"their");
}

}  // namespace

// ---- Texts -------------------------------------------------------------------------

QString toolCaption(ToolKind kind)
{
    // Each switch over ToolKind in this section returns an empty text for a value outside the four
    // kinds.
    switch (kind) {
    case ToolKind::Merge: return QStringLiteral("PDF File Merger");
    case ToolKind::Split: return QStringLiteral("PDF File Splitter");
    case ToolKind::Extract: return QStringLiteral("PDF Page Extractor");
    case ToolKind::Remove: return QStringLiteral("PDF Page Remover");
    }
    return {};
}

QString toolSuccessText(ToolKind kind)
{
    switch (kind) {
    case ToolKind::Merge: return QStringLiteral("Merging source PDF files successful!");
    case ToolKind::Split: return QStringLiteral("Splitting source PDF files successful!");
    case ToolKind::Extract: return QStringLiteral("Extracting source PDF pages successful!");
    case ToolKind::Remove: return QStringLiteral("Removing PDF pages successful!");
    }
    return {};
}

QString toolCancelledText(ToolKind kind)
{
    switch (kind) {
    case ToolKind::Merge: return QStringLiteral("Merging process has been canceled.");
    case ToolKind::Split: return QStringLiteral("Splitting process has been canceled.");
    case ToolKind::Extract: return QStringLiteral("Extracting process has been canceled.");
    case ToolKind::Remove: return QStringLiteral("Removing process has been canceled.");
    }
    return {};
}

QString toolNothingCreatedText() { return QStringLiteral("No PDF file has been created."); }

QString toolFinishedPrefix(ToolKind kind)
{
    switch (kind) {
    case ToolKind::Merge: return QStringLiteral("Merging finished: ");
    case ToolKind::Split: return QStringLiteral("Splitting finished: ");
    case ToolKind::Extract: return QStringLiteral("Extracting finished: ");
    case ToolKind::Remove: return QStringLiteral("Removing finished: ");
    }
    return {};
}

QString toolCountFormat(ToolKind kind)
{
    // Says what became of the sources, not why: a source that gave no file
    // has a line of its own with its cause (its own, its password, its
    // destination's).
    switch (kind) {
    case ToolKind::Merge: return QStringLiteral("%1 of %2 source PDF files were merged.");
    case ToolKind::Split: return QStringLiteral("%1 of %2 source PDF files were split.");
    case ToolKind::Extract: return QStringLiteral("%1 of %2 source PDF files had their pages extracted.");
    case ToolKind::Remove: return QStringLiteral("%1 of %2 source PDF files had their pages removed.");
    }
    return {};
}

QString toolSkipCheckText(ToolKind kind)
{
    switch (kind) {
    case ToolKind::Merge: return QStringLiteral("Always skip merging unsupported PDF files");
    case ToolKind::Split: return QStringLiteral("Always skip splitting unsupported PDF files");
    case ToolKind::Extract: return QStringLiteral("Always skip extracting unsupported PDF pages");
    case ToolKind::Remove: return QStringLiteral("Always skip removing unsupported PDF pages");
    }
    return {};
}

// A value outside the four kinds falls back to the merger's states, as toolJobKind below falls
// back to JobKind::Merge.
platform::JobStateCodes toolJobStates(ToolKind kind)
{
    switch (kind) {
    case ToolKind::Merge: return platform::kMergerJobStates;
    case ToolKind::Split: return platform::kSplitterJobStates;
    case ToolKind::Extract: return platform::kPageExtractorJobStates;
    case ToolKind::Remove: return platform::kPageRemoverJobStates;
    }
    return platform::kMergerJobStates;
}

JobKind toolJobKind(ToolKind kind)
{
    switch (kind) {
    case ToolKind::Merge: return JobKind::Merge;
    case ToolKind::Split: return JobKind::Split;
    case ToolKind::Extract: return JobKind::ExtractPages;
    case ToolKind::Remove: return JobKind::RemovePages;
    }
    return JobKind::Merge;
}

// ---- Names -------------------------------------------------------------------------

QString MakeSplitPartPath(const ToolJobInput& input, const ToolSource& source, int n)
{
    // n counts from 0 while names count from 1: part 0 of "report.pdf" becomes "report_1.pdf".
    return toolName(input, source, QString(u'_' + QString::number(n + 1)));
}

QString MakeExtractPath(const ToolJobInput& input, const ToolSource& source)
{
    return toolName(input, source, QStringLiteral("_ExtractedOk"));
}

QString MakeExtractPagePath(const ToolJobInput& input, const ToolSource& source, int n)
{
    // Extracting page by page reuses the split naming, so file n is named after its position in
    // the output sequence, not after the page number.
    return MakeSplitPartPath(input, source, n);
}

QString MakeRemovePath(const ToolJobInput& input, const ToolSource& source)
{
    return toolName(input, source, QStringLiteral("_RemovedOk"));
}

// ---- One destination document ----------------------------------------------------------

// A destination begun in a context directly for its target; its temporary
// file lies hidden beside the target. finish() hands a document that
// received pages to the job's commit group, which gives it the target's
// name once its data is on disk (replacing an existing file only with
// overwrite), and drops a document without pages. A document abandoned
// after a failure or a cancel ends with its context (the caller destroys
// the context; nothing is left behind).
class ToolJobEngine::Output {
public:
    // Holds references only, so the context and the sweep must outlive the Output; writeSource
    // makes a fresh Output for each destination on the same context.
    Output(pdfengine::Context& context, sysfile::ProvisionalSweep& sweep) : m_context(context), m_sweep(sweep) {}

    // The job's first document in a folder removes the provisional files
    // that ended processes left there.
    bool begin(const QString& target, const PDFJobSettings& job, JobKind kind, int* number, QString* text)
    {
        // The sweep runs before beginDocument, so files left by ended processes are cleared before
        // this job's own provisional file appears in the folder.
        m_sweep.visit(sysfile::folderOf(platform::nativePath(target)));
        // The compatibility setting is applied to the context before each document is begun,
        // because one context can hold several destinations in turn.
        m_context.setParameter("compatibility", compatibilityFor(job, QStringLiteral(".pdf ")).toStdString());
        // -1 means the destination could not be begun. The reported number is 0, and the text
        // comes from the context's system error.
        if (m_context.beginDocument(platform::nativePath(target), job.DocumentOptionList) == -1) {
            *number = 0;
            *text = createDestinationFailedText(m_context.errsystem());
            return false;
        }
        SetDocumentOptions(m_context, job, kind);
        return true;
    }

    void notePages() { m_hasPages = true; }

    // Closes the document into `group`. False with the failure's texts.
    bool finish(sysfile::CommitGroup& group, const QString& target, bool overwrite, int* number, QString* text)
    {
        try {
            // A document that received no pages is discarded, and finish still reports success.
            // Callers therefore check their own page counts before calling noteHandedOver.
            if (!m_hasPages) {
                m_context.discardDocument();
                return true;
            }
            // Closing passes overwrite on to the commit group, which decides whether an existing
            // target may be replaced.
            m_context.close(group, overwrite);
        } catch (const pdfengine::Error& e) {
            *number = e.number();
            *text = engineErrorText(e, target);
            // The error's number is passed back so callers can use EngineStop::isStop to tell a
            // cancel from a real write failure.
            return false;
        }
        return true;
    }

private:
    pdfengine::Context& m_context;
    sysfile::ProvisionalSweep& m_sweep;
    bool m_hasPages = false;
};

// ---- Engine ----------------------------------------------------------------------------

ToolJobEngine::ToolJobEngine(ToolJobInput input, platform::JobControl& control,
                             platform::JobProgress& progress, ToolJobUi& ui)
    : m_input(std::move(input)), m_control(control), m_progress(progress), m_ui(ui),
      m_opener(m_passwords, [this](const QString& path) { return m_ui.askOwnerPassword(path); }, ui.messageOwner(),
               m_input.kind == ToolKind::Merge ? RememberedPasswordRule::OnlyWhenFlagged
                                               : RememberedPasswordRule::WheneverRemembered),
      m_commits(std::make_unique<OutputCommits>())
{
    m_passwords.rememberedPassword = m_input.ownerPassword;
    // The origin is marked as the options only when the options actually supplied a password.
    if (!m_input.ownerPassword.empty())
        m_passwords.rememberedOrigin = OwnerPasswordState::Origin::Options;
    m_passwords.tryRemembered = m_input.passwordMode == 1;
    m_passwords.fallbackOwnerPassword = m_input.fallbackOwnerPassword;
    m_job = newJobSettings(toolJobKind(m_input.kind));
    LoadToolSettings(*m_job, toolJobKind(m_input.kind), m_input.pages);
    m_job->SkipUnsupportedFile = m_input.skipUnsupportedFile;
    // Each source's file identity is recorded as well as its path, so isSourceOfJob also
    // recognises the same file reached by another path. Paths with no identity are recorded by
    // path only.
    for (const ToolSource& s : m_input.sources) {
        m_sourcePaths.append(s.path);
        if (const auto id = sysfile::identityOfPath(platform::nativePath(s.path).c_str()))
            m_sourceIds.insert(*id);
    }
    const int n = static_cast<int>(m_input.sources.size());
    // Both bars start at zero. The page bar stays empty until a source's pages are known.
    m_progress.update([n](platform::JobProgressSnapshot& s) {
        s.sourceCount = n;
        s.fileBar = {0, n, 0};
        s.fileCountText = platform::progressCountText(0, n);
        s.filePercentText = platform::progressPercentText(0, n);
        s.pageBar = {0, 0, 0};
        s.pageCountText = platform::progressCountText(0, 0);
        s.pagePercentText = platform::progressPercentText(0, 0);
    });
}

ToolJobEngine::~ToolJobEngine() = default;

ToolJobResult ToolJobEngine::result() const
{
    return {m_control.isCancelled(), int(m_input.sources.size()), m_sourcesWithPages, m_created, m_notWritten,
            m_warnings.lines(), m_skipped, renamedDestinationLines(m_created, m_renamedFrom)};
}

void ToolJobEngine::setCommitCalls(sysfile::CommitCalls& calls, sysfile::CommitGroup::Limits limits)
{
    // The new OutputCommits replaces the one made in the constructor, so the given calls and
    // limits apply to files handed over after this call.
    m_commits = std::make_unique<OutputCommits>(limits, calls);
}

void ToolJobEngine::run()
{
    switch (m_input.kind) {
    case ToolKind::Merge: MergePDFFiles(); break;
    case ToolKind::Split: SplitPDFFiles(); break;
    case ToolKind::Extract: ExtractPDFPages(); break;
    case ToolKind::Remove: RemovePDFPages(); break;
    }
}

bool ToolJobEngine::isSourceOfJob(const QString& path) const
{
    // A cheap path comparison is tried first; the file identity lookup runs only when no path
    // matches.
    if (m_sourcePaths.contains(path))
        return true;
    const auto id = sysfile::identityOfPath(platform::nativePath(path).c_str());
    return id && m_sourceIds.count(*id) != 0;
}

// Returns the path to write, or empty when the destination is skipped. overwrite is true only when
// an existing file is to be replaced.
QString ToolJobEngine::resolveDestination(const QString& candidate, bool* overwrite)
{
    *overwrite = false;
    bool skipped = false;
    const QString path = resolveExisting(candidate, overwrite, &skipped);
    // An empty path produces a not-written line, and the same text becomes the source's cause if
    // it has none yet.
    if (path.isEmpty()) {
        const QString line = destinationNotReplacedLine(candidate, skipped);
        noteNotWritten(line, line);
    } else if (path != candidate) {
        // A renamed destination is mapped back to its planned name for the result's renamed lines.
        m_renamedFrom.insert(path, candidate);
    }
    return path;
}

QString ToolJobEngine::resolveExisting(const QString& candidate, bool* overwrite, bool* skipped)
{
    // Loops while the path exists on disk or is already a pending target of this job.
    // m_rememberedChoice picks the action: 0 numbers the name, 1 replaces, 2 skips, and any other
    // value asks the user. Example: "r.pdf" exists and the choice is 0, so "r.pdf" is tried
    // numbered 1, then numbered 2 if that also exists. Each number is built from the original
    // candidate.
    QString path = candidate;
    int n = 0;
    while (!path.isEmpty() && (DestinationResolver::exists(path) || m_pendingTargets.contains(path))) {
        int policy = m_rememberedChoice;
        // A file that is a source, was created by this job or awaits its commit counts as the
        // job's own.
        const bool ownFile = isSourceOfJob(path) || m_created.contains(path) || m_pendingTargets.contains(path);
        if (policy == 1 && (ownFile || !DestinationDocument::canReplace(path)))
            policy = 0;  // never replace a source or a file of this job
        if (policy == 0) {
            path = MakeNumberedFileName(candidate, ++n);
            continue;
        }
        if (policy == 1) {
            *overwrite = true;
            return path;
        }
        if (policy == 2) {
            *skipped = true;
            return {};
        }
        // Asking the user, and declining, returns empty without marking a skip, so the line says
        // the destination was not replaced rather than that it was skipped.
        const NewFileNameAnswer answer = m_ui.askNewFileName(platform::fileNamePart(path));
        if (!answer.accepted)
            return {};
        // The answer is remembered for later conflicts. Choices 0, 1 and 2 act on the next pass of
        // the loop, where the guard against replacing the job's own files applies again.
        m_rememberedChoice = answer.choice;
        if (answer.choice == 3) {
            // A blank new name gives up the destination. Otherwise the name goes into the same
            // folder with ".pdf" added, and the loop checks it again.
            if (answer.newName.trimmed().isEmpty())
                return {};
            path = platform::joinPath(platform::folderPart(path), QString(answer.newName + u".pdf"));
        }
    }
    return path;
}

// ---- Sources and passwords -------------------------------------------------------------

int ToolJobEngine::OpenSourcePDF(pdfengine::Context& context, const QString& path)
{
    const int document = m_opener.OpenSourcePDF(context, path);
    // The opener's refusal text is preferred over the context's message. The cause is kept for the
    // skipped line written by noteSourceDone.
    if (document == -1)
        m_sourceFailure = !m_opener.refusal().isEmpty() ? m_opener.refusal() : QString::fromStdString(context.errmsg());
    return document;
}

// ---- Prompts, boxes and progress -----------------------------------------------------------

bool ToolJobEngine::askContinueAfterLoadError(const QString& path)
{
    const platform::MessageBoxResult answer = platform::askToContinue(
        continueQuestionText(QStringLiteral("Can't load PDF file \"%1\".").arg(path), m_sourceFailure,
                             QStringLiteral("Do you want to continue processing next file?")),
        toolCaption(m_input.kind), toolSkipCheckText(m_input.kind), m_ui.messageOwner());
    // Ticking the box stops the load question for later sources. Any answer other than Yes cancels
    // the job.
    m_skipFiles = answer.checked;
    if (answer.id != platform::IDYES) {
        m_control.cancel();
        return false;
    }
    return true;
}

bool ToolJobEngine::askContinueAfterPageError(int page, const QString& path)
{
    const platform::MessageBoxResult answer = platform::askToContinue(
        QStringLiteral("Can't load page %1 of \"%2\".\nDo you want to continue processing next page?")
            .arg(page)
            .arg(path),
        toolCaption(m_input.kind), toolSkipCheckText(m_input.kind), m_ui.messageOwner());
    // The box's state turns off page questions for the rest of the job. It is kept in the password
    // state, which placePage also reads.
    m_passwords.skipPdfPages = answer.checked;
    if (answer.id != platform::IDYES) {
        m_control.cancel();
        return false;
    }
    return true;
}

void ToolJobEngine::showEngineError(const pdfengine::Error& error, const QString& path)
{
    const QString text = engineErrorText(error, path);
    // m_engineFailure is kept for noteDestinationFailed. The source's cause is set only if it is
    // still empty, so the first cause wins.
    m_engineFailure = text;
    if (m_sourceFailure.isEmpty())
        m_sourceFailure = documentFailureLine({}, text);
    showFailure(text, toolCaption(m_input.kind));
}

void ToolJobEngine::noteNotWritten(const QString& line, const QString& sourceCause)
{
    // Only the first cause is kept for the source, the same way showEngineError keeps it.
    m_notWritten.append(printableLine(line));
    if (m_sourceFailure.isEmpty())
        m_sourceFailure = QStringLiteral("no file written: ") + printableLine(sourceCause);
}

void ToolJobEngine::noteDestinationFailed(const QString& target, const QString& text, DestinationStep step)
{
    // One text feeds two places: the not-written list gets the full failure line, while the
    // source's cause only names the target and whether creating or writing failed.
    noteNotWritten(documentFailureLine(target, text),
                   QStringLiteral("\"%1\" could not be %2")
                       .arg(target, step == DestinationStep::Creating ? u"created" : u"written"));
}

void ToolJobEngine::notePagesPastTheEnd(const QString& path, int count)
{
    std::vector<PagesPastTheEnd> parts;
    // Merge reports nothing here. Split measures its from/to range, which pagesOf must already
    // have loaded into m_job, and extract and remove measure their page choice. Each part becomes
    // a warning with page 0.
    switch (m_input.kind) {
    case ToolKind::Merge: return;
    case ToolKind::Split: parts = rangePastTheEnd(m_job->PDFFromPage, m_job->PDFToPage, count); break;
    case ToolKind::Extract:
    case ToolKind::Remove: parts = ChoicePastTheEnd(*m_job, count); break;
    }
    for (const PagesPastTheEnd& part : parts)
        m_warnings.note(path, EngineWarning{0, pagesPastTheEndText(part, count, m_input.kind == ToolKind::Remove)
                                                   .toStdString()});
}

void ToolJobEngine::showFailure(const QString& text, const QString& caption)
{
    // An empty caption means the tool's own caption.
    platform::messageBox(text, caption.isEmpty() ? toolCaption(m_input.kind) : caption,
                         platform::MB_OK | platform::MB_ICONERROR, m_ui.messageOwner());
}

void ToolJobEngine::noteSourceProgress(int index, const QString& path)
{
    const int n = static_cast<int>(m_input.sources.size());
    m_progress.update([&](platform::JobProgressSnapshot& s) {
        s.fileText = path;
        s.fileBar.value = index;
        s.fileCountText = platform::progressCountText(index, n);
        s.filePercentText = platform::progressPercentText(index, n);
        // The page bar is cleared for each new source until that source's page count is known.
        s.pageBar = {0, 0, 0};
        s.pageCountText = platform::progressCountText(0, 0);
        s.pagePercentText = platform::progressPercentText(0, 0);
    });
}

void ToolJobEngine::noteSourceDone(int doneCount, const QString& path, bool gavePages)
{
    const int n = static_cast<int>(m_input.sources.size());
    // A source that gave no pages gets a skipped line with its cause, except after a cancel.
    // failedCount still counts it, even after a cancel.
    if (gavePages)
        ++m_sourcesWithPages;
    else if (!cancelled())
        m_skipped.append(printableLine(QStringLiteral("\"%1\": %2").arg(
            path, m_sourceFailure.isEmpty() ? QStringLiteral("gave no page") : m_sourceFailure)));
    // The cause is cleared so the next source starts with none.
    m_sourceFailure.clear();
    m_progress.update([&](platform::JobProgressSnapshot& s) {
        s.doneCount = doneCount;
        s.builtCount = m_sourcesWithPages;
        if (!gavePages)
            ++s.failedCount;
        s.fileBar.value = doneCount;
        s.fileCountText = platform::progressCountText(doneCount, n);
        s.filePercentText = platform::progressPercentText(doneCount, n);
    });
}

void ToolJobEngine::notePageProgress(int done, int total)
{
    m_progress.update([&](platform::JobProgressSnapshot& s) {
        s.pageBar = {0, total, done};
        s.pageCountText = platform::progressCountText(done, total);
        s.pagePercentText = platform::progressPercentText(done, total);
    });
}

bool ToolJobEngine::finishOutput(Output& output, const QString& target, bool overwrite, int* number, QString* text)
{
    // The progress shown before writing is saved, replaced by the writing text while the document
    // closes, and restored afterward.
    const platform::JobProgressSnapshot before = m_progress.snapshot();
    m_progress.update([&](platform::JobProgressSnapshot& s) {
        s.fileText = writingPhaseText(target);
        s.pageBar = {0, 0, 0};
    });
    // The Finishing object is held only while the close runs.
    const EngineStop::Finishing finishing(m_engineStop);
    const bool finished = output.finish(m_commits->group(), target, overwrite, number, text);
    m_progress.update([&](platform::JobProgressSnapshot& s) {
        s.fileText = before.fileText;
        s.pageBar = before.pageBar;
    });
    return finished;
}

// ---- Pages ---------------------------------------------------------------------------

bool ToolJobEngine::AddToolPDFPage(pdfengine::Context& context, int document, int pageNumber)
{
    // -1 leaves the context's error message in place for placePage's left-out line.
    const int page = context.openPdiPage(document, pageNumber, "");
    if (page == -1)
        return false;
    try {
        const double width = context.pdiValue("width", document, page);
        const double height = context.pdiValue("height", document, page);
        // A page with no positive width or height gets 595 by 842.
        context.beginPage(width > 0 ? width : 595, height > 0 ? height : 842);
        // The page keeps its own size, boxes' content, rotation and user
        // unit.
        context.fitPdiPage(page, 0, 0, "adjustpage keepuserunit");
        context.endPage();
        context.closePdiPage(page);
        return true;
    } catch (const pdfengine::Error&) {
        throw;
    } catch (const std::exception&) {
        // An unexpected fault inside a page: the page is aborted and, with
        // it, the job.
        m_control.cancel();
        return false;
    }
}

bool ToolJobEngine::placePage(pdfengine::Context& context, int document, int page, const QString& path)
{
    // After a placed page, the placement and any end-of-page warning of the context are recorded
    // for the source.
    if (AddToolPDFPage(context, document, page)) {
        m_warnings.notePlaced(path, page, context);
        const pdfengine::EndPageWarning& ended = context.endPageWarning();
        m_warnings.note(path, EngineWarning{ended.page, ended.text});
        return true;
    }
    // After a cancel no left-out line is written, since the page was not refused.
    if (!cancelled()) {
        // The page prompt may be off: the line names the page all the same.
        const std::string reason = context.errmsg();
        m_warnings.note(path, EngineWarning{page, "left out: " + (reason.empty() ? std::string("it cannot be loaded")
                                                                                 : reason)});
    }
    // The page question is asked only when neither unsupported files nor pages are being skipped.
    // Its answer may cancel, which the callers' next checkpoint sees.
    if (!m_input.skipUnsupportedFile && !m_passwords.skipPdfPages && !cancelled())
        askContinueAfterPageError(page, path);
    return false;
}

int ToolJobEngine::addPages(pdfengine::Context& context, int document, const std::vector<int>& pages,
                            const QString& path, bool* engineFailed)
{
    *engineFailed = false;
    // Returns the number of pages placed. engineFailed is true only when a non-stop engine error
    // ended the loop, after which the shared output cannot be finished.
    const int total = static_cast<int>(pages.size());
    int added = 0;
    notePageProgress(0, total);
    for (int j = 0; j < total; ++j) {
        if (!checkpoint())
            break;
        try {
            if (placePage(context, document, pages[static_cast<std::size_t>(j)], path))
                ++added;
        } catch (const pdfengine::Error& e) {
            // A stop is a cancel, so nothing is shown and engineFailed stays false.
            if (EngineStop::isStop(e))
                return added;  // cancelled: the output in hand goes
            showEngineError(e, path);
            *engineFailed = true;
            return added;
        }
        // Progress advances after every page, including a page that was left out.
        notePageProgress(j + 1, total);
    }
    return added;
}

// ---- Pipelines -------------------------------------------------------------------------

void ToolJobEngine::MergePDFFiles()
{
    const int n = static_cast<int>(m_input.sources.size());
    std::unique_ptr<pdfengine::Context> context;
    std::unique_ptr<Output> output;
    QString target;
    bool overwrite = false;
    bool pagesInOutput = false;
    bool failed = false;
    // The loop also ends once failed is set, because the single merged output cannot continue
    // after an engine error.
    for (int i = 0; i < n && !failed; ++i) {
        if (!checkpoint())
            break;
        const ToolSource& source = m_input.sources[static_cast<std::size_t>(i)];
        noteSourceProgress(i, source.path);
        try {
            // The destination is resolved and begun lazily, on the first source that reaches this
            // point, so a merge cancelled before it starts creates nothing.
            if (!output) {
                target = resolveDestination(m_input.destinationPath, &overwrite);
                if (target.isEmpty())
                    break;  // the merge's only destination is skipped
                context = std::make_unique<pdfengine::Context>();
                context->setStopCheck(m_engineStop.check());
                output = std::make_unique<Output>(*context, m_sweep);
                int number = 0;
                QString text;
                if (!output->begin(target, *m_job, JobKind::Merge, &number, &text)) {
                    noteDestinationFailed(target, text, DestinationStep::Creating);
                    showFailure(text, {});
                    output.reset();
                    context.reset();
                    break;
                }
            }
            int added = 0;
            const int document = OpenSourcePDF(*context, source.path);
            if (document != -1) {
                m_warnings.noteOpened(source.path, *context, document);
                // The page count is read from the source's /Root/Pages/Count, and the merge page
                // list is built from it.
                const int count = static_cast<int>(context->pdiValue("/Root/Pages/Count", document, -1));
                const std::vector<int> pages = BuildMergePageList(*m_job, count);
                context->announcePdiPages(document, pages);
                bool engineFailed = false;
                added = addPages(*context, document, pages, source.path, &engineFailed);
                // Left-out links are noted only when the source's pages went in without an engine
                // failure.
                if (!engineFailed)
                    m_warnings.noteLeftOut(source.path, *context, document);
                context->closePdi(document);
                // An engine error while adding pages ends the whole merge: the shared destination
                // gets a writing failure line.
                if (engineFailed) {
                    noteDestinationFailed(target, m_engineFailure, DestinationStep::Writing);
                    failed = true;
                    break;
                }
            }
            if (added > 0) {
                output->notePages();
                pagesInOutput = true;
            } else if (!m_input.skipUnsupportedFile && !m_skipFiles && !cancelled()) {
                askContinueAfterLoadError(source.path);
            }
            noteSourceDone(i + 1, source.path, added > 0);
        } catch (const pdfengine::Error& e) {
            if (EngineStop::isStop(e))
                break;  // cancelled: the output goes
            showEngineError(e, source.path);
            // When no output existed yet, only the source's failure is shown, since no destination
            // was begun.
            if (output)
                noteDestinationFailed(target, m_engineFailure, DestinationStep::Writing);
            failed = true;
        }
    }
    // The merged file is finished only when at least one page went in and the merge was neither
    // failed nor cancelled. Otherwise the reset below discards it.
    if (output && !failed && !cancelled() && pagesInOutput) {
        int number = 0;
        QString text;
        if (finishOutput(*output, target, overwrite, &number, &text)) {
            noteHandedOver(target);
        } else if (!EngineStop::isStop(number)) {  // a cancel's stop drops the file as a cancel does
            noteDestinationFailed(target, text, DestinationStep::Writing);
            showFailure(text, {});
        }
        // Commits are collected even when finishing failed, so a lost file gets its line and box.
        commitPending();
    }
    // A cancelled or failed merge leaves no partial file: the context's
    // temporary file goes with it.
    output.reset();
    context.reset();
}

int ToolJobEngine::writeSource(const ToolSource& source, const SourcePlan& plan)
{
    // The source is opened once, in a context of its own, and stays open
    // while each of its destination files is begun, filled and written.
    auto context = std::make_unique<pdfengine::Context>();
    context->setStopCheck(m_engineStop.check());
    int added = 0;
    QString target;  // the destination in hand, for a failure's line
    try {
        const int document = OpenSourcePDF(*context, source.path);
        if (document == -1)
            return 0;
        m_warnings.noteOpened(source.path, *context, document);
        const int count = static_cast<int>(context->pdiValue("/Root/Pages/Count", document, -1));
        // Split loads its page range into m_job inside pagesOf, so this call must come before
        // notePagesPastTheEnd.
        const std::vector<int> pages = plan.pagesOf(count);
        notePagesPastTheEnd(source.path, count);
        // A removal that takes out every page of a non-empty source gives no destination. This
        // line becomes its cause.
        if (pages.empty() && count > 0 && m_input.kind == ToolKind::Remove)
            m_sourceFailure = QStringLiteral("every page of it is removed: no file is written");
        const std::size_t total = pages.size();
        const int perPartValue = plan.perPartOf ? plan.perPartOf(count) : 0;
        // A per-part value of 0 or less puts every chosen page into one file. Example: 10 pages
        // with 3 per part make files of pages [0,3), [3,6), [6,9) and [9,10).
        const std::size_t perPart = perPartValue > 0 ? static_cast<std::size_t>(perPartValue) : total;
        notePageProgress(0, static_cast<int>(total));
        std::size_t j = 0;
        int fileNumber = 0;
        while (j < total) {
            if (!checkpoint())
                return added;
            const std::size_t end = std::min(total, j + perPart);
            bool overwrite = false;
            target = resolveDestination(plan.nameOf(fileNumber), &overwrite);
            // A skipped destination still moves j to the part's end and uses up its file number,
            // so the next part gets the next name.
            if (target.isEmpty()) {  // this destination is skipped, the job goes on
                j = end;
                ++fileNumber;
                notePageProgress(static_cast<int>(j), static_cast<int>(total));
                continue;
            }
            Output output(*context, m_sweep);
            int number = 0;
            QString text;
            // A destination that cannot be begun ends this source; the destinations already
            // written stay.
            if (!output.begin(target, *m_job, toolJobKind(m_input.kind), &number, &text)) {
                noteDestinationFailed(target, text, DestinationStep::Creating);
                showFailure(text, {});
                return added;
            }
            // Links to pages outside this file are counted as they are left out.
            context->announcePdiPages(document, std::vector<int>(pages.begin() + static_cast<std::ptrdiff_t>(j),
                                                                 pages.begin() + static_cast<std::ptrdiff_t>(end)));
            int inFile = 0;
            for (; j < end; ++j) {
                if (!checkpoint())
                    return added;  // the unfinished file goes with the context
                if (placePage(*context, document, pages[j], source.path))
                    ++inFile;
                notePageProgress(static_cast<int>(j + 1), static_cast<int>(total));
            }
            // After a cancel the unfinished file is left to go with the context.
            if (cancelled())
                return added;
            if (inFile > 0)
                output.notePages();
            // finish runs even when no page was placed, to discard the empty document.
            if (!finishOutput(output, target, overwrite, &number, &text)) {
                if (EngineStop::isStop(number))
                    return added;  // cancelled: the file in hand goes, those before stay
                noteDestinationFailed(target, text, DestinationStep::Writing);
                showFailure(text, {});
                return added;
            }
            // Only a file that received pages is handed over and advances fileNumber. A part whose
            // pages were all left out lets the next part reuse its name.
            if (inFile > 0) {
                noteHandedOver(target);
                added += inFile;
                ++fileNumber;
            }
            target.clear();
            // A due group is synced while the next parts are made.
            m_commits->queueIfDue();
            // When a committed group reports lost files, this source stops making parts.
            if (!takeCommitted(m_commits->collect()))
                return added;
        }
        // Left-out links are counted once all parts of the source are done.
        m_warnings.noteLeftOut(source.path, *context, document);
        context->closePdi(document);
    } catch (const pdfengine::Error& e) {
        if (EngineStop::isStop(e))
            return added;  // cancelled: the file in hand goes with the context, those before stay
        showEngineError(e, source.path);
        // target is non-empty only while a destination is in hand, so a failure while opening the
        // source adds no destination line.
        if (!target.isEmpty())
            noteDestinationFailed(target, m_engineFailure, DestinationStep::Writing);
    }
    return added;
}

void ToolJobEngine::runPerSource(const SourcePlan& plan)
{
    const int n = static_cast<int>(m_input.sources.size());
    for (int i = 0; i < n; ++i) {
        if (!checkpoint())
            break;
        const ToolSource& source = m_input.sources[static_cast<std::size_t>(i)];
        noteSourceProgress(i, source.path);
        // The plan is copied, and nameOf is bound to source i. The lambda captures plan and this
        // by reference, which holds because it is used only during writeSource.
        SourcePlan bound = plan;
        bound.nameOf = [&, i](int number) { return plan.nameOfSource(m_input.sources[static_cast<std::size_t>(i)], number); };
        const int added = writeSource(source, bound);
        // A source that wrote no pages brings the load question, under the same conditions as in
        // merge.
        if (added == 0 && !m_input.skipUnsupportedFile && !m_skipFiles && !cancelled())
            askContinueAfterLoadError(source.path);
        noteSourceDone(i + 1, source.path, added > 0);
    }
    // Files finished before a cancel or a failure are kept, as they are complete.
    commitPending();
}

void ToolJobEngine::noteHandedOver(const QString& target)
{
    // The target is recorded as pending until its group is committed, so resolveExisting treats
    // the name as taken and never gives it out twice.
    m_commits->noteHandedOver({target, 0});
    m_pendingTargets.insert(target);
}

bool ToolJobEngine::commitPending() { return takeCommitted(m_commits->finish()); }

bool ToolJobEngine::takeCommitted(const OutputCommits::Report& report)
{
    // Files that were named move from pending to created.
    for (const OutputCommits::File& file : report.named) {
        m_pendingTargets.remove(file.target);
        m_created.append(file.target);
    }
    if (report.lost.empty())
        return true;
    // A line for each file; one box for the files lost together.
    QStringList lostTargets;
    // Lost files leave the pending set and get a not-written line each. The box uses the first
    // lost file's text and names all of them. The return of false tells writeSource to stop the
    // source.
    for (const OutputCommits::Lost& lost : report.lost) {
        m_pendingTargets.remove(lost.file.target);
        m_notWritten.append(lost.line);
        lostTargets.append(lost.file.target);
    }
    showFailure(textNamingDocuments(lostFileBoxText(report.lost.front()), lostTargets), {});
    return false;
}

void ToolJobEngine::SplitPDFFiles()
{
    SourcePlan plan;
    const SplitOptions options = m_input.split;
    // The range depends on each source's page count, so it is loaded into m_job for every source
    // when that source's pages are listed.
    plan.pagesOf = [this, options](int count) {
        LoadSplitPageRange(*m_job, SplitFirstPage(options), SplitLastPage(options, count));
        return BuildSplitPageList(*m_job, count);
    };
    plan.perPartOf = [options](int count) { return GetPagesPerPart(options, count); };
    plan.nameOfSource = [this](const ToolSource& source, int n) { return MakeSplitPartPath(m_input, source, n); };
    runPerSource(plan);
}

void ToolJobEngine::ExtractPDFPages()
{
    SourcePlan plan;
    plan.pagesOf = [this](int count) { return BuildExtractPageList(*m_job, count); };
    // With one file, the per-part value 0 gives a single "_ExtractedOk" file. Otherwise the value
    // 1 gives one file per page, named "_1", "_2" and so on in order.
    const bool oneFile = m_input.pages.pagesToOneFile != 0;
    plan.perPartOf = [oneFile](int) { return oneFile ? 0 : 1; };
    plan.nameOfSource = [this, oneFile](const ToolSource& source, int n) {
        return oneFile ? MakeExtractPath(m_input, source) : MakeExtractPagePath(m_input, source, n);
    };
    runPerSource(plan);
}

void ToolJobEngine::RemovePDFPages()
{
    SourcePlan plan;
    // With no perPartOf, each source's remaining pages go into one file, and the name ignores the
    // file number.
    plan.pagesOf = [this](int count) { return BuildRemovePageList(*m_job, count); };
    plan.nameOfSource = [this](const ToolSource& source, int) { return MakeRemovePath(m_input, source); };
    runPerSource(plan);
}

}  // namespace tamvero::engine
