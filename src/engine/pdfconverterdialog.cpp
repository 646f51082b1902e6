#include "engine/pdfconverterdialog.h"

#include "engine/jobsettingsloader.h"
#include "engine/pagecomposition.h"
#include "engine/powerservice.h"
#include "pdfengine/image/checkahead.h"
#include "platform/messagebox.h"
#include "platform/pathutil.h"
#include "platform/shellservices.h"
#include "platform/textconvert.h"

#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>

namespace tamvero::engine {

namespace {

const QString kCaption = QStringLiteral("Building...");

QString noFilesText() { return QStringLiteral("No files has been converted to PDF document."); }

// Why a source under the size floor was left out.
QString tooSmallText(qint64 size)
{
    if (size <= 0)
        return QStringLiteral("the file is empty, and a source needs at least %1 bytes").arg(kMinimumSourceSize);
    return QStringLiteral("the file holds only %1 byte%2, and a source needs at least %3")
        .arg(size)
        .arg(size == 1 ? QString() : QStringLiteral("s"))
        .arg(kMinimumSourceSize);
}

QString loadErrorQuestion(const QString& name, const QString& reason)
{
    return continueQuestionText(QStringLiteral("Can't load image file \"%1\".").arg(name), reason,
                                QStringLiteral("Do you want to continue building next file?"));
}

}  // namespace

CPDFConverterDialog::CPDFConverterDialog(BuildJobInput input, std::unique_ptr<PDFJobSettings> job,
                                         JobUi& ui)
    : m_input(std::move(input)), m_job(std::move(job)), m_ui(ui)
{
    if (!m_job) {
        // A build with the settings pages' defaults.
        m_job = newJobSettings(JobKind::Build);
        LoadBuildSettings(*m_job, BuildSettingsSnapshot{});
    }
    m_job->BuildMode = m_input.general.buildMode;
    m_job->SkipUnsupportedFile = m_input.general.skipUnsupported;
    m_job->OpenPDFFileAutomatically = m_input.general.openAfterBuilding;
    m_job->TurnPCOffAutomatically = m_input.general.turnOffWhenFinished;
}

CPDFConverterDialog::~CPDFConverterDialog()
{
    // The worker may be waiting for the GUI thread's answer to a question,
    // and this may be the GUI thread: the question is called off (it
    // declines) before the join, or the two would wait for each other.
    m_guiCalls.close();
    m_control.cancel();
    Join();
}

void CPDFConverterDialog::Join()
{
    if (m_worker)
        m_worker->Join();
}

int CPDFConverterDialog::warningBox(const QString& text, unsigned icon)
{
    return platform::messageBox(text, kCaption, platform::MB_OK | icon, m_ui.messageOwner());
}

// ------------------------------------------------------------------ checks

bool CPDFConverterDialog::ValidateBuildSources()
{
    m_working.clear();
    m_problems.clear();
    m_warnings.clear();
    m_leftOut = 0;
    for (const BuildSource& s : m_input.sources) {
        if (!platform::isKeyInTypeList(platform::extensionKey(s.path), m_input.jobTypes)) {
            // A file the user named in a list start is reported, not lost.
            if (m_input.listMode) {
                noteProblem(QStringLiteral("\"%1\": not a supported file type, left out").arg(s.path));
                ++m_leftOut;
            }
            continue;
        }
        if (!m_input.listMode && s.size < kMinimumSourceSize) {
            // Too small to be an image: not built, but counted and named
            // as a source that gave no page, as the list modes name it.
            noteProblem(QStringLiteral("\"%1\" gave no page: %2").arg(s.path, tooSmallText(s.size)));
            ++m_leftOut;
            continue;
        }
        m_working.push_back(s);
    }
    if (m_input.sourceCount < int(m_input.sources.size()))
        m_input.sourceCount = int(m_input.sources.size());
    m_progress.update([this](platform::JobProgressSnapshot& p) {
        p.sourceCount = int(m_working.size());
        p.fileBar = {0, int(m_working.size()), 0};
        p.fileCountText = platform::progressCountText(0, int(m_working.size()));
        p.filePercentText = platform::progressPercentText(0, int(m_working.size()));
        // No source has its pages counted yet: nothing to claim.
        p.pageCountText.clear();
        p.pagePercentText.clear();
    });
    return CheckSourceCount() && CheckSecurityPasswords() && CheckDestinationName()
           && CheckFreeDiskSpace() && CheckDestinationAgainstSources() && CheckSourcesAccessible();
}

void CPDFConverterDialog::noteProblem(const QString& text)
{
    // The box texts break their lines.
    m_problems.append(printableLine(text));
}

void CPDFConverterDialog::noteSourceFailed(const BuildSource& source, const QString& reason)
{
    m_sourceFailure = reason;
    noteProblem(reason.isEmpty() ? QStringLiteral("\"%1\" gave no page").arg(source.path)
                                 : QStringLiteral("\"%1\" gave no page: %2").arg(source.path, reason));
    markNamed(indexOf(source));
}

void CPDFConverterDialog::noteDocumentStopped(const QString& target)
{
    if (!target.isEmpty())
        noteProblem(QStringLiteral("\"%1\" was not written: the build was cancelled before it was complete").arg(target));
    m_lostToCancel = true;
}

void CPDFConverterDialog::noteSourcesNotBuilt(int first, const QString& reason)
{
    for (std::size_t k = std::size_t(std::max(first, 0)); k < m_working.size(); ++k) {
        if (k < m_sourceNamed.size() && m_sourceNamed[k])
            continue;
        noteProblem(QStringLiteral("\"%1\" was not built: %2").arg(m_working[k].path, reason));
        markNamed(k);
    }
}

bool CPDFConverterDialog::refuse(const QString& text, unsigned icon)
{
    noteProblem(text);
    warningBox(text, icon);
    return false;
}

bool CPDFConverterDialog::CheckSourceCount()
{
    if (!m_working.empty())
        return true;
    if (m_leftOut > 0) {
        // Every source chosen was left out: the box counts them and names
        // each, as the end of a build does.
        const JobEndBox box = JobEndReport::compose(outcome());
        noteProblem(noFilesText());
        platform::messageBoxWithDetails(box.text, box.details, box.caption, box.type, m_ui.messageOwner());
        return false;
    }
    if (m_input.allFiles || m_input.sourceCount > 0 || m_input.recursive)
        return refuse(noFilesText(), platform::MB_ICONINFORMATION);
    return refuse(QStringLiteral("Please select source image files you want to convert."),
                  platform::MB_ICONWARNING);
}

bool CPDFConverterDialog::CheckSecurityPasswords()
{
    // The settings page refuses an empty password that is switched on, so
    // an empty one here is a stored one that no longer decrypts. Building
    // without it would write the documents unprotected.
    if (!securityPasswordMissing(*m_job))
        return true;
    return refuse(unreadablePasswordsText(), platform::MB_ICONERROR);
}

bool CPDFConverterDialog::CheckDestinationName()
{
    // The set name is the whole file name in build mode 1 and a prefix with
    // name option 1; it never names another folder, and a document is never
    // written under the bare extension.
    const BuildGeneralValues& g = m_input.general;
    const bool nameUsed = g.buildMode == 1 || g.nameOption == 1;
    if (!nameUsed)
        return true;
    if (g.buildMode == 1 && g.name.trimmed().isEmpty())
        return refuse(QStringLiteral("Please enter destination PDF file name."), platform::MB_ICONWARNING);
    // A name from the settings follows the rule of every name the user
    // gives; the list modes take the name of a selected file, which this
    // system already holds, so it needs only be a plain name.
    const bool usable = m_input.listMode ? platform::isPlainFileName(g.name) : !platform::hasRefusedNameCharacter(g.name)
                                                                                     && platform::isPlainFileName(g.name);
    if (!usable)
        return refuse(platform::refusedNameCharactersText(), platform::MB_ICONERROR);
    return true;
}

QString CPDFConverterDialog::GetDestinationFolder() const
{
    if (m_input.general.pathOption == 1)
        return m_input.general.folder;
    if (m_input.listMode && !m_working.empty())
        return platform::folderPart(m_working.front().path);
    return m_input.currentFolder;
}

bool CPDFConverterDialog::CheckFreeDiskSpace()
{
    quint64 needed = 0;
    for (const BuildSource& s : m_working)
        needed += quint64(std::max<qint64>(s.size, 0));
    const QString folder = GetDestinationFolder();
    const quint64 free = platform::freeBytes(folder).value_or(0);
    if (needed < free)
        return true;
    QString volume = QStorageInfo(folder).rootPath();
    if (volume.isEmpty())
        volume = folder;
    return refuse(QStringLiteral("Free space on disk %1 is not enough, please free at least %2 on the disk.")
                      .arg(volume, platform::formatByteSize(needed - free)),
                  platform::MB_ICONWARNING);
}

bool CPDFConverterDialog::CheckDestinationAgainstSources()
{
    const int policy = m_input.general.existingFilePolicy;
    if (m_input.general.buildMode != 1 || !jobTypesIncludePdf(m_input.jobTypes)
        || (policy != 1 && policy != 3))
        return true;
    const QString destination = MakeDestinationPath(m_input, m_working.front(), 1);
    for (const BuildSource& s : m_working) {
        if (platform::isSamePath(s.path, destination)) {
            return refuse(QStringLiteral(
                              "Current destination PDF file name is same with one of source PDF "
                              "files.\nFor the sake of source PDF file security, please enter a "
                              "different \ndestination PDF file name again."),
                          platform::MB_ICONWARNING);
        }
    }
    return true;
}

bool CPDFConverterDialog::CheckSourcesAccessible()
{
    for (const BuildSource& s : m_working) {
        if (s.path.isEmpty()) {
            return refuse(QStringLiteral("Can't access source file \"%1\",\nplease remove it from "
                                         "source file list.")
                              .arg(s.path),
                          platform::MB_ICONWARNING);
        }
        if (!QFileInfo::exists(s.path)) {
            return refuse(QStringLiteral("Can't access source file \n\"%1\",\nplease remove it from "
                                         "source file list.")
                              .arg(s.path),
                          platform::MB_ICONWARNING);
        }
    }
    return true;
}

// --------------------------------------------------------------- controls

bool CPDFConverterDialog::StartBuildThread()
{
    if (m_worker)
        return true;
    m_worker = std::make_unique<CConvertImagesToPDFAdmin>([this] {
        const platform::WorkerGuiCalls::Attachment guiCalls(m_guiCalls);
        BuildToPDF();
    });
    if (!m_worker->Start()) {
        m_worker.reset();
        return false;
    }
    return true;
}

void CPDFConverterDialog::OnPause() { m_control.pause(); }
void CPDFConverterDialog::OnContinue() { m_control.resume(); }
void CPDFConverterDialog::OnCancelJob() { m_control.cancel(); }

void CPDFConverterDialog::OnBackground()
{
    m_background = true;
    if (m_worker)
        m_worker->LowerPriority();
}

bool CPDFConverterDialog::OnQueryEndSession()
{
    if (m_jobFinished)
        return true;
    m_turnOffRequest = true;
    m_control.cancel();
    return false;
}

// --------------------------------------------------------------- progress

void CPDFConverterDialog::UpdateJobProgress(int i)
{
    m_writing = false;  // the page group shows the next source
    const int total = int(m_working.size());
    const QString name = m_working[std::size_t(i)].name;
    const int built = m_builtCount;
    m_progress.update([&](platform::JobProgressSnapshot& p) {
        p.fileBar.value = i;
        p.fileText = name;
        p.fileCountText = platform::progressCountText(built, total);
        p.filePercentText = platform::progressPercentText(i, total);
        // The source's pages are not known yet: the page bar is busy and
        // claims no count (never "0/0 0%" while the source is worked on).
        p.pageBar = {0, 0, 0};
        p.pageText = name;
        p.pageCountText.clear();
        p.pagePercentText.clear();
    });
}

void CPDFConverterDialog::ShowBuiltCount()
{
    const int built = m_builtCount;
    const int total = int(m_working.size());
    m_progress.update([&](platform::JobProgressSnapshot& p) {
        p.builtCount = built;
        p.fileCountText = platform::progressCountText(built, total);
    });
}

void CPDFConverterDialog::UpdateSinglePageProgress(const QString& name)
{
    m_progress.update([&](platform::JobProgressSnapshot& p) {
        p.pageBar = {0, 1, 1};
        p.pageText = name;
        p.pageCountText = platform::progressCountText(1, 1);
        p.pagePercentText = platform::progressPercentText(1, 1);
    });
}

void CPDFConverterDialog::ShowWritingPhase(const QString& target)
{
    const QString text = writingPhaseText(target);
    m_progress.update([&](platform::JobProgressSnapshot& p) {
        if (!m_writing) {
            m_beforeWriting = {p.pageText, p.pageBar};
            m_writing = true;
        }
        p.pageText = text;
        p.pageBar = {0, 0, 0};  // busy: the write tells no fraction
    });
}

void CPDFConverterDialog::EndWritingPhase()
{
    if (!m_writing)
        return;
    m_writing = false;
    m_progress.update([&](platform::JobProgressSnapshot& p) {
        p.pageText = m_beforeWriting.text;
        p.pageBar = m_beforeWriting.bar;
    });
}

void CPDFConverterDialog::UpdateJobProgressAfterSource(int next)
{
    const int total = int(m_working.size());
    const QString name = next > 0 ? m_working[std::size_t(next - 1)].name : QString();
    const int built = m_builtCount;
    const bool background = m_background;
    m_progress.update([&](platform::JobProgressSnapshot& p) {
        p.fileBar.value = next;
        p.fileText = name;
        p.doneCount = next;
        p.builtCount = built;
        p.fileCountText = platform::progressCountText(built, total);
        p.filePercentText = platform::progressPercentText(next, total);
        if (background)
            p.trayTip = QStringLiteral("Building ") + p.filePercentText;
    });
}

bool CPDFConverterDialog::AskContinueAfterLoadError(const BuildSource& source, const QString& reason)
{
    const platform::MessageBoxResult answer = platform::askToContinue(
        loadErrorQuestion(source.name, reason), kCaption, QStringLiteral("Always skip building unsupported image files"),
        m_ui.messageOwner());
    if (answer.id != platform::IDYES)
        m_control.cancel();  // No, or a box that could not be shown
    return answer.checked;
}

void CPDFConverterDialog::showFailure(const DocumentFailure& failure, const QString& document)
{
    noteProblem(documentFailureLine(document, failure.text));
    showFailureBox(failure);
}

void CPDFConverterDialog::showFailureBox(const DocumentFailure& failure)
{
    platform::messageBox(failure.text, failure.caption, platform::MB_OK | platform::MB_ICONERROR,
                         m_ui.messageOwner());
}

bool CPDFConverterDialog::finishDocument(DestinationDocument& doc, int& pendingBuilt, bool* documentLost)
{
    if (documentLost)
        *documentLost = false;
    // After a cancel, the document holds what the cancel keeps: it is
    // written if it can be within the finishing grace (enginestop.h).
    const EngineStop::Finishing finishing(m_engineStop);
    m_engineStop.keepsBuiltPages(doc.isOpen() && (pendingBuilt > 0 || doc.hasPages()));
    // The page being composed belongs to this document: it is ended before
    // the document is, and the next document counts its pages from 1.
    if (m_composer) {
        if (doc.isOpen() && m_composition.pageOpen != 0) {
            try {
                m_composer->FinishPage(m_composition);
            } catch (const pdfengine::Error& e) {
                pendingBuilt = 0;
                if (documentLost)
                    *documentLost = true;
                if (EngineStop::isStop(e))
                    noteDocumentStopped(doc.target());
                else
                    showFailure({e.number(), engineErrorText(e, doc.target()), QString::fromUtf16(kBuildingCaption)},
                                doc.target());
                doc.discard();
                m_composition = {};
                m_composer->resetPageNumber();
                return false;
            }
        }
        m_composition = {};
        m_composer->resetPageNumber();
    }
    if (m_decorations) {
        // What the document's decorations drew in another font than set.
        for (const std::string& line : m_decorations->takeLines())
            m_warnings.noteJob(QString::fromStdString(line));
        m_decorations->documentFinished(doc.isOpen() ? &doc.context() : nullptr, *m_job);
    }
    DocumentFailure failure;
    const QString target = doc.target();
    if (doc.isOpen() && doc.hasPages() && doc.hasTarget())
        ShowWritingPhase(target);
    const bool finished = m_finished->add(doc, pendingBuilt, &failure);
    EndWritingPhase();  // the next page or source shows its own progress
    releaseTemporaryCopies();  // the document no longer reads them
    pendingBuilt = 0;
    if (!finished) {
        if (documentLost)
            *documentLost = true;
        if (EngineStop::isStop(failure.number))
            noteDocumentStopped(target);
        else
            showFailure(failure, target);
        return false;
    }
    return takeFinishedDocuments(m_finished->collect());
}

bool CPDFConverterDialog::takeFinishedDocuments(const FinishedDocuments::Report& report)
{
    for (const FinishedDocuments::Written& w : report.named) {
        m_builtCount += w.sources;
        m_lastDestination = w.target;
        m_created.append(w.target);
    }
    // The count shows the sources whose documents have their names now,
    // also after the job's last group (no source follows to show it).
    if (!report.named.empty())
        ShowBuiltCount();
    if (report.lost.empty())
        return true;
    // A line for each document; one box names the documents lost together.
    QStringList lostTargets;
    for (const OutputCommits::Lost& lost : report.lost) {
        noteProblem(lost.line);
        lostTargets.append(lost.file.target);
    }
    const OutputCommits::Lost& first = report.lost.front();
    showFailureBox({first.errorNumber, textNamingDocuments(lostFileBoxText(first), lostTargets),
                    QString::fromUtf16(first.errorNumber != 0 ? kBuildingCaption : kCreateFailedCaption)});
    return false;
}

// ---------------------------------------------------------------- pipeline

void CPDFConverterDialog::BuildToPDF()
{
    const int mode = m_input.general.buildMode;
    m_builtCount = 0;
    m_destinationSkipped = false;
    m_skipUnsupportedFiles = false;
    m_resolver = std::make_unique<DestinationResolver>(
        m_input, [this](const QString& name, bool overwriteDisabled) {
            return m_ui.askNewFileName(name, overwriteDisabled);
        });
    m_finished = std::make_unique<FinishedDocuments>(*m_resolver, m_commitLimits, *m_commitCalls);
    DestinationDocument doc(*m_job, m_input.jobTypes);
    doc.setStopCheck(m_engineStop.check());
    const BuildSource* documentSource = nullptr;  // the source the open document was named by
    int pendingBuilt = 0;                         // sources in the open document
    const int total = int(m_working.size());
    m_sourceNamed.assign(m_working.size(), false);
    m_lostFrom = -1;
    m_lostToCancel = false;
    m_cutShort.reset();
    // The first source a cancel left unfinished: the one it interrupted
    // before it gave a page, or the first one not begun.
    int cancelledFrom = -1;
    // The image sources' coded data is checked on the other cores ahead of
    // the writer (whether a JPEG may go in as it is); every document's loads
    // take the verdicts from there.
    std::vector<std::string> imagePaths;
    for (const BuildSource& s : m_working)
        if (!platform::isPdfFile(s.path))
            imagePaths.push_back(platform::toUtf8(s.path));
    const unsigned checkers = pdfengine::image::CheckAhead::workersBesideTheWriter();
    // A cancel leaves them nothing to check for: they stop at once and leave
    // the cores to the job's end.
    const auto imageChecks = std::make_shared<pdfengine::image::CheckAhead>(
        std::move(imagePaths), checkers, 2 * std::size_t(checkers) + 2, pdfengine::image::ImageLimits{},
        [this] { return m_control.isCancelled(); });

    for (int i = 0; i < total;) {
        if (!m_control.checkpoint()) {
            if (cancelledFrom < 0)
                cancelledFrom = i;
            break;
        }
        // The sources placed into the open document before this one are
        // built: a cancel keeps them (enginestop.h).
        m_engineStop.keepsBuiltPages(doc.isOpen() && pendingBuilt > 0);
        UpdateJobProgress(i);
        const BuildSource& source = m_working[std::size_t(i)];
        if (!doc.isOpen()) {
            DocumentFailure failure;
            const QString candidate = MakeDestinationPath(m_input, source, mode);
            if (!doc.open(platform::folderPart(candidate), &failure)) {
                showFailure(failure, candidate);
                stopAtFailure(i);
                break;
            }
            documentSource = &source;
            doc.context().setImageChecks(imageChecks);
            m_composition = {};
            if (m_composer) {
                m_composer->setContext(doc.context());
            } else {
                m_composer = std::make_unique<PageComposer>(doc.context(), *m_job);
                m_decorations = std::make_unique<PageDecorations>([this](int index) {
                    return index >= 0 && std::size_t(index) < m_working.size()
                               ? m_working[std::size_t(index)].name.toStdString()
                               : std::string();
                });
                m_composer->setDecorator(m_decorations.get());
            }
            m_composer->resetPageNumber();
        }

        bool result = false;
        bool ownFiles = false;  // a multipage source wrote files of its own
        bool engineFailed = false;
        const bool pdfSource = platform::isPdfFile(source.path);
        const qsizetype problemsBefore = m_problems.size();
        m_sourceFailure.clear();
        QString failure;  // the engine's reason when an image gave no page
        QString partGiven;  // the pages of a source a cancel cut short
        int placed = 0;
        try {
            m_composer->setSourcesBuilt(m_builtCount + pendingBuilt);
            if (placeMultipageSource(doc, source, i, &placed, &ownFiles, &partGiven)) {
                result = placed > 0 && !ownFiles;
            } else if (!pdfSource) {
                ImageSource image;
                image.path = source.path;
                image.kind = GetSourceKind(platform::extensionKey(source.path));
                image.rotation = source.rotation;
                image.sourceIndex = i;
                m_composer->setSourcesBuilt(m_builtCount + pendingBuilt);
                result = m_composer->AddImagePage(image, m_composition);
                if (result)
                    UpdateSinglePageProgress(source.name);  // an image is one page
                else
                    failure = QString::fromStdString(doc.context().errmsg());
            }
        } catch (const pdfengine::Error& e) {
            if (EngineStop::isStop(e) && m_composer->stopLeftPageOut()) {
                // The cancel left out the page in hand, the source's first:
                // the document keeps the sources built before it.
                placed = 0;
                result = false;
            } else if (EngineStop::isStop(e)) {
                // A page that cost seconds, stopped after a cancel.
                noteDocumentStopped(doc.target());
                engineFailed = true;
            } else {
                const QString where = doc.hasTarget() ? doc.target() : MakeDestinationPath(m_input, *documentSource, mode);
                showFailure({e.number(), engineErrorText(e, where), QString::fromUtf16(kBuildingCaption)}, where);
                engineFailed = true;
            }
        }
        for (const EngineWarning& warning : m_composer->takeLoadWarnings()) {
            const bool earlier = warning.sourceIndex >= 0 && std::size_t(warning.sourceIndex) < m_working.size();
            m_warnings.note(earlier ? m_working[std::size_t(warning.sourceIndex)].path : source.path, warning);
        }
        if (m_composer->pageAborted()) {
            // The page could not be composed: the document is dropped
            // without further engine calls and the job ends.
            noteSourceFailed(source, QStringLiteral("its page could not be composed"));
            doc.discard();
            m_control.cancel();
            stopAtFailure(int(indexOf(*documentSource)));
            break;
        }
        if (engineFailed) {
            // The sources in the dropped document are lost with it.
            doc.discard();
            stopAtFailure(int(indexOf(*documentSource)));
            break;
        }

        bool stopJob = false;
        if (result) {
            doc.notePages();
            if (!doc.hasTarget()) {
                // The document receives its first page: now it gets its name.
                bool skipped = false;
                bool exists = false;
                const QString candidate = MakeDestinationPath(m_input, *documentSource, mode);
                const QString path = m_resolver->resolve(candidate, &skipped, &exists);
                int refusal = 0;  // why an existing file cannot be replaced
                if (path.isEmpty()) {
                    m_destinationSkipped = m_destinationSkipped || skipped;
                    noteProblem(destinationNotReplacedLine(candidate, skipped));
                    doc.discard();
                    result = false;
                    stopJob = mode == 1;  // the one destination is skipped
                    if (stopJob) {
                        // Every source of the job went into it: each is named.
                        noteSourcesNotBuilt(i, QStringLiteral("its destination PDF file was not written"));
                    }
                } else if (exists && !DestinationDocument::canReplace(path, &refusal)) {
                    showFailure({0, createDestinationFailedText(refusal, true), QString::fromUtf16(kCreateFailedCaption)},
                                path);
                    doc.discard();
                    stopAtFailure(int(indexOf(*documentSource)));
                    break;
                } else {
                    doc.setTarget(path, exists);
                }
            }
            if (result && partGiven.isEmpty())
                ++pendingBuilt;
            else if (result)
                m_cutShort = CutShortSource{source.path, {doc.target()}, partGiven, {}};
        } else {
            // A source whose pages failed one by one is reported per page;
            // one that a cancel interrupted before it gave anything, with
            // the sources not begun.
            if ((!ownFiles || placed == 0) && m_problems.size() == problemsBefore) {
                if (m_control.isCancelled()) {
                    if (cancelledFrom < 0)
                        cancelledFrom = i;
                } else if (!ownFiles) {
                    noteSourceFailed(source, failure);
                }
            }
            if (!stopJob && !ownFiles && m_job->SkipUnsupportedFile == 0 && !m_skipUnsupportedFiles
                && !m_control.isCancelled())
                m_skipUnsupportedFiles = AskContinueAfterLoadError(source, m_sourceFailure);
        }

        ++i;
        if (stopJob) {
            UpdateJobProgressAfterSource(i);
            break;
        }
        bool documentLost = false;
        if (mode == 0 && !finishDocument(doc, pendingBuilt, &documentLost)) {
            stopAtFailure(documentLost ? i - 1 : i);
            break;
        }
        UpdateJobProgressAfterSource(i);
    }
    bool documentLost = false;
    if (doc.isOpen() && !finishDocument(doc, pendingBuilt, &documentLost) && documentLost)
        stopAtFailure(int(indexOf(*documentSource)));
    // Finished documents are complete: they are named even after a cancel
    // or a failure of a later document.
    takeFinishedDocuments(m_finished->finish());
    EndWritingPhase();
    releaseTemporaryCopies();
    if (m_lostFrom >= 0)
        noteSourcesNotBuilt(m_lostFrom, m_lostToCancel ? QStringLiteral("the build was cancelled")
                                                       : QStringLiteral("the build stopped at a failure"));
    if (m_control.isCancelled()) {
        const std::optional<QString> partLine = takeCutShortSource();
        noteProblem(QStringLiteral("the build was cancelled: %1 of %2 sources were built%3")
                        .arg(m_builtCount)
                        .arg(sourceCount())
                        .arg(partLine ? QStringLiteral(", 1 in part") : QString()));
        if (partLine)
            noteProblem(*partLine);
        if (cancelledFrom >= 0)
            noteSourcesNotBuilt(cancelledFrom, QStringLiteral("the build was cancelled"));
    }
    m_jobFinished = true;

    RunAfterJobActions();
    // A list start that built every source whole ends in silence (its exit
    // code says it); one that left sources out, or pages with less than
    // they hold, says so in the window the user started it from, as the
    // list's lines go only to standard error. Without a screen the box is
    // not shown.
    const JobOutcome o = outcome();
    if (!m_input.listMode || !JobEndReport::isComplete(o) || !o.warnings.isEmpty() || !o.notes.isEmpty())
        ShowBuildResult();
    m_ui.jobDone();
}

std::optional<QString> CPDFConverterDialog::takeCutShortSource()
{
    if (!m_cutShort)
        return std::nullopt;
    const QSet<QString> named(m_created.begin(), m_created.end());
    const QStringList& targets = m_cutShort->targets;
    if (std::none_of(targets.begin(), targets.end(), [&](const QString& t) { return named.contains(t); }))
        return std::nullopt;
    if (!m_cutShort->countedWith.isEmpty() && named.contains(m_cutShort->countedWith)) {
        --m_builtCount;
        ShowBuiltCount();
    }
    return QStringLiteral("\"%1\" was built in part: %2 (the build was cancelled)")
        .arg(m_cutShort->path, m_cutShort->pagesGiven);
}

void CPDFConverterDialog::RunAfterJobActions()
{
    if (!m_input.listMode)
        m_ui.refreshFileList();
    if (m_job->OpenPDFFileAutomatically == 1 && !m_lastDestination.isEmpty()
        && QFileInfo::exists(m_lastDestination))
        m_ui.openDestination(m_lastDestination);
    m_ui.endBackgroundMode(!m_input.listMode);
    m_background = false;
    if (m_job->TurnPCOffAutomatically == 1 || m_turnOffRequest.exchange(false))
        powerService().powerOff();
}

JobOutcome CPDFConverterDialog::outcome() const
{
    JobOutcome o;
    o.caption = kCaption;
    o.successText = QStringLiteral("Building complete successful.");
    o.cancelledText = QStringLiteral("Building process has been canceled.");
    o.nothingText = noFilesText();
    o.countFormat = QStringLiteral("%1 of %2 sources were built.");
    o.finishedPrefix = QStringLiteral("Building finished: ");
    o.sources = sourceCount();
    o.sourcesDone = m_builtCount;
    o.cancelled = m_control.isCancelled();
    o.written = m_created;
    o.problems = m_problems;
    o.warnings = m_warnings.lines();
    o.notes = notes();
    return o;
}

QStringList CPDFConverterDialog::notes() const
{
    return m_resolver ? renamedDestinationLines(m_created, m_resolver->renamedFrom()) : QStringList();
}

void CPDFConverterDialog::ShowBuildResult()
{
    // Where every source gave its pages the box says so in the words of the
    // build; otherwise it counts the sources built, says what is on disk and
    // names every source not built with its cause.
    const JobOutcome o = outcome();
    if (!o.cancelled && m_builtCount == 0 && m_destinationSkipped)
        warningBox(QStringLiteral("Destination PDF file already exist, skip building it."), platform::MB_ICONINFORMATION);
    const JobEndBox box = JobEndReport::compose(o);
    platform::messageBoxWithDetails(box.text, box.details, box.caption, box.type, m_ui.messageOwner());
}

}  // namespace tamvero::engine
