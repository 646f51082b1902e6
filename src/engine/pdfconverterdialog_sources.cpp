// The build's multipage sources: source PDFs (every page, through page
// import, with the owner-password handling) and counted TIFF files (the
// pages chosen on the TIFF page; multipage old-style JPEG files through a
// temporary JPEG copy).
#include "engine/multipagesources.h"
#include "engine/pagelists.h"
#include "engine/pdfconverterdialog.h"
#include "engine/pdfsourceopener.h"
#include "platform/messagebox.h"
#include "platform/pathutil.h"

#include <algorithm>

namespace tamvero::engine {
namespace {

// How a source cut short names the pages it gave, of its pageCount.
QString pagesGivenText(const std::vector<int>& given, int pageCount)
{
    return QStringLiteral("pages %1 of %2").arg(pageNumbersText(given)).arg(pageCount);
}

}  // namespace

bool CPDFConverterDialog::askContinueAfterPageError(int page, const BuildSource& source, const QString& checkText)
{
    const platform::MessageBoxResult answer = platform::askToContinue(
        pageLoadErrorText(page, source.name), QStringLiteral("Building..."), checkText, m_ui.messageOwner());
    if (answer.id != platform::IDYES)
        m_control.cancel();
    return answer.checked;
}

void CPDFConverterDialog::notePageFailed(DestinationDocument& doc, const BuildSource& source, int page)
{
    const QString reason = doc.isOpen() ? QString::fromStdString(doc.context().errmsg()) : QString();
    noteProblem(reason.isEmpty() ? QStringLiteral("page %1 of \"%2\" gave no page").arg(page).arg(source.path)
                                 : QStringLiteral("page %1 of \"%2\" gave no page: %3")
                                       .arg(page)
                                       .arg(source.path, reason));
    markNamed(indexOf(source));
}

bool CPDFConverterDialog::placeMultipageSource(DestinationDocument& doc, const BuildSource& source, int index,
                                               int* placed, bool* ownFiles, QString* partGiven)
{
    *placed = 0;
    *ownFiles = false;
    partGiven->clear();
    // The pages a cancel let the source give, of its pageCount.
    const auto notePart = [partGiven](const MultipagePlacement& p, int pageCount) {
        if (p.cutShort && !p.placedPages.empty())
            *partGiven = pagesGivenText(p.placedPages, pageCount);
    };
    const int kind = GetSourceKind(platform::extensionKey(source.path));
    if (kind != kSourcePdf && kind != kSourceTiff)
        return false;

    MultipagePlacement placement{*m_composer, m_composition, *m_job, m_control, {}, {}, {}, nullptr, {}, false};
    const auto showPages = [this, &source](int done, int total) {
        m_progress.update([&](platform::JobProgressSnapshot& p) {
            p.pageBar = {0, total, done};
            p.pageCountText = platform::progressCountText(done, total);
            p.pagePercentText = platform::progressPercentText(done, total);
            p.pageText = source.name;
        });
    };
    placement.progress = [this, &placement, &showPages](int done, int total) {
        // Pages of this source are built: a cancel keeps them (enginestop.h).
        if (!placement.placedPages.empty())
            m_engineStop.keepsBuiltPages(true);
        showPages(done, total);
    };
    placement.pageFailed = [this, &doc, &source](int page) { notePageFailed(doc, source, page); };

    if (kind == kSourcePdf) {
        PDFSourceOpener opener(m_passwords, [this](const QString& path) { return m_ui.askOwnerPassword(path); },
                               m_ui.messageOwner());
        int count = 0;
        QString reason;
        if (GetPDFPageCount(source.path, opener, count, m_ui.messageOwner(), &reason, m_engineStop.check()) != 1) {
            if (m_engineStop.due())
                return true;  // the cancel stopped its opening: named with the sources the cancel left
            noteSourceFailed(source, reason.isEmpty() ? QStringLiteral("the PDF file could not be opened") : reason);
            return true;  // stays closed: not built
        }
        const std::vector<int> pages = BuildPDFSourcePageList(*m_job, count);
        placement.alwaysSkip = &m_passwords.skipPdfPages;
        placement.askContinue = [this, &source](int page) {
            return askContinueAfterPageError(page, source, alwaysSkipPDFPagesText());
        };
        showPages(0, int(pages.size()));
        *placed = std::max(
            0, AddPDFPagesToPDF(placement, doc.context(), opener, source.path, pages, source.rotation, index));
        notePart(placement, count);
        return true;
    }

    // TIFF: counted files take the page loop; others are plain images.
    auto copy = std::make_unique<TemporaryTIFFCopy>();
    const PreparedTIFFSource prepared =
        PrepareTIFFSource(source.path, source.name, *copy, [this, &source](int copied, int count) {
            // The analysing progress; a count beyond the pages is the end state.
            const bool done = copied > count;
            // Done: every directory was read (the pages follow at once).
            const int shown = done ? count : copied;
            m_progress.update([&](platform::JobProgressSnapshot& p) {
                p.pageBar = {0, count, shown};
                p.pageCountText = platform::progressCountText(shown, count);
                p.pagePercentText = platform::progressPercentText(shown, count);
                p.pageText = done ? QStringLiteral("Analyze ok.")
                                  : QStringLiteral("Analyzing... \"%1\"").arg(source.name);
            });
            return done || m_control.checkpoint();
        });
    if (!prepared.counted)
        return false;
    const std::vector<int> pages = BuildPageList(*m_job, prepared.info.pageCount);
    for (const EngineWarning& line : prepared.damage)
        if (std::find(pages.begin(), pages.end(), line.page) != pages.end())
            m_warnings.note(source.path, line);
    if (m_job->TIFFConvertMode == 0 && m_input.general.buildMode == 0) {
        // One PDF file per page: each file is written before the next page,
        // so the copy (if any) is needed only until this call returns.
        *ownFiles = true;
        *placed = writeTIFFPageFiles(doc, source, index, prepared.loadPath, pages, prepared.info.pageCount);
        return true;
    }
    if (prepared.temporary)
        m_temporaryCopies.push_back(std::move(copy));  // read until the document is written
    placement.alwaysSkip = &m_skipTIFFPages;
    placement.askContinue = [this, &source](int page) {
        return askContinueAfterPageError(page, source, alwaysSkipTIFFPagesText());
    };
    showPages(0, int(pages.size()));
    *placed = AddTIFFPagesToPDF(placement, prepared.loadPath, pages, source.rotation, index);
    notePart(placement, prepared.info.pageCount);
    return true;
}

int CPDFConverterDialog::writeTIFFPageFiles(DestinationDocument& doc, const BuildSource& source, int index,
                                            const QString& loadPath, const std::vector<int>& pages, int pageCount)
{
    MultipagePlacement placement{*m_composer, m_composition, *m_job, m_control, {}, {}, {}, &m_skipTIFFPages, {}, false};
    placement.pageFailed = [this, &doc, &source](int page) { notePageFailed(doc, source, page); };
    placement.askContinue = [this, &source](int page) {
        return askContinueAfterPageError(page, source, alwaysSkipTIFFPagesText());
    };
    const int total = int(pages.size());
    int added = 0;  // files written so far: the next file's number
    // A failure ends the job: the sources after this one are lost, and this
    // one too when none of its files was written.
    const auto stop = [&](int written) {
        m_control.cancel();
        stopAtFailure(written > 0 ? index + 1 : index);
    };
    // The files handed on to be named, with their pages: what a cancel
    // keeps of the source.
    CutShortSource kept{source.path, {}, {}, {}};
    std::vector<int> keptPages;
    bool cutShort = false;
    for (int k = 0; k < total; ++k) {
        if (!m_control.checkpoint()) {
            cutShort = true;
            break;
        }
        const QString candidate = MakePageDestinationPath(m_input, source, 0, added);
        if (!doc.isOpen()) {
            DocumentFailure failure;
            if (!doc.open(platform::folderPart(candidate), &failure)) {
                showFailure(failure, candidate);
                stop(added);
                break;
            }
            m_composition = {};
            m_composer->setContext(doc.context());
            m_composer->resetPageNumber();
        }
        const int got = AddTIFFPagesToPDF(placement, loadPath, {pages[std::size_t(k)]}, source.rotation, index);
        m_progress.update([&](platform::JobProgressSnapshot& p) {
            p.pageBar = {0, total, k + 1};
            p.pageCountText = platform::progressCountText(k + 1, total);
            p.pagePercentText = platform::progressPercentText(k + 1, total);
        });
        if (m_composer->pageAborted())
            break;  // the caller drops the document and ends the job
        if (placement.cutShort) {
            cutShort = true;
            break;
        }
        if (got == 0)
            continue;  // the open document stays empty for the next page
        bool skipped = false;
        bool exists = false;
        const QString path = m_resolver->resolve(candidate, &skipped, &exists);
        if (path.isEmpty()) {
            m_destinationSkipped = m_destinationSkipped || skipped;
            doc.discard();
            continue;
        }
        int refusal = 0;
        if (exists && !DestinationDocument::canReplace(path, &refusal)) {
            showFailure({0, createDestinationFailedText(refusal, true), QString::fromUtf16(kCreateFailedCaption)}, path);
            doc.discard();
            stop(added);
            break;
        }
        doc.notePages();
        doc.setTarget(path, exists);
        int pending = added == 0 ? 1 : 0;  // the source counts once among the built ones
        if (pending == 1)
            kept.countedWith = path;
        kept.targets.append(path);
        keptPages.push_back(pages[std::size_t(k)]);
        ++added;
        bool documentLost = false;
        if (!finishDocument(doc, pending, &documentLost)) {
            stop(documentLost ? added - 1 : added);
            break;
        }
    }
    if (cutShort && m_control.isCancelled() && !keptPages.empty()) {
        kept.pagesGiven = pagesGivenText(keptPages, pageCount);
        m_cutShort = std::move(kept);
    }
    return added;
}

}  // namespace tamvero::engine
